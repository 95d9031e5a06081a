// The kit's joints. Each joint is a btTypedConstraint of our own whose rows are planned afresh from
// the actors' poses whenever the solver asks: locked motions hold with the solver's error
// reduction, limits act once within their contact distance, the revolute drive is a velocity row
// bounded by its force limit. Springs, drives and soft limits are implicit impulses given before the
// step. Breaking and projection are judged after the step from the force the solver applied and
// the poses it left.
#include "Platform/PhysicsKit/PhysicsKit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include <btBulletDynamicsCommon.h>

namespace physx
{
namespace kit
{
// These four are defined elsewhere in the kit. The code below passes a missing actor to them as
// null, and it reads a null result from JointBody as an anchor fixed in the world, whether the
// actor is static or absent.
btRigidBody* JointBody(const PxRigidActor* actor);
btDiscreteDynamicsWorld* JointWorld(const PxRigidActor* actor);
void JointWake(PxRigidActor* actor);
void JointReportError(PxErrorCode code, const char* message);

namespace
{
const float kPi = 3.14159265358979f;
// Top speed that a row may ask for in getInfo2, and the largest change of relative speed that
// SpringImpulse may cause in one step. Raising it lets badly separated joints snap together
// harder.
const float kMaxCorrection = 1000.0f;

btVector3 B(const PxVec3& v)
{
    return btVector3(v.x, v.y, v.z);
}
PxVec3 P(const btVector3& v)
{
    return PxVec3(v.x(), v.y(), v.z());
}

// Frames within 1e7 of their actor: beyond that the rows' lever arms leave float range.
const float kMaxFrameDistance = 1e7f;

// Brings an angle into (-pi, pi] by whole turns, so 3.5 becomes about -2.783 and exactly -pi
// becomes pi. It steps one turn at a time and so expects angles only a few turns out, such as the
// difference of two twists.
float WrapAngle(float a)
{
    while (a > kPi)
        a -= 2 * kPi;
    while (a <= -kPi)
        a += 2 * kPi;
    return a;
}

// The turn about x of a rotation, in (-pi, pi].
float TwistAngle(PxQuat q)
{
    // q and -q are the same rotation. Taking the one with w >= 0 keeps the half angle within a
    // quarter turn, so x = 0.5, w = -0.866 reads as -60 degrees and not as 300.
    if (q.w < 0)
        q = PxQuat(-q.x, -q.y, -q.z, -q.w);
    // Since q = swing * twist and the swing has no x part, x and w both carry the same swing
    // factor, and atan2 cancels it. This is why y and z can be ignored here.
    return WrapAngle(2.0f * std::atan2(q.x, q.w));
}

// The rest of the rotation once its twist is taken out (q = swing * twist), with w >= 0.
PxQuat SwingOf(PxQuat q)
{
    // Quaternions hold half angles. Multiplying on the right by the opposite twist undoes the
    // twist and leaves a rotation whose x part is zero, which plan() and project() rely on when
    // they read only y and z.
    const float t = TwistAngle(q) * 0.5f;
    PxQuat s = q * PxQuat(-std::sin(t), 0, 0, std::cos(t));
    if (s.w < 0)
        s = PxQuat(-s.x, -s.y, -s.z, -s.w);
    return s;
}

PxQuat Normalized(const PxQuat& q)
{
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A quaternion of zero length has no direction to keep and yields the default one instead of a
    // division by zero.
    return n > 0 ? PxQuat(q.x / n, q.y / n, q.z / n, q.w / n) : PxQuat();
}

// The rotation vector (axis times angle) of a rotation.
PxVec3 RotationVector(PxQuat q)
{
    if (q.w < 0)
        q = PxQuat(-q.x, -q.y, -q.z, -q.w);
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    // For a tiny angle the sine of the half angle equals the half angle, so twice the vector part
    // is already the answer, and the division by len below is avoided.
    if (len < 1e-9f)
        return PxVec3(2 * q.x, 2 * q.y, 2 * q.z);
    // A quarter turn about y has y = w = 0.7071: len is 0.7071, atan2 gives pi/4, angle is pi/2,
    // and the result is (0, 1.5708, 0).
    const float angle = 2.0f * std::atan2(len, q.w);
    return PxVec3(q.x, q.y, q.z) * (angle / len);
}

} // namespace

// One scalar constraint between the two bodies, either along a line through the anchors or about
// an axis. plan() writes rows, and then either the solver (hard rows and hard limits) or
// applySoftLimits (soft ones) consumes them.
struct Row
{
    bool angular = false;
    // Unit axis in world space. Motion of body B relative to body A along it counts as positive,
    // and a positive impulse pushes B along it and A against it.
    btVector3 axis;
    // Hard rows: the velocity they aim for minus the error reduction of `error`.
    bool limit = false;
    // For a hard row, error is the signed offset along the axis. For a limit row the same field
    // holds the room left, so the two kinds must not be mixed up when the target speed is worked
    // out.
    float error = 0, velocity = 0;
    // Limit rows: the free distance left (negative when past the limit), the axis pointing inwards.
    float restitution = 0, bounceThreshold = 0, relative = 0;
    // Bounds on the impulse of one step, not on a force. Hard rows leave both open, limits set lo
    // to 0 so that they can only push inwards, and the revolute drive uses its force limit times
    // the step.
    float lo = -FLT_MAX, hi = FLT_MAX;
    // A soft limit past its bound: a spring of this stiffness and damping, given before the step.
    bool soft = false;
    float stiffness = 0, damping = 0;
};

class JointRows;

// All the state behind one public joint, whatever its type. The joint and its constraint both
// point here, the list in Joints() holds it until release(), and the solver rows exist only while
// the joint is in a world. The actors are borrowed: JointsActorLeaving clears a slot when its
// actor is released.
struct JointImpl
{
    PxJoint* owner = nullptr;
    PxU32 type = 0;
    PxRigidActor* actors[2] = {nullptr, nullptr};
    // Joint frames as given by the user, each in its own actor's space, or in the world when that
    // actor is null.
    PxTransform local[2];
    float breakForce = FLT_MAX, breakTorque = FLT_MAX;
    PxU32 flags = 0;
    // Rows whose response to a unit impulse lies below this are skipped by the solver rows, the
    // soft limits, the springs and the drives. Zero skips nothing.
    float minResponse = 0;
    // Projection acts only past one of these. The measured angle cannot exceed pi, so the default
    // angular tolerance never sets it off, and the linear default is far beyond any ordinary joint
    // error.
    float projectionLinear = 1e10f, projectionAngular = kPi;
    PxVec3 force, torque;
    // Held by value, so the pointer handed out by PxJoint::getConstraint stays good until the
    // joint is released, even after it has broken.
    PxConstraint constraint;
    // Revolute.
    PxJointAngularLimitPair revoluteLimit{-kPi / 2, kPi / 2, 0.05f};
    float driveVelocity = 0, driveForceLimit = FLT_MAX;
    PxU32 revoluteFlags = 0;
    // Distance.
    float minDistance = 0, maxDistance = 0, tolerance = 0.025f, stiffness = 0, damping = 0;
    PxU32 distanceFlags = PxDistanceJointFlag::eMAX_DISTANCE_ENABLED;
    // D6.
    PxD6Motion::Enum motion[6] = {PxD6Motion::eLOCKED, PxD6Motion::eLOCKED, PxD6Motion::eLOCKED,
                                  PxD6Motion::eLOCKED, PxD6Motion::eLOCKED, PxD6Motion::eLOCKED};
    // With an extent of FLT_MAX the room left is so large that AddLimit makes no row, so an axis
    // set to limited moves freely until a limit is given.
    PxJointLinearLimit linearLimit{FLT_MAX, 0.01f};
    PxJointAngularLimitPair twistLimit{-kPi / 2, kPi / 2, 0.05f};
    PxJointLimitCone swingLimit{kPi / 2, kPi / 2, 0.05f};
    PxD6JointDrive drives[6];
    PxTransform drivePose;
    PxVec3 driveLinear, driveAngular;
    // In a world while its actors are.
    JointRows* rows = nullptr;
    // Set together with rows and cleared together with them by removeRows. Knowing the world lets
    // the rows be taken out of the right one after the actors have changed scene.
    btDiscreteDynamicsWorld* world = nullptr;
    // The collision choice made when the rows were added. Bullet takes it only at addConstraint,
    // so JointsBeforeStep compares it with the flag and adds the rows again when they differ.
    bool rowsCollide = false;
    btJointFeedback feedback;
    // Length of the current step, needed by plan() to turn the revolute drive's force limit into
    // an impulse bound.
    float dt = 1.0f / 60.0f;
    // Per step: each frame in its body's centre-of-mass space, or in the world for a static or null
    // actor; the anchors the rows last used.
    btTransform inCom[2];
    bool moving[2] = {false, false};
    // Mutable because the const plan() records the anchors here. JointsAfterStep needs the very
    // points the rows used to move the reported torque from the centre of mass to the anchor.
    mutable btVector3 anchor[2];

    // Must run each step before anything calls plan(), because worldFrame() only combines what is
    // stored here with the body's present transform.
    void prepareFrames()
    {
        for (int i = 0; i < 2; ++i)
        {
            moving[i] = body(i) != nullptr;
            // Bullet's transform of a body sits at its centre of mass while local is relative to
            // the actor, so the offset is taken out. With the centre of mass at (0, 1, 0) and a
            // joint frame at (0, 3, 0), the stored position is (0, 2, 0).
            const PxTransform t = moving[i] ? static_cast<PxRigidBody*>(actors[i])->getCMassLocalPose().getInverse() * local[i] : frame(i);
            inCom[i] = btTransform(btQuaternion(t.q.x, t.q.y, t.q.z, t.q.w), B(t.p));
        }
    }
    btTransform worldFrame(int i, const btRigidBody& rb) const { return moving[i] ? rb.getCenterOfMassTransform() * inCom[i] : inCom[i]; }
    bool angularFree() const
    {
        // Only a D6 joint can leave all three turns free. plan() then stops before any rotation is
        // worked out.
        return type == PxJointConcreteType::eD6 && motion[3] == PxD6Motion::eFREE && motion[4] == PxD6Motion::eFREE && motion[5] == PxD6Motion::eFREE;
    }
    bool drivesIdle() const
    {
        // A drive without stiffness and damping gives no impulse whatever its targets are, so
        // these two fields alone decide.
        for (const PxD6JointDrive& d : drives)
            if (d.stiffness > 0 || d.damping > 0)
                return false;
        return true;
    }

