/*
 * Ties a component to one engine body. The fields hold the wanted settings; Create builds the body
 * from them, and setters such as SetDrag update the field and, if there is one, the body.
 * AwakeFromLoad creates the body and brings colliders onto it, and Cleanup takes colliders and
 * joints off before destroying it. Transform messages push poses into the body. MovePosition and
 * MoveRotation instead set a velocity that reaches the target in one fixed step, while m_Movement
 * keeps the real velocity until the move state is reset.
 */
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Fixture.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2World.h"
#include "Runtime/Physics2D/Engine/Joints/b2WheelJoint.h"
#include "Runtime/Physics2D/Joints/Joint2D.h"
#include "Runtime/Physics2D/Physics2DHelpers.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(Rigidbody2D)

namespace
{
// Floor for mass and explicit inertia. It keeps both above zero so that their inverses stay
// finite: at the floor the inverse is 10000.
const float kMinMass = 0.0001f;
const float kRigidbodyMaxValue = 1000000.0f;

// NaN gives lo, since it would slip through both comparisons. That suits mass and drag, but where
// lo is -1000000 the callers test for NaN first, as SetPosition, SetRotation and SetGravityScale
// do.
float Clamp(float value, float lo, float hi)
{
    if (std::isnan(value))
        return lo;
    return value < lo ? lo : (value > hi ? hi : value);
}

void RigidbodyTransformChangedHandler(Object* receiver, int, MessageData& data)
{
    static_cast<Rigidbody2D*>(receiver)->TransformChanged(data.GetInt());
}

void RigidbodyLayerChangedHandler(Object* receiver, int, MessageData&)
{
    // Wakes the body so that a sleeping one takes part in the next step under its new layer.
    static_cast<Rigidbody2D*>(receiver)->SetSleeping(false);
}

void AnimatorMoveHandler(Object* receiver, int, MessageData& data)
{
    static_cast<Rigidbody2D*>(receiver)->ApplyRootMotionBuiltin(static_cast<RootMotionData*>(data.GetPointer()));
}

// The joint components whose engine joints hang on the body (the freezing joints have no owner).
std::vector<Joint2D*> AttachedJoints(b2Body* body)
{
    // The result is a separate list, so callers can recreate or clean up joints, which changes the
    // body's own edge list, while they loop over it.
    std::vector<Joint2D*> joints;
    if (body == nullptr)
        return joints;
    for (b2JointEdge* edge = body->GetJointList(); edge != nullptr; edge = edge->next)
        if (Joint2D* joint = static_cast<Joint2D*>(edge->joint->GetUserData()))
            joints.push_back(joint);
    return joints;
}

// The distinct colliders that own fixtures of the body.
std::vector<Collider2D*> AttachedColliders(b2Body* body)
{
    // Also a separate list, since recreating a collider changes the fixture list. A collider with
    // several fixtures appears once: a polygon collider of five pieces plus a collider with one
    // fixture makes six fixtures but two entries.
    std::vector<Collider2D*> colliders;
    if (body == nullptr)
        return colliders;
    for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        Collider2D* collider = static_cast<Collider2D*>(fixture->GetUserData());
        bool known = false;
        for (Collider2D* c : colliders)
            known = known || c == collider;
        if (collider != nullptr && !known)
            colliders.push_back(collider);
    }
    return colliders;
}
} // namespace

// No body is made here; that waits for AwakeFromLoad. The serialized defaults are repeated in
// Reset, so a change to one belongs in the other too.
Rigidbody2D::Rigidbody2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Ostra::Component(label, mode), m_UseAutoMass(false), m_Mass(1.0f), m_LinearDrag(0.0f), m_AngularDrag(0.05f),
      m_GravityScale(1.0f), m_IsKinematic(false), m_Interpolate(0), m_SleepingMode(1), m_CollisionDetection(0),
      m_Constraints(0), m_ExplicitCenterOfMassSet(false), m_ExplicitInertiaSet(false), m_ExplicitCenterOfMass(0.0f, 0.0f),
      m_ExplicitInertia(1.0f), m_Body(nullptr), m_FreezeJoints{nullptr, nullptr}
{
}

Rigidbody2D::~Rigidbody2D()
{
    // Normally gone through Deactivate; a body left over would keep a pointer to this owner.
    Cleanup();
}

// Changes the fields only. A body that already exists keeps its settings until they are applied to
// it again.
void Rigidbody2D::Reset()
{
    Super::Reset();
    m_UseAutoMass = false;
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_IsKinematic = false;
    m_Interpolate = 0;
    m_SleepingMode = 1;
    m_CollisionDetection = 0;
    m_Constraints = 0;
}

void Rigidbody2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Mass = Clamp(m_Mass, kMinMass, kRigidbodyMaxValue);
    m_LinearDrag = Clamp(m_LinearDrag, 0.0f, kRigidbodyMaxValue);
    m_AngularDrag = Clamp(m_AngularDrag, 0.0f, kRigidbodyMaxValue);
    // Clamp alone would turn NaN into -1000000, a huge upward pull under normal gravity, so NaN
    // goes back to the default 1 instead.
    m_GravityScale = std::isnan(m_GravityScale) ? 1.0f : Clamp(m_GravityScale, -kRigidbodyMaxValue, kRigidbodyMaxValue);
    if (m_Interpolate > 2)
        m_Interpolate = 0;
    // An unknown mode falls back to the constructor's default, which is 1 here but 0 for the two
    // modes around it.
    if (m_SleepingMode > 2)
        m_SleepingMode = 1;
    if (m_CollisionDetection > 1)
        m_CollisionDetection = 0;
    // Drops all but the low three bits, the range SetConstraints also keeps: 13 becomes 5.
    m_Constraints &= 7;
}

