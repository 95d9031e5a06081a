/*
 * Gathers one camera's state into a ShadowCullData and answers range questions from it.
 * SetupShadowCullData copies the camera's values, picks the matrix pair shadows use, derives
 * frustum planes from it and, depending on the quality setting, places a culling sphere.
 * IsObjectWithinShadowRange then reads either that sphere or the shadow far plane, so setup has to
 * run before its answers mean anything. The sphere and both far planes build on the view
 * direction, camera position and clip distances stored earlier in setup, which fixes the order of
 * its steps.
 */
#include "Runtime/Camera/Culling/ShadowCullData.h"

#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/Shadows/ShadowQuality.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Frustum.h"

ShadowCullData::ShadowCullData()
    : cameraToWorld(Matrix4x4f::identity), shadowClipToWorld(Matrix4x4f::identity),
      shadowWorldToClip(Matrix4x4f::identity), worldToClip(Matrix4x4f::identity),
      implicitProjection(Matrix4x4f::identity), cullingMatrix(Matrix4x4f::identity), cullingMask(0),
      cameraPosition(0, 0, 0), viewDirection(0, 0, 1), cameraRectWidth(0), cameraRectHeight(0), stereo(false),
      isOrthographic(false), orthoSize(0), cameraPixelHeight(0), farPlaneBase(0), shadowCullCenter(0, 0, 0),
      shadowCullRadius(1e15f), shadowCullSquaredRadius(1e30f), useSphereCulling(false), shadowDistance(0),
      projectionNear(0), projectionFar(0), nearClip(0), farClip(0), fieldOfView(0), aspect(1), shadowFarRatio(0),
      layerCullSpherical(false), replacementShader(nullptr), replacementTag(-1), cameraCullParameters(nullptr)
{
    eyeWorldToClip[0] = Matrix4x4f::identity;
    eyeWorldToClip[1] = Matrix4x4f::identity;
    for (int i = 0; i < 32; ++i)
        layerCullDistances[i] = 0.0f;
}

// Tests only the sphere or the far plane; a box beside or behind the camera can still pass.
// Touching the limit counts as within range.
bool IsObjectWithinShadowRange(const ShadowCullData& data, const AABB& box)
{
    const Vector3f& c = box.GetCenter();
    const Vector3f& e = box.GetExtent();
    if (data.useSphereCulling)
    {
        const Vector3f offset = c - data.shadowCullCenter;
        // A centre inside the sphere settles it without clamping the box. Otherwise a large box
        // may still reach in, so its nearest point decides.
        if (Dot(offset, offset) < data.shadowCullSquaredRadius)
            return true;
        // The box point nearest the centre.
        const Vector3f lo = c - e;
        const Vector3f hi = c + e;
        const Vector3f& s = data.shadowCullCenter;
        const Vector3f nearest(s.x < lo.x ? lo.x : (s.x > hi.x ? hi.x : s.x), s.y < lo.y ? lo.y : (s.y > hi.y ? hi.y : s.y),
                               s.z < lo.z ? lo.z : (s.z > hi.z ? hi.z : s.z));
        const Vector3f gap = nearest - s;
        return Dot(gap, gap) <= data.shadowCullSquaredRadius;
    }
    const Plane& far = data.shadowFrustumPlanes[5];
    const Vector3f& n = far.normal;
    // Half the box's extent along the plane normal, whichever way the normal points. With the
    // camera at the origin looking along +z and a shadow distance of 50, the normal is (0, 0, -1)
    // and the distance 50: a box centred at z = 53 with extent 4 gives -3 + 4 = 1 and is kept.
    const float reach = e.x * (n.x < 0 ? -n.x : n.x) + e.y * (n.y < 0 ? -n.y : n.y) + e.z * (n.z < 0 ? -n.z : n.z);
    return far.GetDistanceToPoint(c) + reach >= 0.0f;
}

