/*
 * Tracks the size the engine believes the TV window has and passes each change on to the cameras
 * and the player preferences. The size starts at 0 x 0 and comes from SetResolutionImmediate,
 * directly or through the base class's pending request. Cursor locking works by switching SDL's
 * mouse motion events off and on. The free functions serve the window's creation: one reads its
 * settings, another stores its size under the same preference keys.
 */
#include "Runtime/Player/Screen/ScreenManagerHTV.h"

#include <SDL/SDL.h>

#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/VRDeviceInterface.h"
#include "Runtime/Player/Prefs/PlayerPrefs.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"

namespace
{
// Two functions here write the size keys; changing a string would orphan the values already saved
// under it.
const char* const kTvResolutionWidthKey = "Screenmanager Resolution Width";
const char* const kTvResolutionHeightKey = "Screenmanager Resolution Height";
const char* const kTvFullscreenKey = "Screenmanager Is Fullscreen mode";
// The user event the input layer turns into a motion that recentres the locked cursor.
const int kTvRecentreCursorCode = 0;
} // namespace

ScreenManagerHTV::ScreenManagerHTV() : m_Width(0), m_Height(0), m_LockMode(kCursorLockNone)
{
}

ScreenManagerHTV::~ScreenManagerHTV()
{
}

void ScreenManagerHTV::SetResolutionImmediate(int width, int height, bool, int)
{
    // An unchanged size sends no notification and writes no preference. The full-screen flag and
    // refresh rate are not looked at, so a change in those alone stops here too.
    if (width == m_Width && height == m_Height)
        return;
    // Both members must be set before the notifications, since GetWidth and GetHeight answer from
    // them.
    m_Width = width;
    m_Height = height;
    NotifyCameraScreenRectChanged();
    // Cameras with an implicit aspect follow the new size.
    if (RenderManager* cameras = GetRenderManagerPtr())
        cameras->OnWindowSizeHasChanged();
    PlayerPrefs::SetInt(kTvResolutionWidthKey, width);
    PlayerPrefs::SetInt(kTvResolutionHeightKey, height);
    PlayerPrefs::SetInt(kTvFullscreenKey, IsFullScreen() ? 1 : 0);
}

Resolution ScreenManagerHTV::GetCurrentResolution()
{
    Resolution resolution = {m_Width, m_Height, 60};
    return resolution;
}

void ScreenManagerHTV::SetLockCursor(CursorLockMode mode)
{
    // Repeating a mode must not queue another recentring event.
    if (mode == m_LockMode)
        return;
    m_LockMode = mode;
    if (mode == kCursorLockLocked)
    {
        // Just the motion type is ignored, so the user event pushed below still gets into the
        // queue. SDL copies the event, so a local variable is enough.
        SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
        SDL_Event event;
        SDL_memset(&event, 0, sizeof(event));
        event.type = SDL_USEREVENT;
        event.user.code = kTvRecentreCursorCode;
        SDL_PushEvent(&event);
    }
    else
        SDL_EventState(SDL_MOUSEMOTION, SDL_ENABLE);
}

// The caller owns the object; installed as the factory, it hands it to InitScreenManager, and
// ReleaseScreenManager deletes it through the virtual destructor.
ScreenManager* CreateScreenManagerHTV()
{
    return new ScreenManagerHTV();
}

bool ReadTvWindowSettings(ContextGLESSettings& settings)
{
    const PlayerSettings* player = GetPlayerSettingsPtr();
    if (player == nullptr)
        return false;
    settings.use32BitDisplayBuffer = player->use32BitDisplayBuffer;
    settings.disableDepthAndStencilBuffers = player->disableDepthAndStencilBuffers;
    settings.ignoreAlphaClear = player->ignoreAlphaClear;
    settings.defaultScreenWidth = player->defaultScreenWidth;
    settings.defaultScreenHeight = player->defaultScreenHeight;
    settings.defaultIsNativeResolution = player->defaultIsNativeResolution;
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Without quality settings multisampling is off. The VR check has to follow, because it
    // overrides the quality level's value.
    settings.antiAliasing = quality != nullptr ? quality->GetCurrent().antiAliasing : 0;
    // A VR device that renders into its own textures may want a back buffer without multisampling.
    if (const IVRDevice* vr = GetIVRDevice())
        if (vr->GetDisableBackBufferMSAA())
            settings.antiAliasing = 0;
    return true;
}

// Writes the preferences alone: the manager's own size and the full-screen key stay as they are,
// and no camera is notified.
void StoreTvWindowResolution(int width, int height)
{
    PlayerPrefs::SetInt(kTvResolutionWidthKey, width);
    PlayerPrefs::SetInt(kTvResolutionHeightKey, height);
}
