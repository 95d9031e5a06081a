// The script calls of the animation nodes: the mixers' and the clip node's. Handles arrive as the
// script's handle structure; the checks raise the script exceptions and end the call.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"

namespace
{
typedef ReadOnlyScriptingObjectOfType<AnimationClip> ClipArg;

// A script may cast any handle to the clip node's structure: a node of another kind is refused.
AnimationClipPlayable& ClipPlayable(HPlayable* handle)
{
    // The handle is checked before the cast because the next line reads handle->node, which an
    // invalid handle can't supply.
    PlayableValidityChecks(*handle);
    // The cast tests the node's real class rather than the structure the script claims. A mixer's
    // handle gives null and ends in the exception below, while a class derived from the clip node
    // would pass.
    AnimationClipPlayable* playable = dynamic_cast<AnimationClipPlayable*>(handle->node->target);
    if (playable == nullptr)
        Scripting::RaiseInvalidOperationException("This playable is not an AnimationClipPlayable.");
    // Reached with a null pointer only if the raise above returned, so this relies on raising
    // ending the call.
    return *playable;
}

// Shared by the three create calls. The node is allocated under the director's memory label and no
// pointer to it is kept here: afterwards it is reached through the handle written to out.
template<class T>
void CreateNode(HPlayable* out)
{
    // The result is dropped. The call stands first so that the manager has been asked for before
    // the node's constructor runs.
    GetDirectorManager();
    T* playable = OSTRA_NEW(T, kMemDirector)();
    *out = playable->Handle();
}

void AnimationMixerPlayable_CUSTOM_InternalCreate(HPlayable* out)
{
    CreateNode<AnimationMixerPlayable>(out);
}

void AnimationLayerMixerPlayable_CUSTOM_InternalCreate(HPlayable* out)
{
    CreateNode<AnimationLayerMixerPlayable>(out);
}

void AnimationClipPlayable_CUSTOM_InternalCreate(MonoObject* clip, HPlayable* out)
{
    CreateNode<AnimationClipPlayable>(out);
    // No check is needed as in ClipPlayable: CreateNode has just made this very type, so the
    // static cast holds.
    AnimationClipPlayable& playable = *static_cast<AnimationClipPlayable*>(out->node->target);
    AnimationClip* asset = ClipArg(clip).GetPtr();
    // The script argument is resolved once and the same pointer goes to both calls, so the clip
    // that is set and the asset that is owned can't differ.
    playable.SetClip(asset);
    playable.OwnAsset(asset);
}

MonoObject* AnimationClipPlayable_CUSTOM_GetAnimationClip(HPlayable* handle)
{
    // The handle is checked before the clip is read, so a bad handle raises instead of looking
    // like a node without a clip.
    return Scripting::ScriptingWrapperFor(ClipPlayable(handle).GetClip());
}

float AnimationClipPlayable_CUSTOM_GetSpeed(HPlayable* handle)
{
    return ClipPlayable(handle).GetSpeed();
}

void AnimationClipPlayable_CUSTOM_SetSpeed(HPlayable* handle, float speed)
{
    ClipPlayable(handle).SetSpeed(speed);
}

MonoBoolean AnimationClipPlayable_CUSTOM_GetApplyFootIK(HPlayable* handle)
{
    return ClipPlayable(handle).GetApplyFootIK() ? 1 : 0;
}

void AnimationClipPlayable_CUSTOM_SetApplyFootIK(HPlayable* handle, MonoBoolean value)
{
    // Any nonzero byte from the script counts as true, so 2 sets the flag just as 1 does; the
    // getter hands back exactly 1 or 0.
    ClipPlayable(handle).SetApplyFootIK(value != 0);
}

MonoBoolean AnimationClipPlayable_CUSTOM_GetRemoveStartOffset(HPlayable* handle)
{
    return ClipPlayable(handle).GetRemoveStartOffset() ? 1 : 0;
}

void AnimationClipPlayable_CUSTOM_SetRemoveStartOffset(HPlayable* handle, MonoBoolean value)
{
    ClipPlayable(handle).SetRemoveStartOffset(value != 0);
}

// One list expanded twice, once for names and once for functions, so entry i of both tables always
// belongs to the same call. A new call needs one new line here and nothing in the tables.
#define OSTRA_ANIMATION_CLIP_PLAYABLE_BINDINGS(X)                                                                         \
    X("AnimationClipPlayable::InternalCreate", AnimationClipPlayable_CUSTOM_InternalCreate)                                \
    X("AnimationClipPlayable::GetAnimationClip", AnimationClipPlayable_CUSTOM_GetAnimationClip)                            \
    X("AnimationClipPlayable::GetSpeed", AnimationClipPlayable_CUSTOM_GetSpeed)                                            \
    X("AnimationClipPlayable::SetSpeed", AnimationClipPlayable_CUSTOM_SetSpeed)                                            \
    X("AnimationClipPlayable::GetApplyFootIK", AnimationClipPlayable_CUSTOM_GetApplyFootIK)                                \
    X("AnimationClipPlayable::SetApplyFootIK", AnimationClipPlayable_CUSTOM_SetApplyFootIK)                                \
    X("AnimationClipPlayable::GetRemoveStartOffset", AnimationClipPlayable_CUSTOM_GetRemoveStartOffset)                    \
    X("AnimationClipPlayable::SetRemoveStartOffset", AnimationClipPlayable_CUSTOM_SetRemoveStartOffset)

// Adjacent literals join, so the GetSpeed line becomes
// "OstraEngine.Experimental.Director.AnimationClipPlayable::GetSpeed". The comma at the end lets
// the next entry or the closing nullptr follow.
#define OSTRA_BINDING_NAME(name, function) "OstraEngine.Experimental.Director." name,
// The functions differ in signature, so their addresses are stored untyped; a signature that
// doesn't fit the script's declaration is not caught when this is compiled.
#define OSTRA_BINDING_FUNCTION(name, function) (const void*)&function,
// The eight calls are followed by a nullptr. RegisterBindingTable is given no count, so both
// tables carry this end mark.
const char* const s_ClipPlayableBindingNames[] = {OSTRA_ANIMATION_CLIP_PLAYABLE_BINDINGS(OSTRA_BINDING_NAME) nullptr};
const void* const s_ClipPlayableBindingFunctions[] = {OSTRA_ANIMATION_CLIP_PLAYABLE_BINDINGS(OSTRA_BINDING_FUNCTION) nullptr};
#undef OSTRA_BINDING_NAME
#undef OSTRA_BINDING_FUNCTION

// Written out by hand for a single call, with the full prefix, because the joining macros are
// undefined by now.
const char* const s_MixerPlayableBindingNames[] = {"OstraEngine.Experimental.Director.AnimationMixerPlayable::InternalCreate", nullptr};
const void* const s_MixerPlayableBindingFunctions[] = {(const void*)&AnimationMixerPlayable_CUSTOM_InternalCreate, nullptr};
const char* const s_LayerMixerPlayableBindingNames[] = {"OstraEngine.Experimental.Director.AnimationLayerMixerPlayable::InternalCreate",
                                                        nullptr};
const void* const s_LayerMixerPlayableBindingFunctions[] = {(const void*)&AnimationLayerMixerPlayable_CUSTOM_InternalCreate, nullptr};
} // namespace

// The base node and the script node have no calls of their own: they are reached as playables.
void ExportAnimationPlayableBindings() {}
void ExportCustomAnimationPlayableBindings() {}

void ExportAnimationMixerPlayableBindings()
{
    RegisterBindingTable(s_MixerPlayableBindingNames, s_MixerPlayableBindingFunctions);
}

void ExportAnimationLayerMixerPlayableBindings()
{
    RegisterBindingTable(s_LayerMixerPlayableBindingNames, s_LayerMixerPlayableBindingFunctions);
}

void ExportAnimationClipPlayableBindings()
{
    RegisterBindingTable(s_ClipPlayableBindingNames, s_ClipPlayableBindingFunctions);
}
