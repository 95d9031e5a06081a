// The legacy emitters and animator: emission timing and its cap, particles written and read by
// scripts, the mesh emitter's walks and the triangles it cannot spawn on, and the animator's colour
// keys and ageing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ParticleTestSupport.h"
#include "Runtime/Foundation/Math/Ray.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/RaycastInterface.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Support/LogCapture.h"

using namespace ParticleTestSupport;

// The fixture builds live objects through the same component calls the engine uses, so the tests
// drive an emitter by setting its fields and calling UpdateParticleSystem by hand with a chosen
// step.
class LegacyParticleTest : public ParticleTest
{
protected:
    // The order matters: every component joins the game object before Activate, so an animator is
    // already present when the emitter wakes. The generators are reset last, after the emitter's
    // own start-up, so that each test begins from the same point.
    template<class T>
    T& NewEmitter(bool withAnimator)
    {
        GameObject& go = NewGameObjectWithTransform();
        T& emitter = Produce<T>(T::GetClassIDStatic());
        GameObject::AddComponentInternal(go, emitter);
        if (withAnimator)
        {
            ParticleAnimator& animator = Produce<ParticleAnimator>(kClassID_ParticleAnimator);
            GameObject::AddComponentInternal(go, animator);
        }
        go.Activate();
        emitter.AwakeFromLoad(0);
        ResetLegacyParticleGenerators();
        return emitter;
    }

    // The query result is dereferenced without a check, so this is only for an emitter made with
    // withAnimator set to true.
    ParticleAnimator& AnimatorOf(ParticleEmitter& emitter)
    {
        return *static_cast<ParticleAnimator*>(emitter.GetGameObject()->QueryComponentImplementation(kClassID_ParticleAnimator));
    }

    // A mesh of four vertices in a row along x, with the given index list.
    Mesh& RowMesh(const std::vector<uint16_t>& indices, int topology)
    {
        Mesh& mesh = Produce<Mesh>(kClassID_Mesh);
        // Each vertex's x equals its index, so a test can tell from a particle's x which vertex or
        // which part of the row it came from.
        const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(3, 0, 0)};
        mesh.SetVertices(positions, 4);
        mesh.SetIndices(indices.data(), (unsigned)indices.size(), 0, topology);
        return mesh;
    }

    // Start energy is fixed at 1 whatever the energy, so a record with more energy than 1 arrives
    // inconsistent and shows how WriteParticles settles it. Fields not set here are zero.
    static SimpleParticle Simple(float x, float energy)
    {
        SimpleParticle s = SimpleParticle();
        s.position = Vector3f(x, 0.0f, 0.0f);
        s.energy = energy;
        s.startEnergy = 1.0f;
        s.color = ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f);
        return s;
    }
};

TEST_F(LegacyParticleTest, ContinuousEmissionCarriesItsFractionAndOneShotsBurstOnlyWhenEmpty)
{
    EllipsoidParticleEmitter& emitter = NewEmitter<EllipsoidParticleEmitter>(false);
    // Equal minimum and maximum take the random choice out of the rate: 50 per second over a step
    // of 0.016 s is 0.8 of a particle for each update.
    emitter.m_MinEmission = emitter.m_MaxEmission = 50.0f;
    // 0.8, 1.6, 2.4 and 3.2 particles due.
    const int expected[] = {0, 1, 2, 3};
    for (int count : expected)
    {
        emitter.UpdateParticleSystem(0.016f);
        EXPECT_EQ(count, emitter.GetParticleCount());
    }

    // The list has to be empty here, because a one-shot emitter bursts only when no particle
    // lives.
    emitter.ClearParticles();
    emitter.m_OneShot = true;
    // In one-shot mode the emission is a number of particles and not a rate: 7.4 gives 7 in a
    // single 0.016 s step, where a rate of 7.4 per second would give none.
    emitter.m_MinEmission = emitter.m_MaxEmission = 7.4f;
    emitter.UpdateParticleSystem(0.016f);
    EXPECT_EQ(7, emitter.GetParticleCount());
    emitter.UpdateParticleSystem(0.016f);
    EXPECT_EQ(7, emitter.GetParticleCount()) << "no second burst while particles live";

    // The most that can live at once, and never more than the limit.
    emitter.ClearParticles();
    emitter.m_OneShot = false;
    emitter.m_MinEmission = emitter.m_MaxEmission = 1000.0f;
    // A rate of 1000 with a life of 100 s would let 100000 particles live at once, so the limit
    // decides the count and not the rate or the lifetime.
    emitter.m_MinEnergy = emitter.m_MaxEnergy = 100.0f;
    emitter.UpdateParticleSystem(100.0f);
    EXPECT_EQ((int)kLegacyParticleLimit, emitter.GetParticleCount());
    emitter.m_MaxEmission = std::numeric_limits<float>::quiet_NaN();
    emitter.UpdateParticleSystem(1.0f);
    EXPECT_EQ((int)kLegacyParticleLimit, emitter.GetParticleCount()) << "a NaN rate emits nothing";

    // Steps a script may give: nothing for none, the cap for a huge one.
    emitter.m_MaxEmission = 1000.0f;
    const float steps[] = {std::numeric_limits<float>::quiet_NaN(), -5.0f, std::numeric_limits<float>::infinity(), 1e30f};
    for (float dt : steps)
    {
        // Each step is measured from an empty list, so the count afterwards is what that one step
        // emitted.
        emitter.ClearParticles();
        emitter.UpdateParticleSystem(dt);
        // The comparison is false for NaN as well as for -5, so both expect 0 particles; infinity
        // and 1e30 expect the cap.
        EXPECT_EQ(dt > 1.0f ? (int)kLegacyParticleLimit : 0, emitter.GetParticleCount()) << dt;
    }
}

