// Random bytes read as a 2D physics settings manager, rigid body, material, box, circle or edge
// collider, constant force, polygon collider, one of the nine joints or one of the five effectors
// through the streamed and the
// tolerant readers, in either byte order; the result is built in the 2D world (a component on a game
// object with a static ground below it, the settings in their slot, the material on a falling box, a
// joint connected to a second body, an effector over a trigger or solid box a second body falls
// into) and ten fixed steps run, with the joints' break walk and the effectors' updates.
//
// Input: byte 0 selects the mode (bit 0: byte-swapped data; bit 1: tolerant reader; bits 2-6: the
// class, 0 settings, 1 rigid body, 2 material, 3 box, 4 circle, 5 edge, 6 constant force,
// 7 polygon, 8 distance, 9 spring, 10 fixed, 11 target, 12 hinge, 13 slider, 14 wheel,
// 15 friction, 16 relative joint, 17 area, 18 buoyancy, 19 point, 20 platform, 21 surface
// effector; larger values wrap), the rest is the object data.
//
// Seeds: run with OSTRA_PHYSICS2D_READ_SEEDS=<folder> set and the fuzzer writes a sample of every
// class in every mode there and exits; Fuzz/corpus/Physics2DRead was made that way.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <limits>
#include <string>

#include "ObjectSeedFiles.h"
#include "Support/ObjectStreams.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/ConstantForce2D.h"
#include "Runtime/Physics2D/Effectors/Effector2D.h"
#include "Runtime/Physics2D/Joints/JointTypes2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialize/SerializeUtility.h"

