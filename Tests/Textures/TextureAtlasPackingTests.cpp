// Atlas packing with the pixels: each texture's rectangle in the atlas holds its texels (copied,
// rescaled or block by block), duplicates and null slots of the simple entry, the format choice,
// the mip levels of mixed sets and the upload.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Textures/TextureAtlasPacking.h"
#include "Texture2DTestSupport.h"

using namespace texturetest;

namespace TextureAtlasPackingTestsSupport
{
// A DXT1 block of one colour (c0 with every index 0).
const uint8_t kRedDXT1Block[8] = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};

// Supplies sources whose contents are known in advance and reads single texels back, so a test can
// compare colours at positions worked out from the rectangles the packer returns instead of
// assuming a layout.
class TextureAtlasPackingTest : public TextureTest
{
protected:
    // Only level 0 is written by hand; RebuildMipMap derives any further levels from it, so a
    // source made with mips holds the same colour at every size.
    Texture2D& Solid(int width, int height, ColorRGBA32 colour, bool mips, const char* name = "T")
    {
        Texture2D& texture = NewTexture();
        texture.SetName(name);
        EXPECT_TRUE(texture.InitTexture(width, height, kTexFormatRGBA32Bit, mips ? Texture2D::kMipmapMask : Texture2D::kNoneInitFlags));
        // The cast comes before the multiplication, so the product is computed as size_t and not
        // as int.
        std::vector<ColorRGBA32> texels((size_t)width * height, colour);
        texture.SetPixels32(0, texels.data(), (int)texels.size());
        texture.RebuildMipMap();
        return texture;
    }
    // A block-compressed texture whose every block (of every level) is `block`.
    Texture2D& Blocks(int side, TextureFormat format, const uint8_t* block, size_t blockBytes, bool mips, const char* name = "B")
    {
        Texture2D& texture = NewTexture();
        texture.SetName(name);
        EXPECT_TRUE(texture.InitTexture(side, side, format, mips ? Texture2D::kMipmapMask : Texture2D::kNoneInitFlags));
        uint8_t* data = texture.GetWritableImageData(0);
        // Writes whole blocks only, so a remainder shorter than a block is left alone and nothing
        // is written past the end. A 16x16 DXT1 chain takes 16 + 4 + 1 + 1 + 1 blocks of 8 bytes,
        // because levels smaller than 4x4 still occupy a full block.
        for (size_t i = 0; i + blockBytes <= texture.GetImageSize(); i += blockBytes)
            memcpy(data + i, block, blockBytes);
        return texture;
    }
    // The atlas texel at the centre of a rectangle (fractions of the atlas), at a level.
    static ColorRGBA32 AtCentre(const Texture2D& atlas, const Rectf& r, int level = 0)
    {
        // The rectangle is in fractions, so one rectangle serves every level once the size is
        // halved per level; the minimum of 1 keeps small levels from shrinking to 0. With x = 0.5
        // and width = 0.5 in a 32 wide atlas, the centre is column 24 at level 0 and column 12 at
        // level 1.
        const int w = std::max(atlas.GetDataWidth() >> level, 1), h = std::max(atlas.GetDataHeight() >> level, 1);
        return At(atlas, (int)((r.x + r.width / 2) * w), (int)((r.y + r.height / 2) * h), level);
    }
    static ColorRGBA32 At(const Texture2D& atlas, int x, int y, int level = 0)
    {
        // Preset to a colour that none of the comparisons expects, so a read that writes nothing
        // cannot pass as a match.
        ColorRGBA32 c(1, 2, 3, 4);
        EXPECT_TRUE(atlas.GetPixels(x, y, 1, 1, level, &c));
        return c;
    }
};
} // namespace TextureAtlasPackingTestsSupport
using namespace TextureAtlasPackingTestsSupport;

