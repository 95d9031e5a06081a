#pragma once
// Fires one event on the script components of the component's game object; false when the game
// object is inactive (nothing is called). A legacy state passes itself as the sender, an Animator
// the playing state's and the clip's information.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Mono/ScriptingAPI.h"

namespace Ostra
{
class Component;
}

bool FireAnimationEvent(AnimationEvent& event, Ostra::Component& component, AnimationState* state,
                        const AnimatorStateInfo* stateInfo = nullptr, const AnimatorClipInfo* clipInfo = nullptr);

// The engine assembly's "AnimationEvent" class (null before the assembly is loaded).
MonoClass* GetAnimationEventScriptClass();
// Fills a script event (of that class) from an engine event: new strings, the object's wrapper,
// source 1 with the state's script object while a legacy state fires it, source 2 with the
// state's and the clip's information while an Animator does.
void AnimationEventToMono(const AnimationEvent& event, MonoObject* target);
// The engine event of a script event; its source and sender are not read.
void AnimationEventFromMono(MonoObject* source, AnimationEvent& event);
