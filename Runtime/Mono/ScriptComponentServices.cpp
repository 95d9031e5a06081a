// The hooks lower layers reach the script components through: the component rules, the
// serialization safety record and the loading thread's attachment.
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Mono/ScriptGarbageCollection.h"
#include "Runtime/ObjectModel/GarbageCollection/GarbageCollector.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Services/AwakeFromLoadQueue.h"
#include "Runtime/ObjectModel/Transform/RectTransform.h"
#include "Runtime/Persistence/Loading/LoadingServices.h"

namespace
{
// ScriptingClass stands for MonoClass at this boundary. The two cast helpers change only the type,
// never the address, so null stays null in both directions.
MonoClass* AsMonoClass(ScriptingClass* klass)
{
    return reinterpret_cast<MonoClass*>(klass);
}
ScriptingClass* AsScriptingClass(MonoClass* klass)
{
    return reinterpret_cast<ScriptingClass*>(klass);
}
MonoScript* AsScript(::MonoScript* script)
{
    return script;
}

// The downcast is unchecked here and in ComponentBeingDestroyed, BindScript and BindClass, so
// these hooks may be called only with a component that really is a DavaVurudirov.
ScriptingClass* ComponentScriptClass(Ostra::Component& component)
{
    return AsScriptingClass(static_cast<DavaVurudirov&>(component).GetClass());
}
bool ComponentBeingDestroyed(Ostra::Component& component)
{
    return static_cast<DavaVurudirov&>(component).IsDestroying();
}
// Without a manager every class ID yields null, which SubclassOrSame accepts and answers with
// false.
ScriptingClass* ClassIDToClass(int classID)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? AsScriptingClass(manager->ClassIDToScriptingClass(classID)) : nullptr;
}
bool SubclassOrSame(ScriptingClass* derived, ScriptingClass* base)
{
    // A null on either side gives false, so the result of a failed lookup can be passed straight
    // in. The final true makes the Mono check include interfaces, so base may be an interface that
    // derived implements.
    return derived != nullptr && base != nullptr &&
           (derived == base || mono_class_is_subclass_of(AsMonoClass(derived), AsMonoClass(base), true));
}
const char* ClassName(ScriptingClass* klass)
{
    return mono_class_get_name(AsMonoClass(klass));
}
const char* ClassNamespace(ScriptingClass* klass)
{
    return mono_class_get_namespace(AsMonoClass(klass));
}
// The returned pointer refers to the static string and holds only until the next call overwrites
// it; a caller that needs two full names must copy the first. Namespace "Game" with class "Door"
// gives "Game.Door", while a class without a namespace gives plain "Door" with no leading dot.
const char* ClassFullName(ScriptingClass* klass)
{
    // One name at a time is asked for and used before the next request.
    static std::string name;
    const char* nameSpace = ClassNamespace(klass);
    name = nameSpace != nullptr && nameSpace[0] != '\0' ? std::string(nameSpace) + "." : std::string();
    name += ClassName(klass);
    return name.c_str();
}
MonoScript* RuntimeScriptForClass(ScriptingClass* klass)
{
    return GetMonoScriptManager().FindRuntimeScript(AsMonoClass(klass));
}
// A null name, an unknown name and a script that has no class all come back as null.
ScriptingClass* ScriptClassByName(const char* name)
{
    ::MonoScript* script = name != nullptr ? GetMonoScriptManager().FindRuntimeScript(std::string(name)) : nullptr;
    return script != nullptr ? AsScriptingClass(script->GetClass()) : nullptr;
}
ScriptingClass* ScriptClassOf(MonoScript* script)
{
    return AsScriptingClass(AsScript(script)->GetClass());
}
int ScriptTypeOf(MonoScript* script)
{
    return AsScript(script)->GetScriptType();
}
bool EditorScript(MonoScript* script)
{
    return AsScript(script)->IsEditorScript();
}
const char* ScriptName(MonoScript* script)
{
    return AsScript(script)->GetClassName().c_str();
}
void BindScript(Ostra::Component& component, MonoScript* script)
{
    static_cast<DavaVurudirov&>(component).SetScript(PPtr<::MonoScript>(AsScript(script)));
}
void BindClass(Ostra::Component& component, ScriptingClass* klass)
{
    static_cast<DavaVurudirov&>(component).SetClass(AsMonoClass(klass));
}
void RaiseScriptException(const char* message, bool nullReference)
{
    // There is no else because raising leaves the function. The message goes through "%s" so that
    // a percent sign inside it is printed and not read as a format directive.
    if (nullReference)
        Scripting::RaiseNullException("%s", message);
    Scripting::RaiseMonoException("%s", message);
}

ScriptingClass* ParentTypeDisallowingMultipleInclusion(ScriptingClass* klass)
{
    return AsScriptingClass(DavaVurudirov::ParentClassDisallowingMultipleInclusion(AsMonoClass(klass)));
}
// Appends to out without clearing it. A null array adds nothing, but a null element still adds a
// null entry: three types with the middle one null add three entries, so the caller has to expect
// nulls.
void RequiredComponentClasses(ScriptingClass* klass, dynamic_array<ScriptingClass*>& out)
{
    MonoArray* types = DavaVurudirov::RequiredComponentsOf(AsMonoClass(klass));
    const size_t count = types != nullptr ? mono_array_length(types) : 0;
    for (size_t i = 0; i < count; ++i)
    {
        MonoObject* type = mono_array_get(types, MonoObject*, i);
        out.push_back(type != nullptr ? AsScriptingClass(scripting_class_from_systemtypeinstance(type)) : nullptr);
    }
}

