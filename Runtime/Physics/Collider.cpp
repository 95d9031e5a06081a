/*
 * Keeps a PhysX shape in step with a component's stored settings, its object's transform and the
 * Rigidbody it belongs to. Box, sphere and capsule compute scaled geometry in Create and hand it
 * to FinalizeCreate, which puts the shape on the nearest active Rigidbody, starting at the object
 * itself and going up, or else on a static actor the collider owns. While m_Shape is null, the
 * size and centre setters only store their value. Transform messages reach TransformChanged, which
 * rebuilds the shape if its body changed, then rescales and re-poses it. Cleanup undoes Create and
 * has to run before a new shape replaces the old one.
 */
#include "Runtime/Physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/VectorSerializeTraits.h"

IMPLEMENT_OBJECT_SERIALIZE(Collider)
IMPLEMENT_OBJECT_SERIALIZE(BoxCollider)
IMPLEMENT_OBJECT_SERIALIZE(SphereCollider)
IMPLEMENT_OBJECT_SERIALIZE(CapsuleCollider)

namespace
{
// Lower bound for box half extents, which PhysX requires to be positive.
const float kMinExtent = 1.1920929e-7f;
// Lower bound for sphere and capsule radii, and for a capsule's height and straight part.
const float kMinRadius = 1e-5f;
const char* const kNegativeBoxScale =
    "BoxColliders does not support negative scale or size.\nThe effective box size has been forced positive and is likely to give unexpected "
    "collision geometry.\nIf you absolutely need to use negative scaling you can use the convex MeshCollider.";


// Expects a matrix of rotation and translation only. Scale has no place in a PxTransform and would
// spoil the quaternion; it goes into the geometry instead.
physx::PxTransform ToPose(const Matrix4x4f& m)
{
    Quaternionf q;
    MatrixToQuaternion(m, q);
    const Vector3f p = m.GetPosition();
    return physx::PxTransform(physx::PxVec3(p.x, p.y, p.z), physx::PxQuat(q.x, q.y, q.z, q.w));
}

// One NaN or infinity among the 16 elements is enough to fail. The pose code asks this before
// calling setGlobalPose, so a broken transform leaves the actor at its last good pose.
bool MatrixIsFinite(const Matrix4x4f& m)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m.GetPtr()[i]))
            return false;
    return true;
}

void OnLayerChanged(Object* receiver, int, MessageData&)
{
    static_cast<Collider*>(receiver)->SetupLayer();
}
void OnForceRecreate(Object* receiver, int, MessageData&)
{
    static_cast<Collider*>(receiver)->CreateWithoutIgnoreAttach();
}
// The integer carried by the message is the set of change flags that TransformChanged tests bit by
// bit.
void OnColliderTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<Collider*>(receiver)->TransformChanged(data.GetInt());
}

// A direction outside 0..2 is the X axis throughout, so the scale vector is never indexed past its end.
int SafeDirection(int direction)
{
    return direction >= 0 && direction <= 2 ? direction : 0;
}
} // namespace

// Picks the contact event bits that are stored in filter word0 from bit 8 upwards. Stay is tested
// first because its mask is the larger one: 0x21C is 0x214 plus 0x8, so a receiver of both kinds
// of message gets everything it needs. With neither kind, no contact events are requested.
uint32_t RequestedContactEvents(int32_t supportedMessages)
{
    if ((supportedMessages & kHasCollisionStay) != 0)
        return 0x21C;
    if ((supportedMessages & kHasCollisionEnterExit) != 0)
        return 0x214;
    return 0;
}

// ---- the base ------------------------------------------------------------------------------

Collider::Collider(MemLabelIdentifier label, ObjectCreationMode mode)
    : Ostra::Component(label, mode), m_Shape(nullptr), m_StaticActor(nullptr), m_IsTrigger(false), m_Enabled(true),
      m_ContactOffset(GetPhysicsManagerPtr() != nullptr ? GetPhysicsManagerPtr()->GetDefaultContactOffset() : 0.0f)
{
}

Collider::~Collider()
{
    // The shape normally went with deactivation; a collider destroyed without it takes it along.
    if (m_StaticActor != nullptr)
    {
        // Releasing the actor also releases the shape created on it, so the shape pointer is
        // simply dropped.
        m_StaticActor->release();
        m_StaticActor = nullptr;
        m_Shape = nullptr;
    }
    // Takes this pointer out of the lists of the colliders it ignored, so they do not keep an
    // address that is about to die. After Deactivate the list is already empty and the loop does
    // nothing.
    for (Collider* other : m_IgnoredColliders)
        other->IgnoreCollision(this, false);
}

// Material and trigger are written only for types that support them, so the serialized layout
// depends on these two answers. Align follows the bool fields to pad the stream before whatever
// comes next.
template<class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (SupportsMaterial())
        transfer.Transfer(m_Material, "m_Material");
    if (SupportsTrigger())
        transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Align();
}

// The transform handler is registered with an int parameter because it reads its flags with
// GetInt; the other two ignore their message data.
void Collider::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kLayerChanged, &OnLayerChanged, 0);
    GameObject::RegisterMessageHandler(kClassID, kForceRecreateCollider, &OnForceRecreate, 0);
    GameObject::RegisterMessageHandler(kClassID, kTransformChanged, &OnColliderTransformChanged, kMessageParameterInt);
}

