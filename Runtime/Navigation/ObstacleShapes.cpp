/*
 * Cuts a box or capsule obstacle down to the flat outline of what lies between two heights, then
 * measures how deep an upright cylinder sinks into it. A box goes from its eight corners to a
 * cloud of slice points and then to a convex hull; a capsule is cut directly to a circle or a
 * thick segment. The overlap tests run these steps themselves and keep nothing between calls. The
 * hull's clockwise order decides the signs in the edge offset and the circle test, so the winding
 * and those tests must change together.
 */
#include "Runtime/Navigation/ObstacleShapes.h"

#include <algorithm>
#include <math.h>

namespace
{
// Two corners share an edge when their indices differ in exactly one bit, such as 1 and 3 or 2 and
// 6, so the corner array must be numbered with one bit per box axis.
const int kBoxEdges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                              {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

float Clamp01(float v)
{
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// A fraction of the height span; a span of no height (a lying capsule) gives the segment's start.
float Fraction(float num, float span)
{
    return span != 0 ? Clamp01(num / span) : 0.0f;
}

float Cross(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.y - a.y * b.x;
}

// Strict, so a straight line or a repeated point is no turn. Going (0, 0), (0, 1), (1, 1) gives 1
// * 1 - 0 * 1 = 1, a right turn.
bool RightTurn(const Vector2f& a, const Vector2f& b, const Vector2f& p)
{
    return (b.y - a.y) * (p.x - a.x) - (b.x - a.x) * (p.y - a.y) > 0;
}
} // namespace

void FitCapsuleToExtents(float* radius, float* halfLength, const float* extents)
{
    // Extents (0.5, 1.2, 0.3) give radius 0.5 and half length 0.7; a y extent below the radius
    // leaves a sphere.
    const float r = std::max(extents[0], extents[2]);
    *radius = r;
    *halfLength = std::max(extents[1] - r, 0.0f);
}

void CalcCapsuleWorldExtents(float* out, const float* extents, const float*, const float* yAxis, const float*)
{
    float r, h;
    FitCapsuleToExtents(&r, &h, extents);
    for (int i = 0; i < 3; ++i)
        out[i] = r + fabsf(yAxis[i]) * h;
}

// The absolute values sum the reach of the farthest corner along each world axis. out must not
// overlap the inputs, which are read again after out[0] is written.
void CalcBoxWorldExtents(float* out, const float* extents, const float* xAxis, const float* yAxis, const float* zAxis)
{
    for (int i = 0; i < 3; ++i)
        out[i] = fabsf(xAxis[i]) * extents[0] + fabsf(yAxis[i]) * extents[1] + fabsf(zAxis[i]) * extents[2];
}

void CalculateConvexHull(std::vector<Vector2f>& hull, std::vector<Vector2f>& points)
{
    hull.clear();
    if (points.empty())
        return;
    // One extra, because the second pass ends by pushing the start point again.
    hull.reserve(points.size() + 1);
    std::sort(points.begin(), points.end(),
              [](const Vector2f& a, const Vector2f& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    for (const Vector2f& p : points)
    {
        // Left to right, keeping only right turns leaves the upper side. Collinear and repeated
        // points give zero and are popped as well.
        while (hull.size() >= 2 && !RightTurn(hull[hull.size() - 2], hull.back(), p))
            hull.pop_back();
        hull.push_back(p);
    }
    // The walk back adds the lower side; t stops its pops before they remove the rightmost point,
    // which both sides share.
    const size_t t = hull.size();
    for (int i = (int)points.size() - 2; i >= 0; --i)
    {
        const Vector2f& p = points[(size_t)i];
        while (hull.size() > t && !RightTurn(hull[hull.size() - 2], hull.back(), p))
            hull.pop_back();
        hull.push_back(p);
    }
    // The start point closes the loop a second time and goes. A single input point therefore gives
    // an empty hull, and points on one line give its two ends.
    hull.pop_back();
}

int CalculateClippedCapsule(float* seg, float* radius, const float* pos, const float* extents, const float* axis,
                            float ymin, float ymax)
{
    float r, h;
    FitCapsuleToExtents(&r, &h, extents);
    float up[3] = {axis[0], axis[1], axis[2]};
    // Pointing the axis up makes t the higher end, so span is not negative.
    if (up[1] < 0)
        for (float& v : up)
            v = -v;
    const float yb = pos[1] - up[1] * h, yt = pos[1] + up[1] * h;
    const Vector2f b(pos[0] - up[0] * h, pos[2] - up[2] * h), t(pos[0] + up[0] * h, pos[2] + up[2] * h);
    // Runs from 0 for an upright capsule to 1 for a lying one, and scales how much of the radius
    // widens the cut, since a leaning side reaches past the cut of the middle line.
    const float s = 1 - up[1];
    const float span = yt - yb;
    *radius = r;
    if (yb <= ymax && ymin <= yt)
    {
        Vector2f p = b, q = t;
        // With up (0.6, 0.8, 0), h 1, r 0.5, the centre at the origin and ymin -0.3, the fraction
        // is (0.5 - 0.1) / 1.6 = 0.25, so p.x is -0.3.
        if (yb < ymin)
            p = Lerp(b, t, Fraction((ymin - yb) - s * r, span));
        if (ymax < yt)
            q = Lerp(b, t, Fraction((ymax - yb) + s * r, span));
        seg[0] = p.x;
        seg[1] = p.y;
        seg[2] = q.x;
        seg[3] = q.y;
        return 2;
    }
    if (yt < ymin)
    {
        // The whole segment is below ymin and only a cap can reach it. The cap's cut is a smaller
        // circle: r 0.5 and dd 0.3 leave radius 0.4.
        const float dd = ymin - yt;
        if (dd > r)
            return 0;
        *radius = sqrtf(r * r - dd * dd);
        seg[0] = t.x;
        seg[1] = t.y;
        // The ends of a nearly upright capsule almost coincide in (x, z), so one circle will do;
        // seg[2..3] stays unwritten.
        if (up[1] > 0.99f)
            return 1;
        const Vector2f q = ymin - yb < r ? b : Lerp(b, t, Fraction((ymin - yb) - r * s, span));
        seg[2] = q.x;
        seg[3] = q.y;
        return 2;
    }
    const float dd = yb - ymax;
    if (dd > r)
        return 0;
    *radius = sqrtf(r * r - dd * dd);
    seg[0] = b.x;
    seg[1] = b.y;
    if (up[1] > 0.99f)
        return 1;
    const Vector2f q = yt - ymax < r ? t : Lerp(b, t, Fraction(dd + r * s, span));
    seg[2] = q.x;
    seg[3] = q.y;
    return 2;
}

void CalculatePointsFromClippedBox(std::vector<Vector2f>& out, const float* corners, float ymin, float ymax)
{
    out.clear();
    out.reserve(12);
    for (int i = 0; i < 8; ++i)
    {
        const float* c = &corners[i * 3];
        if (ymin < c[1] && c[1] < ymax)
            out.push_back(Vector2f(c[0], c[2]));
    }
    // An upright box cut at both heights yields each of its four upright edges twice; the hull
    // step drops the repeats.
    for (const auto& e : kBoxEdges)
    {
        const float* a = &corners[e[0] * 3];
        const float* b = &corners[e[1] * 3];
        // With a as the lower end, the strict tests below make the divisor positive, and level
        // edges add nothing.
        if (a[1] > b[1])
            std::swap(a, b);
        const Vector2f a2(a[0], a[2]), b2(b[0], b[2]);
        if (a[1] < ymax && ymax < b[1])
            out.push_back(Lerp(a2, b2, (ymax - a[1]) / (b[1] - a[1])));
        if (a[1] < ymin && ymin < b[1])
            out.push_back(Lerp(a2, b2, (ymin - a[1]) / (b[1] - a[1])));
    }
}

int CalculateClippedBoxConvexHull(float* out, const float* corners, float ymin, float ymax)
{
    std::vector<Vector2f> points, hull;
    CalculatePointsFromClippedBox(points, corners, ymin, ymax);
    CalculateConvexHull(hull, points);
    const int n = std::min((int)hull.size(), 12);
    for (int i = 0; i < n; ++i)
    {
        out[i * 3] = hull[(size_t)i].x;
        out[i * 3 + 1] = ymin;
        out[i * 3 + 2] = hull[(size_t)i].y;
    }
    return n;
}

int CalculateExpandedClippedBoxConvexHull(float* segments, float* points, const float* corners, float ymin, float ymax,
                                          float expand)
{
    std::vector<Vector2f> slice, hull;
    CalculatePointsFromClippedBox(slice, corners, ymin, ymax);
    CalculateConvexHull(hull, slice);
    if (hull.size() < 3)
        return 0;
    const int n = std::min((int)hull.size(), 12);
    for (int k = 0; k < n; ++k)
    {
        const Vector2f& a = hull[(size_t)k];
        const Vector2f& b = hull[(size_t)((k + 1) % n)];
        const Vector2f d = b - a;
        const float len = Magnitude(d);
        // Left of the direction of travel is outside on a clockwise hull: an edge from (0, 0) up
        // to (0, 1) gets the normal (-1, 0). An edge too short to have a direction stays where it
        // is.
        const Vector2f normal = len > Vector2f::epsilon ? Vector2f(-d.y, d.x) / len : Vector2f(0, 0);
        const Vector2f pa = a + normal * expand, pb = b + normal * expand;
        segments[k * 4] = pa.x;
        segments[k * 4 + 1] = pa.y;
        segments[k * 4 + 2] = pb.x;
        segments[k * 4 + 3] = pb.y;
        points[k * 2] = a.x;
        points[k * 2 + 1] = a.y;
    }
    return n;
}

// Measures to the segment, not the endless line: for a (0, 0), b (4, 0) and p (7, 4), t is cut
// from 7 to 4 and the distance is 5.
float DistancePointLine(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    Vector2f d = b - a;
    const float len = Magnitude(d);
    if (len > Vector2f::epsilon)
        d = d / len;
    const float t = std::min(std::max(Dot(d, p - a), 0.0f), len);
    return Magnitude(a + d * t - p);
}

bool CircleHullOverlap(float* depth, const std::vector<Vector2f>& hull, const Vector2f& c, float radius)
{
    *depth = 0;
    if (hull.empty())
        return false;
    Vector2f g(0, 0);
    for (const Vector2f& p : hull)
        g += p;
    // The mean of the corners lies inside a hull that has area, so the edges seen from it split
    // the plane into wedges.
    g = g / (float)hull.size();
    size_t prev = hull.size() - 1;
    for (size_t cur = 0; cur < hull.size(); prev = cur++)
    {
        const Vector2f& a = hull[prev];
        const Vector2f& b = hull[cur];
        // Picks the wedge that holds c; its edge alone settles the result. If c is the mean
        // itself, the first edge tried is taken.
        if (!(Cross(a - g, c - g) <= 0 && Cross(b - g, c - g) >= 0))
            continue;
        const Vector2f e = b - a;
        const float len2 = SqrMagnitude(e);
        Vector2f closest = a;
        if (len2 > 0)
            closest = a + e * std::min(std::max(Dot(c - a, e) / len2, 0.0f), 1.0f);
        const float d2 = SqrMagnitude(closest - c);
        // Right of a clockwise edge is inside, so the circle must travel the distance to the edge
        // plus its radius. In a square reaching x = 1, c.x 0.5 and radius 0.3 give depth 0.8; at
        // c.x 1.2 the other branch gives 0.1.
        if (Cross(e, c - a) < 0)
        {
            *depth = sqrtf(d2) + radius;
            return true;
        }
        if (d2 >= radius * radius)
            return false;
        *depth = radius - sqrtf(d2);
        return true;
    }
    return false;
}

bool AlignedCylinderOverlapsOrientedCapsule(float* depth, const float* pos, const float* extents, const float* axis,
                                            const float* cylinderPos, float cylinderRadius, float ymin, float ymax)
{
    *depth = 0;
    float seg[4], r = 0;
    const int kind = CalculateClippedCapsule(seg, &r, pos, extents, axis, ymin, ymax);
    if (kind == 0)
        return false;
    const Vector2f p(cylinderPos[0], cylinderPos[2]), a(seg[0], seg[1]);
    const float distance = kind == 1 ? Magnitude(p - a) : DistancePointLine(p, a, Vector2f(seg[2], seg[3]));
    // Touching exactly makes the gap 0 and counts as an overlap of depth 0, whereas
    // CircleHullOverlap turns down an outside circle that only touches.
    const float gap = distance - r - cylinderRadius;
    if (gap > 0)
        return false;
    *depth = -gap;
    return true;
}

bool AlignedCylinderOverlapsOrientedBox(float* depth, const float* corners, const float* cylinderPos,
                                        float cylinderRadius, float ymin, float ymax)
{
    *depth = 0;
    std::vector<Vector2f> points, hull;
    CalculatePointsFromClippedBox(points, corners, ymin, ymax);
    CalculateConvexHull(hull, points);
    // Fewer than three points enclose no area, and the wedge test needs a centre inside the hull.
    if (hull.size() < 3)
        return false;
    return CircleHullOverlap(depth, hull, Vector2f(cylinderPos[0], cylinderPos[2]), cylinderRadius);
}
