/*
 * Brings the player up in two halves, without and then with graphics, starts the first scene and
 * tears everything down again. PlayerInitEngineNoGraphics comes first, because it prepares the
 * persistent manager, data folder and settings that PlayerInitEngineGraphics builds on. Scene
 * loading follows once both have returned true. PlayerCleanup is the way out: it may be refused by
 * the quit notification, and otherwise runs CleanupEngine, which destroys the objects before the
 * subsystems they use. The halves share little state here beyond the cached data folder and a flag
 * telling whether graphics started.
 */
#include "Runtime/Player/PlayerStartup.h"

#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Threads/BackgroundJobQueue.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/Foundation/Utilities/FileUtilities.h"
#include "Runtime/Foundation/Utilities/GUID.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/VRDeviceInterface.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Scenes/RuntimeSceneManager.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Persistence/Archive/AssetBundleFileSystem.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"
#include "Runtime/Persistence/Loading/PreloadManager.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Player/PlayerHostServices.h"
#include "Runtime/Player/PlayerInput.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerMain.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/PlayerSubsystemHooks.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Camera/GUI/GUITextureDraw.h"
#include "Runtime/Camera/Shadows/ShadowMapRendering.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/ScreenQuadAndDepthUtilities.h"
#include "Runtime/ObjectModel/Cursors/Cursors.h"
#include "Runtime/Persistence/Resources/BuiltinResourceManager.h"
#include "Runtime/Foundation/Startup/TextRenderingInterface.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Shaders/Passes/GlobalShaderProperties.h"
#include "Runtime/Shaders/Passes/GrabPasses.h"
#include "Runtime/Shaders/Model/IntShader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Lighting/Skybox/SkyboxGenerator.h"

namespace
{
const char* const kGlobalGameManagersPath = "globalgamemanagers";
const char* const kGlobalGameManagersAssetPath = "globalgamemanagers.assets";
const char* const kEngineVersion = "5.4.4p2 (53da848b487a)";
// The hide flag is a single bit tested with &: flags of 5 (4 + 1) match and the object survives
// the gentler passes, flags of 3 do not. Class 0 goes to the object search where a pass is not
// limited to one class, so the predicate alone decides.
enum { kKeepOnCleanupHideFlag = 4, kCleanupAnyClass = 0 };

// Owned here. Null means no folder has been chosen yet.
std::string* gDataFolder = nullptr;
// Set near the end of InitializeEngineGraphics and cleared by CleanupEngineGraphics, so a repeated
// start or a clean-up without a start does nothing.
bool gGraphicsInitialized = false;

void ClearIntermediateRenderersOnExitPlayMode()
{
    if (RendererScene* scene = GetRendererScenePtr())
        scene->ClearIntermediateRenderers();
}

// An object without a transform counts as a root; otherwise the root passes of CleanupAllObjects
// would pass it over.
bool IsRootGameObject(GameObject& gameObject)
{
    Ostra::Component* transform = gameObject.GetTransformPtr();
    return transform == nullptr || static_cast<Transform*>(transform)->GetParent() == nullptr;
}

// Ids first, then each one that is still alive: a destruction may take others with it.
template<class Predicate, class Action>
void ForEachLiveObject(int classID, Predicate predicate, Action action)
{
    dynamic_array<int> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(classID, ids);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        // The predicate sees the object's state at its turn, not when the list was made: with ids
        // 10 and 12, if destroying 10 also destroys 12, the look-up of 12 gives null and it is
        // skipped. Objects created during the pass are not in the list and are not visited.
        Object* object = Object::IDToPointer(ids[i]);
        if (object != nullptr && predicate(*object))
            action(object);
    }
}

bool IsGameManager(Object& object)
{
    return object.IsDerivedFrom(GameManager::GetClassIDStatic());
}
} // namespace

// The path is worked out on the first call and kept, so a later change of the application path has
// no effect until ClearSelectedDataFolder. Callers get their own copy, which stays valid after
// that.
std::string SelectDataFolder()
{
    if (gDataFolder == nullptr)
        gDataFolder = new std::string(AppendPathName(GetApplicationPath(), "resources/Data"));
    return *gDataFolder;
}

