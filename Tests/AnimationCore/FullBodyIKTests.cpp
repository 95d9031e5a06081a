/*
 * Tests the full-body solve, which moves a posed humanoid so that its limbs reach goals and its
 * head and eyes turn to a look-at target. Rigs built from the same seed share a pose, so one can
 * be solved while another keeps the starting positions or supplies a reachable target. The solve
 * changes the local pose, and the global one must be recomputed before positions are read. The
 * look-at tests work out the expected result in double precision, and the last test covers the
 * bone masses and the pose quality built on them.
 */
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <random>

#include "Runtime/Animation/Core/FastMath.h"
#include "Runtime/Animation/Core/FullBodyIK.h"
#include "Runtime/Animation/Core/Retarget.h"
#include "Tests/AnimationCore/RetargetRig.h"

using namespace trelim::human;
using namespace trelim::skeleton;
using namespace HumanoidTest;

namespace
{
// A rig posed from muscles, its local pose in `out` and the global one in `work`; `scratch` is the
// solve's scratch.
struct PosedRig : RetargetRig
{
    HumanPose pose;
    // With a `limb` (a goal), that limb's muscles are moved by `shift`.
    explicit PosedRig(uint32_t seed, const RigOptions& options = RigOptions(), int limb = -1, float shift = 0.0f) : RetargetRig(options)
    {
        HumanPose muscles = RandomPose(seed, 0.4f);
        // With limb left at -1 the condition stops the loop at once. Otherwise the muscles on the
        // limb's top, middle and end bones are shifted, and the rest of the body keeps the pose of
        // the seed.
        for (int m = 0; m < kMuscleCount && limb >= 0; ++m)
            for (int part : {kGoalTop, kGoalMid, kGoalEnd})
                if (BoneFromMuscle(m) == GoalBoneIndex(limb, part))
                    muscles.m_DoFArray[m] += shift;
        RetargetTo(human, &muscles, nullptr, math::trsX(), &pose, out, work);
        Global();
    }
    void Global() { SkeletonPoseComputeGlobal(*skeleton, *out, *work); }
    void Solve()
    {
        FullBodySolve(human, &pose, out, work, scratch);
        // At, HeadForward and EyeCentre read the global pose in work, so it is rebuilt from out
        // after the solve.
        Global();
    }
    Vector3f At(int bone) const { return work->m_X[N(bone)].t; }
    Vector3f HeadForward() const
    {
        // The head looks along -y of its axes frame, which AddAxis derives from the node's global
        // rotation.
        return RotateVectorByQuat(AddAxis(human, N(10), work->m_X[N(10)].q), Vector3f(0.0f, -1.0f, 0.0f));
    }
    Vector3f EyeCentre() const
    {
        if (!Has(21))
            return At(10);
        // The midpoint of the two eyes' local positions, carried into global space by the head's
        // transform; this relies on the eyes hanging directly from the head. Without eye bones the
        // head's own position is used.
        return math::mul(work->m_X[N(10)], (local->m_X[N(21)].t + local->m_X[N(22)].t) * 0.5f);
    }
    bool Same(const std::vector<math::trsX>& before) const
    {
        // Bytes are compared, so even a change in the last bit counts.
        return memcmp(before.data(), out->m_X.Get(), before.size() * sizeof(math::trsX)) == 0;
    }
    std::vector<math::trsX> Snapshot() const { return std::vector<math::trsX>(out->m_X.Get(), out->m_X.Get() + out->m_Count); }
};

// Rounding can lift the dot product of two unit vectors just above 1, where acosf returns NaN.
float AngleBetween(const Vector3f& a, const Vector3f& b) { return acosf(std::min(1.0f, Dot(Normalize(a), Normalize(b)))); }

TEST(FullBodyIK, NoWeightLeavesThePose)
{
    PosedRig rig(1);
    // The targets lie away from the pose, so a weight that had any effect would show.
    rig.pose.m_LookAtPosition = Vector3f(1, 2, 3);
    for (HumanGoal& goal : rig.pose.m_GoalArray)
    {
        goal.m_X.t = Vector3f(0.5f, 0.5f, 0.5f);
        goal.m_HintT = Vector3f(0, 0, 1);
    }
    // Zero, negative and NaN weights must all count as off. One rig serves every round because
    // none of them may change it.
    for (float w : {0.0f, -1.0f, NAN})
    {
        rig.pose.m_LookAtWeight = math::_float4(w, w, w, w);
        for (HumanGoal& goal : rig.pose.m_GoalArray)
            goal.m_WeightT = goal.m_WeightR = goal.m_HintWeightT = w;
        const std::vector<math::trsX> before = rig.Snapshot();
        FullBodySolve(rig.human, &rig.pose, rig.out, rig.work, rig.scratch);
        EXPECT_TRUE(rig.Same(before)) << w;
    }
}

TEST(FullBodyIK, ReachableGoalsAreReachedAtWeightOne)
{
    for (uint32_t seed = 1; seed <= 5; ++seed)
        for (int j = 0; j < kGoalCount; ++j)
        {
            // The target: where the same pose with that limb bent otherwise has its end.
            PosedRig target(seed, RigOptions(), j, 0.3f), rig(seed);
            const int end = GoalBoneIndex(j, kGoalEnd);
            HumanGoal& goal = rig.pose.m_GoalArray[j];
            // The target rig has the same bones and only this limb bent differently, so the point
            // is within reach.
            goal.m_X.t = target.At(end);
            // The goal's rotation is that of the bone's axes frame, so the check after the solve
            // goes through AddAxis as well.
            goal.m_X.q = AddAxis(target.human, target.N(end), target.work->m_X[target.N(end)].q);
            goal.m_WeightT = 1.0f;
            goal.m_WeightR = 1.0f;
            // Read before the solve, as Solve rewrites the global pose. The modulo makes the last
            // limb wrap to the first.
            const Vector3f other = rig.At(GoalBoneIndex((j + 1) % 4, kGoalEnd));
            rig.Solve();
            EXPECT_LT(Magnitude(rig.At(end) - Vector3f(goal.m_X.t)), 1e-3f * rig.human->m_Scale) << "seed " << seed << " goal " << j;
            EXPECT_LT(Angle(D(goal.m_X.q), AddAxis(rig.human, rig.N(end), rig.work->m_X[rig.N(end)].q)), 2e-3)
                << "the end bone's axes take the goal's rotation " << seed << " " << j;
            EXPECT_LT(Magnitude(rig.At(GoalBoneIndex((j + 1) % 4, kGoalEnd)) - other), 1e-6f) << "other limbs stay";
        }
}

TEST(FullBodyIK, PartialWeightsAndHints)
{
    PosedRig start(2), target(2, RigOptions(), kLeftHandGoal, 0.3f);
    const int hand = 17, elbow = 15;
    for (float w : {0.25f, 0.5f, 2.0f})
    {
        PosedRig rig(2);
        rig.pose.m_GoalArray[kLeftHandGoal].m_X.t = target.At(hand);
        rig.pose.m_GoalArray[kLeftHandGoal].m_WeightT = w;
        rig.Solve();
        const float before = Magnitude(start.At(hand) - target.At(hand)), after = Magnitude(rig.At(hand) - target.At(hand));
        if (w >= 1.0f)
        {
            EXPECT_LT(after, 1e-3f) << "weights above 1 count as 1";
        }
        else
        {
            // At least half the weight must show: w = 0.25 has to leave less than 0.875 of the
            // distance, and w = 0.5 less than 0.75.
            EXPECT_LT(after, before * (1.0f - 0.5f * w)) << w;
            EXPECT_GT(after, 0.01f) << "part of the way only " << w;
        }
    }
    // A hint alone swings the elbow about the shoulder-hand line towards it; the hand stays.
    PosedRig rig(2);
    const Vector3f hint = rig.At(elbow) + Vector3f(0.0f, -0.5f, 0.3f);
    rig.pose.m_GoalArray[kLeftHandGoal].m_HintT = hint;
    rig.pose.m_GoalArray[kLeftHandGoal].m_HintWeightT = 1.0f;
    rig.Solve();
    EXPECT_LT(Magnitude(rig.At(hand) - start.At(hand)), 1e-4f);
    EXPECT_LT(Magnitude(rig.At(elbow) - hint), Magnitude(start.At(elbow) - hint) - 0.01f);
}

// Where the clamp moves the target: the double form of the rule.
DVec ClampedTarget(const DVec& p0, const DVec& forward, const DVec& target, double clamp)
{
    const DVec d = target - p0;
    // Forward is stretched to the target's distance, so the arc joins two vectors of equal length.
    const DVec f = forward * (Length(d) / Length(forward));
    DQuat r = Arc(f, d);
    // Both signs are the same rotation; a non-negative w picks the shorter arc, and w is then the
    // cosine of half its angle.
    if (r.w < 0.0)
        r = DQuat{-r.x, -r.y, -r.z, -r.w};
    // The free angle is (1 - clamp) * 180 degrees, halved to compare with r.w: a clamp of 0.5
    // leaves 90 degrees, so c = cos(45 degrees) = 0.707.
    const double c = cos(0.5 * (1.0 - clamp) * M_PI);
    if (!(c > r.w))
        return target;
    // k grows from 0 at the limit to 1 for a target straight behind, and fades the turn out. With
    // a clamp of 0.5 and the target behind, r.w = 0 gives k = 1, v = 0 and w = 1, so the result is
    // p0 + f: straight ahead at the same distance.
    const double k = (c - r.w) / c;
    const DVec v{r.x * (1.0 - k), r.y * (1.0 - k), r.z * (1.0 - k)};
    const double w = c + k * (1.0 - c);
    // The rotation formula for f with the quaternion (v, w), written out as cross products.
    return p0 + f + Cross(v, f) * (2.0 * w) + Cross(v, Cross(v, f)) * 2.0;
}

TEST(FullBodyIK, LookAtTurnsTheHeadTowardsTheClampedTarget)
{
    RigOptions noOptional;
    noOptional.optionalBones = false;
    for (const RigOptions& options : {RigOptions(), noOptional})
    {
        // This rig stays unsolved, because the clamp is measured from the eye centre and forward
        // direction before the solve.
        PosedRig start(3, options);
        const Vector3f target = start.EyeCentre() + Vector3f(0.6f, 0.4f, 1.5f);
        const math::_float4 cases[] = {
            // clamp, body, head, eyes
            math::_float4(0.0f, 0.0f, 1.0f, 0.0f), math::_float4(0.0f, 1.0f, 1.0f, 1.0f),
            math::_float4(0.5f, 0.0f, 1.0f, 0.0f), // within 90 degrees of forward: not moved
            math::_float4(0.9f, 0.0f, 1.0f, 0.0f), math::_float4(1.0f, 0.5f, 1.0f, 0.0f),
        };
        for (const math::_float4& weights : cases)
        {
            PosedRig rig(3, options);
            rig.pose.m_LookAtPosition = target;
            rig.pose.m_LookAtWeight = weights;
            // A clamp of 0 skips the rule and aims at the target itself.
            const DVec aim = weights.x > 0.0f ? ClampedTarget(D(start.EyeCentre()), D(start.HeadForward()), D(target), weights.x) : D(target);
            if (weights.x == 0.5f)
            {
                EXPECT_LT(Distance(aim, target), 1e-9);
            }
            else if (weights.x > 0.5f)
            {
                EXPECT_GT(Distance(aim, target), 0.05) << "the clamp moves the target " << weights.x;
            }
            rig.Solve();
            const Vector3f toAim((float)aim.x, (float)aim.y, (float)aim.z);
            // The direction is taken from the eye centre after the solve, because turning the head
            // also moves the eyes.
            EXPECT_LT(AngleBetween(rig.HeadForward(), toAim - rig.EyeCentre()), 0.02f)
                << weights.x << " " << weights.y << " optional " << options.optionalBones;
            if (weights.w > 0.0f && options.optionalBones)
            {
                // Each eye looks along +x of its axes frame.
                for (int eye : {21, 22})
                {
                    const Vector3f look = RotateVectorByQuat(AddAxis(rig.human, rig.N(eye), rig.work->m_X[rig.N(eye)].q), Vector3f(1, 0, 0));
                    EXPECT_LT(AngleBetween(look, toAim - rig.At(eye)), 0.02f) << eye;
                }
            }
        }
    }
}

TEST(FullBodyIK, LookAtDeltaMatchesTheDoubleReference)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int i = 0; i < 50; ++i)
    {
        const math::_float3 pivot(unit(random), unit(random), unit(random)), eye(unit(random), unit(random) + 1.0f, unit(random));
        const math::_float3 target(3.0f * unit(random), 3.0f * unit(random), 3.0f * unit(random));
        const math::_float4 rotation = math::normalize(Quaternionf(unit(random), unit(random), unit(random), unit(random)));
        // The look direction is the negative of this axis, as the reference below subtracts it: y
        // means looking along -y, as the head does, and -x means looking along +x, as the eyes do.
        const math::_float3 axis = (i & 1) ? math::_float3(0, 1, 0) : math::_float3(-1, 0, 0);
        const float w = 0.5f + 0.5f * unit(random);
        const math::_float4 q = GetLookAtDeltaQ(pivot, eye, rotation, axis, target, w);
        const double dist = Length(D(eye) - D(target));
        // The point on the line of sight as far from the eye as the target is, relative to the
        // pivot. The arc from it to the target is the full turn about the pivot.
        const DVec a = D(eye) - Rotate(D(rotation), D(axis)) * dist - D(pivot);
        const DQuat r = Arc(a, D(target) - D(pivot));
        // Scaling x, y and z by w and normalising blends from no turn at 0 to the whole turn at 1.
        const DQuat expected = Normalized(DQuat{r.x * w, r.y * w, r.z * w, r.w});
        EXPECT_LT(Angle(expected, q), 2e-5) << i;
    }
    // The eye already looking at the target: no turn. At the target itself: no turn either.
    const math::_float3 eye(0, 0, 0), target(0, 0, 2);
    const math::_float4 lookingAlongZ = math::normalize(Quaternionf(1, 0, 0, 1)); // y turned onto z
    // The rotation takes the axis -y to -z, so the look direction is +z, straight at the target.
    const math::_float4 none = GetLookAtDeltaQ(eye, eye, lookingAlongZ, math::_float3(0, -1, 0), target, 1.0f);
    EXPECT_LT(Angle(DQuat{0, 0, 0, 1}, none), 1e-6);
    const math::_float4 atTarget = GetLookAtDeltaQ(target, target, lookingAlongZ, math::_float3(0, 1, 0), target, 1.0f);
    EXPECT_EQ(atTarget.w, 1.0f);
}

