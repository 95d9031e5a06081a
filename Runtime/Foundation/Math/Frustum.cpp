/*
 * Derives points, slices, bounding spheres and clipped outlines from a frustum given as eight
 * corners, the near four first and each far corner four places later; the functions that take
 * corners lean on that order. ClipPolysByPlane is the common step: CalcHullBounds runs it once per
 * polygon against one plane and then projects, while CalculateFocusedLightHull runs it over a
 * closed set of faces for six planes in turn, closing the cut in between. Nothing is kept from one
 * call to the next; results go to the caller's buffers, references or growing array.
 */
#include "Runtime/Foundation/Math/Frustum.h"

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Intersection.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Plane.h"

void GetFrustumPoints(const Matrix4x4f& clipToWorld, Vector3f corners[8])
{
    static const Vector3f kClipCorners[8] = {
        Vector3f(-1, -1, -1), Vector3f(1, -1, -1), Vector3f(1, 1, -1), Vector3f(-1, 1, -1),
        Vector3f(-1, -1, 1),  Vector3f(1, -1, 1),  Vector3f(1, 1, 1),  Vector3f(-1, 1, 1)};
    for (int i = 0; i < 8; ++i)
        clipToWorld.PerspectiveMultiplyPoint3(kClipCorners[i], corners[i]);
}

void GetFrustumPortion(const Vector3f corners[8], float nearFraction, float farFraction, Vector3f out[8])
{
    Vector3f result[8]; // out may be corners
    for (int i = 0; i < 4; ++i)
    {
        // Both ends are measured from the near corner, so 0 and 1 give back the whole edge, and
        // 0.25 and 0.5 give its second quarter.
        result[i] = Lerp(corners[i], corners[i + 4], nearFraction);
        result[i + 4] = Lerp(corners[i], corners[i + 4], farFraction);
    }
    for (int i = 0; i < 8; ++i)
        out[i] = result[i];
}

// Walks the edges once and emits only what each edge adds at its far end, so the output starts
// after vertex 0 and keeps the winding. A convex outline crosses the plane at most twice. Triangle
// with vertex 0 outside and 1, 2 inside: edge 0-1 gives a cut and vertex 1, edge 1-2 gives vertex
// 2, edge 2-0 gives a cut, so four vertices and two cuts.
bool ClipPolysByPlane(int vertexCount, const Vector3f* vertices, const Plane& plane, uint8_t& outCount,
                      Vector3f* outVertices, int& cutCount, Vector3f* cutPoints)
{
    if (vertexCount < 3)
    {
        // cutCount is left alone here, so cuts gathered from earlier polygons survive.
        outCount = 0;
        return false;
    }
    int emitted = 0;
    // A vertex exactly on the plane counts as inside and is kept.
    bool previousOutside = plane.GetDistanceToPoint(vertices[0]) < 0.0f;
    for (int j = 0; j < vertexCount; ++j)
    {
        int next = j + 1 < vertexCount ? j + 1 : 0;
        bool nextOutside = plane.GetDistanceToPoint(vertices[next]) < 0.0f;
        Vector3f cut;
        if (!previousOutside && !nextOutside)
        {
            outVertices[emitted++] = vertices[next];
        }
        else if (!previousOutside && nextOutside)
        {
            // Leaving: the far vertex is dropped and the crossing takes its place.
            if (IntersectSegmentPlane(vertices[j], vertices[next], plane, &cut))
            {
                outVertices[emitted++] = cut;
                cutPoints[cutCount++] = cut;
            }
        }
        else if (previousOutside && !nextOutside)
        {
            // Entering: the crossing has to come before the vertex it leads to, or the outline
            // would fold back on itself.
            if (IntersectSegmentPlane(vertices[j], vertices[next], plane, &cut))
            {
                outVertices[emitted++] = cut;
                cutPoints[cutCount++] = cut;
            }
            outVertices[emitted++] = vertices[next];
        }
        previousOutside = nextOutside;
    }
    outCount = (uint8_t)emitted;
    return outCount != 0;
}

