/*
 * Builds and edits a shape made of 2D paths, finds the point or edge of it nearest to a position,
 * and supplies free helpers that measure projected areas and clip polygons. The paths are the only
 * state: the generating methods replace them, and the nearest searches walk all of them without
 * changing anything. The radial frustum helpers work in two steps, first scaling x and y of the
 * caller's points by their distance from the origin, then handing the same array to a flat area
 * function. Clipping first sorts the vertices by side of the plane and then walks the edges once.
 */
#include "Runtime/Sprites/Polygon2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Sprites/Sprite.h"

Polygon2D::Polygon2D()
{
    Reset();
}

// The square is two units wide and runs clockwise, the same direction GenerateNSidedPolygon
// produces.
void Polygon2D::Reset()
{
    const Vector2f square[4] = {Vector2f(-1.0f, -1.0f), Vector2f(-1.0f, 1.0f), Vector2f(1.0f, 1.0f),
                                Vector2f(1.0f, -1.0f)};
    SetPoints(square, 4);
}

void Polygon2D::SetPoints(const Vector2f* points, unsigned count)
{
    // Shrinking keeps path 0 and destroys the later ones before the copy, so the points must not
    // lie in this polygon's own paths.
    m_Paths.resize(1);
    m_Paths[0].assign(points, points + count);
}

void Polygon2D::SetPathCount(int count)
{
    // A negative count acts as 0. Paths below the new count keep their points, and added ones
    // start out empty.
    m_Paths.resize((size_t)std::max(count, 0));
}

void Polygon2D::SetPath(int index, const Path& points)
{
    if (index == 0 && m_Paths.empty())
        m_Paths.resize(1);
    if (index < 0 || index >= (int)m_Paths.size())
    {
        DebugStringToFile("Failed setting path. Index is out of bounds.", 0, __FILE__, __LINE__, kLogModeError, 0);
        return;
    }
    m_Paths[index] = points;
}

void Polygon2D::CopyFrom(const Polygon2D& other)
{
    if (&other == this)
        return;
    m_Paths = other.m_Paths;
}

// Four sides with scale (1, 1) and no offset give, up to rounding, (0, 1), (1, 0), (0, -1), (-1,
// 0): a diamond, not an upright square. There is no minimum of three, so one or two sides yield a
// path of one or two points.
void Polygon2D::GenerateNSidedPolygon(int sides, const Vector2f& scale, const Vector2f& offset)
{
    m_Paths.resize(1);
    Path& path = m_Paths[0];
    path.clear();
    // Zero or negative sides leave one empty path; the step below then divides by 1 instead of 0.
    const int count = std::max(sides, 0);
    path.reserve((size_t)count);
    // Accumulated in single precision, so neighbouring shapes made the same way line up exactly.
    const float step = 6.2831855f / (float)(count > 0 ? count : 1);
    float angle = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        path.push_back(Vector2f(offset.x + std::sin(angle) * scale.x, offset.y + std::cos(angle) * scale.y));
        angle += step;
    }
}

void Polygon2D::CheckConsistency()
{
    // Bad points are overwritten rather than removed, so point indices and path sizes stay as they
    // were.
    for (Path& path : m_Paths)
        for (Vector2f& point : path)
            if (!std::isfinite(point.x) || !std::isfinite(point.y))
                point = Vector2f(0.0f, 0.0f);
}

size_t Polygon2D::GetTotalPointCount() const
{
    size_t total = 0;
    for (const Path& path : m_Paths)
        total += path.size();
    return total;
}

