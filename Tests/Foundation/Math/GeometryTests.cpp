/*
 * Checks the box, plane, ray, sphere, rectangle and overlap routines against hand-worked values
 * and, for culling and transformed boxes, against slower reference answers computed here. The
 * random tests draw from a seeded generator, compute the reference first, and skip samples too
 * close to the decision boundary, where rounding could pick either answer. Frustum planes face
 * inward throughout, so a box is culled once all its corners have a negative distance to some
 * selected plane. Many cases sit exactly on a face, edge or radius, because they pin down whether
 * touching counts.
 */
#include "MathTestHelpers.h"

#include <vector>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Intersection.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Plane.h"
#include "Runtime/Foundation/Math/Ray.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Sphere.h"
#include "Runtime/Foundation/Math/Vector2.h"

namespace
{
// Largest signed distance of the box's eight corners: the brute-force plane test.
float MaxCornerDistance(const AABB& box, const Plane& p)
{
    // If even the farthest corner along the normal has a negative distance, the whole box is
    // behind the plane. The frustum tests therefore compare this result with zero.
    Vector3f corners[8];
    box.CalculateVertices(corners);
    // Starts at minus infinity so that the first corner replaces it even when every distance is
    // negative.
    float best = -Vector3f::infinity;
    for (const Vector3f& c : corners)
        best = std::max(best, p.GetDistanceToPoint(c));
    return best;
}

// Fills six world-space planes. They are extracted from projection times view, so boxes can be
// tested without first being moved into camera space.
void ViewFrustumPlanes(Plane planes[6])
{
    Matrix4x4f proj, view, viewProj;
    proj.SetPerspective(70.0f, 1.5f, 0.5f, 200.0f);
    // The view matrix is the inverse of the camera's placement. The quaternion has a squared
    // length of about 0.991, so it is normalized before it is used as a rotation.
    view.SetTRInverse(Vector3f(3, 2, 10), NormalizeSafe(Quaternionf(0.1f, 0.2f, 0.0f, 0.97f)));
    // The projection stands on the left because it applies after the view. Swapping the factors
    // would give planes for a different volume.
    viewProj = proj * view;
    ExtractProjectionPlanes(viewProj, planes);
}
} // namespace

