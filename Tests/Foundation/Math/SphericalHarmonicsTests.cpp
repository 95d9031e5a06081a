/*
 * Checks spherical harmonics stored as three colour channels of nine floats each, so coefficient i
 * of channel c is sh[9 * c + i]. Lights are added into a zeroed set and compared with
 * hand-computed values, with a scalar formula, or with the same lights added singly. The
 * four-float L1 form orders its linear terms x, y, z and the L2 form y, z, x, so the conversion
 * tests follow single coefficients through Expand and Shrink. The last test fixes the names and
 * byte count of the serialised form.
 */
#include <gtest/gtest.h>

#include <math.h>

#include "Runtime/Foundation/Math/SphericalHarmonics.h"
#include "Foundation/Math/CurveTestTransfer.h"

static SphericalHarmonicsL2 ZeroL2()
{
    SphericalHarmonicsL2 s;
    s.SetZero();
    return s;
}

// memcpy reads the bits without breaking aliasing rules. Comparing bits is stricter than ==, which
// for example treats -0 and +0 as equal.
static uint32_t Bits(float f)
{
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

TEST(SphericalHarmonics, NormalizationConstantsAreExact)
{
    const float expected[9] = {0.28209478f, -0.32573497f, 0.32573497f, -0.32573497f, 0.27313709f,
                               -0.27313709f, 0.078847893f, -0.27313709f, 0.13656855f};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(Bits(expected[i]), Bits(SphericalHarmonicsL2::kNormalizationConstants[i])) << i;
}

TEST(SphericalHarmonics, AmbientLightTouchesOnlyTheConstantBand)
{
    SphericalHarmonicsL2 s = ZeroL2();
    // Red, green and blue go unscaled to indices 0, 9 and 18. The alpha of 7 must not show up
    // anywhere.
    s.AddAmbientLight(ColorRGBAf(1.0f, 0.5f, 0.25f, 7.0f));
    for (int i = 0; i < 27; ++i)
    {
        float expected = i == 0 ? 1.0f : i == 9 ? 0.5f : i == 18 ? 0.25f : 0.0f;
        EXPECT_EQ(expected, s.sh[i]) << i;
    }
    EXPECT_EQ(s.sh + 9, s.GetPtr(SphericalHarmonics::kGreen));
}

TEST(SphericalHarmonics, DirectionalLightMatchesTheScalarFormula)
{
    SphericalHarmonicsL2 up = ZeroL2();
    up.AddDirectionalLight(Vector3f(0, 0, 1), ColorRGBAf(1, 1, 1, 1));
    for (int c = 0; c < 3; ++c)
    {
        const float* k = up.GetPtr((SphericalHarmonics::ColorChannel)c);
        // For z = 1 coefficient 2 is 2.9567931 * 0.32573497 * 0.4886025 = 0.4706; coefficients 0
        // and 6 follow the same way from the formula below.
        EXPECT_NEAR(0.2353f, k[0], 1e-4f);
        EXPECT_NEAR(0.4706f, k[2], 1e-4f);
        EXPECT_NEAR(0.1471f, k[6], 1e-4f);
        // These basis functions contain a factor x or y, or x * x - y * y, so they vanish exactly
        // for a light along Z.
        for (int i : {1, 3, 4, 5, 7, 8})
            EXPECT_EQ(0.0f, k[i]) << i;
    }

    // A general direction against the per-coefficient formula, per channel colour.
    const float x = 0.48f, y = -0.6f, z = 0.64f;
    // The minus signs at 1, 3, 5 and 7 match those in kNormalizationConstants and cancel in the
    // product, so coefficient 1 grows with +y.
    const float basis[9] = {0.28209481f, -0.4886025f * y, 0.4886025f * z, -0.4886025f * x, 1.0925485f * x * y,
                            -1.0925485f * y * z, 0.9461747f * (z * z - 0.33333334f), -1.0925485f * x * z,
                            0.5462742f * (x * x - y * y)};
    const ColorRGBAf color(0.2f, 1.5f, 3.0f, 0.0f);
    SphericalHarmonicsL2 s = ZeroL2();
    s.AddDirectionalLight(Vector3f(x, y, z), color);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 9; ++i)
        {
            float expected = (color[c] * 2.9567931f) * (SphericalHarmonicsL2::kNormalizationConstants[i] * basis[i]);
            EXPECT_FLOAT_EQ(expected, s.sh[9 * c + i]) << c << "/" << i;
        }

    // Not normalised: length 2 doubles the linear band and quadruples the quadratic band.
    SphericalHarmonicsL2 twice = ZeroL2();
    twice.AddDirectionalLight(Vector3f(2 * x, 2 * y, 2 * z), color);
    EXPECT_FLOAT_EQ(s.sh[0], twice.sh[0]);
    for (int i : {1, 2, 3})
        EXPECT_FLOAT_EQ(2.0f * s.sh[i], twice.sh[i]) << i;
    // Coefficient 6 is left out because of its constant term: z * z - 1/3 goes from 0.076 to 1.305
    // when z doubles from 0.64, which is not a factor of four.
    for (int i : {4, 5, 7, 8})
        EXPECT_FLOAT_EQ(4.0f * s.sh[i], twice.sh[i]) << i;
}

