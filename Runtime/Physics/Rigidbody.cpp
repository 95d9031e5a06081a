/*
 * Keeps a physics actor in step with a game object's body component. Loading and activation build
 * the actor in or out of the scene, and the setters store a value in the component and pass it on
 * to the actor when there is one. Transform messages push poses into the actor, while forces,
 * velocities and sweeps act on the actor directly. Moving between in-scene and out-of-scene
 * replaces the actor, so its settings and velocities have to be carried across. Mass, inertia,
 * centre of mass and axis locks depend on each other and meet in UpdateMassDistribution, which
 * ends by locking the frozen axes again.
 */
#include "Runtime/Physics/Rigidbody.h"

#include "Runtime/Physics/PhysicsConversions.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/VectorSerializeTraits.h"

IMPLEMENT_OBJECT_SERIALIZE(Rigidbody)

namespace
{

// The kit's mode for an engine force mode.
physx::PxForceMode KitMode(int mode)
{
    // Engine modes start at 1, so mode 1 reads entry 0 (impulse), mode 2 a velocity change and
    // mode 5 an acceleration. Modes 3 and 4 are both plain forces, and so is any value outside 1
    // to 5, including 0.
    static const physx::PxForceMode table[5] = {physx::eIMPULSE, physx::eVELOCITY_CHANGE, physx::eFORCE, physx::eFORCE, physx::eACCELERATION};
    return mode >= 1 && mode <= 5 ? table[mode - 1] : physx::eFORCE;
}

// The message's integer is the set of change flags that TransformChanged tests bit by bit.
void OnBodyTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<Rigidbody*>(receiver)->TransformChanged(data.GetInt());
}

void OnRootMotion(Object* receiver, int, MessageData& data)
{
    static_cast<Rigidbody*>(receiver)->ApplyRootMotionBuiltin(static_cast<RootMotionData*>(data.GetPointer()));
}

// Returns a copy of the colliders behind the actor's shapes, so callers can clean up or rebuild
// shapes while walking it. Shapes with no user data are skipped. Duplicates are not removed: a
// collider named by two shapes is listed twice.
std::vector<Collider*> CollidersOf(physx::PxRigidActor* actor)
{
    std::vector<physx::PxShape*> shapes(actor->getNbShapes());
    actor->getShapes(shapes.data(), physx::PxU32(shapes.size()));
    std::vector<Collider*> colliders;
    for (physx::PxShape* s : shapes)
        if (s->userData != nullptr)
            colliders.push_back(static_cast<Collider*>(s->userData));
    return colliders;
}

void BroadcastRecreateColliders(Transform& transform)
{
    MessageData data;
    transform.BroadcastMessageAny(kForceRecreateCollider, data);
}
} // namespace

// No actor exists yet; Create makes it later. The two applied fields start equal to the wanted
// ones, because there are no shapes that could be out of date.
Rigidbody::Rigidbody(MemLabelIdentifier label, ObjectCreationMode mode)
    : Ostra::Component(label, mode), m_Actor(nullptr), m_Mass(1), m_Drag(0), m_AngularDrag(0.05f), m_InScene(false), m_AutoInertiaTensor(true),
      m_AutoCenterOfMass(true), m_UseGravity(true), m_IsKinematic(false), m_Constraints(0), m_CollisionDetection(0),
      m_AppliedCollisionDetection(0), m_DetectCollisions(true), m_AppliedDetectCollisions(true), m_Interpolate(0), m_KinematicTargetPending(0),
      m_InterpolationInfo(nullptr)
{
}

Rigidbody::~Rigidbody()
{
    // Nothing is recreated here, since the colliders would be handed a body that is going away.
    CleanupInternal(false);
}

template<class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    // The fields just before are bytes, so the stream is brought back to its alignment before the
    // constraints that follow.
    transfer.Align();
    // Version 1 data holds a single flag for rotation. True becomes the full rotation mask and
    // false becomes no constraint, so old data comes out in the present form.
    if (transfer.IsOldVersion(1))
    {
        bool freeze = false;
        transfer.Transfer(freeze, "m_FreezeRotation");
        m_Constraints = freeze ? kFreezeRotation : 0;
    }
    else
        transfer.Transfer(m_Constraints, "m_Constraints");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}

void Rigidbody::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kTransformChanged, &OnBodyTransformChanged, kMessageParameterInt);
    GameObject::RegisterMessageHandler(kClassID, kAnimatorMoveBuiltin, &OnRootMotion, kMessageParameterAnimatorMoveBuiltin);
}

Transform& Rigidbody::GetTransform() const
{
    return *static_cast<Transform*>(GetGameObjectPtr()->QueryComponentTransform());
}

void Rigidbody::CheckConsistency()
{
    Super::CheckConsistency();
    // NaN and tiny masses alike become the smallest mass the kit takes.
    if (!(m_Mass >= 1e-7f))
        m_Mass = 1e-7f;
    // NaN has been replaced by now, so this catches large masses and infinity.
    if (!(m_Mass <= 1e9f))
        m_Mass = 1e9f;
    if (!std::isfinite(m_Drag) || m_Drag < 0)
        m_Drag = 0;
    if (!std::isfinite(m_AngularDrag) || m_AngularDrag < 0)
        m_AngularDrag = 0.05f;
    if (m_Interpolate > 2)
        m_Interpolate = 0;
    if (m_CollisionDetection < 0 || m_CollisionDetection > 2)
        m_CollisionDetection = 0;
    // Keeps bits 1 to 6 and drops the rest, so 0x81 becomes 0. It also keeps a loaded value from
    // being -1, which the code below uses as a marker for "apply again".
    m_Constraints &= 0x7E;
}

