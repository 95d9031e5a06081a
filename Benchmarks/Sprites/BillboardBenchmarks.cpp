// The billboard batch jobs' geometry: 10,000 four-vertex billboards through TransformBillboards beside
// a memcpy of the vertices and indices it writes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Sprites/Billboards/BillboardAsset.h"
#include "Runtime/Sprites/Billboards/BillboardBatchManager.h"

namespace
{
// Times TransformBillboards over one shared quad and sets its byte rate beside a plain copy of the
// same amount of output. Buffers and instances are filled before the timed loops, so an iteration
// holds just the transform or the two copies. 10,000 billboards make 40,000 vertices, a count that
// 16-bit indices can still address.
const unsigned kBillboards = 10000;

struct Quad
{
    SharedBillboardData data{kMemTempAlloc};
    Quad()
    {
        for (const Vector2f& v : {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(1, 1)})
            data.vertices.push_back(v);
        for (uint16_t i : {0, 2, 1, 1, 2, 3})
            data.indices.push_back(i);
    }
};

void BM_TransformBillboards_10k(benchmark::State& state)
{
    Quad quad;
    std::vector<BillboardBatchManager::BillboardInstance> instances(kBillboards);
    // Every instance points at the one quad, so the quad has to outlive the timed loop.
    for (unsigned i = 0; i < kBillboards; ++i)
        instances[i] = {&quad.data, Vector3f((float)i, 0, 1), 1.0f, 2.0f, 0.5f, 0.0f};
    std::vector<BillboardVertex> vertices(kBillboards * 4);
    std::vector<uint16_t> indices(kBillboards * 6);
    for (auto _ : state)
    {
        // Batches stay below 65536 vertices: 16384 quads at most, as the batch manager cuts them.
        BillboardBatchManager::TransformBillboards(vertices.data(), indices.data(), quad.data, instances.data(), 0, kBillboards);
        // Nothing reads the buffers afterwards; these calls keep the compiler from dropping the
        // writes.
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::ClobberMemory();
    }
    // Counts the bytes written in both benchmarks, so their rates compare directly; the 60,000
    // indices are 120,000 bytes of it.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)(vertices.size() * sizeof(BillboardVertex) + indices.size() * 2));
}
BENCHMARK(BM_TransformBillboards_10k)->Unit(benchmark::kMicrosecond);

// Reference: copying the same vertex and index bytes.
void BM_TransformBillboards_MemcpyReference(benchmark::State& state)
{
    std::vector<BillboardVertex> source(kBillboards * 4), vertices(source.size());
    std::vector<uint16_t> sourceIndices(kBillboards * 6, 1), indices(sourceIndices.size());
    // Writes every source byte, whatever the vertex's default constructor leaves unset, so the
    // copy reads memory that has been filled.
    std::memset(static_cast<void*>(source.data()), 1, source.size() * sizeof(BillboardVertex));
    for (auto _ : state)
    {
        std::memcpy(vertices.data(), source.data(), source.size() * sizeof(BillboardVertex));
        std::memcpy(indices.data(), sourceIndices.data(), sourceIndices.size() * 2);
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)(vertices.size() * sizeof(BillboardVertex) + indices.size() * 2));
}
BENCHMARK(BM_TransformBillboards_MemcpyReference)->Unit(benchmark::kMicrosecond);
} // namespace
