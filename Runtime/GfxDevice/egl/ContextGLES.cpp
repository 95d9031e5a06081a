/*
 * Creates the window and its GLES context through SDL, then keeps the EGL handles so that the
 * context can be bound, released and presented later. Create gathers the settings, sets the SDL
 * attributes, opens the window and captures what SDL made current; the other methods work on those
 * handles. All state is static, so there is one window per process. Settings, source and callbacks
 * must be installed before Create to take effect there, and they survive Destroy for the next
 * Create.
 */
#include "Runtime/GfxDevice/egl/ContextGLES.h"

#include <EGL/egl.h>

#include "Platform/SDLGLES/SDL_gles.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
ContextGLESSettings s_Settings;
// Optional, like the two callbacks below: null means the step is skipped.
ContextGLESSettingsSource s_SettingsSource = nullptr;
ContextGLESResolutionCallback s_ResolutionCallback = nullptr;
ContextGLESAlphaClearFunc s_AlphaClear = nullptr;
// Doubles as the validity flag: IsValid is true exactly while this is set.
SDL_Surface* s_Surface = nullptr;
EGLDisplay s_Display = EGL_NO_DISPLAY;
EGLSurface s_DrawSurface = EGL_NO_SURFACE;
EGLContext s_Context = EGL_NO_CONTEXT;
// Copied from the settings in Create, so changing them later has no effect on Present until the
// next Create.
bool gIgnoreAlphaClear = false;
int s_Width = 0;
int s_Height = 0;
}

void SetContextGLESSettings(const ContextGLESSettings& settings) { s_Settings = settings; }
const ContextGLESSettings& GetContextGLESSettings() { return s_Settings; }
void SetContextGLESSettingsSource(ContextGLESSettingsSource source) { s_SettingsSource = source; }
ContextGLESSettingsSource GetContextGLESSettingsSource() { return s_SettingsSource; }
void SetContextGLESResolutionCallback(ContextGLESResolutionCallback callback) { s_ResolutionCallback = callback; }
ContextGLESResolutionCallback GetContextGLESResolutionCallback() { return s_ResolutionCallback; }
void SetContextGLESAlphaClear(ContextGLESAlphaClearFunc clear) { s_AlphaClear = clear; }

bool ContextGLES::Create(int glesMajorVersion)
{
    // The source works on a copy, so the values stored with SetContextGLESSettings stay as the
    // fallback for a later Create.
    ContextGLESSettings settings = s_Settings;
    if (s_SettingsSource)
        s_SettingsSource(settings);
    const bool use32 = settings.use32BitDisplayBuffer;
    const bool depthStencil = !settings.disableDepthAndStencilBuffers;
    gIgnoreAlphaClear = settings.ignoreAlphaClear;
    if (use32)
        printf_console("using 32 bit\n");
    if (depthStencil)
        printf_console("using 24 bit depth\n");

    const int aa = settings.antiAliasing;
    // The attributes have to be set before SDL_GLES_SetVideoMode, which makes the context from
    // them. Without 32 bits the channel values are 5, 6, 5 and 0, which add up to the 16 passed as
    // the window's depth.
    SDL_GLES_SetAttribute(0, use32 ? 32 : 16);
    SDL_GLES_SetAttribute(1, use32 ? 8 : 5);
    SDL_GLES_SetAttribute(2, use32 ? 8 : 6);
    SDL_GLES_SetAttribute(3, use32 ? 8 : 5);
    SDL_GLES_SetAttribute(4, use32 ? 8 : 0);
    SDL_GLES_SetAttribute(6, depthStencil ? 24 : 0);
    SDL_GLES_SetAttribute(7, depthStencil ? 8 : 0);
    SDL_GLES_SetAttribute(5, 0);
    // The window's context is always asked for as version 2; the driver gives the newest
    // version compatible with it.
    SDL_GLES_SetAttribute(14, 2);
    // Two attributes carry antialiasing, an on/off switch and the sample count: a quality level of
    // 4 sends 1 and 4, and a level of 0 sends 0 and 0.
    SDL_GLES_SetAttribute(12, aa != 0 ? 1 : 0);
    SDL_GLES_SetAttribute(13, aa);
    (void)glesMajorVersion;

    // Each side falls back by itself: a width of 0 with a height of 1080 asks for 1280 x 1080. The
    // native setting asks for 1280 x 720 whatever the defaults say.
    int width = settings.defaultScreenWidth;
    int height = settings.defaultScreenHeight;
    if (width < 1 || settings.defaultIsNativeResolution)
        width = 1280;
    if (height < 1 || settings.defaultIsNativeResolution)
        height = 720;

    SDL_Surface* surface = SDL_GLES_SetVideoMode(width, height, use32 ? 32 : 16, 8);
    if (!surface)
    {
        printf_console("SetVideoMode failed\n");
        return true;
    }
    // The window may get another size than requested, so the size is read back before it is stored
    // and reported; the requested one is used only if SDL gives no information.
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    s_Width = info ? info->current_w : width;
    s_Height = info ? info->current_h : height;
    if (s_ResolutionCallback)
        s_ResolutionCallback(s_Width, s_Height);

    s_Surface = surface;
    // SDL leaves its new context current on this thread. These queries answer for the calling
    // thread alone, so they must run here, right after the window is made.
    s_Display = eglGetCurrentDisplay();
    s_DrawSurface = eglGetCurrentSurface(EGL_DRAW);
    s_Context = eglGetCurrentContext();
    Acquire();
    return true;
}

