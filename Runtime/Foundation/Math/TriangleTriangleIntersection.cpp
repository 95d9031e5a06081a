// Triangle-triangle overlap by interval comparison on the line where the two planes meet, with the
// segment of intersection; coplanar triangles are compared in 2D.
#include "Runtime/Foundation/Math/Intersection.h"

namespace
{
const float kPlaneEpsilon = 1e-6f;

struct Interval
{
    float t0, t1;     // parameters along the intersection line
    Vector3f p0, p1;  // the matching points
};

// Signed distances of a triangle's vertices to the plane (n, d); tiny distances count as zero.
void PlaneDistances(const Vector3f& n, float d, const Vector3f& v0, const Vector3f& v1, const Vector3f& v2, float out[3])
{
    const Vector3f* v[3] = {&v0, &v1, &v2};
    for (int i = 0; i < 3; ++i)
    {
        out[i] = Dot(n, *v[i]) + d;
        if (std::fabs(out[i]) < kPlaneEpsilon)
            out[i] = 0.0f;
    }
}

// The crossing of the other plane along the two edges that leave vertex `lone`.
void ComputeInterval(const Vector3f v[3], const float proj[3], const float dist[3], int lone, Interval& out)
{
    int a = (lone + 1) % 3, b = (lone + 2) % 3;
    float fa = dist[lone] / (dist[lone] - dist[a]);
    float fb = dist[lone] / (dist[lone] - dist[b]);
    out.t0 = proj[lone] + (proj[a] - proj[lone]) * fa;
    out.p0 = v[lone] + (v[a] - v[lone]) * fa;
    out.t1 = proj[lone] + (proj[b] - proj[lone]) * fb;
    out.p1 = v[lone] + (v[b] - v[lone]) * fb;
    if (out.t0 > out.t1)
    {
        float t = out.t0; out.t0 = out.t1; out.t1 = t;
        Vector3f p = out.p0; out.p0 = out.p1; out.p1 = p;
    }
}

// Which vertex lies alone on its side of the other plane; -1 when all three are on it.
int LoneVertex(const float d[3])
{
    if (d[0] * d[1] > 0.0f)
        return 2;
    if (d[0] * d[2] > 0.0f)
        return 1;
    if (d[1] * d[2] > 0.0f || d[0] != 0.0f)
        return 0;
    if (d[1] != 0.0f)
        return 1;
    if (d[2] != 0.0f)
        return 2;
    return -1;
}

struct Point2
{
    float x, y;
};

float Orient(const Point2& a, const Point2& b, const Point2& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool OnSegment(const Point2& a, const Point2& b, const Point2& p)
{
    return p.x >= (a.x < b.x ? a.x : b.x) && p.x <= (a.x > b.x ? a.x : b.x) &&
           p.y >= (a.y < b.y ? a.y : b.y) && p.y <= (a.y > b.y ? a.y : b.y);
}

// Closed segments, touching counts.
bool SegmentsIntersect(const Point2& a, const Point2& b, const Point2& c, const Point2& d)
{
    float o1 = Orient(a, b, c), o2 = Orient(a, b, d), o3 = Orient(c, d, a), o4 = Orient(c, d, b);
    if (((o1 > 0.0f && o2 < 0.0f) || (o1 < 0.0f && o2 > 0.0f)) && ((o3 > 0.0f && o4 < 0.0f) || (o3 < 0.0f && o4 > 0.0f)))
        return true;
    return (o1 == 0.0f && OnSegment(a, b, c)) || (o2 == 0.0f && OnSegment(a, b, d)) ||
           (o3 == 0.0f && OnSegment(c, d, a)) || (o4 == 0.0f && OnSegment(c, d, b));
}

// Inside or on the boundary, either winding.
bool PointInTriangle(const Point2& p, const Point2 t[3])
{
    float o0 = Orient(t[0], t[1], p), o1 = Orient(t[1], t[2], p), o2 = Orient(t[2], t[0], p);
    bool hasNegative = o0 < 0.0f || o1 < 0.0f || o2 < 0.0f;
    bool hasPositive = o0 > 0.0f || o1 > 0.0f || o2 > 0.0f;
    return !(hasNegative && hasPositive);
}

bool CoplanarTrianglesIntersect(const Vector3f& n, const Vector3f a[3], const Vector3f b[3])
{
    // Drop the axis along which the normal is largest.
    Vector3f an = Abs(n);
    int i0, i1;
    if (an.x > an.y)
    {
        if (an.x > an.z) { i0 = 1; i1 = 2; }
        else { i0 = 0; i1 = 1; }
    }
    else
    {
        if (an.z > an.y) { i0 = 0; i1 = 1; }
        else { i0 = 0; i1 = 2; }
    }
    Point2 pa[3], pb[3];
    for (int i = 0; i < 3; ++i)
    {
        pa[i] = Point2{a[i][i0], a[i][i1]};
        pb[i] = Point2{b[i][i0], b[i][i1]};
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (SegmentsIntersect(pa[i], pa[(i + 1) % 3], pb[j], pb[(j + 1) % 3]))
                return true;
    return PointInTriangle(pa[0], pb) || PointInTriangle(pb[0], pa);
}
} // namespace

bool IntersectTriTri(const Vector3f& a0, const Vector3f& a1, const Vector3f& a2,
                     const Vector3f& b0, const Vector3f& b1, const Vector3f& b2,
                     Vector3f* start, Vector3f* end, bool* coplanar)
{
    *coplanar = false;
    const Vector3f a[3] = {a0, a1, a2};
    const Vector3f b[3] = {b0, b1, b2};

    Vector3f n2 = Cross(b1 - b0, b2 - b0);
    float d2 = -Dot(n2, b0);
    float da[3];
    PlaneDistances(n2, d2, a0, a1, a2, da);
    if (da[0] * da[1] > 0.0f && da[0] * da[2] > 0.0f)
        return false;

    Vector3f n1 = Cross(a1 - a0, a2 - a0);
    float d1 = -Dot(n1, a0);
    float db[3];
    PlaneDistances(n1, d1, b0, b1, b2, db);
    if (db[0] * db[1] > 0.0f && db[0] * db[2] > 0.0f)
        return false;

    int loneA = LoneVertex(da);
    int loneB = LoneVertex(db);
    if (loneA < 0 || loneB < 0)
    {
        *coplanar = true;
        return CoplanarTrianglesIntersect(n1, a, b);
    }

    // Project onto the coordinate axis closest to the direction of the line of intersection.
    Vector3f dir = Cross(n1, n2);
    Vector3f ad = Abs(dir);
    int axis = 0;
    if (ad.y > ad[axis]) axis = 1;
    if (ad.z > ad[axis]) axis = 2;
    float pa[3] = {a0[axis], a1[axis], a2[axis]};
    float pb[3] = {b0[axis], b1[axis], b2[axis]};

    Interval ia, ib;
    ComputeInterval(a, pa, da, loneA, ia);
    ComputeInterval(b, pb, db, loneB, ib);
    if (ia.t1 < ib.t0 || ib.t1 < ia.t0)
        return false;

    // The overlap of the two intervals.
    *start = ia.t0 > ib.t0 ? ia.p0 : ib.p0;
    *end = ia.t1 < ib.t1 ? ia.p1 : ib.p1;
    return true;
}
