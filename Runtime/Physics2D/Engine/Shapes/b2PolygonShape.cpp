/*
 * Builds convex polygons and answers point, ray, bounds and mass queries about them. Set welds and
 * wraps loose points into a counter-clockwise hull, while the SetAsBox overloads write four
 * corners directly. Either way each edge ends up with an outward unit normal, which lets TestPoint
 * and RayCast treat the polygon as an intersection of half planes. A newly constructed polygon has
 * no vertices, so one of the setters must run before bounds or mass are requested.
 */
#include "Runtime/Physics2D/Engine/Shapes/b2PolygonShape.h"

#include "Runtime/Physics2D/Engine/Common/b2BlockAllocator.h"

#include <new>

namespace
{
// The centroid of a counter-clockwise polygon, its triangles fanned from the mean of the vertices.
b2Vec2 PolygonCentroid(const b2Vec2* vs, int32_t count)
{
    // The mean of a convex polygon's vertices lies within it, so no fanned triangle has negative
    // area.
    b2Vec2 reference(0.0f, 0.0f);
    for (int32_t i = 0; i < count; ++i)
        reference += vs[i];
    reference *= 1.0f / static_cast<float>(count);

    b2Vec2 c(0.0f, 0.0f);
    float area = 0.0f;
    const float inv3 = 1.0f / 3.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const b2Vec2 p2 = vs[i];
        const b2Vec2 p3 = i + 1 < count ? vs[i + 1] : vs[0];
        const b2Vec2 e1 = p2 - reference;
        const b2Vec2 e2 = p3 - reference;
        const float triangleArea = 0.5f * b2Cross(e1, e2);
        area += triangleArea;
        // Each triangle's centroid, the mean of its three corners, counts in proportion to its
        // area.
        c += triangleArea * inv3 * (reference + p2 + p3);
    }
    // A degenerate hull has no area; its centroid is then the mean of its vertices.
    if (area > b2_epsilon)
        c *= 1.0f / area;
    else
        c = reference;
    return c;
}
} // namespace

b2PolygonShape::b2PolygonShape()
{
    m_type = e_polygon;
    m_radius = b2_polygonRadius;
    m_count = 0;
    m_centroid.SetZero();
}

b2Shape* b2PolygonShape::Clone(b2BlockAllocator* allocator) const
{
    void* memory = allocator->Allocate(sizeof(b2PolygonShape));
    return new (memory) b2PolygonShape(*this);
}

// The arguments are half sizes: SetAsBox(1, 2) makes a box 2 wide and 4 tall. Corners run
// counter-clockwise from the lower left, and the normals follow the same order.
void b2PolygonShape::SetAsBox(float hx, float hy)
{
    m_count = 4;
    m_vertices[0].Set(-hx, -hy);
    m_vertices[1].Set(hx, -hy);
    m_vertices[2].Set(hx, hy);
    m_vertices[3].Set(-hx, hy);
    m_normals[0].Set(0.0f, -1.0f);
    m_normals[1].Set(1.0f, 0.0f);
    m_normals[2].Set(0.0f, 1.0f);
    m_normals[3].Set(-1.0f, 0.0f);
    m_centroid.SetZero();
}

void b2PolygonShape::SetAsBox(float hx, float hy, const b2Vec2& center, float angle)
{
    SetAsBox(hx, hy);
    m_centroid = center;
    b2Transform xf;
    xf.p = center;
    xf.q.Set(angle);
    for (int32_t i = 0; i < m_count; ++i)
    {
        m_vertices[i] = b2Mul(xf, m_vertices[i]);
        // Normals are directions, so they take the rotation but not the translation.
        m_normals[i] = b2Mul(xf.q, m_normals[i]);
    }
}

