/*
 * Connects the engine's lower layers to the player by handing them small tables of function
 * pointers, so that rendering, physics, audio, text and the rest can read time, screen, quality
 * and build settings without depending on the managers that own them. InitializeEngineNoGraphics
 * brings up classes and modules, then calls InstallPlayerServices; CleanupEngineNoGraphics undoes
 * both, guarded by two file-level flags. The callbacks that read a manager look it up on every
 * call and have a defined answer while it is missing, so the tables may be installed before the
 * managers exist. Scene unloading and the clean-up after a load also live here and reach the
 * loader through one of these tables. GetPlayerServiceTables compares what is installed now with
 * the production tables by address, which is why the tables have static lifetime.
 */
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerVRServices.h"
#include "Runtime/Networking/Legacy/NetworkManager.h"
#include "Platform/RakNet/RakPeerInterface.h"

#include <sys/time.h>
#include <cstdlib>

#include <chrono>
#include <string>

#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Foundation/Math/FloatToHalfConverter.h"
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"
#include "Runtime/Foundation/Utilities/FileUtilities.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Navigation/Module/NavMeshManager.h"
#include "Runtime/ObjectModel/Cloning/CloneObject.h"
#include "Runtime/ObjectModel/Cursors/Cursors.h"
#include "Runtime/Player/PlayerCursorDevice.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/GameObjects/ComponentRequirement.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/GarbageCollection/GarbageCollector.h"
#include "Runtime/Meshes/Renderers/MeshRendererPrimitives.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/ObjectModel/Managers/GameManagerPersistence.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Objects/EventManager.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Objects/PersistentManagerInterface.h"
#include "Runtime/ObjectModel/Scenes/RuntimeSceneManager.h"
#include "Runtime/ObjectModel/Scenes/SceneManagerServices.h"
#include "Runtime/ObjectModel/Services/AwakeFromLoadQueue.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/ObjectModel/Services/DelayedCallManager.h"
#include "Runtime/ObjectModel/Services/ObjectUtilityServices.h"
#include "Runtime/ObjectModel/Transform/RectTransform.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceFactory.h"
#include "Runtime/Player/Graphics/PlayerGraphicsDevice.h"
#include "Runtime/Shaders/Passes/GlobalShaderProperties.h"
#include "Runtime/Lighting/Reflection/ReflectionProbes.h"
#include "Runtime/Persistence/Archive/ArchiveFileSystem.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleLoadAssetOperation.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleManager.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Networking/WWWAssetBundle.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Networking/WWWCached.h"
#include "Runtime/Persistence/AsyncRead/AsyncReadManager.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/Loading/GameManagerPersistenceAdapter.h"
#include "Runtime/Persistence/Loading/LoadSceneOperation.h"
#include "Runtime/Persistence/Loading/LoadingServices.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Mono/ScriptGarbageCollection.h"
#include "Runtime/Persistence/Loading/SceneManagerLoadingServices.h"
#include "Runtime/Persistence/Loading/ThreadedObjectLoader.h"
#include "Runtime/Persistence/PersistentManager/PathNamePersistentManager.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Persistence/Resources/ResourcePersistence.h"
#include "Runtime/Player/Input/TvInput.h"
#include "Runtime/Player/Input/TvSystemInfo.h"
#include "Runtime/Player/PlayerImageEffects.h"
#include "Runtime/Player/PlayerManagerHooks.h"
#include "Runtime/Player/PlayerPlugins.h"
#include "Runtime/Player/PlayerScriptingHooks.h"
#include "Runtime/Player/PlayerSubsystemHooks.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Player/Prefs/PlayerPrefs.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Screen/ScreenManager.h"
#include "Runtime/Player/Screen/ScreenManagerHTV.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/IMGUI/IMGUIServices.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Lighting/Base/SharedLightData.h"
#include "Runtime/Lighting/LightingServicesInstall.h"
#include "Runtime/Camera/CommandBuffers/CommandBufferExecution.h"
#include "Runtime/Camera/Base/RenderEventsContext.h"
#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/LightingServices.h"
#include "Runtime/Camera/BillboardShaderValues.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Audio/AudioEffectDefinitions.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSettings.h"
#include "Runtime/Camera/Shadows/ShadowQuality.h"
#include "Runtime/Sprites/SpriteRenderer.h"
#include "Runtime/Sprites/GUI/GUILayer.h"
#include "Runtime/Sprites/Billboards/BillboardBatchManager.h"
#include "Runtime/Sprites/Lines/TrailRenderer.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/WindZone.h"

namespace
{
// A bit in the object's hide flags, tested with a mask in IsSceneObject. Flags of 4, 5 or 12 all
// have it set and keep the object out of the scene's list; flags of 3 or 8 do not.
enum { kDontUnloadOnSceneChangeHideFlag = 4 };

// The lights read the current quality level's shadow resolution through this.
int CurrentQualityShadowResolution()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    // 0 stands in until the quality settings exist, so the lights can ask at any point of the
    // start-up.
    return quality != nullptr ? quality->GetCurrent().shadowResolution : 0;
}
// The receivers get a pointer to this table and GetPlayerServiceTables compares that address, so
// it must be one object that lives as long as the program. The same goes for the other constant
// tables below.
const LightQualityQueries kLightQualityQueries = {&CurrentQualityShadowResolution};

// The render loops read the current quality level and the build settings through this.
void CurrentRenderLoopSettings(RenderLoopSettings& out)
{
    // The caller's values stay as they are when there are no quality settings: out is filled field
    // by field and not reset first. The caller has to pass a structure that already holds usable
    // defaults.
    if (const QualitySettings* quality = GetQualitySettingsPtr())
    {
        // GetCurrent is called once and held by reference for the copies below, which all come
        // from the same level.
        const QualitySetting& level = quality->GetCurrent();
        out.softVegetation = level.softVegetation;
        out.pixelLightCount = level.pixelLightCount;
        out.shadowProjection = level.shadowProjection;
        out.shadows = level.shadows;
        out.shadowDistance = level.shadowDistance;
    }
    // Independent of the quality block above: either manager may be missing, and then just its own
    // fields keep the caller's values.
    if (const BuildSettings* build = GetBuildSettingsPtr())
    {
        out.enableDynamicBatching = build->enableDynamicBatching;
        out.hasShadows = build->hasShadows;
        out.hasSoftShadows = build->hasSoftShadows;
        out.hasLocalLightShadows = build->hasLocalLightShadows;
    }
}
const RenderLoopSettingsServices kRenderLoopSettingsServices = {&CurrentRenderLoopSettings};

// The cameras' shadows read the current quality level's and the build's shadow values through this.
void CurrentShadowQualityValues(ShadowQualityValues& out)
{
    // As with the render loops, a missing manager leaves its fields of out untouched, so defaults
    // must be set by the caller beforehand.
    if (const QualitySettings* quality = GetQualitySettingsPtr())
    {
        const auto& level = quality->GetCurrent();
        out.shadows = level.shadows;
        out.shadowResolution = level.shadowResolution;
        out.shadowProjection = level.shadowProjection;
        out.shadowCascades = level.shadowCascades;
        // Taken from GetShadowDistanceForRendering and not from the level's field, the same source
        // the reflection probes' callback reads. Keep the two alike, or cameras and probes would
        // work with different distances.
        out.shadowDistance = quality->GetShadowDistanceForRendering();
        out.shadowNearPlaneOffset = level.shadowNearPlaneOffset;
        out.shadowCascade2Split = level.shadowCascade2Split;
        // The three cascade borders for the four-cascade case are a vector in the settings but a
        // plain array in the output, in the order x, y, z. Three borders are enough to divide a
        // range into four parts.
        out.shadowCascade4Split[0] = level.shadowCascade4Split.x;
        out.shadowCascade4Split[1] = level.shadowCascade4Split.y;
        out.shadowCascade4Split[2] = level.shadowCascade4Split.z;
    }
    // These flags belong to the build and not to the quality level, so switching the level at run
    // time does not change them.
    if (const BuildSettings* build = GetBuildSettingsPtr())
    {
        out.hasShadows = build->hasShadows;
        out.hasSoftShadows = build->hasSoftShadows;
        out.enableDynamicBatching = build->enableDynamicBatching;
    }
}

