/*
 * Hands out short-lived memory by bumping an atomic offset inside one current block and counting
 * the live allocations of each block. When the current block is full, SelectFreeBlock rewinds
 * another block whose count is zero, or adds one up to the limit. If neither works, m_CurrentBlock
 * becomes -1 and Allocate falls back to malloc_internal, linking each such allocation into an
 * overflow list, until a Deallocate empties a block and makes it current again. Finish writes a
 * header in front of each pointer; Deallocate depends on it to find the block or overflow node and
 * the frame count to lower.
 */
#include "Runtime/Foundation/Memory/ThreadsafeLinearAllocator.h"

#include <new>
#include <string.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"

const size_t ThreadsafeLinearAllocatorHeader::kSize = sizeof(ThreadsafeLinearAllocatorHeader);

// Worst case: aligning the address behind the header skips at most alignment - 1 bytes. With a
// 16-byte header, size 100 and alignment 16 need 16 + 15 + 100 = 131 bytes.
size_t ThreadsafeLinearAllocatorHeader::CalculateNeededAllocationSize(size_t size, size_t alignment)
{
    return size + alignment + kSize - 1;
}

namespace
{
// Divides instead of masking, so the alignment need not be a power of two. It must not be zero;
// Allocate raises 0 to 1 first.
inline uintptr_t LinearAllocatorAlignUp(uintptr_t value, size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// Distances are stored in 23 bits.
const size_t kMaxAlignment = (size_t)1 << 22;
} // namespace

// The cap of 256 keeps block indices within the 8 bits the header has for them. If the table or
// the first block cannot be allocated, m_CurrentBlock stays -1 and requests go to overflow.
ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(int blockSize, int maxBlockCount, const char* name)
    : BaseAllocator(name)
    , m_Blocks(nullptr)
    , m_CurrentBlock(-1)
    , m_BlockCount(0)
    , m_OverflowCount(0)
    , m_FrameIndex(0)
    , m_BlockSize(blockSize > 0 ? (size_t)blockSize : 0)
    , m_MaxBlockCount(maxBlockCount < 0 ? 0 : (maxBlockCount > 256 ? 256 : maxBlockCount))
    , m_OverflowAllocations(nullptr)
{
    for (int i = 0; i < 3; ++i)
        m_FrameAllocationCount[i] = 0;
    if (m_MaxBlockCount > 0)
        m_Blocks = (Block*)MemoryManager::LowLevelAllocate(sizeof(Block) * m_MaxBlockCount);
    if (m_Blocks == nullptr)
    {
        m_MaxBlockCount = 0;
        return;
    }
    for (int i = 0; i < m_MaxBlockCount; ++i)
    {
        // The table is raw memory, so the atomics are constructed in place here and destroyed by
        // hand in the destructor.
        Block* block = new (&m_Blocks[i]) Block;
        block->memory = nullptr;
        block->usedBytes = 0;
        block->liveCount = 0;
    }
    Mutex::AutoLock lock(m_Mutex);
    SelectFreeBlock();
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    Mutex::AutoLock lock(m_Mutex);
    int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
        MemoryManager::LowLevelFree(m_Blocks[i].memory, m_BlockSize);
    for (int i = 0; i < m_MaxBlockCount; ++i)
        m_Blocks[i].~Block();
    MemoryManager::LowLevelFree(m_Blocks, sizeof(Block) * m_MaxBlockCount);
    m_Blocks = nullptr;
}

ThreadsafeLinearAllocatorHeader* ThreadsafeLinearAllocator::HeaderOf(const void* ptr)
{
    return (ThreadsafeLinearAllocatorHeader*)((char*)ptr - ThreadsafeLinearAllocatorHeader::kSize);
}

// Must be called with m_Mutex held. On false, m_CurrentBlock is unchanged and the caller decides
// what to do with it.
bool ThreadsafeLinearAllocator::SelectFreeBlock()
{
    int current = m_CurrentBlock.load();
    int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
    {
        if (i == current || m_Blocks[i].liveCount.load() != 0)
            continue;
        // The offset is rewound before the block is published as current; otherwise the next
        // reservation would still find it full.
        m_Blocks[i].usedBytes = 0;
        int expected = m_CurrentBlock.load();
        while (!m_CurrentBlock.compare_exchange_weak(expected, i))
        {
        }
        return true;
    }
    if (count >= m_MaxBlockCount)
        return false;
    char* memory = (char*)MemoryManager::LowLevelAllocate(m_BlockSize);
    if (memory == nullptr)
        return false;
    m_Blocks[count].memory = memory;
    m_Blocks[count].usedBytes = 0;
    m_Blocks[count].liveCount = 0;
    // Raised only after the slot is filled in, because Contains and the size queries read the
    // slots below this count without the mutex.
    m_BlockCount.fetch_add(1);
    int expected = m_CurrentBlock.load();
    while (!m_CurrentBlock.compare_exchange_weak(expected, count))
    {
    }
    return true;
}

// With a 16-byte header, a start of 0x1000 and alignment 64, ptr is 0x1040 and the header sits at
// 0x1030. The distance is 64, so block 2 gives location 2 | (64 << 9) = 32770. The frame index is
// stored too, so that the release lowers the same frame count that is raised here, even if the
// frame has moved on.
void* ThreadsafeLinearAllocator::Finish(char* reservedStart, size_t size, size_t alignment, int blockIndex, bool overflow)
{
    char* ptr = (char*)LinearAllocatorAlignUp((uintptr_t)reservedStart + ThreadsafeLinearAllocatorHeader::kSize, alignment);
    ThreadsafeLinearAllocatorHeader* header = HeaderOf(ptr);
    int frame = m_FrameIndex.load();
    header->size = size;
    header->location = (overflow ? (uint32_t)kOverflowFlag : (uint32_t)blockIndex) |
                       ((uint32_t)(ptr - reservedStart) << kDistanceShift);
    header->validity = (uint32_t)kValidityMagic | ((uint32_t)frame << 28);
    m_FrameAllocationCount[frame].fetch_add(1);
    return ptr;
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    // Rejects sizes whose sum with alignment and header would wrap around to a small number.
    if (alignment > kMaxAlignment || size > ~(size_t)0 - alignment - ThreadsafeLinearAllocatorHeader::kSize)
        return nullptr;
    size_t needed = ThreadsafeLinearAllocatorHeader::CalculateNeededAllocationSize(size, alignment);

    if (needed < m_BlockSize)
    {
        for (;;)
        {
            int index = m_CurrentBlock.load();
            if (index == -1)
                break;
            Block& block = m_Blocks[index];
            // Counted before the bytes are reserved: in the other order, SelectFreeBlock could see
            // zero and rewind a block that already holds a reservation.
            block.liveCount.fetch_add(1);
            size_t used = block.usedBytes.fetch_add(needed);
            if (used + needed <= m_BlockSize)
                return Finish(block.memory + used, size, alignment, index, false);

            // The used bytes stay raised: the block now counts as full.
            block.liveCount.fetch_sub(1);
            Mutex::AutoLock lock(m_Mutex);
            // Another thread may have switched blocks while this one waited for the mutex; then
            // the loop just retries with the new block.
            if (m_CurrentBlock.load() == index && !SelectFreeBlock())
            {
                int expected = index;
                if (m_CurrentBlock.compare_exchange_strong(expected, -1))
                    break;
            }
        }
    }

    if (needed > ~(size_t)0 - sizeof(OverflowNode))
        return nullptr;
    // Raised before the node is linked and lowered after it is unlinked, so Contains can skip the
    // list whenever this count is zero.
    m_OverflowCount.fetch_add(1);
    char* reserved = (char*)malloc_internal(needed + sizeof(OverflowNode), 16, kMemTempOverflow, kAllocDefault, "", 0);
    if (reserved == nullptr)
    {
        m_OverflowCount.fetch_sub(1);
        return nullptr;
    }
    OverflowNode* node = (OverflowNode*)reserved;
    // With a 32-byte node, a 16-byte header, alignment 16 and reserved at 0x1000, ptr is 0x1030:
    // Finish records a distance of 16, which is then replaced by 48.
    void* ptr = Finish(reserved + sizeof(OverflowNode), size, alignment, 0, true);
    // The distance covers the node too, so the release finds the reserved start.
    HeaderOf(ptr)->location = (uint32_t)kOverflowFlag | ((uint32_t)((char*)ptr - reserved) << kDistanceShift);
    node->ptr = ptr;
    Mutex::AutoLock lock(m_Mutex);
    node->prev = nullptr;
    node->next = m_OverflowAllocations;
    if (m_OverflowAllocations)
        m_OverflowAllocations->prev = node;
    m_OverflowAllocations = node;
    return ptr;
}

// Matches exact caller pointers only; an address inside an overflow allocation is not found.
bool ThreadsafeLinearAllocator::IsOverflowAllocation(const void* ptr)
{
    Mutex::AutoLock lock(m_Mutex);
    for (OverflowNode* node = m_OverflowAllocations; node != nullptr; node = node->next)
        if (node->ptr == ptr)
            return true;
    return false;
}

void ThreadsafeLinearAllocator::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    ThreadsafeLinearAllocatorHeader* header = HeaderOf(ptr);
    // The mask strips the frame bits. The released mark written below makes a second release of a
    // block allocation end here while its header is still untouched.
    if ((header->validity & kMagicMask) != kValidityMagic)
    {
        DebugStringToFile("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!", 0, "", 223, 1);
        return;
    }
    uint32_t frame = header->validity >> 28;
    header->validity = (uint32_t)kReleasedMagic | (frame << 28);
    if (frame < 3)
        m_FrameAllocationCount[frame].fetch_sub(1);

