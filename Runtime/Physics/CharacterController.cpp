/*
 * Moves an upright capsule through the physics scene by displacements and brings the result back
 * to the component. Create builds a kit controller from the serialized fields, on the one manager
 * shared by the controllers. Move then sweeps it, asking the two filters what may block, while the
 * shared hit report collects contacts. After the sweep Move sends those hits to the game object as
 * messages, and only then stores flags and velocity and writes the transform. SimpleMove adds
 * gravity and calls Move. Without a manager or with an invalid descriptor there is no controller,
 * and Move returns 0.
 */
#include "Runtime/Physics/CharacterController.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/ImmediateDestructionScope.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/VectorSerializeTraits.h"
#include "Runtime/Physics/PhysicsModule.h"

IMPLEMENT_OBJECT_SERIALIZE(CharacterController)

namespace
{
// Bound to one dynamics scene. While it is null, Create stops before making a controller.
physx::PxControllerManager* gControllerManager = nullptr;
// Shared by the controllers, since Create puts its address in each descriptor. Move has to empty
// it after its sweep, or the next controller to move would deliver these hits as its own.
ControllerHitReport gHitReport;
ControllerFilterCallback gControllerFilter;

// The frame's time step, from the time services; 0 without them or at a frame of no time.
float InverseFrameDelta()
{
    const PhysicsTimeServices* t = GetPhysicsTimeServices();
    const float inverse = t != nullptr && t->inverseDeltaTime != nullptr ? t->inverseDeltaTime() : 0.0f;
    // The finite test turns away the infinity or NaN that inverting a step of zero can give, so
    // callers may multiply by the result unchecked.
    return std::isfinite(inverse) && inverse > 0 ? inverse : 0.0f;
}
// Inverts back with the zero case kept apart: an inverse of 50 gives 0.02 seconds, an inverse of 0
// gives 0 and not a division by zero.
float FrameDelta()
{
    const float inverse = InverseFrameDelta();
    return inverse > 0 ? 1.0f / inverse : 0.0f;
}

// Relies on Create having stored the component in the descriptor's user data; the cast itself
// checks nothing.
CharacterController* ControllerComponent(const physx::PxController& c)
{
    return static_cast<CharacterController*>(c.getUserData());
}

// A field the class lacks is skipped without a report. For a reference field value is the object
// pointer itself, for a plain value it is the address of the value, which is why the caller passes
// self but &point.
void SetHitField(MonoObject* object, MonoClass* klass, const char* name, void* value)
{
    if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
        mono_field_set_value(object, field, value);
}

// The script form of a hit; null without the runtime or the class.
MonoObject* MakeScriptHit(CharacterController& controller, const ControllerHitReport::RecordedControllerColliderHit& hit)
{
    const PhysicsScriptingClasses* classes = GetPhysicsScriptingClasses();
    MonoClass* klass = classes != nullptr ? static_cast<MonoClass*>(classes->controllerColliderHit) : nullptr;
    if (klass == nullptr || !IsMonoRunning())
        return nullptr;
    MonoObject* object = mono_object_new(mono_domain_get(), klass);
    if (object == nullptr)
        return nullptr;
    MonoObject* self = Scripting::ScriptingWrapperFor(&controller);
    MonoObject* other = Scripting::ScriptingWrapperFor(hit.collider);
    Vector3f point = hit.point, normal = hit.normal, direction = hit.moveDirection;
    float length = hit.moveLength;
    int push = 0;
    SetHitField(object, klass, "m_Controller", self);
    SetHitField(object, klass, "m_Collider", other);
    SetHitField(object, klass, "m_Point", &point);
    SetHitField(object, klass, "m_Normal", &normal);
    SetHitField(object, klass, "m_MoveDirection", &direction);
    SetHitField(object, klass, "m_MoveLength", &length);
    SetHitField(object, klass, "m_Push", &push);
    return object;
}
} // namespace

