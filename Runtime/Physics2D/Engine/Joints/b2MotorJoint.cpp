/*
 * Steers body B's origin towards a target offset and angle relative to body A by solving
 * velocities with a bias proportional to the remaining error. InitVelocityConstraints measures the
 * error once per step and caches lever arms and masses; SolveVelocityConstraints then iterates on
 * those cached values. The accumulated impulses are kept between steps, for warm starting and for
 * the reaction getters. Because the bias does the correcting, there is no separate position pass.
 */
#include "Runtime/Physics2D/Engine/Joints/b2MotorJoint.h"

#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"

void b2MotorJointDef::Initialize(b2Body* bA, b2Body* bB)
{
    bodyA = bA;
    bodyB = bB;
    // Taking the target from the bodies' present pose means that the joint starts with zero error.
    linearOffset = bodyA->GetLocalPoint(bodyB->GetPosition());
    angularOffset = bodyB->GetAngle() - bodyA->GetAngle();
}

b2MotorJoint::b2MotorJoint(const b2MotorJointDef* def) : b2Joint(def)
{
    m_linearOffset = def->linearOffset;
    m_angularOffset = def->angularOffset;
    m_linearImpulse.SetZero();
    m_angularImpulse = 0.0f;
    m_maxForce = def->maxForce;
    m_maxTorque = def->maxTorque;
    m_correctionFactor = def->correctionFactor;
    m_indexA = m_indexB = 0;
    m_rA.SetZero();
    m_rB.SetZero();
    m_localCenterA.SetZero();
    m_localCenterB.SetZero();
    m_linearError.SetZero();
    m_angularError = 0.0f;
    m_invMassA = m_invMassB = m_invIA = m_invIB = 0.0f;
    m_linearMass.SetZero();
    m_angularMass = 0.0f;
}

void b2MotorJoint::InitVelocityConstraints(const b2SolverData& data)
{
    // Has to come first: the indices it fills select the entries read from the solver arrays
    // below.
    LoadSolverBodies(m_indexA, m_indexB, m_localCenterA, m_localCenterB, m_invMassA, m_invMassB, m_invIA, m_invIB);

    const auto [cA, aA, cB, aB] = b2LoadPositions(data, m_indexA, m_indexB);
    auto [vA, wA, vB, wB] = b2LoadVelocities(data, m_indexA, m_indexB);

    const b2Rot qA(aA), qB(aB);
    // The lever arms of the bodies' origins.
    m_rA = b2Mul(qA, -m_localCenterA);
    m_rB = b2Mul(qB, -m_localCenterB);

    const float mA = m_invMassA, mB = m_invMassB;
    const float iA = m_invIA, iB = m_invIB;
    // Maps a relative velocity at the two origins to the impulse that cancels it. Inverted once
    // here, since the iterations reuse it with fixed lever arms.
    m_linearMass = b2JointPointMassMatrix(mA, mB, iA, iB, m_rA, m_rB).GetInverse();
    m_angularMass = b2JointAngularMass(iA, iB);

    // cB + m_rB is B's origin and cA + m_rA is A's. With A unrotated at (0, 0), an offset of (2,
    // 0) and B's origin at (2.5, 0), the error is (0.5, 0).
    m_linearError = cB + m_rB - cA - m_rA - b2Mul(qA, m_linearOffset);
    m_angularError = aB - aA - m_angularOffset;

    if (data.step.warmStarting)
    {
        // An impulse is force times time, so last step's value is rescaled to the new step length
        // before it is reused as the first guess.
        m_linearImpulse *= data.step.dtRatio;
        m_angularImpulse *= data.step.dtRatio;
        const b2Vec2 P(m_linearImpulse.x, m_linearImpulse.y);
        vA -= mA * P;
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

void b2MotorJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    auto [vA, wA, vB, wB] = b2LoadVelocities(data, m_indexA, m_indexB);

    const float mA = m_invMassA, mB = m_invMassB;
    const float iA = m_invIA, iB = m_invIB;
    const float h = data.step.dt;
    const float inv_h = data.step.inv_dt;

    // Angular.
    {
        // The bias asks for a speed that removes part of the error in one step: error 0.1, factor
        // 0.3 and inv_h 60 give 1.8 rad/s.
        const float Cdot = wB - wA + inv_h * m_correctionFactor * m_angularError;
        float impulse = -m_angularMass * Cdot;
        const float oldImpulse = m_angularImpulse;
        const float maxImpulse = h * m_maxTorque;
        // The running total is clamped, not the increment, so later iterations can take back
        // earlier impulse. With a bound of 2 and a total of 1.5, an increment of 1 leaves the
        // total at 2 and applies just 0.5.
        m_angularImpulse = b2Clamp(m_angularImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_angularImpulse - oldImpulse;
        wA -= iA * impulse;
        wB += iB * impulse;
    }

    // Linear.
    {
        // Uses wA and wB as already changed by the angular part, so the linear part sees its
        // effect within the same iteration.
        const b2Vec2 Cdot = vB + b2Cross(wB, m_rB) - vA - b2Cross(wA, m_rA) + inv_h * m_correctionFactor * m_linearError;
        b2Vec2 impulse = -b2Mul(m_linearMass, Cdot);
        const b2Vec2 oldImpulse = m_linearImpulse;
        m_linearImpulse = b2ClampImpulseLength(m_linearImpulse + impulse, h * m_maxForce);
        impulse = m_linearImpulse - oldImpulse;
        b2ApplyPointImpulse(vA, wA, vB, wB, impulse, m_rA, m_rB, mA, mB, iA, iB);
    }

    b2StoreVelocities(data, m_indexA, m_indexB, vA, wA, vB, wB);
}

bool b2MotorJoint::SolvePositionConstraints(const b2SolverData& /*data*/)
{
    // The error is worked off through the velocity bias, so this reports the joint as settled and
    // never holds up the position iterations.
    return true;
}

b2Vec2 b2MotorJoint::GetAnchorA() const
{
    return m_bodyA->GetPosition();
}

b2Vec2 b2MotorJoint::GetAnchorB() const
{
    return m_bodyB->GetPosition();
}

b2Vec2 b2MotorJoint::GetReactionForce(float inv_dt) const
{
    return inv_dt * m_linearImpulse;
}

float b2MotorJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * m_angularImpulse;
}

void b2MotorJoint::SetLinearOffset(const b2Vec2& linearOffset)
{
    // Exact comparison: setting the same target every frame does not keep sleeping bodies awake.
    if (linearOffset.x == m_linearOffset.x && linearOffset.y == m_linearOffset.y)
        return;
    m_bodyA->SetAwake(true);
    m_bodyB->SetAwake(true);
    m_linearOffset = linearOffset;
}

void b2MotorJoint::SetAngularOffset(float angularOffset)
{
    if (angularOffset == m_angularOffset)
        return;
    m_bodyA->SetAwake(true);
    m_bodyB->SetAwake(true);
    m_angularOffset = angularOffset;
}
