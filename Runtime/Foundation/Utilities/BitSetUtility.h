#pragma once
// Bit sets over 32-bit blocks: bit n is bit (n mod 32) of block n / 32.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryLabels.h"

namespace BitSetUtility
{
inline size_t GetNumberOfBlocks(size_t bits) { return (bits + 31) / 32; }

// All bits clear; 16-byte aligned.
uint32_t* CreateBitSet(size_t bits, MemLabelIdentifier label);
void InitBitSet(uint32_t* blocks, size_t bits);
void DestroyBitSet(uint32_t*& blocks, MemLabelIdentifier label);

inline bool TestBit(const uint32_t* blocks, size_t bit) { return (blocks[bit >> 5] >> (bit & 31)) & 1u; }
inline void SetBit(uint32_t* blocks, size_t bit, bool value)
{
    uint32_t mask = 1u << (bit & 31);
    if (value)
        blocks[bit >> 5] |= mask;
    else
        blocks[bit >> 5] &= ~mask;
}

void SetBits(uint32_t* blocks, size_t start, size_t count, bool value);
// With 64 bits or more and the same position within a block on both sides, whole blocks are copied.
void CopyBits(const uint32_t* source, size_t sourceStart, size_t count, uint32_t* target, size_t targetStart);
// Overlap-safe copy within one set.
void MoveBits(uint32_t* blocks, size_t from, size_t count, size_t to);
}
