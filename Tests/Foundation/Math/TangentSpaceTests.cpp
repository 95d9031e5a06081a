/*
 * Checks that CreateTangentSpaceTangents builds one frame per vertex from positions, texture
 * coordinates, normals and triangle indices. Column 0 of a frame is the direction in which U
 * grows, column 1 the direction of V, and column 2 the vertex normal. The tests start with plain
 * and rotated mappings, go on to a mirrored one, and end with input that yields no direction,
 * where a fallback or a finite frame is expected.
 */
#include "MathTestHelpers.h"

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/TangentSpace.h"
#include "Runtime/Foundation/Math/Vector2.h"

TEST(MathTangentSpace, UnitTriangleAndScaledCoordinates)
{
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    const Vector3f normals[3] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    const uint32_t triangle[3] = {0, 1, 2};
    for (float scale : {1.0f, 2.0f})
    {
        // Doubling the coordinates halves the distance covered per unit of U and V but not its
        // direction, so both scales must give the same unit vectors.
        const Vector2f uvs[3] = {Vector2f(0, 0), Vector2f(scale, 0), Vector2f(0, scale)};
        Matrix3x3f out[3];
        CreateTangentSpaceTangents(positions, uvs, normals, out, 3, triangle, 1);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_VEC3_NEAR(out[i].GetColumn(0), Vector3f(1, 0, 0), 1e-6f);
            EXPECT_VEC3_NEAR(out[i].GetColumn(1), Vector3f(0, 1, 0), 1e-6f);
            EXPECT_EQ(out[i].GetColumn(2), normals[i]);
        }
    }
}

TEST(MathTangentSpace, DirectionsFollowTheMapping)
{
    // U grows along -y and V along +x: a rotated mapping on a quad of two triangles.
    const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(2, 2, 0), Vector3f(0, 2, 0)};
    // From vertex 0 to 1 the position moves along +x while V goes from 0 to 1. From vertex 0 to 3
    // it moves along +y while U drops from 1 to 0, so U grows along -y.
    const Vector2f uvs[4] = {Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1), Vector2f(0, 0)};
    const Vector3f n(0, 0, 3); // passed through untouched, not normalised
    const Vector3f normals[4] = {n, n, n, n};
    // Vertices 0 and 2 belong to both triangles, so their frames combine two contributions; these
    // agree because the mapping is the same across the quad.
    const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    Matrix3x3f out[4];
    CreateTangentSpaceTangents(positions, uvs, normals, out, 4, triangles, 2);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_VEC3_NEAR(out[i].GetColumn(0), Vector3f(0, -1, 0), 1e-6f);
        EXPECT_VEC3_NEAR(out[i].GetColumn(1), Vector3f(1, 0, 0), 1e-6f);
        EXPECT_EQ(out[i].GetColumn(2), n);
    }

    // A mirrored mapping keeps the accumulated V direction: a left-handed frame.
    const Vector2f mirrored[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, -1), Vector2f(0, -1)};
    CreateTangentSpaceTangents(positions, mirrored, normals, out, 4, triangles, 2);
    EXPECT_VEC3_NEAR(out[0].GetColumn(1), Vector3f(0, -1, 0), 1e-6f);
    // The tangent is (1, 0, 0) and the binormal (0, -1, 0), so their cross product is (0, 0, -1)
    // and points against the normal. Deriving the binormal from normal and tangent instead would
    // lose this mirroring.
    EXPECT_LT(Dot(Cross(out[0].GetColumn(0), out[0].GetColumn(1)), n), 0.0f);
}

TEST(MathTangentSpace, FallbacksForDegenerateAndUnusedVertices)
{
    const Vector3f positions[5] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 0), Vector3f(5, 5, 5)};
    // Vertices 0 to 2 share one coordinate, so their triangle has no U or V direction. Vertices 3
    // and 4 are in no triangle at all.
    const Vector2f uvs[5] = {Vector2f(0.5f, 0.5f), Vector2f(0.5f, 0.5f), Vector2f(0.5f, 0.5f), Vector2f(0, 0), Vector2f(0, 0)};
    const Vector3f normals[5] = {Vector3f(1, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    const uint32_t triangles[3] = {0, 1, 2}; // all coordinates equal: contributes nothing
    Matrix3x3f out[5];
    CreateTangentSpaceTangents(positions, uvs, normals, out, 5, triangles, 1);
    // Binormal (0, 1, 0); tangent NormalizeRobust(Cross(binormal, normal)).
    EXPECT_VEC3_NEAR(out[0].GetColumn(1), Vector3f(0, 1, 0), 0);
    // The fallback tangent depends on the normal: (0, 1, 0) x (1, 0, 0) = (0, 0, -1) here, while
    // the normal (0, 0, 1) of vertex 4 gives (1, 0, 0).
    EXPECT_VEC3_NEAR(out[0].GetColumn(0), NormalizeRobust(Cross(Vector3f(0, 1, 0), Vector3f(1, 0, 0))), 0);
    EXPECT_VEC3_NEAR(out[4].GetColumn(0), Vector3f(1, 0, 0), 0); // never referenced
    EXPECT_VEC3_NEAR(out[4].GetColumn(1), Vector3f(0, 1, 0), 0);
}

TEST(MathTangentSpace, BadTrianglesDoNotCorruptFrames)
{
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    const Vector2f uvs[3] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)};
    const Vector3f normals[3] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    // An index past the vertex count is skipped instead of read out of bounds.
    const uint32_t triangles[6] = {0, 1, 7, 0, 1, 2};
    Matrix3x3f out[3];
    CreateTangentSpaceTangents(positions, uvs, normals, out, 3, triangles, 2);
    EXPECT_VEC3_NEAR(out[0].GetColumn(0), Vector3f(1, 0, 0), 1e-6f);

    // Collinear positions with valid coordinates would give NaN directions: skipped, frame stays finite.
    const Vector3f line[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0)};
    // The line has length but no area, although its coordinates span a proper triangle. A check of
    // the coordinates alone would let it through.
    const uint32_t tri[3] = {0, 1, 2};
    CreateTangentSpaceTangents(line, uvs, normals, out, 3, tri, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(IsFinite(out[i].GetColumn(0)) && IsFinite(out[i].GetColumn(1)));
}