TEST(MathGeometry, BoxBasics)
{
    // Centre (1,2,3) with half-sizes (1,1,2) spans (0,1,1) to (2,3,5). Those two corners are the
    // numbers expected in the rest of this test.
    AABB box(Vector3f(1, 2, 3), Vector3f(1, 1, 2));
    EXPECT_TRUE(box.IsInside(Vector3f(2, 3, 5)));  // on a corner
    EXPECT_FALSE(box.IsInside(Vector3f(2.0001f, 2, 3)));
    MinMaxAABB mm(box);
    EXPECT_EQ(mm.m_Min, Vector3f(0, 1, 1));
    EXPECT_EQ(mm.m_Max, Vector3f(2, 3, 5));
    EXPECT_TRUE(mm.IsInside(Vector3f(0, 1, 1)));
    EXPECT_FALSE(mm.IsInside(Vector3f(0, 1, 0.999f)));
    AABB back(mm);
    EXPECT_EQ(back, box);

    Vector3f v[8];
    box.CalculateVertices(v);
    EXPECT_EQ(v[0], Vector3f(0, 1, 1));
    EXPECT_EQ(v[1], Vector3f(2, 1, 1)); // bit 0: +x
    EXPECT_EQ(v[2], Vector3f(0, 3, 1)); // bit 1: +y
    EXPECT_EQ(v[4], Vector3f(0, 1, 5)); // bit 2: +z
    EXPECT_EQ(v[7], Vector3f(2, 3, 5));
    // The two box types number their corners differently: index 2 is (0,3,1) for AABB but (2,3,1)
    // here. An index table written for one does not fit the other.
    mm.CalculateVertices(v); // around the bottom, then the top
    EXPECT_EQ(v[2], Vector3f(2, 3, 1));
    EXPECT_EQ(v[3], Vector3f(0, 3, 1));
    EXPECT_EQ(v[6], Vector3f(2, 3, 5));
    EXPECT_EQ(v[7], Vector3f(0, 3, 5));

    // A default box is invalid until something is added. The first point then becomes both min and
    // max, with no trace of the starting values.
    MinMaxAABB empty;
    EXPECT_FALSE(empty.IsValid());
    empty.Encapsulate(Vector3f(1, 1, 1));
    EXPECT_TRUE(empty.IsValid());
    EXPECT_EQ(empty.m_Min, empty.m_Max);
    // The point (1,1,1) already lies on the box, so the union is the box itself. Expanding by 0.5
    // then moves max from (2,3,5) to (2.5,3.5,5.5).
    empty.Encapsulate(box);
    EXPECT_EQ(empty.m_Min, Vector3f(0, 1, 1));
    empty.Expand(0.5f);
    EXPECT_EQ(empty.m_Max, Vector3f(2.5f, 3.5f, 5.5f));
    MinMaxAABB inverted(Vector3f(1, 1, 1), Vector3f(0, 0, 0));
    EXPECT_TRUE(inverted.IsValid()); // min is not compared with max

    AABB grow(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // The x range grows from [-1,1] to [-1,3], which is centre 1 and half-size 2. The y and z
    // ranges already hold the point and stay as they were.
    grow.SlowLossyEncapsulate(Vector3f(3, 0, 0));
    EXPECT_EQ(grow, AABB(Vector3f(1, 0, 0), Vector3f(2, 1, 1)));
    EXPECT_EQ(AABB::zero, AABB(Vector3f::zero, Vector3f::zero));

    // The inner box comes first and the outer one second. Equal bounds count as contained, while a
    // max z of 5.01 against 5 does not.
    EXPECT_TRUE(IsContainedInAABB(MinMaxAABB(Vector3f(0, 1, 1), Vector3f(2, 3, 5)), mm)); // touching faces
    EXPECT_FALSE(IsContainedInAABB(MinMaxAABB(Vector3f(0, 1, 1), Vector3f(2, 3, 5.01f)), mm));
}

TEST(MathGeometry, ClosestPointAndDistance)
{
    // The closest point is the query clamped to the box on each axis, here to ±1, ±2 and ±3. The
    // squared distance sums the squares of what the clamp removed.
    AABB box(Vector3f(0, 0, 0), Vector3f(1, 2, 3));
    Vector3f out;
    // Starts at an impossible value, so the zero expected below shows that the function wrote its
    // output.
    float sqr = -1;
    CalculateClosestPoint(Vector3f(1, 2, 0), box, out, sqr); // on the boundary
    EXPECT_EQ(out, Vector3f(1, 2, 0));
    EXPECT_EQ(sqr, 0.0f);
    // A point inside the box is its own closest point.
    CalculateClosestPoint(Vector3f(0.5f, 0, 0), box, out, sqr);
    EXPECT_EQ(out, Vector3f(0.5f, 0, 0));
    // x is clamped from 4 to 1 and y from -6 to -2, while z stays at 1. The removed parts, 3 and
    // 4, give 9 + 16.
    CalculateClosestPoint(Vector3f(4, -6, 1), box, out, sqr);
    EXPECT_EQ(out, Vector3f(1, -2, 1));
    EXPECT_FLOAT_EQ(sqr, 9 + 16);
    EXPECT_FLOAT_EQ(CalculateSqrDistance(Vector3f(0, 0, -5), box), 4.0f);
}

TEST(MathGeometry, TransformedBoxesEncloseTheCorners)
{
    MathRandom rnd(31);
    for (int i = 0; i < 100; ++i)
    {
        AABB box(rnd.Vector(-5, 5), rnd.Vector(0, 3));
        Vector3f t = rnd.Vector(-10, 10);
        Quaternionf q = rnd.Rotation();
        Matrix4x4f m;
        // The scale range includes negative factors, so mirrored boxes are covered too. Half-sizes
        // must still come out positive and equal by both routes.
        m.SetTRS(t, q, rnd.Vector(-2, 2));
        AABB fast, slow;
        TransformAABB(box, m, fast);
        TransformAABBSlow(box, m, slow);
        EXPECT_VEC3_NEAR(fast.m_Center, slow.m_Center, 1e-4f);
        EXPECT_VEC3_NEAR(fast.m_Extent, slow.m_Extent, 1e-4f);

        Matrix4x4f tr;
        // The overload taking a position and a quaternion has no scale, so it is compared with a
        // matrix built without one.
        tr.SetTR(t, q);
        AABB byQuat, byMatrix;
        TransformAABB(box, t, q, byQuat);
        TransformAABB(box, tr, byMatrix);
        EXPECT_VEC3_NEAR(byQuat.m_Center, byMatrix.m_Center, 1e-4f);
        EXPECT_VEC3_NEAR(byQuat.m_Extent, byMatrix.m_Extent, 1e-4f);

        // The inverse maps back into a box that holds the original.
        AABB inverse;
        // The forward result is an axis-aligned box around the rotated one, so turning it back
        // usually gives something larger than the original. The centre must return, but the
        // half-sizes have just a lower limit, with 1e-4 of slack for rounding.
        InverseTransformAABB(byQuat, t, q, inverse);
        EXPECT_VEC3_NEAR(inverse.m_Center, box.m_Center, 1e-4f);
        for (int k = 0; k < 3; ++k)
            EXPECT_GE(inverse.m_Extent[k], box.m_Extent[k] - 1e-4f);
    }
    Matrix3x3f r;
    // At 45 degrees each of x and y receives cos + sin = 0.7071 + 0.7071 = 1.4142 of the unit
    // half-sizes. The z half-size lies along the axis and stays 1.
    r.SetAxisAngle(Vector3f::zAxis, 3.14159265f / 4);
    EXPECT_VEC3_NEAR(RotateExtents(Vector3f(1, 1, 1), r), Vector3f(1.4142135f, 1.4142135f, 1), 1e-6f);
}

TEST(MathGeometry, PlanesRaysSpheresRects)
{
    Plane p;
    // The plane is y = 2, so a point at y = 3 is at distance 1 whatever its x and z.
    p.SetNormalAndPosition(Vector3f::yAxis, Vector3f(0, 2, 0));
    EXPECT_FLOAT_EQ(p.GetDistanceToPoint(Vector3f(5, 3, 1)), 1.0f);
    EXPECT_FALSE(p.GetSide(Vector3f(0, 2, 0))); // on the plane: not positive
    // The normal follows the order of the points: the edges to the second and third run along +x
    // and +y, and their cross product is +z. Swapping two points would flip it. The plane lies at
    // z = 1 and stores -1, so points on it satisfy dot(normal, point) + distance = 0.
    p.Set3Points(Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(0, 1, 1));
    EXPECT_VEC3_NEAR(p.normal, Vector3f::zAxis, 0);
    EXPECT_FLOAT_EQ(p.distance, -1.0f);
    // Squaring 3e30 overflows a float, so a plain length would be infinite. The true length is
    // 5e30, which leaves (0, 0.6, 0.8) and a distance of 1.
    Plane big(0, 3e30f, 4e30f, 5e30f);
    big.NormalizeRobust();
    EXPECT_VEC3_NEAR(big.normal, Vector3f(0, 0.6f, 0.8f), 1e-6f);
    EXPECT_NEAR(big.distance, 1.0f, 1e-6f);
    // The distance is divided by the normal's length along with the normal, so 4 / 2 gives 2.
    Plane unsafe(0, 0, 2, 4);
    unsafe.NormalizeUnsafe();
    EXPECT_EQ(unsafe.distance, 2.0f);

    Ray ray(Vector3f(0, 0, 0), Vector3f(2, 0, 0)); // need not be unit
    // The closest point on the line is (-5,0,0), leaving 9 + 16 = 25. Measured from the ray's
    // origin it would be 50.
    EXPECT_FLOAT_EQ(ray.SqrDistToPoint(Vector3f(-5, 3, 4)), 25.0f); // the whole line, also behind

    Sphere s;
    const Vector3f points[2] = {Vector3f(10, 0, 0), Vector3f(12, 0, 0)};
    // The radius reaches the farthest point from the origin, here 12. A tight fit around the two
    // points would be centre 11 and radius 1, which is not what this function returns.
    s.Set(points, 2);
    EXPECT_EQ(s.m_Center, Vector3f::zero); // about the origin, callers rely on it
    EXPECT_EQ(s.m_Radius, 12.0f);
    s.Set(points, 0);
    EXPECT_EQ(s.m_Radius, 0.0f);

    RectT<float> r(0, 0, 2, 1);
    EXPECT_TRUE(r.Contains(Vector2f(0, 0)));
    EXPECT_FALSE(r.Contains(Vector2f(2, 0.5f))); // half-open
    EXPECT_FALSE(r.Contains(Vector2f(1, 1)));
    RectT<int> a(0, 0, 10, 10);
    // The second rectangle covers x 5 to 15 and y -5 to 5. The common part is x 5 to 10 and y 0 to
    // 5, stored as a position and a size.
    a.Clamp(RectT<int>(5, -5, 10, 10));
    EXPECT_TRUE(a == RectT<int>(5, 0, 5, 5));
    RectT<int> disjoint(0, 0, 2, 2);
    // Rectangles without a common part give a size of zero, not a negative one.
    disjoint.Clamp(RectT<int>(5, 5, 1, 1));
    EXPECT_EQ(disjoint.width, 0);
    EXPECT_EQ(disjoint.height, 0);
    EXPECT_TRUE(RectT<int>(0, 0, 1, 1) != RectT<int>(0, 0, 1, 2));
}

TEST(MathGeometry, ExtractedPlanesPointInward)
{
    Matrix4x4f proj;
    // No view matrix is involved, so these planes are in camera space, where the camera looks down
    // -z. The probe at z = -10 lies between near = 1 and far = 100 and must be in front of all
    // six.
    proj.SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
    Plane planes[6];
    ExtractProjectionPlanes(proj, planes);
    for (const Plane& p : planes)
    {
        EXPECT_NEAR(Magnitude(p.normal), 1.0f, 1e-6f);
        EXPECT_GT(p.GetDistanceToPoint(Vector3f(0, 0, -10)), 0.0f);
    }
    // Inward means the left plane's normal points right and the right plane's points left, and
    // likewise for bottom and top. A sign slip in the extraction shows up here.
    EXPECT_GT(planes[kPlaneFrustumLeft].normal.x, 0.0f);
    EXPECT_LT(planes[kPlaneFrustumRight].normal.x, 0.0f);
    EXPECT_GT(planes[kPlaneFrustumBottom].normal.y, 0.0f);
    EXPECT_LT(planes[kPlaneFrustumTop].normal.y, 0.0f);
    EXPECT_NEAR(planes[kPlaneFrustumNear].GetDistanceToPoint(Vector3f(0, 0, -1)), 0.0f, 1e-5f);
    EXPECT_NEAR(planes[kPlaneFrustumFar].GetDistanceToPoint(Vector3f(0, 0, -100)), 0.0f, 1e-3f); // float rounding at 100 units
}

TEST(MathGeometry, RayTests)
{
    // A right triangle in the plane z = 0, whose hypotenuse is the line x + y = 1.
    const Vector3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    // One row per ray. On a miss t is a filler, and the loop does not compare it.
    struct TriangleCase
    {
        Vector3f origin, dir;
        bool hit;
        float t;
    };
    const TriangleCase triangles[] = {
        {Vector3f(0.2f, 0.2f, 1), Vector3f(0, 0, -1), true, 1},
        {Vector3f(0.2f, 0.2f, -2), Vector3f(0, 0, 1), true, 2},    // back face
        {Vector3f(0.5f, 0.5f, 1), Vector3f(0, 0, -1), true, 1},    // on the hypotenuse
        {Vector3f(0, 0, 1), Vector3f(0, 0, -1), true, 1},          // on a vertex
        {Vector3f(0.6f, 0.6f, 1), Vector3f(0, 0, -1), false, 0},
        {Vector3f(0.2f, 0.2f, 1), Vector3f(0, 0, 1), false, 0},    // triangle behind
        {Vector3f(-1, 0.2f, 0), Vector3f(1, 0, 0), false, 0},      // along the plane
    };
    for (const TriangleCase& tc : triangles)
    {
        float t = -1;
        EXPECT_EQ(IntersectRayTriangle(Ray(tc.origin, tc.dir), a, b, c, &t), tc.hit) << tc.origin.x << "," << tc.origin.y;
        // The distance output is optional, and leaving it out must not change the answer.
        EXPECT_EQ(IntersectRayTriangle(Ray(tc.origin, tc.dir), a, b, c), tc.hit);
        if (tc.hit)
        {
            EXPECT_FLOAT_EQ(t, tc.t);
        }
    }

    Sphere s(Vector3f(0, 0, 5), 1);
    float t0, t1;
    // The centre is 5 ahead and the radius is 1, so the ray enters at 4 and leaves at 6.
    EXPECT_TRUE(IntersectRaySphere(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), s, &t0, &t1));
    EXPECT_FLOAT_EQ(t0, 4);
    EXPECT_FLOAT_EQ(t1, 6);
    // From inside, the entry distance is negative (-1.5 here) and the call still reports a hit. A
    // caller using t0 as a start point has to allow for that.
    EXPECT_TRUE(IntersectRaySphere(Ray(Vector3f(0, 0, 5.5f), Vector3f(0, 0, 1)), s, &t0, &t1)); // from inside
    EXPECT_LT(t0, 0.0f);
    EXPECT_FALSE(IntersectRaySphere(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, -1)), s));              // behind
    // The ray passes at exactly one radius from the centre, and a tangent counts as a hit. At 1.01
    // it misses.
    EXPECT_TRUE(IntersectRaySphere(Ray(Vector3f(1, 0, 0), Vector3f(0, 0, 1)), s));                 // grazing
    EXPECT_FALSE(IntersectRaySphere(Ray(Vector3f(1.01f, 0, 0), Vector3f(0, 0, 1)), s));

    AABB box(Vector3f(0, 0, 5), Vector3f(1, 1, 1));
    float tmin = 0, tmax = 0;
    EXPECT_TRUE(IntersectRayAABB(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), box, &tmin, &tmax));
    EXPECT_FLOAT_EQ(tmin, 4);
    EXPECT_FLOAT_EQ(tmax, 6);
    // The ray starts at the box's centre and moves along x, so the entry face lies one unit behind
    // the origin.
    EXPECT_TRUE(IntersectRayAABB(Ray(Vector3f(0, 0, 5), Vector3f(1, 0, 0)), box, &tmin));
    EXPECT_FLOAT_EQ(tmin, -1); // from inside
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(0, 0, 10), Vector3f(0, 0, 1)), box)); // behind
    // The direction has no x part, so the ray stays at x = 2 and never enters the range [-1,1].
    // This case has to be settled although no finite crossing distance exists on that axis.
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(2, 0, 0), Vector3f(0, 0, 1)), box));  // parallel, outside
    // When this ray reaches the front face at z = 4 it is at x = y = 0.8, just inside the edge.
    Vector3f diagonal = Normalize(Vector3f(1, 1, 5));
    EXPECT_TRUE(IntersectRayAABB(Ray(Vector3f(0, 0, 0), diagonal), box));

    Plane ground(0, 1, 0, 0);
    // An arbitrary marker that reveals whether the parallel case writes to the output.
    float t = 123;
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 1, 0), Vector3f(1, 0, 0)), ground, &t));
    EXPECT_EQ(t, 123.0f); // parallel: t untouched
    EXPECT_TRUE(IntersectRayPlane(Ray(Vector3f(0, 2, 0), Vector3f(0, -1, 0)), ground, &t));
    EXPECT_FLOAT_EQ(t, 2);
    // The plane is behind the origin, so the call fails but still stores -2. Callers must go by
    // the return value, not by whether t changed.
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 2, 0), Vector3f(0, 1, 0)), ground, &t));
    EXPECT_FLOAT_EQ(t, -2); // behind: written, false

    Vector3f hit;
    // The ends lie at distances +1 and -1, so the crossing is halfway along the segment, at
    // (1,0,0).
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(0, 1, 0), Vector3f(2, -1, 0), ground, &hit));
    EXPECT_VEC3_NEAR(hit, Vector3f(1, 0, 0), 1e-6f);
    // Both ends are on the positive side, at 3 and 1, so nothing is crossed.
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 3, 0), Vector3f(0, 1, 0), ground, &hit));
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(0, 1, 0), Vector3f(0, 0, 0), ground, &hit)); // end on the plane
}