// The entries are matched to the table's fields by position. Several share a signature, such as
// ClassName, ClassNamespace and ClassFullName, so swapping two of them would still compile and
// silently answer the wrong question.
const ComponentScriptingFunctions kScriptComponentFunctions = {
    &ComponentScriptClass, &ComponentBeingDestroyed, &ClassIDToClass, &SubclassOrSame, &ClassName, &ClassNamespace,
    &ClassFullName, &ParentTypeDisallowingMultipleInclusion, &RequiredComponentClasses, &RuntimeScriptForClass, &ScriptClassByName, &ScriptClassOf, &ScriptTypeOf,
    &EditorScript, &ScriptName, &BindScript, &BindClass, &RaiseScriptException};

// The behaviour whose fields the calling thread is reading.
void* CurrentSerializingBehaviour()
{
    return ThreadAndSerializationSafeCheckGetDavaVurudirovBeingTransferred();
}
// The cast back from void* neither checks nor adjusts the pointer, so it must have started out as
// a DavaVurudirov*, as the value from CurrentSerializingBehaviour does.
void SetCurrentSerializingBehaviour(void* behaviour)
{
    ThreadAndSerializationSafeCheckSetDavaVurudirovBeingTransferred(static_cast<DavaVurudirov*>(behaviour));
}
const SerializationSafeCheckFunctions kSerializationSafeCheck = {&CurrentSerializingBehaviour,
                                                                 &SetCurrentSerializingBehaviour};

// Each thread has its own handle, and zero means that LoadingAttachThread holds no attachment for
// it.
thread_local uintptr_t tLoadingThreadAttachment = 0;
// Mono reports the domain of the calling thread, so this has to be asked on a thread that already
// runs in the domain, and the result handed to the loading thread. Null, when the runtime is not
// running, makes LoadingAttachThread do nothing.
void* LoadingCurrentDomain()
{
    return IsMonoRunning() ? mono_domain_get() : nullptr;
}
void LoadingAttachThread(void* domain)
{
    // A repeated attach keeps the first handle; overwriting it would lose the value the detach
    // needs.
    if (domain != nullptr && tLoadingThreadAttachment == 0)
        tLoadingThreadAttachment = AttachScriptingThread(static_cast<MonoDomain*>(domain));
}
void LoadingDetachThread()
{
    if (tLoadingThreadAttachment != 0)
        DetachScriptingThread(tLoadingThreadAttachment);
    // Clearing the handle makes a second detach harmless and lets the same thread attach again
    // later.
    tLoadingThreadAttachment = 0;
}
const LoadingScriptingServices kLoadingScriptingServices = {&LoadingCurrentDomain, &LoadingAttachThread,
                                                            &LoadingDetachThread};

// The engine assembly's static RectTransform.SendReapplyDrivenProperties with the wrapper.
void ReapplyDrivenProperties(UI::RectTransform& rectTransform)
{
    // The core classes are asked for only while the runtime runs. If they or the method are
    // absent, the request is dropped quietly.
    CoreScriptingClasses* core = IsMonoRunning() ? GetCoreScriptingClassesPtr() : nullptr;
    if (core == nullptr || core->rectTransformSendReapplyDrivenProperties.IsNull())
        return;
    ScriptingInvocation invocation(core->rectTransformSendReapplyDrivenProperties);
    invocation.arguments.AddObject(Scripting::ScriptingWrapperFor(&rectTransform));
    invocation.logException = true;
    // The exception is received here and goes no further, so a failing managed method does not
    // interrupt the native caller.
    MonoException* exception = nullptr;
    invocation.Invoke(&exception);
}
} // namespace

// The setters receive addresses of constants with static storage, so the tables outlive any use. A
// hook added here needs its counterpart in UninstallScriptComponentServices, or it would stay
// registered after the others are cleared.
void InstallScriptComponentServices()
{
    SetComponentScriptingFunctions(&kScriptComponentFunctions);
    SetSerializationSafeCheckFunctions(&kSerializationSafeCheck);
    SetLoadingScriptingServices(&kLoadingScriptingServices);
    UI::SetRectTransformReapplyDrivenFunction(&ReapplyDrivenProperties);
    InstallScriptGarbageCollectorFunctions();
}

void UninstallScriptComponentServices()
{
    SetComponentScriptingFunctions(nullptr);
    SetSerializationSafeCheckFunctions(nullptr);
    SetLoadingScriptingServices(nullptr);
    UI::SetRectTransformReapplyDrivenFunction(nullptr);
    // The collector's table is installed through its own function but cleared directly through the
    // setter.
    SetGarbageCollectorScriptingFunctions(nullptr);
}

// This getter and the three below hand out the same function and tables that
// InstallScriptComponentServices registers, without registering anything.
UI::RectTransformReapplyDrivenFunction GetScriptReapplyDrivenFunction()
{
    return &ReapplyDrivenProperties;
}

const ComponentScriptingFunctions* GetScriptComponentFunctions()
{
    return &kScriptComponentFunctions;
}
const SerializationSafeCheckFunctions* GetScriptSerializationSafeCheckFunctions()
{
    return &kSerializationSafeCheck;
}
const LoadingScriptingServices* GetScriptLoadingServices()
{
    return &kLoadingScriptingServices;
}
