/*
 * Drives one VR plug-in device through the player loop. Initialize lets the plug-in fill the
 * configuration and hooks the loop slots; StartRenderingToDevice makes the eye textures and
 * StopRenderingToDevice drops them. A frame runs through Update, BeforeRendering,
 * SetStereoRenderTarget and EndEye for an eye, AfterRendering and PostPresent, and its events
 * carry one frame count that grows at the very end. Main-thread events call the plug-in directly,
 * while graphics events travel through the graphics device and arrive in SendVRDeviceEvent.
 * Plug-in entries and player services may be null.
 */
#include "Runtime/VR/VRDevice.h"

#include <cmath>
#include <cstring>
#include <thread>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/IAudio.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/VR/VREyeTextureManager.h"
#include "Runtime/VR/VRInput.h"
#include "Runtime/VR/VRModule.h"

namespace
{
// Eye separation reported when there is no tracking input, as for a plug-in whose configuration
// leaves tracking at 0.
const float kUntrackedSeparation = 0.064f;

IVRDevice* Current()
{
    return GetIVRDevice();
}
// The loop slots hold plain functions without a device pointer. Each function looks up the
// installed device when it runs and does nothing if there is none.
void HookFixedUpdate()
{
    if (IVRDevice* vr = Current())
        vr->FixedUpdate();
}
void HookUpdate()
{
    if (IVRDevice* vr = Current())
        vr->Update();
}
void HookBeforeRendering()
{
    if (IVRDevice* vr = Current())
        vr->BeforeRendering();
}
void HookAfterRendering()
{
    if (IVRDevice* vr = Current())
        vr->AfterRendering();
}
void HookPostPresent()
{
    if (IVRDevice* vr = Current())
        vr->PostPresent();
}

// Ties a player loop slot to its function. Initialize and the destructor walk the same table, so
// what one sets the other clears.
struct HookSlot
{
    int slot;
    PlayerLoopCallbacks::Callback callback;
};
const HookSlot kHooks[] = {{PlayerLoopCallbacks::kFixedUpdateVR, &HookFixedUpdate},
                           {PlayerLoopCallbacks::kEarlyUpdateVRUpdate, &HookUpdate},
                           {PlayerLoopCallbacks::kFrameStartedVR, &HookBeforeRendering},
                           {PlayerLoopCallbacks::kFrameCompleteVR, &HookAfterRendering},
                           {PlayerLoopCallbacks::kFramePostPresentVR, &HookPostPresent}};

// Blocks the calling thread until the GPU has reached a fence inserted now, and so has finished
// the work submitted before it. Returns at once without a graphics device.
void WaitForGPU()
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.WaitOnCPUFence(device.InsertCPUFence());
}

const VRPlayerServices* Services()
{
    return GetVRPlayerServices();
}


// Null for a camera without a game object, so a caller that uses the transform itself has to test
// it.
Transform* CameraTransform(const Camera& camera)
{
    GameObject* owner = camera.GetGameObject();
    return owner != nullptr ? static_cast<Transform*>(owner->QueryComponentTransform()) : nullptr;
}

// Acts on whichever target is current at the call: transparent black, depth 1, stencil 0.
void ClearCurrentTarget()
{
    if (IsGfxDevice())
        GetGfxDevice().Clear(7, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
}
} // namespace

// Makes no call to the plug-in; that begins with Initialize. The between-frames flag starts true
// so that the first SetStereoRenderTarget announces the viewport scale and the frame count.
VRDevice::VRDevice(const OstraVRDeviceDefinition& definition)
    : m_Definition(definition), m_Input(nullptr), m_EyeTextures(nullptr), m_SavedOrientation(-1), m_Enabled(false),
      m_DeviceConnected(false), m_ReconnectPending(false), m_StereoRenderingEnabled(true),
      m_ClearBackBufferPending(false), m_ShowDeviceView(true), m_RecreateEyeTexturesPending(false),
      m_DidPauseApplication(false), m_BetweenFrames(true), m_RenderScale(1.0f), m_RenderViewportScale(1.0f),
      m_CurrentEye(-1), m_FrameCount(0), m_PendingFence(0)
{
    // Anything the plug-in's initialize entry leaves unfilled must read as zero or null, because
    // the other methods test the entries before they call them.
    std::memset(&m_Configuration, 0, sizeof(m_Configuration));
    std::memset(m_AudioOutput, 0, sizeof(m_AudioOutput));
    std::memset(m_AudioInput, 0, sizeof(m_AudioInput));
    // Remembers the screen orientation for the destructor to restore. A requested orientation
    // wins; if that is negative the actual one is taken, and -1 means that nothing was saved.
    if (const VRPlayerServices* services = Services())
    {
        if (services->getRequestedOrientation != nullptr)
            m_SavedOrientation = services->getRequestedOrientation();
        if (m_SavedOrientation < 0 && services->getOrientation != nullptr)
            m_SavedOrientation = services->getOrientation();
    }
}