TEST(MathGeometry, VolumeOverlapBoundaries)
{
    // The centres are 3 apart and the radii add up to 3, so the strict and inclusive versions must
    // disagree.
    Sphere a(Vector3f(0, 0, 0), 1), b(Vector3f(3, 0, 0), 2);
    EXPECT_FALSE(IntersectSphereSphere(a, b)); // touching
    EXPECT_TRUE(IntersectSphereSphereInclusive(a, b));

    AABB ba(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), bb(Vector3f(2, 0.5f, 0), Vector3f(1, 1, 1));
    EXPECT_FALSE(IntersectAABBAABB(ba, bb)); // touching faces
    EXPECT_TRUE(IntersectAABBAABBInclusive(ba, bb));
    // For MinMaxAABB the plain function counts touching faces as an overlap, unlike the AABB
    // overload of the same name above. Changing the box type at a call site can therefore change
    // the result.
    EXPECT_TRUE(IntersectAABBAABB(MinMaxAABB(ba), MinMaxAABB(bb)));
    MinMaxAABB overlap(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    // The result takes the larger of the mins and the smaller of the maxes. The boxes share just
    // the face x = 1, so the overlap is valid but has no thickness in x.
    EXPECT_TRUE(IntersectionAABBAABB(MinMaxAABB(ba), MinMaxAABB(bb), &overlap));
    EXPECT_EQ(overlap.m_Min, Vector3f(1, -0.5f, -1));
    EXPECT_EQ(overlap.m_Max, Vector3f(1, 1, 1));
    MinMaxAABB far(Vector3f(5, 5, 5), Vector3f(6, 6, 6));
    EXPECT_FALSE(IntersectionAABBAABB(MinMaxAABB(ba), far, &overlap));
    EXPECT_EQ(overlap.m_Min, Vector3f(1, -0.5f, -1)); // untouched

    // The sphere reaches back from x = 3 to x = 1, exactly the box's face.
    Sphere touching(Vector3f(3, 0, 0), 2);
    EXPECT_FALSE(IntersectAABBSphere(ba, touching));
    EXPECT_TRUE(IntersectAABBSphereInclusive(ba, touching));
    // A sphere wholly inside crosses no face. It counts because its centre is at distance 0 from
    // the box.
    EXPECT_TRUE(IntersectAABBSphere(ba, Sphere(Vector3f(0.5f, 0, 0), 0.01f)));
}

TEST(MathGeometry, SphereTriangle)
{
    const Vector3f a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
    // A sphere and whether it should reach the triangle. Most rows come in pairs, one radius at or
    // just above the true distance and one just below it.
    struct Case
    {
        Vector3f centre;
        float radius;
        bool hit;
    };
    // The distances come from the nearest feature. From (-1,-1,0) that is the vertex at the
    // origin, and from (3,3,0) the hypotenuse point (2,2,0), both √2 ≈ 1.4142 away. A radius equal
    // to the distance counts as a hit, even a radius of 0.
    const Case cases[] = {
        {Vector3f(1, 1, 0.5f), 0.5f, true},    // above the face, touching
        {Vector3f(1, 1, 0.5f), 0.49f, false},
        {Vector3f(2, -1, 0), 1.0f, true},      // beside an edge
        {Vector3f(2, -1, 0), 0.99f, false},
        {Vector3f(-1, -1, 0), 1.5f, true},     // past a vertex
        {Vector3f(-1, -1, 0), 1.4f, false},
        {Vector3f(3, 3, 0), 1.4143f, true},    // beyond the hypotenuse
        {Vector3f(3, 3, 0), 1.4f, false},
        {Vector3f(4, 0, 0), 0.0f, true},       // a vertex on the surface
    };
    for (const Case& tc : cases)
        EXPECT_EQ(IntersectSphereTriangle(Sphere(tc.centre, tc.radius), a, b, c), tc.hit)
            << tc.centre.x << "," << tc.centre.y << "," << tc.centre.z << " r " << tc.radius;
    // A degenerate triangle only hits through its vertices.
    EXPECT_FALSE(IntersectSphereTriangle(Sphere(Vector3f(1, 0, 0.5f), 0.6f), a, b, Vector3f(2, 0, 0)));
}

TEST(MathGeometry, TriangleTriangle)
{
    Vector3f start, end;
    // Starts as true so that the false expected below must have been written by the call.
    bool coplanar = true;
    // Two perpendicular triangles crossing along x in [0, 1].
    EXPECT_TRUE(IntersectTriTri(Vector3f(-1, 0, -1), Vector3f(2, 0, -1), Vector3f(-1, 0, 2), Vector3f(0, -1, 0),
                                Vector3f(1, -1, 0), Vector3f(0.5f, 1, 0), &start, &end, &coplanar));
    EXPECT_FALSE(coplanar);
    EXPECT_NEAR(start.y, 0, 1e-6f);
    EXPECT_NEAR(end.y, 0, 1e-6f);
    // At y = 0 the second triangle is halfway up its sides, so it spans x from 0.25 to 0.75. The
    // first spans -1 to 1 there and cuts nothing off. Using min and max keeps the check
    // independent of which end is returned as start.
    EXPECT_NEAR(std::min(start.x, end.x), 0.25f, 1e-5f);
    EXPECT_NEAR(std::max(start.x, end.x), 0.75f, 1e-5f);
    // Separated by the plane of the other.
    EXPECT_FALSE(IntersectTriTri(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1),
                                 Vector3f(1, 0, 1), Vector3f(0, 1, 2), &start, &end, &coplanar));
    // The planes cross but the triangles miss each other on the line.
    EXPECT_FALSE(IntersectTriTri(Vector3f(0, 0, -1), Vector3f(1, 0, -1), Vector3f(0, 0, 1), Vector3f(5, -1, 0),
                                 Vector3f(6, -1, 0), Vector3f(5, 1, 0), &start, &end, &coplanar));
    // Touching at one vertex counts.
    EXPECT_TRUE(IntersectTriTri(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 0),
                                Vector3f(0, 0, 1), Vector3f(-1, -1, 1), &start, &end, &coplanar));
    // Coplanar: overlapping and disjoint.
    EXPECT_TRUE(IntersectTriTri(Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0), Vector3f(1, 1, 0),
                                Vector3f(3, 1, 0), Vector3f(1, 3, 0), &start, &end, &coplanar));
    EXPECT_TRUE(coplanar);
    // No edges cross when one triangle lies inside the other, so edge tests alone would miss this
    // case.
    EXPECT_TRUE(IntersectTriTri(Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 4, 0), Vector3f(0.5f, 0.5f, 0),
                                Vector3f(1, 0.5f, 0), Vector3f(0.5f, 1, 0), &start, &end, &coplanar)); // contained
    EXPECT_FALSE(IntersectTriTri(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(2, 2, 0),
                                 Vector3f(3, 2, 0), Vector3f(2, 3, 0), &start, &end, &coplanar));
    // The flag describes the planes and not the result: it is true here although the triangles do
    // not meet.
    EXPECT_TRUE(coplanar);
}

