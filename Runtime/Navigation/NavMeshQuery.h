#pragma once
// Path and position queries over one navigation mesh: nearest polygon, box queries, a sliced A*
// search, string pulling, sliding along the surface, raycasts, wall distances and neighbourhoods.
// No allocation during queries: every node comes from pools sized at creation.
#include <stdint.h>

#include "Runtime/Navigation/NavMesh.h"

class dtQueryFilter
{
public:
    dtQueryFilter();
    bool passFilter(uint32_t flags) const { return (flags & m_IncludeFlags) != 0; }
    float getAreaCost(int area) const { return m_AreaCost[area & (DT_MAX_AREAS - 1)]; }
    void setAreaCost(int area, float cost) { m_AreaCost[area & (DT_MAX_AREAS - 1)] = cost; }
    uint32_t getIncludeFlags() const { return m_IncludeFlags; }
    void setIncludeFlags(uint32_t flags) { m_IncludeFlags = flags; }

private:
    float m_AreaCost[DT_MAX_AREAS];
    uint32_t m_IncludeFlags;
};

static const uint32_t DT_NODE_PARENT_MASK = 0x3FFFFFFFu;
static const uint32_t DT_NODE_OPEN = 0x40000000u;
static const uint32_t DT_NODE_CLOSED = 0x80000000u;
static const unsigned short DT_NULL_IDX = 0xFFFF;

struct dtNode
{
    float pos[3];
    float cost;
    float total;
    uint32_t pidxAndFlags; // parent index + 1 in bits 0-29, open and closed in 30 and 31
    dtPolyRef id;

    uint32_t pidx() const { return pidxAndFlags & DT_NODE_PARENT_MASK; }
    void setPidx(uint32_t p) { pidxAndFlags = (pidxAndFlags & ~DT_NODE_PARENT_MASK) | (p & DT_NODE_PARENT_MASK); }
    bool isOpen() const { return (pidxAndFlags & DT_NODE_OPEN) != 0; }
    bool isClosed() const { return (pidxAndFlags & DT_NODE_CLOSED) != 0; }
};

uint32_t dtHashRef(dtPolyRef a);

class dtNodePool
{
public:
    dtNodePool(int maxNodes, int hashSize);
    ~dtNodePool();
    dtNodePool(const dtNodePool&) = delete;
    dtNodePool& operator=(const dtNodePool&) = delete;
    bool ok() const { return m_Nodes && m_Next && m_First; }

    void clear();
    dtNode* getNode(dtPolyRef id);
    dtNode* findNode(dtPolyRef id) const;
    uint32_t getNodeIdx(const dtNode* node) const { return node ? (uint32_t)(node - m_Nodes) + 1 : 0; }
    dtNode* getNodeAtIdx(uint32_t idx) const { return idx ? &m_Nodes[idx - 1] : nullptr; }
    int getMaxNodes() const { return m_MaxNodes; }
    int getNodeCount() const { return m_NodeCount; }

private:
    dtNode* m_Nodes;
    unsigned short* m_First;
    unsigned short* m_Next;
    int m_MaxNodes;
    int m_HashSize;
    int m_NodeCount;
};

class dtNodeQueue
{
public:
    explicit dtNodeQueue(int n);
    ~dtNodeQueue();
    dtNodeQueue(const dtNodeQueue&) = delete;
    dtNodeQueue& operator=(const dtNodeQueue&) = delete;
    bool ok() const { return m_Heap != nullptr; }

    void clear() { m_Size = 0; }
    bool empty() const { return m_Size == 0; }
    dtNode* top() const { return m_Heap[0]; }
    void push(dtNode* node);
    dtNode* pop();
    void modify(dtNode* node);

private:
    void bubbleUp(int i, dtNode* node);
    void trickleDown(int i, dtNode* node);

    dtNode** m_Heap;
    int m_Capacity;
    int m_Size;
};

struct dtRaycastResult
{
    float t;
    float hitNormalX;
    float hitNormalZ;
    float pathCost;
    dtPolyRef lastRef;
    dtPolyRef hitRef;
};

enum dtStraightPathFlags
{
    DT_STRAIGHTPATH_START = 0x01,
    DT_STRAIGHTPATH_END = 0x02,
    DT_STRAIGHTPATH_OFFMESH_CONNECTION = 0x04
};

class dtNavMeshQuery
{
public:
    dtNavMeshQuery();
    ~dtNavMeshQuery();
    dtNavMeshQuery(const dtNavMeshQuery&) = delete;
    dtNavMeshQuery& operator=(const dtNavMeshQuery&) = delete;

