/*
 * Holds the options a player starts with and passes some of them on to the log, cursor and
 * graphics systems. SetDefaults supplies the starting values for both the constructor and Reset,
 * Transfer moves the fields in a fixed order, and CheckConsistency bounds a few of them.
 * AwakeFromLoad then applies the stack-trace policies and, given a graphics device, the default
 * cursor. The setters keep rules that plain assignment to the public fields would bypass. The free
 * functions at the end find the manager in its context slot, look up text settings by name and
 * merge the threading options into the graphics start-up inputs.
 */
#include "Runtime/Player/Settings/PlayerSettings.h"

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/ObjectModel/Cursors/Cursors.h"
#include "Runtime/ObjectModel/Managers/GameManagerTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

IMPLEMENT_MANAGER_SERIALIZE(PlayerSettings)

namespace
{
const int kPlayerSettingsVersion = 8;
const int kCursorHotspotFlag = 1 << 21;

// __FILE__ and __LINE__ expand here, so errors logged through this helper share one source
// position; the message text has to tell them apart.
void ReportPlayerSettingsError(const char* message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError);
}

// Both bounds are inclusive: with a range of 0 to 3, 7 gives 3, -1 gives 0 and 3 stays.
template<class T>
T ClampPlayerSetting(T value, T low, T high)
{
    return value < low ? low : (value > high ? high : value);
}

std::string PlayerSettingsToStd(const core::string& text)
{
    return std::string(text.data(), text.size());
}

// Stored policies come from outside; the log system takes only the three it knows, and an unknown
// one gets the default (script-only).
StackTraceLogType ValidStackTracePolicy(int32_t stored)
{
    // Only two policies are tested because script-only and unknown values end at the same return.
    // The comparison is made on the raw integer, so only a recognised value is ever cast to the
    // enum.
    if (stored == kStackTraceLogNone || stored == kStackTraceLogFull)
        return (StackTraceLogType)stored;
    return kStackTraceLogScriptOnly;
}
} // namespace

PlayerSettings::PlayerSettings(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // Runs the same assignments as Reset, so a new object and a reset one start from the same
    // values.
    SetDefaults();
}

PlayerSettings::~PlayerSettings()
{
    ThreadedCleanup();
}

