/*
 * Checks the three forms of CopyTexture: one element and mip level, a whole texture, and a region.
 * Each test runs a table of calls in which a row names either the expected error or none. A
 * refused call must log its message once, and an accepted one must reach the recording device,
 * whose call text is compared. Where both textures keep readable pixels, the copy in memory is
 * checked as well, using fill values that tell source from destination.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Textures/CopyTexture.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/Texture3D.h"
#include "TextureKindsTestDevice.h"

using namespace texkindstest;

namespace texkindstest
{
class CopyTextureTest : public TextureKindsTest
{
protected:
    void SetUp() override
    {
        TextureKindsTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxTextureSize = 4096;
        caps.has3DTextures = true;
        caps.has2DArrayTextures = true;
        caps.maxTextureArraySlices = 16;
        caps.npotSupport = 2;
    }
    // The fill covers the whole mip chain, not just level 0. The helper uses EXPECT because the
    // ASSERT macros return without a value and cannot be used in a function that returns a
    // reference.
    Texture2D& New2D(int w, int h, TextureFormat format = kTexFormatRGBA32Bit, bool mips = false, uint8_t fill = 0)
    {
        Texture2D& t = New<Texture2D>();
        EXPECT_TRUE(t.InitTexture(w, h, format, mips ? Texture2D::kMipmapMask : Texture2D::kNoneInitFlags));
        memset(t.GetWritableImageData(0), fill, t.GetImageSize());
        return t;
    }
    // Builds the ID as it appears in the device's call texts.
    std::string ID(const Texture& t) const { return std::to_string(t.GetTextureID().m_ID); }
};
} // namespace texkindstest

TEST_F(CopyTextureTest, ElementCopiesCheckTheirArgumentsInOrder)
{
    Texture2D& big = New2D(256, 256, kTexFormatRGBA32Bit, true, 1);
    Texture2D& small = New2D(64, 64, kTexFormatRGBA32Bit, true, 2);
    Cubemap& cube = New<Cubemap>();
    ASSERT_TRUE(cube.InitTexture(64, 64, kTexFormatRGBA32Bit, Texture2D::kMipmapMask));

    // The fields are source, element and mip, then the same for the destination. The 256 texture
    // has 9 levels and the 64 ones have 7, so mip 2 of the big one (256 >> 2 = 64) fits level 0 of
    // the others. Copying between two levels of one texture is not an identical copy; it fails
    // only on size, 32 against 16.
    struct Case { Texture* src; int se, sm; Texture* dst; int de, dm; const char* error; };
    const Case cases[] = {
        {nullptr, 0, 0, &small, 0, 0, "Graphics.CopyTexture called with null source texture"},
        {&big, 0, 0, nullptr, 0, 0, "Graphics.CopyTexture called with null destination texture"},
        {&big, 0, 9, &small, 0, 0, "Graphics.CopyTexture called with invalid source mip level (got 9, have 9 mips)"},
        {&big, 0, -1, &small, 0, 0, "Graphics.CopyTexture called with invalid source mip level (got -1, have 9 mips)"},
        {&big, 0, 2, &small, 0, 7, "Graphics.CopyTexture called with invalid destination mip level (got 7, have 7 mips)"},
        {&big, 1, 2, &small, 0, 0, "Graphics.CopyTexture called with invalid source element index (got 1, have 1 elements/layers)"},
        {&big, 0, 2, &cube, 6, 0, "Graphics.CopyTexture called with invalid destination element index (got 6, have 6 elements/layers)"},
        {&big, 0, 3, &big, 0, 3, "Graphics.CopyTexture called with identical source and destination element (srcElement 0, srcMip 3, dstElement 0, dstMip 3)."},
        {&big, 0, 2, &small, 0, 1, "Graphics.CopyTexture called with mismatching sizes (src 64x64 dst 32x32)"},
        {&big, 0, 2, &small, 0, 0, nullptr}, // both 64x64
        {&big, 0, 3, &big, 0, 4, "Graphics.CopyTexture called with mismatching sizes (src 32x32 dst 16x16)"},
        {&big, 0, 2, &cube, 5, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // Taken for each row, so that a refused call can be shown to leave the device untouched
        // and an accepted one to add exactly one call.
        const size_t calls = m_Device->calls.size();
        EXPECT_EQ(c.error == nullptr, CopyTexture(c.src, c.se, c.sm, c.dst, c.de, c.dm)) << (c.error ? c.error : "accepted");
        if (c.error != nullptr)
        {
            EXPECT_EQ(1u, log.Count(c.error)) << c.error;
            EXPECT_EQ(calls, m_Device->calls.size());
        }
        else
        {
            EXPECT_EQ(0u, log.Size());
            ASSERT_EQ(calls + 1, m_Device->calls.size());
            // The source is written out as element 0, mip 2 of 9 and the destination as mip 0,
            // which holds for both accepted rows. A new accepted row with other levels needs this
            // text changed.
            EXPECT_EQ("CopyTexture " + ID(big) + "[0] mip 2/9 -> " + ID(*c.dst) + "[" + std::to_string(c.de) + "] mip 0/" +
                          std::to_string(c.dst->GetMipmapCount()),
                      m_Device->calls.back());
        }
    }
    // The readable level moved: mip 2 of the big texture into mip 0 of the small one and face 5.
    EXPECT_EQ(1, small.GetWritableImageData(0)[64 * 64 * 4 - 1]);
    // Level 0 takes 64 x 64 x 4 = 16384 bytes, so index 16383 above is its last byte and 16384 the
    // first of mip 1, which still has the fill of 2.
    EXPECT_EQ(2, small.GetWritableImageData(0)[64 * 64 * 4]); // mip 1 untouched
    EXPECT_EQ(1, cube.GetWritableImageData(5)[0]);
    EXPECT_NE(1, cube.GetWritableImageData(4)[0]);
}

TEST_F(CopyTextureTest, WholeCopiesMatchKindsSizesAndData)
{
    // Apart from the row that copies a texture onto itself, each refused destination differs from
    // this one in the property its message names: kind, width, level count or format.
    Texture2D& a = New2D(16, 16, kTexFormatRGBA32Bit, true, 5);
    Texture2D& b = New2D(16, 16, kTexFormatRGBA32Bit, true, 0);
    Texture2D& noMips = New2D(16, 16, kTexFormatRGBA32Bit, false, 0);
    Texture2D& wide = New2D(32, 16, kTexFormatRGBA32Bit, true, 0);
    Texture2D& alpha = New2D(16, 16, kTexFormatAlpha8, true, 0);
    Cubemap& cube = New<Cubemap>();
    ASSERT_TRUE(cube.InitTexture(16, 16, kTexFormatRGBA32Bit, Texture2D::kMipmapMask));

    struct Case { Texture* src; Texture* dst; const char* error; };
    const Case cases[] = {
        {&a, &cube, "Graphics.CopyTexture called with mismatching texture types (src=2 dst=4)"},
        {&a, &wide, "Graphics.CopyTexture called with mismatching texture sizes (src 16x16x1 dst 32x16x1)"},
        {&a, &noMips, "Graphics.CopyTexture called with mismatching mip counts (src 5 dst 1)"},
        {&a, &a, "Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture."},
        {&a, &alpha, "Graphics.CopyTexture called with mismatching texture data sizes, perhaps formats are incompatible? (srcsize=1364 dstsize=341)"},
        {&a, &b, nullptr},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(c.error == nullptr, CopyTexture(c.src, c.dst)) << (c.error ? c.error : "accepted");
        if (c.error != nullptr)
        {
            EXPECT_EQ(1u, log.Count(c.error)) << c.error;
        }
    }
    // 1364 bytes is the full RGBA32 chain: 1024 + 256 + 64 + 16 + 4. The Alpha8 chain is a quarter
    // of that, 341, as in the error above.
    EXPECT_EQ(std::vector<uint8_t>(1364, 5), std::vector<uint8_t>(b.GetWritableImageData(0), b.GetWritableImageData(0) + 1364));
    EXPECT_EQ(0, alpha.GetWritableImageData(0)[0]);
    EXPECT_EQ(1u, m_Device->CountCalls("CopyTexture " + ID(a) + " -> " + ID(b)));
    // Five rows were refused and one accepted, so a single call in total proves that no refused
    // copy reached the device.
    EXPECT_EQ(1u, m_Device->calls.size());

    // Every face of a cube map moves, and every slice of a volume.
    Cubemap& other = New<Cubemap>();
    ASSERT_TRUE(other.InitTexture(16, 16, kTexFormatRGBA32Bit, Texture2D::kMipmapMask));
    // Fills only face 5, since the image size here is that of one face. It is the last face, so a
    // copy that stopped after the first ones would be noticed.
    memset(other.GetWritableImageData(5), 9, other.GetImageSize());
    ASSERT_TRUE(CopyTexture(&other, &cube));
    EXPECT_EQ(9, cube.GetWritableImageData(5)[other.GetImageSize() - 1]);
    Texture3D& volumeA = New<Texture3D>();
    Texture3D& volumeB = New<Texture3D>();
    ASSERT_TRUE(volumeA.InitTexture(4, 4, 4, kTexFormatAlpha8, false));
    ASSERT_TRUE(volumeB.InitTexture(4, 4, 4, kTexFormatAlpha8, false));
    // A 4x4x4 Alpha8 volume has 64 bytes, which makes 63 the last texel of the last slice.
    volumeA.GetImageDataPointer()[63] = 42;
    ASSERT_TRUE(CopyTexture(&volumeA, &volumeB));
    EXPECT_EQ(42, volumeB.GetImageDataPointer()[63]);

    // Readable into non-readable: only the device copies.
    Texture2D& gpuOnly = New2D(16, 16, kTexFormatRGBA32Bit, true, 0);
    // The texture must be marked non-readable before the upload, which then drops its pixels; the
    // assertion below makes sure that nothing is left in memory to copy into.
    gpuOnly.SetIsReadable(false);
    gpuOnly.UploadTexture(false);
    ASSERT_EQ(nullptr, gpuOnly.GetWritableImageData(0));
    EXPECT_TRUE(CopyTexture(&a, &gpuOnly));
    EXPECT_EQ(1u, m_Device->CountCalls("CopyTexture " + ID(a) + " -> " + ID(gpuOnly)));
}

TEST_F(CopyTextureTest, RegionCopiesStayInsideBothLevels)
{
    Texture2D& src = New2D(16, 16, kTexFormatRGBA32Bit, true, 0);
    Texture2D& dst = New2D(8, 8, kTexFormatRGBA32Bit, false, 0);
    // Each texel's first channel gets its own number, 0 to 255, so a copied value tells which
    // source texel it came from.
    uint8_t* pixels = src.GetWritableImageData(0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            pixels[(y * 16 + x) * 4] = (uint8_t)(y * 16 + x);

    // Source position and size come first, then the source mip and the destination position. The
    // bounds are those of the chosen level: at mip 1 the source is 8x8, so y 4 with height 5
    // reaches 9 and is refused. Ending exactly on the edge is allowed, as 12 + 4 = 16 and 13 + 3 =
    // 16.
    struct Case { int sx, sy, w, h, sm, dx, dy; const char* error; };
    const Case cases[] = {
        {-1, 0, 2, 2, 0, 0, 0, "Graphics.CopyTexture called with negative region coordinate or size (srcX -1, srcY 0, srcWidth 2, srcHeight 2, dstX 0, dstY 0)"},
        {0, 0, 2, -2, 0, 0, 0, "Graphics.CopyTexture called with negative region coordinate or size (srcX 0, srcY 0, srcWidth 2, srcHeight -2, dstX 0, dstY 0)"},
        {12, 0, 5, 1, 0, 0, 0, "Graphics.CopyTexture called with region not fitting in source element (srcX 12, srcY 0, srcWidth 5, srcHeight 1, srcMip 0)"},
        {0, 4, 1, 5, 1, 0, 0, "Graphics.CopyTexture called with region not fitting in source element (srcX 0, srcY 4, srcWidth 1, srcHeight 5, srcMip 1)"},
        {0, 0, 4, 4, 0, 5, 0, "Graphics.CopyTexture called with region not fitting in destination element (dstX 5, dstY 0, srcWidth 4, srcHeight 4, dstMip 0)"},
        {0, 0, 0, 3, 0, 0, 0, nullptr},   // an empty region is issued as it is
        {12, 13, 4, 3, 0, 4, 5, nullptr}, // reaching both edges exactly
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        const size_t calls = m_Device->calls.size();
        EXPECT_EQ(c.error == nullptr, CopyTexture(&src, 0, c.sm, c.sx, c.sy, c.w, c.h, &dst, 0, 0, c.dx, c.dy));
        // The empty region counts as an accepted call too and is passed on to the device.
        EXPECT_EQ(calls + (c.error ? 0 : 1), m_Device->calls.size());
        if (c.error != nullptr)
        {
            EXPECT_EQ(1u, log.Count(c.error)) << c.error;
        }
    }
    // Looks at the latest call, so the row that reaches both edges has to stay last in the table.
    EXPECT_EQ("CopyTexture " + ID(src) + "[0] mip 0/5 (12,13 4x3) -> " + ID(dst) + "[0] mip 0/1 (4,5)", m_Device->calls.back());
    const uint8_t* out = dst.GetWritableImageData(0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const bool inside = x >= 4 && y >= 5;
            // The region moved from (12, 13) to (4, 5), so the source lies 8 further in both
            // directions. Texel (4, 5) must hold 13 x 16 + 12 = 220; everything outside the region
            // keeps its 0.
            EXPECT_EQ(inside ? (y + 8) * 16 + (x + 8) : 0, out[(y * 8 + x) * 4]) << x << "," << y;
        }

    // A region of a volume's slice at a level, and of an array's layer.
    Texture3D& volume = New<Texture3D>();
    Texture2DArray& array = New<Texture2DArray>();
    ASSERT_TRUE(volume.InitTexture(4, 4, 4, kTexFormatAlpha8, true));
    ASSERT_TRUE(array.InitTexture(4, 4, 3, kTexFormatAlpha8, true));
    memset(volume.GetImageDataPointer(), 0, volume.GetImageDataSize());
    volume.GetImageDataPointer()[64 + 4 + 3] = 77; // level 1 (2x2x2), slice 1, texel (1, 1)
    // Slice 1 at level 1 goes to layer 2 at level 0, so for a volume the element argument selects
    // a slice of the chosen level.
    ASSERT_TRUE(CopyTexture(&volume, 1, 1, 1, 1, 1, 1, &array, 2, 0, 3, 3));
    // Layers lie GetElementSize() bytes apart, and texel (3, 3) of a 4x4 layer is 3 x 4 + 3 = 15.
    EXPECT_EQ(77, array.GetImageDataPointer()[2 * array.GetElementSize() + 15]);

    // Compressed data is left to the device.
    Texture2D& packedA = New2D(8, 8, kTexFormatDXT1RGB, false, 3);
    Texture2D& packedB = New2D(8, 8, kTexFormatDXT1RGB, false, 0);
    LogCapture log;
    // The region is one whole 4x4 block. The call succeeds and logs a message, but the pixels in
    // memory stay as they were.
    EXPECT_TRUE(CopyTexture(&packedA, 0, 0, 0, 0, 4, 4, &packedB, 0, 0, 4, 4));
    EXPECT_EQ(1u, log.Count("Graphics.CopyTexture with a region will not copy readable texture data for compressed formats "
                            "(source texture format 10)"));
    EXPECT_EQ(0, packedB.GetWritableImageData(0)[0]);
    // The target is the last block, so a copy in memory would have changed this very byte from 0
    // to 3.
    EXPECT_EQ(0, packedB.GetWritableImageData(0)[packedB.GetImageSize() - 1]);
}
