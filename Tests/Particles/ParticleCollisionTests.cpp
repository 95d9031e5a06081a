// Plane collisions in played frames: the response (bounce, dampen, energy loss, kill speeds) and
// one "OnParticleCollision" pair per body however many particles hit it; triggers against a fake
// 2D physics module and what "OnParticleTrigger" handlers read and write back.
#include "Particles/ParticleTestSupport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Utilities/MurmurHash.h"
#include "Runtime/Foundation/Startup/Physics2DInterface.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/Particles/Modules/PlaneColliderCache.h"
#include "Support/LogCapture.h"

using namespace ParticleTestSupport;

namespace
{
struct Received
{
    int receiver; // the receiving game object
    int argument; // the game object passed along
};
std::vector<Received>& Messages()
{
    static std::vector<Received> messages;
    return messages;
}
int& DestroyOnMessage()
{
    static int id = 0;
    return id;
}
int& PauseOnMessage()
{
    static int id = 0;
    return id;
}

// Wind zones stand in for the scripts that would receive the message.
void RecordCollision(Object* receiver, int, MessageData& data)
{
    GameObject* go = static_cast<Ostra::Component*>(receiver)->GetGameObjectPtr();
    GameObject* argument = reinterpret_cast<GameObject*>(data.data);
    Messages().push_back({go->GetInstanceID(), argument != nullptr ? argument->GetInstanceID() : 0});
    if (DestroyOnMessage() != 0 && go->GetInstanceID() == DestroyOnMessage())
    {
        DestroyOnMessage() = 0;
        DestroyObjectHighLevel(go->QueryComponent<ParticleSystem>());
    }
    if (PauseOnMessage() != 0 && go->GetInstanceID() == PauseOnMessage())
    {
        PauseOnMessage() = 0;
        go->QueryComponent<ParticleSystem>()->Pause();
    }
}
} // namespace

class ParticleCollisionTest : public ParticleTest
{
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        GameObject::RegisterMessageHandler(kClassID_WindZone, kParticleCollisionEvent, &RecordCollision, kClassID_GameObject);
        GameObject::InitializeMessageHandlers();
        Messages().clear();
        DestroyOnMessage() = 0;
        PauseOnMessage() = 0;
    }

    // A plane through the origin facing +y.
    Transform& Plane(const char* name)
    {
        GameObject& go = Produce<GameObject>(kClassID_GameObject);
        go.Reset();
        go.SetName(name);
        Transform& transform = Produce<Transform>(kClassID_Transform);
        GameObject::AddComponentInternal(go, transform);
        transform.Reset();
        transform.AwakeFromLoad(1);
        GameObject::AddComponentInternal(go, Produce<WindZone>(kClassID_WindZone));
        go.Activate();
        return transform;
    }

    // A world-space system 1 above the plane whose n particles fall at 10 units a second.
    ParticleSystem& Falling(Transform& plane, int n, float bounce, float dampen, float loss)
    {
        ParticleSystem& system = NewSystem(false, Vector3f(0.0f, 1.0f, 0.0f));
        GameObject::AddComponentInternal(*system.GetGameObjectPtr(), Produce<WindZone>(kClassID_WindZone));
        system.GetReadOnlyState().useLocalSpace = false;
        system.SetEmissionRate(0.0f);
        system.SetStartSize(0.1f);
        CollisionModule& collision = system.GetCollisionModule();
        collision.SetEnabled(true);
        collision.planes[0] = PPtr<Transform>(&plane);
        collision.m_Bounce.SetScalar(bounce);
        collision.m_Dampen.SetScalar(dampen);
        collision.m_EnergyLossOnCollision.SetScalar(loss);
        collision.collisionMessages = true;
        system.Play();
        system.Emit(n);
        for (int q = 0; q < n; ++q)
            system.GetParticles().velocity.assign((size_t)q, Vector3f(0.0f, -10.0f, 0.0f));
        return system;
    }
};

