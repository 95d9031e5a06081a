#pragma once
// The general heap: every block comes from the C library through the low-level allocator and
// carries an AllocationHeader; a page table records every live caller pointer so that Contains
// answers exactly which pointers are this allocator's.
//
// Nothing here takes a lock: page-table bits are set and cleared with atomic operations, nodes
// are published with compare-and-swap and stay until the allocator goes, and the statistics are
// per-thread counters summed when read. A node that has nothing live below it is not counted in
// the figures (node count, bookkeeping bytes), exactly as if it had been released.
#include <stdint.h>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/PerThreadAllocationCounters.h"

#include "Runtime/Foundation/Memory/AllocationHeader.h"
#include "Runtime/Foundation/Memory/OstraAllocatorThreadState.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace OstraDefaultAllocatorDetail
{
// The page table records caller pointers at a granularity of 16 bytes. Inner levels select a
// child by a range of address bits; the leaf is 16 words of 32 bits covering bits 4-12. On
// 64-bit targets extra inner levels cover bits 32-63, so no two addresses alias.
struct PageTableLevel
{
    unsigned shift;
    unsigned bits;
};

constexpr PageTableLevel kInnerLevels[] = {
#if UINTPTR_MAX > 0xFFFFFFFFu
    {57, 7}, {50, 7}, {43, 7}, {36, 7}, {32, 4},
#endif
    {25, 7}, {18, 7}, {13, 5}};
constexpr int kInnerLevelCount = sizeof(kInnerLevels) / sizeof(kInnerLevels[0]);
constexpr int kLeafWords = 16;
constexpr unsigned kLeafShift = 13; // a leaf covers address bits 4-12

// An inner node is (1 << bits) child pointers followed by a counter word (kept so that node sizes
// and the bookkeeping figures stay what they were; liveness is read from the leaves now).
struct InnerNode
{
    static size_t Entries(int level) { return (size_t)1 << kInnerLevels[level].bits; }
    static size_t Bytes(int level) { return (Entries(level) + 1) * sizeof(void*); }
    static size_t Index(uintptr_t address, int level)
    {
        return (address >> kInnerLevels[level].shift) & (Entries(level) - 1);
    }
};

struct LeafNode
{
    uint32_t bits[kLeafWords];
    size_t count; // unused; see InnerNode
};

inline unsigned LeafWord(uintptr_t address)
{
    return (unsigned)((address >> 9) & 15);
}

inline uint32_t LeafMask(uintptr_t address)
{
    return 1u << ((address >> 4) & 31);
}

inline size_t NodeBytes(int level)
{
    return level < kInnerLevelCount ? InnerNode::Bytes(level) : sizeof(LeafNode);
}

// The leaves each thread found last, by allocator and leaf address. Allocator identifiers are
// never reused and nodes stay while their allocator lives, so an entry that matches is valid.
struct CachedLeaf
{
    int allocator;
    uintptr_t key;
    void* leaf;
};
constexpr unsigned kCachedLeaves = 16;

// Freed small blocks kept per thread for reuse. A block is cached only when its caller pointer is
// the 16-aligned position nearest its block start (what every request of alignment 16 gets), and
// every small block is taken from the C library at its class's rounded size, so a cached block
// serves any request of its class at the same pointer, with the same padding: its page-table bit
// stays set while it is cached and its header word carries the freed tag instead of a size.
constexpr size_t kCacheMaxSize = 512;
constexpr unsigned kCacheClassShift = 4;
constexpr unsigned kCacheClasses = kCacheMaxSize >> kCacheClassShift;
constexpr unsigned kCacheRecords = 8;           // allocators a thread caches for at once
constexpr unsigned kCacheBlocksPerClass = 16;   // a block freed into a full class goes to the C library
constexpr size_t kCacheBytesPerThread = 65536;  // beyond this a freed block is not cached

inline bool IsCacheableSize(size_t size)
{
    return size - 1 < kCacheMaxSize;
}
inline unsigned CacheClass(size_t size)
{
    return (unsigned)((size - 1) >> kCacheClassShift);
}
inline size_t CacheClassBytes(unsigned cacheClass)
{
    return (size_t)(cacheClass + 1) << kCacheClassShift;
}
// The size a block is taken at: small requests are rounded up to their class.
inline size_t BlockRequestSize(size_t size)
{
    return IsCacheableSize(size) ? CacheClassBytes(CacheClass(size)) : size;
}

// The header word of a cached block: the largest size, which no live block can have (the
// allocator refuses it), and the padding bit kept so that the block start can still be found.
inline size_t FreedHeaderWord(size_t word)
{
    return (AllocationHeader::kMaxSize << 1) | (word & 1);
}
inline bool IsFreedHeaderWord(size_t word)
{
    return (word >> 1) == AllocationHeader::kMaxSize;
}

struct CacheRecord
{
    int allocator;                             // identifier; 0 while unused
    void* owner;                               // the allocator, while it lives
    void (*release)(void* owner, void* ptr);   // clears the bit (owner not null) and frees the block
    uint8_t count[kCacheClasses];
    void* head[kCacheClasses]; // each cached block holds the next one in its first word
};

struct ThreadCache
{
    CachedLeaf leaves[kCachedLeaves];
    CacheRecord records[kCacheRecords];
    size_t bytes; // class bytes of all cached blocks
};

// The calling thread's cache, made on first use; null once the thread is ending (or when it
// could not be made).
ThreadCache* SetUpThreadCache();
inline __attribute__((always_inline)) ThreadCache* CurrentThreadCache()
{
    ThreadCache* cache = (ThreadCache*)g_OstraAllocatorThread.cache;
    if (__builtin_expect(cache != nullptr, 1))
        return cache;
    return g_OstraAllocatorThread.cacheState == kCacheUnset ? SetUpThreadCache() : nullptr;
}
inline ThreadCache* ExistingThreadCache()
{
    return (ThreadCache*)g_OstraAllocatorThread.cache;
}
inline CachedLeaf* CachedLeafFor(ThreadCache* cache, int allocator, uintptr_t key)
{
    return &cache->leaves[((unsigned)allocator * 5u + (unsigned)key) % kCachedLeaves];
}

// Returns one class, or every class, of a record to its allocator and the C library.
void FlushCacheClass(ThreadCache& cache, CacheRecord& record, unsigned cacheClass);
void FlushCacheRecord(ThreadCache& cache, CacheRecord& record);
// Returns the calling thread's blocks of one allocator.
void FlushThreadCacheFor(int allocator);

inline void PoisonCachedBlock(void* ptr, size_t bytes)
{
#if defined(__SANITIZE_ADDRESS__)
    __asan_poison_memory_region(ptr, bytes);
#endif
}
inline void UnpoisonCachedBlock(void* ptr, size_t bytes)
{
#if defined(__SANITIZE_ADDRESS__)
    __asan_unpoison_memory_region(ptr, bytes);
#endif
}
// A small block is larger than its request (its class's size); the sanitizer is told where the
// request ends, so that an overrun into the rest is still reported.
inline void PoisonClassTail(void* ptr, size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
    if (IsCacheableSize(size))
        __asan_poison_memory_region((char*)ptr + size, CacheClassBytes(CacheClass(size)) - size);
#endif
}
} // namespace OstraDefaultAllocatorDetail

