#pragma once
// Table-driven float to half conversion. The mantissa is truncated, never rounded, so values just
// below the half range stay finite (65520 gives 0x7BFF).
#include <stdint.h>
#include <string.h>
#include <atomic>

struct FloatToHalfConverter
{
    // Indexed by the float's biased exponent.
    uint16_t m_BaseTable[256];
    uint8_t m_ShiftTable[256];
    // Set once both tables are built. Threads racing on the first conversion build identical tables.
    std::atomic<uint8_t> m_Initialized;

    void InitializePrecomputeTables();

    uint16_t Convert(float f) const
    {
        uint32_t bits;
        memcpy(&bits, &f, 4);
        uint32_t exponent = (bits >> 23) & 0xFF;
        uint32_t sign = (bits >> 16) & 0x8000;
        return (uint16_t)(m_BaseTable[exponent] | sign | ((bits & 0x007FFFFF) >> m_ShiftTable[exponent]));
    }
};

// Zero-initialised before any constructor runs, so its flag reads clear until the first conversion.
extern FloatToHalfConverter g_FloatToHalf;

inline uint16_t FloatToHalf(float f)
{
    if (!g_FloatToHalf.m_Initialized.load(std::memory_order_acquire))
        g_FloatToHalf.InitializePrecomputeTables();
    return g_FloatToHalf.Convert(f);
}

// Floating-point exceptions stay in their default state on this platform.
inline void InitFloatExceptions() {}
