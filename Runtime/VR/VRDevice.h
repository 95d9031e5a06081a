/*
 * Puts one VR backend behind the IVRDevice interface, so the rest of the engine can render in
 * stereo without knowing the backend. Most answers given inline here combine two sources: the
 * definition, fixed at construction, and the configuration, which is filled later. Many of them
 * also pass through GetActive, so a disabled or disconnected device falls back to false, zero or
 * null. Setters defined inline just store a flag or a callback; the work that follows from it
 * happens elsewhere.
 */
#pragma once
// The engine's VR device: one device definition and the configuration its initialize entry fills,
// the eye textures, input tracking and the frame hooks. Main thread, except SendVRDeviceEvent.
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Foundation/Startup/VRDeviceInterface.h"
#include "Runtime/VR/VRDefinitions.h"
#include "Runtime/VR/VRSplashScreen.h"

// These types appear here only as pointers, so forward declarations are enough. Code that deletes
// or dereferences one must include its full definition.
class VRInput;
class VREyeTextureManager;
class RenderTexture;

class VRDevice : public IVRDevice
{
public:
    // A constructor has no return value, so the bool from Initialize is what reports whether
    // start-up worked. The keyword explicit stops a bare definition from silently converting into
    // a device.
    explicit VRDevice(const OstraVRDeviceDefinition& definition);
    ~VRDevice() override;

    bool Initialize();
    void StartRenderingToDevice();
    void StopRenderingToDevice();
    void EarlyUpdate();
    void ProcessFocus();
    bool ShouldQuit() const;
    void InitializePoses();
    void OnAudioConfigurationChanged();
    // The device's audio devices differ from the ones last applied.
    bool HasAudioConfigurationChanged() const;
    void UpdateVRSplashScreen();
    // A null pointer is the sole sign that there is no splash screen, so whatever destroys the
    // screen must also clear m_SplashScreen.
    bool HasVRSplashScreen() const { return m_SplashScreen != nullptr; }
    VRSplashScreen* GetVRSplashScreen() const { return m_SplashScreen; }
    // A plain function pointer, so a lambda with captures cannot be passed. Any state the factory
    // needs must be reachable without a context argument.
    typedef VRSplashScreen* (*SplashScreenFactory)();
    void SetCustomSplashScreenCallback(SplashScreenFactory factory) { m_CustomSplashFactory = factory; }
    void SetCustomSplashUpdateLoopCallback(VRSplashUpdateCallback callback) { m_CustomSplashUpdate = callback; }

