/*
 * Takes blocks from LLAllocator, records them in the page table and gives them back, for requests
 * the per-thread cache does not serve. New and resized blocks both end in PublishBlock, which
 * writes the header before it sets the page-table bit; a release goes the other way and clears the
 * bit before the block is freed. Published nodes stay until the destructor, so a leaf found once
 * can be remembered for the allocator's whole life. A thread's cache reaches back through a
 * callback that still works after the allocator is gone.
 */
#pragma once
// The default allocator's members that are not on the hot path. Included by its one source file,
// which instantiates it over LowLevelAllocator, and by tests that instantiate it over an
// allocator of their own.
#include <stdint.h>
#include <string.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/OstraDefaultAllocator.h"

// Goes down one node per level, nine in all on 64-bit targets (eight inner and the leaf), with
// slot pointing at the link to follow next. Only a completed walk is remembered, so a missing leaf
// is looked up afresh each time.
template<class LLAllocator>
void* OstraDefaultAllocator<LLAllocator>::WalkToLeaf(uintptr_t address, bool create) const
{
    using namespace OstraDefaultAllocatorDetail;
    uintptr_t key = address >> kLeafShift;
    void** slot = const_cast<void**>(&m_PageTableRoot);
    void* node = nullptr;
    for (int level = 0; level <= kInnerLevelCount; ++level)
    {
        node = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
        if (node == nullptr)
        {
            if (!create)
                return nullptr;
            // The memory must be zeroed before the exchange publishes it: null links and clear
            // bits are what mark a new node as empty. When the exchange fails it stores the other
            // thread's node in node, and the walk goes on from there.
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
    if (ThreadCache* cache = ExistingThreadCache())
    {
        CachedLeaf* cached = CachedLeafFor(cache, m_AllocatorIdentifier, key);
        cached->allocator = m_AllocatorIdentifier;
        cached->key = key;
        cached->leaf = node;
    }
    return node;
}

template<class LLAllocator>
OstraDefaultAllocator<LLAllocator>::OstraDefaultAllocator(const char* name)
    : BaseAllocator(name)
    , m_PageTableRoot(nullptr)
{
    using namespace OstraDefaultAllocatorDetail;
    // Must come before any block is cached: FlushCacheClass would otherwise take the allocator for
    // gone and free blocks with their page-table bits still set.
    OstraLiveAllocators::MarkLive(m_AllocatorIdentifier);
}

template<class LLAllocator>
OstraDefaultAllocator<LLAllocator>::~OstraDefaultAllocator()
{
    using namespace OstraDefaultAllocatorDetail;
    // The order matters. This thread's blocks go back while the allocator still counts as live,
    // then MarkGone waits for other threads that are returning blocks, and only then can the nodes
    // be freed.
    FlushThreadCacheFor(m_AllocatorIdentifier);
    OstraLiveAllocators::MarkGone(m_AllocatorIdentifier);
    void* root = __atomic_exchange_n(&m_PageTableRoot, nullptr, __ATOMIC_ACQ_REL);
    if (root != nullptr)
        FreePageTableNode(root, 0);
}

// Frees children before their parent, since the links are read from the parent. The level must be
// the one the node was made for, because it decides both the layout and the size passed on.
template<class LLAllocator>
void OstraDefaultAllocator<LLAllocator>::FreePageTableNode(void* node, int level)
{
    using namespace OstraDefaultAllocatorDetail;
    if (level < kInnerLevelCount)
    {
        void** entries = (void**)node;
        for (size_t i = 0; i < InnerNode::Entries(level); ++i)
            if (entries[i] != nullptr)
                FreePageTableNode(entries[i], level + 1);
    }
    MemoryManager::LowLevelFree(node, NodeBytes(level));
}

// The pointer must be a live block of this allocator, as its header is read without an ownership
// test. Size 0 does not free: the block is resized and a pointer still comes back. An oversized
// request returns null with the old block unchanged.
template<class LLAllocator>
void* OstraDefaultAllocator<LLAllocator>::Reallocate(void* ptr, size_t size, size_t alignment)
{
    using namespace OstraDefaultAllocatorDetail;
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
    size_t blockSize = AllocationHeader::BlockSize(BlockRequestSize(size), alignment);
    // With an old padding of 48 and 100 bytes kept, the block may not drop below 148 bytes plus
    // the header, even if the new alignment needs no padding.
    if (blockSize < oldPadding + AllocationHeader::kHeaderSize + kept)
        blockSize = oldPadding + AllocationHeader::kHeaderSize + kept;
    ClearPageTableBit(ptr);
    UnregisterAllocation(oldSize);
    if (IsCacheableSize(oldSize))
        UnpoisonCachedBlock(ptr, CacheClassBytes(CacheClass(oldSize)));
    void* newBlock = LLAllocator::Realloc(oldBlock, blockSize, oldPadding + AllocationHeader::kHeaderSize + oldSize);
    if (newBlock == nullptr)
    {
        // The old block is still valid after a failed resize, so its bit, figures and poisoned
        // tail are put back. The leaf already exists, so no node has to be made.
        RegisterAllocation(ptr, oldSize);
        PoisonClassTail(ptr, oldSize);
        return nullptr;
    }

    // The resize keeps bytes at their old offset, but a moved block may need another padding. The
    // data is shifted before PublishBlock writes the header, which could otherwise land on it; the
    // two ranges may overlap, hence memmove.
    size_t newPadding = AllocationHeader::PaddingFor(newBlock, alignment);
    if (newPadding != oldPadding)
    {
        char* base = (char*)newBlock;
        memmove(base + newPadding + AllocationHeader::kHeaderSize, base + oldPadding + AllocationHeader::kHeaderSize,
                kept);
    }
    return PublishBlock(newBlock, blockSize, size, alignment);
}

template<class LLAllocator>
size_t OstraDefaultAllocator<LLAllocator>::GetReservedMemorySize() const
{
    using namespace OstraDefaultAllocatorDetail;
    // Sum the slots once, so that bytes and count come from the same reading.
    int count = m_Counters.GetCount();
    // Two live blocks of 100 bytes give 200 + 2 * 19 = 238. Rounding to a class and blocks held in
    // caches are not included.
    return m_Counters.GetBytes() + (size_t)count * kOverheadSize;
}

template<class LLAllocator>
size_t OstraDefaultAllocator<LLAllocator>::GetBookKeepingMemorySize() const
{
    using namespace OstraDefaultAllocatorDetail;
    int nodes = 0;
    size_t bytes = 0;
    CountLivePageTable(nodes, bytes);
    return (size_t)m_Counters.GetCount() * kOverheadSize + bytes;
}

template<class LLAllocator>
int OstraDefaultAllocator<LLAllocator>::GetPageTableNodeCount() const
{
    using namespace OstraDefaultAllocatorDetail;
    int nodes = 0;
    size_t bytes = 0;
    CountLivePageTable(nodes, bytes);
    return nodes;
}

template<class LLAllocator>
void OstraDefaultAllocator<LLAllocator>::CountLivePageTable(int& nodes, size_t& bytes) const
{
    if (const void* root = __atomic_load_n(&m_PageTableRoot, __ATOMIC_ACQUIRE))
        CountLiveNodes(root, 0, 0, nodes, bytes);
}

// The prefix gathers the address bits chosen on the way down, so a leaf can rebuild each caller
// pointer: word 1, bit 20 adds 512 + 320 = 832 to it.
template<class LLAllocator>
bool OstraDefaultAllocator<LLAllocator>::CountLiveNodes(const void* node, int level, uintptr_t prefix, int& nodes,
                                                        size_t& bytes) const
{
    using namespace OstraDefaultAllocatorDetail;
    bool live = false;
    if (level == kInnerLevelCount)
    {
        const LeafNode* leaf = (const LeafNode*)node;
        for (int i = 0; i < kLeafWords && !live; ++i)
        {
            uint32_t bits = __atomic_load_n(&leaf->bits[i], __ATOMIC_ACQUIRE);
            while (bits != 0 && !live)
            {
                const int bit = __builtin_ctz(bits);
                bits &= bits - 1;
                const void* ptr = (const void*)(prefix | ((uintptr_t)i << 9) | ((uintptr_t)bit << 4));
                live = !IsFreedHeaderWord(AllocationHeader::SharedHeaderWord(ptr));
            }
        }
    }
    else
    {
        void* const* entries = (void* const*)node;
        // No early exit here, unlike in the leaf: every child must be visited for its nodes to be
        // counted.
        for (size_t i = 0; i < InnerNode::Entries(level); ++i)
        {
            const void* child = __atomic_load_n(&entries[i], __ATOMIC_ACQUIRE);
            if (child != nullptr &&
                CountLiveNodes(child, level + 1, prefix | ((uintptr_t)i << kInnerLevels[level].shift), nodes, bytes))
                live = true;
        }
    }
    if (live)
    {
        // On a 64-bit target a single live block counts nine nodes.
        ++nodes;
        bytes += NodeBytes(level);
    }
    return live;
}

template<class LLAllocator>
void* OstraDefaultAllocator<LLAllocator>::AllocateFromLibrary(size_t size, size_t alignment)
{
    using namespace OstraDefaultAllocatorDetail;
    if (alignment == 0)
        alignment = 1;
    // This also refuses kMaxSize itself, which the header uses as the freed tag.
    if (size > AllocationHeader::kMaxSize || size > AllocationHeader::kMaxSize - alignment - AllocationHeader::kHeaderSize)
        return nullptr;
    // Small blocks are taken at their class's size, so that a cached one serves the whole class.
    const size_t blockSize = AllocationHeader::BlockSize(BlockRequestSize(size), alignment);
    // A request of 100 bytes falls in class 6 and is taken as 112, before header and padding.
    void* block = LLAllocator::Malloc(blockSize);
    if (block == nullptr)
        return nullptr;
    return PublishBlock(block, blockSize, size, alignment);
}

template<class LLAllocator>
void* OstraDefaultAllocator<LLAllocator>::PublishBlock(void* block, size_t blockSize, size_t size, size_t alignment)
{
    using namespace OstraDefaultAllocatorDetail;
    // The header comes first: a thread that sees the bit set goes on to read the header.
    void* ptr = AllocationHeader::Set(block, size, alignment);
    if (!RegisterAllocation(ptr, size))
    {
        // No page-table node for this address: give the block up rather than hand out a pointer
        // that no allocator would recognise.
        LLAllocator::Free(block, blockSize);
        return nullptr;
    }
    PoisonClassTail(ptr, size);
    return ptr;
}

template<class LLAllocator>
bool OstraDefaultAllocator<LLAllocator>::ReleaseToLibrary(void* ptr, size_t size)
{
    using namespace OstraDefaultAllocatorDetail;
    // Clearing the bit is the test: of two threads releasing one pointer only one goes on.
    void* block = AllocationHeader::GetBlockStart(ptr);
    // Once freed, the address may be handed to another thread, whose new bit a later clear would
    // wipe out.
    if (!ClearPageTableBit(ptr))
        return false;
    if (IsCacheableSize(size))
        UnpoisonCachedBlock(ptr, CacheClassBytes(CacheClass(size)));
    // Reached only by the thread that cleared the bit, so a block is subtracted once.
    UnregisterAllocation(size);
    LLAllocator::Free(block, size);
    return true;
}

// Allocators share records by identifier modulo 8, so 3 and 11 compete for record 3 and the
// newcomer evicts the other's blocks. Untracked identifiers are refused because a later flush
// could not tell whether they still live.
template<class LLAllocator>
bool OstraDefaultAllocator<LLAllocator>::ClaimCacheRecord(OstraDefaultAllocatorDetail::ThreadCache& cache,
                                                          OstraDefaultAllocatorDetail::CacheRecord& record)
{
    using namespace OstraDefaultAllocatorDetail;
    if (!OstraLiveAllocators::IsTracked(m_AllocatorIdentifier))
        return false;
    // Must run before the fields below change, as the flush uses the previous allocator's owner
    // and release.
    if (record.allocator != 0)
        FlushCacheRecord(cache, record);
    record.allocator = m_AllocatorIdentifier;
    record.owner = this;
    record.release = &ReleaseCachedBlock;
    return true;
}

// Static, so that it can run without an allocator. The figures are left alone: TryDeallocateInline
// took the block off them when it was cached.
template<class LLAllocator>
void OstraDefaultAllocator<LLAllocator>::ReleaseCachedBlock(void* owner, void* ptr)
{
    using namespace OstraDefaultAllocatorDetail;
    void* block = AllocationHeader::GetBlockStart(ptr);
    if (owner != nullptr)
        static_cast<OstraDefaultAllocator*>(owner)->ClearPageTableBit(ptr);
    // The requested size was overwritten by the freed tag, so 0 is passed; LLAllocator::Free
    // cannot count on a true size.
    LLAllocator::Free(block, 0);
}

