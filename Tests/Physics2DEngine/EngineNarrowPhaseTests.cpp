// The collide routines, world manifolds and segment clipping.
#include "Runtime/Physics2D/Engine/Collision/b2Collision.h"
#include "Runtime/Physics2D/Engine/Shapes/b2ChainShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2CircleShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2EdgeShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2PolygonShape.h"

#include <gtest/gtest.h>

namespace EngineNarrowPhaseTestsSupport
{
b2Transform Placed(float x, float y, float angle = 0.0f)
{
    b2Transform xf;
    xf.Set(b2Vec2(x, y), angle);
    return xf;
}

b2CircleShape Circle(float radius)
{
    b2CircleShape circle;
    circle.m_radius = radius;
    return circle;
}

// The manifold stores its points and normal in local coordinates, so the transforms and radii
// passed here must be the ones the collide call saw, in the same A and B order. Swapped or stale
// arguments would still give numbers, but wrong ones.
b2WorldManifold World(const b2Manifold& manifold, const b2Transform& xfA, float rA, const b2Transform& xfB, float rB)
{
    b2WorldManifold world;
    world.Initialize(&manifold, xfA, rA, xfB, rB);
    return world;
}
} // namespace EngineNarrowPhaseTestsSupport
using namespace EngineNarrowPhaseTestsSupport;

