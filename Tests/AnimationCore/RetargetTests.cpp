/*
 * Poses a test rig with RetargetTo, reads it back with RetargetFrom and compares the two ends.
 * RetargetTo turns muscles, root and goals into the local skeleton pose rig.out and reports what
 * it applied in `placed`; From reads rig.out and fills the global source pose and the cleaned
 * poses as well as the HumanPose. So a test has to pose rig.out before it calls From, and may bend
 * single joints in between. Goal and root placement is also held against a double-precision
 * calculation, and further tests feed in a damaged scale and missing bones.
 */
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <vector>

#include "Runtime/Animation/Core/FastMath.h"
#include "Runtime/Animation/Core/FullBodyIK.h"
#include "Runtime/Animation/Core/Retarget.h"
#include "Tests/AnimationCore/RetargetRig.h"

using namespace trelim::human;
using namespace HumanoidTest;
using trelim::skeleton::SkeletonPose;

namespace
{
// The bone a body muscle drives is on the rig.
bool MuscleOnRig(const RetargetRig& rig, int muscle) { return rig.Has(BoneFromMuscle(muscle)); }

// Takes its input from rig.out, so RetargetTo or an edit of that pose has to come first.
// sourceGlobal, cleanGlobal and cleanLocal are outputs too, and with a null base the translation
// DoFs in `back` keep their old values.
void From(RetargetRig& rig, HumanPose& back, const math::_float3* base = nullptr)
{
    RetargetFrom(rig.human, rig.out, &back, rig.sourceGlobal, rig.cleanGlobal, rig.cleanLocal, rig.scratch, base);
}

TEST(Retarget, ToThenFromGivesTheMusclesRootAndFingersBack)
{
    RigOptions noOptional;
    noOptional.optionalBones = false;
    RigOptions twist;
    twist.twistBone = true;
    RigOptions mirrored;
    mirrored.mirrored = true;
    const struct
    {
        const char* name;
        RigOptions options;
    } rigs[] = {{"full", RigOptions()}, {"without optional bones", noOptional}, {"twist bone", twist}, {"mirrored", mirrored}};
    for (const auto& r : rigs)
        for (uint32_t seed = 1; seed <= 6; ++seed)
        {
            RetargetRig rig(r.options);
            const HumanPose pose = rig.RandomPose(seed, 0.9f);
            HumanPose placed, back;
            RetargetTo(rig.human, &pose, nullptr, math::trsX(), &placed, rig.out, rig.work);
            From(rig, back);
            // Muscles of absent bones were folded into their neighbours: `placed` holds what was applied.
            for (int m = 0; m < kMuscleCount; ++m)
            {
                if (!MuscleOnRig(rig, m))
                    continue;
                EXPECT_NEAR(back.m_DoFArray[m], placed.m_DoFArray[m], 5e-3f) << r.name << " seed " << seed << " " << MuscleName(m);
            }
            for (int i = 0; i < trelim::hand::kDoFCount; ++i)
            {
                EXPECT_NEAR(back.m_LeftHandPose.m_DoFArray[i], pose.m_LeftHandPose.m_DoFArray[i], 5e-3f) << r.name << " left finger " << i;
                EXPECT_NEAR(back.m_RightHandPose.m_DoFArray[i], pose.m_RightHandPose.m_DoFArray[i], 5e-3f) << r.name << " right finger " << i;
            }
            EXPECT_LT(Distance(D(pose.m_RootX.t), back.m_RootX.t), 1e-4) << r.name << " seed " << seed;
            EXPECT_LT(Angle(D(pose.m_RootX.q), back.m_RootX.q), 2e-3) << r.name << " seed " << seed;
        }
}

TEST(Retarget, TranslationDoFsComeBackWithABaseAndStayWithoutOne)
{
    RetargetRig rig;
    // The flag gates the translation DoFs: with it off, From leaves them alone even when it gets a
    // base, as the loop further down checks.
    rig.human->m_HasTDoF = true;
    math::_float3 base[kTDoFCount];
    RetargetFromTDoFBase(rig.human, rig.work, base);
    // The base of the spine is its default offset from the hips in the hips' axes frame.
    const Vector3f spine = math::invMul(math::trsX(Vector3f(0, 0, 0), AddAxis(rig.human, rig.N(0), rig.local->m_X[rig.N(0)].q),
                                                   Vector3f(1, 1, 1)),
                                        rig.local->m_X[rig.N(7)].t);
    EXPECT_LT(Magnitude(spine - base[0]), 1e-6f);

    HumanPose pose = rig.RandomPose(3, 0.5f);
    // Slot 0 gets (0.01, -0.02, 0.045) and slot 3 gets (0.04, -0.02, 0). Neighbouring slots differ
    // by 0.01 in x, twice the tolerance below, so swapped slots would show.
    for (int i = 0; i < kTDoFCount; ++i)
        pose.m_TDoFArray[i] = Vector3f(0.01f * (float)(i + 1), -0.02f, 0.015f * (float)(3 - i));
    HumanPose placed, back;
    RetargetTo(rig.human, &pose, nullptr, math::trsX(), &placed, rig.out, rig.work);
    From(rig, back, base);
    for (int i = 0; i < kTDoFCount; ++i)
        EXPECT_LT(Magnitude(back.m_TDoFArray[i] - pose.m_TDoFArray[i]), 5e-3f) << "slot " << i;
    for (int m = 0; m < kMuscleCount; ++m)
        EXPECT_NEAR(back.m_DoFArray[m], placed.m_DoFArray[m], 5e-3f) << MuscleName(m);

    // Without a base (or without translation DoFs on the human) the translations stay as they were.
    for (bool hasTDoF : {true, false})
    {
        // The two passes take away one condition each: first the base, then the flag. Either one
        // missing is enough to keep the 7, 8, 9 written beforehand.
        rig.human->m_HasTDoF = hasTDoF;
        HumanPose kept;
        for (auto& t : kept.m_TDoFArray)
            t = Vector3f(7.0f, 8.0f, 9.0f);
        From(rig, kept, hasTDoF ? nullptr : base);
        for (const auto& t : kept.m_TDoFArray)
            EXPECT_EQ(t.x, 7.0f) << hasTDoF;
    }

    // A slot whose bone is unmapped reads 0 and is ignored on the way back.
    RigOptions noOptional;
    noOptional.optionalBones = false;
    RetargetRig bare(noOptional);
    bare.human->m_HasTDoF = true;
    // The base depends on the rig's default pose, so it is computed again for this rig before From
    // uses it.
    RetargetFromTDoFBase(bare.human, bare.work, base);
    RetargetTo(bare.human, &pose, nullptr, math::trsX(), &placed, bare.out, bare.work);
    From(bare, back, base);
    // `back` still holds the full rig's result here, about 0.02 in slot 1, so a 0 shows that the
    // slot was written and not skipped.
    for (int i : {1, 2, 5, 6}) // Chest, Neck and the shoulders are absent
        EXPECT_EQ(back.m_TDoFArray[i].x, 0.0f) << "slot " << i;
    EXPECT_LT(Magnitude(back.m_TDoFArray[0] - pose.m_TDoFArray[0]), 5e-3f);
}

TEST(Retarget, GoalsAndRootArePlacedAsTheDoubleReferenceHasThem)
{
    RetargetRig rig;
    const HumanPose pose = rig.RandomPose(5, 0.6f);
    HumanPose reference = rig.RandomPose(6, 0.6f);
    for (int j = 0; j < kGoalCount; ++j)
        reference.m_GoalArray[j].m_X = math::trsX(Vector3f(0.1f * (float)j, 0.3f, -0.2f),
                                                  math::normalize(Quaternionf(0.1f, 0.2f * (float)j, 0.3f, 1.0f)), Vector3f(1, 1, 1));
    // The scale of 1.5 has to reach the offsets too: a root offset of 1 in the pose lands 1.5 body
    // scales away from rootX.t.
    const math::trsX rootX(Vector3f(2.0f, 0.5f, -1.0f), math::normalize(Quaternionf(0.0f, 0.6f, 0.1f, 0.8f)), Vector3f(1.5f, 1.5f, 1.5f));
    const double scale = rig.human->m_Scale;
    for (const HumanPose* ref : {(const HumanPose*)nullptr, (const HumanPose*)&reference})
    {
        HumanPose placed;
        RetargetTo(rig.human, &pose, ref, rootX, &placed, rig.out, rig.work);
        const DTrs R = D(rootX);
        DTrs root = D(pose.m_RootX);
        root.t = root.t * scale;
        const DTrs placedRoot = Mul(R, root);
        EXPECT_LT(Distance(placedRoot.t, placed.m_RootX.t), 1e-5);
        EXPECT_LT(Angle(placedRoot.q, placed.m_RootX.q), 1e-5);
        EXPECT_EQ(memcmp(&rig.out->m_X[0], &placed.m_RootX, sizeof(math::trsX)), 0) << "node 0 carries the placed root";
        for (int j = 0; j < kGoalCount; ++j)
        {
            // Goals follow the reference when there is one, although the root above comes from the
            // pose in both passes.
            DTrs X = D((ref != nullptr ? ref : &pose)->m_GoalArray[j].m_X);
            X.t = X.t * scale;
            X = Mul(R, X);
            // A foot goal lies on the sole, so the ankle is the foot height back along the goal's
            // negative x axis. This comes after the product with R because X then carries the
            // scale of 1.5, which stretches the foot height as well. Hands have no such offset.
            if (j <= kRightFootGoal)
                X.t = Mul(X, DVec{-(double)HumanGetFootHeight(rig.human, j == 0), 0.0, 0.0});
            EXPECT_LT(Distance(X.t, placed.m_GoalArray[j].m_X.t), 1e-5) << "goal " << j;
            EXPECT_LT(Angle(X.q, placed.m_GoalArray[j].m_X.q), 1e-5) << "goal " << j;
        }
        // With a reference the body is posed by it, placed by the pose.
        HumanPose back;
        From(rig, back);
        const HumanPose& posedBy = ref != nullptr ? reference : pose;
        for (int m = 0; m < kMuscleCount; ++m)
            EXPECT_NEAR(back.m_DoFArray[m], posedBy.m_DoFArray[m], 5e-3f) << (ref != nullptr) << " " << MuscleName(m);
    }
}

TEST(Retarget, GoalsReadFromAPoseLeadBackToItsAnklesAndWrists)
{
    RetargetRig rig;
    HumanPose pose = rig.RandomPose(9, 0.7f);
    HumanPose placed, back, again;
    RetargetTo(rig.human, &pose, nullptr, math::trsX(), &placed, rig.out, rig.work);
    back.m_LookAtWeight = math::_float4(0.25f, 0.5f, 0.75f, 1.0f);
    back.m_GoalArray[2].m_WeightT = 0.5f;
    back.m_GoalArray[2].m_HintWeightT = 0.25f;
    From(rig, back);
    EXPECT_EQ(back.m_LookAtWeight.w, 1.0f) << "look-at, goal weights and hints are not written";
    EXPECT_EQ(back.m_GoalArray[2].m_WeightT, 0.5f);
    EXPECT_EQ(back.m_GoalArray[2].m_HintWeightT, 0.25f);
    // The foot goals lie on the soles: the foot height below the ankle along the foot's axes.
    for (int j = 0; j < kGoalCount; ++j)
    {
        const int e = rig.N(GoalBoneIndex(j, kGoalEnd));
        const math::trsX& ankle = rig.sourceGlobal->m_X[e];
        const float height = j <= kRightFootGoal ? HumanGetFootHeight(rig.human, j == 0) : 0.0f;
        // The opposite step to the one in RetargetTo, which goes from the sole back to the ankle:
        // here the height is added along x to get from the ankle to the sole.
        const Vector3f expected = ankle.t + RotateVectorByQuat(AddAxis(rig.human, e, ankle.q), Vector3f(height, 0, 0));
        // Stored relative to the body root, in units of the body scale.
        math::trsX root = back.m_RootX;
        // Translations in a HumanPose are in units of the body scale, so root and goal are both
        // multiplied before they are composed into a world position.
        root.t = root.t * rig.human->m_Scale;
        const Vector3f world = math::mul(root, Vector3f(back.m_GoalArray[j].m_X.t * rig.human->m_Scale));
        EXPECT_LT(Magnitude(world - expected), 1e-4f) << "goal " << j;
    }
    // Handed back with the same rotation and placed by the body root, every goal lands on its end
    // bone (RetargetTo composes the goals with the placement alone).
    math::trsX root = back.m_RootX;
    root.t = root.t * rig.human->m_Scale;
    // The root goes in as the placement and is also still in back.m_RootX, so the body is moved by
    // it twice; the check below therefore looks at the goals and not at the pose. rig.sourceGlobal
    // still holds the first pose because RetargetTo is not given it.
    RetargetTo(rig.human, &back, nullptr, root, &again, rig.out, rig.work);
    for (int j = 0; j < kGoalCount; ++j)
    {
        const int e = rig.N(GoalBoneIndex(j, kGoalEnd));
        EXPECT_LT(Magnitude(again.m_GoalArray[j].m_X.t - rig.sourceGlobal->m_X[e].t), 1e-4f) << "goal " << j;
    }
}

// Transforms below the hips, where the cleaned pose (on the default hips) and the source meet.
math::trsX BelowHips(const RetargetRig& rig, const SkeletonPose* pose, int node) { return math::invMul(pose->m_X[rig.N(0)], pose->m_X[node]); }

TEST(Retarget, RotationMusclesCannotHoldMoveToTheirNeighbours)
{
    // A source with a swung elbow and a twisted wrist: the hand stays where it was, as it was.
    RetargetRig rig;
    const HumanPose pose = rig.RandomPose(11, 0.4f);
    HumanPose placed, back;
    RetargetTo(rig.human, &pose, nullptr, math::trsX(), &placed, rig.out, rig.work);
    const int elbow = rig.N(15), wrist = rig.N(17);
    // Multiplying on the right turns the joint in its own frame. (0, 0.2, 0, 1) is a turn of 2 *
    // atan(0.2), about 23 degrees, about y; the wrist gets about 28 degrees about x.
    rig.out->m_X[elbow].q = math::normalize(Quaternionf(rig.out->m_X[elbow].q) * Quaternionf(0.0f, 0.2f, 0.0f, 1.0f));
    rig.out->m_X[wrist].q = math::normalize(Quaternionf(rig.out->m_X[wrist].q) * Quaternionf(0.25f, 0.0f, 0.0f, 1.0f));
    From(rig, back);
    EXPECT_LT(Magnitude(BelowHips(rig, rig.cleanGlobal, wrist).t - BelowHips(rig, rig.sourceGlobal, wrist).t), 2e-3f);
    EXPECT_LT(Angle(D(BelowHips(rig, rig.sourceGlobal, wrist).q), BelowHips(rig, rig.cleanGlobal, wrist).q), 0.03) << "the hand's orientation";
    for (uint32_t n = 0; n < rig.cleanLocal->m_Count; ++n)
        EXPECT_EQ(memcmp(&rig.cleanLocal->m_X[n].t, &rig.local->m_X[n].t, 12), 0) << "the cleaned pose has default translations " << n;

    // A bent twist node without axes takes its default rotation; the upper arm then swings so
    // that the limb still points at the source's wrist.
    RigOptions twist;
    twist.twistBone = true;
    RetargetRig bent(twist);
    const int twistNode = bent.Node("LeftArmTwist");
    // An axes id of -1 leaves the node without muscle axes, so no muscle can hold its rotation.
    bent.skeleton->m_Node[twistNode].m_AxesId = -1;
    RetargetTo(bent.human, &pose, nullptr, math::trsX(), &placed, bent.out, bent.work);
    bent.out->m_X[twistNode].q = math::normalize(Quaternionf(0.0f, 0.3f, 0.4f, 1.0f));
    From(bent, back);
    // The unit direction from the upper arm to the wrist, below the hips. The distance is divided
    // out, so the check covers where the limb points and not how far it reaches.
    const auto reach = [&](const SkeletonPose* p) {
        return Normalize(BelowHips(bent, p, bent.N(17)).t - BelowHips(bent, p, bent.N(13)).t);
    };
    EXPECT_LT(Magnitude(reach(bent.cleanGlobal) - reach(bent.sourceGlobal)), 2e-3f);
    EXPECT_EQ(memcmp(&bent.cleanLocal->m_X[twistNode].q, &bent.local->m_X[twistNode].q, 16), 0);
}

TEST(Retarget, ADamagedScaleKeepsEverythingFinite)
{
    // A plain reciprocal would give infinity for 0, NaN for NaN and 0 for infinity.
    // InverseHumanScale gives 1 for these three, and the goals and root read back have to stay
    // finite.
    for (float scale : {0.0f, NAN, INFINITY})
    {
        RetargetRig rig;
        rig.human->m_Scale = scale;
        const HumanPose pose = rig.RandomPose(2, 0.5f);
        HumanPose placed, back;
        RetargetTo(rig.human, &pose, nullptr, math::trsX(), &placed, rig.out, rig.work);
        From(rig, back);
        for (const HumanGoal& goal : back.m_GoalArray)
            EXPECT_TRUE(isfinite(goal.m_X.t.x) && isfinite(goal.m_X.t.y) && isfinite(goal.m_X.t.z)) << scale;
        EXPECT_TRUE(isfinite(back.m_RootX.t.x) && isfinite(back.m_RootX.t.y)) << scale;
        EXPECT_EQ(InverseHumanScale(rig.human), 1.0f) << scale;
    }
}

TEST(Retarget, AHumanWithoutARequiredBoneChangesNothing)
{
    for (int bone : {0, 5, 10, 18})
    {
        RetargetRig rig;
        rig.human->m_HumanBoneIndex[bone] = -1;
        EXPECT_FALSE(HumanHasRequiredBones(rig.human));
        const HumanPose pose = rig.RandomPose(1, 0.5f);
        HumanPose placed, back;
        // 7 is far outside the range of the random muscles, so finding it afterwards shows that
        // From did not write this muscle.
        back.m_DoFArray[3] = 7.0f;
        const std::vector<math::trsX> before(rig.out->m_X.Get(), rig.out->m_X.Get() + rig.out->m_Count);
        RetargetTo(rig.human, &pose, nullptr, math::trsX(), &placed, rig.out, rig.work);
        From(rig, back);
        HumanPose goals = pose;
        // With zero weights FullBodySolve would have nothing to pull towards, and an unchanged
        // pose would prove little.
        goals.m_GoalArray[2].m_WeightT = 1.0f;
        goals.m_LookAtWeight = math::_float4(1, 1, 1, 1);
        FullBodySolve(rig.human, &goals, rig.out, rig.work, rig.scratch);
        EXPECT_EQ(memcmp(before.data(), rig.out->m_X.Get(), before.size() * sizeof(math::trsX)), 0) << bone;
        EXPECT_EQ(back.m_DoFArray[3], 7.0f) << bone;
    }
    RetargetRig rig;
    EXPECT_TRUE(HumanHasRequiredBones(rig.human));
}
} // namespace
