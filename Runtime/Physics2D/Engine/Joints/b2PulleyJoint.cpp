/*
 * Holds length A + ratio x length B at the value set by the definition. Each step starts in
 * InitVelocityConstraints, which caches the two rope directions, the effective mass and the warm
 * start. SolveVelocityConstraints then cancels the rate at which the total changes, and
 * SolvePositionConstraints recomputes the geometry from current positions to remove the drift that
 * is left. A single scalar impulse serves both sides, scaled by the ratio on side B.
 */
#include "Runtime/Physics2D/Engine/Joints/b2PulleyJoint.h"

#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"

namespace
{
// A side shorter than ten slops has no direction.
constexpr float kMinPulleyLength = 10.0f * b2_linearSlop;

// Returns the unit vector from ground point to anchor, or zero for a very short side. The zero
// keeps the division away from tiny lengths and makes the impulse on that side vanish.
b2Vec2 PulleyDirection(const b2Vec2& u)
{
    const float length = u.Length();
    return length > kMinPulleyLength ? (1.0f / length) * u : b2Vec2(0.0f, 0.0f);
}
} // namespace

void b2PulleyJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& groundA, const b2Vec2& groundB,
                                  const b2Vec2& anchorA, const b2Vec2& anchorB, float r)
{
    bodyA = bA;
    bodyB = bB;
    groundAnchorA = groundA;
    groundAnchorB = groundB;
    localAnchorA = bodyA->GetLocalPoint(anchorA);
    localAnchorB = bodyB->GetLocalPoint(anchorB);
    // Measured from the anchors as passed in, so the joint starts with its length equation
    // satisfied.
    lengthA = (anchorA - groundA).Length();
    lengthB = (anchorB - groundB).Length();
    ratio = r;
}

b2PulleyJoint::b2PulleyJoint(const b2PulleyJointDef* def) : b2AnchoredJoint(def, def->localAnchorA, def->localAnchorB)
{
    m_groundAnchorA = def->groundAnchorA;
    m_groundAnchorB = def->groundAnchorB;
    m_lengthA = def->lengthA;
    m_lengthB = def->lengthB;
    m_ratio = def->ratio;
    // The total to keep. Lengths 4 and 3 with ratio 2 give 10; if side A grows to 6, side B has to
    // shrink to 2.
    m_constant = def->lengthA + m_ratio * def->lengthB;
    m_impulse = 0.0f;
    m_uA.SetZero();
    m_uB.SetZero();
    m_mass = 0.0f;
}

void b2PulleyJoint::InitVelocityConstraints(const b2SolverData& data)
{
    LoadSolverBodies();

    const auto [cA, aA, cB, aB] = b2LoadPositions(data, m_indexA, m_indexB);
    auto [vA, wA, vB, wB] = b2LoadVelocities(data, m_indexA, m_indexB);

    const b2Rot qA(aA), qB(aB);
    m_rA = b2Mul(qA, m_localAnchorA - m_localCenterA);
    m_rB = b2Mul(qB, m_localAnchorB - m_localCenterB);
    m_uA = PulleyDirection(cA + m_rA - m_groundAnchorA);
    m_uB = PulleyDirection(cB + m_rB - m_groundAnchorB);

    // How strongly a pull along the rope turns the body; zero when the rope's line passes through
    // the centre of mass.
    const float ruA = b2Cross(m_rA, m_uA);
    const float ruB = b2Cross(m_rB, m_uB);
    const float mA = m_invMassA + m_invIA * ruA * ruA;
    const float mB = m_invMassB + m_invIB * ruB * ruB;
    // The ratio enters squared: once because B's impulse is scaled by it, once because B's speed
    // is. Inverse masses of 1 and 1 with ratio 2 and no lever arm give 1 + 4 = 5, so m_mass is
    // 0.2.
    m_mass = mA + m_ratio * m_ratio * mB;
    // When neither side can move, the sum is zero and stays so, which turns the impulses into zero
    // instead of dividing by zero.
    if (m_mass > 0.0f)
        m_mass = 1.0f / m_mass;

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        // The minus sign points from the anchor to the ground point, so a positive impulse
        // shortens both sides.
        const b2Vec2 PA = -m_impulse * m_uA;
        const b2Vec2 PB = (-m_ratio * m_impulse) * m_uB;
        vA += m_invMassA * PA;
        wA += m_invIA * b2Cross(m_rA, PA);
        vB += m_invMassB * PB;
        wB += m_invIB * b2Cross(m_rB, PB);
    }
    else
    {
        m_impulse = 0.0f;
    }

    b2StoreVelocities(data, m_indexA, m_indexB, vA, wA, vB, wB);
}

