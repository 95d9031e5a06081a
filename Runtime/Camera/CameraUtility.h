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
// CameraProject's inputs taken once for many points: the rows of the world-to-clip matrix it reads,
// the camera's position and negated third axis, and the viewport as floats. CameraProject is Set
// and Project of one point, so a kept block gives the same bits as a fresh projection.
struct CameraScreenProjection
{
    float clipX[4]; // row 0 of world-to-clip
    float clipY[4]; // row 1
    float clipW[4]; // row 3
    float eye[3];
    float forward[3];
    float viewportX, viewportY, viewportWidth, viewportHeight;

    void Set(const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip, const RectT<int>& viewport)
    {
        const float* m = worldToClip.GetPtr();
        for (int j = 0; j < 4; ++j)
        {
            clipX[j] = m[4 * j];
            clipY[j] = m[4 * j + 1];
            clipW[j] = m[4 * j + 3];
        }
        const float* c = cameraToWorld.GetPtr();
        for (int i = 0; i < 3; ++i)
        {
            eye[i] = c[12 + i];
            forward[i] = -c[8 + i];
        }
        viewportX = (float)viewport.x;
        viewportY = (float)viewport.y;
        viewportWidth = (float)viewport.width;
        viewportHeight = (float)viewport.height;
    }
    bool Project(const Vector3f& p, Vector3f& out) const
    {
        const float w = clipW[0] * p.x + clipW[1] * p.y + clipW[2] * p.z + clipW[3];
        if (!(w > 1.0e-7f || w < -1.0e-7f))
        {
            out = Vector3f(0, 0, 0);
            return false;
        }
        const float invW = 1.0f / w;
        const float cx = (clipX[0] * p.x + clipX[1] * p.y + clipX[2] * p.z + clipX[3]) * invW;
        const float cy = (clipY[0] * p.x + clipY[1] * p.y + clipY[2] * p.z + clipY[3]) * invW;
        out.x = viewportX + (cx + 1.0f) * viewportWidth * 0.5f;
        out.y = viewportY + (cy + 1.0f) * viewportHeight * 0.5f;
        out.z = (p.x - eye[0]) * forward[0] + (p.y - eye[1]) * forward[1] + (p.z - eye[2]) * forward[2];
        return true;
    }
};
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
// Installing or removing the services counts as a screen change.
void SetCameraScreenServices(const CameraScreenServices* services);
// Whoever answers getScreenRect calls this whenever its answer changes (a new size, a screen made
// or gone): cameras keep the screen's rectangle between conversions until then.
void NotifyCameraScreenRectChanged();
