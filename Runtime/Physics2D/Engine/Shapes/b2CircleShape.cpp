/*
 * Implements a solid disc from a local centre and a radius. The point, ray and bounds queries
 * first carry the centre into world space, so rotation matters only when the centre is off the
 * origin. Mass data stays in the shape's own frame.
 */
#include "Runtime/Physics2D/Engine/Shapes/b2CircleShape.h"

#include "Runtime/Physics2D/Engine/Common/b2BlockAllocator.h"

#include <new>

b2CircleShape::b2CircleShape()
{
    m_type = e_circle;
    m_radius = 0.0f;
    m_p.SetZero();
}

b2Shape* b2CircleShape::Clone(b2BlockAllocator* allocator) const
{
    void* memory = allocator->Allocate(sizeof(b2CircleShape));
    return new (memory) b2CircleShape(*this);
}

bool b2CircleShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    const b2Vec2 center = xf.p + b2Mul(xf.q, m_p);
    const b2Vec2 d = p - center;
    // Comparing squares avoids a root, and a point exactly on the rim counts as inside.
    return b2Dot(d, d) <= m_radius * m_radius;
}

bool b2CircleShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                            int32_t /*childIndex*/) const
{
    const b2Vec2 position = xf.p + b2Mul(xf.q, m_p);
    const b2Vec2 s = input.p1 - position;
    const float b = b2Dot(s, s) - m_radius * m_radius;
    const b2Vec2 r = input.p2 - input.p1;
    const float c = b2Dot(s, r);
    const float rr = b2Dot(r, r);
    // A quarter of the discriminant of |s + a * r|^2 = radius^2; below zero the line misses the
    // circle.
    const float sigma = c * c - rr * b;
    if (sigma < 0.0f || rr < b2_epsilon)
        return false;

    // The smaller root; a negative one means the ray starts inside.
    float a = -(c + std::sqrt(sigma));
    // Here a is still scaled by rr, so only a hit pays for the division. A ray from (-3, 0) to (3,
    // 0) against a unit circle at the origin has sigma = 36 and a = 12, giving fraction 12 / 36
    // and a hit at x = -1.
    if (0.0f <= a && a <= input.maxFraction * rr)
    {
        a /= rr;
        output->fraction = a;
        output->normal = s + a * r;
        output->normal.Normalize();
        return true;
    }
    return false;
}

void b2CircleShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t /*childIndex*/, bool /*includeRadius*/) const
{
    const b2Vec2 p = xf.p + b2Mul(xf.q, m_p);
    aabb->lowerBound.Set(p.x - m_radius, p.y - m_radius);
    aabb->upperBound.Set(p.x + m_radius, p.y + m_radius);
}

void b2CircleShape::ComputeMass(b2MassData* massData, float density) const
{
    const float area = b2_pi * m_radius * m_radius;
    massData->mass = density * area;
    massData->center = m_p;
    // The disc's own inertia plus the shift to the shape origin: mass 2, radius 1 and a centre 3
    // away give 2 * (0.5 + 9) = 19.
    massData->I = massData->mass * (0.5f * m_radius * m_radius + b2Dot(m_p, m_p));
    massData->area = area;
}