    // IVRDevice
    bool GetActive() const override { return m_Enabled && m_DeviceConnected; }
    int GetAdapterId() const override;
    bool GetDisableBackBufferMSAA() const override;
    // Read from the definition and not gated by GetActive, so the answer is the same before
    // Initialize and while the device is disconnected.
    bool GetStereoscopicBackbuffer() const override { return m_Definition.stereoscopicBackBuffer != 0; }
    void CleanupGfxResources() override;
    bool CreateEyeTextureResources(void* native, RenderSurfaceBase* surface, bool* separate, void** deviceTexture) override;
    bool ReleaseEyeTextureResources(void* native, RenderSurfaceBase* surface) override;
    // Only raises the flag and returns; the textures are untouched during the call. Three calls in
    // a row therefore still leave one pending rebuild.
    void ApplyExpensiveQualitySettings() override { m_RecreateEyeTexturesPending = true; }
    void BeforeRendering() override;
    void Update() override;
    void FixedUpdate() override;
    void RenderOcclusionMesh() override;
    void AfterRendering() override;
    void PostPresent() override;
    void SetPause(bool pause) override;
    void PreCull(Camera& camera, bool singleCull) override;
    void SetStereoRenderTarget(Camera& camera, int eye, int singlePassMode) override;
    void EndEye(Camera& camera, int eye) override;
    void PostRender(Camera& camera) override;
    bool GetStereoRenderingEnabled() const override { return m_StereoRenderingEnabled; }
    Matrix4x4f GetViewMatrix(const Camera& camera, int eye) const override;
    Matrix4x4f GetProjectionMatrix(const Camera& camera, int eye) const override;
    void GetCullingParameters(Camera& camera, Matrix4x4f& view, Matrix4x4f& projection, float& separation) override;
    // GetActive is tested first, so a setting left in the configuration has no effect while the
    // device is inactive. With m_Enabled true, m_DeviceConnected false and disableVSync 1, the
    // result is false.
    bool GetDisableVSync() const override { return GetActive() && m_Configuration.disableVSync != 0; }
    bool GetViewportForEye(int eye, Rectf& rect) const override;
    // The configuration field has the opposite sense: perEyeProjection 0 gives true on an active
    // device and 1 gives false. An inactive device also gives false, so false alone does not prove
    // that the eyes have separate projections.
    bool GetIsParallelProjection() const override { return GetActive() && m_Configuration.perEyeProjection == 0; }
    bool GetOverrideFieldOfView() const override { return GetActive() && m_Configuration.overrideFieldOfView != 0; }
    // Returns the stored number without checking GetActive or the override flag. Ask
    // GetOverrideFieldOfView first, because the value means something only when that returns true.
    // GetAspect pairs with GetOverrideAspect in the same way.
    float GetFieldOfView() const override { return m_Configuration.fieldOfView; }
    bool GetOverrideAspect() const override { return GetActive() && m_Configuration.overrideAspect != 0; }
    float GetAspect() const override { return m_Configuration.aspect; }
    bool GetOverrideStereoSeparation() const override { return GetActive() && m_Configuration.overrideStereoSeparation != 0; }
    float GetStereoSeparation() const override;
    int GetEyeTextureWidth() const override;
    int GetEyeTextureHeight() const override;
    void SendVRDeviceEvent(GfxDevice& realDevice, unsigned eventType, unsigned value) override;
    bool GetShowVRSplashScreen() const override;
    void CreateVRSplashScreen() override;
    // Tests m_Enabled rather than GetActive, so an enabled device whose headset is disconnected
    // still overrides application pause, provided the backend supplied a lostFocusEntry.
    bool GetOverrideApplicationPause() const override { return m_Enabled && m_Configuration.lostFocusEntry != nullptr; }
    bool CanSetPlayerPauseValue(bool pause) const override;
    bool SetCompositorLayer(Texture* texture, const Vector3f& position, const Vector3f& scale) override;
    void ResetCompositorLayer() override;
    const char* GetDeviceName() const override { return m_Definition.deviceName; }
    const char* GetDeviceModel() const override { return m_Configuration.deviceModel; }

    // State and settings.
    bool GetEnabled() const { return m_Enabled; }
    bool GetDeviceConnected() const { return m_DeviceConnected; }
    bool GetShowDeviceView() const { return m_ShowDeviceView; }
    float GetRenderScale() const { return m_RenderScale; }
    float GetRenderViewportScale() const { return m_RenderViewportScale; }
    bool GetDidPauseApplication() const { return m_DidPauseApplication; }
    bool GetReconnectPending() const { return m_ReconnectPending; }
    bool GetRecreateEyeTexturesPending() const { return m_RecreateEyeTexturesPending; }
    float GetDeviceRefreshRate() const { return GetActive() ? m_Configuration.refreshRate : 0.0f; }
    // Zero is also the answer for an inactive device, so a caller cannot tell that case from a
    // measured zero without asking GetActive.
    float GetGPUTimeLastFrame() const { return GetActive() ? m_Configuration.gpuTimeLastFrame : 0.0f; }
    void* GetNativePtr() const { return GetActive() ? m_Configuration.nativePtr : nullptr; }
    int GetFrameCount() const { return m_FrameCount; }
    // A reference to the live member, not a snapshot: later changes to the configuration show
    // through it, and it must not outlive the device.
    const OstraVRDeviceSpecificConfiguration& GetConfiguration() const { return m_Configuration; }
    const OstraVRDeviceDefinition& GetDefinition() const { return m_Definition; }
    VRInput* GetInput() const { return m_Input; }
    VREyeTextureManager* GetEyeTextures() const { return m_EyeTextures; }

