// The carve hulls of obstacles and clipping by them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Navigation/CarveHull.h"
#include "Runtime/Navigation/ObstacleShapes.h"

namespace
{
NavMeshCarveData Box(const Vector3f& center, const Vector3f& extents)
{
    NavMeshCarveData c;
    c.shape = 1;
    c.center = center;
    c.extents = extents;
    float we[3];
    CalcBoxWorldExtents(we, &extents.x, &c.xAxis.x, &c.yAxis.x, &c.zAxis.x);
    c.bounds = MinMaxAABB(center - Vector3f(we[0], we[1], we[2]), center + Vector3f(we[0], we[1], we[2]));
    return c;
}

// Turns the box's axes by angle (radians) about the world z axis and refreshes its bounds.
void TurnAboutZ(NavMeshCarveData& c, float angle)
{
    const float cs = std::cos(angle), sn = std::sin(angle);
    c.xAxis = Vector3f(cs, sn, 0);
    c.yAxis = Vector3f(-sn, cs, 0);
    c.zAxis = Vector3f(0, 0, 1);
    float we[3];
    CalcBoxWorldExtents(we, &c.extents.x, &c.xAxis.x, &c.yAxis.x, &c.zAxis.x);
    c.bounds = MinMaxAABB(c.center - Vector3f(we[0], we[1], we[2]), c.center + Vector3f(we[0], we[1], we[2]));
}

bool Inside(const std::vector<Plane>& planes, const Vector3f& p)
{
    for (const Plane& plane : planes)
        if (plane.GetDistanceToPoint(p) > 1e-4f)
            return false;
    return true;
}

float Area2D(const std::vector<Vector3f>& poly)
{
    float a = 0;
    for (size_t i = 0; i < poly.size(); ++i)
    {
        const Vector3f& p = poly[i];
        const Vector3f& q = poly[(i + 1) % poly.size()];
        a += p.x * q.z - q.x * p.z;
    }
    return std::fabs(a) * 0.5f;
}
} // namespace

TEST(CarveHull, UprightBoxHasFourMiterSidesAndItsHeightsGrownByOneAgentBelow)
{
    const NavMeshCarveData box = Box(Vector3f(10, 1, 20), Vector3f(1, 1, 2));
    std::vector<Plane> planes;
    // Relative to an origin, as a tile's centre is passed.
    ASSERT_TRUE(BuildBoxCarveHull(planes, box, Vector3f(10, 0, 20), 2.0f, 0.5f));
    ASSERT_EQ(planes.size(), 6u);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(planes[i].normal.y, 0.0f) << i;
    // The footprint grows by the radius on every side; corners are single miter points, so the corner
    // at distance radius from both sides is still inside while a bit beyond is not.
    EXPECT_TRUE(Inside(planes, Vector3f(1.5f, 1, 2.5f)));
    EXPECT_FALSE(Inside(planes, Vector3f(1.55f, 1, 0)));
    EXPECT_FALSE(Inside(planes, Vector3f(0, 1, 2.55f)));
    // From one agent height under the box (y 0 - 2) up to its top (y 2).
    EXPECT_TRUE(Inside(planes, Vector3f(0, -1.99f, 0)));
    EXPECT_FALSE(Inside(planes, Vector3f(0, -2.01f, 0)));
    EXPECT_TRUE(Inside(planes, Vector3f(0, 1.99f, 0)));
    EXPECT_FALSE(Inside(planes, Vector3f(0, 2.01f, 0)));
}

TEST(CarveHull, TiltedObstaclesAddTheWorldFloorAndCeilingOnlyPastTenDegrees)
{
    struct Case
    {
        Vector3f extents;
        float degrees;
        size_t planes;
    } cases[] = {
        {Vector3f(2, 0.5f, 1), 30, 8},  // the up direction leans by more than 10 degrees
        {Vector3f(1, 1, 1), 45, 6},     // a cube's up direction stays the world's
        {Vector3f(2, 0.5f, 1), 5, 6},
    };
    for (const Case& c : cases)
    {
        NavMeshCarveData box = Box(Vector3f(0, 3, 0), c.extents);
        TurnAboutZ(box, c.degrees * 3.14159265f / 180.0f);
        std::vector<Plane> planes;
        ASSERT_TRUE(BuildBoxCarveHull(planes, box, Vector3f(0, 0, 0), 2.0f, 0.5f));
        // Four sides: the turn about z keeps the footprint a rectangle.
        EXPECT_EQ(planes.size(), c.planes) << c.degrees;
        if (c.planes == 8)
        {
            EXPECT_FLOAT_EQ(planes[6].normal.y, -1.0f);
            EXPECT_NEAR(planes[6].distance, box.bounds.m_Min.y - 2.0f, 1e-5f);
            EXPECT_FLOAT_EQ(planes[7].normal.y, 1.0f);
        }
    }
}

