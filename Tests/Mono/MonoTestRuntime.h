#pragma once
// Starts the CLI runtime once in the test's process on the suite's data folder, with the engine
// assembly and the game assembly loaded. The runtime cannot start twice in one process; CTest
// runs every test case in its own process.
#include <string>
#include <vector>

#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/ObjectModel/Services/DelayedCallManager.h"
#include "Runtime/ObjectModel/Transform/RectTransform.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Persistence/AssetBundles/AssetBundle.h"
#include "Runtime/Persistence/Resources/ResourceManager.h"

namespace MonoTest
{
inline std::string DataFolder()
{
    return OSTRA_MONO_TEST_DATA;
}
inline std::string ManagedFolder()
{
    return DataFolder() + "/Managed";
}

// Registers the scripting runtime's engine classes, once per process.
inline void RegisterScriptingClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    Object::StaticInitialize();
    RegisterClass_EditorExtension();
    RegisterClass_Component();
    RegisterClass_GameObject();
    RegisterClass_Behaviour();
    RegisterClass_Transform();
    RegisterClass_RectTransform();
    RegisterClass_DavaVurudirov();
    RegisterClass_GameManager();
    RegisterClass_GlobalGameManager();
    RegisterClass_DelayedCallManager();
    RegisterClass_TextAsset();
    RegisterClass_MonoScript();
    RegisterClass_MonoManager();
    RegisterClass_ResourceManager();
    RegisterClass_AssetBundle();
    Object::InitializeAllClasses();
}

// Once the runtime runs (`started`): the manager made and the engine and game assemblies reloaded;
// the reload's result, -1 when the runtime did not start.
inline int ReloadGameAssemblies(bool started)
{
    MonoManager* manager = started ? CreateMonoManager() : nullptr;
    if (manager == nullptr)
        return -1;
    manager->SetAssemblyNames({"OstraEngine.dll", "", "Assembly-CSharp-firstpass.dll", "Assembly-CSharp.dll"});
    return manager->ReloadAssembly();
}

// Starts the runtime and reloads the assemblies; returns the reload's result.
inline int StartWithGameAssembly(const std::string& managed = ManagedFolder())
{
    RegisterScriptingClasses();
    return ReloadGameAssemblies(InitializeMonoFromMain(std::vector<std::string>{managed}, managed, 0, nullptr, false));
}

// The world a script test or fuzz target starts from: the message identifiers, batch delete, the
// runtime with the game assembly (through `start`, which returns the reload's result), every class
// initialized and the scripting services installed. Returns the reload's result.
template<class StartAssemblies>
int StartScriptWorldWith(StartAssemblies start, bool componentServices)
{
    if (MessageIdentifier::GetRegisteredMessages().empty())
        MessageIdentifier::StaticInitialize();
    GameObject::InitializeMessageIdentifiers();
    InitializeBatchDelete();
    const int reload = start();
    if (reload != MonoManager::kReloadOK)
        return reload;
    Object::CallInitializeClass();
    GameObject::InitializeMessageHandlers();
    InstallScriptingRuntimeServices();
    if (componentServices)
        InstallScriptComponentServices();
    return reload;
}

inline MonoClass* GameClass(const char* nameSpace, const char* name)
{
    return GetMonoManager().GetMonoClassWithAssemblyName(name, nameSpace, "Assembly-CSharp.dll");
}
} // namespace MonoTest
