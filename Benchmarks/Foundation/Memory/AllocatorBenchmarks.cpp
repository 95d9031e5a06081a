// Small-object churn through the engine's allocators, each beside the C library's malloc.
// Every iteration allocates 32 blocks of 16-256 bytes, touches them and releases them in
// reverse order. The level cycle below is the allocation pattern of a level load.
#include <benchmark/benchmark.h>

#include <pthread.h>
#include <stdlib.h>

#include <vector>

#include "Runtime/Foundation/Memory/DynamicHeapAllocator.h"
#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace
{
const pthread_t g_ProcessMainThread = pthread_self();
const int kBatch = 32;

size_t SizeAt(int i)
{
    return 16 + (size_t)((i * 53) % 241);
}

// Sets the manager up from the process's main thread and gives other threads their own
// temporary stack for the duration of one benchmark run.
class ThreadScope
{
public:
    ThreadScope()
    {
        MemoryManager* manager = GetMemoryManager();
        m_IsMain = pthread_equal(pthread_self(), g_ProcessMainThread) != 0;
        if (m_IsMain && !manager->IsActive())
        {
            Thread::mainThreadId = g_ProcessMainThread;
            MemoryManager::StaticInitialize();
        }
        if (!m_IsMain)
            manager->ThreadInitialize(MemoryManager::kThreadTempAllocatorSize);
    }
    ~ThreadScope()
    {
        if (!m_IsMain)
            GetMemoryManager()->ThreadCleanup();
    }

private:
    bool m_IsMain;
};

DynamicHeapAllocator<LowLevelAllocator>& SharedHeap()
{
    static DynamicHeapAllocator<LowLevelAllocator> heap(1048576, 0, true, nullptr, "BENCH_HEAP");
    // One long-lived block keeps the first pool alive, as the start-up allocations do in a
    // running player; otherwise every batch would release and re-create the pool.
    static void* pin = heap.Allocate(64, 16);
    (void)pin;
    return heap;
}

template<class Allocate, class Release>
void Churn(benchmark::State& state, Allocate allocate, Release release)
{
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
        {
            blocks[i] = allocate(SizeAt(i));
            *(volatile char*)blocks[i] = (char)i;
        }
        for (int i = kBatch - 1; i >= 0; --i)
            release(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_SmallChurn_GlibcMalloc(benchmark::State& state)
{
    ThreadScope scope;
    Churn(state, [](size_t size) { return malloc(size); }, [](void* ptr) { free(ptr); });
}

void BM_SmallChurn_DefaultAllocator(benchmark::State& state)
{
    ThreadScope scope;
    // A live neighbour, as in a running player: without one, every batch would also release and
    // rebuild the page-table nodes that cover these addresses.
    void* neighbour = malloc_internal(64, 16, kMemDefault, 0, "", __LINE__);
    Churn(
        state, [](size_t size) { return malloc_internal(size, 16, kMemDefault, 0, "", __LINE__); },
        [](void* ptr) { free_alloc_internal(ptr, kMemDefault); });
    free_alloc_internal(neighbour, kMemDefault);
}

void BM_SmallChurn_TempStackAllocator(benchmark::State& state)
{
    ThreadScope scope;
    Churn(
        state, [](size_t size) { return malloc_internal(size, 16, kMemTempAlloc, 0, "", __LINE__); },
        [](void* ptr) { free_alloc_internal(ptr, kMemTempAlloc); });
}

void BM_SmallChurn_DynamicHeapAllocator(benchmark::State& state)
{
    ThreadScope scope;
    DynamicHeapAllocator<LowLevelAllocator>& heap = SharedHeap();
    Churn(
        state, [&heap](size_t size) { return heap.Allocate(size, 16); }, [&heap](void* ptr) { heap.Deallocate(ptr); });
}
// The allocations of a level load after the previous level was unloaded: the untimed part of
// each iteration releases the blocks of 10,000 game objects in the order they were made (as the
// unload destroys them), the timed part makes them again (a game object, its transform, one
// more component, its name and its component list each), writing one byte of every block.
const int kLevelGameObjects = 10000;
const size_t kLevelSizes[] = {120, 176, 64, 14, 32};
const int kLevelBlocksPerGameObject = sizeof(kLevelSizes) / sizeof(kLevelSizes[0]);

template<class Allocate, class Release>
void LevelCycle(benchmark::State& state, Allocate allocate, Release release)
{
    std::vector<void*> blocks((size_t)kLevelGameObjects * kLevelBlocksPerGameObject);
    for (void*& block : blocks)
        block = nullptr;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (void* block : blocks)
            if (block != nullptr)
                release(block);
        state.ResumeTiming();
        size_t at = 0;
        for (int n = 0; n < kLevelGameObjects; ++n)
            for (int k = 0; k < kLevelBlocksPerGameObject; ++k)
            {
                void* block = allocate(kLevelSizes[k]);
                *(volatile char*)block = (char)k;
                blocks[at++] = block;
            }
    }
    for (void* block : blocks)
        if (block != nullptr)
            release(block);
    state.SetItemsProcessed(state.iterations() * (int64_t)blocks.size());
}

void BM_LevelCycle_GlibcMalloc(benchmark::State& state)
{
    ThreadScope scope;
    LevelCycle(state, [](size_t size) { return malloc(size); }, [](void* ptr) { free(ptr); });
}

void BM_LevelCycle_DefaultAllocator(benchmark::State& state)
{
    ThreadScope scope;
    LevelCycle(
        state, [](size_t size) { return malloc_internal(size, 16, kMemBaseObject, 0, "", __LINE__); },
        [](void* ptr) { free_alloc_internal(ptr, kMemBaseObject); });
}
} // namespace

BENCHMARK(BM_LevelCycle_GlibcMalloc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelCycle_DefaultAllocator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallChurn_GlibcMalloc)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_SmallChurn_DefaultAllocator)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_SmallChurn_TempStackAllocator)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_SmallChurn_DynamicHeapAllocator)->Threads(1)->Threads(8)->UseRealTime();
