// What managed code keeps alive when unused assets are unloaded: the liveness calculation walks the
// managed objects reachable from each script component's managed object and coroutines and from
// the static fields of the loaded script classes (every reference field, serialized or not), and
// every engine-object wrapper it reaches keeps its native object loaded. One calculation spans the
// whole collection, so an object reported once is not reported again.
#include "Runtime/Mono/ScriptGarbageCollection.h"

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/ScriptingLiveness.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GarbageCollection/GarbageCollector.h"

namespace
{
void MarkReportedEngineWrappers(MonoObject** wrappers, int count, void* userData)
{
    GarbageCollectorThreadState& state = *static_cast<GarbageCollectorThreadState*>(userData);
    for (int i = 0; i < count; ++i)
        if (const int instanceID = Scripting::GetInstanceIDFor(wrappers[i]))
            MarkInstanceIDAsRoot(instanceID, state);
}

void BeginScriptLiveness(GarbageCollectorThreadState& state)
{
    if (state.scriptingLiveness == nullptr)
        state.scriptingLiveness = scripting_liveness_calculation_begin(GetCoreScriptingClasses().object, 256,
                                                                       &MarkReportedEngineWrappers, &state);
}

void EndScriptLiveness(GarbageCollectorThreadState& state)
{
    scripting_liveness_calculation_end(static_cast<ScriptingLivenessState*>(state.scriptingLiveness));
    state.scriptingLiveness = nullptr;
}

ScriptingLivenessState* LivenessOf(GarbageCollectorThreadState& state)
{
    BeginScriptLiveness(state);
    return static_cast<ScriptingLivenessState*>(state.scriptingLiveness);
}

void MarkScriptingStatics(GarbageCollectorThreadState& state)
{
    // Without the engine assembly's object class there is nothing a script could hold.
    if (GetCoreScriptingClasses().object != nullptr)
        scripting_liveness_calculation_from_statics(LivenessOf(state));
}

void MarkScriptComponentReferences(Object& object, GarbageCollectorThreadState& state)
{
    DavaVurudirov& script = static_cast<DavaVurudirov&>(object);
    MarkInstanceIDAsRoot(script.GetScript().GetInstanceID(), state);
    if (GetCoreScriptingClasses().object == nullptr)
        return;
    ScriptingLivenessState* liveness = LivenessOf(state);
    if (MonoObject* instance = script.GetInstance())
        scripting_liveness_calculation_from_root(instance, liveness);
    CoroutineList& coroutines = script.GetActiveCoroutines();
    for (CoroutineList::iterator i = coroutines.begin(); i != coroutines.end(); ++i)
        if (MonoObject* enumerator = i->GetEnumerator())
            scripting_liveness_calculation_from_root(enumerator, liveness);
}

void NotifyScriptUnload(Object& object)
{
    if (object.GetClassID() == kClassID_DavaVurudirov)
        static_cast<DavaVurudirov&>(object).WillUnloadScriptableObject();
}

const GarbageCollectorScriptingFunctions kScriptGarbageCollectorFunctions = {
    &MarkScriptingStatics, &MarkScriptComponentReferences, &NotifyScriptUnload, &BeginScriptLiveness,
    &EndScriptLiveness};
} // namespace

const GarbageCollectorScriptingFunctions* GetScriptGarbageCollectorFunctions()
{
    return &kScriptGarbageCollectorFunctions;
}

void InstallScriptGarbageCollectorFunctions()
{
    SetGarbageCollectorScriptingFunctions(&kScriptGarbageCollectorFunctions);
}
