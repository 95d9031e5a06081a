/*
 * Ties the body of a game object to another body, or to the world, through one PhysX joint held in
 * m_Joint. A derived Create calls PrepareCreate to get the actors, makes the kit joint and writes
 * its settings, and ends with FinalizeCreate, which binds the actors and has SetupAxes compute the
 * two local frames. Setters of limits, drives and break values store first and write to the kit
 * only while IsUsable holds, so Create has to write the stored state again. Angles are stored in
 * degrees and turned into radians on the way to the kit.
 */
#include "Runtime/Physics/Joint.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/VectorSerializeTraits.h"

namespace
{
// One step below the largest float: the clamp bound of stored values.
const float kMaxValue = 3.4028233e38f;
// The largest finite float. ToNovodexInfinity sends it to the kit in place of infinity, and the
// hinge spring uses it as a force limit that is in effect unlimited.
const float kLargest = 3.4028235e38f;
const float kPi = 3.14159265358979f;

// The test is written as !(v >= lo) because v < lo is false for NaN and would let it through.
// Clamp(NaN, 0, 5) gives 0 and Clamp(7, 0, 5) gives 5.
float Clamp(float v, float lo, float hi)
{
    // NaN takes the lower bound.
    if (!(v >= lo))
        return lo;
    return v > hi ? hi : v;
}

float Radians(float degrees)
{
    return degrees / 360.0f * 2.0f * kPi;
}

// Turns three axis vectors into the rotation of a joint frame. The kit hinges and twists about the
// frame's x, so x must be the joint axis, and the three must be perpendicular unit vectors.
// NormalizeSafe removes rounding left by the matrix conversion, since the kit takes unit
// quaternions.
physx::PxQuat RotationOfBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    Matrix3x3f m;
    m.SetBasis(x, y, z);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    q = NormalizeSafe(q);
    return ToPx(q);
}

void WakeIfPossible(physx::PxRigidActor* actor)
{
    // PhysX allows wakeUp only on a dynamic actor that is in a scene and not kinematic, so each of
    // these is tested before the call. A null actor is the world side of a joint and is skipped.
    if (actor == nullptr || actor->getType() != physx::eRIGID_DYNAMIC || actor->getScene() == nullptr)
        return;
    physx::PxRigidDynamic* d = static_cast<physx::PxRigidDynamic*>(actor);
    if ((d->getRigidBodyFlags() & physx::eKINEMATIC) == 0)
        d->wakeUp();
}
} // namespace

namespace Ostra
{
IMPLEMENT_OBJECT_SERIALIZE(Joint)
IMPLEMENT_OBJECT_SERIALIZE(HingeJoint)
IMPLEMENT_OBJECT_SERIALIZE(FixedJoint)
IMPLEMENT_OBJECT_SERIALIZE(SpringJoint)
IMPLEMENT_OBJECT_SERIALIZE(CharacterJoint)
IMPLEMENT_OBJECT_SERIALIZE(ConfigurableJoint)

// ---- the base ------------------------------------------------------------------------------

Joint::Joint(MemLabelIdentifier label, ObjectCreationMode mode)
    : Ostra::Component(label, mode), m_Joint(nullptr), m_Anchor(0, 0, 0), m_ConnectedAnchor(0, 0, 0), m_Axis(1, 0, 0), m_AppliedBreakForce(0),
      m_BreakForce(INFINITY), m_BreakTorque(INFINITY), m_EnableCollision(false), m_EnablePreprocessing(true),
      m_AutoConfigureConnectedAnchor(true), m_NeedsAxesSetup(true)
{
}

Joint::~Joint()
{
    // Only the kit joint is released here. Cleanup would also look up the two bodies and wake
    // them, and they may already be gone during destruction.
    CleanupPxJointInstance();
}

template<class TransferFunction>
void Joint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// The head of the record shared by the hinge, character and configurable joints; JointTransferPost
// adds the tail after the derived class has transferred its own fields. The order of the calls is
// part of the stored layout, and Align pads after the bool before the next vector.
template<class TransferFunction>
void Joint::JointTransferPre(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Axis, "m_Axis");
    transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor");
    transfer.Align();
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor");
}

// Used by SpringJoint, whose record has no m_Axis. Apart from that the fields and their order
// match JointTransferPre.
template<class TransferFunction>
void Joint::JointTransferPreNoAxis(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor");
    transfer.Align();
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor");
}

template<class TransferFunction>
void Joint::JointTransferPost(TransferFunction& transfer)
{
    transfer.Transfer(m_BreakForce, "m_BreakForce");
    transfer.Transfer(m_BreakTorque, "m_BreakTorque");
    transfer.Transfer(m_EnableCollision, "m_EnableCollision");
    transfer.Transfer(m_EnablePreprocessing, "m_EnablePreprocessing");
}

// The break limits default to INFINITY, but the kit accepts only finite limits, so infinity
// becomes the largest float. A limit of 500 passes unchanged.
float Joint::ToNovodexInfinity(float value)
{
    return value > kLargest ? kLargest : value;
}

// Takes a world point into the transform's moved and rotated space without dividing by its scale,
// because the pose of a PhysX actor has no scale. For an object at the origin with scale 2, world
// (2, 0, 0) stays (2, 0, 0), where InverseTransformPoint would give (1, 0, 0).
Vector3f Joint::GlobalToLocalUnscaledSpace(const Transform& transform, const Vector3f& worldPoint)
{
    return transform.InverseTransformDirection(worldPoint - transform.GetPosition());
}

Rigidbody* Joint::OwnBody() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? static_cast<Rigidbody*>(go->QueryComponentExactTypeImplementation(Rigidbody::GetClassIDStatic())) : nullptr;
}

// Null stands for the world. A reference to the joint's own body, or to one without a game object,
// is treated the same way, so callers need not repeat these tests.
Rigidbody* Joint::ConnectedBody() const
{
    Rigidbody* body = m_ConnectedBody;
    return body != nullptr && body != OwnBody() && body->GetGameObjectPtr() != nullptr ? body : nullptr;
}

physx::PxRigidActor* Joint::OwnActor() const
{
    Rigidbody* body = OwnBody();
    return body != nullptr ? body->GetActor() : nullptr;
}

// An inactive connected body counts as no actor here, although ConnectedBody still returns it. The
// joint is then made against the world until a later Create finds the body active.
physx::PxRigidActor* Joint::ConnectedActor() const
{
    Rigidbody* body = ConnectedBody();
    return body != nullptr && body->IsActive() ? body->GetActor() : nullptr;
}

// Dereferences the game object and its transform without a test, so it may be called only when
// both are known to exist, as they are once PrepareCreate has found the own body.
Transform& Joint::OwnTransform() const
{
    return *static_cast<Transform*>(GetGameObjectPtr()->QueryComponentTransform());
}

// A joint that went over its break limit keeps its kit object, with the broken flag set, until it
// is released. Setters ask this instead of testing for null so that they leave a broken joint
// alone.
bool Joint::IsUsable() const
{
    return m_Joint != nullptr && (m_Joint->getConstraintFlags() & physx::PxConstraintFlag::eBROKEN) == 0;
}

// A sleeping body is not simulated, so a changed limit or drive would show no effect until
// something else woke it. The actors are read from the kit joint rather than from the components,
// and so are the ones bound at this moment.
void Joint::WakeActors()
{
    if (m_Joint == nullptr)
        return;
    physx::PxRigidActor* a0 = nullptr;
    physx::PxRigidActor* a1 = nullptr;
    m_Joint->getActors(a0, a1);
    WakeIfPossible(a0);
    WakeIfPossible(a1);
}

// Create is the derived class's own and can be reached with a joint already in place, so each
// version has to cope with a non-null m_Joint.
void Joint::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (IsActive())
        Create();
    else
        Cleanup();
}

void Joint::CheckConsistency()
{
    Super::CheckConsistency();
    // Loaded data can name the joint's own body, which SetConnectedBody refuses. Clearing the
    // reference leaves the joint tied to the world.
    Rigidbody* body = m_ConnectedBody;
    if (body != nullptr && body == OwnBody())
        m_ConnectedBody = PPtr<Rigidbody>();
    // A damaged limit never breaks rather than breaking at once.
    if (std::isnan(m_BreakForce))
        m_BreakForce = INFINITY;
    if (std::isnan(m_BreakTorque))
        m_BreakTorque = INFINITY;
    // The NaN tests have to come before this: std::max(NaN, 0.0f) finds NaN < 0 false and returns
    // the NaN. A negative limit becomes 0.
    m_BreakForce = std::max(m_BreakForce, 0.0f);
    m_BreakTorque = std::max(m_BreakTorque, 0.0f);
}

void Joint::Reset()
{
    Super::Reset();
    // The anchor goes to the top of what the object draws.
    m_Anchor = Vector3f(0, 0, 0);
    // Centre plus extent is the upper face: a centre y of 0.5 and an extent y of 1 put the anchor
    // at y 1.5. Without a game object or bounds the anchor stays at the origin.
    AABB bounds;
    if (GameObject* go = GetGameObjectPtr())
        if (CalculateLocalAABB(*go, &bounds))
            m_Anchor = Vector3f(0, bounds.GetCenter().y + bounds.GetExtent().y, 0);
    m_ConnectedAnchor = Vector3f(0, 0, 0);
    m_AutoConfigureConnectedAnchor = true;
    m_Axis = Vector3f(1, 0, 0);
}

void Joint::MainThreadCleanup()
{
    Cleanup();
    Super::MainThreadCleanup();
}

void Joint::Deactivate(DeactivateOperation operation)
{
    Cleanup();
    Super::Deactivate(operation);
}

// The argument passed on is a bit set that SetupAxes reads: 1 rewrites the rotations of the two
// frames, 2 their positions, 3 both. The axis asks for 1 and the anchor setters ask for 2.
void Joint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    ApplySetupAxesToDesc(1);
}

void Joint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    ApplySetupAxesToDesc(2);
}

void Joint::SetConnectedAnchor(const Vector3f& anchor)
{
    m_ConnectedAnchor = anchor;
    ApplySetupAxesToDesc(2);
}

void Joint::SetAutoConfigureConnectedAnchor(bool value)
{
    // With a usable joint, turning this on recalculates m_ConnectedAnchor from the present
    // transforms, while turning it off keeps the last calculated value as a fixed one.
    m_AutoConfigureConnectedAnchor = value;
    ApplySetupAxesToDesc(3);
}