TEST(EngineNarrowPhase, CirclesTouchUpToTheSumOfTheirRadii)
{
    // The radii add up to 1.5, which a float holds exactly, so this placement tests the touching
    // limit itself: a distance equal to the sum still counts as a contact. The miss at 1.5001
    // reuses the same manifold, which shows that the routine resets the count to 0.
    const b2CircleShape a = Circle(1.0f), b = Circle(0.5f);
    b2Manifold manifold;
    b2CollideCircles(&manifold, &a, Placed(0, 0), &b, Placed(1.5f, 0));
    ASSERT_EQ(1, manifold.pointCount);
    EXPECT_EQ(b2Manifold::e_circles, manifold.type);
    EXPECT_EQ(0u, manifold.points[0].id.key);
    b2CollideCircles(&manifold, &a, Placed(0, 0), &b, Placed(1.5001f, 0));
    EXPECT_EQ(0, manifold.pointCount);

    // Overlapping by 0.5: the normal points from A to B, the separation is negative.
    b2CollideCircles(&manifold, &a, Placed(0, 0), &b, Placed(0, 1.0f));
    // The centres are 1.0 apart and the radii sum to 1.5, giving -0.5. A's surface is at y 1.0 and
    // B's lowest point at 1.0 - 0.5 = 0.5, so the contact point lies midway at 0.75.
    const b2WorldManifold world = World(manifold, Placed(0, 0), 1.0f, Placed(0, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(1.0f, world.normal.y);
    EXPECT_FLOAT_EQ(-0.5f, world.separations[0]);
    EXPECT_FLOAT_EQ(0.75f, world.points[0].y);
}

TEST(EngineNarrowPhase, APolygonMeetsACircleByItsFaceOrItsCorner)
{
    b2PolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    const b2CircleShape ball = Circle(0.5f);
    b2Manifold manifold;

    struct Case
    {
        const char* name;
        b2Vec2 centre;
        int points;
        b2Vec2 normal;
    };
    // The greatest reach of the contact: the ball's radius plus the box's skin. With the centre at
    // (1.5, 1.5) each face is only 0.5 away, within this reach, but the corner is about 0.707
    // away, so only the corner distance can reject it. At (1.3, 1.3) that distance is about 0.424,
    // and the normal runs along the diagonal. For the centre inside, the top face is nearest, at
    // depth 0.5 against 0.8 for the right one.
    const float r = 0.5f + b2_polygonRadius;
    const Case cases[] = {
        {"above the top face", {0.3f, 1.4f}, 1, {0, 1}},
        {"beyond the corner", {1.3f, 1.3f}, 1, {0.70710677f, 0.70710677f}},
        {"centre inside", {0.2f, 0.5f}, 1, {0, 1}},
        {"too far above", {0.0f, 1.0f + r + 0.001f}, 0, {0, 0}},
        {"too far off the corner", {1.0f + 0.5f, 1.0f + 0.5f}, 0, {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        b2CollidePolygonAndCircle(&manifold, &box, Placed(0, 0), &ball, Placed(c.centre.x, c.centre.y));
        ASSERT_EQ(c.points, manifold.pointCount);
        if (c.points == 0)
            continue;
        const b2WorldManifold world = World(manifold, Placed(0, 0), box.m_radius, Placed(c.centre.x, c.centre.y), 0.5f);
        EXPECT_NEAR(c.normal.x, world.normal.x, 1e-5f);
        EXPECT_NEAR(c.normal.y, world.normal.y, 1e-5f);
    }
}

TEST(EngineNarrowPhase, AChainCircleJustPastASharedVertexTouchesOnlyTheSecondEdge)
{
    const b2Vec2 points[3] = {{-2, 0}, {0, 0}, {2, 0}};
    b2ChainShape chain;
    chain.CreateChain(points, 3);
    b2EdgeShape first, second;
    chain.GetChildEdge(&first, 0);
    chain.GetChildEdge(&second, 1);
    const b2CircleShape ball = Circle(0.5f);
    // The centre is sqrt(0.05^2 + 0.45^2), about 0.453, from the shared vertex, less than the
    // radius. Distance alone would make both edges touch; the first one yields because its ghost
    // vertex shows that the chain goes on past x 0.
    const b2Transform at = Placed(0.05f, 0.45f);

    b2Manifold manifold;
    b2CollideEdgeAndCircle(&manifold, &first, Placed(0, 0), &ball, at);
    EXPECT_EQ(0, manifold.pointCount) << "the first edge's end region belongs to the next edge";
    b2CollideEdgeAndCircle(&manifold, &second, Placed(0, 0), &ball, at);
    ASSERT_EQ(1, manifold.pointCount);
    EXPECT_EQ(b2Manifold::e_faceA, manifold.type);
    EXPECT_EQ(b2ContactFeature::e_face, manifold.points[0].id.cf.typeA);

    // A lone edge takes the circle at its end vertex.
    b2EdgeShape lone;
    lone.Set(b2Vec2(-2, 0), b2Vec2(0, 0));
    b2CollideEdgeAndCircle(&manifold, &lone, Placed(0, 0), &ball, at);
    ASSERT_EQ(1, manifold.pointCount);
    EXPECT_EQ(b2Manifold::e_circles, manifold.type);
    // Index 1 is the edge's second vertex, the one at the origin.
    EXPECT_EQ(1, manifold.points[0].id.cf.indexA);
}

TEST(EngineNarrowPhase, ABoxRestingOnABoxKeepsItsTwoPointIds)
{
    b2PolygonShape ground, box;
    ground.SetAsBox(5.0f, 0.5f);
    box.SetAsBox(0.5f, 0.5f);
    b2Manifold first, second;
    // The ground's top is at 0.5 and the box's bottom at 0.495, an overlap of 0.005. Ids name the
    // features that meet, not positions, so the small shift and turn of the second call must leave
    // them alone. Contacts rely on this to carry impulses from one step to the next.
    b2CollidePolygons(&first, &ground, Placed(0, 0), &box, Placed(0.3f, 0.995f));
    ASSERT_EQ(2, first.pointCount);
    b2CollidePolygons(&second, &ground, Placed(0, 0), &box, Placed(0.31f, 0.996f, 0.001f));
    ASSERT_EQ(2, second.pointCount);
    EXPECT_EQ(first.type, second.type);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(first.points[i].id.key, second.points[i].id.key) << i;
    EXPECT_NE(first.points[0].id.key, first.points[1].id.key);

    const b2WorldManifold world = World(first, Placed(0, 0), ground.m_radius, Placed(0.3f, 0.995f), box.m_radius);
    EXPECT_NEAR(1.0f, world.normal.y, 1e-5f);
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(0.995f - 1.0f - 2.0f * b2_polygonRadius, world.separations[i], 1e-5f);

    // Apart by more than the skins: nothing.
    b2CollidePolygons(&first, &ground, Placed(0, 0), &box, Placed(0.0f, 1.03f));
    EXPECT_EQ(0, first.pointCount);

    // A small box under a large one is the reference from B's side: the ids swap their halves.
    b2CollidePolygons(&first, &box, Placed(0.3f, 0.995f), &ground, Placed(0, 0));
    ASSERT_EQ(2, first.pointCount);
    // A is now the upper box, and the normal still runs from A to B, so it points down.
    const b2WorldManifold flipped = World(first, Placed(0.3f, 0.995f), box.m_radius, Placed(0, 0), ground.m_radius);
    EXPECT_NEAR(-1.0f, flipped.normal.y, 1e-5f);
}

TEST(EngineNarrowPhase, AnEdgeMeetsABoxFromEitherSideAndAlongAChain)
{
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    b2EdgeShape edge;
    edge.Set(b2Vec2(-3, 0), b2Vec2(3, 0));
    b2Manifold manifold;

    // The box's bottom lies exactly on the edge, so the cores are 0 apart and the separation is
    // made of the two skins alone.
    b2CollideEdgeAndPolygon(&manifold, &edge, Placed(0, 0), &box, Placed(0.2f, 0.5f));
    ASSERT_EQ(2, manifold.pointCount);
    b2WorldManifold world = World(manifold, Placed(0, 0), edge.m_radius, Placed(0.2f, 0.5f), box.m_radius);
    EXPECT_NEAR(1.0f, world.normal.y, 1e-5f);
    EXPECT_NEAR(-2.0f * b2_polygonRadius, world.separations[0], 1e-5f);

    // A lone edge is two-sided.
    b2CollideEdgeAndPolygon(&manifold, &edge, Placed(0, 0), &box, Placed(0.2f, -0.5f));
    ASSERT_EQ(2, manifold.pointCount);
    world = World(manifold, Placed(0, 0), edge.m_radius, Placed(0.2f, -0.5f), box.m_radius);
    EXPECT_NEAR(-1.0f, world.normal.y, 1e-5f);

    // Sliding over the seam of a flat chain: the box meets the edge face, never the inner corner.
    const b2Vec2 points[3] = {{-3, 0}, {0, 0}, {3, 0}};
    b2ChainShape chain;
    chain.CreateChain(points, 3);
    b2EdgeShape second;
    chain.GetChildEdge(&second, 1);
    // The box spans x -0.4 to 0.6 and so hangs over the seam at 0. The first chain edge is this
    // edge's ghost on the left. The normal must stay vertical, as a sideways part would catch a
    // sliding box.
    b2CollideEdgeAndPolygon(&manifold, &second, Placed(0, 0), &box, Placed(0.1f, 0.499f));
    ASSERT_GE(manifold.pointCount, 1);
    world = World(manifold, Placed(0, 0), second.m_radius, Placed(0.1f, 0.499f), box.m_radius);
    EXPECT_NEAR(1.0f, world.normal.y, 1e-4f);
    EXPECT_NEAR(0.0f, world.normal.x, 1e-4f);

    // Far away: nothing.
    b2CollideEdgeAndPolygon(&manifold, &edge, Placed(0, 0), &box, Placed(0.0f, 2.0f));
    EXPECT_EQ(0, manifold.pointCount);
}

TEST(EngineNarrowPhase, ClippingKeepsTheInnerPartAndNamesTheCrossing)
{
    b2ClipVertex in[2];
    in[0].v.Set(-1, 0);
    // The key overlays the fields of cf, so it has to be cleared before indexB is set; the other
    // order would wipe the 7.
    in[0].id.key = 0;
    in[0].id.cf.indexB = 7;
    in[1].v.Set(1, 0);
    in[1].id.key = 0;
    // The signed distances to the line are -1 - 0.5 = -1.5 and 1 - 0.5 = 0.5. The first end is
    // kept, and the crossing lies at -1.5 / (-1.5 - 0.5) = 0.75 of the way, at x -1 + 0.75 * 2 =
    // 0.5. The new point takes the passed index 3 as indexA and inherits indexB 7 from the first
    // end.
    b2ClipVertex out[2];
    // Keep x <= 0.5.
    ASSERT_EQ(2, b2ClipSegmentToLine(out, in, b2Vec2(1, 0), 0.5f, 3));
    EXPECT_EQ(-1.0f, out[0].v.x);
    EXPECT_FLOAT_EQ(0.5f, out[1].v.x);
    EXPECT_EQ(3, out[1].id.cf.indexA);
    EXPECT_EQ(7, out[1].id.cf.indexB);
    EXPECT_EQ(b2ContactFeature::e_vertex, out[1].id.cf.typeA);
    EXPECT_EQ(b2ContactFeature::e_face, out[1].id.cf.typeB);
    // Both outside: nothing.
    EXPECT_EQ(0, b2ClipSegmentToLine(out, in, b2Vec2(1, 0), -2.0f, 0));

    b2Manifold before, after;
    before.pointCount = 2;
    before.points[0].id.key = 1;
    before.points[1].id.key = 2;
    after.pointCount = 1;
    after.points[0].id.key = 2;
    b2PointState s1[2], s2[2];
    // Points match by key and not by slot: key 2 moves from slot 1 to slot 0 and persists in both
    // lists, while key 1 is gone. Slots past a manifold's pointCount read as the null state.
    b2GetPointStates(s1, s2, &before, &after);
    EXPECT_EQ(b2_removeState, s1[0]);
    EXPECT_EQ(b2_persistState, s1[1]);
    EXPECT_EQ(b2_persistState, s2[0]);
    EXPECT_EQ(b2_nullState, s2[1]);
}
