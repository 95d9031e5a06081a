#include <gtest/gtest.h>

#include <math.h>

#include <limits>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Math/FloatToHalfConverter.h"
#include "Foundation/Math/CurveTestTransfer.h"

static std::string Str(const ColorRGBA32& c)
{
    char buffer[32];
    snprintf(buffer, sizeof(buffer), "(%d,%d,%d,%d)", c.r, c.g, c.b, c.a);
    return buffer;
}

TEST(ColorQuantize, NormalizedToByteAndWordClampAndRoundHalfUp)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { float x; int byte; int word; } cases[] = {
        {0.5f, 128, 32768}, {1.5f, 255, 65535}, {-1.0f, 0, 0}, {0.0f, 0, 0}, {1.0f, 255, 65535},
        {1.0f / 255.0f, 1, 257}, {0.499f / 255.0f, 0, 128}, {nan, 0, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.byte, NormalizedToByte(c.x)) << c.x;
        EXPECT_EQ(c.word, NormalizedToWord(c.x)) << c.x;
    }
}

TEST(ColorQuantize, ByteAndFloatFormsConvert)
{
    ColorRGBA32 c(ColorRGBAf(1.0f, 0.5f, 0.0f, 2.0f));
    EXPECT_EQ(Str(ColorRGBA32(255, 128, 0, 255)), Str(c));
    ColorRGBAf f(ColorRGBA32(255, 51, 0, 255));
    EXPECT_FLOAT_EQ(1.0f, f.r);
    EXPECT_FLOAT_EQ(0.2f, f.g);
    EXPECT_FLOAT_EQ(0.0f, f.b);
    // Lerp of float colours is not clamped.
    ColorRGBAf l = Lerp(ColorRGBAf(0, 0, 0, 0), ColorRGBAf(1, 2, 3, 4), 1.5f);
    EXPECT_FLOAT_EQ(1.5f, l.r);
    EXPECT_FLOAT_EQ(6.0f, l.a);
}

TEST(ColorQuantize, PackedLerpBlendsEveryChannelWithFractionOf256)
{
    ColorRGBA32 l(0, 100, 200, 250), h(200, 0, 100, 50);
    EXPECT_EQ(Str(l), Str(Lerp(l, h, 0)));
    EXPECT_EQ(Str(h), Str(Lerp(l, h, 256)));
    EXPECT_EQ(Str(ColorRGBA32(100, 50, 150, 150)), Str(Lerp(l, h, 128)));
    EXPECT_EQ(Str(ColorRGBA32(50, 75, 175, 200)), Str(Lerp(l, h, 64)));
}

TEST(ColorSpaceConversion, TransferCurvesFollowEachBranch)
{
    struct Case { float v; float toLinear; float toGamma; } cases[] = {
        {-0.5f, -0.5f / 12.92f, 0.0f},
        {0.002f, 0.002f / 12.92f, 0.002f * 12.92f},
        {0.04045f, 0.04045f / 12.92f, 1.055f * powf(0.04045f, 0.41666667f) - 0.055f},
        {0.5f, powf(0.5550f / 1.055f, 2.4f), 1.055f * powf(0.5f, 0.41666667f) - 0.055f},
        {1.0f, 1.0f, 1.0f},
        {2.0f, powf(2.0f, 2.2f), powf(2.0f, 0.45454547f)}};
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(c.toLinear, GammaToLinearSpace(c.v)) << c.v;
        EXPECT_FLOAT_EQ(c.toGamma, LinearToGammaSpace(c.v)) << c.v;
    }
    EXPECT_NEAR(0.214041f, GammaToLinearSpace(0.5f), 1e-5f);
    for (float v = 0.0f; v <= 1.0f; v += 0.0625f)
        EXPECT_NEAR(v, LinearToGammaSpace(GammaToLinearSpace(v)), 1e-5f) << v;

    ColorRGBAf c = GammaToLinearSpace(ColorRGBAf(0.5f, 1.0f, 0.0f, 0.5f));
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.5f), c.r);
    EXPECT_FLOAT_EQ(0.5f, c.a); // alpha is never converted
    EXPECT_FLOAT_EQ(0.5f, LinearToGammaSpace(ColorRGBAf(0.1f, 0.1f, 0.1f, 0.5f)).a);
}

static int s_FakeColorSpace = -1;
static int FakeValidatedColorSpace() { return s_FakeColorSpace; }

