/*
 * Keeps the pending screen request apart from the screen's real state and owns the process's one
 * screen manager. A request is written into the four requested fields, where -1 means nothing
 * asked, and waits until SetRequestedResolution fills the gaps from the current state, hands the
 * result to the subclass through SetResolutionImmediate and clears the fields. The factory has to
 * be installed before InitScreenManager, which creates the object that the getters return until
 * ReleaseScreenManager deletes it. The rest picks resolutions, orientations and a multisample
 * count from the settings and limits given.
 */
#include "Runtime/Player/Screen/ScreenManager.h"

#include <climits>
#include <cstdlib>

#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
ScreenManager* gScreenManager = nullptr;
ScreenManagerFactory gScreenManagerFactory = nullptr;
} // namespace

ScreenManager::ScreenManager()
    : m_RequestedWidth(-1), m_RequestedHeight(-1), m_RequestedFullscreen(-1), m_RequestedRefreshRate(-1),
      m_DidSwitchResolutions(nullptr), m_CursorShown(true), m_AllowCursorHide(true), m_AllowCursorLock(true),
      m_CursorInWindow(false), m_IsFullscreen(false), m_EnabledOrientations(0), m_ScreenOrientation(kPortrait),
      m_RequestedOrientation(0)
{
}

ScreenManager::~ScreenManager()
{
}

void ScreenManager::RequestResolution(int width, int height, bool fullScreen, int refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullscreen = fullScreen ? 1 : 0;
    m_RequestedRefreshRate = refreshRate;
}

// Each value left at -1 falls back to the current one. In a 1280 x 720 window,
// RequestSetFullscreen(true) alone ends as 1280, 720, true and the current refresh rate.
bool ScreenManager::SetRequestedResolution()
{
    if (m_RequestedWidth == -1 && m_RequestedHeight == -1 && m_RequestedFullscreen == -1 && m_RequestedRefreshRate == -1)
        return false;
    const int width = m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth();
    const int height = m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight();
    const bool fullScreen = GetFullScreenAsRequested();
    const int refreshRate = GetRefreshRateAsRequested();
    SetResolutionImmediate(width, height, fullScreen, refreshRate);
    // Without this reset the same request would be applied again on the next call.
    m_RequestedWidth = m_RequestedHeight = m_RequestedFullscreen = m_RequestedRefreshRate = -1;
    return true;
}

// The base knows no refresh rate and reports 0. The call is virtual, so GetRefreshRateAsRequested
// gets the subclass's rate where it overrides this.
Resolution ScreenManager::GetCurrentResolution()
{
    Resolution resolution = {GetWidth(), GetHeight(), 0};
    return resolution;
}

void ScreenManager::SetCursorInsideWindow(bool inside)
{
    m_CursorInWindow = inside;
    // Saved because a subclass's SetShowCursor may write the effective visibility into
    // m_CursorShown, which would lose a cursor that is hidden just for the lock.
    const bool shown = m_CursorShown;
    const bool visible = GetShowCursor() && GetLockCursor() != kCursorLockLocked;
    SetShowCursor(visible);
    // The script's choice survives; only the effective visibility follows the lock.
    m_CursorShown = shown;
}

// All four fields end up set, so a request still pending keeps its values and the current state
// fills the rest.
void ScreenManager::ReapplyRequestedResolution()
{
    const int width = m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth();
    const int height = m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight();
    const bool fullScreen = GetFullScreenAsRequested();
    const int refreshRate = GetRefreshRateAsRequested();
    RequestResolution(width, height, fullScreen, refreshRate);
}

void ScreenManager::SetIsOrientationEnabled(unsigned bits, bool enabled)
{
    if (enabled)
        m_EnabledOrientations |= bits;
    else
        m_EnabledOrientations &= ~bits;
}

bool ScreenManager::GetFullScreenAsRequested() const
{
    return m_RequestedFullscreen == -1 ? IsFullScreen() : m_RequestedFullscreen == 1;
}

int ScreenManager::GetRefreshRateAsRequested()
{
    return m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : GetCurrentResolution().refreshRate;
}

// Goes round the pending request, which stays as it was and can still be applied later.
void ScreenManager::SetIsFullScreenImmediate(bool fullScreen)
{
    if (fullScreen != IsFullScreen())
        SetResolutionImmediate(GetWidth(), GetHeight(), fullScreen, GetCurrentResolution().refreshRate);
}

// Forbidding shows the cursor at once; allowing again does not bring back an earlier hidden state.
void ScreenManager::SetAllowCursorHide(bool allow)
{
    m_AllowCursorHide = allow;
    if (!allow)
        SetShowCursor(true);
}

void ScreenManager::SetAllowCursorLock(bool allow)
{
    m_AllowCursorLock = allow;
    if (!allow)
        SetLockCursor(kCursorLockNone);
}

