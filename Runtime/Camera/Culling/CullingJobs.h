#pragma once
// Job counts of the range-job steps of culling, extraction and culling groups. This platform runs
// one job (no worker threads); a forced count lets tests compare 2 to 16 ranges with one.
#include "Runtime/Foundation/Threads/JobQueue.h"

enum { kMaxCullingJobs = 16 };

// 0 restores the platform's count.
void SetCullingJobCountOverride(unsigned jobCount);
unsigned GetCullingJobCountOverride();
// The job count of a step with at least minPerJob entries per job: the forced count when set
// (never more than count, at least 1), else CalculateJobCountWithMinIndicesPerJob.
unsigned CalculateCullingJobCount(unsigned count, unsigned minPerJob);
// Ranges of ceil(count / jobs) entries, the last taking the rest; the number of ranges.
unsigned ConfigureCullingBlockRanges(BlockRange* ranges, unsigned count, unsigned minPerJob);
