/*
 * Serves requests from TLSF pools, and from separately obtained large blocks when the pools do
 * not. Allocate rounds the size, tries the active pool, which is the tail of the small or large
 * list, then perhaps the other pools and a new one, and at last a large block. TryDeallocate finds
 * the owner by address, caches or frees the block, and releases a pool whose count reaches zero.
 * Large blocks are looked up by pointer in a hash index. Lists, index and cache share one lock,
 * which nested calls take again while it is held, so it must allow re-entry by its owner.
 */
#include "Runtime/Foundation/Memory/DynamicHeapAllocator.h"

#include <string.h>
#include <time.h>

#include "Runtime/Foundation/Memory/AllocationHeader.h"
#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "ThirdParty/tlsf/tlsf.h"

namespace
{
// Locks only when the allocator was made with locking.
class OptionalLock
{
public:
    // The entry that Lock returns has to reach the matching Unlock. With locking off, the stored
    // pointer stays null and the destructor leaves the mutex alone.
    OptionalLock(HeapLock& mutex, bool enabled)
        : m_Mutex(enabled ? &mutex : nullptr), m_Entry(enabled ? mutex.Lock() : HeapLock::kRealEntry)
    {
    }
    ~OptionalLock()
    {
        if (m_Mutex)
            m_Mutex->Unlock(m_Entry);
    }

private:
    HeapLock* m_Mutex;
    HeapLock::Entry m_Entry;
};

// 0 when the value has no power of two in size_t.
inline size_t RoundUpToPowerOfTwo(size_t value)
{
    // One must stop here because value - 1 would be 0, for which __builtin_clzl is undefined; zero
    // would wrap to the largest value.
    if (value <= 1)
        return 1;
    // 17 gives 16, which needs 5 bits, so the result is 1 << 5 = 32; 16 gives 15, 4 bits, and 16
    // again. A shift by the full width of the type is undefined, hence the 0 in that case.
    int bits = (int)(sizeof(size_t) * 8) - __builtin_clzl((unsigned long)(value - 1));
    return bits >= (int)(sizeof(size_t) * 8) ? 0 : (size_t)1 << bits;
}

// Position of the top set bit counted from 0, so 31 gives 4. Zero is caught first because
// __builtin_clzl has no defined result for it.
inline int HighestBit(size_t value)
{
    return value == 0 ? -1 : (int)(sizeof(unsigned long) * 8) - 1 - __builtin_clzl((unsigned long)value);
}

void SleepSeconds(double seconds)
{
    struct timespec delay;
    delay.tv_sec = (time_t)seconds;
    // Only the fraction goes here, as nanosleep rejects a full second or more of nanoseconds: 0.05
    // becomes 0 seconds and about 50,000,000 ns. A signal can end the wait early, and the
    // remainder is not slept.
    delay.tv_nsec = (long)((seconds - (double)delay.tv_sec) * 1e9);
    nanosleep(&delay, nullptr);
}

// Known at compile time so that the hot paths call nothing to learn it.
constexpr size_t kPoolAlignment = DynamicHeapAllocator<LowLevelAllocator>::GetPoolAlignment();

void ValidateTlsfAllocation(void* ptr, size_t size, int used, void* user)
{
}
} // namespace

// The body takes no memory for pools or index; the first request that needs them does. Both
// sentinels must be linked before any list is walked, since an empty list is one whose head points
// to itself.
template<class LLAllocator>
DynamicHeapAllocator<LLAllocator>::DynamicHeapAllocator(size_t poolSize, size_t splitLimit, bool useLocking,
                                                        BaseAllocator* bucketAllocator, const char* name)
    : BaseAllocator(name)
    , m_BucketAllocator(bucketAllocator)
    , m_SplitLimit(splitLimit)
    , m_UseLocking(useLocking)
    , m_PoolSize(poolSize)
    , m_LargeAllocations(nullptr)
    , m_LargeIndex(nullptr)
    , m_LargeIndexCapacity(0)
    , m_LargeIndexCount(0)
    , m_CachedBlockCount(0)
{
    ListInit(m_SmallPools);
    ListInit(m_LargePools);
    memset(m_CacheBins, 0, sizeof(m_CacheBins));
    memset(m_CacheBinCounts, 0, sizeof(m_CacheBinCounts));
}

