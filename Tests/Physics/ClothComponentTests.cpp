// The cloth component over a small grid mesh on a skinned mesh renderer, played through the physics
// manager's frame hook: the renderer skins, the cloth steps in the clothing scene and writes back
// into the renderer's vertices; creation errors, setter clamps, colliders and the fade.
#include <cmath>
#include <cstring>
#include <limits>

#include "Physics/PhysicsWorld.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Physics/Cloth.h"

using namespace physicstest;

namespace clothcomponenttest
{
class ClothTest : public PhysicsWorldTest
{
public:
    void SetUp() override
    {
        PhysicsWorldTest::SetUp();
        InitializePhysicsModule();
    }
    void TearDown() override
    {
        PhysicsWorldTest::TearDown();
        for (int id : m_Meshes)
            if (Object* o = Object::IDToPointer(id))
                DestroySingleObject(o);
        m_Meshes.clear();
        CleanupPhysicsModule();
    }
    // n x n vertices 0.1 apart in the x-z plane (row j at z = 0.1 j), normals up.
    Mesh& Grid(int n)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        mesh->Reset();
        mesh->AwakeFromLoad(0);
        mesh->SetIsReadable(true);
        m_Meshes.push_back(mesh->GetInstanceID());
        std::vector<Vector3f> vertices, normals;
        std::vector<uint16_t> indices;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
            {
                vertices.push_back(Vector3f(0.1f * i, 0, 0.1f * j));
                normals.push_back(Vector3f(0, 1, 0));
            }
        for (int j = 0; j + 1 < n; ++j)
            for (int i = 0; i + 1 < n; ++i)
            {
                const uint16_t a = uint16_t(j * n + i), b = uint16_t(a + 1), c = uint16_t(a + n), d = uint16_t(c + 1);
                const uint16_t t[6] = {a, c, d, a, d, b};
                indices.insert(indices.end(), t, t + 6);
            }
        mesh->SetVertices(vertices.data(), vertices.size());
        mesh->SetNormals(normals.data(), normals.size());
        mesh->SetIndices(indices.data(), unsigned(indices.size()), 0, kPrimitiveTriangles);
        return *mesh;
    }
    // A cloth over an n x n grid; the row at z = 0 fixed when asked.
    Ostra::Cloth& MakeCloth(const char* name, const Vector3f& at, int n, bool fixRow)
    {
        GameObject& go = MakeObject(name, at, {"SkinnedMeshRenderer", "Cloth"});
        SkinnedMeshRenderer& renderer = Get<SkinnedMeshRenderer>(go);
        renderer.SetMesh(&Grid(n));
        renderer.BecameVisible();
        Ostra::Cloth& cloth = Get<Ostra::Cloth>(go);
        cloth.Create();
        if (fixRow && cloth.GetClothActor() != nullptr)
        {
            dynamic_array<Ostra::Cloth::ClothConstrainCoefficients> c = cloth.GetCoefficients();
            for (int i = 0; i < n; ++i)
                c[size_t(i)].maxDistance = 0;
            cloth.SetCoefficients(c.data());
            cloth.Create();
        }
        return cloth;
    }
    // One rendered frame of dt: late update, then the cloth hook.
    void Frames(int count, float dt = 1.0f / 60)
    {
        TestTimes::Inverse() = 1.0f / dt;
        for (int i = 0; i < count; ++i)
        {
            GetLateBehaviourManager().Update();
            m_Manager->SkinnedClothUpdate();
        }
    }
    // The renderer's vertex v as the cloth wrote it (in the renderer's frame).
    static Vector3f Rendered(Ostra::Cloth& cloth, uint32_t v)
    {
        SkinnedMeshRenderer& r = *static_cast<SkinnedMeshRenderer*>(cloth.GetGameObjectPtr()->QueryComponentImplementation(SkinnedMeshRenderer::GetClassIDStatic()));
        const dynamic_array<uint8_t>& bytes = r.GetSkinnedVertices();
        const uint32_t stride = r.GetMesh()->GetVertexData().GetStream(0).stride;
        Vector3f p(0, 0, 0);
        if (bytes.size() >= size_t(v + 1) * stride)
            std::memcpy(&p, bytes.data() + size_t(v) * stride, sizeof(p));
        return p;
    }
    std::vector<int> m_Meshes;
};