    dtStatus initPools(const dtNavMesh* mesh, int maxNodes);
    const dtNavMesh* getAttachedNavMesh() const { return m_Mesh; }
    const dtNodePool* getNodePool() const { return m_NodePool; }

    dtStatus findNearestPoly(const float* center, const float* extents, const dtQueryFilter* filter,
                             dtPolyRef* nearestRef, float* nearestPt) const;
    dtStatus queryPolygons(const float* center, const float* extents, const dtQueryFilter* filter, dtPolyRef* polys,
                           int* polyCount, int maxPolys) const;
    dtStatus closestPointOnPoly(dtPolyRef ref, const float* pos, float* closest) const;
    void closestPointOnPolyInTile(const dtMeshTile* tile, const dtPoly* poly, dtPolyRef ref, const float* pos,
                                  float* closest) const;
    dtStatus closestPointOnPolyBoundary(dtPolyRef ref, const float* pos, float* closest) const;
    dtStatus getPolyHeight(dtPolyRef ref, const float* pos, float* height) const;
    bool isInClosedList(dtPolyRef ref) const;

    dtStatus initSlicedFindPath(dtPolyRef startRef, dtPolyRef endRef, const float* startPos, const float* endPos,
                                const dtQueryFilter* filter);
    dtStatus updateSlicedFindPath(int maxIter, int* doneIters);
    dtStatus finalizeSlicedFindPath(int* pathCount);
    dtStatus finalizeSlicedFindPathPartial(int* pathCount, const dtPolyRef* existing, int existingSize);
    dtStatus getPath(dtPolyRef* path, int* pathCount, int maxPath);

    dtStatus findStraightPath(const float* startPos, const float* endPos, const dtPolyRef* path, int pathSize,
                              float* straightPath, unsigned char* straightPathFlags, dtPolyRef* straightPathRefs,
                              int* straightPathCount, int maxStraightPath) const;
    dtStatus getPortalPoints(dtPolyRef from, dtPolyRef to, float* left, float* right) const;

    dtStatus moveAlongSurface(dtPolyRef startRef, const float* startPos, const float* endPos,
                              const dtQueryFilter* filter, float* resultPos, dtPolyRef* visited, int* visitedCount,
                              int maxVisitedSize) const;
    dtStatus raycast(dtPolyRef startRef, const float* startPos, const float* endPos, const dtQueryFilter* filter,
                     dtRaycastResult* hit, dtPolyRef* path, int* pathCount, int maxPath) const;
    dtStatus findDistanceToWall(dtPolyRef startRef, const float* centerPos, const dtQueryFilter* filter,
                                float* hitDist, float* hitPos, float* hitNormal, uint32_t* hitFlags) const;
    dtStatus findLocalNeighbourhood(dtPolyRef startRef, const float* centerPos, float radius,
                                    const dtQueryFilter* filter, dtPolyRef* resultRef, dtPolyRef* resultParent,
                                    int* resultCount, int maxResult) const;
    dtStatus getPolyWallSegments(dtPolyRef ref, const dtQueryFilter* filter, float* segmentVerts,
                                 dtPolyRef* segmentRefs, int* segmentCount, int maxSegments) const;

private:
    struct QueryData
    {
        dtStatus status;
        dtNode* lastBestNode;
        dtNode* pathHead;
        float lastBestNodeCost;
        dtPolyRef startRef;
        dtPolyRef endRef;
        float startPos[3];
        float endPos[3];
        const dtQueryFilter* filter;
    };

    float costMultiplier(dtPolyRef ref, const dtQueryFilter* filter) const;
    void clampToPoly(const dtMeshTile* tile, const dtPoly* poly, const float* pos, float* closest) const;
    bool polyHeightInTile(const dtMeshTile* tile, const dtPoly* poly, const float* pos, float* height) const;
    dtStatus closestPointOnConnection(dtPolyRef ref, const float* pos, float* closest) const;
    int reversePath(dtNode* last);
    void clearQuery();

    const dtNavMesh* m_Mesh;
    QueryData m_Query;
    dtNodePool* m_TinyNodePool;
    dtNodePool* m_NodePool;
    dtNodeQueue* m_OpenList;
};

dtNavMeshQuery* dtAllocNavMeshQuery(const dtNavMesh* mesh, int maxNodes);
void dtFreeNavMeshQuery(dtNavMeshQuery* query);
