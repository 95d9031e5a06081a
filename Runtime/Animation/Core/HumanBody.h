#pragma once
// Body measures of a humanoid in a global skeleton pose (segment and body mass centres, inertia,
// orientation, the body root), the build-time set-up of its bone axes and colliders, collider and
// handle transforms, and the fixed data of the four IK goals.
#include <stdint.h>

#include "Runtime/Animation/Core/Human.h"

namespace trelim
{
namespace human
{
enum Goal
{
    kLeftFootGoal = 0,
    kRightFootGoal = 1,
    kLeftHandGoal = 2,
    kRightHandGoal = 3
};
enum GoalBone
{
    kGoalBone = 0,
    kGoalTop = 1,
    kGoalMid = 2,
    kGoalEnd = 3
};
// The human bones of a goal: the goal bone, then the top, middle and end of its limb.
int32_t GoalBoneIndex(int32_t goal, int32_t which);

math::_float4 HumanComputeBoneMassCenter(const Human* human, const skeleton::SkeletonPose* pose, int32_t bone);
// 0 when the present bones carry no mass.
math::_float4 HumanComputeMassCenter(const Human* human, const skeleton::SkeletonPose* pose);
float HumanComputeMomentumOfInertia(const Human* human, const skeleton::SkeletonPose* pose);
// Relative to the human's root rotation; legs or arms that coincide give the root's inverse.
math::_float4 HumanComputeOrientation(const Human* human, const skeleton::SkeletonPose* pose);
math::trsX HumanComputeRootXform(const Human* human, const skeleton::SkeletonPose* pose);
// From the global default pose: the root, the scale, the local default pose and every present
// bone's axes.
void HumanSetupAxes(Human* human, const skeleton::SkeletonPose* pose);
// One collider per present bone, numbered in bone order.
void HumanSetupCollider(Human* human, const skeleton::SkeletonPose* pose);
// A bone transform to its collider's and back; identity for a bone without collider or axes.
math::trsX HumanGetColliderXform(const Human* human, const math::trsX& x, int32_t bone);
math::trsX HumanSubColliderXform(const Human* human, const math::trsX& cx, int32_t bone);
// Handle i relative to its bone's axes frame in the default pose.
math::trsX NormalizedHandleX(const Human* human, int32_t handle);
math::_float4 HumanGetGoalOrientationOffset(Goal goal);
// Hands: the elbow; feet: a quarter of the body scale in front of the knee.
math::_float4 HumanGetHintPosition(const Human* human, const skeleton::SkeletonPose* pose, Goal goal);
} // namespace human
} // namespace trelim
