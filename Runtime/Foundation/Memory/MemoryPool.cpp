/*
 * Hands out equal-sized elements carved from large bubbles, which are requested through
 * malloc_internal under the pool's label. Allocate pops the head of one free list that spans all
 * bubbles and adds a bubble when the list is empty; Deallocate pushes the element back. Bubbles go
 * back to the manager only through DeallocateAll, which the destructor also runs. Public methods
 * that touch the free list or bubbles take the PoolLock, and the methods ending in Locked rely on
 * their caller holding it. A static list owns the registered pools and deletes them at cleanup.
 */
#include "Runtime/Foundation/Memory/MemoryPool.h"

#include <stdio.h>
#include <string.h>

#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/Log.h"

MemoryPool::StaticPools* MemoryPool::s_MemoryPools = nullptr;

namespace
{
RegisterRuntimeInitializeAndCleanup gMemoryPoolRegistration(MemoryPool::StaticInitialize, MemoryPool::StaticDestroy);

// Free elements hold the address of the next free element in their first bytes. Elements need
// not be pointer-aligned (any element size of at least a pointer is accepted), hence memcpy.
inline void* NextFree(void* element)
{
    void* next;
    memcpy(&next, element, sizeof(next));
    return next;
}
inline void SetNextFree(void* element, void* next)
{
    memcpy(element, &next, sizeof(next));
}

// Takes the pool's lock only when the pool was created thread-safe.
class PoolLock
{
public:
    PoolLock(Mutex& mutex, bool enabled) : m_Mutex(enabled ? &mutex : nullptr)
    {
        if (m_Mutex)
            m_Mutex->Lock();
    }
    ~PoolLock()
    {
        if (m_Mutex)
            m_Mutex->Unlock();
    }

private:
    Mutex* m_Mutex;
};
} // namespace

MemoryPool::MemoryPool(bool threadSafe, const char* name, int blockSize, int allocationSize, MemLabelIdentifier label,
                       int alignment)
    : m_Bubbles(label), m_HeadOfFreeList(nullptr), m_AllocateMemoryAutomatically(true), m_ThreadSafe(threadSafe),
      m_Alignment(alignment), m_Label(label)
{
    // The free-list link needs room for a pointer (4 bytes on 32-bit targets).
    size_t elementSize = blockSize > 0 ? (size_t)blockSize : 0;
    if (elementSize < sizeof(void*))
        elementSize = sizeof(void*);
    m_BlockSize = elementSize;

    // A bubble smaller than one element would hold none and the linking would write outside it.
    size_t bytes = allocationSize > 0 ? (size_t)allocationSize : 0;
    if (bytes < elementSize)
        bytes = elementSize;
    // Rounds up to whole 4096-byte steps. With blockSize 48 and allocationSize 5000 the bubble is
    // 8192 bytes and holds 170 elements; the last 32 bytes stay unused.
    m_BubbleSize = (bytes + kBubbleGranularity - 1) / kBubbleGranularity * kBubbleGranularity;
    m_BlocksPerBubble = m_BubbleSize / m_BlockSize;
}

MemoryPool::~MemoryPool()
{
    DeallocateAll();
}

void* MemoryPool::Allocate()
{
    return Allocate(m_BlockSize);
}

void* MemoryPool::Allocate(size_t size)
{
    // The size is only checked here: a smaller request still receives a whole element.
    if (size > m_BlockSize)
    {
        char message[128];
        snprintf(message, sizeof(message), "requested larger amount than block size! requested: %d, blocksize: %d",
                 (int)size, (int)m_BlockSize);
        DebugStringToFile(message, 0, "", 142, kLogModeError);
        return nullptr;
    }
    PoolLock lock(m_Mutex, m_ThreadSafe);
    return AllocateLocked(size);
}

void* MemoryPool::AllocateLocked(size_t)
{
    if (m_HeadOfFreeList == nullptr)
        AllocNewBubbleLocked();
    // Still empty when growth is switched off or the bubble could not be allocated.
    if (m_HeadOfFreeList == nullptr)
        return nullptr;
    void* element = m_HeadOfFreeList;
    m_HeadOfFreeList = NextFree(element);
    return element;
}