void CalcHullBounds(const Vector3f* vertices, const uint8_t* counts, int polygonCount, const Plane& plane,
                    const Matrix4x4f& matrix, MinMaxAABB& bounds)
{
    // One polygon at a time: a polygon of up to 255 vertices clips to at most 256, so no input can
    // overrun these buffers.
    Vector3f clipped[257];
    Vector3f cuts[257];
    const Vector3f* polygon = vertices;
    for (int i = 0; i < polygonCount; ++i)
    {
        uint8_t clippedCount = 0;
        // Restarts for each polygon: the cut points are not used here and would otherwise pile up
        // past the end of cuts.
        int cutCount = 0;
        ClipPolysByPlane(counts[i], polygon, plane, clippedCount, clipped, cutCount, cuts);
        for (int v = 0; v < clippedCount; ++v)
        {
            Vector3f projected;
            matrix.PerspectiveMultiplyPoint3(clipped[v], projected);
            bounds.Encapsulate(projected);
        }
        // Steps by the unclipped count, since the input polygons lie back to back.
        polygon += counts[i];
    }
    // Only the outer sides are pulled in, and z keeps its range.
    if (bounds.m_Min.x < -1.0f) bounds.m_Min.x = -1.0f;
    if (bounds.m_Min.y < -1.0f) bounds.m_Min.y = -1.0f;
    if (bounds.m_Max.x > 1.0f) bounds.m_Max.x = 1.0f;
    if (bounds.m_Max.y > 1.0f) bounds.m_Max.y = 1.0f;
}

// A point p on the sphere satisfies 2 * center . p + k = |p|^2 with k = radius^2 - |center|^2,
// which is linear in the four unknowns. Cramer's rule solves it: a holds the coefficients, and dx,
// dy, dz have |p|^2 in place of the x, y or z column.
void CalculateSphereFrom4Points(const Vector3f p[4], Vector3f& outCenter, float& outRadius)
{
    Matrix4x4f a, dx, dy, dz, c;
    for (int i = 0; i < 4; ++i)
    {
        float sqr = SqrMagnitude(p[i]);
        float rowA[4] = {p[i].x, p[i].y, p[i].z, 1.0f};
        float rowX[4] = {sqr, p[i].y, p[i].z, 1.0f};
        float rowY[4] = {p[i].x, sqr, p[i].z, 1.0f};
        float rowZ[4] = {p[i].x, p[i].y, sqr, 1.0f};
        // The squares sit in the first column, not the last; moving a column past three others
        // flips the sign, so k = -det(c) / det(a), and the radius below subtracts. Four points on
        // the unit sphere about the origin give det(c) = -det(a) and a centre of zero, hence
        // radius sqrt(0 + 1).
        float rowC[4] = {sqr, p[i].x, p[i].y, p[i].z};
        for (int col = 0; col < 4; ++col)
        {
            a.Get(i, col) = rowA[col];
            dx.Get(i, col) = rowX[col];
            dy.Get(i, col) = rowY[col];
            dz.Get(i, col) = rowZ[col];
            c.Get(i, col) = rowC[col];
        }
    }
    float detA = a.GetDeterminant();
    if (detA == 0.0f)
    {
        // Coplanar points have no single sphere through them: enclose them about their centroid.
        Vector3f center = (p[0] + p[1] + p[2] + p[3]) * 0.25f;
        float maxSqr = 0.0f;
        for (int i = 0; i < 4; ++i)
        {
            float s = SqrMagnitude(p[i] - center);
            maxSqr = s > maxSqr ? s : maxSqr;
        }
        outCenter = center;
        outRadius = std::sqrt(maxSqr);
        return;
    }
    // Halved because the system yields twice the centre.
    double scale = 0.5 / (double)detA;
    Vector3f center((float)(dx.GetDeterminant() * scale), (float)(dy.GetDeterminant() * scale),
                    (float)(dz.GetDeterminant() * scale));
    outCenter = center;
    outRadius = std::sqrt(SqrMagnitude(center) - c.GetDeterminant() / detA);
}

