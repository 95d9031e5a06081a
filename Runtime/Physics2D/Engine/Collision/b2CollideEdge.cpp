/*
 * Builds contact manifolds for an edge against a circle or a polygon, working in the edge's frame.
 * The circle case sorts the centre into the region of either end or of the face and yields at most
 * one point. The polygon case picks a side of the edge, compares the separation along the edge
 * normal with those along the polygon's normals, and clips the incident segment against the better
 * face, giving up to two points. Ghost vertices suppress contacts that belong to a neighbouring
 * edge. A pointCount of 0 means no contact.
 */
#include "Runtime/Physics2D/Engine/Collision/b2Collision.h"
#include "Runtime/Physics2D/Engine/Shapes/b2CircleShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2EdgeShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2PolygonShape.h"

void b2CollideEdgeAndCircle(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
                            const b2CircleShape* circleB, const b2Transform& xfB)
{
    manifold->pointCount = 0;

    // The circle's centre in the edge's frame.
    const b2Vec2 Q = b2MulT(xfA, b2Mul(xfB, circleB->m_p));
    const b2Vec2 A = edgeA->m_vertex1;
    const b2Vec2 B = edgeA->m_vertex2;
    const b2Vec2 e = B - A;
    // u and v place the centre along the edge, and their sum equals dot(e, e). With A (0, 0), B
    // (4, 0) and Q (1, 0.3), u is 12 and v is 4, so the face region applies; v <= 0 means before A
    // and u <= 0 beyond B.
    const float u = b2Dot(e, B - Q);
    const float v = b2Dot(e, Q - A);
    const float radius = edgeA->m_radius + circleB->m_radius;

    b2ContactFeature cf;
    cf.indexB = 0;
    cf.typeB = b2ContactFeature::e_vertex;

    // The region of vertex1.
    if (v <= 0.0f)
    {
        const b2Vec2 d = Q - A;
        if (b2Dot(d, d) > radius * radius)
            return;
        // With a neighbour before it, a centre in that edge's region belongs to that edge.
        if (edgeA->m_hasVertex0)
        {
            const b2Vec2 e1 = A - edgeA->m_vertex0;
            // With vertex0 (-2, 0), A (0, 0) and Q (-0.1, 0.2) the product is 0.2, so the flat
            // neighbour takes the contact and no corner normal arises at the joint.
            if (b2Dot(e1, A - Q) > 0.0f)
                return;
        }
        cf.indexA = 0;
        cf.typeA = b2ContactFeature::e_vertex;
        manifold->pointCount = 1;
        manifold->type = b2Manifold::e_circles;
        manifold->localNormal.SetZero();
        manifold->localPoint = A;
        manifold->points[0].id.key = 0;
        manifold->points[0].id.cf = cf;
        manifold->points[0].localPoint = circleB->m_p;
        return;
    }

    // The region of vertex2.
    if (u <= 0.0f)
    {
        const b2Vec2 d = Q - B;
        if (b2Dot(d, d) > radius * radius)
            return;
        if (edgeA->m_hasVertex3)
        {
            const b2Vec2 e2 = edgeA->m_vertex3 - B;
            if (b2Dot(e2, Q - B) > 0.0f)
                return;
        }
        cf.indexA = 1;
        cf.typeA = b2ContactFeature::e_vertex;
        manifold->pointCount = 1;
        manifold->type = b2Manifold::e_circles;
        manifold->localNormal.SetZero();
        manifold->localPoint = B;
        manifold->points[0].id.key = 0;
        manifold->points[0].id.cf = cf;
        manifold->points[0].localPoint = circleB->m_p;
        return;
    }

    // The face.
    const float den = b2Dot(e, e);
    if (den <= 0.0f)
        return;
    // The closest point on the edge, weighted by u and v over their sum: the numbers above give
    // (12 * A + 4 * B) / 16 = (1, 0).
    const b2Vec2 P = (1.0f / den) * (u * A + v * B);
    const b2Vec2 d = Q - P;
    if (b2Dot(d, d) > radius * radius)
        return;
    // Both sides of the edge collide here, so the normal is turned towards the centre.
    b2Vec2 n(-e.y, e.x);
    if (b2Dot(n, Q - A) < 0.0f)
        n.Set(-n.x, -n.y);
    n.Normalize();

    cf.indexA = 0;
    cf.typeA = b2ContactFeature::e_face;
    manifold->pointCount = 1;
    manifold->type = b2Manifold::e_faceA;
    manifold->localNormal = n;
    manifold->localPoint = A;
    manifold->points[0].id.key = 0;
    manifold->points[0].id.cf = cf;
    manifold->points[0].localPoint = circleB->m_p;
}

