/*
 * Follows an output texture between its baked bytes, the graphics device and its file, with a
 * recording device showing what was uploaded. The upload state tells the stages apart: 0 after
 * unloading, 1 while the placeholder shows, 3 once the baked image is up. Awaking uploads and then
 * empties the baked bytes, so tests that read pixels or compare stored bytes do so before awaking
 * the texture. Reading back also depends on the owning material, which must be awoken first to be
 * bound.
 */
#include <cstdlib>
#include <unistd.h>

#include "ProceduralTestSupport.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Persistence/Loading/ThreadedObjectLoader.h"
#include "Runtime/Persistence/PersistentManager/PathNamePersistentManager.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Support/SerializedFileWriter.h"

using namespace proceduraltest;

class ProceduralTextureTest : public ProceduralFixture
{
protected:
    // Finds the upload recorded for this texture, or null if there is none. The pointer leads into
    // the device's map, so it must not be used after that map is cleared.
    const texkindstest::TextureKindsDevice::Upload* UploadOf(const Texture& texture) const
    {
        auto it = m_Device->uploads.find(texture.GetTextureID().m_ID);
        return it == m_Device->uploads.end() ? nullptr : &it->second;
    }
};

TEST_F(ProceduralTextureTest, AnUnbakedOutputShowsTheBluePlaceholder)
{
    ProceduralTexture* texture = NewOutput("waiting", 1);
    texture->AwakeFromLoad(0);
    const texkindstest::TextureKindsDevice::Upload* upload = UploadOf(*texture);
    ASSERT_NE(nullptr, upload);
    // One ARGB pixel: full alpha, no red, no green, full blue.
    EXPECT_EQ((std::vector<uint8_t>{0xFF, 0x00, 0x00, 0xFF}), upload->bytes);
    EXPECT_EQ(1, upload->width);
    EXPECT_EQ(kTexFormatARGB32Bit, upload->format);
    EXPECT_EQ(1u, upload->flags);
    EXPECT_EQ(1, texture->GetProceduralData().uploadState);
    EXPECT_EQ(4, texture->GetProceduralData().runtimeTextureFormat);
    EXPECT_EQ(texture, Texture::FindTextureByID(texture->GetTextureID()));
    const size_t before = m_Device->uploads.size();
    texture->UploadToGfxDevice(); // nothing baked: nothing to do
    texture->AwakeFromLoad(0);    // already showing the placeholder
    EXPECT_EQ(before, m_Device->uploads.size());
    texture->UnloadFromGfxDevice(false);
    // Unloading takes the state back to 0, so a later upload starts afresh.
    EXPECT_EQ(0, texture->GetProceduralData().uploadState);
    EXPECT_EQ(0u, texture->GetProceduralData().statusFlags & 0x2);
}

// Baked images go up once, with their mips, and leave the CPU; a chain shorter than its stored
// size shows the placeholder instead and reads nothing past the bytes.
TEST_F(ProceduralTextureTest, BakedImagesUploadTheirChainOrFallBackToThePlaceholder)
{
    // Nine levels are the full chain for 256: 256, 128 and so on down to 1.
    ProceduralTexture* big = NewOutput("big", 1, 256, 256, 9);
    big->AwakeFromLoad(0);
    const texkindstest::TextureKindsDevice::Upload* upload = UploadOf(*big);
    ASSERT_NE(nullptr, upload);
    EXPECT_EQ(256, upload->width);
    EXPECT_EQ(9, upload->mipCount);
    EXPECT_EQ(2u, upload->flags);
    EXPECT_EQ(3, big->GetProceduralData().uploadState);
    EXPECT_TRUE(big->HasMipMap());
    // Size and mip count still answer after the upload, although the baked bytes are gone.
    EXPECT_EQ(256, big->GetDataWidth());
    EXPECT_EQ(9, big->GetMipmapCount());
    EXPECT_FLOAT_EQ(1.0f / 256.0f, big->GetTexelSizeX());
    EXPECT_TRUE(big->GetBakedData().empty());
    // Being baked refers to bytes held in memory, so it turns false once the image has been
    // uploaded.
    EXPECT_FALSE(big->IsBaked());

    ProceduralTexture* single = NewOutput("single", 2, 4, 2, 1);
    single->AwakeFromLoad(0);
    EXPECT_FALSE(single->HasMipMap());
    EXPECT_EQ(3, single->GetProceduralData().uploadState);

    // The full chain needs 340 bytes. The cases hold a single byte, the first level alone (256),
    // and the first two levels (320), which falls 20 bytes short.
    for (const size_t bytes : {(size_t)0 + 1, (size_t)(8 * 8 * 4), (size_t)(8 * 8 * 4 + 4 * 4 * 4)})
    {
        SCOPED_TRACE(bytes);
        ProceduralTexture* cut = NewOutput("cut", 3, 8, 8, 4, kTexFormatRGBA32Bit, bytes);
        LogCapture log;
        cut->AwakeFromLoad(0);
        EXPECT_EQ(1u, log.Count("does not hold its 8x8 image with 4 mip levels"));
        EXPECT_EQ(1, cut->GetProceduralData().uploadState);
        ASSERT_NE(nullptr, UploadOf(*cut));
        // A width of 1 instead of 8 shows that the placeholder went up, not part of the image.
        EXPECT_EQ(1, UploadOf(*cut)->width);
    }
    // The 16 bytes would be enough for 2x2 pixels of four bytes, so it is the format that sends
    // these to the placeholder.
    for (const int format : {0, 62, -3})
    {
        ProceduralTexture* bad = NewOutput("bad", 4, 2, 2, 1, format, 16);
        LogCapture log;
        bad->AwakeFromLoad(0);
        EXPECT_EQ(1, bad->GetProceduralData().uploadState) << format;
    }
}

