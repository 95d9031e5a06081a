#pragma once
// The MurmurHash family (versions 1, 2 and 3). Lengths are in bytes; the reads are unaligned-safe
// and little-endian, so every variant gives the same value on ARM and x86.
#include <cstddef>
#include <cstdint>

uint32_t MurmurHash1(const void* key, int length, uint32_t seed);
uint32_t MurmurHash1Aligned(const void* key, int length, uint32_t seed);

uint32_t MurmurHash2(const void* key, int length, uint32_t seed);
uint32_t MurmurHash2A(const void* key, int length, uint32_t seed);
uint32_t MurmurHashNeutral2(const void* key, int length, uint32_t seed);
uint32_t MurmurHashAligned2(const void* key, int length, uint32_t seed);
uint64_t MurmurHash64A(const void* key, int length, uint64_t seed);
uint64_t MurmurHash64B(const void* key, int length, uint64_t seed);

// Write 4, 16 and 16 bytes to output.
void MurmurHash3_x86_32(const void* key, int length, uint32_t seed, void* output);
void MurmurHash3_x86_128(const void* key, int length, uint32_t seed, void* output);
void MurmurHash3_x64_128(const void* key, int length, uint32_t seed, void* output);
