#include "Runtime/Physics/Joint.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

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
const float kLargest = 3.4028235e38f;
const float kPi = 3.14159265358979f;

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

// ---- the base ------------------------------------------------------------------------------

Joint::Joint(MemLabelIdentifier label, ObjectCreationMode mode)
    : Ostra::Component(label, mode), m_Joint(nullptr), m_Anchor(0, 0, 0), m_ConnectedAnchor(0, 0, 0), m_Axis(1, 0, 0), m_AppliedBreakForce(0),
      m_BreakForce(INFINITY), m_BreakTorque(INFINITY), m_EnableCollision(false), m_EnablePreprocessing(true),
      m_AutoConfigureConnectedAnchor(true), m_NeedsAxesSetup(true)
{
}

Joint::~Joint()
{
    CleanupPxJointInstance();
}

template<class TransferFunction>
void Joint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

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

float Joint::ToNovodexInfinity(float value)
{
    return value > kLargest ? kLargest : value;
}

Vector3f Joint::GlobalToLocalUnscaledSpace(const Transform& transform, const Vector3f& worldPoint)
{
    return transform.InverseTransformDirection(worldPoint - transform.GetPosition());
}

Rigidbody* Joint::OwnBody() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? static_cast<Rigidbody*>(go->QueryComponentExactTypeImplementation(Rigidbody::GetClassIDStatic())) : nullptr;
}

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

physx::PxRigidActor* Joint::ConnectedActor() const
{
    Rigidbody* body = ConnectedBody();
    return body != nullptr && body->IsActive() ? body->GetActor() : nullptr;
}

Transform& Joint::OwnTransform() const
{
    return *static_cast<Transform*>(GetGameObjectPtr()->QueryComponentTransform());
}

bool Joint::IsUsable() const
{
    return m_Joint != nullptr && (m_Joint->getConstraintFlags() & physx::PxConstraintFlag::eBROKEN) == 0;
}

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
    Rigidbody* body = m_ConnectedBody;
    if (body != nullptr && body == OwnBody())
        m_ConnectedBody = PPtr<Rigidbody>();
    // A damaged limit never breaks rather than breaking at once.
    if (std::isnan(m_BreakForce))
        m_BreakForce = INFINITY;
    if (std::isnan(m_BreakTorque))
        m_BreakTorque = INFINITY;
    m_BreakForce = std::max(m_BreakForce, 0.0f);
    m_BreakTorque = std::max(m_BreakTorque, 0.0f);
}

void Joint::Reset()
{
    Super::Reset();
    m_Anchor = Vector3f(0, 0, 0);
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
    m_AutoConfigureConnectedAnchor = value;
    ApplySetupAxesToDesc(3);
}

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

    physx::PxTransform frame0 = m_Joint->getLocalPose(ownSlot);
    if ((flags & 2) != 0)
        frame0.p = ToPx(GlobalToLocalUnscaledSpace(own, anchor));
    if ((flags & 1) != 0)
    {
        const Vector3f x = own.InverseTransformDirection(axis);
        const Vector3f y = own.InverseTransformDirection(normal);
        frame0.q = RotationOfBasis(x, y, Cross(x, y));
    }
    m_Joint->setLocalPose(ownSlot, frame0);

    physx::PxTransform frame1 = m_Joint->getLocalPose(otherSlot);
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
    if (actors[1 - ownSlot] != wanted || changed)
    {
        actors[1 - ownSlot] = wanted;
        m_Joint->setActors(actors[0], actors[1]);
        SetupAxes(3);
    }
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
void JointSpring::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(spring, "spring");
    transfer.Transfer(damper, "damper");
    transfer.Transfer(targetPosition, "targetPosition");
}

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
            bounciness = std::max(minBounce, maxBounce);
        }
    }
    transfer.Transfer(bounceMinVelocity, "bounceMinVelocity");
    transfer.Transfer(contactDistance, "contactDistance");
}

