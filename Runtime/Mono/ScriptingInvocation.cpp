#include "Runtime/Mono/ScriptingInvocation.h"

#include <string.h>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingMethodFilter.h"
#include "Runtime/Mono/ScriptingThreads.h"

namespace
{
const int kLogModeScriptException = 0x20104;
} // namespace

// ---- Arguments

ScriptingArguments::ScriptingArguments() : m_Values(), m_Arguments(), m_Kinds(), m_Count(0)
{
}

bool ScriptingArguments::Append(Kind kind, void* pointer)
{
    if (m_Count >= kMaxArgs)
    {
        DebugStringToFile("Too many arguments for a script call: at most 10 can be passed", 0, __FILE__, __LINE__,
                          kLogModeError);
        return false;
    }
    m_Arguments[m_Count] = pointer;
    m_Kinds[m_Count] = kind;
    ++m_Count;
    return true;
}

bool ScriptingArguments::AppendValue(Kind kind, const void* value, size_t size)
{
    if (m_Count >= kMaxArgs)
        return Append(kind, nullptr);
    m_Values[m_Count] = 0;
    memcpy(&m_Values[m_Count], value, size);
    return Append(kind, &m_Values[m_Count]);
}

bool ScriptingArguments::AddBoolean(bool value)
{
    const uint8_t byte = value ? 1 : 0;
    return AppendValue(kBoolean, &byte, 1);
}

bool ScriptingArguments::AddInt(int value)
{
    const int32_t v = value;
    return AppendValue(kInt, &v, sizeof(v));
}

bool ScriptingArguments::AddFloat(float value)
{
    return AppendValue(kFloat, &value, sizeof(value));
}

bool ScriptingArguments::AddString(const char* text)
{
    if (m_Count >= kMaxArgs)
        return Append(kString, nullptr);
    return Append(kString, MonoStringNew(text));
}

bool ScriptingArguments::AddString(const std::string& text)
{
    if (m_Count >= kMaxArgs)
        return Append(kString, nullptr);
    return Append(kString, MonoStringNew(text));
}

bool ScriptingArguments::AddString(MonoString* string)
{
    return Append(kString, string);
}

bool ScriptingArguments::AddObject(MonoObject* object)
{
    return Append(kObject, object);
}

bool ScriptingArguments::AddStruct(void* data)
{
    return Append(kStruct, data);
}

bool ScriptingArguments::AddArray(MonoArray* array)
{
    return Append(kArray, array);
}

bool ScriptingArguments::AddEnum(int value)
{
    const int32_t v = value;
    return AppendValue(kEnum, &v, sizeof(v));
}

bool ScriptingArguments::AddInt64(long long value)
{
    const int64_t v = value;
    return AppendValue(kInt64, &v, sizeof(v));
}

bool ScriptingArguments::AddIntPtr(void* value)
{
    return AppendValue(kIntPtr, &value, sizeof(value));
}

void ScriptingArguments::AdjustArgumentsToMatchMethod(const ScriptingMethodMono& method)
{
    const int count = scripting_method_get_argument_count(method);
    if (count < m_Count)
        m_Count = count;
}

bool ScriptingArguments::CheckArgumentsAgainstMethod(const ScriptingMethodMono& method) const
{
    MonoMethodSignature* signature = mono_method_signature(method.method);
    if ((int)mono_signature_get_param_count(signature) != m_Count)
        return false;
    void* iterator = nullptr;
    for (int i = 0; i < m_Count; ++i)
    {
        MonoType* type = mono_signature_get_params(signature, &iterator);
        if (m_Kinds[i] != kObject || m_Arguments[i] == nullptr)
            continue;
        MonoClass* parameterClass = mono_class_from_mono_type(type);
        MonoClass* argumentClass = mono_object_get_class((MonoObject*)m_Arguments[i]);
        if (!mono_class_is_subclass_of(argumentClass, parameterClass, true))
            return false;
    }
    return true;
}

// ---- Invocations

ScriptingInvocationNoArgs::ScriptingInvocationNoArgs()
    : object(nullptr), objectInstanceIDContextForException(0), logException(true), exception(nullptr)
{
}

ScriptingInvocationNoArgs::ScriptingInvocationNoArgs(const ScriptingMethodMono& m) : ScriptingInvocationNoArgs()
{
    method = m;
}

ScriptingInvocationNoArgs::ScriptingInvocationNoArgs(MonoObject* o, const ScriptingMethodMono& m)
    : ScriptingInvocationNoArgs()
{
    object = o;
    method = m;
}

MonoObject* ScriptingInvocationNoArgs::Invoke(MonoException** out)
{
    *out = nullptr;
    // The runtime aborts the process on a call from a thread it does not know.
    if (method.IsNull() || !CheckCurrentThreadAttachedToScripting())
        return nullptr;
    MonoObject* thrown = nullptr;
    MonoObject* result = mono_runtime_invoke(method.method, object, nullptr, &thrown);
    if (!thrown)
        return result;
    exception = (MonoException*)thrown;
    *out = exception;
    if (logException)
        Scripting::LogException(exception, objectInstanceIDContextForException, nullptr);
    return nullptr;
}

