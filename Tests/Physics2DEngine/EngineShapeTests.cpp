// Circles, edges, chains and polygons: building, points, rays, boxes and mass.
#include "Runtime/Physics2D/Engine/Common/b2BlockAllocator.h"
#include "Runtime/Physics2D/Engine/Shapes/b2ChainShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2CircleShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2EdgeShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2PolygonShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace EngineShapeTestsSupport
{
b2Transform Identity()
{
    b2Transform xf;
    xf.SetIdentity();
    return xf;
}

// Hit fractions are measured along the whole way from p1 to p2; maxFraction cuts the search short
// without changing that scale.
b2RayCastInput Ray(float x1, float y1, float x2, float y2, float maxFraction = 1.0f)
{
    b2RayCastInput input;
    input.p1.Set(x1, y1);
    input.p2.Set(x2, y2);
    input.maxFraction = maxFraction;
    return input;
}

void ExpectVertices(const b2PolygonShape& polygon, const std::vector<b2Vec2>& expected)
{
    // A wrong count stops here, before the loop reads vertices the polygon doesn't have. The
    // comparison is by index, so the starting vertex and the winding matter as well as the set of
    // points.
    ASSERT_EQ(static_cast<int32_t>(expected.size()), polygon.m_count);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_FLOAT_EQ(expected[i].x, polygon.m_vertices[i].x) << i;
        EXPECT_FLOAT_EQ(expected[i].y, polygon.m_vertices[i].y) << i;
    }
}
} // namespace EngineShapeTestsSupport
using namespace EngineShapeTestsSupport;

TEST(EnginePolygonSet, KeepsTheFirstEightPointsWeldsNeighboursAndWrapsCounterClockwise)
{
    struct Case
    {
        const char* name;
        std::vector<b2Vec2> points;
        std::vector<b2Vec2> hull;
    };
    // The hull starts at the point with the largest x, the lowest one on a tie, and runs
    // counter-clockwise whatever the input order. Of a welded pair the earlier point survives: (1,
    // 0) stays and (1.002, 0) goes. When both stay, (1.003, 0.003) has the larger x and leads,
    // which moves (1, 0) to the end. In the last case the fifth to eighth points lie inside the
    // square, so only its corners remain.
    const Case cases[] = {
        {"clockwise square starts at its rightmost-lowest corner",
         {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}},
         {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}}},
        {"a point inside the triangle is dropped",
         {{0, 0}, {2, 0}, {0.5f, 0.5f}, {0, 2}},
         {{2, 0}, {0, 2}, {0, 0}}},
        {"points 0.002 apart weld",
         {{0, 0}, {1, 0}, {1.002f, 0}, {0, 1}},
         {{1, 0}, {0, 1}, {0, 0}}},
        {"points 0.003 apart stay",
         {{0, 0}, {1, 0}, {1.003f, 0.003f}, {0, 1}},
         {{1.003f, 0.003f}, {0, 1}, {0, 0}, {1, 0}}},
        {"the ninth and tenth points are ignored even when they would enlarge the hull",
         {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.1f}, {0.5f, 0.2f}, {0.5f, 0.3f}, {0.5f, 0.4f}, {10, 10}, {-10, -10}},
         {{1, 0}, {1, 1}, {0, 1}, {0, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        b2PolygonShape polygon;
        polygon.Set(c.points.data(), static_cast<int32_t>(c.points.size()));
        ExpectVertices(polygon, c.hull);
        EXPECT_TRUE(polygon.Validate());
        for (int32_t i = 0; i < polygon.m_count; ++i)
            EXPECT_NEAR(1.0f, polygon.m_normals[i].Length(), 1e-6f);
    }
}

