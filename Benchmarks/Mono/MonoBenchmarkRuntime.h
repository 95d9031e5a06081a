#pragma once
// Starts the CLI runtime once per benchmark process on the test suite's data folder, with the
// engine classes that scripts reach (game objects, transforms, script components) registered, so
// every benchmark of the executable can run whichever starts it.
#include <string>

#include "Benchmarks/GameObjectBenchmarkSetup.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/Transform/RectTransform.h"

inline void RegisterMonoBenchmarkClasses()
{
    RegisterClass_EditorExtension();
    RegisterClass_Behaviour();
    RegisterClass_RectTransform();
    RegisterClass_DavaVurudirov();
    RegisterClass_TextAsset();
    RegisterClass_MonoScript();
    RegisterClass_MonoManager();
}

// registerExtra registers a benchmark's own classes beside the scripting ones (the first call's counts).
inline bool StartMonoBenchmarkRuntime(void (*registerExtra)() = nullptr)
{
    static void (*s_Extra)() = nullptr;
    s_Extra = registerExtra;
    static const bool started = [] {
        const std::string managed = std::string(OSTRA_MONO_TEST_DATA) + "/Managed";
        InitializeGameObjectBenchmarkClasses([] {
            RegisterMonoBenchmarkClasses();
            if (s_Extra != nullptr)
                s_Extra();
        });
        if (!InitializeMonoFromMain({managed}, managed, 0, nullptr, false))
            return false;
        MonoManager* manager = CreateMonoManager();
        manager->SetAssemblyNames({"OstraEngine.dll", "", "Assembly-CSharp.dll"});
        if (manager->ReloadAssembly() != MonoManager::kReloadOK)
            return false;
        InstallScriptingRuntimeServices();
        return true;
    }();
    return started;
}
