#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>
#include <atomic>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Foundation/Threads/ThreadTestSupport.h"

using testing::HasSubstr;

namespace
{
    std::set<std::string> ReadTaskNames()
    {
        std::set<std::string> names;
        DIR* directory = opendir("/proc/self/task");
        if (directory == nullptr)
            return names;
        while (dirent* entry = readdir(directory))
        {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string name;
            if (std::getline(comm, name))
                names.insert(name);
        }
        closedir(directory);
        return names;
    }

    struct Gate
    {
        std::atomic<int> started{0};
        std::atomic<bool> release{false};
    };

    void* WaitAtGate(void* data)
    {
        Gate* gate = static_cast<Gate*>(data);
        gate->started++;
        while (!gate->release.load())
            Thread::Sleep(0.0005);
        return nullptr;
    }

    void* LoopUntilQuit(void* data)
    {
        Thread* self = static_cast<Thread*>(data);
        while (!self->IsQuitSignaled())
            Thread::Sleep(0.0005);
        return (void*)0x1234;
    }
}

TEST(Thread, NamesShowInProcAndThreadsJoin)
{
    Gate gate;
    Thread first, second, longName;
    first.SetName("OstraPreload");
    second.SetName("AsyncReadManager"); // 16 characters: the system keeps 15
    longName.SetName("BatchDeleteObjectsWorker");
    ASSERT_TRUE(first.Run(WaitAtGate, &gate));
    ASSERT_TRUE(second.Run(WaitAtGate, &gate, 256 * 1024));
    ASSERT_TRUE(longName.Run(WaitAtGate, &gate));
    ASSERT_TRUE(WaitUntil([&] { return gate.started.load() == 3; }));
    // The name is applied by the thread itself right before its entry function.
    ASSERT_TRUE(WaitUntil([] { return ReadTaskNames().count("OstraPreload") == 1; }));

    std::set<std::string> names = ReadTaskNames();
    EXPECT_EQ(1u, names.count("OstraPreload"));
    EXPECT_EQ(1u, names.count("AsyncReadManage"));
    EXPECT_EQ(1u, names.count("BatchDeleteObje"));
    EXPECT_TRUE(first.IsRunning());

    gate.release = true;
    first.WaitForExit();
    second.WaitForExit();
    longName.WaitForExit();
    EXPECT_FALSE(first.IsRunning());
    EXPECT_EQ(ThreadID(0), first.GetThreadID());
    // The join returns once the thread has ended; the system may list its task a moment longer
    // (under qemu the host thread outlives the join).
    EXPECT_TRUE(WaitUntil([] { return ReadTaskNames().count("OstraPreload") == 0; }));
}

TEST(Thread, WaitForExitSignalsQuitAndCanRunAgain)
{
    Thread thread;
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE(thread.Run(LoopUntilQuit, &thread));
        EXPECT_FALSE(thread.IsQuitSignaled()); // Run clears the request of the previous round
        thread.WaitForExit(true);
        EXPECT_FALSE(thread.IsRunning());
        EXPECT_TRUE(thread.IsQuitSignaled());
    }
}

TEST(Thread, WaitForExitOnThreadNeverStartedDoesNothing)
{
    Thread thread;
    ScopedConsoleCapture capture;
    thread.WaitForExit(true);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsQuitSignaled());
    EXPECT_EQ("", capture.Take());
}

namespace
{
    struct SelfJoin
    {
        Thread thread;
        std::atomic<bool> joined{false};
        std::atomic<bool> release{false};
    };

    void* JoinSelf(void* data)
    {
        SelfJoin* job = static_cast<SelfJoin*>(data);
        job->thread.WaitForExit(false);
        job->joined = true;
        while (!job->release.load())
            Thread::Sleep(0.0005);
        return nullptr;
    }
}

TEST(Thread, JoiningItselfLogsBothMessagesAndOwnerCanStillJoin)
{
    SelfJoin job;
    job.thread.SetName("SelfJoiner");
    ScopedConsoleCapture capture;
    ASSERT_TRUE(job.thread.Run(JoinSelf, &job));
    ASSERT_TRUE(WaitUntil([&] { return job.joined.load(); }));
    // The failed join must not make the thread look finished or forget its handle.
    EXPECT_TRUE(job.thread.IsRunning());
    EXPECT_NE(ThreadID(0), job.thread.GetThreadID());
    job.release = true;
    job.thread.WaitForExit(false);
    EXPECT_FALSE(job.thread.IsRunning());
    EXPECT_EQ(ThreadID(0), job.thread.GetThreadID());

    std::string log = capture.Take();
    EXPECT_THAT(log, HasSubstr("***Thread 'SelfJoiner' tried to join itself!***"));
    EXPECT_THAT(log, HasSubstr("Error joining threads: " + std::to_string(EDEADLK)));
}