TEST(EnginePolygonSet, TooFewUsablePointsOrAFlatHullGiveTheTwoByTwoBox)
{
    // The sets fail in different ways: too few points, points that merge to fewer than three,
    // points on one line, and none. For the empty vector data() may be null, so Set has to look at
    // the count before it reads a point.
    const std::vector<std::vector<b2Vec2>> inputs = {
        {{0, 0}, {1, 0}},
        {{0, 0}, {0.001f, 0}, {0.002f, 0.001f}},
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}},
        {},
    };
    for (const std::vector<b2Vec2>& points : inputs)
    {
        b2PolygonShape polygon;
        polygon.Set(points.data(), static_cast<int32_t>(points.size()));
        // The fallback starts at (-1, -1), while a wrapped hull would start at its
        // rightmost-lowest corner, so the vertex order shows which path was taken.
        ExpectVertices(polygon, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
        EXPECT_EQ(0.0f, polygon.m_centroid.x);
    }
}

TEST(EnginePolygonSet, NonFiniteInputEndsWithABoundedHull)
{
    // Ordered comparisons with NaN are false, which can keep a hull walk from ever meeting its end
    // condition. The test asks that Set returns and that the count stays in range; it says nothing
    // about where the vertices are.
    const float nan = std::nanf("");
    const std::vector<b2Vec2> points = {{nan, 0}, {1, nan}, {0, 1}, {INFINITY, -INFINITY}, {2, 2}};
    b2PolygonShape polygon;
    polygon.Set(points.data(), static_cast<int32_t>(points.size()));
    EXPECT_LE(polygon.m_count, b2_maxPolygonVertices);
    EXPECT_GE(polygon.m_count, 3);
}

TEST(EngineShapes, PointsRaysAndBoxesFollowEachKind)
{
    const b2Transform xf = Identity();
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    b2PolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    b2EdgeShape edge;
    edge.Set(b2Vec2(-1.0f, 0.0f), b2Vec2(1.0f, 0.0f));

    // The boundary belongs to the circle and the box. An edge has no inside, so even a point on it
    // is refused.
    EXPECT_TRUE(circle.TestPoint(xf, b2Vec2(0.0f, 1.0f)));
    EXPECT_FALSE(circle.TestPoint(xf, b2Vec2(0.0f, 1.01f)));
    EXPECT_TRUE(box.TestPoint(xf, b2Vec2(1.0f, 0.5f)));
    EXPECT_FALSE(box.TestPoint(xf, b2Vec2(1.01f, 0.5f)));
    EXPECT_FALSE(edge.TestPoint(xf, b2Vec2(0.0f, 0.0f)));

    b2RayCastOutput out;
    // From the left: circle at x -1, box at -1, edge from above at y 0 with its normal toward the ray.
    ASSERT_TRUE(circle.RayCast(&out, Ray(-3, 0, 3, 0), xf, 0));
    // The ray is 6 long and meets the surface at x -1 after 2 units, which gives 2 / 6.
    EXPECT_FLOAT_EQ(2.0f / 6.0f, out.fraction);
    EXPECT_FLOAT_EQ(-1.0f, out.normal.x);
    ASSERT_TRUE(box.RayCast(&out, Ray(-3, 0.5f, 3, 0.5f), xf, 0));
    EXPECT_FLOAT_EQ(2.0f / 6.0f, out.fraction);
    EXPECT_FLOAT_EQ(-1.0f, out.normal.x);
    ASSERT_TRUE(edge.RayCast(&out, Ray(0.5f, 2, 0.5f, -2), xf, 0));
    EXPECT_FLOAT_EQ(0.5f, out.fraction);
    EXPECT_FLOAT_EQ(1.0f, out.normal.y);
    ASSERT_TRUE(edge.RayCast(&out, Ray(0.5f, -2, 0.5f, 2), xf, 0));
    EXPECT_FLOAT_EQ(-1.0f, out.normal.y);
    // Past the segment's end, short of maxFraction, and from inside: misses.
    EXPECT_FALSE(edge.RayCast(&out, Ray(1.5f, 2, 1.5f, -2), xf, 0));
    // The hit would be at a fraction of about 0.333, but the ray is cut at 0.3, at x -1.2.
    EXPECT_FALSE(circle.RayCast(&out, Ray(-3, 0, 3, 0, 0.3f), xf, 0));
    // A ray that starts inside a solid shape doesn't report the far side on its way out.
    EXPECT_FALSE(circle.RayCast(&out, Ray(0, 0, 3, 0), xf, 0));
    EXPECT_FALSE(box.RayCast(&out, Ray(0, 0, 3, 0), xf, 0));

    // The skin counts only when asked, and never for circles.
    b2AABB withSkin, withoutSkin;
    box.ComputeAABB(&withSkin, xf, 0, true);
    box.ComputeAABB(&withoutSkin, xf, 0, false);
    EXPECT_FLOAT_EQ(withoutSkin.lowerBound.x - b2_polygonRadius, withSkin.lowerBound.x);
    EXPECT_FLOAT_EQ(withoutSkin.upperBound.y + b2_polygonRadius, withSkin.upperBound.y);
    circle.ComputeAABB(&withoutSkin, xf, 0, false);
    EXPECT_FLOAT_EQ(-1.0f, withoutSkin.lowerBound.x);
    edge.ComputeAABB(&withSkin, xf, 0, true);
    EXPECT_FLOAT_EQ(-b2_polygonRadius, withSkin.lowerBound.y);

    // A placed box: rotated a quarter turn and moved.
    b2Transform placed;
    placed.Set(b2Vec2(5.0f, 0.0f), 0.5f * b2_pi);
    b2PolygonShape thin;
    thin.SetAsBox(2.0f, 0.5f);
    // The quarter turn swaps the half extents 2 and 0.5, so the box covers x 4.5 to 5.5 and y -2
    // to 2. The two points below would give the opposite answers without the rotation: (5, 1.9)
    // would be too high and (5.6, 0) well inside.
    thin.ComputeAABB(&withoutSkin, placed, 0, false);
    EXPECT_NEAR(4.5f, withoutSkin.lowerBound.x, 1e-5f);
    EXPECT_NEAR(-2.0f, withoutSkin.lowerBound.y, 1e-5f);
    EXPECT_TRUE(thin.TestPoint(placed, b2Vec2(5.0f, 1.9f)));
    EXPECT_FALSE(thin.TestPoint(placed, b2Vec2(5.6f, 0.0f)));
}

