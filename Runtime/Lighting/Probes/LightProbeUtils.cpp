#include "Runtime/Lighting/Probes/LightProbeUtils.h"

#include <cmath>

namespace
{
// Twice the signed area of (p, a, b) over two kept coordinates.
float ProjectedArea2D(float p1, float p2, float a1, float a2, float b1, float b2)
{
    return (p1 - a1) * (a2 - b2) - (a1 - b1) * (p2 - a2);
}
} // namespace

Vector3f LightProbeUtils::BarycentricCoordinates3DTriangle(const Vector3f tri[3], const Vector3f& p)
{
    const Vector3f m = Cross(tri[1] - tri[0], tri[2] - tri[0]);
    const float ax = std::fabs(m.x), ay = std::fabs(m.y), az = std::fabs(m.z);

    int first, second; // the kept coordinates, in their order
    float normalComponent;
    if (ax >= az && ax >= ay)
    {
        first = 1;
        second = 2;
        normalComponent = m.x;
    }
    else if (ay >= az && ay >= ax)
    {
        first = 0;
        second = 2;
        normalComponent = -m.y;
    }
    else
    {
        first = 0;
        second = 1;
        normalComponent = m.z;
    }
    // A degenerate triangle has no plane to project on: the corners share the point evenly rather
    // than dividing by zero.
    if (normalComponent == 0.0f || !std::isfinite(normalComponent))
        return Vector3f(1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f);
    const float scale = 1.0f / normalComponent;

    const float u = ProjectedArea2D(p[first], p[second], tri[1][first], tri[1][second], tri[2][first], tri[2][second]) * scale;
    const float v = ProjectedArea2D(p[first], p[second], tri[2][first], tri[2][second], tri[0][first], tri[0][second]) * scale;
    return Vector3f(u, v, 1.0f - u - v);
}

void LightProbeUtils::RemoveDuplicateLightProbePositions(const Vector3f* positions, int count, dynamic_array<Vector3f>& out)
{
    // Emptied with its memory freed when it owns it.
    dynamic_array<Vector3f> emptied(out.get_memory_label());
    out.swap(emptied);
    const float kMinSquaredDistance = 0.0025000002f;
    for (int i = 0; i < count; ++i)
    {
        bool duplicate = false;
        for (int j = 0; j < i && !duplicate; ++j)
            duplicate = SqrMagnitude(positions[i] - positions[j]) < kMinSquaredDistance;
        if (!duplicate)
            out.push_back(positions[i]);
    }
}
