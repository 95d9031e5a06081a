// Every benchmark executable starts as the player does: the memory manager switched to its normal
// allocators before anything is measured, so that engine allocations do not land in the
// bootstrap fallback heap.
#include <benchmark/benchmark.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"

int main(int argc, char** argv)
{
    MemoryManager::StaticInitialize();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
