/*
 * Keeps one engine joint in step with the serialized fields of a joint component. A derived Create
 * fills an engine definition, for which the anchored base supplies the local anchors, and passes
 * it to FinalizeCreateJoint, which adds the two bodies and stores the result in m_Joint. ReCreate
 * is the common way back: Cleanup destroys the old joint, then Create runs again if the component
 * is active and enabled. m_CreatedWhilePlaying decides whether automatic values are worked out
 * afresh or the stored ones are kept, so Create must read it before FinalizeCreateJoint sets it.
 */
#include "Runtime/Physics2D/Joints/Joint2D.h"

#include <cmath>
#include <limits>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2World.h"
#include "Runtime/Physics2D/Engine/Joints/b2Joint.h"
#include "Runtime/Physics2D/Physics2DHelpers.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/VectorSerializeTraits.h"

IMPLEMENT_OBJECT_SERIALIZE(Joint2D)
IMPLEMENT_OBJECT_SERIALIZE(AnchoredJoint2D)

namespace
{
// Infinity stands for "does not break"; AddBreakLimitsUpdate recognises it by comparing with the
// largest finite float.
const float kJointNoLimit = std::numeric_limits<float>::infinity();

// The manager keeps a copy of the listed joints' engine joints and limits: every change of them tells it.
void JointBreakFiguresChanged()
{
    if (Physics2DManager* manager = GetPhysicsManager2D())
        manager->InvalidateJointBreakCache();
}

void WakeJointBody(b2Body* body)
{
    if (body != nullptr)
        body->SetAwake(true);
}

// A missing component or transform counts as scale 1, so an anchor multiplied by the result stays
// as it is.
Vector2f JointScaleOf(const Ostra::Component* component)
{
    Transform* transform = component != nullptr ? Physics2DHelpers::TransformOf(*component) : nullptr;
    if (transform == nullptr)
        return Vector2f(1.0f, 1.0f);
    const Vector3f s = transform->GetWorldScaleLossy();
    return Vector2f(s.x, s.y);
}
} // namespace

float SavedReferenceAngle2D::Get(const b2Body* bodyA, const b2Body* bodyB) const
{
    if (has)
        return angle;
    const float a = bodyA != nullptr ? bodyA->GetSweep().a : 0.0f;
    const float b = bodyB != nullptr ? bodyB->GetSweep().a : 0.0f;
    return b - a;
}

// Joint2D -----------------------------------------------------------------------------------------

Joint2D::Joint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_EnableCollision(false), m_BreakForce(kJointNoLimit), m_BreakTorque(kJointNoLimit),
      m_CreatedWhilePlaying(false), m_LastConnectedBody(0), m_Joint(nullptr), m_BreakListNode(this)
{
}

Joint2D::~Joint2D() {}

// The call names Joint2D::Cleanup explicitly and so skips the derived overrides: a component that
// is going away has no use for a remembered reference angle.
void Joint2D::MainThreadCleanup()
{
    // Destructors may run on the deleting thread: the engine joint and the manager's break list are
    // let go of here, on the main thread, before the component's memory goes.
    if (m_Joint != nullptr)
        Joint2D::Cleanup(true);
    m_BreakListNode.RemoveFromList();
    JointBreakFiguresChanged();
    Super::MainThreadCleanup();
}

// m_CreatedWhilePlaying stays as it was, unlike in Cleanup: when ReCreate next builds a joint that
// was made in play, it uses the stored anchors and distances instead of configuring them again.
void Joint2D::ForgetJoint()
{
    m_Joint = nullptr;
    JointBreakFiguresChanged();
}

void Joint2D::InitializeClass()
{
    // Data saved under the name m_CollideConnected is read into m_EnableCollision, for the derived
    // joint types too.
    RegisterAllowNameConversionInDerivedTypes("Joint2D", "m_CollideConnected", "m_EnableCollision");
}

