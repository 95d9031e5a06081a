#pragma once
// Closest distance between two convex shape children (GJK over a warm-startable simplex cache).
#include "Runtime/Physics2D/Engine/Common/b2Math.h"

class b2Shape;

// A convex vertex set with a radius; a chain child's two vertices are copied into its buffer.
struct b2DistanceProxy
{
    b2DistanceProxy() : m_vertices(nullptr), m_count(0), m_radius(0.0f) {}

    void Set(const b2Shape* shape, int32_t index);
    // The vertex with the largest dot product with d (the first on ties).
    int32_t GetSupport(const b2Vec2& d) const;
    const b2Vec2& GetSupportVertex(const b2Vec2& d) const { return m_vertices[GetSupport(d)]; }
    int32_t GetVertexCount() const { return m_count; }
    const b2Vec2& GetVertex(int32_t index) const { return m_vertices[index]; }

    b2Vec2 m_buffer[2];
    const b2Vec2* m_vertices;
    int32_t m_count;
    float m_radius;
};

// The last simplex, to start the next query from; count 0 means none.
struct b2SimplexCache
{
    float metric;
    uint16_t count;
    uint8_t indexA[3];
    uint8_t indexB[3];
};

struct b2DistanceInput
{
    b2DistanceProxy proxyA;
    b2DistanceProxy proxyB;
    b2Transform transformA;
    b2Transform transformB;
    bool useRadii;
};

struct b2DistanceOutput
{
    b2Vec2 pointA;
    b2Vec2 pointB;
    float distance;
    int32_t iterations;
};

void b2Distance(b2DistanceOutput* output, b2SimplexCache* cache, const b2DistanceInput* input);

// Whether two placed shape children overlap (their distance, radii included, is below ten epsilon).
bool b2TestOverlap(const b2Shape* shapeA, int32_t indexA, const b2Shape* shapeB, int32_t indexB,
                   const b2Transform& xfA, const b2Transform& xfB);
