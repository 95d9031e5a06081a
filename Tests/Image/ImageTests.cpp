// CPU images: views and their clipping, owned buffers, the size rules of plain and block-compressed
// images and their mip chains, half floats, and single pixels in every readable format.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Graphics/Image/Image.h"

TEST(ImageReference, ViewsOfUnusableFormatsOrSizesCarryNoData)
{
    uint8_t bytes[64] = {};
    struct Case
    {
        int width, height;
        TextureFormat format;
        bool valid;
    };
    // A view needs a format with whole bytes per pixel, positive sides and a data pointer. If one
    // is missing, GetImageData returns null, so callers can test the view instead of the
    // arguments. The bare numbers check format values given without a name, both accepted and
    // refused.
    const Case cases[] = {{4, 4, kTexFormatRGBA32Bit, true}, {4, 4, kTexFormatDXT1RGB, false}, {0, 4, kTexFormatRGBA32Bit, false},
                          {4, -1, kTexFormatAlpha8, false},   {2, 2, kTexFormatRGBFloat, true},  {2, 2, 9, false},
                          {2, 2, 22, false},                  {2, 2, 21, true},                  {2, 2, kTexFormatLayoutABGR, true}};
    for (const Case& c : cases)
    {
        const ImageReference view(c.width, c.height, 16, c.format, bytes);
        EXPECT_EQ(c.valid, view.IsValidImage()) << c.width << "x" << c.height << " format " << c.format;
        EXPECT_EQ(c.valid ? bytes : nullptr, view.GetImageData());
    }
    EXPECT_FALSE(ImageReference(4, 4, 16, kTexFormatRGBA32Bit, nullptr).IsValidImage());
    EXPECT_EQ(40, ImageReference(10, 3, kTexFormatRGBA32Bit).GetRowBytes());
    // Block formats have no size per pixel, so their row length is reported as 0.
    EXPECT_EQ(0, GetRowBytesFromWidthAndFormat(64, kTexFormatDXT1RGB));
}

TEST(ImageReference, ClippingKeepsTheRectangleInsideTheImage)
{
    Image image(64, 64, kTexFormatRGBA32Bit);
    struct Case
    {
        int x, y, w, h;
        int ex, ey, ew, eh;
    };
    // The first case starts at 0 instead of -5, and both far edges stop at 64, leaving 64 x 62. A
    // start past the edge moves to 64 with a width of 0, and a negative width becomes 0; the other
    // side keeps its length.
    const Case cases[] = {{-5, 2, 100, 100, 0, 2, 64, 62}, {10, 20, 5, 6, 10, 20, 5, 6}, {60, 60, 10, 10, 60, 60, 4, 4},
                          {70, 0, 5, 5, 64, 0, 0, 5},     {0, 0, -3, 4, 0, 0, 0, 4}};
    for (const Case& c : cases)
    {
        const ImageReference clipped = image.ClipImage(c.x, c.y, c.w, c.h);
        EXPECT_EQ(c.ew, clipped.GetWidth());
        EXPECT_EQ(c.eh, clipped.GetHeight());
        // A clipped view shares the parent's pixels, so it must step by the parent's row length.
        // The view at (10, 20) starts 20 rows and 10 x 4 bytes into the image.
        EXPECT_EQ(image.GetRowBytes(), clipped.GetRowBytes());
        if (c.ew > 0 && c.eh > 0)
            EXPECT_EQ(image.GetImageData() + c.ey * image.GetRowBytes() + c.ex * 4, clipped.GetImageData());
        else
            EXPECT_EQ(nullptr, clipped.GetImageData());
    }
    const ImageReference empty;
    EXPECT_EQ(nullptr, empty.ClipImage(0, 0, 4, 4).GetImageData());
}

