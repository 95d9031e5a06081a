// The scripting library's own binding files: their tables against the engine assembly, and the
// scene, profiler, crash-report, async-operation and text-asset calls run from C# in the engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Mono/BindingTestSupport.h"
#include "Mono/ScriptWorld.h"
#include "Runtime/Foundation/Utilities/AsyncOperation.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Scenes/RuntimeSceneManager.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/Persistence/AssetBundles/AssetBundle.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/Loading/PreloadManager.h"
#include "Runtime/Persistence/PersistentManager/PathNamePersistentManager.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Persistence/Resources/ResourceManager.h"
#include "Support/TestAssetBundleBuilder.h"

namespace
{
class ScriptBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(MonoManager::kReloadOK, MonoTest::StartScriptWorld(MonoTest::kScriptingRuntimeServices));
        if (GetSceneManager() == nullptr)
            CreateSceneManager();
    }
};

TEST_F(ScriptBindingTest, EachExportRegistersItsTableOfDeclaredInternalCalls)
{
    struct Case
    {
        const char* name;
        BindingExportFunction exportFunction;
        size_t count;
    };
    // Without the player's binding files installed, the base-class export holds the profiler and the
    // scriptable-object entries.
    const Case cases[] = {
        {"BaseClass", &ExportBaseClassBindings, 25},
        {"CrashReporter", &ExportCrashReporterBindings, 3},
        {"AssetBundle", &ExportAssetBundleBindings, 22},
        {"AssetBundleManifest", &ExportAssetBundleManifestBindings, 5},
        {"Caching", &ExportCachingBindings, 20},
        {"Resources", &ExportResourcesBindings, 7},
        {"FlareLayer", &ExportFlareLayerBindings, 0},
        {"AsyncOperation", &ExportOstraEngineAsyncOperationBindings, 7},
        {"RuntimeUndo", &ExportRuntimeUndoBindings, 3},
        {"TextAsset", &ExportTextAssetBindings, 2},
        {"PlayerConnection", &ExportOstraEnginePlayerConnectionBindings, 2},
        {"Scene", &ExportSceneBindings, 9},
        {"SceneManager", &ExportSceneManagerBindings, 13},
        {"Time (not installed)", &ExportOstraEngineTimeBindings, 0},
        {"Input (not installed)", &ExportOstraEngineInputBindings, 0},
    };
    for (const Case& c : cases)
    {
        const std::vector<std::string> names = BindingTest::NamesRegisteredBy(c.exportFunction);
        EXPECT_EQ(c.count, names.size()) << c.name;
        for (const std::string& name : names)
            EXPECT_TRUE(BindingTest::IsDeclaredInternalCall(name)) << c.name << ": " << name;
    }
}

TEST_F(ScriptBindingTest, CoreExportsKeepTheirFixedRegistrationOrder)
{
    const BindingExportFunction order[] = {
        &ExportBaseClassBindings,         &ExportSortingLayerBindings,         &ExportCrashReporterBindings,        &ExportAssetBundleBindings,
        &ExportAssetBundleManifestBindings,
        &ExportCachingBindings,           &ExportGraphicsBindings,             &ExportMeshBindings,
        &ExportReflectionProbeBindings,
        &ExportRenderingClassesBindings,
        &ExportTextureBindings,           &ExportGUIElementBindings,           &ExportGizmoBindings,
        &ExportFlareLayerBindings,
        &ExportOstraEngineAsyncOperationBindings, &ExportOstraEngineCameraBindings, &ExportOstraEngineComputeShaderBindings, &ExportLODBindings, &ExportShaderBindings, &ExportOstraEngineTimeBindings, &ExportOstraEngineDebugBindings,
        &ExportOstraEngineDisplayBindings,
        &ExportOstraEngineLightBindings,  &ExportDynamicGIBindings,            &ExportGIDebugVisualisationBindings,
        &ExportOstraEngineInputBindings,  &ExportOstraEngineApplicationBindings, &ExportSpritesBindings,
        &ExportLightProbeBindings,        &ExportLightProbeProxyVolumeBindings,
        &ExportPlayerPrefsBindings,       &ExportDirectorPlayerBindings,       &ExportPlayableStructsBindings,
        &ExportBillboardRendererBindings,
        &ExportRenderingCommandBufferBindings,
        &ExportSphericalHarmonicsL2Bindings,
        &ExportRuntimeUndoBindings,       &ExportResourcesBindings,            &ExportTextAssetBindings,            &ExportOstraEnginePlayerConnectionBindings,
        &ExportSubstanceUtilityBindings,
        &ExportHalvordTVBindings,         &ExportWindZoneBindings,             &ExportSceneBindings,                &ExportSceneManagerBindings,
    };
    int count = 0;
    const BindingExportFunction* exports = GetCoreBindingExports(&count);
    int last = -1;
    for (size_t i = 0; i < sizeof(order) / sizeof(order[0]); ++i)
    {
        int found = -1;
        for (int j = 0; j < count; ++j)
            if (exports[j] == order[i])
                found = j;
        ASSERT_NE(-1, found) << "export " << i << " is not in the core table";
        EXPECT_GT(found, last) << "export " << i << " is out of order";
        last = found;
    }
}