template<class LLAllocator>
class OstraDefaultAllocator final : public BaseAllocator
{
public:
    explicit OstraDefaultAllocator(const char* name);
    // Blocks still live stay allocated (the memory manager keeps a built-in allocator that holds
    // blocks at its tear-down rather than destroying it); the page table goes.
    // The calling thread's cached blocks are returned; other threads' caches find the allocator
    // gone and only give their blocks back to the C library.
    ~OstraDefaultAllocator() override;

    void* Allocate(size_t size, size_t alignment) override { return AllocateInline(size, alignment); }
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override { TryDeallocateInline(ptr); }
    // The ownership test and the release are one step.
    bool TryDeallocate(void* ptr) override { return TryDeallocateInline(ptr); }
    // The same, for callers that know the allocator's class (the memory manager's routing).
    inline __attribute__((always_inline)) void* AllocateInline(size_t size, size_t alignment);
    inline __attribute__((always_inline)) bool TryDeallocateInline(void* ptr);
    // Whether the pointer is a live block of this allocator (a block in a thread's cache is not).
    bool Contains(const void* ptr) override;
    size_t GetPtrSize(const void* ptr) const override;
    size_t GetOverheadSize(const void* ptr) const { return kOverheadSize; }
    // Returns the calling thread's cached blocks of this allocator.
    void ThreadCleanup() override { OstraDefaultAllocatorDetail::FlushThreadCacheFor(m_AllocatorIdentifier); }

