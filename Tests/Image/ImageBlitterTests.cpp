// The software blitter: row loops (remaps, scalers, fills, swaps), the blit modes over images,
// the float path, clearing, flipping, placement at an offset, and the rounding half.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <stb/stb_image_resize.h>

#include "Runtime/Graphics/Image/Half.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/ImageBlitter.h"
#include "Support/LogCapture.h"

namespace
{
using namespace prcore;

// Sends one pixel through the row loop for the pair and returns the written bytes as one number.
// The output starts at zero, so the bytes a narrower layout leaves alone compare as zero and an
// overlong write shows up. The pair must have a loop of its own: the lookup answers null for pairs
// such as 5 to 5 or 3 to 8, and the pointer is called at once.
uint32_t RunRemap(TextureFormat from, TextureFormat to, uint32_t pixel)
{
    uint32_t out = 0;
    InnerInfo info = {};
    info.src = &pixel;
    info.dest = &out;
    info.count = 1;
    GetIntegerBlitter(from, to, 0)(&info);
    return out;
}

// Builds the value whose bytes lie in memory in the order given, so the 32-bit layouts in the
// table read in memory order. On a little-endian machine Bytes(1, 2, 3, 4) is 0x04030201.
uint32_t Bytes(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    const uint8_t b[4] = {b0, b1, b2, b3};
    uint32_t v;
    memcpy(&v, b, 4);
    return v;
}

// A w x h image whose pixels are a function of their position.
Image Pattern(int w, int h, TextureFormat format)
{
    // Red and alpha vary with both x and y, green with x alone and blue with y alone, so a pixel
    // taken from the wrong column or row is likely to differ. Red wraps modulo 256: at x = 12, y =
    // 0 it is 444 - 256 = 188.
    Image image(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            WritePixel(image.GetRowPtr(y) + x * GetBytesFromTextureFormat(format),
                       ColorRGBA32((uint8_t)(x * 37 + y * 11), (uint8_t)(200 - x * 13), (uint8_t)(y * 29 + 5), (uint8_t)(255 - x * 7 - y)), format);
    return image;
}
} // namespace

// Two rules are checked by number. Narrowing drops the low bits: 0x0F has a zero top nibble, so it
// becomes colour 0 in ARGB4444. Widening repeats the top bits below the value: red 16 in five bits
// becomes 16 << 3 | 16 >> 2 = 132, so 128 does not survive the trip to RGB565 and back.
TEST(PixelRowLoops, RemapsKeepTopBitsAndWidenByReplication)
{
    struct Case
    {
        const char* what;
        TextureFormat from, to;
        uint32_t in, out;
    };
    const TextureFormat L8 = kTexFormatLayoutLuminance8, ABGR = kTexFormatLayoutABGR;
    // First case traced: each colour nibble is 8, binary 1000. Repeating its top bits gives 10001
    // = 17 in five bits and 100010 = 34 in six, and 17 << 11 | 34 << 5 | 17 is 0x8C51. In the
    // luminance cases red, green and blue alone give 76, 149 and 29, which add up to the 254
    // expected of white.
    const Case cases[] = {
        {"ARGB4444 to RGB565 widens 4 to 5 and 6 bits", 2, 7, 0x0888, 0x8C51},
        {"ARGB4444 red only", 2, 7, 0x0F00, 0xF800},
        {"white to luminance stays below 255", 3, L8, 0xFFFFFF, 254},
        {"grey 128 to luminance", 3, L8, 0x808080, 127},
        {"red to luminance", 3, L8, 0x0000FF, 76},
        {"green to luminance", 3, L8, 0x00FF00, 149},
        {"blue to luminance", 3, L8, 0xFF0000, 29},
        {"alpha 8 to ARGB32 is black with alpha", 1, 5, 0x80, Bytes(0x80, 0, 0, 0)},
        {"RGB565 white", 7, 5, 0xFFFF, 0xFFFFFFFF},
        {"RGB565 0x0841", 7, 5, 0x0841, Bytes(0xFF, 0x08, 0x08, 0x08)},
        {"ARGB32 to RGB565", 5, 7, Bytes(0xFF, 0x07, 0xFF, 0x08), 0x07E1},
        {"luminance to ARGB4444 white", L8, 2, 0xFF, 0xFFFF},
        {"luminance to ARGB4444 0x0F", L8, 2, 0x0F, 0xF000},
        {"ARGB32 red 128 to RGB565", 5, 7, Bytes(255, 128, 0, 0), 16u << 11},
        {"RGB565 red 16 back to ARGB32", 7, 5, 16u << 11, Bytes(255, 132, 0, 0)},
        {"ABGR32 to ARGB32 exchanges bytes 1 and 3", ABGR, 5, Bytes(1, 2, 3, 4), Bytes(1, 4, 3, 2)},
        {"RGBA32 to ARGB32 rotates", 4, 5, Bytes(1, 2, 3, 4), Bytes(4, 1, 2, 3)},
        {"BGRA32 to ABGR32 rotates left", 14, ABGR, Bytes(1, 2, 3, 4), Bytes(4, 1, 2, 3)},
        {"RGB24 to ARGB4444 alpha 15", 3, 2, 0x10FFF0, 0xFFF1},
        {"RGBA4444 to ABGR32", 13, ABGR, 0x1234, Bytes(0x44, 0x33, 0x22, 0x11)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.out, RunRemap(c.from, c.to, c.in)) << c.what;

    // Every grey level comes out of the luminance table below itself.
    for (uint32_t v = 1; v < 256; ++v)
        EXPECT_LT(RunRemap(3, L8, v | v << 8 | v << 16), v) << v;
    // The table is indexed by channel value first and channel second; this entry is the 76 that
    // full red gives in the cases above.
    EXPECT_EQ(76, GetLuminanceTable()[255][0]);
    EXPECT_EQ(nullptr, GetIntegerBlitter(5, 5, 0)) << "no loop maps a layout to itself";
    EXPECT_EQ(nullptr, GetIntegerBlitter(3, 8, 0)) << "other pairs go through ARGB32";
}

// Runs all 81 ordered pairs of the nine layouts, equal ones included. The expected pixel is
// computed from the bytes in src, not from the original pattern, so precision lost on the way into
// the first layout does not count against the second conversion.
TEST(PixelRowLoops, EveryIntegerPairConvertsLikeThePixelCodecs)
{
    // A two-stage conversion through ARGB32 must give what reading the source pixel and writing it
    // in the destination layout gives.
    const TextureFormat formats[] = {1, 2, 3, 4, 5, 7, 8, 13, 14};
    const Image source = Pattern(7, 3, 5);
    for (TextureFormat from : formats)
        for (TextureFormat to : formats)
        {
            Image src(7, 3, from), dst(7, 3, to);
            src.BlitImage(source);
            dst.BlitImage(src);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 7; ++x)
                {
                    const uint8_t* s = src.GetRowPtr(y) + x * GetBytesFromTextureFormat(from);
                    ColorRGBA32 c = ReadPixel<ColorRGBA32>(s, from);
                    // The row loops turn an alpha-only pixel into black with that alpha, as the
                    // 0x80 case of the remap table shows. The colour the codec reads is therefore
                    // replaced by black before it is written in the destination layout.
                    if (from == kTexFormatAlpha8)
                        c = ColorRGBA32(0, 0, 0, c.a);
                    uint8_t expected[4] = {};
                    WritePixel(expected, c, to);
                    // The comparison covers the bytes of one destination pixel, at most four here,
                    // which is why a four-byte buffer holds every expected value.
                    EXPECT_EQ(0, memcmp(expected, dst.GetRowPtr(y) + x * GetBytesFromTextureFormat(to), GetBytesFromTextureFormat(to)))
                        << from << " to " << to << " at " << x << "," << y;
                }
        }
}

TEST(PixelRowLoops, ScalersTruncateAndFillsAndSwapsKeepTheirWidth)
{
    // ScaleBilinear8: half way between 0 and 255 truncates to 127, in either direction.
    const uint8_t row0[4] = {0, 255, 0, 0}, zeros[4] = {}, full[4] = {255, 255, 255, 255};
    // The 9s are markers: any that remain show where the loop stopped writing.
    uint8_t out[4] = {9, 9, 9, 9};
    InnerInfo info = {};
    info.dest = out;
    info.src = row0;
    info.src2 = row0;
    info.count = 1;
    // Positions count source pixels with 16 fractional bits, so 0x8000 lies halfway from pixel 0
    // to pixel 1 and a step of 0x10000 is one whole pixel. The row fraction is still 0, so the
    // blend is purely horizontal: 255 / 2 = 127.5, cut to 127.
    info.x = 0x8000;
    info.step = 0x10000;
    ScaleBilinear8(&info);
    EXPECT_EQ(127, out[0]);
    EXPECT_EQ(9, out[1]) << "count pixels only";
    // Now the blend is purely vertical: x sits on whole pixels, and a fraction of 0x8000 weighs
    // the zero row and the 255 row equally. The step from the first call is kept.
    info.src = zeros;
    info.src2 = full;
    info.x = 0;
    info.count = 3;
    info.fraction = 0x8000;
    ScaleBilinear8(&info);
    EXPECT_EQ(127, out[0]);
    EXPECT_EQ(127, out[2]);

    // Row fractions below one weight step leave row 0 alone in the narrow layouts.
    const uint16_t low[2] = {0x0000, 0x0000}, high[2] = {0xFFFF, 0xFFFF};
    // Starts at a non-zero value so that the zeros expected below prove that the loop wrote the
    // pixel.
    uint16_t narrow = 0x1234;
    InnerInfo n = {};
    n.dest = &narrow;
    n.src = low;
    n.src2 = high;
    n.count = 1;
    // One step of a 4-bit weight is 65536 / 16 = 4096, so 4095 still counts as weight 0. For the
    // 5-bit weights of the 565 loop the step is 2048, hence 2047 below.
    n.fraction = 4095;
    ScaleBilinear4444(&n);
    EXPECT_EQ(0, narrow);
    n.fraction = 2047;
    ScaleBilinear565(&n);
    EXPECT_EQ(0, narrow);
    // The largest fraction gives weight 31 of 32, so row 1 is never reached in full: 31 * 31 / 32
    // is cut to 30 and 63 * 31 / 32 to 61. A caller that needs row 1 exactly has to pass it as the
    // first row.
    n.fraction = 0xFFFF;
    ScaleBilinear565(&n);
    EXPECT_EQ((30u << 11) | (61u << 5) | 30u, narrow) << "5-bit weights for every field, 6-bit green too";

    // ScaleBilinear32 returns equal inputs unchanged at any weight.
    const uint32_t same[3] = {0xA1B2C3D4, 0xA1B2C3D4, 0xA1B2C3D4};
    // The last of the four positions is 0x1234 + 3 * 0x3777 = 0xB899, still below one whole pixel,
    // so every output blends pixels 0 and 1. If the weights did not add up to a whole, equal
    // inputs would come out darker; the four different bytes also reveal swapped channels.
    uint32_t wide[4] = {};
    InnerInfo w = {};
    w.dest = wide;
    w.src = same;
    w.src2 = same;
    w.count = 4;
    w.x = 0x1234;
    w.step = 0x3777;
    w.fraction = 0x9876;
    ScaleBilinear32(&w);
    for (uint32_t v : wide)
        EXPECT_EQ(0xA1B2C3D4u, v);

    // Count 0 writes nothing; 24-bit fills and swaps touch exactly three bytes per pixel.
    uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    FillMasked24(bytes, 0, 0, 0);
    // The colour is stored lowest byte first: CC, BB, AA. The FF on top has no place in a 24-bit
    // pixel, and byte 3 keeps its 4.
    FillMasked24(bytes, 1, 0xFFAABBCC, 0xFF000000);
    const uint8_t filled[8] = {0xCC, 0xBB, 0xAA, 4, 5, 6, 7, 8};
    EXPECT_EQ(0, memcmp(filled, bytes, 8));
    // Two pixels are six bytes; the seventh byte of each array is a guard that must stay on its
    // own side.
    uint8_t a[7] = {1, 2, 3, 4, 5, 6, 0xEE}, b[7] = {7, 8, 9, 10, 11, 12, 0xDD};
    SwapSpan24(a, b, 2);
    EXPECT_EQ(7, a[0]);
    EXPECT_EQ(12, a[5]);
    EXPECT_EQ(0xEE, a[6]);
    EXPECT_EQ(6, b[5]);
    // The first byte in memory becomes the lowest of the result, and the fourth, 0x11, must not
    // leak into it.
    EXPECT_EQ(0xAABBCCu, Load24("\xCC\xBB\xAA\x11"));

    EXPECT_EQ(-1, HighestBit(0));
    EXPECT_EQ(0, HighestBit(1));
    EXPECT_EQ(31, HighestBit(0x80000000u));
    // The added term fills alternate lower bits, for bit 4 the value 16 | 5 = 10101 in binary, to
    // show that set bits below the highest one do not change the answer.
    for (int bit = 0; bit < 32; ++bit)
        EXPECT_EQ(bit, HighestBit((1u << bit) | ((1u << bit) - 1) / 3)) << bit;
}

TEST(ImageBlit, ScalingModesSampleWhereTheyShould)
{
    // Mode 1 from width 4 to 2 samples columns 1 and 3.
    uint8_t row[4] = {10, 20, 30, 40};
    const ImageReference src(4, 1, 4, kTexFormatAlpha8, row);
    // Each destination pixel spans two source columns and takes the one at its centre: (0 + 0.5) *
    // 2 = 1 and (1 + 0.5) * 2 = 3.
    Image half(2, 1, kTexFormatAlpha8);
    half.BlitImage(src, ImageReference::kBlitClosestScale);
    EXPECT_EQ(20, half.GetImageData()[0]);
    EXPECT_EQ(40, half.GetImageData()[1]);
    // The same columns, whole, in the 16-, 24- and 32-bit layouts.
    for (TextureFormat f : {7, 3, 5})
    {
        const Image source = Pattern(4, 1, f);
        Image halfWidth(2, 1, f);
        halfWidth.BlitImage(source, ImageReference::kBlitClosestScale);
        const int bpp = GetBytesFromTextureFormat(f);
        EXPECT_EQ(0, memcmp(source.GetRowPtr(0) + bpp, halfWidth.GetRowPtr(0), bpp)) << f;
        EXPECT_EQ(0, memcmp(source.GetRowPtr(0) + 3 * bpp, halfWidth.GetRowPtr(0) + bpp, bpp)) << f;
    }

    // Mode 2 enlarging: the corners land exactly on the source's corners, in every layout (the
    // steps divide evenly here; truncated steps stop a fraction short otherwise).
    for (TextureFormat f : {1, 2, 3, 5, 7, 8, 13, 14, 4})
    {
        const Image source = Pattern(3, 2, f);
        // Enlarging maps last pixel to last pixel: the column step is (3 - 1) / (5 - 1) = 0.5 and
        // the row step (2 - 1) / (5 - 1) = 0.25. Both are exact in binary, so column 4 and row 4
        // land precisely on source column 2 and row 1.
        Image big(5, 5, f);
        big.BlitImage(source, ImageReference::kBlitBilinearScale);
        const int bpp = GetBytesFromTextureFormat(f);
        EXPECT_EQ(0, memcmp(source.GetRowPtr(0), big.GetRowPtr(0), bpp)) << f;
        EXPECT_EQ(0, memcmp(source.GetRowPtr(0) + 2 * bpp, big.GetRowPtr(0) + 4 * bpp, bpp)) << f;
        EXPECT_EQ(0, memcmp(source.GetRowPtr(1) + 2 * bpp, big.GetRowPtr(4) + 4 * bpp, bpp)) << f;
        EXPECT_EQ(0, memcmp(source.GetRowPtr(1), big.GetRowPtr(4), bpp)) << f;
    }

    // A destination width of 1 samples the middle of the source (position 1.5 of 4 columns).
    uint8_t wide[4] = {0, 100, 200, 250};
    Image one(1, 1, kTexFormatAlpha8);
    one.BlitImage(ImageReference(4, 1, 4, kTexFormatAlpha8, wide), ImageReference::kBlitBilinearScale);
    // Halfway between 100 and 200. With a single destination column there is no second corner to
    // map, so the centre is used instead.
    EXPECT_EQ(150, one.GetImageData()[0]);

    // Mode 0 between different sizes copies only the overlap, unscaled.
    const Image source = Pattern(4, 4, kTexFormatRGBA32Bit);
    Image part(2, 3, kTexFormatRGBA32Bit);
    part.BlitImage(source, ImageReference::kBlitCopy);
    // Eight bytes are the two RGBA pixels of the last row that both images share.
    EXPECT_EQ(0, memcmp(source.GetRowPtr(2), part.GetRowPtr(2), 8));
}

TEST(ImageBlit, ScalingWithConversionMatchesScalingThenConverting)
{
    // RGB24 to ARGB32 scales in ARGB32: the same as converting first and scaling then.
    const Image rgb = Pattern(9, 7, kTexFormatRGB24Bit);
    Image argbSource(9, 7, kTexFormatARGB32Bit);
    argbSource.BlitImage(rgb);
    // Against the 9 x 7 source, size 4 shrinks both axes (4 x 5) and size 13 enlarges both (13 x
    // 14), so each mode runs in both directions.
    for (int mode : {1, 2})
        for (int size : {4, 13})
        {
            Image direct(size, size + 1, kTexFormatARGB32Bit), reference(size, size + 1, kTexFormatARGB32Bit);
            direct.BlitImage(rgb, (ImageReference::BlitMode)mode);
            reference.BlitImage(argbSource, (ImageReference::BlitMode)mode);
            EXPECT_TRUE(direct == reference) << "mode " << mode << " size " << size;
        }
    // Shrinking RGBA4444 into ARGB32 converts the rows of the source once each and still matches.
    const Image small = Pattern(16, 16, kTexFormatRGBA16Bit);
    Image widened(16, 16, kTexFormatARGB32Bit);
    widened.BlitImage(small);
    // The row step is 15 / 4 = 3.75, so the outputs sit at source rows 0, 3.75, 7.5, 11.25 and 15.
    // Neighbouring outputs share no source row, and rows in between are skipped; rows converted
    // for one output must not be mistaken for those of the next.
    Image a(5, 5, kTexFormatARGB32Bit), b(5, 5, kTexFormatARGB32Bit);
    a.BlitImage(small, ImageReference::kBlitBilinearScale);
    b.BlitImage(widened, ImageReference::kBlitBilinearScale);
    EXPECT_TRUE(a == b);
}

TEST(ImageBlit, FloatPathConvertsAndScalesInOneFormat)
{
    LogCapture log;
    const float in[4] = {1.5f, -0.2f, 0.5f, 0.25f}; // RGBAFloat: r, g, b, a
    uint8_t argb[4];
    // Values are clamped to 0..1 and then rounded to nearest: 1.5 gives 255, -0.2 gives 0, 0.5 *
    // 255 = 127.5 gives 128 and 0.25 * 255 = 63.75 gives 64. Alpha comes first in ARGB32, so the
    // source's last float is checked in byte 0.
    ConvertPixels(in, kTexFormatRGBAFloat, argb, kTexFormatARGB32Bit, 1);
    EXPECT_EQ(64, argb[0]);
    EXPECT_EQ(255, argb[1]);
    EXPECT_EQ(0, argb[2]);
    EXPECT_EQ(128, argb[3]);

    const uint8_t white[4] = {255, 255, 255, 255};
    float back[4];
    ConvertPixels(white, kTexFormatARGB32Bit, back, kTexFormatRGBAFloat, 1);
    EXPECT_EQ(1.0f, back[0]) << "255 is exactly 1";

    const float r = 0.3f;
    uint16_t halves[4] = {};
    // Channels the source lacks are filled with one, which is 0x3C00 as a half. The value 0.3 also
    // tells the two float-to-half converters apart: its mantissa is 204.8 / 1024, which rounds to
    // 205 but would truncate to 204.
    ConvertPixels(&r, kTexFormatRFloat, halves, kTexFormatRGBAHalf, 1);
    EXPECT_EQ(half(0.3f).bits(), halves[0]);
    EXPECT_EQ(0x3C00, halves[1]);
    EXPECT_EQ(0x3C00, halves[3]);

    // Scaling between two float formats is refused; scaling into an integer format works.
    Image floats(4, 4, kTexFormatRGBAFloat);
    for (int i = 0; i < 16 * 4; ++i)
        reinterpret_cast<float*>(floats.GetImageData())[i] = 0.5f;
    Image halfImage(2, 2, kTexFormatRGBAHalf);
    halfImage.BlitImage(floats, ImageReference::kBlitBilinearScale);
    EXPECT_EQ(1u, log.Count("Bilinear floating-point blitter is not supported for different pixel formats"));
    EXPECT_EQ(0, reinterpret_cast<uint16_t*>(halfImage.GetImageData())[0]) << "the destination is unchanged";
    Image bytes(2, 2, kTexFormatARGB32Bit);
    bytes.BlitImage(floats, ImageReference::kBlitBilinearScale);
    // Byte 5 is the red of the second pixel, as each ARGB32 pixel starts with its alpha.
    EXPECT_EQ(128, bytes.GetImageData()[5]);
    // Integer into float with scaling: converted at the source's size, then scaled.
    Image up(8, 8, kTexFormatRGBAFloat);
    // The source is the same 128 everywhere, so every weighting must return 128 / 255 and the test
    // needs no sampling position.
    up.BlitImage(bytes, ImageReference::kBlitBilinearScale);
    EXPECT_NEAR(128.0f / 255.0f, reinterpret_cast<float*>(up.GetImageData())[0], 1e-6f);
    // The right neighbour of the last column is the column itself: a NaN beside it stays out.
    float rowsWithNaN[2 * 3 * 1] = {1.0f, 2.0f, NAN, 3.0f, 4.0f, NAN};
    // A stride of 12 bytes makes each row three floats, two pixels and the NaN. A NaN times a
    // weight of zero is still NaN, so merely blending it in at weight 0 would spoil the last
    // column.
    const ImageReference twoByTwo(2, 2, 12, kTexFormatRFloat, rowsWithNaN);
    Image wider(5, 3, kTexFormatRFloat);
    wider.BlitImage(twoByTwo, ImageReference::kBlitBilinearScale);
    for (int i = 0; i < 15; ++i)
        EXPECT_FALSE(std::isnan(reinterpret_cast<float*>(wider.GetImageData())[i])) << i;
    // Index 14 is the bottom right pixel of the 5 x 3 image, which lands exactly on the source's
    // last pixel.
    EXPECT_EQ(4.0f, reinterpret_cast<float*>(wider.GetImageData())[14]);
}

TEST(ImageBlit, ClearFlipAndPlacement)
{
    LogCapture log;
    Image argb4(2, 1, kTexFormatARGB16Bit);
    uint16_t* p = reinterpret_cast<uint16_t*>(argb4.GetImageData());
    p[0] = 0x1234;
    p[1] = 0xFFFF;
    // Clearing alpha alone replaces the top nibble with the top four bits of 0x80, which are 8,
    // and keeps the twelve colour bits. The white in the clear colour must not appear.
    argb4.ClearImage(ColorRGBA32(255, 255, 255, 0x80), ImageReference::kClearAlpha);
    EXPECT_EQ(0x8234, p[0]);
    EXPECT_EQ(0x8FFF, p[1]);
    Image rgb565(1, 1, kTexFormatRGB16Bit);
    // Narrowed by dropping low bits: 0xFF >> 3 = 31, 0x80 >> 2 = 32 and 0x10 >> 3 = 2. The layout
    // has no alpha field, so asking for alpha as well adds nothing.
    rgb565.ClearImage(ColorRGBA32(0xFF, 0x80, 0x10, 0), ImageReference::kClearColorAlpha);
    EXPECT_EQ((31u << 11) | (32u << 5) | 2u, *reinterpret_cast<uint16_t*>(rgb565.GetImageData()));
    Image rgb(1, 1, kTexFormatBGR24Bit);
    rgb.ClearImage(ColorRGBA32(1, 2, 3, 4), ImageReference::kClearColor);
    EXPECT_EQ(3, rgb.GetImageData()[0]);
    EXPECT_EQ(1, rgb.GetImageData()[2]);
    EXPECT_EQ(0, rgb.GetImageData()[3]) << "the spare bytes after the pixel stay";

    Image floats(2, 2, kTexFormatRGBAFloat);
    floats.ClearImage(ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(1u, log.Count("Clearing float images not supported in player"));
    EXPECT_EQ(0.0f, reinterpret_cast<float*>(floats.GetImageData())[0]);

    // An odd height keeps the middle row; every row moves whole.
    for (TextureFormat f : {kTexFormatRGB24Bit, kTexFormatRGBAHalf, kTexFormatRGBAFloat, kTexFormatAlpha8})
    {
        const Image original = Pattern(3, 3, f == kTexFormatRGBAHalf || f == kTexFormatRGBAFloat ? kTexFormatRGBA32Bit : f);
        Image flipped(3, 3, f);
        flipped.BlitImage(original);
        // The flip works in place, so the rows in their first order are copied beforehand.
        Image reference(3, 3, f);
        reference.BlitImage(flipped);
        flipped.FlipImageY();
        const size_t rowBytes = (size_t)flipped.GetRowBytes();
        EXPECT_EQ(0, memcmp(reference.GetRowPtr(0), flipped.GetRowPtr(2), rowBytes)) << f;
        EXPECT_EQ(0, memcmp(reference.GetRowPtr(1), flipped.GetRowPtr(1), rowBytes)) << f;
        EXPECT_EQ(0, memcmp(reference.GetRowPtr(2), flipped.GetRowPtr(0), rowBytes)) << f;
    }

    // Placing at (-2, -3) drops the first two columns and three rows; outside writes nothing.
    const Image source = Pattern(5, 5, kTexFormatRGBA32Bit);
    Image target(4, 4, kTexFormatARGB32Bit);
    // Source columns 2 to 4 and rows 3 and 4 remain, and they land on target columns 0 to 2 and
    // rows 0 and 1. Target pixel (0, 0) is therefore source pixel (2, 3), and the clipping must
    // shift the source start as well as shorten the size.
    target.BlitImage(-2, -3, source);
    const ColorRGBA32 placed = ReadPixel<ColorRGBA32>(target.GetRowPtr(0), kTexFormatARGB32Bit);
    EXPECT_TRUE(placed == ReadPixel<ColorRGBA32>(source.GetRowPtr(3) + 2 * 4, kTexFormatRGBA32Bit));
    EXPECT_EQ(0, target.GetRowPtr(2)[0]) << "row 2 is above the placed rows";
    Image untouched(4, 4, kTexFormatARGB32Bit);
    // Both offsets are the first that miss entirely: x = 4 starts just past the last column of the
    // target, and x = -5 ends the five source columns just before column 0.
    untouched.BlitImage(4, 0, source);
    untouched.BlitImage(-5, 0, source);
    Image zero(4, 4, kTexFormatARGB32Bit);
    EXPECT_TRUE(untouched == zero);
}

TEST(ImageBlit, FilteredResizeIsOneStbCallInTheWorkingFormat)
{
    const Image source = Pattern(13, 9, kTexFormatRGBA32Bit);
    // The allocator has no influence on the pixels, so plain malloc and free serve for the
    // reference call.
    StbAllocContext context = {[](size_t size, void*) { return malloc(size); }, [](void* p, void*) { free(p); }, nullptr};
    for (ImageReference::ColorSpace space : {ImageReference::kColorSpaceLinear, ImageReference::kColorSpaceSRGB})
        for (int size : {5, 21})
        {
            Image resized(size, size - 2, kTexFormatRGBA32Bit);
            resized.BlitImage(source, space, ImageReference::kBlitFilteredResize);
            std::vector<uint8_t> expected((size_t)size * (size - 2) * 4);
            // The filter is chosen for each axis on its own: Mitchell when it shrinks, cubic
            // B-spline otherwise. Size 5 gives 5 x 3 and shrinks both axes of the 13 x 9 source,
            // size 21 gives 21 x 19 and enlarges both.
            const stbir_filter filter = size < 13 ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
            const stbir_filter vfilter = size - 2 < 9 ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
            // The premultiplied flag keeps stb from weighting colours by alpha, and channel 3 is
            // named as alpha so that it is not treated as an sRGB colour. The space is tested as a
            // truth value, so the linear enumerator has to be the zero one.
            stbir_resize(source.GetImageData(), 13, 9, 13 * 4, expected.data(), size, size - 2, size * 4, STBIR_TYPE_UINT8, 4, 3,
                         STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, filter, vfilter,
                         space ? STBIR_COLORSPACE_SRGB : STBIR_COLORSPACE_LINEAR, &context);
            // One comparison covers the whole image, which relies on its rows being packed at four
            // bytes per pixel without padding.
            EXPECT_EQ(0, memcmp(expected.data(), resized.GetImageData(), expected.size())) << "size " << size << " space " << space;
        }
    // Two RGB565 images resize through RGB24: the same as converting by hand around the resize.
    const Image rgb565 = Pattern(10, 10, kTexFormatRGB16Bit);
    Image through(6, 6, kTexFormatRGB16Bit);
    through.BlitImage(rgb565, ImageReference::kColorSpaceLinear, ImageReference::kBlitFilteredResize);
    Image wide(10, 10, kTexFormatRGB24Bit), wideResized(6, 6, kTexFormatRGB24Bit), expected(6, 6, kTexFormatRGB16Bit);
    wide.BlitImage(rgb565);
    wideResized.BlitImage(wide, ImageReference::kColorSpaceLinear, ImageReference::kBlitFilteredResize);
    expected.BlitImage(wideResized);
    EXPECT_TRUE(through == expected);
    // Same size is a plain copy; an out-of-range mode does nothing.
    Image copy(13, 9, kTexFormatRGBA32Bit);
    copy.BlitImage(source, ImageReference::kColorSpaceSRGB, ImageReference::kBlitFilteredResize);
    EXPECT_TRUE(copy == source);
    Image none(13, 9, kTexFormatRGBA32Bit);
    // The sizes match and the pattern is not blank, so even a fallback to a plain copy would show
    // in the result.
    none.BlitImage(source, ImageReference::kColorSpaceLinear, (ImageReference::BlitMode)4);
    EXPECT_TRUE(none == Image(13, 9, kTexFormatRGBA32Bit));
}

TEST(Half, RoundsToNearestWithTiesAwayFromZero)
{
    auto bitsOf = [](float f) { return half(f).bits(); };
    auto floatOf = [](uint32_t bits) {
        float f;
        memcpy(&f, &bits, 4);
        return f;
    };
    struct Case
    {
        float in;
        uint16_t out;
    };
    // 65520 lies midway between the largest half, 65504, and 65536, so the tie goes up to
    // infinity; 1 + 1/2048 and 2^-25 are ties as well, and 2^-26 falls below half the smallest
    // step. Negative inputs that end at zero lose their sign: both -0 and -2^-26 give 0x0000.
    const Case cases[] = {{1.0f, 0x3C00},      {0.1f, 0x2E66},           {65504.0f, 0x7BFF},        {65520.0f, 0x7C00},
                          {-65504.0f, 0xFBFF}, {1.0f + 1.0f / 2048, 0x3C01}, {std::ldexp(1.0f, -24), 0x0001},
                          {std::ldexp(1.0f, -25), 0x0001}, {std::ldexp(1.0f, -26), 0x0000}, {std::ldexp(1.0f, -14), 0x0400},
                          {-0.0f, 0x0000},     {-std::ldexp(1.0f, -26), 0x0000}, {INFINITY, 0x7C00}, {-INFINITY, 0xFC00},
                          {floatOf(0x7FC00000u), 0x7E00}};
    for (const Case& c : cases)
        EXPECT_EQ(c.out, bitsOf(c.in)) << c.in;
    // The single mantissa bit of this NaN is below the ten that a half keeps. Plain shifting would
    // leave an empty mantissa, which means infinity, so the conversion has to set a bit.
    const uint16_t lowNaN = bitsOf(floatOf(0x7F800001u));
    EXPECT_EQ(0x7C00, lowNaN & 0x7C00);
    EXPECT_NE(0, lowNaN & 0x03FF) << "a NaN stays a NaN";
    EXPECT_EQ(0x7BFF, FloatToHalf(65520.0f)) << "the pixel writers' converter truncates instead";

    half h;
    // The largest subnormal: an exponent field of zero and 1023 steps of 2^-24.
    h.setBits(0x03FF);
    EXPECT_EQ(1023.0f * std::ldexp(1.0f, -24), (float)h);
    // Widening keeps the sign of a negative zero, although narrowing drops it.
    h.setBits(0x8000);
    EXPECT_TRUE(std::signbit((float)h));
    h.setBits(0x7E00);
    uint32_t nanBits;
    const float nan = (float)h;
    // The bits are compared because a NaN is unequal to everything, itself included.
    memcpy(&nanBits, &nan, 4);
    EXPECT_EQ(0x7FC00000u, nanBits);
    // Covers every finite half, 0 to 0x7BFF, with both signs; infinity starts at 0x7C00. Each must
    // survive widening and narrowing unchanged, apart from 0x8000, which returns as 0. ASSERT
    // stops at the first mismatch instead of reporting thousands.
    for (uint32_t bits = 0; bits < 0x7C00; ++bits)
    {
        h.setBits((uint16_t)bits);
        ASSERT_EQ(bits, bitsOf((float)h)) << bits;
        h.setBits((uint16_t)(bits | 0x8000));
        ASSERT_EQ(bits == 0 ? 0u : (bits | 0x8000), bitsOf((float)h)) << bits;
    }
}