    void SetEnabled(bool on);
    void SetShowDeviceView(bool on);
    void SetRenderScale(float scale);
    void SetRenderViewportScale(float scale);
    // Sets the flag without looking at GetActive, so GetStereoRenderingEnabled can be true while
    // the device is inactive. Code that needs both must test both.
    void EnableStereoRendering() { m_StereoRenderingEnabled = true; }
    void DisableStereoRendering(bool clear);
    // Records the fact only; calling this neither pauses nor resumes the application.
    void SetDidPauseApplication(bool flag) { m_DidPauseApplication = flag; }
    void Recenter();

    Vector3f GetLocalPosition(int node) const;
    Quaternionf GetLocalRotation(int node) const;
    void GetTrackedNodeNames(std::vector<std::string>& names) const;
    void GetCurrentEyeTextures(RenderTexture** left, RenderTexture** right) const;

    // 0 none, 1 double wide, 2 texture array.
    static int GetSinglePassStereo();
    static const char* VRNodeToTrackedNodeNameDeprecated(int node);
    // A static request honoured at the module's next frame step; nothing without a module.
    static void RequestReloadVRDevice(const std::vector<std::string>& names, bool startRendering);
    static void GetSupportedDevices(std::vector<std::string>& names);

private:
    // The class holds raw pointers and a mutex. A memberwise copy would leave two devices pointing
    // at the same input, splash screen and eye textures.
    VRDevice(const VRDevice&) = delete;
    VRDevice& operator=(const VRDevice&) = delete;

    // The value's type picks the overload, so it must be exactly unsigned or float. A plain
    // literal such as 0 is an int, converts equally well to both and fails to compile as
    // ambiguous; write 0u or 0.0f. The SendGfxEvent pair follows the same rule.
    void SendEvent(int event, uint32_t value) const;
    void SendEvent(int event, float value) const;
    void SendGfxEvent(int event, uint32_t value) const;
    void SendGfxEvent(int event, float value) const;
    bool CreateEyeTextures();
    void ReleaseEyeTextures();
    void UpdateInputAndCameraTransforms();
    void RestoreOrientation(int orientation) const;
    bool RefreshConnected() const;

    // Const, so it has to be set in the constructor's initializer list. Members initialize in
    // declaration order, which makes this one ready for the initializers of those below it; moving
    // it down would break any that read it.
    const OstraVRDeviceDefinition m_Definition;
    OstraVRDeviceSpecificConfiguration m_Configuration;
    VRInput* m_Input;
    VRSplashScreen* m_SplashScreen = nullptr;
    SplashScreenFactory m_CustomSplashFactory = nullptr;
    VRSplashUpdateCallback m_CustomSplashUpdate = nullptr;
    VREyeTextureManager* m_EyeTextures;
    int m_SavedOrientation;
    // This flag and the plain fields after it have no default here, unlike the splash pointers, so
    // the constructor must set each one before it is read.
    bool m_Enabled;
    bool m_DeviceConnected;
    bool m_ReconnectPending;
    bool m_StereoRenderingEnabled;
    bool m_ClearBackBufferPending;
    bool m_ShowDeviceView;
    bool m_RecreateEyeTexturesPending;
    bool m_DidPauseApplication;
    bool m_BetweenFrames;
    float m_RenderScale;
    float m_RenderViewportScale;
    int m_CurrentEye;
    int m_FrameCount;
    uint32_t m_PendingFence;
    // Raw bytes, to be compared by content: using == on two arrays compares their addresses.
    uint8_t m_AudioOutput[16];
    uint8_t m_AudioInput[16];
    // The device textures' surfaces the backend offered, kept apart from the eye textures: a backend
    // on the render thread may destroy a surface after the textures' owner has gone.
    struct DeviceSurface
    {
        const RenderSurfaceBase* surface;
        int eye;
        int stage;
    };
    // Hold this lock for every read or change of m_DeviceSurfaces, since growing or erasing from a
    // vector on one thread invalidates what another is iterating over.
    std::mutex m_SurfaceLock;
    std::vector<DeviceSurface> m_DeviceSurfaces;
};