// The joint's own body is reported as an error and the former connection stays. Create runs for an
// active joint even if the reference did not change; FinalizeCreate then compares the actors in
// the kit joint with the wanted ones.
void Joint::SetConnectedBody(PPtr<Rigidbody> body)
{
    if (body != m_ConnectedBody)
    {
        Rigidbody* resolved = body;
        if (resolved != nullptr && resolved == OwnBody())
            PhysicsError("It is illegal for a joint to connect a rigid body to itself.", GetInstanceID());
        else
            m_ConnectedBody = body;
    }
    if (IsActive())
        Create();
}

// The kit takes the force and torque limits in one call, so the other stored limit is passed along
// with the changed one. SetBreakTorque does the same.
void Joint::SetBreakForce(float force)
{
    m_BreakForce = force;
    if (IsUsable())
        m_Joint->setBreakForce(ToNovodexInfinity(m_BreakForce), ToNovodexInfinity(m_BreakTorque));
}

void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    if (IsUsable())
        m_Joint->setBreakForce(ToNovodexInfinity(m_BreakForce), ToNovodexInfinity(m_BreakTorque));
}

void Joint::SetEnableCollision(bool value)
{
    m_EnableCollision = value;
    if (IsUsable())
        m_Joint->setConstraintFlag(physx::PxConstraintFlag::eCOLLISION_ENABLED, value);
}

void Joint::SetEnablePreprocessing(bool value)
{
    m_EnablePreprocessing = value;
    if (!IsUsable())
        return;
    // The kit flag has the opposite sense to the setting. Turning preprocessing off also raises
    // the minimum response threshold from 0 to 1e-8, below which the solver leaves a constraint
    // row out.
    m_Joint->setConstraintFlag(physx::PxConstraintFlag::eDISABLE_PREPROCESSING, !value);
    m_Joint->getConstraint()->setMinResponseThreshold(value ? 0.0f : 1e-8f);
}

void Joint::GetCurrentForces(Vector3f& force, Vector3f& torque) const
{
    physx::PxVec3 f, t;
    if (m_Joint != nullptr)
        m_Joint->getConstraint()->getForce(f, t);
    force = ToVector(f);
    torque = ToVector(t);
}

// Gives the anchor and two perpendicular directions in world space. The normal is derived from the
// anchor: anchor (0, 1, 0) and axis (1, 0, 0) give Cross(-anchor, axis) = (0, 0, 1). An axis of
// almost no length is replaced by x. An anchor at the origin or along the axis makes the cross
// product zero, and the choice of normal is then left to OrthoNormalize.
void Joint::CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    Vector3f a = SqrMagnitude(m_Axis) < Vector3f::epsilon ? Vector3f(1, 0, 0) : m_Axis;
    const Transform& t = OwnTransform();
    anchor = t.TransformPoint(m_Anchor);
    Vector3f n = Cross(-m_Anchor, a);
    OrthoNormalize(&a, &n);
    axis = t.TransformDirection(a);
    normal = t.TransformDirection(n);
}

// Returns the connected anchor in world space and, with autoConfigure, first overwrites
// m_ConnectedAnchor so that it coincides with the own anchor. The stored value is local to the
// connected body, or a world point without one. An own anchor at world (3, 1, 0) and an unrotated,
// unscaled body at (2, 0, 0) store (1, 1, 0).
Vector3f Joint::CalculateGlobalConnectedAnchor(bool autoConfigure)
{
    Rigidbody* body = ConnectedBody();
    const Transform& own = OwnTransform();
    if (body != nullptr)
    {
        const Transform& t = body->GetTransform();
        if (autoConfigure)
            m_ConnectedAnchor = t.InverseTransformPoint(own.TransformPoint(m_Anchor));
        return t.TransformPoint(m_ConnectedAnchor);
    }
    if (autoConfigure)
        m_ConnectedAnchor = own.TransformPoint(m_Anchor);
    return m_ConnectedAnchor;
}

// Writes the two local frames from one world anchor, axis and normal. As both rotations come from
// the same world directions, the orientation the bodies have at this moment becomes the joint's
// zero. m_Joint must not be null, and the transforms must be current.
void Joint::SetupAxes(int flags)
{
    Vector3f anchor, axis, normal;
    CalculateGlobalHingeSpace(anchor, axis, normal);
    const Vector3f connected = CalculateGlobalConnectedAnchor(m_AutoConfigureConnectedAnchor);
    const Transform& own = OwnTransform();
    // The owner's frame goes to the owner's slot and the connected frame to the other one.
    physx::PxRigidActor* a0 = nullptr;
    physx::PxRigidActor* a1 = nullptr;
    m_Joint->getActors(a0, a1);
    const physx::PxJointActorIndex::Enum ownSlot =
        a1 != nullptr && a1 == OwnActor() ? physx::PxJointActorIndex::eACTOR1 : physx::PxJointActorIndex::eACTOR0;
    const physx::PxJointActorIndex::Enum otherSlot =
        ownSlot == physx::PxJointActorIndex::eACTOR0 ? physx::PxJointActorIndex::eACTOR1 : physx::PxJointActorIndex::eACTOR0;

    // The present pose is read first so that the half which flags leaves out is written back
    // unchanged.
    physx::PxTransform frame0 = m_Joint->getLocalPose(ownSlot);
    if ((flags & 2) != 0)
        frame0.p = ToPx(GlobalToLocalUnscaledSpace(own, anchor));
    if ((flags & 1) != 0)
    {
        const Vector3f x = own.InverseTransformDirection(axis);
        const Vector3f y = own.InverseTransformDirection(normal);
        // Cross(x, y) completes a right-handed basis. The opposite order would give a mirrored
        // one, which no rotation can express.
        frame0.q = RotationOfBasis(x, y, Cross(x, y));
    }
    m_Joint->setLocalPose(ownSlot, frame0);

    physx::PxTransform frame1 = m_Joint->getLocalPose(otherSlot);
    // ConnectedActor decides here, not ConnectedBody: an inactive body has no part in the kit
    // joint, and the second frame then has to be in world space.
    Rigidbody* body = ConnectedActor() != nullptr ? ConnectedBody() : nullptr;
    if (body != nullptr)
    {
        const Transform& t = body->GetTransform();
        if ((flags & 2) != 0)
            frame1.p = ToPx(GlobalToLocalUnscaledSpace(t, connected));
        if ((flags & 1) != 0)
        {
            const Vector3f x = t.InverseTransformDirection(axis);
            const Vector3f y = t.InverseTransformDirection(normal);
            frame1.q = RotationOfBasis(x, y, Cross(x, y));
        }
    }
    else
    {
        if ((flags & 2) != 0)
            frame1.p = ToPx(connected);
        if ((flags & 1) != 0)
            frame1.q = RotationOfBasis(axis, normal, Cross(axis, normal));
    }
    m_Joint->setLocalPose(otherSlot, frame1);
}

// The first step of each Create. A broken joint is released so that the caller's null test on
// m_Joint leads to a new one, and both bodies are told to make their actors, which may not exist
// yet. On false there is no body, no PhysX or no actor, and the caller has to stop, because later
// code uses the own body without testing it.
bool Joint::PrepareCreate()
{
    if (m_Joint != nullptr && !IsUsable())
        CleanupPxJointInstance();
    Rigidbody* own = OwnBody();
    if (own == nullptr || GetDynamicsSDK() == nullptr)
        return false;
    own->Create(true);
    if (Rigidbody* other = ConnectedBody())
        if (other->IsActive())
            other->Create(true);
    return own->GetActor() != nullptr;
}

// The last step of each Create, run when the settings particular to the kind are already written.
// It adds the common settings, points userData back to this component and brings the actors in the
// kit joint into line with the bodies. swapBodies says that the own actor belongs in slot 1.
void Joint::FinalizeCreate(bool swapBodies)
{
    if (!IsUsable())
        return;
    m_Joint->setBreakForce(ToNovodexInfinity(m_BreakForce), ToNovodexInfinity(m_BreakTorque));
    m_Joint->userData = this;
    SetEnablePreprocessing(m_EnablePreprocessing);
    m_Joint->setConstraintFlag(physx::PxConstraintFlag::eCOLLISION_ENABLED, m_EnableCollision);
    m_Joint->setConstraintFlag(physx::PxConstraintFlag::eVISUALIZATION, false);

    Rigidbody* own = OwnBody();
    own->Create(true);
    // SetupAxes computes the frames from the transforms, so the actors are moved to the same poses
    // first. An actor lagging behind would start with a joint error and be pulled.
    own->FetchPoseFromTransform();
    physx::PxRigidActor* actors[2] = {nullptr, nullptr};
    m_Joint->getActors(actors[0], actors[1]);
    const int ownSlot = swapBodies ? 1 : 0;
    bool changed = false;
    if (actors[ownSlot] != own->GetActor())
    {
        actors[ownSlot] = own->GetActor();
        changed = true;
    }
    physx::PxRigidActor* wanted = nullptr;
    Rigidbody* other = ConnectedBody();
    if (other != nullptr && other->IsActive())
    {
        other->Create(true);
        other->FetchPoseFromTransform();
        wanted = other->GetActor();
    }
    // Each local frame is relative to its actor, so a changed pair needs both frames computed
    // again. wanted is null without an active connected body, which ties the joint to the world.
    if (actors[1 - ownSlot] != wanted || changed)
    {
        actors[1 - ownSlot] = wanted;
        m_Joint->setActors(actors[0], actors[1]);
        SetupAxes(3);
    }
    // Covers a new joint that was made with identity frames but already holds the right actors,
    // where the comparison above finds nothing to do. Clearing the flag lets a later Create leave
    // standing frames alone, so the joint's zero does not move.
    if (m_NeedsAxesSetup)
    {
        SetupAxes(3);
        m_NeedsAxesSetup = false;
    }
}

void Joint::CleanupPxJointInstance()
{
    if (m_Joint != nullptr)
        m_Joint->release();
    m_Joint = nullptr;
}

// Releases the joint of a component that goes on living. m_NeedsAxesSetup makes the next Create
// compute the frames afresh, and both bodies are woken because one that was at rest only through
// the joint has to start moving once it is gone.
void Joint::Cleanup()
{
    if (m_Joint != nullptr)
    {
        CleanupPxJointInstance();
        m_NeedsAxesSetup = true;
        if (Rigidbody* other = ConnectedBody())
            other->WakeUp();
        if (Rigidbody* own = OwnBody())
            own->WakeUp();
    }
    m_AppliedBreakForce = 0;
}

// ---- HingeJoint ----------------------------------------------------------------------------

template<class TransferFunction>
void JointMotor::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(targetVelocity, "targetVelocity");
    transfer.Transfer(force, "force");
    transfer.Transfer(freeSpin, "freeSpin");
}