Transform& Collider::GetTransform() const
{
    return *static_cast<Transform*>(GetGameObjectPtr()->QueryComponentTransform());
}

// The order matters: the game object is checked for null before IsActive is asked.
bool Collider::IsActiveAndEnabled() const
{
    return m_Enabled && GetGameObjectPtr() != nullptr && IsActive();
}

// The actor's userData holds the Rigidbody. FinalizeCreate leaves it unset on static actors, so a
// null result means either no shape or a static collider, and callers test for it.
Rigidbody* Collider::GetRigidbody() const
{
    return m_Shape != nullptr ? static_cast<Rigidbody*>(m_Shape->getActor()->userData) : nullptr;
}

// With a shape, the box comes from PhysX, and the inflation factor of 1.0 keeps it from being
// enlarged. Without one, the result is a zero-sized box at the transform's position, or at the
// origin if there is no game object.
AABB Collider::GetBounds() const
{
    if (m_Shape != nullptr)
    {
        const physx::PxBounds3 b = physx::PxGeometryQuery::getWorldBounds(m_Shape->getGeometry(), physx::PxShapeGlobalPose(*m_Shape), 1.0f);
        const Vector3f lo(b.minimum.x, b.minimum.y, b.minimum.z), hi(b.maximum.x, b.maximum.y, b.maximum.z);
        return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    }
    return AABB(GetGameObjectPtr() != nullptr ? GetTransform().GetPosition() : Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

// Brings the physics side in line with freshly loaded fields. A shape that already exists is kept
// and gets its material and trigger state again; a missing one is built. An inactive or disabled
// collider ends up without a shape.
void Collider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (!IsActiveAndEnabled())
    {
        Cleanup();
        return;
    }
    if (m_Shape != nullptr)
    {
        if (SupportsMaterial())
            SetMaterial(m_Material);
        SetIsTrigger(m_IsTrigger);
    }
    CreatePhysXObjIfNeeded();
    RigidbodyMassDistributionChanged();
}

// Updates the requested contact events of a static collider. A shape on a Rigidbody returns at
// once, because its m_StaticActor is null; its events are set in CreateShapeInternal from the
// messages of both objects.
void Collider::SupportedMessagesDidChange(int32_t supportedMessages)
{
    if (m_Shape == nullptr || m_StaticActor == nullptr)
        return;
    if ((supportedMessages & kHasOnTriggerStay) != 0)
        if (PhysicsManager* m = GetPhysicsManagerPtr())
            m->AddToTriggerStayStatesIfRequired(this);
    physx::PxFilterData d = m_Shape->getSimulationFilterData();
    // The low byte is the layer and must survive. For layer 5 and a receiver of stay messages,
    // word0 becomes 0x21C05.
    d.word0 = (d.word0 & 0xFF) | (RequestedContactEvents(supportedMessages) << 8);
    m_Shape->setSimulationFilterData(d);
    // PhysX keeps the filter result of existing pairs, so they have to be filtered again to notice
    // the new bits. This is possible only once the actor is in a scene.
    if (GetDynamicsScene() != nullptr && m_StaticActor->getScene() != nullptr)
        GetDynamicsScene()->resetFiltering(*m_StaticActor);
}

// The trigger cache entry is removed while the shape still exists, then the shape goes, then the
// ignore pairs are dissolved from both ends.
void Collider::Deactivate(DeactivateOperation operation)
{
    if (PhysicsManager* m = GetPhysicsManagerPtr())
        m->RemoveFromTriggerEnterCacheIfRequired(this);
    Cleanup();
    // IgnoreCollision edits the other collider's list, not this one, so iterating here stays
    // valid. The own list is cleared afterwards.
    for (Collider* other : m_IgnoredColliders)
        other->IgnoreCollision(this, false);
    m_IgnoredColliders.clear();
    Super::Deactivate(operation);
}

void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    // Must be set before CreatePhysXObjIfNeeded, which checks it: when disabling, the shape is
    // removed and not built again.
    m_Enabled = enabled;
    if (!enabled)
        if (PhysicsManager* m = GetPhysicsManagerPtr())
            m->RemoveFromTriggerEnterCacheIfRequired(this);
    Cleanup();
    CreatePhysXObjIfNeeded();
}

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    // PhysX does not allow a shape to be a simulation shape and a trigger at once, so each branch
    // clears one flag as it sets the other. Both keep scene queries on, and other flags such as
    // visualization pass through unchanged.
    physx::PxU32 flags = m_Shape->getFlags();
    if (trigger)
        flags = (flags & ~physx::PxU32(physx::eSIMULATION_SHAPE)) | physx::eSCENE_QUERY_SHAPE | physx::eTRIGGER_SHAPE;
    else
        flags = (flags & ~physx::PxU32(physx::eTRIGGER_SHAPE)) | physx::eSCENE_QUERY_SHAPE | physx::eSIMULATION_SHAPE;
    m_Shape->setFlags(flags);
    // The trigger state decides whether the shape takes part in simulation, so the body is told to
    // work out its mass again.
    RigidbodyMassDistributionChanged();
}

// Does nothing for static colliders or without a shape, so callers need not check first.
void Collider::RigidbodyMassDistributionChanged()
{
    if (Rigidbody* body = GetRigidbody())
        body->UpdateMassDistribution();
}

