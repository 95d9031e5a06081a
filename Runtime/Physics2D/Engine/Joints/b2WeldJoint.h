#pragma once
// Glues two bodies together at a point and angle, rigidly or with a soft angular spring.
#include "Runtime/Physics2D/Engine/Joints/b2Joint.h"

struct b2WeldJointDef : public b2JointDef
{
    b2WeldJointDef()
    {
        type = e_weldJoint;
        localAnchorA.SetZero();
        localAnchorB.SetZero();
        referenceAngle = 0.0f;
        frequencyHz = 0.0f;
        dampingRatio = 0.0f;
    }

    // Bodies, both anchors from one world point, and the current relative angle.
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchor);

    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    float referenceAngle;
    // 0 makes the weld rigid.
    float frequencyHz;
    float dampingRatio;
};

class b2WeldJoint : public b2AnchoredJoint
{
public:
    explicit b2WeldJoint(const b2WeldJointDef* def);

    b2Vec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;

    float GetReferenceAngle() const { return m_referenceAngle; }
    void SetFrequency(float hz) { m_frequencyHz = hz; }
    float GetFrequency() const { return m_frequencyHz; }
    void SetDampingRatio(float ratio) { m_dampingRatio = ratio; }
    float GetDampingRatio() const { return m_dampingRatio; }

protected:
    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    float m_frequencyHz;
    float m_dampingRatio;
    float m_bias;
    float m_referenceAngle;
    float m_gamma;
    b2Vec3 m_impulse;

    b2Mat33 m_mass;
};
