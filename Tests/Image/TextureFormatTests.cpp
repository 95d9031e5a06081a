// The texture format table: display strings and families, class tests, sizes and minimum mips,
// channel layouts, and the size rules that read the device's non-power-of-two support.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
// Sets the device's non-power-of-two support for one test and puts it back.
struct NPOTSupport
{
    // Members initialise in declaration order, so caps is bound first and both old values are
    // copied before the constructor body overwrites them. Declared after the copies, caps would be
    // read before it refers to anything.
    GraphicsCaps& caps = GetGraphicsCaps();
    const int saved = caps.npotSupport;
    const bool savedExcludes = caps.npotRestrictedExcludesCompressed;
    // Level 1 is the restricted setting: the size test below expects it to refuse non-power-of-two
    // sizes with mips and, when excludesCompressed is set, for compressed formats without mips as
    // well.
    NPOTSupport(int level, bool excludesCompressed = false)
    {
        caps.npotSupport = level;
        caps.npotRestrictedExcludesCompressed = excludesCompressed;
    }
    // Runs at the end of the enclosing scope, so the object needs a name; an unnamed temporary
    // would put the old values back before the next statement.
    ~NPOTSupport()
    {
        caps.npotSupport = saved;
        caps.npotRestrictedExcludesCompressed = savedExcludes;
    }
};
} // namespace

TEST(TextureFormat, DisplayStringsAndFamiliesOfAllCodes)
{
    struct Case
    {
        TextureFormat code;
        const char* display;
        const char* family;
    };
    // Codes 21 to 23 are listed although they have no display name: the size test below still
    // expects 2 bytes for 21 and 12 bytes for 23, so "Unsupported" here does not mean that a code
    // has no size.
    const Case cases[] = {
        {1, "Alpha 8", "Uncompressed"}, {2, "ARGB 16 bit", "Uncompressed"}, {3, "RGB 24 bit", "Uncompressed"},
        {4, "RGBA 32 bit", "Uncompressed"}, {5, "ARGB 32 bit", "Uncompressed"}, {6, "ARGB float", "Uncompressed"},
        {7, "RGB 16 bit", "Uncompressed"}, {8, "BGR 24 bit", "Uncompressed"}, {9, "Alpha 16 bit", "Uncompressed"},
        {10, "RGB Compressed DXT1", "DXT1"}, {11, "RGBA Compressed DXT3", "DXT3"}, {12, "RGBA Compressed DXT5", "DXT5"},
        {13, "RGBA 16 bit", "Uncompressed"}, {14, "BGRA 32 bit", "Uncompressed"}, {15, "R Half", "Uncompressed"},
        {16, "RG Half", "Uncompressed"}, {17, "RGBA Half", "Uncompressed"}, {18, "R Float", "Uncompressed"},
        {19, "RG Float", "Uncompressed"}, {20, "RGBA Float", "Uncompressed"}, {21, "Unsupported", "Uncompressed"},
        {22, "Unsupported", "Uncompressed"}, {23, "Unsupported", "Uncompressed"}, {28, "RGB Crunched DXT1", "Crunch"},
        {29, "RGBA Crunched DXT5", "Crunch"}, {30, "RGB Compressed PVRTC 2 bits", "PVRTC"},
        {31, "RGBA Compressed PVRTC 2 bits", "PVRTC"}, {32, "RGB Compressed PVRTC 4 bits", "PVRTC"},
        {33, "RGBA Compressed PVRTC 4 bits", "PVRTC"}, {34, "RGB Compressed ETC 4 bits", "ETC1"},
        {35, "RGB Compressed ATC 4 bits", "ATC"}, {36, "RGBA Compressed ATC 8 bits", "ATC"},
        {41, "11-bit R Compressed EAC 4 bit", "EAC"}, {42, "11-bit signed R Compressed EAC 4 bit", "EAC"},
        {43, "11-bit RG Compressed EAC 8 bit", "EAC"}, {44, "11-bit signed RG Compressed EAC 8 bit", "EAC"},
        {45, "RGB Compressed ETC2 4 bits", "ETC2"}, {46, "RGB + 1-bit Alpha Compressed ETC2 4 bits", "ETC2"},
        {47, "RGBA Compressed ETC2 8 bits", "ETC2"}, {48, "RGB Compressed ASTC 4x4 block", "ASTC"},
        {49, "RGB Compressed ASTC 5x5 block", "ASTC"}, {50, "RGB Compressed ASTC 6x6 block", "ASTC"},
        {51, "RGB Compressed ASTC 8x8 block", "ASTC"}, {52, "RGB Compressed ASTC 10x10 block", "ASTC"},
        {53, "RGB Compressed ASTC 12x12 block", "ASTC"}, {54, "RGBA Compressed ASTC 4x4 block", "ASTC"},
        {55, "RGBA Compressed ASTC 5x5 block", "ASTC"}, {56, "RGBA Compressed ASTC 6x6 block", "ASTC"},
        {57, "RGBA Compressed ASTC 8x8 block", "ASTC"}, {58, "RGBA Compressed ASTC 10x10 block", "ASTC"},
        {59, "RGBA Compressed ASTC 12x12 block", "ASTC"}, {60, "RGB Compressed ETC 4 bits (3DS)", "ETC1 (3DS)"},
        {61, "RGBA Compressed ETC 8 bits (3DS)", "ETC1 (3DS)"},
    };
    // A set, so a code listed twice counts once and the total below comes out short. The expected
    // 53 is 23 codes from 1 to 23, 9 from 28 to 36 and 21 from 41 to 61.
    std::set<int> named;
    for (const Case& c : cases)
    {
        EXPECT_STREQ(c.display, GetTextureFormatString(c.code)) << c.code;
        EXPECT_STREQ(c.family, GetCompressionTypeString(c.code)) << c.code;
        named.insert(c.code);
    }
    EXPECT_EQ(53u, named.size());
    // Every other code up to 61, and anything outside, is unsupported and uncompressed.
    for (int code : {0, 24, 25, 26, 27, 37, 38, 39, 40, 62, -1, 1000})
    {
        EXPECT_STREQ("Unsupported", GetTextureFormatString(code)) << code;
        EXPECT_STREQ("Uncompressed", GetCompressionTypeString(code)) << code;
        // The byte size of 1000 is not checked here, 0 is asked for in its place: the layout test
        // below expects a 4-byte record for 1000. The codes 62 and -1 do go through and must give
        // 0.
        EXPECT_EQ(0, GetBytesFromTextureFormat(code == 1000 ? 0 : code)) << code;
    }
    EXPECT_STREQ("Linear", GetTextureColorSpaceString(0));
    EXPECT_STREQ("sRGB", GetTextureColorSpaceString(1));
    EXPECT_STREQ("sRGB (Xenon)", GetTextureColorSpaceString(2));
    EXPECT_STREQ("Unsupported", GetTextureColorSpaceString(3));
}

