/*
 * Simulates a crowd of agents walking over a navigation mesh. Agents and obstacles live in slot
 * arrays with free lists; callers add them and set destinations. update then runs fixed phases:
 * path repair, path searches within an iteration budget, neighbour search, steering, avoidance,
 * integration, overlap removal, corridor movement and off-mesh links. Some phases run as jobs over
 * ranges of the active list and are waited for; the others run on the calling thread, among them
 * those that change the shared path queue, grid and link set. Call init first, then setNavMesh;
 * without a query update returns at once.
 */
#include "Runtime/Navigation/Crowd.h"

#include <algorithm>
#include <float.h>
#include <math.h>
#include <new>
#include <string.h>

#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Navigation/HeightMeshQuery.h"
#include "Runtime/Navigation/NavMeshAlloc.h"
#include "Runtime/Navigation/NavMeshGeometry.h"
#include "Runtime/Navigation/ObstacleShapes.h"

namespace
{
const int kCorridorChunk = 32;
const int kPathQueueNodes = 4096;
const int kMaxCrowdQueryNodes = 512;
const int kJobQueryNodes = 500;
const int kMaxGridCandidates = 64;
const int kMaxRepairPath = 128;
const int kRepairIterations = 128;
const int kRepairWindow = 20;
const int kCheckLookAhead = 8;
const int kMaxGridItems = 65535;

float Len2D(const float* v)
{
    return sqrtf(v[0] * v[0] + v[2] * v[2]);
}

// Moves a towards b by at most maxDelta.
void MoveTowards(float* a, const float* b, float maxDelta)
{
    float d[3];
    dtVsub(d, b, a);
    const float lenSqr = dtVlenSqr(d);
    // Covers a zero distance too, so the division below is never by zero. From (0,0,0) towards
    // (10,0,0) with maxDelta 2 the step ends at (2,0,0).
    if (lenSqr <= maxDelta * maxDelta)
    {
        dtVcopy(a, b);
        return;
    }
    dtVmad(a, a, d, maxDelta / sqrtf(lenSqr));
}

// 0.5 for equal importance, 1 when the other is more important, 0 when less.
float PriorityWeight(unsigned char own, unsigned char other)
{
    // The weights of a pair add up to 1, seen from both sides: 0.5 and 0.5, or 1 and 0. The larger
    // number counts as the more important agent.
    if (own == other)
        return 0.5f;
    return other > own ? 1.0f : 0.0f;
}

bool Finite3(const float* v)
{
    return isfinite(v[0]) && isfinite(v[1]) && isfinite(v[2]);
}

// The box in xz swept over time seconds, as min x, min z, max x, max z. At x 0 with speed 3, 2
// seconds and a half extent of 0.5 it spans -0.5 to 6.5.
void CalculateRangeBounds(float time, float* bounds, const float* pos, const float* vel, const float* halfExtents)
{
    const float ex = pos[0] + vel[0] * time, ez = pos[2] + vel[2] * time;
    bounds[0] = dtMin(pos[0], ex) - halfExtents[0];
    bounds[1] = dtMin(pos[2], ez) - halfExtents[2];
    bounds[2] = dtMax(pos[0], ex) + halfExtents[0];
    bounds[3] = dtMax(pos[2], ez) + halfExtents[2];
}

float CalculateKnownPathLength(const float* pos, int ncorners, const unsigned char* flags, const float* corners,
                               const dtPathCorridor& corridor)
{
    // The length is known only if the last corner is the path's end, or if there are no corners
    // and the corridor is one polygon, when the straight line counts. Infinity in other cases
    // keeps comparisons such as the one with the stopping distance false.
    if (ncorners > 0 && (flags[ncorners - 1] & DT_STRAIGHTPATH_END))
    {
        float len = dtVdist(pos, corners);
        for (int i = 1; i < ncorners; ++i)
            len += dtVdist(&corners[(i - 1) * 3], &corners[i * 3]);
        return len;
    }
    if (ncorners == 0 && corridor.getPathCount() == 1)
        return dtVdist(pos, corridor.getTarget());
    return FLT_MAX * 2; // +infinity: the end lies beyond the known corners
}
} // namespace

// One job per 50 agents, at most four per thread counting the calling one. 120 agents with 3
// workers give 2 jobs, 1000 give 16, unless DT_CROWD_MAX_JOBS is lower; below 100 agents it is 1.
int CalculateNumberOfJobs(int workerThreads, int activeAgents)
{
    const int w = workerThreads + 1;
    if (w <= 1)
        return 1;
    const int c = activeAgents / 50;
    if (c <= 0)
        return 1;
    return dtMin(dtMin(4 * w, DT_CROWD_MAX_JOBS), c);
}

int CalculateWriteBackJobCount(int agents)
{
    return dtMin(dtMax(agents, 0) / 10 + 1, DT_CROWD_MAX_JOBS);
}

// Divides what is left by the jobs left, so the sizes differ by at most one and add up to total:
// 10 over 4 gives 2, 2, 3, 3.
void PrepareJobSizes(int total, int jobs, int* sizes)
{
    int remaining = total;
    for (int i = 0; i < jobs; ++i)
    {
        sizes[i] = remaining / (jobs - i);
        remaining -= sizes[i];
    }
}

// One update's shared state and the phases that run as jobs over ranges of the active list.
struct dtCrowd::Frame
{
    dtCrowd* crowd;
    float dt;
    int jobs;
    int begin[DT_CROWD_MAX_JOBS];
    int count[DT_CROWD_MAX_JOBS];
    std::vector<float> snapshot; // positions before steering, for separation

    // Two numberings are in use. An active index is a position in m_ActiveAgents and is what job
    // ranges, grid ids, neighbour ids and the snapshot hold; a slot index, the handle, addresses
    // m_Agents, m_Filters and m_Anims. The two agree only as long as no lower slot is free.
    dtCrowdAgent* agentAt(int activeIndex) const { return crowd->m_Agents[(size_t)crowd->m_ActiveAgents[(size_t)activeIndex]]; }
    dtNavMeshQuery* query(int job) const
    {
        return crowd->m_JobQueries[job] ? crowd->m_JobQueries[job] : crowd->m_NavQuery;
    }

    // Returns after the last job has finished, so a phase reads the complete results of the one
    // before it, and this object can live on the stack of update.
    void run(void (*phase)(void*, unsigned))
    {
        JobFence fence;
        ScheduleJobForEachInternal(fence, phase, this, (unsigned)jobs, nullptr);
        SyncFence(fence);
    }

    static void PathJob(void* data, unsigned job);
    static void ProximityJob(void* data, unsigned job);
    static void SteeringJob(void* data, unsigned job);
    static void AvoidanceJob(void* data, unsigned job);
    static void MoveJob(void* data, unsigned job);
    static void VelocityJob(void* data, unsigned job);

    bool checkPath(dtCrowdAgent* ag, int agentIndex, dtNavMeshQuery* q);
    void collectNeighbours(dtCrowdAgent* ag, int activeIndex);
};

dtCrowd::dtCrowd()
    : m_MaxAgents(0), m_FreeAgent(0), m_FreeObstacle(0), m_ObstacleQuery(nullptr), m_Grid(nullptr),
      m_PathResult(nullptr), m_PathResultCapacity(0), m_PredictionTime(2.0f), m_MaxPathIterations(100),
      m_PathRequestId(DT_PATHQ_INVALID), m_PathRequestAgent(-1), m_NavQuery(nullptr), m_HeightQuery(nullptr),
      m_LastJobCount(0)
{
    dtVset(m_Ext, 0, 0, 0);
    for (int i = 0; i < DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS; ++i)
        m_ObstacleParams[i] = dtDefaultObstacleAvoidanceParams();
    for (int i = 0; i < DT_CROWD_MAX_JOBS; ++i)
        m_JobQueries[i] = nullptr;
}

dtCrowd::~dtCrowd()
{
    purge();
    m_OccupiedLinks.clear();
}

// Agents come from dtAlloc and placement new, hence the explicit destructor call and dtFree. The
// height query is left alone: the crowd only keeps a pointer to it. The navmesh queries do go, so
// a crowd that is initialised again needs setNavMesh again.
void dtCrowd::purge()
{
    for (dtCrowdAgent* ag : m_Agents)
    {
        if (!ag)
            continue;
        ag->~dtCrowdAgent();
        dtFree(ag);
    }
    m_Agents.clear();
    m_Filters.clear();
    m_Anims.clear();
    m_MoveRequests.clear();
    m_ActiveAgents.clear();
    m_MaxAgents = 0;
    m_FreeAgent = 0;
    m_Obstacles.clear();
    m_ActiveObstacles.clear();
    m_FreeObstacle = 0;
    dtFreeObstacleAvoidanceQuery(m_ObstacleQuery);
    m_ObstacleQuery = nullptr;
    dtFreeProximityGrid(m_Grid);
    m_Grid = nullptr;
    m_PathQueue.purge();
    dtFree(m_PathResult);
    m_PathResult = nullptr;
    m_PathResultCapacity = 0;
    dtFreeNavMeshQuery(m_NavQuery);
    m_NavQuery = nullptr;
    for (dtNavMeshQuery*& q : m_JobQueries)
    {
        dtFreeNavMeshQuery(q);
        q = nullptr;
    }
    m_PathRequestId = DT_PATHQ_INVALID;
    m_PathRequestAgent = -1;
}

// n must be at least 1, because ReserveAgents reports false when it has nothing to add and the
// purge has just set the size to 0.
bool dtCrowd::init(int n)
{
    purge();
    m_ObstacleQuery = dtAllocObstacleAvoidanceQuery();
    if (!m_ObstacleQuery)
        return false;
    for (int i = 0; i < DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS; ++i)
        m_ObstacleParams[i] = dtDefaultObstacleAvoidanceParams();
    m_DefaultFilter = dtQueryFilter();
    if (!ReserveAgents(n) || !ReserveObstacles(n))
        return false;
    return growResultBuffer(kCorridorChunk);
}

bool dtCrowd::growResultBuffer(int count)
{
    if (count <= m_PathResultCapacity)
        return true;
    const int capacity = ((count + kCorridorChunk - 1) / kCorridorChunk) * kCorridorChunk;
    dtPolyRef* grown = (dtPolyRef*)dtAlloc((int)sizeof(dtPolyRef) * capacity);
    if (!grown)
        return false;
    dtFree(m_PathResult);
    m_PathResult = grown;
    m_PathResultCapacity = capacity;
    return true;
}

