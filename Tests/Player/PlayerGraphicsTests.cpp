// The player's graphics table over the real OpenGL ES device on Mesa (headless through EGL's
// surfaceless platform, and in a window under an Xvfb the test starts), and screenshots: the
// frame's pixels read back from the PNG file the writer thread produced.
#include <gtest/gtest.h>

#include <png.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "GfxDeviceGLES/RealGLESSupport.h"
#include "Platform/SDLGLES/SDL_gles.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Foundation/Utilities/FileUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceFactory.h"
#include "Runtime/Player/Graphics/PlayerGraphicsDevice.h"
#include "Runtime/Player/Graphics/ScreenshotWriter.h"
#include "Runtime/Player/PlayerHostServices.h"
#include "Runtime/Player/PlayerSubsystemHooks.h"
#include "Tests/Support/ScreenshotPixels.h"
#include "Tests/Support/LogCapture.h"

namespace PlayerGraphicsTestsSupport
{
const int kScreenWidth = 64;
const int kScreenHeight = 32;

using PngPixels = TestSupport::ScreenshotPixels;

bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

class PlayerGraphicsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/playergfxXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Folder = pattern;
        ContextGLESSettings settings;
        settings.defaultScreenWidth = kScreenWidth;
        settings.defaultScreenHeight = kScreenHeight;
        SetContextGLESSettings(settings);
        // What the player's start-up installs.
        SetGfxRealDeviceFactory(CreateGLESGfxDevice);
        InstallEnginePlayerGraphicsHooksUnlessSet();
    }
    void TearDown() override
    {
        FinishAllCaptureScreenshot();
        PlayerDestroyGfxDevice();
        UninstallEnginePlayerGraphicsHooks();
        SetGfxRealDeviceFactory(nullptr);
        SDL_Quit();
        SetContextGLESSettings(ContextGLESSettings());
        EXPECT_EQ(0, system(("rm -rf '" + m_Folder + "'").c_str()));
    }

    PlayerGfxDeviceAdapter* CreateDevice()
    {
        EXPECT_EQ(&GetEnginePlayerGraphicsHooks(), GetPlayerGraphicsHooks());
        return static_cast<PlayerGfxDeviceAdapter*>(PlayerInitializeGfxDevice(0));
    }

    // Red below, blue in the upper half (GL's rows count from the bottom).
    static void DrawTwoColourFrame(PlayerGfxDeviceAdapter& device)
    {
        if (!device.IsInsideFrame())
            device.BeginFrame();
        const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        device.Clear(PlayerGfxDevice::kClearAll, red, 1.0f, 0);
        device.GetDevice().SetScissorRect(RectT<int>(0, kScreenHeight / 2, kScreenWidth, kScreenHeight / 2));
        const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        device.Clear(PlayerGfxDevice::kClearAll, blue, 1.0f, 0);
        device.GetDevice().DisableScissor();
    }

    // The queued screenshot taken as the frame's end does, then the writer waited for.
    static void CaptureQueued()
    {
        UpdateCaptureScreenshot();
        EXPECT_FALSE(IsScreenshotQueued()) << "the frame serves the request";
        FinishAllCaptureScreenshot();
    }

    static void ExpectTwoColourImage(const std::string& path, int width, int height)
    {
        PngPixels png;
        ASSERT_TRUE(png.Read(path)) << path;
        EXPECT_EQ(width, png.width);
        EXPECT_EQ(height, png.height);
        EXPECT_EQ(0u, png.CountOther(0, height / 2, 0, 0, 255)) << "the upper half is the file's first rows";
        EXPECT_EQ(0u, png.CountOther(height / 2, height, 255, 0, 0));
        EXPECT_FALSE(FileExists(path + ".part"));
    }

    std::string m_Folder;
};
} // namespace
using namespace PlayerGraphicsTestsSupport;

