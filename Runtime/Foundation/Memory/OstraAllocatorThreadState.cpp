#include "Runtime/Foundation/Memory/OstraAllocatorThreadState.h"

#include <sched.h>

#include <atomic>

__thread OstraAllocatorThreadState g_OstraAllocatorThread __attribute__((tls_model("initial-exec"))) = {-1, kCacheUnset,
                                                                                                      nullptr};

namespace
{
std::atomic<uint32_t> s_LiveAllocatorBits[OstraLiveAllocators::kTrackedIdentifiers / 32];
// Threads inside a ReturnScope. Sequentially consistent with the live bits: either the ending
// allocator sees a returning thread here and waits, or that thread sees the allocator gone.
std::atomic<int> s_ReturningThreads(0);
}

OstraLiveAllocators::ReturnScope::ReturnScope()
{
    s_ReturningThreads.fetch_add(1, std::memory_order_seq_cst);
}

OstraLiveAllocators::ReturnScope::~ReturnScope()
{
    s_ReturningThreads.fetch_sub(1, std::memory_order_release);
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
        s_LiveAllocatorBits[identifier / 32].fetch_and(~(1u << (identifier % 32)), std::memory_order_seq_cst);
    // Returns are short (a class of blocks at most): wait them out.
    while (s_ReturningThreads.load(std::memory_order_seq_cst) != 0)
        sched_yield();
}

bool OstraLiveAllocators::IsLive(int identifier)
{
    return IsTracked(identifier) &&
           (s_LiveAllocatorBits[identifier / 32].load(std::memory_order_seq_cst) & (1u << (identifier % 32))) != 0;
}
