#pragma once
// The one process-wide navigation manager: it owns the runtime navigation mesh, its query and the
// height query, adds every loaded NavMeshData as a numbered layer, keeps which scene lists which
// asset, and answers the position and path queries. Made by NavMeshSettings' class initialisation.
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Navigation/CarveHull.h"
#include "Runtime/Navigation/Module/NavMeshData.h"
#include "Runtime/Navigation/NavMesh.h"

class AABB;
class GameObject;
class dtCrowd;
class dtNavMeshQuery;
class dtQueryFilter;
class NavMeshAgent;
struct NavMeshAgentWriteBackEntry;
class NavMeshCarving;
class NavMeshObstacle;
class Transform;

// An obstacle's registration: its carving and crowd handles (-1 when not present).
struct NavMeshObstacleInfo
{
    NavMeshObstacle* obstacle;
    int32_t carveHandle;
    int32_t crowdHandle;
};
class HeightMeshQuery;
class OffMeshLink;

struct NavMeshHit
{
    Vector3f position;
    Vector3f normal;
    float distance;
    int32_t mask;
    int32_t hit;
};
void InvalidateNavMeshHit(NavMeshHit* hit);

class NavMeshPath
{
public:
    enum Status { kPathComplete = 0, kPathPartial = 1, kPathInvalid = 2 };

    NavMeshPath() : m_TimeStamp(0), m_Status(kPathInvalid), m_Polygons(kMemAI), m_Source(0, 0, 0), m_Target(0, 0, 0) {}

    // Capacity in steps of 32 references; never shrinks.
    void ReservePolygons(int count);
    int GetPolygonCount() const { return (int)m_Polygons.size(); }
    const dtPolyRef* GetPolygonPath() const { return m_Polygons.data(); }
    void ClearPolygons() { m_Polygons.clear(); }
    int GetStatus() const { return m_Status; }
    const Vector3f& GetSourcePosition() const { return m_Source; }
    const Vector3f& GetTargetPosition() const { return m_Target; }
    int GetTimeStamp() const { return m_TimeStamp; }

private:
    friend class NavMeshManager;
    int32_t m_TimeStamp;
    int32_t m_Status;
    dynamic_array<dtPolyRef> m_Polygons;
    Vector3f m_Source;
    Vector3f m_Target;
};

// Which scene lists which asset; one asset may be listed under several scenes and the reverse.
class NavMeshSceneDataRegistry
{
public:
    void Add(int scene, const NavMeshData* data);
    // Moves the last pair into each freed place.
    void RemoveScene(int scene);
    void RemoveData(const NavMeshData* data);
    void GetScenes(std::vector<int>& out, const NavMeshData* data) const;
    void GetData(std::vector<const NavMeshData*>& out, int scene) const;
    bool Lists(const NavMeshData* data) const;
    size_t size() const { return m_Pairs.size(); }

private:
    std::vector<std::pair<int, const NavMeshData*> > m_Pairs;
};

struct TileLocation
{
    Vector3f bmin;
    Vector3f bmax;
    int32_t x, y, layer;
};

class NavMeshManager
{
public:
    struct Triangulation
    {
        std::vector<int> areas;
        std::vector<int> indices;
        std::vector<Vector3f> vertices;
    };

    NavMeshManager();
    ~NavMeshManager();
    NavMeshManager(const NavMeshManager&) = delete;
    NavMeshManager& operator=(const NavMeshManager&) = delete;

    // Scenes.
    void LoadNavMeshData(int scene, const NavMeshData* data);
    void UnloadNavMeshData(int scene);
    const NavMeshSceneDataRegistry& GetSceneRegistry() const { return m_SceneRegistry; }

    // Layers: LoadData returns the new layer, or 0.
    int LoadData(const NavMeshData* data);
    void UnloadData(int layer);
    void PurgeData(const NavMeshData* data);
    bool TileDataConforms(const NavMeshData* data) const;
    static bool CompareNavMeshParams(const NavMeshParams& a, const NavMeshParams& b);
    int GetLoadedLayerCount() const { return (int)m_Layers.size(); }
    int GetNavMeshDataInstanceID(int i) const;

