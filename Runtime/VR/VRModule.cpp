#include "Runtime/VR/VRModule.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/Modules/VRModuleRegistration.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/Argv.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/VR/VRBindings.h"
#include "Runtime/VR/VRDevice.h"

const char* const kVRNoDeviceName = "None";
const char* const VRModule::kVRStartupMode = "vrmode";
VRModule* VRModule::s_Instance = nullptr;

namespace
{
const VRPlayerServices* gVRPlayerServices = nullptr;

std::vector<OstraVRDeviceDefinition>* gRegisteredDevices = nullptr;

OstraInterfaceGUID VRInterfaceGUID()
{
    const uint32_t words[4] = {OSTRA_VR_INTERFACE_WORDS};
    uint64_t halves[2];
    std::memcpy(halves, words, sizeof(halves));
    return OstraInterfaceGUID(halves[0], halves[1]);
}

std::string Lower(const char* text, size_t maxLength)
{
    std::string out;
    for (size_t i = 0; i < maxLength && text[i] != '\0'; ++i)
    {
        const char c = text[i];
        out.push_back(c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c);
    }
    return out;
}

void SetName(char (&field)[64], const char* name)
{
    std::memset(field, 0, sizeof(field));
    std::strncpy(field, name, sizeof(field) - 1);
}

OstraVRDeviceDefinition NoneDefinition()
{
    OstraVRDeviceDefinition definition;
    std::memset(&definition, 0, sizeof(definition));
    SetName(definition.deviceName, kVRNoDeviceName);
    SetName(definition.displayName, kVRNoDeviceName);
    return definition;
}

void PluginRegisterVRDevice(OstraVRDeviceDefinition definition)
{
    std::vector<std::string> enabled;
    if (gVRPlayerServices != nullptr && gVRPlayerServices->getEnabledVRDevices != nullptr)
        gVRPlayerServices->getEnabledVRDevices(enabled);
    const std::string name = Lower(definition.deviceName, sizeof(definition.deviceName));
    bool listed = false;
    for (const std::string& entry : enabled)
        listed = listed || Lower(entry.c_str(), entry.size()) == name;
    if (!listed)
        return;
    std::vector<OstraVRDeviceDefinition>& registry = GetRegisteredVRDevices();
    for (size_t i = 0; i < registry.size(); ++i)
        if (Lower(registry[i].deviceName, sizeof(registry[i].deviceName)) == name)
        {
            registry.erase(registry.begin() + i);
            break;
        }
    registry.push_back(definition);
}

void PluginApplyExpensiveQualitySettings()
{
    // Quality changes reach plug-ins whether or not a device exists; without one there is nothing to re-create.
    if (IVRDevice* device = GetIVRDevice())
        device->ApplyExpensiveQualitySettings();
}

IOstraVR gVRInterface = {&PluginRegisterVRDevice, &PluginApplyExpensiveQualitySettings};
bool gVRInterfacePublished = false;

void PublishVRInterface(void*)
{
    GetOstraInterfaces().RegisterInterface(VRInterfaceGUID(), reinterpret_cast<IOstraInterface*>(&gVRInterface));
    gVRInterfacePublished = true;
}

void ReleaseRegistry(void*)
{
    if (gRegisteredDevices != nullptr)
        OSTRA_DELETE(gRegisteredDevices, kMemVR);
    gRegisteredDevices = nullptr;
    gVRInterfacePublished = false;
}

RegisterRuntimeInitializeAndCleanup s_VRInterfaceRegistration(&PublishVRInterface, &ReleaseRegistry, 0);

IOstraVR* LookUpVRInterface()
{
    return reinterpret_cast<IOstraVR*>(GetOstraInterfaces().GetInterface(VRInterfaceGUID()));
}

uint8_t BuiltinConnected()
{
    return 1;
}

uint8_t InitializeStereoDisplay(OstraVRDeviceSpecificConfiguration* configuration)
{
    configuration->perEyeProjection = 1;
    configuration->invertEyeOffset = 1;
    return 1;
}

uint8_t InitializeSplitDisplay(OstraVRDeviceSpecificConfiguration* configuration)
{
    configuration->eyeTextures.textureCount = 1;
    configuration->blitMode = kOstraVRBlitBothEyes;
    return 1;
}

const char* RegisterBuiltin(const char* name, const char* displayName, OstraVRInitializeFunc initialize, bool split)
{
    OstraVRDeviceDefinition definition;
    std::memset(&definition, 0, sizeof(definition));
    SetName(definition.deviceName, name);
    SetName(definition.displayName, displayName);
    definition.flag = split ? 1 : 0;
    definition.stereoscopicBackBuffer = split ? 0 : 1;
    definition.initialize = initialize;
    definition.connected = &BuiltinConnected;
    if (IOstraVR* vr = LookUpVRInterface())
        vr->RegisterVRDevice(definition);
    return name;
}

// ---- engine callbacks
void OnBeforeInitializeEngineGraphics()
{
    RegisterBuiltinVRDevices();
    if (VRModule* module = VRModule::s_Instance)
    {
        std::vector<std::string> names;
        VRModule::GetEnabledVRDevices(names);
        module->CreateVRModule(names, false);
    }
}

void OnPlayerQuit()
{
    if (VRModule::s_Instance != nullptr && VRModule::s_Instance->GetDevice() != nullptr)
        VRModule::s_Instance->GetDevice()->CleanupGfxResources();
}

void OnStartRendering()
{
    if (VRModule::s_Instance != nullptr)
        VRModule::s_Instance->StartRenderingToDevice();
}

void OnExitPlayMode()
{
    if (VRModule::s_Instance != nullptr)
        VRModule::s_Instance->DestroyVRDevice();
}

void OnWhilePaused()
{
    if (VRModule::s_Instance != nullptr)
        VRModule::s_Instance->QuitOrFocusStep();
}

void OnAudioConfigurationChanged()
{
    if (VRModule::s_Instance != nullptr && VRModule::s_Instance->GetDevice() != nullptr)
        VRModule::s_Instance->GetDevice()->OnAudioConfigurationChanged();
}

void VRLoadScene(int, AwakeFromLoadQueue&, int mode)
{
    if (mode == 0 && VRModule::s_Instance != nullptr && VRModule::s_Instance->GetDevice() != nullptr)
        VRModule::s_Instance->GetDevice()->InitializePoses();
}

void VREarlyUpdateHook()
{
    if (VRModule::s_Instance != nullptr)
        VRModule::s_Instance->EarlyUpdate();
}

void CleanupGfxResourcesCallback()
{
    if (VRModule::s_Instance != nullptr && VRModule::s_Instance->GetDevice() != nullptr)
        VRModule::s_Instance->GetDevice()->CleanupGfxResources();
}

template<typename Array, typename Function>
void RegisterOnce(Array& array, Function function)
{
    if (!array.IsRegistered(function))
        array.Register(function);
}

void RegisterVRClasses()
{
}

} // namespace

