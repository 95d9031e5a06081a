// Scene loads through the real pipeline: level files written with the test writer, the persistent
// manager and threaded loader, the preload manager's loading thread, and the scene manager. The
// player's services (input reset, post-load clean-up, the time manager) and the high-level
// destruction are doubles that record what they are asked to do.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Persistence/SceneLoad/SceneLoadTestSupport.h"
#include "Runtime/Persistence/AssetBundles/AssetBundle.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleManager.h"

using namespace SceneLoadTesting;

// A single-mode load replaces the scene: the old scene's objects go, the survivors stay (a flag
// they carried before stays too), the level's objects are awakened in instance-ID order between
// the awake callbacks, and "OnLevelWasLoaded" reaches every game object with the build index.
TEST_F(SceneLoadTest, SingleModeReplacesSceneKeepsSurvivorsAndAnnouncesBuildIndex)
{
    OstraScene* old = m_Scenes->CreateScene();
    m_Scenes->SetActiveScene(*old);
    const int doomed = Make("doomed").GetInstanceID();
    GameObject& survivor = Make("survivor");
    GameObject& flagged = Make("flagged");
    ASSERT_TRUE(m_Scenes->DontDestroyOnLoad(survivor));
    ASSERT_TRUE(m_Scenes->DontDestroyOnLoad(flagged));
    flagged.SetHideFlags(LoadSceneOperation::kDontUnloadOnSceneChangeHideFlag | 1);
    const int survivorID = survivor.GetInstanceID(), flaggedID = flagged.GetInstanceID();

    const std::string level = WriteLD("level3", {1, 2, 7}, {7, 0, 1});
    OstraScene* scene = nullptr;
    LoadSceneOperation* operation = LoadAsync(level, 3, RuntimeSceneManager::kSingle, scene);
    ASSERT_NE(nullptr, operation);
    EXPECT_TRUE(Saw("unloadUnused")) << "a single-mode load queues the unload of unused assets";
    ASSERT_TRUE(PumpUntilDone(*operation));
    EXPECT_FLOAT_EQ(1.0f, operation->GetProgress());
    EXPECT_EQ(nullptr, operation->GetScene());
    operation->Release();

    EXPECT_EQ(nullptr, Object::IDToPointer(doomed));
    EXPECT_TRUE(Saw("destroy:doomed"));
    ASSERT_NE(nullptr, Object::IDToPointer(survivorID));
    ASSERT_NE(nullptr, Object::IDToPointer(flaggedID));
    EXPECT_EQ(0, Object::IDToPointer(survivorID)->GetHideFlags());
    EXPECT_EQ(LoadSceneOperation::kDontUnloadOnSceneChangeHideFlag | 1, Object::IDToPointer(flaggedID)->GetHideFlags());
    EXPECT_EQ(std::vector<int>{3}, ListenerOf(survivorID)->m_Received);
    EXPECT_EQ(std::vector<int>{3}, ListenerOf(flaggedID)->m_Received);

    EXPECT_EQ(1, m_Scenes->GetSceneCount()) << "the old scene is gone";
    EXPECT_EQ(scene, m_Scenes->GetSceneAt(0));
    EXPECT_TRUE(scene->IsLoaded());
    EXPECT_EQ(scene, m_Scenes->GetActiveScene());

    // The level: read unpersistent in a fresh range, references inside it remapped.
    EXPECT_EQ((std::multiset<int>{10, 20, 70}), ThingValues());
    ASSERT_EQ(3u, LDThing::Awakened().size());
    std::vector<int> sorted = LDThing::Awakened();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, LDThing::Awakened());
    LDThing* first = static_cast<LDThing*>(Object::IDToPointer(LDThing::Awakened()[0]));
    ASSERT_NE(nullptr, first);
    EXPECT_FALSE(first->IsPersistent());
    EXPECT_EQ(10, first->m_Value);
    EXPECT_EQ(LDThing::Awakened()[2], first->m_Ref.GetInstanceID());

    const std::vector<std::string> order = {"resetInput", "beforeAwake:0:0", "sceneLoaded:0:3", "cleanupAfterLoad",
                                            "didLoadScene", "didFinishLoadingScene"};
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(IndexOf(order[i - 1]), IndexOf(order[i])) << order[i - 1] << " before " << order[i];
    EXPECT_LT(IndexOf("destroy:doomed"), IndexOf("resetInput")) << "the unload comes first";
}