int ScreenManager::FindClosestResolution(const std::vector<Resolution>& list, int width, int height, int* outWidth,
                                         int* outHeight)
{
    if (outWidth != nullptr)
        *outWidth = 0;
    if (outHeight != nullptr)
        *outHeight = 0;
    if (list.empty())
        return -1;
    int best = -1;
    long long bestDistance = LLONG_MAX;
    for (size_t i = 0; i < list.size(); ++i)
    {
        // In 64 bits, so that extreme sizes cannot wrap the distance.
        const long long distance = std::llabs((long long)list[i].width - width) + std::llabs((long long)list[i].height - height);
        // The strict comparison keeps the first of equals. For 1900 x 1000, an entry of 1280 x 720
        // is 620 + 280 = 900 away and one of 1920 x 1080 is 20 + 80 = 100 away, so the second
        // wins.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = (int)i;
        }
    }
    if (outWidth != nullptr)
        *outWidth = list[(size_t)best].width;
    if (outHeight != nullptr)
        *outHeight = list[(size_t)best].height;
    return best;
}

// Sets or clears each of the four bits, so earlier choices are overwritten. Portrait and landscape
// left allowed alone give 1 | 4 = 5. Without player settings the mask stays unchanged.
void ScreenManager::EnableOrientationsFromPlayerSettings()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr)
        return;
    SetIsOrientationEnabled(kAutorotateToPortrait, settings->allowedAutorotateToPortrait);
    SetIsOrientationEnabled(kAutorotateToPortraitUpsideDown, settings->allowedAutorotateToPortraitUpsideDown);
    SetIsOrientationEnabled(kAutorotateToLandscapeRight, settings->allowedAutorotateToLandscapeRight);
    SetIsOrientationEnabled(kAutorotateToLandscapeLeft, settings->allowedAutorotateToLandscapeLeft);
}

namespace
{
// 0 portrait, 1 upside down, 2 landscape right, 3 landscape left; 0 for anything else.
int ScreenOrientationFromPlayerSettings(int orientation)
{
    // The settings put landscape right before landscape left, the screen values the other way
    // round, so a plain + 1 would swap them. Screen values start at 1, which leaves 0 free to mean
    // no orientation.
    static const int kMap[4] = {ScreenManager::kPortrait, ScreenManager::kPortraitUpsideDown,
                                ScreenManager::kLandscapeRight, ScreenManager::kLandscapeLeft};
    return orientation >= 0 && orientation < 4 ? kMap[orientation] : 0;
}
} // namespace

void ScreenManager::SetConcreteOrientationFromPlayerSettings(int orientation)
{
    if (const int screen = ScreenOrientationFromPlayerSettings(orientation))
        SetScreenOrientation(screen);
}

void ScreenManager::RequestConcreteOrientationFromPlayerSettings(int orientation)
{
    if (const int screen = ScreenOrientationFromPlayerSettings(orientation))
        RequestOrientation(screen);
}

int ChooseSuitableFSAALevel(int width, int height, int a, int b, int c, int samples)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasMultiSampleRenderTargets)
        return 0;
    // A VR device may ask to keep the back buffer single-sampled; there is none on this platform yet.
    const int video = (int)(caps.graphicsMemoryMB * 1024.0f);
    // In kilobytes, the smallest of the video memory less 16384, 262144 and half the video memory.
    // With 256 MB that is min(245760, 262144, 131072) = 131072. Very small memory makes it
    // negative, and then no count fits.
    int budget = video - 16384;
    if (budget > 262144)
        budget = 262144;
    if (budget > video / 2)
        budget = video / 2;
    // With that budget, 1920 x 1080, 4 bytes for each of a, b and c and 8 samples, the need is 68
    // * 2073600 / 1024 = 137700, too much. At 4 samples it is 36 * 2073600 / 1024 = 72900, which
    // fits, so 4 is returned.
    for (;;)
    {
        const long long s = samples > 1 ? samples : 1;
        // 64-bit products: a large window times eight samples overflows 32 bits.
        const long long need = (((long long)a + c) * s + b) * width * height / 1024;
        if (need < budget)
            break;
        samples /= 2;
        if (samples <= 1)
            break;
    }
    return samples <= 1 ? 0 : samples;
}

void SetScreenManagerFactory(ScreenManagerFactory factory)
{
    gScreenManagerFactory = factory;
}

ScreenManagerFactory GetScreenManagerFactory()
{
    return gScreenManagerFactory;
}

void InitScreenManager()
{
    if (gScreenManager == nullptr && gScreenManagerFactory != nullptr)
    {
        // The pointer is set before the notification, so whatever reads the screen size in
        // response finds the new manager. A second call does nothing while a manager exists.
        gScreenManager = gScreenManagerFactory();
        NotifyCameraScreenRectChanged();
    }
}

void ReleaseScreenManager()
{
    delete gScreenManager;
    // Cleared before the notification, so nothing it reaches can get the deleted object from the
    // getters.
    gScreenManager = nullptr;
    NotifyCameraScreenRectChanged();
}

// Needs a manager to exist; where there may be none, use GetScreenManagerPtr and test it.
ScreenManager& GetScreenManager()
{
    return *gScreenManager;
}

ScreenManager* GetScreenManagerPtr()
{
    return gScreenManager;
}