template<class TransferFunction>
void JointLimits::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(min, "min");
    transfer.Transfer(max, "max");
    transfer.Transfer(bounciness, "bounciness");
    // SafeBinaryRead matches stored fields by name and can tell that bounciness was absent, so the
    // fallback is compiled for that reader alone.
    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        // Data from before the single bounciness: the larger of the two bounces.
        if (!transfer.DidReadLastProperty())
        {
            float minBounce = 0, maxBounce = 0;
            transfer.Transfer(minBounce, "minBounce");
            if (!transfer.DidReadLastProperty())
                minBounce = 0;
            transfer.Transfer(maxBounce, "maxBounce");
            if (!transfer.DidReadLastProperty())
                maxBounce = 0;
            // A record with minBounce 0.2 and maxBounce 0.5 gives a bounciness of 0.5. One that is
            // missing counts as 0.
            bounciness = std::max(minBounce, maxBounce);
        }
    }
    transfer.Transfer(bounceMinVelocity, "bounceMinVelocity");
    transfer.Transfer(contactDistance, "contactDistance");
}

namespace
{
// Puts the ends in order, so that min 45 and max -10 become -10 and 45; WriteLimits relies on this
// when it forms its lower and upper ends. The clamps run before the comparison because a NaN would
// make it false.
JointLimits Sanitized(JointLimits l)
{
    l.min = Clamp(l.min, -kMaxValue, kMaxValue);
    l.max = Clamp(l.max, -kMaxValue, kMaxValue);
    if (l.max < l.min)
        std::swap(l.min, l.max);
    l.bounciness = Clamp(l.bounciness, 0, kMaxValue);
    l.bounceMinVelocity = Clamp(l.bounceMinVelocity, 0, kMaxValue);
    l.contactDistance = Clamp(l.contactDistance, 0, kMaxValue);
    return l;
}

JointSpring Sanitized(JointSpring s)
{
    s.spring = Clamp(s.spring, 0, kMaxValue);
    s.damper = Clamp(s.damper, 0, kMaxValue);
    s.targetPosition = Clamp(s.targetPosition, -180, 180);
    return s;
}

JointMotor Sanitized(JointMotor m)
{
    m.targetVelocity = Clamp(m.targetVelocity, -kMaxValue, kMaxValue);
    m.force = Clamp(m.force, 0, kMaxValue);
    return m;
}
} // namespace

// Returns how far from a limit, in radians, the kit begins to enforce it; contactDistance comes in
// degrees and the ends in radians. A limit with bounce gets 1e-5, so that the body gets right up
// to the end before it rebounds. Otherwise the result is at least 0.2: on a range of 2 radians, 30
// degrees gives 0.524, 5 degrees (0.087) gives 0.2, and so does 0, which means unset.
float FixAngularLimitContactDistance(float lower, float upper, float bounciness, float contactDistance)
{
    const float range = upper - lower;
    float cd = contactDistance > 0 ? Clamp(Radians(contactDistance), 0, range) : std::min(0.49f * range, 0.1f);
    if (bounciness > 0)
        cd = 1e-5f;
    else if (cd < 0.2f)
        cd = 0.2f;
    return cd;
}

HingeJoint::HingeJoint(MemLabelIdentifier label, ObjectCreationMode mode)
    : Joint(label, mode), m_UseSpring(false), m_UseMotor(false), m_UseLimits(false), m_UseSpringInternal(false)
{
}

HingeJoint::~HingeJoint() {}

template<class TransferFunction>
void HingeJoint::Transfer(TransferFunction& transfer)
{
    JointTransferPre(transfer);
    transfer.Transfer(m_UseSpring, "m_UseSpring");
    transfer.Align();
    transfer.Transfer(m_Spring, "m_Spring");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_Limits, "m_Limits");
    JointTransferPost(transfer);
}

void HingeJoint::CheckConsistency()
{
    Super::CheckConsistency();
    m_Motor = Sanitized(m_Motor);
    m_Limits = Sanitized(m_Limits);
    m_Spring = Sanitized(m_Spring);
}

// A hinge has two possible kit joints: a revolute joint, which carries the motor, and a six-axis
// joint, which carries the spring. The type is asked of the joint itself because
// m_UseSpringInternal tells which kind is wanted and may have changed since the joint was made.
bool HingeJoint::IsD6() const
{
    return m_Joint != nullptr && m_Joint->getConcreteType() == physx::PxJointConcreteType::eD6;
}

// Tells whether the present kit joint can stay after the spring or motor flag has changed. It can
// if it is of the wanted kind, and also if m_UseMotor equals m_UseSpringInternal: with both false
// a six-axis joint is kept, and WriteSpring gives it a drive of zero strength.
bool HingeJoint::Fits() const
{
    return m_UseMotor == m_UseSpringInternal || IsD6() == m_UseSpringInternal;
}

// Equal ends leave no room to turn, so the axis is locked rather than limited. The ends are formed
// as in WriteLimits.
void HingeJoint::SetTwistLimited(physx::PxD6Joint& d6)
{
    const float lower = Radians(Clamp(-m_Limits.max, -177, 177));
    const float upper = Radians(Clamp(-m_Limits.min, -177, 177));
    d6.setMotion(physx::PxD6Axis::eTWIST, lower != upper ? physx::PxD6Motion::eLIMITED : physx::PxD6Motion::eLOCKED);
}

// The kit measures the angle in the opposite sense, so each end is negated and the two change
// places: min -30 and max 90 become lower -90 and upper 30 degrees. The clamp to 177 keeps both
// ends short of a half turn. On a six-axis joint this also makes the twist limited, whatever
// m_UseLimits says.
void HingeJoint::WriteLimits()
{
    const float lower = Radians(Clamp(-m_Limits.max, -177, 177));
    const float upper = Radians(Clamp(-m_Limits.min, -177, 177));
    physx::PxJointAngularLimitPair pair(lower, upper, FixAngularLimitContactDistance(lower, upper, m_Limits.bounciness, m_Limits.contactDistance));
    // The stored bounciness may be greater than 1, but the kit's restitution has to lie between 0
    // and 1.
    pair.restitution = std::min(m_Limits.bounciness, 1.0f);
    pair.bounceThreshold = m_Limits.bounceMinVelocity;
    if (IsD6())
    {
        physx::PxD6Joint* d6 = static_cast<physx::PxD6Joint*>(m_Joint);
        SetTwistLimited(*d6);
        d6->setTwistLimit(pair);
    }
    else
        static_cast<physx::PxRevoluteJoint*>(m_Joint)->setLimit(pair);
    WakeActors();
}

// A revolute joint has a flag for its limit. A six-axis joint has none, and the motion of its
// twist axis plays that part.
void HingeJoint::WriteLimitSwitch()
{
    if (IsD6())
    {
        physx::PxD6Joint* d6 = static_cast<physx::PxD6Joint*>(m_Joint);
        if (m_UseLimits)
            SetTwistLimited(*d6);
        else
            d6->setMotion(physx::PxD6Axis::eTWIST, physx::PxD6Motion::eFREE);
    }
    else
        static_cast<physx::PxRevoluteJoint*>(m_Joint)->setRevoluteJointFlag(physx::PxRevoluteJointFlag::eLIMIT_ENABLED, m_UseLimits);
    WakeActors();
}

// Only the revolute joint has this drive, so a six-axis joint is left as it is. The velocity is
// stored in degrees per second and negated like the limits: 180 becomes -pi radians per second.
void HingeJoint::WriteMotor()
{
    if (IsD6())
        return;
    physx::PxRevoluteJoint* r = static_cast<physx::PxRevoluteJoint*>(m_Joint);
    r->setDriveVelocity(Radians(-m_Motor.targetVelocity));
    r->setDriveForceLimit(m_Motor.force);
    r->setRevoluteJointFlag(physx::PxRevoluteJointFlag::eDRIVE_FREESPIN, m_Motor.freeSpin != 0);
    WakeActors();
}

void HingeJoint::WriteMotorSwitch()
{
    if (IsD6())
        return;
    static_cast<physx::PxRevoluteJoint*>(m_Joint)->setRevoluteJointFlag(physx::PxRevoluteJointFlag::eDRIVE_ENABLED, m_UseMotor);
    WakeActors();
}

// A six-axis joint may still be in place after the spring was switched off, as Fits allows. The
// drive with zero spring and damper then lets it turn freely.
void HingeJoint::WriteSpring()
{
    if (!IsD6())
        return;
    physx::PxD6Joint* d6 = static_cast<physx::PxD6Joint*>(m_Joint);
    if (m_UseSpringInternal)
    {
        d6->setDrive(physx::PxD6Drive::eTWIST, physx::PxD6JointDrive(m_Spring.spring, m_Spring.damper, kLargest));
        // The target is a quaternion about x, the twist axis, built from half the negated angle: a
        // target of 90 degrees gives h = -pi/4 and the quaternion (-0.707, 0, 0, 0.707).
        const float h = Radians(-m_Spring.targetPosition) / 2;
        d6->setDrivePosition(physx::PxTransform(physx::PxVec3(0, 0, 0), physx::PxQuat(std::sin(h), 0, 0, std::cos(h))));
    }
    else
        d6->setDrive(physx::PxD6Drive::eTWIST, physx::PxD6JointDrive(0, 0, kLargest));
    WakeActors();
}

// Replaces the kit joint by one of the kind that m_UseSpringInternal asks for, so that flag must
// be up to date. If PhysX or the own actor is missing, the old joint is gone and m_Joint stays
// null, which the steps after this test for.
void HingeJoint::ReleaseAndCreateJoint()
{
    physx::PxRigidActor* old0 = nullptr;
    physx::PxRigidActor* old1 = nullptr;
    const bool had = m_Joint != nullptr;
    if (had)
    {
        m_Joint->getActors(old0, old1);
        CleanupPxJointInstance();
    }
    physx::PxPhysics* sdk = GetDynamicsSDK();
    physx::PxRigidActor* a0 = OwnActor();
    physx::PxRigidActor* a1 = ConnectedActor();
    if (sdk == nullptr || a0 == nullptr)
        return;
    if (m_UseSpringInternal)
    {
        physx::PxD6Joint* d6 = physx::PxD6JointCreate(*sdk, a0, physx::PxTransform(), a1, physx::PxTransform());
        if (d6 != nullptr)
        {
            // With the three linear axes and both swings locked only the twist about x remains,
            // which makes the six-axis joint act as a hinge.
            d6->setMotion(physx::PxD6Axis::eX, physx::PxD6Motion::eLOCKED);
            d6->setMotion(physx::PxD6Axis::eY, physx::PxD6Motion::eLOCKED);
            d6->setMotion(physx::PxD6Axis::eZ, physx::PxD6Motion::eLOCKED);
            d6->setMotion(physx::PxD6Axis::eTWIST, m_UseLimits ? physx::PxD6Motion::eLIMITED : physx::PxD6Motion::eFREE);
            d6->setMotion(physx::PxD6Axis::eSWING1, physx::PxD6Motion::eLOCKED);
            d6->setMotion(physx::PxD6Axis::eSWING2, physx::PxD6Motion::eLOCKED);
        }
        m_Joint = d6;
    }
    else
        m_Joint = physx::PxRevoluteJointCreate(*sdk, a0, physx::PxTransform(), a1, physx::PxTransform());
    // Frames saved from the old joint hold good only for the same two actors. With no old joint,
    // or another actor in either slot, FinalizeCreate has to compute them again.
    if (!had || old0 != a0 || old1 != a1)
        m_NeedsAxesSetup = true;
    WakeActors();
}

