/*
 * Declares the storage and interface of a crowd whose parts are tied together by slot index: one
 * handle selects the agent in m_Agents, its filter in m_Filters and its animation in m_Anims.
 * Agents are held by pointer, while filters, animations and obstacles lie by value in vectors, so
 * pointers to those last only until the vector reallocates. Callers change state through the
 * handle methods, and update takes the time step for a frame. The inline getters do no range
 * check, so a handle has to be valid before it is used.
 */
#pragma once
// The crowd simulator: every agent and avoidance obstacle, their filters and link records, the
// occupied links, the path and move-request queues, the proximity grid and the avoidance settings,
// and the per-frame update. Handles are slot indices (-1 none); a freed slot is reused by the next add.
#include <set>
#include <stdint.h>
#include <vector>

#include "Runtime/Navigation/LocalBoundary.h"
#include "Runtime/Navigation/ObstacleAvoidance.h"
#include "Runtime/Navigation/PathCorridor.h"
#include "Runtime/Navigation/PathQueue.h"
#include "Runtime/Navigation/ProximityGrid.h"

// A forward declaration is enough, since only pointers to it appear here.
class HeightMeshQuery;

typedef int dtCrowdHandle;

static const int DT_CROWDAGENT_MAX_NEIGHBOURS = 8;
// cornerVerts is sized from this as 4 * 3 = 12 floats, so changing it changes the size of every
// agent.
static const int DT_CROWDAGENT_MAX_CORNERS = 4;
static const int DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS = 5;
// Sizes m_JobQueries, so a job index used there has to stay below 16.
static const int DT_CROWD_MAX_JOBS = 16;

struct dtCrowdNeighbour
{
    int idx;
    float dist;
};

enum CrowdAgentState
{
    DT_CROWDAGENT_STATE_INVALID = 0,
    DT_CROWDAGENT_STATE_WALKING = 1,
    DT_CROWDAGENT_STATE_OFFMESH = 2,
    DT_CROWDAGENT_STATE_WAITING_OFFMESH = 3
};

enum CrowdAgentTargetState
{
    DT_CROWDAGENT_TARGET_NONE = 0,
    DT_CROWDAGENT_TARGET_REQUESTING = 1,
    DT_CROWDAGENT_TARGET_WAITING_FOR_PATH = 2
};

// Bits that combine in dtCrowdAgent::flags: an active agent with a destination holds 1 + 16 = 17.
// The field is an unsigned char, which leaves room for two more bits, 64 and 128.
enum CrowdAgentFlags
{
    DT_CROWD_AGENT_ACTIVE = 1,
    DT_CROWD_AGENT_BRAKING = 2,
    DT_CROWD_AGENT_TARGET_REQUESTED = 4,
    DT_CROWD_AGENT_STOPPED = 8,
    DT_CROWD_AGENT_HAS_DESTINATION = 16,
    DT_CROWD_AGENT_REPATH_REQUESTED = 32
};

// A separate set of bits from CrowdAgentFlags with overlapping values: 2 is braking in one and
// automatic link traversal in the other, so the two must not be mixed.
enum UpdateFlags
{
    DT_CROWD_OBSTACLE_AVOIDANCE = 1,
    DT_CROWD_AUTO_TRAVERSE_OFFMESH_LINK = 2,
    DT_CROWD_AUTO_BRAKING = 4,
    DT_CROWD_AUTO_REPATH = 8
};

// Free is zero, so a zero-initialised obstacle reads as a free slot.
enum CrowdObstacleShape
{
    DT_CROWD_OBSTACLE_FREE = 0,
    DT_CROWD_OBSTACLE_CAPSULE = 1,
    DT_CROWD_OBSTACLE_BOX = 2
};

struct dtCrowdAgentParams
{
    float radius;
    float height;
    float maxAcceleration;
    float maxSpeed;
    float stoppingDistance;
    uint32_t areaMask;
    unsigned char priority; // higher is more important
    unsigned char updateFlags;
    unsigned char obstacleAvoidanceType;
    // Rounds the four byte fields up to a full 32-bit word, so the struct has no hidden padding
    // after them.
    unsigned char pad;
};

