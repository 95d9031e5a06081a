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
