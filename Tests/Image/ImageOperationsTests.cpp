// Pixel and block access over plain and block-compressed data, bilinear samples, mip chains of
// 2D and 3D images, premultiplied alpha, and the atlas layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/ImageOperations.h"
#include "Runtime/Graphics/Image/TextureAtlas.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Support/LogCapture.h"

namespace
{
// A DXT1 block of one colour index per pixel: c0 red, c1 blue, indices given row by row.
void PutDXT1Block(uint8_t* block, const uint8_t rows[4])
{
    // Colours are 5:6:5 values, so 0xF800 is full red and 0x001F full blue. Keeping c0 above c1
    // selects the DXT1 mode with four opaque colours; swapping them would turn index 3 into
    // transparent black. memcpy stores the host's byte order, which matches the format on a
    // little-endian machine.
    const uint16_t red = 0xF800, blue = 0x001F;
    memcpy(block, &red, 2);
    memcpy(block + 2, &blue, 2);
    memcpy(block + 4, rows, 4);
}
} // namespace

TEST(ImagePixelAccess, CompressedReadsDecodeTheBlocksConcerned)
{
    // 8x8 DXT1: 2x2 blocks. Block (1, 1) has index 1 (blue) only at its texel (1, 2).
    std::vector<uint8_t> data(32, 0);
    // A row byte holds four 2-bit indices, the lowest bits for the leftmost texel, so 1 << 2 gives
    // texel 1 of row 2 the index 1. In block 3, which starts at pixel (4, 4), that is image pixel
    // (4 + 1, 4 + 2) = (5, 6).
    const uint8_t plain[4] = {0, 0, 0, 0}, marked[4] = {0, 0, 1 << 2, 0};
    for (int b = 0; b < 4; ++b)
        PutDXT1Block(&data[b * 8], b == 3 ? marked : plain);
    EXPECT_TRUE(ColorRGBA32(0, 0, 255, 255) == GetImagePixel<ColorRGBA32>(data.data(), 8, 8, kTexFormatDXT1RGB, 1, 5, 6));
    EXPECT_TRUE(ColorRGBA32(255, 0, 0, 255) == GetImagePixel<ColorRGBA32>(data.data(), 8, 8, kTexFormatDXT1RGB, 1, 1, 6));
    // Mode 0 repeats: 13 wraps to 13 - 8 = 5 and -2 to -2 + 8 = 6, which is the blue texel again.
    // The reads above pass mode 1, where coordinates inside the image stay as they are.
    EXPECT_TRUE(ColorRGBA32(0, 0, 255, 255) == GetImagePixel<ColorRGBA32>(data.data(), 8, 8, kTexFormatDXT1RGB, 0, 13, -2)) << "wrapped";

    ColorRGBA32 block[4];
    // The result is packed row by row at the rectangle's own width: block[0] is (4, 5), block[1]
    // is (5, 5), block[2] is (4, 6) and block[3] is (5, 6).
    ASSERT_TRUE(GetImagePixelBlock(data.data(), 8, 8, kTexFormatDXT1RGB, 4, 5, 2, 2, block));
    EXPECT_TRUE(ColorRGBA32(0, 0, 255, 255) == block[3]) << "(5, 6) is the last of the 2x2 rectangle at (4, 5)";
    EXPECT_TRUE(ColorRGBA32(255, 0, 0, 255) == block[2]);
    EXPECT_TRUE(ColorRGBA32(255, 0, 0, 255) == block[0]);

    // The log is not cleared again in this test, so its counts add up: one message from the ATC
    // read, then a second from the refused PVRTC rectangle. The whole-image PVRTC read between
    // them must add none.
    LogCapture log;
    // Formats that cannot be read give white and the get-pixel message.
    const ColorRGBAf white = GetImagePixel<ColorRGBAf>(data.data(), 8, 8, kTexFormatATC4RGB, 0, 0, 0);
    EXPECT_EQ(1.0f, white.r);
    EXPECT_EQ(1u, log.Count("Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf"));
    // PVRTC only as a whole image.
    std::vector<uint8_t> pvrtc(8 * 8 / 2, 0);
    std::vector<ColorRGBAf> whole(64);
    EXPECT_TRUE(GetImagePixelBlock(pvrtc.data(), 8, 8, kTexFormatPVRTC4RGB, 0, 0, 8, 8, whole.data()));
    EXPECT_FALSE(GetImagePixelBlock(pvrtc.data(), 8, 8, kTexFormatPVRTC4RGB, 0, 0, 4, 4, whole.data()));
    EXPECT_EQ(2u, log.Count("Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf"));
}

