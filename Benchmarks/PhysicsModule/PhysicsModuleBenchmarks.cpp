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
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Intersection.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysXRaycast.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Tests/Support/TestObjectClass.h"

namespace
{
// World lays these out as 10 x 10 x 10, so its position formula depends on the number.
const int kBodies = 1000;

// Stands in for a script: counts the collision messages it gets.
class Receiver : public Ostra::Component
{
public:
    OSTRA_TEST_OBJECT_CLASS(Receiver, Ostra::Component, 67, "Receiver")
    Receiver(MemLabelIdentifier label, ObjectCreationMode mode) : Ostra::Component(label, mode) {}
    // Declares the enter, exit and stay messages, the same three that World registers OnCollision
    // for.
    int32_t CalculateSupportedMessages() override { return kHasCollisionEnterExit | kHasCollisionStay; }
    // Does as little as a receiver can, so that the cost measured is that of delivery. The count
    // is static: it sums over all receivers and over every benchmark in the process, and is no
    // per-run figure.
    static void OnCollision(Object*, int, MessageData& data)
    {
        ++s_Received;
        benchmark::DoNotOptimize(data.GetPointer());
    }
    static size_t s_Received;
};
size_t Receiver::s_Received = 0;

// Boots the object system, installs a physics manager and builds the boxes. The order in the
// constructor matters: classes before their initialisation, message identifiers before handlers,
// and the manager before the first collider. bodies and transforms run in parallel, so index i is
// the same box in both.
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
        // Must follow every RegisterClass call above, so that no class is left out.
        Object::InitializeAllClasses();
        // Skipped when the messages are already registered, so they are not set up a second time.
        if (MessageIdentifier::GetRegisteredMessages().empty())
            MessageIdentifier::StaticInitialize();
        GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        // One handler serves all three contact messages because they carry the same parameter
        // type. The registration has to precede InitializeMessageHandlers, which works from what
        // was registered.
        for (const MessageIdentifier* m : {&kEnterContact, &kExitContact, &kStayContact})
            GameObject::RegisterMessageHandler(Receiver::GetClassIDStatic(), *m, &Receiver::OnCollision, kMessageParameterCollision);
        GameObject::InitializeMessageHandlers();
        SetIsWorldPlaying(true);
        manager = static_cast<PhysicsManager*>(Object::Produce(PhysicsManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        manager->Reset();
        // Published in the context before any game object exists, so that components created below
        // can find the manager there.
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, manager);
        manager->AwakeFromLoad(0);

        GameObject& ground = CreateGameObject("Ground", "Transform", "BoxCollider", nullptr);
        Transform& g = *static_cast<Transform*>(ground.QueryComponentTransform());
        // Centred on x = 10, z = 10, close to the middle of the boxes, which span 0 to 18 on both
        // axes. With a scale of 100 the ground reaches far past them.
        g.SetPosition(Vector3f(10, -0.5f, 10));
        g.SetLocalScale(Vector3f(100, 1, 100));
        groundCollider = static_cast<Collider*>(ground.QueryComponentImplementation(Collider::GetClassIDStatic()));
        for (int i = 0; i < kBodies; ++i)
        {
            GameObject& go = CreateGameObject("Box", "Transform", nullptr);
            Transform& t = *static_cast<Transform*>(go.QueryComponentTransform());
            // Box 345 starts at x = 5 * 2 = 10, y = 0.5 + 3 * 2 = 6.5, z = 4 * 2 = 8. The position
            // is set before the body and collider are added, so both are created with the box in
            // place.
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

// Built on the first call and kept until the process ends. Every benchmark here shares it, so
// boxes moved by one run are where the next one finds them. Callers fetch it ahead of their timing
// loop, which keeps the construction out of the measurement.
World& TheWorld()
{
    static World world;
    return world;
}

// Times the manager's whole step as the engine calls it, with reports recorded and handled along
// the way.
void BM_ManagerFixedUpdate1000(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state)
        w.manager->FixedUpdate();
}
BENCHMARK(BM_ManagerFixedUpdate1000)->Unit(benchmark::kMicrosecond);

// The lower bound for the manager's step: the kit's own step, then one pose read and one transform
// write for each body.
void BM_BareKitStepAndSetPoses1000(benchmark::State& state)
{
    World& w = TheWorld();
    physx::PxScene* scene = GetDynamicsScene();
    // The bare step records nothing: the manager's reports would pile up undelivered.
    physx::PxSimulationEventCallback* callback = scene->getSimulationEventCallback();
    scene->setSimulationEventCallback(nullptr);
    for (auto _ : state)
    {
        // simulate starts the step and fetchResults(true) waits for it to finish; the new poses
        // can be read only after that.
        scene->simulate(0.02f);
        scene->fetchResults(true);
        // The colliders must not hand the written poses back to the kit as teleports.
        w.manager->SetTransformMessageEnabled(false);
        // Pairs body and transform by index, which holds because World appends to both lists for
        // each box.
        for (size_t i = 0; i < w.bodies.size(); ++i)
        {
            const physx::PxTransform pose = w.bodies[i]->GetActor()->getGlobalPose();
            w.transforms[i]->SetPositionAndRotation(ToVector(pose.p), ToQuat(pose.q));
        }
        // Switched back on within the round, so that transform changes made outside this loop are
        // noticed again.
        w.manager->SetTransformMessageEnabled(true);
    }
    // The world is shared, so without this the manager would receive no contacts in the benchmarks
    // that follow.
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
        // Asks for one shape from index 0, which is enough because each box was given a single
        // collider.
        actor->getShapes(&shape, 1, 0);
        // The box comes first and the ground second, and the pair below must keep that order so
        // that shapes and actors match. Header and pair last for one pass of the loop.
        const physx::PxContactPairHeader header{{actor, groundActor}, 0};
        const physx::PxContactPair pair{{shape, groundShape}, 0, 0, physx::eNOTIFY_TOUCH_PERSISTS, nullptr};
        w.manager->onContact(header, &pair, 1);
    }
}

// Recording is preparation and happens with the clock stopped. It is repeated each round because
// the reports are consumed by being processed, and a second round would otherwise have nothing to
// deliver.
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
    // Filled once before timing, so the loop pays for sending and not for looking up colliders.
    // The vector keeps its size, since each message carries a pointer into it.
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
        // By reference, because perspective is written into the record that the message points to.
        // It has to be set before each send, as receivers look at the same record from both sides.
        // Two sends a contact make 2000 messages a round.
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

// The raycast service's batched sweeps: 1,000 short particle rays over the first layer of boxes, at
// most 128 candidate shapes, beside a loop of the same per-shape sweeps (each ray against the
// candidates whose boxes its swept box meets, the candidates and boxes found once beforehand).
namespace batchbench
{
// Short downward rays on a grid of 32 a row: j = 100 starts at x = 4 * 0.56 = 2.24, z = 3 * 0.56 =
// 1.68. The last row begins at j = 992 and has just eight rays. The spacing of 0.56 does not
// divide the boxes' spacing of 2, so the rays come down at varying places on and between them.
std::vector<BatchedRaycast> Rays()
{
    std::vector<BatchedRaycast> rays(1000);
    for (int j = 0; j < 1000; ++j)
    {
        const float x = float(j % 32) * 0.56f, z = float((j / 32) % 32) * 0.56f;
        rays[size_t(j)] = BatchedRaycast{j, Vector3f(x, 1.2f, z), Vector3f(x, 0.8f, z), 0.05f};
    }
    return rays;
}

void BM_RaycastServiceBatchIntersect(benchmark::State& state)
{
    // Called for its effect: the first call builds the scene that the service queries.
    TheWorld();
    const IRaycast* service = GetRaycastInterface();
    const std::vector<BatchedRaycast> rays = Rays();
    // One slot for each ray, as the service writes its results by pointer.
    std::vector<BatchedRaycastResult> results(rays.size());
    int hits = 0;
    for (auto _ : state)
        hits += service->BatchIntersect(rays.data(), rays.size(), results.data(), 0xFFFFFFFFu, true, 128, 0, false);
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_RaycastServiceBatchIntersect)->Unit(benchmark::kMicrosecond);

void BM_PerShapeSweepLoop(benchmark::State& state)
{
    TheWorld();
    const std::vector<BatchedRaycast> rays = Rays();
    // Centre and half-size of a box around all the rays. On x and z the grid ends at 31 * 0.56 =
    // 17.36, so the centre is 8.68, and 8.8 leaves a margin over the ray radius of 0.05. On y it
    // covers 0.7 to 1.3, where the swept rays need 0.75 to 1.25.
    AABB bounds(Vector3f(8.68f, 1.0f, 8.68f), Vector3f(8.8f, 0.3f, 8.8f));
    std::vector<physx::PxOverlapHit> candidates(128);
    // Just the first n entries are filled, so the loops below stop at n and not at the vector's
    // size of 128.
    const int n = PhysXRaycast::GetShapes(bounds, 128, candidates.data(), 0xFFFFFFFFu, true, kQueryTriggerInteractionUseGlobal);
    std::vector<AABB> boxes;
    // Computed once: nothing steps the world during the timing loop, so the boxes stay valid.
    for (int i = 0; i < n; ++i)
        boxes.push_back(PhysXRaycast::GetAABB(candidates[size_t(i)]));
    int hits = 0;
    for (auto _ : state)
        for (const BatchedRaycast& r : rays)
        {
            const Vector3f d = r.to - r.from;
            const float length = Magnitude(d);
            const Vector3f half = d * 0.5f;
            // The box around the sphere's whole path. For a ray from y = 1.2 to 0.8 the centre is
            // at 1.0 and the half-size is (0.05, 0.25, 0.05). Abs is needed because the rays point
            // down, which would make the y half-size negative.
            const AABB swept(r.from + half, Abs(half) + Vector3f(r.radius, r.radius, r.radius));
            for (int i = 0; i < n; ++i)
            {
                // A cheap test that spares the exact sweep for shapes out of reach; boxes that
                // merely touch still count as meeting.
                if (!IntersectAABBAABBInclusive(swept, boxes[size_t(i)]))
                    continue;
                physx::PxSweepHit hit;
                // The sweep wants a unit direction, hence d / length; the length is 0.4 for every
                // ray, so the division is sound. Each candidate hit adds one, so a ray that meets
                // two shapes counts twice.
                hits += physx::PxShapeExt::sweep(*candidates[size_t(i)].shape, *candidates[size_t(i)].actor, ToPx(d / length), length,
                                                 physx::PxSphereGeometry(r.radius), physx::PxTransform(ToPx(r.from)), hit,
                                                 physx::PxHitFlag::ePOSITION | physx::PxHitFlag::eNORMAL | physx::PxHitFlag::eDISTANCE)
                            ? 1
                            : 0;
            }
        }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_PerShapeSweepLoop)->Unit(benchmark::kMicrosecond);
} // namespace batchbench
