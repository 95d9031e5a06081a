// The script calls of the controller node. Handles arrive as the script's handle structure; the
// checks raise the script exceptions and end the call. Parameter names are hashed as the animator
// hashes them (the CRC-32 of their UTF-8 bytes) and failures other than success are reported.
#include <vector>

#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/CRC32.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Mono/ScriptingTypes.h"

namespace
{
// Typed wrapper for a controller argument coming from script; InternalCreate uses it to turn the
// script's object into the native asset pointer.
typedef ReadOnlyScriptingObjectOfType<RuntimeAnimatorController> ControllerArg;

// Nearly every call below goes through here first to get from the script's handle to the native
// node. It returns a reference and not a pointer, so callers need no null check of their own: a
// handle that fails either test raises and the caller's remaining code does not run.
AnimatorControllerPlayable& ControllerPlayable(HPlayable* handle)
{
    // Has to come before the next line, which reads through handle->node to the target and relies
    // on the handle having passed.
    PlayableValidityChecks(*handle);
    // A valid handle may still belong to another kind of playable. The cast then gives null, as it
    // also does for a null target, and both cases end in the exception below.
    AnimatorControllerPlayable* playable = dynamic_cast<AnimatorControllerPlayable*>(handle->node->target);
    if (playable == nullptr)
        Scripting::RaiseInvalidOperationException("This playable is not an AnimatorControllerPlayable.");
    return *playable;
}

// Turns a parameter name into the id under which the node looks it up. The by-name calls and
// StringToHash share this function, so a hash that a script computes once and passes to an ID call
// reaches the same parameter as the name does.
uint32_t NameHash(MonoString* name)
{
    // A null name is not an error at this point: it becomes id 0 and goes through the ordinary
    // lookup, whose result decides what is reported.
    if (name == nullptr)
        return 0;
    const std::string text = MonoStringToCpp(name);
    // The bytes are fed with their explicit length, so no terminator enters the hash. Case counts,
    // since nothing folds it: "Speed" and "speed" are two different ids.
    return CRCDone(CRCFeed(CRCBegin(), text.data(), text.size()));
}

// Makes a node for a script and hands its handle back through `out`. No owner Animator is set
// here. The order matters: the layer-state flag is set before the controller, so whatever
// SetAnimatorController builds already finds the node marked as one that keeps its lone layer's
// state.
void AnimatorControllerPlayable_CUSTOM_InternalCreate(MonoObject* controller, HPlayable* out)
{
    GetDirectorManager();
    AnimatorControllerPlayable* playable = OSTRA_NEW(AnimatorControllerPlayable, kMemDirector)();
    *out = playable->Handle();
    // A script's node hears nothing of its controller's changes.
    playable->KeepLayerStateAlways();
    // The pointer is fetched once, so the node's controller and the asset given to OwnAsset are
    // the same object.
    RuntimeAnimatorController* asset = ControllerArg(controller).GetPtr();
    playable->SetAnimatorController(asset);
    playable->OwnAsset(asset);
}

// The node answers through its own controller lookup, which treats a controller whose instance ID
// no longer names an object as gone, so the script is not given a wrapper around a stale pointer.
MonoObject* AnimatorControllerPlayable_CUSTOM_GetAnimatorControllerInternal(HPlayable* handle)
{
    return Scripting::ScriptingWrapperFor(ControllerPlayable(handle).GetAnimatorController());
}

int AnimatorControllerPlayable_CUSTOM_GetLayerCountInternal(HPlayable* handle)
{
    return ControllerPlayable(handle).GetLayerCount();
}

MonoString* AnimatorControllerPlayable_CUSTOM_GetLayerNameInternal(HPlayable* handle, int layer)
{
    // The name is a temporary that lives until the end of this statement, which covers the whole
    // scripting_string_new call. Keeping the c_str() pointer in a variable and using it on a later
    // line would leave it dangling.
    return scripting_string_new(ControllerPlayable(handle).GetLayerName(layer).c_str());
}

int AnimatorControllerPlayable_CUSTOM_GetLayerIndexInternal(HPlayable* handle, MonoString* name)
{
    AnimatorControllerPlayable& playable = ControllerPlayable(handle);
    // A null name is looked up as the empty string, so GetLayerIndex does not receive a null
    // pointer. The converted string is a temporary that lasts until the call has returned.
    return playable.GetLayerIndex(name != nullptr ? MonoStringToCpp(name).c_str() : "");
}

float AnimatorControllerPlayable_CUSTOM_GetLayerWeightInternal(HPlayable* handle, int layer)
{
    return ControllerPlayable(handle).GetLayerWeight(layer);
}

// The weight and layer index are passed on exactly as the script gave them; no clamping or range
// check takes place at this level.
void AnimatorControllerPlayable_CUSTOM_SetLayerWeightInternal(HPlayable* handle, int layer, float weight)
{
    ControllerPlayable(handle).SetLayerWeight(layer, weight);
}

void AnimatorControllerPlayable_CUSTOM_GetCurrentAnimatorStateInfoInternal(HPlayable* handle, int layer, AnimatorStateInfo* out)
{
    // Starts as all zeros and is copied out whatever the query answers, because its bool result is
    // dropped. If the node writes nothing, for instance, the script reads a hash of 0 and a length
    // of 0 and not leftover memory. Filling a local also means that an exception for a bad handle
    // leaves the script's structure untouched.
    AnimatorStateInfo info = {};
    ControllerPlayable(handle).GetAnimatorStateInfo(layer, AnimatorControllerPlayable::kCurrentState, info);
    *out = info;
}

// Same path as the current-state call, with kNextState as the selector. The third selector,
// kExitState, is not offered to scripts by these bindings.
void AnimatorControllerPlayable_CUSTOM_GetNextAnimatorStateInfoInternal(HPlayable* handle, int layer, AnimatorStateInfo* out)
{
    AnimatorStateInfo info = {};
    ControllerPlayable(handle).GetAnimatorStateInfo(layer, AnimatorControllerPlayable::kNextState, info);
    *out = info;
}

void AnimatorControllerPlayable_CUSTOM_GetAnimatorTransitionInfoInternal(HPlayable* handle, int layer, AnimatorTransitionInfo* out)
{
    // Zeroed for the same reason as the state info: the query's result is ignored, so these zeros
    // are what a script sees when nothing is filled in.
    AnimatorTransitionInfo info = {};
    ControllerPlayable(handle).GetAnimatorTransitionInfo(layer, info);
    *out = info;
}

// Shared body of the two clip-info calls, which differ in the `current` flag alone. The query's
// bool is dropped and the list is converted in any case, so when no clips are added it is an empty
// list that goes to CreateClipInfoScriptingArray.
MonoArray* ClipInfoArray(HPlayable* handle, int layer, bool current)
{
    std::vector<AnimatorClipInfo> clips;
    ControllerPlayable(handle).GetAnimatorClipInfo(layer, current, clips);
    return CreateClipInfoScriptingArray(clips);
}

MonoArray* AnimatorControllerPlayable_CUSTOM_GetCurrentAnimatorClipInfoInternal(HPlayable* handle, int layer)
{
    return ClipInfoArray(handle, layer, true);
}

MonoArray* AnimatorControllerPlayable_CUSTOM_GetNextAnimatorClipInfoInternal(HPlayable* handle, int layer)
{
    return ClipInfoArray(handle, layer, false);
}

// Scripts hold hashes as signed ints while the node keys them as unsigned. The cast keeps the
// bits, so a negative script value finds the entry whose hash has its top bit set.
MonoString* AnimatorControllerPlayable_CUSTOM_ResolveHashInternal(HPlayable* handle, int hash)
{
    return scripting_string_new(ControllerPlayable(handle).ResolveHash((uint32_t)hash).c_str());
}

MonoBoolean AnimatorControllerPlayable_CUSTOM_IsInTransitionInternal(HPlayable* handle, int layer)
{
    return ControllerPlayable(handle).IsInTransition(layer) ? 1 : 0;
}

// Builds the full parameter list just to take its size, so it costs about as much as fetching the
// parameters. It comes from the same GetParameters call that fills the script array, so count and
// array length follow one source.
int AnimatorControllerPlayable_CUSTOM_GetParameterCountInternal(HPlayable* handle)
{
    return (int)ControllerPlayable(handle).GetParameters().size();
}

MonoArray* AnimatorControllerPlayable_CUSTOM_GetParametersArrayInternal(HPlayable* handle)
{
    return CreateParameterScriptingArray(ControllerPlayable(handle).GetParameters());
}

// Needs no handle, as the hash depends on the name alone. Hashes from 0x80000000 up come out
// negative: the text "123456789" has the CRC-32 0xCBF43926, which a script sees as -873187034. The
// ID calls cast it back to the same unsigned value.
int AnimatorControllerPlayable_CUSTOM_StringToHash(MonoString* name)
{
    return (int)NameHash(name);
}

// The script's argument order is not the node's: here it is hash, duration, layer, time, while the
// node takes layer, hash, time, duration, transition time. Duration and time are both floats, so
// the compiler would not notice a swap. The transition time is fixed at 0, so a script cannot
// start part-way into the transition through this call.
void AnimatorControllerPlayable_CUSTOM_CrossFadeInFixedTimeInternal(HPlayable* handle, int stateHash, float transitionDuration, int layer,
                                                                    float fixedTime)
{
    ControllerPlayable(handle).GotoStateInFixedTime(layer, (uint32_t)stateHash, fixedTime, transitionDuration, 0.0f);
}

// Example of the reordering: hash h, duration 0.25, layer 1 and normalized time 0.5 become
// GotoState(1, h, 0.5, 0.25, 0). This form measures the start in the state's normalized time,
// where the fixed-time form above passes a fixed time to GotoStateInFixedTime.
void AnimatorControllerPlayable_CUSTOM_CrossFadeInternal(HPlayable* handle, int stateHash, float transitionDuration, int layer,
                                                         float normalizedTime)
{
    ControllerPlayable(handle).GotoState(layer, (uint32_t)stateHash, normalizedTime, transitionDuration, 0.0f);
}

// Playing a state is the cross-fade request with a transition duration of 0, so both go through
// the same entry point of the node.
void AnimatorControllerPlayable_CUSTOM_PlayInFixedTimeInternal(HPlayable* handle, int stateHash, int layer, float fixedTime)
{
    ControllerPlayable(handle).GotoStateInFixedTime(layer, (uint32_t)stateHash, fixedTime, 0.0f, 0.0f);
}

// The first handle is unnamed and ignored; the node is taken from the second. It still holds its
// place in the argument list, so removing it would shift every later argument against what the
// caller passes.
void AnimatorControllerPlayable_CUSTOM_PlayInternal(HPlayable*, HPlayable* handle, int stateHash, int layer, float normalizedTime)
{
    ControllerPlayable(handle).GotoState(layer, (uint32_t)stateHash, normalizedTime, 0.0f, 0.0f);
}

// As in PlayInternal, the leading handle is only a placeholder and the second one selects the
// node.
MonoBoolean AnimatorControllerPlayable_CUSTOM_HasStateInternal(HPlayable*, HPlayable* handle, int layer, int stateID)
{
    return ControllerPlayable(handle).HasState(layer, (uint32_t)stateID) ? 1 : 0;
}

// The setters and getters by name and by hash: a result other than success is reported.
template<class Call>
void ByName(HPlayable* handle, MonoString* name, Call call)
{
    // Resolved before the name is hashed, so a bad handle raises its exception first and no lookup
    // takes place.
    AnimatorControllerPlayable& playable = ControllerPlayable(handle);
    // The callback runs before this function returns, which is why the getters below can let their
    // lambdas capture a local by reference.
    const int result = call(playable, NameHash(name));
    // Success is exactly kParameterMatchType; a result such as 4, for a parameter that does not
    // exist, goes to the report. The name is converted a second time on this path because the hash
    // cannot give the text back, and the successful path is spared that work.
    if (result != kParameterMatchType)
        playable.ValidateParameterString(result, name != nullptr ? MonoStringToCpp(name).c_str() : "");
}

// The counterpart of ByName for callers that already hold the hash. It converts no string, and a
// failure is reported with the id because the name is not known here.
template<class Call>
void ByID(HPlayable* handle, int id, Call call)
{
    AnimatorControllerPlayable& playable = ControllerPlayable(handle);
    const int result = call(playable, (uint32_t)id);
    // The id is cast in the same way as for the lookup above, so the report names the very value
    // that was searched for.
    if (result != kParameterMatchType)
        playable.ValidateParameterID(result, (uint32_t)id);
}

void AnimatorControllerPlayable_CUSTOM_SetFloatString(HPlayable* handle, MonoString* name, float value)
{
    ByName(handle, name, [value](AnimatorControllerPlayable& p, uint32_t id) { return p.SetFloat(id, value); });
}

void AnimatorControllerPlayable_CUSTOM_SetFloatID(HPlayable* handle, int id, float value)
{
    ByID(handle, id, [value](AnimatorControllerPlayable& p, uint32_t hash) { return p.SetFloat(hash, value); });
}

float AnimatorControllerPlayable_CUSTOM_GetFloatString(HPlayable* handle, MonoString* name)
{
    // The value to return if the lookup fails without writing to it: the script then gets the
    // reported failure and 0, not an undefined number. The integer and bool getters start from 0
    // and false for the same reason.
    float value = 0.0f;
    ByName(handle, name, [&value](AnimatorControllerPlayable& p, uint32_t id) { return p.GetFloat(id, value); });
    return value;
}

float AnimatorControllerPlayable_CUSTOM_GetFloatID(HPlayable* handle, int id)
{
    float value = 0.0f;
    ByID(handle, id, [&value](AnimatorControllerPlayable& p, uint32_t hash) { return p.GetFloat(hash, value); });
    return value;
}

void AnimatorControllerPlayable_CUSTOM_SetBoolString(HPlayable* handle, MonoString* name, MonoBoolean value)
{
    // The script's boolean is a number, and any value other than 0 counts as true: 2 becomes true,
    // just as 1 does.
    const bool flag = value != 0;
    ByName(handle, name, [flag](AnimatorControllerPlayable& p, uint32_t id) { return p.SetBool(id, flag); });
}

void AnimatorControllerPlayable_CUSTOM_SetBoolID(HPlayable* handle, int id, MonoBoolean value)
{
    const bool flag = value != 0;
    ByID(handle, id, [flag](AnimatorControllerPlayable& p, uint32_t hash) { return p.SetBool(hash, flag); });
}

MonoBoolean AnimatorControllerPlayable_CUSTOM_GetBoolString(HPlayable* handle, MonoString* name)
{
    // A real bool is needed because the node's getter writes through a bool reference; the return
    // line then turns it into the 1 or 0 that the script side expects.
    bool value = false;
    ByName(handle, name, [&value](AnimatorControllerPlayable& p, uint32_t id) { return p.GetBool(id, value); });
    return value ? 1 : 0;
}

MonoBoolean AnimatorControllerPlayable_CUSTOM_GetBoolID(HPlayable* handle, int id)
{
    bool value = false;
    ByID(handle, id, [&value](AnimatorControllerPlayable& p, uint32_t hash) { return p.GetBool(hash, value); });
    return value ? 1 : 0;
}

void AnimatorControllerPlayable_CUSTOM_SetIntegerString(HPlayable* handle, MonoString* name, int value)
{
    ByName(handle, name, [value](AnimatorControllerPlayable& p, uint32_t id) { return p.SetInteger(id, value); });
}

void AnimatorControllerPlayable_CUSTOM_SetIntegerID(HPlayable* handle, int id, int value)
{
    ByID(handle, id, [value](AnimatorControllerPlayable& p, uint32_t hash) { return p.SetInteger(hash, value); });
}

int AnimatorControllerPlayable_CUSTOM_GetIntegerString(HPlayable* handle, MonoString* name)
{
    int value = 0;
    ByName(handle, name, [&value](AnimatorControllerPlayable& p, uint32_t id) { return p.GetInteger(id, value); });
    return value;
}

int AnimatorControllerPlayable_CUSTOM_GetIntegerID(HPlayable* handle, int id)
{
    int value = 0;
    ByID(handle, id, [&value](AnimatorControllerPlayable& p, uint32_t hash) { return p.GetInteger(hash, value); });
    return value;
}

// Triggers carry no value, so the lambda captures nothing and the id alone is passed. Failures are
// still reported by ByName as for the other setters.
void AnimatorControllerPlayable_CUSTOM_SetTriggerString(HPlayable* handle, MonoString* name)
{
    ByName(handle, name, [](AnimatorControllerPlayable& p, uint32_t id) { return p.SetTrigger(id); });
}

void AnimatorControllerPlayable_CUSTOM_SetTriggerID(HPlayable* handle, int id)
{
    ByID(handle, id, [](AnimatorControllerPlayable& p, uint32_t hash) { return p.SetTrigger(hash); });
}

void AnimatorControllerPlayable_CUSTOM_ResetTriggerString(HPlayable* handle, MonoString* name)
{
    ByName(handle, name, [](AnimatorControllerPlayable& p, uint32_t id) { return p.ResetTrigger(id); });
}

void AnimatorControllerPlayable_CUSTOM_ResetTriggerID(HPlayable* handle, int id)
{
    ByID(handle, id, [](AnimatorControllerPlayable& p, uint32_t hash) { return p.ResetTrigger(hash); });
}

// Does not use ByName, because kParameterIsControlledByCurve is a proper answer here and not a
// failure to report. There are three outcomes: 16 returns 1, 1 returns 0 quietly, and anything
// else, such as 4 for an unknown parameter, is reported and returns 0.
MonoBoolean AnimatorControllerPlayable_CUSTOM_IsParameterControlledByCurveString(HPlayable* handle, MonoString* name)
{
    AnimatorControllerPlayable& playable = ControllerPlayable(handle);
    const int result = playable.ParameterControlledByCurve(NameHash(name));
    // Tested before the comparison with kParameterMatchType: 16 also differs from 1, so in the
    // other order a curve-controlled parameter would be reported as an error.
    if (result == kParameterIsControlledByCurve)
        return 1;
    if (result != kParameterMatchType)
        playable.ValidateParameterString(result, name != nullptr ? MonoStringToCpp(name).c_str() : "");
    return 0;
}

MonoBoolean AnimatorControllerPlayable_CUSTOM_IsParameterControlledByCurveID(HPlayable* handle, int id)
{
    AnimatorControllerPlayable& playable = ControllerPlayable(handle);
    const int result = playable.ParameterControlledByCurve((uint32_t)id);
    // The same order as in the by-name form: the curve answer is taken out first, so what reaches
    // the report is neither of the two normal results.
    if (result == kParameterIsControlledByCurve)
        return 1;
    if (result != kParameterMatchType)
        playable.ValidateParameterID(result, (uint32_t)id);
    return 0;
}

// The one list of script calls, expanded twice below, once for names and once for functions, so
// that a name and its function land at the same index. To add a call, add one X line here; each
// line but the last needs its trailing backslash to stay within the macro.
#define OSTRA_CONTROLLER_PLAYABLE_BINDINGS(X)                                                                                   \
    X("InternalCreate", AnimatorControllerPlayable_CUSTOM_InternalCreate)                                                       \
    X("GetAnimatorControllerInternal", AnimatorControllerPlayable_CUSTOM_GetAnimatorControllerInternal)                         \
    X("GetLayerCountInternal", AnimatorControllerPlayable_CUSTOM_GetLayerCountInternal)                                         \
    X("GetLayerNameInternal", AnimatorControllerPlayable_CUSTOM_GetLayerNameInternal)                                           \
    X("GetLayerIndexInternal", AnimatorControllerPlayable_CUSTOM_GetLayerIndexInternal)                                         \
    X("GetLayerWeightInternal", AnimatorControllerPlayable_CUSTOM_GetLayerWeightInternal)                                       \
    X("SetLayerWeightInternal", AnimatorControllerPlayable_CUSTOM_SetLayerWeightInternal)                                       \
    X("GetCurrentAnimatorStateInfoInternal", AnimatorControllerPlayable_CUSTOM_GetCurrentAnimatorStateInfoInternal)             \
    X("GetNextAnimatorStateInfoInternal", AnimatorControllerPlayable_CUSTOM_GetNextAnimatorStateInfoInternal)                   \
    X("GetAnimatorTransitionInfoInternal", AnimatorControllerPlayable_CUSTOM_GetAnimatorTransitionInfoInternal)                 \
    X("GetCurrentAnimatorClipInfoInternal", AnimatorControllerPlayable_CUSTOM_GetCurrentAnimatorClipInfoInternal)               \
    X("GetNextAnimatorClipInfoInternal", AnimatorControllerPlayable_CUSTOM_GetNextAnimatorClipInfoInternal)                     \
    X("ResolveHashInternal", AnimatorControllerPlayable_CUSTOM_ResolveHashInternal)                                             \
    X("IsInTransitionInternal", AnimatorControllerPlayable_CUSTOM_IsInTransitionInternal)                                       \
    X("GetParameterCountInternal", AnimatorControllerPlayable_CUSTOM_GetParameterCountInternal)                                 \
    X("GetParametersArrayInternal", AnimatorControllerPlayable_CUSTOM_GetParametersArrayInternal)                               \
    X("StringToHash", AnimatorControllerPlayable_CUSTOM_StringToHash)                                                           \
    X("CrossFadeInFixedTimeInternal", AnimatorControllerPlayable_CUSTOM_CrossFadeInFixedTimeInternal)                           \
    X("CrossFadeInternal", AnimatorControllerPlayable_CUSTOM_CrossFadeInternal)                                                 \
    X("PlayInFixedTimeInternal", AnimatorControllerPlayable_CUSTOM_PlayInFixedTimeInternal)                                     \
    X("PlayInternal", AnimatorControllerPlayable_CUSTOM_PlayInternal)                                                           \
    X("HasStateInternal", AnimatorControllerPlayable_CUSTOM_HasStateInternal)                                                   \
    X("SetFloatString", AnimatorControllerPlayable_CUSTOM_SetFloatString)                                                       \
    X("SetFloatID", AnimatorControllerPlayable_CUSTOM_SetFloatID)                                                               \
    X("GetFloatString", AnimatorControllerPlayable_CUSTOM_GetFloatString)                                                       \
    X("GetFloatID", AnimatorControllerPlayable_CUSTOM_GetFloatID)                                                               \
    X("SetBoolString", AnimatorControllerPlayable_CUSTOM_SetBoolString)                                                         \
    X("SetBoolID", AnimatorControllerPlayable_CUSTOM_SetBoolID)                                                                 \
    X("GetBoolString", AnimatorControllerPlayable_CUSTOM_GetBoolString)                                                         \
    X("GetBoolID", AnimatorControllerPlayable_CUSTOM_GetBoolID)                                                                 \
    X("SetIntegerString", AnimatorControllerPlayable_CUSTOM_SetIntegerString)                                                   \
    X("SetIntegerID", AnimatorControllerPlayable_CUSTOM_SetIntegerID)                                                           \
    X("GetIntegerString", AnimatorControllerPlayable_CUSTOM_GetIntegerString)                                                   \
    X("GetIntegerID", AnimatorControllerPlayable_CUSTOM_GetIntegerID)                                                           \
    X("SetTriggerString", AnimatorControllerPlayable_CUSTOM_SetTriggerString)                                                   \
    X("SetTriggerID", AnimatorControllerPlayable_CUSTOM_SetTriggerID)                                                           \
    X("ResetTriggerString", AnimatorControllerPlayable_CUSTOM_ResetTriggerString)                                               \
    X("ResetTriggerID", AnimatorControllerPlayable_CUSTOM_ResetTriggerID)                                                       \
    X("IsParameterControlledByCurveString", AnimatorControllerPlayable_CUSTOM_IsParameterControlledByCurveString)               \
    X("IsParameterControlledByCurveID", AnimatorControllerPlayable_CUSTOM_IsParameterControlledByCurveID)

// Adjacent string literals join at compile time, so the first entry becomes the class prefix
// followed by "InternalCreate". The comma is part of the macro, which lets the closing nullptr
// follow the last entry directly.
#define OSTRA_BINDING_NAME(name, function) "OstraEngine.Experimental.Director.AnimatorControllerPlayable::" name,
// The cast drops the function's signature, so the compiler cannot check a function's parameters
// against the script declaration; the two have to be kept in step by hand.
#define OSTRA_BINDING_FUNCTION(name, function) (const void*)&function,
// The closing nullptr marks the end of the table. Both arrays come from the same list, so their
// end marks also stand at the same index.
const char* const s_ControllerPlayableBindingNames[] = {OSTRA_CONTROLLER_PLAYABLE_BINDINGS(OSTRA_BINDING_NAME) nullptr};
const void* const s_ControllerPlayableBindingFunctions[] = {OSTRA_CONTROLLER_PLAYABLE_BINDINGS(OSTRA_BINDING_FUNCTION) nullptr};
#undef OSTRA_BINDING_NAME
#undef OSTRA_BINDING_FUNCTION
} // namespace

// The tables and functions above have internal linkage, so this is the way in from the rest of the
// program. No length is passed, which leaves the nullptr entries as the tables' end marks. Both
// arrays have static storage and stay valid after this call returns.
void ExportAnimatorControllerPlayableBindings()
{
    RegisterBindingTable(s_ControllerPlayableBindingNames, s_ControllerPlayableBindingFunctions);
}
