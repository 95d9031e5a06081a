/*
 * Checks the frustum code against shapes whose corners, cuts and spheres can be worked out by
 * hand. The local helper turns a perspective projection into eight view-space corners, which feed
 * the portion, bounding sphere and light hull tests. The corner order matters to them: 0 to 3 are
 * the near face and i + 4 is the far corner behind i, so edges and diagonals are addressed by
 * index.
 */
#include "MathTestHelpers.h"

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Frustum.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Plane.h"

namespace
{
const Vector3f kClipCube[8] = {Vector3f(-1, -1, -1), Vector3f(1, -1, -1), Vector3f(1, 1, -1), Vector3f(-1, 1, -1),
                               Vector3f(-1, -1, 1),  Vector3f(1, -1, 1),  Vector3f(1, 1, 1),  Vector3f(-1, 1, 1)};

// Inverting the projection maps the clip cube back to view space, where the camera looks down -z.
// ASSERT_TRUE can be used only in a function returning void, so the corners go out through the
// parameter.
void PerspectiveCorners(Vector3f corners[8], float fov = 60.0f, float zNear = 1.0f, float zFar = 10.0f)
{
    Matrix4x4f proj, inv;
    proj.SetPerspective(fov, 1.0f, zNear, zFar);
    ASSERT_TRUE(InvertMatrix4x4_Full(proj.m_Data, inv.m_Data));
    GetFrustumPoints(inv, corners);
}
} // namespace

TEST(MathFrustum, CornersAndPortions)
{
    Vector3f corners[8];
    GetFrustumPoints(Matrix4x4f::identity, corners);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(corners[i], kClipCube[i]) << i;

    PerspectiveCorners(corners);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(corners[i].z, -1.0f, 1e-5f);      // near plane
        EXPECT_NEAR(corners[i + 4].z, -10.0f, 1e-4f); // far plane, behind corner i
        // The edges run through the eye at the origin, so a far corner is its near corner scaled
        // by zFar / zNear = 10.
        EXPECT_VEC3_NEAR(corners[i + 4], corners[i] * 10.0f, 1e-3f);
    }
    Vector3f portion[8];
    GetFrustumPortion(corners, 0.0f, 1.0f, portion);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(portion[i], corners[i]);
    // Both fractions run along the edge from near to far corner: 0.5 lies at depth 1 + 9 * 0.5 =
    // 5.5 and 0.75 at 7.75.
    GetFrustumPortion(corners, 0.5f, 0.75f, portion);
    EXPECT_VEC3_NEAR(portion[2], Lerp(corners[2], corners[6], 0.5f), 1e-6f);
    EXPECT_VEC3_NEAR(portion[6], Lerp(corners[2], corners[6], 0.75f), 1e-6f);
}