    if (header->location & kOverflowFlag)
    {
        char* reserved = (char*)ptr - (header->location >> kDistanceShift);
        OverflowNode* node = (OverflowNode*)reserved;
        {
            // The mutex covers only the unlinking; the memory is given back outside it.
            Mutex::AutoLock lock(m_Mutex);
            if (node->prev)
                node->prev->next = node->next;
            else
                m_OverflowAllocations = node->next;
            if (node->next)
                node->next->prev = node->prev;
        }
        free_alloc_internal(reserved, kMemTempOverflow);
        m_OverflowCount.fetch_sub(1);
        return;
    }

    int index = (int)(header->location & 0xFF);
    if (index >= m_BlockCount.load())
        return;
    // Only the release that brings the count to zero continues, and only when no block is current.
    // Otherwise the empty block waits for SelectFreeBlock.
    if (m_Blocks[index].liveCount.fetch_sub(1) - 1 == 0 && m_CurrentBlock.load() == -1)
    {
        Mutex::AutoLock lock(m_Mutex);
        int expected = -1;
        // Both conditions are checked again because they may have changed before the mutex was
        // obtained.
        if (m_Blocks[index].liveCount.load() == 0 && m_CurrentBlock.load() == -1)
        {
            m_Blocks[index].usedBytes = 0;
            m_CurrentBlock.compare_exchange_strong(expected, index);
        }
    }
}