void b2PolygonShape::Set(const b2Vec2* points, int32_t count)
{
    if (points == nullptr || count < 3)
    {
        SetAsBox(1.0f, 1.0f);
        return;
    }
    // The arrays below have a fixed size, so further points are ignored.
    const int32_t n = b2Min(count, b2_maxPolygonVertices);

    // Weld points closer than half the linear slop.
    b2Vec2 ps[b2_maxPolygonVertices];
    int32_t tempCount = 0;
    const float weldDistanceSquared = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
    for (int32_t i = 0; i < n; ++i)
    {
        const b2Vec2 v = points[i];
        bool unique = true;
        for (int32_t j = 0; j < tempCount; ++j)
        {
            // The earlier point of a close pair stays, so input order decides which one survives.
            if (b2DistanceSquared(v, ps[j]) < weldDistanceSquared)
            {
                unique = false;
                break;
            }
        }
        if (unique)
            ps[tempCount++] = v;
    }
    // Distinctness matters, not the input count: four points forming two coincident pairs leave
    // only two and end here.
    if (tempCount < 3)
    {
        SetAsBox(1.0f, 1.0f);
        return;
    }

    // Gift wrapping from the rightmost (then lowest) point.
    int32_t start = 0;
    // An extreme point is sure to be a hull corner, so the walk can start from it and recognise it
    // on return.
    float x0 = ps[0].x;
    for (int32_t i = 1; i < tempCount; ++i)
    {
        const float x = ps[i].x;
        if (x > x0 || (x == x0 && ps[i].y < ps[start].y))
        {
            start = i;
            x0 = x;
        }
    }

    int32_t hull[b2_maxPolygonVertices];
    int32_t m = 0;
    int32_t ih = start;
    for (;;)
    {
        hull[m] = ih;
        int32_t ie = 0;
        for (int32_t j = 1; j < tempCount; ++j)
        {
            // The candidate starts as point 0, which may be the current corner itself; r would
            // then be zero and every cross product with it useless.
            if (ie == ih)
            {
                ie = j;
                continue;
            }
            const b2Vec2 r = ps[ie] - ps[hull[m]];
            const b2Vec2 v = ps[j] - ps[hull[m]];
            const float c = b2Cross(r, v);
            // A negative cross product puts j clockwise of the candidate: with r = (0, 1) and v =
            // (1, 0) it is -1, so j takes over. The final candidate has all other points on its
            // left, which makes the hull counter-clockwise.
            if (c < 0.0f)
                ie = j;
            // Among points in one direction the farthest wins, so points in the middle of an edge
            // drop out of the hull.
            if (c == 0.0f && v.LengthSquared() > r.LengthSquared())
                ie = j;
        }
        ++m;
        ih = ie;
        // A hull can visit each point at most once; the bound also ends a walk that NaN points would
        // keep from closing.
        if (ie == start || m == tempCount)
            break;
    }

    // All points on one line: no area to wrap.
    if (m < 3)
    {
        SetAsBox(1.0f, 1.0f);
        return;
    }

    m_count = m;
    for (int32_t i = 0; i < m; ++i)
        m_vertices[i] = ps[hull[i]];
    for (int32_t i = 0; i < m; ++i)
    {
        const int32_t i2 = i + 1 < m ? i + 1 : 0;
        const b2Vec2 edge = m_vertices[i2] - m_vertices[i];
        // Turns the edge a quarter turn clockwise, which is outward for this winding: a bottom
        // edge (2, 0) gives (0, -2), normalised to (0, -1). Welding has already ruled out edges of
        // zero length.
        m_normals[i] = b2Cross(edge, 1.0f);
        m_normals[i].Normalize();
    }
    m_centroid = PolygonCentroid(m_vertices, m);
}

bool b2PolygonShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    // Moving the one point into the shape's frame saves transforming every vertex and normal.
    const b2Vec2 pLocal = b2MulT(xf.q, p - xf.p);
    for (int32_t i = 0; i < m_count; ++i)
    {
        // Being outside a single edge is enough to reject; a point exactly on an edge passes.
        if (b2Dot(m_normals[i], pLocal - m_vertices[i]) > 0.0f)
            return false;
    }
    return true;
}

