#pragma once
// The base of the engine's joints: the common definition head, the joint edges that link a joint into
// its bodies' lists, and the solver operations the island calls.
#include "Runtime/Physics2D/Engine/Dynamics/b2TimeStep.h"

class b2Body;
class b2Joint;
class b2BlockAllocator;

enum b2JointType : int32_t
{
    e_unknownJoint = 0,
    e_revoluteJoint = 1,
    e_prismaticJoint = 2,
    e_distanceJoint = 3,
    e_pulleyJoint = 4,
    e_mouseJoint = 5,
    e_gearJoint = 6,
    e_wheelJoint = 7,
    e_weldJoint = 8,
    e_frictionJoint = 9,
    e_ropeJoint = 10,
    e_motorJoint = 11
};

enum b2LimitState : int32_t
{
    e_inactiveLimit = 0,
    e_atLowerLimit = 1,
    e_atUpperLimit = 2,
    e_equalLimits = 3
};

struct b2Jacobian
{
    b2Vec2 linear;
    float angularA;
    float angularB;
};

// Links a joint into a body's joint list; names the body at the far end.
struct b2JointEdge
{
    b2Body* other;
    b2Joint* joint;
    b2JointEdge* prev;
    b2JointEdge* next;
};

struct b2JointDef
{
    b2JointDef() : type(e_unknownJoint), userData(nullptr), bodyA(nullptr), bodyB(nullptr), collideConnected(false) {}

    b2JointType type;
    void* userData;
    b2Body* bodyA;
    b2Body* bodyB;
    bool collideConnected;
};

class b2Joint
{
public:
    b2JointType GetType() const { return m_type; }
    b2Body* GetBodyA() { return m_bodyA; }
    b2Body* GetBodyB() { return m_bodyB; }
    virtual b2Vec2 GetAnchorA() const = 0;
    virtual b2Vec2 GetAnchorB() const = 0;
    virtual b2Vec2 GetReactionForce(float inv_dt) const = 0;
    virtual float GetReactionTorque(float inv_dt) const = 0;
    b2Joint* GetNext() { return m_next; }
    const b2Joint* GetNext() const { return m_next; }
    void* GetUserData() const { return m_userData; }
    void SetUserData(void* data) { m_userData = data; }
    // Both bodies are active.
    bool IsActive() const;
    bool GetCollideConnected() const { return m_collideConnected; }
    virtual void Dump();
    virtual void ShiftOrigin(const b2Vec2& /*newOrigin*/) {}

protected:
    friend class b2World;
    friend class b2Body;
    friend class b2Island;

    // Null for a type that is not a joint.
    static b2Joint* Create(const b2JointDef* def, b2BlockAllocator* allocator);
    static void Destroy(b2Joint* joint, b2BlockAllocator* allocator);

    explicit b2Joint(const b2JointDef* def);
    virtual ~b2Joint() {}

    // What every joint's velocity set-up first takes of its two bodies.
    void LoadSolverBodies(int32_t& indexA, int32_t& indexB, b2Vec2& localCenterA, b2Vec2& localCenterB,
                          float& invMassA, float& invMassB, float& invIA, float& invIB) const;

    virtual void InitVelocityConstraints(const b2SolverData& data) = 0;
    virtual void SolveVelocityConstraints(const b2SolverData& data) = 0;
    // True when the position error is within tolerance.
    virtual bool SolvePositionConstraints(const b2SolverData& data) = 0;

    b2JointType m_type;
    b2Joint* m_prev;
    b2Joint* m_next;
    b2JointEdge m_edgeA;
    b2JointEdge m_edgeB;
    b2Body* m_bodyA;
    b2Body* m_bodyB;
    int32_t m_index;
    bool m_islandFlag;
    bool m_collideConnected;
    void* m_userData;
};

// The point constraint's 2 x 2 mass matrix of two bodies at lever arms rA, rB.
inline b2Mat22 b2JointPointMassMatrix(float mA, float mB, float iA, float iB, const b2Vec2& rA, const b2Vec2& rB)
{
    b2Mat22 K;
    K.ex.x = mA + mB + iA * rA.y * rA.y + iB * rB.y * rB.y;
    K.ex.y = -iA * rA.x * rA.y - iB * rB.x * rB.y;
    K.ey.x = K.ex.y;
    K.ey.y = mA + mB + iA * rA.x * rA.x + iB * rB.x * rB.x;
    return K;
}