// With an actor the defaults go through the setters, so the actor changes along with the fields.
// Without one the fields are written directly, and the applied copies are set with them so that
// later comparisons start out equal.
void Rigidbody::Reset()
{
    Super::Reset();
    if (m_Actor != nullptr)
    {
        SetMass(1);
        SetAngularDrag(0.05f);
        SetDrag(0);
        SetConstraints(0);
        SetIsKinematic(false);
        SetUseGravity(true);
        SetCollisionDetectionMode(0);
    }
    else
    {
        m_Mass = 1;
        m_Drag = 0;
        m_AngularDrag = 0.05f;
        m_Constraints = 0;
        m_IsKinematic = false;
        m_UseGravity = true;
        m_CollisionDetection = m_AppliedCollisionDetection = 0;
        m_DetectCollisions = m_AppliedDetectCollisions = true;
    }
    m_Interpolate = 0;
}

// Pushes the stored settings into an actor that may not have them yet. SetIsKinematic compares
// with the actor's own flag and so notices a new actor by itself. The collision mode and the
// constraints are compared with stored values and would return early, hence the detour through -1.
void Rigidbody::ApplySettings()
{
    SetIsKinematic(m_IsKinematic);
    SetMass(m_Mass);
    SetDrag(m_Drag);
    SetAngularDrag(m_AngularDrag);
    SetUseGravity(m_UseGravity);
    // The applied value is made one that no valid mode equals, so the call goes through and
    // rebuilds the shapes.
    int mode = m_CollisionDetection;
    m_AppliedCollisionDetection = -1;
    SetCollisionDetectionMode(mode);
    // The value is copied first because the marker overwrites it. SetConstraints knows -1 and does
    // not take it for a release of all axes.
    const int constraints = m_Constraints;
    m_Constraints = -1;
    SetConstraints(constraints);
}

// Makes an actor inside or outside the scene. An actor that is already on the wanted side is kept;
// otherwise a new one takes its place. If the kit cannot make one, the old actor stays untouched,
// because it is torn down after the new one exists. The pose is not set here: AwakeFromLoad does
// that for active objects.
void Rigidbody::Create(bool addToScene)
{
    physx::PxPhysics* sdk = GetDynamicsSDK();
    physx::PxScene* scene = GetDynamicsScene();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (sdk == nullptr || scene == nullptr)
        return;
    if (m_Actor != nullptr && m_InScene == addToScene)
        return;
    physx::PxRigidDynamic* actor = sdk->createRigidDynamic(physx::PxTransform());
    if (actor == nullptr)
        return;
    // Without a manager the counts are 6 and 1 and the sleep threshold is 0.005.
    actor->setSolverIterationCounts(physx::PxU32(manager != nullptr ? manager->GetDefaultSolverIterations() : 6),
                                    physx::PxU32(manager != nullptr ? manager->GetDefaultSolverVelocityIterations() : 1));
    actor->setSleepThreshold(manager != nullptr ? manager->GetSleepThreshold() : 0.005f);
    // The back pointer leads from the kit's actor to this component.
    actor->userData = this;
    if (m_Actor != nullptr)
    {
        // The velocities are read before the cleanup, which releases the old actor. They are
        // written back without waking, since the new actor is not yet in a scene and the kit
        // allows waking only there.
        const physx::PxVec3 v = m_Actor->getLinearVelocity(), w = m_Actor->getAngularVelocity();
        CleanupInternal(true);
        m_InScene = addToScene;
        m_Actor = actor;
        m_Actor->setLinearVelocity(v, false);
        m_Actor->setAngularVelocity(w, false);
        ApplySettings();
    }
    else
    {
        // A first actor has no velocity to keep, so the basic values are copied straight from the
        // fields. The unit inertia tensor stands until UpdateMassDistribution derives one from the
        // shapes.
        m_Actor = actor;
        m_InScene = addToScene;
        m_Actor->setMassSpaceInertiaTensor(physx::PxVec3(1, 1, 1));
        m_Actor->setMass(m_Mass);
        m_Actor->setLinearDamping(m_Drag);
        m_Actor->setAngularDamping(m_AngularDrag);
        m_Actor->setActorFlag(physx::eDISABLE_GRAVITY, !m_UseGravity);
        m_Actor->setRigidBodyFlag(physx::eKINEMATIC, m_IsKinematic);
    }
    if (addToScene)
    {
        // The actor joins the scene before the message flags are passed on, because resetting the
        // filtering needs an actor that is in a scene.
        scene->addActor(*m_Actor);
        if (GameObject* go = GetGameObjectPtr())
            SupportedMessagesDidChange(go->GetSupportedMessages());
    }
    UpdateInterpolationNode();
}

// Takes the actor down and leaves the component without one. The colliders are listed first,
// because the shapes that lead to them go with the actor. They are cleaned up while the actor
// still exists, and only then is it taken out of the scene and released.
void Rigidbody::CleanupInternal(bool recreateColliders)
{
    if (m_Actor != nullptr)
    {
        std::vector<Collider*> colliders = CollidersOf(m_Actor);
        // The wheels go with the actor and come back with the colliders.
        if (m_Vehicle != nullptr)
            for (physx::PxU32 w = 0; w < m_Vehicle->getNbWheels(); ++w)
                if (Collider* wheel = static_cast<Collider*>(m_Vehicle->mWheelsDynData.getUserData(w)))
                    colliders.push_back(wheel);
        for (Collider* c : colliders)
            c->Cleanup();
        // The second argument wakes bodies that were touching this one, so that something resting
        // on it does not stay asleep in mid-air.
        if (m_InScene && GetDynamicsScene() != nullptr)
            GetDynamicsScene()->removeActor(*m_Actor, true);
        m_Actor->release();
        m_Actor = nullptr;
        m_InScene = false;
        // The colliders are rebuilt after m_Actor has become null and are handed this body. Create
        // assigns the new actor after this returns.
        if (recreateColliders)
            for (Collider* c : colliders)
                c->RecreateCollider(this);
        // No shapes are left that were built with older values, so the applied copies catch up
        // with the wanted ones.
        m_AppliedCollisionDetection = m_CollisionDetection;
        m_AppliedDetectCollisions = m_DetectCollisions;
    }
    // This part also runs without an actor, so a body that never got one is still taken off the
    // manager's lists. With m_InScene false the interpolation node is deleted.
    UpdateInterpolationNode();
    if (PhysicsManager* m = GetPhysicsManagerPtr())
        m->RemoveBody(*this);
    m_SortedDepth = -1;
}

