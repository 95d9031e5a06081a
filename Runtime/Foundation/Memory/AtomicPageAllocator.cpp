#include "Runtime/Foundation/Memory/AtomicPageAllocator.h"

#include <stdio.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"

AtomicPageAllocator::AtomicPageAllocator(const char* name, MemLabelIdentifier label)
    : m_Label(label), m_Name(name ? name : ""), m_PageCount(0)
{
}

AtomicPageAllocator::~AtomicPageAllocator()
{
    Clear();
}

void* AtomicPageAllocator::AllocatePage(size_t size)
{
    int index = m_PageCount.fetch_add(1);
    if (index >= kMaxPages)
    {
        // 8,192 pages of the usual 32 KiB.
        const long long kMaximumBytes = 268435456;
        char message[256];
        snprintf(message, sizeof(message), "%s Page Allocator out of memory. Maximum allowed memory: %s", m_Name,
                 FormatBytes(kMaximumBytes).c_str());
        DebugStringToFile(message, 0, "", 31, 0x11);
        return nullptr;
    }
    void* page = malloc_internal(size, kPageAlignment, m_Label, kAllocDefault, "", 31);
    m_Pages[index] = page;
    return page;
}

void AtomicPageAllocator::Clear()
{
    // Failed requests still advanced the count: only the first kMaxPages slots were ever written.
    int count = m_PageCount.load();
    if (count > kMaxPages)
        count = kMaxPages;
    for (int i = 0; i < count; ++i)
    {
        free_alloc_internal(m_Pages[i], m_Label);
        m_Pages[i] = nullptr;
    }
    m_PageCount.store(0);
}

int AtomicPageAllocator::GetPageCount() const
{
    int count = m_PageCount.load();
    return count > kMaxPages ? kMaxPages : count;
}
