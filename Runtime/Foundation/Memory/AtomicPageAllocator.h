#pragma once
// Lock-free page hand-out: any thread may take a page at once (an atomic index picks its table
// slot); all pages are released together by Clear(), which must not run concurrently with
// AllocatePage.
#include <stddef.h>
#include <atomic>

#include "Runtime/Foundation/Memory/MemoryLabels.h"

class AtomicPageAllocator
{
public:
    enum
    {
        kMaxPages = 8192,
        kPageAlignment = 128
    };

    AtomicPageAllocator(const char* name, MemLabelIdentifier label);
    ~AtomicPageAllocator();

    // Null (and an error) once kMaxPages pages are out.
    void* AllocatePage(size_t size);
    void Clear();

    // Pages currently held (never more than kMaxPages).
    int GetPageCount() const;
    MemLabelIdentifier GetLabel() const { return m_Label; }
    const char* GetName() const { return m_Name; }

private:
    AtomicPageAllocator(const AtomicPageAllocator&) = delete;
    AtomicPageAllocator& operator=(const AtomicPageAllocator&) = delete;

    MemLabelIdentifier m_Label;
    const char* m_Name;
    void* m_Pages[kMaxPages];
    std::atomic<int> m_PageCount;
};