TEST(MathFrustum, ClipPolygonByPlane)
{
    const Plane keepPositiveX(1, 0, 0, 0);
    Vector3f out[8], cuts[8];
    uint8_t outCount = 99;
    int cutCount = 0;

    const Vector3f triangle[3] = {Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(1, 1, 0)};
    EXPECT_TRUE(ClipPolysByPlane(3, triangle, keepPositiveX, outCount, out, cutCount, cuts));
    ASSERT_EQ(outCount, 3);
    EXPECT_EQ(out[0], triangle[1]); // starts from the second vertex
    EXPECT_EQ(out[2], triangle[0]);
    EXPECT_EQ(cutCount, 0);

    const Vector3f behind[3] = {Vector3f(-1, 0, 0), Vector3f(-2, 0, 0), Vector3f(-1, 1, 0)};
    EXPECT_FALSE(ClipPolysByPlane(3, behind, keepPositiveX, outCount, out, cutCount, cuts));
    EXPECT_EQ(outCount, 0);

    const Vector3f square[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
    // Two edges cross x = 0. Each crossing goes into both lists, so the two kept corners and the
    // two cuts make four vertices.
    EXPECT_TRUE(ClipPolysByPlane(4, square, keepPositiveX, outCount, out, cutCount, cuts));
    ASSERT_EQ(outCount, 4);
    ASSERT_EQ(cutCount, 2);
    EXPECT_VEC3_NEAR(cuts[0], Vector3f(0, -1, 0), 1e-6f);
    EXPECT_VEC3_NEAR(cuts[1], Vector3f(0, 1, 0), 1e-6f);
    for (int i = 0; i < 4; ++i)
        EXPECT_GE(out[i].x, 0.0f);

    // Two points don't make a polygon: the call fails although both lie in front, and the count
    // left at 5 is still reset.
    const Vector3f line[2] = {Vector3f(1, 0, 0), Vector3f(2, 0, 0)};
    outCount = 5;
    EXPECT_FALSE(ClipPolysByPlane(2, line, keepPositiveX, outCount, out, cutCount, cuts));
    EXPECT_EQ(outCount, 0);
}

TEST(MathFrustum, HullBoundsStayInsideClipRange)
{
    // A quad far wider than the view, in front of the camera, plus one behind it that the plane removes.
    const Vector3f polys[8] = {Vector3f(-100, -100, -5), Vector3f(100, -100, -5), Vector3f(100, 100, -5), Vector3f(-100, 100, -5),
                               Vector3f(-1, -1, 5),      Vector3f(1, -1, 5),      Vector3f(1, 1, 5),      Vector3f(-1, 1, 5)};
    const uint8_t counts[2] = {4, 4};
    Matrix4x4f proj;
    proj.SetPerspective(90.0f, 1.0f, 1.0f, 10.0f);
    Plane inFront(0, 0, -1, -1); // keeps z <= -1
    MinMaxAABB bounds;
    // The polygons lie one after another in polys, and counts says how many vertices each takes.
    // With a 90 degree view, x = 100 at depth 5 projects to 20, so the expected bounds of 1 come
    // from limiting x and y to the clip range.
    CalcHullBounds(polys, counts, 2, inFront, proj, bounds);
    EXPECT_EQ(bounds.m_Min.x, -1.0f);
    EXPECT_EQ(bounds.m_Min.y, -1.0f);
    EXPECT_EQ(bounds.m_Max.x, 1.0f);
    EXPECT_EQ(bounds.m_Max.y, 1.0f);
    Vector3f clip;
    proj.PerspectiveMultiplyPoint3(Vector3f(0, 0, -5), clip);
    EXPECT_NEAR(bounds.m_Min.z, clip.z, 1e-5f); // z is not clamped
    EXPECT_NEAR(bounds.m_Max.z, clip.z, 1e-5f);

    MinMaxAABB small;
    const Vector3f quad[4] = {Vector3f(-1, -1, -4), Vector3f(1, -1, -4), Vector3f(1, 1, -4), Vector3f(-1, 1, -4)};
    CalcHullBounds(quad, counts, 1, inFront, proj, small);
    proj.PerspectiveMultiplyPoint3(Vector3f(1, 1, -4), clip);
    EXPECT_VEC3_NEAR(small.m_Max, clip, 1e-6f);
    EXPECT_NEAR(small.m_Max.x, 0.25f, 1e-6f);
}

TEST(MathFrustum, BoundingSpheres)
{
    // A regular tetrahedron around (1, 2, 3).
    const Vector3f c(1, 2, 3);
    // Each offset has length sqrt(3), so c is the centre of the sphere through all four.
    const Vector3f pts[4] = {c + Vector3f(1, 1, 1), c + Vector3f(1, -1, -1), c + Vector3f(-1, 1, -1), c + Vector3f(-1, -1, 1)};
    Vector3f centre;
    float radius;
    CalculateSphereFrom4Points(pts, centre, radius);
    EXPECT_VEC3_NEAR(centre, c, 1e-4f);
    EXPECT_NEAR(radius, std::sqrt(3.0f), 1e-4f);

    // Coplanar points: an enclosing sphere instead of a division by zero.
    const Vector3f flat[4] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(2, 2, 0), Vector3f(0, 2, 0)};
    CalculateSphereFrom4Points(flat, centre, radius);
    EXPECT_TRUE(IsFinite(centre) && std::isfinite(radius));
    for (const Vector3f& p : flat)
        EXPECT_LE(Magnitude(p - centre), radius + 1e-5f);

    // A wide symmetric frustum: the far diagonal C-D spans everything.
    Vector3f corners[8];
    PerspectiveCorners(corners, 120.0f, 1.0f, 10.0f);
    CalculateBoundingSphereFromFrustumPoints(corners, centre, radius);
    // Corners 5 and 7 are opposite on the far face, so the sphere is centred at depth 10 with a
    // radius of about 24.5. The near corners are about 9.3 from there and need no larger sphere.
    EXPECT_VEC3_NEAR(centre, (corners[5] + corners[7]) * 0.5f, 1e-5f);
    EXPECT_NEAR(radius, Magnitude(corners[5] - corners[7]) * 0.5f, 1e-5f);

    // A shallow wide slice needs the sphere through four corners; it still holds all eight.
    Vector3f slice[8];
    GetFrustumPortion(corners, 0.0f, 0.05f, slice);
    CalculateBoundingSphereFromFrustumPoints(slice, centre, radius);
    for (const Vector3f& p : slice)
        EXPECT_LE(Magnitude(p - centre), radius * 1.0001f + 1e-4f);
}

