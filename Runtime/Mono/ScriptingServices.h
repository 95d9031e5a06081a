#pragma once
// The production scripting services that lower layers reach through their hooks: GC handles and
// wrapper detachment for objects, strings, delegates and exception logging for the utilities.
#include <cstring>
#include <string>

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
// The offset once the runtime gave it, else -1. Script calls unwrap their object every time, so
// the known offset is read inline.
extern int gCachedPtrOffset;
void* GetCachedPtrFromScriptingWrapperFirst(MonoObject* wrapper);
inline void* GetCachedPtrFromScriptingWrapper(MonoObject* wrapper)
{
    const int offset = gCachedPtrOffset;
    if (offset < 0)
        return GetCachedPtrFromScriptingWrapperFirst(wrapper);
    void* pointer = nullptr;
    if (wrapper)
        memcpy(&pointer, (char*)wrapper + offset, sizeof(pointer));
    return pointer;
}
// The same without a call: null also while the offset is not known yet, for callers whose own
// out-of-line path then takes the call above.
inline void* GetCachedPtrFromScriptingWrapperIfOffsetKnown(MonoObject* wrapper)
{
    const int offset = gCachedPtrOffset;
    void* pointer = nullptr;
    if (offset >= 0 && wrapper)
        memcpy(&pointer, (char*)wrapper + offset, sizeof(pointer));
    return pointer;
}
// A managed object that owns a plain native structure keeps its address in the first instance field
// of its class's line (declared by the top-most class that declares one), read at the offset the
// runtime gave that field: the runtime places reference fields first, so a wrapper with a reference
// beside its address field has the address elsewhere than an engine object's wrapper.
void* GetIntPtrFieldFromScriptingWrapper(MonoObject* wrapper);
void SetIntPtrFieldOnScriptingWrapper(MonoObject* wrapper, void* structure);

// The managed wrapper of an engine object, made on demand (a script component has none until it
// is bound); null for null.
MonoObject* ScriptingWrapperFor(Object* object);
// Binds a new wrapper to an object, unless the object already has one: that one is returned.
MonoObject* ConnectScriptingWrapperToObject(MonoObject* wrapper, Object* object);
// 0 for null or a wrapper whose engine object is gone.
int GetInstanceIDFor(MonoObject* wrapper);
// The wrapper of the object with that instance ID (loaded if needed); null for 0 or no object.
MonoObject* GetScriptingWrapperForInstanceID(int instanceID);
// A new managed array of the class holding the objects in order.
MonoArray* CreateScriptingArrayFromScriptingObjects(MonoObject* const* objects, int count, MonoClass* klass);
// Invokes a static method with the object's wrapper as its one argument; an exception is logged.
void CallVoidInstanceMethod(MonoMethod* method, Object* object);
} // namespace Scripting

struct ManagedStackFrame
{
    int line;
    std::string sourceFile;
    std::string methodName;
    std::string fullMethodName;
    std::string assemblyName;
    ManagedStackFrame() : line(-1) {}
};
// The compiled managed method that holds the code address, with its source position when the
// runtime has debug information for it.
bool TryGetManagedStackFrameDetails(void* codeAddress, ManagedStackFrame& frame);

// Domain unload callbacks (at most 64) and the removal of every log-entry callback.
void RegisterUnloadDomainCallback(void (*callback)());
void ClearLogCallback();
