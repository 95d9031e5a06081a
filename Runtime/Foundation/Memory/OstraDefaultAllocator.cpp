#include "Runtime/Foundation/Memory/OstraDefaultAllocator.h"

#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
#include "Runtime/Foundation/Memory/OstraDefaultAllocatorImpl.h"

template class OstraDefaultAllocator<LowLevelAllocator>;

// ---------------------------------------------------------------------------------------------
// The per-thread cache

namespace OstraDefaultAllocatorDetail
{
namespace
{
void FlushWholeThreadCache()
{
    ThreadCache* cache = ExistingThreadCache();
    if (cache == nullptr)
        return;
    for (unsigned i = 0; i < kCacheRecords; ++i)
        if (cache->records[i].allocator != 0)
            FlushCacheRecord(*cache, cache->records[i]);
}

// Returns the thread's cached blocks when it ends. Later releases on the thread (from other
// thread-exit code) go straight to the C library.
struct ThreadCacheRelease
{
    ~ThreadCacheRelease()
    {
        ThreadCache* cache = ExistingThreadCache();
        g_OstraAllocatorThread.cacheState = kCacheGone;
        if (cache == nullptr)
            return;
        FlushWholeThreadCache();
        g_OstraAllocatorThread.cache = nullptr;
        MemoryManager::LowLevelFree(cache, sizeof(ThreadCache));
    }
};
thread_local ThreadCacheRelease t_ThreadCacheRelease;
} // namespace

ThreadCache* SetUpThreadCache()
{
    if (g_OstraAllocatorThread.cacheState != kCacheUnset)
        return nullptr;
    ThreadCache* cache = (ThreadCache*)MemoryManager::LowLevelCAllocate(1, sizeof(ThreadCache));
    if (cache == nullptr)
        return nullptr;
    // Touching the releaser registers its destructor for this thread.
    (void)&t_ThreadCacheRelease;
    g_OstraAllocatorThread.cache = cache;
    g_OstraAllocatorThread.cacheState = kCacheReady;
    return cache;
}

void FlushCacheClass(ThreadCache& cache, CacheRecord& record, unsigned cacheClass)
{
    // The allocator may be gone: then its page table is too, and the blocks only go back.
    OstraLiveAllocators::ReturnScope scope;
    void* owner = OstraLiveAllocators::IsLive(record.allocator) ? record.owner : nullptr;
    const size_t bytes = CacheClassBytes(cacheClass);
    void* ptr = record.head[cacheClass];
    while (ptr != nullptr)
    {
        UnpoisonCachedBlock(ptr, bytes);
        void* next = *(void**)ptr;
        record.release(owner, ptr);
        cache.bytes -= bytes;
        ptr = next;
    }
    record.head[cacheClass] = nullptr;
    record.count[cacheClass] = 0;
}

void FlushCacheRecord(ThreadCache& cache, CacheRecord& record)
{
    for (unsigned i = 0; i < kCacheClasses; ++i)
        if (record.head[i] != nullptr)
            FlushCacheClass(cache, record, i);
    record.allocator = 0;
    record.owner = nullptr;
}

void FlushThreadCacheFor(int allocator)
{
    ThreadCache* cache = ExistingThreadCache();
    if (cache == nullptr)
        return;
    CacheRecord& record = cache->records[(unsigned)allocator % kCacheRecords];
    if (record.allocator == allocator)
        FlushCacheRecord(*cache, record);
}
} // namespace OstraDefaultAllocatorDetail
