#pragma once
// Geometric helpers of the probe system: a point's barycentric weights against a triangle (the
// outer cells of the probe mesh) and the removal of near-duplicate probe positions.
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"

namespace LightProbeUtils
{
// The weights (u, v, w) of tri[0], tri[1] and tri[2], from projected areas in the plane that drops
// the largest axis of the triangle's normal. A point off the triangle's plane gets the weights of
// the point moved along that axis onto it. A degenerate triangle (zero normal) gives equal weights.
Vector3f BarycentricCoordinates3DTriangle(const Vector3f tri[3], const Vector3f& p);

// Appends each position unless an earlier input position (kept or not) lies closer than 0.05.
void RemoveDuplicateLightProbePositions(const Vector3f* positions, int count, dynamic_array<Vector3f>& out);
} // namespace LightProbeUtils
