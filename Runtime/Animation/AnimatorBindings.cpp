// The script calls of "OstraEngine.Animator" and of the clip information it hands out. Parameter names
// are hashed as the animator hashes them; a get or set that does not succeed is reported through the
// animator's warnings and answers the type's default.
#include <cstring>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace
{
// These aliases turn a managed argument into its engine object, one alias for each engine type
// that the calls below accept. The choice between GetReference and GetPtr sets the contract: self
// is taken by reference, while the optional-looking arguments (transform, controller, avatar) are
// taken as pointers and handed on with no check in this layer.
typedef ReadOnlyScriptingObjectOfType<Animator> AnimatorArg;
typedef ReadOnlyScriptingObjectOfType<Transform> TransformArg;
typedef ReadOnlyScriptingObjectOfType<RuntimeAnimatorController> ControllerArg;
typedef ReadOnlyScriptingObjectOfType<Avatar> AvatarArg;

// Nearly every call below enters the engine through here. The result is a reference, so the
// callers use it at once without a null test; whatever GetReference does for a self with no engine
// object behind it happens before the call has had any effect of its own.
Animator& AnimatorSelf(MonoObject* self)
{
    return AnimatorArg(self).GetReference();
}

// A parameter result other than success goes to the animator's warning, with the name or the hash.
void ValidateParameterString(const Animator& animator, int result, MonoString* name)
{
    // Success costs only this comparison: the managed name is converted to UTF-8 just for a
    // warning. The converted string is a temporary that lives until the end of the statement, so
    // the animator may read the pointer during the call but must not keep it.
    if (result != kParameterMatchType)
        animator.ValidateParameterString(result, BindingsInternal::ToUTF8(name).c_str());
}

// The counterpart for calls that pass a hash in place of a name. There is no text to report here,
// so the warning gets the number itself, turned back into the unsigned form in which the animator
// handles it.
void ValidateParameterID(const Animator& animator, int result, int id)
{
    if (result != kParameterMatchType)
        animator.ValidateParameterID(result, (uint32_t)id);
}

// All name-taking parameter calls hash through this one function, and Animator_StringToHash gives
// scripts the same value. That is what makes the String and ID forms reach the same parameter;
// hashing differently in one of them would split the two.
uint32_t Hash(MonoString* name)
{
    return Animator::ScriptingStringToCRC32(name);
}

// ---- Clip information
MonoObject* AnimatorClipInfo_ClipInstanceToScriptingObject(int instanceID)
{
    // The cast is checked at run time because an instance ID can belong to any kind of object. If
    // the ID leads to something other than an AnimationClip, or to a null pointer, dynamic_cast
    // yields null and that null is what the wrapper lookup receives.
    return Scripting::ScriptingWrapperFor(dynamic_cast<AnimationClip*>(Object::IDToPointer(instanceID)));
}

// ---- Avatar and root motion
bool Animator_Get_isOptimizable(MonoObject* self) { return AnimatorSelf(self).IsOptimizable(); }
// The simple getters and setters from here on forward one value and add no caching, clamping or
// range check. Any limit on a value therefore has to be enforced by the Animator method or by the
// managed caller.
bool Animator_Get_isHuman(MonoObject* self) { return AnimatorSelf(self).IsHuman(); }
bool Animator_Get_hasRootMotion(MonoObject* self) { return AnimatorSelf(self).HasRootMotion(); }
bool Animator_Get_isRootPositionOrRotationControlledByCurves(MonoObject* self)
{
    return AnimatorSelf(self).IsRootTranslationOrRotationControllerByCurves();
}
float Animator_Get_humanScale(MonoObject* self) { return AnimatorSelf(self).GetHumanScale(); }
// This only reports the state. None of the other calls here tests it first, so a script that uses
// an animator before it is initialized gets whatever the Animator method itself does in that case.
bool Animator_Get_isInitialized(MonoObject* self) { return AnimatorSelf(self).IsInitialized(); }
// Vectors and quaternions leave through storage supplied by the caller instead of a return value.
// The pointer is written without a test, so the managed declaration has to pass the address of a
// real Vector3f, or of a Quaternionf for the rotation calls.
void Animator_INTERNAL_get_deltaPosition(MonoObject* self, Vector3f* out) { *out = AnimatorSelf(self).GetDeltaPosition(); }
void Animator_INTERNAL_get_deltaRotation(MonoObject* self, Quaternionf* out) { *out = AnimatorSelf(self).GetDeltaRotation(); }
void Animator_INTERNAL_get_velocity(MonoObject* self, Vector3f* out) { *out = AnimatorSelf(self).GetVelocity(); }
void Animator_INTERNAL_get_angularVelocity(MonoObject* self, Vector3f* out) { *out = AnimatorSelf(self).GetAngualrVelocity(); }
void Animator_INTERNAL_get_rootPosition(MonoObject* self, Vector3f* out) { *out = AnimatorSelf(self).GetAvatarPosition(); }
// Incoming vectors and quaternions are passed by address as well and read through the pointer
// right here. The parameter is const, so the caller's value is never changed by a setter.
void Animator_INTERNAL_set_rootPosition(MonoObject* self, const Vector3f* value) { AnimatorSelf(self).SetAvatarPosition(*value); }
void Animator_INTERNAL_get_rootRotation(MonoObject* self, Quaternionf* out) { *out = AnimatorSelf(self).GetAvatarRotation(); }
void Animator_INTERNAL_set_rootRotation(MonoObject* self, const Quaternionf* value) { AnimatorSelf(self).SetAvatarRotation(*value); }
bool Animator_Get_applyRootMotion(MonoObject* self) { return AnimatorSelf(self).GetApplyRootMotion(); }
void Animator_Set_applyRootMotion(MonoObject* self, bool value) { AnimatorSelf(self).SetApplyRootMotion(value); }
bool Animator_Get_linearVelocityBlending(MonoObject* self) { return AnimatorSelf(self).GetLinearVelocityBlending(); }
void Animator_Set_linearVelocityBlending(MonoObject* self, bool value) { AnimatorSelf(self).SetLinearVelocityBlending(value); }
// The mode crosses the boundary as a plain int in both directions. The setter does not check that
// the number names a known mode, so the managed enumeration and the engine's values have to agree.
int Animator_Get_updateMode(MonoObject* self) { return AnimatorSelf(self).GetUpdateMode(); }
void Animator_Set_updateMode(MonoObject* self, int mode) { AnimatorSelf(self).SetUpdateMode(mode); }
// Only a getter is bound for this property, as for gravityWeight below; scripts can read the value
// but have no call here to change it.
bool Animator_Get_hasTransformHierarchy(MonoObject* self) { return AnimatorSelf(self).GetHasTransformHierarchy(); }
bool Animator_Get_allowConstantClipSamplingOptimization(MonoObject* self) { return AnimatorSelf(self).GetAllowConstantClipSamplingOptimization(); }
void Animator_Set_allowConstantClipSamplingOptimization(MonoObject* self, bool value)
{
    AnimatorSelf(self).SetAllowConstantClipSamplingOptimization(value);
}
float Animator_Get_gravityWeight(MonoObject* self) { return AnimatorSelf(self).GetGravityWeight(); }

// ---- Body, IK goals and hints, look-at, bones
void Animator_GetBodyPosition(MonoObject* self, Vector3f* out) { *out = AnimatorSelf(self).GetBodyPosition(); }
void Animator_SetBodyPosition(MonoObject* self, const Vector3f* value) { AnimatorSelf(self).SetBodyPosition(*value); }
void Animator_GetBodyRotation(MonoObject* self, Quaternionf* out) { *out = AnimatorSelf(self).GetBodyRotation(); }
void Animator_SetBodyRotation(MonoObject* self, const Quaternionf* value) { AnimatorSelf(self).SetBodyRotation(*value); }
// The goal is passed on as the bare number the script gave, and no range check happens at this
// level. The same holds for the hint numbers further down.
void Animator_GetIKPosition(MonoObject* self, int goal, Vector3f* out) { *out = AnimatorSelf(self).GetGoalPosition(goal); }
void Animator_SetIKPosition(MonoObject* self, int goal, const Vector3f* value) { AnimatorSelf(self).SetGoalPosition(goal, *value); }
void Animator_GetIKRotation(MonoObject* self, int goal, Quaternionf* out) { *out = AnimatorSelf(self).GetGoalRotation(goal); }
void Animator_SetIKRotation(MonoObject* self, int goal, const Quaternionf* value) { AnimatorSelf(self).SetGoalRotation(goal, *value); }
// Position and rotation of a goal carry separate weights, each with its own getter and setter.
// Changing one leaves the other call's value to the animator, so a script that wants both has to
// set both.
float Animator_GetIKPositionWeight(MonoObject* self, int goal) { return AnimatorSelf(self).GetGoalWeightPosition(goal); }
void Animator_SetIKPositionWeight(MonoObject* self, int goal, float weight) { AnimatorSelf(self).SetGoalWeightPosition(goal, weight); }
float Animator_GetIKRotationWeight(MonoObject* self, int goal) { return AnimatorSelf(self).GetGoalWeightRotation(goal); }
void Animator_SetIKRotationWeight(MonoObject* self, int goal, float weight) { AnimatorSelf(self).SetGoalWeightRotation(goal, weight); }
void Animator_GetIKHintPosition(MonoObject* self, int hint, Vector3f* out) { *out = AnimatorSelf(self).GetHintPosition(hint); }
void Animator_SetIKHintPosition(MonoObject* self, int hint, const Vector3f* value) { AnimatorSelf(self).SetHintPosition(hint, *value); }
// Hints have a position and a position weight only; unlike the goals there is no rotation pair to
// bind.
float Animator_GetHintWeightPosition(MonoObject* self, int hint) { return AnimatorSelf(self).GetHintWeightPosition(hint); }
void Animator_SetIKHintPositionWeight(MonoObject* self, int hint, float weight) { AnimatorSelf(self).SetHintWeightPosition(hint, weight); }
void Animator_SetLookAtPosition(MonoObject* self, const Vector3f* position) { AnimatorSelf(self).SetLookAtPosition(*position); }
// The animator gets no overall look-at weight from this call. The weight is folded into the body,
// head and eyes weights before they are stored, so it cannot be read back on its own afterwards.
// With weight 0.5, body 0.4, head 1 and eyes 0, the animator receives 0.2, 0.5 and 0.
void Animator_SetLookAtWeightInternal(MonoObject* self, float weight, float body, float head, float eyes, float clamp)
{
    Animator& animator = AnimatorSelf(self);
    animator.SetLookAtBodyWeight(weight * body);
    animator.SetLookAtHeadWeight(weight * head);
    animator.SetLookAtEyesWeight(weight * eyes);
    // The clamp value is not scaled by the overall weight: with weight 0.5 and clamp 0.5 the
    // animator still receives 0.5. Multiplying it like the other three would make the limit change
    // whenever a script fades the look-at in or out.
    animator.SetLookAtClampWeight(clamp);
}
// The bone is an unchecked number here, and the rotation is read from the caller's address during
// the call.
void Animator_SetBoneLocalRotation(MonoObject* self, int bone, const Quaternionf* rotation)
{
    AnimatorSelf(self).SetBoneLocalRotation(bone, *rotation);
}

// ---- Behaviours
MonoClass* BehaviourClass(MonoObject* type)
{
    // A null type skips the lookup and leaves klass null, so one test below covers both a type
    // that was not given and a type for which the lookup finds no class.
    MonoClass* klass = type != nullptr ? scripting_class_from_systemtypeinstance(type) : nullptr;
    if (klass == nullptr)
        Scripting::RaiseNullException("type");
    // The callers use this class without testing it, so they depend on the raise above not coming
    // back with a null class.
    return klass;
}
MonoObject* Animator_GetBehaviour(MonoObject* self, MonoObject* type)
{
    // The animator is resolved in a statement of its own, ahead of the type, so a bad self is
    // dealt with before a bad type. Folding both into one expression would leave that order less
    // plain.
    Animator& animator = AnimatorSelf(self);
    // The behaviour is upcast to Object for the wrapper lookup. Unlike the array form below, this
    // call does not test the wrapper: whatever the lookup answers goes straight to the script.
    return Scripting::ScriptingWrapperFor(static_cast<Object*>(animator.GetBehaviour(BehaviourClass(type))));
}
// The behaviours are wrapped before anything raises: the engine's list is gone by then.
MonoArray* Animator_GetBehaviours(MonoObject* self, MonoObject* type)
{
    Animator& animator = AnimatorSelf(self);
    // The class is resolved before the list of behaviours exists. A bad type therefore raises
    // while there is no vector alive whose memory would still have to be released.
    MonoClass* klass = BehaviourClass(type);
    MonoArray* array = nullptr;
    // The failure is only noted in this flag inside the block and acted on after it. Raising from
    // within the loop would leave the function while the vector still owns its storage.
    bool missingWrapper = false;
    {
        // This vector lives only inside the inner braces, and closing them frees it before the
        // raise further down can happen. Keep the braces, and keep anything that needs the list
        // within them.
        const std::vector<DavaVurudirov*> behaviours = animator.GetBehaviours(klass);
        // The array gets the requested class as its element type and one slot for each behaviour.
        // With no matches the size is 0, the loop does not run, and the script gets an empty
        // array, not null.
        array = scripting_array_new(klass, sizeof(MonoObject*), behaviours.size());
        // The flag is part of the condition, so the loop ends after the first behaviour without a
        // wrapper. Given three behaviours of which the second has none, slots 0 and 1 are stored,
        // slot 1 with null, and slot 2 is never visited.
        for (size_t i = 0; i < behaviours.size() && !missingWrapper; ++i)
        {
            MonoObject* wrapper = Scripting::ScriptingWrapperFor(static_cast<Object*>(behaviours[i]));
            missingWrapper = wrapper == nullptr;
            // The element is stored through the scripting helper and not by writing to the array's
            // memory. The store comes after the flag is set, so a missing wrapper is written as
            // null too; that does no harm to the result, since the array is then not returned.
            Scripting::SetScriptingArrayObjectElementImpl(array, i, wrapper);
        }
    }
    // By now the vector has been destroyed and only plain values and the array pointer remain, so
    // leaving through a raise skips no cleanup. A partly filled array is never handed to the
    // script.
    if (missingWrapper)
        Scripting::RaiseNullException("A state machine behaviour has no script object.");
    return array;
}

// ---- Feet, layers, states
bool Animator_Get_stabilizeFeet(MonoObject* self) { return AnimatorSelf(self).GetStabilizeFeet(); }
void Animator_Set_stabilizeFeet(MonoObject* self, bool value) { AnimatorSelf(self).SetStabilizeFeet(value); }
int Animator_Get_layerCount(MonoObject* self) { return AnimatorSelf(self).GetLayerCount(); }
// The managed string is created within the same expression that fetches the layer name, so the
// characters stay valid for the conversion even if GetLayerName returns its string by value.
// Splitting the line and keeping only the c_str pointer would lose that.
MonoString* Animator_GetLayerName(MonoObject* self, int layer) { return scripting_string_new(AnimatorSelf(self).GetLayerName(layer).c_str()); }
int Animator_GetLayerIndex(MonoObject* self, MonoString* name)
{
    Animator& animator = AnimatorSelf(self);
    // The UTF-8 copy exists until the end of this statement, which covers the whole lookup. The
    // answer is passed on as it is, including whatever number the animator uses for a name it does
    // not find.
    return animator.GetLayerIndex(BindingsInternal::ToUTF8(name).c_str());
}
// The layer number goes to the animator unchecked here, as it does in the other layer calls of
// this section.
float Animator_GetLayerWeight(MonoObject* self, int layer) { return AnimatorSelf(self).GetLayerWeight(layer); }
void Animator_SetLayerWeight(MonoObject* self, int layer, float weight) { AnimatorSelf(self).SetLayerWeight(layer, weight); }
void Animator_GetCurrentAnimatorStateInfo(MonoObject* self, int layer, AnimatorStateInfo* out)
{
    Animator& animator = AnimatorSelf(self);
    // The caller's structure is cleared first, so fields that the animator does not fill in, for
    // instance because it has no state to report, read as zero and not as leftover memory. The
    // result of the query is not looked at, which makes this clearing the only default.
    std::memset(out, 0, sizeof(*out));
    // The second argument selects which state is described: 0 here for the current one, 1 in the
    // next-state call below. The two functions differ in nothing else, so a change to one normally
    // belongs in both.
    animator.GetAnimatorStateInfo(layer, 0, *out);
}
void Animator_GetNextAnimatorStateInfo(MonoObject* self, int layer, AnimatorStateInfo* out)
{
    Animator& animator = AnimatorSelf(self);
    std::memset(out, 0, sizeof(*out));
    // Passing 1 asks for the state being moved to. If the animator writes nothing for it, the
    // script sees the zeroed structure and gets no error from this call.
    animator.GetAnimatorStateInfo(layer, 1, *out);
}
void Animator_GetAnimatorTransitionInfo(MonoObject* self, int layer, AnimatorTransitionInfo* out)
{
    Animator& animator = AnimatorSelf(self);
    // The same clearing as for the state information, sized by this call's own structure. It must
    // come before the query; afterwards it would wipe the answer.
    std::memset(out, 0, sizeof(*out));
    animator.GetAnimatorTransitionInfo(layer, *out);
}
// This does the work for both clip information calls, which differ only in the flag: true for the
// current state, false for the next.
MonoArray* ClipInfos(MonoObject* self, int layer, bool current)
{
    Animator& animator = AnimatorSelf(self);
    // The animator fills a local list and the managed array is built from it while the list is
    // still alive. If nothing is added, the conversion gets an empty list.
    std::vector<AnimatorClipInfo> clips;
    animator.GetAnimatorClipInfo(layer, current, clips);
    return CreateClipInfoScriptingArray(clips);
}
MonoArray* Animator_GetCurrentAnimatorClipInfo(MonoObject* self, int layer) { return ClipInfos(self, layer, true); }
MonoArray* Animator_GetNextAnimatorClipInfo(MonoObject* self, int layer) { return ClipInfos(self, layer, false); }
bool Animator_IsInTransition(MonoObject* self, int layer) { return AnimatorSelf(self).IsInTransition(layer); }
// Each read of this property goes through the conversion to a managed array. Scripts that need
// only the number are better served by the count below, which asks the engine's list for its size
// and converts nothing.
MonoArray* Animator_Get_parameters(MonoObject* self) { return CreateParameterScriptingArray(AnimatorSelf(self).GetParameters()); }
int Animator_Get_parameterCount(MonoObject* self) { return (int)AnimatorSelf(self).GetParameters().size(); }
float Animator_Get_feetPivotActive(MonoObject* self) { return AnimatorSelf(self).GetFeetPivotActive(); }
void Animator_Set_feetPivotActive(MonoObject* self, float value) { AnimatorSelf(self).SetFeetPivotActive(value); }
float Animator_Get_pivotWeight(MonoObject* self) { return AnimatorSelf(self).GetPivotWeight(); }
void Animator_INTERNAL_get_pivotPosition(MonoObject* self, Vector3f* out) { *out = AnimatorSelf(self).GetPivotPosition(); }

// ---- Target matching, speed, going to states
void Animator_MatchTarget(MonoObject* self, const Vector3f* position, const Quaternionf* rotation, int target,
                          const MatchTargetWeightMask* mask, float startNormalizedTime, float targetNormalizedTime)
{
    AnimatorSelf(self).MatchTarget(*position, *rotation, target, *mask, startNormalizedTime, targetNormalizedTime);
}
void Animator_InterruptMatchTarget(MonoObject* self, bool completeMatch) { AnimatorSelf(self).InterruptMatchTarget(completeMatch); }
bool Animator_Get_isMatchingTarget(MonoObject* self) { return AnimatorSelf(self).IsMatchingTarget(); }
float Animator_Get_speed(MonoObject* self) { return AnimatorSelf(self).GetSpeed(); }
void Animator_Set_speed(MonoObject* self, float speed) { AnimatorSelf(self).SetSpeed(speed); }
// The script's argument order differs from the engine's: the hash comes first and the layer third
// here, while the engine wants layer, hash, time, duration. Time and duration are both floats, so
// swapping them would compile without a complaint.
void Animator_CrossFadeInFixedTime(MonoObject* self, int stateHash, float transitionDuration, int layer, float fixedTime)
{
    AnimatorSelf(self).GotoStateInFixedTime(layer, (uint32_t)stateHash, fixedTime, transitionDuration, 0.0f);
}
// As an example, a cross-fade with duration 0.25, layer 0 and time 0.5 becomes GotoState(0, hash,
// 0.5, 0.25, 0). The time is a normalized one here, while the fixed-time form above goes to a
// different engine method.
void Animator_CrossFade(MonoObject* self, int stateHash, float transitionDuration, int layer, float normalizedTime)
{
    AnimatorSelf(self).GotoState(layer, (uint32_t)stateHash, normalizedTime, transitionDuration, 0.0f);
}
// Playing is the cross-fade call with a transition duration of 0, so both take the same path
// through the animator. The last argument is 0 in all four of these calls.
void Animator_PlayInFixedTime(MonoObject* self, int stateHash, int layer, float fixedTime)
{
    AnimatorSelf(self).GotoStateInFixedTime(layer, (uint32_t)stateHash, fixedTime, 0.0f, 0.0f);
}
void Animator_Play(MonoObject* self, int stateHash, int layer, float normalizedTime)
{
    // The hash is signed in the script's signature and unsigned in the engine. The cast keeps the
    // bits: a script value of -1 arrives as 4294967295, so hashes with the top bit set survive the
    // trip.
    AnimatorSelf(self).GotoState(layer, (uint32_t)stateHash, normalizedTime, 0.0f, 0.0f);
}
// The target is chosen here, but the two getters below take no target argument. What they return
// thus depends on what the animator holds at that moment and not on anything passed to them.
void Animator_SetTarget(MonoObject* self, int target, float targetNormalizedTime) { AnimatorSelf(self).SetTarget(target, targetNormalizedTime); }
void Animator_INTERNAL_get_targetPosition(MonoObject* self, Vector3f* out) { *out = AnimatorSelf(self).GetTargetPosition(); }
void Animator_INTERNAL_get_targetRotation(MonoObject* self, Quaternionf* out) { *out = AnimatorSelf(self).GetTargetRotation(); }

// ---- Transforms
bool Animator_IsControlled(MonoObject* self, MonoObject*)
{
    // The reference is dropped on purpose: resolving self keeps its handling the same as in every
    // other instance call. The answer itself is a constant, and the transform argument is unnamed
    // because it is never used.
    AnimatorSelf(self);
    return false;
}
bool Animator_IsBoneTransform(MonoObject* self, MonoObject* transform)
{
    Animator& animator = AnimatorSelf(self);
    // The transform is passed as a pointer, so this layer raises nothing of its own over it and
    // leaves the decision to IsBoneTransform.
    return animator.IsBoneTransform(TransformArg(transform).GetPtr());
}
MonoObject* Animator_Get_avatarRoot(MonoObject* self) { return Scripting::ScriptingWrapperFor(AnimatorSelf(self).GetAvatarRoot()); }
// The bone number is not checked here, and the transform found for it goes directly to the wrapper
// lookup. A bone with no transform is therefore not turned into an error by this call.
MonoObject* Animator_GetBoneTransform(MonoObject* self, int bone) { return Scripting::ScriptingWrapperFor(AnimatorSelf(self).GetBoneTransform(bone)); }
int Animator_Get_cullingMode(MonoObject* self) { return AnimatorSelf(self).GetCullingMode(); }
void Animator_Set_cullingMode(MonoObject* self, int mode) { AnimatorSelf(self).SetCullingMode(mode); }

// ---- Recorder
void Animator_StartPlayback(MonoObject* self) { AnimatorSelf(self).StartPlayback(); }
void Animator_StopPlayback(MonoObject* self) { AnimatorSelf(self).StopPlayback(); }
float Animator_Get_playbackTime(MonoObject* self) { return AnimatorSelf(self).GetPlaybackTime(); }
void Animator_Set_playbackTime(MonoObject* self, float time) { AnimatorSelf(self).SetPlaybackTime(time); }
// The frame count is forwarded as given; neither zero nor a negative number is filtered at this
// level.
void Animator_StartRecording(MonoObject* self, int frameCount) { AnimatorSelf(self).StartRecording(frameCount); }
void Animator_StopRecording(MonoObject* self) { AnimatorSelf(self).StopRecording(); }
float Animator_Get_recorderStartTime(MonoObject* self) { return AnimatorSelf(self).GetRecorderStartTime(); }
// The recorder's times follow what it recorded: a script cannot move them.
void Animator_Set_recorderStartTime(MonoObject* self, float) { AnimatorSelf(self); }
float Animator_Get_recorderStopTime(MonoObject* self) { return AnimatorSelf(self).GetRecorderStopTime(); }
// As with the start time, the new value is accepted and ignored: the parameter has no name, and
// only self is resolved. A script that assigns it and reads it back gets the recorder's own time.
void Animator_Set_recorderStopTime(MonoObject* self, float) { AnimatorSelf(self); }
// The mode can only be read. It changes, if at all, through the animator's recording and playback
// calls above.
int Animator_Get_recorderMode(MonoObject* self) { return AnimatorSelf(self).GetRecorderMode(); }

// ---- Assets
MonoObject* Animator_Get_runtimeAnimatorController(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor(AnimatorSelf(self).GetRuntimeAnimatorController());
}
void Animator_Set_runtimeAnimatorController(MonoObject* self, MonoObject* controller)
{
    // The controller goes to the animator as whatever pointer the argument yields. No test or
    // raise is added here, so the meaning of assigning nothing is decided by
    // SetRuntimeAnimatorController.
    AnimatorSelf(self).SetRuntimeAnimatorController(ControllerArg(controller).GetPtr());
}
// The state is named by hash, and the cast restores the unsigned form as in the play calls. A
// script can use this to test a hash before it asks to go to that state.
bool Animator_HasState(MonoObject* self, int layer, int stateID) { return AnimatorSelf(self).HasState(layer, (uint32_t)stateID); }
// This is the one animator call here that takes no self, so a script can hash names before any
// animator exists. The result is signed only for the script's sake: a hash of 2147483649 is seen
// there as -2147483647, and the ID calls cast it back to 2147483649.
int Animator_StringToHash(MonoString* name) { return (int)Hash(name); }
MonoObject* Animator_Get_avatar(MonoObject* self) { return Scripting::ScriptingWrapperFor(AnimatorSelf(self).GetAvatar()); }
void Animator_Set_avatar(MonoObject* self, MonoObject* avatar) { AnimatorSelf(self).SetAvatar(AvatarArg(avatar).GetPtr()); }
MonoString* Animator_GetStats(MonoObject* self) { return scripting_string_new(AnimatorSelf(self).GetStats().c_str()); }
bool Animator_CheckIfInIKPassInternal(MonoObject* self) { return AnimatorSelf(self).IsInIKPass(); }

// ---- Parameters
void Animator_SetFloatString(MonoObject* self, MonoString* name, float value)
{
    Animator& animator = AnimatorSelf(self);
    // The inner call runs first, since its result is an argument of the outer one. The set has
    // thus already succeeded or failed by the time anything is reported, and the report does not
    // change what was stored. The other setters below follow the same form.
    ValidateParameterString(animator, animator.SetFloat(Hash(name), value), name);
}
void Animator_SetFloatID(MonoObject* self, int id, float value)
{
    Animator& animator = AnimatorSelf(self);
    // The hash is cast for the set, while the report takes the script's own signed number and
    // casts it itself. Both end up with the same unsigned value.
    ValidateParameterID(animator, animator.SetFloat((uint32_t)id, value), id);
}
float Animator_GetFloatString(MonoObject* self, MonoString* name)
{
    Animator& animator = AnimatorSelf(self);
    // The initial value is what the script gets if the animator does not write to it, as on a
    // failed read. Removing it would return an undefined number in that case.
    float value = 0.0f;
    // GetFloat writes into value before the result is judged, and value is returned only after
    // that. The third argument is false here and in the ID form; keep the two alike so that a name
    // and its hash read the same number.
    ValidateParameterString(animator, animator.GetFloat(Hash(name), value, false), name);
    return value;
}
float Animator_GetFloatID(MonoObject* self, int id)
{
    Animator& animator = AnimatorSelf(self);
    float value = 0.0f;
    ValidateParameterID(animator, animator.GetFloat((uint32_t)id, value, false), id);
    return value;
}
void Animator_SetBoolString(MonoObject* self, MonoString* name, bool value)
{
    Animator& animator = AnimatorSelf(self);
    ValidateParameterString(animator, animator.SetBool(Hash(name), value), name);
}
void Animator_SetBoolID(MonoObject* self, int id, bool value)
{
    Animator& animator = AnimatorSelf(self);
    ValidateParameterID(animator, animator.SetBool((uint32_t)id, value), id);
}
bool Animator_GetBoolString(MonoObject* self, MonoString* name)
{
    Animator& animator = AnimatorSelf(self);
    // False is the answer when the read does not write a value, so a script cannot tell a failed
    // read from a parameter that is really false except by the warning.
    bool value = false;
    ValidateParameterString(animator, animator.GetBool(Hash(name), value), name);
    return value;
}
bool Animator_GetBoolID(MonoObject* self, int id)
{
    Animator& animator = AnimatorSelf(self);
    bool value = false;
    ValidateParameterID(animator, animator.GetBool((uint32_t)id, value), id);
    return value;
}
void Animator_SetIntegerString(MonoObject* self, MonoString* name, int value)
{
    Animator& animator = AnimatorSelf(self);
    ValidateParameterString(animator, animator.SetInteger(Hash(name), value), name);
}
void Animator_SetIntegerID(MonoObject* self, int id, int value)
{
    Animator& animator = AnimatorSelf(self);
    ValidateParameterID(animator, animator.SetInteger((uint32_t)id, value), id);
}
int Animator_GetIntegerString(MonoObject* self, MonoString* name)
{
    Animator& animator = AnimatorSelf(self);
    // Zero plays the same part here as false does for the bool reads: it is returned when
    // GetInteger leaves the variable alone.
    int value = 0;
    ValidateParameterString(animator, animator.GetInteger(Hash(name), value), name);
    return value;
}
int Animator_GetIntegerID(MonoObject* self, int id)
{
    Animator& animator = AnimatorSelf(self);
    int value = 0;
    ValidateParameterID(animator, animator.GetInteger((uint32_t)id, value), id);
    return value;
}
// Triggers carry no value argument. Setting and resetting are separate engine calls, each
// reporting its own result, and this section binds no call to read a trigger back.
void Animator_SetTriggerString(MonoObject* self, MonoString* name)
{
    Animator& animator = AnimatorSelf(self);
    ValidateParameterString(animator, animator.SetTrigger(Hash(name)), name);
}
void Animator_SetTriggerID(MonoObject* self, int id)
{
    Animator& animator = AnimatorSelf(self);
    ValidateParameterID(animator, animator.SetTrigger((uint32_t)id), id);
}
void Animator_ResetTriggerString(MonoObject* self, MonoString* name)
{
    Animator& animator = AnimatorSelf(self);
    ValidateParameterString(animator, animator.ResetTrigger(Hash(name)), name);
}
void Animator_ResetTriggerID(MonoObject* self, int id)
{
    Animator& animator = AnimatorSelf(self);
    ValidateParameterID(animator, animator.ResetTrigger((uint32_t)id), id);
}
bool Animator_IsParameterControlledByCurveString(MonoObject* self, MonoString* name)
{
    Animator& animator = AnimatorSelf(self);
    // The result is kept in a variable because it has three outcomes to sort: controlled by a
    // curve, an ordinary match, or a failure. The setters can pass theirs straight on, as they
    // have only the last two to tell apart.
    const int result = animator.ParameterControlledByCurve(Hash(name));
    // This test has to come before the validation, which treats everything other than
    // kParameterMatchType as something to warn about. A curve-controlled parameter would otherwise
    // cause a warning although the question was answered properly.
    if (result == kParameterIsControlledByCurve)
        return true;
    // Only an ordinary match or a failure reaches this point. The match passes silently and the
    // failure warns, but both answer false, so the return value alone does not say whether the
    // parameter exists.
    ValidateParameterString(animator, result, name);
    return false;
}
bool Animator_IsParameterControlledByCurveID(MonoObject* self, int id)
{
    Animator& animator = AnimatorSelf(self);
    const int result = animator.ParameterControlledByCurve((uint32_t)id);
    // The same order as in the name form: the positive answer leaves first, and the rest goes
    // through the ID validation.
    if (result == kParameterIsControlledByCurve)
        return true;
    ValidateParameterID(animator, result, id);
    return false;
}
// The damped form forwards the damping time and the time step untouched; the smoothing is done by
// the animator. The step comes from the caller, so a script that calls this several times in a
// frame supplies the step each time.
void Animator_SetFloatStringDamp(MonoObject* self, MonoString* name, float value, float dampTime, float deltaTime)
{
    Animator& animator = AnimatorSelf(self);
    ValidateParameterString(animator, animator.SetFloatDamp(Hash(name), value, dampTime, deltaTime), name);
}
void Animator_SetFloatIDDamp(MonoObject* self, int id, float value, float dampTime, float deltaTime)
{
    Animator& animator = AnimatorSelf(self);
    // The result is treated like that of a plain float set. It says whether the parameter was
    // accepted, not whether the damped value has arrived at the requested one.
    ValidateParameterID(animator, animator.SetFloatDamp((uint32_t)id, value, dampTime, deltaTime), id);
}

// ---- The rest
bool Animator_Get_layersAffectMassCenter(MonoObject* self) { return AnimatorSelf(self).GetLayersAffectMassCenter(); }
void Animator_Set_layersAffectMassCenter(MonoObject* self, bool value) { AnimatorSelf(self).SetLayersAffectMassCenter(value); }
// The two foot heights can only be read; no setter is bound for either.
float Animator_Get_leftFeetBottomHeight(MonoObject* self) { return AnimatorSelf(self).GetLeftFeetBottomHeight(); }
float Animator_Get_rightFeetBottomHeight(MonoObject* self) { return AnimatorSelf(self).GetRightFeetBottomHeight(); }
// The step is the caller's own number and is not taken from any clock here, nor checked for zero
// or a negative value.
void Animator_Update(MonoObject* self, float deltaTime) { AnimatorSelf(self).UpdateWithDelta(deltaTime); }
void Animator_Rebind(MonoObject* self) { AnimatorSelf(self).Rebind(); }
void Animator_ApplyBuiltinRootMotion(MonoObject* self) { AnimatorSelf(self).ApplyBuiltinRootMotion(); }
// The script's signed hash is cast back to the engine's form before the lookup, so a value from
// Animator_StringToHash can be passed in unchanged. The text is converted while the looked-up
// string is still alive, as with the layer names.
MonoString* Animator_ResolveHash(MonoObject* self, int hash) { return scripting_string_new(AnimatorSelf(self).ResolveHash((uint32_t)hash).c_str()); }
bool Animator_Get_logWarnings(MonoObject* self) { return AnimatorSelf(self).GetLogWarnings(); }
void Animator_Set_logWarnings(MonoObject* self, bool value) { AnimatorSelf(self).SetLogWarnings(value); }
bool Animator_Get_fireEvents(MonoObject* self) { return AnimatorSelf(self).GetFireEvents(); }
void Animator_Set_fireEvents(MonoObject* self, bool value) { AnimatorSelf(self).SetFireEvents(value); }

// One list feeds both tables below, so a binding is added or removed in a single place and its
// name cannot drift away from its function. The text must match the managed declaration and not
// the C++ name: "Animator::GetIKPositionWeightInternal" is served by Animator_GetIKPositionWeight.
// Each line except the last needs its closing backslash, and a line comment inside the list would
// swallow the entries after it.
#define OSTRA_ANIMATOR_BINDINGS(X)                                                                                        \
    X("AnimatorClipInfo::ClipInstanceToScriptingObject", AnimatorClipInfo_ClipInstanceToScriptingObject)                   \
    X("Animator::get_isOptimizable", Animator_Get_isOptimizable)                                                           \
    X("Animator::get_isHuman", Animator_Get_isHuman)                                                                       \
    X("Animator::get_hasRootMotion", Animator_Get_hasRootMotion)                                                           \
    X("Animator::get_isRootPositionOrRotationControlledByCurves", Animator_Get_isRootPositionOrRotationControlledByCurves)  \
    X("Animator::get_humanScale", Animator_Get_humanScale)                                                                 \
    X("Animator::get_isInitialized", Animator_Get_isInitialized)                                                           \
    X("Animator::INTERNAL_get_deltaPosition", Animator_INTERNAL_get_deltaPosition)                                         \
    X("Animator::INTERNAL_get_deltaRotation", Animator_INTERNAL_get_deltaRotation)                                         \
    X("Animator::INTERNAL_get_velocity", Animator_INTERNAL_get_velocity)                                                   \
    X("Animator::INTERNAL_get_angularVelocity", Animator_INTERNAL_get_angularVelocity)                                     \
    X("Animator::INTERNAL_get_rootPosition", Animator_INTERNAL_get_rootPosition)                                           \
    X("Animator::INTERNAL_set_rootPosition", Animator_INTERNAL_set_rootPosition)                                           \
    X("Animator::INTERNAL_get_rootRotation", Animator_INTERNAL_get_rootRotation)                                           \
    X("Animator::INTERNAL_set_rootRotation", Animator_INTERNAL_set_rootRotation)                                           \
    X("Animator::get_applyRootMotion", Animator_Get_applyRootMotion)                                                       \
    X("Animator::set_applyRootMotion", Animator_Set_applyRootMotion)                                                       \
    X("Animator::get_linearVelocityBlending", Animator_Get_linearVelocityBlending)                                         \
    X("Animator::set_linearVelocityBlending", Animator_Set_linearVelocityBlending)                                         \
    X("Animator::get_updateMode", Animator_Get_updateMode)                                                                 \
    X("Animator::set_updateMode", Animator_Set_updateMode)                                                                 \
    X("Animator::get_hasTransformHierarchy", Animator_Get_hasTransformHierarchy)                                           \
    X("Animator::get_allowConstantClipSamplingOptimization", Animator_Get_allowConstantClipSamplingOptimization)           \
    X("Animator::set_allowConstantClipSamplingOptimization", Animator_Set_allowConstantClipSamplingOptimization)           \
    X("Animator::get_gravityWeight", Animator_Get_gravityWeight)                                                           \
    X("Animator::INTERNAL_CALL_GetBodyPositionInternal", Animator_GetBodyPosition)                                         \
    X("Animator::INTERNAL_CALL_SetBodyPositionInternal", Animator_SetBodyPosition)                                         \
    X("Animator::INTERNAL_CALL_GetBodyRotationInternal", Animator_GetBodyRotation)                                         \
    X("Animator::INTERNAL_CALL_SetBodyRotationInternal", Animator_SetBodyRotation)                                         \
    X("Animator::INTERNAL_CALL_GetIKPositionInternal", Animator_GetIKPosition)                                             \
    X("Animator::INTERNAL_CALL_SetIKPositionInternal", Animator_SetIKPosition)                                             \
    X("Animator::INTERNAL_CALL_GetIKRotationInternal", Animator_GetIKRotation)                                             \
    X("Animator::INTERNAL_CALL_SetIKRotationInternal", Animator_SetIKRotation)                                             \
    X("Animator::GetIKPositionWeightInternal", Animator_GetIKPositionWeight)                                               \
    X("Animator::SetIKPositionWeightInternal", Animator_SetIKPositionWeight)                                               \
    X("Animator::GetIKRotationWeightInternal", Animator_GetIKRotationWeight)                                               \
    X("Animator::SetIKRotationWeightInternal", Animator_SetIKRotationWeight)                                               \
    X("Animator::INTERNAL_CALL_GetIKHintPositionInternal", Animator_GetIKHintPosition)                                     \
    X("Animator::INTERNAL_CALL_SetIKHintPositionInternal", Animator_SetIKHintPosition)                                     \
    X("Animator::GetHintWeightPositionInternal", Animator_GetHintWeightPosition)                                           \
    X("Animator::SetIKHintPositionWeightInternal", Animator_SetIKHintPositionWeight)                                       \
    X("Animator::INTERNAL_CALL_SetLookAtPositionInternal", Animator_SetLookAtPosition)                                     \
    X("Animator::SetLookAtWeightInternal", Animator_SetLookAtWeightInternal)                                               \
    X("Animator::INTERNAL_CALL_SetBoneLocalRotationInternal", Animator_SetBoneLocalRotation)                               \
    X("Animator::GetBehaviour", Animator_GetBehaviour)                                                                     \
    X("Animator::GetBehaviours", Animator_GetBehaviours)                                                                   \
    X("Animator::get_stabilizeFeet", Animator_Get_stabilizeFeet)                                                           \
    X("Animator::set_stabilizeFeet", Animator_Set_stabilizeFeet)                                                           \
    X("Animator::get_layerCount", Animator_Get_layerCount)                                                                 \
    X("Animator::GetLayerName", Animator_GetLayerName)                                                                     \
    X("Animator::GetLayerIndex", Animator_GetLayerIndex)                                                                   \
    X("Animator::GetLayerWeight", Animator_GetLayerWeight)                                                                 \
    X("Animator::SetLayerWeight", Animator_SetLayerWeight)                                                                 \
    X("Animator::GetCurrentAnimatorStateInfo", Animator_GetCurrentAnimatorStateInfo)                                       \
    X("Animator::GetNextAnimatorStateInfo", Animator_GetNextAnimatorStateInfo)                                             \
    X("Animator::GetAnimatorTransitionInfo", Animator_GetAnimatorTransitionInfo)                                           \
    X("Animator::GetCurrentAnimatorClipInfo", Animator_GetCurrentAnimatorClipInfo)                                         \
    X("Animator::GetNextAnimatorClipInfo", Animator_GetNextAnimatorClipInfo)                                               \
    X("Animator::IsInTransition", Animator_IsInTransition)                                                                 \
    X("Animator::get_parameters", Animator_Get_parameters)                                                                 \
    X("Animator::get_parameterCount", Animator_Get_parameterCount)                                                         \
    X("Animator::get_feetPivotActive", Animator_Get_feetPivotActive)                                                       \
    X("Animator::set_feetPivotActive", Animator_Set_feetPivotActive)                                                       \
    X("Animator::get_pivotWeight", Animator_Get_pivotWeight)                                                               \
    X("Animator::INTERNAL_get_pivotPosition", Animator_INTERNAL_get_pivotPosition)                                         \
    X("Animator::INTERNAL_CALL_MatchTarget", Animator_MatchTarget)                                                         \
    X("Animator::InterruptMatchTarget", Animator_InterruptMatchTarget)                                                     \
    X("Animator::get_isMatchingTarget", Animator_Get_isMatchingTarget)                                                     \
    X("Animator::get_speed", Animator_Get_speed)                                                                           \
    X("Animator::set_speed", Animator_Set_speed)                                                                           \
    X("Animator::CrossFadeInFixedTime", Animator_CrossFadeInFixedTime)                                                     \
    X("Animator::CrossFade", Animator_CrossFade)                                                                           \
    X("Animator::PlayInFixedTime", Animator_PlayInFixedTime)                                                               \
    X("Animator::Play", Animator_Play)                                                                                     \
    X("Animator::SetTarget", Animator_SetTarget)                                                                           \
    X("Animator::INTERNAL_get_targetPosition", Animator_INTERNAL_get_targetPosition)                                       \
    X("Animator::INTERNAL_get_targetRotation", Animator_INTERNAL_get_targetRotation)                                       \
    X("Animator::IsControlled", Animator_IsControlled)                                                                     \
    X("Animator::IsBoneTransform", Animator_IsBoneTransform)                                                               \
    X("Animator::get_avatarRoot", Animator_Get_avatarRoot)                                                                 \
    X("Animator::GetBoneTransform", Animator_GetBoneTransform)                                                             \
    X("Animator::get_cullingMode", Animator_Get_cullingMode)                                                               \
    X("Animator::set_cullingMode", Animator_Set_cullingMode)                                                               \
    X("Animator::StartPlayback", Animator_StartPlayback)                                                                   \
    X("Animator::StopPlayback", Animator_StopPlayback)                                                                     \
    X("Animator::get_playbackTime", Animator_Get_playbackTime)                                                             \
    X("Animator::set_playbackTime", Animator_Set_playbackTime)                                                             \
    X("Animator::StartRecording", Animator_StartRecording)                                                                 \
    X("Animator::StopRecording", Animator_StopRecording)                                                                   \
    X("Animator::get_recorderStartTime", Animator_Get_recorderStartTime)                                                   \
    X("Animator::set_recorderStartTime", Animator_Set_recorderStartTime)                                                   \
    X("Animator::get_recorderStopTime", Animator_Get_recorderStopTime)                                                     \
    X("Animator::set_recorderStopTime", Animator_Set_recorderStopTime)                                                     \
    X("Animator::get_recorderMode", Animator_Get_recorderMode)                                                             \
    X("Animator::get_runtimeAnimatorController", Animator_Get_runtimeAnimatorController)                                   \
    X("Animator::set_runtimeAnimatorController", Animator_Set_runtimeAnimatorController)                                   \
    X("Animator::HasState", Animator_HasState)                                                                             \
    X("Animator::StringToHash", Animator_StringToHash)                                                                     \
    X("Animator::get_avatar", Animator_Get_avatar)                                                                         \
    X("Animator::set_avatar", Animator_Set_avatar)                                                                         \
    X("Animator::GetStats", Animator_GetStats)                                                                             \
    X("Animator::CheckIfInIKPassInternal", Animator_CheckIfInIKPassInternal)                                               \
    X("Animator::SetFloatString", Animator_SetFloatString)                                                                 \
    X("Animator::SetFloatID", Animator_SetFloatID)                                                                         \
    X("Animator::GetFloatString", Animator_GetFloatString)                                                                 \
    X("Animator::GetFloatID", Animator_GetFloatID)                                                                         \
    X("Animator::SetBoolString", Animator_SetBoolString)                                                                   \
    X("Animator::SetBoolID", Animator_SetBoolID)                                                                           \
    X("Animator::GetBoolString", Animator_GetBoolString)                                                                   \
    X("Animator::GetBoolID", Animator_GetBoolID)                                                                           \
    X("Animator::SetIntegerString", Animator_SetIntegerString)                                                             \
    X("Animator::SetIntegerID", Animator_SetIntegerID)                                                                     \
    X("Animator::GetIntegerString", Animator_GetIntegerString)                                                             \
    X("Animator::GetIntegerID", Animator_GetIntegerID)                                                                     \
    X("Animator::SetTriggerString", Animator_SetTriggerString)                                                             \
    X("Animator::SetTriggerID", Animator_SetTriggerID)                                                                     \
    X("Animator::ResetTriggerString", Animator_ResetTriggerString)                                                         \
    X("Animator::ResetTriggerID", Animator_ResetTriggerID)                                                                 \
    X("Animator::IsParameterControlledByCurveString", Animator_IsParameterControlledByCurveString)                         \
    X("Animator::IsParameterControlledByCurveID", Animator_IsParameterControlledByCurveID)                                 \
    X("Animator::SetFloatStringDamp", Animator_SetFloatStringDamp)                                                         \
    X("Animator::SetFloatIDDamp", Animator_SetFloatIDDamp)                                                                 \
    X("Animator::get_layersAffectMassCenter", Animator_Get_layersAffectMassCenter)                                         \
    X("Animator::set_layersAffectMassCenter", Animator_Set_layersAffectMassCenter)                                         \
    X("Animator::get_leftFeetBottomHeight", Animator_Get_leftFeetBottomHeight)                                             \
    X("Animator::get_rightFeetBottomHeight", Animator_Get_rightFeetBottomHeight)                                           \
    X("Animator::Update", Animator_Update)                                                                                 \
    X("Animator::Rebind", Animator_Rebind)                                                                                 \
    X("Animator::ApplyBuiltinRootMotion", Animator_ApplyBuiltinRootMotion)                                                 \
    X("Animator::ResolveHash", Animator_ResolveHash)                                                                       \
    X("Animator::get_logWarnings", Animator_Get_logWarnings)                                                               \
    X("Animator::set_logWarnings", Animator_Set_logWarnings)                                                               \
    X("Animator::get_fireEvents", Animator_Get_fireEvents)                                                                 \
    X("Animator::set_fireEvents", Animator_Set_fireEvents)

// Adjacent literals are joined by the compiler, so "Animator::get_speed" becomes
// "OstraEngine.Animator::get_speed" at no run-time cost. This works only while the names in the
// list are string literals. The comma at the end separates the entries.
#define OSTRA_BINDING_NAME(name, function) "OstraEngine." name,
// The cast erases the function's signature so that all of them fit in one array. The compiler can
// therefore no longer notice a mismatch with the managed declaration; parameter types and their
// order must be kept in step by hand.
#define OSTRA_BINDING_FUNCTION(name, function) (const void*)&function,
// The expansion ends in a comma, after which the null closes the table. The strings are literals
// and the array is static, so the pointers stay valid for the life of the program.
const char* const s_AnimatorBindingNames[] = {OSTRA_ANIMATOR_BINDINGS(OSTRA_BINDING_NAME) nullptr};
// Built from the same list in the same order, so entry n here belongs to name n above, and both
// arrays have the same length with a null at the end. Reordering the list is harmless, but editing
// one table by hand would shift every later pair.
const void* const s_AnimatorBindingFunctions[] = {OSTRA_ANIMATOR_BINDINGS(OSTRA_BINDING_FUNCTION) nullptr};
#undef OSTRA_BINDING_NAME
#undef OSTRA_BINDING_FUNCTION
} // namespace

// The only function here outside the unnamed namespace, and so the only one other source files can
// link to. The calls themselves are reached through the registered table and not by name.
void ExportAnimatorBindings()
{
    // No count is passed, only the two arrays, so the closing nulls are what marks their end. The
    // scripts' calls can be bound to these functions only once this has run.
    RegisterBindingTable(s_AnimatorBindingNames, s_AnimatorBindingFunctions);
}