// The order matters: the loop hooks go first so no frame step reaches a half-destroyed device,
// then rendering stops while the eye textures and the input still exist, and the plug-in hears of
// the destruction on the graphics side before the main side.
VRDevice::~VRDevice()
{
    // A slot is cleared only if it still holds this table's function, so a callback installed by
    // someone else survives.
    for (const HookSlot& hook : kHooks)
        if (gPlayerLoopCallbacks.slots[hook.slot] == hook.callback)
            gPlayerLoopCallbacks.slots[hook.slot] = nullptr;
    StopRenderingToDevice();
    if (RenderBufferManager* buffers = GetRenderBufferManagerPtr())
        buffers->GarbageCollect(0);
    if (IsGfxDevice())
    {
        if (m_Configuration.gfxThreadEventEntry != nullptr)
            SendGfxEvent(kOstraVRGfxEventDestroyed, 0u);
        // The graphics-side handler reads this object's configuration, so the event sent above has
        // to be through before the members go away.
        WaitForGPU();
    }
    delete m_SplashScreen;
    m_SplashScreen = nullptr;
    OSTRA_DELETE(m_Input, kMemVR);
    m_Input = nullptr;
    OSTRA_DELETE(m_EyeTextures, kMemVR);
    m_EyeTextures = nullptr;
    SendEvent(kOstraVREventDestroyed, 0u);
    // Undoes the orientation that Initialize requested; a negative value means there is nothing to
    // go back to.
    if (m_SavedOrientation >= 0)
        RestoreOrientation(m_SavedOrientation);
    // A null driver gives up the device's own audio output, which OnAudioConfigurationChanged may
    // have selected.
    if (IAudio* audio = GetIAudio())
        if (!audio->IsAudioDisabled())
            audio->SetActiveOutputDriver(nullptr);
}

void VRDevice::SendEvent(int event, uint32_t value) const
{
    if (m_Configuration.eventEntry != nullptr)
        m_Configuration.eventEntry(event, value);
}

// The plug-in's entry takes one 32-bit value, so a float travels as its bit pattern: 1.0 arrives
// as 0x3F800000, not as 1. The plug-in has to copy the bits back into a float.
void VRDevice::SendEvent(int event, float value) const
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    SendEvent(event, bits);
}

// Only hands the event to the graphics device. A caller that needs the plug-in to have dealt with
// it must wait afterwards, as StartRenderingToDevice does.
void VRDevice::SendGfxEvent(int event, uint32_t value) const
{
    if (IsGfxDevice())
        GetGfxDevice().SendVRDeviceEvent((unsigned)event, (unsigned)value);
}

void VRDevice::SendGfxEvent(int event, float value) const
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    SendGfxEvent(event, bits);
}

// The graphics-side end of SendGfxEvent. The plug-in may issue its own graphics calls here, so its
// entry stays enclosed by the device's before and after calls; without an entry neither is made.
void VRDevice::SendVRDeviceEvent(GfxDevice& realDevice, unsigned eventType, unsigned value)
{
    if (m_Configuration.gfxThreadEventEntry == nullptr)
        return;
    realDevice.BeforePluginRender();
    m_Configuration.gfxThreadEventEntry((int)eventType, value);
    realDevice.AfterPluginRender();
}

// A plug-in without a connected entry counts as not connected, so StartRenderingToDevice never
// enables it.
bool VRDevice::RefreshConnected() const
{
    return m_Definition.connected != nullptr && m_Definition.connected() != 0;
}

// Requests the orientation unless it is both the actual and the requested one. A missing getter
// gives -1, which differs from any valid orientation and so leads to a request.
void VRDevice::RestoreOrientation(int orientation) const
{
    const VRPlayerServices* services = Services();
    if (services == nullptr || services->requestOrientation == nullptr)
        return;
    const int current = services->getOrientation != nullptr ? services->getOrientation() : -1;
    const int requested = services->getRequestedOrientation != nullptr ? services->getRequestedOrientation() : -1;
    if (current != orientation || requested != orientation)
        services->requestOrientation(orientation);
}

// On failure nothing is hooked and no input is made. On success the device is still disabled:
// rendering starts separately, through SetEnabled or StartRenderingToDevice.
bool VRDevice::Initialize()
{
    if (m_Definition.initialize == nullptr || m_Definition.initialize(&m_Configuration) == 0)
        return false;
    // The input object is built from the filled configuration, so it can't be made before the
    // initialize entry has returned. Without tracking it stays null, and the view methods fall
    // back to the camera's own values.
    if (m_Configuration.tracking != 0 && m_Input == nullptr)
        m_Input = OSTRA_NEW(VRInput, kMemVR)(m_Configuration);
    for (const HookSlot& hook : kHooks)
        gPlayerLoopCallbacks.slots[hook.slot] = hook.callback;
    OnAudioConfigurationChanged();
    RestoreOrientation(3);
    return true;
}

// 0 when the player setting is off, whatever the hardware can do; otherwise the graphics
// capability's value, which CreateEyeTextures maps to a layout: 1 to double-wide, 2 to array.
int VRDevice::GetSinglePassStereo()
{
    const VRPlayerServices* services = Services();
    if (services == nullptr || services->singlePassStereoRendering == nullptr || !services->singlePassStereoRendering())
        return 0;
    return (int)GetGraphicsCaps().singlePassStereo;
}

// Gives the manager the engine's format and the device's format, then creates the textures at the
// current render scale. Both formats have to be set before the creation. An existing manager is
// reused.
bool VRDevice::CreateEyeTextures()
{
    const bool sRGB = GetActiveColorSpace() == kLinearColorSpace;
    const VRPlayerServices* services = Services();
    int antiAliasing = services != nullptr && services->qualityAntiAliasing != nullptr ? services->qualityAntiAliasing() : 1;
    const int path = services != nullptr && services->renderingPath != nullptr ? services->renderingPath() : 1;
    // A quality setting of 0 becomes one sample, and rendering paths 2 and 3 force one sample
    // whatever the setting says.
    if (antiAliasing < 1 || path == 2 || path == 3)
        antiAliasing = 1;
    int layout = 0;
    switch (GetSinglePassStereo())
    {
        case 0: layout = kOstraVRTextureLayoutSeparate; break;
        case 1: layout = kOstraVRTextureLayoutDoubleWide; break;
        case 2: layout = kOstraVRTextureLayoutArray; break;
        default: layout = 0; break;
    }
    // A device that asks for no texture stages needs no manager. That is success, not failure, so
    // StartRenderingToDevice keeps it enabled.
    if (m_Configuration.eyeTextures.textureCount < 1)
        return true;
    if (m_EyeTextures == nullptr)
        m_EyeTextures = OSTRA_NEW(VREyeTextureManager, kMemVR)();
    m_EyeTextures->SetOstraTextureFormat(layout, sRGB, antiAliasing);
    m_EyeTextures->SetDeviceTextureFormat(m_Configuration.eyeTextures);
    const bool created = m_EyeTextures->CreateEyeTextures(m_RenderScale);
    WaitForGPU();
    return created;
}

