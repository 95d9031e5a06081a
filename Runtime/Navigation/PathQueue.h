#pragma once
// Long path searches for the crowd: one request at a time, advanced by a per-frame iteration budget;
// a finished result waits two further updates to be fetched.
#include <stdint.h>

#include "Runtime/Navigation/NavMeshQuery.h"

// A finished search's start, end and visited nodes, for debugging.
struct dtPathQueryInfo
{
    struct Node
    {
        float pos[3];
        int parent; // index in the list, -1 for none
    };
    int agentIndex;
    dtPolyRef startRef;
    dtPolyRef endRef;
    float startPos[3];
    float endPos[3];
    Node* nodes;
    int nodeCount;
};
void dtFreePathQueryInfo(dtPathQueryInfo* info);

typedef uint32_t dtPathQueueRef;
static const dtPathQueueRef DT_PATHQ_INVALID = 0;

class dtPathQueue
{
public:
    dtPathQueue();
    ~dtPathQueue();
    dtPathQueue(const dtPathQueue&) = delete;
    dtPathQueue& operator=(const dtPathQueue&) = delete;

    bool init(int chunk, int maxNodes, const dtNavMesh* mesh);
    dtPathQueueRef request(dtPolyRef startRef, dtPolyRef endRef, const float* startPos, const float* endPos,
                           const dtQueryFilter* filter, bool record = false);
    void update(int maxIterations, int* usedIterations);
    dtStatus getRequestStatus(dtPathQueueRef ref) const;
    int getRequestPathSize(dtPathQueueRef ref) const;
    dtStatus getPathResult(dtPathQueueRef ref, dtPolyRef* path, int* pathCount, float* endPos, int32_t* stamp,
                           dtPathQueryInfo** info, int maxPath);
    void setStaleInProgress(dtPathQueueRef ref);
    void clear();
    void purge();

    dtPathQueueRef currentRequest() const { return m_Ref; }
    const dtNavMeshQuery* getNavQuery() const { return m_Query; }
    int idleUpdates() const { return m_Idle; }
    // Lets a test start the ids anywhere (their wrap skips 0).
    void setNextRequestId(dtPathQueueRef next) { m_NextRef = next ? next : 1; }

private:
    void record();
    void dropInfo();

    dtPathQueueRef m_Ref;
    float m_StartPos[3];
    float m_EndPos[3];
    dtPolyRef m_StartRef;
    dtPolyRef m_EndRef;
    dtPolyRef* m_Path;
    int m_PathCount;
    int m_PathCapacity;
    dtStatus m_Status;
    int m_KeepAlive;
    int32_t m_Stamp;
    dtQueryFilter m_Filter;
    bool m_Record;
    dtPathQueryInfo* m_Info;
    dtPathQueueRef m_NextRef;
    int m_Chunk;
    int m_Idle;
    dtNavMeshQuery* m_Query;
    const dtNavMesh* m_Mesh;
};
