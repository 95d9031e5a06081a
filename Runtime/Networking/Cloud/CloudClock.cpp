/*
 * Holds the clock as one atomic function pointer, so it can be swapped while another thread reads
 * the time.
 */
#include "Runtime/Networking/Cloud/CloudClock.h"

#include <atomic>
#include <ctime>

namespace OstraEngine
{
namespace CloudWebService
{
namespace
{
uint64_t SystemSecondsSinceEpoch()
{
    // time() reports failure as -1, which the unsigned cast would turn into a huge time.
    const time_t now = time(nullptr);
    return now > 0 ? static_cast<uint64_t>(now) : 0;
}

std::atomic<SecondsSinceEpochFunction> gCloudClock(&SystemSecondsSinceEpoch);
} // namespace

uint64_t GetSecondsSinceEpoch()
{
    return gCloudClock.load()();
}

void SetSecondsSinceEpochFunction(SecondsSinceEpochFunction function)
{
    gCloudClock.store(function != nullptr ? function : &SystemSecondsSinceEpoch);
}
} // namespace CloudWebService
} // namespace OstraEngine
