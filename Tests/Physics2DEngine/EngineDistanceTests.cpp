// Closest distance (GJK) and time of impact between convex shape children.
#include "Runtime/Physics2D/Engine/Collision/b2TimeOfImpact.h"
#include "Runtime/Physics2D/Engine/Shapes/b2ChainShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2CircleShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2EdgeShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2PolygonShape.h"

#include <gtest/gtest.h>

namespace EngineDistanceTestsSupport
{
// The angle is in radians.
b2Transform At(float x, float y, float angle = 0.0f)
{
    b2Transform xf;
    xf.Set(b2Vec2(x, y), angle);
    return xf;
}

// Measures child 0 of each shape. The cache is read as a starting guess and written back, so the
// caller must set its count to 0 for a cold start.
b2DistanceOutput Distance(const b2Shape& a, const b2Transform& xfA, const b2Shape& b, const b2Transform& xfB,
                          bool useRadii, b2SimplexCache* cache)
{
    b2DistanceInput input;
    input.proxyA.Set(&a, 0);
    input.proxyB.Set(&b, 0);
    input.transformA = xfA;
    input.transformB = xfB;
    input.useRadii = useRadii;
    b2DistanceOutput output;
    b2Distance(&output, cache, &input);
    return output;
}

// The local centre is zero, so the centre's path is also the path of the body origin. With alpha0
// at 0 the motion covers the full interval from 0 to 1.
b2Sweep Sweep(float x0, float y0, float x1, float y1, float a0 = 0.0f, float a1 = 0.0f)
{
    b2Sweep sweep;
    sweep.localCenter.SetZero();
    sweep.c0.Set(x0, y0);
    sweep.c.Set(x1, y1);
    sweep.a0 = a0;
    sweep.a = a1;
    sweep.alpha0 = 0.0f;
    return sweep;
}

// Searches the whole step, since tMax is 1, again with child 0 of each shape.
b2TOIOutput TimeOfImpact(const b2Shape& a, const b2Sweep& sweepA, const b2Shape& b, const b2Sweep& sweepB)
{
    b2TOIInput input;
    input.proxyA.Set(&a, 0);
    input.proxyB.Set(&b, 0);
    input.sweepA = sweepA;
    input.sweepB = sweepB;
    input.tMax = 1.0f;
    b2TOIOutput output;
    b2TimeOfImpact(&output, &input);
    return output;
}
} // namespace EngineDistanceTestsSupport
using namespace EngineDistanceTestsSupport;