TEST(ImagePixelAccess, NarrowBlockLevelsReadTheirOwnBlockRows)
{
    // 4 x 8 DXT1: one block across, so the block size equals the width. The upper block is blue.
    std::vector<uint8_t> data(16, 0);
    // 0x55 is 01 01 01 01 in binary: index 1, blue, for all four texels of a row.
    const uint8_t red[4] = {0, 0, 0, 0}, blue[4] = {0x55, 0x55, 0x55, 0x55};
    PutDXT1Block(&data[0], red);
    PutDXT1Block(&data[8], blue);
    std::vector<ColorRGBA32> upper(16);
    // Rows 4 to 7 are exactly the second block, at byte 8. A reader that skipped block rows
    // because the rectangle is as wide as one block would return the red block here.
    ASSERT_TRUE(GetImagePixelBlock(data.data(), 4, 8, kTexFormatDXT1RGB, 0, 4, 4, 4, upper.data()));
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(ColorRGBA32(0, 0, 255, 255) == upper[i]) << i;
    // The sample lands at (0.5 x 4, 0.75 x 8) = (2, 6) with no fraction, and its right and upper
    // neighbours (3, 6), (2, 7) and (3, 7) are in the blue block too, so no red can mix in.
    const ColorRGBAf sample = GetImagePixelBilinear(data.data(), 4, 8, kTexFormatDXT1RGB, 1, 0.5f, 0.75f);
    EXPECT_FLOAT_EQ(0.0f, sample.r);
    EXPECT_FLOAT_EQ(1.0f, sample.b);
    EXPECT_TRUE(ColorRGBA32(255, 0, 0, 255) == GetImagePixel<ColorRGBA32>(data.data(), 4, 8, kTexFormatDXT1RGB, 1, 3, 3));
}

