#pragma once
// Plane as normal and distance: signed distance of p is Dot(normal, p) + distance.
#include "Runtime/Foundation/Math/Vector3.h"

struct Matrix4x4f;

class Plane
{
public:
    Vector3f normal;
    float distance;

    Plane() : normal(0.0f, 0.0f, 0.0f), distance(0.0f) {}
    Plane(float a, float b, float c, float d) : normal(a, b, c), distance(d) {}
    Plane(const Vector3f& n, float d) : normal(n), distance(d) {}

    void Set(float a, float b, float c, float d) { normal.Set(a, b, c); distance = d; }
    const Vector3f& GetNormal() const { return normal; }

    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
    bool GetSide(const Vector3f& p) const { return GetDistanceToPoint(p) > 0.0f; }
    void SetNormalAndPosition(const Vector3f& n, const Vector3f& p)
    {
        normal = n;
        distance = -Dot(n, p);
    }
    void Set3Points(const Vector3f& a, const Vector3f& b, const Vector3f& c)
    {
        normal = Normalize(Cross(b - a, c - a));
        distance = -Dot(normal, a);
    }
    // No guard against a zero normal.
    void NormalizeUnsafe()
    {
        float inv = 1.0f / Magnitude(normal);
        normal *= inv;
        distance *= inv;
    }
    void NormalizeRobust()
    {
        float invLength;
        normal = ::NormalizeRobust(normal, invLength);
        distance *= invLength;
    }
};

// Left, right, bottom, top, near, far; the normals point into the frustum.
void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[6]);

enum FrustumPlaneIndex
{
    kPlaneFrustumLeft = 0,
    kPlaneFrustumRight = 1,
    kPlaneFrustumBottom = 2,
    kPlaneFrustumTop = 3,
    kPlaneFrustumNear = 4,
    kPlaneFrustumFar = 5,
    kPlaneFrustumNum = 6
};
