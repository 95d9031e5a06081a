/*
 * Holds two bodies together at an anchor and at a reference angle, either rigidly or with a
 * rotational spring when the frequency is above zero. That choice is made again in each solver
 * stage: InitVelocityConstraints prepares m_mass, m_bias and m_gamma for the mode, and
 * SolveVelocityConstraints reads them accordingly. SolvePositionConstraints builds a fresh matrix
 * from current positions. In m_impulse, x and y belong to the point and z to the angle.
 */
#include "Runtime/Physics2D/Engine/Joints/b2WeldJoint.h"

#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"

void b2WeldJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor)
{
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    // The present relative angle becomes the rest angle, so welding does not twist the bodies.
    referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

b2WeldJoint::b2WeldJoint(const b2WeldJointDef* def) : b2AnchoredJoint(def, def->localAnchorA, def->localAnchorB)
{
    m_referenceAngle = def->referenceAngle;
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;
    m_impulse.SetZero();
    m_bias = 0.0f;
    m_gamma = 0.0f;
    m_mass.SetZero();
}

namespace
{
// The weld's full 3 x 3 matrix: the point rows and the angular row.
b2Mat33 WeldMatrix(float mA, float mB, float iA, float iB, const b2Vec2& rA, const b2Vec2& rB)
{
    const b2Mat22 point = b2JointPointMassMatrix(mA, mB, iA, iB, rA, rB);
    b2Mat33 K;
    K.ex.x = point.ex.x;
    K.ey.x = point.ey.x;
    // The coupling terms: an impulse at the anchor also turns the bodies, and a turn also moves
    // the anchor.
    K.ez.x = -rA.y * iA - rB.y * iB;
    K.ex.y = point.ex.y;
    K.ey.y = point.ey.y;
    K.ez.y = rA.x * iA + rB.x * iB;
    // Mirrors the third column into the third row; the symmetric inverse below relies on this.
    K.ex.z = K.ez.x;
    K.ey.z = K.ez.y;
    K.ez.z = iA + iB;
    return K;
}
} // namespace

void b2WeldJoint::InitVelocityConstraints(const b2SolverData& data)
{
    // Fills the indices, centres and inverse masses that the lines below read.
    LoadSolverBodies();

    const float aA = data.positions[m_indexA].a;
    const float aB = data.positions[m_indexB].a;
    auto [vA, wA, vB, wB] = b2LoadVelocities(data, m_indexA, m_indexB);

    const b2Rot qA(aA), qB(aB);
    m_rA = b2Mul(qA, m_localAnchorA - m_localCenterA);
    m_rB = b2Mul(qB, m_localAnchorB - m_localCenterB);

    const float mA = m_invMassA, mB = m_invMassB;
    const float iA = m_invIA, iB = m_invIB;
    const b2Mat33 K = WeldMatrix(mA, mB, iA, iB, m_rA, m_rB);

    if (m_frequencyHz > 0.0f)
    {
        // In spring mode the point is solved without the angle, so the 2 x 2 block is inverted
        // alone. The angular entry is written afterwards, as this call sets the whole matrix.
        K.GetInverse22(&m_mass);

        float invM = iA + iB;
        const float m = invM > 0.0f ? 1.0f / invM : 0.0f;
        const float C = aB - aA - m_referenceAngle;
        const float omega = 2.0f * b2_pi * m_frequencyHz;
        const float d = 2.0f * m * m_dampingRatio * omega;
        const float k = m * omega * omega;
        const float h = data.step.dt;
        // Turns stiffness and damping into a softness and a bias for this step length. With iA =
        // iB = 0.5, 1 Hz, damping 0.5 and h = 0.1: m is 1, d about 6.28, k about 39.5 and m_gamma
        // about 0.977. An angle error of 0.1 then gives a bias of about 0.386, and m_mass.ez.z
        // becomes 1 / 1.977, about 0.506.
        m_gamma = h * (d + h * k);
        m_gamma = m_gamma != 0.0f ? 1.0f / m_gamma : 0.0f;
        m_bias = C * h * k * m_gamma;
        invM += m_gamma;
        m_mass.ez.z = invM != 0.0f ? 1.0f / invM : 0.0f;
    }
    else if (K.ez.z == 0.0f)
    {
        // Neither body can rotate, so the 3 x 3 matrix has an empty angular row and cannot be
        // inverted; the point is solved by itself.
        K.GetInverse22(&m_mass);
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }
    else
    {
        K.GetSymInverse33(&m_mass);
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }

    if (data.step.warmStarting)
    {
        // Scaled to the new step length, since the stored impulse belongs to the previous step.
        m_impulse *= data.step.dtRatio;
        const b2Vec2 P(m_impulse.x, m_impulse.y);
        vA -= mA * P;
        wA -= iA * (b2Cross(m_rA, P) + m_impulse.z);
        vB += mB * P;
        wB += iB * (b2Cross(m_rB, P) + m_impulse.z);
    }
    else
    {
        m_impulse.SetZero();
    }

    b2StoreVelocities(data, m_indexA, m_indexB, vA, wA, vB, wB);
}

void b2WeldJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    auto [vA, wA, vB, wB] = b2LoadVelocities(data, m_indexA, m_indexB);

    const float mA = m_invMassA, mB = m_invMassB;
    const float iA = m_invIA, iB = m_invIB;

    if (m_frequencyHz > 0.0f)
    {
        // The soft angular row first, then the point.
        const float Cdot2 = wB - wA;
        // m_gamma times the accumulated impulse lets the row give way as the load grows, which is
        // what makes it a spring. m_impulse.z therefore has to hold the total so far, before this
        // increment is added.
        const float impulse2 = -m_mass.ez.z * (Cdot2 + m_bias + m_gamma * m_impulse.z);
        m_impulse.z += impulse2;
        wA -= iA * impulse2;
        wB += iB * impulse2;

        // Reads the angular velocities after the spring has changed them, so the point correction
        // accounts for the spring's effect.
        const b2Vec2 Cdot1 = vB + b2Cross(wB, m_rB) - vA - b2Cross(wA, m_rA);
        const b2Vec2 impulse1 = -b2Mul22(m_mass, Cdot1);
        m_impulse.x += impulse1.x;
        m_impulse.y += impulse1.y;

        const b2Vec2 P = impulse1;
        b2ApplyPointImpulse(vA, wA, vB, wB, P, m_rA, m_rB, mA, mB, iA, iB);
    }
    else
    {
        const b2Vec2 Cdot1 = vB + b2Cross(wB, m_rB) - vA - b2Cross(wA, m_rA);
        const float Cdot2 = wB - wA;
        const b2Vec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);
        // Point and angle are solved together, so correcting one does not disturb the other as
        // separate steps would.
        const b2Vec3 impulse = -b2Mul(m_mass, Cdot);
        m_impulse += impulse;

        const b2Vec2 P(impulse.x, impulse.y);
        vA -= mA * P;
        wA -= iA * (b2Cross(m_rA, P) + impulse.z);
        vB += mB * P;
        wB += iB * (b2Cross(m_rB, P) + impulse.z);
    }

    b2StoreVelocities(data, m_indexA, m_indexB, vA, wA, vB, wB);
}