TEST_F(PlayerGraphicsTest, HeadlessDeviceDrivesFramesAndItsScreenshotHoldsTheFramesPixels)
{
    unsetenv("DISPLAY");
    PlayerGfxDeviceAdapter* device = CreateDevice();
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(device, GetPlayerGfxDevicePtr());
    EXPECT_EQ(&GetGfxDevice(), &device->GetDevice()) << "the adapter drives the process's current device";
    ASSERT_TRUE(device->IsValidState());
    EXPECT_EQ(0, SDL_GLES_IsWindowSurface());
    EXPECT_EQ(kGfxRendererOpenGLES20, device->GetRenderer());
    // On a machine with processors to spare the device is the client of a render thread, which owns
    // the real device.
    GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(&device->GetDevice());
    if (client != nullptr && client->IsThreaded())
    {
        EXPECT_FALSE(device->IsRealGfxDeviceThreadOwner());
    }
    else
    {
        EXPECT_EQ(PlayerGfxDevice::kPresentBeforeUpdate, device->GetPresentMode());
        EXPECT_TRUE(device->IsRealGfxDeviceThreadOwner());
    }

    device->BeginFrame();
    EXPECT_TRUE(device->IsInsideFrame());
    device->SetSRGBWrite(false);
    EXPECT_FALSE(device->GetSRGBWrite());
    DrawTwoColourFrame(*device);
    const std::string path = m_Folder + "/shot.png";
    QueueScreenshot(path, 0);
    CaptureQueued();
    ExpectTwoColourImage(path, kScreenWidth, kScreenHeight);
    device->EndFrame();
    EXPECT_FALSE(device->IsInsideFrame());
    device->PresentFrame();
    device->SwapDynamicVBOBuffers();
    device->ResetFrameStats();
    device->FinishRendering();

    // The immediate capture of a rectangle writes before it returns.
    const std::string part = m_Folder + "/part.png";
    device->BeginFrame();
    DrawTwoColourFrame(*device);
    ASSERT_TRUE(device->CaptureScreenshotImmediate(part, 0, kScreenHeight / 2 - 4, 16, 8));
    ExpectTwoColourImage(part, 16, 8);
    device->EndFrame();

    PlayerDestroyGfxDevice();
    EXPECT_EQ(nullptr, GetPlayerGfxDevicePtr());
    EXPECT_FALSE(IsGfxDevice()) << "the engine's device went with the adapter";
}

TEST_F(PlayerGraphicsTest, WindowUnderXvfbDrivesFramesAndItsScreenshotHoldsTheFramesPixels)
{
    realgles::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.IsRunning()) << "Xvfb could not be started";
    PlayerGfxDeviceAdapter* device = CreateDevice();
    ASSERT_NE(nullptr, device);
    ASSERT_TRUE(device->IsValidState());
    EXPECT_EQ(1, SDL_GLES_IsWindowSurface());
    device->BeginFrame();
    DrawTwoColourFrame(*device);
    const std::string path = m_Folder + "/window.png";
    QueueScreenshot(path, 0);
    CaptureQueued();
    ExpectTwoColourImage(path, kScreenWidth, kScreenHeight);
    device->EndFrame();
    device->PresentFrame();
    PlayerDestroyGfxDevice();
    SDL_Quit();
}

// The factor is clamped to 0..16; below 2 the file has the screen's size, from 2 on it is n times
// larger and every tile lands in its place.
TEST_F(PlayerGraphicsTest, SuperSizedScreenshotsScaleTheScreenByTheClampedFactor)
{
    unsetenv("DISPLAY");
    PlayerGfxDeviceAdapter* device = CreateDevice();
    ASSERT_NE(nullptr, device);
    struct Case
    {
        int asked;
        int factor;
    };
    const Case cases[] = {{-3, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 3}, {20, 16}};
    for (const Case& c : cases)
    {
        device->BeginFrame();
        DrawTwoColourFrame(*device);
        const std::string path = m_Folder + "/super" + std::to_string(c.asked) + ".png";
        QueueScreenshot(path, c.asked);
        EXPECT_EQ(c.asked < 0 ? 0 : (c.asked > 16 ? 16 : c.asked), GetQueuedScreenshotSuperSize());
        CaptureQueued();
        ExpectTwoColourImage(path, kScreenWidth * c.factor, kScreenHeight * c.factor);
        device->EndFrame();
    }
}

