#include "Runtime/Foundation/Memory/BatchAllocator.h"

#include <string.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"

BatchAllocator::BatchAllocator() : m_TotalSize(0), m_NumAllocations(0), m_MaxAlignment(4), m_Failed(false)
{
}

int BatchAllocator::AllocateInternal(void* destination, int owner, size_t elementSize, size_t count,
                                     size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    bool ownerValid = owner == kNoOwner || (owner >= 0 && owner < m_NumAllocations);
    bool sizeValid = count == 0 || elementSize <= ((size_t)-1) / count;
    // A pointer field outside its owner's array would be written out of bounds at Commit.
    if (ownerValid && owner != kNoOwner && (size_t)destination + sizeof(void*) > m_Allocations[owner].size)
        ownerValid = false;
    if (m_NumAllocations >= kMaxEntries || !ownerValid || !sizeValid)
    {
        DebugStringToFile("BatchAllocator: allocation entry rejected", 0, "", 38, kLogModeError);
        m_Failed = true;
        return -1;
    }

    size_t offset = (m_TotalSize + alignment - 1) / alignment * alignment;
    Entry& entry = m_Allocations[m_NumAllocations];
    entry.owner = owner;
    entry.offset = offset;
    entry.size = elementSize * count;
    entry.destination = destination;
    m_TotalSize = offset + entry.size;
    if (alignment > m_MaxAlignment)
        m_MaxAlignment = alignment;
    return m_NumAllocations++;
}

void* BatchAllocator::Commit(MemLabelIdentifier label)
{
    char* base = nullptr;
    if (!m_Failed)
        base = (char*)malloc_internal(m_TotalSize, m_MaxAlignment, label, kAllocDefault, "", 58);

    for (int i = 0; i < m_NumAllocations; ++i)
    {
        const Entry& entry = m_Allocations[i];
        if (entry.owner == kNoOwner)
        {
            void* address = base ? base + entry.offset : nullptr;
            memcpy(entry.destination, &address, sizeof(address));
        }
        else if (base != nullptr)
        {
            void* address = base + entry.offset;
            memcpy(base + m_Allocations[entry.owner].offset + (size_t)entry.destination, &address, sizeof(address));
        }
    }
    return base;
}