TEST(Thread, SchedulingPriorityStaysInsidePolicyRange)
{
    struct Case
    {
        ThreadPriority priority;
        int defaultPriority, policyMin, policyMax, expected;
    };
    const Case cases[] = {
        // The time-sharing policy has a single value.
        {kLowestPriority, 0, 0, 0, 0},
        {kBelowNormalPriority, 0, 0, 0, 0},
        {kNormalPriority, 0, 0, 0, 0},
        {kHighestPriority, 0, 0, 0, 0},
        // A real-time range with a default inside it.
        {kLowestPriority, 50, 1, 99, 1},
        {kBelowNormalPriority, 50, 1, 99, 25}, // 1 + (50 - 1) / 2
        {kNormalPriority, 50, 1, 99, 50},
        {kHighestPriority, 50, 1, 99, 99},
        {3, 50, 1, 99, 1}, // unknown values are the lowest
        {-7, 50, 1, 99, 1},
        // The stored default of 0 lies below a real-time range: clamp rather than fail.
        {kNormalPriority, 0, 1, 99, 1},
        {kBelowNormalPriority, 0, 1, 99, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, PlatformThread::ComputeSchedulingPriority(c.priority, c.defaultPriority, c.policyMin,
                                                                        c.policyMax))
            << "priority " << c.priority << " in [" << c.policyMin << ", " << c.policyMax << "]";
}

namespace
{
    struct PriorityProbe
    {
        std::atomic<bool> measured{false};
        std::atomic<bool> release{false};
        int policy = -1;
        int priority = -1;
    };

    void* ReadOwnPriority(void* data)
    {
        PriorityProbe* probe = static_cast<PriorityProbe*>(data);
        // Let the owner's UpdatePriority after pthread_create happen first.
        while (!probe->release.load())
            Thread::Sleep(0.0005);
        sched_param param;
        pthread_getschedparam(pthread_self(), &probe->policy, &param);
        probe->priority = param.sched_priority;
        probe->measured = true;
        return nullptr;
    }
}

TEST(Thread, RunningThreadsKeepPermittedPriorities)
{
    const ThreadPriority priorities[] = {kLowestPriority, kBelowNormalPriority, kNormalPriority, kHighestPriority};
    for (ThreadPriority priority : priorities)
    {
        PriorityProbe probe;
        Thread thread;
        thread.SetPriority(priority);
        ASSERT_TRUE(thread.Run(ReadOwnPriority, &probe));
        thread.SetPriority(priority == kHighestPriority ? kLowestPriority : kHighestPriority);
        thread.SetPriority(priority);
        probe.release = true;
        thread.WaitForExit(false);
        ASSERT_TRUE(probe.measured.load());
        EXPECT_GE(probe.priority, sched_get_priority_min(probe.policy)) << "priority " << priority;
        EXPECT_LE(probe.priority, sched_get_priority_max(probe.policy)) << "priority " << priority;
        EXPECT_EQ(priority, thread.GetPriority());
    }
}

namespace
{
    struct AffinityProbe
    {
        std::atomic<bool> done{false};
        int cpuCount = 0;
        bool onCpu0 = false;
        void* tempBlock = nullptr;
    };

    void* ReadAffinity(void* data)
    {
        AffinityProbe* probe = static_cast<AffinityProbe*>(data);
        cpu_set_t set;
        CPU_ZERO(&set);
        sched_getaffinity(0, sizeof(set), &set);
        probe->cpuCount = CPU_COUNT(&set);
        probe->onCpu0 = CPU_ISSET(0, &set);
        // The thread's temporary allocator is usable inside the entry function.
        void* block = OSTRA_MALLOC(kMemTempAlloc, 256);
        probe->tempBlock = block;
        OSTRA_FREE(kMemTempAlloc, block);
        probe->done = true;
        return nullptr;
    }
}

TEST(Thread, ProcessorPinsTheThreadAndTempMemoryWorks)
{
    AffinityProbe pinned;
    Thread thread;
    ASSERT_TRUE(thread.Run(ReadAffinity, &pinned, 0, 0));
    thread.WaitForExit(false);
    ASSERT_TRUE(pinned.done.load());
    EXPECT_EQ(1, pinned.cpuCount);
    EXPECT_TRUE(pinned.onCpu0);
    EXPECT_NE(nullptr, pinned.tempBlock);

    // A processor the machine does not have leaves the affinity as it was.
    AffinityProbe unpinned;
    Thread other;
    ASSERT_TRUE(other.Run(ReadAffinity, &unpinned, 0, 100000));
    other.WaitForExit(false);
    cpu_set_t own;
    CPU_ZERO(&own);
    sched_getaffinity(0, sizeof(own), &own);
    EXPECT_EQ(CPU_COUNT(&own), unpinned.cpuCount);
}

TEST(ThreadHelper, SleepSplitsIntoSecondsAndWholeMicroseconds)
{
    struct Case
    {
        double seconds;
        long wholeSeconds, nanoseconds;
    };
    const Case cases[] = {
        {0.0015, 0, 1500000},
        {0.0, 0, 0},
        {1.25, 1, 250000000},
        {2.0000004, 2, 0},        // below one microsecond is dropped
        {100.999997, 100, 999997000}, // rounds to 101.0f: borrow instead of a negative fraction
        {-0.5, -1, 500000000},    // a negative second is refused by the system: no sleep
    };
    for (const Case& c : cases)
    {
        long wholeSeconds = -99, nanoseconds = -99;
        ThreadHelper::SplitSleepTime(c.seconds, wholeSeconds, nanoseconds);
        EXPECT_EQ(c.wholeSeconds, wholeSeconds) << c.seconds;
        EXPECT_NEAR(c.nanoseconds, nanoseconds, 1000) << c.seconds;
        EXPECT_GE(nanoseconds, 0) << c.seconds;
        EXPECT_LT(nanoseconds, 1000000000L) << c.seconds;
    }

    auto start = std::chrono::steady_clock::now();
    Thread::Sleep(-0.5);
    Thread::Sleep(0.002);
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(elapsed, 0.002);
    EXPECT_LT(elapsed, 0.4);
}

TEST(Thread, MainThreadIsTheLoadingThread)
{
    EXPECT_TRUE(Thread::CurrentThreadIsMainThread());
    std::atomic<int> otherIsMain{-1};
    std::thread other([&] { otherIsMain = Thread::CurrentThreadIsMainThread() ? 1 : 0; });
    other.join();
    EXPECT_EQ(0, otherIsMain.load());
}