    static void Attach(PxJoint& joint, JointImpl* impl)
    {
        joint.m_Impl = impl;
        impl->constraint.m_Joint = impl;
    }
    static JointImpl* Of(const PxJoint& joint) { return joint.m_Impl; }
    static JointImpl* Of(const PxConstraint& constraint) { return constraint.m_Joint; }
    bool broken() const { return (flags & PxConstraintFlag::eBROKEN) != 0; }
    // A missing actor stands at the default pose, so its local frame is read directly as a world
    // frame.
    PxTransform actorPose(int i) const { return actors[i] != nullptr ? actors[i]->getGlobalPose() : PxTransform(); }
    PxTransform frame(int i) const { return actorPose(i) * local[i]; }
    btRigidBody* body(int i) const { return JointBody(actors[i]); }
    PxVec3 angularVelocity(int i) const
    {
        btRigidBody* b = body(i);
        return b != nullptr ? P(b->getAngularVelocity()) : PxVec3();
    }
    // Actor 1's frame relative to actor 0's, in actor 0's frame.
    PxQuat relative() const
    {
        // Taking the sign with w >= 0 makes later angle readings follow the short way round.
        PxQuat q = frame(0).q.getConjugate() * frame(1).q;
        return q.w < 0 ? PxQuat(-q.x, -q.y, -q.z, -q.w) : q;
    }
    void plan(std::vector<Row>& rows, btRigidBody& a, btRigidBody& b, btVector3& rA, btVector3& rB) const;
    bool softLimits() const;
    void applySoftLimits(float step, btRigidBody* a, btRigidBody* b);
    void applySprings(float step);
    void project();
    void projectDistance(int moved);
    void removeRows();
    void wake()
    {
        JointWake(actors[0]);
        JointWake(actors[1]);
    }
};

namespace
{
// Every joint from its creation to its release, across all scenes, which is why the step functions
// check each joint's scene. It is built on first use.
std::vector<JointImpl*>& Joints()
{
    static std::vector<JointImpl*> s_Joints;
    return s_Joints;
}

// A joint that broke in a step and has yet to be reported. JointsAfterStep adds it, JointsReport
// takes it out, and ForgetBreaks drops it if the joint is released in between.
struct PendingBreak
{
    PxScene* scene;
    JointImpl* joint;
};

std::vector<PendingBreak>& Breaks()
{
    static std::vector<PendingBreak> s_Breaks;
    return s_Breaks;
}

} // namespace

namespace
{
float AngularW(const btRigidBody* a, const btRigidBody* b, const btVector3& axis);
float LinearW(const btRigidBody* a, const btVector3& rA, const btRigidBody* b, const btVector3& rB, const btVector3& n);

// The change of the row's relative velocity a unit impulse along it makes.
float Response(const Row& r, const btRigidBody& a, const btVector3& rA, const btRigidBody& b, const btVector3& rB)
{
    return r.angular ? AngularW(&a, &b, r.axis) : LinearW(&a, rA, &b, rB, r.axis);
}
} // namespace

// The side of a joint that Bullet sees. Bullet asks getInfo1 for the number of rows and then
// getInfo2 for their contents, and both work from the one list planned in getInfo1. It is bound to
// two bodies for life, so JointsBeforeStep replaces it when a body changes.
class JointRows : public btTypedConstraint
{
public:
    JointRows(JointImpl* joint, btRigidBody& a, btRigidBody& b) : btTypedConstraint(D6_CONSTRAINT_TYPE, a, b), m_Joint(joint) {}

    void getInfo1(btConstraintInfo1* info) override
    {
        m_Rows.clear();
        m_Joint->plan(m_Rows, m_rbA, m_rbB, m_RA, m_RB);
        // Soft limits acted before the step; rows that a large impulse would barely move are left out.
        const float least = m_Joint->minResponse;
        // Soft limits are dropped here because applySoftLimits has already pushed for them;
        // keeping them would make the same limit act twice, the second time as a rigid one.
        m_Rows.erase(std::remove_if(m_Rows.begin(), m_Rows.end(),
                                    [&](const Row& r) { return r.soft || (least > 0 && Response(r, m_rbA, m_RA, m_rbB, m_RB) < least); }),
                     m_Rows.end());
        // The solver sets aside exactly this many rows, so m_Rows must not change between here and
        // getInfo2.
        info->m_numConstraintRows = static_cast<int>(m_Rows.size());
        info->nub = 0;
    }

