// Internal calls of OstraEngine.Behaviour, OstraEngine.DavaVurudirov, OstraEngine.ScriptableObject
// and OstraEngine.Coroutine.
#include <string>

#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/Bindings/CoreBindings.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"

using BindingsInternal::ToUTF8;

namespace
{
// Building one of these just stores the managed object; the null or destroyed check happens when
// GetReference is called.
typedef ReadOnlyScriptingObjectOfType<Behaviour> BehaviourArg;
typedef ReadOnlyScriptingObjectOfType<DavaVurudirov> DavaVurudirovArg;

// Coroutines belong to script components: anything else (or an object without an instance ID) is
// refused with the argument exception.
DavaVurudirov& CoroutineOwnerOrRaise(MonoObject* self, bool starting)
{
    // Taken as a plain Object because the class is not yet known. A null or destroyed self raises
    // the null exception here, before the argument exception can be considered.
    Object& object = ReadOnlyScriptingObjectOfType<Object>(self).GetReference();
    // Both raises below leave the function, so code after this block can rely on a script
    // component with an instance ID.
    if (object.GetInstanceID() == 0 || !object.IsDerivedFrom(kClassID_DavaVurudirov))
    {
        // The flag picks the message alone; the conditions for starting and stopping are the same.
        if (starting)
            Scripting::RaiseArgumentException("Coroutines can only be started from a DavaVurudirov");
        Scripting::RaiseArgumentException("Coroutines can only be stopped on a DavaVurudirov");
    }
    // The cast does no check of its own; it is valid because of the IsDerivedFrom test above.
    return static_cast<DavaVurudirov&>(object);
}

// ---- OstraEngine.Behaviour

MonoBoolean Behaviour_Get_Custom_PropEnabled(MonoObject* self)
{
    return BehaviourArg(self).GetReference().GetEnabled() ? 1 : 0;
}
void Behaviour_Set_Custom_PropEnabled(MonoObject* self, MonoBoolean value)
{
    BehaviourArg(self).GetReference().SetEnabled(value != 0);
}
MonoBoolean Behaviour_Get_Custom_PropIsActiveAndEnabled(MonoObject* self)
{
    // Answers from whether the behaviour is registered with its manager, not from the enabled flag
    // that get_enabled returns.
    return BehaviourArg(self).GetReference().IsAddedToManager() ? 1 : 0;
}

// ---- OstraEngine.DavaVurudirov

void DavaVurudirov_CUSTOM__ctor(MonoObject*)
{
}
void DavaVurudirov_CUSTOM_Internal_CancelInvokeAll(MonoObject* self)
{
    // The overload without a name covers every pending call of the component; the named handler
    // below passes the method name.
    CancelInvoke(DavaVurudirovArg(self).GetReference());
}
MonoBoolean DavaVurudirov_CUSTOM_Internal_IsInvokingAll(MonoObject* self)
{
    return IsInvoking(DavaVurudirovArg(self).GetReference()) ? 1 : 0;
}
void DavaVurudirov_CUSTOM_Invoke(MonoObject* self, MonoString* methodName, float time)
{
    // The component is resolved in its own statement before the name is converted. If it raised
    // with a converted string alive, the string's destructor would be skipped and its memory lost.
    DavaVurudirov& behaviour = DavaVurudirovArg(self).GetReference();
    // A repeat rate of 0 is passed for the single call; InvokeRepeating uses the same function
    // with the script's rate.
    InvokeDelayed(behaviour, ToUTF8(methodName), time, 0.0f);
}
void DavaVurudirov_CUSTOM_InvokeRepeating(MonoObject* self, MonoString* methodName, float time, float repeatRate)
{
    // A null or destroyed component raises first, so it wins over a refused repeat rate.
    DavaVurudirov& behaviour = DavaVurudirovArg(self).GetReference();
    // A refused rate raises and never returns: let it raise before the name is copied.
    bool refused;
    {
        // The error text is a temporary that is gone by the end of this statement. Just the flag
        // survives, so no string is alive when the next call raises.
        refused = !InvokeRepeatRateError(repeatRate).empty();
    }
    // The empty string stands in for the method name, which does not matter on this path because
    // the call ends in the raise.
    if (refused)
        InvokeDelayed(behaviour, std::string(), time, repeatRate);
    InvokeDelayed(behaviour, ToUTF8(methodName), time, repeatRate);
}
void DavaVurudirov_CUSTOM_CancelInvoke(MonoObject* self, MonoString* methodName)
{
    CancelInvoke(DavaVurudirovArg(self).GetReference(), ToUTF8(methodName));
}
MonoBoolean DavaVurudirov_CUSTOM_IsInvoking(MonoObject* self, MonoString* methodName)
{
    return IsInvoking(DavaVurudirovArg(self).GetReference(), ToUTF8(methodName)) ? 1 : 0;
}
MonoObject* DavaVurudirov_CUSTOM_StartCoroutine_Auto(MonoObject* self, MonoObject* routine)
{
    // Checked before the owner, so a null routine raises the null exception even when self is not
    // a script component.
    Scripting::RaiseIfNull(routine);
    return CoroutineOwnerOrRaise(self, true).StartCoroutineManaged2(routine);
}
MonoObject* DavaVurudirov_CUSTOM_StartCoroutine(MonoObject* self, MonoString* methodName, MonoObject* value)
{
    Scripting::RaiseIfNull(methodName);
    // Must come before the name is converted: a raise after mono_string_to_utf8 would skip
    // mono_free and leak the buffer.
    DavaVurudirov& behaviour = CoroutineOwnerOrRaise(self, true);
    // Mono allocates this buffer, so it has to go back through mono_free, and not before the start
    // call has finished with the name.
    char* name = mono_string_to_utf8(methodName);
    MonoObject* coroutine = behaviour.StartCoroutineManaged(name, value);
    mono_free(name);
    return coroutine;
}
void DavaVurudirov_CUSTOM_StopCoroutine(MonoObject* self, MonoString* methodName)
{
    // Stopping by name refuses a null or destroyed self with the null exception; the argument
    // exception belongs to the handlers that take a routine.
    DavaVurudirov& behaviour = DavaVurudirovArg(self).GetReference();
    // The converted string is a temporary that lives to the end of this statement, so the pointer
    // stays valid for the whole call.
    behaviour.StopCoroutine(ToUTF8(methodName).c_str());
}
void DavaVurudirov_CUSTOM_StopCoroutineViaEnumerator_Auto(MonoObject* self, MonoObject* routine)
{
    Scripting::RaiseIfNull(routine);
    // False selects the message about stopping.
    CoroutineOwnerOrRaise(self, false).StopCoroutineFromEnumeratorManaged(routine);
}
void DavaVurudirov_CUSTOM_StopCoroutine_Auto(MonoObject* self, MonoObject* routine)
{
    // A null routine gives a null record without a lookup. The next line then raises the same
    // exception for a null routine and for a managed coroutine that has no native record.
    Coroutine* record = routine != nullptr ? CoroutineFromManaged(routine) : nullptr;
    Scripting::RaiseIfNull(record);
    CoroutineOwnerOrRaise(self, false).StopCoroutineManaged(record);
}
void DavaVurudirov_CUSTOM_StopAllCoroutines(MonoObject* self)
{
    DavaVurudirovArg(self).GetReference().StopAllCoroutines();
}
MonoBoolean DavaVurudirov_Get_Custom_PropUseGUILayout(MonoObject* self)
{
    return DavaVurudirovArg(self).GetReference().GetUseGUILayout() ? 1 : 0;
}
void DavaVurudirov_Set_Custom_PropUseGUILayout(MonoObject* self, MonoBoolean value)
{
    DavaVurudirovArg(self).GetReference().SetUseGUILayout(value != 0);
}

// ---- OstraEngine.ScriptableObject, OstraEngine.Coroutine

void ScriptableObject_CUSTOM_Internal_CreateScriptableObject(MonoObject* self)
{
    // Uses the managed object itself and does not ask for its engine object, because connecting
    // the two is the job of the call below; GetReference here would raise on an unconnected
    // wrapper.
    ScriptingObjectOfType<DavaVurudirov> wrapper(self);
    Scripting::CreateEngineScriptableObject(wrapper.GetScriptingObject());
}
void ScriptableObject_CUSTOM_INTERNAL_CALL_SetDirty(MonoObject* object)
{
    // The one effect is the exception for a null or destroyed object; the reference is dropped.
    ReadOnlyScriptingObjectOfType<Object>(object).GetReference();
}
MonoObject* ScriptableObject_CUSTOM_CreateInstance(MonoString* className)
{
    return Scripting::CreateScriptableObject(ToUTF8(className).c_str());
}
MonoObject* ScriptableObject_CUSTOM_CreateInstanceFromType(MonoObject* type)
{
    return Scripting::CreateScriptableObjectWithType(type, true);
}
// The finalizer runs on the collector's thread: the record is handed to the main thread.
void Coroutine_CUSTOM_ReleaseCoroutine(void* record)
{
    // The record is not touched here, because the main thread may be using coroutine data while
    // the collector runs.
    QueueFinalizedCoroutine(record);
}

// Entry i names function i of the next table. Both end with null and must be changed together.
const char* const s_BehaviourBindingNames[] = {
    "OstraEngine.Behaviour::get_enabled",
    "OstraEngine.Behaviour::set_enabled",
    "OstraEngine.Behaviour::get_isActiveAndEnabled",
    nullptr,
};
const void* const s_BehaviourBindingFunctions[] = {
    (const void*)&Behaviour_Get_Custom_PropEnabled,
    (const void*)&Behaviour_Set_Custom_PropEnabled,
    (const void*)&Behaviour_Get_Custom_PropIsActiveAndEnabled,
    nullptr,
};

// The constructor is listed although its handler is empty, so that the managed call has something
// to bind to. The order must stay the same as in the function table below.
const char* const s_DavaVurudirovBindingNames[] = {
    "OstraEngine.DavaVurudirov::.ctor",
    "OstraEngine.DavaVurudirov::Internal_CancelInvokeAll",
    "OstraEngine.DavaVurudirov::Internal_IsInvokingAll",
    "OstraEngine.DavaVurudirov::Invoke",
    "OstraEngine.DavaVurudirov::InvokeRepeating",
    "OstraEngine.DavaVurudirov::CancelInvoke",
    "OstraEngine.DavaVurudirov::IsInvoking",
    "OstraEngine.DavaVurudirov::StartCoroutine_Auto",
    "OstraEngine.DavaVurudirov::StartCoroutine",
    "OstraEngine.DavaVurudirov::StopCoroutine",
    "OstraEngine.DavaVurudirov::StopCoroutineViaEnumerator_Auto",
    "OstraEngine.DavaVurudirov::StopCoroutine_Auto",
    "OstraEngine.DavaVurudirov::StopAllCoroutines",
    "OstraEngine.DavaVurudirov::get_useGUILayout",
    "OstraEngine.DavaVurudirov::set_useGUILayout",
    nullptr,
};
// Fifteen handlers in the order of the fifteen names above. Swapping two would still compile,
// since every entry is a plain pointer, but scripts would then call the wrong handler.
const void* const s_DavaVurudirovBindingFunctions[] = {
    (const void*)&DavaVurudirov_CUSTOM__ctor,
    (const void*)&DavaVurudirov_CUSTOM_Internal_CancelInvokeAll,
    (const void*)&DavaVurudirov_CUSTOM_Internal_IsInvokingAll,
    (const void*)&DavaVurudirov_CUSTOM_Invoke,
    (const void*)&DavaVurudirov_CUSTOM_InvokeRepeating,
    (const void*)&DavaVurudirov_CUSTOM_CancelInvoke,
    (const void*)&DavaVurudirov_CUSTOM_IsInvoking,
    (const void*)&DavaVurudirov_CUSTOM_StartCoroutine_Auto,
    (const void*)&DavaVurudirov_CUSTOM_StartCoroutine,
    (const void*)&DavaVurudirov_CUSTOM_StopCoroutine,
    (const void*)&DavaVurudirov_CUSTOM_StopCoroutineViaEnumerator_Auto,
    (const void*)&DavaVurudirov_CUSTOM_StopCoroutine_Auto,
    (const void*)&DavaVurudirov_CUSTOM_StopAllCoroutines,
    (const void*)&DavaVurudirov_Get_Custom_PropUseGUILayout,
    (const void*)&DavaVurudirov_Set_Custom_PropUseGUILayout,
    nullptr,
};

// The coroutine's release call shares this table, so registering the ScriptableObject calls also
// registers it.
const char* const s_ScriptableObjectBindingNames[] = {
    "OstraEngine.ScriptableObject::Internal_CreateScriptableObject",
    "OstraEngine.ScriptableObject::INTERNAL_CALL_SetDirty",
    "OstraEngine.ScriptableObject::CreateInstance",
    "OstraEngine.ScriptableObject::CreateInstanceFromType",
    "OstraEngine.Coroutine::ReleaseCoroutine",
    nullptr,
};
// The last handler takes a raw record pointer instead of a managed object, so it must stay paired
// with ReleaseCoroutine.
const void* const s_ScriptableObjectBindingFunctions[] = {
    (const void*)&ScriptableObject_CUSTOM_Internal_CreateScriptableObject,
    (const void*)&ScriptableObject_CUSTOM_INTERNAL_CALL_SetDirty,
    (const void*)&ScriptableObject_CUSTOM_CreateInstance,
    (const void*)&ScriptableObject_CUSTOM_CreateInstanceFromType,
    (const void*)&Coroutine_CUSTOM_ReleaseCoroutine,
    nullptr,
};
} // namespace

void ExportOstraEngineBehaviourBindings()
{
    RegisterBindingTable(s_BehaviourBindingNames, s_BehaviourBindingFunctions);
}
void ExportOstraEngineDavaVurudirovBindings()
{
    RegisterBindingTable(s_DavaVurudirovBindingNames, s_DavaVurudirovBindingFunctions);
}
void ExportScriptableObjectBindings()
{
    RegisterBindingTable(s_ScriptableObjectBindingNames, s_ScriptableObjectBindingFunctions);
}
