#pragma once
// Couples the coordinates of two revolute or prismatic joints: coordinate A + ratio x coordinate B stays
// constant. The gear's own bodies are the second bodies of the two joints.
#include "Runtime/Physics2D/Engine/Joints/b2Joint.h"

struct b2GearJointDef : public b2JointDef
{
    b2GearJointDef()
    {
        type = e_gearJoint;
        joint1 = nullptr;
        joint2 = nullptr;
        ratio = 1.0f;
    }

    // Revolute or prismatic joints.
    b2Joint* joint1;
    b2Joint* joint2;
    float ratio;
};

class b2GearJoint : public b2Joint
{
public:
    explicit b2GearJoint(const b2GearJointDef* def);
    // Both joints exist and are revolute or prismatic.
    static bool Accepts(const b2JointDef* def);

    b2Vec2 GetAnchorA() const override;
    b2Vec2 GetAnchorB() const override;
    b2Vec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;

    b2Joint* GetJoint1() { return m_joint1; }
    b2Joint* GetJoint2() { return m_joint2; }
    void SetRatio(float ratio) { m_ratio = ratio; }
    float GetRatio() const { return m_ratio; }

protected:
    static float ReadGearSide(const b2Joint* joint, const b2Body* first, const b2Body* second, b2Vec2& localAnchorFirst,
                              b2Vec2& localAnchorSecond, float& referenceAngle, b2Vec2& localAxis);

    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    b2Joint* m_joint1;
    b2Joint* m_joint2;
    b2JointType m_typeA;
    b2JointType m_typeB;

    // Body A is joint 1's second body, C its first; B and D likewise of joint 2.
    b2Body* m_bodyC;
    b2Body* m_bodyD;

    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    b2Vec2 m_localAnchorC;
    b2Vec2 m_localAnchorD;
    b2Vec2 m_localAxisC;
    b2Vec2 m_localAxisD;
    float m_referenceAngleA;
    float m_referenceAngleB;
    float m_constant;
    float m_ratio;
    float m_impulse;

    int32_t m_indexA, m_indexB, m_indexC, m_indexD;
    b2Vec2 m_lcA, m_lcB, m_lcC, m_lcD;
    float m_mA, m_mB, m_mC, m_mD;
    float m_iA, m_iB, m_iC, m_iD;
    b2Vec2 m_JvAC, m_JvBD;
    float m_JwA, m_JwB, m_JwC, m_JwD;
    float m_mass;
    // The coupled joints' first bodies are not in this island (made inactive): nothing is solved.
    bool m_skipped;
};
