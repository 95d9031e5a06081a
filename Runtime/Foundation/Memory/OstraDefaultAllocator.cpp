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

// An inner node is (1 << bits) child pointers followed by a counter of live pointers below it.
struct InnerNode
{
    static size_t Entries(int level) { return (size_t)1 << kInnerLevels[level].bits; }
    static size_t Bytes(int level) { return (Entries(level) + 1) * sizeof(void*); }
    static size_t Index(uintptr_t address, int level)
    {
        return (address >> kInnerLevels[level].shift) & (Entries(level) - 1);
    }
    static uintptr_t& Counter(void** node, int level) { return *(uintptr_t*)&node[Entries(level)]; }
};

struct LeafNode
{
    uint32_t bits[kLeafWords];
    size_t count;
};

inline unsigned LeafWord(uintptr_t address)
{
    return (unsigned)((address >> 9) & 15);
}

inline uint32_t LeafMask(uintptr_t address)
{
    return 1u << ((address >> 4) & 31);
}
} // namespace

template<class LLAllocator>
OstraDefaultAllocator<LLAllocator>::OstraDefaultAllocator(const char* name)
    : BaseAllocator(name)
    , m_PageTableRoot(nullptr)
    , m_PageTableNodeCount(0)
    , m_CachedLeaf(nullptr)
    , m_CachedLeafKey(0)
{
}

template<class LLAllocator>
OstraDefaultAllocator<LLAllocator>::~OstraDefaultAllocator()
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_PageTableRoot != nullptr)
        FreePageTableNode(m_PageTableRoot, 0);
    m_PageTableRoot = nullptr;
    m_CachedLeaf = nullptr;
}

template<class LLAllocator>
void OstraDefaultAllocator<LLAllocator>::FreePageTableNode(void* node, int level)
{
    size_t bytes = sizeof(LeafNode);
    if (level < kInnerLevelCount)
    {
        void** entries = (void**)node;
        for (size_t i = 0; i < InnerNode::Entries(level); ++i)
            if (entries[i] != nullptr)
                FreePageTableNode(entries[i], level + 1);
        bytes = InnerNode::Bytes(level);
    }
    MemoryManager::LowLevelFree(node, bytes);
    m_BookKeepingMemoryUsage -= bytes;
    --m_PageTableNodeCount;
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
    UnregisterAllocation(ptr, size);
    LLAllocator::Free(block, size);
}

template<class LLAllocator>
bool OstraDefaultAllocator<LLAllocator>::TryDeallocate(void* ptr)
{
    if (ptr == nullptr)
        return true;
    size_t size;
    void* block;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (!TestPageTableBit(ptr))
            return false;
        size = AllocationHeader::GetRequestedSize(ptr);
        block = AllocationHeader::GetBlockStart(ptr);
        UnregisterAllocation(ptr, size);
    }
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
    UnregisterAllocation(ptr, oldSize);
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
    Mutex::AutoLock lock(m_Mutex);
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
    Mutex::AutoLock lock(m_Mutex);
    if (!SetPageTableBit(ptr))
        return false;
    m_TotalAllocatedBytes += size;
    m_BookKeepingMemoryUsage += kOverheadSize;
    m_TotalReservedBytes += size + kOverheadSize;
    if (m_TotalAllocatedBytes > m_PeakAllocatedBytes)
        m_PeakAllocatedBytes = m_TotalAllocatedBytes;
    ++m_NumAllocations;
    return true;
}

template<class LLAllocator>
void OstraDefaultAllocator<LLAllocator>::UnregisterAllocation(const void* ptr, size_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    m_TotalAllocatedBytes -= size;
    m_BookKeepingMemoryUsage -= kOverheadSize;
    m_TotalReservedBytes -= size + kOverheadSize;
    --m_NumAllocations;
    ClearPageTableBit(ptr);
}

template<class LLAllocator>
void* OstraDefaultAllocator<LLAllocator>::FindLeaf(uintptr_t address) const
{
    uintptr_t key = address >> kLeafShift;
    if (m_CachedLeaf != nullptr && m_CachedLeafKey == key)
        return m_CachedLeaf;
    void* node = m_PageTableRoot;
    for (int level = 0; level < kInnerLevelCount && node != nullptr; ++level)
        node = ((void**)node)[InnerNode::Index(address, level)];
    if (node != nullptr)
    {
        m_CachedLeaf = node;
        m_CachedLeafKey = key;
    }
    return node;
}

