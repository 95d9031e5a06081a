// Random bytes read as one of the 3D joint classes (hinge, fixed, spring, character, configurable)
// or a wheel collider through the streamed and the tolerant readers, in either byte order, on a body
// beside a second one above a static box; then the joint or wheel is created and the world stepped
// ten times, the wheel driven. Stored links to connected bodies name the writer's objects, so they
// reach bodies that are gone or others.
//
// Input: byte 0 selects the mode (bit 0: byte-swapped data; bit 1: tolerant reader; bits 2-4: the
// class, 0 hinge, 1 fixed, 2 spring, 3 character, 4 configurable, 5 wheel, others as 0), the rest is
// the joint's or wheel's data.
//
// Seeds: run with OSTRA_PHYSICS_SEEDS=<folder> set and the fuzzer writes each class with settings
// away from the defaults, in every mode, there and exits; Fuzz/corpus/PhysicsJointRead was made
// that way.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "ObjectSeedFiles.h"
#include "PhysicsFuzzWorld.h"
#include "Support/ObjectStreams.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Runtime/Serialize/SerializeUtility.h"

namespace
{
const int kKinds = 6;
const char* const kJointClasses[kKinds] = {"HingeJoint", "FixedJoint", "SpringJoint", "CharacterJoint", "ConfigurableJoint", "WheelCollider"};
const int kWheel = 5;
TypeTree g_Trees[kKinds];

struct JointWorld
{
    std::vector<int> objects;
    GameObject* body = nullptr;
    GameObject* other = nullptr;

