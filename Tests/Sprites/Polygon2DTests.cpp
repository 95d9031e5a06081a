// Polygon paths (default shape, setting paths and their refusals, regular polygons, nearest point
// and edge, bad coordinates), the area helpers and clipping a polygon against a plane.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Sprites/Polygon2D.h"
#include "Support/LogCapture.h"

namespace Polygon2DTests
{
typedef std::vector<Vector2f> Points;

// The two-pointer assign copies the points into the path, so the path owns its storage and the
// argument may be a temporary. An empty vector gives an empty range and therefore an empty path.
Polygon2D::Path MakePath(const Points& points)
{
    Polygon2D::Path path;
    path.assign(points.data(), points.data() + points.size());
    return path;
}

// Compares in order, so a path with the right corners but another starting vertex or winding does
// not match. The size assertion comes first because the loop indexes both containers. It leaves
// just this helper when it fails, and the calling test runs on.
void ExpectPath(const Points& expected, const Polygon2D::Path& path, float tolerance = 1e-5f)
{
    ASSERT_EQ(expected.size(), path.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR(expected[i].x, path[i].x, tolerance) << i;
        EXPECT_NEAR(expected[i].y, path[i].y, tolerance) << i;
    }
}

// Runs clockwise from the lower left corner, one unit each way from the origin. Several tests also
// use it to see that a path has been left alone.
const Points kDefaultSquare = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};

TEST(Polygon2D, ANewOrResetPolygonIsTheDefaultSquareAndSetPointsLeavesOnePath)
{
    Polygon2D polygon;
    ASSERT_EQ(1, polygon.GetPathCount());
    ExpectPath(kDefaultSquare, polygon.GetPath(0));

    // Growing keeps the first path and adds empty ones, so index 2 exists with no points.
    polygon.SetPathCount(3);
    EXPECT_EQ(3, polygon.GetPathCount());
    EXPECT_EQ(0u, polygon.GetPath(2).size());
    const Points triangle = {{0, 0}, {1, 0}, {0, 1}};
    // Called while three paths exist, so it must both replace the first path and drop the other
    // two.
    polygon.SetPoints(triangle.data(), (unsigned)triangle.size());
    ASSERT_EQ(1, polygon.GetPathCount());
    ExpectPath(triangle, polygon.GetPath(0));

    polygon.Reset();
    ASSERT_EQ(1, polygon.GetPathCount());
    ExpectPath(kDefaultSquare, polygon.GetPath(0));
}

// An index is accepted if it names an existing path, or if it is 0 on a polygon without paths,
// which then gains its first one.
TEST(Polygon2D, SetPathCreatesTheFirstPathAndRefusesIndicesOutOfBounds)
{
    const Points triangle = {{0, 0}, {1, 0}, {0, 1}};
    struct Case
    {
        int pathCount;
        int index;
        bool accepted;
    };
    // Each row is path count, index, accepted. {1, 1} shows that an index equal to the count is
    // refused, so SetPath does not append. {0, 0} is the one exception, and {0, 1} shows that it
    // does not extend to index 1.
    const Case cases[] = {
        {0, 0, true}, {1, 0, true}, {2, 1, true}, {1, 1, false}, {1, -1, false}, {0, 1, false}, {0, -1, false},
    };
    for (const Case& c : cases)
    {
        Polygon2D polygon;
        polygon.SetPathCount(c.pathCount);
        // Opened after SetPathCount, directly before the call whose message is counted.
        LogCapture log;
        polygon.SetPath(c.index, MakePath(triangle));
        const std::string label = std::to_string(c.pathCount) + " paths, index " + std::to_string(c.index);
        EXPECT_EQ(c.accepted ? 0u : 1u, log.Count("Failed setting path. Index is out of bounds.")) << label;
        if (c.accepted)
        {
            // The maximum matters for {0, 0} alone, where the count goes from 0 to 1. For the
            // other accepted rows the count stays as it was.
            EXPECT_EQ(std::max(c.pathCount, 1), polygon.GetPathCount()) << label;
            ExpectPath(triangle, polygon.GetPath(c.index));
        }
        else
        {
            // A refusal may not change the count or path 0. With a count of 0 there is no path to
            // read, hence the condition on the next check.
            EXPECT_EQ(c.pathCount, polygon.GetPathCount()) << label;
            if (c.pathCount > 0)
                ExpectPath(kDefaultSquare, polygon.GetPath(0));
        }
    }

    // A path set from the polygon's own other path is a copy: changing one leaves the other.
    Polygon2D polygon;
    polygon.SetPathCount(2);
    // The argument comes out of the polygon being changed. Path 0 is then overwritten, so path 1
    // keeps the square only if it has points of its own.
    polygon.SetPath(1, polygon.GetPath(0));
    polygon.SetPath(0, MakePath(triangle));
    ExpectPath(kDefaultSquare, polygon.GetPath(1));
}

