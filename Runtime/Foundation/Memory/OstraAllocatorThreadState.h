#pragma once
// Everything the default allocator's hot path keeps per thread, reached through one thread-local
// block: the statistics slot number and the thread's cache (remembered page-table leaves and the
// freed small blocks held for reuse). The block is plain data in the initial-exec TLS model, so
// the hot path reads it with one thread-pointer-relative load and no call into the dynamic
// linker, even inside the shared library (it takes 16 bytes of the static TLS reserve).
#include <stddef.h>
#include <stdint.h>

struct OstraAllocatorThreadState
{
    int counterSlot; // -1 until the thread first counts something; see PerThreadAllocationCounters
    int cacheState;  // kCacheUnset, kCacheReady or kCacheGone (the thread is ending)
    void* cache;     // OstraDefaultAllocatorDetail::ThreadCache, while kCacheReady
};

enum
{
    kCacheUnset = 0,
    kCacheReady = 1,
    kCacheGone = 2
};

extern __thread OstraAllocatorThreadState g_OstraAllocatorThread __attribute__((tls_model("initial-exec")));

// A process-wide record of the default allocators that live, by identifier (identifiers are never
// reused). A thread's cache consults it before it touches an allocator's page table, so blocks
// cached for an allocator that is gone are only returned to the C library.
namespace OstraLiveAllocators
{
enum
{
    kTrackedIdentifiers = 8192 // allocators with higher identifiers do not use the thread cache
};
bool IsTracked(int identifier);
void MarkLive(int identifier);
// Also waits until no thread is in the middle of returning blocks to a live allocator, so that
// the allocator's page table can go right after.
void MarkGone(int identifier);
bool IsLive(int identifier);

// Held by a thread while it returns cached blocks: it asks IsLive inside the scope and may use
// the allocator's page table until the scope ends.
struct ReturnScope
{
    ReturnScope();
    ~ReturnScope();
};
} // namespace OstraLiveAllocators