TEST(EngineShapes, MassDataCarriesTheAreaAndTheInertiaAboutTheOrigin)
{
    b2CircleShape circle;
    circle.m_radius = 2.0f;
    circle.m_p.Set(1.0f, 0.0f);
    b2MassData mass;
    circle.ComputeMass(&mass, 3.0f);
    EXPECT_FLOAT_EQ(b2_pi * 4.0f, mass.area);
    EXPECT_FLOAT_EQ(3.0f * b2_pi * 4.0f, mass.mass);
    // Inertia is taken about the shape's local origin, not its centre: r^2 / 2 = 2 for the disc
    // plus |p|^2 = 1 for the offset, so 3 times the mass.
    EXPECT_FLOAT_EQ(mass.mass * (0.5f * 4.0f + 1.0f), mass.I);

    // A 2 x 4 box placed at (1, 2): mass 8 d, inertia m (w^2 + h^2) / 12 + m |c|^2.
    b2PolygonShape box;
    box.SetAsBox(1.0f, 2.0f, b2Vec2(1.0f, 2.0f), 0.0f);
    box.ComputeMass(&mass, 0.5f);
    EXPECT_FLOAT_EQ(8.0f, mass.area);
    EXPECT_FLOAT_EQ(4.0f, mass.mass);
    EXPECT_NEAR(1.0f, mass.center.x, 1e-5f);
    EXPECT_NEAR(2.0f, mass.center.y, 1e-5f);
    // In numbers: 4 * 20 / 12 = 6.667 about the centre plus 4 * 5 = 20 for the shift, 26.667 in
    // all.
    EXPECT_NEAR(4.0f * (4.0f + 16.0f) / 12.0f + 4.0f * 5.0f, mass.I, 1e-4f);

    b2EdgeShape edge;
    edge.Set(b2Vec2(0.0f, 0.0f), b2Vec2(2.0f, 4.0f));
    // An edge has no area and so no mass at any density, but it still reports its midpoint as the
    // centre.
    edge.ComputeMass(&mass, 1.0f);
    EXPECT_EQ(0.0f, mass.mass);
    EXPECT_EQ(0.0f, mass.area);
    EXPECT_FLOAT_EQ(1.0f, mass.center.x);
    EXPECT_FLOAT_EQ(2.0f, mass.center.y);
}