// Both sides build a string of letters, so a mismatch prints which classes differ instead of a
// bare true or false.
TEST(TextureFormat, ClassTestsOverEveryCode)
{
    // One row of letters per code 0..63: v valid, c compressed, a has alpha, h half, f float.
    auto expected = [](int code) {
        std::string s;
        // Valid and compressed are independent: 28 and 29 are compressed but not valid, while 60
        // and 61 are valid but not counted as compressed.
        const bool valid = (code >= 1 && code <= 22) || (code >= 30 && code <= 36) || (code >= 41 && code <= 61);
        const bool compressed = (code >= 10 && code <= 12) || (code >= 28 && code <= 36) || (code >= 41 && code <= 59);
        const std::set<int> alpha = {1, 2, 4, 5, 6, 9, 11, 12, 13, 14, 17, 20, 31, 33, 36, 46, 47, 54, 55, 56, 57, 58, 59, 61};
        if (valid)
            s += 'v';
        if (compressed)
            s += 'c';
        if (alpha.count(code))
            s += 'a';
        if (code >= 15 && code <= 17)
            s += 'h';
        // Code 23 is float without being valid, so its whole string is "f".
        if (code == 6 || code == 18 || code == 19 || code == 20 || code == 23)
            s += 'f';
        return s;
    };
    // Runs past the last named code, so 0, 62 and 63 must produce an empty string.
    for (int code = 0; code < 64; ++code)
    {
        std::string got;
        if (IsValidTextureFormat(code))
            got += 'v';
        if (IsAnyCompressedTextureFormat(code))
            got += 'c';
        if (HasAlphaTextureFormat(code))
            got += 'a';
        if (IsHalfTextureFormat(code))
            got += 'h';
        if (IsFloatTextureFormat(code))
            got += 'f';
        // The letters must be added in the same order on both sides. Code 12 gives "vca", 17 gives
        // "vah" and 28 gives just "c".
        EXPECT_EQ(expected(code), got) << "code " << code;
        // Code 9 has alpha too, yet only code 1 counts as alpha-only.
        EXPECT_EQ(code == 1, IsAlphaOnlyTextureFormat(code)) << code;
    }
    struct ToAlpha
    {
        TextureFormat from, to;
    };
    // Code 34 has no alpha partner in its own family and falls back to the uncompressed 16-bit
    // code 2, while 35 and 45 stay within theirs. The last three map to themselves: 4 and 12
    // already have alpha, and 41 has none but is left as it is.
    for (const ToAlpha& c : {ToAlpha{3, 5}, ToAlpha{7, 2}, ToAlpha{8, 5}, ToAlpha{10, 12}, ToAlpha{30, 31}, ToAlpha{32, 33}, ToAlpha{34, 2},
                             ToAlpha{35, 36}, ToAlpha{45, 47}, ToAlpha{60, 61}, ToAlpha{4, 4}, ToAlpha{12, 12}, ToAlpha{41, 41}})
        EXPECT_EQ(c.to, ConvertToAlphaTextureFormat(c.from)) << c.from;
}