namespace
{
// The values are a file format as well as an index: the class bits of the input byte map straight
// to them, so moving an entry changes what stored inputs mean. The joints must stay together and
// the effectors must stay last, because IsJoint and IsEffector test ranges.
enum Kind
{
    kSettings,
    kRigidbody,
    kMaterial,
    kBox,
    kCircle,
    kEdge,
    kConstantForce,
    kPolygon,
    kDistanceJoint,
    kSpringJoint,
    kFixedJoint,
    kTargetJoint,
    kHingeJoint,
    kSliderJoint,
    kWheelJoint,
    kFrictionJoint,
    kRelativeJoint,
    kAreaEffector,
    kBuoyancyEffector,
    kPointEffector,
    kPlatformEffector,
    kSurfaceEffector,
    kKindCount
};
// Indexed by Kind, in the same order. The array has a fixed size, so a forgotten entry would
// compile and become 0 rather than fail the build.
const int kClassIDs[kKindCount] = {19, 50, 62, 61, 58, 68, 247, 60, 232, 231, 255, 257, 233, 234, 235, 256, 254,
                                   249, 253, 250, 251, 252};
// Also indexed by Kind; these names are handed to the seed writer. A forgotten entry here would be
// a null pointer.
const char* const kNames[kKindCount] = {"settings",       "rigidbody",     "material",       "box",
                                        "circle",         "edge",          "constant-force", "polygon",
                                        "distance-joint", "spring-joint",  "fixed-joint",    "target-joint",
                                        "hinge-joint",    "slider-joint",  "wheel-joint",    "friction-joint",
                                        "relative-joint", "area-effector",  "buoyancy-effector", "point-effector",
                                        "platform-effector", "surface-effector"};

// True for 8 to 16, both ends included; a new joint kind has to be placed between these two to be
// given a connected body in Exercise.
bool IsJoint(int kind)
{
    return kind >= kDistanceJoint && kind <= kRelativeJoint;
}

// There is no upper bound, so this relies on the kind being below kKindCount, which the modulo in
// LLVMFuzzerTestOneInput ensures.
bool IsEffector(int kind)
{
    return kind >= kAreaEffector;
}

// One type tree per kind, filled once at start-up from the sample objects and then passed to the
// reader on each input.
TypeTree g_Trees[kKindCount];
// The default settings object that fills the manager slot between inputs. A settings input
// replaces it for its run, and Exercise puts it back.
Physics2DSettings* g_Settings = nullptr;

// Reset runs before the caller sets or reads anything, so both the samples and the fuzzed objects
// start from the same state. The caller owns the result.
Object* NewObject(int kind)
{
    Object* object = Object::Produce(kClassIDs[kind], 0, kMemBaseObject, kCreateObjectDefault);
    object->Reset();
    return object;
}

// Builds an unattached object with some properties set for its kind. It serves two callers: the
// seed writer, and the start-up loop that derives the type trees. The static casts are unchecked,
// so each case must match the class ID at the same index.
Object* SampleObject(int kind)
{
    Object* object = NewObject(kind);
    switch (kind)
    {
    case kSettings:
        static_cast<Physics2DSettings*>(object)->SetGravity(Vector2f(1.0f, -5.0f));
        static_cast<Physics2DSettings*>(object)->IgnoreLayerCollision(3, 4, true);
        break;
    case kRigidbody:
        static_cast<Rigidbody2D*>(object)->SetConstraints(Rigidbody2D::kFreezeRotation | Rigidbody2D::kFreezePositionX);
        static_cast<Rigidbody2D*>(object)->SetDrag(0.5f);
        break;
    case kMaterial:
        static_cast<PhysicsMaterial2D*>(object)->SetFriction(0.7f);
        static_cast<PhysicsMaterial2D*>(object)->SetBounciness(0.3f);
        break;
    case kBox:
        static_cast<BoxCollider2D*>(object)->SetSize(Vector2f(0.5f, 2.0f));
        static_cast<BoxCollider2D*>(object)->SetOffset(Vector2f(0.25f, 0.0f));
        break;
    case kCircle:
        static_cast<CircleCollider2D*>(object)->SetRadius(0.75f);
        break;
    case kEdge:
    {
        // Four points make an open chain of three segments; the count passed below must follow the
        // length of this array.
        const Vector2f points[] = {Vector2f(-1, 0), Vector2f(0, -0.5f), Vector2f(1, 0), Vector2f(1.5f, 1)};
        static_cast<EdgeCollider2D*>(object)->SetPoints(points, 4);
        break;
    }
    case kConstantForce:
        static_cast<ConstantForce2D*>(object)->SetForce(Vector2f(0.0f, 12.0f));
        static_cast<ConstantForce2D*>(object)->SetRelativeForce(Vector2f(1.0f, 0.0f));
        static_cast<ConstantForce2D*>(object)->SetTorque(45.0f);
        break;
    case kPolygon:
    {
        // An "L" with a square hole in its corner.
        PolygonCollider2D* polygon = static_cast<PolygonCollider2D*>(object);
        const Vector2f outline[] = {Vector2f(0, 0), Vector2f(2, 0), Vector2f(2, 1), Vector2f(1, 1), Vector2f(1, 2), Vector2f(0, 2)};
        const Vector2f hole[] = {Vector2f(0.2f, 0.2f), Vector2f(0.2f, 0.6f), Vector2f(0.6f, 0.6f), Vector2f(0.6f, 0.2f)};
        // The outline runs counter-clockwise and the hole clockwise. The path count is set first
        // so that indices 0 and 1 exist when the paths are stored.
        Polygon2D::Path a, b;
        a.assign(outline, outline + 6);
        b.assign(hole, hole + 4);
        polygon->GetPoly().SetPathCount(2);
        polygon->GetPoly().SetPath(0, a);
        polygon->GetPoly().SetPath(1, b);
        break;
    }
    default:
        if (IsJoint(kind))
        {
            Joint2D* joint = static_cast<Joint2D*>(object);
            // The kind number varies which limits are finite. Distance (8) gets force 50 and
            // infinite torque, spring (9) infinite force and torque 20, hinge (12) both finite,
            // and slider (13) neither.
            joint->SetBreakForce(kind % 2 == 0 ? 50.0f : std::numeric_limits<float>::infinity());
            joint->SetBreakTorque(kind % 3 == 0 ? 20.0f : std::numeric_limits<float>::infinity());
            // These two kinds are kept away from the AnchoredJoint2D cast, which static_cast would
            // not check.
            if (kind != kTargetJoint && kind != kRelativeJoint)
                static_cast<AnchoredJoint2D*>(joint)->SetAnchor(Vector2f(0.25f, -0.5f));
        }
        if (kind == kHingeJoint)
        {
            JointAngleLimits2D limits;
            limits.m_LowerAngle = -20.0f;
            limits.m_UpperAngle = 45.0f;
            static_cast<HingeJoint2D*>(object)->SetLimits(limits);
        }
        else if (kind == kSliderJoint)
        {
            JointMotor2D motor;
            motor.m_MotorSpeed = 2.0f;
            static_cast<SliderJoint2D*>(object)->SetMotor(motor);
        }
        else if (kind == kWheelJoint)
        {
            JointSuspension2D suspension;
            suspension.m_Angle = 60.0f;
            static_cast<WheelJoint2D*>(object)->SetSuspension(suspension);
        }
        else if (kind == kDistanceJoint)
            static_cast<DistanceJoint2D*>(object)->SetMaxDistanceOnly(true);
        else if (kind == kTargetJoint)
            static_cast<TargetJoint2D*>(object)->SetTarget(Vector2f(1.0f, 3.0f));
        else if (kind == kAreaEffector)
        {
            static_cast<AreaEffector2D*>(object)->SetForceVariation(3.0f);
            static_cast<AreaEffector2D*>(object)->SetForceTarget(1);
        }
        else if (kind == kBuoyancyEffector)
        {
            static_cast<BuoyancyEffector2D*>(object)->SetSurfaceLevel(0.5f);
            static_cast<BuoyancyEffector2D*>(object)->SetFlowMagnitude(2.0f);
        }
        else if (kind == kPointEffector)
        {
            static_cast<PointEffector2D*>(object)->SetForceMode(2);
            static_cast<PointEffector2D*>(object)->SetForceSource(1);
        }
        else if (kind == kPlatformEffector)
            static_cast<PlatformEffector2D*>(object)->SetSurfaceArc(120.0f);
        else if (kind == kSurfaceEffector)
            static_cast<SurfaceEffector2D*>(object)->SetSpeed(3.0f);
        break;
    }
    return object;
}

// Runs once per process, and the order matters: the object system is initialized before classes
// register, registration is finished before InitializeAllClasses, and the physics module is
// initialized before the per-class initialize callbacks run.
void RegisterClasses()
{
    Object::StaticInitialize();
    InitializeBatchDelete();
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_Transform();
    RegisterClass_Behaviour();
    RegisterClass_GameManager();
    RegisterClass_GlobalGameManager();
    RegisterClass_NamedObject();
    RegisterPhysics2DClasses();
    Object::InitializeAllClasses();
    // Guarded so that message identifiers which are already registered are not set up a second
    // time.
    if (MessageIdentifier::GetRegisteredMessages().empty())
        MessageIdentifier::StaticInitialize();
    GameObject::InitializeMessageIdentifiers();
    InitializePhysics2DModule();
    Object::CallInitializeClass();
    GameObject::InitializeMessageHandlers();
    Object::CallPostInitializeClass();
    SetIsWorldPlaying(true);
}

// The slot is filled before the awake call, so code reached from AwakeFromLoad that asks for the
// current settings finds this object.
void UseSettings(Physics2DSettings* settings)
{
    SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, settings);
    settings->AwakeFromLoad(0);
}

