/*
 * Declares the rope joint and its definition, made of two local anchors and a maximum length. The
 * solver refreshes length, direction, mass and state each step, and the getters report what the
 * last step left.
 */
#pragma once
// Limits the distance of two anchors from above only.
#include "Runtime/Physics2D/Engine/Joints/b2Joint.h"

struct b2RopeJointDef : public b2JointDef
{
    b2RopeJointDef()
    {
        type = e_ropeJoint;
        localAnchorA.Set(-1.0f, 0.0f);
        localAnchorB.Set(1.0f, 0.0f);
        maxLength = 0.0f;
    }

    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    float maxLength;
};

class b2RopeJoint : public b2AnchoredJoint
{
public:
    explicit b2RopeJoint(const b2RopeJointDef* def);

    b2Vec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;

    // Wakes neither body; the next solve picks up the new length.
    void SetMaxLength(float length) { m_maxLength = length; }
    float GetMaxLength() const { return m_maxLength; }
    // e_atUpperLimit if the rope was overstretched at the start of the last solved step, otherwise
    // e_inactiveLimit.
    b2LimitState GetLimitState() const { return m_state; }
    float GetImpulse() const { return m_impulse; }

protected:
    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    float m_maxLength;
    // Anchor distance at the start of the step, not updated during the iterations.
    float m_length;
    float m_impulse;

    b2Vec2 m_u;
    float m_mass;
    b2LimitState m_state;
};