namespace
{
// Tests p and q against the sphere that has d0-d1 as its diameter. center and radius are written
// even when the answer is false, so the caller has to overwrite them before use.
bool BothInsideDiameterSphere(const Vector3f& d0, const Vector3f& d1, const Vector3f& p, const Vector3f& q,
                              Vector3f& center, float& radius)
{
    center = (d0 + d1) * 0.5f;
    float r2 = SqrMagnitude(d1 - d0) * 0.25f;
    radius = std::sqrt(r2);
    return SqrMagnitude(p - center) <= r2 && SqrMagnitude(q - center) <= r2;
}
} // namespace

// Tries a sphere on the segment between two corners, accepted when it also holds the other two,
// and falls back to the sphere through all four. Corners 5 and 7 are a far diagonal, 0 and 3 the
// ends of a near edge. Only these four are tested; in a frustum symmetric about its axis, the
// spheres on the far diagonal and through all four are centred on that axis and so cover the other
// corners too.
void CalculateBoundingSphereFromFrustumPoints(const Vector3f corners[8], Vector3f& outCenter, float& outRadius)
{
    const Vector3f& a = corners[0];
    const Vector3f& b = corners[3];
    const Vector3f& c = corners[5];
    const Vector3f& d = corners[7];
    if (BothInsideDiameterSphere(c, d, a, b, outCenter, outRadius))
        return;
    if (BothInsideDiameterSphere(a, b, c, d, outCenter, outRadius))
        return;
    Vector3f points[4] = {a, b, c, d};
    CalculateSphereFrom4Points(points, outCenter, outRadius);
}

void CalculateSpotLightBounds(float range, float cotanHalfAngle, const Matrix4x4f& lightMatrix, Vector3f bounds[5])
{
    // range * tan(half angle), half the side of the end square: a cotangent of 1 (a 90 degree
    // cone) gives h = range. The cotangent must not be zero.
    float h = range / cotanHalfAngle;
    bounds[0] = lightMatrix.GetPosition();
    bounds[1] = lightMatrix.MultiplyPoint3(Vector3f(-h, -h, range));
    bounds[2] = lightMatrix.MultiplyPoint3(Vector3f(h, -h, range));
    bounds[3] = lightMatrix.MultiplyPoint3(Vector3f(h, h, range));
    bounds[4] = lightMatrix.MultiplyPoint3(Vector3f(-h, h, range));
}

namespace
{
const int kHullMaxVertices = 256;
const int kHullMaxPolygons = 128;
const int kHullMaxCuts = 256;

// Polygons stored back to back: polygon i starts after the sum of the counts before it, so they
// have to be walked in order.
struct PolygonSet
{
    Vector3f vertices[kHullMaxVertices];
    uint8_t counts[kHullMaxPolygons];
    int vertexCount;
    int polygonCount;
};

// Clips the half-space b - t * a >= 0 into [tmin, tmax]; false when the ray misses it.
bool ClipRayHalfSpace(float a, float b, float& tmin, float& tmax)
{
    if (a < -1e-10f)
    {
        // Dividing by a negative a turns the inequality round: t has to be at least b / a.
        float t = b / a;
        if (t > tmax)
            return false;
        tmin = t > tmin ? t : tmin;
    }
    else if (a > 1e-10f)
    {
        float t = b / a;
        if (t < tmin)
            return false;
        tmax = t < tmax ? t : tmax;
    }
    else if (b < 0.0f)
    {
        // The ray runs parallel to the boundary, so b alone decides for the whole ray.
        return false;
    }
    return true;
}
} // namespace