void MemoryPool::Deallocate(void* element)
{
    if (element == nullptr)
        return;
    PoolLock lock(m_Mutex, m_ThreadSafe);
    // The link overwrites the element's first bytes, so its content is gone after this call. The
    // element must come from this pool and not be free already. It becomes the next one handed
    // out.
    SetNextFree(element, m_HeadOfFreeList);
    m_HeadOfFreeList = element;
}

void MemoryPool::AllocNewBubble()
{
    PoolLock lock(m_Mutex, m_ThreadSafe);
    AllocNewBubbleLocked();
}

void MemoryPool::AllocNewBubbleLocked()
{
    if (!m_AllocateMemoryAutomatically)
        return;
    // The alignment applies to the bubble's start; later elements share it only if the element
    // size is a multiple of it.
    char* bubble = (char*)malloc_internal(m_BubbleSize, (size_t)m_Alignment, m_Label, kAllocDefault, "", 123);
    if (bubble == nullptr)
    {
        DebugStringToFile("out of memory!", 0, "", 123, kLogModeError);
        return;
    }
    m_Bubbles.push_back(bubble);

    // Link the new elements in address order in front of the existing free list.
    char* last = bubble + (m_BlocksPerBubble - 1) * m_BlockSize;
    // Stops before the last element, which links to the old head instead. With one element per
    // bubble, last equals bubble and the loop does not run.
    for (char* element = bubble; element < last; element += m_BlockSize)
        SetNextFree(element, element + m_BlockSize);
    SetNextFree(last, m_HeadOfFreeList);
    m_HeadOfFreeList = bubble;
}

void MemoryPool::PreallocateMemory(size_t bytes)
{
    PoolLock lock(m_Mutex, m_ThreadSafe);
    bool grow = m_AllocateMemoryAutomatically;
    // Growth is forced on because AllocNewBubbleLocked does nothing without it; the caller's
    // setting returns at the end.
    m_AllocateMemoryAutomatically = true;
    // Always adds at least one bubble, ignoring elements already free. With 170 elements of 48
    // bytes (8160 usable), 10000 bytes give 2 bubbles and 0 bytes give 1.
    size_t count = bytes / (m_BlocksPerBubble * m_BlockSize) + 1;
    for (size_t i = 0; i < count; ++i)
        AllocNewBubbleLocked();
    m_AllocateMemoryAutomatically = grow;
}

void MemoryPool::DeallocateAll()
{
    PoolLock lock(m_Mutex, m_ThreadSafe);
    // Elements still in use become invalid too, and no destructors run for their contents.
    for (size_t i = 0; i < m_Bubbles.size(); ++i)
        free_alloc_internal(m_Bubbles[i], m_Label);
    m_Bubbles.clear();
    m_HeadOfFreeList = nullptr;
}

void MemoryPool::Reset()
{
    PoolLock lock(m_Mutex, m_ThreadSafe);
    m_HeadOfFreeList = nullptr;
}

void MemoryPool::RegisterStaticMemoryPool(MemoryPool* pool)
{
    // Pools may register during static initialisation, before the table has run.
    if (s_MemoryPools == nullptr)
        StaticInitialize(nullptr);
    if (s_MemoryPools != nullptr)
        s_MemoryPools->push_back(pool);
}

void MemoryPool::StaticInitialize(void*)
{
    // Keeps a list that an early registration has already created.
    if (s_MemoryPools == nullptr)
        s_MemoryPools = new (kMemPoolAlloc, kDefaultMemoryAlignment, "", 58) StaticPools();
}

void MemoryPool::StaticDestroy(void*)
{
    if (s_MemoryPools == nullptr)
        return;
    StaticPools* pools = s_MemoryPools;
    // Cleared first, so the pool count reads 0 while the pools are being deleted.
    s_MemoryPools = nullptr;
    // Registered pools must therefore have been created with kMemPoolAlloc, and nobody else may
    // delete them.
    for (size_t i = 0; i < pools->size(); ++i)
        DeleteWithLabel((*pools)[i], kMemPoolAlloc);
    DeleteWithLabel(pools, kMemPoolAlloc);
}

size_t MemoryPool::GetStaticMemoryPoolCount()
{
    return s_MemoryPools ? s_MemoryPools->size() : 0;
}
