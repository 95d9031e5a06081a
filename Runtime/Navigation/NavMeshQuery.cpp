/*
 * Answers questions about a navigation mesh: nearest points, heights, paths, surface moves,
 * raycasts and walls. The path search runs as initSlicedFindPath, updateSlicedFindPath until it is
 * no longer in progress, a finalize call and then getPath, with its state kept in m_Query between
 * calls. The search and findDistanceToWall share the main node pool and open list, so a wall
 * lookup in the middle of a search destroys it. moveAlongSurface and findLocalNeighbourhood share
 * the tiny pool. Some const methods therefore write to shared pools, and calls on one query must
 * not overlap in time.
 */
#include "Runtime/Navigation/NavMeshQuery.h"

#include <float.h>
#include <new>
#include <string.h>

#include "Runtime/Navigation/NavMeshAlloc.h"
#include "Runtime/Navigation/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMeshTileDetail.h"

namespace
{
// Keeps the estimate slightly below the straight distance, so that rounding does not lift it above
// the real remaining cost where the cost multiplier is 1.
const float kHeuristicScale = 0.999f;
// The tiny pool serves the local floods, which can therefore look up at most 64 polygons, counting
// neighbours that are looked up and then rejected.
const int kTinyPoolNodes = 64;
// Must be a power of two, because the pool masks the hash with the bucket count minus 1.
const int kTinyPoolBuckets = 32;
const int kMaxStack = 48;
const int kMaxNeisPerEdge = 4;
// Node indices are unsigned short. With 65535 nodes they run from 0 to 65534, which leaves 0xFFFF
// free as the end mark of the hash chains.
const int kMaxNodesLimit = 65535;
// A raycast crosses each polygon once; a walk this long only happens over forged geometry.
const int kMaxRaycastSteps = 1 << 16;

// Returns raw memory: no constructor runs and the contents are undefined, so whoever uses the
// array must write an element before reading it.
template<class T>
T* AllocArray(int count)
{
    return (T*)dtAlloc((int)sizeof(T) * count);
}
} // namespace

// Starts with all 32 include bits set and a cost of 1 for each area, so path cost equals distance
// until the caller changes it.
dtQueryFilter::dtQueryFilter() : m_IncludeFlags(0xFFFFFFFFu)
{
    for (int i = 0; i < DT_MAX_AREAS; ++i)
        m_AreaCost[i] = 1.0f;
}

// The shifts and multiplications stir the high bits of the reference into the low ones. That
// matters because the node pool keeps only the low bits of the result to choose a bucket.
uint32_t dtHashRef(dtPolyRef a)
{
    a = (~a) + (a << 18);
    a = a ^ (a >> 31);
    a = a * 21;
    a = a ^ (a >> 11);
    a = a * 65;
    a = a ^ (a >> 22);
    return (uint32_t)a;
}

// ---------------------------------------------------------------------------------------------
// Node pool and queue

dtNodePool::dtNodePool(int maxNodes, int hashSize)
    : m_Nodes(nullptr), m_First(nullptr), m_Next(nullptr), m_MaxNodes(maxNodes), m_HashSize(hashSize), m_NodeCount(0)
{
    // A failed allocation is not reported here, so ok() must be asked before the pool is used, as
    // initPools does. The arrays never grow, so a dtNode pointer keeps its address for the life of
    // the pool.
    m_Nodes = AllocArray<dtNode>(maxNodes);
    m_Next = AllocArray<unsigned short>(maxNodes);
    m_First = AllocArray<unsigned short>(hashSize);
    // Filling with 0xFF bytes turns each unsigned short into 0xFFFF, the mark for an empty bucket
    // or the end of a chain.
    if (m_Next)
        memset(m_Next, 0xFF, sizeof(unsigned short) * maxNodes);
    if (m_First)
        memset(m_First, 0xFF, sizeof(unsigned short) * hashSize);
}

dtNodePool::~dtNodePool()
{
    dtFree(m_Nodes);
    dtFree(m_Next);
    dtFree(m_First);
}

// Resetting the buckets and the count is enough: getNode rewrites a node and its m_Next entry when
// it hands the slot out again. Node pointers from before the call will then refer to reused slots.
void dtNodePool::clear()
{
    memset(m_First, 0xFF, sizeof(unsigned short) * m_HashSize);
    m_NodeCount = 0;
}

// Never allocates, so null means that getNode has not stored this polygon since the last clear.
dtNode* dtNodePool::findNode(dtPolyRef id) const
{
    const uint32_t bucket = dtHashRef(id) & (uint32_t)(m_HashSize - 1);
    for (unsigned short i = m_First[bucket]; i != DT_NULL_IDX; i = m_Next[i])
        if (m_Nodes[i].id == id)
            return &m_Nodes[i];
    return nullptr;
}

// Finds the polygon's node or creates one with zero cost, flags and parent. A node that already
// exists is returned even when the pool is full; null means a new one was needed and there was no
// room.
dtNode* dtNodePool::getNode(dtPolyRef id)
{
    const uint32_t bucket = dtHashRef(id) & (uint32_t)(m_HashSize - 1);
    for (unsigned short i = m_First[bucket]; i != DT_NULL_IDX; i = m_Next[i])
        if (m_Nodes[i].id == id)
            return &m_Nodes[i];
    if (m_NodeCount >= m_MaxNodes)
        return nullptr;
    const unsigned short i = (unsigned short)m_NodeCount++;
    dtNode* node = &m_Nodes[i];
    dtVset(node->pos, 0, 0, 0);
    node->cost = 0;
    node->total = 0;
    node->pidxAndFlags = 0;
    node->id = id;
    // The new node goes to the head of its bucket's chain, and the old head becomes its successor.
    // The link must be saved before the bucket is overwritten, or the rest of the chain is lost.
    m_Next[i] = m_First[bucket];
    m_First[bucket] = i;
    return node;
}

dtNodeQueue::dtNodeQueue(int n) : m_Heap(nullptr), m_Capacity(n), m_Size(0)
{
    // One slot more than n, which matches the check in push that still accepts a node when the
    // size equals the capacity.
    m_Heap = AllocArray<dtNode*>(n + 1);
}

dtNodeQueue::~dtNodeQueue()
{
    dtFree(m_Heap);
}

// Treats slot i as a hole: parents with a larger total slide down into it, and the node is written
// once at the end. The node's total must already hold its new value.
void dtNodeQueue::bubbleUp(int i, dtNode* node)
{
    int parent = (i - 1) / 2;
    while (i > 0 && node->total < m_Heap[parent]->total)
    {
        m_Heap[i] = m_Heap[parent];
        i = parent;
        parent = (i - 1) / 2;
    }
    m_Heap[i] = node;
}

// Moves the hole all the way down to a leaf along the smaller children without comparing them to
// the node, then lets bubbleUp lift the node to its proper place.
void dtNodeQueue::trickleDown(int i, dtNode* node)
{
    int child = i * 2 + 1;
    while (child < m_Size)
    {
        if (child + 1 < m_Size && m_Heap[child + 1]->total < m_Heap[child]->total)
            ++child;
        m_Heap[i] = m_Heap[child];
        i = child;
        child = i * 2 + 1;
    }
    bubbleUp(i, node);
}

// A node is dropped silently once all slots are taken. The searches here queue a node only while
// its open flag is clear, so it is queued at most once and the slots suffice for the whole pool.
void dtNodeQueue::push(dtNode* node)
{
    if (m_Size > m_Capacity)
        return;
    ++m_Size;
    bubbleUp(m_Size - 1, node);
}

// The heap must not be empty, so callers test empty() first. The last element is taken out of its
// slot and sifted in from the root; for a heap of one there is nothing left to move.
dtNode* dtNodeQueue::pop()
{
    dtNode* result = m_Heap[0];
    --m_Size;
    if (m_Size > 0)
        trickleDown(0, m_Heap[m_Size]);
    return result;
}

// Finds the node by a linear scan and moves it only upwards, so it is correct only after the total
// was lowered. Both callers skip the node unless the new total is smaller.
void dtNodeQueue::modify(dtNode* node)
{
    for (int i = 0; i < m_Size; ++i)
        if (m_Heap[i] == node)
        {
            bubbleUp(i, node);
            return;
        }
}

// ---------------------------------------------------------------------------------------------

dtNavMeshQuery* dtAllocNavMeshQuery(const dtNavMesh* mesh, int maxNodes)
{
    // The object is built by placement new in a dtAlloc block, so it has to be released with
    // dtFreeNavMeshQuery and not with delete.
    void* mem = dtAlloc((int)sizeof(dtNavMeshQuery));
    if (!mem)
        return nullptr;
    dtNavMeshQuery* query = new (mem) dtNavMeshQuery;
    // Pools that were created before the failure are released by the destructor, which skips those
    // that are still null.
    if (dtStatusFailed(query->initPools(mesh, maxNodes)))
    {
        dtFreeNavMeshQuery(query);
        return nullptr;
    }
    return query;
}

void dtFreeNavMeshQuery(dtNavMeshQuery* query)
{
    if (!query)
        return;
    query->~dtNavMeshQuery();
    dtFree(query);
}

namespace
{
// Clears the caller's pointer as well, so that a second call or a later destructor does nothing.
template<class T>
void DestroyWithHooks(T*& object)
{
    if (object)
    {
        object->~T();
        dtFree(object);
        object = nullptr;
    }
}
// Gives null when the block cannot be allocated. An object that is returned may still have failed
// to get its own arrays, which is why initPools also tests ok().
template<class T, class... Args>
T* CreateWithHooks(Args... args)
{
    void* mem = dtAlloc((int)sizeof(T));
    return mem ? new (mem) T(args...) : nullptr;
}
} // namespace

