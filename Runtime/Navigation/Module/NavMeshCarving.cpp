/*
 * Re-carves the tiles that obstacles touch, in passes of three steps: PrepareCarving gathers the
 * changed areas and builds one entry per affected tile, Carve schedules a job per entry, and
 * ApplyCarveResults waits for the jobs and hands the new tiles to the manager. Obstacles live in
 * slots recycled through a free list. m_CarveEntries and m_Results match by index and must not
 * move while jobs run, because the jobs hold raw pointers into both. Non-empty entries mark a pass
 * as pending, so applying and discarding both clear the two lists.
 */
#include "Runtime/Navigation/Module/NavMeshCarving.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Math/Intersection.h"
#include "Runtime/Navigation/Module/NavMeshManager.h"
#include "Runtime/Navigation/Module/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshAlloc.h"
#include "Runtime/Navigation/TileCarving.h"

namespace
{
// The argument of the one pass in flight.
struct CarveJobData
{
    NavMeshManager* manager;
    int count;
    NavMeshCarving::CarveDataArrays* entries;
    NavMeshCarving::CarveResult* results;
};
CarveJobData gCarveJobData;

// The order makes a tile's bytes independent of the slots its obstacles hold.
bool CarveOrder(const NavMeshCarveData& a, const NavMeshCarveData& b)
{
    if (a.center.x != b.center.x)
        return a.center.x < b.center.x;
    if (a.center.z != b.center.z)
        return a.center.z < b.center.z;
    if (a.center.y != b.center.y)
        return a.center.y < b.center.y;
    // Of two obstacles with one centre the larger sorts first: extents (2,1,2) have a squared
    // length of 9 and go before (1,1,1) with 3.
    return SqrMagnitude(a.extents) > SqrMagnitude(b.extents);
}

bool AnyOverlaps(const dynamic_array<MinMaxAABB>& boxes, const MinMaxAABB& box)
{
    for (size_t i = 0; i < boxes.size(); ++i)
        if (IntersectAABBAABB(boxes[i], box))
            return true;
    return false;
}
} // namespace

NavMeshCarving::NavMeshCarving(NavMeshManager& manager)
    : m_Manager(manager), m_Obstacles(kMemDynamicArray), m_FreeSlots(kMemDynamicArray),
      m_DirtyBounds(kMemDynamicArray), m_Results(kMemDynamicArray)
{
}

NavMeshCarving::~NavMeshCarving()
{
    // Syncs the fence before the members are destroyed, since running jobs still read the entries
    // and write the results.
    DiscardCarveResults();
}

// A freed slot is reused before the array grows: once slot 1 of three is free, the next obstacle
// gets handle 1, not 3. Setting lastVersion to -1 makes the next pass collect the obstacle
// whatever its change count is.
void NavMeshCarving::AddObstacle(NavMeshObstacle& obstacle, int& handle)
{
    if (!m_FreeSlots.empty())
    {
        handle = m_FreeSlots.back();
        m_FreeSlots.pop_back();
    }
    else
    {
        handle = (int)m_Obstacles.size();
        ObstacleCarveInfo fresh;
        fresh.obstacle = nullptr;
        fresh.lastVersion = -1;
        m_Obstacles.push_back(fresh);
    }
    ObstacleCarveInfo& slot = m_Obstacles[(size_t)handle];
    slot.carveData = NavMeshCarveData();
    slot.obstacle = &obstacle;
    slot.lastVersion = -1;
}

void NavMeshCarving::RemoveObstacle(int& handle)
{
    // A handle out of range or of a slot already free is only reset, so no slot enters the free
    // list twice.
    if (handle < 0 || handle >= (int)m_Obstacles.size() || m_Obstacles[(size_t)handle].obstacle == nullptr)
    {
        handle = -1;
        return;
    }
    ObstacleCarveInfo& slot = m_Obstacles[(size_t)handle];
    slot.obstacle = nullptr;
    // The slot no longer counts as live, so these bounds are the only record of where a hole has
    // to be closed.
    m_DirtyBounds.push_back(slot.lastBounds);
    m_FreeSlots.push_back(handle);
    handle = -1;
}

void NavMeshCarving::SetDirtyLayer(int layer)
{
    m_DirtyLayers.insert(layer);
}

bool NavMeshCarving::Overlaps(const ObstacleCarveInfo& slot, const MinMaxAABB& box) const
{
    return slot.obstacle != nullptr && IntersectAABBAABB(slot.lastBounds, box);
}

// The area tests come first, so an untouched tile costs no obstacle scan. Once a tile is touched,
// all live obstacles over it are collected, not just the changed one, because carving starts again
// from the stored bytes.
int NavMeshCarving::CollectCarveDataAndOperation(CarveDataArrays& entry, const MinMaxAABB& tileBox,
                                                 const dynamic_array<MinMaxAABB>& newBounds) const
{
    const bool left = AnyOverlaps(m_DirtyBounds, tileBox);
    if (!left && !AnyOverlaps(newBounds, tileBox))
        return 0;
    for (size_t i = 0; i < m_Obstacles.size(); ++i)
        if (Overlaps(m_Obstacles[i], tileBox))
            entry.carveData.push_back(m_Obstacles[i].carveData);
    if (!entry.carveData.empty())
        return 2;
    return left ? 1 : 0;
}