TEST(TextureFormat, SizesMultiplesAndMinimumMips)
{
    struct Case
    {
        TextureFormat code;
        int bytes, minWidth, minHeight, multiple;
    };
    // The minimum mip size and the size multiple are separate rules. Code 28 has a minimum of 1x1
    // but a multiple of 4, code 60 has 8x8 with a multiple of 1, and code 30 is the row whose
    // minimum is not square, 16x8. Block formats report 0 bytes because they have no whole
    // per-pixel size.
    const Case cases[] = {{1, 1, 1, 1, 1},  {6, 16, 1, 1, 1}, {9, 2, 1, 1, 1},  {10, 0, 4, 4, 4}, {17, 8, 1, 1, 1},  {21, 2, 1, 1, 1},
                          {22, 0, 1, 1, 1}, {23, 12, 1, 1, 1}, {28, 0, 1, 1, 4}, {30, 0, 16, 8, 1}, {32, 0, 8, 8, 1}, {34, 0, 4, 4, 4},
                          {36, 0, 4, 4, 4}, {44, 0, 4, 4, 4}, {47, 0, 4, 4, 4}, {48, 0, 1, 1, 1},  {59, 0, 1, 1, 1},  {60, 0, 8, 8, 1}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.bytes, GetBytesFromTextureFormat(c.code)) << c.code;
        EXPECT_EQ(c.minWidth, GetMinimumTextureMipWidthForFormat(c.code)) << c.code;
        EXPECT_EQ(c.minHeight, GetMinimumTextureMipHeightForFormat(c.code)) << c.code;
        EXPECT_EQ(c.multiple, GetTextureSizeAllowedMultiple(c.code)) << c.code;
        // The upper bound does not depend on the code; it equals the largest size in the table,
        // the 16 bytes of code 6.
        EXPECT_EQ(16, GetMaxBytesPerPixel(c.code));
    }
    // A row of a block format also reports 0, so this result cannot be used to size compressed
    // data.
    EXPECT_EQ(0, GetRowBytesFromWidthAndFormat(64, kTexFormatDXT1RGB));
    EXPECT_EQ(0, GetBytesFromTextureFormat(100000)) << "codes from files are checked, never indexed blindly";
}

TEST(TextureFormat, ChannelLayoutsOfTheBlitters)
{
    struct Case
    {
        TextureFormat code;
        uint8_t isInteger, isFloat, isHalf;
        int bytes;
        // The masks come in the order alpha, red, green, blue, whatever order the format's name
        // gives them.
        uint32_t a, r, g, b;
    };
    // A mask of 0 marks a channel the format lacks. Code 1000 has a layout of its own, unlike 5000
    // below, which gets the shared record. For float formats the component index sets the mask:
    // alpha comes last in code 17, so it is 1 << 3 = 8, but first in code 6, so it is 1 << 0 = 1.
    const Case cases[] = {
        {1, 1, 0, 0, 1, 0xff, 0, 0, 0},
        {2, 1, 0, 0, 2, 0xf000, 0x0f00, 0x00f0, 0x000f},
        {3, 1, 0, 0, 3, 0, 0x0000ff, 0x00ff00, 0xff0000},
        {4, 1, 0, 0, 4, 0xff000000u, 0xff, 0xff00, 0xff0000},
        {5, 1, 0, 0, 4, 0xff, 0xff00, 0xff0000, 0xff000000u},
        {7, 1, 0, 0, 2, 0, 0xf800, 0x07e0, 0x001f},
        {8, 1, 0, 0, 3, 0, 0xff0000, 0x00ff00, 0x0000ff},
        {13, 1, 0, 0, 2, 0x000f, 0xf000, 0x0f00, 0x00f0},
        {14, 1, 0, 0, 4, 0xff000000u, 0xff0000, 0xff00, 0xff},
        {1000, 1, 0, 0, 4, 0xff, 0xff000000u, 0xff0000, 0xff00},
        // Float and half layouts: the mask is 1 << component index.
        {6, 0, 1, 0, 16, 1, 2, 4, 8},
        {17, 0, 0, 1, 8, 8, 1, 2, 4},
        {16, 0, 0, 1, 4, 0, 1, 2, 0},
        {23, 0, 1, 0, 12, 0, 1, 2, 4},
    };
    for (const Case& c : cases)
    {
        const TextureFormatInfo& info = GetTextureFormatInfo(c.code);
        EXPECT_EQ(c.isInteger, info.isInteger) << c.code;
        EXPECT_EQ(c.isFloat, info.isFloat) << c.code;
        EXPECT_EQ(c.isHalf, info.isHalf) << c.code;
        EXPECT_EQ(c.bytes, info.bytesPerPixel) << c.code;
        EXPECT_EQ(c.a, info.alpha.mask) << c.code;
        EXPECT_EQ(c.r, info.red.mask) << c.code;
        EXPECT_EQ(c.g, info.green.mask) << c.code;
        EXPECT_EQ(c.b, info.blue.mask) << c.code;
        EXPECT_EQ(0u, info.luminance.mask);
    }
    // Bits and shift must agree with the mask: five ones shifted up by 11 give 0xf800, the red
    // mask of code 7 above.
    EXPECT_EQ(5, GetTextureFormatInfo(7).red.bits);
    EXPECT_EQ(11, GetTextureFormatInfo(7).red.shift);
    // Codes without a layout of their own share RGBA32's record.
    for (TextureFormat code : {0, 9, 10, 21, 22, 34, 59, 5000})
        EXPECT_EQ(&GetTextureFormatInfo(4), &GetTextureFormatInfo(code)) << code;
}

