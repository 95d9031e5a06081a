/*
 * Tests the Cubemap texture from creation through upload, storing and loading to mip rebuild and
 * edge fix-up, and then the Xenon colour curves and SmoothStep by themselves. The fixture fills
 * cubes with bytes that tell face, column and row apart, the test device records what gets
 * uploaded under which texture ID, and LogCapture counts the errors. Operations that work in place
 * are checked against a copy of the pixels taken beforehand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Textures/Cubemap.h"
#include "TextureKindsTestDevice.h"

using namespace texkindstest;

namespace texkindstest
{
// Adds cube helpers to the shared texture fixture, which supplies New, m_Device and the object
// reading and writing.
class CubemapTest : public TextureKindsTest
{
protected:
    // An RGBA32 cube whose texel (x, y) of face f at level 0 is (f * 40, x * 30, y * 30, 255).
    Cubemap& NewPatternCube(int side, bool mips, TextureColorSpace colorSpace = kTexColorSpaceLinear)
    {
        Cubemap& cube = New<Cubemap>();
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(cube.InitTexture(side, side, kTexFormatRGBA32Bit, mips ? Texture2D::kMipmapMask : Texture2D::kNoneInitFlags));
        // The bytes written below are the same for any colour space; the setting changes how
        // FixupEdges reads them.
        cube.SetStoredColorSpaceNoDirtyNoApply(colorSpace);
        for (int f = 0; f < 6; ++f)
        {
            uint8_t* face = cube.GetWritableImageData(f);
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                {
                    uint8_t* t = face + (y * side + x) * 4;
                    // The products must fit a byte. At side 8 the largest are 5 * 40 = 200 and 7 *
                    // 30 = 210; at side 16 the columns would wrap and no longer be distinct.
                    t[0] = (uint8_t)(f * 40);
                    t[1] = (uint8_t)(x * 30);
                    t[2] = (uint8_t)(y * 30);
                    t[3] = 255;
                }
        }
        return cube;
    }
    // Addresses level 0 and assumes four bytes per texel, so it suits the RGBA32 cubes here but
    // not compressed ones.
    static const uint8_t* Texel(Cubemap& cube, int face, int x, int y)
    {
        return cube.GetWritableImageData(face) + (y * cube.GetDataWidth() + x) * 4;
    }
};

// The stored form of a 2D texture with the given image count followed by a source-texture list:
// what a cube map with that many images and entries looks like on disk.
dynamic_array<uint8_t> StoredCube(TextureKindsTest& test, Texture2D& images, int sourceCount)
{
    (void)test;
    // Starting from a plain 2D texture allows image counts and shapes that Cubemap::InitTexture
    // would refuse. The source list follows directly after the 2D texture's own fields.
    dynamic_array<uint8_t> bytes = WriteObject<false>(images);
    auto put = [&bytes](const void* p, size_t n) {
        const uint8_t* b = (const uint8_t*)p;
        for (size_t i = 0; i < n; ++i)
            bytes.push_back(b[i]);
    };
    // The list is a 4-byte count and then 12 bytes per entry, a 4-byte file ID and an 8-byte path
    // ID; three entries add 40 bytes.
    const int32_t count = sourceCount;
    put(&count, 4);
    for (int i = 0; i < sourceCount; ++i)
    {
        // Numbered from 1000 so that a loaded entry shows which position it came from.
        const int32_t fileID = 1000 + i;
        const int64_t pathID = 0;
        put(&fileID, 4);
        put(&pathID, 8);
    }
    return bytes;
}
} // namespace texkindstest

TEST_F(CubemapTest, FacesMustBeSquarePowersOfTwo)
{
    struct Case { int w, h; const char* error; };
    const Case cases[] = {
        {64, 32, "Cubemap faces must be square"},
        {48, 48, "Texture has non-power of two size"},
        {0, 0, "Texture has non-power of two size"},
        {16, 16, nullptr},
    };
    for (const Case& c : cases)
    {
        // A fresh capture per case keeps errors of earlier cases out of the count.
        LogCapture log;
        Cubemap& cube = New<Cubemap>();
        EXPECT_EQ(c.error == nullptr, cube.InitTexture(c.w, c.h, kTexFormatRGBA32Bit)) << c.w << "x" << c.h;
        if (c.error != nullptr)
        {
            EXPECT_EQ(1u, log.Count(c.error));
        }
        else
        {
            EXPECT_EQ(6, cube.GetImageCount());
            EXPECT_EQ(6, cube.GetTextureLayerCount());
            EXPECT_EQ(kTexDimCUBE, cube.GetDimension());
            // The source list has its six entries as soon as the cube is initialised, before any
            // source is set.
            EXPECT_EQ(6u, cube.GetSourceTextures().size());
        }
    }
}

TEST_F(CubemapTest, UploadsSixFacesAsOneCubeTexture)
{
    Cubemap& cube = NewPatternCube(8, true);
    cube.SetName("sky");
    cube.UpdateImageDataDontTouchMipmap();
    const TextureKindsDevice::Upload& upload = m_Device->uploads[cube.GetTextureID().m_ID];
    // Texels of levels 8, 4, 2 and 1, at four bytes each: 85 * 4 = 340 bytes per face, 2040 for
    // the cube.
    const int faceSize = (64 + 16 + 4 + 1) * 4;
    EXPECT_EQ("Cube", upload.call);
    EXPECT_EQ(faceSize, upload.faceSize);
    ASSERT_EQ((size_t)faceSize * 6, upload.bytes.size());
    EXPECT_EQ(8, upload.width);
    EXPECT_EQ(4, upload.mipCount);
    EXPECT_EQ(3u, upload.flags);
    EXPECT_EQ(5 * 40, upload.bytes[5 * faceSize]); // face 5 starts one face size in each time
    EXPECT_EQ(kTexWrapClamp, cube.GetWrapMode());
    EXPECT_EQ("sky", m_Device->names[cube.GetTextureID().m_ID]);
    EXPECT_EQ(&cube, Texture::FindTextureByID(cube.GetTextureID()));

    cube.UploadTexture(false);
    // Passing false clears the bit worth 2 in the flags, and passing true sets it again.
    EXPECT_EQ(1u, m_Device->uploads[cube.GetTextureID().m_ID].flags);
    cube.UploadTexture(true);
    EXPECT_EQ(3u, m_Device->uploads[cube.GetTextureID().m_ID].flags);
    EXPECT_TRUE(cube.GetWritableImageData(0) != nullptr);

    // A non-readable cube map drops its pixels once they are on the device.
    cube.SetIsReadable(false);
    // This upload still has pixels to send and frees them afterwards. The next one finds none, so
    // it logs the error and does not reach the device.
    cube.UploadTexture(false);
    EXPECT_EQ(nullptr, cube.GetWritableImageData(0));
    LogCapture log;
    cube.UploadTexture(false);
    EXPECT_EQ(1u, log.Count("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6"));
    // One upload from UpdateImageDataDontTouchMipmap and three from UploadTexture; the refused one
    // is not among them.
    EXPECT_EQ(4u, m_Device->CallsNamed("UploadTextureCube").size());

    // Five images made through the 2D texture's own creation: refused, nothing reaches the device.
    Cubemap& five = New<Cubemap>();
    // The qualified call goes past Cubemap's own InitTexture, which has no argument for the image
    // count here.
    ASSERT_TRUE(five.Texture2D::InitTexture(4, 4, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags, 5));
    five.UploadTexture(true);
    // The same capture is still running, so this is the earlier error plus one more.
    EXPECT_EQ(2u, log.Count("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6"));
    EXPECT_EQ(0u, m_Device->uploads.count(five.GetTextureID().m_ID));
}

TEST_F(CubemapTest, StoredCubeMapsKeepTheirSourceListAndRefuseOtherThanSixFaces)
{
    Cubemap& cube = NewPatternCube(4, false);
    cube.SetSourceTexture(kCubeFaceNegativeY, PPtr<Texture2D>(77));
    dynamic_array<uint8_t> bytes = WriteObject<false>(cube);
    Cubemap& loaded = New<Cubemap>();
    ReadObject(bytes, loaded, false);
    // Reading restores the fields; the upload checked below needs this call as well.
    loaded.AwakeFromLoad(0);
    EXPECT_EQ(77, loaded.GetSourceTexture(kCubeFaceNegativeY).GetInstanceID());
    EXPECT_EQ(3 * 40, Texel(loaded, 3, 1, 1)[0]);
    EXPECT_EQ(1u, m_Device->uploads.count(loaded.GetTextureID().m_ID));

    // Lists of any length load as stored.
    Texture2D& sixImages = New<Texture2D>();
    ASSERT_TRUE(sixImages.InitTexture(4, 4, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags, 6));
    dynamic_array<uint8_t> three = StoredCube(*this, sixImages, 3);
    Cubemap& threeSources = New<Cubemap>();
    ReadObject(three, threeSources, false);
    EXPECT_EQ(3u, threeSources.GetSourceTextures().size());
    // +Y is index 2, so its ID is 1000 + 2. +Z is index 4, past the end of a list of three, and
    // has to give a null pointer instead of reading beyond it.
    EXPECT_EQ(1002, threeSources.GetSourceTexture(kCubeFacePositiveY).GetInstanceID());
    EXPECT_TRUE(threeSources.GetSourceTexture(kCubeFacePositiveZ).IsNull());

    // Five images, or faces that are not square: the error, no pixels, no upload, no crash in
    // the operations that address faces.
    struct Case { int w, h, images; };
    // Too many or too few images on square faces, and the right number of images on faces that are
    // not square.
    for (const Case& c : {Case{4, 4, 5}, Case{8, 4, 6}, Case{4, 4, 1}})
    {
        Texture2D& images = New<Texture2D>();
        ASSERT_TRUE(images.InitTexture(c.w, c.h, kTexFormatRGBA32Bit, Texture2D::kMipmapMask, c.images));
        dynamic_array<uint8_t> stored = StoredCube(*this, images, 6);
        LogCapture log;
        Cubemap& damaged = New<Cubemap>();
        ReadObject(stored, damaged, false);
        damaged.AwakeFromLoad(0);
        EXPECT_EQ(1u, log.Count("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6")) << c.images;
        EXPECT_EQ(nullptr, damaged.GetWritableImageData(0));
        EXPECT_EQ(0u, m_Device->uploads.count(damaged.GetTextureID().m_ID));
        // With the pixels gone, both calls must return without touching a face; together they log
        // the error once.
        damaged.FixupEdges(1);
        damaged.RebuildMipMap();
        EXPECT_EQ(1u, log.Count("Cubemap must have 6 faces"));
    }
}

TEST_F(CubemapTest, MipRebuildWorksPerFace)
{
    Cubemap& cube = NewPatternCube(2, true);
    cube.RebuildMipMap();
    for (int f = 0; f < 6; ++f)
    {
        // Level 0 of a 2x2 face is four texels of four bytes, so level 1 starts 16 bytes in.
        const uint8_t* level1 = cube.GetWritableImageData(f) + 4 * 4;
        // Red is constant within a face, so its mean is exact. Texels averaged in from another
        // face would shift it.
        EXPECT_EQ(f * 40, level1[0]) << f;
        EXPECT_NEAR(15, level1[1], 1) << f; // mean of 0 and 30
    }

    Cubemap& compressed = New<Cubemap>();
    ASSERT_TRUE(compressed.InitTexture(8, 8, kTexFormatDXT1RGB, Texture2D::kMipmapMask));
    // A copy is needed because the rebuild works in place; the refused call must leave these bytes
    // alone.
    std::vector<uint8_t> before(compressed.GetWritableImageData(0), compressed.GetWritableImageData(0) + compressed.GetImageSize());
    LogCapture log;
    compressed.RebuildMipMap();
    EXPECT_EQ(1u, log.Count("Rebuilding mipmaps of compressed textures is not supported"));
    EXPECT_EQ(0, memcmp(before.data(), compressed.GetWritableImageData(0), before.size()));
}

TEST_F(CubemapTest, FixupEdgesJoinsNeighbouringFacesInLinearSpace)
{
    for (TextureColorSpace colorSpace : {kTexColorSpaceLinear, kTexColorSpaceSRGB, kTexColorSpaceSRGBXenon})
    {
        Cubemap& cube = NewPatternCube(8, true, colorSpace);
        const std::vector<uint8_t> before(cube.GetWritableImageData(0), cube.GetWritableImageData(0) + cube.GetImageSize());
        cube.FixupEdges(2);
        // +X's left edge meets +Z's right edge, texel for texel.
        for (int y = 1; y < 7; ++y)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(Texel(cube, 0, 0, y)[c], Texel(cube, 4, 7, y)[c]) << "space " << colorSpace << " row " << y;
        // Red was 0 here and 4 * 40 = 160 across the edge on +Z, so joining the two must change
        // it. Without this check, a fix-up that did nothing could only be caught by the comparison
        // above.
        EXPECT_NE(before[(3 * 8 + 0) * 4], Texel(cube, 0, 0, 3)[0]);
        // A texel the fix-up leaves alone comes back unchanged through the colour conversions.
        EXPECT_EQ(0, memcmp(&before[(3 * 8 + 3) * 4], Texel(cube, 0, 3, 3), 4)) << "space " << colorSpace;
    }

    struct NoOp { int width; bool mips; };
    // Zero width leaves nothing to blend, and a cube without mips is left alone even at width 2.
    for (const NoOp& c : {NoOp{0, true}, NoOp{2, false}})
    {
        Cubemap& cube = NewPatternCube(8, c.mips);
        const std::vector<uint8_t> before(cube.GetWritableImageData(0), cube.GetWritableImageData(0) + cube.GetImageSize());
        cube.FixupEdges(c.width);
        EXPECT_EQ(0, memcmp(before.data(), cube.GetWritableImageData(0), before.size()));
    }
}

TEST(CubemapColorSpace, XenonCurvesAndSmoothStep)
{
    struct Case { float v, toLinear, toGamma; };
    // Between 0 and 1 the values follow straight pieces with slopes 1/4, 1/2, 1 and 2, bending at
    // 0.25, 0.375 and 0.75: 0.3 gives 0.0625 + 0.05 / 2 = 0.0875. Negative input gives 0, and
    // above 1 a power curve takes over. The gamma column is the inverse.
    const Case cases[] = {
        {-1.0f, 0.0f, 0.0f},   {0.04f, 0.01f, 0.16f},    {0.1f, 0.025f, 0.325f},
        {0.3f, 0.0875f, 0.55f}, {0.5f, 0.25f, 0.75f},     {0.8f, 0.6f, 0.9f},
        {1.0f, 1.0f, 1.0f},    {2.0f, std::pow(2.0f, 2.2f), std::pow(2.0f, 0.4545455f)},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(c.toLinear, GammaToLinearSpaceXenon(c.v), 1e-6f) << c.v;
        EXPECT_NEAR(c.toGamma, LinearToGammaSpaceXenon(c.v), 1e-6f) << c.v;
    }
    const ColorRGBAf converted = GammaToLinearSpaceXenon(ColorRGBAf(0.5f, 0.1f, 0.3f, 0.7f));
    EXPECT_FLOAT_EQ(0.25f, converted.r);
    // Alpha passes through unconverted.
    EXPECT_FLOAT_EQ(0.7f, converted.a);
    // The third argument is a fraction from 0 to 1, not a value between the two ends, and is
    // clamped: -1 gives the start and 7 the end.
    EXPECT_FLOAT_EQ(2.0f, SmoothStep(2.0f, 4.0f, -1.0f));
    EXPECT_FLOAT_EQ(3.0f, SmoothStep(2.0f, 4.0f, 0.5f));
    EXPECT_FLOAT_EQ(4.0f, SmoothStep(2.0f, 4.0f, 7.0f));
    // The curve is 3t² - 2t³, so t = 0.2 gives 0.104 and the result is 2.208.
    EXPECT_FLOAT_EQ(2.0f + 2.0f * (3 * 0.04f - 2 * 0.008f), SmoothStep(2.0f, 4.0f, 0.2f));
}
