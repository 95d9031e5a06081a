/*
 * Runs scheduled work inline on the calling thread and cuts index counts into ranges for callers
 * that split their work. The scheduling calls end in a direct call of the job function or in
 * RunForEach, which the JobQueue group path shares. A fence passed in is synced before its new
 * work runs, and dependency fences are ignored because their work has already finished. The
 * splitting functions work on arrays the caller owns, while gJobQueue only records that a queue
 * exists.
 */
#include "Runtime/Foundation/Threads/JobQueue.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/BlockRangeWorkload.h"

namespace
{
    // Its presence means that the job system has been created.
    JobQueue* gJobQueue = nullptr;

    const char* const kJobSystemName = "Job System";
    const char* const kJobWorkerName = "Job.Worker";

    enum
    {
        // Caps one split whatever the thread count: 1000 indices at a minimum of 10 with 20
        // threads ask for 100 jobs and get 16.
        kMaxJobCount = 16
    };
}

// ---- creation ----------------------------------------------------------------------------------

void CreateJobSystem()
{
    CreateJobQueue(kJobSystemName, kJobWorkerName, -1);
}

void DestroyJobSystem()
{
    DestroyJobQueue();
}

// The names and the thread count are ignored, since no thread is started.
void CreateJobQueue(const char*, const char*, int)
{
    // Creating twice keeps the first placeholder rather than losing it.
    if (gJobQueue == nullptr)
        gJobQueue = OSTRA_NEW(JobQueue, kMemThread);
}

void DestroyJobQueue()
{
    OSTRA_DELETE(gJobQueue, kMemThread);
    // Reset so that JobQueueCreated answers false and a later CreateJobQueue makes a new queue.
    gJobQueue = nullptr;
}

JobQueue* GetJobQueue()
{
    return gJobQueue;
}

bool JobQueueCreated()
{
    return gJobQueue != nullptr;
}

int GetJobQueueThreadCount()
{
    // This 0 makes the two-argument CalculateJobCountWithMinIndicesPerJob answer 1, so work split
    // through it stays in one piece.
    return 0;
}

bool ExecuteOneJobQueueJob()
{
    return false;
}

bool ExecuteOneJobInMainThread()
{
    return false;
}

// ---- scheduling --------------------------------------------------------------------------------

namespace
{
    inline void ClearFence(JobFence& fence)
    {
        fence.group = 0;
        fence.extra = 0;
    }

    void RunForEach(JobForEachFunc* function, void* userData, unsigned count, JobForEachCombineFunc* combine)
    {
        for (unsigned i = 0; i < count; ++i)
            function(userData, i);
        // The combine step runs once, after the last index, and also when count is 0.
        if (combine)
            combine(userData);
    }
}

void ScheduleJobInternal(JobFence& fence, JobFunc* function, void* userData, JobPriority)
{
    SyncFence(fence);
    function(userData);
    // Cleared after the job, so that anything the job itself wrote to this fence is gone when the
    // call returns.
    ClearFence(fence);
}

void ScheduleJobDependsInternal(JobFence& fence, JobFunc* function, void* userData, const JobFence&,
                                JobPriority priority)
{
    // The dependency ran when it was scheduled.
    ScheduleJobInternal(fence, function, userData, priority);
}

void ScheduleJobForEachInternal(JobFence& fence, JobForEachFunc* function, void* userData, unsigned count,
                                JobForEachCombineFunc* combine, JobPriority)
{
    SyncFence(fence);
    RunForEach(function, userData, count, combine);
    ClearFence(fence);
}

void ScheduleJobForEachDependsInternal(JobFence& fence, JobForEachFunc* function, void* userData, unsigned count,
                                       const JobFence&, JobForEachCombineFunc* combine, JobPriority priority)
{
    ScheduleJobForEachInternal(fence, function, userData, count, combine, priority);
}

// Being part of a job set changes nothing: the group runs here and does not wait for EndJobSet.
void ScheduleJobForEachJobSetInternal(JobFence& fence, JobForEachFunc* function, void* userData, unsigned count,
                                      JobForEachCombineFunc* combine, JobPriority priority)
{
    ScheduleJobForEachInternal(fence, function, userData, count, combine, priority);
}

void ScheduleDifferentJobsConcurrentDepends(JobFence& fence, const Job* jobs, unsigned count, const JobFence&,
                                            JobPriority)
{
    // With no jobs the fence is left exactly as it was, without a sync.
    if (count == 0)
        return;
    SyncFence(fence);
    for (unsigned i = 0; i < count; ++i)
        jobs[i].jobFunction(jobs[i].userData);
}