template<class TransferFunction>
void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_UseAutoMass, "m_UseAutoMass");
    // The stored layout has padding after the one-byte flags. Removing an Align, or moving a field
    // across one, would shift what follows in existing data.
    transfer.Align();
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_GravityScale, "m_GravityScale");
    if (transfer.IsOldVersion(1))
    {
        // Version 1 stores a single rotation flag at this place in the field order. True sets the
        // kFreezeRotation bit and false clears it; the position bits keep the value they had.
        bool fixedAngle = false;
        transfer.Transfer(fixedAngle, "m_FixedAngle");
        if (transfer.IsReading())
            m_Constraints = fixedAngle ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation);
    }
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Transfer(m_SleepingMode, "m_SleepingMode");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    transfer.Align();
    // Version 1 data has no such field, so the mask keeps what the conversion above gave it.
    if (!transfer.IsOldVersion(1))
        transfer.Transfer(m_Constraints, "m_Constraints");
}

// Writes to *inertia only when a value was set; on false the caller's variable is left as it was,
// so the result has to be checked before the value is used.
bool Rigidbody2D::GetExplicitInertia(float* inertia) const
{
    if (m_ExplicitInertiaSet)
        *inertia = m_ExplicitInertia;
    return m_ExplicitInertiaSet;
}

// Same contract as GetExplicitInertia. The point is in the body's local space.
bool Rigidbody2D::GetExplicitCenterOfMass(b2Vec2* center) const
{
    if (m_ExplicitCenterOfMassSet)
        *center = b2Vec2(m_ExplicitCenterOfMass.x, m_ExplicitCenterOfMass.y);
    return m_ExplicitCenterOfMassSet;
}

// Rebuilds the constraints from nothing: rotation is a flag on the body, and each frozen axis is a
// wheel joint to the ground body, anchored at the current centre of mass. That anchor is why
// TransformChanged calls this after a teleport: the old joints would drag the body back to its
// former line. With destroyOnly the joints go and none are made.
void Rigidbody2D::UpdateConstraints(bool destroyOnly)
{
    if (m_Body == nullptr)
        return;
    b2World* world = m_Body->GetWorld();
    m_Body->SetFixedRotation((m_Constraints & kFreezeRotation) != 0);
    for (b2Joint*& joint : m_FreezeJoints)
        if (joint != nullptr)
        {
            world->DestroyJoint(joint);
            joint = nullptr;
        }
    PhysicsUtility2D::FlushPendingContacts();
    b2Body* ground = GetPhysicsGroundBody2D();
    if (destroyOnly || ground == nullptr || world->IsLocked())
        return;
    const int bits[2] = {kFreezePositionX, kFreezePositionY};
    // A wheel joint lets the body slide along its axis and holds it across the axis. Freezing x
    // therefore uses the y axis (0, 1), and freezing y uses (1, 0).
    const b2Vec2 axes[2] = {b2Vec2(0.0f, 1.0f), b2Vec2(1.0f, 0.0f)};
    for (int i = 0; i < 2; ++i)
        if ((m_Constraints & bits[i]) != 0)
        {
            // The definition gets no user data, which is how AttachedJoints tells these joints
            // from those of Joint2D components.
            b2WheelJointDef def;
            def.Initialize(ground, m_Body, m_Body->GetWorldCenter(), axes[i]);
            // Without this the joint would switch off contacts between the body and the ground
            // body, which carries colliders that have no rigid body of their own.
            def.collideConnected = true;
            def.enableMotor = false;
            // Zero frequency turns the joint's spring off, so movement along the free axis meets
            // no resistance; the damping ratio has no effect while it is zero.
            def.frequencyHz = 0.0f;
            def.dampingRatio = 0.7f;
            m_FreezeJoints[i] = world->CreateJoint(&def);
        }
}

// Returns quietly if a body exists, or if the world is missing or locked, so a caller must look at
// m_Body afterwards, as AwakeFromLoad does.
void Rigidbody2D::Create()
{
    b2World* world = GetPhysicsWorld2D();
    if (m_Body != nullptr || world == nullptr || world->IsLocked())
        return;
    b2BodyDef def;
    def.owner = this;
    def.type = m_IsKinematic ? b2_kinematicBody : b2_dynamicBody;
    def.bullet = m_CollisionDetection == 1;
    def.linearDamping = m_LinearDrag;
    def.angularDamping = m_AngularDrag;
    def.gravityScale = m_GravityScale;
    def.fixedRotation = (m_Constraints & kFreezeRotation) != 0;
    // Sleeping mode 0 never sleeps, 1 starts awake and may fall asleep, 2 starts asleep.
    def.allowSleep = m_SleepingMode != 0;
    def.awake = m_SleepingMode != 2;
    Transform* transform = Physics2DHelpers::TransformOf(*this);
    if (IsActive() && transform != nullptr)
    {
        Vector3f position;
        Quaternionf rotation;
        transform->GetPositionAndRotation(position, rotation);
        def.position = b2Vec2(position.x, position.y);
        def.angle = PhysicsUtility2D::ZAngleFromRot(rotation);
        // All the stored poses start out equal, so the first interpolated frame has nothing to
        // blend from and the object does not sweep in from the origin.
        m_Movement.currentPosition = m_Movement.previousPosition = m_Movement.lastStepPosition = position;
        m_Movement.currentRotation = m_Movement.previousRotation = m_Movement.lastStepRotation = rotation;
    }
    m_Body = world->CreateBody(&def);
    if (m_Body == nullptr)
        return;
    // The definition carries no mass, so the mass data is set up here, before any collider has
    // added a fixture.
    m_Body->ResetMassData();
    // Called with the value it already has for its side effect: it marks the interpolation state
    // as not yet valid.
    SetInterpolation(m_Interpolate);
    if (Physics2DManager* manager = GetPhysicsManager2D())
        manager->AddRigidbodyUpdates(this);
}

