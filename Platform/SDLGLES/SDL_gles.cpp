#include "Platform/SDLGLES/SDL_gles.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL/SDL_syswm.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif
#ifndef EGL_PLATFORM_X11_KHR
#define EGL_PLATFORM_X11_KHR 0x31D5
#endif
#ifndef EGL_OPENGL_ES3_BIT_KHR
#define EGL_OPENGL_ES3_BIT_KHR 0x40
#endif

namespace
{
int s_Attributes[SDL_GLES_ATTRIBUTE_COUNT] = {32, 8, 8, 8, 8, 0, 24, 8, 0, 0, 0, 0, 0, 0, 2, 0};
EGLDisplay s_Display = EGL_NO_DISPLAY;
EGLSurface s_Surface = EGL_NO_SURFACE;
EGLContext s_Context = EGL_NO_CONTEXT;
bool s_WindowSurface = false;

// A swap on a pbuffer presents nothing and, unlike a window's swap, neither submits the frame nor
// waits for a free buffer. Without that, nothing holds the frame loop back: with a rasterizer on
// threads of its own it runs thousands of frames ahead of the rendering, and the next wait for the
// GPU (the clean-up's) has to render them all. The pbuffer's swap therefore keeps one frame in
// flight, as a double-buffered window does: it submits the frame behind a fence and waits for the
// previous frame's fence.
struct PbufferFrameFence
{
    PFNEGLCREATESYNCKHRPROC create = nullptr;
    PFNEGLCLIENTWAITSYNCKHRPROC wait = nullptr;
    PFNEGLDESTROYSYNCKHRPROC destroy = nullptr;
    void (*finish)() = nullptr; // glFinish, where the display has no fences
    EGLSyncKHR previousFrame = EGL_NO_SYNC_KHR;
};
PbufferFrameFence s_FrameFence;

void SetUpPbufferFrameFence(EGLDisplay display)
{
    s_FrameFence = PbufferFrameFence();
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (extensions != nullptr && std::strstr(extensions, "EGL_KHR_fence_sync") != nullptr)
    {
        s_FrameFence.create = reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(eglGetProcAddress("eglCreateSyncKHR"));
        s_FrameFence.wait = reinterpret_cast<PFNEGLCLIENTWAITSYNCKHRPROC>(eglGetProcAddress("eglClientWaitSyncKHR"));
        s_FrameFence.destroy = reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(eglGetProcAddress("eglDestroySyncKHR"));
    }
    if (!s_FrameFence.create || !s_FrameFence.wait || !s_FrameFence.destroy)
    {
        s_FrameFence.create = nullptr;
        s_FrameFence.finish = reinterpret_cast<void (*)()>(eglGetProcAddress("glFinish"));
    }
}

void ReleasePbufferFrameFence(EGLDisplay display)
{
    if (s_FrameFence.previousFrame != EGL_NO_SYNC_KHR && s_FrameFence.destroy)
        s_FrameFence.destroy(display, s_FrameFence.previousFrame);
    s_FrameFence = PbufferFrameFence();
}

void PresentPbufferFrame(EGLDisplay display)
{
    if (!s_FrameFence.create)
    {
        if (s_FrameFence.finish)
            s_FrameFence.finish();
        return;
    }
    if (s_FrameFence.previousFrame != EGL_NO_SYNC_KHR)
    {
        s_FrameFence.wait(display, s_FrameFence.previousFrame, EGL_SYNC_FLUSH_COMMANDS_BIT_KHR, EGL_FOREVER_KHR);
        s_FrameFence.destroy(display, s_FrameFence.previousFrame);
    }
    s_FrameFence.previousFrame = s_FrameFence.create(display, EGL_SYNC_FENCE_KHR, nullptr);
    // Submits the frame now (a zero wait with the flush bit) so that it renders while the next
    // one is built.
    if (s_FrameFence.previousFrame != EGL_NO_SYNC_KHR)
        s_FrameFence.wait(display, s_FrameFence.previousFrame, EGL_SYNC_FLUSH_COMMANDS_BIT_KHR, 0);
}

EGLDisplay GetDisplay(EGLenum platform, void* native)
{
    typedef EGLDisplay (*GetPlatformDisplayFunc)(EGLenum, void*, const EGLAttrib*);
    GetPlatformDisplayFunc getPlatformDisplay = reinterpret_cast<GetPlatformDisplayFunc>(eglGetProcAddress("eglGetPlatformDisplay"));
    if (!getPlatformDisplay)
        return EGL_NO_DISPLAY;
    return getPlatformDisplay(platform, native, nullptr);
}

void Teardown()
{
    if (s_Display != EGL_NO_DISPLAY)
    {
        ReleasePbufferFrameFence(s_Display);
        eglMakeCurrent(s_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (s_Context != EGL_NO_CONTEXT)
            eglDestroyContext(s_Display, s_Context);
        if (s_Surface != EGL_NO_SURFACE)
            eglDestroySurface(s_Display, s_Surface);
        eglTerminate(s_Display);
    }
    s_Display = EGL_NO_DISPLAY;
    s_Surface = EGL_NO_SURFACE;
    s_Context = EGL_NO_CONTEXT;
    s_WindowSurface = false;
}
}

extern "C" int SDL_GLES_SetAttribute(int attribute, int value)
{
    if (attribute < 0 || attribute >= SDL_GLES_ATTRIBUTE_COUNT)
        return -1;
    s_Attributes[attribute] = value;
    return 0;
}

extern "C" int SDL_GLES_GetAttribute(int attribute, int* value)
{
    if (attribute < 0 || attribute >= SDL_GLES_ATTRIBUTE_COUNT || !value)
        return -1;
    *value = s_Attributes[attribute];
    return 0;
}

namespace
{
bool HaveXDisplay() { return getenv("DISPLAY") && *getenv("DISPLAY"); }

// The window SDL_GLES_SetVideoMode will get is an X11 one: a display, and SDL's X11 driver (the one
// chosen when no other was asked for).
bool ExpectXWindow()
{
    if (!HaveXDisplay())
        return false;
    if (SDL_WasInit(SDL_INIT_VIDEO))
    {
        char name[32] = {};
        return SDL_VideoDriverName(name, (int)sizeof(name)) && std::strcmp(name, "x11") == 0;
    }
    const char* driver = getenv("SDL_VIDEODRIVER");
    return !driver || std::strcmp(driver, "x11") == 0;
}
}

extern "C" void* SDL_GLES_GetDisplayForProbe(int* windowSurface)
{
    const bool window = ExpectXWindow();
    if (windowSurface)
        *windowSurface = window ? 1 : 0;
    return window ? GetDisplay(EGL_PLATFORM_X11_KHR, EGL_DEFAULT_DISPLAY) : GetDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY);
}