void HingeJoint::WriteStateOnNewJoint(const physx::PxTransform& frame0, const physx::PxTransform& frame1)
{
    if (m_Joint == nullptr)
        return;
    WriteLimitSwitch();
    if (m_UseLimits)
        WriteLimits();
    if (m_UseSpringInternal)
        WriteSpring();
    if (m_UseMotor)
        WriteMotorSwitch();
    if (!IsD6())
        WriteMotor();
    // Putting back the frames read from the old joint keeps the anchor and the zero angle where
    // they were across the replacement.
    m_Joint->setLocalPose(physx::PxJointActorIndex::eACTOR0, frame0);
    m_Joint->setLocalPose(physx::PxJointActorIndex::eACTOR1, frame1);
    WakeActors();
}

// A replacement made at run time keeps breaking and reporting: it gets the break limits, flags and
// the link back to this component the old one had.
void HingeJoint::CarryBreakSettings()
{
    if (!IsUsable())
        return;
    m_Joint->setBreakForce(ToNovodexInfinity(m_BreakForce), ToNovodexInfinity(m_BreakTorque));
    m_Joint->userData = this;
    m_Joint->setConstraintFlag(physx::PxConstraintFlag::eCOLLISION_ENABLED, m_EnableCollision);
    SetEnablePreprocessing(m_EnablePreprocessing);
}

// Changes between the two kinds of kit joint at run time. The frames have to be read before the
// release, which destroys them, and the break settings can be written only once the new joint
// exists.
void HingeJoint::Switch()
{
    physx::PxTransform frame0, frame1;
    if (m_Joint != nullptr)
    {
        frame0 = m_Joint->getLocalPose(physx::PxJointActorIndex::eACTOR0);
        frame1 = m_Joint->getLocalPose(physx::PxJointActorIndex::eACTOR1);
    }
    ReleaseAndCreateJoint();
    WriteStateOnNewJoint(frame0, frame1);
    CarryBreakSettings();
}

// A hinge replaces its kit joint in each Create, while the other kinds keep a standing one.
// ComputeUseSpringInternal has to run before the replacement, which picks the kind by it, and
// FinalizeCreate after it, when m_NeedsAxesSetup tells whether the saved frames still hold.
void HingeJoint::Create()
{
    if (!PrepareCreate())
        return;
    ComputeUseSpringInternal();
    physx::PxTransform frame0, frame1;
    if (m_Joint != nullptr)
    {
        frame0 = m_Joint->getLocalPose(physx::PxJointActorIndex::eACTOR0);
        frame1 = m_Joint->getLocalPose(physx::PxJointActorIndex::eACTOR1);
    }
    ReleaseAndCreateJoint();
    WriteStateOnNewJoint(frame0, frame1);
    FinalizeCreate(false);
    if (m_Joint != nullptr)
    {
        physx::PxRigidActor* a0 = nullptr;
        physx::PxRigidActor* a1 = nullptr;
        m_Joint->getActors(a0, a1);
        const physx::PxQuat q0 = a0 != nullptr ? a0->getGlobalPose().q : physx::PxQuat();
        const physx::PxQuat q1 = a1 != nullptr ? a1->getGlobalPose().q : physx::PxQuat();
        // The reference from which GetAngle measures. It is taken after FinalizeCreate, which has
        // moved the actors to their transforms; a missing actor counts as having no rotation.
        m_InitialRelativeRotation = q1 * q0.getConjugate();
    }
}

void HingeJoint::ApplySetupAxesToDesc(int flags)
{
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActive() && IsUsable())
        SetupAxes(flags);
}

// On a revolute joint the value is only stored, and WriteStateOnNewJoint writes it when a six-axis
// joint is made. SetMotor does the same for the opposite kind.
void HingeJoint::SetSpring(const JointSpring& spring)
{
    m_Spring = Sanitized(spring);
    if (IsUsable() && IsD6())
        WriteSpring();
}

void HingeJoint::SetMotor(const JointMotor& motor)
{
    m_Motor = Sanitized(motor);
    if (IsUsable() && !IsD6())
        WriteMotor();
}

void HingeJoint::SetLimits(const JointLimits& limits)
{
    m_Limits = Sanitized(limits);
    if (IsUsable())
    {
        // WriteLimits makes the twist of a six-axis joint limited, so the switch has to be written
        // after it to free the axis again while m_UseLimits is false.
        WriteLimits();
        WriteLimitSwitch();
    }
}

void HingeJoint::SetUseLimits(bool value)
{
    m_UseLimits = value;
    if (IsUsable())
        WriteLimitSwitch();
}

void HingeJoint::SetUseMotor(bool value)
{
    m_UseMotor = value;
    // The wanted kind is worked out again even without a kit joint, so that it is right for later
    // calls. If the present joint cannot stay, Switch makes a new one and writes the motor to it;
    // otherwise a revolute joint only needs its drive flag changed.
    ComputeUseSpringInternal();
    if (!IsUsable())
        return;
    if (!Fits())
        Switch();
    else if (!IsD6())
        WriteMotorSwitch();
}

void HingeJoint::SetUseSpring(bool value)
{
    m_UseSpring = value;
    ComputeUseSpringInternal();
    if (!IsUsable())
        return;
    if (!Fits())
        Switch();
    else if (IsD6())
        WriteSpring();
}

float HingeJoint::GetAngle() const
{
    if (m_Joint == nullptr)
        return 0;
    physx::PxRigidActor* own = OwnActor();
    physx::PxRigidActor* other = ConnectedActor();
    const physx::PxQuat qA = own != nullptr ? own->getGlobalPose().q : physx::PxQuat();
    const physx::PxQuat qB = other != nullptr ? other->getGlobalPose().q : physx::PxQuat();
    // At the moment of Create, qA * conj(qB) is the inverse of m_InitialRelativeRotation, so r is
    // the identity and the angle 0. Later r is the turn of the own body relative to the connected
    // one since then.
    const physx::PxQuat r = qA * qB.getConjugate() * m_InitialRelativeRotation;
    const float len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    float angle = 0;
    physx::PxVec3 axis(1, 0, 0);
    // A vector part of almost no length has no direction to divide out. The angle then stays 0 and
    // the axis x.
    if (len * len >= 1e-16f)
    {
        axis = physx::PxVec3(r.x / len, r.y / len, r.z / len);
        angle = std::fabs(r.w) < 1e-8f ? kPi : 2.0f * std::atan2(len, r.w);
    }
    angle = angle * 180.0f / kPi;
    // The angle found so far lies between 0 and 360 about r's own axis. If that axis points
    // against the joint axis the angle is mirrored, and the last step folds it into -180 to 180:
    // 100 degrees about the reversed axis becomes 260 and then -100. Only the sign of the dot
    // product counts, so the length of m_Axis does not matter.
    const physx::PxVec3 jointAxis = qA.rotate(ToPx(m_Axis));
    if (axis.x * jointAxis.x + axis.y * jointAxis.y + axis.z * jointAxis.z < 0)
        angle = 360.0f - angle;
    if (angle > 180.0f)
        angle -= 360.0f;
    return angle;
}

float HingeJoint::GetVelocity() const
{
    if (m_Joint == nullptr)
        return 0;
    physx::PxRigidActor* own = OwnActor();
    physx::PxRigidActor* other = ConnectedActor();
    // The casts rely on the actor of a Rigidbody being dynamic. A connected body that is absent or
    // inactive counts as standing still.
    const physx::PxVec3 wA = own != nullptr ? static_cast<physx::PxRigidDynamic*>(own)->getAngularVelocity() : physx::PxVec3();
    const physx::PxVec3 wB = other != nullptr ? static_cast<physx::PxRigidDynamic*>(other)->getAngularVelocity() : physx::PxVec3();
    const physx::PxQuat qA = own != nullptr ? own->getGlobalPose().q : physx::PxQuat();
    const physx::PxVec3 a = qA.rotate(ToPx(m_Axis));
    // Only the spin relative to the connected body counts. With axis (1, 0, 0), 3 rad/s on the own
    // body and 1 rad/s on the other leave 2, which is about 114.6 degrees per second.
    const physx::PxVec3 w = wA - wB;
    return (w.x * a.x + w.y * a.y + w.z * a.z) * 180.0f / kPi;
}

// ---- FixedJoint ----------------------------------------------------------------------------

FixedJoint::FixedJoint(MemLabelIdentifier label, ObjectCreationMode mode) : Joint(label, mode) {}

FixedJoint::~FixedJoint() {}

// Neither anchors nor axis are stored, because a fixed joint holds the bodies in the relative pose
// they have when its frames are set up. That is why JointTransferPre is passed over and only the
// connected body comes before the common tail.
template<class TransferFunction>
void FixedJoint::Transfer(TransferFunction& transfer)
{
    Ostra::Component::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody");
    JointTransferPost(transfer);
}

void FixedJoint::Reset()
{
    Super::Reset();
    // The base Reset has just moved the anchor to the top of the drawn bounds; a fixed joint goes
    // back to the object's origin.
    m_Anchor = Vector3f(0, 0, 0);
}

void FixedJoint::Create()
{
    if (!PrepareCreate())
        return;
    // A standing kit joint is kept, and FinalizeCreate binds it to other actors if the bodies have
    // changed.
    if (m_Joint == nullptr)
        m_Joint = physx::PxFixedJointCreate(*GetDynamicsSDK(), OwnActor(), physx::PxTransform(), ConnectedActor(), physx::PxTransform());
    FinalizeCreate(false);
}

void FixedJoint::ApplySetupAxesToDesc(int flags)
{
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActive() && IsUsable())
        SetupAxes(flags);
}

// ---- SpringJoint ---------------------------------------------------------------------------

