/*
 * Draws integers, directions, points and rotations from a Rand passed by the caller, and holds the
 * one instance shared by scripts. Each draw advances the generator, so the number and order of
 * draws in a function are part of its result: changing them alters the sequence for a given seed.
 */
#include "Runtime/Foundation/Math/Rand.h"

#include <cmath>
#include <ctime>

namespace
{
const float kRandTwoPi = 6.2831855f;
} // namespace

Rand gScriptingRand((uint32_t)time(nullptr));

Rand& GetScriptingRand()
{
    return gScriptingRand;
}

int RangedRandom(Rand& r, int min, int max)
{
    // Unsigned arithmetic keeps the width right even when max - min does not fit an int. For -2
    // and 3 the width is 5 and the results are -2 to 2; with the bounds swapped they are 3 down to
    // -1, still without max.
    if (min < max)
        return (int)((uint32_t)min + r.Get() % ((uint32_t)max - (uint32_t)min));
    if (min > max)
        return (int)((uint32_t)min - r.Get() % ((uint32_t)min - (uint32_t)max));
    return min;
}

Vector3f RandomUnitVector(Rand& r)
{
    // Equal steps in z cover equal areas of the sphere, so a uniform z and angle give uniform
    // directions.
    const float z = RangedRandom(r, -1.0f, 1.0f);
    const float angle = RangedRandom(r, 0.0f, kRandTwoPi);
    const float radius = sqrtf(1.0f - z * z);
    return Vector3f(radius * cosf(angle), radius * sinf(angle), z);
}

Vector3f RandomPointInsideUnitSphere(Rand& r)
{
    const Vector3f v = RandomUnitVector(r);
    // The cube root offsets volume growing with the cube of the radius: a draw of 0.125 gives 0.5.
    const float s = powf(r.GetFloat(), 0.33333334f);
    return Vector3f(v.x * s, v.y * s, v.z * s);
}

Vector2f RandomPointInsideUnitCircle(Rand& r)
{
    const float angle = RangedRandom(r, 0.0f, kRandTwoPi);
    const float radius = powf(RangedRandom(r, 0.0f, 1.0f), 0.5f);
    return Vector2f(cosf(angle) * radius, sinf(angle) * radius);
}

Quaternionf RandomQuaternion(Rand& r)
{
    Quaternionf q;
    q.x = RangedRandom(r, -1.0f, 1.0f);
    q.y = RangedRandom(r, -1.0f, 1.0f);
    q.z = RangedRandom(r, -1.0f, 1.0f);
    // Normalising a point from a cube favours its corners, so these rotations are not evenly
    // spread.
    q.w = RangedRandom(r, -1.0f, 1.0f);
    const float length = sqrtf(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length < Vector3f::epsilon)
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    q = Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
    if (q.w < 0.0f)
        q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
    return q;
}

Quaternionf RandomQuaternionUniformDistribution(Rand& r)
{
    const float u = RangedRandom(r, 0.0f, 1.0f);
    const float a1 = RangedRandom(r, 0.0f, kRandTwoPi);
    const float a2 = RangedRandom(r, 0.0f, kRandTwoPi);
    // The squares of s1 and s2 sum to 1, so q has unit length without normalising.
    const float s1 = sqrtf(1.0f - u);
    const float s2 = sqrtf(u);
    Quaternionf q(s1 * sinf(a1), s1 * cosf(a1), s2 * sinf(a2), s2 * cosf(a2));
    if (q.w < 0.0f)
        q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
    return q;
}
