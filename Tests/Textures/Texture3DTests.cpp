/*
 * Checks Texture3D and Texture2DArray side by side: creation limits, pixel access, uploads and
 * loading of stored data. Both keep their texels in one buffer, but a volume halves its depth with
 * each level, while an array stores a complete 2D chain for each element. The tests work out byte
 * positions from that difference. StoredVolume writes serialized forms with fields that can
 * contradict each other, and loading them shows that a texture whose bytes cannot fill its
 * described chain ends up without pixels and without an upload. Device limits come from the
 * fixture, and single tests lower them or switch support off midway.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/Texture3D.h"
#include "TextureKindsTestDevice.h"

using namespace texkindstest;

namespace texkindstest
{
// The stored form of a 3D texture or a 2D array with every field as given, for damaged and old
// forms the engine never writes.
struct StoredVolume
{
    // Version 2 of a volume stores a mip count, version 1 a flag. Arrays store the count at
    // version 1, so a test that sets isArray has to set the version too.
    int version = 2;
    bool isArray = false;
    core::string name = "volume";
    int width = 4, height = 4, depth = 2, format = kTexFormatRGBA32Bit, mipCount = 1;
    bool mipMap = false;
    // Kept apart from bytes.size() so that a test can store a size that disagrees with the bytes
    // that follow.
    uint32_t dataSize = 0;
    TextureSettings settings;
    int colorSpace = 1;
    bool readable = true;
    std::vector<uint8_t> bytes;

    static const char* GetTypeString() { return "Texture3D"; }
    // The order and alignment of these calls are the stored layout. A read without a type tree
    // depends on them, so a field moved here would shift everything after it.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(width, "m_Width");
        transfer.Transfer(height, "m_Height");
        transfer.Transfer(depth, "m_Depth");
        transfer.Transfer(format, "m_Format");
        // Only the old volume form has the flag. It takes one byte where the count takes four, and
        // the Align below brings both forms back to a common boundary.
        if (version == 1 && !isArray)
            transfer.Transfer(mipMap, "m_MipMap");
        else
            transfer.Transfer(mipCount, "m_MipCount");
        transfer.Align();
        transfer.Transfer(dataSize, "m_DataSize");
        transfer.Transfer(settings, "m_TextureSettings");
        if (isArray)
            transfer.Transfer(colorSpace, "m_ColorSpace");
        transfer.Transfer(readable, "m_IsReadable");
        transfer.Align();
        // The length written before the pixels is the true byte count, whatever dataSize claims.
        unsigned size = (unsigned)bytes.size();
        transfer.TransferTypeless(&size, "image data");
        transfer.TransferTypelessData(size, bytes.data());
    }
};

// Steps by 7 and wraps at 256, so byte 36 is 253 and byte 37 is 4. Since 7 is odd, no value
// repeats within 256 bytes, and shifted or swapped pixels show up in a comparison.
std::vector<uint8_t> Ramp(size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = (uint8_t)(i * 7 + 1);
    return bytes;
}

class VolumeTexturesTest : public TextureKindsTest
{
protected:
    void SetUp() override
    {
        // The base runs first so that the limits below are the ones in force when a test starts.
        TextureKindsTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.has3DTextures = true;
        caps.has2DArrayTextures = true;
        caps.maxTextureSize = 2048;
        caps.maxTextureArraySlices = 64;
    }
};
} // namespace texkindstest

TEST_F(VolumeTexturesTest, InitTextureChecksSizesAndFormats)
{
    struct Case { int w, h, d, format; bool mips; const char* error; };
    // The valid row has to stay last, because the texture it creates is picked up from
    // m_Objects.back() after the loop. A depth of 0 is reported as a size that is not a power of
    // two. In the 2 GB row each side is within its limit, but 2048 * 2048 * 256 is 2^30 texels,
    // far too much at four floats each.
    const Case volumeCases[] = {
        {4096, 4, 4, 4, false, "Texture3D has out of range width / height / depth (4096x4x4, max allowed 2048)"},
        {3, 4, 4, 4, false, "Texture3D has non-power of two size (3x4x4)"},
        {4, 4, 0, 4, false, "Texture3D has non-power of two size (4x4x0)"},
        {4, 4, 4, 0, false, "Invalid texture format (0) for Texture3D"},
        {4, 4, 4, 99, false, "Invalid texture format (99) for Texture3D"},
        {4, 4, 4, kTexFormatDXT1RGB, false, "Texture3D does not support compressed formats (format 10)"},
        {2048, 2048, 256, kTexFormatARGBFloat, false, "Texture3D (2048x2048x256) is too large, currently up to 2GB is allowed"},
        {4, 4, 4, kTexFormatARGB32Bit, true, nullptr},
    };
    for (const Case& c : volumeCases)
    {
        LogCapture log;
        Texture3D& texture = New<Texture3D>();
        EXPECT_EQ(c.error == nullptr, texture.InitTexture(c.w, c.h, c.d, c.format, c.mips)) << c.w << "x" << c.h << "x" << c.d;
        if (c.error != nullptr)
        {
            EXPECT_EQ(1u, log.Count(c.error)) << c.error;
            EXPECT_EQ(nullptr, texture.GetImageDataPointer());
        }
    }
    // The successful case: a full 3D chain, every byte 0xCD until written.
    Texture3D& volume = *(Texture3D*)m_Objects.back();
    EXPECT_EQ(3, volume.GetMipmapCount());
    // All three sides halve together: 4x4x4, 2x2x2 and 1x1x1 give 73 texels, or 292 bytes.
    EXPECT_EQ(4u * (64 + 8 + 1), volume.GetImageDataSize());
    std::vector<ColorRGBA32> level(64);
    ASSERT_TRUE(volume.GetPixels32(level.data(), 0));
    EXPECT_EQ(0xCD, level[63].r);
    EXPECT_EQ(0xCD, level[0].a);

    // Lower limits let small sizes fail: 128 was allowed above and is now too wide, and 9 slices
    // are one too many.
    GetGraphicsCaps().maxTextureSize = 64;
    GetGraphicsCaps().maxTextureArraySlices = 8;
    // Here too the valid row stays last for m_Objects.back(). A depth of 0 is out of range for an
    // array, not a power-of-two error as for a volume.
    const Case arrayCases[] = {
        {6, 4, 2, 4, false, "Texture2DArray has non-power of two size"},
        {4, 4, 2, 77, false, "Invalid texture format (77) for Texture2DArray"},
        {128, 4, 2, 4, false, "Texture2DArray has out of range width (got 128 max supported 64)"},
        {4, 128, 2, 4, false, "Texture2DArray has out of range height (got 128 max supported 64)"},
        {4, 4, 9, 4, false, "Texture2DArray has out of range depth (got 9 max supported 8)"},
        {4, 4, 0, 4, false, "Texture2DArray has out of range depth (got 0 max supported 8)"},
        {16, 16, 4, kTexFormatARGB32Bit, true, nullptr},
    };
    for (const Case& c : arrayCases)
    {
        LogCapture log;
        Texture2DArray& texture = New<Texture2DArray>();
        EXPECT_EQ(c.error == nullptr, texture.InitTexture(c.w, c.h, c.d, c.format, c.mips)) << c.w << "x" << c.h << "x" << c.d;
        if (c.error != nullptr)
        {
            EXPECT_EQ(1u, log.Count(c.error)) << c.error;
        }
    }
    Texture2DArray& array = *(Texture2DArray*)m_Objects.back();
    EXPECT_EQ(1364u, array.GetElementSize()); // 16x16 + 8x8 + 4x4 + 2x2 + 1x1 texels of 4 bytes
    // Four elements of 1364 bytes each; unlike a volume, the depth stays the same on each level.
    EXPECT_EQ(5456u, array.GetImageDataSize());
    EXPECT_EQ(4, array.GetTextureLayerCount());
    std::vector<ColorRGBA32> texels(16 * 16);
    // Reads the last element up to its last texel. Unwritten array bytes are 0xFF, where a volume
    // has 0xCD.
    ASSERT_TRUE(array.GetPixels32(256, texels.data(), 3, 0));
    EXPECT_EQ(0xFF, texels[255].g);

    LogCapture log;
    GetGraphicsCaps().has2DArrayTextures = false;
    // The sizes and format are valid, so only the missing device support can refuse this.
    EXPECT_FALSE(New<Texture2DArray>().InitTexture(4, 4, 1, 4, false));
    EXPECT_EQ(1u, log.Count("Texture2DArray is not supported on this platform/GPU"));
}

TEST_F(VolumeTexturesTest, PixelsOfEachLevelAndElementRoundTrip)
{
    Texture3D& volume = New<Texture3D>();
    ASSERT_TRUE(volume.InitTexture(4, 2, 2, kTexFormatRGBA32Bit, true));
    // Level 1 is 2x1x1: two texels right after level 0's 16.
    const ColorRGBA32 level1[2] = {ColorRGBA32(1, 2, 3, 4), ColorRGBA32(5, 6, 7, 8)};
    ASSERT_TRUE(volume.SetPixels32(2, level1, 1));
    // Level 0 takes 16 * 4 = 64 bytes, so byte 68 is the red of the second texel in level 1.
    EXPECT_EQ(5, volume.GetImageDataPointer()[16 * 4 + 4]);
    ColorRGBAf back[2];
    ASSERT_TRUE(volume.GetPixels(back, 1));
    EXPECT_FLOAT_EQ(7.0f / 255.0f, back[1].b);

    Texture2DArray& array = New<Texture2DArray>();
    ASSERT_TRUE(array.InitTexture(4, 4, 3, kTexFormatRGBA32Bit, true));
    std::vector<ColorRGBA32> level(4, ColorRGBA32(9, 8, 7, 6)); // 2x2 of element 2
    ASSERT_TRUE(array.SetPixels32(4, level.data(), 2, 1));
    // An element has 16 + 4 + 1 = 21 texels, or 84 bytes, so element 2 starts at byte 168. Its
    // level 1 covers bytes 64 to 79 from there, and the checks look at both ends and at the byte
    // on either side.
    const uint8_t* element2 = array.GetImageDataPointer() + 2 * array.GetElementSize();
    EXPECT_EQ(9, element2[16 * 4]);
    EXPECT_EQ(0xFF, element2[16 * 4 - 1]); // level 0 untouched
    EXPECT_EQ(0xFF, element2[16 * 4 + 16]); // level 2 untouched

    struct Refusal { int count; int element; int mip; const char* error; };
    // Rows with a bad element pass 4 texels although level 0 needs 16, yet just one error may be
    // logged, so the element is checked before the count. Level 1 is 2x2, which makes 3 texels one
    // too few. A count of 0 is refused without any message.
    const Refusal arrayRefusals[] = {
        {4, 3, 0, "Invalid Texture2DArray array element (has 3 elements, got index 3)"},
        {4, -1, 0, "Invalid Texture2DArray array element (has 3 elements, got index -1)"},
        {4, 0, 3, "Invalid Texture2DArray mip level (has 3 mips, got mip 3)"},
        {3, 0, 1, "GetPixels32 called with insufficient pixel buffer size (3), must be at least 2x2"},
        {0, 0, 0, nullptr}, // silently refused
    };
    for (const Refusal& r : arrayRefusals)
    {
        LogCapture log;
        std::vector<ColorRGBA32> out(16);
        EXPECT_FALSE(array.GetPixels32(r.count, out.data(), r.element, r.mip));
        // The whole log is counted, so a second message from a later check would fail the row.
        EXPECT_EQ(r.error ? 1u : 0u, log.Size());
        if (r.error != nullptr)
        {
            EXPECT_EQ(1u, log.Count(r.error)) << r.error;
        }
    }
    {
        LogCapture log;
        std::vector<ColorRGBA32> big(16 * 16);
        Texture2DArray& large = New<Texture2DArray>();
        ASSERT_TRUE(large.InitTexture(16, 16, 1, kTexFormatRGBA32Bit, false));
        EXPECT_FALSE(large.GetPixels32(255, big.data(), 0, 0));
        EXPECT_EQ(1u, log.Count("GetPixels32 called with insufficient pixel buffer size (255), must be at least 16x16"));
        EXPECT_FALSE(large.SetPixels32(255, big.data(), 0, 0));
        EXPECT_EQ(1u, log.Count("SetPixels32 called with invalid number of pixels in the array"));
        // Level 1 of the volume has two texels, and level1 holds no more than that, so a count of
        // 3 must be refused before anything is read.
        EXPECT_FALSE(volume.SetPixels32(3, level1, 1));
        // The volume has levels 0 to 2, so 3 is the first index past the chain.
        EXPECT_FALSE(volume.GetPixels(back, 3));
        EXPECT_EQ(1u, log.Count("Invalid mip level"));
    }
}

TEST_F(VolumeTexturesTest, UploadsHandTheWholeBufferToTheDevice)
{
    Texture3D& volume = New<Texture3D>();
    ASSERT_TRUE(volume.InitTexture(2, 2, 2, kTexFormatRGBA32Bit, true));
    volume.SetName("fog");
    volume.UpdateImageData(true);
    // The record is kept by texture ID and a later upload of the same texture overwrites it, which
    // is why the flags are looked up again after the second upload.
    const TextureKindsDevice::Upload& upload = m_Device->uploads[volume.GetTextureID().m_ID];
    EXPECT_EQ("3D", upload.call);
    EXPECT_EQ(36u, upload.bytes.size()); // 8 + 1 texels
    EXPECT_EQ(2u, upload.flags);
    EXPECT_EQ(2, upload.mipCount);
    EXPECT_EQ("fog", m_Device->names[volume.GetTextureID().m_ID]);
    EXPECT_EQ(&volume, Texture::FindTextureByID(volume.GetTextureID()));
    volume.UploadTexture(false);
    EXPECT_EQ(0u, m_Device->uploads[volume.GetTextureID().m_ID].flags);
    // A non-readable volume gives its pixels up once they are on the device.
    volume.SetIsReadable(false);
    volume.UploadTexture(false);
    EXPECT_EQ(nullptr, volume.GetImageDataPointer());
    // The volume is deleted from the device even though its CPU pixels are gone and the unload is
    // not forced; a Texture2D in that state keeps its GPU copy.
    volume.UnloadFromGfxDevice(false);
    EXPECT_EQ(1u, m_Device->CallsNamed("DeleteTexture").size());

    Texture2DArray& array = New<Texture2DArray>();
    ASSERT_TRUE(array.InitTexture(4, 4, 2, kTexFormatAlpha8, false));
    array.SetIsReadable(false);
    array.UpdateImageData(false);
    // One element is 4 * 4 texels of one byte, hence 16; the two slices appear only in the depth.
    EXPECT_EQ(1u, m_Device->CountCalls("UploadTexture2DArray tex=" + std::to_string(array.GetTextureID().m_ID) +
                                       " element=16 4x4x2 format=1 mips=1 flags=2"));
    EXPECT_NE(nullptr, array.GetImageDataPointer()); // arrays keep theirs

    // Without device support nothing is uploaded.
    GetGraphicsCaps().has3DTextures = false;
    GetGraphicsCaps().has2DArrayTextures = false;
    Texture3D& unsupported = New<Texture3D>();
    // A volume can still be created without device support, whereas InitTexture of an array
    // refuses; for the volume only the upload is skipped.
    ASSERT_TRUE(unsupported.InitTexture(2, 2, 2, kTexFormatRGBA32Bit, false));
    unsupported.UpdateImageData(false);
    array.UploadTexture(true);
    // Looked up with count, because indexing the map would add the entry that must be missing.
    EXPECT_EQ(0u, m_Device->uploads.count(unsupported.GetTextureID().m_ID));
    // The single call is the upload made before support was switched off.
    EXPECT_EQ(1u, m_Device->CountCalls("UploadTexture2DArray"));
}

TEST_F(VolumeTexturesTest, StoredFormsLoadAndDamagedOnesKeepNoPixels)
{
    // Written by the engine and read back in both byte orders: fields and pixel bytes as they were.
    for (bool swap : {false, true})
    {
        Texture3D& volume = New<Texture3D>();
        ASSERT_TRUE(volume.InitTexture(4, 2, 2, kTexFormatRGBA32Bit, true));
        const std::vector<uint8_t> ramp = Ramp(volume.GetImageDataSize());
        std::copy(ramp.begin(), ramp.end(), volume.GetImageDataPointer());
        dynamic_array<uint8_t> bytes = swap ? WriteObject<true>(volume) : WriteObject<false>(volume);
        Texture3D& loaded = New<Texture3D>();
        ReadObject(bytes, loaded, swap);
        EXPECT_EQ(4, loaded.GetDataWidth());
        EXPECT_EQ(2, loaded.GetDepth());
        EXPECT_EQ(3, loaded.GetMipmapCount());
        // Stops the test on a size mismatch, since the comparison below reads as many bytes from
        // the loaded texture as the ramp has.
        ASSERT_EQ(volume.GetImageDataSize(), loaded.GetImageDataSize());
        EXPECT_TRUE(std::equal(ramp.begin(), ramp.end(), loaded.GetImageDataPointer()));

        Texture2DArray& array = New<Texture2DArray>();
        ASSERT_TRUE(array.InitTexture(4, 4, 3, kTexFormatARGB32Bit, true));
        // Sets a value to look for after loading, as the colour space is stored for arrays only.
        array.SetStoredColorSpaceNoDirtyNoApply(1);
        dynamic_array<uint8_t> arrayBytes = swap ? WriteObject<true>(array) : WriteObject<false>(array);
        Texture2DArray& loadedArray = New<Texture2DArray>();
        ReadObject(arrayBytes, loadedArray, swap);
        EXPECT_EQ(array.GetElementSize(), loadedArray.GetElementSize());
        EXPECT_EQ(3, loadedArray.GetTextureLayerCount());
        EXPECT_EQ(1, loadedArray.GetStoredColorSpace());
    }

    // The old form stores a flag for the full chain instead of a count.
    {
        StoredVolume old;
        old.version = 1;
        old.mipMap = true;
        // A 4x4x2 volume has levels of 32, 4 and 1 texels, 148 bytes in all. The flag says only
        // that the chain is full, so the loader has to work out the count of 3 from the sides.
        old.bytes = Ramp(4 * (32 + 4 + 1));
        old.dataSize = (uint32_t)old.bytes.size();
        dynamic_array<uint8_t> bytes = SafeReadTest::Write(old, false);
        TypeTree tree;
        // The tree describes the fields as the old form wrote them, which lets the read find the
        // flag where the current form has a count.
        SafeReadTest::StoredTree(old, tree);
        Texture3D& loaded = New<Texture3D>();
        ReadObject(bytes, loaded, false, &tree);
        EXPECT_EQ(3, loaded.GetMipmapCount());
        EXPECT_NE(nullptr, loaded.GetImageDataPointer());
    }

    // Bytes short of the chain the sides describe, or of the stored size the upload would pass
    // on, are refused: an error, no pixels, nothing uploaded.
    struct Damage { bool isArray; int w, h, d, format, mips; size_t byteCount; uint32_t dataSize; bool loads; };
    // One level of 4x4x2 is 32 texels, or 128 bytes, and the row one byte short must fail. With 3
    // levels a volume needs 148 bytes, and an array needs 84 for each element, 168 in all, so 128
    // is too few for either. The row with 9 levels has bytes to spare, so only its level count can
    // refuse it. Each kind also has a row that loads, to show that the form itself is readable.
    const Damage cases[] = {
        {false, 4, 4, 2, 4, 1, 4 * 32, 4 * 32, true},
        {false, 4, 4, 2, 4, 1, 4 * 32 - 1, 4 * 32 - 1, false},  // short of level 0
        {false, 4, 4, 2, 4, 3, 4 * 32, 4 * 32, false},          // short of the stored chain
        {false, 4, 4, 2, 4, 1, 4 * 32, 4 * 64, false},          // stored size beyond the bytes
        {false, 4, 4, 2, kTexFormatDXT5RGBA, 1, 64, 64, false}, // no compressed volumes
        {false, -4, 4, 2, 4, 1, 64, 64, false},
        {false, 4, 4, 2, 4, 9, 4096, 4096, false},              // more levels than the sides have
        {true, 4, 4, 2, 4, 1, 2 * 64, 2 * 64, true},
        {true, 4, 4, 2, 4, 3, 2 * 64, 2 * 64, false},           // elements short of their chains
        {true, 4, 4, 2, 4, 1, 2 * 64, 4 * 64, false},
        {true, 4, 4, 0, 4, 1, 64, 64, false},
        {true, 4, 4, 2, 200, 1, 128, 128, false},
    };
    for (const Damage& c : cases)
    {
        StoredVolume stored;
        stored.isArray = c.isArray;
        // The versions whose layout holds a mip count for each kind, so the same field can be
        // damaged in both.
        stored.version = c.isArray ? 1 : 2;
        stored.width = c.w;
        stored.height = c.h;
        stored.depth = c.d;
        stored.format = c.format;
        stored.mipCount = c.mips;
        stored.bytes = Ramp(c.byteCount);
        stored.dataSize = c.dataSize;
        dynamic_array<uint8_t> bytes = SafeReadTest::Write(stored, false);
        LogCapture log;
        Texture& loaded = c.isArray ? (Texture&)New<Texture2DArray>() : (Texture&)New<Texture3D>();
        ReadObject(bytes, loaded, false);
        // The upload happens on awakening, so without this call the device check below would find
        // nothing even for the rows that load.
        loaded.AwakeFromLoad(0);
        const uint8_t* pixels = c.isArray ? ((Texture2DArray&)loaded).GetImageDataPointer() : ((Texture3D&)loaded).GetImageDataPointer();
        const std::string what = std::string(c.isArray ? "array " : "volume ") + std::to_string(c.w) + "x" + std::to_string(c.h) + "x" +
                                 std::to_string(c.d) + " format " + std::to_string(c.format) + " mips " + std::to_string(c.mips);
        EXPECT_EQ(c.loads, pixels != nullptr) << what;
        // Refused rows share one message whatever the cause, and it has to appear exactly once
        // across load and awakening.
        EXPECT_EQ(c.loads ? 0u : 1u, log.Count("too few for its size and format; it has no pixels")) << what;
        EXPECT_EQ(c.loads ? 1u : 0u, m_Device->uploads.count(loaded.GetTextureID().m_ID)) << what;
        // Pixel access on a refused texture reports the missing data instead of reading.
        std::vector<ColorRGBA32> out(64);
        if (!c.loads)
        {
            // The buffer is large enough for level 0 in each row, so the refusal comes from the
            // missing pixels and not from the count.
            EXPECT_FALSE(c.isArray ? ((Texture2DArray&)loaded).GetPixels32(64, out.data(), 0, 0)
                                   : ((Texture3D&)loaded).GetPixels32(out.data(), 0));
        }
    }
}