TEST(MathFrustum, SpotLightBounds)
{
    Matrix4x4f light;
    light.SetTR(Vector3f(1, 2, 3), Quaternionf::identity());
    Vector3f bounds[5];
    // Range 10 divided by 2 gives half a side of 5, so the base at z = 3 + 10 = 13 reaches 5 to
    // each side of x = 1 and y = 2. The apex comes first.
    CalculateSpotLightBounds(10.0f, 2.0f, light, bounds);
    EXPECT_EQ(bounds[0], Vector3f(1, 2, 3));
    EXPECT_VEC3_NEAR(bounds[1], Vector3f(-4, -3, 13), 1e-6f);
    EXPECT_VEC3_NEAR(bounds[2], Vector3f(6, -3, 13), 1e-6f);
    EXPECT_VEC3_NEAR(bounds[3], Vector3f(6, 7, 13), 1e-6f);
    EXPECT_VEC3_NEAR(bounds[4], Vector3f(-4, 7, 13), 1e-6f);
}

TEST(MathFrustum, FocusedLightHull)
{
    Vector3f corners[8];
    PerspectiveCorners(corners, 60.0f, 1.0f, 10.0f);
    const Vector3f lightDir = Normalize(Vector3f(0.3f, -1, 0.2f));

    // Scene bounds enclosing the whole frustum: the six faces, each vertex then its exit point.
    MinMaxAABB scene(Vector3f(-20, -20, -20), Vector3f(20, 20, 20));
    dynamic_array<Vector3f> points;
    points.push_back(Vector3f(7, 7, 7)); // appended after existing content
    CalculateFocusedLightHull(corners, lightDir, scene, points);
    // Six faces of four vertices, each followed by its exit point, make 48 entries after the one
    // already there.
    ASSERT_EQ(points.size(), 1u + 48u);
    EXPECT_EQ(points[0], Vector3f(7, 7, 7));
    // Each of the six clipping passes starts one vertex later: face (0, 1, 2, 3) comes out from 2.
    EXPECT_VEC3_NEAR(points[1], corners[2], 1e-6f);
    for (size_t i = 1; i < points.size(); i += 2)
    {
        const Vector3f& v = points[i];
        const Vector3f& exit = points[i + 1];
        // The exit lies on the bounds, back along the light direction.
        Vector3f step = v - exit;
        // A dot product of 1 means that the way from the exit to the vertex follows the light
        // direction.
        EXPECT_NEAR(Dot(Normalize(step), lightDir), 1.0f, 1e-4f);
        bool onFace = false;
        for (int a = 0; a < 3; ++a)
            onFace |= std::fabs(exit[a] - scene.m_Min[a]) < 1e-3f || std::fabs(exit[a] - scene.m_Max[a]) < 1e-3f;
        EXPECT_TRUE(onFace);
    }

    // Disjoint bounds leave the output alone.
    dynamic_array<Vector3f> none;
    CalculateFocusedLightHull(corners, lightDir, MinMaxAABB(Vector3f(100, 100, 100), Vector3f(110, 110, 110)), none);
    EXPECT_EQ(none.size(), 0u);

    // Bounds cutting the frustum: every kept vertex lies inside both.
    MinMaxAABB cut(Vector3f(-2, -2, -6), Vector3f(2, 2, 0));
    dynamic_array<Vector3f> hull;
    CalculateFocusedLightHull(corners, lightDir, cut, hull);
    // Without this an empty hull would pass the loop below unnoticed.
    ASSERT_GT(hull.size(), 0u);
    MinMaxAABB grown = cut;
    // The margin takes up rounding, since clipped vertices and exit points can lie right on the
    // bounds.
    grown.Expand(1e-3f);
    for (size_t i = 0; i < hull.size(); ++i)
        EXPECT_TRUE(grown.IsInside(hull[i])) << i;
}
