/*
 * Gathers the arguments of a managed call in fixed parallel arrays and pairs them with a method
 * and target in an invocation object. A caller fills the argument list through the Add methods and
 * then picks an Invoke overload; the typed ones turn the returned object into a bool or an int.
 * The free functions at the end take a raw argument array instead, or find methods by name.
 */
#pragma once
// Every call from engine code into a managed method: the method, the target, up to ten typed
// arguments, and a thrown exception logged with its managed stack trace instead of escaping.
#include <string.h>

#include <string>

#include "Runtime/Mono/ScriptingAPI.h"

class ScriptingArguments
{
public:
    // Sizes all three member arrays, so raising it enlarges every instance, including those
    // embedded in an invocation.
    enum { kMaxArgs = 10 };
    enum Kind
    {
        kBoolean = 0,
        kInt = 1,
        kFloat = 2,
        kString = 3,
        kObject = 4,
        kStruct = 5,
        kArray = 6,
        kEnum = 7,
        kInt64 = 8,
        kIntPtr = 9
    };

    ScriptingArguments();

    // Each returns false, logs an error and adds nothing when the list is full.
    bool AddBoolean(bool value);
    bool AddInt(int value);
    bool AddFloat(float value);
    // A bare nullptr fits the const char* and MonoString* overloads equally well and does not
    // compile; cast it to the type meant.
    bool AddString(const char* text);
    bool AddString(const std::string& text);
    bool AddString(MonoString* string);
    bool AddObject(MonoObject* object);
    bool AddStruct(void* data);
    bool AddArray(MonoArray* array);
    bool AddEnum(int value);
    bool AddInt64(long long value);
    bool AddIntPtr(void* value);

    // Reads one byte of the slot, and only 1 counts as true: a byte of 2 gives false.
    bool GetBooleanAt(int i) const { return Read<uint8_t>(i) == 1; }
    int GetIntAt(int i) const { return (int)Read<int32_t>(i); }
    long long GetInt64At(int i) const { return Read<int64_t>(i); }
    float GetFloatAt(int i) const { return Read<float>(i); }
    void* GetIntPtrAt(int i) const { return Read<void*>(i); }
    // References are taken from the pointer array, not from the value slots. The cast does not
    // look at the kind, so ask GetTypeAt first when it is not known.
    MonoString* GetStringAt(int i) const { return (MonoString*)m_Arguments[i]; }
    MonoObject* GetObjectAt(int i) const { return (MonoObject*)m_Arguments[i]; }
    int GetTypeAt(int i) const { return m_Kinds[i]; }
    int GetCount() const { return m_Count; }
    // Hands out the member array itself, not a copy: it lives only as long as this object, and its
    // length has to come from GetCount.
    void** InMonoFormat() { return m_Arguments; }

    void AdjustArgumentsToMatchMethod(const ScriptingMethodMono& method);
    bool CheckArgumentsAgainstMethod(const ScriptingMethodMono& method) const;

private:
    template<class T>
    T Read(int i) const
    {
        // The copy through memcpy avoids alignment and aliasing trouble. T must be trivially
        // copyable and at most 8 bytes, the size of a slot, and i is not checked against m_Count.
        T value;
        memcpy(&value, &m_Values[i], sizeof(T));
        return value;
    }
    bool Append(Kind kind, void* pointer);
    bool AppendValue(Kind kind, const void* value, size_t size);

    // Index i in this array and the two below belongs to the same argument.
    uint64_t m_Values[kMaxArgs];
    void* m_Arguments[kMaxArgs];
    int m_Kinds[kMaxArgs];
    int m_Count;
};

class ScriptingInvocationNoArgs
{
public:
    ScriptingInvocationNoArgs();
    explicit ScriptingInvocationNoArgs(const ScriptingMethodMono& method);
    ScriptingInvocationNoArgs(MonoObject* object, const ScriptingMethodMono& method);
    virtual ~ScriptingInvocationNoArgs() {}

    virtual MonoObject* Invoke(MonoException** exception);
    virtual bool Check();
    MonoObject* Invoke();
    MonoObject* InvokeChecked();

    ScriptingMethodMono method;
    MonoObject* object;
    int objectInstanceIDContextForException;
    bool logException;
    MonoException* exception;
};

