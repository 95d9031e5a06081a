// Our engine on the shared scenes; Physics2DReferenceBenchmarks runs the same on the reference engine.
#include "Runtime/Physics2D/Engine/Collision/b2Distance.h"
#include "Runtime/Physics2D/Engine/Common/b2BlockAllocator.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Fixture.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2World.h"
#include "Runtime/Physics2D/Engine/Joints/b2PrismaticJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2RevoluteJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2WeldJoint.h"
#include "Runtime/Physics2D/Engine/Rope/b2Rope.h"
#include "Runtime/Physics2D/Engine/Shapes/b2EdgeShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2PolygonShape.h"

// Must be declared before Physics2DScenes.h is included, because Ground there is an ordinary
// inline function and looks the name up where it is defined.
inline void SceneSegment(b2EdgeShape& edge, const b2Vec2& v1, const b2Vec2& v2)
{
    edge.Set(v1, v2);
}

#include "Benchmarks/Physics2DEngine/Physics2DScenes.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
// The reference's caps, so both engines move the same bodies the same way.
struct ReferenceCapsForBenchmarks
{
    // Runs during static initialization, so the caps are in place before main starts a benchmark
    // and steps a world.
    ReferenceCapsForBenchmarks()
    {
        b2SetMaxTranslation(2.0f);
        b2SetMaxRotation(0.5f * b2_pi);
    }
} s_ReferenceCaps;

// The block allocator beside glibc on the engine's typical block sizes.
const int32_t kBlockSizes[] = {16, 48, 120, 148, 152, 200, 256, 480};

// The allocator outlives the rounds, so whatever memory it keeps after Free is carried into the
// next one. A round holds 1,024 blocks at once, 128 of each size, 181,760 bytes in all.
void BM_BlockAllocatorAllocateFree(benchmark::State& state)
{
    b2BlockAllocator allocator;
    void* blocks[1024];
    for (auto _ : state)
    {
        for (int i = 0; i < 1024; ++i)
            blocks[i] = allocator.Allocate(kBlockSizes[i % 8]);
        // Free needs the size again, and i % 8 yields the one the block was allocated with. Blocks
        // go back in reverse order, newest first.
        for (int i = 1023; i >= 0; --i)
            allocator.Free(blocks[i], kBlockSizes[i % 8]);
        benchmark::DoNotOptimize(blocks);
    }
}
BENCHMARK(BM_BlockAllocatorAllocateFree);

void BM_GlibcMallocFreeOfTheBlockSizes(benchmark::State& state)
{
    void* blocks[1024];
    for (auto _ : state)
    {
        for (int i = 0; i < 1024; ++i)
            blocks[i] = std::malloc(static_cast<size_t>(kBlockSizes[i % 8]));
        for (int i = 1023; i >= 0; --i)
            std::free(blocks[i]);
        // Makes the pointers observable, so the malloc and free pairs can't be removed as unused
        // work.
        benchmark::DoNotOptimize(blocks);
    }
}
BENCHMARK(BM_GlibcMallocFreeOfTheBlockSizes);

// A 1,000-vertex Verlet rope's step beside a plain loop of the same arithmetic over the same arrays.
constexpr int kRopeVertices = 1000;

void RopeVertices(std::vector<b2Vec2>& vertices, std::vector<float>& masses)
{
    vertices.resize(kRopeVertices);
    masses.assign(kRopeVertices, 1.0f);
    // Mass 0 becomes inverse mass 0 in the plain loop, so this vertex ignores gravity and
    // corrections and pins the rope's end.
    masses[0] = 0.0f;
    for (int i = 0; i < kRopeVertices; ++i)
        vertices[i].Set(0.1f * static_cast<float>(i), 0.0f);
}

void BM_RopeStep1000(benchmark::State& state)
{
    std::vector<b2Vec2> vertices;
    std::vector<float> masses;
    RopeVertices(vertices, masses);
    b2RopeDef def;
    def.vertices = vertices.data();
    def.masses = masses.data();
    def.count = kRopeVertices;
    def.gravity.Set(0.0f, -10.0f);
    b2Rope rope;
    // The rope is set up once and not reset, so each timed step continues from the shape the last
    // one left.
    rope.Initialize(&def);
    for (auto _ : state)
        rope.Step(1.0f / 60.0f, 1);
    benchmark::DoNotOptimize(rope.GetVertices());
}
BENCHMARK(BM_RopeStep1000);

