/*
 * Hands out memory by moving a pointer forward through the newest block, and adds a block when a
 * request does not fit. Single allocations are not released; reset keeps the first block and frees
 * the rest, while the destructor frees all of them.
 */
#include "Runtime/Foundation/Memory/ForwardLinearAllocator.h"

#include <stdint.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
// Uses a remainder, not a mask, so any nonzero alignment works: address 0x1003 with alignment 8
// has remainder 3 and gap 5.
size_t GapToAlignment(const char* p, size_t alignment)
{
    size_t misalignment = (size_t)((uintptr_t)p % alignment);
    return misalignment ? alignment - misalignment : 0;
}
} // namespace

LinearAllocatorBase::LinearAllocatorBase(size_t defaultBlockSize, MemLabelIdentifier label)
    : m_DefaultBlockSize(defaultBlockSize), m_Label(label)
{
}

void LinearAllocatorBase::add_block(size_t size)
{
    size_t blockSize = size > m_DefaultBlockSize ? size : m_DefaultBlockSize;
    char* memory = (char*)malloc_internal(blockSize, 16, m_Label, kAllocDefault, "", 43);
    // A failure shows only as an unchanged block count, which allocate tests.
    if (memory == nullptr)
        return;
    Block block;
    block.begin = memory;
    block.current = memory;
    block.size = blockSize;
    block.label = m_Label;
    m_Blocks.push_back(block);
}

bool LinearAllocatorBase::contains(const void* p, size_t size) const
{
    const char* c = (const char*)p;
    // Comparing with the space left avoids an overflow in c + size. The block's end address passes
    // only with size 0.
    for (BlockList::const_iterator it = m_Blocks.begin(); it != m_Blocks.end(); ++it)
        if (c >= it->begin && c <= it->begin + it->size && size <= (size_t)(it->begin + it->size - c))
            return true;
    return false;
}

void LinearAllocatorBase::free_blocks()
{
    for (BlockList::iterator it = m_Blocks.begin(); it != m_Blocks.end(); ++it)
        free_alloc_internal(it->begin, it->label);
    m_Blocks.clear();
}

ForwardLinearAllocator::ForwardLinearAllocator(size_t defaultBlockSize, MemLabelIdentifier label)
    : LinearAllocatorBase(defaultBlockSize, label)
{
}

ForwardLinearAllocator::~ForwardLinearAllocator()
{
    free_blocks();
}

void* ForwardLinearAllocator::allocate(size_t size, size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    // A new block must hold the request after aligning its start, whatever the alignment.
    size_t worstCase = size + alignment - 1;
    // 100 bytes at alignment 64 need up to 163, as the gap can be 63; a sum below size has
    // wrapped.
    if (worstCase < size)
        return nullptr;

    if (m_Blocks.empty())
    {
        add_block(worstCase);
        if (m_Blocks.empty())
            return nullptr;
    }
    Block* block = &m_Blocks.back();
    size_t gap = GapToAlignment(block->current, alignment);
    // Testing the gap first keeps the subtraction from wrapping.
    if (gap > block->available() || size > block->available() - gap)
    {
        size_t count = m_Blocks.size();
        add_block(worstCase);
        if (m_Blocks.size() == count)
            return nullptr;
        block = &m_Blocks.back();
        gap = GapToAlignment(block->current, alignment);
    }
    char* result = block->current + gap;
    block->current = result + size;
    return result;
}

void ForwardLinearAllocator::reset()
{
    if (m_Blocks.empty())
        return;
    while (m_Blocks.size() > 1)
    {
        // Free before pop_back, which destroys the entry holding the address and label.
        free_alloc_internal(m_Blocks.back().begin, m_Blocks.back().label);
        m_Blocks.pop_back();
    }
    m_Blocks.front().current = m_Blocks.front().begin;
}