void Rigidbody2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Also true when Create then fails; the null test below ends the method in that case.
    const bool created = m_Body == nullptr && IsActive();
    if (created)
        Create();
    if (m_Body == nullptr)
        return;
    // Sends every field through its own setter, so that a body which already existed follows
    // changed fields and the clamps are applied again.
    if ((mode & 0x1) == 0 && (mode & 0x4) == 0)
    {
        // SetMass would log a warning and return while auto-mass is on, so the mass data is
        // refreshed directly.
        if (m_UseAutoMass)
            m_Body->ResetMassData();
        else
            SetMass(m_Mass);
        SetDrag(m_LinearDrag);
        SetAngularDrag(m_AngularDrag);
        SetGravityScale(m_GravityScale);
        SetIsKinematic(m_IsKinematic);
        SetInterpolation(m_Interpolate);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetSleepMode(m_SleepingMode);
    }
    // A new body takes over the colliders of its game object and of its children.
    if (created || (mode & 0x4) != 0)
    {
        GameObject* go = GetGameObjectPtr();
        if (go != nullptr)
        {
            dynamic_array<Ostra::Component*> colliders;
            GetComponentsInChildren(*go, false, Collider2D::GetClassIDStatic(), colliders);
            for (Ostra::Component* component : colliders)
            {
                Collider2D* collider = static_cast<Collider2D*>(component);
                if (collider->GetEnabled())
                    collider->RecreateCollider(false, nullptr);
            }
        }
        RecalculateContacts();
    }
    else if (mode == 0 || (mode & 0x10) != 0)
        RecalculateContacts();
}

void Rigidbody2D::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // The flag reaches Joint2D::Cleanup and nothing else; the rest of the teardown is the same for
    // all operations.
    Cleanup(operation == 1 || operation == 2);
}

// For poses that change outside the simulation, as in TransformChanged and CorrectBodyState, where
// engine joints built for the old pose no longer fit.
void Rigidbody2D::RecreateJoints()
{
    const bool forget = !IsWorldPlaying();
    for (Joint2D* joint : AttachedJoints(m_Body))
        joint->ReCreate(forget);
}

// The order is what keeps pointers valid. DestroyBody also destroys the fixtures and joints still
// on the body, so colliders, collision records, freezing joints and joint components have to let
// go first. In a locked world nothing happens and the body stays.
void Rigidbody2D::Cleanup(bool forgetJoints)
{
    if (m_Body == nullptr)
        return;
    b2World* world = m_Body->GetWorld();
    if (world->IsLocked())
        return;
    // The colliders move to the next rigid body up, or to the ground body.
    const std::vector<Collider2D*> colliders = AttachedColliders(m_Body);
    for (Collider2D* collider : colliders)
    {
        // The body is still alive here, so it is passed as the one to ignore; otherwise a collider
        // could attach itself to it again. When this component is inactive the colliders just drop
        // their fixtures.
        if (IsActive())
            collider->RecreateCollider(false, this);
        else
            collider->Cleanup(false);
    }
    // Whatever still hangs on the body (a collider that could not move) goes with it.
    for (Collider2D* collider : AttachedColliders(m_Body))
        collider->Cleanup(false);
    if (Physics2DManager* manager = GetPhysicsManager2D())
        manager->DestroyRigidbodyCollisions(this);
    // The freezing joints have no component, so the loop below does not see them. Destroying them
    // here also clears m_FreezeJoints, which would otherwise point at joints that died with the
    // body.
    UpdateConstraints(true);
    // The body takes its engine joints with it: their components must let go of them first.
    for (Joint2D* joint : AttachedJoints(m_Body))
        joint->Cleanup(forgetJoints);
    world->DestroyBody(m_Body);
    m_Body = nullptr;
    PhysicsUtility2D::FlushPendingContacts();
    // Takes the component off the manager's update list, since there is no longer a body to
    // update.
    if (Physics2DManager* manager = GetPhysicsManager2D())
        manager->RemoveRigidbodyUpdates(this);
}

// The body's pose comes first; the transform answers only while there is no body.
Vector2f Rigidbody2D::GetPosition() const
{
    if (m_Body != nullptr)
        return Vector2f(m_Body->GetPosition().x, m_Body->GetPosition().y);
    Transform* transform = Physics2DHelpers::TransformOf(*this);
    const Vector3f p = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    return Vector2f(p.x, p.y);
}

void Rigidbody2D::SetPosition(const Vector2f& position)
{
    // NaN would clamp to the far edge of the world; it changes nothing instead.
    if (m_Body == nullptr || std::isnan(position.x) || std::isnan(position.y))
        return;
    m_Body->SetTransform(b2Vec2(Clamp(position.x, -kRigidbodyMaxValue, kRigidbodyMaxValue), Clamp(position.y, -kRigidbodyMaxValue, kRigidbodyMaxValue)),
                         m_Body->GetAngle());
    m_Body->SetAwake(true);
    // Ends a pending MovePosition and restores the saved velocity. The velocity worked out for the
    // old target would otherwise carry the body on from its new place.
    ResetLinearMoveState();
    // Only invalidates. Copying would take m_Movement.currentPosition, which this method has not
    // updated and which still holds an earlier pose.
    ResetInterpolationState(false);
}

float Rigidbody2D::GetRotation() const
{
    if (m_Body != nullptr)
        return m_Body->GetAngle() * kRad2Deg2D;
    Transform* transform = Physics2DHelpers::TransformOf(*this);
    return transform != nullptr ? PhysicsUtility2D::ZAngleFromRot(transform->GetRotation()) * kRad2Deg2D : 0.0f;
}