    void Cleanup();

    // Tile operations for carving.
    void AddTile(unsigned char* data, int size, int layer);
    void RemoveTileAt(int layer, int x, int y);
    const NavMeshTileData* GetSourceTileDataAt(int layer, int x, int y) const;
    void RestoreTileAt(int layer, int x, int y);
    void GetSourceTileDataBounds(dynamic_array<TileLocation>& out) const;

    // Queries; every one fails softly while nothing is loaded.
    bool MapPosition(dtPolyRef* ref, Vector3f* mapped, const Vector3f& point, const Vector3f& extents,
                     const dtQueryFilter& filter) const;
    bool Raycast(NavMeshHit* hit, const Vector3f& source, const Vector3f& target, const dtQueryFilter& filter) const;
    bool DistanceToEdge(NavMeshHit* hit, const Vector3f& source, const dtQueryFilter& filter) const;
    bool SamplePosition(NavMeshHit* hit, const Vector3f& source, const dtQueryFilter& filter, float maxDistance) const;
    int CalculatePolygonPath(NavMeshPath* path, const Vector3f& source, const Vector3f& target,
                             const dtQueryFilter& filter);
    int CalculatePathCorners(Vector3f* corners, int maximum, const NavMeshPath& path) const;
    void Triangulate(Triangulation& out) const;

    // Crowd-wide settings.
    // Negative and not-a-number times store 0; both are copied into the crowd.
    void SetAvoidancePredictionTime(float t);
    float GetAvoidancePredictionTime() const { return m_AvoidancePredictionTime; }
    void SetPathfindingIterationsPerFrame(int n);
    int GetPathfindingIterationsPerFrame() const { return m_PathfindingIterationsPerFrame; }
    // Agents take the new cost into their filters.
    void UpdateAllNavMeshAgentCosts(int area, float cost);

    // The crowd (made with the first systems' start, kept across clean-ups) and its agents.
    dtCrowd* GetCrowdSystem() const { return m_Crowd; }
    void RegisterAgent(NavMeshAgent& agent, int& index);
    void UnregisterAgent(int& index);
    const std::vector<NavMeshAgent*>& GetAgents() const { return m_Agents; }
    // An agent and an obstacle registered on one game object log a warning either way round.
    void RegisterObstacle(NavMeshObstacle& obstacle, int& index);
    // Leaves the crowd first.
    void UnregisterObstacle(int& index);
    const std::vector<NavMeshObstacleInfo>& GetObstacles() const { return m_Obstacles; }
    // Advances every obstacle's state and moves it into or out of the crowd's avoidance.
    void UpdateNavMeshObstacles();
    // Cuts carving obstacles at rest out of the tiles under them; tiles they left get their stored
    // bytes back. Only tiles under an obstacle that came, went or changed are carved again (every tile
    // under an obstacle after a layer loads). While the world plays the results wait for the next
    // frame's Update; otherwise they are applied at once.
    void UpdateCarving();
    // Applies the results of the last carving pass.
    void UpdateCarvingResults();
    // Made with the first systems' start and kept across clean-ups; null before.
    NavMeshCarving* GetCarvingSystem() const { return m_Carving; }
    // Steps the crowd by the frame's delta and writes the agents' transforms back.
    void UpdateCrowdSystem();
    // The write-back alone: each agent's transform from the crowd in jobs of about ten agents, then one
    // transform-changed message per agent with the agents' own handler off.
    void WriteBackAgentTransforms(float dt);
    // Fills a path from polygons computed elsewhere (an agent's corridor).
    static void SetPathPolygons(NavMeshPath& path, const dtPolyRef* polys, int count, const Vector3f& source,
                                const Vector3f& target, int status);

    // The two frame hooks.
    void Update();
    void UpdatePostScript();
    // Every registered link rebuilds when needed while the world plays, always otherwise.
    void UpdateOffMeshLinks();

