/*
 * Bends a humanoid's local pose towards a look-at target and onto its hand and foot goals, and
 * separately scores a pose by how far its muscles are from zero. FullBodySolve turns the body,
 * neck, head and eyes first, then places the limbs, then sets the end rotations. L carries the
 * result from step to step, while G goes stale below a node that turns, which is why chains are
 * recomputed from L between steps. G must match L on entry, because the look-at reads it directly.
 */
#include "Runtime/Animation/Core/FullBodyIK.h"

#include <math.h>

#include <algorithm>

#include "Runtime/Animation/Core/FastMath.h"
#include "Runtime/Animation/Core/HumanBody.h"
#include "Runtime/Animation/Core/HumanFixes.h"
#include "Runtime/Animation/Core/Retarget.h"
#include "Runtime/Animation/Core/SkeletonIK.h"

namespace trelim
{
namespace human
{
// Named, not anonymous: the library builds in unity batches beside files with their own helpers.
namespace FullBodySteps
{
enum
{
    kHips = 0,
    kSpine = 7,
    kChest = 8,
    kNeck = 9,
    kHead = 10,
    kLeftEye = 21,
    kRightEye = 22
};

inline int NodeOf(const Human* human, int32_t bone) { return human->m_HumanBoneIndex[bone]; }

// [0, 1]; NaN counts as 0.
float Clamp01(float w) { return w > 0.0f ? std::min(w, 1.0f) : 0.0f; }

// The midpoint of the eyes' default positions carried by the head, or the head without both eyes.
Vector3f EyeCentre(const Human* human, const skeleton::SkeletonPose* G)
{
    const int head = NodeOf(human, kHead), left = NodeOf(human, kLeftEye), right = NodeOf(human, kRightEye);
    if (left < 0 || right < 0)
        return G->m_X[head].t;
    // These positions are taken in the head's frame, so the point follows the head but not the
    // current pose of the eye nodes.
    const skeleton::SkeletonPose& defaults = *human->m_SkeletonPose;
    return math::mul(G->m_X[head], (defaults.m_X[left].t + defaults.m_X[right].t) * 0.5f);
}

// Turns node n's global rotation by dq and takes its local rotation from it.
void TurnGlobal(const Human* human, skeleton::SkeletonPose* L, skeleton::SkeletonPose* G, int n, const Quaternionf& dq)
{
    // dq multiplies from the left because it is a turn in global space. Only node n is updated, so
    // the globals of its descendants are stale until they are recomputed.
    G->m_X[n].q = math::normalize(dq * Quaternionf(G->m_X[n].q));
    skeleton::SkeletonPoseComputeLocalQ(*human->m_Skeleton, *G, *L, n, n);
}

const math::_float3 kUp(0.0f, 1.0f, 0.0f);
// GetLookAtDeltaQ looks along the negated axis, so kUp makes the head look along its -y and this
// makes an eye look along its +x.
const math::_float3 kEyeAxis(-1.0f, 0.0f, 0.0f);

// The target moved so that the look turns at most (1 - clamp) x 180 degrees from the head's forward.
Vector3f ClampTarget(const Human* human, const skeleton::SkeletonPose* G, const Vector3f& target, float clamp)
{
    const int head = NodeOf(human, kHead);
    const Vector3f p0 = EyeCentre(human, G);
    const Quaternionf qH = AddAxis(human, head, G->m_X[head].q);
    const Vector3f d = target - p0;
    const float len = Magnitude(d);
    const Vector3f f = RotateVectorByQuat(qH, Vector3f(0.0f, -1.0f, 0.0f)) * len;
    Quaternionf r = math::normalize(math::normalize(math::arcRotation(f, d)));
    // q and -q are the same turn; with w at least 0, w is the cosine of half the turn and can be
    // compared with c.
    if (r.w < 0.0f)
        r = Quaternionf(-r.x, -r.y, -r.z, -r.w);
    const float c = math::fastCos(0.5f * (1.0f - clamp) * 180.0f * 0.017453292f);
    if (c > r.w)
    {
        // Past the limit the turn is eased back instead of cut off. Just below c, k is near 0 and
        // the target barely moves; for a look straight behind, r.w = 0 gives k = 1, v = 0 and a
        // point straight ahead. c > r.w >= 0 keeps the divisor positive.
        const float k = (c - r.w) / c;
        const Vector3f v(r.x * (1.0f - k), r.y * (1.0f - k), r.z * (1.0f - k));
        const float w = c + k * (1.0f - c);
        return p0 + f + Cross(v, f) * (2.0f * w) + Cross(v, Cross(v, f)) * 2.0f;
    }
    return p0 + RotateVectorByQuat(r, f);
}

void LookAt(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* L, skeleton::SkeletonPose* G)
{
    const skeleton::Skeleton& skeleton = *human->m_Skeleton;
    const float clamp = Clamp01(pose->m_LookAtWeight.x), body = Clamp01(pose->m_LookAtWeight.y);
    const float headWeight = Clamp01(pose->m_LookAtWeight.z), eyes = Clamp01(pose->m_LookAtWeight.w);
    const int spine = NodeOf(human, kSpine), chest = NodeOf(human, kChest), neck = NodeOf(human, kNeck), head = NodeOf(human, kHead);
    Vector3f T = pose->m_LookAtPosition;
    if (clamp > 0.0f)
        T = ClampTarget(human, G, T, clamp);
    const math::_float3 target(T);
    if (body > 0.0f)
    {
        // With a chest, the spine takes half the weight and the chest then works on what is left;
        // without one, the spine takes it all.
        const float wS = chest >= 0 ? body * 0.5f : body;
        TurnGlobal(human, L, G, spine,
                   GetLookAtDeltaQ(G->m_X[spine].t, G->m_X[head].t, AddAxis(human, head, G->m_X[head].q), kUp, target, wS));
        if (chest >= 0)
        {
            skeleton::SkeletonPoseComputeGlobal(skeleton, *L, *G, head, spine);
            TurnGlobal(human, L, G, chest,
                       GetLookAtDeltaQ(G->m_X[chest].t, G->m_X[head].t, AddAxis(human, head, G->m_X[head].q), kUp, target, body));
        }
    }
    if (headWeight > 0.0f)
    {
        skeleton::SkeletonPoseComputeGlobal(skeleton, *L, *G, head, spine);
        if (neck >= 0)
            TurnGlobal(human, L, G, neck,
                       GetLookAtDeltaQ(G->m_X[neck].t, EyeCentre(human, G), AddAxis(human, head, G->m_X[head].q), kUp, target,
                                       headWeight * 0.5f));
        // The eyes sit off the head's pivot, so turning the head moves them and one pass can leave
        // an error. Each pass turns from where the last one ended, so a weight below 1 also adds
        // up over the three.
        for (int pass = 0; pass < 3; ++pass)
        {
            TurnGlobal(human, L, G, head,
                       GetLookAtDeltaQ(G->m_X[head].t, EyeCentre(human, G), AddAxis(human, head, G->m_X[head].q), kUp, target,
                                       headWeight));
            skeleton::SkeletonPoseComputeGlobal(skeleton, *L, *G, head, head);
        }
    }
    if (eyes > 0.0f)
        for (int32_t bone : {kLeftEye, kRightEye})
        {
            const int eye = NodeOf(human, bone);
            if (eye < 0)
                continue;
            // Brings in the turns made above. Pivot and eye are the same point here, so a single
            // pass is enough.
            skeleton::SkeletonPoseComputeGlobal(skeleton, *L, *G, eye, spine);
            TurnGlobal(human, L, G, eye,
                       GetLookAtDeltaQ(G->m_X[eye].t, G->m_X[eye].t, AddAxis(human, eye, G->m_X[eye].q), kEyeAxis, target, eyes));
        }
}
} // namespace FullBodySteps
namespace fb = FullBodySteps;

math::_float4 GetLookAtDeltaQ(const math::_float3& pivot, const math::_float3& eye, const math::_float4& rotation,
                              const math::_float3& axis, const math::_float3& target, float weight)
{
    const float dist = Magnitude(eye - target);
    const Vector3f a = eye - RotateVectorByQuat(rotation, axis) * dist - pivot;
    const Vector3f b = target - pivot;
    const Quaternionf r = math::normalize(math::arcRotation(a, b));
    // Scaling only the vector part shortens the turn, though not in proportion: a 90 degree turn
    // at weight 0.5 becomes about 53 degrees. Weight 0 gives the identity.
    return math::normalize(Quaternionf(r.x * weight, r.y * weight, r.z * weight, r.w));
}

void ReachGoalRotation(const Human* human, const math::_float4& rotation, int32_t goal, skeleton::SkeletonPose* L,
                       skeleton::SkeletonPose* G, skeleton::SkeletonPose* W)
{
    const int32_t middle = GoalBoneIndex(goal, kGoalMid), end = GoalBoneIndex(goal, kGoalEnd);
    const int e = fb::NodeOf(human, end);
    const int parent = human->m_Skeleton->m_Node[e].m_ParentId;
    if (parent < 0)
        return;
    // Expresses the global rotation in the parent's frame, so G has to be current for the parent.
    // G itself is not changed here.
    L->m_X[e].q = math::normalize(Conjugate(Quaternionf(G->m_X[parent].q)) * Quaternionf(rotation));
    HumanFixEndDoF(human, L, W, middle, end, 0.05f, 1);
}

void FullBodySolve(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* L, skeleton::SkeletonPose* G,
                   skeleton::SkeletonPose* W)
{
    if (!HumanHasRequiredBones(human))
        return;
    const skeleton::Skeleton& skeleton = *human->m_Skeleton;
    const math::_float4& lookAt = pose->m_LookAtWeight;
    if (lookAt.y > 0.0f || lookAt.z > 0.0f || lookAt.w > 0.0f || lookAt.x > 0.0f)
        fb::LookAt(human, pose, L, G);

    const int hips = fb::NodeOf(human, fb::kHips);
    // Positions and hints are finished for all limbs before any goal rotation is set, because
    // moving a limb would turn its end bone again.
    for (int32_t j = 0; j < kGoalCount; ++j)
    {
        const HumanGoal& goal = pose->m_GoalArray[j];
        const int a = fb::NodeOf(human, GoalBoneIndex(j, kGoalTop)), b = fb::NodeOf(human, GoalBoneIndex(j, kGoalMid)),
                  e = fb::NodeOf(human, GoalBoneIndex(j, kGoalEnd));
        if (goal.m_WeightT > 0.0f)
        {
            const float wT = std::min(goal.m_WeightT, 1.0f);
            skeleton::SkeletonPoseComputeGlobal(skeleton, *L, *G, e, hips);
            // The lengths are fitted to this weighted point, while the two-bone IK below is handed
            // the full goal together with wT.
            const Vector3f p = G->m_X[e].t + (goal.m_X.t - G->m_X[e].t) * wT;
            const float stretch = (j <= kRightFootGoal ? human->m_LegStretch : human->m_ArmStretch) * wT;
            skeleton::Skeleton2BoneAdjustLength(skeleton, a, b, e, p, stretch, *L, *G);
            skeleton::SkeletonPoseComputeGlobal(skeleton, *L, *G, e, a);
            skeleton::Skeleton2BoneIK(skeleton, a, b, e, goal.m_X.t, wT, *L, *G);
        }
        if (goal.m_HintWeightT > 0.0f)
        {
            const float wH = std::min(goal.m_HintWeightT, 1.0f);
            skeleton::SkeletonPoseComputeGlobal(skeleton, *L, *G, e, a);
            skeleton::Skeleton2BoneAdjustHint(skeleton, a, b, e, goal.m_HintT, wH, *L, *G, 0.05f);
        }
    }
    for (int32_t j = 0; j < kGoalCount; ++j)
    {
        const HumanGoal& goal = pose->m_GoalArray[j];
        if (!(goal.m_WeightR > 0.0f))
            continue;
        const float wR = std::min(goal.m_WeightR, 1.0f);
        const int e = fb::NodeOf(human, GoalBoneIndex(j, kGoalEnd));
        skeleton::SkeletonPoseComputeGlobal(skeleton, *L, *G, e, hips);
        // The goal rotation is blended in the axis-adjusted frame, so the joint's axes are added
        // before the blend and removed after it.
        const Quaternionf A = AddAxis(human, e, G->m_X[e].q);
        const Quaternionf q = math::nlerpShortest(A, goal.m_X.q, wR);
        ReachGoalRotation(human, RemoveAxis(human, e, q), j, L, G, W);
    }
}

// Sums each subtree on the way back up, so masses[bone] is written after its children. Entries
// outside the subtree are left untouched, and an index out of range adds 0 and writes nothing.
float ComputeHierarchicMass(int32_t bone, float* masses)
{
    static const int8_t kChildren[kBoneCount][3] = {
        {1, 2, 7},    {3, -1, -1},  {4, -1, -1},  {5, -1, -1},  {6, -1, -1},  {19, -1, -1}, {20, -1, -1}, {8, -1, -1},
        {9, 11, 12},  {10, -1, -1}, {21, 22, 23}, {13, -1, -1}, {14, -1, -1}, {15, -1, -1}, {16, -1, -1}, {17, -1, -1},
        {18, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}};
    if (bone < 0 || bone >= kBoneCount)
        return 0.0f;
    float mass = kHumanBoneDefaultMass[bone];
    for (int8_t child : kChildren[bone])
        if (child >= 0)
            mass += ComputeHierarchicMass(child, masses);
    masses[bone] = mass;
    return mass;
}

float DeltaPoseQuality(const HumanPose& pose, float range)
{
    float masses[kBoneCount] = {};
    ComputeHierarchicMass(fb::kHips, masses);
    float sum = 0.0f, weighted = 0.0f;
    for (int32_t i = 0; i < kMuscleCount; ++i)
    {
        const float m = masses[BoneFromMuscle(i)];
        const float v = fabsf(pose.m_DoFArray[i]);
        // With range = 0.5, a muscle at 0.125 scores 0.75 and one at 0.6 scores -0.2, raised to 0
        // below. NaN fails the comparison there and also scores 0.
        float f = range > 0.0f ? (range - v) / range : (v == 0.0f ? 1.0f : 0.0f);
        f = f > 0.0f ? std::min(f, 1.0f) : 0.0f;
        weighted += m * f;
        sum += m;
    }
    return sum > 0.0f ? weighted / sum : 1.0f;
}
} // namespace human
} // namespace trelim