void Collider::SetMaterial(PPtr<PhysicMaterial> material)
{
    if (!SupportsMaterial())
        PhysicsError(std::string("Setting the Material property is not supported for Colliders of type ") + GetClassStringStatic() + ".",
                     GetInstanceID());
    m_Material = material;
    if (m_Shape == nullptr)
        return;
    // A null material means the default one from the physics manager. If that is missing too, the
    // shape keeps the material it has.
    physx::PxMaterial* m = GetPxMaterial();
    if (m == nullptr && GetPhysicsManagerPtr() != nullptr)
        m = GetPhysicsManagerPtr()->GetDefaultPxMaterial();
    if (m != nullptr)
        m_Shape->setMaterials(&m, 1);
}

physx::PxMaterial* Collider::GetPxMaterial() const
{
    PhysicMaterial* m = m_Material;
    return m != nullptr ? m->GetPxMaterial() : nullptr;
}

void Collider::SetContactOffset(float offset)
{
    if (m_Shape == nullptr)
        return;
    // Written as a negated comparison so that NaN is rejected along with zero and negative values.
    if (!(offset > 0))
    {
        PhysicsError("Contact offset must be greater than zero", GetInstanceID());
        return;
    }
    m_ContactOffset = offset;
    m_Shape->setContactOffset(offset);
}

// Bit 0x10 of simulation word2 marks collision as disabled. The other bits hold the actor kind and
// detection mode set at creation and are left alone.
void Collider::SetDisableCollision(bool disable)
{
    if (m_Shape == nullptr)
        return;
    physx::PxFilterData d = m_Shape->getSimulationFilterData();
    d.word2 = disable ? (d.word2 | 0x10) : (d.word2 & ~0x10u);
    m_Shape->setSimulationFilterData(d);
}

// Splits the collider's address over two 32-bit filter words, from which WordsToPointer rebuilds
// it. The address 0x00007F1234567890 gives low 0x34567890 and high 0x00007F12. The words do not
// keep the collider alive, so they are meaningful only as long as it exists.
void Collider::SelfPointerToWords(uint32_t& low, uint32_t& high) const
{
    const uint64_t address = uint64_t(reinterpret_cast<uintptr_t>(this));
    low = uint32_t(address & 0xFFFFFFFFu);
    high = uint32_t(address >> 32);
}

Collider* Collider::WordsToPointer(uint32_t low, uint32_t high)
{
    const uint64_t address = (uint64_t(high) << 32) | low;
    return reinterpret_cast<Collider*>(uintptr_t(address));
}

// Rewrites the layer byte and the pointer words in both filter data sets, while keeping the
// contact event bits above the byte. Simulation and query data must agree on the layer, as each is
// filtered from its own copy.
void Collider::SetupLayer()
{
    if (m_Shape == nullptr || GetGameObjectPtr() == nullptr)
        return;
    uint32_t low, high;
    SelfPointerToWords(low, high);
    physx::PxFilterData d = m_Shape->getSimulationFilterData();
    d.word0 = (d.word0 & ~0xFFu) | (GetGameObjectPtr()->GetLayer() & 0xFF);
    d.word1 = low;
    d.word3 = high;
    m_Shape->setSimulationFilterData(d);
    physx::PxFilterData q = m_Shape->getQueryFilterData();
    q.word0 = d.word0;
    q.word1 = low;
    q.word3 = high;
    m_Shape->setQueryFilterData(q);
    // Pairs that were already filtered under the old layer are evaluated again.
    if (GetDynamicsScene() != nullptr && m_Shape->getActor()->getScene() != nullptr)
        GetDynamicsScene()->resetFiltering(*m_Shape->getActor());
}

// Changes only this collider's list; the other side needs its own call. The list is kept sorted by
// pointer without duplicates, which ShouldIgnoreCollision relies on for its binary search. Adding
// a present entry or removing an absent one has no effect, and a collider cannot ignore itself.
void Collider::IgnoreCollision(Collider* other, bool ignore)
{
    if (other == this || other == nullptr)
        return;
    std::vector<Collider*>::iterator it = std::lower_bound(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), other);
    const bool present = it != m_IgnoredColliders.end() && *it == other;
    if (ignore && !present)
        m_IgnoredColliders.insert(it, other);
    else if (!ignore && present)
        m_IgnoredColliders.erase(it);
}

bool Collider::ShouldIgnoreCollision(const Collider* other) const
{
    return std::binary_search(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), const_cast<Collider*>(other));
}

// Starts at the collider's own object and climbs through the parents, so the closest body wins.
// Inactive bodies and the one passed as ignore are stepped over, and the search goes on above
// them. Null means the collider should be static.
Rigidbody* Collider::FindNewAttachedRigidbody(const Rigidbody* ignore) const
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return nullptr;
    for (Transform* t = &GetTransform(); t != nullptr; t = t->GetParent())
    {
        GameObject* owner = t->GetGameObjectPtr();
        if (owner == nullptr)
            continue;
        Rigidbody* body = static_cast<Rigidbody*>(owner->QueryComponentExactTypeImplementation(Rigidbody::GetClassIDStatic()));
        if (body != nullptr && body != ignore && body->IsActive())
            return body;
    }
    return nullptr;
}

void Collider::GetPositionAndRotation(const Transform& transform, Matrix4x4f& out) const
{
    out.SetTR(transform.GetPosition(), transform.GetRotation());
}

