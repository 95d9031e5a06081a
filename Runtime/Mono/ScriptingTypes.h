#pragma once
// Lookups of managed types and methods by assembly, namespace and (nested) name, and the module
// tables of managed classes that are filled and cleared with the common one.
#include "Runtime/Mono/ScriptingAPI.h"

MonoClass* OptionalType(const char* assembly, const char* nameSpace, const char* name);
MonoClass* RequireType(const char* assembly, const char* nameSpace, const char* name);
ScriptingMethodMono OptionalMethod(const char* assembly, const char* nameSpace, const char* className,
                                   const char* methodName);
ScriptingMethodMono RequireMethod(const char* assembly, const char* nameSpace, const char* className,
                                  const char* methodName);

// Cuts "Outer/Inner/Leaf" into its names, outermost first.
class NestedTypeNameTokenizer
{
public:
    explicit NestedTypeNameTokenizer(char* text) : m_Next(text) {}
    char* Next();

private:
    char* m_Next;
};

typedef void (*ModuleScriptingClassesFunction)();
// Registers a module's fill and clear functions (at most 64 each).
void SetupModuleScriptingClasses(ModuleScriptingClassesFunction fill, ModuleScriptingClassesFunction clear);
void FillModuleScriptingClasses();
void ClearModuleScriptingClasses();

// The base class library classes the engine uses everywhere.
struct CommonScriptingClasses
{
    MonoImage* engineImage;
    MonoClass* enumClass;
    MonoClass* iEnumerator;
    MonoClass* systemObject;
    MonoClass* intPtr;
    MonoClass* uInt16;
    MonoClass* uInt32;
    MonoClass* int16;
    MonoClass* int64;
    MonoClass* boolean;
    MonoClass* multicastDelegate;
    MonoClass* hashtable;
    MonoClass* arrayList;
    MonoClass* dateTime;
    MonoClass* iDictionary;
    MonoClass* iList;
    MonoClass* byteClass;
    MonoClass* charClass;
    MonoClass* int32;
    MonoClass* string;
    MonoClass* floatSingle;
    MonoClass* floatSingleArray;
    MonoClass* floatDouble;
    ScriptingMethodMono iEnumeratorMoveNext;
    ScriptingMethodMono iEnumeratorGetCurrent;
    ScriptingMethodMono iDisposableDispose;
};
void FillCommonScriptingClasses(CommonScriptingClasses& table);
void ClearCommonScriptingClasses(CommonScriptingClasses& table);
