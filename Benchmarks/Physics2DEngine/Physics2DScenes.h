/*
 * Times stepped 2D physics scenes and two kinds of query, ray casts and shape distances, through
 * Google Benchmark. The macro at the end stamps out one static function per scene under the
 * includer's prefix, registers it and forwards to the scene function here. The stepping scenes
 * build a fresh world with the timer paused, step it at 1/60 s with 8 velocity and 3 position
 * iterations, and destroy it with the timer paused again. The query scenes build their data once
 * before the loop from fixed random seeds and repeat the same queries each round.
 */
#pragma once
// The 2D benchmarks' scenes in the interface both engines share; included after one engine's headers
// (ours here, the reference's in Benchmarks/Physics2DReference), so both executables time the same work.
// The includer defines SceneSegment(edge, v1, v2), the one call whose name differs between them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace Physics2DScenes
{
// A body definition left at its defaults makes a static body at the origin, so the edge's
// coordinates are world coordinates: a floor 800 wide at y = 0.
inline std::unique_ptr<b2World> Ground()
{
    std::unique_ptr<b2World> world(new b2World(b2Vec2(0.0f, -10.0f)));
    b2BodyDef def;
    b2Body* ground = world->CreateBody(&def);
    b2EdgeShape edge;
    SceneSegment(edge, b2Vec2(-400.0f, 0.0f), b2Vec2(400.0f, 0.0f));
    ground->CreateFixture(&edge, 0.0f);
    return world;
}

inline void DynamicBox(b2World& world, float x, float y)
{
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(x, y);
    b2Body* body = world.CreateBody(&def);
    b2PolygonShape box;
    // SetAsBox takes half extents, so this is a 1 x 1 box, and density 1 gives it mass 1.
    box.SetAsBox(0.5f, 0.5f);
    body->CreateFixture(&box, 1.0f);
}

// Boxes in a grid above the ground, falling onto it and onto each other.
inline void FallingBoxes(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<b2World> world = Ground();
        const int columns = 50;
        // Fills rows of 50 from the bottom up, 1.5 apart, which leaves gaps of 0.5 between boxes.
        // For i = 75 the column is 25 and the row 1, so the box starts at (0, 3.5).
        for (int i = 0; i < count; ++i)
            DynamicBox(*world, -37.5f + 1.5f * static_cast<float>(i % columns), 2.0f + 1.5f * static_cast<float>(i / columns));
        state.ResumeTiming();
        for (int step = 0; step < 120; ++step)
            world->Step(1.0f / 60.0f, 8, 3);
        // Destroying the world is left out of the time. The timer must run again afterwards, since
        // the next round begins by pausing it.
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["steps"] = 120;
}

// The 20-row pyramid of 210 boxes settling for 300 steps.
inline void Pyramid(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<b2World> world = Ground();
        b2Vec2 x(-7.0f, 0.75f);
        for (int i = 0; i < 20; ++i)
        {
            b2Vec2 y = x;
            // Row i holds 20 - i boxes, from 20 at the bottom to 1 at the top.
            for (int j = i; j < 20; ++j)
            {
                DynamicBox(*world, y.x, y.y);
                y += b2Vec2(1.125f, 0.0f);
            }
            // 0.5625 is half the 1.125 spacing, so each box starts centred over the gap between
            // two below it. Rows are 1.25 apart for boxes 1 high, so they first drop 0.25.
            x += b2Vec2(0.5625f, 1.25f);
        }
        state.ResumeTiming();
        for (int step = 0; step < 300; ++step)
            world->Step(1.0f / 60.0f, 8, 3);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}

// Returning the fraction clips the ray at this hit, so later reports for the same ray can't lie
// farther away. The count is of reports, not of rays that hit: one ray may report several boxes,
// each nearer than the last.
struct ClosestHit : public b2RayCastCallback
{
    float ReportFixture(b2Fixture*, const b2Vec2&, const b2Vec2&, float fraction) override
    {
        ++hits;
        return fraction;
    }
    int hits = 0;
};

// 1,000 rays over 10,000 static fixtures.
inline void RayCasts(benchmark::State& state)
{
    std::unique_ptr<b2World> world(new b2World(b2Vec2(0.0f, 0.0f)));
    b2BodyDef def;
    b2Body* body = world->CreateBody(&def);
    // A fixed seed repeats the same boxes and rays on every run with the same C library; another
    // order of the rand calls would change the scene.
    std::srand(5);
    for (int i = 0; i < 10000; ++i)
    {
        b2PolygonShape box;
        const float cx = static_cast<float>(std::rand() % 2000) * 0.1f - 100.0f;
        const float cy = static_cast<float>(std::rand() % 2000) * 0.1f - 100.0f;
        // The offset is part of the shape, so all 10,000 boxes hang on one body at the origin.
        box.SetAsBox(0.3f, 0.3f, b2Vec2(cx, cy), 0.0f);
        body->CreateFixture(&box, 0.0f);
    }
    world->Step(1.0f / 60.0f, 8, 3);
    std::vector<b2Vec2> starts, ends;
    for (int i = 0; i < 1000; ++i)
    {
        starts.push_back(b2Vec2(-100.0f, static_cast<float>(std::rand() % 2000) * 0.1f - 100.0f));
        ends.push_back(b2Vec2(100.0f, static_cast<float>(std::rand() % 2000) * 0.1f - 100.0f));
    }
    for (auto _ : state)
    {
        // A new callback per round keeps the count to that round's 1,000 rays.
        ClosestHit callback;
        for (size_t i = 0; i < starts.size(); ++i)
            world->RayCast(&callback, starts[i], ends[i]);
        benchmark::DoNotOptimize(callback.hits);
    }
}

// GJK over 100,000 pairs of placed polygons.
inline void Distances(benchmark::State& state)
{
    std::srand(9);
    std::vector<b2PolygonShape> shapes(64);
    for (b2PolygonShape& shape : shapes)
    {
        b2Vec2 points[8];
        for (b2Vec2& p : points)
            p.Set(static_cast<float>(std::rand() % 200) * 0.01f - 1.0f, static_cast<float>(std::rand() % 200) * 0.01f - 1.0f);
        // Set keeps the convex hull of the random points, so a shape can end up with fewer than 8
        // vertices.
        shape.Set(points, 8);
    }
    std::vector<b2Transform> placements(256);
    for (b2Transform& xf : placements)
        xf.Set(b2Vec2(static_cast<float>(std::rand() % 600) * 0.01f - 3.0f, static_cast<float>(std::rand() % 600) * 0.01f - 3.0f),
               static_cast<float>(std::rand() % 628) * 0.01f);
    for (auto _ : state)
    {
        float total = 0.0f;
        // The strides vary the partners: i = 1 pairs shapes 1 and 10 at placements 1 and 14. A
        // shape never meets itself, as 6i + 3 is odd and so no multiple of 64. The pairings repeat
        // every 256 values of i.
        for (int i = 0; i < 100000; ++i)
        {
            b2DistanceInput input;
            input.proxyA.Set(&shapes[i % 64], 0);
            input.proxyB.Set(&shapes[(i * 7 + 3) % 64], 0);
            input.transformA = placements[i % 256];
            input.transformB = placements[(i * 13 + 1) % 256];
            input.useRadii = true;
            b2SimplexCache cache;
            // A count of 0 marks the cache as empty, so each query starts cold instead of from an
            // earlier simplex.
            cache.count = 0;
            b2DistanceOutput output;
            b2Distance(&output, &cache, &input);
            total += output.distance;
        }
        benchmark::DoNotOptimize(total);
    }
}
// hx and hy are half extents. The shared negative group keeps boxes made here from colliding with
// one another.
inline b2Body* SceneBox(b2World& world, b2BodyType type, float x, float y, float hx, float hy)
{
    b2BodyDef def;
    def.type = type;
    def.position.Set(x, y);
    b2Body* body = world.CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(hx, hy);
    b2FixtureDef fixture;
    fixture.shape = &box;
    fixture.density = 1.0f;
    // Jointed neighbours overlap; the joints are what is timed.
    fixture.filter.groupIndex = -1;
    body->CreateFixture(&fixture);
    return body;
}

// build receives an empty world each round and fills it while the timer is paused; the 600 steps
// then cover 10 simulated seconds.
template<class Build>
void JointScene(benchmark::State& state, Build build)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<b2World> world(new b2World(b2Vec2(0.0f, -10.0f)));
        build(*world);
        state.ResumeTiming();
        for (int step = 0; step < 600; ++step)
            world->Step(1.0f / 60.0f, 8, 3);
        state.PauseTiming();
        // How much of the scene is still awake at the end tells whether both engines did the same work.
        int awake = 0;
        for (b2Body* b = world->GetBodyList(); b != nullptr; b = b->GetNext())
            awake += b->IsAwake() ? 1 : 0;
        // Overwritten each round, so the reported value is the last round's.
        state.counters["awake_at_end"] = awake;
        world.reset();
        state.ResumeTiming();
    }
}

