/*
 * Tests rays, segments, spheres, boxes, triangles and plane sets against each other. The shorter
 * ray overloads forward to the full form with null outputs, so the math for a shape sits in one
 * place. Culling has two routes: plain Plane arrays go to the scalar loops, while
 * PrepareOptimizedPlanes first regroups planes into blocks of four that the Optimized tests read.
 * Throughout, a plane is the set of points where Dot(normal, x) + distance is 0, and its positive
 * side is the kept side.
 */
#include "Runtime/Foundation/Math/Intersection.h"

#include <cfloat>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Plane.h"
#include "Runtime/Foundation/Math/Ray.h"
#include "Runtime/Foundation/Math/Sphere.h"

// Solves origin + t * dir = a + u * e1 + v * e2 and leaves as soon as one unknown is out of range.
// For a = (0,0,0), b = (1,0,0), c = (0,1,0) and a ray from (0.25, 0.25, -2) along +z, det is -1, u
// and v are 0.25 and t is 2. t counts lengths of dir, and outT is written only on a hit.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float* outT)
{
    const Vector3f& dir = ray.m_Direction;
    Vector3f e1 = b - a;
    Vector3f e2 = c - a;
    Vector3f p = Cross(dir, e2);
    float det = Dot(e1, p);
    // Must come before the division. The absolute value is what lets both windings through, since
    // det changes sign with the winding.
    if (std::fabs(det) < 1e-6f)
        return false;
    float invDet = 1.0f / det;
    Vector3f s = ray.m_Origin - a;
    float u = Dot(s, p) * invDet;
    if (u < 0.0f || u > 1.0f)
        return false;
    Vector3f q = Cross(s, e1);
    float v = Dot(dir, q) * invDet;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    float t = Dot(e2, q) * invDet;
    if (t < 0.0f)
        return false;
    if (outT)
        *outT = t;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return IntersectRayTriangle(ray, a, b, c, nullptr);
}

// Projects the centre onto the ray: tca is the distance along it, m2 the squared distance from the
// centre to the line. Both need a unit direction. With the centre 5 straight ahead and radius 2,
// tca is 5, m2 is 0 and thc is 2, so t0 is 3 and t1 is 7.
bool IntersectRaySphere(const Ray& ray, const Sphere& s, float* t0, float* t1)
{
    Vector3f l = s.m_Center - ray.m_Origin;
    float tca = Dot(l, ray.m_Direction);
    float d2 = Dot(l, l);
    float r2 = s.m_Radius * s.m_Radius;
    // The line test below would also accept a sphere wholly behind the origin, so that case has to
    // leave here.
    if (tca < 0.0f && d2 > r2)
        return false;
    float m2 = d2 - tca * tca;
    if (r2 < m2)
        return false;
    if (t0 || t1)
    {
        float thc = std::sqrt(r2 - m2);
        if (t0)
            *t0 = tca - thc;
        if (t1)
            *t1 = tca + thc;
    }
    return true;
}

bool IntersectRaySphere(const Ray& ray, const Sphere& s)
{
    return IntersectRaySphere(ray, s, nullptr, nullptr);
}

// Narrows one parameter range by the three slabs of the box, m_Extent being the half size. On an
// axis with centre offset 5, extent 1 and direction 2, k is 0.5 and the slab spans 2 to 3. Outputs
// are written only on a hit.
bool IntersectRayAABB(const Ray& ray, const AABB& box, float* outMin, float* outMax)
{
    float tmin = -Vector3f::infinity;
    float tmax = Vector3f::infinity;
    Vector3f d = box.m_Center - ray.m_Origin;
    for (int i = 0; i < 3; ++i)
    {
        float k = 1.0f / ray.m_Direction[i]; // infinities for an axis-parallel ray
        // With infinite k, an origin strictly inside the slab gives opposite infinities, which
        // leave the range alone. Outside, both are the same infinity, and the range empties at the
        // latest when an axis the ray moves along is folded in.
        float t1 = (d[i] + box.m_Extent[i]) * k;
        float t2 = (d[i] - box.m_Extent[i]) * k;
        float tNear = t1 < t2 ? t1 : t2;
        float tFar = t1 < t2 ? t2 : t1;
        if (tNear > tmin)
            tmin = tNear;
        if (tFar < tmax)
            tmax = tFar;
        if (tmin > tmax || tmax < 0.0f)
            return false;
    }
    if (outMin)
        *outMin = tmin;
    if (outMax)
        *outMax = tmax;
    return true;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box)
{
    return IntersectRayAABB(ray, box, nullptr, nullptr);
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float* tmin)
{
    return IntersectRayAABB(ray, box, tmin, nullptr);
}

