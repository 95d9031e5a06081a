/*
 * Collects new properties in two stages: the value goes straight into the sheet's value buffer,
 * while its name, type and offset wait in a queue. Until FlushQueue merges that queue into the
 * per-type ranges, a pending property shows up in HasQueuedProperty but not in those ranges.
 * Values are never moved by the merge, so an offset recorded at queue time stays right.
 */
#include "Runtime/Shaders/Materials/DynamicPropertySheet.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Utilities/Log.h"

namespace
{
const unsigned kQueuedByteSize[3] = {4, 16, 64};
}

DynamicPropertySheet::DynamicPropertySheet(MemLabelIdentifier label) : ShaderPropertySheet(label), m_Queue(label)
{
}

bool DynamicPropertySheet::QueueProperty(PropertyType type, FastPropertyName name, const void* value)
{
    if (type != kShaderPropFloat && type != kShaderPropVector && type != kShaderPropMatrix)
    {
        DebugStringToFile("Only float, vector and matrix properties can be queued on a dynamic property sheet.", 0,
                          __FILE__, __LINE__, kLogModeError);
        return false;
    }
    const size_t offset = m_Values.size();
    const unsigned size = kQueuedByteSize[type];
    // Checked before anything is touched, so a refused property leaves buffer and queue as they
    // were.
    if (offset + size > kMaxValueBufferSize)
    {
        char text[256];
        snprintf(text, sizeof(text),
                 "Property (%s) cannot be added: the property sheet's value buffer would exceed %u bytes.",
                 name.GetName(), (unsigned)kMaxValueBufferSize);
        DebugStringToFile(text, 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    MakeOwned();
    // The offset was taken before the buffer grows; the data pointer is read after, since growing
    // may move the storage.
    m_Values.resize_uninitialized(offset + size);
    memcpy(m_Values.data() + offset, value, size);
    // Grows by doubling from one element.
    if (m_Queue.size() == m_Queue.capacity())
        m_Queue.reserve(m_Queue.capacity() == 0 ? 1 : m_Queue.capacity() * 2);
    QueueItem item;
    item.type = (uint32_t)type;
    item.name = name;
    item.descriptor = (uint32_t)offset;
    m_Queue.push_back(item);
    return true;
}

bool DynamicPropertySheet::HasQueuedProperty(FastPropertyName name, PropertyType type) const
{
    for (const QueueItem& item : m_Queue)
        if (item.name == name && item.type == (uint32_t)type)
            return true;
    return false;
}

void DynamicPropertySheet::FlushQueue()
{
    const int pending = (int)m_Queue.size();
    if (pending == 0)
        return;

    int pendingPerType[kShaderPropTypeCount] = {0, 0, 0, 0, 0};
    for (const QueueItem& item : m_Queue)
        ++pendingPerType[item.type];

    // Bound t moves up by the pending entries of every type before t.
    int32_t oldBounds[kShaderPropTypeCount + 1];
    // With 2 floats and 1 vector present and one of each pending, the bounds 0, 2, 3 become 0, 3,
    // 5. The old vector moves from index 2 to 3, the new float takes 2 and the new vector takes 4.
    memcpy(oldBounds, m_TypeBounds, sizeof(oldBounds));
    int32_t newBounds[kShaderPropTypeCount + 1];
    int before = 0;
    for (int t = 0; t <= kShaderPropTypeCount; ++t)
    {
        newBounds[t] = oldBounds[t] + before;
        if (t < kShaderPropTypeCount)
            before += pendingPerType[t];
    }

    MakeOwned();
    const size_t oldCount = m_Names.size();
    m_Names.resize_uninitialized(oldCount + pending);
    m_Descs.resize_uninitialized(oldCount + pending);

    // From the last type backwards, each range from its end: a move never overwrites an entry
    // still to be moved.
    for (int t = kShaderPropTypeCount - 1; t >= 0; --t)
    {
        const int shift = newBounds[t] - oldBounds[t];
        if (shift == 0)
            continue;
        for (int i = oldBounds[t + 1] - 1; i >= oldBounds[t]; --i)
        {
            m_Names[i + shift] = m_Names[i];
            m_Descs[i + shift] = m_Descs[i];
        }
    }

    // The first free slot of a type lies just behind its moved entries. Entries of one type keep
    // their order, so positions counted from the start of a type's range survive the merge.
    int nextFree[kShaderPropTypeCount];
    for (int t = 0; t < kShaderPropTypeCount; ++t)
        nextFree[t] = newBounds[t] + (oldBounds[t + 1] - oldBounds[t]);
    for (const QueueItem& item : m_Queue)
    {
        const int index = nextFree[item.type]++;
        m_Names[index] = item.name;
        m_Descs[index] = item.descriptor;
    }

    memcpy(m_TypeBounds, newBounds, sizeof(m_TypeBounds));
    m_Queue.resize_uninitialized(0);
}
