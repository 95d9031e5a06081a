// Compiled into the suites of a cross build only (run under qemu-user). There the armhf GL driver
// crashes in eglInitialize when it is loaded into one process for the 33rd time: each display
// start loads it and each eglTerminate unloads it, and a suite's fixtures start a display apiece
// (Tools/armv7/display_cycles.c shows it without the engine; natively it runs hundreds). A suite
// that links the GL stack therefore keeps the driver loaded from its start, so that every display
// start and stop still runs in full but finds the driver's code already there, as the one display
// of a TV's player process does.
#include <dlfcn.h>

namespace
{
struct EmulatedGLDriverPin
{
    EmulatedGLDriverPin()
    {
        // Only where the program links the GL stack: the other suites never load the driver.
        void* egl = dlopen("libEGL.so.1", RTLD_NOW | RTLD_NOLOAD);
        if (!egl)
            return;
        dlopen(OSTRA_EMULATED_GL_DRIVER, RTLD_NOW | RTLD_GLOBAL); // held for the process's life
        dlclose(egl);
    }
} g_EmulatedGLDriverPin;
} // namespace
