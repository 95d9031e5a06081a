#pragma once
// The game's build-time player options: product identity, default screen size and orientation,
// cursor, splash choices, rendering path, colour space, multithreaded rendering, stack-trace
// policy, run-in-background and many switches of other platforms, which this runtime reads and
// keeps so that the stored layout stays whole. A global manager in slot 0, loaded first from
// "globalgamemanagers"; only the run-in-background flag, the stack-trace types and a few setters
// change it at run time.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

// The 2D texture class is not in the tree yet: a reference to one keeps its instance ID and its
// stored type name, and is resolved as a plain object.
struct PlayerSettingsTextureClass
{
    static const char* GetClassStringStatic() { return "Texture2D"; }
};
typedef PPtr<PlayerSettingsTextureClass> PlayerSettingsTextureRef;

// Stored as a "GUID" record of four "data[i]" words.
struct PlayerSettingsGUID
{
    uint32_t data[4] = {0, 0, 0, 0};
    static const char* GetTypeString() { return "GUID"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
};

struct PlayerSettingsVector2
{
    float x = 0, y = 0;
    static const char* GetTypeString() { return "Vector2f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

// "Others" first in memory; the stored order is 4:3, 5:4, 16:10, 16:9, Others.
struct PlayerSettingsAspectRatios
{
    bool others = true;
    bool ratio4x3 = true;
    bool ratio5x4 = true;
    bool ratio16x10 = true;
    bool ratio16x9 = true;
    static const char* GetTypeString() { return "AspectRatios"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(ratio4x3, "4:3");
        transfer.Transfer(ratio5x4, "5:4");
        transfer.Transfer(ratio16x10, "16:10");
        transfer.Transfer(ratio16x9, "16:9");
        transfer.Transfer(others, "Others");
    }
};

class PlayerSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager, kClassID_PlayerSettings, false, false)

public:
    enum { kStackTraceTypeCount = 6 };
    enum Orientation
    {
        kPortrait = 0,
        kPortraitUpsideDown = 1,
        kLandscapeRight = 2,
        kLandscapeLeft = 3,
        kAutoRotation = 4
    };

    PlayerSettings(MemLabelIdentifier label, ObjectCreationMode mode);
    ~PlayerSettings() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void SmartReset() override {}

    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass() {}

    int GetRenderingPathRuntime() const { return m_MobileRenderingPath; }
    void SetRenderingPathRuntime(int path) { m_MobileRenderingPath = path; }
    bool GetMTRenderingRuntime() const { return m_MobileMTRendering; }
    void SetMTRenderingRuntime(bool value) { m_MobileMTRendering = value; }
    int GetDesiredColorSpace() const { return m_ActiveColorSpace; }
    void SetDesiredColorSpace(int space) { m_ActiveColorSpace = space; }
    // The desired colour space when the device can render linear, otherwise gamma (0).
    int GetValidatedColorSpace() const;

    int GetStackTraceType(int logType) const;
    void SetStackTraceType(int logType, int policy);
    const std::vector<int32_t>& GetStackTraceTypes() const { return m_StackTraceTypes; }

    bool GetSubmitAnalytics() const { return submitAnalytics; }
    void SetSubmitAnalytics(bool value) { submitAnalytics = value; }

    bool GetAutoRotationAllowed(int orientation) const;
    void SetAutoRotationAllowed(int orientation, bool enabled);
    void SetWiiUTVResolution(int value) { wiiUTVResolution = value; }
    void SetMacFullscreenMode(int mode);
    int GetMacFullscreenMode() const { return macFullscreenMode; }

    bool DoesSupportResolution(int width, int height) const;
    void InitDefaultCursors();

