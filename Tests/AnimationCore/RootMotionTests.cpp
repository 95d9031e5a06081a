/*
 * Drives the root motion functions with a small clip whose answers can be worked out by hand.
 * RootClip builds 2 seconds of root curves, z moving 1 unit per second with an optional steady
 * yaw, and wires them into a ClipMuscleConstant that a test can alter before evaluating it. Times
 * handed to the evaluator are normalised, so a step of 0.1 is 0.2 s of clip and 0.2 units in z.
 * The time, power and delta functions are called directly, without a clip.
 */
#include <gtest/gtest.h>

#include <math.h>

#include "AnimationCore/AnimationTestSupport.h"
#include "Runtime/Animation/Core/RootMotion.h"

using namespace AnimationTest;
using namespace trelim;
using namespace trelim::animation;
using trelim::memory::ChainedAllocator;

namespace RootMotionTest
{
const float kHalfCircle = 3.14159265f;

// A 2 s clip of root curves only: z moving 1 unit/s, and optionally a yaw of `yawSpeed` rad/s,
// as dense samples at 10 frames per second (or only the two ends).
struct RootClip
{
    // The clip, its constant and the tests' ClipMemory come from this allocator, so they must not
    // be used after the RootClip is gone.
    ChainedAllocator allocator{16384};
    ClipMuscleConstant* constant;

    RootClip(float yawSpeed, bool endsOnly = false)
    {
        const int frames = endsOnly ? 2 : 21;
        const float rate = endsOnly ? 0.5f : 10.0f;
        const uint32_t curves = yawSpeed != 0.0f ? 3 : 1;
        std::vector<float> samples;
        for (int f = 0; f < frames; ++f)
        {
            const float t = (float)f / rate;
            samples.push_back(t);
            if (curves == 3)
            {
                // A yaw by angle a is the quaternion (0, sin(a / 2), 0, cos(a / 2)), with a =
                // yawSpeed * t; x and z stay 0 and get no curve.
                samples.push_back(sinf(0.5f * yawSpeed * t));
                samples.push_back(cosf(0.5f * yawSpeed * t));
            }
        }
        Clip* clip = MakeClip(allocator, {}, 0, frames, curves, rate, 0.0f, samples, {});
        constant = CreateClipMuscleConstant(clip, allocator);
        constant->m_StartTime = 0.0f;
        constant->m_StopTime = 2.0f;
        constant->m_LoopTime = true;
        // m_IndexArray maps a muscle curve to a curve of the clip. From kRootCurveStart the order
        // is t.x, t.y, t.z, q.x, q.y, q.z, q.w, so + 2 is z, + 4 is q.y and + 6 is q.w.
        constant->m_IndexArray[kRootCurveStart + 2] = 0;
        constant->m_ValueArrayDelta[0].m_Stop = 2.0f;
        if (curves == 3)
        {
            constant->m_IndexArray[kRootCurveStart + 4] = 1;
            constant->m_IndexArray[kRootCurveStart + 6] = 2;
            // End values at 2 s, where the half angle 0.5 * yawSpeed * 2 is yawSpeed itself.
            constant->m_ValueArrayDelta[1].m_Stop = sinf(yawSpeed);
            constant->m_ValueArrayDelta[2].m_Start = 1.0f;
            constant->m_ValueArrayDelta[2].m_Stop = cosf(yawSpeed);
        }
    }
};
} // namespace RootMotionTest

using namespace RootMotionTest;

TEST(RootMotion, ClipTimeWrapsClampsAndRunsBackwards)
{
    struct Case
    {
        float normalized;
        bool loop;
        float speed;
        bool negative;
        float time, normalizedOut, cycle;
    };
    // At 1.25 the loop has finished one cycle and is 0.25 into the next, 0.5 s of 2; running
    // backwards reads 1 - 0.25 = 0.75, or 1.5 s. A speed of -0.0 counts as backwards. Below zero,
    // -0.25 wraps to 0.75 when looping and clamps to 0 otherwise, and the cycle is the truncated
    // 0, not the floor of -1.
    const Case cases[] = {
        {1.25f, true, 1.0f, false, 0.5f, 0.25f, 1.0f},
        {1.25f, false, 1.0f, false, 2.0f, 1.0f, 1.0f},
        {1.25f, true, -1.0f, false, 1.5f, 0.75f, 1.0f},
        {1.25f, true, -0.0f, false, 1.5f, 0.75f, 1.0f},
        {-0.25f, true, 1.0f, true, 1.5f, 0.75f, -0.0f},
        {-0.25f, false, 1.0f, true, 0.0f, 0.0f, -0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.normalized << " loop " << c.loop << " speed " << c.speed);
        float normalized = -9.0f, cycle = -9.0f;
        EXPECT_FLOAT_EQ(c.time, ComputeClipTime(c.normalized, 0.0f, 2.0f, 0.0f, c.loop, c.speed, normalized, cycle, c.negative));
        EXPECT_FLOAT_EQ(c.normalizedOut, normalized);
        EXPECT_FLOAT_EQ(c.cycle, cycle);
    }
}

