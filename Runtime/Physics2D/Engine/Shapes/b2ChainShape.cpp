/*
 * Stores a run of points and presents each neighbouring pair as one edge child. CreateLoop and
 * CreateChain both fill the owned array through StoreVertices, which frees the previous one, and
 * then set the ghost points for the two ends. GetChildEdge hands out a child together with its
 * neighbours, while RayCast and ComputeAABB need only its two end points. Callers must keep child
 * indices below GetChildCount.
 */
#include "Runtime/Physics2D/Engine/Shapes/b2ChainShape.h"

#include "Runtime/Physics2D/Engine/Common/b2BlockAllocator.h"
#include "Runtime/Physics2D/Engine/Shapes/b2EdgeShape.h"

#include <cstring>
#include <new>

b2ChainShape::b2ChainShape()
{
    m_type = e_chain;
    m_radius = b2_polygonRadius;
    m_vertices = nullptr;
    m_count = 0;
    m_prevVertex.SetZero();
    m_nextVertex.SetZero();
    m_hasPrevVertex = false;
    m_hasNextVertex = false;
}

b2ChainShape::~b2ChainShape()
{
    Clear();
}

void b2ChainShape::Clear()
{
    if (m_vertices != nullptr)
        b2Free(m_vertices);
    m_vertices = nullptr;
    m_count = 0;
}

// The source must not be this shape's own array, because Clear frees that first. Where storedCount
// exceeds sourceCount, the caller has to fill the remaining slots.
void b2ChainShape::StoreVertices(const b2Vec2* vertices, int32_t storedCount, int32_t sourceCount)
{
    Clear();
    if (storedCount <= 0)
        return;
    m_count = storedCount;
    m_vertices = static_cast<b2Vec2*>(b2Alloc(static_cast<size_t>(m_count) * sizeof(b2Vec2)));
    std::memcpy(m_vertices, vertices, static_cast<size_t>(sourceCount) * sizeof(b2Vec2));
}

void b2ChainShape::CreateLoop(const b2Vec2* vertices, int32_t count)
{
    // A loop needs a first and a second point for its ghosts.
    if (vertices == nullptr || count < 2)
    {
        Clear();
        m_hasPrevVertex = m_hasNextVertex = false;
        return;
    }
    // Points a, b, c are stored as a, b, c, a, giving the children a-b, b-c and c-a.
    StoreVertices(vertices, count + 1, count);
    m_vertices[count] = m_vertices[0];
    // In that example the ghost before a-b is c and the ghost after c-a is b, so the closing
    // corner has neighbours like every other corner.
    m_prevVertex = m_vertices[count - 1];
    m_nextVertex = m_vertices[1];
    m_hasPrevVertex = true;
    m_hasNextVertex = true;
}

void b2ChainShape::CreateChain(const b2Vec2* vertices, int32_t count)
{
    // A null pointer counts as zero points and leaves the chain empty.
    StoreVertices(vertices, vertices != nullptr ? count : 0, vertices != nullptr ? count : 0);
    m_prevVertex.SetZero();
    m_nextVertex.SetZero();
    m_hasPrevVertex = false;
    m_hasNextVertex = false;
}

// Call this after CreateChain or CreateLoop, since both overwrite the ghosts.
void b2ChainShape::SetPrevVertex(const b2Vec2& prevVertex)
{
    m_prevVertex = prevVertex;
    m_hasPrevVertex = true;
}

void b2ChainShape::SetNextVertex(const b2Vec2& nextVertex)
{
    m_nextVertex = nextVertex;
    m_hasNextVertex = true;
}

b2Shape* b2ChainShape::Clone(b2BlockAllocator* allocator) const
{
    void* memory = allocator->Allocate(sizeof(b2ChainShape));
    b2ChainShape* clone = new (memory) b2ChainShape;
    // The clone gets a vertex array of its own, so either shape can be destroyed without affecting
    // the other. An empty chain clones to an empty chain.
    clone->StoreVertices(m_vertices, m_count, m_count);
    clone->m_prevVertex = m_prevVertex;
    clone->m_nextVertex = m_nextVertex;
    clone->m_hasPrevVertex = m_hasPrevVertex;
    clone->m_hasNextVertex = m_hasNextVertex;
    return clone;
}

int32_t b2ChainShape::GetChildCount() const
{
    // A single stored point makes no edge, hence 0 rather than a count below zero for an empty
    // chain.
    return m_count > 1 ? m_count - 1 : 0;
}

void b2ChainShape::GetChildEdge(b2EdgeShape* edge, int32_t index) const
{
    edge->m_type = e_edge;
    edge->m_radius = m_radius;
    edge->m_vertex1 = m_vertices[index];
    edge->m_vertex2 = m_vertices[index + 1];
    // Interior children take their neighbours from the array; only the first and last fall back on
    // the ghosts.
    if (index > 0)
    {
        edge->m_vertex0 = m_vertices[index - 1];
        edge->m_hasVertex0 = true;
    }
    else
    {
        edge->m_vertex0 = m_prevVertex;
        edge->m_hasVertex0 = m_hasPrevVertex;
    }
    // With four stored points, child 1 reads vertex 3 as its following neighbour, while child 2 is
    // the last and uses m_nextVertex.
    if (index < m_count - 2)
    {
        edge->m_vertex3 = m_vertices[index + 2];
        edge->m_hasVertex3 = true;
    }
    else
    {
        edge->m_vertex3 = m_nextVertex;
        edge->m_hasVertex3 = m_hasNextVertex;
    }
}

bool b2ChainShape::TestPoint(const b2Transform& /*xf*/, const b2Vec2& /*p*/) const
{
    // A line encloses no area, so no point counts as inside.
    return false;
}

bool b2ChainShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                           int32_t childIndex) const
{
    b2EdgeShape edge;
    int32_t i1 = childIndex;
    int32_t i2 = childIndex + 1;
    if (i2 == m_count)
        i2 = 0;
    edge.m_vertex1 = m_vertices[i1];
    edge.m_vertex2 = m_vertices[i2];
    return edge.RayCast(output, input, xf, 0);
}

void b2ChainShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t childIndex, bool /*includeRadius*/) const
{
    int32_t i1 = childIndex;
    int32_t i2 = childIndex + 1;
    if (i2 == m_count)
        i2 = 0;
    const b2Vec2 v1 = b2Mul(xf, m_vertices[i1]);
    const b2Vec2 v2 = b2Mul(xf, m_vertices[i2]);
    // The two transformed ends bound the whole segment; m_radius is not added.
    aabb->lowerBound = b2Min(v1, v2);
    aabb->upperBound = b2Max(v1, v2);
}

void b2ChainShape::ComputeMass(b2MassData* massData, float /*density*/) const
{
    // Without area the chain adds neither mass nor inertia, whatever the density.
    massData->mass = 0.0f;
    massData->center.SetZero();
    massData->I = 0.0f;
    massData->area = 0.0f;
}