SpringJoint::SpringJoint(MemLabelIdentifier label, ObjectCreationMode mode)
    : Joint(label, mode), m_MinDistance(0), m_MaxDistance(0), m_Spring(10), m_Damper(0.2f), m_Tolerance(0.025f)
{
}

SpringJoint::~SpringJoint() {}

template<class TransferFunction>
void SpringJoint::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    JointTransferPreNoAxis(transfer);
    transfer.Transfer(m_Spring, "m_Spring");
    transfer.Transfer(m_Damper, "m_Damper");
    transfer.Transfer(m_MinDistance, "m_MinDistance");
    transfer.Transfer(m_MaxDistance, "m_MaxDistance");
    transfer.Transfer(m_Tolerance, "m_Tolerance");
    JointTransferPost(transfer);
}

void SpringJoint::Reset()
{
    Super::Reset();
    m_MinDistance = m_MaxDistance = 0;
    m_Spring = 10;
    m_Damper = 0.2f;
    m_Tolerance = 0.025f;
}

void SpringJoint::CheckConsistency()
{
    Super::CheckConsistency();
    m_Spring = Clamp(m_Spring, 0, kMaxValue);
    m_Damper = Clamp(m_Damper, 0, kMaxValue);
    m_MinDistance = Clamp(m_MinDistance, 0, kMaxValue);
    m_MaxDistance = Clamp(m_MaxDistance, 0, kMaxValue);
    // The tolerance keeps a lower bound above zero, which a NaN also ends up at. The two distances
    // are clamped on their own and not put in order here, since WriteDistancePair orders them for
    // the kit only.
    m_Tolerance = Clamp(m_Tolerance, 1e-20f, kMaxValue);
}

// The cast holds because Create fills m_Joint with a distance joint in this class. Null also
// covers a broken joint, in which case the setters change only the stored value.
physx::PxDistanceJoint* SpringJoint::Distance() const
{
    return IsUsable() ? static_cast<physx::PxDistanceJoint*>(m_Joint) : nullptr;
}

// The kit gets the stored pair in order, whatever order the two were set in.
void SpringJoint::WriteDistancePair()
{
    physx::PxDistanceJoint* d = Distance();
    if (d == nullptr)
        return;
    // A stored minimum of 5 and maximum of 2 reach the kit as 2 and 5. The stored values stay as
    // they were, so raising the maximum to 8 afterwards gives 5 and 8.
    d->setMinDistance(std::min(m_MinDistance, m_MaxDistance));
    d->setMaxDistance(std::max(m_MinDistance, m_MaxDistance));
}

void SpringJoint::Create()
{
    if (!PrepareCreate())
        return;
    if (m_Joint == nullptr)
        m_Joint = physx::PxDistanceJointCreate(*GetDynamicsSDK(), OwnActor(), physx::PxTransform(), ConnectedActor(), physx::PxTransform());
    if (physx::PxDistanceJoint* d = Distance())
    {
        d->setStiffness(m_Spring);
        d->setDamping(m_Damper);
        d->setTolerance(m_Tolerance);
        WriteDistancePair();
        // Without the spring flag the kit treats the two distances as hard limits and ignores
        // stiffness and damping, and without the distance flags it enforces neither end. The OR
        // keeps other flags that are already set.
        d->setDistanceJointFlags(d->getDistanceJointFlags() | physx::PxDistanceJointFlag::eMAX_DISTANCE_ENABLED |
                                 physx::PxDistanceJointFlag::eMIN_DISTANCE_ENABLED | physx::PxDistanceJointFlag::eSPRING_ENABLED);
    }
    FinalizeCreate(false);
}

void SpringJoint::ApplySetupAxesToDesc(int flags)
{
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActive() && IsUsable())
        SetupAxes(flags);
}

void SpringJoint::SetSpring(float value)
{
    m_Spring = Clamp(value, 0, kMaxValue);
    if (physx::PxDistanceJoint* d = Distance())
        d->setStiffness(m_Spring);
}

void SpringJoint::SetDamper(float value)
{
    m_Damper = Clamp(value, 0, kMaxValue);
    if (physx::PxDistanceJoint* d = Distance())
        d->setDamping(m_Damper);
}

void SpringJoint::SetMinDistance(float value)
{
    m_MinDistance = Clamp(value, 0, kMaxValue);
    WriteDistancePair();
}

void SpringJoint::SetMaxDistance(float value)
{
    m_MaxDistance = Clamp(value, 0, kMaxValue);
    WriteDistancePair();
}

void SpringJoint::SetTolerance(float value)
{
    m_Tolerance = Clamp(value, 1e-20f, kMaxValue);
    if (physx::PxDistanceJoint* d = Distance())
        d->setTolerance(m_Tolerance);
}

// ---- the six-axis records ------------------------------------------------------------------

template<class TransferFunction>
void SoftJointLimit::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(limit, "limit");
    transfer.Transfer(bounciness, "bounciness");
    transfer.Transfer(contactDistance, "contactDistance");
}

template<class TransferFunction>
void SoftJointLimitSpring::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(spring, "spring");
    transfer.Transfer(damper, "damper");
}

template<class TransferFunction>
void JointDrive::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(positionSpring, "positionSpring");
    transfer.Transfer(positionDamper, "positionDamper");
    transfer.Transfer(maximumForce, "maximumForce");
    // A version 1 record gets an unlimited force whatever value it held, so this has to come after
    // the read above.
    if (transfer.IsOldVersion(1))
        maximumForce = kLargest;
}

namespace
{
// The limit records of version 1: the spring was part of each limit.
struct OldSoftJointLimit
{
    static const char* GetTypeString() { return "SoftJointLimit_Ostra4"; }
    float limit = 0, bounciness = 0, spring = 0, damper = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(limit, "limit");
        transfer.Transfer(bounciness, "bounciness");
        transfer.Transfer(spring, "spring");
        transfer.Transfer(damper, "damper");
    }
    // Spring and damper have no place in SoftJointLimit and are taken from the old record by its
    // reader. contactDistance, which these records lack, keeps its default.
    SoftJointLimit Limit() const
    {
        SoftJointLimit l;
        l.limit = limit;
        l.bounciness = bounciness;
        return l;
    }
};

// Reads two version 1 limits that now share one spring record. The larger spring and the larger
// damper are taken independently: (10, 3) and (25, 1) give spring 25 and damper 3.
template<class TransferFunction>
void TransferOldPair(TransferFunction& transfer, SoftJointLimit& a, const char* nameA, SoftJointLimit& b, const char* nameB,
                     SoftJointLimitSpring& spring)
{
    OldSoftJointLimit oldA, oldB;
    transfer.Transfer(oldA, nameA);
    transfer.Transfer(oldB, nameB);
    a = oldA.Limit();
    b = oldB.Limit();
    spring.spring = std::max(oldA.spring, oldB.spring);
    spring.damper = std::max(oldA.damper, oldB.damper);
}

SoftJointLimitSpring Sanitized(SoftJointLimitSpring s)
{
    s.spring = Clamp(s.spring, 0, kMaxValue);
    s.damper = Clamp(s.damper, 0, kMaxValue);
    return s;
}

// The twist limits: within +-177 degrees, low the smaller.
void SanitizeTwist(SoftJointLimit& low, SoftJointLimit& high)
{
    low.limit = Clamp(low.limit, -177, 177);
    high.limit = Clamp(high.limit, -177, 177);
    // Only the two limit values change places; bounciness and contact distance stay with their own
    // record. Low 50 and high 20 become 20 and 50.
    if (high.limit < low.limit)
        std::swap(low.limit, high.limit);
    for (SoftJointLimit* l : {&low, &high})
    {
        l->bounciness = Clamp(l->bounciness, 0, 1);
        l->contactDistance = Clamp(l->contactDistance, 0, kMaxValue);
    }
}

// A swing of exactly 0 locks; any other is at least 3 degrees.
SoftJointLimit SanitizedSwing(SoftJointLimit l)
{
    // 2 and -10 both become 3, and 200 becomes 177. A NaN is not equal to 0 either and ends up at
    // 3.
    if (l.limit != 0)
        l.limit = Clamp(l.limit, 3, 177);
    l.bounciness = Clamp(l.bounciness, 0, 1);
    l.contactDistance = Clamp(l.contactDistance, 0, kMaxValue);
    return l;
}

// A limit of exactly 0 is kept, as SetupD6 takes it as the request to lock. Anything else,
// negative values and NaN included, comes out as at least 0.001.
SoftJointLimit SanitizedLinear(SoftJointLimit l)
{
    if (l.limit != 0)
        l.limit = Clamp(l.limit, 0.001f, kMaxValue);
    l.bounciness = Clamp(l.bounciness, 0, 1);
    l.contactDistance = Clamp(l.contactDistance, 0, kMaxValue);
    return l;
}

JointDrive Sanitized(JointDrive d)
{
    d.positionSpring = Clamp(d.positionSpring, 0, kMaxValue);
    d.positionDamper = Clamp(d.positionDamper, 0, kMaxValue);
    d.maximumForce = Clamp(d.maximumForce, 0, kMaxValue);
    return d;
}

// Each component within +-M; a NaN one is 0.
Vector3f ClampedVector(const Vector3f& v)
{
    // Clamp alone would turn a NaN into its lower bound, here a huge negative target, so NaN is
    // caught before it.
    auto c = [](float f) { return std::isnan(f) ? 0.0f : Clamp(f, -kMaxValue, kMaxValue); };
    return Vector3f(c(v.x), c(v.y), c(v.z));
}

Quaternionf FiniteRotation(const Quaternionf& q)
{
    const bool finite = std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
    if (!finite)
        return Quaternionf(0, 0, 0, 1);
    // The kit takes unit rotations only.
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // (0, 0, 0, 2) becomes (0, 0, 0, 1). A quaternion of almost no length holds no rotation and
    // gives the identity instead of a division by nearly zero.
    return n > 1e-6f ? Quaternionf(q.x / n, q.y / n, q.z / n, q.w / n) : Quaternionf(0, 0, 0, 1);
}

// Follows the rule of FixAngularLimitContactDistance, with the cone angles in radians in place of
// the range. A given distance is not capped by the angles: 20 degrees gives 0.349, 5 degrees gives
// 0.2, and any bounce gives 1e-5.
float SwingContactDistance(float yAngle, float zAngle, float bounciness, float contactDistance)
{
    float cd = contactDistance > 0 ? Radians(contactDistance) : std::min(0.49f * std::min(yAngle, zAngle), 0.1f);
    if (bounciness > 0)
        cd = 1e-5f;
    else if (cd < 0.2f)
        cd = 0.2f;
    return cd;
}