// The kit compares cosines, not angles: 45 degrees gives about 0.707. Beyond 90 the cosine turns
// negative, so 120 degrees (-0.5) becomes 0, as does the tiny rounding error at 90 itself.
float SlopeLimitToCosine(float degrees)
{
    const float c = std::cos(degrees / 360.0f * 2.0f * 3.1415927f);
    return c < 0 ? 0.0f : c;
}

// ---- the kit callbacks ---------------------------------------------------------------------

physx::PxQueryHitType::Enum ControllerContactFilter::preFilter(const physx::PxFilterData& filterData, const physx::PxShape* shape,
                                                               const physx::PxRigidActor*, physx::PxU32&)
{
    // The capsule's own shape lies where the sweep begins, so it would otherwise block every move
    // at once.
    if (shape == m_Shape)
        return physx::PxQueryHitType::eNONE;
    if (shape == nullptr)
        return physx::PxQueryHitType::eBLOCK;
    // Two separate reasons to ignore a pair: the layers, taken from the low byte of word0 on both
    // sides, and the pair of colliders as told by the whole filter data.
    const physx::PxFilterData fd = shape->getQueryFilterData();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if ((manager != nullptr && manager->GetIgnoreCollision(int(filterData.word0 & 0xFF), int(fd.word0 & 0xFF))) ||
        PhysicsManager::GetIgnoreCollision(filterData, fd))
        return physx::PxQueryHitType::eNONE;
    // Colliders on the controller's own game object or below it are never met.
    const Collider* candidate = static_cast<const Collider*>(shape->userData);
    const Collider* self = m_Shape != nullptr ? static_cast<const Collider*>(m_Shape->userData) : nullptr;
    if (candidate != nullptr && self != nullptr && candidate->GetGameObjectPtr() != nullptr && self->GetGameObjectPtr() != nullptr)
    {
        // Walks from the candidate up through its parents. A collider on the same object matches
        // on the first step and one on a child later; a collider on a parent of the controller
        // never matches and still blocks.
        const Transform* own = &self->GetTransform();
        for (const Transform* t = &candidate->GetTransform(); t != nullptr; t = t->GetParent())
            if (t == own)
                return physx::PxQueryHitType::eNONE;
    }
    return physx::PxQueryHitType::eBLOCK;
}

// Returning true lets the two controllers collide. When a component, its game object, the manager
// or a shape is absent there is nothing to decide by, and the answer is to collide.
bool ControllerFilterCallback::filter(const physx::PxController& a, const physx::PxController& b)
{
    CharacterController* ca = ControllerComponent(a);
    CharacterController* cb = ControllerComponent(b);
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (ca == nullptr || cb == nullptr || manager == nullptr || ca->GetGameObjectPtr() == nullptr || cb->GetGameObjectPtr() == nullptr)
        return true;
    const uint32_t la = ca->GetGameObjectPtr()->GetLayer(), lb = cb->GetGameObjectPtr()->GetLayer();
    const std::vector<uint32_t>& matrix = manager->GetLayerCollisionMatrix();
    // Each row holds 32 bits, one for each other layer: for layers 8 and 10 this tests the value
    // 1024 in matrix[8]. The range checks come first because a shift by 32 or more is undefined
    // and a short matrix has no such row. A layer out of range means no collision.
    if (la >= 32 || lb >= 32 || la >= matrix.size() || (matrix[la] & (1u << lb)) == 0)
        return false;
    if (ca->GetShape() == nullptr || cb->GetShape() == nullptr)
        return true;
    const physx::PxFilterData fa = ca->GetShape()->getQueryFilterData(), fb = cb->GetShape()->getQueryFilterData();
    return !(manager->GetIgnoreCollision(int(fa.word0 & 0xFF), int(fb.word0 & 0xFF)) || PhysicsManager::GetIgnoreCollision(fa, fb));
}

