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
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Support/LogCapture.h"

using namespace ParticleTestSupport;

class LegacyParticleTest : public ParticleTest
{
protected:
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

    ParticleAnimator& AnimatorOf(ParticleEmitter& emitter)
    {
        return *static_cast<ParticleAnimator*>(emitter.GetGameObject()->QueryComponentImplementation(kClassID_ParticleAnimator));
    }

    // A mesh of four vertices in a row along x, with the given index list.
    Mesh& RowMesh(const std::vector<uint16_t>& indices, int topology)
    {
        Mesh& mesh = Produce<Mesh>(kClassID_Mesh);
        const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(3, 0, 0)};
        mesh.SetVertices(positions, 4);
        mesh.SetIndices(indices.data(), (unsigned)indices.size(), 0, topology);
        return mesh;
    }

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
    emitter.m_MinEmission = emitter.m_MaxEmission = 50.0f;
    // 0.8, 1.6, 2.4 and 3.2 particles due.
    const int expected[] = {0, 1, 2, 3};
    for (int count : expected)
    {
        emitter.UpdateParticleSystem(0.016f);
        EXPECT_EQ(count, emitter.GetParticleCount());
    }

    emitter.ClearParticles();
    emitter.m_OneShot = true;
    emitter.m_MinEmission = emitter.m_MaxEmission = 7.4f;
    emitter.UpdateParticleSystem(0.016f);
    EXPECT_EQ(7, emitter.GetParticleCount());
    emitter.UpdateParticleSystem(0.016f);
    EXPECT_EQ(7, emitter.GetParticleCount()) << "no second burst while particles live";

    // The most that can live at once, and never more than the limit.
    emitter.ClearParticles();
    emitter.m_OneShot = false;
    emitter.m_MinEmission = emitter.m_MaxEmission = 1000.0f;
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
        emitter.ClearParticles();
        emitter.UpdateParticleSystem(dt);
        EXPECT_EQ(dt > 1.0f ? (int)kLegacyParticleLimit : 0, emitter.GetParticleCount()) << dt;
    }
}

TEST_F(LegacyParticleTest, WrittenParticlesDropTheSpentKeepTheLimitAndReadsOutOfRangeCopyNothing)
{
    EllipsoidParticleEmitter& emitter = NewEmitter<EllipsoidParticleEmitter>(false);
    const SimpleParticle three[] = {Simple(1.0f, 1.0f), Simple(2.0f, 0.0f), Simple(3.0f, 2.0f)};
    emitter.WriteParticles(three, 3);
    ASSERT_EQ(2, emitter.GetParticleCount());
    SimpleParticle back[2];
    ASSERT_TRUE(emitter.ReadParticles(back, 0, 2));
    EXPECT_EQ(1.0f, back[0].position.x);
    EXPECT_EQ(3.0f, back[1].position.x) << "in input order";
    EXPECT_EQ(2.0f, back[1].startEnergy) << "start energy never below the energy";
    EXPECT_NEAR(128.0f / 255.0f, back[0].color.g, 1e-6f);

    LogCapture log;
    SimpleParticle untouched = Simple(9.0f, 9.0f);
    for (int start : {-1, 1, 2})
        EXPECT_FALSE(emitter.ReadParticles(&untouched, start, 2)) << start;
    EXPECT_EQ(3u, log.Count(kLegacyParticlesReadOutOfBoundsMessage));
    EXPECT_EQ(9.0f, untouched.position.x);

    std::vector<SimpleParticle> many(20000, Simple(0.0f, 1.0f));
    many[0].energy = std::numeric_limits<float>::quiet_NaN();
    many[1].position = Vector3f(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 1.0f);
    emitter.WriteParticles(many.data(), (int)many.size());
    EXPECT_EQ(1u, log.Count("You are assigning more than 16250 particles"));
    EXPECT_EQ((int)kLegacyParticleLimit - 1, emitter.GetParticleCount()) << "the NaN record takes no slot";
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 1.0f), emitter.GetParticles()[0].position) << "non-finite coordinates become 0";
    EXPECT_TRUE(std::isfinite(emitter.GetPrivateInfo().aabb.m_Max.x));
}

