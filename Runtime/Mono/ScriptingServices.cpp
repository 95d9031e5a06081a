/*
 * Ties managed wrappers to engine objects and gives engine code its access to the scripting
 * runtime. A wrapper holds the address of its engine object in a field whose offset is looked up
 * once and shared through gCachedPtrOffset, while the object holds its wrapper;
 * ConnectScriptingWrapperToObject sets both sides under the object creation lock. Lower layers
 * reach the runtime through two tables of functions, which must be installed before they are used
 * and are reset to null on uninstall. The rest serves stack traces and callback registration.
 */
#include "Runtime/Mono/ScriptingServices.h"

#include <string.h>

#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLiveness.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

namespace
{
// A negative offset means not known yet. Before the engine image is loaded this returns -1 and
// stores nothing, so a later call tries again; once found, the offset is reused without another
// lookup. Callers must treat a negative result as no field.
int CachedPtrOffset()
{
    int& offset = Scripting::gCachedPtrOffset;
    if (offset >= 0 || !GetScriptingEngineImage())
        return offset;
    offset = scripting_class_first_instance_field_offset(GetCoreScriptingClasses().object, "the engine object's address");
    return offset;
}

uint32_t NewStrongHandle(MonoObject* object)
{
    return scripting_gchandle_new(object);
}
uint32_t NewWeakHandle(MonoObject* object)
{
    return scripting_gchandle_weak_new(object);
}
MonoObject* HandleTarget(uint32_t handle)
{
    return scripting_gchandle_get_target(handle);
}
void FreeHandle(uint32_t handle)
{
    scripting_gchandle_free(handle);
}
// Clears only the wrapper's side of the link. Scripts may still hold the wrapper, which from then
// on reads as having no engine object.
void DetachWrapper(MonoObject* wrapper)
{
    Scripting::SetCachedPtrOnScriptingWrapper(wrapper, nullptr);
}

// The initializers are matched by position, so their order must follow the members of
// ObjectScriptingFunctions. The strong and weak handle functions are easy to swap, and a swap
// would change how long wrappers live.
const ObjectScriptingFunctions s_ObjectFunctions = {&NewStrongHandle, &NewWeakHandle, &HandleTarget, &FreeHandle,
                                                    &DetachWrapper};

class MonoUtilityScriptingServices : public IUtilityScriptingServices
{
public:
    uint32_t GCHandleNew(UtilScriptingObjectPtr object) override { return scripting_gchandle_new((MonoObject*)object); }
    UtilScriptingObjectPtr GCHandleGetTarget(uint32_t handle) override
    {
        return (UtilScriptingObjectPtr)scripting_gchandle_get_target(handle);
    }
    void GCHandleFree(uint32_t handle) override { scripting_gchandle_free(handle); }
    // The exception slot is cleared first, so a null delegate reports no exception. The arguments
    // must be added in the order of the delegate's parameters: text, flag, text.
    void InvokeDelegate(UtilScriptingObjectPtr delegate, const std::string& text1, bool flag, const std::string& text2,
                        UtilScriptingObjectPtr* exception) override
    {
        *exception = nullptr;
        MonoObject* target = (MonoObject*)delegate;
        if (!target)
            return;
        ScriptingInvocation invocation(target, "Invoke");
        // The exception goes back to the caller, who decides whether to log it; logging here as
        // well could report it twice.
        invocation.logException = false;
        invocation.arguments.AddString(text1);
        invocation.arguments.AddBoolean(flag);
        invocation.arguments.AddString(text2);
        MonoException* thrown = nullptr;
        invocation.Invoke(&thrown);
        *exception = (UtilScriptingObjectPtr)thrown;
    }
    void LogException(UtilScriptingObjectPtr exception, int instanceID, const char* prefix) override
    {
        Scripting::LogException((MonoException*)exception, instanceID, prefix);
    }
    UtilScriptingObjectPtr NewStringUTF16(const uint16_t* units) override
    {
        return (UtilScriptingObjectPtr)MonoStringNewUTF16((const mono_unichar2*)units);
    }
    // The result points into the managed string itself, so it must not be freed and is good only
    // while that string is alive. The length counts UTF-16 units: a character outside the basic
    // plane counts as 2.
    const uint16_t* GetStringChars(UtilScriptingObjectPtr string, int* length) override
    {
        if (!string)
        {
            *length = 0;
            return nullptr;
        }
        *length = mono_string_length((MonoString*)string);
        return (const uint16_t*)mono_string_chars((MonoString*)string);
    }
};
MonoUtilityScriptingServices s_UtilityServices;
} // namespace

