#pragma once
// Rectangle and projection helpers the cameras, the render loops and immediate drawing share.
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector3.h"

class GfxDevice;

// Pixel rectangle of a float rectangle: the left and bottom edges rounded half up, the right and top
// edges truncated. An edge whose sum is negative gives 0: converting a negative float to an unsigned
// value is undefined, and the devices this runs on disagree about it.
RectT<int> RectfToRectInt(const Rectf& r);
// The device viewport over the pixels of r.
void SetGLViewport(const Rectf& r);

// World point to screen pixels of `viewport`; z is the distance in front of the camera. False (and a
// zero result) when the point projects to w = 0.
bool CameraProject(const Vector3f& p, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                   const RectT<int>& viewport, Vector3f& out);
// Screen pixels plus a distance in front of the camera back to a world point.
bool CameraUnProject(const Vector3f& s, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                     const RectT<int>& viewport, Vector3f& out);

// The six world-space planes of the device's projection and view, as the built-in vectors
// "ostra_CameraWorldClipPlanes0" to "5" (left, right, bottom, top, near, far).
void SetClippingPlaneShaderProps(GfxDevice& device);

// A projection over [0, 1] x [0, 1] between near and far; with the device's half-texel offsets (the
// viewport's, flipped on the back buffer) unless told not to. The load sets it with an identity view.
void CreateFullScreenOrthoMatrix(Matrix4x4f& out, float nearPlane, float farPlane, bool noTexelOffset, GfxDevice& device);
void LoadFullScreenOrthoMatrix(float nearPlane, float farPlane, bool noTexelOffset, GfxDevice& device);

// Where cameras that draw to the screen find its size and the frame time. The player installs the
// screen manager's answers; without them the back buffer's own size is used and the velocity stays 0.
struct CameraScreenServices
{
    bool (*getScreenRect)(Rectf& rect);
    float (*getInverseDeltaTime)();
    // The screen shows stereo pairs.
    bool (*isStereoscopic)();
};
const CameraScreenServices* GetCameraScreenServices();
void SetCameraScreenServices(const CameraScreenServices* services);
