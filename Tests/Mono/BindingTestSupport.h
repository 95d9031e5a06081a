#pragma once
// What binding tests share: the names an export function registers, whether the engine assembly
// declares each of them as an internal call, and calls of static test methods of the game assembly
// that report what they saw as a string.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/LogCallbacks.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"

namespace BindingTest
{
inline std::vector<std::string> NamesRegisteredBy(BindingExportFunction exportFunction)
{
    std::vector<std::string> names;
    const int before = GetRegisteredInternalCallCount();
    RecordInternalCallNames(&names);
    exportFunction();
    RecordInternalCallNames(nullptr);
    if (GetRegisteredInternalCallCount() - before != (int)names.size())
        names.push_back("<count mismatch>");
    return names;
}

// The engine assembly's class "Namespace.Class" or "Namespace.Outer/Inner", or null.
inline MonoClass* EngineClassNamed(const std::string& typeName)
{
    std::string outer = typeName;
    std::string nested;
    const size_t slash = typeName.find('/');
    if (slash != std::string::npos)
    {
        outer = typeName.substr(0, slash);
        nested = typeName.substr(slash + 1);
    }
    const size_t dot = outer.rfind('.');
    const std::string nameSpace = dot == std::string::npos ? std::string() : outer.substr(0, dot);
    const std::string className = dot == std::string::npos ? outer : outer.substr(dot + 1);
    MonoClass* klass = mono_class_from_name(GetScriptingEngineImage(), nameSpace.c_str(), className.c_str());
    if (klass != nullptr && !nested.empty())
    {
        void* iterator = nullptr;
        MonoClass* found = nullptr;
        while (MonoClass* inner = mono_class_get_nested_types(klass, &iterator))
            if (nested == mono_class_get_name(inner))
                found = inner;
        klass = found;
    }
    return klass;
}

// The members of the class (as EngineClassNamed takes it) implemented as internal calls, as
// "typeName::member", in declaration order.
inline std::vector<std::string> DeclaredInternalCallsOf(const std::string& typeName)
{
    std::vector<std::string> names;
    MonoClass* klass = EngineClassNamed(typeName);
    if (klass == nullptr)
        return names;
    const uint32_t kInternalCallImplementation = 0x1000;
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        uint32_t implementation = 0;
        mono_method_get_flags(method, &implementation);
        if ((implementation & kInternalCallImplementation) != 0)
            names.push_back(typeName + "::" + mono_method_get_name(method));
    }
    return names;
}

// "Namespace.Class::member" or "Namespace.Outer/Inner::member": a method of that name in the
// engine assembly, implemented as an internal call.
inline bool IsDeclaredInternalCall(const std::string& name)
{
    const size_t colons = name.find("::");
    if (colons == std::string::npos)
        return false;
    for (const std::string& declared : DeclaredInternalCallsOf(name.substr(0, colons)))
        if (declared == name)
            return true;
    return false;
}

// Runs a static method of the game assembly that returns a string; a thrown exception comes back
// as "threw <type>: <message>".
inline std::string RunCheck(const char* nameSpace, const char* className, const char* methodName, void** arguments = nullptr,
                            int argumentCount = 0)
{
    MonoClass* klass = GetMonoManager().GetMonoClassWithAssemblyName(className, nameSpace, "Assembly-CSharp.dll");
    if (klass == nullptr)
        return "<no class>";
    MonoMethod* method = mono_class_get_method_from_name(klass, methodName, argumentCount);
    if (method == nullptr)
        return "<no method>";
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
    if (exception != nullptr)
        return "threw " + std::string(mono_class_get_name(mono_object_get_class(exception))) + ": " +
               SimpleGetExceptionString((MonoException*)exception);
    if (result == nullptr)
        return "<null>";
    if (mono_object_get_class(result) != mono_get_string_class())
        return "<not a string>";
    return MonoStringToCpp((MonoString*)result);
}

inline MonoObject* RunObjectCheck(const char* nameSpace, const char* className, const char* methodName)
{
    MonoClass* klass = GetMonoManager().GetMonoClassWithAssemblyName(className, nameSpace, "Assembly-CSharp.dll");
    MonoMethod* method = klass != nullptr ? mono_class_get_method_from_name(klass, methodName, 0) : nullptr;
    if (method == nullptr)
        return nullptr;
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, nullptr, &exception);
    return exception == nullptr ? result : nullptr;
}

// Every message logged while it lives, with its mode and context.
struct LoggedEntry
{
    std::string text;
    int mode;
    int instanceID;
    std::string file;
};
struct ModeLogCapture
{
    static std::vector<LoggedEntry>& Entries()
    {
        static std::vector<LoggedEntry> entries;
        return entries;
    }
    static void Receive(const std::string& text, int, const char* file, int, int mode, int instanceID, int,
                        LogEntryCallback)
    {
        Entries().push_back(LoggedEntry{text, mode, instanceID, file != nullptr ? file : ""});
    }
    ModeLogCapture()
    {
        Entries().clear();
        RegisterLogToConsole(&Receive);
    }
    ~ModeLogCapture() { UnregisterLogToConsole(&Receive); }
    const LoggedEntry* Find(const std::string& part) const
    {
        for (const LoggedEntry& entry : Entries())
            if (entry.text.find(part) != std::string::npos)
                return &entry;
        return nullptr;
    }
    size_t Count(const std::string& part) const
    {
        size_t n = 0;
        for (const LoggedEntry& entry : Entries())
            if (entry.text.find(part) != std::string::npos)
                ++n;
        return n;
    }
};

// A text asset's stored bytes: its name, its text and its path name, each length-prefixed and
// padded to four bytes.
inline std::vector<uint8_t> StoredTextAsset(const std::string& name, const std::string& text)
{
    std::vector<uint8_t> bytes;
    for (const std::string& value : {name, text, std::string()})
    {
        const uint32_t length = (uint32_t)value.size();
        for (int i = 0; i < 4; ++i)
            bytes.push_back((uint8_t)(length >> (8 * i)));
        bytes.insert(bytes.end(), value.begin(), value.end());
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    return bytes;
}
} // namespace BindingTest
