#pragma once
// Bump allocation inside pages taken from a shared AtomicPageAllocator. Each instance belongs to
// one thread; pages are never returned one by one (the shared allocator frees them all at once).
#include <stddef.h>

class AtomicPageAllocator;

class PerThreadPageAllocator
{
public:
    enum { kDefaultPageSize = 32768 };

    PerThreadPageAllocator();
    explicit PerThreadPageAllocator(AtomicPageAllocator& source);

    void Initialize(AtomicPageAllocator& source);
    void AcquireNewPage(size_t size);

    // length rounded up to 4 bytes; null when no page could be obtained.
    void* Allocate(size_t length);
    // As Allocate, with the start padded to `alignment` (a power of two): records holding pointers
    // need 8 on 64-bit builds, where the word steps alone leave them misaligned.
    void* AllocateAligned(size_t length, size_t alignment);
    void* AllocateAndCopy(const void* source, size_t length);

    void* GetCurrentPage() const { return m_CurrentPage; }
    size_t GetUsedBytes() const { return m_UsedBytes; }
    size_t GetPageSize() const { return m_PageSize; }

private:
    char* m_CurrentPage;
    size_t m_UsedBytes;
    size_t m_PageSize;
    AtomicPageAllocator* m_Source;
};
