#pragma once
// A 128-bit content hash; its text is the 16 bytes in memory order as 32 lower-case digits.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

struct Hash128
{
    union
    {
        unsigned char bytes[16];
        uint32_t words[4]; // little-endian: word 0 is bytes 0 to 3
    } hashData;

    Hash128() { Reset(); }
    Hash128(const void* bytes, size_t length)
    {
        Reset();
        Set(bytes, length);
    }

    void Reset() { memset(hashData.bytes, 0, 16); }
    // Copies min(length, 16) bytes; the remaining bytes keep their values.
    void Set(const void* bytes, size_t length) { memcpy(hashData.bytes, bytes, length < 16 ? length : 16); }
    uint32_t PackToUInt32() const
    {
        return hashData.words[0] ^ hashData.words[1] ^ hashData.words[2] ^ hashData.words[3];
    }

    bool operator==(const Hash128& o) const { return memcmp(hashData.bytes, o.hashData.bytes, 16) == 0; }
    bool operator!=(const Hash128& o) const { return !(*this == o); }
    bool operator<(const Hash128& o) const { return memcmp(hashData.bytes, o.hashData.bytes, 16) < 0; }
};

std::string Hash128ToString(const Hash128& hash);
std::string Hash128ToString(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3);
// Reads min(length, 32) / 2 bytes of two digits each; foreign characters count as 0.
Hash128 StringToHash128(const char* text, size_t length);
Hash128 StringToHash128(const std::string& text);