    size_t GetAllocatedMemorySize() const override { return m_Counters.GetBytes(); }
    size_t GetReservedMemorySize() const override;
    size_t GetPeakAllocatedMemorySize() const override { return m_Counters.GetPeak(); }
    size_t GetBookKeepingMemorySize() const override;
    int GetNumberOfAllocations() const override { return m_Counters.GetCount(); }

    // Number of page-table nodes with something live below them (for diagnostics).
    int GetPageTableNodeCount() const;

private:
    enum
    {
        kOverheadSize = 19
    };

    void* AllocateFromLibrary(size_t size, size_t alignment);
    bool ReleaseToLibrary(void* ptr, size_t size);
    // Writes the header and records the pointer; gives the block back when that fails.
    void* PublishBlock(void* block, size_t blockSize, size_t size, size_t alignment);
    // Puts a freed block into the calling thread's cache; false when it cannot take it.
    inline __attribute__((always_inline)) bool CacheFreedBlock(void* ptr, size_t word, size_t size,
                                                               OstraDefaultAllocatorDetail::ThreadCache* cache);
    bool ClaimCacheRecord(OstraDefaultAllocatorDetail::ThreadCache& cache, OstraDefaultAllocatorDetail::CacheRecord& record);
    static void ReleaseCachedBlock(void* owner, void* ptr);

    bool RegisterAllocation(const void* ptr, size_t size);
    void UnregisterAllocation(size_t size);
    // Sets the pointer's bit, creating nodes on demand. False when a node could not be created
    // (nothing is changed then).
    bool SetPageTableBit(const void* ptr);
    // Clears the pointer's bit; true when it was set, so that of two threads releasing the same
    // pointer directly only one goes on.
    bool ClearPageTableBit(const void* ptr);
    bool TestPageTableBit(const void* ptr) const;
    // The leaf that covers the address, or null (create: make the missing nodes; null then only
    // when out of memory). The calling thread remembers the last leaf it found.
    void* FindLeaf(uintptr_t address, bool create) const;
    void* WalkToLeaf(uintptr_t address, bool create) const;
    void FreePageTableNode(void* node, int level);
    // Live nodes and their bytes in the whole table.
    void CountLivePageTable(int& nodes, size_t& bytes) const;
    // Live nodes and their bytes below a node; whether anything below it is live. A set bit
    // counts only when its block's header is not the freed tag (a cached block).
    bool CountLiveNodes(const void* node, int level, uintptr_t prefix, int& nodes, size_t& bytes) const;

    void* m_PageTableRoot;
    PerThreadAllocationCounters m_Counters;
};

// The hot paths are defined here so that the memory manager's routing inlines them.

template<class LLAllocator>
inline __attribute__((always_inline)) void* OstraDefaultAllocator<LLAllocator>::FindLeaf(uintptr_t address, bool create) const
{
    using namespace OstraDefaultAllocatorDetail;
    ThreadCache* cache = ExistingThreadCache();
    if (__builtin_expect(cache != nullptr, 1))
    {
        const uintptr_t key = address >> kLeafShift;
        const CachedLeaf* cached = CachedLeafFor(cache, m_AllocatorIdentifier, key);
        if (__builtin_expect(cached->allocator == m_AllocatorIdentifier && cached->key == key, 1))
            return cached->leaf;
    }
    return WalkToLeaf(address, create);
}

