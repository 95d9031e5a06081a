/*
 * Feeds random muscles, goals, weights and rotations through the humanoid chain and checks that
 * finite input gives finite output. Source draws the values from a seeded generator, so a failing
 * seed can be run again. Each run mirrors, blends and layers poses, writes them to the rig, then
 * retargets them, solves the IK and reads them back. With NaN and infinities admitted, the result
 * checks are skipped apart from the layer weight rule, and the run just has to get through.
 */
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <random>

#include "Runtime/Animation/Core/FastMath.h"
#include "Runtime/Animation/Core/FullBodyIK.h"
#include "Runtime/Animation/Core/HumanBody.h"
#include "Runtime/Animation/Core/HumanFixes.h"
#include "Runtime/Animation/Core/Retarget.h"
#include "Tests/AnimationCore/HumanoidRig.h"

using namespace trelim::human;
using HumanoidTest::HumanoidRig;

namespace
{
// Values a clip or a script may hand over: inside the limits, beyond them, huge, and (when
// allowed) NaN and infinities.
struct Source
{
    // The state moves on with each draw, so adding or removing a draw changes the values that
    // follow for the same seed.
    std::mt19937 random;
    bool finite;
    explicit Source(uint32_t seed, bool onlyFinite) : random(seed), finite(onlyFinite) {}
    float Value()
    {
        // Kinds 4 and 5, NaN and infinity, come last so that the smaller modulus leaves them out.
        const uint32_t kind = random() % (finite ? 4 : 6);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        switch (kind)
        {
            case 0: return unit(random);
            case 1: return 5.0f * unit(random);
            case 2: return 1e6f * unit(random);
            case 3: return 0.0f;
            case 4: return nanf("");
            default: return (random() & 1) ? INFINITY : -INFINITY;
        }
    }
    float Weight()
    {
        // NaN stands last for the same reason: six choices without it, seven with it. Negative
        // weights, weights above 1 and huge ones remain in both modes.
        const float w[] = {-1.0f, 0.0f, 0.3f, 1.0f, 2.5f, 1e6f, nanf("")};
        return w[random() % (finite ? 6 : 7)];
    }
    // All four components can be drawn as 0, so normalize may also be handed a zero quaternion.
    Quaternionf Rotation() { return math::normalize(Quaternionf(Value(), Value(), Value(), Value())); }
    HumanPose Pose()
    {
        HumanPose pose;
        for (float& v : pose.m_DoFArray)
            v = Value();
        for (int i = 0; i < 20; ++i)
        {
            pose.m_LeftHandPose.m_DoFArray[i] = Value();
            pose.m_RightHandPose.m_DoFArray[i] = Value();
        }
        // The left hand alone gets an override and a close value, because it is the one passed to
        // HandPoseSolve below.
        pose.m_LeftHandPose.m_Override = Weight();
        pose.m_LeftHandPose.m_CloseOpen = Value();
        for (auto& t : pose.m_TDoFArray)
            t = Vector3f(Value(), Value(), Value());
        pose.m_RootX = math::trsX(Vector3f(Value(), Value(), Value()), Rotation(), Vector3f(1, 1, 1));
        for (HumanGoal& goal : pose.m_GoalArray)
            goal.m_X = math::trsX(Vector3f(Value(), Value(), Value()), Rotation(), Vector3f(1, 1, 1));
        return pose;
    }
};

bool Finite(const Quaternionf& q) { return isfinite(q.x) && isfinite(q.y) && isfinite(q.z) && isfinite(q.w); }
bool Finite(const Vector3f& v) { return isfinite(v.x) && isfinite(v.y) && isfinite(v.z); }

TEST(HumanBadInput, RandomMusclesGoalsAndWeightsOverTheRig)
{
    for (bool onlyFinite : {true, false})
        for (uint32_t seed = 1; seed <= 40; ++seed)
        {
            Source source(seed, onlyFinite);
            HumanoidRig rig;
            HumanSetupAxes(rig.human, rig.global);
            trelim::skeleton::SkeletonPose* scratch = trelim::skeleton::CreateSkeletonPose<math::trsX>(*rig.skeleton, rig.allocator);
            trelim::skeleton::SkeletonPose* poses[4];
            for (trelim::skeleton::SkeletonPose*& p : poses)
                p = trelim::skeleton::CreateSkeletonPose<math::trsX>(*rig.skeleton, rig.allocator);
            // The lowest seed bit sets m_HasTDoF, and the next one decides whether RetargetTo gets
            // b or null. Four seeds in a row thus cover the four combinations: seed 1 has the
            // first only, seed 2 the second only, seed 3 both, seed 4 neither.
            rig.human->m_HasTDoF = (seed & 1) != 0;
            math::_float3 base[kTDoFCount];
            RetargetFromTDoFBase(rig.human, poses[0], base);

            HumanPose a = source.Pose(), b = source.Pose(), acc;
            // Solve and mirror run in place, so both must cope with a source that is also the
            // destination.
            trelim::hand::HandPoseSolve(&a.m_LeftHandPose, &a.m_LeftHandPose);
            HumanPoseMirror(a, a);
            HumanPoseBlendBegin(acc);
            const float wa = source.Weight(), wb = source.Weight();
            HumanPoseBlendNode(acc, &a, wa);
            HumanPoseBlendNode(acc, &b, wb);
            // The sum is passed on as it is: weights -1 and 1 give 0, and a NaN weight makes it
            // NaN.
            const float sum = wa + wb;
            HumanPoseBlendEnd(acc, sum);
            HumanPose layered = a;
            const float w = source.Weight();
            HumanPoseAddOverrideLayer(layered, b, w, FullBodyMask());
            // The negated test matters because NaN > 0 is false, which puts NaN with the weights
            // that change nothing. Bytes of one muscle are compared, since a NaN muscle would not
            // equal itself. Weight 0.3 meets neither branch.
            if (!(w > 0.0f))
            {
                EXPECT_EQ(memcmp(&layered.m_DoFArray[7], &a.m_DoFArray[7], 4), 0) << "weights at or below 0 and NaN change nothing";
            }
            else if (w >= 1.0f)
            {
                EXPECT_EQ(memcmp(&layered.m_DoFArray[7], &b.m_DoFArray[7], 4), 0) << "weights of 1 and above take the layer";
            }
            HumanPoseAddAdditiveLayer(layered, b, source.Weight(), FullBodyMask());

            for (const HumanPose* pose : {&a, &acc, &layered})
            {
                Human2SkeletonPose(rig.human, pose, rig.local);
                TwistSolve(rig.human, rig.local, scratch);
                // The two fixes go down one arm chain, bones 13, 15 and 17, the upper pair first.
                HumanFixMidDoF(rig.human, rig.local, scratch, 13, 15, 0.1f, 10);
                HumanFixEndDoF(rig.human, rig.local, scratch, 15, 17, 0.1f, 5);
                HumanPose back;
                Skeleton2HumanPose(rig.human, rig.local, &back);

                // Onto the avatar, through the IK with random look-at and goal weights, and back.
                HumanPose placed = *pose, read;
                for (HumanGoal& goal : placed.m_GoalArray)
                {
                    goal.m_WeightT = source.Weight();
                    goal.m_WeightR = source.Weight();
                    goal.m_HintWeightT = source.Weight();
                    goal.m_HintT = Vector3f(source.Value(), source.Value(), source.Value());
                }
                placed.m_LookAtPosition = Vector3f(source.Value(), source.Value(), source.Value());
                placed.m_LookAtWeight = math::_float4(source.Weight(), source.Weight(), source.Weight(), source.Weight());
                const math::trsX rootX(Vector3f(source.Value(), source.Value(), source.Value()), source.Rotation(), Vector3f(1, 1, 1));
                RetargetTo(rig.human, pose, (seed & 2) ? &b : nullptr, rootX, &placed, poses[0], poses[1]);
                // The solver is given local and global poses together, so the globals are
                // recomputed from poses[0] right before the call.
                trelim::skeleton::SkeletonPoseComputeGlobal(*rig.skeleton, *poses[0], *poses[1]);
                FullBodySolve(rig.human, &placed, poses[0], poses[1], poses[2]);
                TwistSolve(rig.human, poses[0], poses[2]);
                RetargetFrom(rig.human, poses[0], &read, poses[1], poses[2], poses[3], scratch, base);
                // NaN may spread through the chain, so these runs stop here without looking at the
                // values.
                if (!onlyFinite)
                    continue;
                for (uint32_t n = 0; n < rig.local->m_Count; ++n)
                    EXPECT_TRUE(Finite(poses[0]->m_X[n].q) && Finite(poses[0]->m_X[n].t)) << "seed " << seed << " node " << rig.names[n];
                for (int m = 0; m < 52; ++m)
                    EXPECT_TRUE(isfinite(read.m_DoFArray[m])) << "seed " << seed << " retargeted muscle " << m;
                for (const HumanGoal& goal : read.m_GoalArray)
                    EXPECT_TRUE(Finite(goal.m_X.t) && Finite(goal.m_X.q)) << seed;
                EXPECT_TRUE(Finite(read.m_RootX.t) && Finite(read.m_RootX.q)) << seed;
                for (uint32_t n = 0; n < rig.local->m_Count; ++n)
                    EXPECT_TRUE(Finite(rig.local->m_X[n].q)) << "seed " << seed << " node " << rig.names[n];
                for (int m = 0; m < 52; ++m)
                    EXPECT_TRUE(isfinite(back.m_DoFArray[m])) << "seed " << seed << " muscle " << m;
            }
            if (onlyFinite)
            {
                EXPECT_TRUE(Finite(acc.m_RootX.q)) << seed;
                for (const HumanGoal& goal : acc.m_GoalArray)
                    EXPECT_TRUE(Finite(goal.m_X.q)) << seed;
                EXPECT_TRUE(Finite(layered.m_RootX.q)) << seed;
                // The body measures of a pose built from finite muscles stay finite too.
                trelim::skeleton::SkeletonPoseComputeGlobal(*rig.skeleton, *rig.local, *rig.global);
                const math::trsX root = HumanComputeRootXform(rig.human, rig.global);
                EXPECT_TRUE(Finite(root.t) && Finite(root.q)) << seed;
            }
        }
}
} // namespace
