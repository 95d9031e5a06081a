/*
 * Wraps the Mono embedding API in free functions that the engine calls for strings, arrays,
 * objects, classes, methods and exceptions. Objects, arrays and strings are created in the calling
 * thread's current domain, so a thread has to be attached before it uses them. Invocations collect
 * a managed exception in an out slot, whereas the Raise functions throw one into managed code and
 * don't return, which skips the C++ destructors of the frames they leave. For error reports,
 * scripting_stack_trace_info_for asks managed code for the message and raw trace, has
 * PostprocessStacktrace shorten the trace, and lets ExceptionToLineAndPath choose the file and
 * line to show.
 */
#include "Runtime/Mono/ScriptingAPI.h"

#include <stdarg.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define OSTRA_SCRIPTING_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OSTRA_SCRIPTING_ASAN 1
#endif
#endif
#if defined(OSTRA_SCRIPTING_ASAN)
#include <sanitizer/asan_interface.h>
#endif

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoExtensions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMethodFilter.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"

namespace
{
// Limit for one formatted text, terminator included: a longer message is cut to 5119 bytes.
const int kRaiseBufferSize = 5120;
// Longest string, in UTF-16 units, that MonoStringToCpp tries to convert on the stack before it
// falls back to the runtime's converter.
const int kFastStringUnits = 256;
// Atomic, so that the id can be read and incremented from different threads without a lock.
std::atomic<int> s_DomainUniqueId(0);

// Consumes args: the caller pairs va_start and va_end around the call and must not read args again
// afterwards.
std::string FormatV(const char* format, va_list args)
{
    char buffer[kRaiseBufferSize];
    // vsnprintf writes at most the buffer's size and ends the text with a terminator, so an
    // overlong message is shortened and not written past the end.
    vsnprintf(buffer, sizeof(buffer), format, args);
    return buffer;
}

// The runtime unwinds the native frames without returning through them: under AddressSanitizer
// their stack shadow is cleared first, or the next frames there would be reported.
[[noreturn]] void RaiseExceptionObject(MonoException* exception)
{
#if defined(OSTRA_SCRIPTING_ASAN)
    __asan_handle_no_return();
#endif
    // Control leaves through the runtime's unwinder here. Anything in the calling frames that
    // needs a destructor, such as a std::string or a lock, must be gone before this point.
    mono_raise_exception(exception);
    __builtin_unreachable();
}

[[noreturn]] void RaiseNamed(MonoImage* image, const char* nameSpace, const char* className, const std::string& text)
{
    RaiseExceptionObject(mono_exception_from_name_msg(image, nameSpace, className, text.c_str()));
}

// Looks only at methods declared by klass itself, not at inherited ones, and returns the first
// match in the runtime's order. A negative parameterCount accepts any number of parameters, so an
// overloaded name should be asked for with an exact count.
MonoMethod* FirstMethodNamed(MonoClass* klass, const char* name, int parameterCount)
{
    // A null iterator starts the enumeration. Mono keeps its position in it, so the same variable
    // has to be passed to each call until null comes back.
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        if (strcmp(mono_method_get_name(method), name) != 0)
            continue;
        MonoMethodSignature* signature = mono_method_signature(method);
        if (signature && (parameterCount < 0 || (int)mono_signature_get_param_count(signature) == parameterCount))
            return method;
    }
    return nullptr;
}
} // namespace

// Unlike IsCurrentThreadAttachedToScripting, this logs an error when the answer is no. Use it as a
// guard before running managed code, where an unattached thread is a mistake of the caller.
bool CheckCurrentThreadAttachedToScripting()
{
    if (IsCurrentThreadAttachedToScripting())
        return true;
    // Logged without a stack trace, because collecting a managed one would need the attachment
    // that this thread lacks.
    DebugStringToFile("Thread is not attached to scripting runtime", 0, __FILE__, __LINE__,
                      kLogModeError | kLogModeNoStacktrace);
    return false;
}

// ---- Strings

int ICallString::Length() const
{
    // Counts UTF-16 units, not characters: one emoji outside the basic plane counts as 2.
    return mono_string_length(m_String);
}

std::string ICallString::AsUTF8() const
{
    return MonoStringToCpp(m_String);
}

// Points into the managed string itself. The pointer is good only while that string is alive and
// stays in place, and managed strings are immutable, so nothing may be written through it.
const mono_unichar2* ICallString::GetRawCharBuffer() const
{
    return mono_string_chars(m_String);
}

void ICallString::Clear()
{
    // Swaps the held reference for a new empty string. The managed string held before is unchanged
    // for whoever else refers to it.
    m_String = MonoStringNew("");
}

bool IsUtf16InAsciiRange(const mono_unichar2* units, int count)
{
    for (int i = 0; i < count; ++i)
        if (units[i] > 127)
            return false;
    return true;
}

// Tests and copies in one pass. On false, destination already holds the units before the first
// non-ASCII one, so its content must be discarded. No terminator is written, and destination needs
// room for count chars.
bool FastTestAndConvertUtf16ToAscii(char* destination, const mono_unichar2* units, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (units[i] > 127)
            return false;
        destination[i] = (char)units[i];
    }
    return true;
}

// Drops the high byte of each unit without a test, so U+0141 would come out as 0x41, the letter A.
// Text that may hold anything above 127 should go through IsUtf16InAsciiRange or
// FastTestAndConvertUtf16ToAscii first.
void fastUtf16ToAscii(char* destination, const mono_unichar2* units, int count)
{
    for (int i = 0; i < count; ++i)
        destination[i] = (char)(units[i] & 0xFF);
}

// Short ASCII strings take a path without a runtime allocation, the rest go through Mono's UTF-8
// converter. A null string gives an empty result, so callers can't tell null from empty.
std::string MonoStringToCpp(MonoString* string)
{
    if (!string)
        return std::string();
    const int length = mono_string_length(string);
    // The test keeps the copy inside the stack buffer: 256 units just fit, 257 go straight to the
    // converter.
    if (length <= kFastStringUnits)
    {
        char buffer[kFastStringUnits];
        // One unit above 127 is enough to leave this path: for "café" the é is 233, the copy stops
        // there, and the whole string is converted again below.
        if (FastTestAndConvertUtf16ToAscii(buffer, mono_string_chars(string), length))
            return std::string(buffer, (size_t)length);
    }
    char* text = mono_string_to_utf8(string);
    std::string result = text ? text : "";
    // The converter's buffer belongs to the caller and was allocated by the runtime, so it goes
    // back through mono_free once the text is copied.
    mono_free(text);
    return result;
}

// For objects whose type isn't known: the class is checked before the cast, and null or anything
// but a System.String gives an empty result.
std::string MonoStringToCppChecked(MonoObject* object)
{
    if (!object || mono_type_get_type(mono_class_get_type(mono_object_get_class(object))) != MONO_TYPE_STRING)
        return std::string();
    char* text = mono_string_to_utf8((MonoString*)object);
    std::string result = text ? text : "";
    mono_free(text);
    return result;
}

// Accepts null as an empty text. If the runtime returns no string for the given bytes, an empty
// string is created in its place, so callers normally get an object they can pass on.
MonoString* MonoStringNew(const char* text)
{
    MonoString* string = mono_string_new_wrapper(text ? text : "");
    return string ? string : mono_string_new_wrapper("");
}