// t must not be null. A parallel ray leaves it untouched, even when the origin lies in the plane.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float* t)
{
    float den = Dot(ray.m_Direction, plane.normal);
    if (std::fabs(den) <= 1e-6f)
        return false;
    *t = (-Dot(ray.m_Origin, plane.normal) - plane.distance) / den;
    return *t > 0.0f;
}

// Both endpoints count. From (0,0,0) to (0,4,0) against normal (0,1,0) and distance -1, den is 4
// and t is 0.25, giving (0,1,0). On false, out is untouched.
bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f* out)
{
    Vector3f dir = p1 - p0;
    float den = Dot(dir, plane.normal);
    if (std::fabs(den) <= 1e-6f)
        return false;
    float t = (-Dot(p0, plane.normal) - plane.distance) / den;
    if (t < 0.0f || t > 1.0f)
        return false;
    *out = p0 + dir * t;
    return true;
}

// Comparing squares avoids a root. Two radius-1 spheres with centres 2 apart give 4 < 4, a miss;
// the inclusive form accepts them.
bool IntersectSphereSphere(const Sphere& a, const Sphere& b)
{
    float r = a.m_Radius + b.m_Radius;
    return SqrMagnitude(a.m_Center - b.m_Center) < r * r;
}

bool IntersectSphereSphereInclusive(const Sphere& a, const Sphere& b)
{
    float r = a.m_Radius + b.m_Radius;
    return SqrMagnitude(a.m_Center - b.m_Center) <= r * r;
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    // The negated comparison makes a NaN gap count as a miss.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(b.m_Center[i] - a.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(b.m_Center[i] - a.m_Center[i]) <= a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

bool IntersectAABBAABB(const MinMaxAABB& a, const MinMaxAABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (a.m_Min[i] > b.m_Max[i] || a.m_Max[i] < b.m_Min[i])
            return false;
    return true;
}

// The test guarantees min <= max in the result. Boxes that only touch give an overlap of zero
// thickness on that axis.
bool IntersectionAABBAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB* out)
{
    if (!IntersectAABBAABB(a, b))
        return false;
    out->m_Min = Max(a.m_Min, b.m_Min);
    out->m_Max = Min(a.m_Max, b.m_Max);
    return true;
}

bool IntersectAABBSphere(const AABB& box, const Sphere& s)
{
    return CalculateSqrDistance(s.m_Center, box) < s.m_Radius * s.m_Radius;
}

bool IntersectAABBSphereInclusive(const AABB& box, const Sphere& s)
{
    return CalculateSqrDistance(s.m_Center, box) <= s.m_Radius * s.m_Radius;
}