// The player's answers to the utility layer. The folders come from the storage path the host
// gave; the strings from the loaded player settings (empty before they are loaded).
class PlayerUtilityServices : public IUtilityPlayerServices
{
public:
    std::string GetPlayerSettingsString(const char* key) override { return GetPlayerSettingsStringByName(key); }
    // The same folders scripts are told (Application.persistentDataPath and temporaryCachePath):
    // the preferences and the shader cache live where a game expects its data.
    std::string GetPersistentDataPath() override
    {
        // The folder is asked for after the storage path is known. Until PlayerSetApplicationPaths
        // has stored a non-empty path the answer is an empty string, which callers must treat as
        // "no folder yet".
        return GetApplicationStoragePath().empty() ? std::string() : systeminfo::GetPersistentDataPath();
    }
    std::string GetTemporaryCachePath() override
    {
        // The same rule as for the persistent folder: no storage path, no cache folder.
        return GetApplicationStoragePath().empty() ? std::string() : systeminfo::GetTemporaryCachePath();
    }
    // The engine's one clock, the time manager's.
    double GetTimeSinceStartup() override { return ::GetTimeSinceStartup(); }
    std::string GetPlayerPrefsString(const char* key, const std::string& defaultValue) override
    {
        // A null key is passed on as an empty one, because the preferences are not to be handed a
        // null pointer. The default value goes through unchanged.
        return PlayerPrefs::GetString(key != nullptr ? key : "", defaultValue);
    }
    void SetPlayerPrefsString(const char* key, const std::string& value) override
    {
        // Null keys are mapped as in the getter above, so that a write and a later read with a
        // null key meet at the same entry.
        PlayerPrefs::SetString(key != nullptr ? key : "", value);
    }
};

// The one instance handed to the utility layer. It has no state of its own, and its address is
// what marks the installed services as the production ones.
PlayerUtilityServices gPlayerUtilityServices;

// The cursor of the TV input stays within the screen manager's size (the default resolution
// before the window exists).
int ScreenWidthForTvInput()
{
    ScreenManager* screen = GetScreenManagerPtr();
    // Two cases lead to 1280: no screen manager yet, and a manager whose width is still 0. A width
    // of 1920 is returned as it is. Without the second test the cursor would be confined to a
    // screen of no width.
    return screen != nullptr && screen->GetWidth() > 0 ? screen->GetWidth() : 1280;
}
int ScreenHeightForTvInput()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr && screen->GetHeight() > 0 ? screen->GetHeight() : 720;
}
const TvInputScreenSize kTvInputScreenSize = {&ScreenWidthForTvInput, &ScreenHeightForTvInput};

// The entries are positional, so their order must match the fields of SceneLoadPlayerServices. The
// scene loader reaches UnloadGameScene and CleanupAfterLoad through this table.
const SceneLoadPlayerServices kSceneLoadPlayerServices = {&ResetInput, &UnloadGameScene, &CleanupAfterLoad,
                                                          &TimeManagerDidFinishLoadingScene};

// Makes InitializeEngineNoGraphics and CleanupEngineNoGraphics do their work once per start.
// Clean-up clears it, so a later initialisation runs in full again.
bool gEngineNoGraphicsInitialized = false;
// Set at the end of InstallPlayerServices and tested by UninstallPlayerServices, which does
// nothing when it is false.
bool gServicesInstalled = false;

bool IsSceneObject(Object& object)
{
    // Both conditions must hold: the object does not come from a persistent file, and it has not
    // been flagged to outlive a scene change.
    return !object.IsPersistent() && (object.GetHideFlags() & kDontUnloadOnSceneChangeHideFlag) == 0;
}

// The object must be a GameObject, since the cast is not checked; the callers here pass ids that
// were collected by that class. An object without a transform has no parent to go with and
// therefore counts as a root.
bool IsRootGameObject(Object& object)
{
    Ostra::Component* transform = static_cast<GameObject&>(object).GetTransformPtr();
    return transform == nullptr || static_cast<Transform*>(transform)->GetParent() == nullptr;
}

// Roots first, so that whole hierarchies go at once; then whatever of the list still exists.
void DestroyCollectedGameObjects(const dynamic_array<int>& ids)
{
    // Ids and not pointers are walked, because destroying one entry can take others of the list
    // with it. Take a list of a child and its root, in that order: this pass skips the child and
    // destroys the root with its hierarchy, and the child's id then resolves to null.
    for (size_t i = 0; i < ids.size(); ++i)
    {
        // Looked up afresh for each entry; a pointer fetched before the loop could refer to an
        // object that has gone in the meantime.
        Object* object = Object::IDToPointer(ids[i]);
        if (object != nullptr && IsRootGameObject(*object))
            DestroyObjectHighLevel(object, true);
    }
    // Catches what the first pass passed over, such as a listed child whose parent is not in the
    // list because the parent carries the hide flag. Ids already destroyed resolve to null and are
    // skipped.
    for (size_t i = 0; i < ids.size(); ++i)
        if (Object* object = Object::IDToPointer(ids[i]))
            DestroyObjectHighLevel(object, true);
}

// Cameras drawing to the screen take its size from the screen manager, their velocity from the time manager.
bool CameraScreenRect(Rectf& rect)
{
    ScreenManager* screen = GetScreenManagerPtr();
    // False tells the camera that there is no screen to measure; rect is left as the caller had
    // it.
    if (screen == nullptr)
        return false;
    // The rectangle starts at the origin and is in pixels, so a 1920 by 1080 screen gives (0, 0,
    // 1920, 1080).
    rect.Set(0, 0, (float)screen->GetWidth(), (float)screen->GetHeight());
    return true;
}

float CameraInverseDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the inverse step is 0, so a velocity computed as distance times this
    // value comes out as zero and not as an undefined number.
    return time != nullptr ? time->GetInvDeltaTime() : 0.0f;
}

bool CameraScreenIsStereoscopic()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr && screen->IsStereoscopic();
}

// Positional, like the other tables: rectangle, inverse step, stereoscopic flag.
const CameraScreenServices kCameraScreenServices = {&CameraScreenRect, &CameraInverseDeltaTime, &CameraScreenIsStereoscopic};

// Cameras decide their rendering path, anti-aliasing, soft particles and LOD fade steps from these.
int CameraRenderingPathRuntime()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    // The fallback of 1 is used just while the player settings are not loaded. The answer is read
    // again on each call, so cameras follow the settings once they arrive.
    return settings != nullptr ? settings->GetRenderingPathRuntime() : 1;
}

int CameraQualityAntiAliasing()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    // 0 while there are no quality settings.
    return quality != nullptr ? quality->GetCurrent().antiAliasing : 0;
}

bool CameraQualitySoftParticles()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetCurrent().softParticles;
}

// Shared beyond the cameras: the particle table and the navigation manager's time source use this
// function too, so a change here reaches all three.
float CameraDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

bool CameraUse16BitDepthBuffer()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    // A missing settings object answers false, as do the other yes-or-no queries of this table.
    return settings != nullptr && settings->uiUse16BitDepthBuffer;
}

bool CameraQualityBillboardsFaceCameraPosition()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetCurrent().billboardsFaceCameraPosition;
}

// Six pointers in the order of the structure's fields. Several have the same signature, for
// example the two boolean quality queries, so a swapped pair would still compile.
const CameraPlayerSettingsServices kCameraPlayerSettingsServices = {
    &CameraRenderingPathRuntime, &CameraQualityAntiAliasing, &CameraQualitySoftParticles, &CameraDeltaTime,
    &CameraUse16BitDepthBuffer,  &CameraQualityBillboardsFaceCameraPosition};