template<class LLAllocator>
DynamicHeapAllocator<LLAllocator>::~DynamicHeapAllocator()
{
    HeapLock::AutoLock lock(m_Mutex);
    // Cached blocks live in the pools, which go whole.
    memset(m_CacheBins, 0, sizeof(m_CacheBins));
    memset(m_CacheBinCounts, 0, sizeof(m_CacheBinCounts));
    m_CachedBlockCount = 0;
    PoolList* lists[2] = {&m_SmallPools, &m_LargePools};
    for (PoolList* list : lists)
    {
        while (!list->Empty())
        {
            PoolElement* pool = list->head.next;
            // Unlinking moves head.next on before the element is freed, which the loop condition
            // relies on. The TLSF structure is destroyed while the memory it manages still exists.
            ListUnlink(pool);
            tlsf_destroy(pool->tlsf);
            LLAllocator::Free(pool->memory, pool->size);
            LLAllocator::Free(pool, sizeof(PoolElement));
        }
    }
    if (m_LargeIndex != nullptr)
        LLAllocator::Free(m_LargeIndex, m_LargeIndexCapacity * sizeof(LargeAllocation*));
}

namespace
{
// Maps a pointer to its home slot. The mask keeps only low bits, which barely differ between
// aligned pointers, so the shifts and the multiplication first mix the high bits in. The capacity
// must be a power of two for the mask to work.
inline size_t PointerSlot(const void* ptr, size_t capacity)
{
    uint64_t key = (uint64_t)(uintptr_t)ptr;
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return (size_t)key & (capacity - 1);
}
} // namespace

template<class LLAllocator>
bool DynamicHeapAllocator<LLAllocator>::LargeIndexGrow()
{
    // Starting at 64 and doubling keeps the capacity a power of two, as PointerSlot and the probe
    // masks require.
    size_t capacity = m_LargeIndexCapacity == 0 ? 64 : m_LargeIndexCapacity * 2;
    LargeAllocation** index = (LargeAllocation**)LLAllocator::Malloc(capacity * sizeof(LargeAllocation*));
    // The old index is still untouched here, so a failed growth loses no entry.
    if (index == nullptr)
        return false;
    memset(index, 0, capacity * sizeof(LargeAllocation*));
    for (size_t i = 0; i < m_LargeIndexCapacity; ++i)
    {
        LargeAllocation* record = m_LargeIndex[i];
        if (record == nullptr)
            continue;
        // A home slot depends on the capacity, so each record is placed anew instead of being
        // copied to the same position.
        size_t slot = PointerSlot(record->ptr, capacity);
        while (index[slot] != nullptr)
            slot = (slot + 1) & (capacity - 1);
        index[slot] = record;
    }
    if (m_LargeIndex != nullptr)
        LLAllocator::Free(m_LargeIndex, m_LargeIndexCapacity * sizeof(LargeAllocation*));
    m_LargeIndex = index;
    m_LargeIndexCapacity = capacity;
    return true;
}

template<class LLAllocator>
bool DynamicHeapAllocator<LLAllocator>::LargeIndexInsert(LargeAllocation* record)
{
    // Keeps the index at most half full, so every probe meets an empty slot and ends. With 64
    // slots, the 33rd record gives 66 > 64 and doubles the table first; with capacity 0, the first
    // record creates it.
    if ((m_LargeIndexCount + 1) * 2 > m_LargeIndexCapacity && !LargeIndexGrow())
        return false;
    size_t slot = PointerSlot(record->ptr, m_LargeIndexCapacity);
    while (m_LargeIndex[slot] != nullptr)
        slot = (slot + 1) & (m_LargeIndexCapacity - 1);
    m_LargeIndex[slot] = record;
    ++m_LargeIndexCount;
    return true;
}