void SetVRPlayerServices(const VRPlayerServices* services)
{
    gVRPlayerServices = services;
}

const VRPlayerServices* GetVRPlayerServices()
{
    return gVRPlayerServices;
}

bool GetVRSplashScreenActive()
{
    return VRModule::s_Instance != nullptr && VRModule::s_Instance->GetDevice() != nullptr &&
           VRModule::s_Instance->GetDevice()->HasVRSplashScreen();
}

void GetVRScreenSize(int& width, int& height)
{
    width = 0;
    height = 0;
    if (gVRPlayerServices != nullptr && gVRPlayerServices->getScreenSize != nullptr)
        gVRPlayerServices->getScreenSize(width, height);
}

std::vector<OstraVRDeviceDefinition>& GetRegisteredVRDevices()
{
    if (gRegisteredDevices == nullptr)
        gRegisteredDevices = OSTRA_NEW(std::vector<OstraVRDeviceDefinition>, kMemVR)();
    return *gRegisteredDevices;
}

void ClearRegisteredVRDevices()
{
    GetRegisteredVRDevices().clear();
}

const OstraVRDeviceDefinition* GetVRDeviceDefinition(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const std::string wanted = Lower(name, std::strlen(name));
    for (const OstraVRDeviceDefinition& definition : GetRegisteredVRDevices())
        if (Lower(definition.deviceName, sizeof(definition.deviceName)) == wanted)
            return &definition;
    return nullptr;
}

