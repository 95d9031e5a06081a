// The SDL GLES window layer: what the context it makes current is set up with.
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/SDLGLES/SDL_gles.h"

namespace
{
std::vector<int> s_SwapIntervals;
}

// Interposed for this suite: records every swap interval the layer asks for, then lets EGL have it.
extern "C" EGLBoolean eglSwapInterval(EGLDisplay display, EGLint interval)
{
    s_SwapIntervals.push_back(interval);
    typedef EGLBoolean (*SwapIntervalFunc)(EGLDisplay, EGLint);
    SwapIntervalFunc next = reinterpret_cast<SwapIntervalFunc>(dlsym(RTLD_NEXT, "eglSwapInterval"));
    return next ? next(display, interval) : EGL_FALSE;
}

TEST(WindowLayerGLESTest, AttributeFiveLeavesTheSwapIntervalAlone)
{
    const char* display = getenv("DISPLAY");
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    // The context's own attribute list sets 5 to 0; vsync must stay as EGL has it.
    ASSERT_EQ(0, SDL_GLES_SetAttribute(SDL_GLES_ATTRIBUTE_5, 0));
    s_SwapIntervals.clear();
    SDL_Surface* surface = SDL_GLES_SetVideoMode(32, 32, 32, 8);
    ASSERT_NE(nullptr, surface);
    SDL_GLES_SwapBuffers();
    EXPECT_TRUE(s_SwapIntervals.empty()) << "first interval asked for: " << s_SwapIntervals.front();
    SDL_GLES_Quit();
    SDL_Quit();
    if (display)
        setenv("DISPLAY", saved.c_str(), 1);
}