TEST_F(LegacyParticleTest, WrittenParticlesDropTheSpentKeepTheLimitAndReadsOutOfRangeCopyNothing)
{
    EllipsoidParticleEmitter& emitter = NewEmitter<EllipsoidParticleEmitter>(false);
    // The energies are 1, 0 and 2. The middle record is already spent and is dropped, which leaves
    // the ones at x = 1 and x = 3 next to each other.
    const SimpleParticle three[] = {Simple(1.0f, 1.0f), Simple(2.0f, 0.0f), Simple(3.0f, 2.0f)};
    emitter.WriteParticles(three, 3);
    ASSERT_EQ(2, emitter.GetParticleCount());
    SimpleParticle back[2];
    ASSERT_TRUE(emitter.ReadParticles(back, 0, 2));
    EXPECT_EQ(1.0f, back[0].position.x);
    EXPECT_EQ(3.0f, back[1].position.x) << "in input order";
    EXPECT_EQ(2.0f, back[1].startEnergy) << "start energy never below the energy";
    // Colours are kept in 8 bits per channel, so the 0.5 written is stored as 128 and comes back
    // as 128 / 255, about 0.502.
    EXPECT_NEAR(128.0f / 255.0f, back[0].color.g, 1e-6f);

    LogCapture log;
    SimpleParticle untouched = Simple(9.0f, 9.0f);
    // Two particles are live and two are asked for, so only start 0 fits. Start 1 fails although
    // its first particle exists, because the second would be index 2; a range that fits in part is
    // refused whole.
    for (int start : {-1, 1, 2})
        EXPECT_FALSE(emitter.ReadParticles(&untouched, start, 2)) << start;
    EXPECT_EQ(3u, log.Count(kLegacyParticlesReadOutOfBoundsMessage));
    // The 9 put in beforehand is still there, so a refused read leaves the caller's buffer as it
    // was.
    EXPECT_EQ(9.0f, untouched.position.x);

    std::vector<SimpleParticle> many(20000, Simple(0.0f, 1.0f));
    // The two bad records come first, so they fall within the part of the input that is kept after
    // the cut to the limit.
    many[0].energy = std::numeric_limits<float>::quiet_NaN();
    many[1].position = Vector3f(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 1.0f);
    emitter.WriteParticles(many.data(), (int)many.size());
    EXPECT_EQ(1u, log.Count("You are assigning more than 16250 particles"));
    // The input is cut to the limit before spent records are dropped. The NaN record is among
    // those kept by the cut and then falls out, and no later record moves up in its place, hence
    // one less than the limit.
    EXPECT_EQ((int)kLegacyParticleLimit - 1, emitter.GetParticleCount()) << "the NaN record takes no slot";
    // Index 0 now holds what was many[1], since many[0] was dropped. Only the infinite and NaN
    // coordinates are replaced; the valid z of 1 stays.
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 1.0f), emitter.GetParticles()[0].position) << "non-finite coordinates become 0";
    // The bounds are gathered from the positions, so a single non-finite coordinate let through
    // would spoil the box for the whole emitter.
    EXPECT_TRUE(std::isfinite(emitter.GetPrivateInfo().aabb.m_Max.x));
}

