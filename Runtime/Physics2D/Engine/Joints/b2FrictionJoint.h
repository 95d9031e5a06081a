/*
 * Declares friction between two bodies as a definition with limits and a joint that copies them
 * when constructed. Later edits to the definition do not reach the joint; its setters do that.
 */
#pragma once
// Resists relative translation and rotation with bounded force and torque.
#include "Runtime/Physics2D/Engine/Joints/b2Joint.h"

struct b2FrictionJointDef : public b2JointDef
{
    b2FrictionJointDef()
    {
        type = e_frictionJoint;
        localAnchorA.SetZero();
        localAnchorB.SetZero();
        // With both limits at 0 the joint has no effect, so set at least one.
        maxForce = 0.0f;
        maxTorque = 0.0f;
    }

    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchor);

    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    float maxForce;
    float maxTorque;
};

class b2FrictionJoint : public b2AnchoredJoint
{
public:
    explicit b2FrictionJoint(const b2FrictionJointDef* def);

    b2Vec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;

    // Read in each velocity pass, so a new limit needs no other call. Keep it at 0 or above, as it
    // bounds a length.
    void SetMaxForce(float force) { m_maxForce = force; }
    float GetMaxForce() const { return m_maxForce; }
    void SetMaxTorque(float torque) { m_maxTorque = torque; }
    float GetMaxTorque() const { return m_maxTorque; }

protected:
    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    // Running totals, kept across steps for warm starting.
    b2Vec2 m_linearImpulse;
    float m_angularImpulse;
    float m_maxForce;
    float m_maxTorque;

    b2Mat22 m_linearMass;
    float m_angularMass;
};