// Passes the size along, so the text isn't measured again.
MonoString* MonoStringNew(const std::string& text)
{
    return MonoStringNewLength(text.data(), (int)text.size());
}

// Expects zero-terminated UTF-16, since no length is passed. Null, or a failed creation, ends in
// an empty string.
MonoString* MonoStringNewUTF16(const mono_unichar2* text)
{
    MonoString* string = text ? mono_string_from_utf16(const_cast<mono_unichar2*>(text)) : nullptr;
    return string ? string : MonoStringNew("");
}

// The length is in bytes of UTF-8, not characters, and bytes needs no terminator: "é" has length
// 2.
MonoString* MonoStringNewLength(const char* bytes, int length)
{
    MonoString* string = mono_string_new_len(mono_domain_get(), bytes, (unsigned)length);
    return string ? string : MonoStringNew("");
}

// Formats like printf, within the length limit of FormatV. Text from outside belongs in an
// argument and not in format, where its percent signs would be read as conversions.
MonoString* MonoStringFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    return MonoStringNew(text.c_str());
}

const mono_unichar2* scripting_string_chars(MonoString* string)
{
    return mono_string_chars(string);
}

// ---- Arrays

MonoArray* scripting_array_new(MonoClass* elementClass, size_t, size_t count)
{
    // The unnamed parameter is an element size that Mono doesn't need: it derives the size from
    // elementClass. Elements start out zeroed, which means null for references.
    return mono_array_new(mono_domain_get(), elementClass, (uintptr_t)count);
}

MonoArray* scripting_array_new_2d(MonoClass* elementClass, size_t, size_t d0, size_t d1)
{
    // One length per dimension, in the order of the C# declaration: d0 = 2 and d1 = 3 gives new
    // T[2, 3]. The null passed for the lower bounds makes both dimensions start at 0.
    uintptr_t lengths[2] = {(uintptr_t)d0, (uintptr_t)d1};
    return mono_array_new_full(mono_domain_get(), mono_array_class_get(elementClass, 2), lengths, nullptr);
}

MonoArray* scripting_array_new_3d(MonoClass* elementClass, size_t, size_t d0, size_t d1, size_t d2)
{
    uintptr_t lengths[3] = {(uintptr_t)d0, (uintptr_t)d1, (uintptr_t)d2};
    return mono_array_new_full(mono_domain_get(), mono_array_class_get(elementClass, 3), lengths, nullptr);
}

// Plain address arithmetic: the caller must keep index below the array's length and pass the real
// element size, as scripting_array_element_size reports it. With 12-byte elements, index 3 is 36
// bytes past the first. References must not be stored through this pointer without a write
// barrier.
void* scripting_array_element_ptr(MonoArray* array, size_t index, size_t elementSize)
{
    return mono_array_addr_with_size(array, (int)elementSize, (uintptr_t)index);
}

// Gives the total over all dimensions, so a 2 by 3 array reports 6. The array must not be null;
// scripting_array_length_safe takes null as an empty one.
size_t scripting_array_length(MonoArray* array)
{
    return mono_array_length(array);
}

size_t scripting_array_length_safe(MonoArray* array)
{
    return array ? mono_array_length(array) : 0;
}

// Takes the class of the array, while scripting_class_array_element_size takes the class of its
// elements. For a T[] the first wants T[] and the second wants T.
int scripting_array_element_size(MonoClass* arrayClass)
{
    return mono_array_element_size(arrayClass);
}

int scripting_class_array_element_size(MonoClass* elementClass)
{
    return mono_class_array_element_size(elementClass);
}

// Rank counts dimensions: 1 gives the class of T[], 2 that of T[,].
MonoClass* scripting_array_class_get(MonoClass* elementClass, int rank)
{
    return mono_array_class_get(elementClass, (uint32_t)rank);
}

namespace Scripting
{
void SetScriptingArrayObjectElementImpl(MonoArray* array, size_t index, MonoObject* object)
{
    // Stored through mono_array_setref so that the garbage collector's write barrier sees the new
    // reference. A plain pointer write could let a generational collection miss the object.
    // Neither the index nor the object's type is checked against the array here.
    mono_array_setref(array, index, object);
}

void SetScriptingArrayStringElementImpl(MonoArray* array, size_t index, MonoString* string)
{
    mono_array_setref(array, index, string);
}

void SetScriptingArrayTypeElementImpl(MonoArray* array, size_t index, MonoObject* typeObject)
{
    mono_array_setref(array, index, typeObject);
}

// Returns the slot's address, not the object. Reading through it is fine, but a write would bypass
// the barrier that SetScriptingArrayObjectElementImpl goes through.
MonoObject** GetScriptingArrayObjectElementImpl(MonoArray* array, size_t index)
{
    return (MonoObject**)mono_array_addr_with_size(array, sizeof(MonoObject*), (uintptr_t)index);
}

MonoString** GetScriptingArrayStringElementImpl(MonoArray* array, size_t index)
{
    return (MonoString**)mono_array_addr_with_size(array, sizeof(MonoString*), (uintptr_t)index);
}

// Address of element 0, for walking the references in sequence. For an empty array it points at no
// element and must not be read.
MonoObject** GetScriptingArrayObjectStartImpl(MonoArray* array)
{
    return GetScriptingArrayObjectElementImpl(array, 0);
}

MonoString** GetScriptingArrayStringStartImpl(MonoArray* array)
{
    return GetScriptingArrayStringElementImpl(array, 0);
}

MonoObject* GetScriptingArrayObjectElementNoRefImpl(MonoArray* array, size_t index)
{
    return *GetScriptingArrayObjectElementImpl(array, index);
}

MonoString* GetScriptingArrayStringElementNoRefImpl(MonoArray* array, size_t index)
{
    return *GetScriptingArrayStringElementImpl(array, index);
}

// System.Type instances are ordinary references in the array, so the object accessor serves for
// them as well.
MonoObject* GetScriptingArrayTypeElementNoRefImpl(MonoArray* array, size_t index)
{
    return *GetScriptingArrayObjectElementImpl(array, index);
}
} // namespace Scripting

// ---- Objects

MonoObject* scripting_object_new(MonoClass* klass)
{
    return klass ? mono_object_new(mono_domain_get(), klass) : nullptr;
}

// Finds the parameterless constructor declared by the object's own class and runs it. A class
// without one is left as allocated, with no exception set, so a null exception doesn't prove that
// a constructor ran.
void mono_runtime_object_init_exception(MonoObject* object, MonoException** exception)
{
    MonoException* ignored = nullptr;
    // With a null slot, mono_runtime_invoke would let a managed exception unwind through the
    // native callers. The local slot catches it even when the caller doesn't want to see it.
    if (!exception)
        exception = &ignored;
    *exception = nullptr;
    if (!object)
        return;
    MonoClass* klass = mono_object_get_class(object);
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        MonoMethodSignature* signature = mono_method_signature(method);
        // A signature fails to load when, for instance, a parameter's type can't be resolved. That
        // method is reported and skipped, and the search goes on, since the wanted constructor may
        // still follow.
        if (!signature)
        {
            std::string text = std::string("Error looking up signature for method ") + mono_class_get_name(klass) + "." +
                               mono_method_get_name(method);
            DebugStringToFile(text, 0, __FILE__, __LINE__, kLogModeError);
            continue;
        }
        // The name has to be compared as well as the count: the static constructor, .cctor, takes
        // no parameters either.
        if (strcmp(mono_method_get_name(method), ".ctor") != 0 || mono_signature_get_param_count(signature) != 0)
            continue;
        if (!CheckCurrentThreadAttachedToScripting())
            return;
        mono_runtime_invoke(method, object, nullptr, (MonoObject**)exception);
        return;
    }
}

