/*
 * Owns the one runtime mesh with its queries, crowd and carving pass, and drives them from two
 * player loop hooks. The first asset loaded creates the mesh and fixes its bake settings; a load
 * becomes a numbered layer whose tiles are read in place from the asset, and Cleanup runs when the
 * last layer goes. Update applies carved tiles, refreshes links and moves agents; UpdatePostScript
 * then feeds obstacles and starts the next carving pass. Agents, obstacles and links know their
 * own array index, so a removal must correct the index of the element it moves.
 */
#include "Runtime/Navigation/Module/NavMeshManager.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/Navigation/Module/FetchAhead.h"
#include "Runtime/Navigation/Crowd.h"
#include "Runtime/Navigation/HeightMeshQuery.h"
#include "Runtime/Navigation/Module/NavMeshAgent.h"
#include "Runtime/Navigation/Module/NavMeshCarving.h"
#include "Runtime/Navigation/Module/NavMeshObstacle.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Navigation/Module/OffMeshLink.h"
#include "Runtime/Navigation/NavMeshAlloc.h"
#include "Runtime/Navigation/NavMeshMemory.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/TileCarving.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"

namespace
{
NavMeshManager* gNavMeshManager = nullptr;
// While this is null the time step reads as 0 and the crowd does not move.
float (*gDeltaTimeSource)() = nullptr;

// Cleanup puts these two defaults back, so values set by a caller last only until the mesh is torn
// down.
const float kDefaultPredictionTime = 2.0f;
const int kDefaultIterationsPerFrame = 100;
const int kQueryNodes = 4096;
const int kPathIterations = 65535;

void LogError(const std::string& text)
{
    DebugStringToFile(text, 0, __FILE__, __LINE__, kLogModeError);
}

// CalculatePolygonPath uses this to turn away NaN and infinite positions before they reach the
// query.
bool AllFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void NavMeshUpdateHook()
{
    if (gNavMeshManager != nullptr)
        gNavMeshManager->Update();
}
void NavMeshPostScriptHook()
{
    if (gNavMeshManager != nullptr)
        gNavMeshManager->UpdatePostScript();
}
} // namespace

// Marks a failed query: the infinite position and distance cannot be taken for a real point, and
// hit and mask are 0.
void InvalidateNavMeshHit(NavMeshHit* hit)
{
    const float inf = std::numeric_limits<float>::infinity();
    hit->position = Vector3f(inf, inf, inf);
    hit->normal = Vector3f(0, 0, 0);
    hit->distance = inf;
    hit->mask = 0;
    hit->hit = 0;
}

void NavMeshPath::ReservePolygons(int count)
{
    if (count <= 0)
        return;
    // Rounds the capacity up to a multiple of 32, so paths of slowly growing length rarely
    // reallocate: 1 gives 32, 32 stays 32 and 33 gives 64.
    const size_t rounded = ((size_t)count + 31u) & ~(size_t)31u;
    if (rounded > m_Polygons.capacity())
        m_Polygons.reserve(rounded);
}

// --- scene registry ---

void NavMeshSceneDataRegistry::Add(int scene, const NavMeshData* data)
{
    m_Pairs.push_back(std::make_pair(scene, data));
}

// Removes by moving the last pair into the gap, so the order of pairs is not kept. The index stays
// where it is after a removal, because the pair moved in has yet to be tested.
void NavMeshSceneDataRegistry::RemoveScene(int scene)
{
    for (size_t i = 0; i < m_Pairs.size();)
    {
        if (m_Pairs[i].first == scene)
        {
            m_Pairs[i] = m_Pairs.back();
            m_Pairs.pop_back();
        }
        else
            ++i;
    }
}

// The counterpart of RemoveScene for an asset: its pairs go for whichever scenes listed them, with
// the same swap and the same re-test of the index.
void NavMeshSceneDataRegistry::RemoveData(const NavMeshData* data)
{
    for (size_t i = 0; i < m_Pairs.size();)
    {
        if (m_Pairs[i].second == data)
        {
            m_Pairs[i] = m_Pairs.back();
            m_Pairs.pop_back();
        }
        else
            ++i;
    }
}

void NavMeshSceneDataRegistry::GetScenes(std::vector<int>& out, const NavMeshData* data) const
{
    for (const auto& pair : m_Pairs)
        if (pair.second == data)
            out.push_back(pair.first);
}

void NavMeshSceneDataRegistry::GetData(std::vector<const NavMeshData*>& out, int scene) const
{
    for (const auto& pair : m_Pairs)
        if (pair.first == scene)
            out.push_back(pair.second);
}

// Acts as the reference test for shared assets: LoadNavMeshData loads only an unlisted asset, and
// UnloadNavMeshData purges one only when no scene lists it any more.
bool NavMeshSceneDataRegistry::Lists(const NavMeshData* data) const
{
    for (const auto& pair : m_Pairs)
        if (pair.second == data)
            return true;
    return false;
}

// --- lifetime ---

NavMeshManager::NavMeshManager()
    : m_QueryExtents(0, 0, 0), m_AvoidancePredictionTime(kDefaultPredictionTime),
      m_PathfindingIterationsPerFrame(kDefaultIterationsPerFrame), m_Mesh(nullptr), m_Query(nullptr),
      m_HeightQuery(nullptr), m_NextLayer(0), m_Crowd(nullptr)
{
    // Installed before the manager makes its first navigation allocation; the destructor removes
    // the hooks after its last dtFree, so memory is taken and given back under the same hooks.
    InstallNavigationAllocationHooks();
}

// Cleanup comes first because it notifies the registered agents, obstacles and links, so the three
// lists must still be filled. Their indices are then set to -1, the value that means unregistered.
NavMeshManager::~NavMeshManager()
{
    Cleanup();
    // Links outliving the manager must not reach back into it.
    for (OffMeshLink* link : m_Links)
        link->RegistryIndex() = -1;
    m_Links.clear();
    for (NavMeshAgent* agent : m_Agents)
        agent->RegistryIndex() = -1;
    m_Agents.clear();
    m_WriteBackEntries.clear();
    for (NavMeshObstacleInfo& info : m_Obstacles)
        info.obstacle->RegistryIndex() = -1;
    m_Obstacles.clear();
    if (m_Crowd != nullptr)
    {
        // The crowd was built with placement new in dtAlloc memory, so it needs an explicit
        // destructor call and dtFree; delete would be the wrong pair.
        m_Crowd->~dtCrowd();
        dtFree(m_Crowd);
        m_Crowd = nullptr;
    }
    delete m_Carving;
    m_Carving = nullptr;
    RemoveNavigationAllocationHooks();
}

NavMeshManager* GetNavMeshManager()
{
    return gNavMeshManager;
}

// May be called again: an existing manager is kept and only the two loop hooks are set anew.
void InitializeNavMeshManager()
{
    if (gNavMeshManager == nullptr)
        gNavMeshManager = new NavMeshManager();
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kPreUpdateNavMeshUpdate] = &NavMeshUpdateHook;
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kUpdateNavMeshPostScript] = &NavMeshPostScriptHook;
}

void CleanupNavMeshManager()
{
    // The hooks are unset before the manager is deleted, so the player loop has nothing left to
    // call into it.
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kPreUpdateNavMeshUpdate] = nullptr;
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kUpdateNavMeshPostScript] = nullptr;
    delete gNavMeshManager;
    gNavMeshManager = nullptr;
}