void Rigidbody::MainThreadCleanup()
{
    // The destructor repeats this call; by then it finds no actor and just repeats the removal
    // from the lists.
    CleanupInternal(false);
    Super::MainThreadCleanup();
}

// Brings the actor in line with the loaded fields. The order matters: the actor must exist before
// settings can reach it, the settings come before the pose because applying constraints can move
// the actor, and sorting comes last because it depends on m_InScene. An inactive object gets an
// actor too, but outside the scene.
void Rigidbody::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    const bool active = IsActive();
    Create(active);
    if (m_Actor == nullptr)
        return;
    if ((mode & 0x1) == 0)
        ApplySettings();
    else
    {
        // When the full set of settings is not applied, the constraints still are, as they depend
        // on the Transform and the mass as well as on their own value.
        const int constraints = m_Constraints;
        m_Constraints = -1;
        SetConstraints(constraints);
    }
    UpdateInterpolationNode();
    if (active)
        FetchPoseFromTransform();
    // A pending target has meaning for a kinematic body only, so a mark left from a kinematic past
    // is cleared.
    if (!m_IsKinematic)
        m_KinematicTargetPending = 0;
    if ((mode & 0x8) != 0 && GetGameObjectPtr() != nullptr)
        BroadcastRecreateColliders(GetTransform());
    UpdateSortedBody();
}

// The trigger cache is dealt with first, while the body still has the actor it was entered with.
// Create(false) then swaps that actor for one outside the scene, keeping its velocities for a
// later activation. Operation 2 skips the swap, so no replacement is built, and the removal from
// the manager below covers that path.
void Rigidbody::Deactivate(DeactivateOperation operation)
{
    if (PhysicsManager* m = GetPhysicsManagerPtr())
        m->RemoveFromTriggerEnterCacheIfRequired(this);
    if (operation != 2)
        Create(false);
    if (PhysicsManager* m = GetPhysicsManagerPtr())
        m->RemoveBody(*this);
    Super::Deactivate(operation);
}

void Rigidbody::SupportedMessagesDidChange(int32_t supportedMessages)
{
    if (m_Actor == nullptr)
        return;
    if ((supportedMessages & kHasOnTriggerStay) != 0)
        if (PhysicsManager* m = GetPhysicsManagerPtr())
            m->AddToTriggerStayStatesIfRequired(this);
    const uint32_t events = RequestedContactEvents(supportedMessages);
    std::vector<physx::PxShape*> shapes(m_Actor->getNbShapes());
    m_Actor->getShapes(shapes.data(), physx::PxU32(shapes.size()));
    for (physx::PxShape* s : shapes)
    {
        physx::PxFilterData d = s->getSimulationFilterData();
        // The low 8 bits of the word are kept and the events go above them: with word0 0x305 and
        // events 0x2 the result is 0x05 | 0x200 = 0x205. Events therefore have 24 bits of room.
        d.word0 = (d.word0 & 0xFF) | (events << 8);
        s->setSimulationFilterData(d);
    }
    // New filter data does not affect pairs the kit has already filtered, so the filtering of this
    // actor is started over.
    if (GetDynamicsScene() != nullptr && m_InScene)
        GetDynamicsScene()->resetFiltering(*m_Actor);
}

void Rigidbody::SetMass(float mass)
{
    m_Mass = std::max(1e-7f, std::min(1e9f, mass));
    // The clamp alone would turn NaN into 1e9, as both comparisons with it are false. This makes
    // it the smallest mass, as CheckConsistency does.
    if (std::isnan(mass))
        m_Mass = 1e-7f;
    if (m_Actor == nullptr)
        return;
    // A tensor derived from the shapes scales with the mass and is computed again. One set by hand
    // is left as it is and only the mass changes.
    if (m_AutoInertiaTensor)
        UpdateMassDistribution();
    else
        m_Actor->setMass(m_Mass);
    // The wheels share the new mass out again.
    if (m_Vehicle != nullptr)
        WheelCollider::UpdateVehicleSpringCMOffsetsAndMasses(*this, *m_Vehicle, GetMass());
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor != nullptr)
        m_Actor->setLinearDamping(drag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        m_Actor->setAngularDamping(drag);
}

void Rigidbody::SetUseGravity(bool use)
{
    if (m_Actor != nullptr)
    {
        // A sleeping body is not simulated, so without waking it would hang in place after gravity
        // is switched on.
        if (use)
            WakeUp();
        m_Actor->setActorFlag(physx::eDISABLE_GRAVITY, !use);
    }
    m_UseGravity = use;
}

// The field is written first because WakeUp and UpdateMassDistribution read it. The early return
// goes by the actor's flag, not the field, so a fresh actor is updated even when the field already
// holds the value.
void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Actor == nullptr || ((m_Actor->getRigidBodyFlags() & physx::eKINEMATIC) != 0) == kinematic)
        return;
    m_Actor->setRigidBodyFlag(physx::eKINEMATIC, kinematic);
    UpdateInterpolationNode();
    // While a body is kinematic its tensor is not rebuilt, so the constraints are applied afresh
    // on every real change of state to get the tensor and the locked axes right.
    const int constraints = m_Constraints;
    m_Constraints = -1;
    SetConstraints(constraints);
    UpdateMassDistribution();
    m_IsKinematic = (m_Actor->getRigidBodyFlags() & physx::eKINEMATIC) != 0;
    m_KinematicTargetPending = 0;
    if (!m_IsKinematic)
        WakeUp();
}

void Rigidbody::SetConstraints(int constraints)
{
    if (constraints == m_Constraints)
        return;
    // Wakes the body when an axis is released, since it may now fall or turn. Going from 0x70 to
    // 0x50 leaves 0x70 & ~0x50 = 0x20 and wakes it; going from 0x10 to 0x30 leaves 0 and does not.
    // The marker -1 has all bits set and would look like a release, so it is excluded.
    if (m_Constraints != -1 && (m_Constraints & ~constraints) != 0)
        WakeUp();
    // Stored before the update, which rebuilds the tensor and then locks the axes named by this
    // field.
    m_Constraints = constraints;
    UpdateMassDistribution();
}