// For callers with no way to handle a constructor's failure: the exception goes to the log and the
// object stays in use, possibly half initialised.
void mono_runtime_object_init_log_exception(MonoObject* object)
{
    if (!object)
        return;
    MonoException* exception = nullptr;
    mono_runtime_object_init_exception(object, &exception);
    if (exception)
        Scripting::LogException(exception, 0, nullptr);
}

namespace Scripting
{
void RuntimeObjectInitLogException(MonoObject* object)
{
    mono_runtime_object_init_log_exception(object);
}

// Only the cachedPtr of the layout is written to the wrapper.
void SetReferenceDataOnScriptingWrapper(MonoObject* wrapper, const OstraEngineObjectMemoryLayout& layout)
{
    SetCachedPtrOnScriptingWrapper(wrapper, layout.cachedPtr);
}
} // namespace Scripting

// Gives the caller no exception to inspect, unlike mono_runtime_object_init_exception. Null
// objects and unattached threads are skipped.
void scripting_object_init(MonoObject* object)
{
    if (object && CheckCurrentThreadAttachedToScripting())
        mono_runtime_object_init(object);
}

// Runs no constructor. The object returned may not be the one allocated here, because an engine
// object that already has a wrapper keeps it, so callers must use the return value. With a null
// engineObject the wrapper comes back unconnected.
MonoObject* scripting_ostra_engine_object_new(MonoClass* klass, Object* engineObject)
{
    MonoObject* wrapper = scripting_object_new(klass);
    if (!wrapper || !engineObject)
        return wrapper;
    return Scripting::ConnectScriptingWrapperToObject(wrapper, engineObject);
}

// Connects first and constructs second, so the constructor already sees the native object behind
// its wrapper.
MonoObject* scripting_ostra_engine_object_new_and_invoke_default_constructor(MonoClass* klass, Object* engineObject,
                                                                            MonoException** exception)
{
    if (exception)
        *exception = nullptr;
    MonoObject* fresh = scripting_object_new(klass);
    if (!fresh)
        return nullptr;
    MonoObject* wrapper = engineObject ? Scripting::ConnectScriptingWrapperToObject(fresh, engineObject) : fresh;
    // An object that already had a wrapper keeps it, and that one was constructed long ago.
    if (wrapper == fresh)
        mono_runtime_object_init_exception(wrapper, exception);
    return wrapper;
}

size_t scripting_object_get_size(MonoObject* object)
{
    return object ? (size_t)mono_object_get_size(object) : 0;
}

// The object is returned even when its constructor threw, so callers have to look at exception and
// not only at the result. Null comes back only when nothing could be allocated.
MonoObject* scripting_object_new_and_invoke_default_constructor(MonoClass* klass, MonoException** exception)
{
    if (exception)
        *exception = nullptr;
    MonoObject* object = scripting_object_new(klass);
    if (object)
        mono_runtime_object_init_exception(object, exception);
    return object;
}

// Copies the value into a new heap object. Later changes to the memory behind value don't reach
// the box.
MonoObject* scripting_value_box(MonoClass* klass, void* value)
{
    return mono_value_box(mono_domain_get(), klass, value);
}

// Returns the address of the data inside the box, not a copy. It must not outlive the object, and
// object has to be a boxed value type.
void* scripting_object_unbox(MonoObject* object)
{
    return mono_object_unbox(object);
}

MonoClass* scripting_object_get_class(MonoObject* object)
{
    return mono_object_get_class(object);
}

// Resolves the override that the object's actual class provides. It is needed before
// scripting_method_invoke when a virtual call is meant, because an invocation runs exactly the
// method it is given.
ScriptingMethodMono scripting_object_get_virtual_method(MonoObject* object, const ScriptingMethodMono& method)
{
    return scripting_produce_method_from_backend(mono_object_get_virtual_method(object, method.method));
}

// Follows Mono's convention for value: the address of the data for a value type field, but the
// object pointer itself for a reference field. Returns false only when the field isn't found.
bool MonoSetObjectField(MonoObject* object, const char* fieldName, void* value)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), fieldName);
    if (!field)
        return false;
    mono_field_set_value(object, field, value);
    return true;
}

// False stands for null and for any type other than System.Boolean as well as for a boxed false.
bool MonoObjectToBool(MonoObject* object)
{
    if (!object || mono_type_get_type(mono_class_get_type(mono_object_get_class(object))) != MONO_TYPE_BOOLEAN)
        return false;
    return *(const uint8_t*)mono_object_unbox(object) != 0;
}

// Only a boxed System.Int32 is read. Null and other types, a boxed long or enum included, give -1,
// which can't be told apart from a boxed -1.
int MonoObjectToInt(MonoObject* object)
{
    if (!object || mono_type_get_type(mono_class_get_type(mono_object_get_class(object))) != MONO_TYPE_I4)
        return -1;
    return *(const int32_t*)mono_object_unbox(object);
}

// Gives the System.Type object, the managed counterpart of typeof;
// scripting_class_from_systemtypeinstance goes the other way.
MonoObject* mono_class_get_object(MonoClass* klass)
{
    if (!klass)
        return nullptr;
    MonoType* type = mono_class_get_type(klass);
    return type ? (MonoObject*)mono_type_get_object(mono_domain_get(), type) : nullptr;
}

MonoMethod* mono_reflection_method_get_method(MonoObject* reflectionMethod)
{
    if (!reflectionMethod)
        return nullptr;
    // The handle is what the method object's MethodHandle.Value reads; the runtime keeps the field
    // layout of its reflection objects to itself.
    MonoClass* klass = mono_object_get_class(reflectionMethod);
    MonoClassField* field = nullptr;
    // The field may be declared by a base of the reflection object's class, so the search climbs
    // until a class yields it or the parents run out.
    for (MonoClass* current = klass; current && !field; current = mono_class_get_parent(current))
        field = mono_class_get_field_from_name(current, "mhandle");
    if (!field)
        return nullptr;
    MonoMethod* method = nullptr;
    // The field holds a native pointer, so its value is copied straight into method. Null here
    // means that the object carries no handle.
    mono_field_get_value(reflectionMethod, field, &method);
    return method;
}

// The cast isn't checked: typeObject must really be a System.Type instance, or null.
MonoClass* scripting_class_from_systemtypeinstance(MonoObject* typeObject)
{
    if (!typeObject)
        return nullptr;
    MonoType* type = mono_reflection_type_get_type((MonoReflectionType*)typeObject);
    return type ? mono_class_from_mono_type(type) : nullptr;
}

// A strong, pinned handle: the object is neither collected nor moved until scripting_gchandle_free
// is called. Each handle must be freed once, or its object stays in memory.
uint32_t scripting_gchandle_new(MonoObject* object)
{
    return mono_gchandle_new(object, true);
}