TEST(ColorSpaceConversion, ActiveColorSpaceComesFromPlayerSettingsAndIsCached)
{
    EXPECT_EQ(-1, GetCachedActiveColorSpace());
    EXPECT_EQ(-1, GetActiveColorSpace()); // no settings yet
    EXPECT_EQ(-1, GetCachedActiveColorSpace());

    SetValidatedColorSpaceQuery(FakeValidatedColorSpace);
    ColorRGBAf grey(0.5f, 0.5f, 0.5f, 0.5f);
    s_FakeColorSpace = 0;
    EXPECT_EQ(0, GetActiveColorSpace());
    EXPECT_EQ(0, GetCachedActiveColorSpace());
    EXPECT_EQ(grey, GammaToActiveColorSpace(grey));

    s_FakeColorSpace = 1;
    EXPECT_EQ(GammaToLinearSpace(grey), GammaToActiveColorSpace(grey));
    EXPECT_EQ(1, GetCachedActiveColorSpace());

    s_FakeColorSpace = -1; // settings unloaded: the last known value stays cached
    EXPECT_EQ(-1, GetActiveColorSpace());
    EXPECT_EQ(1, GetCachedActiveColorSpace());
    EXPECT_EQ(grey, GammaToActiveColorSpace(grey));
}

TEST(ColorHtmlParse, FormsAndNames)
{
    struct Case { const char* text; bool ok; ColorRGBA32 expected; } cases[] = {
        {"#F00", true, ColorRGBA32(255, 0, 0, 255)},
        {"#f008", true, ColorRGBA32(255, 0, 0, 136)},
        {"#12345678", true, ColorRGBA32(0x12, 0x34, 0x56, 0x78)},
        {"#A0b1C2", true, ColorRGBA32(0xa0, 0xb1, 0xc2, 255)},
        {"Red", true, ColorRGBA32(255, 0, 0, 255)},
        {"RED", true, ColorRGBA32(255, 0, 0, 255)},
        {"lightBlue", true, ColorRGBA32(0xad, 0xd8, 0xe6, 0xff)},
        {"magenta", true, ColorRGBA32(0xff, 0x00, 0xff, 0xff)},
        {"#12345", false, ColorRGBA32(255, 255, 255, 255)},
        {"#1234567890", false, ColorRGBA32(255, 255, 255, 255)},
        {"#GG0000", false, ColorRGBA32(255, 255, 255, 255)},
        {"#12", false, ColorRGBA32(255, 255, 255, 255)},
        {"#", false, ColorRGBA32(255, 255, 255, 255)},
        {"reddish", false, ColorRGBA32(255, 255, 255, 255)},
        {"", false, ColorRGBA32(255, 255, 255, 255)},
    };
    for (const Case& c : cases)
    {
        ColorRGBA32 out(1, 2, 3, 4);
        EXPECT_EQ(c.ok, TryParseHtmlColor(c.text, out)) << c.text;
        EXPECT_EQ(Str(c.expected), Str(out)) << c.text;
    }
    ColorRGBA32 out(1, 2, 3, 4);
    EXPECT_FALSE(TryParseHtmlColor(nullptr, out));
}

TEST(ColorHtmlParse, EveryNamedColourParsesToItsTableValue)
{
    ASSERT_EQ(22, kFormattingHTMLColorCount);
    EXPECT_STREQ("red", kFormattingHTMLColorStrings[0]);
    EXPECT_STREQ("magenta", kFormattingHTMLColorStrings[21]);
    for (int i = 0; i < kFormattingHTMLColorCount; ++i)
    {
        ColorRGBA32 out;
        ASSERT_TRUE(TryParseHtmlColor(kFormattingHTMLColorStrings[i], out));
        EXPECT_EQ(Str(kFormattingHTMLColorValues[i]), Str(out)) << kFormattingHTMLColorStrings[i];
        EXPECT_EQ(255, out.a);
    }
}