void Rigidbody::SetFreezeRotation(bool freeze)
{
    SetConstraints(freeze ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation));
}

void Rigidbody::RecreateShapesOfActor()
{
    if (m_Actor == nullptr)
        return;
    for (Collider* c : CollidersOf(m_Actor))
        c->ReCreate();
}

void Rigidbody::SetCollisionDetectionMode(int mode)
{
    // The comparison is with the mode the shapes were built with. Loading can change
    // m_CollisionDetection without touching the shapes, and comparing with that would miss the
    // difference.
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = m_AppliedCollisionDetection = mode;
    RecreateShapesOfActor();
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    if (detect == m_AppliedDetectCollisions)
        return;
    m_DetectCollisions = m_AppliedDetectCollisions = detect;
    RecreateShapesOfActor();
}

void Rigidbody::SetInterpolation(int interpolation)
{
    m_Interpolate = uint8_t(interpolation);
    UpdateInterpolationNode();
}

int Rigidbody::GetSolverIterations() const
{
    physx::PxU32 p = 6, v = 1;
    if (m_Actor != nullptr)
        m_Actor->getSolverIterationCounts(p, v);
    return int(p);
}

void Rigidbody::SetSolverIterations(int count)
{
    if (m_Actor == nullptr)
        return;
    physx::PxU32 p, v;
    m_Actor->getSolverIterationCounts(p, v);
    // The kit takes both counts in one call, so the velocity count is read and passed back
    // unchanged. The position count is held to 1 through 255.
    m_Actor->setSolverIterationCounts(physx::PxU32(std::max(1, std::min(255, count))), v);
}

Vector3f Rigidbody::GetPosition() const
{
    return m_Actor != nullptr ? ToVector(m_Actor->getGlobalPose().p) : Vector3f(0, 0, 0);
}

Quaternionf Rigidbody::GetRotation() const
{
    return m_Actor != nullptr ? ToQuat(m_Actor->getGlobalPose().q) : Quaternionf(0, 0, 0, 1);
}

// Places the body at once and keeps its rotation. A kinematic body gets the same pose as its
// target, so the two agree and nothing is pending. For a dynamic body interpolation is disabled,
// so the jump is not smoothed into a slide.
void Rigidbody::SetPosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    physx::PxTransform pose = m_Actor->getGlobalPose();
    pose.p = ToPx(position);
    if (m_IsKinematic)
    {
        UpdateKinematicTarget(pose);
        m_KinematicTargetPending = 0;
    }
    else if (m_InterpolationInfo != nullptr)
        m_InterpolationInfo->disabled = 1;
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    // A quaternion that is not finite or not close to unit length is reported and the pose stays
    // as it was.
    if (!ToPx(rotation).isSane())
    {
        PhysicsError("Rotation quaternions must be unit length.", GetInstanceID());
        return;
    }
    physx::PxTransform pose = m_Actor->getGlobalPose();
    pose.q = ToPx(rotation);
    if (m_IsKinematic)
    {
        UpdateKinematicTarget(pose);
        m_KinematicTargetPending = 0;
    }
    else if (m_InterpolationInfo != nullptr)
        m_InterpolationInfo->disabled = 1;
    m_Actor->setGlobalPose(pose, true);
}

// For a kinematic body this sets just the target, so it travels there during the next step and
// pushes what it meets, unlike SetPosition. A dynamic body is placed directly, and its
// interpolation is left on.
void Rigidbody::MovePosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    physx::PxTransform pose = m_Actor->getGlobalPose();
    pose.p = ToPx(position);
    if (m_IsKinematic)
    {
        physx::PxTransform target;
        // A target set earlier, for example by MoveRotation before the same step, keeps its
        // rotation. Taking the current rotation instead would undo that call.
        if (m_Actor->getKinematicTarget(target))
            pose.q = target.q;
        UpdateKinematicTarget(pose);
        m_KinematicTargetPending = 0;
    }
    else
        m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    if (!ToPx(rotation).isSane())
    {
        PhysicsError("Rotation quaternions must be unit length.", GetInstanceID());
        return;
    }
    physx::PxTransform pose = m_Actor->getGlobalPose();
    pose.q = ToPx(rotation);
    if (m_IsKinematic)
    {
        physx::PxTransform target;
        // The mirror of MovePosition: the position of a waiting target is kept, so the two calls
        // combine in either order.
        if (m_Actor->getKinematicTarget(target))
            pose.p = target.p;
        UpdateKinematicTarget(pose);
        m_KinematicTargetPending = 0;
    }
    else
        m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::UpdateKinematicTarget(const physx::PxTransform& pose)
{
    // The kit accepts a target only for an actor in a scene. It must also be kinematic, which the
    // callers check first.
    if (m_InScene && m_Actor != nullptr)
        m_Actor->setKinematicTarget(pose);
}

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor != nullptr ? ToVector(m_Actor->getLinearVelocity()) : Vector3f(0, 0, 0);
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    // Frozen axes are cleared so that a caller cannot push the body along them: with X frozen, (3,
    // 2, 1) becomes (0, 2, 1).
    Vector3f v = velocity;
    if (m_Constraints & kFreezePositionX)
        v.x = 0;
    if (m_Constraints & kFreezePositionY)
        v.y = 0;
    if (m_Constraints & kFreezePositionZ)
        v.z = 0;
    m_Actor->setLinearVelocity(ToPx(v), true);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? ToVector(m_Actor->getAngularVelocity()) : Vector3f(0, 0, 0);
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    Vector3f w = velocity;
    if (m_Constraints & kFreezeRotationX)
        w.x = 0;
    if (m_Constraints & kFreezeRotationY)
        w.y = 0;
    if (m_Constraints & kFreezeRotationZ)
        w.z = 0;
    m_Actor->setAngularVelocity(ToPx(w), true);
}