TEST_F(TextureAtlasPackingTest, FourQuadrantsHoldTheirTexelsAndRepeatsShareARectangle)
{
    // Four different colours let a swapped or misplaced rectangle show up as a wrong texel.
    const ColorRGBA32 colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {200, 100, 50, 255}};
    Texture2D* sources[4];
    for (int i = 0; i < 4; ++i)
        sources[i] = &Solid(64, 64, colours[i], false);
    Texture2D& atlas = NewTexture();
    // Six slots but four distinct textures: a null in the middle and sources[0] again at slot 4.
    // The four 64x64 areas fill 128x128 exactly, which is the size expected below; a second copy
    // of sources[0] would not fit in it.
    Texture2D* slots[6] = {sources[0], sources[1], nullptr, sources[2], sources[0], sources[3]};
    Rectf rects[6];
    // A non-zero preset, so the later check proves that the packer itself cleared the rectangle of
    // the null slot.
    rects[2] = Rectf(9, 9, 9, 9);
    ASSERT_TRUE(PackTextureAtlasSimple(&atlas, 2048, 6, slots, rects, 0, false, false));
    EXPECT_EQ(128, atlas.GetDataWidth());
    EXPECT_EQ(128, atlas.GetDataHeight());
    EXPECT_EQ(kTexFormatARGB32Bit, atlas.GetTextureFormat());
    EXPECT_EQ(0u, m_Device->uploads.size()) << "nothing uploaded unless asked";
    EXPECT_TRUE(Rectf(0, 0, 0, 0) == rects[2]) << "a null slot";
    EXPECT_TRUE(rects[0] == rects[4]) << "a repeated texture is packed once";
    // The colour index expected in each slot, in the order of slots; -1 marks the null slot, which
    // has no texels to compare.
    const int slotColour[6] = {0, 1, -1, 2, 0, 3};
    for (int i = 0; i < 6; ++i)
    {
        if (slotColour[i] < 0)
            continue;
        EXPECT_FLOAT_EQ(0.5f, rects[i].width) << i;
        EXPECT_FLOAT_EQ(0.5f, rects[i].height) << i;
        // Turns the fractions into the first texel: 0.5 * 128 = 64, so that quadrant covers 64 to
        // 127. Checking offsets 0 and 63 as well as the centre catches a copy shifted by a single
        // texel.
        const int x0 = (int)(rects[i].x * 128), y0 = (int)(rects[i].y * 128);
        EXPECT_TRUE(colours[slotColour[i]] == AtCentre(atlas, rects[i])) << i;
        EXPECT_TRUE(colours[slotColour[i]] == At(atlas, x0, y0)) << i;
        EXPECT_TRUE(colours[slotColour[i]] == At(atlas, x0 + 63, y0 + 63)) << i;
    }
}

