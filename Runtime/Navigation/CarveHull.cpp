/*
 * Turns an obstacle's box or capsule into a convex set of planes and cuts polygons by such sets.
 * The box and capsule builders make corner points relative to an origin and pass them to the
 * shared plane builder, which flattens them to the xz plane, takes and thins their outline, pushes
 * it out by the radius and closes it with planes below and above. The planes are in that same
 * origin's frame, so the polygons clipped by them must be too. The wire mesh builder uses both
 * halves with a zero origin.
 */
#include "Runtime/Navigation/CarveHull.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Navigation/ObstacleShapes.h"

namespace
{
// Corners turning by less than about 90.1 degrees get one miter point.
const float kMiterLimit = -0.00174542f;
// cos 10 degrees: a more tilted obstacle also gets the world's own floor and ceiling planes.
const float kUprightLimit = 0.9848077f;

float DistanceToSegment(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const Vector2f d = b - a;
    const float len2 = Dot(d, d);
    if (len2 <= 0)
        return Magnitude(p - a);
    const float t = std::min(std::max(Dot(p - a, d) / len2, 0.0f), 1.0f);
    return Magnitude(a + d * t - p);
}

// The normal is the edge direction turned a quarter: from (0,0) to (1,0) it is (0,0,1). It points
// out of the hull only while the outline runs with its outside on that side, which the corner
// offsets below also rely on.
Plane SidePlane(const Vector2f& a, const Vector2f& b)
{
    Plane plane;
    plane.SetNormalAndPosition(NormalizeSafe(Vector3f(-(b.y - a.y), 0, b.x - a.x)), Vector3f(a.x, 0, a.y));
    return plane;
}
} // namespace