    void getInfo2(btConstraintInfo2* info) override
    {
        // The share of an error to remove in one step, expressed as a speed. At 60 steps a second
        // and an error reduction of 0.2 this is 12, so an offset of 0.01 asks for a closing speed
        // of 0.12.
        const float k = info->fps * info->erp;
        for (size_t i = 0; i < m_Rows.size(); ++i)
        {
            const Row& r = m_Rows[i];
            // rowskip is the distance, in scalars, between the starts of two rows in the solver's
            // arrays.
            const int o = static_cast<int>(i) * info->rowskip;
            btVector3 j1ang, j2ang;
            if (r.angular)
            {
                // The row measures B's velocity minus A's, hence the minus sign for the first body
                // here and in the linear parts below.
                j1ang = -r.axis;
                j2ang = r.axis;
            }
            else
            {
                // A spin w moves a point at arm r by w x r, and its part along the axis equals w
                // dotted with r x axis. That cross product is therefore the angular part of a
                // linear row.
                j1ang = -m_RA.cross(r.axis);
                j2ang = m_RB.cross(r.axis);
                for (int c = 0; c < 3; ++c)
                {
                    info->m_J1linearAxis[o + c] = -r.axis[c];
                    if (info->m_J2linearAxis != nullptr)
                        info->m_J2linearAxis[o + c] = r.axis[c];
                }
            }
            for (int c = 0; c < 3; ++c)
            {
                info->m_J1angularAxis[o + c] = j1ang[c];
                if (info->m_J2angularAxis != nullptr)
                    info->m_J2angularAxis[o + c] = j2ang[c];
            }
            float target;
            // Take 60 steps a second and k = 12. With 0.02 of room left the target is -1.2, so
            // only an approach faster than 1.2 is braked and the limit is just reached. At 0.03
            // past the limit the target is +0.36, which pushes back inwards.
            if (r.limit)
            {
                // Room left: the approach may close it within the step; past the limit it is pushed out.
                target = r.error > 0 ? -r.error * info->fps : -r.error * k;
                // relative is negative while the joint runs into the limit. Arriving at -4 with
                // restitution 0.5 and a threshold of 1 asks for a rebound of 2. The larger of
                // rebound and error correction wins, so a bounce does not weaken the push out.
                if (r.restitution > 0 && r.relative < -r.bounceThreshold && r.error <= 0)
                    target = std::max(target, -r.restitution * r.relative);
            }
            else
                target = r.velocity - k * r.error;
            // Frames far apart are pulled together at a bounded speed rather than thrown apart.
            target = std::max(-kMaxCorrection, std::min(kMaxCorrection, target));
            info->m_constraintError[o] = target;
            info->m_lowerLimit[o] = r.lo;
            info->m_upperLimit[o] = r.hi;
        }
    }

    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0; }

private:
    JointImpl* m_Joint;
    std::vector<Row> m_Rows;
    // Arms from each centre of mass to its anchor, filled by plan() in getInfo1 and reused by
    // getInfo2 for the angular parts.
    btVector3 m_RA, m_RB;
};

namespace
{
btVector3 VelocityAt(const btRigidBody& b, const btVector3& r)
{
    // r runs from the centre of mass, because Bullet's linear velocity is that of the centre of
    // mass.
    return b.getLinearVelocity() + b.getAngularVelocity().cross(r);
}

bool Soft(const PxJointLimitParameters& p)
{
    return p.stiffness > 0 || p.damping > 0;
}

// Adds a one-sided row. inward points back into the allowed range, room is the distance or angle
// left and goes negative past the bound, and relative is the present speed along inward, negative
// while approaching.
void AddLimit(std::vector<Row>& rows, bool angular, const btVector3& inward, float room, const PxJointLimitParameters& p, float relative)
{
    const bool soft = Soft(p);
    // A soft limit springs back only once past its bound; a hard one acts within its contact distance.
    const float cd = soft ? 0.0f : std::max(p.contactDistance, 0.0f);
    // Far from the bound no row is spent. With a contact distance of 0.05, a room of 0.05 gives
    // none and 0.04 gives one; a soft limit needs a room below zero.
    if (room >= cd)
        return;
    Row r;
    r.soft = soft;
    r.stiffness = p.stiffness;
    r.damping = p.damping;
    r.angular = angular;
    r.axis = inward;
    r.limit = true;
    r.error = room;
    r.restitution = p.restitution;
    r.bounceThreshold = p.bounceThreshold;
    r.relative = relative;
    // A limit may push back but must not pull towards its bound.
    r.lo = 0;
    rows.push_back(r);
}

void AddHard(std::vector<Row>& rows, bool angular, const btVector3& axis, float error)
{
    Row r;
    r.angular = angular;
    r.axis = axis;
    // Signed along axis as B relative to A, so the target of -k * error in getInfo2 drives it to
    // zero from either side.
    r.error = error;
    rows.push_back(r);
}
} // namespace

// Turns the present poses and speeds into rows, linear ones first and angular ones after. getInfo1
// calls it for the solver and applySoftLimits calls it before the step, so both see a limit by the
// same geometry. It also returns the two arms and records the anchors.
void JointImpl::plan(std::vector<Row>& rows, btRigidBody& a, btRigidBody& b, btVector3& rA, btVector3& rB) const
{
    const btTransform fA = worldFrame(0, a), fB = worldFrame(1, b);
    const btVector3 pA = fA.getOrigin(), pB = fB.getOrigin();
    anchor[0] = pA;
    anchor[1] = pB;
    // A body without inverse mass takes no impulse, so its arm is left at zero.
    rA = a.getInvMass() > 0 ? pA - a.getCenterOfMassPosition() : btVector3(0, 0, 0);
    rB = b.getInvMass() > 0 ? pB - b.getCenterOfMassPosition() : btVector3(0, 0, 0);
    const btMatrix3x3& basisA = fA.getBasis();
    btVector3 ax[3] = {basisA.getColumn(0), basisA.getColumn(1), basisA.getColumn(2)};
    const btVector3 d = pB - pA;
    const btVector3 relLinear = VelocityAt(b, rB) - VelocityAt(a, rA);
    const btVector3 relAngular = b.getAngularVelocity() - a.getAngularVelocity();

    if (type == PxJointConcreteType::eDISTANCE)
    {
        const float dist = d.length();
        // Coinciding anchors define no line. Actor 0's x axis then serves as the direction, so
        // that nothing is divided by zero.
        const btVector3 n = dist > 1e-6f ? d / dist : ax[0];
        if ((distanceFlags & PxDistanceJointFlag::eSPRING_ENABLED) != 0)
            return; // the spring acts before the step
        const float v = relLinear.dot(n);
        PxJointLimitParameters p;
        p.contactDistance = 0.01f;
        // With a maximum of 2, a tolerance of 0.025 and the anchors 2.1 apart, the room is -0.075
        // and the row pulls along -n. The contact distance of 0.01 makes the row start slightly
        // before the edge.
        if ((distanceFlags & PxDistanceJointFlag::eMAX_DISTANCE_ENABLED) != 0)
            AddLimit(rows, false, -n, maxDistance + tolerance - dist, p, -v);
        // The lower bound pushes the anchors apart along n. When they coincide there is no
        // meaningful way to push, so the row is left out.
        if ((distanceFlags & PxDistanceJointFlag::eMIN_DISTANCE_ENABLED) != 0 && dist > 1e-6f)
            AddLimit(rows, false, n, dist - (minDistance - tolerance), p, v);
        return;
    }

    // Linear motions.
    PxD6Motion::Enum linear[3] = {PxD6Motion::eLOCKED, PxD6Motion::eLOCKED, PxD6Motion::eLOCKED};
    if (type == PxJointConcreteType::eD6)
        std::copy(motion, motion + 3, linear);
    // The limited axes share one limit on the length of their combined offset: one axis gives a
    // segment, two a disc, three a ball. Offsets of 3 and 4 with a limit of 4 give a reach of 5, a
    // room of -1 and one row along -(0.6, 0.8).
    btVector3 limited(0, 0, 0);
    for (int i = 0; i < 3; ++i)
    {
        if (linear[i] == PxD6Motion::eLOCKED)
            AddHard(rows, false, ax[i], d.dot(ax[i]));
        else if (linear[i] == PxD6Motion::eLIMITED)
            limited += ax[i] * d.dot(ax[i]);
    }
    const float reach = limited.length();
    if (reach > 1e-9f)
    {
        const btVector3 n = limited / reach;
        AddLimit(rows, false, -n, linearLimit.value - reach, linearLimit, -relLinear.dot(n));
    }

    // Angular motions.
    if (angularFree())
        return;
    btQuaternion relativeBt;
    (basisA.transpose() * fB.getBasis()).getRotation(relativeBt);
    PxQuat q(relativeBt.x(), relativeBt.y(), relativeBt.z(), relativeBt.w());
    if (q.w < 0)
        q = PxQuat(-q.x, -q.y, -q.z, -q.w);
    if (type == PxJointConcreteType::eFIXED)
    {
        // Twice the vector part of the quaternion is the rotation vector for small errors: 0.1 rad
        // about y gives 0.09996. It needs no special case near zero and has the right sign because
        // w >= 0.
        const PxVec3 e(2 * q.x, 2 * q.y, 2 * q.z);
        AddHard(rows, true, ax[0], e.x);
        AddHard(rows, true, ax[1], e.y);
        AddHard(rows, true, ax[2], e.z);
        return;
    }
    // These defaults describe a revolute joint: both swings locked and the hinge turn free unless
    // its limit is enabled. A D6 joint replaces all three with its own motions.
    PxD6Motion::Enum twist = PxD6Motion::eFREE, swing1 = PxD6Motion::eLOCKED, swing2 = PxD6Motion::eLOCKED;
    PxJointAngularLimitPair tl = twistLimit;
    if (type == PxJointConcreteType::eREVOLUTE)
    {
        if ((revoluteFlags & PxRevoluteJointFlag::eLIMIT_ENABLED) != 0)
        {
            twist = PxD6Motion::eLIMITED;
            tl = revoluteLimit;
        }
    }
    else
    {
        twist = motion[3];
        swing1 = motion[4];
        swing2 = motion[5];
    }
    const float angle = TwistAngle(q);
    const float twistSpeed = relAngular.dot(ax[0]);
    if (twist == PxD6Motion::eLOCKED)
        AddHard(rows, true, ax[0], angle);
    else if (twist == PxD6Motion::eLIMITED)
    {
        // Each bound gets its own row, and AddLimit drops the one that is far away. With an upper
        // bound of 1.5708 and an angle of 1.6, the upper row has a room of -0.0292 and turns the
        // joint back about -x.
        AddLimit(rows, true, ax[0], angle - tl.lower, tl, twistSpeed);
        AddLimit(rows, true, -ax[0], tl.upper - angle, tl, -twistSpeed);
    }
    const PxQuat s = SwingOf(q);
    const float sLen = std::sqrt(s.y * s.y + s.z * s.z);
    // The swing has no x part, so its whole angle is shared between y and z in proportion to their
    // quaternion parts. ay and az are thus angles that can be compared with the cone's.
    const float phi = 2.0f * std::atan2(sLen, s.w);
    const float ay = sLen > 1e-9f ? phi * s.y / sLen : 2 * s.y;
    const float az = sLen > 1e-9f ? phi * s.z / sLen : 2 * s.z;
    // A cone of no width about an axis locks it.
    const float yCone = swingLimit.yAngle, zCone = swingLimit.zAngle;
    // This must come before the cone test below, which divides by both cone angles.
    if (swing1 == PxD6Motion::eLIMITED && yCone < 1e-6f)
        swing1 = PxD6Motion::eLOCKED;
    if (swing2 == PxD6Motion::eLIMITED && zCone < 1e-6f)
        swing2 = PxD6Motion::eLOCKED;
    if (swing1 == PxD6Motion::eLOCKED)
        AddHard(rows, true, ax[1], ay);
    if (swing2 == PxD6Motion::eLOCKED)
        AddHard(rows, true, ax[2], az);
    if (swing1 == PxD6Motion::eLIMITED && swing2 == PxD6Motion::eLIMITED)
    {
        // Scaling each angle by its cone angle turns the elliptical cone into a unit circle. For a
        // cone of 0.5 by 1.0 and a swing of 0.3 and 0.8, the scaled values are 0.6 and 0.8, so r
        // is 1 and the swing lies exactly on the edge.
        const float ny = ay / yCone, nz = az / zCone;
        const float r = std::sqrt(ny * ny + nz * nz);
        if (r > 1e-6f)
        {
            // The outward normal of the ellipse, which differs from the direction of the swing
            // itself when the cone angles differ. The room is scaled by the smaller cone angle to
            // make it an angle again.
            btVector3 n = ax[1] * (ny / yCone) + ax[2] * (nz / zCone);
            n.normalize();
            AddLimit(rows, true, -n, (1.0f - r) * std::min(yCone, zCone), swingLimit, -relAngular.dot(n));
        }
    }
    else if (swing1 == PxD6Motion::eLIMITED)
    {
        // With only one swing limited there is no cone, just a lower and an upper bound at equal
        // distance from zero.
        AddLimit(rows, true, ax[1], ay + yCone, swingLimit, relAngular.dot(ax[1]));
        AddLimit(rows, true, -ax[1], yCone - ay, swingLimit, -relAngular.dot(ax[1]));
    }
    else if (swing2 == PxD6Motion::eLIMITED)
    {
        AddLimit(rows, true, ax[2], az + zCone, swingLimit, relAngular.dot(ax[2]));
        AddLimit(rows, true, -ax[2], zCone - az, swingLimit, -relAngular.dot(ax[2]));
    }

    if (type == PxJointConcreteType::eREVOLUTE && (revoluteFlags & PxRevoluteJointFlag::eDRIVE_ENABLED) != 0)
    {
        Row r;
        r.angular = true;
        r.axis = ax[0];
        r.velocity = driveVelocity;
        // The solver bounds impulses, so a limit of 600 at 1/60 s becomes 10. FLT_MAX stands for
        // no limit and is passed on unscaled.
        const float most = driveForceLimit >= FLT_MAX ? FLT_MAX : driveForceLimit * dt;
        r.lo = -most;
        r.hi = most;
        // A free-spinning drive only speeds the joint up.
        if ((revoluteFlags & PxRevoluteJointFlag::eDRIVE_FREESPIN) != 0)
        {
            // The bound that would brake is closed: a drive with a positive target may only push
            // forwards, and one with a negative target only backwards. With a target of zero both
            // bounds stay, and the drive acts as a brake.
            if (driveVelocity > 0)
                r.lo = 0;
            else if (driveVelocity < 0)
                r.hi = 0;
        }
        rows.push_back(r);
    }
}

namespace
{
// One implicit spring impulse along a row of inverse effective mass w.
float SpringImpulse(float stiffness, float damping, float x, float v, float w, float h, bool acceleration, float forceLimit)
{
    // x is the distance from the target and v the speed away from it. A w of zero means that
    // neither body can move along the row, or that Kept() has ruled the row out.
    if (w <= 0 || (stiffness <= 0 && damping <= 0))
        return 0;
    // In double: stiffness and damping up to the largest float still give the rigid limit.
    double k = stiffness, c = damping;
    // An acceleration drive has its gains divided by w, that is, multiplied by the effective mass.
    // Heavy and light bodies then respond with the same motion.
    if (acceleration)
    {
        k /= w;
        c /= w;
    }
    // The force is evaluated at the end of the step, which keeps stiff springs from blowing up.
    // With k = 100, c = 0, x = 0.1, v = 0, w = 1 and h = 0.1, kd is 10 and the impulse -1 / 2 =
    // -0.5. The new speed of -0.5 brings x to 0.05, where the spring force over the step is again
    // -0.5.
    const double kd = k * h + c;
    const double impulse = -h * (k * x + kd * v) / (1.0 + h * kd * w);
    // No drive changes the bodies' relative speed by more than the bounded correction in one step.
    const double most = std::min(forceLimit >= FLT_MAX ? FLT_MAX : static_cast<double>(forceLimit) * h, kMaxCorrection / static_cast<double>(w));
    return static_cast<float>(std::max(-most, std::min(most, impulse)));
}

// A response under the threshold counts as none: the spring leaves that row alone.
float Kept(float w, float least)
{
    // SpringImpulse gives nothing for a w of zero, so returning zero is enough to switch the row
    // off.
    return w < least ? 0.0f : w;
}

float AngularW(const btRigidBody* a, const btRigidBody* b, const btVector3& axis)
{
    // The inverse effective mass about the axis, which is the relative spin gained from a unit
    // angular impulse. A null body counts as immovable and adds nothing.
    float w = 0;
    if (a != nullptr)
        w += axis.dot(a->getInvInertiaTensorWorld() * axis);
    if (b != nullptr)
        w += axis.dot(b->getInvInertiaTensorWorld() * axis);
    return w;
}

float LinearW(const btRigidBody* a, const btVector3& rA, const btRigidBody* b, const btVector3& rB, const btVector3& n)
{
    float w = 0;
    if (a != nullptr)
    {
        // An impulse away from the centre of mass also spins the body, and the spin moves the
        // anchor too; this second term adds that share. For a body of mass 2 with a zero arm, tied
        // to the world, the sum is simply 0.5.
        const btVector3 c = rA.cross(n);
        w += a->getInvMass() + c.dot(a->getInvInertiaTensorWorld() * c);
    }
    if (b != nullptr)
    {
        const btVector3 c = rB.cross(n);
        w += b->getInvMass() + c.dot(b->getInvInertiaTensorWorld() * c);
    }
    return w;
}
// The velocity the step's forces and gravity are still to add to each body, at its arm. A spring
// given before the step meets it, or a steady load would stretch it by more than load / stiffness.
void ComingVelocities(float h, btRigidBody* a, const btVector3& rA, btRigidBody* b, const btVector3& rB, btVector3 linear[2], btVector3 angular[2])
{
    btRigidBody* bodies[2] = {a, b};
    const btVector3 arms[2] = {rA, rB};
    for (int i = 0; i < 2; ++i)
    {
        btRigidBody* rb = bodies[i];
        // Static, absent and kinematic bodies gain no speed from forces, so they contribute zero.
        if (rb == nullptr || rb->getInvMass() <= 0)
        {
            linear[i].setZero();
            angular[i].setZero();
            continue;
        }
        angular[i] = rb->getInvInertiaTensorWorld() * rb->getTotalTorque() * h;
        // Bullet's getGravity is an acceleration and is therefore added without the inverse mass,
        // unlike the total force. The cross product turns the coming spin into speed at the
        // anchor.
        linear[i] = (rb->getTotalForce() * rb->getInvMass() + rb->getGravity()) * h + angular[i].cross(arms[i]);
    }
}
} // namespace

bool JointImpl::softLimits() const
{
    // Tells cheaply whether plan() could mark a row as soft, so that applySprings can skip
    // planning for most joints. Its cases have to follow those of plan(): a soft limit overlooked
    // here would act nowhere, since getInfo1 drops soft rows.
    if (type == PxJointConcreteType::eREVOLUTE)
        return (revoluteFlags & PxRevoluteJointFlag::eLIMIT_ENABLED) != 0 && Soft(revoluteLimit);
    if (type != PxJointConcreteType::eD6)
        return false;
    const bool linear = motion[0] == PxD6Motion::eLIMITED || motion[1] == PxD6Motion::eLIMITED || motion[2] == PxD6Motion::eLIMITED;
    const bool swing = motion[4] == PxD6Motion::eLIMITED || motion[5] == PxD6Motion::eLIMITED;
    return (linear && Soft(linearLimit)) || (motion[3] == PxD6Motion::eLIMITED && Soft(twistLimit)) || (swing && Soft(swingLimit));
}

// Each soft limit past its bound: an implicit spring impulse back towards it, never pulling outwards.
void JointImpl::applySoftLimits(float h, btRigidBody* a, btRigidBody* b)
{
    std::vector<Row> planned;
    btVector3 rA, rB;
    // Bullet's shared fixed body takes the place of a null one so that plan() can work with
    // references. The pointers themselves stay null, and so no impulse is sent to it below.
    plan(planned, a != nullptr ? *a : btTypedConstraint::getFixedBody(), b != nullptr ? *b : btTypedConstraint::getFixedBody(), rA, rB);
    // The step's forces and gravity are still to come: the spring meets the speed they will give, so a
    // loaded limit settles at load / stiffness past its bound.
    btVector3 linear[2], angular[2];
    ComingVelocities(h, a, rA, b, rB, linear, angular);
    for (const Row& r : planned)
    {
        if (!r.soft)
            continue;
        const float w = r.angular ? AngularW(a, b, r.axis) : LinearW(a, rA, b, rB, r.axis);
        if (w < minResponse)
            continue;
        const float coming = r.angular ? (angular[1] - angular[0]).dot(r.axis) : (linear[1] - linear[0]).dot(r.axis);
        // The axis points inwards and r.error is negative here, so the spring gives a positive
        // impulse. Strong damping on a body already returning fast could turn it negative, and the
        // clamp to zero keeps the limit from holding the body back outside its bound.
        const float impulse = std::max(0.0f, SpringImpulse(r.stiffness, r.damping, r.error, r.relative + coming, w, h, false, FLT_MAX));
        if (impulse == 0)
            continue;
        if (r.angular)
        {
            // Equal and opposite impulses keep the pair's total momentum unchanged. They alter the
            // velocities at once, so the solver starts from the result.
            if (b != nullptr)
                b->applyTorqueImpulse(r.axis * impulse);
            if (a != nullptr)
                a->applyTorqueImpulse(-r.axis * impulse);
        }
        else
        {
            if (b != nullptr)
                b->applyImpulse(r.axis * impulse, rB);
            if (a != nullptr)
                a->applyImpulse(-r.axis * impulse, rA);
        }
    }
}

void JointImpl::applySprings(float h)
{
    // Gives the joint's spring, drive and soft limit impulses for one step. JointsBeforeStep calls
    // it after prepareFrames and after storing dt, both of which plan() reads. The three flags let
    // a joint with nothing springy leave early.
    const bool spring = type == PxJointConcreteType::eDISTANCE && (distanceFlags & PxDistanceJointFlag::eSPRING_ENABLED) != 0;
    const bool driven = type == PxJointConcreteType::eD6 && !drivesIdle();
    const bool soft = softLimits();
    if (!spring && !driven && !soft)
        return;
    btRigidBody* a = body(0);
    btRigidBody* b = body(1);
    // A pair at rest is left asleep and gets no impulse. This is why the setters that change a
    // target or a limit call wake().
    const bool awake = (a != nullptr && a->isActive()) || (b != nullptr && b->isActive());
    if (!awake || h <= 0)
        return;
    // Soft limits go first: the velocities read further down then already include what they gave.
    if (soft)
        applySoftLimits(h, a, b);
    if (!spring && !driven)
        return;
    const PxTransform cA = frame(0), cB = frame(1);
    const btVector3 pA = B(cA.p), pB = B(cB.p);
    const btVector3 rA = a != nullptr ? pA - a->getCenterOfMassPosition() : btVector3(0, 0, 0);
    const btVector3 rB = b != nullptr ? pB - b->getCenterOfMassPosition() : btVector3(0, 0, 0);
    // Each spring and drive meets the speed the step's forces and gravity will add, as the soft limits
    // do: a loaded one settles at load / stiffness from its target.
    btVector3 comingLinear[2], comingAngular[2];
    ComingVelocities(h, a, rA, b, rB, comingLinear, comingAngular);
    const btVector3 vA = (a != nullptr ? VelocityAt(*a, rA) : btVector3(0, 0, 0)) + comingLinear[0];
    const btVector3 vB = (b != nullptr ? VelocityAt(*b, rB) : btVector3(0, 0, 0)) + comingLinear[1];
    const btVector3 wA = (a != nullptr ? a->getAngularVelocity() : btVector3(0, 0, 0)) + comingAngular[0];
    const btVector3 wB = (b != nullptr ? b->getAngularVelocity() : btVector3(0, 0, 0)) + comingAngular[1];
    auto pushLinear = [&](const btVector3& n, float impulse) {
        if (impulse == 0)
            return;
        if (b != nullptr)
            b->applyImpulse(n * impulse, rB);
        if (a != nullptr)
            a->applyImpulse(-n * impulse, rA);
    };
    auto pushAngular = [&](const btVector3& axis, float impulse) {
        if (impulse == 0)
            return;
        if (b != nullptr)
            b->applyTorqueImpulse(axis * impulse);
        if (a != nullptr)
            a->applyTorqueImpulse(-axis * impulse);
    };
    if (type == PxJointConcreteType::eDISTANCE)
    {
        if ((distanceFlags & PxDistanceJointFlag::eSPRING_ENABLED) == 0)
            return;
        const btVector3 d = pB - pA;
        const float dist = d.length();
        const btVector3 n = dist > 1e-6f ? d / dist : B(cA.q.rotate(PxVec3(1, 0, 0)));
        // Inside the band nothing acts, damping included. Once past the tolerance the stretch is
        // measured from the distance itself and not from the edge of the tolerance: with a maximum
        // of 2 and a tolerance of 0.025, a distance of 2.02 gives 0 and 2.05 gives 0.05.
        float x = 0;
        if ((distanceFlags & PxDistanceJointFlag::eMAX_DISTANCE_ENABLED) != 0 && dist > maxDistance + tolerance)
            x = dist - maxDistance;
        else if ((distanceFlags & PxDistanceJointFlag::eMIN_DISTANCE_ENABLED) != 0 && dist < minDistance - tolerance)
            x = dist - minDistance;
        if (x == 0)
            return;
        pushLinear(n, SpringImpulse(stiffness, damping, x, (vB - vA).dot(n), Kept(LinearW(a, rA, b, rB, n), minResponse), h, false, FLT_MAX));
        return;
    }
    if (type != PxJointConcreteType::eD6 || drivesIdle())
        return;
    const btVector3 ax[3] = {B(cA.q.rotate(PxVec3(1, 0, 0))), B(cA.q.rotate(PxVec3(0, 1, 0))), B(cA.q.rotate(PxVec3(0, 0, 1)))};
    const btVector3 d = pB - pA;
    const float dTarget[3] = {drivePose.p.x, drivePose.p.y, drivePose.p.z};
    const float vTarget[3] = {driveLinear.x, driveLinear.y, driveLinear.z};
    for (int i = 0; i < 3; ++i)
    {
        const PxD6JointDrive& dr = drives[i];
        // A locked axis is already held by a hard row, and a drive would only work against it.
        if (motion[i] == PxD6Motion::eLOCKED)
            continue;
        // Positions and speeds are both measured along actor 0's joint axes, so the drive targets
        // turn with that actor.
        const float x = d.dot(ax[i]) - dTarget[i];
        const float v = (vB - vA).dot(ax[i]) - vTarget[i];
        pushLinear(ax[i], SpringImpulse(dr.stiffness, dr.damping, x, v, Kept(LinearW(a, rA, b, rB, ax[i]), minResponse), h,
                                        (dr.flags & PxD6JointDriveFlag::eACCELERATION) != 0, dr.forceLimit));
    }
    const PxQuat q = relative();
    const PxVec3 e = RotationVector(drivePose.q.getConjugate() * q);
    const float wTarget[3] = {driveAngular.x, driveAngular.y, driveAngular.z};
    // The twist error is the difference of the two twist angles, which keeps swing out of it. It
    // is wrapped to go the short way: a twist of 3.0 with a target of -3.0 gives 6.0, which
    // becomes about -0.283.
    const float errors[3] = {WrapAngle(TwistAngle(q) - TwistAngle(drivePose.q)), e.y, e.z};
    const float slerpErrors[3] = {e.x, e.y, e.z};
    for (int i = 0; i < 3; ++i)
    {
        const bool free = motion[3 + i] != PxD6Motion::eLOCKED;
        if (!free)
            continue;
        // A slerp drive with any stiffness or damping takes over all three turns. Otherwise the
        // twist drive serves the x axis and the swing drive serves both others.
        const PxD6JointDrive& dr = drives[PxD6Drive::eSLERP].stiffness > 0 || drives[PxD6Drive::eSLERP].damping > 0
                                       ? drives[PxD6Drive::eSLERP]
                                       : (i == 0 ? drives[PxD6Drive::eTWIST] : drives[PxD6Drive::eSWING]);
        // Compares addresses, which works because dr is a reference into drives. The slerp drive
        // follows the whole rotation vector, the other two the split errors.
        const bool slerp = &dr == &drives[PxD6Drive::eSLERP];
        const float x = slerp ? slerpErrors[i] : errors[i];
        const float v = (wB - wA).dot(ax[i]) - wTarget[i];
        pushAngular(ax[i], SpringImpulse(dr.stiffness, dr.damping, x, v, Kept(AngularW(a, b, ax[i]), minResponse), h,
                                         (dr.flags & PxD6JointDriveFlag::eACCELERATION) != 0, dr.forceLimit));
    }
}

// Past either tolerance, the projected body is put back where the locked motions hold it, its
// velocity along them taken away; limited and free motions keep what the step gave them.
void JointImpl::project()
{
    const PxU32 which = flags & PxConstraintFlag::ePROJECTION;
    if (which == 0)
        return;
    auto movable = [&](int i) {
        btRigidBody* rb = body(i);
        return rb != nullptr && rb->getInvMass() > 0;
    };
    // To actor 0 moves actor 1; to actor 1 moves actor 0; both: whichever can move, actor 1 first.
    int moved = -1;
    if ((which & PxConstraintFlag::ePROJECT_TO_ACTOR0) != 0 && movable(1))
        moved = 1;
    else if ((which & PxConstraintFlag::ePROJECT_TO_ACTOR1) != 0 && movable(0))
        moved = 0;
    if (moved < 0)
        return;
    if (type == PxJointConcreteType::eDISTANCE)
    {
        projectDistance(moved);
        return;
    }
    // The starting values suit a revolute joint, with only the hinge turn free. The other types
    // adjust them below.
    PxD6Motion::Enum m[6] = {PxD6Motion::eLOCKED, PxD6Motion::eLOCKED, PxD6Motion::eLOCKED,
                             PxD6Motion::eFREE,   PxD6Motion::eLOCKED, PxD6Motion::eLOCKED};
    if (type == PxJointConcreteType::eD6)
        std::copy(motion, motion + 6, m);
    else if (type == PxJointConcreteType::eFIXED)
        m[3] = PxD6Motion::eLOCKED;
    // A cone of no width locks its axis as the rows do.
    if (type == PxJointConcreteType::eD6 && m[4] == PxD6Motion::eLIMITED && swingLimit.yAngle < 1e-6f)
        m[4] = PxD6Motion::eLOCKED;
    if (type == PxJointConcreteType::eD6 && m[5] == PxD6Motion::eLIMITED && swingLimit.zAngle < 1e-6f)
        m[5] = PxD6Motion::eLOCKED;

    const PxTransform fA = frame(0), fB = frame(1);
    const PxQuat q = relative();
    // The relative rotation with its locked parts taken out: twist and swing apart (q = swing * twist).
    const float t = m[3] == PxD6Motion::eLOCKED ? 0.0f : TwistAngle(q);
    // When the twist is locked t is 0, and this is the rotation that does nothing.
    const PxQuat twist(std::sin(t / 2), 0, 0, std::cos(t / 2));
    PxQuat swing = SwingOf(q);
    if (m[4] == PxD6Motion::eLOCKED || m[5] == PxD6Motion::eLOCKED)
    {
        // Works on the rotation vector so that one swing can be removed and the other kept. The
        // quaternion is then rebuilt from what is left, and the small-angle test avoids dividing
        // by zero.
        PxVec3 v = RotationVector(swing);
        if (m[4] == PxD6Motion::eLOCKED)
            v.y = 0;
        if (m[5] == PxD6Motion::eLOCKED)
            v.z = 0;
        const float angle = std::sqrt(v.y * v.y + v.z * v.z);
        swing = angle > 1e-9f ? PxQuat(0, v.y / angle * std::sin(angle / 2), v.z / angle * std::sin(angle / 2), std::cos(angle / 2)) : PxQuat();
    }
    // kept is the part of the relative rotation that the joint allows, and off is what remains to
    // be undone. Their product in the order kept * off gives q back.
    const PxQuat kept = swing * twist;
    PxQuat off = kept.getConjugate() * q;
    if (off.w < 0)
        off = PxQuat(-off.x, -off.y, -off.z, -off.w);
    // Rounding can leave w slightly above 1, where acos has no value; hence the min. As w is not
    // negative, the angle lies between 0 and pi.
    const float angularError = 2.0f * std::acos(std::min(1.0f, off.w));
    // The anchor's offset along the locked axes, in actor 0's frame once the rotation is mended.
    const PxVec3 d = fA.q.getConjugate().rotate(fB.p - fA.p);
    PxVec3 lockedOffset(m[0] == PxD6Motion::eLOCKED ? d.x : 0, m[1] == PxD6Motion::eLOCKED ? d.y : 0, m[2] == PxD6Motion::eLOCKED ? d.z : 0);
    const float linearError = std::sqrt(lockedOffset.x * lockedOffset.x + lockedOffset.y * lockedOffset.y + lockedOffset.z * lockedOffset.z);
    // One tolerance exceeded is enough, and then position and rotation are both mended in full.
    if (linearError <= projectionLinear && angularError <= projectionAngular)
        return;

    // The frame the moved actor's joint frame should have, then its actor pose.
    // Actor 0's frame moving turns the axes d is read along: the free part stays in its new frame.
    PxTransform target;
    // Only the locked part of the offset is dropped. With x locked and y free, an offset of (0.3,
    // 2, 0) puts the moved frame at (0, 2, 0) in actor 0's frame.
    if (moved == 1)
        target = PxTransform(fA.p + fA.q.rotate(d - lockedOffset), Normalized(fA.q * kept));
    else
    {
        // Solves the same relation for actor 0: since B's rotation is A's times kept, A's is B's
        // times the conjugate of kept. The rotation has to come first because the position below
        // is read along the new axes.
        target.q = Normalized(fB.q * kept.getConjugate());
        target.p = fB.p - target.q.rotate(d - lockedOffset);
    }
    // target is where the joint frame should be. Taking off its local pose gives the pose of the
    // actor that carries it.
    const PxTransform pose = target * local[moved].getInverse();
    actors[moved]->setGlobalPose(pose, false);

    btRigidBody* a = body(0);
    btRigidBody* b = body(1);
    btRigidBody* rb = moved == 1 ? b : a;
    btRigidBody* other = moved == 1 ? a : b;
    const btVector3 anchorAt = B(target.p);
    const PxQuat axesOf = moved == 1 ? fA.q : target.q;
    const btVector3 axes[3] = {B(axesOf.rotate(PxVec3(1, 0, 0))), B(axesOf.rotate(PxVec3(0, 1, 0))), B(axesOf.rotate(PxVec3(0, 0, 1)))};
    const btVector3 otherV = other != nullptr ? VelocityAt(*other, anchorAt - other->getCenterOfMassPosition()) : btVector3(0, 0, 0);
    const btVector3 otherW = other != nullptr ? other->getAngularVelocity() : btVector3(0, 0, 0);
    // The relative velocities are measured once, after the move and before the loop. Each locked
    // axis then removes its own share of them, and motion along the other axes is kept.
    btVector3 v = rb->getLinearVelocity(), w = rb->getAngularVelocity();
    const btVector3 relV = VelocityAt(*rb, anchorAt - rb->getCenterOfMassPosition()) - otherV;
    const btVector3 relW = w - otherW;
    for (int i = 0; i < 3; ++i)
    {
        if (m[i] == PxD6Motion::eLOCKED)
            v -= axes[i] * relV.dot(axes[i]);
        if (m[3 + i] == PxD6Motion::eLOCKED)
            w -= axes[i] * relW.dot(axes[i]);
    }
    rb->setLinearVelocity(v);
    rb->setAngularVelocity(w);
}

// A hard distance band stretched (or squeezed) past it by more than the linear tolerance: the moved
// body goes back along the line to the band's edge and stops moving along the line. A spring's band
// is soft and never projected.
void JointImpl::projectDistance(int moved)
{
    // projectionLinear is not consulted for a spring, whose stretch is intended to exceed the
    // band.
    if ((distanceFlags & PxDistanceJointFlag::eSPRING_ENABLED) != 0)
        return;
    const PxVec3 pA = frame(0).p, pB = frame(1).p;
    const PxVec3 d = pB - pA;
    const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (dist <= 1e-6f)
        return;
    // Starting from the present distance means that a joint inside its band shows no error and
    // leaves at the tolerance test.
    float edge = dist;
    if ((distanceFlags & PxDistanceJointFlag::eMAX_DISTANCE_ENABLED) != 0 && dist > maxDistance + tolerance)
        edge = maxDistance + tolerance;
    else if ((distanceFlags & PxDistanceJointFlag::eMIN_DISTANCE_ENABLED) != 0 && dist < minDistance - tolerance)
        edge = std::max(0.0f, minDistance - tolerance);
    if (std::fabs(dist - edge) <= projectionLinear)
        return;
    const PxVec3 n = d * (1.0f / dist);
    // At a distance of 2.5 with a maximum of 2 and a tolerance of 0.025 this is 0.475 along the
    // line: B moves back by it, or A moves forward. Under the minimum the factor is negative, and
    // the same code pushes them apart.
    const PxVec3 shift = n * (dist - edge);
    PxTransform pose = actors[moved]->getGlobalPose();
    pose.p = moved == 1 ? pose.p - shift : pose.p + shift;
    actors[moved]->setGlobalPose(pose, false);

    btRigidBody* a = body(0);
    btRigidBody* b = body(1);
    const btVector3 bn = B(n);
    const btVector3 vA = a != nullptr ? VelocityAt(*a, B(pA) - a->getCenterOfMassPosition()) : btVector3(0, 0, 0);
    const btVector3 vB = b != nullptr ? VelocityAt(*b, B(pB) - b->getCenterOfMassPosition()) : btVector3(0, 0, 0);
    // The relative speed along the line goes, as along a locked axis: what the solver gave to close the
    // error the move just mended would otherwise carry the body on through the band.
    const float parting = (vB - vA).dot(bn);
    btRigidBody* rb = moved == 1 ? b : a;
    // Only the moved body changes, by the whole parting speed. B loses it along the line or A
    // gains it, and in both cases the relative speed along the line becomes zero.
    rb->setLinearVelocity(rb->getLinearVelocity() + (moved == 1 ? -bn : bn) * parting);
}

void JointImpl::removeRows()
{
    if (rows == nullptr)
        return;
    // The world has to let go of the rows before they are deleted. A second call finds rows null
    // and does nothing, so callers need not check first.
    if (world != nullptr)
        world->removeConstraint(rows);
    delete rows;
    rows = nullptr;
    world = nullptr;
}

// Before the step: the joints of the scene's actors join its world with the bodies they tie now.
void JointsBeforeStep(PxScene* scene, float dt)
{
    // Keeps each joint's rows in step with its actors, then prepares the frames and gives the
    // spring impulses. It visits the joints of all scenes, so it first sorts out which ones belong
    // to the scene about to step.
    for (JointImpl* j : Joints())
    {
        if (j->broken())
        {
            j->removeRows();
            continue;
        }
        btRigidBody* a = j->body(0);
        btRigidBody* b = j->body(1);
        bool here = false, elsewhere = false;
        for (int i = 0; i < 2; ++i)
        {
            // Static and absent actors have no body and do not decide where the joint belongs.
            if (j->body(i) == nullptr)
                continue;
            if (j->actors[i]->getScene() == scene)
                here = true;
            else
                elsewhere = true;
        }
        if (!here && j->rows != nullptr && j->world != nullptr)
        {
            // Another scene's joint: left alone.
            continue;
        }
        // No moving actor in this scene, or one here and another elsewhere: the rows cannot work
        // and are taken out. The joint itself stays and gets new rows once its actors share a
        // scene again.
        if (!here || elsewhere)
        {
            j->removeRows();
            continue;
        }
        btRigidBody& ra = a != nullptr ? *a : btTypedConstraint::getFixedBody();
        btRigidBody& rb = b != nullptr ? *b : btTypedConstraint::getFixedBody();
        const bool collide = (j->flags & PxConstraintFlag::eCOLLISION_ENABLED) != 0;
        btDiscreteDynamicsWorld* w = JointWorld(a != nullptr ? j->actors[0] : j->actors[1]);
        // Bullet fixes the bodies, the world and the collision choice when a constraint is created
        // and added. A change in one of them therefore calls for new rows, while poses and limits
        // are read afresh through plan().
        if (j->rows != nullptr && (&j->rows->getRigidBodyA() != &ra || &j->rows->getRigidBodyB() != &rb || j->rowsCollide != collide || j->world != w))
            j->removeRows();
        if (j->rows == nullptr)
        {
            j->rows = new JointRows(j, ra, rb);
            j->rows->setJointFeedback(&j->feedback);
            // Without this Bullet does not report applied forces, and the joint could not break.
            j->rows->enableFeedback(true);
            j->world = w;
            j->rowsCollide = collide;
            // The shared fixed body keeps no references: it stands for the world and never collides.
            w->addConstraint(j->rows, !collide && a != nullptr && b != nullptr);
        }
        j->dt = dt;
        j->prepareFrames();
        // Bullet adds to the feedback instead of overwriting it. Without clearing, the forces of
        // earlier steps would pile up until the joint broke.
        j->feedback.m_appliedForceBodyA.setZero();
        j->feedback.m_appliedForceBodyB.setZero();
        j->feedback.m_appliedTorqueBodyA.setZero();
        j->feedback.m_appliedTorqueBodyB.setZero();
        j->applySprings(dt);
    }
}

// After the step: the force each joint's rows applied, and the joints it broke.
void JointsAfterStep(PxScene* scene, float)
{
    // Reads what the solver did to each joint of this scene, stores it for PxConstraint::getForce,
    // and then either breaks the joint or projects it. It relies on JointsBeforeStep having
    // cleared the feedback and on plan() having recorded the anchors.
    for (JointImpl* j : Joints())
    {
        if (j->rows == nullptr || j->broken())
            continue;
        btRigidBody* a = j->body(0);
        const bool onA = a != nullptr;
        // Feedback is taken from actor 0's body if it has one and otherwise from actor 1's. Only
        // lengths count for breaking, so the opposite sign makes no difference there.
        const int side = onA ? 0 : 1;
        if (j->body(side) == nullptr || j->actors[side]->getScene() != scene)
            continue;
        const btVector3 f = onA ? j->feedback.m_appliedForceBodyA : j->feedback.m_appliedForceBodyB;
        const btVector3 t = onA ? j->feedback.m_appliedTorqueBodyA : j->feedback.m_appliedTorqueBodyB;
        btRigidBody* b = j->body(side);
        const btVector3 r = j->anchor[side] - b->getCenterOfMassPosition();
        // Bullet gives the torque about the centre of mass, which includes the lever effect of the
        // force. With an arm of (1, 0, 0), a force of (0, 10, 0) and a torque of (0, 0, 10),
        // nothing is left at the anchor, so a pure pull does not count as a twist.
        const btVector3 aboutAnchor = t - r.cross(f);
        j->force = P(f);
        j->torque = P(aboutAnchor);
        if (f.length() > j->breakForce || aboutAnchor.length() > j->breakTorque)
        {
            j->flags |= PxConstraintFlag::eBROKEN;
            j->removeRows();
            // The callback is not made here, in the middle of walking the joint list. JointsReport
            // delivers it later.
            Breaks().push_back(PendingBreak{scene, j});
            continue;
        }
        j->project();
    }
}

void JointsReport(PxScene* scene, PxSimulationEventCallback* callback)
{
    std::vector<PxConstraintInfo> infos;
    std::vector<PendingBreak>& pending = Breaks();
    for (auto it = pending.begin(); it != pending.end();)
    {
        if (it->scene != scene)
        {
            ++it;
            continue;
        }
        // The entries are copied out and removed from the queue before the callback runs, so the
        // callback does not find the queue half walked. Without a callback they are still dropped.
        infos.push_back(PxConstraintInfo{&it->joint->constraint, it->joint->owner, it->joint->type});
        it = pending.erase(it);
    }
    // The lists' storage goes when they empty: nothing of the kit outlives the SDK.
    if (pending.empty())
        std::vector<PendingBreak>().swap(pending);
    if (callback != nullptr && !infos.empty())
        callback->onConstraintBreak(infos.data(), static_cast<PxU32>(infos.size()));
}

void JointsActorLeaving(PxActor* actor, bool released)
{
    for (JointImpl* j : Joints())
        for (int i = 0; i < 2; ++i)
            if (j->actors[i] == actor)
            {
                // The rows refer to the actor's body and have to go before it does. An actor that
                // merely leaves its scene keeps its slot, so the joint resumes when it returns; a
                // released one is cleared so that no pointer to it remains.
                j->removeRows();
                if (released)
                    j->actors[i] = nullptr;
            }
}

namespace
{
bool ValidActors(PxRigidActor* a0, PxRigidActor* a1);
} // namespace

bool SaneFrame(const PxTransform& t)
{
    return t.isFinite() && t.q.isSane() && std::fabs(t.p.x) <= kMaxFrameDistance && std::fabs(t.p.y) <= kMaxFrameDistance &&
           std::fabs(t.p.z) <= kMaxFrameDistance;
}

bool ValidActorsForJoint(PxRigidActor* a0, PxRigidActor* a1)
{
    return ValidActors(a0, a1);
}

std::vector<JointImpl*>& AllJoints()
{
    return Joints();
}

void ForgetBreaks(JointImpl* joint)
{
    // Called on release: a queued break would otherwise lead JointsReport to a deleted joint.
    std::vector<PendingBreak>& pending = Breaks();
    pending.erase(std::remove_if(pending.begin(), pending.end(), [joint](const PendingBreak& b) { return b.joint == joint; }), pending.end());
    if (pending.empty())
        std::vector<PendingBreak>().swap(pending);
}

namespace
{
bool ValidActors(PxRigidActor* a0, PxRigidActor* a1)
{
    // One null actor is allowed and ties the other to the world. Two nulls, or the same actor
    // twice, leave nothing to hold together.
    if (a0 == nullptr && a1 == nullptr)
    {
        JointReportError(eINVALID_PARAMETER, "PxJoint: at least one actor must be given");
        return false;
    }
    if (a0 == a1)
    {
        JointReportError(eINVALID_PARAMETER, "PxJoint: the two actors must differ");
        return false;
    }
    return true;
}

template<class T>
T* CreateJoint(PxU32 type, PxRigidActor* a0, const PxTransform& f0, PxRigidActor* a1, const PxTransform& f1)
{
    // All checks come before the first allocation, so a refusal returns null and leaves nothing
    // behind.
    if (!ValidActors(a0, a1))
        return nullptr;
    if (!SaneFrame(f0) || !SaneFrame(f1))
    {
        JointReportError(eINVALID_PARAMETER, "PxJoint: the frames must be finite rotations and positions");
        return nullptr;
    }
    T* joint = new T();
    JointImpl* impl = new JointImpl();
    impl->owner = joint;
    impl->type = type;
    impl->actors[0] = a0;
    impl->actors[1] = a1;
    impl->local[0] = f0;
    impl->local[1] = f1;
    JointImpl::Attach(*joint, impl);
    // No solver rows are made here. The next JointsBeforeStep finds the joint in the list and adds
    // them once its actors are in a scene.
    Joints().push_back(impl);
    impl->wake();
    return joint;
}
} // namespace
} // namespace kit