// A failed request is logged with its error and not retried; two requests before a frame write
// one file, at the second path; a file that cannot be written leaves nothing behind.
TEST_F(PlayerGraphicsTest, FailedAndReplacedRequests)
{
    unsetenv("DISPLAY");
    {
        LogCapture log;
        QueueScreenshot(m_Folder + "/nodevice.png", 0);
        UpdateCaptureScreenshot();
        EXPECT_FALSE(IsScreenshotQueued());
        EXPECT_EQ(1u, log.Count("Failed to capture screen shot"));
        EXPECT_FALSE(FileExists(m_Folder + "/nodevice.png"));
    }
    PlayerGfxDeviceAdapter* device = CreateDevice();
    ASSERT_NE(nullptr, device);
    device->BeginFrame();
    DrawTwoColourFrame(*device);
    {
        LogCapture log;
        const std::string missing = m_Folder + "/no/such/folder/shot.png";
        QueueScreenshot(missing, 0);
        CaptureQueued();
        EXPECT_EQ(1u, log.Count("Failed to store screen shot"));
        EXPECT_EQ(0u, log.Count("Failed to capture screen shot"));
        EXPECT_FALSE(FileExists(missing));
        EXPECT_FALSE(FileExists(missing + ".part"));
    }
    QueueScreenshot(m_Folder + "/first.png", 0);
    QueueScreenshot(m_Folder + "/second.png", 0);
    CaptureQueued();
    EXPECT_FALSE(FileExists(m_Folder + "/first.png"));
    ExpectTwoColourImage(m_Folder + "/second.png", kScreenWidth, kScreenHeight);
    device->EndFrame();
}

// The host's thread waits in GetScreenshotFilePath until the main thread's frame has handed the
// capture to the writer; the file is complete once the writer is done.
TEST_F(PlayerGraphicsTest, TheHostsScreenshotIsTheStorageFoldersScreenshotFile)
{
    unsetenv("DISPLAY");
    SetApplicationStoragePath(m_Folder);
    SetScreenshotRequestsAccepted(true); // as the run's start does
    PlayerGfxDeviceAdapter* device = CreateDevice();
    ASSERT_NE(nullptr, device);
    char buffer[512];
    std::atomic<bool> returned(false);
    std::thread host([&]() {
        PlayerGetScreenshotFilePath(buffer, (int)sizeof(buffer));
        returned = true;
    });
    while (!IsScreenshotQueued())
        std::this_thread::yield();
    EXPECT_FALSE(returned.load());
    device->BeginFrame();
    DrawTwoColourFrame(*device);
    UpdateCaptureScreenshot();
    host.join();
    EXPECT_EQ(m_Folder + "/screenshot.png", std::string(buffer));
    FinishAllCaptureScreenshot();
    ExpectTwoColourImage(m_Folder + "/screenshot.png", kScreenWidth, kScreenHeight);
    device->EndFrame();
    SetScreenshotRequestsAccepted(false);
    SetApplicationStoragePath("");
}

// An image that cannot be had (a size that is not positive, or more memory than the process can
// address) is refused rather than stopping the player; a failed capture writes nothing.
TEST(PlayerScreenshotImage, SizesThatCannotBeHadAreRefused)
{
    struct Case
    {
        int width, height;
        bool allocated;
    };
    const Case cases[] = {{4, 3, true}, {1, 1, true}, {0, 5, false}, {5, 0, false}, {-2, 5, false},
                          {0x7FFFFFFF, 0x7FFFFFFF, false}};
    for (const Case& c : cases)
    {
        ScreenshotImage image;
        EXPECT_EQ(c.allocated, image.Allocate(c.width, c.height)) << c.width << "x" << c.height;
        EXPECT_EQ(c.allocated, image.GetPixels() != nullptr);
        EXPECT_EQ(c.allocated ? c.width : 0, image.GetWidth());
        ScreenshotImage moved(std::move(image));
        EXPECT_EQ(nullptr, image.GetPixels());
        EXPECT_EQ(c.allocated, moved.GetPixels() != nullptr);
    }
    char pattern[] = "/tmp/playershotXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string path = std::string(pattern) + "/empty.png";
    {
        LogCapture log;
        EXPECT_FALSE(WriteScreenshotNow(path, ScreenshotImage()));
        EXPECT_EQ(1u, log.Count("Failed to store screen shot"));
    }
    EXPECT_FALSE(FileExists(path));
    rmdir(pattern);
}