TEST_F(TextureAtlasPackingTest, PaddingStaysClearAndOversizeTexturesAreRescaled)
{
    Texture2D& a = Solid(30, 30, ColorRGBA32(255, 0, 0, 255), false);
    Texture2D& b = Solid(30, 30, ColorRGBA32(0, 255, 0, 255), false);
    Texture2D* padded[2] = {&a, &b};
    Rectf rects[2];
    Texture2D& atlas = NewTexture();
    ASSERT_TRUE(PackTextureAtlas(&atlas, 2048, 2, padded, rects, 2, Texture2D::kNoneInitFlags));
    for (const Rectf& r : rects)
    {
        // Offsets 0 to 29 belong to the texture and 30 is the first one past it. Each of the clear
        // checks crosses only one edge, the right one or the upper one, so the two directions are
        // tested separately.
        const int x0 = (int)(r.x * atlas.GetDataWidth()), y0 = (int)(r.y * atlas.GetDataHeight());
        EXPECT_EQ(255, At(atlas, x0 + 29, y0 + 29).a);
        EXPECT_TRUE(ColorRGBA32(0, 0, 0, 0) == At(atlas, x0 + 30, y0 + 29)) << "the padding after a texture is clear";
        EXPECT_TRUE(ColorRGBA32(0, 0, 0, 0) == At(atlas, x0 + 29, y0 + 30));
    }

    // 1024 wide with a maximum of 256: packed 256 wide, the left half red and the right half blue.
    Texture2D& wide = NewTexture();
    ASSERT_TRUE(wide.InitTexture(1024, 64, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags));
    std::vector<ColorRGBA32> texels(1024 * 64);
    // The remainder of i by 1024 is the column, so every row changes from red to blue at column
    // 512.
    for (int i = 0; i < 1024 * 64; ++i)
        texels[i] = (i % 1024) < 512 ? ColorRGBA32(255, 0, 0, 255) : ColorRGBA32(0, 0, 255, 255);
    wide.SetPixels32(0, texels.data(), (int)texels.size());
    Texture2D* one[1] = {&wide};
    // The same atlas object is packed a second time, so the size and pixels of the padded set
    // above must be replaced.
    ASSERT_TRUE(PackTextureAtlas(&atlas, 256, 1, one, rects, 0, Texture2D::kNoneInitFlags));
    EXPECT_EQ(256, atlas.GetDataWidth());
    EXPECT_FLOAT_EQ(1.0f, rects[0].width);
    EXPECT_FLOAT_EQ(0.25f, rects[0].height);
    // Row 32 of the rectangle holds source colour only if the 64 rows were kept while the width
    // shrank from 1024 to 256; a rectangle scaled in proportion would be just 16 rows tall.
    const int y = (int)(rects[0].y * atlas.GetDataHeight()) + 32;
    // Columns 40 and 216 both lie 88 texels from the seam at 128, so blending there during the
    // rescale cannot affect the comparison.
    EXPECT_TRUE(ColorRGBA32(255, 0, 0, 255) == At(atlas, 40, y));
    EXPECT_TRUE(ColorRGBA32(0, 0, 255, 255) == At(atlas, 216, y));
}

TEST_F(TextureAtlasPackingTest, DXT1AndDXT5MakeADXT5AtlasCopiedBlockByBlock)
{
    uint8_t dxt5Block[16];
    // Sixteen different bytes, 0x40 to 0x4F, so a block copied with an offset or with its halves
    // exchanged does not compare equal.
    for (int i = 0; i < 16; ++i)
        dxt5Block[i] = (uint8_t)(0x40 + i);
    Texture2D& dxt1 = Blocks(8, kTexFormatDXT1RGB, kRedDXT1Block, 8, false);
    Texture2D& dxt5 = Blocks(8, kTexFormatDXT5RGBA, dxt5Block, 16, false);
    Texture2D* sources[2] = {&dxt1, &dxt5};
    Rectf rects[2];
    Texture2D& atlas = NewTexture();
    ASSERT_TRUE(PackTextureAtlas(&atlas, 2048, 2, sources, rects, 0, Texture2D::kNoneInitFlags));
    ASSERT_EQ(kTexFormatDXT5RGBA, atlas.GetTextureFormat());
    ASSERT_EQ(16, atlas.GetDataWidth());
    ASSERT_EQ(8, atlas.GetDataHeight());
    const uint8_t* blocks = atlas.GetSharedTextureData()->GetImageData(0);
    for (int i = 0; i < 2; ++i)
    {
        // Converts the rectangle to block coordinates: x = 0.5 gives texel 8 and so block column
        // 2. The 16x8 atlas is 4 blocks wide and 2 high, and each source covers 2x2 of them.
        const int bx = (int)(rects[i].x * 16) / 4, by = (int)(rects[i].y * 8) / 4;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
            {
                // Blocks are stored row by row, 4 to a row and 16 bytes each. For bx = 2, by = 0,
                // dx = 1 and dy = 1 the offset is (4 + 3) * 16 = 112, the last block of the 128
                // bytes.
                const uint8_t* block = blocks + ((by + dy) * 4 + bx + dx) * 16;
                if (i == 0)
                {
                    // A DXT5 block is 8 bytes of alpha followed by 8 bytes of colour. All bits set
                    // means both alpha endpoints are 255 and every index is 7, which decodes to
                    // 255, so the DXT1 source stays opaque.
                    EXPECT_EQ(std::vector<uint8_t>(8, 0xFF), std::vector<uint8_t>(block, block + 8)) << "opaque alpha block";
                    EXPECT_EQ(0, memcmp(block + 8, kRedDXT1Block, 8)) << "the DXT1 colour block";
                }
                else
                    EXPECT_EQ(0, memcmp(block, dxt5Block, 16));
            }
    }
}