// Reset relies on this list: a field missing from it would keep its old value through a reset. A
// new setting therefore needs a line here as well as one in Transfer.
void PlayerSettings::SetDefaults()
{
    productGUID = PlayerSettingsGUID();
    AndroidProfiler = false;
    // Auto-rotation needs at least one allowed orientation, which the four allowedAutorotate flags
    // below provide by starting as true. SetAutoRotationAllowed keeps that rule later on.
    defaultScreenOrientation = kAutoRotation;
    targetDevice = 2;
    useOnDemandResources = false;
    accelerometerFrequency = 60;
    companyName = core::string();
    productName = core::string();
    defaultCursor = PlayerSettingsTextureRef();
    cursorHotspot = PlayerSettingsVector2();
    m_SplashScreenStyle = 0;
    m_ShowOstraSplashScreen = true;
    m_VirtualRealitySplashScreen = PlayerSettingsTextureRef();
    defaultScreenWidth = 1024;
    defaultScreenHeight = 768;
    defaultScreenWidthWeb = 960;
    defaultScreenHeightWeb = 600;
    m_RenderingPath = 1;
    m_MobileRenderingPath = 1;
    // Zero is also what GetValidatedColorSpace falls back to, so the default needs no sRGB
    // support.
    m_ActiveColorSpace = 0;
    m_MTRendering = true;
    m_MobileMTRendering = false;
    // One entry per log type. The full size matters because GetStackTraceType treats a type
    // without an entry as having no stack trace.
    m_StackTraceTypes.assign(kStackTraceTypeCount, kStackTraceLogScriptOnly);
    iosShowActivityIndicatorOnLoading = -1;
    androidShowActivityIndicatorOnLoading = -1;
    tizenShowActivityIndicatorOnLoading = -1;
    iosAppInBackgroundBehavior = 0;
    displayResolutionDialog = 1;
    iosAllowHTTPDownload = true;
    allowedAutorotateToPortrait = true;
    allowedAutorotateToPortraitUpsideDown = true;
    allowedAutorotateToLandscapeRight = true;
    allowedAutorotateToLandscapeLeft = true;
    useOSAutorotation = true;
    use32BitDisplayBuffer = true;
    disableDepthAndStencilBuffers = false;
    defaultIsFullScreen = true;
    defaultIsNativeResolution = true;
    runInBackground = false;
    captureSingleScreen = false;
    overrideIPodMusic = false;
    muteOtherAudioSources = false;
    prepareIOSForRecording = false;
    submitAnalytics = true;
    usePlayerLog = true;
    bakeCollisionMeshes = false;
    forceSingleInstance = false;
    resizableWindow = false;
    useMacAppStoreValidation = false;
    gpuSkinning = false;
    graphicsJobs = false;
    xboxPIXTextureCapture = false;
    xboxEnableAvatar = false;
    xboxEnableKinect = false;
    xboxEnableKinectAutoTracking = false;
    xboxEnableFitness = false;
    visibleInBackground = false;
    allowFullscreenSwitch = true;
    // Any default other than 0 works with Transfer, which rewrites 0 to 1.
    macFullscreenMode = 2;
    d3d9FullscreenMode = 1;
    d3d11FullscreenMode = 1;
    xboxSpeechDB = 0;
    xboxEnableHeadOrientation = false;
    xboxEnableGuest = false;
    xboxEnablePIXSampling = false;
    n3dsDisableStereoscopicView = false;
    n3dsEnableSharedListOpt = true;
    n3dsEnableVSync = false;
    uiUse16BitDepthBuffer = false;
    ignoreAlphaClear = false;
    xboxOneResolution = 0;
    xboxOneMonoLoggingLevel = 0;
    xboxOneLoggingLevel = 1;
    ps3SplashScreen = PlayerSettingsTextureRef();
    videoMemoryForVertexBuffers = 0;
    psp2PowerMode = 0;
    psp2AcquireBGM = true;
    wiiUTVResolution = 0;
    wiiUGamePadMSAA = 1;
    wiiUSupportsNunchuk = false;
    wiiUSupportsClassicController = false;
    wiiUSupportsBalanceBoard = false;
    wiiUSupportsMotionPlus = false;
    wiiUSupportsProController = false;
    wiiUAllowScreenCapture = true;
    wiiUControllerCount = 0;
    m_SupportedAspectRatios = PlayerSettingsAspectRatios();
    bundleIdentifier = core::string("com.Company.ProductName");
    bundleVersion = core::string("1.0");
    // Reset may run on settings already loaded, so the list is emptied to drop the references of
    // the earlier load.
    preloadedAssets.clear();
    metroEnableIndependentInputSource = false;
    xboxOneDisableKinectGpuReservation = false;
    singlePassStereoRendering = false;
    protectGraphicsMemory = false;
    cloudProjectId = core::string();
    projectName = core::string();
    organizationId = core::string();
    cloudEnabled = false;
}

// Only the fields change here. The log system keeps the policies it was last given and the cursor
// stays as it is until AwakeFromLoad or a setter applies new ones.
void PlayerSettings::Reset()
{
    Super::Reset();
    SetDefaults();
}

