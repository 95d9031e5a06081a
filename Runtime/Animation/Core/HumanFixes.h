#pragma once
// Fixes of a limb chain (top, middle, end) whose muscles cannot hold every rotation: the middle
// joint's second swing goes to the top bone, the end bone's twist to the middle one, and a share
// of each limb bone's twist to its child. L is the local pose fixed in place, C a scratch pose of
// the same skeleton; the chain's end keeps its orientation in the chain root's space.
#include <stdint.h>

#include "Runtime/Animation/Core/Human.h"

namespace trelim
{
namespace human
{
// Thresholds in degrees; the fixes stop early once below them.
void HumanFixMidDoF(const Human* human, skeleton::SkeletonPose* L, skeleton::SkeletonPose* C, int32_t top, int32_t middle, float threshold,
                    int32_t maxPasses);
void HumanFixEndDoF(const Human* human, skeleton::SkeletonPose* L, skeleton::SkeletonPose* C, int32_t middle, int32_t end, float threshold,
                    int32_t maxPasses);
// The top bone keeps `factor` of its twist; the rest goes to the end bone.
void HumanFixTwist(const Human* human, skeleton::SkeletonPose* L, skeleton::SkeletonPose* C, int32_t top, int32_t end, float factor);
// HumanFixTwist on the eight limb segments with the human's twist settings.
void TwistSolve(const Human* human, skeleton::SkeletonPose* L, skeleton::SkeletonPose* C);

// The passes the last fix calls on this thread took (what the benchmarks print).
int32_t LastFixPasses();
} // namespace human
} // namespace trelim