TEST_F(LegacyParticleTest, AMeshEmitterWalksItsVerticesAndSpawnsNothingWhereNoTriangleIsWhole)
{
    MeshParticleEmitter& emitter = NewEmitter<MeshParticleEmitter>(false);
    emitter.m_Mesh = PPtr<Mesh>(&RowMesh({0, 1, 2, 1, 2, 3}, kPrimitiveTriangles));
    emitter.m_Systematic = true;
    // This comes to three particles in each 0.1 s update. Two updates are needed to show that the
    // walk resumes at vertex 3 where the first one stopped, and then wraps to vertex 0.
    emitter.m_MinEmission = emitter.m_MaxEmission = 3.0f / 0.1f;
    emitter.UpdateParticleSystem(0.1f);
    emitter.UpdateParticleSystem(0.1f);
    ASSERT_EQ(6, emitter.GetParticleCount());
    // The walk follows the four vertices and not the index list, which would have given 0, 1, 2,
    // 1, 2, 3.
    const float walk[] = {0, 1, 2, 3, 0, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(walk[i], emitter.GetParticles()[(size_t)i].position.x, 1e-5f) << i;

    struct Case
    {
        std::vector<uint16_t> indices;
        int topology;
    };
    // A strip whose triangles all repeat a corner, a strip too short for a triangle, lines: the
    // particles get no energy instead of the spawn looping or reading past.
    const Case cases[] = {{{0, 0, 1, 1, 2, 2}, kPrimitiveTriangleStrip}, {{0, 1}, kPrimitiveTriangleStrip}, {{0, 1, 2, 3}, kPrimitiveLines}};
    // The first strip holds the triangles (0, 0, 1), (0, 1, 1), (1, 1, 2) and (1, 2, 2), each with
    // two equal corners, so a search for a whole one has to end without a result.
    for (const Case& c : cases)
    {
        emitter.ClearParticles();
        emitter.m_Systematic = false;
        emitter.m_InterpolateTriangles = true;
        emitter.m_Mesh = PPtr<Mesh>(&RowMesh(c.indices, c.topology));
        emitter.Emit(5u, 1.0f);
        // The particles are still added when no triangle can be used, so the count is 5 and only
        // the zero energy shows that none was placed.
        ASSERT_EQ(5, emitter.GetParticleCount());
        for (const LegacyParticle& p : emitter.GetParticles())
            EXPECT_EQ(0.0f, p.energy) << c.indices.size() << " indices, topology " << c.topology;
    }
    // A strip with one whole triangle spawns on it.
    emitter.ClearParticles();
    emitter.m_Mesh = PPtr<Mesh>(&RowMesh({0, 0, 1, 2, 3}, kPrimitiveTriangleStrip));
    emitter.Emit(5u, 1.0f);
    for (const LegacyParticle& p : emitter.GetParticles())
    {
        EXPECT_GT(p.energy, 0.0f);
        EXPECT_GE(p.position.x, 1.0f - 1e-5f);
    }
}

TEST_F(LegacyParticleTest, TheAnimatorAgesColoursAndRemovesParticlesAndAutodestructsOnceEmissionStops)
{
    EllipsoidParticleEmitter& emitter = NewEmitter<EllipsoidParticleEmitter>(true);
    ParticleAnimator& animator = AnimatorOf(emitter);
    // The red values are 0, 60, 120, 180 and 240, spread evenly over a particle's life, so the
    // expected red can be worked out from the share of life used up: a quarter is one key.
    for (int i = 0; i < 5; ++i)
        animator.m_ColorAnimation[i] = ColorRGBA32((uint8_t)(i * 60), 0, 0, 255);
    // With emission off, only the two particles emitted by hand below are in the list.
    emitter.SetEmit(false);
    // Life 4, speed 1 along x and a turn of 90 degrees per second: after one second the particle
    // is at x = 1, turned by half of pi radians, with 3 of its 4 seconds left. The emitted colour
    // is replaced by the animator's keys.
    emitter.Emit(Vector3f(0, 0, 0), Vector3f(1, 0, 0), 1.0f, 4.0f, ColorRGBA32(1, 1, 1, 1), 0.0f, 90.0f);
    emitter.Emit(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, 0.5f, ColorRGBA32(1, 1, 1, 1), 0.0f, 0.0f);
    emitter.UpdateParticleSystem(1.0f);
    ASSERT_EQ(1, emitter.GetParticleCount()) << "the short-lived one is gone";
    const LegacyParticle& p = emitter.GetParticles()[0];
    EXPECT_EQ(60, p.color.r) << "three quarters of its life left: the second key";
    EXPECT_NEAR(1.0f, p.position.x, 1e-5f);
    EXPECT_NEAR(3.14159265f / 2.0f, p.rotation, 1e-5f);
    // This leaves 4 - 3.5 = 0.5 s, so seven eighths of the life are used. That is position 3.5
    // among the keys, midway between 180 and 240.
    emitter.UpdateParticleSystem(2.5f);
    EXPECT_EQ(210, emitter.GetParticles()[0].color.r) << "an eighth of its life left: halfway between the last two keys";

    // Autodestruct waits for emission that was on and is off, then for the last particle.
    SetIsWorldPlaying(true);
    animator.m_Autodestruct = 1;
    // An update must run with emission on for the animator to see that there was any. The rate of
    // 0 keeps that update from adding particles that would put off the end.
    emitter.SetEmit(true);
    emitter.m_MinEmission = emitter.m_MaxEmission = 0.0f;
    emitter.UpdateParticleSystem(0.1f);
    emitter.SetEmit(false);
    // The id is taken while the object surely exists, so the last check can look it up without
    // touching a pointer that might be stale.
    const int id = emitter.GetGameObject()->GetInstanceID();
    // The surviving particle has 0.4 s left after the 0.1 s update, so this step ends it.
    emitter.UpdateParticleSystem(1.0f);
    EXPECT_EQ(0, emitter.GetParticleCount());
    emitter.UpdateParticleSystem(0.1f);
    EXPECT_TRUE(animator.WillAutoDestructIfNoParticles(emitter.GetPrivateInfo()));
    SetIsWorldPlaying(false);
    EXPECT_FALSE(animator.WillAutoDestructIfNoParticles(emitter.GetPrivateInfo())) << "only while the world plays";
    EXPECT_NE(nullptr, Object::IDToPointer(id)) << "the destruction is delayed";
}

namespace
{
// A floor at y = 0 facing up, hit by every ray that crosses it downwards.
class FloorRaycast : public IRaycast
{
public:
    // Answers with the plane's exact crossing point. The result is a distance only for a direction
    // of unit length: from y = 0.1 straight down, t is 0.1. Rays that are level, rising or start
    // below the floor miss, which also keeps the division away from zero and t from being
    // negative.
    bool Raycast(const Ray& ray, float maxDistance, int layerMask, int, RaycastHit& hit) const override
    {
        const Vector3f o = ray.GetOrigin(), d = ray.GetDirection();
        // The floor lies on layer 0, so a mask must have bit 0 set to hit it: -1 has it, 2 has
        // not.
        if ((layerMask & 1) == 0 || !(d.y < 0.0f) || o.y < 0.0f)
            return false;
        const float t = -o.y / d.y;
        if (t > maxDistance)
            return false;
        hit.point = o + d * t;
        hit.normal = Vector3f(0.0f, 1.0f, 0.0f);
        hit.distance = t;
        hit.collider = nullptr;
        return true;
    }
};
} // namespace

TEST_F(LegacyParticleTest, TheWorldColliderBouncesOffWhatThePhysicsSceneHitsAndDoesNothingWithoutIt)
{
    EllipsoidParticleEmitter& emitter = NewEmitter<EllipsoidParticleEmitter>(false);
    emitter.SetEmit(false);
    GameObject& go = *emitter.GetGameObject();
    WorldParticleCollider& collider = Produce<WorldParticleCollider>(kClassID_WorldParticleCollider);
    GameObject::AddComponentInternal(go, collider);
    // Reset comes before the fields the test sets, so that those values stand over the defaults it
    // fills in. The bounce the cases rely on is left at its default.
    collider.Reset();
    collider.m_MinKillVelocity = 1.0f;
    // Each has just moved 0.2 down through the floor in a step of 0.1 s.
    struct Case
    {
        float speed, energy, loss;
        int mask;
        bool lives;
        float vy, y;
    };
    // The kill speed is 1. A fall at 2 comes back at 1.0, which is not below it, so the particle
    // lives; a fall at 1.9 comes back at 0.95 and dies. In the third case a loss of 1 meets an
    // energy of 0.5.
    const Case cases[] = {
        {2.0f, 5.0f, 0.0f, -1, true, 1.0f, 0.51f}, // back up at half its speed, 0.51 of its size above
        {1.9f, 5.0f, 0.0f, -1, false, 0.0f, 0.0f}, // slower than the kill speed after the bounce
        {2.0f, 0.5f, 1.0f, -1, false, 0.0f, 0.0f}, // the loss takes more life than it has
        {2.0f, 5.0f, 0.0f, 2, true, -2.0f, -0.1f}, // not on a layer it collides with: passes through
    };
    FloorRaycast floor;
    for (bool physics : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "physics " << physics << ", speed " << c.speed << ", mask " << c.mask);
            // The same cases run first with no raycast interface at all, where even those that
            // would otherwise die must come through unchanged.
            SetRaycastInterface(physics ? &floor : nullptr);
            collider.m_CollisionEnergyLoss = c.loss;
            collider.m_CollidesWith.m_Bits = (uint32_t)c.mask;
            emitter.ClearParticles();
            // The height works out to 0.1 - 0.1 * speed, so one step back along the velocity each
            // particle was at y = 0.1. At speed 2 it now lies at -0.1, at 1.9 at -0.09; both paths
            // cross the floor.
            emitter.Emit(Vector3f(0.0f, 0.2f - 2.0f * 0.1f * c.speed / 2.0f - 0.1f, 0.0f), Vector3f(0.0f, -c.speed, 0.0f), 1.0f,
                         c.energy, ColorRGBA32(255, 255, 255, 255), 0.0f, 0.0f);
            // There is no animator on this object, so the update does not move the particle by its
            // velocity, and a change in y can come only from the collider.
            const float startY = emitter.GetParticles()[0].position.y;
            emitter.UpdateParticleSystem(0.1f);
            if (!physics)
            {
                ASSERT_EQ(1, emitter.GetParticleCount());
                EXPECT_EQ(startY, emitter.GetParticles()[0].position.y) << "no physics module: nothing is hit";
                continue;
            }
            ASSERT_EQ(c.lives ? 1 : 0, emitter.GetParticleCount());
            if (c.lives)
            {
                EXPECT_NEAR(c.vy, emitter.GetParticles()[0].velocity.y, 1e-5f);
                EXPECT_NEAR(c.mask == -1 ? c.y : startY, emitter.GetParticles()[0].position.y, 1e-5f);
            }
        }
    // The interface points at a local object, so it is taken back before that object goes out of
    // scope.
    SetRaycastInterface(nullptr);
}

