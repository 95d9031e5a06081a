#pragma once
// Intersection and distance tests. Each test's boundary rule (strict or inclusive) is part of its
// contract; the comments say which.
#include <cstdint>
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"

class AABB;
class MinMaxAABB;
class Plane;
class Ray;
class Sphere;
struct Matrix4x4f;

// Both faces hit; edges and vertices count as hits; false for |det| < 1e-6 (ray along the plane).
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float* t);
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c);
// A ray starting inside is a hit; t0 may be negative.
bool IntersectRaySphere(const Ray& ray, const Sphere& s);
bool IntersectRaySphere(const Ray& ray, const Sphere& s, float* t0, float* t1);
// Slab test; tmin is negative when the origin is inside.
bool IntersectRayAABB(const Ray& ray, const AABB& box, float* tmin, float* tmax);
bool IntersectRayAABB(const Ray& ray, const AABB& box);
bool IntersectRayAABB(const Ray& ray, const AABB& box, float* tmin);
// Writes t whenever the ray is not parallel; true only for t > 0.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float* t);
bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f* out);

bool IntersectSphereSphere(const Sphere& a, const Sphere& b);          // strict
bool IntersectSphereSphereInclusive(const Sphere& a, const Sphere& b); // touching counts
bool IntersectAABBAABB(const AABB& a, const AABB& b);                  // strict: touching faces do not intersect
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b);
bool IntersectAABBAABB(const MinMaxAABB& a, const MinMaxAABB& b);      // touching boxes intersect
// out = the overlap when the boxes intersect; untouched otherwise.
bool IntersectionAABBAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB* out);
bool IntersectAABBSphere(const AABB& box, const Sphere& s);            // strict
bool IntersectAABBSphereInclusive(const AABB& box, const Sphere& s);
bool IntersectSphereTriangle(const Sphere& s, const Vector3f& a, const Vector3f& b, const Vector3f& c);
// Triangle-triangle with the segment of intersection; coplanar triangles set *coplanar and leave
// start/end untouched. Touching counts as intersecting.
bool IntersectTriTri(const Vector3f& a0, const Vector3f& a1, const Vector3f& a2,
                     const Vector3f& b0, const Vector3f& b1, const Vector3f& b2,
                     Vector3f* start, Vector3f* end, bool* coplanar);
// A local box under m (with m's TransformType) against a world sphere.
bool IntersectTransformedAABBSphere(const AABB& box, const Matrix4x4f& m, int transformType, const Sphere& s);

// Plane sets (culling). Rejection when Dot(n, c) + d + Dot(e, |n|) < 0 for a selected plane.
bool IntersectAABBFrustum(const AABB& box, const Plane* planes, uint32_t mask);
bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int planeCount);
bool IntersectAABBFrustumFull(const AABB& box, const Plane planes[6]);
bool TestPlanesAABB(const Plane* planes, int planeCount, const AABB& box);

// Regroups planes into blocks of four Vector4f (x of four normals, y, z, distances); the last block
// repeats the last plane. out holds (planeCount + 3) / 4 * 4 entries. Returns that padded count.
int PrepareOptimizedPlanes(const Plane* planes, int planeCount, Vector4f* out);
bool IntersectAABBPlaneBoundsOptimized(const AABB& box, const Vector4f* optimizedPlanes, int planeCount);
bool IntersectSpherePlaneBoundsOptimized(const Sphere& s, const Vector4f* optimizedPlanes, int planeCount);
// Minus the negative distance closest to zero, or 0 when p is on the positive side of every plane.
float PointDistanceToFrustum(const Vector4f& p, const Plane* planes, int planeCount);