void SimplifyHull2D(std::vector<Vector2f>& hull, float tolerance)
{
    size_t i = 0;
    // After an erase the index stays, so the corner that slid into its place is tested against its
    // new neighbours. The comparison is strict: with a tolerance of 0 nothing is removed.
    while (i < hull.size() && hull.size() > 2)
    {
        const size_t n = hull.size();
        const Vector2f& prev = hull[(i + n - 1) % n];
        const Vector2f& next = hull[(i + 1) % n];
        if (DistanceToSegment(hull[i], prev, next) < tolerance)
            hull.erase(hull.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

bool BuildCarveHullPlanes(std::vector<Plane>& planes, const NavMeshCarveData& carve, const Vector3f& origin,
                          const Vector3f* points, int count, float height, float radius)
{
    planes.clear();
    std::vector<Vector2f> flat;
    flat.reserve(static_cast<size_t>(std::max(count, 0)) + 1);
    for (int i = 0; i < count; ++i)
        flat.push_back(Vector2f(points[i].x, points[i].z));
    std::vector<Vector2f> hull;
    CalculateConvexHull(hull, flat);
    SimplifyHull2D(hull, 0.1f * radius);

    std::vector<Vector2f> expanded;
    const size_t n = hull.size();
    expanded.reserve(2 * n);
    for (size_t i = 0; i < n && n >= 2; ++i)
    {
        const Vector2f& v = hull[i];
        const Vector2f e0 = NormalizeSafe(v - hull[(i + n - 1) % n]);
        const Vector2f e1 = NormalizeSafe(hull[(i + 1) % n] - v);
        const float c = Dot(e0, e1);
        if (c >= kMiterLimit)
        {
            // m is the mean of the two outward edge normals; dividing it by its squared length
            // makes it reach radius past both edges. At a right angle the mean of (0,1) and (1,0)
            // is (0.5,0.5), its squared length 0.5, and the offset (1,1) times radius.
            Vector2f m((-e0.y - e1.y) * 0.5f, (e0.x + e1.x) * 0.5f);
            const float len2 = Dot(m, m);
            if (len2 > 0)
                m = m / len2;
            expanded.push_back(v + m * radius);
        }
        else
        {
            // t runs from about 0.25 at a right angle to 1 where the outline doubles back. A hull
            // of two points has two such ends, c = -1, and comes out as a rectangle with radius
            // added on its four sides.
            const float t = std::fabs(c) * 0.75f + 0.25f;
            const Vector2f w = v + e0 * (t * radius);
            expanded.push_back(w + Vector2f(-e0.y, e0.x) * radius);
            expanded.push_back(w + Vector2f(-e1.y, e1.x) * radius);
        }
    }
    if (expanded.size() < 3)
        return false;

    planes.reserve(expanded.size() + 4);
    for (size_t i = 0; i < expanded.size(); ++i)
        planes.push_back(SidePlane(expanded[i], expanded[(i + 1) % expanded.size()]));

    const Vector3f& e = carve.extents;
    // Each axis counts by its vertical part times the larger of the other two extents. For a cube
    // the weights are equal and the sum is the world's up however it is turned. The y part cannot
    // be negative; zero extents give a zero vector, hence the fallback.
    Vector3f up = carve.xAxis * (carve.xAxis.y * std::max(e.y, e.z)) +
                  carve.yAxis * (carve.yAxis.y * std::max(e.x, e.z)) +
                  carve.zAxis * (carve.zAxis.y * std::max(e.x, e.y));
    up = NormalizeSafe(up);
    if (SqrMagnitude(up) <= Vector3f::epsilon * Vector3f::epsilon)
        up = Vector3f(0, 1, 0);

    float lo = Dot(up, points[0]);
    float hi = lo;
    for (int i = 1; i < count; ++i)
    {
        lo = std::min(lo, Dot(up, points[i]));
        hi = std::max(hi, Dot(up, points[i]));
    }
    Plane bottom, top;
    // Mesh up to one agent height below the obstacle is cut as well, since an agent standing there
    // would reach into it: points from 0 to 2 along up and a height of 2 give a slab from -2 to 2.
    bottom.SetNormalAndPosition(-up, up * (lo - height));
    top.SetNormalAndPosition(up, up * hi);
    planes.push_back(bottom);
    planes.push_back(top);

    if (std::fabs(up.y) <= kUprightLimit)
    {
        Plane floor, ceiling;
        floor.SetNormalAndPosition(Vector3f(0, -1, 0), (carve.bounds.m_Min - origin) - Vector3f(0, height, 0));
        ceiling.SetNormalAndPosition(Vector3f(0, 1, 0), carve.bounds.m_Max - origin);
        planes.push_back(floor);
        planes.push_back(ceiling);
    }
    return true;
}

bool BuildCapsuleCarveHull(std::vector<Plane>& planes, const NavMeshCarveData& carve, const Vector3f& origin,
                           float height, float radius)
{
    float r, h;
    FitCapsuleToExtents(&r, &h, &carve.extents.x);
    const Vector3f q = carve.center - origin;
    // The octagon round the circle of radius r (1 / cos 22.5 degrees) and its corners' inner ring.
    const float c = r * 1.0823922f;
    const float a = r * 0.70710677f * 1.0823922f;
    // Together with the two poles the loop makes 8 * 4 + 2 = 34 points, exactly the size of the
    // array, so the number of steps and the array must change together.
    Vector3f points[34];
    int k = 0;
    for (int i = 0; i < 8; ++i)
    {
        const float theta = 2.0f * 3.14159265f * static_cast<float>(i) / 8.0f;
        const Vector3f d = carve.xAxis * std::cos(theta) + carve.zAxis * std::sin(theta);
        points[k++] = q + d * c - carve.yAxis * h;
        points[k++] = q + d * c + carve.yAxis * h;
        points[k++] = q + d * a - carve.yAxis * (a + h);
        points[k++] = q + d * a + carve.yAxis * (a + h);
    }
    points[k++] = q - carve.yAxis * (c + h);
    points[k++] = q + carve.yAxis * (c + h);
    return BuildCarveHullPlanes(planes, carve, origin, points, k, height, radius);
}

bool BuildBoxCarveHull(std::vector<Plane>& planes, const NavMeshCarveData& carve, const Vector3f& origin,
                       float height, float radius)
{
    Vector3f corners[8];
    const Vector3f& e = carve.extents;
    for (int i = 0; i < 8; ++i)
    {
        corners[i] = carve.center - origin + carve.xAxis * ((i & 1) ? e.x : -e.x) +
                     carve.yAxis * ((i & 2) ? e.y : -e.y) + carve.zAxis * ((i & 4) ? e.z : -e.z);
    }
    return BuildCarveHullPlanes(planes, carve, origin, corners, 8, height, radius);
}

int ClipPolygonToPlane(std::vector<Vector3f>& out, const std::vector<Vector3f>& points, const Plane& plane)
{
    // Any number of points: a hull of many planes can leave a piece of many corners.
    const size_t n = points.size();
    std::vector<float> dist(n);
    bool anyOut = false, anyIn = false;
    for (size_t i = 0; i < n; ++i)
    {
        dist[i] = plane.GetDistanceToPoint(points[i]);
        (dist[i] <= 0 ? anyIn : anyOut) = true;
    }
    if (!anyOut)
        return -1;
    if (!anyIn)
        return 1;
    // Cleared only for a mixed result, and before points is read, so out must be another vector
    // than points.
    out.clear();
    for (size_t i = 0; i < n; ++i)
    {
        const size_t j = (i + 1) % n;
        const bool inI = dist[i] <= 0;
        if (inI)
            out.push_back(points[i]);
        // Only a strict crossing adds a point: a corner on the plane is already kept.
        if ((dist[i] < 0 && dist[j] > 0) || (dist[i] > 0 && dist[j] < 0))
        {
            // The distances have opposite signs here, so the divisor is not zero: -1 and 3 give t
            // = 0.25, a quarter of the way from i to j.
            const float t = dist[i] / (dist[i] - dist[j]);
            out.push_back(points[i] + (points[j] - points[i]) * t);
        }
    }
    return 0;
}

void ClipPolygonToHull(std::vector<Vector3f>& points, const std::vector<Plane>& planes,
                       std::vector<Vector3f>& scratch)
{
    for (const Plane& plane : planes)
    {
        const int r = ClipPolygonToPlane(scratch, points, plane);
        if (r == 1)
        {
            points.clear();
            return;
        }
        if (r == 0)
            points.swap(scratch);
    }
}

void CalculateHullWireMesh(std::vector<Vector3f>& lines, const NavMeshCarveData& carve, float height, float radius)
{
    lines.clear();
    std::vector<Plane> planes;
    const Vector3f origin(0, 0, 0);
    bool built = false;
    if (carve.shape == 0)
        built = BuildCapsuleCarveHull(planes, carve, origin, height, radius);
    else if (carve.shape == 1)
        built = BuildBoxCarveHull(planes, carve, origin, height, radius);
    if (!built)
        return;
    // Each face starts as a square larger than the hull on its plane and is cut by the others.
    const float size = 4.0f * Magnitude(carve.bounds.m_Max - carve.bounds.m_Min);
    std::vector<Vector3f> face, scratch;
    for (size_t i = 0; i < planes.size(); ++i)
    {
        const Vector3f& n = planes[i].normal;
        const Vector3f p0 = carve.center - n * (Dot(n, carve.center) + planes[i].distance);
        Vector3f t1, t2;
        if (std::fabs(n.y) <= std::fabs(n.z))
        {
            t1 = NormalizeSafe(Cross(n, carve.zAxis), carve.xAxis);
            t2 = NormalizeSafe(Cross(t1, n), carve.zAxis);
        }
        else
        {
            t2 = NormalizeSafe(Cross(carve.xAxis, n), carve.zAxis);
            t1 = NormalizeSafe(Cross(n, t2), carve.xAxis);
        }
        face.clear();
        face.push_back(p0 - t1 * size - t2 * size);
        face.push_back(p0 + t1 * size - t2 * size);
        face.push_back(p0 + t1 * size + t2 * size);
        face.push_back(p0 - t1 * size + t2 * size);
        bool gone = false;
        for (size_t j = 0; j < planes.size() && !gone; ++j)
        {
            // The face lies on its own plane, where rounding could put its corners on either side.
            if (j == i)
                continue;
            const int r = ClipPolygonToPlane(scratch, face, planes[j]);
            if (r == 1)
                gone = true;
            else if (r == 0)
                face.swap(scratch);
        }
        if (gone)
            continue;
        for (size_t k = 0; k < face.size(); ++k)
        {
            lines.push_back(face[k]);
            lines.push_back(face[(k + 1) % face.size()]);
        }
    }
}
