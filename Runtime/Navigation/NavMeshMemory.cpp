/*
 * Routes the navigation allocator through the engine's memory manager, with one set of functions
 * for lasting blocks and another for scratch blocks.
 */
#include "Runtime/Navigation/NavMeshMemory.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Navigation/NavMeshAlloc.h"

namespace
{
const size_t kNavigationAlignment = 16;

void* NavigationAlloc(int size)
{
    // Failure comes back as null instead of stopping the program, which the navigation code tests
    // for.
    return malloc_internal((size_t)size, kNavigationAlignment, kMemAI, kAllocNullOnFailure, __FILE__, __LINE__);
}
void NavigationFree(void* ptr)
{
    free_alloc_internal(ptr, kMemAI);
}
void* NavigationRealloc(void* ptr, int size)
{
    return realloc_internal(ptr, (size_t)size, kNavigationAlignment, kMemAI, kAllocNullOnFailure, __FILE__, __LINE__);
}
void* NavigationAllocTemp(int size)
{
    return malloc_internal((size_t)size, kNavigationAlignment, kMemTempAlloc, kAllocNullOnFailure, __FILE__, __LINE__);
}
void NavigationFreeTemp(void* ptr)
{
    free_alloc_internal(ptr, kMemTempAlloc);
}
} // namespace

void InstallNavigationAllocationHooks()
{
    // The order is alloc, free, temporary alloc, temporary free, realloc. The two alloc functions
    // have the same signature, so swapping them would still compile.
    dtAllocSetCustom(&NavigationAlloc, &NavigationFree, &NavigationAllocTemp, &NavigationFreeTemp, &NavigationRealloc);
}

void RemoveNavigationAllocationHooks()
{
    dtAllocSetCustom(nullptr, nullptr, nullptr, nullptr, nullptr);
}