TEST(ImageReference, CopiesConvertFormatsAndStayInsideTheDestination)
{
    // A 3x2 RGBA32 source with distinct pixels.
    uint8_t src[3 * 2 * 4];
    for (int i = 0; i < 6; ++i)
    {
        // Red rises from 0 to 200 while green falls from 255 to 55, and blue and alpha count up by
        // one, so a swapped channel or a misplaced pixel changes the result.
        src[i * 4 + 0] = (uint8_t)(40 * i);
        src[i * 4 + 1] = (uint8_t)(255 - 40 * i);
        src[i * 4 + 2] = (uint8_t)(10 + i);
        src[i * 4 + 3] = (uint8_t)(200 + i);
    }
    const ImageReference source(3, 2, 12, kTexFormatRGBA32Bit, src);
    struct Case
    {
        TextureFormat format;
        int tolerance;
    };
    // The tolerance follows the precision of the format: four bits a channel have steps of 255 /
    // 15 = 17. RGB24 stores no alpha, so reading it back gives 255.
    for (const Case& c : {Case{kTexFormatARGB32Bit, 0}, Case{kTexFormatBGRA32Bit, 0}, Case{kTexFormatRGBAFloat, 0},
                          Case{kTexFormatRGBAHalf, 1}, Case{kTexFormatRGBA16Bit, 17}, Case{kTexFormatRGB24Bit, 0}})
    {
        Image converted(3, 2, c.format);
        converted.BlitImage(source);
        for (int i = 0; i < 6; ++i)
        {
            const ColorRGBA32 got =
                ReadPixel<ColorRGBA32>(converted.GetRowPtr(i / 3) + (i % 3) * GetBytesFromTextureFormat(c.format), c.format);
            EXPECT_NEAR(src[i * 4 + 0], got.r, c.tolerance) << "format " << c.format << " pixel " << i;
            EXPECT_NEAR(src[i * 4 + 1], got.g, c.tolerance) << "format " << c.format << " pixel " << i;
            EXPECT_NEAR(src[i * 4 + 2], got.b, c.tolerance) << "format " << c.format << " pixel " << i;
            EXPECT_NEAR(c.format == kTexFormatRGB24Bit ? 255 : src[i * 4 + 3], got.a, c.tolerance) << "format " << c.format;
        }
    }
    // A copy at an offset writes only what lands inside; the rest and the spare bytes stay zero.
    Image small(2, 2, kTexFormatRGBA32Bit);
    // Source pixel (x, y) lands at (x + 1, y - 1). Of the destination only (1, 0) is hit, by
    // source pixel (0, 1), the fourth in the array. Row 1 would need a source row 2, which does
    // not exist.
    small.BlitImage(1, -1, source);
    const uint8_t* p = small.GetImageData();
    EXPECT_EQ(0, p[0] | p[1] | p[2] | p[3]) << "(0, 0) is left of the copy";
    EXPECT_EQ(src[3 * 4 + 0], p[4]) << "(1, 0) takes the source's (0, 1)";
    EXPECT_EQ(0, p[8] | p[9] | p[10] | p[11]) << "row 1, column 0 untouched";
    EXPECT_EQ(0, p[12] | p[13] | p[14] | p[15]) << "row 1 lies above the source's last row";
    // The 2 x 2 pixels take 16 bytes. Reading up to byte 31 relies on the image's buffer having at
    // least 16 zeroed bytes after them.
    for (int i = 16; i < 32; ++i)
        EXPECT_EQ(0, p[i]) << "spare byte " << i;
    // Images with their own buffers: tight rows copied from a padded source, and equality by content.
    uint8_t padded[2 * 8] = {1, 2, 3, 4, 5, 6, 7, 8, 0xEE, 0xEE, 9, 10, 11, 12, 13, 14};
    const Image copy(2, 2, 8, kTexFormatARGB16Bit, padded);
    EXPECT_EQ(4, copy.GetRowBytes());
    EXPECT_EQ(0, memcmp(copy.GetRowPtr(1), padded + 8, 4)) << "the source's second row, not its padding";
    Image same(2, 2, kTexFormatARGB16Bit);
    same.BlitImage(copy);
    EXPECT_TRUE(same == copy);
    same.GetImageData()[0] ^= 1;
    EXPECT_FALSE(same == copy);
}

