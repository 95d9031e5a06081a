/*
 * Runs the passes of an avatar's frame over a small rig and checks what they leave in the shared
 * records. The passes hand data on through the memory, which lasts from frame to frame, the
 * workspace and the output: EvaluateAvatarDX adjusts the root delta, EvaluateAvatarRetarget turns
 * the human pose into a skeleton pose, EvaluateAvatarIK pulls limbs to their goals,
 * EvaluateAvatarEnd writes the avatar pose and EvaluateAvatarX moves the avatar. Where a test
 * calls one pass alone, it sets by hand what an earlier pass or frame would have left.
 */
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include "Runtime/Animation/Core/AvatarEvaluation.h"
#include "Runtime/Animation/Core/FullBodyIK.h"
#include "Runtime/Animation/Core/HumanFixes.h"
#include "Runtime/Animation/Core/MotionOutput.h"
#include "Runtime/Animation/Core/Retarget.h"
#include "Tests/AnimationCore/RetargetRig.h"

using namespace trelim;
using namespace trelim::animation;
using namespace HumanoidTest;

namespace
{
// A humanoid avatar over the rig: its skeleton is the rig's below one more node ("Avatar"), whose
// bind pose lifts the rig's root; the human drives every rig node.
struct AvatarRig : RetargetRig
{
    skeleton::Skeleton* avatarSkeleton = nullptr;
    skeleton::SkeletonPose* bind = nullptr;
    AvatarConstant* avatar = nullptr;
    AvatarInput* input = nullptr;
    AvatarMemory* memory = nullptr;
    AvatarWorkspace* workspace = nullptr;
    AvatarOutput* output = nullptr;
    // Held by value while the output points at it, so a copied rig would still have its output
    // pointing at the motion of the rig it came from.
    MotionOutput motion;

