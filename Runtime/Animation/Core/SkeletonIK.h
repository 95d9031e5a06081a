#pragma once
// Limb solvers over a local pose and its global pose: a, b and c are the top, middle and end
// joints of a chain (each an ancestor of the next). The global pose must hold a's parent on
// entry; only the named joints change in the local pose.
#include "Runtime/Animation/Core/Skeleton.h"

namespace trelim
{
namespace skeleton
{
// Bends b, then aims a, so that c reaches the goal; the result blended with the starting
// rotations by the weight (b by w, a by 1 - (1 - w)^4). The global pose is left as the solve
// had it: callers recompute it from the local pose.
void Skeleton2BoneIK(const Skeleton& skeleton, int a, int b, int c, const Vector3f& goal, float weight, SkeletonPose& local,
                     SkeletonPose& global);
// Curls b and c by the goal's distance and aims a at it. a, b and c need axes (without them
// nothing happens); a weight not above 0 changes nothing.
void Skeleton3BoneIK(const Skeleton& skeleton, int a, int b, int c, const Vector3f& goal, float weight, SkeletonPose& local,
                     SkeletonPose& global);
// Turns a about the line a-c so that b moves toward the hint's side; nothing for a chain bent
// less than threshold x its length.
void Skeleton2BoneAdjustHint(const Skeleton& skeleton, int a, int b, int c, const Vector3f& hint, float weight,
                             SkeletonPose& local, SkeletonPose& global, float bendThreshold);
// Stretches the local translations of b and c (up to 1 + stretch) when the goal lies beyond
// (1 - stretch) of the chain's length.
void Skeleton2BoneAdjustLength(const Skeleton& skeleton, int a, int b, int c, const Vector3f& goal, float stretch,
                               SkeletonPose& local, SkeletonPose& global);
} // namespace skeleton
} // namespace trelim