struct dtCrowdAgent
{
    dtPathCorridor corridor;
    dtLocalBoundary boundary;
    dtCrowdAgentParams params;
    // Only meaningful while the slot is in use, because nneis is a free-list link rather than a
    // count once the agent is removed.
    dtCrowdNeighbour neis[DT_CROWDAGENT_MAX_NEIGHBOURS];
    int nneis; // the next free slot while the slot is free
    dtPolyRef cornerPolys[DT_CROWDAGENT_MAX_CORNERS];
    // Three floats per corner: corner 2 starts at element 6.
    float cornerVerts[DT_CROWDAGENT_MAX_CORNERS * 3];
    unsigned char cornerFlags[DT_CROWDAGENT_MAX_CORNERS];
    int ncorners;
    float npos[3];
    float disp[3];
    float dvel[3];
    float vel[3];
    float nvel[3];
    float mvel[3];
    float remainingDistance;
    float topologyOptTime;
    float desiredSpeed;
    float requestedDestination[3];
    float targetPos[3];
    dtPolyRef targetRef;
    unsigned char targetState;
    unsigned char state;
    unsigned char flags;
};

struct dtCrowdAgentAnimation
{
    float initPos[3];
    float startPos[3];
    float endPos[3];
    dtPolyRef polyRef;
    float t;
    float tmax;
};

struct dtCrowdObstacle
{
    float pos[3];
    float vel[3];
    float extents[3];
    float worldExtents[3];
    float xAxis[3];
    float yAxis[3];
    float zAxis[3];
    int shape;
    int next;
};

// How many jobs a crowd phase runs as, for this many workers and active agents.
int CalculateNumberOfJobs(int workerThreads, int activeAgents);
// How many jobs the transform write-back of this many agents runs as (about ten agents a job).
int CalculateWriteBackJobCount(int agents);
// Job i of n takes floor(remaining / (n - i)) entries; the sizes in order.
void PrepareJobSizes(int total, int jobs, int* sizes);

// Copying is disabled, as a member-wise copy would leave two crowds pointing at the same agents,
// queries, grid and path buffer.
class dtCrowd
{
public:
    dtCrowd();
    ~dtCrowd();
    dtCrowd(const dtCrowd&) = delete;
    dtCrowd& operator=(const dtCrowd&) = delete;

    bool init(int n);
    bool setNavMesh(const dtNavMesh* mesh, const HeightMeshQuery* heightQuery, float searchScale, int maxNodes);
    void purge();

    void setObstacleAvoidanceParams(int idx, const dtObstacleAvoidanceParams* params);
    const dtObstacleAvoidanceParams* getObstacleAvoidanceParams(int idx) const;

    bool addAgent(dtCrowdHandle& handle, const float* pos, const dtCrowdAgentParams* params);
    // The handle is passed by reference, so the call can change the caller's variable. Other
    // copies of the handle are out of its reach and may later name a different agent in the reused
    // slot.
    void removeAgent(dtCrowdHandle& handle);
    // The handle must name an existing slot: -1 would turn into a huge index.
    dtCrowdAgent* getAgent(dtCrowdHandle handle) { return m_Agents[handle]; }
    const dtCrowdAgent* getAgent(dtCrowdHandle handle) const { return m_Agents[handle]; }
    // Points into m_Anims, so don't keep it across a call that can grow the agent arrays.
    dtCrowdAgentAnimation* getAgentAnimation(dtCrowdHandle handle) { return &m_Anims[(size_t)handle]; }
    dtQueryFilter* getAgentFilter(int index) { return &m_Filters[(size_t)index]; }
    int getAgentCapacity() const { return m_MaxAgents; }
    bool ReserveAgents(int n);

    void updateAgentParameters(dtCrowdHandle handle, const dtCrowdAgentParams* params);
    void initializeAgentFilter(dtCrowdHandle handle, const float* costs, int n);
    void updateAgentFilterCost(int index, int area, float cost);
    void UpdateFilterCost(int area, float cost);
    bool requestMoveTarget(dtCrowdHandle handle, const float* pos);
    void resetAgentPath(dtCrowdHandle handle);
    void setAgentPath(dtCrowdHandle handle, const float* start, const float* end, const dtPolyRef* polys, int count,
                      bool partial);
    void moveAgent(dtCrowdHandle handle, const float* pos);
    void updateAgentPosition(dtCrowdHandle handle, const float* pos);
    void updateAgentVelocity(dtCrowdHandle handle, const float* vel);
    void stopExplicit(dtCrowdHandle handle, bool stop);
    void completeOffMeshLink(int index, bool teleport);
    bool hasPath(int index) const;
    void getMoveTarget(dtCrowdHandle handle, float* out) const;
    void getSteerTarget(dtCrowdHandle handle, float* out) const;
    float CalculateRemainingPath(dtCrowdHandle handle) const;
    void markPathStale(int index);
    bool IsRefOccupied(dtPolyRef ref) const { return m_OccupiedLinks.count(ref) != 0; }
    // A set holds each ref once: occupying a link twice leaves one entry, and a single erase frees
    // it however many times it was occupied.
    void OccupyRef(dtPolyRef ref) { m_OccupiedLinks.insert(ref); }