// Doesn't keep the object alive. The second argument makes the handle track resurrection, so it
// can still reach the object while its finalizer is pending. The handle itself must be freed like
// a strong one.
uint32_t scripting_gchandle_weak_new(MonoObject* object)
{
    return mono_gchandle_new_weakref(object, true);
}

void scripting_gchandle_free(uint32_t handle)
{
    mono_gchandle_free(handle);
}

// For a weak handle the result turns null once the object has been collected, so test it after
// each call.
MonoObject* scripting_gchandle_get_target(uint32_t handle)
{
    return mono_gchandle_get_target(handle);
}

int scripting_gc_maxgeneration()
{
    return mono_gc_max_generation();
}

// Through the class library's own GC.Collect: started from native code outside managed code, a
// collection of this runtime build aborts on the calling thread's state.
void scripting_gc_collect(int generation)
{
    MonoClass* gc = mono_class_from_name(mono_get_corlib(), "System", "GC");
    MonoMethod* collect = gc ? mono_class_get_method_from_name(gc, "Collect", 1) : nullptr;
    if (collect == nullptr)
        return;
    // Value type arguments are passed to an invocation by address, hence the pointer to
    // generation.
    void* arguments[] = {&generation};
    // An exception from the collection is caught here and dropped, so that it doesn't unwind into
    // native code.
    MonoObject* exception = nullptr;
    mono_runtime_invoke(collect, nullptr, arguments, &exception);
}

int64_t scripting_gc_get_used_size()
{
    return mono_gc_get_used_size();
}

int64_t scripting_gc_get_heap_size()
{
    return mono_gc_get_heap_size();
}

// ---- Classes and methods

MonoClass* scripting_class_from_name(MonoImage* image, const char* nameSpace, const char* name)
{
    return image && nameSpace && name ? mono_class_from_name(image, nameSpace, name) : nullptr;
}

bool scripting_class_is_valuetype(MonoClass* klass)
{
    return klass && mono_class_is_valuetype(klass);
}

int scripting_class_instance_size(MonoClass* klass)
{
    return klass ? mono_class_instance_size(klass) : 0;
}

bool scripting_class_is_enum(MonoClass* klass)
{
    return klass && mono_class_is_enum(klass);
}

uint32_t scripting_class_get_flags(MonoClass* klass)
{
    return klass ? mono_class_get_flags(klass) : 0;
}

MonoImage* scripting_class_get_image(MonoClass* klass)
{
    return klass ? mono_class_get_image(klass) : nullptr;
}

MonoType* scripting_class_get_type(MonoClass* klass)
{
    return klass ? mono_class_get_type(klass) : nullptr;
}

// Gives the integer class behind an enum, for instance System.Byte for an enum declared as byte.
// Any other class gives null.
MonoClass* scripting_class_enum_basetype(MonoClass* klass)
{
    if (!klass || !mono_class_is_enum(klass))
        return nullptr;
    MonoType* type = mono_class_enum_basetype(klass);
    return type ? mono_class_from_mono_type(type) : nullptr;
}

// The name belongs to the runtime and must not be freed, in contrast to the buffer that
// scripting_type_get_name receives.
const char* scripting_class_get_name(MonoClass* klass)
{
    return klass ? mono_class_get_name(klass) : nullptr;
}

const char* scripting_class_get_namespace(MonoClass* klass)
{
    return klass ? mono_class_get_namespace(klass) : nullptr;
}

MonoClass* scripting_class_get_parent(MonoClass* klass)
{
    return klass ? mono_class_get_parent(klass) : nullptr;
}

MonoClassField* scripting_class_get_field_from_name(MonoClass* klass, const char* name)
{
    return klass && name ? mono_class_get_field_from_name(klass, name) : nullptr;
}

MonoClass* scripting_class_get_declaring_type(MonoClass* klass)
{
    return klass ? mono_class_get_nesting_type(klass) : nullptr;
}

MonoImage* scripting_get_corlib()
{
    return mono_get_corlib();
}

MonoClass* scripting_class_from_type(MonoType* type)
{
    return type ? mono_class_from_mono_type(type) : nullptr;
}

int scripting_type_get_type(MonoType* type)
{
    return type ? mono_type_get_type(type) : 0;
}

std::string scripting_type_get_name(MonoType* type)
{
    char* name = type ? mono_type_get_name(type) : nullptr;
    std::string result = name ? name : "";
    // mono_type_get_name allocates its result, so it is freed after the copy. With a null type
    // nothing was allocated and the call does nothing.
    mono_free(name);
    return result;
}

MonoClass* scripting_type_get_class_or_element_class(MonoType* type)
{
    return type ? mono_type_get_class(type) : nullptr;
}

// The offset includes the object header, even for a field of a value type; StructFieldOffset
// subtracts it. A null field gives 0.
int scripting_field_get_offset(MonoClassField* field)
{
    return field ? (int)mono_field_get_offset(field) : 0;
}

const char* scripting_field_get_name(MonoClassField* field)
{
    return field ? mono_field_get_name(field) : nullptr;
}

MonoType* scripting_field_get_type(MonoClassField* field)
{
    return field ? mono_field_get_type(field) : nullptr;
}

uint32_t scripting_field_get_flags(MonoClassField* field)
{
    return field ? mono_field_get_flags(field) : 0;
}

MonoClass* scripting_field_get_parent(MonoClassField* field)
{
    return field ? mono_field_get_parent(field) : nullptr;
}

const char* scripting_method_get_name(const ScriptingMethodMono& method)
{
    return method.method ? mono_method_get_name(method.method) : nullptr;
}

MonoClass* scripting_method_get_class(const ScriptingMethodMono& method)
{
    return method.method ? mono_method_get_class(method.method) : nullptr;
}

MonoDomain* scripting_domain_get()
{
    return mono_domain_get();
}

// Null for an unattached thread, which spares callers a separate test and writes nothing to the
// log.
MonoThread* scripting_thread_current()
{
    return IsCurrentThreadAttachedToScripting() ? mono_thread_current() : nullptr;
}

MonoThread* scripting_thread_attach(MonoDomain* domain)
{
    return domain ? AttachThreadToScriptingRuntime(domain) : nullptr;
}

// The thread must not touch managed objects after this unless it is attached again.
void scripting_thread_detach(MonoThread* thread)
{
    if (thread)
        mono_thread_detach(thread);
}

bool scripting_is_debugger_attached()
{
    return mono_is_debugger_attached() != 0;
}

// Doesn't return. A null exception is replaced by a NullReferenceException, so something is raised
// in either case.
void scripting_raise_exception(MonoException* exception)
{
    RaiseExceptionObject(exception ? exception : mono_get_exception_null_reference());
}