namespace
{
// Squared distance from p to the triangle a + s(b - a) + t(c - a), by the region of (s, t) in the
// triangle's plane. A degenerate triangle gives the largest float.
float SqrDistancePointTriangle(const Vector3f& p, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // Minimises Q(s, t) = a00 s^2 + 2 a01 s t + a11 t^2 + 2 b0 s + 2 b1 t + c0, the squared
    // distance from p.
    Vector3f e0 = b - a, e1 = c - a, d = a - p;
    float a00 = Dot(e0, e0), a01 = Dot(e0, e1), a11 = Dot(e1, e1);
    float b0 = Dot(e0, d), b1 = Dot(e1, d), c0 = Dot(d, d);
    float det = a00 * a11 - a01 * a01;
    // s and t are the free minimum multiplied by det, so the region tests can compare with 0 and
    // det before any division.
    float s = a01 * b1 - a11 * b0;
    float t = a01 * b0 - a00 * b1;

    // Minimum of the quadratic on the edge t = 0 (s in [0, 1]).
    auto edgeT0 = [&]() {
        // The slope of Q at a is 2 * b0, so a non-negative b0 makes a the nearest point. A
        // zero-length edge has b0 = 0 and returns here, before the division by a00.
        if (b0 >= 0.0f)
            return c0;
        if (-b0 >= a00)
            return a00 + 2.0f * b0 + c0;
        return c0 - b0 * b0 / a00;
    };
    // On the edge s = 0 (t in [0, 1]).
    auto edgeS0 = [&]() {
        if (b1 >= 0.0f)
            return c0;
        if (-b1 >= a11)
            return a11 + 2.0f * b1 + c0;
        return c0 - b1 * b1 / a11;
    };
    // On the edge s + t = 1.
    auto edgeST1 = [&]() {
        // numer / denom is the best s along bc, running from 0 at c to 1 at b.
        float numer = a11 + b1 - a01 - b0;
        if (numer <= 0.0f)
            return a11 + 2.0f * b1 + c0; // vertex c
        float denom = a00 - 2.0f * a01 + a11;
        if (numer >= denom)
            return a00 + 2.0f * b0 + c0; // vertex b
        float ss = numer / denom, tt = 1.0f - ss;
        return ss * (a00 * ss + a01 * tt + 2.0f * b0) + tt * (a01 * ss + a11 * tt + 2.0f * b1) + c0;
    };

    if (s + t <= det)
    {
        if (s < 0.0f)
        {
            // Beyond vertex a, the nearest point can be on either edge that meets there, so both
            // are tried.
            if (t < 0.0f)
            {
                float r1 = edgeT0(), r2 = edgeS0();
                return r1 < r2 ? r1 : r2;
            }
            return edgeS0();
        }
        if (t < 0.0f)
            return edgeT0();
        // s and t are both 0 here too, and there is no area to divide by.
        if (det == 0.0f)
            return FLT_MAX;
        float invDet = 1.0f / det;
        s *= invDet;
        t *= invDet;
        return s * (a00 * s + a01 * t + 2.0f * b0) + t * (a01 * s + a11 * t + 2.0f * b1) + c0;
    }
    // The region around c: the candidates are bc and ac. The branch after it is the mirror case
    // around b, with bc and ab.
    if (s < 0.0f)
    {
        float r1 = edgeST1(), r2 = edgeS0();
        return r1 < r2 ? r1 : r2;
    }
    if (t < 0.0f)
    {
        float r1 = edgeST1(), r2 = edgeT0();
        return r1 < r2 ? r1 : r2;
    }
    return edgeST1();
}
} // namespace

// Inclusive. The corner checks are cheap, and they are the only way to hit a triangle for which
// the distance function returns the largest float.
bool IntersectSphereTriangle(const Sphere& s, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    float r2 = s.m_Radius * s.m_Radius;
    if (SqrMagnitude(b - s.m_Center) <= r2 || SqrMagnitude(c - s.m_Center) <= r2 || SqrMagnitude(a - s.m_Center) <= r2)
        return true;
    // Rounding can leave the quadratic slightly below 0; fabs turns that into a tiny distance.
    return r2 >= std::fabs(SqrDistancePointTriangle(s.m_Center, a, b, c));
}