Vector3f Rigidbody::GetCenterOfMass() const
{
    return m_Actor != nullptr ? ToVector(m_Actor->getCMassLocalPose().p) : Vector3f(0, 0, 0);
}

bool Rigidbody::IsSleeping() const
{
    return m_Actor == nullptr || m_Actor->isSleeping();
}

void Rigidbody::WakeUp()
{
    // The kit forbids waking a kinematic actor or one outside a scene, so both are filtered out
    // here and callers need not ask.
    if (m_Actor != nullptr && !m_IsKinematic && m_InScene)
        m_Actor->wakeUp();
}

void Rigidbody::Sleep()
{
    if (m_Actor != nullptr)
        m_Actor->putToSleep();
}

void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    // A zero force returns early, as adding it would wake a sleeping body for nothing.
    if (!m_InScene || m_Actor == nullptr || (force.x == 0 && force.y == 0 && force.z == 0) || m_IsKinematic)
        return;
    physx::PxForceMode kit = KitMode(mode);
    Vector3f f = force;
    if (kit == physx::eVELOCITY_CHANGE)
    {
        // Mass-independent modes are turned into their mass-based partners. A velocity change of 5
        // on a body of mass 2 becomes an impulse of 10, which again gives a speed change of 5.
        f = force * m_Mass;
        kit = physx::eIMPULSE;
    }
    else if (kit == physx::eACCELERATION)
    {
        f = force * m_Mass;
        kit = physx::eFORCE;
    }
    m_Actor->addForce(ToPx(f), kit, true);
}

void Rigidbody::AddRelativeForce(const Vector3f& force, int mode)
{
    if (m_Actor == nullptr)
        return;
    // The force is given in the body's own axes and turned into world axes, which AddForce
    // expects.
    AddForce(RotateVectorByQuat(GetRotation(), force), mode);
}

void Rigidbody::AddTorque(const Vector3f& torque, int mode)
{
    if (!m_InScene || m_Actor == nullptr || (torque.x == 0 && torque.y == 0 && torque.z == 0) || m_IsKinematic)
        return;
    // The mode goes to the kit unchanged. Scaling by mass as in AddForce would be wrong for
    // turning, which depends on the inertia tensor.
    m_Actor->addTorque(ToPx(torque), KitMode(mode), true);
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, int mode)
{
    if (m_Actor == nullptr)
        return;
    AddTorque(RotateVectorByQuat(GetRotation(), torque), mode);
}

// Recomputes mass, tensor and centre of mass from the shapes, leaving alone whichever of the last
// two was set by hand. It has to run after a change of mass, constraints or automatic flags. A
// kinematic body takes just the mass, as forces do not move it.
void Rigidbody::UpdateMassDistribution()
{
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        m_Actor->setMass(m_Mass);
        return;
    }
    if (!m_AutoInertiaTensor && !m_AutoCenterOfMass)
        return;
    std::vector<physx::PxShape*> shapes(m_Actor->getNbShapes());
    m_Actor->getShapes(shapes.data(), physx::PxU32(shapes.size()));
    // One shape that is not a trigger is enough. Triggers have no part in the simulation, so the
    // kit cannot derive mass properties from them.
    bool solid = false;
    for (physx::PxShape* s : shapes)
        solid = solid || (s->getFlags() & physx::eTRIGGER_SHAPE) == 0;
    if (solid)
    {
        // The old centre and tensor are read first because the next call overwrites them. A centre
        // set by hand is passed in and used for the computation; with null the kit finds the
        // centre from the shapes. A tensor set by hand is put back afterwards.
        const physx::PxTransform pose = m_Actor->getCMassLocalPose();
        const physx::PxVec3 inertia = m_Actor->getMassSpaceInertiaTensor();
        m_Actor->setMassAndUpdateInertia(m_Mass, m_AutoCenterOfMass ? nullptr : &pose.p);
        if (!m_AutoInertiaTensor)
            m_Actor->setMassSpaceInertiaTensor(inertia);
    }
    else
    {
        if (m_AutoCenterOfMass)
        {
            physx::PxTransform pose = m_Actor->getCMassLocalPose();
            pose.p = physx::PxVec3();
            m_Actor->setCMassLocalPose(pose);
        }
        if (m_AutoInertiaTensor)
        {
            m_Actor->setMass(m_Mass);
            m_Actor->setMassSpaceInertiaTensor(physx::PxVec3(1, 1, 1));
        }
    }
    // Rebuilding the tensor has filled in the axes that were locked by a zero, so they are locked
    // again.
    if (m_Constraints > 0)
        ApplyConstraints();
    // The centre of mass may have moved under the wheels.
    if (m_Vehicle != nullptr)
        WheelCollider::UpdateVehicleSpringCMOffsetsAndMasses(*this, *m_Vehicle, GetMass());
}

