#include "Runtime/Camera/Culling/ShadowCullData.h"

#include "Runtime/Foundation/Math/AABB.h"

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

bool IsObjectWithinShadowRange(const ShadowCullData& data, const AABB& box)
{
    const Vector3f& c = box.GetCenter();
    const Vector3f& e = box.GetExtent();
    if (data.useSphereCulling)
    {
        const Vector3f offset = c - data.shadowCullCenter;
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
    const float reach = e.x * (n.x < 0 ? -n.x : n.x) + e.y * (n.y < 0 ? -n.y : n.y) + e.z * (n.z < 0 ? -n.z : n.z);
    return far.GetDistanceToPoint(c) + reach >= 0.0f;
}

float CalculateShadowSphereOffset(bool isOrthographic, float fieldOfView)
{
    if (isOrthographic)
        return 0.4f;
    const float offset = 0.4f * (1.0f - fieldOfView / 180.0f);
    return offset < 0.0f ? 0.0f : (offset > 0.4f ? 0.4f : offset);
}