template<class LLAllocator>
inline void* OstraDefaultAllocator<LLAllocator>::AllocateInline(size_t size, size_t alignment)
{
    using namespace OstraDefaultAllocatorDetail;
    if (__builtin_expect(alignment == 16 && IsCacheableSize(size), 1))
    {
        ThreadCache* cache = CurrentThreadCache();
        if (__builtin_expect(cache != nullptr, 1))
        {
            CacheRecord& record = cache->records[(unsigned)m_AllocatorIdentifier % kCacheRecords];
            const unsigned cacheClass = CacheClass(size);
            void* ptr = record.head[cacheClass];
            if (__builtin_expect(record.allocator == m_AllocatorIdentifier && ptr != nullptr, 1))
            {
                // The same pointer, padding and page-table bit as when it was freed: only the
                // header word changes back to a size.
                const size_t bytes = CacheClassBytes(cacheClass);
                UnpoisonCachedBlock(ptr, bytes);
                record.head[cacheClass] = *(void**)ptr;
                PoisonClassTail(ptr, size);
                --record.count[cacheClass];
                cache->bytes -= bytes;
                const size_t word = AllocationHeader::SharedHeaderWord(ptr);
                AllocationHeader::StoreSharedHeaderWord(ptr, (size << 1) | (word & 1));
                if (m_Counters.Add(size))
                    m_Counters.UpdatePeak();
                return ptr;
            }
        }
    }
    return AllocateFromLibrary(size, alignment);
}

template<class LLAllocator>
inline __attribute__((always_inline)) bool OstraDefaultAllocator<LLAllocator>::CacheFreedBlock(
    void* ptr, size_t word, size_t size, OstraDefaultAllocatorDetail::ThreadCache* cache)
{
    using namespace OstraDefaultAllocatorDetail;
    // Only blocks at the position a request of alignment 16 gets: 16-aligned, padding below 16.
    if (!IsCacheableSize(size) || ((uintptr_t)ptr & 15) != 0 || cache == nullptr)
        return false;
    if ((word & 1) != 0 && AllocationHeader::GetPadding(ptr) > 15)
        return false;
    CacheRecord& record = cache->records[(unsigned)m_AllocatorIdentifier % kCacheRecords];
    if (__builtin_expect(record.allocator != m_AllocatorIdentifier, 0) && !ClaimCacheRecord(*cache, record))
        return false;
    const unsigned cacheClass = CacheClass(size);
    const size_t bytes = CacheClassBytes(cacheClass);
    // A full class keeps its blocks and lets this one go: a mass release then reaches the C
    // library in the order it was made. Flushing the class instead handed glibc bursts of one
    // size in reverse, and the coalescing that followed made a later run of mallocs several
    // times slower.
    if (__builtin_expect(record.count[cacheClass] >= kCacheBlocksPerClass, 0))
        return false;
    if (__builtin_expect(cache->bytes + bytes > kCacheBytesPerThread, 0))
        return false;
    AllocationHeader::StoreSharedHeaderWord(ptr, FreedHeaderWord(word));
    UnpoisonCachedBlock(ptr, sizeof(void*)); // a request below a pointer's size leaves it poisoned
    *(void**)ptr = record.head[cacheClass];
    record.head[cacheClass] = ptr;
    ++record.count[cacheClass];
    cache->bytes += bytes;
    // The link stays readable: the leak checker ignores pointers in poisoned memory, and would
    // report every cached block behind the first of its class.
    PoisonCachedBlock((char*)ptr + sizeof(void*), bytes - sizeof(void*));
    return true;
}

