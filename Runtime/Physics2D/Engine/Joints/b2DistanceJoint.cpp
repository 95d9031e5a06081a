/*
 * Holds two anchors at a set distance with impulses along the line between them.
 * InitVelocityConstraints has to run first in a step, since it caches the lever arms, axis and
 * effective mass that the velocity passes then use unchanged. Those passes add to m_impulse, which
 * survives into the next step for warm starting. The position pass then removes remaining length
 * error by moving the bodies directly, but only for a rigid joint.
 */
#include "Runtime/Physics2D/Engine/Joints/b2DistanceJoint.h"

#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"

// Both bodies must be non-null and already placed, because the world anchors are converted with
// their current transforms. Anchors (0, 0) and (3, 4) give a length of 5. Frequency and damping
// keep their earlier values.
void b2DistanceJointDef::Initialize(b2Body* b1, b2Body* b2, const b2Vec2& anchor1, const b2Vec2& anchor2)
{
    bodyA = b1;
    bodyB = b2;
    localAnchorA = bodyA->GetLocalPoint(anchor1);
    localAnchorB = bodyB->GetLocalPoint(anchor2);
    length = (anchor2 - anchor1).Length();
}

b2DistanceJoint::b2DistanceJoint(const b2DistanceJointDef* def) : b2AnchoredJoint(def, def->localAnchorA, def->localAnchorB)
{
    m_length = def->length;
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;
    m_impulse = 0.0f;
    m_gamma = 0.0f;
    m_bias = 0.0f;
    m_u.SetZero();
    m_mass = 0.0f;
}

void b2DistanceJoint::InitVelocityConstraints(const b2SolverData& data)
{
    LoadSolverBodies();

    const auto [cA, aA, cB, aB] = b2LoadPositions(data, m_indexA, m_indexB);
    auto [vA, wA, vB, wB] = b2LoadVelocities(data, m_indexA, m_indexB);

    const b2Rot qA(aA), qB(aB);
    m_rA = b2Mul(qA, m_localAnchorA - m_localCenterA);
    m_rB = b2Mul(qB, m_localAnchorB - m_localCenterB);
    m_u = cB + m_rB - cA - m_rA;

    // Coincident anchors: no axis.
    const float length = m_u.Length();
    if (length > b2_linearSlop)
        m_u *= 1.0f / length;
    else
        m_u.Set(0.0f, 0.0f);

    // The inverse effective mass along the axis includes how easily each body turns about its
    // centre. Two bodies of inverse mass 1 with anchors at their centres sum to 2, so m_mass is
    // 0.5; two immovable bodies sum to 0 and get mass 0 instead of a division by zero.
    const float crAu = b2Cross(m_rA, m_u);
    const float crBu = b2Cross(m_rB, m_u);
    float invMass = m_invMassA + m_invIA * crAu * crAu + m_invMassB + m_invIB * crBu * crBu;
    m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;

    if (m_frequencyHz > 0.0f)
    {
        const float C = length - m_length;
        const float omega = 2.0f * b2_pi * m_frequencyHz;
        // Damping and stiffness are derived from the rigid mass, so they must be computed before
        // m_mass is replaced by the softened one below.
        const float d = 2.0f * m_mass * m_dampingRatio * omega;
        const float k = m_mass * omega * omega;
        const float h = data.step.dt;
        m_gamma = h * (d + h * k);
        m_gamma = m_gamma != 0.0f ? 1.0f / m_gamma : 0.0f;
        // Without damping this reduces to C / h: an error of 0.1 at a step of 0.02 gives a bias of
        // 5.
        m_bias = C * h * k * m_gamma;
        invMass += m_gamma;
        m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;
    }
    else
    {
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }

    if (data.step.warmStarting)
    {
        // An impulse is force times time, so the stored one is rescaled when the step length
        // changes: at a ratio of 0.5, 4 becomes 2.
        m_impulse *= data.step.dtRatio;
        const b2Vec2 P = m_impulse * m_u;
        b2ApplyPointImpulse(vA, wA, vB, wB, P, m_rA, m_rB, m_invMassA, m_invMassB, m_invIA, m_invIB);
    }
    else
    {
        m_impulse = 0.0f;
    }

    b2StoreVelocities(data, m_indexA, m_indexB, vA, wA, vB, wB);
}

void b2DistanceJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    auto [vA, wA, vB, wB] = b2LoadVelocities(data, m_indexA, m_indexB);

    const b2Vec2 vpA = vA + b2Cross(wA, m_rA);
    const b2Vec2 vpB = vB + b2Cross(wB, m_rB);
    const float Cdot = b2Dot(m_u, vpB - vpA);
    // The gamma term feeds back the impulse so far, which makes the spring yield; it is 0 when
    // rigid. With m_mass 0.5 and anchors separating at 2, a rigid joint gets -1, which cancels the
    // separation.
    const float impulse = -m_mass * (Cdot + m_bias + m_gamma * m_impulse);
    m_impulse += impulse;

    const b2Vec2 P = impulse * m_u;
    b2ApplyPointImpulse(vA, wA, vB, wB, P, m_rA, m_rB, m_invMassA, m_invMassB, m_invIA, m_invIB);

    b2StoreVelocities(data, m_indexA, m_indexB, vA, wA, vB, wB);
}

bool b2DistanceJoint::SolvePositionConstraints(const b2SolverData& data)
{
    // A spring corrects no positions.
    if (m_frequencyHz > 0.0f)
        return true;

    auto [cA, aA, cB, aB] = b2LoadPositions(data, m_indexA, m_indexB);

    const b2Rot qA(aA), qB(aB);
    // Arms and axis are recomputed because position passes move the bodies, leaving the cached
    // m_rA, m_rB and m_u out of date.
    const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_localCenterA);
    const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_localCenterB);
    b2Vec2 u = cB + rB - cA - rA;
    const float length = u.Normalize();
    float C = length - m_length;
    // Limits the correction in one pass so that a large error is worked off gradually instead of
    // in one jump.
    C = b2Clamp(C, -b2_maxLinearCorrection, b2_maxLinearCorrection);

    const float impulse = -m_mass * C;
    const b2Vec2 P = impulse * u;
    b2ApplyPointImpulse(cA, aA, cB, aB, P, rA, rB, m_invMassA, m_invMassB, m_invIA, m_invIB);

    b2StorePositions(data, m_indexA, m_indexB, cA, aA, cB, aB);
    return b2Abs(C) < b2_linearSlop;
}

b2Vec2 b2DistanceJoint::GetReactionForce(float inv_dt) const
{
    return (inv_dt * m_impulse) * m_u;
}

float b2DistanceJoint::GetReactionTorque(float /*inv_dt*/) const
{
    return 0.0f;
}