float CalculateShadowSphereOffset(bool isOrthographic, float fieldOfView)
{
    if (isOrthographic)
        return 0.4f;
    // Narrower views push the sphere further forward: 60 degrees gives 0.4 * (1 - 60 / 180), about
    // 0.267, and 180 degrees gives 0. The clamp covers angles outside 0 to 180.
    const float offset = 0.4f * (1.0f - fieldOfView / 180.0f);
    return offset < 0.0f ? 0.0f : (offset > 0.4f ? 0.4f : offset);
}

float CalculateCameraShadowDistance(const Camera& camera)
{
    const float quality = GetShadowQualityValues().shadowDistance;
    const float farClip = camera.GetFar();
    return quality < farClip ? quality : farClip;
}

namespace
{
Matrix4x4f Inverse(const Matrix4x4f& m)
{
    Matrix4x4f out;
    // A matrix that cannot be inverted becomes identity, and callers are not told.
    if (!InvertMatrix4x4_Full(m.GetPtr(), out.GetPtr()))
        out = Matrix4x4f::identity;
    return out;
}

// True when every side edge of the frustum runs from the camera position: extending a near corner
// from the camera by far / near lands on the matching far corner.
bool IsPlainFrustumFromCamera(const Matrix4x4f& clipToWorld, const Vector3f& cameraPosition, float projectionNear,
                              float projectionFar)
{
    // Avoids dividing by a zero near distance. The negated test also catches NaN; in these cases
    // the camera's own matrix stays in use.
    if (!(projectionNear > 0.0f))
        return true;
    Vector3f corners[8];
    GetFrustumPoints(clipToWorld, corners);
    const float scale = projectionFar / projectionNear;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& nearCorner = corners[i];
        const Vector3f& farCorner = corners[i + 4];
        const Vector3f extended = cameraPosition + (nearCorner - cameraPosition) * scale;
        const Vector3f edge = farCorner - nearCorner;
        const Vector3f miss = extended - farCorner;
        // Both sides are squared, so 0.01 allows a miss of a tenth of the edge's length: 5 units
        // on an edge of 50.
        if (Dot(miss, miss) > 0.01f * Dot(edge, edge))
            return false;
    }
    return true;
}
} // namespace

