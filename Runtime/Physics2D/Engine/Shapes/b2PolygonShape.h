#pragma once
#include "Runtime/Physics2D/Engine/Shapes/b2Shape.h"

// A convex polygon of up to eight counter-clockwise vertices; normal i belongs to the edge from vertex i
// to vertex i + 1.
class b2PolygonShape : public b2Shape
{
public:
    b2PolygonShape();

    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32_t GetChildCount() const override { return 1; }

    // The convex hull of the first eight points, welded; fewer than three usable points (or a hull of
    // fewer than three vertices) give the 2 x 2 box.
    void Set(const b2Vec2* points, int32_t count);
    void SetAsBox(float hx, float hy);
    void SetAsBox(float hx, float hy, const b2Vec2& center, float angle);
    // Convex and counter-clockwise.
    bool Validate() const;

    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                 int32_t childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t childIndex, bool includeRadius) const override;
    void ComputeMass(b2MassData* massData, float density) const override;

    b2Vec2 m_centroid;
    b2Vec2 m_vertices[b2_maxPolygonVertices];
    b2Vec2 m_normals[b2_maxPolygonVertices];
    int32_t m_count;
};
