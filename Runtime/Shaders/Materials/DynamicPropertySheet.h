#pragma once
// A property sheet that takes new properties through a cheap queue and merges them into its
// per-type ranges in one step: per-instance values of a batch are collected one by one, and the
// names and descriptors are rearranged once per batch instead of once per property.
#include <cstdint>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

class DynamicPropertySheet : public ShaderPropertySheet
{
public:
    struct QueueItem
    {
        uint32_t type; // only floats, vectors and matrices are queued
        FastPropertyName name;
        uint32_t descriptor; // the value is already in the value buffer at the offset it names
    };
    static_assert(sizeof(QueueItem) == 12, "a queue entry is three 32-bit words");

    explicit DynamicPropertySheet(MemLabelIdentifier label);

    bool IsDirty() const override { return !m_Queue.empty(); }

    // Appends the value (4, 16 or 64 bytes by type) to the value buffer and queues its name and
    // descriptor. Other types, and a value buffer that would pass the offset field's reach, are
    // refused with an error: false.
    bool QueueProperty(PropertyType type, FastPropertyName name, const void* value);

    bool HasQueuedProperty(FastPropertyName name, PropertyType type) const;
    // Forgets the pending entries; their values stay in the value buffer.
    void DiscardQueue() { m_Queue.resize_uninitialized(0); }
    // Merges the pending entries after the existing ones of their type; hashes are left as they
    // are (whoever compares sheets computes them afterwards).
    void FlushQueue();

    const dynamic_array<QueueItem>& GetQueue() const { return m_Queue; }

private:
    dynamic_array<QueueItem> m_Queue;
};
