/*
 * Advances a human avatar by one animation step and turns its human pose into an avatar skeleton
 * pose. AvatarMemory carries state between frames: the avatar transform, the pivot between the
 * feet with its weight, and both foot transforms. The pivot left by the last step corrects the
 * motion delta, which is then folded into the avatar transform. Retargeting fills the workspace
 * poses and can raise foot goals, the IK step solves for them, and the last step maps the result
 * onto the avatar's nodes. Order matters, since each step reads what earlier ones left in these
 * records.
 */
#include "Runtime/Animation/Core/AvatarEvaluation.h"

#include <math.h>

#include <algorithm>

#include "Runtime/Animation/Core/FastMath.h"
#include "Runtime/Animation/Core/FullBodyIK.h"
#include "Runtime/Animation/Core/HumanBody.h"
#include "Runtime/Animation/Core/HumanFixes.h"
#include "Runtime/Animation/Core/MotionOutput.h"
#include "Runtime/Animation/Core/Retarget.h"

namespace trelim
{
namespace animation
{
// Named, not anonymous: the library builds in unity batches beside files with their own helpers.
namespace AvatarSteps
{
const float kPi = 3.14159265f;

bool IsHuman(const AvatarConstant* avatar) { return avatar != nullptr && avatar->isHuman(); }

Vector3f Lerp(const Vector3f& a, const Vector3f& b, float w) { return a + (b - a) * w; }

// Per component 2 atan(q / w), w taken as 1e-6 below that magnitude.
Vector3f RotationVector(const Quaternionf& q)
{
    // At a half turn w is 0. The floor keeps the quotient finite, so (1, 0, 0, 0) gives 2
    // atan(1e6), just under pi, on x and 0 on the other axes.
    const float w = fabsf(q.w) < 1e-6f ? 1e-6f : q.w;
    return Vector3f(2.0f * atanf(q.x / w), 2.0f * atanf(q.y / w), 2.0f * atanf(q.z / w));
}

// Each component wrapped into [-pi, pi) keeping its sign, halved and limited to [-pi/2, pi/2].
Quaternionf FromRotationVector(const Vector3f& u)
{
    float t[3];
    const float c[3] = {u.x, u.y, u.z};
    for (int i = 0; i < 3; ++i)
    {
        const float m = fabsf(c[i]) + kPi;
        // For c = 3 pi / 2, m is 5 pi / 2; one full turn comes off and the result is -pi / 2, so
        // three quarters of a turn one way becomes a quarter turn the other way.
        const float wrapped = (signbit(c[i]) ? -1.0f : 1.0f) * (m - 2.0f * kPi * floorf(m / (2.0f * kPi)) - kPi);
        // The limit stops rounding from carrying the half angle further past pi / 2, where the
        // tangent changes sign.
        const float half = std::max(-0.5f * kPi, std::min(0.5f * kPi, 0.5f * wrapped));
        t[i] = tanf(half);
    }
    // With w at 1, x, y and z are the tangents of the half angles, the same q / w ratios that
    // RotationVector reads back.
    return math::normalize(Quaternionf(t[0], t[1], t[2], 1.0f));
}

// A speed over a step; a step of length 0 (or no number) gives 0.
float Speed(float distance, float deltaTime) { return deltaTime > 0.0f ? distance / deltaTime : 0.0f; }

// Zero weights are what EvaluateAvatarIK takes to mean that there is nothing to solve.
void ClearWeights(human::HumanPose& pose)
{
    for (human::HumanGoal& goal : pose.m_GoalArray)
        goal.m_WeightT = goal.m_WeightR = goal.m_HintWeightT = 0.0f;
    pose.m_LookAtWeight = math::_float4(0.0f, 0.0f, 0.0f, 0.0f);
}

// The fraction of a step's movement kept: all of it up to the allowed speed, the allowed speed's
// share beyond it. A step of no length holds the foot.
float Limit(float allowed, float actual) { return actual > 0.0f && isfinite(actual) ? std::min(allowed, actual) / actual : 0.0f; }
} // namespace AvatarSteps
namespace as = AvatarSteps;

void EvaluateAvatarDX(const AvatarConstant* avatar, const AvatarInput* input, AvatarMemory* memory, AvatarWorkspace* workspace,
                      AvatarOutput* output)
{
    if (!as::IsHuman(avatar) || output->m_MotionOutput == nullptr || output->m_HumanPose == nullptr)
        return;
    MotionOutput& motion = *output->m_MotionOutput;
    const human::HumanPose& pose = *output->m_HumanPose;
    // D is a local copy, so a corrected translation has to go both into the motion output, for
    // EvaluateAvatarX, and into D, for the frame transform below.
    math::trsX D = MotionOutputGetDeltaTransform(&motion);

    const math::trsX* previous[2] = {&motion.m_PrevLeftFootX, &motion.m_PrevRightFootX};
    float speed[2];
    for (int f = 0; f < 2; ++f)
    {
        // The foot's new place after the root delta, seen from its previous place. A planted foot
        // gives a translation near 0, because the root motion cancels the foot's own movement.
        const math::trsX F = math::invMul(*previous[f], math::mul(D, pose.m_GoalArray[f].m_X));
        speed[f] = as::Speed(Magnitude(F.t), motion.m_DeltaTime);
    }
    // On the first evaluation memory holds no pivot from an earlier step, so the correction is
    // left out and only the pivot state is set up.
    if (!memory->m_FirstEval)
    {
        const Vector3f pivot = as::Lerp(motion.m_PrevLeftFootX.t, motion.m_PrevRightFootX.t, memory->m_PivotWeight);
        // The same weight blends the previous feet as blended the stored pivot, so the difference
        // is drift of the pivot and not a change of weight. Either factor at 0 turns the
        // correction off.
        Vector3f c = (Vector3f(memory->m_Pivot) - pivot) * (input->m_FeetPivotActive * motion.m_FeetPivotWeight);
        // The correction slides the body over the ground and leaves its height to the root motion.
        c.y = 0.0f;
        const math::_float3 moved = Vector3f(D.t) + RotateVectorByQuat(D.q, c);
        MotionOutputSetDeltaPosition(&motion, moved);
        D.t = moved;
    }
    const float sum = speed[0] + speed[1];
    // The faster foot pushes the pivot towards the other one. Speeds of 3 left and 1 right give w
    // = 0.75, three quarters of the way to the right foot. Two still feet give the midpoint and
    // avoid dividing by 0.
    const float w = sum > 0.0f ? std::max(0.0f, std::min(1.0f, speed[0] / sum)) : 0.5f;
    memory->m_PivotWeight = 0.5f + (w - 0.5f) * motion.m_FeetPivotWeight;
    memory->m_Pivot = as::Lerp(pose.m_GoalArray[0].m_X.t, pose.m_GoalArray[1].m_X.t, memory->m_PivotWeight);

    math::trsX scaled = D;
    scaled.t = Vector3f(D.t) * avatar->m_Human->m_Scale;
    // m_AvatarX itself stays as it was. This is the transform the step would lead to, which
    // SetIKOnFeet later compares with m_AvatarX.
    workspace->m_FrameAvatarX = math::mul(memory->m_AvatarX, scaled);
}

void EvaluateAvatarX(const AvatarConstant* avatar, const AvatarInput* input, AvatarOutput* output, AvatarMemory* memory,
                     AvatarWorkspace* workspace)
{
    if (avatar == nullptr || output->m_MotionOutput == nullptr)
        return;
    // Read from the motion output again, so a pivot correction written by EvaluateAvatarDX is
    // included. Calling this twice in a step would apply the delta twice.
    math::trsX D = MotionOutputGetDeltaTransform(output->m_MotionOutput);
    if (avatar->isHuman())
        D.t = Vector3f(D.t) * avatar->m_Human->m_Scale;
    memory->m_AvatarX = math::mul(memory->m_AvatarX, D);
}

void EvaluateAvatarRetarget(const AvatarConstant* avatar, const AvatarInput* input, AvatarOutput* output, AvatarMemory* memory,
                            AvatarWorkspace* workspace, bool baseLayerOnly)
{
    if (!as::IsHuman(avatar) || output->m_HumanPose == nullptr)
        return;
    human::HumanPose& pose = *output->m_HumanPose;
    // Without a base-layer record (layers that move the mass centre) the frame's own copy serves.
    human::HumanPose ownBase;
    human::HumanPose& base = output->m_HumanPoseBaseLayer != nullptr ? *output->m_HumanPoseBaseLayer : ownBase;
    human::HumanPose second;
    // RetargetTo is also handed pose as a destination, so its sources are copies. With
    // baseLayerOnly the base-layer record is overwritten by the current pose; otherwise the record
    // is kept and the current pose goes in as the second source.
    if (baseLayerOnly || output->m_HumanPoseBaseLayer == nullptr)
        human::HumanPoseCopy(base, pose, false);
    else
        human::HumanPoseCopy(second, pose, false);
    const bool withSecond = !baseLayerOnly && output->m_HumanPoseBaseLayer != nullptr;
    human::RetargetTo(avatar->m_Human.Get(), &base, withSecond ? &second : nullptr, memory->m_AvatarX, &pose, workspace->m_HumanLocalPose,
                      workspace->m_HumanGlobalPose);
    // Must come before the foot goals, which set their own weights to 1. With feet IK off the
    // weights stay 0, and EvaluateAvatarIK solves only if a caller raises one in between.
    as::ClearWeights(pose);
    if (input->m_FeetIKActive)
    {
        SetIKOnFeet(true, *avatar, *input, *memory, *workspace, *output);
        SetIKOnFeet(false, *avatar, *input, *memory, *workspace, *output);
    }
}

void SetIKOnFeet(bool left, const AvatarConstant& avatar, const AvatarInput& input, AvatarMemory& memory, AvatarWorkspace& workspace,
                 AvatarOutput& output)
{
    if (!as::IsHuman(&avatar) || output.m_HumanPose == nullptr)
        return;
    const human::Human& human = *avatar.m_Human;
    human::HumanGoal& goal = output.m_HumanPose->m_GoalArray[left ? human::kLeftFootGoal : human::kRightFootGoal];
    const float dt = input.m_DeltaTime;
    // What separates the transform predicted by EvaluateAvatarDX from the avatar transform as it
    // stands now. When both hold the same step this is close to identity, and the foot speeds
    // alone set the limits below.
    const math::trsX A = math::invMulNoScale(memory.m_AvatarX, workspace.m_FrameAvatarX);
    const float avatarSpeed = as::Speed(Magnitude(A.t), dt);
    const float avatarAngularSpeed = as::Speed(Magnitude(as::RotationVector(A.q)), dt);
    goal.m_WeightT = 1.0f;
    goal.m_WeightR = 1.0f;

    if (input.m_StabilizeFeet && !memory.m_FirstEval)
    {
        math::trsX& stored = left ? memory.m_LeftFootX : memory.m_RightFootX;
        const MotionOutput* motion = output.m_MotionOutput;
        const float footSpeedT = motion == nullptr ? 0.0f : (left ? motion->m_LeftFootSpeedT : motion->m_RightFootSpeedT);
        const float footSpeedQ = motion == nullptr ? 0.0f : (left ? motion->m_LeftFootSpeedQ : motion->m_RightFootSpeedQ);
        const math::trsX prev = stored;
        // The movement from the foot's stored transform to the new goal, in the stored foot's own
        // frame. Only this difference is scaled down, so a fraction of 0 leaves the foot exactly
        // where it was.
        math::trsX F = math::invMulNoScale(prev, goal.m_X);
        const float distance = Magnitude(F.t);
        if (distance > 0.0f)
        {
            float allowed = footSpeedT + avatarSpeed;
            // Up to 0.1 the foot is held still, and above 1 the limit is doubled so that fast
            // steps are not dragged. With 0.5 allowed, a distance of 0.05 in 0.02 s is a speed of
            // 2.5, so a fifth of it, 0.01, is kept.
            allowed = allowed <= 0.1f ? 0.0f : (allowed > 1.0f ? 2.0f * allowed : allowed);
            F.t = Vector3f(F.t) * as::Limit(allowed, dt > 0.0f ? distance / dt : INFINITY);
        }
        const Vector3f r = as::RotationVector(F.q);
        const float angle = Magnitude(r);
        if (angle > 0.0f)
        {
            float allowed = footSpeedQ + avatarAngularSpeed;
            // The same three bands for turning, in radians per second.
            allowed = allowed <= 0.174533f ? 0.0f : (allowed > 1.745329f ? 2.0f * allowed : allowed);
            F.q = as::FromRotationVector(r * as::Limit(allowed, dt > 0.0f ? angle / dt : INFINITY));
        }
        // Written back so that the next limit starts from the foot as shown and not from the raw
        // goal. EvaluateAvatarIK later replaces it with the goal it ends up with.
        stored = math::mul(prev, F);
        goal.m_X = stored;
    }

    // The sign moves the feet in opposite directions along the goal's own z axis. Dropping y after
    // the rotation keeps a tilted foot from being lifted or sunk by the spacing.
    Vector3f spacing(0.0f, 0.0f, (left ? -1.0f : 1.0f) * human.m_Scale * human.m_FeetSpacing);
    spacing = RotateVectorByQuat(goal.m_X.q, spacing);
    spacing.y = 0.0f;
    const Vector3f& s = memory.m_AvatarX.s;
    goal.m_X.t = Vector3f(goal.m_X.t) + Vector3f(spacing.x * s.x, spacing.y * s.y, spacing.z * s.z);
}

void EvaluateAvatarIK(const AvatarConstant* avatar, const AvatarInput* input, AvatarOutput* output, AvatarMemory* memory,
                      AvatarWorkspace* workspace, bool computeHints)
{
    if (!as::IsHuman(avatar) || output->m_HumanPose == nullptr)
        return;
    const human::Human* human = avatar->m_Human.Get();
    human::HumanPose& pose = *output->m_HumanPose;
    bool needed = pose.m_LookAtWeight.x > 0.0f || pose.m_LookAtWeight.y > 0.0f || pose.m_LookAtWeight.z > 0.0f ||
                  pose.m_LookAtWeight.w > 0.0f;
    for (const human::HumanGoal& goal : pose.m_GoalArray)
        needed = needed || goal.m_WeightT > 0.0f || goal.m_WeightR > 0.0f || goal.m_HintWeightT > 0.0f;
    // Done even when nothing is solved, because EvaluateAvatarEnd starts from the local pose.
    workspace->m_HumanLocalPose->m_X[0] = pose.m_RootX;
    if (needed || computeHints)
    {
        // Both the hints and the solver are given global transforms, so these are rebuilt after
        // the root was replaced.
        skeleton::SkeletonPoseComputeGlobal(*human->m_Skeleton, *workspace->m_HumanLocalPose, *workspace->m_HumanGlobalPose);
        if (computeHints)
            for (int32_t j = 0; j < human::kGoalCount; ++j)
            {
                const math::_float4 hint = human::HumanGetHintPosition(human, workspace->m_HumanGlobalPose, (human::Goal)j);
                pose.m_GoalArray[j].m_HintT = Vector3f(hint.x, hint.y, hint.z);
            }
        if (needed)
            human::FullBodySolve(human, &pose, workspace->m_HumanLocalPose, workspace->m_HumanGlobalPose, workspace->m_HumanWorkPose);
    }
    // Kept for the next frame's stabilisation, whether or not the solver ran.
    memory->m_LeftFootX = pose.m_GoalArray[human::kLeftFootGoal].m_X;
    memory->m_RightFootX = pose.m_GoalArray[human::kRightFootGoal].m_X;
    as::ClearWeights(pose);
}

void EvaluateAvatarEnd(const AvatarConstant* avatar, const AvatarInput* input, AvatarOutput* output, AvatarMemory* memory,
                       AvatarWorkspace* workspace)
{
    if (!as::IsHuman(avatar) || output->m_SkeletonPoseOutput == nullptr || avatar->m_HumanSkeletonIndexCount == 0 ||
        avatar->m_AvatarSkeleton.IsNull() || avatar->m_AvatarSkeletonPose.IsNull())
        return;
    const human::Human* human = avatar->m_Human.Get();
    const skeleton::Skeleton& humanSkeleton = *human->m_Skeleton;
    const skeleton::Skeleton& avatarSkeleton = *avatar->m_AvatarSkeleton;
    skeleton::SkeletonPose& H = *workspace->m_HumanGlobalPose;
    skeleton::SkeletonPose& out = *output->m_SkeletonPoseOutput;

    // H serves as a scratch copy from here on: the twist is applied to it, and the workspace's
    // local pose remains the source.
    skeleton::SkeletonPoseCopy(*workspace->m_HumanLocalPose, H);
    human::TwistSolve(human, &H, workspace->m_HumanWorkPose);
    const int r = avatar->m_HumanSkeletonIndexArray[0];
    skeleton::SkeletonPoseCopy(*avatar->m_AvatarSkeletonPose, out);
    out.m_X[0] = memory->m_AvatarX;
    // Brings the hips, node 1, out of the human root's space before that root is replaced below.
    if (humanSkeleton.m_Count > 1)
        skeleton::SkeletonPoseComputeGlobal(humanSkeleton, H, H, 1, 1);
    if (r >= 0 && (uint32_t)r < out.m_Count)
    {
        // The human root takes the avatar's global transform of its node; the hips move below it.
        skeleton::SkeletonPoseComputeGlobal(avatarSkeleton, out, out, r, 0);
        H.m_X[0] = out.m_X[r];
        skeleton::SkeletonPoseComputeLocal(avatarSkeleton, out, out, r, 0);
        // The hips are put back under the new root while H.m_X[0] still holds the global
        // transform. Only after that may the root take its local one, or the hips would be
        // measured from the wrong space.
        if (humanSkeleton.m_Count > 1)
            H.m_X[1] = math::invMul(H.m_X[0], H.m_X[1]);
        H.m_X[0] = out.m_X[r];
    }
    // The index array sends each human node to its avatar node. Entry 0 writes back the local
    // transform just read from out, so the avatar's own node at r is unchanged.
    skeleton::SkeletonPoseCopy(H, out, avatar->m_HumanSkeletonIndexCount, avatar->m_HumanSkeletonIndexArray.Get());
}
} // namespace animation
} // namespace trelim