// Only the fields go back to their defaults; an existing engine joint keeps its old settings until
// it is re-created.
void Joint2D::Reset()
{
    Super::Reset();
    m_ConnectedRigidBody = PPtr<Rigidbody2D>();
    m_EnableCollision = false;
    m_BreakForce = kJointNoLimit;
    m_BreakTorque = kJointNoLimit;
    JointBreakFiguresChanged();
}

void Joint2D::CheckConsistency()
{
    Super::CheckConsistency();
    // NaN limits would never break nor compare: they count as "never".
    if (std::isnan(m_BreakForce))
        m_BreakForce = kJointNoLimit;
    if (std::isnan(m_BreakTorque))
        m_BreakTorque = kJointNoLimit;
    // The NaN tests have to come first, because a comparison with NaN is false and would let it
    // through here. A limit of -5 becomes 0.
    if (m_BreakForce < 0.0f)
        m_BreakForce = 0.0f;
    if (m_BreakTorque < 0.0f)
        m_BreakTorque = 0.0f;
    JointBreakFiguresChanged();
}

// The order of the calls is the stored layout. Derived joints compare with the version set here (3
// or lower, 1 or lower) to convert older data, so raising it means looking at those tests as well.
template<class TransferFunction>
void Joint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    // Types whose connected body cannot be set still transfer the same two fields, only with
    // another flag, so the base layout is the same for every joint type.
    const TransferMetaFlags bodyFlags = (TransferMetaFlags)(UseConnectedBody() ? 2048 : 1);
    transfer.Transfer(m_EnableCollision, "m_EnableCollision", bodyFlags);
    transfer.Align();
    transfer.Transfer(m_ConnectedRigidBody, "m_ConnectedRigidBody", bodyFlags);
    transfer.Transfer(m_BreakForce, "m_BreakForce", (TransferMetaFlags)1);
    transfer.Transfer(m_BreakTorque, "m_BreakTorque", (TransferMetaFlags)1);
    if (transfer.IsReading())
        JointBreakFiguresChanged();
}

// Although const, this can add to the physics world: a rigid body without an engine body gets one
// made here, so a joint does not depend on its rigid body having been set up first.
Rigidbody2D* Joint2D::FetchRigidbodyA() const
{
    GameObject* go = GetGameObjectPtr();
    Rigidbody2D* rigidbody =
        go != nullptr ? static_cast<Rigidbody2D*>(go->QueryComponentExactTypeImplementation(Rigidbody2D::GetClassIDStatic()))
                      : nullptr;
    if (rigidbody != nullptr && rigidbody->GetBody() == nullptr)
        rigidbody->Create();
    return rigidbody;
}

Rigidbody2D* Joint2D::FetchConnectedRigidbody() const
{
    Rigidbody2D* rigidbody = m_ConnectedRigidBody;
    if (rigidbody != nullptr && rigidbody->GetBody() == nullptr)
        rigidbody->Create();
    return rigidbody;
}

b2Body* Joint2D::FetchBodyA() const
{
    Rigidbody2D* rigidbody = FetchRigidbodyA();
    return rigidbody != nullptr ? rigidbody->GetBody() : nullptr;
}

// An empty reference, or one that resolves to nothing, gives the ground body, which pins the joint
// to the world. A resolved rigid body gives its own engine body; if that is null even after the
// attempt to make it, FinalizeCreateJoint stops.
b2Body* Joint2D::FetchBodyB() const
{
    if (m_ConnectedRigidBody.IsNull())
        return GetPhysicsGroundBody2D();
    Rigidbody2D* rigidbody = FetchConnectedRigidbody();
    if (rigidbody == nullptr)
        return GetPhysicsGroundBody2D();
    return rigidbody->GetBody();
}

bool Joint2D::CanCreate() const
{
    // Body A is the own rigid body's: without one nothing is made, not even the connected body's.
    if (!IsActive() || GetPhysicsWorld2D() == nullptr || FetchRigidbodyA() == nullptr)
        return false;
    // An inactive connected body blocks the joint, while having no connected body is fine because
    // the ground body takes its place.
    Rigidbody2D* connected = m_ConnectedRigidBody;
    return connected == nullptr || connected->IsActive();
}

