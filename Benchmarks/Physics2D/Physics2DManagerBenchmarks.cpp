// The 2D manager's fixed step of falling bodies beside a bare world's step plus the transform writes, and
// a polygon collider's decomposition of a concave path beside the tessellator alone, and the 2D manager's
// query mix (rays, point and box overlaps through the components' filter, ordering and
// one hit per collider) beside the same questions asked of the bare engine world, and the effectors' per-step
// updates (an area over weightless boxes, a buoyancy pool) and the joints' break walk beside plain loops applying
// the same forces and readbacks to the same engine bodies, and the effector contacts' sorting and grouping beside
// std::sort of the same keys, and the collision listener's pair table beside a std::unordered_map keyed by the
// pointers alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Effectors/Effector2D.h"
#include "Runtime/Physics2D/Engine/Collision/b2Distance.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Fixture.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2World.h"
#include "Runtime/Physics2D/Engine/Joints/b2Joint.h"
#include "Runtime/Physics2D/Engine/Shapes/b2PolygonShape.h"
#include "Runtime/Physics2D/Joints/JointTypes2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Sprites/Tessellation/Tessellator.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
const int kSide = 20;

float FixedDelta() { return 0.02f; }
double Zero() { return 0.0; }

// A kSide x kSide grid of static boxes, 0.8 wide at a spacing of 1, made once per process.
void MakeQueryWorld()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    // The order the player starts in: classes, messages, then the module before the classes' set-up,
    // which creates the module's manager and world.
    if (!GetMemoryManager()->IsActive())
        MemoryManager::StaticInitialize();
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
    if (MessageIdentifier::GetRegisteredMessages().empty())
        MessageIdentifier::StaticInitialize();
    GameObject::InitializeMessageIdentifiers();
    InitializePhysics2DModule();
    Object::CallInitializeClass();
    GameObject::InitializeMessageHandlers();
    SetIsWorldPlaying(true);
    static const Physics2DTimeServices services = {&FixedDelta, &Zero, &Zero, &FixedDelta};
    SetPhysics2DTimeServices(&services);
    Physics2DSettings* settings = static_cast<Physics2DSettings*>(
        Object::Produce(Physics2DSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    settings->Reset();
    SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, settings);
    settings->AwakeFromLoad(0);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            GameObject& go = CreateGameObject("Cell", "Transform", nullptr);
            go.QueryComponent<Transform>()->SetPosition(Vector3f((float)x, (float)y, (float)((x + y) % 3)));
            std::string error;
            static_cast<BoxCollider2D*>(AddComponent(go, BoxCollider2D::GetClassIDStatic(), nullptr, &error))
                ->SetSize(Vector2f(0.8f, 0.8f));
        }
}

