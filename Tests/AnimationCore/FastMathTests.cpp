/*
 * Measures the fast approximations of the trigonometric, logarithm and power functions against the
 * standard library, and pins their results at chosen points. MaxError sweeps a range and returns
 * the worst error, which a table then holds against a bound for each function. The other tests
 * cover single values, wrapping, overflow and NaN, and the quaternion helpers.
 */
#include <gtest/gtest.h>

#include <math.h>

#include "Runtime/Animation/Core/FastMath.h"

namespace
{
const float kPi = 3.14159265358979f;

// The largest error over an evenly spaced sweep of [from, to].
template<class Fast, class Exact>
double MaxError(Fast fast, Exact exact, double from, double to, int steps = 20001)
{
    double worst = 0.0;
    for (int i = 0; i < steps; ++i)
    {
        // Dividing by steps - 1 puts both ends in the sweep: from -20 to 20 the 20001 points lie
        // 0.002 apart.
        const double x = from + (to - from) * i / (steps - 1);
        // The fast function gets x rounded to float and the exact one the double, so that rounding
        // is part of the measured error.
        worst = std::max(worst, fabs((double)fast((float)x) - exact(x)));
    }
    return worst;
}

TEST(FastMath, ErrorsAgainstTheStandardLibraryStayWithinTheirBounds)
{
    struct Case
    {
        const char* name;
        double error;
        double bound;
    };
    // The sweeps run while this table is built. The unit-circle sweep stops at 3.1, short of the
    // jump in atan2 at pi. The exp2 row divides by the exact value, so its bound is a relative
    // error.
    const Case cases[] = {
        {"sin", MaxError(math::fastSin, [](double x) { return sin(x); }, -20.0, 20.0), 4e-4},
        {"cos", MaxError(math::fastCos, [](double x) { return cos(x); }, -20.0, 20.0), 4e-4},
        {"asin", MaxError(math::fastAsin, [](double x) { return asin(x); }, -1.0, 1.0), 1e-3},
        {"acos", MaxError(math::fastAcos, [](double x) { return acos(x); }, -1.0, 1.0), 1e-3},
        {"atan2 (unit circle)",
         MaxError([](float a) { return math::fastAtan2(sinf(a), cosf(a)); }, [](double a) { return atan2(sin(a), cos(a)); }, -3.1, 3.1), 6e-3},
        {"atan2 (y over 1)", MaxError([](float y) { return math::fastAtan2(y, 1.0f); }, [](double y) { return atan(y); }, -50.0, 50.0), 6e-3},
        // The tangent of half the angle, compared where it is finite and moderate.
        {"tanHalf", MaxError([](float a) { return atanf(math::fastTanHalf(a)) * 2.0f; }, [](double a) { return a; }, -3.0, 3.0), 2e-3},
        {"log2", MaxError(math::fastLog2, [](double x) { return log2(x); }, 0.01, 100.0), 1e-2},
        {"exp2", MaxError([](float y) { return math::fastExp2(y) / exp2f(y); }, [](double) { return 1.0; }, -30.0, 30.0), 6e-3},
    };
    for (const Case& c : cases)
        EXPECT_LT(c.error, c.bound) << c.name;
    // The approximations are not exact trigonometry: a sweep that found no error at all would
    // mean the standard functions are being called.
    EXPECT_GT(cases[0].error, 1e-6);
    // Row 4 is atan2 on the unit circle. Both checks pick rows by position, so they depend on the
    // table's order.
    EXPECT_GT(cases[4].error, 1e-4);
}

TEST(FastMath, FixedValuesOfTheFormulas)
{
    struct Case
    {
        const char* name;
        float value, expected, tolerance;
    };
    // Some of these are the approximations' own results, not the true ones: asin(1) is 1.57046
    // where pi/2 is 1.5707963, and acos(1) is the 0.0003364 between them. A tolerance of 0 asks
    // for equality. The triangle rows take the opposite side first: 3, 1, 2 gives a cosine of (1 +
    // 4 - 9) / 4 = -1, hence the value of acos(-1). Halves in nearest go to the even neighbour.
    const Case cases[] = {
        {"sin(pi/2)", math::fastSin(kPi / 2), 1.0f, 1e-6f},
        {"sin(0)", math::fastSin(0.0f), 0.0f, 0.0f},
        {"cos(0)", math::fastCos(0.0f), 1.0f, 1e-6f},
        {"atan2(0, -1)", math::fastAtan2(0.0f, -1.0f), 3.1415927f, 0.0f},
        {"atan2(-0, -1)", math::fastAtan2(-0.0f, -1.0f), -3.1415927f, 0.0f},
        {"atan2(1, 0)", math::fastAtan2(1.0f, 0.0f), 1.5707964f, 0.0f},
        {"atan2(0, 0)", math::fastAtan2(0.0f, 0.0f), 0.0f, 0.0f},
        {"asin(1)", math::fastAsin(1.0f), 1.5704600f, 1e-7f},
        {"asin(-1)", math::fastAsin(-1.0f), -1.5704600f, 1e-7f},
        {"acos(1)", math::fastAcos(1.0f), 0.0003364f, 1e-7f},
        {"acos(-1)", math::fastAcos(-1.0f), 3.1412563f, 1e-6f},
        {"triangle, straight", math::triangleAngle(3.0f, 1.0f, 2.0f), 3.1412563f, 1e-6f},
        {"triangle, folded", math::triangleAngle(1.0f, 1.0f, 2.0f), 0.0003364f, 1e-7f},
        {"triangle, right angle", math::triangleAngle(sqrtf(2.0f), 1.0f, 1.0f), kPi / 2, 1e-3f},
        {"pow(1, 4)", math::fastPow(1.0f, 4.0f), 1.0f, 0.0f},
        {"pow(0, 4)", math::fastPow(0.0f, 4.0f), 0.0f, 0.0f},
        {"pow(0.5, 4)", math::fastPow(0.5f, 4.0f), 0.0625f, 1e-3f},
        {"log2(0)", math::fastLog2(0.0f), -127.0f, 0.0f},
        {"exp2(-200)", math::fastExp2(-200.0f), 0.0f, 0.0f},
        {"exp2(3)", math::fastExp2(3.0f), 8.0f, 0.0f},
        {"nearest(2.5)", math::nearest(2.5f), 2.0f, 0.0f},
        {"nearest(3.5)", math::nearest(3.5f), 4.0f, 0.0f},
        {"nearest(-2.5)", math::nearest(-2.5f), -2.0f, 0.0f},
        {"nearest(-0.7)", math::nearest(-0.7f), -1.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.value, c.expected, c.tolerance) << c.name;
    // A difference cannot tell -0 from 0, so the sign bit is checked by itself.
    EXPECT_TRUE(signbit(math::fastAtan2(-0.0f, 1.0f)));
}

TEST(FastMath, TanHalfWrapsAndStaysFinite)
{
    // A full turn adds pi to the half angle, and the tangent repeats every pi.
    EXPECT_NEAR(math::fastTanHalf(2 * kPi + 0.3f), math::fastTanHalf(0.3f), 1e-6f);
    EXPECT_NEAR(math::fastTanHalf(-2 * kPi - 0.3f), math::fastTanHalf(-0.3f), 1e-6f);
    EXPECT_FLOAT_EQ(math::fastTanHalf(-0.3f), -math::fastTanHalf(0.3f));
    // The true tangent of the half angle has a pole at pi; the result there must still be finite.
    for (float a : {kPi, -kPi, 3.1415927f, 1e6f, -1e6f})
        EXPECT_TRUE(std::isfinite(math::fastTanHalf(a))) << a;
    // Values out of range of the bit trick stay sound rather than flipping sign.
    EXPECT_TRUE(std::isinf(math::fastExp2(500.0f)));
    // isinf accepts either infinity, so the sign needs its own check.
    EXPECT_GT(math::fastExp2(500.0f), 0.0f);
    EXPECT_TRUE(std::isnan(math::fastExp2(NAN)));
}

TEST(FastMath, QuaternionHelpers)
{
    struct ArcCase
    {
        Vector3f u, v;
    };
    // The last two pairs are opposite, where many axes give a valid half turn, so the test
    // compares the turned direction and not the quaternion.
    for (const ArcCase& c : {ArcCase{{1, 0, 0}, {0, 1, 0}}, ArcCase{{1, 2, 3}, {-2, 0.5f, 1}}, ArcCase{{0, 0, 2}, {0, 0, 5}},
                             ArcCase{{1, 0, 0}, {-3, 0, 0}}, ArcCase{{0, 1, 1}, {0, -1, -1}}})
    {
        const Quaternionf q = math::normalize(math::arcRotation(c.u, c.v));
        const Vector3f turned = RotateVectorByQuat(q, Normalize(c.u));
        const Vector3f target = Normalize(c.v);
        EXPECT_NEAR(turned.x, target.x, 1e-5f);
        EXPECT_NEAR(turned.y, target.y, 1e-5f);
        EXPECT_NEAR(turned.z, target.z, 1e-5f);
    }
    // A zero quaternion has no direction: it normalises to no rotation.
    EXPECT_EQ(math::normalize(Quaternionf(0, 0, 0, 0)), Quaternionf::identity());

    const Quaternionf a(0, 0, 0, 1);
    // A quarter turn about z, so half way is 45 degrees and its z is sin(pi / 8).
    const Quaternionf b = math::normalize(Quaternionf(0, 0, 1, 1));
    const Quaternionf halfway = math::nlerpShortest(a, b, 0.5f);
    // The far sign of the same rotation gives the same, short, result.
    const Quaternionf halfwayFar = math::nlerpShortest(a, -b, 0.5f);
    EXPECT_TRUE(CompareApproximately(halfway, halfwayFar, 1e-6f));
    EXPECT_NEAR(halfway.z, sinf(kPi / 8), 1e-6f);
    EXPECT_TRUE(CompareApproximately(math::nlerpShortest(a, b, 1.0f), b, 1e-6f));
    EXPECT_TRUE(CompareApproximately(math::nlerpShortest(a, b, 0.0f), a, 1e-6f));

    // halfTangentToAngle undoes fastTanHalf for each component, within the error of both.
    const math::_float4 angles = math::halfTangentToAngle(Vector3f(math::fastTanHalf(0.4f), math::fastTanHalf(-1.0f), 0.0f));
    EXPECT_NEAR(angles.x, 0.4f, 1e-3f);
    EXPECT_NEAR(angles.y, -1.0f, 1e-3f);
    EXPECT_EQ(angles.w, 0.0f);
}
} // namespace