void Rigidbody2D::SetRotation(float degrees)
{
    if (m_Body == nullptr || std::isnan(degrees))
        return;
    // The limit applies to degrees, before the conversion. Full turns are kept: 720 is stored as
    // about 12.57 radians, not as 0.
    m_Body->SetTransform(m_Body->GetPosition(), Clamp(degrees, -kRigidbodyMaxValue, kRigidbodyMaxValue) * kDeg2Rad2D);
    m_Body->SetAwake(true);
    ResetAngularMoveState();
    ResetInterpolationState(false);
}

// Does not move the body at once: the next step carries it to the target, so it can meet other
// bodies on the way.
void Rigidbody2D::MovePosition(const Vector2f& target)
{
    if (m_Body != nullptr)
        SetLinearMoveState(target);
}

void Rigidbody2D::MoveRotation(float degrees)
{
    if (m_Body != nullptr)
        SetAngularMoveState(degrees * kDeg2Rad2D);
}

// Turns a target into the velocity that covers the distance in one fixed step. From x = 2 to x = 3
// with a step of 0.02 that is 1 / 0.02 = 50 units a second. Both callers' checks matter: m_Body
// must not be null here.
void Rigidbody2D::SetLinearMoveState(const Vector2f& target)
{
    if (!std::isfinite(target.x) || !std::isfinite(target.y))
        return;
    // Saved only by the first call of a move. A second call before the reset would otherwise save
    // the artificial velocity as the real one.
    if (!m_Movement.linearMovePending)
        m_Movement.savedLinearVelocity = Vector2f(m_Body->GetLinearVelocity().x, m_Body->GetLinearVelocity().y);
    const float inverseStep = 1.0f / GetPhysics2DFixedDeltaTime();
    const b2Vec2& p = m_Body->GetPosition();
    m_Body->SetLinearVelocity(b2Vec2((target.x - p.x) * inverseStep, (target.y - p.y) * inverseStep));
    // Drag would shorten the move and leave the body short of its target. ResetLinearMoveState
    // puts it back.
    m_Body->SetLinearDamping(0.0f);
    m_Movement.linearMovePending = true;
}

void Rigidbody2D::SetAngularMoveState(float radians)
{
    if (!std::isfinite(radians))
        return;
    const float difference = radians - m_Body->GetAngle();
    // Wraps the difference to the shorter way round. From 350 to 10 degrees the plain difference
    // is -340, and this gives +20; with a step of 0.02 that becomes 1000 degrees a second.
    const float delta = std::atan2(std::sin(difference), std::cos(difference));
    if (!m_Movement.angularMovePending)
        m_Movement.savedAngularVelocity = m_Body->GetAngularVelocity();
    m_Body->SetAngularVelocity(delta * (1.0f / GetPhysics2DFixedDeltaTime()));
    m_Body->SetAngularDamping(0.0f);
    m_Movement.angularMovePending = true;
}

// Gives back the velocity saved before the move. The flag test matters: with no move pending the
// saved value is stale and would overwrite the real one. Drag comes from the field rather than a
// saved copy, so a SetDrag made during the move takes effect here.
void Rigidbody2D::ResetLinearMoveState()
{
    if (!m_Movement.linearMovePending)
        return;
    m_Movement.linearMovePending = false;
    if (m_Body != nullptr)
    {
        m_Body->SetLinearVelocity(b2Vec2(m_Movement.savedLinearVelocity.x, m_Movement.savedLinearVelocity.y));
        m_Body->SetLinearDamping(m_LinearDrag);
    }
}

// The angular counterpart, with its own flag, so a rotation can be cancelled while a linear move
// goes on.
void Rigidbody2D::ResetAngularMoveState()
{
    if (!m_Movement.angularMovePending)
        return;
    m_Movement.angularMovePending = false;
    if (m_Body != nullptr)
    {
        m_Body->SetAngularVelocity(m_Movement.savedAngularVelocity);
        m_Body->SetAngularDamping(m_AngularDrag);
    }
}

// Makes the pose of the last step the one to blend from, and only then marks the blend as usable.
void Rigidbody2D::SetInterpolationState()
{
    m_Movement.previousPosition = m_Movement.lastStepPosition;
    m_Movement.previousRotation = m_Movement.lastStepRotation;
    m_Movement.interpolationValid = true;
}

// With copyCurrent the older poses also become the current one, so a later blend starts from here
// and not from where the object was before.
void Rigidbody2D::ResetInterpolationState(bool copyCurrent)
{
    m_Movement.interpolationValid = false;
    if (copyCurrent)
    {
        m_Movement.previousPosition = m_Movement.lastStepPosition = m_Movement.currentPosition;
        m_Movement.previousRotation = m_Movement.lastStepRotation = m_Movement.currentRotation;
    }
}

Vector2f Rigidbody2D::GetVelocity() const
{
    if (m_Body == nullptr)
        return Vector2f(0.0f, 0.0f);
    // During a pending move the body's own velocity is the artificial one, so the saved one is
    // reported.
    if (m_Movement.linearMovePending)
        return m_Movement.savedLinearVelocity;
    return Vector2f(m_Body->GetLinearVelocity().x, m_Body->GetLinearVelocity().y);
}

void Rigidbody2D::SetVelocity(const Vector2f& velocity)
{
    if (m_Body == nullptr || !std::isfinite(velocity.x) || !std::isfinite(velocity.y))
        return;
    // Written to the saved value during a move: the move still reaches its target, and the new
    // velocity starts when the move state is reset.
    if (m_Movement.linearMovePending)
        m_Movement.savedLinearVelocity = velocity;
    else
        m_Body->SetLinearVelocity(b2Vec2(velocity.x, velocity.y));
}

float Rigidbody2D::GetAngularVelocity() const
{
    if (m_Body == nullptr)
        return 0.0f;
    // The engine works in radians, callers in degrees: pi radians a second is returned as 180.
    return (m_Movement.angularMovePending ? m_Movement.savedAngularVelocity : m_Body->GetAngularVelocity()) * kRad2Deg2D;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond)
{
    if (m_Body == nullptr || !std::isfinite(degreesPerSecond))
        return;
    if (m_Movement.angularMovePending)
        m_Movement.savedAngularVelocity = degreesPerSecond * kDeg2Rad2D;
    else
        m_Body->SetAngularVelocity(degreesPerSecond * kDeg2Rad2D);
}