// The centre goes through the full transform, so scale and rotation move it, while the rotation is
// taken over without scale.
void Collider::GetPositionAndRotationUtility(const Transform& transform, const Vector3f& centre, Matrix4x4f& out) const
{
    out.SetTR(transform.TransformPoint(centre), transform.GetRotation());
}

// Expresses the collider's pose in the body's space, leaving scale out. For an unrotated body at
// (10,0,0) and a collider at (12,0,0), the result is a translation of (2,0,0). On false the matrix
// holds non-finite numbers and must not be used; callers then keep the shape's previous local
// pose.
bool Collider::GetRelativePositionAndRotation(const Transform& body, Matrix4x4f& out) const
{
    Matrix4x4f own;
    GetPositionAndRotation(GetTransform(), own);
    const Matrix4x4f toBody = body.GetWorldToLocalMatrixNoScale();
    MultiplyMatrices4x4(toBody, own, out);
    if (!MatrixIsFinite(out))
    {
        PhysicsError(std::string("Infinity or NaN floating point numbers appear when calculating the transform matrix for a Collider. ") +
                         (GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetName() : ""),
                     GetInstanceID());
        return false;
    }
    return true;
}

void Collider::FetchPoseFromTransform()
{
    if (m_Shape == nullptr)
        return;
    Matrix4x4f m;
    // The qualified call bypasses the versions that add a centre, so the actor lands exactly on
    // the transform.
    Collider::GetPositionAndRotation(GetTransform(), m);
    if (MatrixIsFinite(m))
        m_Shape->getActor()->setGlobalPose(ToPose(m), true);
}

void Collider::FetchPoseFromTransformUtility(const Vector3f& centre)
{
    if (m_Shape == nullptr)
        return;
    Matrix4x4f m;
    GetPositionAndRotationUtility(GetTransform(), centre, m);
    if (MatrixIsFinite(m))
        m_Shape->getActor()->setGlobalPose(ToPose(m), true);
}

void Collider::SetShapeLocalPoseAndWakeUpActor(const Matrix4x4f& matrix)
{
    m_Shape->setLocalPose(ToPose(matrix));
    if (Rigidbody* body = GetRigidbody())
        body->WakeUp();
}

// Shared end of each Create: picks the actor, builds the shape on it and places it. The caller
// must have cleaned up any earlier shape. Nothing happens without the SDK, a scene or a game
// object.
void Collider::FinalizeCreate(const physx::PxGeometry& geometry, const Rigidbody* ignore)
{
    physx::PxPhysics* sdk = GetDynamicsSDK();
    physx::PxScene* scene = GetDynamicsScene();
    if (sdk == nullptr || scene == nullptr || GetGameObjectPtr() == nullptr)
        return;
    Rigidbody* body = FindNewAttachedRigidbody(ignore);
    physx::PxRigidActor* actor = nullptr;
    if (body != nullptr)
    {
        // The body's actor has to exist before a shape can be attached. If there is still none
        // afterwards, actor stays null and the error below is reported.
        body->Create(true);
        if (physx::PxRigidDynamic* dynamic = body->GetActor())
        {
            actor = dynamic;
            dynamic->setRigidBodyFlag(physx::eENABLE_CCD, body->GetCollisionDetectionMode() == 1 || body->GetCollisionDetectionMode() == 2);
            CreateShapeInternal(geometry, *dynamic, body->GetCollisionDetectionMode(), !body->GetDetectCollisions());
            Matrix4x4f relative;
            if (m_Shape != nullptr && GetRelativePositionAndRotation(body->GetTransform(), relative))
                m_Shape->setLocalPose(ToPose(relative));
            // Runs after the local pose is set, because mass centre and inertia depend on where
            // the shape sits in the body.
            body->UpdateMassDistribution();
        }
    }
    else
    {
        m_StaticActor = sdk->createRigidStatic(physx::PxTransform());
        actor = m_StaticActor;
        if (m_StaticActor != nullptr)
        {
            CreateShapeInternal(geometry, *m_StaticActor, 0, false);
            // Posed before it enters the scene, so that the actor never shows up at the origin.
            FetchPoseFromTransform();
            scene->addActor(*m_StaticActor);
            // Comes after addActor, since filtering can be reset only for an actor that is in a
            // scene.
            SupportedMessagesDidChange(GetGameObjectPtr()->GetSupportedMessages());
        }
    }
    if (actor == nullptr)
        PhysicsError("Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?", GetInstanceID());
}