// Runs exactly the given method, without virtual dispatch. A null result can mean a void method, a
// returned null, an exception, a null method or an unattached thread. Pass exception to detect a
// throw, and note that the last two leave it null as well. The unnamed bool has no effect.
MonoObject* scripting_method_invoke(const ScriptingMethodMono& method, MonoObject* object, ScriptingArguments& arguments,
                                    MonoException** exception, bool)
{
    if (exception)
        *exception = nullptr;
    if (method.IsNull() || !CheckCurrentThreadAttachedToScripting())
        return nullptr;
    // The slot is passed even if the caller gave none, because an exception without a slot would
    // unwind through native frames. Without an exception parameter it is dropped here.
    MonoObject* thrown = nullptr;
    MonoObject* result = mono_runtime_invoke(method.method, object, arguments.InMonoFormat(), &thrown);
    if (exception)
        *exception = (MonoException*)thrown;
    // After a throw the result has no meaning, so it is replaced by null.
    return thrown ? nullptr : result;
}

MonoObject* scripting_method_invoke_no_args(const ScriptingMethodMono& method, MonoObject* object,
                                            MonoException** exception)
{
    if (exception)
        *exception = nullptr;
    if (method.IsNull() || !CheckCurrentThreadAttachedToScripting())
        return nullptr;
    MonoObject* thrown = nullptr;
    MonoObject* result = mono_runtime_invoke(method.method, object, nullptr, &thrown);
    if (exception)
        *exception = (MonoException*)thrown;
    return thrown ? nullptr : result;
}

bool scripting_class_is_abstract(MonoClass* klass)
{
    return klass && mono_ostra_class_is_abstract(klass);
}

bool scripting_class_is_interface(MonoClass* klass)
{
    return klass && mono_ostra_class_is_interface(klass);
}

bool scripting_class_is_generic(MonoClass* klass)
{
    return klass && mono_ostra_class_is_generic(klass);
}

bool scripting_class_is_inflated(MonoClass* klass)
{
    return klass && mono_ostra_class_is_inflated(klass);
}

// The last argument makes interfaces count too: a class that implements IDisposable passes for it
// here, but not in scripting_class_has_parent, which follows base classes only.
bool scripting_class_is_subclass_of(MonoClass* klass, MonoClass* parent)
{
    return klass && parent && mono_class_is_subclass_of(klass, parent, true) != 0;
}

bool scripting_class_has_parent(MonoClass* klass, MonoClass* parent)
{
    return klass && parent && mono_class_is_subclass_of(klass, parent, false) != 0;
}

bool scripting_class_has_attribute(MonoClass* klass, MonoClass* attribute)
{
    if (!klass || !attribute)
        return false;
    // Null means that no attributes were found. Otherwise the block is allocated for the caller
    // and has to be freed after the lookup, on each path.
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_class(klass);
    if (!attributes)
        return false;
    const bool has = mono_custom_attrs_has_attr(attributes, attribute) != 0;
    mono_custom_attrs_free(attributes);
    return has;
}

bool scripting_method_has_attribute(const ScriptingMethodMono& method, MonoClass* attribute)
{
    if (method.IsNull() || !attribute)
        return false;
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_method(method.method);
    if (!attributes)
        return false;
    const bool has = mono_custom_attrs_has_attr(attributes, attribute) != 0;
    mono_custom_attrs_free(attributes);
    return has;
}

const char* scripting_class_get_assemblyname(MonoClass* klass)
{
    return klass ? mono_image_get_name(mono_class_get_image(klass)) : nullptr;
}

// Builds the engine's method handle, which also records whether the method is an instance one.
// That needs the signature; when it can't be loaded the result is a null method, to be tested with
// IsNull, and the failure is logged.
ScriptingMethodMono scripting_produce_method_from_backend(MonoMethod* method)
{
    if (!method)
        return ScriptingMethodMono();
    MonoMethodSignature* signature = mono_method_signature(method);
    if (!signature)
    {
        // The runtime keeps its loader error to itself (it prints it as a warning); log the failed
        // load as an exception that names the method.
        std::string text = std::string("The signature of method ") + mono_class_get_name(mono_method_get_class(method)) +
                           "." + mono_method_get_name(method) + " could not be loaded";
        // The exception object is only created and logged, not raised, so the caller carries on
        // with the null method.
        MonoException* exception = mono_exception_from_name_msg(mono_get_corlib(), "System", "MissingMethodException",
                                                                 text.c_str());
        if (exception)
            Scripting::LogException(exception, 0, nullptr);
        else
            DebugStringToFile(text, 0, __FILE__, __LINE__, kLogModeError);
        return ScriptingMethodMono();
    }
    return ScriptingMethodMono(method, mono_signature_is_instance(signature) != 0);
}

// Appends to methods without clearing it and covers only what klass declares itself. Methods with
// an unreadable signature are left out silently, so the number added can be lower than the class's
// own count.
void scripting_class_get_methods(MonoClass* klass, std::vector<ScriptingMethodMono>& methods)
{
    if (!klass)
        return;
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        MonoMethodSignature* signature = mono_method_signature(method);
        if (signature)
            methods.push_back(ScriptingMethodMono(method, mono_signature_is_instance(signature) != 0));
    }
}

int scripting_method_get_argument_count(const ScriptingMethodMono& method)
{
    MonoMethodSignature* signature = method.method ? mono_method_signature(method.method) : nullptr;
    return signature ? (int)mono_signature_get_param_count(signature) : 0;
}

MonoType* scripting_method_get_returntype(const ScriptingMethodMono& method)
{
    MonoMethodSignature* signature = method.method ? mono_method_signature(method.method) : nullptr;
    return signature ? mono_signature_get_return_type(signature) : nullptr;
}

// n counts from 0 and leaves out the implicit this. Out of range values give null.
MonoType* scripting_method_get_nth_argumenttype(const ScriptingMethodMono& method, int n)
{
    MonoMethodSignature* signature = method.method ? mono_method_signature(method.method) : nullptr;
    if (!signature || n < 0 || n >= (int)mono_signature_get_param_count(signature))
        return nullptr;
    void* iterator = nullptr;
    MonoType* type = nullptr;
    // The parameters can only be walked in order, so reaching index 2 takes three calls, and the
    // last type fetched is the answer.
    for (int i = 0; i <= n; ++i)
        type = mono_signature_get_params(signature, &iterator);
    return type;
}

// Searches klass first and then its bases, so a method declared in a derived class hides one of
// the same name higher up if both fit. Within one class the first fit wins. An argumentCount of -1
// accepts any count, which leaves the choice between overloads to the runtime's order.
ScriptingMethodMono scripting_class_get_method_from_name_filter(MonoClass* klass, const char* name, int argumentCount,
                                                                int filter)
{
    if (!name)
        return ScriptingMethodMono();
    for (MonoClass* current = klass; current; current = mono_class_get_parent(current))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(current, &iterator))
        {
            const char* methodName = mono_method_get_name(method);
            // Comparing the first character rejects most names without a call to strcmp, which
            // matters because the whole hierarchy may be walked.
            if (methodName[0] != name[0] || strcmp(methodName, name) != 0)
                continue;
            MonoMethodSignature* signature = mono_method_signature(method);
            if (!signature)
                continue;
            const int count = (int)mono_signature_get_param_count(signature);
            if (argumentCount != -1 && count != argumentCount)
                continue;
            // An open generic definition such as Get<T>() has no concrete type arguments and can't
            // be invoked, so the search passes over it. A version with its arguments filled in is
            // accepted.
            if (ostra_mono_method_is_generic(method) && !ostra_mono_method_is_inflated(method))
                continue;
            if (ScriptingMethodFiltering::FilterOnSignature(filter) &&
                !ScriptingMethodFiltering::MethodDescriptionMatchesSearchFilter(
                    filter, mono_signature_is_instance(signature) != 0, count))
                continue;
            return scripting_produce_method_from_backend(method);
        }
        // Tested after the class was searched, so with this flag klass itself is still covered and
        // only its bases are left out.
        if (filter & ScriptingMethodFiltering::kOwnClassOnly)
            break;
    }
    return ScriptingMethodMono();
}

