// The director's connection pool beside malloc and free of the same two port arrays, and the
// preparation traversal with its topology hash beside a plain recursive walk of the same nodes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "Benchmarks/InterleavedPair.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
class Director
{
public:
    Director() { CreateDirectorManager(); }
    ~Director() { DestroyDirectorManager(); }
};

void PoolPair(ConnectionPool& pool)
{
    ConnectionList* list = pool.Allocate(0);
    benchmark::DoNotOptimize(list);
    pool.Free(list);
}

void MallocPair()
{
    void* inputs = std::malloc(4 * sizeof(PortConnection));
    void* outputs = std::malloc(4 * sizeof(PortConnection));
    benchmark::DoNotOptimize(inputs);
    benchmark::DoNotOptimize(outputs);
    std::free(outputs);
    std::free(inputs);
}

void BM_ConnectionPoolAllocateFree(benchmark::State& state)
{
    Director director;
    ConnectionPool& pool = DirectorManager::m_ConnectionPool;
    pool.Free(pool.Allocate(0));
    for (auto _ : state)
        PoolPair(pool);
}
BENCHMARK(BM_ConnectionPoolAllocateFree);

void BM_MallocFreeOfTwoPortArrays(benchmark::State& state)
{
    for (auto _ : state)
        MallocPair();
}
BENCHMARK(BM_MallocFreeOfTwoPortArrays);

// Both of the above in alternating batches of one process; the ratio is the pool's time over malloc's.
void BM_ConnectionPoolBesideMallocFreeInterleaved(benchmark::State& state)
{
    Director director;
    ConnectionPool& pool = DirectorManager::m_ConnectionPool;
    pool.Free(pool.Allocate(0));
    const auto engine = [&] {
        for (int i = 0; i < 64; ++i)
            PoolPair(pool);
    };
    const auto reference = [] {
        for (int i = 0; i < 64; ++i)
            MallocPair();
    };
    benchpair::RunInterleaved(state, 32, 32, engine, reference);
}
BENCHMARK(BM_ConnectionPoolBesideMallocFreeInterleaved);

// A balanced tree of native nodes, four inputs a node.
std::vector<Playable*> BuildTree(int count)
{
    std::vector<Playable*> nodes;
    for (int i = 0; i < count; ++i)
    {
        nodes.push_back(OSTRA_NEW(Playable, kMemDirector)(kGenericPlayerType));
        if (i > 0)
            Playable::Connect(nodes[i], nodes[(i - 1) / 4], -1, -1);
    }
    return nodes;
}

void BM_PrepareTraversalWithTopologyHash(benchmark::State& state)
{
    Director director;
    std::vector<Playable*> nodes = BuildTree((int)state.range(0));
    FrameData frame;
    for (auto _ : state)
    {
        RecursivePlayableTraverser traverser(&RecursivePlayableTraverser::PrepareFrameVisitor, true);
        traverser.Traverse(frame, nodes[0], nullptr, nullptr, 0, nullptr, 1.0f);
        benchmark::DoNotOptimize(traverser.GetTopologyHash());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PrepareTraversalWithTopologyHash)->Arg(10)->Arg(100)->Arg(1000);

// The same visits without the hash, the flags and the weights: every input, a virtual call each.
uint64_t PlainWalk(Playable* node, const FrameData& frame)
{
    node->PrepareFrame(frame, nullptr);
    uint64_t visited = 1;
    for (int i = 0; i < node->GetInputCount(); ++i)
        if (Playable* input = node->GetInput(i))
            visited += PlainWalk(input, frame);
    return visited;
}

void BM_PlainRecursiveWalk(benchmark::State& state)
{
    Director director;
    std::vector<Playable*> nodes = BuildTree((int)state.range(0));
    FrameData frame;
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainWalk(nodes[0], frame));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PlainRecursiveWalk)->Arg(10)->Arg(100)->Arg(1000);

// The traversal and the plain walk in alternating batches of one process over the same tree.
void BM_PrepareTraversalBesidePlainWalkInterleaved(benchmark::State& state)
{
    Director director;
    const int count = (int)state.range(0);
    std::vector<Playable*> nodes = BuildTree(count);
    FrameData frame;
    const auto engine = [&] {
        RecursivePlayableTraverser traverser(&RecursivePlayableTraverser::PrepareFrameVisitor, true);
        traverser.Traverse(frame, nodes[0], nullptr, nullptr, 0, nullptr, 1.0f);
        benchmark::DoNotOptimize(traverser.GetTopologyHash());
    };
    const auto reference = [&] { benchmark::DoNotOptimize(PlainWalk(nodes[0], frame)); };
    const int calls = count >= 1000 ? 8 : count >= 100 ? 64 : 512;
    benchpair::RunInterleaved(state, calls, calls, engine, reference);
}
BENCHMARK(BM_PrepareTraversalBesidePlainWalkInterleaved)->Arg(10)->Arg(100)->Arg(1000);
} // namespace
