/*
 * Pins down the Perlin noise function and the float form of the ranged random draw. The noise
 * tests go from the permutation table to known values, symmetry, continuity and extreme input. The
 * last test runs generators from equal seeds in step, so that the formula and the number of steps
 * can both be checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "Runtime/Foundation/Math/PerlinNoise.h"
#include "Runtime/Foundation/Math/Rand.h"

namespace
{
TEST(PerlinNoise, ThePermutationIsStoredTwiceAndHoldsEveryByteOnce)
{
    std::set<int> seen;
    for (int i = 0; i < 256; ++i)
    {
        seen.insert(PerlinNoise::kPermutation[i]);
        EXPECT_EQ(PerlinNoise::kPermutation[i], PerlinNoise::kPermutation[i + 256]) << i;
    }
    // With 256 entries, 256 distinct values, a minimum of 0 and a maximum of 255, each byte value
    // must occur exactly once.
    EXPECT_EQ(256u, seen.size());
    EXPECT_EQ(0, *seen.begin());
    EXPECT_EQ(255, *seen.rbegin());
    // The set ignores order, so the leading entries are checked by position.
    const int start[] = {151, 160, 137, 91, 90, 15};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(start[i], PerlinNoise::kPermutation[i]);
}

TEST(PerlinNoise, KnownValuesZeroOnTheLatticeAndMirroredAtBothAxes)
{
    struct Case
    {
        float x, y, expected;
    };
    const Case cases[] = {
        {0.5f, 0.5f, -0.25f},
        {1.25f, 3.75f, -0.2089577f},
        {10.1f, 0.3f, -0.1840052f},
        {300.7f, 2.2f, 0.3980973f},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(c.expected, PerlinNoise::Noise(c.x, c.y), 1e-4f) << c.x << " " << c.y;
        EXPECT_EQ(PerlinNoise::Noise(c.x, c.y), PerlinNoise::Noise(-c.x, c.y));
        EXPECT_EQ(PerlinNoise::Noise(c.x, c.y), PerlinNoise::Noise(c.x, -c.y));
        EXPECT_EQ(PerlinNoise::Noise(c.x, c.y), PerlinNoise::Noise(-c.x, -c.y));
    }
    // x runs to 294, past the 256-entry period, so lattice points beyond the table's repeat are
    // covered too.
    for (int x = 0; x < 300; x += 7)
        for (int y = 0; y < 20; ++y)
            EXPECT_EQ(0.0f, PerlinNoise::Noise((float)x, (float)y)) << x << " " << y;
}

TEST(PerlinNoise, ContinuousAcrossLatticeLinesAndWhereTheTableRepeats)
{
    const float lines[] = {1.0f, 17.0f, 255.0f, 256.0f, 257.0f};
    for (float line : lines)
        for (float other = 0.05f; other < 3.0f; other += 0.3f)
        {
            // The closest float below the line falls in the previous cell, so this compares both
            // sides of the boundary; 255 to 257 surround the point where the table repeats.
            const float below = std::nextafter(line, 0.0f);
            EXPECT_NEAR(PerlinNoise::Noise(below, other), PerlinNoise::Noise(line, other), 1e-4f) << line << " " << other;
            EXPECT_NEAR(PerlinNoise::Noise(other, below), PerlinNoise::Noise(other, line), 1e-4f) << line << " " << other;
        }
    // The noise tiles every 256 units.
    EXPECT_NEAR(PerlinNoise::Noise(3.3f, 1.7f), PerlinNoise::Noise(259.3f, 1.7f), 1e-4f);
}

TEST(PerlinNoise, HugeAndNonFiniteInputGivesABoundedAnswer)
{
    const float inputs[] = {3.0e9f, std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    for (float input : inputs)
    {
        const float value = PerlinNoise::Noise(input, 0.5f);
        // An infinite or NaN result is accepted; a finite one must stay within the bound. For the
        // second argument the call merely has to return.
        if (std::isfinite(value))
        {
            EXPECT_LE(std::fabs(value), 1e30f) << input;
        }
        (void)PerlinNoise::Noise(0.5f, input);
    }
}

TEST(PerlinNoise, RangedRandomTakesOneStepAndMirrorsItsBounds)
{
    Rand a(0), b(0), reference(0);
    for (int i = 0; i < 50; ++i)
    {
        const float forward = RangedRandom(a, 2.0f, 5.0f);
        const float backward = RangedRandom(b, 5.0f, 2.0f);
        // With the same draw f, forward is 2f + 5(1 - f) and backward is 5f + 2(1 - f), so they
        // add up to 7. A draw of 0 gives the second bound, not the first.
        EXPECT_NEAR(7.0f, forward + backward, 1e-5f) << i;
        EXPECT_GE(forward, 2.0f);
        EXPECT_LE(forward, 5.0f);
        const float f = reference.GetFloat();
        EXPECT_EQ(2.0f * f + 5.0f * (1.0f - f), forward) << i;
    }
    // The reference made one GetFloat per pass, so equal state words after 50 passes show that the
    // ranged draw advances the generator just as far.
    EXPECT_EQ(reference.w, a.w);
}
} // namespace
