#include "Runtime/Foundation/Memory/OstraAllocatorThreadState.h"

#include <atomic>

__thread OstraAllocatorThreadState g_OstraAllocatorThread __attribute__((tls_model("initial-exec"))) = {-1, kCacheUnset,
                                                                                                      nullptr};

namespace
{
std::atomic<uint32_t> s_LiveAllocatorBits[OstraLiveAllocators::kTrackedIdentifiers / 32];
}

bool OstraLiveAllocators::IsTracked(int identifier)
{
    return identifier >= 0 && identifier < kTrackedIdentifiers;
}

void OstraLiveAllocators::MarkLive(int identifier)
{
    if (IsTracked(identifier))
        s_LiveAllocatorBits[identifier / 32].fetch_or(1u << (identifier % 32), std::memory_order_release);
}

void OstraLiveAllocators::MarkGone(int identifier)
{
    if (IsTracked(identifier))
        s_LiveAllocatorBits[identifier / 32].fetch_and(~(1u << (identifier % 32)), std::memory_order_acq_rel);
}

bool OstraLiveAllocators::IsLive(int identifier)
{
    return IsTracked(identifier) &&
           (s_LiveAllocatorBits[identifier / 32].load(std::memory_order_acquire) & (1u << (identifier % 32))) != 0;
}