dtNavMeshQuery::dtNavMeshQuery() : m_Mesh(nullptr), m_TinyNodePool(nullptr), m_NodePool(nullptr), m_OpenList(nullptr)
{
    // Leaves the status at failure, so an update or getPath before any search was started is
    // refused.
    clearQuery();
}

dtNavMeshQuery::~dtNavMeshQuery()
{
    DestroyWithHooks(m_TinyNodePool);
    DestroyWithHooks(m_NodePool);
    DestroyWithHooks(m_OpenList);
}

// Can be called again to change the mesh or the pool size, since the old pools are destroyed
// first. With maxNodes of 0 only the tiny pool exists: local floods work, while the path search
// and findDistanceToWall return an invalid parameter.
dtStatus dtNavMeshQuery::initPools(const dtNavMesh* mesh, int maxNodes)
{
    if (!mesh || maxNodes < 0 || maxNodes > kMaxNodesLimit)
        return NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM;
    m_Mesh = mesh;
    DestroyWithHooks(m_TinyNodePool);
    DestroyWithHooks(m_NodePool);
    DestroyWithHooks(m_OpenList);
    m_TinyNodePool = CreateWithHooks<dtNodePool>(kTinyPoolNodes, kTinyPoolBuckets);
    if (!m_TinyNodePool || !m_TinyNodePool->ok())
        return NAV_STATUS_FAILURE | NAV_STATUS_OUT_OF_MEMORY;
    if (maxNodes > 0)
    {
        // Rounds a quarter of the node count up to a power of two by copying the highest set bit
        // into all lower ones. For 100 nodes, 25 - 1 = 24 becomes 31 and the size is 32.
        // Subtracting 1 first keeps exact powers: 2048 nodes give 512 buckets.
        uint32_t v = (uint32_t)(maxNodes / 4) - 1;
        // Below 4 nodes the subtraction wraps around to the largest unsigned value, so v is set to
        // 0 here, which gives a single bucket.
        if (maxNodes / 4 == 0)
            v = 0;
        v |= v >> 1;
        v |= v >> 2;
        v |= v >> 4;
        v |= v >> 8;
        v |= v >> 16;
        const int hashSize = (int)(v + 1);
        m_NodePool = CreateWithHooks<dtNodePool>(maxNodes, hashSize);
        if (!m_NodePool || !m_NodePool->ok())
            return NAV_STATUS_FAILURE | NAV_STATUS_OUT_OF_MEMORY;
        m_OpenList = CreateWithHooks<dtNodeQueue>(maxNodes);
        if (!m_OpenList || !m_OpenList->ok())
            return NAV_STATUS_FAILURE | NAV_STATUS_OUT_OF_MEMORY;
    }
    return NAV_STATUS_SUCCESS;
}

// ---------------------------------------------------------------------------------------------
// Point queries

void dtNavMeshQuery::clampToPoly(const dtMeshTile* tile, const dtPoly* poly, const float* pos, float* closest) const
{
    // Works on the polygon's flat outline. The result equals pos, height included, when pos is
    // inside in x/z; otherwise it is the nearest point on the closest edge.
    float verts[DT_VERTS_PER_POLYGON * 3], ed[DT_VERTS_PER_POLYGON], et[DT_VERTS_PER_POLYGON];
    const int nv = poly->vertCount;
    for (int i = 0; i < nv; ++i)
        dtVcopy(&verts[i * 3], &tile->verts[poly->verts[i] * 3]);
    if (dtDistancePtPolyEdgesSqr(pos, verts, nv, ed, et))
    {
        dtVcopy(closest, pos);
        return;
    }
    int best = 0;
    for (int i = 1; i < nv; ++i)
        if (ed[i] < ed[best])
            best = i;
    // Edge i runs from vertex i to the next one, and the modulo closes the loop: for the last edge
    // of a 5-sided polygon, (4 + 1) % 5 leads back to vertex 0.
    dtVlerp(closest, &verts[best * 3], &verts[((best + 1) % nv) * 3], et[best]);
}

// Looks first for a detail triangle above or below pos, then falls back to the nearest triangle
// edge. It returns false and leaves height alone if no triangle yields a value, so callers set
// their default beforehand.
bool dtNavMeshQuery::polyHeightInTile(const dtMeshTile* tile, const dtPoly* poly, const float* pos,
                                      float* height) const
{
    const int polyIndex = (int)(poly - tile->polys);
    const int ntris = dtGetDetailTriangleCount(tile, poly, polyIndex);
    for (int t = 0; t < ntris; ++t)
    {
        const float* v[3];
        dtGetDetailTriangle(tile, poly, polyIndex, t, v);
        float h;
        if (dtClosestHeightPointTriangle(pos, v[0], v[1], v[2], h))
        {
            *height = h;
            return true;
        }
    }
    // Just outside every triangle: the height of the nearest edge point.
    float best = FLT_MAX;
    // This pass is needed because a point on or just past the outline can miss all triangles
    // through rounding.
    bool found = false;
    for (int t = 0; t < ntris; ++t)
    {
        const float* v[3];
        dtGetDetailTriangle(tile, poly, polyIndex, t, v);
        const int order[3][2] = {{2, 0}, {0, 1}, {1, 2}};
        for (int e = 0; e < 3; ++e)
        {
            const float* p = v[order[e][0]];
            const float* q = v[order[e][1]];
            float s;
            // s is the position of the nearest point from p to q, so the height on the next lines
            // is interpolated with it. Distance is measured in x/z only, as the height of pos must
            // not affect the choice.
            const float d = dtDistancePtSegSqr2D(pos, p, q, s);
            if (d < best)
            {
                best = d;
                *height = p[1] + (q[1] - p[1]) * s;
                found = true;
            }
        }
    }
    return found;
}

void dtNavMeshQuery::closestPointOnPolyInTile(const dtMeshTile* tile, const dtPoly* poly, dtPolyRef, const float* pos,
                                              float* closest) const
{
    // The point is clamped first, so that the height is sampled at a place on the polygon and not
    // at the original position.
    clampToPoly(tile, poly, pos, closest);
    float h;
    if (polyHeightInTile(tile, poly, closest, &h))
        closest[1] = h;
}

// A connection has no surface, so its closest point is one of its two end points and never a point
// between them. Equal distances choose the first end.
dtStatus dtNavMeshQuery::closestPointOnConnection(dtPolyRef ref, const float* pos, float* closest) const
{
    const dtOffMeshConnection* con = m_Mesh->getOffMeshConnection(ref);
    if (!con)
        return NAV_STATUS_FAILURE;
    const float* a = con->endPoints[0].snappedPos;
    const float* b = con->endPoints[1].snappedPos;
    dtVcopy(closest, dtVdistSqr(pos, a) <= dtVdistSqr(pos, b) ? a : b);
    return NAV_STATUS_SUCCESS;
}

dtStatus dtNavMeshQuery::closestPointOnPoly(dtPolyRef ref, const float* pos, float* closest) const
{
    if (dtDecodePolyIdType(ref) == DT_POLYTYPE_OFFMESH_CONNECTION)
        return closestPointOnConnection(ref, pos, closest);
    const dtMeshTile* tile;
    const dtPoly* poly;
    if (dtStatusFailed(m_Mesh->getTileAndPolyByRef(ref, &tile, &poly)))
        return NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM;
    closestPointOnPolyInTile(tile, poly, ref, pos, closest);
    return NAV_STATUS_SUCCESS;
}

// Differs from closestPointOnPoly in skipping the detail height: a point inside the polygon is
// returned unchanged, and one outside gets the height of the outline edge.
dtStatus dtNavMeshQuery::closestPointOnPolyBoundary(dtPolyRef ref, const float* pos, float* closest) const
{
    if (dtDecodePolyIdType(ref) == DT_POLYTYPE_OFFMESH_CONNECTION)
    {
        const dtStatus s = closestPointOnConnection(ref, pos, closest);
        return dtStatusFailed(s) ? (NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM) : s;
    }
    const dtMeshTile* tile;
    const dtPoly* poly;
    if (dtStatusFailed(m_Mesh->getTileAndPolyByRef(ref, &tile, &poly)))
        return NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM;
    clampToPoly(tile, poly, pos, closest);
    return NAV_STATUS_SUCCESS;
}

dtStatus dtNavMeshQuery::getPolyHeight(dtPolyRef ref, const float* pos, float* height) const
{
    if (dtDecodePolyIdType(ref) == DT_POLYTYPE_OFFMESH_CONNECTION)
    {
        const dtOffMeshConnection* con = m_Mesh->getOffMeshConnection(ref);
        if (!con)
            return NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM;
        const float* a = con->endPoints[0].snappedPos;
        const float* b = con->endPoints[1].snappedPos;
        const float d0 = dtVdist(pos, a), d1 = dtVdist(pos, b);
        // The share of the way from a to b is estimated from the two distances. With d0 = 1 and d1
        // = 3, u is 0.25, so ends at heights 0 and 4 give 1. If both distances are 0 the division
        // is avoided and the height of a is used.
        const float u = d0 + d1 > 0 ? d0 / (d0 + d1) : 0.0f;
        if (height)
            *height = a[1] + (b[1] - a[1]) * u;
        return NAV_STATUS_SUCCESS;
    }
    const dtMeshTile* tile;
    const dtPoly* poly;
    if (dtStatusFailed(m_Mesh->getTileAndPolyByRef(ref, &tile, &poly)))
        return NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM;
    // Falls back to the caller's own height when the detail triangles give none; the result is
    // then still a success.
    float h = pos[1];
    polyHeightInTile(tile, poly, pos, &h);
    if (height)
        *height = h;
    return NAV_STATUS_SUCCESS;
}