TEST(EngineDistance, ClosestPointsOfPlacedShapes)
{
    b2PolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    b2CircleShape circle;
    circle.m_radius = 0.5f;

    struct Case
    {
        const char* name;
        b2Transform xfB;
        float distanceWithoutRadii;
        float distanceWithRadii;
    };
    // The box's right face is at x 1, so a centre at x 3 is 2 away. From the corner (1, 1) to (4,
    // 5) is a 3-4-5 triangle, so 5. With radii, the circle's 0.5 and the polygon's skin come off,
    // and an overlap stays at 0.
    const Case cases[] = {
        {"beside a face", At(3.0f, 0.0f), 2.0f, 2.0f - 0.5f - b2_polygonRadius},
        {"off a corner", At(4.0f, 5.0f), 5.0f, 5.0f - 0.5f - b2_polygonRadius},
        {"inside", At(0.2f, 0.1f), 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        b2SimplexCache cache;
        cache.count = 0;
        const b2DistanceOutput bare = Distance(box, At(0, 0), circle, c.xfB, false, &cache);
        EXPECT_NEAR(c.distanceWithoutRadii, bare.distance, 1e-5f);
        // Reset, so the second measurement does not start from the first one's result.
        cache.count = 0;
        const b2DistanceOutput rounded = Distance(box, At(0, 0), circle, c.xfB, true, &cache);
        EXPECT_NEAR(c.distanceWithRadii, rounded.distance, 1e-5f);
        // With radii in use the returned points are moved onto the rounded surfaces, so the
        // distance between them must agree with the reported one.
        EXPECT_NEAR(rounded.distance, b2Distance(rounded.pointA, rounded.pointB), 1e-5f);
    }

    // Two boxes, one turned: the distance from the turned box's corner to the other's face.
    b2SimplexCache cache;
    cache.count = 0;
    const b2DistanceOutput turned = Distance(box, At(0, 0), box, At(4.0f, 0.0f, 0.25f * b2_pi), false, &cache);
    // Turned by 45 degrees, the unit box reaches the square root of 2 towards the other, putting
    // its corner at about 2.586, which is 1.586 from the face at x 1.
    EXPECT_NEAR(3.0f - std::sqrt(2.0f), turned.distance, 1e-5f);
}

TEST(EngineDistance, AWarmCacheConvergesAtOnce)
{
    b2PolygonShape a, b;
    a.SetAsBox(1.0f, 0.5f);
    b.SetAsBox(0.5f, 1.0f);
    b2SimplexCache cache;
    cache.count = 0;
    const b2DistanceOutput cold = Distance(a, At(0, 0, 0.1f), b, At(3.0f, 1.0f, 0.3f), false, &cache);
    EXPECT_GE(cold.iterations, 1);
    // Shape B has moved by only 0.001 and the cache still holds the features found by the cold
    // run, so the search starts almost at its answer.
    const b2DistanceOutput warm = Distance(a, At(0, 0, 0.1f), b, At(3.0f, 1.001f, 0.3f), false, &cache);
    EXPECT_LE(warm.iterations, 2);
    EXPECT_NEAR(cold.distance, warm.distance, 0.01f);
}

TEST(EngineDistance, OverlapCountsTheRadiiAndAChainChild)
{
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    // 2.0000001f rounds to 2.0f, so the circles touch exactly and count as overlapping; a gap of
    // 0.001 does not.
    EXPECT_TRUE(b2TestOverlap(&circle, 0, &circle, 0, At(0, 0), At(2.0000001f, 0)));
    EXPECT_FALSE(b2TestOverlap(&circle, 0, &circle, 0, At(0, 0), At(2.001f, 0)));

    // Three points make two children: child 0 runs from x -5 to 0 and child 1 from 0 to 5. The
    // circle's centre is about 2.55 from the first and 0.5 from the second, against a radius of 1.
    const b2Vec2 points[3] = {{-5, 0}, {0, 0}, {5, 0}};
    b2ChainShape chain;
    chain.CreateChain(points, 3);
    EXPECT_FALSE(b2TestOverlap(&chain, 0, &circle, 0, At(0, 0), At(2.5f, 0.5f)));
    EXPECT_TRUE(b2TestOverlap(&chain, 1, &circle, 0, At(0, 0), At(2.5f, 0.5f)));
}

TEST(EngineTimeOfImpact, SweepsReportTheirStateAndTime)
{
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    b2CircleShape ball;
    ball.m_radius = 0.25f;

    // Overlapping from the start.
    b2TOIOutput out = TimeOfImpact(box, Sweep(0, 0, 0, 0), ball, Sweep(0.2f, 0, 5, 0));
    // The ball's centre starts inside the box, so there is no earlier time to search for and t is
    // 0.
    EXPECT_EQ(b2TOIOutput::e_overlapped, out.state);
    EXPECT_EQ(0.0f, out.t);

    // Moving apart.
    out = TimeOfImpact(box, Sweep(0, 0, 0, 0), ball, Sweep(2, 0, 10, 0));
    EXPECT_EQ(b2TOIOutput::e_separated, out.state);
    // When the shapes do not meet, t is the end of the searched interval, tMax.
    EXPECT_EQ(1.0f, out.t);

    // A ball flying through the box from far left touches when its centre is the target distance (the
    // total radius less three slops) before the box's face at x -0.5.
    out = TimeOfImpact(box, Sweep(0, 0, 0, 0), ball, Sweep(-10, 0, 10, 0));
    EXPECT_EQ(b2TOIOutput::e_touching, out.state);
    const float totalRadius = b2_polygonRadius + 0.25f;
    const float target = b2Max(b2_linearSlop, totalRadius - 3.0f * b2_linearSlop);
    const float contactX = -0.5f - target;
    // The centre travels 20 units from x -10, so a contact position becomes a time as (x + 10) /
    // 20, here slightly under 0.475. The solver's distance tolerance is divided by the same 20.
    EXPECT_NEAR((contactX + 10.0f) / 20.0f, out.t, 0.25f * b2_linearSlop / 20.0f + 1e-5f);

    // A spinning bar sweeping into a still box.
    b2PolygonShape bar;
    bar.SetAsBox(2.0f, 0.1f);
    out = TimeOfImpact(box, Sweep(0, 0, 0, 0), bar, Sweep(0, 2.8f, 0, 2.8f, 0.0f, 0.5f * b2_pi));
    // The bar's corners are about 2.0025 from its centre, so at height 2.8 they come no lower than
    // about 0.7975, above the box's top at 0.5.
    EXPECT_EQ(b2TOIOutput::e_separated, out.state);
    // A bar falling flat onto the box touches when its bottom face is the slop above the box's top.
    out = TimeOfImpact(box, Sweep(0, 0, 0, 0), bar, Sweep(0, 2.2f, 0, 0.0f));
    EXPECT_EQ(b2TOIOutput::e_touching, out.state);
    const float barTarget = b2Max(b2_linearSlop, 2.0f * b2_polygonRadius - 3.0f * b2_linearSlop);
    // The centre falls 2.2 units and stops at the two half heights plus the target, so t is
    // slightly under 1.6 / 2.2, about 0.727.
    EXPECT_NEAR((2.2f - (0.5f + 0.1f + barTarget)) / 2.2f, out.t, 0.25f * b2_linearSlop / 2.2f + 1e-5f);
}

TEST(EngineTimeOfImpact, SmallRadiiKeepTheTargetAtTheLinearSlop)
{
    // Two edges' skins of 0.005 each sum to 0.01: the target is the slop 0.005, not -0.005.
    const float savedRadius = b2_polygonRadius;
    // The edges take their radius from this global when they are constructed, so it is changed
    // before that and restored right after, which keeps the small value away from later tests.
    b2_polygonRadius = 0.005f;
    b2EdgeShape still, mover;
    still.Set(b2Vec2(-1, 0), b2Vec2(1, 0));
    mover.Set(b2Vec2(-1, 0), b2Vec2(1, 0));
    b2_polygonRadius = savedRadius;
    // The mover drops from y 1 to y -1, so one unit of height is half a unit of time.
    const b2TOIOutput out = TimeOfImpact(still, Sweep(0, 0, 0, 0), mover, Sweep(0, 1, 0, -1));
    EXPECT_EQ(b2TOIOutput::e_touching, out.state);
    // Touching at separation 0.005 above: t = (1 - 0.005) / 2 within the tolerance.
    EXPECT_NEAR((1.0f - b2_linearSlop) / 2.0f, out.t, 0.25f * b2_linearSlop / 2.0f + 1e-5f);
}