// The manager is deleted as well, so the null pointer tells the other methods that there are no
// eye textures. When it reports a release, the GPU is waited for before the delete.
void VRDevice::ReleaseEyeTextures()
{
    if (m_EyeTextures == nullptr)
        return;
    if (m_EyeTextures->ReleaseEyeTextures())
        WaitForGPU();
    OSTRA_DELETE(m_EyeTextures, kMemVR);
    m_EyeTextures = nullptr;
}

// The poses, device view, both scales and frame count are reset even if the device is already
// enabled or not connected. A scale set while stopped is therefore back at 1 after the start.
void VRDevice::StartRenderingToDevice()
{
    InitializePoses();
    m_DeviceConnected = RefreshConnected();
    SetShowDeviceView(true);
    SetRenderScale(1.0f);
    SetRenderViewportScale(1.0f);
    m_FrameCount = 0;
    if (m_Enabled || !m_DeviceConnected)
        return;
    SendGfxEvent(kOstraVRGfxEventStartRendering, 0u);
    // The plug-in's graphics side has to finish its start before the configuration is read again,
    // since the refreshed eye texture part decides what CreateEyeTextures makes.
    WaitForGPU();
    if (m_Configuration.refreshConfigurationEntry != nullptr)
        m_Configuration.refreshConfigurationEntry(&m_Configuration);
    SendEvent(kOstraVREventStartRendering, 0u);
    const bool created = CreateEyeTextures();
    // Set before the result is tested: StopRenderingToDevice sends its stop events only while
    // enabled, and the plug-in has already received the start events.
    m_Enabled = true;
    if (!created)
        StopRenderingToDevice();
}

// May be called on a stopped device: the poses and textures are dropped again, but the stop events
// go out only if rendering was enabled.
void VRDevice::StopRenderingToDevice()
{
    InitializePoses();
    ReleaseEyeTextures();
    if (IsGfxDevice() && m_Enabled)
    {
        SendGfxEvent(kOstraVRGfxEventStopRendering, 0u);
        WaitForGPU();
        SendEvent(kOstraVREventStopRendering, 0u);
    }
    m_Enabled = false;
    // Undoes a stereo stop caused by lost focus, so the next start begins in stereo.
    m_StereoRenderingEnabled = true;
}

void VRDevice::CleanupGfxResources()
{
    if (m_Enabled)
        StopRenderingToDevice();
}

void VRDevice::SetEnabled(bool on)
{
    if (on == m_Enabled)
        return;
    if (on)
        StartRenderingToDevice();
    else
        StopRenderingToDevice();
}

// The clear is left for the next BeforeRendering, so an image from the earlier setting doesn't
// stay in the back buffer. The plug-in is told only while the device is active.
void VRDevice::SetShowDeviceView(bool on)
{
    if (on == m_ShowDeviceView)
        return;
    m_ShowDeviceView = on;
    m_ClearBackBufferPending = true;
    if (GetActive())
        SendEvent(kOstraVREventShowDeviceView, (uint32_t)on);
}

// A scale within 0.000001 of the present one is no change. A new one is checked against memory
// first and, if refused, leaves the old scale and textures in place.
void VRDevice::SetRenderScale(float scale)
{
    // Not a number never compares close: it would be stored and reach the eye texture sizes.
    if (!std::isfinite(scale) || std::fabs(scale - m_RenderScale) <= 1e-6f)
        return;
    // Before the first frame no texture is current yet: the estimate takes the first one made.
    const RenderTexture* left = m_EyeTextures != nullptr ? m_EyeTextures->GetLeftEyeTextureForEstimate() : nullptr;
    if (left != nullptr && m_EyeTextures->EstimateEyeTextureMemorySizeWithRenderScale(left, scale) < 1)
    {
        DebugStringToFile(Format("The Requested Render Scale: %f, is too large. Not enough memory to allocate Eye Textures. "
                                 "VRSettings.renderScale reverted to %f.",
                                 scale, m_RenderScale),
                          0, __FILE__, __LINE__, kLogModeWarning);
        return;
    }
    m_RenderScale = scale;
    if (GetActive())
    {
        SendEvent(kOstraVREventRenderScale, scale);
        // The textures may still be in use here, so Update replaces them at its next run; several
        // changes before that cost one recreation.
        m_RecreateEyeTexturesPending = true;
    }
}

// Refused from the first SetStereoRenderTarget of a frame until AfterRendering, so both eyes and
// the plug-in work with one scale. No event is sent here; the next frame's first
// SetStereoRenderTarget passes the value on.
void VRDevice::SetRenderViewportScale(float scale)
{
    if (!m_BetweenFrames)
    {
        DebugStringToFile("Cannot change renderViewportScale while cameras are rendering!", 0, __FILE__, __LINE__,
                          kLogModeError);
        return;
    }
    // Not a number would pass the clamp below unchanged, since both its comparisons are false.
    if (!std::isfinite(scale))
        return;
    // 1.3 becomes 1 and -0.2 becomes 0.
    scale = scale < 0.0f ? 0.0f : (scale > 1.0f ? 1.0f : scale);
    if (std::fabs(scale - m_RenderViewportScale) > 1e-6f)
        m_RenderViewportScale = scale;
}