static float FloatFromBits(uint32_t bits)
{
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

TEST(ColorHalf, FloatToHalfTruncates)
{
    // Built on first use only: back to the state before any conversion (an earlier case may have
    // converted), then the first conversion must build both tables.
    g_FloatToHalf.m_Initialized.store(0);
    memset(g_FloatToHalf.m_BaseTable, 0, sizeof(g_FloatToHalf.m_BaseTable));
    memset(g_FloatToHalf.m_ShiftTable, 0, sizeof(g_FloatToHalf.m_ShiftTable));
    struct Case { float f; uint16_t half; } cases[] = {
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {0.5f, 0x3800},
        {65504.0f, 0x7BFF},
        {65520.0f, 0x7BFF}, // truncation keeps it finite
        {65536.0f, 0x7C00},
        {1e-8f, 0x0000},
        {-0.0f, 0x8000},
        {FloatFromBits(0x33800000), 0x0001},  // 2^-24, smallest denormal half
        {FloatFromBits(0x38000000), 0x0200},  // 2^-15
        {FloatFromBits(0x38800000), 0x0400},  // 2^-14, smallest normal half
        {1.0009765625f, 0x3C01},
        {1.00048828125f, 0x3C00},             // half an ulp: truncated
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {-std::numeric_limits<float>::infinity(), 0xFC00},
        {FloatFromBits(0x7FC00000), 0x7E00},  // quiet NaN keeps its top mantissa bits
        {FloatFromBits(0x7F800001), 0x7C00},  // NaN with only low mantissa bits becomes infinity
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.half, FloatToHalf(c.f)) << c.f;
    EXPECT_EQ(1, g_FloatToHalf.m_Initialized.load());
}

TEST(ColorRGBM, EncodeDecode)
{
    ColorRGBA32 black = EncodeRGBM(ColorRGBAf(0, 0, 0, 1), kRGBMRange8);
    EXPECT_EQ(Str(ColorRGBA32(0, 0, 0, 6)), Str(black));

    ColorRGBA32 bright = EncodeRGBM(ColorRGBAf(8.0f, 4.0f, 2.0f, 1.0f), kRGBMRange8);
    EXPECT_EQ(Str(ColorRGBA32(255, 128, 64, 255)), Str(bright));
    ColorRGBAf back = DecodeRGBM(bright, kRGBMRange8);
    EXPECT_NEAR(8.0f, back.r, 0.02f);
    EXPECT_NEAR(4.0f, back.g, 0.02f);
    EXPECT_NEAR(2.0f, back.b, 0.02f);
    EXPECT_FLOAT_EQ(1.0f, back.a);

    // Above the range the colour saturates instead of wrapping.
    ColorRGBA32 over = EncodeRGBM(ColorRGBAf(40.0f, 0.0f, 0.0f, 1.0f), kRGBMRange5);
    EXPECT_EQ(Str(ColorRGBA32(255, 0, 0, 255)), Str(over));

    // Integer channel decode: field * multiplier / 510, saturated at 255.
    EXPECT_EQ(50u << 16, DecodeRGBMChannel(100u << 16, 255, 0x00FF0000, 16));
    EXPECT_EQ(255u << 16, DecodeRGBMChannel(0xFFFFFFFFu, 8 * 255, 0x00FF0000, 16));
    EXPECT_EQ(0u, DecodeRGBMChannel(0xFF00FFFFu, 8 * 255, 0x00FF0000, 16));
}

struct ColorHolder
{
    ColorRGBA32 packed;
    ColorRGBAf linear;
    static const char* GetTypeString() { return "Holder"; }
    template<class T> void Transfer(T& t)
    {
        t.Transfer(packed, "packed", 0);
        t.Transfer(linear, "linear", 0);
    }
};

TEST(ColorTransfer, LayoutAndByteOrderSurviveEveryStream)
{
    ColorHolder h{ColorRGBA32(1, 2, 3, 4), ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f)};

    curvetest::RecordingTransfer tree;
    tree.Transfer(h, "Base", 0);
    EXPECT_EQ((std::vector<std::string>{"packed:ColorRGBA", "linear:ColorRGBA"}), tree.NamesAtDepth(1));
    EXPECT_EQ((std::vector<std::string>{"rgba:unsigned int", "r:float", "g:float", "b:float", "a:float"}),
              tree.NamesAtDepth(2));
    EXPECT_EQ(2, tree.Find("packed")->version);
    EXPECT_EQ(1, tree.Find("linear")->version);

    curvetest::StreamWriter<false> plain;
    plain.Transfer(h, "Base", 0);
    curvetest::StreamWriter<true> swapped;
    swapped.Transfer(h, "Base", 0);
    ASSERT_EQ(20u, plain.bytes.size());
    ASSERT_EQ(20u, swapped.bytes.size());
    // The packed colour's bytes stay r, g, b, a in both byte orders; floats are swapped.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(i + 1, plain.bytes[i]);
        EXPECT_EQ(i + 1, swapped.bytes[i]);
    }
    EXPECT_EQ(plain.bytes[4], swapped.bytes[7]);

    ColorHolder a{}, b{};
    curvetest::StreamReader<false> plainReader(plain.bytes);
    plainReader.Transfer(a, "Base", 0);
    curvetest::StreamReader<true> swappedReader(swapped.bytes);
    swappedReader.Transfer(b, "Base", 0);
    EXPECT_EQ(Str(h.packed), Str(a.packed));
    EXPECT_EQ(Str(h.packed), Str(b.packed));
    EXPECT_EQ(h.linear, a.linear);
    EXPECT_EQ(h.linear, b.linear);
}