TEST_F(ParticleCollisionTest, BounceReflectsDampenSlowsAndEnergyLossOrKillSpeedsKill)
{
    Transform& plane = Plane("Plane");
    struct Case
    {
        float bounce, dampen, loss, minKill;
        bool alive;
        float upSpeed;
    } cases[] = {
        {1.0f, 0.0f, 0.0f, 0.0f, true, 10.0f},  // reflected without loss
        {0.0f, 0.0f, 0.0f, 0.0f, true, 0.0f},   // the normal part removed
        {1.0f, 0.5f, 0.0f, 0.0f, true, 5.0f},   // half the speed
        {1.0f, 0.0f, 1.0f, 0.0f, false, 0.0f},  // all the lifetime lost
        {1.0f, 0.0f, 0.0f, 20.0f, false, 0.0f}, // slower than the kill speed
    };
    for (const Case& c : cases)
    {
        ParticleSystem& system = Falling(plane, 1, c.bounce, c.dampen, c.loss);
        system.GetCollisionModule().minKillSpeed = c.minKill;
        for (int frame = 0; frame < 6; ++frame)
            Frame(0.02f);
        ASSERT_EQ(c.alive ? 1 : 0, system.GetParticleCount()) << c.bounce << " " << c.dampen << " " << c.loss << " " << c.minKill;
        if (c.alive)
        {
            const Vector3f v = system.GetParticles().velocity.Get(0);
            EXPECT_NEAR(c.upSpeed, v.y, 1e-3f);
            EXPECT_GE(system.GetParticles().position.y[0], -1e-4f) << "never left below the plane";
        }
        DestroyObjectHighLevel(system.GetGameObjectPtr());
    }
}

TEST_F(ParticleCollisionTest, FiftyParticlesOnOneBodySendOnePairOfMessagesInWorldSpace)
{
    Transform& plane = Plane("Plane");
    ParticleSystem& system = Falling(plane, 50, 1.0f, 0.0f, 0.0f);
    const int own = system.GetGameObjectPtr()->GetInstanceID();
    const int body = plane.GetGameObjectPtr()->GetInstanceID();
    int frames = 0;
    while (Messages().empty() && frames++ < 10)
        Frame(0.02f);
    ASSERT_EQ(2u, Messages().size());
    EXPECT_EQ(own, Messages()[0].receiver);
    EXPECT_EQ(body, Messages()[0].argument);
    EXPECT_EQ(body, Messages()[1].receiver);
    EXPECT_EQ(own, Messages()[1].argument);
    ASSERT_FALSE(system.GetCollisionEvents().empty());
    EXPECT_NEAR(0.0f, system.GetCollisionEvents()[0].intersection.y, 0.06f);
    EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), system.GetCollisionEvents()[0].normal);
    // Without messages nothing is sent.
    Messages().clear();
    ParticleSystem& quiet = Falling(plane, 5, 1.0f, 0.0f, 0.0f);
    quiet.GetCollisionModule().collisionMessages = false;
    system.GetCollisionModule().SetEnabled(false);
    for (int frame = 0; frame < 6; ++frame)
        Frame(0.02f);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ParticleCollisionTest, LocalSpaceEventsAreInWorldSpaceAndAHandlerCannotDestroyItsSystemAtOnce)
{
    Transform& plane = Plane("Plane");
    Transform& other = Plane("Other");
    ParticleSystem& system = Falling(plane, 4, 1.0f, 0.0f, 0.0f);
    system.GetReadOnlyState().useLocalSpace = true;
    system.GetCollisionModule().planes[1] = PPtr<Transform>(&other);
    // Local space: the particles start at the local origin, one above the world plane.
    for (size_t q = 0; q < 4; ++q)
        system.GetParticles().position.assign(q, Vector3f(0.0f, 0.0f, 0.0f));
    int frames = 0;
    while (Messages().empty() && frames++ < 10)
        Frame(0.02f);
    ASSERT_FALSE(system.GetCollisionEvents().empty());
    // The hit is reported on the world plane (y 0), not in the system's space (y -1).
    EXPECT_NEAR(0.0f, system.GetCollisionEvents()[0].intersection.y, 0.06f);

    // The handler's immediate destruction is refused wherever the step runs: in played frames, in
    // a script's Simulate and in a prewarming Play. The system goes on, and the body hears too.
    const int id = system.GetInstanceID();
    for (const char* path : {"frames", "simulate", "prewarm"})
    {
        Messages().clear();
        system.Clear(0);
        system.Emit(4);
        for (size_t q = 0; q < 4; ++q)
        {
            system.GetParticles().position.assign(q, Vector3f(0.0f, 0.0f, 0.0f));
            system.GetParticles().velocity.assign(q, Vector3f(0.0f, -10.0f, 0.0f));
        }
        DestroyOnMessage() = system.GetGameObjectPtr()->GetInstanceID();
        LogCapture log;
        if (std::string(path) == "frames")
            for (int frame = 0; frame < 10; ++frame)
                Frame(0.02f);
        else if (std::string(path) == "simulate")
            system.Simulate(0.3f, false, true);
        else
        {
            // Fresh particles of a prewarm fall onto the plane as it plays them.
            system.Stop();
            system.Clear(0);
            system.SetEmissionRate(50.0f);
            system.GetReadOnlyState().prewarm = true;
            system.GetReadOnlyState().useLocalSpace = false;
            system.SetStartSpeed(10.0f);
            system.GetGameObjectPtr()->QueryComponent<Transform>()->SetLocalEulerAngles(Vector3f(90.0f, 0.0f, 0.0f));
            system.Play();
        }
        ASSERT_EQ(&system, Object::IDToPointer(id)) << path;
        EXPECT_EQ(1u, log.Count("Destroying components immediately is not permitted during physics trigger/contact")) << path;
        ASSERT_GE(Messages().size(), 2u) << path;
        EXPECT_EQ(Messages()[0].argument, Messages()[1].receiver) << path << ": the body was told as well";
    }
}