// Removes the entry for ptr, or does nothing if there is none. It compares the ptr field of stored
// records, so the record must still be alive when this runs.
template<class LLAllocator>
void DynamicHeapAllocator<LLAllocator>::LargeIndexErase(const void* ptr)
{
    if (m_LargeIndexCapacity == 0)
        return;
    const size_t mask = m_LargeIndexCapacity - 1;
    size_t slot = PointerSlot(ptr, m_LargeIndexCapacity);
    while (m_LargeIndex[slot] != nullptr && m_LargeIndex[slot]->ptr != ptr)
        slot = (slot + 1) & mask;
    if (m_LargeIndex[slot] == nullptr)
        return;
    m_LargeIndex[slot] = nullptr;
    --m_LargeIndexCount;
    // Shift later members of the probe run back so that no lookup stops early at the hole.
    size_t hole = slot;
    for (size_t next = (hole + 1) & mask; m_LargeIndex[next] != nullptr; next = (next + 1) & mask)
    {
        size_t home = PointerSlot(m_LargeIndex[next]->ptr, m_LargeIndexCapacity);
        // An entry may move back only if its home slot does not lie after the hole and up to its
        // present slot. With the hole at 10 and next at 12, home 9 moves but home 11 stays, since
        // a probe from 11 never passes 10. The second form covers a run that wraps: hole 63, next
        // 1, home 62 moves and home 0 stays.
        bool movable = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
        if (movable)
        {
            m_LargeIndex[hole] = m_LargeIndex[next];
            m_LargeIndex[next] = nullptr;
            // The moved entry leaves a new hole, which the rest of the run must be tested against.
            hole = next;
        }
    }
}

// Links the sentinel to itself, so that unlinking and appending need no null checks. Neighbours
// hold the address of the head, so a PoolList must not be copied or moved once set up.
template<class LLAllocator>
void DynamicHeapAllocator<LLAllocator>::ListInit(PoolList& list)
{
    memset(&list.head, 0, sizeof(list.head));
    list.head.next = &list.head;
    list.head.prev = &list.head;
}

template<class LLAllocator>
void DynamicHeapAllocator<LLAllocator>::ListUnlink(PoolElement* element)
{
    element->prev->next = element->next;
    element->next->prev = element->prev;
    element->next = element->prev = nullptr;
}

// Inserts just before the sentinel, which makes the element head.prev, the pool Allocate tries
// first.
template<class LLAllocator>
void DynamicHeapAllocator<LLAllocator>::ListAppend(PoolList& list, PoolElement* element)
{
    element->prev = list.head.prev;
    element->next = &list.head;
    list.head.prev->next = element;
    list.head.prev = element;
}

template<class LLAllocator>
typename DynamicHeapAllocator<LLAllocator>::PoolElement*
DynamicHeapAllocator<LLAllocator>::FindPoolFromPtr(const void* ptr) const
{
    // One unsigned comparison tests both ends. For memory at 0x1000 of size 0x100, 0x10FF gives
    // 0xFF and matches, 0x1100 gives 0x100 and fails, and 0x0FFF wraps to a huge value and fails.
    const char* address = (const char*)ptr;
    for (PoolElement* pool = m_SmallPools.head.next; pool != &m_SmallPools.head; pool = pool->next)
        if ((size_t)(address - pool->memory) < pool->size)
            return pool;
    for (PoolElement* pool = m_LargePools.head.next; pool != &m_LargePools.head; pool = pool->next)
        if ((size_t)(address - pool->memory) < pool->size)
            return pool;
    return nullptr;
}

// Pops the head of the bin or returns null; older blocks in the bin are not searched. The
// alignment must be a power of two for the mask test, and the caller raises the pool's allocation
// count.
template<class LLAllocator>
void* DynamicHeapAllocator<LLAllocator>::TakeCachedBlock(PoolElement* pool, size_t blockSize, size_t alignment)
{
    size_t bin = CacheBin(blockSize);
    if (bin >= kCacheBinCount)
        return nullptr;
    CachedBlock* block = m_CacheBins[bin];
    // Only the newest block of the exact size, in the pool the request would be served from,
    // so that the pools' allocation counts move exactly as without the cache.
    // Each bin holds blocks of exactly one size (see CacheFreedBlock).
    if (block == nullptr || block->pool != pool || ((uintptr_t)block & (alignment - 1)) != 0)
        return nullptr;
    m_CacheBins[bin] = block->next;
    --m_CacheBinCounts[bin];
    --m_CachedBlockCount;
    return block;
}

