// The script log call the engine assembly's Debug class uses; the other calls of script components
// live with their classes' bindings (Runtime/Mono/Bindings).
#include <string>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"

namespace
{
std::string BindingString(MonoString* text)
{
    return text != nullptr ? MonoStringToCpp(text) : std::string();
}

void Debug_CUSTOM_Internal_Log(int kind, MonoString* message, MonoObject* context)
{
    const int mode = kind == 2 ? kLogModeError : kind == 1 ? kLogModeWarning : kLogModeLog;
    DebugStringToFile(BindingString(message), 0, "", 0, mode, Scripting::GetInstanceIDFor(context));
}

const char* const s_ScriptComponentBindingNames[] = {
    "OstraEngine.Debug::Internal_Log",
    nullptr,
};
const void* const s_ScriptComponentBindingFunctions[] = {
    (const void*)&Debug_CUSTOM_Internal_Log,
    nullptr,
};
} // namespace

void ExportDavaVurudirovBindings()
{
    RegisterBindingTable(s_ScriptComponentBindingNames, s_ScriptComponentBindingFunctions);
}