TEST(RootMotion, PowersAndDeltasComposeRigidly)
{
    const math::trsX step(Vector3f(0, 0, 1), Quaternionf::identity(), Vector3f(1, 1, 1));
    EXPECT_FLOAT_EQ(3.0f, xformPow(step, 3).t.z);
    EXPECT_FLOAT_EQ(0.0f, xformPow(step, 0).t.z);
    EXPECT_FLOAT_EQ(1.0f, xformPow(step, -2).q.w);

    // A quarter turn per cycle: the second cycle's step is turned by the first.
    const math::trsX start;
    const math::trsX stop(Vector3f(0, 0, 1), Quaternionf(0, sinf(0.25f * kHalfCircle), 0, cosf(0.25f * kHalfCircle)), Vector3f(1, 1, 1));
    // The first step ends at (0, 0, 1); the second, turned a quarter about y, adds (1, 0, 0),
    // which gives (1, 0, 1).
    const math::trsX two = xformPow(stop, 2);
    EXPECT_NEAR(1.0f, two.t.x, 1e-5f);
    EXPECT_NEAR(1.0f, two.t.z, 1e-5f);
    const math::trsX delta = GetDeltaX(start, start, start, stop, 2);
    EXPECT_NEAR(two.t.x, delta.t.x, 1e-5f);
    EXPECT_NEAR(two.t.z, delta.t.z, 1e-5f);
    EXPECT_NEAR(Dot(two.q, delta.q), 1.0f, 1e-5f);
}

TEST(RootMotion, StepsAcrossLoopBoundariesAddWholeCycles)
{
    struct Case
    {
        float previous, time;
        bool loop;
        float speed;
        float deltaZ, deltaTime;
    };
    // Distances follow clip time, while the elapsed time is divided by the speed: 0.9 to 2.1 is
    // 1.2 cycles of 2 units, 2.4, and 0.4 to 0.2 at speed 2 goes back 0.4 units in 0.2 s.
    const Case cases[] = {
        {0.9f, 1.1f, true, 1.0f, 0.4f, 0.4f},
        {0.9f, 2.1f, true, 1.0f, 2.4f, 2.4f},
        {0.2f, 0.4f, true, 1.0f, 0.4f, 0.4f},
        {0.4f, 0.2f, true, 2.0f, -0.4f, -0.2f},
        {0.5f, 0.5f, false, 1.0f, 0.0f, 0.0f},
        {0.25f, 0.5f, false, 0.0f, 0.5f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.previous << " to " << c.time << " loop " << c.loop);
        RootClip clip(0.0f);
        clip.constant->m_LoopTime = c.loop;
        ClipMuscleInput input;
        input.m_PreviousTime = c.previous;
        input.m_Time = c.time;
        input.m_Speed = c.speed;
        ClipMemory* memory = CreateClipMemory(*clip.constant->m_Clip, clip.allocator);
        MotionOutput output;
        output.m_DeltaTime = 7.0f;
        EvaluateClipRootMotionDeltaX(*clip.constant, input, output, *memory);
        EXPECT_NEAR(c.deltaTime, output.m_DeltaTime, 1e-5f);
        if (c.deltaTime != 0.0f)
        {
            EXPECT_NEAR(c.deltaZ, MotionOutputGetDeltaPosition(&output).z, 1e-4f);
            EXPECT_NEAR(c.deltaZ / c.deltaTime, output.m_LinearVelocity.z, 1e-4f);
        }
        else
        {
            EXPECT_EQ(0.0f, output.m_LinearVelocity.z);
        }
        EXPECT_EQ(0.0f, output.m_LinearVelocity.x);
        EXPECT_FLOAT_EQ(2.0f, output.m_MotionStopX.t.z);

        EvaluateClipMusclePrevTime(*clip.constant, input, output, *memory);
        EXPECT_NEAR(2.0f * c.previous - (c.loop ? 2.0f * floorf(c.previous) : 0.0f), output.m_PrevRootX.t.z, 1e-5f);
        EXPECT_EQ(1.0f, output.m_PrevMotionX.q.w); // no motion curves
    }
}