// A handler that takes its system off the update list (which moves the last listed one into its
// place) leaves every other system's finish to run in the same frame: all of them tell of their hits.
TEST_F(ParticleCollisionTest, AHandlerTakingItsSystemOffTheListLeavesTheOthersFinishingTheFrame)
{
    Transform& plane = Plane("Plane");
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 3; ++i)
        systems.push_back(&Falling(plane, 2, 1.0f, 0.0f, 0.0f));
    PauseOnMessage() = systems[0]->GetGameObjectPtr()->GetInstanceID();
    int frames = 0;
    while (Messages().empty() && frames++ < 10)
        Frame(0.02f);
    for (size_t i = 0; i < systems.size(); ++i)
    {
        const int own = systems[i]->GetGameObjectPtr()->GetInstanceID();
        EXPECT_EQ(1, std::count_if(Messages().begin(), Messages().end(), [own](const Received& r) { return r.receiver == own; }))
            << "system " << i;
    }
    EXPECT_FALSE(systems[0]->GetState().playing);
}

namespace ParticleTriggerFakes
{
// 2D physics whose colliders are the referenced objects' transforms, each filling x > 0.
class HalfPlanePhysics2D : public IPhysics2D
{
public:
    bool Raycast(const Ray&, float, int, RaycastHit2D&) const override { return false; }
    GameObject* GetGameObjectForRaycastHit(const RaycastHit2D&) const override { return nullptr; }
    int BatchOverlapInit(const int* ids, int count, Ostra::Component** colliders) const override
    {
        int n = 0;
        for (int i = 0; i < count; ++i)
            if (Object* o = Object::IDToPointer(ids[i]))
                colliders[n++] = static_cast<Ostra::Component*>(o)->GetGameObjectPtr()->QueryComponentTransform();
        return n;
    }
    void BatchOverlap(BatchedOverlap* overlaps, size_t count, Ostra::Component* const*, int) const override
    {
        for (size_t i = 0; i < count; ++i)
        {
            overlaps[i].inside = overlaps[i].to.x > 0.0f || overlaps[i].from.x > 0.0f;
            lastFrom = overlaps[i].from;
        }
    }
    mutable Vector3f lastFrom;
};
// A 3D world whose one collider is the ground y = 0 (instance IDs given by the test); counts the
// rays it is asked to cast.
class GroundRaycast : public IRaycast
{
public:
    int BatchIntersect(const BatchedRaycast* rays, size_t count, BatchedRaycastResult* results, uint32_t mask, bool dynamic,
                       int maxColliders, int, bool) const override
    {
        if (maxColliders < 1)
            return 0;
        lastMask = mask;
        lastDynamic = dynamic;
        raysCast += (int)count;
        calls.push_back((int)count);
        int n = 0;
        for (size_t i = 0; i < count; ++i)
        {
            const BatchedRaycast& ray = rays[i];
            if (!(ray.from.y > ray.radius) || ray.to.y - ray.radius > 0.0f)
                continue;
            const float t = (ray.from.y - ray.radius) / (ray.from.y - ray.to.y);
            const Vector3f centre = ray.from + (ray.to - ray.from) * t;
            results[n++] = {ray.index, Vector3f(centre.x, 0.0f, centre.z), Vector3f(0.0f, 1.0f, 0.0f), collider, body};
        }
        return n;
    }
    int collider = 0, body = 0;
    mutable int raysCast = 0;
    mutable std::vector<int> calls; // rays a call
    mutable uint32_t lastMask = 0;
    mutable bool lastDynamic = false;
};
} // namespace ParticleTriggerFakes

