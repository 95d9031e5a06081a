// Texture2D uploads through the threaded device client: the render thread reads the pixels by
// pointer (inline textures) or from the upload manager's ring (streamed textures, whose manager
// steps travel to the render thread too), so writes on the main thread while an upload is in
// flight must leave the upload's pixels alone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Texture2DTestSupport.h"

using namespace texturetest;

namespace Texture2DThreadedUploadTestsSupport
{
// The render thread's device: it notes the thread of its 2D uploads, which wait while a gate is
// set until the test opens it.
class RenderThreadDevice : public UploadRecordingDevice
{
public:
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* srcData, int srcSize, int width,
                         int height, TextureFormat format, int mipCount, uint32_t uploadFlags,
                         TextureColorSpace colorSpace) override
    {
        uploadThread = std::this_thread::get_id();
        if (s_Gate != nullptr)
        {
            s_AtGate.store(true);
            s_Gate->wait();
        }
        UploadRecordingDevice::UploadTexture2D(texture, dimension, srcData, srcSize, width, height, format, mipCount,
                                               uploadFlags, colorSpace);
    }
    std::thread::id uploadThread;
    static std::shared_future<void>* s_Gate;
    static std::atomic<bool> s_AtGate;
};
std::shared_future<void>* RenderThreadDevice::s_Gate = nullptr;
std::atomic<bool> RenderThreadDevice::s_AtGate(false);

GfxDevice* MakeRenderThreadDevice(GfxDeviceRenderer renderer)
{
    RenderThreadDevice* device = OSTRA_NEW(RenderThreadDevice, kMemGfxDevice)();
    device->SetRenderer(renderer);
    return device;
}

// The threaded client over that device, the texture classes, and a data folder as the current
// directory with the read thread and the upload manager running.
class Texture2DThreadedUploadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        gfxtest::InstallThreadedDeviceStartup(MakeRenderThreadDevice);
        g_ForcedGfxThreadingMode = kGfxThreadingModeThreaded;
        ASSERT_NE(nullptr, InitializeGfxDevice(0));
        ASSERT_EQ(kGfxThreadingModeThreaded, GetGfxThreadingMode());
        Object::StaticInitialize();
        RegisterClass_Texture();
        RegisterClass_Texture2D();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        m_Folder.Start(true);
    }
    void TearDown() override
    {
        if (m_Texture != nullptr)
            DestroySingleObject(m_Texture);
        GetGfxDevice().FinishRendering();
        RenderThreadDevice::s_Gate = nullptr;
        m_Folder.Stop();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        gfxtest::ResetThreadedDeviceStartup();
    }
    RenderThreadDevice& RealDevice() { return static_cast<RenderThreadDevice&>(GetRealGfxDevice()); }
    Texture2D& NewTexture()
    {
        m_Texture = (Texture2D*)ProduceObjectOfType<Texture2D>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(m_Texture);
        return *m_Texture;
    }
    // A 4x4 RGBA32 texture whose pixels are 3 x i, in "px.resS" after 8 bytes of padding.
    Texture2D& NewStreamed(bool readable)
    {
        std::vector<uint8_t> file(8, 0x11);
        file.insert(file.end(), m_FilePixels.begin(), m_FilePixels.end());
        m_Folder.WriteFile("px.resS", file);
        StoredTexture2D stored;
        stored.width = stored.height = 4;
        stored.completeImageSize = 64;
        stored.readable = readable;
        stored.pixels.clear();
        stored.stream.path = "px.resS";
        stored.stream.offset = 8;
        stored.stream.size = 64;
        Texture2D& texture = NewTexture();
        ReadStored(kStreamed, stored, texture);
        return texture;
    }

    Texture2D* m_Texture = nullptr;
    StreamingDataFolder m_Folder;
    std::vector<uint8_t> m_FilePixels = [] {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < 64; ++i)
            pixels.push_back((uint8_t)(3 * i));
        return pixels;
    }();
};
} // namespace Texture2DThreadedUploadTestsSupport
using namespace Texture2DThreadedUploadTestsSupport;

TEST_F(Texture2DThreadedUploadTest, PixelsWrittenDuringAnUploadDoNotReachIt)
{
    Texture2D& texture = NewTexture();
    ASSERT_TRUE(texture.InitTexture(4, 4, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags));
    std::vector<ColorRGBA32> old(16, ColorRGBA32(10, 20, 30, 40));
    texture.SetPixels32(0, old.data(), 16);

    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    RenderThreadDevice::s_Gate = &gate;
    texture.Apply(false, false);
    // The upload waits on the render thread; the block is still the device's.
    const SharedTextureData* uploaded = texture.GetSharedTextureData();
    texture.SetPixel(0, 0, 0, ColorRGBAf(1, 1, 1, 1));
    EXPECT_NE(uploaded, texture.GetSharedTextureData());
    open.set_value();
    GetGfxDevice().FinishRendering();
    RenderThreadDevice::s_Gate = nullptr;

    ASSERT_EQ(1u, RealDevice().uploads.size());
    ASSERT_EQ(64u, RealDevice().uploads[0].bytes.size());
    EXPECT_EQ(0, memcmp(old.data(), RealDevice().uploads[0].bytes.data(), 64));
    // The device gave the uploaded block back after reading it.
    EXPECT_EQ(1, RealDevice().releasedBlocks);
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), texture.GetPixel(0, 0, 0));
}

