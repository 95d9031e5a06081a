/*
 * Keeps an agent's polygon path in step with its position and target. A move walks the navmesh
 * surface, and the polygons it visited are merged into the front or back of the path; the
 * optimizers merge a ray's or a short search's polygons into the front as a shortcut. The three
 * merge functions edit the array in place, never beyond its capacity, and return the new count.
 * Position, target and path must change together: the first polygon belongs to the position and
 * the last to the target. A stamp compared with the mesh's change stamp tells whether the path is
 * out of date.
 */
#include "Runtime/Navigation/PathCorridor.h"

#include <float.h>
#include <string.h>

#include "Runtime/Navigation/NavMeshAlloc.h"
#include "Runtime/Navigation/NavMeshGeometry.h"

namespace
{
const int kMaxSurfaceVisited = 16;
const int kMaxRaycastVisited = 32;
const int kTopologyIterations = 8;
const int kTopologyPolys = 8;

// Finds the path entry nearest the end that was also visited, so the merge cuts out as much of the
// old path as it can. j is written only on a match.
int LastPathIndexInVisited(const dtPolyRef* path, int npath, const dtPolyRef* visited, int nvisited, int& j)
{
    for (int i = npath - 1; i >= 0; --i)
        for (int k = 0; k < nvisited; ++k)
            if (path[i] == visited[k])
            {
                j = k;
                return i;
            }
    return -1;
}
} // namespace

// visited runs from the old start to the new one, so it is put in front in reverse. Path A B C D
// with visited A B E meets at B (i 1, j 1) and becomes E B C D. With no common polygon the path is
// left alone.
int dtMergeCorridorStartMoved(dtPolyRef* path, int npath, int maxPath, const dtPolyRef* visited, int nvisited)
{
    int j = -1;
    const int i = LastPathIndexInVisited(path, npath, visited, nvisited, j);
    if (i < 0)
        return npath;
    const int req = dtMin(nvisited - j, maxPath);
    const int orig = dtMin(i + 1, npath);
    int size = dtMax(0, npath - orig);
    // When room runs out the far end of the path is dropped, so the polygon under the agent stays.
    if (req + size > maxPath)
        size = maxPath - req;
    // The tail has to move before the front is written, or the new entries would overwrite it; the
    // ranges may overlap, hence memmove.
    if (size > 0)
        memmove(path + req, path + orig, sizeof(dtPolyRef) * (size_t)size);
    for (int k = 0; k < req; ++k)
        path[k] = visited[nvisited - 1 - k];
    return req + size;
}

// visited starts at the old last polygon. Searching the path from the front drops any stretch the
// target walked back over: A B C D with visited D C E meets at C and becomes A B C E.
int dtMergeCorridorEndMoved(dtPolyRef* path, int npath, int maxPath, const dtPolyRef* visited, int nvisited)
{
    for (int i = 0; i < npath; ++i)
        for (int j = 0; j < nvisited; ++j)
            if (path[i] == visited[j])
            {
                const int ppos = i + 1;
                const int count = dtMax(0, dtMin(nvisited - (j + 1), maxPath - ppos));
                if (count > 0)
                    memcpy(path + ppos, visited + j + 1, sizeof(dtPolyRef) * (size_t)count);
                return ppos + count;
            }
    return npath;
}

// Here visited runs the same way as the path, so it is copied without reversing. A B C D with
// visited A E D meets at D (i 3, j 2), takes A E and keeps D.
int dtMergeCorridorStartShortcut(dtPolyRef* path, int npath, int maxPath, const dtPolyRef* visited, int nvisited)
{
    int j = -1;
    const int i = LastPathIndexInVisited(path, npath, visited, nvisited, j);
    // With j at 0 only the first visited polygon is shared, so there is nothing to put in front.
    if (i < 0 || j <= 0)
        return npath;
    const int req = dtMin(j, maxPath);
    int size = dtMax(0, npath - i);
    if (req + size > maxPath)
        size = maxPath - req;
    if (size > 0)
        memmove(path + req, path + i, sizeof(dtPolyRef) * (size_t)size);
    for (int k = 0; k < req; ++k)
        path[k] = visited[k];
    return req + size;
}

dtPathCorridor::dtPathCorridor()
    : m_Mesh(nullptr), m_Path(nullptr), m_PathCount(0), m_PathCapacity(0), m_Chunk(0), m_State(0), m_Stamp(0)
{
    dtVset(m_Pos, 0, 0, 0);
    dtVset(m_Target, 0, 0, 0);
}

