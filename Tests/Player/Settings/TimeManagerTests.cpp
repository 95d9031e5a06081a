/*
 * Drives a TimeManager by hand through frames, fixed steps, setters, frame syncing and
 * serialization, and compares its clocks with worked-out values. Cases about running time start
 * from a manager whose clock was just reset, while the serialization cases use one with default
 * fields only. Update moves the frame time on, and StepFixedTime is then called until it returns
 * false to let the fixed time catch up. Cases that sleep depend on the real clock, so where
 * elapsed time is measured they check bounds and not exact values. The base fixture destroys the
 * managers and empties the context slots after each case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Player/Settings/SettingsTestSupport.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/ObjectModel/Services/DelayedCallManager.h"
#include "Tests/Support/LogCapture.h"

using namespace SettingsTest;

namespace
{
class TimeManagerTest : public SettingsManagerTest
{
protected:
    // Each call makes a new manager with its clock at the start, so a case can hold several
    // independent ones. The fixture owns them, and the reference stays valid until TearDown.
    TimeManager& Time()
    {
        TimeManager* time = Create<TimeManager>();
        time->ResetTime(true);
        return *time;
    }
};

// The stored layout with the third field renamed and the second one missing.
struct StoredOldTimeManager
{
    float fixedStep = 0.05f;
    float scale = 0.25f;
    // This matches the real class name, so the stored root has the type the manager expects and
    // only the fields differ.
    static const char* GetTypeString() { return "TimeManager"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(fixedStep, "Fixed Timestep");
        // The tolerant reader pairs fields by name, so this value finds no partner in the manager
        // and is dropped.
        transfer.Transfer(scale, "m_OldTimeScale");
    }
};

TEST_F(TimeManagerTest, TheFirstFramesAfterAResetUseFixedStepsThenRealTimeClampedToTheMaximumStep)
{
    for (float scale : {1.0f, 0.5f, 2.0f})
    {
        TimeManager& time = Time();
        time.SetTimeScale(scale);
        time.Update();
        EXPECT_EQ(0.0, time.GetCurTime()) << scale;
        // The first frame reports a step of 0.02 whatever the scale is, while the time itself
        // stays at 0. Scaling starts with the second frame.
        EXPECT_FLOAT_EQ(0.02f, time.GetDeltaTime()) << scale;
        EXPECT_EQ(1, time.GetFrameCount());

        Thread::Sleep(0.05);
        time.Update();
        EXPECT_NEAR(0.02 * scale, time.GetCurTime(), 1e-7) << "the real 50 ms are not measured";
        EXPECT_FLOAT_EQ(0.02f * scale, time.GetSmoothDeltaTime());

        // A frame of 2 s (or of 0.4 s, also beyond it) advances by the default maximum step of 1/3 s.
        const double before = time.GetCurTime();
        // Both lengths exceed the maximum step of 1/3 s, so they are cut to the same value before
        // scaling: time moves by about 0.167 at scale 0.5 and by about 0.667 at scale 2.
        const double frame = scale == 1.0f ? 2.0 : 0.4;
        Thread::Sleep(frame);
        time.Update();
        EXPECT_NEAR((1.0f / 3.0f) * scale, time.GetCurTime() - before, 1e-6) << scale;
        EXPECT_EQ(0.333333343f, time.GetMaximumDeltaTime());
        // The next frame measures from the end of the long one.
        time.Update();
        // If the long frame were measured again, the step would be 1/3 s times the scale, well
        // above this bound.
        EXPECT_LT(time.GetDeltaTime(), 0.1f * scale);
        EXPECT_EQ(4, time.GetRenderFrameCount());
        // Unscaled time is not cut to the maximum step, so it covers both sleeps in full, at least
        // 2.05 s in the first round.
        EXPECT_GE(time.GetUnscaledTime(), frame + 0.05);
    }
}

TEST_F(TimeManagerTest, TimeScaleZeroStopsTimeAndCaptureFrameRateFixesTheStep)
{
    TimeManager& stopped = Time();
    stopped.SetTimeScale(0.0f);
    stopped.Update();
    EXPECT_TRUE(stopped.StepFixedTime()) << "the first step after a reset runs at once";
    EXPECT_EQ(0.0, stopped.GetFixedTime());
    for (int i = 0; i < 3; ++i)
    {
        // At scale 0 the frame time never gets past the step already taken, so no further step
        // falls due.
        stopped.Update();
        EXPECT_FALSE(stopped.StepFixedTime());
    }
    EXPECT_EQ(0.0, stopped.GetCurTime());
    EXPECT_EQ(0.0f, stopped.GetDeltaTime());
    // With a step of 0 the inverse is given as 1 instead of dividing by zero.
    EXPECT_EQ(1.0f, stopped.GetInvDeltaTime());

    TimeManager& captured = Time();
    captured.SetCaptureFrameRate(30);
    for (int i = 1; i <= 4; ++i)
    {
        captured.Update();
        // A capture rate of 30 advances the time by 1/30 s on the first frame too, unlike a normal
        // first frame, which stays at 0.
        EXPECT_NEAR(i / 30.0, captured.GetCurTime(), 1e-6) << i;
    }
}

TEST_F(TimeManagerTest, FixedStepsCatchUpWithTheFrameAndCarryTheRemainder)
{
    TimeManager& time = Time();
    EXPECT_TRUE(time.StepFixedTime());
    EXPECT_EQ(0.0, time.GetFixedTime());
    // With the default step of 0.02, a frame time of 0.05 allows steps at 0.02 and 0.04. The next
    // would be 0.06, so the call returns false and 0.01 s is carried over. Moving on to 0.07 then
    // makes the step at 0.06 due.
    time.SetTime(0.05);
    EXPECT_TRUE(time.StepFixedTime());
    EXPECT_NEAR(0.02, time.GetCurTime(), 1e-7) << "the active time is the fixed time during a step";
    EXPECT_TRUE(time.IsInFixedStep());
    EXPECT_TRUE(time.StepFixedTime());
    EXPECT_NEAR(0.04, time.GetFixedTime(), 1e-7);
    // The call that returns false also ends the fixed step and makes the frame time active again,
    // so callers have to keep stepping until they get false.
    EXPECT_FALSE(time.StepFixedTime());
    EXPECT_FALSE(time.IsInFixedStep());
    EXPECT_EQ(0.05, time.GetCurTime());
    time.SetTime(0.07);
    EXPECT_TRUE(time.StepFixedTime());
    EXPECT_NEAR(0.06, time.GetFixedTime(), 1e-7);
    EXPECT_FALSE(time.StepFixedTime());
}

TEST_F(TimeManagerTest, SettersKeepTheirRanges)
{
    TimeManager& time = Time();
    LogCapture log;
    const char* kMessage = "Time.timeScale is out of range. Needs to be between 0 and 100.";
    const struct
    {
        float scale;
        float expected;
        // This is a running total, since the log is not cleared between rows. Refused values, NaN
        // among them, leave the previous scale in place and add one message; the limits 0 and 100
        // are accepted silently.
        size_t messages;
    } cases[] = {{150.0f, 1.0f, 1}, {100.0f, 100.0f, 1}, {-0.5f, 100.0f, 2},
                 {std::numeric_limits<float>::quiet_NaN(), 100.0f, 3}, {0.0f, 0.0f, 3}};
    for (const auto& c : cases)
    {
        time.SetTimeScale(c.scale);
        EXPECT_EQ(c.expected, time.GetTimeScale()) << c.scale;
        EXPECT_EQ(c.messages, log.Count(kMessage)) << c.scale;
    }

    time.SetFixedDeltaTime(0.0f);
    EXPECT_EQ(0.0001f, time.GetFixedDeltaTime());
    time.SetFixedDeltaTime(50.0f);
    EXPECT_EQ(10.0f, time.GetFixedDeltaTime());
    // Raising the fixed step to 10 pulled the maximum step up from its default of 1/3.
    EXPECT_EQ(10.0f, time.GetMaximumDeltaTime());
    time.SetFixedDeltaTime(0.01f);
    time.SetMaximumDeltaTime(0.02f);
    time.SetFixedDeltaTime(0.05f);
    EXPECT_EQ(0.05f, time.GetMaximumDeltaTime()) << "the maximum never falls below the fixed step";
    time.SetDeltaTimeHack(0.0f);
    EXPECT_EQ(0.00001f, time.GetDeltaTime());
    // The inverse is 1 here, not the 100000 that dividing by the tiny step would give.
    EXPECT_EQ(1.0f, time.GetInvDeltaTime());
}

TEST_F(TimeManagerTest, SyncSleepsTheRestOfTheFrameOnAFixedGrid)
{
    TimeManager& time = Time();
    time.Sync(0.0f);
    const double start = time.GetLastSyncTime();
    Thread::Sleep(0.005);
    const double before = GetTimeSinceStartup();
    time.Sync(60.0f);
    const double waited = GetTimeSinceStartup() - before;
    EXPECT_LT(waited, 0.05);
    // A loaded machine can oversleep the 5 ms past the whole period; that frame is a late one (below).
    if (before - start < 1.0 / 60.0 - 0.0001)
    {
        // The target is 1/60 s less 0.1 ms, about 16.57 ms after the start. After a 5 ms sleep
        // some 11.57 ms remain, and the check allows another 0.1 ms of slack.
        EXPECT_GE(waited, 1.0 / 60.0 - 0.0001 - (before - start) - 1e-4);
        // The recorded time is the planned grid point and not the moment of waking, so small
        // oversleeps do not add up over frames.
        EXPECT_DOUBLE_EQ(start + 1.0 / 60.0 - 0.0001, time.GetLastSyncTime());
    }
    else
        EXPECT_GE(time.GetLastSyncTime(), before);

    // A frame that already took longer than the period does not wait.
    Thread::Sleep(0.03);
    const double late = GetTimeSinceStartup();
    time.Sync(60.0f);
    EXPECT_LT(GetTimeSinceStartup() - late, 0.005);
    // A late frame restarts the grid from the current time, so later frames do not rush to make up
    // the delay.
    EXPECT_GE(time.GetLastSyncTime(), late);
}

TEST_F(TimeManagerTest, StoredFieldsMatchGoldenBytesInBothByteOrders)
{
    TimeManager* time = Create<TimeManager>();
    EXPECT_EQ(Compact("0ad7a33c abaaaa3e 0000803f"), ToHex(WriteBytes<false>(*time)));
    // These are the same three four-byte floats with the bytes of each one reversed.
    EXPECT_EQ(Compact("3ca3d70a 3eaaaaab 3f800000"), ToHex(WriteBytes<true>(*time)));

    // Fixed step 0.05, maximum 0.5, scale 2, big-endian.
    TimeManager* loaded = Create<TimeManager>();
    ReadBytes<true>(*loaded, FromHex("3d4ccccd 3f000000 40000000"));
    loaded->AwakeFromLoad(0);
    EXPECT_EQ(0.05f, loaded->GetFixedDeltaTime());
    EXPECT_EQ(0.5f, loaded->GetMaximumDeltaTime());
    EXPECT_EQ(2.0f, loaded->GetTimeScale());

    TypeTree tree;
    GenerateTypeTree(*time, tree);
    EXPECT_STREQ("TimeManager", tree.Root().Type().c_str());
    const char* names[] = {"Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale"};
    TypeTreeIterator field = tree.Root().Children();
    for (const char* name : names)
    {
        ASSERT_FALSE(field.IsNull()) << name;
        EXPECT_STREQ(name, field.Name().c_str());
        EXPECT_STREQ("float", field.Type().c_str());
        // Only this one bit is compared, so other flags on the field do not matter.
        EXPECT_EQ(2048u, field.GetNode()->m_MetaFlag & 2048u) << name;
        field = field.Next();
    }
    EXPECT_TRUE(field.IsNull());
}

TEST_F(TimeManagerTest, TolerantReadKeepsDefaultsOfRenamedOrMissingFieldsAndConsistencyClamps)
{
    TimeManager* time = Create<TimeManager>();
    StoredOldTimeManager stored;
    ReadTolerantly(*time, stored);
    // Only the fixed step has a matching name. The maximum is absent from the stored data and
    // keeps 1/3, and the stored scale of 0.25 is ignored, leaving 1.
    EXPECT_EQ(0.05f, time->GetFixedDeltaTime());
    EXPECT_EQ(0.333333343f, time->GetMaximumDeltaTime());
    EXPECT_EQ(1.0f, time->GetTimeScale());

    // Out-of-range stored steps are clamped without a report.
    LogCapture log;
    stored.fixedStep = 20.0f;
    ReadTolerantly(*time, stored);
    // Reading by itself does not limit the values; the step of 20 is brought down to 10 from here
    // on, and the maximum rises to 10 with it.
    time->CheckConsistency();
    time->AwakeFromLoad(0);
    EXPECT_EQ(10.0f, time->GetFixedDeltaTime());
    EXPECT_EQ(10.0f, time->GetMaximumDeltaTime());
    EXPECT_EQ(0u, log.Size());
}

TEST_F(TimeManagerTest, TheDelayedCallClocksAndTheSceneLoadNotificationReachTheManagerInSlot7)
{
    DelayedCallTimes times;
    // Starting from 9 shows that the function writes a 0 itself and does not merely leave the
    // field alone.
    times.frameCount = 9;
    TimeManagerDelayedCallTimes(times);
    EXPECT_EQ(0, times.frameCount) << "no manager: every clock reads 0";

    TimeManager& time = Time();
    SetManagerPtrInContext(ManagerContext::kTimeManager, &time);
    EXPECT_EQ(&time, GetTimeManagerPtr());
    time.Update();
    time.SetTime(1.5);
    // The first step after a reset runs at fixed time 0. As the manager is now inside a fixed
    // step, the active time reads 0 too, while the frame time stays at 1.5.
    time.StepFixedTime();
    TimeManagerDelayedCallTimes(times);
    EXPECT_EQ(1.5, times.frameTime);
    EXPECT_EQ(0.0, times.fixedTime);
    EXPECT_EQ(0.0, times.activeTime);
    EXPECT_EQ(1, times.frameCount);

    // Draining the due steps, about 75 of 0.02 s, leaves the fixed step, so that the current time
    // is the frame time of 1.5 again.
    while (time.StepFixedTime())
    {
    }
    TimeManagerDidFinishLoadingScene();
    EXPECT_EQ(0.0, time.GetTimeSinceLevelLoad());
    time.Update();
    EXPECT_EQ(1.5, time.GetCurTime()) << "the first frame after a load does not advance";
}
} // namespace