void BM_ManagerQueryMix(benchmark::State& state)
{
    MakeQueryWorld();
    std::vector<QueryHit2D> hits;
    std::vector<Collider2D*> colliders;
    for (auto _ : state)
    {
        size_t found = 0;
        for (int row = 0; row < kSide; ++row)
        {
            const float y = (float)row + 0.1f;
            found += (size_t)Physics2DQueries::RaycastAll(Vector2f(-1.0f, y), Vector2f(1.0f, 0.0f), 30.0f, -1,
                                                          -INFINITY, INFINITY, nullptr, false, hits);
            hits.clear();
            found += (size_t)Physics2DQueries::OverlapPointAll(Vector2f((float)row + 0.2f, y), -1, -INFINITY, INFINITY,
                                                               nullptr, colliders);
            found += (size_t)Physics2DQueries::OverlapBoxAll(Vector2f((float)row + 0.5f, y), Vector2f(2.0f, 2.0f),
                                                             0.0f, -1, -INFINITY, INFINITY, nullptr, colliders);
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ManagerQueryMix)->Unit(benchmark::kMicrosecond);

struct BareRay : b2RayCastCallback
{
    std::vector<std::pair<float, b2Fixture*>> hits;
    float ReportFixture(b2Fixture* fixture, const b2Vec2&, const b2Vec2&, float fraction) override
    {
        hits.emplace_back(fraction, fixture);
        return 1.0f;
    }
};

struct BareOverlap : b2QueryCallback
{
    const b2Vec2* point = nullptr;
    const b2PolygonShape* box = nullptr;
    b2Transform identity;
    std::vector<b2Fixture*> found;
    bool ReportFixture(b2Fixture* fixture) override
    {
        const bool inside = point != nullptr ? fixture->TestPoint(*point)
                                             : b2TestOverlap(box, 0, fixture->GetShape(), 0, identity,
                                                             fixture->GetBody()->GetTransform());
        if (inside)
            found.push_back(fixture);
        return true;
    }
};

void BM_BareWorldQueryMix(benchmark::State& state)
{
    MakeQueryWorld();
    b2World& world = *GetPhysicsWorld2D();
    BareRay ray;
    BareOverlap overlap;
    overlap.identity.SetIdentity();
    for (auto _ : state)
    {
        size_t found = 0;
        for (int row = 0; row < kSide; ++row)
        {
            const float y = (float)row + 0.1f;
            ray.hits.clear();
            world.RayCast(&ray, b2Vec2(-1.0f, y), b2Vec2(29.0f, y));
            std::sort(ray.hits.begin(), ray.hits.end());
            found += ray.hits.size();
            const b2Vec2 point((float)row + 0.2f, y);
            overlap.found.clear();
            overlap.point = &point;
            overlap.box = nullptr;
            b2AABB at;
            at.lowerBound = at.upperBound = point;
            world.QueryAABB(&overlap, at);
            found += overlap.found.size();
            b2PolygonShape box;
            box.SetAsBox(1.0f, 1.0f, b2Vec2((float)row + 0.5f, y), 0.0f);
            b2AABB around;
            box.ComputeAABB(&around, overlap.identity, 0, true);
            overlap.found.clear();
            overlap.point = nullptr;
            overlap.box = &box;
            world.QueryAABB(&overlap, around);
            found += overlap.found.size();
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_BareWorldQueryMix)->Unit(benchmark::kMicrosecond);

// Bodies on a grid far from the query grid, a spacing of 1 so they fall side by side without touching.
b2Vec2 FallerPosition(int i)
{
    return b2Vec2(1000.0f + (float)(i % 50), 100.0f + (float)(i / 50));
}

void BM_ManagerFixedUpdateFallingBodies(benchmark::State& state)
{
    MakeQueryWorld();
    const int count = (int)state.range(0);
    std::vector<GameObject*> bodies;
    for (int i = 0; i < count; ++i)
    {
        GameObject& go = CreateGameObject("Faller", "Transform", nullptr);
        const b2Vec2 p = FallerPosition(i);
        go.QueryComponent<Transform>()->SetPosition(Vector3f(p.x, p.y, 0.0f));
        std::string error;
        AddComponent(go, Rigidbody2D::GetClassIDStatic(), nullptr, &error);
        static_cast<BoxCollider2D*>(AddComponent(go, BoxCollider2D::GetClassIDStatic(), nullptr, &error))
            ->SetSize(Vector2f(0.4f, 0.4f));
        bodies.push_back(&go);
    }
    Physics2DManager& manager = *GetPhysicsManager2D();
    for (auto _ : state)
        manager.FixedUpdate();
    for (GameObject* go : bodies)
        DestroyObjectHighLevel(go, true);
}
BENCHMARK(BM_ManagerFixedUpdateFallingBodies)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_BareStepAndTransformWrites(benchmark::State& state)
{
    MakeQueryWorld();
    const int count = (int)state.range(0);
    b2World world(b2Vec2(0.0f, -9.81f));
    std::vector<b2Body*> bodies;
    std::vector<GameObject*> objects;
    for (int i = 0; i < count; ++i)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = FallerPosition(i);
        b2Body* body = world.CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(0.2f, 0.2f);
        b2FixtureDef fixture;
        fixture.shape = &box;
        fixture.density = 1.0f;
        body->CreateFixture(&fixture);
        bodies.push_back(body);
        objects.push_back(&CreateGameObject("Plain", "Transform", nullptr));
    }
    for (auto _ : state)
    {
        world.Step(0.02f, 8, 3);
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            const b2Vec2 p = bodies[i]->GetPosition();
            const float half = bodies[i]->GetAngle() * 0.5f;
            objects[i]->QueryComponent<Transform>()->SetPositionAndRotation(
                Vector3f(p.x, p.y, 0.0f), Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)));
        }
    }
    for (GameObject* go : objects)
        DestroyObjectHighLevel(go, true);
}
BENCHMARK(BM_BareStepAndTransformWrites)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