// The call order is the layout for a plain binary stream, and the strings are the names under
// which the fields are stored. Both are part of the data format: reordering calls or dropping an
// Align moves everything behind it.
template<class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kPlayerSettingsVersion);
    transfer.Transfer(productGUID, "productGUID");
    transfer.Transfer(AndroidProfiler, "AndroidProfiler");
    // A single flag precedes the orientation, so the position is brought back to a boundary first.
    // The other Align calls after flags do the same work.
    transfer.Align();
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(useOnDemandResources, "useOnDemandResources");
    transfer.Align();
    transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(productName, "productName");
    transfer.Transfer(defaultCursor, "defaultCursor");
    transfer.Transfer(cursorHotspot, "cursorHotspot", (TransferMetaFlags)kCursorHotspotFlag);
    transfer.Transfer(m_SplashScreenStyle, "m_SplashScreenStyle");
    transfer.Transfer(m_ShowOstraSplashScreen, "m_ShowOstraSplashScreen");
    transfer.Align();
    transfer.Transfer(m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen");
    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    // Taken over unchecked; CheckConsistency later limits it to 0 through 3.
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_MobileRenderingPath, "m_MobileRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Transfer(m_MobileMTRendering, "m_MobileMTRendering");
    transfer.Align();
    // Neither the length nor the policies are checked at this point. CheckConsistency repairs the
    // length, and AwakeFromLoad maps unknown policies on their way to the log system.
    transfer.Transfer(m_StackTraceTypes, "m_StackTraceTypes");
    transfer.Transfer(iosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(androidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(tizenShowActivityIndicatorOnLoading, "tizenShowActivityIndicatorOnLoading");
    transfer.Transfer(iosAppInBackgroundBehavior, "iosAppInBackgroundBehavior");
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(iosAllowHTTPDownload, "iosAllowHTTPDownload");
    transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(disableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    // Eight flags form this group, from iosAllowHTTPDownload to disableDepthAndStencilBuffers; a
    // ninth would change how much padding follows.
    transfer.Align();
    transfer.Transfer(defaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(defaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    // The stored name is spelled with spaces, unlike the member. Tidying it to match would make
    // name-based reading miss the field in existing data; the same goes for "Prepare IOS For
    // Recording" below.
    transfer.Transfer(overrideIPodMusic, "Override IPod Music");
    transfer.Transfer(muteOtherAudioSources, "muteOtherAudioSources");
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(submitAnalytics, "submitAnalytics");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Transfer(bakeCollisionMeshes, "bakeCollisionMeshes");
    transfer.Transfer(forceSingleInstance, "forceSingleInstance");
    transfer.Transfer(resizableWindow, "resizableWindow");
    transfer.Transfer(useMacAppStoreValidation, "useMacAppStoreValidation");
    transfer.Transfer(gpuSkinning, "gpuSkinning");
    transfer.Transfer(graphicsJobs, "graphicsJobs");
    transfer.Transfer(xboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(xboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(xboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(xboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(xboxEnableFitness, "xboxEnableFitness");
    transfer.Transfer(visibleInBackground, "visibleInBackground");
    transfer.Transfer(allowFullscreenSwitch, "allowFullscreenSwitch");
    // Twenty-two flags have passed since the last Align, so the position needs padding before the
    // full-screen mode.
    transfer.Align();
    // The replacement below must follow this call, since it tests the value just read: a stored 0
    // becomes 1. It makes the same change as SetMacFullscreenMode but logs no warning.
    transfer.Transfer(macFullscreenMode, "macFullscreenMode");
    // The capture-display mode is gone; data that still names it gets the full-screen window.
    if (macFullscreenMode == 0)
        macFullscreenMode = 1;
    transfer.Transfer(d3d9FullscreenMode, "d3d9FullscreenMode");
    transfer.Transfer(d3d11FullscreenMode, "d3d11FullscreenMode");
    transfer.Align();
    transfer.Transfer(xboxSpeechDB, "xboxSpeechDB");
    transfer.Transfer(xboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Align();
    // This flag and the ones before and after it are each followed by their own Align. Gathering
    // the three under a single Align would pack them together and move every later field in a
    // stream.
    transfer.Transfer(xboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    transfer.Transfer(xboxEnablePIXSampling, "xboxEnablePIXSampling");
    transfer.Align();
    transfer.Transfer(n3dsDisableStereoscopicView, "n3dsDisableStereoscopicView");
    transfer.Transfer(n3dsEnableSharedListOpt, "n3dsEnableSharedListOpt");
    transfer.Transfer(n3dsEnableVSync, "n3dsEnableVSync");
    transfer.Transfer(uiUse16BitDepthBuffer, "uiUse16BitDepthBuffer");
    transfer.Transfer(ignoreAlphaClear, "ignoreAlphaClear");
    transfer.Align();
    transfer.Transfer(xboxOneResolution, "xboxOneResolution");
    transfer.Transfer(xboxOneMonoLoggingLevel, "xboxOneMonoLoggingLevel");
    transfer.Transfer(xboxOneLoggingLevel, "xboxOneLoggingLevel");
    transfer.Transfer(ps3SplashScreen, "ps3SplashScreen");
    transfer.Transfer(videoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
    transfer.Transfer(psp2PowerMode, "psp2PowerMode");
    transfer.Transfer(psp2AcquireBGM, "psp2AcquireBGM");
    transfer.Align();
    transfer.Transfer(wiiUTVResolution, "wiiUTVResolution");
    transfer.Transfer(wiiUGamePadMSAA, "wiiUGamePadMSAA");
    transfer.Transfer(wiiUSupportsNunchuk, "wiiUSupportsNunchuk");
    transfer.Transfer(wiiUSupportsClassicController, "wiiUSupportsClassicController");
    transfer.Transfer(wiiUSupportsBalanceBoard, "wiiUSupportsBalanceBoard");
    transfer.Transfer(wiiUSupportsMotionPlus, "wiiUSupportsMotionPlus");
    transfer.Transfer(wiiUSupportsProController, "wiiUSupportsProController");
    transfer.Transfer(wiiUAllowScreenCapture, "wiiUAllowScreenCapture");
    transfer.Align();
    transfer.Transfer(wiiUControllerCount, "wiiUControllerCount");
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    // The aspect-ratio switches are flags too, so the position is aligned again before the bundle
    // identifier.
    transfer.Align();
    transfer.Transfer(bundleIdentifier, "bundleIdentifier");
    transfer.Transfer(bundleVersion, "bundleVersion");
    transfer.Transfer(preloadedAssets, "preloadedAssets");
    transfer.Transfer(metroEnableIndependentInputSource, "metroEnableIndependentInputSource");
    transfer.Transfer(xboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
    transfer.Align();
    transfer.Transfer(singlePassStereoRendering, "singlePassStereoRendering");
    transfer.Transfer(protectGraphicsMemory, "protectGraphicsMemory");
    transfer.Align();
    transfer.Align();
    transfer.Transfer(cloudProjectId, "cloudProjectId");
    transfer.Transfer(projectName, "projectName");
    transfer.Transfer(organizationId, "organizationId");
    transfer.Transfer(cloudEnabled, "cloudEnabled");
}

// Each call names the type, the old stored name and the current one. The last must equal the
// string passed to Transfer; if a field is renamed there, its entry here has to follow. The
// conversions must be registered before older data is read, or those values would not find their
// fields.
void PlayerSettings::InitializeClass()
{
    // Older data named these fields differently.
    RegisterAllowNameConversion("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    // Data that holds only the old height name thus still fills defaultScreenHeightWeb; without
    // the entry the field would not receive the stored value.
    RegisterAllowNameConversion("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
    RegisterAllowNameConversion("PlayerSettings", "iPhoneBundleIdentifier", "bundleIdentifier");
    RegisterAllowNameConversion("PlayerSettings", "iPhoneBundleVersion", "bundleVersion");
    RegisterAllowNameConversion("PlayerSettings", "enableHWStatistics", "submitAnalytics");
}

// A second route to the default cursor besides AwakeFromLoad, which skips it when there is no
// graphics device. The settings may not exist yet when this runs, hence the pointer test.
void PlayerSettings::PostInitializeClass()
{
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->InitDefaultCursors();
}

void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Out-of-range values move to the nearest bound instead of the default: a stored 9 becomes 3,
    // not the default 1.
    m_RenderingPath = ClampPlayerSetting(m_RenderingPath, 0, 3);
    m_ActiveColorSpace = ClampPlayerSetting(m_ActiveColorSpace, 0, 1);
    // Resizing keeps the entries already there. A list of four keeps its four policies and gains
    // script-only ones for the remaining types, while a list that is too long loses its tail.
    if (m_StackTraceTypes.size() != (size_t)kStackTraceTypeCount)
        m_StackTraceTypes.resize(kStackTraceTypeCount, kStackTraceLogScriptOnly);
}

// Pushes loaded values out to other systems, so it belongs after Transfer and, where that is run,
// CheckConsistency. The policies are applied in every mode, the cursor only in some. Entry i of
// the list is the policy of log type i, and a type without an entry keeps whatever the log system
// already has.
void PlayerSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The cursor is made from a texture, so this is skipped while no graphics device exists.
    if ((mode == 1 || mode == 2) && IsGfxDevice())
        InitDefaultCursors();
    // A reader that skipped CheckConsistency still leaves at most six entries to apply.
    for (int type = 0; type < kStackTraceTypeCount && type < (int)m_StackTraceTypes.size(); ++type)
        SetStackTraceLogType((LogType)type, ValidStackTracePolicy(m_StackTraceTypes[type]));
}

// Returns the colour space that can really be used: without sRGB read and write support the answer
// is 0 even if the settings ask for 1. The stored choice isn't altered, so code that reads
// m_ActiveColorSpace directly may see a different value.
int PlayerSettings::GetValidatedColorSpace() const
{
    return GetGraphicsCaps().hasSRGBReadWrite ? m_ActiveColorSpace : 0;
}

int PlayerSettings::GetStackTraceType(int logType) const
{
    // Tests against the real length of the list rather than the constant, because a loaded list
    // can be shorter. A type outside it answers with no stack trace, not with the script-only
    // default.
    if (logType < 0 || (size_t)logType >= m_StackTraceTypes.size())
        return kStackTraceLogNone;
    // The value comes back as stored; ValidStackTracePolicy is applied only on the way to the log
    // system.
    return m_StackTraceTypes[logType];
}

// Changes the live log system and the stored list together, so the new policy takes effect at once
// and GetStackTraceType reports it. A log type outside the range changes neither.
void PlayerSettings::SetStackTraceType(int logType, int policy)
{
    if (logType < 0 || logType >= kStackTraceTypeCount)
        return;
    SetStackTraceLogType((LogType)logType, ValidStackTracePolicy(policy));
    // The list may still have the length found in the data, so it is brought to full size before
    // the indexed write below, which would otherwise run past its end.
    if (m_StackTraceTypes.size() != (size_t)kStackTraceTypeCount)
        m_StackTraceTypes.resize(kStackTraceTypeCount, kStackTraceLogScriptOnly);
    m_StackTraceTypes[logType] = policy;
}

// Reads the flag of one concrete orientation. Any value outside the four cases logs an error and
// counts as not allowed.
bool PlayerSettings::GetAutoRotationAllowed(int orientation) const
{
    switch (orientation)
    {
    case kPortrait: return allowedAutorotateToPortrait;
    case kPortraitUpsideDown: return allowedAutorotateToPortraitUpsideDown;
    case kLandscapeRight: return allowedAutorotateToLandscapeRight;
    case kLandscapeLeft: return allowedAutorotateToLandscapeLeft;
    default: ReportPlayerSettingsError("orientation out of range"); return false;
    }
}

// Sets one flag, then makes sure that auto-rotation still has an orientation to choose. An unknown
// orientation changes no flag, but the check after the switch still runs.
void PlayerSettings::SetAutoRotationAllowed(int orientation, bool enabled)
{
    switch (orientation)
    {
    case kPortrait: allowedAutorotateToPortrait = enabled; break;
    case kPortraitUpsideDown: allowedAutorotateToPortraitUpsideDown = enabled; break;
    case kLandscapeRight: allowedAutorotateToLandscapeRight = enabled; break;
    case kLandscapeLeft: allowedAutorotateToLandscapeLeft = enabled; break;
    default: ReportPlayerSettingsError("orientation out of range, ignoring"); break;
    }
    // With auto-rotation as the default, the last allowed orientation can't simply be turned off.
    // If only landscape left remains and is disabled, portrait is switched on; if portrait itself
    // was the last, it comes straight back. Under a fixed default orientation all four flags may
    // be false.
    if (!allowedAutorotateToPortrait && !allowedAutorotateToPortraitUpsideDown && !allowedAutorotateToLandscapeRight &&
        !allowedAutorotateToLandscapeLeft && defaultScreenOrientation == kAutoRotation)
    {
        ReportPlayerSettingsError("all orientations are disabled for auto-rotation. Enabling Portrait");
        allowedAutorotateToPortrait = true;
    }
}

// Mode 0 is accepted but stored as 1 with a warning, so a caller that reads the field back after
// passing 0 finds 1.
void PlayerSettings::SetMacFullscreenMode(int mode)
{
    if (mode == 0)
    {
        DebugStringToFile("MacFullscreenMode.CaptureDisplay is deprecated and no longer supported. Will use "
                          "MacFullscreenMode.FullscreenWindow instead.",
                          0, __FILE__, __LINE__, kLogModeWarning);
        mode = 1;
    }
    macFullscreenMode = mode;
}

// Sorts a resolution into the known aspect ratios and asks whether that ratio is enabled.
// 1920x1080 gives 1.778 and depends on the 16:9 switch, 1280x1024 gives 1.25 and depends on 5:4,
// and 2560x1080 gives 2.37, matches nothing and depends on "others".
bool PlayerSettings::DoesSupportResolution(int width, int height) const
{
    const struct
    {
        float ratio;
        bool enabled;
    } named[4] = {
        {1.3333334f, m_SupportedAspectRatios.ratio4x3},
        {1.25f, m_SupportedAspectRatios.ratio5x4},
        {1.6f, m_SupportedAspectRatios.ratio16x10},
        {1.7777778f, m_SupportedAspectRatios.ratio16x9},
    };
    // Remembers that a named ratio fitted though its switch was off, so that "others" can't let
    // the resolution in after all.
    bool matchedNamed = false;
    for (const auto& entry : named)
    {
        // The zero tests come first and keep the division from running with a zero height; a size
        // with a zero side matches no named ratio. The tolerance takes in near misses such as
        // 1366x768, whose 1.7786 counts as 16:9.
        if (width != 0 && height != 0 && std::fabs((float)width / (float)height - entry.ratio) < 0.05f)
        {
            if (entry.enabled)
                return true;
            // The loop goes on after a disabled match because the ranges of 4:3 and 5:4 overlap.
            // 1290x1000 gives 1.29, within 0.05 of both, so it is still supported when 4:3 is off
            // and 5:4 is on.
            matchedNamed = true;
        }
    }
    // With 16:9 off and "others" on, 1920x1080 is therefore still refused.
    return matchedNamed ? false : m_SupportedAspectRatios.others;
}

// Turns the stored texture reference into the cursor system's default cursor. It is called from
// two places and does nothing if no cursor is set or the cursor device can't supply the texture
// conversion yet, so calling it early is harmless.
void PlayerSettings::InitDefaultCursors()
{
    const Cursors::CursorDeviceFunctions* device = Cursors::GetCursorDeviceFunctions();
    if (defaultCursor.IsNull() || device == nullptr || device->objectAsTexture == nullptr)
        return;
    // The settings hold only an instance ID, which must first be resolved to an object. The
    // device's function then does the conversion to a texture, so this code needs no cast of its
    // own.
    Texture2D* texture = device->objectAsTexture(ResolveInstanceIDToObject(defaultCursor.GetInstanceID()));
    // When no texture comes back the cursor system is not called, and its current cursor stays.
    if (texture != nullptr)
        Cursors::InitializeCursors(texture, Vector2f(cursorHotspot.x, cursorHotspot.y));
}

void RegisterClass_PlayerSettings()
{
    // InitializeClass, PostInitializeClass and CleanupClass are handed over in that order. The
    // first supplies the renamed fields that reading older data needs; the second looks for an
    // existing manager to take the cursor from.
    RegisterInitializeClassCallback(PlayerSettings::GetClassIDStatic(), &PlayerSettings::RegisterClass,
                                    &PlayerSettings::InitializeClass, &PlayerSettings::PostInitializeClass,
                                    &PlayerSettings::CleanupClass);
}

PlayerSettings* GetPlayerSettingsPtr()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kPlayerSettings);
    // The slot yields a plain Object, so its class is confirmed before the cast; callers get null
    // for an empty slot and for an object of another type.
    return manager != nullptr && manager->IsDerivedFrom(PlayerSettings::GetClassIDStatic())
               ? static_cast<PlayerSettings*>(manager)
               : nullptr;
}

PlayerSettings& GetPlayerSettings()
{
    // Dereferences without a test, so it may be used only once the settings are loaded; the
    // pointer form suits code that can run before that.
    return *GetPlayerSettingsPtr();
}

// Finds one of the text settings by its exact, case-sensitive field name. An unknown name, a null
// name and missing settings all give an empty string, which a caller can't tell from a setting
// that is itself empty.
std::string GetPlayerSettingsStringByName(const char* name)
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    // Has to precede the table, whose entries bind to members of the settings object, and strcmp,
    // which must not be given null.
    if (settings == nullptr || name == nullptr)
        return std::string();
    const struct
    {
        const char* name;
        // A reference, so building the table copies no strings; only the matching value is copied
        // into the result. The table must not outlive the settings object.
        const core::string& value;
    } fields[] = {
        {"bundleIdentifier", settings->bundleIdentifier}, {"bundleVersion", settings->bundleVersion},
        {"productName", settings->productName},           {"companyName", settings->companyName},
        {"cloudProjectId", settings->cloudProjectId},     {"projectName", settings->projectName},
        {"organizationId", settings->organizationId},
    };
    for (const auto& field : fields)
        if (std::strcmp(field.name, name) == 0)
            return PlayerSettingsToStd(field.value);
    return std::string();
}

// Merges the settings into the graphics start-up inputs by reading the current inputs, changing
// three of them and writing the whole set back. Without settings the inputs stay exactly as they
// were, including hasPlayerSettings.
void ApplyPlayerSettingsToGfxDeviceStartup()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr)
        return;
    // Starting from the current inputs matters: a fresh structure would wipe the values that
    // others have already put there.
    GfxDeviceStartupInputs inputs = GetGfxDeviceStartupInputs();
    inputs.hasPlayerSettings = true;
    inputs.mtRenderingRuntime = settings->GetMTRenderingRuntime();
    // The setting can switch graphics jobs on but not off: if the inputs already ask for them, a
    // false setting leaves them on. The threading value above is simply replaced.
    inputs.graphicsJobs = inputs.graphicsJobs || settings->graphicsJobs;
    SetGfxDeviceStartupInputs(inputs);
}
