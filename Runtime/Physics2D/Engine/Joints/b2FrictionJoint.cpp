/*
 * Slows relative motion at an anchor by driving both relative spin and relative velocity towards
 * zero. Each step, InitVelocityConstraints builds the masses and reapplies the stored impulses,
 * then the velocity passes refine them within limits of step time times maximum torque or force.
 * The totals persist between steps, so they serve both as warm start and as the source of the
 * reaction values.
 */
#include "Runtime/Physics2D/Engine/Joints/b2FrictionJoint.h"

#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"

void b2FrictionJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor)
{
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
}

b2FrictionJoint::b2FrictionJoint(const b2FrictionJointDef* def) : b2AnchoredJoint(def, def->localAnchorA, def->localAnchorB)
{
    m_linearImpulse.SetZero();
    m_angularImpulse = 0.0f;
    // A limit of 0 clamps the matching impulse to zero, which turns that part of the friction off.
    m_maxForce = def->maxForce;
    m_maxTorque = def->maxTorque;
    m_linearMass.SetZero();
    m_angularMass = 0.0f;
}

void b2FrictionJoint::InitVelocityConstraints(const b2SolverData& data)
{
    LoadSolverBodies();

    const float aA = data.positions[m_indexA].a;
    const float aB = data.positions[m_indexB].a;
    auto [vA, wA, vB, wB] = b2LoadVelocities(data, m_indexA, m_indexB);

    const b2Rot qA(aA), qB(aB);
    m_rA = b2Mul(qA, m_localAnchorA - m_localCenterA);
    m_rB = b2Mul(qB, m_localAnchorB - m_localCenterB);

    const float mA = m_invMassA, mB = m_invMassB;
    const float iA = m_invIA, iB = m_invIB;
    m_linearMass = b2JointPointMassMatrix(mA, mB, iA, iB, m_rA, m_rB).GetInverse();
    m_angularMass = b2JointAngularMass(iA, iB);

    if (data.step.warmStarting)
    {
        m_linearImpulse *= data.step.dtRatio;
        m_angularImpulse *= data.step.dtRatio;
        const b2Vec2 P(m_linearImpulse.x, m_linearImpulse.y);
        vA -= mA * P;
        // The angular impulse acts on top of the turning effect of P, so b2ApplyPointImpulse alone
        // would not cover this.
        wA -= iA * (b2Cross(m_rA, P) + m_angularImpulse);
        vB += mB * P;
        wB += iB * (b2Cross(m_rB, P) + m_angularImpulse);
    }
    else
    {
        m_linearImpulse.SetZero();
        m_angularImpulse = 0.0f;
    }

    b2StoreVelocities(data, m_indexA, m_indexB, vA, wA, vB, wB);
}

void b2FrictionJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    auto [vA, wA, vB, wB] = b2LoadVelocities(data, m_indexA, m_indexB);

    const float mA = m_invMassA, mB = m_invMassB;
    const float iA = m_invIA, iB = m_invIB;
    const float h = data.step.dt;

    // Angular friction.
    {
        const float Cdot = wB - wA;
        float impulse = -m_angularMass * Cdot;
        const float oldImpulse = m_angularImpulse;
        const float maxImpulse = h * m_maxTorque;
        // The running total is clamped, not the increment, so later passes can take back what
        // earlier ones applied. With a limit of 1, a total of 0.8 and a new impulse of 0.5, the
        // total becomes 1 and only 0.2 is applied.
        m_angularImpulse = b2Clamp(m_angularImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_angularImpulse - oldImpulse;
        wA -= iA * impulse;
        wB += iB * impulse;
    }

    // Linear friction.
    {
        // Reads the angular velocities just changed above, so the linear part accounts for the
        // angular correction.
        const b2Vec2 Cdot = vB + b2Cross(wB, m_rB) - vA - b2Cross(wA, m_rA);
        b2Vec2 impulse = -b2Mul(m_linearMass, Cdot);
        const b2Vec2 oldImpulse = m_linearImpulse;
        // Clamping by length keeps the direction and makes the limit equal in all directions: (3,
        // 4) with a limit of 2.5 becomes (1.5, 2).
        m_linearImpulse = b2ClampImpulseLength(m_linearImpulse + impulse, h * m_maxForce);
        impulse = m_linearImpulse - oldImpulse;
        b2ApplyPointImpulse(vA, wA, vB, wB, impulse, m_rA, m_rB, mA, mB, iA, iB);
    }

    b2StoreVelocities(data, m_indexA, m_indexB, vA, wA, vB, wB);
}

bool b2FrictionJoint::SolvePositionConstraints(const b2SolverData& /*data*/)
{
    // Friction has no target position, so there is never an error to correct.
    return true;
}

b2Vec2 b2FrictionJoint::GetReactionForce(float inv_dt) const
{
    return inv_dt * m_linearImpulse;
}

float b2FrictionJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * m_angularImpulse;
}