TEST(Polygon2D, CopyFromTakesEveryPathAndAnEmptySourceClears)
{
    Polygon2D source;
    source.SetPathCount(2);
    source.SetPath(1, MakePath({{5, 5}, {6, 5}, {6, 6}}));
    Polygon2D copy;
    copy.CopyFrom(source);
    ASSERT_EQ(2, copy.GetPathCount());
    ExpectPath(kDefaultSquare, copy.GetPath(0));
    ExpectPath({{5, 5}, {6, 5}, {6, 6}}, copy.GetPath(1));
    // Copying onto itself must not empty the destination before reading the source, which would
    // leave 0 paths here instead of 2.
    copy.CopyFrom(copy);
    EXPECT_EQ(2, copy.GetPathCount());

    Polygon2D empty;
    empty.Clear();
    // The copy has two paths at this point, and they must go. An empty source gives 0 paths, not
    // the default square.
    copy.CopyFrom(empty);
    EXPECT_EQ(0, copy.GetPathCount());
}

// The first vertex lies at offset + (0, scale.y) and the rest follow clockwise in equal angles.
// With scale (2, 3) and offset (10, 20), four sides start at (10, 20 + 3) = (10, 23), and a
// quarter turn on is (10 + 2, 20) = (12, 20).
TEST(Polygon2D, RegularPolygonsStartAboveTheOffsetAndRunClockwise)
{
    struct Case
    {
        int sides;
        Vector2f scale;
        Vector2f offset;
        Points expected;
    };
    // The sine of 60 degrees, about 0.866: the x distance of a unit triangle's two lower corners
    // from its axis.
    const float h = std::sqrt(3.0f) / 2.0f;
    const Case cases[] = {
        {4, {1, 1}, {0, 0}, {{0, 1}, {1, 0}, {0, -1}, {-1, 0}}},
        {4, {2, 3}, {10, 20}, {{10, 23}, {12, 20}, {10, 17}, {8, 20}}},
        {3, {1, 1}, {0, 0}, {{0, 1}, {h, -0.5f}, {-h, -0.5f}}},
        {0, {1, 1}, {0, 0}, {}},
    };
    for (const Case& c : cases)
    {
        Polygon2D polygon;
        // Starts from three paths so that the check for one path shows the generator replacing
        // them. Zero sides also leave one path, which is empty.
        polygon.SetPathCount(3);
        polygon.GenerateNSidedPolygon(c.sides, c.scale, c.offset);
        ASSERT_EQ(1, polygon.GetPathCount()) << c.sides;
        ExpectPath(c.expected, polygon.GetPath(0));
        if (c.expected.size() >= 3)
        {
            const Polygon2D::Path& path = polygon.GetPath(0);
            // In this code's sign convention clockwise is positive. For the unit diamond, (0, 1),
            // (1, 0), (0, -1) gives +1.
            EXPECT_GT(SignedTriangleArea2D(path[0], path[1], path[2]), 0.0f) << "clockwise";
        }
    }

    dynamic_array<Vector2f> outline;
    // Zero sides select the plain rectangle, with corners at half the size: 10 by 20 gives x of -5
    // and 5, y of -10 and 10, in the default square's order.
    GeneratePolygonOutlineVerticesOfSize(0, outline, 10, 20);
    ExpectPath({{-5, -10}, {-5, 10}, {5, 10}, {5, -10}}, outline);
    // The same array is passed again, and its four rectangle corners must be replaced, not added
    // to. Half the size acts as the scale here, so the top vertex is (0, 10) and the right one (5,
    // 0).
    GeneratePolygonOutlineVerticesOfSize(4, outline, 10, 20);
    ExpectPath({{0, 10}, {5, 0}, {0, -10}, {-5, 0}}, outline);
}