// A chain of 30 links hanging from a static anchor by revolute joints.
inline void RevoluteChain(benchmark::State& state)
{
    JointScene(state, [](b2World& world) {
        b2Body* previous = SceneBox(world, b2_staticBody, 0.0f, 20.0f, 0.1f, 0.1f);
        for (int i = 0; i < 30; ++i)
        {
            // Link i spans x = i to i + 1, and its joint sits at its left end, where the previous
            // link stops. The chain therefore starts out horizontal and swings down from the
            // anchor.
            b2Body* link = SceneBox(world, b2_dynamicBody, 0.5f + static_cast<float>(i), 20.0f, 0.5f, 0.125f);
            b2RevoluteJointDef def;
            def.Initialize(previous, link, b2Vec2(static_cast<float>(i), 20.0f));
            world.CreateJoint(&def);
            previous = link;
        }
    });
}

// 100 pairs of boxes welded rigidly, falling side by side onto a static ground box.
inline void WeldedPairs(benchmark::State& state)
{
    JointScene(state, [](b2World& world) {
        SceneBox(world, b2_staticBody, 0.0f, -1.0f, 200.0f, 1.0f);
        for (int i = 0; i < 100; ++i)
        {
            // Pairs are 2 wide and 3 apart, leaving a gap of 1. The two boxes meet at x + 0.5,
            // which is where the weld is anchored.
            const float x = -150.0f + 3.0f * static_cast<float>(i);
            b2Body* a = SceneBox(world, b2_dynamicBody, x, 2.0f, 0.5f, 0.5f);
            b2Body* b = SceneBox(world, b2_dynamicBody, x + 1.0f, 2.0f, 0.5f, 0.5f);
            b2WeldJointDef def;
            def.Initialize(a, b, b2Vec2(x + 0.5f, 2.0f));
            world.CreateJoint(&def);
        }
    });
}

