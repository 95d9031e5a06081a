#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Math/Rand.h"

namespace
{
TEST(Rand, TheSeedExpandsByTheFixedRuleAndTheFirstDrawShiftsTheWords)
{
    struct Case
    {
        uint32_t seed, y, z, w;
    };
    // y = s * 1812433253 + 1, z = s * 88293849 + 1812433254, w = s * 1790253981 + 1900727103 (mod 2^32).
    const Case cases[] = {
        {0u, 1u, 1812433254u, 1900727103u},
        {1u, 1812433254u, 1900727103u, 3690981084u},
        {0xFFFFFFFFu, 0xFFFFFFFFu * 1812433253u + 1u, 0xFFFFFFFFu * 88293849u + 1812433254u,
         0xFFFFFFFFu * 1790253981u + 1900727103u},
    };
    for (const Case& c : cases)
    {
        Rand r(c.seed);
        EXPECT_EQ(c.seed, r.x);
        EXPECT_EQ(c.y, r.y) << c.seed;
        EXPECT_EQ(c.z, r.z) << c.seed;
        EXPECT_EQ(c.w, r.w) << c.seed;
        const uint32_t t = c.seed ^ (c.seed << 11);
        const uint32_t next = c.w ^ (c.w >> 19) ^ t ^ (t >> 8);
        EXPECT_EQ(next, r.Get());
        EXPECT_EQ(c.y, r.x);
        EXPECT_EQ(c.w, r.z);
        EXPECT_EQ(next, r.w);
        EXPECT_NE(c.seed, r.GetSeed());
    }
}

TEST(Rand, FloatsUseTheLow23BitsAndReachExactlyOne)
{
    uint32_t bits;
    memcpy(&bits, &Rand::kFloatScale, sizeof(bits));
    EXPECT_EQ(0x34000001u, bits);
    // A state whose next draw has all 23 low bits set gives the largest value, exactly 1.
    Rand r;
    r.x = 0;
    r.y = r.z = 0;
    // With x = 0 the step is w ^ (w >> 19); 0x7FFFF0 ^ 0xF has all 23 low bits set.
    r.w = 0x007FFFF0u;
    const float value = r.GetFloat();
    EXPECT_EQ(1.0f, value);
    Rand zero;
    zero.x = zero.y = zero.z = zero.w = 0;
    EXPECT_EQ(0.0f, zero.GetFloat());
}

TEST(Rand, RangedDrawsKeepTheirFormAndOrder)
{
    Rand a(99), b(99);
    const float t = b.GetFloat();
    EXPECT_EQ((1.0f - t) * 7.0f + t * -2.0f, RangedRandom(a, -2.0f, 7.0f));
    // Equal bounds make no integer draw, but a float draw always advances.
    Rand c(5);
    const uint32_t before = c.w;
    EXPECT_EQ(5, RangedRandom(c, 5, 5));
    EXPECT_EQ(before, c.w);
    EXPECT_EQ(2.0f, RangedRandom(c, 2.0f, 2.0f));
    EXPECT_NE(before, c.w);
    // Reversed bounds count down from min: 1 to 10 for (10, 0).
    Rand d(1234);
    bool sawOne = false, sawTen = false;
    for (int i = 0; i < 5000; ++i)
    {
        const int v = RangedRandom(d, 10, 0);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 10);
        sawOne |= v == 1;
        sawTen |= v == 10;
    }
    EXPECT_TRUE(sawOne && sawTen);
    // The full int range does not overflow the difference.
    Rand e(3);
    for (int i = 0; i < 100; ++i)
    {
        const int v = RangedRandom(e, -2147483647 - 1, 2147483647);
        EXPECT_LT(v, 2147483647);
    }
}

TEST(Rand, DerivedDrawsLieOnTheirShapes)
{
    Rand r(2024);
    for (int i = 0; i < 200; ++i)
    {
        const Vector3f onSphere = RandomUnitVector(r);
        EXPECT_NEAR(1.0f, Magnitude(onSphere), 1e-5f);
        EXPECT_LE(Magnitude(RandomPointInsideUnitSphere(r)), 1.0f + 1e-5f);
        const Vector2f inCircle = RandomPointInsideUnitCircle(r);
        EXPECT_LE(std::sqrt(inCircle.x * inCircle.x + inCircle.y * inCircle.y), 1.0f + 1e-5f);
        for (const Quaternionf& q : {RandomQuaternion(r), RandomQuaternionUniformDistribution(r)})
        {
            EXPECT_NEAR(1.0f, std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w), 1e-5f);
            EXPECT_GE(q.w, 0.0f);
        }
    }
}
} // namespace