// Without non-uniform scale the sphere is moved into the box's local space, where it stays a
// sphere. Non-uniform scale would turn it into an ellipsoid there, so that case measures in world
// space. transformType alone picks the route and must match m.
bool IntersectTransformedAABBSphere(const AABB& box, const Matrix4x4f& m, int transformType, const Sphere& s)
{
    float r2 = s.m_Radius * s.m_Radius;
    if (transformType & kNonUniformScaleTransform)
    {
        Vector3f c = m.MultiplyPoint3(box.m_Center);
        Vector3f toSphere = s.m_Center - c;
        if (SqrMagnitude(toSphere) < r2)
            return true;

        Vector3f axes[3] = {m.GetAxisX(), m.GetAxisY(), m.GetAxisZ()};
        float lengths[3];
        for (int i = 0; i < 3; ++i)
        {
            lengths[i] = Magnitude(axes[i]);
            if (lengths[i] > 0.0f)
                axes[i] /= lengths[i];
        }
        // With unit axes each dot product is the cosine of the angle between two of them, 0 for a
        // right angle.
        float skew = std::fabs(Dot(axes[0], axes[1]));
        float d02 = std::fabs(Dot(axes[0], axes[2])), d12 = std::fabs(Dot(axes[1], axes[2]));
        skew = d02 > skew ? d02 : skew;
        skew = d12 > skew ? d12 : skew;
        bool skewed = skew > 1e-4f;

        Vector3f normals[3];
        float halfSizes[3];
        if (skewed)
        {
            // Face normals of a skewed box are the rows of the inverse basis.
            Matrix4x4f basis;
            basis.SetBasis(axes[0], axes[1], axes[2]);
            Matrix4x4f inverse;
            // A basis that can't be inverted comes back all zero. The normals and slab distances
            // below then become 0, so no slab rejects.
            InvertMatrix4x4_General3D(basis.m_Data, inverse.m_Data);
            inverse.Transpose();
            Vector3f columns[3] = {m.GetAxisX(), m.GetAxisY(), m.GetAxisZ()};
            for (int i = 0; i < 3; ++i)
            {
                Vector3f n = i == 0 ? inverse.GetAxisX() : (i == 1 ? inverse.GetAxisY() : inverse.GetAxisZ());
                float len = Magnitude(n);
                normals[i] = len > Vector3f::epsilon ? n / len : Vector3f(0.0f, 0.0f, 0.0f);
                halfSizes[i] = Dot(normals[i], columns[i] * box.m_Extent[i]);
            }
        }
        else
        {
            for (int i = 0; i < 3; ++i)
            {
                normals[i] = axes[i];
                halfSizes[i] = box.m_Extent[i] * lengths[i];
            }
        }

        float d[3];
        for (int i = 0; i < 3; ++i)
        {
            float v = std::fabs(Dot(normals[i], toSphere)) - std::fabs(halfSizes[i]);
            d[i] = v > 0.0f ? v : 0.0f;
        }
        if (!skewed)
            return d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < r2;
        // Distances along skewed normals can't be summed as squares. The largest is a lower bound
        // of the true distance, so a sphere near an edge or corner may pass without touching.
        float maxD = d[0];
        maxD = d[1] > maxD ? d[1] : maxD;
        maxD = d[2] > maxD ? d[2] : maxD;
        return maxD < s.m_Radius;
    }

    float k = 1.0f;
    if (transformType != 0)
        k = 1.0f / Magnitude(m.GetAxisX());
    Vector3f rel = s.m_Center - m.GetPosition();
    // Each axis carries the scale, so one factor k turns the dot product into a length and the
    // other undoes the scale. At scale 2 and world offset 6 along x this is 12 * 0.25 = 3, and
    // radius 1 becomes 0.5.
    Vector3f local(Dot(m.GetAxisX(), rel) * k * k, Dot(m.GetAxisY(), rel) * k * k, Dot(m.GetAxisZ(), rel) * k * k);
    return IntersectAABBSphere(box, Sphere(local, s.m_Radius * k));
}