TEST(CarveHull, CapsuleHullIsAnOctagonCoveringItsCircle)
{
    NavMeshCarveData cap = Box(Vector3f(0, 1, 0), Vector3f(0.5f, 1, 0.5f));
    cap.shape = 0;
    std::vector<Plane> planes;
    ASSERT_TRUE(BuildCapsuleCarveHull(planes, cap, Vector3f(0, 0, 0), 2.0f, 0.25f));
    EXPECT_EQ(planes.size(), 10u);
    for (int k = 0; k < 16; ++k)
    {
        const float a = 2 * 3.14159265f * static_cast<float>(k) / 16.0f;
        EXPECT_TRUE(Inside(planes, Vector3f(0.74f * std::cos(a), 1, 0.74f * std::sin(a)))) << k;
        EXPECT_FALSE(Inside(planes, Vector3f(0.85f * std::cos(a), 1, 0.85f * std::sin(a)))) << k;
    }
}

TEST(CarveHull, DegenerateOutlinesGiveNoPlanes)
{
    // A flat box seen edge on from above: all corners on one line.
    NavMeshCarveData thin = Box(Vector3f(0, 0, 0), Vector3f(1, 1, 0));
    thin.extents = Vector3f(1, 1, 0);
    std::vector<Plane> planes(3);
    const Vector3f line[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0)};
    // The two ends of a line still expand to a diamond round it.
    EXPECT_TRUE(BuildCarveHullPlanes(planes, thin, Vector3f(0, 0, 0), line, 3, 2, 0.5f));
    const Vector3f one[1] = {Vector3f(1, 0, 0)};
    EXPECT_FALSE(BuildCarveHullPlanes(planes, thin, Vector3f(0, 0, 0), one, 1, 2, 0.5f));
    EXPECT_TRUE(planes.empty());
    EXPECT_FALSE(BuildCarveHullPlanes(planes, thin, Vector3f(0, 0, 0), one, 0, 2, 0.5f));
}

TEST(CarveHull, SimplifyDropsNearlyStraightCornersOnly)
{
    std::vector<Vector2f> hull = {Vector2f(0, 0), Vector2f(0, 1), Vector2f(0.005f, 2), Vector2f(2, 2), Vector2f(2, 0)};
    SimplifyHull2D(hull, 0.01f);
    ASSERT_EQ(hull.size(), 4u);
    EXPECT_EQ(hull[1], Vector2f(0.005f, 2));
    std::vector<Vector2f> two = {Vector2f(0, 0), Vector2f(1, 0)};
    SimplifyHull2D(two, 10);
    EXPECT_EQ(two.size(), 2u);
}

TEST(CarveHull, ClippingKeepsTheInsideAndReportsWholeOrNothing)
{
    const std::vector<Vector3f> square = {Vector3f(0, 0, 0), Vector3f(0, 0, 2), Vector3f(2, 0, 2), Vector3f(2, 0, 0)};
    std::vector<Vector3f> out;
    struct Case
    {
        Plane plane;
        int result;
        float area;
        size_t count;
    } cases[] = {
        {Plane(1, 0, 0, -3), -1, 0, 0},   // x <= 3: all inside
        {Plane(1, 0, 0, 1), 1, 0, 0},     // x <= -1: nothing
        {Plane(1, 0, 0, -1), 0, 2, 4},    // x <= 1: half
        {Plane(1, 0, 1, -1), 0, 0.5f, 3}, // a corner
        {Plane(1, 0, 0, 0), 0, 0, 2},     // touching an edge only: no area left
    };
    for (const Case& c : cases)
    {
        out.clear();
        EXPECT_EQ(ClipPolygonToPlane(out, square, c.plane), c.result);
        if (c.result == 0)
        {
            EXPECT_EQ(out.size(), c.count);
            EXPECT_NEAR(Area2D(out), c.area, 1e-5f);
        }
        else
        {
            EXPECT_TRUE(out.empty());
        }
    }
}

