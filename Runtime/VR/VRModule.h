#pragma once
// The VR module: the registry of device definitions, the choice of one device from the build
// settings' enabled VR devices, and the one VRDevice it installs with SetIVRDevice. Main thread only.
#include <string>
#include <vector>

#include "Runtime/VR/VRDefinitions.h"

class LoadSceneOperation;
class Texture;
class VRDevice;

// What VR needs of the player above it; the player's start-up installs it. Any entry may be null.
struct VRPlayerServices
{
    // The build settings' enabledVRDevices.
    void (*getEnabledVRDevices)(std::vector<std::string>& names);
    void (*getScreenSize)(int& width, int& height);
    bool (*singlePassStereoRendering)();
    int (*qualityAntiAliasing)();
    int (*renderingPath)();
    bool (*showSplashScreen)();
    bool (*hasVRSplashImage)();
    bool (*runInBackground)();
    void (*setPlayerPause)(bool pause);
    void (*requestQuit)();
    // Screen orientations: the requested one (-1 when none is requested), the current one, a request.
    int (*getRequestedOrientation)();
    int (*getOrientation)();
    void (*requestOrientation)(int orientation);
    // The splash in the headset: the player's clock (seconds since start-up), the game's VR splash
    // image (null without one), the first scene's start (the operation, with the caller's reference,
    // when asynchronous) and the unload of the current scene.
    double (*timeSinceStartup)();
    Texture* (*vrSplashImage)();
    LoadSceneOperation* (*startFirstScene)(bool async);
    void (*unloadGameScene)();
};
// True while the device's splash shows or waits for the first scene.
bool GetVRSplashScreenActive();
void SetVRPlayerServices(const VRPlayerServices* services);
const VRPlayerServices* GetVRPlayerServices();
// The screen's size through the services; 0 by 0 without them.
void GetVRScreenSize(int& width, int& height);

extern const char* const kVRNoDeviceName;

class VRModule
{
public:
    static VRModule* s_Instance;
    // The start-up option whose comma-separated value puts device names first.
    static const char* const kVRStartupMode;

    VRModule();
    ~VRModule();

    static void GetEnabledVRDevices(std::vector<std::string>& names);
    void CreateVRModule(const std::vector<std::string>& names, bool initialize);
    void DestroyVRDevice();
    void StartRenderingToDevice();
    void EarlyUpdate();
    // The quit request or the focus handling, also run on every paused frame.
    void QuitOrFocusStep();
    void RequestReload(const std::vector<std::string>& names, bool startRendering);

    VRDevice* GetDevice() const { return m_Device; }
    const OstraVRDeviceDefinition& GetCurrentDefinition() const { return m_Current; }
    bool GetDeviceInitialized() const { return m_DeviceInitialized; }
    bool GetReloadRequested() const { return m_ReloadRequested; }

private:
    VRModule(const VRModule&) = delete;
    VRModule& operator=(const VRModule&) = delete;

    bool m_ReloadRequested;
    bool m_StartRenderingAfterReload;
    std::vector<std::string> m_RequestedDevices;
    OstraVRDeviceDefinition m_Current;
    bool m_DeviceInitialized;
    VRDevice* m_Device;
};

std::vector<OstraVRDeviceDefinition>& GetRegisteredVRDevices();
void ClearRegisteredVRDevices();
// The registered definition of that name, letter case ignored; null when none.
const OstraVRDeviceDefinition* GetVRDeviceDefinition(const char* name);
// The VR plug-in interface as the registry publishes it (null before the runtime's initialisation).
IOstraVR* GetVRPluginInterface();
void RegisterBuiltinVRDevices();
// The built-in stereo display ("stereo") and split display ("split"); each answers its device name.
const char* RegisterVRDeviceStereoDisplay();
const char* RegisterVRDeviceDebug();

void InitializeVRModule();
void CleanupVRModule();
// Hands the module's callbacks to its place in the module manager's order.
void InstallVRModule();
