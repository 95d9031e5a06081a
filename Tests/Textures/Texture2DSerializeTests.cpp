/*
 * Checks the serialized form of Texture2D in both directions against StoredTexture2D, a separate
 * description of the same layout. Writing compares the engine's bytes with those of the stored
 * form; reading sends stored bytes through the streamed and the tolerant reader, in some tests in
 * either byte order, and inspects the texture. Further tests cover old versions, missing pixels,
 * damaged headers, truncated data and blocks shared with another holder.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Texture2DTestSupport.h"

using namespace texturetest;

namespace
{
class Texture2DSerializeTest : public TextureTest
{
protected:
    // Byte order is a template argument of the writer, so each order is a separate instantiation
    // and callers choose with a branch.
    template<bool kSwap>
    dynamic_array<uint8_t> WriteTexture(Texture2D& texture)
    {
        dynamic_array<uint8_t> bytes;
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<kSwap> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        texture.VirtualRedirectTransfer(write);
        // The writer caches its output. It has to be completed before the array is returned, or
        // the array would not match what was written.
        write.GetCachedWriter().CompleteWriting();
        return bytes;
    }
};

TEST_F(Texture2DSerializeTest, WrittenLayoutIsTheStoredForm)
{
    Texture2D& texture = NewFilled(4, 4, kTexFormatRGBA32Bit, false);
    // What is set here and left alone in the stored form, the name and the colour space, has to
    // equal that form's defaults for the bytes to agree.
    texture.SetName("T");
    texture.SetStoredColorSpaceNoDirtyNoApply(1);
    texture.GetSettings().m_Aniso = 3;
    texture.GetStreamData().path = "a.resS";
    StoredTexture2D stored;
    stored.settings.m_Aniso = 3;
    stored.stream.path = "a.resS";
    // The same pattern NewFilled puts into the texture: byte i holds i.
    for (size_t i = 0; i < stored.pixels.size(); ++i)
        stored.pixels[i] = (uint8_t)i;
    for (bool swap : {false, true})
    {
        dynamic_array<uint8_t> engine = swap ? WriteTexture<true>(texture) : WriteTexture<false>(texture);
        dynamic_array<uint8_t> expected = WriteStored(stored, swap);
        // Sizes are compared with a fatal check first, so memcmp below stays inside both arrays.
        ASSERT_EQ(expected.size(), engine.size()) << swap;
        EXPECT_EQ(0, memcmp(expected.data(), engine.data(), engine.size())) << swap;
    }
}

TEST_F(Texture2DSerializeTest, EveryReaderRestoresTheTexture)
{
    for (ReaderKind kind : {kStreamed, kStreamedSwapped, kSafe, kSafeSwapped})
    {
        StoredTexture2D stored;
        stored.format = kTexFormatRGBA16Bit; // 16-bit texels: swapped in a big-endian file
        stored.width = 8;
        stored.height = 4;
        stored.completeImageSize = 64;
        stored.settings.m_FilterMode = 2;
        stored.settings.m_WrapMode = 1;
        stored.usageMode = 3;
        for (size_t i = 0; i < 64; ++i)
            stored.pixels[i] = (uint8_t)i;
        // Stores each 16-bit texel with its bytes exchanged, as a file of the other byte order
        // would. The reader exchanges them again, so byte i must come back as i for every kind.
        if (IsSwapped(kind))
            for (size_t i = 0; i < 64; i += 2)
                std::swap(stored.pixels[i], stored.pixels[i + 1]);
        Texture2D& texture = NewTexture();
        LogCapture log;
        ReadStored(kind, stored, texture);
        EXPECT_EQ(0u, log.Size()) << ReaderName(kind);
        const SharedTextureData* data = texture.GetSharedTextureData();
        ASSERT_NE(nullptr, data) << ReaderName(kind);
        EXPECT_EQ(8, texture.GetDataWidth());
        EXPECT_EQ(4, texture.GetDataHeight());
        EXPECT_EQ(kTexFormatRGBA16Bit, texture.GetTextureFormat());
        EXPECT_EQ(2, texture.GetSettings().m_FilterMode);
        EXPECT_EQ(1, texture.GetWrapMode());
        EXPECT_EQ(3, texture.GetUsageMode());
        EXPECT_EQ(1, texture.GetStoredColorSpace());
        // One over the width: 1 / 8.
        EXPECT_FLOAT_EQ(0.125f, texture.GetTexelSizeX());
        // 64 bytes of the image and one pixel (2 bytes) of slack.
        ASSERT_EQ(66u, data->GetDataSize());
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(i, data->GetData()[i]) << ReaderName(kind) << " byte " << i;
    }
    // Formats with byte-sized channels are not swapped.
    StoredTexture2D stored;
    for (size_t i = 0; i < 64; ++i)
        stored.pixels[i] = (uint8_t)i;
    Texture2D& texture = NewTexture();
    ReadStored(kStreamedSwapped, stored, texture);
    // If this RGBA32 data had been swapped in pairs, byte 1 would hold 0; if swapped in fours, it
    // would hold 2.
    EXPECT_EQ(1, texture.GetSharedTextureData()->GetData()[1]);
}

TEST_F(Texture2DSerializeTest, VersionOneMipFlagBecomesTheAllowedSizeChain)
{
    // With npotSupport 2 the size is kept and the widths run 100, 50, 25, 12, 6, 3, 1, which is 7
    // levels. With 1 the texture grows to 128 wide and the widths run from 128 to 1 in 8 levels.
    for (int npot : {2, 1})
    {
        GetGraphicsCaps().npotSupport = npot;
        StoredTexture2D stored;
        stored.version = 1;
        stored.width = 100;
        stored.height = 60;
        stored.mipMap = true;
        stored.completeImageSize = (int32_t)CalculateImageMipMapSize(100, 60, kTexFormatRGBA32Bit);
        // The pixels are one constant value, so scaling to another size cannot change them and
        // byte 0 is still 3 afterwards.
        stored.pixels.assign((size_t)stored.completeImageSize, 3);
        // Just the tolerant readers run here: they are given the type tree of the old layout,
        // while the streamed ones read bytes in the current layout.
        for (ReaderKind kind : {kSafe, kSafeSwapped})
        {
            Texture2D& texture = NewTexture();
            ReadStored(kind, stored, texture);
            EXPECT_EQ(npot == 2 ? 7 : 8, texture.GetMipmapCount()) << "npot " << npot;
            EXPECT_EQ(npot == 2 ? 100 : 128, texture.GetGPUWidth());
            EXPECT_EQ(3, texture.GetSharedTextureData()->GetData()[0]);
        }
    }
}

TEST_F(Texture2DSerializeTest, PixelMemoryFollowsReadabilityAndTheStoredCount)
{
    const struct
    {
        bool readable;
        bool allocateOption;
        size_t expectedBytes;
    } kCases[] = {
        {false, false, 0},
        {true, false, 64 + 4},
        {false, true, 64 + 4},
    };
    for (const auto& c : kCases)
    {
        StoredTexture2D stored;
        stored.readable = c.readable;
        // The file then holds no pixel bytes, so any memory the texture ends up with was allocated
        // by the reader itself.
        stored.pixels.clear();
        dynamic_array<uint8_t> bytes = WriteStored(stored, false);
        TypeTree tree;
        StoredTree(stored, tree);
        Texture2D& texture = NewTexture();
        ReadInto(kStreamed, bytes, tree, texture,
                 c.allocateOption ? (TransferInstructionFlags)(1 << 24) : kNoTransferInstructionFlags);
        const SharedTextureData* data = texture.GetSharedTextureData();
        // The data object exists even when it holds no bytes, and still reports the size and image
        // size from the header.
        ASSERT_NE(nullptr, data);
        EXPECT_EQ(4, data->GetWidth());
        EXPECT_EQ(64u, data->GetImageSize());
        ASSERT_EQ(c.expectedBytes, data->GetDataSize());
        if (c.expectedBytes != 0)
        {
            // Memory that no stored bytes fill carries this value rather than being left
            // undefined.
            EXPECT_EQ(0xCD, data->GetData()[10]);
        }
    }
}

// Headers that cannot describe their own pixels: an error, no pixels, and the rest of the object
// still read.
TEST_F(Texture2DSerializeTest, DamagedHeadersLeaveTheTextureWithoutPixels)
{
    const struct
    {
        const char* what;
        // A sound header here would be 4, 4, 64, 4, 1 with 64 bytes: 4x4 texels of 4 bytes in a
        // single image. Each row but the last breaks one or more of these values.
        int32_t width, height, imageSize, format, imageCount;
        int64_t byteCount;
        size_t pixelBytes;
    } kCases[] = {
        {"image data beyond its block", 4, 4, 64, 4, 1, 4096, 4096},
        {"image data beyond a zero-size block", 4, 4, 0, 4, 1, 64, 64},
        {"format past the table", 4, 4, 64, 62, 1, 64, 64},
        {"format past the table, no pixels", 0, 0, 0, 99, 1, 0, 0},
        {"negative format", 4, 4, 64, -7, 1, 64, 64},
        {"format inside the gap", 4, 4, 64, 25, 1, 64, 64},
        {"width out of range", 20000, 4, 64, 4, 1, 64, 64},
        {"negative height", 4, -4, 64, 4, 1, 64, 64},
        {"image count out of range", 4, 4, 64, 4, 100000, 64, 64},
        {"image size past its chain", 4, 4, 1 << 30, 4, 1, 64, 64},
        // Two 16384 x 16384 RGBA32 images, readable and without stored bytes: 2 GiB asked for.
        {"images larger than a texture may be", 16384, 16384, 1 << 30, 4, 2, 0, 0},
    };
    for (ReaderKind kind : {kStreamed, kSafe})
    {
        for (const auto& c : kCases)
        {
            StoredTexture2D stored;
            stored.width = c.width;
            stored.height = c.height;
            stored.completeImageSize = c.imageSize;
            stored.format = c.format;
            stored.imageCount = c.imageCount;
            stored.pixels.assign(c.pixelBytes, 0xAB);
            // Set apart from the pixel array, so a row names both the count and the number of
            // bytes.
            stored.storedByteCount = c.byteCount;
            // Used as a marker: if the reader gave up on the object at the bad header, the check
            // on the colour space below would not find 1.
            stored.colorSpace = 1;
            stored.stream.path = "after.resS";
            Texture2D& texture = NewTexture();
            LogCapture log;
            ReadStored(kind, stored, texture);
            EXPECT_EQ(1u, log.Count("has no pixel data")) << c.what << ", " << ReaderName(kind);
            EXPECT_EQ(nullptr, texture.GetSharedTextureData()) << c.what;
            EXPECT_EQ(1, texture.GetStoredColorSpace()) << c.what;
            // Nothing reaches the device, and pixel reads fail cleanly.
            texture.AwakeFromLoad(0);
            EXPECT_TRUE(m_Device->uploads.empty()) << c.what;
            EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), texture.GetPixel(0, 0, 0));
        }
    }
}

TEST_F(Texture2DSerializeTest, TruncatedStoredTexturesReadWithoutCrashing)
{
    Texture2D& source = NewFilled(8, 8, kTexFormatRGBA32Bit, true);
    source.GetStreamData().path = "x.resS";
    dynamic_array<uint8_t> full = WriteTexture<false>(source);
    TypeTree tree;
    // The tree describes the whole texture, so the tolerant reader expects more fields than the
    // shortened bytes contain.
    GenerateTypeTree(source, tree);
    // A step of 7 makes the cuts fall at every alignment within a 4-byte value: 0, 7, 14 and 21
    // leave remainders 0, 3, 2 and 1.
    for (size_t cut = 0; cut < full.size(); cut += 7)
    {
        for (ReaderKind kind : {kStreamed, kSafe})
        {
            dynamic_array<uint8_t> bytes;
            bytes.assign(full.begin(), full.begin() + (long)cut);
            Texture2D& texture = NewTexture();
            LogCapture log;
            ReadInto(kind, bytes, tree, texture);
            const SharedTextureData* data = texture.GetSharedTextureData();
            if (data != nullptr && data->GetDataSize() != 0)
            {
                // Whatever was lost, pixel memory that exists must be large enough for all the
                // images the header claims, because later code computes its offsets from those
                // numbers.
                EXPECT_GE(data->GetDataSize(), data->GetImageSize() * (size_t)data->GetImageCount());
            }
            texture.AwakeFromLoad(0);
        }
    }
}

TEST_F(Texture2DSerializeTest, WritersMakeASharedBlockPrivateFirst)
{
    Texture2D& texture = NewFilled(4, 4, kTexFormatRGBA32Bit, false);
    // The block now has two holders, the texture and this test.
    SharedTextureData* held = texture.AcquireSharedTextureData();
    WriteTexture<false>(texture);
    EXPECT_NE(held, texture.GetSharedTextureData());
    // The texture gave up its reference when it took a private copy, so the test's own is the last
    // one.
    EXPECT_EQ(1, held->GetRefCount());
    EXPECT_EQ(0, memcmp(held->GetData(), texture.GetSharedTextureData()->GetData(), 64));
    held->Release();
    // An unshared block is not copied.
    const SharedTextureData* own = texture.GetSharedTextureData();
    // The texture is the sole holder now, so the pointer must stay the same.
    texture.UnshareTextureData();
    EXPECT_EQ(own, texture.GetSharedTextureData());
    // A texture never initialised reports the default format.
    EXPECT_EQ(kTexFormatARGB32Bit, NewTexture().GetTextureFormat());
}
} // namespace
