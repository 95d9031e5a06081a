#pragma once
// Scalar helpers shared by the animation curves and the texture layouts.
#include <cstdint>

// Wraps t into [min, max).
float Repeat(float t, float min, float max);
// Bounces t back and forth between min and max.
float PingPong(float t, float min, float max);
// Public wrap mode <-> the value the curves store.
int ToInternalInfinity(int mode);
int FromInternalInfinity(int internalMode);

// Whether a texture side (or any count) is a power of two; false for 0 and negatives.
inline bool IsPowerOfTwoInt(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

// The smallest power of two not below v; 1 for 0 and 1, 0 past 2^31.
inline uint32_t CeilPowerOfTwo(uint32_t v)
{
    if (v <= 1)
        return 1;
    --v;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

// Rounds down to an int. Subtracting just under one before truncating would round -1.0 to -2 and
// tiny negative values to 0; the truncation is corrected instead. x must lie within the int range.
inline int FloorfToInt(float x)
{
    const int t = (int)x;
    return (x < 0.0f && (float)t != x) ? t - 1 : t;
}
