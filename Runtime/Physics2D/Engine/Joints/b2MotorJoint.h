/*
 * Declares the motor joint and its definition, which carries the target offset, the force and
 * torque bounds and the correction factor into the joint's constructor. The joint keeps those
 * settings next to its accumulated impulses and a set of values that InitVelocityConstraints
 * refreshes for the velocity iterations.
 */
#pragma once
// Drives body B towards a target offset from body A with bounded force and torque.
#include "Runtime/Physics2D/Engine/Joints/b2Joint.h"

struct b2MotorJointDef : public b2JointDef
{
    b2MotorJointDef()
    {
        type = e_motorJoint;
        linearOffset.SetZero();
        angularOffset = 0.0f;
        maxForce = 1.0f;
        maxTorque = 1.0f;
        correctionFactor = 0.3f;
    }

    // Bodies, and their present offset as the target.
    void Initialize(b2Body* bodyA, b2Body* bodyB);

    // Body B's origin in body A's frame.
    b2Vec2 linearOffset;
    // Angle of body B minus angle of body A, in radians.
    float angularOffset;
    // Turned into a bound on the impulse per step by multiplying with the step length, so the
    // limit holds for varying steps.
    float maxForce;
    float maxTorque;
    // Share of the error to remove per step: at 0.3, an error of 1 asks for a speed that covers
    // 0.3 in one step, if the bounds allow it.
    float correctionFactor;
};

class b2MotorJoint : public b2Joint
{
public:
    explicit b2MotorJoint(const b2MotorJointDef* def);

    b2Vec2 GetAnchorA() const override;
    b2Vec2 GetAnchorB() const override;
    b2Vec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;

    // Wake both bodies only when the value changes.
    void SetLinearOffset(const b2Vec2& linearOffset);
    const b2Vec2& GetLinearOffset() const { return m_linearOffset; }
    void SetAngularOffset(float angularOffset);
    float GetAngularOffset() const { return m_angularOffset; }
    // A plain store that wakes nobody; the new bound is read by the next velocity solve.
    void SetMaxForce(float force) { m_maxForce = force; }
    float GetMaxForce() const { return m_maxForce; }
    void SetMaxTorque(float torque) { m_maxTorque = torque; }
    float GetMaxTorque() const { return m_maxTorque; }
    void SetCorrectionFactor(float factor) { m_correctionFactor = factor; }
    float GetCorrectionFactor() const { return m_correctionFactor; }

protected:
    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    b2Vec2 m_linearOffset;
    float m_angularOffset;
    // Accumulated over the step's iterations and carried into the next step when warm starting is
    // on.
    b2Vec2 m_linearImpulse;
    float m_angularImpulse;
    float m_maxForce;
    float m_maxTorque;
    float m_correctionFactor;

    // From here on, per-step values, meaningful once InitVelocityConstraints has run.
    int32_t m_indexA;
    int32_t m_indexB;
    b2Vec2 m_rA;
    b2Vec2 m_rB;
    b2Vec2 m_localCenterA;
    b2Vec2 m_localCenterB;
    b2Vec2 m_linearError;
    float m_angularError;
    float m_invMassA;
    float m_invMassB;
    float m_invIA;
    float m_invIB;
    b2Mat22 m_linearMass;
    float m_angularMass;
};