using kit::JointImpl;
using kit::JointReportError;

namespace
{
bool ValidLimit(const PxJointLimitParameters& p)
{
    // The contact distance only has to be finite, since AddLimit treats a negative one as zero.
    // NaN fails the isfinite tests.
    return std::isfinite(p.restitution) && std::isfinite(p.bounceThreshold) && std::isfinite(p.stiffness) && std::isfinite(p.damping) &&
           std::isfinite(p.contactDistance) && p.restitution >= 0 && p.restitution <= 1 && p.bounceThreshold >= 0 && p.stiffness >= 0 &&
           p.damping >= 0;
}

bool RefuseJoint(const char* message)
{
    JointReportError(eINVALID_PARAMETER, message);
    return false;
}

// Non-negative and not NaN (infinity stands for no limit).
bool NonNegative(float v)
{
    return !std::isnan(v) && v >= 0;
}
} // namespace

bool PxJointLimitParameters::isValid() const
{
    return ValidLimit(*this);
}

PxJointAngularLimitPair::PxJointAngularLimitPair(float lowerLimit, float upperLimit, float contactDist) : upper(upperLimit), lower(lowerLimit)
{
    // A negative contact distance asks for one to be chosen. A range of 0.1 gives 0.049 and a
    // range of pi gives the cap of 0.1. Staying under half the range means that both bounds are
    // not in contact at once.
    contactDistance = contactDist >= 0 ? contactDist : std::min(0.1f, 0.49f * (upperLimit - lowerLimit));
}

