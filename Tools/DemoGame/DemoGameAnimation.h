#pragma once
// level0's "Demo Swing": a 0.6 quad on the scene's layer, its material a flat colour, whose
// Animation plays the stored legacy clip "DemoSwing" (clamp forever, 0.4 s): x from -5.2 to -3.9 at
// y 3.6, z 0, Euler z 0 to 45, and the mesh renderer's "material._Color" from the material's
// (0, 220, 220) to gold (255, 220, 0), with the events OnSwing("halfway") at 0.2 s and
// OnSwingAngle(45) at 0.4 s for its DemoSwing script, whose field "progress" the clip takes from 0
// to 1. The script plays a clip of its own over the swing as an additive state, Euler z 0 to 10 over
// 0.2 s and held: the object ends turned by 55 degrees.
namespace DemoSwing
{
const float kLength = 0.4f;
const float kStartX = -5.2f;
const float kEndX = -3.9f;
const float kY = 3.6f;
const float kEndAngle = 45.0f;
const float kSize = 0.6f;
const unsigned char kStartColour[3] = {0, 220, 220};
const unsigned char kEndColour[3] = {255, 220, 0};
const char* const kProgressField = "progress";
} // namespace DemoSwing

void AddDemoAnimationWriters();

// level0's "Demo Flagpole" on the scene's layer, whose Animator plays "DemoFlagController" with two
// clips on its child "Demo Flag" (a white 0.4 cube): "Lowered" holds it at local y 0.5, "Raised"
// (played once, its event OnFlagRaised at 0, the state behaviour DemoFlagState) at 2.5; the
// transition waits for the bool "Raised", which the pole's DemoFlag script sets.
namespace DemoFlag
{
const char* const kPoleName = "Demo Flagpole";
const char* const kFlagName = "Demo Flag";
const char* const kEvent = "OnFlagRaised";
const char* const kStateBehaviour = "DemoFlagState";
const float kLoweredY = 0.5f;
const float kRaisedY = 2.5f;
const float kSize = 0.4f;
const float kClipLength = 1.0f;
// Where the full-screen camera's 1280x720 screenshot has the flag's centre raised and lowered. The
// raised centre's row is the first of the lines camera's region, which draws over the flag's lower
// half: the flag shows white 15 rows above it.
const int kPixelX = 484;
const int kRaisedPixelY = 100;
const int kLoweredPixelY = 308;
const int kRaisedShownY = 85;
} // namespace DemoFlag

#include <vector>

#include "Runtime/ObjectModel/Objects/PPtr.h"
class AnimationClip;
class AnimatorController;
// "DemoFlagController": states "Lowered" and "Raised" (state i plays clip i of `clips`) and the bool
// "Raised"; the game also loads a clip-less one as the resource "Demo/FlagController". The caller
// destroys it after writing it.
AnimatorController* MakeDemoFlagController(const std::vector<PPtr<AnimationClip> >& clips = std::vector<PPtr<AnimationClip> >());