void VRDevice::DisableStereoRendering(bool clear)
{
    if (clear)
        ClearCurrentTarget();
    m_StereoRenderingEnabled = false;
}

void VRDevice::Recenter()
{
    if (GetActive())
        SendEvent(kOstraVREventRecenter, 0u);
}

void VRDevice::InitializePoses()
{
    if (m_Input != nullptr)
        m_Input->ResetAllReferenceTransforms();
}

int VRDevice::GetAdapterId() const
{
    return m_Definition.adapter != nullptr ? m_Definition.adapter() : 0;
}

bool VRDevice::GetDisableBackBufferMSAA() const
{
    return GetActive() && m_Definition.disableBackBufferMSAA != 0;
}

// GetViewMatrix doesn't use this value when tracking is off; it takes the camera's own separation.
float VRDevice::GetStereoSeparation() const
{
    return m_Input != nullptr ? m_Input->GetEyeSeparation() : kUntrackedSeparation;
}

// The manager's size includes what it made of the render scale; before the textures exist the
// screen gives the answer. The height works the same way.
int VRDevice::GetEyeTextureWidth() const
{
    if (m_EyeTextures != nullptr)
        return m_EyeTextures->GetEyeTextureWidth();
    int width, height;
    GetVRScreenSize(width, height);
    return width;
}

int VRDevice::GetEyeTextureHeight() const
{
    if (m_EyeTextures != nullptr)
        return m_EyeTextures->GetEyeTextureHeight();
    int width, height;
    GetVRScreenSize(width, height);
    return height;
}

// Does nothing while a splash screen exists. The device owns the result and frees it with delete,
// so a custom factory must allocate with new.
void VRDevice::CreateVRSplashScreen()
{
    if (m_SplashScreen != nullptr)
        return;
    if (m_CustomSplashFactory != nullptr)
        m_SplashScreen = m_CustomSplashFactory();
    else
        m_SplashScreen = new VRSplashScreen(true, 4.5f, ColorRGBAf(77.0f / 255.0f, 77.0f / 255.0f, 77.0f / 255.0f, 1.0f), 1,
                                            1.0f, Vector3f(0.0f, 0.0f, 0.0f));
}

void VRDevice::UpdateVRSplashScreen()
{
    if (m_SplashScreen == nullptr)
        return;
    // A true result means that the splash goes on; at the first false it is deleted, after which a
    // new one can be created.
    if (m_SplashScreen->Update(m_CustomSplashUpdate))
        return;
    delete m_SplashScreen;
    m_SplashScreen = nullptr;
}

bool VRDevice::GetShowVRSplashScreen() const
{
    const VRPlayerServices* services = Services();
    if (services == nullptr)
        return false;
    return (services->showSplashScreen != nullptr && services->showSplashScreen()) ||
           (services->hasVRSplashImage != nullptr && services->hasVRSplashImage());
}

// Refuses one case only: ending a pause that ProcessFocus started while the device still lacks
// focus. Pausing is never refused, nor is ending a pause that came from elsewhere.
bool VRDevice::CanSetPlayerPauseValue(bool pause) const
{
    const bool lost = m_Configuration.lostFocusEntry != nullptr && m_Configuration.lostFocusEntry() != 0;
    return !(m_Enabled && GetOverrideApplicationPause() && m_DidPauseApplication && !pause && lost);
}

bool VRDevice::ShouldQuit() const
{
    return m_Enabled && m_Configuration.shouldQuitEntry != nullptr && m_Configuration.shouldQuitEntry() != 0;
}

