/*
 * Splits the joint into a definition that callers fill in and a class that keeps its own tuning
 * and solver state. The definition's constructor presets a usable joint: axis along A's local x,
 * motor off, spring on at 2 Hz. The spring setters only store a value, while the protected
 * overrides take the solver's step data. Accumulated impulses stay in fields, which the inline
 * readers report from.
 */
#pragma once
// Keeps body B's anchor on a line through body A's anchor, with an optional spring along the line and
// an optional motor on the relative rotation.
#include "Runtime/Physics2D/Engine/Joints/b2Joint.h"

struct b2WheelJointDef : public b2JointDef
{
    b2WheelJointDef()
    {
        type = e_wheelJoint;
        localAnchorA.SetZero();
        localAnchorB.SetZero();
        // A unit vector in A's frame, so the line turns together with body A.
        localAxisA.Set(1.0f, 0.0f);
        enableMotor = false;
        maxMotorTorque = 0.0f;
        motorSpeed = 0.0f;
        // The spring starts switched on, unlike the weld joint's, whose frequency starts at 0.
        frequencyHz = 2.0f;
        dampingRatio = 0.7f;
    }

    // Bodies, anchors from one world point, and the world axis in A's frame.
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchor, const b2Vec2& axis);

    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    b2Vec2 localAxisA;
    bool enableMotor;
    float maxMotorTorque;
    float motorSpeed;
    // 0 switches the spring off.
    float frequencyHz;
    float dampingRatio;
};

class b2WheelJoint : public b2AnchoredJoint
{
public:
    explicit b2WheelJoint(const b2WheelJointDef* def);

    b2Vec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;

    const b2Vec2& GetLocalAxisA() const { return m_localXAxisA; }
    float GetJointTranslation() const;
    float GetJointSpeed() const;
    bool IsMotorEnabled() const { return m_enableMotor; }
    void EnableMotor(bool flag);
    void SetMotorSpeed(float speed);
    float GetMotorSpeed() const { return m_motorSpeed; }
    void SetMaxMotorTorque(float torque);
    float GetMaxMotorTorque() const { return m_maxMotorTorque; }
    // Impulse divided by time gives torque: an impulse of 0.5 with inv_dt = 60 reports 30, and
    // inv_dt = 0 reports 0.
    float GetMotorTorque(float inv_dt) const { return inv_dt * m_motorImpulse; }
    void SetSpringFrequencyHz(float hz) { m_frequencyHz = hz; }
    float GetSpringFrequencyHz() const { return m_frequencyHz; }
    void SetSpringDampingRatio(float ratio) { m_dampingRatio = ratio; }
    float GetSpringDampingRatio() const { return m_dampingRatio; }
    // The raw accumulated impulse, not scaled by inv_dt as GetMotorTorque's result is.
    float GetPointToLineImpulse() const { return m_impulse; }

protected:
    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    float m_frequencyHz;
    float m_dampingRatio;
    b2Vec2 m_localXAxisA;
    b2Vec2 m_localYAxisA;
    float m_impulse;
    float m_motorImpulse;
    float m_springImpulse;
    float m_maxMotorTorque;
    float m_motorSpeed;
    bool m_enableMotor;

    b2Vec2 m_ax, m_ay;
    float m_sAx, m_sBx;
    float m_sAy, m_sBy;
    float m_mass;
    float m_motorMass;
    float m_springMass;
    float m_bias;
    float m_gamma;
};
