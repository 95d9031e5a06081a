#pragma once
// Where the allocators take their own blocks: the memory manager's low-level operations.
#include "Runtime/Foundation/Memory/MemoryManager.h"

class LowLevelAllocator
{
public:
    static void* Malloc(size_t size) { return MemoryManager::LowLevelAllocate(size); }
    static void* Realloc(void* ptr, size_t size, size_t oldSize)
    {
        return MemoryManager::LowLevelReallocate(ptr, size, oldSize);
    }
    static void Free(void* ptr, size_t size) { MemoryManager::LowLevelFree(ptr, size); }
};