// The last step of a Create. m_Joint is overwritten here, so an earlier joint must already be
// gone, which ReCreate checks. The early returns leave m_Joint unchanged.
void Joint2D::FinalizeCreateJoint(b2JointDef* def)
{
    if (!IsActive())
        return;
    b2World* world = GetPhysicsWorld2D();
    b2Body* a = FetchBodyA();
    b2Body* b = FetchBodyB();
    // Without a rigid body of its own (or a connected body that has no engine body) there is
    // nothing to join.
    if (world == nullptr || a == nullptr || b == nullptr)
        return;
    if (a == b)
    {
        GameObject* go = GetGameObjectPtr();
        DebugStringToFile(Format("Cannot create 2D joint on '%s' as it connects to itself.\n",
                                 go != nullptr ? go->GetName() : ""),
                          0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
        return;
    }
    // Swapping changes only the engine's order of the pair, not which body is the component's own;
    // the anchors in the definition must have been filled in for that order.
    def->bodyA = SwapBodies() ? b : a;
    def->bodyB = SwapBodies() ? a : b;
    def->collideConnected = m_EnableCollision;
    def->userData = this;
    m_Joint = world->CreateJoint(def);
    JointBreakFiguresChanged();
    WakeJointBody(a);
    WakeJointBody(b);
    AddBreakLimitsUpdate();
    m_CreatedWhilePlaying = IsWorldPlaying();
}

// Without a world, or while the world is locked during a step, the joint stays and m_Joint remains
// set, which tells the caller that nothing was destroyed. Clearing m_CreatedWhilePlaying lets the
// next Create work out automatic values again.
void Joint2D::Cleanup(bool)
{
    if (m_Joint == nullptr)
        return;
    b2World* world = GetPhysicsWorld2D();
    if (world == nullptr || world->IsLocked())
        return;
    m_CreatedWhilePlaying = false;
    world->DestroyJoint(m_Joint);
    m_Joint = nullptr;
    JointBreakFiguresChanged();
    PhysicsUtility2D::FlushPendingContacts();
}

void Joint2D::ReCreate(bool forget)
{
    Cleanup(forget);
    // If m_Joint is still set, Cleanup could not destroy it; creating another joint now would lose
    // the only pointer this component has to the old one.
    if (m_Joint == nullptr && IsActive() && GetEnabled())
        Create();
}

void Joint2D::AddToManager()
{
    ReCreate(false);
}

void Joint2D::RemoveFromManager()
{
    Cleanup(false);
}

// Operations 1 and 2 also drop a remembered reference angle; the others keep it for the next
// activation. The flag is cleared here too because Cleanup returns early when there is no joint.
void Joint2D::Deactivate(DeactivateOperation operation)
{
    m_CreatedWhilePlaying = false;
    Cleanup(operation == 1 || operation == 2);
    Super::Deactivate(operation);
}

void Joint2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (mode == 0 || (mode & 4) != 0)
    {
        m_CreatedWhilePlaying = false;
        // A remembered reference angle belongs to one pair of bodies. If the last connected ID was
        // 7 and the loaded one is 10, the joint is re-created with forget set.
        ReCreate(m_ConnectedRigidBody.GetInstanceID() != m_LastConnectedBody);
    }
    // This has to follow the comparison above, which would otherwise find no change.
    m_LastConnectedBody = m_ConnectedRigidBody.GetInstanceID();
    if (mode == 0)
    {
        if (Rigidbody2D* own = FetchRigidbodyA())
            own->RecalculateContacts();
        if (Rigidbody2D* connected = m_ConnectedRigidBody)
            connected->RecalculateContacts();
    }
}

// An existing joint is not required: a new partner may allow a joint that could not be made
// before. Noting the ID here keeps the next AwakeFromLoad from taking this for another change, and
// the old pair's reference angle is forgotten.
void Joint2D::SetConnectedBody(PPtr<Rigidbody2D> body)
{
    if (!UseConnectedBody())
    {
        DebugStringToFile(Format("The connected body for the '%s' type cannot be set.", GetClassName()), 0, __FILE__,
                          __LINE__, kLogModeWarning, GetInstanceID());
        return;
    }
    m_ConnectedRigidBody = body;
    m_LastConnectedBody = body.GetInstanceID();
    ReCreate(true);
}