void SetNavMeshDeltaTimeSource(float (*source)())
{
    gDeltaTimeSource = source;
}

float (*GetNavMeshDeltaTimeSource())()
{
    return gDeltaTimeSource;
}

namespace
{
NavMeshLocalBoundsFunction gLocalBoundsFunction = nullptr;
}

void SetNavMeshLocalBoundsFunction(NavMeshLocalBoundsFunction function)
{
    gLocalBoundsFunction = function;
}

NavMeshLocalBoundsFunction GetNavMeshLocalBoundsFunction()
{
    return gLocalBoundsFunction;
}

// Writes to out only on success. A missing function or object, a refusal by the function or a
// non-finite component returns false and leaves the caller's box as it was.
bool CalculateNavMeshLocalBounds(GameObject* gameObject, AABB* out)
{
    if (gLocalBoundsFunction == nullptr || gameObject == nullptr)
        return false;
    AABB box;
    if (!gLocalBoundsFunction(*gameObject, &box))
        return false;
    // A renderer of broken bounds must not turn into sizes that are not numbers.
    const Vector3f c = box.GetCenter(), e = box.GetExtent();
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) || !std::isfinite(e.x) ||
        !std::isfinite(e.y) || !std::isfinite(e.z))
        return false;
    *out = box;
    return true;
}

float GetNavMeshDeltaTime()
{
    return gDeltaTimeSource != nullptr ? gDeltaTimeSource() : 0.0f;
}

// --- systems ---

void NavMeshManager::NotifyNavMeshCleanup()
{
    // Runs while the mesh, query and crowd still exist, so agents, obstacles and links can let go
    // of them in an orderly way.
    for (NavMeshAgent* agent : m_Agents)
        agent->RemoveFromCrowdSystem();
    for (NavMeshObstacleInfo& info : m_Obstacles)
        info.obstacle->OnNavMeshCleanup();
    for (OffMeshLink* link : m_Links)
        link->OnNavMeshCleanup();
}

// Tears down everything bound to the mesh, in order: users are notified, waiting carve results
// dropped, connections cleared, and only then are query and mesh freed. The crowd and the carving
// object survive for the next mesh, and so do the registered agents, obstacles and links. Calling
// it without a mesh is allowed; InitializeNavMeshSystems does so on a first load.
void NavMeshManager::Cleanup()
{
    NotifyNavMeshCleanup();
    // Results of a pass still waiting belong to the mesh that goes now.
    if (m_Carving != nullptr)
        m_Carving->DiscardCarveResults();
    if (m_Mesh != nullptr)
        m_Mesh->clearAllOffMeshConnection();
    dtFreeNavMeshQuery(m_Query);
    m_Query = nullptr;
    dtFreeNavMesh(m_Mesh);
    m_Mesh = nullptr;
    delete m_HeightQuery;
    m_HeightQuery = nullptr;
    // Numbering starts over with the next mesh. LoadData turns this 0 into 1, as 0 is its failure
    // result.
    m_NextLayer = 0;
    m_Layers.clear();
    m_AvoidancePredictionTime = kDefaultPredictionTime;
    m_PathfindingIterationsPerFrame = kDefaultIterationsPerFrame;
}

void NavMeshManager::CleanupWithError(const char* reason)
{
    if (reason != nullptr)
        LogError(Format("Creating NavMesh failed: '%s'", reason));
    else
        LogError("Creating NavMesh failed");
    Cleanup();
}

// Builds the systems from the first asset's settings. The function returns nothing: a failure ends
// in Cleanup, which leaves m_Mesh null, and LoadData tests for that. An asset without tiles also
// leaves it null, but logs no error.
void NavMeshManager::InitializeNavMeshSystems(const NavMeshData* data)
{
    Cleanup();
    if (data->GetNavMeshTiles().empty())
        return;
    m_Params = data->GetNavMeshParams();
    // Half sizes of the box in which a position is mapped to the mesh. A radius of 0.5 and a
    // height of 2 search 0.5 to each side and 2 both up and down.
    m_QueryExtents = Vector3f(m_Params.walkableRadius, m_Params.walkableHeight, m_Params.walkableRadius);
    m_Mesh = dtAllocNavMesh();
    if (m_Mesh == nullptr)
        return CleanupWithError("Out of memory");
    const dtNavMeshParams params = {m_Params.tileSize, m_Params.walkableHeight, m_Params.walkableRadius,
                                    m_Params.walkableClimb, m_Params.cellSize};
    if (dtStatusFailed(m_Mesh->init(&params)))
        return CleanupWithError("Initialization");
    m_Query = dtAllocNavMeshQuery(m_Mesh, kQueryNodes);
    if (m_Query == nullptr)
        return CleanupWithError("Query allocation");
    m_HeightQuery = new HeightMeshQuery();
    // Allows 5 percent more than the baked climb: 0.4 becomes 0.42.
    m_HeightQuery->Init(m_Params.walkableClimb * 1.05f, m_Params.cellSize);
    // The scale handed to the crowd is ten agent radii, so a radius of 0.5 gives 5. Query and
    // height query must exist by now, as the crowd is bound to the height query here.
    if (!InitializeCrowdSystem(m_Params.walkableRadius * 10.0f))
        return CleanupWithError("Crowd initialization");
    InitializeCarvingSystem();
    // Obstacles may have registered before there was a mesh, so they are told once crowd and
    // carving are ready.
    for (NavMeshObstacleInfo& info : m_Obstacles)
        info.obstacle->OnNavMeshInitialize();
}

void NavMeshManager::InitializeCarvingSystem()
{
    if (m_Carving == nullptr)
        m_Carving = new NavMeshCarving(*this);
}