TEST_F(TextureAtlasPackingTest, AMixedMipSetIsUncompressedWithAChainAndTheUploadRebuildsIt)
{
    // One source has a full chain and the other only level 0; that difference is what the checks
    // on level 1 rely on.
    Texture2D& mipped = Blocks(16, kTexFormatDXT1RGB, kRedDXT1Block, 8, true, "Mipped");
    Texture2D& flat = Solid(16, 16, ColorRGBA32(0, 255, 0, 255), false);
    Texture2D* sources[2] = {&mipped, &flat};
    Rectf rects[2];
    Texture2D& atlas = NewTexture();
    ASSERT_TRUE(PackTextureAtlasSimple(&atlas, 2048, 2, sources, rects, 0, false, false));
    EXPECT_EQ(kTexFormatARGB32Bit, atlas.GetTextureFormat());
    ASSERT_GT(atlas.GetMipmapCount(), 1);
    const ColorRGBA32 red(255, 0, 0, 255), green(0, 255, 0, 255), clear(0, 0, 0, 0);
    EXPECT_TRUE(red == AtCentre(atlas, rects[0])) << "the compressed source decoded";
    EXPECT_TRUE(red == AtCentre(atlas, rects[0], 1));
    EXPECT_TRUE(green == AtCentre(atlas, rects[1]));
    EXPECT_TRUE(clear == AtCentre(atlas, rects[1], 1)) << "a source without levels leaves them clear";

    // Forgets earlier uploads, so the count below belongs to UploadTextureAtlas alone.
    m_Device->uploads.clear();
    UploadTextureAtlas(&atlas, false);
    EXPECT_TRUE(green == AtCentre(atlas, rects[1], 1)) << "the chain is rebuilt from level 0";
    ASSERT_EQ(1u, m_Device->uploads.size());
    EXPECT_EQ(atlas.GetMipmapCount(), m_Device->uploads[0].mipCount);
    EXPECT_TRUE(atlas.IsReadable());

    // Made no longer readable: the upload drops the CPU copy, the atlas may still be re-uploaded.
    ASSERT_TRUE(PackTextureAtlasSimple(&atlas, 2048, 2, sources, rects, 0, true, true));
    EXPECT_FALSE(atlas.IsReadable());
    EXPECT_FALSE(atlas.IsDataReleased());
    EXPECT_EQ(nullptr, atlas.GetSharedTextureData());
    // One upload from UploadTextureAtlas above and one from this packing, as the list was not
    // cleared in between.
    EXPECT_EQ(2u, m_Device->uploads.size());
}

TEST_F(TextureAtlasPackingTest, SixteenBitSetsTakeTheFirstSupportedSixteenBitFormat)
{
    // The sources are the same in all cases and only the device support changes. In the second
    // case the atlas takes RGBA16 although the first source is ARGB16, and with neither supported
    // it falls back to 32 bits.
    const struct
    {
        bool argb4444, rgba4444;
        TextureFormat expected;
    } kCases[] = {{true, true, kTexFormatARGB16Bit}, {false, true, kTexFormatRGBA16Bit}, {false, false, kTexFormatARGB32Bit}};
    Texture2D& a = NewTexture();
    Texture2D& b = NewTexture();
    ASSERT_TRUE(a.InitTexture(8, 8, kTexFormatARGB16Bit, Texture2D::kNoneInitFlags));
    ASSERT_TRUE(b.InitTexture(8, 8, kTexFormatRGBA16Bit, Texture2D::kNoneInitFlags));
    Texture2D* sources[2] = {&a, &b};
    for (const auto& c : kCases)
    {
        GetGraphicsCaps().supportsTextureFormat[kTexFormatARGB16Bit] = c.argb4444;
        GetGraphicsCaps().supportsTextureFormat[kTexFormatRGBA16Bit] = c.rgba4444;
        // A new atlas for each case, so a format left by the previous one cannot satisfy the
        // check.
        Texture2D& atlas = NewTexture();
        Rectf rects[2];
        ASSERT_TRUE(PackTextureAtlas(&atlas, 2048, 2, sources, rects, 0, Texture2D::kNoneInitFlags));
        EXPECT_EQ(c.expected, atlas.GetTextureFormat()) << c.argb4444 << c.rgba4444;
    }
}

