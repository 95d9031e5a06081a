#pragma once
// Our own stand-in for the TV platform's SDL GLES add-on: GLES attributes of the SDL 1.2 window,
// the video mode that also creates and makes current the EGL context, and the buffer swap.
// With an X display the context draws into the SDL window; without one, into a pbuffer on EGL's
// surfaceless platform.
#include <SDL/SDL.h>

typedef enum
{
    SDL_GLES_BUFFER_SIZE = 0,
    SDL_GLES_RED_SIZE = 1,
    SDL_GLES_GREEN_SIZE = 2,
    SDL_GLES_BLUE_SIZE = 3,
    SDL_GLES_ALPHA_SIZE = 4,
    SDL_GLES_ATTRIBUTE_5 = 5, // stored only; it means nothing to the context
    SDL_GLES_DEPTH_SIZE = 6,
    SDL_GLES_STENCIL_SIZE = 7,
    SDL_GLES_MULTISAMPLEBUFFERS = 12,
    SDL_GLES_MULTISAMPLESAMPLES = 13,
    SDL_GLES_VERSION = 14,
    SDL_GLES_ATTRIBUTE_COUNT = 16
} SDL_GLES_Attr;

#ifdef __cplusplus
extern "C" {
#endif
// 0 on success, -1 for an unknown attribute.
int SDL_GLES_SetAttribute(int attribute, int value);
int SDL_GLES_GetAttribute(int attribute, int* value);
// SDL_SetVideoMode, then the EGL display, configuration, surface and context of the attributes,
// made current on the calling thread. Null when the window or the context cannot be made.
SDL_Surface* SDL_GLES_SetVideoMode(int width, int height, int bpp, Uint32 flags);
void SDL_GLES_SwapBuffers(void);
// Destroys the context and surface and terminates the display (the SDL surface stays SDL's).
void SDL_GLES_Quit(void);
// The EGL display the next SDL_GLES_SetVideoMode draws on (not initialised), and in
// *windowSurface 1 when it will draw into an X11 window, 0 for a pbuffer: lets EGL be asked
// what it offers before the window exists.
void* SDL_GLES_GetDisplayForProbe(int* windowSurface);
// 1 when the context draws into an X11 window, 0 for the surfaceless pbuffer or none.
int SDL_GLES_IsWindowSurface(void);
#ifdef __cplusplus
}
#endif