TEST(FullBodyIK, DegenerateTargetsKeepThePoseFinite)
{
    // A look-at target at the eye centre, behind the head, a goal on the shoulder and one at the
    // limb's own top: zero vectors to normalise and opposite directions.
    PosedRig probe(4);
    // The probe shares seed 4 with the rigs below, so these points coincide with their joints and
    // eye centre.
    const Vector3f targets[] = {probe.EyeCentre(), probe.EyeCentre() - probe.HeadForward() * 2.0f, probe.At(13), probe.At(10)};
    for (const Vector3f& target : targets)
    {
        PosedRig rig(4);
        rig.pose.m_LookAtPosition = target;
        // A clamp of 0.5 brings the clamp rule into play for the target straight behind the head.
        rig.pose.m_LookAtWeight = math::_float4(0.5f, 1.0f, 1.0f, 1.0f);
        for (HumanGoal& goal : rig.pose.m_GoalArray)
        {
            goal.m_X.t = target;
            goal.m_WeightT = goal.m_WeightR = goal.m_HintWeightT = 1.0f;
            goal.m_HintT = target;
        }
        rig.Solve();
        for (uint32_t n = 0; n < rig.out->m_Count; ++n)
        {
            const math::trsX& x = rig.out->m_X[n];
            EXPECT_TRUE(isfinite(x.q.x) && isfinite(x.q.y) && isfinite(x.q.z) && isfinite(x.q.w) && isfinite(x.t.x) && isfinite(x.t.y))
                << rig.names[n];
        }
    }
}