void SetupShadowCullData(Camera& camera, const ShaderReplaceData& replaceData, const SceneCullingParameters* cullParameters,
                         ShadowCullData& data)
{
    const ShadowQualityValues quality = GetShadowQualityValues();
    data.shadowDistance = CalculateCameraShadowDistance(camera);
    data.cameraToWorld = camera.GetCameraToWorldMatrix();
    Vector3f forward = -data.cameraToWorld.GetAxisZ();
    const float forwardLength = Magnitude(forward);
    // A degenerate camera matrix gives a zero direction instead of a division by zero.
    data.viewDirection = forwardLength > 0.0f ? forward / forwardLength : Vector3f(0, 0, 0);
    data.cameraPosition = camera.GetPosition();
    data.cullingMatrix = camera.GetCullingMatrix();
    data.cullingMask = camera.GetCullingMask();
    data.isOrthographic = camera.GetOrthographic();
    data.orthoSize = camera.GetOrthographicSize();
    const Rectf rect = camera.GetCameraRect(true);
    data.cameraRectWidth = rect.width;
    data.cameraRectHeight = rect.height;
    data.cameraPixelHeight = std::floor(rect.height);
    data.projectionNear = camera.GetProjectionNear();
    data.projectionFar = camera.GetProjectionFar();
    data.nearClip = camera.GetNear();
    data.farClip = camera.GetFar();
    data.fieldOfView = camera.GetFov();
    data.aspect = camera.GetAspect();
    data.stereo = cullParameters != nullptr && cullParameters->stereo;
    data.shadowFarRatio = data.projectionFar != 0.0f ? data.shadowDistance / data.projectionFar : 0.0f;

    data.worldToClip = camera.GetWorldToClipMatrix();
    data.shadowClipToWorld = Inverse(data.worldToClip);
    data.shadowWorldToClip = data.worldToClip;
    // Orthographic side edges are parallel and never meet at the camera, so the corner test would
    // wrongly reject them.
    if (!data.isOrthographic &&
        !IsPlainFrustumFromCamera(data.shadowClipToWorld, data.cameraPosition, data.projectionNear, data.projectionFar))
    {
        // An oblique or shifted projection: shadows use the plain frustum of the camera's clip values.
        Matrix4x4f projection;
        camera.GetImplicitProjectionMatrix(data.nearClip, data.farClip, data.fieldOfView, data.aspect, projection);
        // Only the shadow pair is replaced; worldToClip keeps the camera's real projection.
        data.shadowWorldToClip = projection * camera.GetWorldToCameraMatrix();
        data.shadowClipToWorld = Inverse(data.shadowWorldToClip);
    }
    if (data.stereo)
    {
        // Both eyes cull with the camera's own matrix until a stereo device gives its eyes' matrices.
        data.eyeWorldToClip[0] = data.worldToClip;
        data.eyeWorldToClip[1] = data.worldToClip;
    }
    camera.GetImplicitProjectionMatrix(data.projectionNear, data.projectionFar, data.fieldOfView, data.aspect,
                                       data.implicitProjection);

    // The frustum planes, normalised, with the far plane moved to the shadow distance; its distance
    // term less that distance is where per-layer far planes are measured from.
    ExtractProjectionPlanes(data.shadowWorldToClip, data.shadowFrustumPlanes);
    // Unit normals make plane distances world units, which adding a box's reach or a shadow
    // distance relies on.
    for (int i = 0; i < 6; ++i)
        data.shadowFrustumPlanes[i].NormalizeRobust();
    Plane& far = data.shadowFrustumPlanes[5];
    far.normal = -data.viewDirection;
    // With this term alone the plane passes through the camera; adding a distance moves it that
    // far ahead. For a camera at z = 10 looking along +z the base is 10, and a shadow distance of
    // 50 gives 60, putting the plane at z = 60.
    data.farPlaneBase = -Dot(far.normal, data.cameraPosition);
    far.distance = data.farPlaneBase + data.shadowDistance;
    // Copied after the far plane is rebuilt, so both sets share its normal and differ only in its
    // distance.
    for (int i = 0; i < 6; ++i)
        data.cameraFrustumPlanes[i] = data.shadowFrustumPlanes[i];
    data.cameraFrustumPlanes[5].distance = data.farPlaneBase + data.farClip;

    if (quality.shadowProjection == 0)
    {
        // Written out again so that a reused struct does not keep an earlier sphere.
        data.useSphereCulling = false;
        data.shadowCullCenter = Vector3f(0, 0, 0);
        data.shadowCullRadius = 1e15f;
        data.shadowCullSquaredRadius = 1e30f;
    }
    else
    {
        const float offset = CalculateShadowSphereOffset(data.isOrthographic, data.fieldOfView);
        data.useSphereCulling = true;
        data.shadowCullCenter = data.cameraPosition + data.viewDirection * (offset * data.shadowDistance);
        // Offset and radius add up to the shadow distance, so the sphere ends exactly there
        // straight ahead. At 60 degrees and a distance of 150, the centre lies 40 ahead and the
        // radius is 110, which also covers 70 behind the camera.
        data.shadowCullRadius = data.shadowDistance * (1.0f - offset);
        data.shadowCullSquaredRadius = data.shadowCullRadius * data.shadowCullRadius;
    }

    for (int i = 0; i < 32; ++i)
        data.layerCullDistances[i] = camera.GetLayerCullDistance(i);
    data.layerCullSpherical = camera.GetLayerCullSpherical();
    data.replacementShader = replaceData.replacementShader;
    data.replacementTag = replaceData.replacementTag;
    // Only the pointer is kept, and it may be null; the parameters must outlive every use of it
    // through data.
    data.cameraCullParameters = cullParameters;
}