// m_Mass is not touched, so switching auto-mass off again finds the mass that was set before.
void Rigidbody2D::SetUseAutoMass(bool autoMass)
{
    m_UseAutoMass = autoMass;
    if (m_Body != nullptr)
        m_Body->ResetMassData();
}

void Rigidbody2D::SetMass(float mass)
{
    if (m_UseAutoMass)
    {
        DebugStringToFile("Mass cannot be set on the rigid-body when it is using auto-mass.", 0, __FILE__, __LINE__,
                          kLogModeWarning, GetInstanceID());
        return;
    }
    // Zero, negative values and NaN all end up as 0.0001.
    m_Mass = Clamp(mass, kMinMass, kRigidbodyMaxValue);
    if (m_Body != nullptr)
        m_Body->ResetMassData();
}

float Rigidbody2D::GetInertia() const
{
    if (m_Body == nullptr)
        return 0.0f;
    return m_ExplicitInertiaSet ? m_ExplicitInertia : m_Body->GetInertia();
}

// Needs a body; without one the value is not even remembered. Once set, GetInertia returns this
// value instead of the engine's.
void Rigidbody2D::SetInertia(float inertia)
{
    if (m_Body == nullptr)
        return;
    m_ExplicitInertia = Clamp(inertia, kMinMass, kRigidbodyMaxValue);
    m_ExplicitInertiaSet = true;
    m_Body->ResetMassData();
}

Vector2f Rigidbody2D::GetCenterOfMass() const
{
    if (m_Body == nullptr)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(m_Body->GetLocalCenter().x, m_Body->GetLocalCenter().y);
}

// The point is in the body's local space. It has no range limit, but a non-finite point is ignored
// and the previous centre stays.
void Rigidbody2D::SetCenterOfMass(const Vector2f& center)
{
    if (m_Body == nullptr || !Physics2DHelpers::IsFiniteVector(center))
        return;
    m_ExplicitCenterOfMass = center;
    m_ExplicitCenterOfMassSet = true;
    m_Body->ResetMassData();
}

Vector2f Rigidbody2D::GetWorldCenterOfMass() const
{
    if (m_Body == nullptr)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(m_Body->GetWorldCenter().x, m_Body->GetWorldCenter().y);
}

void Rigidbody2D::SetDrag(float drag)
{
    m_LinearDrag = Clamp(drag, 0.0f, kRigidbodyMaxValue);
    // During a pending move the damping has to stay 0, so only the field changes;
    // ResetLinearMoveState applies it later.
    if (m_Body != nullptr && !m_Movement.linearMovePending)
        m_Body->SetLinearDamping(m_LinearDrag);
}

void Rigidbody2D::SetAngularDrag(float drag)
{
    m_AngularDrag = Clamp(drag, 0.0f, kRigidbodyMaxValue);
    if (m_Body != nullptr && !m_Movement.angularMovePending)
        m_Body->SetAngularDamping(m_AngularDrag);
}

void Rigidbody2D::SetGravityScale(float scale)
{
    if (std::isnan(scale))
        return;
    m_GravityScale = Clamp(scale, -kRigidbodyMaxValue, kRigidbodyMaxValue);
    // Compares with the body's value, so setting the same scale again does not wake a sleeping
    // body.
    if (m_Body != nullptr && std::fabs(m_Body->GetGravityScale() - m_GravityScale) > 1e-6f)
    {
        m_Body->SetGravityScale(m_GravityScale);
        // A scale of 0 adds no pull, so a sleeping body may stay asleep.
        if (m_GravityScale != 0.0f)
            m_Body->SetAwake(true);
    }
}

void Rigidbody2D::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Body == nullptr)
        return;
    const b2BodyType type = kinematic ? b2_kinematicBody : b2_dynamicBody;
    // AwakeFromLoad calls this with the current value; returning here keeps the fixtures and
    // velocities when the type does not change.
    if (m_Body->GetType() == type)
        return;
    for (Collider2D* collider : AttachedColliders(m_Body))
        collider->RecreateCollider(true, nullptr);
    m_Body->SetType(type);
    if (kinematic)
    {
        // A body that turns kinematic comes to rest. With a move pending the saved velocity is
        // zeroed instead, so the move finishes first and the body stops after it.
        if (m_Movement.linearMovePending)
            m_Movement.savedLinearVelocity = Vector2f(0.0f, 0.0f);
        else
            m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        if (m_Movement.angularMovePending)
            m_Movement.savedAngularVelocity = 0.0f;
        else
            m_Body->SetAngularVelocity(0.0f);
    }
}

void Rigidbody2D::SetInterpolation(int mode)
{
    m_Interpolate = (uint8_t)(mode >= 0 && mode <= 2 ? mode : 0);
    ResetInterpolationState(true);
}

// Mode 2 puts a body to sleep only when Create makes it; here it behaves like 1. Mode 0 also wakes
// the body, which could otherwise remain asleep.
void Rigidbody2D::SetSleepMode(int mode)
{
    m_SleepingMode = (uint8_t)(mode >= 0 && mode <= 2 ? mode : 1);
    if (m_Body == nullptr)
        return;
    m_Body->SetSleepingAllowed(m_SleepingMode != 0);
    if (m_SleepingMode == 0)
        m_Body->SetAwake(true);
}

void Rigidbody2D::SetCollisionDetectionMode(int mode)
{
    m_CollisionDetection = (uint8_t)(mode == 1 ? 1 : 0);
    if (m_Body != nullptr)
        m_Body->SetBullet(m_CollisionDetection == 1);
}