// Finds the joint space from a stored second axis instead of from the anchor. The second axis need
// not be perpendicular: with axis (1, 0, 0), a secondary of (1, 1, 0) gives the normal (0, 1, 0).
// With world set the two axes are used as world directions, while the anchor is still local to the
// transform.
void HingeSpaceFrom(const Transform& t, const Vector3f& anchorLocal, const Vector3f& axisIn, const Vector3f& secondary, bool world,
                    Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    Vector3f a = SqrMagnitude(axisIn) < Vector3f::epsilon ? Vector3f(1, 0, 0) : axisIn;
    Vector3f n = secondary;
    OrthoNormalize(&a, &n);
    anchor = t.TransformPoint(anchorLocal);
    axis = world ? a : t.TransformDirection(a);
    normal = world ? n : t.TransformDirection(n);
}
} // namespace

// ---- CharacterJoint ------------------------------------------------------------------------

CharacterJoint::CharacterJoint(MemLabelIdentifier label, ObjectCreationMode mode)
    : Joint(label, mode), m_SwingAxis(0, 1, 0), m_EnableProjection(false), m_ProjectionDistance(0), m_ProjectionAngle(0)
{
}

CharacterJoint::~CharacterJoint() {}

template<class TransferFunction>
void CharacterJoint::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    JointTransferPre(transfer);
    transfer.Transfer(m_SwingAxis, "m_SwingAxis");
    // In version 1 the springs sit inside the limit records, so the fields lie in another order
    // and the two layouts cannot share their calls.
    if (transfer.IsOldVersion(1))
    {
        TransferOldPair(transfer, m_LowTwistLimit, "m_LowTwistLimit", m_HighTwistLimit, "m_HighTwistLimit", m_TwistLimitSpring);
        TransferOldPair(transfer, m_Swing1Limit, "m_Swing1Limit", m_Swing2Limit, "m_Swing2Limit", m_SwingLimitSpring);
    }
    else
    {
        transfer.Transfer(m_TwistLimitSpring, "m_TwistLimitSpring");
        transfer.Transfer(m_LowTwistLimit, "m_LowTwistLimit");
        transfer.Transfer(m_HighTwistLimit, "m_HighTwistLimit");
        transfer.Transfer(m_SwingLimitSpring, "m_SwingLimitSpring");
        transfer.Transfer(m_Swing1Limit, "m_Swing1Limit");
        transfer.Transfer(m_Swing2Limit, "m_Swing2Limit");
    }
    transfer.Transfer(m_EnableProjection, "m_EnableProjection");
    transfer.Align();
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    JointTransferPost(transfer);
}

void CharacterJoint::Reset()
{
    Super::Reset();
    m_TwistLimitSpring = m_SwingLimitSpring = SoftJointLimitSpring();
    m_LowTwistLimit = m_HighTwistLimit = m_Swing1Limit = m_Swing2Limit = SoftJointLimit();
    m_LowTwistLimit.limit = -20;
    m_HighTwistLimit.limit = 70;
    m_Swing1Limit.limit = m_Swing2Limit.limit = 40;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 180;
}

void CharacterJoint::CheckConsistency()
{
    Super::CheckConsistency();
    SanitizeTwist(m_LowTwistLimit, m_HighTwistLimit);
    m_Swing1Limit = SanitizedSwing(m_Swing1Limit);
    m_Swing2Limit = SanitizedSwing(m_Swing2Limit);
    m_TwistLimitSpring = Sanitized(m_TwistLimitSpring);
    m_SwingLimitSpring = Sanitized(m_SwingLimitSpring);
    m_ProjectionDistance = Clamp(m_ProjectionDistance, 0, kMaxValue);
    m_ProjectionAngle = Clamp(m_ProjectionAngle, 0, 180);
}

void CharacterJoint::CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    HingeSpaceFrom(OwnTransform(), m_Anchor, m_Axis, m_SwingAxis, false, anchor, axis, normal);
}

// Null for a missing or broken joint, which lets the setters and Write methods stop with only the
// stored value changed.
physx::PxD6Joint* CharacterJoint::D6() const
{
    return IsUsable() ? static_cast<physx::PxD6Joint*>(m_Joint) : nullptr;
}

void CharacterJoint::ApplySetupAxesToDesc(int flags)
{
    if (IsActive() && IsUsable())
        SetupAxes(flags);
}

void CharacterJoint::SetSwingAxis(const Vector3f& axis)
{
    m_SwingAxis = axis;
    // The swing axis turns the frames about the joint axis and does not move the anchor, so only
    // the rotation bit is passed.
    if (IsActive() && IsUsable())
        SetupAxes(1);
}

// The kit keeps both twist limits in one record, so it is read back, changed and written whole,
// which also preserves the spring from SetTwistLimitSpring. There is one restitution and one
// contact distance for both ends, and the limit written last sets them.
void CharacterJoint::WriteTwist(bool low)
{
    physx::PxD6Joint* d6 = D6();
    if (d6 == nullptr)
        return;
    const SoftJointLimit& l = low ? m_LowTwistLimit : m_HighTwistLimit;
    physx::PxJointAngularLimitPair pair = d6->getTwistLimit();
    pair.restitution = l.bounciness;
    (low ? pair.lower : pair.upper) = Radians(l.limit);
    if (pair.upper < pair.lower)
        std::swap(pair.lower, pair.upper);
    pair.contactDistance = FixAngularLimitContactDistance(pair.lower, pair.upper, l.bounciness, l.contactDistance);
    // The axis is set to limited first because an earlier call may have locked it. It is locked
    // again below if the two ends meet.
    d6->setMotion(physx::PxD6Axis::eTWIST, physx::PxD6Motion::eLIMITED);
    d6->setTwistLimit(pair);
    if (pair.lower == pair.upper)
        d6->setMotion(physx::PxD6Axis::eTWIST, physx::PxD6Motion::eLOCKED);
    WakeActors();
}

// Both swings share one cone, which is read back so that the other angle and the spring survive.
// The kit needs an angle above 0, so a limit of 0 is written as 90 degrees and the axis itself is
// locked afterwards: 40 degrees gives 0.698 and a limited axis, 0 gives 1.571 and a locked one.
void CharacterJoint::WriteSwing(bool first)
{
    physx::PxD6Joint* d6 = D6();
    if (d6 == nullptr)
        return;
    const SoftJointLimit& l = first ? m_Swing1Limit : m_Swing2Limit;
    physx::PxJointLimitCone cone = d6->getSwingLimit();
    cone.restitution = l.bounciness;
    (first ? cone.yAngle : cone.zAngle) = l.limit != 0 ? Radians(l.limit) : kPi / 2;
    cone.contactDistance = SwingContactDistance(cone.yAngle, cone.zAngle, l.bounciness, l.contactDistance);
    const physx::PxD6Axis::Enum axis = first ? physx::PxD6Axis::eSWING1 : physx::PxD6Axis::eSWING2;
    d6->setMotion(axis, physx::PxD6Motion::eLIMITED);
    d6->setSwingLimit(cone);
    if (l.limit == 0)
        d6->setMotion(axis, physx::PxD6Motion::eLOCKED);
    WakeActors();
}

void CharacterJoint::SetLowTwistLimit(const SoftJointLimit& limit)
{
    m_LowTwistLimit = limit;
    SanitizeTwist(m_LowTwistLimit, m_HighTwistLimit);
    WriteTwist(true);
}

void CharacterJoint::SetHighTwistLimit(const SoftJointLimit& limit)
{
    m_HighTwistLimit = limit;
    SanitizeTwist(m_LowTwistLimit, m_HighTwistLimit);
    WriteTwist(false);
}

void CharacterJoint::SetSwing1Limit(const SoftJointLimit& limit)
{
    m_Swing1Limit = SanitizedSwing(limit);
    WriteSwing(true);
}

void CharacterJoint::SetSwing2Limit(const SoftJointLimit& limit)
{
    m_Swing2Limit = SanitizedSwing(limit);
    WriteSwing(false);
}

void CharacterJoint::SetTwistLimitSpring(const SoftJointLimitSpring& spring)
{
    m_TwistLimitSpring = Sanitized(spring);
    if (physx::PxD6Joint* d6 = D6())
    {
        // Reading the pair back keeps its ends and restitution. The contact distance depends on
        // them and is worked out again, using the low limit's setting.
        physx::PxJointAngularLimitPair pair = d6->getTwistLimit();
        pair.stiffness = m_TwistLimitSpring.spring;
        pair.damping = m_TwistLimitSpring.damper;
        pair.contactDistance = FixAngularLimitContactDistance(pair.lower, pair.upper, pair.restitution, m_LowTwistLimit.contactDistance);
        d6->setTwistLimit(pair);
        WakeActors();
    }
}

void CharacterJoint::SetSwingLimitSpring(const SoftJointLimitSpring& spring)
{
    m_SwingLimitSpring = Sanitized(spring);
    if (physx::PxD6Joint* d6 = D6())
    {
        physx::PxJointLimitCone cone = d6->getSwingLimit();
        cone.stiffness = m_SwingLimitSpring.spring;
        cone.damping = m_SwingLimitSpring.damper;
        d6->setSwingLimit(cone);
        WakeActors();
    }
}

void CharacterJoint::SetEnableProjection(bool value)
{
    m_EnableProjection = value;
    if (IsUsable())
        m_Joint->setConstraintFlag(physx::PxConstraintFlag::ePROJECTION, value);
}

void CharacterJoint::SetProjectionDistance(float value)
{
    m_ProjectionDistance = Clamp(value, 0, kLargest);
    if (IsUsable())
        m_Joint->setProjectionLinearTolerance(m_ProjectionDistance);
}

void CharacterJoint::SetProjectionAngle(float value)
{
    m_ProjectionAngle = Clamp(value, 0, 180);
    if (IsUsable())
        m_Joint->setProjectionAngularTolerance(Radians(m_ProjectionAngle));
}