namespace
{
// The floor belongs to a game object, so hits are told to the emitter's.
class OwnedFloorRaycast : public FloorRaycast
{
public:
    // Not owned. It must be set before the first hit is to be reported, as null stands for a hit
    // that belongs to no game object.
    GameObject* body = nullptr;
    GameObject* GetGameObjectForRaycastHit(const RaycastHit&) const override { return body; }
};

// Holds the instance id of the game object whose emitter the handler shall destroy, with 0 for
// none. The test arms it, and the handler sets it back to 0, which also serves as proof that it
// ran.
int& DestroyEmitterOf()
{
    static int id = 0;
    return id;
}

// Stands in for a script's "OnParticleCollision" that destroys its own emitter at once.
void DestroyOwnEmitter(Object* receiver, int, MessageData&)
{
    GameObject* go = static_cast<Ostra::Component*>(receiver)->GetGameObjectPtr();
    if (go == nullptr || go->GetInstanceID() != DestroyEmitterOf())
        return;
    // Disarmed before the destroy call, so messages for later particles in the same walk return
    // early and just one attempt is made.
    DestroyEmitterOf() = 0;
    DestroyObjectHighLevel(go->QueryComponent<EllipsoidParticleEmitter>());
}
} // namespace

// A collision handler cannot destroy the emitter whose particles the collider still walks: it is
// refused with the engine's message, and the walk and the emitter go on.
TEST_F(LegacyParticleTest, AWorldCollisionHandlerCannotDestroyItsEmitterAtOnce)
{
    // Handlers are tied to a component class. A WindZone is used here merely as a component to
    // receive the message, and its handler is registered before the tables are initialised and
    // before the component is added.
    GameObject::RegisterMessageHandler(kClassID_WindZone, kParticleCollisionEvent, &DestroyOwnEmitter, kClassID_GameObject);
    GameObject::InitializeMessageHandlers();
    EllipsoidParticleEmitter& emitter = NewEmitter<EllipsoidParticleEmitter>(false);
    emitter.SetEmit(false);
    GameObject& go = *emitter.GetGameObject();
    GameObject::AddComponentInternal(go, Produce<WindZone>(kClassID_WindZone));
    WorldParticleCollider& collider = Produce<WorldParticleCollider>(kClassID_WorldParticleCollider);
    GameObject::AddComponentInternal(go, collider);
    collider.Reset();
    collider.m_SendCollisionMessage = true;
    OwnedFloorRaycast floor;
    floor.body = &NewGameObjectWithTransform();
    SetRaycastInterface(&floor);
    // The centres are still 0.05 above the floor, which is half their size of 0.1. They collide
    // because the particle's extent counts, not just its centre.
    for (int i = 0; i < 4; ++i)
        emitter.Emit(Vector3f((float)i, 0.05f, 0.0f), Vector3f(0.0f, -2.0f, 0.0f), 0.1f, 5.0f, ColorRGBA32(255, 255, 255, 255),
                     0.0f, 0.0f);
    const int id = emitter.GetInstanceID();
    // Armed only now that everything is built, so that only the update below can set off the
    // handler.
    DestroyEmitterOf() = go.GetInstanceID();
    LogCapture log;
    emitter.UpdateParticleSystem(0.1f);
    SetRaycastInterface(nullptr);
    EXPECT_EQ(0, DestroyEmitterOf()) << "the handler ran";
    ASSERT_EQ(&emitter, Object::IDToPointer(id));
    // One refusal for four particles, because the handler had disarmed itself after the first
    // message.
    EXPECT_EQ(1u, log.Count("Destroying components immediately is not permitted during physics trigger/contact"));
    EXPECT_EQ(4, emitter.GetParticleCount());
    for (int i = 0; i < 4; ++i)
        EXPECT_GT(emitter.GetParticles()[(size_t)i].velocity.y, 0.0f) << "every particle bounced";
}

