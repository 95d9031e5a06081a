/*
 * Checks humanoid clip evaluation on a synthetic clip whose curves are simple functions of time,
 * so every expected pose, velocity and foot speed can be worked out by hand. HumanClip builds the
 * clip with its muscle constant, working memory and sample buffer, and its Evaluate runs the
 * previous-time pass, the curve sampling and the muscle pass in that order, handing the same
 * memory to all three. The tests feed it steps in normalized time and change options directly on
 * the constant between evaluations.
 */
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include "AnimationCore/AnimationTestSupport.h"
#include "Runtime/Animation/Core/ClipMuscleEvaluation.h"
#include "Runtime/Animation/Core/FastMath.h"
#include "Runtime/Animation/Core/MuscleTable.h"

using namespace AnimationTest;
using namespace trelim;
using namespace trelim::animation;

namespace
{
// A 2 s humanoid clip sampled at 10 frames per second: the root at height 1 moving 1 unit/s
// along z and yawing 0.5 rad/s, muscle 0 rising from 0 to 1, the left foot still below the root
// and the right one sliding forward 0.1 units/s; with `motion`, motion curves moving 2 units/s.
struct HumanClip
{
    // The clip, constant, memory and value buffer below are all created from this allocator and
    // held as raw pointers, so they are usable only while the fixture lives.
    memory::ChainedAllocator allocator{65536};
    ClipMuscleConstant* constant;
    ClipMemory* memory;
    ClipOutput* values;

    explicit HumanClip(bool motion = false)
    {
        // Both ends are sampled: frames 0 to 20 at 10 per second cover 0 s to 2 s, matching the
        // stop time set below.
        const int frames = 21;
        const uint32_t curves = motion ? 11 : 10;
        std::vector<float> samples;
        for (int f = 0; f < frames; ++f)
        {
            const float t = (float)f / 10.0f;
            // One row holds one value per curve. The second and third values are the sine and
            // cosine of half the yaw, which is 0.5 * t, hence the 0.25. The last value is the
            // motion curve, dropped by the insert below when only 10 curves are wanted.
            const float row[11] = {t, sinf(0.25f * t), cosf(0.25f * t), 1.0f, 0.5f * t, -0.1f, -0.9f, 0.1f, -0.9f, 0.1f * t, 2.0f * t};
            samples.insert(samples.end(), row, row + curves);
        }
        Clip* clip = MakeClip(allocator, {}, 0, frames, curves, 10.0f, 0.0f, samples, {});
        constant = CreateClipMuscleConstant(clip, allocator);
        constant->m_StartTime = 0.0f;
        constant->m_StopTime = 2.0f;
        constant->m_LoopTime = true;
        int32_t* index = constant->m_IndexArray;
        // Maps muscle curve slots to columns of the row above. A transform takes seven slots,
        // position xyz then quaternion xyzw, so +2 is z, +4 and +6 are the y and w of the
        // rotation, and the second foot goal starts 7 slots after the first.
        index[kRootCurveStart + 2] = 0;
        index[kRootCurveStart + 4] = 1;
        index[kRootCurveStart + 6] = 2;
        index[kRootCurveStart + 1] = 3;
        index[kBodyMuscleCurveStart + 0] = 4;
        index[kGoalCurveStart + 0] = 5;
        index[kGoalCurveStart + 1] = 6;
        index[kGoalCurveStart + 7 + 0] = 7;
        index[kGoalCurveStart + 7 + 1] = 8;
        index[kGoalCurveStart + 7 + 2] = 9;
        if (motion)
            index[kMotionCurveStart + 2] = 10;
        // Both calls get nothing but the constant, so the times and the index map have to be
        // filled in before them.
        InitClipMuscleDeltaValues(*constant);
        InitClipMuscleDeltaPose(*constant);
        memory = CreateClipMemory(*clip, allocator);
        values = CreateClipOutput(*clip, allocator);
    }