// Runs inside the kit's move, so it only stores the hit and calls no handler. Nothing is kept when
// the mover's game object does not handle the message, which spares Move the building of script
// objects. The kit's double position is narrowed to float here.
void ControllerHitReport::Record(const physx::PxControllerHit& hit, Collider* collider)
{
    CharacterController* self = hit.controller != nullptr ? ControllerComponent(*hit.controller) : nullptr;
    GameObject* go = self != nullptr ? self->GetGameObjectPtr() : nullptr;
    if (go == nullptr || collider == nullptr || !go->WillHandleMessage(kControllerColliderHit))
        return;
    m_Recorded.push_back({collider, Vector3f(float(hit.worldPos.x), float(hit.worldPos.y), float(hit.worldPos.z)), ToVector(hit.worldNormal),
                          ToVector(hit.dir), hit.length});
}

void ControllerHitReport::onShapeHit(const physx::PxControllerShapeHit& hit)
{
    Record(hit, hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr);
}

// The other controller's component is itself a Collider, so this hit takes the same path as one on
// an ordinary shape.
void ControllerHitReport::onControllerHit(const physx::PxControllersHit& hit)
{
    Record(hit, hit.other != nullptr ? ControllerComponent(*hit.other) : nullptr);
}

// ---- the manager ---------------------------------------------------------------------------

void CharacterController::CreateControllerManager()
{
    // Calling it again while a manager exists changes nothing; without a dynamics scene the
    // manager stays null.
    if (GetDynamicsScene() != nullptr && gControllerManager == nullptr)
        gControllerManager = physx::PxCreateControllerManager(*GetDynamicsScene());
}

void CharacterController::CleanupControllerManager()
{
    if (gControllerManager != nullptr)
        gControllerManager->release();
    gControllerManager = nullptr;
}

// Exchanges the manager for one on the current dynamics scene. If there was none before, none is
// made.
void CharacterController::UpdateControllerManager()
{
    if (gControllerManager == nullptr)
        return;
    CleanupControllerManager();
    CreateControllerManager();
}

physx::PxControllerManager* CharacterController::GetControllerManager()
{
    return gControllerManager;
}

// ---- the component -------------------------------------------------------------------------

CharacterController::CharacterController(MemLabelIdentifier label, ObjectCreationMode mode)
    : Collider(label, mode), m_Controller(nullptr), m_MinMoveDistance(0.001f), m_SkinWidth(0.08f), m_SlopeLimit(45), m_StepOffset(0.3f), m_Height(2),
      m_Radius(0.3f), m_Center(0, 0, 0), m_DetectCollisions(true), m_VerticalSpeed(0), m_Velocity(0, 0, 0), m_SimpleMoveVelocity(0, 0, 0),
      m_CollisionFlags(0), m_LastMoveTime(0), m_EnableOverlapRecovery(true), m_PlacingTransform(false)
{
}

CharacterController::~CharacterController()
{
    if (m_Controller != nullptr)
        m_Controller->release();
    m_Controller = nullptr;
    m_Shape = nullptr;
}

template<class TransferFunction>
void CharacterController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The version has to be set before IsOldVersion is asked below. There a limit of 60 from
    // version 1 data becomes 45, while 30 is kept.
    transfer.SetVersion(2);
    transfer.Transfer(m_Height, "m_Height", (TransferMetaFlags)2048);
    transfer.Transfer(m_Radius, "m_Radius", (TransferMetaFlags)2048);
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit", (TransferMetaFlags)2048);
    transfer.Transfer(m_StepOffset, "m_StepOffset", (TransferMetaFlags)2048);
    transfer.Transfer(m_SkinWidth, "m_SkinWidth", (TransferMetaFlags)2048);
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center");
    // Older data walked slopes up to 45 degrees at most.
    if (transfer.IsOldVersion(1) && m_SlopeLimit >= 45)
        m_SlopeLimit = 45;
}

