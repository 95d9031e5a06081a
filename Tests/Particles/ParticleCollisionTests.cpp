// Plane collisions in played frames: the response (bounce, dampen, energy loss, kill speeds) and
// one "OnParticleCollision" pair per body however many particles hit it.
#include "Particles/ParticleTestSupport.h"

#include <cmath>
#include <vector>

#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"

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

TEST_F(ParticleCollisionTest, LocalSpaceEventsAreInWorldSpaceAndASystemDestroyedByItsHandlerEndsTheWalk)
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

    Messages().clear();
    system.Emit(4);
    const size_t n = system.GetParticles().array_size();
    for (size_t q = n - 4; q < n; ++q)
        system.GetParticles().velocity.assign(q, Vector3f(0.0f, -10.0f, 0.0f));
    DestroyOnMessage() = system.GetGameObjectPtr()->GetInstanceID();
    const int id = system.GetInstanceID();
    for (int frame = 0; frame < 10; ++frame)
        Frame(0.02f);
    EXPECT_EQ(nullptr, Object::IDToPointer(id)) << "the handler destroyed it";
    ASSERT_EQ(1u, Messages().size()) << "nothing was sent after the system was gone";

}
