#pragma once
// The VR module's device, as cameras and the render manager reach it through GetIVRDevice. The VR
// module derives from it and installs it with SetIVRDevice; without a VR module none is installed and
// every caller renders mono.
#include "Runtime/Foundation/Math/Matrix4x4.h"

class Camera;

class IVRDevice
{
public:
    virtual ~IVRDevice() {}

    // A headset is connected and running.
    virtual bool GetActive() const = 0;
    // The device wants the render manager to draw stereo cameras once per eye.
    virtual bool GetStereoRenderingEnabled() const = 0;

    // Before a stereo camera culls; singleCull: both eyes share one culling pass.
    virtual void PreCull(Camera& camera, bool singleCull) = 0;
    // One view, projection and eye separation whose frustum holds both eyes' frusta.
    virtual void GetCullingParameters(Camera& camera, Matrix4x4f& view, Matrix4x4f& projection, float& separation) = 0;
    // Binds the eye's texture before the eye renders (it may set the camera's target texture).
    virtual void SetStereoRenderTarget(Camera& camera, int eye, int singlePassMode) = 0;
    virtual void EndEye(Camera& camera, int eye) = 0;
    // After both eyes of a camera.
    virtual void PostRender(Camera& camera) = 0;

    // The eye's world-to-camera and projection matrices for the camera.
    virtual Matrix4x4f GetViewMatrix(const Camera& camera, int eye) const = 0;
    virtual Matrix4x4f GetProjectionMatrix(const Camera& camera, int eye) const = 0;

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
    // Masks the pixels the lenses never show; called before the opaque forward run.
    virtual void RenderOcclusionMesh() = 0;
    // The eyes use parallel projections.
    virtual bool GetIsParallelProjection() const = 0;
};