// Restores the same defaults as the constructor, for the serialized settings only; the motion
// state and the collision switch are left as they are.
void CharacterController::Reset()
{
    Super::Reset();
    m_MinMoveDistance = 0.001f;
    m_SkinWidth = 0.08f;
    m_SlopeLimit = 45;
    m_StepOffset = 0.3f;
    m_Height = 2;
    m_Radius = 0.3f;
    m_Center = Vector3f(0, 0, 0);
}

void CharacterController::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Comes before the base class awakes, so that m_Shape is in place by then if creation
    // succeeds. An inactive object gets no controller here.
    if (GetGameObjectPtr() != nullptr && GetGameObjectPtr()->IsActive())
        Create(nullptr);
    Collider::AwakeFromLoad(mode);
}

// Returns the radius in x and the height of the cylinder between the caps in y. With height 2,
// radius 0.3 and scale (1, 2, 3), the full height is 4, the radius 0.9 by the larger horizontal
// scale, and the cylinder 4 - 1.8 = 2.2. Mirrored scales count by their size.
Vector2f CharacterController::GetGlobalExtents() const
{
    const Vector3f s = GetGameObjectPtr() != nullptr ? GetTransform().GetWorldScaleLossy() : Vector3f(1, 1, 1);
    const float h = std::max(std::fabs(m_Height * s.y), 0.00001f);
    float r = m_Radius * std::max(std::fabs(s.x), std::fabs(s.z));
    float c = h - 2 * r;
    // The cylinder vanishes when the caps fill the height: height 1 with radius 0.6 gives -0.2,
    // raised to 0.00001, so the capsule ends up about 1.2 tall. Written as a negated comparison,
    // the test catches NaN too.
    if (!(c >= 0.00001f))
        c = 0.00001f;
    if (!(r >= 0.00001f))
        r = 0.00001f;
    return Vector2f(r, c);
}

Vector3f CharacterController::GetWorldCenterPosition() const
{
    return GetTransform().TransformPoint(m_Center);
}

AABB CharacterController::GetBounds() const
{
    if (m_Shape == nullptr)
        return Collider::GetBounds();
    const Vector2f e = GetGlobalExtents();
    // The vertical half size is one cap plus half the cylinder: 0.3 + 0.7 = 1 for the default
    // capsule of height 2. Rotation plays no part because the capsule stays upright.
    return AABB(GetWorldCenterPosition(), Vector3f(e.x, e.x + e.y * 0.5f, e.x));
}

// Goes through all the checks without stopping at the first failure, so one call reports every
// problem it finds. It changes no field. Create uses it to explain a descriptor the kit has
// refused.
bool CharacterController::ArePropertiesValidExplainErrors() const
{
    bool valid = true;
    if (m_SlopeLimit > 90)
    {
        PhysicsError("Slope Limit must be smaller than 90 degrees.", GetInstanceID());
        valid = false;
    }
    if (m_SlopeLimit < 0)
    {
        PhysicsWarning("Slope Limit should be positive or zero, clamping to zero.", GetInstanceID());
        valid = false;
    }
    if (!(m_SkinWidth > 0))
    {
        PhysicsError("Skin Width must be positive.", GetInstanceID());
        valid = false;
    }
    if (!(m_StepOffset > 0))
    {
        PhysicsError("Step Offset must be positive.", GetInstanceID());
        valid = false;
    }
    const Vector2f e = GetGlobalExtents();
    // The sum is the full scaled height, but the step offset itself is not scaled. At scale 0.1
    // the default capsule is 0.2 tall, and the default step of 0.3 fails here.
    if (m_StepOffset > 2 * e.x + e.y)
    {
        PhysicsError("Step Offset must be less or equal to <scaled Height> + <scaled Radius> * 2", GetInstanceID());
        valid = false;
    }
    return valid;
}