    Ostra::Component* Make(int kind)
    {
        GameObject& ground = CreateGameObject("Ground", "Transform", "BoxCollider", nullptr);
        GameObject& go = CreateGameObject("Body", "Transform", "Rigidbody", "BoxCollider", kJointClasses[kind], nullptr);
        GameObject& second = CreateGameObject("Other", "Transform", "Rigidbody", "SphereCollider", nullptr);
        static_cast<Transform*>(go.QueryComponentTransform())->SetPosition(Vector3f(0, 2, 0));
        static_cast<Transform*>(second.QueryComponentTransform())->SetPosition(Vector3f(1, 2.5f, 0));
        objects = {ground.GetInstanceID(), go.GetInstanceID(), second.GetInstanceID()};
        body = &go;
        other = &second;
        return static_cast<Ostra::Component*>(
            go.QueryComponentImplementation(kind == kWheel ? WheelCollider::GetClassIDStatic() : Ostra::Joint::GetClassIDStatic()));
    }
    Rigidbody* OtherBody() const { return static_cast<Rigidbody*>(other->QueryComponentImplementation(Rigidbody::GetClassIDStatic())); }
    void DestroyAll()
    {
        for (size_t i = objects.size(); i-- > 0;)
            if (Object* o = Object::IDToPointer(objects[i]))
                DestroyObjectHighLevel(o, true);
        objects.clear();
        body = other = nullptr;
    }
};

using physicsfuzz::StartWorld;

// Each joint away from its defaults and tied to the other body: limits, motor and spring on a
// hinge, a breakable weld, a spring band, tight character limits, a configurable joint with drives.
Object* SampleJoint(JointWorld& world, int kind)
{
    if (kind == kWheel)
    {
        WheelCollider* wheel = static_cast<WheelCollider*>(world.Make(kind));
        wheel->Reset();
        wheel->SetRadius(0.4f);
        wheel->SetCenter(Vector3f(0, -0.2f, 0.5f));
        wheel->SetMass(15);
        WheelFrictionCurve grip;
        grip.SetToDefault(1);
        grip.m_Stiffness = 2;
        wheel->SetSidewaysFriction(grip);
        return wheel;
    }
    Ostra::Joint* joint = static_cast<Ostra::Joint*>(world.Make(kind));
    joint->Reset();
    joint->SetConnectedBody(PPtr<Rigidbody>(world.OtherBody()));
    joint->SetAnchor(Vector3f(0.2f, 0.5f, 0));
    joint->SetBreakForce(500);
    switch (kind)
    {
    case 0:
    {
        Ostra::HingeJoint& h = *static_cast<Ostra::HingeJoint*>(joint);
        Ostra::JointLimits limits;
        limits.min = -30;
        limits.max = 60;
        limits.bounciness = 0.3f;
        h.SetLimits(limits);
        h.SetUseLimits(true);
        Ostra::JointSpring spring;
        spring.spring = 20;
        spring.targetPosition = 15;
        h.SetSpring(spring);
        h.SetUseSpring(true);
        break;
    }
    case 1:
        joint->SetBreakTorque(40);
        break;
    case 2:
    {
        Ostra::SpringJoint& s = *static_cast<Ostra::SpringJoint*>(joint);
        s.SetMinDistance(0.5f);
        s.SetMaxDistance(1.5f);
        s.SetSpring(30);
        break;
    }
    case 3:
    {
        Ostra::CharacterJoint& c = *static_cast<Ostra::CharacterJoint*>(joint);
        Ostra::SoftJointLimit l;
        l.limit = 10;
        c.SetSwing1Limit(l);
        l.limit = -45;
        c.SetLowTwistLimit(l);
        c.SetEnableProjection(true);
        break;
    }
    default:
    {
        Ostra::ConfigurableJoint& c = *static_cast<Ostra::ConfigurableJoint*>(joint);
        c.SetMotion(0, 0);
        c.SetMotion(1, 1);
        Ostra::SoftJointLimit l;
        l.limit = 0.5f;
        c.SetLinearLimit(l);
        Ostra::JointDrive d;
        d.positionSpring = 50;
        d.positionDamper = 2;
        c.SetDrive(4, d);
        c.SetTargetRotation(Quaternionf(0, 0.2588f, 0, 0.9659f));
        c.SetSwapBodies(true);
        break;
    }
    }
    return joint;
}

void WriteJointSeeds(const char* folder)
{
    static const char* const kNames[kKinds] = {"hinge", "fixed", "spring", "character", "configurable", "wheel"};
    JointWorld world;
    FuzzSupport::WriteObjectSeeds(
        folder, kNames, kKinds, [&world](int kind) { return SampleJoint(world, kind); }, [](int kind) { return kind << 2; },
        [&world](Object*) { world.DestroyAll(); });
}

bool QuietConsole(LogType, const char*, va_list)
{
    return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    StartWorld();
    if (const char* folder = getenv("OSTRA_PHYSICS_SEEDS"))
    {
        WriteJointSeeds(folder);
        exit(0);
    }
    JointWorld world;
    for (int kind = 0; kind < kKinds; ++kind)
    {
        GenerateTypeTree(*world.Make(kind), g_Trees[kind], kNoTransferInstructionFlags);
        world.DestroyAll();
    }
    SetLogEntryHandler(&QuietConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const TestSupport::ReaderKind reader = (TestSupport::ReaderKind)(data[0] & 3);
    int kind = (data[0] >> 2) & 7;
    if (kind >= kKinds)
        kind = 0;
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    JointWorld world;
    Ostra::Component* target = world.Make(kind);
    TestSupport::ReadObject(reader, bytes, g_Trees[kind], *target);
    // The stored game-object link names the writer's object; in a loaded file it is this one's.
    target->SetGameObjectInternal(world.body);
    target->CheckConsistency();
    target->AwakeFromLoad(0);
    if (kind == kWheel)
    {
        WheelCollider* wheel = static_cast<WheelCollider*>(target);
        wheel->SetMotorTorque(200);
        wheel->SetSteerAngle(20);
    }
    for (int step = 0; step < 10; ++step)
        GetPhysicsManager().FixedUpdate();
    // Whatever was read, the bodies' poses stay poses.
    for (GameObject* go : {world.body, world.other})
    {
        Rigidbody* body = static_cast<Rigidbody*>(go->QueryComponentImplementation(54));
        if (body != nullptr && body->GetActor() != nullptr && !body->GetActor()->getGlobalPose().isFinite())
            __builtin_trap();
    }
    world.DestroyAll();
    return 0;
}
