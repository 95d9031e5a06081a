#pragma once
// The one layer between engine code and the CLI runtime: strings, arrays, objects, lookups of
// classes, methods and fields, exceptions raised into scripts and the text of thrown exceptions.
// Object layouts (headers, array and string offsets) always come from the runtime itself.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Mono/MonoIncludes.h"

class Object;

// A managed method and whether it takes a `this`; a null method is the empty method.
struct ScriptingMethodMono
{
    MonoMethod* method;
    bool isInstance;

    ScriptingMethodMono() : method(nullptr), isInstance(false) {}
    ScriptingMethodMono(MonoMethod* m, bool instance) : method(m), isInstance(instance) {}
    bool IsNull() const { return method == nullptr; }
    bool operator==(const ScriptingMethodMono& o) const { return method == o.method; }
    bool operator!=(const ScriptingMethodMono& o) const { return method != o.method; }
};

struct StackTraceInfo
{
    std::string condition;
    std::string strippedStacktrace;
    std::string stacktrace;
    int errorNum;
    std::string file;
    int line;

    StackTraceInfo() : errorNum(0), line(-1) {}
};

// A script string received by an internal call.
class ICallString
{
public:
    explicit ICallString(MonoString* string) : m_String(string) {}
    bool IsNull() const { return m_String == nullptr; }
    int Length() const;
    std::string AsUTF8() const;
    operator std::string() const { return AsUTF8(); }
    const mono_unichar2* GetRawCharBuffer() const;
    MonoString* GetScriptingString() const { return m_String; }
    void SetScriptingString(MonoString* string) { m_String = string; }
    void Clear();

private:
    MonoString* m_String;
};

// Strings.
std::string MonoStringToCpp(MonoString* string);
inline std::string scripting_cpp_string_for(MonoString* string) { return MonoStringToCpp(string); }
std::string MonoStringToCppChecked(MonoObject* object);
MonoString* MonoStringNew(const char* text);
MonoString* MonoStringNew(const std::string& text);
MonoString* MonoStringNewUTF16(const mono_unichar2* text);
MonoString* MonoStringNewLength(const char* bytes, int length);
MonoString* MonoStringFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline MonoString* scripting_string_new(const char* text) { return MonoStringNew(text); }
inline MonoString* scripting_string_new(const std::string& text) { return MonoStringNew(text); }
inline MonoString* scripting_string_new(const char* bytes, int length) { return MonoStringNewLength(bytes, length); }
const mono_unichar2* scripting_string_chars(MonoString* string);
bool IsUtf16InAsciiRange(const mono_unichar2* units, int count);
bool FastTestAndConvertUtf16ToAscii(char* destination, const mono_unichar2* units, int count);
void fastUtf16ToAscii(char* destination, const mono_unichar2* units, int count);

// Arrays. Element addresses come from the runtime's own layout.
MonoArray* scripting_array_new(MonoClass* elementClass, size_t elementSize, size_t count);
MonoArray* scripting_array_new_2d(MonoClass* elementClass, size_t elementSize, size_t d0, size_t d1);
MonoArray* scripting_array_new_3d(MonoClass* elementClass, size_t elementSize, size_t d0, size_t d1, size_t d2);
void* scripting_array_element_ptr(MonoArray* array, size_t index, size_t elementSize);
size_t scripting_array_length(MonoArray* array);
size_t scripting_array_length_safe(MonoArray* array);
inline size_t mono_array_length_safe(MonoArray* array) { return scripting_array_length_safe(array); }
inline size_t mono_array_length_safe_wrapper(MonoArray* array) { return scripting_array_length_safe(array); }
inline MonoArray* scripting_cast_object_to_array(MonoObject* object) { return reinterpret_cast<MonoArray*>(object); }
int scripting_array_element_size(MonoClass* arrayClass);
int scripting_class_array_element_size(MonoClass* elementClass);
MonoClass* scripting_array_class_get(MonoClass* elementClass, int rank);
// Reference elements: no bound check (callers check what scripts pass).
namespace Scripting
{
void SetScriptingArrayObjectElementImpl(MonoArray* array, size_t index, MonoObject* object);
void SetScriptingArrayStringElementImpl(MonoArray* array, size_t index, MonoString* string);
void SetScriptingArrayTypeElementImpl(MonoArray* array, size_t index, MonoObject* typeObject);
MonoObject** GetScriptingArrayObjectElementImpl(MonoArray* array, size_t index);
MonoString** GetScriptingArrayStringElementImpl(MonoArray* array, size_t index);
MonoObject** GetScriptingArrayObjectStartImpl(MonoArray* array);
MonoString** GetScriptingArrayStringStartImpl(MonoArray* array);
MonoObject* GetScriptingArrayObjectElementNoRefImpl(MonoArray* array, size_t index);
MonoString* GetScriptingArrayStringElementNoRefImpl(MonoArray* array, size_t index);
MonoObject* GetScriptingArrayTypeElementNoRefImpl(MonoArray* array, size_t index);
} // namespace Scripting