TEST(Polygon2D, NearestPointAndEdgeOverAllPathsWithTheClosingEdgeOnlyWhenLooping)
{
    Polygon2D polygon;
    // Leaves nothing to measure against, so both searches must return false.
    polygon.SetPoints(nullptr, 0);
    int path = -1, a = -1, b = -1;
    float distance = -1;
    EXPECT_FALSE(polygon.GetNearestPoint(Vector2f(0, 0), path, a, distance));
    EXPECT_FALSE(polygon.GetNearestEdge(Vector2f(0, 0), path, a, b, distance, true));

    polygon.SetPathCount(2);
    polygon.SetPath(0, MakePath({{0, 0}, {4, 0}, {0, 4}}));
    polygon.SetPath(1, MakePath({{10, 10}, {12, 10}}));

    // (10, 10) and (12, 10) are both 1 across and 3 down from the point, so each is the square
    // root of 10 away. The reported index counts within its own path, not over all paths.
    ASSERT_TRUE(polygon.GetNearestPoint(Vector2f(11, 13), path, a, distance));
    EXPECT_EQ(1, path);
    EXPECT_EQ(0, a);  // ties go to the first point
    EXPECT_NEAR(std::sqrt(10.0f), distance, 1e-5f);

    struct Case
    {
        Vector2f p;
        bool loop;
        int path, start, end;
        float distance;
    };
    // For (3, 3) the nearest edge lies on x + y = 4, so the distance is (6 - 4) / sqrt(2) =
    // sqrt(2). For (-1, 2) without the closing edge, the same line is 3 / sqrt(2), about 2.12,
    // away. That just beats the first edge, whose nearest point (0, 0) is sqrt(5), about 2.24,
    // away.
    const Case cases[] = {
        {{2, -1}, false, 0, 0, 1, 1.0f},
        {{3, 3}, false, 0, 1, 2, std::sqrt(2.0f)},
        // Beside the closing edge (0, 4) -> (0, 0): only a looping search reports it.
        {{-1, 2}, true, 0, 2, 0, 1.0f},
        {{-1, 2}, false, 0, 1, 2, std::sqrt(2.0f) * 1.5f},
        // Past an edge's end the distance is to the end point.
        {{14, 10}, false, 1, 0, 1, 2.0f},
    };
    for (const Case& c : cases)
    {
        // The output variables carry over from one case to the next, so every successful search
        // has to write all four of them.
        ASSERT_TRUE(polygon.GetNearestEdge(c.p, path, a, b, distance, c.loop));
        EXPECT_EQ(c.path, path) << c.p.x << "," << c.p.y << " loop " << c.loop;
        EXPECT_EQ(c.start, a) << c.p.x << "," << c.p.y << " loop " << c.loop;
        EXPECT_EQ(c.end, b) << c.p.x << "," << c.p.y << " loop " << c.loop;
        EXPECT_NEAR(c.distance, distance, 1e-4f) << c.p.x << "," << c.p.y << " loop " << c.loop;
    }

    // A degenerate edge (two equal points) still measures its distance.
    polygon.SetPoints(nullptr, 0);
    // The edge has length 0, so projecting onto it by dividing by its squared length would give
    // NaN. The distance must be that to the point itself: (4, 5) - (1, 1) = (3, 4), length 5.
    polygon.SetPath(0, MakePath({{1, 1}, {1, 1}}));
    ASSERT_TRUE(polygon.GetNearestEdge(Vector2f(4, 5), path, a, b, distance, false));
    EXPECT_NEAR(5.0f, distance, 1e-5f);
}

TEST(Polygon2D, InfiniteOrNaNCoordinatesBecomeTheOrigin)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Polygon2D polygon;
    polygon.SetPoints(nullptr, 0);
    // One bad coordinate resets the whole vertex: {nan, 3} becomes (0, 0), not (0, 3). 3.4e38 is
    // just below the largest float, so it is finite and has to stay.
    polygon.SetPath(0, MakePath({{nan, 3}, {2, -inf}, {inf, inf}, {1.5f, -2.5f}, {3.4e38f, -3.4e38f}}));
    polygon.CheckConsistency();
    ExpectPath({{0, 0}, {0, 0}, {0, 0}, {1.5f, -2.5f}, {3.4e38f, -3.4e38f}}, polygon.GetPath(0));
}

