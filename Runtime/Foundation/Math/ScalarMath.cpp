/*
 * Folds floats into a range with floor, so negative inputs work too, and maps wrap modes between
 * two numberings; an unlisted mode becomes 2, which converts back to 8.
 */
#include "Runtime/Foundation/Math/ScalarMath.h"

#include <cmath>

float Repeat(float t, float min, float max)
{
    float length = max - min;
    float u = t - min;
    return u - std::floor(u / length) * length + min;
}

float PingPong(float t, float min, float max)
{
    float length = max - min;
    float u = t - min;
    // The pattern repeats every two lengths: for t 2.5 in [0, 2], u becomes 2.5 - 0 - 2 = 0.5 and
    // the result is 2 - 0.5 = 1.5.
    u = u - 2.0f * length * std::floor(u / (2.0f * length)) - length;
    return length - std::fabs(u) + min;
}

int ToInternalInfinity(int mode)
{
    switch (mode)
    {
        case 2: return 1;
        case 4: return 0;
        case 0: return 3;
        default: return 2;
    }
}

int FromInternalInfinity(int internalMode)
{
    switch (internalMode)
    {
        case 1: return 2;
        case 0: return 4;
        case 3: return 0;
        default: return 8;
    }
}
