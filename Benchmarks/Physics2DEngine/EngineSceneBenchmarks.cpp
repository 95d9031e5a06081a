// Our engine on the shared scenes; Physics2DReferenceBenchmarks runs the same on the reference engine.
#include "Runtime/Physics2D/Engine/Collision/b2Distance.h"
#include "Runtime/Physics2D/Engine/Common/b2BlockAllocator.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Fixture.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2World.h"
#include "Runtime/Physics2D/Engine/Shapes/b2EdgeShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2PolygonShape.h"

inline void SceneSegment(b2EdgeShape& edge, const b2Vec2& v1, const b2Vec2& v2)
{
    edge.Set(v1, v2);
}

#include "Benchmarks/Physics2DEngine/Physics2DScenes.h"

#include <cstdlib>

namespace
{
// The reference's caps, so both engines move the same bodies the same way.
struct ReferenceCapsForBenchmarks
{
    ReferenceCapsForBenchmarks()
    {
        b2SetMaxTranslation(2.0f);
        b2SetMaxRotation(0.5f * b2_pi);
    }
} s_ReferenceCaps;

// The block allocator beside glibc on the engine's typical block sizes.
const int32_t kBlockSizes[] = {16, 48, 120, 148, 152, 200, 256, 480};

void BM_BlockAllocatorAllocateFree(benchmark::State& state)
{
    b2BlockAllocator allocator;
    void* blocks[1024];
    for (auto _ : state)
    {
        for (int i = 0; i < 1024; ++i)
            blocks[i] = allocator.Allocate(kBlockSizes[i % 8]);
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
        benchmark::DoNotOptimize(blocks);
    }
}
BENCHMARK(BM_GlibcMallocFreeOfTheBlockSizes);
} // namespace

OSTRA_PHYSICS2D_SCENE_BENCHMARKS(BM_Engine)
