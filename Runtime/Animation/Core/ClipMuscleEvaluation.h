#pragma once
// One humanoid clip evaluated at the input's time: the human pose relative to the motion
// transform, the root motion of the step (with the clip's baking options, loop pose, height from
// the feet and mirroring), the transform target matching needs and the speeds of the feet.
#include "Runtime/Animation/Core/RootMotion.h"

namespace trelim
{
namespace animation
{
// `values` holds every clip curve sampled at the clip time of `input.m_Time`; the output's
// previous-time fields come from EvaluateClipMusclePrevTime with the same input and memory.
// Writes the output's delta time, velocities, motion transform, previous feet, target, foot
// speeds and (without motion curves) feet pivot weight, and the whole pose but the fields
// GetHumanPose leaves alone.
void EvaluateClipMuscle(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const float* values, MotionOutput& output,
                        human::HumanPose& pose, ClipMemory& memory);
} // namespace animation
} // namespace trelim