void ScheduleDifferentJobsConcurrent(JobFence& fence, const Job* jobs, unsigned count, JobPriority priority)
{
    ScheduleDifferentJobsConcurrentDepends(fence, jobs, count, JobFence(), priority);
}

JobFence ScheduleMainThreadJob(JobFunc* function, void* userData, JobGroupID)
{
    function(userData);
    return JobFence();
}

// There is nothing to collect between BeginJobSet and EndJobSet, because each job in the set runs
// as it is scheduled.
void BeginJobSet(JobFence&, unsigned)
{
}

void EndJobSet(JobFence&, JobPriority)
{
}

// Only records the work; nothing runs until ScheduleGroup, which also frees the group. A failed
// allocation gives null, which ScheduleGroup accepts.
JobGroup* JobQueue::CreateJobsForEach(JobForEachFunc* function, void* userData, unsigned count,
                                      JobForEachCombineFunc* combine, JobGroupID, const JobFence&)
{
    JobGroup* group = OSTRA_NEW(JobGroup, kMemJobScheduler);
    if (group == nullptr)
        return nullptr;
    group->function = function;
    group->userData = userData;
    group->count = count;
    group->combine = combine;
    return group;
}

JobFence JobQueue::ScheduleGroup(JobGroup* group, JobQueuePriority)
{
    if (group != nullptr)
    {
        RunForEach(group->function, group->userData, group->count, group->combine);
        // The group is used up here, so the caller must not touch it or schedule it a second time.
        OSTRA_DELETE(group, kMemJobScheduler);
    }
    return JobFence();
}

// ---- fences ------------------------------------------------------------------------------------

void CompleteFenceInternal(JobFence& fence)
{
    // Nothing to wait for: dropping the group number is enough to make the fence complete. The
    // extra word stays, unlike in ClearFence.
    fence.group = 0;
}

// ---- work splitting ----------------------------------------------------------------------------

unsigned CalculateJobCountWithMinIndicesPerJob(unsigned count, unsigned minIndicesPerJob, unsigned threadCount)
{
    if (threadCount == 0)
        return 1;
    // A minimum of 0 would divide by zero; a count of 0 still needs one (empty) job.
    if (minIndicesPerJob == 0)
        minIndicesPerJob = 1;
    // Rounds up without adding to count first, which could overflow near the top of the unsigned
    // range.
    unsigned jobs = count / minIndicesPerJob + (count % minIndicesPerJob != 0 ? 1 : 0);
    if (jobs > kMaxJobCount)
        jobs = kMaxJobCount;
    // With 3 threads the limit is 8: 100 indices at a minimum of 30 give 4 jobs and stay at 4,
    // while 1000 at a minimum of 10 go from 100 to 16 and then to 8.
    unsigned threadLimit = 2 * (threadCount + 1);
    if (jobs > threadLimit)
        jobs = threadLimit;
    return jobs == 0 ? 1 : jobs;
}

unsigned CalculateJobCountWithMinIndicesPerJob(unsigned count, unsigned minIndicesPerJob)
{
    return CalculateJobCountWithMinIndicesPerJob(count, minIndicesPerJob, (unsigned)GetJobQueueThreadCount());
}

unsigned ConfigureBlockRanges(BlockRange* ranges, unsigned count, unsigned jobCount)
{
    if (jobCount == 0)
        jobCount = 1;
    // Handled apart because perRange would be 0 below and then be divided by.
    if (count == 0)
    {
        ranges[0].startIndex = 0;
        ranges[0].rangeSize = 0;
        ranges[0].rangesTotal = 1;
        return 1;
    }
    unsigned perRange = count / jobCount + (count % jobCount != 0 ? 1 : 0);
    // Counted again from the rounded-up size, so it can be below jobCount but no range is empty: 5
    // indices for 4 jobs give a size of 2 and three ranges of 2, 2 and 1.
    unsigned rangeCount = count / perRange + (count % perRange != 0 ? 1 : 0);
    for (unsigned i = 0; i < rangeCount; ++i)
    {
        ranges[i].startIndex = i * perRange;
        // The last range takes what is left, which may be less than perRange.
        ranges[i].rangeSize = i + 1 < rangeCount ? perRange : count - i * perRange;
        ranges[i].rangesTotal = rangeCount;
    }
    return rangeCount;
}

unsigned ConfigureBlockRangesWithMinIndicesPerJob(BlockRange* ranges, unsigned count, unsigned minIndicesPerJob)
{
    return ConfigureBlockRanges(ranges, count, CalculateJobCountWithMinIndicesPerJob(count, minIndicesPerJob));
}