bool PxJointAngularLimitPair::isValid() const
{
    return ValidLimit(*this) && std::isfinite(upper) && std::isfinite(lower) && upper >= lower && upper - lower < 4 * kit::kPi;
}

PxJointLinearLimit::PxJointLinearLimit(float extent, float contactDist) : value(extent)
{
    contactDistance = contactDist >= 0 ? contactDist : 0.01f;
}

bool PxJointLinearLimit::isValid() const
{
    return ValidLimit(*this) && NonNegative(value);
}

PxJointLimitCone::PxJointLimitCone(float yLimitAngle, float zLimitAngle, float contactDist) : yAngle(yLimitAngle), zAngle(zLimitAngle)
{
    // The same rule as for an angular pair, based on the narrower of the two cone angles.
    contactDistance = contactDist >= 0 ? contactDist : std::min(0.1f, 0.49f * std::min(yLimitAngle, zLimitAngle));
}

bool PxJointLimitCone::isValid() const
{
    // Zero is a valid cone angle: plan() and project() treat anything under 1e-6 as a locked axis.
    return ValidLimit(*this) && std::isfinite(yAngle) && std::isfinite(zAngle) && yAngle >= 0 && zAngle >= 0 && yAngle < kit::kPi &&
           zAngle < kit::kPi;
}