// Always moves, even when shrinking: going from 100 to 40 bytes copies 40. On failure the old
// allocation stays valid and still belongs to the caller.
void* ThreadsafeLinearAllocator::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    void* moved = Allocate(size, alignment);
    if (moved == nullptr)
        return nullptr;
    size_t oldSize = GetPtrSize(ptr);
    memcpy(moved, ptr, oldSize < size ? oldSize : size);
    Deallocate(ptr);
    return moved;
}

// For blocks this is a range test, so unused or released addresses inside one also count as
// contained.
bool ThreadsafeLinearAllocator::Contains(const void* ptr)
{
    int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
    {
        const char* memory = m_Blocks[i].memory;
        if ((const char*)ptr >= memory && (const char*)ptr < memory + m_BlockSize)
            return true;
    }
    return m_OverflowCount.load() >= 1 && IsOverflowAllocation(ptr);
}

size_t ThreadsafeLinearAllocator::GetPtrSize(const void* ptr) const
{
    return HeaderOf(ptr)->size;
}

size_t ThreadsafeLinearAllocator::GetAllocatedMemorySize() const
{
    size_t total = 0;
    int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
    {
        if (m_Blocks[i].liveCount.load() == 0)
            continue;
        // Failed reservations push the offset past the end, hence the clamp. Released allocations
        // still count until their whole block is empty; overflow memory is not included.
        size_t used = m_Blocks[i].usedBytes.load();
        total += used < m_BlockSize ? used : m_BlockSize;
    }
    return total;
}

size_t ThreadsafeLinearAllocator::GetReservedMemorySize() const
{
    return (size_t)m_BlockCount.load() * m_BlockSize;
}

int ThreadsafeLinearAllocator::GetLiveAllocationCount() const
{
    int total = m_OverflowCount.load();
    int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
        total += m_Blocks[i].liveCount.load();
    return total;
}

void ThreadsafeLinearAllocator::FrameMaintenance(bool cleanup)
{
    int frame = m_FrameIndex.load();
    // The index cycles through 0, 1, 2. At index 1, slot 0 is examined and cleared and the index
    // moves to 2, a slot the preceding call cleared.
    int previous = frame == 0 ? 2 : frame - 1;
    if (m_FrameAllocationCount[previous].load() > 0)
        PrintAllocations(previous);
    m_FrameAllocationCount[previous] = 0;
    m_FrameIndex = (frame + 1) % 3;

    if (cleanup)
    {
        int count = m_BlockCount.load();
        for (int i = 0; i < count; ++i)
        {
            if (m_Blocks[i].liveCount.load() > 0)
            {
                DebugStringToFile("There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance",
                                  0, "", 380, 1);
                break;
            }
        }
    }
}