TEST(CarveHull, ClippingByManyPlanesKeepsEveryCorner)
{
    // A 40-sided hull: its pieces have more corners than a fixed small buffer would hold.
    std::vector<Plane> planes;
    const int sides = 40;
    for (int i = 0; i < sides; ++i)
    {
        const float a = 2 * 3.14159265f * static_cast<float>(i) / sides;
        planes.push_back(Plane(std::cos(a), 0, std::sin(a), -1));
    }
    std::vector<Vector3f> points = {Vector3f(-5, 0, -5), Vector3f(-5, 0, 5), Vector3f(5, 0, 5), Vector3f(5, 0, -5)};
    std::vector<Vector3f> scratch;
    ClipPolygonToHull(points, planes, scratch);
    EXPECT_EQ(points.size(), static_cast<size_t>(sides));
    const float r = 1.0f / std::cos(3.14159265f / sides);
    EXPECT_NEAR(Area2D(points), 0.5f * sides * r * r * std::sin(2 * 3.14159265f / sides), 1e-3f);

    points = {Vector3f(3, 0, 3), Vector3f(3, 0, 4), Vector3f(4, 0, 4)};
    ClipPolygonToHull(points, planes, scratch);
    EXPECT_TRUE(points.empty());
}

// The wire outline lies on the hull: every point inside all planes, every plane showing a face, and
// the outline spanning the hull (for the upright box: its footprint grown by the radius at the
// miters and from one agent height below the box to its top). Other shapes draw nothing.
TEST(CarveHull, WireOutlineTracesEveryFaceOfTheHull)
{
    NavMeshCarveData upright = Box(Vector3f(2, 0.5f, 3), Vector3f(0.5f, 0.5f, 0.5f));
    NavMeshCarveData tilted = Box(Vector3f(-1, 1, 0), Vector3f(2, 0.5f, 1));
    TurnAboutZ(tilted, 30.0f * 3.14159265f / 180.0f);
    NavMeshCarveData capsule = Box(Vector3f(0, 1, 0), Vector3f(0.4f, 1, 0.4f));
    capsule.shape = 0;
    NavMeshCarveData unknown = upright;
    unknown.shape = 7;
    struct Case
    {
        const char* name;
        NavMeshCarveData carve;
    } const cases[] = {{"upright box", upright}, {"tilted box", tilted}, {"capsule", capsule}, {"unknown", unknown}};
    for (const Case& c : cases)
    {
        std::vector<Vector3f> lines;
        CalculateHullWireMesh(lines, c.carve, 1.0f, 0.1f);
        std::vector<Plane> planes;
        if (c.carve.shape == 0)
            BuildCapsuleCarveHull(planes, c.carve, Vector3f(0, 0, 0), 1.0f, 0.1f);
        else if (c.carve.shape == 1)
            BuildBoxCarveHull(planes, c.carve, Vector3f(0, 0, 0), 1.0f, 0.1f);
        EXPECT_EQ(planes.empty(), lines.empty()) << c.name;
        EXPECT_EQ(0u, lines.size() % 2) << c.name;
        for (const Vector3f& p : lines)
            EXPECT_TRUE(Inside(planes, p)) << c.name << " " << p.x << " " << p.y << " " << p.z;
        for (const Plane& plane : planes)
        {
            bool shown = false;
            for (const Vector3f& p : lines)
                shown = shown || std::fabs(plane.GetDistanceToPoint(p)) < 1e-4f;
            EXPECT_TRUE(shown) << c.name << ": a face is missing";
        }
    }
    std::vector<Vector3f> lines;
    CalculateHullWireMesh(lines, upright, 1.0f, 0.1f);
    MinMaxAABB span;
    for (const Vector3f& p : lines)
        span.Encapsulate(p);
    const float expected[2][3] = {{1.4f, -1.0f, 2.4f}, {2.6f, 1.0f, 3.6f}};
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_NEAR(expected[0][axis], span.m_Min.GetPtr()[axis], 1e-4f) << axis;
        EXPECT_NEAR(expected[1][axis], span.m_Max.GetPtr()[axis], 1e-4f) << axis;
    }
}
