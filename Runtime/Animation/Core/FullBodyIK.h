#pragma once
// Full-body IK of a humanoid: the body, neck, head and eyes turn towards a look-at target, then
// the hands and feet reach their goals' positions (stretch, two-bone IK, hint) and rotations.
// Inputs come from a human pose (look-at position and weights, the four goals with weights and
// hints); the result is left in the local pose. No allocation, no convergence loops.
#include "Runtime/Animation/Core/Human.h"

namespace trelim
{
namespace human
{
// L is the local pose (in and out), G its global pose (in; kept up to date along the chains the
// solve touches), W scratch. Weights at or below 0 (or NaN) skip their step; above 1 count as 1.
void FullBodySolve(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* L, skeleton::SkeletonPose* G,
                   skeleton::SkeletonPose* W);
// The rotation, partial by `weight`, that turns the point `eye` looks at (along rot(rotation,
// axis), backwards, at the target's distance) about `pivot` towards `target`.
math::_float4 GetLookAtDeltaQ(const math::_float3& pivot, const math::_float3& eye, const math::_float4& rotation,
                              const math::_float3& axis, const math::_float3& target, float weight);
// The goal's end bone takes the global rotation `rotation`; its twist passes to the middle bone.
void ReachGoalRotation(const Human* human, const math::_float4& rotation, int32_t goal, skeleton::SkeletonPose* L,
                       skeleton::SkeletonPose* G, skeleton::SkeletonPose* W);
// masses[bone]: the default mass of the bone and every bone below it (24 entries); returns it.
float ComputeHierarchicMass(int32_t bone, float* masses);
// 1 for a pose whose muscles are all 0, falling towards 0 as they approach `range` in magnitude,
// each muscle weighted by the hierarchic mass of its bone. A range at or below 0 counts only
// muscles at exactly 0 as whole.
float DeltaPoseQuality(const HumanPose& pose, float range);
} // namespace human
} // namespace trelim
