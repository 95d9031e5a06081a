#pragma once
// Fixed-size elements handed out from large blocks ("bubbles") with a free list threaded through
// the free elements. A pool created thread-safe serialises its operations with a lock; otherwise
// one thread at a time uses it.
#include <stddef.h>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Memory/stl_allocator.h"
#include "Runtime/Foundation/Threads/Mutex.h"

class MemoryPool
{
public:
    enum { kBubbleGranularity = 4096 };

    MemoryPool(bool threadSafe, const char* name, int blockSize, int allocationSize,
               MemLabelIdentifier label = kMemPoolAlloc, int alignment = 16);
    ~MemoryPool();

    void* Allocate();
    // Null (and an error) when size is larger than the element size.
    void* Allocate(size_t size);
    void Deallocate(void* element);

    void AllocNewBubble();
    void PreallocateMemory(size_t bytes);
    void DeallocateAll();
    // Forgets the free list only; the bubbles stay allocated.
    void Reset();

    void SetAllocateMemoryAutomatically(bool grow) { m_AllocateMemoryAutomatically = grow; }
    bool GetAllocateMemoryAutomatically() const { return m_AllocateMemoryAutomatically; }

    size_t GetElementSize() const { return m_BlockSize; }
    size_t GetBubbleSize() const { return m_BubbleSize; }
    size_t GetElementsPerBubble() const { return m_BlocksPerBubble; }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }
    bool IsThreadSafe() const { return m_ThreadSafe; }

    static void RegisterStaticMemoryPool(MemoryPool* pool);
    static void StaticInitialize(void* userData);
    static void StaticDestroy(void* userData);
    static size_t GetStaticMemoryPoolCount();

    typedef std::vector<MemoryPool*, stl_allocator<MemoryPool*, kMemPoolAlloc, 16> > StaticPools;

private:
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    void* AllocateLocked(size_t size);
    void AllocNewBubbleLocked();

    size_t m_BlockSize;
    size_t m_BubbleSize;
    size_t m_BlocksPerBubble;
    dynamic_array<void*> m_Bubbles;
    void* m_HeadOfFreeList;
    bool m_AllocateMemoryAutomatically;
    bool m_ThreadSafe;
    int m_Alignment;
    MemLabelIdentifier m_Label;
    Mutex m_Mutex;

    static StaticPools* s_MemoryPools;
};