TEST_F(Texture2DThreadedUploadTest, TheRenderThreadUploadsTheStreamedPixels)
{
    Texture2D& texture = NewStreamed(false);
    texture.AwakeFromLoadThreaded();
    ASSERT_TRUE(LoadingServices::HasFence(texture.GetAsyncFence()));
    texture.AwakeFromLoad(0);
    GetGfxDevice().FinishRendering();
    EXPECT_TRUE(GetAsyncUploadManager().HasCompleted(texture.GetAsyncFence()));

    ASSERT_EQ(1u, RealDevice().uploads.size());
    EXPECT_EQ(m_FilePixels, RealDevice().uploads[0].bytes);
    EXPECT_NE(std::this_thread::get_id(), RealDevice().uploadThread) << "uploaded on the render thread";
}

// A streamed texture's upload reads the pixels the file thread put in the ring: what the main
// thread writes meanwhile into the (readable, not yet awoken) texture's own block does not reach
// it, and once awoken the texture keeps no CPU copy that could be written.
TEST_F(Texture2DThreadedUploadTest, AStreamedUploadInFlightKeepsTheFilesPixels)
{
    Texture2D& texture = NewStreamed(true);
    texture.AwakeFromLoadThreaded();
    ASSERT_TRUE(LoadingServices::HasFence(texture.GetAsyncFence()));

    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    RenderThreadDevice::s_AtGate.store(false);
    RenderThreadDevice::s_Gate = &gate;
    // Frame steps on the render thread read the file and start the upload, which waits at the gate.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!RenderThreadDevice::s_AtGate.load() && std::chrono::steady_clock::now() < deadline)
    {
        GetAsyncUploadManager().TimeSlicedUpdate(33, 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(RenderThreadDevice::s_AtGate.load()) << "the upload started";
    std::vector<ColorRGBA32> white(16, ColorRGBA32(255, 255, 255, 255));
    texture.SetPixels32(0, white.data(), 16);
    open.set_value();
    GetGfxDevice().FinishRendering();
    RenderThreadDevice::s_Gate = nullptr;

    ASSERT_EQ(1u, RealDevice().uploads.size());
    EXPECT_EQ(m_FilePixels, RealDevice().uploads[0].bytes) << "the upload kept the file's pixels";
    texture.AwakeFromLoad(0);
    EXPECT_TRUE(GetAsyncUploadManager().HasCompleted(texture.GetAsyncFence()));
    EXPECT_EQ(nullptr, texture.GetSharedTextureData()) << "a streamed texture keeps no CPU copy";
    LogCapture log;
    const std::vector<ColorRGBAf> whiteF(16, ColorRGBAf(1, 1, 1, 1));
    texture.SetPixels(0, 0, 4, 4, 16, whiteF.data(), 0);
    EXPECT_EQ(1u, log.Count("Texture 'T' has no data"));
    GetGfxDevice().FinishRendering();
    EXPECT_EQ(1u, RealDevice().uploads.size());
}

// A texture's upload reaches the client's texture byte count, which main-thread readers (the
// shadow-map budget) take: its whole chain on Apply, replaced when it is made again at another size,
// taken off when the texture is destroyed.
TEST_F(Texture2DThreadedUploadTest, UploadsAndDestructionMoveTheClientsTextureByteCount)
{
    GfxDevice& client = GetGfxDevice();
    const int64_t start = client.GetTextureMemory();
    Texture2D& texture = NewTexture();
    ASSERT_TRUE(texture.InitTexture(16, 16, kTexFormatRGBA32Bit, Texture2D::kMipmapMask));
    texture.Apply(false, false);
    // 16, 8, 4, 2 and 1 pixels square, 4 bytes each.
    EXPECT_EQ(start + (256 + 64 + 16 + 4 + 1) * 4, client.GetTextureMemory());
    ASSERT_TRUE(texture.ResizeWithFormat(8, 4, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags));
    texture.Apply(false, false);
    EXPECT_EQ(start + 8 * 4 * 4, client.GetTextureMemory());
    DestroySingleObject(m_Texture);
    m_Texture = nullptr;
    GetGfxDevice().FinishRendering();
    EXPECT_EQ(start, client.GetTextureMemory());
}