// Locks the frozen axes. Position is handled by taking the Transform's coordinate and clearing
// that part of the velocity. Rotation is handled through the tensor, where the kit reads a zero as
// infinite inertia, so that no torque turns the body about that axis.
void Rigidbody::ApplyConstraints()
{
    if (m_Actor == nullptr || GetGameObjectPtr() == nullptr || m_Constraints <= 0)
        return;
    const physx::PxTransform m = m_Actor->getCMassLocalPose();
    Transform& t = GetTransform();
    // Both poses are taken at the centre of mass: A from the Transform, B from the actor. With the
    // centre at (0, 1, 0), the Transform at (2, 0, 0), the actor at (5, 0, 0), no rotation and X
    // frozen, B moves from (5, 1, 0) to (2, 1, 0) and the actor ends at (2, 0, 0).
    const physx::PxTransform A = physx::PxTransform(ToPx(t.GetPosition()), ToPx(t.GetRotation())) * m;
    physx::PxTransform B = m_Actor->getGlobalPose() * m;
    physx::PxVec3 v = m_Actor->getLinearVelocity();
    if (m_Constraints & kFreezePositionX)
        B.p.x = A.p.x, v.x = 0;
    if (m_Constraints & kFreezePositionY)
        B.p.y = A.p.y, v.y = 0;
    if (m_Constraints & kFreezePositionZ)
        B.p.z = A.p.z, v.z = 0;
    if (!m_IsKinematic)
        m_Actor->setLinearVelocity(v, false);
    if (m_Constraints & kFreezeRotation)
    {
        // The tensor is a diagonal in the mass frame, so the angular velocity is turned into that
        // frame before its parts are cleared, and turned back below.
        physx::PxVec3 w = B.q.getConjugate().rotate(m_Actor->getAngularVelocity());
        physx::PxVec3 I = m_Actor->getMassSpaceInertiaTensor();
        // An axis whose inertia is already zero is left out, so applying the same locks twice
        // neither rewrites the tensor nor wakes the body.
        bool changed = false;
        if ((m_Constraints & kFreezeRotationX) && I.x > 0)
            w.x = 0, I.x = 0, changed = true;
        if ((m_Constraints & kFreezeRotationY) && I.y > 0)
            w.y = 0, I.y = 0, changed = true;
        if ((m_Constraints & kFreezeRotationZ) && I.z > 0)
            w.z = 0, I.z = 0, changed = true;
        if (changed)
        {
            m_Actor->setMassSpaceInertiaTensor(I);
            if (!m_IsKinematic)
                m_Actor->setAngularVelocity(B.q.rotate(w), true);
        }
    }
    // Multiplying by the inverse takes the mass frame out again, since the kit wants the pose of
    // the actor itself.
    m_Actor->setGlobalPose(B * m.getInverse(), false);
}

void Rigidbody::UpdateSortedBody()
{
    PhysicsManager* m = GetPhysicsManagerPtr();
    if (m == nullptr)
        return;
    // Removing first keeps the body from being listed twice and lets a new place in the hierarchy
    // take effect. Bodies outside the scene stay off the list.
    m->RemoveBody(*this);
    if (m_InScene && GetGameObjectPtr() != nullptr)
        m->AddBody(GetTransformDepth(GetTransform()), *this);
}

// Holds to one rule: a node exists while interpolation is on, the body is in the scene and there
// is a manager. It can be called after any change to these, and does nothing when the state
// already fits.
void Rigidbody::UpdateInterpolationNode()
{
    PhysicsManager* m = GetPhysicsManagerPtr();
    if (m_Interpolate == 0 || !m_InScene || m == nullptr)
    {
        if (m_InterpolationInfo != nullptr)
        {
            // Taken off the manager's list before it is deleted, so the list does not keep a node
            // that is gone.
            if (m != nullptr)
                m->RemoveInterpolation(*m_InterpolationInfo);
            OSTRA_DELETE(m_InterpolationInfo, kMemPhysics);
            m_InterpolationInfo = nullptr;
        }
        return;
    }
    if (m_InterpolationInfo == nullptr)
    {
        m_InterpolationInfo = OSTRA_NEW(RigidbodyInterpolationInfo, kMemPhysics)();
        m_InterpolationInfo->body = this;
        m->AddInterpolation(*m_InterpolationInfo);
    }
}