// ---- the renderer ----------------------------------------------------------------------------------

namespace
{
// Mirrors the vertex layout GenerateLegacyParticleQuads writes into its byte buffer, four to a
// particle. Field order and sizes must match that output, since the tests only cast the pointer.
struct QuadVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    float u, v;
};

// Identity matrices make the camera's axes those of the world, with z as the depth. A size
// constant of 100 keeps the size limit out of the way unless a test lowers it. The particle
// pointer is stored, not copied, so the array must outlive the node data.
ParticleRendererNodeData NodeFor(LegacyParticle* particles, int count, int mode)
{
    ParticleRendererNodeData d = ParticleRendererNodeData();
    d.localToWorld.SetIdentity();
    d.worldToCamera.SetIdentity();
    d.cameraRotation = Quaternionf::identity();
    d.maxSizeConstant = 100.0f;
    d.lengthScale = 2.0f;
    d.renderMode = mode;
    d.useWorldSpace = true;
    d.particleCount = count;
    d.particles = particles;
    return d;
}

LegacyParticle ParticleAt(const Vector3f& position, float size, float rotation = 0.0f)
{
    LegacyParticle p = LegacyParticle();
    p.position = position;
    p.size = size;
    p.rotation = rotation;
    p.energy = p.startEnergy = 1.0f;
    p.color = ColorRGBA32(255, 255, 255, 255);
    return p;
}
} // namespace

