#pragma once
// Which managed objects of a class are reachable from the static fields of the loaded script
// classes, or from one root object: the engine asks it to learn which engine objects scripts still
// reference. The walk follows the runtime's field metadata over the managed heap.
//
// The runtime's collector is conservative and does not move objects; it is kept from collecting
// for the whole calculation, so that every object the walk meets stays valid. Other threads are
// not stopped: what they store meanwhile may or may not be seen. Visited objects are kept in a set
// of the walk's own (the runtime offers no mark bit to borrow).
#include <cstddef>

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

// The engine's names for the same calculation.
inline ScriptingLivenessState* scripting_liveness_calculation_begin(MonoClass* filter, int capacity,
                                                                    ScriptingLivenessReport report, void* userData)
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