namespace Scripting
{
void SetCachedPtrOnScriptingWrapper(MonoObject* wrapper, void* engineObject)
{
    const int offset = CachedPtrOffset();
    if (wrapper && offset >= 0)
        memcpy((char*)wrapper + offset, &engineObject, sizeof(engineObject));
}

int gCachedPtrOffset = -1;

// Yields null for a null wrapper, for a wrapper that was detached, and while the offset is still
// unknown.
void* GetCachedPtrFromScriptingWrapperFirst(MonoObject* wrapper)
{
    const int offset = CachedPtrOffset();
    void* pointer = nullptr;
    if (wrapper && offset >= 0)
        memcpy(&pointer, (char*)wrapper + offset, sizeof(pointer));
    return pointer;
}
namespace
{
bool DeclaresInstanceField(MonoClass* klass)
{
    const uint32_t kStaticField = 0x10;
    void* iterator = nullptr;
    // The runtime keeps its place in the iterator, which must start as null. The loop ends at the
    // first field without the static bit, or when no fields remain.
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
        if ((mono_field_get_flags(field) & kStaticField) == 0)
            return true;
    return false;
}

int IntPtrFieldOffset(MonoObject* wrapper)
{
    if (!wrapper)
        return -1;
    MonoClass* klass = mono_object_get_class(wrapper);
    MonoClass* declaring = klass;
    // The walk does not stop at the first hit, so the ancestor nearest the root that declares an
    // instance field wins. If C derives from B and B from A, and only C and B have instance
    // fields, B is chosen. Fields added in derived classes therefore do not move the result.
    for (MonoClass* current = klass; current; current = mono_class_get_parent(current))
        if (DeclaresInstanceField(current))
            declaring = current;
    return scripting_class_first_instance_field_offset(declaring, "its native data");
}
} // namespace

void* GetIntPtrFieldFromScriptingWrapper(MonoObject* wrapper)
{
    const int offset = IntPtrFieldOffset(wrapper);
    void* pointer = nullptr;
    if (offset >= 0)
        memcpy(&pointer, (char*)wrapper + offset, sizeof(pointer));
    return pointer;
}

void SetIntPtrFieldOnScriptingWrapper(MonoObject* wrapper, void* structure)
{
    const int offset = IntPtrFieldOffset(wrapper);
    if (offset >= 0)
        memcpy((char*)wrapper + offset, &structure, sizeof(structure));
}

// Returns the existing wrapper or makes one on demand. Script components are the exception: their
// instance depends on the script class, which the class ID does not tell, so without a cached
// instance they give null.
MonoObject* ScriptingWrapperFor(Object* object)
{
    if (!object)
        return nullptr;
    if (MonoObject* cached = object->GetCachedScriptingObject())
        return cached;
    const int kDavaVurudirovClassID = 114;
    MonoManager* manager = GetMonoManagerPtr();
    if (object->GetClassID() == kDavaVurudirovClassID || !manager)
        return nullptr;
    MonoObject* wrapper = manager->InstantiateScriptingWrapperForClassID(object->GetClassID());
    // Another thread may have connected its own wrapper in the meantime, so the result of the
    // connect call is what counts, not the wrapper just made.
    return wrapper ? ConnectScriptingWrapperToObject(wrapper, object) : nullptr;
}

MonoObject* ConnectScriptingWrapperToObject(MonoObject* wrapper, Object* object)
{
    // The loading thread creates objects concurrently.
    LockObjectCreation();
    // The check is repeated under the lock because the caller made its wrapper outside it. The
    // first wrapper connected stays, and a later one is left unbound, so an object never gets two
    // through here.
    MonoObject* result = object->GetCachedScriptingObject();
    if (!result)
    {
        // The wrapper gets its engine pointer before the object hands it out.
        SetCachedPtrOnScriptingWrapper(wrapper, object);
        object->SetCachedScriptingObject(wrapper);
        result = wrapper;
    }
    UnlockObjectCreation();
    return result;
}

// A detached wrapper gives 0, the ID that GetScriptingWrapperForInstanceID turns back into null.
int GetInstanceIDFor(MonoObject* wrapper)
{
    Object* object = static_cast<Object*>(GetCachedPtrFromScriptingWrapper(wrapper));
    return object ? object->GetInstanceID() : 0;
}
MonoObject* GetScriptingWrapperForInstanceID(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return ScriptingWrapperFor(PPtr<Object>(instanceID));
}

MonoArray* CreateScriptingArrayFromScriptingObjects(MonoObject* const* objects, int count, MonoClass* klass)
{
    MonoArray* array = scripting_array_new(klass, sizeof(MonoObject*), (size_t)count);
    // If the array could not be made, the loop is skipped and null is returned. A count of 0 gives
    // an empty array.
    for (int i = 0; array && i < count; ++i)
        SetScriptingArrayObjectElementImpl(array, (size_t)i, objects[i]);
    return array;
}

void CallVoidInstanceMethod(MonoMethod* method, Object* object)
{
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(ScriptingWrapperFor(object));
    invocation.Invoke();
}
} // namespace Scripting

