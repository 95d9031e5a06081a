// Internal calls of the profiler, crash reports, run-time undo and the player connection, as a
// player without developer tooling answers them.
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/Bindings/CoreBindings.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"

namespace
{
// Shared by the setters of the log file, the binary log flag and the enabled flag: each drops its
// argument and logs one error. The file and line in the message are those of this helper, so the
// entry doesn't tell which setter was called.
void ProfilerNotSupported()
{
    DebugStringToFile("Profiler is not supported in this build", 0, __FILE__, __LINE__, kLogModeError);
}
// Takes a pointer to a MemoryManager getter, so the three total-memory calls below share one null
// test and one conversion to the 32-bit result that scripts receive.
uint32_t ProfilerMemoryFigure(size_t (MemoryManager::*figure)())
{
    MemoryManager* manager = GetMemoryManager();
    // Without a memory manager the figure is 0, which a script can't tell from a real reading of
    // 0.
    return manager != nullptr ? (uint32_t)(manager->*figure)() : 0;
}

MonoBoolean Profiler_Get_Custom_PropSupported()
{
    return 1;
}
// Null rather than an empty string: no log file is ever set, because the setter below discards the
// name.
MonoString* Profiler_Get_Custom_PropLogFile()
{
    return nullptr;
}
void Profiler_Set_Custom_PropLogFile(MonoString*)
{
    ProfilerNotSupported();
}
MonoBoolean Profiler_Get_Custom_PropEnableBinaryLog()
{
    return 0;
}
void Profiler_Set_Custom_PropEnableBinaryLog(MonoBoolean)
{
    ProfilerNotSupported();
}
// Stays 0 even after a script has set it to true, since the setter stores nothing.
MonoBoolean Profiler_Get_Custom_PropEnabled()
{
    return 0;
}
void Profiler_Set_Custom_PropEnabled(MonoBoolean)
{
    ProfilerNotSupported();
}
// The sampling calls do nothing and, unlike the setters above, log nothing: scripts may bracket
// code with them many times a frame, and a message from each would flood the log. No nesting is
// tracked, so an EndSample without its BeginSample has no effect here.
void Profiler_CUSTOM_AddFramesFromFile(MonoString*) {}
void Profiler_CUSTOM_BeginSample(MonoString*, MonoObject*) {}
void Profiler_CUSTOM_BeginSampleOnly(MonoString*) {}
void Profiler_CUSTOM_EndSample() {}
int Profiler_Get_Custom_PropMaxNumberOfSamplesPerFrame()
{
    return 0;
}
// The value is dropped without a message. A script that sets 100 and reads the property back gets
// 0.
void Profiler_Set_Custom_PropMaxNumberOfSamplesPerFrame(int) {}
uint32_t Profiler_Get_Custom_PropUsedHeapSize()
{
    return 0;
}
// The object isn't looked at, so the answer is 0 for a null reference as well.
int Profiler_CUSTOM_GetRuntimeMemorySize(MonoObject*)
{
    return 0;
}
// This and the used size below are fixed zeros that don't query the Mono heap; only the three
// total-memory calls after them return measured values.
uint32_t Profiler_CUSTOM_GetMonoHeapSize()
{
    return 0;
}
uint32_t Profiler_CUSTOM_GetMonoUsedSize()
{
    return 0;
}
// Asks the engine's memory manager at the time of the call; nothing is cached, so two calls in a
// row can differ.
uint32_t Profiler_CUSTOM_GetTotalAllocatedMemory()
{
    return ProfilerMemoryFigure(&MemoryManager::GetTotalAllocatedMemory);
}
uint32_t Profiler_CUSTOM_GetTotalUnusedReservedMemory()
{
    return ProfilerMemoryFigure(&MemoryManager::GetTotalUnusedReservedMemory);
}
uint32_t Profiler_CUSTOM_GetTotalReservedMemory()
{
    return ProfilerMemoryFigure(&MemoryManager::GetTotalReservedMemory);
}

// Paired by index with s_ProfilerBindingFunctions: entry 17, GetTotalAllocatedMemory, must have
// its function at entry 17 there. A row added, removed or moved in one table needs the same change
// in the other, or scripts reach a function with a different signature. The null at the end stops
// the registration loop.
const char* const s_ProfilerBindingNames[] = {
    "OstraEngine.Profiler::get_supported",
    "OstraEngine.Profiler::get_logFile",
    "OstraEngine.Profiler::set_logFile",
    "OstraEngine.Profiler::get_enableBinaryLog",
    "OstraEngine.Profiler::set_enableBinaryLog",
    "OstraEngine.Profiler::get_enabled",
    "OstraEngine.Profiler::set_enabled",
    "OstraEngine.Profiler::AddFramesFromFile",
    "OstraEngine.Profiler::BeginSample",
    "OstraEngine.Profiler::BeginSampleOnly",
    "OstraEngine.Profiler::EndSample",
    "OstraEngine.Profiler::get_maxNumberOfSamplesPerFrame",
    "OstraEngine.Profiler::set_maxNumberOfSamplesPerFrame",
    "OstraEngine.Profiler::get_usedHeapSize",
    "OstraEngine.Profiler::GetRuntimeMemorySize",
    "OstraEngine.Profiler::GetMonoHeapSize",
    "OstraEngine.Profiler::GetMonoUsedSize",
    "OstraEngine.Profiler::GetTotalAllocatedMemory",
    "OstraEngine.Profiler::GetTotalUnusedReservedMemory",
    "OstraEngine.Profiler::GetTotalReservedMemory",
    nullptr,
};
// The casts to const void* drop the signatures, so the compiler can't check a row against its name
// or against the script-side declaration.
const void* const s_ProfilerBindingFunctions[] = {
    (const void*)&Profiler_Get_Custom_PropSupported,
    (const void*)&Profiler_Get_Custom_PropLogFile,
    (const void*)&Profiler_Set_Custom_PropLogFile,
    (const void*)&Profiler_Get_Custom_PropEnableBinaryLog,
    (const void*)&Profiler_Set_Custom_PropEnableBinaryLog,
    (const void*)&Profiler_Get_Custom_PropEnabled,
    (const void*)&Profiler_Set_Custom_PropEnabled,
    (const void*)&Profiler_CUSTOM_AddFramesFromFile,
    (const void*)&Profiler_CUSTOM_BeginSample,
    (const void*)&Profiler_CUSTOM_BeginSampleOnly,
    (const void*)&Profiler_CUSTOM_EndSample,
    (const void*)&Profiler_Get_Custom_PropMaxNumberOfSamplesPerFrame,
    (const void*)&Profiler_Set_Custom_PropMaxNumberOfSamplesPerFrame,
    (const void*)&Profiler_Get_Custom_PropUsedHeapSize,
    (const void*)&Profiler_CUSTOM_GetRuntimeMemorySize,
    (const void*)&Profiler_CUSTOM_GetMonoHeapSize,
    (const void*)&Profiler_CUSTOM_GetMonoUsedSize,
    (const void*)&Profiler_CUSTOM_GetTotalAllocatedMemory,
    (const void*)&Profiler_CUSTOM_GetTotalUnusedReservedMemory,
    (const void*)&Profiler_CUSTOM_GetTotalReservedMemory,
    nullptr,
};

// This player keeps no crash reports.
MonoArray* CrashReport_CUSTOM_GetReports()
{
    // An empty string array instead of null, so a script can loop over the result without a test.
    // The element size is that of a pointer because strings are stored in the array as references.
    return scripting_array_new(mono_get_string_class(), sizeof(MonoObject*), 0);
}
// Both outputs are written whatever the report's name, so the script gets a time of 0 and an
// empty, non-null text. Neither pointer is tested; both must be valid.
void CrashReport_CUSTOM_GetReportData(MonoString*, double* time, MonoString** text)
{
    *time = 0.0;
    *text = scripting_string_new("");
}
// Returns 0 for any name, as there is no report to remove.
MonoBoolean CrashReport_CUSTOM_RemoveReport(MonoString*)
{
    return 0;
}
const char* const s_CrashReportBindingNames[] = {
    "OstraEngine.CrashReport::GetReports",
    "OstraEngine.CrashReport::GetReportData",
    "OstraEngine.CrashReport::RemoveReport",
    nullptr,
};
const void* const s_CrashReportBindingFunctions[] = {
    (const void*)&CrashReport_CUSTOM_GetReports,
    (const void*)&CrashReport_CUSTOM_GetReportData,
    (const void*)&CrashReport_CUSTOM_RemoveReport,
    nullptr,
};

// The undo calls accept their arguments and record nothing. SetTransformParent does not change the
// parent either: a script that relies on it to move a transform sees the hierarchy unchanged.
void RuntimeUndo_CUSTOM_SetTransformParent(MonoObject*, MonoObject*, MonoString*) {}
void RuntimeUndo_CUSTOM_RecordObject(MonoObject*, MonoString*) {}
void RuntimeUndo_CUSTOM_RecordObjects(MonoArray*, MonoString*) {}
const char* const s_RuntimeUndoBindingNames[] = {
    "OstraEngine.RuntimeUndo::SetTransformParent",
    "OstraEngine.RuntimeUndo::RecordObject",
    "OstraEngine.RuntimeUndo::RecordObjects",
    nullptr,
};
const void* const s_RuntimeUndoBindingFunctions[] = {
    (const void*)&RuntimeUndo_CUSTOM_SetTransformParent,
    (const void*)&RuntimeUndo_CUSTOM_RecordObject,
    (const void*)&RuntimeUndo_CUSTOM_RecordObjects,
    nullptr,
};

// Reports no connection, which matches SendFile below dropping its data without an error.
MonoBoolean PlayerConnection_Get_Custom_PropConnected()
{
    return 0;
}
void PlayerConnection_CUSTOM_SendFile(MonoString*, MonoArray*) {}
const char* const s_PlayerConnectionBindingNames[] = {
    "OstraEngine.Diagnostics.PlayerConnection::get_connected",
    "OstraEngine.Diagnostics.PlayerConnection::SendFile",
    nullptr,
};
const void* const s_PlayerConnectionBindingFunctions[] = {
    (const void*)&PlayerConnection_Get_Custom_PropConnected,
    (const void*)&PlayerConnection_CUSTOM_SendFile,
    nullptr,
};
} // namespace

// One entry of the core list that registers three groups in a fixed order: system information,
// profiler, scriptable objects.
void ExportBaseClassBindings()
{
    // Registers nothing when no owner has filled the slot; the two groups after it are registered
    // all the same.
    CallInstalledBindingExport(kInstalledExportSystemInfo);
    RegisterBindingTable(s_ProfilerBindingNames, s_ProfilerBindingFunctions);
    ExportScriptableObjectBindings();
}

void ExportCrashReporterBindings()
{
    RegisterBindingTable(s_CrashReportBindingNames, s_CrashReportBindingFunctions);
}

void ExportRuntimeUndoBindings()
{
    RegisterBindingTable(s_RuntimeUndoBindingNames, s_RuntimeUndoBindingFunctions);
}

// Has its own place near the end of the core list, apart from the profiler and crash report tables
// of this file.
void ExportOstraEnginePlayerConnectionBindings()
{
    RegisterBindingTable(s_PlayerConnectionBindingNames, s_PlayerConnectionBindingFunctions);
}

// The lens-flare layer has no script calls on this player.
void ExportFlareLayerBindings() {}