    // The playable's order: the previous time, the clip sampled at the current time, the clip.
    void Evaluate(const ClipMuscleInput& input, MotionOutput& output, human::HumanPose& pose)
    {
        EvaluateClipMusclePrevTime(*constant, input, output, *memory);
        float n, cycle;
        ClipInput at;
        // Turns the normalized input time into clip seconds for the sampler: 0.55 becomes 1.1 s
        // here. The normalized time and cycle it also returns are not needed.
        at.time = ComputeClipTime(input.m_Time, constant->m_StartTime, constant->m_StopTime, constant->m_CycleOffset + input.m_CycleOffset,
                                  constant->m_LoopTime, input.m_Speed, n, cycle, input.m_Time < 0.0f);
        EvaluateClip(*constant->m_Clip, at, *memory, *values);
        EvaluateClipMuscle(*constant, input, values->values, output, pose, *memory);
    }
};

// Times are fractions of the 2 s clip, so a step from 0.45 to 0.55 spans 0.2 s. Fields not set
// here keep their defaults.
ClipMuscleInput Step(float from, float to)
{
    ClipMuscleInput input;
    input.m_PreviousTime = from;
    input.m_Time = to;
    return input;
}

// Rotation about y by an angle in radians. Tests compare through the absolute dot product, because
// q and -q are the same rotation.
Quaternionf Yaw(float angle) { return Quaternionf(0.0f, sinf(0.5f * angle), 0.0f, cosf(0.5f * angle)); }

TEST(ClipMuscleEvaluation, TheRootReducesToItsYawAndTheDeltaIsMeasuredInThePreviousMotionFrame)
{
    HumanClip clip;
    MotionOutput output;
    human::HumanPose pose;
    clip.Evaluate(Step(0.45f, 0.55f), output, pose); // 0.9 s to 1.1 s
    EXPECT_NEAR(output.m_MotionX.t.z, 1.1f, 1e-5f);
    EXPECT_NEAR(output.m_MotionX.t.y, 0.0f, 1e-5f) << "the start height is kept in the pose";
    EXPECT_NEAR(fabsf(Dot(Quaternionf(output.m_MotionX.q), Yaw(0.55f))), 1.0f, 1e-5f);
    EXPECT_NEAR(pose.m_RootX.t.y, 1.0f, 1e-5f);
    EXPECT_NEAR(pose.m_RootX.q.w, 1.0f, 1e-5f) << "the root is the motion transform's own";
    EXPECT_NEAR(output.m_DeltaTime, 0.2f, 1e-6f);
    // The root moves 0.2 along world z during the step, but had already yawed 0.5 * 0.9 = 0.45 rad
    // at its start, so the expected delta is turned back by that angle.
    const Vector3f expected = RotateVectorByQuat(Conjugate(Yaw(0.45f)), Vector3f(0.0f, 0.0f, 0.2f));
    EXPECT_LT(Magnitude(Vector3f(MotionOutputGetDeltaPosition(&output)) - expected), 1e-4f);
    EXPECT_NEAR(output.m_AngularVelocity.y, 0.5f, 1e-3f);
    EXPECT_EQ(output.m_FeetPivotWeight, 1.0f);
    // Foot speeds: each foot's movement over the step where the clip puts it (root then goal).
    const auto foot = [](float t, float x, float slide) {
        return Vector3f(0.0f, 1.0f, t) + RotateVectorByQuat(Yaw(0.5f * t), Vector3f(x, -0.9f, slide * t));
    };
    EXPECT_NEAR(output.m_LeftFootSpeedT, Magnitude(foot(1.1f, -0.1f, 0.0f) - foot(0.9f, -0.1f, 0.0f)) / 0.2f, 1e-3f);
    EXPECT_NEAR(output.m_RightFootSpeedT, Magnitude(foot(1.1f, 0.1f, 0.1f) - foot(0.9f, 0.1f, 0.1f)) / 0.2f, 1e-3f);
    EXPECT_NEAR(output.m_LeftFootSpeedQ, 0.5f, 1e-3f) << "the feet turn with the root";

    // Target matching: index 0 at time 1 is the stop motion seen from the current one.
    ClipMuscleInput target = Step(0.2f, 0.25f);
    target.m_TargetIndex = 0;
    target.m_TargetTime = 1.0f;
    clip.Evaluate(target, output, pose);
    // The current time is 0.5 s with z 0.5 and yaw 0.25; the stop is 2 s with z 2 and yaw 1. The
    // difference is 1.5 units and 0.75 rad, seen in the current frame.
    const Vector3f t = RotateVectorByQuat(Conjugate(Yaw(0.25f)), Vector3f(0.0f, 0.0f, 1.5f));
    EXPECT_LT(Magnitude(Vector3f(output.m_TargetX.t) - t), 1e-4f);
    EXPECT_NEAR(fabsf(Dot(Quaternionf(output.m_TargetX.q), Yaw(0.75f))), 1.0f, 1e-5f);

    // No time passed without a loop: no delta, no step length, still feet.
    clip.constant->m_LoopTime = false;
    clip.Evaluate(Step(0.3f, 0.3f), output, pose);
    EXPECT_EQ(output.m_DeltaTime, 0.0f);
    EXPECT_EQ(output.m_LinearVelocity.z, 0.0f);
    EXPECT_EQ(output.m_LeftFootSpeedT + output.m_RightFootSpeedT + output.m_LeftFootSpeedQ + output.m_RightFootSpeedQ, 0.0f);
}

TEST(ClipMuscleEvaluation, TheLoopPoseCancelsAMuscleRisingOverTheCycle)
{
    HumanClip clip;
    clip.constant->m_LoopBlend = true;
    MotionOutput output;
    human::HumanPose pose;
    for (float time : {0.1f, 0.37f, 0.8f, 1.6f})
    {
        clip.Evaluate(Step(time - 0.05f, time), output, pose);
        // The muscle equals the normalized time, for example 0.5 * 0.74 s = 0.37 at time 0.37, and
        // gains 1 over the cycle. Taking away that gain in proportion to the time leaves 0
        // everywhere.
        EXPECT_NEAR(pose.m_DoFArray[0], 0.0f, 1e-5f) << time;
    }
    clip.constant->m_LoopBlend = false;
    clip.Evaluate(Step(0.32f, 0.37f), output, pose);
    EXPECT_NEAR(pose.m_DoFArray[0], 0.37f, 1e-5f) << "without the loop pose the muscle is as sampled";
}

TEST(ClipMuscleEvaluation, MirrorNegatesSidewaysMotionAndSwapsTheFeet)
{
    HumanClip clip;
    MotionOutput plain, mirrored;
    human::HumanPose a, b;
    ClipMuscleInput input = Step(0.45f, 0.55f);
    clip.Evaluate(input, plain, a);
    input.m_Mirror = true;
    clip.Evaluate(input, mirrored, b);
    EXPECT_FLOAT_EQ(mirrored.m_LinearVelocity.x, -plain.m_LinearVelocity.x);
    EXPECT_FLOAT_EQ(mirrored.m_LinearVelocity.z, plain.m_LinearVelocity.z);
    EXPECT_FLOAT_EQ(mirrored.m_AngularVelocity.y, -plain.m_AngularVelocity.y);
    EXPECT_FLOAT_EQ(mirrored.m_LeftFootSpeedT, plain.m_RightFootSpeedT);
    EXPECT_FLOAT_EQ(mirrored.m_RightFootSpeedT, plain.m_LeftFootSpeedT);
    // Mirroring must leave the motion transform untouched to the last bit; only the velocities,
    // foot speeds and pose change.
    EXPECT_EQ(memcmp(&mirrored.m_MotionX, &plain.m_MotionX, sizeof(math::trsX)), 0);
    EXPECT_FLOAT_EQ(b.m_GoalArray[0].m_X.t.x, -a.m_GoalArray[1].m_X.t.x) << "the pose is mirrored too";
}

TEST(ClipMuscleEvaluation, MotionCurvesIgnoreTheRootMotionOptions)
{
    MotionOutput first, other;
    human::HumanPose a, b;
    HumanClip clip(true);
    // Seeded with a value evaluation would not produce by itself: the first test gets 1 from a
    // clip without motion curves, while here 0.3 has to survive.
    first.m_FeetPivotWeight = other.m_FeetPivotWeight = 0.3f;
    clip.Evaluate(Step(0.45f, 0.55f), first, a);
    // The options are changed in place on the constant already evaluated once, so the two results
    // differ in nothing but these settings.
    ClipMuscleConstant& c = *clip.constant;
    c.m_KeepOriginalOrientation = c.m_KeepOriginalPositionXZ = c.m_LoopBlendOrientation = c.m_LoopBlendPositionY = true;
    c.m_LoopBlendPositionXZ = c.m_HeightFromFeet = true;
    c.m_KeepOriginalPositionY = false;
    c.m_Level = 3.0f;
    c.m_OrientationOffsetY = 45.0f;
    clip.Evaluate(Step(0.45f, 0.55f), other, b);
    EXPECT_EQ(memcmp(&first.m_MotionX, &other.m_MotionX, sizeof(math::trsX)), 0);
    EXPECT_EQ(memcmp(&first.m_LinearVelocity, &other.m_LinearVelocity, sizeof(math::_float3)), 0);
    // The motion curve is 2 * t, while the root curve would give 1 unit/s, so the value shows
    // which of the two drove the result.
    EXPECT_NEAR(first.m_LinearVelocity.z, 2.0f, 1e-4f) << "the motion curves' own speed";
    EXPECT_EQ(other.m_FeetPivotWeight, 0.3f);
    EXPECT_EQ(memcmp(&a.m_RootX, &b.m_RootX, sizeof(math::trsX)), 0);

    // Without motion curves the same options act: the height from the feet lowers the motion.
    HumanClip rootOnly;
    rootOnly.constant->m_HeightFromFeet = true;
    rootOnly.constant->m_KeepOriginalPositionY = false;
    MotionOutput output;
    rootOnly.Evaluate(Step(0.45f, 0.55f), output, a);
    EXPECT_NEAR(output.m_MotionX.t.y, 0.1f, 1e-5f) << "the feet lie 0.9 below the root at height 1";
}
} // namespace

