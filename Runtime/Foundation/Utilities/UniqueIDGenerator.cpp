/*
 * Hands out and recycles 32-bit IDs from one array that serves as both ID table and free list. A
 * live entry holds its own full ID, so its low 24 bits equal its index. A freed entry keeps its
 * version in the top 8 bits and links to the next free index in the low 24. CreateID pops the head
 * of that list and FreeIndex pushes onto it.
 */
#include "Runtime/Foundation/Utilities/UniqueIDGenerator.h"

UniqueIDGenerator::UniqueIDGenerator(MemLabelIdentifier label) : m_Entries(label), m_FirstFree(1)
{
    m_Entries.push_back(0x00FFFFFFu); // entry 0 is reserved
}

UniqueSmallID UniqueIDGenerator::CreateID()
{
    if (m_FirstFree < 0)
    {
        // After Cleanup: start over as a new generator would.
        m_Entries.push_back(0x00FFFFFFu);
        m_FirstFree = 1;
    }
    uint32_t index = uint32_t(m_FirstFree);
    // The list ends one past the array, where a new entry links to its successor. On a new
    // generator, index 1 is appended holding 2, m_FirstFree becomes 2 and the ID is 0x01000001.
    if (index == m_Entries.size())
        m_Entries.push_back(uint32_t(m_Entries.size() + 1) & kIndexMask);
    uint32_t entry = m_Entries[index];
    m_FirstFree = int32_t(entry & kIndexMask);
    // The version wraps from 255 to 0.
    uint32_t version = ((entry >> kIndexBits) + 1) & 0xFF;
    uint32_t id = (version << kIndexBits) | index;
    m_Entries[index] = id;
    return id;
}

void UniqueIDGenerator::FreeIndex(uint32_t index)
{
    m_Entries[index] = (m_Entries[index] & ~uint32_t(kIndexMask)) | (uint32_t(m_FirstFree) & kIndexMask);
    m_FirstFree = int32_t(index);
}

void UniqueIDGenerator::DestroyID(UniqueSmallID id)
{
    if (!Exists(id))
        return;
    FreeIndex(id & kIndexMask);
}

void UniqueIDGenerator::DestroyPureIndex(uint32_t index)
{
    // Only a live index may be freed; a free entry's index bits point elsewhere.
    if (index == 0 || index >= m_Entries.size() || (m_Entries[index] & kIndexMask) != index)
        return;
    FreeIndex(index);
}

bool UniqueIDGenerator::Exists(UniqueSmallID id) const
{
    uint32_t index = id & kIndexMask;
    return index != 0 && index < m_Entries.size() && m_Entries[index] == id;
}

void UniqueIDGenerator::DestroyAllIndices()
{
    // Entries stay in the array with their versions, so IDs made before this call remain stale
    // when their indices are reused.
    for (uint32_t i = 1; i < m_Entries.size(); ++i)
        if ((m_Entries[i] & kIndexMask) == i)
            FreeIndex(i);
}

void UniqueIDGenerator::Cleanup()
{
    m_Entries.clear();
    m_FirstFree = -1;
}