// Audio effects come from the native plug-ins the registry loaded.
const AudioPluginRegistry kAudioPluginRegistry = {&PluginsGetCount, &GetAudioEffectDefinitions};

// Used twice: as the audio's own inverse step and as the last entry of the physics time table.
float AudioInverseDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetInvDeltaTime() : 0.0f;
}

float AudioDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

float AudioUnscaledDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? float(time->GetUnscaledDeltaTime()) : 0.0f;
}

bool AudioPlayerPaused()
{
    // Tested against the running state, so each state other than kPlayerRunning is reported to
    // audio as paused.
    return GetPlayerPause() != kPlayerRunning;
}

const AudioFrameServices kAudioFrameServices = {&AudioDeltaTime, &AudioUnscaledDeltaTime, &AudioPlayerPaused};

float PhysicsFixedDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
}

double PhysicsFixedTime()
{
    TimeManager* time = GetTimeManagerPtr();
    // The fixed-step clock, which is a different value from the frame's clock that
    // PhysicsFrameTime returns. Interpolation needs both to place a body between two steps.
    return time != nullptr ? time->GetFixedTime() : 0.0;
}

double PhysicsFrameTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

// The step, the interpolation and root motion read the time manager's clocks.
const PhysicsTimeServices kPhysicsTimeServices = {&PhysicsFixedDeltaTime, &PhysicsFixedTime, &PhysicsFrameTime, &AudioInverseDeltaTime};

float ParticleFixedDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    // The same 0.02 second fallback as for 3D physics. The 2D physics table takes this function as
    // well, so both simulations and the particles agree before the time manager exists.
    return time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
}

// Agents and obstacles fit to the object's renderer and its colliders, in the object's local space.
// A collider without a shape (disabled, or not created yet) has no size to give.
bool NavMeshLocalBounds(GameObject& gameObject, AABB* out)
{
    MinMaxAABB box;
    // Needed as a separate flag because the growing box cannot by itself tell "nothing added" from
    // a real result.
    bool any = false;
    AABB local;
    if (CalculateLocalAABB(gameObject, &local))
    {
        box.Encapsulate(local);
        any = true;
    }
    // Colliders report world-space boxes, so without a transform they cannot be converted. The
    // loop condition then ends the loop at once and just the renderer's box counts.
    Transform* transform = gameObject.QueryComponent<Transform>();
    for (size_t i = 0; transform != nullptr && i < gameObject.GetComponentCount(); ++i)
    {
        // Null for components of other classes, which makes the loop pick out the colliders.
        // Classes derived from Collider are meant to pass this cast as well.
        Collider* collider = ObjectCastIfOfClass<Collider>(&gameObject.GetComponentAtIndex(i));
        if (collider == nullptr || collider->GetShape() == nullptr)
            continue;
        // The world box is brought back into the object's space, and the result is again aligned
        // to the axes. For a rotated object it therefore encloses the collider but can be larger:
        // a unit square turned by 45 degrees already has a box about 1.41 wide in each direction.
        TransformAABB(collider->GetBounds(), transform->GetWorldToLocalMatrix(), local);
        box.Encapsulate(local);
        any = true;
    }
    if (any)
        *out = AABB(box);
    return any;
}

float WindSceneTime()
{
    TimeManager* time = GetTimeManagerPtr();
    // Counts from the level's load and not from the player's start, so it begins again with each
    // scene. 0 while there is no time manager.
    return time != nullptr ? (float)time->GetTimeSinceLevelLoad() : 0.0f;
}

// Terrain renderer sets are stamped with the rendered-frame count and dropped after 100 unused.
int TerrainRenderedFrameCount()
{
    TimeManager* time = GetTimeManagerPtr();
    // The count of rendered frames, not of all frames. Ages computed from it do not grow while
    // nothing is drawn.
    return time != nullptr ? time->GetRenderFrameCount() : 0;
}

// The shared current-time source: particles, legacy animation, 2D physics and trails all point at
// this function, which keeps their clocks identical.
double ParticleCurTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

bool AnimationInFixedStep()
{
    TimeManager* time = GetTimeManagerPtr();
    // False without a time manager, so animation then treats the call as part of the ordinary
    // frame.
    return time != nullptr && time->IsInFixedStep();
}
// The legacy animation reads the same clock as the particles.
const AnimationTimeSource kAnimationTimeSource = {&ParticleCurTime, &AnimationInFixedStep};

int ParticleRaycastBudget()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Without quality settings the budget is 0.
    return quality != nullptr ? quality->GetCurrent().particleRaycastBudget : 0;
}

double Physics2DFixedTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFixedTime() : 0.0;
}

float Physics2DDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

// The 2D physics step, interpolation and root motion read the same clock as the particles.
const Physics2DTimeServices kPhysics2DTimeServices = {&ParticleFixedDeltaTime, &ParticleCurTime, &Physics2DFixedTime,
                                                      &Physics2DDeltaTime};

// Reuses the cameras' frame step and the particle functions above. The order of the pointers must
// follow the fields of ParticleSystemPlayerServices.
const ParticleSystemPlayerServices kParticleSystemPlayerServices = {&CameraDeltaTime, &ParticleFixedDeltaTime,
                                                                    &ParticleCurTime, &ParticleRaycastBudget};
} // namespace

void PlayerSetApplicationPaths(const char* appPath, const char* storagePath)
{
    // Null paths are stored as empty strings. PlayerUtilityServices tests the stored storage path
    // for emptiness before it answers with a folder.
    SetApplicationPath(appPath != nullptr ? appPath : "");
    SetApplicationStoragePath(storagePath != nullptr ? storagePath : "");
    // The same storage path goes to the system-information layer, so that both places agree.
    // Setting one without the other would separate the folder scripts are told from the one the
    // emptiness test is about.
    HTVSystemInfo::SetPersistentDataPath(storagePath != nullptr ? storagePath : "");
}

void AddPathRemapsForBuiltinResources(const char* appPath)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    // There is nothing to map without a persistent manager. The call then returns silently, so the
    // manager has to be created first, as PlayerInitPersistentManager does.
    if (manager == nullptr)
        return;
    // The first name is resolved under the application's folder: with an appPath of "/app" it
    // leads to the default resources file below /app. A null appPath leaves the path relative.
    manager->SetPathRemap("library/ostra default resources",
                          AppendPathName(appPath != nullptr ? appPath : "",
                                         "resources/Data/Resources/ostra default resources"));
    // This target does not include appPath; it is given as a relative path whatever the caller
    // passed.
    manager->SetPathRemap("resources/ostra_builtin_extra", "Resources/ostra_builtin_extra");
}

void PlayerInitPersistentManager(const char* appPath)
{
    // An existing manager is kept, so a second call does not lose what is already registered with
    // it.
    if (GetPersistentManagerPtr() == nullptr)
        InitPathNamePersistentManager();
    // Runs on each call, also when the manager existed before, so a repeated call with another
    // appPath renews the mappings. It must come after the creation above, since it does nothing
    // without a manager.
    AddPathRemapsForBuiltinResources(appPath);
    // Comes after the manager, and clean-up goes the other way round. An existing loader is kept.
    if (GetThreadedObjectLoader() == nullptr)
        InitThreadedObjectLoader();
}

void PlayerCleanupPersistentManager()
{
    // The loader goes first because it works on the manager's files from its own side; destroying
    // the manager under it would leave it with nothing to load from.
    CleanupThreadedObjectLoader();
    if (GetPersistentManagerPtr() != nullptr)
        CleanupPersistentManager();
}

namespace
{
// Skinned renderers read the player's "gpuSkinning" and the current quality level's blend weights.
bool PlayerGpuSkinningEnabled()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->gpuSkinning;
}

int PlayerQualityBlendWeights()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    // 4 weights per vertex when there are no quality settings.
    return quality != nullptr ? quality->GetCurrent().blendWeights : 4;
}