TEST(ImagePixelAccess, ETCLevelsShortOfWholeBlocksReadOnlyTheirBytes)
{
    // A 6 x 6 ETC level holds fewer bytes than its 2 x 2 blocks (the size rule counts pixels): the
    // reads decode what it holds and zeros for the rest. The levels are copied into exact-size
    // buffers, so a read past them is a memory fault.
    const struct
    {
        // At 4 bits a pixel 6 x 6 takes 36 / 2 = 18 bytes, while four 8-byte blocks take 32.
        // ETC2RGBA doubles both: 36 stored against four 16-byte blocks, 64. The third block is
        // therefore cut short and the fourth has no stored bytes.
        TextureFormat format;
        size_t stored;
        size_t whole;
    } cases[] = {{kTexFormatETC4RGB, 18, 32}, {kTexFormatETC2RGB, 18, 32}, {kTexFormatETC2RGBA, 36, 64}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        ASSERT_EQ(c.stored, CalculateImageSize(6, 6, c.format));
        std::vector<uint8_t> blocks(c.whole, 0);
        // The factor is odd, so the byte values do not repeat within a level, and a block read
        // from the wrong offset shows up as a difference. Bytes from c.stored on stay zero, as the
        // readers must assume them.
        for (size_t i = 0; i < c.stored; ++i)
            blocks[i] = (uint8_t)(0x35 * i + 7);
        std::vector<uint32_t> words(c.whole / 4), expected(64);
        memcpy(words.data(), blocks.data(), c.whole);
        // The reference decodes the complete blocks into 8 x 8 pixels, so nothing is clipped. Its
        // rows are 8 pixels long, which is why at() multiplies y by 8, whereas the 6 x 6 result
        // below uses y * 6.
        ASSERT_TRUE(DecompressNativeTextureFormat(c.format, 6, 6, words.data(), 8, 8, expected.data()));
        auto at = [&](int x, int y) {
            const uint8_t* b = reinterpret_cast<const uint8_t*>(&expected[(size_t)y * 8 + x]);
            return ColorRGBA32(b[0], b[1], b[2], b[3]);
        };
        const std::unique_ptr<uint8_t[]> level(new uint8_t[c.stored]);
        memcpy(level.get(), blocks.data(), c.stored);

        std::vector<ColorRGBA32> all(36);
        ASSERT_TRUE(GetImagePixelBlock(level.get(), 6, 6, c.format, 0, 0, 6, 6, all.data()));
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                ASSERT_TRUE(at(x, y) == all[y * 6 + x]) << x << ", " << y;
        EXPECT_TRUE(at(5, 5) == GetImagePixel<ColorRGBA32>(level.get(), 6, 6, c.format, 1, 5, 5));
        // Pixel (5, 5) belongs to the fourth block, which lies wholly beyond the stored bytes. The
        // expected colour is thus what a block of zeros decodes to, not necessarily black.
        ColorRGBA32 corner[4];
        ASSERT_TRUE(GetImagePixelBlock(level.get(), 6, 6, c.format, 4, 4, 2, 2, corner));
        EXPECT_TRUE(at(5, 5) == corner[3]);

        // This compares all 64 pixels, including columns and rows 6 and 7 that the 6 x 6 level
        // does not cover. Passing c.stored tells the decoder where the real bytes end.
        std::vector<uint32_t> decoded(64, 0);
        ASSERT_TRUE(DecompressStoredTextureLevel(c.format, 6, 6, level.get(), c.stored, 8, 8, decoded.data()));
        EXPECT_EQ(expected, decoded);

        // The padded copy of an upload: whole blocks, the missing bytes zero.
        std::vector<uint8_t> padded(c.whole, 0xCD);
        BlitCopyCompressedImage(c.format, level.get(), 6, 6, padded.data(), 8, 8, true);
        EXPECT_EQ(blocks, padded);
    }
}