bool PxD6JointDrive::isValid() const
{
    return std::isfinite(stiffness) && std::isfinite(damping) && stiffness >= 0 && damping >= 0 && NonNegative(forceLimit);
}

void PxConstraint::getForce(PxVec3& linear, PxVec3& angular) const
{
    // Values from the last step in which the joint was intact or broke: the force on actor 0's
    // body, or on actor 1's when actor 0 has none, and the torque about the anchor. After a break
    // they stay as they were.
    linear = m_Joint->force;
    angular = m_Joint->torque;
}

void PxConstraint::setMinResponseThreshold(float threshold)
{
    if (NonNegative(threshold) && std::isfinite(threshold))
        m_Joint->minResponse = threshold;
    else
        RefuseJoint("PxConstraint::setMinResponseThreshold: the threshold must be finite and not negative");
}

float PxConstraint::getMinResponseThreshold() const
{
    return m_Joint->minResponse;
}

void PxJoint::setActors(PxRigidActor* actor0, PxRigidActor* actor1)
{
    if (!kit::ValidActorsForJoint(actor0, actor1))
        return;
    // The rows are tied to the old bodies. Waking happens before and after the change, so that the
    // actors being let go start moving as well as the new ones.
    m_Impl->removeRows();
    m_Impl->wake();
    m_Impl->actors[0] = actor0;
    m_Impl->actors[1] = actor1;
    m_Impl->wake();
}