IOstraVR* GetVRPluginInterface()
{
    return LookUpVRInterface();
}

void RegisterBuiltinVRDevices()
{
    if (IsRunningUnitTests())
        return;
    if (IOstraVR* vr = LookUpVRInterface())
        vr->RegisterVRDevice(NoneDefinition());
}

const char* RegisterVRDeviceStereoDisplay()
{
    return RegisterBuiltin("stereo", "Stereo Display (non head-mounted)", &InitializeStereoDisplay, false);
}

const char* RegisterVRDeviceDebug()
{
    return RegisterBuiltin("split", "Split Stereo Display (non head-mounted)", &InitializeSplitDisplay, true);
}

// ---- the module
VRModule::VRModule()
    : m_ReloadRequested(false), m_StartRenderingAfterReload(false), m_Current(NoneDefinition()),
      m_DeviceInitialized(false), m_Device(nullptr)
{
    s_Instance = this;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    RegisterOnce(callbacks.beforeInitializeEngineGraphics, &OnBeforeInitializeEngineGraphics);
    RegisterOnce(callbacks.playerQuit, &OnPlayerQuit);
    RegisterOnce(callbacks.enterPlayModePreAwake, &OnStartRendering);
    RegisterOnce(callbacks.playerLoadFirstScenePreAwake, &OnStartRendering);
    RegisterOnce(callbacks.exitPlayMode, &OnExitPlayMode);
    RegisterOnce(callbacks.whilePaused, &OnWhilePaused);
    RegisterOnce(callbacks.audioConfigurationChanged, &OnAudioConfigurationChanged);
    RegisterOnce(callbacks.beforeSceneAwake, &VRLoadScene);
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kInitializationVREarlyUpdate] = &VREarlyUpdateHook;
    RegisterOnce(GfxDevice::CleanupGfxDeviceResourcesCallbacks, &CleanupGfxResourcesCallback);
}

VRModule::~VRModule()
{
    DestroyVRDevice();
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.beforeInitializeEngineGraphics.Unregister(&OnBeforeInitializeEngineGraphics);
    callbacks.playerQuit.Unregister(&OnPlayerQuit);
    callbacks.enterPlayModePreAwake.Unregister(&OnStartRendering);
    callbacks.playerLoadFirstScenePreAwake.Unregister(&OnStartRendering);
    callbacks.exitPlayMode.Unregister(&OnExitPlayMode);
    callbacks.whilePaused.Unregister(&OnWhilePaused);
    callbacks.audioConfigurationChanged.Unregister(&OnAudioConfigurationChanged);
    callbacks.beforeSceneAwake.Unregister(&VRLoadScene);
    if (gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kInitializationVREarlyUpdate] == &VREarlyUpdateHook)
        gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kInitializationVREarlyUpdate] = nullptr;
    GfxDevice::CleanupGfxDeviceResourcesCallbacks.Unregister(&CleanupGfxResourcesCallback);
    if (s_Instance == this)
        s_Instance = nullptr;
}