void Rigidbody2D::SetConstraints(int constraints)
{
    // Masked before the comparison, so stray high bits do not cause a rebuild of the freezing
    // joints: 8 counts as 0.
    constraints &= 7;
    if (constraints == m_Constraints)
        return;
    m_Constraints = constraints;
    UpdateConstraints(false);
}

void Rigidbody2D::SetFreezeRotation(bool freeze)
{
    SetConstraints(freeze ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation));
}

// False also when there is no body, so false does not prove that the object is being simulated.
bool Rigidbody2D::IsSleeping() const
{
    return m_Body != nullptr && !m_Body->IsAwake();
}

void Rigidbody2D::SetSleeping(bool sleeping)
{
    if (m_Body != nullptr)
        m_Body->SetAwake(!sleeping);
}

bool Rigidbody2D::GetSimulated() const
{
    return m_Body != nullptr && m_Body->IsActive();
}

void Rigidbody2D::SetSimulated(bool simulated)
{
    // Changing the active state adds or removes the fixtures' broad-phase proxies, which the
    // engine does not allow during a step.
    if (m_Body != nullptr && !m_Body->GetWorld()->IsLocked())
        m_Body->SetActive(simulated);
}

void Rigidbody2D::AddForce(const Vector2f& force, int mode)
{
    if (m_Body == nullptr || m_Body->GetType() != b2_dynamicBody || !std::isfinite(force.x) || !std::isfinite(force.y))
        return;
    // An impulse changes the velocity at once; a force is gathered up and acts over the next step.
    // Both wake the body.
    if (mode == kImpulse)
        m_Body->ApplyLinearImpulse(b2Vec2(force.x, force.y), m_Body->GetWorldCenter(), true);
    else
        m_Body->ApplyForceToCenter(b2Vec2(force.x, force.y), true);
}

// Rotates the vector from the body's frame into the world: at 90 degrees, (1, 0) becomes (0, 1).
// The checks for body type and finite values are left to AddForce.
void Rigidbody2D::AddRelativeForce(const Vector2f& force, int mode)
{
    if (m_Body == nullptr)
        return;
    const b2Vec2 world = m_Body->GetWorldVector(b2Vec2(force.x, force.y));
    AddForce(Vector2f(world.x, world.y), mode);
}

void Rigidbody2D::AddTorque(float torque, int mode)
{
    if (m_Body == nullptr || m_Body->GetType() != b2_dynamicBody || !std::isfinite(torque))
        return;
    if (mode == kImpulse)
        m_Body->ApplyAngularImpulse(torque, true);
    else
        m_Body->ApplyTorque(torque, true);
}

// Away from the centre of mass the force also turns the body: (0, 10) applied 2 units to the right
// of it gives a torque of 20.
void Rigidbody2D::AddForceAtPosition(const Vector2f& force, const Vector2f& position, int mode)
{
    if (m_Body == nullptr || m_Body->GetType() != b2_dynamicBody || !Physics2DHelpers::IsFiniteVector(force) ||
        !Physics2DHelpers::IsFiniteVector(position))
        return;
    if (mode == kImpulse)
        m_Body->ApplyLinearImpulse(b2Vec2(force.x, force.y), b2Vec2(position.x, position.y), true);
    else
        m_Body->ApplyForce(b2Vec2(force.x, force.y), b2Vec2(position.x, position.y), true);
}

namespace
{
Vector2f ToVector(const b2Vec2& v)
{
    return Vector2f(v.x, v.y);
}
b2Vec2 ToEngine(const Vector2f& v)
{
    return b2Vec2(v.x, v.y);
}
} // namespace

// World to local, using both position and angle: with the body unrotated at (5, 0), the point (7,
// 1) gives (2, 1). GetRelativePoint goes the other way.
Vector2f Rigidbody2D::GetPoint(const Vector2f& worldPoint) const
{
    return m_Body != nullptr ? ToVector(m_Body->GetLocalPoint(ToEngine(worldPoint))) : Vector2f(0.0f, 0.0f);
}

Vector2f Rigidbody2D::GetRelativePoint(const Vector2f& localPoint) const
{
    return m_Body != nullptr ? ToVector(m_Body->GetWorldPoint(ToEngine(localPoint))) : Vector2f(0.0f, 0.0f);
}

// World to local for directions: only the angle counts. At 90 degrees, (0, 1) gives (1, 0)
// wherever the body is.
Vector2f Rigidbody2D::GetVector(const Vector2f& worldVector) const
{
    return m_Body != nullptr ? ToVector(m_Body->GetLocalVector(ToEngine(worldVector))) : Vector2f(0.0f, 0.0f);
}

Vector2f Rigidbody2D::GetRelativeVector(const Vector2f& localVector) const
{
    return m_Body != nullptr ? ToVector(m_Body->GetWorldVector(ToEngine(localVector))) : Vector2f(0.0f, 0.0f);
}

// Adds the part due to rotation at that point. It reads the body directly, so during a pending
// move it shows the move's velocity, where GetVelocity shows the saved one.
Vector2f Rigidbody2D::GetPointVelocity(const Vector2f& worldPoint) const
{
    return m_Body != nullptr ? ToVector(m_Body->GetLinearVelocityFromWorldPoint(ToEngine(worldPoint)))
                             : Vector2f(0.0f, 0.0f);
}

Vector2f Rigidbody2D::GetRelativePointVelocity(const Vector2f& localPoint) const
{
    return m_Body != nullptr ? ToVector(m_Body->GetLinearVelocityFromLocalPoint(ToEngine(localPoint)))
                             : Vector2f(0.0f, 0.0f);
}