namespace
{
// Keeps the nearest accepted polygon across all batches the mesh passes in. nearestDistSqr and
// nearest must be set before the query starts, because process only compares against them and
// updates them.
struct FilteredNearest : public dtQueryCallback
{
    const dtNavMeshQuery* query;
    const dtNavMesh* mesh;
    const dtQueryFilter* filter;
    const float* center;
    float nearestDistSqr;
    float nearestPt[3];
    dtPolyRef nearest;

    void process(const dtMeshTile* tile, const dtPolyRef* refs, dtPoly const* const* polys, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            if (!filter->passFilter(polys[i]->flags))
                continue;
            float closest[3];
            query->closestPointOnPolyInTile(tile, polys[i], refs[i], center, closest);
            const float d = dtVdistSqr(center, closest);
            // The strict comparison keeps the polygon that was seen first when two are equally
            // near, for example at a shared edge.
            if (d < nearestDistSqr)
            {
                nearestDistSqr = d;
                dtVcopy(nearestPt, closest);
                nearest = refs[i];
            }
        }
    }
};

struct FilteredCollect : public dtQueryCallback
{
    const dtQueryFilter* filter;
    dtPolyRef* polys;
    int count;
    int max;

    void process(const dtMeshTile*, const dtPolyRef* refs, dtPoly const* const* p, int n) override
    {
        // Stops storing once max is reached. Later polygons are ignored and the caller gets no
        // flag for it.
        for (int i = 0; i < n && count < max; ++i)
            if (filter->passFilter(p[i]->flags))
                polys[count++] = refs[i];
    }
};
} // namespace

// Success does not mean that something was found: with no accepted polygon in the box the
// reference is 0 and the point is the origin. Callers must test the reference.
dtStatus dtNavMeshQuery::findNearestPoly(const float* center, const float* extents, const dtQueryFilter* filter,
                                         dtPolyRef* nearestRef, float* nearestPt) const
{
    FilteredNearest cb;
    cb.query = this;
    cb.mesh = m_Mesh;
    cb.filter = filter;
    cb.center = center;
    cb.nearestDistSqr = FLT_MAX;
    dtVset(cb.nearestPt, 0, 0, 0);
    cb.nearest = 0;
    m_Mesh->queryPolygons(center, extents, &cb);
    if (nearestRef)
        *nearestRef = cb.nearest;
    if (nearestPt)
        dtVcopy(nearestPt, cb.nearestPt);
    return NAV_STATUS_SUCCESS;
}

// The count never exceeds maxPolys. A count equal to maxPolys may mean that further polygons were
// left out.
dtStatus dtNavMeshQuery::queryPolygons(const float* center, const float* extents, const dtQueryFilter* filter,
                                       dtPolyRef* polys, int* polyCount, int maxPolys) const
{
    FilteredCollect cb;
    cb.filter = filter;
    cb.polys = polys;
    cb.count = 0;
    cb.max = maxPolys;
    m_Mesh->queryPolygons(center, extents, &cb);
    *polyCount = cb.count;
    return NAV_STATUS_SUCCESS;
}

// Reads the main pool, so the answer refers to the last path search or wall lookup that used it.
// Without a main pool the answer is false.
bool dtNavMeshQuery::isInClosedList(dtPolyRef ref) const
{
    if (!m_NodePool)
        return false;
    const dtNode* node = m_NodePool->findNode(ref);
    return node && node->isClosed();
}

// ---------------------------------------------------------------------------------------------
// Sliced A*

float dtNavMeshQuery::costMultiplier(dtPolyRef ref, const dtQueryFilter* filter) const
{
    if (dtDecodePolyIdType(ref) == DT_POLYTYPE_OFFMESH_CONNECTION)
    {
        const dtOffMeshConnection* con = m_Mesh->getOffMeshConnection(ref);
        if (!con)
            return 1.0f;
        // A modifier of -1 means that the connection sets no cost of its own, so the filter's cost
        // for its area applies. A connection that cannot be found counts with a neutral factor of
        // 1.
        return con->costModifier == -1.0f ? filter->getAreaCost(con->area) : con->costModifier;
    }
    return filter->getAreaCost(m_Mesh->getPolyArea(ref));
}

void dtNavMeshQuery::clearQuery()
{
    // A cleared search is a failed one: its zero references would otherwise read as a search from
    // polygon 0 to itself, and getPath would hand out a path of reference 0.
    memset(&m_Query, 0, sizeof(m_Query));
    // Has to come after the memset, which would otherwise wipe it.
    m_Query.status = NAV_STATUS_FAILURE;
}

// Prepares the search without expanding anything. The filter is stored by pointer and read again
// by each update, so it must outlive the search. The stored status stays at failure on each early
// error return, which makes the later calls fail too.
dtStatus dtNavMeshQuery::initSlicedFindPath(dtPolyRef startRef, dtPolyRef endRef, const float* startPos,
                                            const float* endPos, const dtQueryFilter* filter)
{
    clearQuery();
    m_Query.status = NAV_STATUS_FAILURE;
    m_Query.startRef = startRef;
    m_Query.endRef = endRef;
    dtVcopy(m_Query.startPos, startPos);
    dtVcopy(m_Query.endPos, endPos);
    m_Query.filter = filter;
    if (!m_NodePool || !m_OpenList || !startRef || !endRef || !m_Mesh->isValidPolyRef(startRef) ||
        !m_Mesh->isValidPolyRef(endRef))
        return NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM;
    // Only the start is tested. An end polygon that the filter rejects is never entered, and the
    // search then ends with a path to the nearest polygon it reached.
    if (!filter->passFilter(m_Mesh->getPolyFlags(startRef)))
        return NAV_STATUS_FAILURE;
    // No nodes are created for this case. The finalize calls and getPath compare the two
    // references again and produce a path of one polygon.
    if (startRef == endRef)
    {
        m_Query.status = NAV_STATUS_SUCCESS;
        return NAV_STATUS_SUCCESS;
    }
    m_NodePool->clear();
    m_OpenList->clear();
    float closest[3];
    // The estimate starts from the point of the start polygon nearest to the goal, the same
    // measure that is used for neighbours, so lastBestNodeCost compares like with like.
    if (dtStatusFailed(closestPointOnPoly(startRef, endPos, closest)))
        dtVcopy(closest, startPos);
    const float h = dtVdist(closest, endPos) * kHeuristicScale;
    // Cannot be null: the pool was just cleared and is only created with room for at least one
    // node.
    dtNode* start = m_NodePool->getNode(startRef);
    dtVcopy(start->pos, startPos);
    start->cost = 0;
    start->total = h;
    // Assigning the whole field also sets the parent index to 0, which marks the start of the
    // parent chain.
    start->pidxAndFlags = DT_NODE_OPEN;
    start->id = startRef;
    m_OpenList->push(start);
    m_Query.lastBestNode = start;
    m_Query.lastBestNodeCost = h;
    m_Query.status = NAV_STATUS_IN_PROGRESS;
    return m_Query.status;
}

