#pragma once
// A stand-alone chain of point masses under position-based (Verlet) integration with stretch and bend
// constraints, apart from bodies, joints and worlds.
#include "Runtime/Physics2D/Engine/Common/b2Math.h"

class b2Draw;

struct b2RopeDef
{
    b2RopeDef() : vertices(nullptr), count(0), masses(nullptr), gravity(0.0f, 0.0f), damping(0.1f), k2(0.9f), k3(0.1f) {}

    b2Vec2* vertices;
    int32_t count;
    // One a vertex; 0 fixes the vertex.
    float* masses;
    b2Vec2 gravity;
    float damping;
    // Stretch and bend stiffness.
    float k2;
    float k3;
};

class b2Rope
{
public:
    b2Rope();
    ~b2Rope();
    b2Rope(const b2Rope&) = delete;
    b2Rope& operator=(const b2Rope&) = delete;

    void Initialize(const b2RopeDef* def);
    void Step(float timeStep, int32_t iterations);
    int32_t GetVertexCount() const { return m_count; }
    const b2Vec2* GetVertices() const { return m_ps; }
    void Draw(b2Draw* draw) const;
    // Every rest angle.
    void SetAngle(float angle);

private:
    void Release();
    void SolveC2();
    void SolveC3();

    int32_t m_count;
    b2Vec2* m_ps;
    b2Vec2* m_p0s;
    b2Vec2* m_vs;
    float* m_ims;
    float* m_Ls;
    float* m_as;
    b2Vec2 m_gravity;
    float m_damping;
    float m_k2;
    float m_k3;
};