bool ContextGLES::Acquire()
{
    // Without a captured display there is nothing to bind. EGL lets a context be current on one
    // thread at a time, so the thread that holds it must call Release before another calls
    // Acquire.
    if (s_Display != EGL_NO_DISPLAY)
        eglMakeCurrent(s_Display, s_DrawSurface, s_DrawSurface, s_Context);
    return true;
}

void ContextGLES::Release()
{
    // EGL requires both surfaces to be absent when no context is given. The handles are kept, so
    // Acquire can bind the same context again.
    if (s_Display != EGL_NO_DISPLAY)
        eglMakeCurrent(s_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void ContextGLES::Present()
{
    // The clear has to come before the swap, because the swap hands the back buffer over for
    // display. It needs three things: the setting allows it, the capabilities ask for it, and the
    // device installed a function.
    if (!gIgnoreAlphaClear && GetGraphicsCaps().gles.hasAlphaClearBeforePresent && s_AlphaClear)
        s_AlphaClear();
    SDL_GLES_SwapBuffers();
}

void ContextGLES::Destroy()
{
    // Makes a second Destroy, or one without a window, do nothing.
    if (!IsValid())
        return;
    // The context is bound on this thread first, so that SDL tears down a context which is current
    // here.
    Acquire();
    SDL_FreeSurface(s_Surface); // SDL keeps its video surface; this only drops our use of it
    SDL_GLES_Quit();
    s_Surface = nullptr;
    s_DrawSurface = EGL_NO_SURFACE;
    // Clearing the display turns later Acquire and Release calls into no-ops instead of letting
    // them use dead handles.
    s_Display = EGL_NO_DISPLAY;
    s_Context = EGL_NO_CONTEXT;
    // The window is gone; a later device must not size its framebuffer after it.
    s_Width = s_Height = 0;
}

bool ContextGLES::IsValid() { return s_Surface != nullptr; }
bool ContextGLES::HandleInvalidState(bool* needsReload)
{
    // A reload is never requested; the answer is just whether the window exists. The pointer may
    // be null.
    if (needsReload)
        *needsReload = false;
    return IsValid();
}
int ContextGLES::GetWidth() { return s_Width; }
int ContextGLES::GetHeight() { return s_Height; }