void NavMeshCarving::PrepareCarving()
{
    // A pass still waiting is applied first: only one may be in flight.
    if (HasPendingResults())
        ApplyCarveResults();
    bool live = false;
    for (size_t i = 0; i < m_Obstacles.size() && !live; ++i)
        live = m_Obstacles[i].obstacle != nullptr;
    // With no live obstacle and no area left there is nothing to cut or restore. Dirty layers stay
    // marked for a later pass.
    if (!live && m_DirtyBounds.empty())
        return;
    dynamic_array<MinMaxAABB> newBounds(kMemDynamicArray);
    for (size_t i = 0; i < m_Obstacles.size(); ++i)
    {
        ObstacleCarveInfo& slot = m_Obstacles[i];
        if (slot.obstacle == nullptr || slot.obstacle->GetChangeCount() == slot.lastVersion)
            continue;
        slot.lastVersion = slot.obstacle->GetChangeCount();
        // The old bounds are recorded before the new ones replace them: an obstacle moved from x 0
        // to x 10 must restore the tiles at 0 and cut those at 10.
        m_DirtyBounds.push_back(slot.lastBounds);
        slot.obstacle->GetCarveData(slot.carveData);
        slot.lastBounds = slot.carveData.bounds;
        newBounds.push_back(slot.lastBounds);
    }
    if (newBounds.empty() && m_DirtyBounds.empty() && m_DirtyLayers.empty())
        return;

    const NavMeshParams& params = m_Manager.GetParams();
    // Tile boxes grow sideways by this margin and upwards by walkableHeight, so an obstacle just
    // outside a tile still cuts it. A radius of 0.5 gives 0.7075.
    const float side = 1.415f * params.walkableRadius;
    dynamic_array<TileLocation> tiles(kMemDynamicArray);
    m_Manager.GetSourceTileDataBounds(tiles);
    for (size_t t = 0; t < tiles.size(); ++t)
    {
        const TileLocation& tile = tiles[t];
        const MinMaxAABB box(Vector3f(tile.bmin.x - side, tile.bmin.y, tile.bmin.z - side),
                             Vector3f(tile.bmax.x + side, tile.bmax.y + params.walkableHeight, tile.bmax.z + side));
        CarveDataArrays entry{tile.layer, tile.x, tile.y, dynamic_array<NavMeshCarveData>(kMemDynamicArray)};
        bool keep;
        if (m_DirtyLayers.count(tile.layer) != 0)
        {
            for (size_t i = 0; i < m_Obstacles.size(); ++i)
                if (Overlaps(m_Obstacles[i], box))
                    entry.carveData.push_back(m_Obstacles[i].carveData);
            keep = !entry.carveData.empty();
        }
        else
        {
            keep = CollectCarveDataAndOperation(entry, box, newBounds) != 0;
        }
        if (keep)
            m_CarveEntries.push_back(std::move(entry));
    }
    m_Results.resize_initialized(m_CarveEntries.size(), CarveResult{nullptr, 0, 0});
    m_DirtyLayers.clear();
    m_DirtyBounds.clear();
}

void NavMeshCarving::CarveTileJob(void* data, unsigned index)
{
    const CarveJobData& job = *static_cast<const CarveJobData*>(data);
    CarveDataArrays& entry = job.entries[index];
    CarveResult& result = job.results[index];
    // Stays invalid if the stored tile is not found, which makes ApplyCarveResults take the tile
    // out of the mesh.
    result = CarveResult{nullptr, 0, kCarveTileInvalid};
    const NavMeshTileData* stored = job.manager->GetSourceTileDataAt(entry.layer, entry.x, entry.y);
    if (stored == nullptr)
        return;
    std::sort(entry.carveData.begin(), entry.carveData.end(), CarveOrder);
    const NavMeshParams& params = job.manager->GetParams();
    unsigned char* bytes = nullptr;
    int size = 0;
    result.status = CarveNavMeshTile(&bytes, &size, stored->m_MeshData.data(), (int)stored->m_MeshData.size(),
                                     (unsigned)entry.carveData.size(), entry.carveData.data(), params.walkableHeight,
                                     params.walkableRadius, params.tileSize);
    result.data = bytes;
    result.dataSize = size;
}

void NavMeshCarving::Carve()
{
    if (m_CarveEntries.empty())
        return;
    // The jobs get a pointer to this global, so it may not be refilled before the fence is synced;
    // PrepareCarving ensures that by applying a pending pass first.
    gCarveJobData = CarveJobData{&m_Manager, (int)m_CarveEntries.size(), m_CarveEntries.data(), m_Results.data()};
    ScheduleJobForEachInternal(m_Fence, &CarveTileJob, &gCarveJobData, (unsigned)m_CarveEntries.size(), nullptr,
                               kHighJobPriority);
}

void NavMeshCarving::ApplyCarveResults()
{
    SyncFence(m_Fence);
    for (size_t i = 0; i < m_CarveEntries.size(); ++i)
    {
        const CarveDataArrays& entry = m_CarveEntries[i];
        CarveResult& result = m_Results[i];
        if (result.status == kCarveTileUnchanged)
        {
            m_Manager.RestoreTileAt(entry.layer, entry.x, entry.y);
        }
        else if (result.status == kCarveTileCarved)
        {
            m_Manager.RemoveTileAt(entry.layer, entry.x, entry.y);
            // AddTile takes over the bytes, even when adding fails. A carved result without bytes
            // leaves the place empty.
            if (result.data != nullptr && result.dataSize > 0)
                m_Manager.AddTile(result.data, result.dataSize, entry.layer);
            else if (result.data != nullptr)
                dtFree(result.data);
        }
        else
        {
            m_Manager.RemoveTileAt(entry.layer, entry.x, entry.y);
            if (result.data != nullptr)
                dtFree(result.data);
        }
        result.data = nullptr;
    }
    m_CarveEntries.clear();
    m_Results.clear();
}

void NavMeshCarving::DiscardCarveResults()
{
    SyncFence(m_Fence);
    for (size_t i = 0; i < m_Results.size(); ++i)
        if (m_Results[i].data != nullptr)
            dtFree(m_Results[i].data);
    m_CarveEntries.clear();
    m_Results.clear();
}