void ClearSelectedDataFolder()
{
    delete gDataFolder;
    gDataFolder = nullptr;
}

// Returns false at the first step that fails, without undoing the steps before it. The callbacks
// at the end therefore run only when the settings and input have loaded.
bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& appPath)
{
    GiveDebuggerChanceToAttachIfRequired();
    File::SetCurrentDirectory(dataFolder);
    PlayerInitPersistentManager(appPath.c_str());

    if (!InitializeEngineNoGraphics())
    {
        printf_console("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    // Fetched after InitializeEngineNoGraphics, which installs the player's services as its last
    // step. An entry may be null, so each is tested before the call.
    const PlayerManagerHooks& managers = GetPlayerManagerHooks();
    if (managers.initScreenManager != nullptr)
        managers.initScreenManager();

    // The mount precedes the first look for a data file, the check just below.
    GetFileSystem().MountDataFolderFileSystem(dataFolder.c_str(),
                                              AppendPathName(dataFolder, kPlayerDataBundleFilename).c_str());
    if (!IsFileCreated(AppendPathName(dataFolder, kGlobalGameManagersPath)))
    {
        printf_console("No GlobalGameManagers file was found, quitting player!\n");
        return false;
    }
    // An empty string means success; any other text is the reason for the failure.
    const std::string error = PlayerLoadSettingsAndInput(kGlobalGameManagersPath);
    if (!error.empty())
    {
        printf_console("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    // Needs the settings loaded just above, and must run before the graphics half starts.
    ApplyPlayerSettingsToGfxDeviceStartup();
    GlobalCallbacks::Get().initializedEngineNoGraphics.Invoke();
    return true;
}

// The argument is ignored and the result is true on every path. A second call returns early, so
// the callbacks are not invoked twice for one start.
bool InitializeEngineGraphics(bool)
{
    if (gGraphicsInitialized)
        return true;
    printf_console("Initialize engine version: %s\n", kEngineVersion);
    // Jobs come up before the shaders and resources; CleanupEngine takes them down after the
    // graphics.
    CreateJobSystem();
    if (BackgroundJobQueue* jobs = GetBackgroundJobQueue())
        jobs->Initialize();
    // The shader system, built-in resources and default shaders start here with their subsystems.
    ZazovoDor::InitZazovoDor();
    ShaderPassContextInitialize();
    Object::CallPostInitializeClass();
    GameObject::InitializeMessageHandlers();
    if (!BuiltinResourceManager::AreResourcesInitialized())
        BuiltinResourceManager::InitializeAllResources();
    Shader::LoadDefaultShaders();
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
        settings->WarmupPreloadedShaders();
    // CleanupEngineGraphics must unregister this same function, or a restart would register it a
    // second time.
    GlobalCallbacks::Get().exitPlayMode.Register(&ClearIntermediateRenderersOnExitPlayMode);
    // Set before the callbacks, so one that calls back into this function returns at once instead
    // of starting graphics again.
    gGraphicsInitialized = true;
    GlobalCallbacks::Get().initializedEngineGraphics.Invoke();
    return true;
}

bool PlayerInitEngineGraphics(bool flag)
{
    if (!InitializeEngineGraphics(flag))
    {
        printf_console("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    // With no device the support check is skipped and start-up goes on.
    if (PlayerGfxDevice* device = GetPlayerGfxDevicePtr())
    {
        // The result is the reason for refusal; empty means the GPU is supported.
        const OstraStr unsupported = CheckGPUSupported(device->GetRenderer());
        if (!unsupported.empty())
        {
            printf_console("PlayerInitEngineGraphics: GPU not supported; %s\n", unsupported.c_str());
            return false;
        }
    }
    const std::string error = PlayerLoadGlobalManagers(kGlobalGameManagersPath, kGlobalGameManagersAssetPath, ~0u);
    if (!error.empty())
    {
        printf_console("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    // Unlike initializedEngineGraphics, which has already run, these callbacks can rely on the
    // global managers having loaded.
    GlobalCallbacks::Get().playerInitializedEngineGraphics.Invoke();
    ZazovoDor::UpdateGlobalShaderProperties(-1.0f);
    return true;
}

void CleanupEngineGraphics()
{
    if (!gGraphicsInitialized)
        return;
    GlobalCallbacks::Get().exitPlayMode.Unregister(&ClearIntermediateRenderersOnExitPlayMode);
    // The GUI-texture material goes with the graphics that draw it.
    CleanupGUITextureMaterial();
    // The screen-space shadow material is an object of the world: forgotten, not destroyed.
    CleanupScreenSpaceShadows();
    CleanupImageFilters();
    CleanupScreenQuadAndDepthUtilities();
    ShaderPassContextCleanup();
    Shader::CleanupShaders();
    gGraphicsInitialized = false;
}

// A null result is not a failure: the headset path returns it, and so does the synchronous start
// below.
LoadSceneOperation* PlayerLoadFirstScene()
{
    if (RuntimeSceneManager* scenes = GetSceneManager())
        scenes->PrepareNewBootstrapScene();
    GlobalCallbacks::Get().playerLoadFirstScenePreAwake.Invoke();
    // A headset cannot see the screen's splash: its device shows its own and loads the scene.
    if (IVRDevice* device = GetIVRDevice())
        if (device->GetShowVRSplashScreen())
        {
            // The first scene is not started on this path, nor is the time reset, since both
            // happen in PlayerStartFirstScene.
            device->CreateVRSplashScreen();
            return nullptr;
        }
    return PlayerStartFirstScene(false);
}

// Only the async form hands back an operation to follow. Null means either that the scene was
// loaded synchronously or that there is no scene manager.
LoadSceneOperation* PlayerStartFirstScene(bool async)
{
    const PlayerManagerHooks& managers = GetPlayerManagerHooks();
    // Done before the scene manager is looked up, so time is reset even when no scene can be
    // loaded.
    if (managers.resetTime != nullptr)
        managers.resetTime(true);
    RuntimeSceneManager* scenes = GetSceneManager();
    if (scenes == nullptr)
        return nullptr;
    // A missing hook and a hook that returns null both end up as an empty path.
    const char* firstScene = managers.firstScenePath != nullptr ? managers.firstScenePath() : nullptr;
    const OstraStr path(firstScene != nullptr ? firstScene : "");
    const OstraGUID noGUID = OstraGUID();
    if (async)
    {
        // Receives the scene from the call and is then dropped; the caller works with the returned
        // operation only.
        OstraScene* scene = nullptr;
        return scenes->LoadSceneAsync(path, "level0", "sharedassets0.assets", noGUID, 0,
                                      RuntimeSceneManager::kFirstScene, false, scene);
    }
    scenes->LoadScene(path, "level0", "sharedassets0.assets", noGUID, 0, RuntimeSceneManager::kFirstScene);
    return nullptr;
}

// Returns false when the quit is refused, with the player set running again and nothing torn down.
// After true, the engine is gone.
bool PlayerCleanup(bool forceQuit)
{
    SetPlayerPauseState(kPlayerPaused);
    if (!NotifyPlayerQuit(forceQuit))
    {
        SetPlayerPauseState(kPlayerRunning);
        return false;
    }
    GlobalCallbacks::Get().playerQuit.Invoke();
    // Released before CleanupEngine destroys the objects, so that loading does not go on during
    // the teardown.
    if (GetPreloadManagerPtr() != nullptr)
        ReleasePreloadManager();
    const PlayerManagerHooks& managers = GetPlayerManagerHooks();
    if (managers.prefsSync != nullptr)
        managers.prefsSync();
    CleanupEngine();
    const PlayerScriptingHooks* scripting = GetPlayerScriptingHooks();
    if (scripting != nullptr && scripting->cleanupMono != nullptr)
        scripting->cleanupMono();
    InputShutdown();
    // Must come after CleanupEngine, because CleanupAllObjects still uses the persistent manager
    // to detach the managers.
    PlayerCleanupPersistentManager();
    ResetSplashState();
    return true;
}

void CleanupEngine()
{
    // Taken before the engine's services go: the table outlives them.
    const PlayerManagerHooks& managers = GetPlayerManagerHooks();
    // Rendering is finished first, while the objects it may use still exist.
    if (PlayerGfxDevice* device = GetPlayerGfxDevicePtr())
        device->FinishRendering();
    CleanupAllObjects();
    // The built-in textures were among the objects.
    builtintex::ForgetBuiltinTextures();
    CleanupEngineNoGraphics();
    CleanupEngineGraphics();
    // The skybox buffers go while the device that made them still exists.
    SkyboxGenerator::ReleaseSkyboxVertexBuffers();
    // The player settings give the cursors their default before graphics start, so they go here
    // even when graphics never started.
    Cursors::CleanupCursors();
    // The reverse of the start: the background queue stops before the job system is destroyed.
    if (BackgroundJobQueue* jobs = GetBackgroundJobQueue())
        jobs->Shutdown();
    DestroyJobSystem();
    if (managers.releaseScreenManager != nullptr)
        managers.releaseScreenManager();
}

// Destroys objects in widening passes: unflagged root game objects, the remaining non-persistent
// roots, unflagged objects of other kinds, everything but game managers, the managers by slot,
// then whatever is left. Managers go late so that the objects destroyed earlier can still reach
// them.
void CleanupAllObjects()
{
    GlobalCallbacks::Get().beforeCleanupAllObjects.Invoke();
    // The cached text layouts own meshes that are about to go with all the others.
    if (TextRendering::ITextRendering* text = TextRendering::GetITextRendering())
        text->TMGenFlush();
    // The pool's textures go with all the others; the pool itself ends with the engine.
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->Cleanup();
    // The grab passes' textures were among them.
    ZazovoDor::GrabPasses::DidClearAllTempRenderTextures();
    const int gameObjectClass = GameObject::GetClassIDStatic();
    // Whole hierarchies go from their roots; objects kept across scene changes survive pass 1.
    ForEachLiveObject(
        gameObjectClass,
        [](Object& object) {
            return !object.IsPersistent() && (object.GetHideFlags() & kKeepOnCleanupHideFlag) == 0 &&
                   IsRootGameObject(static_cast<GameObject&>(object));
        },
        [](Object* object) { DestroyObjectHighLevel(object, true); });
    // The same pass without the hide-flag test, so flagged roots go now. Persistent ones still
    // wait for the passes below.
    ForEachLiveObject(
        gameObjectClass,
        [](Object& object) { return !object.IsPersistent() && IsRootGameObject(static_cast<GameObject&>(object)); },
        [](Object* object) { DestroyObjectHighLevel(object, true); });

    // Held until the end of the function, so the deletions below cannot be followed by new objects
    // that no pass would visit.
    LockObjectCreation();
    ForEachLiveObject(
        kCleanupAnyClass,
        [](Object& object) {
            return !IsGameManager(object) && (object.GetHideFlags() & kKeepOnCleanupHideFlag) == 0;
        },
        [](Object* object) { delete_object_internal(object); });
    // At this point the flagged objects and the managers still exist.
    GlobalCallbacks::Get().cleanupAllObjects.Invoke();
    ForEachLiveObject(
        kCleanupAnyClass, [](Object& object) { return !IsGameManager(object); },
        [](Object* object) { delete_object_internal(object); });

    PersistentManager* persistent = GetPersistentManagerPtr();
    // Runs from the highest slot down and stops at 1: with a count of 3 it visits 2, then 1. Slot
    // 0 is left to the last pass.
    for (int slot = ManagerContext::kManagerCount - 1; slot >= 1; --slot)
    {
        Object* manager = GetManagerPtrFromContext(slot);
        if (manager == nullptr)
            continue;
        // Must come before the delete, since it needs the instance ID of a living manager.
        if (persistent != nullptr)
            persistent->MakeObjectUnpersistent(manager->GetInstanceID(), 0);
        delete_object_internal(manager);
        // Cleared at once, so later deletions that look up this manager find null and not a freed
        // object.
        SetManagerPtrInContext(slot, nullptr);
    }
    // Accepts everything still alive, including game managers that were in none of the slots
    // visited above.
    ForEachLiveObject(
        kCleanupAnyClass, [](Object&) { return true; }, [](Object* object) { delete_object_internal(object); });
    // The player settings went with the last pass; its slot must not point at it any more.
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);

    Material::ReleaseAllMaterialsPropertySheets();
    FinishAllCaptureScreenshot();
    UnlockObjectCreation();
}
