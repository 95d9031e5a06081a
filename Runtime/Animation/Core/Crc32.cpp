/*
 * Computes reflected CRC-32 values by table lookup, eight bytes at a time for blocks and one at a
 * time for zero-terminated strings. Both paths read the same static tables and neither builds
 * them, so init_table has to run before the first checksum. A crc32 object carries its unfinished
 * value between calls, so data may be fed in pieces.
 */
#include "Runtime/Animation/Core/Crc32.h"

namespace trelim
{
uint32_t crc32_table_t::table[256];
uint32_t crc32_table_t::slices[kSlices - 1][256];
bool crc32_table_t::initialized = false;

void crc32_table_t::init_table()
{
    if (initialized)
        return;
    for (uint32_t i = 0; i < 256; ++i)
    {
        // The register of byte i, most significant bit first, stored reflected at the reflected index.
        uint32_t reg = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 0x80000000u) ? (reg << 1) ^ kPolynomial : reg << 1;
        table[reflector::reflect(i, 8)] = reflector::reflect(reg, 32);
    }
    // Needs the whole byte table from the loop above: each pass over k pushes one more zero byte
    // through it.
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t value = table[i];
        for (int k = 0; k < kSlices - 1; ++k)
        {
            value = (value >> 8) ^ table[value & 0xFFu];
            slices[k][i] = value;
        }
    }
    initialized = true;
}

void crc32::process_block(const void* begin, const void* end)
{
    const uint8_t* p = (const uint8_t*)begin;
    const uint8_t* e = (const uint8_t*)end;
    const uint32_t* t0 = crc32_table_t::table;
    const uint32_t(*t)[256] = crc32_table_t::slices;
    uint32_t value = m_Value;
    while (e - p >= 8)
    {
        // Bytes are combined by value, so the result does not depend on the host's byte order.
        const uint32_t one = value ^ ((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
        const uint32_t two = (uint32_t)p[4] | (uint32_t)p[5] << 8 | (uint32_t)p[6] << 16 | (uint32_t)p[7] << 24;
        // The earlier a byte stands, the more bytes follow it in the group: p[0] has seven after
        // it and uses t[6], while p[7] has none and uses the plain table.
        value = t[6][one & 0xFFu] ^ t[5][(one >> 8) & 0xFFu] ^ t[4][(one >> 16) & 0xFFu] ^ t[3][one >> 24] ^
                t[2][two & 0xFFu] ^ t[1][(two >> 8) & 0xFFu] ^ t[0][(two >> 16) & 0xFFu] ^ t0[two >> 24];
        p += 8;
    }
    for (; p < e; ++p)
        value = (value >> 8) ^ t0[(value ^ *p) & 0xFFu];
    m_Value = value;
}

uint32_t HashKeyString(const char* text)
{
    uint32_t value = 0xFFFFFFFFu;
    for (const uint8_t* p = (const uint8_t*)text; *p != 0; ++p)
        value = crc32_table_t::table[(value ^ *p) & 0xFFu] ^ (value >> 8);
    return ~value;
}
} // namespace trelim