// Appends to the caller's list and leaves earlier entries alone. The added part is sorted by
// address, so its order can differ from run to run.
void Rigidbody2D::GetAttachedColliders(std::vector<Collider2D*>& colliders) const
{
    std::vector<Collider2D*> found = AttachedColliders(m_Body);
    std::sort(found.begin(), found.end());
    colliders.insert(colliders.end(), found.begin(), found.end());
}

// Works without a body as well: AttachedColliders then gives an empty list and the answer is
// false.
bool Rigidbody2D::IsTouching(const Collider2D* other) const
{
    Physics2DManager* manager = GetPhysicsManager2D();
    if (other == nullptr || manager == nullptr)
        return false;
    for (Collider2D* collider : AttachedColliders(m_Body))
        if (manager->IsTouching(collider, other))
            return true;
    return false;
}

bool Rigidbody2D::IsTouchingLayers(int layerMask) const
{
    Physics2DManager* manager = GetPhysicsManager2D();
    if (manager == nullptr)
        return false;
    for (Collider2D* collider : AttachedColliders(m_Body))
        if (manager->IsTouchingLayers(collider, layerMask))
            return true;
    return false;
}

bool Rigidbody2D::OverlapPoint(const Vector2f& point) const
{
    for (Collider2D* collider : AttachedColliders(m_Body))
        if (collider->OverlapPoint(point))
            return true;
    return false;
}

int Rigidbody2D::Cast(const Vector2f& direction, float distance, QueryHit2D* hits, int capacity) const
{
    Physics2DManager* manager = GetPhysicsManager2D();
    if (hits == nullptr || capacity <= 0 || manager == nullptr)
        return 0;
    std::vector<QueryHit2D> found;
    for (Collider2D* collider : AttachedColliders(m_Body))
    {
        GameObject* go = collider->GetGameObjectPtr();
        // Each collider is cast with the mask of its own object's layer, since child colliders may
        // be on other layers than the body; with no game object it counts as layer 0.
        const int layer = go != nullptr ? (int)go->GetLayer() : 0;
        Physics2DQueries::ColliderCastAll(collider, direction, distance, (int)manager->GetLayerCollisionMask(layer), true,
                                          found);
    }
    // Hits arrive grouped by collider, so they are sorted before being cut to capacity. Fractions
    // 0.7 and 0.2 from one collider and 0.4 from another, with capacity 2, give 0.2 and 0.4. Equal
    // fractions keep the order of the colliders.
    std::stable_sort(found.begin(), found.end(),
                     [](const QueryHit2D& a, const QueryHit2D& b) { return a.fraction < b.fraction; });
    const int count = std::min(capacity, (int)found.size());
    std::copy(found.begin(), found.begin() + count, hits);
    return count;
}

// Leaves out disabled colliders and those used by an effector, but wakes the body in any case.
void Rigidbody2D::RecalculateContacts()
{
    if (m_Body == nullptr)
        return;
    for (Collider2D* collider : AttachedColliders(m_Body))
        if (collider->GetEnabled() && !collider->GetUsedByEffector())
            collider->RecalculateContacts();
    m_Body->SetAwake(true);
}

// Starts at the object itself and climbs the parents, so the nearest active body wins. Inactive
// ones are passed over, as is ignore, which lets a caller look past a body that is about to go.
Rigidbody2D* Rigidbody2D::FindRigidbody(const GameObject* gameObject, const Rigidbody2D* ignore)
{
    Transform* transform = gameObject != nullptr ? static_cast<Transform*>(gameObject->QueryComponentTransform()) : nullptr;
    for (; transform != nullptr; transform = transform->GetParent())
    {
        GameObject* go = transform->GetGameObjectPtr();
        Rigidbody2D* rigidbody = go != nullptr ? static_cast<Rigidbody2D*>(go->QueryComponentExactTypeImplementation(
                                                     Rigidbody2D::GetClassIDStatic()))
                                               : nullptr;
        if (rigidbody != nullptr && rigidbody != ignore && rigidbody->IsActive())
            return rigidbody;
    }
    return nullptr;
}

// Unlike Cleanup this makes no engine call: it only drops the pointers, so destroying the body and
// its freezing joints is not done here.
void Rigidbody2D::ForgetBody()
{
    m_Body = nullptr;
    m_FreezeJoints[0] = m_FreezeJoints[1] = nullptr;
    if (Physics2DManager* manager = GetPhysicsManager2D())
        manager->RemoveRigidbodyUpdates(this);
}

// Puts the body at the origin, unrotated and at rest, then rebuilds the joints for that pose. The
// transform is not written.
void Rigidbody2D::CorrectBodyState()
{
    if (m_Body == nullptr)
        return;
    m_Body->SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
    m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    m_Body->SetAngularVelocity(0.0f);
    RecreateJoints();
}

