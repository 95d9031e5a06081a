#pragma once
// The job system. This platform has no worker threads: every scheduled job and job group runs at
// once on the thread that schedules it, before the scheduling call returns, in index or array
// order, and every fence is complete when the call returns. The full scheduling interface exists
// so that callers are written as for a threaded job system.
#include <stddef.h>
#include <stdint.h>

// The handle of scheduled work to wait on. A fence whose group is 0 is complete.
struct JobFence
{
    JobFence() : group(0), extra(0) {}
    bool HasGroup() const { return group != 0; }

    uint32_t group;
    uint32_t extra; // cleared together with the group
};

typedef int JobPriority;
typedef int JobGroupID;

enum
{
    kNormalJobPriority = 0,
    kHighJobPriority = 1
};

typedef void JobFunc(void* userData);
typedef void JobForEachFunc(void* userData, unsigned index);
typedef void JobForEachCombineFunc(void* userData);

// One job of a set of different jobs.
struct Job
{
    JobFunc* jobFunction;
    void* userData;
};

struct JobGroup
{
    JobForEachFunc* function;
    void* userData;
    unsigned count;
    JobForEachCombineFunc* combine;
};

class JobQueue
{
public:
    typedef int JobQueuePriority;

    // A group of count indices; free it by scheduling it.
    JobGroup* CreateJobsForEach(JobForEachFunc* function, void* userData, unsigned count,
                                JobForEachCombineFunc* combine, JobGroupID groupID, const JobFence& dependsOn);
    JobFence ScheduleGroup(JobGroup* group, JobQueuePriority priority);
};

// ---- creation ----------------------------------------------------------------------------------
void CreateJobSystem();
void DestroyJobSystem();
void CreateJobQueue(const char* name, const char* workerName, int threadCount);
void DestroyJobQueue();
JobQueue* GetJobQueue();
bool JobQueueCreated();
int GetJobQueueThreadCount();
// There is never a queued job: both do nothing and answer false.
bool ExecuteOneJobQueueJob();
bool ExecuteOneJobInMainThread();

// ---- scheduling --------------------------------------------------------------------------------
void ScheduleJobInternal(JobFence& fence, JobFunc* function, void* userData, JobPriority priority = kNormalJobPriority);
void ScheduleJobDependsInternal(JobFence& fence, JobFunc* function, void* userData, const JobFence& dependsOn,
                                JobPriority priority = kNormalJobPriority);
void ScheduleJobForEachInternal(JobFence& fence, JobForEachFunc* function, void* userData, unsigned count,
                                JobForEachCombineFunc* combine, JobPriority priority = kNormalJobPriority);
void ScheduleJobForEachDependsInternal(JobFence& fence, JobForEachFunc* function, void* userData, unsigned count,
                                       const JobFence& dependsOn, JobForEachCombineFunc* combine,
                                       JobPriority priority = kNormalJobPriority);
void ScheduleJobForEachJobSetInternal(JobFence& fence, JobForEachFunc* function, void* userData, unsigned count,
                                      JobForEachCombineFunc* combine, JobPriority priority = kNormalJobPriority);
void ScheduleDifferentJobsConcurrentDepends(JobFence& fence, const Job* jobs, unsigned count, const JobFence& dependsOn,
                                            JobPriority priority = kNormalJobPriority);
void ScheduleDifferentJobsConcurrent(JobFence& fence, const Job* jobs, unsigned count,
                                     JobPriority priority = kNormalJobPriority);
JobFence ScheduleMainThreadJob(JobFunc* function, void* userData, JobGroupID groupID = 0);
void BeginJobSet(JobFence& fence, unsigned count);
void EndJobSet(JobFence& fence, JobPriority priority = kNormalJobPriority);

// ---- fences ------------------------------------------------------------------------------------
void CompleteFenceInternal(JobFence& fence);
inline void SyncFence(JobFence& fence)
{
    if (fence.group != 0)
        CompleteFenceInternal(fence);
}
inline void ClearFenceWithoutSync(JobFence& fence)
{
    fence.group = 0;
}
inline void SyncFenceNoClear(const JobFence&)
{
}
inline bool IsFenceDone(const JobFence&)
{
    return true;
}

// ---- work splitting ----------------------------------------------------------------------------
struct BlockRange
{
    unsigned startIndex;
    unsigned rangeSize;
    unsigned rangesTotal; // number of ranges in the set
};

// 1 when threadCount is 0; otherwise ceil(count / minIndicesPerJob), at most 16 and at most
// 2 * (threadCount + 1). Never 0, so the result can always divide.
unsigned CalculateJobCountWithMinIndicesPerJob(unsigned count, unsigned minIndicesPerJob, unsigned threadCount);
unsigned CalculateJobCountWithMinIndicesPerJob(unsigned count, unsigned minIndicesPerJob);
// Cuts count indices into at most jobCount ranges; ranges must hold jobCount entries. Returns the
// number of ranges (one empty range for a count of 0).
unsigned ConfigureBlockRanges(BlockRange* ranges, unsigned count, unsigned jobCount);
unsigned ConfigureBlockRangesWithMinIndicesPerJob(BlockRange* ranges, unsigned count, unsigned minIndicesPerJob);

namespace BlockRangeInternal
{
    // Searching from the last range backwards, the end of the first non-empty range; 0 when all
    // are empty.
    unsigned GetSizeFromLastBlockRange(const BlockRange* ranges, unsigned rangeCount);
    // Searching from the last range backwards while the range index is above stopIndex, removes
    // the last index of the first non-empty range and returns it; -1 when there is none.
    int PopLastNodeIndex(BlockRange* ranges, unsigned rangeCount, int stopIndex);
}

class JobBatchDispatcher
{
public:
    explicit JobBatchDispatcher(JobPriority priority = kNormalJobPriority, int maxBatch = -2);
    ~JobBatchDispatcher();

    void ScheduleJobDependsInternal(JobFence& fence, JobFunc* function, void* userData, const JobFence& dependsOn);
    void ScheduleJobForEachInternal(JobFence& fence, JobForEachFunc* function, void* userData, unsigned count,
                                    JobForEachCombineFunc* combine, const JobFence& dependsOn);
    void KickJobs();

    int GetMaxBatchCount() const { return m_MaxBatchCount; }
    int GetPendingCount() const { return m_PendingCount; }

private:
    uintptr_t m_Words[4];
    JobPriority m_Priority;
    int m_MaxBatchCount;
    int m_PendingCount;
};
