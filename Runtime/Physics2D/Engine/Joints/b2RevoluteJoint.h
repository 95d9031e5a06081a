/*
 * Declares the hinge joint and its definition. Anchors and reference angle fix the pinned point
 * and the zero of the joint angle; limit and motor are optional parts, each switched by its own
 * flag. The motor's impulse is stored separately from the other impulses, which lets the motor
 * torque be read by itself.
 */
#pragma once
// Pins two bodies at a shared point; may limit and drive their relative angle.
#include "Runtime/Physics2D/Engine/Joints/b2Joint.h"

struct b2RevoluteJointDef : public b2JointDef
{
    b2RevoluteJointDef()
    {
        type = e_revoluteJoint;
        localAnchorA.Set(0.0f, 0.0f);
        localAnchorB.Set(0.0f, 0.0f);
        referenceAngle = 0.0f;
        // Equal limits by default: enabling the limit without a range allows no rotation.
        lowerAngle = 0.0f;
        upperAngle = 0.0f;
        // Zero leaves the motor without torque, so enabling it needs a bound as well as a speed.
        maxMotorTorque = 0.0f;
        motorSpeed = 0.0f;
        enableLimit = false;
        enableMotor = false;
    }

    // Both bodies, both anchors from one world point, and the current relative angle as angle 0.
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchor);

    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    // B's angle minus A's at which the joint angle counts as 0. Bodies at 0.2 and 0.5 radians give
    // 0.3.
    float referenceAngle;
    bool enableLimit;
    // Limits are in radians and relative to referenceAngle, not to the world.
    float lowerAngle;
    float upperAngle;
    bool enableMotor;
    // Target relative angular speed, in radians per second.
    float motorSpeed;
    float maxMotorTorque;
};

class b2RevoluteJoint : public b2AnchoredJoint
{
public:
    explicit b2RevoluteJoint(const b2RevoluteJointDef* def);

    b2Vec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;

    float GetReferenceAngle() const { return m_referenceAngle; }
    // Relative to the reference angle, so it is 0 in the pose that Initialize recorded.
    float GetJointAngle() const;
    float GetJointSpeed() const;
    bool IsLimitEnabled() const { return m_enableLimit; }
    void EnableLimit(bool flag);
    float GetLowerLimit() const { return m_lowerAngle; }
    float GetUpperLimit() const { return m_upperAngle; }
    void SetLimits(float lower, float upper);
    b2LimitState GetLimitState() const { return m_limitState; }
    bool IsMotorEnabled() const { return m_enableMotor; }
    void EnableMotor(bool flag);
    void SetMotorSpeed(float speed);
    float GetMotorSpeed() const { return m_motorSpeed; }
    void SetMaxMotorTorque(float torque);
    float GetMaxMotorTorque() const { return m_maxMotorTorque; }
    // Impulse over step time: 0.1 with inv_dt 60 is a torque of 6. inv_dt should belong to the
    // step that was last solved.
    float GetMotorTorque(float inv_dt) const { return inv_dt * m_motorImpulse; }

protected:
    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    b2Vec3 m_impulse;
    // Kept apart from m_impulse, because the motor is bounded by its own maximum torque.
    float m_motorImpulse;
    bool m_enableMotor;
    float m_maxMotorTorque;
    float m_motorSpeed;
    bool m_enableLimit;
    float m_referenceAngle;
    float m_lowerAngle;
    float m_upperAngle;

    b2Mat33 m_mass;
    float m_motorMass;
    b2LimitState m_limitState;
};