// A 200-point star: 100 spikes, every other point pulled in, so most triangles must merge back.
std::vector<Vector2f> StarPath()
{
    std::vector<Vector2f> path;
    for (int i = 0; i < 200; ++i)
    {
        const float angle = (float)i * 6.2831853f / 200.0f;
        const float radius = (i % 2) == 0 ? 10.0f : 8.0f;
        path.push_back(Vector2f(radius * std::cos(angle), radius * std::sin(angle)));
    }
    return path;
}

void BM_DecomposeConcavePath200(benchmark::State& state)
{
    const std::vector<std::vector<Vector2f>> contours(1, StarPath());
    std::vector<std::vector<Vector2f>> pieces;
    for (auto _ : state)
    {
        pieces.clear();
        benchmark::DoNotOptimize(Physics2DDecomposition::ConvexPieces(contours, pieces));
        benchmark::DoNotOptimize(pieces.size());
    }
}
BENCHMARK(BM_DecomposeConcavePath200)->Unit(benchmark::kMicrosecond);

void BM_TessellateConcavePath200(benchmark::State& state)
{
    const std::vector<Vector2f> path = StarPath();
    for (auto _ : state)
    {
        Tessellator tessellator;
        tessellator.SetOddWindingRule(true);
        tessellator.AddContour(path.data(), path.size());
        benchmark::DoNotOptimize(tessellator.Tessellate());
        benchmark::DoNotOptimize(tessellator.GetTriangles().size());
    }
}
BENCHMARK(BM_TessellateConcavePath200)->Unit(benchmark::kMicrosecond);

// An area effector's trigger far off the grid holding count weightless boxes a unit apart, its contacts
// made by two steps.
struct AreaScene
{
    GameObject* zone = nullptr;
    AreaEffector2D* area = nullptr;
    std::vector<GameObject*> bodies;
    std::vector<b2Vec2> velocities;

    explicit AreaScene(int count)
    {
        MakeQueryWorld();
        const int side = (int)std::ceil(std::sqrt((float)count));
        zone = &CreateGameObject("Area", "Transform", nullptr);
        zone->QueryComponent<Transform>()->SetPosition(Vector3f(3000.0f + side * 0.5f, side * 0.5f, 0.0f));
        std::string error;
        BoxCollider2D* box = static_cast<BoxCollider2D*>(AddComponent(*zone, BoxCollider2D::GetClassIDStatic(), nullptr, &error));
        box->SetSize(Vector2f((float)side + 2.0f, (float)side + 2.0f));
        box->SetIsTrigger(true);
        box->SetUsedByEffector(true);
        area = static_cast<AreaEffector2D*>(AddComponent(*zone, AreaEffector2D::GetClassIDStatic(), nullptr, &error));
        area->SetDrag(0.5f);
        for (int i = 0; i < count; ++i)
        {
            GameObject& go = CreateGameObject("Pushed", "Transform", nullptr);
            go.QueryComponent<Transform>()->SetPosition(Vector3f(3000.5f + (float)(i % side), 0.5f + (float)(i / side), 0.0f));
            Rigidbody2D* body = static_cast<Rigidbody2D*>(AddComponent(go, Rigidbody2D::GetClassIDStatic(), nullptr, &error));
            body->SetGravityScale(0.0f);
            static_cast<BoxCollider2D*>(AddComponent(go, BoxCollider2D::GetClassIDStatic(), nullptr, &error))
                ->SetSize(Vector2f(0.4f, 0.4f));
            bodies.push_back(&go);
        }
        GetPhysicsManager2D()->FixedUpdate();
        GetPhysicsManager2D()->FixedUpdate();
        for (GameObject* go : bodies)
            velocities.push_back(go->QueryComponent<Rigidbody2D>()->GetBody()->GetLinearVelocity());
    }
    // Without world steps the drag alone would shrink the velocities into subnormal floats, whose arithmetic
    // is many times slower: both loops put the velocities back every 64 updates.
    void RestoreVelocities(int& updates) const
    {
        if ((++updates & 63) != 0)
            return;
        for (size_t i = 0; i < bodies.size(); ++i)
            bodies[i]->QueryComponent<Rigidbody2D>()->GetBody()->SetLinearVelocity(velocities[i]);
    }
    ~AreaScene()
    {
        for (GameObject* go : bodies)
            DestroyObjectHighLevel(go, true);
        DestroyObjectHighLevel(zone, true);
    }
};