TEST_F(LegacyParticleTest, TheRendererBuildsItsSheetFramesFromTheTileCounts)
{
    GameObject& go = NewGameObjectWithTransform();
    ParticleRenderer& renderer = Produce<ParticleRenderer>(kClassID_ParticleRenderer);
    GameObject::AddComponentInternal(go, renderer);
    EXPECT_EQ(0, renderer.GetNumUVFrames()) << "a 1 x 1 sheet has no frames";

    renderer.SetUVAnimationXTile(4);
    renderer.SetUVAnimationYTile(2);
    ASSERT_EQ(8, renderer.GetNumUVFrames());
    // Frames run left to right, starting with the top row, while y counts from the bottom. On 4 x
    // 2 tiles frame 3 ends the top row at x = 0.75, y = 0.5, and frame 5 is the second of the
    // bottom row at x = 0.25, y = 0.
    const struct
    {
        int frame;
        float x, y, w, h;
    } frames[] = {{0, 0.0f, 0.5f, 0.25f, 0.5f}, {3, 0.75f, 0.5f, 0.25f, 0.5f}, {5, 0.25f, 0.0f, 0.25f, 0.5f}};
    for (const auto& f : frames)
    {
        const Rectf& r = renderer.GetUVFrames()[f.frame];
        EXPECT_FLOAT_EQ(f.x, r.x) << f.frame;
        EXPECT_FLOAT_EQ(f.y, r.y) << f.frame;
        EXPECT_FLOAT_EQ(f.w, r.width) << f.frame;
        EXPECT_FLOAT_EQ(f.h, r.height) << f.frame;
    }

    // Frames a script set stay until a tile count changes; an unchanged count keeps them.
    const Rectf mine[2] = {Rectf(0.1f, 0.2f, 0.3f, 0.4f), Rectf(0.5f, 0.5f, 0.5f, 0.5f)};
    renderer.SetUVFrames(mine, 2);
    renderer.SetUVAnimationXTile(4);
    ASSERT_EQ(2, renderer.GetNumUVFrames());
    EXPECT_FLOAT_EQ(0.3f, renderer.GetUVFrames()[0].width);
    // A count of 0 is raised to 1. That differs from the 4 before it, so the script's frames give
    // way to a newly built 1 x 2 sheet.
    renderer.SetUVAnimationXTile(0);
    EXPECT_EQ(1, renderer.GetUVAnimation().xTile);
    EXPECT_EQ(2, renderer.GetNumUVFrames()) << "1 x 2 tiles";
    renderer.SetUVAnimationCycles(-3.0f);
    EXPECT_EQ(0.0f, renderer.GetUVAnimation().cycles);

    // A sheet of more than 65536 frames (a stored 15000 x 15000 asked for 3.6 GB) draws the whole
    // texture instead; 256 x 256 is the largest kept.
    renderer.SetUVAnimationXTile(256);
    renderer.SetUVAnimationYTile(256);
    EXPECT_EQ(65536, renderer.GetNumUVFrames());
    // 256 x 257 is 65792 frames, just over the limit, and the result is no frames at all and not a
    // sheet cut down to fit.
    renderer.SetUVAnimationYTile(257);
    EXPECT_EQ(0, renderer.GetNumUVFrames());
    renderer.SetUVAnimationXTile(15000);
    renderer.SetUVAnimationYTile(15000);
    EXPECT_EQ(0, renderer.GetNumUVFrames());
}