// Copies the Transform's world pose into the actor. For a kinematic body the pose is also the
// target and is marked as pending, where SetPosition clears that mark.
void Rigidbody::FetchPoseFromTransform()
{
    if (m_Actor == nullptr || GetGameObjectPtr() == nullptr)
        return;
    Transform& t = GetTransform();
    const physx::PxTransform pose(ToPx(t.GetPosition()), ToPx(t.GetRotation()));
    if (m_IsKinematic)
    {
        UpdateKinematicTarget(pose);
        m_KinematicTargetPending = 1;
    }
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::TransformChanged(int flags)
{
    if (m_Actor == nullptr || GetGameObjectPtr() == nullptr)
        return;
    PhysicsManager* m = GetPhysicsManagerPtr();
    // While the manager has transform messages switched off, changes to an awake dynamic body are
    // ignored and its simulated pose stands. Kinematic and sleeping bodies still follow their
    // Transform.
    if (m != nullptr && !m->GetTransformMessagesEnabled() && !m_IsKinematic && !m_Actor->isSleeping())
        return;
    Transform& t = GetTransform();
    physx::PxTransform pose = m_Actor->getGlobalPose();
    const bool position = (flags & 0x1) != 0, rotation = (flags & 0x2) != 0, scale = (flags & 0x8) != 0;
    // A change of scale, or of position and rotation together, takes the whole pose. Otherwise
    // just the changed half is taken and the other keeps the simulated value, so flags 0x1 move
    // the body without touching its rotation. Flags with none of these bits end the call.
    if ((position && rotation) || scale)
        pose = physx::PxTransform(ToPx(t.GetPosition()), ToPx(t.GetRotation()));
    else if (rotation)
        pose.q = ToPx(t.GetRotation());
    else if (position)
        pose.p = ToPx(t.GetPosition());
    else
        return;
    if (m_IsKinematic)
    {
        // With bit 0x20 the actor is not placed at once and just gets the target, so it moves
        // there in the next step.
        if ((flags & 0x20) == 0)
            m_Actor->setGlobalPose(pose, true);
        UpdateKinematicTarget(pose);
        m_KinematicTargetPending = 1;
    }
    else
    {
        m_Actor->setGlobalPose(pose, true);
        if (m_InterpolationInfo != nullptr)
            m_InterpolationInfo->disabled = 1;
    }
}

// Turns an animation step into body motion. The didApply flag is tested on entry and set at the
// end, so the same step is not applied twice. A kinematic body is placed directly; a dynamic one
// gets a velocity, so that collisions can still stop it.
void Rigidbody::ApplyRootMotionBuiltin(RootMotionData* data)
{
    if (m_Actor == nullptr || data == nullptr || data->didApply)
        return;
    if (m_IsKinematic)
    {
        SetPosition(GetPosition() + data->deltaPosition);
        SetRotation(data->targetRotation);
    }
    else
    {
        const Quaternionf q = GetRotation();
        const Quaternionf inverse = Conjugate(q);
        const float invDelta =
            GetPhysicsTimeServices() != nullptr && GetPhysicsTimeServices()->inverseDeltaTime != nullptr ? GetPhysicsTimeServices()->inverseDeltaTime() : 0.0f;
        // A frame of no time moves nothing: the root velocity is zero, never infinite.
        const float scale = std::isfinite(invDelta) ? invDelta : 0.0f;
        // The work is done in the body's own axes, so that y is its up direction even when it is
        // tilted. A step of 0.1 at an inverse delta of 50 gives a speed of 5.
        Vector3f velocity = RotateVectorByQuat(inverse, GetVelocity());
        Vector3f root = RotateVectorByQuat(inverse, data->deltaPosition * scale);
        const float w = data->gravityWeight;
        // The weight blends the animation's vertical speed with the body's own. At 0.25, with 2
        // from the animation and -4 from the body, the result is 0.75 * 2 + 0.25 * -4 = 0.5.
        root.y = (1 - w) * root.y + w * velocity.y;
        if (m_UseGravity)
            if (PhysicsManager* m = GetPhysicsManagerPtr())
                AddForce(m->GetGravity() * -(1 - w), 0);
        SetVelocity(RotateVectorByQuat(q, root));
        MoveRotation(data->targetRotation);
    }
    data->didApply = true;
}

void RegisterClass_Rigidbody()
{
    RegisterInitializeClassCallback(Rigidbody::GetClassIDStatic(), &Rigidbody::RegisterClass, &Rigidbody::InitializeClass, nullptr, &Rigidbody::CleanupClass);
}

// The kit works out mass and inertia from the volume of the shapes times the density.
void Rigidbody::SetDensity(float density)
{
    if (m_Actor != nullptr)
        m_Actor->updateMassAndInertia(density);
}

float Rigidbody::GetMaxAngularVelocity() const
{
    return m_Actor != nullptr ? m_Actor->getMaxAngularVelocity() : 0.0f;
}

void Rigidbody::SetMaxAngularVelocity(float velocity)
{
    if (m_Actor != nullptr)
        m_Actor->setMaxAngularVelocity(velocity);
}

float Rigidbody::GetMaxDepenetrationVelocity() const
{
    return m_Actor != nullptr ? m_Actor->getMaxDepenetrationVelocity() : 0.0f;
}

void Rigidbody::SetMaxDepenetrationVelocity(float velocity)
{
    if (m_Actor != nullptr)
        m_Actor->setMaxDepenetrationVelocity(velocity);
}

float Rigidbody::GetSleepThreshold() const
{
    return m_Actor != nullptr ? m_Actor->getSleepThreshold() : 0.0f;
}

void Rigidbody::SetSleepThreshold(float threshold)
{
    if (m_Actor != nullptr)
        m_Actor->setSleepThreshold(threshold);
}

int Rigidbody::GetSolverVelocityIterations() const
{
    physx::PxU32 p = 6, v = 1;
    if (m_Actor != nullptr)
        m_Actor->getSolverIterationCounts(p, v);
    return int(v);
}

void Rigidbody::SetSolverVelocityIterations(int count)
{
    if (m_Actor == nullptr)
        return;
    physx::PxU32 p, v;
    m_Actor->getSolverIterationCounts(p, v);
    // As in SetSolverIterations, the count that is not being changed is read and passed back.
    m_Actor->setSolverIterationCounts(p, physx::PxU32(std::max(1, std::min(255, count))));
}

// The new centre is written to the actor before the update, which reads it back from there as the
// centre to keep. The rotation of the mass frame is preserved.
void Rigidbody::SetCenterOfMass(const Vector3f& centre)
{
    if (m_Actor != nullptr)
    {
        physx::PxTransform pose = m_Actor->getCMassLocalPose();
        pose.p = ToPx(centre);
        m_Actor->setCMassLocalPose(pose);
    }
    m_AutoCenterOfMass = false;
    UpdateMassDistribution();
}

void Rigidbody::ResetCenterOfMass()
{
    m_AutoCenterOfMass = true;
    UpdateMassDistribution();
}

Vector3f Rigidbody::GetWorldCenterOfMass() const
{
    if (m_Actor == nullptr)
        return Vector3f(0, 0, 0);
    // The centre is stored relative to the actor, so the actor's pose carries it into the world.
    return ToVector((m_Actor->getGlobalPose() * m_Actor->getCMassLocalPose()).p);
}

Vector3f Rigidbody::GetInertiaTensor() const
{
    return m_Actor != nullptr ? ToVector(m_Actor->getMassSpaceInertiaTensor()) : Vector3f(1, 1, 1);
}

void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    m_AutoInertiaTensor = false;
    const float smallest = 1.1920929e-7f;
    // Written as a negated test so that NaN fails it too. Zero is refused because the kit reads it
    // as infinite inertia, which is kept for frozen axes.
    if (!(tensor.x > smallest && tensor.y > smallest && tensor.z > smallest))
    {
        PhysicsError("Inertia tensor must be larger then zero in all coordinates.", GetInstanceID());
        return;
    }
    if (m_Actor != nullptr)
        m_Actor->setMassSpaceInertiaTensor(ToPx(tensor));
}

Quaternionf Rigidbody::GetInertiaTensorRotation() const
{
    return m_Actor != nullptr ? ToQuat(m_Actor->getCMassLocalPose().q) : Quaternionf(0, 0, 0, 1);
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    m_AutoInertiaTensor = false;
    if (m_Actor == nullptr)
        return;
    physx::PxTransform pose = m_Actor->getCMassLocalPose();
    // This rotation is the orientation of the mass frame, in which the tensor's three values are
    // the diagonal. The centre stored beside it is kept.
    pose.q = ToPx(rotation);
    m_Actor->setCMassLocalPose(pose);
}

void Rigidbody::ResetInertiaTensor()
{
    m_AutoInertiaTensor = true;
    UpdateMassDistribution();
}

