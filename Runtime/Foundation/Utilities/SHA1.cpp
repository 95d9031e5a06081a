/*
 * Computes SHA-1 digests, either piece by piece or in one call. SHA1_Init must come first, then
 * any number of SHA1_Update calls, then SHA1_Final, which pads the message and writes the digest.
 * Transform mixes one 64-byte block into the five state words; the context buffer holds the bytes
 * that do not yet fill a block. sha1_32a and GenerateHash run the whole sequence on a local
 * context.
 */
#include "Runtime/Foundation/Utilities/SHA1.h"

#include <cstring>

namespace
{
// n must lie between 1 and 31, because shifting a 32-bit value by 32 is undefined.
inline uint32_t RotlSHA1(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void Transform(uint32_t state[5], const unsigned char block[64])
{
    // The message schedule lives in a 16-word ring; four straight loops avoid a branch per round.
    uint32_t w[16];
    // Words are read high byte first on every platform: the bytes 61 62 63 80 (hex) give
    // 0x61626380.
    for (int i = 0; i < 16; ++i)
        w[i] = (uint32_t(block[i * 4]) << 24) | (uint32_t(block[i * 4 + 1]) << 16) |
               (uint32_t(block[i * 4 + 2]) << 8) | uint32_t(block[i * 4 + 3]);

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
// From round 16 on this overwrites the ring slot of the word 16 rounds back, so it must be
// expanded once per round, in round order. Round 16 combines slots 13, 8, 2 and 0 and stores into
// slot 0.
#define OSTRA_SHA1_W(i) (i < 16 ? w[i] : (w[i & 15] = RotlSHA1(w[(i + 13) & 15] ^ w[(i + 8) & 15] ^ w[(i + 2) & 15] ^ w[i & 15], 1)))
#define OSTRA_SHA1_ROUND(i, f, k)                                  \
    {                                                              \
        uint32_t t = RotlSHA1(a, 5) + (f) + e + (k) + OSTRA_SHA1_W(i); \
        e = d;                                                     \
        d = c;                                                     \
        c = RotlSHA1(b, 30);                                           \
        b = a;                                                     \
        a = t;                                                     \
    }
    for (int i = 0; i < 20; ++i)
        OSTRA_SHA1_ROUND(i, d ^ (b & (c ^ d)), 0x5A827999u)
    for (int i = 20; i < 40; ++i)
        OSTRA_SHA1_ROUND(i, b ^ c ^ d, 0x6ED9EBA1u)
    for (int i = 40; i < 60; ++i)
        OSTRA_SHA1_ROUND(i, (b & c) | (d & (b | c)), 0x8F1BBCDCu)
    for (int i = 60; i < 80; ++i)
        OSTRA_SHA1_ROUND(i, b ^ c ^ d, 0xCA62C1D6u)
#undef OSTRA_SHA1_ROUND
#undef OSTRA_SHA1_W
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

// The volatile writes keep the compiler from dropping the clearing of memory that is not read
// again.
void Wipe(void* p, size_t n)
{
    volatile unsigned char* v = static_cast<volatile unsigned char*>(p);
    while (n--)
        *v++ = 0;
}
}

void SHA1_Init(SHA1_CTX* context)
{
    context->state[0] = 0x67452301;
    context->state[1] = 0xEFCDAB89;
    context->state[2] = 0x98BADCFE;
    context->state[3] = 0x10325476;
    context->state[4] = 0xC3D2E1F0;
    context->count[0] = context->count[1] = 0;
}

void SHA1_Update(SHA1_CTX* context, const unsigned char* data, size_t length)
{
    // The bit count also tells how many bytes wait in the buffer, so this must be read before the
    // count is raised.
    size_t used = (context->count[0] >> 3) & 63;
    // Bit length in two words; the shifts keep it right for lengths beyond 512 MiB.
    uint64_t bits = (uint64_t(context->count[1]) << 32 | context->count[0]) + (uint64_t(length) << 3);
    context->count[0] = uint32_t(bits);
    context->count[1] = uint32_t(bits >> 32);

    if (used + length < 64)
    {
        // Skipping memcpy for an empty piece lets data be null when length is 0.
        if (length)
            memcpy(context->buffer + used, data, length);
        return;
    }
    size_t i = 0;
    if (used)
    {
        // With 10 bytes waiting and 100 new ones, 54 fill the block and the remaining 46 go to the
        // start of the buffer.
        i = 64 - used;
        memcpy(context->buffer + used, data, i);
        Transform(context->state, context->buffer);
    }
    for (; i + 64 <= length; i += 64)
        Transform(context->state, data + i);
    if (i < length)
        memcpy(context->buffer, data + i, length - i);
}

void SHA1_Final(SHA1_CTX* context, unsigned char digest[20])
{
    // The length is saved before padding, because the padding also goes through SHA1_Update and
    // raises the count.
    unsigned char lengthBytes[8];
    for (int i = 0; i < 4; ++i)
    {
        lengthBytes[i] = (unsigned char)(context->count[1] >> (24 - i * 8));
        lengthBytes[4 + i] = (unsigned char)(context->count[0] >> (24 - i * 8));
    }
    static const unsigned char kPad80 = 0x80;
    static const unsigned char kZero = 0;
    SHA1_Update(context, &kPad80, 1);
    // Stops at 56 so that the 8 length bytes complete a block and trigger the last Transform. A
    // 60-byte message has no room left, so the zeros run on into a second block.
    while (((context->count[0] >> 3) & 63) != 56)
        SHA1_Update(context, &kZero, 1);
    SHA1_Update(context, lengthBytes, 8);
    for (int i = 0; i < 20; ++i)
        digest[i] = (unsigned char)(context->state[i >> 2] >> ((3 - (i & 3)) * 8));
    // The context needs SHA1_Init before it can be used again.
    Wipe(context, sizeof(*context));
}

void sha1_32a(const void* input, int length, uint32_t, void* output)
{
    SHA1_CTX ctx;
    SHA1_Init(&ctx);
    // A zero or negative length hashes as the empty message, without reading input.
    if (length > 0)
        SHA1_Update(&ctx, static_cast<const unsigned char*>(input), size_t(length));
    unsigned char digest[20];
    SHA1_Final(&ctx, digest);
    // Copies bytes, so output needs no alignment, but its value read as an integer depends on the
    // byte order.
    memcpy(output, digest, 4);
}

std::string GenerateHash(const unsigned char* data, size_t length)
{
    SHA1_CTX ctx;
    SHA1_Init(&ctx);
    SHA1_Update(&ctx, data, length);
    unsigned char digest[20];
    SHA1_Final(&ctx, digest);
    static const char kHex[] = "0123456789abcdef";
    std::string text(40, '0');
    for (int i = 0; i < 20; ++i)
    {
        text[i * 2] = kHex[digest[i] >> 4];
        text[i * 2 + 1] = kHex[digest[i] & 15];
    }
    return text;
}
