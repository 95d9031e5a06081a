// The terrain collider over a small physics world: the height field's shape and where it sits,
// its rebuilds, the tree cells, the texture coordinate of ray hits and the module's interface.
#include <cmath>
#include <limits>

#include "Physics/PhysicsWorld.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/PhysicsInterface.h"
#include "Runtime/Foundation/Startup/TerrainManagerInterface.h"
#include "Runtime/Foundation/Startup/TerrainPhysicsInterface.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Terrain/Physics/TerrainCollider.h"
#include "Runtime/Terrain/Physics/TerrainPhysicsModule.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"

using namespace physicstest;

int32_t MessageProbe::s_Supported = 0;
void (*MessageProbe::s_OnControllerHit)(MessageProbe&) = nullptr;
void (*MessageProbe::s_OnCollision)(MessageProbe&) = nullptr;

namespace terraincollidertest
{
const float kInfinity = std::numeric_limits<float>::infinity();
const Vector3f kSize(8, 2, 8);

class TerrainColliderTest : public PhysicsWorldTest
{
public:
    void RegisterMoreClasses() override
    {
        RegisterClass_TerrainData();
        RegisterClass_Terrain();
        RegisterTerrainPhysicsClasses();
    }
    void SetUp() override
    {
        PhysicsWorldTest::SetUp();
        InitializePhysicsModule();
        InitializeTerrainModule();
        SetupTerrainPhysicsModule();
    }
    void TearDown() override
    {
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (Object* o = Object::IDToPointer(m_Objects[i]))
                DestroyObjectHighLevel(o, true);
        m_Objects.clear();
        // Assets a test destroyed itself are gone already.
        for (int id : m_Data)
            if (Object* data = Object::IDToPointer(id))
                DestroySingleObject(data);
        m_Data.clear();
        CleanupTerrainPhysicsModule();
        CleanupTerrainModule();
        CleanupPhysicsModule();
        PhysicsWorldTest::TearDown();
    }