TEST(PolygonAreas, TrianglesAndBoxesMeasuredInTheirProjection)
{
    const Vector3f ccw[3] = {{0, 0, 0}, {2, 0, 5}, {0, 3, -1}};
    // The z values 5 and -1 are ignored. In x and y the triangle has area 2 * 3 / 2 = 3, negative
    // because it runs counterclockwise. The next line gives the same corners clockwise and gets
    // +3.
    EXPECT_FLOAT_EQ(-3.0f, SignedTriangleArea2D(ccw));
    EXPECT_FLOAT_EQ(3.0f, SignedTriangleArea2D(Vector2f(0, 0), Vector2f(0, 3), Vector2f(2, 0)));
    EXPECT_FLOAT_EQ(3.0f, TriangleArea3D(Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 3, 0)));
    // This triangle stands in the yz plane, where the projected area would be 0. The 3D measure
    // gives 1 * 5 / 2 = 2.5.
    EXPECT_FLOAT_EQ(2.5f, TriangleArea3D(Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 5)));

    // A 2x3x4 box seen along z: the front and back faces count 6 each, the four side faces nothing.
    Vector3f box[8];
    // Bits 0, 1 and 2 of the index choose the far side in x, y and z, so corner 3 is (2, 3, 0).
    for (int i = 0; i < 8; ++i)
        box[i] = Vector3f((i & 1) ? 2.0f : 0.0f, (i & 2) ? 3.0f : 0.0f, (i & 4) ? 4.0f : 0.0f);
    EXPECT_FLOAT_EQ(12.0f, CalculateProjectedBoxArea2D(box));

    // Every corner's x and y scaled by c / (b + a * length); with a = 0 a plain scale by c / b.
    Vector3f scaled[8];
    // The frustum helpers write the scaled corners back into their argument, so they work on
    // copies and the box stays usable.
    std::copy(box, box + 8, scaled);
    // The factor is 2 / (1 + 0) = 2, so the area grows fourfold from 12 to 48, and corner 3 moves
    // from x = 2 to x = 4.
    EXPECT_FLOAT_EQ(48.0f, CalculateBoxAreaRadialFrustum2(scaled, 0.0f, 1.0f, 2.0f));
    EXPECT_FLOAT_EQ(4.0f, scaled[3].x);
    Vector3f triangle[3] = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}};
    // The factor 1 / 2 applies to both axes, so the area 3 becomes 3 / 4 = 0.75.
    EXPECT_FLOAT_EQ(0.75f, CalculateTriangleAreaRadialFrustum2(triangle, 0.0f, 2.0f, 1.0f));

    // The radial frustum at 90 degrees, near 1, far 3: factor 0.5 / (3 + 2 * length) for scale 1.
    Vector3f far[3] = {{3, 0, 4}, {3, 4, 0}, {0, 0, 5}};
    // The three corners were chosen to lie 5 from the origin, so one factor, 0.5 / 13, serves for
    // all of them.
    const float factor = 0.5f / (3.0f + 2.0f * 5.0f);
    const float expected = std::fabs(SignedTriangleArea2D(Vector2f(3 * factor, 0), Vector2f(3 * factor, 4 * factor),
                                                          Vector2f(0, 0)));
    EXPECT_NEAR(expected, CalculateTriangleAreaRadialFrustum(far, 90.0f, 1.0f, 3.0f, 1.0f), 1e-7f);
    EXPECT_NEAR(3 * factor, far[0].x, 1e-7f);
    Vector3f boxFar[8];
    std::copy(box, box + 8, boxFar);
    EXPECT_GT(CalculateBoxAreaRadialFrustum(boxFar, 60.0f, 0.3f, 100.0f, 2.0f), 0.0f);

    // A unit right triangle (area 0.5) facing a viewer 2 away along its normal, at 180 degrees (s = 1):
    // 0.5 * 2 * 3 / 2; turned edge-on it vanishes.
    const Vector3f facing[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const Vector3f centroid(1.0f / 3.0f, 1.0f / 3.0f, 0.0f);
    EXPECT_NEAR(1.5f, CalculateTriangleAreaRotationless(facing, 180.0f, 2.0f, 3.0f, centroid + Vector3f(0, 0, -2)),
                1e-5f);
    // The viewer is now on the other side of the triangle and gets the same area, so the facing
    // does not cut it to zero or turn its sign.
    EXPECT_NEAR(1.5f, CalculateTriangleAreaRotationless(facing, 180.0f, 2.0f, 3.0f, centroid + Vector3f(0, 0, 2)),
                1e-5f);
    EXPECT_NEAR(0.0f, CalculateTriangleAreaRotationless(facing, 180.0f, 2.0f, 3.0f, centroid + Vector3f(2, 0, 0)),
                1e-6f);
}