MonoObject* ScriptingInvocationNoArgs::Invoke()
{
    MonoException* ignored = nullptr;
    return Invoke(&ignored);
}

bool ScriptingInvocationNoArgs::Check()
{
    if (method.IsNull())
    {
        DebugStringToFile("Failed to call function because it was null", 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    const char* name = mono_method_get_name(method.method);
    if (method.isInstance && !object)
    {
        DebugStringToFile(std::string("Failed to call instance function ") + name +
                              " because the no object was provided",
                          0, __FILE__, __LINE__, kLogModeError, objectInstanceIDContextForException);
        return false;
    }
    if (!method.isInstance && object)
    {
        DebugStringToFile(std::string("Failed to call static function ") + name + " because an object was provided", 0,
                          __FILE__, __LINE__, kLogModeError, objectInstanceIDContextForException);
        return false;
    }
    return true;
}

MonoObject* ScriptingInvocationNoArgs::InvokeChecked()
{
    return Check() ? Invoke() : nullptr;
}

ScriptingInvocation::ScriptingInvocation()
{
}

ScriptingInvocation::ScriptingInvocation(const ScriptingMethodMono& m) : ScriptingInvocationNoArgs(m)
{
}

ScriptingInvocation::ScriptingInvocation(MonoObject* o, const ScriptingMethodMono& m) : ScriptingInvocationNoArgs(o, m)
{
}

ScriptingInvocation::ScriptingInvocation(MonoObject* o, const char* methodName)
{
    object = o;
    if (o)
        method = Scripting::GetMethod(mono_object_get_class(o), methodName);
}

ScriptingInvocation::ScriptingInvocation(MonoClass* klass, const char* methodName)
{
    method = Scripting::GetMethod(klass, methodName);
}

ScriptingInvocation::ScriptingInvocation(const char* assemblyName, const char* nameSpace, const char* className,
                                         const char* methodName)
{
    method = Scripting::GetMethod(assemblyName, nameSpace, className, methodName);
}

ScriptingInvocation::ScriptingInvocation(MonoMethod* m)
{
    method = scripting_produce_method_from_backend(m);
}

MonoObject* ScriptingInvocation::Invoke(MonoException** out)
{
    return Invoke(out, false);
}

MonoObject* ScriptingInvocation::Invoke(MonoException** out, bool)
{
    *out = nullptr;
    // The runtime aborts the process on a call from a thread it does not know.
    if (method.IsNull() || !CheckCurrentThreadAttachedToScripting())
        return nullptr;
    MonoObject* thrown = nullptr;
    MonoObject* result = mono_runtime_invoke(method.method, object, arguments.InMonoFormat(), &thrown);
    if (!thrown)
        return result;
    exception = (MonoException*)thrown;
    *out = exception;
    if (logException)
        Scripting::LogException(exception, objectInstanceIDContextForException, nullptr);
    return nullptr;
}

bool ScriptingInvocation::Check()
{
    if (!ScriptingInvocationNoArgs::Check())
        return false;
    if (!arguments.CheckArgumentsAgainstMethod(method))
    {
        DebugStringToFile(std::string("Failed to call function ") + mono_method_get_name(method.method) +
                              " because the arguments do not match its parameters",
                          0, __FILE__, __LINE__, kLogModeError, objectInstanceIDContextForException);
        return false;
    }
    return true;
}

namespace Scripting
{
void LogException(MonoException* exception, int contextInstanceID, const char* prefix)
{
    StackTraceInfo info;
    scripting_stack_trace_info_for(exception, info);
    if (info.condition.empty() && info.stacktrace.empty())
        info.condition = SimpleGetExceptionString(exception);
    if (prefix)
        info.condition = prefix + info.condition;
    DebugStringToFileData data;
    data.message = info.condition.c_str();
    data.callbackStackTrace = info.strippedStacktrace.c_str();
    data.printedStackTrace = info.stacktrace.c_str();
    data.errorNumber = info.errorNum;
    data.file = info.file.c_str();
    data.line = info.line;
    data.mode = kLogModeScriptException;
    data.instanceID = contextInstanceID;
    data.identifier = 0;
    DebugStringToFilePostprocessedStacktrace(data);
}

MonoObject* RuntimeCreateAndInitObjectLogException(MonoClass* klass)
{
    MonoObject* object = scripting_object_new(klass);
    mono_runtime_object_init_log_exception(object);
    return object;
}

namespace
{
MonoObject* InvokeStatic(MonoMethod* method, void** arguments, MonoException** exception)
{
    *exception = nullptr;
    if (!CheckCurrentThreadAttachedToScripting())
        return nullptr;
    MonoObject* thrown = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &thrown);
    if (thrown)
    {
        *exception = (MonoException*)thrown;
        LogException(*exception, 0, nullptr);
        return nullptr;
    }
    return result;
}

MonoClass* FindEngineClass(const char* className)
{
    static const char* const kNamespaces[] = {"OstraEngine", "OstraEditor", "OstraEditorInternal"};
    MonoManager* manager = GetMonoManagerPtr();
    if (!manager)
        return nullptr;
    for (const char* nameSpace : kNamespaces)
        if (MonoClass* klass = manager->GetMonoClass(className, nameSpace))
            return klass;
    return nullptr;
}
} // namespace

MonoObject* CallStaticMonoMethod(MonoClass* klass, const char* methodName, void** arguments, MonoException** exception)
{
    *exception = nullptr;
    MonoMethod* method = klass ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
    if (!method)
    {
        DebugStringToFile(std::string("Couldn't call method ") + methodName + " in class " +
                              (klass ? mono_class_get_name(klass) : "") + " because it wasn't found.",
                          0, __FILE__, __LINE__, kLogModeError);
        return nullptr;
    }
    return InvokeStatic(method, arguments, exception);
}

MonoObject* CallStaticMonoMethod(MonoClass* klass, const char* methodName, void** arguments)
{
    MonoException* exception = nullptr;
    return CallStaticMonoMethod(klass, methodName, arguments, &exception);
}

MonoObject* CallStaticMonoMethod(const char* className, const char* methodName, void** arguments,
                                 MonoException** exception)
{
    *exception = nullptr;
    MonoClass* klass = FindEngineClass(className);
    MonoMethod* method = klass ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
    if (!method)
    {
        DebugStringToFile(std::string("Couldn't call method ") + methodName + " because the class " + className +
                              " or method couldn't be found.",
                          0, __FILE__, __LINE__, kLogModeError);
        return nullptr;
    }
    return InvokeStatic(method, arguments, exception);
}

MonoObject* CallStaticMonoMethod(const char* className, const char* methodName, void** arguments)
{
    MonoException* exception = nullptr;
    return CallStaticMonoMethod(className, methodName, arguments, &exception);
}

namespace
{
// The form without an exception slot names the class or the method for either miss.
MonoObject* CallStaticByNamespace(const char* className, const char* nameSpace, const char* methodName,
                                  void** arguments, MonoException** exception, bool tellMissingClass)
{
    *exception = nullptr;
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager ? manager->GetMonoClass(className, nameSpace) : nullptr;
    MonoMethod* method = klass ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
    if (!method)
    {
        const char* what = !klass && tellMissingClass ? " couldn't be found." : " or method couldn't be found.";
        DebugStringToFile(std::string("Couldn't call method ") + methodName + " because the class " + className + what,
                          0, __FILE__, __LINE__, kLogModeError);
        return nullptr;
    }
    return InvokeStatic(method, arguments, exception);
}
} // namespace

MonoObject* CallStaticMonoMethod(const char* className, const char* nameSpace, const char* methodName,
                                 void** arguments, MonoException** exception)
{
    return CallStaticByNamespace(className, nameSpace, methodName, arguments, exception, true);
}

MonoObject* CallStaticMonoMethod(const char* className, const char* nameSpace, const char* methodName,
                                 void** arguments)
{
    MonoException* exception = nullptr;
    return CallStaticByNamespace(className, nameSpace, methodName, arguments, &exception, false);
}

ScriptingMethodMono GetMethod(MonoClass* klass, const char* name)
{
    if (!klass)
        return ScriptingMethodMono();
    return scripting_class_get_method_from_name(klass, name, -1);
}

ScriptingMethodMono GetMethod(const char* assembly, const char* nameSpace, const char* className, const char* name)
{
    return GetMethod(scripting_class_from_fullname(assembly, nameSpace, className), name);
}

ScriptingMethodMono GetMethodWithSearchOptions(MonoClass* klass, const char* name, int filter)
{
    if (!klass)
        return ScriptingMethodMono();
    return scripting_class_get_method_from_name_filter(klass, name, -1, filter);
}

ScriptingMethodMono GetMethodWithSearchOptions(const char* assembly, const char* nameSpace, const char* className,
                                               const char* name, int filter)
{
    return GetMethodWithSearchOptions(scripting_class_from_fullname(assembly, nameSpace, className), name, filter);
}

ScriptingMethodMono GetOverrideMethodOnly(const char* name, MonoClass* klass, MonoClass* baseClass)
{
    for (MonoClass* current = klass; current && current != baseClass; current = mono_class_get_parent(current))
    {
        ScriptingMethodMono method =
            scripting_class_get_method_from_name_filter(current, name, -1, ScriptingMethodFiltering::kOwnClassOnly);
        if (!method.IsNull())
            return method;
    }
    return ScriptingMethodMono();
}

MonoClass* GetFirstNonGenericParentClass(MonoClass* klass, MonoClass* stop)
{
    while (klass && klass != stop && (scripting_class_is_generic(klass) || scripting_class_is_inflated(klass)))
        klass = mono_class_get_parent(klass);
    return klass;
}
} // namespace Scripting
