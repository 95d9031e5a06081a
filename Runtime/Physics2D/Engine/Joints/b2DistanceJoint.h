#pragma once
// Holds two anchors at a length, rigidly or as a damped spring.
#include "Runtime/Physics2D/Engine/Joints/b2Joint.h"

struct b2DistanceJointDef : public b2JointDef
{
    b2DistanceJointDef()
    {
        type = e_distanceJoint;
        localAnchorA.SetZero();
        localAnchorB.SetZero();
        length = 1.0f;
        frequencyHz = 0.0f;
        dampingRatio = 0.0f;
    }

    // Bodies, anchors from two world points, and their distance as the length.
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchorA, const b2Vec2& anchorB);

    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    float length;
    // 0 makes the joint rigid.
    float frequencyHz;
    float dampingRatio;
};

class b2DistanceJoint : public b2AnchoredJoint
{
public:
    explicit b2DistanceJoint(const b2DistanceJointDef* def);

    b2Vec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;

    // Written directly, without waking the bodies.
    void SetLength(float length) { m_length = length; }
    float GetLength() const { return m_length; }
    void SetFrequency(float hz) { m_frequencyHz = hz; }
    float GetFrequency() const { return m_frequencyHz; }
    void SetDampingRatio(float ratio) { m_dampingRatio = ratio; }
    float GetDampingRatio() const { return m_dampingRatio; }
    float GetImpulse() const { return m_impulse; }

protected:
    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    float m_frequencyHz;
    float m_dampingRatio;
    float m_bias;
    float m_gamma;
    float m_impulse;
    float m_length;

    b2Vec2 m_u;
    float m_mass;
};
