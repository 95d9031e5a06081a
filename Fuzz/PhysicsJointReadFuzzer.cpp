// Random bytes read as one of the 3D joint classes (hinge, fixed, spring, character, configurable),
// a wheel collider or a cloth (over a small grid on the body's skinned renderer) through the streamed and the tolerant readers, in either byte order, on a body
// beside a second one above a static box; then the joint or wheel is created and the world stepped
// ten times, the wheel driven; the cloth takes ten frames of skinned buffers, clothing-scene steps
// and read-backs. Stored links to connected bodies name the writer's objects, so they
// reach bodies that are gone or others.
//
// Input: byte 0 selects the mode (bit 0: byte-swapped data; bit 1: tolerant reader; bits 2-4: the
// class, 0 hinge, 1 fixed, 2 spring, 3 character, 4 configurable, 5 wheel, 6 cloth, others as 0),
// the rest is the joint's, wheel's or cloth's data.
//
// Seeds: run with OSTRA_PHYSICS_SEEDS=<folder> set and the fuzzer writes each class with settings
// away from the defaults, in every mode, there and exits; Fuzz/corpus/PhysicsJointRead was made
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
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Runtime/Serialize/SerializeUtility.h"

namespace
{
const int kKinds = 7;
const char* const kJointClasses[kKinds] = {"HingeJoint",        "FixedJoint",    "SpringJoint", "CharacterJoint",
                                           "ConfigurableJoint", "WheelCollider", "Cloth"};
const int kWheel = 5;
const int kCloth = 6;
const int kGrid = 4;

// A 4 x 4 grid of vertices 0.2 apart in the x-z plane, normals up.
Mesh* GridMesh()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->AwakeFromLoad(0);
    mesh->SetIsReadable(true);
    std::vector<Vector3f> vertices, normals;
    std::vector<uint16_t> indices;
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i)
        {
            vertices.push_back(Vector3f(0.2f * i, 0, 0.2f * j));
            normals.push_back(Vector3f(0, 1, 0));
        }
    for (int j = 0; j + 1 < kGrid; ++j)
        for (int i = 0; i + 1 < kGrid; ++i)
        {
            const uint16_t a = uint16_t(j * kGrid + i), b = uint16_t(a + 1), c = uint16_t(a + kGrid), d = uint16_t(c + 1);
            const uint16_t t[6] = {a, c, d, a, d, b};
            indices.insert(indices.end(), t, t + 6);
        }
    mesh->SetVertices(vertices.data(), vertices.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetIndices(indices.data(), unsigned(indices.size()), 0, kPrimitiveTriangles);
    return mesh;
}
TypeTree g_Trees[kKinds];

struct JointWorld
{
    std::vector<int> objects;
    GameObject* body = nullptr;
    GameObject* other = nullptr;

    Mesh* mesh = nullptr;

    Ostra::Component* Make(int kind)
    {
        GameObject& ground = CreateGameObject("Ground", "Transform", "BoxCollider", nullptr);
        GameObject& go = kind == kCloth ? CreateGameObject("Body", "Transform", "Rigidbody", "BoxCollider", "SkinnedMeshRenderer", nullptr)
                                        : CreateGameObject("Body", "Transform", "Rigidbody", "BoxCollider", kJointClasses[kind], nullptr);
        if (kind == kCloth)
        {
            mesh = GridMesh();
            static_cast<SkinnedMeshRenderer*>(go.QueryComponentImplementation(SkinnedMeshRenderer::GetClassIDStatic()))->SetMesh(mesh);
            AddComponent(go, "Cloth", nullptr);
        }
        GameObject& second = CreateGameObject("Other", "Transform", "Rigidbody", "SphereCollider", nullptr);
        static_cast<Transform*>(go.QueryComponentTransform())->SetPosition(Vector3f(0, 2, 0));
        static_cast<Transform*>(second.QueryComponentTransform())->SetPosition(Vector3f(1, 2.5f, 0));
        objects = {ground.GetInstanceID(), go.GetInstanceID(), second.GetInstanceID()};
        body = &go;
        other = &second;
        const int classID = kind == kWheel ? WheelCollider::GetClassIDStatic()
                            : kind == kCloth ? Ostra::Cloth::GetClassIDStatic()
                                             : Ostra::Joint::GetClassIDStatic();
        return static_cast<Ostra::Component*>(go.QueryComponentImplementation(classID));
    }
    Rigidbody* OtherBody() const { return static_cast<Rigidbody*>(other->QueryComponentImplementation(Rigidbody::GetClassIDStatic())); }
    void DestroyAll()
    {
        for (size_t i = objects.size(); i-- > 0;)
            if (Object* o = Object::IDToPointer(objects[i]))
                DestroyObjectHighLevel(o, true);
        objects.clear();
        body = other = nullptr;
        if (mesh != nullptr)
            DestroySingleObject(mesh);
        mesh = nullptr;
    }
};

