/*
 * Evaluates sine, cosine, their inverses, base-2 logarithms and powers with short polynomials
 * after reducing the argument to a small range. Sine and cosine share one quarter-wave polynomial,
 * and the tangent, arccosine, triangle angle and power are built from the other functions here.
 * Angles are in radians.
 */
#include "Runtime/Animation/Core/FastMath.h"

namespace math
{
namespace
{
// sin(2 pi s) for s in [-0.25, 0.25].
float sinQuarterPolynomial(float s)
{
    const float s2 = s * s;
    const float s4 = s2 * s2;
    return s * ((-41.283184f * s2 + 6.2831855f) + 76.035461f * s4);
}
} // namespace

float fastSin(float a)
{
    const float r = a * 0.15915494f;
    const float u = r - 0.25f;
    // Folds the turn count into the quarter wave: a = pi/2 gives u = 0 and s = 0.25, the peak, and
    // a = pi gives u = 0.25 and s = 0.
    const float s = 0.25f - fabsf(u - nearest(u));
    return sinQuarterPolynomial(s);
}

float fastCos(float a)
{
    const float r = a * 0.15915494f;
    const float s = 0.25f - fabsf(r - nearest(r));
    return sinQuarterPolynomial(s);
}

float fastTanHalf(float a)
{
    const float x = fabsf(a) + 3.1415927f;
    const float k = truncf(x * (1.0f / 6.2831855f));
    float y = (x - 6.2831855f * k) - 3.1415927f;
    if (signbit(a))
        y = -y;
    float h = 0.5f * y;
    h = h < -1.5707954f ? -1.5707954f : (h > 1.5707954f ? 1.5707954f : h);
    return fastSin(h) / fastCos(h);
}

float fastAtan2(float y, float x)
{
    const float ay = fabsf(y);
    const float ax = fabsf(x);
    float m = ay > ax ? ay : ax;
    // The floor on the divisor avoids 0 / 0, so a zero vector gives 0 with the sign of y.
    m = m > 1.1754944e-38f ? m : 1.1754944e-38f;
    const float n = ay < ax ? ay : ax;
    const float r = n / m;
    float a = r * (-0.18951416f * (r * r) + 0.97056276f);
    if (ay > ax)
        a = 1.5707964f - a;
    if (x < 0.0f)
        a = 3.1415927f - a;
    return copysignf(a, y);
}

float fastAsin(float s)
{
    const float a = fabsf(s);
    const float rest = 1.0f - a;
    const float root = rest > 0.0f ? sqrtf(rest) : 0.0f;
    const float r = 1.57046f + root * ((-0.047259599f * (a * a) + 0.202755f * a) - 1.57046f);
    return copysignf(r, s);
}

float fastAcos(float c) { return 1.5707964f - fastAsin(c); }

float triangleAngle(float a, float b, float c)
{
    float cosine = ((b * b + c * c) - a * a) * (1.0f / (b * c)) * 0.5f;
    // Rounding, or sides that cannot close a triangle, can push the cosine outside [-1, 1].
    cosine = cosine < -1.0f ? -1.0f : (cosine > 1.0f ? 1.0f : cosine);
    return fastAcos(cosine);
}

float fastLog2(float x)
{
    const uint32_t bits = FloatBits(x);
    const float e = (float)((int32_t)((bits >> 23) & 0xFFu) - 127);
    const float m = BitsFloat((bits & 0x807FFFFFu) | 0x3F800000u);
    const float t = m - 1.0f;
    return (1.4379071f * t + e) + (t * t) * (0.19438113f * t - 0.63228822f);
}

float fastExp2(float y)
{
    if (y != y)
        return y;
    float clamped = y > -127.0f ? y : -127.0f;
    clamped = clamped < 128.0f ? clamped : 128.0f;
    float f = truncf(clamped);
    // truncf rounds towards zero, so negative fractions need one more step down: -1.5 becomes -2,
    // leaving g = 0.5 in [0, 1).
    if (f > clamped)
        f -= 1.0f;
    const float g = clamped - f;
    const float p = (1.0f + 0.68227011f * g) + 0.31772992f * (g * g);
    const float power = BitsFloat((uint32_t)((int32_t)f + 127) << 23);
    return p * power;
}

float fastPow(float x, float n) { return fastExp2(n * fastLog2(x)); }
} // namespace math