const SkinnedMeshSettingsFunctions kPlayerSkinnedMeshSettings = {&PlayerGpuSkinningEnabled, &PlayerQualityBlendWeights};

// One accessor for both installing and checking: InstallPlayerServices and GetPlayerServiceTables
// take the address of what it returns, so the comparison holds.
const SkinnedMeshSettingsFunctions& GetPlayerSkinnedMeshSettingsFunctions()
{
    return kPlayerSkinnedMeshSettings;
}

// The upload manager's frame step with the current quality level's slice and ring size.
void AsyncUploadFrameStep()
{
    // Null before StaticInitialize and after StaticDestroy; the frame step is then simply skipped.
    AsyncUploadManager* manager = GetAsyncUploadManagerPtr();
    if (manager == nullptr)
        return;
    // 2 ms of upload time and a 4 MB ring, used until the quality settings exist. Both are
    // replaced together by the current level's values, and they are read every time so that a
    // change of level takes effect at the next step.
    int timeSliceMs = 2;
    int bufferSizeMB = 4;
    if (QualitySettings* quality = GetQualitySettingsPtr())
    {
        timeSliceMs = quality->GetCurrent().asyncUploadTimeSlice;
        bufferSizeMB = quality->GetCurrent().asyncUploadBufferSize;
    }
    manager->TimeSlicedUpdate(timeSliceMs, bufferSizeMB);
}

AsyncFence AsyncUploadFenceOf(Object& object)
{
    AsyncUploadManager* manager = GetAsyncUploadManagerPtr();
    // The fence returned when there is no manager. It pairs with AsyncUploadHasCompleted, which
    // reports completion in that same case.
    AsyncFence none = {0, 0};
    return manager != nullptr ? manager->GetAsyncFence(&object) : none;
}

bool AsyncUploadHasCompleted(const AsyncFence& fence)
{
    AsyncUploadManager* manager = GetAsyncUploadManagerPtr();
    // Without a manager no upload can be pending, so the answer is true. Answering false would
    // leave a caller that polls for completion waiting for ever.
    return manager == nullptr || manager->HasCompleted(fence);
}

const AsyncUploadServices kAsyncUploadServices = {&AsyncUploadFrameStep, &AsyncUploadFenceOf, &AsyncUploadHasCompleted};

int TimeManagerFrameCountForReflectionProbes()
{
    TimeManager* time = GetTimeManagerPtr();
    // Counts frames from the time manager; stays 0 until it exists.
    return time != nullptr ? time->GetFrameCount() : 0;
}
bool QualityRealtimeReflectionProbes()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetCurrent().realtimeReflectionProbes;
}
float QualityShadowDistanceForProbes()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Goes with the setter below: a caller can read the distance, replace it for a while and later
    // put the old value back.
    return quality != nullptr ? quality->GetShadowDistanceForRendering() : 0.0f;
}
void SetQualityShadowDistanceForProbes(float distance)
{
    // Does nothing when there are no quality settings, which matches the getter's 0 in that case.
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->SetShadowDistanceTemporarily(distance);
}
const ReflectionProbeServices kReflectionProbeServices = {&TimeManagerFrameCountForReflectionProbes,
                                                          &QualityRealtimeReflectionProbes, &QualityShadowDistanceForProbes,
                                                          &SetQualityShadowDistanceForProbes};
} // namespace

// Gives code outside the unnamed namespace the address of the table. Installing and checking both
// go through it.
const AsyncUploadServices* GetPlayerAsyncUploadServices() { return &kAsyncUploadServices; }

namespace
{
int TextFrameCount()
{
    TimeManager* time = GetTimeManagerPtr();
    // All frames are counted here, whereas TextRenderedFrameCount below counts just the drawn
    // ones. The glyph cache receives the two side by side, so their order in the table matters.
    return time != nullptr ? time->GetFrameCount() : 0;
}
int TextRenderedFrameCount()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetRenderFrameCount() : 0;
}
// The glyph cache stamps and compares the time manager's frame counts.
const TextRendering::TextRenderingFrameServices kTextRenderingFrameServices = {&TextFrameCount, &TextRenderedFrameCount};

int IMGUICursorLockMode()
{
    ScreenManager* screen = GetScreenManagerPtr();
    // The lock mode is passed as a plain number, with 0 when there is no screen manager, so the
    // GUI does not need the screen manager's own type.
    return screen != nullptr ? (int)screen->GetLockCursor() : 0;
}
int IMGUIScreenWidth()
{
    ScreenManager* screen = GetScreenManagerPtr();
    // Reports 0 without a screen manager, unlike ScreenWidthForTvInput, which substitutes a
    // default resolution. Callers here see the real state.
    return screen != nullptr ? screen->GetWidth() : 0;
}
int IMGUIScreenHeight()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetHeight() : 0;
}
// Real time as the time manager keeps it. The network manager's send clock uses this function too.
double IMGUIRealtime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetRealtime() : 0.0;
}
void IMGUISetTextFieldInput(bool value)
{
    // The request is dropped when the input manager does not exist; the getter then reports false.
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(value);
}
bool IMGUIGetTextFieldInput()
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetTextFieldInput();
}
bool NetworkQuitRequested()
{
    const PlayerManagerHooks& managers = GetPlayerManagerHooks();
    // The hook entry is optional and is tested before the call. A missing entry means that no quit
    // was requested. The hooks are fetched on each call, so it does not matter whether they were
    // installed before or after the network services.
    return managers.getQuitRequested != nullptr && managers.getQuitRequested();
}
// The legacy network manager's send clock and the quit flag its application-quit step reads.
NetworkManagerServices NetworkServices()
{
    // Built on the stack and returned by value, unlike the static tables, so there is no address
    // to compare. That is why UninstallPlayerServices resets it with a default-constructed object
    // and not with null.
    NetworkManagerServices services;
    services.getRealtime = &IMGUIRealtime;
    services.getQuitRequested = &NetworkQuitRequested;
    return services;
}
// The immediate-mode GUI's cursor lock, screen size, real time and text-field flag.
const IMGUIServices kIMGUIServices = {&IMGUICursorLockMode, &IMGUIScreenWidth, &IMGUIScreenHeight, &IMGUIRealtime,
                                      &IMGUISetTextFieldInput, &IMGUIGetTextFieldInput};
} // namespace