void VRModule::GetEnabledVRDevices(std::vector<std::string>& names)
{
    names.clear();
    if (gVRPlayerServices != nullptr && gVRPlayerServices->getEnabledVRDevices != nullptr)
        gVRPlayerServices->getEnabledVRDevices(names);
    if (names.empty())
    {
        names.push_back(kVRNoDeviceName);
        return;
    }
    if (!HasARGV(kVRStartupMode))
        return;
    const std::string value = GetFirstValueForARGV(kVRStartupMode);
    if (value.empty())
        return;
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;)
    {
        const size_t comma = value.find(',', start);
        pieces.push_back(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    names.insert(names.begin(), pieces.begin(), pieces.end());
}

void VRModule::CreateVRModule(const std::vector<std::string>& names, bool initialize)
{
    DestroyVRDevice();
    for (const std::string& name : names)
    {
        const OstraVRDeviceDefinition* found = GetVRDeviceDefinition(name.c_str());
        if (found == nullptr)
            continue;
        // The registry may change while the device initializes (a plug-in registering more): keep a copy.
        const OstraVRDeviceDefinition definition = *found;
        if (std::strncmp(definition.deviceName, kVRNoDeviceName, sizeof(definition.deviceName)) == 0)
        {
            m_Current = definition;
            m_DeviceInitialized = initialize;
            m_ReloadRequested = false;
            return;
        }
        m_Device = OSTRA_NEW(VRDevice, kMemVR)(definition);
        SetIVRDevice(m_Device);
        if (!initialize || m_Device->Initialize())
        {
            m_Current = definition;
            m_DeviceInitialized = initialize;
            m_ReloadRequested = false;
            if (initialize)
                printf_console("[VRDevice] Successfully created device %s.\n", name.c_str());
            return;
        }
        OSTRA_DELETE(m_Device, kMemVR);
        m_Device = nullptr;
        SetIVRDevice(nullptr);
    }
}

void VRModule::DestroyVRDevice()
{
    if (m_Device != nullptr)
    {
        // Uninstalled first: the device's own tear-down must not be reached through GetIVRDevice.
        VRDevice* device = m_Device;
        m_Device = nullptr;
        OSTRA_DELETE(device, kMemVR);
        m_Current = NoneDefinition();
        m_DeviceInitialized = false;
    }
    SetIVRDevice(nullptr);
}

void VRModule::StartRenderingToDevice()
{
    std::vector<std::string> names;
    GetEnabledVRDevices(names);
    const bool current = m_Device != nullptr && !names.empty() &&
                         Lower(m_Device->GetDeviceName(), 64) == Lower(names[0].c_str(), names[0].size()) &&
                         m_DeviceInitialized;
    if (!current)
    {
        if (!m_DeviceInitialized && m_Device != nullptr && m_Device->Initialize())
            m_DeviceInitialized = true;
        else
            CreateVRModule(names, true);
    }
    if (m_Device != nullptr)
        m_Device->StartRenderingToDevice();
}

void VRModule::QuitOrFocusStep()
{
    if (m_Device == nullptr)
        return;
    if (m_Device->ShouldQuit())
    {
        if (gVRPlayerServices != nullptr && gVRPlayerServices->requestQuit != nullptr)
            gVRPlayerServices->requestQuit();
    }
    else
        m_Device->ProcessFocus();
}

void VRModule::EarlyUpdate()
{
    QuitOrFocusStep();
    if (m_Device != nullptr)
        m_Device->EarlyUpdate();
    if (m_ReloadRequested && IsGfxDevice() && GetGfxDevice().GetRenderer() != kGfxRendererNull)
    {
        const std::vector<std::string> names = m_RequestedDevices;
        CreateVRModule(names, true);
        // A request no definition answers is not retried every frame.
        m_ReloadRequested = false;
    }
    if (m_StartRenderingAfterReload && m_Device != nullptr)
    {
        m_Device->StartRenderingToDevice();
        if (m_Device->GetEnabled())
            m_StartRenderingAfterReload = false;
    }
    if (m_Device != nullptr)
        m_Device->UpdateVRSplashScreen();
}

void VRModule::RequestReload(const std::vector<std::string>& names, bool startRendering)
{
    m_RequestedDevices = names;
    m_ReloadRequested = true;
    m_StartRenderingAfterReload = startRendering;
}

void InitializeVRModule()
{
    if (VRModule::s_Instance == nullptr)
        OSTRA_NEW(VRModule, kMemVR)();
    // A run after an earlier one's clean-up publishes the interface again.
    if (!gVRInterfacePublished)
        PublishVRInterface(nullptr);
}

void CleanupVRModule()
{
    if (VRModule* module = VRModule::s_Instance)
        OSTRA_DELETE(module, kMemVR);
    VRModule::s_Instance = nullptr;
}

void InstallVRModule()
{
    static const VRModuleCallbacks callbacks = {&RegisterVRClasses, &ExportVRBindings, &InitializeVRModule,
                                                &CleanupVRModule};
    SetVRModuleCallbacks(&callbacks);
}
