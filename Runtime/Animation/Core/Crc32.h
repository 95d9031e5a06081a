#pragma once
// The CRC-32 that names and paths of the animation data are keyed with (the zlib/ISO-HDLC one:
// reflected polynomial 0x04C11DB7, initial value and final complement all ones). A running value
// stays unfinished while further parts of a path are appended.
#include <stddef.h>
#include <stdint.h>

namespace trelim
{
namespace reflector
{
// The value with its lowest `bits` bits in reverse order.
inline uint32_t reflect(uint32_t value, int bits)
{
    uint32_t result = 0;
    for (int i = 0; i < bits; ++i)
    {
        result = (result << 1) | (value & 1u);
        value >>= 1;
    }
    return result;
}
} // namespace reflector

struct crc32_table_t
{
    enum { kPolynomial = 0x04C11DB7u, kSlices = 8 };
    static uint32_t table[256];
    // slices[k][b]: the table applied to byte b followed by k + 1 zero bytes, so that eight bytes
    // are folded in at a time; the result is that of the byte-wise loop.
    static uint32_t slices[kSlices - 1][256];
    static bool initialized;
    // Builds the table once; later calls do nothing.
    static void init_table();
};

class crc32
{
public:
    crc32() : m_Value(0xFFFFFFFFu) {}
    void process_block(const void* begin, const void* end);
    void process_bytes(const void* data, size_t size) { process_block(data, (const uint8_t*)data + size); }
    uint32_t running_value() const { return m_Value; }
    uint32_t checksum() const { return ~m_Value; }

private:
    uint32_t m_Value;
};

// The finished CRC-32 of a zero-terminated string.
uint32_t HashKeyString(const char* text);
} // namespace trelim