// Compares squared distances and takes one square root at the end. Without any point it returns
// false and leaves the output arguments untouched.
bool Polygon2D::GetNearestPoint(const Vector2f& p, int& pathIndex, int& pointIndex, float& distance) const
{
    bool found = false;
    float best = 0.0f;
    for (size_t i = 0; i < m_Paths.size(); ++i)
    {
        const Path& path = m_Paths[i];
        for (size_t j = 0; j < path.size(); ++j)
        {
            const float d = SqrMagnitude(path[j] - p);
            // The first point is taken whatever its distance, so `best` needs no huge starting
            // value. The strict comparison lets the earlier point win a tie.
            if (!found || d < best)
            {
                found = true;
                best = d;
                pathIndex = (int)i;
                pointIndex = (int)j;
            }
        }
    }
    if (found)
        distance = std::sqrt(best);
    return found;
}

namespace
{
// Projects p onto the line through a and b and clamps the result to the edge. For a = (0, 0), b =
// (4, 0), p = (6, 3) the projection is 6, clamped to 4, which gives (4, 0). When both ends
// coincide the length is 0, the clamp yields 0 and a is returned.
Vector2f ClosestPointOnEdge(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    Vector2f direction = b - a;
    const float length = Magnitude(direction);
    if (length > Vector2f::epsilon)
        direction = direction / length;
    const float along = std::min(std::max(Dot(p - a, direction), 0.0f), length);
    return a + direction * along;
}
}

bool Polygon2D::GetNearestEdge(const Vector2f& p, int& pathIndex, int& edgeStart, int& edgeEnd, float& distance,
                               bool loop) const
{
    bool found = false;
    float best = 0.0f;
    for (size_t i = 0; i < m_Paths.size(); ++i)
    {
        const Path& path = m_Paths[i];
        const size_t n = path.size();
        // Four points make four edges with `loop` and three without. An empty path makes none,
        // which also keeps the modulo below from dividing by zero. The explicit test matters
        // because n is unsigned and n - 1 would wrap.
        const size_t edges = loop ? n : (n > 0 ? n - 1 : 0);
        for (size_t j = 0; j < edges; ++j)
        {
            // Wraps the last point to the first. A single point with `loop` becomes an edge to
            // itself, so its distance is that of the point.
            const size_t k = (j + 1) % n;
            const float d = SqrMagnitude(ClosestPointOnEdge(p, path[j], path[k]) - p);
            if (!found || d < best)
            {
                found = true;
                best = d;
                pathIndex = (int)i;
                edgeStart = (int)j;
                edgeEnd = (int)k;
            }
        }
    }
    if (found)
        distance = std::sqrt(best);
    return found;
}

// Zero sides and four sides differ: at 100 by 100, zero gives corners at (-50, -50) to (50, 50),
// four gives a diamond with tips at (0, 50) and (50, 0). Negative sides leave `out` empty.
void GeneratePolygonOutlineVerticesOfSize(int sides, dynamic_array<Vector2f>& out, int width, int height)
{
    out.clear();
    if (sides == 0)
    {
        const Vector2f square[4] = {Vector2f(-0.5f, -0.5f), Vector2f(-0.5f, 0.5f), Vector2f(0.5f, 0.5f),
                                    Vector2f(0.5f, -0.5f)};
        out.assign(square, square + 4);
    }
    else
    {
        Polygon2D polygon;
        polygon.GenerateNSidedPolygon(sides, Vector2f(0.5f, 0.5f), Vector2f(0.0f, 0.0f));
        out = polygon.GetPath(0);
    }
    for (Vector2f& point : out)
        point = Vector2f(point.x * (float)width, point.y * (float)height);
}

float SignedTriangleArea2D(const Vector2f& a, const Vector2f& b, const Vector2f& c)
{
    // Clockwise (0, 0), (0, 1), (1, 0) sums to 1 and returns 0.5; swapping two corners flips the
    // sign.
    return ((c.x - b.x) * (c.y + b.y) + (b.x - a.x) * (b.y + a.y) + (a.x - c.x) * (a.y + c.y)) * 0.5f;
}

float SignedTriangleArea2D(const Vector3f* abc)
{
    return SignedTriangleArea2D(Vector2f(abc[0].x, abc[0].y), Vector2f(abc[1].x, abc[1].y),
                                Vector2f(abc[2].x, abc[2].y));
}