void CharacterJoint::Create()
{
    if (!PrepareCreate())
        return;
    if (m_Joint == nullptr)
        m_Joint = physx::PxD6JointCreate(*GetDynamicsSDK(), OwnActor(), physx::PxTransform(), ConnectedActor(), physx::PxTransform());
    physx::PxD6Joint* d6 = D6();
    if (d6 != nullptr)
    {
        // The anchors are held together on the three linear axes, and only turning is allowed. The
        // limited motions are provisional, since the limit setters below lock an axis that has no
        // range.
        d6->setMotion(physx::PxD6Axis::eX, physx::PxD6Motion::eLOCKED);
        d6->setMotion(physx::PxD6Axis::eY, physx::PxD6Motion::eLOCKED);
        d6->setMotion(physx::PxD6Axis::eZ, physx::PxD6Motion::eLOCKED);
        d6->setMotion(physx::PxD6Axis::eTWIST, physx::PxD6Motion::eLIMITED);
        d6->setMotion(physx::PxD6Axis::eSWING1, physx::PxD6Motion::eLIMITED);
        d6->setMotion(physx::PxD6Axis::eSWING2, physx::PxD6Motion::eLIMITED);
        d6->setProjectionLinearTolerance(m_ProjectionDistance);
        d6->setProjectionAngularTolerance(Radians(m_ProjectionAngle));
        d6->setConstraintFlag(physx::PxConstraintFlag::ePROJECTION, m_EnableProjection);
        // Each setter is given the very member it stores to, so the call only cleans the value
        // again and writes it to the kit.
        SetLowTwistLimit(m_LowTwistLimit);
        SetHighTwistLimit(m_HighTwistLimit);
        SetSwing1Limit(m_Swing1Limit);
        SetSwing2Limit(m_Swing2Limit);
        SetTwistLimitSpring(m_TwistLimitSpring);
        SetSwingLimitSpring(m_SwingLimitSpring);
    }
    FinalizeCreate(false);
}

// ---- ConfigurableJoint ---------------------------------------------------------------------

ConfigurableJoint::ConfigurableJoint(MemLabelIdentifier label, ObjectCreationMode mode)
    : Joint(label, mode), m_Motion{2, 2, 2, 2, 2, 2}, m_ProjectionMode(0), m_ProjectionDistance(0.1f), m_ProjectionAngle(180),
      m_RotationDriveMode(0), m_ConfiguredInWorldSpace(false), m_SwapBodies(false), m_TargetPosition(0, 0, 0),
      m_TargetRotation(0, 0, 0, 1), m_TargetVelocity(0, 0, 0), m_TargetAngularVelocity(0, 0, 0), m_SecondaryAxis(0, 1, 0)
{
}

ConfigurableJoint::~ConfigurableJoint() {}

template<class TransferFunction>
void ConfigurableJoint::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    JointTransferPre(transfer);
    transfer.Transfer(m_SecondaryAxis, "m_SecondaryAxis");
    transfer.Transfer(m_Motion[0], "m_XMotion");
    transfer.Transfer(m_Motion[1], "m_YMotion");
    transfer.Transfer(m_Motion[2], "m_ZMotion");
    transfer.Transfer(m_Motion[3], "m_AngularXMotion");
    transfer.Transfer(m_Motion[4], "m_AngularYMotion");
    transfer.Transfer(m_Motion[5], "m_AngularZMotion");
    if (transfer.IsOldVersion(1))
    {
        // The linear limit of version 1 also carried its own spring. It has no partner to be
        // merged with, so spring and damper are taken over as they are.
        OldSoftJointLimit linear;
        transfer.Transfer(linear, "m_LinearLimit");
        m_LinearLimit = linear.Limit();
        m_LinearLimitSpring.spring = linear.spring;
        m_LinearLimitSpring.damper = linear.damper;
        TransferOldPair(transfer, m_LowAngularXLimit, "m_LowAngularXLimit", m_HighAngularXLimit, "m_HighAngularXLimit", m_AngularXLimitSpring);
        TransferOldPair(transfer, m_AngularYLimit, "m_AngularYLimit", m_AngularZLimit, "m_AngularZLimit", m_AngularYZLimitSpring);
    }
    else
    {
        transfer.Transfer(m_LinearLimitSpring, "m_LinearLimitSpring");
        transfer.Transfer(m_LinearLimit, "m_LinearLimit");
        transfer.Transfer(m_AngularXLimitSpring, "m_AngularXLimitSpring");
        transfer.Transfer(m_LowAngularXLimit, "m_LowAngularXLimit");
        transfer.Transfer(m_HighAngularXLimit, "m_HighAngularXLimit");
        transfer.Transfer(m_AngularYZLimitSpring, "m_AngularYZLimitSpring");
        transfer.Transfer(m_AngularYLimit, "m_AngularYLimit");
        transfer.Transfer(m_AngularZLimit, "m_AngularZLimit");
    }
    transfer.Transfer(m_TargetPosition, "m_TargetPosition");
    transfer.Transfer(m_TargetVelocity, "m_TargetVelocity");
    transfer.Transfer(m_Drives[0], "m_XDrive");
    transfer.Transfer(m_Drives[1], "m_YDrive");
    transfer.Transfer(m_Drives[2], "m_ZDrive");
    transfer.Transfer(m_TargetRotation, "m_TargetRotation");
    transfer.Transfer(m_TargetAngularVelocity, "m_TargetAngularVelocity");
    transfer.Transfer(m_RotationDriveMode, "m_RotationDriveMode");
    // The array follows the kit's drive numbers, while the record holds the angular x drive before
    // the shared yz one, which is why 4 is transferred before 3.
    transfer.Transfer(m_Drives[4], "m_AngularXDrive");
    transfer.Transfer(m_Drives[3], "m_AngularYZDrive");
    transfer.Transfer(m_Drives[5], "m_SlerpDrive");
    transfer.Transfer(m_ProjectionMode, "m_ProjectionMode");
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    // The two bools lie side by side and are padded together by the single Align after them.
    transfer.Transfer(m_ConfiguredInWorldSpace, "m_ConfiguredInWorldSpace");
    transfer.Transfer(m_SwapBodies, "m_SwapBodies");
    transfer.Align();
    JointTransferPost(transfer);
}

void ConfigurableJoint::Reset()
{
    Super::Reset();
    // 2 is the kit's free motion, so a joint that has been reset restrains nothing until an axis
    // is set to limited (1) or locked (0).
    for (int& m : m_Motion)
        m = 2;
    m_LinearLimitSpring = m_AngularXLimitSpring = m_AngularYZLimitSpring = SoftJointLimitSpring();
    m_LinearLimit = m_LowAngularXLimit = m_HighAngularXLimit = m_AngularYLimit = m_AngularZLimit = SoftJointLimit();
    for (JointDrive& d : m_Drives)
        d = JointDrive();
    m_ProjectionMode = 0;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 180;
    m_RotationDriveMode = 0;
    m_ConfiguredInWorldSpace = m_SwapBodies = false;
    m_TargetPosition = m_TargetVelocity = m_TargetAngularVelocity = Vector3f(0, 0, 0);
    m_TargetRotation = Quaternionf(0, 0, 0, 1);
    m_SecondaryAxis = Vector3f(0, 1, 0);
}

void ConfigurableJoint::CheckConsistency()
{
    Super::CheckConsistency();
    m_LinearLimit = SanitizedLinear(m_LinearLimit);
    SanitizeTwist(m_LowAngularXLimit, m_HighAngularXLimit);
    m_AngularYLimit = SanitizedSwing(m_AngularYLimit);
    m_AngularZLimit = SanitizedSwing(m_AngularZLimit);
    m_LinearLimitSpring = Sanitized(m_LinearLimitSpring);
    m_AngularXLimitSpring = Sanitized(m_AngularXLimitSpring);
    m_AngularYZLimitSpring = Sanitized(m_AngularYZLimitSpring);
    for (JointDrive& d : m_Drives)
        d = Sanitized(d);
    m_ProjectionDistance = Clamp(m_ProjectionDistance, 0, kMaxValue);
    m_ProjectionAngle = Clamp(m_ProjectionAngle, 0, 180);
    m_TargetPosition = ClampedVector(m_TargetPosition);
    m_TargetVelocity = ClampedVector(m_TargetVelocity);
    m_TargetAngularVelocity = ClampedVector(m_TargetAngularVelocity);
    m_TargetRotation = FiniteRotation(m_TargetRotation);
}

void ConfigurableJoint::CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    HingeSpaceFrom(OwnTransform(), m_Anchor, m_Axis, m_SecondaryAxis, m_ConfiguredInWorldSpace, anchor, axis, normal);
}

physx::PxD6Joint* ConfigurableJoint::D6() const
{
    return IsUsable() ? static_cast<physx::PxD6Joint*>(m_Joint) : nullptr;
}

void ConfigurableJoint::ApplySetupAxesToDesc(int flags)
{
    if (IsActive() && IsUsable())
        SetupAxes(flags);
}

void ConfigurableJoint::SetSecondaryAxis(const Vector3f& axis)
{
    m_SecondaryAxis = axis;
    if (IsActive() && IsUsable())
        SetupAxes(1);
}

// Rewrites the whole six-axis state instead of the one value that changed, because the settings
// depend on each other: a limit of 0 changes the motion of its axis, and several axes share a
// limit. Without a usable joint nothing is written, and the next Create does it.
void ConfigurableJoint::Keep()
{
    if (IsUsable())
        SetupD6();
}

// Axes 0 to 2 are linear x, y and z, and 3 to 5 are angular x, y and z. Any other index is
// ignored.
void ConfigurableJoint::SetMotion(int axis, int motion)
{
    if (axis < 0 || axis >= 6)
        return;
    m_Motion[axis] = motion;
    Keep();
}

void ConfigurableJoint::SetLinearLimit(const SoftJointLimit& limit)
{
    m_LinearLimit = SanitizedLinear(limit);
    Keep();
}

void ConfigurableJoint::SetLowAngularXLimit(const SoftJointLimit& limit)
{
    m_LowAngularXLimit = limit;
    SanitizeTwist(m_LowAngularXLimit, m_HighAngularXLimit);
    Keep();
}

void ConfigurableJoint::SetHighAngularXLimit(const SoftJointLimit& limit)
{
    m_HighAngularXLimit = limit;
    SanitizeTwist(m_LowAngularXLimit, m_HighAngularXLimit);
    Keep();
}

void ConfigurableJoint::SetAngularYLimit(const SoftJointLimit& limit)
{
    m_AngularYLimit = SanitizedSwing(limit);
    Keep();
}

void ConfigurableJoint::SetAngularZLimit(const SoftJointLimit& limit)
{
    m_AngularZLimit = SanitizedSwing(limit);
    Keep();
}

// Indexes 0 to 2 are the linear drives, 3 the shared angular yz drive, 4 the angular x drive and 5
// the slerp drive. Any other index is ignored.
void ConfigurableJoint::SetDrive(int index, const JointDrive& drive)
{
    if (index < 0 || index >= 6)
        return;
    m_Drives[index] = Sanitized(drive);
    Keep();
}

void ConfigurableJoint::SetLinearLimitSpring(const SoftJointLimitSpring& spring)
{
    m_LinearLimitSpring = Sanitized(spring);
    Keep();
}

void ConfigurableJoint::SetAngularXLimitSpring(const SoftJointLimitSpring& spring)
{
    m_AngularXLimitSpring = Sanitized(spring);
    Keep();
}