void b2PulleyJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    auto [vA, wA, vB, wB] = b2LoadVelocities(data, m_indexA, m_indexB);

    const b2Vec2 vpA = vA + b2Cross(wA, m_rA);
    const b2Vec2 vpB = vB + b2Cross(wB, m_rB);
    // Rate of change of the constant minus the current total: negative while the rope as a whole
    // is getting longer, which yields a positive, shortening impulse.
    const float Cdot = -b2Dot(m_uA, vpA) - m_ratio * b2Dot(m_uB, vpB);
    const float impulse = -m_mass * Cdot;
    // Not clamped, so the joint resists shortening of the total as well as lengthening.
    m_impulse += impulse;

    const b2Vec2 PA = -impulse * m_uA;
    const b2Vec2 PB = -m_ratio * impulse * m_uB;
    vA += m_invMassA * PA;
    wA += m_invIA * b2Cross(m_rA, PA);
    vB += m_invMassB * PB;
    wB += m_invIB * b2Cross(m_rB, PB);

    b2StoreVelocities(data, m_indexA, m_indexB, vA, wA, vB, wB);
}

bool b2PulleyJoint::SolvePositionConstraints(const b2SolverData& data)
{
    auto [cA, aA, cB, aB] = b2LoadPositions(data, m_indexA, m_indexB);

    const b2Rot qA(aA), qB(aB);
    // Recomputed instead of taken from m_rA and m_rB, since the positions have moved since those
    // were cached.
    const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_localCenterA);
    const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_localCenterB);
    const b2Vec2 sideA = cA + rA - m_groundAnchorA;
    const b2Vec2 sideB = cB + rB - m_groundAnchorB;
    const float lengthA = sideA.Length();
    const float lengthB = sideB.Length();
    const b2Vec2 uA = PulleyDirection(sideA);
    const b2Vec2 uB = PulleyDirection(sideB);

    const float ruA = b2Cross(rA, uA);
    const float ruB = b2Cross(rB, uB);
    const float mA = m_invMassA + m_invIA * ruA * ruA;
    const float mB = m_invMassB + m_invIB * ruB * ruB;
    float mass = mA + m_ratio * m_ratio * mB;
    if (mass > 0.0f)
        mass = 1.0f / mass;

    // With constant 10, ratio 2, lengths 4.5 and 3 and the mass of 0.2 from inverse masses of 1, C
    // is -0.5 and the impulse 0.1. A moves 0.1 and B 0.2 towards their ground points: 4.4 + 2 x
    // 2.8 = 10.
    const float C = m_constant - lengthA - m_ratio * lengthB;
    const float linearError = b2Abs(C);
    const float impulse = -mass * C;

    const b2Vec2 PA = -impulse * uA;
    const b2Vec2 PB = -m_ratio * impulse * uB;
    cA += m_invMassA * PA;
    aA += m_invIA * b2Cross(rA, PA);
    cB += m_invMassB * PB;
    aB += m_invIB * b2Cross(rB, PB);

    b2StorePositions(data, m_indexA, m_indexB, cA, aA, cB, aB);
    // Judges the error found before this correction, so a pass that fixes a large error still asks
    // for another.
    return linearError < b2_linearSlop;
}

b2Vec2 b2PulleyJoint::GetReactionForce(float inv_dt) const
{
    return (inv_dt * m_impulse) * m_uB;
}

float b2PulleyJoint::GetReactionTorque(float /*inv_dt*/) const
{
    // The rope acts through the anchors and adds no torque of its own.
    return 0.0f;
}

float b2PulleyJoint::GetCurrentLengthA() const
{
    // Measured from the body's present transform, whereas GetLengthA returns the length from the
    // definition.
    return (m_bodyA->GetWorldPoint(m_localAnchorA) - m_groundAnchorA).Length();
}

float b2PulleyJoint::GetCurrentLengthB() const
{
    return (m_bodyB->GetWorldPoint(m_localAnchorB) - m_groundAnchorB).Length();
}

void b2PulleyJoint::ShiftOrigin(const b2Vec2& newOrigin)
{
    // Ground anchors are world points and have to follow the origin; the local anchors move with
    // their bodies.
    m_groundAnchorA -= newOrigin;
    m_groundAnchorB -= newOrigin;
}
