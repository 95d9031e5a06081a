/*
 * Runs marked static script methods around a scene load. Class initialisation registers two free
 * functions with the global scene callbacks; when the loading mode qualifies, each finds the
 * manager and asks it for the "before" or the "after" pass. A pass runs the engine's index list
 * and then the game's, and each index is resolved through the method, class, assembly and
 * namespace records to a Mono method, which is then invoked. The order lists hold positions in the
 * records, so the two must be replaced in step.
 */
#include "Runtime/Player/Settings/RuntimeInitializeOnLoadManager.h"

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/ObjectModel/Managers/GameManagerTransfer.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Scenes/RuntimeSceneManager.h"

IMPLEMENT_MANAGER_SERIALIZE(RuntimeInitializeOnLoadManager)

namespace
{
// The player's first scene (mode 2) and the loader's mode 4 run the marked methods; loads that
// scripts request (modes 0 and 1) run none.
bool LoadRunsMarkedMethods(int loadingMode)
{
    return loadingMode == RuntimeSceneManager::kFirstScene || loadingMode == 4;
}

// The manager is looked up at call time, not at registration, so the hook can be in place before a
// manager exists; with none loaded, nothing runs.
void BeforeFirstSceneAwake(int, AwakeFromLoadQueue&, int loadingMode)
{
    if (!LoadRunsMarkedMethods(loadingMode))
        return;
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManagerPtr())
        manager->ExecuteInitializeOnLoad(RuntimeInitializeOnLoadManager::kBeforeSceneLoad);
}

void AfterFirstSceneAwake(int, AwakeFromLoadQueue&, int loadingMode)
{
    if (!LoadRunsMarkedMethods(loadingMode))
        return;
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManagerPtr())
        manager->ExecuteInitializeOnLoad(RuntimeInitializeOnLoadManager::kAfterSceneLoad);
}

// A refused registration is only logged: the caller carries on, and the pass behind that hook does
// not run.
void RegisterSceneAwakeCallback(GlobalCallbacks::SceneAwakeCallbacks& callbacks,
                                GlobalCallbacks::SceneAwakeCallbacks::FunctionType function)
{
    if (!callbacks.Register(function))
        DebugStringToFile("Callback registration failed. Increase kMaxCallback.", 0, __FILE__, __LINE__, kLogModeError);
}

// The result points into the vector itself, so it holds only until that vector changes. With three
// records, 0 to 2 give a pointer, while -1 and 3 give nullptr.
template<class T>
const T* OnLoadRecordAt(const std::vector<T>& records, int32_t index)
{
    return index >= 0 && (size_t)index < records.size() ? &records[(size_t)index] : nullptr;
}
} // namespace

RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
}

RuntimeInitializeOnLoadManager::~RuntimeInitializeOnLoadManager()
{
    ThreadedCleanup();
}

void RuntimeInitializeOnLoadManager::InitializeClass()
{
    RegisterSceneAwakeCallback(GlobalCallbacks::Get().beforeSceneAwake, &BeforeFirstSceneAwake);
    RegisterSceneAwakeCallback(GlobalCallbacks::Get().sceneLoaded, &AfterFirstSceneAwake);
}

// Unregisters by the same function pointers that InitializeClass registered; a hook added there
// needs its counterpart here.
void RuntimeInitializeOnLoadManager::CleanupClass()
{
    GlobalCallbacks::Get().beforeSceneAwake.Unregister(&BeforeFirstSceneAwake);
    GlobalCallbacks::Get().sceneLoaded.Unregister(&AfterFirstSceneAwake);
}

// The four tables belong together because they refer to each other by position: a method's
// m_ClassIndex counts into classInfos, and a class's own indexes count into the two name lists.
// Nothing is validated here; an index that names no record is dropped when its method is about to
// run.
void RuntimeInitializeOnLoadManager::SetRecords(const std::vector<core::string>& assemblyNames,
                                                const std::vector<core::string>& namespaceNames,
                                                const std::vector<ClassInfo>& classInfos,
                                                const std::vector<ClassMethodInfo>& methodInfos)
{
    m_AssemblyNames = assemblyNames;
    m_NamespaceNames = namespaceNames;
    m_ClassInfos = classInfos;
    m_ClassMethodInfos = methodInfos;
}