// Creates the crowd once and on later calls only binds it to the new mesh. Avoidance level 0 keeps
// the crowd's own parameters and serves as the base for levels 1 to 4, which replace just the
// three adaptive values: level 3 takes row 2, so 7 divisions, 2 rings and a depth of 3.
bool NavMeshManager::InitializeCrowdSystem(float scale)
{
    if (m_Crowd == nullptr)
    {
        void* memory = dtAlloc((int)sizeof(dtCrowd));
        if (memory == nullptr)
            return false;
        m_Crowd = new (memory) dtCrowd();
        if (!m_Crowd->init(4))
            return false;
        static const unsigned char kQuality[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
        const dtObstacleAvoidanceParams base = *m_Crowd->getObstacleAvoidanceParams(0);
        for (int level = 1; level <= 4; ++level)
        {
            dtObstacleAvoidanceParams params = base;
            params.adaptiveDivs = kQuality[level - 1][0];
            params.adaptiveRings = kQuality[level - 1][1];
            params.adaptiveDepth = kQuality[level - 1][2];
            m_Crowd->setObstacleAvoidanceParams(level, &params);
        }
    }
    // Applied on each bind, because both values can be set while no crowd exists and Cleanup
    // resets them in the manager alone.
    m_Crowd->setPredictionTime(m_AvoidancePredictionTime);
    m_Crowd->setMaxPathIterations(m_PathfindingIterationsPerFrame);
    return m_Crowd->setNavMesh(m_Mesh, m_HeightQuery, scale, kQueryNodes);
}

void NavMeshManager::SetAvoidancePredictionTime(float t)
{
    // Zero, negative values and NaN all become 0, since none of them passes the comparison.
    m_AvoidancePredictionTime = t > 0.0f ? t : 0.0f;
    if (m_Crowd != nullptr)
        m_Crowd->setPredictionTime(m_AvoidancePredictionTime);
}

void NavMeshManager::SetPathfindingIterationsPerFrame(int n)
{
    // A negative count is stored as 0. Without a crowd the value just waits for
    // InitializeCrowdSystem.
    m_PathfindingIterationsPerFrame = n < 0 ? 0 : n;
    if (m_Crowd != nullptr)
        m_Crowd->setMaxPathIterations(m_PathfindingIterationsPerFrame);
}

namespace
{
const char kAgentAndObstacle[] =
    "NavMeshAgent and NavMeshObstacle components are active at the same time. This can lead to errorneous behavior.";

// A component merely present on the object does not count; it must hold a registry index other
// than -1, which means it is registered now.
template<class T>
bool HasRegistered(const GameObject* go)
{
    T* other = go != nullptr ? go->QueryComponent<T>() : nullptr;
    return other != nullptr && other->RegistryIndex() != -1;
}
} // namespace

// Appends the agent and a blank write-back entry under the same index. The two arrays must stay
// parallel, because the write-back jobs get both and address them by one range. Sharing an object
// with a registered obstacle only logs a warning.
void NavMeshManager::RegisterAgent(NavMeshAgent& agent, int& index)
{
    if (HasRegistered<NavMeshObstacle>(agent.GetGameObject()))
        DebugStringToFile(kAgentAndObstacle, 0, __FILE__, __LINE__, kLogModeWarning,
                          agent.GetGameObject()->GetInstanceID());
    index = (int)m_Agents.size();
    m_Agents.push_back(&agent);
    m_WriteBackEntries.resize(m_Agents.size());
    m_WriteBackEntries.back() = NavMeshAgentWriteBackEntry();
}

void NavMeshManager::RegisterObstacle(NavMeshObstacle& obstacle, int& index)
{
    if (HasRegistered<NavMeshAgent>(obstacle.GetGameObject()))
        DebugStringToFile(kAgentAndObstacle, 0, __FILE__, __LINE__, kLogModeWarning,
                          obstacle.GetGameObject()->GetInstanceID());
    index = (int)m_Obstacles.size();
    // Both handles start at -1, meaning neither carved nor in the crowd. The next
    // UpdateNavMeshObstacles decides which one the obstacle gets.
    m_Obstacles.push_back(NavMeshObstacleInfo{&obstacle, -1, -1});
}

// Gives back the carve and crowd handles before the record is overwritten, as they are stored
// nowhere else in the manager.
void NavMeshManager::UnregisterObstacle(int& index)
{
    if (index < 0 || index >= (int)m_Obstacles.size())
        return;
    NavMeshObstacleInfo& info = m_Obstacles[(size_t)index];
    if (info.carveHandle != -1 && m_Carving != nullptr)
        m_Carving->RemoveObstacle(info.carveHandle);
    if (info.crowdHandle != -1 && m_Crowd != nullptr)
        m_Crowd->RemoveObstacle(info.crowdHandle);
    // The last record fills the gap and its obstacle learns the new index: removing 0 of three
    // moves number 2 to 0. Setting index to -1 has to come last, because when the last obstacle
    // itself is removed the line after this one writes its old index back.
    m_Obstacles[(size_t)index] = m_Obstacles.back();
    m_Obstacles[(size_t)index].obstacle->RegistryIndex() = index;
    m_Obstacles.pop_back();
    index = -1;
}

// Keeps an obstacle in one of two systems: one that carves and stands still cuts the mesh, any
// other is a crowd obstacle that agents steer around. A carving obstacle that starts to move
// therefore gives up its hole and enters the crowd, and goes back once it rests.
void NavMeshManager::UpdateNavMeshObstacles()
{
    for (NavMeshObstacleInfo& info : m_Obstacles)
    {
        NavMeshObstacle& obstacle = *info.obstacle;
        // The state is refreshed first, since the choice below rests on IsMoving.
        obstacle.UpdateState();
        if (m_Carving != nullptr)
        {
            if (obstacle.GetCarving() && !obstacle.IsMoving())
            {
                if (info.carveHandle == -1)
                    m_Carving->AddObstacle(obstacle, info.carveHandle);
            }
            else if (info.carveHandle != -1)
                m_Carving->RemoveObstacle(info.carveHandle);
        }
        if (m_Crowd == nullptr)
            continue;
        if (!obstacle.GetCarving() || obstacle.IsMoving())
        {
            // If the crowd takes no more obstacles, this one is left out for the current update
            // and the loop goes on with the next.
            if (info.crowdHandle == -1 && !m_Crowd->AddObstacle(info.crowdHandle))
                continue;
            Vector3f center, x, y, z;
            obstacle.GetWorldCenterAndAxes(center, x, y, z);
            const Vector3f extents = obstacle.GetWorldExtents();
            // Sent on each update, not only when the obstacle is added, so the crowd follows its
            // position, velocity and shape.
            m_Crowd->SetObstaclePositionAndVelocity(info.crowdHandle, center.GetPtr(), obstacle.GetVelocity().GetPtr());
            if (obstacle.GetShape() == NavMeshObstacle::kBox)
                m_Crowd->SetObstacleBox(info.crowdHandle, extents.GetPtr(), x.GetPtr(), y.GetPtr(), z.GetPtr());
            else
                m_Crowd->SetObstacleCylinder(info.crowdHandle, extents.GetPtr(), x.GetPtr(), y.GetPtr(), z.GetPtr());
        }
        else if (info.crowdHandle != -1)
            m_Crowd->RemoveObstacle(info.crowdHandle);
    }
}

// Removes by swapping in the last agent, and does the same in the write-back entries so that both
// arrays stay parallel.
void NavMeshManager::UnregisterAgent(int& index)
{
    if (index < 0 || index >= (int)m_Agents.size())
        return;
    NavMeshAgent* last = m_Agents.back();
    m_Agents[(size_t)index] = last;
    last->RegistryIndex() = index;
    m_Agents.pop_back();
    // m_Agents is already one shorter, so size + 1 is the old count. With five agents and index 1,
    // entry 4 moves to 1 and both arrays end with four elements.
    m_WriteBackEntries.resize(m_Agents.size() + 1);
    m_WriteBackEntries[(size_t)index] = m_WriteBackEntries.back();
    m_WriteBackEntries.pop_back();
    index = -1;
}

// Replaces the whole content of a path with a copy of the polygons given. A count of 0 or less
// leaves no polygons, but source, target and status are still written.
void NavMeshManager::SetPathPolygons(NavMeshPath& path, const dtPolyRef* polys, int count, const Vector3f& source,
                                     const Vector3f& target, int status)
{
    path.m_Polygons.clear();
    if (count > 0)
    {
        path.ReservePolygons(count);
        path.m_Polygons.resize_uninitialized((size_t)count);
        memcpy(path.m_Polygons.data(), polys, sizeof(dtPolyRef) * (size_t)count);
    }
    path.m_Source = source;
    path.m_Target = target;
    path.m_Status = status;
}

namespace
{
// Splits one write-back pass into ranges, one per job. It lives on the stack of
// WriteBackAgentTransforms, so that method may not return before its fence is synced.
struct WriteBackJobs
{
    NavMeshAgentWriteBack pass;
    int begin[DT_CROWD_MAX_JOBS];
    int count[DT_CROWD_MAX_JOBS];
};

void WriteBackJob(void* data, unsigned job)
{
    const WriteBackJobs& jobs = *static_cast<const WriteBackJobs*>(data);
    // The end is exclusive: a begin of 4 with a count of 3 covers agents 4, 5 and 6.
    NavMeshAgent::WriteBackRange(jobs.pass, jobs.begin[job], jobs.begin[job] + jobs.count[job]);
}
} // namespace

void NavMeshManager::UpdateCrowdSystem()
{
    const float dt = GetNavMeshDeltaTime();
    // Written as a negated comparison so that NaN is refused along with zero and negative steps. A
    // paused game thus neither steps the crowd nor writes transforms.
    if (!(dt > 0.0f) || m_Agents.empty() || m_Crowd == nullptr)
        return;
    m_Crowd->update(dt, nullptr, 0);
    // Must follow the crowd update, as it carries the new agent states over to the transforms.
    WriteBackAgentTransforms(dt);
}

// Works in two phases: jobs write the agents' transforms and gather a change mask for each, then
// this thread sends the change messages. Keeping the messages out of the jobs lets receivers run
// arbitrary code, such as destroying objects or changing the registry, with no job running.
void NavMeshManager::WriteBackAgentTransforms(float dt)
{
    if (m_Crowd == nullptr)
        return;
    // The agents' own moves are no outside change to them. The jobs only read the list, which nothing
    // changes meanwhile; the messages go out from the transforms gathered, through buffers taken from the
    // manager for this pass, so a receiver that starts another pass gets buffers of its own.
    const int n = (int)m_Agents.size();
    std::vector<Transform*> transforms;
    std::vector<int> masks, transformIDs;
    transforms.swap(m_WriteBackTransforms);
    masks.swap(m_WriteBackMasks);
    transformIDs.swap(m_WriteBackTransformIDs);
    transforms.resize((size_t)n);
    masks.resize((size_t)n);
    transformIDs.resize((size_t)n);
    // Brings the entries back to one per agent before the jobs get raw pointers to them.
    m_WriteBackEntries.resize((size_t)n);
    WriteBackJobs jobs;
    jobs.pass.crowd = m_Crowd;
    jobs.pass.dt = dt;
    jobs.pass.agents = m_Agents.data();
    jobs.pass.entries = m_WriteBackEntries.data();
    // True only if no object was destroyed since the count taken after the last pass's jobs. Any
    // destruction since then could have left an entry with a dead pointer.
    jobs.pass.trusted = Object::GetDestroyedCount() == m_WriteBackDestroyedCount;
    jobs.pass.transforms = transforms.data();
    jobs.pass.masks = masks.data();
    jobs.pass.transformIDs = transformIDs.data();
    const int count = CalculateWriteBackJobCount(n);
    PrepareJobSizes(n, count, jobs.count);
    // Turns the job sizes into start positions by a running sum: sizes 4, 3 and 3 give starts 0, 4
    // and 7.
    for (int i = 0, at = 0; i < count; at += jobs.count[i++])
        jobs.begin[i] = at;
    JobFence fence;
    ScheduleJobForEachInternal(fence, &WriteBackJob, &jobs, (unsigned)count, nullptr);
    SyncFence(fence);
    // Every entry now holds a live transform of its agent's object.
    m_WriteBackDestroyedCount = Object::GetDestroyedCount();
    MessageHandler* handler = GameObject::GetMessageHandlerPtr();
    // Switches the transform message off for the agent class alone; other receivers still get it.
    // The code up to the matching call below must not return early, or agents would stay deaf to
    // real outside moves.
    if (handler != nullptr)
        handler->SetMessageEnabled(NavMeshAgent::GetClassIDStatic(), kTransformChanged.messageID, false);
    // A receiver may destroy another agent's object: once anything was destroyed, each transform still
    // to be told is looked up again by its instance ID.
    const uint32_t destroyed = Object::GetDestroyedCount();
    bool lookUp = false;
    for (int i = 0; i < n; ++i)
    {
        // A receiver may change the registry too: the entries ahead are fetched only while it stands.
        if (i + kWriteBackFetchDistance < n && m_WriteBackEntries.size() == (size_t)n)
        {
            const NavMeshAgentWriteBackEntry& e = m_WriteBackEntries[(size_t)(i + kWriteBackFetchDistance)];
            FetchAhead<64>(transforms[(size_t)(i + kWriteBackFetchDistance)]);
            // The record and, for a transform of its own (the usual agent's), the arrays after it.
            FetchAhead<192>(e.hierarchy);
            FetchAhead<64>(e.gameObject);
            FetchAhead<32>(e.components);
        }
        Transform* t = transforms[(size_t)i];
        // A mask of 0 means there is no change to report for this agent.
        if (masks[(size_t)i] == 0 || t == nullptr)
            continue;
        // Once set, the flag stays set for the rest of the loop. The ID lookup is thus paid for
        // only after a receiver has destroyed something, and a transform whose ID no longer leads
        // to the same pointer is skipped.
        lookUp = lookUp || Object::GetDestroyedCount() != destroyed;
        if (lookUp && Object::IDToPointer(transformIDs[(size_t)i]) != t)
            continue;
        t->SendTransformChanged(masks[(size_t)i]);
    }
    if (handler != nullptr)
        handler->SetMessageEnabled(NavMeshAgent::GetClassIDStatic(), kTransformChanged.messageID, true);
    // Hands the buffers back so that the next pass need not allocate. The members are empty unless
    // a nested pass has returned its own buffers meanwhile; then the larger set is kept.
    if (m_WriteBackTransforms.capacity() < transforms.capacity())
    {
        m_WriteBackTransforms.swap(transforms);
        m_WriteBackMasks.swap(masks);
        m_WriteBackTransformIDs.swap(transformIDs);
    }
}

bool NavMeshManager::CompareNavMeshParams(const NavMeshParams& a, const NavMeshParams& b)
{
    const float tolerance = 1e-5f;
    return std::fabs(a.tileSize - b.tileSize) <= tolerance && std::fabs(a.walkableHeight - b.walkableHeight) <= tolerance &&
           std::fabs(a.walkableRadius - b.walkableRadius) <= tolerance &&
           std::fabs(a.walkableClimb - b.walkableClimb) <= tolerance;
}

bool NavMeshManager::TileDataConforms(const NavMeshData* data) const
{
    return CompareNavMeshParams(m_Params, data->GetNavMeshParams());
}

// Returns the number of the new layer, from 1 upwards, or 0 on failure. The first asset creates
// the mesh; further ones must match its settings, because all layers share one mesh.
int NavMeshManager::LoadData(const NavMeshData* data)
{
    if (data == nullptr)
        return 0;
    if (m_Mesh != nullptr && !TileDataConforms(data))
    {
        LogError("Loading additional NavMesh failed. NavMeshes must be baked using identical bake settings.");
        return 0;
    }
    if (m_Mesh == nullptr)
    {
        InitializeNavMeshSystems(data);
        if (m_Mesh == nullptr)
            return 0;
    }
    if (m_NextLayer == 0)
        m_NextLayer = 1;
    // The number is used up even if the load fails, so it never names two loads while the mesh
    // lives.
    const int layer = m_NextLayer++;
    if (!LoadDataInternal(data, layer))
    {
        // A mesh just created for this asset goes again, while a mesh with other layers stays as
        // it was.
        if (m_Layers.empty())
            Cleanup();
        return 0;
    }
    // By index: an agent joining the crowd never registers or unregisters agents.
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->OnNavMeshAdded();
    return layer;
}

// Adds tiles, height data and baked links under one layer number and records what UnloadData has
// to take out. The record enters m_Layers only at the end, so a failed load leaves no half-filled
// layer.
bool NavMeshManager::LoadDataInternal(const NavMeshData* data, int layer)
{
    LayerData record;
    record.data = data;
    const std::vector<NavMeshTileData>& tiles = data->GetNavMeshTiles();
    for (size_t i = 0; i < tiles.size(); ++i)
    {
        const dynamic_array<uint8_t>& bytes = tiles[i].m_MeshData;
        // Empty entries are skipped, so positions in the record need not match indices in the
        // asset.
        if (bytes.empty())
            continue;
        dtTileRef ref = 0;
        // With flags 0 the mesh does not own the bytes: it reads them where they lie in the asset.
        // Carved copies, in contrast, are added with DT_TILE_FREE_DATA.
        const dtStatus status = m_Mesh->addTile(bytes.data(), (int)bytes.size(), 0, layer, &ref);
        if (dtStatusFailed(status))
        {
            if (dtStatusDetail(status, NAV_STATUS_WRONG_MAGIC) || dtStatusDetail(status, NAV_STATUS_WRONG_VERSION))
                LogError("Loading NavMesh failed - wrong format. Please rebake the NavMesh.");
            else if (dtStatusDetail(status, NAV_STATUS_OUT_OF_MEMORY))
                LogError("Loading NavMesh failed - out of memory.");
            else
                LogError(Format("Loading NavMesh tile #%i failed. Error code: %x", (int)i, (unsigned)status));
            // No tile may keep pointing into an asset whose layer is gone.
            for (const TilePosition& position : record.tiles)
                m_Mesh->removeTile(m_Mesh->getTileRefAt(layer, position.x, position.y), nullptr, nullptr);
            return false;
        }
        const dtMeshTile* tile = m_Mesh->getTileByRef(ref);
        // The grid position is stored, not the tile reference, because carving replaces tiles and
        // the reference of a replaced tile no longer fits. UnloadData looks the current one up.
        record.tiles.push_back(TilePosition{tile->header->x, tile->header->y});
    }
    if (m_HeightQuery != nullptr)
        m_HeightQuery->AddHeightData(layer, &data->GetHeightMeshes(), &data->GetHeightmaps(), data->GetName(),
                                     data->GetInstanceID());
    for (const AutoOffMeshLinkData& link : data->GetOffMeshLinks())
    {
        dtOffMeshConnectionParams params = {};
        params.startPos[0] = link.m_Start.x;
        params.startPos[1] = link.m_Start.y;
        params.startPos[2] = link.m_Start.z;
        params.endPos[0] = link.m_End.x;
        params.endPos[1] = link.m_End.y;
        params.endPos[2] = link.m_End.z;
        params.radius = link.m_Radius;
        params.costModifier = -1.0f;
        params.direction = link.m_LinkDirection;
        // One bit per area: area 5 gives 32. An area of 32 or more gets no flag, as shifting a
        // 32-bit value that far is undefined.
        params.flags = link.m_Area < 32 ? 1u << link.m_Area : 0u;
        params.area = link.m_Area;
        params.linkType = link.m_LinkType;
        // Baked links have no component behind them. Update skips user ID 0 and so does not try to
        // reattach agents crossing them.
        params.userId = 0;
        const dtPolyRef ref = m_Mesh->addOffMeshConnection(&params);
        // A connection that could not be added is left out of the record, so unloading does not
        // touch it.
        if (ref != 0)
            record.links.push_back(ref);
    }
    m_Layers[layer] = std::move(record);
    // Its tiles are the asset's own: obstacles standing over them cut them at the next pass.
    if (m_Carving != nullptr)
        m_Carving->SetDirtyLayer(layer);
    return true;
}

// Takes a layer out in full; an unknown number does nothing.
void NavMeshManager::UnloadData(int layer)
{
    std::map<int, LayerData>::iterator found = m_Layers.find(layer);
    if (found == m_Layers.end())
        return;
    // Waits for and applies a running pass first: its jobs read this layer's stored bytes, and its
    // results would otherwise bring back tiles after the layer has gone.
    UpdateCarvingResults();
    if (m_HeightQuery != nullptr)
        m_HeightQuery->RemoveHeightData(layer);
    for (const TilePosition& position : found->second.tiles)
    {
        const dtTileRef ref = m_Mesh->getTileRefAt(layer, position.x, position.y);
        // There may be no tile here any more, since carving can remove one without putting another
        // in its place.
        if (ref != 0)
            m_Mesh->removeTile(ref, nullptr, nullptr);
    }
    for (dtPolyRef link : found->second.links)
        m_Mesh->removeOffMeshConnection(link);
    m_Layers.erase(found);
    // Without layers there is nothing to query, so the mesh goes too and the next load may use
    // other bake settings.
    if (m_Layers.empty())
        Cleanup();
}

// An asset can be loaded as several layers. Their numbers are collected first, because UnloadData
// erases from m_Layers and would break the iteration.
void NavMeshManager::PurgeData(const NavMeshData* data)
{
    std::vector<int> layers;
    for (const auto& entry : m_Layers)
        if (entry.second.data == data)
            layers.push_back(entry.first);
    for (int layer : layers)
        UnloadData(layer);
    m_SceneRegistry.RemoveData(data);
}

void NavMeshManager::LoadNavMeshData(int scene, const NavMeshData* data)
{
    if (data == nullptr)
        return;
    // Scenes sharing an asset share its layer: it is loaded for the first scene only, and later
    // ones just add a pair to the registry.
    if (!m_SceneRegistry.Lists(data))
        LoadData(data);
    m_SceneRegistry.Add(scene, data);
}

// The scene's assets are read out before its pairs are removed, and tested afterwards, when the
// registry shows only other users. An asset two scenes share stays loaded until the second one
// goes. If one appears twice in the list, the second purge finds no layer and does nothing.
void NavMeshManager::UnloadNavMeshData(int scene)
{
    std::vector<const NavMeshData*> assets;
    m_SceneRegistry.GetData(assets, scene);
    m_SceneRegistry.RemoveScene(scene);
    for (const NavMeshData* data : assets)
        if (!m_SceneRegistry.Lists(data))
            PurgeData(data);
}

// Counts through the layers in ascending order of their numbers, so i is a position, not a layer
// number. With layers 1 and 3 loaded, i = 1 means layer 3; past the end the result is 0.
int NavMeshManager::GetNavMeshDataInstanceID(int i) const
{
    for (const auto& entry : m_Layers)
        if (i-- == 0)
            return entry.second.data != nullptr ? entry.second.data->GetInstanceID() : 0;
    return 0;
}

// --- tile operations ---

void NavMeshManager::AddTile(unsigned char* data, int size, int layer)
{
    // Takes ownership of data in either case: the mesh frees it with the tile, or it is freed here
    // when there is no mesh or the tile is refused. The caller must not touch it afterwards.
    if (m_Mesh == nullptr || dtStatusFailed(m_Mesh->addTile(data, size, DT_TILE_FREE_DATA, layer, nullptr)))
        dtFree(data);
}

void NavMeshManager::RemoveTileAt(int layer, int x, int y)
{
    if (m_Mesh == nullptr)
        return;
    const dtTileRef ref = m_Mesh->getTileRefAt(layer, x, y);
    if (ref != 0)
        m_Mesh->removeTile(ref, nullptr, nullptr);
}

// Finds a tile by reading the grid position from the headers of the stored bytes, one after
// another. The result points into the asset. Carve jobs call this, which is one reason UnloadData
// finishes them before it erases a layer.
const NavMeshTileData* NavMeshManager::GetSourceTileDataAt(int layer, int x, int y) const
{
    std::map<int, LayerData>::const_iterator found = m_Layers.find(layer);
    if (found == m_Layers.end() || found->second.data == nullptr)
        return nullptr;
    for (const NavMeshTileData& tile : found->second.data->GetNavMeshTiles())
    {
        if (tile.m_MeshData.size() < sizeof(dtTileHeader))
            continue;
        const dtTileHeader* header = reinterpret_cast<const dtTileHeader*>(tile.m_MeshData.data());
        if (header->x == x && header->y == y)
            return &tile;
    }
    return nullptr;
}

// Puts the asset's own tile back in place of a carved copy, again with flags 0 so that the mesh
// does not free the asset's bytes.
void NavMeshManager::RestoreTileAt(int layer, int x, int y)
{
    const NavMeshTileData* stored = GetSourceTileDataAt(layer, x, y);
    if (stored == nullptr || stored->m_MeshData.empty() || m_Mesh == nullptr)
        return;
    const dtMeshTile* current = m_Mesh->getTileAt(layer, x, y);
    // Equal data pointers mean the uncarved tile is already in the mesh. Leaving it alone avoids a
    // needless rebuild and keeps references to it valid.
    if (current != nullptr && current->data == stored->m_MeshData.data())
        return;
    RemoveTileAt(layer, x, y);
    m_Mesh->addTile(stored->m_MeshData.data(), (int)stored->m_MeshData.size(), 0, layer, nullptr);
}

// Reports the tiles as the asset stores them, not as they are in the mesh, so a tile that carving
// removed is still listed and can come back. New locations are added after those already in out.
void NavMeshManager::GetSourceTileDataBounds(dynamic_array<TileLocation>& out) const
{
    size_t total = out.size();
    for (const auto& entry : m_Layers)
        total += entry.second.data->GetNavMeshTiles().size();
    out.reserve(total);
    for (const auto& entry : m_Layers)
        for (const NavMeshTileData& tile : entry.second.data->GetNavMeshTiles())
        {
            // An empty entry (or one too short for a header) has no bounds to report.
            if (tile.m_MeshData.size() < sizeof(dtTileHeader))
                continue;
            const dtTileHeader* header = reinterpret_cast<const dtTileHeader*>(tile.m_MeshData.data());
            TileLocation location;
            location.bmin = Vector3f(header->bmin[0], header->bmin[1], header->bmin[2]);
            location.bmax = Vector3f(header->bmax[0], header->bmax[1], header->bmax[2]);
            location.x = header->x;
            location.y = header->y;
            location.layer = entry.first;
            out.push_back(location);
        }
}

// --- queries ---

bool NavMeshManager::MapPosition(dtPolyRef* ref, Vector3f* mapped, const Vector3f& point, const Vector3f& extents,
                                 const dtQueryFilter& filter) const
{
    if (m_Query == nullptr)
        return false;
    dtPolyRef found = 0;
    float nearest[3] = {point.x, point.y, point.z};
    const float center[3] = {point.x, point.y, point.z};
    const float half[3] = {extents.x, extents.y, extents.z};
    m_Query->findNearestPoly(center, half, &filter, &found, nearest);
    // A reference of 0 means no polygon passed the filter inside the box. ref and mapped are
    // written only after this test.
    if (found == 0)
        return false;
    *ref = found;
    *mapped = Vector3f(nearest[0], nearest[1], nearest[2]);
    return true;
}

// Returns true when something blocks the way and false when the target is reached, but also when
// the source is off the mesh or the query fails. In those two cases the hit holds infinities.
bool NavMeshManager::Raycast(NavMeshHit* hit, const Vector3f& source, const Vector3f& target,
                             const dtQueryFilter& filter) const
{
    dtPolyRef start = 0;
    Vector3f mapped;
    if (!MapPosition(&start, &mapped, source, m_QueryExtents, filter))
    {
        InvalidateNavMeshHit(hit);
        return false;
    }
    dtRaycastResult result = {};
    const float from[3] = {mapped.x, mapped.y, mapped.z};
    const float to[3] = {target.x, target.y, target.z};
    if (dtStatusFailed(m_Query->raycast(start, from, to, &filter, &result, nullptr, nullptr, 0)))
    {
        InvalidateNavMeshHit(hit);
        return false;
    }
    // A value of 1 or more means the ray arrived, so it is limited to 1 to keep the position from
    // passing the target. From x 0 to x 8 a value of 0.25 stops at 2.
    const float t = result.t < 1.0f ? result.t : 1.0f;
    Vector3f position = mapped * (1.0f - t) + target * t;
    float height = 0.0f;
    float p[3] = {position.x, position.y, position.z};
    // The straight line between the ends ignores the ground. The polygon's height replaces y
    // first, then the height query refines it.
    if (dtStatusSucceed(m_Query->getPolyHeight(result.lastRef, p, &height)))
        p[1] = height;
    if (m_HeightQuery != nullptr)
        m_HeightQuery->SetPositionHeight(p);
    position = Vector3f(p[0], p[1], p[2]);
    hit->position = position;
    hit->normal = Vector3f(result.hitNormalX, 0.0f, result.hitNormalZ);
    // Measured from the position the caller gave, not from its mapped point, so it includes the
    // offset between the two.
    hit->distance = Magnitude(position - source);
    hit->mask = result.hitRef != 0 ? (int32_t)m_Mesh->getPolyFlags(result.hitRef) : 0;
    hit->hit = t < 1.0f ? 1 : 0;
    return t < 1.0f;
}

// Finds the nearest edge of the mesh around the source. Here the distance counts from the mapped
// point, unlike in Raycast, and a successful query always reports a hit.
bool NavMeshManager::DistanceToEdge(NavMeshHit* hit, const Vector3f& source, const dtQueryFilter& filter) const
{
    dtPolyRef start = 0;
    Vector3f mapped;
    if (!MapPosition(&start, &mapped, source, m_QueryExtents, filter))
    {
        InvalidateNavMeshHit(hit);
        return false;
    }
    const float center[3] = {mapped.x, mapped.y, mapped.z};
    float distance = 0.0f, position[3] = {0, 0, 0}, normal[3] = {0, 0, 0};
    uint32_t flags = 0;
    if (dtStatusFailed(m_Query->findDistanceToWall(start, center, &filter, &distance, position, normal, &flags)))
    {
        InvalidateNavMeshHit(hit);
        return false;
    }
    hit->position = Vector3f(position[0], position[1], position[2]);
    hit->normal = Vector3f(normal[0], normal[1], normal[2]);
    hit->distance = distance;
    hit->mask = (int32_t)flags;
    hit->hit = 1;
    return true;
}

// Finds the nearest point on the mesh within maxDistance, searching a box first and then checking
// the true distance.
bool NavMeshManager::SamplePosition(NavMeshHit* hit, const Vector3f& source, const dtQueryFilter& filter,
                                    float maxDistance) const
{
    dtPolyRef ref = 0;
    Vector3f mapped;
    if (!MapPosition(&ref, &mapped, source, Vector3f(maxDistance, maxDistance, maxDistance), filter))
    {
        InvalidateNavMeshHit(hit);
        return false;
    }
    const float distance = Magnitude(mapped - source);
    // The box reaches further at its corners than the sphere: with a maximum of 1, a point offset
    // by (1,1,0) lies in the box but 1.41 away, and is refused. The negated form refuses NaN as
    // well.
    if (!(distance <= maxDistance))
    {
        InvalidateNavMeshHit(hit);
        return false;
    }
    float p[3] = {mapped.x, mapped.y, mapped.z};
    // The height is refined after the distance was taken, so hit->distance belongs to the
    // unrefined point.
    if (m_HeightQuery != nullptr)
        m_HeightQuery->SetPositionHeight(p);
    hit->position = Vector3f(p[0], p[1], p[2]);
    hit->normal = Vector3f(0, 0, 0);
    hit->distance = distance;
    hit->mask = (int32_t)m_Mesh->getPolyFlags(ref);
    hit->hit = 1;
    return true;
}

// Returns the number of polygons, or 0 without a path. If an input is bad or an end cannot be
// mapped, the path object is left as it was; after a failed search it is marked invalid instead.
int NavMeshManager::CalculatePolygonPath(NavMeshPath* path, const Vector3f& source, const Vector3f& target,
                                         const dtQueryFilter& filter)
{
    if (m_Query == nullptr || path == nullptr || !AllFinite(source) || !AllFinite(target))
        return 0;
    dtPolyRef endRef = 0, startRef = 0;
    Vector3f endPos, startPos;
    if (!MapPosition(&endRef, &endPos, target, m_QueryExtents, filter) ||
        !MapPosition(&startRef, &startPos, source, m_QueryExtents, filter))
        return 0;
    const float from[3] = {startPos.x, startPos.y, startPos.z};
    const float to[3] = {endPos.x, endPos.y, endPos.z};
    // The sliced search is run to its end in one call here, with an iteration limit far above the
    // per-frame budget of the crowd.
    m_Query->initSlicedFindPath(startRef, endRef, from, to, &filter);
    m_Query->updateSlicedFindPath(kPathIterations, nullptr);
    int count = 0;
    dtStatus status = m_Query->finalizeSlicedFindPath(&count);
    path->ReservePolygons(count);
    path->m_Polygons.clear();
    if (dtStatusSucceed(status) && count > 0)
    {
        path->m_Polygons.resize_uninitialized((size_t)count);
        int copied = 0;
        const dtStatus copy = m_Query->getPath(path->m_Polygons.data(), &copied, count);
        if (dtStatusFailed(copy))
            status = copy;
        // Cuts the array to what was really copied, so that no uninitialised element stays in the
        // path.
        path->m_Polygons.resize_uninitialized((size_t)(copied > 0 ? copied : 0));
        count = copied;
    }
    // Records the state of the mesh the path was found on; the stamp is written for failed
    // searches too.
    path->m_TimeStamp = m_Mesh->getChangeStamp();
    path->m_Source = startPos;
    path->m_Target = endPos;
    if (dtStatusFailed(status) || count == 0)
    {
        path->m_Status = NavMeshPath::kPathInvalid;
        return 0;
    }
    if (dtStatusDetail(status, NAV_STATUS_PARTIAL_RESULT))
    {
        float closest[3];
        // A partial path ends short of the target. Its target becomes the point of the last
        // polygon closest to the one wanted, so that corners are computed towards a place the path
        // does reach.
        if (dtStatusFailed(m_Query->closestPointOnPoly(path->m_Polygons[count - 1], to, closest)))
        {
            path->m_Status = NavMeshPath::kPathInvalid;
            return 0;
        }
        path->m_Target = Vector3f(closest[0], closest[1], closest[2]);
        path->m_Status = NavMeshPath::kPathPartial;
    }
    else
        path->m_Status = NavMeshPath::kPathComplete;
    return count;
}

// Turns a polygon path into the points to walk through. At least two must fit, for start and end.
int NavMeshManager::CalculatePathCorners(Vector3f* corners, int maximum, const NavMeshPath& path) const
{
    if (m_Query == nullptr || corners == nullptr || maximum < 2 || path.GetPolygonCount() == 0)
        return 0;
    const Vector3f& s = path.GetSourcePosition();
    const Vector3f& t = path.GetTargetPosition();
    const float from[3] = {s.x, s.y, s.z};
    const float to[3] = {t.x, t.y, t.z};
    int count = 0;
    // The corner array is handed over as plain floats from its first x on, which relies on
    // Vector3f being three floats without padding.
    const dtStatus status = m_Query->findStraightPath(from, to, path.GetPolygonPath(), path.GetPolygonCount(),
                                                      &corners[0].x, nullptr, nullptr, &count, maximum);
    return dtStatusFailed(status) ? 0 : count;
}

// Writes the mesh as it is now, with the holes of carving. Vertices are not shared between
// polygons, and areas holds one value per triangle, so it has a third of the length of indices.
void NavMeshManager::Triangulate(Triangulation& out) const
{
    out.areas.clear();
    out.indices.clear();
    out.vertices.clear();
    if (m_Mesh == nullptr || m_Query == nullptr)
        return;
    // Every slot of the pool: after removals, occupied slots can lie beyond the count in use.
    for (int i = 0; i < m_Mesh->getMaxTiles(); ++i)
    {
        const dtMeshTile* tile = m_Mesh->getTile(i);
        if (tile->header == nullptr)
            continue;
        const dtPolyRef base = m_Mesh->getPolyRefBase(tile);
        for (int p = 0; p < tile->header->polyCount; ++p)
        {
            const dtPoly& poly = tile->polys[p];
            // Polygons with fewer than three vertices span no surface and give no triangle.
            if (poly.vertCount < 3)
                continue;
            // A polygon's reference is its tile's base with the polygon index in the low bits.
            const dtPolyRef ref = base | (dtPolyRef)p;
            const int first = (int)out.vertices.size();
            for (int v = 0; v < poly.vertCount; ++v)
            {
                const float* vert = &tile->verts[poly.verts[v] * 3];
                float height = vert[1];
                m_Query->getPolyHeight(ref, vert, &height);
                out.vertices.push_back(Vector3f(vert[0], height, vert[2]));
            }
            // Splits the polygon into a fan around its first vertex: five vertices starting at 10
            // give (10,11,12), (10,12,13) and (10,13,14).
            for (int k = 2; k < poly.vertCount; ++k)
            {
                out.indices.push_back(first);
                out.indices.push_back(first + k - 1);
                out.indices.push_back(first + k);
                out.areas.push_back(poly.area);
            }
        }
    }
}

void NavMeshManager::UpdateAllNavMeshAgentCosts(int area, float cost)
{
    if (m_Crowd != nullptr)
        m_Crowd->UpdateFilterCost(area, cost);
}

// The order matters: waiting carve results go into the mesh first, then links rebuild their
// connections on the new tiles, and the crowd moves last on a mesh that is up to date.
void NavMeshManager::Update()
{
    if (m_Query == nullptr)
        return;
    UpdateCarvingResults();
    // Agents crossing a link keep crossing it when the link rebuilds its connection.
    struct AgentLinkState
    {
        size_t agent;
        uint32_t userId;
    };
    // A rebuilt connection gets a new reference, but its user ID, the instance ID of the link,
    // stays. So the ID is noted before the rebuild and led back to a reference after it.
    std::vector<AgentLinkState> crossing;
    for (size_t i = 0; i < m_Agents.size(); ++i)
    {
        const dtPolyRef ref = m_Agents[i]->GetInternalAnimationPolyRef();
        uint32_t userId = 0;
        if (ref != 0 && m_Mesh != nullptr && dtStatusSucceed(m_Mesh->getOffMeshConnectionUserId(ref, &userId)) &&
            userId != 0)
            crossing.push_back(AgentLinkState{i, userId});
    }
    UpdateOffMeshLinks();
    for (const AgentLinkState& state : crossing)
    {
        Object* object = Object::IDToPointer((int)state.userId);
        // The ID may no longer lead to an object, or lead to one that is not a link, so the type
        // is checked before the cast.
        if (object == nullptr || !object->IsDerivedFrom(OffMeshLink::GetClassIDStatic()) || state.agent >= m_Agents.size())
            continue;
        const dtPolyRef ref = static_cast<OffMeshLink*>(object)->GetConnection();
        // If the link has no connection after the rebuild, the agent keeps the reference it had.
        if (ref != 0)
            m_Agents[state.agent]->SetInternalAnimationPolyRef(ref);
    }
    UpdateCrowdSystem();
}

void NavMeshManager::UpdateOffMeshLinks()
{
    const bool playing = IsWorldPlaying();
    // By index: a link's rebuild never registers or unregisters links.
    for (size_t i = 0; i < m_Links.size(); ++i)
    {
        // While playing only the check for moved ends runs; otherwise the positions are updated
        // without that restriction.
        if (playing)
            m_Links[i]->UpdateMovedPositions();
        else
            m_Links[i]->UpdatePositions();
    }
}

void NavMeshManager::RegisterOffMeshLink(OffMeshLink& link, int& index)
{
    index = (int)m_Links.size();
    m_Links.push_back(&link);
}

// Same swap removal as for agents: the last link takes the free index and is told so, and index
// becomes -1 at the end.
void NavMeshManager::UnregisterOffMeshLink(int& index)
{
    if (index < 0 || index >= (int)m_Links.size())
        return;
    OffMeshLink* last = m_Links.back();
    m_Links[(size_t)index] = last;
    last->RegistryIndex() = index;
    m_Links.pop_back();
    index = -1;
}

// Adds a connection for a link component, with the radius from the bake settings. Returns 0
// without a mesh, the same value that stands for no connection elsewhere.
dtPolyRef NavMeshManager::AddOffMeshConnection(const Vector3f& start, const Vector3f& end, int userId, bool bidirectional,
                                               uint8_t area)
{
    if (m_Mesh == nullptr)
        return 0;
    dtOffMeshConnectionParams params = {};
    params.startPos[0] = start.x;
    params.startPos[1] = start.y;
    params.startPos[2] = start.z;
    params.endPos[0] = end.x;
    params.endPos[1] = end.y;
    params.endPos[2] = end.z;
    params.radius = m_Params.walkableRadius;
    params.costModifier = -1.0f;
    params.direction = bidirectional ? 1 : 0;
    params.flags = area < 32 ? 1u << area : 0u;
    params.area = area;
    params.linkType = 0;
    // The cast keeps the bits, so Update gets a negative instance ID back unchanged: -7 is stored
    // as 4294967289 and cast to int gives -7 again.
    params.userId = (uint32_t)userId;
    return m_Mesh->addOffMeshConnection(&params);
}

void NavMeshManager::RemoveOffMeshConnection(dtPolyRef ref)
{
    if (m_Mesh != nullptr)
        m_Mesh->removeOffMeshConnection(ref);
}

// Returns false for an unknown reference or without a mesh, and then leaves the three outputs
// unwritten.
bool NavMeshManager::GetOffMeshConnection(dtPolyRef ref, Vector3f* start, Vector3f* end, float* radius) const
{
    const dtOffMeshConnection* connection = m_Mesh != nullptr ? m_Mesh->getOffMeshConnection(ref) : nullptr;
    if (connection == nullptr)
        return false;
    const float* a = connection->endPoints[0].pos;
    const float* b = connection->endPoints[1].pos;
    *start = Vector3f(a[0], a[1], a[2]);
    *end = Vector3f(b[0], b[1], b[2]);
    *radius = connection->radius;
    return true;
}

void NavMeshManager::SetOffMeshConnectionCostOverride(dtPolyRef ref, float cost)
{
    if (m_Mesh != nullptr)
        m_Mesh->setOffMeshConnectionCostModifier(ref, cost);
}

// Flags of 0 mean inactive. Switching on derives the bit from the connection's area again, so the
// old flags need not be saved, and a connection already in the wanted state is not touched.
void NavMeshManager::SetOffMeshConnectionActive(dtPolyRef ref, bool active)
{
    const dtOffMeshConnection* connection = m_Mesh != nullptr ? m_Mesh->getOffMeshConnection(ref) : nullptr;
    if (connection == nullptr)
        return;
    if (connection->flags != 0 && !active)
        m_Mesh->setOffMeshConnectionFlags(ref, 0);
    else if (connection->flags == 0 && active)
        m_Mesh->setOffMeshConnectionFlags(ref, connection->area < 32 ? 1u << connection->area : 0u);
}

bool NavMeshManager::IsOffMeshConnectionOccupied(dtPolyRef ref) const
{
    return m_Crowd != nullptr && ref != 0 && m_Crowd->IsRefOccupied(ref);
}

// Obstacles come first, because they add and remove the carve slots that the pass started next
// works from.
void NavMeshManager::UpdatePostScript()
{
    UpdateNavMeshObstacles();
    UpdateCarving();
}

void NavMeshManager::UpdateCarving()
{
    if (m_Carving == nullptr)
        return;
    m_Carving->PrepareCarving();
    m_Carving->Carve();
    // While playing, the jobs run on and the next Update collects them, so the frame does not
    // wait. Otherwise the results are applied at once and the mesh shows them without another
    // update.
    if (!IsWorldPlaying())
        m_Carving->ApplyCarveResults();
}

void NavMeshManager::UpdateCarvingResults()
{
    if (m_Carving != nullptr)
        m_Carving->ApplyCarveResults();
}
