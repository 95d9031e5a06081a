#pragma once
#include "Runtime/Physics2D/Engine/Shapes/b2Shape.h"

class b2EdgeShape;

// A polyline or loop of edges; each edge is a child. Its vertex array is engine memory of its own.
class b2ChainShape : public b2Shape
{
public:
    b2ChainShape();
    ~b2ChainShape() override;
    b2ChainShape(const b2ChainShape&) = delete;
    b2ChainShape& operator=(const b2ChainShape&) = delete;

    // Frees the vertices; count 0.
    void Clear();
    // n points make n children: the last stored vertex repeats the first, the ghosts close the loop.
    void CreateLoop(const b2Vec2* vertices, int32_t count);
    // n points make n - 1 children, without ghosts.
    void CreateChain(const b2Vec2* vertices, int32_t count);
    void SetPrevVertex(const b2Vec2& prevVertex);
    void SetNextVertex(const b2Vec2& nextVertex);
    void GetChildEdge(b2EdgeShape* edge, int32_t index) const;

    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32_t GetChildCount() const override;
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                 int32_t childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t childIndex, bool includeRadius) const override;
    void ComputeMass(b2MassData* massData, float density) const override;

    b2Vec2* m_vertices;
    int32_t m_count;
    b2Vec2 m_prevVertex, m_nextVertex;
    bool m_hasPrevVertex, m_hasNextVertex;

private:
    void StoreVertices(const b2Vec2* vertices, int32_t storedCount, int32_t sourceCount);
};