void PxJoint::getActors(PxRigidActor*& actor0, PxRigidActor*& actor1) const
{
    actor0 = m_Impl->actors[0];
    actor1 = m_Impl->actors[1];
}

void PxJoint::setLocalPose(PxJointActorIndex::Enum actor, const PxTransform& pose)
{
    if (!kit::SaneFrame(pose))
    {
        RefuseJoint("PxJoint::setLocalPose: the pose must be a rotation and a position within 1e7");
        return;
    }
    // An accepted rotation may still be slightly off unit length. Normalizing it here keeps that
    // error from scaling every frame built from it.
    const float n = std::sqrt(pose.q.x * pose.q.x + pose.q.y * pose.q.y + pose.q.z * pose.q.z + pose.q.w * pose.q.w);
    m_Impl->local[actor == PxJointActorIndex::eACTOR1 ? 1 : 0] = PxTransform(pose.p, PxQuat(pose.q.x / n, pose.q.y / n, pose.q.z / n, pose.q.w / n));
    m_Impl->wake();
}

PxTransform PxJoint::getLocalPose(PxJointActorIndex::Enum actor) const
{
    return m_Impl->local[actor == PxJointActorIndex::eACTOR1 ? 1 : 0];
}

void PxJoint::setBreakForce(float force, float torque)
{
    // Zero is allowed and breaks the joint at any force at all, since the test after the step is a
    // strict greater-than. Infinity passes too and means unbreakable.
    if (!NonNegative(force) || !NonNegative(torque))
    {
        RefuseJoint("PxJoint::setBreakForce: the limits must not be negative");
        return;
    }
    m_Impl->breakForce = force;
    m_Impl->breakTorque = torque;
}

void PxJoint::getBreakForce(float& force, float& torque) const
{
    force = m_Impl->breakForce;
    torque = m_Impl->breakTorque;
}

void PxJoint::setConstraintFlags(PxU32 flags)
{
    // Broken stays broken.
    m_Impl->flags = flags | (m_Impl->flags & PxConstraintFlag::eBROKEN);
}

void PxJoint::setConstraintFlag(PxConstraintFlag::Enum flag, bool value)
{
    // Breaking is decided by JointsAfterStep alone, so callers can neither set nor clear this
    // flag.
    if (flag == PxConstraintFlag::eBROKEN)
        return;
    // A changed collision flag takes effect at the next step, when JointsBeforeStep sees the
    // difference and adds the rows again.
    m_Impl->flags = value ? (m_Impl->flags | flag) : (m_Impl->flags & ~static_cast<PxU32>(flag));
}

PxU32 PxJoint::getConstraintFlags() const
{
    return m_Impl->flags;
}

PxConstraint* PxJoint::getConstraint() const
{
    return &m_Impl->constraint;
}

void PxJoint::setProjectionLinearTolerance(float tolerance)
{
    if (NonNegative(tolerance))
        m_Impl->projectionLinear = tolerance;
    else
        RefuseJoint("PxJoint::setProjectionLinearTolerance: the tolerance must not be negative");
}

float PxJoint::getProjectionLinearTolerance() const
{
    return m_Impl->projectionLinear;
}

void PxJoint::setProjectionAngularTolerance(float tolerance)
{
    if (NonNegative(tolerance))
        m_Impl->projectionAngular = tolerance;
    else
        RefuseJoint("PxJoint::setProjectionAngularTolerance: the tolerance must not be negative");
}

float PxJoint::getProjectionAngularTolerance() const
{
    return m_Impl->projectionAngular;
}

void PxJoint::release()
{
    // The order matters: the rows leave the world first, the actors are woken while the joint
    // still knows them, and the list and the break queue drop the joint before its memory goes.
    JointImpl* j = m_Impl;
    j->removeRows();
    j->wake();
    std::vector<JointImpl*>& all = kit::AllJoints();
    // CreateJoint put the joint in the list and only this call takes it out, so the search finds
    // it. Erasing the end position would not be valid.
    all.erase(std::find(all.begin(), all.end(), j));
    if (all.empty())
        std::vector<JointImpl*>().swap(all);
    kit::ForgetBreaks(j);
    delete j;
    delete this;
}

float PxRevoluteJoint::getAngle() const
{
    return kit::TwistAngle(m_Impl->relative());
}

