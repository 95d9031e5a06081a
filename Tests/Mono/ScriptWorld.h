#pragma once
// The world a script test starts from (see MonoTest::StartScriptWorldWith), with the runtime's
// start-up lines kept off the test's output.
#include <gtest/gtest.h>

#include "Mono/MonoTestRuntime.h"

namespace MonoTest
{
enum ScriptWorldServices
{
    kScriptingRuntimeServices,
    kScriptComponentServicesToo
};

// The game assembly's reload result, without the runtime's start-up lines.
inline int StartWithGameAssemblyQuietly()
{
    testing::internal::CaptureStdout();
    const int reload = StartWithGameAssembly();
    testing::internal::GetCapturedStdout();
    return reload;
}

// The game assembly's reload result: MonoManager::kReloadOK when the world is ready.
inline int StartScriptWorld(ScriptWorldServices services = kScriptComponentServicesToo)
{
    return StartScriptWorldWith([] { return StartWithGameAssemblyQuietly(); },
                                services == kScriptComponentServicesToo);
}
} // namespace MonoTest
