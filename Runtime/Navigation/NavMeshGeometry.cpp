/*
 * Measures and tests points, segments, triangles, polygons and boxes, mostly on the x/z plane with
 * y as height. The functions keep no state and write results to caller-supplied outputs. Polygons
 * are packed x, y, z triples without a repeated first vertex; the loops start with j at the last
 * vertex to cover the closing edge. The point-in-polygon and segment clipping tests depend on
 * convex shape and winding, while the overlap test needs only convexity.
 */
#include "Runtime/Navigation/NavMeshGeometry.h"

#include <float.h>

namespace
{
const float kEqualThresholdSqr = (1.0f / 16384.0f) * (1.0f / 16384.0f);
}

// Compares squared distances to avoid a square root; points closer than 1/16384 of a unit count as
// equal.
bool dtVequal(const float* a, const float* b)
{
    return dtVdistSqr(a, b) < kEqualThresholdSqr;
}

// Projects pt onto the segment and clamps t to its ends. With p at x/z (0,0), q at (4,0) and pt at
// (5,3), t is 20/16, clamped to 1, and the result is 1 + 9 = 10. A segment with no x/z length
// gives t = 0 and the distance to p.
float dtDistancePtSegSqr2D(const float* pt, const float* p, const float* q, float& t)
{
    const float pqx = q[0] - p[0], pqz = q[2] - p[2];
    const float dx = pt[0] - p[0], dz = pt[2] - p[2];
    const float d = pqx * pqx + pqz * pqz;
    t = pqx * dx + pqz * dz;
    if (d > 0)
        t /= d;
    else
        t = 0;
    t = dtClamp(t, 0.0f, 1.0f);
    const float ex = p[0] + t * pqx - pt[0];
    const float ez = p[2] + t * pqz - pt[2];
    return ex * ex + ez * ez;
}

float dtDistancePtSegSqr(const float* pt, const float* p, const float* q, float& t)
{
    float pq[3], d[3];
    dtVsub(pq, q, p);
    dtVsub(d, pt, p);
    const float len = dtVdot(pq, pq);
    t = dtVdot(pq, d);
    if (len > 0)
        t /= len;
    else
        t = 0;
    t = dtClamp(t, 0.0f, 1.0f);
    float onSeg[3];
    dtVmad(onSeg, p, pq, t);
    return dtVdistSqr(onSeg, pt);
}