dtPathCorridor::~dtPathCorridor()
{
    freePath();
}

bool dtPathCorridor::init(const dtNavMesh* mesh, int chunk)
{
    freePath();
    m_Mesh = mesh;
    m_Chunk = chunk > 0 ? chunk : 1;
    m_Path = (dtPolyRef*)dtAlloc((int)sizeof(dtPolyRef) * m_Chunk);
    if (!m_Path)
        return false;
    m_PathCapacity = m_Chunk;
    m_PathCount = 0;
    m_State = DT_CORRIDOR_VALID;
    m_Stamp = currentStamp();
    return true;
}

// Rounds up to whole chunks: 10 polygons with a chunk of 8 get room for 16. On failure the old
// array and its content stay as they were.
bool dtPathCorridor::grow(int count)
{
    if (count <= m_PathCapacity)
        return true;
    const int chunk = m_Chunk > 0 ? m_Chunk : 1;
    const int capacity = ((count + chunk - 1) / chunk) * chunk;
    dtPolyRef* grown = (dtPolyRef*)dtAlloc((int)sizeof(dtPolyRef) * capacity);
    if (!grown)
        return false;
    if (m_PathCount > 0)
        memcpy(grown, m_Path, sizeof(dtPolyRef) * (size_t)m_PathCount);
    dtFree(m_Path);
    m_Path = grown;
    m_PathCapacity = capacity;
    return true;
}

// Gives a path of one polygon with target and position at the same point. Also works before init
// or after freePath, because grow allocates the array when there is none.
void dtPathCorridor::reset(dtPolyRef ref, const float* pos)
{
    if (!ref)
    {
        invalidate();
        return;
    }
    if (!grow(1))
        return;
    m_Path[0] = ref;
    m_PathCount = 1;
    dtVcopy(m_Pos, pos);
    dtVcopy(m_Target, pos);
    m_State = DT_CORRIDOR_VALID;
    m_Stamp = currentStamp();
}

void dtPathCorridor::invalidate()
{
    if (grow(1))
    {
        // A single zero reference stands in for the path, so the count is 1 and checks for an
        // empty path do not catch this state; isPathValid does.
        m_Path[0] = 0;
        m_PathCount = 1;
    }
    m_State = 0;
    m_Stamp = currentStamp();
}

// polys must not point into this corridor's own array, which grow may free. The stamp is left
// untouched; setStamp or SetPathStale has to set it.
bool dtPathCorridor::setCorridor(const float* target, const dtNavMeshQuery* query, const dtPolyRef* polys, int count,
                                 bool partial)
{
    if (count < 0)
        count = 0;
    bool fitted = grow(count);
    const int kept = fitted ? count : dtMin(count, m_PathCapacity);
    if (kept > 0)
        memcpy(m_Path, polys, sizeof(dtPolyRef) * (size_t)kept);
    m_PathCount = kept;
    m_State = kept > 0 ? DT_CORRIDOR_VALID : 0;
    if (partial || !fitted)
        m_State |= DT_CORRIDOR_PARTIAL;
    dtVcopy(m_Target, target);
    float h = 0;
    // Puts the target on the surface of the last polygon; if no height is found there, the given y
    // stays.
    if (kept > 0 && query && dtStatusSucceed(query->getPolyHeight(m_Path[kept - 1], m_Target, &h)))
        m_Target[1] = h;
    return fitted;
}

void dtPathCorridor::setToEnd()
{
    dtVcopy(m_Pos, m_Target);
    if (m_PathCount > 0)
    {
        // The last polygon is the one that holds the target, so it alone matches the new position.
        m_Path[0] = m_Path[m_PathCount - 1];
        m_PathCount = 1;
    }
}