// Fills the engine's hooks with the player's implementations. It expects registered classes and
// initialised modules, which is why InitializeEngineNoGraphics calls it last. Each setter replaces
// what was installed before, except where a call says "UnlessSet". A new hook added here normally
// needs its reset in UninstallPlayerServices and its row in GetPlayerServiceTables.
void InstallPlayerServices()
{
    SetUtilityPlayerServices(&gPlayerUtilityServices);
    // Asynchronous operations resolve the object waiting on them through these.
    SetUtilityObjectServices(&GetObjectModelUtilityObjectServices());
    // Persistence's scene services with the build settings' scene list.
    SetSceneManagerServices(GetPlayerSceneManagerServices());
    // From here on the scene loader can reset input, unload the old scene and run the clean-up
    // through the player.
    SetSceneLoadPlayerServices(&kSceneLoadPlayerServices);
    SetGameObjectBehaviourFunctions(GetBehaviourEnableFunctions());
    SetMarkInstanceIDAsRootFunction(GetGarbageCollectorMarkRootFunction());
    SetIGameManagerPersistence(&GetPersistentManagerGameManagerPersistence());
    SetAssetCollectionServices(GetProductionAssetCollectionServices());
    // Streamed textures read and upload through the upload manager.
    AsyncUploadManager::StaticInitialize();
    // Follows StaticInitialize above, so that the first caller already finds a manager. With the
    // order reversed, a call in between would be told that its upload is complete.
    SetAsyncUploadServices(GetPlayerAsyncUploadServices());
    SetPrimitiveFunctions(GetMeshRendererPrimitiveFunctions());
    SetSkinnedMeshSettingsFunctions(&GetPlayerSkinnedMeshSettingsFunctions());
    UI::SetRectTransformSpriteFunctions(GetSpriteRectTransformFunctions());
    // The forwarding implementation over the persistent manager is the production one.
    SetResourcePersistence(nullptr);
    InstallPlayerDataArchiveFactory();
    // Puts the asset references' callback on the global list of asset roots, which
    // GetPlayerServiceTables checks for. UninstallPlayerServices must take it off again, as the
    // list outlives this installation.
    RegisterAssetReferenceRoots();
    // The real graphics device is the OpenGL ES one; PlayerInitializeGfxDevice creates it later.
    SetGfxRealDeviceFactory(CreateGLESGfxDevice);
    // The player drives that device through its graphics table; it stays installed until the
    // device is destroyed after the engine's clean-up.
    InstallEnginePlayerGraphicsHooksUnlessSet();
    // The back buffer, when bound, is drawn over the rendering camera's rectangle, else the whole screen.
    SetBackBufferViewportQuery(&CameraOrScreenBackBufferViewport);
    // The TV window: its screen manager, and the settings and preferences of its GLES context.
    SetScreenManagerFactory(&CreateScreenManagerHTV);
    // The size functions go in before the cursor device below. They already answer with 1280 by
    // 720 while there is no window.
    SetTvInputScreenSize(&kTvInputScreenSize);
    Cursors::SetCursorDeviceFunctions(GetPlayerCursorDeviceFunctions());
    SetContextGLESSettingsSource(&ReadTvWindowSettings);
    SetContextGLESResolutionCallback(&StoreTvWindowResolution);
    // Settings managers.
    SetDelayedCallTimeSource(&TimeManagerDelayedCallTimes);
    SetDirectorTimeSource(&TimeManagerDirectorTimes);
    ZazovoDor::SetShaderFrameTimeSource(&TimeManagerShaderFrameTimes);
    SetReflectionProbeServices(&kReflectionProbeServices);
    SetAssetBundleBuildHashServices(GetBuildSettingsHashServices());
    // Installs the table NetworkQuitRequested reads its quit flag from.
    InstallPlayerManagerHooks();
    // Script components: component rules, serialization safety, the loading thread's attachment.
    InstallScriptComponentServices();
    // Script components with "OnRenderImage" join their camera's filter chain, those with
    // "OnRenderObject" the render manager's receivers.
    InstallPlayerImageEffectHooks();
    // Cached bundle downloads give their bundle to scripts through this.
    InstallWWWCachedAssetBundleFunction();
    // The unused-asset collection keeps what pending bundle asset loads have loaded.
    InstallAssetBundleLoadAssetOperationPreloadFunction();
    SetLightQualityQueries(&kLightQualityQueries);
    // A bare function is registered here and not a table, so the check in GetPlayerServiceTables
    // goes through FunctionAddress.
    SetShadowQualitySource(&CurrentShadowQualityValues);
    // The cameras reach the lights, render settings and lightmaps above them through this.
    InstallCameraLightingServices();
    SetCameraScreenServices(&kCameraScreenServices);
    SetCameraPlayerSettingsServices(&kCameraPlayerSettingsServices);
    SetRenderLoopSettingsServices(&kRenderLoopSettingsServices);
    // The particle pipeline's time and quality.
    SetParticleSystemPlayerServices(&kParticleSystemPlayerServices);
    SetPhysics2DTimeServices(&kPhysics2DTimeServices);
    // Trails age their points by the same clock.
    SetTrailRendererTimeSource(&ParticleCurTime);
    // Wind zones pulse by the time since the scene loaded.
    SetWindTimeSource(&WindSceneTime);
    SetTerrainFrameCountSource(&TerrainRenderedFrameCount);
    // Cameras draw the GUI layer on their game object after their image.
    SetCameraGUILayerHook(&RenderCameraGUILayer);
    // Cameras and shadow maps give billboard shaders their camera frame.
    SetBillboardShaderPropsFunction(&BillboardBatchManager::SetBillboardShaderProps);
    // Sources and listeners take their velocities (and the Doppler shift) from the frame's time.
    SetAudioInverseDeltaTimeFunction(&AudioInverseDeltaTime);
    // The mixers' scaled and unscaled steps, and the pause effects see.
    SetAudioFrameServices(&kAudioFrameServices);
    // Includes AudioInverseDeltaTime as its fourth entry; physics and audio therefore share one
    // inverse step.
    SetPhysicsTimeServices(&kPhysicsTimeServices);
    SetAudioPluginRegistry(&kAudioPluginRegistry);
    SetAnimationTimeSource(&kAnimationTimeSource);
    // Camera and light events and the scripts' immediate runs prepare and execute command buffers.
    InstallCommandBufferRunFunctions();
    TextRendering::SetTextRenderingFrameServices(&kTextRenderingFrameServices);
    SetIMGUIServices(&kIMGUIServices);
    // The VR device reads the settings, the screen, pause and quit through this.
    InstallPlayerVRServices();
    // The navigation manager's frame hooks step by the frame's time.
    SetNavMeshDeltaTimeSource(&CameraDeltaTime);
    // Agents and obstacles fit their size to their renderers' and colliders' local box when reset.
    SetNavMeshLocalBoundsFunction(&NavMeshLocalBounds);
    // Passed by value: the network manager gets the two function pointers and not a reference to
    // something in this function.
    SetNetworkManagerServices(NetworkServices());
    // Network peers started without a host bind this address: a setting of the device (empty: every
    // interface).
    if (const char* bind = getenv("OSTRA_NET_BIND_ADDRESS"))
        RakNet::SetDefaultBindAddress(bind);
    // Set after the last setter, so that the flag stands for a complete installation.
    gServicesInstalled = true;
}

// Takes the hooks back out, so that engine code running later in the shutdown no longer calls into
// the player. The order is roughly the reverse of the installation. Calling it without an
// installation, or a second time, has no effect.
void UninstallPlayerServices()
{
    if (!gServicesInstalled)
        return;
    // Cleared before the work starts, so a nested call during the removal returns at once.
    gServicesInstalled = false;
    UninstallPlayerVRServices();
    // A default-constructed set replaces the real one, as this setter takes a value and no
    // pointer.
    SetNetworkManagerServices(NetworkManagerServices());
    SetNavMeshDeltaTimeSource(nullptr);
    SetNavMeshLocalBoundsFunction(nullptr);
    // Undoes InstallCommandBufferRunFunctions; hooks that were put in by an Install function are
    // mostly removed by its partner, the others by passing null.
    UninstallCommandBufferRunFunctions();
    SetIMGUIServices(nullptr);
    SetLightQualityQueries(nullptr);
    SetShadowQualitySource(nullptr);
    UninstallCameraLightingServices();
    SetCameraScreenServices(nullptr);
    SetCameraPlayerSettingsServices(nullptr);
    SetRenderLoopSettingsServices(nullptr);
    SetParticleSystemPlayerServices(nullptr);
    SetPhysics2DTimeServices(nullptr);
    SetTrailRendererTimeSource(nullptr);
    SetWindTimeSource(nullptr);
    SetTerrainFrameCountSource(nullptr);
    SetCameraGUILayerHook(nullptr);
    SetBillboardShaderPropsFunction(nullptr);
    // Audio, physics and animation lose their clocks in this group. The functions themselves would
    // still cope with a missing time manager; clearing them makes the hooks report as empty.
    SetAudioInverseDeltaTimeFunction(nullptr);
    SetAudioFrameServices(nullptr);
    SetPhysicsTimeServices(nullptr);
    SetAudioPluginRegistry(nullptr);
    SetAnimationTimeSource(nullptr);
    UninstallPlayerManagerHooks();
    SetContextGLESResolutionCallback(nullptr);
    SetContextGLESSettingsSource(nullptr);
    SetScreenManagerFactory(nullptr);
    SetTvInputScreenSize(nullptr);
    Cursors::SetCursorDeviceFunctions(nullptr);
    UninstallScriptComponentServices();
    UninstallPlayerImageEffectHooks();
    SetGfxRealDeviceFactory(nullptr);
    SetBackBufferViewportQuery(nullptr);
    // Installed by InstallWWWCachedAssetBundleFunction but cleared directly through the setter, as
    // is the preload function on the next line.
    SetCachedDownloadAssetBundleFunction(nullptr);
    SetAssetBundleLoadAssetOperationPreloadFunction(nullptr);
    SetAssetBundleBuildHashServices(nullptr);
    SetDelayedCallTimeSource(nullptr);
    SetDirectorTimeSource(nullptr);
    ZazovoDor::SetShaderFrameTimeSource(nullptr);
    SetReflectionProbeServices(nullptr);
    // The partner of RegisterAssetReferenceRoots. A callback left on the list would still be run
    // by an asset collection after the services are gone.
    UnregisterAssetReferenceRoots();
    SetPrimitiveFunctions(nullptr);
    SetSkinnedMeshSettingsFunctions(nullptr);
    UI::SetRectTransformSpriteFunctions(nullptr);
    // The services are detached before the manager behind them is destroyed, the opposite of the
    // order at installation.
    SetAsyncUploadServices(nullptr);
    AsyncUploadManager::StaticDestroy();
    SetAssetCollectionServices(nullptr);
    SetIGameManagerPersistence(nullptr);
    SetGameObjectBehaviourFunctions(nullptr);
    SetSceneLoadPlayerServices(nullptr);
    SetSceneManagerServices(nullptr);
    SetUtilityObjectServices(nullptr);
    // The utility services were installed first and go last, so the layers above can ask for paths
    // and preferences during the rest of the removal.
    SetUtilityPlayerServices(nullptr);
}