void Joint2D::SetEnableCollision(bool enable)
{
    if (!UseConnectedBody())
    {
        DebugStringToFile(Format("The enable collision flag for the '%s' type cannot be changed.", GetClassName()), 0,
                          __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
        return;
    }
    m_EnableCollision = enable;
    // The flag reaches the engine only through the definition, so the joint is rebuilt; the pair
    // is the same and its reference angle is kept.
    ReCreate(false);
}

// Treats NaN and negative values as CheckConsistency does. The engine definition carries no break
// limits, so the joint need not be re-created.
void Joint2D::SetBreakForce(float force)
{
    m_BreakForce = std::isnan(force) ? kJointNoLimit : (force < 0.0f ? 0.0f : force);
    AddBreakLimitsUpdate();
}

void Joint2D::SetBreakTorque(float torque)
{
    m_BreakTorque = std::isnan(torque) ? kJointNoLimit : (torque < 0.0f ? 0.0f : torque);
    AddBreakLimitsUpdate();
}

void Joint2D::AddBreakLimitsUpdate()
{
    Physics2DManager* manager = GetPhysicsManager2D();
    if (manager == nullptr)
        return;
    // One finite limit is enough to be listed: an infinite force with a torque of 50 adds the
    // joint. With both infinite there is nothing to check and it is taken off the list.
    const float largest = std::numeric_limits<float>::max();
    if (m_BreakForce > largest && m_BreakTorque > largest)
        manager->RemoveJointBreakLimitUpdates(this);
    else
        manager->AddJointBreakLimitUpdates(this);
}

// The engine expects the inverse time step, so 0.02 is passed as 50. The negated comparison turns
// away NaN as well as zero, negative and tiny steps, whose inverse would be useless.
Vector2f Joint2D::GetReactionForce(float timeStep) const
{
    if (m_Joint == nullptr || !(timeStep >= 0.0001f))
        return Vector2f(0.0f, 0.0f);
    const b2Vec2 force = m_Joint->GetReactionForce(1.0f / timeStep);
    return Vector2f(force.x, force.y);
}

float Joint2D::GetReactionTorque(float timeStep) const
{
    if (m_Joint == nullptr || !(timeStep >= 0.0001f))
        return 0.0f;
    return m_Joint->GetReactionTorque(1.0f / timeStep);
}

// AnchoredJoint2D ---------------------------------------------------------------------------------

AnchoredJoint2D::AnchoredJoint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Joint2D(label, mode), m_Anchor(0.0f, 0.0f), m_ConnectedAnchor(0.0f, 0.0f), m_AutoConfigureConnectedAnchor(true)
{
}

AnchoredJoint2D::~AnchoredJoint2D() {}

void AnchoredJoint2D::Reset()
{
    Super::Reset();
    m_Anchor = m_ConnectedAnchor = Vector2f(0.0f, 0.0f);
    m_AutoConfigureConnectedAnchor = true;
}

void AnchoredJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    // One bad coordinate resets the whole vector: (NaN, 3) becomes (0, 0).
    if (!Physics2DHelpers::IsFiniteVector(m_Anchor))
        m_Anchor = Vector2f(0.0f, 0.0f);
    if (!Physics2DHelpers::IsFiniteVector(m_ConnectedAnchor))
        m_ConnectedAnchor = Vector2f(0.0f, 0.0f);
}

template<class TransferFunction>
void AnchoredJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor");
    transfer.Align();
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor");
    // Older data keeps its saved connected anchor this way; with the automatic setting on, the
    // next Create could overwrite it.
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(3))
        m_AutoConfigureConnectedAnchor = false;
}

void AnchoredJoint2D::SetAnchor(const Vector2f& anchor)
{
    // A non-finite anchor would reach the engine joint and spread to both bodies.
    if (!Physics2DHelpers::IsFiniteVector(anchor))
        return;
    m_Anchor = anchor;
    // Without a live joint the stored anchor simply waits for the next Create. With
    // auto-configuration on, a completed re-creation also moves the connected anchor to match.
    if (m_Joint != nullptr)
        ReCreate(false);
}

