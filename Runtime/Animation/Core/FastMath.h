#pragma once
// Fixed polynomial approximations of the trigonometry the joint conversions and limb solvers use,
// and the quaternion helpers they share. The solvers' results are defined by these formulas, so
// their constants and their order of evaluation are part of the contract: every step is written
// out in the order it is evaluated, in single precision, and compiled out of line in the library,
// which builds with -ffp-contract=off so that no caller's multiply-add fuses two roundings.
//
// Errors against exact trigonometry: about 6e-3 rad (fastAtan2), 1e-3 (fastAsin, fastAcos),
// 4e-4 (fastSin, fastCos). Everything is branch-free apart from selections.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "Runtime/Foundation/Math/TRSX.h"

namespace math
{
inline uint32_t FloatBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

inline float BitsFloat(uint32_t bits)
{
    float value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

// The nearest integer, ties to even, for |x| < 2^23: adding and subtracting 2^23 with the sign of
// x drops the fraction in the float unit's own rounding.
inline float nearest(float x)
{
    const float big = copysignf(8388608.0f, x);
    return (x + big) - big;
}

float fastSin(float a);
float fastCos(float a);
// The tangent of half the angle, the angle first wrapped into [-pi, pi); the half angle is clamped
// just inside +-pi/2, so the result is always finite.
float fastTanHalf(float a);
float fastAtan2(float y, float x);
// For s in [-1, 1]; the end points give +-1.5704600, the approximation's own value there.
float fastAsin(float s);
float fastAcos(float c);
// The angle between sides b and c of a triangle whose third side is a; b and c must be non-zero.
float triangleAngle(float a, float b, float c);
// For x > 0; 0 gives -127.
float fastLog2(float x);
// 2^y; below -127 it is 0. Above 128 it is +infinity (the exponent field is full) and NaN stays
// NaN, where the bare bit trick would write into the sign bit.
float fastExp2(float y);
float fastPow(float x, float n);

// Undoes fastTanHalf per component: (2 atan x, 2 atan y, 2 atan z, 0).
inline _float4 halfTangentToAngle(const Vector3f& v)
{
    return _float4(2.0f * atanf(v.x), 2.0f * atanf(v.y), 2.0f * atanf(v.z), 0.0f);
}

// q / |q|; a zero quaternion (no direction to keep) gives the identity.
inline Quaternionf normalize(const Quaternionf& q)
{
    const float length2 = Dot(q, q);
    if (!(length2 > 0.0f))
        return Quaternionf::identity();
    const float length = sqrtf(length2);
    return Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
}

// q / |q|, with the identity for a quaternion too short to carry a direction (|q|^2 <= 1e-30).
inline Quaternionf normalizeOrIdentity(const Quaternionf& q)
{
    const float length2 = Dot(q, q);
    if (!(length2 > 1e-30f))
        return Quaternionf::identity();
    const float inverse = 1.0f / sqrtf(length2);
    return Quaternionf(q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse);
}

inline Vector3f normalize(const Vector3f& v)
{
    const float length2 = Dot(v, v);
    if (!(length2 > 0.0f))
        return Vector3f(0.0f, 0.0f, 0.0f);
    const float length = sqrtf(length2);
    return Vector3f(v.x / length, v.y / length, v.z / length);
}

// The rotation taking the direction of u to that of v, not normalized. For exactly opposite
// directions the formula gives zero; a half turn about an axis perpendicular to u is returned
// instead. Zero-length input gives zero (no direction to turn).
inline Quaternionf arcRotation(const Vector3f& u, const Vector3f& v)
{
    const Vector3f axis = Cross(u, v);
    const float w = Dot(u, v) + sqrtf(Dot(u, u) * Dot(v, v));
    if (w > 0.0f || Dot(axis, axis) > 0.0f || Dot(u, u) == 0.0f || Dot(v, v) == 0.0f)
        return Quaternionf(axis.x, axis.y, axis.z, w);
    const float ax = fabsf(u.x), ay = fabsf(u.y), az = fabsf(u.z);
    const Vector3f other = ax <= ay && ax <= az ? Vector3f(1.0f, 0.0f, 0.0f) : (ay <= az ? Vector3f(0.0f, 1.0f, 0.0f) : Vector3f(0.0f, 0.0f, 1.0f));
    const Vector3f perpendicular = normalize(Cross(u, other));
    return Quaternionf(perpendicular.x, perpendicular.y, perpendicular.z, 0.0f);
}

inline Quaternionf nlerpShortest(const Quaternionf& a, const Quaternionf& b, float t)
{
    const Quaternionf target = signbit(Dot(a, b)) ? -b : b;
    return normalize(a + (target - a) * t);
}

// The image of the x axis under q.
inline Vector3f xAxis(const Quaternionf& q)
{
    return Vector3f(2.0f * (q.x * q.x + q.w * q.w) - 1.0f, 2.0f * (q.x * q.y + q.w * q.z), 2.0f * (q.x * q.z - q.w * q.y));
}
} // namespace math
