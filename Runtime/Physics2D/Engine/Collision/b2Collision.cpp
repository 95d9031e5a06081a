/*
 * Holds the arithmetic that turns collision data into usable results: a ray against a box, a local
 * manifold placed in world space, the matching of contact points between two manifolds, and the
 * clipping of a segment by a line. The routines keep no state and write only to their output
 * arguments or their own object. They are linked by the contact id: clipping builds ids from
 * feature indices and types, and the point matching compares those ids as whole keys.
 */
#include "Runtime/Physics2D/Engine/Collision/b2Collision.h"

bool b2AABB::RayCast(b2RayCastOutput* output, const b2RayCastInput& input) const
{
    // The range tmin to tmax is where the ray lies inside all slabs handled so far. For the box
    // (0,0)-(2,2) and a ray from (-2,1) to (2,1), x gives 0.5 to 1 and y is parallel and inside,
    // so the hit is at fraction 0.5 with normal (-1,0).
    float tmin = -b2_maxFloat;
    float tmax = b2_maxFloat;
    const b2Vec2 p = input.p1;
    const b2Vec2 d = input.p2 - input.p1;
    const b2Vec2 absD = b2Abs(d);
    b2Vec2 normal(0.0f, 0.0f);
    for (int32_t i = 0; i < 2; ++i)
    {
        if (absD(i) < b2_epsilon)
        {
            // Parallel to this slab: the origin must lie inside it.
            if (p(i) < lowerBound(i) || upperBound(i) < p(i))
                return false;
            continue;
        }
        const float inverseD = 1.0f / d(i);
        float t1 = (lowerBound(i) - p(i)) * inverseD;
        float t2 = (upperBound(i) - p(i)) * inverseD;
        // The entry is through the lower face, whose outward normal is negative, unless the swap
        // below shows that the ray runs towards lower coordinates.
        float s = -1.0f;
        if (t1 > t2)
        {
            b2Swap(t1, t2);
            s = 1.0f;
        }
        if (t1 > tmin)
        {
            // Only the slab entered last gives the normal, so the component set by an earlier axis
            // has to be cleared.
            normal.SetZero();
            normal(i) = s;
            tmin = t1;
        }
        tmax = b2Min(tmax, t2);
        if (tmin > tmax)
            return false;
    }
    // A negative tmin means the ray starts inside the box or has passed it; both count as a miss.
    // Output is written only on a hit.
    if (tmin < 0.0f || input.maxFraction < tmin)
        return false;
    output->fraction = tmin;
    output->normal = normal;
    return true;
}

void b2WorldManifold::Initialize(const b2Manifold* manifold, const b2Transform& xfA, float radiusA,
                                 const b2Transform& xfB, float radiusB)
{
    // With no points the members keep their previous contents, so a caller must look at pointCount
    // before reading them.
    if (manifold->pointCount == 0)
        return;

    switch (manifold->type)
    {
    case b2Manifold::e_circles:
    {
        // This fixed direction stands when the centres coincide and no direction can be derived
        // from them.
        normal.Set(1.0f, 0.0f);
        const b2Vec2 pointA = b2Mul(xfA, manifold->localPoint);
        const b2Vec2 pointB = b2Mul(xfB, manifold->points[0].localPoint);
        if (b2DistanceSquared(pointA, pointB) > b2_epsilon * b2_epsilon)
        {
            normal = pointB - pointA;
            normal.Normalize();
        }
        // Each surface point lies one radius from its centre. With radii 1 and 1 and centres 1.5
        // apart, cA is at 1 and cB at 0.5: the contact point is at 0.75 and the separation is
        // -0.5.
        const b2Vec2 cA = pointA + radiusA * normal;
        const b2Vec2 cB = pointB - radiusB * normal;
        points[0] = 0.5f * (cA + cB);
        separations[0] = b2Dot(cB - cA, normal);
        break;
    }
    case b2Manifold::e_faceA:
    {
        normal = b2Mul(xfA.q, manifold->localNormal);
        const b2Vec2 planePoint = b2Mul(xfA, manifold->localPoint);
        for (int32_t i = 0; i < manifold->pointCount; ++i)
        {
            const b2Vec2 clipPoint = b2Mul(xfB, manifold->points[i].localPoint);
            // Projects the clip point onto A's face, then moves it out by radiusA. At 0.3 above
            // the plane with both radii 0.1, cA is at 0.1 and cB at 0.2, so the separation is 0.1.
            const b2Vec2 cA = clipPoint + (radiusA - b2Dot(clipPoint - planePoint, normal)) * normal;
            const b2Vec2 cB = clipPoint - radiusB * normal;
            points[i] = 0.5f * (cA + cB);
            separations[i] = b2Dot(cB - cA, normal);
        }
        break;
    }
    case b2Manifold::e_faceB:
    {
        normal = b2Mul(xfB.q, manifold->localNormal);
        const b2Vec2 planePoint = b2Mul(xfB, manifold->localPoint);
        for (int32_t i = 0; i < manifold->pointCount; ++i)
        {
            const b2Vec2 clipPoint = b2Mul(xfA, manifold->points[i].localPoint);
            const b2Vec2 cB = clipPoint + (radiusB - b2Dot(clipPoint - planePoint, normal)) * normal;
            const b2Vec2 cA = clipPoint - radiusA * normal;
            points[i] = 0.5f * (cA + cB);
            // The normal still points from B to A here, hence the reversed difference; it may be
            // flipped only after the loop.
            separations[i] = b2Dot(cA - cB, normal);
        }
        // From A to B.
        normal = -normal;
        break;
    }
    }
}

