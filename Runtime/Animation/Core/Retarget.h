#pragma once
// Retargeting between a local skeleton pose of an avatar and a human pose in muscle space. The
// human pose is independent of the avatar's proportions: its root and goals are in units of the
// body scale, relative to the body root. Every function works on caller-owned poses of the human's
// skeleton and allocates nothing.
#include "Runtime/Animation/Core/Human.h"

namespace trelim
{
namespace human
{
// Reads `source` (local) into `pose`: muscles, finger muscles, root and goal transforms, and with
// a `tdofBase` (seven offsets, see RetargetFromTDoFBase) on a human with translation degrees of
// freedom the seven translations. On return `sourceGlobal` holds the global form of `source` and
// `workLocal`/`workGlobal` the cleaned-up pose the muscles express. Look-at, goal weights and
// hints are not written.
void RetargetFrom(const Human* human, const skeleton::SkeletonPose* source, HumanPose* pose, skeleton::SkeletonPose* sourceGlobal,
                  skeleton::SkeletonPose* workGlobal, skeleton::SkeletonPose* workLocal, skeleton::SkeletonPose* workScratch,
                  const math::_float3* tdofBase);
// Writes `pose` onto the avatar: `local` receives the skeleton pose (node 0 the placed body root),
// `poseOut` the pose with its root and goals placed by `rootX`. With a `reference`, the goals and
// the muscles come from it while the body is placed by `pose`. `global` is scratch.
void RetargetTo(const Human* human, const HumanPose* pose, const HumanPose* reference, const math::trsX& rootX, HumanPose* poseOut,
                skeleton::SkeletonPose* local, skeleton::SkeletonPose* global);
// The translation offsets of the default pose, one per translation degree of freedom (0 where
// the slot's bones are unmapped); `work` is scratch.
void RetargetFromTDoFBase(const Human* human, skeleton::SkeletonPose* work, math::_float3* base);

// The steps of the two functions above.
// G: the source's global pose; L and A: the local and global pose being cleaned up.
void RetargetFromTDoF(const Human* human, const skeleton::SkeletonPose* G, const math::_float3* base, HumanPose* pose,
                      skeleton::SkeletonPose* L, skeleton::SkeletonPose* A);
void RetargetToTDoF(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* L, skeleton::SkeletonPose* W);
// Bone a of the chain whose top is bone b: what its muscles cannot hold is removed, then it is
// turned to point as in G. `pose` receives bone a's muscles.
void HumanAlignSkeletonPose(const Human* human, const skeleton::SkeletonPose* G, skeleton::SkeletonPose* A, skeleton::SkeletonPose* L,
                            HumanPose* pose, int32_t a, int32_t b);
// Swings the top bone so that the end bone lies in the direction it has in G.
void Human2LimbAlign(const Human* human, const skeleton::SkeletonPose* G, skeleton::SkeletonPose* A, skeleton::SkeletonPose* L,
                     int32_t end, int32_t top);
// Bone b takes its global rotation in G.
void HumanFixEndPointsSkeletonPose(const Human* human, const skeleton::SkeletonPose* G, skeleton::SkeletonPose* A,
                                   skeleton::SkeletonPose* L, int32_t bone);

// Whether every bone retargeting and the IK stand on is mapped (the avatar builder refuses a
// humanoid without them). On a human that lacks one (damaged data) they change nothing.
bool HumanHasRequiredBones(const Human* human);

// The passes the middle and end fixes of this thread's last RetargetFrom took in all (what the
// benchmarks print: on a pose the muscles express they stop at once).
struct RetargetFixPasses
{
    int32_t middle = 0, end = 0;
};
RetargetFixPasses LastRetargetFixPasses();

// The body scale the retargeting multiplies by and its inverse it divides by: a non-finite scale
// (a damaged avatar) counts as 1, and a zero one divides by 1.
float HumanScale(const Human* human);
float InverseHumanScale(const Human* human);
} // namespace human
} // namespace trelim