// Creates the shape and fills in its flags, filter words and offsets. m_Shape stays null if no
// material can be found or PhysX refuses the shape, so callers check it afterwards.
void Collider::CreateShapeInternal(const physx::PxGeometry& geometry, physx::PxRigidActor& actor, int detectionMode, bool collisionDisabled)
{
    // Tries the collider's own material, then the manager's default, then the first material
    // registered with the SDK, because createShape needs one.
    physx::PxMaterial* material = GetPxMaterial();
    if (material == nullptr && GetPhysicsManagerPtr() != nullptr)
        material = GetPhysicsManagerPtr()->GetDefaultPxMaterial();
    if (material == nullptr)
        GetDynamicsSDK()->getMaterials(&material, 1, 0);
    if (material == nullptr)
        return;
    const physx::PxU32 flags = m_IsTrigger ? (physx::eSCENE_QUERY_SHAPE | physx::eTRIGGER_SHAPE | physx::eVISUALIZATION)
                                           : (physx::eSIMULATION_SHAPE | physx::eSCENE_QUERY_SHAPE | physx::eVISUALIZATION);
    m_Shape = actor.createShape(geometry, *material, flags);
    if (m_Shape == nullptr)
        return;
    m_Shape->userData = this;
    int32_t supported = GetGameObjectPtr()->GetSupportedMessages();
    // On a body, messages wanted by either the collider's object or the body's object count, so
    // the two sets are merged.
    Rigidbody* body = static_cast<Rigidbody*>(actor.userData);
    if (body != nullptr && body->GetGameObjectPtr() != nullptr)
        supported |= body->GetGameObjectPtr()->GetSupportedMessages();
    uint32_t low, high;
    SelfPointerToWords(low, high);
    physx::PxFilterData sim;
    sim.word0 = (GetGameObjectPtr()->GetLayer() & 0xFF) | (RequestedContactEvents(supported) << 8);
    sim.word1 = low;
    sim.word3 = high;
    // Bit 1 marks a static actor and bit 2 a dynamic one; detection mode 1 adds 4, mode 2 adds 12,
    // and disabled collision adds 0x10. A dynamic body in mode 2 gets 12 + 2 = 14, or 30 with
    // collision disabled.
    sim.word2 = (detectionMode == 1 ? 4u : detectionMode == 2 ? 12u : 0u) | (actor.getType() == physx::eRIGID_DYNAMIC ? 2u : 1u) |
                (collisionDisabled ? 0x10u : 0u);
    physx::PxFilterData query = sim;
    // Queries share the layer and pointer words but carry none of the actor or detection bits.
    query.word2 = 0;
    m_Shape->setSimulationFilterData(sim);
    m_Shape->setQueryFilterData(query);
    m_Shape->setRestOffset(0);
    // PhysX wants a contact offset above the rest offset, which was just set to 0. An offset of 0,
    // as the constructor leaves it without a physics manager, keeps the PhysX default.
    if (m_ContactOffset > 0)
        m_Shape->setContactOffset(m_ContactOffset);
    SetDisableCollision(collisionDisabled);
}

void Collider::Cleanup()
{
    if (m_Shape == nullptr)
        return;
    // Wheels standing on the shape lose their contact before it goes.
    ResetWheelQueriesTouchingShape(m_Shape);
    // An owned static actor goes together with its shape. A body's actor is shared with other
    // colliders, so there only the shape is detached, waking objects that were touching it; the
    // detach drops the actor's reference to the shape.
    if (m_StaticActor != nullptr)
    {
        m_StaticActor->release();
        m_StaticActor = nullptr;
    }
    else
        m_Shape->getActor()->detachShape(*m_Shape, true);
    m_Shape = nullptr;
}

// Rebuilds only what already exists; CreatePhysXObjIfNeeded covers the case of a missing shape.
void Collider::ReCreate()
{
    if (m_Shape == nullptr)
        return;
    Cleanup();
    Create(nullptr);
}

void Collider::CreatePhysXObjIfNeeded()
{
    if (m_Shape == nullptr && IsActiveAndEnabled())
        Create(nullptr);
}

// The ignored body is skipped in the search, so the shape moves to another body further up or
// becomes static.
void Collider::RecreateCollider(const Rigidbody* ignore)
{
    if (IsActiveAndEnabled())
        Create(ignore);
}

void Collider::CreateWithoutIgnoreAttach()
{
    if (IsActiveAndEnabled())
        Create(nullptr);
}

// Rebuilds the shape only if flag 0x40 is set and the body it hangs on differs from the one a
// fresh search finds. Both are null for a static collider that stays static, so that case costs no
// rebuild.
void Collider::TransformChanged(int flags)
{
    if (m_Shape != nullptr && (flags & 0x40) != 0 && GetRigidbody() != FindNewAttachedRigidbody(nullptr))
        ReCreate();
}

// ---- the primitives' shared step -----------------------------------------------------------

namespace
{
// After the base: rescale, re-pose the static actor or the shape in its body, and tell the body.
template<class T>
void PrimitiveTransformChanged(T& collider, int flags, physx::PxShape* shape)
{
    if (shape == nullptr)
        return;
    // Scale lives in the geometry, not in the pose, so it needs its own update.
    if ((flags & 0x8) != 0)
        collider.ScaleChanged();
    Rigidbody* body = collider.GetRigidbody();
    if (body == nullptr)
        collider.FetchPoseFromTransform();
    else
    {
        // Under a body the shape has only a local pose. If that cannot be computed, the old one
        // stays and the body is not woken.
        Matrix4x4f m;
        if (collider.GetRelativePositionAndRotation(body->GetTransform(), m))
        {
            shape->setLocalPose(ToPose(m));
            body->WakeUp();
        }
    }
    // A collider on the body's own object moves together with it, so a plain move leaves the mass
    // alone. A collider on another object, a scale change (0x8) or the top bit, which the centre
    // and direction setters pass, can shift the mass and triggers the update.
    if (body != nullptr && (body->GetGameObjectPtr() != collider.GetGameObjectPtr() || (flags & 0x8) != 0 || (flags & int(0x80000000u)) != 0))
        collider.RigidbodyMassDistributionChanged();
}
} // namespace

// ---- box -----------------------------------------------------------------------------------