// Runs at most maxIter expansions and can be called again while the result is in progress. Each
// expansion pops the cheapest open node and offers a cheaper route to the polygons linked to it.
dtStatus dtNavMeshQuery::updateSlicedFindPath(int maxIter, int* doneIters)
{
    int iter = 0;
    if (doneIters)
        *doneIters = 0;
    if (!dtStatusInProgress(m_Query.status))
        return m_Query.status;
    // The mesh can change between two calls, so both ends are checked again before any node is
    // used.
    if (!m_Mesh->isValidPolyRef(m_Query.startRef) || !m_Mesh->isValidPolyRef(m_Query.endRef))
    {
        m_Query.status = NAV_STATUS_FAILURE;
        return NAV_STATUS_FAILURE;
    }
    const dtQueryFilter* filter = m_Query.filter;
    while (iter < maxIter && !m_OpenList->empty())
    {
        dtNode* best = m_OpenList->pop();
        best->pidxAndFlags = (best->pidxAndFlags & ~DT_NODE_OPEN) | DT_NODE_CLOSED;
        ++iter;
        // The goal is accepted when it is popped and not when it is first reached, because a
        // cheaper way into it could still be waiting in the open list.
        if (best->id == m_Query.endRef)
        {
            m_Query.lastBestNode = best;
            m_Query.status = NAV_STATUS_SUCCESS | (m_Query.status & NAV_STATUS_DETAIL_MASK);
            if (doneIters)
                *doneIters = iter;
            return m_Query.status;
        }
        const dtPolyRef bestRef = best->id;
        const dtNode* parent = m_NodePool->getNodeAtIdx(best->pidx());
        const dtPolyRef parentRef = parent ? parent->id : 0;
        // Nodes may come from an earlier call, and their polygons can have been removed since. The
        // search is then given up, as its chain of parents no longer fits the mesh.
        if (!m_Mesh->isValidPolyRef(bestRef) || (parentRef && !m_Mesh->isValidPolyRef(parentRef)))
        {
            m_Query.status = NAV_STATUS_FAILURE;
            if (doneIters)
                *doneIters = iter;
            return NAV_STATUS_FAILURE;
        }
        const float bestMultiplier = costMultiplier(bestRef, filter);
        for (const dtLink* link = m_Mesh->getFirstLink(bestRef); link; link = m_Mesh->getNextLink(link))
        {
            const dtPolyRef neighbourRef = link->ref;
            // Skipping the parent avoids stepping straight back through the portal the search came
            // in by.
            if (!neighbourRef || neighbourRef == parentRef)
                continue;
            if (!filter->passFilter(m_Mesh->getPolyFlags(neighbourRef)))
                continue;
            dtNode* neighbour = m_NodePool->getNode(neighbourRef);
            if (!neighbour)
            {
                // A full pool does not end the search. The flag is carried into the final status,
                // so the caller can tell that the path may be worse than possible.
                m_Query.status |= NAV_STATUS_OUT_OF_NODES;
                continue;
            }
            // The crossing point is chosen once, when the polygon is first reached, and is kept if
            // a cheaper route arrives later through another portal.
            if (!neighbour->isOpen() && !neighbour->isClosed())
            {
                float left[3], right[3];
                if (dtStatusFailed(getPortalPoints(bestRef, neighbourRef, left, right)))
                    continue;
                float lr[3], cl[3];
                dtVsub(lr, right, left);
                dtVsub(cl, best->pos, left);
                const float lenSqr = dtVdot(lr, lr);
                if (lenSqr > 0.0001f)
                {
                    // Projects the current position onto the portal and stays 5 percent away from
                    // both ends. For a portal from x = 0 to x = 10 and a position at x = -3, t
                    // goes from -0.3 to 0.05 and the crossing is at x = 0.5.
                    const float t = dtClamp(dtVdot(cl, lr) / lenSqr, 0.05f, 0.95f);
                    dtVmad(neighbour->pos, left, lr, t);
                }
                else
                    dtVcopy(neighbour->pos, left);
            }
            // The stretch up to the crossing lies in the polygon being expanded, so it is charged
            // at that polygon's rate.
            float cost = best->cost + dtVdist(best->pos, neighbour->pos) * bestMultiplier;
            float heuristic;
            if (neighbourRef == m_Query.endRef)
            {
                // The last stretch inside the goal polygon is real cost and is added here at the
                // goal's own rate. Nothing remains to be estimated after it.
                cost += dtVdist(neighbour->pos, m_Query.endPos) * costMultiplier(neighbourRef, filter);
                heuristic = 0;
            }
            else
            {
                float closest[3];
                if (dtStatusFailed(closestPointOnPolyBoundary(neighbourRef, m_Query.endPos, closest)))
                    continue;
                heuristic = dtVdist(closest, m_Query.endPos) * kHeuristicScale;
            }
            const float total = cost + heuristic;
            // Remembers the polygon nearest to the goal by estimate alone, whatever it cost to get
            // there. This is where a partial path ends if the goal is not reached.
            if (heuristic < m_Query.lastBestNodeCost)
            {
                m_Query.lastBestNodeCost = heuristic;
                m_Query.lastBestNode = neighbour;
            }
            // Applies to known nodes only; a fresh node has a total of 0 and would otherwise
            // always be rejected.
            if ((neighbour->isOpen() || neighbour->isClosed()) && total >= neighbour->total)
                continue;
            neighbour->id = neighbourRef;
            neighbour->setPidx(m_NodePool->getNodeIdx(best));
            neighbour->cost = cost;
            neighbour->total = total;
            // A closed node that gets a cheaper route is opened again and goes back into the
            // queue, so its own neighbours are revisited with the lower cost.
            neighbour->pidxAndFlags &= ~DT_NODE_CLOSED;
            if (neighbour->isOpen())
                m_OpenList->modify(neighbour);
            else
            {
                neighbour->pidxAndFlags |= DT_NODE_OPEN;
                m_OpenList->push(neighbour);
            }
        }
    }
    // An exhausted search counts as success even if the goal was never reached. Whether the path
    // is partial is decided when it is finalized. If nodes remain, the status is still in
    // progress.
    if (m_OpenList->empty())
        m_Query.status = NAV_STATUS_SUCCESS | (m_Query.status & NAV_STATUS_DETAIL_MASK);
    if (doneIters)
        *doneIters = iter;
    return m_Query.status;
}

// Turns the parent links around in place, so the chain can be read from the start. For links C to
// B to A the result is A to B to C, with pathHead at A and a count of 3. The search cannot be
// continued afterwards, since the links no longer lead to parents.
int dtNavMeshQuery::reversePath(dtNode* last)
{
    dtNode* prev = nullptr;
    dtNode* node = last;
    int count = 0;
    while (node)
    {
        // The next node has to be read before setPidx overwrites the link to it.
        dtNode* next = m_NodePool->getNodeAtIdx(node->pidx());
        node->setPidx(m_NodePool->getNodeIdx(prev));
        prev = node;
        node = next;
        ++count;
    }
    m_Query.pathHead = prev;
    return count;
}

namespace
{
// Walks a chain that is already reversed, so here the index leads to the following node and not to
// the parent.
int CountChain(const dtNodePool* pool, const dtNode* head)
{
    int count = 0;
    for (const dtNode* n = head; n; n = pool->getNodeAtIdx(n->pidx()))
        ++count;
    return count;
}
} // namespace

// Also accepts a search that is still in progress, and then builds the path to the best polygon
// found so far. Only the length is returned; the polygons stay in the pool until getPath copies
// them.
dtStatus dtNavMeshQuery::finalizeSlicedFindPath(int* pathCount)
{
    *pathCount = 0;
    if (dtStatusFailed(m_Query.status))
    {
        clearQuery();
        return NAV_STATUS_FAILURE;
    }
    if (m_Query.startRef == m_Query.endRef)
    {
        *pathCount = 1;
        return NAV_STATUS_SUCCESS;
    }
    if (!m_Query.lastBestNode)
    {
        clearQuery();
        return NAV_STATUS_FAILURE;
    }
    // A second finalize finds the chain already reversed.
    if (m_Query.pathHead)
    {
        *pathCount = CountChain(m_NodePool, m_Query.pathHead);
        return NAV_STATUS_SUCCESS | (m_Query.status & NAV_STATUS_DETAIL_MASK);
    }
    // The flag has to be stored in the query status, because getPath and a repeated finalize
    // report their details from there.
    if (m_Query.lastBestNode->id != m_Query.endRef)
        m_Query.status |= NAV_STATUS_PARTIAL_RESULT;
    *pathCount = reversePath(m_Query.lastBestNode);
    return NAV_STATUS_SUCCESS | (m_Query.status & NAV_STATUS_DETAIL_MASK);
}

// Ends the path at a polygon of a path the caller already has, instead of at the one nearest to
// the goal. Without an existing path it fails but leaves the search intact.
dtStatus dtNavMeshQuery::finalizeSlicedFindPathPartial(int* pathCount, const dtPolyRef* existing, int existingSize)
{
    *pathCount = 0;
    if (existingSize <= 0 || !existing)
        return NAV_STATUS_FAILURE;
    if (dtStatusFailed(m_Query.status))
    {
        clearQuery();
        return NAV_STATUS_FAILURE;
    }
    if (m_Query.startRef == m_Query.endRef)
    {
        *pathCount = 1;
        return NAV_STATUS_SUCCESS;
    }
    if (m_Query.pathHead)
    {
        *pathCount = CountChain(m_NodePool, m_Query.pathHead);
        return NAV_STATUS_SUCCESS | (m_Query.status & NAV_STATUS_DETAIL_MASK);
    }
    dtNode* last = nullptr;
    // Goes backwards to find the farthest polygon of the old path that the search has a node for.
    // With an old path A, B, C, D and nodes for A, B and C, the new path ends at C.
    for (int i = existingSize - 1; i >= 0 && !last; --i)
        last = m_NodePool->findNode(existing[i]);
    if (!last)
        return NAV_STATUS_FAILURE;
    if (last->id != m_Query.endRef)
        m_Query.status |= NAV_STATUS_PARTIAL_RESULT;
    *pathCount = reversePath(last);
    return NAV_STATUS_SUCCESS | (m_Query.status & NAV_STATUS_DETAIL_MASK);
}

// Copies the finalized path and then resets the query, so it works once per search. Details
// gathered during the search, such as a partial result, are returned along with the success.
dtStatus dtNavMeshQuery::getPath(dtPolyRef* path, int* pathCount, int maxPath)
{
    *pathCount = 0;
    if (dtStatusFailed(m_Query.status))
    {
        clearQuery();
        return NAV_STATUS_FAILURE;
    }
    dtStatus status = m_Query.status & NAV_STATUS_DETAIL_MASK;
    int n = 0;
    if (m_Query.startRef == m_Query.endRef)
    {
        if (maxPath >= 1)
            path[n++] = m_Query.startRef;
        else
            status |= NAV_STATUS_BUFFER_TOO_SMALL;
    }
    else
    {
        // No head means that no finalize call was made, so the links still run from end to start
        // and cannot be copied.
        if (!m_Query.pathHead)
        {
            clearQuery();
            return NAV_STATUS_FAILURE;
        }
        for (const dtNode* node = m_Query.pathHead; node; node = m_NodePool->getNodeAtIdx(node->pidx()))
        {
            if (n >= maxPath)
            {
                // The path is cut at the far end: the first maxPath polygons from the start are
                // kept and the call still succeeds.
                status |= NAV_STATUS_BUFFER_TOO_SMALL;
                break;
            }
            path[n++] = node->id;
        }
    }
    // The status was saved in a local before this, as the reset sets the stored one to failure.
    clearQuery();
    *pathCount = n;
    return NAV_STATUS_SUCCESS | status;
}