    bool AddObstacle(dtCrowdHandle& handle);
    void RemoveObstacle(dtCrowdHandle& handle);
    // Points into m_Obstacles and goes stale when that vector reallocates, so fetch it again after
    // adding or reserving obstacles.
    dtCrowdObstacle* GetObstacle(dtCrowdHandle handle) { return &m_Obstacles[(size_t)handle]; }
    // Counts slots, including free ones, so it is a bound for handles and not the number of live
    // obstacles.
    int getObstacleCapacity() const { return (int)m_Obstacles.size(); }
    bool ReserveObstacles(int m);
    void SetObstaclePositionAndVelocity(dtCrowdHandle handle, const float* pos, const float* vel);
    void SetObstacleCylinder(dtCrowdHandle handle, const float* extents, const float* xAxis, const float* yAxis,
                             const float* zAxis);
    void SetObstacleBox(dtCrowdHandle handle, const float* extents, const float* xAxis, const float* yAxis,
                        const float* zAxis);

    void update(float dt, void* debugInfo = nullptr, int debugIndex = -1);

    const dtNavMeshQuery* getNavMeshQuery() const { return m_NavQuery; }
    const float* getQueryExtents() const { return m_Ext; }
    const dtQueryFilter& getDefaultFilter() const { return m_DefaultFilter; }
    const dtProximityGrid* getGrid() const { return m_Grid; }
    const dtPathQueue& getPathQueue() const { return m_PathQueue; }
    int getActiveAgentCount() const { return (int)m_ActiveAgents.size(); }
    // Refers to the crowd's own list, so its contents change whenever the crowd rebuilds it; copy
    // it to keep a snapshot.
    const std::vector<int>& getActiveAgents() const { return m_ActiveAgents; }
    void setMaxPathIterations(int n) { m_MaxPathIterations = n; }
    void setPredictionTime(float t) { m_PredictionTime = t; }
    int getLastJobCount() const { return m_LastJobCount; }
    dtPathQueueRef getCurrentPathRequest() const { return m_PathRequestId; }

    // The crowd's phases, public for the update's job functions.
    struct Frame;

private:
    void UpdateActiveAgentIDs();
    void UpdateActiveObstacleIDs();
    void requestMoveTargetReplan(int index, dtPolyRef ref, const float* pos);
    void UpdateMoveRequest();
    void UpdateTopologyOptimization(float dt);
    void UpdateProximityGrid();
    void removeFromMoveQueue(int index);
    bool growResultBuffer(int count);
    float findNearest(const float* pos, const dtQueryFilter* filter, dtPolyRef* ref, float* nearest) const;

    // Growing this vector moves only the pointers, so a dtCrowdAgent* stays valid where a pointer
    // into m_Filters or m_Anims would not.
    std::vector<dtCrowdAgent*> m_Agents;
    std::vector<dtQueryFilter> m_Filters;
    std::vector<dtCrowdAgentAnimation> m_Anims;
    std::vector<int> m_MoveRequests;
    std::vector<int> m_ActiveAgents;
    int m_MaxAgents;
    int m_FreeAgent;

    std::vector<dtCrowdObstacle> m_Obstacles;
    std::vector<int> m_ActiveObstacles;
    int m_FreeObstacle;

    dtQueryFilter m_DefaultFilter;
    dtObstacleAvoidanceParams m_ObstacleParams[DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS];
    dtObstacleAvoidanceQuery* m_ObstacleQuery;
    dtProximityGrid* m_Grid;
    dtPathQueue m_PathQueue;
    dtPolyRef* m_PathResult;
    // Describes the buffer at m_PathResult, so the two have to change together.
    int m_PathResultCapacity;
    std::set<dtPolyRef> m_OccupiedLinks;
    float m_Ext[3];
    float m_PredictionTime;
    int m_MaxPathIterations;
    // One id with one agent index: a single path request can be tracked here at a time.
    dtPathQueueRef m_PathRequestId;
    int m_PathRequestAgent;
    dtNavMeshQuery* m_NavQuery;
    // A Detour query keeps its node pool and search state inside itself, so jobs that run at once
    // cannot share one.
    dtNavMeshQuery* m_JobQueries[DT_CROWD_MAX_JOBS];
    const HeightMeshQuery* m_HeightQuery;
    int m_LastJobCount;
};