    // A 33 × 33 asset of the size: flat at 0 for z below the middle, at half the height from it on.
    TerrainData& Data(const Vector3f& size = kSize)
    {
        TerrainData* data = static_cast<TerrainData*>(Object::Produce(TerrainData::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Data.push_back(data->GetInstanceID());
        Heightmap& map = data->GetHeightmap();
        map.SetResolution(33);
        map.SetSize(size);
        std::vector<float> heights(33 * 17, 0.5f);
        map.SetHeights(0, 16, 33, 17, heights.data(), false);
        return *data;
    }
    TerrainCollider& Terrain(TerrainData* data, const Vector3f& position, const char* name = "Terrain")
    {
        GameObject& go = Make(name, position, "TerrainCollider", nullptr);
        TerrainCollider& collider = Get<TerrainCollider>(go);
        collider.SetTerrainData(PPtr<TerrainData>(data));
        return collider;
    }
    bool Down(float x, float z, RaycastHit& hit)
    {
        return m_Manager->Raycast(Ray(Vector3f(x, 20, z), Vector3f(0, -1, 0)), kInfinity, hit, -1, kQueryTriggerInteractionUseGlobal);
    }
    // The height a ray straight down meets, or NaN.
    float HeightAt(float x, float z)
    {
        RaycastHit hit;
        return Down(x, z, hit) ? hit.point.y : std::numeric_limits<float>::quiet_NaN();
    }

    std::vector<int> m_Data;
};
} // namespace terraincollidertest

using namespace terraincollidertest;

TEST_F(TerrainColliderTest, BallsComeToRestOnTheHeightsWhereverTheTerrainStands)
{
    struct Case
    {
        Vector3f terrain;
        float x, z;
        float restY;
    } cases[] = {
        // Off the grid's samples, so the ball meets the inside of one triangle.
        {Vector3f(0, 0, 0), 2.1f, 2.15f, 0.5f},        // the flat front
        {Vector3f(0, 0, 0), 4.075f, 6.65f, 1.5f},       // the raised back: half of the height 2
        {Vector3f(-20, 3, 10), -17.9f, 12.15f, 3.5f},  // moved before the shape was made
    };
    TerrainData& data = Data();
    for (const Case& c : cases)
    {
        TerrainCollider& terrain = Terrain(&data, c.terrain);
        GameObject& ball = Make("Ball", Vector3f(c.x, c.restY + 0.3f, c.z), "SphereCollider", "Rigidbody", nullptr);
        Steps(150);
        const Vector3f p = TransformOf(ball).GetPosition();
        EXPECT_NEAR(c.restY, p.y, 0.05f) << c.x << " " << c.z;
        // Set down gently, it stays where it landed: no sideways kick from the cells' inner edges.
        EXPECT_NEAR(c.x, p.x, 0.06f);
        EXPECT_NEAR(c.z, p.z, 0.06f);
        DestroyObjectHighLevel(&ball, true);
        DestroyObjectHighLevel(terrain.GetGameObjectPtr(), true);
    }
}

TEST_F(TerrainColliderTest, RayHitsNameTheColliderAndGiveTheirPlaceOnTheTerrainAsTexcoord)
{
    TerrainData& data = Data();
    TerrainCollider& terrain = Terrain(&data, Vector3f(10, -1, -4));
    EXPECT_EQ(Vector3f(1.0f / 8, 1.0f / 2, 1.0f / 8), terrain.GetInvTerrainSize());
    struct Case
    {
        float x, z;
        float y, u, v;
    } cases[] = {{12, -2, -1, 0.25f, 0.25f}, {16, 3, 0, 0.75f, 0.875f}, {10.5f, -3.5f, -1, 0.0625f, 0.0625f}};
    for (const Case& c : cases)
    {
        RaycastHit hit;
        ASSERT_TRUE(Down(c.x, c.z, hit)) << c.x << " " << c.z;
        EXPECT_EQ(&terrain, hit.collider);
        EXPECT_NEAR(c.y, hit.point.y, 1e-3f);
        const Vector2f uv = CalculateRaycastTexcoord(hit.collider, hit.barycentric, hit.point, hit.triangleIndex, 0);
        EXPECT_NEAR(c.u, uv.x, 1e-4f) << c.x << " " << c.z;
        EXPECT_NEAR(c.v, uv.y, 1e-4f) << c.x << " " << c.z;
    }
    // Past the terrain's edge nothing is there.
    EXPECT_TRUE(std::isnan(HeightAt(9, 0)));
    EXPECT_TRUE(std::isnan(HeightAt(12, 4.5f)));
}

TEST_F(TerrainColliderTest, MovingTheObjectMovesTheShapeWhileTurningAndScalingChangeNothing)
{
    TerrainData& data = Data();
    TerrainCollider& terrain = Terrain(&data, Vector3f(0, 0, 0));
    Transform& t = TransformOf(*terrain.GetGameObjectPtr());
    t.SetPosition(Vector3f(1, 2, 0));
    EXPECT_NEAR(2, HeightAt(1.5f, 1), 1e-3f);
    EXPECT_TRUE(std::isnan(HeightAt(0.5f, 1)));
    t.SetRotation(Quaternionf(0, 0.7071068f, 0, 0.7071068f));
    t.SetLocalScale(Vector3f(3, 3, 3));
    EXPECT_NEAR(2, HeightAt(1.5f, 1), 1e-3f);
    EXPECT_NEAR(3, HeightAt(1.5f, 7.5f), 1e-3f);
    EXPECT_TRUE(std::isnan(HeightAt(9.5f, 1)));
}

TEST_F(TerrainColliderTest, HeightChangesRebuildEveryUserMostRecentFirstAndClearingTheAssetRemovesTheShape)
{
    TerrainData& data = Data();
    TerrainCollider& first = Terrain(&data, Vector3f(0, 0, 0), "First");
    TerrainCollider& second = Terrain(&data, Vector3f(20, 0, 0), "Second");
    Heightmap& map = data.GetHeightmap();
    ASSERT_EQ(2u, map.GetShapeUsers().size());
    EXPECT_EQ(static_cast<HeightmapShapeUser*>(&second), map.GetShapeUsers()[0]);

    std::vector<float> ones(33 * 16, 1.0f);
    map.SetHeights(0, 0, 33, 16, ones.data(), false);
    EXPECT_NEAR(2, HeightAt(2, 2), 1e-3f);
    EXPECT_NEAR(2, HeightAt(22, 2), 1e-3f);
    // Each rebuilt itself in list order and moved to the front: the order turned.
    EXPECT_EQ(static_cast<HeightmapShapeUser*>(&first), map.GetShapeUsers()[0]);

    map.SetSize(Vector3f(8, 4, 8));
    EXPECT_NEAR(4, HeightAt(22, 2), 1e-3f);
    // No height at all: a flat field at the object's height, with finite coordinates, and nothing said.
    {
        LogCapture quiet;
        map.SetSize(Vector3f(8, 0, 8));
        RaycastHit hit;
        ASSERT_TRUE(Down(22, 2, hit));
        EXPECT_NEAR(0, hit.point.y, 1e-3f);
        const Vector2f uv = CalculateRaycastTexcoord(hit.collider, hit.barycentric, hit.point, hit.triangleIndex, 0);
        EXPECT_NEAR(0.25f, uv.x, 1e-4f);
        EXPECT_NEAR(0.25f, uv.y, 1e-4f);
        EXPECT_EQ(0u, LogCapture::Size());
        map.SetSize(Vector3f(8, 4, 8));
    }

    second.SetTerrainData(PPtr<TerrainData>());
    EXPECT_EQ(nullptr, second.GetShape());
    EXPECT_TRUE(std::isnan(HeightAt(22, 2)));
    ASSERT_EQ(1u, map.GetShapeUsers().size());

    // The asset going first leaves the collider unlinked, and a later rebuild builds nothing.
    DestroySingleObject(&data);
    EXPECT_EQ(nullptr, first.GetLinkedHeightmap());
    first.Create(nullptr);
    EXPECT_EQ(nullptr, first.GetShape());
}

TEST_F(TerrainColliderTest, WrittenBlocksChangeTheHeightFieldInPlaceAlsoWhereTheyPassTheEdge)
{
    TerrainData& data = Data();
    TerrainCollider& terrain = Terrain(&data, Vector3f(0, 0, 0));
    Heightmap& map = data.GetHeightmap();
    physx::PxHeightField* field = map.GetPxHeightField();
    ASSERT_NE(nullptr, field);
    // Inside the grid; reaching past its far corner; and starting before it.
    struct Block
    {
        int x0, z0, width, height;
        float value;
    } blocks[] = {{4, 4, 3, 2, 0.25f}, {31, 30, 4, 5, 0.75f}, {-2, -1, 3, 3, 1.0f}};
    for (const Block& b : blocks)
    {
        std::vector<float> heights(size_t(b.width) * b.height, b.value);
        map.SetHeights(b.x0, b.z0, b.width, b.height, heights.data(), false);
        ASSERT_EQ(field, map.GetPxHeightField()) << b.x0;
        for (int x = 0; x < 33; ++x)
            for (int z = 0; z < 33; ++z)
            {
                ASSERT_EQ(float(map.GetRawHeight(x, z)), field->getHeight(physx::PxU32(x), physx::PxU32(z))) << x << " " << z;
                ASSERT_EQ(0x80, field->getSample(physx::PxU32(x), physx::PxU32(z)).materialIndex0);
            }
    }
    // The rebuilt shape stands on the written heights, in a cell whose four corners were written.
    EXPECT_NEAR(0.25f * kSize.y, HeightAt(1.25f, 1.125f), 1e-3f);
    EXPECT_NE(nullptr, terrain.GetShape());
}

TEST_F(TerrainColliderTest, EveryCellOfTheFieldRunsItsDiagonalFromItsFirstCorner)
{
    // Sample (8, 8) of the flat front raised to the full height 2. In the cell of rows 8..9 and
    // columns 7..8 it is the (row, column + 1) corner, off the diagonal from the cell's first corner.
    TerrainData& data = Data();
    const float one = 1.0f;
    data.GetHeightmap().SetHeights(8, 8, 1, 1, &one, false);
    TerrainCollider& terrain = Terrain(&data, Vector3f(0, 0, 0));
    ASSERT_NE(nullptr, terrain.GetShape());
    struct Case
    {
        float u, v; // inside the cell, along X and Z
        float height;
    } cases[] = {
        {0.2f, 0.6f, 2 * (0.6f - 0.2f)}, // the raised corner's triangle: (8, 7), (8, 8), (9, 8)
        {0.6f, 0.2f, 0.0f},              // the other one: (8, 7), (9, 8), (9, 7), all flat
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.height, HeightAt((8 + c.u) * 0.25f, (7 + c.v) * 0.25f), 1e-3f) << c.u;
}

TEST_F(TerrainColliderTest, NoShapeWithoutAnActiveEnabledColliderOrAHeightField)
{
    TerrainData& data = Data();
    TerrainCollider& terrain = Terrain(&data, Vector3f(0, 0, 0));
    ASSERT_NE(nullptr, terrain.GetShape());
    terrain.SetEnabled(false);
    EXPECT_EQ(nullptr, terrain.GetShape());
    terrain.SetEnabled(true);
    ASSERT_NE(nullptr, terrain.GetShape());
    terrain.GetGameObjectPtr()->Deactivate(kNormalDeactivate);
    EXPECT_EQ(nullptr, terrain.GetShape());
    terrain.Create(nullptr);
    EXPECT_EQ(nullptr, terrain.GetShape());

    // An asset without samples yet has no field either, and says nothing.
    {
        LogCapture quiet;
        TerrainData* blank = static_cast<TerrainData*>(Object::Produce(TerrainData::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Data.push_back(blank->GetInstanceID());
        EXPECT_EQ(nullptr, blank->GetHeightmap().GetPxHeightField());
        EXPECT_EQ(nullptr, Terrain(blank, Vector3f(0, 0, 0), "Blank").GetShape());
        EXPECT_EQ(0u, LogCapture::Size());
    }

    // Without the physics module a new asset has no height field, and nothing is said.
    CleanupPhysicsModule();
    LogCapture log;
    TerrainData& other = Data();
    EXPECT_EQ(nullptr, other.GetHeightmap().GetPxHeightField());
    TerrainCollider& bare = Terrain(&other, Vector3f(0, 0, 0), "Bare");
    EXPECT_EQ(nullptr, bare.GetShape());
    EXPECT_EQ(0u, LogCapture::Size());
}

TEST_F(TerrainColliderTest, AskingForATriggerWarnsAndTheColliderStaysSolid)
{
    TerrainData& data = Data();
    TerrainCollider& terrain = Terrain(&data, Vector3f(0, 0, 0));
    LogCapture log;
    terrain.SetIsTrigger(false);
    EXPECT_EQ(0u, LogCapture::Size());
    terrain.SetIsTrigger(true);
    EXPECT_EQ(1u, LogCapture::Count("TerrainColliders can no longer act as triggers since Ostra 5.0"));
    EXPECT_FALSE(terrain.GetIsTrigger());
    EXPECT_FALSE(terrain.SupportsTrigger());
    EXPECT_NE(0u, terrain.GetShape()->getFlags() & physx::eSIMULATION_SHAPE);
}

TEST_F(TerrainColliderTest, TreeCellsGrowWithTheSquareRootOfTheTreesAndClampPositions)
{
    struct Count
    {
        size_t trees;
        int side;
    } counts[] = {{0, 0}, {1, 1}, {63, 1}, {64, 2}, {255, 2}, {256, 3}, {575, 3}, {576, 4}};
    for (const Count& c : counts)
        EXPECT_EQ(c.side, TerrainCollider::TreeCellsPerSide(c.trees)) << c.trees;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Cell
    {
        Vector3f p;
        int side;
        int index;
    } cells[] = {{Vector3f(0.999f, 0, 0.999f), 2, 3}, {Vector3f(1, 0, 1), 2, 3}, {Vector3f(0, 0, 0), 2, 0},
                 {Vector3f(0.6f, 0, 0.2f), 2, 1},     {Vector3f(0.2f, 0, 0.6f), 3, 3}, {Vector3f(-5, 0, -5), 3, 0},
                 {Vector3f(1e30f, 0, 1e30f), 3, 8},   {Vector3f(nan, 0, nan), 3, 0}};
    for (const Cell& c : cells)
        EXPECT_EQ(c.index, TerrainCollider::TreeCellIndex(c.p, c.side)) << c.p.x << " " << c.p.z << " " << c.side;
}

TEST_F(TerrainColliderTest, TreesGetTheBoxesOfTheirPrefabScaledAndPlacedInCells)
{
    // The prefab: a box trunk 0.4 × 2 × 0.4 standing on the root, a mesh collider the terrain cannot
    // use and a disabled box; the root itself is inactive, as stored prefabs are.
    GameObject& prefab = Make("Tree", Vector3f(0, 0, 0), "BoxCollider", nullptr);
    Get<BoxCollider>(prefab).SetSize(Vector3f(0.4f, 2, 0.4f));
    Get<BoxCollider>(prefab).SetCenter(Vector3f(0, 1, 0));
    GameObject& mesh = Make("Leaves", Vector3f(0, 0, 0), "MeshCollider", nullptr);
    TransformOf(mesh).SetParent(&TransformOf(prefab));
    GameObject& off = Make("Off", Vector3f(0, 0, 0), "BoxCollider", nullptr);
    TransformOf(off).SetParent(&TransformOf(prefab));
    Get<BoxCollider>(off).SetSize(Vector3f(50, 50, 50));
    Get<BoxCollider>(off).SetEnabled(false);
    prefab.Deactivate(kNormalDeactivate);

    TerrainData& data = Data();
    data.GetTreeDatabase().GetPrototypes().resize_initialized(1);
    data.GetTreeDatabase().GetPrototypes()[0].prefab = PPtr<GameObject>(&prefab);
    struct Case
    {
        int trees;
        size_t cells;
    } cases[] = {{1, 1}, {64, 4}};
    for (const Case& c : cases)
    {
        dynamic_array<TreeInstance>& trees = data.GetTreeDatabase().GetInstances();
        trees.clear();
        for (int i = 0; i < c.trees; ++i)
        {
            TreeInstance tree;
            // The first at the middle of the flat front, 1.5 times as tall; the rest along the left edge.
            tree.position = i == 0 ? Vector3f(0.5f, 0, 0.25f) : Vector3f(0.01f, 0, 0.9f);
            tree.heightScale = i == 0 ? 1.5f : 1.0f;
            trees.push_back(tree);
        }
        LogCapture log;
        TerrainCollider& terrain = Terrain(&data, Vector3f(10, 0, 0));
        EXPECT_EQ(1u, LogCapture::Count("TerrainCollider: MeshCollider is not supported on terrain at the moment."));
        EXPECT_EQ(c.cells, terrain.GetTreeActors().size()) << c.trees;
        RaycastHit hit;
        ASSERT_TRUE(Down(14, 2, hit));
        // A box's top is found within the convex cast's tolerance.
        EXPECT_NEAR(3, hit.point.y, 1e-2f) << c.trees;
        EXPECT_EQ(&terrain, hit.collider);
        // Beside the trunk the ground, and no trace of the disabled box.
        EXPECT_NEAR(0, HeightAt(14.5f, 2), 1e-3f);
        // Moving the terrain takes the trees along.
        TransformOf(*terrain.GetGameObjectPtr()).SetPosition(Vector3f(10, 0, 1));
        EXPECT_NEAR(3, HeightAt(14, 3), 1e-2f);
        EXPECT_NEAR(0, HeightAt(14, 1.5f), 1e-3f);
        // The trees go with the collider.
        DestroyObjectHighLevel(terrain.GetGameObjectPtr(), true);
        EXPECT_TRUE(std::isnan(HeightAt(14, 3)));
    }

    // Tree colliders switched off, or the world not playing: the terrain alone.
    TerrainCollider& plain = Terrain(nullptr, Vector3f(10, 0, 0), "Plain");
    plain.SetEnableTreeColliders(false);
    plain.SetTerrainData(PPtr<TerrainData>(&data));
    EXPECT_TRUE(plain.GetTreeActors().empty());
    EXPECT_NEAR(0, HeightAt(14, 2), 1e-3f);
    plain.SetEnableTreeColliders(true);
    SetIsWorldPlaying(false);
    plain.Create(nullptr);
    SetIsWorldPlaying(true);
    EXPECT_TRUE(plain.GetTreeActors().empty());
    EXPECT_NE(nullptr, plain.GetShape());
}

TEST_F(TerrainColliderTest, TheInterfaceGivesCreatedTerrainObjectsAColliderOfTheirAsset)
{
    ASSERT_NE(nullptr, GetITerrainPhysics());
    TerrainData& data = Data();
    GameObject* go = GetITerrainManager()->CreateTerrainGameObject(&data);
    ASSERT_NE(nullptr, go);
    m_Objects.push_back(go->GetInstanceID());
    TerrainCollider* collider = static_cast<TerrainCollider*>(go->QueryComponentImplementation(TerrainCollider::GetClassIDStatic()));
    ASSERT_NE(nullptr, collider);
    EXPECT_EQ(&data, collider->GetTerrainData());
    EXPECT_NEAR(0, HeightAt(2, 2), 1e-3f);

    // Without an asset the collider comes alone.
    GameObject& bare = Make("Bare", Vector3f(0, 0, 0), nullptr);
    GetITerrainPhysics()->AttachTerrainCollider(bare, nullptr);
    TerrainCollider* empty = static_cast<TerrainCollider*>(bare.QueryComponentImplementation(TerrainCollider::GetClassIDStatic()));
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(nullptr, empty->GetTerrainData());
    EXPECT_EQ(nullptr, empty->GetShape());

    CleanupTerrainPhysicsModule();
    EXPECT_EQ(nullptr, GetITerrainPhysics());
}