// ---------------------------------------------------------------------------------------------
// Portals and string pulling

dtStatus dtNavMeshQuery::getPortalPoints(dtPolyRef from, dtPolyRef to, float* left, float* right) const
{
    // Finds the shared passage between two directly linked polygons. left and right are its ends
    // as seen when going from the first polygon to the second.
    const bool fromCon = dtDecodePolyIdType(from) == DT_POLYTYPE_OFFMESH_CONNECTION;
    const bool toCon = dtDecodePolyIdType(to) == DT_POLYTYPE_OFFMESH_CONNECTION;
    if (fromCon || toCon)
    {
        const dtLink* link = m_Mesh->getFirstLink(from);
        while (link && link->ref != to)
            link = m_Mesh->getNextLink(link);
        if (!link)
            return NAV_STATUS_FAILURE;
        const dtOffMeshConnection* con = m_Mesh->getOffMeshConnection(fromCon ? from : to);
        // For these links, edge holds the number of the end point, so values other than 0 and 1
        // are rejected before they index the array.
        if (!con || link->edge > 1)
            return NAV_STATUS_FAILURE;
        // A connection is entered at a single point, so both sides of the portal are the same and
        // the funnel is forced through it.
        dtVcopy(left, con->endPoints[link->edge].snappedPos);
        dtVcopy(right, con->endPoints[link->edge].snappedPos);
        return NAV_STATUS_SUCCESS;
    }
    const dtMeshTile* fromTile;
    const dtPoly* fromPoly;
    const dtMeshTile* toTile;
    const dtPoly* toPoly;
    if (dtStatusFailed(m_Mesh->getTileAndPolyByRef(from, &fromTile, &fromPoly)) ||
        dtStatusFailed(m_Mesh->getTileAndPolyByRef(to, &toTile, &toPoly)))
        return NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM;
    const dtLink* link = m_Mesh->getFirstLink(from);
    while (link && link->ref != to)
        link = m_Mesh->getNextLink(link);
    // Fails if the two polygons are not linked, for instance when a stored path no longer fits the
    // mesh.
    if (!link || link->edge >= fromPoly->vertCount)
        return NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM;
    const float* v0 = &fromTile->verts[fromPoly->verts[link->edge] * 3];
    const float* v1 = &fromTile->verts[fromPoly->verts[(link->edge + 1) % fromPoly->vertCount] * 3];
    // At a tile border a neighbour may touch just part of the edge, given as fractions in steps of
    // 1/255. On an edge 10 long, bmin = 51 and bmax = 204 leave the stretch from 2 to 8.
    if (link->side != 255 && (link->bmin != 0 || link->bmax != 255))
    {
        dtVlerp(left, v0, v1, dtMax(link->bmin / 255.0f, 0.0f));
        dtVlerp(right, v0, v1, dtMin(link->bmax / 255.0f, 1.0f));
    }
    else
    {
        dtVcopy(left, v0);
        dtVcopy(right, v1);
    }
    return NAV_STATUS_SUCCESS;
}

namespace
{
// Appends corners to the caller's arrays, of which flags and refs may be null. There must be room
// for one more point when Append is called, so callers stop as soon as it returns something other
// than in progress.
struct StraightPathWriter
{
    float* points;
    unsigned char* flags;
    dtPolyRef* refs;
    int count;
    int max;

    // In progress while more points may follow; success once the end is written or the output is full.
    dtStatus Append(const float* pos, unsigned char flag, dtPolyRef ref)
    {
        // A point that coincides with the last one is merged into it, and the newer flag and
        // reference win. In this way a connection that begins at the start position replaces the
        // start flag.
        if (count > 0 && dtVequal(&points[(count - 1) * 3], pos))
        {
            if (flags)
                flags[count - 1] = flag;
            if (refs)
                refs[count - 1] = ref;
        }
        else
        {
            dtVcopy(&points[count * 3], pos);
            if (flags)
                flags[count] = flag;
            if (refs)
                refs[count] = ref;
            ++count;
            if (count >= max)
                return NAV_STATUS_SUCCESS | NAV_STATUS_BUFFER_TOO_SMALL;
        }
        if (flag == DT_STRAIGHTPATH_END)
            return NAV_STATUS_SUCCESS;
        return NAV_STATUS_IN_PROGRESS;
    }
};
} // namespace

// Pulls a string through the portals of the polygon path and writes its corners. The funnel
// consists of an apex and a left and right side; each portal narrows it, and when one side crosses
// the other, the crossed side becomes a corner and the new apex.
dtStatus dtNavMeshQuery::findStraightPath(const float* startPos, const float* endPos, const dtPolyRef* path,
                                          int pathSize, float* straightPath, unsigned char* straightPathFlags,
                                          dtPolyRef* straightPathRefs, int* straightPathCount,
                                          int maxStraightPath) const
{
    *straightPathCount = 0;
    if (!path || pathSize <= 0 || !path[0] || maxStraightPath <= 0)
        return NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM;
    StraightPathWriter out;
    out.points = straightPath;
    out.flags = straightPathFlags;
    out.refs = straightPathRefs;
    out.count = 0;
    out.max = maxStraightPath;

    dtStatus stat = out.Append(startPos, DT_STRAIGHTPATH_START, path[0]);
    if (stat != NAV_STATUS_IN_PROGRESS)
    {
        *straightPathCount = out.count;
        return stat;
    }
    float target[3];
    dtVcopy(target, endPos);

    if (pathSize < 2)
    {
        // If start and end coincide, the end overwrites the start point, so the result has one
        // point, flagged as the end.
        const int at = dtVequal(startPos, endPos) ? 0 : 1;
        if (at < maxStraightPath)
        {
            dtVcopy(&straightPath[at * 3], target);
            if (straightPathFlags)
                straightPathFlags[at] = DT_STRAIGHTPATH_END;
            if (straightPathRefs)
                straightPathRefs[at] = 0;
            out.count = at + 1;
        }
        *straightPathCount = out.count;
        // The buffer flag is also set when the output is exactly full, so two points in a buffer
        // for two report it although nothing is missing.
        return NAV_STATUS_SUCCESS | (out.count >= maxStraightPath ? NAV_STATUS_BUFFER_TOO_SMALL : 0);
    }

    float apex[3], portalLeft[3], portalRight[3];
    dtVcopy(apex, startPos);
    dtVcopy(portalLeft, apex);
    dtVcopy(portalRight, apex);
    int apexIndex = 0, leftIndex = 0, rightIndex = 0;
    dtPolyRef leftRef = path[0], rightRef = path[0];
    // The kind of polygon behind each side is kept with it, because it decides the flag if that
    // side later becomes a corner.
    uint32_t leftKind = dtDecodePolyIdType(path[0]), rightKind = leftKind;

    for (int i = 0; i < pathSize; ++i)
    {
        float left[3], right[3];
        uint32_t nextKind = 0;
        if (i + 1 < pathSize)
        {
            if (dtStatusFailed(getPortalPoints(path[i], path[i + 1], left, right)))
            {
                float closest[3];
                // The polygons are no longer linked, so the path ends at the point of the last
                // usable polygon nearest to the goal and is reported as partial.
                if (dtStatusFailed(closestPointOnPolyBoundary(path[i], endPos, closest)))
                    return NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM;
                if (out.count < maxStraightPath)
                    out.Append(closest, 0, path[i]);
                *straightPathCount = out.count;
                return NAV_STATUS_SUCCESS | NAV_STATUS_PARTIAL_RESULT |
                       (out.count >= maxStraightPath ? NAV_STATUS_BUFFER_TOO_SMALL : 0);
            }
            nextKind = dtDecodePolyIdType(path[i + 1]);
            if (i == 0)
            {
                float t;
                // A start that lies on the first portal, within 0.001, would give a funnel with no
                // usable direction, so that portal is skipped. If it leads into a connection, the
                // entry point is still written, because the caller has to see the flag.
                if (dtDistancePtSegSqr2D(apex, left, right, t) < dtSqr(0.001f))
                {
                    if (nextKind == DT_POLYTYPE_OFFMESH_CONNECTION)
                    {
                        stat = out.Append(left, DT_STRAIGHTPATH_OFFMESH_CONNECTION, path[1]);
                        if (stat != NAV_STATUS_IN_PROGRESS)
                        {
                            *straightPathCount = out.count;
                            return stat;
                        }
                    }
                    continue;
                }
            }
        }
        else
        {
            // The last step treats the target as a portal of zero width, which closes the funnel
            // on it.
            dtVcopy(left, target);
            dtVcopy(right, target);
        }
        // A reference of 0 stands for the target, and the corner code below uses it to recognize
        // the end of the path.
        const dtPolyRef nextRef = i + 1 < pathSize ? path[i + 1] : 0;

        // Zero or less means that the new right end lies on the current right side or inside it,
        // so the funnel does not widen. Wider portals are ignored.
        if (dtTriArea2D(apex, portalRight, right) <= 0.0f)
        {
            // The side may move if the funnel has not been opened yet or if the new right end has
            // not crossed the left side. Otherwise the path has to bend around the left point.
            if (dtVequal(apex, portalRight) || dtTriArea2D(apex, portalLeft, right) > 0.0f)
            {
                dtVcopy(portalRight, right);
                rightRef = nextRef;
                rightKind = nextKind;
                rightIndex = i;
            }
            else
            {
                dtVcopy(apex, portalLeft);
                apexIndex = leftIndex;
                const unsigned char flag = leftRef == 0 ? DT_STRAIGHTPATH_END
                                           : leftKind == DT_POLYTYPE_OFFMESH_CONNECTION
                                               ? DT_STRAIGHTPATH_OFFMESH_CONNECTION
                                               : 0;
                stat = out.Append(apex, flag, leftRef);
                if (stat != NAV_STATUS_IN_PROGRESS)
                {
                    *straightPathCount = out.count;
                    return stat;
                }
                dtVcopy(portalLeft, apex);
                dtVcopy(portalRight, apex);
                leftIndex = rightIndex = apexIndex;
                // The scan restarts at the portal the corner came from, and the loop increment
                // moves on to the one after it. Portals already passed are looked at again from
                // the new apex.
                i = apexIndex;
                continue;
            }
        }
        if (dtTriArea2D(apex, portalLeft, left) >= 0.0f)
        {
            // Mirror image of the right side. With the apex at the origin, a portal from (-1, 1)
            // to (1, 1) and the next from (2, 2) to (3, 2) in x/z, the new left end is in line
            // with the right side. The area is 0, not below it, so (1, 1) becomes a corner.
            if (dtVequal(apex, portalLeft) || dtTriArea2D(apex, portalRight, left) < 0.0f)
            {
                dtVcopy(portalLeft, left);
                leftRef = nextRef;
                leftKind = nextKind;
                leftIndex = i;
            }
            else
            {
                dtVcopy(apex, portalRight);
                apexIndex = rightIndex;
                const unsigned char flag = rightRef == 0 ? DT_STRAIGHTPATH_END
                                           : rightKind == DT_POLYTYPE_OFFMESH_CONNECTION
                                               ? DT_STRAIGHTPATH_OFFMESH_CONNECTION
                                               : 0;
                stat = out.Append(apex, flag, rightRef);
                if (stat != NAV_STATUS_IN_PROGRESS)
                {
                    *straightPathCount = out.count;
                    return stat;
                }
                dtVcopy(portalLeft, apex);
                dtVcopy(portalRight, apex);
                leftIndex = rightIndex = apexIndex;
                i = apexIndex;
                continue;
            }
        }
    }

    // Removes a corner that already sits on the target, so that the target appears once and
    // carries the end flag.
    if (out.count > 0 && dtVequal(&straightPath[(out.count - 1) * 3], target))
        --out.count;
    if (out.count < maxStraightPath)
    {
        dtVcopy(&straightPath[out.count * 3], target);
        if (straightPathFlags)
            straightPathFlags[out.count] = DT_STRAIGHTPATH_END;
        if (straightPathRefs)
            straightPathRefs[out.count] = 0;
        ++out.count;
    }
    *straightPathCount = out.count;
    return NAV_STATUS_SUCCESS | (out.count >= maxStraightPath ? NAV_STATUS_BUFFER_TOO_SMALL : 0);
}