BoxCollider::BoxCollider(MemLabelIdentifier label, ObjectCreationMode mode) : Collider(label, mode), m_Size(1, 1, 1), m_Center(0, 0, 0) {}

BoxCollider::~BoxCollider()
{
    if (PhysicsManager* m = GetPhysicsManagerPtr())
        m->RemoveSetupErrors(this);
}

// Version 1 data stores half extents, so they are doubled on reading: 0.5 becomes a size of 1. The
// temporary starts from the current size, so an absent field leaves m_Size as it was.
template<class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if (transfer.IsOldVersion(1))
    {
        Vector3f extents = m_Size * 0.5f;
        transfer.Transfer(extents, "m_Extents");
        m_Size = extents * 2.0f;
    }
    else
        transfer.Transfer(m_Size, "m_Size", (TransferMetaFlags)2048);
    transfer.Transfer(m_Center, "m_Center");
}

void BoxCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0, 0, 0);
    m_Size = Vector3f(1, 1, 1);
}

void BoxCollider::MainThreadCleanup()
{
    if (PhysicsManager* m = GetPhysicsManagerPtr())
        m->RemoveSetupErrors(this);
    Super::MainThreadCleanup();
}

// Drops the setup error queued for this box along with the shape, so the message does not outlive
// its cause.
void BoxCollider::Cleanup()
{
    if (PhysicsManager* m = GetPhysicsManagerPtr())
        m->RemoveSetupErrors(this);
    Collider::Cleanup();
}

// The setters receive the fields' own values here, which works because they push to the shape even
// when nothing differs. The base call then handles activation, material and trigger state.
void BoxCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        SetSize(m_Size);
        SetCenter(m_Center);
    }
    Collider::AwakeFromLoad(mode);
}

// Returns half extents in world scale, made positive and clamped. Size (2,1,0) under scale
// (-1,3,1) gives (-1,1.5,0), which counts as negative and ends as (1,1.5,kMinExtent).
Vector3f BoxCollider::GetGlobalExtents(const Vector3f& scale) const
{
    const Vector3f ws = GetGameObjectPtr() != nullptr ? GetTransform().GetWorldScaleLossy() : Vector3f(1, 1, 1);
    Vector3f e = Scale(Scale(ws, scale), m_Size) * 0.5f;
    const bool negative = e.x < 0 || e.y < 0 || e.z < 0;
    e = Vector3f(std::fabs(e.x), std::fabs(e.y), std::fabs(e.z));
    if (PhysicsManager* m = GetPhysicsManagerPtr())
    {
        // An earlier message is withdrawn on each call, so it disappears once the scale is
        // positive again. A new one needs an existing shape, so ScaleChanged can raise it but
        // Create, which runs with a null m_Shape, does not.
        m->RemoveSetupErrors(const_cast<BoxCollider*>(this));
        if (m_Shape != nullptr && negative)
            m->QueueSetupError(kNegativeBoxScale, const_cast<BoxCollider*>(this), true);
    }
    // The negated test also replaces NaN with the minimum.
    for (int i = 0; i < 3; ++i)
        if (!(e[i] > kMinExtent))
            e[i] = kMinExtent;
    return e;
}

void BoxCollider::Create(const Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Cleanup();
    physx::PxBoxGeometry geometry(ToPx(GetGlobalExtents(Vector3f(1, 1, 1))));
    FinalizeCreate(geometry, ignore);
}

void BoxCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    m_Shape->setGeometry(physx::PxBoxGeometry(ToPx(GetGlobalExtents(Vector3f(1, 1, 1)))));
}

void BoxCollider::SetSize(const Vector3f& size)
{
    if (!(size == m_Size))
        m_Size = size;
    if (m_Shape != nullptr)
    {
        ScaleChanged();
        RigidbodyMassDistributionChanged();
    }
}

void BoxCollider::SetCenter(const Vector3f& centre)
{
    if (!(centre == m_Center))
        m_Center = centre;
    // Of these flags, the top bit forces the mass update. 0x8 and 0x40 are clear, so the geometry
    // stays and no new body is searched for; the shape is just re-posed around the new centre.
    TransformChanged(int(0x80000003u));
}

void BoxCollider::GetPositionAndRotation(const Transform& transform, Matrix4x4f& out) const
{
    GetPositionAndRotationUtility(transform, m_Center, out);
}

void BoxCollider::FetchPoseFromTransform()
{
    FetchPoseFromTransformUtility(m_Center);
}

void BoxCollider::TransformChanged(int flags)
{
    Collider::TransformChanged(flags);
    // m_Shape must be read after the base call, which may have replaced the shape.
    PrimitiveTransformChanged(*this, flags, m_Shape);
}

// ---- sphere --------------------------------------------------------------------------------

SphereCollider::SphereCollider(MemLabelIdentifier label, ObjectCreationMode mode) : Collider(label, mode), m_Radius(0.5f), m_Center(0, 0, 0) {}

SphereCollider::~SphereCollider() {}

template<class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Radius, "m_Radius", (TransferMetaFlags)2048);
    transfer.Transfer(m_Center, "m_Center");
}

void SphereCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f(0, 0, 0);
}

void SphereCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        SetRadius(m_Radius);
        SetCenter(m_Center);
    }
    Collider::AwakeFromLoad(mode);
}

