#pragma once
// What the player's start-up, frame loop and shut-down call in subsystems that are not in the
// tree yet: the scripting runtime, the graphics device, and the settings, time, input, screen and
// preference managers. Each owner installs its table from InstallPlayerServices when it lands;
// until then the table is empty and the player behaves as without that subsystem: start-up steps
// that need it fail with their own message (no scripting runtime: "Failed to load mono"; no
// device: "Failed to initialize gfx device"), frame steps of an absent manager are skipped.
#include <cstddef>
#include <string>

class GameObject;
struct VariantValue;

// The scripting runtime (its owner: the CLI runtime).
struct PlayerScriptingHooks
{
    // Starts the runtime on the script folder; false on failure.
    bool (*initializeMonoFromMain)(const std::string* assemblyPaths, size_t pathCount, const std::string& scriptFolder,
                                   int argc, const char** argv, bool);
    void (*cleanupMono)();
    // SendMouseEvents.DoSendMouseEvents(int) of the engine assembly.
    void (*sendMouseEvents)(int);
    // Calls the named method with the value (converted to a script object) on every script
    // component of the game object that has one; answers whether any did.
    bool (*sendScriptingMessage)(GameObject& gameObject, const char* method, const VariantValue& value);
    // A full collection of the runtime's garbage (every generation).
    void (*collectGarbage)();
};

// The graphics device as the player drives it (its owner: the graphics device layer).
class PlayerGfxDevice
{
public:
    enum PresentMode
    {
        kPresentBeforeUpdate = 0, // the previous frame is presented at the start of the next
        kPresentAfterDraw = 1
    };
    enum { kClearAll = 7 };

    virtual ~PlayerGfxDevice() {}
    virtual bool IsInsideFrame() const = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual bool IsValidState() = 0;
    virtual bool HandleInvalidState() = 0;
    virtual void Clear(int flags, const float color[4], float depth, int stencil) = 0;
    virtual void PresentFrame() = 0;
    virtual PresentMode GetPresentMode() = 0;
    virtual void ResetFrameStats() = 0;
    virtual void SetInvertProjectionMatrix(bool invert) = 0;
    virtual bool GetSRGBWrite() = 0;
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual void EndGeometryJobFrame() = 0;
    virtual void EndAsyncJobFrame() = 0;
    virtual bool IsPureThreaded() = 0;
    // SwapDynamicVBOBuffers(DynamicVBO::NextFrame()).
    virtual void SwapDynamicVBOBuffers() = 0;
    virtual void FinishRendering() = 0;
    virtual void InvalidateState() = 0;
    virtual int GetRenderer() = 0;
    virtual void* GetNativeGfxDevice() = 0;
    virtual bool IsRealGfxDeviceThreadOwner() { return true; }
    virtual void AcquireThreadOwnership() {}
    virtual void ReleaseThreadOwnership() {}
    // Reads the back buffer and hands it to the screenshot writer; false when that fails.
    virtual bool CaptureScreenshotToFile(const std::string& path, int superSize) = 0;
};

struct PlayerGraphicsHooks
{
    PlayerGfxDevice* (*initializeGfxDevice)(int flags); // null on failure
    void (*destroyGfxDevice)();
    // The render manager's camera passes (its owner: cameras and render loops).
    void (*renderOffscreenCameras)();
    void (*renderCameras)();
    void (*updateAllRenderers)();
    // Skins the visible skinned meshes of a frame that renders, on a valid device.
    void (*updateAllSkinnedMeshes)();
    // What a frame that does not render still does to the renderers and cameras.
    void (*batchModeUpdate)();
};

// The settings, time, input, screen and preference managers. Every entry is optional; an absent
// one means the manager does not exist.
struct PlayerManagerHooks
{
    // Player preferences.
    void (*prefsSync)();
    int (*prefsGetInt)(const char* key, int defaultValue);
    // Screen manager.
    void (*initScreenManager)();
    void (*releaseScreenManager)();
    void (*setResolutionImmediate)(int width, int height, bool fullScreen, int refreshRate);
    int (*getScreenRefreshRate)();
    bool (*getScreenIsFocused)();
    // Input manager: its quit-request flag, its per-frame work.
    bool (*inputManagerExists)();
    bool (*getQuitRequested)();
    void (*setQuitRequested)(bool);
    void (*processInput)();
    void (*inputEndFrame)();
    bool (*getTextFieldInput)();
    void (*resetInputAxes)();
    bool (*getMousePosition)(float& x, float& y); // false without an input manager
    // Time manager.
    void (*timeSync)(float targetFrameRate, bool vSync);
    void (*timeUpdate)();
    bool (*stepFixedTime)();
    float (*getTimeScale)();
    void (*setTimePause)(bool paused);
    void (*resetTime)(bool);
    // Settings managers.
    bool (*buildSettingsExist)();
    bool (*usesOnMouseEvents)();
    const char* (*firstScenePath)(); // the first entry of the build settings' scenes
    int (*qualityVSyncCount)();      // 0 without quality settings
    bool (*playerSettingsExist)();
    bool (*showSplashScreen)();      // the player settings' splash switch
    bool (*runInBackground)();
};

void SetPlayerScriptingHooks(const PlayerScriptingHooks* hooks);
const PlayerScriptingHooks* GetPlayerScriptingHooks();
void SetPlayerGraphicsHooks(const PlayerGraphicsHooks* hooks);
const PlayerGraphicsHooks* GetPlayerGraphicsHooks();
void SetPlayerManagerHooks(const PlayerManagerHooks* hooks);
// Never null: an all-empty table when none is installed.
const PlayerManagerHooks& GetPlayerManagerHooks();
bool IsPlayerManagerHooksInstalled();

// The device made by PlayerInitializeGfxDevice, null before and after.
PlayerGfxDevice* GetPlayerGfxDevicePtr();
PlayerGfxDevice* PlayerInitializeGfxDevice(int flags);
void PlayerDestroyGfxDevice();