// ---------------------------------------------------------------------------------------------
// Local queries

dtStatus dtNavMeshQuery::moveAlongSurface(dtPolyRef startRef, const float* startPos, const float* endPos,
                                          const dtQueryFilter* filter, float* resultPos, dtPolyRef* visited,
                                          int* visitedCount, int maxVisitedSize) const
{
    // Floods outwards from the start polygon until one contains the end position. If none does,
    // the result is the nearest point on an edge that the flood did not pass through. The result's
    // height comes from endPos or the outline edge and is not sampled from the detail mesh.
    if (visitedCount)
        *visitedCount = 0;
    if (!startRef || !m_Mesh->isValidPolyRef(startRef))
        return NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM;
    if (!filter->passFilter(m_Mesh->getPolyFlags(startRef)))
        return NAV_STATUS_FAILURE;
    dtStatus status = NAV_STATUS_SUCCESS;
    m_TinyNodePool->clear();
    dtNode* stack[kMaxStack];
    int nstack = 0;
    dtNode* start = m_TinyNodePool->getNode(startRef);
    // Closed here means already queued, so a polygon enters the queue at most once.
    start->pidxAndFlags = DT_NODE_CLOSED;
    start->cost = 0;
    start->total = 0;
    stack[nstack++] = start;

    float bestPos[3];
    dtVcopy(bestPos, startPos);
    float bestDist = FLT_MAX;
    dtNode* bestNode = nullptr;
    float center[3];
    // Only edges that touch a circle around the middle of the move are crossed. A move of length 4
    // gives a radius of 2.001, where the small extra lets edges at the very ends still count.
    dtVlerp(center, startPos, endPos, 0.5f);
    const float radius = dtVdist(startPos, endPos) * 0.5f + 0.001f;
    const float radiusSqr = radius * radius;

    float verts[DT_VERTS_PER_POLYGON * 3];
    // The neighbours of edge j fill the slots from j * 4 to j * 4 + 3, and 0 marks an unused slot.
    dtPolyRef neis[DT_VERTS_PER_POLYGON * kMaxNeisPerEdge];
    while (nstack)
    {
        // Taking the front element makes this a queue in spite of its name, so nearer polygons are
        // visited first and the chain to the start stays short in steps.
        dtNode* cur = stack[0];
        for (int k = 1; k < nstack; ++k)
            stack[k - 1] = stack[k];
        --nstack;
        const int nv = m_Mesh->getPolyGeometry(cur->id, verts, neis, kMaxNeisPerEdge);
        if (nv == 0)
            continue;
        // The move fits completely, so endPos is taken as it is and the remaining polygons need
        // not be looked at.
        if (dtPointInPolygon(endPos, verts, nv))
        {
            bestNode = cur;
            dtVcopy(bestPos, endPos);
            break;
        }
        for (int i = 0, j = nv - 1; i < nv; j = i++)
        {
            const float* vj = &verts[j * 3];
            const float* vi = &verts[i * 3];
            int taken = 0;
            for (int k = 0; k < kMaxNeisPerEdge; ++k)
            {
                const dtPolyRef ref = neis[j * kMaxNeisPerEdge + k];
                if (!ref)
                    continue;
                dtNode* node = m_TinyNodePool->getNode(ref);
                // Null means that the tiny pool is full. Such neighbours are treated like closed
                // ones and limit how far a single move can reach.
                if (!node || node->isClosed())
                    continue;
                if (!filter->passFilter(m_Mesh->getPolyFlags(ref)))
                    continue;
                float t;
                if (dtDistancePtSegSqr2D(center, vj, vi, t) > radiusSqr)
                    continue;
                ++taken;
                if (nstack < kMaxStack)
                {
                    node->setPidx(m_TinyNodePool->getNodeIdx(cur));
                    node->pidxAndFlags |= DT_NODE_CLOSED;
                    stack[nstack++] = node;
                }
            }
            // Nothing was entered through this edge, so the move may have to stop at it. The
            // candidate nearest to endPos over the whole flood wins, and its polygon becomes the
            // last one visited.
            if (taken == 0)
            {
                float t;
                const float d = dtDistancePtSegSqr2D(endPos, vj, vi, t);
                if (d < bestDist)
                {
                    dtVlerp(bestPos, vj, vi, t);
                    bestDist = d;
                    bestNode = cur;
                }
            }
        }
    }
    dtVcopy(resultPos, bestPos);
    if (bestNode)
    {
        // The chain runs best -> start: reverse it in place, then write from the start.
        dtNode* prev = nullptr;
        dtNode* node = bestNode;
        while (node)
        {
            dtNode* next = m_TinyNodePool->getNodeAtIdx(node->pidx());
            node->setPidx(m_TinyNodePool->getNodeIdx(prev));
            prev = node;
            node = next;
        }
        int n = 0;
        for (node = prev; node; node = m_TinyNodePool->getNodeAtIdx(node->pidx()))
        {
            // The list is cut at the far end, so the polygons next to the start are the ones that
            // are kept.
            if (n >= maxVisitedSize)
            {
                status |= NAV_STATUS_BUFFER_TOO_SMALL;
                break;
            }
            if (visited)
                visited[n] = node->id;
            ++n;
        }
        if (visitedCount)
            *visitedCount = n;
    }
    return status;
}

