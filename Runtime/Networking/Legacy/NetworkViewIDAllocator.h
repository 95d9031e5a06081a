#pragma once
// Hands out allocated view IDs in batches. The server owns batch numbers and records which player
// each belongs to; every peer draws IDs from the ranges of the batches it was given.
#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Networking/Legacy/NetworkViewID.h"

class NetworkViewIDAllocator
{
public:
    NetworkViewIDAllocator() { Clear(50, 100, 0, -1); }

    void Clear(int batchSize, int minimumIDs, int serverPlayer, int ownPlayer);
    // The player becomes the owner of the next batch number, which is returned.
    uint32_t AllocateBatch(int player);
    // Batch 0 starts at ID 1: ID 0 is never handed out.
    void FeedAvailableBatchOnServer(uint32_t batch);
    void FeedAvailableBatchOnClient(uint32_t batch);
    // The unassigned ID when no range is left.
    NetworkViewID AllocateViewID();
    // How many batches to ask for to keep the minimum available (requested ones count as available).
    int ShouldRequestMoreBatches() const;
    int FindOwner(const NetworkViewID& id) const;

    int GetBatchSize() const { return m_BatchSize; }
    int GetMinimumViewIDs() const { return m_MinimumViewIDs; }
    void SetMinimumViewIDs(int count) { m_MinimumViewIDs = count; }
    int GetRequestedBatches() const { return m_RequestedBatches; }
    void AddRequestedBatches(int count) { m_RequestedBatches += count; }
    void ReceivedBatch() { m_RequestedBatches = m_RequestedBatches > 0 ? m_RequestedBatches - 1 : 0; }

private:
    void AddRange(uint64_t first, uint64_t count);

    std::vector<int> m_BatchOwners;
    std::vector<uint32_t> m_ReceivedBatches;
    std::vector<std::pair<uint32_t, uint32_t> > m_AvailableBatches;
    int m_BatchSize = 50;
    int m_MinimumViewIDs = 100;
    int m_RequestedBatches = 0;
    int m_OwnPlayer = -1;
    int m_ServerPlayer = 0;
};
