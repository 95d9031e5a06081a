/*
 * Turns a 2D point into a smooth noise value. Noise splits each coordinate into a cell number and
 * an offset, hashes the cell's four corners through the permutation table, and has PerlinGrad
 * weigh the offset from each corner. PerlinFade then shapes the offsets into the weights that
 * PerlinLerp uses to blend across x and then y. The constant table is the only shared data.
 */
#include "Runtime/Foundation/Math/PerlinNoise.h"

#include <cmath>
#include <cstdint>

// A macro, so that the initializer below can expand the same list twice and keep both halves
// identical; entry 256 therefore equals entry 0.
#define OSTRA_PERLIN_PERMUTATION                                                                                   \
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142, 8, 99, 37,     \
        240, 21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32, 57, 177, \
        33, 88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175, 74, 165, 71, 134, 139, 48, 27, 166, 77, 146,  \
        158, 231, 83, 111, 229, 122, 60, 211, 133, 230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54, 65, 25, \
        63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18, 169, 200, 196, 135, 130, 116, 188, 159, 86, 164, 100, \
        109, 198, 173, 186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212, 207, 206, \
        59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213, 119, 248, 152, 2, 44, 154, 163, 70, 221, 153,   \
        101, 155, 167, 43, 172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104, 218, 246, \
        97, 228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162, 241, 81, 51, 145, 235, 249, 14, 239, 107, 49,    \
        192, 214, 31, 181, 199, 106, 157, 184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93,    \
        222, 114, 67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180

const int PerlinNoise::kPermutation[512] = {OSTRA_PERLIN_PERMUTATION, OSTRA_PERLIN_PERMUTATION};

#undef OSTRA_PERLIN_PERMUTATION

namespace
{
// The polynomial 6t^5 - 15t^4 + 10t^3 runs from 0 to 1 with zero slope and curvature at both ends,
// so neighbouring cells join without a crease. At 0.5 it gives 0.125 * (10 + 0.5 * (3 - 15)) =
// 0.5.
float PerlinFade(float t)
{
    return t * t * t * (10.0f + t * (6.0f * t - 15.0f));
}
float PerlinLerp(float t, float a, float b)
{
    return a + t * (b - a);
}
// The gradient of the hash's corner dotted with the offset (z is always 0 here).
float PerlinGrad(int hash, float dx, float dy)
{
    // The low four bits choose the direction: h = 5 yields -dx, while h = 14 takes a = dy and b =
    // dx and yields dy - dx.
    const int h = hash & 15;
    const float a = h < 8 ? dx : dy;
    const float b = h < 4 ? dy : (h == 12 || h == 14 ? dx : 0.0f);
    return ((h & 1) ? -a : a) + ((h & 2) ? -b : b);
}
// Integer part of a non-negative value; saturates (as the target's conversion does) so that huge
// or non-finite input never makes an out-of-range conversion.
int32_t PerlinFloor(float value)
{
    // Written as a negated comparison so that NaN also returns 0.
    if (!(value >= 0.0f))
        return 0;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    return (int32_t)value;
}
} // namespace

float PerlinNoise::Noise(float x, float y)
{
    x = std::fabs(x);
    y = std::fabs(y);
    const int32_t X = PerlinFloor(x);
    const int32_t Y = PerlinFloor(y);
    const float xf = x - (float)X;
    const float yf = y - (float)Y;
    const int Xi = X & 255;
    const int Yi = Y & 255;
    // The cap at 1 matters only past 2^31 or for NaN, where the integer part is saturated or zero
    // and the offset is no longer a fraction.
    const float u = PerlinFade(xf < 1.0f ? xf : 1.0f);
    const float v = PerlinFade(yf < 1.0f ? yf : 1.0f);

    const int* p = kPermutation;
    // Xi + 1 is at most 256, and A + 1 and B + 1 are at most 255 + 255 + 1 = 511, the last table
    // entry.
    const int A = p[Xi] + Yi;
    const int B = p[Xi + 1] + Yi;
    const int h00 = p[p[A]];
    const int h10 = p[p[B]];
    const int h01 = p[p[A + 1]];
    const int h11 = p[p[B + 1]];
    return PerlinLerp(v, PerlinLerp(u, PerlinGrad(h00, xf, yf), PerlinGrad(h10, xf - 1.0f, yf)),
                      PerlinLerp(u, PerlinGrad(h01, xf, yf - 1.0f), PerlinGrad(h11, xf - 1.0f, yf - 1.0f)));
}
