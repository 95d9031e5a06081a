#include "Runtime/Foundation/Utilities/MurmurHash.h"

#include <cstring>

namespace
{
inline uint32_t Read32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline uint64_t Read64(const unsigned char* p)
{
    return uint64_t(Read32(p)) | (uint64_t(Read32(p + 4)) << 32);
}

inline uint32_t Rotl32(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }
inline uint64_t Rotl64(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

inline uint32_t FMix32(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

inline uint64_t FMix64(uint64_t k)
{
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return k;
}

inline void StoreLE32(unsigned char* out, uint32_t v)
{
    out[0] = (unsigned char)v;
    out[1] = (unsigned char)(v >> 8);
    out[2] = (unsigned char)(v >> 16);
    out[3] = (unsigned char)(v >> 24);
}

inline void StoreLE64(unsigned char* out, uint64_t v)
{
    StoreLE32(out, (uint32_t)v);
    StoreLE32(out + 4, (uint32_t)(v >> 32));
}

const uint32_t kM2 = 0x5bd1e995u;

inline void MMix2(uint32_t& h, uint32_t k)
{
    k *= kM2;
    k ^= k >> 24;
    k *= kM2;
    h *= kM2;
    h ^= k;
}
}

uint32_t MurmurHash1(const void* key, int length, uint32_t seed)
{
    const uint32_t m = 0xc6a4a793u;
    const unsigned char* data = static_cast<const unsigned char*>(key);
    int len = length;
    uint32_t h = seed ^ (uint32_t(len) * m);
    while (len >= 4)
    {
        h += Read32(data);
        h *= m;
        h ^= h >> 16;
        data += 4;
        len -= 4;
    }
    switch (len)
    {
        case 3: h += uint32_t(data[2]) << 16; // fall through
        case 2: h += uint32_t(data[1]) << 8;  // fall through
        case 1:
            h += data[0];
            h *= m;
            h ^= h >> 16;
    }
    h *= m;
    h ^= h >> 10;
    h *= m;
    h ^= h >> 17;
    return h;
}

uint32_t MurmurHash1Aligned(const void* key, int length, uint32_t seed)
{
    // The aligned variant only differs in how it reads memory; our reads are alignment-safe.
    return MurmurHash1(key, length, seed);
}

uint32_t MurmurHash2(const void* key, int length, uint32_t seed)
{
    const unsigned char* data = static_cast<const unsigned char*>(key);
    int len = length;
    uint32_t h = seed ^ uint32_t(len);
    while (len >= 4)
    {
        MMix2(h, Read32(data));
        data += 4;
        len -= 4;
    }
    switch (len)
    {
        case 3: h ^= uint32_t(data[2]) << 16; // fall through
        case 2: h ^= uint32_t(data[1]) << 8;  // fall through
        case 1:
            h ^= data[0];
            h *= kM2;
    }
    h ^= h >> 13;
    h *= kM2;
    h ^= h >> 15;
    return h;
}

uint32_t MurmurHash2A(const void* key, int length, uint32_t seed)
{
    const unsigned char* data = static_cast<const unsigned char*>(key);
    int len = length;
    uint32_t h = seed;
    while (len >= 4)
    {
        MMix2(h, Read32(data));
        data += 4;
        len -= 4;
    }
    uint32_t t = 0;
    switch (len)
    {
        case 3: t ^= uint32_t(data[2]) << 16; // fall through
        case 2: t ^= uint32_t(data[1]) << 8;  // fall through
        case 1: t ^= data[0];
    }
    MMix2(h, t);
    MMix2(h, uint32_t(length));
    h ^= h >> 13;
    h *= kM2;
    h ^= h >> 15;
    return h;
}

uint32_t MurmurHashNeutral2(const void* key, int length, uint32_t seed)
{
    // Endian-neutral by definition; with little-endian reads it equals MurmurHash2.
    return MurmurHash2(key, length, seed);
}

uint32_t MurmurHashAligned2(const void* key, int length, uint32_t seed)
{
    return MurmurHash2(key, length, seed);
}

uint64_t MurmurHash64A(const void* key, int length, uint64_t seed)
{
    const uint64_t m = 0xc6a4a7935bd1e995ULL;
    const int r = 47;
    const unsigned char* data = static_cast<const unsigned char*>(key);
    uint64_t h = seed ^ (uint64_t(uint32_t(length)) * m);
    int blocks = length / 8;
    for (int i = 0; i < blocks; ++i, data += 8)
    {
        uint64_t k = Read64(data);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }
    switch (length & 7)
    {
        case 7: h ^= uint64_t(data[6]) << 48; // fall through
        case 6: h ^= uint64_t(data[5]) << 40; // fall through
        case 5: h ^= uint64_t(data[4]) << 32; // fall through
        case 4: h ^= uint64_t(data[3]) << 24; // fall through
        case 3: h ^= uint64_t(data[2]) << 16; // fall through
        case 2: h ^= uint64_t(data[1]) << 8;  // fall through
        case 1:
            h ^= uint64_t(data[0]);
            h *= m;
    }
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}

uint64_t MurmurHash64B(const void* key, int length, uint64_t seed)
{
    const unsigned char* data = static_cast<const unsigned char*>(key);
    int len = length;
    uint32_t h1 = uint32_t(seed) ^ uint32_t(len);
    uint32_t h2 = uint32_t(seed >> 32);
    while (len >= 8)
    {
        MMix2(h1, Read32(data));
        MMix2(h2, Read32(data + 4));
        data += 8;
        len -= 8;
    }
    if (len >= 4)
    {
        MMix2(h1, Read32(data));
        data += 4;
        len -= 4;
    }
    switch (len)
    {
        case 3: h2 ^= uint32_t(data[2]) << 16; // fall through
        case 2: h2 ^= uint32_t(data[1]) << 8;  // fall through
        case 1:
            h2 ^= data[0];
            h2 *= kM2;
    }
    h1 ^= h2 >> 18;
    h1 *= kM2;
    h2 ^= h1 >> 22;
    h2 *= kM2;
    h1 ^= h2 >> 17;
    h1 *= kM2;
    h2 ^= h1 >> 19;
    h2 *= kM2;
    return (uint64_t(h1) << 32) | h2;
}

void MurmurHash3_x86_32(const void* key, int length, uint32_t seed, void* output)
{
    const unsigned char* data = static_cast<const unsigned char*>(key);
    const int nblocks = length / 4;
    const uint32_t c1 = 0xcc9e2d51u, c2 = 0x1b873593u;
    uint32_t h1 = seed;
    for (int i = 0; i < nblocks; ++i)
    {
        uint32_t k1 = Read32(data + i * 4);
        k1 *= c1;
        k1 = Rotl32(k1, 15);
        k1 *= c2;
        h1 ^= k1;
        h1 = Rotl32(h1, 13);
        h1 = h1 * 5 + 0xe6546b64u;
    }
    const unsigned char* tail = data + nblocks * 4;
    uint32_t k1 = 0;
    switch (length & 3)
    {
        case 3: k1 ^= uint32_t(tail[2]) << 16; // fall through
        case 2: k1 ^= uint32_t(tail[1]) << 8;  // fall through
        case 1:
            k1 ^= tail[0];
            k1 *= c1;
            k1 = Rotl32(k1, 15);
            k1 *= c2;
            h1 ^= k1;
    }
    h1 ^= uint32_t(length);
    h1 = FMix32(h1);
    StoreLE32(static_cast<unsigned char*>(output), h1);
}

void MurmurHash3_x86_128(const void* key, int length, uint32_t seed, void* output)
{
    const unsigned char* data = static_cast<const unsigned char*>(key);
    const int nblocks = length / 16;
    uint32_t h1 = seed, h2 = seed, h3 = seed, h4 = seed;
    const uint32_t c1 = 0x239b961bu, c2 = 0xab0e9789u, c3 = 0x38b34ae5u, c4 = 0xa1e38b93u;
    for (int i = 0; i < nblocks; ++i)
    {
        const unsigned char* b = data + i * 16;
        uint32_t k1 = Read32(b), k2 = Read32(b + 4), k3 = Read32(b + 8), k4 = Read32(b + 12);
        k1 *= c1; k1 = Rotl32(k1, 15); k1 *= c2; h1 ^= k1;
        h1 = Rotl32(h1, 19); h1 += h2; h1 = h1 * 5 + 0x561ccd1bu;
        k2 *= c2; k2 = Rotl32(k2, 16); k2 *= c3; h2 ^= k2;
        h2 = Rotl32(h2, 17); h2 += h3; h2 = h2 * 5 + 0x0bcaa747u;
        k3 *= c3; k3 = Rotl32(k3, 17); k3 *= c4; h3 ^= k3;
        h3 = Rotl32(h3, 15); h3 += h4; h3 = h3 * 5 + 0x96cd1c35u;
        k4 *= c4; k4 = Rotl32(k4, 18); k4 *= c1; h4 ^= k4;
        h4 = Rotl32(h4, 13); h4 += h1; h4 = h4 * 5 + 0x32ac3b17u;
    }
    const unsigned char* tail = data + nblocks * 16;
    uint32_t k1 = 0, k2 = 0, k3 = 0, k4 = 0;
    switch (length & 15)
    {
        case 15: k4 ^= uint32_t(tail[14]) << 16; // fall through
        case 14: k4 ^= uint32_t(tail[13]) << 8;  // fall through
        case 13:
            k4 ^= uint32_t(tail[12]);
            k4 *= c4; k4 = Rotl32(k4, 18); k4 *= c1; h4 ^= k4;
            // fall through
        case 12: k3 ^= uint32_t(tail[11]) << 24; // fall through
        case 11: k3 ^= uint32_t(tail[10]) << 16; // fall through
        case 10: k3 ^= uint32_t(tail[9]) << 8;   // fall through
        case 9:
            k3 ^= uint32_t(tail[8]);
            k3 *= c3; k3 = Rotl32(k3, 17); k3 *= c4; h3 ^= k3;
            // fall through
        case 8: k2 ^= uint32_t(tail[7]) << 24; // fall through
        case 7: k2 ^= uint32_t(tail[6]) << 16; // fall through
        case 6: k2 ^= uint32_t(tail[5]) << 8;  // fall through
        case 5:
            k2 ^= uint32_t(tail[4]);
            k2 *= c2; k2 = Rotl32(k2, 16); k2 *= c3; h2 ^= k2;
            // fall through
        case 4: k1 ^= uint32_t(tail[3]) << 24; // fall through
        case 3: k1 ^= uint32_t(tail[2]) << 16; // fall through
        case 2: k1 ^= uint32_t(tail[1]) << 8;  // fall through
        case 1:
            k1 ^= uint32_t(tail[0]);
            k1 *= c1; k1 = Rotl32(k1, 15); k1 *= c2; h1 ^= k1;
    }
    h1 ^= uint32_t(length); h2 ^= uint32_t(length); h3 ^= uint32_t(length); h4 ^= uint32_t(length);
    h1 += h2; h1 += h3; h1 += h4;
    h2 += h1; h3 += h1; h4 += h1;
    h1 = FMix32(h1); h2 = FMix32(h2); h3 = FMix32(h3); h4 = FMix32(h4);
    h1 += h2; h1 += h3; h1 += h4;
    h2 += h1; h3 += h1; h4 += h1;
    unsigned char* out = static_cast<unsigned char*>(output);
    StoreLE32(out, h1);
    StoreLE32(out + 4, h2);
    StoreLE32(out + 8, h3);
    StoreLE32(out + 12, h4);
}

void MurmurHash3_x64_128(const void* key, int length, uint32_t seed, void* output)
{
    const unsigned char* data = static_cast<const unsigned char*>(key);
    const int nblocks = length / 16;
    uint64_t h1 = seed, h2 = seed;
    const uint64_t c1 = 0x87c37b91114253d5ULL, c2 = 0x4cf5ad432745937fULL;
    for (int i = 0; i < nblocks; ++i)
    {
        uint64_t k1 = Read64(data + i * 16), k2 = Read64(data + i * 16 + 8);
        k1 *= c1; k1 = Rotl64(k1, 31); k1 *= c2; h1 ^= k1;
        h1 = Rotl64(h1, 27); h1 += h2; h1 = h1 * 5 + 0x52dce729u;
        k2 *= c2; k2 = Rotl64(k2, 33); k2 *= c1; h2 ^= k2;
        h2 = Rotl64(h2, 31); h2 += h1; h2 = h2 * 5 + 0x38495ab5u;
    }
    const unsigned char* tail = data + nblocks * 16;
    uint64_t k1 = 0, k2 = 0;
    switch (length & 15)
    {
        case 15: k2 ^= uint64_t(tail[14]) << 48; // fall through
        case 14: k2 ^= uint64_t(tail[13]) << 40; // fall through
        case 13: k2 ^= uint64_t(tail[12]) << 32; // fall through
        case 12: k2 ^= uint64_t(tail[11]) << 24; // fall through
        case 11: k2 ^= uint64_t(tail[10]) << 16; // fall through
        case 10: k2 ^= uint64_t(tail[9]) << 8;   // fall through
        case 9:
            k2 ^= uint64_t(tail[8]);
            k2 *= c2; k2 = Rotl64(k2, 33); k2 *= c1; h2 ^= k2;
            // fall through
        case 8: k1 ^= uint64_t(tail[7]) << 56; // fall through
        case 7: k1 ^= uint64_t(tail[6]) << 48; // fall through
        case 6: k1 ^= uint64_t(tail[5]) << 40; // fall through
        case 5: k1 ^= uint64_t(tail[4]) << 32; // fall through
        case 4: k1 ^= uint64_t(tail[3]) << 24; // fall through
        case 3: k1 ^= uint64_t(tail[2]) << 16; // fall through
        case 2: k1 ^= uint64_t(tail[1]) << 8;  // fall through
        case 1:
            k1 ^= uint64_t(tail[0]);
            k1 *= c1; k1 = Rotl64(k1, 31); k1 *= c2; h1 ^= k1;
    }
    h1 ^= uint64_t(uint32_t(length));
    h2 ^= uint64_t(uint32_t(length));
    h1 += h2;
    h2 += h1;
    h1 = FMix64(h1);
    h2 = FMix64(h2);
    h1 += h2;
    h2 += h1;
    unsigned char* out = static_cast<unsigned char*>(output);
    StoreLE64(out, h1);
    StoreLE64(out + 8, h2);
}