    // Link registry (swap removal; the moved entry's index follows it, the caller's becomes -1).
    void RegisterOffMeshLink(OffMeshLink& link, int& index);
    void UnregisterOffMeshLink(int& index);
    const std::vector<OffMeshLink*>& GetOffMeshLinks() const { return m_Links; }

    // Off-mesh connections of the link components; all fail softly without a mesh.
    dtPolyRef AddOffMeshConnection(const Vector3f& start, const Vector3f& end, int userId, bool bidirectional, uint8_t area);
    void RemoveOffMeshConnection(dtPolyRef ref);
    bool GetOffMeshConnection(dtPolyRef ref, Vector3f* start, Vector3f* end, float* radius) const;
    void SetOffMeshConnectionCostOverride(dtPolyRef ref, float cost);
    void SetOffMeshConnectionActive(dtPolyRef ref, bool active);
    // Whether an agent is on it (false without a crowd).
    bool IsOffMeshConnectionOccupied(dtPolyRef ref) const;

    dtNavMesh* GetInternalNavMesh() const { return m_Mesh; }
    dtNavMeshQuery* GetInternalNavMeshQuery() const { return m_Query; }
    const Vector3f& GetQueryExtents() const { return m_QueryExtents; }
    const NavMeshParams& GetParams() const { return m_Params; }

private:
    struct TilePosition
    {
        int32_t x, y;
    };
    struct LayerData
    {
        const NavMeshData* data = nullptr;
        std::vector<TilePosition> tiles;
        std::vector<dtPolyRef> links;
    };

    void InitializeNavMeshSystems(const NavMeshData* data);
    bool InitializeCrowdSystem(float scale);
    void InitializeCarvingSystem();
    void NotifyNavMeshCleanup();
    void CleanupWithError(const char* reason);
    bool LoadDataInternal(const NavMeshData* data, int layer);

    NavMeshParams m_Params;
    Vector3f m_QueryExtents;
    float m_AvoidancePredictionTime;
    int m_PathfindingIterationsPerFrame;
    dtNavMesh* m_Mesh;
    dtNavMeshQuery* m_Query;
    HeightMeshQuery* m_HeightQuery;
    int m_NextLayer;
    std::map<int, LayerData> m_Layers;
    NavMeshSceneDataRegistry m_SceneRegistry;
    std::vector<OffMeshLink*> m_Links;
    std::vector<NavMeshAgent*> m_Agents;
    // The write-back's entry of each agent, beside m_Agents; trusted while nothing was destroyed since
    // this count was taken.
    std::vector<NavMeshAgentWriteBackEntry> m_WriteBackEntries;
    uint32_t m_WriteBackDestroyedCount = 0;
    // Kept between write-back passes so that a frame allocates nothing.
    std::vector<Transform*> m_WriteBackTransforms;
    std::vector<int> m_WriteBackMasks;
    std::vector<int> m_WriteBackTransformIDs;
    std::vector<NavMeshObstacleInfo> m_Obstacles;
    NavMeshCarving* m_Carving = nullptr;
    dtCrowd* m_Crowd;
};

// Null before InitializeNavMeshManager and after CleanupNavMeshManager.
NavMeshManager* GetNavMeshManager();
// Makes the manager and writes its two frame hooks into the player loop's table.
void InitializeNavMeshManager();
void CleanupNavMeshManager();

// The time source of the frame hooks (the player installs its frame delta); null reads as 0.
void SetNavMeshDeltaTimeSource(float (*source)());
float (*GetNavMeshDeltaTimeSource())();
float GetNavMeshDeltaTime();

// The local bounding box of a game object, which agents and obstacles fit their size to when reset.
// The renderers that know it sit above this module, so the player installs it; null: no object has one.
typedef bool (*NavMeshLocalBoundsFunction)(GameObject& gameObject, AABB* out);
void SetNavMeshLocalBoundsFunction(NavMeshLocalBoundsFunction function);
NavMeshLocalBoundsFunction GetNavMeshLocalBoundsFunction();
// False (out untouched) without an installed function, a game object or a box of finite numbers.
bool CalculateNavMeshLocalBounds(GameObject* gameObject, AABB* out);