// A sphere cannot be stretched, so the largest absolute axis scale applies: radius 0.5 under
// (1,-3,2) gives 1.5. Tiny and NaN results become kMinRadius.
float SphereCollider::ScaledRadius(float radius, const Vector3f& s)
{
    const float m = std::max(std::fabs(s.x), std::max(std::fabs(s.y), std::fabs(s.z)));
    const float r = std::fabs(radius * m);
    return r < kMinRadius || std::isnan(r) ? kMinRadius : r;
}

float SphereCollider::GetScaledRadius(const Vector3f& scale) const
{
    const Vector3f ws = GetGameObjectPtr() != nullptr ? GetTransform().GetWorldScaleLossy() : Vector3f(1, 1, 1);
    return ScaledRadius(m_Radius, Scale(ws, scale));
}

void SphereCollider::Create(const Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Cleanup();
    physx::PxSphereGeometry geometry(GetScaledRadius(Vector3f(1, 1, 1)));
    FinalizeCreate(geometry, ignore);
}

void SphereCollider::ScaleChanged()
{
    if (m_Shape != nullptr)
        m_Shape->setGeometry(physx::PxSphereGeometry(GetScaledRadius(Vector3f(1, 1, 1))));
}

void SphereCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (m_Shape != nullptr)
    {
        ScaleChanged();
        RigidbodyMassDistributionChanged();
    }
}

void SphereCollider::SetCenter(const Vector3f& centre)
{
    m_Center = centre;
    TransformChanged(int(0x80000003u));
}

// Computed from the transform and scaled radius instead of the PhysX pose. A sphere's box is the
// same in every rotation, so no orientation is needed.
AABB SphereCollider::GetBounds() const
{
    if (m_Shape == nullptr)
        return Collider::GetBounds();
    const float r = GetScaledRadius(Vector3f(1, 1, 1));
    return AABB(GetTransform().TransformPoint(m_Center), Vector3f(r, r, r));
}

void SphereCollider::GetPositionAndRotation(const Transform& transform, Matrix4x4f& out) const
{
    GetPositionAndRotationUtility(transform, m_Center, out);
}

void SphereCollider::FetchPoseFromTransform()
{
    FetchPoseFromTransformUtility(m_Center);
}

void SphereCollider::TransformChanged(int flags)
{
    Collider::TransformChanged(flags);
    PrimitiveTransformChanged(*this, flags, m_Shape);
}

// ---- capsule -------------------------------------------------------------------------------

CapsuleCollider::CapsuleCollider(MemLabelIdentifier label, ObjectCreationMode mode)
    : Collider(label, mode), m_Radius(0.5f), m_Height(1.0f), m_Direction(1), m_Center(0, 0, 0)
{
}

CapsuleCollider::~CapsuleCollider() {}

template<class TransferFunction>
void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius", (TransferMetaFlags)2048);
    transfer.Transfer(m_Height, "m_Height", (TransferMetaFlags)2048);
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.Transfer(m_Center, "m_Center");
}

void CapsuleCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f(0, 0, 0);
}

// The radius must be applied before the height, because SetHeight takes the radius from the
// shape's current geometry.
void CapsuleCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        SetRadius(m_Radius);
        SetHeight(m_Height);
        SetCenter(m_Center);
        SetDirection(m_Direction);
    }
    Collider::AwakeFromLoad(mode);
}

// Returns the radius in x and the length of the straight part, without the end caps, in y. Height
// scales along the capsule's axis, radius by the larger of the other two. Radius 0.5 and height 2
// along Y under scale (1,2,3) give a full height of 4, a radius of 1.5 and a straight part of 4 -
// 3 = 1.
Vector3f CapsuleCollider::Extents(float radius, float height, int direction, const Vector3f& s)
{
    const int d = SafeDirection(direction);
    float h = std::fabs(height * s[d]);
    if (!(h >= kMinRadius))
        h = kMinRadius;
    float r = radius * std::max(std::fabs(s[(d + 1) % 3]), std::fabs(s[(d + 2) % 3]));
    float c = h - 2.0f * r;
    if (!(r >= kMinRadius))
        r = kMinRadius;
    // A capsule no taller than its diameter would have a zero or negative straight part; it gets
    // the minimum and is close to a sphere.
    if (!(c >= kMinRadius))
        c = kMinRadius;
    return Vector3f(r, c, 0);
}

Vector3f CapsuleCollider::GetGlobalExtents(const Vector3f& scale) const
{
    const Vector3f ws = GetGameObjectPtr() != nullptr ? GetTransform().GetWorldScaleLossy() : Vector3f(1, 1, 1);
    return Extents(m_Radius, m_Height, m_Direction, Scale(ws, scale));
}

// PhysX capsules lie along X, so the other directions need a quarter turn: about Z for direction
// 1, about Y for direction 2. The turns lead to -Y and -Z, which makes no difference because both
// ends are alike. Other values stay on X, matching SafeDirection.
Quaternionf CapsuleCollider::GetLocalRotation() const
{
    if (m_Direction == 1)
        return Quaternionf(0, 0, -0.70710677f, 0.70710677f);
    if (m_Direction == 2)
        return Quaternionf(0, 0.70710677f, 0, 0.70710677f);
    return Quaternionf(0, 0, 0, 1);
}