bool InitializeEngineNoGraphics()
{
    // A repeated call succeeds without doing anything; initialising the classes and services twice
    // is avoided.
    if (gEngineNoGraphicsInitialized)
        return true;
    // Records the calling thread as the main one, so this function has to be called on the thread
    // that will run the player. It comes first, since the later steps may already ask which thread
    // is the main one.
    Thread::mainThreadId = Thread::GetCurrentThreadID();
    InitializeBatchDelete();
    // Registration has to precede InitializeAllClasses, which works on the classes that are known
    // by then. A class registered later would miss that step.
    RegisterAllClasses();
    Object::InitializeAllClasses();
    InitializeAsyncReadManager();
    // Comes after the classes are initialised, because messages are set up for types that must
    // already be known.
    GameObject::InitializeMessageIdentifiers();
    ManagerContextInitializeClasses();
    RenderBufferManager::InitRenderBufferManager();
    // Modules install their interfaces from their initialize callbacks.
    ModuleManager* modules = ModuleManager::Get();
    modules->Load();
    // Run after Load, so that the modules have had the chance to register their callbacks.
    modules->GetInitializeCallbacks().Invoke();
    InitFloatExceptions();
    // A second stage of class initialisation, kept behind the module callbacks so that the
    // interfaces installed by modules are there for it.
    Object::CallInitializeClass();
    RegisterStandardOldFieldNames();
    // Last of the set-up steps: several tables come from classes and modules that were initialised
    // above.
    InstallPlayerServices();
    gEngineNoGraphicsInitialized = true;
    return true;
}

void CleanupEngineNoGraphics()
{
    // Safe to reach without a preceding initialisation: the function returns before it touches
    // anything.
    if (!gEngineNoGraphicsInitialized)
        return;
    gEngineNoGraphicsInitialized = false;
    // The hooks go before the classes, so no callback is left that could look up an object of a
    // class already cleaned up.
    UninstallPlayerServices();
    Object::CleanupAllClasses();
    ModuleManager* modules = ModuleManager::Get();
    modules->Load();
    modules->GetCleanupCallbacks().Invoke();
    // The render buffer pool and the batch deletion are taken down in the reverse of their
    // creation. Batch deletion was set up before the classes and goes after everything that may
    // still delete objects.
    RenderBufferManager::CleanupRenderBufferManager();
    CleanupBatchDelete();
}

// Appends to ids without clearing it, so a caller that wants just the scene's objects passes an
// empty list. Persistent objects and those with the hide flag are left out.
void CollectSceneGameObjects(dynamic_array<int>& ids)
{
    dynamic_array<int> all(kMemTempAlloc);
    // Collects ids for the whole class first and filters afterwards, so the search is finished
    // before any object is looked at.
    Object::FindInstanceIDsOfType(GameObject::kClassID, all);
    for (size_t i = 0; i < all.size(); ++i)
    {
        Object* object = Object::IDToPointer(all[i]);
        // The null test comes first, because an id in the list need not resolve to a live object
        // and IsSceneObject takes a reference.
        if (object != nullptr && IsSceneObject(*object))
            ids.push_back(all[i]);
    }
}

void CollectWorldObjects(dynamic_array<int>& ids, bool)
{
    CollectSceneGameObjects(ids);
}

// Takes the list from the caller, so collecting and destroying can be separate steps. Ids that no
// longer resolve are skipped; listeners are told after the last object is gone.
void DestroyWorldObjects(const dynamic_array<int>& ids)
{
    DestroyCollectedGameObjects(ids);
    GlobalCallbacks::Get().didDestroyWorld.Invoke();
}

void DestroyWorld(bool flag)
{
    dynamic_array<int> ids(kMemTempAlloc);
    // Collecting and destroying are split so that the list is complete before the first object
    // goes; destroying while searching would change what is being searched.
    CollectWorldObjects(ids, flag);
    DestroyWorldObjects(ids);
    // The game objects are gone by now, so just the scene records are dropped. The didDestroyWorld
    // listeners have already run at this point, while UnloadGameScene calls them after the scenes
    // are unloaded.
    if (RuntimeSceneManager* scenes = GetSceneManager())
        scenes->UnloadAllScenesWithoutDestroyingGameObjects();
}

// Destroys the current scene's objects, then its scene records, then tells the listeners, and logs
// how long that took. The scene loader calls it through kSceneLoadPlayerServices.
void UnloadGameScene()
{
    // A steady clock, because the system's wall clock can be adjusted during the unload and would
    // then give a wrong or negative time.
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    dynamic_array<int> ids(kMemTempAlloc);
    CollectSceneGameObjects(ids);
    // Must come before the scenes are unloaded, since that call leaves game objects alone and
    // would not destroy them.
    DestroyCollectedGameObjects(ids);
    if (RuntimeSceneManager* scenes = GetSceneManager())
        scenes->UnloadAllScenesWithoutDestroyingGameObjects();
    // Listeners run inside the measured span, so a slow one shows up in the logged time.
    GlobalCallbacks::Get().didDestroyWorld.Invoke();
    // Converted to fractional milliseconds: a span of 12,500 microseconds becomes 12.5 and is
    // printed as 12.500000.
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    printf_console("UnloadTime: %f ms\n", ms);
}