// The same integration, stretch, bend and stretch passes and velocity update written as one plain loop
// each over plain arrays.
void BM_PlainRopeLoop1000(benchmark::State& state)
{
    std::vector<b2Vec2> ps, masses2;
    std::vector<float> masses;
    RopeVertices(ps, masses);
    std::vector<b2Vec2> p0s(ps), vs(kRopeVertices, b2Vec2(0.0f, 0.0f));
    // Rest lengths equal the 0.1 spacing from RopeVertices and rest angles are 0, so the rope
    // starts unstretched and straight.
    std::vector<float> ims(kRopeVertices), Ls(kRopeVertices - 1, 0.1f), as(kRopeVertices - 2, 0.0f);
    for (int i = 0; i < kRopeVertices; ++i)
        ims[i] = masses[i] > 0.0f ? 1.0f / masses[i] : 0.0f;
    const float h = 1.0f / 60.0f, k2 = 0.9f, k3 = 0.1f;
    const b2Vec2 gravity(0.0f, -10.0f);
    for (auto _ : state)
    {
        const float d = std::exp(-h * 0.1f);
        for (int i = 0; i < kRopeVertices; ++i)
        {
            // Kept because the velocity is rebuilt from the total position change after the
            // passes.
            p0s[i] = ps[i];
            if (ims[i] > 0.0f)
                vs[i] += h * gravity;
            vs[i] *= d;
            ps[i] += h * vs[i];
        }
        for (int pass = 0; pass < 2; ++pass)
        {
            for (int i = 0; i < kRopeVertices - 1; ++i)
            {
                b2Vec2 dd = ps[i + 1] - ps[i];
                const float L = dd.Normalize();
                const float s = ims[i] + ims[i + 1];
                if (s == 0.0f)
                    continue;
                // The length error is split by inverse mass. With length 0.2, rest 0.1 and both
                // inverse masses 1, each end moves 0.9 * 1/2 * 0.1 = 0.045 inward, leaving 0.11;
                // beside the pinned vertex the other end takes the whole 0.09.
                ps[i] -= (k2 * ims[i] / s * (Ls[i] - L)) * dd;
                ps[i + 1] += (k2 * ims[i + 1] / s * (Ls[i] - L)) * dd;
            }
            if (pass == 1)
                break;
            for (int i = 0; i < kRopeVertices - 2; ++i)
            {
                const b2Vec2 d1 = ps[i + 1] - ps[i];
                const b2Vec2 d2 = ps[i + 2] - ps[i + 1];
                const float L1 = d1.LengthSquared(), L2 = d2.LengthSquared();
                // L1 and L2 are squared lengths and divisors below; a collapsed segment has no
                // direction, so its bend is skipped.
                if (L1 * L2 == 0.0f)
                    continue;
                const float angle = std::atan2(b2Cross(d1, d2), b2Dot(d1, d2));
                const b2Vec2 Jd1 = (-1.0f / L1) * d1.Skew();
                const b2Vec2 Jd2 = (1.0f / L2) * d2.Skew();
                // The three gradients sum to zero, so shifting all three vertices together leaves
                // the angle alone.
                const b2Vec2 J1 = -Jd1, J2 = Jd1 - Jd2, J3 = Jd2;
                const float mass = ims[i] * b2Dot(J1, J1) + ims[i + 1] * b2Dot(J2, J2) + ims[i + 2] * b2Dot(J3, J3);
                if (mass == 0.0f)
                    continue;
                float C = angle - as[i];
                // Wraps the error to the short way round: a rest angle of 3 and an angle of -3
                // give -6, which becomes about 0.28.
                while (C > b2_pi)
                    C -= 2.0f * b2_pi;
                while (C < -b2_pi)
                    C += 2.0f * b2_pi;
                const float impulse = -k3 * C / mass;
                ps[i] += (ims[i] * impulse) * J1;
                ps[i + 1] += (ims[i + 1] * impulse) * J2;
                ps[i + 2] += (ims[i + 2] * impulse) * J3;
            }
            // Stretch, bend, stretch: the second stretch pass follows.
        }
        for (int i = 0; i < kRopeVertices; ++i)
            vs[i] = (1.0f / h) * (ps[i] - p0s[i]);
        benchmark::DoNotOptimize(ps.data());
    }
}
BENCHMARK(BM_PlainRopeLoop1000);
} // namespace

// The prefix yields names such as BM_EngineStepFallingBoxes.
OSTRA_PHYSICS2D_SCENE_BENCHMARKS(BM_Engine)