namespace
{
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

bool HingeJoint::IsD6() const
{
    return m_Joint != nullptr && m_Joint->getConcreteType() == physx::PxJointConcreteType::eD6;
}

bool HingeJoint::Fits() const
{
    return m_UseMotor == m_UseSpringInternal || IsD6() == m_UseSpringInternal;
}

void HingeJoint::SetTwistLimited(physx::PxD6Joint& d6)
{
    const float lower = Radians(Clamp(-m_Limits.max, -177, 177));
    const float upper = Radians(Clamp(-m_Limits.min, -177, 177));
    d6.setMotion(physx::PxD6Axis::eTWIST, lower != upper ? physx::PxD6Motion::eLIMITED : physx::PxD6Motion::eLOCKED);
}

void HingeJoint::WriteLimits()
{
    const float lower = Radians(Clamp(-m_Limits.max, -177, 177));
    const float upper = Radians(Clamp(-m_Limits.min, -177, 177));
    physx::PxJointAngularLimitPair pair(lower, upper, FixAngularLimitContactDistance(lower, upper, m_Limits.bounciness, m_Limits.contactDistance));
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

void HingeJoint::WriteSpring()
{
    if (!IsD6())
        return;
    physx::PxD6Joint* d6 = static_cast<physx::PxD6Joint*>(m_Joint);
    if (m_UseSpringInternal)
    {
        d6->setDrive(physx::PxD6Drive::eTWIST, physx::PxD6JointDrive(m_Spring.spring, m_Spring.damper, kLargest));
        const float h = Radians(-m_Spring.targetPosition) / 2;
        d6->setDrivePosition(physx::PxTransform(physx::PxVec3(0, 0, 0), physx::PxQuat(std::sin(h), 0, 0, std::cos(h))));
    }
    else
        d6->setDrive(physx::PxD6Drive::eTWIST, physx::PxD6JointDrive(0, 0, kLargest));
    WakeActors();
}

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
        m_InitialRelativeRotation = q1 * q0.getConjugate();
    }
}

void HingeJoint::ApplySetupAxesToDesc(int flags)
{
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActive() && IsUsable())
        SetupAxes(flags);
}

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
    const physx::PxQuat r = qA * qB.getConjugate() * m_InitialRelativeRotation;
    const float len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    float angle = 0;
    physx::PxVec3 axis(1, 0, 0);
    if (len * len >= 1e-16f)
    {
        axis = physx::PxVec3(r.x / len, r.y / len, r.z / len);
        angle = std::fabs(r.w) < 1e-8f ? kPi : 2.0f * std::atan2(len, r.w);
    }
    angle = angle * 180.0f / kPi;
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
    const physx::PxVec3 wA = own != nullptr ? static_cast<physx::PxRigidDynamic*>(own)->getAngularVelocity() : physx::PxVec3();
    const physx::PxVec3 wB = other != nullptr ? static_cast<physx::PxRigidDynamic*>(other)->getAngularVelocity() : physx::PxVec3();
    const physx::PxQuat qA = own != nullptr ? own->getGlobalPose().q : physx::PxQuat();
    const physx::PxVec3 a = qA.rotate(ToPx(m_Axis));
    const physx::PxVec3 w = wA - wB;
    return (w.x * a.x + w.y * a.y + w.z * a.z) * 180.0f / kPi;
}

// ---- FixedJoint ----------------------------------------------------------------------------

FixedJoint::FixedJoint(MemLabelIdentifier label, ObjectCreationMode mode) : Joint(label, mode) {}

FixedJoint::~FixedJoint() {}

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
    m_Anchor = Vector3f(0, 0, 0);
}

void FixedJoint::Create()
{
    if (!PrepareCreate())
        return;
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
    m_Tolerance = Clamp(m_Tolerance, 1e-20f, kMaxValue);
}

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
} // namespace Ostra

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
