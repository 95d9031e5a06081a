#pragma once
// Which managed objects of a class are reachable from the static fields of the loaded script
// classes, or from one root object: the engine asks it to learn which engine objects scripts still
// reference. The walk follows the runtime's field metadata over the managed heap.
//
// The runtime's collector is conservative and does not move objects; it is kept from collecting
// for the whole calculation, so that every object the walk meets stays valid. Each walk runs with
// the collector's world stopped (when the calling thread is one the collector knows), marking the
// objects it records in their first word, so that what it sees is one consistent heap; the world
// runs again, with every mark cleared, whenever the walk must allocate (a list grows, a class is
// met for the first time) and while the objects found are reported.
#include <cstddef>
#include <cstdint>

#include "Runtime/Mono/MonoIncludes.h"

struct ScriptingLivenessState;

// Called with batches of at most 64 reachable objects of the filter class.
typedef void (*ScriptingLivenessReport)(MonoObject** objects, int count, void* userData);

// A filter of null reports every reachable object. `capacity` sizes the first record list.
ScriptingLivenessState* mono_ostra_liveness_calculation_begin(MonoClass* filter, int capacity,
                                                              ScriptingLivenessReport report, void* userData);
// Walks from the static fields of every class of the loaded assemblies but the core library's,
// and reports the objects found that an earlier walk of this calculation did not report.
void mono_ostra_liveness_calculation_from_statics(ScriptingLivenessState* state);
// Walks from one object (not reported itself unless reached again) and reports likewise.
void mono_ostra_liveness_calculation_from_root(MonoObject* root, ScriptingLivenessState* state);
void mono_ostra_liveness_calculation_end(ScriptingLivenessState* state);

// The collector's allocation lock (a mutex or a spin lock, whichever the runtime's build has).
void LockScriptingCollector();
void UnlockScriptingCollector();

// Takes the collector's allocation lock (waiting while another thread holds it) and stops every
// other thread the collector knows; the caller must be such a thread, in the running state
// (EnterScriptingRunningState), and must not allocate until GC_start_world_external restarts them
// and releases the lock.
extern "C" {
void GC_stop_world_external();
void GC_start_world_external();
}

// Whole calculations for managed code: GC handles of the root and of a System.Type object (0 for no
// filter) in, a GC handle of a new array of at most 1,000 found objects out.
extern "C" {
uint32_t mono_ostra_liveness_calculation_from_statics_managed(uint32_t typeHandle);
uint32_t mono_ostra_liveness_calculation_from_root_managed(uint32_t rootHandle, uint32_t typeHandle);
}

// The engine's names for the same calculation.
inline ScriptingLivenessState* scripting_liveness_calculation_begin(MonoClass* filter, int capacity,
                                                                    ScriptingLivenessReport report, void* userData)
{
    return mono_ostra_liveness_calculation_begin(filter, capacity, report, userData);
}
// The two further callbacks are not used.
inline ScriptingLivenessState* scripting_liveness_calculation_begin(MonoClass* filter, int capacity,
                                                                    ScriptingLivenessReport report, void* userData,
                                                                    void (*)(), void (*)())
{
    return mono_ostra_liveness_calculation_begin(filter, capacity, report, userData);
}
inline void scripting_liveness_calculation_from_statics(ScriptingLivenessState* state)
{
    mono_ostra_liveness_calculation_from_statics(state);
}
inline void scripting_liveness_calculation_from_root(MonoObject* root, ScriptingLivenessState* state)
{
    mono_ostra_liveness_calculation_from_root(root, state);
}
inline void scripting_liveness_calculation_end(ScriptingLivenessState* state)
{
    mono_ostra_liveness_calculation_end(state);
}