Vector3f Rigidbody::GetPointVelocity(const Vector3f& worldPoint) const
{
    if (m_Actor == nullptr)
        return Vector3f(0, 0, 0);
    const Vector3f v = ToVector(m_Actor->getLinearVelocity());
    const Vector3f w = ToVector(m_Actor->getAngularVelocity());
    // The kit's linear velocity is that of the centre of mass, so the arm starts there and not at
    // the actor's origin. Turning at (0, 2, 0), a point at arm (1, 0, 0) gains (0, 0, -2).
    return v + Cross(w, worldPoint - GetWorldCenterOfMass());
}

Vector3f Rigidbody::GetRelativePointVelocity(const Vector3f& offset) const
{
    // The offset is in world axes: it is added to the position without being turned by the body's
    // rotation.
    return GetPointVelocity(GetPosition() + offset);
}

// Looks for the nearest point on the colliders' bounding boxes, not on their exact shapes. With no
// collider the centre of mass is used, so both results are written in any case.
void Rigidbody::ClosestPointOnBounds(const Vector3f& position, Vector3f& point, float& sqrDistance) const
{
    sqrDistance = std::numeric_limits<float>::infinity();
    bool found = false;
    if (m_Actor != nullptr)
        for (Collider* c : CollidersOf(m_Actor))
        {
            Vector3f candidate;
            float d;
            CalculateClosestPoint(position, c->GetBounds(), candidate, d);
            if (!found || d < sqrDistance)
            {
                point = candidate;
                sqrDistance = d;
                found = true;
            }
        }
    if (!found)
    {
        point = GetWorldCenterOfMass();
        sqrDistance = SqrMagnitude(point - position);
    }
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode)
{
    if (!m_InScene || m_Actor == nullptr || (force.x == 0 && force.y == 0 && force.z == 0) || m_IsKinematic)
        return;
    // The force at the centre of mass and the torque of its lever arm.
    const Vector3f arm = position - GetWorldCenterOfMass();
    physx::PxForceMode kit = KitMode(mode);
    Vector3f f = force;
    if (kit == physx::eVELOCITY_CHANGE)
    {
        f = force * m_Mass;
        kit = physx::eIMPULSE;
    }
    else if (kit == physx::eACCELERATION)
    {
        f = force * m_Mass;
        kit = physx::eFORCE;
    }
    m_Actor->addForce(ToPx(f), kit, true);
    // Uses the converted force, so torque and force share one unit. With mass 2, arm (1, 0, 0) and
    // acceleration (0, 3, 0), the force is (0, 6, 0) and the torque (0, 0, 6). A force through the
    // centre gives no torque and skips the second call.
    const Vector3f torque = Cross(arm, f);
    if (torque.x != 0 || torque.y != 0 || torque.z != 0)
        m_Actor->addTorque(ToPx(torque), kit, true);
}

// Pushes the body away from a point, weaker with distance. The strength comes from the real
// centre, while direction and point of attack come from a centre lowered by upwardsModifier, which
// makes the push lift the body.
void Rigidbody::AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int mode)
{
    if (!m_InScene || m_Actor == nullptr)
        return;
    const Vector3f lowered(position.x, position.y - upwardsModifier, position.z);
    Vector3f closest;
    float sqrDistance;
    ClosestPointOnBounds(position, closest, sqrDistance);
    if (upwardsModifier != 0)
    {
        float unused;
        // The second distance is thrown away so that lowering the centre does not weaken the push.
        ClosestPointOnBounds(lowered, closest, unused);
    }
    float falloff = 1.0f;
    // The strength falls in a straight line: with radius 10 and distance 2.5 it is 0.75. From the
    // radius outwards it is 0, and AddForceAtPosition then returns early. A radius of about zero
    // or less means full strength at any distance.
    if (radius > Vector3f::epsilon)
        falloff = 1.0f - std::max(0.0f, std::min(1.0f, std::sqrt(sqrDistance) / radius));
    Vector3f direction = closest - lowered;
    const float length = Magnitude(direction);
    if (length > Vector3f::epsilon)
        direction = direction / length;
    else
    {
        // The nearest point coincides with the lowered centre, so there is no direction to take
        // from it. The centre of mass gives one instead, and straight up is the last resort, which
        // avoids dividing by zero.
        direction = GetWorldCenterOfMass() - lowered;
        if (!(Magnitude(direction) > Vector3f::epsilon))
            direction = Vector3f(0, 1, 0);
    }
    AddForceAtPosition(direction * (force * falloff), closest, mode);
}

namespace
{
// What a body's sweep may hit: the layers its own layer collides with, or everything but layer 2
// for a layer outside 0..31.
int SweepLayerMask(const Rigidbody& body)
{
    const GameObject* go = body.GetGameObjectPtr();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    const uint32_t layer = go != nullptr ? go->GetLayer() : 0;
    // The size check guards the index into the matrix. Without a manager the fallback mask applies
    // as well.
    if (manager != nullptr && layer < 32 && layer < manager->GetLayerCollisionMatrix().size())
        return int(manager->GetLayerCollisionMatrix()[layer]);
    return int(~(1u << 2));
}
} // namespace

bool Rigidbody::SweepTest(const Vector3f& unitDirection, float maxDistance, int queryTriggerInteraction, RaycastHit& hit)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr || m_Actor == nullptr)
        return false;
    return manager->SweepRigidbodyTest(m_Actor, unitDirection, maxDistance, hit, SweepLayerMask(*this),
                                       QueryTriggerInteraction(queryTriggerInteraction));
}

// The reference points to a list owned by the physics manager, so copy the hits before the next
// query of this kind. The static empty list gives callers a valid reference when there is no
// manager or actor.
const std::vector<RaycastHit>& Rigidbody::SweepTestAll(const Vector3f& unitDirection, float maxDistance, int queryTriggerInteraction)
{
    static const std::vector<RaycastHit> s_None;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr || m_Actor == nullptr)
        return s_None;
    return manager->SweepRigidbodyTestAll(m_Actor, unitDirection, maxDistance, SweepLayerMask(*this), QueryTriggerInteraction(queryTriggerInteraction));
}
