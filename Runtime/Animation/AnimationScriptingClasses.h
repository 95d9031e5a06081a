#pragma once
// The managed classes the animation module's script calls hand out or recognise, looked up in the
// engine assembly on first use and again whenever it is loaded anew.
#include "Runtime/Mono/MonoIncludes.h"

struct AnimationScriptingClasses
{
    MonoClass* animationEvent;
    MonoClass* animationState;
    MonoClass* animator;
    MonoClass* animatorClipInfo;
    MonoClass* animatorStateInfo;
    MonoClass* animatorTransitionInfo;
    MonoClass* animationClipPlayable;
    MonoClass* animationLayerMixerPlayable;
    MonoClass* animationMixerPlayable;
    MonoClass* animationPlayable;
    MonoClass* animatorControllerPlayable;
    MonoClass* customAnimationPlayable;
    MonoClass* humanBone;
    MonoClass* skeletonBone;
};

// Null while no script runtime runs.
const AnimationScriptingClasses* GetAnimationScriptingClasses();

// An array of the clip class's script objects, one per entry: each the clip's wrapper, or null where
// the entry resolves to no clip.
#include <vector>

#include "Runtime/ObjectModel/Objects/PPtr.h"
class AnimationClip;
class AnimatorControllerParameter;
struct AnimatorClipInfo;
MonoArray* CreateClipScriptingArray(const std::vector<PPtr<AnimationClip> >& clips);
// An array of the script struct "AnimatorClipInfo"; raises when the engine assembly lacks it.
MonoArray* CreateClipInfoScriptingArray(const std::vector<AnimatorClipInfo>& clips);
// An array of new "AnimatorControllerParameter" objects, one per parameter; raises when the engine
// assembly lacks the class.
MonoArray* CreateParameterScriptingArray(const std::vector<AnimatorControllerParameter>& parameters);