template<class LLAllocator>
bool DynamicHeapAllocator<LLAllocator>::CacheFreedBlock(PoolElement* pool, void* ptr, size_t blockSize)
{
    size_t bin = CacheBin(blockSize);
    // The remainder test is what ties a bin to one size: 24 bytes go to bin 3 and 504 to bin 63,
    // while 512 gives bin 64 and is refused.
    if (bin >= kCacheBinCount || blockSize % kCacheGranule != 0 || m_CacheBinCounts[bin] >= kCacheBinCapacity)
        return false;
    // The link is stored in the freed block itself, over the user's first bytes. TLSF still
    // regards the block as allocated, so it must later be reused or passed to tlsf_free.
    CachedBlock* block = (CachedBlock*)ptr;
    block->next = m_CacheBins[bin];
    block->pool = pool;
    m_CacheBins[bin] = block;
    ++m_CacheBinCounts[bin];
    ++m_CachedBlockCount;
    return true;
}

template<class LLAllocator>
bool DynamicHeapAllocator<LLAllocator>::FlushCachedBlocks(PoolElement* pool)
{
    if (m_CachedBlockCount == 0)
        return false;
    bool flushed = false;
    for (int bin = 0; bin < kCacheBinCount; ++bin)
    {
        CachedBlock** link = &m_CacheBins[bin];
        // link points at whichever pointer leads to the current block, a bin head or a next field,
        // so removal works the same at the front and in the middle.
        while (CachedBlock* block = *link)
        {
            if (pool != nullptr && block->pool != pool)
            {
                link = &block->next;
                continue;
            }
            *link = block->next;
            --m_CacheBinCounts[bin];
            --m_CachedBlockCount;
            // The block is already off the bin, as TLSF may overwrite its link once it is freed.
            // The pool's allocationCount stays as it is, because it dropped when the user released
            // the block.
            tlsf_free(block->pool->tlsf, block);
            flushed = true;
        }
    }
    return flushed;
}

template<class LLAllocator>
bool DynamicHeapAllocator<LLAllocator>::CachedBlocksAreSound() const
{
    int total = 0;
    for (int bin = 0; bin < kCacheBinCount; ++bin)
    {
        int count = 0;
        for (const CachedBlock* block = m_CacheBins[bin]; block != nullptr; block = block->next)
        {
            // A block overwritten after its release shows as a link outside its pool.
            const PoolElement* pool = FindPoolFromPtr(block);
            // The order matters: block->pool is read only once the address is known to lie in a
            // pool, and the block size only once the pools agree. The running count also ends the
            // walk if damaged links form a loop.
            if (pool == nullptr || pool != block->pool || CacheBin(tlsf_block_size((void*)block)) != (size_t)bin ||
                ++count > m_CacheBinCounts[bin])
                return false;
        }
        if (count != m_CacheBinCounts[bin])
            return false;
        total += count;
    }
    return total == m_CachedBlockCount;
}

template<class LLAllocator>
void* DynamicHeapAllocator<LLAllocator>::AllocateFromPoolOrCache(PoolElement* pool, size_t size, size_t alignment)
{
    // The block size the pool itself would give when it can split (see tlsf.c's AdjustRequest).
    size_t blockSize = (size + kPoolAlignment - 1) & ~(kPoolAlignment - 1);
    // Requests are matched to bins by block size, so small ones are raised to three pointers. With
    // 8-byte words, 10 rounds to 16 and then becomes 24, while 50 becomes 56.
    const size_t minimumBlock = 3 * sizeof(void*);
    if (blockSize < minimumBlock)
        blockSize = minimumBlock;
    if (void* ptr = TakeCachedBlock(pool, blockSize, alignment))
    {
        // The block was counted as freed when it entered the cache, so it is counted as allocated
        // again here.
        ++pool->allocationCount;
        RegisterAllocationData(blockSize, 0);
        return ptr;
    }
    if (void* ptr = AllocateFromPool(pool, size, alignment))
        return ptr;
    // The pool's cached blocks may be what it lacks.
    if (FlushCachedBlocks(pool))
        return AllocateFromPool(pool, size, alignment);
    return nullptr;
}