// Returns false for an address outside managed compiled code, which a mixed stack trace will
// contain, and leaves the frame untouched then.
bool TryGetManagedStackFrameDetails(void* codeAddress, ManagedStackFrame& frame)
{
    MonoDomain* domain = GetMonoManagerPtr() ? mono_domain_get() : nullptr;
    if (!domain)
        return false;
    MonoJitInfo* info = mono_jit_info_table_find(domain, codeAddress);
    MonoMethod* method = info ? mono_jit_info_get_method(info) : nullptr;
    if (!method)
        return false;
    frame.methodName = mono_method_get_name(method);
    // The runtime allocates this name for the caller, so it must be released with mono_free.
    char* fullName = mono_method_full_name(method, true);
    frame.fullMethodName = fullName ? fullName : "";
    mono_free(fullName);
    frame.assemblyName = mono_image_get_name(mono_class_get_image(mono_method_get_class(method)));
    // Debug data is looked up by distance from the start of the method's code: with code at
    // 0x1000, the address 0x1040 gives 0x40.
    const uint32_t offset = (uint32_t)((char*)codeAddress - (char*)mono_jit_info_get_code_start(info));
    // Without debug data the source file and line keep the values the caller put there, and the
    // function still returns true because the names are known.
    if (MonoDebugSourceLocation* location = mono_debug_lookup_source_location(method, offset, domain))
    {
        frame.sourceFile = location->source_file ? location->source_file : "";
        frame.line = (int)location->row;
        mono_debug_free_source_location(location);
    }
    return true;
}

void RegisterUnloadDomainCallback(void (*callback)())
{
    GlobalCallbacks::Get().unloadDomain.Register(callback);
}

void ClearLogCallback()
{
    GlobalCallbacks::Get().logMessage.Clear();
}

void InstallScriptingRuntimeServices()
{
    SetObjectScriptingFunctions(&s_ObjectFunctions);
    SetUtilityScriptingServices(&s_UtilityServices);
}

// Later calls that need these functions find null tables, so this belongs after the last use of
// wrappers and handles.
void UninstallScriptingRuntimeServices()
{
    SetObjectScriptingFunctions(nullptr);
    SetUtilityScriptingServices(nullptr);
}
