// The script calls of "OstraEngine.AnimatorOverrideController".
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"

namespace
{
typedef ReadOnlyScriptingObjectOfType<RuntimeAnimatorController> ControllerArg;
typedef ReadOnlyScriptingObjectOfType<AnimatorOverrideController> OverrideArg;
typedef ReadOnlyScriptingObjectOfType<AnimationClip> ClipArg;
using BindingsInternal::ToUTF8;
// The awake mode of objects a script constructs.
const int kAwakeFromCode = 4;

// Turns the script object into the native controller for the calls below; creation is the
// exception, as its script object has no native one yet.
AnimatorOverrideController& OverrideSelf(MonoObject* self)
{
    return OverrideArg(self).GetReference();
}

// The script wrapper is connected before AwakeFromLoad, so the object already has its script side
// when waking links it to a base, notifies users and builds bindings.
void AnimatorOverrideController_Internal_CreateAnimationSet(MonoObject* self)
{
    AnimatorOverrideController* controller = static_cast<AnimatorOverrideController*>(
        Object::Produce(AnimatorOverrideController::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    controller->Reset();
    Scripting::ConnectScriptingWrapperToObject(self, controller);
    controller->AwakeFromLoad(kAwakeFromCode);
}
// Gives the controller as stored, not the end of a chain of override controllers.
MonoObject* AnimatorOverrideController_Get_runtimeAnimatorController(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor((RuntimeAnimatorController*)OverrideSelf(self).GetAnimatorController());
}
// Assigning another override controller logs an error in SetAnimatorController and leaves the old
// one in place.
void AnimatorOverrideController_Set_runtimeAnimatorController(MonoObject* self, MonoObject* controller)
{
    OverrideSelf(self).SetAnimatorController(PPtr<RuntimeAnimatorController>(ControllerArg(controller).GetPtr()));
}
// With effective false, a pair whose override is null yields null rather than the base clip; with
// true it yields the base clip.
MonoObject* AnimatorOverrideController_Internal_GetClipByName(MonoObject* self, MonoString* name, bool effective)
{
    return Scripting::ScriptingWrapperFor(OverrideSelf(self).GetClip(core::string(ToUTF8(name).c_str()), effective));
}
// Setting by name always drops the bindings, while Internal_SetClip lets the script choose.
void AnimatorOverrideController_Internal_SetClipByName(MonoObject* self, MonoString* name, MonoObject* clip)
{
    OverrideSelf(self).SetClip(core::string(ToUTF8(name).c_str()), PPtr<AnimationClip>(ClipArg(clip).GetPtr()), true);
}
MonoObject* AnimatorOverrideController_Internal_GetClip(MonoObject* self, MonoObject* clip, bool effective)
{
    return Scripting::ScriptingWrapperFor(OverrideSelf(self).GetClip(PPtr<AnimationClip>(ClipArg(clip).GetPtr()), effective));
}
// With rebind false, several pairs can be changed while the bindings are kept, and one
// Internal_SetDirty afterwards drops them. Each call still notifies the users.
void AnimatorOverrideController_Internal_SetClip(MonoObject* self, MonoObject* original, MonoObject* clip, bool rebind)
{
    OverrideSelf(self).SetClip(PPtr<AnimationClip>(ClipArg(original).GetPtr()), PPtr<AnimationClip>(ClipArg(clip).GetPtr()), rebind);
}
void AnimatorOverrideController_Internal_SetDirty(MonoObject* self) { OverrideSelf(self).ManualDirty(); }
// This array and the one from GetOverrideClips start from the same base list, so entry i of one
// belongs to entry i of the other. An override entry may be null where a pair has no clip.
MonoArray* AnimatorOverrideController_GetOriginalClips(MonoObject* self) { return CreateClipScriptingArray(OverrideSelf(self).GetOriginalClips()); }
MonoArray* AnimatorOverrideController_GetOverrideClips(MonoObject* self) { return CreateClipScriptingArray(OverrideSelf(self).GetOverrideClips()); }

// Each script call is listed here once, as its name and its function. The list is expanded twice
// below, so the two tables keep the same order and length; a new call needs only a new line here.
#define OSTRA_CONTROLLER_BINDINGS(X)                                                                                      \
    X("AnimatorOverrideController::Internal_CreateAnimationSet", AnimatorOverrideController_Internal_CreateAnimationSet)   \
    X("AnimatorOverrideController::get_runtimeAnimatorController", AnimatorOverrideController_Get_runtimeAnimatorController) \
    X("AnimatorOverrideController::set_runtimeAnimatorController", AnimatorOverrideController_Set_runtimeAnimatorController) \
    X("AnimatorOverrideController::Internal_GetClipByName", AnimatorOverrideController_Internal_GetClipByName)             \
    X("AnimatorOverrideController::Internal_SetClipByName", AnimatorOverrideController_Internal_SetClipByName)             \
    X("AnimatorOverrideController::Internal_GetClip", AnimatorOverrideController_Internal_GetClip)                         \
    X("AnimatorOverrideController::Internal_SetClip", AnimatorOverrideController_Internal_SetClip)                         \
    X("AnimatorOverrideController::Internal_SetDirty", AnimatorOverrideController_Internal_SetDirty)                       \
    X("AnimatorOverrideController::GetOriginalClips", AnimatorOverrideController_GetOriginalClips)                         \
    X("AnimatorOverrideController::GetOverrideClips", AnimatorOverrideController_GetOverrideClips)

// Adjacent string literals are joined, so the first entry becomes
// "OstraEngine.AnimatorOverrideController::Internal_CreateAnimationSet". The comma at the end
// separates the entries and lets the closing nullptr follow the last one.
#define OSTRA_BINDING_NAME(name, function) "OstraEngine." name,
// The cast drops the signature, so the compiler cannot check a function against its script
// declaration; parameters and return type must be kept in step by hand.
#define OSTRA_BINDING_FUNCTION(name, function) (const void*)&function,
// Both tables end in nullptr, so neither carries a count.
const char* const s_ControllerBindingNames[] = {OSTRA_CONTROLLER_BINDINGS(OSTRA_BINDING_NAME) nullptr};
const void* const s_ControllerBindingFunctions[] = {OSTRA_CONTROLLER_BINDINGS(OSTRA_BINDING_FUNCTION) nullptr};
#undef OSTRA_BINDING_NAME
#undef OSTRA_BINDING_FUNCTION
} // namespace

void ExportAnimatorOverrideControllerBindings()
{
    // The tables are passed as a pair and matched by position: name i belongs to function i.
    RegisterBindingTable(s_ControllerBindingNames, s_ControllerBindingFunctions);
}