bool b2PolygonShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                             int32_t /*childIndex*/) const
{
    const b2Vec2 p1 = b2MulT(xf.q, input.p1 - xf.p);
    const b2Vec2 p2 = b2MulT(xf.q, input.p2 - xf.p);
    const b2Vec2 d = p2 - p1;

    // The interval [lower, upper] is the part of the ray still inside every half plane seen so
    // far; index remembers the edge that last raised lower.
    float lower = 0.0f;
    float upper = input.maxFraction;
    int32_t index = -1;
    for (int32_t i = 0; i < m_count; ++i)
    {
        const float numerator = b2Dot(m_normals[i], m_vertices[i] - p1);
        const float denominator = b2Dot(m_normals[i], d);
        // A ray parallel to the edge never crosses it, so starting outside settles the miss.
        if (denominator == 0.0f)
        {
            if (numerator < 0.0f)
                return false;
        }
        else if (denominator < 0.0f && numerator < lower * denominator)
        {
            // Entering this edge's half plane.
            lower = numerator / denominator;
            index = i;
        }
        else if (denominator > 0.0f && numerator < upper * denominator)
        {
            upper = numerator / denominator;
        }
        // The ray leaves one half plane before it enters another, so nothing of it lies inside.
        if (upper < lower)
            return false;
    }
    // No entering edge was recorded when the ray starts inside, and that is reported as no hit.
    if (index >= 0)
    {
        output->fraction = lower;
        output->normal = b2Mul(xf.q, m_normals[index]);
        return true;
    }
    return false;
}

void b2PolygonShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t /*childIndex*/, bool includeRadius) const
{
    // Seeding from vertex 0 requires at least one vertex.
    b2Vec2 lower = b2Mul(xf, m_vertices[0]);
    b2Vec2 upper = lower;
    for (int32_t i = 1; i < m_count; ++i)
    {
        const b2Vec2 v = b2Mul(xf, m_vertices[i]);
        lower = b2Min(lower, v);
        upper = b2Max(upper, v);
    }
    const float radius = includeRadius ? m_radius : 0.0f;
    const b2Vec2 r(radius, radius);
    aabb->lowerBound = lower - r;
    aabb->upperBound = upper + r;
}

void b2PolygonShape::ComputeMass(b2MassData* massData, float density) const
{
    b2Vec2 s(0.0f, 0.0f);
    for (int32_t i = 0; i < m_count; ++i)
        s += m_vertices[i];
    // Working relative to the vertex mean keeps the terms small when the polygon lies far from its
    // origin. The division requires a non-empty polygon.
    s *= 1.0f / static_cast<float>(m_count);

    b2Vec2 center(0.0f, 0.0f);
    float area = 0.0f;
    float I = 0.0f;
    const float inv3 = 1.0f / 3.0f;
    for (int32_t i = 0; i < m_count; ++i)
    {
        const b2Vec2 e1 = m_vertices[i] - s;
        const b2Vec2 e2 = i + 1 < m_count ? m_vertices[i + 1] - s : m_vertices[0] - s;
        const float D = b2Cross(e1, e2);
        const float triangleArea = 0.5f * D;
        area += triangleArea;
        center += triangleArea * inv3 * (e1 + e2);
        const float intx2 = e1.x * e1.x + e2.x * e1.x + e2.x * e2.x;
        const float inty2 = e1.y * e1.y + e2.y * e1.y + e2.y * e2.y;
        // A triangle with one corner at s has the second moment D / 12 times these sums, and 0.25
        // * inv3 is that 1 / 12.
        I += (0.25f * inv3 * D) * (intx2 + inty2);
    }

    massData->mass = density * area;
    // A polygon without area keeps its reference point as centre.
    if (area > b2_epsilon)
        center *= 1.0f / area;
    else
        center.SetZero();
    massData->center = center + s;
    massData->I = density * I;
    // Moves the inertia from s to the shape origin by way of the centroid. A 2 x 2 box of density
    // 1 centred at (3, 0) has mass 4 and about 2.667 around s; adding 4 * 9 gives about 38.667.
    massData->I += massData->mass * (b2Dot(massData->center, massData->center) - b2Dot(center, center));
    massData->area = area;
}

// Tests each edge against every other vertex. One to the right of an edge means a dent or
// clockwise order, while collinear vertices pass because their cross product is zero.
bool b2PolygonShape::Validate() const
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        const int32_t i1 = i;
        const int32_t i2 = i < m_count - 1 ? i1 + 1 : 0;
        const b2Vec2 p = m_vertices[i1];
        const b2Vec2 e = m_vertices[i2] - p;
        for (int32_t j = 0; j < m_count; ++j)
        {
            if (j == i1 || j == i2)
                continue;
            const b2Vec2 v = m_vertices[j] - p;
            if (b2Cross(e, v) < 0.0f)
                return false;
        }
    }
    return true;
}