// Brings the subsystems into step with a freshly loaded scene. Each step is skipped when its
// manager or hook is missing, so it also works in a player without graphics or scripting. The
// scene loader reaches it through the same table as UnloadGameScene.
void CleanupAfterLoad()
{
    // Listeners hear of the finished load first, before anything is released, so what they let go
    // of can still be collected by the steps below.
    GlobalCallbacks::Get().didCompleteLoad.Invoke();
    // Temporary render textures the unloaded scene released go now.
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->GarbageCollect(0);
    // Physics joins here with its subsystem.
    if (PlayerGfxDevice* device = GetPlayerGfxDevicePtr())
        device->InvalidateState();
    // Messages that were being counted as repeats in the old scene start afresh in the new one.
    ClearRepeatingLogMessageState();
    // What the unloaded scene's scripts held goes now, not in the middle of a later frame.
    const PlayerScriptingHooks* scripting = GetPlayerScriptingHooks();
    // Both the table and its entry are optional: there may be no scripting hooks at all, or hooks
    // that leave this function out.
    if (scripting != nullptr && scripting->collectGarbage != nullptr)
        scripting->collectGarbage();
    // The loaded scene's renderers are in the renderer scene before its first frame culls.
    const PlayerGraphicsHooks* graphics = GetPlayerGraphicsHooks();
    // Runs after the script collection, so renderers are updated for the objects that remain.
    // Table and entry are tested as above.
    if (graphics != nullptr && graphics->updateAllRenderers != nullptr)
        graphics->updateAllRenderers();
    // Comes after the renderers are up to date, so delayed calls see the loaded scene in a
    // complete state.
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->Update(16);
    // Applied last, so the quality settings act on the scene's objects and not on those that have
    // just been unloaded.
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->ApplySettings(-1, false);
}

// ---------------------------------------------------------------------------------------------
// What is installed where.

namespace
{
// Compares addresses and not contents: null is empty, the production address is production, and
// everything else is other. A table with the same functions at a different address therefore
// counts as other. Should both arguments be null, the result is empty, as that test comes first.
PlayerServiceState StateOf(const void* installed, const void* production)
{
    if (installed == nullptr)
        return kPlayerServiceEmpty;
    return installed == production ? kPlayerServiceProduction : kPlayerServiceOther;
}

// A table whose owner is not in the tree: it must be empty.
PlayerServiceState LaterState(const void* installed)
{
    // Here null is the expected state and gets its own value, so a reader can tell "not due yet"
    // from a hook that ought to be filled. Something installed shows as other, as there is no
    // production address to compare with.
    return installed == nullptr ? kPlayerServiceLaterSubsystem : kPlayerServiceOther;
}

// Turns a function pointer into the data pointer StateOf expects. The language leaves this cast to
// the platform, and POSIX systems support it. A null function becomes a null address, so an unset
// hook is still reported as empty.
template<class F>
const void* FunctionAddress(F function)
{
    return reinterpret_cast<const void*>(function);
}

// The game object's transform hooks are filled by two owners (the transform's tree queries, the
// component utilities' creation); production means every entry but the merge is set by them.
PlayerServiceState GameObjectTransformState()
{
    // Judged by which entries are filled and not by the table's address, because two owners write
    // into the same structure.
    const GameObjectTransformFunctions* hooks = GetGameObjectTransformFunctions();
    if (hooks == nullptr)
        return kPlayerServiceEmpty;
    // One missing entry is enough to report other. With the tree queries set but not
    // addComponentUnchecked, for instance, just one of the two owners has run.
    return hooks->getParentGameObject != nullptr && hooks->getChildCount != nullptr &&
                   hooks->getChildGameObject != nullptr && hooks->addComponentUnchecked != nullptr
               ? kPlayerServiceProduction
               : kPlayerServiceOther;
}
} // namespace