TEST(MathGeometry, FrustumCullingMatchesBruteForce)
{
    Plane planes[6];
    ViewFrustumPlanes(planes);
    // Six planes are packed in groups of four, and the padding makes them eight. The count
    // returned here is what the optimized test is given later.
    Vector4f optimized[8];
    ASSERT_EQ(PrepareOptimizedPlanes(planes, 6, optimized), 8);
    Sphere sphereDummy;
    MathRandom rnd(41);
    int visible = 0, culled = 0;
    for (int i = 0; i < 20000; ++i)
    {
        AABB box(rnd.Vector(-150, 150), rnd.Vector(0, 20));
        // The reference accepts a box unless one plane has all eight corners behind it. Like the
        // functions under test, it can accept a box that lies outside near a frustum edge.
        bool expected = true, nearBoundary = false;
        for (const Plane& p : planes)
        {
            float d = MaxCornerDistance(box, p);
            // The routines do their arithmetic in different orders, so a distance this close to
            // zero may change sign between them. Such boxes are skipped.
            nearBoundary |= std::fabs(d) < 1e-3f;
            expected &= d >= 0.0f;
        }
        if (nearBoundary)
            continue;
        expected ? ++visible : ++culled;
        EXPECT_EQ(IntersectAABBFrustumFull(box, planes), expected);
        // 63 sets the six low bits, which selects all the planes and must match the unmasked
        // version.
        EXPECT_EQ(IntersectAABBFrustum(box, planes, 63), expected);
        EXPECT_EQ(TestPlanesAABB(planes, 6, box), expected);
        EXPECT_EQ(IntersectAABBPlaneBoundsOptimized(box, optimized, 8), expected);

        // Any mask tests exactly the selected planes.
        uint32_t mask = (uint32_t)(rnd.engine() & 63);
        // An empty mask leaves this true, since no plane is there to reject the box.
        bool maskExpected = true;
        for (int k = 0; k < 6; ++k)
            if (mask & (1u << k))
                maskExpected &= MaxCornerDistance(box, planes[k]) >= 0.0f;
        EXPECT_EQ(IntersectAABBFrustum(box, planes, mask), maskExpected);
        // Between 1 and 6 planes, so counts that do not fill a group of four are covered as well.
        int n = 1 + (int)(rnd.engine() % 6);
        EXPECT_EQ(TestPlanesAABB(planes, n, box), IntersectAABBPlaneBounds(box, planes, n));
    }
    // Guards the test itself: if nearly all the boxes fell on one side, the comparisons above
    // would prove little.
    EXPECT_GT(visible, 100);
    EXPECT_GT(culled, 100);
    (void)sphereDummy;

    AABB farAway(Vector3f(1e6f, 0, 0), Vector3f(1, 1, 1));
    // With no bits set no plane is consulted, so even a box a million units away passes.
    EXPECT_TRUE(IntersectAABBFrustum(farAway, planes, 0));
    // Bits at 32 and above do not exist in the mask; bits past the planes are not read when unset.
    Plane one[1] = {Plane(1, 0, 0, 0)};
    EXPECT_FALSE(IntersectAABBFrustum(AABB(Vector3f(-5, 0, 0), Vector3f(1, 1, 1)), one, 1));
}