ScriptingMethodMono scripting_class_get_method_from_name(MonoClass* klass, const char* name, int argumentCount)
{
    return scripting_class_get_method_from_name_filter(klass, name, argumentCount, 0);
}

// The parameters run from assembly to name, while the manager takes them in the opposite order.
// Both are plain C strings, so the compiler wouldn't notice a swap.
MonoClass* scripting_class_from_fullname(const char* assembly, const char* nameSpace, const char* name)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->GetMonoClassWithAssemblyName(name, nameSpace, assembly) : nullptr;
}

// Packs everything into the class's one user data word: bit 0 marks it as set, bit 1 is the sealed
// flag, and the id sits above them. Id 114, sealed, gives 456 + 1 + 2 = 459. The shift leaves 30
// bits for the id.
void scripting_class_set_ostraclassinformation(MonoClass* klass, int classID, bool isSealed)
{
    mono_class_set_userdata(klass, ((uint32_t)classID << 2) | 1u | (isSealed ? 2u : 0u));
}

// Returns false for a null or unmarked class and then leaves both outputs untouched, so callers
// must check the result before reading them.
bool scripting_get_ostraclassinformation(MonoClass* klass, int* classID, bool* isSealed)
{
    const uint32_t word = klass ? mono_class_get_userdata(klass) : 0;
    // Bit 0 is set for each marked class, so even id 0 without the sealed flag is stored as 1. A
    // zero word therefore means that nothing was recorded.
    if (word == 0)
        return false;
    *classID = (int)(word >> 2);
    *isSealed = (word & 2u) != 0;
    return true;
}

bool scripting_get_ostraclassinformation_from_systemtypeinstance(MonoObject* typeObject, int* classID, bool* isSealed)
{
    return scripting_get_ostraclassinformation(scripting_class_from_systemtypeinstance(typeObject), classID, isSealed);
}

void scripting_class_get_fields(MonoClass* klass, std::vector<MonoClassField*>& fields)
{
    if (!klass)
        return;
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
        fields.push_back(field);
}

// Finds the place where engine calls expect native data in the managed object: the first
// non-static field that klass declares itself. The offset counts from the start of the object. On
// -1 the caller must not access the field; role only makes the log message clearer.
int scripting_class_first_instance_field_offset(MonoClass* klass, const char* role)
{
    if (!klass)
        return -1;
    const uint32_t kStaticField = 0x10;
    void* iterator = nullptr;
    // Static fields are passed over because their offset refers to the class's static storage and
    // not to an instance.
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
        if ((mono_field_get_flags(field) & kStaticField) == 0)
            return (int)mono_field_get_offset(field);

    // Each class is reported once per process, since this may be asked again and again for the
    // same class. The list is shared by all threads, hence the lock; the successful path above
    // returns without taking it.
    static std::mutex reportedMutex;
    static std::vector<MonoClass*> reported;
    std::lock_guard<std::mutex> guard(reportedMutex);
    if (std::find(reported.begin(), reported.end(), klass) == reported.end())
    {
        reported.push_back(klass);
        DebugStringToFile(std::string("The engine class ") + mono_class_get_namespace(klass) + "." +
                              mono_class_get_name(klass) + " has no instance field for " +
                              (role ? role : "its native data") + "; engine calls through it fail",
                          0, __FILE__, __LINE__, kLogModeError, 0);
    }
    return -1;
}

// Only direct children are appended. A type nested two levels down has to be reached by another
// call on its parent.
void scripting_class_get_nested_types(MonoClass* klass, std::vector<MonoClass*>& types)
{
    if (!klass)
        return;
    void* iterator = nullptr;
    while (MonoClass* nested = mono_class_get_nested_types(klass, &iterator))
        types.push_back(nested);
}

bool scripting_field_has_attribute(MonoClass* klass, MonoClassField* field, MonoClass* attribute)
{
    if (!klass || !field || !attribute)
        return false;
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_field(klass, field);
    if (!attributes)
        return false;
    const bool has = mono_custom_attrs_has_attr(attributes, attribute) != 0;
    mono_custom_attrs_free(attributes);
    return has;
}

// Passes the flags on to the overload that takes an int, so this isn't a recursion. A null field
// counts as not private.
bool IsMonoFieldPrivate(MonoClassField* field)
{
    return field && IsMonoFieldPrivate((int)mono_field_get_flags(field));
}

bool IsMonoFieldProtected(MonoClassField* field)
{
    return field && IsMonoFieldProtected((int)mono_field_get_flags(field));
}

bool IsMonoFieldPublic(MonoClassField* field)
{
    return field && IsMonoFieldPublic((int)mono_field_get_flags(field));
}

MonoClass* FieldTypeOf(MonoClassField* field)
{
    MonoType* type = field ? mono_field_get_type(field) : nullptr;
    return type ? mono_class_from_mono_type(type) : nullptr;
}

MonoClass* GetBuiltinScriptingClass(const char* className, bool optional)
{
    return GetBuiltinScriptingClass(className, "OstraEngine", optional);
}

// Returns null while there is no manager, whatever optional says. A null nameSpace is taken as the
// global one.
MonoClass* GetBuiltinScriptingClass(const char* className, const char* nameSpace, bool optional)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager && className ? manager->GetBuiltinMonoClass(className, nameSpace ? nameSpace : "", optional) : nullptr;
}

