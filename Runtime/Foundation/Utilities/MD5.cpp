#include "Runtime/Foundation/Utilities/MD5.h"

#include <cstring>

namespace
{
inline uint32_t Get32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void Put32(uint32_t v, unsigned char* p)
{
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Per-round shift amounts and the sine-derived constants of RFC 1321.
const int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                        5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                        4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                        6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

const uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

void Process(md5_context* ctx, const unsigned char block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = Get32(block + i * 4);

    uint32_t a = ctx->state[0], b = ctx->state[1], c = ctx->state[2], d = ctx->state[3];
    for (int i = 0; i < 64; ++i)
    {
        uint32_t f;
        int g;
        if (i < 16)
        {
            f = d ^ (b & (c ^ d));
            g = i;
        }
        else if (i < 32)
        {
            f = c ^ (d & (b ^ c));
            g = (5 * i + 1) & 15;
        }
        else if (i < 48)
        {
            f = b ^ c ^ d;
            g = (3 * i + 5) & 15;
        }
        else
        {
            f = c ^ (b | ~d);
            g = (7 * i) & 15;
        }
        uint32_t t = d;
        d = c;
        c = b;
        b = b + Rotl(a + f + kSine[i] + x[g], kShift[i]);
        a = t;
    }
    ctx->state[0] += a;
    ctx->state[1] += b;
    ctx->state[2] += c;
    ctx->state[3] += d;
}
}

void md5_starts(md5_context* ctx)
{
    ctx->total[0] = 0;
    ctx->total[1] = 0;
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xEFCDAB89;
    ctx->state[2] = 0x98BADCFE;
    ctx->state[3] = 0x10325476;
}

void md5_update(md5_context* ctx, const unsigned char* input, int length)
{
    if (length <= 0)
        return;
    uint32_t left = ctx->total[0] & 0x3F;
    uint32_t fill = 64 - left;
    uint32_t n = uint32_t(length);

    ctx->total[0] += n;
    if (ctx->total[0] < n)
        ctx->total[1]++;

    if (left && n >= fill)
    {
        memcpy(ctx->buffer + left, input, fill);
        Process(ctx, ctx->buffer);
        input += fill;
        n -= fill;
        left = 0;
    }
    while (n >= 64)
    {
        Process(ctx, input);
        input += 64;
        n -= 64;
    }
    if (n > 0)
        memcpy(ctx->buffer + left, input, n);
}

void md5_finish(md5_context* ctx, unsigned char digest[16])
{
    static const unsigned char kPadding[64] = {0x80};
    uint32_t high = (ctx->total[0] >> 29) | (ctx->total[1] << 3);
    uint32_t low = ctx->total[0] << 3;
    unsigned char lengthBytes[8];
    Put32(low, lengthBytes);
    Put32(high, lengthBytes + 4);

    uint32_t last = ctx->total[0] & 0x3F;
    uint32_t padn = (last < 56) ? (56 - last) : (120 - last);
    md5_update(ctx, kPadding, int(padn));
    md5_update(ctx, lengthBytes, 8);

    for (int i = 0; i < 4; ++i)
        Put32(ctx->state[i], digest + i * 4);
}

void md5(const unsigned char* input, int length, unsigned char digest[16])
{
    md5_context ctx;
    md5_starts(&ctx);
    md5_update(&ctx, input, length);
    md5_finish(&ctx, digest);
    // Volatile writes so the wipe is not optimised away.
    volatile unsigned char* p = reinterpret_cast<volatile unsigned char*>(&ctx);
    for (size_t i = 0; i < sizeof(ctx); ++i)
        p[i] = 0;
}

uint32_t md5hash(const void* input, int length, uint32_t)
{
    unsigned char digest[16];
    md5(static_cast<const unsigned char*>(input), length, digest);
    return Get32(digest);
}

void md5_32(const void* input, int length, uint32_t, void* output)
{
    unsigned char digest[16];
    md5(static_cast<const unsigned char*>(input), length, digest);
    memcpy(output, digest, 4);
}
