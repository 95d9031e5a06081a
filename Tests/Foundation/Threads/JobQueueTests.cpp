/*
 * Pins down a job system that has no worker threads: scheduling runs the work on the calling
 * thread and leaves the fence cleared, while groups wait until they are scheduled. Jobs append to
 * a trace or log through their data pointer, and each test compares that record with the expected
 * sequence. Further cases check the arithmetic that cuts index counts into jobs and ranges. The
 * background queue differs in that its main-thread jobs wait for an explicit execute call; its
 * tests share one queue instance, so the shutdown case has to bring it up again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Threads/BackgroundJobQueue.h"
#include "Runtime/Foundation/Threads/BlockRangeWorkload.h"
#include "Runtime/Foundation/Threads/JobQueue.h"

namespace
{
    // Every job appends a token, so a test sees what ran, in which order, before the call returned.
    struct Trace
    {
        // Has no lock, because the jobs under test run on the thread that schedules them.
        std::vector<std::string> events;
    };

    void RecordA(void* data) { static_cast<Trace*>(data)->events.push_back("A"); }
    void RecordB(void* data) { static_cast<Trace*>(data)->events.push_back("B"); }
    void RecordIndex(void* data, unsigned index)
    {
        static_cast<Trace*>(data)->events.push_back(std::to_string(index));
    }
    void RecordCombine(void* data) { static_cast<Trace*>(data)->events.push_back("combine"); }

    // Non-zero fields make the fence look as if work were outstanding, so a test can tell whether
    // a call cleared it. A default fence would pass those checks even if the call did nothing.
    JobFence PendingFence()
    {
        JobFence fence;
        fence.group = 77;
        fence.extra = 5;
        return fence;
    }

    typedef std::vector<std::string> Events;
}

// Each block empties the trace and sets up a pending fence again, so that neither events nor a
// cleared fence carry over from the previous call.
TEST(JobQueue, EveryScheduleRunsItsWorkBeforeReturningAndCompletesTheFence)
{
    Trace trace;
    JobFence fence = PendingFence();
    ScheduleJobInternal(fence, RecordA, &trace);
    EXPECT_EQ(Events({"A"}), trace.events);
    EXPECT_EQ(0u, fence.group);
    EXPECT_EQ(0u, fence.extra);

    trace.events.clear();
    fence = PendingFence();
    // The dependency is itself a pending fence, and the job still runs at once: dependencies do
    // not hold work back.
    ScheduleJobDependsInternal(fence, RecordB, &trace, PendingFence());
    EXPECT_EQ(Events({"B"}), trace.events);
    EXPECT_FALSE(fence.HasGroup());

    trace.events.clear();
    fence = PendingFence();
    ScheduleJobForEachInternal(fence, RecordIndex, &trace, 3, RecordCombine);
    EXPECT_EQ(Events({"0", "1", "2", "combine"}), trace.events);
    EXPECT_FALSE(fence.HasGroup());

    trace.events.clear();
    fence = PendingFence();
    // With a null combine function only the indices are recorded. The trace is not emptied before
    // the next call, so its single index and combine follow in the same list.
    ScheduleJobForEachDependsInternal(fence, RecordIndex, &trace, 2, PendingFence(), nullptr);
    ScheduleJobForEachJobSetInternal(fence, RecordIndex, &trace, 1, RecordCombine);
    EXPECT_EQ(Events({"0", "1", "0", "combine"}), trace.events);
    EXPECT_FALSE(fence.HasGroup());

    // A count of 0 runs only the combine function.
    trace.events.clear();
    fence = PendingFence();
    ScheduleJobForEachInternal(fence, RecordIndex, &trace, 0, RecordCombine);
    EXPECT_EQ(Events({"combine"}), trace.events);
    EXPECT_FALSE(fence.HasGroup());

    trace.events.clear();
    // The order B, A, B differs from any sorted or grouped order, so the trace shows that the
    // array is walked from front to back.
    Job jobs[3] = {{RecordB, &trace}, {RecordA, &trace}, {RecordB, &trace}};
    fence = PendingFence();
    ScheduleDifferentJobsConcurrentDepends(fence, jobs, 0, JobFence());
    EXPECT_TRUE(trace.events.empty());
    EXPECT_TRUE(fence.HasGroup()); // nothing happens for no jobs
    ScheduleDifferentJobsConcurrent(fence, jobs, 3);
    EXPECT_EQ(Events({"B", "A", "B"}), trace.events);
    EXPECT_FALSE(fence.HasGroup());

    trace.events.clear();
    JobFence mainThread = ScheduleMainThreadJob(RecordA, &trace);
    EXPECT_EQ(Events({"A"}), trace.events);
    EXPECT_FALSE(mainThread.HasGroup());

    // Job sets and the batch dispatcher run in the same way.
    trace.events.clear();
    fence = PendingFence();
    // Opening and closing a set leaves the fence alone; it still has its group afterwards, and the
    // dispatcher calls below are what clear it.
    BeginJobSet(fence, 2);
    EndJobSet(fence);
    EXPECT_TRUE(fence.HasGroup());
    {
        // A batch limit of -2 is raised to 1.
        JobBatchDispatcher dispatcher(kNormalJobPriority, -2);
        EXPECT_EQ(1, dispatcher.GetMaxBatchCount());
        EXPECT_EQ(0, dispatcher.GetPendingCount());
        dispatcher.ScheduleJobDependsInternal(fence, RecordA, &trace, JobFence());
        dispatcher.ScheduleJobForEachInternal(fence, RecordIndex, &trace, 2, RecordCombine, JobFence());
        dispatcher.KickJobs();
    }
    // Checked after the kick and the end of the dispatcher's scope, so the test does not fix at
    // which of these points the jobs run, only their order.
    EXPECT_EQ(Events({"A", "0", "1", "combine"}), trace.events);
    EXPECT_FALSE(fence.HasGroup());
}

// A fence counts as done even with a group set, since the work has already run by the time a fence
// is handed back. The calls differ only in whether they reset the fence: SyncFenceNoClear leaves
// group 77 in place, while SyncFence and ClearFenceWithoutSync set it to 0.
TEST(JobQueue, FencesAreAlwaysDone)
{
    JobFence fence = PendingFence();
    EXPECT_TRUE(IsFenceDone(fence));
    SyncFenceNoClear(fence);
    EXPECT_EQ(77u, fence.group);
    SyncFence(fence);
    EXPECT_EQ(0u, fence.group);

    fence = PendingFence();
    ClearFenceWithoutSync(fence);
    EXPECT_EQ(0u, fence.group);
    EXPECT_TRUE(IsFenceDone(JobFence()));
}

TEST(JobQueue, QueueLifetimeAndGroups)
{
    // Relies on no earlier test leaving a job system behind; the test destroys its own at the end
    // for the same reason.
    EXPECT_FALSE(JobQueueCreated());
    EXPECT_EQ(nullptr, GetJobQueue());
    CreateJobSystem();
    ASSERT_TRUE(JobQueueCreated());
    JobQueue* queue = GetJobQueue();
    ASSERT_NE(nullptr, queue);
    // No workers, and nothing queued to help with, so both execute calls report that they ran
    // nothing.
    EXPECT_EQ(0, GetJobQueueThreadCount());
    EXPECT_FALSE(ExecuteOneJobQueueJob());
    EXPECT_FALSE(ExecuteOneJobInMainThread());

    Trace trace;
    JobGroup* group = queue->CreateJobsForEach(RecordIndex, &trace, 4, RecordCombine, 0, JobFence());
    ASSERT_NE(nullptr, group);
    EXPECT_TRUE(trace.events.empty()); // a group runs when it is scheduled
    // The group pointer must not be used after this call.
    JobFence fence = queue->ScheduleGroup(group, 0); // and is freed then (the leak checker sees it)
    EXPECT_EQ(Events({"0", "1", "2", "3", "combine"}), trace.events);
    EXPECT_FALSE(fence.HasGroup());

    DestroyJobSystem();
    EXPECT_FALSE(JobQueueCreated());
    EXPECT_EQ(nullptr, GetJobQueue());
}

// The result is the smallest of three numbers, and at least 1: the count divided by the minimum
// and rounded up, 16, and twice the thread count plus one. For 25 indices, a minimum of 10 and 7
// threads that is min(3, 16, 16) = 3. Zero threads is a case of its own, as the formula would
// allow 2 jobs but 1 is expected.
TEST(JobQueue, JobCountsForRangesOfIndices)
{
    struct Case
    {
        unsigned count, minPerJob, threads, expected;
    };
    const Case cases[] = {
        {1000, 10, 3, 8},  // 100 wanted, 16 at most, 2 * (3 + 1) = 8 at most
        {1000, 10, 0, 1},  // no worker threads
        {1000, 10, 20, 16},
        {25, 10, 7, 3},
        {5, 10, 7, 1},
        {0, 10, 7, 1},     // always a job to configure ranges with
        {100, 0, 7, 16},   // a minimum of 0 is taken as 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CalculateJobCountWithMinIndicesPerJob(c.count, c.minPerJob, c.threads))
            << c.count << " / " << c.minPerJob << " on " << c.threads;
    EXPECT_EQ(1u, CalculateJobCountWithMinIndicesPerJob(1000, 10));
}

// The run length is the count divided by the jobs, rounded up, and the last range takes what is
// left: 10 in 3 gives runs of 4, 4 and 2. Fewer ranges than jobs come back when the indices run
// out, as with 4 in 8. A count of 0 still yields one empty range, and 0 jobs are treated as 1.
TEST(JobQueue, BlockRangesCutIndicesIntoEvenRuns)
{
    struct Expected
    {
        unsigned start, size;
    };
    struct Case
    {
        unsigned count, jobs;
        std::vector<Expected> ranges;
    };
    const Case cases[] = {
        {10, 3, {{0, 4}, {4, 4}, {8, 2}}},
        {10, 4, {{0, 3}, {3, 3}, {6, 3}, {9, 1}}},
        {4, 8, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
        {7, 1, {{0, 7}}},
        {0, 3, {{0, 0}}},
        {5, 0, {{0, 5}}},
    };
    for (const Case& c : cases)
    {
        // Must hold as many ranges as the largest job count in the table, which is 8.
        BlockRange ranges[16] = {};
        unsigned n = ConfigureBlockRanges(ranges, c.count, c.jobs);
        ASSERT_EQ(c.ranges.size(), n) << c.count << " in " << c.jobs;
        for (unsigned i = 0; i < n; ++i)
        {
            EXPECT_EQ(c.ranges[i].start, ranges[i].startIndex) << c.count << " in " << c.jobs << " range " << i;
            EXPECT_EQ(c.ranges[i].size, ranges[i].rangeSize) << c.count << " in " << c.jobs << " range " << i;
            // The total stored in each range is the number actually produced, not the number of
            // jobs asked for.
            EXPECT_EQ(n, ranges[i].rangesTotal);
        }
    }

    // One element is enough only because the job count comes out as 1 without worker threads,
    // although 500 / 10 would ask for 50.
    BlockRange single[1];
    EXPECT_EQ(1u, ConfigureBlockRangesWithMinIndicesPerJob(single, 500, 10));
    EXPECT_EQ(500u, single[0].rangeSize);
}

TEST(JobQueue, LastRangeQueriesWalkBackwardsOverEmptyRanges)
{
    // The fields are start, size and total. Ranges 2 and 3 are empty, so the last index in use is
    // 4, at the end of range 1, and the size is 3 + 2 = 5.
    BlockRange ranges[4] = {{0, 3, 4}, {3, 2, 4}, {5, 0, 4}, {5, 0, 4}};
    EXPECT_EQ(5u, BlockRangeInternal::GetSizeFromLastBlockRange(ranges, 4));

    // Pop returns the last index of the last non-empty range and shortens that range by one. Range
    // 1 goes from size 2 to 1 and then to 0, giving 4 and 3. The third argument is the range at
    // which the backward search stops, itself excluded.
    EXPECT_EQ(4, BlockRangeInternal::PopLastNodeIndex(ranges, 4, 0));
    EXPECT_EQ(3, BlockRangeInternal::PopLastNodeIndex(ranges, 4, 0));
    EXPECT_EQ(-1, BlockRangeInternal::PopLastNodeIndex(ranges, 4, 0)); // range 0 is not searched
    // A limit of -1 lets range 0 take part: it gives up index 2 and keeps indices 0 and 1, hence
    // the size of 2 below.
    EXPECT_EQ(2, BlockRangeInternal::PopLastNodeIndex(ranges, 4, -1));
    EXPECT_EQ(2u, BlockRangeInternal::GetSizeFromLastBlockRange(ranges, 4));

    BlockRange empty[2] = {{0, 0, 2}, {0, 0, 2}};
    EXPECT_EQ(0u, BlockRangeInternal::GetSizeFromLastBlockRange(empty, 2));
    EXPECT_EQ(-1, BlockRangeInternal::PopLastNodeIndex(empty, 2, -1));
}

TEST(JobQueue, WorkloadPlacesGroupsIntoBoundedJobs)
{
    // Each job takes at most 4 indices. A group is cut wherever a job fills up, and the next group
    // continues in the job left partly filled.
    BlockRangeBalancedWorkload workload(4);
    dynamic_array<BlockRange> ranges;
    dynamic_array<unsigned> groups;

    std::pair<unsigned, unsigned> first = AddGroupToWorkload(workload, 3, ranges, groups);
    EXPECT_EQ(0u, first.first);
    // The second value of the pair is the number of ranges the group added: 1 here, then 3, then 0
    // for the empty group.
    EXPECT_EQ(1u, first.second);
    // 6 indices: 1 fills job 0, 4 make job 1, 1 starts job 2.
    std::pair<unsigned, unsigned> second = AddGroupToWorkload(workload, 6, ranges, groups);
    EXPECT_EQ(1u, second.first);
    EXPECT_EQ(3u, second.second);

    // Start indices count from 0 again within each group, so the group number in the parallel
    // array is needed to tell the two ranges that start at 0 apart.
    const unsigned expectedStart[] = {0, 0, 1, 5};
    const unsigned expectedSize[] = {3, 1, 4, 1};
    const unsigned expectedGroup[] = {0, 1, 1, 1};
    ASSERT_EQ(4u, ranges.size());
    ASSERT_EQ(4u, groups.size());
    for (unsigned i = 0; i < 4; ++i)
    {
        EXPECT_EQ(expectedStart[i], ranges[i].startIndex) << i;
        EXPECT_EQ(expectedSize[i], ranges[i].rangeSize) << i;
        EXPECT_EQ(expectedGroup[i], groups[i]) << i;
    }
    ASSERT_EQ(3u, workload.jobs.size());
    // Jobs refer to runs of neighbouring ranges: job 0 owns ranges 0 and 1, which belong to
    // different groups, with 3 + 1 = 4 indices in all.
    EXPECT_EQ(0u, workload.jobs[0].startRange);
    EXPECT_EQ(2u, workload.jobs[0].rangeCount);
    EXPECT_EQ(2u, workload.jobs[1].startRange);
    EXPECT_EQ(1u, workload.jobs[1].rangeCount);
    EXPECT_EQ(3u, workload.jobs[2].startRange);
    EXPECT_EQ(1u, workload.jobs[2].rangeCount);
    EXPECT_EQ(2u, workload.currentJob);
    // Job 2 holds one index, so it has room for three more before another job is opened.
    EXPECT_EQ(1u, workload.currentJobIndexCount);
    EXPECT_EQ(2u, workload.groupCounter);

    // An empty group adds no range but still counts as a group.
    std::pair<unsigned, unsigned> empty = AddGroupToWorkload(workload, 0, ranges, groups);
    EXPECT_EQ(0u, empty.second);
    EXPECT_EQ(3u, workload.groupCounter);
}

namespace
{
    struct MainThreadLog
    {
        std::vector<int> ran;
        BackgroundJobQueue* queue = nullptr;
    };

    // Records how many entries came before it, so the value shows the job's position in the run.
    void RunMainThreadJob(void* data)
    {
        MainThreadLog* log = static_cast<MainThreadLog*>(data);
        log->ran.push_back((int)log->ran.size());
    }

    // Queues a job from inside a running one. The -1 marks its own place, since the follow-up
    // records a position like any other job.
    void ScheduleFollowUp(void* data)
    {
        MainThreadLog* log = static_cast<MainThreadLog*>(data);
        log->ran.push_back(-1);
        log->queue->ScheduleMainThreadJob(RunMainThreadJob, data);
    }

    struct Counter
    {
        std::atomic<int> runs{0};
    };
    void Count(void* data)
    {
        static_cast<Counter*>(data)->runs++;
    }
}

TEST(BackgroundJobQueue, MainThreadJobsRunInOrderOnTheNextExecute)
{
    BackgroundJobQueue* queue = GetBackgroundJobQueue();
    ASSERT_NE(nullptr, queue);
    EXPECT_EQ(queue, GetBackgroundJobQueue());
    EXPECT_TRUE(queue->IsInitialized());
    // A second Initialize is refused while the queue is up.
    EXPECT_FALSE(queue->Initialize());

    MainThreadLog log;
    log.queue = queue;
    queue->ScheduleMainThreadJob(RunMainThreadJob, &log);
    queue->ScheduleMainThreadJob(ScheduleFollowUp, &log);
    queue->ScheduleMainThreadJob(RunMainThreadJob, &log);
    EXPECT_TRUE(log.ran.empty());

    // The first job finds an empty log and records 0, the scheduler adds -1, and the third job
    // finds two entries and records 2. The follow-up would have added 3 had it run in the same
    // call.
    queue->ExecuteMainThreadJobs();
    EXPECT_EQ(std::vector<int>({0, -1, 2}), log.ran); // the follow-up waits for the next call
    queue->ExecuteMainThreadJobs();
    EXPECT_EQ(std::vector<int>({0, -1, 2, 3}), log.ran);
    queue->ExecuteMainThreadJobs();
    EXPECT_EQ(4u, log.ran.size());

    // Background jobs run at once on the calling thread.
    Counter counter;
    queue->ScheduleJob(Count, &counter);
    EXPECT_EQ(1, counter.runs.load());
}

namespace
{
    struct Tagged
    {
        // Points at one vector shared by all jobs. It needs no lock, because the queued jobs run
        // only on the thread that executes them, not on those that add them.
        std::vector<std::pair<int, int>>* order;
        int thread, index;
    };
    void RecordTagged(void* data)
    {
        Tagged* tagged = static_cast<Tagged*>(data);
        tagged->order->push_back(std::make_pair(tagged->thread, tagged->index));
    }
}

TEST(BackgroundJobQueue, JobsQueuedFromManyThreadsRunOnceInTheirOrder)
{
    BackgroundJobQueue* queue = GetBackgroundJobQueue();
    const int kThreads = 4, kPerThread = 2000;
    std::vector<std::pair<int, int>> order;
    // Sized before the threads start, because the queue holds pointers into it until the jobs have
    // run.
    std::vector<Tagged> tags(kThreads * kPerThread);
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
            {
                Tagged& tag = tags[t * kPerThread + i];
                tag = {&order, t, i};
                queue->ScheduleMainThreadJob(RecordTagged, &tag);
            }
        });
    // The main thread keeps executing while the others add.
    std::thread joiner([&] {
        for (std::thread& thread : threads)
            thread.join();
        done = true;
    });
    while (!done.load())
        queue->ExecuteMainThreadJobs();
    joiner.join();
    // Picks up jobs that were added after the last execute call in the loop had begun.
    queue->ExecuteMainThreadJobs();

    ASSERT_EQ((size_t)(kThreads * kPerThread), order.size());
    std::vector<int> next(kThreads, 0);
    // Jobs of different threads may mix in any way, but within one thread the indices must run 0,
    // 1, 2 and so on. Together with the size check this also rules out lost and repeated jobs.
    for (const std::pair<int, int>& entry : order)
        ASSERT_EQ(next[entry.first]++, entry.second);
}

TEST(BackgroundJobQueue, NothingRunsAfterShutdown)
{
    BackgroundJobQueue* queue = GetBackgroundJobQueue();
    queue->Shutdown();
    EXPECT_FALSE(queue->IsInitialized());
    Counter counter;
    queue->ScheduleJob(Count, &counter);
    // Counter sits on the test's stack, and both kinds of job are dropped while the queue is down.
    queue->ScheduleMainThreadJob(Count, &counter);
    queue->ExecuteMainThreadJobs();
    EXPECT_EQ(0, counter.runs.load());

    // Also leaves the shared queue usable for whatever runs later in the process.
    EXPECT_TRUE(queue->Initialize());
    queue->ExecuteMainThreadJobs();
    EXPECT_EQ(0, counter.runs.load()); // the refused job was never queued
    queue->ScheduleMainThreadJob(Count, &counter);
    queue->ExecuteMainThreadJobs();
    EXPECT_EQ(1, counter.runs.load());
}
