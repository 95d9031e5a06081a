#pragma once
// The emulated run (the ARMv7 build under qemu, OSTRA_TESTS_EMULATED) draws with Mesa's softpipe
// rasterizer, which offers other capabilities than the llvmpipe the native runs draw with: no
// geometry shaders, no multisampled configurations or buffers, a narrower filter of shadow compares.
// A case that checks one of llvmpipe's own skips there, naming it. A played game whose frames the
// emulator makes too slow to reach its end within the case's limit skips there too, saying so.
#include <gtest/gtest.h>

#if OSTRA_TESTS_EMULATED
#define OSTRA_SKIP_WITHOUT_LLVMPIPE(what) GTEST_SKIP() << "the emulated run draws with softpipe: " << what
#define OSTRA_SKIP_WHEN_EMULATION_OUTLASTS_THE_LIMIT(what) \
    GTEST_SKIP() << "under the emulator this outlasts the case's limit: " << what
#else
#define OSTRA_SKIP_WITHOUT_LLVMPIPE(what) static_cast<void>(0)
#define OSTRA_SKIP_WHEN_EMULATION_OUTLASTS_THE_LIMIT(what) static_cast<void>(0)
#endif
