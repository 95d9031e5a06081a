/*
 * Sends Texture2D data to a recording device and compares the sizes, flags and bytes that arrive
 * with the texture's own mip chain. A typical test sets the global caps or the master limit, fills
 * a texture, calls Apply and reads m_Device->uploads. Caps are set before the texture is made,
 * because its GPU size and mip count follow from them before anything is uploaded. Recorded
 * uploads pile up, so tests that count what a later step sends clear the record first. The
 * remaining tests cover the CPU block: when it is dropped, replaced or left alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Texture2DTestSupport.h"

using namespace texturetest;

namespace
{
// Adds nothing to the fixture; it gives these tests a suite name of their own.
class Texture2DUploadTest : public TextureTest
{
};

TEST_F(Texture2DUploadTest, MasterLimitAndMaximumSizeSkipTopLevels)
{
    // The last four columns are what the device should receive. With limit 2, a side of 64 becomes
    // 64 >> 2 = 16 and 7 levels become 5. A side of 16 would become 4, but skipping stops at 8, so
    // only one of its 5 levels goes. A side of 128 with a maximum of 32 drops two of 8 levels. A
    // single level that is too large has no smaller one to fall back on, hence the 1x1 row.
    const struct
    {
        const char* what;
        int side;
        bool mips;
        int limit;
        int maxTextureSize;
        int width, height, mipCount, format;
    } kCases[] = {
        {"limit 2 on 64 with 7 levels", 64, true, 2, 4096, 16, 16, 5, 4},
        {"limit 2 on 16 stops at an 8 top", 16, true, 2, 4096, 8, 8, 4, 4},
        {"limit past the chain keeps 8", 64, true, 9, 4096, 8, 8, 4, 4},
        {"negative limit skips nothing", 32, true, -3, 4096, 32, 32, 6, 4},
        {"oversize chain drops levels", 128, true, 0, 32, 32, 32, 6, 4},
        {"oversize single level: placeholder", 128, false, 0, 64, 1, 1, 1, 5},
    };
    for (const auto& c : kCases)
    {
        m_Device->uploads.clear();
        // Caps and limit are global and outlast a row, so each row sets both. Changing the limit
        // must send nothing by itself here, as exactly one upload is expected.
        GetGraphicsCaps().maxTextureSize = c.maxTextureSize;
        Texture::SetMasterTextureLimit(c.limit, false);
        Texture2D& texture = NewFilled(c.side, c.side, kTexFormatRGBA32Bit, c.mips);
        texture.Apply(false, false);
        ASSERT_EQ(1u, m_Device->uploads.size()) << c.what;
        const Upload& u = m_Device->uploads[0];
        EXPECT_EQ(texture.GetTextureID().m_ID, u.texture) << c.what;
        EXPECT_EQ(c.width, u.width) << c.what;
        EXPECT_EQ(c.height, u.height) << c.what;
        EXPECT_EQ(c.mipCount, u.mipCount) << c.what;
        EXPECT_EQ(c.format, u.format) << c.what;
        // The placeholder is a fixed texel, not part of the texture's data, so the chain checks
        // below cannot apply to it.
        if (c.format == kTexFormatARGB32Bit)
        {
            EXPECT_EQ((std::vector<uint8_t>{0xFF, 0x80, 0x80, 0xFF}), u.bytes) << c.what;
            continue;
        }
        // The upload starts at the first kept level of the texture's own chain.
        const int skipped = CalculateMipMapCount3D(c.side, c.side, 1) - c.mipCount;
        // For the first row 7 - 5 = 2 levels are skipped: (64 * 64 + 32 * 32) * 4 = 20480 bytes.
        // The whole chain has 21844 bytes, which leaves 1364 for the upload, exactly a 16x16
        // chain.
        const size_t offset = CalculateMipMapOffset(c.side, c.side, kTexFormatRGBA32Bit, skipped);
        ASSERT_EQ(texture.GetImageSize() - offset, u.bytes.size()) << c.what;
        // The filled texture holds each byte's own index cut to 8 bits, so the first byte sent is
        // the low byte of the offset.
        EXPECT_EQ((uint8_t)offset, u.bytes[0]) << c.what;
    }
}

TEST_F(Texture2DUploadTest, FlagsFollowCreationReadabilityAndHint)
{
    // The first Apply has to create the device texture and the second reuses it. Passing true to
    // UploadTexture asks for creation again, so the create flag returns.
    Texture2D& texture = NewFilled(8, 8, kTexFormatRGBA32Bit, false);
    texture.Apply(false, false);
    texture.Apply(false, false);
    texture.UploadTexture(true);
    ASSERT_EQ(3u, m_Device->uploads.size());
    EXPECT_EQ(uint32_t(kUploadTextureDefault | kUploadTextureCreate | kUploadTextureReadable), m_Device->uploads[0].flags);
    EXPECT_EQ(uint32_t(kUploadTextureDefault | kUploadTextureReadable), m_Device->uploads[1].flags);
    EXPECT_EQ(uint32_t(kUploadTextureDefault | kUploadTextureCreate | kUploadTextureReadable), m_Device->uploads[2].flags);
    // Every block handed to the device comes back through it.
    EXPECT_EQ(3, m_Device->releasedBlocks);
    // Only the texture's own reference is left; a higher count would mean an upload still holds
    // the block.
    EXPECT_EQ(1, texture.GetSharedTextureData()->GetRefCount());

    // Apply with true as its second argument gives up readability, so the readable flag is missing
    // here and the hint flag comes from InitTexture.
    Texture2D& hinted = NewTexture();
    ASSERT_TRUE(hinted.InitTexture(8, 8, kTexFormatRGBA32Bit, Texture2D::kUploadHintMask));
    hinted.Apply(false, true);
    EXPECT_EQ(uint32_t(kUploadTextureDefault | kUploadTextureCreate | kUploadTextureHint), m_Device->uploads.back().flags);
}

TEST_F(Texture2DUploadTest, RestrictedDeviceUploadsScaledAndPaddedCopies)
{
    // At this support level a mipmapped 100x100 texture is rounded up to 128x128 on the GPU, which
    // has 8 levels. Two copies are sent, each under its own texture ID.
    GetGraphicsCaps().npotSupport = 1;
    Texture2D& texture = NewFilled(100, 100, kTexFormatRGBA32Bit, true);
    EXPECT_EQ(128, texture.GetGPUWidth());
    EXPECT_EQ(8, texture.GetMipmapCount());
    texture.Apply(false, false);
    ASSERT_EQ(2u, m_Device->uploads.size());
    const Upload& main = m_Device->uploads[0];
    const Upload& unscaled = m_Device->uploads[1];
    EXPECT_EQ(texture.GetTextureID().m_ID, main.texture);
    EXPECT_EQ(texture.GetUnscaledTextureID().m_ID, unscaled.texture);
    EXPECT_NE(main.texture, unscaled.texture);
    for (const Upload* u : {&main, &unscaled})
    {
        EXPECT_EQ(128, u->width);
        EXPECT_EQ(128, u->height);
        EXPECT_EQ(8, u->mipCount);
    }
    EXPECT_TRUE(texture.IsUnscaledTextureUploaded());
    EXPECT_EQ(&texture, Texture::FindTextureByID(texture.GetTextureID()));
    EXPECT_EQ(&texture, Texture::FindTextureByID(texture.GetUnscaledTextureID()));
    // The padded copy keeps the data's texels at their place; the scaled one stretches them.
    ImageReference source;
    ASSERT_TRUE(texture.GetImageReferenceInternal(&source, 0, 0));
    // Row 3 starts at byte 3 * 128 * 4 = 1536 in both copies, but only its first 100 texels can
    // match the source; the rest of a padded row lies outside the data.
    EXPECT_EQ(0, memcmp(source.GetRowPtr(3), unscaled.bytes.data() + 3 * 128 * 4, 100 * 4));
    EXPECT_NE(0, memcmp(source.GetRowPtr(3), main.bytes.data() + 3 * 128 * 4, 100 * 4));
    // The copies have power-of-two sizes and repeat; sampling settings applied for the data's own
    // size clamp, since the device cannot repeat it.
    for (const std::string& line : Calls("SetTextureParams"))
        EXPECT_NE(std::string::npos, line.find("wrap=0")) << line;
    // Apply has already logged sampler calls, so the log is emptied to count only the two that
    // ApplySettings makes, one for each copy.
    m_Device->ClearLog();
    texture.ApplySettings();
    ASSERT_EQ(2u, Calls("SetTextureParams").size());
    for (const std::string& line : Calls("SetTextureParams"))
        EXPECT_NE(std::string::npos, line.find("wrap=1")) << line;
}

TEST_F(Texture2DUploadTest, AlwaysPaddedTexturesUploadOnlyThePaddedCopy)
{
    GetGraphicsCaps().npotSupport = 1;
    Texture2D& texture = NewFilled(100, 100, kTexFormatRGBA32Bit, true);
    // The usage mode has to be in place before Apply, which picks the copies to send. The padded
    // copy then takes the main texture ID, and the texel size is counted in GPU texels, 1/128 and
    // not 1/100.
    texture.SetUsageModeNoDirtyNoApply(kTexUsageAlwaysPadded);
    texture.Apply(false, false);
    ASSERT_EQ(1u, m_Device->uploads.size());
    EXPECT_EQ(texture.GetTextureID().m_ID, m_Device->uploads[0].texture);
    EXPECT_EQ(128, m_Device->uploads[0].width);
    EXPECT_FALSE(texture.IsUnscaledTextureUploaded());
    EXPECT_FLOAT_EQ(1.0f / 128.0f, texture.GetTexelSizeX());
}

// Without full non-power-of-two support a 100x100 chain has 8 GPU levels but 7 in its bytes: the
// eighth GPU level and CPU reads of it come from the data's last level, never from past the chain.
TEST_F(Texture2DUploadTest, GpuLevelsPastTheDataChainReadTheDataLastLevel)
{
    GetGraphicsCaps().npotSupport = 1;
    Texture2D& texture = NewFilled(100, 100, kTexFormatRGBA32Bit, true);
    ImageReference last;
    // The data's sides run 100, 50, 25, 12, 6, 3, 1, so index 6 is its last level. The GPU's run
    // 128 down to 1, which makes index 7 the level without data of its own.
    ASSERT_TRUE(texture.GetWriteImageReference(&last, 0, 6));
    ASSERT_EQ(1, last.GetWidth());
    const uint8_t texel[4] = {11, 22, 33, 44};
    memcpy(last.GetImageData(), texel, 4);
    texture.Apply(false, false);
    ASSERT_EQ(2u, m_Device->uploads.size());
    const std::vector<uint8_t> expected(texel, texel + 4);
    EXPECT_EQ(expected, LevelBytes(m_Device->uploads[0], 7)) << "scaled copy";
    EXPECT_EQ(expected, LevelBytes(m_Device->uploads[1], 7)) << "padded copy";

    ColorRGBA32 read[1] = {};
    EXPECT_TRUE(texture.GetPixels(0, 0, 1, 1, 7, read));
    EXPECT_EQ(ColorRGBA32(11, 22, 33, 44), read[0]);
    EXPECT_TRUE(texture.GetPixels32(7, read, 1));
    EXPECT_EQ(ColorRGBA32(11, 22, 33, 44), read[0]);
}

TEST_F(Texture2DUploadTest, NonReadableTexturesDropTheirPixelsAfterUpload)
{
    Texture2D& texture = NewFilled(8, 8, kTexFormatRGBA32Bit, false);
    // Once the pixels are gone the texture cannot be sent again, which is why the unforced unload
    // below has to leave the GPU copy in place.
    texture.Apply(false, true);
    EXPECT_EQ(nullptr, texture.GetSharedTextureData());
    EXPECT_TRUE(texture.IsTextureUploaded());
    EXPECT_FALSE(texture.CanReuploadDataToGfxDevice());
    // Released data keeps its GPU copy unless the unload is forced.
    texture.UnloadFromGfxDevice(false);
    EXPECT_TRUE(Calls("DeleteTexture").empty());
    texture.UnloadFromGfxDevice(true);
    EXPECT_EQ(1u, Calls("DeleteTexture").size());
    // A later upload has nothing to send and says so.
    LogCapture log;
    texture.UploadTexture(false);
    EXPECT_EQ(1u, log.Count("No texture data available to upload"));
}

TEST_F(Texture2DUploadTest, InitTextureChecksEverythingBeforeTouchingTheTexture)
{
    Texture2D& texture = NewFilled(4, 4, kTexFormatRGBA32Bit, false);
    // An unchanged block pointer and width after each refusal show that the checks run before the
    // old data is let go.
    const SharedTextureData* before = texture.GetSharedTextureData();
    const struct
    {
        int width, height, format, imageCount;
        const char* message;
    } kCases[] = {
        {16385, 16, kTexFormatAlpha8, 1, "Texture has out of range width / height"},
        {-1, 16, kTexFormatAlpha8, 1, "Texture has out of range width / height"},
        {16, 16, 62, 1, "TextureFormat is invalid!"},
        {16, 16, 25, 1, "TextureFormat is invalid!"},
        {16384, 16384, kTexFormatRGBAFloat, 2, nullptr}, // 8 GiB does not fit 32 bits
        {16, 16, kTexFormatRGBA32Bit, 0, nullptr},
    };
    for (const auto& c : kCases)
    {
        LogCapture log;
        EXPECT_FALSE(texture.InitTexture(c.width, c.height, c.format, Texture2D::kNoneInitFlags, c.imageCount))
            << c.width << "x" << c.height;
        // A row with a message must log it once; a row without one must leave the log empty.
        EXPECT_EQ(c.message != nullptr ? 1u : 0u, c.message != nullptr ? log.Count(c.message) : log.Size());
        EXPECT_EQ(before, texture.GetSharedTextureData());
        EXPECT_EQ(4, texture.GetDataWidth());
    }
    EXPECT_TRUE(texture.InitTexture(16384, 1, kTexFormatAlpha8, Texture2D::kNoneInitFlags));
    // A mip count the GPU size cannot have falls back to one level.
    EXPECT_TRUE(texture.InitTexture(256, 256, kTexFormatRGBA32Bit, Texture2D::kMipmapMask, 1, 20));
    EXPECT_EQ(1, texture.GetMipmapCount());
    // A count of -1 asks for the full chain: 256 down to 1 is 9 levels.
    EXPECT_TRUE(texture.InitTexture(256, 256, kTexFormatRGBA32Bit, Texture2D::kMipmapMask, 1, -1));
    EXPECT_EQ(9, texture.GetMipmapCount());
}

TEST_F(Texture2DUploadTest, LoadRawTextureDataNeedsABlockAndEnoughBytes)
{
    std::vector<uint8_t> bytes(64, 0x5A);
    Texture2D& empty = NewTexture();
    EXPECT_FALSE(empty.LoadRawTextureData(bytes.data(), bytes.size()));

    Texture2D& texture = NewFilled(4, 4, kTexFormatRGBA32Bit, false);
    // A 4x4 texture of 4-byte texels needs 64 bytes, so 63 is one short.
    EXPECT_FALSE(texture.LoadRawTextureData(bytes.data(), 63));
    // The render thread's reference keeps the old pixels.
    SharedTextureData* held = texture.AcquireSharedTextureData();
    // With a second reference held, the load must go into a new block; writing in place would
    // change pixels that the other holder still reads.
    EXPECT_TRUE(texture.LoadRawTextureData(bytes.data(), bytes.size()));
    EXPECT_NE(held, texture.GetSharedTextureData());
    EXPECT_EQ(1, held->GetData()[1]);
    EXPECT_EQ(0x5A, texture.GetSharedTextureData()->GetData()[1]);
    // Pairs with the acquire above; without it the old block would never be freed.
    held->Release();
}

TEST_F(Texture2DUploadTest, ChangedLimitReuploadsLoadedTextures)
{
    Texture2D& texture = NewFilled(64, 64, kTexFormatRGBA32Bit, true);
    texture.Apply(false, false);
    m_Device->uploads.clear();
    // Passing true sends loaded textures again under the new limit: 64 >> 1 = 32. This needs the
    // CPU pixels, which Apply kept, and the old device texture is deleted once.
    Texture::SetMasterTextureLimit(1, true);
    ASSERT_EQ(1u, m_Device->uploads.size());
    EXPECT_EQ(32, m_Device->uploads[0].width);
    EXPECT_EQ(1u, Calls("DeleteTexture").size());
    // The same limit again does nothing.
    Texture::SetMasterTextureLimit(1, true);
    EXPECT_EQ(1u, m_Device->uploads.size());
}
} // namespace
