#pragma once
// The navigation code takes all its memory through five process-wide hooks, installed by the
// navigation manager for its lifetime. Until a hook is installed the process allocator stands in.

typedef void* (*dtAllocFunc)(int size);
typedef void (*dtFreeFunc)(void* ptr);
typedef void* (*dtReallocFunc)(void* ptr, int size);

// Stores the five hooks as given; a null hook falls back to the process allocator.
void dtAllocSetCustom(dtAllocFunc allocFunc, dtFreeFunc freeFunc, dtAllocFunc allocTempFunc, dtFreeFunc freeTempFunc,
                      dtReallocFunc reallocFunc);

void* dtAlloc(int size);
void dtFree(void* ptr);
void* dtAllocTemp(int size);
void dtFreeTemp(void* ptr);
void* dtRealloc(void* ptr, int size);
