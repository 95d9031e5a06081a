#include "Runtime/Foundation/Memory/PerThreadPageAllocator.h"

#include <string.h>

#include "Runtime/Foundation/Memory/AtomicPageAllocator.h"

PerThreadPageAllocator::PerThreadPageAllocator()
    : m_CurrentPage(nullptr), m_UsedBytes(0), m_PageSize(0), m_Source(nullptr)
{
}

PerThreadPageAllocator::PerThreadPageAllocator(AtomicPageAllocator& source)
    : m_CurrentPage(nullptr), m_UsedBytes(0), m_PageSize(0), m_Source(nullptr)
{
    Initialize(source);
}

void PerThreadPageAllocator::Initialize(AtomicPageAllocator& source)
{
    m_Source = &source;
    AcquireNewPage(kDefaultPageSize);
}

void PerThreadPageAllocator::AcquireNewPage(size_t size)
{
    m_UsedBytes = 0;
    m_PageSize = size;
    m_CurrentPage = m_Source ? (char*)m_Source->AllocatePage(size) : nullptr;
    // Without a page there is no room at all; the next request tries again.
    if (m_CurrentPage == nullptr)
        m_PageSize = 0;
}

void* PerThreadPageAllocator::Allocate(size_t length)
{
    size_t rounded = (length + 3) & ~(size_t)3;
    if (rounded < length)
        return nullptr;
    if (m_CurrentPage == nullptr || m_UsedBytes + rounded > m_PageSize)
        AcquireNewPage(rounded > (size_t)kDefaultPageSize ? rounded : (size_t)kDefaultPageSize);
    if (m_CurrentPage == nullptr)
        return nullptr;
    void* result = m_CurrentPage + m_UsedBytes;
    m_UsedBytes += rounded;
    return result;
}

void* PerThreadPageAllocator::AllocateAligned(size_t length, size_t alignment)
{
    if (alignment <= 4)
        return Allocate(length);
    // Pages come from the heap, so they start at least pointer-aligned; only the offset needs padding.
    const size_t padding = ((m_UsedBytes + alignment - 1) & ~(alignment - 1)) - m_UsedBytes;
    if (m_CurrentPage != nullptr && m_UsedBytes + padding + length <= m_PageSize)
        m_UsedBytes += padding;
    else if (length <= (size_t)kDefaultPageSize)
        AcquireNewPage(kDefaultPageSize);
    return Allocate(length);
}

void* PerThreadPageAllocator::AllocateAndCopy(const void* source, size_t length)
{
    void* result = Allocate(length);
    if (result != nullptr && length != 0)
        memcpy(result, source, length);
    return result;
}