dtStatus dtNavMeshQuery::raycast(dtPolyRef startRef, const float* startPos, const float* endPos,
                                 const dtQueryFilter* filter, dtRaycastResult* hit, dtPolyRef* path, int* pathCount,
                                 int maxPath) const
{
    // Zeroes the result first, so an early return or an edge without length leaves a zero normal.
    // The walk follows the segment from polygon to polygon and uses neither node pool.
    memset(hit, 0, sizeof(*hit));
    if (pathCount)
        *pathCount = 0;
    if (!startRef || !m_Mesh->isValidPolyRef(startRef))
        return NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM;
    dtStatus status = NAV_STATUS_SUCCESS;
    dtPolyRef cur = startRef, prev = startRef;
    float t = 0, cost = 0;
    int n = 0;
    float dir[3];
    dtVsub(dir, endPos, startPos);
    float verts[DT_VERTS_PER_POLYGON * 3];
    bool stoppedEarly = true;
    for (int step = 0; step < kMaxRaycastSteps; ++step)
    {
        const dtMeshTile* tile;
        const dtPoly* poly;
        // Connections cannot be crossed by a ray, and a polygon may fail to resolve. Both end the
        // walk with stoppedEarly still set.
        if (dtDecodePolyIdType(cur) != DT_POLYTYPE_GROUND ||
            dtStatusFailed(m_Mesh->getTileAndPolyByRef(cur, &tile, &poly)))
            break;
        const int nv = poly->vertCount;
        for (int i = 0; i < nv; ++i)
            dtVcopy(&verts[i * 3], &tile->verts[poly->verts[i] * 3]);
        float tmin, tmax;
        int segMin, segMax;
        if (!dtIntersectSegmentPoly2D(startPos, endPos, verts, nv, tmin, tmax, segMin, segMax) && segMax != -1)
            break;
        if (tmax > t)
        {
            // The share of the segment inside this polygon is weighted with its area cost. It is
            // only multiplied by the length at the end. The test above keeps t from running
            // backwards when the ray just touches a corner.
            cost += (tmax - t) * filter->getAreaCost(poly->area);
            t = tmax;
        }
        if (path)
        {
            if (n < maxPath)
                path[n++] = cur;
            else
                status |= NAV_STATUS_BUFFER_TOO_SMALL;
        }
        // No exit edge means that the end was reached. t is set to exactly 1, which tells the
        // caller that nothing was hit.
        if (segMax == -1)
        {
            t = 1;
            hit->lastRef = cur;
            hit->hitRef = cur;
            stoppedEarly = false;
            break;
        }
        const float* va = &verts[segMax * 3];
        const float* vb = &verts[((segMax + 1) % nv) * 3];
        const dtLink* chosen = nullptr;
        for (const dtLink* link = m_Mesh->getFirstLink(cur); link; link = m_Mesh->getNextLink(link))
        {
            if (link->edge != segMax || dtDecodePolyIdType(link->ref) == DT_POLYTYPE_OFFMESH_CONNECTION)
                continue;
            // The link covers the whole edge, so there is no need to check where the ray crosses
            // it.
            if (link->side == 255 || (link->bmin == 0 && link->bmax == 255))
            {
                chosen = link;
                break;
            }
            int axis = -1;
            // Borders on sides 0 and 4 run along z, and those on sides 2 and 6 along x. The
            // position of the crossing is compared on that axis.
            if (link->side == 0 || link->side == 4)
                axis = 2;
            else if (link->side == 2 || link->side == 6)
                axis = 0;
            if (axis == -1)
                continue;
            float lo = va[axis] + (vb[axis] - va[axis]) * (link->bmin / 255.0f);
            float hi = va[axis] + (vb[axis] - va[axis]) * (link->bmax / 255.0f);
            // An edge may run towards smaller coordinates. With z going from 10 to 0 and the range
            // 0 to 51, the ends are 10 and 8 and have to be swapped before the test.
            if (lo > hi)
                dtSwap(lo, hi);
            const float x = startPos[axis] + dir[axis] * tmax;
            if (x >= lo && x <= hi)
            {
                chosen = link;
                break;
            }
        }
        // A gap between links and a neighbour refused by the filter both stop the ray. hitRef is 0
        // for the gap and the refused polygon otherwise.
        const bool wall = !chosen || !chosen->ref || !filter->passFilter(m_Mesh->getPolyFlags(chosen->ref));
        if (wall)
        {
            hit->hitRef = chosen ? chosen->ref : 0;
            hit->lastRef = cur;
            const float dx = vb[0] - va[0], dz = vb[2] - va[2];
            const float len = sqrtf(dx * dx + dz * dz);
            if (len > 0)
            {
                // Perpendicular to the edge and pointing back into the polygon. An edge from (0,
                // 0) to (4, 0) in x/z gives (0, -1).
                hit->hitNormalX = dz / len;
                hit->hitNormalZ = -dx / len;
            }
            stoppedEarly = false;
            break;
        }
        prev = cur;
        cur = chosen->ref;
    }
    if (stoppedEarly)
    {
        // The walk broke off without reaching a wall or the end: cur is the polygon it could not
        // handle and prev the last one before it.
        hit->lastRef = prev;
        hit->hitRef = cur;
    }
    hit->t = t;
    // Scales the weighted shares by the length in 3D. A ray 10 long with 0.4 at cost 1 and 0.6 at
    // cost 2 gives (0.4 + 1.2) * 10 = 16.
    hit->pathCost = cost * dtVlen(dir);
    if (pathCount)
        *pathCount = n;
    return status;
}

dtStatus dtNavMeshQuery::findDistanceToWall(dtPolyRef startRef, const float* centerPos, const dtQueryFilter* filter,
                                            float* hitDist, float* hitPos, float* hitNormal, uint32_t* hitFlags) const
{
    if (!startRef || !m_Mesh->isValidPolyRef(startRef) || !m_NodePool || !m_OpenList)
        return NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM;
    // Wipes the nodes of any path search in progress, since both use the same pool and queue.
    m_NodePool->clear();
    m_OpenList->clear();
    dtNode* start = m_NodePool->getNode(startRef);
    dtVcopy(start->pos, centerPos);
    start->cost = 0;
    start->total = 0;
    start->pidxAndFlags = DT_NODE_OPEN;
    m_OpenList->push(start);

    dtStatus status = NAV_STATUS_SUCCESS;
    // The search circle starts unlimited and shrinks with each nearer wall. It also bounds the
    // flood, since edges outside it cannot lead to a nearer wall.
    float radiusSqr = FLT_MAX;
    bool haveWall = false;
    float wallA[3] = {0, 0, 0}, wallB[3] = {0, 0, 0};
    float verts[DT_VERTS_PER_POLYGON * 3];
    dtPolyRef neis[DT_VERTS_PER_POLYGON * kMaxNeisPerEdge];
    while (!m_OpenList->empty())
    {
        dtNode* best = m_OpenList->pop();
        best->pidxAndFlags = (best->pidxAndFlags & ~DT_NODE_OPEN) | DT_NODE_CLOSED;
        const int nv = m_Mesh->getPolyGeometry(best->id, verts, neis, kMaxNeisPerEdge);
        if (nv == 0)
            continue;
        const dtNode* parent = m_NodePool->getNodeAtIdx(best->pidx());
        const dtPolyRef parentRef = parent ? parent->id : 0;
        for (int i = 0, j = nv - 1; i < nv; j = i++)
        {
            // An edge counts as a wall when none of its neighbours passes the filter. A single
            // passable neighbour is enough to make it open.
            bool open = false;
            for (int k = 0; k < kMaxNeisPerEdge && !open; ++k)
            {
                const dtPolyRef ref = neis[j * kMaxNeisPerEdge + k];
                open = ref && filter->passFilter(m_Mesh->getPolyFlags(ref));
            }
            if (open)
                continue;
            const float* vj = &verts[j * 3];
            const float* vi = &verts[i * 3];
            float t;
            const float d = dtDistancePtSegSqr2D(centerPos, vj, vi, t);
            if (d > radiusSqr)
                continue;
            // Shrinking the radius before the neighbours are looked at lets the second loop below
            // discard more edges.
            radiusSqr = d;
            dtVlerp(hitPos, vj, vi, t);
            if (hitFlags)
                *hitFlags = m_Mesh->getPolyFlags(best->id);
            dtVcopy(wallA, vj);
            dtVcopy(wallB, vi);
            haveWall = true;
        }
        for (int i = 0, j = nv - 1; i < nv; j = i++)
        {
            const float* vj = &verts[j * 3];
            const float* vi = &verts[i * 3];
            for (int k = 0; k < kMaxNeisPerEdge; ++k)
            {
                const dtPolyRef ref = neis[j * kMaxNeisPerEdge + k];
                if (!ref || ref == parentRef || dtDecodePolyIdType(ref) == DT_POLYTYPE_OFFMESH_CONNECTION)
                    continue;
                float t;
                if (dtDistancePtSegSqr2D(centerPos, vj, vi, t) > radiusSqr)
                    continue;
                if (!filter->passFilter(m_Mesh->getPolyFlags(ref)))
                    continue;
                dtNode* node = m_NodePool->getNode(ref);
                if (!node)
                {
                    status |= NAV_STATUS_OUT_OF_NODES;
                    continue;
                }
                if (node->isClosed())
                    continue;
                // A polygon is placed at the middle of the edge through which it is first reached.
                // These positions only order the queue; wall distances are measured from centerPos
                // itself.
                if (!node->isOpen())
                    dtVlerp(node->pos, vj, vi, 0.5f);
                const float total = best->total + dtVdist(best->pos, node->pos);
                if (node->isOpen() && total >= node->total)
                    continue;
                node->id = ref;
                node->setPidx(m_NodePool->getNodeIdx(best));
                node->total = total;
                if (node->isOpen())
                    m_OpenList->modify(node);
                else
                {
                    node->pidxAndFlags |= DT_NODE_OPEN;
                    m_OpenList->push(node);
                }
            }
        }
    }
    *hitDist = sqrtf(radiusSqr);
    // Without a wall the distance is the square root of FLT_MAX, the normal stays zero, and hitPos
    // and hitFlags are not written. Callers have to allow for that.
    dtVset(hitNormal, 0, 0, 0);
    if (haveWall)
    {
        const float dx = wallB[0] - wallA[0], dz = wallB[2] - wallA[2];
        const float toCenterX = centerPos[0] - hitPos[0], toCenterZ = centerPos[2] - hitPos[2];
        float nx, nz;
        // Normally the normal points from the hit towards the center, which also suits a hit on a
        // corner. If the center lies almost on the wall line that direction has no reliable
        // length, so the perpendicular of the edge is used.
        if (toCenterX * dz - toCenterZ * dx > 0.0001f)
        {
            nx = toCenterX;
            nz = toCenterZ;
        }
        else
        {
            nx = dz;
            nz = -dx;
        }
        const float len = sqrtf(nx * nx + nz * nz);
        if (len > 0)
            dtVset(hitNormal, nx / len, 0, nz / len);
    }
    return status;
}