// Serves for rebuilding as well as for the first build. Vertical speed, velocity and last move
// time are not touched, so they outlive a rebuild.
void CharacterController::Create(const Rigidbody*)
{
    physx::PxCapsuleControllerDesc desc;
    desc.slopeLimit = SlopeLimitToCosine(m_SlopeLimit);
    desc.contactOffset = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    const Vector2f e = GetGlobalExtents();
    desc.radius = e.x;
    desc.height = e.y;
    const Vector3f p = GetWorldCenterPosition();
    desc.position = physx::PxExtendedVec3(p.x, p.y, p.z);
    PhysicsManager* manager = GetPhysicsManagerPtr();
    desc.material = manager != nullptr ? manager->GetDefaultPxMaterial() : nullptr;
    // Falls back to the first material the SDK holds, since the kit refuses a descriptor without
    // one.
    if (desc.material == nullptr && GetDynamicsSDK() != nullptr)
        GetDynamicsSDK()->getMaterials(&desc.material, 1, 0);
    desc.registerDeletionListener = true;
    desc.userData = this;
    desc.reportCallback = &gHitReport;
    desc.climbingMode = physx::PxCapsuleClimbingMode::eCONSTRAINED;
    // The old controller goes before the new descriptor is checked. A failed rebuild therefore
    // leaves the component with no controller, not with an outdated one.
    if (m_Controller != nullptr)
        m_Controller->release();
    m_Controller = nullptr;
    m_Shape = nullptr;
    if (!desc.isValid())
    {
        // When the component's own checks find nothing wrong, the refusal has a cause they do not
        // cover, such as a missing material, and gets this general message.
        if (ArePropertiesValidExplainErrors())
            PhysicsError("Uncaught error", GetInstanceID());
        return;
    }
    if (gControllerManager == nullptr)
        return;
    m_Controller = static_cast<physx::PxCapsuleController*>(gControllerManager->createController(desc));
    if (m_Controller == nullptr)
        return;
    physx::PxShape* shape = nullptr;
    m_Controller->getActor()->getShapes(&shape, 1, 0);
    m_Shape = shape;
    // The contact filter and the hit report find the collider through this pointer, so it must be
    // set before the first move.
    m_Shape->userData = this;
    SetupLayer();
    // Carries an earlier SetDetectCollisions(false) over to the new shape, for instance when
    // SetCenter rebuilds the controller.
    SetDisableCollision(!m_DetectCollisions);
    m_ContactFilter.setCharacterControllerShape(m_Shape);
}

void CharacterController::Cleanup()
{
    if (m_Controller != nullptr)
        m_Controller->release();
    m_Controller = nullptr;
    m_Shape = nullptr;
    // The shape went with the controller, so the filter must not keep a pointer to it.
    m_ContactFilter.setCharacterControllerShape(nullptr);
}

// Changes the live capsule in place around its present center. Without a controller nothing is
// lost, as Create reads the same extents later.
void CharacterController::Resize()
{
    if (m_Controller == nullptr)
        return;
    const Vector2f e = GetGlobalExtents();
    m_Controller->setRadius(e.x);
    m_Controller->setHeight(e.y);
}

void CharacterController::ScaleChanged()
{
    Resize();
}

void CharacterController::TransformChanged(int flags)
{
    // While Move writes its own result to the transform, the notice is ignored. Taking it for a
    // placement from outside would clear the vertical speed on each move, and a fall under
    // SimpleMove would never gather speed.
    if (m_Controller == nullptr || m_PlacingTransform)
        return;
    if ((flags & 0x8) != 0)
        Resize();
    if ((flags & 0x1) != 0)
    {
        // A transform placed from outside puts the capsule there directly, with no sweep against
        // what lies between. The fall speed is dropped so it does not carry on at the new place.
        const Vector3f p = GetWorldCenterPosition();
        m_Controller->setPosition(physx::PxExtendedVec3(p.x, p.y, p.z));
        m_VerticalSpeed = 0;
    }
}