// Objects.
MonoObject* scripting_object_new(MonoClass* klass);
MonoObject* scripting_object_new_and_invoke_default_constructor(MonoClass* klass, MonoException** exception);
void mono_runtime_object_init_exception(MonoObject* object, MonoException** exception);
void mono_runtime_object_init_log_exception(MonoObject* object);
inline void scripting_object_invoke_default_constructor(MonoObject* object, MonoException** exception)
{
    mono_runtime_object_init_exception(object, exception);
}
void scripting_object_init(MonoObject* object);
// A new wrapper of the class bound to the engine object (or the object's existing wrapper); no
// constructor runs in the first form.
MonoObject* scripting_ostra_engine_object_new(MonoClass* klass, Object* engineObject);
MonoObject* scripting_ostra_engine_object_new_and_invoke_default_constructor(MonoClass* klass, Object* engineObject,
                                                                            MonoException** exception);
size_t scripting_object_get_size(MonoObject* object);
MonoObject* scripting_value_box(MonoClass* klass, void* value);
void* scripting_object_unbox(MonoObject* object);
MonoClass* scripting_object_get_class(MonoObject* object);
ScriptingMethodMono scripting_object_get_virtual_method(MonoObject* object, const ScriptingMethodMono& method);
// As the runtime's field store: `value` is the address of a value type's data, but the reference
// itself for a reference field. False when the class has no field of that name.
bool MonoSetObjectField(MonoObject* object, const char* fieldName, void* value);
bool MonoObjectToBool(MonoObject* object);
int MonoObjectToInt(MonoObject* object);
MonoObject* mono_class_get_object(MonoClass* klass);
inline MonoObject* scripting_class_get_object(MonoClass* klass) { return mono_class_get_object(klass); }
inline MonoObject* scripting_class_get_system_type_object(MonoClass* klass) { return mono_class_get_object(klass); }
MonoClass* scripting_class_from_systemtypeinstance(MonoObject* typeObject);
MonoMethod* mono_reflection_method_get_method(MonoObject* reflectionMethod);

// The native part of a wrapper: the engine object's address.
struct OstraEngineObjectMemoryLayout
{
    void* cachedPtr;
};
namespace Scripting
{
void RuntimeObjectInitLogException(MonoObject* object);
void SetReferenceDataOnScriptingWrapper(MonoObject* wrapper, const OstraEngineObjectMemoryLayout& layout);
inline MonoObject* ScriptingObjectNULL(MonoClass*) { return nullptr; }
inline MonoObject* ScriptingObjectNULL(MonoClass*, const char*) { return nullptr; }
} // namespace Scripting

uint32_t scripting_gchandle_new(MonoObject* object);
uint32_t scripting_gchandle_weak_new(MonoObject* object);
void scripting_gchandle_free(uint32_t handle);
MonoObject* scripting_gchandle_get_target(uint32_t handle);
int scripting_gc_maxgeneration();
void scripting_gc_collect(int generation);
inline void scripting_gc_collect_unsafe(int generation) { scripting_gc_collect(generation); }
int64_t scripting_gc_get_used_size();
int64_t scripting_gc_get_heap_size();

