/*
 * Estimates how much surface lies under one unit of uv area, from the triangles of a mesh. The
 * full ApproximateUVDistribution collects triangles, places positions and scales uvs into
 * temporary arrays, and derives an area threshold from the spread of triangle areas. It then drops
 * triangles with short edges, thin angles, or too little area in space or uv, and combines the
 * remaining ratios into their mean plus the deviation above it. GetDefaultMetric supplies the
 * answer when no ratio is usable. The edge-length functions offer a separate measure for a single
 * triangle.
 */
#include "Runtime/Meshes/UVDistributionMetric.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"

namespace
{
float Length2(const Vector2f& a, const Vector2f& b)
{
    const float x = a.x - b.x, y = a.y - b.y;
    return std::sqrt(x * x + y * y);
}

// Half the absolute cross product, so mirrored uvs give the same positive area. Corners (0,0),
// (2,0) and (0,3) give 0.5 * 6 = 3.
float UVArea(const Vector2f& uv0, const Vector2f& uv1, const Vector2f& uv2)
{
    const float ax = uv1.x - uv0.x, ay = uv1.y - uv0.y, bx = uv2.x - uv0.x, by = uv2.y - uv0.y;
    return 0.5f * std::fabs(ax * by - ay * bx);
}
} // namespace

float AverageOfFloats(const float* values, int count)
{
    if (count <= 0)
        return 0.0f;
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += values[i];
    return sum / (float)count;
}

// The mean comes from all values, but the divisor is the number selected. For 1, 2, 6 the mean is
// 3: side 1 selects only 6 and gives sqrt(9 / 1) = 3, side -1 selects 1 and 2 and gives sqrt(5 /
// 2), about 1.58. With nothing selected the result is 0.
float StandardDeviationAroundMean(const float* values, int count, int side)
{
    const float mean = AverageOfFloats(values, count);
    float sum = 0.0f;
    int selected = 0;
    for (int i = 0; i < count; ++i)
    {
        const float v = values[i];
        if (side == 0 || (side < 0 && v < mean) || (side > 0 && v > mean))
        {
            sum += (v - mean) * (v - mean);
            ++selected;
        }
    }
    return selected ? std::sqrt(sum / (float)selected) : 0.0f;
}

// Law of cosines: the angle in radians between sides a and b, opposite c. Sides 3, 4, 5 give
// acos(0), a right angle. Both a and b must be non-zero because their product is the divisor.
float AngleFromSideLengths(float a, float b, float c)
{
    // Rounding can put the cosine of a flat triangle just past 1.
    return std::acos(std::min(1.0f, std::max(-1.0f, (a * a + b * b - c * c) / (2.0f * a * b))));
}

// Squaring makes the length ratio comparable to an area ratio: an edge 6 long that spans 2 in uv
// gives 9. An edge under 0.001 in either space gives 0, so it cannot win the maximum in
// EvalTriUVUsingEdgeLen.
float EdgeLengthRatioSquared(const Vector3f& pa, const Vector3f& pb, const Vector2f& uva, const Vector2f& uvb)
{
    const float spatial = Magnitude(pa - pb);
    const float uv = Length2(uva, uvb);
    if (spatial < 0.001f || uv < 0.001f)
        return 0.0f;
    const float r = spatial / uv;
    return r * r;
}

float EvalTriUVUsingEdgeLen(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector2f& uv0,
                            const Vector2f& uv1, const Vector2f& uv2, float, float)
{
    return std::max(EdgeLengthRatioSquared(p0, p1, uv0, uv1),
                    std::max(EdgeLengthRatioSquared(p0, p2, uv0, uv2), EdgeLengthRatioSquared(p1, p2, uv1, uv2)));
}

// A uniform scale of 2 gives 2 * 2 * 2 = 8, squared 64. Translation plays no part, since only the
// axes are read.
float GetDefaultMetric(const Matrix4x4f* matrix)
{
    if (matrix == nullptr)
        return 1.0f;
    const float v = Magnitude(matrix->GetAxisX()) * Magnitude(matrix->GetAxisY()) * Magnitude(matrix->GetAxisZ());
    return v * v;
}

float ApproximateUVDistribution(const Mesh& mesh, int uvChannel)
{
    return ApproximateUVDistribution(nullptr, mesh, Vector2f(1, 1), 1e-9f, uvChannel);
}

