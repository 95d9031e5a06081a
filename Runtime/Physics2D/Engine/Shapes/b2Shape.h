#pragma once
// The engine's shapes: circle, edge, chain and convex polygon. A fixture stores a clone made in its
// world's block allocator.
#include "Runtime/Physics2D/Engine/Collision/b2Collision.h"

class b2BlockAllocator;

// Mass, centre of mass (shape frame), rotational inertia about the shape origin, and the area.
struct b2MassData
{
    float mass;
    b2Vec2 center;
    float I;
    float area;
};

class b2Shape
{
public:
    enum Type : int32_t
    {
        e_circle = 0,
        e_edge = 1,
        e_polygon = 2,
        e_chain = 3,
        e_typeCount = 4
    };

    virtual ~b2Shape() {}

    virtual b2Shape* Clone(b2BlockAllocator* allocator) const = 0;
    Type GetType() const { return m_type; }
    virtual int32_t GetChildCount() const = 0;
    // Whether the world point p lies inside the shape placed at xf.
    virtual bool TestPoint(const b2Transform& xf, const b2Vec2& p) const = 0;
    virtual bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                         int32_t childIndex) const = 0;
    // includeRadius grows the box by the skin where the kind has one (the broad phase passes true; the
    // colliders' bounds pass false).
    virtual void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t childIndex, bool includeRadius) const = 0;
    virtual void ComputeMass(b2MassData* massData, float density) const = 0;

    Type m_type;
    float m_radius;
};
