#pragma once
// Fires one event on the script components of the component's game object; false when the game
// object is inactive (nothing is called). A legacy state passes itself as the sender.
#include "Runtime/Animation/AnimationClip.h"

namespace Ostra
{
class Component;
}

bool FireAnimationEvent(AnimationEvent& event, Ostra::Component& component, AnimationState* state);
