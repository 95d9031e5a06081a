#include "Runtime/Navigation/NavMeshAlloc.h"

#include <stdlib.h>

namespace
{
dtAllocFunc s_Alloc = nullptr;
dtFreeFunc s_Free = nullptr;
dtAllocFunc s_AllocTemp = nullptr;
dtFreeFunc s_FreeTemp = nullptr;
dtReallocFunc s_Realloc = nullptr;
} // namespace

void dtAllocSetCustom(dtAllocFunc allocFunc, dtFreeFunc freeFunc, dtAllocFunc allocTempFunc, dtFreeFunc freeTempFunc,
                      dtReallocFunc reallocFunc)
{
    s_Alloc = allocFunc;
    s_Free = freeFunc;
    s_AllocTemp = allocTempFunc;
    s_FreeTemp = freeTempFunc;
    s_Realloc = reallocFunc;
}

// Without hooks (tools, tests, a query made before the manager) a call would jump to null: the
// process allocator serves instead. Blocks must be freed by the family that made them.
void* dtAlloc(int size)
{
    if (size < 0)
        return nullptr;
    return s_Alloc ? s_Alloc(size) : malloc(size > 0 ? (size_t)size : 1);
}

void dtFree(void* ptr)
{
    if (s_Free)
        s_Free(ptr);
    else
        free(ptr);
}

void* dtAllocTemp(int size)
{
    if (size < 0)
        return nullptr;
    return s_AllocTemp ? s_AllocTemp(size) : malloc(size > 0 ? (size_t)size : 1);
}

void dtFreeTemp(void* ptr)
{
    if (s_FreeTemp)
        s_FreeTemp(ptr);
    else
        free(ptr);
}

void* dtRealloc(void* ptr, int size)
{
    if (size < 0)
        return nullptr;
    return s_Realloc ? s_Realloc(ptr, size) : realloc(ptr, size > 0 ? (size_t)size : 1);
}