TEST_F(LegacyParticleTest, AMeshEmitterWalksItsVerticesAndSpawnsNothingWhereNoTriangleIsWhole)
{
    MeshParticleEmitter& emitter = NewEmitter<MeshParticleEmitter>(false);
    emitter.m_Mesh = PPtr<Mesh>(&RowMesh({0, 1, 2, 1, 2, 3}, kPrimitiveTriangles));
    emitter.m_Systematic = true;
    emitter.m_MinEmission = emitter.m_MaxEmission = 3.0f / 0.1f;
    emitter.UpdateParticleSystem(0.1f);
    emitter.UpdateParticleSystem(0.1f);
    ASSERT_EQ(6, emitter.GetParticleCount());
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
    for (const Case& c : cases)
    {
        emitter.ClearParticles();
        emitter.m_Systematic = false;
        emitter.m_InterpolateTriangles = true;
        emitter.m_Mesh = PPtr<Mesh>(&RowMesh(c.indices, c.topology));
        emitter.Emit(5u, 1.0f);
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
    for (int i = 0; i < 5; ++i)
        animator.m_ColorAnimation[i] = ColorRGBA32((uint8_t)(i * 60), 0, 0, 255);
    emitter.SetEmit(false);
    emitter.Emit(Vector3f(0, 0, 0), Vector3f(1, 0, 0), 1.0f, 4.0f, ColorRGBA32(1, 1, 1, 1), 0.0f, 90.0f);
    emitter.Emit(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, 0.5f, ColorRGBA32(1, 1, 1, 1), 0.0f, 0.0f);
    emitter.UpdateParticleSystem(1.0f);
    ASSERT_EQ(1, emitter.GetParticleCount()) << "the short-lived one is gone";
    const LegacyParticle& p = emitter.GetParticles()[0];
    EXPECT_EQ(60, p.color.r) << "three quarters of its life left: the second key";
    EXPECT_NEAR(1.0f, p.position.x, 1e-5f);
    EXPECT_NEAR(3.14159265f / 2.0f, p.rotation, 1e-5f);
    emitter.UpdateParticleSystem(2.5f);
    EXPECT_EQ(210, emitter.GetParticles()[0].color.r) << "an eighth of its life left: halfway between the last two keys";

    // Autodestruct waits for emission that was on and is off, then for the last particle.
    SetIsWorldPlaying(true);
    animator.m_Autodestruct = 1;
    emitter.SetEmit(true);
    emitter.m_MinEmission = emitter.m_MaxEmission = 0.0f;
    emitter.UpdateParticleSystem(0.1f);
    emitter.SetEmit(false);
    const int id = emitter.GetGameObject()->GetInstanceID();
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
    bool Raycast(const Ray& ray, float maxDistance, int layerMask, int, RaycastHit& hit) const override
    {
        const Vector3f o = ray.GetOrigin(), d = ray.GetDirection();
        if ((layerMask & 1) == 0 || !(d.y < 0.0f) || o.y < 0.0f)
            return false;
        const float t = -o.y / d.y;
        if (t > maxDistance)
            return false;
        hit.point = o + d * t;
        hit.normal = Vector3f(0.0f, 1.0f, 0.0f);
        hit.distance = t;
        hit.colliderInstanceID = 0;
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
            SetRaycastInterface(physics ? &floor : nullptr);
            collider.m_CollisionEnergyLoss = c.loss;
            collider.m_CollidesWith.m_Bits = (uint32_t)c.mask;
            emitter.ClearParticles();
            emitter.Emit(Vector3f(0.0f, 0.2f - 2.0f * 0.1f * c.speed / 2.0f - 0.1f, 0.0f), Vector3f(0.0f, -c.speed, 0.0f), 1.0f,
                         c.energy, ColorRGBA32(255, 255, 255, 255), 0.0f, 0.0f);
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
    SetRaycastInterface(nullptr);
}
