// Random bytes read as one of the 3D physics classes (the physics manager, a body, a box, sphere or
// capsule collider, a material, a mesh collider, a character controller) through the streamed and
// the tolerant readers, in either byte order, into a world of a falling body on a static box, then
// woken and stepped ten times (the controller moved at each step).
//
// Input: byte 0 selects the mode (bit 0: byte-swapped data; bit 1: tolerant reader; bits 2-4: the
// class, 0 manager, 1 body, 2 box, 3 sphere, 4 capsule, 5 material, 6 mesh collider, 7 controller),
// the rest is the object's data.
//
// Seeds: run with OSTRA_PHYSICS_SEEDS=<folder> set and the fuzzer writes each class with settings
// away from the defaults, in every mode, there and exits; Fuzz/corpus/PhysicsComponentRead was made
// that way.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <cmath>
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
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/SerializeUtility.h"

namespace
{
const int kKinds = 8;
const int kClassIDs[kKinds] = {55, 54, 65, 135, 136, 134, 64, 143};
TypeTree g_Trees[kKinds];

// A static box, and above it a body with a box, a sphere and a capsule: the objects each class is
// read into. DestroyAll takes them.
struct PhysicsWorld
{
    std::vector<int> objects;
    GameObject* body = nullptr;
    GameObject* mesh = nullptr;
    GameObject* walker = nullptr;

