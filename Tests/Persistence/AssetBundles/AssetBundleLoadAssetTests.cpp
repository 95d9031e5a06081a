// Taking assets out of a bundle loaded through the real loader: by path and type, all of a type,
// the main asset, and the bounds a damaged preload table must keep.
#include "Persistence/AssetBundles/AssetBundleLoadTestSupport.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleLoadAsset.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleLoadAssetOperation.h"

using namespace bundleloadtest;

namespace AssetBundleLoadAssetTestsSupport
{
// Stands for a script type: the test's "types" are values of the thing.
bool ThingValueAtLeast(Object& asset, const void* type)
{
    PMThing* thing = dynamic_cast<PMThing*>(&asset);
    return thing != nullptr && thing->m_Value >= *static_cast<const int*>(type);
}

std::vector<int> ValuesOf(const std::vector<Object*>& objects)
{
    std::vector<int> values;
    for (Object* object : objects)
        values.push_back(dynamic_cast<PMThing*>(object) != nullptr ? static_cast<PMThing*>(object)->m_Value : -1);
    return values;
}

class AssetBundleLoadAssetTest : public BundleLoadTest
{
protected:
    AssetBundle* LoadThree()
    {
        AssetBundle* bundle = LoadFromFile(WriteFile("three", Build(Contents(), kTestBundleLz4)), false);
        EXPECT_NE(nullptr, bundle);
        return bundle;
    }
    static AssetBundleAssetTypeMatch AtLeast(const int& value) { return {&ThingValueAtLeast, &value, nullptr}; }
};
} // namespace
using namespace AssetBundleLoadAssetTestsSupport;

TEST_F(AssetBundleLoadAssetTest, AssetsByPathAndTypeLoadFromTheArchive)
{
    AssetBundle* bundle = LoadThree();
    ASSERT_NE(nullptr, bundle);
    const int secondID = bundle->m_Container.find(core::string("assets/second.thing"))->second.asset.GetInstanceID();
    EXPECT_EQ(nullptr, Object::IDToPointer(secondID)); // not read before it is asked for
    LogCapture log;
    const int any = 0, thirty = 30, forty = 40, never = 1000;
    Object* second = LoadNamedObjectFromAssetBundle(*bundle, core::string("assets/second.thing"), AtLeast(any));
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(secondID, second->GetInstanceID());
    EXPECT_EQ(30, static_cast<PMThing*>(second)->m_Value);
    // An asset of another type, a path of no entry: null, nothing logged.
    EXPECT_EQ(nullptr, LoadNamedObjectFromAssetBundle(*bundle, core::string("assets/second.thing"), AtLeast(forty)));
    EXPECT_EQ(nullptr, LoadNamedObjectFromAssetBundle(*bundle, core::string("assets/none.thing"), AtLeast(any)));
    // A bare file name finds its entry; no type test matches everything.
    EXPECT_EQ(second, LoadNamedObjectFromAssetBundle(*bundle, core::string("second.thing"), {nullptr, nullptr, nullptr}));

    std::vector<Object*> all;
    LoadAssetWithSubAssetFromAssetBundle(*bundle, core::string(), AtLeast(thirty), all);
    EXPECT_EQ((std::vector<int>{30, 40}), ValuesOf(all));
    all.clear();
    LoadAssetWithSubAssetFromAssetBundle(*bundle, core::string(), AtLeast(never), all);
    EXPECT_TRUE(all.empty());
    all.clear();
    LoadAssetsFromAssetBundle(*bundle, bundle->GetAll(), AtLeast(any), true, all);
    EXPECT_EQ((std::vector<int>{20}), ValuesOf(all));
    EXPECT_EQ(0u, log.Size());
    Unload(bundle);
}

