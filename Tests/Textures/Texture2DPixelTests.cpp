/*
 * Exercises pixel access on Texture2D: single and block reads and writes, reads of compressed
 * levels, readback from the render target and encoding to PNG or JPG. Most tests build a texture
 * whose bytes follow a known pattern, call one accessor and compare the result with texels worked
 * out separately. Refused calls are judged by the messages a LogCapture counts, so its scope
 * decides which messages a check sees.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Graphics/Image/ImageCodecs.h"
#include "Runtime/Textures/LoadImageIntoTexture.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Texture2DTestSupport.h"

using namespace texturetest;

namespace
{
class Texture2DPixelTest : public TextureTest
{
};

TEST_F(Texture2DPixelTest, ReadsWithoutPixelsGiveWhiteAndSayWhy)
{
    const ColorRGBAf white(1, 1, 1, 1);
    Texture2D& released = NewFilled(4, 4, kTexFormatRGBA32Bit, false);
    // The second argument releases the CPU pixels after the upload, which leaves a texture that
    // was once filled but can no longer be read.
    released.Apply(false, true);
    Texture2D& empty = NewTexture();
    Texture2D& readable = NewFilled(4, 4, kTexFormatRGBA32Bit, false);
    {
        LogCapture log;
        EXPECT_EQ(white, released.GetPixel(0, 1, 1));
        EXPECT_EQ(1u, log.Count("is not readable, the texture memory can not be accessed from scripts"));
        EXPECT_EQ(white, empty.GetPixelBilinear(0, 0.5f, 0.5f));
        // The two counts are added so that either form of the name in the message is accepted, as
        // long as it is logged once.
        EXPECT_EQ(1u, log.Count("Texture 'T' has no data") + log.Count("Texture '' has no data"));
        // The texture was made without mips, so level 0 is the one valid level and level 1 is
        // already out of range.
        EXPECT_EQ(white, readable.GetPixel(1, 0, 0));
        EXPECT_EQ(1u, log.Count("GetPixel called on an undefined image (valid values are 0 - 0"));
    }
    // An empty rectangle succeeds before any check; a bad level fails.
    ColorRGBAf out[16];
    // The width is 0 here, so the call succeeds although this texture has no pixels at all.
    EXPECT_TRUE(empty.GetPixels(0, 0, 0, 5, 0, out));
    LogCapture log;
    EXPECT_FALSE(readable.GetPixels(0, 0, 1, 1, 1, out));
    EXPECT_EQ(1u, log.Count("Invalid mip level"));
}

TEST_F(Texture2DPixelTest, WritesCopyABlockTheDeviceStillHolds)
{
    Texture2D& texture = NewFilled(4, 4, kTexFormatRGBA32Bit, false);
    // Takes a second reference, as a device does while an upload is pending. The first write below
    // must then move the texture to a block of its own and leave this one as it was.
    SharedTextureData* inFlight = texture.AcquireSharedTextureData();
    std::vector<uint8_t> before(inFlight->GetData(), inFlight->GetData() + 64);

    texture.SetPixel(0, 1, 1, ColorRGBAf(1, 0, 0, 1));
    const ColorRGBAf colors[4] = {{0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}};
    // The 2x2 block starts at (2, 2), so it ends at (3, 3), the texel checked below.
    texture.SetPixels(2, 2, 2, 2, 4, colors, 0);
    std::vector<ColorRGBA32> all(16, ColorRGBA32(0, 0, 255, 255));
    // Two blue texels in row 0, at x = 0 and x = 1. The red texel at (1, 1) lies one row above and
    // stays.
    texture.SetPixels32(0, 0, 2, 1, 0, all.data());

    EXPECT_NE(inFlight, texture.GetSharedTextureData());
    EXPECT_EQ(0, memcmp(before.data(), inFlight->GetData(), 64));
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 1), texture.GetPixel(0, 1, 1));
    EXPECT_EQ(ColorRGBAf(0, 1, 0, 1), texture.GetPixel(0, 3, 3));
    EXPECT_EQ(ColorRGBAf(0, 0, 1, 1), texture.GetPixel(0, 1, 0));
    // Balances the AcquireSharedTextureData call above. The block must not be touched after this,
    // since the texture no longer refers to it.
    inFlight->Release();

    // A count that is not the level's texel count changes nothing, silently.
    const std::vector<uint8_t> now(texture.GetSharedTextureData()->GetData(), texture.GetSharedTextureData()->GetData() + 64);
    LogCapture log;
    texture.SetPixels32(0, all.data(), 10);
    // A 2x2 block at (3, 3) would reach column and row 4 of a 4x4 level, so it is dropped whole
    // rather than clipped.
    texture.SetPixels32(3, 3, 2, 2, 0, all.data());
    EXPECT_EQ(0, memcmp(now.data(), texture.GetSharedTextureData()->GetData(), 64));
    EXPECT_EQ(0u, log.Size());
    // 16 is exactly 4 x 4, so this write goes through and (3, 3) turns from green to blue.
    texture.SetPixels32(0, all.data(), 16);
    EXPECT_EQ(ColorRGBAf(0, 0, 1, 1), texture.GetPixel(0, 3, 3));
}

TEST_F(Texture2DPixelTest, GetPixels32WidensCompressedLevelsToTheirBlock)
{
    Texture2D& texture = NewTexture();
    ASSERT_TRUE(texture.InitTexture(32, 32, kTexFormatDXT5RGBA, Texture2D::kMipmapMask));
    memset(texture.GetWritableImageData(0), 0, texture.GetImageSize());
    std::vector<ColorRGBA32> out(64);
    LogCapture log;
    // Level 4 of a 32x32 texture is 2x2 texels, but a DXT5 block decodes to 4x4. The caller
    // therefore has to offer 16 texels, and 15 are refused.
    EXPECT_FALSE(texture.GetPixels32(4, out.data(), 15));
    EXPECT_EQ(1u, log.Count("must be at least 4 x 4"));
    EXPECT_TRUE(texture.GetPixels32(4, out.data(), 16));
    Texture2D& odd = NewTexture();
    ASSERT_TRUE(odd.InitTexture(6, 6, kTexFormatDXT5RGBA, Texture2D::kNoneInitFlags));
    memset(odd.GetWritableImageData(0), 0, odd.GetImageSize());
    // 6x6 is larger than one block, so the count asked for is the level's own 36 texels and not
    // the 64 of the 8x8 area its blocks cover.
    EXPECT_FALSE(odd.GetPixels32(0, out.data(), 35));
    EXPECT_TRUE(odd.GetPixels32(0, out.data(), 36));
    // PVRTC 2-bit levels are at least 16 wide but only 8 high: a 16 x 8 level is 128 pixels.
    Texture2D& pvrtc = NewTexture();
    ASSERT_TRUE(pvrtc.InitTexture(16, 8, kTexFormatPVRTC2RGB, Texture2D::kNoneInitFlags));
    memset(pvrtc.GetWritableImageData(0), 0, pvrtc.GetImageSize());
    std::vector<ColorRGBA32> level(128);
    EXPECT_TRUE(pvrtc.GetPixels32(0, level.data(), 128));
}

TEST_F(Texture2DPixelTest, ETCLevelsShortOfWholeBlocksReadOnlyTheirBytes)
{
    // A 6 x 6 ETC level holds 18 bytes, short of its four 8-byte blocks: the pixel reads, the
    // extracted image and the upload's scaled and padded copies decode those bytes and zeros for
    // the rest, never the bytes past the level.
    GetGraphicsCaps().supportsTextureFormat[kTexFormatETC4RGB] = false;
    // 36 texels at 4 bits each are 144 bits, which gives the 18 bytes checked below.
    Texture2D& texture = NewFilled(6, 6, kTexFormatETC4RGB, false);
    ASSERT_EQ(18u, texture.GetImageSize());
    // Four blocks of 8 bytes. The 14 bytes after the level's own 18 stay zero, so decoding this
    // copy gives the reference for every read below.
    std::vector<uint8_t> blocks(32, 0);
    memcpy(blocks.data(), texture.GetSharedTextureData()->GetData(), 18);
    std::vector<uint32_t> words(8), decoded(64);
    memcpy(words.data(), blocks.data(), 32);
    // The target is 8x8, the size rounded up to whole blocks, so texel (x, y) of the reference
    // sits at index y * 8 + x although the level is 6 wide.
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC4RGB, 6, 6, words.data(), 8, 8, decoded.data()));
    auto expected = [&](int x, int y) {
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&decoded[(size_t)y * 8 + x]);
        return ColorRGBA32(b[0], b[1], b[2], b[3]);
    };

    std::vector<ColorRGBA32> all(36), block(36);
    ASSERT_TRUE(texture.GetPixels32(0, all.data(), 36));
    ASSERT_TRUE(texture.GetPixels(0, 0, 6, 6, 0, block.data()));
    Image extracted(6, 6, kTexFormatRGBA32Bit);
    ASSERT_TRUE(TextureOp::ExtractImage(texture.GetSharedTextureData(), &extracted, ImageReference::kBlitCopy, false, 0));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
        {
            ASSERT_TRUE(expected(x, y) == all[y * 6 + x]) << x << ", " << y;
            ASSERT_TRUE(expected(x, y) == block[y * 6 + x]) << x << ", " << y;
            ASSERT_EQ(0, memcmp(&decoded[(size_t)y * 8 + x], extracted.GetRowPtr(y) + x * 4, 4)) << x << ", " << y;
        }
    // The last texel, (5, 5), is at index 45 and comes from the fourth block, which lies wholly in
    // the zero padding.
    const uint8_t* last = reinterpret_cast<const uint8_t*>(&decoded[5 * 8 + 5]);
    EXPECT_EQ(ColorRGBAf(last[0] / 255.0f, last[1] / 255.0f, last[2] / 255.0f, last[3] / 255.0f), texture.GetPixel(0, 5, 5));

    texture.Apply(false, false);
    // Apply may also upload in another format, so the loop looks at the ETC uploads alone. The
    // flag keeps the test from passing when there were none.
    bool sawPadded = false;
    for (const Upload& upload : m_Device->uploads)
        if (upload.format == kTexFormatETC4RGB)
        {
            sawPadded = true;
            EXPECT_EQ(8, upload.width);
            EXPECT_EQ(blocks, upload.bytes);
        }
    EXPECT_TRUE(sawPadded);
}

TEST_F(Texture2DPixelTest, ReadPixelsClipsToTheTextureAndTheTarget)
{
    // The source rectangle is cut at the target's left and bottom edges, then the size is limited
    // to what fits in the 64x64 texture. With x = -10 and width 50, 40 columns remain; with width
    // 100, 90 remain and the texture limits them to 64. The destination does not move when the
    // left part is cut: it stays at 4, 4.
    const struct
    {
        const char* what;
        int x, y, width, height, destX, destY;
        const char* readback; // null: nothing read
        // Null leaves the log unchecked for that case.
        const char* message;
    } kCases[] = {
        {"inside", 0, 0, 32, 16, 0, 0, "ReadbackImage 0 0 32 16 0 0", nullptr},
        {"left of the target", -10, 0, 100, 16, 0, 0, "ReadbackImage 0 0 64 16 0 0", nullptr},
        {"partly left", -10, 0, 50, 8, 4, 4, "ReadbackImage 0 0 40 8 4 4", nullptr},
        {"past the texture", 0, 0, 100, 100, 60, 60, "ReadbackImage 0 0 4 4 60 60", nullptr},
        {"entirely left of the target", -200, 0, 100, 16, 0, 0, nullptr, nullptr},
        {"entirely below the target", 0, -50, 16, 20, 0, 0, nullptr, nullptr},
        {"destination out of bounds", 0, 0, 4, 4, 64, 0, nullptr, "Trying to read pixels out of bounds"},
        {"negative size", 0, 0, -4, 4, 0, 0, nullptr, "Negative read pixels rectangle width|height"},
    };
    Texture2D& texture = NewFilled(64, 64, kTexFormatARGB32Bit, false);
    for (const auto& c : kCases)
    {
        // Calls are recorded across cases, so the list has to be emptied for the count of one
        // readback to hold.
        m_Device->ClearLog();
        LogCapture log;
        texture.ReadPixels(0, c.x, c.y, c.width, c.height, c.destX, c.destY, false, false);
        const std::vector<std::string> reads = Calls("ReadbackImage");
        if (c.readback == nullptr)
        {
            EXPECT_TRUE(reads.empty()) << c.what;
        }
        else
        {
            ASSERT_EQ(1u, reads.size()) << c.what;
            EXPECT_EQ(c.readback, reads[0]) << c.what;
        }
        if (c.message != nullptr)
        {
            EXPECT_EQ(1u, log.Count(c.message)) << c.what;
        }
    }
    // Only formats the device can read back into.
    Texture2D& rgba = NewFilled(8, 8, kTexFormatRGBA32Bit, false);
    m_Device->ClearLog();
    LogCapture log;
    rgba.ReadPixels(0, 0, 0, 8, 8, 0, 0, false, false);
    EXPECT_EQ(1u, log.Count("Unsupported texture format for ReadPixels"));
    EXPECT_TRUE(Calls("ReadbackImage").empty());
    // The level is reported as undefined even though the format could not be read back either.
    rgba.ReadPixels(2, 0, 0, 8, 8, 0, 0, false, false);
    EXPECT_EQ(1u, log.Count("ReadPixels called on undefined image 2 (valid values are 0 - 0"));
}

TEST_F(Texture2DPixelTest, EncodedPngDecodesToTheTexels)
{
    Texture2D& texture = NewTexture();
    ASSERT_TRUE(texture.InitTexture(4, 2, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags));
    std::vector<ColorRGBA32> texels;
    // Each texel differs from the others and the alpha values run from 255 down to 248, so lost
    // alpha, swapped channels or reordered texels would show. Red stays within a byte: 7 * 30 is
    // 210.
    for (int i = 0; i < 8; ++i)
        texels.push_back(ColorRGBA32((uint8_t)(i * 30), (uint8_t)(200 - i), 7, (uint8_t)(255 - i)));
    texture.SetPixels32(0, texels.data(), 8);
    dynamic_array<unsigned char> png;
    ASSERT_TRUE(texture.EncodeToPNG(png));
    Texture2D& decoded = NewTexture();
    ASSERT_TRUE(LoadMemoryBufferIntoTexture(decoded, png.data(), (unsigned)png.size(), kLoadImageUncompressed, false));
    ASSERT_EQ(4, decoded.GetDataWidth());
    std::vector<ColorRGBA32> back(8);
    // GetPixels32 returns RGBA order whatever the decoded texture's format is, so the 8 * 4 = 32
    // bytes can be compared directly.
    ASSERT_TRUE(decoded.GetPixels32(0, back.data(), 8));
    EXPECT_EQ(0, memcmp(texels.data(), back.data(), 32));

    dynamic_array<unsigned char> jpg;
    EXPECT_TRUE(texture.EncodeToJPG(jpg, 90));
    EXPECT_EQ(0xFF, jpg[0]);

    Texture2D& compressed = NewTexture();
    ASSERT_TRUE(compressed.InitTexture(4, 4, kTexFormatDXT1RGB, Texture2D::kNoneInitFlags));
    LogCapture log;
    // Block-compressed pixels are not encoded: the call fails with a message instead of
    // decompressing them first.
    EXPECT_FALSE(compressed.EncodeToPNG(png));
    EXPECT_EQ(1u, log.Count(kUnsupportedSetPixelOpFormatMessage));
}
} // namespace
