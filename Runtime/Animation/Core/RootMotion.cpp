/*
 * Derives root motion from a muscle clip: the transform moved between two times, the clip's
 * average speed, and skeleton values with that motion taken out. EvaluateClipRootMotionDeltaX maps
 * previous and current time into the clip, samples the motion curves or else the root curves, and
 * lets ClipStepDelta join the samples across loop ends. Curves that a clip lacks fall back to
 * identity, and the transforms built here have unit scale, so they can be combined by rotation and
 * translation alone. ComputeRootMotion then uses the start, stop and current transforms in
 * MotionOutput, so it has to run after they are filled in.
 */
#include "Runtime/Animation/Core/RootMotion.h"

#include <math.h>

#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/FastMath.h"
#include "Runtime/Animation/Core/MuscleTable.h"
#include "Runtime/Animation/Core/ValueMoves.h"

namespace trelim
{
namespace animation
{
namespace
{
const float kPi = 3.14159265f;

math::trsX Rigid(const Vector3f& t, const Quaternionf& q) { return math::trsX(t, q, Vector3f(1.0f, 1.0f, 1.0f)); }

math::trsX FromValues(const float* v)
{
    // Curves are evaluated per component, so the quaternion need not have unit length until
    // normalised here. The later inverses use the conjugate and depend on it.
    return Rigid(Vector3f(v[0], v[1], v[2]), math::normalize(Quaternionf(v[3], v[4], v[5], v[6])));
}

math::trsX SampleX(const ClipMuscleConstant& constant, ClipMemory& memory, float time, int first)
{
    // An absent curve keeps its identity component: a clip with just a height curve gives (0,y,0)
    // and no turn.
    float values[7] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    ClipInput input;
    input.time = time;
    for (int i = 0; i < 7; ++i)
    {
        const int32_t index = constant.m_IndexArray[first + i];
        if (index >= 0 && !constant.m_Clip.IsNull())
            values[i] = EvaluateClipAtIndex(*constant.m_Clip, input, memory, (uint32_t)index);
    }
    return FromValues(values);
}

math::trsX DeltaX(const ClipMuscleConstant& constant, int first, bool stop)
{
    float values[7] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 7; ++i)
    {
        const int32_t index = constant.m_IndexArray[first + i];
        // The stored start and stop values have their own count, so an index beyond it falls back
        // to identity like an absent curve.
        if (index >= 0 && (uint32_t)index < constant.m_ValueArrayDeltaCount)
            values[i] = stop ? constant.m_ValueArrayDelta[index].m_Stop : constant.m_ValueArrayDelta[index].m_Start;
    }
    return FromValues(values);
}

// Keeps the turn about the vertical axis and drops the tilt: (0.5,0.5,0.5,0.5) becomes
// (0,0.707,0,0.707), a 90 degree yaw. Translation is untouched.
math::trsX Yaw(const math::trsX& x) { return Rigid(x.t, math::normalize(Quaternionf(0.0f, x.q.y, 0.0f, x.q.w))); }

// Dividing by w gives q and -q the same angle; y equal to w gives 2 * atan(1), a quarter turn.
// Meant for rotations about the vertical axis.
float YawAngle(const Quaternionf& q) { return 2.0f * atanf(q.y / q.w); }

// The offset angle wrapped into [-180, 180] degrees, about the vertical axis.
Quaternionf OrientationOffset(float degrees)
{
    // The sign is taken off, the size wrapped, and the sign put back. For 270 degrees m is 7.854,
    // one full turn comes off, and subtracting pi leaves -1.571, which is -90 degrees; -270 gives
    // +90.
    const float a = degrees * 0.0174532924f;
    const float m = fabsf(a) + kPi;
    const float wrapped = (signbit(a) ? -1.0f : 1.0f) * (m - 2.0f * kPi * truncf(m / (2.0f * kPi)) - kPi);
    return Quaternionf(0.0f, sinf(0.5f * wrapped), 0.0f, cosf(0.5f * wrapped));
}

// Scales the quaternion to w = 1, so an axis can be dropped by zeroing its component before
// normalising again. A w near zero is replaced to keep the division finite, as at a half turn.
Vector3f Tangent(const Quaternionf& q)
{
    const float w = fabsf(q.w) < 1e-6f ? 1e-6f : q.w;
    return Vector3f(q.x / w, q.y / w, q.z / w);
}

float CycleOffset(const ClipMuscleConstant& constant, const ClipMuscleInput& input) { return constant.m_CycleOffset + input.m_CycleOffset; }

float ClipTime(const ClipMuscleConstant& constant, const ClipMuscleInput& input, float normalizedTime, float& cycle)
{
    float normalized;
    // The normalised time is dropped here; callers need the clip time and the cycle count.
    return ComputeClipTime(normalizedTime, constant.m_StartTime, constant.m_StopTime, CycleOffset(constant, input),
                           constant.m_LoopTime, input.m_Speed, normalized, cycle, input.m_Time < 0.0f);
}
} // namespace

float ComputeClipTime(float normalizedTime, float startTime, float stopTime, float cycleOffset, bool loop, float speed,
                      float& normalizedTimeOut, float& cycle, bool timeIsNegative)
{
    // Without looping the time is held at the ends and the cycle offset has no effect on it,
    // though cycle is still written.
    const float clamped = normalizedTime < 0.0f ? 0.0f : (normalizedTime > 1.0f ? 1.0f : normalizedTime);
    // Whole part and fraction both carry the sign of the sum. Time 2.25 with offset 0.5 gives
    // cycle 2 and fraction 0.75; in a clip from 1 to 3 that is time 2.5.
    const float f = modff(normalizedTime + cycleOffset, &cycle);
    float n = loop ? f : clamped;
    // The fraction of a negative time is negative or zero, so adding 1 brings it back into the
    // clip: -0.25 becomes 0.75.
    if (loop && timeIsNegative)
        n = 1.0f + f;
    // Backward playback mirrors the position, so a growing time runs from stop to start. The sign
    // bit makes a speed of -0.0 count as backward too.
    if (signbit(speed))
        n = 1.0f - n;
    normalizedTimeOut = n;
    return startTime + n * (stopTime - startTime);
}

math::trsX EvaluateMotion(const ClipMuscleConstant& constant, ClipMemory& memory, float time)
{
    return SampleX(constant, memory, time, kMotionCurveStart);
}

math::trsX EvaluateRoot(const ClipMuscleConstant& constant, ClipMemory& memory, float time)
{
    return SampleX(constant, memory, time, kRootCurveStart);
}

math::trsX EvaluateGoal(const ClipMuscleConstant& constant, ClipMemory& memory, float time, int goal)
{
    // Each goal takes seven consecutive curves, so goal 1 starts seven entries after goal 0.
    return SampleX(constant, memory, time, kGoalCurveStart + 7 * goal);
}

// These four read stored end values, so they need no clip memory and cost no curve evaluation.
math::trsX GetMotionStartX(const ClipMuscleConstant& constant) { return DeltaX(constant, kMotionCurveStart, false); }
math::trsX GetMotionStopX(const ClipMuscleConstant& constant) { return DeltaX(constant, kMotionCurveStart, true); }
math::trsX GetRootStartX(const ClipMuscleConstant& constant) { return DeltaX(constant, kRootCurveStart, false); }
math::trsX GetRootStopX(const ClipMuscleConstant& constant) { return DeltaX(constant, kRootCurveStart, true); }

math::trsX RigidMul(const math::trsX& a, const math::trsX& b)
{
    // Places b in a's frame. Any scale on the inputs is ignored and the result has unit scale.
    return Rigid(Vector3f(a.t) + RotateVectorByQuat(a.q, b.t), a.q * b.q);
}

math::trsX RigidInvMul(const math::trsX& a, const math::trsX& b)
{
    // The conjugate is the inverse only for a unit quaternion, so a must be normalised.
    const Quaternionf inverse = Conjugate(a.q);
    return Rigid(RotateVectorByQuat(inverse, Vector3f(b.t) - Vector3f(a.t)), inverse * b.q);
}

math::trsX RigidMulInv(const math::trsX& a, const math::trsX& b)
{
    // Gives the transform that, multiplied by b, yields a again: the rotated b.t is subtracted so
    // that it cancels in that product.
    const Quaternionf q = a.q * Conjugate(b.q);
    return Rigid(Vector3f(a.t) - RotateVectorByQuat(q, b.t), q);
}

// The limit keeps the cast inside the range of int and bounds the loop in xformPow, even after a
// huge jump in time.
int WholeCycles(float difference)
{
    const float kLimit = 1000.0f;
    // A NaN is unequal to itself; it would pass both comparisons below and reach the cast.
    if (!(difference == difference))
        return 0;
    return (int)(difference < -kLimit ? -kLimit : (difference > kLimit ? kLimit : difference));
}

math::trsX xformPow(const math::trsX& x, int n)
{
    math::trsX result = Rigid(Vector3f(0.0f, 0.0f, 0.0f), Quaternionf::identity());
    // The product is built one factor at a time, so the cost grows with n. Zero or a negative n
    // gives identity.
    for (int i = 0; i < n; ++i)
        result = RigidMul(result, x);
    return result;
}

math::trsX GetDeltaX(const math::trsX& cur, const math::trsX& prev, const math::trsX& start, const math::trsX& stop, int cycles)
{
    // Within one cycle both samples lie on the same run of the clip, so start and stop do not
    // matter.
    if (cycles <= 0)
        return RigidInvMul(prev, cur);
    // cur moved forward by whole cycles of the clip's own motion.
    const math::trsX fromStart = RigidInvMul(start, cur);
    // One wrap needs just the way from start to cur; further wraps put whole clip motions in
    // front. Along one axis with start 0, stop 2, prev 1.8 and cur 0.3, one cycle gives 2 + 0.3 -
    // 1.8 = 0.5, and two give 2.5.
    math::trsX moved = cycles == 1 ? fromStart : RigidMul(xformPow(RigidInvMul(start, stop), cycles - 1), fromStart);
    return RigidInvMul(prev, RigidMul(stop, moved));
}

void ApplyRootMotionOptions(const ClipMuscleConstant& constant, math::trsX& start, math::trsX& stop, math::trsX& prev,
                            math::trsX& cur)
{
    // Yaw comes off all four before anything is compared, so tilt in the root curves cannot leak
    // into the offsets below.
    start = Yaw(start);
    stop = Yaw(stop);
    prev = Yaw(prev);
    cur = Yaw(cur);
    // A copy, because the loop rewrites start first and the other three still need its original
    // values.
    const math::trsX s = start;
    Vector3f offset(0.0f, constant.m_Level, 0.0f);
    // Subtracting the start height puts the start at m_Level: a start at 0.9 with level 0 ends at
    // 0, and the other samples move down by the same 0.9.
    if (constant.m_KeepOriginalPositionY)
        offset.y = constant.m_Level - s.t.y;
    if (constant.m_KeepOriginalPositionXZ)
    {
        offset.x = -s.t.x;
        offset.z = -s.t.z;
    }
    Quaternionf rotation = OrientationOffset(constant.m_OrientationOffsetY);
    // Takes out the start's yaw, so the start ends up facing exactly the orientation offset.
    if (constant.m_KeepOriginalOrientation)
        rotation = rotation * Conjugate(s.q);
    for (math::trsX* x : {&start, &stop, &prev, &cur})
    {
        // A part set to the start's value is equal in all four transforms, so it adds nothing to
        // the step's delta. The offsets come afterwards and shift all four alike.
        if (constant.m_LoopBlendOrientation)
            x->q = s.q;
        if (constant.m_LoopBlendPositionY)
            x->t.y = s.t.y;
        if (constant.m_LoopBlendPositionXZ)
        {
            x->t.x = s.t.x;
            x->t.z = s.t.z;
        }
        x->t = Vector3f(x->t) + offset;
        x->q = rotation * x->q;
    }
}

void EvaluateClipMusclePrevTime(const ClipMuscleConstant& constant, const ClipMuscleInput& input, MotionOutput& output,
                                ClipMemory& memory)
{
    float cycle;
    // Uses the same time mapping as the delta evaluation, so both sample the same point for the
    // previous time.
    const float time = ClipTime(constant, input, input.m_PreviousTime, cycle);
    output.m_PrevMotionX = HasMotionCurves(constant) ? EvaluateMotion(constant, memory, time) : math::trsX();
    output.m_PrevRootX = EvaluateRoot(constant, memory, time);
    output.m_PrevLeftFootX = EvaluateGoal(constant, memory, time, 0);
    output.m_PrevRightFootX = EvaluateGoal(constant, memory, time, 1);
}

void EvaluateClipRootMotionDeltaX(const ClipMuscleConstant& constant, const ClipMuscleInput& input, MotionOutput& output,
                                  ClipMemory& memory)
{
    // Cleared before the early return, so a clip with neither kind of curve reports no motion
    // instead of the last step's. The start and stop transforms and the delta time are not reset.
    output.m_LinearVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    output.m_AngularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    output.m_MotionX = math::trsX();
    const bool motionCurves = HasMotionCurves(constant);
    const bool rootCurves = HasRootCurves(constant);
    if (!motionCurves && !rootCurves)
        return;

    float prevCycle, curCycle;
    const float prevTime = ClipTime(constant, input, input.m_PreviousTime, prevCycle);
    const float curTime = ClipTime(constant, input, input.m_Time, curCycle);
    math::trsX start, stop, prev, cur;
    // Motion curves take precedence and are used as sampled; the root options apply to the root
    // curves in the other branch.
    if (motionCurves)
    {
        start = GetMotionStartX(constant);
        stop = GetMotionStopX(constant);
        prev = EvaluateMotion(constant, memory, prevTime);
        cur = EvaluateMotion(constant, memory, curTime);
    }
    else
    {
        start = GetRootStartX(constant);
        stop = GetRootStopX(constant);
        prev = EvaluateRoot(constant, memory, prevTime);
        cur = EvaluateRoot(constant, memory, curTime);
        ApplyRootMotionOptions(constant, start, stop, prev, cur);
    }
    output.m_MotionStartX = start;
    output.m_MotionStopX = stop;
    output.m_MotionX = cur;

    // Set before the call below, which gets the step's duration through output or not at all.
    output.m_DeltaTime = ClipStepDeltaTime(constant, input);
    MotionOutputSetDeltaTransform(&output, ClipStepDelta(constant, input, cur, prev, start, stop, curCycle, prevCycle, rootCurves));
}

math::trsX ClipStepDelta(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const math::trsX& cur, const math::trsX& prev,
                         math::trsX start, math::trsX stop, float curCycle, float prevCycle, bool rootOptions)
{
    math::trsX delta;
    if (constant.m_LoopTime)
    {
        // The difference counts the wraps between the samples: with no offset, going from 0.9 to
        // 1.2 gives cycles 0 and 1, so one. The count is negative when time runs back.
        const int cycles = WholeCycles(curCycle - prevCycle);
        // Playing backwards, the cycle runs from stop to start.
        if ((cycles < 0) != (bool)signbit(input.m_Speed))
            std::swap(start, stop);
        // The sign has done its work in choosing start and stop, and GetDeltaX expects a count.
        // With zero cycles it ignores both, so a swap then has no effect.
        delta = GetDeltaX(cur, prev, start, stop, cycles < 0 ? -cycles : cycles);
    }
    else
    {
        // Equal times give an exact identity rather than the rounding left by multiplying a
        // transform with its inverse.
        delta = input.m_PreviousTime != input.m_Time ? RigidInvMul(prev, cur) : math::trsX();
    }

    if (rootOptions)
    {
        // The step is reduced to yaw and then stripped of the blended parts. A 90 degree yaw has
        // tangent 1 and comes back as (0,0.707,0,0.707) after normalising; with y zeroed as well,
        // the result is no turn.
        Vector3f v = Tangent(delta.q);
        v.x = 0.0f;
        v.z = 0.0f;
        if (constant.m_LoopBlendPositionY)
            delta.t.y = 0.0f;
        if (constant.m_LoopBlendPositionXZ)
        {
            delta.t.x = 0.0f;
            delta.t.z = 0.0f;
        }
        if (constant.m_LoopBlendOrientation)
            v.y = 0.0f;
        delta.q = math::normalize(Quaternionf(v.x, v.y, v.z, 1.0f));
    }
    return delta;
}

float ClipStepDeltaTime(const ClipMuscleConstant& constant, const ClipMuscleInput& input)
{
    // Converts normalised time to seconds: from 0.25 to 0.5 in a 2 second clip at speed 2 is 0.25
    // * 2 / 2 = 0.25. Dividing by the size of the speed leaves the sign to the direction of time.
    return input.m_Speed != 0.0f ? (input.m_Time - input.m_PreviousTime) * (constant.m_StopTime - constant.m_StartTime) / fabsf(input.m_Speed)
                                 : 0.0f;
}


void InitClipMuscleAverageSpeed(ClipMuscleConstant& constant, int sampleCount)
{
    // Returning here keeps the speeds already stored in the constant.
    if (sampleCount <= 0 || constant.m_Clip.IsNull())
        return;
    memory::TrelimAllocator allocator(kMemAnimation);
    ClipMemory* memory = CreateClipMemory(*constant.m_Clip, allocator);
    // sampleCount steps need one sample more, which is why the loop below includes its upper
    // bound.
    const float dt = (constant.m_StopTime - constant.m_StartTime) / (float)sampleCount;
    const bool motionCurves = HasMotionCurves(constant);
    Quaternionf offset = OrientationOffset(constant.m_OrientationOffsetY);
    // Reads m_StartX, which must be set before this runs; the blend branch in the loop uses it
    // too.
    if (constant.m_KeepOriginalOrientation)
        offset = offset * Conjugate(constant.m_StartX.q);

    Vector3f sumV(0.0f, 0.0f, 0.0f);
    float sumA = 0.0f;
    math::trsX previous;
    for (int i = 0; i <= sampleCount; ++i)
    {
        const float time = constant.m_StartTime + (float)i * dt;
        math::trsX m;
        if (motionCurves)
        {
            m = EvaluateMotion(constant, *memory, time);
        }
        else
        {
            math::trsX x = EvaluateRoot(constant, *memory, time);
            if (constant.m_LoopBlendOrientation)
                x.q = constant.m_StartX.q;
            m = Rigid(x.t, offset * math::normalize(Quaternionf(0.0f, x.q.y, 0.0f, x.q.w)));
        }
        // Mirrors left and right: a sample at (1,0,2) with a yaw of 30 degrees becomes (-1,0,2)
        // with -30.
        if (constant.m_Mirror)
        {
            m.t.x = -m.t.x;
            m.q.y = -m.q.y;
            m.q.z = -m.q.z;
        }
        // The first sample has nothing before it. A clip of zero length skips all steps, so both
        // averages come out as zero.
        if (i > 0 && dt != 0.0f)
        {
            // Movement is measured in the previous sample's own frame, so a walk in a circle
            // averages to its forward speed instead of cancelling out.
            const math::trsX delta = RigidInvMul(previous, m);
            sumV = sumV + Vector3f(delta.t) / dt;
            sumA += YawAngle(delta.q) / dt;
        }
        previous = m;
    }
    // Sum of speeds over the number of steps: 10 steps of 0.2 seconds, each moving 0.3, average to
    // 1.5 per second.
    sumV = sumV / (float)sampleCount;
    if (constant.m_LoopBlendPositionY)
        sumV.y = 0.0f;
    if (constant.m_LoopBlendPositionXZ)
    {
        sumV.x = 0.0f;
        sumV.z = 0.0f;
    }
    constant.m_AverageSpeed = sumV;
    constant.m_AverageAngularSpeed = sumA / (float)sampleCount;
    // Has to go back to the allocator that created it, before that goes out of scope.
    DestroyClipMemory(memory, allocator);
}
namespace
{
// The root-motion skeleton's node of the avatar's root-motion bone, -1 when the chain lacks it or
// its records do not fit one another.
int RootMotionChainNode(const AvatarConstant& avatar)
{
    if (avatar.m_RootMotionBoneIndex < 0 || avatar.m_RootMotionSkeleton.IsNull() || avatar.m_RootMotionSkeletonPose.IsNull() ||
        avatar.m_RootMotionSkeletonIndexArray.IsNull() || avatar.m_AvatarSkeleton.IsNull())
        return -1;
    const skeleton::Skeleton& chain = *avatar.m_RootMotionSkeleton;
    // Lets the caller index both arrays by chain node without further checks.
    if (avatar.m_RootMotionSkeletonIndexCount < chain.m_Count || avatar.m_RootMotionSkeletonPose->m_Count < chain.m_Count)
        return -1;
    // The test comes before the decrement, so the unsigned counter reaches node 0 and stops
    // without wrapping. Should several nodes match, the highest is returned.
    for (uint32_t n = chain.m_Count; n-- > 0;)
        if (avatar.m_RootMotionSkeletonIndexArray[n] == avatar.m_RootMotionBoneIndex)
            return (int)n;
    return -1;
}
} // namespace

// Rewrites values in place, so it must run once per evaluated set: a second run would take the
// motion out of the bone again.
void AdjustPoseForMotion(const AvatarConstant& avatar, const SkeletonTQSMap* map, const math::trsX& motionX, ValueArray& values,
                         skeleton::SkeletonPose& pose, skeleton::SkeletonPose& workPose)
{
    const int bone = RootMotionChainNode(avatar);
    if (bone < 0 || map == nullptr)
        return;
    const skeleton::Skeleton& chain = *avatar.m_RootMotionSkeleton;
    const skeleton::SkeletonPose& reference = *avatar.m_RootMotionSkeletonPose;
    const int32_t* toAvatar = avatar.m_RootMotionSkeletonIndexArray.Get();
    const uint32_t avatarNodes = avatar.m_AvatarSkeleton->m_Count;
    // Both poses are indexed by chain node, so too small a buffer ends the call before values is
    // touched.
    if (pose.m_Count < chain.m_Count || workPose.m_Count < chain.m_Count)
        return;
    // The branch from the root down to the bone, parents first (a chain's parents come before it).
    int branch[64];
    int depth = 0;
    for (int n = bone; n != -1 && depth < 64; n = chain.m_Node[n].m_ParentId)
        branch[depth++] = n;
    // The walk must have ended at node 0. A branch deeper than the array stops early, fails this
    // test and leaves values as they were.
    if (branch[depth - 1] != 0)
        return;
    // The branch was stored from the bone upwards, so counting down visits parents first and their
    // global transform is ready when a child needs it.
    for (int d = depth; d-- > 0;)
    {
        const int n = branch[d];
        const int32_t m = toAvatar[n];
        // The reference pose fills in whatever the values do not supply, such as a node with no
        // avatar counterpart or a missing channel.
        pose.m_X[n] = reference.m_X[n];
        if (m >= 0 && (uint32_t)m < avatarNodes)
        {
            const SkeletonTQSMap& at = map[m];
            if (at.m_TIndex != -1)
                pose.m_X[n].t = math::_float3(values.m_PositionValues[at.m_TIndex]);
            if (at.m_QIndex != -1)
                pose.m_X[n].q = math::_float4(values.m_QuaternionValues[at.m_QIndex]);
            if (at.m_SIndex != -1)
                pose.m_X[n].s = math::_float3(values.m_ScaleValues[at.m_SIndex]);
        }
        const int parent = chain.m_Node[n].m_ParentId;
        workPose.m_X[n] = parent == -1 ? pose.m_X[n] : math::mul(workPose.m_X[parent], pose.m_X[n]);
    }
    // The bone keeps its global pose while the root moves to the motion transform.
    const math::trsX boneGlobal = workPose.m_X[bone];
    workPose.m_X[0] = motionX;
    // Covers the nodes strictly between root and bone: with depth 4, d takes the values 2 and 1.
    // The root was just set and the bone is solved below.
    for (int d = depth - 1; d-- > 1;)
    {
        const int n = branch[d];
        workPose.m_X[n] = math::mul(workPose.m_X[chain.m_Node[n].m_ParentId], pose.m_X[n]);
    }
    // With the motion at z = 5 and the bone at z = 5.2, a bone directly under an unturned root
    // gets a local z of 0.2. If the bone is the root itself, there is no parent to solve against.
    if (bone > 0)
        pose.m_X[bone] = math::invMul(workPose.m_X[chain.m_Node[bone].m_ParentId], boneGlobal);
    // The motion has left the pose, so the root goes back to identity; leaving it in place would
    // count the movement twice.
    pose.m_X[0] = math::trsX();
    for (int d = depth; d-- > 0;)
    {
        const int n = branch[d];
        const int32_t m = toAvatar[n];
        // Nodes without a valid avatar counterpart are skipped, so their corrected transforms stay
        // in pose alone.
        if (m >= 0 && (uint32_t)m < avatarNodes)
            valuemoves::ValuesFromPoseNode(pose.m_X[n], map[m], values);
    }
}

void ComputeRootMotion(const AvatarConstant& avatar, const SkeletonTQSMap* map, const MotionOutput& motion, ValueArray& values,
                       ValueArray* startValues, ValueArray* stopValues, skeleton::SkeletonPose& pose,
                       skeleton::SkeletonPose& workPose, bool loop)
{
    if (loop && startValues != nullptr && stopValues != nullptr)
    {
        // Start and stop values are each taken relative to their own motion transform, which puts
        // them in the same root space as the current values.
        AdjustPoseForMotion(avatar, map, motion.m_MotionStartX, *startValues, pose, workPose);
        AdjustPoseForMotion(avatar, map, motion.m_MotionStopX, *stopValues, pose, workPose);
    }
    // Runs last, so the shared scratch poses end up holding the current sample rather than the
    // stop one.
    AdjustPoseForMotion(avatar, map, motion.m_MotionX, values, pose, workPose);
}
} // namespace animation
} // namespace trelim