TEST_F(AssetBundleLoadAssetTest, TheMainAssetAndDamagedOrEmptyPreloadRanges)
{
    AssetBundle* bundle = LoadThree();
    ASSERT_NE(nullptr, bundle);
    dynamic_array<int> list;
    const int mainID = PrepareMainAssetPreloadList(*bundle, list);
    EXPECT_NE(0, mainID);
    EXPECT_EQ(1u, list.size());
    Object* main = LoadMainObjectFromAssetBundle(*bundle);
    ASSERT_NE(nullptr, main);
    EXPECT_EQ(mainID, main->GetInstanceID());
    EXPECT_EQ(20, static_cast<PMThing*>(main)->m_Value);

    // Ranges reaching past the table (or starting outside it) are cut, never read beyond it.
    const AssetBundle::AssetInfo saved = bundle->m_MainAsset;
    const struct
    {
        int32_t index;
        int32_t size;
        size_t listed;
    } ranges[] = {{0, 1000, 3}, {2, 5, 1}, {3, 1, 0}, {-1, 2, 0}, {1, -4, 0}, {2147483647, 2147483647, 0}};
    for (const auto& r : ranges)
    {
        bundle->m_MainAsset.preloadIndex = r.index;
        bundle->m_MainAsset.preloadSize = r.size;
        dynamic_array<int> ids;
        PrepareMainAssetPreloadList(*bundle, ids);
        EXPECT_EQ(r.listed, ids.size()) << r.index << "+" << r.size;
        EXPECT_EQ(main, LoadMainObjectFromAssetBundle(*bundle));
        std::vector<Object*> found;
        LoadAssetsFromAssetBundle(*bundle, AssetBundle::range(bundle->m_Container.begin(), bundle->m_Container.end()),
                                  {nullptr, nullptr, nullptr}, false, found);
        EXPECT_EQ(3u, found.size());
    }
    // No main asset and an empty range: null, nothing loaded.
    bundle->m_MainAsset = AssetBundle::AssetInfo();
    list.clear();
    EXPECT_EQ(0, PrepareMainAssetPreloadList(*bundle, list));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(nullptr, LoadMainObjectFromAssetBundle(*bundle));
    bundle->m_MainAsset = saved;
    Unload(bundle);
}

namespace
{
bool ClassIsThing(int classID, const void*)
{
    return classID == PMThing::GetClassIDStatic();
}
bool ClassIsNever(int, const void*)
{
    return false;
}
} // namespace

TEST_F(AssetBundleLoadAssetTest, AsynchronousLoadsThroughThePreloadManagerOrAtOnce)
{
    AssetBundle* bundle = LoadThree();
    ASSERT_NE(nullptr, bundle);
    AssetBundleManager& manager = GetAssetBundleManager();
    const size_t pendingBefore = manager.GetPendingLoadAssetOperationCount();
    const int any = 0, thirty = 30;

    // Queued: the asset is not in memory yet; done after the loading thread and integration.
    AssetBundleLoadAssetOperation* second = AssetBundleLoadAssetOperation::LoadAsset(
        *bundle, core::string("assets/second.thing"), {&ThingValueAtLeast, &any, &ClassIsThing}, false);
    EXPECT_EQ(pendingBefore + 1, manager.GetPendingLoadAssetOperationCount());
    EXPECT_FALSE(second->IsDone());
    PumpUntilDone(*second);
    ASSERT_TRUE(second->IsDone());
    Object* loaded = second->GetLoadedAsset();
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(30, static_cast<PMThing*>(loaded)->m_Value);

    // What a done operation preloaded is kept by the unused-asset collection.
    InstallAssetBundleLoadAssetOperationPreloadFunction();
    dynamic_array<int> kept;
    manager.CollectPreloadObjectsFromAssetBundleLoadAssetOperations(kept);
    EXPECT_EQ(1u, kept.size());
    EXPECT_EQ(loaded->GetInstanceID(), kept.size() == 1 ? kept[0] : 0);
    SetAssetBundleLoadAssetOperationPreloadFunction(nullptr);
    second->Release();
    EXPECT_EQ(pendingBefore, manager.GetPendingLoadAssetOperationCount());

    // Everything in memory already: done at once with progress 1.
    AssetBundleLoadAssetOperation* again = AssetBundleLoadAssetOperation::LoadAsset(
        *bundle, core::string("assets/second.thing"), {&ThingValueAtLeast, &any, &ClassIsThing}, false);
    EXPECT_TRUE(again->IsDone());
    EXPECT_EQ(1.0f, again->GetProgress());
    EXPECT_EQ(loaded, again->GetLoadedAsset());
    again->Release();

    // Read before it is done: everything loads at once and the answer is the one it would give.
    AssetBundleLoadAssetOperation* all = AssetBundleLoadAssetOperation::LoadAsset(
        *bundle, core::string(), {&ThingValueAtLeast, &thirty, &ClassIsThing}, true);
    std::vector<Object*> assets;
    all->GetAllLoadedAssets(assets);
    EXPECT_EQ((std::vector<int>{30, 40}), ValuesOf(assets));
    PumpUntilDone(*all);
    all->GetAllLoadedAssets(assets);
    EXPECT_EQ((std::vector<int>{30, 40}), ValuesOf(assets));
    all->Release();

    // No class can be of the type: nothing to load, nothing found.
    AssetBundleLoadAssetOperation* none = AssetBundleLoadAssetOperation::LoadAsset(
        *bundle, core::string(), {&ThingValueAtLeast, &any, &ClassIsNever}, true);
    EXPECT_TRUE(none->IsDone());
    EXPECT_EQ(nullptr, none->GetLoadedAsset());
    none->Release();
    Unload(bundle);
}