void CalculateFocusedLightHull(const Vector3f corners[8], const Vector3f& d, const MinMaxAABB& bounds,
                               dynamic_array<Vector3f>& points)
{
    const Vector3f& mn = bounds.m_Min;
    const Vector3f& mx = bounds.m_Max;
    // The normals point into the box, so the side that ClipPolysByPlane keeps is the inside.
    const Plane planes[6] = {Plane(0, 1, 0, -mn.y), Plane(0, -1, 0, mx.y), Plane(1, 0, 0, -mn.x),
                             Plane(-1, 0, 0, mx.x), Plane(0, 0, 1, -mn.z), Plane(0, 0, -1, mx.z)};
    // Near, far, left, right, bottom and top for the corner order of GetFrustumPoints. Each corner
    // belongs to three faces, so the solid starts with 24 vertices.
    static const int kFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};

    PolygonSet sets[2];
    PolygonSet* src = &sets[0];
    PolygonSet* dst = &sets[1];
    src->vertexCount = 0;
    src->polygonCount = 6;
    for (int f = 0; f < 6; ++f)
    {
        src->counts[f] = 4;
        for (int k = 0; k < 4; ++k)
            src->vertices[src->vertexCount++] = corners[kFaces[f][k]];
    }

    Vector3f cuts[kHullMaxCuts];
    for (int p = 0; p < 6; ++p)
    {
        dst->vertexCount = 0;
        dst->polygonCount = 0;
        int cutCount = 0;
        const Vector3f* polygon = src->vertices;
        for (int i = 0; i < src->polygonCount; ++i)
        {
            int n = src->counts[i];
            // The sizes stay far below these bounds; the checks only keep odd input from overrunning.
            if (dst->polygonCount < kHullMaxPolygons && dst->vertexCount + n + 1 <= kHullMaxVertices &&
                cutCount + n + 1 <= kHullMaxCuts)
            {
                uint8_t outCount = 0;
                if (ClipPolysByPlane(n, polygon, planes[p], outCount, dst->vertices + dst->vertexCount, cutCount, cuts))
                {
                    dst->counts[dst->polygonCount++] = outCount;
                    dst->vertexCount += outCount;
                }
            }
            polygon += n;
        }
        // The cut leaves a hole; a polygon made of the cut points closes it, so that later planes
        // have something to clip there. With bounds wholly inside the frustum, the original faces
        // are all clipped away and only such caps remain. The last plane needs none: its cut
        // points are already in the clipped faces, and only vertices are read afterwards.
        if (p < 5 && cutCount > 0 && dst->polygonCount < kHullMaxPolygons && cutCount <= 255 &&
            dst->vertexCount + cutCount <= kHullMaxVertices)
        {
            for (int i = 0; i < cutCount; ++i)
                dst->vertices[dst->vertexCount + i] = cuts[i];
            dst->counts[dst->polygonCount++] = (uint8_t)cutCount;
            dst->vertexCount += cutCount;
        }
        // The fresh result becomes the next input, and after the last plane src holds the final
        // set.
        PolygonSet* t = src;
        src = dst;
        dst = t;
        if (src->polygonCount == 0)
            return;
    }

    points.reserve(points.size() + 2 * (size_t)src->vertexCount);
    for (int i = 0; i < src->vertexCount; ++i)
    {
        const Vector3f& v = src->vertices[i];
        points.push_back(v);
        // Solves for the t at which v - t * d lies in bounds. With x = 2 in a box from 0 to 10 and
        // d.x = 1, the lower side gives t <= 2 and the upper one t >= -8, so tmax is 2 and the
        // point lands on x = 0, unless another axis stops it sooner. d need not have unit length,
        // as t counts in lengths of d.
        float tmin = 0.0f, tmax = 1e30f;
        bool hit = true;
        for (int axis = 2; axis >= 0 && hit; --axis)
        {
            hit = ClipRayHalfSpace(d[axis], v[axis] - mn[axis], tmin, tmax) &&
                  ClipRayHalfSpace(-d[axis], mx[axis] - v[axis], tmin, tmax);
        }
        if (hit)
            points.push_back(v - d * tmax);
    }
}