// radius is the box's reach along the normal, so the sum belongs to the corner farthest on the
// positive side. True means only that no selected plane has the whole box behind it; a box
// outside, near a corner of the volume, can pass. An empty mask gives true.
bool IntersectAABBFrustum(const AABB& box, const Plane* planes, uint32_t mask)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    // The bound is checked first because shifting a 32-bit value by 32 is undefined.
    for (int k = 0; k < 32 && (mask >> k) != 0; ++k)
    {
        if (!(mask & (1u << k)))
            continue;
        const Plane& p = planes[k];
        float distance = Dot(p.normal, c) + p.distance;
        float radius = Dot(e, Abs(p.normal));
        if (distance + radius < 0.0f)
            return false;
    }
    return true;
}

bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int planeCount)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    for (int k = 0; k < planeCount; ++k)
    {
        const Plane& p = planes[k];
        float distance = Dot(p.normal, c) + p.distance;
        float radius = Dot(e, Abs(p.normal));
        if (distance + radius < 0.0f)
            return false;
    }
    return true;
}

bool IntersectAABBFrustumFull(const AABB& box, const Plane planes[6])
{
    return IntersectAABBPlaneBounds(box, planes, 6);
}

// Sets the low planeCount bits: 5 gives 31. Counts from 32 up need their own case because 1u << 32
// is undefined; the mask then covers the first 32 planes.
bool TestPlanesAABB(const Plane* planes, int planeCount, const AABB& box)
{
    uint32_t mask;
    if (planeCount == 6)
        mask = 63;
    else if (planeCount <= 0)
        mask = 0;
    else if (planeCount >= 32)
        mask = 0xFFFFFFFFu;
    else
        mask = (1u << planeCount) - 1u;
    return IntersectAABBFrustum(box, planes, mask);
}

// Six planes pad to 8: block 1 holds planes 4 and 5, then plane 5 twice more. A repeated plane
// can't change a verdict, and the tests need no remainder loop.
int PrepareOptimizedPlanes(const Plane* planes, int planeCount, Vector4f* out)
{
    if (planeCount <= 0)
        return 0;
    int padded = (planeCount + 3) & ~3;
    for (int block = 0; block < padded / 4; ++block)
    {
        Vector4f* dst = out + block * 4;
        for (int lane = 0; lane < 4; ++lane)
        {
            int index = block * 4 + lane;
            const Plane& p = planes[index < planeCount ? index : planeCount - 1];
            dst[0][lane] = p.normal.x;
            dst[1][lane] = p.normal.y;
            dst[2][lane] = p.normal.z;
            dst[3][lane] = p.distance;
        }
    }
    return padded;
}

#if defined(__SSE2__)
// Each step reads 16 floats, one whole block. i moves by 4, so counts of 6 and 8 both read two
// blocks, and the array must hold full blocks. The loads are unaligned, so 16-byte alignment isn't
// required.
bool IntersectAABBPlaneBoundsOptimized(const AABB& box, const Vector4f* planes, int planeCount)
{
    const __m128 cx = _mm_set1_ps(box.m_Center.x), cy = _mm_set1_ps(box.m_Center.y), cz = _mm_set1_ps(box.m_Center.z);
    const __m128 ex = _mm_set1_ps(box.m_Extent.x), ey = _mm_set1_ps(box.m_Extent.y), ez = _mm_set1_ps(box.m_Extent.z);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 zero = _mm_setzero_ps();
    for (int i = 0; i < planeCount; i += 4)
    {
        const float* p = planes[i].GetPtr();
        __m128 nx = _mm_loadu_ps(p), ny = _mm_loadu_ps(p + 4), nz = _mm_loadu_ps(p + 8), d = _mm_loadu_ps(p + 12);
        // Same operation order as the scalar form, so both give identical results.
        __m128 distance = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, cx), _mm_mul_ps(ny, cy)), _mm_mul_ps(nz, cz)), d);
        __m128 radius = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_and_ps(nx, absMask), ex), _mm_mul_ps(_mm_and_ps(ny, absMask), ey)),
                                   _mm_mul_ps(_mm_and_ps(nz, absMask), ez));
        if (_mm_movemask_ps(_mm_cmplt_ps(_mm_add_ps(distance, radius), zero)) != 0)
            return false;
    }
    return true;
}

