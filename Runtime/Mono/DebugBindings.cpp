// Internal calls of Debug and DebugLogHandler: script log messages into the engine log, and the
// debugging aids a player without developer tooling answers with nothing.
#include <string>

#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingServices.h"

namespace
{
// The build settings' debug flag, from the player (null: not a debug build).
bool (*s_IsDebugBuildQuery)() = nullptr;

// Script log types 0..4 (error, assert, warning, log, exception) to log modes; anything else is
// an assert. Every script message carries the script-origin bit.
const int kScriptLogOriginMode = 16384;
int ScriptLogTypeToMode(int logType)
{
    switch (logType)
    {
        case 0: return 256;
        case 2: return 512;
        case 3: return 1024;
        case 4: return 131072;
        default: return 2097152;
    }
}
// The context is dereferenced only on the main thread.
int ScriptLogContextID(MonoObject* context)
{
    if (context == nullptr || !Thread::CurrentThreadIsMainThread())
        return 0;
    return Scripting::GetInstanceIDFor(context);
}

void DebugLogHandler_CUSTOM_Internal_Log(int logType, MonoString* message, MonoObject* context)
{
    const int mode = ScriptLogTypeToMode(logType) + kScriptLogOriginMode;
    const int contextID = ScriptLogContextID(context);
    const std::string text = message != nullptr ? MonoStringToCpp(message) : std::string();
    DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, mode, contextID, 0, nullptr);
}
void DebugLogHandler_CUSTOM_Internal_LogException(MonoException* exception, MonoObject* context)
{
    Scripting::LogException(exception, ScriptLogContextID(context), nullptr);
}
struct ScriptLineColor
{
    float r, g, b, a;
};
struct ScriptLinePoint
{
    float x, y, z;
};
// The player draws no debug lines and has no debugger to break into.
void Debug_CUSTOM_INTERNAL_CALL_DrawLine(ScriptLinePoint*, ScriptLinePoint*, ScriptLineColor*, float, MonoBoolean) {}
void Debug_CUSTOM_Break() {}
void Debug_CUSTOM_DebugBreak() {}
// The developer console belongs to the immediate-mode GUI module, which this player does not
// carry: the console stays hidden.
void Debug_CUSTOM_ClearDeveloperConsole() {}
MonoBoolean Debug_Get_Custom_PropDeveloperConsoleVisible()
{
    return 0;
}
void Debug_Set_Custom_PropDeveloperConsoleVisible(MonoBoolean) {}
MonoBoolean Debug_Get_Custom_PropIsDebugBuild()
{
    return s_IsDebugBuildQuery != nullptr && s_IsDebugBuildQuery() ? 1 : 0;
}
void Debug_CUSTOM_OpenConsoleFile() {}

const char* const s_DebugBindingNames[] = {
    "OstraEngine.DebugLogHandler::Internal_Log",
    "OstraEngine.DebugLogHandler::Internal_LogException",
    "OstraEngine.Debug::INTERNAL_CALL_DrawLine",
    "OstraEngine.Debug::Break",
    "OstraEngine.Debug::DebugBreak",
    "OstraEngine.Debug::ClearDeveloperConsole",
    "OstraEngine.Debug::get_developerConsoleVisible",
    "OstraEngine.Debug::set_developerConsoleVisible",
    "OstraEngine.Debug::get_isDebugBuild",
    "OstraEngine.Debug::OpenConsoleFile",
    nullptr,
};
const void* const s_DebugBindingFunctions[] = {
    (const void*)&DebugLogHandler_CUSTOM_Internal_Log,
    (const void*)&DebugLogHandler_CUSTOM_Internal_LogException,
    (const void*)&Debug_CUSTOM_INTERNAL_CALL_DrawLine,
    (const void*)&Debug_CUSTOM_Break,
    (const void*)&Debug_CUSTOM_DebugBreak,
    (const void*)&Debug_CUSTOM_ClearDeveloperConsole,
    (const void*)&Debug_Get_Custom_PropDeveloperConsoleVisible,
    (const void*)&Debug_Set_Custom_PropDeveloperConsoleVisible,
    (const void*)&Debug_Get_Custom_PropIsDebugBuild,
    (const void*)&Debug_CUSTOM_OpenConsoleFile,
    nullptr,
};

} // namespace

void SetScriptingIsDebugBuildQuery(bool (*query)())
{
    s_IsDebugBuildQuery = query;
}

void ExportOstraEngineDebugBindings()
{
    RegisterBindingTable(s_DebugBindingNames, s_DebugBindingFunctions);
}