template<class LLAllocator>
bool OstraDefaultAllocator<LLAllocator>::SetPageTableBit(const void* ptr)
{
    uintptr_t address = (uintptr_t)ptr;
    LeafNode* leaf = (LeafNode*)FindLeaf(address);
    if (leaf == nullptr)
    {
        // Create the missing nodes; a node's counter holds its number of live children (a leaf's
        // the number of its set bits), so a node is released exactly when nothing below is live.
        void** path[kInnerLevelCount];
        bool created[kInnerLevelCount + 1] = {};
        void** slot = &m_PageTableRoot;
        int level = 0;
        for (; level <= kInnerLevelCount; ++level)
        {
            if (*slot == nullptr)
            {
                size_t bytes = level < kInnerLevelCount ? InnerNode::Bytes(level) : sizeof(LeafNode);
                void* node = MemoryManager::LowLevelCAllocate(1, bytes);
                if (node == nullptr)
                    break;
                *slot = node;
                created[level] = true;
                m_BookKeepingMemoryUsage += bytes;
                ++m_PageTableNodeCount;
                if (level > 0)
                    ++InnerNode::Counter(path[level - 1], level - 1);
            }
            if (level < kInnerLevelCount)
            {
                path[level] = (void**)*slot;
                slot = &path[level][InnerNode::Index(address, level)];
            }
        }
        if (level <= kInnerLevelCount)
        {
            // Out of memory half-way: remove the nodes just made, which have no live children.
            for (int i = level - 1; i >= 0 && created[i]; --i)
            {
                void** parentSlot = i == 0 ? &m_PageTableRoot : &path[i - 1][InnerNode::Index(address, i - 1)];
                MemoryManager::LowLevelFree(*parentSlot, InnerNode::Bytes(i));
                m_BookKeepingMemoryUsage -= InnerNode::Bytes(i);
                --m_PageTableNodeCount;
                *parentSlot = nullptr;
                if (i > 0)
                    --InnerNode::Counter(path[i - 1], i - 1);
            }
            return false;
        }
        leaf = (LeafNode*)*slot;
        m_CachedLeaf = leaf;
        m_CachedLeafKey = address >> kLeafShift;
    }

    uint32_t& word = leaf->bits[LeafWord(address)];
    if ((word & LeafMask(address)) == 0)
    {
        word |= LeafMask(address);
        ++leaf->count;
    }
    return true;
}

template<class LLAllocator>
void OstraDefaultAllocator<LLAllocator>::ClearPageTableBit(const void* ptr)
{
    uintptr_t address = (uintptr_t)ptr;
    LeafNode* leaf = (LeafNode*)FindLeaf(address);
    if (leaf == nullptr)
        return;
    uint32_t& word = leaf->bits[LeafWord(address)];
    if ((word & LeafMask(address)) == 0)
        return;
    word &= ~LeafMask(address);
    if (--leaf->count != 0)
        return;

    // The leaf is empty: release it and every ancestor that is left without children.
    void** path[kInnerLevelCount];
    void* node = m_PageTableRoot;
    for (int level = 0; level < kInnerLevelCount; ++level)
    {
        path[level] = (void**)node;
        node = path[level][InnerNode::Index(address, level)];
    }
    m_CachedLeaf = nullptr;
    MemoryManager::LowLevelFree(leaf, sizeof(LeafNode));
    m_BookKeepingMemoryUsage -= sizeof(LeafNode);
    --m_PageTableNodeCount;
    path[kInnerLevelCount - 1][InnerNode::Index(address, kInnerLevelCount - 1)] = nullptr;
    for (int level = kInnerLevelCount - 1; level >= 0; --level)
    {
        if (--InnerNode::Counter(path[level], level) != 0)
            break;
        void** parentSlot = level == 0 ? &m_PageTableRoot : &path[level - 1][InnerNode::Index(address, level - 1)];
        MemoryManager::LowLevelFree(path[level], InnerNode::Bytes(level));
        m_BookKeepingMemoryUsage -= InnerNode::Bytes(level);
        --m_PageTableNodeCount;
        *parentSlot = nullptr;
    }
}

template<class LLAllocator>
bool OstraDefaultAllocator<LLAllocator>::TestPageTableBit(const void* ptr) const
{
    uintptr_t address = (uintptr_t)ptr;
    const LeafNode* leaf = (const LeafNode*)FindLeaf(address);
    return leaf != nullptr && (leaf->bits[LeafWord(address)] & LeafMask(address)) != 0;
}

template class OstraDefaultAllocator<LowLevelAllocator>;