// The path queue is set up first, and a failure there returns with the old queries in place. The
// job queries are separate objects because a query carries the state of its own search. The
// pending request is forgotten, as its id belonged to the queue before it was set up again.
bool dtCrowd::setNavMesh(const dtNavMesh* mesh, const HeightMeshQuery* heightQuery, float searchScale, int maxNodes)
{
    if (!m_PathQueue.init(kCorridorChunk, maxNodes, mesh))
        return false;
    dtFreeNavMeshQuery(m_NavQuery);
    m_NavQuery = dtAllocNavMeshQuery(mesh, dtMin(maxNodes, kMaxCrowdQueryNodes));
    for (dtNavMeshQuery*& q : m_JobQueries)
    {
        dtFreeNavMeshQuery(q);
        q = dtAllocNavMeshQuery(mesh, kJobQueryNodes);
    }
    m_HeightQuery = heightQuery;
    // Half extents of the box searched for a polygon around a point; with a scale of 1 it reaches
    // 2 sideways and 1.5 up and down.
    dtVset(m_Ext, 2 * searchScale, 1.5f * searchScale, 2 * searchScale);
    m_PathRequestId = DT_PATHQ_INVALID;
    m_PathRequestAgent = -1;
    return m_NavQuery != nullptr;
}

void dtCrowd::setObstacleAvoidanceParams(int idx, const dtObstacleAvoidanceParams* params)
{
    if (idx >= 0 && idx < DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS)
        m_ObstacleParams[idx] = *params;
}

const dtObstacleAvoidanceParams* dtCrowd::getObstacleAvoidanceParams(int idx) const
{
    return idx >= 0 && idx < DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS ? &m_ObstacleParams[idx] : nullptr;
}

// Returns false also when the size is already n or more, unlike ReserveObstacles. It is meant for
// a used-up free list, as in addAgent: m_FreeAgent is pointed at the first new slot, and slots
// still linked before would be lost.
bool dtCrowd::ReserveAgents(int n)
{
    if (m_MaxAgents >= n)
        return false;
    const int old = m_MaxAgents;
    m_Agents.reserve((size_t)n);
    for (int i = old; i < n; ++i)
    {
        void* mem = dtAlloc((int)sizeof(dtCrowdAgent));
        if (!mem)
        {
            // Keep the old size: release what this growth made.
            while ((int)m_Agents.size() > old)
            {
                m_Agents.back()->~dtCrowdAgent();
                dtFree(m_Agents.back());
                m_Agents.pop_back();
            }
            return false;
        }
        memset(mem, 0, sizeof(dtCrowdAgent));
        dtCrowdAgent* ag = new (mem) dtCrowdAgent;
        ag->flags = 0;
        // While a slot is free, nneis is the index of the next free one. Growing from 4 to 8 links
        // 4 to 5, 5 to 6, 6 to 7 and 7 to 8, and 8, equal to m_MaxAgents, marks the end.
        ag->nneis = i + 1;
        m_Agents.push_back(ag);
    }
    m_Filters.resize((size_t)n);
    dtCrowdAgentAnimation blank;
    memset(&blank, 0, sizeof(blank));
    m_Anims.resize((size_t)n, blank);
    m_MaxAgents = n;
    m_FreeAgent = old;
    if (!m_Grid)
        m_Grid = dtAllocProximityGrid();
    if (m_Grid)
        m_Grid->init((m_MaxAgents + (int)m_Obstacles.size()) * 8);
    return true;
}

bool dtCrowd::ReserveObstacles(int m)
{
    const int old = (int)m_Obstacles.size();
    if (old >= m)
        return true;
    dtCrowdObstacle blank;
    memset(&blank, 0, sizeof(blank));
    m_Obstacles.resize((size_t)m, blank);
    for (int i = old; i < m; ++i)
        m_Obstacles[(size_t)i].next = i + 1;
    m_FreeObstacle = old;
    if (!m_Grid)
        m_Grid = dtAllocProximityGrid();
    if (m_Grid)
        m_Grid->init((m_MaxAgents + m) * 8);
    return true;
}

// The result is in ref: 0 means no mesh, a position that is not finite or no polygon within m_Ext,
// and nearest is then not to be read. The float returned is 0 on every path.
float dtCrowd::findNearest(const float* pos, const dtQueryFilter* filter, dtPolyRef* ref, float* nearest) const
{
    *ref = 0;
    if (!m_NavQuery || !Finite3(pos))
        return 0;
    m_NavQuery->findNearestPoly(pos, m_Ext, filter, ref, nearest);
    return 0;
}