namespace
{
// Result of one axis test: the separation, positive for a gap and negative for overlap, and the
// face it came from. e_unknown means no polygon normal was admissible.
struct EdgePolygonAxis
{
    enum Type
    {
        e_unknown,
        e_edgeA,
        e_edgeB
    };

    Type type;
    int32_t index;
    float separation;
};

// The face to clip against. Each side plane passes through one end of the face with its normal
// pointing away from it, so points with dot(sideNormal, p) <= sideOffset are kept.
struct EdgePolygonReferenceFace
{
    int32_t i1, i2;
    b2Vec2 v1, v2;
    b2Vec2 normal;
    b2Vec2 sideNormal1;
    float sideOffset1;
    b2Vec2 sideNormal2;
    float sideOffset2;
};

// An edge (with its ghost neighbours) against a polygon, in the edge's frame.
class EdgePolygonCollider
{
public:
    void Collide(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
                 const b2PolygonShape* polygonB, const b2Transform& xfB);

private:
    void ChooseSideAndLimits(float offset0, float offset1, float offset2, bool convex1, bool convex2);
    EdgePolygonAxis ComputeEdgeSeparation() const;
    EdgePolygonAxis ComputePolygonSeparation() const;

    b2Vec2 m_vertices[b2_maxPolygonVertices];
    b2Vec2 m_normals[b2_maxPolygonVertices];
    int32_t m_count;

