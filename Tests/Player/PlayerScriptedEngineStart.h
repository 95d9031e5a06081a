#pragma once
// The engine's first start-up half in the player's order, for the cases that run the game's
// scripts: the CLI runtime on the scripting suite's data folder, then the engine's classes and
// services, then the script manager with the game assembly loaded. The runtime's start-up text
// goes to a captured stdout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Player/PlayerMain.h"
#include "Runtime/Player/PlayerServices.h"

namespace PlayerTest
{
struct ScriptedEngineStart
{
    bool runtimeStarted = false;
    bool engineStarted = false;
    int reload = -1; // the game assembly's reload result; -1 when no script manager was made
};

inline ScriptedEngineStart StartEngineWithGameScripts(const std::string& app, const std::string& storage)
{
    ScriptedEngineStart start;
    PlayerBeginRun();
    PlayerSetApplicationPaths(app.c_str(), storage.c_str());
    PlayerInitPersistentManager(app.c_str());
    const std::string managed = std::string(OSTRA_MONO_TEST_DATA) + "/Managed";
    testing::internal::CaptureStdout();
    start.runtimeStarted = InitializeMonoFromMain(std::vector<std::string>{managed}, managed, 0, nullptr, false);
    start.engineStarted = start.runtimeStarted && InitializeEngineNoGraphics();
    MonoManager* scripts = start.engineStarted ? CreateMonoManager() : nullptr;
    if (scripts != nullptr)
        scripts->SetAssemblyNames({"OstraEngine.dll", "", "Assembly-CSharp-firstpass.dll", "Assembly-CSharp.dll"});
    start.reload = scripts != nullptr ? scripts->ReloadAssembly() : -1;
    testing::internal::GetCapturedStdout();
    return start;
}
} // namespace PlayerTest