namespace
{

struct TriggerRead
{
    int sizes[4];
    std::vector<ParticleSystemParticle> enter;
};
std::vector<TriggerRead>& TriggerReads()
{
    static std::vector<TriggerRead> reads;
    return reads;
}
// The list whose particles the handler writes back dead (-1: none).
int& KillListInHandler()
{
    static int type = -1;
    return type;
}

// Stands in for a script's "OnParticleTrigger": reads the four lists, may write one back dead.
void RecordTrigger(Object* receiver, int, MessageData&)
{
    ParticleSystem* system = static_cast<Ostra::Component*>(receiver)->GetGameObjectPtr()->QueryComponent<ParticleSystem>();
    TriggerRead read;
    for (int type = 0; type < 4; ++type)
        read.sizes[type] = system->GetSafeTriggerParticlesSize(type);
    read.enter.resize((size_t)read.sizes[2]);
    system->GetTriggerParticlesExternal(2, read.enter.data(), read.sizes[2]);
    const int kill = KillListInHandler();
    if (kill >= 0 && read.sizes[kill] > 0)
    {
        std::vector<ParticleSystemParticle> records((size_t)read.sizes[kill]);
        system->GetTriggerParticlesExternal(kill, records.data(), read.sizes[kill]);
        for (ParticleSystemParticle& particle : records)
            particle.lifetime = 0.0f;
        system->SetTriggerParticlesExternal(kill, records.data(), 0, (int)records.size());
    }
    TriggerReads().push_back(read);
}
} // namespace

class ParticleTriggerTest : public ParticleCollisionTest
{
protected:
    void SetUp() override
    {
        ParticleCollisionTest::SetUp();
        GameObject::RegisterMessageHandler(kClassID_WindZone, kParticleTriggerEvent, &RecordTrigger, 0);
        GameObject::InitializeMessageHandlers();
        TriggerReads().clear();
        KillListInHandler() = -1;
        SetIPhysics2D(&m_Physics);
    }
    void TearDown() override
    {
        SetIPhysics2D(nullptr);
        ParticleCollisionTest::TearDown();
    }

    // A world-space system at the origin with a trigger on the collider and n still particles
    // at the given x positions.
    ParticleSystem& Triggered(Transform& collider, const std::vector<float>& xs)
    {
        ParticleSystem& system = NewSystem(false, Vector3f(0.0f, 0.0f, 0.0f));
        GameObject::AddComponentInternal(*system.GetGameObjectPtr(), Produce<WindZone>(kClassID_WindZone));
        system.GetReadOnlyState().useLocalSpace = false;
        system.SetEmissionRate(0.0f);
        system.GetTriggerModule().SetEnabled(true);
        system.GetTriggerModule().collisionShapes[0] = PPtr<Ostra::Component>(&collider);
        system.Play();
        system.Emit((int)xs.size());
        Place(system, xs);
        return system;
    }
    static void Place(ParticleSystem& system, const std::vector<float>& xs)
    {
        ParticleSystemParticles& p = system.GetParticles();
        for (size_t q = 0; q < xs.size() && q < p.array_size(); ++q)
        {
            p.position.assign(q, Vector3f(xs[q], 0.0f, 0.0f));
            p.velocity.assign(q, Vector3f(0.0f, 0.0f, 0.0f));
        }
    }

    ParticleTriggerFakes::HalfPlanePhysics2D m_Physics;
};