TEST_F(ProceduralTextureTest, ReadBackNeedsRawReadableBytesThatFitTheDestination)
{
    ProceduralTexture* texture = NewOutput("raw", 1, 2, 2, 1, kTexFormatARGB32Bit);
    ProceduralMaterial* material = NewMaterial("Mat", {texture});
    // Binds the texture to its owner, whose name the messages below contain. The texture itself is
    // not awoken yet, so its bytes are still in memory.
    material->AwakeFromLoad(0);
    std::vector<ColorRGBA32> out(4, ColorRGBA32(0, 0, 0, 0));
    {
        LogCapture log;
        EXPECT_FALSE(texture->GetPixels32(5, 6, 1, 1, out.data(), out.size()));
        EXPECT_EQ(1u, log.Count("Substance Mat should be set to RAW in order to use GetPixels32 on its texture outputs."));
    }
    // Passes the RAW check, so the next call gets as far as the readable check.
    texture->GetProceduralData().format = 1;
    {
        LogCapture log;
        EXPECT_FALSE(texture->GetPixels32(0, 0, 2, 2, out.data(), out.size()));
        EXPECT_EQ(1u, log.Count("The isReadable property of Substance Mat should be set to true"));
    }
    // Readability is a flag of the owning material, not of the texture.
    material->GetData().flags |= kProceduralFlagReadable;
    ASSERT_TRUE(texture->GetPixels32(0, 0, 1, 1, out.data(), out.size())) << "the rectangle is not used";
    // Stored ARGB: bytes 1, 14, 27, 40 are a, r, g, b.
    EXPECT_EQ(14, out[0].r);
    EXPECT_EQ(27, out[0].g);
    EXPECT_EQ(40, out[0].b);
    EXPECT_EQ(1, out[0].a);
    // A destination too small for the image gets nothing.
    std::vector<ColorRGBA32> small(3, ColorRGBA32(7, 7, 7, 7));
    // The whole 2x2 image needs four pixels, so room for three is refused even though the
    // rectangle asks for one.
    EXPECT_FALSE(texture->GetPixels32(0, 0, 1, 1, small.data(), small.size()));
    EXPECT_EQ(7, small[2].r);

    // Extracting into a smaller RGBA32 image scales instead of writing the whole image into it.
    Image one(1, 1, kTexFormatRGBA32Bit);
    EXPECT_TRUE(texture->ExtractImageImpl(&one, ImageReference::kBlitClosestScale, false, 0));
    Image alpha(2, 2, kTexFormatAlpha8);
    EXPECT_TRUE(texture->ExtractImageImpl(&alpha, ImageReference::kBlitCopy, false, 0));
    // Alpha is the first byte of a stored ARGB pixel, hence 1.
    EXPECT_EQ(1, alpha.GetImageData()[0]);

    texture->AwakeFromLoad(0); // uploads, which empties the bytes
    LogCapture log;
    EXPECT_FALSE(texture->ExtractImageImpl(&one, ImageReference::kBlitCopy, false, 0));
    EXPECT_EQ(1u, log.Count("Texture data not accessible."));
}