TEST_F(ScriptBindingTest, GetSceneAtOutsideTheListRaisesWithTheIndex)
{
    GetSceneManager()->CreateScene()->SetName("First");
    const int count = GetSceneManager()->GetSceneCount();
    const std::string expected = std::to_string(count) + "\nIndexOutOfRangeException: Scene index \"" +
                                 std::to_string(count) + "\" is out of range.\n" +
                                 "IndexOutOfRangeException: Scene index \"-1\" is out of range.";
    EXPECT_EQ(expected, BindingTest::RunCheck("Bindings", "SceneChecks", "SceneAtOutOfRange"));
}

TEST_F(ScriptBindingTest, CreatedScenesAreNamedOnceAndRenamable)
{
    const std::string result = BindingTest::RunCheck("Bindings", "SceneChecks", "CreateRenameAndFind");
    std::vector<std::string> lines;
    for (size_t start = 0, end; start <= result.size(); start = end + 1)
    {
        end = result.find('\n', start);
        if (end == std::string::npos)
            end = result.size();
        lines.push_back(result.substr(start, end - start));
    }
    ASSERT_EQ(8u, lines.size()) << result;
    EXPECT_EQ("True Extra 0 -1 True", lines[0]);
    EXPECT_EQ("ArgumentException: Scene with name \"Extra\" already exists", lines[1]);
    EXPECT_EQ("ArgumentException: The input scene name cannot be empty", lines[2]);
    EXPECT_EQ("ArgumentNullException: Value cannot be null.", lines[3]);
    EXPECT_EQ("Parameter name: The input scene name cannot be null", lines[4]);
    EXPECT_EQ("found renamed", lines[5]);
    EXPECT_EQ("old name gone", lines[6]);
    EXPECT_EQ("False True -1 0", lines[7]) << "the empty handle asks nothing of the manager";
}

TEST_F(ScriptBindingTest, InvalidHandlesRaiseBeforeAnythingChanges)
{
    const int before = GetSceneManager()->GetSceneCount();
    EXPECT_EQ("ArgumentException: SceneManager.SetActiveScene failed; invalid scene\n"
              "ArgumentException: Scene to unload is invalid\n"
              "ArgumentException: DestinationScene is invalid\n"
              "ArgumentException: Destination scene is not valid\n"
              "False",
              BindingTest::RunCheck("Bindings", "SceneChecks", "InvalidHandles"));
    EXPECT_EQ(before, GetSceneManager()->GetSceneCount());
}

TEST_F(ScriptBindingTest, SavedAndLoadingScenesFollowTheirStates)
{
    RuntimeSceneManager& manager = *GetSceneManager();
    OstraScene* saved = nullptr;
    manager.LoadSceneAsync("Assets/Saved.scene", "level1", "sharedassets1.assets", OstraGUID(), 1,
                           RuntimeSceneManager::kAdditive, false, saved);
    ASSERT_NE(nullptr, saved);
    saved->SetName("Saved");
    saved->SetLoadingState(OstraScene::kLoaded);
    OstraScene* loading = manager.CreateScene();
    loading->SetName("Loading");
    loading->SetLoadingState(OstraScene::kLoading);

    GameObject& first = CreateGameObject("A", "Transform", nullptr);
    GameObject& second = CreateGameObject("B", "Transform", nullptr);
    GameObject& child = CreateGameObject("Child", "Transform", nullptr);
    for (GameObject* go : {&first, &second})
    {
        Transform& t = *static_cast<Transform*>(go->QueryComponentTransform());
        OstraScene::RemoveRootFromScene(t, true);
        OstraScene::AddRootToScene(*saved, t);
    }
    static_cast<Transform*>(child.QueryComponentTransform())
        ->SetParent(static_cast<Transform*>(second.QueryComponentTransform()));

    EXPECT_EQ("InvalidOperationException: Setting a name on a saved scene is not allowed (the filename is used as "
              "name). Scene: 'Assets/Saved.scene'\n"
              "ArgumentException: Destination scene is not loaded\n"
              "ArgumentException: Source scene is not loaded\n"
              "no exception\n"
              "no exception",
              BindingTest::RunCheck("Bindings", "SceneChecks", "SavedAndLoadingScenes"));
    EXPECT_EQ("Saved", std::string(saved->GetName().c_str()));

    MonoArray* roots = (MonoArray*)BindingTest::RunObjectCheck("Bindings", "SceneChecks", "SavedRoots");
    ASSERT_NE(nullptr, roots);
    ASSERT_EQ(2u, scripting_array_length(roots));
    EXPECT_EQ(&first, Scripting::GetCachedPtrFromScriptingWrapper(Scripting::GetScriptingArrayObjectElementNoRefImpl(roots, 0)));
    EXPECT_EQ(&second, Scripting::GetCachedPtrFromScriptingWrapper(Scripting::GetScriptingArrayObjectElementNoRefImpl(roots, 1)));

    void* arguments[] = {Scripting::ScriptingWrapperFor(&first), Scripting::ScriptingWrapperFor(&child)};
    EXPECT_EQ("ArgumentException: Gameobject is not a root in a scene\nno exception\n1",
              BindingTest::RunCheck("Bindings", "SceneChecks", "MoveRoot", arguments, 2));
    EXPECT_EQ(1u, saved->GetRootCount());
    EXPECT_EQ(1u, loading->GetRootCount());
}