TEST_F(ParticleTriggerTest, TheDefaultsKillWhatTouchesAColliderAndNothingWithoutOne)
{
    Transform& collider = Plane("Collider");
    ParticleSystem& system = Triggered(collider, {1.0f, -1.0f, 2.0f, -2.0f});
    Frame(0.02f);
    ASSERT_EQ(2, system.GetParticleCount()) << "the two inside died";
    for (size_t q = 0; q < 2; ++q)
        EXPECT_LT(system.GetParticles().position.x[q], 0.0f);
    EXPECT_EQ(1u, TriggerReads().size()) << "one message a frame";
    EXPECT_EQ(0, TriggerReads()[0].sizes[0]) << "a kill lists nothing";

    // Without the 2D physics module nothing is inside.
    SetIPhysics2D(nullptr);
    Place(system, {1.0f, 1.0f});
    Frame(0.02f);
    EXPECT_EQ(2, system.GetParticleCount());

    // "outside" 1 kills the rest; a moving particle sweeps from where it was a step ago.
    SetIPhysics2D(&m_Physics);
    system.GetTriggerModule().inside = TriggerModule::kIgnore;
    system.GetTriggerModule().outside = TriggerModule::kKill;
    // Particle 0 steps from x 1 to x -1.
    system.GetParticles().position.assign(0, Vector3f(1.0f, 0.0f, 0.0f));
    system.GetParticles().velocity.assign(0, Vector3f(-100.0f, 0.0f, 0.0f));
    Frame(0.02f);
    ASSERT_EQ(2, system.GetParticleCount()) << "both inside: one now, one at the start of its sweep";
    EXPECT_NEAR(-1.0f, system.GetParticles().position.x[0], 1e-4f);
    system.GetParticles().velocity.assign(0, Vector3f(0.0f, 0.0f, 0.0f));
    system.GetParticles().position.assign(0, Vector3f(-1.0f, 0.0f, 0.0f));
    Frame(0.02f);
    EXPECT_EQ(1, system.GetParticleCount());
}

TEST_F(ParticleTriggerTest, EnterReportsAParticleOnceUntilItLeavesAndExitForgetsWhenTheCollidersGo)
{
    Transform& collider = Plane("Collider");
    ParticleSystem& system = Triggered(collider, {-1.0f, -3.0f});
    TriggerModule& trigger = system.GetTriggerModule();
    trigger.inside = TriggerModule::kCallback;
    trigger.enter = TriggerModule::kCallback;
    trigger.exit = TriggerModule::kCallback;
    // Particle 0's x per frame; particle 1 stays outside. Expected list sizes: inside, enter, exit.
    struct Step
    {
        float x;
        int inside, enter, exit;
    } steps[] = {{-1, 0, 0, 0}, {1, 1, 1, 0}, {1, 1, 0, 0}, {2, 1, 0, 0}, {-1, 0, 0, 1}, {-1, 0, 0, 0}, {1, 1, 1, 0}};
    for (const Step& step : steps)
    {
        Place(system, {step.x, -3.0f});
        TriggerReads().clear();
        Frame(0.02f);
        ASSERT_EQ(1u, TriggerReads().size());
        const TriggerRead& read = TriggerReads()[0];
        EXPECT_EQ(step.inside, read.sizes[0]) << step.x;
        EXPECT_EQ(0, read.sizes[1]) << "outside ignored";
        EXPECT_EQ(step.enter, read.sizes[2]) << step.x;
        EXPECT_EQ(step.exit, read.sizes[3]) << step.x;
        if (step.enter == 1)
        {
            EXPECT_FLOAT_EQ(step.x, read.enter[0].position.x) << "the entering particle's record";
        }
    }
    // Particle 0 is inside: with its collider gone, it is reported as leaving, once.
    trigger.collisionShapes[0] = PPtr<Ostra::Component>();
    for (int expected : {1, 0})
    {
        TriggerReads().clear();
        Frame(0.02f);
        ASSERT_EQ(1u, TriggerReads().size());
        EXPECT_EQ(expected, TriggerReads()[0].sizes[3]);
    }
    EXPECT_EQ(2, system.GetParticleCount());
}

