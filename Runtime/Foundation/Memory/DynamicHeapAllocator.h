#pragma once
// A heap made of two-level segregated-fit pools plus directly allocated large blocks. Pools are
// taken from the low-level allocator on demand and released as soon as they become empty.
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/HeapLock.h"

template<class LLAllocator>
class DynamicHeapAllocator : public BaseAllocator
{
public:
    DynamicHeapAllocator(size_t poolSize, size_t splitLimit, bool useLocking, BaseAllocator* bucketAllocator,
                         const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override { TryDeallocate(ptr); }
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) override;
    size_t GetPtrSize(const void* ptr) const override;
    // Runs the pools' own consistency checks; false when any pool is damaged.
    bool CheckIntegrity() override;

    int GetPoolCount() const;
    int GetLargeBlockCount() const;
    // True while only the constructing thread has used the heap: its lock then costs that
    // thread no locked instruction (see HeapLock).
    bool IsLockBiased() const { return m_Mutex.IsBiased(); }
    // The pools' natural block alignment (tlsf_align_size(), one machine word) as the hot paths
    // assume it; a test checks that the two agree.
    static constexpr size_t GetPoolAlignment() { return sizeof(size_t); }

private:
    struct PoolElement
    {
        PoolElement* prev;
        PoolElement* next;
        void* tlsf;
        char* memory;
        size_t size;
        int allocationCount;
    };

    struct LargeAllocation
    {
        LargeAllocation* prev;
        LargeAllocation* next;
        void* blockStart;
        void* ptr;
        size_t blockSize;
        size_t size;
    };

    // Circular doubly linked list with a sentinel element.
    struct PoolList
    {
        PoolElement head;
        bool Empty() const { return head.next == &head; }
    };

    PoolList& GetPoolList(size_t size) { return size < m_SplitLimit ? m_SmallPools : m_LargePools; }
    PoolElement* FindPoolFromPtr(const void* ptr) const;
    void* AllocateFromPool(PoolElement* pool, size_t size, size_t alignment);
    PoolElement* CreatePool(PoolList& list, size_t requestedSize);
    void ReleasePool(PoolElement* pool);
    void* AllocateLargeBlock(size_t size, size_t alignment);
    LargeAllocation* FindLargeAllocation(const void* ptr) const;
    // Large allocations indexed by pointer (open addressing, linear probing), so that freeing one
    // does not walk all of them.
    bool LargeIndexInsert(LargeAllocation* record);
    void LargeIndexErase(const void* ptr);
    bool LargeIndexGrow();
    size_t GetPtrSizeLocked(const void* ptr) const;

    // Recently freed small pool blocks, kept as they are (still used in their pool's TLSF
    // structure) and handed out again for a request of the same block size in the same active
    // pool: the churn of small blocks then costs no split and no merge. They count as freed in
    // every figure and in their pool's allocation count; a pool that becomes empty, or that
    // cannot serve a request, gets its cached blocks back first. Guarded by the mutex.
    struct CachedBlock
    {
        CachedBlock* next;
        PoolElement* pool;
    };
    enum
    {
        kCacheGranule = 8,
        kCacheBinCount = 64, // block sizes up to 512 bytes
        kCacheBinCapacity = 16
    };
    static size_t CacheBin(size_t blockSize) { return blockSize / kCacheGranule; }
    void* TakeCachedBlock(PoolElement* pool, size_t blockSize, size_t alignment);
    bool CacheFreedBlock(PoolElement* pool, void* ptr, size_t blockSize);
    // Gives every cached block of the pool (of every pool when null) back to its TLSF structure;
    // false when there was none.
    bool FlushCachedBlocks(PoolElement* pool);
    bool CachedBlocksAreSound() const;
    void* AllocateFromPoolOrCache(PoolElement* pool, size_t size, size_t alignment);

    static void ListInit(PoolList& list);
    static void ListUnlink(PoolElement* element);
    static void ListAppend(PoolList& list, PoolElement* element);

    BaseAllocator* m_BucketAllocator;
    size_t m_SplitLimit;
    PoolList m_SmallPools;
    PoolList m_LargePools;
    mutable HeapLock m_Mutex;
    bool m_UseLocking;
    size_t m_PoolSize;
    LargeAllocation* m_LargeAllocations;
    LargeAllocation** m_LargeIndex;
    size_t m_LargeIndexCapacity; // 0 or a power of two
    size_t m_LargeIndexCount;
    CachedBlock* m_CacheBins[kCacheBinCount];
    int m_CacheBinCounts[kCacheBinCount];
    int m_CachedBlockCount;
};

class LowLevelAllocator;
extern template class DynamicHeapAllocator<LowLevelAllocator>;