dtStatus dtPathCorridor::findCorners(float* cornerVerts, unsigned char* cornerFlags, dtPolyRef* cornerPolys,
                                     int* cornerCount, int maxCorners, const dtNavMeshQuery* query) const
{
    int n = 0;
    const dtStatus s = query->findStraightPath(m_Pos, m_Target, m_Path, m_PathCount, cornerVerts, cornerFlags,
                                               cornerPolys, &n, maxCorners);
    // No corners is reported as success, so a caller must look at cornerCount and not only at the
    // status.
    if (dtStatusFailed(s) || n <= 0)
    {
        *cornerCount = 0;
        return NAV_STATUS_SUCCESS;
    }
    // Corners right at the agent are passed already; an off-mesh start is kept to trigger the link.
    int first = 0;
    // The limit is squared: 1e-4 means within 0.01 of the agent on the ground plane.
    while (first < n && !(cornerFlags[first] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) &&
           dtVdist2DSqr(&cornerVerts[first * 3], m_Pos) <= 1e-4f)
        ++first;
    if (first > 0)
    {
        n -= first;
        memmove(cornerVerts, cornerVerts + first * 3, sizeof(float) * 3 * (size_t)n);
        memmove(cornerFlags, cornerFlags + first, (size_t)n);
        if (cornerPolys)
            memmove(cornerPolys, cornerPolys + first, sizeof(dtPolyRef) * (size_t)n);
    }
    // Nothing past a link's start is of use before the link is crossed. Corners at-agent, c1,
    // link, c3 come out as c1, link.
    for (int i = 0; i < n; ++i)
        if (cornerFlags[i] & DT_STRAIGHTPATH_OFFMESH_CONNECTION)
        {
            n = i + 1;
            break;
        }
    *cornerCount = n;
    return NAV_STATUS_SUCCESS | (s & NAV_STATUS_PARTIAL_RESULT);
}

void dtPathCorridor::movePosition(const float* pos, const dtNavMeshQuery* query, const dtQueryFilter* filter)
{
    // Only x and z are compared, so a change in height alone does nothing.
    if (dtVdist2DSqr(pos, m_Pos) == 0.0f || m_PathCount <= 0)
        return;
    float result[3];
    dtPolyRef visited[kMaxSurfaceVisited];
    int nvisited = 0;
    if (dtStatusFailed(
            query->moveAlongSurface(m_Path[0], m_Pos, pos, filter, result, visited, &nvisited, kMaxSurfaceVisited)))
    {
        // Position and path stay as they were; the cleared flag is the only sign of the failure.
        SetPathValid(false);
        return;
    }
    m_PathCount = dtMergeCorridorStartMoved(m_Path, m_PathCount, m_PathCapacity, visited, nvisited);
    const float oldHeight = m_Pos[1];
    dtVcopy(m_Pos, result);
    float h = 0;
    // The merge has to come first: it makes m_Path[0] the polygon where the walk ended, and the
    // height is read from that one.
    m_Pos[1] = dtStatusSucceed(query->getPolyHeight(m_Path[0], result, &h)) ? h : oldHeight;
}

void dtPathCorridor::moveTargetPosition(const float* pos, const dtNavMeshQuery* query, const dtQueryFilter* filter)
{
    if (m_PathCount <= 0)
        return;
    float result[3];
    dtPolyRef visited[kMaxSurfaceVisited];
    int nvisited = 0;
    // A failed walk leaves target, path and valid flag alone, unlike movePosition.
    if (dtStatusFailed(query->moveAlongSurface(m_Path[m_PathCount - 1], m_Target, pos, filter, result, visited,
                                               &nvisited, kMaxSurfaceVisited)))
        return;
    m_PathCount = dtMergeCorridorEndMoved(m_Path, m_PathCount, m_PathCapacity, visited, nvisited);
    const float oldHeight = m_Target[1];
    dtVcopy(m_Target, result);
    float h = 0;
    m_Target[1] = dtStatusSucceed(query->getPolyHeight(m_Path[m_PathCount - 1], result, &h)) ? h : oldHeight;
}

void dtPathCorridor::optimizePathVisibilitySimple(const float* next, const dtNavMeshQuery* query,
                                                  const dtQueryFilter* filter)
{
    if (m_PathCount <= 0)
        return;
    dtRaycastResult hit;
    dtPolyRef visited[kMaxRaycastVisited];
    int nvisited = 0;
    if (dtStatusFailed(query->raycast(m_Path[0], m_Pos, next, filter, &hit, visited, &nvisited, kMaxRaycastVisited)))
        return;
    // The ray must get nearly to its end and leave the first polygon; a ray stopped early would
    // lead the shortcut into a wall.
    if (nvisited > 1 && hit.t > 0.99f)
        m_PathCount = dtMergeCorridorStartShortcut(m_Path, m_PathCount, m_PathCapacity, visited, nvisited);
}

