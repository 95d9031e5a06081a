#pragma once
// Allocator that binds the standard containers to a memory label. The containers keep their own
// growth policy; every block they take comes from the memory manager under the label.
#include <stddef.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"

// Standard containers cannot take a null block: a failed allocation is reported and stops the
// process, as the throwing operator new does.
[[noreturn]] void StlAllocationFailed(size_t count, size_t elementSize);

template<typename T, MemLabelIdentifier Label = kMemSTL, int Alignment = 16>
class stl_allocator
{
public:
    typedef T value_type;
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef T& reference;
    typedef const T& const_reference;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;

    template<typename U>
    struct rebind
    {
        typedef stl_allocator<U, Label, Alignment> other;
    };

    stl_allocator() noexcept {}
    template<typename U>
    stl_allocator(const stl_allocator<U, Label, Alignment>&) noexcept
    {
    }

    static MemLabelIdentifier get_memory_label() { return Label; }

    T* allocate(size_t count, const void* hint = nullptr)
    {
        // A product that wraps around would hand out a block smaller than asked for.
        if (count > ((size_t)-1) / sizeof(T))
            StlAllocationFailed(count, sizeof(T));
        T* block = (T*)malloc_internal((count != 0 ? count : 1) * sizeof(T), Alignment, Label,
                                       kAllocDefault | kAllocNullOnFailure, "", 75);
        if (block == nullptr)
            StlAllocationFailed(count, sizeof(T));
        return block;
    }
    void deallocate(T* p, size_t) { free_alloc_internal(p, Label); }

    size_t max_size() const noexcept { return ((size_t)-1) / sizeof(T); }

    template<typename U, MemLabelIdentifier L2, int A2>
    bool operator==(const stl_allocator<U, L2, A2>&) const
    {
        return L2 == Label;
    }
    template<typename U, MemLabelIdentifier L2, int A2>
    bool operator!=(const stl_allocator<U, L2, A2>&) const
    {
        return L2 != Label;
    }
};
