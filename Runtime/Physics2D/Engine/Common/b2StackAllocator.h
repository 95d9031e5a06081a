#pragma once
// Last-in-first-out scratch memory of a world's step: a 102400-byte buffer, overflowing to the heap.
#include "Runtime/Physics2D/Engine/Common/b2Settings.h"

struct b2StackEntry
{
    char* data;
    int32_t size;
    bool usedMalloc;
};

class b2StackAllocator
{
public:
    b2StackAllocator();
    ~b2StackAllocator();
    b2StackAllocator(const b2StackAllocator&) = delete;
    b2StackAllocator& operator=(const b2StackAllocator&) = delete;

    void* Allocate(int32_t size);
    // p must be the most recent allocation not yet freed.
    void Free(void* p);
    int32_t GetMaxAllocation() const { return m_maxAllocation; }
    int32_t GetEntryCount() const { return m_entryCount; }

private:
    char m_data[b2_stackSize];
    int32_t m_index;
    int32_t m_allocation;
    int32_t m_maxAllocation;
    b2StackEntry m_entries[b2_maxStackEntries];
    int32_t m_entryCount;
};
