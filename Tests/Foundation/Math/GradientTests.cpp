/*
 * Exercises a gradient with separate colour and alpha key lists: setting and sorting keys,
 * evaluating them, building the merged lookup form and reading or writing the serialized layout.
 * Key times are 16-bit values from 0 to 65535 and channels are bytes, so the expected numbers
 * include the rounding of that integer arithmetic. A list holds up to eight keys, and both the
 * setters and loading turn a single key into two.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Math/Gradient.h"
#include "Foundation/Math/CurveTestTransfer.h"

// Comparing text makes a failed check print all four channels. The longest result has 17
// characters, well within the buffer.
static std::string GradientColorStr(const ColorRGBA32& c)
{
    char buffer[32];
    snprintf(buffer, sizeof(buffer), "(%d,%d,%d,%d)", c.r, c.g, c.b, c.a);
    return buffer;
}

// Alpha is fixed at 1 here because the tests set transparency through the separate alpha keys.
static GradientNEW::ColorKey CK(float r, float g, float b, float t) { return GradientNEW::ColorKey{ColorRGBAf(r, g, b, 1.0f), t}; }
static GradientNEW::AlphaKey AK(float a, float t) { return GradientNEW::AlphaKey{a, t}; }

TEST(Gradient, DefaultIsOpaqueWhiteWithKeysAtBothEnds)
{
    GradientNEW g;
    EXPECT_EQ(2, g.GetNumColorKeys());
    EXPECT_EQ(2, g.GetNumAlphaKeys());
    EXPECT_EQ(0, g.GetColorTime(0));
    EXPECT_EQ(65535, g.GetColorTime(1));
    EXPECT_EQ(65535, g.GetAlphaTime(1));
    // Index 2 is past the two default keys, and the unused slot reads as all zero.
    EXPECT_EQ(GradientColorStr(ColorRGBA32(0, 0, 0, 0)), GradientColorStr(g.GetKey(2)));
    // Times below 0 and above 1 are included to show that they are clamped.
    for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 2.0f})
        EXPECT_EQ(GradientColorStr(ColorRGBA32(255, 255, 255, 255)), GradientColorStr(g.Evaluate(t))) << t;
}

TEST(Gradient, EvaluateClampsToTheKeysAndBlendsInFixedPoint)
{
    GradientNEW g;
    GradientNEW::ColorKey colors[] = {CK(1, 0, 0, 0.25f), CK(0, 0, 1, 0.75f)};
    GradientNEW::AlphaKey alphas[] = {AK(1, 0), AK(0, 1)};
    g.SetKeys(colors, 2, alphas, 2);

    // Alpha keys span the whole range, so alpha keeps changing where the colour is clamped: at
    // 0.25 the colour is still pure red while alpha is already 191. The bytes reflect the
    // fixed-point blend: 127.5 gives 127 at time 0.5, yet 63.75 gives 64 at 0.75.
    struct Case { float t; ColorRGBA32 expected; } cases[] = {
        {-0.5f, ColorRGBA32(255, 0, 0, 255)},
        {0.0f, ColorRGBA32(255, 0, 0, 255)},   // before the first colour key: its colour
        {0.25f, ColorRGBA32(255, 0, 0, 191)},
        {0.5f, ColorRGBA32(127, 0, 127, 127)},
        {0.75f, ColorRGBA32(0, 0, 255, 64)},
        {1.0f, ColorRGBA32(0, 0, 255, 0)},
        {3.0f, ColorRGBA32(0, 0, 255, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GradientColorStr(c.expected), GradientColorStr(g.Evaluate(c.t))) << c.t;
}

TEST(Gradient, EqualKeyTimesGiveTheLeftKeyWithoutDividingByZero)
{
    GradientNEW g;
    // Both keys sit at 0.5, so the gap between them is zero and cannot be divided by. The first
    // key wins even at time 1.
    GradientNEW::ColorKey colors[] = {CK(1, 0, 0, 0.5f), CK(0, 1, 0, 0.5f)};
    g.SetColorKeys(colors, 2);
    for (float t : {0.0f, 0.5f, 1.0f})
        EXPECT_EQ(GradientColorStr(ColorRGBA32(255, 0, 0, 255)), GradientColorStr(g.Evaluate(t))) << t;
}

TEST(Gradient, SetColorKeysValidatesLimitsAndSorts)
{
    GradientNEW one;
    // A single key is spread to both ends of the range, so its own time of 0.3 is lost and every
    // time gives its colour.
    GradientNEW::ColorKey single[] = {CK(0, 0.5f, 1, 0.3f)};
    one.SetColorKeys(single, 1);
    EXPECT_EQ(2, one.GetNumColorKeys());
    EXPECT_EQ(0, one.GetColorTime(0));
    EXPECT_EQ(65535, one.GetColorTime(1));
    EXPECT_EQ(GradientColorStr(ColorRGBA32(0, 128, 255, 255)), GradientColorStr(one.GetKey(1)));
    EXPECT_EQ(GradientColorStr(ColorRGBA32(0, 128, 255, 255)), GradientColorStr(one.Evaluate(0.9f)));

    GradientNEW nine;
    GradientNEW::ColorKey many[9];
    for (int i = 0; i < 9; ++i)
        many[i] = CK(i / 8.0f, 0, 0, i / 8.0f);
    // The ninth key is dropped, so the last one kept is at 7/8 and not at 1.
    nine.SetColorKeys(many, 9);
    EXPECT_EQ(8, nine.GetNumColorKeys());
    EXPECT_EQ(NormalizedToWord(7 / 8.0f), nine.GetColorTime(7));
    EXPECT_EQ(2, nine.GetNumAlphaKeys()); // the alpha list is independent

    // Descending input ends ascending; equal times keep the order given.
    GradientNEW sorted;
    GradientNEW::ColorKey descending[] = {CK(1, 0, 0, 1.0f), CK(0, 1, 0, 0.5f), CK(0, 0, 1, 0.5f), CK(1, 1, 1, 0.0f)};
    sorted.SetColorKeys(descending, 4);
    const char* expected[] = {"(255,255,255,255)", "(0,255,0,255)", "(0,0,255,255)", "(255,0,0,255)"};
    for (int i = 0; i < 4; ++i)
    {
        ColorRGBA32 k = sorted.GetKey(i);
        // A slot's alpha belongs to the alpha list, which was not set here, so it is overwritten
        // before the colours are compared.
        k.a = 255;
        EXPECT_EQ(expected[i], GradientColorStr(k)) << i;
        if (i > 0)
        {
            EXPECT_LE(sorted.GetColorTime(i - 1), sorted.GetColorTime(i));
        }
    }

    // Alpha keys sort on their own and leave the colour bytes alone.
    GradientNEW alpha;
    GradientNEW::AlphaKey alphas[] = {AK(0.0f, 1.0f), AK(1.0f, 0.0f)};
    alpha.SetAlphaKeys(alphas, 2);
    EXPECT_EQ(255, alpha.GetKey(0).a);
    EXPECT_EQ(0, alpha.GetKey(1).a);
    EXPECT_EQ(255, alpha.GetKey(1).r);

    GradientNEW none;
    // A null array with a negative count must not be read, and the gradient still ends up with two
    // keys.
    none.SetColorKeys(nullptr, -3);
    EXPECT_EQ(2, none.GetNumColorKeys());
}

TEST(Gradient, ConstantColourIsKeptButEvaluatesWhite)
{
    GradientNEW g;
    // This is the one setter here that leaves a single key in each list. Evaluate then returns
    // white, so the stored colour has to be read through GetConstantColor.
    g.SetConstantColor(ColorRGBA32(10, 20, 30, 40));
    EXPECT_EQ(1, g.GetNumColorKeys());
    EXPECT_EQ(1, g.GetNumAlphaKeys());
    EXPECT_EQ(GradientColorStr(ColorRGBA32(10, 20, 30, 40)), GradientColorStr(g.GetConstantColor()));
    EXPECT_EQ(GradientColorStr(ColorRGBA32(255, 255, 255, 255)), GradientColorStr(g.Evaluate(0.5f)));
}

TEST(Gradient, OptimizedFormMergesTimesAndMatchesEvaluate)
{
    GradientNEW plain;
    OptimizedGradient o;
    plain.InitializeOptimized(o);
    EXPECT_EQ(2u, o.keyCount);
    EXPECT_EQ(0u, o.times[0]);
    EXPECT_EQ(65535u, o.times[1]);
    EXPECT_EQ(0xFFFFFFFFu, o.colors[0]);
    // The reciprocal of the gap to the previous key, scaled by 2^24, here 256 + 1 = 257. The added
    // one makes up for the truncated division: at the right-hand key 65535 * 257 >> 16 is 256, the
    // full weight, where 256 would give 255.
    EXPECT_EQ(0x1000000u / 65535u + 1u, o.inverseDeltas[1]);

    GradientNEW g;
    GradientNEW::ColorKey colors[] = {CK(1, 0, 0, 0), CK(0, 1, 0, 0.5f), CK(0, 0, 1, 1)};
    GradientNEW::AlphaKey alphas[] = {AK(1, 0), AK(0.2f, 0.25f), AK(0.6f, 0.5f), AK(1, 1)};
    g.SetKeys(colors, 3, alphas, 4);
    g.InitializeOptimized(o);
    ASSERT_EQ(4u, o.keyCount); // 0, 0.25, 0.5, 1 once each
    // Times are rounded to 16 bits, so 0.25 becomes 16384 and 0.5 becomes 32768.
    const uint32_t times[] = {0, 16384, 32768, 65535};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(times[i], o.times[i]) << i;
        // Each merged entry holds colour and alpha together, so a time found in just one list
        // needs the other list blended at that point.
        EXPECT_EQ(GradientColorStr(g.Evaluate(times[i] / 65535.0f)), GradientColorStr(ColorRGBA32::FromPacked(o.colors[i]))) << i;
        if (i > 0)
        {
            // Entry i describes the gap on its left, for example 2^24 / 16384 + 1 = 1025. Entry 0
            // has no left neighbour and is not checked.
            EXPECT_EQ(0x1000000u / (times[i] - times[i - 1]) + 1u, o.inverseDeltas[i]);
        }
    }

    // The consumer's blend between optimized keys stays within a step of the full evaluation.
    for (uint32_t T = 0; T <= 65535; T += 997)
    {
        // Starts at 1 so that i - 1 is a valid key, and stops at the last key so that i stays in
        // range.
        uint32_t i = 1;
        while (i + 1 < o.keyCount && o.times[i] < T)
            ++i;
        // The weight runs from 0 to 256. At T = 19940 the left key is 16384, so (3556 * 1025) >>
        // 16 gives 55. The product stays just above 2^24 at most, well within 32 bits.
        uint32_t f = ((T - o.times[i - 1]) * o.inverseDeltas[i]) >> 16;
        ColorRGBA32 fast = ColorRGBA32::FromPacked(LerpPacked(o.colors[i - 1], o.colors[i], f));
        ColorRGBA32 full = g.Evaluate(T / 65535.0f);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(full[c], fast[c], 2) << T << " channel " << c;
    }
}

TEST(Gradient, TransferLayoutIs68BytesAndValidatesOnRead)
{
    GradientNEW g;
    GradientNEW::ColorKey colors[] = {CK(1, 0, 0, 0), CK(0, 0, 1, 0.5f), CK(0, 1, 0, 1)};
    g.SetColorKeys(colors, 3);

    curvetest::RecordingTransfer tree;
    tree.Transfer(g, "m_Gradient", 0);
    std::vector<std::string> top = tree.NamesAtDepth(1);
    // Eight keys, eight colour times, eight alpha times and two counts. The full arrays are
    // written however many keys are in use.
    ASSERT_EQ(26u, top.size());
    EXPECT_EQ("key0:ColorRGBA", top[0]);
    EXPECT_EQ("key7:ColorRGBA", top[7]);
    EXPECT_EQ("ctime0:UInt16", top[8]);
    EXPECT_EQ("atime7:UInt16", top[23]);
    EXPECT_EQ("m_NumColorKeys:UInt8", top[24]);
    EXPECT_EQ("m_NumAlphaKeys:UInt8", top[25]);
    EXPECT_TRUE(tree.Find("m_NumAlphaKeys")->alignAfter);
    EXPECT_EQ(2, tree.Find("key3")->version);
    EXPECT_EQ("GradientNEW", tree.nodes[0].type);

    curvetest::StreamWriter<false> plain;
    plain.Transfer(g, "m_Gradient", 0);
    // 32 bytes of keys, 16 of colour times, 16 of alpha times and 2 counts make 66, padded to 68.
    // Saved data depends on these offsets.
    ASSERT_EQ(68u, plain.bytes.size());
    EXPECT_EQ(255, plain.bytes[0]);          // key0.r
    EXPECT_EQ(0x00, plain.bytes[32 + 2]);    // ctime1 = 32768 little-endian: 00 80
    EXPECT_EQ(0x80, plain.bytes[32 + 3]);
    EXPECT_EQ(3, plain.bytes[64]);
    EXPECT_EQ(2, plain.bytes[65]);

    curvetest::StreamWriter<true> swapped;
    swapped.Transfer(g, "m_Gradient", 0);
    ASSERT_EQ(68u, swapped.bytes.size());
    EXPECT_EQ(0, memcmp(plain.bytes.data(), swapped.bytes.data(), 32)); // key bytes keep their order
    EXPECT_EQ(0x80, swapped.bytes[32 + 2]);

    GradientNEW back;
    curvetest::StreamReader<true> reader(swapped.bytes);
    reader.Transfer(back, "m_Gradient", 0);
    // The reader must also consume the two padding bytes, or whatever follows the gradient would
    // be read from the wrong place.
    EXPECT_EQ(68u, reader.Position());
    for (float t = 0.0f; t <= 1.0f; t += 0.125f)
        EXPECT_EQ(GradientColorStr(g.Evaluate(t)), GradientColorStr(back.Evaluate(t))) << t;

    // Writing leaves a constant colour gradient as it is; reading it validates both lists.
    GradientNEW constant;
    constant.SetConstantColor(ColorRGBA32(9, 8, 7, 6));
    curvetest::StreamWriter<false> cw;
    cw.Transfer(constant, "m_Gradient", 0);
    EXPECT_EQ(1, constant.GetNumColorKeys());
    GradientNEW loaded;
    curvetest::StreamReader<false> cr(cw.bytes);
    cr.Transfer(loaded, "m_Gradient", 0);
    // Loading turns the single key into two equal ones at both ends. The copy therefore evaluates
    // to the stored colour, whereas the gradient that was written evaluates to white.
    EXPECT_EQ(2, loaded.GetNumColorKeys());
    EXPECT_EQ(2, loaded.GetNumAlphaKeys());
    EXPECT_EQ(GradientColorStr(ColorRGBA32(9, 8, 7, 6)), GradientColorStr(loaded.GetKey(1)));
    EXPECT_EQ(65535, loaded.GetColorTime(1));
    EXPECT_EQ(GradientColorStr(ColorRGBA32(9, 8, 7, 6)), GradientColorStr(loaded.Evaluate(0.7f)));
}

TEST(Gradient, StoredKeyCountsAboveEightStayInsideTheKeys)
{
    GradientNEW g;
    GradientNEW::ColorKey colors[] = {CK(0, 0, 0, 0), CK(1, 1, 1, 1)};
    g.SetColorKeys(colors, 2);
    curvetest::StreamWriter<false> w;
    w.Transfer(g, "m_Gradient", 0);
    // Bytes 64 and 65 hold the two key counts, after the 64 bytes of keys and times.
    w.bytes[64] = 200; // corrupt counts
    w.bytes[65] = 255;
    GradientNEW loaded;
    curvetest::StreamReader<false> r(w.bytes);
    r.Transfer(loaded, "m_Gradient", 0);
    // Keys 2..7 are zero at time 0: the clamp range ends at the 8th key, so every time gives its colour.
    EXPECT_EQ(GradientColorStr(ColorRGBA32(0, 0, 0, 255)), GradientColorStr(loaded.Evaluate(0.5f)));
    OptimizedGradient o;
    loaded.InitializeOptimized(o);
    // Eight colour times and eight alpha times with none in common give at most 16 merged entries.
    EXPECT_LE(o.keyCount, 16u);
}