// Takes a displacement, not a speed, and returns the kit's collision flags for this sweep.
// Handlers run before it returns, so the caller must expect the scene and this component to have
// changed.
int CharacterController::Move(const Vector3f& motion)
{
    if (m_Controller == nullptr)
        return 0;
    const physx::PxExtendedVec3 old = m_Controller->getPosition();
    // Makes the kit gather the surrounding geometry anew rather than reuse what it cached on an
    // earlier move.
    m_Controller->invalidateCache();
    const physx::PxFilterData data = m_Shape->getQueryFilterData();
    physx::PxControllerFilters filters(&data, &m_ContactFilter, &gControllerFilter);
    // Without ePREFILTER the kit would not call the contact filter, and the controller could meet
    // its own children.
    filters.mFilterFlags = physx::PxQueryFlag::eSTATIC | physx::PxQueryFlag::eDYNAMIC | physx::PxQueryFlag::ePREFILTER;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    const double now = manager != nullptr ? manager->GetSimulationTime() : 0.0;
    // A last move time of 0 stands for no earlier move and gives 0. Moves at times 1.00 and 1.02
    // give 0.02, and a second move at the same simulation time gives 0 again.
    const float elapsed = m_LastMoveTime > 0 ? float(now - m_LastMoveTime) : 0.0f;
    m_LastMoveTime = now;
    // The kit calls the filters and the hit report during this call, so the hits are complete when
    // it returns.
    const physx::PxU32 flags = m_Controller->move(ToPx(motion), m_MinMoveDistance, elapsed, filters);

    // Taken over first: a handler's own move records into a list of its own.
    std::vector<ControllerHitReport::RecordedControllerColliderHit> hits;
    hits.swap(gHitReport.Recorded());
    {
        // The list holds bare Collider pointers, and later entries are still read after earlier
        // handlers have run.
        ImmediateDestructionRefusedScope refuse;
        for (const ControllerHitReport::RecordedControllerColliderHit& hit : hits)
        {
            MessageData message;
            MonoObject* script = MakeScriptHit(*this, hit);
            message.SetPointer(script, 100003);
            message.scriptParameter = script;
            SendMessageAny(kControllerColliderHit, message);
            // A handler may have caused Cleanup or a failed rebuild. The members below need a live
            // controller, so the move ends here with flags, velocity and transform not updated by
            // it.
            if (m_Controller == nullptr)
                return int(flags);
        }
    }
    // Stored after the handlers, so a handler that asks IsGrounded gets the state from before this
    // move. If it moved the controller itself, the flags of this outer move replace those of the
    // inner one.
    m_CollisionFlags = int(flags);
    // Landing ends the fall; an upward speed is kept.
    if (IsGrounded() && m_VerticalSpeed < 0)
        m_VerticalSpeed = 0;
    // Read after the handlers, so a move made by one of them counts in the velocity. The velocity
    // follows the distance really covered: 0.1 units at an inverse step of 50 gives 5, however
    // much more was asked for.
    const physx::PxExtendedVec3 now3 = m_Controller->getPosition();
    const Vector3f before(float(old.x), float(old.y), float(old.z)), after(float(now3.x), float(now3.y), float(now3.z));
    // A frame of no time has no velocity.
    m_Velocity = (after - before) * InverseFrameDelta();
    m_PlacingTransform = true;
    // The kit's position is the capsule's center, not the object's origin. The offset places the
    // transform so that m_Center falls on that point.
    GetTransform().SetPositionWithLocalOffset(after, m_Center);
    m_PlacingTransform = false;
    return int(flags);
}