// The position is set while the object has only its Transform, so components added later start at
// the right place.
GameObject& Make(const char* name, const Vector3f& position)
{
    GameObject& go = CreateGameObject(name, "Transform", nullptr);
    go.QueryComponent<Transform>()->SetPosition(position);
    return go;
}

// The read component joins a game object of its own, as a loaded scene's components do.
void Attach(GameObject& go, Ostra::Component* component)
{
    component->SetGameObjectInternal(nullptr);
    GameObject::AddComponentInternal(go, *component);
    component->AwakeFromLoad(0);
}

// Takes over the object and destroys it by the end: attached components go with their game object,
// while settings and materials are destroyed explicitly. The settings slot is restored too, so one
// input does not leave its settings to the next.
void Exercise(int kind, Object* object)
{
    object->CheckConsistency();
    // With a height of 0.5 centred at y = -1, the ground's top lies at -0.75 and it spans x from
    // -3 to 3. It has no rigid body, so it stays static.
    GameObject& ground = Make("Ground", Vector3f(0, -1, 0));
    std::string error;
    static_cast<BoxCollider2D*>(AddComponent(ground, BoxCollider2D::GetClassIDStatic(), nullptr, &error))
        ->SetSize(Vector2f(6.0f, 0.5f));
    GameObject& go = Make("Read", Vector3f(0.5f, 1.0f, 0.0f));
    if (kind == kSettings)
    {
        UseSettings(static_cast<Physics2DSettings*>(object));
        AddComponent(go, Rigidbody2D::GetClassIDStatic(), nullptr, &error);
        AddComponent(go, CircleCollider2D::GetClassIDStatic(), nullptr, &error);
    }
    else if (kind == kMaterial)
    {
        AddComponent(go, Rigidbody2D::GetClassIDStatic(), nullptr, &error);
        static_cast<Collider2D*>(AddComponent(go, BoxCollider2D::GetClassIDStatic(), nullptr, &error))
            ->SetMaterial(PPtr<PhysicsMaterial2D>(static_cast<PhysicsMaterial2D*>(object)));
    }
    else if (kind == kRigidbody)
    {
        // The read body is attached before the box, so the collider is added to an object that
        // already has its body.
        Attach(go, static_cast<Ostra::Component*>(object));
        AddComponent(go, BoxCollider2D::GetClassIDStatic(), nullptr, &error);
    }
    else if (IsEffector(kind))
    {
        // A box used by the read effector, a trigger for the area kinds, with a body falling into it.
        BoxCollider2D* box = static_cast<BoxCollider2D*>(AddComponent(go, BoxCollider2D::GetClassIDStatic(), nullptr, &error));
        if (box != nullptr)
        {
            box->SetSize(Vector2f(3.0f, 1.0f));
            // Area, buoyancy and point effectors get a trigger; platform and surface effectors get
            // a solid box to land on. No rigid body is added here, so the box itself does not
            // fall.
            box->SetIsTrigger(kind != kPlatformEffector && kind != kSurfaceEffector);
            box->SetUsedByEffector(true);
        }
        Attach(go, static_cast<Ostra::Component*>(object));
    }
    else
    {
        AddComponent(go, Rigidbody2D::GetClassIDStatic(), nullptr, &error);
        Attach(go, static_cast<Ostra::Component*>(object));
        // The collider kinds bring their own shape, but a constant force or a joint has none, so
        // the body is given a circle.
        if (kind == kConstantForce || IsJoint(kind))
            AddComponent(go, CircleCollider2D::GetClassIDStatic(), nullptr, &error);
    }
    GameObject* other = nullptr;
    if (IsEffector(kind))
    {
        // The effector box is 1 high and centred at y = 1, so its top is at 1.5. This body's
        // centre starts 0.1 above that, close enough to meet the box within the few steps that
        // run.
        other = &Make("Other", Vector3f(0.5f, 1.6f, 0.0f));
        AddComponent(*other, Rigidbody2D::GetClassIDStatic(), nullptr, &error);
        AddComponent(*other, CircleCollider2D::GetClassIDStatic(), nullptr, &error);
    }
    else if (IsJoint(kind))
    {
        // A second body to connect: the read joint stands as loaded first, then is re-made to it.
        Joint2D* joint = static_cast<Joint2D*>(object);
        // Taken before the step, since the joint could not be asked for it after being destroyed.
        const int jointID = joint->GetInstanceID();
        other = &Make("Other", Vector3f(1.5f, 1.5f, 0.0f));
        AddComponent(*other, Rigidbody2D::GetClassIDStatic(), nullptr, &error);
        AddComponent(*other, BoxCollider2D::GetClassIDStatic(), nullptr, &error);
        // The step may break the joint and destroy it: it is found again by its ID.
        if (Physics2DManager* manager = GetPhysicsManager2D())
            manager->FixedUpdate();
        // The order of the two tests matters: the pointer is only compared until the lookup has
        // shown that the joint still exists, and only then is it dereferenced.
        if (Object::IDToPointer(jointID) == joint && joint->UseConnectedBody())
            joint->SetConnectedBody(PPtr<Rigidbody2D>(other->QueryComponent<Rigidbody2D>()));
    }
    Physics2DManager* manager = GetPhysicsManager2D();
    for (int step = 0; step < 10 && manager != nullptr; ++step)
    {
        // The constant force is updated by hand ahead of the manager, so what it applies is in
        // place for the same step.
        if (kind == kConstantForce)
            static_cast<ConstantForce2D*>(object)->FixedUpdate();
        manager->FixedUpdate();
        manager->DynamicUpdate();
    }
    // Requests a move after the ten steps, and the extra step below lets it take effect. Effector
    // kinds skip the move because their object has no rigid body.
    if (Rigidbody2D* body = go.QueryComponent<Rigidbody2D>())
        body->MovePosition(Vector2f(2.0f, 2.0f));
    if (manager != nullptr)
        manager->FixedUpdate();
    // The read object goes first, so a joint is gone before the body it connects to, and a
    // collider before the material it refers to.
    DestroyObjectHighLevel(&go, true);
    if (other != nullptr)
        DestroyObjectHighLevel(other, true);
    DestroyObjectHighLevel(&ground, true);
    if (kind == kSettings)
    {
        // The default settings return to the slot before the read ones are destroyed; otherwise
        // the manager context would keep a dangling pointer.
        UseSettings(g_Settings);
        DestroySingleObject(object);
    }
    else if (kind == kMaterial)
        DestroySingleObject(object);
}

