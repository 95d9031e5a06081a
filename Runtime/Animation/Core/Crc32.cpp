#include "Runtime/Animation/Core/Crc32.h"

namespace trelim
{
uint32_t crc32_table_t::table[256];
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
    initialized = true;
}

uint32_t HashKeyString(const char* text)
{
    uint32_t value = 0xFFFFFFFFu;
    for (const uint8_t* p = (const uint8_t*)text; *p != 0; ++p)
        value = crc32_table_t::table[(value ^ *p) & 0xFFu] ^ (value >> 8);
    return ~value;
}
} // namespace trelim
