#include "Runtime/Foundation/Memory/OstraDefaultAllocator.h"

#include <stdint.h>
#include <string.h>

#include "Runtime/Foundation/Memory/AllocationHeader.h"
#include "Runtime/Foundation/Memory/LowLevelAllocator.h"

namespace
{
// The page table records caller pointers at a granularity of 16 bytes. Inner levels select a
// child by a range of address bits; the leaf is 16 words of 32 bits covering bits 4-12. On
// 64-bit targets extra inner levels cover bits 32-63, so no two addresses alias.
struct PageTableLevel
{
    unsigned shift;
    unsigned bits;
};

const PageTableLevel kInnerLevels[] = {
#if UINTPTR_MAX > 0xFFFFFFFFu
    {57, 7}, {50, 7}, {43, 7}, {36, 7}, {32, 4},
#endif
    {25, 7}, {18, 7}, {13, 5}};
const int kInnerLevelCount = sizeof(kInnerLevels) / sizeof(kInnerLevels[0]);
const int kLeafWords = 16;
const unsigned kLeafShift = 13; // a leaf covers address bits 4-12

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
const unsigned kCachedLeaves = 16;
thread_local CachedLeaf t_CachedLeaves[kCachedLeaves];

inline CachedLeaf& CachedLeafFor(int allocator, uintptr_t key)
{
    return t_CachedLeaves[((unsigned)allocator * 5u + (unsigned)key) % kCachedLeaves];
}
} // namespace

template<class LLAllocator>
inline void* OstraDefaultAllocator<LLAllocator>::FindLeaf(uintptr_t address, bool create) const
{
    const uintptr_t key = address >> kLeafShift;
    const CachedLeaf& cached = CachedLeafFor(m_AllocatorIdentifier, key);
    if (__builtin_expect(cached.allocator == m_AllocatorIdentifier && cached.key == key, 1))
        return cached.leaf;
    return WalkToLeaf(address, create);
}