// 200 sliders on tilted axes with limits, loaded by gravity and driven against their stops.
inline void LimitedSliders(benchmark::State& state)
{
    JointScene(state, [](b2World& world) {
        b2BodyDef groundDef;
        b2Body* ground = world.CreateBody(&groundDef);
        for (int i = 0; i < 200; ++i)
        {
            const float x = -200.0f + 2.0f * static_cast<float>(i);
            b2Body* slider = SceneBox(world, b2_dynamicBody, x, 0.0f, 0.4f, 0.4f);
            b2PrismaticJointDef def;
            // The axis has unit length (0.36 + 0.64 = 1), and translation counts from this
            // starting position, so the limits allow 1 unit each way along it.
            def.Initialize(ground, slider, b2Vec2(x, 0.0f), b2Vec2(0.6f, 0.8f));
            def.enableLimit = true;
            def.lowerTranslation = -1.0f;
            def.upperTranslation = 1.0f;
            def.enableMotor = (i % 2) == 0;
            // A slider weighs 0.64 * 10 = 6.4, of which 6.4 * 0.8 = 5.12 pulls down the axis. That
            // is just over the motor's 5, so the even sliders creep towards the lower stop while
            // the odd ones, without a motor, fall to it.
            def.maxMotorForce = 5.0f;
            def.motorSpeed = 1.0f;
            world.CreateJoint(&def);
        }
    });
}
} // namespace Physics2DScenes

// Use at namespace scope, after the includer's own SceneSegment. The Arg values reach FallingBoxes
// as state.range(0), its box count, so that scene is timed at 500 and at 2,000 boxes.
#define OSTRA_PHYSICS2D_SCENE_BENCHMARKS(prefix)                                                             \
    static void prefix##StepFallingBoxes(benchmark::State& state) { Physics2DScenes::FallingBoxes(state); }  \
    BENCHMARK(prefix##StepFallingBoxes)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);                 \
    static void prefix##StepPyramid(benchmark::State& state) { Physics2DScenes::Pyramid(state); }            \
    BENCHMARK(prefix##StepPyramid)->Unit(benchmark::kMillisecond);                                           \
    static void prefix##RayCast1000Over10000(benchmark::State& state) { Physics2DScenes::RayCasts(state); }  \
    BENCHMARK(prefix##RayCast1000Over10000)->Unit(benchmark::kMillisecond);                                  \
    static void prefix##Distance100000Pairs(benchmark::State& state) { Physics2DScenes::Distances(state); }  \
    BENCHMARK(prefix##Distance100000Pairs)->Unit(benchmark::kMillisecond);                                   \
    static void prefix##RevoluteChain30(benchmark::State& state) { Physics2DScenes::RevoluteChain(state); }  \
    BENCHMARK(prefix##RevoluteChain30)->Unit(benchmark::kMillisecond);                                       \
    static void prefix##WeldedPairs100(benchmark::State& state) { Physics2DScenes::WeldedPairs(state); }     \
    BENCHMARK(prefix##WeldedPairs100)->Unit(benchmark::kMillisecond);                                        \
    static void prefix##LimitedSliders200(benchmark::State& state) { Physics2DScenes::LimitedSliders(state); } \
    BENCHMARK(prefix##LimitedSliders200)->Unit(benchmark::kMillisecond);