using physicsfuzz::StartWorld;

// Each joint away from its defaults and tied to the other body: limits, motor and spring on a
// hinge, a breakable weld, a spring band, tight character limits, a configurable joint with drives.
Object* SampleJoint(JointWorld& world, int kind)
{
    if (kind == kCloth)
    {
        // Fixed along one edge, a sphere pair of the other body's collider, settings off their defaults.
        Ostra::Cloth* cloth = static_cast<Ostra::Cloth*>(world.Make(kind));
        cloth->Reset();
        cloth->Create();
        dynamic_array<Ostra::Cloth::ClothConstrainCoefficients> c = cloth->GetCoefficients();
        for (size_t i = 0; i < c.size(); ++i)
        {
            c[i].maxDistance = i < size_t(kGrid) ? 0.0f : 0.5f;
            c[i].collisionSphereDistance = 0.1f;
        }
        cloth->SetCoefficients(c.data());
        SphereCollider* sphere = static_cast<SphereCollider*>(world.other->QueryComponentImplementation(SphereCollider::GetClassIDStatic()));
        cloth->GetSphereColliders().push_back(Ostra::Cloth::SpherePair(PPtr<SphereCollider>(sphere), PPtr<SphereCollider>()));
        cloth->SetBendingStiffness(0.5f);
        cloth->SetDamping(0.1f);
        cloth->SetExternalAcceleration(Vector3f(1, 0, 0));
        cloth->SetSolverFrequency(60);
        return cloth;
    }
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
    static const char* const kNames[kKinds] = {"hinge", "fixed", "spring", "character", "configurable", "wheel", "cloth"};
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
    if (kind == kCloth)
    {
        // Ten frames of the grid's skinned pose: positions and normals, 24 bytes a vertex.
        Ostra::Cloth* cloth = static_cast<Ostra::Cloth*>(target);
        std::vector<Vector3f> buffer;
        for (int j = 0; j < kGrid; ++j)
            for (int i = 0; i < kGrid; ++i)
            {
                buffer.push_back(Vector3f(0.2f * i, 0, 0.2f * j));
                buffer.push_back(Vector3f(0, 1, 0));
            }
        for (int frame = 0; frame < 10; ++frame)
        {
            cloth->LateUpdate();
            cloth->SetUpSkinnedBuffers(&buffer[0], &buffer[1], nullptr, 2 * sizeof(Vector3f));
            if (physx::PxScene* scene = GetClothingScenePtr())
            {
                scene->simulate(0.02f);
                scene->fetchResults(true);
            }
            cloth->ReadBackSkinnedBuffers();
        }
        for (size_t i = 0; i < buffer.size(); i += 2)
            if (cloth->GetClothActor() != nullptr && !(std::isfinite(buffer[i].x) && std::isfinite(buffer[i].y) && std::isfinite(buffer[i].z)))
                __builtin_trap();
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