void ConfigurableJoint::SetAngularYZLimitSpring(const SoftJointLimitSpring& spring)
{
    m_AngularYZLimitSpring = Sanitized(spring);
    Keep();
}

void ConfigurableJoint::SetTargetVelocity(const Vector3f& velocity)
{
    m_TargetVelocity = ClampedVector(velocity);
    Keep();
}

void ConfigurableJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    m_TargetAngularVelocity = ClampedVector(velocity);
    Keep();
}

void ConfigurableJoint::SetProjectionMode(int mode)
{
    m_ProjectionMode = mode;
    Keep();
}

void ConfigurableJoint::SetProjectionDistance(float distance)
{
    m_ProjectionDistance = Clamp(distance, 0, kMaxValue);
    Keep();
}

void ConfigurableJoint::SetProjectionAngle(float degrees)
{
    m_ProjectionAngle = Clamp(degrees, 0, 180);
    Keep();
}

void ConfigurableJoint::SetRotationDriveMode(int mode)
{
    m_RotationDriveMode = mode;
    Keep();
}

void ConfigurableJoint::SetTargetRotation(const Quaternionf& rotation)
{
    m_TargetRotation = FiniteRotation(rotation);
    if (physx::PxD6Joint* d6 = D6())
    {
        // The kit keeps the position and rotation targets in one pose, so it is read back to leave
        // the position half unchanged. SetTargetPosition does the same for the rotation half.
        physx::PxTransform pose = d6->getDrivePosition();
        pose.q = ToPx(m_TargetRotation);
        d6->setDrivePosition(pose);
    }
}

void ConfigurableJoint::SetTargetPosition(const Vector3f& position)
{
    m_TargetPosition = ClampedVector(position);
    if (physx::PxD6Joint* d6 = D6())
    {
        physx::PxTransform pose = d6->getDrivePosition();
        pose.p = ToPx(m_TargetPosition);
        d6->setDrivePosition(pose);
    }
}

void ConfigurableJoint::SetSwapBodies(bool swap)
{
    m_SwapBodies = swap;
    // A usable kit joint is kept: FinalizeCreate finds the own actor in the other slot, exchanges
    // the two and has both frames computed again.
    Create();
}

void ConfigurableJoint::SetConfiguredInWorldSpace(bool value)
{
    m_ConfiguredInWorldSpace = value;
    Create();
}

// Writes the stored state to the kit joint. The motions go first, because the limit blocks below
// turn a limited axis into a locked one when its range is zero, and a later motion write would
// undo that. Keep runs this on joints already in use, so each write has to be repeatable.
void ConfigurableJoint::SetupD6()
{
    physx::PxD6Joint* d6 = D6();
    if (d6 == nullptr)
        return;
    using physx::PxD6Axis;
    using physx::PxD6Motion;
    // Stored motions outside 0..2 are refused by the kit, which keeps the axis as it was.
    auto motion = [](int m) { return static_cast<PxD6Motion::Enum>(m); };
    d6->setMotion(PxD6Axis::eX, motion(m_Motion[0]));
    d6->setMotion(PxD6Axis::eY, motion(m_Motion[1]));
    d6->setMotion(PxD6Axis::eZ, motion(m_Motion[2]));
    // Angular x is the kit's twist, y its first swing and z its second, which gives the indexes 4,
    // 5 and 3 here.
    d6->setMotion(PxD6Axis::eSWING1, motion(m_Motion[4]));
    d6->setMotion(PxD6Axis::eSWING2, motion(m_Motion[5]));
    d6->setMotion(PxD6Axis::eTWIST, motion(m_Motion[3]));

    // The three linear axes share one limit. A limit of 0 leaves no range to write, so axes set to
    // limited are locked instead, while free and locked ones stay as they are.
    if (m_LinearLimit.limit == 0)
    {
        for (int i = 0; i < 3; ++i)
            if (m_Motion[i] == 1)
                d6->setMotion(static_cast<PxD6Axis::Enum>(i), PxD6Motion::eLOCKED);
    }
    else
    {
        // The same rule as for angles, in units of length: 0.5 stays 0.5, an unset distance ends
        // at 0.2, and any bounce gives 1e-5.
        float c = m_LinearLimit.contactDistance > 0 ? m_LinearLimit.contactDistance : 0.01f;
        if (m_LinearLimit.bounciness > 0)
            c = 1e-5f;
        else if (c < 0.2f)
            c = 0.2f;
        physx::PxJointLinearLimit limit(m_LinearLimit.limit, c);
        limit.restitution = m_LinearLimit.bounciness;
        limit.stiffness = m_LinearLimitSpring.spring;
        limit.damping = m_LinearLimitSpring.damper;
        d6->setLinearLimit(limit);
    }

    // The cone is written even when neither swing is limited, so a zero angle is replaced by 90
    // degrees to keep it valid, and the axis is locked below if its motion is limited. Bounciness
    // and contact distance come from the y limit; the z limit gives only its angle.
    const float yAngle = m_AngularYLimit.limit != 0 ? Radians(m_AngularYLimit.limit) : kPi / 2;
    const float zAngle = m_AngularZLimit.limit != 0 ? Radians(m_AngularZLimit.limit) : kPi / 2;
    physx::PxJointLimitCone cone(yAngle, zAngle, SwingContactDistance(yAngle, zAngle, m_AngularYLimit.bounciness, m_AngularYLimit.contactDistance));
    cone.restitution = m_AngularYLimit.bounciness;
    cone.bounceThreshold = 0.5f;
    cone.stiffness = m_AngularYZLimitSpring.spring;
    cone.damping = m_AngularYZLimitSpring.damper;
    d6->setSwingLimit(cone);
    if (m_AngularYLimit.limit == 0 && m_Motion[4] == 1)
        d6->setMotion(PxD6Axis::eSWING1, PxD6Motion::eLOCKED);
    if (m_AngularZLimit.limit == 0 && m_Motion[5] == 1)
        d6->setMotion(PxD6Axis::eSWING2, PxD6Motion::eLOCKED);

    // The low limit's bounciness and contact distance serve both ends. Unlike the hinge limits,
    // these angles go to the kit with their signs unchanged.
    const float lower = Radians(m_LowAngularXLimit.limit), upper = Radians(m_HighAngularXLimit.limit);
    physx::PxJointAngularLimitPair pair(lower, upper,
                                        FixAngularLimitContactDistance(lower, upper, m_LowAngularXLimit.bounciness, m_LowAngularXLimit.contactDistance));
    pair.restitution = m_LowAngularXLimit.bounciness;
    pair.bounceThreshold = 0.5f;
    pair.stiffness = m_AngularXLimitSpring.spring;
    pair.damping = m_AngularXLimitSpring.damper;
    d6->setTwistLimit(pair);
    if (lower == upper && m_Motion[3] == 1)
        d6->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLOCKED);

    auto drive = [](const JointDrive& d) { return physx::PxD6JointDrive(d.positionSpring, d.positionDamper, d.maximumForce); };
    d6->setDrive(physx::PxD6Drive::eX, drive(m_Drives[0]));
    d6->setDrive(physx::PxD6Drive::eY, drive(m_Drives[1]));
    d6->setDrive(physx::PxD6Drive::eZ, drive(m_Drives[2]));
    // Any nonzero mode drives the whole rotation with the one slerp drive. Mode 0 drives the twist
    // and the two swings with separate strengths.
    if (m_RotationDriveMode != 0)
        d6->setDrive(physx::PxD6Drive::eSLERP, drive(m_Drives[5]));
    else
    {
        d6->setDrive(physx::PxD6Drive::eTWIST, drive(m_Drives[4]));
        d6->setDrive(physx::PxD6Drive::eSWING, drive(m_Drives[3]));
    }
    d6->setDrivePosition(physx::PxTransform(ToPx(m_TargetPosition), ToPx(FiniteRotation(m_TargetRotation))));
    d6->setDriveVelocity(ToPx(m_TargetVelocity), ToPx(m_TargetAngularVelocity));
    d6->setProjectionLinearTolerance(m_ProjectionDistance);
    d6->setProjectionAngularTolerance(Radians(m_ProjectionAngle));
    // Projection is on only for mode 1, and any other stored value turns it off. The tolerances
    // above are written in either case.
    d6->setConstraintFlag(physx::PxConstraintFlag::ePROJECTION, m_ProjectionMode == 1);
    WakeActors();
}

// Only freshly built frames are exchanged: a joint whose frames stand keeps each frame with its body.
void ConfigurableJoint::Create()
{
    if (!PrepareCreate())
        return;
    if (m_Joint == nullptr)
    {
        physx::PxRigidActor* own = OwnActor();
        physx::PxRigidActor* other = ConnectedActor();
        // FinalizeCreate has to be told the same order as is used here, or it would find the own
        // actor in the wrong slot and exchange the two again. A null other actor stands for the
        // world in either slot.
        m_Joint = m_SwapBodies ? physx::PxD6JointCreate(*GetDynamicsSDK(), other, physx::PxTransform(), own, physx::PxTransform())
                               : physx::PxD6JointCreate(*GetDynamicsSDK(), own, physx::PxTransform(), other, physx::PxTransform());
        // A fresh joint has identity frames but already holds the right actors, so without this
        // flag FinalizeCreate could see no reason to compute the real frames.
        m_NeedsAxesSetup = true;
    }
    SetupD6();
    FinalizeCreate(m_SwapBodies);
}
} // namespace Ostra

// These functions stand outside the namespace of the joint classes, so the class names are
// qualified. Each passes a class id and its RegisterClass function, with null for the remaining
// arguments.
void RegisterClass_Joint()
{
    RegisterInitializeClassCallback(Ostra::Joint::GetClassIDStatic(), &Ostra::Joint::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_HingeJoint()
{
    RegisterInitializeClassCallback(Ostra::HingeJoint::GetClassIDStatic(), &Ostra::HingeJoint::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_FixedJoint()
{
    RegisterInitializeClassCallback(Ostra::FixedJoint::GetClassIDStatic(), &Ostra::FixedJoint::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_SpringJoint()
{
    RegisterInitializeClassCallback(Ostra::SpringJoint::GetClassIDStatic(), &Ostra::SpringJoint::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_CharacterJoint()
{
    RegisterInitializeClassCallback(Ostra::CharacterJoint::GetClassIDStatic(), &Ostra::CharacterJoint::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_ConfigurableJoint()
{
    RegisterInitializeClassCallback(Ostra::ConfigurableJoint::GetClassIDStatic(), &Ostra::ConfigurableJoint::RegisterClass, nullptr, nullptr,
                                    nullptr);
}
