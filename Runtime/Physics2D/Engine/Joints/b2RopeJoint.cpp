/*
 * Keeps two anchors from moving further apart than a maximum length while leaving them free to
 * approach. InitVelocityConstraints caches direction, length and effective mass;
 * SolveVelocityConstraints applies impulses that can pull but not push; SolvePositionConstraints
 * removes what excess remains. The accumulated impulse is zero or negative, as the direction runs
 * from anchor A to anchor B.
 */
#include "Runtime/Physics2D/Engine/Joints/b2RopeJoint.h"

#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"

b2RopeJoint::b2RopeJoint(const b2RopeJointDef* def) : b2AnchoredJoint(def, def->localAnchorA, def->localAnchorB)
{
    m_maxLength = def->maxLength;
    m_mass = 0.0f;
    m_impulse = 0.0f;
    m_state = e_inactiveLimit;
    m_length = 0.0f;
    m_u.SetZero();
}

void b2RopeJoint::InitVelocityConstraints(const b2SolverData& data)
{
    LoadSolverBodies();

    const auto [cA, aA, cB, aB] = b2LoadPositions(data, m_indexA, m_indexB);
    auto [vA, wA, vB, wB] = b2LoadVelocities(data, m_indexA, m_indexB);

    const b2Rot qA(aA), qB(aB);
    m_rA = b2Mul(qA, m_localAnchorA - m_localCenterA);
    m_rB = b2Mul(qB, m_localAnchorB - m_localCenterB);
    m_u = cB + m_rB - cA - m_rA;
    m_length = m_u.Length();

    const float C = m_length - m_maxLength;
    // Set before the early return below, so the reported state is current even when the anchors
    // coincide.
    m_state = C > 0.0f ? e_atUpperLimit : e_inactiveLimit;

    // Coincident anchors: nothing to hold this step.
    if (m_length <= b2_linearSlop)
    {
        m_u.SetZero();
        m_mass = 0.0f;
        m_impulse = 0.0f;
        // The velocities were not changed, so nothing has to be stored. The zero mass also makes
        // this step's later impulses zero.
        return;
    }
    m_u *= 1.0f / m_length;

    const float crA = b2Cross(m_rA, m_u);
    const float crB = b2Cross(m_rB, m_u);
    const float invMass = m_invMassA + m_invIA * crA * crA + m_invMassB + m_invIB * crB * crB;
    // A sum of zero means that neither body can respond; a mass of zero then gives no impulse.
    m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;

    if (data.step.warmStarting)
    {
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

void b2RopeJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    auto [vA, wA, vB, wB] = b2LoadVelocities(data, m_indexA, m_indexB);

    const b2Vec2 vpA = vA + b2Cross(wA, m_rA);
    const b2Vec2 vpB = vB + b2Cross(wB, m_rB);
    const float C = m_length - m_maxLength;
    float Cdot = b2Dot(m_u, vpB - vpA);

    // Slack: only what would close the gap in this step is prevented.
    if (C < 0.0f)
        Cdot += data.step.inv_dt * C;

    float impulse = -m_mass * Cdot;
    const float oldImpulse = m_impulse;
    // Capping the total at zero keeps the rope from pushing. The difference is what gets applied,
    // so an earlier pull can be partly taken back.
    m_impulse = b2Min(0.0f, m_impulse + impulse);
    impulse = m_impulse - oldImpulse;

    const b2Vec2 P = impulse * m_u;
    b2ApplyPointImpulse(vA, wA, vB, wB, P, m_rA, m_rB, m_invMassA, m_invMassB, m_invIA, m_invIB);

    b2StoreVelocities(data, m_indexA, m_indexB, vA, wA, vB, wB);
}

bool b2RopeJoint::SolvePositionConstraints(const b2SolverData& data)
{
    auto [cA, aA, cB, aB] = b2LoadPositions(data, m_indexA, m_indexB);

    const b2Rot qA(aA), qB(aB);
    const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_localCenterA);
    const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_localCenterB);
    b2Vec2 u = cB + rB - cA - rA;
    const float length = u.Normalize();
    float C = length - m_maxLength;
    // The lower bound ignores a slack rope; the upper bound limits how far one pass may move the
    // bodies, so a large excess is worked off over several passes.
    C = b2Clamp(C, 0.0f, b2_maxLinearCorrection);

    // Uses the mass from InitVelocityConstraints, though direction and lever arms are fresh.
    const float impulse = -m_mass * C;
    const b2Vec2 P = impulse * u;
    b2ApplyPointImpulse(cA, aA, cB, aB, P, rA, rB, m_invMassA, m_invMassB, m_invIA, m_invIB);

    b2StorePositions(data, m_indexA, m_indexB, cA, aA, cB, aB);
    // Tests the unclamped excess from before the correction; a slack rope gives a negative value
    // and passes at once.
    return length - m_maxLength < b2_linearSlop;
}

b2Vec2 b2RopeJoint::GetReactionForce(float inv_dt) const
{
    return (inv_dt * m_impulse) * m_u;
}

float b2RopeJoint::GetReactionTorque(float /*inv_dt*/) const
{
    return 0.0f;
}
