/*
 * Drives SparseTexture against a recording test device and checks three stages: creation, raw tile
 * uploads and colour tile uploads. The tests run tables of cases, capture the log around the calls
 * and compare the device's call records with expected text, so a refused request must show both
 * its error and no new upload. Graphics caps are shared state that the fixture raises before a
 * test and the tests lower again to reach the refusals. Texture IDs in the expected text tie a
 * record to one texture, since the device's call list grows through a whole test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Textures/SparseTexture.h"
#include "TextureKindsTestDevice.h"

using namespace texkindstest;

namespace texkindstest
{
// Starts a test with sparse textures and every format reported as supported, so a refusal comes
// from the arguments or from a cap the test itself lowered. The caps are raised after the base
// class has set up.
class SparseTextureTest : public TextureKindsTest
{
protected:
    void SetUp() override
    {
        TextureKindsTest::SetUp();
        GetGraphicsCaps().sparseTextureSupport = 1;
        for (bool& supported : GetGraphicsCaps().supportsTextureFormat)
            supported = true;
    }
};
} // namespace texkindstest

TEST_F(SparseTextureTest, InitTextureChecksAndStoresTheChainAndTiles)
{
    // A null error means creation must succeed; storedMips is compared in that case alone.
    struct Case { int w, h, format, mips; int sparse; bool formatSupported; const char* error; int storedMips; };
    // The stored mip count is the request clamped to the full chain. For 1000x1000 the chain is
    // 1000, 500, 250, 125, 62, 31, 15, 7, 3, 1, which is 10 levels: 20 is cut to 10, -1 asks for
    // the whole chain, and 0 becomes 1.
    const Case cases[] = {
        {1000, 1000, 0, 1, 1, true, "Invalid texture format for SparseTexture", 0},
        {1000, 1000, 4, 1, 0, true, "Sparse textures are not supported", 0},
        {0, 16, 4, 1, 1, true, "SparseTexture has out of range width / height", 0},
        {16, 16385, 4, 1, 1, true, "SparseTexture has out of range width / height", 0},
        {16, 16, 4, 1, 1, false, "SparseTexture format is not supported on this platform", 0},
        {1000, 1000, 4, 20, 1, true, nullptr, 10},
        {1000, 1000, 4, 0, 1, true, nullptr, 1},
        {1000, 1000, 4, -1, 1, true, nullptr, 10},
        {1, 1, 4, -1, 1, true, nullptr, 1},
    };
    for (const Case& c : cases)
    {
        // Both caps are written for every case, because an earlier row may have left one switched
        // off.
        GetGraphicsCaps().sparseTextureSupport = c.sparse;
        GetGraphicsCaps().supportsTextureFormat[4] = c.formatSupported;
        LogCapture log;
        SparseTexture& texture = New<SparseTexture>();
        const bool ok = texture.InitTexture(c.w, c.h, c.format, c.mips, false);
        EXPECT_EQ(c.error == nullptr, ok) << c.w << "x" << c.h << " mips " << c.mips;
        if (c.error != nullptr)
        {
            EXPECT_EQ(1u, log.Count(c.error)) << c.error;
            EXPECT_FALSE(texture.IsCreated());
            continue;
        }
        EXPECT_EQ(c.storedMips, texture.GetMipmapCount());
        // The false passed as InitTexture's last argument is stored as colour space 1.
        EXPECT_EQ(1, texture.GetStoredColorSpace());
        EXPECT_EQ(128, texture.GetTileWidth());
        EXPECT_EQ(1u, m_Device->CountCalls("CreateSparseTexture tex=" + std::to_string(texture.GetTextureID().m_ID) + " " +
                                           std::to_string(c.w) + "x" + std::to_string(c.h) + " format=4 mips=" +
                                           std::to_string(c.storedMips)));
    }
}

TEST_F(SparseTextureTest, TileUploadsAreCheckedBeforeTheDeviceSeesThem)
{
    SparseTexture& texture = New<SparseTexture>();
    ASSERT_TRUE(texture.InitTexture(1000, 1000, kTexFormatRGBA32Bit, -1, true));
    int w, h;
    // Level 3 is 1000 >> 3 = 125 texels wide, less than a 128 tile, so the upload size shrinks to
    // the level. Level 0 keeps the full 128.
    texture.GetUploadTileSize(3, w, h);
    EXPECT_EQ(125, w);
    EXPECT_EQ(125, h);
    texture.GetUploadTileSize(0, w, h);
    EXPECT_EQ(128, w);

    const std::vector<uint8_t> tile(128 * 128 * 4, 7);
    struct Case { int x, y, mip; size_t size; bool nullData; const char* error; const char* call; };
    // 1000 texels need 8 tiles of 128, so indices run from 0 to 7, and levels from 0 to 9. Tile 7
    // covers just 104 texels of the image (1000 - 896) but still takes a full tile: 128 * 4 = 512
    // bytes a row, 65536 in total. One byte less is refused, while null data skips the size check
    // and is recorded as a drop.
    const Case cases[] = {
        {7, 0, 0, tile.size(), false, nullptr, "tile=7,0 mip=0 size=65536 pitch=512"},
        {8, 0, 0, tile.size(), false, "Invalid tile X index for sparse texture tile upload", nullptr},
        {0, 8, 0, tile.size(), false, "Invalid tile Y index for sparse texture tile upload", nullptr},
        {-1, 0, 0, tile.size(), false, "Invalid tile X index for sparse texture tile upload", nullptr},
        {0, 0, 10, tile.size(), false, "Invalid mip level for sparse texture tile upload", nullptr},
        {7, 7, 3, 125 * 125 * 4, false, nullptr, "tile=7,7 mip=3 size=62500 pitch=500"}, // ranges use level 0
        {1, 1, 0, tile.size() - 1, false, "Not enough data passed for sparse texture tile upload", nullptr},
        {1, 1, 0, 0, true, nullptr, "tile=1,1 mip=0 size=0 pitch=512 drop"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // Earlier rows have already uploaded tiles, so a refusal is shown by an unchanged count,
        // not by zero.
        const size_t before = m_Device->CountCalls("UploadSparseTextureTile");
        texture.UploadTile(c.x, c.y, c.mip, c.nullData ? nullptr : tile.data(), (unsigned)c.size);
        if (c.error != nullptr)
        {
            EXPECT_EQ(1u, log.Count(c.error)) << c.error;
            EXPECT_EQ(before, m_Device->CountCalls("UploadSparseTextureTile")) << c.error;
        }
        else
        {
            EXPECT_EQ(0u, log.Size());
            EXPECT_EQ(1u, m_Device->CountCalls("UploadSparseTextureTile tex=" + std::to_string(texture.GetTextureID().m_ID) +
                                               " " + c.call))
                << c.call;
        }
    }

    // Colours: direct for RGBA32, short arrays refused.
    std::vector<ColorRGBA32> colors(128 * 128, ColorRGBA32(1, 2, 3, 4));
    {
        LogCapture log;
        // The size here counts colours, not bytes: 16383 is one short of the 16384 in a tile.
        texture.UploadTileColor32(0, 0, 0, colors.data(), (unsigned)colors.size() - 1);
        EXPECT_EQ(1u, log.Count("Not enough data passed for sparse texture tile upload"));
    }
    const size_t before = m_Device->CountCalls("UploadSparseTextureTile");
    texture.UploadTileColor32(0, 0, 0, colors.data(), (unsigned)colors.size());
    EXPECT_EQ(before + 1, m_Device->CountCalls("UploadSparseTextureTile"));
    // Byte 3 is the first colour's alpha, so the RGBA order reached the device unchanged.
    EXPECT_EQ(4, m_Device->lastTile[3]);

    // Not yet created, and no sparse support at all.
    SparseTexture& uncreated = New<SparseTexture>();
    {
        LogCapture log;
        // Made while sparse support is still on, so the error logged is the one for a texture not
        // yet created.
        uncreated.UploadTile(0, 0, 0, tile.data(), (unsigned)tile.size());
        EXPECT_EQ(1u, log.Count("Uploading sparse texture tile before the texture is initialized!"));
        GetGraphicsCaps().sparseTextureSupport = 0;
        texture.UploadTile(0, 0, 0, tile.data(), (unsigned)tile.size());
        texture.UploadTileColor32(0, 0, 0, colors.data(), (unsigned)colors.size());
        // The single entry is the uncreated texture's error; with support off, both uploads on the
        // created texture return without logging.
        EXPECT_EQ(1u, log.Size());
    }
    EXPECT_EQ(before + 1, m_Device->CountCalls("UploadSparseTextureTile"));

    // Support is still off here, yet unloading must release the device texture, exactly once.
    texture.UnloadFromGfxDevice(false);
    EXPECT_FALSE(texture.IsCreated());
    EXPECT_EQ(1u, m_Device->CallsNamed("DeleteTexture").size());
}

TEST_F(SparseTextureTest, ColourTilesAreConvertedIntoTheTextureFormat)
{
    // A 2x2 tile holds 4 colours and splits the 4x4 textures below into 2x2 tiles, which makes 1,1
    // the last valid index.
    m_Device->sparseTile = {2, 2};
    // The expected bytes cover the first two texels of the tile, not all four.
    struct Case { int format; std::vector<uint8_t> expected; const char* error; };
    const Case cases[] = {
        {kTexFormatARGB32Bit, {40, 10, 20, 30, 40, 10, 20, 30}, nullptr}, // A, R, G, B
        {kTexFormatRGB24Bit, {10, 20, 30, 10, 20, 30}, nullptr},
        {kTexFormatAlpha8, {40, 40}, nullptr},
        {kTexFormatDXT1RGB, {}, "Can't upload color data into a compressed sparse texture"},
    };
    for (const Case& c : cases)
    {
        SparseTexture& texture = New<SparseTexture>();
        ASSERT_TRUE(texture.InitTexture(4, 4, c.format, 1, true));
        const std::vector<ColorRGBA32> colors(4, ColorRGBA32(10, 20, 30, 40));
        LogCapture log;
        // Without this, bytes left by the previous format could satisfy the comparison.
        m_Device->lastTile.clear();
        texture.UploadTileColor32(1, 1, 0, colors.data(), 4);
        if (c.error != nullptr)
        {
            EXPECT_EQ(1u, log.Count(c.error));
            continue;
        }
        // Stops the test before std::equal could read past the end of a shorter upload.
        ASSERT_GE(m_Device->lastTile.size(), c.expected.size()) << c.format;
        EXPECT_TRUE(std::equal(c.expected.begin(), c.expected.end(), m_Device->lastTile.begin())) << c.format;
    }
    // A null colour array drops the tile.
    SparseTexture& texture = New<SparseTexture>();
    ASSERT_TRUE(texture.InitTexture(4, 4, kTexFormatARGB32Bit, 1, true));
    texture.UploadTileColor32(0, 1, 0, nullptr, 0);
    // The pitch is still worked out for a dropped tile: 2 texels * 4 bytes = 8.
    EXPECT_EQ(1u, m_Device->CountCalls("UploadSparseTextureTile tex=" + std::to_string(texture.GetTextureID().m_ID) +
                                       " tile=0,1 mip=0 size=0 pitch=8 drop"));
}