TEST_F(ClothTest, CreationProblemsAreLoggedAndLeaveNoActor)
{
    LogCapture log;
    // Without a renderer on the object.
    GameObject& bare = MakeObject("Bare", Vector3f(0, 0, 0), {});
    Ostra::Cloth* lone = static_cast<Ostra::Cloth*>(Object::Produce(Ostra::Cloth::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    GameObject::AddComponentInternal(bare, *lone);
    lone->Create();
    EXPECT_EQ(lone->GetClothActor(), nullptr);
    EXPECT_EQ(LogCapture::Count("Cannot initialize Cloth: Missing SkinnedMeshRenderer component"), 1u);
    // Every particle fixed.
    Ostra::Cloth& cloth = MakeCloth("Fixed", Vector3f(0, 0, 0), 3, false);
    ASSERT_NE(cloth.GetClothActor(), nullptr);
    dynamic_array<Ostra::Cloth::ClothConstrainCoefficients> c = cloth.GetCoefficients();
    for (auto& e : c)
        e.maxDistance = 0;
    cloth.SetCoefficients(c.data());
    cloth.Create();
    EXPECT_EQ(cloth.GetClothActor(), nullptr);
    EXPECT_EQ(LogCapture::Count("All cloth particles are fixed so the Cloth component is not initialized"), 1u);
    // The coefficients survive a creation over the same mesh.
    EXPECT_EQ(cloth.GetCoefficients()[4].maxDistance, 0.0f);
}

TEST_F(ClothTest, SettersClampWithTheirErrorsAndReachTheKit)
{
    Ostra::Cloth& cloth = MakeCloth("Cloth", Vector3f(0, 0, 0), 3, true);
    ASSERT_NE(cloth.GetClothActor(), nullptr);
    physx::PxCloth& kit = *cloth.GetClothActor();
    struct Case
    {
        const char* name;
        void (Ostra::Cloth::*set)(float);
        float (Ostra::Cloth::*get)() const;
        float given, stored;
        const char* message;
    };
    const Case cases[] = {
        {"stretching 0", &Ostra::Cloth::SetStretchingStiffness, &Ostra::Cloth::GetStretchingStiffness, 0, 0, "value must be greater than 0"},
        {"stretching 2", &Ostra::Cloth::SetStretchingStiffness, &Ostra::Cloth::GetStretchingStiffness, 2, 1, "value must be smaller than or equal to 1"},
        {"bending -1", &Ostra::Cloth::SetBendingStiffness, &Ostra::Cloth::GetBendingStiffness, -1, 0, "value must be greater than or equal to 0"},
        {"damping 3", &Ostra::Cloth::SetDamping, &Ostra::Cloth::GetDamping, 3, 1, "value must be smaller than or equal to 1"},
        {"friction -0.5", &Ostra::Cloth::SetFriction, &Ostra::Cloth::GetFriction, -0.5f, 0, "value must be greater than or equal to 0"},
        {"frequency 0.5", &Ostra::Cloth::SetSolverFrequency, &Ostra::Cloth::GetSolverFrequency, 0.5f, 1, "value must be greater than or equal to 1"},
        {"sleep -1", &Ostra::Cloth::SetSleepThreshold, &Ostra::Cloth::GetSleepThreshold, -1, 0, "value must be greater than or equal to 0"},
        {"mass scale -2", &Ostra::Cloth::SetCollisionMassScale, &Ostra::Cloth::GetCollisionMassScale, -2, 0, "value must be greater than or equal to 0"},
        {"frequency 240", &Ostra::Cloth::SetSolverFrequency, &Ostra::Cloth::GetSolverFrequency, 240, 240, nullptr},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        (cloth.*c.set)(c.given);
        EXPECT_EQ((cloth.*c.get)(), c.stored) << c.name;
        if (c.message != nullptr)
            EXPECT_EQ(LogCapture::Count(c.message), 1u) << c.name;
        else
            EXPECT_TRUE(LogCapture::Messages().empty()) << c.name;
    }
    EXPECT_EQ(kit.getSolverFrequency(), 240.0f);
    EXPECT_EQ(kit.getDampingCoefficient().x, 1.0f);
    EXPECT_EQ(kit.getStretchConfig(physx::PxClothFabricPhaseType::eHORIZONTAL).stiffness, 1.0f);
    // Tethers act only with fixed particles; gravity is an actor flag.
    EXPECT_EQ(kit.getTetherConfig().stiffness, 1.0f);
    cloth.SetUseGravity(false);
    EXPECT_NE(kit.getActorFlags() & physx::eDISABLE_GRAVITY, 0u);
    // Continuous collision (on by default) is the kit's swept contact; the mass scale goes along.
    EXPECT_NE(kit.getClothFlags() & physx::PxClothFlag::eSWEPT_CONTACT, 0u);
    cloth.SetUseContinuousCollision(false);
    EXPECT_EQ(kit.getClothFlags() & physx::PxClothFlag::eSWEPT_CONTACT, 0u);
    cloth.SetCollisionMassScale(2);
    EXPECT_EQ(kit.getCollisionMassScale(), 2.0f);
    cloth.SetUseVirtualParticles(false);
    EXPECT_EQ(kit.getNbVirtualParticles(), 0u);
    cloth.SetUseVirtualParticles(true);
    EXPECT_EQ(kit.getNbVirtualParticles(), 8u); // one per triangle of the 3 x 3 grid
    Ostra::Cloth& loose = MakeCloth("Loose", Vector3f(5, 0, 0), 3, false);
    ASSERT_NE(loose.GetClothActor(), nullptr);
    EXPECT_EQ(loose.GetClothActor()->getTetherConfig().stiffness, 0.0f);
}

TEST_F(ClothTest, AGridFixedAlongOneEdgeHangsBelowItInTheRenderedVertices)
{
    Ostra::Cloth& hanging = MakeCloth("Hanging", Vector3f(0, 2, 0), 6, true);
    Ostra::Cloth& falling = MakeCloth("Falling", Vector3f(3, 2, 0), 3, false);
    ASSERT_TRUE(hanging.GetClothActor() != nullptr && falling.GetClothActor() != nullptr);
    hanging.SetDamping(0.2f);
    Frames(120);
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_NEAR(Rendered(hanging, i).y, 0.0f, 1e-4f) << i; // the fixed edge stays on the skin
    for (uint32_t i = 30; i < 36; ++i)
    {
        const Vector3f p = Rendered(hanging, i);
        EXPECT_LT(p.y, -0.4f) << i; // the far edge swung down, about the cloth's length
        EXPECT_GT(p.y, -0.55f) << i;
    }
    // A cloth of no fixed particle has no motion constraints and falls freely.
    EXPECT_EQ(falling.GetClothActor()->getNbMotionConstraints(), 0u);
    EXPECT_LT(Rendered(falling, 4).y, -4.0f);
    // The bounds the renderer culls with follow the simulated cloth (world space), not the flat mesh.
    EXPECT_LT(hanging.GetBounds().GetCenter().y - hanging.GetBounds().GetExtent().y, 1.6f);
    AABB culled;
    static_cast<SkinnedMeshRenderer*>(hanging.GetGameObjectPtr()->QueryComponentImplementation(SkinnedMeshRenderer::GetClassIDStatic()))->GetWorldAABB(culled);
    EXPECT_LT(culled.GetCenter().y - culled.GetExtent().y, 1.6f);
    EXPECT_GT(culled.GetCenter().y + culled.GetExtent().y, 1.9f);
    // A frame of no time steps nothing.
    const Vector3f before = Rendered(falling, 4);
    Frames(3, std::numeric_limits<float>::infinity());
    EXPECT_EQ(Rendered(falling, 4).y, before.y);
}

TEST_F(ClothTest, CollidersPushTheClothAndKeepTheirSlotsWhenGone)
{
    GameObject& ball = MakeObject("Ball", Vector3f(0.25f, 1.7f, 0.25f), {"SphereCollider"});
    GameObject& other = MakeObject("Other", Vector3f(5, 0, 0), {"SphereCollider"});
    GameObject& pole = MakeObject("Pole", Vector3f(9, 0, 0), {"CapsuleCollider"});
    Get<SphereCollider>(ball).SetRadius(0.2f);
    Ostra::Cloth& cloth = MakeCloth("Cloth", Vector3f(0, 2, 0), 6, false);
    ASSERT_NE(cloth.GetClothActor(), nullptr);
    SphereCollider* b = &Get<SphereCollider>(ball);
    SphereCollider* o = &Get<SphereCollider>(other);
    struct Case
    {
        const char* name;
        std::vector<Ostra::Cloth::SpherePair> pairs;
        bool withCapsule;
        physx::PxU32 spheres, capsules;
    };
    const Case cases[] = {
        {"one sphere", {{PPtr<SphereCollider>(b), PPtr<SphereCollider>()}}, false, 1, 0},
        {"the same sphere twice", {{PPtr<SphereCollider>(b), PPtr<SphereCollider>(b)}}, false, 1, 0},
        {"two spheres", {{PPtr<SphereCollider>(o), PPtr<SphereCollider>(b)}}, false, 2, 1},
        {"sphere and capsule", {{PPtr<SphereCollider>(b), PPtr<SphereCollider>()}}, true, 3, 1},
    };
    for (const Case& c : cases)
    {
        cloth.GetSphereColliders() = c.pairs;
        cloth.GetCapsuleColliders().clear();
        if (c.withCapsule)
            cloth.GetCapsuleColliders().push_back(PPtr<CapsuleCollider>(&Get<CapsuleCollider>(pole)));
        cloth.SetupColliders();
        EXPECT_EQ(cloth.GetClothActor()->getNbCollisionSpheres(), c.spheres) << c.name;
        EXPECT_EQ(cloth.GetClothActor()->getNbCollisionCapsules(), c.capsules) << c.name;
    }
    // The cloth falls onto the ball: nothing of it ends inside.
    Frames(60);
    const Vector3f centre(0.25f, -0.3f, 0.25f); // the ball in the cloth's frame
    for (uint32_t v = 0; v < 36; ++v)
        EXPECT_GT(Magnitude(Rendered(cloth, v) - centre), 0.2f * 0.95f) << v;
    EXPECT_GT(Rendered(cloth, 14).y, -0.3f); // a middle vertex rests on top of it
    // A sphere that is gone leaves an empty one in its slot: the capsule keeps its two spheres.
    DestroyObjectHighLevel(&ball, true);
    Frames(1);
    EXPECT_EQ(cloth.GetClothActor()->getNbCollisionSpheres(), 3u);
    EXPECT_EQ(cloth.GetClothActor()->getNbCollisionCapsules(), 1u);
    physx::PxClothCollisionSphere spheres[3];
    cloth.GetClothActor()->getCollisionSpheres(spheres);
    EXPECT_EQ(spheres[0].radius, 0.0f);
    EXPECT_GT(spheres[1].radius, 0.0f);
}

TEST_F(ClothTest, FadingOutReturnsTheClothToTheSkinThenDisablesIt)
{
    Ostra::Cloth& cloth = MakeCloth("Cloth", Vector3f(0, 2, 0), 4, true);
    ASSERT_NE(cloth.GetClothActor(), nullptr);
    Frames(60);
    const float hung = Rendered(cloth, 15).y;
    ASSERT_LT(hung, -0.1f);
    // The far corner's motion constraint needs a radius to blend towards the skin.
    dynamic_array<Ostra::Cloth::ClothConstrainCoefficients> c = cloth.GetCoefficients();
    for (size_t i = 4; i < c.size(); ++i)
        c[i].maxDistance = 1.0f;
    cloth.SetCoefficients(c.data());
    cloth.SetEnabledFading(false, 0.5f);
    Frames(15); // a quarter second: halfway
    const float half = Rendered(cloth, 15).y;
    EXPECT_GT(half, hung * 0.7f);
    EXPECT_LT(half, hung * 0.3f);
    EXPECT_TRUE(cloth.GetEnabled());
    Frames(20);
    EXPECT_FALSE(cloth.GetEnabled());
    EXPECT_GT(Rendered(cloth, 15).y, hung * 0.1f); // back on the skin but for the last frame's sliver
    SkinnedMeshRenderer& r = *static_cast<SkinnedMeshRenderer*>(cloth.GetGameObjectPtr()->QueryComponentImplementation(SkinnedMeshRenderer::GetClassIDStatic()));
    EXPECT_EQ(r.GetCloth(), nullptr);
    // Enabled again it starts from the skinned pose.
    cloth.SetEnabled(true);
    EXPECT_EQ(r.GetCloth(), &cloth);
    Frames(1);
    EXPECT_GT(Rendered(cloth, 15).y, -0.05f);
}
} // namespace clothcomponenttest
