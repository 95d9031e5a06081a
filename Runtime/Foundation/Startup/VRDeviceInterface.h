#pragma once
// The VR module's device, as cameras, the render manager, the graphics backends and the player reach
// it through GetIVRDevice. The VR library's device derives from it and installs it with SetIVRDevice;
// without a VR device none is installed and every caller renders mono. The slots keep their order:
// device plug-ins are built against it.
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Camera;
class GfxDevice;
class Texture;
struct RenderSurfaceBase;

class IVRDevice
{
public:
    virtual ~IVRDevice() {}

    // A headset is connected and running.
    virtual bool GetActive() const = 0;
    // The graphics adapter the device asks for.
    virtual int GetAdapterId() const = 0;
    virtual bool GetDisableBackBufferMSAA() const = 0;
    // The device renders into the back buffer's stereo halves.
    virtual bool GetStereoscopicBackbuffer() const = 0;
    virtual void CleanupGfxResources() = 0;
    // The graphics backend offers each surface made for VR before creating its native texture
    // (separate: the engine renders into textures of its own; deviceTexture: the device's texture).
    virtual bool CreateEyeTextureResources(void* native, RenderSurfaceBase* surface, bool* separate,
                                           void** deviceTexture) = 0;
    // ... and tells of it last when destroying it.
    virtual bool ReleaseEyeTextureResources(void* native, RenderSurfaceBase* surface) = 0;
    virtual void ApplyExpensiveQualitySettings() = 0;
    // Frame points, called through the player loop's VR hooks.
    virtual void BeforeRendering() = 0;
    virtual void Update() = 0;
    virtual void FixedUpdate() = 0;
    // Masks the pixels the lenses never show; called before the opaque forward run.
    virtual void RenderOcclusionMesh() = 0;
    virtual void AfterRendering() = 0;
    virtual void PostPresent() = 0;
    virtual void SetPause(bool pause) = 0;

    // Before a stereo camera culls; singleCull: both eyes share one culling pass.
    virtual void PreCull(Camera& camera, bool singleCull) = 0;
    // Binds the eye's texture before the eye renders (it may set the camera's target texture).
    virtual void SetStereoRenderTarget(Camera& camera, int eye, int singlePassMode) = 0;
    virtual void EndEye(Camera& camera, int eye) = 0;
    // After both eyes of a camera.
    virtual void PostRender(Camera& camera) = 0;
    // The device wants the render manager to draw stereo cameras once per eye.
    virtual bool GetStereoRenderingEnabled() const = 0;

    // The eye's world-to-camera and projection matrices for the camera.
    virtual Matrix4x4f GetViewMatrix(const Camera& camera, int eye) const = 0;
    virtual Matrix4x4f GetProjectionMatrix(const Camera& camera, int eye) const = 0;
    // One view, projection and eye separation whose frustum holds both eyes' frusta.
    virtual void GetCullingParameters(Camera& camera, Matrix4x4f& view, Matrix4x4f& projection, float& separation) = 0;
    virtual bool GetDisableVSync() const = 0;
    // The eye's normalised rectangle of a double-wide target; false when the eyes have targets of their own.
    virtual bool GetViewportForEye(int eye, Rectf& rect) const = 0;
    // The eyes use parallel projections.
    virtual bool GetIsParallelProjection() const = 0;

    // The headset's own field of view, aspect and eye separation, which stereo cameras take when set.
    virtual bool GetOverrideFieldOfView() const = 0;
    virtual float GetFieldOfView() const = 0;
    virtual bool GetOverrideAspect() const = 0;
    virtual float GetAspect() const = 0;
    virtual bool GetOverrideStereoSeparation() const = 0;
    virtual float GetStereoSeparation() const = 0;

    // The size of one eye's texture in pixels.
    virtual int GetEyeTextureWidth() const = 0;
    virtual int GetEyeTextureHeight() const = 0;
    // A render-thread event handed back by the graphics device on the thread owning realDevice.
    virtual void SendVRDeviceEvent(GfxDevice& realDevice, unsigned eventType, unsigned value) = 0;
    virtual bool GetShowVRSplashScreen() const = 0;
    // The first scene is about to load: the device shows its splash while it does.
    virtual void CreateVRSplashScreen() = 0;
    // The device decides when the player pauses for a lost focus.
    virtual bool GetOverrideApplicationPause() const = 0;
    virtual bool CanSetPlayerPauseValue(bool pause) const = 0;
    virtual bool SetCompositorLayer(Texture* texture, const Vector3f& position, const Vector3f& scale) = 0;
    virtual void ResetCompositorLayer() = 0;
    virtual const char* GetDeviceName() const = 0;
    virtual const char* GetDeviceModel() const = 0;
};
