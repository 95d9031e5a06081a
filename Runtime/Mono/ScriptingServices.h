#pragma once
// The production scripting services that lower layers reach through their hooks: GC handles and
// wrapper detachment for objects, strings, delegates and exception logging for the utilities.
#include "Runtime/Mono/MonoIncludes.h"

class Object;

// Installs every hook with its runtime implementation. The player's start-up calls it once the
// runtime runs (after InitializeMonoFromMain succeeded).
void InstallScriptingRuntimeServices();
void UninstallScriptingRuntimeServices();

namespace Scripting
{
// The wrapper's first field holds its engine object's address; its offset comes from the runtime.
void SetCachedPtrOnScriptingWrapper(MonoObject* wrapper, void* engineObject);
void* GetCachedPtrFromScriptingWrapper(MonoObject* wrapper);
} // namespace Scripting