// What can fail comes before the slot is taken from the free list, so a failed call leaves handle
// at -1 and the list whole. A non-zero ref also proves that m_NavQuery exists.
bool dtCrowd::addAgent(dtCrowdHandle& handle, const float* pos, const dtCrowdAgentParams* params)
{
    handle = -1;
    dtQueryFilter filter = m_DefaultFilter;
    filter.setIncludeFlags(params->areaMask);
    dtPolyRef ref = 0;
    float nearest[3];
    findNearest(pos, &filter, &ref, nearest);
    if (!ref)
        return false;
    if (m_HeightQuery)
        m_HeightQuery->SetPositionHeight(nearest);
    if (m_FreeAgent >= m_MaxAgents && !ReserveAgents(dtMax(2 * m_MaxAgents, 1)))
        return false;
    if (!m_NavQuery->getAttachedNavMesh())
        return false;
    const int idx = m_FreeAgent;
    dtCrowdAgent* ag = m_Agents[(size_t)idx];
    if (!ag->corridor.init(m_NavQuery->getAttachedNavMesh(), kCorridorChunk))
        return false;
    // The filter already carries the new mask here, so updateAgentParameters below finds no change
    // and marks no path stale.
    m_Filters[(size_t)idx] = filter;
    // Must come before nneis is set to 0 below, as it still holds the link to the next free slot.
    m_FreeAgent = ag->nneis;
    handle = idx;

    ag->corridor.reset(ref, nearest);
    ag->boundary.reset();
    ag->params = *params;
    updateAgentParameters(idx, params);
    dtVset(ag->disp, 0, 0, 0);
    dtVset(ag->dvel, 0, 0, 0);
    dtVset(ag->vel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    dtVset(ag->mvel, 0, 0, 0);
    ag->topologyOptTime = 0;
    ag->desiredSpeed = 0;
    // A negative distance means not known; CalculateRemainingPath then works it out on request.
    ag->remainingDistance = -1;
    ag->nneis = 0;
    ag->ncorners = 0;
    dtVcopy(ag->npos, nearest);
    dtVcopy(ag->requestedDestination, nearest);
    dtVcopy(ag->targetPos, nearest);
    ag->state = DT_CROWDAGENT_STATE_INVALID;
    ag->targetState = DT_CROWDAGENT_TARGET_NONE;
    ag->targetRef = 0;
    // The two top bits survive the reuse of a slot; the other flags start cleared, apart from the
    // active one.
    ag->flags = (unsigned char)((ag->flags & 0xC0) | DT_CROWD_AGENT_ACTIVE);
    m_Anims[(size_t)idx].polyRef = 0;
    return true;
}

// One search runs at a time, for m_PathRequestAgent. If it is this agent's, the queue is emptied
// too, or its result would arrive for an agent that no longer waits.
void dtCrowd::removeFromMoveQueue(int index)
{
    auto it = std::find(m_MoveRequests.begin(), m_MoveRequests.end(), index);
    if (it != m_MoveRequests.end())
        m_MoveRequests.erase(it);
    if (m_PathRequestAgent == index)
    {
        m_PathQueue.clear();
        m_PathRequestId = DT_PATHQ_INVALID;
        m_PathRequestAgent = -1;
    }
}

// A link the agent is on is released first, so that it is free again at once. The slot goes to the
// head of the free list and is the next to be handed out. Setting handle to -1 makes a second call
// with the same variable do nothing.
void dtCrowd::removeAgent(dtCrowdHandle& handle)
{
    if (handle < 0 || handle >= m_MaxAgents)
    {
        handle = -1;
        return;
    }
    const int idx = handle;
    completeOffMeshLink(idx, false);
    dtCrowdAgent* ag = m_Agents[(size_t)idx];
    ag->flags &= (unsigned char)~DT_CROWD_AGENT_ACTIVE;
    ag->corridor.freePath();
    ag->nneis = m_FreeAgent;
    m_FreeAgent = idx;
    if (ag->targetState != DT_CROWDAGENT_TARGET_NONE || m_PathRequestAgent == idx)
        removeFromMoveQueue(idx);
    ag->targetState = DT_CROWDAGENT_TARGET_NONE;
    handle = -1;
}

void dtCrowd::updateAgentParameters(dtCrowdHandle handle, const dtCrowdAgentParams* params)
{
    dtCrowdAgent* ag = m_Agents[(size_t)handle];
    const uint32_t oldMask = m_Filters[(size_t)handle].getIncludeFlags();
    ag->params = *params;
    if (oldMask != params->areaMask)
    {
        m_Filters[(size_t)handle].setIncludeFlags(params->areaMask);
        markPathStale(handle);
    }
}

void dtCrowd::initializeAgentFilter(dtCrowdHandle handle, const float* costs, int n)
{
    for (int i = 0; i < dtMin(n, DT_MAX_AREAS); ++i)
        m_Filters[(size_t)handle].setAreaCost(i, costs[i]);
}

void dtCrowd::updateAgentFilterCost(int index, int area, float cost)
{
    dtQueryFilter& f = m_Filters[(size_t)index];
    if (f.getAreaCost(area) != cost)
    {
        f.setAreaCost(area, cost);
        markPathStale(index);
    }
}

void dtCrowd::UpdateFilterCost(int area, float cost)
{
    m_DefaultFilter.setAreaCost(area, cost);
    for (int i = 0; i < m_MaxAgents; ++i)
        if (m_Agents[(size_t)i]->flags & DT_CROWD_AGENT_ACTIVE)
            updateAgentFilterCost(i, area, cost);
}

// An agent with nothing but its own polygon has no route to mark. A search still running was
// started with the filter as it was, so its result is marked too.
void dtCrowd::markPathStale(int index)
{
    dtCrowdAgent* ag = m_Agents[(size_t)index];
    if (ag->ncorners > 0 || ag->corridor.getPathCount() > 1 || ag->corridor.isPathPartial())
        ag->corridor.SetPathStale(true);
    if (ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH && m_PathRequestAgent == index)
        m_PathQueue.setStaleInProgress(m_PathRequestId);
}

// Takes the cheapest way to the new target. A request not yet started just gets the new polygon; a
// running search for the same polygon goes on, one for another is cancelled; without either, the
// corridor may take the point over without a search. Otherwise the agent joins the end of the
// queue.
void dtCrowd::requestMoveTargetReplan(int idx, dtPolyRef ref, const float* pos)
{
    dtCrowdAgent* ag = m_Agents[(size_t)idx];
    if (ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING)
    {
        ag->targetRef = ref;
        return;
    }
    if (ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH)
    {
        if (ref == ag->targetRef)
            return;
        removeFromMoveQueue(idx);
    }
    else if (ag->corridor.updateTargetPosition(ref, pos))
    {
        ag->remainingDistance = -1;
        return;
    }
    m_MoveRequests.push_back(idx);
    ag->targetState = DT_CROWDAGENT_TARGET_REQUESTING;
    ag->targetRef = ref;
    ag->flags |= DT_CROWD_AGENT_TARGET_REQUESTED;
    dtVcopy(ag->targetPos, pos);
}

// The caller's own point is stored before it is projected, and stays stored on failure, so that
// later repaths start again from it. On a link the state is kept, as the traversal has to end
// first.
bool dtCrowd::requestMoveTarget(dtCrowdHandle handle, const float* pos)
{
    dtCrowdAgent* ag = m_Agents[(size_t)handle];
    dtVcopy(ag->requestedDestination, pos);
    ag->flags |= DT_CROWD_AGENT_HAS_DESTINATION;
    dtPolyRef ref = 0;
    float nearest[3];
    findNearest(pos, &m_Filters[(size_t)handle], &ref, nearest);
    if (!ref)
    {
        ag->targetRef = 0;
        return false;
    }
    requestMoveTargetReplan(handle, ref, nearest);
    if (ag->state != DT_CROWDAGENT_STATE_OFFMESH)
        ag->state = DT_CROWDAGENT_STATE_WALKING;
    return true;
}

// The link is completed first, so that the corridor is not reduced to the link polygon below.
// Clearing the requested flag makes UpdateMoveRequest drop a queued request on its next visit. The
// stopped flag goes as well.
void dtCrowd::resetAgentPath(dtCrowdHandle handle)
{
    completeOffMeshLink(handle, false);
    dtCrowdAgent* ag = m_Agents[(size_t)handle];
    ag->ncorners = 0;
    ag->flags &= (unsigned char)~DT_CROWD_AGENT_TARGET_REQUESTED;
    ag->corridor.reset(ag->corridor.getFirstPoly(), ag->npos);
    ag->state = DT_CROWDAGENT_STATE_INVALID;
    ag->targetRef = 0;
    ag->remainingDistance = -1;
    dtVset(ag->dvel, 0, 0, 0);
    ag->flags &= (unsigned char)~(DT_CROWD_AGENT_STOPPED | DT_CROWD_AGENT_HAS_DESTINATION |
                                  DT_CROWD_AGENT_REPATH_REQUESTED);
    dtVcopy(ag->requestedDestination, ag->npos);
}

void dtCrowd::setAgentPath(dtCrowdHandle handle, const float* start, const float* end, const dtPolyRef* polys,
                           int count, bool partial)
{
    dtCrowdAgent* ag = m_Agents[(size_t)handle];
    dtCrowdAgentAnimation& anim = m_Anims[(size_t)handle];
    const dtQueryFilter* filter = &m_Filters[(size_t)handle];
    const dtNavMesh* mesh = m_NavQuery ? m_NavQuery->getAttachedNavMesh() : nullptr;
    // An agent on a link gives it up and is put on the polygon nearest to it, since the link
    // itself is no place to start a path from.
    if (anim.polyRef)
    {
        m_OccupiedLinks.erase(anim.polyRef);
        anim.polyRef = 0;
        dtPolyRef ref = 0;
        float nearest[3];
        findNearest(ag->npos, filter, &ref, nearest);
        ag->corridor.reset(ref, ag->npos);
        ag->remainingDistance = -1;
        ag->state = DT_CROWDAGENT_STATE_INVALID;
        ag->corridor.SetPathValid(false);
    }
    ag->ncorners = 0;
    const dtPolyRef cur = ag->corridor.getFirstPoly();
    bool ok = count > 0 && polys && mesh;
    int i = count;
    // If the agent stands on a polygon of the path, the part behind it is dropped: with the agent
    // on C, A B C D becomes C D.
    if (ok && cur)
        for (int k = 0; k < count; ++k)
            if (polys[k] == cur)
            {
                i = k;
                break;
            }
    for (int k = (i < count ? i : 0); ok && k < count; ++k)
        if (!filter->passFilter(mesh->getPolyFlags(polys[k])))
            ok = false;
    if (ok && i < count)
    {
        ag->corridor.setCorridor(end, m_NavQuery, polys + i, count - i, partial);
    }
    else if (ok)
    {
        ag->corridor.reset(polys[0], start);
        ag->corridor.setCorridor(end, m_NavQuery, polys, count, partial);
        // The corridor starts at the path's start: walk it over to the agent.
        dtPathCorridor& c = ag->corridor;
        const float here[3] = {ag->npos[0], ag->npos[1], ag->npos[2]};
        c.movePosition(here, m_NavQuery, filter);
        if (c.getFirstPoly() != cur)
            ok = false;
    }
    if (!ok)
    {
        ag->corridor.reset(cur, ag->npos);
        ag->corridor.SetPathValid(false);
        ag->state = DT_CROWDAGENT_STATE_INVALID;
        ag->remainingDistance = -1;
        return;
    }
    ag->corridor.findCorners(ag->cornerVerts, ag->cornerFlags, ag->cornerPolys, &ag->ncorners,
                             DT_CROWDAGENT_MAX_CORNERS, m_NavQuery);
    ag->state = DT_CROWDAGENT_STATE_WALKING;
    ag->remainingDistance = -1;
    dtVcopy(ag->requestedDestination, end);
    dtVcopy(ag->targetPos, end);
}

// The corridor decides where the agent ends up: it walks from the old position towards pos along
// the mesh, so the result may stop short of pos.
void dtCrowd::moveAgent(dtCrowdHandle handle, const float* pos)
{
    dtCrowdAgent* ag = m_Agents[(size_t)handle];
    ag->corridor.movePosition(pos, m_NavQuery, &m_Filters[(size_t)handle]);
    dtVcopy(ag->npos, ag->corridor.getPos());
    if (m_HeightQuery)
        m_HeightQuery->SetPositionHeight(ag->npos);
    ag->remainingDistance = -1;
}

// Takes pos as it is while the agent has a path; for a walking agent MoveJob then pulls the
// corridor after it. Without a path the corridor is moved and cut down to the polygon reached, and
// npos becomes a point on the mesh.
void dtCrowd::updateAgentPosition(dtCrowdHandle handle, const float* pos)
{
    dtCrowdAgent* ag = m_Agents[(size_t)handle];
    dtVcopy(ag->npos, pos);
    ag->remainingDistance = -1;
    if (ag->state != DT_CROWDAGENT_STATE_INVALID)
        return;
    ag->corridor.movePosition(pos, m_NavQuery, &m_Filters[(size_t)handle]);
    ag->corridor.reset(ag->corridor.getFirstPoly(), ag->corridor.getPos());
    dtVcopy(ag->npos, ag->corridor.getPos());
    ag->ncorners = 0;
}

void dtCrowd::updateAgentVelocity(dtCrowdHandle handle, const float* vel)
{
    dtVcopy(m_Agents[(size_t)handle]->vel, vel);
}

void dtCrowd::stopExplicit(dtCrowdHandle handle, bool stop)
{
    dtCrowdAgent* ag = m_Agents[(size_t)handle];
    if (stop)
        ag->flags |= DT_CROWD_AGENT_STOPPED;
    else
        ag->flags &= (unsigned char)~DT_CROWD_AGENT_STOPPED;
}

// Does nothing when the agent is on no link. The link is released first; then the corridor drops
// its first polygon if that is the link: L B C becomes B C. With teleport false the agent stays
// where it is and the caller places it.
void dtCrowd::completeOffMeshLink(int index, bool teleport)
{
    dtCrowdAgentAnimation& anim = m_Anims[(size_t)index];
    if (!anim.polyRef)
        return;
    dtCrowdAgent* ag = m_Agents[(size_t)index];
    const dtPolyRef link = anim.polyRef;
    m_OccupiedLinks.erase(link);
    anim.polyRef = 0;
    // The corridor walks on from the polygon past the link, at the link's end.
    dtPathCorridor& c = ag->corridor;
    if (c.getPathCount() > 1 && c.getFirstPoly() == link)
    {
        // Path and target are copied out because reset writes the corridor they point into. The
        // stamp is put back afterwards.
        std::vector<dtPolyRef> rest(c.getPath() + 1, c.getPath() + c.getPathCount());
        const float target[3] = {c.getTarget()[0], c.getTarget()[1], c.getTarget()[2]};
        const bool partial = c.isPathPartial();
        const int32_t stamp = c.getStamp();
        c.reset(rest[0], anim.endPos);
        c.setCorridor(target, m_NavQuery, rest.data(), (int)rest.size(), partial);
        c.setStamp(stamp);
    }
    ag->state = DT_CROWDAGENT_STATE_WALKING;
    ag->remainingDistance = -1;
    if (teleport)
        dtVcopy(ag->npos, anim.endPos);
}

bool dtCrowd::hasPath(int index) const
{
    const dtCrowdAgent* ag = m_Agents[(size_t)index];
    return ag->ncorners > 0 || ag->corridor.getPathCount() > 1 || m_Anims[(size_t)index].polyRef != 0;
}

void dtCrowd::getMoveTarget(dtCrowdHandle handle, float* out) const
{
    const dtCrowdAgent* ag = m_Agents[(size_t)handle];
    dtVcopy(out, (ag->flags & DT_CROWD_AGENT_TARGET_REQUESTED) ? ag->targetPos : ag->corridor.getTarget());
}

void dtCrowd::getSteerTarget(dtCrowdHandle handle, float* out) const
{
    const dtCrowdAgent* ag = m_Agents[(size_t)handle];
    if (ag->state == DT_CROWDAGENT_STATE_OFFMESH)
        dtVcopy(out, m_Anims[(size_t)handle].endPos);
    else if (ag->ncorners == 0)
        dtVcopy(out, ag->corridor.getTarget());
    else
        dtVcopy(out, ag->cornerVerts);
}

// Returns the stored distance if there is one and otherwise finds the corners again without
// storing the result. Infinity stands for an end that is not in sight, for an agent on a link and
// for a crowd without a mesh.
float dtCrowd::CalculateRemainingPath(dtCrowdHandle handle) const
{
    const dtCrowdAgent* ag = m_Agents[(size_t)handle];
    if (ag->remainingDistance >= 0)
        return ag->remainingDistance;
    if (ag->state == DT_CROWDAGENT_STATE_OFFMESH)
        return FLT_MAX * 2;
    if (!m_NavQuery)
        return FLT_MAX * 2;
    float corners[DT_CROWDAGENT_MAX_CORNERS * 3];
    unsigned char flags[DT_CROWDAGENT_MAX_CORNERS];
    dtPolyRef refs[DT_CROWDAGENT_MAX_CORNERS];
    int n = 0;
    ag->corridor.findCorners(corners, flags, refs, &n, DT_CROWDAGENT_MAX_CORNERS, m_NavQuery);
    return CalculateKnownPathLength(ag->npos, n, flags, corners, ag->corridor);
}

bool dtCrowd::AddObstacle(dtCrowdHandle& handle)
{
    handle = -1;
    if (m_FreeObstacle >= (int)m_Obstacles.size() &&
        !ReserveObstacles(dtMax(2 * (int)m_Obstacles.size(), 1)))
        return false;
    const int idx = m_FreeObstacle;
    dtCrowdObstacle& o = m_Obstacles[(size_t)idx];
    // Has to be read before the memset below clears it. The shape set afterwards is what marks the
    // slot as used.
    m_FreeObstacle = o.next;
    memset(&o, 0, sizeof(o));
    o.shape = DT_CROWD_OBSTACLE_CAPSULE;
    handle = idx;
    return true;
}

void dtCrowd::RemoveObstacle(dtCrowdHandle& handle)
{
    if (handle < 0 || handle >= (int)m_Obstacles.size())
    {
        handle = -1;
        return;
    }
    dtCrowdObstacle& o = m_Obstacles[(size_t)handle];
    o.shape = DT_CROWD_OBSTACLE_FREE;
    o.next = m_FreeObstacle;
    m_FreeObstacle = handle;
    handle = -1;
}

void dtCrowd::SetObstaclePositionAndVelocity(dtCrowdHandle handle, const float* pos, const float* vel)
{
    dtCrowdObstacle& o = m_Obstacles[(size_t)handle];
    dtVcopy(o.pos, pos);
    dtVcopy(o.vel, vel);
}

void dtCrowd::SetObstacleCylinder(dtCrowdHandle handle, const float* extents, const float* xAxis, const float* yAxis,
                                  const float* zAxis)
{
    dtCrowdObstacle& o = m_Obstacles[(size_t)handle];
    o.shape = DT_CROWD_OBSTACLE_CAPSULE;
    dtVcopy(o.extents, extents);
    dtVcopy(o.xAxis, xAxis);
    dtVcopy(o.yAxis, yAxis);
    dtVcopy(o.zAxis, zAxis);
    // The world box is worked out here once and not when the obstacle moves; the grid and the
    // neighbour test read it, so a turned obstacle has to be set again.
    CalcCapsuleWorldExtents(o.worldExtents, extents, xAxis, yAxis, zAxis);
}

void dtCrowd::SetObstacleBox(dtCrowdHandle handle, const float* extents, const float* xAxis, const float* yAxis,
                             const float* zAxis)
{
    dtCrowdObstacle& o = m_Obstacles[(size_t)handle];
    o.shape = DT_CROWD_OBSTACLE_BOX;
    dtVcopy(o.extents, extents);
    dtVcopy(o.xAxis, xAxis);
    dtVcopy(o.yAxis, yAxis);
    dtVcopy(o.zAxis, zAxis);
    CalcBoxWorldExtents(o.worldExtents, extents, xAxis, yAxis, zAxis);
}

// Runs at the start of each update, so agents added or removed in between take part or drop out
// from the next one. The occupied links are rebuilt from the agents' animations, which drops
// entries without an owner.
void dtCrowd::UpdateActiveAgentIDs()
{
    m_ActiveAgents.clear();
    m_OccupiedLinks.clear();
    for (int i = 0; i < m_MaxAgents; ++i)
        if (m_Agents[(size_t)i]->flags & DT_CROWD_AGENT_ACTIVE)
        {
            m_ActiveAgents.push_back(i);
            if (m_Anims[(size_t)i].polyRef)
                m_OccupiedLinks.insert(m_Anims[(size_t)i].polyRef);
        }
}

void dtCrowd::UpdateActiveObstacleIDs()
{
    m_ActiveObstacles.clear();
    for (size_t i = 0; i < m_Obstacles.size(); ++i)
        if (m_Obstacles[i].shape != DT_CROWD_OBSTACLE_FREE)
            m_ActiveObstacles.push_back((int)i);
}

// ---- the update ---------------------------------------------------------------------------------

bool dtCrowd::Frame::checkPath(dtCrowdAgent* ag, int agentIndex, dtNavMeshQuery* q)
{
    // Returns false if the agent needs a new path; a path blocked only further on may be repaired
    // in place or kept. Runs in a job and changes only this agent and the job's query.
    const dtNavMesh* mesh = q->getAttachedNavMesh();
    const dtQueryFilter* filter = &crowd->m_Filters[(size_t)agentIndex];
    auto passes = [&](dtPolyRef ref) { return ref && filter->passFilter(mesh->getPolyFlags(ref)); };
    dtPathCorridor& c = ag->corridor;
    dtPolyRef p = c.getFirstPoly();
    float x[3];
    dtVcopy(x, ag->npos);
    // The agent's own polygon is no longer allowed: it is moved to the nearest one that is. The
    // corridor's first polygon then fails the check below too, at index 0.
    if (!passes(p))
    {
        dtPolyRef found = 0;
        float nearest[3];
        if (Finite3(x))
            q->findNearestPoly(x, crowd->m_Ext, filter, &found, nearest);
        if (!found)
        {
            c.invalidate();
            return false;
        }
        p = found;
        dtVcopy(x, nearest);
        dtVcopy(ag->npos, x);
    }
    if (ag->state == DT_CROWDAGENT_STATE_INVALID)
    {
        c.reset(p, x);
        return true;
    }
    const dtPolyRef* path = c.getPath();
    const int len = c.getPathCount();
    // i is the first blocked polygon within the next 8, so trouble further ahead waits until the
    // agent is closer.
    int i = -1;
    for (int k = 0; k < dtMin(len, kCheckLookAhead); ++k)
        if (!passes(path[k]))
        {
            i = k;
            break;
        }
    auto fail = [&]() {
        c.reset(p, x);
        return false;
    };
    if (i < 0)
        return true;
    // j is the first allowed polygon behind the blocked stretch, looked for in the 20 after i.
    const int limit = dtMin(i + 1 + kRepairWindow, len);
    int j = -1;
    for (int k = i + 1; k < limit; ++k)
        if (passes(path[k]))
        {
            j = k;
            break;
        }
    dtPolyRef endRef = 0;
    float endPos[3];
    dtVcopy(endPos, c.getTarget());
    // Nothing allowed in the window. If the path goes on beyond it, or no polygon is near the
    // target, a block two or more polygons ahead is left for a later update and a nearer one
    // fails. If the path ends here, the repair aims for the polygon nearest to the target, and j
    // at the last index leaves no tail to append.
    if (j < 0)
    {
        if (limit < len)
            return i >= 2 ? true : fail();
        float nearest[3];
        q->findNearestPoly(c.getTarget(), crowd->m_Ext, filter, &endRef, nearest);
        if (!endRef)
            return i >= 2 ? true : fail();
        j = len - 1;
        dtVcopy(endPos, nearest);
    }
    else
        endRef = path[j];

    dtPolyRef startRef = p;
    float startPos[3];
    dtVcopy(startPos, x);
    // The detour starts from the last good polygon, i - 1, at its point closest to the agent; with
    // i at 0 or 1 that is the agent's own polygon and position.
    if (i - 1 > 0)
    {
        startRef = path[i - 1];
        if (dtStatusFailed(q->closestPointOnPoly(startRef, x, startPos)))
            return fail();
    }
    dtPolyRef found[kMaxRepairPath];
    int nfound = 0;
    dtStatus st = q->initSlicedFindPath(startRef, endRef, startPos, endPos, filter);
    if (!dtStatusFailed(st))
    {
        int done = 0;
        st = q->updateSlicedFindPath(kRepairIterations, &done);
    }
    int count = 0;
    if (dtStatusFailed(st) || dtStatusFailed(q->finalizeSlicedFindPath(&count)))
        return fail();
    st = q->getPath(found, &nfound, kMaxRepairPath);
    if (dtStatusFailed(st) || dtStatusDetail(st, NAV_STATUS_PARTIAL_RESULT) || nfound <= 0)
        return fail();
    // Also a search that ran out of its iterations ends partial.
    if (found[nfound - 1] != endRef)
        return fail();

    // Joins the parts without repeating the seams. For A B C D E with C blocked, i is 2, j is 3
    // and a detour B X D gives A, B, then X D, then E. The copy is needed since path points into
    // the corridor that setCorridor rewrites.
    std::vector<dtPolyRef> merged;
    merged.reserve((size_t)(len + nfound));
    merged.push_back(p);
    for (int k = 1; k <= i - 1; ++k)
        merged.push_back(path[k]);
    for (int k = 1; k < nfound; ++k)
        merged.push_back(found[k]);
    for (int k = j + 1; k < len; ++k)
        merged.push_back(path[k]);
    const dtPolyRef oldLast = c.getLastPoly();
    if ((ag->params.updateFlags & DT_CROWD_AUTO_REPATH) && merged.size() <= 7 && merged.back() != oldLast)
        ag->flags |= DT_CROWD_AGENT_REPATH_REQUESTED;
    const bool partial = c.isPathPartial();
    c.setCorridor(endPos, q, merged.data(), (int)merged.size(), partial);
    return true;
}

void dtCrowd::Frame::PathJob(void* data, unsigned job)
{
    Frame& f = *(Frame*)data;
    dtNavMeshQuery* q = f.query((int)job);
    for (int a = f.begin[job]; a < f.begin[job] + f.count[job]; ++a)
    {
        const int idx = f.crowd->m_ActiveAgents[(size_t)a];
        dtCrowdAgent* ag = f.crowd->m_Agents[(size_t)idx];
        if (ag->state == DT_CROWDAGENT_STATE_OFFMESH)
            continue;
        // The agent is left standing without a route. The repath flag is picked up by update right
        // after this phase, since requesting a path touches the shared queue and cannot be done
        // from a job.
        if (!f.checkPath(ag, idx, q))
        {
            ag->flags |= DT_CROWD_AGENT_REPATH_REQUESTED;
            ag->boundary.reset();
            ag->ncorners = 0;
            ag->nneis = 0;
            ag->state = DT_CROWDAGENT_STATE_INVALID;
            ag->flags &= (unsigned char)~DT_CROWD_AGENT_TARGET_REQUESTED;
            ag->targetRef = 0;
            ag->remainingDistance = -1;
            dtVset(ag->dvel, 0, 0, 0);
        }
    }
    for (int a = f.begin[job]; a < f.begin[job] + f.count[job]; ++a)
    {
        dtCrowdAgent* ag = f.agentAt(a);
        if (ag->state == DT_CROWDAGENT_STATE_OFFMESH || !(ag->flags & DT_CROWD_AGENT_HAS_DESTINATION) ||
            !(ag->params.updateFlags & DT_CROWD_AUTO_REPATH))
            continue;
        const dtPathCorridor& c = ag->corridor;
        // An invalid path is searched again at once. A partial one is retried only if it has gone
        // stale and the agent is within its radius of the end it could reach.
        if (!c.isPathValid())
            ag->flags |= DT_CROWD_AGENT_REPATH_REQUESTED;
        else if (c.isPathPartial() && c.isPathStale() && ag->ncorners > 0 &&
                 (ag->cornerFlags[0] & DT_STRAIGHTPATH_END) &&
                 dtVdist2D(ag->npos, ag->cornerVerts) <= ag->params.radius)
            ag->flags |= DT_CROWD_AGENT_REPATH_REQUESTED;
    }
}

// The budget of search iterations is shared by the requests of one update; what does not finish
// goes on in the next. Requests are served in the order they came.
void dtCrowd::UpdateMoveRequest()
{
    int budget = m_MaxPathIterations;
    for (size_t k = 0; k < m_MoveRequests.size();)
    {
        const int idx = m_MoveRequests[k];
        dtCrowdAgent* ag = m_Agents[(size_t)idx];
        const dtQueryFilter* filter = &m_Filters[(size_t)idx];
        // The agent was removed or its request withdrawn: with the state at none, the block at the
        // end of the loop takes it out.
        if (!(ag->flags & DT_CROWD_AGENT_ACTIVE) || !(ag->flags & DT_CROWD_AGENT_TARGET_REQUESTED))
        {
            if (m_PathRequestAgent == idx)
            {
                m_PathQueue.clear();
                m_PathRequestId = DT_PATHQ_INVALID;
                m_PathRequestAgent = -1;
            }
            ag->targetState = DT_CROWDAGENT_TARGET_NONE;
        }
        // The target polygon is looked up again because the mesh or filter may differ from when
        // the request was made. Cutting the corridor to its first polygon makes that the point
        // where the finished path is joined on. Control falls through, so the search starts in
        // this same pass.
        if (ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING)
        {
            float nearest[3];
            findNearest(ag->requestedDestination, filter, &ag->targetRef, nearest);
            dtPathQueueRef id = DT_PATHQ_INVALID;
            const dtPolyRef first = ag->corridor.getFirstPoly();
            if (ag->targetRef && first)
            {
                dtVcopy(ag->targetPos, nearest);
                id = m_PathQueue.request(first, ag->targetRef, ag->corridor.getPos(), nearest, filter, false);
            }
            if (id != DT_PATHQ_INVALID)
            {
                ag->targetState = DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
                m_PathRequestId = id;
                m_PathRequestAgent = idx;
                ag->corridor.reset(first, ag->npos);
            }
            else
                ag->targetState = DT_CROWDAGENT_TARGET_NONE;
        }
        if (ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH)
        {
            int used = 0;
            m_PathQueue.update(budget, &used);
            budget -= used;
            const dtStatus status = m_PathQueue.getRequestStatus(m_PathRequestId);
            // A failed search ends the request and marks the path invalid; a finished one builds
            // the corridor; one in progress leaves the agent waiting in the list.
            if (dtStatusFailed(status))
            {
                ag->corridor.SetPathValid(false);
                ag->targetState = DT_CROWDAGENT_TARGET_NONE;
            }
            else if (dtStatusSucceed(status))
            {
                growResultBuffer(m_PathQueue.getRequestPathSize(m_PathRequestId));
                int n = 0;
                float endPos[3];
                int32_t stamp = 0;
                const dtStatus got = m_PathQueue.getPathResult(m_PathRequestId, m_PathResult, &n, endPos, &stamp,
                                                               nullptr, m_PathResultCapacity);
                ag->corridor.setStamp(stamp);
                dtPathCorridor& c = ag->corridor;
                // The agent may have crossed polygons while it waited. The corridor's last polygon
                // is still the one the search began at, so the result fits only if it starts
                // there.
                if (!dtStatusFailed(got) && n > 0 && c.getPathCount() > 0 && c.getLastPoly() == m_PathResult[0])
                {
                    const int g = c.getPathCount();
                    if (g > 1)
                    {
                        // The polygons crossed while waiting go in front: make room for both.
                        if (!growResultBuffer(n + g - 1))
                            n = dtMax(0, dtMin(n, m_PathResultCapacity - (g - 1)));
                        const int shifted = dtMin(n, m_PathResultCapacity - (g - 1));
                        memmove(m_PathResult + (g - 1), m_PathResult, sizeof(dtPolyRef) * (size_t)shifted);
                        memcpy(m_PathResult, c.getPath(), sizeof(dtPolyRef) * (size_t)(g - 1));
                        n = shifted + g - 1;
                    }
                    const bool partial = dtStatusDetail(got, NAV_STATUS_PARTIAL_RESULT);
                    if (m_PathResult[n - 1] == ag->targetRef)
                        c.setCorridor(endPos, m_NavQuery, m_PathResult, n, partial);
                    else
                    {
                        float nearest[3];
                        if (dtStatusSucceed(m_NavQuery->closestPointOnPoly(m_PathResult[n - 1], endPos, nearest)))
                            c.setCorridor(nearest, m_NavQuery, m_PathResult, n, partial);
                    }
                    ag->remainingDistance = -1;
                }
                ag->targetState = DT_CROWDAGENT_TARGET_NONE;
            }
        }
        if (ag->targetState == DT_CROWDAGENT_TARGET_NONE)
        {
            ag->flags &= (unsigned char)~DT_CROWD_AGENT_TARGET_REQUESTED;
            if (m_PathRequestAgent == idx)
            {
                m_PathQueue.clear();
                m_PathRequestId = DT_PATHQ_INVALID;
                m_PathRequestAgent = -1;
            }
            m_MoveRequests.erase(m_MoveRequests.begin() + (long)k);
        }
        else
            ++k;
        if (budget < 1)
            break;
    }
}

// Shortens one corridor per update, that of the walking agent waiting longest, and only after more
// than half a second. The clocks of the others run on, so they get their turns. Paths of one or
// two polygons have nothing to shorten.
void dtCrowd::UpdateTopologyOptimization(float dt)
{
    int best = -1;
    float bestTime = 0;
    for (int idx : m_ActiveAgents)
    {
        dtCrowdAgent* ag = m_Agents[(size_t)idx];
        if (ag->state != DT_CROWDAGENT_STATE_WALKING || ag->corridor.getPathCount() <= 2)
            continue;
        ag->topologyOptTime += dt;
        if (best < 0 || ag->topologyOptTime > bestTime)
        {
            best = idx;
            bestTime = ag->topologyOptTime;
        }
    }
    if (best < 0 || bestTime <= 0.5f || !m_NavQuery)
        return;
    dtCrowdAgent* ag = m_Agents[(size_t)best];
    ag->corridor.optimizePathTopology(m_NavQuery, &m_Filters[(size_t)best]);
    ag->topologyOptTime = 0;
}

// Gives agents the ids from 0 by active index and obstacles those after them: with 3 agents the
// first obstacle is 3. Neighbour lists store these ids, and the later phases take them apart in
// the same way.
void dtCrowd::UpdateProximityGrid()
{
    if (!m_Grid)
        return;
    const int n = dtMin((int)m_ActiveAgents.size(), kMaxGridItems);
    const int m = dtMin((int)m_ActiveObstacles.size(), kMaxGridItems - n);
    const float t = m_PredictionTime;
    float width = 1, depth = 1;
    if (n + m > 0)
    {
        double sw = 0, sd = 0;
        for (int k = 0; k < n; ++k)
        {
            const dtCrowdAgent* ag = m_Agents[(size_t)m_ActiveAgents[(size_t)k]];
            sw += 2 * ag->params.radius + t * fabsf(ag->vel[0]);
            sd += 2 * ag->params.radius + t * fabsf(ag->vel[2]);
        }
        for (int k = 0; k < m; ++k)
        {
            const dtCrowdObstacle& o = m_Obstacles[(size_t)m_ActiveObstacles[(size_t)k]];
            sw += 2 * o.worldExtents[0] + t * fabsf(o.vel[0]);
            sd += 2 * o.worldExtents[2] + t * fabsf(o.vel[2]);
        }
        width = (float)(sw / (n + m));
        depth = (float)(sd / (n + m));
        // A mean that is not a number (a broken agent) falls back to the unit cell as well.
        if (!(width >= 1))
            width = 1;
        if (!(depth >= 1))
            depth = 1;
    }
    m_Grid->resetCellSize(width, depth);
    for (int k = 0; k < n; ++k)
    {
        const dtCrowdAgent* ag = m_Agents[(size_t)m_ActiveAgents[(size_t)k]];
        const float ext[3] = {ag->params.radius, 0, ag->params.radius};
        float b[4];
        CalculateRangeBounds(t, b, ag->npos, ag->vel, ext);
        m_Grid->addItem((unsigned short)k, b);
    }
    for (int k = 0; k < m; ++k)
    {
        const dtCrowdObstacle& o = m_Obstacles[(size_t)m_ActiveObstacles[(size_t)k]];
        float b[4];
        CalculateRangeBounds(t, b, o.pos, o.vel, o.worldExtents);
        m_Grid->addItem((unsigned short)(n + k), b);
    }
    m_Grid->prepareQueries();
}

void dtCrowd::Frame::collectNeighbours(dtCrowdAgent* ag, int activeIndex)
{
    ag->nneis = 0;
    const dtCrowd& c = *crowd;
    const float t = c.m_PredictionTime;
    const float r = ag->params.radius + ag->params.maxSpeed * t;
    const float box[4] = {ag->npos[0] - r, ag->npos[2] - r, ag->npos[0] + r, ag->npos[2] + r};
    unsigned short ids[kMaxGridCandidates];
    // The neighbours kept are ranked by time and id below, so the order candidates come in does not matter
    // while all fit; when more lie around, the grid still hands over those of the nearest cells first.
    const int nids = c.m_Grid ? c.m_Grid->queryItemsUnordered(box, ids, kMaxGridCandidates) : 0;
    const int nagents = dtMin((int)c.m_ActiveAgents.size(), kMaxGridItems);
    const int nobstacles = (int)c.m_ActiveObstacles.size();
    float dir[3] = {0, 0, 0};
    const float dlen = dtVlen(ag->dvel);
    const bool hasDir = dlen > 0.01f;
    if (hasDir)
        dtVset(dir, ag->dvel[0] / dlen, 0, ag->dvel[2] / dlen);
    const float ownMin = ag->npos[1], ownMax = ag->npos[1] + ag->params.height;

    dtCrowdNeighbour cand[kMaxGridCandidates];
    int ncand = 0;
    for (int i = 0; i < nids; ++i)
    {
        const int id = ids[i];
        const float* pos;
        const float* vel;
        float rad, lo, hi;
        if (id < nagents)
        {
            if (id == activeIndex)
                continue;
            const dtCrowdAgent* other = agentAt(id);
            // Agents of lower priority are not seen at all: this one does not give way to them.
            if (other->params.priority < ag->params.priority)
                continue;
            pos = other->npos;
            vel = other->vel;
            rad = other->params.radius;
            lo = other->npos[1];
            hi = other->npos[1] + other->params.height;
        }
        else if (id - nagents < nobstacles)
        {
            const dtCrowdObstacle& o = c.m_Obstacles[(size_t)c.m_ActiveObstacles[(size_t)(id - nagents)]];
            pos = o.pos;
            vel = o.vel;
            rad = sqrtf(o.worldExtents[0] * o.worldExtents[0] + o.worldExtents[2] * o.worldExtents[2]);
            lo = o.pos[1] - o.worldExtents[1];
            hi = o.pos[1] + o.worldExtents[1];
        }
        else
            continue;
        float diff[3];
        dtVsub(diff, pos, ag->npos);
        if (hasDir && dir[0] * diff[0] + dir[2] * diff[2] < -(ag->params.radius + rad))
            continue;
        if (hi < ownMin || lo > ownMax)
            continue;
        // Time to touch if both head straight for each other, this one at full speed: 10 apart,
        // radii 0.5 each, speeds 3.5 and 1 give 9 / 4.5 = 2 seconds. Overlapping ones come out
        // negative and so rank first. The negated test also drops a result that is not a number,
        // from 0 / 0.
        const float time = (Len2D(diff) - rad - ag->params.radius) / (ag->params.maxSpeed + dtVlen(vel));
        if (!(time <= t))
            continue;
        cand[ncand].idx = id;
        cand[ncand].dist = time;
        ++ncand;
    }
    std::partial_sort(cand, cand + dtMin(ncand, DT_CROWDAGENT_MAX_NEIGHBOURS), cand + ncand,
                      [](const dtCrowdNeighbour& a, const dtCrowdNeighbour& b) {
                          return a.dist < b.dist || (a.dist == b.dist && a.idx < b.idx);
                      });
    ag->nneis = dtMin(ncand, DT_CROWDAGENT_MAX_NEIGHBOURS);
    memcpy(ag->neis, cand, sizeof(dtCrowdNeighbour) * (size_t)ag->nneis);
}

void dtCrowd::Frame::ProximityJob(void* data, unsigned job)
{
    Frame& f = *(Frame*)data;
    dtNavMeshQuery* q = f.query((int)job);
    const float t = f.crowd->m_PredictionTime;
    for (int a = f.begin[job]; a < f.begin[job] + f.count[job]; ++a)
    {
        const int idx = f.crowd->m_ActiveAgents[(size_t)a];
        dtCrowdAgent* ag = f.crowd->m_Agents[(size_t)idx];
        if (ag->state == DT_CROWDAGENT_STATE_OFFMESH || !(ag->params.updateFlags & DT_CROWD_OBSTACLE_AVOIDANCE))
        {
            ag->nneis = 0;
            continue;
        }
        f.collectNeighbours(ag, a);
        const dtPathCorridor& c = ag->corridor;
        // Walls are not needed while the way ahead is within one polygon or the next corner is
        // already the path's end or a link.
        if (c.getPathCount() == 0 || c.getFirstPoly() == c.getLastPoly() ||
            (ag->ncorners > 0 && (ag->cornerFlags[0] & (DT_STRAIGHTPATH_END | DT_STRAIGHTPATH_OFFMESH_CONNECTION))))
        {
            ag->boundary.reset();
            continue;
        }
        const float r = ag->params.radius + t * dtVlen(ag->vel);
        // The walls are fetched again only after moving more than a quarter of the current range:
        // with r at 4, more than 1.
        if (dtVdist2DSqr(ag->npos, ag->boundary.getCenter()) > dtSqr(r * 0.25f))
            ag->boundary.update(c.getFirstPoly(), ag->npos, r, q, &f.crowd->m_Filters[(size_t)idx]);
    }
}

void dtCrowd::Frame::SteeringJob(void* data, unsigned job)
{
    Frame& f = *(Frame*)data;
    dtNavMeshQuery* q = f.query((int)job);
    const float dt = f.dt;
    const int nactive = (int)f.crowd->m_ActiveAgents.size();
    for (int a = f.begin[job]; a < f.begin[job] + f.count[job]; ++a)
    {
        const int idx = f.crowd->m_ActiveAgents[(size_t)a];
        dtCrowdAgent* ag = f.crowd->m_Agents[(size_t)idx];
        if (ag->state != DT_CROWDAGENT_STATE_WALKING)
            continue;
        const dtQueryFilter* filter = &f.crowd->m_Filters[(size_t)idx];
        dtPathCorridor& c = ag->corridor;
        const dtStatus st = c.findCorners(ag->cornerVerts, ag->cornerFlags, ag->cornerPolys, &ag->ncorners,
                                          DT_CROWDAGENT_MAX_CORNERS, q);
        ag->remainingDistance = CalculateKnownPathLength(ag->npos, ag->ncorners, ag->cornerFlags, ag->cornerVerts, c);
        if (ag->ncorners == 1)
        {
            if (dtStatusDetail(st, NAV_STATUS_PARTIAL_RESULT))
                c.SetPathValid(false);
            else if (dtVdist2DSqr(ag->cornerVerts, ag->npos) >= 1e-4f)
                c.optimizePathVisibilitySimple(ag->cornerVerts, q, filter);
        }
        else if (ag->ncorners >= 2)
        {
            // Cuts the first corner if the second can be reached in a straight line that is
            // shorter than the way round: from (0,0,0) by (3,0,0) to (3,0,4), 5 against 3 + 4. If
            // a leg's raycast fails it counts as 0, which speaks against the shortcut.
            const float* c1 = &ag->cornerVerts[0];
            const float* c2 = &ag->cornerVerts[3];
            if (dtVdist2DSqr(c2, ag->npos) >= 1e-4f)
            {
                dtRaycastResult hit;
                if (!dtStatusFailed(q->raycast(c.getFirstPoly(), ag->npos, c2, filter, &hit, nullptr, nullptr, 0)) &&
                    hit.t >= 1.0f)
                {
                    dtRaycastResult h1, h2;
                    const bool ok1 = !dtStatusFailed(
                        q->raycast(c.getFirstPoly(), ag->npos, c1, filter, &h1, nullptr, nullptr, 0));
                    const bool ok2 = !dtStatusFailed(
                        q->raycast(ag->cornerPolys[0], c1, c2, filter, &h2, nullptr, nullptr, 0));
                    const float a1 = ok1 ? dtMin(h1.t, 1.0f) * dtVdist(ag->npos, c1) : 0;
                    const float b1 = ok2 ? dtMin(h2.t, 1.0f) * dtVdist(c1, c2) : 0;
                    if (dtVdist(ag->npos, c2) < a1 + b1)
                        c.optimizePathVisibilitySimple(c2, q, filter);
                }
            }
        }
    }
    for (int a = f.begin[job]; a < f.begin[job] + f.count[job]; ++a)
    {
        const int idx = f.crowd->m_ActiveAgents[(size_t)a];
        dtCrowdAgent* ag = f.crowd->m_Agents[(size_t)idx];
        ag->flags &= (unsigned char)~DT_CROWD_AGENT_BRAKING;
        if (ag->state != DT_CROWDAGENT_STATE_WALKING)
        {
            ag->desiredSpeed = 0;
            dtVset(ag->dvel, 0, 0, 0);
            continue;
        }
        dtPathCorridor& c = ag->corridor;
        float dir[3] = {0, 0, 0};
        const float* towards = ag->ncorners > 0 ? ag->cornerVerts : (c.getPathCount() > 0 ? c.getTarget() : nullptr);
        if (towards)
        {
            dtVset(dir, towards[0] - ag->npos[0], 0, towards[2] - ag->npos[2]);
            const float len = dtVlen(dir);
            if (len > 0)
                dtVscale(dir, dir, 1.0f / len);
        }
        float speed = (ag->flags & DT_CROWD_AGENT_STOPPED) ? 0 : ag->params.maxSpeed;
        // An end beyond the known corners has infinite distance and does not stop the agent.
        if (ag->remainingDistance < ag->params.stoppingDistance && (ag->ncorners > 0 || c.getPathCount() > 1))
            speed = 0;
        if (ag->params.updateFlags & DT_CROWD_AUTO_BRAKING)
        {
            const float* endPoint = nullptr;
            if (ag->ncorners == 0)
                endPoint = c.getTarget();
            else if (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)
                endPoint = &ag->cornerVerts[(ag->ncorners - 1) * 3];
            // end caps a length at the distance to the path's end; while that is unknown it leaves
            // the length as it is and no braking starts.
            const float endDist = endPoint ? dtVdist2D(ag->npos, endPoint) : FLT_MAX;
            auto end = [&](float v) { return dtMin(v, endDist); };
            const float R = 2 * ag->params.radius;
            const float s = dtVlen(ag->vel);
            const float step = s * dt;
            const float e = end(R);
            // The end is within this update's step, with e the remaining distance inside a braking
            // zone of two radii. The second half covers a step longer than the zone. The agent is
            // put on the end, since otherwise it would overshoot and turn back.
            if ((e < R && e < step + 1e-4f) || (R < step && end(step) < step))
            {
                speed = 0;
                c.setToEnd();
                dtVset(ag->vel, 0, 0, 0);
                dtVcopy(ag->npos, c.getPos());
                ag->boundary.reset();
                ag->flags |= DT_CROWD_AGENT_BRAKING;
            }
            else if (e < R && e * ag->params.maxSpeed < R * s)
            {
                // Inside the zone, and faster in proportion than the distance left allows: slows
                // down by s * s / (2 * e), which ends at rest after e. With s 4, e 1 and dt 0.05
                // that is 8 per second, so 3.6. e is above zero here, as the branch before took
                // the rest.
                speed = s - dt * s * s / (2 * e);
                ag->boundary.reset();
                ag->flags |= DT_CROWD_AGENT_BRAKING;
            }
        }
        ag->desiredSpeed = speed;
        float dvel[3];
        dtVscale(dvel, dir, speed);

        // Separation pushes away from agents closer than 2.5 radii, measured between the snapshot
        // positions: the braking above may already have moved a neighbour in another job, and the
        // result would depend on timing.
        const float D = 2.5f * ag->params.radius;
        float sum[3] = {0, 0, 0};
        float w = 0;
        for (int n = 0; n < ag->nneis; ++n)
        {
            const int other = ag->neis[n].idx;
            if (other >= nactive)
                continue;
            const dtCrowdAgent* nei = f.agentAt(other);
            const float* opos = &f.snapshot[(size_t)other * 3];
            float diff[3] = {f.snapshot[(size_t)a * 3] - opos[0], 0, f.snapshot[(size_t)a * 3 + 2] - opos[2]};
            const float distSqr = dtVlenSqr(diff);
            if (distSqr < 1e-5f || distSqr > D * D)
                continue;
            const float dist = sqrtf(distSqr);
            const float pw = PriorityWeight(ag->params.priority, nei->params.priority);
            // Strongest when close, falling to 0 at D. With radius 0.5, D is 1.25; at 0.75 and
            // equal priority the push is 0.7 * (1 - 0.36) = 0.448.
            dtVmad(sum, sum, diff, 2 * pw * 0.7f * (1 - dtSqr(dist / D)) / dist);
            w += 1;
        }
        if (w > 1e-4f)
        {
            dtVmad(dvel, dvel, sum, 1.0f / w);
            const float lenSqr = dtVlenSqr(dvel);
            // Keeps the push from raising the speed: a length of 5 at speed 4 is scaled by 16 / 25
            // to 3.2. With speed 0, as for a stopped agent, the push is removed altogether.
            const float limit = speed * speed;
            if (lenSqr > limit)
                dtVscale(dvel, dvel, limit / lenSqr);
        }
        dtVcopy(ag->dvel, dvel);
    }
}

void dtCrowd::Frame::AvoidanceJob(void* data, unsigned job)
{
    Frame& f = *(Frame*)data;
    dtCrowd& c = *f.crowd;
    // One per job, so the jobs share no scratch data. The phase writes nvel and leaves vel and
    // npos alone, as other jobs are reading them.
    dtObstacleAvoidanceQuery avoid;
    const int nactive = (int)c.m_ActiveAgents.size();
    const int nagents = dtMin(nactive, kMaxGridItems);
    for (int a = f.begin[job]; a < f.begin[job] + f.count[job]; ++a)
    {
        dtCrowdAgent* ag = f.agentAt(a);
        if (ag->state == DT_CROWDAGENT_STATE_OFFMESH)
            continue;
        if (!(ag->params.updateFlags & DT_CROWD_OBSTACLE_AVOIDANCE))
        {
            dtVcopy(ag->nvel, ag->dvel);
            continue;
        }
        avoid.reset(ag->npos, ag->params.radius, ag->params.height);
        for (int n = 0; n < ag->nneis; ++n)
        {
            const int id = ag->neis[n].idx;
            if (id < nagents)
            {
                const dtCrowdAgent* nei = f.agentAt(id);
                // A neighbour that does not have this agent in its own list will not step aside,
                // so this one takes the whole avoidance. Otherwise the priorities share it out.
                float weight = 1;
                for (int k = 0; k < nei->nneis; ++k)
                    if (nei->neis[k].idx == a)
                    {
                        weight = PriorityWeight(ag->params.priority, nei->params.priority);
                        break;
                    }
                avoid.addCircle(nei->npos, nei->params.radius, weight, nei->vel, nei->dvel);
            }
            else if (id - nagents < (int)c.m_ActiveObstacles.size())
            {
                const dtCrowdObstacle& o = c.m_Obstacles[(size_t)c.m_ActiveObstacles[(size_t)(id - nagents)]];
                if (o.shape == DT_CROWD_OBSTACLE_CAPSULE)
                    avoid.addCapsule(o.pos, o.extents, o.yAxis, o.vel);
                else if (o.shape == DT_CROWD_OBSTACLE_BOX)
                    avoid.addBox(o.pos, o.extents, o.xAxis, o.yAxis, o.zAxis, o.vel);
            }
        }
        for (int s = 0; s < ag->boundary.getSegmentCount(); ++s)
        {
            const float* seg = ag->boundary.getSegment(s);
            avoid.addBoundarySegment(seg, seg + 3);
        }
        const int type = dtMin((int)ag->params.obstacleAvoidanceType, DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS - 1);
        avoid.sampleVelocityAdaptive(ag->vel, ag->dvel, ag->params.radius, ag->params.height, ag->desiredSpeed,
                                     ag->nvel, c.m_PredictionTime, &c.m_ObstacleParams[type]);
    }
}

// Brings position and corridor together again: integration and overlap removal moved npos freely,
// and the corridor walks towards it along the mesh and hands back the point it reached. Corners
// and distance are then taken from there for the queries before the next update.
void dtCrowd::Frame::MoveJob(void* data, unsigned job)
{
    Frame& f = *(Frame*)data;
    dtCrowd& c = *f.crowd;
    dtNavMeshQuery* q = f.query((int)job);
    for (int a = f.begin[job]; a < f.begin[job] + f.count[job]; ++a)
    {
        const int idx = c.m_ActiveAgents[(size_t)a];
        dtCrowdAgent* ag = c.m_Agents[(size_t)idx];
        if (ag->state == DT_CROWDAGENT_STATE_OFFMESH)
        {
            ag->remainingDistance = FLT_MAX * 2;
            continue;
        }
        dtPathCorridor& corridor = ag->corridor;
        corridor.movePosition(ag->npos, q, &c.m_Filters[(size_t)idx]);
        dtVcopy(ag->npos, corridor.getPos());
        if (ag->state == DT_CROWDAGENT_STATE_INVALID)
            corridor.reset(corridor.getFirstPoly(), ag->npos);
        corridor.findCorners(ag->cornerVerts, ag->cornerFlags, ag->cornerPolys, &ag->ncorners,
                             DT_CROWDAGENT_MAX_CORNERS, q);
        ag->remainingDistance =
            CalculateKnownPathLength(ag->npos, ag->ncorners, ag->cornerFlags, ag->cornerVerts, corridor);
    }
    // Comes after the corridor work, so the height correction goes into npos and not into the
    // corridor's position.
    if (c.m_HeightQuery && c.m_HeightQuery->HasHeightData())
        for (int a = f.begin[job]; a < f.begin[job] + f.count[job]; ++a)
        {
            dtCrowdAgent* ag = f.agentAt(a);
            if (ag->state != DT_CROWDAGENT_STATE_OFFMESH)
                c.m_HeightQuery->SetPositionHeight(ag->npos);
        }
}

// Until now mvel held the position at the start of integration; here it becomes the distance moved
// since then divided by dt, with collisions, mesh borders and links included. update has made sure
// that dt is above 0.
void dtCrowd::Frame::VelocityJob(void* data, unsigned job)
{
    Frame& f = *(Frame*)data;
    const float inv = 1.0f / f.dt;
    for (int a = f.begin[job]; a < f.begin[job] + f.count[job]; ++a)
    {
        dtCrowdAgent* ag = f.agentAt(a);
        float d[3];
        dtVsub(d, ag->npos, ag->mvel);
        dtVscale(ag->mvel, d, inv);
    }
}

void dtCrowd::update(float dt, void* /*debugInfo*/, int /*debugIndex*/)
{
    // Written this way the test also rejects a dt that is not a number.
    if (!(dt > 0) || !m_NavQuery)
        return;
    UpdateActiveAgentIDs();
    if (m_ActiveAgents.empty())
        return;
    UpdateActiveObstacleIDs();

    Frame f;
    f.crowd = this;
    f.dt = dt;
    const int nactive = (int)m_ActiveAgents.size();
    f.jobs = CalculateNumberOfJobs(GetJobQueueThreadCount(), nactive);
    PrepareJobSizes(nactive, f.jobs, f.count);
    // The ranges follow each other without gaps: sizes 2, 2, 3, 3 begin at 0, 2, 4, 7.
    for (int i = 0, at = 0; i < f.jobs; at += f.count[i++])
        f.begin[i] = at;
    m_LastJobCount = f.jobs;

    // 1: check and repair the paths ahead.
    f.run(&Frame::PathJob);
    // 2: re-issue the destinations of agents that lost their path.
    for (int idx : m_ActiveAgents)
    {
        dtCrowdAgent* ag = m_Agents[(size_t)idx];
        if (ag->flags & DT_CROWD_AGENT_REPATH_REQUESTED)
        {
            // Copied first, because requestMoveTarget writes to requestedDestination itself. For
            // an agent never sent anywhere this is the place it was added at.
            const float dest[3] = {ag->requestedDestination[0], ag->requestedDestination[1],
                                   ag->requestedDestination[2]};
            requestMoveTarget(idx, dest);
            ag->flags &= (unsigned char)~DT_CROWD_AGENT_REPATH_REQUESTED;
        }
    }
    // 3, 4: serve move requests within the budget; shorten one corridor.
    UpdateMoveRequest();
    UpdateTopologyOptimization(dt);
    // 5, 6: neighbours and walls.
    UpdateProximityGrid();
    f.run(&Frame::ProximityJob);
    // 7: steering, against the positions from before it.
    f.snapshot.resize((size_t)nactive * 3);
    for (int a = 0; a < nactive; ++a)
        dtVcopy(&f.snapshot[(size_t)a * 3], f.agentAt(a)->npos);
    f.run(&Frame::SteeringJob);
    // 8: every avoidance velocity first, then the integration.
    f.run(&Frame::AvoidanceJob);
    for (int a = 0; a < nactive; ++a)
    {
        dtCrowdAgent* ag = f.agentAt(a);
        // Parks the start position in mvel for VelocityJob. The position then moves by the
        // velocity of the update before, and the velocity changes after that.
        dtVcopy(ag->mvel, ag->npos);
        if (ag->state == DT_CROWDAGENT_STATE_OFFMESH)
            continue;
        dtVmad(ag->npos, ag->npos, ag->vel, dt);
        const float maxDelta = ag->params.maxAcceleration * dt;
        if (ag->flags & DT_CROWD_AGENT_BRAKING)
        {
            // Slowing down for the end takes the wanted velocity at once, without the limit on
            // acceleration, or the agent would run past the end. Speeding up stays limited.
            if (dtVlenSqr(ag->dvel) > dtVlenSqr(ag->vel))
            {
                MoveTowards(ag->vel, ag->dvel, maxDelta);
                dtVcopy(ag->dvel, ag->vel);
                dtVcopy(ag->nvel, ag->vel);
            }
            else
            {
                dtVcopy(ag->vel, ag->dvel);
                dtVcopy(ag->nvel, ag->dvel);
            }
        }
        else
            MoveTowards(ag->vel, ag->nvel, maxDelta);
    }
    // 9: push overlapping agents apart.
    const int nagents = dtMin(nactive, kMaxGridItems);
    // Four rounds, as pushing one pair apart can press an agent into another. Each round works out
    // the shifts of the agents from unchanged positions before applying them, so the order of
    // agents does not matter.
    for (int iter = 0; iter < 4; ++iter)
    {
        for (int a = 0; a < nactive; ++a)
        {
            const int idx = m_ActiveAgents[(size_t)a];
            dtCrowdAgent* ag = m_Agents[(size_t)idx];
            dtVset(ag->disp, 0, 0, 0);
            if (ag->state == DT_CROWDAGENT_STATE_OFFMESH)
                continue;
            float w = 0;
            for (int n = 0; n < ag->nneis; ++n)
            {
                const int id = ag->neis[n].idx;
                if (id < nagents)
                {
                    const int otherIdx = m_ActiveAgents[(size_t)id];
                    const dtCrowdAgent* nei = m_Agents[(size_t)otherIdx];
                    float diff[3] = {ag->npos[0] - nei->npos[0], 0, ag->npos[2] - nei->npos[2]};
                    const float distSqr = dtVlenSqr(diff);
                    const float radSum = ag->params.radius + nei->params.radius;
                    if (distSqr > radSum * radSum)
                        continue;
                    const float dist = sqrtf(distSqr);
                    if (dist < 1e-4f)
                    {
                        // On one spot: step aside, each to its own side by slot order.
                        const float dx = ag->dvel[0], dz = ag->dvel[2];
                        // With both heading along +x, the one in the higher slot goes to +z and
                        // the other to -z. Without such a rule they would choose the same side and
                        // stay together.
                        const float side[3] = {idx > otherIdx ? -dz : dz, 0, idx > otherIdx ? dx : -dx};
                        dtVmad(ag->disp, ag->disp, side, 0.01f);
                    }
                    else
                    {
                        const float pw = PriorityWeight(ag->params.priority, nei->params.priority);
                        // Radii of 0.5 each at distance 0.8 overlap by 0.2; with equal priority
                        // each is moved 0.2 * 0.5 * 0.7 = 0.07.
                        dtVmad(ag->disp, ag->disp, diff, pw * (radSum - dist) * 0.7f / dist);
                    }
                    w += 1;
                }
                else if (id - nagents < (int)m_ActiveObstacles.size())
                {
                    const dtCrowdObstacle& o = m_Obstacles[(size_t)m_ActiveObstacles[(size_t)(id - nagents)]];
                    float depth = 0;
                    bool overlap = false;
                    const float ymin = ag->npos[1], ymax = ag->npos[1] + ag->params.height;
                    if (o.shape == DT_CROWD_OBSTACLE_CAPSULE)
                        overlap = AlignedCylinderOverlapsOrientedCapsule(&depth, o.pos, o.extents, o.yAxis, ag->npos,
                                                                          ag->params.radius, ymin, ymax);
                    else if (o.shape == DT_CROWD_OBSTACLE_BOX)
                    {
                        float corners[8 * 3];
                        CalculateOrientedBoxCorners(corners, o.pos, o.extents, o.xAxis, o.yAxis, o.zAxis);
                        overlap = AlignedCylinderOverlapsOrientedBox(&depth, corners, ag->npos, ag->params.radius,
                                                                     ymin, ymax);
                    }
                    if (!overlap)
                        continue;
                    float away[3] = {ag->npos[0] - o.pos[0], 0, ag->npos[2] - o.pos[2]};
                    const float len = dtVlen(away);
                    // Right at the obstacle's centre there is no direction, so x is used. The
                    // obstacle does not give way, so the depth is not shared by a priority weight.
                    if (len < 1e-4f)
                        dtVset(away, 1, 0, 0);
                    else
                        dtVscale(away, away, 1.0f / len);
                    dtVmad(ag->disp, ag->disp, away, depth * 0.7f);
                    w += 1;
                }
            }
            // The mean of the pushes, since their sum could throw an agent out of a dense group.
            if (w > 1e-4f)
                dtVscale(ag->disp, ag->disp, 1.0f / w);
        }
        for (int idx : m_ActiveAgents)
        {
            dtCrowdAgent* ag = m_Agents[(size_t)idx];
            dtVadd(ag->npos, ag->npos, ag->disp);
        }
    }
    // 10: drag the corridors after the new positions.
    f.run(&Frame::MoveJob);
    // 11: start link traversals where the link is free.
    for (int idx : m_ActiveAgents)
    {
        dtCrowdAgent* ag = m_Agents[(size_t)idx];
        if (ag->state == DT_CROWDAGENT_STATE_OFFMESH)
            continue;
        bool atLink = false;
        if (ag->ncorners > 0 && (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_OFFMESH_CONNECTION))
        {
            const float distSqr = dtVdist2DSqr(ag->npos, &ag->cornerVerts[(ag->ncorners - 1) * 3]);
            // Close enough: within 2.25 radii in xz, 1.125 for a radius of 0.5, or within the
            // distance covered in one update, which a fast agent could otherwise jump over.
            atLink = distSqr < dtSqr(2.25f * ag->params.radius) || distSqr < dt * dt * dtVlenSqr(ag->vel);
        }
        if (atLink)
            ag->state = DT_CROWDAGENT_STATE_WAITING_OFFMESH;
        else if (ag->state == DT_CROWDAGENT_STATE_WAITING_OFFMESH)
            ag->state = DT_CROWDAGENT_STATE_WALKING;
        if (ag->state != DT_CROWDAGENT_STATE_WAITING_OFFMESH)
            continue;
        const dtPolyRef link = ag->cornerPolys[ag->ncorners - 1];
        // One agent at a time on a link. The loop runs outside the jobs, so the first in the
        // active list gets it and the others keep waiting for later updates.
        if (IsRefOccupied(link))
            continue;
        dtCrowdAgentAnimation& anim = m_Anims[(size_t)idx];
        if (!ag->corridor.moveOverOffmeshConnection(link, anim.startPos, anim.endPos, m_NavQuery))
        {
            ag->corridor.SetPathValid(false);
            continue;
        }
        OccupyRef(link);
        dtVcopy(anim.initPos, ag->npos);
        anim.polyRef = link;
        anim.t = 0;
        // t and tmax are lengths in xz, not times: t grows by twice the maximum speed, so links
        // are crossed faster than the agent walks. A purely vertical link has tmax 0 and ends in
        // its first step.
        anim.tmax = dtVdist2D(anim.startPos, anim.endPos);
        ag->state = DT_CROWDAGENT_STATE_OFFMESH;
        ag->ncorners = 0;
        ag->nneis = 0;
    }
    // 12: move along the links.
    for (int idx : m_ActiveAgents)
    {
        dtCrowdAgent* ag = m_Agents[(size_t)idx];
        dtCrowdAgentAnimation& anim = m_Anims[(size_t)idx];
        if (!anim.polyRef || (ag->flags & DT_CROWD_AGENT_STOPPED) ||
            !(ag->params.updateFlags & DT_CROWD_AUTO_TRAVERSE_OFFMESH_LINK))
            continue;
        anim.t += 2 * ag->params.maxSpeed * dt;
        // The first stretch takes the agent from where it stood to the link's start. It is at most
        // 15 percent of the length: a radius of 0.5 gives 1.125 on a link of 10 and 0.6 on one of
        // 4.
        const float lead = dtMin(2.25f * ag->params.radius, 0.15f * anim.tmax);
        float dir[3];
        if (anim.t < lead)
        {
            dtVlerp(ag->npos, anim.initPos, anim.startPos, lead > 0 ? anim.t / lead : 1.0f);
            dtVsub(dir, anim.startPos, anim.initPos);
        }
        else if (anim.t < anim.tmax)
        {
            const float span = anim.tmax - lead;
            dtVlerp(ag->npos, anim.startPos, anim.endPos, span > 0 ? (anim.t - lead) / span : 1.0f);
            dtVsub(dir, anim.endPos, anim.startPos);
        }
        else
        {
            // Has to come before movePosition, so that the corridor begins at the polygon past the
            // link. It leaves startPos and endPos as they are. The factor below is 1 or more,
            // which carries the rest of the step on past the end: lead 1, tmax 10 and t 10.5 give
            // 9.5 / 9, about 1.06.
            completeOffMeshLink(idx, false);
            const float span = anim.tmax - lead;
            float landed[3];
            dtVlerp(landed, anim.startPos, anim.endPos, span > 0 ? (anim.t - lead) / span : 1.0f);
            dtPathCorridor& c = ag->corridor;
            c.movePosition(landed, m_NavQuery, &m_Filters[(size_t)idx]);
            dtVcopy(ag->npos, c.getPos());
            dtVsub(dir, ag->npos, anim.endPos);
        }
        dir[1] = 0;
        const float len = dtVlen(dir);
        if (len > 0)
            dtVscale(dir, dir, ag->params.maxSpeed / len);
        else
            dtVset(dir, 0, 0, 0);
        dtVcopy(ag->vel, dir);
        dtVcopy(ag->nvel, dir);
    }
    // 13: the velocity the agents were actually moved at.
    f.run(&Frame::VelocityJob);
}
