/*
 * Builds the two lookup tables behind half and converts the floats that the header's fast path
 * does not take. selftest fills both tables during static initialisation. A zero in gELut sends
 * the half constructor to convert, which deals with denormal, tiny, huge, infinite and NaN input.
 */
#include "Runtime/Graphics/Image/Half.h"

namespace
{
uint32_t gToFloat[65536];
uint16_t gELut[512];
}

const uint32_t* half::_toFloat = gToFloat;
const uint16_t* half::_eLut = gELut;
// Built by a static initialiser, so every conversion after start-up finds the tables ready.
bool half::_itWorks = half::selftest();

short half::convert(int i)
{
    const uint32_t bits = (uint32_t)i;
    const int s = (int)((bits >> 16) & 0x8000u);
    const int x = (int)((bits >> 23) & 0xffu);
    int e = x - 112;
    int m = (int)(bits & 0x7fffffu);
    if (e <= 0)
    {
        if (e < -10)
            return 0;
        m = (m | 0x800000) >> (1 - e);
        // Bit 12 is the highest bit that the shift by 13 drops, so this rounds to nearest. A carry
        // out of the ten mantissa bits lands in the exponent field and gives the smallest normal
        // half.
        if (m & 0x1000)
            m += 0x2000;
        return (short)(s | (m >> 13));
    }
    if (x == 255)
    {
        if (m == 0)
            return (short)(s | 0x7c00);
        m >>= 13;
        return (short)(s | 0x7c00 | m | (m == 0));
    }
    if (bits & 0x1000u)
    {
        m += 0x2000;
        if (m & 0x800000)
        {
            m = 0;
            e += 1;
        }
    }
    if (e > 30)
    {
        overflow();
        return (short)(s | 0x7c00);
    }
    return (short)(s | (e << 10) | (m >> 13));
}

float half::overflow()
{
    volatile float f = 1e10f;
    for (int i = 0; i < 10; ++i)
        f = f * f;
    return f;
}

bool half::selftest()
{
    for (uint32_t h = 0; h < 65536; ++h)
    {
        const uint32_t s = (h >> 15) & 1u, e = (h >> 10) & 31u;
        uint32_t m = h & 1023u;
        uint32_t f;
        if (e == 0 && m == 0)
            f = s << 31;
        else if (e == 0)
        {
            int counter = 0;
            // For h = 1 the loop shifts ten times, so counter is -10 and the exponent 103, which
            // is 2^-24.
            while (!(m & 0x400u))
            {
                m <<= 1;
                --counter;
            }
            m &= ~0x400u;
            f = (s << 31) | (m << 13) | ((uint32_t)(counter + 1 + 112) << 23);
        }
        else if (e == 31)
            f = (s << 31) | 0x7f800000u | (m << 13);
        else
            f = (s << 31) | ((e + 112) << 23) | (m << 13);
        gToFloat[h] = f;
    }
    for (int i = 0; i < 512; ++i)
    {
        const int x = i & 0xff;
        // x = 142 is left to convert, because rounding may carry it to infinity.
        gELut[i] = x >= 113 && x <= 141 ? (uint16_t)(((x - 112) << 10) | ((i & 0x100) ? 0x8000 : 0)) : 0;
    }
    return true;
}