TEST(SphericalHarmonics, SeveralDirectionalLightsAtOnceAddUpAsOneByOne)
{
    // Six lights: a full group of four and a part group of two.
    const Vector3f directions[6] = {Vector3f(0, 0, 1),      Vector3f(0.48f, -0.6f, 0.64f), Vector3f(-1, 0, 0),
                                    Vector3f(0, 0.8f, 0.6f), Vector3f(0.6f, 0.8f, 0),       Vector3f(0, -1, 0)};
    const ColorRGBAf colors[6] = {ColorRGBAf(1, 1, 1, 1),       ColorRGBAf(0.2f, 1.5f, 3.0f, 0), ColorRGBAf(0.5f, 0, 0, 1),
                                  ColorRGBAf(0, 0.25f, 0.75f, 1), ColorRGBAf(2, 2, 0, 1),         ColorRGBAf(0.1f, 0.2f, 0.3f, 1)};
    // 1 is a part group alone, 4 a full group alone, and 6 needs both.
    for (int count : {1, 4, 6})
    {
        SphericalHarmonicsL2 single = ZeroL2(), batch = ZeroL2();
        single.sh[5] = batch.sh[5] = 1.0f; // adds to what is there
        for (int i = 0; i < count; ++i)
            single.AddDirectionalLight(directions[i], colors[i]);
        // The tolerance allows for sums that are rounded in a different order than in the
        // one-by-one loop.
        batch.AddDirectionalLights(directions, colors, count);
        for (int i = 0; i < 27; ++i)
            EXPECT_NEAR(single.sh[i], batch.sh[i], 1e-5f) << count << ": " << i;
    }
}

TEST(SphericalHarmonics, AccumulationAndL1Reduction)
{
    SphericalHarmonicsL2 a = ZeroL2(), b = ZeroL2();
    for (int i = 0; i < 27; ++i)
        b.sh[i] = (float)i;
    a += b;
    // a already holds b once, so index 26 ends at 26 + 0.5 * 26 = 39.
    a.AddWeighted(b, 0.5f);
    EXPECT_FLOAT_EQ(1.5f * 26.0f, a.sh[26]);

    // Four floats per channel: the constant, then x, y, z. Channels start at 0, 4 and 8.
    SphericalHarmonicsL1 l1;
    l1.SetZero();
    l1.sh[1] = 1.0f;                 // red x
    l1.sh[4 + 0] = 3.0f;             // green constant
    l1.sh[8 + 2] = 5.0f;             // blue y
    SphericalHarmonicsL2 e;
    // Expand sets the whole L2 form, including zeros in the quadratic band that L1 has no data
    // for.
    e.Expand(l1);
    EXPECT_EQ(2.0f, e.sh[3]);        // red x -> coefficient 3, doubled
    EXPECT_EQ(3.0f, e.sh[9]);
    EXPECT_EQ(10.0f, e.sh[18 + 1]);  // blue y -> coefficient 1, doubled
    for (int c = 0; c < 3; ++c)
        for (int i = 4; i < 9; ++i)
            EXPECT_EQ(0.0f, e.sh[9 * c + i]);

    SphericalHarmonicsL1 shrunk;
    // Shrink reorders without scaling. As b.sh[i] is i, the expected values are the source
    // indices: 0, 3, 1, 2 in red, then the same plus 9 and 18.
    shrunk.Shrink(b);
    const float expected[12] = {0, 3, 1, 2, 9, 12, 10, 11, 18, 21, 19, 20};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(expected[i], shrunk.sh[i]) << i;

    // Expand(Shrink(s)) has twice the linear band of s.
    SphericalHarmonicsL2 round;
    round.Expand(shrunk);
    EXPECT_EQ(2.0f * b.sh[1], round.sh[1]);
    EXPECT_EQ(b.sh[9], round.sh[9]);

    SphericalHarmonicsL2 sum = ZeroL2();
    // Adding L1 to L2 includes the doubling of the linear band: 1 * 2 * weight 2 = 4. L1 added to
    // L1 below is just weighted.
    sum.AddWeighted(l1, 2.0f);
    EXPECT_EQ(4.0f, sum.sh[3]);

    SphericalHarmonicsL1 acc;
    acc.SetZero();
    acc.AddWeighted(l1, 0.5f);
    EXPECT_EQ(0.5f, acc.sh[1]);
}

TEST(SphericalHarmonics, TransferNamesAre27PaddedFloats)
{
    SphericalHarmonicsL2 s = ZeroL2();
    s.sh[26] = 4.0f;
    curvetest::RecordingTransfer tree;
    tree.Transfer(s, "m_Probe", 0);
    std::vector<std::string> names = tree.NamesAtDepth(1);
    // The index is padded to two characters, so the space in "sh[ 0]" is part of the stored name.
    ASSERT_EQ(27u, names.size());
    EXPECT_EQ("sh[ 0]:float", names[0]);
    EXPECT_EQ("sh[ 9]:float", names[9]);
    EXPECT_EQ("sh[26]:float", names[26]);

    curvetest::StreamWriter<false> w;
    w.Transfer(s, "m_Probe", 0);
    // 27 floats of 4 bytes and nothing else, so no element count is written.
    ASSERT_EQ(108u, w.bytes.size());
    SphericalHarmonicsL2 back = ZeroL2();
    curvetest::StreamReader<false> r(w.bytes);
    r.Transfer(back, "m_Probe", 0);
    EXPECT_EQ(4.0f, back.sh[26]);
}