float ApproximateUVDistribution(const Matrix4x4f* matrix, const Mesh& mesh, const Vector2f& uvScale, float minUVArea,
                                int uvChannel)
{
    const float fallback = GetDefaultMetric(matrix);
    std::vector<uint32_t> triangles;
    for (uint32_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const int topology = mesh.GetSubMesh(s).topology;
        // Other topologies have no surface to measure, so their submeshes add no triangles.
        if (topology == kPrimitiveTriangles || topology == kPrimitiveTriangleStrip || topology == kPrimitiveQuads)
            mesh.AppendTriangles(triangles, s);
    }
    const uint32_t vertexCount = mesh.GetVertexCount();
    StrideIterator<Vector3f> positionIt = mesh.GetVertexBegin();
    StrideIterator<Vector2f> uvIt = mesh.GetUvBegin(uvChannel);
    const size_t T = triangles.size() / 3;
    // Without positions or texture coordinates there is nothing to measure.
    if (T == 0 || positionIt.ptr == nullptr || uvIt.ptr == nullptr)
        return fallback;

    std::vector<Vector3f> positions(vertexCount);
    std::vector<Vector2f> uvs(vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i, ++positionIt, ++uvIt)
    {
        positions[i] = matrix ? matrix->MultiplyPoint3(*positionIt) : *positionIt;
        uvs[i] = Vector2f(uvIt->x * uvScale.x, uvIt->y * uvScale.y);
    }

    std::vector<float> areas(T);
    for (size_t t = 0; t < T; ++t)
    {
        const Vector3f& p0 = positions[triangles[3 * t]];
        areas[t] = 0.5f * Magnitude(Cross(positions[triangles[3 * t + 1]] - p0, positions[triangles[3 * t + 2]] - p0));
    }
    // Largest first: the statistics below use the largest 90 % of the areas.
    std::sort(areas.begin(), areas.end(), std::greater<float>());
    // Integer division drops a tenth rounded down: 25 triangles leave 23, and fewer than ten all
    // stay.
    const int n = (int)(T - T / 10);
    const float mean = AverageOfFloats(areas.data(), n);
    const float below = StandardDeviationAroundMean(areas.data(), n, -1);
    // With mean 5 and deviation 2 the threshold is 3. When the areas hardly vary (deviation under
    // 0.1), or the difference would be 0.001 or less, only the small fixed limit applies.
    const float threshold = ((double)mean - below > 0.001 && (double)below >= 0.1) ? mean - below : 0.001f;

    const float kMinAngle = 0.08726647f;
    std::vector<float> ratios;
    ratios.reserve(n);
    float last = 0.0f;
    for (int t = 0; t < n; ++t)
    {
        last = 0.0f;
        const uint32_t i0 = triangles[3 * t], i1 = triangles[3 * t + 1], i2 = triangles[3 * t + 2];
        const Vector3f& p0 = positions[i0];
        const Vector3f& p1 = positions[i1];
        const Vector3f& p2 = positions[i2];
        const float a = Magnitude(p1 - p0), b = Magnitude(p2 - p0), c = Magnitude(p1 - p2);
        // Must precede the angle tests, which divide by products of these lengths.
        if (a < 0.001f || b < 0.001f || c < 0.001f)
            continue;
        if (AngleFromSideLengths(a, b, c) < kMinAngle || AngleFromSideLengths(a, c, b) < kMinAngle ||
            AngleFromSideLengths(b, c, a) < kMinAngle)
            continue;
        const float area = 0.5f * Magnitude(Cross(p1 - p0, p2 - p0));
        if (area < threshold)
            continue;
        const float uvArea = UVArea(uvs[i0], uvs[i1], uvs[i2]);
        // A positive minUVArea also keeps a triangle with collapsed uvs from causing a division by
        // zero below.
        if (uvArea < minUVArea)
            continue;
        last = area / uvArea;
        if (last > 0.001f)
            ratios.push_back(last);
    }
    // Ratios 1, 2 and 6 give 3 + 3 = 6, so the result leans towards the more stretched triangles.
    // If the list is empty, last is at most 0.001 and the next line returns the fallback.
    const float result = ratios.empty() ? last
                                        : AverageOfFloats(ratios.data(), (int)ratios.size()) +
                                              StandardDeviationAroundMean(ratios.data(), (int)ratios.size(), 1);
    return result > 0.001f ? result : fallback;
}