TEST_F(ScriptBindingTest, ProfilerAnswersAsABuildWithoutProfilerAndLogsEachSetter)
{
    BindingTest::ModeLogCapture log;
    EXPECT_EQ("False True True 0", BindingTest::RunCheck("Bindings", "DiagnosticsChecks", "Profiler_"));
    EXPECT_EQ(3u, log.Count("Profiler is not supported in this build"));
    const BindingTest::LoggedEntry* entry = log.Find("Profiler is not supported in this build");
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(kLogTypeError, LogModeToLogType(entry->mode));
}

TEST_F(ScriptBindingTest, CrashReportsAndPlayerConnectionAreEmpty)
{
    EXPECT_EQ("0 0 [] False False", BindingTest::RunCheck("Bindings", "DiagnosticsChecks", "CrashReports"));
}

class TestOperation : public AsyncOperation
{
public:
    bool IsDone() override { return false; }
    float GetProgress() override { return 0.25f; }
    int GetPriority() override { return m_Priority; }
    void SetPriority(int priority) override { m_Priority = priority; }
    bool GetAllowSceneActivation() override { return m_Allow; }
    void SetAllowSceneActivation(bool allow) override { m_Allow = allow; }
    int m_Priority = 7;
    bool m_Allow = true;
};

TEST_F(ScriptBindingTest, NegativePriorityIsLoggedAndStoredAsZero)
{
    TestOperation* operation = new TestOperation();
    operation->Retain(); // the test's own reference, the first one goes to the managed object
    MonoObject* managed = scripting_object_new(GetCoreScriptingClasses().asyncOperation);
    Scripting::SetCachedPtrOnScriptingWrapper(managed, static_cast<AsyncOperation*>(operation));
    BindingTest::ModeLogCapture log;
    void* arguments[] = {managed};
    EXPECT_EQ("0 3 False 0.25 False", BindingTest::RunCheck("Bindings", "OperationChecks", "Priority", arguments, 1));
    EXPECT_EQ(1u, log.Count("Priority can't be set to negative value"));
    operation->Release();
}