// The area's per-step update: sorting its contacts by body, one force and the drag per body.
void BM_AreaEffectorUpdate(benchmark::State& state)
{
    AreaScene scene((int)state.range(0));
    int updates = 0;
    for (auto _ : state)
    {
        scene.RestoreVelocities(updates);
        scene.area->ContactUpdateCallback(0.02f);
    }
    state.counters["contacts"] = (double)scene.area->GetContacts().size();
}
BENCHMARK(BM_AreaEffectorUpdate)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The same force and drag applied by a plain loop over the same engine bodies.
void BM_PlainForceLoop(benchmark::State& state)
{
    AreaScene scene((int)state.range(0));
    std::vector<b2Body*> bodies;
    for (GameObject* go : scene.bodies)
        bodies.push_back(go->QueryComponent<Rigidbody2D>()->GetBody());
    const b2Vec2 force(10.0f, 0.0f);
    int updates = 0;
    for (auto _ : state)
    {
        scene.RestoreVelocities(updates);
        for (b2Body* body : bodies)
        {
            body->ApplyForce(force, body->GetWorldCenter(), true);
            body->SetLinearVelocity((1.0f / (1.0f + 0.02f * 0.5f)) * body->GetLinearVelocity());
        }
    }
}
BENCHMARK(BM_PlainForceLoop)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

// A buoyancy pool far off the grid: count boxes side by side, each half under the surface, with gravity.
struct BuoyancyScene
{
    GameObject* pool = nullptr;
    BuoyancyEffector2D* water = nullptr;
    std::vector<GameObject*> bodies;
    float surfaceY = 0.0f;

    explicit BuoyancyScene(int count)
    {
        MakeQueryWorld();
        const float width = (float)count;
        pool = &CreateGameObject("Pool", "Transform", nullptr);
        pool->QueryComponent<Transform>()->SetPosition(Vector3f(6000.0f + width * 0.5f, 0.0f, 0.0f));
        std::string error;
        BoxCollider2D* box = static_cast<BoxCollider2D*>(AddComponent(*pool, BoxCollider2D::GetClassIDStatic(), nullptr, &error));
        box->SetSize(Vector2f(width + 2.0f, 4.0f));
        box->SetIsTrigger(true);
        box->SetUsedByEffector(true);
        water = static_cast<BuoyancyEffector2D*>(AddComponent(*pool, BuoyancyEffector2D::GetClassIDStatic(), nullptr, &error));
        water->SetSurfaceLevel(1.0f);
        surfaceY = 1.0f;
        for (int i = 0; i < count; ++i)
        {
            GameObject& go = CreateGameObject("Floating", "Transform", nullptr);
            go.QueryComponent<Transform>()->SetPosition(Vector3f(6000.5f + (float)i, surfaceY, 0.0f));
            Rigidbody2D* body = static_cast<Rigidbody2D*>(AddComponent(go, Rigidbody2D::GetClassIDStatic(), nullptr, &error));
            body->SetUseAutoMass(true);
            static_cast<BoxCollider2D*>(AddComponent(go, BoxCollider2D::GetClassIDStatic(), nullptr, &error))
                ->SetSize(Vector2f(0.4f, 0.4f));
            bodies.push_back(&go);
        }
        GetPhysicsManager2D()->FixedUpdate();
        GetPhysicsManager2D()->FixedUpdate();
    }
    ~BuoyancyScene()
    {
        for (GameObject* go : bodies)
            DestroyObjectHighLevel(go, true);
        DestroyObjectHighLevel(pool, true);
    }
};

// The pool's per-step update: each box's submerged part, its buoyancy, the fluid's drag on it and the torque.
void BM_BuoyancyPoolUpdate(benchmark::State& state)
{
    BuoyancyScene scene((int)state.range(0));
    for (auto _ : state)
        scene.water->ContactUpdateCallback(0.02f);
    state.counters["contacts"] = (double)scene.water->GetContacts().size();
}
BENCHMARK(BM_BuoyancyPoolUpdate)->Arg(200)->Unit(benchmark::kMicrosecond);