// Follows the device's focus in one of two ways. A player that runs in the background keeps
// running but gives up stereo and its eye textures; any other player is paused until focus
// returns.
void VRDevice::ProcessFocus()
{
    if (!GetOverrideApplicationPause())
        return;
    const bool lost = m_Configuration.lostFocusEntry() != 0;
    const VRPlayerServices* services = Services();
    const bool background = services != nullptr && services->runInBackground != nullptr && services->runInBackground();
    if (background)
    {
        // The stereo flag records which change was already handled, so the textures are released
        // once on losing focus and made once on regaining it, however often this runs.
        if (lost && m_StereoRenderingEnabled)
        {
            DisableStereoRendering(true);
            ReleaseEyeTextures();
        }
        else if (!lost && !m_StereoRenderingEnabled)
        {
            CreateEyeTextures();
            EnableStereoRendering();
        }
        return;
    }
    if (lost && !m_DidPauseApplication)
    {
        // The flag is set before the pause request and cleared before the resume request, so
        // CanSetPlayerPauseValue already sees the new state if it is asked during either.
        m_DidPauseApplication = true;
        if (services != nullptr && services->setPlayerPause != nullptr)
            services->setPlayerPause(true);
    }
    if (!m_DidPauseApplication)
        return;
    // Reached on each call while focus is away, not just the first. The plug-in's entry may use
    // the time; without one, a sleep of 100 ms keeps the paused loop from spinning.
    if (lost)
    {
        if (m_Configuration.focusLostEntry != nullptr)
            m_Configuration.focusLostEntry();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    else
    {
        m_DidPauseApplication = false;
        if (services != nullptr && services->setPlayerPause != nullptr)
            services->setPlayerPause(false);
    }
}

void VRDevice::SetPause(bool pause)
{
    if (!GetActive())
        return;
    // On resume a lost graphics device gets a chance to recover first; recovery is tried only when
    // the state is invalid. A failure is logged and the pause event is still sent.
    if (!pause && IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        if (!device.IsValidState() && !device.HandleInvalidState())
            DebugStringToFile("Could not recreate VR window because GfxDevice is in an invalid state (device lost)", 0,
                              __FILE__, __LINE__, kLogModeLog);
    }
    SendGfxEvent(kOstraVRGfxEventPause, (uint32_t)pause);
}

// Applies the plug-in's audio devices and saves their 16-byte identifiers, which
// HasAudioConfigurationChanged compares in later updates. A null identifier is saved as zeros.
void VRDevice::OnAudioConfigurationChanged()
{
    IAudio* audio = GetIAudio();
    if (audio == nullptr || audio->IsAudioDisabled())
        return;
    if (m_Definition.audioOutput != nullptr)
    {
        const uint8_t* output = m_Definition.audioOutput();
        // The saved identifier changes only when the driver was accepted, so it names the last
        // output that was really set.
        if (!audio->SetActiveOutputDriver(const_cast<uint8_t*>(output)))
            DebugStringToFile("VR: Error setting active audio output driver.  Falling back to default.", 0, __FILE__,
                              __LINE__, kLogModeWarning);
        else
        {
            const uint8_t* saved = m_Definition.audioOutput();
            if (saved != nullptr)
                std::memcpy(m_AudioOutput, saved, 16);
            else
                std::memset(m_AudioOutput, 0, 16);
        }
    }
    if (m_Definition.audioInput != nullptr)
    {
        audio->SetDefaultMicrophoneDriver(const_cast<uint8_t*>(m_Definition.audioInput()));
        const uint8_t* saved = m_Definition.audioInput();
        if (saved != nullptr)
            std::memcpy(m_AudioInput, saved, 16);
        else
            std::memset(m_AudioInput, 0, 16);
    }
}

// Needs both audio entries; with one missing, changes are not followed. A null identifier counts
// as unchanged, so a device that stops naming an output triggers nothing.
bool VRDevice::HasAudioConfigurationChanged() const
{
    if (m_Definition.audioOutput == nullptr || m_Definition.audioInput == nullptr)
        return false;
    const uint8_t* output = m_Definition.audioOutput();
    const uint8_t* input = m_Definition.audioInput();
    return (output != nullptr && std::memcmp(output, m_AudioOutput, 16) != 0) ||
           (input != nullptr && std::memcmp(input, m_AudioInput, 16) != 0);
}

void VRDevice::EarlyUpdate()
{
    // Read before a restart, because StartRenderingToDevice refreshes the connected flag too.
    // Comparing with this older value still finds a change that happened during the restart.
    const bool before = m_DeviceConnected;
    if (m_Configuration.shouldRestartEntry != nullptr && m_Configuration.shouldRestartEntry((uint8_t)before) != 0)
    {
        // The stop has to come first: StartRenderingToDevice returns early on an enabled device
        // and would not start it again.
        StopRenderingToDevice();
        StartRenderingToDevice();
    }
    m_DeviceConnected = RefreshConnected();
    if (m_DeviceConnected != before)
    {
        // A device that went away leaves no model name behind; one that came back fills its
        // configuration again.
        if (!m_DeviceConnected)
            std::memset(m_Configuration.deviceModel, 0, sizeof(m_Configuration.deviceModel));
        else if (m_Configuration.refreshConfigurationEntry != nullptr)
            m_Configuration.refreshConfigurationEntry(&m_Configuration);
    }
    // An enabled device that disconnects is stopped and marked here. Once it is connected again, a
    // reload by name with rendering on is requested. A device that was disabled when it
    // disconnected gets no mark and stays off.
    if (m_DeviceConnected && m_ReconnectPending)
    {
        std::vector<std::string> names(1, std::string(GetDeviceName()));
        RequestReloadVRDevice(names, true);
        m_ReconnectPending = false;
    }
    else if (!m_DeviceConnected && m_Enabled)
    {
        StopRenderingToDevice();
        m_ReconnectPending = true;
    }
}

// Runs in Update so scripts see the pose, and again in BeforeRendering so the frame is drawn with
// a fresher one. The head pose replaces the camera's local position and rotation each time.
void VRDevice::UpdateInputAndCameraTransforms()
{
    if (m_Input == nullptr)
        return;
    m_Input->Update();
    RenderManager* cameras = GetRenderManagerPtr();
    if (cameras == nullptr)
        return;
    for (const PPtr<Camera>& reference : cameras->GetOnscreenCameras())
    {
        Camera* camera = reference;
        // Cameras that target no eye, or whose stereo view matrices come from a script, keep the
        // transform they have.
        if (camera == nullptr || camera->GetTargetEye() == 0 || camera->HasScriptStereoViewMatrices())
            continue;
        Transform* transform = CameraTransform(*camera);
        if (transform == nullptr)
            continue;
        // The reference has to exist before the poses are read, since both reads are made relative
        // to this camera's transform.
        m_Input->InsertReferenceTransformIfNecessary(transform);
        transform->SetLocalPosition(m_Input->GetLocalPosition(kVRCenterEyeNode, transform));
        transform->SetLocalRotation(m_Input->GetLocalRotation(kVRCenterEyeNode, transform));
    }
}

void VRDevice::Update()
{
    if (!GetActive())
        return;
    if (m_RecreateEyeTexturesPending)
    {
        // With stereo off because of lost focus the textures are already gone. Nothing is made
        // here, and ProcessFocus later creates them at the new scale, so the request can be
        // dropped.
        if (m_StereoRenderingEnabled)
        {
            ReleaseEyeTextures();
            if (!CreateEyeTextures())
                StopRenderingToDevice();
        }
        m_RecreateEyeTexturesPending = false;
    }
    SendEvent(kOstraVREventUpdate, (uint32_t)m_FrameCount);
    UpdateInputAndCameraTransforms();
    // Checked on each update, so an audio device changed by the plug-in takes effect without a
    // restart.
    if (HasAudioConfigurationChanged())
        OnAudioConfigurationChanged();
}

void VRDevice::FixedUpdate()
{
    if (GetActive())
        SendEvent(kOstraVREventFixedUpdate, 0u);
}

void VRDevice::BeforeRendering()
{
    if (!GetActive())
        return;
    if (m_ClearBackBufferPending)
    {
        ClearCurrentTarget();
        m_ClearBackBufferPending = false;
    }
    SendGfxEvent(kOstraVRGfxEventBeforeRendering, (uint32_t)m_FrameCount);
    // In sync mode 2 the fence from the last PostPresent is waited for here, which keeps the CPU
    // from running more than about a frame ahead. 0 means no fence is pending, as in the first
    // frame.
    if (m_Configuration.gpuSyncMode == 2 && m_PendingFence != 0 && IsGfxDevice())
    {
        GetGfxDevice().WaitOnCPUFence(m_PendingFence);
        m_PendingFence = 0;
    }
    SendEvent(kOstraVREventBeforeRendering, (uint32_t)m_FrameCount);
    // The manager learns the frame count before SetStereoRenderTarget asks it for this frame's
    // textures.
    if (m_EyeTextures != nullptr)
        m_EyeTextures->UpdateFrameCount(m_FrameCount);
    UpdateInputAndCameraTransforms();
}

void VRDevice::AfterRendering()
{
    if (!GetActive())
        return;
    // The eye images must be in the device's textures before the plug-in gets the after-rendering
    // event on the graphics side.
    if (m_EyeTextures != nullptr)
        m_EyeTextures->FlushToDeviceTexture(m_RenderViewportScale);
    SendGfxEvent(kOstraVRGfxEventAfterRendering, (uint32_t)m_FrameCount);
    // Sync mode 1 waits in the same frame, so the main-thread event below comes after the GPU has
    // finished.
    if (m_Configuration.gpuSyncMode == 1)
        WaitForGPU();
    SendEvent(kOstraVREventAfterRendering, (uint32_t)m_FrameCount);
    // From here on SetRenderViewportScale accepts changes again.
    m_BetweenFrames = true;
}

void VRDevice::PostPresent()
{
    if (!GetActive())
        return;
    SendGfxEvent(kOstraVRGfxEventPostPresent, (uint32_t)m_FrameCount);
    SendEvent(kOstraVREventPostPresent, (uint32_t)m_FrameCount);
    // In sync mode 2 the fence follows the present, and the next BeforeRendering waits on it.
    if (m_Configuration.gpuSyncMode == 2 && IsGfxDevice())
        m_PendingFence = GetGfxDevice().InsertCPUFence();
    // Last, so that the events above still carry the number of the frame just presented.
    ++m_FrameCount;
}

void VRDevice::PreCull(Camera&, bool singleCull)
{
    if (GetActive())
        SendEvent(kOstraVREventPreCull, (uint32_t)singleCull);
}

// Points the camera at the eye's texture or back buffer and sets its viewport to the scaled part.
// Called for each eye; the first call in a frame also opens the frame for the plug-in.
void VRDevice::SetStereoRenderTarget(Camera& camera, int eye, int singlePassMode)
{
    if (!GetActive())
        return;
    // Both plug-in sides get the viewport scale and the frame count once per frame. Clearing the
    // flag then locks the scale until AfterRendering.
    if (m_BetweenFrames)
    {
        SendEvent(kOstraVREventRenderViewportScale, m_RenderViewportScale);
        SendEvent(kOstraVREventFrameCount, (uint32_t)m_FrameCount);
        SendGfxEvent(kOstraVRGfxEventRenderViewportScale, m_RenderViewportScale);
        SendGfxEvent(kOstraVRGfxEventFrameCount, (uint32_t)m_FrameCount);
        m_BetweenFrames = false;
    }
    m_CurrentEye = eye;
    if (IsGfxDevice())
        GetGfxDevice().SetStereoActiveEye((StereoscopicEye)eye);
    if (m_Configuration.eyeTextures.textureCount > 0 && m_EyeTextures != nullptr)
    {
        // If the manager has no texture for the eye, the camera keeps its present target.
        if (RenderTexture* texture = m_EyeTextures->GetOstraRenderTexture(eye))
            camera.SetTargetTexture(texture);
    }
    else if (GetStereoscopicBackbuffer() && IsGfxDevice())
        GetGfxDevice().SetStereoTarget((StereoscopicEye)eye);
    const float s = m_RenderViewportScale;
    const bool doubleWide = m_EyeTextures != nullptr && m_EyeTextures->GetOstraTextureFormat() == kOstraVRTextureLayoutDoubleWide;
    // Both eyes share a double-wide texture, so each gets half its width. With scale 0.8, eye 1
    // has x 0.5, width 0.4 and height 0.8. In single-pass mode 1 one rectangle of 0.8 by 0.8
    // serves both eyes.
    if (doubleWide && singlePassMode != 1)
        camera.SetNormalizedViewportRect(Rectf(eye * 0.5f, 0.0f, 0.5f * s, s));
    else
        camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, s, s));
}