// A vertex's signed distance is its dot product with the normal plus the plane's last number. The
// function records each vertex's side as 1, 0 or -1, writes the kept outline and returns its
// vertex count.
TEST(ClipPolygonAgainstPlane, KeepsWhatLiesOnThePositiveSide)
{
    typedef std::vector<Vector3f> Polygon;
    const Polygon square = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    struct Case
    {
        const char* name;
        Polygon in;
        Plane plane;
        std::vector<int> sides;
        Polygon out;
    };
    // Output follows the input's order, beginning with the closing edge from last vertex to first.
    // In the triangle losing two corners, (0, 2, 0) to (0, 0, 0) crosses the plane at (0, 1, 0),
    // which therefore comes before the kept vertex (0, 0, 0).
    const Case cases[] = {
        {"x >= 0 halves the square", square, Plane(1, 0, 0, 0), {-1, 1, 1, -1},
         {{0, -1, 0}, {1, -1, 0}, {1, 1, 0}, {0, 1, 0}}},
        {"wholly in front is copied", square, Plane(1, 0, 0, 2), {1, 1, 1, 1}, square},
        {"wholly behind is gone", square, Plane(1, 0, 0, -2), {-1, -1, -1, -1}, {}},
        // Within 0.001 of the plane counts as on it: the vertex stays unchanged, with no crossing.
        {"vertices on the plane stay", {{0.0005f, -1, 0}, {1, 0, 0}, {0.0005f, 1, 0}, {-1, 0, 0}}, Plane(1, 0, 0, 0),
         {0, 1, 0, -1}, {{0.0005f, -1, 0}, {1, 0, 0}, {0.0005f, 1, 0}}},
        {"only touching the plane from behind is gone", square, Plane(1, 0, 0, -1.0005f), {-1, 0, 0, -1}, {}},
        {"edge on the plane keeps everything", square, Plane(-1, 0, 0, 1), {1, 0, 0, 1}, square},
        {"cutting off two corners of a triangle", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, Plane(-1, -1, 0, 1), {1, -1, -1},
         {{0, 1, 0}, {0, 0, 0}, {1, 0, 0}}},
        {"keeping one corner of a triangle", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, Plane(1, 0, 0, -1), {-1, 1, -1},
         {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}}},
        {"a square losing one corner becomes a pentagon", square, Plane(-1, -1, 0, 1), {1, 1, -1, 1},
         {{-1, -1, 0}, {1, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 1, 0}}},
        {"along z", {{0, 0, -1}, {1, 0, 1}, {0, 1, 1}}, Plane(0, 0, 1, 0), {-1, 1, 1},
         {{0, 0.5f, 0}, {0.5f, 0, 0}, {1, 0, 1}, {0, 1, 1}}},
    };
    for (const Case& c : cases)
    {
        // Filled with 9, which is no side value, so an entry the function leaves unwritten fails
        // the comparison.
        std::vector<signed char> sides(c.in.size(), 9);
        // Twice the input size leaves room for the added crossings, and the 99s mark slots that
        // were not written. The pentagon case writes 5 of its 8 slots.
        std::vector<Vector3f> out(c.in.size() * 2, Vector3f(99, 99, 99));
        const int written = ClipPolygonAgainstPlane((int)c.in.size(), c.in.data(), c.plane, sides.data(), out.data());
        for (size_t i = 0; i < c.sides.size(); ++i)
            EXPECT_EQ(c.sides[i], sides[i]) << c.name << " side " << i;
        // Stops the test on a wrong count, since the checks below index the output by it.
        ASSERT_EQ((int)c.out.size(), written) << c.name;
        for (size_t i = 0; i < c.out.size(); ++i)
            EXPECT_TRUE(CompareApproximately(c.out[i], out[i], 1e-5f))
                << c.name << " vertex " << i << ": " << out[i].x << ", " << out[i].y << ", " << out[i].z;
        EXPECT_TRUE(CompareApproximately(Vector3f(99, 99, 99), out[written])) << c.name << ": wrote past its count";
    }
    // With a count of 0 none of the null pointers may be read or written.
    EXPECT_EQ(0, ClipPolygonAgainstPlane(0, nullptr, Plane(1, 0, 0, 0), nullptr, nullptr));
}
}
