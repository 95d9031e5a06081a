#pragma once
// Posing a hierarchy as a clip has it at one time, once, without playing anything.
class AnimationClip;
class GameObject;

// The time is wrapped into the clip's range with the wrap mode. A game object whose animator samples
// the clip itself (with the time as given) is left to it; otherwise the clip's rotation, Euler,
// position, scale and float curves are written into the hierarchy below the game object, each by
// its path (curves that bind nothing are skipped), and the transforms hear their change.
void SampleAnimation(GameObject& gameObject, AnimationClip& clip, float time, int wrapMode);
