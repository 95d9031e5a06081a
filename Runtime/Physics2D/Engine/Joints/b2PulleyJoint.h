/*
 * Declares the pulley joint and its definition. The definition gives ground points in world
 * coordinates, body anchors in local ones, and the reference lengths with their ratio; the joint
 * condenses the lengths and ratio into one constant that its solver maintains.
 */
#pragma once
// Links two bodies over two fixed ground points: length A + ratio x length B stays constant.
#include "Runtime/Physics2D/Engine/Joints/b2Joint.h"

struct b2PulleyJointDef : public b2JointDef
{
    b2PulleyJointDef()
    {
        type = e_pulleyJoint;
        groundAnchorA.Set(-1.0f, 1.0f);
        groundAnchorB.Set(1.0f, 1.0f);
        localAnchorA.Set(-1.0f, 0.0f);
        localAnchorB.Set(1.0f, 0.0f);
        // Lengths start at zero, so a definition filled by hand has to set them; Initialize
        // measures them instead.
        lengthA = 0.0f;
        lengthB = 0.0f;
        ratio = 1.0f;
        // Set to true here so that the two linked bodies can still collide with each other.
        collideConnected = true;
    }

    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& groundAnchorA, const b2Vec2& groundAnchorB,
                    const b2Vec2& anchorA, const b2Vec2& anchorB, float ratio);

    b2Vec2 groundAnchorA;
    b2Vec2 groundAnchorB;
    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    float lengthA;
    float lengthB;
    // Weight of side B: with 2, side B moves half as far as side A.
    float ratio;
};

class b2PulleyJoint : public b2AnchoredJoint
{
public:
    explicit b2PulleyJoint(const b2PulleyJointDef* def);

    b2Vec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;
    void ShiftOrigin(const b2Vec2& newOrigin) override;

    b2Vec2 GetGroundAnchorA() const { return m_groundAnchorA; }
    b2Vec2 GetGroundAnchorB() const { return m_groundAnchorB; }
    // The reference length from the definition, not the present one; use GetCurrentLengthA for
    // that.
    float GetLengthA() const { return m_lengthA; }
    float GetLengthB() const { return m_lengthB; }
    float GetRatio() const { return m_ratio; }
    float GetCurrentLengthA() const;
    float GetCurrentLengthB() const;

protected:
    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    b2Vec2 m_groundAnchorA;
    b2Vec2 m_groundAnchorB;
    float m_lengthA;
    float m_lengthB;
    // m_lengthA + m_ratio x m_lengthB, computed once in the constructor.
    float m_constant;
    float m_ratio;
    float m_impulse;

    // Rope directions from ground point to anchor, refreshed each step; zero for a side too short
    // to have one.
    b2Vec2 m_uA;
    b2Vec2 m_uB;
    float m_mass;
};