void VRDevice::EndEye(Camera&, int eye)
{
    if (!GetActive())
        return;
    // No eye is current now, so RenderOcclusionMesh does nothing until the next
    // SetStereoRenderTarget.
    m_CurrentEye = -1;
    if (IsGfxDevice())
        GetGfxDevice().SetStereoActiveEye((StereoscopicEye)0);
    SendGfxEvent(kOstraVRGfxEventEndEye, (uint32_t)eye);
}

void VRDevice::PostRender(Camera& camera)
{
    if (!GetActive())
        return;
    // In mirror mode the right eye is a copy of the left image. Its end-of-eye event is sent here
    // after the copy, so the plug-in still gets one for eye 1.
    if (camera.GetStereoMirrorMode() && m_EyeTextures != nullptr)
    {
        m_EyeTextures->BlitLeftToRightForMonoscopic();
        EndEye(camera, 1);
    }
    // The view on the main screen needs the setting, a blit mode from the plug-in and the eye
    // textures. It fills the whole screen unless the plug-in supplies its own rectangle.
    if (m_ShowDeviceView && m_Configuration.blitMode != kOstraVRBlitNone && m_EyeTextures != nullptr)
    {
        const Rectf rect = m_Configuration.customDeviceView != 0
                               ? Rectf(m_Configuration.deviceViewRect[0], m_Configuration.deviceViewRect[1],
                                       m_Configuration.deviceViewRect[2], m_Configuration.deviceViewRect[3])
                               : Rectf(0.0f, 0.0f, 1.0f, 1.0f);
        m_EyeTextures->BlitToFramebuffer(m_Configuration.blitMode, rect, m_RenderViewportScale);
    }
}

