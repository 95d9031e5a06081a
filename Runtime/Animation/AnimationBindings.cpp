// The script calls of the legacy animation: "OstraEngine.Animation", "OstraEngine.AnimationState"
// and "OstraEngine.AnimationClip".
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/ClipSampling.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace
{
// These types unwrap a script argument into the engine type it stands for. The bindings take
// GetReference from them where a call needs the object itself, and GetPtr where a pointer is
// simply handed on, as in Animation_Set_clip and for the curve in AnimationClip_SetCurve.
typedef ReadOnlyScriptingObjectOfType<Animation> AnimationArg;
typedef ReadOnlyScriptingObjectOfType<AnimationClip> ClipArg;
// States and curves are reached through a pointer field of the script object, unlike the
// components, clips and transforms above and below. The helper has to match the way the script
// class holds its engine side, so the two kinds can't be swapped.
typedef ScriptingObjectWithIntPtrField<AnimationState> StateArg;
typedef ReadOnlyScriptingObjectOfType<GameObject> GameObjectArg;
typedef ReadOnlyScriptingObjectOfType<Transform> TransformArg;
typedef ScriptingObjectWithIntPtrField<AnimationCurveTpl<float>> CurveArg;
// The class ID of script components.
const int kScriptComponentClassID = 114;
using BindingsInternal::ToUTF8;
// The awake mode of objects a script constructs.
const int kAwakeFromCode = 4;

// Each Animation binding passes through here to get from the script's component to the engine's.
// The functions after it hold almost no logic: they convert arguments and results, and leave the
// behaviour to the component.
Animation& Self(MonoObject* self)
{
    return AnimationArg(self).GetReference();
}
// The same step for the AnimationState bindings. The reference points at the state itself, so a
// setter called on it changes the state that the component plays.
AnimationState& State(MonoObject* self)
{
    return StateArg(self).GetReference();
}
// The same step for clips. Internal_CreateAnimationClip is the one clip binding that doesn't use
// it, because its script object has no engine clip until that call connects one.
AnimationClip& Clip(MonoObject* self)
{
    return ClipArg(self).GetReference();
}

// ---- Animation
MonoObject* Animation_Get_clip(MonoObject* self) { return Scripting::ScriptingWrapperFor(Self(self).GetClip()); }
// The clip goes on as a pointer, so SetClip decides what a missing one means. AddClip and
// RemoveClip use the Clip helper and pass the address of its reference instead.
void Animation_Set_clip(MonoObject* self, MonoObject* clip) { Self(self).SetClip(ClipArg(clip).GetPtr()); }
bool Animation_Get_playAutomatically(MonoObject* self) { return Self(self).GetPlayAutomatically(); }
void Animation_Set_playAutomatically(MonoObject* self, bool value) { Self(self).SetPlayAutomatically(value); }
int Animation_Get_wrapMode(MonoObject* self) { return Self(self).GetWrapMode(); }
void Animation_Set_wrapMode(MonoObject* self, int mode) { Self(self).SetWrapMode(mode); }
bool Animation_Get_animatePhysics(MonoObject* self) { return Self(self).GetAnimatePhysics(); }
void Animation_Set_animatePhysics(MonoObject* self, bool value) { Self(self).SetAnimatePhysics(value); }
// The flag is a narrow view of the culling type: 1 reads as true and each other value as false. A
// type of 2, for example, reads as false here though get_cullingType still returns 2.
bool Animation_Get_animateOnlyIfVisible(MonoObject* self) { return Self(self).GetCullingType() == 1; }
// Writes just 0 or 1, so another culling type is lost. With a type of 2 stored, reading the flag
// gives false, and writing that false back leaves 0.
void Animation_Set_animateOnlyIfVisible(MonoObject* self, bool value) { Self(self).SetCullingType(value ? 1 : 0); }
int Animation_Get_cullingType(MonoObject* self) { return Self(self).GetCullingType(); }
void Animation_Set_cullingType(MonoObject* self, int type) { Self(self).SetCullingType(type); }
bool Animation_Get_isPlaying(MonoObject* self) { return Self(self).IsPlaying(); }
bool Animation_IsPlaying(MonoObject* self, MonoString* name) { return Self(self).IsPlaying(ToUTF8(name)); }
void Animation_Stop(MonoObject* self) { Self(self).Stop(); }
// A name of its own, not an overload of Animation_Stop: the binding table takes each function's
// address and casts it to const void*, which gives the compiler no signature to choose an overload
// by. The other pairs of named and unnamed calls are split for the same reason.
void Animation_StopNamed(MonoObject* self, MonoString* name) { Self(self).Stop(ToUTF8(name)); }
void Animation_Rewind(MonoObject* self) { Self(self).Rewind(); }
void Animation_RewindNamed(MonoObject* self, MonoString* name) { Self(self).Rewind(ToUTF8(name)); }
void Animation_Sample(MonoObject* self) { Self(self).Sample(); }
// Takes no name, so the component picks what to play. The mode is handed on unchecked as a plain
// integer, as in the other play calls.
bool Animation_PlayDefault(MonoObject* self, int mode) { return Self(self).Play(mode); }
bool Animation_Play(MonoObject* self, MonoString* name, int mode) { return Self(self).Play(ToUTF8(name), mode); }
void Animation_CrossFade(MonoObject* self, MonoString* name, float fadeLength, int mode)
{
    Self(self).CrossFade(ToUTF8(name), fadeLength, mode);
}
void Animation_Blend(MonoObject* self, MonoString* name, float targetWeight, float fadeLength)
{
    Self(self).Blend(ToUTF8(name), targetWeight, fadeLength);
}
// Unlike CrossFade, this gives the script a state back: the one QueueCrossFade returns for this
// request. The script can use it to adjust the queued playback without looking it up by name.
MonoObject* Animation_CrossFadeQueued(MonoObject* self, MonoString* name, float fadeLength, int queueMode, int playMode)
{
    AnimationState* state = Self(self).QueueCrossFade(ToUTF8(name), fadeLength, queueMode, playMode);
    // When nothing was queued there is no state, and the script receives null, not an exception.
    // PlayQueued and GetState answer the same way, so scripts must test the result.
    return state != nullptr ? state->GetScriptObject() : nullptr;
}
void Animation_AddClip(MonoObject* self, MonoObject* clip, MonoString* newName, int firstFrame, int lastFrame, bool addLoopFrame)
{
    Self(self).AddClip(&Clip(clip), ToUTF8(newName), firstFrame, lastFrame, addLoopFrame);
}
void Animation_RemoveClip(MonoObject* self, MonoObject* clip)
{
    // The component is resolved before the clip is unwrapped, so a problem with the component
    // shows up first whatever was passed as the clip.
    Animation& animation = Self(self);
    animation.RemoveClip(&Clip(clip));
}
void Animation_RemoveClipNamed(MonoObject* self, MonoString* name) { Self(self).RemoveClip(ToUTF8(name)); }
int Animation_GetClipCount(MonoObject* self) { return Self(self).GetClipCount(); }
void Animation_SyncLayer(MonoObject* self, int layer) { Self(self).SyncLayer(layer); }
// Shares the queue with CrossFadeQueued: it is the same request with a fade length of 0, so a
// change to QueueCrossFade affects both calls.
MonoObject* Animation_PlayQueued(MonoObject* self, MonoString* name, int queueMode, int playMode)
{
    AnimationState* state = Self(self).QueueCrossFade(ToUTF8(name), 0.0f, queueMode, playMode);
    return state != nullptr ? state->GetScriptObject() : nullptr;
}
// The component keeps no bounds of its own: they read as an empty box and a written one is dropped.
void Animation_INTERNAL_get_localBounds(MonoObject* self, AABB* out)
{
    // The reference is dropped on purpose. The call is there for what resolving the wrapper does,
    // so that this property treats its component as the others do; the setter below keeps it for
    // the same reason.
    Self(self);
    *out = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}
void Animation_INTERNAL_set_localBounds(MonoObject* self, const AABB*) { Self(self); }
// Looks the state up by name through the component, without calling BuildAnimationStates here as
// the count and index bindings do.
MonoObject* Animation_GetState(MonoObject* self, MonoString* name)
{
    AnimationState* state = Self(self).GetState(ToUTF8(name));
    return state != nullptr ? state->GetScriptObject() : nullptr;
}
// The count is only meaningful together with GetStateAtIndex: a script loops from 0 to this value
// and asks for each index.
int Animation_GetStateCount(MonoObject* self)
{
    Animation& animation = Self(self);
    // The states are built before they are counted. GetStateAtIndex does the same, so both calls
    // look at an up-to-date list and an index below this count is accepted there as long as the
    // states don't change in between.
    animation.BuildAnimationStates();
    return int(animation.GetStateCount());
}
MonoObject* Animation_GetStateAtIndex(MonoObject* self, int index)
{
    Animation& animation = Self(self);
    animation.BuildAnimationStates();
    // The sign is tested first because the cast would turn -1 into a huge size_t. With 3 states
    // the indices 0 to 2 pass, while -1 and 3 raise the exception. Raising leaves the function, so
    // GetStateAt below sees only a valid index.
    if (index < 0 || size_t(index) >= animation.GetStateCount())
        Scripting::RaiseMonoException("Animation State out of bounds!");
    return animation.GetStateAt(size_t(index))->GetScriptObject();
}

// ---- AnimationState
bool AnimationState_Get_enabled(MonoObject* self) { return State(self).GetEnabled(); }
void AnimationState_Set_enabled(MonoObject* self, bool value) { State(self).SetEnabled(value); }
float AnimationState_Get_weight(MonoObject* self) { return State(self).GetWeight(); }
// The weight as it stands: a fade under way goes on from it.
void AnimationState_Set_weight(MonoObject* self, float value) { State(self).SetWeight(value); }
int AnimationState_Get_wrapMode(MonoObject* self) { return State(self).GetWrapMode(); }
void AnimationState_Set_wrapMode(MonoObject* self, int mode) { State(self).SetWrapMode(mode); }
float AnimationState_Get_time(MonoObject* self) { return State(self).GetTime(); }
void AnimationState_Set_time(MonoObject* self, float t) { State(self).SetTime(t); }
// A value per length of the state's clip; 0 for an empty one.
float PerLength(const AnimationState& state, float value)
{
    // The length is tested before dividing, so an empty clip can't produce an infinity or a value
    // that is not a number in a script. The test also sends a length that is itself not a number
    // to 0.
    const float length = state.GetLength();
    return length > 0.0f ? value / length : 0.0f;
}
// Whole cycles are kept, not folded back into 0 to 1: at time 5 in a clip of length 2 this gives
// 2.5, two full runs and a half.
float AnimationState_Get_normalizedTime(MonoObject* self)
{
    AnimationState& state = State(self);
    return PerLength(state, state.GetTime());
}
void AnimationState_Set_normalizedTime(MonoObject* self, float t)
{
    AnimationState& state = State(self);
    // The inverse of the getter: 2.5 with a length of 2 sets the time to 5. With a length of 0 the
    // product is 0 for a finite value, which matches the 0 the getter reports.
    state.SetTime(t * state.GetLength());
}
float AnimationState_Get_speed(MonoObject* self) { return State(self).GetSpeed(); }
void AnimationState_Set_speed(MonoObject* self, float speed) { State(self).SetSpeed(speed); }
// Speed counted in clip lengths per second: a speed of 1 on a clip of length 2 reads as 0.5, and
// writing 0.5 back gives a speed of 1 again.
float AnimationState_Get_normalizedSpeed(MonoObject* self)
{
    AnimationState& state = State(self);
    return PerLength(state, state.GetSpeed());
}
// Through the speed setter: a change of direction also moves the state's stop time.
void AnimationState_Set_normalizedSpeed(MonoObject* self, float speed)
{
    AnimationState& state = State(self);
    state.SetSpeed(speed * state.GetLength());
}
float AnimationState_Get_length(MonoObject* self) { return State(self).GetLength(); }
int AnimationState_Get_layer(MonoObject* self) { return State(self).GetLayer(); }
// Marked as changed even when it is the same: the component sorts its states again.
void AnimationState_Set_layer(MonoObject* self, int layer)
{
    AnimationState& state = State(self);
    state.SetLayer(layer);
    // The flag is set after the layer, so a sort that it leads to works with the new value.
    state.SetDirty(AnimationState::kResortDirty);
}
MonoObject* AnimationState_Get_clip(MonoObject* self) { return Scripting::ScriptingWrapperFor(State(self).GetClip()); }
// Makes a new script string on each call, so a script that reads the name every frame allocates
// every frame. The text is passed as a C string and ends at its first zero byte.
MonoString* AnimationState_Get_name(MonoObject* self) { return scripting_string_new(State(self).GetName().c_str()); }
void AnimationState_Set_name(MonoObject* self, MonoString* name)
{
    AnimationState& state = State(self);
    state.SetName(ToUTF8(name));
}
void AnimationState_AddMixingTransform(MonoObject* self, MonoObject* transform, bool recursive)
{
    AnimationState& state = State(self);
    // The flag decides whether the transform's children are mixed as well. Removal below takes no
    // such flag, only the transform.
    state.AddMixingTransform(TransformArg(transform).GetReference(), recursive);
}
void AnimationState_RemoveMixingTransform(MonoObject* self, MonoObject* transform)
{
    AnimationState& state = State(self);
    state.RemoveMixingTransform(TransformArg(transform).GetReference());
}
int AnimationState_Get_blendMode(MonoObject* self) { return State(self).GetBlendMode(); }
void AnimationState_Set_blendMode(MonoObject* self, int mode) { State(self).SetBlendMode(mode); }

// ---- AnimationClip
void AnimationClip_Internal_CreateAnimationClip(MonoObject* self)
{
    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->Reset();
    Scripting::ConnectScriptingWrapperToObject(self, clip);
    // For a clip, awakening ends in ClipWasModified(false): it clears the cached range and tells
    // the clip's users, and leaves the muscle data alone.
    clip->AwakeFromLoad(kAwakeFromCode);
}
void AnimationClip_AddEventInternal(MonoObject* self, MonoObject* event)
{
    AnimationClip& clip = Clip(self);
    // Tested before the local event is made, because raising skips destructors and the event's
    // contents would not be released.
    if (event == nullptr)
        Scripting::RaiseNullException("The event is null");
    AnimationEvent added;
    AnimationEventFromMono(event, added);
    // The clip inserts a copy at its place in time order. The script's event object isn't linked
    // to it, so later changes to that object don't reach the clip.
    clip.AddRuntimeEvent(added);
}
// Returns a snapshot: one new script record per event, in the clip's order. Changing a returned
// record has no effect on the clip until the script hands the array back through
// SetEventsInternal.
MonoArray* AnimationClip_GetEventsInternal(MonoObject* self)
{
    const std::vector<AnimationEvent>& events = Clip(self).GetEvents();
    MonoClass* klass = GetAnimationEventScriptClass();
    MonoArray* array = scripting_array_new(klass, sizeof(MonoObject*), events.size());
    // If the array could not be made, the loop is skipped and null is returned. For a clip without
    // events the array has length 0.
    for (size_t i = 0; array != nullptr && i < events.size(); ++i)
    {
        MonoObject* record = scripting_object_new(klass);
        AnimationEventToMono(events[i], record);
        Scripting::SetScriptingArrayObjectElementImpl(array, i, record);
    }
    return array;
}
// Replaces the whole list. The array may be in any order, since the clip sorts its copy by time,
// and an empty array removes the clip's events.
void AnimationClip_SetEventsInternal(MonoObject* self, MonoArray* array)
{
    AnimationClip& clip = Clip(self);
    const size_t count = mono_array_length_safe(array);
    // Every element is checked before anything is converted: the clip keeps its events, and the
    // exception leaves no engine record half made.
    for (size_t i = 0; i < count; ++i)
        if (Scripting::GetScriptingArrayObjectElementNoRefImpl(array, i) == nullptr)
            Scripting::RaiseNullException("Element %d is null", int(i));
    // The vector is made only after the checks above, since an exception raised past this point
    // would skip its destructor.
    std::vector<AnimationEvent> events(count);
    for (size_t i = 0; i < count; ++i)
        AnimationEventFromMono(Scripting::GetScriptingArrayObjectElementNoRefImpl(array, i), events[i]);
    clip.SetRuntimeEvents(events);
}
// Not simply stopTime minus startTime. For a legacy clip the length is the end of the range: keys
// from 1 to 3 give a start of 1, a stop of 3 and a length of 3. Otherwise it comes from the muscle
// constant, when the clip has one stored.
float AnimationClip_Get_length(MonoObject* self) { return Clip(self).GetLength(); }
float AnimationClip_Get_frameRate(MonoObject* self) { return Clip(self).GetSampleRate(); }
// A rate below 0.00001, or one that is not a number, is logged and ignored by the clip. The script
// gets no exception and reads the old rate back.
void AnimationClip_Set_frameRate(MonoObject* self, float rate) { Clip(self).SetSampleRate(rate); }
int AnimationClip_Get_wrapMode(MonoObject* self) { return Clip(self).GetWrapMode(); }
void AnimationClip_Set_wrapMode(MonoObject* self, int mode) { Clip(self).SetWrapMode(mode); }
// This flag matters to other calls: SetCurve refuses a clip that is not legacy, and GetLength
// chooses its source by it.
bool AnimationClip_Get_legacy(MonoObject* self) { return Clip(self).IsLegacy(); }
// Worked out on each call by going through the clip's curves and bindings, so it costs more than
// reading a stored flag.
bool AnimationClip_Get_humanMotion(MonoObject* self) { return Clip(self).IsHumanMotion(); }
// Start and stop come from the same cached range, which covers the curves and the events. A clip
// with neither reads as 0 to 1.
float AnimationClip_Get_startTime(MonoObject* self) { return Clip(self).GetRange().first; }
float AnimationClip_Get_stopTime(MonoObject* self) { return Clip(self).GetRange().second; }
void AnimationClip_INTERNAL_get_localBounds(MonoObject* self, AABB* out) { *out = Clip(self).GetBounds(); }
void AnimationClip_INTERNAL_set_localBounds(MonoObject* self, const AABB* bounds) { Clip(self).SetBounds(*bounds); }
void AnimationClip_Set_legacy(MonoObject* self, bool legacy) { Clip(self).SetLegacy(legacy); }
void AnimationClip_SampleAnimation(MonoObject* self, MonoObject* gameObject, float time)
{
    AnimationClip& clip = Clip(self);
    // Poses the object directly from the clip, with no Animation component or state involved. That
    // is why the clip's own wrap mode is used here and not one set on a state.
    SampleAnimation(GameObjectArg(gameObject).GetReference(), clip, time, clip.GetWrapMode());
}
void AnimationClip_SetCurve(MonoObject* self, MonoString* relativePath, MonoObject* type, MonoString* propertyName, MonoObject* curve)
{
    AnimationClip& clip = Clip(self);
    // Checked before any text is converted: raising skips destructors.
    if (type == nullptr)
        Scripting::RaiseNullException("type");
    MonoClass* klass = scripting_class_from_systemtypeinstance(type);
    // A type that is no component yields -1. It isn't tested here because AnimationClip::SetCurve
    // refuses it with a message of its own.
    const int classID = GetClassIDFromScriptingClass(klass);
    PPtr<MonoScript> script;
    // Script components share one class ID, so the ID alone can't tell two script classes apart.
    // The clip therefore stores the script as well and compares it when it looks for an existing
    // curve. For built-in components the script stays empty.
    if (classID == kScriptComponentClassID)
    {
        MonoScript* runtime = GetMonoScriptManager().FindRuntimeScript(klass);
        if (runtime == nullptr)
        {
            // A class without a script record is reported in the log and the curve is dropped. The
            // script's call returns normally, so nothing but the log shows that the clip is
            // unchanged.
            DebugStringToFile("The script class couldn't be found", 0, __FILE__, __LINE__, kLogModeError, 0);
            return;
        }
        script = runtime;
    }
    // A null curve is a request to remove: the null pointer travels on to the clip, which then
    // deletes the matching record where it would otherwise replace it.
    const AnimationCurveTpl<float>* keys = curve != nullptr ? CurveArg(curve).GetPtr() : nullptr;
    const std::string path = ToUTF8(relativePath), property = ToUTF8(propertyName);
    // The first flag is not read by the clip. The second asks it to announce the change, which
    // drops its muscle data and works out its range again.
    clip.SetCurve(core::string(path.c_str()), classID, script, core::string(property.c_str()), keys, true, true);
}
void AnimationClip_EnsureQuaternionContinuity(MonoObject* self) { Clip(self).EnsureQuaternionContinuity(); }
// Removes the curves together with the muscle data derived for them. The clip's events stay.
void AnimationClip_ClearCurves(MonoObject* self) { Clip(self).ClearCurves(); }

// The single list of script call names and their functions. It is expanded twice below, so a
// binding is added or removed by editing one line here, and each line except the last needs its
// trailing backslash.
#define OSTRA_ANIMATION_BINDINGS(X)                                                                         \
    X("AnimationClip::SampleAnimation", AnimationClip_SampleAnimation)                                      \
    X("AnimationClip::Internal_CreateAnimationClip", AnimationClip_Internal_CreateAnimationClip)            \
    X("AnimationClip::get_length", AnimationClip_Get_length)                                                \
    X("AnimationClip::get_startTime", AnimationClip_Get_startTime)                                          \
    X("AnimationClip::get_stopTime", AnimationClip_Get_stopTime)                                            \
    X("AnimationClip::get_frameRate", AnimationClip_Get_frameRate)                                          \
    X("AnimationClip::set_frameRate", AnimationClip_Set_frameRate)                                          \
    X("AnimationClip::SetCurve", AnimationClip_SetCurve)                                                    \
    X("AnimationClip::INTERNAL_CALL_EnsureQuaternionContinuity", AnimationClip_EnsureQuaternionContinuity)  \
    X("AnimationClip::INTERNAL_CALL_ClearCurves", AnimationClip_ClearCurves)                                \
    X("AnimationClip::get_wrapMode", AnimationClip_Get_wrapMode)                                            \
    X("AnimationClip::set_wrapMode", AnimationClip_Set_wrapMode)                                            \
    X("AnimationClip::INTERNAL_get_localBounds", AnimationClip_INTERNAL_get_localBounds)                    \
    X("AnimationClip::INTERNAL_set_localBounds", AnimationClip_INTERNAL_set_localBounds)                    \
    X("AnimationClip::get_legacy", AnimationClip_Get_legacy)                                                \
    X("AnimationClip::set_legacy", AnimationClip_Set_legacy)                                                \
    X("AnimationClip::get_humanMotion", AnimationClip_Get_humanMotion)                                      \
    X("AnimationClip::AddEventInternal", AnimationClip_AddEventInternal)                                    \
    X("AnimationClip::SetEventsInternal", AnimationClip_SetEventsInternal)                                  \
    X("AnimationClip::GetEventsInternal", AnimationClip_GetEventsInternal)                                  \
    X("Animation::get_clip", Animation_Get_clip)                                                            \
    X("Animation::set_clip", Animation_Set_clip)                                                            \
    X("Animation::get_playAutomatically", Animation_Get_playAutomatically)                                  \
    X("Animation::set_playAutomatically", Animation_Set_playAutomatically)                                  \
    X("Animation::get_wrapMode", Animation_Get_wrapMode)                                                    \
    X("Animation::set_wrapMode", Animation_Set_wrapMode)                                                    \
    X("Animation::INTERNAL_CALL_Stop", Animation_Stop)                                                      \
    X("Animation::Internal_StopByName", Animation_StopNamed)                                                \
    X("Animation::Internal_RewindByName", Animation_RewindNamed)                                            \
    X("Animation::INTERNAL_CALL_Rewind", Animation_Rewind)                                                  \
    X("Animation::INTERNAL_CALL_Sample", Animation_Sample)                                                  \
    X("Animation::get_isPlaying", Animation_Get_isPlaying)                                                  \
    X("Animation::IsPlaying", Animation_IsPlaying)                                                          \
    X("Animation::Play", Animation_Play)                                                                    \
    X("Animation::CrossFade", Animation_CrossFade)                                                          \
    X("Animation::Blend", Animation_Blend)                                                                  \
    X("Animation::CrossFadeQueued", Animation_CrossFadeQueued)                                              \
    X("Animation::PlayQueued", Animation_PlayQueued)                                                        \
    X("Animation::AddClip", Animation_AddClip)                                                              \
    X("Animation::RemoveClip", Animation_RemoveClip)                                                        \
    X("Animation::GetClipCount", Animation_GetClipCount)                                                    \
    X("Animation::RemoveClip2", Animation_RemoveClipNamed)                                                  \
    X("Animation::PlayDefaultAnimation", Animation_PlayDefault)                                             \
    X("Animation::INTERNAL_CALL_SyncLayer", Animation_SyncLayer)                                            \
    X("Animation::GetState", Animation_GetState)                                                            \
    X("Animation::GetStateAtIndex", Animation_GetStateAtIndex)                                              \
    X("Animation::GetStateCount", Animation_GetStateCount)                                                  \
    X("Animation::get_animatePhysics", Animation_Get_animatePhysics)                                        \
    X("Animation::set_animatePhysics", Animation_Set_animatePhysics)                                        \
    X("Animation::get_animateOnlyIfVisible", Animation_Get_animateOnlyIfVisible)                            \
    X("Animation::set_animateOnlyIfVisible", Animation_Set_animateOnlyIfVisible)                            \
    X("Animation::get_cullingType", Animation_Get_cullingType)                                              \
    X("Animation::set_cullingType", Animation_Set_cullingType)                                              \
    X("Animation::INTERNAL_get_localBounds", Animation_INTERNAL_get_localBounds)                            \
    X("Animation::INTERNAL_set_localBounds", Animation_INTERNAL_set_localBounds)                            \
    X("AnimationState::get_enabled", AnimationState_Get_enabled)                                            \
    X("AnimationState::set_enabled", AnimationState_Set_enabled)                                            \
    X("AnimationState::get_weight", AnimationState_Get_weight)                                              \
    X("AnimationState::set_weight", AnimationState_Set_weight)                                              \
    X("AnimationState::get_wrapMode", AnimationState_Get_wrapMode)                                          \
    X("AnimationState::set_wrapMode", AnimationState_Set_wrapMode)                                          \
    X("AnimationState::get_time", AnimationState_Get_time)                                                  \
    X("AnimationState::set_time", AnimationState_Set_time)                                                  \
    X("AnimationState::get_normalizedTime", AnimationState_Get_normalizedTime)                              \
    X("AnimationState::set_normalizedTime", AnimationState_Set_normalizedTime)                              \
    X("AnimationState::get_speed", AnimationState_Get_speed)                                                \
    X("AnimationState::set_speed", AnimationState_Set_speed)                                                \
    X("AnimationState::get_normalizedSpeed", AnimationState_Get_normalizedSpeed)                            \
    X("AnimationState::set_normalizedSpeed", AnimationState_Set_normalizedSpeed)                            \
    X("AnimationState::get_length", AnimationState_Get_length)                                              \
    X("AnimationState::get_layer", AnimationState_Get_layer)                                                \
    X("AnimationState::set_layer", AnimationState_Set_layer)                                                \
    X("AnimationState::get_clip", AnimationState_Get_clip)                                                  \
    X("AnimationState::AddMixingTransform", AnimationState_AddMixingTransform)                              \
    X("AnimationState::RemoveMixingTransform", AnimationState_RemoveMixingTransform)                        \
    X("AnimationState::get_name", AnimationState_Get_name)                                                  \
    X("AnimationState::set_name", AnimationState_Set_name)                                                  \
    X("AnimationState::get_blendMode", AnimationState_Get_blendMode)                                        \
    X("AnimationState::set_blendMode", AnimationState_Set_blendMode)

// Adjacent literals are joined, so "Animation::Play" becomes "OstraEngine.Animation::Play". That
// text has to match the script side exactly, as it is what links the two.
#define OSTRA_BINDING_NAME(name, function) "OstraEngine." name,
// The cast throws the signature away. The compiler can't notice when a function's parameters
// differ from the script's declaration, so the two must be changed together.
#define OSTRA_BINDING_FUNCTION(name, function) (const void*)&function,
// Both tables come from the same list in the same order, so entry i of one belongs to entry i of
// the other. Each ends in nullptr, since no count is passed on registration.
const char* const s_AnimationBindingNames[] = {OSTRA_ANIMATION_BINDINGS(OSTRA_BINDING_NAME) nullptr};
const void* const s_AnimationBindingFunctions[] = {OSTRA_ANIMATION_BINDINGS(OSTRA_BINDING_FUNCTION) nullptr};
#undef OSTRA_BINDING_NAME
#undef OSTRA_BINDING_FUNCTION
} // namespace

// Hands both tables over in one call. It has to run before a script makes any of these calls, and
// the tables are static, so the pointers stay valid afterwards.
void ExportAnimationsBindings()
{
    RegisterBindingTable(s_AnimationBindingNames, s_AnimationBindingFunctions);
}
