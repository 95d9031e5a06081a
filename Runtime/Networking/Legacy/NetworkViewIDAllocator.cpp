/*
 * Turns batch numbers into ranges of view IDs, hands the IDs out one by one and maps an ID back to
 * a player. A batch covers as many consecutive IDs as the batch size, so dividing an ID by that
 * size gives its batch again; peers must therefore agree on the size. Clear sets the size and
 * drops all batches together, because recorded batch numbers mean nothing under another size.
 */
#include "Runtime/Networking/Legacy/NetworkViewIDAllocator.h"

#include <algorithm>

namespace
{
// The largest ID the widest allocated form carries.
const uint64_t kMaxAllocatedID = (1u << 29) - 1;
} // namespace

void NetworkViewIDAllocator::Clear(int batchSize, int minimumIDs, int serverPlayer, int ownPlayer)
{
    // A batch of no IDs would make every range empty and every division fail.
    m_BatchSize = batchSize > 0 ? batchSize : 1;
    m_MinimumViewIDs = minimumIDs;
    m_ServerPlayer = serverPlayer;
    m_OwnPlayer = ownPlayer;
    m_BatchOwners.clear();
    m_ReceivedBatches.clear();
    m_AvailableBatches.clear();
    m_RequestedBatches = 0;
}

uint32_t NetworkViewIDAllocator::AllocateBatch(int player)
{
    // A batch number is the index of its owner in this list: the first call after Clear returns 0,
    // the next 1.
    m_BatchOwners.push_back(player);
    return (uint32_t)(m_BatchOwners.size() - 1);
}

void NetworkViewIDAllocator::AddRange(uint64_t first, uint64_t count)
{
    // A batch number from a peer may point past the IDs the wire can carry: only what fits is used.
    if (first > kMaxAllocatedID || count == 0)
        return;
    // With 50 IDs per batch, batch 10737418 starts at 536870900, so only 12 of its IDs remain up
    // to 536870911.
    count = std::min(count, kMaxAllocatedID - first + 1);
    m_AvailableBatches.emplace_back((uint32_t)first, (uint32_t)count);
}

void NetworkViewIDAllocator::FeedAvailableBatchOnServer(uint32_t batch)
{
    // With 50 IDs per batch, batch 0 yields 1 to 49 and batch 1 yields 50 to 99. The product is
    // taken in 64 bits so that a large batch number cannot wrap round to low IDs.
    if (batch == 0)
        AddRange(1, (uint64_t)m_BatchSize - 1);
    else
        AddRange((uint64_t)batch * (uint64_t)m_BatchSize, (uint64_t)m_BatchSize);
}

void NetworkViewIDAllocator::FeedAvailableBatchOnClient(uint32_t batch)
{
    // Recorded for FindOwner, even when AddRange then finds no usable ID in the batch.
    m_ReceivedBatches.push_back(batch);
    AddRange((uint64_t)batch * (uint64_t)m_BatchSize, (uint64_t)m_BatchSize);
}

NetworkViewID NetworkViewIDAllocator::AllocateViewID()
{
    NetworkViewID id;
    if (m_AvailableBatches.empty())
        return id;
    // Ranges are used up in the order they were fed. AddRange refuses empty ones and a spent one
    // is erased below, so the front range has at least one ID.
    std::pair<uint32_t, uint32_t>& range = m_AvailableBatches.front();
    id.SetAllocatedID(range.first);
    ++range.first;
    if (--range.second == 0)
        m_AvailableBatches.erase(m_AvailableBatches.begin());
    return id;
}

int NetworkViewIDAllocator::ShouldRequestMoreBatches() const
{
    int64_t available = (int64_t)m_RequestedBatches * m_BatchSize;
    for (const std::pair<uint32_t, uint32_t>& range : m_AvailableBatches)
        available += range.second;
    if (available >= m_MinimumViewIDs)
        return 0;
    const int64_t missing = (int64_t)m_MinimumViewIDs - available;
    // Rounds up: with a minimum of 100, 30 available and batches of 50, 70 are missing and (70 +
    // 49) / 50 gives 2.
    return (int)((missing + m_BatchSize - 1) / m_BatchSize);
}

int NetworkViewIDAllocator::FindOwner(const NetworkViewID& id) const
{
    if (id.IsSceneID())
        return m_ServerPlayer;
    const uint32_t batch = id.GetIDValue() / (uint32_t)m_BatchSize;
    // A peer with no received batches answers from the owner table: with batches of 50, ID 120
    // lies in batch 2, and an unlisted batch gives -1. Once a batch was received, the received
    // ones are this player's and any other is put down to the server.
    if (m_ReceivedBatches.empty())
        return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
    return std::find(m_ReceivedBatches.begin(), m_ReceivedBatches.end(), batch) != m_ReceivedBatches.end() ? m_OwnPlayer
                                                                                                              : m_ServerPlayer;
}
