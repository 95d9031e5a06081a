#pragma once
// SHA-1 message digest (FIPS 180-1), its 32-bit truncation, and its hexadecimal text.
#include <cstddef>
#include <cstdint>
#include <string>

struct SHA1_CTX
{
    uint32_t state[5];
    uint32_t count[2]; // message length in bits, low word then high word
    unsigned char buffer[64];
};

void SHA1_Init(SHA1_CTX* context);
void SHA1_Update(SHA1_CTX* context, const unsigned char* data, size_t length);
// Writes the digest and wipes the context.
void SHA1_Final(SHA1_CTX* context, unsigned char digest[20]);

// Writes the first four digest bytes; the seed is ignored.
void sha1_32a(const void* input, int length, uint32_t seed, void* output);

// The SHA-1 digest as 40 lower-case hexadecimal digits, first byte first.
std::string GenerateHash(const unsigned char* data, size_t length);