template<class LLAllocator>
void* DynamicHeapAllocator<LLAllocator>::AllocateFromPool(PoolElement* pool, size_t size, size_t alignment)
{
    void* ptr = tlsf_memalign(pool->tlsf, alignment, size);
    if (ptr == nullptr)
        return nullptr;
    ++pool->allocationCount;
    // Registers the size of the block TLSF gave, which may exceed the request. TryDeallocate takes
    // off the same measure, so the totals balance.
    RegisterAllocationData(tlsf_block_size(ptr), 0);
    return ptr;
}

// Makes a pool and appends it to the list as the active one, or returns null with all memory given
// back.
template<class LLAllocator>
typename DynamicHeapAllocator<LLAllocator>::PoolElement*
DynamicHeapAllocator<LLAllocator>::CreatePool(PoolList& list, size_t requestedSize)
{
    size_t poolSize = m_PoolSize;
    void* memory = nullptr;
    while (memory == nullptr)
    {
        memory = LLAllocator::Malloc(poolSize);
        if (memory != nullptr)
            break;
        // Halves the size after each failure, but stops once the pool would not exceed twice the
        // request. Starting from 16 MB for a 3 MB request, 8 MB is tried next, and 4 MB is not,
        // since 4 <= 6.
        poolSize /= 2;
        if (poolSize <= 2 * requestedSize)
            return nullptr;
    }
    PoolElement* pool = (PoolElement*)LLAllocator::Malloc(sizeof(PoolElement));
    if (pool == nullptr)
    {
        LLAllocator::Free(memory, poolSize);
        return nullptr;
    }
    memset(pool, 0, sizeof(PoolElement));
    pool->tlsf = tlsf_create_with_pool(memory, poolSize);
    if (pool->tlsf == nullptr)
    {
        LLAllocator::Free(memory, poolSize);
        LLAllocator::Free(pool, sizeof(PoolElement));
        return nullptr;
    }
    pool->memory = (char*)memory;
    pool->size = poolSize;
    pool->allocationCount = 0;
    m_TotalReservedBytes += poolSize;
    {
        // Taken even when the allocator was made without locking, because Contains and the
        // counting methods lock and walk these lists regardless.
        HeapLock::AutoLock lock(m_Mutex);
        ListAppend(list, pool);
    }
    return pool;
}

// The pool must hold no live blocks, and its cached blocks must be flushed first, or the bins
// would keep pointers into freed memory. It leaves the list before it is torn down, so a locked
// walk does not meet it half destroyed.
template<class LLAllocator>
void DynamicHeapAllocator<LLAllocator>::ReleasePool(PoolElement* pool)
{
    {
        HeapLock::AutoLock lock(m_Mutex);
        ListUnlink(pool);
    }
    tlsf_destroy(pool->tlsf);
    m_TotalReservedBytes -= pool->size;
    LLAllocator::Free(pool->memory, pool->size);
    LLAllocator::Free(pool, sizeof(PoolElement));
}

