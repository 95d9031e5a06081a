/*
 * Checks how a preload manager carries operations through their two halves: performed on a loading
 * thread in order of priority, then integrated on the main thread in order of the queue. A probe
 * operation writes both steps to a shared log and lets a test hold back integration, activation or
 * parallel execution. The tests play the main thread and must call the update or a wait, since
 * queueing alone starts no thread. Reference counts and destruction counters show who still owns
 * an operation after completion, stopping or cancelling.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/Persistence/Loading/PreloadManager.h"

namespace
{
// Shared by the loading thread and the main thread.
class EventLog
{
public:
    void Add(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Entries.push_back(entry);
    }
    // Returns a copy made under the lock, so the caller can walk through it while the loading
    // thread keeps adding entries.
    std::vector<std::string> Get()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Entries;
    }
    bool Contains(const std::string& entry)
    {
        // Goes through Get and takes no lock of its own; std::mutex is not recursive, so locking
        // here as well would deadlock.
        std::vector<std::string> all = Get();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == entry)
                return true;
        return false;
    }

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Entries;
};

// A global count, because a destroyed operation can no longer be asked. Tests that read it set it
// to zero first.
int gDestroyed = 0;

class ProbeOperation : public PreloadManagerOperation
{
public:
    // Keeps a reference to the log, so the log must outlive the operation. The tests declare it
    // before the manager, which may still hold operations when it is destroyed.
    ProbeOperation(EventLog& log, const char* name, int priority = 0) : m_Log(log), m_Name(name)
    {
        SetPriority(priority);
    }

    void Perform() override
    {
        // Asks for the name of the thread that runs this code, which lets a test prove that the
        // work was not done on the main thread.
        char threadName[32] = {0};
        pthread_getname_np(pthread_self(), threadName, sizeof(threadName));
        m_PerformThreadName = threadName;
        m_Log.Add("perform " + m_Name);
    }
    bool IntegrateTimeSliced(int) override { return m_IntegrateReady.load(); }
    void IntegrateMainThread() override { m_Log.Add("integrate " + m_Name); }
    bool GetAllowSceneActivation() override { return m_AllowActivation.load(); }
    bool MustCompleteNextFrame() override { return m_MustComplete; }
    bool GetAllowParallelExecution() override { return m_Parallel; }

    EventLog& m_Log;
    std::string m_Name;
    std::string m_PerformThreadName;
    // These two are atomic because tests change them after queueing, while the loading thread may
    // be running. The plain flags below are set before the operation is queued and then left
    // alone.
    std::atomic<bool> m_IntegrateReady{true};
    std::atomic<bool> m_AllowActivation{true};
    bool m_MustComplete = false;
    bool m_Parallel = true;

protected:
    // Protected, so a test cannot delete a probe or put it on the stack; it has to go through
    // Release.
    ~ProbeOperation() override { ++gDestroyed; }
};

// Stands in for the frame loop: updates the manager about once per millisecond until the condition
// holds. After 10 seconds it gives up with false, so a stuck operation fails the test instead of
// hanging it. A condition that holds from the start causes no update.
template<class Predicate>
bool PumpUntil(PreloadManager& manager, Predicate done)
{
    std::chrono::steady_clock::time_point limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        manager.UpdatePreloading();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A plain int raised by the callback; the test reads it after Stop has ended the loading thread.
int gLoadingThreadCallbacks = 0;
void CountLoadingThreadCallback() { ++gLoadingThreadCallbacks; }

int gCleanups = 0;
AsyncCallObjectState CountCleanup(void*)
{
    ++gCleanups;
    return kAsyncCallStateDone;
}
AsyncCallObjectState NeverResumed(Object*, void*) { return kAsyncCallStateDone; }
}

TEST(PreloadManagerTimeSlice, FollowsTheLoadingPriority)
{
    // Each pair is a priority and its expected time slice. Priorities outside 0 to 4, here -1 and
    // 5, fall back to 4.
    const int cases[][2] = {{0, 2}, {1, 4}, {2, 10}, {3, 4}, {4, 50}, {-1, 4}, {5, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], PreloadManager::GetTimeSliceTimeout(c[0])) << "priority " << c[0];
    PreloadManager manager;
    EXPECT_EQ(1, manager.GetThreadPriority());
}

TEST(PreloadManager, PerformsByPriorityOnTheLoadingThreadStartedByTheFirstUpdate)
{
    EventLog log;
    PreloadManager manager;
    GlobalCallbacks::Get().afterPreloadOperation.Register(CountLoadingThreadCallback);
    gLoadingThreadCallbacks = 0;

    // Priorities 1, 5, 5, 1: the higher ones go first and equal ones keep their queue order, which
    // gives b, c, a, d.
    ProbeOperation* ops[] = {new ProbeOperation(log, "a", 1), new ProbeOperation(log, "b", 5),
                             new ProbeOperation(log, "c", 5), new ProbeOperation(log, "d", 1)};
    for (ProbeOperation* op : ops)
        manager.AddToQueue(op);
    // One reference for the creator and one for the queue.
    EXPECT_EQ(2, ops[0]->GetRefCount());

    // Queueing alone starts nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(manager.IsThreadRunning());
    EXPECT_TRUE(log.Get().empty());
    EXPECT_TRUE(manager.IsLoadingOrQueued());

    manager.WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(manager.IsThreadRunning());
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    EXPECT_EQ(1, manager.GetThreadPriority()) << "the wait restores the priority";

    std::vector<std::string> expected = {"perform b", "perform c", "perform a", "perform d"};
    std::vector<std::string> performs;
    // Integration entries come from the main thread and may fall between the others at varying
    // places, so only the perform entries are compared.
    for (const std::string& e : log.Get())
        if (e.compare(0, 7, "perform") == 0)
            performs.push_back(e);
    EXPECT_EQ(expected, performs);
    for (ProbeOperation* op : ops)
    {
        EXPECT_TRUE(op->IsDone());
        EXPECT_EQ("OstraPreload", op->m_PerformThreadName);
        EXPECT_EQ(1, op->GetRefCount()) << "the queue's reference is dropped after integration";
        op->Release();
    }
    // Stopping first means that no thread can call the callback while it is unregistered or while
    // the counter is read.
    manager.Stop();
    GlobalCallbacks::Get().afterPreloadOperation.Unregister(CountLoadingThreadCallback);
    EXPECT_GE(gLoadingThreadCallbacks, 4);
}

// A head operation whose activation is not allowed blocks everything behind it until it is
// allowed, or until a wait forces it.
TEST(PreloadManager, DisallowedActivationBlocksTheIntegrateQueue)
{
    // The first round lifts the block by allowing activation, the second leaves it in place and
    // lets the wait override it.
    for (int forceByWait = 0; forceByWait < 2; ++forceByWait)
    {
        EventLog log;
        PreloadManager manager;
        ProbeOperation* a = new ProbeOperation(log, "a");
        ProbeOperation* b = new ProbeOperation(log, "b");
        a->m_AllowActivation = false;
        manager.AddToQueue(a);
        manager.AddToQueue(b);

        // Performing goes on behind the blocked head: b reaches kPerformed although a cannot be
        // integrated.
        ASSERT_TRUE(PumpUntil(manager, [&] { return b->GetStatus() == PreloadManagerOperation::kPerformed; }));
        // Gives the manager several chances to integrate b past a by mistake.
        for (int i = 0; i < 5; ++i)
            manager.UpdatePreloading();
        EXPECT_EQ(PreloadManagerOperation::kPerformed, a->GetStatus());
        EXPECT_FALSE(b->IsDone());
        EXPECT_FALSE(log.Contains("integrate b"));

        if (forceByWait)
            manager.WaitForAllAsyncOperationsToComplete();
        else
        {
            a->m_AllowActivation = true;
            ASSERT_TRUE(PumpUntil(manager, [&] { return b->IsDone(); }));
        }
        EXPECT_TRUE(a->IsDone());
        EXPECT_TRUE(b->IsDone());
        std::vector<std::string> entries = log.Get();
        ASSERT_EQ(4u, entries.size());
        // Both operations were performed before either was integrated, so the first two entries
        // are the performs and the integrations follow in queue order.
        EXPECT_EQ("integrate a", entries[2]);
        EXPECT_EQ("integrate b", entries[3]);
        a->Release();
        b->Release();
    }
}

TEST(PreloadManager, MustCompleteNextFrameFinishesEverythingInOneUpdate)
{
    EventLog log;
    PreloadManager manager;
    ProbeOperation* a = new ProbeOperation(log, "a");
    ProbeOperation* b = new ProbeOperation(log, "b");
    // The demand comes from the second operation. Since a is ahead of it, finishing b within one
    // update means finishing a as well.
    b->m_MustComplete = true;
    manager.AddToQueue(a);
    manager.AddToQueue(b);
    manager.UpdatePreloading();
    EXPECT_TRUE(a->IsDone());
    EXPECT_TRUE(b->IsDone());
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    a->Release();
    b->Release();
}

TEST(PreloadManager, OperationWithoutParallelExecutionHoldsBackTheNext)
{
    EventLog log;
    PreloadManager manager;
    ProbeOperation* a = new ProbeOperation(log, "a");
    ProbeOperation* b = new ProbeOperation(log, "b");
    a->m_Parallel = false;
    // Keeps a performed but not integrated for as long as the test wants, which is the state that
    // must hold back b.
    a->m_IntegrateReady = false;
    manager.AddToQueue(a);
    manager.AddToQueue(b);

    ASSERT_TRUE(PumpUntil(manager, [&] { return a->GetStatus() == PreloadManagerOperation::kPerformed; }));
    // At least 40 milliseconds in total, time enough for a loading thread that ignored the rule to
    // take b.
    for (int i = 0; i < 20; ++i)
    {
        manager.UpdatePreloading();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(PreloadManagerOperation::kQueued, b->GetStatus());
    EXPECT_FALSE(log.Contains("perform b"));

    a->m_IntegrateReady = true;
    ASSERT_TRUE(PumpUntil(manager, [&] { return b->IsDone(); }));
    // Strict alternation: b is not performed until a has been integrated. With parallel execution
    // both performs could come first.
    std::vector<std::string> expected = {"perform a", "integrate a", "perform b", "integrate b"};
    EXPECT_EQ(expected, log.Get());
    a->Release();
    b->Release();
}

TEST(PreloadManagerStop, ReleasesQueuedOperationsUnperformed)
{
    EventLog log;
    gDestroyed = 0;
    gCleanups = 0;
    PreloadManager manager;
    ProbeOperation* a = new ProbeOperation(log, "a");
    ProbeOperation* b = new ProbeOperation(log, "b");
    a->SetCoroutineCallback(NeverResumed, nullptr, nullptr, CountCleanup);
    b->SetCoroutineCallback(NeverResumed, nullptr, nullptr, CountCleanup);
    manager.AddToQueue(a);
    manager.AddToQueue(b);
    // No update has run, so the thread never started and both operations are still queued. Stop
    // drops the queue's references and runs each coroutine cleanup, but neither performs nor
    // finishes the operations.
    manager.Stop();

    EXPECT_FALSE(manager.IsLoadingOrQueued());
    EXPECT_EQ(2, gCleanups);
    EXPECT_TRUE(log.Get().empty());
    EXPECT_FALSE(a->IsDone());
    EXPECT_EQ(1, a->GetRefCount());
    EXPECT_EQ(1, b->GetRefCount());
    a->Release();
    b->Release();
    EXPECT_EQ(2, gDestroyed);
}

// Operations the thread already took are performed and integrated by Stop, activation forced.
TEST(PreloadManagerStop, IntegratesTakenOperationsWithActivationForced)
{
    EventLog log;
    PreloadManager manager;
    ProbeOperation* a = new ProbeOperation(log, "a");
    a->m_AllowActivation = false;
    manager.AddToQueue(a);
    ASSERT_TRUE(PumpUntil(manager, [&] { return a->GetStatus() == PreloadManagerOperation::kPerformed; }));
    // One more update shows that a is held back by its activation and not merely waiting for its
    // turn.
    manager.UpdatePreloading();
    EXPECT_FALSE(a->IsDone());

    manager.Stop();
    EXPECT_FALSE(manager.IsThreadRunning());
    EXPECT_TRUE(a->IsDone());
    EXPECT_TRUE(log.Contains("integrate a"));
    a->Release();

    // A stopped manager starts its thread again for new work.
    ProbeOperation* b = new ProbeOperation(log, "b");
    manager.AddToQueue(b);
    manager.WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(b->IsDone());
    b->Release();
}

// Cancelling integrates nothing; a thread waiting for the integration of an operation without
// parallel execution must still be let go.
TEST(PreloadManagerStop, CancelDoesNotWaitForIntegration)
{
    EventLog log;
    gDestroyed = 0;
    {
        // The inner block lets the test watch the manager's destruction; the log lies outside
        // because it must live longer.
        PreloadManager manager;
        ProbeOperation* a = new ProbeOperation(log, "a");
        // Without parallel execution the loading thread waits for a to be integrated, which
        // disallowed activation prevents. Stop would hang here if cancelling did not release that
        // wait.
        a->m_Parallel = false;
        a->m_AllowActivation = false;
        manager.AddToQueue(a);
        ASSERT_TRUE(PumpUntil(manager, [&] { return a->GetStatus() == PreloadManagerOperation::kPerformed; }));
        // Must come before Stop, which would otherwise force the activation and integrate a, as in
        // the test above.
        manager.SetCancel(true);
        manager.Stop();
        EXPECT_FALSE(manager.IsThreadRunning());
        EXPECT_FALSE(a->IsDone());
        EXPECT_FALSE(log.Contains("integrate a"));
        a->Release();
        EXPECT_EQ(0, gDestroyed) << "the integrate queue still holds it";
    }
    EXPECT_EQ(1, gDestroyed) << "the manager's destruction drops what it still holds";
}

TEST(PreloadManagerGlobal, CreatedOnFirstUseAndReleased)
{
    // The pointer getter reports a missing manager as null and does not create one. This needs
    // earlier tests to have released theirs.
    EXPECT_EQ(nullptr, GetPreloadManagerPtr());
    // Called while no manager exists, a case it has to accept.
    StopPreloadManager();
    PreloadManager& manager = GetPreloadManager();
    EXPECT_EQ(&manager, GetPreloadManagerPtr());
    EXPECT_EQ(&manager, &GetPreloadManager());
    ReleasePreloadManager();
    EXPECT_EQ(nullptr, GetPreloadManagerPtr());
}
