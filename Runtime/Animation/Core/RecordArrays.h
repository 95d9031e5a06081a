#pragma once
// The pointer arrays and releases the records' Create and Destroy functions share.
#include <stdint.h>

#include "Runtime/Serialize/Blobification/BlobAllocator.h"
#include "Runtime/Serialize/Blobification/OffsetPtr.h"

namespace trelim
{
namespace memory
{
// An array of `wanted` offset pointers to the given records (null entries, or no records, stay
// null); no array for 0.
template<class T>
void StorePointers(uint32_t& count, OffsetPtr<OffsetPtr<T> >& array, T* const* records, uint32_t wanted, Allocator& allocator)
{
    count = wanted;
    if (wanted == 0)
        return;
    OffsetPtr<T>* pointers = ConstructArray<OffsetPtr<T> >(allocator, wanted, OffsetPtr<T>(), 4);
    for (uint32_t i = 0; pointers != nullptr && records != nullptr && i < wanted; ++i)
        pointers[i] = records[i];
    array = pointers;
}

template<class T>
void Release(OffsetPtr<T>& target, Allocator& allocator)
{
    if (!target.IsNull())
        allocator.Deallocate(target.Get());
    target = nullptr;
}

template<class T>
void Release(T*& target, Allocator& allocator)
{
    if (target != nullptr)
        allocator.Deallocate(target);
    target = nullptr;
}
} // namespace memory
} // namespace trelim