    const core::string& GetCompanyName() const { return companyName; }
    const core::string& GetProductName() const { return productName; }
    const core::string& GetBundleIdentifier() const { return bundleIdentifier; }
    const core::string& GetBundleVersion() const { return bundleVersion; }
    const core::string& GetCloudProjectId() const { return cloudProjectId; }
    const core::string& GetProjectName() const { return projectName; }
    const core::string& GetOrganizationId() const { return organizationId; }
    // Never written in this runtime; scripts and the download cache read them.
    const core::string& GetAbsoluteURL() const { return m_AbsoluteURL; }
    const core::string& GetSrcValue() const { return m_SrcValue; }
    const std::vector<PPtr<Object> >& GetPreloadedAssets() const { return preloadedAssets; }
    PlayerSettingsAspectRatios& GetAspectRatios() { return m_SupportedAspectRatios; }
    PlayerSettingsGUID& GetProductGUID() { return productGUID; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Stored fields, in the stored order (names as stored; two hold blanks there).
    PlayerSettingsGUID productGUID;
    bool AndroidProfiler;
    int32_t defaultScreenOrientation;
    int32_t targetDevice;
    bool useOnDemandResources;
    int32_t accelerometerFrequency;
    core::string companyName;
    core::string productName;
    PlayerSettingsTextureRef defaultCursor;
    PlayerSettingsVector2 cursorHotspot;
    int32_t m_SplashScreenStyle;
    bool m_ShowOstraSplashScreen;
    PlayerSettingsTextureRef m_VirtualRealitySplashScreen;
    int32_t defaultScreenWidth;
    int32_t defaultScreenHeight;
    int32_t defaultScreenWidthWeb;
    int32_t defaultScreenHeightWeb;
    int32_t m_RenderingPath;
    int32_t m_MobileRenderingPath;
    int32_t m_ActiveColorSpace;
    bool m_MTRendering;
    bool m_MobileMTRendering;
    std::vector<int32_t> m_StackTraceTypes;
    int32_t iosShowActivityIndicatorOnLoading;
    int32_t androidShowActivityIndicatorOnLoading;
    int32_t tizenShowActivityIndicatorOnLoading;
    int32_t iosAppInBackgroundBehavior;
    int32_t displayResolutionDialog;
    bool iosAllowHTTPDownload;
    bool allowedAutorotateToPortrait;
    bool allowedAutorotateToPortraitUpsideDown;
    bool allowedAutorotateToLandscapeRight;
    bool allowedAutorotateToLandscapeLeft;
    bool useOSAutorotation;
    bool use32BitDisplayBuffer;
    bool disableDepthAndStencilBuffers;
    bool defaultIsFullScreen;
    bool defaultIsNativeResolution;
    bool runInBackground;
    bool captureSingleScreen;
    bool overrideIPodMusic;      // stored as "Override IPod Music"
    bool muteOtherAudioSources;
    bool prepareIOSForRecording; // stored as "Prepare IOS For Recording"
    bool submitAnalytics;
    bool usePlayerLog;
    bool bakeCollisionMeshes;
    bool forceSingleInstance;
    bool resizableWindow;
    bool useMacAppStoreValidation;
    bool gpuSkinning;
    bool graphicsJobs;
    bool xboxPIXTextureCapture;
    bool xboxEnableAvatar;
    bool xboxEnableKinect;
    bool xboxEnableKinectAutoTracking;
    bool xboxEnableFitness;
    bool visibleInBackground;
    bool allowFullscreenSwitch;
    int32_t macFullscreenMode;
    int32_t d3d9FullscreenMode;
    int32_t d3d11FullscreenMode;
    uint32_t xboxSpeechDB;
    bool xboxEnableHeadOrientation;
    bool xboxEnableGuest;
    bool xboxEnablePIXSampling;
    bool n3dsDisableStereoscopicView;
    bool n3dsEnableSharedListOpt;
    bool n3dsEnableVSync;
    bool uiUse16BitDepthBuffer;
    bool ignoreAlphaClear;
    int32_t xboxOneResolution;
    int32_t xboxOneMonoLoggingLevel;
    int32_t xboxOneLoggingLevel;
    PlayerSettingsTextureRef ps3SplashScreen;
    int32_t videoMemoryForVertexBuffers;
    int32_t psp2PowerMode;
    bool psp2AcquireBGM;
    int32_t wiiUTVResolution;
    int32_t wiiUGamePadMSAA;
    bool wiiUSupportsNunchuk;
    bool wiiUSupportsClassicController;
    bool wiiUSupportsBalanceBoard;
    bool wiiUSupportsMotionPlus;
    bool wiiUSupportsProController;
    bool wiiUAllowScreenCapture;
    int32_t wiiUControllerCount;
    PlayerSettingsAspectRatios m_SupportedAspectRatios;
    core::string bundleIdentifier;
    core::string bundleVersion;
    std::vector<PPtr<Object> > preloadedAssets;
    bool metroEnableIndependentInputSource;
    bool xboxOneDisableKinectGpuReservation;
    bool singlePassStereoRendering;
    bool protectGraphicsMemory;
    core::string cloudProjectId;
    core::string projectName;
    core::string organizationId;
    bool cloudEnabled;

private:
    void SetDefaults();

    core::string m_AbsoluteURL;
    core::string m_SrcValue;
};

void RegisterClass_PlayerSettings();
PlayerSettings& GetPlayerSettings();
PlayerSettings* GetPlayerSettingsPtr();

// The player-settings strings the utility layer asks for by name ("bundleIdentifier",
// "bundleVersion", "productName", "companyName", "cloudProjectId", ...); empty for other names and
// while no player settings are loaded.
std::string GetPlayerSettingsStringByName(const char* name);

// Hands the loaded settings' threading choices (multithreaded rendering, graphics jobs) to device
// creation; start-up calls it once the settings managers are loaded.
void ApplyPlayerSettingsToGfxDeviceStartup();
