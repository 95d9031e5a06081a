// This suite links the C++ library statically and keeps its operator new private, as the player
// library does, so the GL stack allocates from the C library and the engine's allocators count the
// engine's blocks alone. What the GL stack keeps for the life of the process is left out of the leak
// checker's report.
#if defined(OSTRA_SANITIZER_BUILD)
#include "GfxDeviceGLES/GLStackLeakSuppressions.h"

extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return OSTRA_GL_STACK_LEAK_SUPPRESSIONS;
}

namespace
{
struct KeepGLDriverLoadedForPlayerRuns
{
    KeepGLDriverLoadedForPlayerRuns() { glstackleaks::KeepGLDriverLoaded(); }
} s_KeepGLDriverLoadedForPlayerRuns;
}
#endif
