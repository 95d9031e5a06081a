#pragma once
// Asking the cache ahead for the pieces of the agents the write-back meets next: each agent's record,
// transform, hierarchy, game object and crowd entry lie apart in memory.
#include <cstddef>
#include <cstdint>

// How many agents ahead the write-back's passes ask: far enough for the fetches to arrive, near enough
// to keep them in the first-level cache.
const int kWriteBackFetchDistance = 4;

// Asks the cache for each line the Bytes bytes at p touch; p may be stale or null, nothing is read
// through it. Written out and always inlined: the compiler takes a loop or a function of nothing but
// fetches for one without effect and drops it.
template<size_t Bytes>
inline __attribute__((always_inline)) void FetchAhead(const void* p)
{
    static_assert(Bytes > 0 && Bytes <= 256, "at most five lines");
    if (p == nullptr)
        return;
    const char* c = static_cast<const char*>(p);
    const size_t lines = (((uintptr_t)p & 63) + Bytes + 63) / 64;
    __builtin_prefetch(c);
    if (lines > 1)
        __builtin_prefetch(c + 64);
    if (lines > 2)
        __builtin_prefetch(c + 128);
    if (lines > 3)
        __builtin_prefetch(c + 192);
    if (lines > 4)
        __builtin_prefetch(c + Bytes - 1);
}
