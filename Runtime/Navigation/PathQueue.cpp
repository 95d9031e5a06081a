/*
 * Runs one path search at a time, spread over many updates. request fills the single slot and
 * returns a reference, update advances the search within an iteration budget and stores the
 * finished path, and getPathResult hands it over and empties the slot. A status of 0 in a filled
 * slot means the search has not started. Each access by reference is checked against the current
 * one, so an old reference gets a failure or an empty answer.
 */
#include "Runtime/Navigation/PathQueue.h"

#include <new>
#include <string.h>

#include "Runtime/Navigation/NavMeshAlloc.h"
#include "Runtime/Navigation/NavMeshGeometry.h"

namespace
{
// A finished result is dropped once this many further updates went by unfetched.
const int kKeepAlive = 2;
} // namespace

void dtFreePathQueryInfo(dtPathQueryInfo* info)
{
    if (!info)
        return;
    dtFree(info->nodes);
    dtFree(info);
}

dtPathQueue::dtPathQueue()
    : m_Ref(DT_PATHQ_INVALID), m_StartRef(0), m_EndRef(0), m_Path(nullptr), m_PathCount(0), m_PathCapacity(0),
      m_Status(0), m_KeepAlive(0), m_Stamp(0), m_Record(false), m_Info(nullptr), m_NextRef(1), m_Chunk(0), m_Idle(0),
      m_Query(nullptr), m_Mesh(nullptr)
{
    dtVset(m_StartPos, 0, 0, 0);
    dtVset(m_EndPos, 0, 0, 0);
}

dtPathQueue::~dtPathQueue()
{
    purge();
}

void dtPathQueue::purge()
{
    dtFreeNavMeshQuery(m_Query);
    m_Query = nullptr;
    dtFree(m_Path);
    m_Path = nullptr;
    m_PathCapacity = 0;
    m_PathCount = 0;
    dropInfo();
}

void dtPathQueue::dropInfo()
{
    dtFreePathQueryInfo(m_Info);
    m_Info = nullptr;
}

bool dtPathQueue::init(int chunk, int maxNodes, const dtNavMesh* mesh)
{
    // Frees what an earlier init allocated, so init may be called again.
    purge();
    m_Mesh = mesh;
    m_Chunk = chunk > 0 ? chunk : 1;
    m_Query = dtAllocNavMeshQuery(mesh, maxNodes);
    m_Path = (dtPolyRef*)dtAlloc((int)sizeof(dtPolyRef) * m_Chunk);
    m_PathCapacity = m_Path ? m_Chunk : 0;
    m_Ref = DT_PATHQ_INVALID;
    m_Status = 0;
    return m_Query && m_Path;
}

dtPathQueueRef dtPathQueue::request(dtPolyRef startRef, dtPolyRef endRef, const float* startPos, const float* endPos,
                                    const dtQueryFilter* filter, bool recordSearch)
{
    // A finished result that nobody fetched still holds the slot until update lets it expire.
    if (m_Ref != DT_PATHQ_INVALID)
        return DT_PATHQ_INVALID;
    m_Ref = m_NextRef;
    // Wraps from the highest value to 1, so 0 is not handed out.
    m_NextRef = m_NextRef == 0xFFFFFFFFu ? 1u : m_NextRef + 1u;
    dtVcopy(m_StartPos, startPos);
    dtVcopy(m_EndPos, endPos);
    m_StartRef = startRef;
    m_EndRef = endRef;
    // The filter is copied because the search reads it in later updates, when the caller's own may
    // be gone.
    m_Filter = *filter;
    m_Status = 0;
    m_PathCount = 0;
    m_KeepAlive = 0;
    m_Record = recordSearch;
    dropInfo();
    return m_Ref;
}