// Takes a speed and ignores its y, since gravity alone drives the vertical part. The result tells
// whether this move ended on the ground.
bool CharacterController::SimpleMove(const Vector3f& speed)
{
    const float dt = FrameDelta();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // Gravity is added on the ground too. From rest with a step of 0.02 the speed becomes about
    // -0.196, a push down of about 0.004 units, which keeps the contact that IsGrounded reports.
    // Move then clears the speed again.
    m_VerticalSpeed += dt * (manager != nullptr ? manager->GetGravity().y : -9.81f);
    Vector3f v;
    // This is the ground state left by the previous move. In the air the last speed used on the
    // ground goes on and the argument has no effect; before any ground contact that speed is zero,
    // so the fall is straight down.
    if (IsGrounded())
    {
        v = Vector3f(speed.x, m_VerticalSpeed, speed.z);
        m_SimpleMoveVelocity = v;
    }
    else
        v = Vector3f(m_SimpleMoveVelocity.x, m_VerticalSpeed, m_SimpleMoveVelocity.z);
    Move(v * dt);
    return IsGrounded();
}

void CharacterController::SetCenter(const Vector3f& center)
{
    // The kit's position derives from the center, so a rebuild through Create computes it afresh.
    m_Center = center;
    if (m_Controller != nullptr)
        Create(nullptr);
}

void CharacterController::SetSlopeLimit(float degrees)
{
    m_SlopeLimit = degrees;
    if (m_Controller != nullptr)
        Create(nullptr);
}

// Brings the value into the range from 0 to m_Height, reports the error and carries on: 3 at
// height 2 is stored as 2. The height compared is the unscaled one. A live controller takes the
// new value without a rebuild.
void CharacterController::SetStepOffset(float offset)
{
    if (offset < 0)
    {
        PhysicsError("Step offset can't be negative", GetInstanceID());
        offset = 0;
    }
    if (offset > m_Height)
    {
        PhysicsError("Step offset can't be greater than the height of the character controller", GetInstanceID());
        offset = m_Height;
    }
    m_StepOffset = offset;
    if (m_Controller != nullptr)
        m_Controller->setStepOffset(offset);
}

void CharacterController::SetSkinWidth(float width)
{
    if (width < 0)
    {
        PhysicsError("Skin width can't be negative", GetInstanceID());
        width = 0;
    }
    m_SkinWidth = width;
    if (m_Controller != nullptr)
        m_Controller->setContactOffset(width);
}

void CharacterController::SetRadius(float radius)
{
    // Stored unchecked; the floor in GetGlobalExtents turns a negative radius into 0.00001 for the
    // kit.
    m_Radius = radius;
    Resize();
}

void CharacterController::SetHeight(float height)
{
    // Also stored as given, but GetGlobalExtents takes its size, so -2 acts like 2.
    m_Height = height;
    Resize();
}

// The switch is remembered even without a controller, and Create applies it later. The sense turns
// around on the way, because the shape's setting disables collision.
void CharacterController::SetDetectCollisions(bool detect)
{
    m_DetectCollisions = detect;
    if (m_Controller != nullptr && m_Shape != nullptr)
        SetDisableCollision(!detect);
}

void CharacterController::SetEnableOverlapRecovery(bool enable)
{
    m_EnableOverlapRecovery = enable;
    // The setting belongs to the shared manager, so a call on one component acts on the other
    // controllers as well, and the latest call wins.
    if (gControllerManager != nullptr)
        gControllerManager->setOverlapRecoveryModule(enable);
}

// A request to become a trigger is reported and not carried out. Either argument clears a trigger
// flag that is already set, for example one from loaded data.
void CharacterController::SetIsTrigger(bool trigger)
{
    if (trigger)
        PhysicsError("A Character Controller cannot be a trigger.", GetInstanceID());
    if (GetIsTrigger())
        Collider::SetIsTrigger(false);
}

void RegisterClass_CharacterController()
{
    RegisterInitializeClassCallback(CharacterController::GetClassIDStatic(), &CharacterController::RegisterClass, &CharacterController::InitializeClass,
                                    nullptr, &CharacterController::CleanupClass);
}