// The same submerged parts, forces and torques worked out by a plain loop over the same engine bodies.
void BM_PlainBuoyancyLoop(benchmark::State& state)
{
    BuoyancyScene scene((int)state.range(0));
    std::vector<b2Body*> bodies;
    for (GameObject* go : scene.bodies)
        bodies.push_back(go->QueryComponent<Rigidbody2D>()->GetBody());
    const float density = scene.water->GetDensity(), linearDrag = scene.water->GetLinearDrag();
    const float angularDrag = scene.water->GetAngularDrag(), step = 0.02f;
    const b2Vec2 gravity(0.0f, -9.81f);
    for (auto _ : state)
        for (b2Body* body : bodies)
        {
            const b2Fixture* fixture = body->GetFixtureList();
            b2Vec2 centroid(0.0f, 0.0f);
            const float area = CalculatePolygonSubmergedArea(body->GetTransform(), fixture, scene.surfaceY, centroid);
            const b2Vec2 c = body->GetWorldCenter();
            const float w = body->GetAngularVelocity();
            const b2Vec2 u = body->GetLinearVelocity() + b2Vec2(-w * (centroid.y - c.y), w * (centroid.x - c.x));
            const b2Vec2 force = (-density * area) * gravity - std::min(body->GetMass() / step, area * linearDrag) * u;
            body->ApplyForce(force, centroid, true);
            const float inertia = body->GetInertia() - body->GetMass() * b2Dot(body->GetLocalCenter(), body->GetLocalCenter());
            body->ApplyTorque(-w * std::min(inertia / step, area * angularDrag), true);
        }
}
BENCHMARK(BM_PlainBuoyancyLoop)->Arg(200)->Unit(benchmark::kMicrosecond);

// Bodies hanging from hinges to the world far off the grid, with break limits they never reach.
struct HingeScene
{
    std::vector<GameObject*> bodies;
    std::vector<HingeJoint2D*> hinges;

    explicit HingeScene(int count)
    {
        MakeQueryWorld();
        for (int i = 0; i < count; ++i)
        {
            GameObject& go = CreateGameObject("Hinged", "Transform", nullptr);
            go.QueryComponent<Transform>()->SetPosition(Vector3f(9000.0f + 2.0f * (float)i, 0.0f, 0.0f));
            std::string error;
            AddComponent(go, Rigidbody2D::GetClassIDStatic(), nullptr, &error);
            static_cast<BoxCollider2D*>(AddComponent(go, BoxCollider2D::GetClassIDStatic(), nullptr, &error))
                ->SetSize(Vector2f(0.4f, 0.4f));
            HingeJoint2D* hinge = static_cast<HingeJoint2D*>(AddComponent(go, HingeJoint2D::GetClassIDStatic(), nullptr, &error));
            hinge->SetAnchor(Vector2f(0.5f, 0.0f));
            hinge->SetBreakForce(1000000.0f);
            hinge->SetBreakTorque(1000000.0f);
            hinges.push_back(hinge);
            bodies.push_back(&go);
        }
        GetPhysicsManager2D()->FixedUpdate();
        GetPhysicsManager2D()->FixedUpdate();
    }
    ~HingeScene()
    {
        for (GameObject* go : bodies)
            DestroyObjectHighLevel(go, true);
    }
};

// The manager's break walk: each listed joint's reaction force and torque against its limits.
void BM_JointBreakWalk(benchmark::State& state)
{
    HingeScene scene((int)state.range(0));
    Physics2DManager& manager = *GetPhysicsManager2D();
    for (auto _ : state)
        manager.BreakOverloadedJoints(0.02f);
    state.counters["joints"] = (double)scene.hinges.size();
}
BENCHMARK(BM_JointBreakWalk)->Arg(300)->Unit(benchmark::kMicrosecond);

// The same readbacks and tests by a plain loop over the same engine joints.
void BM_PlainJointBreakLoop(benchmark::State& state)
{
    HingeScene scene((int)state.range(0));
    std::vector<std::pair<b2Joint*, b2Vec2>> joints;
    for (HingeJoint2D* hinge : scene.hinges)
        joints.emplace_back(hinge->GetJoint(), b2Vec2(hinge->GetBreakForce(), hinge->GetBreakTorque()));
    for (auto _ : state)
    {
        int broken = 0;
        for (const auto& joint : joints)
        {
            const b2Vec2 force = joint.first->GetReactionForce(50.0f);
            if (force.Length() > joint.second.x || joint.first->GetReactionTorque(50.0f) > joint.second.y)
                ++broken;
        }
        benchmark::DoNotOptimize(broken);
    }
}
BENCHMARK(BM_PlainJointBreakLoop)->Arg(300)->Unit(benchmark::kMicrosecond);

// The area scene's contacts in a fixed shuffled order, as a list looks after many begins and ends.
std::vector<Effector2D::EffectorContact> ShuffledContacts(const AreaScene& scene)
{
    std::vector<Effector2D::EffectorContact> contacts(scene.area->GetContacts());
    std::mt19937 random(7);
    std::shuffle(contacts.begin(), contacts.end(), random);
    return contacts;
}