float TriangleArea3D(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // The cross product's length is the area of the parallelogram on the two sides, twice the
    // triangle.
    return Magnitude(Cross(b - a, c - a)) * 0.5f;
}

float CalculateProjectedBoxArea2D(const Vector3f* corners)
{
    // Each row goes round the rim of its face. In plain numeric order 0, 1, 2, 3 the outline would
    // cross itself and the halves would cancel.
    static const int kFaces[6][4] = {{0, 1, 3, 2}, {2, 3, 7, 6}, {4, 5, 7, 6},
                                     {0, 1, 5, 4}, {1, 5, 7, 3}, {0, 4, 6, 2}};
    float total = 0.0f;
    for (const int* face : kFaces)
    {
        float sum = 0.0f;
        for (int i = 0; i < 4; ++i)
        {
            const Vector3f& from = corners[face[i]];
            const Vector3f& to = corners[face[(i + 1) & 3]];
            sum += (from.x - to.x) * (from.y + to.y);
        }
        // The faces wind in different directions, so the sign is dropped per face; otherwise
        // opposite faces could cancel. Near and far sides both count: an axis-aligned unit box
        // gives 2, not 1.
        total += std::fabs(sum) * 0.5f;
    }
    return total;
}

namespace
{
// Divides by a term linear in the point's distance from the origin, not in its z, so points must
// be relative to the viewer. The planes must differ and the angle must not be 0. With 90 degrees,
// planes 1 and 3 and scale 2, a = 3 and b = 2, and a point at distance 1 is scaled by 1 / (3 + 2)
// = 0.2.
void ProjectRadialFrustum(Vector3f* points, int count, float angleDegrees, float nearPlane, float farPlane,
                          float scale)
{
    const double halfAngle = (double)angleDegrees * 0.5 * 3.14159265358979323846 / 180.0;
    const double cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    const double depth = (double)farPlane - (double)nearPlane;
    const double a = 2.0 * nearPlane * farPlane / depth;
    const double b = ((double)farPlane + nearPlane) / depth;
    for (int i = 0; i < count; ++i)
    {
        // Taken before x and y are overwritten, since the distance depends on both.
        const double factor = cotangent * scale * 0.5 / (a + b * (double)Magnitude(points[i]));
        points[i].x = (float)(points[i].x * factor);
        points[i].y = (float)(points[i].y * factor);
    }
}

// The same projection from ready-made coefficients. Here `a` multiplies the distance and `b` is
// the constant, the reverse of the locals above: a = 2, b = 3, c = 1 gives the same 0.2 at
// distance 1.
void ProjectRadialFrustum2(Vector3f* points, int count, float a, float b, float c)
{
    for (int i = 0; i < count; ++i)
    {
        const float factor = c / (b + a * Magnitude(points[i]));
        points[i].x *= factor;
        points[i].y *= factor;
    }
}
}

float CalculateBoxAreaRadialFrustum(Vector3f* corners, float angleDegrees, float nearPlane, float farPlane, float scale)
{
    ProjectRadialFrustum(corners, 8, angleDegrees, nearPlane, farPlane, scale);
    return CalculateProjectedBoxArea2D(corners);
}

float CalculateBoxAreaRadialFrustum2(Vector3f* corners, float a, float b, float c)
{
    ProjectRadialFrustum2(corners, 8, a, b, c);
    return CalculateProjectedBoxArea2D(corners);
}

float CalculateTriangleAreaRadialFrustum(Vector3f* triangle, float angleDegrees, float nearPlane, float farPlane,
                                         float scale)
{
    ProjectRadialFrustum(triangle, 3, angleDegrees, nearPlane, farPlane, scale);
    return std::fabs(SignedTriangleArea2D(triangle));
}

