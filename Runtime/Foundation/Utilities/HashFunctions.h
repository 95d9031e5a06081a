#pragma once
// Small string and integer hashes.
#include <cstdint>

// FNV-1a over the bytes of a NUL-terminated text, followed by a finishing mix so that short
// names spread over all bits. The input manager hashes button and axis names with it.
uint32_t FNVHash(const char* text);

// Robert Jenkins' 32-bit integer mix: spreads instance IDs (even, clustered) over hash buckets.
inline uint32_t IntegerHash32(uint32_t a)
{
    a = (a + 0x7ed55d16u) + (a << 12);
    a = (a ^ 0xc761c23cu) ^ (a >> 19);
    a = (a + 0x165667b1u) + (a << 5);
    a = (a + 0xd3a2646cu) ^ (a << 9);
    a = (a + 0xfd7046c5u) + (a << 3);
    a = (a ^ 0xb55a4f09u) ^ (a >> 16);
    return a;
}