// Finds which feature of the triangle is nearest by testing corners and edges in turn, reusing the
// dot products d1 to d6. The order matters: each later case relies on the earlier ones having been
// ruled out.
void dtClosestPtPointTriangle(float* closest, const float* p, const float* a, const float* b, const float* c)
{
    float ab[3], ac[3], ap[3];
    dtVsub(ab, b, a);
    dtVsub(ac, c, a);
    dtVsub(ap, p, a);
    const float d1 = dtVdot(ab, ap), d2 = dtVdot(ac, ap);
    if (d1 <= 0 && d2 <= 0)
    {
        dtVcopy(closest, a);
        return;
    }
    float bp[3];
    dtVsub(bp, p, b);
    const float d3 = dtVdot(ab, bp), d4 = dtVdot(ac, bp);
    if (d3 >= 0 && d4 <= d3)
    {
        dtVcopy(closest, b);
        return;
    }
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
    {
        const float v = d1 / (d1 - d3);
        dtVmad(closest, a, ab, v);
        return;
    }
    float cp[3];
    dtVsub(cp, p, c);
    const float d5 = dtVdot(ab, cp), d6 = dtVdot(ac, cp);
    if (d6 >= 0 && d5 <= d6)
    {
        dtVcopy(closest, c);
        return;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
    {
        const float w = d2 / (d2 - d6);
        dtVmad(closest, a, ac, w);
        return;
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
    {
        const float w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        float bc[3];
        dtVsub(bc, c, b);
        dtVmad(closest, b, bc, w);
        return;
    }
    // Only the interior is left, so the three areas serve as barycentric weights. For a = (0,0,0),
    // b = (4,0,0), c = (0,0,4) and p = (1,5,1), va, vb and vc are 128, 64 and 64, so v = w = 0.25
    // and the result is (1,0,1).
    const float denom = 1.0f / (va + vb + vc);
    const float v = vb * denom, w = vc * denom;
    closest[0] = a[0] + ab[0] * v + ac[0] * w;
    closest[1] = a[1] + ab[1] * v + ac[1] * w;
    closest[2] = a[2] + ab[2] * v + ac[2] * w;
}

bool dtClosestHeightPointTriangle(const float* p, const float* a, const float* b, const float* c, float& h)
{
    float ac[3], ab[3], ap[3];
    dtVsub(ac, c, a);
    dtVsub(ab, b, a);
    dtVsub(ap, p, a);
    const float dAcAc = ac[0] * ac[0] + ac[2] * ac[2];
    const float dAcAb = ac[0] * ab[0] + ac[2] * ab[2];
    const float dAcAp = ac[0] * ap[0] + ac[2] * ap[2];
    const float dAbAb = ab[0] * ab[0] + ab[2] * ab[2];
    const float dAbAp = ab[0] * ap[0] + ab[2] * ap[2];
    const float inv = 1.0f / (dAcAc * dAbAb - dAcAb * dAcAb);
    const float u = (dAbAb * dAcAp - dAcAb * dAbAp) * inv;
    const float v = (dAcAc * dAbAp - dAcAb * dAcAp) * inv;
    // The tolerance is a fraction of the triangle's sides, not a distance; it keeps rounding from
    // rejecting a point on an edge shared by two triangles. On failure h is left unwritten.
    const float eps = 1e-4f;
    if (u >= -eps && v >= -eps && (u + v) <= 1 + eps)
    {
        h = a[1] + ac[1] * u + ab[1] * v;
        return true;
    }
    return false;
}

// Needs the winding (0,0), (0,1), (1,1), (1,0) in x/z; the reverse order rejects interior points.
// The strict comparison counts a point on an edge as inside.
bool dtPointInPolygon(const float* pt, const float* verts, int nverts)
{
    for (int i = 0, j = nverts - 1; i < nverts; j = i++)
    {
        const float* vi = &verts[i * 3];
        const float* vj = &verts[j * 3];
        if ((pt[0] - vj[0]) * (vi[2] - vj[2]) < (pt[2] - vj[2]) * (vi[0] - vj[0]))
            return false;
    }
    return true;
}

bool dtDistancePtPolyEdgesSqr(const float* pt, const float* verts, int nverts, float* ed, float* et)
{
    bool inside = false;
    for (int i = 0, j = nverts - 1; i < nverts; j = i++)
    {
        const float* vi = &verts[i * 3];
        const float* vj = &verts[j * 3];
        // Toggles on each edge crossed, so either winding works. The paired comparisons count a
        // shared vertex once and skip edges of constant z, which would divide by zero.
        if (((vi[2] > pt[2]) != (vj[2] > pt[2])) &&
            (pt[0] < (vj[0] - vi[0]) * (pt[2] - vi[2]) / (vj[2] - vi[2]) + vi[0]))
            inside = !inside;
        // Results are stored under the edge's first vertex, so ed and et need nverts entries each.
        ed[j] = dtDistancePtSegSqr2D(pt, vj, vi, et[j]);
    }
    return inside;
}

// Clips the segment against each edge in turn, with the winding dtPointInPolygon needs. Crossing
// the unit square from x = -1 to x = 3 at z = 0.5 gives tmin 0.25 and tmax 0.5. segMin or segMax
// stays -1 when the segment starts or ends inside.
bool dtIntersectSegmentPoly2D(const float* p0, const float* p1, const float* verts, int nverts, float& tmin,
                              float& tmax, int& segMin, int& segMax)
{
    const float eps = 1e-8f;
    tmin = 0;
    tmax = 1;
    segMin = -1;
    segMax = -1;
    float dir[3];
    dtVsub(dir, p1, p0);
    for (int i = 0, j = nverts - 1; i < nverts; j = i++)
    {
        float e[3], w[3];
        dtVsub(e, &verts[i * 3], &verts[j * 3]);
        dtVsub(w, p0, &verts[j * 3]);
        const float num = e[2] * w[0] - e[0] * w[2];
        const float den = dir[2] * e[0] - dir[0] * e[2];
        if (fabsf(den) < eps)
        {
            // A parallel segment never crosses this edge's line, so it either lies wholly outside
            // or is left for the other edges to limit.
            if (num < 0)
                return false;
            continue;
        }
        const float t = num / den;
        if (den < 0)
        {
            if (t > tmin)
            {
                tmin = t;
                segMin = j;
                if (tmin > tmax)
                    return false;
            }
        }
        else
        {
            if (t < tmax)
            {
                tmax = t;
                segMax = j;
                if (tmax < tmin)
                    return false;
            }
        }
    }
    return true;
}

namespace
{
void ProjectPoly(const float* axis, const float* poly, int npoly, float& rmin, float& rmax)
{
    rmin = rmax = axis[0] * poly[0] + axis[2] * poly[2];
    for (int i = 1; i < npoly; ++i)
    {
        const float d = axis[0] * poly[i * 3] + axis[2] * poly[i * 3 + 2];
        rmin = dtMin(rmin, d);
        rmax = dtMax(rmax, d);
    }
}

bool SeparatedOnEdgesOf(const float* edgesOf, int nEdges, const float* polya, int npolya, const float* polyb,
                        int npolyb)
{
    const float eps = 1e-4f;
    for (int i = 0, j = nEdges - 1; i < nEdges; j = i++)
    {
        const float* va = &edgesOf[j * 3];
        const float* vb = &edgesOf[i * 3];
        const float n[3] = {vb[2] - va[2], 0, -(vb[0] - va[0])};
        float amin, amax, bmin, bmax;
        ProjectPoly(n, polya, npolya, amin, amax);
        ProjectPoly(n, polyb, npolyb, bmin, bmax);
        // Touching counts as separated: unit squares sharing an edge meet at 1, and 1 > 1 - eps.
        // The axis is not normalised, so eps scales with edge length.
        if (bmax < amin + eps || bmin > amax - eps)
            return true;
    }
    return false;
}
} // namespace

// Both polygons must supply axes, since a gap may show only along an edge normal of one of them.
bool dtOverlapPolyPoly2D(const float* polya, int npolya, const float* polyb, int npolyb)
{
    if (SeparatedOnEdgesOf(polya, npolya, polya, npolya, polyb, npolyb))
        return false;
    if (SeparatedOnEdgesOf(polyb, npolyb, polya, npolya, polyb, npolyb))
        return false;
    return true;
}

// Writes 24 floats. Bits 0, 1 and 2 of the corner index choose the positive side on x, y and z, so
// corner 5 is +x, -y, +z.
void CalculateOrientedBoxCorners(float* corners, const float* center, const float* halfExtents, const float* axisX,
                                 const float* axisY, const float* axisZ)
{
    for (int i = 0; i < 8; ++i)
    {
        const float sx = (i & 1) ? halfExtents[0] : -halfExtents[0];
        const float sy = (i & 2) ? halfExtents[1] : -halfExtents[1];
        const float sz = (i & 4) ? halfExtents[2] : -halfExtents[2];
        float* c = &corners[i * 3];
        for (int k = 0; k < 3; ++k)
            c[k] = center[k] + axisX[k] * sx + axisY[k] * sy + axisZ[k] * sz;
    }
}

// Gives the true distance, not its square, and 0 for a point inside the box.
float dtDistancePtAABB(const float* pt, const float* bmin, const float* bmax)
{
    float clamped[3];
    for (int k = 0; k < 3; ++k)
        clamped[k] = dtClamp(pt[k], bmin[k], bmax[k]);
    return dtVdist(pt, clamped);
}

// Numbers the eight outer regions from +x round towards +z, so opposite regions differ by 4, and
// returns 255 inside. Maximum borders count as outside and minimum ones as inside: in a box from 0
// to 10, x = 10 with z = 5 gives 0, while x = 0 gives 255.
uint8_t classifyPoint(const float* pt, const float* bmin, const float* bmax)
{
    const int code = (pt[0] >= bmax[0] ? 1 : 0) | (pt[2] >= bmax[2] ? 2 : 0) | (pt[0] < bmin[0] ? 4 : 0) |
                     (pt[2] < bmin[2] ? 8 : 0);
    switch (code)
    {
        case 1: return 0;
        case 2: return 2;
        case 3: return 1;
        case 4: return 4;
        case 6: return 3;
        case 8: return 6;
        case 9: return 7;
        case 12: return 5;
        default: return 255;
    }
}
