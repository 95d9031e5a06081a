#pragma once
// A 16-bit float value (sign, 5-bit exponent with bias 15, 10-bit mantissa) for the float paths of
// the blitter. Conversion from float rounds to nearest, ties away from zero; FloatToHalf of
// FloatToHalfConverter.h truncates instead and serves pixel writes and mip generation.
#include <cstdint>
#include <cstring>

class half
{
public:
    half() = default;
    half(float f)
    {
        uint32_t b;
        memcpy(&b, &f, 4);
        if (f == 0.0f)
        {
            m_Bits = 0;
            return;
        }
        const uint16_t e = _eLut[b >> 23];
        m_Bits = e ? (uint16_t)(e + (((b & 0x7fffffu) + 0x1000u) >> 13)) : (uint16_t)convert((int)b);
    }
    operator float() const
    {
        float f;
        memcpy(&f, &_toFloat[m_Bits], 4);
        return f;
    }
    uint16_t bits() const { return m_Bits; }
    void setBits(uint16_t bits) { m_Bits = bits; }

    static short convert(int i);
    static float overflow();
    static bool selftest();

    static const uint32_t* _toFloat;
    static const uint16_t* _eLut;
    static bool _itWorks;

private:
    uint16_t m_Bits;
};