void b2GetPointStates(b2PointState state1[b2_maxManifoldPoints], b2PointState state2[b2_maxManifoldPoints],
                      const b2Manifold* manifold1, const b2Manifold* manifold2)
{
    for (int32_t i = 0; i < b2_maxManifoldPoints; ++i)
    {
        // Entries past a manifold's pointCount stay at b2_nullState.
        state1[i] = b2_nullState;
        state2[i] = b2_nullState;
    }
    for (int32_t i = 0; i < manifold1->pointCount; ++i)
    {
        const uint32_t key = manifold1->points[i].id.key;
        // Assumed gone until the same key turns up in the second manifold. Keys 5, 7 followed by
        // 7, 9 give remove, persist in state1 and persist, add in state2.
        state1[i] = b2_removeState;
        for (int32_t j = 0; j < manifold2->pointCount; ++j)
        {
            if (manifold2->points[j].id.key == key)
            {
                state1[i] = b2_persistState;
                break;
            }
        }
    }
    for (int32_t i = 0; i < manifold2->pointCount; ++i)
    {
        const uint32_t key = manifold2->points[i].id.key;
        state2[i] = b2_addState;
        for (int32_t j = 0; j < manifold1->pointCount; ++j)
        {
            if (manifold1->points[j].id.key == key)
            {
                state2[i] = b2_persistState;
                break;
            }
        }
    }
}

int32_t b2ClipSegmentToLine(b2ClipVertex vOut[2], const b2ClipVertex vIn[2], const b2Vec2& normal, float offset,
                            int32_t vertexIndexA)
{
    int32_t count = 0;
    const float distance0 = b2Dot(normal, vIn[0].v) - offset;
    const float distance1 = b2Dot(normal, vIn[1].v) - offset;

    // A point exactly on the line is kept here and makes the product below zero, so it is not
    // added again as a crossing.
    if (distance0 <= 0.0f)
        vOut[count++] = vIn[0];
    if (distance1 <= 0.0f)
        vOut[count++] = vIn[1];

    // The points lie on opposite sides: add the crossing.
    if (distance0 * distance1 < 0.0f)
    {
        // The signs differ, so the divisor cannot be zero. Distances -1 and 3 give 0.25, a quarter
        // of the way from the first point.
        const float interp = distance0 / (distance0 - distance1);
        vOut[count].v = vIn[0].v + interp * (vIn[1].v - vIn[0].v);
        // The new point gets its own id, vertex vertexIndexA of A against the face of B, so that
        // it can be matched later.
        vOut[count].id.cf.indexA = static_cast<uint8_t>(vertexIndexA);
        vOut[count].id.cf.indexB = vIn[0].id.cf.indexB;
        vOut[count].id.cf.typeA = b2ContactFeature::e_vertex;
        vOut[count].id.cf.typeB = b2ContactFeature::e_face;
        ++count;
    }
    return count;
}
