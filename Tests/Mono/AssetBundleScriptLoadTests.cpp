// Assets of a bundle taken out by script type: the wrapper's class decides, script components by
// their script class.
#include <gtest/gtest.h>

#include <string>

#include "Mono/ScriptWorld.h"
#include "Runtime/Mono/AssetBundleScriptLoads.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/Persistence/AssetBundles/AssetBundle.h"

namespace AssetBundleScriptLoadTestsSupport
{
// Fixture that fills a bundle by hand in memory, so the loads by script type run against assets
// whose classes and paths are known.
class AssetBundleScriptLoadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The class table outlives a single test, so AssetBundle is registered only while it has
        // no RTTI yet. InitializeAllClasses has to follow, as it works on the classes registered
        // by then.
        if (Object::ClassIDToRTTI(AssetBundle::GetClassIDStatic()) == nullptr)
        {
            RegisterClass_AssetBundle();
            Object::InitializeAllClasses();
        }
        ASSERT_EQ(MonoManager::kReloadOK, MonoTest::StartScriptWorld());
    }

    Object* AddScript(GameObject& gameObject, const char* nameSpace, const char* name)
    {
        // The error text is dropped; callers see a failure through the returned pointer and assert
        // on it.
        std::string error;
        return AddComponent(gameObject, kClassID_DavaVurudirov,
                            reinterpret_cast<ScriptingClass*>(MonoTest::GameClass(nameSpace, name)), &error);
    }
    static void Add(AssetBundle& bundle, const char* path, Object& asset)
    {
        AssetBundle::AssetInfo info;
        // The index is read before the push_back below, so it names the entry about to be added: 0
        // for the first asset, 1 for the second. With a size of 1 each preload range covers just
        // the asset itself.
        info.preloadIndex = (int32_t)bundle.m_PreloadTable.size();
        info.preloadSize = 1;
        info.asset = PPtr<Object>(asset.GetInstanceID());
        bundle.m_PreloadTable.push_back(info.asset);
        bundle.m_Container.insert(std::make_pair(core::string(path), info));
    }
};
} // namespace
using namespace AssetBundleScriptLoadTestsSupport;

TEST_F(AssetBundleScriptLoadTest, TheWrappersClassOrItsBasesSelectTheAssets)
{
    GameObject& holder = CreateGameObject("Holder", "Transform", nullptr);
    Object* carrier = AddScript(holder, "Game.Fields", "Carrier");
    Object* probe = AddScript(holder, "Game.Json", "JsonProbe");
    ASSERT_NE(nullptr, carrier);
    ASSERT_NE(nullptr, probe);
    AssetBundle* bundle = static_cast<AssetBundle*>(
        Object::Produce(AssetBundle::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(nullptr, bundle);
    // One native component, two scripts and a game object. The paths are added in alphabetical
    // order, which is also the order of the expected lists below.
    Add(*bundle, "assets/a.transform", *holder.QueryComponentTransform());
    Add(*bundle, "assets/carrier.script", *carrier);
    Add(*bundle, "assets/go.object", holder);
    Add(*bundle, "assets/probe.script", *probe);
    // Comes after the last Add, because the lookup is built from the path container as it stands
    // at this call.
    bundle->BuildLookupAndNameContainerFromPathContainer();

    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    MonoClass* carrierClass = MonoTest::GameClass("Game.Fields", "Carrier");
    // A base class of Carrier is enough to match, and the result is the wrapper the object already
    // has, not a second one.
    EXPECT_EQ(Scripting::ScriptingWrapperFor(carrier),
              LoadAssetFromAssetBundleWithScriptType(*bundle, core::string("assets/carrier.script"), core.davaVurudirov));
    // Both classes are script components, but neither derives from the other, so the path is found
    // and the type still rejects it.
    EXPECT_EQ(nullptr, LoadAssetFromAssetBundleWithScriptType(*bundle, core::string("assets/carrier.script"),
                                                              MonoTest::GameClass("Game.Json", "JsonProbe")));
    EXPECT_EQ(nullptr, LoadAssetFromAssetBundleWithScriptType(*bundle, core::string("assets/go.object"), core.component));

    struct Case
    {
        MonoClass* type;
        std::vector<Object*> expected;
    };
    // From narrow to wide: Carrier takes one asset, the script base two, component adds the
    // transform, and object adds the game object. A null type filters nothing and gives the same
    // four as object.
    const Case cases[] = {
        {core.component, {holder.QueryComponentTransform(), carrier, probe}},
        {core.davaVurudirov, {carrier, probe}},
        {carrierClass, {carrier}},
        {core.object, {holder.QueryComponentTransform(), carrier, &holder, probe}},
        {nullptr, {holder.QueryComponentTransform(), carrier, &holder, probe}},
    };
    for (const Case& c : cases)
    {
        MonoArray* found = LoadAllAssetsFromAssetBundleWithScriptType(*bundle, core::string(), c.type);
        ASSERT_NE(nullptr, found);
        // Fatal on purpose: the loop below indexes the managed array by the expected count and
        // must not run past its end.
        ASSERT_EQ(c.expected.size(), mono_array_length(found)) << (c.type ? mono_class_get_name(c.type) : "null");
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(Scripting::ScriptingWrapperFor(c.expected[i]), mono_array_get(found, MonoObject*, i)) << i;
        // With a null type there is no class to compare. Otherwise the array's element class must
        // be exactly the requested one, even when all its items are of derived classes.
        if (c.type != nullptr)
        {
            EXPECT_EQ(c.type, mono_class_get_element_class(mono_object_get_class((MonoObject*)found)));
        }
    }
    // Before loading, the stored class decides through the script class it maps to.
    const AssetBundleAssetTypeMatch components = ScriptTypeAssetMatch(core.component);
    EXPECT_TRUE(components.MatchesClass(kClassID_Transform));
    EXPECT_FALSE(components.MatchesClass(kClassID_GameObject));
    EXPECT_TRUE(ScriptTypeAssetMatch(nullptr).MatchesClass(kClassID_GameObject));
    delete_object_internal(bundle);
}
