#pragma once
// The set-up the pixel tests share: DISPLAY put aside so that EGL takes its surfaceless platform,
// a default screen of the test's size, and everything restored after the test.
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <cstdlib>
#include <string>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

namespace realdraw
{
class HeadlessGLESTest : public ::testing::Test
{
protected:
    HeadlessGLESTest(int screenWidth, int screenHeight) : m_ScreenWidth(screenWidth), m_ScreenHeight(screenHeight) {}

    void SetUp() override
    {
        m_HadDisplay = getenv("DISPLAY") != nullptr;
        if (m_HadDisplay)
            m_SavedDisplay = getenv("DISPLAY");
        unsetenv("DISPLAY");
        ContextGLESSettings settings;
        settings.defaultScreenWidth = m_ScreenWidth;
        settings.defaultScreenHeight = m_ScreenHeight;
        SetContextGLESSettings(settings);
    }
    // Deletes the device; a fixture that holds more of the device's objects releases them first.
    void TearDown() override
    {
        delete m_Device;
        m_Device = nullptr;
        SetRequestedGLESDeviceLevel(kGfxLevelNone);
        SDL_Quit();
        SetContextGLESSettings(ContextGLESSettings());
        if (m_HadDisplay)
            setenv("DISPLAY", m_SavedDisplay.c_str(), 1);
    }

    // A device at the level, its frame begun with the viewport over the whole screen; null when
    // none could be made.
    GfxDeviceGLES* CreateFramedDevice(GfxDeviceLevelGL level)
    {
        SetRequestedGLESDeviceLevel(level);
        m_Device = static_cast<GfxDeviceGLES*>(CreateGLESGfxDevice(kGfxRendererOpenGLES20));
        if (m_Device)
        {
            m_Device->BeginFrame();
            m_Device->SetViewport(RectT<int>(0, 0, m_ScreenWidth, m_ScreenHeight));
        }
        return m_Device;
    }

    GfxDeviceGLES* m_Device = nullptr;

private:
    const int m_ScreenWidth, m_ScreenHeight;
    bool m_HadDisplay = false;
    std::string m_SavedDisplay;
};
} // namespace realdraw