TEST_F(ScriptBindingTest, TextAssetTextEndsAtTheFirstZeroWhileBytesKeepEverything)
{
    TextAsset* asset =
        static_cast<TextAsset*>(Object::Produce(TextAsset::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    asset->SetScript(core::string("head\0tail!", (size_t)10), true);
    void* arguments[] = {Scripting::ScriptingWrapperFor(asset)};
    EXPECT_EQ("head|10|33", BindingTest::RunCheck("Bindings", "DiagnosticsChecks", "TextAssetContent", arguments, 1));
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(asset);
    DestroySingleObject(asset);
    void* destroyed[] = {wrapper};
    EXPECT_EQ("NullReferenceException []",
              BindingTest::RunCheck("Bindings", "DiagnosticsChecks", "DestroyedTextAsset", destroyed, 1));
}
TEST_F(ScriptBindingTest, ResourcePathsMatchWholeFoldersIgnoringCase)
{
    ResourceManager* resources = static_cast<ResourceManager*>(
        Object::Produce(ResourceManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    const char* const paths[] = {"folder", "folder/a", "folder/b", "folderx/c"};
    for (const char* path : paths)
    {
        TextAsset* asset = static_cast<TextAsset*>(
            Object::Produce(TextAsset::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        asset->SetScript(core::string(path));
        resources->AddResource(core::string(path), PPtr<Object>(asset));
    }
    SetManagerPtrInContext(ManagerContext::kResourceManager, resources);
    ASSERT_EQ(resources, GetResourceManager());
    ASSERT_EQ(4, (int)std::distance(resources->GetAll().first, resources->GetAll().second));
    EXPECT_EQ("3: folder folder/a folder/b\n"
              "2: folder/a folder/b\n"
              "4: folder folder/a folder/b folderx/c\n"
              "1: folder/a\n"
              "ArgumentException: Input path is null.\n"
              "NullReferenceException: (null)\n"
              "folder/b\n"
              "missing is null\n"
              "NullReferenceException: (null)",
              BindingTest::RunCheck("Bindings", "ResourceChecks", "LoadAll"));
    SetManagerPtrInContext(ManagerContext::kResourceManager, nullptr);
}
TEST_F(ScriptBindingTest, BundleQueriesLoadsAndTheStreamedSceneGuard)
{
    AssetBundle* bundle = static_cast<AssetBundle*>(
        Object::Produce(AssetBundle::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    TextAsset* notes =
        static_cast<TextAsset*>(Object::Produce(TextAsset::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    notes->SetScript(core::string("some notes"));
    AssetBundle::AssetInfo info;
    info.asset = PPtr<Object>(notes);
    bundle->m_Container.insert(AssetBundle::AssetMap::value_type(core::string("assets/notes.txt"), info));
    bundle->BuildLookupAndNameContainerFromPathContainer();
    void* arguments[] = {Scripting::ScriptingWrapperFor(bundle)};
    EXPECT_EQ("True True False\nTrue True True\nsome notes\n1\n1 False",
              BindingTest::RunCheck("Bindings", "BundleChecks", "Queries", arguments, 1));

    bundle->m_IsStreamedSceneAssetBundle = true;
    EXPECT_EQ("InvalidOperationException: This method cannot be used on a streamed scene AssetBundle.\n"
              "InvalidOperationException: This method cannot be used on a streamed scene AssetBundle.\n"
              "InvalidOperationException: This method cannot be used on a streamed scene AssetBundle.\n"
              "InvalidOperationException: This method cannot be used on a streamed scene AssetBundle.",
              BindingTest::RunCheck("Bindings", "BundleChecks", "StreamedScene", arguments, 1));

    testing::internal::CaptureStdout();
    const std::string loads = BindingTest::RunCheck("Bindings", "BundleChecks", "Loads");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ("True True True", loads);
}

TEST_F(ScriptBindingTest, BundleAssetsLoadFromAFileAtOnceAndThroughRequests)
{
    if (Object::ClassIDToRTTI(AssetBundle::GetClassIDStatic()) == nullptr)
    {
        RegisterClass_AssetBundle();
        Object::InitializeAllClasses();
    }
    const bool ownManager = GetPersistentManagerPtr() == nullptr;
    if (ownManager)
        InitPathNamePersistentManager();
    FileSystem::Start();
    char folder[] = "/tmp/bundlebindXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));

    TestSupport::TestBundleContents contents;
    const char* paths[] = {"assets/notes.txt", "assets/notes.txt", "assets/other.txt"};
    const char* texts[] = {"first", "second", "third"};
    for (int i = 0; i < 3; ++i)
    {
        TestSupport::TestBundleAsset asset;
        asset.containerPath = paths[i];
        asset.pathID = 2 + i;
        asset.classID = TextAsset::GetClassIDStatic();
        asset.bytes = BindingTest::StoredTextAsset(texts[i], texts[i]);
        contents.assets.push_back(asset);
    }
    const std::vector<uint8_t> archive =
        TestSupport::BuildTestAssetBundle(contents, TestSupport::kTestBundleUncompressed, folder);
    ASSERT_FALSE(archive.empty());
    const std::string path = std::string(folder) + "/notes.bundle";
    ASSERT_TRUE(TestSupport::WriteTestBytes(path, archive));

    void* arguments[] = {scripting_string_new(path.c_str())};
    // A request queued right before its bundle is unloaded is done by the time the unload returns.
    EXPECT_EQ("unloaded True", BindingTest::RunCheck("Bindings", "BundleChecks", "UnloadWhileARequestIsQueued", arguments, 1));
    EXPECT_EQ("first\n"
              "first\n"
              "first True 1:first\n"
              "2:first,second\n"
              "3:first,second,third\n"
              "True 0\n"
              "NullReferenceException: GetRef",
              BindingTest::RunCheck("Bindings", "BundleChecks", "FileLoads", arguments, 1));
    // The requests stay queued on the loading thread after their early reads; the bundle goes only
    // once they are done.
    EXPECT_EQ("unloaded", BindingTest::RunCheck("Bindings", "BundleChecks", "UnloadFileBundle"));
    ReleasePreloadManager();
    if (ownManager)
        CleanupPersistentManager();
    FileSystem::Shutdown();
    const std::string command = std::string("rm -rf '") + folder + "'";
    EXPECT_EQ(0, system(command.c_str()));
}
} // namespace
