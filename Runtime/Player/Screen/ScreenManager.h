#pragma once
// The engine's one owner of the output screen's state as the rest of the engine sees it: the
// current and requested resolution, full-screen mode, orientation and the orientations allowed for
// auto-rotation, cursor visibility and lock, focus and whether the cursor is inside the window.
// An abstract base: the platform's subclass knows the real window (its size, applying a
// resolution, the cursor). Main thread only; nothing is locked.
#include <vector>

#include "Runtime/Foundation/Math/Rect.h"

enum CursorLockMode
{
    kCursorLockNone = 0,
    kCursorLockLocked = 1,
    kCursorLockConfined = 2
};

struct Resolution
{
    int width;
    int height;
    int refreshRate;
};

class ScreenManager
{
public:
    // Auto-rotation bits of the enabled orientations.
    enum
    {
        kAutorotateToPortrait = 1,
        kAutorotateToPortraitUpsideDown = 2,
        kAutorotateToLandscapeLeft = 4,
        kAutorotateToLandscapeRight = 8
    };
    // Screen orientations.
    enum
    {
        kPortrait = 1,
        kPortraitUpsideDown = 2,
        kLandscapeLeft = 3,
        kLandscapeRight = 4
    };
    typedef void (*DidSwitchResolutions)();

    ScreenManager();
    virtual ~ScreenManager();

    virtual void RequestResolution(int width, int height, bool fullScreen, int refreshRate);
    // Applies a pending request; answers whether there was one.
    virtual bool SetRequestedResolution();
    virtual void SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate) {}
    virtual std::vector<Resolution> GetResolutions(int display, bool flag) { return std::vector<Resolution>(); }
    virtual Resolution GetSystemResolution() { return GetCurrentResolution(); }
    virtual Resolution GetCurrentResolution();
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool show) {}
    virtual CursorLockMode GetLockCursor() const { return kCursorLockNone; }
    virtual void SetLockCursor(CursorLockMode mode) {}
    virtual bool GetAllowLayeredRendering() const { return true; }
    virtual void SetAllowLayeredRendering(bool allow) {}
    virtual int GetScreenTimeout() const { return -1; }
    virtual void SetScreenTimeout(int timeout) {}
    virtual bool GetIsFocused() const { return true; }
    virtual void SetIsFocused(bool focused) {}
    virtual bool GetCursorInsideWindow() const { return m_CursorInWindow; }
    virtual void SetCursorInsideWindow(bool inside);
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // Turns the current state into a new request, so the next SetRequestedResolution applies it again.
    virtual void ReapplyRequestedResolution();
    virtual float GetDPI() const { return 0.0f; }
    virtual bool IsFullScreen() const { return m_IsFullscreen; }
    virtual bool IsStereoscopic() const { return false; }
    virtual bool IsMultiDisplayEnabled() const { return false; }
    virtual void RequestOrientation(int orientation) { m_RequestedOrientation = orientation; }
    virtual int GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(int orientation) { m_ScreenOrientation = orientation; }
    virtual void SetIsOrientationEnabled(unsigned bits, bool enabled);
    virtual void OnWindowRegainedFocus() {}

    // The whole window, from the origin.
    RectT<int> GetRect() const { return RectT<int>(0, 0, GetWidth(), GetHeight()); }

    void RequestSetFullscreen(bool fullScreen) { m_RequestedFullscreen = fullScreen ? 1 : 0; }
    bool HasFullscreenRequested() const { return m_RequestedFullscreen == 1; }
    bool GetFullScreenAsRequested() const;
    int GetRefreshRateAsRequested();
    void SetIsFullScreenImmediate(bool fullScreen);
    void SetAllowCursorHide(bool allow);
    bool GetAllowCursorHide() const { return m_AllowCursorHide; }
    void SetAllowCursorLock(bool allow);
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }
    void RegisterDidSwitchResolutions(DidSwitchResolutions callback) { m_DidSwitchResolutions = callback; }
    unsigned GetEnabledOrientations() const { return m_EnabledOrientations; }
    int GetRequestedOrientation() const { return m_RequestedOrientation; }

    // The index of the entry nearest (width, height) by the sum of both differences, the first of
    // equals; -1 for an empty list, with both outputs 0.
    static int FindClosestResolution(const std::vector<Resolution>& list, int width, int height, int* outWidth,
                                     int* outHeight);
    static int FindClosestResolution(const std::vector<Resolution>& list, int width, int height)
    {
        return FindClosestResolution(list, width, height, nullptr, nullptr);
    }

    void EnableOrientationsFromPlayerSettings();
    // Player-settings orientations (0 portrait, 1 upside down, 2 landscape right, 3 landscape
    // left) to screen orientations; other values do nothing.
    void SetConcreteOrientationFromPlayerSettings(int orientation);
    void RequestConcreteOrientationFromPlayerSettings(int orientation);

protected:
    int m_RequestedWidth;
    int m_RequestedHeight;
    int m_RequestedFullscreen; // -1 none, 0 windowed, 1 full screen
    int m_RequestedRefreshRate;
    DidSwitchResolutions m_DidSwitchResolutions;
    bool m_CursorShown; // the subclass keeps the visibility scripts set here
    bool m_AllowCursorHide;
    bool m_AllowCursorLock;
    bool m_CursorInWindow;
    bool m_IsFullscreen;
    unsigned m_EnabledOrientations;
    int m_ScreenOrientation;
    int m_RequestedOrientation;
};

// Multisample count for a back buffer of width x height: a and c bytes per pixel for each sample,
// b bytes per pixel once. The largest count from the requested one halving down whose buffers fit
// the memory budget; 0 for no multisampling.
int ChooseSuitableFSAALevel(int width, int height, int a, int b, int c, int samples);

// The platform's screen manager: the TV window layer installs its factory from the player's
// start-up; without one InitScreenManager creates nothing and the screen manager stays absent.
typedef ScreenManager* (*ScreenManagerFactory)();
void SetScreenManagerFactory(ScreenManagerFactory factory);
ScreenManagerFactory GetScreenManagerFactory();

void InitScreenManager();
void ReleaseScreenManager();
ScreenManager& GetScreenManager();
ScreenManager* GetScreenManagerPtr();
