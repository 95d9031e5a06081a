/*
 * Declares the mouse joint and its definition, with the target, the pulled point and the spring
 * settings. It derives from b2Joint directly and stores a local anchor and solver values for body
 * B alone, in line with body A staying out of the solve.
 */
#pragma once
// Pulls a point of body B towards a world target with a bounded, spring-like force; body A (the ground)
// takes no part in the solve.
#include "Runtime/Physics2D/Engine/Joints/b2Joint.h"

struct b2MouseJointDef : public b2JointDef
{
    b2MouseJointDef()
    {
        type = e_mouseJoint;
        target.SetZero();
        localAnchor.SetZero();
        maxForce = 0.0f;
        frequencyHz = 5.0f;
        dampingRatio = 0.7f;
    }

    // In world coordinates, unlike localAnchor.
    b2Vec2 target;
    // The pulled point, in body B's frame.
    b2Vec2 localAnchor;
    // Zero by default, which leaves the joint no force to pull with until a caller sets a bound.
    float maxForce;
    // Stiffness of the spring, given as oscillations per second.
    float frequencyHz;
    // Below 1 the spring overshoots before it settles; 1 is critical damping.
    float dampingRatio;
};

class b2MouseJoint : public b2Joint
{
public:
    explicit b2MouseJoint(const b2MouseJointDef* def);

    b2Vec2 GetAnchorA() const override;
    b2Vec2 GetAnchorB() const override;
    b2Vec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;
    // Overridden because the target is a world point and has to move with the world's origin.
    void ShiftOrigin(const b2Vec2& newOrigin) override;
    void Dump() override;

    // Wakes body B.
    void SetTarget(const b2Vec2& target);
    // Returns a reference to the joint's own copy, so the value seen through it changes with the
    // target.
    const b2Vec2& GetTarget() const { return m_targetA; }
    // This and the other inline setters just store the value; they do not wake body B as SetTarget
    // does.
    void SetMaxForce(float force) { m_maxForce = force; }
    float GetMaxForce() const { return m_maxForce; }
    void SetFrequency(float hz) { m_frequencyHz = hz; }
    float GetFrequency() const { return m_frequencyHz; }
    void SetDampingRatio(float ratio) { m_dampingRatio = ratio; }
    float GetDampingRatio() const { return m_dampingRatio; }

protected:
    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    b2Vec2 m_localAnchorB;
    b2Vec2 m_targetA;
    float m_frequencyHz;
    float m_dampingRatio;
    float m_beta;
    b2Vec2 m_impulse;
    float m_maxForce;
    float m_gamma;

    int32_t m_indexB;
    b2Vec2 m_rB;
    b2Vec2 m_localCenterB;
    float m_invMassB;
    float m_invIB;
    b2Mat22 m_mass;
    b2Vec2 m_C;
};