TEST(ImageSizes, PlainBlockAndMipChainSizes)
{
    struct Case
    {
        int w, h;
        TextureFormat format;
        size_t bytes;
    };
    // ETC counts pixels, 36 / 2 = 18 bytes, while DXT1 rounds 6 x 6 up to 2 x 2 blocks of 8. Small
    // images have a lower limit: 2 x 2 PVRTC2 still takes 32 bytes, and 3 x 3 ETC2RGBA takes one
    // block of 16 instead of 9. RGB24 rows are not padded: 5 x 3 x 3 = 45.
    const Case cases[] = {{6, 6, kTexFormatETC4RGB, 18},  {6, 6, kTexFormatDXT1RGB, 32},  {2, 2, kTexFormatPVRTC2RGB, 32},
                          {0, 5, kTexFormatRGBA32Bit, 0}, {5, 3, kTexFormatRGB24Bit, 45}, {8, 8, kTexFormatDXT5RGBA, 64},
                          {5, 5, 49, 16},                 {13, 13, 59, 64},               {3, 3, kTexFormatETC2RGBA, 16},
                          {4, 4, 21, 32}};
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, CalculateImageSize(c.w, c.h, c.format)) << c.w << "x" << c.h << " format " << c.format;
    // The chain is 64 + 16 + 4 bytes, and level 2 starts after the first two, at 80. For the level
    // count the longest side decides: 256 halves eight times to reach 1, which makes nine levels.
    EXPECT_EQ(84u, CalculateImageMipMapSize(4, 4, kTexFormatRGBA32Bit));
    EXPECT_EQ(1, CalculateMipMapCount3D(1, 1, 1));
    EXPECT_EQ(9, CalculateMipMapCount3D(256, 1, 1));
    EXPECT_EQ(64u + 16u, CalculateMipMapOffset(4, 4, kTexFormatRGBA32Bit, 2));
    EXPECT_EQ(8u, CalculateImageMipLevelSize(16, 16, kTexFormatDXT1RGB, 3)) << "the smallest mips keep one block";
    // The result is four bytes for each of the four pixels, not the 12 bytes that RGB24 data
    // takes.
    EXPECT_EQ(16u, CalculateImageSizeForTypicalGPU(2, 2, kTexFormatRGB24Bit));
}

TEST(ImageSizes, CompressedCopiesAndBorderPadding)
{
    // A 4x4 DXT1 image (one block) into an 8x8 destination (2x2 blocks), the rest zeroed.
    const uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t dst[32];
    // The fill separates bytes written as zero from bytes left alone. One 8-byte block is copied
    // and the other three must be cleared.
    memset(dst, 0xAA, sizeof(dst));
    BlitCopyCompressedImage(kTexFormatDXT1RGB, block, 4, 4, dst, 8, 8, true);
    EXPECT_EQ(0, memcmp(dst, block, 8));
    for (int i = 8; i < 32; ++i)
        EXPECT_EQ(0, dst[i]) << i;

    Image image(4, 3, kTexFormatAlpha8);
    uint8_t* p = image.GetImageData();
    p[0] = 10;
    p[1] = 20;
    p[4] = 30;
    p[5] = 40;
    // The top-left 2 x 2 is the valid part. Column 1 is repeated to the right and row 1 into row
    // 2, including the last pixel, 40, in the corner.
    PadImageBorder(image, 2, 2);
    const uint8_t expected[12] = {10, 20, 20, 20, 30, 40, 40, 40, 30, 40, 40, 40};
    EXPECT_EQ(0, memcmp(expected, p, 12));
}

