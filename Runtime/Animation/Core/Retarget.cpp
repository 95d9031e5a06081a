/*
 * Turns a skeleton pose into muscles, root and goals in body-scale units, and puts such a pose
 * back onto a skeleton. RetargetFrom keeps the source's global pose unchanged as the target and
 * cleans up a working copy held in two forms, local L and global A. The align steps change one
 * form and then recompute the touched chain in the other, so their order matters and A must be
 * current where they start. RetargetTo goes the other way: it scales and places root and goals,
 * applies the muscles to the default pose, and adds translation offsets last. Those offsets are
 * differences from a base that RetargetFromTDoFBase measures on the default pose.
 */
#include "Runtime/Animation/Core/Retarget.h"

#include <math.h>

#include "Runtime/Animation/Core/FastMath.h"
#include "Runtime/Animation/Core/HumanBody.h"
#include "Runtime/Animation/Core/HumanFixes.h"

namespace trelim
{
namespace human
{
// Named, not anonymous: the library builds in unity batches beside files with their own helpers.
namespace RetargetSteps
{
enum
{
    kHips = 0,
    kHead = 10,
    kLeftShoulder = 11,
    kRightShoulder = 12
};

// A negative result means the avatar has no such bone and must not be used as a node index.
inline int NodeOf(const Human* human, int32_t bone) { return human->m_HumanBoneIndex[bone]; }
inline int ParentOf(const skeleton::Skeleton& skeleton, int node) { return skeleton.m_Node[node].m_ParentId; }

// The nodes of translation slot i, false when either bone is unmapped.
bool TDoFNodes(const Human* human, int32_t slot, int& bone, int& parent)
{
    // Both outputs are written even when the result is false, so a caller has to test the result
    // before indexing with them.
    bone = NodeOf(human, BoneFromTDoF((uint32_t)slot));
    parent = NodeOf(human, BoneParentFromTDoF(slot));
    return bone >= 0 && parent >= 0;
}

// The chain from the bone node nb up to its parent bone's node np, global in the parent bone's
// parent space (identity there).
void ChainFromParentBone(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& local, skeleton::SkeletonPose& work, int nb,
                         int np)
{
    // With the node above np at identity, np's global transform equals its local one and the chain
    // need not start at the root. This overwrites the entry above np, so work is no valid global
    // pose of the whole skeleton afterwards.
    const int above = ParentOf(skeleton, np);
    if (above >= 0)
        work.m_X[above] = math::trsX();
    work.m_X[np] = local.m_X[np];
    skeleton::SkeletonPoseComputeGlobal(skeleton, local, work, nb, np);
}

// The transform with its rotation turned into the node's axes frame.
math::trsX AxesFrame(const Human* human, int node, const math::trsX& x)
{
    // Translation and scale pass through unchanged; a point taken into this frame with invMul is
    // then measured along np's muscle axes.
    math::trsX f = x;
    f.q = AddAxis(human, node, x.q);
    return f;
}

// One record per thread, so parallel retargets do not mix their counts. A RetargetFrom that
// returns early for a missing bone leaves the previous counts here.
thread_local RetargetFixPasses t_LastRetargetPasses;

Vector3f Scaled(const Vector3f& v, float s) { return Vector3f(v.x * s, v.y * s, v.z * s); }

// From the ankle down to the sole, in the foot's axes frame.
Vector3f FootBottom(const Human* human, int32_t goal)
{
    // Whatever is not the left foot counts as the right one, so callers must pass a foot goal;
    // both test j <= kRightFootGoal first.
    const math::_float4 b = HumanGetFootBottom(human, goal == kLeftFootGoal);
    return Vector3f(b.x, b.y, b.z);
}
} // namespace RetargetSteps
namespace rs = RetargetSteps;

RetargetFixPasses LastRetargetFixPasses() { return rs::t_LastRetargetPasses; }

bool HumanHasRequiredBones(const Human* human)
{
    // An unmapped optional bone, such as a shoulder, does not fail the test; the steps that use
    // one check for it themselves.
    for (uint32_t bone = 0; bone < kBoneCount; ++bone)
        if (RequiredBone(bone) && human->m_HumanBoneIndex[bone] < 0)
            return false;
    return true;
}

float HumanScale(const Human* human) { return isfinite(human->m_Scale) ? human->m_Scale : 1.0f; }

float InverseHumanScale(const Human* human)
{
    // For a usable scale the two functions cancel out: at scale 2 a length of 0.03 is stored as
    // 0.015 and read back as 0.03.
    const float s = human->m_Scale;
    return s != 0.0f && isfinite(s) ? 1.0f / s : 1.0f;
}

void HumanAlignSkeletonPose(const Human* human, const skeleton::SkeletonPose* G, skeleton::SkeletonPose* A, skeleton::SkeletonPose* L,
                            HumanPose* pose, int32_t a, int32_t b)
{
    const int na = rs::NodeOf(human, a), nb = rs::NodeOf(human, b);
    if (na < 0 || nb < 0)
        return;
    const skeleton::Skeleton& skeleton = *human->m_Skeleton;
    // The round trip through bone a's muscles drops what they cannot hold. Only then is the chain
    // from na up to nb recomputed in A, turned towards G, and carried back into L. The nodes above
    // nb must already be current in A, because the chain is built on them.
    Skeleton2HumanPose(human, L, pose, a);
    Human2SkeletonPose(human, pose, L, a);
    skeleton::SkeletonPoseComputeGlobalQ(skeleton, *L, *A, na, nb);
    skeleton::SkeletonAlign(skeleton, *G, *A, na);
    skeleton::SkeletonPoseComputeLocalQ(skeleton, *A, *L, na, nb);
}

void Human2LimbAlign(const Human* human, const skeleton::SkeletonPose* G, skeleton::SkeletonPose* A, skeleton::SkeletonPose* L,
                     int32_t end, int32_t top)
{
    const int ne = rs::NodeOf(human, end), nt = rs::NodeOf(human, top);
    if (ne < 0 || nt < 0)
        return;
    const skeleton::Skeleton& skeleton = *human->m_Skeleton;
    // Both directions start at A's own top node, so the limb aims at the source's end position
    // even if the two tops differ. The swing keeps the limb's length: with the top at the origin,
    // an end at (0,-1,0) and a source end at (2,0,0), the end lands at (1,0,0).
    const Vector3f u = A->m_X[ne].t - A->m_X[nt].t;
    const Vector3f v = G->m_X[ne].t - A->m_X[nt].t;
    // Coinciding points give a zero arc, which normalises to no turn.
    A->m_X[nt].q = math::normalize(math::arcRotation(u, v) * Quaternionf(A->m_X[nt].q));
    // The top bone's new local rotation has to be in L first, since the next call rebuilds the
    // nodes down to the end from L.
    skeleton::SkeletonPoseComputeLocal(skeleton, *A, *L, nt, nt);
    skeleton::SkeletonPoseComputeGlobal(skeleton, *L, *A, ne, nt);
}

void HumanFixEndPointsSkeletonPose(const Human* human, const skeleton::SkeletonPose* G, skeleton::SkeletonPose* A,
                                   skeleton::SkeletonPose* L, int32_t bone)
{
    const int n = rs::NodeOf(human, bone);
    if (n < 0)
        return;
    // The local rotation is derived from the parent in A, so this has to follow any swing of the
    // limb above. Nodes below n are not refreshed in A.
    A->m_X[n].q = G->m_X[n].q;
    skeleton::SkeletonPoseComputeLocalQ(*human->m_Skeleton, *A, *L, n, n);
}

void RetargetFromTDoF(const Human* human, const skeleton::SkeletonPose* G, const math::_float3* base, HumanPose* pose,
                      skeleton::SkeletonPose* L, skeleton::SkeletonPose* A)
{
    const skeleton::Skeleton& skeleton = *human->m_Skeleton;
    const float inverseScale = InverseHumanScale(human);
    for (int32_t i = 0; i < kTDoFCount; ++i)
    {
        // A slot without both bones stays at zero, which RetargetToTDoF would add as no offset.
        pose->m_TDoFArray[i] = math::_float3();
        int nb, np;
        if (!rs::TDoFNodes(human, i, nb, np))
            continue;
        // The chain is rebuilt from L for each slot, so it includes what earlier slots wrote back.
        // Bone nb then takes its source transform, and the chain's locals follow from that.
        skeleton::SkeletonPoseComputeGlobal(skeleton, *L, *A, nb, 0);
        A->m_X[nb] = G->m_X[nb];
        skeleton::SkeletonPoseComputeLocal(skeleton, *A, *L, nb, 0);
        const Vector3f p = math::invMul(rs::AxesFrame(human, np, A->m_X[np]), A->m_X[nb].t);
        // What is stored is the departure from the default pose. With a base of 0.10, a measured
        // 0.13 and a scale of 2, the slot holds 0.015.
        pose->m_TDoFArray[i] = rs::Scaled(p - base[i], inverseScale);
    }
}

void RetargetFromTDoFBase(const Human* human, skeleton::SkeletonPose* work, math::_float3* base)
{
    const skeleton::Skeleton& skeleton = *human->m_Skeleton;
    const skeleton::SkeletonPose& defaults = *human->m_SkeletonPose;
    for (int32_t i = 0; i < kTDoFCount; ++i)
    {
        base[i] = math::_float3();
        int nb, np;
        if (!rs::TDoFNodes(human, i, nb, np))
            continue;
        // The slot needs nb relative to np alone, so the default chain starts at np rather than at
        // the root. The axes frame must be the one RetargetFromTDoF uses, or the subtraction there
        // would mix two frames.
        rs::ChainFromParentBone(skeleton, defaults, *work, nb, np);
        base[i] = math::invMul(rs::AxesFrame(human, np, work->m_X[np]), work->m_X[nb].t);
    }
}

void RetargetToTDoF(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* L, skeleton::SkeletonPose* W)
{
    const skeleton::Skeleton& skeleton = *human->m_Skeleton;
    for (int32_t i = 0; i < kTDoFCount; ++i)
    {
        int nb, np;
        if (!rs::TDoFNodes(human, i, nb, np))
            continue;
        // Rebuilt from L per slot, because an earlier slot may have moved a bone in this chain.
        rs::ChainFromParentBone(skeleton, *L, *W, nb, np);
        const Quaternionf q = AddAxis(human, np, W->m_X[np].q);
        const Vector3f& s = W->m_X[np].s;
        const Vector3f& d = pose->m_TDoFArray[i];
        const float k = HumanScale(human);
        // Undoes the reading side: at unit node scale and body scale 2, a stored 0.015 moves the
        // bone 0.03 along the turned axis. The move adds to the translation L already has, so
        // running this twice on the same L would double it.
        W->m_X[nb].t = W->m_X[nb].t + RotateVectorByQuat(q, Vector3f(s.x * k * d.x, s.y * k * d.y, s.z * k * d.z));
        skeleton::SkeletonPoseComputeLocal(skeleton, *W, *L, nb, nb);
    }
}

void RetargetFrom(const Human* human, const skeleton::SkeletonPose* source, HumanPose* pose, skeleton::SkeletonPose* sourceGlobal,
                  skeleton::SkeletonPose* workGlobal, skeleton::SkeletonPose* workLocal, skeleton::SkeletonPose* workScratch,
                  const math::_float3* tdofBase)
{
    // Returning here leaves the pose and all four work poses as the caller passed them.
    if (!HumanHasRequiredBones(human))
        return;
    const skeleton::Skeleton& skeleton = *human->m_Skeleton;
    const skeleton::SkeletonPose& defaults = *human->m_SkeletonPose;
    skeleton::SkeletonPose* G = sourceGlobal;
    skeleton::SkeletonPose* A = workGlobal;
    skeleton::SkeletonPose* L = workLocal;
    skeleton::SkeletonPose* C = workScratch;

    // 1-2: the source's global pose; nodes that are no human joint take their default rotation.
    skeleton::SkeletonPoseComputeGlobal(skeleton, *source, *G);
    // From here on G is read as the reference, while A and L take the changes.
    skeleton::SkeletonPoseCopy(*G, *A);
    skeleton::SkeletonPoseCopy(*source, *L);
    // Parents have to come before children, since a node builds on its parent's already replaced
    // rotation. Node 0 has no parent and is skipped. Human joints keep their global rotation, so
    // the following local recompute moves the difference into them: a helper 20 degrees past its
    // default gives those 20 degrees to the joint below.
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
        if (skeleton.m_Node[i].m_AxesId == -1)
            A->m_X[i].q = math::normalize(Quaternionf(A->m_X[rs::ParentOf(skeleton, (int)i)].q) * Quaternionf(defaults.m_X[i].q));
    skeleton::SkeletonPoseComputeLocalQ(skeleton, *A, *L);

    const int hips = rs::NodeOf(human, rs::kHips);
    if (tdofBase != nullptr && human->m_HasTDoF)
    {
        // RetargetFromTDoF mixes chains built from L with transforms from G, so both must agree on
        // the hips. With node 0 at identity, hips directly below it can hold their global
        // transform as a local one.
        L->m_X[0] = math::trsX();
        L->m_X[hips] = G->m_X[hips];
        RetargetFromTDoF(human, G, tdofBase, pose, L, A);
    }

    // 4: limb directions, shoulders first.
    const bool leftShoulder = rs::NodeOf(human, rs::kLeftShoulder) >= 0, rightShoulder = rs::NodeOf(human, rs::kRightShoulder) >= 0;
    if (leftShoulder)
        HumanAlignSkeletonPose(human, G, A, L, pose, 11, 11);
    if (rightShoulder)
        HumanAlignSkeletonPose(human, G, A, L, pose, 12, 12);
    // With a mapped shoulder the chain starts there, so that the shoulder's new turn reaches this
    // bone. Without one the bone is its own top, because an unmapped top would make the call do
    // nothing.
    HumanAlignSkeletonPose(human, G, A, L, pose, 13, leftShoulder ? 11 : 13);
    HumanAlignSkeletonPose(human, G, A, L, pose, 14, rightShoulder ? 12 : 14);
    // Pairs of bone and chain top. Bones 1, 2, 13 and 14 are turned before 3, 4, 15 and 16, which
    // hang on them and would otherwise be turned away again.
    const int32_t aligns[6][2] = {{1, 1}, {2, 2}, {15, 13}, {16, 14}, {3, 1}, {4, 2}};
    for (const auto& align : aligns)
        HumanAlignSkeletonPose(human, G, A, L, pose, align[0], align[1]);

    // 5: the middle joints' second swing goes to the top bones.
    const int32_t mids[4][2] = {{13, 15}, {14, 16}, {1, 3}, {2, 4}};
    RetargetFixPasses passes;
    for (const auto& mid : mids)
    {
        HumanFixMidDoF(human, L, C, mid[0], mid[1], 0.1f, 10);
        // Read after each fix and added up over the four pairs.
        passes.middle += LastFixPasses();
    }

    // 6: through muscle space once.
    Skeleton2HumanPose(human, L, pose);
    // The mid fixes worked on L, so A is stale until the whole pose is recomputed; the limb steps
    // read positions and rotations from it.
    Human2SkeletonPose(human, pose, L);
    skeleton::SkeletonPoseComputeGlobal(skeleton, *L, *A);

    // 7-8: limbs reach where the source's ends are; hands, feet and head keep its orientation.
    const int32_t limbs[4][2] = {{5, 1}, {6, 2}, {17, 13}, {18, 14}};
    for (const auto& limb : limbs)
        Human2LimbAlign(human, G, A, L, limb[0], limb[1]);
    // Has to follow the limb swings: turning a top bone also turns the hand or foot below it,
    // which would spoil an orientation set earlier.
    for (int32_t bone : {17, 18, 5, 6, 10})
        HumanFixEndPointsSkeletonPose(human, G, A, L, bone);

    // 9: the end bones' twist goes to the middle ones.
    const int32_t ends[4][2] = {{15, 17}, {16, 18}, {3, 5}, {4, 6}};
    for (const auto& end : ends)
    {
        HumanFixEndDoF(human, L, C, end[0], end[1], 0.1f, 5);
        passes.end += LastFixPasses();
    }
    rs::t_LastRetargetPasses = passes;

    // 10: what the muscles express, on the default translations.
    Skeleton2HumanPose(human, L, pose);
    // Resetting L first keeps the source's translations out of the root computed next, so that
    // root depends on the muscles and the avatar.
    skeleton::SkeletonPoseCopy(defaults, *L);
    Human2SkeletonPose(human, pose, L);
    skeleton::SkeletonPoseComputeGlobal(skeleton, *L, *A);

    // 11: the body root of the cleaned pose, carried into the source through the hips.
    math::trsX R = HumanComputeRootXform(human, A);
    // Leaves the root relative to the cleaned hips, then hangs it on the source's hips. With
    // translations alone, hips at height 1.0, a root at 1.1 and source hips at 0.9 give a root at
    // 1.0.
    R = math::invMul(A->m_X[hips], R);
    R = math::mul(G->m_X[hips], R);
    // The product can carry the hips' scale, which a body root must not hold.
    R.s = Vector3f(1.0f, 1.0f, 1.0f);

    // 12-13: goals and root relative to the body root, in units of the body scale.
    const float inverseScale = InverseHumanScale(human);
    for (int32_t j = 0; j < kGoalCount; ++j)
    {
        // A goal whose end bone is unmapped keeps what the caller had in it.
        const int e = rs::NodeOf(human, GoalBoneIndex(j, kGoalEnd));
        if (e < 0)
            continue;
        math::trsX X;
        X.t = G->m_X[e].t;
        X.q = AddAxis(human, e, G->m_X[e].q);
        // Foot goals sit at the sole, hand goals at the bone itself. The rotation must already be
        // in the axes frame, because the sole offset is given in it.
        if (j <= kRightFootGoal)
            X.t = math::mul(X, rs::FootBottom(human, j));
        X = math::invMulNoScale(R, X);
        X.t = rs::Scaled(X.t, inverseScale);
        pose->m_GoalArray[j].m_X = X;
    }
    // Scaled after the loop, since the goals were measured against the unscaled root. At scale 2,
    // a root at height 2 and a sole at 0 give a goal at -1 and a root at 1.
    R.t = rs::Scaled(R.t, inverseScale);
    pose->m_RootX = R;
}

void RetargetTo(const Human* human, const HumanPose* pose, const HumanPose* reference, const math::trsX& rootX, HumanPose* poseOut,
                skeleton::SkeletonPose* local, skeleton::SkeletonPose* global)
{
    if (!HumanHasRequiredBones(human))
        return;
    const skeleton::Skeleton& skeleton = *human->m_Skeleton;
    const float scale = HumanScale(human);
    HumanPoseCopy(*poseOut, *pose, false);
    // Scaling comes before placing, so rootX stays in world units: at scale 2, a root height of
    // 0.5 under a rootX at x = 4 ends at (4,1,0).
    poseOut->m_RootX.t = rs::Scaled(poseOut->m_RootX.t, scale);
    poseOut->m_RootX = math::mul(rootX, poseOut->m_RootX);
    for (int32_t j = 0; j < kGoalCount; ++j)
    {
        math::trsX X = (reference != nullptr ? reference : pose)->m_GoalArray[j].m_X;
        X.t = rs::Scaled(X.t, scale);
        X = math::mul(rootX, X);
        // Moves foot goals from the sole back up to the ankle, the reverse of the offset
        // RetargetFrom adds.
        if (j <= kRightFootGoal)
            X.t = math::mul(X, -rs::FootBottom(human, j));
        poseOut->m_GoalArray[j].m_X = X;
    }

    skeleton::SkeletonPoseCopy(*human->m_SkeletonPose, *local);
    // Works on poseOut, so it has to come before the muscles are turned into rotations.
    HumanPoseAdjustForMissingBones(human, poseOut);
    Human2SkeletonPose(human, poseOut, local);
    skeleton::SkeletonPoseComputeGlobal(skeleton, *local, *global);

    // The hips relative to the body root, so that the root node carries the body.
    const int hips = rs::NodeOf(human, rs::kHips);
    const math::trsX R = HumanComputeRootXform(human, global);
    // Must be read before RetargetToTDoF below, which reuses global as scratch. The product
    // ignores scale, so the hips' own is put back afterwards.
    local->m_X[hips] = math::invMulNoScale(R, global->m_X[hips]);
    local->m_X[hips].s = global->m_X[hips].s;

    if (reference != nullptr)
    {
        // The hips were already placed from pose's muscles; the reference's muscles now replace
        // them in poseOut and go onto the limbs.
        HumanPoseCopy(*poseOut, *reference, true);
        HumanPoseAdjustForMissingBones(human, poseOut);
        Human2SkeletonPose(human, poseOut, local);
    }
    if (human->m_HasTDoF)
        RetargetToTDoF(human, poseOut, local, global);
    // For hips directly below node 0, this root times the hips' offset from the body root puts the
    // body root at m_RootX.
    local->m_X[0] = poseOut->m_RootX;
}
} // namespace human
} // namespace trelim
