/*
 * Allocates, clears and copies bit ranges in arrays of 32-bit blocks. Ranges go bit by bit through
 * TestBit and SetBit, except where CopyBits can move whole blocks.
 */
#include "Runtime/Foundation/Utilities/BitSetUtility.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace BitSetUtility
{
uint32_t* CreateBitSet(size_t bits, MemLabelIdentifier label)
{
    size_t bytes = GetNumberOfBlocks(bits) * sizeof(uint32_t);
    // An empty set still requests 4 bytes, so the allocation size is never zero.
    uint32_t* blocks = static_cast<uint32_t*>(malloc_internal(bytes ? bytes : 4, 16, label, kAllocDefault, "", 21));
    if (blocks)
        memset(blocks, 0, bytes);
    return blocks;
}

void InitBitSet(uint32_t* blocks, size_t bits)
{
    memset(blocks, 0, GetNumberOfBlocks(bits) * sizeof(uint32_t));
}

void DestroyBitSet(uint32_t*& blocks, MemLabelIdentifier label)
{
    if (blocks)
        free_alloc_internal(blocks, label);
    // The caller's own pointer is cleared, so destroying it again does nothing.
    blocks = nullptr;
}

void SetBits(uint32_t* blocks, size_t start, size_t count, bool value)
{
    for (size_t i = 0; i < count; ++i)
        SetBit(blocks, start + i, value);
}

void CopyBits(const uint32_t* source, size_t sourceStart, size_t count, uint32_t* target, size_t targetStart)
{
    if (count >= 64 && (sourceStart & 31) == (targetStart & 31))
    {
        // Bits up to the next block boundary; the outer mask turns 32 into 0 when already aligned.
        // Copying 100 bits from 5 to 37 takes 27 head bits, 2 whole blocks and 9 tail bits. The
        // 64-bit minimum keeps count - head from wrapping.
        size_t head = (32 - (sourceStart & 31)) & 31;
        for (size_t i = 0; i < head; ++i)
            SetBit(target, targetStart + i, TestBit(source, sourceStart + i));
        size_t s = sourceStart + head, t = targetStart + head, left = count - head;
        size_t whole = left / 32;
        memmove(target + t / 32, source + s / 32, whole * sizeof(uint32_t));
        s += whole * 32;
        t += whole * 32;
        left -= whole * 32;
        for (size_t i = 0; i < left; ++i)
            SetBit(target, t + i, TestBit(source, s + i));
        return;
    }
    for (size_t i = 0; i < count; ++i)
        SetBit(target, targetStart + i, TestBit(source, sourceStart + i));
}

void MoveBits(uint32_t* blocks, size_t from, size_t count, size_t to)
{
    if (from < to)
    {
        // Moving up must start at the top, or source bits would be overwritten before they are
        // read: 3 bits from 0 to 1 write bits 3, 2, 1.
        for (size_t i = count; i > 0; --i)
            SetBit(blocks, to + i - 1, TestBit(blocks, from + i - 1));
    }
    else
    {
        for (size_t i = 0; i < count; ++i)
            SetBit(blocks, to + i, TestBit(blocks, from + i));
    }
}
}
