#pragma once
// The engine's pseudo-random generator: xorshift128 with a fixed seed expansion and a fixed float
// conversion, so that equal seeds give equal sequences everywhere (scripts, particles, terrain).
#include <cstdint>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Rand
{
public:
    explicit Rand(uint32_t seed = 0) { SetSeed(seed); }

    void SetSeed(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }
    uint32_t GetSeed() const { return x; }

    // Draws are always inlined: in long particle loops the compiler otherwise made some of them calls.
    inline __attribute__((always_inline)) uint32_t Get()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }

    // [0, 1]: the low 23 bits times the float nearest to 1/8388607 (bit pattern 0x34000001), so the
    // largest draw is exactly 1.
    inline __attribute__((always_inline)) float GetFloat() { return (float)(Get() & 0x007FFFFFu) * kFloatScale; }

    static constexpr float kFloatScale = 0x1.000002p-23f;

    // Stored and exchanged with scripts in this order.
    uint32_t x, y, z, w;
};

// One draw; the form (1 - t) * max + t * min is kept because it fixes the sequence of values.
inline float RangedRandom(Rand& r, float min, float max)
{
    const float t = r.GetFloat();
    return (1.0f - t) * max + t * min;
}
// Integers with max exclusive; min == max makes no draw.
int RangedRandom(Rand& r, int min, int max);

Vector3f RandomUnitVector(Rand& r);
Vector3f RandomPointInsideUnitSphere(Rand& r);
Vector2f RandomPointInsideUnitCircle(Rand& r);
Quaternionf RandomQuaternion(Rand& r);
Quaternionf RandomQuaternionUniformDistribution(Rand& r);

// The one instance scripts draw from, seeded from the wall clock at static initialisation.
Rand& GetScriptingRand();