template<class LLAllocator>
void* DynamicHeapAllocator<LLAllocator>::Allocate(size_t size, size_t alignment)
{
    // The pools align to powers of two only. The sizes are worked out before the lock is taken.
    alignment = RoundUpToPowerOfTwo(alignment < kPoolAlignment ? kPoolAlignment : alignment);
    // Zero marks an alignment that has no power of two in size_t.
    if (alignment == 0 || size > AllocationHeader::kMaxSize - alignment)
    {
        DebugStringToFile("Size overflow in allocator.", 0, "", 107, 0x11);
        return nullptr;
    }

    // Good-fit rounding: above 32 bytes the size is rounded up to the list granularity, so a
    // block of the list that is found always fits.
    size_t rounded = (size + alignment - 1) & ~(alignment - 1);
    if (rounded > 32)
    {
        // rounded / 32 is at least 1 here, so the bit is never -1. For 1000 bytes at alignment 8
        // the quotient is 31, the bit 4 and the granule 16, which makes 1008.
        int bit = HighestBit(rounded / 32);
        size_t granule = (size_t)1 << bit;
        // Rounding to the granule can add almost a whole granule, so the limit is tested again
        // before the addition.
        if (rounded > AllocationHeader::kMaxSize - granule)
        {
            DebugStringToFile("Size overflow in allocator.", 0, "", 107, 0x11);
            return nullptr;
        }
        rounded = (rounded + granule - 1) & ~(granule - 1);
    }

    OptionalLock lock(m_Mutex, m_UseLocking);
    PoolList& list = GetPoolList(rounded);
    // The limits below use the size as requested, while the list was chosen by the rounded one.
    // With 1 MB pools, a 300 KB request tries only the active pool before going to a large block;
    // one of 200 KB may search every pool of its list and create another.
    if (size < m_PoolSize && !list.Empty())
    {
        PoolElement* active = list.head.prev;
        if (void* ptr = AllocateFromPoolOrCache(active, rounded, alignment))
            return ptr;
    }

    if (size < m_PoolSize / 4)
    {
        for (PoolElement* pool = list.head.next; pool != &list.head; pool = pool->next)
        {
            void* ptr = AllocateFromPool(pool, rounded, alignment);
            // The cache keeps blocks that TLSF sees as used, so a pool can seem full until they
            // are returned. The retry runs only if something was given back.
            if (ptr == nullptr && FlushCachedBlocks(pool))
                ptr = AllocateFromPool(pool, rounded, alignment);
            if (ptr != nullptr)
            {
                // The pool that had room becomes the active one, so the next request tries it
                // first. Relinking during the walk does no harm, since the loop is left at once.
                if (pool != list.head.prev)
                {
                    HeapLock::AutoLock listLock(m_Mutex);
                    ListUnlink(pool);
                    ListAppend(list, pool);
                }
                return ptr;
            }
        }
        if (PoolElement* pool = CreatePool(list, rounded))
        {
            // A new pool can still fail, as CreatePool may have shrunk it and TLSF needs part of
            // the memory itself. It is empty then, so it can be released directly.
            if (void* ptr = AllocateFromPool(pool, rounded, alignment))
                return ptr;
            ReleasePool(pool);
        }
    }

    // Passes the original size, because the good-fit rounding serves only the pools and the large
    // record keeps the requested size.
    return AllocateLargeBlock(size, alignment);
}

template<class LLAllocator>
void* DynamicHeapAllocator<LLAllocator>::AllocateLargeBlock(size_t size, size_t alignment)
{
    size_t blockSize = AllocationHeader::BlockSize(size, alignment);
    void* block = nullptr;
    for (int attempt = 1; attempt <= 5; ++attempt)
    {
        block = LLAllocator::Malloc(blockSize);
        if (block != nullptr)
            break;
        if (attempt == 5)
        {
            printf_console("DynamicHeapAllocator out of memory - Could not get memory for large allocation %llu!\n",
                           (unsigned long long)size);
            return nullptr;
        }
        printf_console("DynamicHeapAllocator allocation probe %d failed - Could not get memory for large allocation %llu.\n",
                       attempt, (unsigned long long)size);
        // The waits grow from 0.05 to 0.2 seconds, about half a second over the four retries. A
        // caller's lock stays held meanwhile.
        SleepSeconds(attempt * 0.05);
    }

    LargeAllocation* record = (LargeAllocation*)LLAllocator::Malloc(sizeof(LargeAllocation));
    if (record == nullptr)
    {
        LLAllocator::Free(block, blockSize);
        return nullptr;
    }
    // The returned pointer lies inside the block, after the header from which GetPtrSizeLocked
    // later reads the size. The record keeps both addresses, since freeing needs the block's
    // start.
    void* ptr = AllocationHeader::Set(block, size, alignment);
    record->blockStart = block;
    record->ptr = ptr;
    record->blockSize = blockSize;
    record->size = size;
    {
        HeapLock::AutoLock lock(m_Mutex);
        // Indexing comes before linking, so a failure has only the two allocations to undo and the
        // list is never touched.
        if (!LargeIndexInsert(record))
        {
            LLAllocator::Free(record, sizeof(LargeAllocation));
            LLAllocator::Free(block, blockSize);
            return nullptr;
        }
        record->prev = nullptr;
        record->next = m_LargeAllocations;
        if (m_LargeAllocations != nullptr)
            m_LargeAllocations->prev = record;
        m_LargeAllocations = record;
    }
    // Reserved bytes grow by the requested size; header and padding are reported separately as
    // overhead. TryDeallocate subtracts the same two figures.
    m_TotalReservedBytes += size;
    RegisterAllocationData(size, blockSize - size);
    return ptr;
}

