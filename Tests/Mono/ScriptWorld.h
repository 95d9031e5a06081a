#pragma once
// The world a script test starts from (see MonoTest::StartScriptWorldWith), with the runtime's
// start-up lines kept off the test's output.
#include <gtest/gtest.h>

#include <string>

#include "Mono/MonoTestRuntime.h"

namespace MonoTest
{
enum ScriptWorldServices
{
    kScriptingRuntimeServices,
    kScriptComponentServicesToo
};

// What the shared start printed (kept off the output of the case that happened to start it).
inline std::string& SharedStartOutput()
{
    static std::string output;
    return output;
}

// The runtime cannot start twice in a process: the suite's cases share one start on the suite's
// data folder, made by the first case that asks. Returns that start's reload result. A case that
// starts the runtime on another folder, or whose subject is the start itself, keeps a process of
// its own (its suite's name ends in "OwnProcess").
inline int SharedGameAssembly()
{
    static const int reload = [] {
        testing::internal::CaptureStdout();
        const int result = StartWithGameAssembly();
        SharedStartOutput() = testing::internal::GetCapturedStdout();
        return result;
    }();
    return reload;
}

// The game assembly's reload result, without the runtime's start-up lines.
inline int StartWithGameAssemblyQuietly()
{
    return SharedGameAssembly();
}

// The game assembly's reload result: MonoManager::kReloadOK when the world is ready.
inline int StartScriptWorld(ScriptWorldServices services = kScriptComponentServicesToo)
{
    return StartScriptWorldWith([] { return StartWithGameAssemblyQuietly(); },
                                services == kScriptComponentServicesToo);
}
} // namespace MonoTest
