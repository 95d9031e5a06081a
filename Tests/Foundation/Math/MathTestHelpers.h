/*
 * Gives the math tests tolerance checks and repeatable random input. The comparison functions
 * return an AssertionResult, so a failed check prints the values involved, and two macros wrap the
 * vector and quaternion forms as non-fatal expectations. The random source owns one engine whose
 * state advances with each number drawn, so a test's inputs depend on the seed and on the order of
 * its calls.
 */
#pragma once
// Shared assertions and random inputs for the math tests.
#include <gtest/gtest.h>
#include <random>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

inline ::testing::AssertionResult Vector3Near(const Vector3f& actual, const Vector3f& expected, float tolerance)
{
    for (int i = 0; i < 3; ++i)
    {
        // The negated <= makes a NaN difference fail, because a comparison with NaN is false; a
        // plain > test would let it pass. A difference equal to the tolerance is accepted, so a
        // tolerance of 0 asks for equal values.
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
            return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z
                                                 << ") != (" << expected.x << ", " << expected.y << ", "
                                                 << expected.z << ") within " << tolerance;
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult QuaternionNear(const Quaternionf& actual, const Quaternionf& expected, float tolerance)
{
    for (int i = 0; i < 4; ++i)
    {
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
            return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", "
                                                 << actual.w << ") != (" << expected.x << ", " << expected.y << ", "
                                                 << expected.z << ", " << expected.w << ")";
    }
    return ::testing::AssertionSuccess();
}

// The same rotation: q or -q.
inline ::testing::AssertionResult SameRotation(const Quaternionf& actual, const Quaternionf& expected, float tolerance)
{
    if (QuaternionNear(actual, expected, tolerance) || QuaternionNear(actual, -expected, tolerance))
        return ::testing::AssertionSuccess();
    // Both signs have failed here, so this call fails again and supplies the message, printed
    // against expected rather than -expected.
    return QuaternionNear(actual, expected, tolerance);
}

inline ::testing::AssertionResult MatrixNear(const float* actual, const float* expected, int count, float tolerance)
{
    for (int i = 0; i < count; ++i)
    {
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
            return ::testing::AssertionFailure() << "element " << i << ": " << actual[i] << " != " << expected[i];
    }
    return ::testing::AssertionSuccess();
}

#define EXPECT_VEC3_NEAR(a, b, tol) EXPECT_TRUE(Vector3Near((a), (b), (tol)))
#define EXPECT_QUAT_NEAR(a, b, tol) EXPECT_TRUE(QuaternionNear((a), (b), (tol)))

struct MathRandom
{
    std::mt19937 engine;
    explicit MathRandom(unsigned seed) : engine(seed) {}
    float Range(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine); }
    Vector3f Vector(float lo, float hi) { return Vector3f(Range(lo, hi), Range(lo, hi), Range(lo, hi)); }
    Quaternionf Rotation()
    {
        // The four draws form a non-unit quaternion, so it is normalized before use as a rotation.
        Quaternionf q(Range(-1, 1), Range(-1, 1), Range(-1, 1), Range(-1, 1));
        return NormalizeSafe(q);
    }
};
