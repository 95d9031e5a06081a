#pragma once
// Balanced placement of index groups into jobs of bounded size.
#include <utility>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Threads/JobQueue.h"

struct BlockRangeJob
{
    unsigned startRange; // index of the job's first range
    unsigned rangeCount;
    unsigned reserved;
};

struct BlockRangeBalancedWorkload
{
    explicit BlockRangeBalancedWorkload(unsigned maxIndicesPerJob = 0)
        : currentJob(0), currentJobIndexCount(0), jobs(kMemJobScheduler), groupCounter(0),
          maxIndicesPerJob(maxIndicesPerJob)
    {
        BlockRangeJob first = {0, 0, 0};
        jobs.push_back(first);
    }

    unsigned currentJob;
    unsigned currentJobIndexCount; // indices already placed in the current job
    dynamic_array<BlockRangeJob> jobs;
    unsigned groupCounter;
    unsigned maxIndicesPerJob; // 0: no limit
};

// Places groupSize indices into jobs of at most the workload's maximum, appending one range per
// piece to ranges and the group number to rangeGroups. Returns (first range added, ranges added).
std::pair<unsigned, unsigned> AddGroupToWorkload(BlockRangeBalancedWorkload& workload, unsigned groupSize,
                                                 dynamic_array<BlockRange>& ranges,
                                                 dynamic_array<unsigned>& rangeGroups);