// Matches only the exact pointer handed out; an address inside a large block is not found.
template<class LLAllocator>
typename DynamicHeapAllocator<LLAllocator>::LargeAllocation*
DynamicHeapAllocator<LLAllocator>::FindLargeAllocation(const void* ptr) const
{
    if (m_LargeIndexCapacity == 0)
        return nullptr;
    size_t slot = PointerSlot(ptr, m_LargeIndexCapacity);
    while (m_LargeIndex[slot] != nullptr)
    {
        if (m_LargeIndex[slot]->ptr == ptr)
            return m_LargeIndex[slot];
        slot = (slot + 1) & (m_LargeIndexCapacity - 1);
    }
    return nullptr;
}

// Returns true when the pointer was released or null, and false when it belongs to neither a pool
// nor a large record, in which case nothing has changed.
template<class LLAllocator>
bool DynamicHeapAllocator<LLAllocator>::TryDeallocate(void* ptr)
{
    if (ptr == nullptr)
        return true;
    OptionalLock lock(m_Mutex, m_UseLocking);

    if (PoolElement* pool = FindPoolFromPtr(ptr))
    {
        size_t size = tlsf_block_size(ptr);
        RegisterDeallocationData(size, 0);
        // Cached blocks are not in this count, so it can reach zero while the bins still hold some
        // of the pool's blocks. The last live block goes straight back to TLSF, then the flush
        // removes the cached ones, and only then may the pool's memory go.
        if (--pool->allocationCount == 0)
        {
            tlsf_free(pool->tlsf, ptr);
            FlushCachedBlocks(pool);
            ReleasePool(pool);
        }
        else if (!CacheFreedBlock(pool, ptr, size))
            tlsf_free(pool->tlsf, ptr);
        return true;
    }

    HeapLock::AutoLock listLock(m_Mutex);
    LargeAllocation* record = FindLargeAllocation(ptr);
    if (record == nullptr)
        return false;
    if (record->prev != nullptr)
        record->prev->next = record->next;
    else
        m_LargeAllocations = record->next;
    if (record->next != nullptr)
        record->next->prev = record->prev;
    // Must come before the record is freed, as the erase reads record->ptr to find the slot.
    LargeIndexErase(ptr);
    m_TotalReservedBytes -= record->size;
    RegisterDeallocationData(record->size, record->blockSize - record->size);
    LLAllocator::Free(record->blockStart, record->blockSize);
    LLAllocator::Free(record, sizeof(LargeAllocation));
    return true;
}

