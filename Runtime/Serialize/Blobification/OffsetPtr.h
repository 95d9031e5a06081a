#pragma once
// Pointers inside relocatable blobs.
//
// Stored form, decided once for every host: an OffsetPtr is a signed 32-bit byte distance from
// the pointer's own address to its target, 0 meaning null. It stays 4 bytes on 64-bit hosts, so
// a blob written for the 32-bit target (the running platform's layout) is used in place on any
// host. Structures kept in blobs therefore hold no raw pointers or size_t members: counts are
// uint32_t and links are OffsetPtrs. Blobs made for a 64-bit target store each pointer in 8 bytes
// (BlobWrite); those are meant for that target only and are not used in place here.
#include <stddef.h>
#include <stdint.h>

#include <new>
#include <type_traits>

#include "Runtime/Serialize/Blobification/BlobAllocator.h"

#include "Runtime/Foundation/Math/TRSX.h"
#include "Runtime/ObjectModel/Objects/SerializeTypes.h"

// Reports a target further than a 32-bit distance away (only possible between separate
// allocations on a 64-bit host); the pointer then stays null rather than pointing elsewhere.
void ReportOffsetPtrOutOfRange();

template<class T>
class OffsetPtr
{
public:
    typedef T value_type;

    OffsetPtr() : m_Offset(0) {}
    // A copy keeps the target, not the distance, which would point elsewhere from a new address.
    OffsetPtr(const OffsetPtr& other) : m_Offset(0) { Set(other.Get()); }
    OffsetPtr& operator=(const OffsetPtr& other)
    {
        Set(other.Get());
        return *this;
    }
    OffsetPtr& operator=(T* target)
    {
        Set(target);
        return *this;
    }

    void Set(T* target)
    {
        if (target == nullptr)
        {
            m_Offset = 0;
            return;
        }
        const intptr_t distance = (intptr_t)((uintptr_t)target - (uintptr_t)this);
        if (distance < INT32_MIN || distance > INT32_MAX)
        {
            ReportOffsetPtrOutOfRange();
            m_Offset = 0;
            return;
        }
        m_Offset = (int32_t)distance;
    }
    T* Get() const { return m_Offset == 0 ? nullptr : (T*)((uintptr_t)this + (intptr_t)m_Offset); }
    bool IsNull() const { return m_Offset == 0; }
    int32_t GetOffset() const { return m_Offset; }

    T& operator*() const { return *Get(); }
    T* operator->() const { return Get(); }
    T& operator[](size_t i) const { return Get()[i]; }

private:
    int32_t m_Offset;
};

static_assert(sizeof(OffsetPtr<int>) == 4, "offset pointers are 32-bit on every host");

// An array in a blob: a uint32_t count (an ordinary field of the structure, transferred before)
// and an OffsetPtr to the first element. This binds the two for one transfer; resizing (what a
// reader does) allocates through the allocator the transfer carries.
template<class T>
class OffsetPtrArrayTransfer
{
public:
    typedef T value_type;
    typedef T* iterator;
    OffsetPtrArrayTransfer(OffsetPtr<T>& data, uint32_t& size, void* allocator = nullptr)
        : m_Data(data), m_Size(size), m_Allocator(allocator)
    {
    }
    T* begin() const { return m_Data.Get(); }
    T* end() const { return m_Data.Get() + m_Size; }
    uint32_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    OffsetPtr<T>& GetPtr() { return m_Data; }
    void* GetAllocator() const { return m_Allocator; }

    // Earlier elements are not released (the owning allocators release whole blocks). Without an
    // allocator, when it is exhausted, or when its memory lies out of an offset's reach, the array
    // stays empty.
    void resize(size_t count) { Allocate(count, true); }
    // The same, the elements left as the allocator gives them: for a reader that fills every one
    // of a plain type (zeroing them first would cost as much as the read).
    void resize_for_overwrite(size_t count) { Allocate(count, !std::is_trivially_default_constructible<T>::value); }
    // Not constructed at all: for a reader that copies every element's bytes (records of plain fields).
    void resize_uninitialized(size_t count) { Allocate(count, false); }

private:
    void Allocate(size_t count, bool construct)
    {
        m_Size = 0;
        m_Data = nullptr;
        if (count == 0 || m_Allocator == nullptr || count > UINT32_MAX / sizeof(T))
            return;
        void* memory = ((trelim::memory::Allocator*)m_Allocator)->AllocateInline(count * sizeof(T), alignof(T));
        if (memory == nullptr)
            return;
        T* elements = (T*)memory;
        if (construct)
            for (size_t i = 0; i < count; ++i)
                new (elements + i) T();
        m_Data = elements;
        // A block further away than an offset reaches (a 64-bit host) leaves the array empty.
        if (m_Data.Get() == elements)
            m_Size = (uint32_t)count;
    }

    OffsetPtr<T>& m_Data;
    uint32_t& m_Size;
    void* m_Allocator;
};

// A fixed-size array transferred element by element.
template<class T, size_t N>
class StaticArrayTransfer
{
public:
    typedef T value_type;
    explicit StaticArrayTransfer(T (&data)[N]) : m_Data(data) {}
    T* begin() const { return m_Data; }
    static size_t size() { return N; }

private:
    T* m_Data;
};

// The alignment of a structure in a blob is that of its widest member unless the structure
// asks for more (the four-float vector, quaternion and transform types ask for 8).
template<class T>
struct BlobTypeAlignment
{
    enum { value = 1 };
};
template<>
struct BlobTypeAlignment<math::_float3>
{
    enum { value = 8 };
};
template<>
struct BlobTypeAlignment<math::_float4>
{
    enum { value = 8 };
};
template<>
struct BlobTypeAlignment<math::trsX>
{
    enum { value = 8 };
};

namespace trelim
{
namespace memory
{
// Releases the target of a pointer field; the field itself keeps its offset.
template<class T>
void Deallocate(Allocator& allocator, OffsetPtr<T>& pointer)
{
    if (!pointer.IsNull())
        allocator.Deallocate(pointer.Get());
}
} // namespace memory
} // namespace trelim