// Sorting the shuffled contacts into the grouping order and finding each target body's run.
void BM_EffectorContactGrouping(benchmark::State& state)
{
    AreaScene scene((int)state.range(0));
    const std::vector<Effector2D::EffectorContact> shuffled = ShuffledContacts(scene);
    std::vector<Effector2D::EffectorContact> contacts;
    Effector2D::ContactGrouping grouping;
    for (auto _ : state)
    {
        contacts = shuffled;
        Effector2D::GroupContactsByTarget(contacts, grouping);
        benchmark::DoNotOptimize(grouping.runs.data());
    }
    state.counters["runs"] = (double)grouping.runs.size();
}
BENCHMARK(BM_EffectorContactGrouping)->Arg(2000)->Unit(benchmark::kMicrosecond);

// std::sort of the same (target body, target fixture) keys taken from the same shuffled records.
void BM_StdSortContactKeys(benchmark::State& state)
{
    AreaScene scene((int)state.range(0));
    const std::vector<Effector2D::EffectorContact> shuffled = ShuffledContacts(scene);
    std::vector<Effector2D::EffectorContact> contacts;
    std::vector<std::pair<const b2Body*, const b2Fixture*>> keys;
    for (auto _ : state)
    {
        contacts = shuffled;
        keys.clear();
        for (const Effector2D::EffectorContact& contact : contacts)
            keys.emplace_back(contact.targetBody, contact.targetFixture);
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
}
BENCHMARK(BM_StdSortContactKeys)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Pairs of the query grid's colliders, each with its next five in creation order, in the table's key order.
std::vector<ColliderPair> GridColliderPairs()
{
    MakeQueryWorld();
    std::vector<const Collider2D*> colliders;
    for (b2Body* body = GetPhysicsWorld2D()->GetBodyList(); body != nullptr; body = body->GetNext())
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
            if (const Collider2D* collider = static_cast<const Collider2D*>(fixture->GetUserData()))
                colliders.push_back(collider);
    std::vector<ColliderPair> pairs;
    for (size_t i = 0; i < colliders.size(); ++i)
        for (size_t j = i + 1; j < colliders.size() && j <= i + 5; ++j)
            pairs.push_back(MakeColliderPair(colliders[i], colliders[j]));
    return pairs;
}

// A step's worth of the listener's table work: each pair begins (inserted), is looked up and ends (erased),
// as the listener does it.
void BM_ListenerPairTable(benchmark::State& state)
{
    const std::vector<ColliderPair> pairs = GridColliderPairs();
    CollisionListener2D::PairTable table;
    for (auto _ : state)
    {
        for (const ColliderPair& pair : pairs)
            table[pair].engineContactCount = 1;
        int found = 0;
        for (const ColliderPair& pair : pairs)
            found += table.find(pair)->second.engineContactCount;
        for (const ColliderPair& pair : pairs)
            table.erase(table.find(pair));
        benchmark::DoNotOptimize(found);
    }
    state.counters["pairs"] = (double)pairs.size();
}
BENCHMARK(BM_ListenerPairTable)->Unit(benchmark::kMicrosecond);

struct PointerPairHash
{
    size_t operator()(const std::pair<const Collider2D*, const Collider2D*>& pair) const
    {
        return std::hash<const void*>()(pair.first) * 31u + std::hash<const void*>()(pair.second);
    }
};

// The same work on a std::unordered_map of the same records keyed and hashed by the two pointers.
void BM_PointerKeyedUnorderedMap(benchmark::State& state)
{
    std::vector<std::pair<const Collider2D*, const Collider2D*>> pairs;
    for (const ColliderPair& pair : GridColliderPairs())
        pairs.emplace_back(pair.first, pair.second);
    std::unordered_map<std::pair<const Collider2D*, const Collider2D*>, Collision2D, PointerPairHash> table;
    for (auto _ : state)
    {
        for (const auto& pair : pairs)
            table[pair].engineContactCount = 1;
        int found = 0;
        for (const auto& pair : pairs)
            found += table.find(pair)->second.engineContactCount;
        for (const auto& pair : pairs)
            table.erase(table.find(pair));
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_PointerKeyedUnorderedMap)->Unit(benchmark::kMicrosecond);
} // namespace
