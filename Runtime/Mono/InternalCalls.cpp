#include "Runtime/Mono/InternalCalls.h"

#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Mono/MonoExtensions.h"
#include "Runtime/Mono/MonoIncludes.h"

namespace
{
// The core binding files. The binding files of the other core classes are appended here, in their
// fixed order, as each lands.
const BindingExportFunction s_CoreBindingExports[] = {
    &ExportOstraEngineRuntimeBindings,
};

MonoString* OstraRuntime_Get_Custom_PropEmbeddingHostName()
{
    return mono_ostra_get_embeddinghostname();
}

MonoBoolean OstraRuntime_Get_Custom_PropSocketSecurityEnabled()
{
    return mono_ostra_socket_security_enabled_get() ? 1 : 0;
}

const char* const s_RuntimeBindingNames[] = {
    "OstraEngine.OstraRuntime::get_embeddingHostName",
    "OstraEngine.OstraRuntime::get_socketSecurityEnabled",
    nullptr,
};
const void* const s_RuntimeBindingFunctions[] = {
    (const void*)&OstraRuntime_Get_Custom_PropEmbeddingHostName,
    (const void*)&OstraRuntime_Get_Custom_PropSocketSecurityEnabled,
    nullptr,
};
} // namespace

void scripting_add_internal_call(const char* name, const void* function)
{
    mono_add_internal_call(name, function);
}

void RegisterBindingTable(const char* const* names, const void* const* functions)
{
    for (int i = 0; names[i]; ++i)
        scripting_add_internal_call(names[i], functions[i]);
}

void ExportOstraEngineRuntimeBindings()
{
    RegisterBindingTable(s_RuntimeBindingNames, s_RuntimeBindingFunctions);
}

const BindingExportFunction* GetCoreBindingExports(int* count)
{
    *count = (int)(sizeof(s_CoreBindingExports) / sizeof(s_CoreBindingExports[0]));
    return s_CoreBindingExports;
}

void RegisterAllInternalCalls()
{
    RegisterRuntimeExtensionInternalCalls();
    int count = 0;
    const BindingExportFunction* exports = GetCoreBindingExports(&count);
    for (int i = 0; i < count; ++i)
        exports[i]();
    ModuleManager* modules = ModuleManager::Get();
    modules->Load();
    modules->GetRegisterInternalCallsCallbacks().Invoke();
}