unsigned BlockRangeInternal::GetSizeFromLastBlockRange(const BlockRange* ranges, unsigned rangeCount)
{
    // Tests before it decrements, so the unsigned index ends cleanly at 0 and a rangeCount of 0
    // skips the loop.
    for (unsigned i = rangeCount; i-- > 0;)
    {
        if (ranges[i].rangeSize != 0)
            return ranges[i].startIndex + ranges[i].rangeSize;
    }
    return 0;
}

int BlockRangeInternal::PopLastNodeIndex(BlockRange* ranges, unsigned rangeCount, int stopIndex)
{
    // The index is signed so that a stopIndex of -1 searches down to range 0.
    for (int i = (int)rangeCount - 1; i > stopIndex; --i)
    {
        if (ranges[i].rangeSize != 0)
        {
            // Shrinking first makes start plus size the removed index: a range starting at 8 with
            // size 3 drops to size 2 and gives 10.
            ranges[i].rangeSize--;
            return (int)(ranges[i].startIndex + ranges[i].rangeSize);
        }
    }
    return -1;
}

// With a maximum of 10 and a new workload, a group of 25 becomes ranges of 10, 10 and 5 in three
// jobs and returns (0, 3). A following group of 8 first fills the third job with 5, then opens a
// fourth for the other 3, and returns (3, 2).
std::pair<unsigned, unsigned> AddGroupToWorkload(BlockRangeBalancedWorkload& workload, unsigned groupSize,
                                                 dynamic_array<BlockRange>& ranges,
                                                 dynamic_array<unsigned>& rangeGroups)
{
    unsigned firstRange = (unsigned)ranges.size();
    unsigned maxPerJob = workload.maxIndicesPerJob;
    unsigned offset = 0;
    unsigned remaining = groupSize;
    if (workload.jobs.size() == 0)
    {
        BlockRangeJob first = {0, 0, 0};
        workload.jobs.push_back(first);
        workload.currentJob = 0;
        workload.currentJobIndexCount = 0;
    }
    while (remaining > 0)
    {
        // A new job is opened only while indices remain, so a group that exactly fills a job
        // leaves no empty job behind it.
        if (maxPerJob != 0 && workload.currentJobIndexCount >= maxPerJob)
        {
            BlockRangeJob job = {(unsigned)ranges.size(), 0, 0};
            workload.jobs.push_back(job);
            workload.currentJob = (unsigned)workload.jobs.size() - 1;
            workload.currentJobIndexCount = 0;
        }
        unsigned take = remaining;
        // The check above keeps the placed count below the maximum, so this subtraction cannot
        // wrap and each turn takes at least one index.
        if (maxPerJob != 0 && take > maxPerJob - workload.currentJobIndexCount)
            take = maxPerJob - workload.currentJobIndexCount;

        BlockRange range;
        // Relative to the group, not to the workload: each group's ranges start again at 0.
        range.startIndex = offset;
        range.rangeSize = take;
        range.rangesTotal = 0;
        ranges.push_back(range);
        rangeGroups.push_back(workload.groupCounter);

        workload.jobs[workload.currentJob].rangeCount++;
        workload.currentJobIndexCount += take;
        offset += take;
        remaining -= take;
    }
    // Advances for an empty group too, so group numbers follow the order of the calls.
    workload.groupCounter++;
    return std::make_pair(firstRange, (unsigned)ranges.size() - firstRange);
}

// ---- batch dispatcher --------------------------------------------------------------------------

JobBatchDispatcher::JobBatchDispatcher(JobPriority priority, int maxBatch)
    : m_Priority(priority)
    , m_MaxBatchCount(maxBatch == -2 ? 1 : maxBatch)
    , m_PendingCount(0)
{
    for (int i = 0; i < 4; ++i)
        m_Words[i] = 0;
}

JobBatchDispatcher::~JobBatchDispatcher()
{
    if (m_PendingCount > 0)
        KickJobs();
}

void JobBatchDispatcher::ScheduleJobDependsInternal(JobFence& fence, JobFunc* function, void* userData,
                                                    const JobFence&)
{
    ::ScheduleJobInternal(fence, function, userData, m_Priority);
}

// The leading :: is needed, as the plain name would find this member instead of the free function.
void JobBatchDispatcher::ScheduleJobForEachInternal(JobFence& fence, JobForEachFunc* function, void* userData,
                                                    unsigned count, JobForEachCombineFunc* combine, const JobFence&)
{
    ::ScheduleJobForEachInternal(fence, function, userData, count, combine, m_Priority);
}

// The jobs already ran inside the schedule methods, so none is left to start.
void JobBatchDispatcher::KickJobs()
{
}