void dtPathCorridor::optimizePathVisibility(const float* next, float range, const dtNavMeshQuery* query,
                                            const dtQueryFilter* filter)
{
    float dist = dtVdist2D(m_Pos, next);
    if (dist < 0.01f)
        return;
    dist = dtMin(dist + 0.01f, range);
    float delta[3], goal[3];
    dtVsub(delta, next, m_Pos);
    // Stretches the ray past the corner to just under range: a corner 2 away with range 6 has dist
    // 2.01 and a goal about 5.97 away. Once dist is capped at range the factor is 1 and the goal
    // is next itself.
    dtVmad(goal, m_Pos, delta, range / dist);
    optimizePathVisibilitySimple(goal, query, filter);
}

bool dtPathCorridor::optimizePathTopology(dtNavMeshQuery* query, const dtQueryFilter* filter)
{
    // A path of one or two polygons has nothing in between to replace.
    if (m_PathCount < 3)
        return false;
    // This starts a new sliced search in query, so the query must not be in the middle of another
    // one.
    query->initSlicedFindPath(m_Path[0], m_Path[m_PathCount - 1], m_Pos, m_Target, filter);
    int done = 0;
    const dtStatus s = query->updateSlicedFindPath(kTopologyIterations, &done);
    if (!dtStatusSucceed(s))
        return false;
    int count = 0;
    if (dtStatusFailed(query->finalizeSlicedFindPathPartial(&count, m_Path, m_PathCount)))
        return false;
    dtPolyRef res[kTopologyPolys];
    int nres = 0;
    query->getPath(res, &nres, kTopologyPolys);
    if (nres <= 0)
        return false;
    // At most eight polygons of the search come back; they replace the front of the path up to the
    // last place they meet it. The result is true even if the merge changes nothing.
    m_PathCount = dtMergeCorridorStartShortcut(m_Path, m_PathCount, m_PathCapacity, res, nres);
    return true;
}

bool dtPathCorridor::moveOverOffmeshConnection(dtPolyRef link, float* startPos, float* endPos,
                                               const dtNavMeshQuery* query)
{
    int at = -1;
    for (int i = 0; i < m_PathCount; ++i)
        if (m_Path[i] == link)
        {
            at = i;
            break;
        }
    if (at < 0)
        return false;
    // Read before the move below overwrites it. Path A B L C crossed at L becomes L C with prev B,
    // which tells from which side the link is entered; prev is 0 if L was already first.
    const dtPolyRef prev = at > 0 ? m_Path[at - 1] : 0;
    if (at > 0)
    {
        memmove(m_Path, m_Path + at, sizeof(dtPolyRef) * (size_t)(m_PathCount - at));
        m_PathCount -= at;
    }
    const dtNavMesh* mesh = query->getAttachedNavMesh();
    // The polygons before the link are gone even when this fails; only the position stays.
    if (!mesh || dtStatusFailed(mesh->getOffMeshConnectionEndPoints(prev, link, startPos, endPos)))
        return false;
    dtVcopy(m_Pos, endPos);
    return true;
}

bool dtPathCorridor::updateTargetPosition(dtPolyRef ref, const float* pos)
{
    // The target may slide only within the last polygon of an up-to-date path; otherwise false
    // tells the caller that this path no longer fits.
    if (m_PathCount <= 0 || m_Path[m_PathCount - 1] != ref || isPathStale())
        return false;
    dtVcopy(m_Target, pos);
    return true;
}

bool dtPathCorridor::containsPolyByRef(dtPolyRef ref) const
{
    for (int i = 0; i < m_PathCount; ++i)
        if (m_Path[i] == ref)
            return true;
    return false;
}

bool dtPathCorridor::isPathStale() const
{
    // Stamp 0 marks a path as stale whatever the mesh says. Without a mesh the answer is always
    // true.
    return m_Stamp == 0 || m_Stamp != currentStamp();
}

void dtPathCorridor::SetPathStale(bool stale)
{
    m_Stamp = stale ? 0 : currentStamp();
}

void dtPathCorridor::setStateFlag(bool on, unsigned char bits)
{
    if (on)
        m_State |= bits;
    else
        m_State &= (unsigned char)~bits;
}

// State, stamp, mesh and chunk size survive, so grow can allocate again later.
void dtPathCorridor::freePath()
{
    dtFree(m_Path);
    m_Path = nullptr;
    m_PathCount = 0;
    m_PathCapacity = 0;
}