TEST(RootMotion, AverageSpeedsFollowMirrorAndLoopBlend)
{
    struct Case
    {
        float yawSpeed;
        bool mirror, loopBlendOrientation, endsOnly;
        int samples;
        float angular;
    };
    // In the last row the clip has two keys 8 rad apart and one sample. The turn between them is
    // taken the short way, 8 - 2 * pi = 1.717 rad, so the average over 2 s is 0.858 instead of 4.
    const Case cases[] = {
        {0.5f, false, false, false, 20, 0.5f},
        {0.5f, true, false, false, 20, -0.5f},
        {0.5f, false, true, false, 20, 0.0f},
        {4.0f, false, false, true, 1, (8.0f - 2.0f * kHalfCircle) / 2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.yawSpeed << " mirror " << c.mirror << " blend " << c.loopBlendOrientation);
        RootClip clip(c.yawSpeed, c.endsOnly);
        clip.constant->m_Mirror = c.mirror;
        clip.constant->m_LoopBlendOrientation = c.loopBlendOrientation;
        InitClipMuscleAverageSpeed(*clip.constant, c.samples);
        EXPECT_NEAR(c.angular, clip.constant->m_AverageAngularSpeed, 2e-3f);
    }
    RootClip straight(0.0f);
    straight.constant->m_AverageSpeed = Vector3f(9, 9, 9);
    InitClipMuscleAverageSpeed(*straight.constant, 20);
    EXPECT_NEAR(1.0f, straight.constant->m_AverageSpeed.z, 1e-4f);
    EXPECT_NEAR(0.0f, straight.constant->m_AverageSpeed.x, 1e-6f);
    straight.constant->m_LoopBlendPositionXZ = true;
    InitClipMuscleAverageSpeed(*straight.constant, 20);
    EXPECT_EQ(0.0f, straight.constant->m_AverageSpeed.z);
}

TEST(RootMotion, OptionsBakeHeightOrientationAndLoopBlends)
{
    RootClip clip(0.0f);
    ClipMuscleConstant& constant = *clip.constant;
    constant.m_Level = 2.0f;
    const Quaternionf turn(0, sinf(0.3f), 0, cosf(0.3f));
    const math::trsX startX(Vector3f(1, 0.5f, 3), turn, Vector3f(1, 1, 1));
    const math::trsX laterX(Vector3f(4, 1.5f, 6), Quaternionf::identity(), Vector3f(1, 1, 1));
    struct Case
    {
        bool keepY, keepXZ, keepOrientation, blendY;
        float startY, laterY, laterX, laterYaw;
    };
    // m_Level is 2 and the start height 0.5. With m_KeepOriginalPositionY set the start height is
    // taken out: 2.0 at the start and 1.5 - 0.5 + 2 = 3.0 later; without it they are 2.5 and 3.5.
    // The XZ flag likewise takes out the start x, 4 - 1 = 3. In the last row the start yaw of 0.6
    // is taken out and the Y blend holds the later height at the start's.
    const Case cases[] = {
        {true, false, false, false, 2.0f, 3.0f, 4.0f, 0.0f},
        {false, false, false, false, 2.5f, 3.5f, 4.0f, 0.0f},
        {true, true, false, false, 2.0f, 3.0f, 3.0f, 0.0f},
        {true, false, true, true, 2.0f, 2.0f, 4.0f, -0.6f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.keepY << c.keepXZ << c.keepOrientation << c.blendY);
        constant.m_KeepOriginalPositionY = c.keepY;
        constant.m_KeepOriginalPositionXZ = c.keepXZ;
        constant.m_KeepOriginalOrientation = c.keepOrientation;
        constant.m_LoopBlendPositionY = c.blendY;
        math::trsX start = startX, stop = laterX, prev = startX, cur = laterX;
        ApplyRootMotionOptions(constant, start, stop, prev, cur);
        EXPECT_FLOAT_EQ(c.startY, start.t.y);
        EXPECT_FLOAT_EQ(c.laterY, cur.t.y);
        EXPECT_FLOAT_EQ(c.laterX, cur.t.x);
        EXPECT_NEAR(c.laterYaw, 2.0f * atan2f(cur.q.y, cur.q.w), 1e-5f);
        EXPECT_EQ(1.0f, cur.s.x);
    }
    // An offset of 270 degrees wraps to -90.
    constant.m_KeepOriginalOrientation = false;
    constant.m_OrientationOffsetY = 270.0f;
    math::trsX start, stop, prev, cur;
    ApplyRootMotionOptions(constant, start, stop, prev, cur);
    // A quaternion built from 270 degrees would read 2 * 135 here, so its sign has to be that of
    // the -90 degree turn.
    EXPECT_NEAR(-0.5f * kHalfCircle, 2.0f * atan2f(cur.q.y, cur.q.w), 1e-5f);
}
