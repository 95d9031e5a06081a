#include "Runtime/Physics2D/Engine/Common/b2StackAllocator.h"

#include "Runtime/Foundation/Utilities/Assert.h"

b2StackAllocator::b2StackAllocator() : m_index(0), m_allocation(0), m_maxAllocation(0), m_entryCount(0) {}

b2StackAllocator::~b2StackAllocator()
{
    OSTRA_ASSERT_MSG(m_index == 0 && m_entryCount == 0, "2D engine stack memory still in use");
}

void* b2StackAllocator::Allocate(int32_t size)
{
    // Checked in every build: a 33rd entry would be written past the entry table.
    if (m_entryCount >= b2_maxStackEntries)
        OstraAssertionFailed("m_entryCount < b2_maxStackEntries", "2D engine stack allocator: too many outstanding entries",
                             __FILE__, __LINE__);

    b2StackEntry* entry = m_entries + m_entryCount;
    entry->size = size;
    if (m_index + size > b2_stackSize)
    {
        entry->data = static_cast<char*>(b2Alloc(static_cast<size_t>(size)));
        entry->usedMalloc = true;
    }
    else
    {
        entry->data = m_data + m_index;
        entry->usedMalloc = false;
        m_index += size;
    }
    m_allocation += size;
    m_maxAllocation = m_maxAllocation > m_allocation ? m_maxAllocation : m_allocation;
    ++m_entryCount;
    return entry->data;
}

void b2StackAllocator::Free(void* p)
{
    // Checked in every build: a free out of order would release the wrong block and move the index.
    if (m_entryCount <= 0 || m_entries[m_entryCount - 1].data != p)
        OstraAssertionFailed("p == last entry", "2D engine stack allocator: free out of order", __FILE__, __LINE__);

    b2StackEntry* entry = m_entries + m_entryCount - 1;
    if (entry->usedMalloc)
        b2Free(p);
    else
        m_index -= entry->size;
    m_allocation -= entry->size;
    --m_entryCount;
}