namespace Scripting
{
// Instances such as List<int> share the name and image of the generic definition, so one
// comparison covers them all. The image test keeps out a class of the same name from user code. A
// class derived from List doesn't pass.
bool IsSystemCollectionsGenericList(MonoClass* klass)
{
    return klass && mono_class_get_image(klass) == mono_get_corlib() &&
           strcmp(mono_class_get_name(klass), "List`1") == 0;
}

MonoClassField* BackingArrayFieldForListOfT(MonoClass* klass)
{
    if (!IsSystemCollectionsGenericList(klass))
        return nullptr;
    void* iterator = nullptr;
    // Steps over the first declared field; the second one is the array. The field is chosen by
    // position, so this depends on the declaration order in the class library.
    mono_class_get_fields(klass, &iterator);
    return mono_class_get_fields(klass, &iterator);
}

namespace
{
MonoClassField* ListField(MonoObject* list, const char* name)
{
    MonoClass* klass = list != nullptr ? mono_object_get_class(list) : nullptr;
    if (!IsSystemCollectionsGenericList(klass))
        return nullptr;
    return mono_class_get_field_from_name(klass, name);
}
} // namespace

// Returns the array itself, not a copy. It is usually longer than the list: only the elements
// below the list's size count. Null comes back for null and for anything that isn't a List.
MonoArray* ListBackingArray(MonoObject* list)
{
    MonoClass* klass = list != nullptr ? mono_object_get_class(list) : nullptr;
    MonoClassField* items = BackingArrayFieldForListOfT(klass);
    if (items == nullptr)
        return nullptr;
    MonoArray* array = nullptr;
    mono_field_get_value(list, items, &array);
    return array;
}

// Keeps the size between 0 and the capacity, so managed code never indexes past the array: with a
// capacity of 4, a size of 10 becomes 4 and -3 becomes 0. A larger array must therefore be stored
// in the list before this call. Elements are neither cleared nor created.
void SetListSize(MonoObject* list, int size)
{
    MonoClassField* sizeField = ListField(list, "_size");
    if (sizeField == nullptr)
        return;
    const size_t capacity = scripting_array_length_safe(ListBackingArray(list));
    int32_t value = size < 0 ? 0 : size;
    if ((size_t)value > capacity)
        value = (int32_t)capacity;
    mono_field_set_value(list, sizeField, &value);
}

// List enumerators compare this counter at each step. Raising it after a native change makes a
// running foreach throw an InvalidOperationException instead of reading replaced elements.
void IncrementListVersion(MonoObject* list)
{
    MonoClassField* version = ListField(list, "_version");
    if (version == nullptr)
        return;
    int32_t value = 0;
    mono_field_get_value(list, version, &value);
    ++value;
    mono_field_set_value(list, version, &value);
}

int StructFieldOffset(MonoClass* structClass, const char* fieldName)
{
    MonoClassField* field = structClass != nullptr ? mono_class_get_field_from_name(structClass, fieldName) : nullptr;
    if (field == nullptr)
        return -1;
    // Field offsets of a value type count its boxed header.
    return (int)mono_field_get_offset(field) - (int)sizeof(MonoObject);
}

// Replaces the content of a managed list in place. It must be called from managed code, since bad
// input raises managed exceptions. All checks come before the first write, so a refused list is
// left unchanged.
void FillReflectionProbeBlendList(MonoObject* list, Object* const* probes, const float* weights, size_t count)
{
    MonoClass* listClass = list != nullptr ? mono_object_get_class(list) : nullptr;
    MonoClassField* itemsField = BackingArrayFieldForListOfT(listClass);
    MonoClass* infoClass = GetCoreScriptingClasses().reflectionProbeBlendInfo;
    if (itemsField == nullptr || infoClass == nullptr)
        RaiseArgumentNullException("result");
    const int probeOffset = StructFieldOffset(infoClass, "probe");
    const int weightOffset = StructFieldOffset(infoClass, "weight");
    if (probeOffset < 0 || weightOffset < 0)
        RaiseArgumentException("ReflectionProbeBlendInfo has no probe and weight fields");
    MonoArray* items = ListBackingArray(list);
    // Elements are written in the blend info's layout: a list of anything else is refused.
    if (items != nullptr && mono_class_get_element_class(mono_object_get_class((MonoObject*)items)) != infoClass)
        RaiseArgumentException("result must be a list of ReflectionProbeBlendInfo");
    // An array that is large enough is reused, which avoids garbage when the same list is passed
    // repeatedly. Otherwise a new one of exactly count elements takes its place; the old elements
    // aren't copied because all of them are overwritten.
    if (scripting_array_length_safe(items) < count)
    {
        items = scripting_array_new(infoClass, (size_t)mono_class_value_size(infoClass, nullptr), count);
        // The field holds a reference, so the array pointer itself is passed and not its address.
        // SetListSize reads the capacity back from this field, so storing the array later would
        // cut the size to the old capacity.
        mono_field_set_value(list, itemsField, items);
    }
    const size_t elementSize = (size_t)mono_array_element_size(mono_object_get_class((MonoObject*)items));
    for (size_t i = 0; i < count; ++i)
    {
        char* element = static_cast<char*>(scripting_array_element_ptr(items, i, elementSize));
        // The probe is a reference inside a struct on the managed heap, so it needs the write
        // barrier. The weight is plain data and can simply be copied.
        mono_gc_wbarrier_generic_store(element + probeOffset, ScriptingWrapperFor(probes[i]));
        memcpy(element + weightOffset, &weights[i], sizeof(float));
    }
    // The size is published after the elements are filled, and the version is raised last, so that
    // enumerators started earlier notice the change.
    SetListSize(list, (int)count);
    IncrementListVersion(list);
}

std::string ErrorMessageForUnsupportedEnumField(MonoClassField* field)
{
    char* typeName = mono_type_get_name(mono_field_get_type(field));
    std::string text = std::string("Unsupported enum type '") + (typeName ? typeName : "") + "' used for field '" +
                       mono_field_get_name(field) + "' in class '" + mono_class_get_name(mono_field_get_parent(field)) +
                       "'";
    mono_free(typeName);
    return text;
}
} // namespace Scripting

// ---- Raising exceptions

namespace Scripting
{
// The text is freed before the raise: raising unwinds without running this frame's destructors.
#define OSTRA_RAISE_FORMATTED(image, nameSpace, className)                                                             \
    MonoException* raised;                                                                                             \
    {                                                                                                                  \
        va_list args;                                                                                                  \
        va_start(args, format);                                                                                        \
        std::string text = FormatV(format, args);                                                                      \
        va_end(args);                                                                                                  \
        raised = mono_exception_from_name_msg(image, nameSpace, className, text.c_str());                              \
    }                                                                                                                  \
    RaiseExceptionObject(raised)

// Raises OstraEngine.OstraException when the engine's image is loaded, and System.Exception from
// the core library when it isn't, so that an error during startup can still be raised.
void RaiseMonoException(const char* format, ...)
{
    MonoImage* image = GetScriptingEngineImage();
    if (!image)
        image = mono_get_corlib();
    const bool engine = image != mono_get_corlib();
    // The macro reads a parameter called format and starts the variadic arguments after it, so it
    // only fits functions with this signature. It ends in the raise, and nothing placed after it
    // would run.
    OSTRA_RAISE_FORMATTED(image, engine ? "OstraEngine" : "System", engine ? "OstraException" : "Exception");
}

// Looks the class up in the core library only, so exception types from the engine or from user
// assemblies can't be raised through it.
void RaiseManagedException(const char* nameSpace, const char* className, const char* format, ...)
{
    OSTRA_RAISE_FORMATTED(mono_get_corlib(), nameSpace, className);
}

void RaiseNullException(const char* format, ...)
{
    OSTRA_RAISE_FORMATTED(mono_get_corlib(), "System", "NullReferenceException");
}

void RaiseNullExceptionObject(MonoObject*)
{
    RaiseNamed(mono_get_corlib(), "System", "NullReferenceException", "");
}

// Returns normally for a valid pointer. For null it doesn't return, so code after the call may
// rely on the pointer.
void RaiseIfNull(const void* pointer)
{
    if (!pointer)
        RaiseNullException("(null)");
}

void RaiseArgumentException(const char* format, ...)
{
    OSTRA_RAISE_FORMATTED(mono_get_corlib(), "System", "ArgumentException");
}

// Takes the name of the offending parameter, not a format string, so a percent sign in it has no
// special meaning.
void RaiseArgumentNullException(const char* parameterName)
{
    RaiseExceptionObject(mono_get_exception_argument_null(parameterName));
    __builtin_unreachable();
}

// Managed code sees an IndexOutOfRangeException, not an ArgumentOutOfRangeException, which matters
// to anyone who catches it by type.
void RaiseOutOfRangeException(const char* format, ...)
{
    OSTRA_RAISE_FORMATTED(mono_get_corlib(), "System", "IndexOutOfRangeException");
}

void RaiseInvalidOperationException(const char* format, ...)
{
    OSTRA_RAISE_FORMATTED(mono_get_corlib(), "System", "InvalidOperationException");
}

void RaiseNotImplementedException(const char* format, ...)
{
    OSTRA_RAISE_FORMATTED(mono_get_corlib(), "System", "NotImplementedException");
}

void RaiseInvalidCastException(const char* format, ...)
{
    OSTRA_RAISE_FORMATTED(mono_get_corlib(), "System", "InvalidCastException");
}

void RaiseSecurityException(const char* format, ...)
{
    OSTRA_RAISE_FORMATTED(mono_get_corlib(), "System.Security", "SecurityException");
}
#undef OSTRA_RAISE_FORMATTED
} // namespace Scripting