TEST(ImagePixelAccess, BlockChecksLogOneReasonAndWriteNothing)
{
    LogCapture log;
    // Every byte is 7 so that a stray write shows up: the refused writes below carry colours of 0,
    // and the buffer is compared with all sevens once they are done.
    std::vector<uint8_t> rgba(8 * 8 * 4, 7);
    std::vector<ColorRGBAf> out(64 * 64);
    struct Case
    {
        int x, y, w, h;
        const char* message;
    };
    // The second case breaks both edges, -1 < 0 and -1 + 10 = 9 > 8, and expects the far-edge
    // message alone. This pins the order of the checks: the far edge is tested before the near
    // one, and the first failure ends the call.
    const Case reads[] = {
        {0, 0, 0, 2, "Width and height must be positive"},
        {-1, 0, 10, 2, "Texture rectangle is out of bounds (-1 + 10 > 8)"},
        {-1, 0, 2, 2, "Texture rectangle is out of bounds (-1 < 0)"},
        {0, -3, 2, 2, "Texture rectangle is out of bounds (-3 < 0)"},
        {0, 7, 2, 2, "Texture rectangle is out of bounds (7 + 2 > 8)"},
    };
    for (const Case& c : reads)
    {
        log.Messages().clear();
        EXPECT_FALSE(GetImagePixelBlock(rgba.data(), 8, 8, kTexFormatRGBA32Bit, c.x, c.y, c.w, c.h, out.data())) << c.message;
        // ASSERT is needed here because the next line streams Messages()[0], which does not exist
        // when the log is empty.
        ASSERT_EQ(1u, log.Size()) << c.message;
        EXPECT_EQ(1u, log.Count(c.message)) << log.Messages()[0];
    }
    const std::vector<ColorRGBAf> colors(16, ColorRGBAf(0, 0, 0, 0));
    // The values aim at integer overflow. 65536 x 65536 is 2^32, which becomes 0 in 32 bits and
    // would pass a check against 16 colours; 0x7FFFFFFF + 1 leaves the int range and could turn
    // negative, below the height of 8. The 4 x 4 case needs exactly the 16 colours given, so it
    // passes the size check and fails on 6 + 4 = 10 > 8.
    const Case writes[] = {
        {0, 0, 65536, 65536, "Array size must be at least width*height"},
        {0, 0, 5, 5, "Array size must be at least width*height"},
        {0, 0, -1, 1, "Width and height must be positive"},
        {6, 0, 4, 4, "Texture rectangle is out of bounds"},
        {0, 0x7FFFFFFF, 1, 1, "Texture rectangle is out of bounds"},
    };
    for (const Case& c : writes)
    {
        log.Messages().clear();
        EXPECT_FALSE(SetImagePixelBlock(rgba.data(), 8, 8, kTexFormatRGBA32Bit, c.x, c.y, c.w, c.h, 16, colors.data())) << c.message;
        EXPECT_EQ(1u, log.Count(c.message)) << c.message;
    }
    log.Messages().clear();
    // BGRA32 is in the list of readable formats but not in the list of writable ones, so a valid
    // rectangle with enough colours is still refused.
    EXPECT_FALSE(SetImagePixelBlock(rgba.data(), 8, 8, kTexFormatBGRA32Bit, 0, 0, 2, 2, 16, colors.data()));
    EXPECT_EQ(1u, log.Count("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats"));
    EXPECT_EQ(std::vector<uint8_t>(8 * 8 * 4, 7), rgba) << "nothing was written";

    // A good write lands at its rectangle, rows from the bottom.
    std::vector<ColorRGBAf> two = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1)};
    // The rectangle is one pixel wide and two high, so the second colour goes up a row instead of
    // to the right: red at byte (4 x 8 + 3) x 4 = 140, and green's own channel at (5 x 8 + 3) x 4
    // + 1 = 173.
    ASSERT_TRUE(SetImagePixelBlock(rgba.data(), 8, 8, kTexFormatRGBA32Bit, 3, 4, 1, 2, 2, two.data()));
    EXPECT_EQ(255, rgba[(4 * 8 + 3) * 4 + 0]);
    EXPECT_EQ(255, rgba[(5 * 8 + 3) * 4 + 1]);
    ColorRGBA32 read[2];
    ASSERT_TRUE(GetImagePixelBlock(rgba.data(), 8, 8, kTexFormatRGBA32Bit, 3, 4, 1, 2, read));
    EXPECT_TRUE(ColorRGBA32(0, 255, 0, 255) == read[1]);
}

