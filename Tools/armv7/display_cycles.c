/* Initializes an EGL display (surfaceless, OpenGL ES 3), makes a 1280 x 720 pbuffer and context
 * current, clears, and tears everything down with eglTerminate, the given number of times, as the
 * player's video-mode set-up and a suite's fixtures do one after another in one process. Built for
 * ARM and run under qemu, it shows whether the emulated driver stack survives that many cycles,
 * apart from anything the engine does.
 *
 *   display_cycles <count>   prints each cycle; exits 0 when every cycle made its context current
 */
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    const int count = argc > 1 ? atoi(argv[1]) : 40;
    PFNEGLGETPLATFORMDISPLAYEXTPROC getDisplay =
        (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (!getDisplay)
        return 2;
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT_KHR,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                       EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};
    const EGLint surfaceAttributes[] = {EGL_WIDTH, 1280, EGL_HEIGHT, 720, EGL_NONE};
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_NONE};
    for (int i = 0; i < count; ++i)
    {
        printf("display_cycles: cycle %d\n", i);
        fflush(stdout);
        EGLDisplay display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL);
        EGLConfig config;
        EGLint configs = 0;
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, 0, 0) || !eglBindAPI(EGL_OPENGL_ES_API) ||
            !eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1)
        {
            printf("display_cycles: cycle %d: no display or config\n", i);
            return 1;
        }
        EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
        EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
        if (!eglMakeCurrent(display, surface, surface, context))
        {
            printf("display_cycles: cycle %d: no current context\n", i);
            return 1;
        }
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
        eglDestroySurface(display, surface);
        eglTerminate(display);
    }
    return 0;
}