template<class LLAllocator>
inline bool OstraDefaultAllocator<LLAllocator>::TryDeallocateInline(void* ptr)
{
    using namespace OstraDefaultAllocatorDetail;
    if (ptr == nullptr)
        return true;
    ThreadCache* cache = CurrentThreadCache();
    const uintptr_t address = (uintptr_t)ptr;
    LeafNode* leaf = (LeafNode*)FindLeaf(address, false);
    if (leaf == nullptr)
        return false;
    const uint32_t mask = LeafMask(address);
    // Plain loads first: a pointer that is not ours costs no locked instruction.
    if ((__atomic_load_n(&leaf->bits[LeafWord(address)], __ATOMIC_ACQUIRE) & mask) == 0)
        return false;
    const size_t word = AllocationHeader::SharedHeaderWord(ptr);
    if (IsFreedHeaderWord(word))
        return false; // already in a cache: not a live block
    const size_t size = word >> 1;
    if (__builtin_expect(CacheFreedBlock(ptr, word, size, cache), 1))
    {
        m_Counters.Remove(size);
        return true;
    }
    return ReleaseToLibrary(ptr, size);
}

template<class LLAllocator>
inline bool OstraDefaultAllocator<LLAllocator>::Contains(const void* ptr)
{
    using namespace OstraDefaultAllocatorDetail;
    return TestPageTableBit(ptr) && !IsFreedHeaderWord(AllocationHeader::SharedHeaderWord(ptr));
}

template<class LLAllocator>
inline size_t OstraDefaultAllocator<LLAllocator>::GetPtrSize(const void* ptr) const
{
    using namespace OstraDefaultAllocatorDetail;
    return AllocationHeader::GetRequestedSize(ptr);
}

template<class LLAllocator>
inline bool OstraDefaultAllocator<LLAllocator>::RegisterAllocation(const void* ptr, size_t size)
{
    using namespace OstraDefaultAllocatorDetail;
    if (!SetPageTableBit(ptr))
        return false;
    if (m_Counters.Add(size))
        m_Counters.UpdatePeak();
    return true;
}

template<class LLAllocator>
inline void OstraDefaultAllocator<LLAllocator>::UnregisterAllocation(size_t size)
{
    using namespace OstraDefaultAllocatorDetail;
    m_Counters.Remove(size);
}

template<class LLAllocator>
inline bool OstraDefaultAllocator<LLAllocator>::SetPageTableBit(const void* ptr)
{
    using namespace OstraDefaultAllocatorDetail;
    uintptr_t address = (uintptr_t)ptr;
    LeafNode* leaf = (LeafNode*)FindLeaf(address, true);
    if (leaf == nullptr)
        return false;
    __atomic_fetch_or(&leaf->bits[LeafWord(address)], LeafMask(address), __ATOMIC_RELEASE);
    return true;
}

template<class LLAllocator>
inline bool OstraDefaultAllocator<LLAllocator>::ClearPageTableBit(const void* ptr)
{
    using namespace OstraDefaultAllocatorDetail;
    uintptr_t address = (uintptr_t)ptr;
    LeafNode* leaf = (LeafNode*)FindLeaf(address, false);
    if (leaf == nullptr)
        return false;
    uint32_t mask = LeafMask(address);
    uint32_t* word = &leaf->bits[LeafWord(address)];
    if ((__atomic_load_n(word, __ATOMIC_RELAXED) & mask) == 0)
        return false;
    return (__atomic_fetch_and(word, ~mask, __ATOMIC_ACQ_REL) & mask) != 0;
}

template<class LLAllocator>
inline bool OstraDefaultAllocator<LLAllocator>::TestPageTableBit(const void* ptr) const
{
    using namespace OstraDefaultAllocatorDetail;
    uintptr_t address = (uintptr_t)ptr;
    const LeafNode* leaf = (const LeafNode*)FindLeaf(address, false);
    return leaf != nullptr && (__atomic_load_n(&leaf->bits[LeafWord(address)], __ATOMIC_ACQUIRE) & LeafMask(address)) != 0;
}

class LowLevelAllocator;
extern template class OstraDefaultAllocator<LowLevelAllocator>;