// Writes the state of each hook to out and returns how many there are in total, which may be more
// than was written. A caller can pass a capacity of 0 to learn the size, make room and call again.
size_t GetPlayerServiceTables(PlayerServiceTable* out, size_t capacity)
{
    // Built anew on each call, so the states are those of this moment. The first group is set by
    // InstallPlayerServices or the functions it calls; rows further down belong to owners that
    // install themselves. Names and owners are plain text for reports and play no part in the
    // comparison.
    const PlayerServiceTable tables[] = {
        // Installed by this root.
        {"SetUtilityPlayerServices", "player",
         StateOf(GetInstalledUtilityPlayerServices(), &gPlayerUtilityServices)},
        {"SetUtilityObjectServices", "object model",
         StateOf(GetInstalledUtilityObjectServices(), &GetObjectModelUtilityObjectServices())},
        {"SetSceneManagerServices", "persistence and build settings",
         StateOf(GetSceneManagerServices(), GetPlayerSceneManagerServices())},
        {"SetSceneLoadPlayerServices", "player", StateOf(GetSceneLoadPlayerServices(), &kSceneLoadPlayerServices)},
        {"SetGameObjectBehaviourFunctions", "object model",
         StateOf(GetGameObjectBehaviourFunctions(), GetBehaviourEnableFunctions())},
        {"SetMarkInstanceIDAsRootFunction", "object model",
         StateOf(FunctionAddress(GetMarkInstanceIDAsRootFunction()), FunctionAddress(GetGarbageCollectorMarkRootFunction()))},
        {"SetIGameManagerPersistence", "persistence",
         StateOf(GetIGameManagerPersistence(), &GetPersistentManagerGameManagerPersistence())},
        {"SetAssetCollectionServices", "persistence",
         StateOf(GetAssetCollectionServices(), GetProductionAssetCollectionServices())},
        {"SetResourcePersistence", "persistence",
         GetInstalledResourcePersistence() == nullptr ? kPlayerServiceProduction : kPlayerServiceOther},
        {"SetPlayerDataArchiveFactory", "persistence",
         StateOf(FunctionAddress(GetPlayerDataArchiveFactory()), FunctionAddress(GetPlayerDataArchiveFileSystemFactory()))},
        {"GlobalCallbacks::collectAssetRoots (AssetReference)", "object model",
         GlobalCallbacks::Get().collectAssetRoots.IsRegistered(&AssetReferenceGarbageCollectCallback)
             ? kPlayerServiceProduction
             : kPlayerServiceEmpty},
        {"SetGfxRealDeviceFactory", "OpenGL ES device",
         StateOf(FunctionAddress(GetGfxRealDeviceFactory()), FunctionAddress(&CreateGLESGfxDevice))},
        {"SetScreenManagerFactory", "TV window (its screen manager)",
         StateOf(FunctionAddress(GetScreenManagerFactory()), FunctionAddress(&CreateScreenManagerHTV))},
        {"SetContextGLESSettingsSource", "TV window (player and quality settings)",
         StateOf(FunctionAddress(GetContextGLESSettingsSource()), FunctionAddress(&ReadTvWindowSettings))},
        {"SetContextGLESResolutionCallback", "TV window (player preferences)",
         StateOf(FunctionAddress(GetContextGLESResolutionCallback()), FunctionAddress(&StoreTvWindowResolution))},
        {"SetDelayedCallTimeSource", "time manager",
         StateOf(FunctionAddress(GetDelayedCallTimeSource()), FunctionAddress(&TimeManagerDelayedCallTimes))},
        {"SetDirectorTimeSource", "time manager",
         StateOf(FunctionAddress(GetDirectorTimeSource()), FunctionAddress(&TimeManagerDirectorTimes))},
        {"SetReflectionProbeServices", "time manager",
         StateOf(GetReflectionProbeServices(), &kReflectionProbeServices)},
        {"SetAssetBundleBuildHashServices", "build settings",
         StateOf(GetAssetBundleBuildHashServices(), GetBuildSettingsHashServices())},
        {"SetCachedDownloadAssetBundleFunction", "cached downloads",
         StateOf(FunctionAddress(GetCachedDownloadAssetBundleFunction()),
                 FunctionAddress(GetWWWCachedAssetBundleFunction()))},
        {"SetLightQualityQueries", "quality settings", StateOf(GetLightQualityQueries(), &kLightQualityQueries)},
        {"SetShadowQualitySource", "quality and build settings",
         StateOf(FunctionAddress(GetShadowQualitySource()), FunctionAddress(&CurrentShadowQualityValues))},
        {"SetCameraLightingServices", "lights, render settings and lightmaps",
         StateOf(GetCameraLightingServices(), &GetProductionCameraLightingServices())},
        {"SetCameraScreenServices", "screen and time managers", StateOf(GetCameraScreenServices(), &kCameraScreenServices)},
        {"SetCameraPlayerSettingsServices", "player, quality and time settings",
         StateOf(GetCameraPlayerSettingsServices(), &kCameraPlayerSettingsServices)},
        {"SetRenderLoopSettingsServices", "quality and build settings",
         StateOf(GetRenderLoopSettingsServices(), &kRenderLoopSettingsServices)},
        {"SetParticleSystemPlayerServices", "time and quality settings",
         StateOf(GetParticleSystemPlayerServices(), &kParticleSystemPlayerServices)},
        {"SetWindTimeSource", "time manager",
         StateOf(FunctionAddress(GetWindTimeSource()), FunctionAddress(&WindSceneTime))},
        {"SetTerrainFrameCountSource", "time manager",
         StateOf(FunctionAddress(GetTerrainFrameCountSource()), FunctionAddress(&TerrainRenderedFrameCount))},
        {"SetTrailRendererTimeSource", "time manager",
         StateOf(FunctionAddress(GetTrailRendererTimeSource()), FunctionAddress(&ParticleCurTime))},
        {"SetCameraGUILayerHook", "GUI layers",
         StateOf(FunctionAddress(GetCameraGUILayerHook()), FunctionAddress(&RenderCameraGUILayer))},
        {"SetBillboardShaderPropsFunction", "billboard batch manager",
         StateOf(FunctionAddress(GetBillboardShaderPropsFunction()), FunctionAddress(&BillboardBatchManager::SetBillboardShaderProps))},
        {"SetAnimationTimeSource", "time manager", StateOf(GetAnimationTimeSource(), &kAnimationTimeSource)},
        {"SetPhysicsTimeServices", "time manager", StateOf(GetPhysicsTimeServices(), &kPhysicsTimeServices)},
        {"SetScriptImageEffectHooks", "cameras' image filters",
         StateOf(GetScriptImageEffectHooks(), GetPlayerImageEffectHooks())},
        {"SetScriptRenderObjectHooks", "render manager's OnRenderObject receivers",
         StateOf(GetScriptRenderObjectHooks(), GetPlayerRenderObjectHooks())},
        {"SetCameraAddedByCodeHook", "script components on a camera's game object",
         StateOf(FunctionAddress(GetCameraAddedByCodeHook()), FunctionAddress(GetPlayerCameraAddedByCodeHook()))},
        {"SetCommandBufferRunFunctions", "command-buffer preparation and execution",
         StateOf(GetCommandBufferRunFunctions(), &GetProductionCommandBufferRunFunctions())},
        // Installed by their owners during the runtime's initialisation table or class registration.
        {"SetObjectEventFunctions", "event manager",
         StateOf(GetObjectEventFunctions(), GetEventManagerObjectEventFunctions())},
        {"SetTransformSceneFunctions", "scene manager",
         StateOf(GetTransformSceneFunctions(), GetSceneManagerTransformSceneFunctions())},
        {"SetGameObjectTransformFunctions", "transform and component utilities", GameObjectTransformState()},
        {"SetFindConflictingClassesFunction", "component requirements",
         StateOf(FunctionAddress(GetFindConflictingClassesFunction()),
                 FunctionAddress(GetComponentRequirementsConflictFunction()))},
        {"SetCollectPreloadObjectsFunction", "asset-bundle manager",
         StateOf(FunctionAddress(GetCollectPreloadObjectsFunction()),
                 FunctionAddress(GetAssetBundleManagerCollectPreloadObjectsFunction()))},
        {"SetIPersistentManager", "persistent manager", StateOf(GetIPersistentManager(), GetPersistentManagerPtr())},
        {"SetSerializationSafeCheckFunctions", "script components",
         StateOf(GetSerializationSafeCheckFunctions(), GetScriptSerializationSafeCheckFunctions())},
        {"SetComponentScriptingFunctions", "script components",
         StateOf(GetComponentScriptingFunctions(), GetScriptComponentFunctions())},
        {"SetLoadingScriptingServices", "script components",
         StateOf(GetLoadingScriptingServices(), GetScriptLoadingServices())},
        {"SetRectTransformReapplyDrivenFunction", "script components",
         StateOf(FunctionAddress(UI::GetRectTransformReapplyDrivenFunction()),
                 FunctionAddress(GetScriptReapplyDrivenFunction()))},
        {"SetGarbageCollectorScriptingFunctions", "script components",
         StateOf(GetGarbageCollectorScriptingFunctions(), GetScriptGarbageCollectorFunctions())},
        {"SetAssetBundleLoadAssetOperationPreloadFunction", "asset-bundle load-asset operation",
         StateOf(FunctionAddress(GetAssetBundleLoadAssetOperationPreloadFunction()),
                 FunctionAddress(GetProductionAssetBundleLoadAssetOperationPreloadFunction()))},
        // Owned by subsystems that are not in the tree yet.
        {"SetUtilityScriptingServices", "scripting runtime", LaterState(GetInstalledUtilityScriptingServices())},
        {"SetObjectScriptingFunctions", "scripting runtime", LaterState(GetObjectScriptingFunctions())},
        {"SetCloneScriptingDataFunction", "scripting runtime", LaterState(FunctionAddress(GetCloneScriptingDataFunction()))},
        {"SetScriptExecutionOrderFunction", "scripting runtime",
         LaterState(FunctionAddress(GetScriptExecutionOrderFunction()))},
        {"SetRectTransformSpriteFunctions", "sprites",
         StateOf(UI::GetRectTransformSpriteFunctions(), GetSpriteRectTransformFunctions())},
        {"SetPrimitiveFunctions", "meshes", StateOf(GetPrimitiveFunctions(), GetMeshRendererPrimitiveFunctions())},
        {"SetSkinnedMeshSettingsFunctions", "player and quality settings",
         StateOf(GetSkinnedMeshSettingsFunctions(), &GetPlayerSkinnedMeshSettingsFunctions())},
        {"SetAsyncUploadServices", "texture upload manager",
         StateOf(GetAsyncUploadServices(), GetPlayerAsyncUploadServices())},
        // The player's own calls into the subsystems its start-up steps and frame wait for.
        {"SetPlayerScriptingHooks", "scripting runtime",
         GetPlayerScriptingHooks() == &GetMonoPlayerScriptingHooks() ? kPlayerServiceProduction
                                                                    : LaterState(GetPlayerScriptingHooks())},
        {"SetPlayerGraphicsHooks", "graphics device",
         StateOf(GetPlayerGraphicsHooks(), &GetEnginePlayerGraphicsHooks())},
        {"SetPlayerManagerHooks", "settings, time, input, screen and preferences",
         StateOf(IsPlayerManagerHooksInstalled() ? static_cast<const void*>(&GetPlayerManagerHooks()) : nullptr,
                 &GetProductionPlayerManagerHooks())},
        {"SetTvInputScreenSize", "screen manager", StateOf(GetTvInputScreenSize(), &kTvInputScreenSize)},
        {"SetCursorDeviceFunctions", "textures, input and screen",
         StateOf(Cursors::GetCursorDeviceFunctions(), GetPlayerCursorDeviceFunctions())},
        {"SetIMGUIServices", "screen, time and input managers", StateOf(GetIMGUIServices(), &kIMGUIServices)},
        {"SetNavMeshDeltaTimeSource", "time manager",
         StateOf(FunctionAddress(GetNavMeshDeltaTimeSource()), FunctionAddress(&CameraDeltaTime))},
        {"SetNavMeshLocalBoundsFunction", "renderers and colliders",
         StateOf(FunctionAddress(GetNavMeshLocalBoundsFunction()), FunctionAddress(&NavMeshLocalBounds))},
    };
    // Taken from the array itself, so a new row is counted without further changes.
    const size_t count = sizeof(tables) / sizeof(tables[0]);
    // Both limits are checked before out is written. With a capacity of 10 the first ten rows are
    // copied; with 0 the loop body does not run and out may be null.
    for (size_t i = 0; i < count && i < capacity; ++i)
        out[i] = tables[i];
    // The full number and not the number copied: a result above capacity tells the caller that the
    // list was cut short.
    return count;
}