// The pixels of an uploaded baked output come back from its file when the device needs them again.
TEST_F(ProceduralTextureTest, AStoredBakedOutputIsReadAgainFromItsFileOnTheNextUpload)
{
    // A writable array, because mkdtemp replaces the trailing X characters in place.
    char folder[] = "/tmp/proceduraltextureXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string path = std::string(folder) + "/sharedassets0.assets";
    {
        ProceduralTexture* source = NewOutput("stored", 5, 4, 4, 3);
        TestSupport::SerializedFileWriter writer;
        // File ID 1 is the one the lookup below asks for.
        writer.AddObject(1, *source);
        ASSERT_TRUE(writer.WriteToFile(path));
    }
    InitPathNamePersistentManager();
    // The loader is built on the manager, so it is made after it and deleted before the manager is
    // cleaned up.
    ThreadedObjectLoader* loader = new ThreadedObjectLoader(GetPersistentManager());
    ProceduralTexture* stored = dynamic_cast<ProceduralTexture*>(
        ReadObjectFromPersistentManager(GetPersistentManager().GetInstanceIDFromPathAndFileID(path, 1)));
    ASSERT_NE(nullptr, stored);
    // Reading the object from the file has already awoken it: the image is uploaded and the memory
    // copy is gone.
    EXPECT_EQ(3, stored->GetProceduralData().uploadState);
    EXPECT_TRUE(stored->GetBakedData().empty());
    // Copied, because the device's records are cleared before the comparison.
    const std::vector<uint8_t> first = UploadOf(*stored)->bytes;
    EXPECT_EQ((size_t)(16 + 4 + 1) * 4, first.size());

    // With the device copy and its record gone and the baked bytes empty, the next upload has to
    // fetch the pixels from the file.
    stored->UnloadFromGfxDevice(false);
    m_Device->uploads.clear();
    stored->UploadToGfxDevice();
    ASSERT_NE(nullptr, UploadOf(*stored));
    EXPECT_EQ(first, UploadOf(*stored)->bytes);
    EXPECT_EQ(3, stored->GetProceduralData().uploadState);
    EXPECT_TRUE(stored->GetBakedData().empty());

    // Destroyed here and not left to TearDown, which runs after the manager is gone.
    DestroySingleObject(stored);
    delete loader;
    CleanupPersistentManager();
    EXPECT_EQ(0, system((std::string("rm -rf '") + folder + "'").c_str()));
}

TEST_F(ProceduralTextureTest, StoredOutputsReadBackAndMendAnUnknownFormat)
{
    ProceduralTexture* source = NewOutput("o", 0x42, 2, 1, 1);
    source->GetProceduralData().format = 7;
    source->GetProceduralData().alphaSource = 3;
    source->GetProceduralData().alphaSourceIsInverted = true;
    // Independent of the baked image, which has one level; the 5 is stored and read back as it
    // stands.
    source->GetProceduralData().mipmaps = 5;
    source->SetUsageMode(2);
    for (Reader reader : {kStreamed, kStreamedSwapped, kTolerant, kTolerantSwapped})
    {
        SCOPED_TRACE(ReaderName(reader));
        dynamic_array<uint8_t> bytes = TestSupport::WriteObjectBytes(*source, IsSwapped(reader));
        ProceduralTexture* read = New<ProceduralTexture>();
        ReadObject(reader, bytes, *read);
        const ProceduralTextureData& data = read->GetProceduralData();
        EXPECT_EQ(0x42u, data.GetOutputUID());
        EXPECT_EQ(0, data.format) << "a format above 3 reads as 0";
        EXPECT_EQ(3, data.alphaSource);
        EXPECT_TRUE(data.alphaSourceIsInverted);
        EXPECT_EQ(5, data.mipmaps);
        EXPECT_EQ(2, read->GetUsageMode());
        // The read object is not awoken, so its bytes are still there to count: 2 x 1 pixels of
        // four bytes, 8 in all.
        EXPECT_EQ(source->GetBakedData().size(), read->GetBakedData().size());
        EXPECT_EQ(2, read->GetBakedParameters().width);
    }
    EXPECT_EQ(0, source->GetProceduralData().format) << "writing mends it too";
}