TEST_F(LegacyParticleTest, TheRendererPicksFramesByAgeAndLimitsSizesAndKeepsTheTurnedCornersOnceOneTurns)
{
    // Half-way through its life on a sheet of 8 frames: frame 4 with one cycle, 0 with two, 0 with none.
    Rectf frames[8];
    for (int i = 0; i < 8; ++i)
        frames[i] = Rectf(0.125f * (float)i, 0.0f, 0.125f, 1.0f);
    // The frame is the used share of life times the total frames, wrapped at 8. At half-life, 1.5
    // cycles make 12 frames and give 6; two cycles make 16 and give 8, which wraps to 0; no cycles
    // stay at 0.
    const struct
    {
        float cycles;
        int frame;
    } ages[] = {{1.0f, 4}, {2.0f, 0}, {0.0f, 0}, {1.5f, 6}};
    for (const auto& a : ages)
    {
        LegacyParticle p = ParticleAt(Vector3f(0, 0, 0), 1.0f);
        p.energy = 0.5f;
        ParticleRendererNodeData d = NodeFor(&p, 1, 0);
        d.frames = frames;
        d.frameCount = 8;
        d.totalFrames = (int)(8 * a.cycles);
        QuadVertex v[4];
        GenerateLegacyParticleQuads(d, reinterpret_cast<uint8_t*>(v));
        // Vertex 0 has the frame's left edge and top, vertex 1 its right edge, and vertex 2 is on
        // the bottom. The position checks further down rely on the same corner order.
        EXPECT_FLOAT_EQ(frames[a.frame].x, v[0].u) << a.cycles;
        EXPECT_FLOAT_EQ(1.0f, v[0].v) << a.cycles;
        EXPECT_FLOAT_EQ(frames[a.frame].x + 0.125f, v[1].u) << a.cycles;
        EXPECT_FLOAT_EQ(0.0f, v[2].v) << a.cycles;
    }

    // The size limit A + depth * B: orthographic (no depth), then perspective at depth -4.
    const struct
    {
        float a, b, z, halfWidth;
    } limits[] = {{0.5f, 0.0f, -4.0f, 0.25f}, {100.0f, 0.0f, -4.0f, 1.0f}, {0.0f, -0.1f, -4.0f, 0.2f}};
    // The particle's size is 2. A limit of 0.5 gives a half width of 0.25, a limit of 100 leaves
    // it at 1, and -4 * -0.1 = 0.4 gives 0.2.
    for (const auto& l : limits)
    {
        LegacyParticle p = ParticleAt(Vector3f(0, 0, l.z), 2.0f);
        ParticleRendererNodeData d = NodeFor(&p, 1, 0);
        d.maxSizeConstant = l.a;
        d.maxSizeDepthFactor = l.b;
        QuadVertex v[4];
        GenerateLegacyParticleQuads(d, reinterpret_cast<uint8_t*>(v));
        EXPECT_NEAR(l.halfWidth, v[1].position.x, 1e-5f) << l.a << " " << l.b;
        EXPECT_NEAR(-l.halfWidth, v[0].position.x, 1e-5f) << l.a << " " << l.b;
    }

    // Flat mode: a turned particle, then an unturned one, which takes the turned formula (a diamond).
    LegacyParticle two[2] = {ParticleAt(Vector3f(0, 0, 0), 2.0f, 0.3f), ParticleAt(Vector3f(10, 0, 0), 2.0f)};
    // Both particles go through one call, as the switch to the turned formula lasts from the first
    // turned particle to the end of that call. Vertices 4 to 7 are the second particle's.
    ParticleRendererNodeData d = NodeFor(two, 2, 4);
    QuadVertex v[8];
    GenerateLegacyParticleQuads(d, reinterpret_cast<uint8_t*>(v));
    // The diamond has its corners on the axes, 1 from the centre at x = 10: (11, 0) and then (10,
    // 1). Square corners would start at (9, 1), as the call with this particle alone shows.
    EXPECT_NEAR(11.0f, v[4].position.x, 1e-5f);
    EXPECT_NEAR(0.0f, v[4].position.z, 1e-5f);
    EXPECT_NEAR(10.0f, v[5].position.x, 1e-5f);
    EXPECT_NEAR(1.0f, v[5].position.z, 1e-5f);
    // Unturned alone, the same particle has square corners.
    ParticleRendererNodeData alone = NodeFor(&two[1], 1, 4);
    GenerateLegacyParticleQuads(alone, reinterpret_cast<uint8_t*>(v));
    EXPECT_NEAR(9.0f, v[0].position.x, 1e-5f);
    EXPECT_NEAR(1.0f, v[0].position.z, 1e-5f);
    // Every vertex's normal is the camera's z axis.
    EXPECT_EQ(Vector3f(0, 0, 1), v[2].normal);
}