// 1 / (iA + iB) when that sum is above 0, else the sum.
inline float b2JointAngularMass(float iA, float iB)
{
    const float sum = iA + iB;
    return sum > 0.0f ? 1.0f / sum : sum;
}

// The impulse clamped to a length of at most maxLength (a vector too short to normalise is kept).
inline b2Vec2 b2ClampImpulseLength(const b2Vec2& impulse, float maxLength)
{
    if (b2Dot(impulse, impulse) <= maxLength * maxLength)
        return impulse;
    b2Vec2 clamped = impulse;
    clamped.Normalize();
    return maxLength * clamped;
}

// A joint with an anchor on each of its two bodies, and the bodies' solver values it caches each step.
class b2AnchoredJoint : public b2Joint
{
public:
    b2Vec2 GetAnchorA() const override;
    b2Vec2 GetAnchorB() const override;
    const b2Vec2& GetLocalAnchorA() const { return m_localAnchorA; }
    const b2Vec2& GetLocalAnchorB() const { return m_localAnchorB; }

protected:
    b2AnchoredJoint(const b2JointDef* def, const b2Vec2& localAnchorA, const b2Vec2& localAnchorB);
    // The island indices, local centres, inverse masses and inertias of both bodies.
    void LoadSolverBodies();

    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    int32_t m_indexA;
    int32_t m_indexB;
    b2Vec2 m_rA;
    b2Vec2 m_rB;
    b2Vec2 m_localCenterA;
    b2Vec2 m_localCenterB;
    float m_invMassA;
    float m_invMassB;
    float m_invIA;
    float m_invIB;
};

// Two bodies' island velocities and positions, read into locals and written back by the joints' solvers:
//   auto [vA, wA, vB, wB] = b2LoadVelocities(data, m_indexA, m_indexB);
struct b2JointVelocities
{
    b2Vec2 vA;
    float wA;
    b2Vec2 vB;
    float wB;
};
struct b2JointPositions
{
    b2Vec2 cA;
    float aA;
    b2Vec2 cB;
    float aB;
};
inline b2JointVelocities b2LoadVelocities(const b2SolverData& data, int32_t indexA, int32_t indexB)
{
    return {data.velocities[indexA].v, data.velocities[indexA].w, data.velocities[indexB].v, data.velocities[indexB].w};
}
inline void b2StoreVelocities(const b2SolverData& data, int32_t indexA, int32_t indexB, const b2Vec2& vA, float wA,
                              const b2Vec2& vB, float wB)
{
    data.velocities[indexA].v = vA;
    data.velocities[indexA].w = wA;
    data.velocities[indexB].v = vB;
    data.velocities[indexB].w = wB;
}
inline b2JointPositions b2LoadPositions(const b2SolverData& data, int32_t indexA, int32_t indexB)
{
    return {data.positions[indexA].c, data.positions[indexA].a, data.positions[indexB].c, data.positions[indexB].a};
}
inline void b2StorePositions(const b2SolverData& data, int32_t indexA, int32_t indexB, const b2Vec2& cA, float aA,
                             const b2Vec2& cB, float aB)
{
    data.positions[indexA].c = cA;
    data.positions[indexA].a = aA;
    data.positions[indexB].c = cB;
    data.positions[indexB].a = aB;
}

// An impulse P at the two lever arms: minus on A, plus on B.
inline void b2ApplyPointImpulse(b2Vec2& vA, float& wA, b2Vec2& vB, float& wB, const b2Vec2& P, const b2Vec2& rA,
                                const b2Vec2& rB, float mA, float mB, float iA, float iB)
{
    vA -= mA * P;
    wA -= iA * b2Cross(rA, P);
    vB += mB * P;
    wB += iB * b2Cross(rB, P);
}

// How each joint type is made and freed; a type registers itself here as it is built.
struct b2JointKind
{
    b2Joint* (*create)(const b2JointDef* def, void* memory);
    size_t size;
    // Null, or whether the definition can make a joint at all.
    bool (*accepts)(const b2JointDef* def);
};
const b2JointKind* b2GetJointKind(b2JointType type);
