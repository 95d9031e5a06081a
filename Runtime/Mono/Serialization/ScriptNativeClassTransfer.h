#pragma once
// Engine classes held by value in script fields: the curve, the gradient, the rectangle offset and
// (with the GUI module) the GUI style.
// Their script objects are thin wrappers owning one native instance through their first field, so
// a field is stored exactly as an engine object's member of that class: the script object is
// copied into a temporary native value, the value is transferred with the class's own Transfer,
// and a read value is copied back into the script object (made when the field holds none).
#include <vector>

#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Math/Gradient.h"
#include "Runtime/Foundation/Math/RectOffset.h"
#include "Runtime/Foundation/Memory/stl_allocator.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"

// The script class's index in ScriptFieldFunctions::nativeClass, or -1 for any other class.
int ScriptNativeClassIndex(MonoClass* klass);
// Runs the style script class's "InternalOnAfterDeserialize" on a style object just read; a
// missing method does nothing, an exception it throws is logged.
void InvokeGUIStyleAfterDeserialize(MonoObject* style);

namespace ScriptFieldTransferDetail
{
// The native value of a field, read member by member whatever its stored type name, as the engine
// reads its own members of these classes.
template<class T>
struct ScriptNativeClassValue
{
    T value;
    static const char* GetTypeString() { return T::GetTypeString(); }
    static bool AllowTransferTypeMismatch() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        value.Transfer(transfer);
    }
};

// Converts between a script wrapper of class klass and its native value. A wrapper whose native
// pointer is null (its constructor failed before Init ran) is neither read nor written.
template<class T>
struct Converter_SimpleNativeClass
{
    MonoClass* klass;

    static T* NativeOf(MonoObject* object)
    {
        return object != nullptr ? static_cast<T*>(Scripting::GetCachedPtrFromScriptingWrapper(object)) : nullptr;
    }
    // The default constructor makes the native instance; an exception it throws is logged.
    void CreateIfNull(MonoObject*& object) const
    {
        if (object == nullptr && klass != nullptr)
            object = Scripting::RuntimeCreateAndInitObjectLogException(klass);
    }
    void ScriptingToNative(MonoObject*& object, T* native) const
    {
        CreateIfNull(object);
        if (const T* source = NativeOf(object))
            *native = *source;
    }
    void NativeToScripting(const T& native, MonoObject*& object) const
    {
        CreateIfNull(object);
        if (T* target = NativeOf(object))
            *target = native;
    }
};

// Whether a value read into a script object is followed by the class's after-deserialize step:
// only the GUI style has one (its module specialises this where it instantiates its commands).
template<class T>
struct ScriptNativeClassAfterRead
{
    static void Run(MonoObject*) {}
};

template<class T>
using ScriptNativeClassVector =
    std::vector<ScriptNativeClassValue<T>, stl_allocator<ScriptNativeClassValue<T>, kMemTempAlloc, 16> >;

// What each kind does around the class's own Transfer.
template<class Kind>
struct NativeClassKind
{
    // Whether the field's current value goes into the transfer (the writers, the remapper).
    static bool ConvertsFromScript(Kind& transfer) { return !transfer.IsReading(); }
    // Whether the transferred value goes back into the field.
    static bool ConvertsToScript(Kind& transfer) { return StoresBack(transfer); }
};
// Type trees come from the classes alone: no script object is touched or made.
template<>
struct NativeClassKind<ProxyTransfer>
{
    static bool ConvertsFromScript(ProxyTransfer&) { return false; }
    static bool ConvertsToScript(ProxyTransfer&) { return false; }
};
// The remapper rewrites the value in place: it always goes back, so a null field gets an object.
template<>
struct NativeClassKind<RemapPPtrTransfer>
{
    static bool ConvertsFromScript(RemapPPtrTransfer&) { return true; }
    static bool ConvertsToScript(RemapPPtrTransfer&) { return true; }
};

