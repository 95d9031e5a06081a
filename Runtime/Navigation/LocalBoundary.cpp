/*
 * Gathers the mesh walls near a point into a short list kept sorted by squared horizontal
 * distance. update walks the polygons around the point and hands their wall segments within range
 * to addSegment, which places them in order. The point becomes the centre; a null polygon empties
 * the list instead.
 */
#include "Runtime/Navigation/LocalBoundary.h"

#include <float.h>
#include <string.h>

#include "Runtime/Navigation/NavMeshGeometry.h"

namespace
{
const int kMaxLocalPolys = 16;
const int kMaxPolySegments = 18;
} // namespace

dtLocalBoundary::dtLocalBoundary() : m_NumSegs(0)
{
    memset(m_Segs, 0, sizeof(m_Segs));
    reset();
}

void dtLocalBoundary::reset()
{
    // A centre this far from any real position makes an empty boundary count as out of date in a
    // distance test.
    dtVset(m_Center, FLT_MAX, FLT_MAX, FLT_MAX);
    m_NumSegs = 0;
}

void dtLocalBoundary::addSegment(float dist, const float* seg)
{
    int at = 0;
    if (m_NumSegs == 0)
        at = 0;
    else if (dist >= m_Segs[m_NumSegs - 1].d)
    {
        if (m_NumSegs >= kMaxSegments)
            return;
        at = m_NumSegs;
    }
    else
    {
        while (at < m_NumSegs && dist > m_Segs[at].d)
            ++at;
        // In a full list the farthest entry drops out: with 8 segments and at = 2, min(8, 7) - 2 =
        // 5 entries move up. With at = 7 nothing moves and the last one is overwritten.
        const int moved = dtMin(m_NumSegs, kMaxSegments - 1) - at;
        if (moved > 0)
            memmove(&m_Segs[at + 1], &m_Segs[at], sizeof(Segment) * (size_t)moved);
    }
    memcpy(m_Segs[at].s, seg, sizeof(float) * 6);
    m_Segs[at].d = dist;
    if (m_NumSegs < kMaxSegments)
        ++m_NumSegs;
}

void dtLocalBoundary::update(dtPolyRef ref, const float* pos, float collisionQueryRange,
                             const dtNavMeshQuery* query, const dtQueryFilter* filter)
{
    if (!ref)
    {
        reset();
        return;
    }
    dtVcopy(m_Center, pos);
    m_NumSegs = 0;
    dtPolyRef polys[kMaxLocalPolys];
    int npolys = 0;
    query->findLocalNeighbourhood(ref, pos, collisionQueryRange, filter, polys, nullptr, &npolys, kMaxLocalPolys);
    const float rangeSqr = dtSqr(collisionQueryRange);
    float segs[kMaxPolySegments * 6];
    for (int i = 0; i < npolys; ++i)
    {
        int nsegs = 0;
        query->getPolyWallSegments(polys[i], filter, segs, nullptr, &nsegs, kMaxPolySegments);
        for (int k = 0; k < nsegs; ++k)
        {
            const float* s = &segs[k * 6];
            float t = 0;
            const float distSqr = dtDistancePtSegSqr2D(pos, s, s + 3, t);
            if (distSqr <= rangeSqr)
                addSegment(distSqr, s);
        }
    }
}