TEST_F(LegacyParticleTest, TheRendererIsVisibleWithParticlesAndItsBoundsTakeTheStreaksBehind)
{
    EllipsoidParticleEmitter& emitter = NewEmitter<EllipsoidParticleEmitter>(false);
    GameObject& go = *emitter.GetGameObject();
    ParticleRenderer& renderer = Produce<ParticleRenderer>(kClassID_ParticleRenderer);
    GameObject::AddComponentInternal(go, renderer);
    renderer.AwakeFromLoad(0);
    // The bounds are widened by the emitter's largest size. With 0 there is no such margin, and
    // the minimum x checked below comes from the particle's position and its streak alone.
    emitter.m_MaxSize = 0.0f;
    emitter.SetEmit(false);

    renderer.UpdateRenderer();
    EXPECT_FALSE(renderer.GetVisible());
    SimpleParticle s = Simple(0.0f, 1.0f);
    s.velocity = Vector3f(1.0f, 0.0f, 0.0f);
    s.size = 1.0f;
    emitter.WriteParticles(&s, 1);
    // A step of zero seconds moves and ages nothing, but still refreshes the emitter's state and
    // puts its renderer on the pending list.
    emitter.UpdateParticleSystem(0.0f);
    EXPECT_TRUE(renderer.IsInPendingUpdateList()) << "the emitter's update registers its renderer";
    renderer.UpdateRenderer();
    EXPECT_TRUE(renderer.GetVisible());

    for (int mode : {1, 3})
    {
        renderer.m_StretchParticles = mode;
        // The mode is written straight to the field, which tells nobody, so the bounds are marked
        // as changed before the transform info is computed again. Otherwise the second pass could
        // read the box of the first.
        renderer.BoundsChanged();
        renderer.UpdateTransformInfo();
        const AABB& world = renderer.GetRendererData().transformInfo.worldAABB;
        // The streak behind reaches x = -2 (length scale 2, size 1); the one ahead is not counted.
        EXPECT_NEAR(mode == 3 ? -2.0f : 0.0f, world.GetMin().x, 1e-4f) << mode;
    }
}
