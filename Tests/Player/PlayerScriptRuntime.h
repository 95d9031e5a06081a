#pragma once
// The CLI runtime the player suite's script cases share: started once per process (it cannot start
// twice) through the player's own scripting hook, which installs the player's binding files, on the
// scripting suite's data folder, with the engine and game assemblies loaded and the script classes
// initialized. The start's start-up text goes to a captured stdout.
//
// Those cases run together in a child process of their own (PlayerScriptRuntimeCases starts it):
// the suite's other cases tear the engine's object and class tables down between them, which the
// runtime's world (its manager object, the classes its bindings reach) cannot outlive.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "Mono/MonoTestRuntime.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Networking/Legacy/NetworkManager.h"
#include "Runtime/Networking/Legacy/NetworkView.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/PlayerScriptingHooks.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace PlayerTest
{
inline bool InScriptRuntimeChild()
{
    return getenv("OSTRA_SCRIPT_RUNTIME_CHILD") != nullptr;
}
// The filter of the cases on the shared runtime.
constexpr const char* kScriptRuntimeCases =
    "PlayerScriptRuntime.EveryInternalCallOfTheEngineAssemblyIsRegisteredAtStartUp:QualityScreenBindingTest.*:"
    "PlayerBindingTest.*:PhysicsScriptCalls.*";
#define OSTRA_SKIP_OUTSIDE_SCRIPT_RUNTIME_CHILD()                                                                   \
    if (!PlayerTest::InScriptRuntimeChild())                                                                       \
    GTEST_SKIP() << "runs with the other script runtime cases in their child process (PlayerScriptRuntimeCases)"

struct SharedScriptRuntime
{
    bool started = false;
    int reload = -1; // the game assembly's reload result; -1 when the runtime did not start
    // The internal calls the start registered, in their order, and the count registered then
    // (later cases may register more).
    std::vector<std::string> namesRegisteredByTheStart;
    int registeredCountAfterTheStart = 0;
};

inline const SharedScriptRuntime& StartSharedScriptRuntime()
{
    static const SharedScriptRuntime runtime = [] {
        SharedScriptRuntime r;
        if (MessageIdentifier::GetRegisteredMessages().empty())
            MessageIdentifier::StaticInitialize();
        // The player managers the binding cases make, registered before the classes initialize.
        RegisterClass_TimeManager();
        RegisterClass_InputManager();
        RegisterClass_BuildSettings();
        RegisterClass_NetworkManager();
        RegisterClass_NetworkView();
        MonoTest::RegisterScriptingClasses();
        ManagerContextInitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        InitializeBatchDelete();
        const std::string managed = MonoTest::ManagedFolder();
        testing::internal::CaptureStdout();
        RecordInternalCallNames(&r.namesRegisteredByTheStart);
        r.started = GetMonoPlayerScriptingHooks().initializeMonoFromMain(&managed, 1, managed, 0, nullptr, false);
        RecordInternalCallNames(nullptr);
        r.registeredCountAfterTheStart = GetRegisteredInternalCallCount();
        r.reload = MonoTest::ReloadGameAssemblies(r.started);
        testing::internal::GetCapturedStdout();
        if (r.reload == MonoManager::kReloadOK)
        {
            Object::CallInitializeClass();
            GameObject::InitializeMessageHandlers();
            InstallScriptingRuntimeServices();
        }
        return r;
    }();
    return runtime;
}
} // namespace PlayerTest