bool b2WeldJoint::SolvePositionConstraints(const b2SolverData& data)
{
    auto [cA, aA, cB, aB] = b2LoadPositions(data, m_indexA, m_indexB);

    const b2Rot qA(aA), qB(aB);
    const float mA = m_invMassA, mB = m_invMassB;
    const float iA = m_invIA, iB = m_invIB;
    const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_localCenterA);
    const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_localCenterB);

    float positionError, angularError;
    const b2Mat33 K = WeldMatrix(mA, mB, iA, iB, rA, rB);

    if (m_frequencyHz > 0.0f)
    {
        const b2Vec2 C1 = cB + rB - cA - rA;
        positionError = C1.Length();
        // The spring is allowed to be away from its rest angle, so the angle neither gets
        // corrected here nor counts against convergence.
        angularError = 0.0f;
        const b2Vec2 P = -K.Solve22(C1);
        b2ApplyPointImpulse(cA, aA, cB, aB, P, rA, rB, mA, mB, iA, iB);
    }
    else
    {
        const b2Vec2 C1 = cB + rB - cA - rA;
        // Angles are not wrapped: a full extra turn of one body counts as an error of 2 pi.
        const float C2 = aB - aA - m_referenceAngle;
        positionError = C1.Length();
        angularError = b2Abs(C2);

        b2Vec3 impulse;
        // Without any rotational freedom the full system is singular, so just the point is solved
        // and the angular part is zero.
        if (K.ez.z > 0.0f)
        {
            impulse = -K.Solve33(b2Vec3(C1.x, C1.y, C2));
        }
        else
        {
            const b2Vec2 impulse2 = -K.Solve22(C1);
            impulse.Set(impulse2.x, impulse2.y, 0.0f);
        }

        const b2Vec2 P(impulse.x, impulse.y);
        // The same update as for velocities, applied to positions: the impulse here is a
        // displacement weighted by mass and is not added to m_impulse.
        cA -= mA * P;
        aA -= iA * (b2Cross(rA, P) + impulse.z);
        cB += mB * P;
        aB += iB * (b2Cross(rB, P) + impulse.z);
    }

    b2StorePositions(data, m_indexA, m_indexB, cA, aA, cB, aB);
    // Both errors were measured before this pass moved the bodies, so success means that the pose
    // was already within tolerance on entry.
    return positionError <= b2_linearSlop && angularError <= b2_angularSlop;
}

b2Vec2 b2WeldJoint::GetReactionForce(float inv_dt) const
{
    // Dividing the accumulated impulse by the step time gives the average force: 0.5 with inv_dt
    // 60 is 30.
    return inv_dt * b2Vec2(m_impulse.x, m_impulse.y);
}

float b2WeldJoint::GetReactionTorque(float inv_dt) const
{
    // Covers the angular row alone; the turning effect of the point force about each centre is not
    // included.
    return inv_dt * m_impulse.z;
}
