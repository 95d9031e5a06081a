// The player's start-up root: after the engine's first start-up half every installable table
// holds its production implementation (or is empty because its owner is not in the tree yet),
// and the production pieces work together: the global managers load through the persistent
// manager, a scene unload destroys its objects, the unused-asset collection keeps what an
// AssetReference holds, and a coroutine waiting on an operation resumes when it completes.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"
#include "Runtime/Foundation/Utilities/AssetReference.h"
#include "Runtime/Foundation/Utilities/AsyncOperation.h"
#include "Runtime/Foundation/Utilities/FileUtilities.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Managers/TagManager.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Scenes/OstraScene.h"
#include "Runtime/ObjectModel/Scenes/RuntimeSceneManager.h"
#include "Runtime/ObjectModel/Scenes/SceneManagerServices.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/Loading/PreloadData.h"
#include "Runtime/Persistence/Loading/PreloadManager.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Player/Input/TvSystemInfo.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/PlayerSubsystemHooks.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Player/RuntimeInitialize.h"
#include "Runtime/Textures/Texture.h"
#include "Tests/Support/EngineProcess.h"
#include "Tests/Support/LiveObjects.h"
#include "Tests/Support/SerializedFileWriter.h"

namespace PlayerServicesTestsSupport
{
// Gives each case an engine of its own: SetUp builds a temporary folder tree and starts the
// runtime, the persistent manager and the engine in that order, and TearDown takes them down in
// reverse. Cases may leave objects and managers behind, since TearDown clears both.
class PlayerStartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each case starts the engine and cleans it up whole, as a second run in one process does.
        if (!TestSupport::EngineFreeToStartAndCleanUp())
            GTEST_SKIP() << "an earlier case left the engine running in this process; run this case on its own";
        // Set only past the skip. GoogleTest runs TearDown after a skipped SetUp too, and the flag
        // keeps it from cleaning up an engine that an earlier case still has running.
        m_Started = true;
        // mkdtemp replaces the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal. The result is a fresh folder for each run.
        char folder[] = "/tmp/playerstartupXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Dir = folder;
        m_App = m_Dir + "/app";
        m_Storage = m_Dir + "/storage";
        ASSERT_EQ(0, mkdir(m_App.c_str(), 0755));
        ASSERT_EQ(0, mkdir(m_Storage.c_str(), 0755));