float PxRevoluteJoint::getVelocity() const
{
    // The spin of actor 1 relative to actor 0, read along actor 0's hinge axis. It is positive
    // when the angle from getAngle grows, and an actor without a body counts as still.
    const PxVec3 w = m_Impl->angularVelocity(1) - m_Impl->angularVelocity(0);
    const PxVec3 axis = m_Impl->frame(0).q.rotate(PxVec3(1, 0, 0));
    return w.x * axis.x + w.y * axis.y + w.z * axis.z;
}

void PxRevoluteJoint::setLimit(const PxJointAngularLimitPair& limit)
{
    if (!limit.isValid())
    {
        RefuseJoint("PxRevoluteJoint::setLimit: invalid limit");
        return;
    }
    m_Impl->revoluteLimit = limit;
    m_Impl->wake();
}

PxJointAngularLimitPair PxRevoluteJoint::getLimit() const
{
    return m_Impl->revoluteLimit;
}

void PxRevoluteJoint::setDriveVelocity(float velocity)
{
    if (!std::isfinite(velocity))
    {
        RefuseJoint("PxRevoluteJoint::setDriveVelocity: the velocity must be finite");
        return;
    }
    m_Impl->driveVelocity = velocity;
    m_Impl->wake();
}

float PxRevoluteJoint::getDriveVelocity() const
{
    return m_Impl->driveVelocity;
}

void PxRevoluteJoint::setDriveForceLimit(float limit)
{
    if (!NonNegative(limit))
    {
        RefuseJoint("PxRevoluteJoint::setDriveForceLimit: the limit must not be negative");
        return;
    }
    m_Impl->driveForceLimit = limit;
}

float PxRevoluteJoint::getDriveForceLimit() const
{
    return m_Impl->driveForceLimit;
}

void PxRevoluteJoint::setRevoluteJointFlags(PxU32 flags)
{
    // Bits above the low three are dropped without an error. The single-flag setter goes through
    // here too and gets the same mask and wake.
    m_Impl->revoluteFlags = flags & 7u;
    m_Impl->wake();
}

void PxRevoluteJoint::setRevoluteJointFlag(PxRevoluteJointFlag::Enum flag, bool value)
{
    setRevoluteJointFlags(value ? (m_Impl->revoluteFlags | flag) : (m_Impl->revoluteFlags & ~static_cast<PxU32>(flag)));
}

PxU32 PxRevoluteJoint::getRevoluteJointFlags() const
{
    return m_Impl->revoluteFlags;
}

float PxDistanceJoint::getDistance() const
{
    // Measured from the actors' present poses, so it can lie outside the band the joint is working
    // towards.
    const PxVec3 d = m_Impl->frame(1).p - m_Impl->frame(0).p;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Writes one setter and one getter per field. NaN is tested separately because it passes every
// comparison as false, and the FLT_MAX bound turns infinity away. A refused value leaves the old
// one in place and wakes nothing.
#define OSTRA_DISTANCE_VALUE(Name, field, minimum)                                        \
    void PxDistanceJoint::set##Name(float value)                                          \
    {                                                                                     \
        if (std::isnan(value) || value < (minimum) || value > FLT_MAX)                    \
        {                                                                                 \
            RefuseJoint("PxDistanceJoint::set" #Name ": the value is out of range");          \
            return;                                                                       \
        }                                                                                 \
        m_Impl->field = value;                                                            \
        m_Impl->wake();                                                                   \
    }                                                                                     \
    float PxDistanceJoint::get##Name() const { return m_Impl->field; }

OSTRA_DISTANCE_VALUE(MinDistance, minDistance, 0.0f)
OSTRA_DISTANCE_VALUE(MaxDistance, maxDistance, 0.0f)
OSTRA_DISTANCE_VALUE(Tolerance, tolerance, 0.0f)
OSTRA_DISTANCE_VALUE(Stiffness, stiffness, 0.0f)
OSTRA_DISTANCE_VALUE(Damping, damping, 0.0f)
#undef OSTRA_DISTANCE_VALUE

void PxDistanceJoint::setDistanceJointFlags(PxU32 flags)
{
    // Keeps bits 1, 2 and 3 and drops the rest, bit 0 included.
    m_Impl->distanceFlags = flags & 14u;
    m_Impl->wake();
}

void PxDistanceJoint::setDistanceJointFlag(PxDistanceJointFlag::Enum flag, bool value)
{
    setDistanceJointFlags(value ? (m_Impl->distanceFlags | flag) : (m_Impl->distanceFlags & ~static_cast<PxU32>(flag)));
}

PxU32 PxDistanceJoint::getDistanceJointFlags() const
{
    return m_Impl->distanceFlags;
}

void PxD6Joint::setMotion(PxD6Axis::Enum axis, PxD6Motion::Enum motion)
{
    const int a = static_cast<int>(axis);
    const int m = static_cast<int>(motion);
    // The axis becomes an array index, so a value cast from a bad integer has to be stopped here.
    // Entries 0 to 2 are the linear axes, 3 is the twist, and 4 and 5 are the two swings.
    if (a < 0 || a > 5 || m < 0 || m > 2)
    {
        RefuseJoint("PxD6Joint::setMotion: no such axis or motion");
        return;
    }
    m_Impl->motion[a] = motion;
    m_Impl->wake();
}

PxD6Motion::Enum PxD6Joint::getMotion(PxD6Axis::Enum axis) const
{
    const int a = static_cast<int>(axis);
    return a >= 0 && a <= 5 ? m_Impl->motion[a] : PxD6Motion::eLOCKED;
}

float PxD6Joint::getTwist() const
{
    return kit::TwistAngle(m_Impl->relative());
}

void PxD6Joint::setLinearLimit(const PxJointLinearLimit& limit)
{
    if (!limit.isValid())
    {
        RefuseJoint("PxD6Joint::setLinearLimit: invalid limit");
        return;
    }
    // One limit covers all the limited linear axes together, as a bound on the length of their
    // combined offset and not on each axis.
    m_Impl->linearLimit = limit;
    m_Impl->wake();
}

PxJointLinearLimit PxD6Joint::getLinearLimit() const
{
    return m_Impl->linearLimit;
}

void PxD6Joint::setTwistLimit(const PxJointAngularLimitPair& limit)
{
    if (!limit.isValid())
    {
        RefuseJoint("PxD6Joint::setTwistLimit: invalid limit");
        return;
    }
    m_Impl->twistLimit = limit;
    m_Impl->wake();
}

PxJointAngularLimitPair PxD6Joint::getTwistLimit() const
{
    return m_Impl->twistLimit;
}

void PxD6Joint::setSwingLimit(const PxJointLimitCone& limit)
{
    if (!limit.isValid())
    {
        RefuseJoint("PxD6Joint::setSwingLimit: invalid limit");
        return;
    }
    // With both swings limited the two angles form one elliptical cone. With a single one limited,
    // only its own angle counts, taken on both sides of zero.
    m_Impl->swingLimit = limit;
    m_Impl->wake();
}

PxJointLimitCone PxD6Joint::getSwingLimit() const
{
    return m_Impl->swingLimit;
}

void PxD6Joint::setDrive(PxD6Drive::Enum index, const PxD6JointDrive& drive)
{
    const int i = static_cast<int>(index);
    // The index is checked before it reaches the drives array, and a drive with a negative or
    // non-finite gain is refused whole.
    if (i < 0 || i > 5 || !drive.isValid())
    {
        RefuseJoint("PxD6Joint::setDrive: invalid drive");
        return;
    }
    m_Impl->drives[i] = drive;
    m_Impl->wake();
}

PxD6JointDrive PxD6Joint::getDrive(PxD6Drive::Enum index) const
{
    const int i = static_cast<int>(index);
    return i >= 0 && i <= 5 ? m_Impl->drives[i] : PxD6JointDrive();
}

void PxD6Joint::setDrivePosition(const PxTransform& pose)
{
    if (!kit::SaneFrame(pose))
    {
        RefuseJoint("PxD6Joint::setDrivePosition: the pose must be a rotation and a position within 1e7");
        return;
    }
    // The target is a pose of actor 1's joint frame relative to actor 0's, which is how
    // applySprings compares it.
    m_Impl->drivePose = pose;
    m_Impl->wake();
}

PxTransform PxD6Joint::getDrivePosition() const
{
    return m_Impl->drivePose;
}

void PxD6Joint::setDriveVelocity(const PxVec3& linear, const PxVec3& angular)
{
    if (!linear.isFinite() || !angular.isFinite())
    {
        RefuseJoint("PxD6Joint::setDriveVelocity: the velocities must be finite");
        return;
    }
    // Both targets are read along the axes of actor 0's joint frame and not along the world's.
    // They matter only through a drive's damping and stiffness, so they do nothing while the
    // drives are idle.
    m_Impl->driveLinear = linear;
    m_Impl->driveAngular = angular;
    m_Impl->wake();
}

void PxD6Joint::getDriveVelocity(PxVec3& linear, PxVec3& angular) const
{
    linear = m_Impl->driveLinear;
    angular = m_Impl->driveAngular;
}

PxRevoluteJoint* PxRevoluteJointCreate(PxPhysics&, PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1, const PxTransform& frame1)
{
    // The type value and the class have to agree: the shared code picks its branch by the type
    // value, while the caller reaches only the setters of the class.
    return kit::CreateJoint<PxRevoluteJoint>(PxJointConcreteType::eREVOLUTE, actor0, frame0, actor1, frame1);
}

PxFixedJoint* PxFixedJointCreate(PxPhysics&, PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1, const PxTransform& frame1)
{
    return kit::CreateJoint<PxFixedJoint>(PxJointConcreteType::eFIXED, actor0, frame0, actor1, frame1);
}

PxDistanceJoint* PxDistanceJointCreate(PxPhysics&, PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1, const PxTransform& frame1)
{
    return kit::CreateJoint<PxDistanceJoint>(PxJointConcreteType::eDISTANCE, actor0, frame0, actor1, frame1);
}

PxD6Joint* PxD6JointCreate(PxPhysics&, PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1, const PxTransform& frame1)
{
    return kit::CreateJoint<PxD6Joint>(PxJointConcreteType::eD6, actor0, frame0, actor1, frame1);
}
} // namespace physx
