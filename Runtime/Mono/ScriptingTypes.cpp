/*
 * Resolves managed classes and methods by assembly, namespace and name, and fills the shared table
 * of base library classes from those lookups. The optional lookups leave a miss unreported, while
 * the required ones wrap them and log an error. Nested names are cut at their slashes and followed
 * inward one class at a time. Two fixed lists hold the modules' fill and clear functions, which
 * run ahead of the common table's own fill or reset.
 */
#include "Runtime/Mono/ScriptingTypes.h"

#include <string.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/ScriptingInvocation.h"

namespace
{
const int kMaxModuleCallbacks = 64;

// Both instances are static, so count starts at zero without a constructor. Entries are never
// removed, which lets the same functions run again on a later fill or clear.
struct ModuleCallbacks
{
    ModuleScriptingClassesFunction functions[kMaxModuleCallbacks];
    int count;

    void Register(ModuleScriptingClassesFunction function)
    {
        // Indexes 0 to 63 are valid: the 64th registration brings count to 64, and a 65th is
        // logged and dropped.
        if (count >= kMaxModuleCallbacks)
        {
            DebugStringToFile("Callback registration failed. Increase kMaxCallback.", 0, __FILE__, __LINE__,
                              kLogModeError);
            return;
        }
        functions[count++] = function;
    }
    void CallAll()
    {
        // count is read on each pass, so a function registered by a running callback is still
        // called in the same round.
        for (int i = 0; i < count; ++i)
            functions[i]();
    }
};
ModuleCallbacks s_FillCallbacks;
ModuleCallbacks s_ClearCallbacks;

MonoClass* FindNestedClass(MonoClass* outer, const char* name)
{
    // The runtime keeps its position here; it must start as null for the walk to begin at the
    // first nested type.
    void* iterator = nullptr;
    while (MonoClass* nested = mono_class_get_nested_types(outer, &iterator))
        if (strcmp(mono_class_get_name(nested), name) == 0)
            return nested;
    return nullptr;
}
} // namespace

// Cuts in place and returns pointers into the caller's buffer, which must be writable and outlive
// the names. "Outer/Inner" gives "Outer", then "Inner", then null; a trailing slash gives an empty
// last name before the null.
char* NestedTypeNameTokenizer::Next()
{
    if (!m_Next)
        return nullptr;
    char* token = m_Next;
    char* slash = strchr(m_Next, '/');
    if (slash)
    {
        *slash = '\0';
        m_Next = slash + 1;
    }
    else
        m_Next = nullptr;
    return token;
}

MonoClass* OptionalType(const char* assembly, const char* nameSpace, const char* name)
{
    if (!strchr(name, '/'))
        return scripting_class_from_fullname(assembly, nameSpace, name);
    // The tokenizer overwrites slashes, so it works on a copy; the extra one takes the terminator
    // along.
    std::vector<char> buffer(name, name + strlen(name) + 1);
    NestedTypeNameTokenizer tokenizer(buffer.data());
    MonoClass* klass = scripting_class_from_fullname(assembly, nameSpace, tokenizer.Next());
    // The namespace applies to the outermost class only. A name missing at any depth makes klass
    // null, which ends the walk and becomes the result.
    while (klass)
    {
        const char* token = tokenizer.Next();
        if (!token)
            break;
        klass = FindNestedClass(klass, token);
    }
    return klass;
}

// Logging does not stop the caller: null is still returned and has to be handled.
MonoClass* RequireType(const char* assembly, const char* nameSpace, const char* name)
{
    MonoClass* klass = OptionalType(assembly, nameSpace, name);
    if (!klass)
        DebugStringToFile(std::string("Unable to find type [") + assembly + "]" + nameSpace + "." + name, 0, __FILE__,
                          __LINE__, kLogModeError);
    return klass;
}

ScriptingMethodMono OptionalMethod(const char* assembly, const char* nameSpace, const char* className,
                                   const char* methodName)
{
    MonoClass* klass = OptionalType(assembly, nameSpace, className);
    return klass ? Scripting::GetMethod(klass, methodName) : ScriptingMethodMono();
}

// Looks the class up through OptionalMethod, so RequireType adds no message of its own when the
// class is missing.
ScriptingMethodMono RequireMethod(const char* assembly, const char* nameSpace, const char* className,
                                  const char* methodName)
{
    ScriptingMethodMono method = OptionalMethod(assembly, nameSpace, className, methodName);
    if (method.IsNull())
        DebugStringToFile(std::string("Unable to find method ") + methodName + " in [" + assembly + "]" + nameSpace +
                              "." + className,
                          0, __FILE__, __LINE__, kLogModeError);
    return method;
}

// Clear functions later run in registration order as well, not in reverse.
void SetupModuleScriptingClasses(ModuleScriptingClassesFunction fill, ModuleScriptingClassesFunction clear)
{
    s_FillCallbacks.Register(fill);
    s_ClearCallbacks.Register(clear);
}

void FillModuleScriptingClasses()
{
    s_FillCallbacks.CallAll();
}

void ClearModuleScriptingClasses()
{
    s_ClearCallbacks.CallAll();
}

void FillCommonScriptingClasses(CommonScriptingClasses& table)
{
    // Module functions run before the reset below, so they cannot count on entries this call is
    // about to look up.
    FillModuleScriptingClasses();
    table = CommonScriptingClasses();
    const char* corlib = "mscorlib.dll";
    table.enumClass = mono_get_enum_class();
    table.iEnumerator = RequireType(corlib, "System.Collections", "IEnumerator");
    table.systemObject = RequireType(corlib, "System", "Object");
    table.intPtr = RequireType(corlib, "System", "IntPtr");
    table.uInt16 = RequireType(corlib, "System", "UInt16");
    table.uInt32 = RequireType(corlib, "System", "UInt32");
    table.int16 = RequireType(corlib, "System", "Int16");
    table.int64 = RequireType(corlib, "System", "Int64");
    table.boolean = RequireType(corlib, "System", "Boolean");
    table.multicastDelegate = RequireType(corlib, "System", "MulticastDelegate");
    table.hashtable = RequireType(corlib, "System.Collections", "Hashtable");
    table.arrayList = RequireType(corlib, "System.Collections", "ArrayList");
    table.dateTime = RequireType(corlib, "System", "DateTime");
    table.iDictionary = RequireType(corlib, "System.Collections", "IDictionary");
    table.iList = RequireType(corlib, "System.Collections", "IList");
    table.byteClass = RequireType(corlib, "System", "Byte");
    table.charClass = RequireType(corlib, "System", "Char");
    table.int32 = RequireType(corlib, "System", "Int32");
    table.string = RequireType(corlib, "System", "String");
    table.floatSingle = RequireType(corlib, "System", "Single");
    // The one-dimensional array class is derived from its element class, hence the guard for a
    // failed lookup.
    table.floatSingleArray = table.floatSingle ? mono_array_class_get(table.floatSingle, 1) : nullptr;
    table.floatDouble = RequireType(corlib, "System", "Double");
    table.iEnumeratorMoveNext = RequireMethod(corlib, "System.Collections", "IEnumerator", "MoveNext");
    table.iEnumeratorGetCurrent = RequireMethod(corlib, "System.Collections", "IEnumerator", "get_Current");
    table.iDisposableDispose = RequireMethod(corlib, "System", "IDisposable", "Dispose");
}

void ClearCommonScriptingClasses(CommonScriptingClasses& table)
{
    // Modules clear first, while the common table still holds its classes.
    ClearModuleScriptingClasses();
    table = CommonScriptingClasses();
}