TEST_F(TextureAtlasPackingTest, ASourceWithoutPixelsIsReportedAndASetThatNeverFitsFails)
{
    Texture2D& kept = Blocks(8, kTexFormatDXT1RGB, kRedDXT1Block, 8, false);
    Texture2D& gone = Blocks(8, kTexFormatDXT1RGB, kRedDXT1Block, 8, false, "Gone");
    // Must come before the upload, because it is the upload that drops the pixels of a texture
    // marked as not readable.
    gone.SetIsReadable(false);
    gone.UploadTexture(false);
    ASSERT_EQ(nullptr, gone.GetSharedTextureData());
    Texture2D* sources[2] = {&kept, &gone};
    Rectf rects[2];
    Texture2D& atlas = NewTexture();
    {
        // The scope limits the capture to this one packing call, which still succeeds although a
        // source has no pixels.
        LogCapture log;
        ASSERT_TRUE(PackTextureAtlas(&atlas, 2048, 2, sources, rects, 0, Texture2D::kNoneInitFlags));
        EXPECT_EQ(1u, log.Count("Could not read texture data for texture 'Gone'. Make sure that Read/Write access is "
                                "enabled in the texture importer advanced settings"));
    }
    ASSERT_EQ(kTexFormatDXT1RGB, atlas.GetTextureFormat());
    const uint8_t* blocks = atlas.GetSharedTextureData()->GetImageData(0);
    // Block column plus block row times blocks per row, evaluated from left to right. In a 16 wide
    // atlas, x = 0.5 and y = 0 give 8 / 4 = 2, which is byte offset 16. The block must be all
    // zero, since there was nothing to copy.
    const int goneBlock = (int)(rects[1].x * atlas.GetDataWidth()) / 4 + (int)(rects[1].y * atlas.GetDataHeight()) / 4 * (atlas.GetDataWidth() / 4);
    EXPECT_EQ(std::vector<uint8_t>(8, 0), std::vector<uint8_t>(blocks + goneBlock * 8, blocks + goneBlock * 8 + 8));
    const int keptBlock = (int)(rects[0].x * atlas.GetDataWidth()) / 4 + (int)(rects[0].y * atlas.GetDataHeight()) / 4 * (atlas.GetDataWidth() / 4);
    EXPECT_EQ(0, memcmp(blocks + keptBlock * 8, kRedDXT1Block, 8));

    // Five 5x5 textures never fit an 8x8 atlas, however often they shrink: false, nothing written.
    Texture2D* many[5];
    for (Texture2D*& t : many)
        t = &Solid(5, 5, ColorRGBA32(1, 2, 3, 4), false);
    // Filled with a recognisable value, so any rectangle written before the packer gives up would
    // be noticed.
    Rectf untouched[5];
    for (Rectf& r : untouched)
        r = Rectf(7, 7, 7, 7);
    Texture2D& small = NewTexture();
    EXPECT_FALSE(PackTextureAtlas(&small, 8, 5, many, untouched, 0, Texture2D::kNoneInitFlags));
    for (const Rectf& r : untouched)
        EXPECT_TRUE(Rectf(7, 7, 7, 7) == r);
    EXPECT_EQ(nullptr, small.GetSharedTextureData());
}
