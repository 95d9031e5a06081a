// The physics manager's fixed step beside the kit's bare step followed by a plain write-back loop of
// the same bodies, and the manager's delivery of 1000 recorded contacts beside a bare loop sending
// the same collision messages. One world: 1000 awake boxes resting on a ground, each game object
// holding a receiver of the collision messages.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Tests/Support/TestObjectClass.h"

namespace
{
const int kBodies = 1000;

// Stands in for a script: counts the collision messages it gets.
class Receiver : public Ostra::Component
{
public:
    OSTRA_TEST_OBJECT_CLASS(Receiver, Ostra::Component, 67, "Receiver")
    Receiver(MemLabelIdentifier label, ObjectCreationMode mode) : Ostra::Component(label, mode) {}
    int32_t CalculateSupportedMessages() override { return kHasCollisionEnterExit | kHasCollisionStay; }
    static void OnCollision(Object*, int, MessageData& data)
    {
        ++s_Received;
        benchmark::DoNotOptimize(data.GetPointer());
    }
    static size_t s_Received;
};
size_t Receiver::s_Received = 0;

struct World
{
    PhysicsManager* manager = nullptr;
    std::vector<Rigidbody*> bodies;
    std::vector<Transform*> transforms;
    Collider* groundCollider = nullptr;

    World()
    {
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        Object::StaticInitialize();
        RegisterClass_GameObject();
        RegisterClass_Component();
        RegisterClass_Transform();
        RegisterClass_Behaviour();
        RegisterClass_GameManager();
        RegisterClass_GlobalGameManager();
        RegisterClass_NamedObject();
        RegisterPhysicsClasses();
        Receiver::RegisterClass();
        Object::InitializeAllClasses();
        if (MessageIdentifier::GetRegisteredMessages().empty())
            MessageIdentifier::StaticInitialize();
        GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        for (const MessageIdentifier* m : {&kEnterContact, &kExitContact, &kStayContact})
            GameObject::RegisterMessageHandler(Receiver::GetClassIDStatic(), *m, &Receiver::OnCollision, kMessageParameterCollision);
        GameObject::InitializeMessageHandlers();
        SetIsWorldPlaying(true);
        manager = static_cast<PhysicsManager*>(Object::Produce(PhysicsManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        manager->Reset();
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, manager);
        manager->AwakeFromLoad(0);

        GameObject& ground = CreateGameObject("Ground", "Transform", "BoxCollider", nullptr);
        Transform& g = *static_cast<Transform*>(ground.QueryComponentTransform());
        g.SetPosition(Vector3f(10, -0.5f, 10));
        g.SetLocalScale(Vector3f(100, 1, 100));
        groundCollider = static_cast<Collider*>(ground.QueryComponentImplementation(Collider::GetClassIDStatic()));
        for (int i = 0; i < kBodies; ++i)
        {
            GameObject& go = CreateGameObject("Box", "Transform", nullptr);
            Transform& t = *static_cast<Transform*>(go.QueryComponentTransform());
            t.SetPosition(Vector3f(float(i % 10) * 2.0f, 0.5f + float(i / 100) * 2.0f, float((i / 10) % 10) * 2.0f));
            AddComponent(go, "Rigidbody", nullptr);
            AddComponent(go, "BoxCollider", nullptr);
            AddComponent(go, "Receiver", nullptr);
            Rigidbody* body = static_cast<Rigidbody*>(go.QueryComponentImplementation(Rigidbody::GetClassIDStatic()));
            // Awake throughout, so that every step moves every body.
            body->GetActor()->setSleepThreshold(0.0f);
            bodies.push_back(body);
            transforms.push_back(&t);
        }
        // Settled for a second.
        for (int i = 0; i < 50; ++i)
            manager->FixedUpdate();
    }
};

World& TheWorld()
{
    static World world;
    return world;
}

void BM_ManagerFixedUpdate1000(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state)
        w.manager->FixedUpdate();
}
BENCHMARK(BM_ManagerFixedUpdate1000)->Unit(benchmark::kMicrosecond);

void BM_BareKitStepAndSetPoses1000(benchmark::State& state)
{
    World& w = TheWorld();
    physx::PxScene* scene = GetDynamicsScene();
    // The bare step records nothing: the manager's reports would pile up undelivered.
    physx::PxSimulationEventCallback* callback = scene->getSimulationEventCallback();
    scene->setSimulationEventCallback(nullptr);
    for (auto _ : state)
    {
        scene->simulate(0.02f);
        scene->fetchResults(true);
        // The colliders must not hand the written poses back to the kit as teleports.
        w.manager->SetTransformMessageEnabled(false);
        for (size_t i = 0; i < w.bodies.size(); ++i)
        {
            const physx::PxTransform pose = w.bodies[i]->GetActor()->getGlobalPose();
            w.transforms[i]->SetPositionAndRotation(ToVector(pose.p), ToQuat(pose.q));
        }
        w.manager->SetTransformMessageEnabled(true);
    }
    scene->setSimulationEventCallback(callback);
}
BENCHMARK(BM_BareKitStepAndSetPoses1000)->Unit(benchmark::kMicrosecond);

// One staying contact of each box with the ground, as the kit reports it.
void RecordContacts(World& w)
{
    physx::PxShape* groundShape = w.groundCollider->GetShape();
    physx::PxRigidActor* groundActor = groundShape->getActor();
    for (Rigidbody* body : w.bodies)
    {
        physx::PxRigidDynamic* actor = body->GetActor();
        physx::PxShape* shape = nullptr;
        actor->getShapes(&shape, 1, 0);
        const physx::PxContactPairHeader header{{actor, groundActor}, 0};
        const physx::PxContactPair pair{{shape, groundShape}, 0, 0, physx::eNOTIFY_TOUCH_PERSISTS, nullptr};
        w.manager->onContact(header, &pair, 1);
    }
}

void BM_ManagerProcessRecordedReports1000(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state)
    {
        state.PauseTiming();
        RecordContacts(w);
        state.ResumeTiming();
        w.manager->ProcessRecordedReports();
    }
    benchmark::DoNotOptimize(Receiver::s_Received);
}
BENCHMARK(BM_ManagerProcessRecordedReports1000)->Unit(benchmark::kMicrosecond);

void BM_BareSendMessage1000(benchmark::State& state)
{
    World& w = TheWorld();
    std::vector<Collision> records(w.bodies.size());
    for (size_t i = 0; i < records.size(); ++i)
    {
        records[i].rigidbody0 = w.bodies[i];
        records[i].collider0 = static_cast<Collider*>(
            w.bodies[i]->GetGameObjectPtr()->QueryComponentImplementation(Collider::GetClassIDStatic()));
        records[i].collider1 = w.groundCollider;
        records[i].events = physx::eNOTIFY_TOUCH_PERSISTS;
    }
    for (auto _ : state)
    {
        // Pausing as the manager's run does, so that both carry the same timer cost.
        state.PauseTiming();
        state.ResumeTiming();
        for (Collision& c : records)
        {
            c.perspective = 0;
            MessageData data;
            data.SetPointer(&c, kMessageParameterCollision);
            c.rigidbody0->SendMessageAny(kStayContact, data);
            // The ground has no body; its collider is sent the message as the manager does.
            c.perspective = 1;
            MessageData other;
            other.SetPointer(&c, kMessageParameterCollision);
            c.collider1->SendMessageAny(kStayContact, other);
        }
    }
    benchmark::DoNotOptimize(Receiver::s_Received);
}
BENCHMARK(BM_BareSendMessage1000)->Unit(benchmark::kMicrosecond);
} // namespace