// The first scene of the player sends no level-loaded message and awakens manager slot 9 once
// more; a synchronous load completes inside the call that queued it.
TEST_F(SceneLoadTest, FirstSceneLoadsSynchronouslyWithoutLevelLoadedMessage)
{
    // Stands in for the manager of slot 9.
    PMThing* slotManager = static_cast<PMThing*>(Object::Produce(350, 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(9, slotManager);
    GameObject& survivor = Make("survivor");
    ASSERT_TRUE(m_Scenes->DontDestroyOnLoad(survivor));
    const int survivorID = survivor.GetInstanceID();

    const std::string level = WriteLD("level0", {1, 2});
    OstraScene* scene = m_Scenes->LoadScene(OstraStr("Assets/First.scene"), OstraStr(level.c_str()), OstraStr(""),
                                            OstraGUID(), 0, RuntimeSceneManager::kFirstScene);
    ASSERT_NE(nullptr, scene);
    EXPECT_TRUE(scene->IsLoaded()) << "done when LoadScene returns";
    EXPECT_EQ((std::multiset<int>{10, 20}), ThingValues());
    ASSERT_NE(nullptr, ListenerOf(survivorID));
    EXPECT_TRUE(ListenerOf(survivorID)->m_Received.empty());
    EXPECT_TRUE(Saw("didLoadScene"));
    EXPECT_TRUE(Saw("sceneLoaded:2:2"));
    EXPECT_EQ(0, slotManager->m_AwakeMode);
    EXPECT_EQ(1, PMThing::s_Awakened);
    EXPECT_FALSE(Saw("unloadUnused"));
}

// Additive loads unload nothing and send nothing; the same level twice gives two sets of objects.
TEST_F(SceneLoadTest, AdditiveLoadsOfTheSameLevelGiveSeparateObjects)
{
    OstraScene* base = m_Scenes->CreateScene();
    m_Scenes->SetActiveScene(*base);
    const int kept = Make("kept").GetInstanceID();

    const std::string level = WriteLD("extra", {1, 2});
    OstraScene* a = nullptr;
    OstraScene* b = nullptr;
    LoadSceneOperation* first = LoadAsync(level, 5, RuntimeSceneManager::kAdditive, a);
    LoadSceneOperation* second = LoadAsync(level, 5, RuntimeSceneManager::kAdditive, b);
    ASSERT_TRUE(PumpUntilDone(*first));
    ASSERT_TRUE(PumpUntilDone(*second));
    first->Release();
    second->Release();

    EXPECT_NE(nullptr, Object::IDToPointer(kept));
    EXPECT_TRUE(ListenerOf(kept)->m_Received.empty());
    EXPECT_FALSE(Saw("resetInput"));
    EXPECT_FALSE(Saw("didLoadScene"));
    EXPECT_FALSE(Saw("unloadUnused"));
    EXPECT_EQ(3, m_Scenes->GetSceneCount());
    EXPECT_TRUE(a->IsLoaded() && b->IsLoaded());
    EXPECT_EQ(base, m_Scenes->GetActiveScene());
    EXPECT_EQ((std::multiset<int>{10, 10, 20, 20}), ThingValues());
    std::set<int> ids(LDThing::Awakened().begin(), LDThing::Awakened().end());
    EXPECT_EQ(4u, ids.size());
}

// With activation held back the load stops at 0.9 with status 1 at the head of the integrate
// queue, and nothing of the level is awoken; allowing it finishes the load.
TEST_F(SceneLoadTest, ClearedAllowSceneActivationHoldsTheLoadAtNinetyPercent)
{
    const std::string level = WriteLD("held", {1, 2, 3});
    OstraScene* scene = nullptr;
    LoadSceneOperation* operation = LoadAsync(level, 1, RuntimeSceneManager::kAdditive, scene);
    ASSERT_NE(nullptr, operation);
    EXPECT_TRUE(operation->GetAllowSceneActivation());
    operation->SetAllowSceneActivation(false);

    for (int frame = 0; frame < 3000 && !(operation->IsReady() && frame > 50); ++frame)
    {
        GetPreloadManager().UpdatePreloading();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(operation->IsReady());
    EXPECT_EQ(PreloadManagerOperation::kPerformed, operation->GetStatus());
    EXPECT_FLOAT_EQ(0.9f, operation->GetProgress());
    EXPECT_FALSE(operation->IsDone());
    EXPECT_EQ(operation, GetPreloadManager().PeekIntegrateQueue());
    EXPECT_TRUE(LDThing::Awakened().empty());
    EXPECT_EQ(OstraScene::kLoading, scene->GetLoadingState());

    operation->SetAllowSceneActivation(true);
    ASSERT_TRUE(PumpUntilDone(*operation));
    EXPECT_EQ(3u, LDThing::Awakened().size());
    EXPECT_TRUE(scene->IsLoaded());
    operation->Release();
}

// A level that cannot be read logs its load error (a missing one nothing) and the scene loads
// empty; the load still completes.
TEST_F(SceneLoadTest, UnreadableLevelLogsItsErrorAndLoadsEmpty)
{
    const std::string good = WriteLD("good", {1});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(pmtest::ReadBytesForTest(good, bytes));
    std::vector<uint8_t> newer = bytes;
    newer[8] = newer[9] = newer[10] = 0;
    newer[11] = 200; // big-endian format version far beyond the newest known
    std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + 30);

    struct Case
    {
        const char* name;
        const std::vector<uint8_t>* bytes; // null: no file
        const char* expected;            // part of the error, or null for none
    };
    const Case cases[] = {
        {"newer", &newer, "because its serialized file version is higher than what this version of Ostra supports."},
        {"truncated", &truncated, "Unknown error occurred while loading"},
        {"missing", nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = P(c.name);
        if (c.bytes != nullptr)
        {
            ASSERT_TRUE(pmtest::WriteBytesForTest(path, *c.bytes));
        }
        pmtest::Log log;
        OstraScene* scene = nullptr;
        LoadSceneOperation* operation = LoadAsync(path, 2, RuntimeSceneManager::kAdditive, scene);
        ASSERT_TRUE(PumpUntilDone(*operation));
        operation->Release();
        EXPECT_TRUE(scene->IsLoaded());
        EXPECT_TRUE(ThingValues().empty());
        if (c.expected != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.expected));
            EXPECT_TRUE(log.Contains("'" + path + "'"));
        }
        else
            EXPECT_EQ(0u, log.Count());
    }
}

// The shared-assets file: its preload data (local ID 1) lists what is read first; its objects
// are read persistent and integrated before activation, and the level refers to them.
TEST_F(SceneLoadTest, SharedAssetsAndPreloadDataLoadBeforeTheLevel)
{
    TestSupport::SerializedFileWriter shared(17, false, false);
    {
        // PreloadData: empty name, one asset (file 0, path 3), no dependencies.
        std::vector<uint8_t> preload(4 + 4 + 12 + 4, 0);
        preload[4] = 1;
        preload[12] = 3;
        shared.AddRawObjectOfClass(1, PreloadData::kClassID, preload.data(), preload.size());
        for (int64_t id : {2, 3})
        {
            std::vector<uint8_t> thing = pmtest::ThingBytes((int32_t)(id * 100), 0, 0);
            shared.AddRawObjectOfClass(id, loadtest::kThing, thing.data(), thing.size());
        }
    }
    const std::string sharedPath = P("sharedassets1.assets");
    ASSERT_TRUE(shared.WriteToFile(sharedPath));

    TestSupport::SerializedFileWriter levelWriter(17, false, false);
    levelWriter.AddExternal(sharedPath);
    std::vector<uint8_t> thing = pmtest::ThingBytes(5, 1, 3);
    levelWriter.AddRawObjectOfClass(1, loadtest::kThing, thing.data(), thing.size());
    // A game-wide manager stored in a level is no scene object and is not read.
    levelWriter.AddRawObjectOfClass(9, GlobalGameManager::kClassID, thing.data(), thing.size());
    const std::string level = P("level1");
    ASSERT_TRUE(levelWriter.WriteToFile(level));

    pmtest::Log log;
    OstraScene* scene = nullptr;
    LoadSceneOperation* operation = LoadAsync(level, 1, RuntimeSceneManager::kAdditive, scene, sharedPath);
    ASSERT_TRUE(PumpUntilDone(*operation));
    operation->Release();

    const int shared3 = m_Manager->GetInstanceIDFromPathAndFileID(sharedPath, 3);
    LDThing* asset = static_cast<LDThing*>(Object::IDToPointer(shared3));
    ASSERT_NE(nullptr, asset);
    EXPECT_TRUE(asset->IsPersistent());
    EXPECT_EQ(300, asset->m_Value);
    EXPECT_EQ((std::multiset<int>{5, 200, 300}), ThingValues());
    ASSERT_FALSE(LDThing::Awakened().empty());
    LDThing* levelThing = static_cast<LDThing*>(Object::IDToPointer(LDThing::Awakened().back()));
    ASSERT_NE(nullptr, levelThing);
    EXPECT_EQ(5, levelThing->m_Value) << "the level's object is awoken last, in the activation frame";
    EXPECT_EQ(shared3, levelThing->m_Ref.GetInstanceID());
    EXPECT_FALSE(m_Manager->IsStreamLoaded(level)) << "the level file is released after reading";
    EXPECT_EQ(0u, log.Count()) << (log.Count() ? pmtest::Log::Messages()[0] : std::string());
}

// Activation comes no earlier than the frame after the loading thread finished; a load dropped
// before integration takes its scene with it.
TEST_F(SceneLoadTest, ActivationWaitsAFrameAfterPerformAndAnAbandonedLoadRemovesItsScene)
{
    OstraScene* scene = nullptr;
    LoadSceneOperation* operation = nullptr;
    {
        SceneManagerServices noQueue = kSceneServices;
        noQueue.addLoadSceneOperationToQueue = nullptr;
        SetSceneManagerServices(&noQueue);
        operation = LoadAsync(P("never"), 4, RuntimeSceneManager::kSingle, scene);
        SetSceneManagerServices(&kSceneServices);
    }
    ASSERT_NE(nullptr, operation);
    const int handle = scene->GetHandle();
    EXPECT_EQ(scene, operation->GetScene());
    EXPECT_TRUE(operation->IntegrateTimeSliced(10)) << "still performing: left to the preload manager";
    EXPECT_FALSE(operation->IsReady());
    operation->SetStatus(PreloadManagerOperation::kPerformed);
    EXPECT_FALSE(operation->IntegrateTimeSliced(10)) << "the frame that sees status 1 only sets the flag";
    EXPECT_TRUE(operation->IsReady());
    EXPECT_TRUE(operation->IntegrateTimeSliced(10));
    operation->Release();
    EXPECT_EQ(nullptr, m_Scenes->GetScene(handle));
    GetPreloadManager().WaitForAllAsyncOperationsToComplete(); // the queued unload of unused assets
}

// A mode without activation steps still registers and awakens what it read instead of leaking it.
TEST_F(SceneLoadTest, UnknownModeKeepsTheObjectsItRead)
{
    const std::string level = WriteLD("other", {1, 2});
    OstraScene* scene = nullptr;
    LoadSceneOperation* operation = LoadAsync(level, 6, 3, scene);
    ASSERT_TRUE(PumpUntilDone(*operation));
    operation->Release();
    EXPECT_EQ((std::multiset<int>{10, 20}), ThingValues());
    EXPECT_EQ(2u, LDThing::Awakened().size());
    EXPECT_FALSE(Saw("resetInput"));
    EXPECT_FALSE(Saw("beforeAwake:3:0"));
    EXPECT_TRUE(scene->IsLoaded());
}

namespace SceneLoadTestsSupport
{
// Scene loads whose preload data names asset bundles.
class SceneFromBundleLoadTest : public SceneLoadTest
{
protected:
    void RegisterTestClasses() override { RegisterClass_AssetBundle(); }
    void TearDown() override
    {
        for (AssetBundle* bundle : m_Bundles)
            GetAssetBundleManager().UnloadAssetBundle(bundle);
        SceneLoadTest::TearDown();
    }
    std::vector<AssetBundle*> m_Bundles;
};
} // namespace
using namespace SceneLoadTestsSupport;

// The preload list goes to the bundle manager with the preload data's bundle names: an asset of a
// named bundle brings its own preload list, which nothing else in the scene refers to.
TEST_F(SceneFromBundleLoadTest, PreloadListIsCompletedFromTheNamedBundles)
{
    TestSupport::SerializedFileWriter other(17, false, false);
    std::vector<uint8_t> otherThing = pmtest::ThingBytes(700, 0, 0);
    other.AddRawObjectOfClass(7, loadtest::kThing, otherThing.data(), otherThing.size());
    const std::string otherPath = P("bundledasset.assets");
    ASSERT_TRUE(other.WriteToFile(otherPath));

    TestSupport::SerializedFileWriter shared(17, false, false);
    {
        // PreloadData: empty name, one asset (file 0, path 3), one dependency "deps".
        std::vector<uint8_t> preload(4 + 4 + 12 + 4 + 4 + 4, 0);
        preload[4] = 1;
        preload[12] = 3;
        preload[20] = 1;
        preload[24] = 4;
        memcpy(&preload[28], "deps", 4);
        shared.AddRawObjectOfClass(1, PreloadData::kClassID, preload.data(), preload.size());
        std::vector<uint8_t> thing = pmtest::ThingBytes(300, 0, 0);
        shared.AddRawObjectOfClass(3, loadtest::kThing, thing.data(), thing.size());
    }
    const std::string sharedPath = P("sharedassets1.assets");
    ASSERT_TRUE(shared.WriteToFile(sharedPath));

    TestSupport::SerializedFileWriter levelWriter(17, false, false);
    std::vector<uint8_t> levelThing = pmtest::ThingBytes(5, 0, 0);
    levelWriter.AddRawObjectOfClass(1, loadtest::kThing, levelThing.data(), levelThing.size());
    const std::string level = P("level1");
    ASSERT_TRUE(levelWriter.WriteToFile(level));

    AssetBundle* bundle = static_cast<AssetBundle*>(
        Object::Produce(AssetBundle::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    bundle->m_AssetBundleName = "deps";
    m_Bundles.push_back(bundle);
    bundle->m_PreloadTable.push_back(PPtr<Object>(m_Manager->GetInstanceIDFromPathAndFileID(otherPath, 7)));
    AssetBundle::AssetInfo info;
    info.asset.SetInstanceID(m_Manager->GetInstanceIDFromPathAndFileID(sharedPath, 3));
    info.preloadIndex = 0;
    info.preloadSize = 1;
    bundle->m_Container.insert(AssetBundle::AssetMap::value_type(core::string("shared"), info));
    bundle->BuildLookupAndNameContainerFromPathContainer();
    GetAssetBundleManager().RegisterAssetBundle(bundle);

    OstraScene* scene = nullptr;
    LoadSceneOperation* operation = LoadAsync(level, 1, RuntimeSceneManager::kAdditive, scene, sharedPath);
    ASSERT_TRUE(PumpUntilDone(*operation));
    operation->Release();

    EXPECT_EQ((std::multiset<int>{5, 300, 700}), ThingValues()) << "the bundle's preload asset is loaded with the scene";
}