void VRDevice::RenderOcclusionMesh()
{
    if (!GetActive() || m_CurrentEye < 0)
        return;
    // Called even if the plug-in offers no mesh, so it can prepare or draw something itself.
    if (m_Configuration.beforeOcclusionMeshEntry != nullptr)
        m_Configuration.beforeOcclusionMeshEntry(m_CurrentEye);
    if (m_Configuration.occlusionMeshEntry == nullptr)
        return;
    // The plug-in keeps ownership of the arrays and only lends pointers to them. A null array or a
    // count of 0 means that this eye has no mesh.
    const float* vertices = nullptr;
    const int* indices = nullptr;
    int count = 0;
    m_Configuration.occlusionMeshEntry(m_CurrentEye, &vertices, &indices, &count);
    if (vertices != nullptr && indices != nullptr && count > 0)
        VRGfxHelpers::RenderOcclusionMesh(vertices, indices, count);
}

// Answers only for the double-wide single pass and otherwise leaves the rectangle untouched. The
// eyes split the scaled area: with scale 0.8, eye 1 starts at x 0.4 and is 0.4 wide, while the
// per-eye rectangle of SetStereoRenderTarget starts at 0.5.
bool VRDevice::GetViewportForEye(int eye, Rectf& rect) const
{
    if (GetSinglePassStereo() != 1)
        return false;
    const float s = m_RenderViewportScale;
    rect = Rectf(eye * s * 0.5f, 0.0f, s * 0.5f, s);
    return true;
}

Matrix4x4f VRDevice::GetViewMatrix(const Camera& camera, int eye) const
{
    if (m_Input != nullptr)
        return m_Input->GetWorldToCameraMatrix(eye == 1 ? kVRRightEyeNode : kVRLeftEyeNode, CameraTransform(camera));
    Matrix4x4f view = camera.GetWorldToCameraMatrix();
    // With a separation of 0.064, eye 0 gives -0.032 and eye 1 gives 0.032; the plug-in's invert
    // flag swaps the signs.
    float shift = (2.0f * eye - 1.0f) * 0.5f * camera.GetStereoSeparation();
    if (m_Configuration.invertEyeOffset != 0)
        shift = -shift;
    view.Get(0, 3) += shift;
    return view;
}

Matrix4x4f VRDevice::GetProjectionMatrix(const Camera& camera, int eye) const
{
    Matrix4x4f projection;
    // The plug-in may decline by returning 0; whatever it wrote is then replaced by the camera's
    // own perspective matrix.
    if (m_Configuration.projectionEntry != nullptr &&
        m_Configuration.projectionEntry(eye, camera.GetNear(), camera.GetFar(), projection.GetPtr()) != 0)
        return projection;
    projection.SetPerspective(camera.GetFov(), camera.GetAspect(), camera.GetNear(), camera.GetFar());
    return projection;
}

// Builds one frustum for culling both eyes together, starting from the center view and moving it
// back so that it spans the eye separation.
void VRDevice::GetCullingParameters(Camera& camera, Matrix4x4f& view, Matrix4x4f& projection, float& separation)
{
    if (m_Input != nullptr)
    {
        view = m_Input->GetWorldToCameraMatrix(kVRCenterEyeNode, CameraTransform(camera));
        separation = m_Input->GetEyeSeparation();
    }
    else
    {
        view = camera.GetWorldToCameraMatrix();
        separation = camera.GetStereoSeparation();
    }
    const float fov = camera.GetFov();
    // The argument of the tangent is half the field of view in radians. With separation 0.064 and
    // 60 degrees, d is 0.032 / 0.577, about 0.055.
    const float d = (separation * 0.5f) / std::tan(fov * 0.5f * 2.0f * 3.14159265358979f / 360.0f);
    // A view looks down negative z, so subtracting d moves the camera back by that distance.
    view.Get(2, 3) -= d;
    if (m_Configuration.projectionEntry != nullptr &&
        m_Configuration.projectionEntry(2, camera.GetNear(), camera.GetFar(), projection.GetPtr()) != 0)
        return;
    // The camera moved back by d, so both planes move out by d to stay where they were in the
    // world: near 0.3 becomes about 0.355.
    projection.SetPerspective(fov, camera.GetAspect(), camera.GetNear() + d, camera.GetFar() + d);
}