// ---- Exception text

void scripting_stack_trace_info_for(MonoException* exception, StackTraceInfo& info)
{
    // On each early return info stays as the caller passed it, so it should hold usable defaults
    // before the call.
    if (!GetMonoManagerPtr() || !exception)
        return;
    const ScriptingMethodMono& extract = GetCoreScriptingClasses().extractStringFromExceptionInternal;
    if (extract.IsNull() || !CheckCurrentThreadAttachedToScripting())
        return;
    MonoString* message = nullptr;
    MonoString* trace = nullptr;
    // message and trace are out parameters of the managed method, so their addresses are passed,
    // while the exception is passed as the reference itself.
    void* arguments[3] = {exception, &message, &trace};
    MonoObject* thrown = nullptr;
    mono_runtime_invoke(extract.method, nullptr, arguments, &thrown);
    // Extraction runs managed code that may throw in its turn. Only the class name of that second
    // exception is logged; extracting its text as well could fail the same way again.
    if (thrown)
    {
        DebugStringToFile(std::string("Couldn't extract exception string from exception (another exception of class '") +
                              mono_class_get_name(mono_object_get_class(thrown)) +
                              "' was thrown while processing the stack trace)",
                          0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    std::string rawTrace = MonoStringToCpp(trace);
    std::string processed;
    // Stays -1, with an empty path, when the trace is empty or names no source position.
    int line = -1;
    std::string path;
    if (!rawTrace.empty())
    {
        PostprocessStacktrace(rawTrace.c_str(), processed);
        ExceptionToLineAndPath(processed, line, path);
    }
    // Without a message the caller's condition is kept, while the fields below are overwritten in
    // any case.
    if (message)
        info.condition = MonoStringToCpp(message);
    info.strippedStacktrace = processed;
    info.stacktrace = rawTrace;
    info.errorNum = 0;
    info.file = path;
    info.line = line;
}

// Lets managed code shorten the raw trace. If it isn't available or throws, output keeps its
// former content, so pass in a string whose content is acceptable as a fallback.
void PostprocessStacktrace(const char* rawTrace, std::string& output)
{
    if (!GetMonoManagerPtr())
        return;
    const ScriptingMethodMono& method = GetCoreScriptingClasses().postprocessStacktrace;
    if (method.IsNull() || !CheckCurrentThreadAttachedToScripting())
        return;
    MonoBoolean strip = 1;
    // The string goes in as a reference and the flag by address, because it is a value type.
    void* arguments[2] = {MonoStringNew(rawTrace), &strip};
    MonoObject* thrown = nullptr;
    MonoObject* result = mono_runtime_invoke(method.method, nullptr, arguments, &thrown);
    if (thrown)
    {
        printf_console("Failed to postprocess stacktrace\n");
        return;
    }
    output = MonoStringToCpp((MonoString*)result);
}

// Goes by the colon alone: C:/Proj/A.cs counts as absolute, Assets/A.cs doesn't.
bool IsAbsoluteFilePathSafe(const std::string& path)
{
    return !path.empty() && path.find(':') != std::string::npos;
}

bool ExtractLineAndPath(const std::string& trace, size_t& position, int& line, std::string& path)
{
    size_t at = trace.find("(at ", position);
    if (at == std::string::npos)
    {
        position = std::string::npos;
        return false;
    }
    at += 4;
    // The line follows the entry's last colon, so that a drive letter stays part of the path.
    const size_t close = trace.find(')', at);
    size_t colon = trace.rfind(':', close == std::string::npos ? std::string::npos : close);
    if (colon == std::string::npos || colon < at)
        colon = trace.find(':', at);
    if (colon == std::string::npos)
        return false;
    path = trace.substr(at, colon - at);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    // atoi stops at the first character that isn't a digit, so the closing parenthesis needs no
    // trimming.
    line = atoi(trace.c_str() + colon + 1);
    position = colon;
    return true;
}

// Picks the entry that is most useful to show. The first one is kept if it lies under the current
// directory or has a relative path; otherwise the first later entry with a relative path replaces
// it. If there is none, the first entry stays. Without any entry, line and path are untouched.
void ExceptionToLineAndPath(const std::string& trace, int& line, std::string& path)
{
    // The current directory is asked from the file system further down, so nothing is extracted
    // before that is mounted.
    if (!FileSystemIsMounted())
        return;
    size_t position = 0;
    if (!ExtractLineAndPath(trace, position, line, path))
        return;
    const std::string current = File::GetCurrentDirectory();
    if ((!current.empty() && path.compare(0, current.size(), current) == 0) || !IsAbsoluteFilePathSafe(path))
        return;
    // Separate variables, so that the entries passed over in the loop don't overwrite the first
    // result.
    int nextLine = -1;
    std::string nextPath;
    while (position != std::string::npos && ExtractLineAndPath(trace, position, nextLine, nextPath))
    {
        if (!IsAbsoluteFilePathSafe(nextPath))
        {
            line = nextLine;
            path = nextPath;
            return;
        }
    }
}

// A quiet fallback for exception text: each failure, a throwing ToString included, gives an empty
// string and logs nothing, so it can be used while another error is being handled.
std::string SimpleGetExceptionString(MonoException* exception)
{
    if (!exception || !IsCurrentThreadAttachedToScripting())
        return std::string();
    MonoClass* exceptionClass = mono_class_from_name(mono_get_corlib(), "System", "Exception");
    // Taken from System.Exception itself, and invocations don't dispatch virtually, so the base
    // version of ToString runs even if the exception's own class overrides it.
    MonoMethod* toString = exceptionClass ? FirstMethodNamed(exceptionClass, "ToString", 0) : nullptr;
    if (!toString)
        return std::string();
    MonoObject* thrown = nullptr;
    MonoObject* result = mono_runtime_invoke(toString, exception, nullptr, &thrown);
    if (!result || thrown)
        return std::string();
    return MonoStringToCpp((MonoString*)result);
}

// Gives the number of increments so far, starting at 0. A value remembered earlier that differs
// from the current one shows that MonoDomainIncrementUniqueId has run in between.
int MonoDomainGetUniqueId()
{
    return s_DomainUniqueId;
}

void MonoDomainIncrementUniqueId()
{
    ++s_DomainUniqueId;
}