TEST(ImagePixels, HalfFloatsAndEveryReadableFormat)
{
    EXPECT_EQ(0x3C00, FloatToHalf(1.0f));
    // 65520 lies halfway between 65504, the largest finite half, and 65536. The conversion stays
    // at 0x7BFF instead of rounding to infinity. At the other end 1e-8 is below half of the
    // smallest step, 2^-24, and becomes 0.
    EXPECT_EQ(0x7BFF, FloatToHalf(65520.0f));
    EXPECT_EQ(0, FloatToHalf(1e-8f));
    EXPECT_FLOAT_EQ(1.0f / 16777216.0f, HalfToFloat(0x0001));
    EXPECT_FLOAT_EQ(-2.0f, HalfToFloat(0xC000));
    EXPECT_TRUE(std::isinf(HalfToFloat(0x7C00)));
    EXPECT_EQ(0x8000u, (uint32_t)FloatToHalf(-0.0f));

    // Reading ARGB16Bit 0xF0F0 as bytes.
    const uint8_t argb4[2] = {0xF0, 0xF0};
    // Four bits a channel: alpha F, red 0, green F, blue 0. Both bytes are equal, so the byte
    // order does not affect the result.
    EXPECT_TRUE(ColorRGBA32(0, 255, 0, 255) == ReadPixel<ColorRGBA32>(argb4, kTexFormatARGB16Bit));

    // Every writable format round-trips a colour within its precision.
    const ColorRGBAf colour(0.8f, 0.4f, 0.2f, 0.6f);
    struct Case
    {
        TextureFormat format;
        float tolerance;
        bool hasGreen, hasAlpha;
    };
    // Each tolerance is just above half a step: 1 / 510 for 8 bits, 1 / 62 for 5 bits and 1 / 30
    // for 4 bits. Formats without green or alpha read 1 in that channel.
    const Case cases[] = {{kTexFormatRGBA32Bit, 0.003f, true, true}, {kTexFormatARGB32Bit, 0.003f, true, true},
                          {kTexFormatBGRA32Bit, 0.003f, true, true}, {kTexFormatRGB24Bit, 0.003f, true, false},
                          {kTexFormatBGR24Bit, 0.003f, true, false}, {kTexFormatRGB16Bit, 0.02f, true, false},
                          {kTexFormatARGB16Bit, 0.04f, true, true},  {kTexFormatRGBA16Bit, 0.04f, true, true},
                          {kTexFormatRGBAHalf, 0.001f, true, true},  {kTexFormatRGBAFloat, 0.0f, true, true},
                          {kTexFormatARGBFloat, 0.0f, true, true},   {kTexFormatRGFloat, 0.0f, true, false},
                          {kTexFormatRFloat, 0.0f, false, false},    {kTexFormatRHalf, 0.001f, false, false},
                          {kTexFormatRGBFloat, 0.0f, true, false}};
    for (const Case& c : cases)
    {
        // 16 bytes hold the largest pixel in the table, four 32-bit floats.
        uint8_t pixel[16] = {};
        WritePixel(pixel, colour, c.format);
        const ColorRGBAf got = ReadPixel<ColorRGBAf>(pixel, c.format);
        EXPECT_NEAR(colour.r, got.r, c.tolerance) << "format " << c.format;
        EXPECT_NEAR(c.hasGreen ? colour.g : 1.0f, got.g, c.tolerance) << "format " << c.format;
        EXPECT_NEAR(c.hasAlpha ? colour.a : 1.0f, got.a, c.tolerance) << "format " << c.format;
    }
    // Alpha8 keeps only alpha; a format without a pixel form leaves the colour as it was.
    uint8_t a8 = 0;
    WritePixel(&a8, ColorRGBA32(1, 2, 3, 77), kTexFormatAlpha8);
    EXPECT_TRUE(ColorRGBA32(255, 255, 255, 77) == ReadPixel<ColorRGBA32>(&a8, kTexFormatAlpha8));
    ColorRGBA32 untouched(9, 9, 9, 9);
    const uint8_t block[8] = {};
    ReadPixelImpl(block, kTexFormatDXT1RGB, untouched);
    EXPECT_TRUE(ColorRGBA32(9, 9, 9, 9) == untouched);
}

TEST(ImagePixels, TextureWrapRepeatsOrClamps)
{
    // Mode 0 repeats. In C++ -1 % 4 is -1, so negative remainders need the size added to give 3.
    // Mode 1 clamps to 0 and size - 1. A size of 0 must give 0 in both modes: repeating would
    // divide by zero, and clamping to the last texel would give -1.
    EXPECT_EQ(3, TextureWrap(-1, 4, 0));
    EXPECT_EQ(1, TextureWrap(9, 4, 0));
    EXPECT_EQ(0, TextureWrap(5, 0, 0));
    EXPECT_EQ(3, TextureWrap(9, 4, 1));
    EXPECT_EQ(0, TextureWrap(-2, 4, 1));
    EXPECT_EQ(0, TextureWrap(2, 0, 1));
}
