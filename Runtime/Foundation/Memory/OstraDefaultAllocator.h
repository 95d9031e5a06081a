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
inline thread_local CachedLeaf t_CachedLeaves[kCachedLeaves];

inline CachedLeaf& CachedLeafFor(int allocator, uintptr_t key)
{
    return t_CachedLeaves[((unsigned)allocator * 5u + (unsigned)key) % kCachedLeaves];
}
} // namespace OstraDefaultAllocatorDetail

template<class LLAllocator>
class OstraDefaultAllocator final : public BaseAllocator
{
public:
    explicit OstraDefaultAllocator(const char* name);
    // Blocks still live stay allocated (they are ignored once the allocator is gone); the page
    // table goes, since the storage of a built-in allocator is reused when the set is rebuilt.
    ~OstraDefaultAllocator() override;

    void* Allocate(size_t size, size_t alignment) override { return AllocateInline(size, alignment); }
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    // The ownership test and the release are one step: clearing the pointer's bit.
    bool TryDeallocate(void* ptr) override { return TryDeallocateInline(ptr); }
    // The same, for callers that know the allocator's class (the memory manager's routing).
    inline __attribute__((always_inline)) void* AllocateInline(size_t size, size_t alignment);
    inline __attribute__((always_inline)) bool TryDeallocateInline(void* ptr);
    bool Contains(const void* ptr) override;
    size_t GetPtrSize(const void* ptr) const override;
    size_t GetOverheadSize(const void* ptr) const { return kOverheadSize; }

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

    bool RegisterAllocation(const void* ptr, size_t size);
    void UnregisterAllocation(size_t size);
    // Sets the pointer's bit, creating nodes on demand. False when a node could not be created
    // (nothing is changed then).
    bool SetPageTableBit(const void* ptr);
    // Clears the pointer's bit; true when it was set, so that of two threads releasing the same
    // pointer only one goes on.
    bool ClearPageTableBit(const void* ptr);
    bool TestPageTableBit(const void* ptr) const;
    // The leaf that covers the address, or null (create: make the missing nodes; null then only
    // when out of memory). The calling thread remembers the last leaf it found.
    void* FindLeaf(uintptr_t address, bool create) const;
    void* WalkToLeaf(uintptr_t address, bool create) const;
    void FreePageTableNode(void* node, int level);
    // Live nodes and their bytes below a node; whether anything below it is live.
    bool CountLiveNodes(const void* node, int level, int& nodes, size_t& bytes) const;

    void* m_PageTableRoot;
    PerThreadAllocationCounters m_Counters;
};

// The hot paths are defined here so that the memory manager's routing inlines them.

template<class LLAllocator>
inline __attribute__((always_inline)) void* OstraDefaultAllocator<LLAllocator>::FindLeaf(uintptr_t address, bool create) const
{
    using namespace OstraDefaultAllocatorDetail;
    const uintptr_t key = address >> kLeafShift;
    const CachedLeaf& cached = CachedLeafFor(m_AllocatorIdentifier, key);
    if (__builtin_expect(cached.allocator == m_AllocatorIdentifier && cached.key == key, 1))
        return cached.leaf;
    return WalkToLeaf(address, create);
}

template<class LLAllocator>
inline void* OstraDefaultAllocator<LLAllocator>::AllocateInline(size_t size, size_t alignment)
{
    using namespace OstraDefaultAllocatorDetail;
    if (alignment == 0)
        alignment = 1;
    if (size > AllocationHeader::kMaxSize || size > AllocationHeader::kMaxSize - alignment - AllocationHeader::kHeaderSize)
        return nullptr;
    void* block = LLAllocator::Malloc(AllocationHeader::BlockSize(size, alignment));
    if (block == nullptr)
        return nullptr;
    void* ptr = AllocationHeader::Set(block, size, alignment);
    if (!RegisterAllocation(ptr, size))
    {
        LLAllocator::Free(block, AllocationHeader::BlockSize(size, alignment));
        return nullptr;
    }
    return ptr;
}

template<class LLAllocator>
inline void OstraDefaultAllocator<LLAllocator>::Deallocate(void* ptr)
{
    using namespace OstraDefaultAllocatorDetail;
    if (ptr == nullptr)
        return;
    size_t size = AllocationHeader::GetRequestedSize(ptr);
    void* block = AllocationHeader::GetBlockStart(ptr);
    ClearPageTableBit(ptr);
    UnregisterAllocation(size);
    LLAllocator::Free(block, size);
}

template<class LLAllocator>
inline bool OstraDefaultAllocator<LLAllocator>::TryDeallocateInline(void* ptr)
{
    using namespace OstraDefaultAllocatorDetail;
    if (ptr == nullptr)
        return true;
    // Clearing the bit is the test: only the caller that cleared it releases the block.
    if (!ClearPageTableBit(ptr))
        return false;
    size_t size = AllocationHeader::GetRequestedSize(ptr);
    void* block = AllocationHeader::GetBlockStart(ptr);
    UnregisterAllocation(size);
    LLAllocator::Free(block, size);
    return true;
}

template<class LLAllocator>
inline bool OstraDefaultAllocator<LLAllocator>::Contains(const void* ptr)
{
    using namespace OstraDefaultAllocatorDetail;
    return TestPageTableBit(ptr);
}

template<class LLAllocator>
inline size_t OstraDefaultAllocator<LLAllocator>::GetPtrSize(const void* ptr) const
{
    using namespace OstraDefaultAllocatorDetail;
    return AllocationHeader::GetRequestedSize(ptr);
}

template<class LLAllocator>
inline __attribute__((always_inline)) bool OstraDefaultAllocator<LLAllocator>::RegisterAllocation(const void* ptr, size_t size)
{
    using namespace OstraDefaultAllocatorDetail;
    if (!SetPageTableBit(ptr))
        return false;
    if (m_Counters.Add(size))
        m_Counters.UpdatePeak();
    return true;
}

template<class LLAllocator>
inline __attribute__((always_inline)) void OstraDefaultAllocator<LLAllocator>::UnregisterAllocation(size_t size)
{
    using namespace OstraDefaultAllocatorDetail;
    m_Counters.Remove(size);
}

template<class LLAllocator>
inline __attribute__((always_inline)) bool OstraDefaultAllocator<LLAllocator>::SetPageTableBit(const void* ptr)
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
inline __attribute__((always_inline)) bool OstraDefaultAllocator<LLAllocator>::ClearPageTableBit(const void* ptr)
{
    using namespace OstraDefaultAllocatorDetail;
    uintptr_t address = (uintptr_t)ptr;
    LeafNode* leaf = (LeafNode*)FindLeaf(address, false);
    if (leaf == nullptr)
        return false;
    uint32_t mask = LeafMask(address);
    uint32_t* word = &leaf->bits[LeafWord(address)];
    // A plain load first: a pointer that is not ours costs no locked instruction.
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
