#pragma once
// Cuts the holes of carving obstacles into the loaded tiles and takes them away again. A tile is never
// edited in place: every pass carves a fresh copy of the asset's stored bytes with all obstacles over
// it, one job per tile, and swaps the result into the mesh through the manager's tile operations.
#include <cstdint>
#include <set>
#include <vector>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/Navigation/CarveHull.h"

class NavMeshManager;
class NavMeshObstacle;

class NavMeshCarving
{
public:
    struct ObstacleCarveInfo
    {
        NavMeshCarveData carveData;
        MinMaxAABB lastBounds;        // the bounds collected last; empty for a new slot
        NavMeshObstacle* obstacle;    // null: a free slot
        int32_t lastVersion;          // the obstacle's change count when collected, -1 never
    };
    struct CarveDataArrays
    {
        int32_t layer, x, y;
        dynamic_array<NavMeshCarveData> carveData;
    };
    struct CarveResult
    {
        unsigned char* data;
        int32_t dataSize;
        int32_t status;
    };

    explicit NavMeshCarving(NavMeshManager& manager);
    ~NavMeshCarving();
    NavMeshCarving(const NavMeshCarving&) = delete;
    NavMeshCarving& operator=(const NavMeshCarving&) = delete;

    // The handle is the slot index; nothing is carved before the next pass.
    void AddObstacle(NavMeshObstacle& obstacle, int& handle);
    // The area the obstacle covered is carved again (restored) in the next pass; handle becomes -1.
    void RemoveObstacle(int& handle);
    // Every tile of the layer under a live obstacle is carved in the next pass.
    void SetDirtyLayer(int layer);

    void PrepareCarving();
    // 0: the tile needs no work; 2: obstacles were collected; 1: only an area left touches the tile.
    int CollectCarveDataAndOperation(CarveDataArrays& entry, const MinMaxAABB& tileBox,
                                     const dynamic_array<MinMaxAABB>& newBounds) const;
    void Carve();
    // Waits for the jobs, applies every result to the mesh and empties the pass.
    void ApplyCarveResults();
    // Frees the results of a pass whose mesh went away, touching no mesh.
    void DiscardCarveResults();
    bool HasPendingResults() const { return !m_CarveEntries.empty(); }

    const dynamic_array<ObstacleCarveInfo>& GetObstacles() const { return m_Obstacles; }
    const dynamic_array<MinMaxAABB>& GetDirtyBounds() const { return m_DirtyBounds; }
    const std::set<int32_t>& GetDirtyLayers() const { return m_DirtyLayers; }
    const std::vector<CarveDataArrays>& GetCarveEntries() const { return m_CarveEntries; }

private:
    static void CarveTileJob(void* data, unsigned index);
    bool Overlaps(const ObstacleCarveInfo& slot, const MinMaxAABB& box) const;

    NavMeshManager& m_Manager;
    JobFence m_Fence;
    dynamic_array<ObstacleCarveInfo> m_Obstacles;
    dynamic_array<int32_t> m_FreeSlots;
    dynamic_array<MinMaxAABB> m_DirtyBounds;
    std::set<int32_t> m_DirtyLayers;
    std::vector<CarveDataArrays> m_CarveEntries;
    dynamic_array<CarveResult> m_Results;
};