TEST(TextureFormat, AllowedSizesFollowTheDeviceNPOTSupport)
{
    struct Case
    {
        int npot;
        bool excludesCompressed;
        int size;
        bool mips;
        TextureFormat format;
        int expected;
    };
    // Two roundings are at work. Size 5 in format 10 goes to 8 at level 2 because blocks need a
    // multiple of 4, even with full support. Size 100 goes to 128 at level 1 when there are mips,
    // or when compressed formats are excluded, as for 10 and 48. A size that is already a power of
    // two, such as 1, stays.
    const Case cases[] = {
        {2, false, 5, false, 10, 8},      {0, false, 5, false, 10, 8},    {1, false, 100, true, 4, 128},
        {1, false, 100, false, 4, 100},   {2, false, 100, true, 4, 100},  {1, true, 100, false, 10, 128},
        {1, false, 100, false, 10, 100},  {2, true, 100, false, 10, 100}, {0, false, 1, false, 4, 1},
        {1, true, 100, false, 48, 128},   {1, false, 6, false, 4, 6},
    };
    for (const Case& c : cases)
    {
        // Made anew for each row, so the device setting is restored before the next row saves it.
        NPOTSupport support(c.npot, c.excludesCompressed);
        EXPECT_EQ(c.expected, GetNextAllowedTextureSize(c.size, c.mips, c.format))
            << "npot " << c.npot << " size " << c.size << " mips " << c.mips << " format " << c.format;
    }
    {
        // The argument tells whether the texture has mips, in line with the 100 to 128 row above.
        NPOTSupport restricted(1);
        EXPECT_TRUE(IsNPOTTextureAllowed(false));
        EXPECT_FALSE(IsNPOTTextureAllowed(true));
    }
    // The axis that shrinks more decides: 256 to 64 is two halvings while the height needs none.
    // The last check has the same ratio on the height, and a blit that enlarges stays at level 0.
    EXPECT_EQ(2, SourceMipLevelForBlit(256, 64, 64, 64));
    EXPECT_EQ(0, SourceMipLevelForBlit(16, 16, 64, 64));
    EXPECT_EQ(3, SourceMipLevelForBlit(100, 8, 12, 8)) << "128 against 16 in power-of-two steps";
    EXPECT_EQ(2, SourceMipLevelForBlit(64, 256, 64, 64));
}

TEST(TextureFormat, ColourSpaceAndRenderTargetClasses)
{
    // Format 5 stands for an ordinary format, where the second argument picks 0 or 1. Format 11
    // gives 2 for the same argument 0 that gives 1 with format 5.
    EXPECT_EQ(0, ColorSpaceToTextureColorSpace(5, 1));
    EXPECT_EQ(1, ColorSpaceToTextureColorSpace(5, 0));
    EXPECT_EQ(2, ColorSpaceToTextureColorSpace(11, 0));
    EXPECT_EQ(1, TextureColorSpaceToColorSpace(0));
    // Values 1 and 2 both mean sRGB on the texture side, and 2 maps back to the argument 0 it was
    // made from.
    EXPECT_EQ(0, TextureColorSpaceToColorSpace(2));
    for (int f = 0; f < 20; ++f)
    {
        EXPECT_EQ(f == 1 || f == 3, IsDepthRTFormat(f)) << f;
        // The depth formats 1 and 3 count as half too, so a caller that must tell them from colour
        // formats has to ask for depth as well.
        EXPECT_EQ(f == 1 || f == 2 || f == 3 || f == 13 || f == 15, IsHalfRTFormat(f)) << f;
        EXPECT_EQ(f == 11 || f == 12 || f == 14, IsFloatRTFormat(f)) << f;
    }
}
