#pragma once
// Small reusable IDs: a 24-bit index and an 8-bit version that goes up each time the index is
// handed out again, so a stale ID can be told from the live one.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"

typedef uint32_t UniqueSmallID;

class UniqueIDGenerator
{
public:
    enum
    {
        kIndexBits = 24,
        kIndexMask = 0x00FFFFFF
    };

    explicit UniqueIDGenerator(MemLabelIdentifier label = kMemDefault);

    UniqueSmallID CreateID();
    uint32_t CreatePureIndex() { return CreateID() & kIndexMask; }
    // Frees the ID's index. An ID that no longer exists (stale version, freed or never made) is
    // ignored, so it can never free an index that a newer ID holds.
    void DestroyID(UniqueSmallID id);
    void DestroyPureIndex(uint32_t index);
    bool Exists(UniqueSmallID id) const;
    void DestroyAllIndices();
    void Cleanup();

    size_t GetEntryCount() const { return m_Entries.size(); }

private:
    void FreeIndex(uint32_t index);

    dynamic_array<uint32_t> m_Entries;
    int32_t m_FirstFree;
};