// Brings a transform change into the body. As used below, bit 0x1 means the position changed, 0x2
// the rotation, and 0x20 asks for a move through velocity instead of a teleport.
void Rigidbody2D::TransformChanged(int flags)
{
    if (m_Body == nullptr)
        return;
    Physics2DManager* manager = GetPhysicsManager2D();
    const bool messagesEnabled = manager == nullptr || manager->GetTransformMessageEnabled();
    // While transform messages are off, a change during m_Movement.writingTransform, or on an
    // awake dynamic body, is dropped; acting on it would teleport the body and cancel its moves
    // and interpolation.
    if (!messagesEnabled &&
        (m_Movement.writingTransform || (m_Body->GetType() == b2_dynamicBody && m_Body->IsAwake())))
        return;
    if ((flags & 0x40) != 0 && manager != nullptr)
        manager->AddRigidbodyUpdates(this);
    Transform* transform = Physics2DHelpers::TransformOf(*this);
    if (transform == nullptr)
        return;
    const bool physicalMove = (flags & 0x20) != 0;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    bool restart = false;
    if ((flags & 0x1) != 0)
    {
        // With valid interpolation the position has to differ from the last known one by more than
        // 0.0001 on an axis to count as a real move; smaller differences do not restart anything.
        // In the other modes any position change counts.
        if (m_Movement.interpolationValid && m_Interpolate == kInterpolate)
            restart = std::fabs(position.x - m_Movement.currentPosition.x) > 0.0001f ||
                      std::fabs(position.y - m_Movement.currentPosition.y) > 0.0001f;
        else
            restart = true;
    }
    if ((flags & 0x3) == 0)
    {
        if (!physicalMove && (flags & 0x8) != 0)
            RecreateJoints();
        return;
    }
    // Stored before ResetInterpolationState(true) below, which copies these two into the older
    // poses.
    m_Movement.currentPosition = position;
    m_Movement.currentRotation = rotation;
    // A part that did not change is taken from the body, so turning an interpolated object does
    // not also pull the body to the transform's blended position.
    const b2Vec2 target = (flags & 0x1) != 0 ? b2Vec2(position.x, position.y) : m_Body->GetPosition();
    const float angle = (flags & 0x2) != 0 ? PhysicsUtility2D::ZAngleFromRot(rotation) : m_Body->GetAngle();
    if (restart || (flags & 0x2) != 0)
    {
        if (physicalMove)
        {
            MovePosition(Vector2f(target.x, target.y));
            // MoveRotation takes degrees and ZAngleFromRot gives radians, hence the conversion.
            MoveRotation(angle * kRad2Deg2D);
        }
        else if (!m_Body->GetWorld()->IsLocked() && std::isfinite(target.x) && std::isfinite(target.y) &&
                 std::isfinite(angle))
        {
            m_Body->SetTransform(target, angle);
            // After a jump the contacts belong to the old place and the freezing joints are
            // anchored there, so both are brought up to date.
            RecalculateContacts();
            UpdateConstraints(false);
        }
    }
    if (!physicalMove && messagesEnabled)
    {
        if (restart)
            ResetInterpolationState(true);
        // A teleport overrides a pending move of the same kind only: a new position leaves a
        // pending rotation running, and the other way round.
        if ((flags & 0x1) != 0)
            ResetLinearMoveState();
        if ((flags & 0x2) != 0)
            ResetAngularMoveState();
    }
    if (!physicalMove)
        RecreateJoints();
}

void Rigidbody2D::ApplyRootMotionBuiltin(RootMotionData* data)
{
    // didApply is set at the end of this method, so the same data is not applied a second time.
    if (m_Body == nullptr || data == nullptr || data->didApply)
        return;
    // A kinematic body ignores forces, so it is placed directly: the position moves by the delta
    // and the angle is set to the target.
    if (m_Body->GetType() == b2_kinematicBody)
    {
        const b2Vec2 p = m_Body->GetPosition();
        m_Body->SetTransform(b2Vec2(p.x + data->deltaPosition.x, p.y + data->deltaPosition.y),
                             PhysicsUtility2D::ZAngleFromRot(data->targetRotation));
    }
    else
    {
        Transform* transform = Physics2DHelpers::TransformOf(*this);
        const Quaternionf q = transform != nullptr ? transform->GetRotation() : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        // The blend works in the object's own frame, so that its y axis is the vertical one even
        // when the object is turned; the result is rotated back further down.
        const Quaternionf inverse = Inverse(q);
        const b2Vec2& v = m_Body->GetLinearVelocity();
        const Vector3f current = RotateVectorByQuat(inverse, Vector3f(v.x, v.y, 0.0f));
        // A frame without time moves nothing: no infinite velocity from a zero delta.
        const float delta = GetPhysics2DDeltaTime();
        const float inverseDelta = delta > 0.0f ? 1.0f / delta : 0.0f;
        Vector3f root = RotateVectorByQuat(inverse, data->deltaPosition * inverseDelta);
        const float w = data->gravityWeight;
        // Weight 1 keeps the body's own vertical velocity and 0 takes the animation's. With weight
        // 0.25, animation 4 and body -2, the result is 0.75 * 4 - 0.25 * 2 = 2.5.
        root.y = (1.0f - w) * root.y + w * current.y;
        if (m_GravityScale > 0.0f && m_Body->GetWorld() != nullptr)
        {
            const b2Vec2 g = m_Body->GetWorld()->GetGravity();
            // The force points against gravity in proportion to 1 - w. With w = 0, scale 1, mass 2
            // and gravity -9.81 it is 19.62 upwards; with w = 1 it is zero.
            const float k = -(1.0f - w) * m_GravityScale * m_Mass;
            AddForce(Vector2f(k * g.x, k * g.y), kForce);
        }
        const Vector3f world = RotateVectorByQuat(q, root);
        if (std::isfinite(world.x) && std::isfinite(world.y))
            m_Body->SetLinearVelocity(b2Vec2(world.x, world.y));
        MoveRotation(PhysicsUtility2D::ZAngleFromRot(data->targetRotation) * kRad2Deg2D);
    }
    m_Body->SetAwake(true);
    data->didApply = true;
}

void Rigidbody2D::InitializeClass()
{
    // Registered under this class's ID, which is what the casts in the handlers rely on. The last
    // argument names the kind of data sent and has to agree with how the handler reads it, here
    // GetInt.
    GameObject::RegisterMessageHandler(kClassID, kTransformChanged, &RigidbodyTransformChangedHandler, kMessageParameterInt);
    GameObject::RegisterMessageHandler(kClassID, kLayerChanged, &RigidbodyLayerChangedHandler, 0);
    GameObject::RegisterMessageHandler(kClassID, kAnimatorMoveBuiltin, &AnimatorMoveHandler, 100006);
}

void RegisterClass_Rigidbody2D()
{
    RegisterInitializeClassCallback(Rigidbody2D::GetClassIDStatic(), &Rigidbody2D::RegisterClass,
                                    &Rigidbody2D::InitializeClass, nullptr, nullptr);
}