void CapsuleCollider::Create(const Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Cleanup();
    const Vector3f e = GetGlobalExtents(Vector3f(1, 1, 1));
    // PhysX takes half the length of the straight part, hence the 0.5.
    physx::PxCapsuleGeometry geometry(e.x, e.y * 0.5f);
    FinalizeCreate(geometry, ignore);
}

void CapsuleCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    const Vector3f e = GetGlobalExtents(Vector3f(1, 1, 1));
    m_Shape->setGeometry(physx::PxCapsuleGeometry(e.x, e.y * 0.5f));
}

void CapsuleCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (m_Shape != nullptr)
    {
        ScaleChanged();
        RigidbodyMassDistributionChanged();
    }
}

void CapsuleCollider::SetHeight(float height)
{
    m_Height = height;
    if (m_Shape != nullptr)
    {
        const physx::PxGeometryHolder g = m_Shape->getGeometry();
        const Vector3f e = GetGlobalExtents(Vector3f(1, 1, 1));
        // Only the half height changes; the radius is carried over from the current geometry.
        m_Shape->setGeometry(physx::PxCapsuleGeometry(g.capsule.radius, e.y * 0.5f));
        RigidbodyMassDistributionChanged();
    }
}

void CapsuleCollider::SetDirection(int direction)
{
    m_Direction = direction;
    // The top bit alone is enough to re-pose the shape, since the direction is part of its
    // rotation, and to update the body's mass.
    TransformChanged(int(0x80000000u));
}

void CapsuleCollider::SetCenter(const Vector3f& centre)
{
    m_Center = centre;
    TransformChanged(int(0x80000003u));
}

// Rotates half of the straight part into world space and adds the radius on each axis. An upright
// capsule with radius 0.5 and a straight part of 1 has extents (0.5,1,0.5).
AABB CapsuleCollider::GetBounds() const
{
    if (m_Shape == nullptr)
        return Collider::GetBounds();
    const Vector3f e = GetGlobalExtents(Vector3f(1, 1, 1));
    Vector3f v(0, 0, 0);
    v[SafeDirection(m_Direction)] = e.y * 0.5f;
    // Turns the vector without scaling it, which is right because the extents already include the
    // scale.
    v = GetTransform().TransformDirection(v);
    return AABB(GetTransform().TransformPoint(m_Center), Vector3f(std::fabs(v.x) + e.x, std::fabs(v.y) + e.x, std::fabs(v.z) + e.x));
}

void CapsuleCollider::GetPositionAndRotation(const Transform& transform, Matrix4x4f& out) const
{
    // The local rotation is applied first, turning the X-aligned capsule to its direction before
    // the object's own rotation.
    out.SetTR(transform.TransformPoint(m_Center), transform.GetRotation() * GetLocalRotation());
}

// Does not use the shared helper, which knows about the centre but not about the extra rotation
// for the direction.
void CapsuleCollider::FetchPoseFromTransform()
{
    if (m_Shape == nullptr)
        return;
    Matrix4x4f m;
    GetPositionAndRotation(GetTransform(), m);
    if (MatrixIsFinite(m))
        m_Shape->getActor()->setGlobalPose(ToPose(m), true);
}

void CapsuleCollider::TransformChanged(int flags)
{
    Collider::TransformChanged(flags);
    PrimitiveTransformChanged(*this, flags, m_Shape);
}

// Only the base registration passes InitializeClass, where the message handlers are set up; the
// three primitives below have no initializer of their own.
void RegisterClass_Collider()
{
    RegisterInitializeClassCallback(Collider::GetClassIDStatic(), &Collider::RegisterClass, &Collider::InitializeClass, nullptr,
                                    &Collider::CleanupClass);
}

void RegisterClass_BoxCollider()
{
    RegisterInitializeClassCallback(BoxCollider::GetClassIDStatic(), &BoxCollider::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_SphereCollider()
{
    RegisterInitializeClassCallback(SphereCollider::GetClassIDStatic(), &SphereCollider::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_CapsuleCollider()
{
    RegisterInitializeClassCallback(CapsuleCollider::GetClassIDStatic(), &CapsuleCollider::RegisterClass, nullptr, nullptr, nullptr);
}

// Measures against the axis-aligned bounds, so the point can lie off the real surface, for
// instance at the corner of a sphere's box.
void Collider::ClosestPointOnBounds(const Vector3f& position, Vector3f& point, float& sqrDistance) const
{
    CalculateClosestPoint(position, GetBounds(), point, sqrDistance);
}

// Tests the ray against this shape alone, without a scene query, so layers and ignore lists play
// no part. On false, hit is left untouched.
bool Collider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const
{
    // A direction of no length has no ray to cast (the kit takes unit directions).
    const float length = Magnitude(ray.m_Direction);
    // The negated comparisons turn away NaN lengths and distances as well.
    if (m_Shape == nullptr || !(length > Vector3f::epsilon) || !(maxDistance >= 0))
        return false;
    // With a unit direction, maxDistance is measured in world units however long the caller's
    // vector was.
    const Vector3f direction = ray.m_Direction / length;
    physx::PxRaycastHit kitHit;
    if (!physx::PxGeometryQuery::raycast(ToPx(ray.m_Origin), ToPx(direction), m_Shape->getGeometry(), physx::PxShapeGlobalPose(*m_Shape),
                                         maxDistance, kitHit))
        return false;
    PxToRaycastHit(kitHit, hit);
    hit.collider = const_cast<Collider*>(this);
    return true;
}