    // Without a human the avatar gets a null human record, though the rig itself still has one.
    // The parameter hides the member of the same name, hence this->human.
    explicit AvatarRig(bool human = true)
    {
        const uint32_t count = skeleton->m_Count + 1;
        avatarSkeleton = skeleton::CreateSkeleton((int)count, 0, allocator);
        bind = skeleton::CreateSkeletonPose<math::trsX>(*avatarSkeleton, allocator);
        avatarSkeleton->m_ID[0] = HashKeyString("Avatar");
        for (uint32_t i = 1; i < count; ++i)
        {
            // Every node moves up by one place, and its parent with it: rig node 3 under node 2
            // becomes avatar node 4 under node 3. The rig's root goes under the new node 0.
            avatarSkeleton->m_Node[i].m_ParentId = (int32_t)(i == 1 ? 0 : skeleton->m_Node[i - 1].m_ParentId + 1);
            // The ids are carried over, because the avatar finds its human nodes by id.
            avatarSkeleton->m_ID[i] = skeleton->m_ID[i - 1];
            bind->m_X[i] = local->m_X[i - 1];
        }
        bind->m_X[1].t = Vector3f(0.0f, 0.25f, 0.0f);
        avatar = CreateAvatarConstant(avatarSkeleton, bind, bind, human ? this->human : nullptr, nullptr, -1, math::trsX(), allocator);
        input = CreateAvatarInput(avatar, allocator);
        memory = CreateAvatarMemory(avatar, allocator);
        workspace = CreateAvatarWorkspace(avatar, allocator);
        output = CreateAvatarOutput(avatar, true, false, allocator);
        output->m_MotionOutput = &motion;
    }
    // The pose the playables hand over: muscles, and goals where its limbs end.
    void Playables(uint32_t seed)
    {
        // The muscles are placed on the skeleton and read back, since only the posed limbs tell
        // where the goals belong.
        const human::HumanPose muscles = RandomPose(seed, 0.4f);
        human::HumanPose placed;
        human::RetargetTo(human, &muscles, nullptr, math::trsX(), &placed, out, work);
        human::HumanPose read;
        human::RetargetFrom(human, out, &read, sourceGlobal, cleanGlobal, cleanLocal, scratch, nullptr);
        *output->m_HumanPose = read;
    }
    // The avatar output's global transform of human node n.
    math::trsX AvatarGlobal(int n) const
    {
        // Each call takes another pose from the rig's allocator; the const_cast is needed because
        // this method is const and allocating is not.
        skeleton::SkeletonPose* g = skeleton::CreateSkeletonPose<math::trsX>(*avatarSkeleton, const_cast<AvatarRig*>(this)->allocator);
        skeleton::SkeletonPoseComputeGlobal(*avatarSkeleton, *output->m_SkeletonPoseOutput, *g);
        return g->m_X[n + 1];
    }
};

// The movement is for the whole step of dt seconds, not per second.
void SetDelta(MotionOutput& motion, float dt, const Vector3f& t, const Quaternionf& q)
{
    motion.m_DeltaTime = dt;
    MotionOutputSetDeltaTransform(&motion, math::trsX(t, q, Vector3f(1, 1, 1)));
}

TEST(AvatarEvaluation, AnAvatarWithoutAHumanOnlyIntegratesItsRootMotion)
{
    AvatarRig rig(false);
    ASSERT_FALSE(rig.avatar->isHuman());
    SetDelta(rig.motion, 0.5f, Vector3f(0.0f, 0.0f, 0.5f), math::normalize(Quaternionf(0.0f, 0.1f, 0.0f, 1.0f)));
    rig.memory->m_FirstEval = 0;
    rig.memory->m_AvatarX = math::trsX(Vector3f(1, 0, 0), math::normalize(Quaternionf(0, 1, 0, 1)), Vector3f(2, 2, 2));
    rig.input->m_FeetIKActive = true;
    // The copies serve twice: the four passes before EvaluateAvatarX must leave both records
    // bytewise unchanged, and the expected root transform is computed from the values that
    // EvaluateAvatarX then overwrites.
    const AvatarMemory memory = *rig.memory;
    const MotionOutput motion = rig.motion;
    EvaluateAvatarDX(rig.avatar, rig.input, rig.memory, rig.workspace, rig.output);
    EvaluateAvatarRetarget(rig.avatar, rig.input, rig.output, rig.memory, rig.workspace, true);
    EvaluateAvatarIK(rig.avatar, rig.input, rig.output, rig.memory, rig.workspace, true);
    EvaluateAvatarEnd(rig.avatar, rig.input, rig.output, rig.memory, rig.workspace);
    EXPECT_EQ(memcmp(&memory, rig.memory, sizeof(memory)), 0);
    EXPECT_EQ(memcmp(&motion, &rig.motion, sizeof(motion)), 0);
    EvaluateAvatarX(rig.avatar, rig.input, rig.output, rig.memory, rig.workspace);
    const math::trsX expected = math::mul(memory.m_AvatarX, MotionOutputGetDeltaTransform(&motion));
    EXPECT_EQ(memcmp(&expected, &rig.memory->m_AvatarX, sizeof(expected)), 0) << "the delta unscaled";
}

TEST(AvatarEvaluation, PivotWeightFollowsTheFasterFoot)
{
    // The left foot's share of the movement places the pivot between the feet, from 0 at the left
    // to 1 at the right, so it lies nearer the slower foot. 0.3 against 0.1 gives 0.3 / 0.4 =
    // 0.75; a feet pivot weight of 0.5 goes half the way there from the middle, 0.5 + 0.25 x 0.5 =
    // 0.625. With no movement there is no ratio and the middle stands.
    const struct
    {
        float left, right; // foot movement over the step
        float feetPivotWeight;
        float weight;
    } cases[] = {{0.0f, 0.0f, 1.0f, 0.5f}, {0.0f, 0.0f, 0.3f, 0.5f}, {0.3f, 0.1f, 1.0f, 0.75f}, {0.3f, 0.1f, 0.0f, 0.5f}, {0.3f, 0.1f, 0.5f, 0.625f}};
    for (const auto& c : cases)
    {
        AvatarRig rig;
        rig.human->m_Scale = 2.0f;
        SetDelta(rig.motion, 0.5f, Vector3f(0, 0, 0), Quaternionf::identity());
        rig.motion.m_FeetPivotWeight = c.feetPivotWeight;
        human::HumanPose& pose = *rig.output->m_HumanPose;
        pose.m_GoalArray[0].m_X.t = Vector3f(-0.1f, 0.0f, c.left);
        pose.m_GoalArray[1].m_X.t = Vector3f(0.1f, 0.0f, c.right);
        rig.motion.m_PrevLeftFootX.t = Vector3f(-0.1f, 0.0f, 0.0f);
        rig.motion.m_PrevRightFootX.t = Vector3f(0.1f, 0.0f, 0.0f);
        EvaluateAvatarDX(rig.avatar, rig.input, rig.memory, rig.workspace, rig.output);
        EXPECT_FLOAT_EQ(rig.memory->m_PivotWeight, c.weight) << c.left << " " << c.feetPivotWeight;
        const Vector3f pivot = Vector3f(-0.1f, 0.0f, c.left) + (Vector3f(0.1f, 0.0f, c.right) - Vector3f(-0.1f, 0.0f, c.left)) * c.weight;
        EXPECT_LT(Magnitude(Vector3f(rig.memory->m_Pivot) - pivot), 1e-6f);
    }

    // The next frame moves the delta by the pivot's drift, x and z only, in the delta's frame.
    AvatarRig rig;
    rig.human->m_Scale = 2.0f;
    // The pivot and its weight below stand for what the last frame left, so this must not count as
    // the first evaluation.
    rig.memory->m_FirstEval = 0;
    rig.memory->m_PivotWeight = 0.5f;
    rig.memory->m_Pivot = Vector3f(0.0f, 0.3f, 0.2f);
    rig.memory->m_AvatarX.t = Vector3f(5, 0, 0);
    rig.input->m_FeetPivotActive = 1.0f;
    rig.motion.m_FeetPivotWeight = 0.5f;
    const Quaternionf turn = math::normalize(Quaternionf(0.0f, 0.7071068f, 0.0f, 0.7071068f));
    SetDelta(rig.motion, 0.5f, Vector3f(0.0f, 0.0f, 0.1f), turn);
    rig.motion.m_PrevLeftFootX.t = Vector3f(-0.1f, 0.0f, 0.0f);
    rig.motion.m_PrevRightFootX.t = Vector3f(0.1f, 0.0f, 0.0f);
    EvaluateAvatarDX(rig.avatar, rig.input, rig.memory, rig.workspace, rig.output);
    // c = ((0, 0.3, 0.2) - (0, 0, 0)) x 0.5 with y dropped = (0, 0, 0.1), turned a quarter about y.
    const Vector3f delta = MotionOutputGetDeltaPosition(&rig.motion);
    EXPECT_LT(Magnitude(delta - Vector3f(0.1f, 0.0f, 0.1f)), 1e-5f);
    // The delta is in units of the human's scale: (5, 0, 0) + 2 x (0.1, 0, 0.1).
    EXPECT_LT(Magnitude(Vector3f(rig.workspace->m_FrameAvatarX.t) - Vector3f(5.2f, 0.0f, 0.2f)), 1e-5f) << "in body scales";
}

TEST(AvatarEvaluation, StabilisedFeetMoveNoFasterThanAllowed)
{
    // At a foot speed of 0.1 the foot holds; up to 1 it may cover its speed times the step; above
    // that twice as much, so 1.01 allows 2.02. The goal, 10 units off, stays out of reach in all
    // four cases.
    const struct
    {
        float footSpeed;
        float moved; // over a step of 1 s towards a goal 10 units away
    } cases[] = {{0.1f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {1.01f, 2.02f}};
    for (const auto& c : cases)
    {
        AvatarRig rig;
        rig.memory->m_FirstEval = 0;
        rig.input->m_StabilizeFeet = true;
        rig.input->m_DeltaTime = 1.0f;
        rig.motion.m_LeftFootSpeedT = c.footSpeed;
        rig.motion.m_LeftFootSpeedQ = 0.1f; // below 10 degrees a second: the rotation holds
        rig.memory->m_LeftFootX = math::trsX();
        // EvaluateAvatarDX, which is not run here, is what otherwise fills this.
        rig.workspace->m_FrameAvatarX = rig.memory->m_AvatarX;
        human::HumanGoal& goal = rig.output->m_HumanPose->m_GoalArray[0];
        goal.m_X = math::trsX(Vector3f(0.0f, 0.0f, 10.0f), math::normalize(Quaternionf(0.0f, 0.3f, 0.0f, 1.0f)), Vector3f(1, 1, 1));
        SetIKOnFeet(true, *rig.avatar, *rig.input, *rig.memory, *rig.workspace, *rig.output);
        EXPECT_NEAR(goal.m_X.t.z, c.moved, 1e-5f) << c.footSpeed;
        EXPECT_EQ(goal.m_X.q.w, 1.0f) << c.footSpeed;
        EXPECT_EQ(memcmp(&goal.m_X, &rig.memory->m_LeftFootX, sizeof(math::trsX)), 0) << "the stored foot follows";
        EXPECT_EQ(goal.m_WeightT, 1.0f);
        EXPECT_EQ(goal.m_WeightR, 1.0f);
    }

    // Feet spacing moves each foot out along its own z turned by the goal, level, by the avatar's scale.
    AvatarRig rig;
    rig.human->m_Scale = 2.0f;
    rig.human->m_FeetSpacing = 0.1f;
    // 0.1 spacing x 2 human scale x 3 avatar scale = 0.6, the distance expected below.
    rig.memory->m_AvatarX.s = Vector3f(3, 3, 3);
    human::HumanGoal& right = rig.output->m_HumanPose->m_GoalArray[1];
    right.m_X.q = math::normalize(Quaternionf(0.0f, 0.7071068f, 0.0f, 0.7071068f)); // z turned onto x
    SetIKOnFeet(false, *rig.avatar, *rig.input, *rig.memory, *rig.workspace, *rig.output);
    EXPECT_LT(Magnitude(Vector3f(right.m_X.t) - Vector3f(0.6f, 0.0f, 0.0f)), 1e-5f);
}

TEST(AvatarEvaluation, AFrameRetargetsSolvesAndWritesTheAvatarPose)
{
    // The second rig works out a hand position the arm can reach, without touching the records of
    // the rig under test.
    AvatarRig rig, target;
    rig.Playables(4);
    target.Playables(4);
    // A left-hand goal where the same pose with its arm bent otherwise has the hand.
    human::HumanPose bent = target.RandomPose(4, 0.4f);
    // The same seed gives the same pose, so only the muscles of these two bones differ, and the
    // arm of the first rig can reach the hand position found here.
    for (int m = 0; m < human::kMuscleCount; ++m)
        if (human::BoneFromMuscle(m) == 13 || human::BoneFromMuscle(m) == 15)
            bent.m_DoFArray[m] += 0.3f;
    human::HumanPose placed;
    human::RetargetTo(target.human, &bent, nullptr, math::trsX(), &placed, target.out, target.work);
    skeleton::SkeletonPoseComputeGlobal(*target.skeleton, *target.out, *target.work);
    const Vector3f handTarget = target.work->m_X[target.N(17)].t;

    // The avatar stands away from the origin, so the hand position found at the origin needs the
    // same offset added before the second IK pass.
    rig.memory->m_AvatarX = math::trsX(Vector3f(1.0f, 0.0f, 2.0f), Quaternionf::identity(), Vector3f(1, 1, 1));
    human::HumanPose& pose = *rig.output->m_HumanPose;
    pose.m_GoalArray[2].m_WeightT = 0.7f;
    EvaluateAvatarRetarget(rig.avatar, rig.input, rig.output, rig.memory, rig.workspace, true);
    EXPECT_EQ(pose.m_GoalArray[2].m_WeightT, 0.0f) << "retargeting clears the weights";
    EXPECT_EQ(memcmp(rig.output->m_HumanPoseBaseLayer->m_DoFArray, pose.m_DoFArray, sizeof(pose.m_DoFArray)), 0);

    // No weights: no solve, but hints on request; the feet are stored.
    const std::vector<math::trsX> before(rig.workspace->m_HumanLocalPose->m_X.Get() + 1,
                                         rig.workspace->m_HumanLocalPose->m_X.Get() + rig.workspace->m_HumanLocalPose->m_Count);
    // With the weights cleared the solver has nothing to do, so the local pose must stay bytewise
    // the same from node 1 on.
    EvaluateAvatarIK(rig.avatar, rig.input, rig.output, rig.memory, rig.workspace, true);
    EXPECT_EQ(memcmp(before.data(), rig.workspace->m_HumanLocalPose->m_X.Get() + 1, before.size() * sizeof(math::trsX)), 0);
    const math::_float4 hint = human::HumanGetHintPosition(rig.human, rig.workspace->m_HumanGlobalPose, human::kLeftHandGoal);
    EXPECT_EQ(pose.m_GoalArray[2].m_HintT.x, hint.x);
    EXPECT_EQ(memcmp(&rig.memory->m_LeftFootX, &pose.m_GoalArray[0].m_X, sizeof(math::trsX)), 0);

    // A goal in the avatar's space, set by a script between the passes, is reached in the avatar pose.
    pose.m_GoalArray[2].m_X.t = handTarget + Vector3f(1.0f, 0.0f, 2.0f);
    pose.m_GoalArray[2].m_WeightT = 1.0f;
    EvaluateAvatarIK(rig.avatar, rig.input, rig.output, rig.memory, rig.workspace, false);
    // The solve uses the weight up, so a script has to set it again for the next one.
    EXPECT_EQ(pose.m_GoalArray[2].m_WeightT, 0.0f);
    EvaluateAvatarEnd(rig.avatar, rig.input, rig.output, rig.memory, rig.workspace);
    EXPECT_EQ(memcmp(&rig.output->m_SkeletonPoseOutput->m_X[0], &rig.memory->m_AvatarX, sizeof(math::trsX)), 0);
    EXPECT_EQ(memcmp(&rig.output->m_SkeletonPoseOutput->m_X[1], &rig.bind->m_X[1], sizeof(math::trsX)), 0)
        << "the human root keeps its avatar bind transform";
    EXPECT_LT(Magnitude(Vector3f(rig.AvatarGlobal(rig.N(17)).t) - Vector3f(pose.m_GoalArray[2].m_X.t)), 1e-3f * rig.human->m_Scale);
    // Every driven node sits where the twisted human pose has it.
    skeleton::SkeletonPoseCopy(*rig.workspace->m_HumanLocalPose, *rig.cleanLocal);
    // The written avatar pose includes the twist, so it is applied to this copy too before the
    // globals are computed. Globals are compared because the two skeletons differ above the rig's
    // root.
    human::TwistSolve(rig.human, rig.cleanLocal, rig.scratch);
    skeleton::SkeletonPoseComputeGlobal(*rig.skeleton, *rig.cleanLocal, *rig.cleanGlobal);
    for (int bone : {0, 5, 10, 18})
        EXPECT_LT(Magnitude(Vector3f(rig.AvatarGlobal(rig.N(bone)).t) - Vector3f(rig.cleanGlobal->m_X[rig.N(bone)].t)), 1e-5f) << bone;
}
} // namespace
