#pragma once
// What one camera's light and shadow culling read of the camera, gathered once per camera before
// culling (the results own the record): matrices, clip distances, the shadow frustum and the
// shadow sphere, layer distances. Light culling places local lights on screen with it.
#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Plane.h"
#include "Runtime/Foundation/Math/Vector3.h"

class AABB;
class Shader;
struct SceneCullingParameters;

struct ShadowCullData
{
    Matrix4x4f cameraToWorld;
    Matrix4x4f shadowClipToWorld;
    Matrix4x4f shadowWorldToClip; // the frustum used for shadows
    Matrix4x4f worldToClip;
    Matrix4x4f eyeWorldToClip[2]; // left, right: only with stereo
    Matrix4x4f implicitProjection;
    Matrix4x4f cullingMatrix;
    uint32_t cullingMask;
    Vector3f cameraPosition;
    Vector3f viewDirection; // unit forward direction in world space
    float cameraRectWidth;
    float cameraRectHeight;
    bool stereo;
    bool isOrthographic;
    float orthoSize;
    float cameraPixelHeight;
    float farPlaneBase; // per-layer far planes are measured from here
    Plane cameraFrustumPlanes[6]; // far plane at the camera's far clip
    Plane shadowFrustumPlanes[6]; // far plane at the shadow distance
    Vector3f shadowCullCenter;
    float shadowCullRadius;
    float shadowCullSquaredRadius;
    bool useSphereCulling; // the shadow sphere is valid
    float shadowDistance;
    float projectionNear;
    float projectionFar;
    float nearClip;
    float farClip;
    float fieldOfView;
    float aspect;
    float shadowFarRatio; // shadowDistance / projectionFar
    float layerCullDistances[32];
    bool layerCullSpherical;
    Shader* replacementShader;
    int32_t replacementTag; // -1: none
    const SceneCullingParameters* cameraCullParameters;

    // Identity matrices, zero values, no replacement (tag -1), no shadow sphere.
    ShadowCullData();
};

// With a valid shadow sphere: inside when the box centre lies within the sphere, else when the box
// touches it. Without one: the box is not wholly outside the shadow frustum's far plane.
bool IsObjectWithinShadowRange(const ShadowCullData& data, const AABB& box);
// How far along the view the shadow sphere's centre sits, as a fraction of the shadow distance:
// 0.4 orthographic, else 0.4 * (1 - fov / 180) clamped to 0..0.4.
float CalculateShadowSphereOffset(bool isOrthographic, float fieldOfView);

class Camera;

// A render's shader replacement: the shader and the tag it replaces by (-1: none).
struct ShaderReplaceData
{
    Shader* replacementShader;
    int32_t replacementTag;

    ShaderReplaceData() : replacementShader(nullptr), replacementTag(-1) {}
    ShaderReplaceData(Shader* shader, int32_t tag) : replacementShader(shader), replacementTag(tag) {}
};

// The camera's shadow distance: the smaller of its far clip and the quality level's distance.
float CalculateCameraShadowDistance(const Camera& camera);
// Fills the record from the camera once per camera before culling. `cullParameters` may be null
// (no stereo, no culling parameters for the casters).
void SetupShadowCullData(Camera& camera, const ShaderReplaceData& replaceData, const SceneCullingParameters* cullParameters,
                         ShadowCullData& data);