TEST(EngineChainShape, LoopsAndChainsGiveTheirChildrenWithGhosts)
{
    const b2Vec2 points[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    b2ChainShape loop;
    loop.CreateLoop(points, 4);
    EXPECT_EQ(4, loop.GetChildCount());
    b2EdgeShape edge;
    // In a loop the neighbours wrap around: child 0 has the last point as its ghost before, and
    // child 3 closes the loop from points[3] to points[0] with points[1] as its ghost after.
    loop.GetChildEdge(&edge, 0);
    EXPECT_TRUE(edge.m_hasVertex0);
    EXPECT_EQ(points[3], edge.m_vertex0);
    EXPECT_EQ(points[0], edge.m_vertex1);
    EXPECT_EQ(points[1], edge.m_vertex2);
    EXPECT_EQ(points[2], edge.m_vertex3);
    loop.GetChildEdge(&edge, 3);
    EXPECT_EQ(points[3], edge.m_vertex1);
    EXPECT_EQ(points[0], edge.m_vertex2);
    EXPECT_TRUE(edge.m_hasVertex3);
    EXPECT_EQ(points[1], edge.m_vertex3);

    b2ChainShape chain;
    chain.CreateChain(points, 4);
    // An open chain has one child fewer than it has points, and its two ends have no ghosts until
    // they are given one, as SetNextVertex does below for the last child.
    EXPECT_EQ(3, chain.GetChildCount());
    chain.GetChildEdge(&edge, 0);
    EXPECT_FALSE(edge.m_hasVertex0);
    chain.GetChildEdge(&edge, 2);
    EXPECT_FALSE(edge.m_hasVertex3);
    chain.SetNextVertex(b2Vec2(-1.0f, 1.0f));
    chain.GetChildEdge(&edge, 2);
    EXPECT_TRUE(edge.m_hasVertex3);
    EXPECT_FALSE(chain.TestPoint(Identity(), b2Vec2(0.5f, 0.5f)));

    b2AABB aabb;
    // Child 1 runs from (1, 0) to (1, 1). Its bounds stay exactly at x 1 although the skin is
    // asked for: a chain ignores that argument.
    chain.ComputeAABB(&aabb, Identity(), 1, true);
    EXPECT_EQ(1.0f, aabb.lowerBound.x);
    EXPECT_EQ(1.0f, aabb.upperBound.x);
    b2RayCastOutput out;
    EXPECT_TRUE(chain.RayCast(&out, Ray(3, 0.5f, -3, 0.5f), Identity(), 1));

    // A clone copies the vertices and ghosts, and takes the current skin.
    b2BlockAllocator allocator;
    const float savedRadius = b2_polygonRadius;
    // Three different radii are in play, so the clone's 0.02 can only come from the global at the
    // time of cloning; a plain copy would give 0.5. The global is put back right after the call
    // because other shapes read it too.
    chain.m_radius = 0.5f;
    b2_polygonRadius = 0.02f;
    b2ChainShape* clone = static_cast<b2ChainShape*>(chain.Clone(&allocator));
    b2_polygonRadius = savedRadius;
    EXPECT_FLOAT_EQ(0.02f, clone->m_radius);
    EXPECT_EQ(4, clone->m_count);
    EXPECT_NE(chain.m_vertices, clone->m_vertices);
    EXPECT_EQ(points[2], clone->m_vertices[2]);
    EXPECT_TRUE(clone->m_hasNextVertex);
    // The clone lives in the allocator's memory, so it can't be deleted. Its destructor runs first
    // to release its own vertices, then the block goes back with the size it was allocated with.
    clone->~b2ChainShape();
    allocator.Free(clone, sizeof(b2ChainShape));

    // Too few points give no children rather than a wrapped count.
    b2ChainShape empty;
    empty.CreateChain(points, 1);
    EXPECT_EQ(0, empty.GetChildCount());
    empty.CreateLoop(points, 1);
    EXPECT_EQ(0, empty.GetChildCount());
}
