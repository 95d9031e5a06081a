/*
 * Exercises the delayed call manager against a hand-driven clock, so that due times are exact and
 * no test has to wait. Scheduled callbacks append their user data to a shared log, and the tests
 * compare that log with the expected order of calls and clean-ups. The fixture resets clock and
 * log and builds a fresh manager with two target objects for each test. A typical test schedules
 * with CallDelayed, moves the clock with Advance, calls Update with a phase mask and then reads
 * the log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ObjectModel/ObjectTestSupport.h"
#include "Runtime/ObjectModel/Services/DelayedCallManager.h"

namespace
{
// The fake clock. The manager reads it through TestTimes, so a change here takes effect at its
// next time query.
DelayedCallTimes gTimes;
void TestTimes(DelayedCallTimes& times) { times = gTimes; }

std::vector<std::string> gDelayedCallLog;

// User data must be a C string, since it is cast without a check; the tests pass literals, which
// outlive the manager.
int Record(Object*, void* userData)
{
    gDelayedCallLog.push_back(static_cast<const char*>(userData));
    return 0;
}
int RecordAndFinish(Object*, void* userData)
{
    gDelayedCallLog.push_back(static_cast<const char*>(userData));
    return 1;
}
void RecordCleanup(void* userData) { gDelayedCallLog.push_back(std::string("cleanup ") + static_cast<const char*>(userData)); }

DelayedCallManager* gManager = nullptr;
PPtr<Object> gCancelTarget;
// Callbacks receive only the object and the user data, so the manager and the object to cancel
// have to come in through globals set beforehand.
int CancelOthers(Object*, void* userData)
{
    gDelayedCallLog.push_back(static_cast<const char*>(userData));
    gManager->CancelAllCallDelayed(gCancelTarget);
    return 0;
}

class DelayedCallManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterWholeClassTableForTests();
        // Both clock and log are globals that outlive the fixture, so values from the previous
        // test would otherwise shift due times and expected logs.
        gTimes = DelayedCallTimes{0.0, 0.0, 0.0, 0};
        SetDelayedCallTimeSource(&TestTimes);
        gDelayedCallLog.clear();
        m_Manager = OSTRA_NEW(DelayedCallManager, kMemManager)(kMemManager, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(m_Manager);
        gManager = m_Manager;
        m_Target = Object::Produce(49, 0, kMemBaseObject, kCreateObjectDefault);
        m_Other = Object::Produce(49, 0, kMemBaseObject, kCreateObjectDefault);
    }
    void TearDown() override
    {
        delete_object_internal(m_Manager);
        // A test that destroys the target itself must set m_Target to null, or it would be deleted
        // twice here.
        if (m_Target != nullptr)
            delete_object_internal(m_Target);
        delete_object_internal(m_Other);
        SetDelayedCallTimeSource(nullptr);
        Object::StaticDestroy();
    }
    // Moves the three clocks together but leaves frameCount alone; a test that needs a new frame
    // sets it by hand.
    void Advance(double seconds)
    {
        gTimes.fixedTime += seconds;
        gTimes.frameTime += seconds;
        gTimes.activeTime += seconds;
    }

    DelayedCallManager* m_Manager = nullptr;
    Object* m_Target = nullptr;
    Object* m_Other = nullptr;
};

TEST_F(DelayedCallManagerTest, CallScheduledDuringItsPhaseWaitsForTheNextUpdate)
{
    struct Scheduler
    {
        static int Schedule(Object* object, void*)
        {
            gDelayedCallLog.push_back("scheduler");
            // With no delay on a clock that stands still, the new call is due at once. Only the
            // rule that calls added during a pass wait for the next one keeps it out of the
            // current update.
            gManager->CallDelayed(&Record, PPtr<Object>(object), 0.0f, (void*)"late", 0.0f, nullptr, 0x04);
            return 0;
        }
    };
    m_Manager->CallDelayed(&Scheduler::Schedule, m_Target, 0.0f, nullptr, 0.0f, nullptr, 0x04);
    m_Manager->Update(0x04);
    EXPECT_EQ((std::vector<std::string>{"scheduler"}), gDelayedCallLog);
    m_Manager->Update(0x02); // another phase does not run it
    EXPECT_EQ(1u, gDelayedCallLog.size());
    m_Manager->Update(0x04);
    EXPECT_EQ((std::vector<std::string>{"scheduler", "late"}), gDelayedCallLog);
    EXPECT_EQ(0u, m_Manager->GetCallCount());
}

TEST_F(DelayedCallManagerTest, DueTimeOrderAndEqualTimesKeepSchedulingOrder)
{
    // Due times are b 2, a 1, c 2 and d 3. The updates run at 0.5, 2.5 and 3.5 seconds, so nothing
    // runs first, then a, b, c with b ahead of c because it was scheduled earlier, and finally d.
    m_Manager->CallDelayed(&Record, m_Target, 2.0f, (void*)"b", 0.0f, nullptr, 0x02);
    m_Manager->CallDelayed(&Record, m_Target, 1.0f, (void*)"a", 0.0f, nullptr, 0x02);
    m_Manager->CallDelayed(&Record, m_Other, 2.0f, (void*)"c", 0.0f, nullptr, 0x02);
    m_Manager->CallDelayed(&RecordAndFinish, m_Other, 3.0f, (void*)"d", 0.0f, &RecordCleanup, 0x02);
    Advance(0.5);
    m_Manager->Update(0x02);
    EXPECT_TRUE(gDelayedCallLog.empty());
    Advance(2.0);
    m_Manager->Update(0x02);
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), gDelayedCallLog);
    Advance(1.0);
    m_Manager->Update(0x02);
    // A one-shot call that returns 1 has its clean-up run.
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d", "cleanup d"}), gDelayedCallLog);
}

TEST_F(DelayedCallManagerTest, DestroyedObjectLosesItsCallButItsCleanupRuns)
{
    m_Manager->CallDelayed(&Record, m_Target, 1.0f, (void*)"never", 0.0f, &RecordCleanup, 0x01);
    // The object dies before the call is due, so the update at 1.0 finds a call without a target
    // and must still release its user data.
    delete_object_internal(m_Target);
    m_Target = nullptr;
    Advance(1.0);
    m_Manager->Update(0x01);
    EXPECT_EQ((std::vector<std::string>{"cleanup never"}), gDelayedCallLog);
    EXPECT_EQ(0u, m_Manager->GetCallCount());
}

TEST_F(DelayedCallManagerTest, RepeatingCallsCatchUpUnlessHeldToOncePerFrame)
{
    m_Manager->CallDelayed(&Record, m_Target, 0.1f, (void*)"fixed", 0.1f, nullptr, 0x01);
    m_Manager->CallDelayed(&Record, m_Other, 0.1f, (void*)"framed", 0.1f, nullptr, 0x01 | 0x08);
    // One second of fixed-step time in one go: the plain repeat runs about ten times, the
    // once-per-frame one only once.
    gTimes.frameCount = 1;
    Advance(1.0);
    m_Manager->Update(0x01);
    // Due times 0.1, 0.2 and so on up to 1.0 give ten runs. Since 0.1 has no exact binary form,
    // the last one may fall on either side of 1.0, hence the range.
    size_t fixed = std::count(gDelayedCallLog.begin(), gDelayedCallLog.end(), std::string("fixed"));
    EXPECT_GE(fixed, 9u);
    EXPECT_LE(fixed, 11u);
    EXPECT_EQ(1, std::count(gDelayedCallLog.begin(), gDelayedCallLog.end(), std::string("framed")));
    EXPECT_EQ(2u, m_Manager->GetCallCount());

    // A rate that does not advance the call runs once per update instead of forever.
    gDelayedCallLog.clear();
    m_Manager->CallDelayed(&Record, m_Target, 0.0f, (void*)"stuck", -1.0f, nullptr, 0x04);
    m_Manager->Update(0x04);
    m_Manager->Update(0x04);
    EXPECT_EQ(2, std::count(gDelayedCallLog.begin(), gDelayedCallLog.end(), std::string("stuck")));
}

TEST_F(DelayedCallManagerTest, CancellingFromInsideACallKeepsTheUpdateWalking)
{
    gCancelTarget = PPtr<Object>(m_Target);
    // The three calls share one due time and therefore run in scheduling order. The canceller
    // removes the entry right behind it while the update is walking, and "after" must still be
    // reached.
    m_Manager->CallDelayed(&CancelOthers, m_Other, 1.0f, (void*)"canceller", 0.0f, nullptr, 0x02);
    m_Manager->CallDelayed(&Record, m_Target, 1.0f, (void*)"cancelled", 0.0f, &RecordCleanup, 0x02);
    m_Manager->CallDelayed(&Record, m_Other, 1.0f, (void*)"after", 0.0f, nullptr, 0x02);
    Advance(1.0);
    m_Manager->Update(0x02);
    EXPECT_EQ((std::vector<std::string>{"canceller", "cleanup cancelled", "after"}), gDelayedCallLog);

    // Cancelling by call and matcher.
    gDelayedCallLog.clear();
    struct Match
    {
        // Compares the text and not the pointer, so the result does not depend on how literals are
        // stored.
        static bool IsA(void* callData, void*) { return std::string(static_cast<const char*>(callData)) == "a"; }
    };
    m_Manager->CallDelayed(&Record, m_Target, 5.0f, (void*)"a", 0.0f, &RecordCleanup, 0x02);
    m_Manager->CallDelayed(&Record, m_Target, 5.0f, (void*)"b", 0.0f, &RecordCleanup, 0x02);
    EXPECT_TRUE(m_Manager->HasDelayedCall(m_Target, &Record, &Match::IsA, nullptr));
    m_Manager->CancelCallDelayed(m_Target, &Record, &Match::IsA, nullptr);
    EXPECT_FALSE(m_Manager->HasDelayedCall(m_Target, &Record, &Match::IsA, nullptr));
    // A null matcher accepts any Record call on the target, so this finds the remaining "b".
    EXPECT_TRUE(m_Manager->HasDelayedCall(m_Target, &Record, nullptr, nullptr));
    m_Manager->CancelCallDelayed2(m_Target, &Record, &CancelOthers);
    EXPECT_EQ((std::vector<std::string>{"cleanup a", "cleanup b"}), gDelayedCallLog);
    EXPECT_EQ(0u, m_Manager->GetCallCount());
}

TEST_F(DelayedCallManagerTest, ClearAllRunsOnClearCallsOnceAndEveryCleanup)
{
    // Neither call is due, as the clock stays at 0. The one scheduled with 0x43 is still run
    // before its clean-up, while the 0x02 one only gets the clean-up.
    m_Manager->CallDelayed(&Record, m_Target, 9.0f, (void*)"on clear", 0.0f, &RecordCleanup, 0x43);
    m_Manager->CallDelayed(&Record, m_Other, 10.0f, (void*)"quiet", 0.0f, &RecordCleanup, 0x02);
    m_Manager->ClearAll();
    EXPECT_EQ((std::vector<std::string>{"on clear", "cleanup on clear", "cleanup quiet"}), gDelayedCallLog);
    EXPECT_EQ(0u, m_Manager->GetCallCount());
}

TEST_F(DelayedCallManagerTest, StartTimeComesFromThePhasesClock)
{
    // Three different readings reveal which clock a start time came from. The due times are 11 for
    // "fixed" and "both", 21 for "dynamic" and 31 for "active"; a mask of 0x03 thus starts from
    // the fixed clock.
    gTimes.fixedTime = 10.0;
    gTimes.frameTime = 20.0;
    gTimes.activeTime = 30.0;
    m_Manager->CallDelayed(&Record, m_Target, 1.0f, (void*)"fixed", 0.0f, nullptr, 0x01);
    m_Manager->CallDelayed(&Record, m_Target, 1.0f, (void*)"both", 0.0f, nullptr, 0x03);
    m_Manager->CallDelayed(&Record, m_Target, 1.0f, (void*)"dynamic", 0.0f, nullptr, 0x02);
    m_Manager->CallDelayed(&Record, m_Target, 1.0f, (void*)"active", 0.0f, nullptr, 0x04);
    gTimes.activeTime = 11.0;
    // With all three phases in the mask the due times are held against activeTime, which is why
    // moving that clock alone releases the calls step by step.
    m_Manager->Update(0x07);
    EXPECT_EQ((std::vector<std::string>{"fixed", "both"}), gDelayedCallLog);
    gTimes.activeTime = 21.0;
    m_Manager->Update(0x07);
    EXPECT_EQ(3u, gDelayedCallLog.size());
    gTimes.activeTime = 31.0;
    m_Manager->Update(0x07);
    EXPECT_EQ(4u, gDelayedCallLog.size());
}
}