TEST_F(ParticleTriggerTest, ParticlesAHandlerWritesBackDeadAreRemovedAndBitsFollowMovedParticles)
{
    Transform& collider = Plane("Collider");
    ParticleSystem& system = Triggered(collider, {-1.0f, -1.0f, 1.0f});
    system.GetTriggerModule().inside = TriggerModule::kIgnore;
    system.GetTriggerModule().enter = TriggerModule::kCallback;
    system.GetTriggerModule().outside = TriggerModule::kCallback;
    Frame(0.02f);
    ASSERT_EQ(1, TriggerReads().back().sizes[2]) << "particle 2 entered";
    ASSERT_EQ(2, TriggerReads().back().sizes[1]);
    // The handler writes the two outside particles back dead: they go right after the message,
    // and the inside particle moved into their place keeps its own inside bit (no second enter).
    KillListInHandler() = 1;
    const uint32_t survivorSeed = system.GetParticles().randomSeed[2];
    Place(system, {-1.0f, -1.0f, 1.0f});
    Frame(0.02f);
    ASSERT_EQ(1, system.GetParticleCount());
    ASSERT_EQ(survivorSeed, system.GetParticles().randomSeed[0]);
    KillListInHandler() = -1;
    Place(system, {1.0f});
    Frame(0.02f);
    EXPECT_EQ(0, TriggerReads().back().sizes[2]);

    // A write-back past the list's end logs the wrong-type message and writes nothing.
    ParticleSystemParticle record;
    system.GetParticlesExternal(&record, 1);
    record.position = Vector3f(7.0f, 7.0f, 7.0f);
    system.SetTriggerParticlesExternal(2, &record, 0, 1);
    EXPECT_NE(7.0f, system.GetParticles().position.x[0]);
}

class ParticleWorldCollisionTest : public ParticleCollisionTest
{
protected:
    void SetUp() override
    {
        ParticleCollisionTest::SetUp();
        SetRaycastInterface(&m_Ground);
    }
    void TearDown() override
    {
        SetRaycastInterface(nullptr);
        ParticleCollisionTest::TearDown();
    }
    // Falling() on the world's colliders: the ground's collider is the plane object's wind zone.
    ParticleSystem& FallingOnTheWorld(Transform& ground, int quality)
    {
        m_Ground.collider = m_Ground.body = ground.GetGameObjectPtr()->QueryComponent<WindZone>()->GetInstanceID();
        ParticleSystem& system = Falling(ground, 1, 1.0f, 0.0f, 0.0f);
        CollisionModule& collision = system.GetCollisionModule();
        collision.planes[0] = PPtr<Transform>();
        collision.type = 1;
        collision.quality = quality;
        return system;
    }

    ParticleTriggerFakes::GroundRaycast m_Ground;
};

TEST_F(ParticleWorldCollisionTest, CastRaysBounceOffTheGroundAndTellItsBodyInWorldSpace)
{
    Transform& ground = Plane("Ground");
    ParticleSystem& system = FallingOnTheWorld(ground, 0);
    system.GetCollisionModule().collidesWith.m_Bits = 0x5u;
    const int own = system.GetGameObjectPtr()->GetInstanceID();
    int frames = 0;
    while (Messages().empty() && frames++ < 10)
        Frame(0.02f);
    ASSERT_EQ(1, system.GetParticleCount());
    EXPECT_NEAR(10.0f, system.GetParticles().velocity.y[0], 1e-3f) << "reflected without loss";
    EXPECT_GE(system.GetParticles().position.y[0], 0.0f);
    EXPECT_EQ(0x5u, m_Ground.lastMask);
    EXPECT_TRUE(m_Ground.lastDynamic);
    ASSERT_EQ(2u, Messages().size());
    EXPECT_EQ(own, Messages()[0].receiver);
    EXPECT_EQ(ground.GetGameObjectPtr()->GetInstanceID(), Messages()[0].argument);
    ASSERT_FALSE(system.GetCollisionEvents().empty());
    EXPECT_EQ(m_Ground.collider, system.GetCollisionEvents()[0].colliderInstanceID);
    EXPECT_NEAR(0.05f, system.GetCollisionEvents()[0].intersection.y, 1e-3f) << "where the sphere meets the ground";

    // The 2D mode asks the 2D physics module, which is not there: the next particle falls through.
    const int before = m_Ground.raysCast;
    system.GetCollisionModule().collisionMode = 1;
    system.Emit(1);
    system.GetParticles().velocity.assign(1, Vector3f(0.0f, -10.0f, 0.0f));
    for (int frame = 0; frame < 10; ++frame)
        Frame(0.02f);
    EXPECT_EQ(before, m_Ground.raysCast);
    EXPECT_LT(system.GetParticles().position.y[system.GetParticleCount() - 1], -0.5f);
}