TEST(MathGeometry, MaskSelectsSinglePlane)
{
    Plane planes[6];
    // With a zero normal the distance is -1 at every point, so reading any plane outside the mask
    // makes the test fail.
    for (int i = 0; i < 6; ++i)
        planes[i] = Plane(0, 0, 0, -1); // rejects everything
    planes[2] = Plane(1, 0, 0, 0);
    AABB positive(Vector3f(5, 0, 0), Vector3f(1, 1, 1)), negative(Vector3f(-5, 0, 0), Vector3f(1, 1, 1));
    EXPECT_TRUE(IntersectAABBFrustum(positive, planes, 0b100));
    EXPECT_FALSE(IntersectAABBFrustum(negative, planes, 0b100));
    // Bit 0 brings in one of the rejecting planes, which outweighs the pass from plane 2.
    EXPECT_FALSE(IntersectAABBFrustum(positive, planes, 0b101));
}

TEST(MathGeometry, OptimizedPlaneLayout)
{
    Plane planes[6];
    // Each plane and component gets its own number range, so a value stored in the wrong place is
    // easy to recognise.
    for (int i = 0; i < 6; ++i)
        planes[i] = Plane(1.0f + i, 10.0f + i, 20.0f + i, 30.0f + i);
    Vector4f out[8];
    // Each group of four planes takes four vectors: all x, all y, all z, then all distances. Six
    // planes round up to eight, and repeating the last plane in the spare slots cannot change a
    // culling result.
    ASSERT_EQ(PrepareOptimizedPlanes(planes, 6, out), 8);
    EXPECT_EQ(out[0], Vector4f(1, 2, 3, 4));     // x of planes 0-3
    EXPECT_EQ(out[3], Vector4f(30, 31, 32, 33)); // distances of planes 0-3
    EXPECT_EQ(out[4], Vector4f(5, 6, 6, 6));     // planes 4, 5, then copies of 5
    EXPECT_EQ(out[7], Vector4f(34, 35, 35, 35));
    Vector4f four[4];
    EXPECT_EQ(PrepareOptimizedPlanes(planes, 4, four), 4);

    // Spheres: rejected only when a centre is farther than the radius behind a plane.
    Plane box[6];
    MinMaxAABB bounds(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    // Six inward planes around the cube from -1 to 1. For example, x + 1 >= 0 keeps everything
    // right of x = -1.
    box[0] = Plane(1, 0, 0, 1);
    box[1] = Plane(-1, 0, 0, 1);
    box[2] = Plane(0, 1, 0, 1);
    box[3] = Plane(0, -1, 0, 1);
    box[4] = Plane(0, 0, 1, 1);
    box[5] = Plane(0, 0, -1, 1);
    PrepareOptimizedPlanes(box, 6, out);
    // The centre is at distance -2 + 1 = -1 from the right-hand plane, exactly one radius behind
    // it, and is still accepted. At 2.01 the distance is -1.01 and the sphere is rejected.
    EXPECT_TRUE(IntersectSpherePlaneBoundsOptimized(Sphere(Vector3f(2, 0, 0), 1), out, 8));
    EXPECT_FALSE(IntersectSpherePlaneBoundsOptimized(Sphere(Vector3f(2.01f, 0, 0), 1), out, 8));
    EXPECT_FALSE(IntersectSpherePlaneBoundsOptimized(Sphere(Vector3f(0, 0, -3), 1), out, 8)); // plane 5, in the padded block

    EXPECT_EQ(PointDistanceToFrustum(Vector4f(0, 0, 0, 1), box, 6), 0.0f);
    EXPECT_FLOAT_EQ(PointDistanceToFrustum(Vector4f(3, 0, 0, 1), box, 6), 2.0f);
    // The point is 2 behind one plane and 0.5 behind another, and the smaller amount is returned.
    // The straight-line distance to the cube would be about 2.06.
    EXPECT_FLOAT_EQ(PointDistanceToFrustum(Vector4f(3, 0, -1.5f, 1), box, 6), 0.5f); // the one closest to zero
}

TEST(MathGeometry, TransformedBoxAgainstSphere)
{
    MathRandom rnd(51);
    for (int i = 0; i < 3000; ++i)
    {
        AABB box(rnd.Vector(-1, 1), rnd.Vector(0.1f, 1));
        // Cycles through no scale, uniform scale and a different scale per axis, so each kind gets
        // a third of the samples.
        int kind = i % 3;
        Vector3f scale = kind == 0 ? Vector3f(1, 1, 1) : (kind == 1 ? Vector3f(2.5f, 2.5f, 2.5f) : rnd.Vector(0.3f, 3));
        Matrix4x4f m;
        m.SetTRS(rnd.Vector(-3, 3), rnd.Rotation(), scale);
        // The overlap function is told the kind of transform instead of working it out, so the
        // type must come from the same matrix.
        int type = ComputeTransformType(m, 1e-5f);
        Sphere s(rnd.Vector(-8, 8), rnd.Range(0.1f, 4));

        // Reference: the closest point of the oriented box, found in its local frame.
        Matrix4x4f inv;
        ASSERT_TRUE(InvertMatrix4x4_General3D(m.m_Data, inv.m_Data));
        // The sphere's centre is moved into the box's frame, clamped there, and the result is
        // moved back to measure in world units. This finds the true closest point because the
        // matrix keeps the box's axes perpendicular, even when they are scaled differently.
        Vector3f local = inv.MultiplyPoint3(s.m_Center);
        Vector3f closestLocal;
        float unused;
        CalculateClosestPoint(local, box, closestLocal, unused);
        float sqr = SqrMagnitude(m.MultiplyPoint3(closestLocal) - s.m_Center);
        float r2 = s.m_Radius * s.m_Radius;
        if (std::fabs(sqr - r2) < 1e-2f)
            continue;
        EXPECT_EQ(IntersectTransformedAABBSphere(box, m, type, s), sqr < r2) << "type " << type;
    }
}

TEST(MathGeometry, SkewedTransformedBoxIsConservative)
{
    MathRandom rnd(52);
    for (int i = 0; i < 300; ++i)
    {
        Matrix4x4f m = Matrix4x4f::identity;
        // The first two axes are not perpendicular (their dot product is 0.7), so clamping in the
        // local frame no longer finds the closest point. Sampling is used instead.
        m.SetBasis(Vector3f(1, 0, 0), Vector3f(0.7f, 1, 0), Vector3f(0.2f, -0.4f, 1.5f)); // skewed
        m.SetPosition(rnd.Vector(-2, 2));
        AABB box(Vector3f(0, 0, 0), Vector3f(1, 0.5f, 0.7f));
        Sphere s(rnd.Vector(-5, 5), rnd.Range(0.2f, 2));
        bool anyInside = false;
        for (int k = 0; k < 400 && !anyInside; ++k)
        {
            // The ranges repeat the box's half-sizes, so each sample lies in the box. They must
            // change together with it.
            Vector3f p(rnd.Range(-1, 1), rnd.Range(-0.5f, 0.5f), rnd.Range(-0.7f, 0.7f));
            anyInside = SqrMagnitude(m.MultiplyPoint3(p) - s.m_Center) < s.m_Radius * s.m_Radius;
        }
        // One sample inside the sphere proves an overlap, which must then be reported. Finding
        // none proves nothing, as 400 samples can miss a small overlap, so that case is left
        // unchecked.
        if (anyInside)
        {
            EXPECT_TRUE(IntersectTransformedAABBSphere(box, m, kNonUniformScaleTransform, s));
        }
    }
}