TEST(ImagePixelAccess, BilinearSamplesSitOnTexelCorners)
{
    // Row 0 is 0, 200 and row 1 is 100, 50. With v = 0 the upper row has no weight, so the
    // expected values come from row 0 alone.
    const uint8_t row[2 * 2] = {0, 200, 100, 50}; // Alpha8 2x2
    const ColorRGBAf atZero = GetImagePixelBilinear(row, 2, 2, kTexFormatAlpha8, 1, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(0.0f, atZero.a);
    // u x width = 0.25 x 2 = 0.5, halfway from texel 0 to texel 1: (0 + 200) / 2 = 100. No
    // half-texel shift is applied; with one, this u would return texel 0 itself.
    const ColorRGBAf between = GetImagePixelBilinear(row, 2, 2, kTexFormatAlpha8, 1, 0.25f, 0.0f);
    EXPECT_NEAR(100.0f / 255.0f, between.a, 1e-5f);
    // Repeat wrapping of the right neighbour past the edge.
    const ColorRGBAf wrapped = GetImagePixelBilinear(row, 2, 2, kTexFormatAlpha8, 0, 0.75f, 0.0f);
    EXPECT_NEAR(100.0f / 255.0f, wrapped.a, 1e-5f);
}

TEST(ImageMipMaps, TwoDAndVolumeChainsInPlace)
{
    // 4x4 RGBA32: 2x2 then 1x1 through the bilinear blit.
    std::vector<uint8_t> chain(CalculateImageMipMapSize(4, 4, kTexFormatRGBA32Bit) + 16, 0);
    for (int i = 0; i < 64; ++i)
        chain[i] = (uint8_t)(i < 32 ? 40 : 200);
    CreateMipMap(chain.data(), 4, 4, 1, kTexFormatRGBA32Bit);
    EXPECT_EQ(40, chain[64]) << "level 1, bottom row from the bottom half";
    EXPECT_EQ(200, chain[64 + 8]) << "level 1, top row";
    EXPECT_EQ(120, chain[64 + 16]) << "level 2 averages both halves";

    // 4x4x3 volume: 2x2x1 from slices 0 and 1 (slice 2 unused), then 1x1x1.
    const size_t slice = 4 * 4 * 4;
    // A depth of 3 halves to 1, so level 1 is a single 16-byte slice at slice * 3, followed by the
    // 4-byte last level. Each texel averages slices 0 and 1, (10 + 30) / 2 = 20; the 250 in slice
    // 2 would pull the result far above that if it were read.
    std::vector<uint8_t> volume(slice * 3 + 2 * 2 * 4 + 4 + 16, 0);
    memset(volume.data(), 10, slice);
    memset(volume.data() + slice, 30, slice);
    memset(volume.data() + slice * 2, 250, slice);
    CreateMipMap(volume.data(), 4, 4, 3, kTexFormatRGBA32Bit);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(20, volume[slice * 3 + i]) << i;
    EXPECT_EQ(20, volume[slice * 3 + 16]);

    // Half volumes average through floats.
    std::vector<uint16_t> halves(2 * 2 * 2 + 1 + 8, 0);
    for (int i = 0; i < 4; ++i)
        halves[i] = FloatToHalf(1.0f);
    for (int i = 4; i < 8; ++i)
        halves[i] = FloatToHalf(3.0f);
    CreateMipMap(reinterpret_cast<uint8_t*>(halves.data()), 2, 2, 2, kTexFormatRHalf);
    EXPECT_EQ(2.0f, HalfToFloat(halves[8]));
}

// Four-byte levels of any side, halved or not, give the bytes the bilinear blit gives level by
// level: the quick halving of even sides may not round differently, mix channels or miss a
// row's last pixels.
TEST(ImageMipMaps, FourByteChainsEqualTheBilinearBlitLevelByLevel)
{
    struct Case
    {
        int width, height;
        TextureFormat format;
    };
    // The sizes cover different paths: 16 x 16 stays even down to 1 x 1, 22 x 10 turns odd on the
    // way (11 x 5, 5 x 2, 2 x 1), 12 x 5 and 7 x 14 start with an odd side, and 2 x 32 reaches a
    // width of 1 while its height still has to be halved.
    const Case cases[] = {{16, 16, kTexFormatRGBA32Bit}, {64, 8, kTexFormatARGB32Bit}, {22, 10, kTexFormatBGRA32Bit},
                          {2, 32, kTexFormatRGBA32Bit},  {12, 5, kTexFormatRGBA32Bit}, {7, 14, kTexFormatARGB32Bit}};
    uint32_t seed = 7u;
    for (const Case& c : cases)
    {
        const size_t bytes = CalculateImageMipMapSize(c.width, c.height, c.format);
        std::vector<uint8_t> chain(bytes + 16, 0);
        for (size_t i = 0; i < (size_t)c.width * c.height * 4; ++i)
        {
            // A fixed seed repeats the same bytes on each run, so a failure can be reproduced. The
            // top byte is used because the low bits of such a generator, taken modulo 2^32, repeat
            // after short periods.
            seed = seed * 1664525u + 1013904223u;
            chain[i] = (uint8_t)(seed >> 24);
        }
        // The copy must be taken before CreateMipMap runs: both buffers then start from the same
        // level 0 and zeros after it.
        std::vector<uint8_t> expected = chain;
        int w = c.width, h = c.height;
        uint8_t* level = expected.data();
        while (w > 1 || h > 1)
        {
            // A side stops at 1 while the other goes on halving, and odd sides round down, for
            // example 11 to 5. These sizes must match the ones CreateMipMap uses, or all later
            // offsets differ.
            const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
            uint8_t* next = level + (size_t)w * h * 4;
            ImageReference to(nw, nh, nw * 4, c.format, next);
            to.BlitImage(ImageReference(w, h, w * 4, c.format, level), ImageReference::kBlitBilinearScale);
            level = next;
            w = nw;
            h = nh;
        }
        CreateMipMap(chain.data(), c.width, c.height, 1, c.format);
        for (size_t i = 0; i < bytes; ++i)
            if (chain[i] != expected[i])
            {
                ADD_FAILURE() << c.width << "x" << c.height << " format " << c.format << ": byte " << i << " is "
                              << (int)chain[i] << ", the blit gives " << (int)expected[i];
                // One report per case is enough, since a wrong byte feeds the smaller levels after
                // it. ADD_FAILURE does not end the test, so the remaining sizes still run.
                break;
            }
    }
}

TEST(ImagePixelAccess, PremultiplyOnlyThe32BitLayouts)
{
    LogCapture log;
    uint8_t rgba[4] = {200, 100, 50, 128};
    // Each colour becomes colour x alpha / 255: 200 x 128 / 255 = 100.4, stored as 100. Alpha
    // itself stays 128. In the ARGB pixel below, alpha is byte 0, so the same red is found at byte
    // 1.
    Premultiply(rgba, kTexFormatRGBA32Bit, 1);
    EXPECT_EQ(100, rgba[0]);
    EXPECT_EQ(50, rgba[1]);
    EXPECT_EQ(25, rgba[2]);
    EXPECT_EQ(128, rgba[3]);
    uint8_t argb[4] = {128, 200, 100, 50};
    Premultiply(argb, kTexFormatARGB32Bit, 1);
    EXPECT_EQ(100, argb[1]);
    uint8_t rgb[3] = {1, 2, 3};
    Premultiply(rgb, kTexFormatRGB24Bit, 1);
    EXPECT_EQ(1u, log.Count("Unsupported"));
    EXPECT_EQ(1, rgb[0]);
}

TEST(TextureAtlasLayout, SizesGrowAndRectanglesAreFractions)
{
    AtlasLayout layout;
    // Four 64-pixel squares fill 128 x 128 exactly, so each rectangle is 64 / 128 = 0.5 of a side.
    // The corners are sorted before the comparison because the test does not fix which texture
    // gets which quarter.
    ASSERT_TRUE(PackTextureAtlasLayout(2048, {{64, 64}, {64, 64}, {64, 64}, {64, 64}}, 0, false, layout));
    EXPECT_EQ(128, layout.width);
    EXPECT_EQ(128, layout.height);
    std::vector<std::pair<float, float>> corners;
    for (const Rectf& r : layout.rects)
    {
        EXPECT_FLOAT_EQ(0.5f, r.width);
        EXPECT_FLOAT_EQ(0.5f, r.height);
        corners.push_back({r.x, r.y});
    }
    std::sort(corners.begin(), corners.end());
    EXPECT_EQ((std::vector<std::pair<float, float>>{{0, 0}, {0, 0.5f}, {0.5f, 0}, {0.5f, 0.5f}}), corners);

    // 300 needs a width of 512. The height comes out as 512 as well, although 256 rows would hold
    // the 200.
    ASSERT_TRUE(PackTextureAtlasLayout(2048, {{300, 200}}, 0, false, layout));
    EXPECT_EQ(512, layout.width);
    EXPECT_EQ(512, layout.height);
    EXPECT_EQ(0, layout.x[0]);
    EXPECT_EQ(0, layout.y[0]);

    // Larger than the maximum: halved first, and the set can no longer be copied block-wise.
    ASSERT_TRUE(PackTextureAtlasLayout(256, {{1024, 64}}, 0, true, layout));
    EXPECT_EQ(256, layout.sizes[0].width);
    EXPECT_TRUE(layout.resized);
    // Too many for the maximum: shrunk until they fit.
    ASSERT_TRUE(PackTextureAtlasLayout(64, {{64, 64}, {64, 64}}, 0, false, layout));
    EXPECT_EQ(64, layout.width);
    EXPECT_LE(layout.sizes[0].width, 32);
    EXPECT_TRUE(layout.resized);

    // No pixels at all: no atlas, rather than a division by a width of 0.
    EXPECT_FALSE(PackTextureAtlasLayout(2048, {{0, 0}, {0, 5}}, 0, false, layout));
    EXPECT_FALSE(PackTextureAtlasLayout(2048, {}, 0, false, layout));

    // Padding: a split leaves the padding after each texture along the split axis.
    ASSERT_TRUE(PackTextureAtlasLayout(2048, {{30, 30}, {30, 30}}, 2, false, layout));
    // The second texture starts 30 + 2 = 32 pixels after the first. Either axis is accepted, since
    // the split may place them side by side or one above the other.
    const int gapX = std::abs(layout.x[1] - layout.x[0]), gapY = std::abs(layout.y[1] - layout.y[0]);
    EXPECT_TRUE(gapX == 32 || gapY == 32) << gapX << " " << gapY;
}

TEST(ImageColourTransforms, FloatAndPackedTransformsAndDecodeValues)
{
    // ARGBFloat pixels: black, and a bright colour.
    float pixels[2 * 4] = {0.7f, 0.0f, 0.0f, 0.0f, 0.3f, 0.8f, 0.5f, 0.2f};
    ImageReference image(2, 1, 32, kTexFormatARGBFloat, pixels);
    float ldr[8];
    // The conversions change pixels in place, so the copy is taken before the RGBM conversion
    // overwrites the original. Channel order is alpha, red, green, blue: ldr[4] is the second
    // pixel's alpha, and ldr[5] its red, 0.8 / 2 = 0.4.
    memcpy(ldr, pixels, sizeof(ldr));
    ImageReference ldrImage(2, 1, 32, kTexFormatARGBFloat, ldr);
    ConvertImageToDoubleLDR(ldrImage);
    EXPECT_EQ(0.0f, ldr[4]);
    EXPECT_FLOAT_EQ(0.4f, ldr[5]);
    ConvertImageToRGBM(image);
    // Alpha is replaced by the multiplier, so the 0.7 is gone. Even black gets a multiplier above
    // zero, rounded up to a whole 255th.
    EXPECT_FLOAT_EQ(std::ceil(std::pow(GammaToLinearSpace(0.099999994f), 0.45454544f) * 51.0f) / 255.0f, pixels[0]) << "black's multiplier";
    EXPECT_EQ(0.0f, pixels[1]);
    for (int c = 0; c < 8; ++c)
        EXPECT_LE(pixels[c], 1.0f);
    float roundTrip[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    ImageReference srgb(1, 1, 16, kTexFormatARGBFloat, roundTrip);
    SRGB_GammaToLinear(srgb);
    EXPECT_EQ(1.0f, roundTrip[0]) << "alpha untouched";
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.5f), roundTrip[1]);
    SRGB_LinearToGamma(srgb);
    EXPECT_NEAR(0.5f, roundTrip[1], 1e-5f);

    // 32-bit packed transforms follow the format's layout.
    uint8_t argb[4] = {128, 100, 200, 10}; // ARGB32: alpha first
    // The scale is alpha times the range, 128 x 5 = 640, and results are cut to whole numbers: 100
    // x 640 / 255 = 250.98 gives 250, and 200 x 640 / 255 = 501 is held at 255. Alpha then has no
    // further use as a multiplier and becomes 255.
    DecodeRGBM(1, 1, argb, 4, kTexFormatARGB32Bit, 5);
    EXPECT_EQ(255, argb[0]);
    EXPECT_EQ(250, argb[1]) << "100 x 640 / 255";
    EXPECT_EQ(255, argb[2]) << "clamped";
    EXPECT_EQ(25, argb[3]);
    uint8_t rgba[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    SetAlphaChannel(2, 1, rgba, 8, kTexFormatRGBA32Bit, 99);
    EXPECT_EQ(99, rgba[3]);
    EXPECT_EQ(99, rgba[7]);
    SetAlphaToRedChannel(2, 1, rgba, 8, kTexFormatRGBA32Bit);
    EXPECT_EQ(1, rgba[3]);
    EXPECT_EQ(5, rgba[7]);
    EXPECT_EQ(0, XenonToNormalSRGBTexture(0));
    EXPECT_EQ(255, XenonToNormalSRGBTexture(255));
    uint8_t xenon[4] = {255, 0, 255, 77};
    XenonToNormalSRGBTexture(1, 1, xenon, 4, kTexFormatRGBA32Bit);
    EXPECT_EQ(77, xenon[3]);
    EXPECT_EQ(255, xenon[0]);

    // Normal maps: x from alpha, y from green; a length just past 1 gives z = 0, not a NaN.
    uint8_t normals[8] = {0, 128, 0, 128, 9, 128, 9, 255};
    ConvertDXT5nmNormalMapToPlain(normals, 2);
    EXPECT_EQ(128, normals[0]);
    EXPECT_EQ(128, normals[1]);
    EXPECT_EQ(254, normals[2]) << "x = y = 0 (almost): z = 1";
    EXPECT_EQ(255, normals[3]);
    EXPECT_EQ(255, normals[4]);
    EXPECT_EQ(0, normals[6]);

    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.5f) * 34.493244f, GetTextureDecodeValuesWithIntensity(2, 1, 0.5f).x);
    // With 0 as the second argument the intensity is only multiplied, by a factor chosen by the
    // first: 1.5 x 1, 1.5 x 2 and 0.5 x 5. With 1, as in the line above, it goes through
    // GammaToLinearSpace first.
    EXPECT_FLOAT_EQ(1.5f, GetTextureDecodeValuesWithIntensity(0, 0, 1.5f).x);
    EXPECT_FLOAT_EQ(3.0f, GetTextureDecodeValuesWithIntensity(1, 0, 1.5f).x);
    EXPECT_FLOAT_EQ(2.5f, GetTextureDecodeValuesWithIntensity(5, 0, 0.5f).x);
}