TEST(FullBodyIK, HierarchicMassesAndPoseQuality)
{
    float masses[kBoneCount] = {};
    // Fills masses with each bone's own mass plus that of the bones below it, and returns the sum
    // for bone 0.
    const float total = ComputeHierarchicMass(0, masses);
    EXPECT_FLOAT_EQ(total, 82.5f);
    const float* m = kHumanBoneDefaultMass;
    const struct
    {
        int bone;
        float expected;
    } rows[] = {{1, m[1] + m[3] + m[5] + m[19]},
                {8, m[8] + m[9] + m[10] + m[21] + m[22] + m[23] + m[11] + m[13] + m[15] + m[17] + m[12] + m[14] + m[16] + m[18]},
                {10, m[10] + m[21] + m[22] + m[23]},
                {13, m[13] + m[15] + m[17]},
                {17, m[17]}};
    for (const auto& row : rows)
        EXPECT_FLOAT_EQ(masses[row.bone], row.expected) << row.bone;

    HumanPose pose;
    EXPECT_EQ(DeltaPoseQuality(pose, 1.0f), 1.0f);
    float all = 0.0f;
    // The sum runs over muscles, so a bone with several muscles counts its mass several times.
    for (int i = 0; i < kMuscleCount; ++i)
        all += masses[BoneFromMuscle(i)];
    pose.m_DoFArray[0] = 0.5f; // a spine muscle at half the range
    // Muscle 0 belongs to bone 7, whose share is masses[7] / all; at 0.5 of a range of 1 it loses
    // half of that share.
    EXPECT_NEAR(DeltaPoseQuality(pose, 1.0f), 1.0f - 0.5f * masses[7] / all, 1e-6f);
    pose.m_DoFArray[0] = -3.0f; // beyond the range counts as nothing, not below
    EXPECT_NEAR(DeltaPoseQuality(pose, 1.0f), 1.0f - masses[7] / all, 1e-6f);
    EXPECT_NEAR(DeltaPoseQuality(pose, 0.0f), 1.0f - masses[7] / all, 1e-6f) << "range 0: only exact zeros count";
}
} // namespace