void AnchoredJoint2D::SetConnectedAnchor(const Vector2f& anchor)
{
    // A non-finite anchor would reach the engine joint and spread to both bodies.
    if (!Physics2DHelpers::IsFiniteVector(anchor))
        return;
    m_ConnectedAnchor = anchor;
    if (m_Joint != nullptr)
        ReCreate(false);
}

void AnchoredJoint2D::SetAutoConfigureConnectedAnchor(bool autoConfigure)
{
    m_AutoConfigureConnectedAnchor = autoConfigure;
    if (m_Joint != nullptr)
        ReCreate(false);
}

// Anchors are stored unscaled and handed to the engine scaled. Example: anchor (1, 0) at scale (2,
// 1) gives local A (2, 0); with body A at (3, 0), unrotated, the world point is (5, 0). For an
// unrotated connected body at (1, 0) with scale (2, 2), local B is (4, 0) and (2, 0) is stored.
void AnchoredJoint2D::ConfigureAnchors(b2Vec2& localAnchorA, b2Vec2& localAnchorB)
{
    const Vector2f sA = JointScaleOf(this);
    localAnchorA = b2Vec2(m_Anchor.x * sA.x, m_Anchor.y * sA.y);
    Rigidbody2D* connected = m_ConnectedRigidBody;
    const Vector2f sB = connected != nullptr ? JointScaleOf(connected) : Vector2f(1.0f, 1.0f);
    // A joint marked as created in play keeps its stored anchor, since the bodies may have moved
    // away from the pose it was configured in.
    if (!m_AutoConfigureConnectedAnchor || m_CreatedWhilePlaying)
    {
        localAnchorB = b2Vec2(m_ConnectedAnchor.x * sB.x, m_ConnectedAnchor.y * sB.y);
        return;
    }
    b2Body* a = FetchBodyA();
    const b2Vec2 w = a != nullptr ? b2Mul(a->GetTransform(), localAnchorA) : localAnchorA;
    b2Body* b = connected != nullptr ? FetchBodyB() : nullptr;
    // With no connected body the world point serves directly as the local anchor, which relies on
    // the ground body lying unrotated at the origin.
    if (b == nullptr)
    {
        m_ConnectedAnchor = Vector2f(w.x, w.y);
        localAnchorB = w;
        return;
    }
    const b2Vec2 r = b2MulT(b->GetTransform(), w);
    // A zero scale would give an infinite stored anchor: the local value stays as it is then.
    m_ConnectedAnchor = Vector2f(sB.x != 0.0f ? r.x / sB.x : r.x, sB.y != 0.0f ? r.y / sB.y : r.y);
    localAnchorB = r;
}

// Takes anchors that are already scaled, as ConfigureAnchors returns them. World points (0, 0) and
// (3, 4) give 5; coinciding points give 0, so callers apply their own minimum.
float AnchoredJoint2D::ConfigureDistance(const b2Vec2& localAnchorA, const b2Vec2& localAnchorB) const
{
    b2Body* a = FetchBodyA();
    b2Body* b = FetchBodyB();
    const b2Vec2 wA = a != nullptr ? b2Mul(a->GetTransform(), localAnchorA) : localAnchorA;
    const b2Vec2 wB = b != nullptr ? b2Mul(b->GetTransform(), localAnchorB) : localAnchorB;
    return (wB - wA).Length();
}

void RegisterClass_Joint2D()
{
    RegisterInitializeClassCallback(Joint2D::GetClassIDStatic(), &Joint2D::RegisterClass, &Joint2D::InitializeClass,
                                    nullptr, nullptr);
}

void RegisterClass_AnchoredJoint2D()
{
    RegisterInitializeClassCallback(AnchoredJoint2D::GetClassIDStatic(), &AnchoredJoint2D::RegisterClass, nullptr,
                                    nullptr, nullptr);
}
