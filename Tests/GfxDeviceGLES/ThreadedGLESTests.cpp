// The threaded device in front of the OpenGL ES device on Mesa (headless, EGL's surfaceless
// platform): a clear gives the same pixels in threading modes 0, 1 and 2.
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <cstdlib>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceFactory.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

namespace
{
class ThreadedGLESTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        m_HadDisplay = getenv("DISPLAY") != nullptr;
        if (m_HadDisplay)
            m_SavedDisplay = getenv("DISPLAY");
        unsetenv("DISPLAY");
        ContextGLESSettings settings;
        settings.defaultScreenWidth = 64;
        settings.defaultScreenHeight = 32;
        SetContextGLESSettings(settings);
        SetGfxRealDeviceFactory(CreateGLESGfxDevice);
        SetGfxClientDeviceFactory(GetDefaultGfxClientDeviceFactory());
        GfxDeviceStartupInputs inputs;
        inputs.processorCount = 4;
        SetGfxDeviceStartupInputs(inputs);
    }
    void TearDown() override
    {
        DestroyGfxDevice();
        SetGfxRealDeviceFactory(nullptr);
        g_ForcedGfxThreadingMode = 3;
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        SetGfxDeviceStartupInputs(GetDefaultGfxDeviceStartupInputs());
        SetGLESDeviceLevelForTesting(kGfxLevelNone);
        SDL_Quit();
        SetContextGLESSettings(ContextGLESSettings());
        if (m_HadDisplay)
            setenv("DISPLAY", m_SavedDisplay.c_str(), 1);
    }
    bool m_HadDisplay = false;
    std::string m_SavedDisplay;
};
} // namespace

TEST_F(ThreadedGLESTest, AClearGivesTheSamePixelsInEveryThreadingMode)
{
    std::vector<uint8_t> pixels[3];
    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        g_ForcedGfxThreadingMode = mode;
        GfxDevice* device = InitializeGfxDevice(0);
        ASSERT_NE(nullptr, device);
        ASSERT_EQ(mode, (int)GetGfxThreadingMode());
        if (mode == 1)
            EXPECT_FALSE(IsRealGfxDeviceThreadOwner()) << "the render thread holds the context";
        ASSERT_TRUE(device->IsValidState());
        const int w = 64, h = 32;
        device->BeginFrame();
        device->SetViewport(RectT<int>(0, 0, w, h));
        device->Clear(1 | 2 | 4, ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f), 1.0f, 0);
        device->SetScissorRect(RectT<int>(8, 4, 16, 8));
        device->Clear(1, ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
        device->DisableScissor();
        device->EndFrame();
        pixels[mode].assign((size_t)w * h * 4, 0x55);
        ASSERT_TRUE(device->CaptureScreenshot(0, 0, w, h, pixels[mode].data()));
        device->PresentFrame();
        device->FinishRendering();
        DestroyGfxDevice();
        SDL_Quit();
    }
    // Pixel (0, 0) has the first colour, (10, 6) the scissored second one.
    const uint8_t* p = pixels[0].data();
    EXPECT_EQ(51, p[0]);
    EXPECT_EQ(102, p[1]);
    EXPECT_EQ(153, p[2]);
    const uint8_t* q = p + (6 * 64 + 10) * 4;
    EXPECT_EQ(255, q[0]);
    EXPECT_EQ(255, q[1]);
    EXPECT_EQ(0, q[2]);
    EXPECT_TRUE(pixels[0] == pixels[1]);
    EXPECT_TRUE(pixels[0] == pixels[2]);
}