template<class Kind, class T>
void TransferNativeClassField(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    Kind& transfer = TransferOf<Kind>(info);
    const StaticTransferFieldInfo& field = arguments.info;
    const Converter_SimpleNativeClass<T> converter = {field.targetClass};
    MonoObject** slot = reinterpret_cast<MonoObject**>(info.object.AddressOfField(field.offset));
    // Reads start from the class's default value, never from the field's current one.
    ScriptNativeClassValue<T> value;
    if (slot != nullptr && NativeClassKind<Kind>::ConvertsFromScript(transfer))
    {
        // A null field writes the value of a new object; the field itself stays null.
        MonoObject* object = *slot;
        converter.ScriptingToNative(object, &value.value);
    }
    transfer.Transfer(value, field.fieldName, (TransferMetaFlags)field.metaFlags);
    if (slot != nullptr && NativeClassKind<Kind>::ConvertsToScript(transfer))
    {
        MonoObject* object = *slot;
        converter.NativeToScripting(value.value, object);
        StoreReference(slot, object);
        ScriptNativeClassAfterRead<T>::Run(object);
    }
}

template<class Kind, class T>
void TransferNativeClassArrayField(const SerializationCommandArguments& arguments,
                                   RuntimeSerializationCommandInfo& info)
{
    Kind& transfer = TransferOf<Kind>(info);
    const StaticTransferFieldInfo& field = arguments.info;
    const Converter_SimpleNativeClass<T> converter = {field.targetClass};
    const ScriptArrayView view = GetScriptArray(field, info.object);
    ScriptNativeClassVector<T> elements;
    if (view.count > 0 && NativeClassKind<Kind>::ConvertsFromScript(transfer))
    {
        // One native element per script element; a null element gives the default value and
        // stays null in the script array.
        elements.resize((size_t)view.count);
        for (size_t i = 0; i < elements.size(); ++i)
            if (const T* source = Converter_SimpleNativeClass<T>::NativeOf(mono_array_get(view.array, MonoObject*, i)))
                elements[i].value = *source;
    }
    const ArrayReadFailure<Kind> failure(transfer);
    TransferNativeArrayElements(transfer, elements, field);
    if (info.object.data == nullptr || !NativeClassKind<Kind>::ConvertsToScript(transfer) || failure.Failed())
        return;
    // The same array (and its objects) when the count is unchanged, else a new one.
    MonoArray* array = PrepareScriptArray(field, info.object, view, elements.size());
    for (size_t i = 0; array != nullptr && i < elements.size(); ++i)
    {
        MonoObject* object = mono_array_get(array, MonoObject*, i);
        converter.NativeToScripting(elements[i].value, object);
        mono_array_setref(array, i, object);
    }
    for (size_t i = 0; array != nullptr && i < elements.size(); ++i)
        ScriptNativeClassAfterRead<T>::Run(mono_array_get(array, MonoObject*, i));
}

// The classes, in the order of ScriptFieldFunctions::nativeClass.
#define OSTRA_SCRIPT_NATIVE_CLASSES(X)                                                                                 \
    X(0, AnimationCurveTpl<float>)                                                                                     \
    X(1, GradientNEW)                                                                                                  \
    X(2, RectOffset)

template<class Kind>
void AddNativeClassScriptFunctions(ScriptFieldFunctions& functions)
{
#define OSTRA_SCRIPT_NATIVE_CLASS_ENTRY(index, T)                                                                      \
    functions.nativeClass[index] = &TransferNativeClassField<Kind, T>;                                                 \
    functions.nativeClassArray[index] = &TransferNativeClassArrayField<Kind, T>;
    OSTRA_SCRIPT_NATIVE_CLASSES(OSTRA_SCRIPT_NATIVE_CLASS_ENTRY)
#undef OSTRA_SCRIPT_NATIVE_CLASS_ENTRY
}
} // namespace ScriptFieldTransferDetail