// Links an engine render surface to the plug-in's texture for one eye and stage. The manager says
// which eye and stage the surface belongs to; a surface it doesn't accept is not recorded.
bool VRDevice::CreateEyeTextureResources(void* native, RenderSurfaceBase* surface, bool* separate, void** deviceTexture)
{
    if (m_EyeTextures == nullptr || surface == nullptr)
        return false;
    int eye = 0, stage = 0;
    bool separateFlag = false;
    if (!m_EyeTextures->SetRenderSurface(surface, eye, stage, separateFlag))
        return false;
    {
        // Recorded before the plug-in is asked, so the later release can find the eye and stage by
        // the surface pointer. The lock covers just the list, not the plug-in call.
        std::lock_guard<std::mutex> guard(m_SurfaceLock);
        m_DeviceSurfaces.push_back(DeviceSurface{surface, eye, stage});
    }
    // The caller receives the opposite of the manager's flag, and receives it even when the
    // plug-in has no create entry.
    if (separate != nullptr)
        *separate = !separateFlag;
    if (m_Configuration.createEyeTextureEntry == nullptr)
        return false;
    return m_Configuration.createEyeTextureEntry(eye, stage, m_Configuration.eyeTextures.colorFormat, native,
                                                 surface->width, surface->height, surface->samples,
                                                 (surface->flags & 4u) != 0 ? 1 : 0, 0, deviceTexture) != 0;
}

// Finds the record that CreateEyeTextureResources made and removes it, so the plug-in is asked to
// release a given surface once. An unknown surface makes no plug-in call.
bool VRDevice::ReleaseEyeTextureResources(void*, RenderSurfaceBase* surface)
{
    bool found = false;
    int eye = 0, stage = 0;
    {
        std::lock_guard<std::mutex> guard(m_SurfaceLock);
        for (size_t i = 0; i < m_DeviceSurfaces.size(); ++i)
            if (m_DeviceSurfaces[i].surface == surface)
            {
                eye = m_DeviceSurfaces[i].eye;
                stage = m_DeviceSurfaces[i].stage;
                m_DeviceSurfaces.erase(m_DeviceSurfaces.begin() + (std::ptrdiff_t)i);
                found = true;
                break;
            }
    }
    // Called after the lock is released, so a slow plug-in doesn't hold up other users of the
    // list.
    if (found && m_Configuration.releaseEyeTextureEntry != nullptr)
        m_Configuration.releaseEyeTextureEntry(eye, stage);
    return false;
}

bool VRDevice::SetCompositorLayer(Texture* texture, const Vector3f& position, const Vector3f& scale)
{
    if (!GetActive() || m_Configuration.setCompositorLayerEntry == nullptr)
        return false;
    // The plug-in interface is plain C and takes three floats each. These arrays end with the
    // call, so the plug-in has to copy what it wants to keep.
    const float p[3] = {position.x, position.y, position.z};
    const float s[3] = {scale.x, scale.y, scale.z};
    return m_Configuration.setCompositorLayerEntry(texture, p, s) != 0;
}

void VRDevice::ResetCompositorLayer()
{
    if (GetActive() && m_Configuration.resetCompositorLayerEntry != nullptr)
        m_Configuration.resetCompositorLayerEntry();
}

// Reads the pose without a camera transform, unlike UpdateInputAndCameraTransforms. An inactive or
// untracked device gives zero, and the rotation likewise gives the identity.
Vector3f VRDevice::GetLocalPosition(int node) const
{
    if (m_Input == nullptr || !GetActive())
        return Vector3f(0.0f, 0.0f, 0.0f);
    return m_Input->GetLocalPosition(VRNodeToTrackedNodeNameDeprecated(node), nullptr);
}

Quaternionf VRDevice::GetLocalRotation(int node) const
{
    if (m_Input == nullptr || !GetActive())
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    return m_Input->GetLocalRotation(VRNodeToTrackedNodeNameDeprecated(node), nullptr);
}

void VRDevice::GetTrackedNodeNames(std::vector<std::string>& names) const
{
    if (m_Input != nullptr)
        m_Input->GetTrackedNodeNames(names);
}

// Either pointer may be null if only one eye is wanted. Without eye textures the results are null,
// so callers must test them.
void VRDevice::GetCurrentEyeTextures(RenderTexture** left, RenderTexture** right) const
{
    if (left != nullptr)
        *left = m_EyeTextures != nullptr ? m_EyeTextures->GetOstraRenderTexture(0) : nullptr;
    if (right != nullptr)
        *right = m_EyeTextures != nullptr ? m_EyeTextures->GetOstraRenderTexture(1) : nullptr;
}

// Maps the script's node numbers to tracked node names. 2 and 3 both mean the center eye, and an
// unknown number gives an empty name, not null.
const char* VRDevice::VRNodeToTrackedNodeNameDeprecated(int node)
{
    switch (node)
    {
        case 0: return kVRLeftEyeNode;
        case 1: return kVRRightEyeNode;
        case 2:
        case 3: return kVRCenterEyeNode;
        default: return "";
    }
}

// Static, so it also works when no device is installed. Without a VR module the request is dropped
// silently.
void VRDevice::RequestReloadVRDevice(const std::vector<std::string>& names, bool startRendering)
{
    if (VRModule::s_Instance != nullptr)
        VRModule::s_Instance->RequestReload(names, startRendering);
}

void VRDevice::GetSupportedDevices(std::vector<std::string>& names)
{
    VRModule::GetEnabledVRDevices(names);
}
