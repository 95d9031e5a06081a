/*
 * Supplies the vector arithmetic and the x/z polygon tests that the navigation code is built on.
 * Vectors are bare pointers to three floats with no length check, and results go to an out
 * parameter the caller owns. The small helpers are inline and keep no state, while the larger
 * polygon, triangle and box tests are only declared here. Functions with Sqr in the name return
 * squared distances, so their results must be compared with squared limits.
 */
#pragma once
// Free functions on vectors of three floats (x, y, z; y up) shared by the mesh, the queries and the
// code above them. "2D" functions use x and z only. Polygons are convex, in the tiles' winding.
#include <math.h>
#include <stdint.h>

template<class T>
inline T dtMin(T a, T b)
{
    return a < b ? a : b;
}
template<class T>
inline T dtMax(T a, T b)
{
    return a > b ? a : b;
}
template<class T>
inline T dtClamp(T v, T lo, T hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
template<class T>
inline void dtSwap(T& a, T& b)
{
    T t = a;
    a = b;
    b = t;
}
inline float dtSqr(float a)
{
    return a * a;
}

inline float dtVdot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline float dtVdistSqr(const float* a, const float* b)
{
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return dx * dx + dy * dy + dz * dz;
}
inline float dtVdist(const float* a, const float* b)
{
    return sqrtf(dtVdistSqr(a, b));
}
inline float dtVdist2DSqr(const float* a, const float* b)
{
    const float dx = b[0] - a[0], dz = b[2] - a[2];
    return dx * dx + dz * dz;
}
inline float dtVdist2D(const float* a, const float* b)
{
    return sqrtf(dtVdist2DSqr(a, b));
}
inline float dtVlenSqr(const float* v)
{
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}
inline float dtVlen(const float* v)
{
    return sqrtf(dtVlenSqr(v));
}
// out may be the same array as a or b, because each component is written from the matching input
// component alone.
inline void dtVsub(float* out, const float* a, const float* b)
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}
inline void dtVadd(float* out, const float* a, const float* b)
{
    out[0] = a[0] + b[0];
    out[1] = a[1] + b[1];
    out[2] = a[2] + b[2];
}
inline void dtVscale(float* out, const float* a, float s)
{
    out[0] = a[0] * s;
    out[1] = a[1] * s;
    out[2] = a[2] * s;
}
inline void dtVmad(float* out, const float* a, const float* b, float s)
{
    out[0] = a[0] + b[0] * s;
    out[1] = a[1] + b[1] * s;
    out[2] = a[2] + b[2] * s;
}
// t is not clamped: 0 gives a, 1 gives b up to rounding, and values outside 0 to 1 run past the
// ends of the segment.
inline void dtVlerp(float* out, const float* a, const float* b, float t)
{
    out[0] = a[0] + (b[0] - a[0]) * t;
    out[1] = a[1] + (b[1] - a[1]) * t;
    out[2] = a[2] + (b[2] - a[2]) * t;
}
inline void dtVcopy(float* out, const float* a)
{
    out[0] = a[0];
    out[1] = a[1];
    out[2] = a[2];
}
inline void dtVset(float* out, float x, float y, float z)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
}
inline void dtVmin(float* mn, const float* v)
{
    mn[0] = dtMin(mn[0], v[0]);
    mn[1] = dtMin(mn[1], v[1]);
    mn[2] = dtMin(mn[2], v[2]);
}
inline void dtVmax(float* mx, const float* v)
{
    mx[0] = dtMax(mx[0], v[0]);
    mx[1] = dtMax(mx[1], v[1]);
    mx[2] = dtMax(mx[2], v[2]);
}

// Closer than 1/16384 in 3D.
bool dtVequal(const float* a, const float* b);

// Twice the signed area of the triangle in x/z, zero when the points are in line. With a at the
// origin, b at (0, 1) and c at (1, 0) in x/z it is 1 * 1 - 0 * 0 = 1; swapping b and c gives -1.
// The funnel in findStraightPath depends on this sign.
inline float dtTriArea2D(const float* a, const float* b, const float* c)
{
    return (c[0] - a[0]) * (b[2] - a[2]) - (b[0] - a[0]) * (c[2] - a[2]);
}

inline bool dtOverlapQuantBounds(const unsigned short* amin, const unsigned short* amax, const unsigned short* bmin,
                                 const unsigned short* bmax)
{
    return amin[0] <= bmax[0] && amax[0] >= bmin[0] && amin[1] <= bmax[1] && amax[1] >= bmin[1] &&
           amin[2] <= bmax[2] && amax[2] >= bmin[2];
}
inline bool dtOverlapBounds(const float* amin, const float* amax, const float* bmin, const float* bmax)
{
    return amin[0] <= bmax[0] && amax[0] >= bmin[0] && amin[1] <= bmax[1] && amax[1] >= bmin[1] &&
           amin[2] <= bmax[2] && amax[2] >= bmin[2];
}

float dtDistancePtSegSqr2D(const float* pt, const float* p, const float* q, float& t);
float dtDistancePtSegSqr(const float* pt, const float* p, const float* q, float& t);
void dtClosestPtPointTriangle(float* closest, const float* p, const float* a, const float* b, const float* c);
bool dtClosestHeightPointTriangle(const float* p, const float* a, const float* b, const float* c, float& h);
bool dtPointInPolygon(const float* pt, const float* verts, int nverts);
// ed and et need room for nverts entries. The query code reads ed[i] as the squared distance to
// the edge from vertex i to vertex i + 1, et[i] as the position along it, and a true result as the
// point lying inside.
bool dtDistancePtPolyEdgesSqr(const float* pt, const float* verts, int nverts, float* ed, float* et);
// segMax names the edge through which the segment leaves. The raycast takes -1 to mean that the
// segment ends in this polygon.
bool dtIntersectSegmentPoly2D(const float* p0, const float* p1, const float* verts, int nverts, float& tmin,
                              float& tmax, int& segMin, int& segMax);
bool dtOverlapPolyPoly2D(const float* polya, int npolya, const float* polyb, int npolyb);
void CalculateOrientedBoxCorners(float* corners, const float* center, const float* halfExtents, const float* axisX,
                                 const float* axisY, const float* axisZ);
float dtDistancePtAABB(const float* pt, const float* bmin, const float* bmax);
// The border side (0..7) beyond which pt lies in x/z, 255 inside.
uint8_t classifyPoint(const float* pt, const float* bmin, const float* bmax);
