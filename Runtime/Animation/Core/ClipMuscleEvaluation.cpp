/*
 * Turns the sampled curves of one humanoid clip into a pose, a root motion step, a matching target
 * and foot speeds. The helpers supply yaw-only transforms, the mirror image and clip times, and
 * EvaluateClipMuscle runs the numbered steps, whose order matters: motion transforms are settled
 * by the options before roots are measured against them, and the mirror comes after all work in
 * clip space. The output record is both source and result, as its previous root, motion and feet
 * are read first.
 */
#include "Runtime/Animation/Core/ClipMuscleEvaluation.h"

#include <math.h>

#include <algorithm>
#include <utility>

#include "Runtime/Animation/Core/FastMath.h"

namespace trelim
{
namespace animation
{
// Named, not anonymous: the library builds in unity batches beside files with their own helpers.
namespace ClipMuscleSteps
{
// Keeps only the turn about y by zeroing x and z and normalizing the rest: (0.5, 0.5, 0.5, 0.5)
// becomes about (0, 0.707, 0, 0.707), a 90 degree yaw. Translation passes through and scale
// becomes one.
math::trsX YawOf(const math::trsX& x)
{
    return math::trsX(x.t, math::normalize(Quaternionf(0.0f, x.q.y, 0.0f, x.q.w)), Vector3f(1.0f, 1.0f, 1.0f));
}

Vector3f TangentOf(const Quaternionf& q)
{
    // A half turn has w = 0, so a w this close to zero is replaced to keep the ratios finite.
    const float w = fabsf(q.w) < 1e-6f ? 1e-6f : q.w;
    return Vector3f(q.x / w, q.y / w, q.z / w);
}

// t.x negated, q.y and q.z negated: the transform seen in the mirror x = -x.
math::trsX Mirrored(const math::trsX& x)
{
    math::trsX m = x;
    m.t.x = -m.t.x;
    m.q.y = -m.q.y;
    m.q.z = -m.q.z;
    return m;
}

float LowerY(float y, float a, float b) { return std::min(y, std::min(a, b)); }

struct Times
{
    float time, normalized, cycle;
};

// The previous time counts as negative when the current one is, so both shift alike.
Times TimeOf(const ClipMuscleConstant& constant, const ClipMuscleInput& input, float normalizedTime, bool negative)
{
    Times t;
    t.time = ComputeClipTime(normalizedTime, constant.m_StartTime, constant.m_StopTime, constant.m_CycleOffset + input.m_CycleOffset,
                             constant.m_LoopTime, input.m_Speed, t.normalized, t.cycle, negative);
    return t;
}
} // namespace ClipMuscleSteps
namespace cm = ClipMuscleSteps;

// On entry the output's previous feet are relative to the previous root; on return they are in
// motion space. They must be filled afresh before each call, or they would be transformed twice.
void EvaluateClipMuscle(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const float* values, MotionOutput& output,
                        human::HumanPose& pose, ClipMemory& memory)
{
    const bool mirror = input.m_Mirror != constant.m_Mirror;
    const bool motionCurves = HasMotionCurves(constant);
    const human::HumanPose& delta = constant.m_DeltaPose;

    // 1-2: times, the sampled pose and the previous root and feet.
    const cm::Times prev = cm::TimeOf(constant, input, input.m_PreviousTime, input.m_Time < 0.0f);
    const cm::Times cur = cm::TimeOf(constant, input, input.m_Time, input.m_Time < 0.0f);
    GetHumanPose(constant, values, pose);
    math::trsX R = pose.m_RootX;
    math::trsX Rp = output.m_PrevRootX;
    math::trsX prevFoot[2] = {output.m_PrevLeftFootX, output.m_PrevRightFootX};

    // 3: motion transforms.
    const math::trsX Re = RigidMulInv(constant.m_StartX, delta.m_RootX);
    math::trsX Ms, Me, Mp, M;
    Vector3f stopFoot[2];
    if (motionCurves)
    {
        Ms = GetMotionStartX(constant);
        Me = GetMotionStopX(constant);
        Mp = output.m_PrevMotionX;
        M = EvaluateMotion(constant, memory, cur.time);
    }
    else
    {
        Ms = cm::YawOf(constant.m_StartX);
        Me = cm::YawOf(Re);
        Mp = cm::YawOf(Rp);
        M = cm::YawOf(R);
    }
    const math::trsX* footStart[2] = {&constant.m_LeftFootStartX, &constant.m_RightFootStartX};
    for (int f = 0; f < 2; ++f)
        stopFoot[f] = RigidMul(Re, RigidMulInv(*footStart[f], delta.m_GoalArray[f].m_X)).t;

    // 4: the target time.
    float nt = 1.0f, ct = 0.0f, targetTime = constant.m_StopTime;
    math::trsX Rt = Re, Mt = Me, G;
    Vector3f targetFoot[2] = {stopFoot[0], stopFoot[1]};
    if (input.m_TargetTime != 1.0f)
    {
        const cm::Times target = cm::TimeOf(constant, input, input.m_TargetTime, input.m_TargetTime < 0.0f);
        targetTime = target.time;
        nt = target.normalized;
        ct = target.cycle;
        Rt = EvaluateRoot(constant, memory, targetTime);
        for (int f = 0; f < 2; ++f)
            targetFoot[f] = RigidMul(Rt, EvaluateGoal(constant, memory, targetTime, f)).t;
        Mt = motionCurves ? EvaluateMotion(constant, memory, targetTime) : cm::YawOf(Rt);
    }
    int g = -1;
    if (input.m_TargetIndex >= 2 && input.m_TargetIndex <= 5)
    {
        g = input.m_TargetIndex - 2;
        // Goals are sampled before mirroring, so the opposite side is needed: target index 2 gives
        // goal 0, and mirrored goal 1.
        if (mirror)
            g ^= 1;
        G = EvaluateGoal(constant, memory, targetTime, g);
    }

    if (!motionCurves)
    {
        // 5: the motion height no higher than the feet.
        if (constant.m_HeightFromFeet)
        {
            Ms.t.y = cm::LowerY(Ms.t.y, RigidMul(constant.m_StartX, constant.m_LeftFootStartX).t.y,
                                RigidMul(constant.m_StartX, constant.m_RightFootStartX).t.y);
            Me.t.y = cm::LowerY(Me.t.y, stopFoot[0].y, stopFoot[1].y);
            Mp.t.y = cm::LowerY(Mp.t.y, RigidMul(Rp, prevFoot[0]).t.y, RigidMul(Rp, prevFoot[1]).t.y);
            M.t.y = cm::LowerY(M.t.y, RigidMul(R, pose.m_GoalArray[0].m_X).t.y, RigidMul(R, pose.m_GoalArray[1].m_X).t.y);
            Mt.t.y = std::min(Mt.t.y, std::max(targetFoot[0].y, targetFoot[1].y));
        }
        // 6: the options, every transform measured against the same start.
        math::trsX start = Ms, stop = Ms, unused = Ms;
        ApplyRootMotionOptions(constant, Ms, Me, Mp, M);
        ApplyRootMotionOptions(constant, start, stop, Mt, unused);
        output.m_FeetPivotWeight = constant.m_LoopBlendPositionXZ ? 0.0f : 1.0f;
    }

    // 7: the roots seen from their motion transforms.
    Rp = RigidInvMul(Mp, Rp);
    R = RigidInvMul(M, R);
    Rt = RigidInvMul(Mt, Rt);

    // 8: the loop pose spreads the stop-to-start difference over the cycle.
    if (constant.m_LoopTime && constant.m_LoopBlend)
    {
        human::HumanPose spread;
        // The weight grows from 0 at the start to 1 at the stop, where the full delta brings the
        // pose back onto the start pose. Any change to the pose's root here is replaced by R in
        // step 9.
        human::HumanPoseWeight(spread, delta, cur.normalized);
        human::HumanPoseAdd(pose, pose, spread);
        for (int f = 0; f < 2; ++f)
            prevFoot[f] = RigidMul(prevFoot[f], math::weight(delta.m_GoalArray[f].m_X, prev.normalized));
        const math::trsX E = RigidInvMul(RigidInvMul(Me, Re), RigidInvMul(Ms, constant.m_StartX));
        Rp = RigidMul(Rp, math::weight(E, prev.normalized));
        R = RigidMul(R, math::weight(E, cur.normalized));
        Rt = RigidMul(Rt, math::weight(E, nt));
        // A target in a later cycle lies further along by the clip's whole motion per cycle: with
        // the current cycle 2, the target cycle 3 and a clip that advances 1.5, it moves on by
        // 1.5.
        Mt = RigidMul(Mt, xformPow(RigidInvMul(Ms, Me), WholeCycles(ct - cur.cycle)));
        if (g >= 0)
            G = RigidMul(G, math::weight(delta.m_GoalArray[g].m_X, nt));
    }

    // 9: the pose in motion space.
    pose.m_RootX = R;
    for (human::HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = math::mul(R, goal.m_X);
    output.m_PrevLeftFootX = math::mul(Rp, prevFoot[0]);
    output.m_PrevRightFootX = math::mul(Rp, prevFoot[1]);

    // 10-11: the step's delta.
    math::trsX D = ClipStepDelta(constant, input, M, Mp, Ms, Me, cur.cycle, prev.cycle, !motionCurves);

    // 12-14: the target transform and the mirror.
    output.m_TargetX = RigidInvMul(M, Mt);
    if (mirror)
    {
        human::HumanPoseMirror(pose, pose);
        D = cm::Mirrored(D);
        output.m_TargetX = cm::Mirrored(output.m_TargetX);
        Rt = cm::Mirrored(Rt);
        G = cm::Mirrored(G);
        const Quaternionf halfTurnY(0.0f, 1.0f, 0.0f, 0.0f), halfTurnZ(0.0f, 0.0f, 1.0f, 0.0f);
        // The previous feet are not part of the pose, so they are swapped, reflected and turned
        // here to match the mirrored goals they are compared with below.
        std::swap(output.m_PrevLeftFootX, output.m_PrevRightFootX);
        for (math::trsX* foot : {&output.m_PrevLeftFootX, &output.m_PrevRightFootX})
        {
            *foot = cm::Mirrored(*foot);
            foot->q = Quaternionf(foot->q) * halfTurnY;
        }
        if (g >= 0)
            G.q = Quaternionf(G.q) * (g <= 1 ? halfTurnY : halfTurnZ);
    }
    if (input.m_TargetIndex >= 1)
        output.m_TargetX = RigidMul(output.m_TargetX, Rt);
    if (g >= 0)
        output.m_TargetX = RigidMul(output.m_TargetX, G);

    // 15: the motion transform and the step's length.
    output.m_MotionX = M;
    output.m_DeltaTime = ClipStepDeltaTime(constant, input);
    MotionOutputSetDeltaTransform(&output, D);

    // 16: foot speeds, as magnitudes whichever way the step runs.
    const float length = fabsf(output.m_DeltaTime);
    float* speedT[2] = {&output.m_LeftFootSpeedT, &output.m_RightFootSpeedT};
    float* speedQ[2] = {&output.m_LeftFootSpeedQ, &output.m_RightFootSpeedQ};
    const math::trsX* previous[2] = {&output.m_PrevLeftFootX, &output.m_PrevRightFootX};
    for (int f = 0; f < 2; ++f)
    {
        if (length == 0.0f)
        {
            *speedT[f] = *speedQ[f] = 0.0f;
            continue;
        }
        // D carries the current foot into the previous motion space, so a planted foot gives no
        // movement even while the body advances.
        const math::trsX F = math::invMul(*previous[f], math::mul(D, pose.m_GoalArray[f].m_X));
        // The ratios are tangents of half angles: a 90 degree turn about y gives 1, and 2 *
        // atan(1) is pi / 2.
        const Vector3f w = cm::TangentOf(F.q);
        *speedT[f] = Magnitude(F.t) / length;
        *speedQ[f] = Magnitude(Vector3f(2.0f * atanf(w.x), 2.0f * atanf(w.y), 2.0f * atanf(w.z))) / length;
    }
}
} // namespace animation
} // namespace trelim