TEST_F(ParticleWorldCollisionTest, MediumQualityWithoutABudgetCollidesFromTheCacheOnly)
{
    Transform& ground = Plane("Ground");
    ParticleSystem& cached = FallingOnTheWorld(ground, 1);
    // One frame with rays: the ray of four cells' reach finds the ground and caches its plane.
    Frame(0.02f);
    ASSERT_EQ(1, m_Ground.raysCast);
    ASSERT_GT(cached.GetParticles().velocity.y[0], -10.1f);
    EXPECT_LT(cached.GetParticles().velocity.y[0], 0.0f) << "not yet down";
    TestClock::RaycastBudget() = 0;
    ParticleSystem& uncached = FallingOnTheWorld(ground, 1);
    uncached.GetParticles().position.assign(0, Vector3f(3.0f, 0.8f, 3.0f));
    for (int frame = 0; frame < 10; ++frame)
        Frame(0.02f);
    EXPECT_EQ(1, m_Ground.raysCast) << "no budget, no rays";
    EXPECT_NEAR(10.0f, cached.GetParticles().velocity.y[0], 1e-3f) << "bounced off the cached plane";
    EXPECT_LT(uncached.GetParticles().position.y[0], -0.5f) << "its cell was never cast";
}

TEST(ParticlePlaneCache, KeysSaturateAndReservedKeysAreNeverStored)
{
    PlaneColliderCache cache;
    const PlaneColliderCacheEntry up = {Vector3f(0, 1, 0), 0.0f, 7, 8};
    PlaneColliderCacheEntry found;
    // Same cell (0.5 wide, 2 tall) and dominant direction: one entry, overwritten.
    cache.Replace(Vector3f(0.1f, 0.1f, 0.1f), Vector3f(0, -1, 0.5f), up, 0.5f);
    ASSERT_TRUE(cache.Find(Vector3f(0.4f, 1.9f, 0.4f), Vector3f(0.2f, -3, 0), found, 0.5f));
    EXPECT_EQ(7, found.colliderInstanceID);
    EXPECT_FALSE(cache.Find(Vector3f(0.6f, 0.1f, 0.1f), Vector3f(0, -1, 0), found, 0.5f)) << "the next cell";
    EXPECT_FALSE(cache.Find(Vector3f(0.1f, 0.1f, 0.1f), Vector3f(0, 1, 0), found, 0.5f)) << "the other direction";
    const PlaneColliderCacheEntry other = {Vector3f(1, 0, 0), 2.0f, 9, 10};
    cache.Replace(Vector3f(0.2f, 0.2f, 0.2f), Vector3f(0, -2, 0), other, 0.5f);
    EXPECT_EQ(1u, cache.size());
    ASSERT_TRUE(cache.Find(Vector3f(0.1f, 0.1f, 0.1f), Vector3f(0, -1, 0), found, 0.5f));
    EXPECT_EQ(9, found.colliderInstanceID);

    // A zero or NaN cell size and huge or infinite positions give keys, not undefined conversions;
    // positions that saturate onto the reserved empty key are not stored.
    for (float size : {0.0f, NAN, 1e-30f})
        cache.Replace(Vector3f(1, 2, 3), Vector3f(1, 0, 0), up, size);
    const size_t before = cache.size();
    cache.Replace(Vector3f(1e30f, 1e30f, 1e30f), Vector3f(0, 0, 0), up, 1.0f);
    cache.Replace(Vector3f(INFINITY, INFINITY, INFINITY), Vector3f(0, 0, 0), up, 1.0f);
    // The reserved deleted key is the origin's unit cell travelling toward -x.
    cache.Replace(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(-1, 0, 0), up, 1.0f);
    EXPECT_EQ(before, cache.size());
    EXPECT_FALSE(cache.Find(Vector3f(1e30f, 1e30f, 1e30f), Vector3f(0, 0, 0), found, 1.0f));
    EXPECT_EQ(ComputePlaneCacheHash(Vector3f(3e9f, 0, 0), Vector3f(1, 0, 0), 1.0f),
              ComputePlaneCacheHash(Vector3f(4e9f, 0, 0), Vector3f(1, 0, 0), 1.0f))
        << "both past the int32 range";
    // The key is MurmurHash64A of the floored cells (x, size 4 high, z) with the direction's code
    // (its largest axis and sign) in the low bits.
    struct KeyCase
    {
        Vector3f position, direction;
        float size;
        int32_t cells[3];
        uint64_t code;
    };
    const KeyCase keys[] = {
        {Vector3f(0.75f, 3.0f, 0.25f), Vector3f(0, -1, 0), 0.5f, {1, 1, 0}, 3},
        {Vector3f(-0.25f, -0.01f, -1.0f), Vector3f(0.2f, 0.1f, 0.9f), 0.5f, {-1, -1, -2}, 4},
        {Vector3f(-7.0f, 16.0f, 1e-9f), Vector3f(-3, 1, 1), 1.0f, {-7, 4, 0}, 1},
        {Vector3f(-3e9f, 1e10f, NAN), Vector3f(0, 0, -1), 1.0f, {INT32_MIN, INT32_MAX, 0}, 5},
        {Vector3f(-2147483648.0f, -1.5f, 2147483520.0f), Vector3f(1, 0, 0), 1.0f, {INT32_MIN, -1, 2147483520}, 0},
    };
    for (const KeyCase& k : keys)
        EXPECT_EQ(MurmurHash64A(k.cells, 12, 0xDEADBEEF186726FEull) ^ k.code, ComputePlaneCacheHash(k.position, k.direction, k.size))
            << k.position.x << " " << k.position.y << " " << k.position.z;

    // Growth keeps every entry findable.
    PlaneColliderCache big;
    for (int i = 0; i < 200; ++i)
        big.Replace(Vector3f((float)i, 0, 0), Vector3f(1, 0, 0), {Vector3f(0, 1, 0), 0.0f, i, i}, 1.0f);
    EXPECT_EQ(200u, big.size());
    EXPECT_GE(big.bucket_count(), 512u);
    for (int i = 0; i < 200; ++i)
    {
        ASSERT_TRUE(big.Find(Vector3f((float)i + 0.5f, 0, 0), Vector3f(1, 0, 0), found, 1.0f)) << i;
        EXPECT_EQ(i, found.colliderInstanceID);
    }
}