bool IntersectSpherePlaneBoundsOptimized(const Sphere& s, const Vector4f* planes, int planeCount)
{
    const __m128 cx = _mm_set1_ps(s.m_Center.x), cy = _mm_set1_ps(s.m_Center.y), cz = _mm_set1_ps(s.m_Center.z);
    const __m128 negRadius = _mm_set1_ps(-s.m_Radius);
    for (int i = 0; i < planeCount; i += 4)
    {
        const float* p = planes[i].GetPtr();
        __m128 nx = _mm_loadu_ps(p), ny = _mm_loadu_ps(p + 4), nz = _mm_loadu_ps(p + 8), d = _mm_loadu_ps(p + 12);
        __m128 distance = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, cx), _mm_mul_ps(ny, cy)), _mm_mul_ps(nz, cz)), d);
        // A sphere touching the plane from behind has distance equal to -radius and is kept.
        if (_mm_movemask_ps(_mm_cmplt_ps(distance, negRadius)) != 0)
            return false;
    }
    return true;
}
#else
// Reads the same block layout as the SSE2 form; all four lanes are evaluated before the block
// decides.
bool IntersectAABBPlaneBoundsOptimized(const AABB& box, const Vector4f* planes, int planeCount)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    for (int i = 0; i < planeCount; i += 4)
    {
        const Vector4f* p = planes + i;
        bool reject = false;
        for (int lane = 0; lane < 4; ++lane)
        {
            float nx = p[0][lane], ny = p[1][lane], nz = p[2][lane];
            float distance = nx * c.x + ny * c.y + nz * c.z + p[3][lane];
            float radius = std::fabs(nx) * e.x + std::fabs(ny) * e.y + std::fabs(nz) * e.z;
            reject |= distance + radius < 0.0f;
        }
        if (reject)
            return false;
    }
    return true;
}

bool IntersectSpherePlaneBoundsOptimized(const Sphere& s, const Vector4f* planes, int planeCount)
{
    const Vector3f& c = s.m_Center;
    for (int i = 0; i < planeCount; i += 4)
    {
        const Vector4f* p = planes + i;
        bool reject = false;
        for (int lane = 0; lane < 4; ++lane)
        {
            float distance = p[0][lane] * c.x + p[1][lane] * c.y + p[2][lane] * c.z + p[3][lane];
            reject |= distance < -s.m_Radius;
        }
        if (reject)
            return false;
    }
    return true;
}
#endif

float PointDistanceToFrustum(const Vector4f& p, const Plane* planes, int planeCount)
{
    Vector3f point(p.x, p.y, p.z);
    bool found = false;
    float closest = 0.0f;
    for (int i = 0; i < planeCount; ++i)
    {
        float d = planes[i].GetDistanceToPoint(point);
        // found is needed because closest starts at 0, which would beat any negative distance.
        if (d < 0.0f && (!found || d > closest))
        {
            closest = d;
            found = true;
        }
    }
    return found ? -closest : 0.0f;
}

// The planes come from the clip rule -w <= x, y, z <= w: the last row plus a row gives the lower
// bound, minus it the upper. They lie in the space m maps from, so a view-projection matrix gives
// world planes.
void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[6])
{
    Vector4f rows[4];
    for (int i = 0; i < 4; ++i)
        rows[i] = m.GetRow(i);
    Vector4f p[6] = {rows[3] + rows[0], rows[3] - rows[0], rows[3] + rows[1],
                     rows[3] - rows[1], rows[3] + rows[2], rows[3] - rows[2]};
    for (int i = 0; i < 6; ++i)
    {
        planes[i].Set(p[i].x, p[i].y, p[i].z, p[i].w);
        planes[i].NormalizeUnsafe();
    }
}