template<class LLAllocator>
void* OstraDefaultAllocator<LLAllocator>::WalkToLeaf(uintptr_t address, bool create) const
{
    uintptr_t key = address >> kLeafShift;
    CachedLeaf& cached = CachedLeafFor(m_AllocatorIdentifier, key);
    void** slot = const_cast<void**>(&m_PageTableRoot);
    void* node = nullptr;
    for (int level = 0; level <= kInnerLevelCount; ++level)
    {
        node = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
        if (node == nullptr)
        {
            if (!create)
                return nullptr;
            void* made = MemoryManager::LowLevelCAllocate(1, NodeBytes(level));
            if (made == nullptr)
                return nullptr; // the nodes made so far stay; they are empty and not counted
            // Another thread may have put its node here first: use that one.
            if (__atomic_compare_exchange_n(slot, &node, made, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
                node = made;
            else
                MemoryManager::LowLevelFree(made, NodeBytes(level));
        }
        if (level < kInnerLevelCount)
            slot = &((void**)node)[InnerNode::Index(address, level)];
    }
    cached.allocator = m_AllocatorIdentifier;
    cached.key = key;
    cached.leaf = node;
    return node;
}

template<class LLAllocator>
OstraDefaultAllocator<LLAllocator>::OstraDefaultAllocator(const char* name)
    : BaseAllocator(name)
    , m_PageTableRoot(nullptr)
{
}

template<class LLAllocator>
OstraDefaultAllocator<LLAllocator>::~OstraDefaultAllocator()
{
    void* root = __atomic_exchange_n(&m_PageTableRoot, nullptr, __ATOMIC_ACQ_REL);
    if (root != nullptr)
        FreePageTableNode(root, 0);
}

template<class LLAllocator>
void OstraDefaultAllocator<LLAllocator>::FreePageTableNode(void* node, int level)
{
    if (level < kInnerLevelCount)
    {
        void** entries = (void**)node;
        for (size_t i = 0; i < InnerNode::Entries(level); ++i)
            if (entries[i] != nullptr)
                FreePageTableNode(entries[i], level + 1);
    }
    MemoryManager::LowLevelFree(node, NodeBytes(level));
}

template<class LLAllocator>
void* OstraDefaultAllocator<LLAllocator>::Allocate(size_t size, size_t alignment)
{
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
void OstraDefaultAllocator<LLAllocator>::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    size_t size = AllocationHeader::GetRequestedSize(ptr);
    void* block = AllocationHeader::GetBlockStart(ptr);
    ClearPageTableBit(ptr);
    UnregisterAllocation(size);
    LLAllocator::Free(block, size);
}

template<class LLAllocator>
bool OstraDefaultAllocator<LLAllocator>::TryDeallocate(void* ptr)
{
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
void* OstraDefaultAllocator<LLAllocator>::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    if (alignment == 0)
        alignment = 1;
    if (size > AllocationHeader::kMaxSize || size > AllocationHeader::kMaxSize - alignment - AllocationHeader::kHeaderSize)
        return nullptr;

    size_t oldSize = AllocationHeader::GetRequestedSize(ptr);
    size_t oldPadding = AllocationHeader::GetPadding(ptr);
    void* oldBlock = AllocationHeader::GetBlockStart(ptr);

    // The old pointer leaves the table before the C library may hand its address to another
    // thread; otherwise that thread's registration could be cleared by ours.
    // The block must still hold the kept data at its old offset until it is moved: the old
    // padding may exceed what the new alignment needs.
    size_t kept = size < oldSize ? size : oldSize;
    size_t blockSize = AllocationHeader::BlockSize(size, alignment);
    if (blockSize < oldPadding + AllocationHeader::kHeaderSize + kept)
        blockSize = oldPadding + AllocationHeader::kHeaderSize + kept;
    ClearPageTableBit(ptr);
    UnregisterAllocation(oldSize);
    void* newBlock = LLAllocator::Realloc(oldBlock, blockSize, oldPadding + AllocationHeader::kHeaderSize + oldSize);
    if (newBlock == nullptr)
    {
        RegisterAllocation(ptr, oldSize);
        return nullptr;
    }

    size_t newPadding = AllocationHeader::PaddingFor(newBlock, alignment);
    if (newPadding != oldPadding)
    {
        char* base = (char*)newBlock;
        memmove(base + newPadding + AllocationHeader::kHeaderSize, base + oldPadding + AllocationHeader::kHeaderSize,
                kept);
    }
    void* newPtr = AllocationHeader::Set(newBlock, size, alignment);
    if (!RegisterAllocation(newPtr, size))
    {
        // No page-table node for the new address: give the block up rather than hand out a
        // pointer that no allocator would recognise.
        LLAllocator::Free(newBlock, size);
        return nullptr;
    }
    return newPtr;
}

template<class LLAllocator>
bool OstraDefaultAllocator<LLAllocator>::Contains(const void* ptr)
{
    return TestPageTableBit(ptr);
}

template<class LLAllocator>
size_t OstraDefaultAllocator<LLAllocator>::GetPtrSize(const void* ptr) const
{
    return AllocationHeader::GetRequestedSize(ptr);
}

template<class LLAllocator>
bool OstraDefaultAllocator<LLAllocator>::RegisterAllocation(const void* ptr, size_t size)
{
    if (!SetPageTableBit(ptr))
        return false;
    if (m_Counters.Add(size))
        m_Counters.UpdatePeak();
    return true;
}

template<class LLAllocator>
void OstraDefaultAllocator<LLAllocator>::UnregisterAllocation(size_t size)
{
    m_Counters.Remove(size);
}

template<class LLAllocator>
size_t OstraDefaultAllocator<LLAllocator>::GetReservedMemorySize() const
{
    // Sum the slots once, so that bytes and count come from the same reading.
    int count = m_Counters.GetCount();
    return m_Counters.GetBytes() + (size_t)count * kOverheadSize;
}

template<class LLAllocator>
size_t OstraDefaultAllocator<LLAllocator>::GetBookKeepingMemorySize() const
{
    int nodes = 0;
    size_t bytes = 0;
    if (const void* root = __atomic_load_n(&m_PageTableRoot, __ATOMIC_ACQUIRE))
        CountLiveNodes(root, 0, nodes, bytes);
    return (size_t)m_Counters.GetCount() * kOverheadSize + bytes;
}

template<class LLAllocator>
int OstraDefaultAllocator<LLAllocator>::GetPageTableNodeCount() const
{
    int nodes = 0;
    size_t bytes = 0;
    if (const void* root = __atomic_load_n(&m_PageTableRoot, __ATOMIC_ACQUIRE))
        CountLiveNodes(root, 0, nodes, bytes);
    return nodes;
}

template<class LLAllocator>
bool OstraDefaultAllocator<LLAllocator>::CountLiveNodes(const void* node, int level, int& nodes, size_t& bytes) const
{
    bool live = false;
    if (level == kInnerLevelCount)
    {
        const LeafNode* leaf = (const LeafNode*)node;
        for (int i = 0; i < kLeafWords && !live; ++i)
            live = __atomic_load_n(&leaf->bits[i], __ATOMIC_RELAXED) != 0;
    }
    else
    {
        void* const* entries = (void* const*)node;
        for (size_t i = 0; i < InnerNode::Entries(level); ++i)
        {
            const void* child = __atomic_load_n(&entries[i], __ATOMIC_ACQUIRE);
            if (child != nullptr && CountLiveNodes(child, level + 1, nodes, bytes))
                live = true;
        }
    }
    if (live)
    {
        ++nodes;
        bytes += NodeBytes(level);
    }
    return live;
}

template<class LLAllocator>
bool OstraDefaultAllocator<LLAllocator>::SetPageTableBit(const void* ptr)
{
    uintptr_t address = (uintptr_t)ptr;
    LeafNode* leaf = (LeafNode*)FindLeaf(address, true);
    if (leaf == nullptr)
        return false;
    __atomic_fetch_or(&leaf->bits[LeafWord(address)], LeafMask(address), __ATOMIC_RELEASE);
    return true;
}

template<class LLAllocator>
bool OstraDefaultAllocator<LLAllocator>::ClearPageTableBit(const void* ptr)
{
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
bool OstraDefaultAllocator<LLAllocator>::TestPageTableBit(const void* ptr) const
{
    uintptr_t address = (uintptr_t)ptr;
    const LeafNode* leaf = (const LeafNode*)FindLeaf(address, false);
    return leaf != nullptr && (__atomic_load_n(&leaf->bits[LeafWord(address)], __ATOMIC_ACQUIRE) & LeafMask(address)) != 0;
}

template class OstraDefaultAllocator<LowLevelAllocator>;
