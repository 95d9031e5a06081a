/*
 * Encodes a small known picture to PNG or JPG, loads it back from memory through
 * LoadMemoryBufferIntoTexture and checks the texture's size, format and texels against what was
 * encoded. Buffers that cannot be decoded are expected to load as a fixed error picture instead.
 * The recording device lives as long as one test, so a loop that counts uploads empties the
 * device's list at the start of each case.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Graphics/Image/ImageCodecs.h"
#include "Runtime/Textures/LoadImageIntoTexture.h"
#include "Texture2DTestSupport.h"

using namespace texturetest;

namespace
{
class Texture2DImageLoadTest : public TextureTest
{
protected:
    // A 5x3 RGBA picture with a colour per texel, encoded by the engine's own PNG writer.
    static dynamic_array<unsigned char> Picture(bool png)
    {
        Image image(5, 3, kTexFormatRGBA32Bit);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
            {
                uint8_t* p = image.GetRowPtr(y) + x * 4;
                // Red grows by 50 per column and green by 100 per row, so the texel at (4, 2) is
                // (200, 200, 9, 255). A picture mirrored in either direction would have 0 in one
                // of the first two channels there.
                p[0] = (uint8_t)(x * 50);
                p[1] = (uint8_t)(y * 100);
                p[2] = 9;
                p[3] = 255;
            }
        dynamic_array<unsigned char> bytes;
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
        // returning an array cannot do.
        EXPECT_TRUE(png ? ConvertImageToPNGBuffer(image, bytes) : ConvertImageToJPGBuffer(image, bytes, 100));
        return bytes;
    }
};

TEST_F(Texture2DImageLoadTest, PicturesDecodeIntoTheTextureAndUpload)
{
    const struct
    {
        bool png;
        TextureFormat format;
        int tolerance;
    } kCases[] = {{true, kTexFormatARGB32Bit, 0}, {false, kTexFormatRGB24Bit, 24}}; // lossy, chroma subsampled
    for (const auto& c : kCases)
    {
        m_Device->uploads.clear();
        const dynamic_array<unsigned char> bytes = Picture(c.png);
        Texture2D& texture = NewTexture();
        ASSERT_TRUE(LoadMemoryBufferIntoTexture(texture, bytes.data(), (unsigned)bytes.size(), kLoadImageUncompressed, false));
        EXPECT_EQ(5, texture.GetDataWidth());
        EXPECT_EQ(3, texture.GetDataHeight());
        EXPECT_EQ(c.format, texture.GetTextureFormat());
        ASSERT_EQ(1u, m_Device->uploads.size());
        ColorRGBA32 texel[1];
        ASSERT_TRUE(texture.GetPixels(4, 2, 1, 1, 0, texel));
        EXPECT_NEAR(200, texel[0].r, c.tolerance) << c.png;
        EXPECT_NEAR(200, texel[0].g, c.tolerance) << c.png;
        EXPECT_EQ(255, texel[0].a);
    }
}

TEST_F(Texture2DImageLoadTest, UndecodableBuffersBecomeTheErrorPicture)
{
    const dynamic_array<unsigned char> png = Picture(true);
    dynamic_array<unsigned char> truncated;
    // Twenty bytes are the 8-byte signature, the 8 bytes of length and type that open the first
    // chunk, and the 4-byte width, so the data stops before the height.
    truncated.assign(png.begin(), png.begin() + 20);
    const unsigned char garbage[] = {0x42, 0x4D, 0, 0};
    const unsigned char fakeJpeg[] = {0xFF, 0xD8, 0x00};
    // A header asking for 16000 x 16000 pixels (1 GB): refused before the texture grows.
    dynamic_array<unsigned char> huge;
    huge.assign(png.begin(), png.end());
    for (int i : {16, 20})
    {
        // PNG keeps the width at byte 16 and the height at byte 20, both big-endian: 00 00 3E 80
        // is 16000.
        huge[i] = 0;
        huge[i + 1] = 0;
        huge[i + 2] = 0x3E;
        huge[i + 3] = 0x80;
    }
    const struct
    {
        const char* what;
        const unsigned char* data;
        unsigned size;
    } kCases[] = {
        {"null", nullptr, 0},
        {"empty", garbage, 0},
        {"unknown magic", garbage, sizeof(garbage)},
        {"truncated png", truncated.data(), (unsigned)truncated.size()},
        {"broken jpeg", fakeJpeg, sizeof(fakeJpeg)},
        {"over the pixel budget", huge.data(), (unsigned)huge.size()},
    };
    for (const auto& c : kCases)
    {
        Texture2D& texture = NewTexture();
        // The load returns true for these buffers as well, so the result does not tell a decoded
        // picture from a failed one. The 8-texel width, the RGB24 format and the bytes of
        // kDummyErrorImage do.
        EXPECT_TRUE(LoadMemoryBufferIntoTexture(texture, c.data, c.size, kLoadImageUncompressed, false)) << c.what;
        EXPECT_EQ(8, texture.GetDataWidth()) << c.what;
        EXPECT_EQ(kTexFormatRGB24Bit, texture.GetTextureFormat()) << c.what;
        EXPECT_EQ(0, memcmp(kDummyErrorImage, texture.GetSharedTextureData()->GetData(), sizeof(kDummyErrorImage))) << c.what;
    }
}

TEST_F(Texture2DImageLoadTest, CompressionRequestsKeepThePictureAndNonReadableLoadsDropIt)
{
    GetGraphicsCaps().hasS3TC = true;
    const dynamic_array<unsigned char> bytes = Picture(true);
    Texture2D& texture = NewTexture();
    // At 5x3 the picture is not made of whole 4x4 blocks, and it stays ARGB32 although DXT is
    // requested and supported. The last argument drops the CPU copy, but the pixels must still
    // reach the device once.
    ASSERT_TRUE(LoadMemoryBufferIntoTexture(texture, bytes.data(), (unsigned)bytes.size(), kLoadImageDXTCompress, true));
    EXPECT_EQ(kTexFormatARGB32Bit, texture.GetTextureFormat());
    ASSERT_EQ(1u, m_Device->uploads.size());
    EXPECT_EQ(kTexFormatARGB32Bit, m_Device->uploads[0].format);
    EXPECT_EQ(nullptr, texture.GetSharedTextureData());
    EXPECT_TRUE(texture.IsDataReleased());
}
} // namespace
