#pragma once
// The stored form of blob records in serialized files, for every transfer kind: a single offset
// pointer is an "OffsetPtr" with one child "data" (always present: a null pointer gets a default
// target first), an array is a "vector", a fixed array a "staticvector" of which a reader keeps
// at most its capacity. Reads allocate through the allocator in the transfer's user-data slot.
#include <type_traits>
#include <utility>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Serialize/Blobification/BlobAllocator.h"
#include "Runtime/Serialize/Blobification/OffsetPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"

template<class TransferFunction>
trelim::memory::Allocator* GetTransferAllocator(TransferFunction& transfer)
{
    if constexpr (math::IsBlobLayoutTransfer<TransferFunction>::value)
        return nullptr;
    else
        return (trelim::memory::Allocator*)transfer.GetUserData();
}

// The readers and the type-tree declaration carry user data that can be set; the writers carry none.
template<class T, class = void>
struct TransferHasSetUserData : std::false_type
{
};
template<class T>
struct TransferHasSetUserData<T, std::void_t<decltype(std::declval<T&>().SetUserData(nullptr))> > : std::true_type
{
};
// Hands an owner's allocator (or anything) to the records transferred next; nothing for writers.
template<class TransferFunction>
void SetTransferUserData(TransferFunction& transfer, void* data)
{
    if constexpr (TransferHasSetUserData<TransferFunction>::value)
        transfer.SetUserData(data);
}

template<class T, class = void>
struct TransferHasCachedReader : std::false_type
{
};
template<class T>
struct TransferHasCachedReader<T, std::void_t<decltype(std::declval<T&>().GetCachedReader().GetBytesLeft())> > : std::true_type
{
};

// What is left of a reader's range (it bounds what a stored size may reserve); 0 for any other transfer.
template<class TransferFunction>
size_t GetTransferBytesLeft(TransferFunction& transfer)
{
    if constexpr (TransferHasCachedReader<TransferFunction>::value)
        return transfer.GetCachedReader().GetBytesLeft();
    else
        return 0;
}

// What to reserve for a constant whose stored size the file claims: the claim is the file's word, so
// no more than `factor` times the bytes the rest of the stream holds (the in-memory records are
// larger than the stored ones, never by that factor but for a few small records, which the slack covers).
inline size_t BoundedConstantReserve(size_t storedSize, size_t bytesLeft, size_t factor, size_t slack = 4096)
{
    const size_t most = (size_t)-1 - slack;
    const size_t bound = bytesLeft > most / factor ? most : factor * bytesLeft;
    return (storedSize < bound ? storedSize : bound) + slack;
}

// Whether a reader ran past its range or met corrupt data; false for any other transfer.
template<class TransferFunction>
bool TransferReadFailed(TransferFunction& transfer)
{
    if constexpr (TransferHasCachedReader<TransferFunction>::value)
        return transfer.GetCachedReader().IsOutOfBounds();
    else
        return false;
}

// Transfers the array `data` of `count` elements under `name`. Records keep the count right
// before the pointer: the in-memory image holds both, the stored form only the array (whose
// length sets the count).
template<class T, class TransferFunction>
__attribute__((always_inline)) inline void TransferOffsetPtr(OffsetPtr<T>& data, const char* name, uint32_t& count,
                                                             TransferFunction& transfer)
{
    if constexpr (math::IsBlobLayoutTransfer<TransferFunction>::value)
        transfer.Transfer(count, "count");
    OffsetPtrArrayTransfer<T> array(data, count, GetTransferAllocator(transfer));
    transfer.Transfer(array, name);
}

// An array whose length is that of another array, counted by the field before that one: the blob
// image holds the pointer alone. A stored length that differs from the count leaves the array null.
template<class T, class TransferFunction>
void TransferOffsetPtrOfCount(OffsetPtr<T>& data, const char* name, const uint32_t& count, TransferFunction& transfer)
{
    uint32_t length = data.IsNull() ? 0 : count;
    OffsetPtrArrayTransfer<T> array(data, length, GetTransferAllocator(transfer));
    transfer.Transfer(array, name);
    if (transfer.IsReading() && length != count)
        data = nullptr;
}

template<class T>
struct SerializeTraits<OffsetPtr<T> >
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "OffsetPtr"; }
    // Inline: the streamed reader takes each record of a record tree through it.
    template<class TransferFunction>
    __attribute__((always_inline)) static void Transfer(OffsetPtr<T>& data, TransferFunction& transfer)
    {
        if (data.IsNull())
        {
            trelim::memory::Allocator* allocator = GetTransferAllocator(transfer);
            if (allocator != nullptr)
                data = trelim::memory::Construct<T>(*allocator);
        }
        if (data.IsNull())
        {
            // Nowhere to keep a target: the stored one is passed over, a default one written.
            T scratch;
            transfer.Transfer(scratch, "data");
            return;
        }
        transfer.Transfer(*data, "data");
    }
};

template<class T>
struct SerializeTraits<OffsetPtrArrayTransfer<T> >
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "vector"; }
    // Inline, so that a reader's test for an empty array lands in the record's own transfer.
    template<class TransferFunction>
    __attribute__((always_inline)) static void Transfer(OffsetPtrArrayTransfer<T>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
    }
};

// Readers that read a fixed array of plain values straight into it (ReadStaticArray).
template<class T, class = void>
struct ReadsStaticArrays : std::false_type
{
};
template<class T>
struct ReadsStaticArrays<T, std::void_t<decltype(&T::template ReadStaticArray<int32_t>)> > : std::true_type
{
};

template<class T, size_t N>
struct SerializeTraits<StaticArrayTransfer<T, N> >
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "staticvector"; }
    template<class TransferFunction>
    static void Transfer(StaticArrayTransfer<T, N>& data, TransferFunction& transfer)
    {
        // The readers bound the stored count by the bytes there are and pass over what is not
        // kept, so a count beyond the capacity neither overruns the array nor shifts the fields
        // after it.
        if constexpr (SerializeTraits<T>::kIsBasicType && ReadsStaticArrays<TransferFunction>::value)
        {
            transfer.ReadStaticArray(data.begin(), N);
            return;
        }
        dynamic_array<T> elements(kMemTempAlloc);
        if (!transfer.IsReading())
            elements.assign(data.begin(), data.begin() + N);
        transfer.TransferSTLStyleArray(elements);
        const size_t kept = elements.size() < N ? elements.size() : N;
        for (size_t i = 0; i < kept; ++i)
            data.begin()[i] = elements[i];
    }
};