// Classes and methods. Each forwards to the runtime; a null class, type, field or method gives
// null, 0 or false instead of reaching the runtime.
MonoClass* scripting_class_from_name(MonoImage* image, const char* nameSpace, const char* name);
bool scripting_class_is_valuetype(MonoClass* klass);
int scripting_class_instance_size(MonoClass* klass);
bool scripting_class_is_enum(MonoClass* klass);
uint32_t scripting_class_get_flags(MonoClass* klass);
MonoImage* scripting_class_get_image(MonoClass* klass);
MonoType* scripting_class_get_type(MonoClass* klass);
MonoClass* scripting_class_enum_basetype(MonoClass* klass);
const char* scripting_class_get_name(MonoClass* klass);
const char* scripting_class_get_namespace(MonoClass* klass);
MonoClass* scripting_class_get_parent(MonoClass* klass);
MonoClassField* scripting_class_get_field_from_name(MonoClass* klass, const char* name);
MonoClass* scripting_class_get_declaring_type(MonoClass* klass);
MonoImage* scripting_get_corlib();
MonoClass* scripting_class_from_type(MonoType* type);
int scripting_type_get_type(MonoType* type);
// The runtime's text, or "" for null; copied, so nothing is left to free.
std::string scripting_type_get_name(MonoType* type);
MonoClass* scripting_type_get_class_or_element_class(MonoType* type);
int scripting_field_get_offset(MonoClassField* field);
const char* scripting_field_get_name(MonoClassField* field);
MonoType* scripting_field_get_type(MonoClassField* field);
uint32_t scripting_field_get_flags(MonoClassField* field);
MonoClass* scripting_field_get_parent(MonoClassField* field);
const char* scripting_method_get_name(const ScriptingMethodMono& method);
MonoClass* scripting_method_get_class(const ScriptingMethodMono& method);
MonoDomain* scripting_domain_get();
// Null on a thread the engine has not attached, where the runtime's own call would abort.
MonoThread* scripting_thread_current();
MonoThread* scripting_thread_attach(MonoDomain* domain);
void scripting_thread_detach(MonoThread* thread);
bool scripting_is_debugger_attached();
[[noreturn]] void scripting_raise_exception(MonoException* exception);
class ScriptingArguments;
// The flag is not used.
MonoObject* scripting_method_invoke(const ScriptingMethodMono& method, MonoObject* object, ScriptingArguments& arguments,
                                    MonoException** exception, bool convertArguments = false);
MonoObject* scripting_method_invoke_no_args(const ScriptingMethodMono& method, MonoObject* object,
                                            MonoException** exception);
bool scripting_class_is_abstract(MonoClass* klass);
bool scripting_class_is_interface(MonoClass* klass);
bool scripting_class_is_generic(MonoClass* klass);
bool scripting_class_is_inflated(MonoClass* klass);
bool scripting_class_is_subclass_of(MonoClass* klass, MonoClass* parent);
bool scripting_class_has_parent(MonoClass* klass, MonoClass* parent);
bool scripting_class_has_attribute(MonoClass* klass, MonoClass* attribute);
bool scripting_method_has_attribute(const ScriptingMethodMono& method, MonoClass* attribute);
const char* scripting_class_get_assemblyname(MonoClass* klass);
ScriptingMethodMono scripting_produce_method_from_backend(MonoMethod* method);
void scripting_class_get_methods(MonoClass* klass, std::vector<ScriptingMethodMono>& methods);
int scripting_method_get_argument_count(const ScriptingMethodMono& method);
MonoType* scripting_method_get_returntype(const ScriptingMethodMono& method);
MonoType* scripting_method_get_nth_argumenttype(const ScriptingMethodMono& method, int n);
inline bool scripting_method_is_instance(const ScriptingMethodMono& method) { return method.isInstance; }
ScriptingMethodMono scripting_class_get_method_from_name_filter(MonoClass* klass, const char* name, int argumentCount,
                                                                int filter);
ScriptingMethodMono scripting_class_get_method_from_name(MonoClass* klass, const char* name, int argumentCount);
MonoClass* scripting_class_from_fullname(const char* assembly, const char* nameSpace, const char* name);