class ScriptingInvocation : public ScriptingInvocationNoArgs
{
public:
    ScriptingInvocation();
    explicit ScriptingInvocation(const ScriptingMethodMono& method);
    ScriptingInvocation(MonoObject* object, const ScriptingMethodMono& method);
    // A literal nullptr as first argument is ambiguous with the MonoClass* overload below.
    ScriptingInvocation(MonoObject* object, const char* methodName);
    ScriptingInvocation(MonoClass* klass, const char* methodName);
    ScriptingInvocation(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName);
    explicit ScriptingInvocation(MonoMethod* method);

    MonoObject* Invoke(MonoException** exception) override;
    MonoObject* Invoke(MonoException** exception, bool convertArguments);
    // The Invoke overloads declared in this class hide the inherited ones, so the version without
    // parameters has to be repeated here.
    MonoObject* Invoke() { return ScriptingInvocationNoArgs::Invoke(); }
    // This header defines it for MonoObject*, bool and int only; another T needs its own
    // specialisation.
    template<class T>
    T Invoke(MonoException** exception, bool convertArguments = false);
    template<class T>
    T Invoke()
    {
        // The specialisations for bool and int dereference the exception pointer, so a real
        // variable is passed even though its content is dropped.
        MonoException* ignored = nullptr;
        return Invoke<T>(&ignored, false);
    }
    bool Check() override;
    void AdjustArgumentsToMatchMethod() { arguments.AdjustArgumentsToMatchMethod(method); }

    ScriptingArguments arguments;
};

template<>
inline MonoObject* ScriptingInvocation::Invoke<MonoObject*>(MonoException** exception, bool convertArguments)
{
    // T cannot be deduced from the arguments, so this picks the non-template overload and does not
    // call itself.
    return Invoke(exception, convertArguments);
}
template<>
inline bool ScriptingInvocation::Invoke<bool>(MonoException** exception, bool convertArguments)
{
    MonoObject* result = Invoke(exception, convertArguments);
    // After a throw the result is not unboxed. False can therefore mean a throw or a managed
    // false; only *exception tells them apart, and exception itself must not be null.
    return *exception == nullptr && MonoObjectToBool(result);
}
template<>
inline int ScriptingInvocation::Invoke<int>(MonoException** exception, bool convertArguments)
{
    MonoObject* result = Invoke(exception, convertArguments);
    // Groups as (no exception && result) ? value : 0, so a throw, a null result and a returned 0
    // all give 0.
    return *exception == nullptr && result ? MonoObjectToInt(result) : 0;
}

namespace Scripting
{
void LogException(MonoException* exception, int contextInstanceID, const char* prefix);
MonoObject* RuntimeCreateAndInitObjectLogException(MonoClass* klass);

MonoObject* CallStaticMonoMethod(MonoClass* klass, const char* methodName, void** arguments, MonoException** exception);
MonoObject* CallStaticMonoMethod(MonoClass* klass, const char* methodName, void** arguments = nullptr);
MonoObject* CallStaticMonoMethod(const char* className, const char* methodName, void** arguments,
                                 MonoException** exception);
MonoObject* CallStaticMonoMethod(const char* className, const char* methodName, void** arguments = nullptr);
// The class name comes before the namespace here, while GetMethod takes the namespace first. Both
// are const char*, so swapped names still compile.
MonoObject* CallStaticMonoMethod(const char* className, const char* nameSpace, const char* methodName,
                                 void** arguments);
MonoObject* CallStaticMonoMethod(const char* className, const char* nameSpace, const char* methodName,
                                 void** arguments, MonoException** exception);

// Methods by name: the class and its parents, or only what the filter allows.
ScriptingMethodMono GetMethod(MonoClass* klass, const char* name);
ScriptingMethodMono GetMethod(const char* assembly, const char* nameSpace, const char* className, const char* name);
ScriptingMethodMono GetMethodWithSearchOptions(MonoClass* klass, const char* name, int filter);
ScriptingMethodMono GetMethodWithSearchOptions(const char* assembly, const char* nameSpace, const char* className,
                                               const char* name, int filter);
ScriptingMethodMono GetOverrideMethodOnly(const char* name, MonoClass* klass, MonoClass* baseClass);
MonoClass* GetFirstNonGenericParentClass(MonoClass* klass, MonoClass* stop);
} // namespace Scripting
