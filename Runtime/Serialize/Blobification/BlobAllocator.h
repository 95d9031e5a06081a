#pragma once
// The allocator interface of the animation records: the transfers carry one in their user-data
// slot, and array and pointer reads allocate through it, so a record tree read from a file lands
// wherever its owner reserved room (usually one block, so that no offset spans two allocations).
#include <stddef.h>
#include <stdint.h>

#include <new>

namespace trelim
{
namespace memory
{
class Allocator
{
public:
    // Memory of `size` bytes aligned to `align` (a power of two), or null.
    virtual void* Allocate(size_t size, size_t align) = 0;
    virtual void Deallocate(void* pointer) = 0;

    // As Allocate. A bump allocator keeps its free run in the base (m_BumpPosition..m_BumpEnd), so
    // the many small records of a read are placed here inline; the run's test is the bump
    // allocator's own (room for the size and the alignment slack), so the result is the same.
    __attribute__((always_inline)) void* AllocateInline(size_t size, size_t align)
    {
        const size_t slack = align - 1;
        const size_t room = (size_t)(m_BumpEnd - m_BumpPosition);
        if (room > slack && size != 0 && size <= room - slack)
        {
            uint8_t* result = (uint8_t*)(((uintptr_t)m_BumpPosition + slack) & ~(uintptr_t)slack);
            m_BumpPosition = result + size;
            return result;
        }
        return Allocate(size, align);
    }
    // The bump run for a reader that places several records one after another itself, each where
    // AllocateInline would: from the position aligned to `align` (null without a run past it), to
    // `end`. A record of `size` at `position` there is what AllocateInline places only while
    // position + size + align - 1 <= end; the reader then takes the run up to where it ended.
    uint8_t* BumpRunFrom(size_t align, uint8_t*& end) const
    {
        end = m_BumpEnd;
        const size_t slack = align - 1;
        if ((size_t)(m_BumpEnd - m_BumpPosition) <= slack)
            return nullptr;
        return (uint8_t*)(((uintptr_t)m_BumpPosition + slack) & ~(uintptr_t)slack);
    }
    void TakeBumpRunTo(uint8_t* position) { m_BumpPosition = position; }

protected:
    // Owners destroy allocators through their own type; there is no virtual destructor.
    ~Allocator() = default;

    // Left empty by allocators without a bump run.
    uint8_t* m_BumpPosition = nullptr;
    uint8_t* m_BumpEnd = nullptr;
};
} // namespace memory
} // namespace trelim

namespace trelim
{
namespace memory
{
// A default-constructed T in memory of the allocator, or null when it has none left.
template<class T>
__attribute__((always_inline)) inline T* Construct(Allocator& allocator, size_t align = alignof(T))
{
    void* memory = allocator.AllocateInline(sizeof(T), align);
    return memory != nullptr ? new (memory) T() : nullptr;
}

// `count` copies of `value`; null for a count of 0 or when the allocator has no room.
template<class T>
T* ConstructArray(Allocator& allocator, size_t count, const T& value, size_t align = alignof(T))
{
    if (count == 0 || count > ((size_t)-1) / sizeof(T))
        return nullptr;
    void* memory = allocator.AllocateInline(count * sizeof(T), align);
    if (memory == nullptr)
        return nullptr;
    T* elements = (T*)memory;
    for (size_t i = 0; i < count; ++i)
        new (elements + i) T(value);
    return elements;
}
} // namespace memory
} // namespace trelim