// All four parameters have the same type, so a swapped pair would still compile. The entries are
// positions in m_ClassMethodInfos, and their order in the list is the order of execution;
// m_OrderNumber is not consulted.
void RuntimeInitializeOnLoadManager::SetExecutionOrders(const std::vector<int32_t>& beforeEngine,
                                                        const std::vector<int32_t>& afterEngine,
                                                        const std::vector<int32_t>& before,
                                                        const std::vector<int32_t>& after)
{
    m_BeforeOstraMethodExecutionOrders = beforeEngine;
    m_AfterOstraMethodExecutionOrders = afterEngine;
    m_BeforeMethodExecutionOrders = before;
    m_AfterMethodExecutionOrders = after;
}

void RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(int loadType)
{
    // Copies: a method may load data that replaces this manager's lists.
    if (loadType == kBeforeSceneLoad)
    {
        const std::vector<int32_t> engine = m_BeforeOstraMethodExecutionOrders;
        // Taken before the first method runs, so an engine method that replaces the lists cannot
        // change which game indexes this pass uses.
        const std::vector<int32_t> game = m_BeforeMethodExecutionOrders;
        ExecuteInitializeOnLoad(engine);
        ExecuteInitializeOnLoad(game);
    }
    else
    {
        const std::vector<int32_t> engine = m_AfterOstraMethodExecutionOrders;
        const std::vector<int32_t> game = m_AfterMethodExecutionOrders;
        ExecuteInitializeOnLoad(engine);
        ExecuteInitializeOnLoad(game);
    }
}

// Walks the caller's list by reference, so it must not be one that an invoked method can change;
// the overload above passes local copies.
void RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(const std::vector<int32_t>& methodIndexes)
{
    MonoManager* scripts = IsMonoRunning() ? GetMonoManagerPtr() : nullptr;
    if (scripts == nullptr)
        return;
    for (int32_t index : methodIndexes)
    {
        // Indexes the stored data gives are checked: one that names no record is skipped.
        const ClassMethodInfo* method = OnLoadRecordAt(m_ClassMethodInfos, index);
        // Index 3 with m_ClassIndex 1, for example, reads m_ClassMethodInfos[3] and then
        // m_ClassInfos[1]. The pointers are fetched again for each index and not used after
        // Invoke, so a method that replaces the tables leaves no stale pointer in use.
        const ClassInfo* owner = method != nullptr ? OnLoadRecordAt(m_ClassInfos, method->m_ClassIndex) : nullptr;
        const core::string* assembly = owner != nullptr ? OnLoadRecordAt(m_AssemblyNames, owner->m_AssemblyNameIndex) : nullptr;
        const core::string* nameSpace = owner != nullptr ? OnLoadRecordAt(m_NamespaceNames, owner->m_NamespaceIndex) : nullptr;
        if (assembly == nullptr || nameSpace == nullptr)
            continue;
        MonoClass* klass =
            scripts->GetMonoClassWithAssemblyName(owner->m_ClassName.c_str(), nameSpace->c_str(), assembly->c_str());
        if (klass == nullptr)
            continue;
        // The -1 asks for no particular argument count, which is why the count is tested
        // separately below.
        const ScriptingMethodMono found = scripting_class_get_method_from_name(klass, method->m_MethodName.c_str(), -1);
        // The call passes no arguments and no instance: a method that would need either is not
        // called, since the runtime would read arguments that are not there.
        if (found.IsNull() || scripting_method_is_instance(found) || scripting_method_get_argument_count(found) != 0)
            continue;
        ScriptingInvocation invocation(found);
        // The loop does not read this after the call, so an exception reported here does not keep
        // the later indexes from running.
        MonoException* exception = nullptr;
        invocation.Invoke(&exception, false);
    }
}

// Passing the two class hooks here is what connects the manager to scene loading; without them no
// callback would be registered.
void RegisterClass_RuntimeInitializeOnLoadManager()
{
    RegisterInitializeClassCallback(RuntimeInitializeOnLoadManager::GetClassIDStatic(),
                                    &RuntimeInitializeOnLoadManager::RegisterClass,
                                    &RuntimeInitializeOnLoadManager::InitializeClass, nullptr,
                                    &RuntimeInitializeOnLoadManager::CleanupClass);
}

// The slot yields a plain Object, so the class check has to come before the static_cast; an object
// of another class counts as no manager.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerPtr()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kRuntimeInitializeOnLoadManager);
    return manager != nullptr && manager->IsDerivedFrom(RuntimeInitializeOnLoadManager::GetClassIDStatic())
               ? static_cast<RuntimeInitializeOnLoadManager*>(manager)
               : nullptr;
}