        // The order matters: the application paths are recorded before the persistent manager and
        // the engine come up, and TearDown undoes the three start-up steps from last to first.
        RuntimeInitialize();
        PlayerSetApplicationPaths(m_App.c_str(), m_Storage.c_str());
        PlayerInitPersistentManager(m_App.c_str());
        ASSERT_TRUE(InitializeEngineNoGraphics());
    }

    void TearDown() override
    {
        // A skipped case has created no folder and started nothing, so there is nothing to undo.
        if (!m_Started)
            return;
        // Cases that ran asynchronous operations go through the preload manager, so it is released
        // while the objects and the engine still exist.
        if (GetPreloadManagerPtr() != nullptr)
            ReleasePreloadManager();
        // Empties the slots before the objects are deleted. Some cases put a manager they produced
        // into the context, and its slot would otherwise point at freed memory during the engine's
        // cleanup.
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            SetManagerPtrInContext(slot, nullptr);
        // Sweeps up whatever the case created and did not destroy, which is why the cases need no
        // cleanup code for their game objects and assets.
        TestSupport::DeleteAllLiveObjects();
        CleanupEngineNoGraphics();
        PlayerCleanupPersistentManager();
        RuntimeCleanup();
        const std::string command = "rm -rf '" + m_Dir + "'";
        if (system(command.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << m_Dir;
    }

    // Joins a name to the case's temporary folder. It only builds the string and creates no file,
    // which the missing-file check relies on.
    std::string P(const std::string& name) const { return m_Dir + "/" + name; }

    // Creates a game object with just a Transform; the component names end with a null pointer.
    // Parenting goes through the transforms, so without a parent the object is a root. It lands in
    // the scene that is active at the time of the call.
    static GameObject& Make(const char* name, GameObject* parent = nullptr)
    {
        GameObject& gameObject = CreateGameObject(name, "Transform", nullptr);
        if (parent != nullptr)
            static_cast<Transform*>(gameObject.GetTransformPtr())
                ->SetParent(static_cast<Transform*>(parent->GetTransformPtr()));
        return gameObject;
    }

    // Produces a PreloadData to play the part of an asset: a named object that is no game object
    // and sits in no scene's hierarchy. The cast to NamedObject holds because the class is fixed
    // here. Callers keep the instance ID rather than the pointer when the asset may be collected.
    static Object* MakeAsset(const char* name)
    {
        Object* asset = Object::Produce(PreloadData::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
        asset->Reset();
        asset->AwakeFromLoad(0);
        static_cast<NamedObject*>(asset)->SetName(name);
        return asset;
    }

    bool m_Started = false;
    std::string m_Dir;
    std::string m_App;
    std::string m_Storage;
};

// Collects the names of the tables in one state. A set makes the comparison independent of the
// order in which the tables are reported, and a failed comparison prints both lists.
std::set<std::string> Names(const std::vector<PlayerServiceTable>& tables, PlayerServiceState state)
{
    std::set<std::string> names;
    for (const PlayerServiceTable& table : tables)
        if (table.state == state)
            names.insert(table.name);
    return names;
}

// Takes a snapshot of the table states. It has to be called again after services are installed or
// uninstalled, because an earlier vector keeps the old states.
std::vector<PlayerServiceTable> Tables()
{
    // The first call, with no buffer, only returns the number of tables; the second fills a vector
    // of exactly that size.
    std::vector<PlayerServiceTable> tables(GetPlayerServiceTables(nullptr, 0));
    GetPlayerServiceTables(tables.data(), tables.size());
    return tables;
}
} // namespace
using namespace PlayerServicesTestsSupport;

TEST_F(PlayerStartupTest, EveryTableHoldsItsProductionImplementationOrBelongsToALaterSubsystem)
{
    // Taken once before anything is uninstalled, so both checks below judge the same state that
    // start-up left.
    const std::vector<PlayerServiceTable> tables = Tables();
    for (const PlayerServiceTable& table : tables)
        EXPECT_TRUE(table.state == kPlayerServiceProduction || table.state == kPlayerServiceLaterSubsystem)
            << table.name << " (" << table.owner << ") is " << (table.state == kPlayerServiceEmpty ? "empty" : "a stand-in");

    // The sets are compared for equality, so a table that gains or loses its later owner fails the
    // case until this list is changed with it.
    const std::set<std::string> later = {
        "SetUtilityScriptingServices",       "SetObjectScriptingFunctions",
        "SetCloneScriptingDataFunction",
        "SetScriptExecutionOrderFunction",
        "SetPlayerScriptingHooks"};
    EXPECT_EQ(later, Names(tables, kPlayerServiceLaterSubsystem)) << "owned by a later subsystem";

    // The tables the root installs go back to empty with its inverse.
    UninstallPlayerServices();
    // Equality checks both directions: each table named here must become empty, and a table
    // installed elsewhere must not. The later-subsystem tables are absent because they keep their
    // own state instead of turning empty.
    const std::set<std::string> uninstalled = {"SetUtilityPlayerServices", "SetUtilityObjectServices",
                                               "SetSceneManagerServices", "SetSceneLoadPlayerServices",
                                               "SetGameObjectBehaviourFunctions", "SetIGameManagerPersistence",
                                               "SetAssetCollectionServices", "SetPrimitiveFunctions", "SetAsyncUploadServices",
                                               "SetGfxRealDeviceFactory", "SetScreenManagerFactory",
                                               "SetContextGLESSettingsSource",
                                               "SetContextGLESResolutionCallback", "SetTvInputScreenSize",
                                               "SetCursorDeviceFunctions",
                                               "GlobalCallbacks::collectAssetRoots (AssetReference)",
                                               "SetDelayedCallTimeSource", "SetDirectorTimeSource", "SetAssetBundleBuildHashServices",
                                               "SetPlayerManagerHooks",
                                               "SetComponentScriptingFunctions", "SetSerializationSafeCheckFunctions",
                                               "SetLoadingScriptingServices", "SetRectTransformReapplyDrivenFunction",
                                               "SetGarbageCollectorScriptingFunctions",
                                               "SetCachedDownloadAssetBundleFunction",
                                               "SetAssetBundleLoadAssetOperationPreloadFunction",
                                               "SetLightQualityQueries", "SetShadowQualitySource", "SetCameraLightingServices",
                                               "SetReflectionProbeServices", "SetCameraScreenServices",
                                               "SetCameraPlayerSettingsServices", "SetRenderLoopSettingsServices",
                                               "SetParticleSystemPlayerServices", "SetTrailRendererTimeSource", "SetWindTimeSource",
                                               "SetTerrainFrameCountSource",
                                               "SetCameraGUILayerHook", "SetBillboardShaderPropsFunction", "SetAnimationTimeSource",
                                               "SetPhysicsTimeServices",
                                               "SetScriptImageEffectHooks", "SetScriptRenderObjectHooks",
                                               "SetCameraAddedByCodeHook",
                                               "SetCommandBufferRunFunctions",
                                               "SetSkinnedMeshSettingsFunctions",
                                               "SetRectTransformSpriteFunctions", "SetIMGUIServices",
                                               "SetNavMeshDeltaTimeSource",
                                               "SetNavMeshLocalBoundsFunction"};
    EXPECT_EQ(uninstalled, Names(Tables(), kPlayerServiceEmpty));
    // Puts the tables back so that TearDown cleans up an engine with its services in place. It
    // also shows that installing works a second time in one process.
    InstallPlayerServices();
    EXPECT_TRUE(Names(Tables(), kPlayerServiceEmpty).empty());
}

TEST_F(PlayerStartupTest, StartUpRegistersTheClassesAndRecordsTheApplicationPaths)
{
    // The expectation does not stop the loop, so one run reports each unregistered class, with its
    // ID in the message.
    for (int classID : {1, 4, 5, 8, 27, 28, 30, 47, 78, 92, 96, 98, 120, 129, 131, 133, 141, 142, 147, 150, 212, 213, 290, 300})
        EXPECT_TRUE(Object::IsClassIDRegistered(classID)) << classID;

    // One home for the paths: the folder getters and the file system agree.
    EXPECT_EQ(m_App + "/resources/Data", GetAppDataPath());
    // The file system keeps the bare application folder, while the data path adds a subfolder: for
    // an application folder "/tmp/x/app" the two are "/tmp/x/app" and "/tmp/x/app/resources/Data".
    EXPECT_EQ(m_App, GetFileSystem().GetApplicationPath());
    // The engine's own folders are the ones scripts are told: "_persist" and the product's name
    // (none before the player settings load) under the storage path.
    EXPECT_EQ(m_Storage + "/_persist", GetPersistentDataPathApplicationSpecific());
    EXPECT_EQ(m_Storage + "/_persist/temp", GetTemporaryCachePathApplicationSpecific());
    // Two sets of getters report these folders, and they must give identical strings or scripts
    // and engine would use different places.
    EXPECT_EQ(systeminfo::GetPersistentDataPath(), GetPersistentDataPathApplicationSpecific());
    EXPECT_EQ(systeminfo::GetTemporaryCachePath(), GetTemporaryCachePathApplicationSpecific());
}

// The global managers file and its assets file, as the build writes them: the tag manager at the
// local identifier of its slot, the preload data at 1 listing an asset of the same file.
int gScriptCollections = 0;

// After a scene load: the scripts' garbage is collected and the current quality level is handed
// on again to the systems that keep its values.
TEST_F(PlayerStartupTest, CleanupAfterALoadCollectsTheScriptsGarbageAndReappliesTheQualityLevel)
{
    // Only the garbage collection hook is filled. The lambda captures nothing, which lets it
    // convert to a plain function pointer, so the count has to live in a global.
    const PlayerScriptingHooks scripting = {nullptr, nullptr, nullptr, nullptr, []() { ++gScriptCollections; }};
    SetPlayerScriptingHooks(&scripting);
    QualitySettings* quality = static_cast<QualitySettings*>(
        Object::Produce(QualitySettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(nullptr, quality);
    quality->Reset(); // "Fantastic", not yet handed on
    // CleanupAfterLoad takes no argument, so the settings have to be in the context for it to find
    // them.
    SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
    // A precondition: if the applied value already matched the level, the equality after the
    // cleanup would hold without anything having been handed on.
    ASSERT_NE(quality->GetCurrent().lodBias, quality->GetAppliedLODBias());

    // The counter is global and outlives the case, so a repeated run in the same process would
    // otherwise start above zero.
    gScriptCollections = 0;
    // Both limits are static state of Texture. Setting them by hand first means that the
    // comparisons below see values the cleanup wrote, as long as the level's own values differ
    // from 3 and from disabled.
    Texture::SetMasterTextureLimit(3, false);
    Texture::SetAnisoLimit(Texture::kAnisoDisable);
    CleanupAfterLoad();
    EXPECT_EQ(1, gScriptCollections);
    EXPECT_EQ(quality->GetCurrent().lodBias, quality->GetAppliedLODBias());
    EXPECT_EQ(quality->GetCurrent().anisotropicTextures, quality->GetAppliedAnisotropicTextures());
    // The texture limits follow the level.
    EXPECT_EQ(quality->GetCurrent().anisotropicTextures, (int)Texture::GetAnisoLimit());
    EXPECT_EQ(quality->GetCurrent().textureQuality, Texture::GetMasterTextureLimit());
    // Takes the hooks out while the local table still exists, so nothing calls into this case's
    // counter later.
    SetPlayerScriptingHooks(nullptr);
}

// A renderer that came with the scene is in the renderer scene before the first frame culls.
TEST_F(PlayerStartupTest, CleanupAfterALoadPutsTheScenesRenderersIntoTheRendererScene)
{
    GameObject& go = CreateGameObject("Loaded Renderer", "Transform", "MeshRenderer", nullptr);
    // Looks the component up by its exact class and gets the base type back, hence the cast to
    // Renderer.
    Renderer* renderer = static_cast<Renderer*>(go.QueryComponentExactTypeImplementation(kClassID_MeshRenderer));
    ASSERT_NE(nullptr, renderer);
    ASSERT_FALSE(renderer->IsInScene()) << "a renderer waits for the renderer update";
    CleanupAfterLoad();
    EXPECT_TRUE(renderer->IsInScene());
    // The handle is read after the cleanup, once the renderer is in the scene. Following it to its
    // node and back to the same pointer shows that the entry belongs to this renderer and not
    // merely that a flag was set.
    EXPECT_EQ(renderer, GetRendererScene().GetRendererNode(renderer->GetSceneHandle()).renderer);
}

TEST_F(PlayerStartupTest, GlobalManagersLoadThroughThePersistentManager)
{
    // The case writes both files itself, loads them through the player's entry point, and then
    // finds the results again by path and local identifier.
    const std::string managers = P("globalgamemanagers");
    const std::string assets = P("globalgamemanagers.assets");
    {
        TestSupport::SerializedFileWriter writer(17, false, true);
        Object* tags = Object::Produce(TagManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(nullptr, tags);
        tags->Reset();
        // Local identifiers are the slot plus one. The lookup after the load uses the same sum, so
        // the two must change together.
        writer.AddObject(ManagerContext::kTagManager + 1, *tags);
        ASSERT_TRUE(writer.WriteToFile(managers));
        // The source object goes before the load, so the tag manager found in the context
        // afterwards can only have come from the file.
        DestroySingleObject(tags);
    }
    {
        TestSupport::SerializedFileWriter writer(17, false, false);
        // PreloadData: empty name, one asset (file 0, path 2), no dependencies.
        std::vector<uint8_t> preload(4 + 4 + 12 + 4, 0);
        // The 24 bytes are a 4-byte name length, a 4-byte asset count, a 12-byte reference and a
        // 4-byte dependency count. Byte 4 is the low byte of the asset count, which becomes 1.
        preload[4] = 1;
        // The reference starts at byte 8 with a 4-byte file index, left at 0 for this same file.
        // Its 8-byte path follows at byte 12, and the low byte makes it 2.
        preload[12] = 2;
        writer.AddRawObjectOfClass(1, PreloadData::GetClassIDStatic(), preload.data(), preload.size());
        // Twelve zero bytes are three empty counts: no name, no assets and no dependencies. This
        // second object exists only to be listed by the first.
        std::vector<uint8_t> empty(12, 0);
        writer.AddRawObjectOfClass(2, PreloadData::GetClassIDStatic(), empty.data(), empty.size());
        ASSERT_TRUE(writer.WriteToFile(assets));
    }

    // The result is an error text, empty on success. The last argument carries one bit per manager
    // slot, here only the tag manager's.
    EXPECT_EQ("", PlayerLoadGlobalManagers(managers.c_str(), assets.c_str(), 1u << ManagerContext::kTagManager));
    Object* tags = GetManagerPtrFromContext(ManagerContext::kTagManager);
    ASSERT_NE(nullptr, tags);
    EXPECT_TRUE(tags->IsDerivedFrom(TagManager::GetClassIDStatic()));
    PersistentManager& persistent = GetPersistentManager();
    EXPECT_EQ(tags->GetInstanceID(), persistent.GetInstanceIDFromPathAndFileID(managers, ManagerContext::kTagManager + 1));
    // The case never asks for object 2 itself, so finding it alive shows that the loader followed
    // the list in object 1.
    Object* preloaded = Object::IDToPointer(persistent.GetInstanceIDFromPathAndFileID(assets, 2));
    ASSERT_NE(nullptr, preloaded) << "the preload list was loaded";
    EXPECT_TRUE(preloaded->IsPersistent());

    // The managers file is valid this time and only the assets file does not exist, so the message
    // concerns the preload data alone.
    EXPECT_EQ("PreloadData is missing. It should always be there.",
              PlayerLoadGlobalManagers(managers.c_str(), P("missing.assets").c_str(), 0));
}

TEST_F(PlayerStartupTest, UnloadingASceneDestroysItsGameObjects)
{
    RuntimeSceneManager* scenes = GetSceneManager();
    ASSERT_NE(nullptr, scenes);
    // Gives the manager an active scene, which new game objects need in order to belong to one.
    scenes->PrepareNewBootstrapScene();
    OstraScene* first = scenes->GetActiveScene();
    GameObject& root = Make("Root");
    // Instance IDs are kept instead of references because the objects are about to be destroyed:
    // an ID can still be looked up and then yields null.
    const int rootID = root.GetInstanceID();
    const int childID = Make("Child", &root).GetInstanceID();
    OstraScene* second = scenes->CreateScene();
    // New objects go to the active scene, so switching here puts "Other" into the second scene and
    // leaves the first with the root and its child.
    scenes->SetActiveScene(*second);
    const int otherID = Make("Other").GetInstanceID();

    ASSERT_TRUE(scenes->UnloadScene(first));
    EXPECT_EQ(nullptr, Object::IDToPointer(rootID));
    EXPECT_EQ(nullptr, Object::IDToPointer(childID));
    EXPECT_NE(nullptr, Object::IDToPointer(otherID)) << "the other scene keeps its objects";

    // The player's unload of the game scene spares what must survive scene changes.
    GameObject& survivor = Make("Survivor");
    // This flag value marks an object as kept across scene changes. The reference stays usable
    // below only because the object survives both calls.
    survivor.SetHideFlags(4);
    UnloadGameScene();
    EXPECT_EQ(nullptr, Object::IDToPointer(otherID));
    EXPECT_NE(nullptr, Object::IDToPointer(survivor.GetInstanceID()));

    // Destroying the world spares it too, and leaves no scene behind.
    const int plainID = Make("Plain").GetInstanceID();
    DestroyWorld(false);
    EXPECT_EQ(nullptr, Object::IDToPointer(plainID));
    EXPECT_NE(nullptr, Object::IDToPointer(survivor.GetInstanceID()));
    // The survivor is still alive here, so a kept object does not hold its scene open.
    EXPECT_EQ(0, scenes->GetSceneCount());
}

namespace
{
// Carries instance IDs into the callback and lookup results out of it. The IDs are filled in
// before the cleanup starts.
struct CleanupObservation
{
    int keptRoot = 0, keptChild = 0, keptAsset = 0, manager = 0;
    // The defaults are the opposite of what the case expects, so a callback that never runs fails
    // the checks instead of passing them.
    bool keptRootAlive = true, keptChildAlive = true, keptAssetAlive = false, managerAlive = false;
};
// Global because the registered callback takes no arguments.
CleanupObservation gObserved;

// Between the third and the fourth pass.
void ObserveCleanupPasses()
{
    // Goes by ID throughout, since some of these objects have already been destroyed when the
    // callback runs.
    gObserved.keptRootAlive = Object::IDToPointer(gObserved.keptRoot) != nullptr;
    gObserved.keptChildAlive = Object::IDToPointer(gObserved.keptChild) != nullptr;
    gObserved.keptAssetAlive = Object::IDToPointer(gObserved.keptAsset) != nullptr;
    gObserved.managerAlive = Object::IDToPointer(gObserved.manager) != nullptr;
}
} // namespace

// Objects kept across scene changes go later than the rest, but they go: a kept root in the
// second pass with its hierarchy, a kept asset in the fourth, the managers after that.
TEST_F(PlayerStartupTest, CleanupOfAllObjectsTakesKeptObjectsInTheirPasses)
{
    GameObject& keptRoot = Make("Kept root");
    GameObject& keptChild = Make("Kept child", &keptRoot);
    // Parent and child are both marked as kept, so the child's end in the second pass comes from
    // its root's hierarchy and not from lacking the flag.
    keptRoot.SetHideFlags(4);
    keptChild.SetHideFlags(4);
    Object* keptAsset = MakeAsset("kept asset");
    keptAsset->SetHideFlags(4);
    Object* tags = Object::Produce(TagManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(nullptr, tags);
    tags->Reset();
    // Being in the context is what makes this object go with the managers instead of with the
    // ordinary objects.
    SetManagerPtrInContext(ManagerContext::kTagManager, tags);
    // Restores the failing defaults before the IDs are filled in, so results of an earlier run
    // cannot carry over.
    gObserved = CleanupObservation();
    gObserved.keptRoot = keptRoot.GetInstanceID();
    gObserved.keptChild = keptChild.GetInstanceID();
    gObserved.keptAsset = keptAsset->GetInstanceID();
    gObserved.manager = tags->GetInstanceID();
    Make("Plain");

    GlobalCallbacks::Get().cleanupAllObjects.Register(&ObserveCleanupPasses);
    CleanupAllObjects();
    // Unregistered at once, so that later cleanups in the process do not call the observer again.
    GlobalCallbacks::Get().cleanupAllObjects.Unregister(&ObserveCleanupPasses);

    EXPECT_FALSE(gObserved.keptRootAlive) << "a kept root goes in the second pass";
    EXPECT_FALSE(gObserved.keptChildAlive) << "with its hierarchy";
    EXPECT_TRUE(gObserved.keptAssetAlive) << "a kept asset survives the third pass";
    EXPECT_TRUE(gObserved.managerAlive) << "managers go after the object passes";
    // The slot has to be emptied along with the object, or the context would hand out a dangling
    // pointer.
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kTagManager));
    // Counts all objects still alive after the last pass. This also covers "Plain", whose ID was
    // never recorded.
    dynamic_array<int> left(kMemTempAlloc);
    Object::FindInstanceIDsOfType(0, left);
    EXPECT_EQ(0u, left.size());
}

TEST_F(PlayerStartupTest, UnusedAssetCollectionKeepsWhatAnAssetReferenceHolds)
{
    // Only the IDs are kept, so nothing in the case refers to either asset until the handle below
    // is made.
    const int heldID = MakeAsset("held")->GetInstanceID();
    const int unusedID = MakeAsset("unused")->GetInstanceID();
    {
        // The handle's lifetime is the inner block. It is alive throughout the first collection
        // and gone before the second.
        AssetReference held(heldID);
        const SceneManagerServices* services = GetSceneManagerServices();
        ASSERT_NE(nullptr, services);
        PreloadManagerOperation* operation = services->createUnloadUnusedAssetsOperation();
        ASSERT_NE(nullptr, operation);
        services->waitForAllAsyncOperationsToComplete();
        // The caller releases the operation it created, and only after the wait, when the queue no
        // longer needs it.
        services->releaseOperation(operation);
        EXPECT_NE(nullptr, Object::IDToPointer(heldID));
        EXPECT_EQ(nullptr, Object::IDToPointer(unusedID));
    }
    // Without a handle the asset is unused too.
    const SceneManagerServices* services = GetSceneManagerServices();
    // Repeats the same collection with only the handle gone. The asset survived the first run, so
    // its end here shows that the handle alone had kept it.
    PreloadManagerOperation* operation = services->createUnloadUnusedAssetsOperation();
    services->waitForAllAsyncOperationsToComplete();
    services->releaseOperation(operation);
    EXPECT_EQ(nullptr, Object::IDToPointer(heldID));
}

namespace
{
struct CoroutineRecord
{
    // Zero stands for "never resumed"; a resume overwrites it with the waiting object's instance
    // ID.
    int resumedWith = 0;
    int cleanups = 0;
};

// Stands in for the scripting runtime's coroutine step. It records which object the operation
// found again, which tells a resume with the right object from a mere call.
AsyncCallObjectState Resume(Object* object, void* userData)
{
    static_cast<CoroutineRecord*>(userData)->resumedWith = object->GetInstanceID();
    return kAsyncCallStateDone;
}

// Receives only the user data, so it can run when the waiting object no longer exists.
AsyncCallObjectState Cleanup(void* userData)
{
    ++static_cast<CoroutineRecord*>(userData)->cleanups;
    return kAsyncCallStateDone;
}
} // namespace

// The scripting runtime hooks its coroutine step into the operation's completion callback; the
// operation finds the waiting object again through the object model's services.
TEST_F(PlayerStartupTest, ACoroutineWaitingOnAnOperationResumesWhenItCompletes)
{
    struct Case
    {
        const char* what;
        bool destroyWaiter;
    };
    // Runs the same steps twice, differing only in whether the waiter is destroyed before the
    // operation completes.
    for (const Case& c : {Case{"waiting object alive", false}, Case{"waiting object destroyed", true}})
    {
        SCOPED_TRACE(c.what);
        GameObject& waiter = Make("Waiter");
        // Read before the waiter may be destroyed, because the reference is unusable after that.
        const int waiterID = waiter.GetInstanceID();
        // Lives on the stack and is handed over by address, so the operation has to finish within
        // the same pass of the loop.
        CoroutineRecord record;
        const SceneManagerServices* services = GetSceneManagerServices();
        PreloadManagerOperation* operation = services->createUnloadUnusedAssetsOperation();
        ASSERT_NE(nullptr, operation);
        operation->SetCoroutineCallback(&Resume, &waiter, &record, &Cleanup);
        // Destroyed after the callback is set and before the wait, so the operation still has the
        // waiter registered but can no longer find it.
        if (c.destroyWaiter)
            DestroyObjectHighLevel(&waiter, true);
        services->waitForAllAsyncOperationsToComplete();
        EXPECT_TRUE(operation->IsDone());
        // With the waiter destroyed, Resume must not run and the record stays at 0; otherwise it
        // holds the waiter's ID.
        EXPECT_EQ(c.destroyWaiter ? 0 : waiterID, record.resumedWith);
        // The cleanup is owed exactly once either way, since it is what lets the owner of the user
        // data free it.
        EXPECT_EQ(1, record.cleanups);
        EXPECT_FALSE(operation->HasCoroutineCallback());
        // Released last, because the checks above still read the operation.
        services->releaseOperation(operation);
        // In the other case the waiter is already gone, and destroying it again would use a
        // dangling reference.
        if (!c.destroyWaiter)
            DestroyObjectHighLevel(&waiter, true);
    }
}