extern "C" SDL_Surface* SDL_GLES_SetVideoMode(int width, int height, int bpp, Uint32 flags)
{
    Teardown();
    const bool haveX = HaveXDisplay();
    if (!SDL_WasInit(SDL_INIT_VIDEO))
    {
        // Without an X display the window is SDL's offscreen one and EGL draws into a pbuffer.
        // With a display the window is an X11 one (never one of SDL's terminal drivers); without
        // one it is SDL's offscreen window and EGL draws into a pbuffer.
        const bool chooseDriver = !getenv("SDL_VIDEODRIVER");
        if (chooseDriver)
            setenv("SDL_VIDEODRIVER", haveX ? "x11" : "dummy", 0);
        const int initialized = SDL_InitSubSystem(SDL_INIT_VIDEO);
        // Only for this start: a display that appears later gets its window.
        if (chooseDriver)
            unsetenv("SDL_VIDEODRIVER");
        if (initialized != 0)
            return nullptr;
    }
    // The GL bits (SDL_OPENGL, SDL_OPENGLBLIT) are the add-on's business, not SDL's: SDL 1.2 would
    // look for desktop GL.
    SDL_Surface* surface = SDL_SetVideoMode(width, height, bpp, flags & ~(Uint32)SDL_OPENGLBLIT);
    if (!surface)
        return nullptr;

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    const bool x11Window = SDL_GetWMInfo(&info) == 1 && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display;
    s_Display = x11Window ? GetDisplay(EGL_PLATFORM_X11_KHR, info.info.x11.display)
                          : GetDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY);
    if (s_Display == EGL_NO_DISPLAY || eglInitialize(s_Display, nullptr, nullptr) != EGL_TRUE)
    {
        s_Display = EGL_NO_DISPLAY;
        return nullptr;
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    const int version = s_Attributes[SDL_GLES_VERSION] >= 3 ? 3 : 2;
    const bool alpha = s_Attributes[SDL_GLES_ALPHA_SIZE] > 0;
    const EGLint configAttribs[] = {
        EGL_SURFACE_TYPE, x11Window ? EGL_WINDOW_BIT : EGL_PBUFFER_BIT,
        EGL_RENDERABLE_TYPE, version >= 3 ? EGL_OPENGL_ES3_BIT_KHR : EGL_OPENGL_ES2_BIT,
        EGL_RED_SIZE, s_Attributes[SDL_GLES_RED_SIZE],
        EGL_GREEN_SIZE, s_Attributes[SDL_GLES_GREEN_SIZE],
        EGL_BLUE_SIZE, s_Attributes[SDL_GLES_BLUE_SIZE],
        EGL_ALPHA_SIZE, alpha ? s_Attributes[SDL_GLES_ALPHA_SIZE] : 0,
        EGL_DEPTH_SIZE, s_Attributes[SDL_GLES_DEPTH_SIZE],
        EGL_STENCIL_SIZE, s_Attributes[SDL_GLES_STENCIL_SIZE],
        EGL_SAMPLE_BUFFERS, s_Attributes[SDL_GLES_MULTISAMPLEBUFFERS] ? 1 : 0,
        EGL_SAMPLES, s_Attributes[SDL_GLES_MULTISAMPLEBUFFERS] ? s_Attributes[SDL_GLES_MULTISAMPLESAMPLES] : 0,
        EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (eglChooseConfig(s_Display, configAttribs, &config, 1, &count) != EGL_TRUE || count < 1)
    {
        Teardown();
        return nullptr;
    }
    if (x11Window)
        s_Surface = eglCreateWindowSurface(s_Display, config, (EGLNativeWindowType)info.info.x11.window, nullptr);
    else
    {
        const EGLint pbufferAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        s_Surface = eglCreatePbufferSurface(s_Display, config, pbufferAttribs);
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, version, EGL_NONE};
    if (s_Surface != EGL_NO_SURFACE)
        s_Context = eglCreateContext(s_Display, config, EGL_NO_CONTEXT, contextAttribs);
    if (s_Context == EGL_NO_CONTEXT || eglMakeCurrent(s_Display, s_Surface, s_Surface, s_Context) != EGL_TRUE)
    {
        Teardown();
        return nullptr;
    }
    s_WindowSurface = x11Window;
    if (!x11Window)
        SetUpPbufferFrameFence(s_Display);
    // Attribute 5 has no swap-interval meaning: the window keeps EGL's default (one frame per vsync).
    return surface;
}

extern "C" void SDL_GLES_SwapBuffers(void)
{
    EGLDisplay display = eglGetCurrentDisplay();
    EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    if (display == EGL_NO_DISPLAY || surface == EGL_NO_SURFACE)
        return;
    eglSwapBuffers(display, surface);
    if (surface == s_Surface && !s_WindowSurface)
        PresentPbufferFrame(display);
}

extern "C" void SDL_GLES_Quit(void)
{
    Teardown();
}

extern "C" int SDL_GLES_IsWindowSurface(void)
{
    return s_WindowSurface ? 1 : 0;
}
