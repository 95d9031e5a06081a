#pragma once
// MD5 message digest (RFC 1321), incremental and one-shot, plus the engine's 32-bit truncations.
#include <cstdint>

struct md5_context
{
    uint32_t total[2];     // byte count, low word then high word
    uint32_t state[4];
    unsigned char buffer[64];
    unsigned char ipad[64]; // kept for layout compatibility; unused here
    unsigned char opad[64];
};

void md5_starts(md5_context* ctx);
// A length of 0 or below changes nothing.
void md5_update(md5_context* ctx, const unsigned char* input, int length);
void md5_finish(md5_context* ctx, unsigned char digest[16]);
// One-shot digest; the context on the stack is wiped afterwards.
void md5(const unsigned char* input, int length, unsigned char digest[16]);

// The first four digest bytes read as a little-endian value; the seed is ignored.
uint32_t md5hash(const void* input, int length, uint32_t seed);
// Writes the first four digest bytes; the seed is ignored.
void md5_32(const void* input, int length, uint32_t seed, void* output);