void dtPathQueue::update(int maxIterations, int* usedIterations)
{
    *usedIterations = 0;
    if (m_Ref == DT_PATHQ_INVALID)
    {
        ++m_Idle;
        return;
    }
    if (dtStatusSucceed(m_Status) || dtStatusFailed(m_Status))
    {
        // The count reaches 3 on the third update after the one that finished, and the reference
        // stops working then.
        if (++m_KeepAlive > kKeepAlive)
        {
            m_Ref = DT_PATHQ_INVALID;
            m_Status = 0;
        }
        return;
    }
    if (!m_Query)
    {
        m_Status = NAV_STATUS_FAILURE;
        return;
    }
    if (m_Status == 0)
    {
        m_Status = m_Query->initSlicedFindPath(m_StartRef, m_EndRef, m_StartPos, m_EndPos, &m_Filter);
        // Taken as the search starts, so a mesh change while it runs makes the result's stamp
        // differ from the mesh's.
        m_Stamp = m_Mesh ? m_Mesh->getChangeStamp() : 0;
    }
    if (dtStatusInProgress(m_Status))
    {
        int done = 0;
        m_Status = m_Query->updateSlicedFindPath(maxIterations, &done);
        *usedIterations = done;
    }
    if (dtStatusSucceed(m_Status))
    {
        // The calls below overwrite m_Status, so detail bits such as running out of nodes are
        // saved here and added back at the end.
        const dtStatus searched = m_Status;
        int count = 0;
        m_Status = m_Query->finalizeSlicedFindPath(&count);
        if (count > m_PathCapacity)
        {
            // Whole chunks again: 70 polygons with a chunk of 32 get 96. The old content is not
            // copied because getPath rewrites the array; if the allocation fails, getPath is
            // limited to the old capacity.
            const int capacity = ((count + m_Chunk - 1) / m_Chunk) * m_Chunk;
            dtPolyRef* grown = (dtPolyRef*)dtAlloc((int)sizeof(dtPolyRef) * capacity);
            if (grown)
            {
                dtFree(m_Path);
                m_Path = grown;
                m_PathCapacity = capacity;
            }
        }
        if (m_Record)
            record();
        if (!dtStatusFailed(m_Status))
        {
            const dtStatus got = m_Query->getPath(m_Path, &m_PathCount, m_PathCapacity);
            m_Status = got | (searched & NAV_STATUS_DETAIL_MASK);
        }
        else
            m_PathCount = 0;
    }
    // Unused budget counts as an idle update, even if a search was finished in it.
    if (*usedIterations < maxIterations)
        ++m_Idle;
}

void dtPathQueue::record()
{
    dropInfo();
    const dtNodePool* pool = m_Query->getNodePool();
    const int n = pool ? pool->getNodeCount() : 0;
    dtPathQueryInfo* info = (dtPathQueryInfo*)dtAlloc((int)sizeof(dtPathQueryInfo));
    if (!info)
        return;
    memset(info, 0, sizeof(*info));
    info->agentIndex = -1;
    info->startRef = m_StartRef;
    info->endRef = m_EndRef;
    dtVcopy(info->startPos, m_StartPos);
    dtVcopy(info->endPos, m_EndPos);
    if (n > 0)
        info->nodes = (dtPathQueryInfo::Node*)dtAlloc((int)sizeof(dtPathQueryInfo::Node) * n);
    // Without memory for the nodes the record is still kept, with a node count of 0.
    if (info->nodes)
    {
        info->nodeCount = n;
        for (int i = 0; i < n; ++i)
        {
            // Pool indices start at 1 and the record's at 0. A parent index of 3 becomes 2, and 0,
            // meaning no parent, becomes -1.
            const dtNode* node = pool->getNodeAtIdx((uint32_t)i + 1);
            dtVcopy(info->nodes[i].pos, node->pos);
            info->nodes[i].parent = (int)node->pidx() - 1;
        }
    }
    m_Info = info;
}

dtStatus dtPathQueue::getRequestStatus(dtPathQueueRef ref) const
{
    return ref != DT_PATHQ_INVALID && ref == m_Ref ? m_Status : NAV_STATUS_FAILURE;
}

int dtPathQueue::getRequestPathSize(dtPathQueueRef ref) const
{
    return ref != DT_PATHQ_INVALID && ref == m_Ref ? m_PathCount : 0;
}

// Ends the request in whatever state it is, so wait for a finished status from getRequestStatus
// first. A path longer than maxPath is cut at its end.
dtStatus dtPathQueue::getPathResult(dtPathQueueRef ref, dtPolyRef* path, int* pathCount, float* endPos,
                                    int32_t* stamp, dtPathQueryInfo** info, int maxPath)
{
    if (ref == DT_PATHQ_INVALID || ref != m_Ref)
        return NAV_STATUS_FAILURE;
    const int n = dtMax(0, dtMin(maxPath, m_PathCount));
    if (n > 0)
        memcpy(path, m_Path, sizeof(dtPolyRef) * (size_t)n);
    *pathCount = n;
    if (endPos)
        dtVcopy(endPos, m_EndPos);
    // A search that ran out of nodes reports stamp 0, which dtPathCorridor treats as stale.
    if (stamp)
        *stamp = dtStatusDetail(m_Status, NAV_STATUS_OUT_OF_NODES) ? 0 : m_Stamp;
    if (info)
    {
        *info = m_Info;
        // Ownership passes to the caller, who frees the record with dtFreePathQueryInfo; clearing
        // the pointer prevents a second free here.
        m_Info = nullptr;
    }
    const dtStatus detail = m_Status & NAV_STATUS_DETAIL_MASK;
    m_Ref = DT_PATHQ_INVALID;
    m_Status = 0;
    return NAV_STATUS_SUCCESS | detail;
}

void dtPathQueue::setStaleInProgress(dtPathQueueRef ref)
{
    if (ref != DT_PATHQ_INVALID && ref == m_Ref && (m_Status == 0 || dtStatusInProgress(m_Status)))
        m_Stamp = 0;
}

// Forgets the request but keeps the query, the path buffer and any record for reuse or later
// release.
void dtPathQueue::clear()
{
    m_Ref = DT_PATHQ_INVALID;
    m_Status = 0;
    m_Idle = 0;
}
