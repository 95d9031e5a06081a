#include "Runtime/Foundation/Math/FloatToHalfConverter.h"

FloatToHalfConverter g_FloatToHalf;

void FloatToHalfConverter::InitializePrecomputeTables()
{
    for (int i = 0; i < 256; ++i)
    {
        int e = i - 127;
        uint16_t base;
        uint8_t shift;
        if (e < -24)
        {
            // Too small even for a denormal half: signed zero.
            base = 0;
            shift = 24;
        }
        else if (e < -14)
        {
            // Denormal half: the implicit leading one becomes an explicit mantissa bit.
            base = (uint16_t)(0x0400 >> (-e - 14));
            shift = (uint8_t)(-e - 1);
        }
        else if (e < 16)
        {
            base = (uint16_t)((e + 15) << 10);
            shift = 13;
        }
        else if (e < 128)
        {
            // Overflow to infinity.
            base = 0x7C00;
            shift = 24;
        }
        else
        {
            // Infinity and NaN keep the top mantissa bits.
            base = 0x7C00;
            shift = 13;
        }
        m_BaseTable[i] = base;
        m_ShiftTable[i] = shift;
    }
    m_Initialized.store(1, std::memory_order_release);
}