// Tries to resize inside the owning pool first, and otherwise allocates, copies and frees. Large
// blocks always take the second way. If the new allocation fails, null is returned and the old
// block remains valid.
template<class LLAllocator>
void* DynamicHeapAllocator<LLAllocator>::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    if (size == 0)
    {
        Deallocate(ptr);
        return nullptr;
    }
    OptionalLock lock(m_Mutex, m_UseLocking);

    // Zero means the alignment cannot be represented; the resize is then skipped and Allocate
    // below rejects the request.
    size_t poolAlignment = RoundUpToPowerOfTwo(alignment < kPoolAlignment ? kPoolAlignment : alignment);
    size_t oldSize;
    if (PoolElement* pool = FindPoolFromPtr(ptr))
    {
        oldSize = tlsf_block_size(ptr);
        if (poolAlignment != 0 && size <= AllocationHeader::kMaxSize - poolAlignment)
        {
            size_t rounded = (size + poolAlignment - 1) & ~(poolAlignment - 1);
            if (void* resized = tlsf_realloc_align(pool->tlsf, ptr, poolAlignment, rounded))
            {
                // Same allocation count: take the old size off and register the new one.
                m_TotalAllocatedBytes -= oldSize;
                // The block stays in the same pool, so that pool's allocationCount needs no
                // change.
                RegisterAllocationData(tlsf_block_size(resized), 0);
                --m_NumAllocations;
                return resized;
            }
        }
    }
    else if (LargeAllocation* record = FindLargeAllocation(ptr))
    {
        oldSize = record->size;
    }
    else
    {
        return nullptr; // not ours
    }

    void* moved = Allocate(size, alignment);
    if (moved == nullptr)
        return nullptr;
    // Copies the smaller of the two sizes: growing from 64 to 100 bytes copies 64, shrinking from
    // 100 to 64 also copies 64. The old block is freed only afterwards.
    memcpy(moved, ptr, oldSize < size ? oldSize : size);
    TryDeallocate(ptr);
    return moved;
}

// For pools, any address within their memory counts, even one in a free block; for large blocks,
// only the exact pointer does.
template<class LLAllocator>
bool DynamicHeapAllocator<LLAllocator>::Contains(const void* ptr)
{
    // Always locked: lists may change on any thread.
    HeapLock::AutoLock lock(m_Mutex);
    if (FindPoolFromPtr(ptr))
        return true;
    return FindLargeAllocation(ptr) != nullptr;
}

// Gives the whole block size for pool memory, which may exceed the request, but the requested size
// for large blocks. A pointer outside the pools must be a live large allocation, because the
// header is read without a check of ownership.
template<class LLAllocator>
size_t DynamicHeapAllocator<LLAllocator>::GetPtrSizeLocked(const void* ptr) const
{
    if (FindPoolFromPtr(ptr))
        return tlsf_block_size((void*)ptr);
    return AllocationHeader::GetRequestedSize(ptr);
}

template<class LLAllocator>
size_t DynamicHeapAllocator<LLAllocator>::GetPtrSize(const void* ptr) const
{
    HeapLock::AutoLock lock(m_Mutex);
    return GetPtrSizeLocked(ptr);
}

template<class LLAllocator>
bool DynamicHeapAllocator<LLAllocator>::CheckIntegrity()
{
    HeapLock::AutoLock lock(m_Mutex);
    bool intact = true;
    const PoolList* lists[2] = {&m_SmallPools, &m_LargePools};
    for (const PoolList* list : lists)
    {
        for (PoolElement* pool = list->head.next; pool != &list->head; pool = pool->next)
        {
            // Damage is only noted, so the remaining pools are still checked.
            if (tlsf_check_heap(pool->tlsf) != 0)
                intact = false;
            tlsf_walk_heap(pool->tlsf, ValidateTlsfAllocation, nullptr);
        }
    }
    if (!CachedBlocksAreSound())
        intact = false;
    return intact;
}

template<class LLAllocator>
int DynamicHeapAllocator<LLAllocator>::GetPoolCount() const
{
    HeapLock::AutoLock lock(m_Mutex);
    int count = 0;
    const PoolList* lists[2] = {&m_SmallPools, &m_LargePools};
    for (const PoolList* list : lists)
        for (PoolElement* pool = list->head.next; pool != &list->head; pool = pool->next)
            ++count;
    return count;
}

template<class LLAllocator>
int DynamicHeapAllocator<LLAllocator>::GetLargeBlockCount() const
{
    HeapLock::AutoLock lock(m_Mutex);
    int count = 0;
    for (LargeAllocation* record = m_LargeAllocations; record != nullptr; record = record->next)
        ++count;
    return count;
}

// The template's bodies are in this source file and the header declares this instantiation extern,
// so another low-level allocator type needs its own line here.
template class DynamicHeapAllocator<LowLevelAllocator>;
