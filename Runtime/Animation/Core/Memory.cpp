/*
 * Hands out raw memory in three ways: aligned blocks from the memory manager, a bump pointer
 * through a caller's buffer, and a bump pointer through a growing chain of blocks. In the chain,
 * NewBlock obtains memory, MakeCurrent appends it and moves the bump run there, and Allocate cuts
 * pieces off that run until it is too short. Reset and Rewind invalidate what the chain gave out
 * before.
 */
#include "Runtime/Animation/Core/Memory.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace trelim
{
namespace memory
{
namespace
{
// `align` must be a power of two for the mask to work: 0x1009 at 16 gives 0x1010.
inline uintptr_t AlignUp(uintptr_t value, size_t align) { return (value + (align - 1)) & ~(uintptr_t)(align - 1); }
const size_t kBlockDataAlignment = 16;
} // namespace

void* TrelimAllocator::Allocate(size_t size, size_t align) { return OSTRA_MALLOC_ALIGNED(m_Label, size, align); }

void TrelimAllocator::Deallocate(void* pointer)
{
    if (pointer != nullptr)
        OSTRA_FREE(m_Label, pointer);
}

void* InPlaceAllocator::Allocate(size_t size, size_t align)
{
    const uintptr_t candidate = AlignUp((uintptr_t)m_Position, align);
    const uintptr_t end = (uintptr_t)m_Start + m_Size;
    // Compares with the room left, since candidate + size could wrap; the first test keeps end -
    // candidate from underflowing.
    if (candidate > end || size > end - candidate)
        return nullptr;
    m_Position = (uint8_t*)(candidate + size);
    return (void*)candidate;
}

ChainedAllocator::Block* ChainedAllocator::NewBlock(size_t capacity)
{
    // Header and data share one allocation, so freeing the Block frees both. Rounding keeps the
    // data on 16 bytes: a 24-byte Block takes 32.
    const size_t header = AlignUp(sizeof(Block), kBlockDataAlignment);
    if (capacity > ((size_t)-1) - header)
        return nullptr;
    void* memory = malloc_internal(header + capacity, kBlockDataAlignment, kMemAnimation, kAllocNullOnFailure, "", __LINE__);
    if (memory == nullptr)
        return nullptr;
    Block* block = (Block*)memory;
    block->next = nullptr;
    block->data = (uint8_t*)memory + header;
    block->capacity = capacity;
    return block;
}

void ChainedAllocator::MakeCurrent(Block* block)
{
    // m_Current is the tail of the chain, so linking behind it appends.
    if (m_First == nullptr)
        m_First = block;
    else
        m_Current->next = block;
    m_Current = block;
    m_BumpPosition = block->data;
    m_BumpEnd = block->data + block->capacity;
}

void* ChainedAllocator::Allocate(size_t size, size_t align)
{
    if (m_First == nullptr)
    {
        Block* block = NewBlock(m_BlockSize);
        if (block == nullptr)
            return nullptr;
        MakeCurrent(block);
    }
    // The full slack is charged even at an aligned position: with 64 bytes left, 64 at align 16
    // counts as 79 and opens a new block.
    const size_t slack = align - 1;
    const size_t room = (size_t)(m_BumpEnd - m_BumpPosition);
    // Compared against what is left, so that a size near the top of size_t cannot wrap the sum
    // (a 32-bit host reaches it with counts read from a file).
    if (size > ((size_t)-1) - slack || size + slack > room)
    {
        if (size > ((size_t)-1) - slack)
            return nullptr;
        const size_t wanted = size + slack;
        Block* block = NewBlock(wanted > m_BlockSize ? wanted : m_BlockSize);
        if (block == nullptr)
            return nullptr;
        MakeCurrent(block);
    }
    uint8_t* result = (uint8_t*)AlignUp((uintptr_t)m_BumpPosition, align);
    m_BumpPosition = result + size;
    return result;
}

void ChainedAllocator::Reserve(size_t size)
{
    if (size == 0)
        return;
    // A first block gets exactly `size`, a later one at least m_BlockSize; on failure the chain
    // stays as it was.
    Block* block = NewBlock(m_First == nullptr ? size : (size > m_BlockSize ? size : m_BlockSize));
    if (block == nullptr)
        return;
    MakeCurrent(block);
}

void ChainedAllocator::Rewind(size_t size)
{
    if (m_First == nullptr || m_First->capacity < size)
    {
        Reset();
        Reserve(size);
        return;
    }
    // Must come before the link is cleared, or the later blocks could no longer be reached.
    FreeChain(m_First->next);
    m_First->next = nullptr;
    m_Current = m_First;
    m_BumpPosition = m_First->data;
    m_BumpEnd = m_First->data + m_First->capacity;
}

void ChainedAllocator::FreeChain(Block* block)
{
    while (block != nullptr)
    {
        Block* next = block->next;
        OSTRA_FREE(kMemAnimation, block);
        block = next;
    }
}

void ChainedAllocator::Reset()
{
    FreeChain(m_First);
    m_First = m_Current = nullptr;
    m_BumpPosition = m_BumpEnd = nullptr;
}
} // namespace memory
} // namespace trelim