float CalculateTriangleAreaRadialFrustum2(Vector3f* triangle, float a, float b, float c)
{
    ProjectRadialFrustum2(triangle, 3, a, b, c);
    return std::fabs(SignedTriangleArea2D(triangle));
}

float CalculateTriangleAreaRotationless(const Vector3f* triangle, float angleDegrees, float a, float b,
                                        const Vector3f& viewer)
{
    const Vector3f& p0 = triangle[0];
    const Vector3f& p1 = triangle[1];
    const Vector3f& p2 = triangle[2];
    const Vector3f normal = Normalize(Cross(p0 - p1, p1 - p2));
    // Twice the triangle's area; the return line halves it.
    const float area = Magnitude(Cross(p1 - p0, p2 - p0));
    const Vector3f toViewer = viewer - (p0 + p1 + p2) / 3.0f;
    const float length = Magnitude(toViewer);
    const float s = std::sin(angleDegrees * 0.5f * 3.14159265f / 180.0f);
    // The dot product is 1 for a triangle facing the viewer and 0 for one seen edge-on. Its
    // absolute value makes both sides of the triangle count alike.
    return area * 0.5f * s * a * b * s * std::fabs(Dot(normal, toViewer / length)) / length;
}

// `out` must not overlap `in`: an inserted crossing can put the writes ahead of the reads.
int ClipPolygonAgainstPlane(int count, const Vector3f* in, const Plane& plane, signed char* sides, Vector3f* out)
{
    if (count <= 0)
        return 0;
    const float kOnPlane = 0.001f;
    bool anyBehind = false;
    bool anyFront = false;
    for (int i = 0; i < count; ++i)
    {
        const float d = plane.GetDistanceToPoint(in[i]);
        sides[i] = d > kOnPlane ? 1 : (d < -kOnPlane ? -1 : 0);
        anyBehind |= sides[i] < 0;
        anyFront |= sides[i] > 0;
    }
    // Tested before `anyFront`, so a polygon lying wholly in the plane is kept, not dropped.
    if (!anyBehind)
    {
        std::copy(in, in + count, out);
        return count;
    }
    if (!anyFront)
        return 0;

    // Crossings only join a vertex in front to one behind, so the divisor is never near zero.
    auto crossing = [&](int prev, int cur) {
        const float dCur = plane.GetDistanceToPoint(in[cur]);
        const float dPrev = plane.GetDistanceToPoint(in[prev]);
        // Steps back from `cur` by its share of the distance: with dPrev = -1 and dCur = 3 that is
        // three quarters of the way to `prev`.
        return in[cur] - (in[cur] - in[prev]) * (dCur / (dCur - dPrev));
    };
    int written = 0;
    // Starting from the last vertex makes the closing edge the first one clipped.
    int prev = count - 1;
    for (int cur = 0; cur < count; prev = cur, ++cur)
    {
        // A vertex on the plane is copied as it is and gets no crossing beside it, which would
        // nearly duplicate it. For a triangle with sides 1, 1, -1 the loop writes a crossing, both
        // front vertices and another crossing: four in all.
        if (sides[cur] != -1)
        {
            if (sides[cur] == 1 && sides[prev] == -1)
                out[written++] = crossing(prev, cur);
            out[written++] = in[cur];
        }
        else if (sides[prev] == 1)
            out[written++] = crossing(prev, cur);
    }
    return written;
}

void Polygon2D::GenerateFrom(Sprite* sprite, const Vector2f& offset, float detail, unsigned char alphaTolerance, bool holeDetection)
{
    m_Paths.clear();
    if (sprite == nullptr)
        return;
    // The explicit 0 turns extrusion off; a negative value would bring in the sprite's own
    // setting.
    sprite->GenerateOutline(detail, alphaTolerance, holeDetection, m_Paths, 0);
    if (offset.x == 0.0f && offset.y == 0.0f)
        return;
    for (Path& path : m_Paths)
        for (size_t i = 0; i < path.size(); ++i)
            path[i] = path[i] + offset;
}