dtStatus dtNavMeshQuery::findLocalNeighbourhood(dtPolyRef startRef, const float* centerPos, float radius,
                                                const dtQueryFilter* filter, dtPolyRef* resultRef,
                                                dtPolyRef* resultParent, int* resultCount, int maxResult) const
{
    *resultCount = 0;
    if (!startRef || !m_Mesh->isValidPolyRef(startRef))
        return NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM;
    dtStatus status = NAV_STATUS_SUCCESS;
    // Collects polygons near the center, breadth first, that do not lie over one another in x/z.
    // The start is always accepted, and its parent is stored as 0.
    m_TinyNodePool->clear();
    dtNode* stack[kMaxStack];
    int nstack = 0;
    dtNode* start = m_TinyNodePool->getNode(startRef);
    start->pidxAndFlags = DT_NODE_CLOSED;
    stack[nstack++] = start;
    int n = 0;
    if (maxResult >= 1)
    {
        resultRef[n] = startRef;
        if (resultParent)
            resultParent[n] = 0;
        ++n;
    }
    else
        status |= NAV_STATUS_BUFFER_TOO_SMALL;
    const float radiusSqr = radius * radius;
    float pa[DT_VERTS_PER_POLYGON * 3], pb[DT_VERTS_PER_POLYGON * 3];
    while (nstack)
    {
        dtNode* cur = stack[0];
        for (int k = 1; k < nstack; ++k)
            stack[k - 1] = stack[k];
        --nstack;
        const dtPolyRef curRef = cur->id;
        for (const dtLink* link = m_Mesh->getFirstLink(curRef); link; link = m_Mesh->getNextLink(link))
        {
            const dtPolyRef ref = link->ref;
            if (!ref || dtDecodePolyIdType(ref) == DT_POLYTYPE_OFFMESH_CONNECTION)
                continue;
            dtNode* node = m_TinyNodePool->getNode(ref);
            if (!node || node->isClosed())
                continue;
            const dtMeshTile* tile;
            const dtPoly* poly;
            if (dtStatusFailed(m_Mesh->getTileAndPolyByRef(ref, &tile, &poly)) || !filter->passFilter(poly->flags))
                continue;
            float va[3], vb[3];
            // The portal is tested and not the whole polygon, so a neighbour is reached only if
            // its passage touches the circle.
            if (dtStatusFailed(getPortalPoints(curRef, ref, va, vb)))
                continue;
            float t;
            if (dtDistancePtSegSqr2D(centerPos, va, vb, t) > radiusSqr)
                continue;
            // Marked before the overlap test, so a polygon rejected there is not tried again from
            // another side.
            node->pidxAndFlags |= DT_NODE_CLOSED;
            node->setPidx(m_TinyNodePool->getNodeIdx(cur));
            const int npa = poly->vertCount;
            for (int k = 0; k < npa; ++k)
                dtVcopy(&pa[k * 3], &tile->verts[poly->verts[k] * 3]);
            bool overlap = false;
            for (int r = 0; r < n && !overlap; ++r)
            {
                const dtPolyRef past = resultRef[r];
                bool connected = false;
                // Earlier results that are linked to the current polygon are left out of the
                // overlap test. They lie around it on the same surface, where touching edges could
                // be taken for an overlap.
                for (const dtLink* l = m_Mesh->getFirstLink(curRef); l && !connected; l = m_Mesh->getNextLink(l))
                    connected = l->ref == past;
                if (connected)
                    continue;
                // An overlap with any other result means a second surface above or below, such as
                // a ramp that winds over itself. It is neither reported nor expanded.
                const int npb = m_Mesh->getPolyGeometry(past, pb, nullptr, 0);
                if (npb && dtOverlapPolyPoly2D(pa, npa, pb, npb))
                    overlap = true;
            }
            if (overlap)
                continue;
            // When the output is full the flood goes on but stores nothing more, and the flag
            // tells the caller that the list is incomplete.
            if (n < maxResult)
            {
                resultRef[n] = ref;
                if (resultParent)
                    resultParent[n] = curRef;
                ++n;
            }
            else
                status |= NAV_STATUS_BUFFER_TOO_SMALL;
            if (nstack < kMaxStack)
                stack[nstack++] = node;
        }
    }
    *resultCount = n;
    return status;
}

dtStatus dtNavMeshQuery::getPolyWallSegments(dtPolyRef ref, const dtQueryFilter* filter, float* segmentVerts,
                                             dtPolyRef* segmentRefs, int* segmentCount, int maxSegments) const
{
    *segmentCount = 0;
    const dtMeshTile* tile;
    const dtPoly* poly;
    if (dtDecodePolyIdType(ref) != DT_POLYTYPE_GROUND ||
        dtStatusFailed(m_Mesh->getTileAndPolyByRef(ref, &tile, &poly)))
        return NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM;
    dtStatus status = NAV_STATUS_SUCCESS;
    int n = 0;
    // Passing segmentRefs asks for passages as well as walls. Walls have reference 0 in that
    // array; without the array only walls are written.
    const bool storePortals = segmentRefs != nullptr;
    const int nv = poly->vertCount;
    const dtPolyRef base = m_Mesh->getPolyRefBase(tile);
    const int polyIndex = (int)dtDecodePolyIdPoly(ref);

    // Writes the stretch from ta to tb of an edge as six floats, so segmentVerts needs room for
    // maxSegments * 6. When the output is full the segment is dropped and flagged.
    auto write = [&](const float* a, const float* b, float ta, float tb, dtPolyRef segRef) {
        if (n < maxSegments)
        {
            float* seg = &segmentVerts[n * 6];
            dtVlerp(seg, a, b, ta);
            dtVlerp(seg + 3, a, b, tb);
            if (segmentRefs)
                segmentRefs[n] = segRef;
            ++n;
        }
        else
            status |= NAV_STATUS_BUFFER_TOO_SMALL;
    };

    struct Interval
    {
        int tmin, tmax;
        dtPolyRef ref;
    };
    const int kMaxIntervals = 16;
    for (int i = 0, j = nv - 1; i < nv; j = i++)
    {
        const float* vj = &tile->verts[poly->verts[j] * 3];
        const float* vi = &tile->verts[poly->verts[i] * 3];
        // Border edges can have several neighbours that each cover a part, so the covered ranges
        // are collected and sorted, and what lies between them is wall.
        if (poly->neis[j] & DT_EXT_LINK)
        {
            // The two extra places are kept for the end markers, which is why the link loop stops
            // adding at kMaxIntervals.
            Interval ints[kMaxIntervals + 2];
            int nints = 0;
            auto insert = [&](int tmin, int tmax, dtPolyRef r) {
                if (nints >= kMaxIntervals + 2)
                    return;
                int at = 0;
                while (at < nints && ints[at].tmin < tmax)
                    ++at;
                // Shifts the later ranges up by one to keep the array sorted from the start of the
                // edge to its end.
                for (int m = nints; m > at; --m)
                    ints[m] = ints[m - 1];
                ints[at].tmin = tmin;
                ints[at].tmax = tmax;
                ints[at].ref = r;
                ++nints;
            };
            for (int l = tile->firstLink[polyIndex]; l != -1; l = m_Mesh->getLink(l)->next)
            {
                const dtLink* link = m_Mesh->getLink(l);
                if (link->edge != j || !link->ref || nints >= kMaxIntervals ||
                    dtDecodePolyIdType(link->ref) != DT_POLYTYPE_GROUND)
                    continue;
                const dtMeshTile* neiTile;
                const dtPoly* neiPoly;
                if (dtStatusFailed(m_Mesh->getTileAndPolyByRef(link->ref, &neiTile, &neiPoly)) ||
                    !filter->passFilter(neiPoly->flags))
                    continue;
                insert(link->bmin, link->bmax, link->ref);
            }
            // Markers just outside the range 0 to 255 let the loop below treat the stretches
            // before the first and after the last link like any other gap.
            insert(-1, 0, 0);
            insert(255, 256, 0);
            for (int k = 1; k < nints; ++k)
            {
                if (storePortals && ints[k].ref)
                    write(vj, vi, ints[k].tmin / 255.0f, ints[k].tmax / 255.0f, ints[k].ref);
                // With one link from 51 to 204 the gaps are 0 to 51 and 204 to 255, so walls are
                // written for the first and last fifth of the edge. An edge without usable links
                // yields one wall from 0 to 255.
                const int imin = ints[k - 1].tmax, imax = ints[k].tmin;
                if (imin != imax)
                    write(vj, vi, imin / 255.0f, imax / 255.0f, 0);
            }
            continue;
        }
        dtPolyRef neiRef = 0;
        if (poly->neis[j])
        {
            // Neighbours inside the tile are stored as index + 1, so that 0 can mean no neighbour.
            const unsigned int idx = poly->neis[j] - 1u;
            neiRef = base | (dtPolyRef)idx;
            if (!storePortals && !filter->passFilter(tile->polys[idx].flags))
                neiRef = 0;
        }
        if (storePortals || neiRef == 0)
            write(vj, vi, 0.0f, 1.0f, neiRef);
    }
    *segmentCount = n;
    return status;
}