TEST_F(ParticleWorldCollisionTest, TheQualityLevelsBudgetIsSharedAndLowQualityCastsEveryFifthFrame)
{
    Transform& ground = Plane("Ground");
    // Three medium-quality systems of 10, 50 and 200 particles high above the ground share 100 rays:
    // 33 each at first, what the first leaves over going to the others in order.
    std::vector<ParticleSystem*> systems;
    for (int n : {10, 50, 200})
    {
        ParticleSystem& system = FallingOnTheWorld(ground, 1);
        system.Emit(n - 1);
        for (size_t q = 0; q < system.GetParticles().array_size(); ++q)
        {
            system.GetParticles().position.assign(q, Vector3f(0.0f, 100.0f, 0.0f));
            system.GetParticles().velocity.assign(q, Vector3f(0.0f, -1.0f, 0.0f));
        }
        systems.push_back(&system);
    }
    Frame(0.02f);
    std::vector<int> calls = m_Ground.calls;
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ((std::vector<int>{10, 40, 50}), calls);

    // Low quality: the fifth frame after the change casts, then every fifth.
    for (ParticleSystem* system : systems)
        system->GetCollisionModule().quality = 2;
    std::vector<int> casting;
    for (int frame = 1; frame <= 11; ++frame)
    {
        m_Ground.calls.clear();
        Frame(0.02f);
        if (!m_Ground.calls.empty())
            casting.push_back(frame);
    }
    EXPECT_EQ((std::vector<int>{5, 10}), casting);
}