    b2Transform m_xf;
    b2Vec2 m_centroidB;
    b2Vec2 m_v0, m_v1, m_v2, m_v3;
    b2Vec2 m_normal0, m_normal1, m_normal2;
    b2Vec2 m_normal;
    b2Vec2 m_lowerLimit, m_upperLimit;
    float m_radius;
    bool m_hasVertex0, m_hasVertex3;
    bool m_front;
};

// Which side of the edge the polygon is on, the collision normal and the range of admissible normals,
// from the ghost neighbours, their convexity and the centroid's offsets.
void EdgePolygonCollider::ChooseSideAndLimits(float offset0, float offset1, float offset2, bool convex1, bool convex2)
{
    const bool o0 = offset0 >= 0.0f;
    const bool o1 = offset1 >= 0.0f;
    const bool o2 = offset2 >= 0.0f;
    const b2Vec2 N0 = m_normal0, N1 = m_normal1, N2 = m_normal2;

    // Takes the limits in the order front lower, front upper, back lower, back upper.
    auto choose = [&](bool front, const b2Vec2& fl, const b2Vec2& fu, const b2Vec2& bl, const b2Vec2& bu) {
        m_front = front;
        m_normal = front ? N1 : -N1;
        m_lowerLimit = front ? fl : bl;
        m_upperLimit = front ? fu : bu;
    };

    if (m_hasVertex0 && m_hasVertex3)
    {
        // A chain bulging towards the front has the polygon in front if it is ahead of any of the
        // three lines; a hollow one needs all three. On the front, a convex corner opens the limit
        // to the neighbour's normal and a hollow one closes it to N1; on the back the roles are
        // reversed.
        if (convex1 && convex2)
            choose(o0 || o1 || o2, N0, N2, -N1, -N1);
        else if (convex1)
            choose(o0 || (o1 && o2), N0, N1, -N2, -N1);
        else if (convex2)
            choose(o2 || (o0 && o1), N1, N2, -N1, -N0);
        else
            choose(o0 && o1 && o2, N1, N1, -N2, -N0);
    }
    else if (m_hasVertex0)
    {
        // On the end without a neighbour the limit is the opposite of m_normal, which rejects
        // nothing. An isolated edge, in the last branch, has both limits that way.
        if (convex1)
            choose(o0 || o1, N0, -N1, N1, -N1);
        else
            choose(o0 && o1, N1, -N1, N1, -N0);
    }
    else if (m_hasVertex3)
    {
        if (convex2)
            choose(o1 || o2, -N1, N2, -N1, N1);
        else
            choose(o1 && o2, -N1, N1, -N2, N1);
    }
    else
    {
        choose(o1, -N1, -N1, N1, N1);
    }
}

EdgePolygonAxis EdgePolygonCollider::ComputeEdgeSeparation() const
{
    EdgePolygonAxis axis;
    axis.type = EdgePolygonAxis::e_edgeA;
    axis.index = m_front ? 0 : 1;
    axis.separation = b2_maxFloat;
    // The vertex lowest along m_normal decides. With m_normal (0, -1), m_v1 (0, 0) and vertices at
    // y -0.2 and -1.2 the result is 0.2, a gap.
    for (int32_t i = 0; i < m_count; ++i)
    {
        const float s = b2Dot(m_normal, m_vertices[i] - m_v1);
        if (s < axis.separation)
            axis.separation = s;
    }
    return axis;
}

EdgePolygonAxis EdgePolygonCollider::ComputePolygonSeparation() const
{
    EdgePolygonAxis axis;
    axis.type = EdgePolygonAxis::e_unknown;
    axis.index = -1;
    axis.separation = -b2_maxFloat;

    const b2Vec2 perp(-m_normal.y, m_normal.x);
    for (int32_t i = 0; i < m_count; ++i)
    {
        // Reversed to run from the edge towards the polygon, like m_normal. s is the signed
        // distance to face i of the edge end lying deeper, so when it exceeds the radius the whole
        // edge is outside.
        const b2Vec2 n = -m_normals[i];
        const float s1 = b2Dot(n, m_vertices[i] - m_v1);
        const float s2 = b2Dot(n, m_vertices[i] - m_v2);
        const float s = b2Min(s1, s2);
        // Tested before the range check: a gap along a normal that belongs to a neighbour still
        // proves the shapes apart.
        if (s > m_radius)
        {
            // A separating axis: no contact.
            axis.type = EdgePolygonAxis::e_edgeB;
            axis.index = i;
            axis.separation = s;
            return axis;
        }

        // Normals outside the admissible range (beyond the angular slop) belong to the neighbours.
        if (b2Dot(n, perp) >= 0.0f)
        {
            if (b2Dot(n - m_upperLimit, m_normal) < -b2_angularSlop)
                continue;
        }
        else
        {
            // With m_normal (0, -1) and lower limit (-0.707, -0.707), n (-0.5, -0.866) gives 0.159
            // and passes, while n (-0.9, -0.436) gives -0.271 and is skipped.
            if (b2Dot(n - m_lowerLimit, m_normal) < -b2_angularSlop)
                continue;
        }

        if (s > axis.separation)
        {
            axis.type = EdgePolygonAxis::e_edgeB;
            axis.index = i;
            axis.separation = s;
        }
    }
    return axis;
}

void EdgePolygonCollider::Collide(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
                                  const b2PolygonShape* polygonB, const b2Transform& xfB)
{
    m_xf = b2MulT(xfA, xfB);
    m_centroidB = b2Mul(m_xf, polygonB->m_centroid);

    m_v0 = edgeA->m_vertex0;
    m_v1 = edgeA->m_vertex1;
    m_v2 = edgeA->m_vertex2;
    m_v3 = edgeA->m_vertex3;
    m_hasVertex0 = edgeA->m_hasVertex0;
    m_hasVertex3 = edgeA->m_hasVertex3;

    b2Vec2 edge1 = m_v2 - m_v1;
    edge1.Normalize();
    // The edge direction turned clockwise: from (0, 0) to (1, 0) the normal is (0, -1), so the
    // front is on the right of the edge.
    m_normal1.Set(edge1.y, -edge1.x);
    const float offset1 = b2Dot(m_normal1, m_centroidB - m_v1);
    float offset0 = 0.0f, offset2 = 0.0f;
    bool convex1 = false, convex2 = false;
    m_normal0.SetZero();
    m_normal2.SetZero();

    if (m_hasVertex0)
    {
        b2Vec2 edge0 = m_v1 - m_v0;
        edge0.Normalize();
        m_normal0.Set(edge0.y, -edge0.x);
        // A left turn at vertex1 is convex as seen from the front. A straight continuation counts
        // as convex here but not at vertex2, where the test is strict.
        convex1 = b2Cross(edge0, edge1) >= 0.0f;
        offset0 = b2Dot(m_normal0, m_centroidB - m_v0);
    }
    if (m_hasVertex3)
    {
        b2Vec2 edge2 = m_v3 - m_v2;
        edge2.Normalize();
        m_normal2.Set(edge2.y, -edge2.x);
        convex2 = b2Cross(edge1, edge2) > 0.0f;
        offset2 = b2Dot(m_normal2, m_centroidB - m_v2);
    }
    // Must run before both separation tests, which read m_normal, m_front and the limits it sets.
    ChooseSideAndLimits(offset0, offset1, offset2, convex1, convex2);

    // The polygon in the edge's frame.
    m_count = polygonB->m_count;
    for (int32_t i = 0; i < polygonB->m_count; ++i)
    {
        m_vertices[i] = b2Mul(m_xf, polygonB->m_vertices[i]);
        m_normals[i] = b2Mul(m_xf.q, polygonB->m_normals[i]);
    }
    // Both shapes carry a skin of b2_polygonRadius, so gaps up to twice that still count as
    // contact.
    m_radius = 2.0f * b2_polygonRadius;

    // Zeroed before the first early return, so the exits below leave an empty manifold.
    manifold->pointCount = 0;

    const EdgePolygonAxis edgeAxis = ComputeEdgeSeparation();
    if (edgeAxis.type == EdgePolygonAxis::e_unknown || edgeAxis.separation > m_radius)
        return;
    const EdgePolygonAxis polygonAxis = ComputePolygonSeparation();
    if (polygonAxis.type != EdgePolygonAxis::e_unknown && polygonAxis.separation > m_radius)
        return;

    // The edge axis unless the polygon's is clearly better.
    const float kRelativeTolerance = 0.98f;
    // For an edge separation of -0.010 the threshold is -0.0088: a polygon face at -0.009 loses
    // and one at -0.008 wins. The bias keeps near ties from switching the manifold type from step
    // to step.
    const float kAbsoluteTolerance = 0.001f;
    EdgePolygonAxis primaryAxis;
    if (polygonAxis.type == EdgePolygonAxis::e_unknown)
        primaryAxis = edgeAxis;
    else if (polygonAxis.separation > kRelativeTolerance * edgeAxis.separation + kAbsoluteTolerance)
        primaryAxis = polygonAxis;
    else
        primaryAxis = edgeAxis;

    b2ClipVertex ie[2];
    EdgePolygonReferenceFace rf;
    if (primaryAxis.type == EdgePolygonAxis::e_edgeA)
    {
        manifold->type = b2Manifold::e_faceA;

        // The polygon face most anti-parallel to the collision normal.
        int32_t bestIndex = 0;
        float bestValue = b2Dot(m_normal, m_normals[0]);
        for (int32_t i = 1; i < m_count; ++i)
        {
            const float value = b2Dot(m_normal, m_normals[i]);
            if (value < bestValue)
            {
                bestValue = value;
                bestIndex = i;
            }
        }
        const int32_t i1 = bestIndex;
        const int32_t i2 = i1 + 1 < m_count ? i1 + 1 : 0;
        ie[0].v = m_vertices[i1];
        ie[0].id.cf.indexA = 0;
        ie[0].id.cf.indexB = static_cast<uint8_t>(i1);
        ie[0].id.cf.typeA = b2ContactFeature::e_face;
        ie[0].id.cf.typeB = b2ContactFeature::e_vertex;
        ie[1].v = m_vertices[i2];
        ie[1].id.cf.indexA = 0;
        ie[1].id.cf.indexB = static_cast<uint8_t>(i2);
        ie[1].id.cf.typeA = b2ContactFeature::e_face;
        ie[1].id.cf.typeB = b2ContactFeature::e_vertex;

        if (m_front)
        {
            rf.i1 = 0;
            rf.i2 = 1;
            rf.v1 = m_v1;
            rf.v2 = m_v2;
            rf.normal = m_normal1;
        }
        else
        {
            // The ends are swapped on the back so that the side normals, derived from rf.normal
            // below, still point outwards at rf.v1 and rf.v2.
            rf.i1 = 1;
            rf.i2 = 0;
            rf.v1 = m_v2;
            rf.v2 = m_v1;
            rf.normal = -m_normal1;
        }
    }
    else
    {
        manifold->type = b2Manifold::e_faceB;
        ie[0].v = m_v1;
        ie[0].id.cf.indexA = 0;
        ie[0].id.cf.indexB = static_cast<uint8_t>(primaryAxis.index);
        ie[0].id.cf.typeA = b2ContactFeature::e_vertex;
        ie[0].id.cf.typeB = b2ContactFeature::e_face;
        ie[1].v = m_v2;
        ie[1].id.cf.indexA = 0;
        ie[1].id.cf.indexB = static_cast<uint8_t>(primaryAxis.index);
        ie[1].id.cf.typeA = b2ContactFeature::e_vertex;
        ie[1].id.cf.typeB = b2ContactFeature::e_face;

        rf.i1 = primaryAxis.index;
        rf.i2 = rf.i1 + 1 < m_count ? rf.i1 + 1 : 0;
        rf.v1 = m_vertices[rf.i1];
        rf.v2 = m_vertices[rf.i2];
        rf.normal = m_normals[rf.i1];
    }

    // With normal (0, -1), v1 (0, 0) and v2 (1, 0), the planes are (-1, 0) with offset 0 and (1,
    // 0) with offset 1, keeping x between 0 and 1.
    rf.sideNormal1.Set(rf.normal.y, -rf.normal.x);
    rf.sideNormal2 = -rf.sideNormal1;
    rf.sideOffset1 = b2Dot(rf.sideNormal1, rf.v1);
    rf.sideOffset2 = b2Dot(rf.sideNormal2, rf.v2);

    b2ClipVertex clipPoints1[2];
    b2ClipVertex clipPoints2[2];
    // Fewer than two points left means the incident segment lies outside that side plane. The
    // second pass works on the output of the first.
    if (b2ClipSegmentToLine(clipPoints1, ie, rf.sideNormal1, rf.sideOffset1, rf.i1) < b2_maxManifoldPoints)
        return;
    if (b2ClipSegmentToLine(clipPoints2, clipPoints1, rf.sideNormal2, rf.sideOffset2, rf.i2) < b2_maxManifoldPoints)
        return;

    if (primaryAxis.type == EdgePolygonAxis::e_edgeA)
    {
        manifold->localNormal = rf.normal;
        manifold->localPoint = rf.v1;
    }
    else
    {
        // A face B manifold keeps its plane in the polygon's own frame, so the untransformed
        // normal and vertex are used.
        manifold->localNormal = polygonB->m_normals[rf.i1];
        manifold->localPoint = polygonB->m_vertices[rf.i1];
    }

    int32_t pointCount = 0;
    for (int32_t i = 0; i < b2_maxManifoldPoints; ++i)
    {
        const float separation = b2Dot(rf.normal, clipPoints2[i].v - rf.v1);
        // Clipped points beyond the skin are dropped and the others packed from points[0], so the
        // final count can be 0, 1 or 2.
        if (separation > m_radius)
            continue;
        b2ManifoldPoint* cp = manifold->points + pointCount;
        if (primaryAxis.type == EdgePolygonAxis::e_edgeA)
        {
            cp->localPoint = b2MulT(m_xf, clipPoints2[i].v);
            cp->id = clipPoints2[i].id;
        }
        else
        {
            // Kept in the edge's frame; the feature's halves exchanged.
            cp->localPoint = clipPoints2[i].v;
            cp->id.cf.typeA = clipPoints2[i].id.cf.typeB;
            cp->id.cf.typeB = clipPoints2[i].id.cf.typeA;
            cp->id.cf.indexA = clipPoints2[i].id.cf.indexB;
            cp->id.cf.indexB = clipPoints2[i].id.cf.indexA;
        }
        ++pointCount;
    }
    manifold->pointCount = pointCount;
}
} // namespace

void b2CollideEdgeAndPolygon(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
                             const b2PolygonShape* polygonB, const b2Transform& xfB)
{
    // Collide sets the fields before its helpers read them, so the collider needs no set-up and
    // nothing carries over between calls.
    EdgePolygonCollider collider;
    collider.Collide(manifold, edgeA, xfA, polygonB, xfB);
}
