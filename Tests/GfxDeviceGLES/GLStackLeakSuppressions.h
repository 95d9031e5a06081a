#pragma once
// What the platform's GL stack (EGL, the Mesa driver and its LLVM, X11 and SDL) keeps for the life
// of the process: the leak checker leaves those modules' blocks out, our own code stays checked.
// add_to_global_resize is the dynamic loader's scope array, grown when the driver joins it.
// A suite includes this once, in one of its own sources, inside its __lsan_default_suppressions.
#include <dlfcn.h>

#define OSTRA_GL_STACK_LEAK_SUPPRESSIONS                                                                               \
    "leak:libEGL_mesa.so\n"                                                                                            \
    "leak:libEGL.so\n"                                                                                                 \
    "leak:libGLESv2.so\n"                                                                                              \
    "leak:libGLdispatch.so\n"                                                                                          \
    "leak:libglapi.so\n"                                                                                               \
    "leak:_dri.so\n"                                                                                                   \
    "leak:libgallium\n"                                                                                                \
    "leak:libLLVM\n"                                                                                                   \
    "leak:libX11.so\n"                                                                                                 \
    "leak:libxcb\n"                                                                                                    \
    "leak:libSDL-1.2.so\n"                                                                                             \
    "leak:libdrm\n"                                                                                                   \
    "leak:add_to_global_resize\n"

namespace glstackleaks
{
// EGL unloads the driver at eglTerminate; its allocations would then show no module to match the
// list. Keeping it loaded for the life of the process keeps their frames attributable.
inline void KeepGLDriverLoaded()
{
    for (const char* path : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/x86_64-linux-gnu/dri/kms_swrast_dri.so"})
        dlopen(path, RTLD_NOW | RTLD_NODELETE);
}
}