namespace
{
TEST(ClipMuscleEvaluation, StepsToHugeOrInfiniteTimesStayBounded)
{
    // Stored or scripted times may be anything: the whole cycles a step spans are bounded, so the
    // cycle compositions neither overflow nor run for billions of steps.
    EXPECT_EQ(WholeCycles(1e30f), 1000);
    // Converting an infinite, NaN or too large float to an integer is undefined in C++, so such
    // inputs need handling before the cast. Ordinary counts such as -3 pass through unchanged.
    EXPECT_EQ(WholeCycles(-INFINITY), -1000);
    EXPECT_EQ(WholeCycles(NAN), 0);
    EXPECT_EQ(WholeCycles(-3.0f), -3);
    HumanClip clip;
    clip.constant->m_LoopBlend = true;
    for (float time : {1e9f, INFINITY, -1e9f})
    {
        MotionOutput output;
        human::HumanPose pose;
        ClipMuscleInput input = Step(0.25f, time);
        // The target lies in the opposite direction, so each pass exercises large cycle counts of
        // both signs.
        input.m_TargetTime = -time;
        clip.Evaluate(input, output, pose);
        EXPECT_TRUE(isfinite(output.m_MotionX.t.z) && isfinite(output.m_LinearVelocity.x)) << time;
        // The root motion delta is also computed by a direct call, reusing the output and memory
        // left by the evaluation above.
        EvaluateClipRootMotionDeltaX(*clip.constant, input, output, *clip.memory);
        EXPECT_TRUE(isfinite(output.m_MotionX.t.z)) << time;
    }
}
} // namespace