void scripting_class_get_fields(MonoClass* klass, std::vector<MonoClassField*>& fields);
// The wrapper classes of the engine assembly keep their native address (or, for a delay, its value)
// in the first instance field the class declares, whatever the assembly names it. Returns its byte
// offset in an object, or -1 when the class declares none; a class without one is logged once,
// under `role` (what the field should hold).
int scripting_class_first_instance_field_offset(MonoClass* klass, const char* role);
void scripting_class_get_nested_types(MonoClass* klass, std::vector<MonoClass*>& types);
bool scripting_field_has_attribute(MonoClass* klass, MonoClassField* field, MonoClass* attribute);
// Field access from the low four flag bits.
inline bool IsMonoFieldPrivate(int flags) { return (flags & 0xF) == 1; }
inline bool IsMonoFieldProtected(int flags) { return (flags & 0xF) == 4; }
inline bool IsMonoFieldPublic(int flags) { return (flags & 0xF) == 6; }
bool IsMonoFieldPrivate(MonoClassField* field);
bool IsMonoFieldProtected(MonoClassField* field);
bool IsMonoFieldPublic(MonoClassField* field);
MonoClass* FieldTypeOf(MonoClassField* field);
namespace Scripting
{
inline bool IsFieldFlagsPublic(int flags) { return IsMonoFieldPublic(flags); }
// The core library's List`1 (and constructed forms of it).
bool IsSystemCollectionsGenericList(MonoClass* klass);
// The element array behind a core library list: the second field the class declares; null otherwise.
MonoClassField* BackingArrayFieldForListOfT(MonoClass* klass);
// A script List<T>: its backing array and its size word, through the core library's own fields.
MonoArray* ListBackingArray(MonoObject* list);
// Writes the size word, at most the backing array's length (and not below 0).
void SetListSize(MonoObject* list, int size);
// Moves the list's version on, as the list's own changes do (its enumerators then notice).
void IncrementListVersion(MonoObject* list);
// The byte offset of a field of a script struct within the struct's data (as it lies in an array
// element or behind a by-reference argument); -1 when the struct has no such field.
int StructFieldOffset(MonoClass* structClass, const char* fieldName);
// Fills a List<ReflectionProbeBlendInfo> with one (probe, weight) entry per given probe: a longer
// backing array when it is too short, the size set and the version moved on. Raises the argument
// exceptions for a list of anything else.
void FillReflectionProbeBlendList(MonoObject* list, Object* const* probes, const float* weights, size_t count);
std::string ErrorMessageForUnsupportedEnumField(MonoClassField* field);
} // namespace Scripting

// The engine class information word of a managed class.
void scripting_class_set_ostraclassinformation(MonoClass* klass, int classID, bool isSealed);
bool scripting_get_ostraclassinformation(MonoClass* klass, int* classID, bool* isSealed);
bool scripting_get_ostraclassinformation_from_systemtypeinstance(MonoObject* typeObject, int* classID, bool* isSealed);

namespace Scripting
{
// Raise a managed exception into the calling script; none of these returns.
[[noreturn]] void RaiseMonoException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseManagedException(const char* nameSpace, const char* className, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void RaiseNullException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullExceptionObject(MonoObject* object);
void RaiseIfNull(const void* pointer);
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentNullException(const char* parameterName);
[[noreturn]] void RaiseOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidOperationException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNotImplementedException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidCastException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
} // namespace Scripting

// Exception text.
void scripting_stack_trace_info_for(MonoException* exception, StackTraceInfo& info);
void PostprocessStacktrace(const char* rawTrace, std::string& output);
bool ExtractLineAndPath(const std::string& trace, size_t& position, int& line, std::string& path);
void ExceptionToLineAndPath(const std::string& trace, int& line, std::string& path);
bool IsAbsoluteFilePathSafe(const std::string& path);
std::string SimpleGetExceptionString(MonoException* exception);

// Logs "Thread is not attached to scripting runtime" and returns false on a thread that may not
// call into scripts.
bool CheckCurrentThreadAttachedToScripting();

MonoClass* GetBuiltinScriptingClass(const char* className, bool optional);
MonoClass* GetBuiltinScriptingClass(const char* className, const char* nameSpace, bool optional);
// The runtime keeps compiled code to itself.
inline void* ResolveMonoMethodPointer(MonoDomain*, MonoMethod*) { return nullptr; }

int MonoDomainGetUniqueId();
void MonoDomainIncrementUniqueId();
