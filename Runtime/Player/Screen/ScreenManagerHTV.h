#pragma once
// The TV's screen manager: one full-screen SDL window of the size it was created with. It reports
// a fixed 60 Hz, keeps the resolution scripts set in the player preferences and locks the cursor
// through SDL's event filter. Also the player's side of the window's GLES context: the settings
// it is created with and where its real size is stored.
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/Player/Screen/ScreenManager.h"

class ScreenManagerHTV : public ScreenManager
{
public:
    ScreenManagerHTV();
    ~ScreenManagerHTV() override;

    // Records the size scripts and the start-up ask for; the SDL window keeps its own.
    void SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate) override;
    Resolution GetCurrentResolution() override;
    bool GetShowCursor() const override { return m_CursorShown; }
    void SetShowCursor(bool show) override { m_CursorShown = show; }
    CursorLockMode GetLockCursor() const override { return m_LockMode; }
    void SetLockCursor(CursorLockMode mode) override;
    int GetScreenTimeout() const override { return 0; }
    void SetScreenTimeout(int) override {}
    int GetWidth() const override { return m_Width; }
    int GetHeight() const override { return m_Height; }
    // A TV does not rotate.
    void RequestOrientation(int) override {}
    void SetScreenOrientation(int) override {}

private:
    int m_Width;
    int m_Height;
    CursorLockMode m_LockMode;
};

// The factory the player's start-up installs with SetScreenManagerFactory.
ScreenManager* CreateScreenManagerHTV();

// The window's settings from the loaded player settings and the current quality level; false,
// with settings untouched, while the player settings are not loaded.
bool ReadTvWindowSettings(ContextGLESSettings& settings);
// Stores the window's real size as "Screenmanager Resolution Width" / "... Height".
void StoreTvWindowResolution(int width, int height);