bool QuietConsole(LogType, const char*, va_list)
{
    return false;
}
} // namespace

// Settings are installed before any sample is made, so sample objects are created with a filled
// manager slot.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterClasses();
    g_Settings = static_cast<Physics2DSettings*>(NewObject(kSettings));
    UseSettings(g_Settings);
    if (const char* folder = getenv("OSTRA_PHYSICS2D_READ_SEEDS"))
    {
        // Shifting by 2 puts the kind where LLVMFuzzerTestOneInput reads it and leaves the low two
        // bits free for the reader mode; hinge (12) becomes 48. The process exits before the trees
        // are built.
        FuzzSupport::WriteObjectSeeds(folder, kNames, kKindCount, &SampleObject, [](int kind) { return kind << 2; });
        exit(0);
    }
    for (int kind = 0; kind < kKindCount; ++kind)
    {
        Object* object = SampleObject(kind);
        GenerateTypeTree(*object, g_Trees[kind], kNoTransferInstructionFlags);
        DestroySingleObject(object);
    }
    // Installed last, so messages logged during start-up still go through the earlier handler.
    SetLogEntryHandler(&QuietConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    // The mask drops bit 7, and 22 to 31 wrap to 0 to 9. For example, mode 50 gives 12, a hinge
    // joint, with low bits 2 for the tolerant reader without swapping; mode 255 gives 31, which
    // wraps to 9, a spring joint.
    const int kind = ((mode >> 2) & 31) % kKindCount;
    dynamic_array<uint8_t> bytes;
    // A one-byte input gives an empty range here, and the read still runs on it.
    bytes.assign(data + 1, data + size);
    Object* object = NewObject(kind);
    TestSupport::ReadObject((TestSupport::ReaderKind)(mode & 3), bytes, g_Trees[kind], *object);
    // Exercise destroys the object, so it must not be used or freed after this call.
    Exercise(kind, object);
    return 0;
}
