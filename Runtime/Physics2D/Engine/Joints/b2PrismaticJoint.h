/*
 * Declares the sliding joint and its definition. The definition's anchors, axis and reference
 * angle describe the resting geometry, while limit and motor are optional parts, each with its own
 * enable flag. The joint keeps the motor's impulse apart from the rest, so that the motor force
 * can be reported by itself.
 */
#pragma once
// Lets body B slide along an axis fixed in body A without relative rotation; may limit and drive the
// translation.
#include "Runtime/Physics2D/Engine/Joints/b2Joint.h"

struct b2PrismaticJointDef : public b2JointDef
{
    b2PrismaticJointDef()
    {
        type = e_prismaticJoint;
        localAnchorA.SetZero();
        localAnchorB.SetZero();
        // A's own x axis, unless Initialize or the caller picks another one.
        localAxisA.Set(1.0f, 0.0f);
        referenceAngle = 0.0f;
        enableLimit = false;
        // Lower and upper start equal, so enabling the limit without setting a range leaves no
        // room to slide.
        lowerTranslation = 0.0f;
        upperTranslation = 0.0f;
        enableMotor = false;
        // With this at zero the motor has no force, so enabling it takes a bound as well as a
        // speed.
        maxMotorForce = 0.0f;
        motorSpeed = 0.0f;
    }

    // Bodies, anchors from one world point, the world axis in A's frame and the relative angle.
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchor, const b2Vec2& axis);

    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    b2Vec2 localAxisA;
    // The relative angle, B minus A, that the joint holds.
    float referenceAngle;
    bool enableLimit;
    float lowerTranslation;
    float upperTranslation;
    bool enableMotor;
    float maxMotorForce;
    float motorSpeed;
};

class b2PrismaticJoint : public b2AnchoredJoint
{
public:
    explicit b2PrismaticJoint(const b2PrismaticJointDef* def);

    // The anchors' getters are not redeclared here; they come with b2AnchoredJoint.
    b2Vec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;

    const b2Vec2& GetLocalAxisA() const { return m_localXAxisA; }
    float GetReferenceAngle() const { return m_referenceAngle; }
    float GetJointTranslation() const;
    float GetJointSpeed() const;
    bool IsLimitEnabled() const { return m_enableLimit; }
    void EnableLimit(bool flag);
    float GetLowerLimit() const { return m_lowerTranslation; }
    float GetUpperLimit() const { return m_upperTranslation; }
    void SetLimits(float lower, float upper);
    // Tells which limit, if any, the joint is at.
    b2LimitState GetLimitState() const { return m_limitState; }
    bool IsMotorEnabled() const { return m_enableMotor; }
    void EnableMotor(bool flag);
    void SetMotorSpeed(float speed);
    float GetMotorSpeed() const { return m_motorSpeed; }
    void SetMaxMotorForce(float force);
    float GetMaxMotorForce() const { return m_maxMotorForce; }
    // Impulse divided by the step time: a motor impulse of 0.5 with inv_dt 60 is a force of 30.
    // Pass the inverse of the step that produced the impulse.
    float GetMotorForce(float inv_dt) const { return inv_dt * m_motorImpulse; }

protected:
    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    // The sliding axis in A's frame, the one GetLocalAxisA returns.
    b2Vec2 m_localXAxisA;
    b2Vec2 m_localYAxisA;
    float m_referenceAngle;
    b2Vec3 m_impulse;
    // Separate from m_impulse, because the motor has a force bound of its own.
    float m_motorImpulse;
    float m_lowerTranslation;
    float m_upperTranslation;
    float m_maxMotorForce;
    float m_motorSpeed;
    bool m_enableLimit;
    bool m_enableMotor;
    b2LimitState m_limitState;

    b2Vec2 m_axis, m_perp;
    float m_s1, m_s2;
    float m_a1, m_a2;
    b2Mat33 m_K;
    float m_motorMass;
};