TEST(ImageSizes, DXT1BlocksBecomeOpaqueDXT5Blocks)
{
    uint8_t dxt1[2 * 8];
    for (int i = 0; i < 16; ++i)
        dxt1[i] = (uint8_t)(i + 1);
    std::vector<uint8_t> dxt5(4 * 16, 0xAB); // an 8x8 destination of 2x2 blocks
    // The source is 8 x 4, two 8-byte blocks. Each becomes 16 bytes, an alpha half and then the
    // colour half copied unchanged, so the colours are found at offsets 8 and 24. The
    // destination's second block row starts at byte 32 and has no source.
    BlitCopyCompressedDXT1ToDXT5(dxt1, 8, 4, dxt5.data(), 8, 8);
    std::vector<uint32_t> decoded(8 * 8, 0);
    std::vector<uint32_t> words(dxt5.size() / 4);
    memcpy(words.data(), dxt5.data(), dxt5.size());
    DecompressDXT5(2, 1, 8, words.data(), decoded.data());
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(255, reinterpret_cast<const uint8_t*>(&decoded[i])[3]) << i;
    EXPECT_EQ(0, memcmp(dxt5.data() + 8, dxt1, 8));
    EXPECT_EQ(0, memcmp(dxt5.data() + 24, dxt1 + 8, 8));
    EXPECT_EQ(0xAB, dxt5[32]) << "the second block row is not written";
}
