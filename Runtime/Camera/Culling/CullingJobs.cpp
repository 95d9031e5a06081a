/*
 * Turns an entry count into a number of range jobs, with one process-wide override that can
 * replace the platform's choice.
 */
#include "Runtime/Camera/Culling/CullingJobs.h"

namespace
{
unsigned gCullingJobCountOverride = 0;
}

void SetCullingJobCountOverride(unsigned jobCount)
{
    // Callers size their BlockRange arrays by kMaxCullingJobs, so a larger count would overrun
    // them.
    gCullingJobCountOverride = jobCount > 16 ? 16 : jobCount;
}

unsigned GetCullingJobCountOverride()
{
    return gCullingJobCountOverride;
}

unsigned CalculateCullingJobCount(unsigned count, unsigned minPerJob)
{
    if (gCullingJobCountOverride == 0)
        return CalculateJobCountWithMinIndicesPerJob(count, minPerJob);
    // A forced 8 over 5 entries gives 5 jobs; zero entries still give 1.
    unsigned jobs = gCullingJobCountOverride < count ? gCullingJobCountOverride : count;
    return jobs == 0 ? 1 : jobs;
}

unsigned ConfigureCullingBlockRanges(BlockRange* ranges, unsigned count, unsigned minPerJob)
{
    return ConfigureBlockRanges(ranges, count, CalculateCullingJobCount(count, minPerJob));
}
