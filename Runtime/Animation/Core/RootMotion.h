#pragma once
// Clip times from normalized times, the motion, root and goal transforms a muscle clip samples,
// and the root motion of one step across loop boundaries, with the constant's options that bake
// parts of the motion into the pose. Transforms here are rigid (scale 1).
#include "Runtime/Animation/Core/Clip.h"
#include "Runtime/Animation/Core/MotionOutput.h"
#include "Runtime/Animation/Core/MuscleClip.h"

namespace trelim
{
namespace animation
{
// The clip time in seconds; `normalizedTimeOut` gets the normalized time within the cycle and
// `cycle` the whole cycles. A negative time of a looping clip counts back from the cycle's end.
float ComputeClipTime(float normalizedTime, float startTime, float stopTime, float cycleOffset, bool loop, float speed,
                      float& normalizedTimeOut, float& cycle, bool timeIsNegative);

math::trsX EvaluateMotion(const ClipMuscleConstant& constant, ClipMemory& memory, float time);
math::trsX EvaluateRoot(const ClipMuscleConstant& constant, ClipMemory& memory, float time);
// Goal 0-3: left foot, right foot, left hand, right hand.
math::trsX EvaluateGoal(const ClipMuscleConstant& constant, ClipMemory& memory, float time, int goal);
// From the start or stop values of the constant's deltas.
math::trsX GetMotionStartX(const ClipMuscleConstant& constant);
math::trsX GetMotionStopX(const ClipMuscleConstant& constant);
math::trsX GetRootStartX(const ClipMuscleConstant& constant);
math::trsX GetRootStopX(const ClipMuscleConstant& constant);

// The whole cycles a step spans, from the difference of two cycle counts. Stored times can give
// any float: beyond +-1000 cycles (no step of a played clip spans that many) it is clamped, so the
// cycle compositions stay bounded, and no number counts as 0.
int WholeCycles(float difference);
// x composed with itself n times; the identity for n <= 0.
math::trsX xformPow(const math::trsX& x, int n);
// The motion from prev to cur with cur moved forward by `cycles` whole cycles of start to stop.
math::trsX GetDeltaX(const math::trsX& cur, const math::trsX& prev, const math::trsX& start, const math::trsX& stop, int cycles);

// Rigid compositions: a o b, a^-1 o b, a o b^-1.
math::trsX RigidMul(const math::trsX& a, const math::trsX& b);
math::trsX RigidInvMul(const math::trsX& a, const math::trsX& b);
math::trsX RigidMulInv(const math::trsX& a, const math::trsX& b);

// The motion transform of a clip without motion curves at four times (start, stop, previous,
// current), each first reduced to its yaw, with the constant's offsets and loop-blend options.
void ApplyRootMotionOptions(const ClipMuscleConstant& constant, math::trsX& start, math::trsX& stop, math::trsX& prev,
                            math::trsX& cur);

// The step's movement from prev to cur: across loop boundaries by whole cycles (start and stop
// exchanged when the cycles run against the speed), else prev^-1 cur when the time moved. With
// `rootOptions` (a clip whose motion comes from its root) it turns about y only and the
// loop-blended parts are dropped.
math::trsX ClipStepDelta(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const math::trsX& cur, const math::trsX& prev,
                         math::trsX start, math::trsX stop, float curCycle, float prevCycle, bool rootOptions);
// The step's length in seconds (negative playing backwards), 0 at speed 0.
float ClipStepDeltaTime(const ClipMuscleConstant& constant, const ClipMuscleInput& input);

// The previous-time motion, root and feet of the output; nothing else is written.
void EvaluateClipMusclePrevTime(const ClipMuscleConstant& constant, const ClipMuscleInput& input, MotionOutput& output,
                                ClipMemory& memory);
// The root motion of one step of a clip on a rig without a human.
void EvaluateClipRootMotionDeltaX(const ClipMuscleConstant& constant, const ClipMuscleInput& input, MotionOutput& output,
                                  ClipMemory& memory);
struct AvatarConstant;
struct SkeletonTQSMap;

// Takes a generic avatar's root motion out of its root-motion bone: the chain from the root to the
// bone is read from `values` (nodes the values lack take the chain's reference pose), the root is
// placed at `motionX` and the bone's local pose made such that its global pose stays; the root's
// node is then the identity, and the chain is written back. `map` is the avatar skeleton's, `pose`
// and `workPose` poses of the avatar's root-motion skeleton. Nothing without a chain.
void AdjustPoseForMotion(const AvatarConstant& avatar, const SkeletonTQSMap* map, const math::trsX& motionX, ValueArray& values,
                         skeleton::SkeletonPose& pose, skeleton::SkeletonPose& workPose);
// The current values under the output's motion transform; with `loop`, first the start values
// under its start transform and the stop values under its stop transform.
void ComputeRootMotion(const AvatarConstant& avatar, const SkeletonTQSMap* map, const MotionOutput& motion, ValueArray& values,
                       ValueArray* startValues, ValueArray* stopValues, skeleton::SkeletonPose& pose,
                       skeleton::SkeletonPose& workPose, bool loop);

// The average speed and yaw speed over `sampleCount` steps of the clip (the clip builder uses 20).
void InitClipMuscleAverageSpeed(ClipMuscleConstant& constant, int sampleCount);
} // namespace animation
} // namespace trelim
