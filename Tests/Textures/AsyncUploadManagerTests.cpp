/*
 * Exercises the streaming path of texture loading: pixels that stay in a resource file are queued
 * from the loading side, read by a separate thread and handed to the device during the manager's
 * frame steps. The fixture writes the file, starts the streaming and builds textures that carry a
 * path, an offset and a size instead of pixels. Such a texture holds a fence, which the tests
 * complete either by stepping frames or by awakening the texture, which waits. The recording
 * device then shows which bytes arrived. The ring buffer has a table-driven test of its own that
 * needs no files or device.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Persistence/Archive/AssetBundleFileSystem.h"
#include "Runtime/Persistence/AsyncRead/AsyncReadManager.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Texture2DTestSupport.h"

using namespace texturetest;

namespace
{
// The expected offsets pin two rules: a request is not split over the end, and a wrapped writer
// stays at least one byte short of the reader. In the last steps the reader stands at 59 and the
// writer at 1, so 59 bytes are refused while 57 fit and end at 58.
TEST(WrappingRingbuffer, HandsOutWholeRequestsAndWrapsInAllocationOrder)
{
    // Each step acquires (n > 0, expecting the offset or -1 for no fit) or releases (-n).
    const struct
    {
        int bytes;
        int offset;
    } kSteps[] = {
        {60, 0},   {50, -1}, // 40 left at the end, nothing free at the start
        {-60, 0},  {50, 0},  // everything free: the request wraps to the start
        {20, -1},            // wrapped: only 60 - 50 - 1 bytes free before the reader
        {9, 50},   {-50, 0}, // the reader passes the wrap point and starts again at 0
        {-9, 0},   {41, 59}, // exactly the end
        {1, 0},              // the end is full: wraps again
        {59, -1},            // wrapped: 59 - 1 - 1 bytes free before the reader
        {57, 1},
    };
    WrappingRingbuffer ring(100);
    int step = 0;
    for (const auto& s : kSteps)
    {
        // A release gives only a byte count, since space is returned in the order it was handed
        // out; the offset column is ignored for these rows.
        if (s.bytes < 0)
            ring.ReleaseReadPtr((uint32_t)-s.bytes);
        else
        {
            uint8_t* p = (uint8_t*)ring.AcquireWritePtr((uint32_t)s.bytes);
            EXPECT_EQ(s.offset, p == nullptr ? -1 : (int)(p - ring.GetMemory())) << "step " << step;
        }
        ++step;
    }
}

// A data folder as the current directory with a resource file of 16 padding bytes and the 8x8
// RGBA32 pixels of a streamed texture; the read thread and the upload manager running.
class AsyncUploadStreamTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        m_Folder.Start(true);
        m_Root = m_Folder.Root();
        // 8 x 8 x 4 = 256 bytes counting down from 255 to 0. Each value occurs once, so a read
        // that starts at the wrong offset cannot compare equal.
        for (int i = 0; i < 256; ++i)
            m_Pixels.push_back((uint8_t)(255 - i));
        std::vector<uint8_t> file(16, 0xEE);
        file.insert(file.end(), m_Pixels.begin(), m_Pixels.end());
        m_Folder.WriteFile("tex.resS", file);
    }
    void TearDown() override
    {
        // Reverse order of SetUp: streaming stops while what the base fixture prepared still
        // exists.
        m_Folder.Stop();
        TextureTest::TearDown();
    }
    // A non-readable 8x8 texture stored without pixels, read on the loading side only.
    Texture2D& QueueStreamed(const std::string& path, uint32_t offset = 16)
    {
        // The size is fixed at 256 bytes, but path and offset are passed on unchecked, so the
        // failure test can point outside the file. On return the read is only queued; the caller
        // completes it with frame steps or AwakeFromLoad.
        StoredTexture2D stored;
        stored.width = stored.height = 8;
        stored.completeImageSize = 256;
        stored.readable = false;
        stored.pixels.clear();
        stored.stream.path = path.c_str();
        stored.stream.offset = offset;
        stored.stream.size = 256;
        Texture2D& texture = NewTexture();
        ReadStored(kStreamed, stored, texture);
        texture.AwakeFromLoadThreaded();
        return texture;
    }
    // Frame steps until every fence completed; false when they never do.
    static bool RunFramesUntilDone(const std::vector<Texture2D*>& textures)
    {
        AsyncUploadManager& manager = GetAsyncUploadManager();
        // The fences are checked before each step, so no further step runs once the last one
        // completes. The sleep gives the read thread time; the limit of 20000 rounds turns a hang
        // into a failure after at least two seconds of sleeping.
        for (int frame = 0; frame < 20000; ++frame)
        {
            bool done = true;
            for (Texture2D* texture : textures)
                done = done && manager.HasCompleted(texture->GetAsyncFence());
            if (done)
                return true;
            manager.TimeSlicedUpdate(33, 4);
            usleep(100);
        }
        return false;
    }

    StreamingDataFolder m_Folder;
    std::string m_Root;
    std::vector<uint8_t> m_Pixels;
};

TEST_F(AsyncUploadStreamTest, StreamedTexturesUploadInFrameStepsAndCompleteTheirFences)
{
    // The archive path is mapped onto the same file the plain path names, so both routes must
    // deliver identical pixels. The object is a local of the test body and so outlives all the
    // reads made through it.
    AssetBundleFileSystem archives(kAssetBundleRootPath);
    archives.AddPath("archive:/CAB-1/CAB-1.resS", (m_Root + "/tex.resS").c_str());
    // More textures than read commands, so the command slots are reused.
    std::vector<Texture2D*> textures;
    for (int i = 0; i < 40; ++i)
        textures.push_back(&QueueStreamed(i % 2 ? "tex.resS" : "archive:/CAB-1/CAB-1.resS"));
    for (Texture2D* texture : textures)
    {
        ASSERT_TRUE(LoadingServices::HasFence(texture->GetAsyncFence()));
        // No frame step has run yet, and with this way of loading the fences complete only through
        // those steps.
        EXPECT_FALSE(GetAsyncUploadManager().HasCompleted(texture->GetAsyncFence()));
    }
    // Nothing is read on the loading side.
    EXPECT_TRUE(m_Device->uploads.empty());
    ASSERT_TRUE(RunFramesUntilDone(textures));
    ASSERT_EQ(40u, m_Device->uploads.size());
    for (const auto& upload : m_Device->uploads)
    {
        EXPECT_EQ(8, upload.width);
        EXPECT_EQ(m_Pixels, upload.bytes);
    }
    for (Texture2D* texture : textures)
    {
        // The fence has already completed, so this finishes the load without a further upload to
        // wait for. A non-readable texture keeps no pixels in memory afterwards, but its ID must
        // lead back to it.
        texture->AwakeFromLoad(0);
        EXPECT_EQ(nullptr, texture->GetSharedTextureData());
        EXPECT_EQ(texture, Texture::FindTextureByID(texture->GetTextureID()));
    }
    // Nothing queued or in flight any more: the ring is given back.
    GetAsyncUploadManager().TimeSlicedUpdate(33, 4);
    // The extra step above matters: RunFramesUntilDone returns as soon as the fences are done, and
    // the ring is given back by a later step that finds nothing to do.
    EXPECT_EQ(0u, GetAsyncUploadManager().GetRingCapacity());
    // The peak survives the release of the ring. All 40 textures together carry 40 x 256 = 10240
    // bytes, far below this capacity.
    EXPECT_EQ(4u << 20, GetAsyncUploadManager().GetLargestCapacityEverAllocated());
}

TEST_F(AsyncUploadStreamTest, AwakeningWaitsForItsOwnUpload)
{
    Texture2D& texture = QueueStreamed("tex.resS");
    ASSERT_TRUE(LoadingServices::HasFence(texture.GetAsyncFence()));
    // No frame step is made here, so awakening itself has to drive the upload to its end.
    texture.AwakeFromLoad(0);
    EXPECT_TRUE(GetAsyncUploadManager().HasCompleted(texture.GetAsyncFence()));
    ASSERT_EQ(1u, m_Device->uploads.size());
    EXPECT_EQ(m_Pixels, m_Device->uploads[0].bytes);
}

// A device without non-power-of-two support cannot take these sizes: the streamed texture's scaled
// and padded copies are written by the manager's preparation job, and the device receives exactly
// what the same texture stored inline uploads from the main thread, every level written.
TEST_F(AsyncUploadStreamTest, CopiesForASizeTheDeviceCannotTakeComeFromThePreparationJob)
{
    GetGraphicsCaps().npotSupport = 0;
    const struct
    {
        const char* what;
        int side;
        TextureFormat format;
        int mipCount;
        TextureUsageMode usage;
        // Two uploads are the scaled copy followed by the padded one; an always padded texture has
        // just the one. gpuSide is the next power of two, 8 for 6 and 16 for 12.
        size_t uploads;
        int gpuSide;
    } kCases[] = {
        {"RGBA32 6x6 with its chain", 6, kTexFormatRGBA32Bit, 3, 0, 2, 8},
        {"always padded", 6, kTexFormatRGBA32Bit, 3, kTexUsageAlwaysPadded, 1, 8},
        {"DXT1 12x12", 12, kTexFormatDXT1RGB, 1, 0, 2, 16},
    };
    for (const auto& c : kCases)
    {
        size_t size = 0;
        // The 6x6 RGBA32 chain takes 144 + 36 + 4 = 184 bytes for sides 6, 3 and 1. The lower
        // bound of 1 keeps a level from reaching size zero.
        for (int level = 0; level < c.mipCount; ++level)
            size += CalculateImageSize(std::max(c.side >> level, 1), std::max(c.side >> level, 1), c.format);
        std::vector<uint8_t> pixels(size);
        for (size_t i = 0; i < size; ++i)
            pixels[i] = (uint8_t)(i * 7 + 3);
        std::vector<uint8_t> file(16, 0xEE);
        file.insert(file.end(), pixels.begin(), pixels.end());
        m_Folder.WriteFile("copies.resS", file);

        StoredTexture2D stored;
        stored.width = stored.height = c.side;
        stored.completeImageSize = (int32_t)size;
        stored.format = c.format;
        stored.mipCount = c.mipCount;
        stored.readable = false;
        stored.usageMode = c.usage;
        stored.pixels = pixels;
        m_Device->uploads.clear();
        Texture2D& inlined = NewTexture();
        ReadStored(kStreamed, stored, inlined);
        inlined.AwakeFromLoad(0);
        // Has to be a copy, because the device's list is cleared before the streamed run.
        const std::vector<Upload> expected = m_Device->uploads;

        stored.pixels.clear();
        stored.stream.path = "copies.resS";
        stored.stream.offset = 16;
        stored.stream.size = (uint32_t)size;
        m_Device->uploads.clear();
        Texture2D& streamed = NewTexture();
        ReadStored(kStreamed, stored, streamed);
        streamed.AwakeFromLoadThreaded();
        ASSERT_TRUE(LoadingServices::HasFence(streamed.GetAsyncFence())) << c.what << ": queued, not read on the main thread";
        EXPECT_TRUE(m_Device->uploads.empty()) << c.what;
        streamed.AwakeFromLoad(0);
        EXPECT_TRUE(GetAsyncUploadManager().HasCompleted(streamed.GetAsyncFence())) << c.what;

        ASSERT_EQ(c.uploads, expected.size()) << c.what;
        ASSERT_EQ(c.uploads, m_Device->uploads.size()) << c.what;
        for (size_t i = 0; i < c.uploads; ++i)
        {
            const Upload& want = expected[i];
            const Upload& got = m_Device->uploads[i];
            // The order of uploads is part of the contract: the main texture ID comes first, the
            // unscaled one second.
            EXPECT_EQ(i == 0 ? streamed.GetTextureID().m_ID : streamed.GetUnscaledTextureID().m_ID, got.texture) << c.what;
            EXPECT_EQ(c.gpuSide, got.width) << c.what;
            EXPECT_EQ(want.width, got.width) << c.what;
            EXPECT_EQ(want.height, got.height) << c.what;
            EXPECT_EQ(want.format, got.format) << c.what;
            EXPECT_EQ(want.mipCount, got.mipCount) << c.what;
            EXPECT_EQ(want.flags, got.flags) << c.what;
            EXPECT_TRUE(want.bytes == got.bytes) << c.what << ", upload " << i;
            if (c.mipCount > 1)
            {
                // Equal bytes alone would also pass if both paths left the last level unwritten,
                // hence this separate check.
                EXPECT_NE((std::vector<uint8_t>{0xCD, 0xCD, 0xCD, 0xCD}), LevelBytes(got, got.mipCount - 1))
                    << c.what << ": the copies' last level is written";
            }
        }
        EXPECT_EQ(c.uploads == 2, streamed.IsUnscaledTextureUploaded()) << c.what;
        EXPECT_EQ(inlined.GetGPUWidth(), streamed.GetGPUWidth()) << c.what;
        EXPECT_EQ(inlined.GetTexelSizeX(), streamed.GetTexelSizeX()) << c.what;
        if (c.uploads == 2)
        {
            EXPECT_EQ(&streamed, Texture::FindTextureByID(streamed.GetUnscaledTextureID())) << c.what;
        }
        EXPECT_EQ(nullptr, streamed.GetSharedTextureData()) << c.what;
    }
}

TEST_F(AsyncUploadStreamTest, FailedReadsReportAndStillCompleteTheirFences)
{
    const struct
    {
        const char* what;
        const char* path;
        uint32_t offset;
    } kCases[] = {
        {"offset past the end", "tex.resS", 4096},
        {"file shorter than the chain", "tex.resS", 100},
        {"no such file", "none.resS", 16},
    };
    for (const auto& c : kCases)
    {
        m_Device->uploads.clear();
        LogCapture log;
        ConsoleLineRecorder::Lines().clear();
        SetLogEntryHandler(&ConsoleLineRecorder::Record);
        Texture2D& texture = QueueStreamed(c.path, c.offset);
        ASSERT_TRUE(LoadingServices::HasFence(texture.GetAsyncFence())) << c.what;
        const bool done = RunFramesUntilDone({&texture});
        // Recording ends before the message is counted, so the count covers just the queueing and
        // the frame steps.
        SetLogEntryHandler(nullptr);
        EXPECT_TRUE(done) << c.what;
        const std::string message =
            std::string("async texture load: failed to load T from ") + GetFileSystem().ToAbsolute(c.path) + "\n";
        EXPECT_EQ(1u, ConsoleLineRecorder::Count(message)) << c.what;
        EXPECT_TRUE(m_Device->uploads.empty()) << c.what;
        // Awakening must also return after a failed read, which it can because the fence completed
        // regardless.
        texture.AwakeFromLoad(0);
        EXPECT_EQ(nullptr, texture.GetSharedTextureData()) << c.what;
    }
}
} // namespace
