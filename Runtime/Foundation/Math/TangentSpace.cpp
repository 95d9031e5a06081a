/*
 * Builds a frame per vertex in two passes. The first finds the directions in which U and V grow
 * across each triangle and adds them, as unit vectors, to the sums of its three corners. The
 * second normalises the sums and joins them with the given normals, substituting a tangent where
 * the sum nearly vanishes.
 */
#include "Runtime/Foundation/Math/TangentSpace.h"

#include <vector>
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"

void CreateTangentSpaceTangents(const Vector3f* positions, const Vector2f* uvs, const Vector3f* normals,
                                Matrix3x3f* out, size_t vertexCount, const uint32_t* triangles, size_t triangleCount)
{
    std::vector<Vector3f> tangents(vertexCount, Vector3f(0.0f, 0.0f, 0.0f));
    std::vector<Vector3f> binormals(vertexCount, Vector3f(0.0f, 0.0f, 0.0f));

    for (size_t tri = 0; tri < triangleCount; ++tri)
    {
        uint32_t i0 = triangles[tri * 3], i1 = triangles[tri * 3 + 1], i2 = triangles[tri * 3 + 2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
            continue;
        const Vector3f& p0 = positions[i0];
        Vector3f e1 = positions[i1] - p0;
        Vector3f e2 = positions[i2] - p0;
        float u0 = uvs[i0].x, v0 = uvs[i0].y;
        float du1 = uvs[i1].x - u0, dv1 = uvs[i1].y - v0;
        float du2 = uvs[i2].x - u0, dv2 = uvs[i2].y - v0;
        float det = du1 * dv2 - du2 * dv1;
        // The determinant is twice the triangle's signed area in texture space; near zero the
        // mapping cannot be inverted. The limit is absolute, so a right triangle with UV sides of
        // 0.0005 (2.5e-7) is skipped.
        if (std::fabs(det) < 1e-6f)
            continue;

        // The point of the triangle's plane that carries texture coordinates (u, v).
        auto pointAt = [&](float u, float v) {
            // Solves for the edge weights a and b by Cramer's rule. With UV edges (1, 0) and (0,
            // 1) from a corner at (0, 0), they are simply u and v.
            float a = ((u - u0) * dv2 - (v - v0) * du2) / det;
            float b = ((v - v0) * du1 - (u - u0) * dv1) / det;
            return p0 + e1 * a + e2 * b;
        };
        Vector3f origin = pointAt(0.0f, 0.0f);
        Vector3f t = pointAt(1.0f, 0.0f) - origin;
        Vector3f b = pointAt(0.0f, 1.0f) - origin;
        t = Normalize(t);
        b = Normalize(b);
        // Collinear positions give zero-length directions; such a triangle must not poison its
        // vertices' sums with NaN.
        if (!IsFinite(t) || !IsFinite(b))
            continue;

        uint32_t indices[3] = {i0, i1, i2};
        for (uint32_t index : indices)
        {
            tangents[index] += t;
            binormals[index] += b;
        }
    }

    for (size_t i = 0; i < vertexCount; ++i)
    {
        // The binormal comes first because the tangent fallback needs it. A vertex without usable
        // triangles gets (0, 1, 0) here, and with normal (0, 0, 1) its tangent becomes (1, 0, 0).
        Vector3f binormal = NormalizeRobust(binormals[i]);
        Vector3f tangent = tangents[i];
        if (SqrMagnitude(tangent) < 1e-4f)
            tangent = Cross(binormal, normals[i]);
        tangent = NormalizeRobust(tangent);
        out[i].SetBasis(tangent, binormal, normals[i]);
    }
}
