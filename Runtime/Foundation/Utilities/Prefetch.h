#pragma once
// Starts loading the first `lines` cache lines of an object a loop is about to read, for loops
// over objects spread across the heap.

inline void PrefetchLines(const void* address, int lines)
{
    const char* bytes = static_cast<const char*>(address);
    for (int i = 0; i < lines; ++i)
        __builtin_prefetch(bytes + 64 * i);
}
