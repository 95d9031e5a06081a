// Internal calls of AsyncOperation and TextAsset: the managed operation holds one reference to its
// engine operation through its native field, and a text asset hands out its bytes.
#include <cstring>

#include "Runtime/Foundation/Utilities/AsyncOperation.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Mono/TextAsset.h"

namespace
{
// A request whose native field is zero raises "GetRef".
AsyncOperation& OperationOf(MonoObject* self)
{
    // The field holds a plain address, so the cast is right only for wrappers whose native field
    // was set to an AsyncOperation.
    AsyncOperation* operation = static_cast<AsyncOperation*>(Scripting::GetIntPtrFieldFromScriptingWrapper(self));
    if (operation == nullptr)
        Scripting::RaiseNullException("GetRef");
    return *operation;
}

void AsyncOperation_CUSTOM_InternalDestroy(MonoObject* self)
{
    // Reads the field directly instead of through OperationOf: a zero field is an ordinary state
    // here, and must end the call quietly rather than raise in a finalizer.
    AsyncOperation* operation = static_cast<AsyncOperation*>(Scripting::GetIntPtrFieldFromScriptingWrapper(self));
    if (operation == nullptr)
        return;
    // Cleared first, so a second call (finalizer after an explicit destroy) releases nothing.
    Scripting::SetIntPtrFieldOnScriptingWrapper(self, nullptr);
    // Gives up the wrapper's one reference. The local copy of the pointer is needed because the
    // field has already been cleared.
    operation->Release();
}
MonoBoolean AsyncOperation_Get_Custom_PropIsDone(MonoObject* self)
{
    return OperationOf(self).IsDone() ? 1 : 0;
}
float AsyncOperation_Get_Custom_PropProgress(MonoObject* self)
{
    return OperationOf(self).GetProgress();
}
int AsyncOperation_Get_Custom_PropPriority(MonoObject* self)
{
    return OperationOf(self).GetPriority();
}
void AsyncOperation_Set_Custom_PropPriority(MonoObject* self, int priority)
{
    AsyncOperation& operation = OperationOf(self);
    // A negative priority is reported but not refused: -5 logs an error and the operation gets
    // priority 0.
    if (priority < 0)
    {
        DebugStringToFile("Priority can't be set to negative value", 0, __FILE__, __LINE__, kLogModeError);
        priority = 0;
    }
    operation.SetPriority(priority);
}
MonoBoolean AsyncOperation_Get_Custom_PropAllowSceneActivation(MonoObject* self)
{
    return OperationOf(self).GetAllowSceneActivation() ? 1 : 0;
}
void AsyncOperation_Set_Custom_PropAllowSceneActivation(MonoObject* self, MonoBoolean allow)
{
    // Any nonzero managed boolean counts as true.
    OperationOf(self).SetAllowSceneActivation(allow != 0);
}

// A text asset is an engine object, so its address comes from the cached pointer and not from the
// native field that OperationOf reads. A null or destroyed wrapper raises with the wrapper itself
// passed along.
TextAsset& TextAssetOf(MonoObject* self)
{
    TextAsset* asset = static_cast<TextAsset*>(Scripting::GetCachedPtrFromScriptingWrapper(self));
    if (asset == nullptr)
        Scripting::RaiseNullExceptionObject(self);
    return *asset;
}
// The text ends at the first zero byte.
MonoString* TextAsset_Get_Custom_PropText(MonoObject* self)
{
    // Passing a bare C string drops the known length, which is why the text stops early; the bytes
    // property below goes by size and keeps everything.
    return scripting_string_new(TextAssetOf(self).GetScript().c_str());
}
MonoArray* TextAsset_Get_Custom_PropBytes(MonoObject* self)
{
    // A reference to the asset's own text, not a copy; the script gets a separate array, so
    // writing to it leaves the asset unchanged.
    const core::string& script = TextAssetOf(self).GetScript();
    // One element per stored byte, zero bytes included. An empty asset gives an array of length 0,
    // not null.
    MonoArray* bytes = scripting_array_new(mono_get_byte_class(), 1, script.size());
    if (!script.empty())
        memcpy(scripting_array_element_ptr(bytes, 0, 1), script.data(), script.size());
    return bytes;
}

// Names and functions are paired by position: the second name, get_isDone, belongs to the second
// function. A new call must go at the same place in both tables, before the closing null.
const char* const s_AsyncOperationBindingNames[] = {
    "OstraEngine.AsyncOperation::InternalDestroy",
    "OstraEngine.AsyncOperation::get_isDone",
    "OstraEngine.AsyncOperation::get_progress",
    "OstraEngine.AsyncOperation::get_priority",
    "OstraEngine.AsyncOperation::set_priority",
    "OstraEngine.AsyncOperation::get_allowSceneActivation",
    "OstraEngine.AsyncOperation::set_allowSceneActivation",
    nullptr,
};
// The casts to a plain pointer drop the signatures, so the compiler can't notice a handler whose
// parameters differ from the managed declaration.
const void* const s_AsyncOperationBindingFunctions[] = {
    (const void*)&AsyncOperation_CUSTOM_InternalDestroy,
    (const void*)&AsyncOperation_Get_Custom_PropIsDone,
    (const void*)&AsyncOperation_Get_Custom_PropProgress,
    (const void*)&AsyncOperation_Get_Custom_PropPriority,
    (const void*)&AsyncOperation_Set_Custom_PropPriority,
    (const void*)&AsyncOperation_Get_Custom_PropAllowSceneActivation,
    (const void*)&AsyncOperation_Set_Custom_PropAllowSceneActivation,
    nullptr,
};
// The text asset has its own pair of tables, so it is registered separately from the operations.
const char* const s_TextAssetBindingNames[] = {
    "OstraEngine.TextAsset::get_text",
    "OstraEngine.TextAsset::get_bytes",
    nullptr,
};
const void* const s_TextAssetBindingFunctions[] = {
    (const void*)&TextAsset_Get_Custom_PropText,
    (const void*)&TextAsset_Get_Custom_PropBytes,
    nullptr,
};
} // namespace

void ExportOstraEngineAsyncOperationBindings()
{
    RegisterBindingTable(s_AsyncOperationBindingNames, s_AsyncOperationBindingFunctions);
}

void ExportTextAssetBindings()
{
    RegisterBindingTable(s_TextAssetBindingNames, s_TextAssetBindingFunctions);
}