    void Make()
    {
        GameObject& ground = CreateGameObject("Ground", "Transform", "BoxCollider", nullptr);
        GameObject& go = CreateGameObject("Body", "Transform", "Rigidbody", "BoxCollider", "SphereCollider", "CapsuleCollider", nullptr);
        static_cast<Transform*>(go.QueryComponentTransform())->SetPosition(Vector3f(0, 2, 0));
        // A mesh collider of no mesh yet, and a character controller above the ground.
        GameObject& m = CreateGameObject("Mesh", "Transform", "MeshCollider", nullptr);
        GameObject& w = CreateGameObject("Walker", "Transform", "CharacterController", nullptr);
        static_cast<Transform*>(w.QueryComponentTransform())->SetPosition(Vector3f(3, 2, 0));
        objects = {ground.GetInstanceID(), go.GetInstanceID(), m.GetInstanceID(), w.GetInstanceID()};
        body = &go;
        mesh = &m;
        walker = &w;
    }
    void DestroyAll()
    {
        for (size_t i = objects.size(); i-- > 0;)
            if (Object* o = Object::IDToPointer(objects[i]))
                DestroyObjectHighLevel(o, true);
        objects.clear();
        body = nullptr;
        mesh = nullptr;
        walker = nullptr;
    }
};

GameObject* Owner(PhysicsWorld& world, int kind)
{
    return kind == 6 ? world.mesh : kind == 7 ? world.walker : world.body;
}

Object* Target(PhysicsWorld& world, int kind, PhysicMaterial*& material)
{
    if (kind == 0)
        return GetPhysicsManagerPtr();
    if (kind == 5)
    {
        material = static_cast<PhysicMaterial*>(Object::Produce(134, 0, kMemBaseObject, kCreateObjectDefault));
        material->Reset();
        return material;
    }
    return Owner(world, kind)->QueryComponentImplementation(kClassIDs[kind]);
}

using physicsfuzz::StartWorld;

// Each class away from its defaults: gravity and a layer row cleared, a heavy frozen interpolated
// body, an offset box, a large sphere, a capsule along z, a bouncy material.
Object* SampleObject(PhysicsWorld& world, int kind)
{
    world.Make();
    PhysicMaterial* material = nullptr;
    Object* target = Target(world, kind, material);
    switch (kind)
    {
    case 0:
        GetPhysicsManager().SetGravity(Vector3f(0, -5, 1));
        GetPhysicsManager().SetDefaultSolverIterations(12);
        GetPhysicsManager().IgnoreCollision(3, 4, true);
        break;
    case 1:
    {
        Rigidbody& b = *static_cast<Rigidbody*>(target);
        b.SetMass(3);
        b.SetDrag(0.5f);
        b.SetConstraints(kFreezeRotationX | kFreezePositionZ);
        b.SetInterpolation(1);
        b.SetCollisionDetectionMode(1);
        break;
    }
    case 2:
        static_cast<BoxCollider*>(target)->SetSize(Vector3f(2, 0.5f, 1));
        static_cast<BoxCollider*>(target)->SetCenter(Vector3f(0, 0.25f, 0));
        break;
    case 3:
        static_cast<SphereCollider*>(target)->SetRadius(1.5f);
        break;
    case 4:
        static_cast<CapsuleCollider*>(target)->SetHeight(3);
        static_cast<CapsuleCollider*>(target)->SetDirection(2);
        break;
    case 6:
        static_cast<MeshCollider*>(target)->SetConvex(true);
        break;
    case 7:
        static_cast<CharacterController*>(target)->SetSlopeLimit(60);
        static_cast<CharacterController*>(target)->SetStepOffset(0.5f);
        static_cast<CharacterController*>(target)->SetCenter(Vector3f(0, 1, 0));
        break;
    default:
        material->SetBounciness(0.7f);
        material->SetFrictionCombine(3);
        material->SetDynamicFriction(0.2f);
        break;
    }
    return target;
}

void WritePhysicsSeeds(const char* folder)
{
    static const char* const kNames[kKinds] = {"manager", "body", "box", "sphere", "capsule", "material", "meshcollider", "controller"};
    PhysicsWorld world;
    FuzzSupport::WriteObjectSeeds(
        folder, kNames, kKinds, [&world](int kind) { return SampleObject(world, kind); }, [](int kind) { return kind << 2; },
        [&world](Object* object) {
            if (object->GetClassID() == 134)
                DestroySingleObject(object);
            world.DestroyAll();
        });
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
        WritePhysicsSeeds(folder);
        exit(0);
    }
    PhysicsWorld world;
    for (int kind = 0; kind < kKinds; ++kind)
    {
        world.Make();
        PhysicMaterial* material = nullptr;
        GenerateTypeTree(*Target(world, kind, material), g_Trees[kind], kNoTransferInstructionFlags);
        if (material != nullptr)
            DestroySingleObject(material);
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
    PhysicsWorld world;
    world.Make();
    PhysicMaterial* material = nullptr;
    Object* target = Target(world, kind, material);
    // The manager's own state comes back afterwards: every input starts from the same settings.
    dynamic_array<uint8_t> saved = TestSupport::WriteObject(GetPhysicsManager(), false);
    TestSupport::ReadObject(reader, bytes, g_Trees[kind], *target);
    if ((kind >= 1 && kind <= 4) || kind >= 6)
    {
        // The stored game-object link names the writer's object; in a loaded file it is this one's.
        static_cast<Ostra::Component*>(target)->SetGameObjectInternal(Owner(world, kind));
        target->CheckConsistency();
    }
    target->AwakeFromLoad(0);
    for (int step = 0; step < 10; ++step)
    {
        GetPhysicsManager().FixedUpdate();
        if (kind == 7)
            static_cast<CharacterController*>(target)->Move(Vector3f(0.1f, -0.3f, 0.05f));
    }
    // Whatever was read, the body's pose stays a pose.
    Rigidbody* body = static_cast<Rigidbody*>(world.body->QueryComponentImplementation(54));
    if (body != nullptr && body->GetActor() != nullptr && !body->GetActor()->getGlobalPose().isFinite())
        __builtin_trap();
    if (material != nullptr)
        DestroySingleObject(material);
    world.DestroyAll();
    GetPhysicsManager().Reset();
    TestSupport::ReadObject(TestSupport::kStreamed, saved, g_Trees[0], GetPhysicsManager());
    GetPhysicsManager().AwakeFromLoad(0);
    return 0;
}
