#pragma once
// The pointer arrays and releases the records' Create and Destroy functions share, and the
// streamed read of a stored array from one look at the reader's block.
#include <stddef.h>
#include <stdint.h>

#include <type_traits>

#include "Runtime/Serialize/Blobification/BlobAllocator.h"
#include "Runtime/Serialize/Blobification/OffsetPtr.h"
#include "Runtime/Serialize/Blobification/OffsetPtrTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"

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

// The stored words of one element of an array the streamed reader can take whole: 4-byte numbers,
// records of plain words and records stored as spread words; 0 for every other type.
template<class T>
struct StoredArrayElementWords
    : std::integral_constant<size_t, StoredSpreadWordCount<T>::value != 0 ? StoredSpreadWordCount<T>::value
                                     : StoredWordCount<T>::value != 0    ? StoredWordCount<T>::value
                                     : std::is_arithmetic<T>::value && sizeof(T) == 4 ? 1
                                                                                     : 0>
{
};

// A stored array (its count word, then each element's words) taken from one look at the reader's
// block into the transfer's bump allocator, with the values, the place and the results of the
// array read, without its count read, calls and allocation call. False, nothing read or
// allocated, when the count is 0, the array does not lie whole in the block, the bump run has
// no room for it (the array read then takes a new block) or its place is out of an offset's reach.
template<class T, class TransferFunction>
__attribute__((always_inline)) inline bool TakeStoredArray(TransferFunction& transfer, OffsetPtr<T>& data, uint32_t& count)
{
    constexpr size_t kWords = StoredArrayElementWords<T>::value;
    static_assert(kWords != 0, "an array of stored words");
    Allocator* allocator = GetTransferAllocator(transfer);
    const uint8_t* stored = transfer.template PeekAlignedWords<1>();
    if (allocator == nullptr || stored == nullptr)
        return false;
    uint32_t length;
    transfer.CopyWords(&length, stored, 1);
    // The count word and the elements' words all in the block (which holds the count word, so the
    // subtraction cannot wrap): what a peek at all the words would check, and a length within it
    // keeps every size below from wrapping.
    if (length == 0 || length > (transfer.GetCachedReader().GetBytesInBlock() - 4) / (4 * kWords))
        return false;
    const size_t words = 1 + kWords * (size_t)length;
    // Where the allocator's inline run puts it: inside the run with the alignment slack to spare.
    uint8_t* end;
    uint8_t* place = allocator->BumpRunFrom(alignof(T), end);
    const size_t size = sizeof(T) * (size_t)length;
    if (place == nullptr || size + (alignof(T) - 1) > (size_t)(end - place))
        return false;
    const intptr_t distance = (intptr_t)((uintptr_t)place - (uintptr_t)&data);
    if (distance < INT32_MIN || distance > INT32_MAX)
        return false;
    allocator->TakeBumpRunTo(place + size);
    T* elements = (T*)place;
    data = elements;
    count = length;
    if constexpr (StoredSpreadWordCount<T>::value != 0)
    {
        for (size_t i = 0; i < length; ++i)
        {
            // Made in registers and stored once, as the array read does.
            T element;
            element.CopyStoredWords(transfer, stored + 4 + 4 * kWords * i);
            new (elements + i) T(element);
        }
    }
    else
    {
        transfer.CopyWords(elements, stored + 4, kWords * (size_t)length);
    }
    transfer.PassWords(words);
    return true;
}

// TransferOffsetPtr, with the streamed reader taking the array whole where it can.
template<class T, class TransferFunction>
__attribute__((always_inline)) inline void TransferStoredArray(OffsetPtr<T>& data, const char* name, uint32_t& count,
                                                               TransferFunction& transfer)
{
    if constexpr (ReadsWordRuns<TransferFunction>::value && StoredArrayElementWords<T>::value != 0)
        if (TakeStoredArray(transfer, data, count))
            return;
    TransferOffsetPtr(data, name, count, transfer);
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
