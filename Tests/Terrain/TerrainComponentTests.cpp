// The terrain asset's users and stored form, the terrain component and the terrain manager the
// module installs.
#include <string.h>

#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/ObjectModel/Services/AwakeFromLoadQueue.h"
#include "Support/LogCapture.h"
#include "Support/ObjectStreams.h"
#include "Terrain/TerrainTestSupport.h"

using namespace TerrainTestSupport;

namespace
{
class TerrainComponentTest : public TerrainTest
{
protected:
    ITerrainManager& Manager() { return *GetITerrainManager(); }
};

TEST_F(TerrainComponentTest, UsersStaySortedAndUnique)
{
    TerrainData& data = NewTerrainData(33, Vector3f(32, 10, 32));
    GameObject* users[3];
    for (GameObject*& go : users)
        go = &NewGameObjectWithTransform();
    // Added in the order of ids 3rd, 1st, 2nd, the 1st twice.
    data.AddUser(users[2]);
    data.AddUser(users[0]);
    data.AddUser(users[1]);
    data.AddUser(users[0]);
    ASSERT_EQ(3u, data.GetUsers().size());
    EXPECT_TRUE(std::is_sorted(data.GetUsers().begin(), data.GetUsers().end()));
    data.RemoveUser(&NewGameObjectWithTransform());
    EXPECT_EQ(3u, data.GetUsers().size());
    EXPECT_TRUE(data.HasUser(users[1]));
    data.RemoveUser(users[1]);
    EXPECT_FALSE(data.HasUser(users[1]));
    EXPECT_EQ(2u, data.GetUsers().size());
}

TEST_F(TerrainComponentTest, TerrainsCollectChangeFlagsAndFlushTheirSetsOnPrototypeChanges)
{
    TerrainData& data = NewTerrainData(33, Vector3f(32, 10, 32));
    Terrain& terrain = NewTerrain(&data);
    ASSERT_TRUE(data.HasUser(terrain.GetGameObjectPtr()));
    Camera& camera = NewCamera();
    ASSERT_NE(nullptr, terrain.GetRenderer(&camera, true));
    const float h = 0.5f;
    data.GetHeightmap().SetHeights(1, 1, 1, 1, &h, true);
    EXPECT_EQ(TerrainData::kDelayedHeightmapUpdate, terrain.GetDirtyFlags());
    data.GetHeightmap().SetHeights(1, 1, 1, 1, &h, false);
    EXPECT_EQ(TerrainData::kDelayedHeightmapUpdate | TerrainData::kHeightmap, terrain.GetDirtyFlags());
    const int generation = terrain.GetRenderers()[0].terrain->GetGeneration();
    terrain.FlushDirty();
    EXPECT_EQ(0, terrain.GetDirtyFlags());
    EXPECT_EQ(generation + 1, terrain.GetRenderers()[0].terrain->GetGeneration());
    data.AwakeFromLoad(0); // sends the prototypes flag
    EXPECT_TRUE(terrain.GetRenderers().empty());
    // Replacing the detail prototypes flushes the sets too; removing one is left to editing.
    ASSERT_NE(nullptr, terrain.GetRenderer(&camera, true));
    data.GetDetailDatabase().SetDetailPrototypes(std::vector<DetailPrototype>(2));
    EXPECT_TRUE(terrain.GetRenderers().empty());
    {
        LogCapture log;
        data.GetDetailDatabase().RemoveDetailPrototype(0);
        EXPECT_EQ(1u, LogCapture::Count("only implemented in editor"));
    }
    EXPECT_EQ(2u, data.GetDetailDatabase().GetPrototypes().size());
    // Disabled, the terrain is no longer a user nor registered.
    terrain.SetEnabled(false);
    EXPECT_FALSE(data.HasUser(terrain.GetGameObjectPtr()));
    EXPECT_TRUE(Manager().GetActiveTerrains().empty());
}

TEST_F(TerrainComponentTest, DestroyingTheAssetTellsItsTerrainsFirst)
{
    TerrainData& data = NewTerrainData(33, Vector3f(32, 10, 32));
    Terrain& terrain = NewTerrain(&data);
    Camera& camera = NewCamera();
    ASSERT_NE(nullptr, terrain.GetRenderer(&camera, true));
    DestroySingleObject(&data);
    EXPECT_EQ(TerrainData::kWillBeDestroyed, terrain.GetDirtyFlags());
    terrain.FlushDirty();
    EXPECT_TRUE(terrain.GetRenderers().empty());
    EXPECT_EQ(nullptr, terrain.GetRenderer(&camera, true));
}

TEST_F(TerrainComponentTest, StoredAssetsRoundTripByteExactWithOddHeightCounts)
{
    TerrainData& data = NewTerrainData(33, Vector3f(32, 10, 32));
    data.SetName("Hills");
    const float h = 0.75f;
    data.GetHeightmap().SetHeights(2, 9, 1, 1, &h, false);
    data.GetSplatDatabase().GetSplatPrototypes().push_back(SplatPrototype());
    data.GetSplatDatabase().GetSplatPrototypes()[0].tileSize = Vector2f(4, 6);
    data.GetDetailDatabase().GetPrototypes().push_back(DetailPrototype());
    TreeInstance tree;
    tree.position = Vector3f(0.5f, 0, 0.25f);
    tree.color = ColorRGBA32(1, 2, 3, 4);
    data.GetTreeDatabase().GetPrototypes().push_back(TreePrototype());
    data.GetTreeDatabase().GetInstances().push_back(tree);
    for (int swapped = 0; swapped < 2; ++swapped)
    {
        dynamic_array<uint8_t> bytes = TestSupport::WriteObject(data, swapped != 0);
        // 33 x 33 samples is odd: two bytes of padding follow the heights, before the error count.
        const size_t heightsEnd = bytes.size() - 28 - 4 * (2 * 13 + 1) - 4 * 13 - 4 - 2;
        EXPECT_EQ(0, bytes[heightsEnd]);
        EXPECT_EQ(0, bytes[heightsEnd + 1]);
        TerrainData& copy = Produce<TerrainData>(kClassID_TerrainData);
        TypeTree tree;
        GenerateTypeTree(data, tree);
        for (int reader = 0; reader < 2; ++reader)
        {
            dynamic_array<uint8_t> input(bytes);
            const TestSupport::ReaderKind kind =
                (TestSupport::ReaderKind)((reader ? TestSupport::kSafe : TestSupport::kStreamed) + swapped);
            TestSupport::ReadObject(kind, input, tree, copy);
            copy.CheckConsistency();
            EXPECT_EQ(24575, copy.GetHeightmap().GetRawHeight(2, 9)) << TestSupport::ReaderName(kind);
            EXPECT_EQ(Vector2f(4, 6), copy.GetSplatDatabase().GetSplatPrototypes()[0].tileSize);
            ASSERT_EQ(1u, copy.GetTreeDatabase().GetInstances().size());
            EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), copy.GetTreeDatabase().GetInstances()[0].color);
            EXPECT_EQ(2, copy.GetDetailDatabase().GetPrototypes()[0].renderMode);
            dynamic_array<uint8_t> again = TestSupport::WriteObject(copy, swapped != 0);
            ASSERT_EQ(bytes.size(), again.size());
            EXPECT_EQ(0, memcmp(bytes.data(), again.data(), bytes.size())) << TestSupport::ReaderName(kind);
        }
    }
}

TEST_F(TerrainComponentTest, LightmapIndicesOutOfRangeAreRefused)
{
    Terrain& terrain = NewTerrain(nullptr);
    LogCapture log;
    const struct { int index; int stored; bool error; } cases[] = {
        {3, 3, false}, {-1, 0xFFFF, false}, {65535, 65535, false}, {65536, 0xFFFF, true}, {-2, 0xFFFF, true}};
    for (const auto& c : cases)
    {
        LogCapture::Messages().clear();
        terrain.SetLightmapIndex(c.index, kDynamicLightmap);
        EXPECT_EQ(c.stored, terrain.GetLightmapIndex(kDynamicLightmap)) << c.index;
        EXPECT_EQ(c.error ? 1u : 0u, LogCapture::Count("Lightmap index must be less than 65535")) << c.index;
    }
    EXPECT_EQ(0xFFFF, terrain.GetLightmapIndex(kStaticLightmap));
}

TEST_F(TerrainComponentTest, SampleHeightIsRelativeToTheTerrainAndNeedsAnAsset)
{
    TerrainData& data = NewTerrainData(33, Vector3f(200, 50, 200));
    dynamic_array<float> ones(33 * 33, 1.0f, kMemTempAlloc);
    data.GetHeightmap().SetHeights(0, 0, 33, 33, ones.data(), false);
    Terrain& terrain = NewTerrain(&data, Vector3f(0, 7, 0));
    EXPECT_FLOAT_EQ(50.0f, terrain.SampleHeight(Vector3f(100, 20, 100)));
    float height = 0;
    EXPECT_TRUE(Manager().GetInterpolatedHeight(&data, Vector3f(0, 7, 0), Vector3f(100, 20, 100), height));
    EXPECT_FLOAT_EQ(57.0f, height);
    EXPECT_FALSE(Manager().GetInterpolatedHeight(&data, Vector3f(0, 7, 0), Vector3f(201, 0, 100), height));
    EXPECT_FALSE(Manager().GetInterpolatedHeight(&terrain, Vector3f(0, 7, 0), Vector3f(100, 0, 100), height));
    Terrain& bare = NewTerrain(nullptr, Vector3f(4, 5, 6));
    LogCapture log;
    EXPECT_EQ(0.0f, bare.SampleHeight(Vector3f(100, 20, 100)));
    EXPECT_EQ(1u, LogCapture::Count("Terrain has no valid TerrainData!"));
    const AABB box = Manager().GetWorldAABB(&bare);
    EXPECT_EQ(Vector3f(4, 5, 6), box.GetCenter());
    EXPECT_EQ(Vector3f(0, 0, 0), box.GetExtent());
    const AABB whole = Manager().GetWorldAABB(&terrain);
    // Every sample at the top: a flat box at height 50 above the terrain's 7.
    EXPECT_EQ(Vector3f(100, 57, 100), whole.GetCenter());
}

TEST_F(TerrainComponentTest, RendererSetsLiveAHundredFramesWithoutUse)
{
    TerrainData& data = NewTerrainData(33, Vector3f(32, 10, 32));
    Terrain& terrain = NewTerrain(&data);
    Camera& camera = NewCamera();
    s_Frame = 1000;
    ASSERT_NE(nullptr, terrain.GetRenderer(&camera, true));
    const struct { int frame; bool kept; } cases[] = {{1100, true}, {1101, false}};
    for (const auto& c : cases)
    {
        s_Frame = c.frame;
        terrain.GarbageCollectRenderers();
        EXPECT_EQ(c.kept ? 1u : 0u, terrain.GetRenderers().size()) << c.frame;
    }
    // A camera that does not see the terrain's layer gets none.
    camera.SetCullingMask(0);
    EXPECT_EQ(nullptr, terrain.GetRenderer(&camera, true));
}

TEST_F(TerrainComponentTest, LightmapRemapsSkipReservedIndices)
{
    const struct { int before; int after; } cases[] = {{1, 1}, {2, 7}, {0xFFFE, 0xFFFE}};
    std::vector<Terrain*> terrains;
    for (const auto& c : cases)
    {
        terrains.push_back(&NewTerrain(nullptr));
        terrains.back()->SetLightmapIndex(c.before, kStaticLightmap);
        terrains.back()->SetLightmapIndex(c.before, kDynamicLightmap);
    }
    const RemapLightmapIndex staticRemap(2, 5), dynamicRemap(0, 1);
    Manager().OffsetLightmapIndices(staticRemap, dynamicRemap);
    for (size_t i = 0; i < terrains.size(); ++i)
    {
        EXPECT_EQ(cases[i].after, terrains[i]->GetLightmapIndex(kStaticLightmap)) << i;
        EXPECT_EQ(cases[i].before >= 0xFFFE ? cases[i].before : cases[i].before + 1,
                  terrains[i]->GetLightmapIndex(kDynamicLightmap)) << i;
    }
    Manager().ClearLightmapsOnAllTerrains();
    for (Terrain* t : terrains)
        EXPECT_EQ(0xFFFF, t->GetLightmapIndex(kStaticLightmap));
}

TEST_F(TerrainComponentTest, TheManagerListsActiveTerrainsInRegistrationOrder)
{
    TerrainData& data = NewTerrainData(33, Vector3f(32, 10, 32));
    Terrain& a = NewTerrain(&data);
    Terrain& b = NewTerrain(&data, Vector3f(32, 0, 0));
    ASSERT_EQ(2u, Manager().GetActiveTerrains().size());
    EXPECT_EQ(&a, Manager().GetActiveTerrain());
    a.SetEnabled(false);
    a.SetEnabled(true);
    EXPECT_EQ(&b, Manager().GetActiveTerrain());
    EXPECT_EQ(&data, Manager().GetTerrainData(&a));
    // Linked terrains hand each other their renderers for the same camera.
    Camera& camera = NewCamera();
    a.SetNeighbors(nullptr, nullptr, &b, nullptr);
    CullingParameters parameters;
    parameters.cullingMask = 0xFFFFFFFFu;
    Manager().CullAllTerrains(&camera, parameters);
    Terrain::Renderer* setA = a.GetRenderer(&camera, false);
    Terrain::Renderer* setB = b.GetRenderer(&camera, false);
    ASSERT_NE(nullptr, setA);
    ASSERT_NE(nullptr, setB);
    EXPECT_EQ(setB->terrain, setA->terrain->GetNeighbor(TerrainRenderer::kRight));
    // Moving a terrain rebuilds its sets.
    TerrainRenderer* before = setB->terrain;
    static_cast<Transform*>(b.GetGameObjectPtr()->QueryComponentTransform())->SetPosition(Vector3f(40, 0, 0));
    Manager().CullAllTerrains(&camera, parameters);
    ASSERT_NE(nullptr, b.GetRenderer(&camera, false));
    EXPECT_EQ(Vector3f(40, 0, 0), b.GetRenderer(&camera, false)->terrain->GetPosition());
    (void)before;
    GameObject* made = Manager().CreateTerrainGameObject(&data);
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(&data, made->QueryComponent<Terrain>()->GetTerrainData());
    m_Objects.push_back(made->GetInstanceID());
}
} // namespace

#include "Runtime/Terrain/TerrainBindings.h"

namespace
{
TEST_F(TerrainComponentTest, ScriptHeightBlocksMustLieInsideTheGridAndMatchTheirArrays)
{
    const Heightmap& map = NewTerrainData(33, Vector3f(32, 10, 32)).GetHeightmap();
    const char* const bad = "Trying to access out-of-bounds terrain height information.";
    const struct { int x, y, columns, rows; long long length; bool ok; } cases[] = {
        {0, 0, 33, 33, 33 * 33, true},
        {0, 0, 34, 33, 34 * 33, false}, // a column too many
        {1, 0, 33, 1, 33, false},
        {0, 0, 0, 0, 0, true},
        {-1, 0, 2, 2, 4, false},
        {0, 5, 2, -1, -2, false},
        {2, 2, 3, 4, 11, false},        // the array is shorter than the block
        {0x7FFFFFF0, 0, 0x20, 1, 0x20, false},
    };
    for (const auto& c : cases)
    {
        const char* region = TerrainBindings::CheckHeightsRegion(map, c.x, c.y, c.columns, c.rows);
        const char* array = TerrainBindings::CheckHeightsArray(map, c.x, c.y, c.columns, c.rows, c.length);
        EXPECT_EQ(c.ok, array == nullptr) << c.x << " " << c.y << " " << c.columns << " " << c.rows;
        if (!c.ok)
        {
            EXPECT_STREQ(bad, array);
        }
        if (c.length == (long long)c.columns * c.rows)
        {
            EXPECT_EQ(array == nullptr, region == nullptr);
        }
    }
    const struct { int asked, set; } resolutions[] = {{-5, 0}, {513, 513}, {40000, 34816}};
    for (const auto& r : resolutions)
        EXPECT_EQ(r.set, TerrainBindings::ClampResolution(r.asked));
}
} // namespace

namespace
{
// Older stored versions through the tolerant reader: the type tree says which version the bytes have.
TEST_F(TerrainComponentTest, OlderDetailRecordsAreUpgradedAsTheyAreRead)
{
    TerrainData& data = NewTerrainData(33, Vector3f(32, 10, 32));
    GameObject& mesh = NewGameObjectWithTransform();
    DetailPrototype withMesh, withTexture;
    withMesh.prototype = PPtr<GameObject>(&mesh);
    withMesh.usePrototypeMesh = 0;
    withTexture.usePrototypeMesh = 1;
    data.GetDetailDatabase().GetPrototypes().push_back(withMesh);
    data.GetDetailDatabase().GetPrototypes().push_back(withTexture);
    const struct { int detailVersion, databaseVersion; int meshFlags[2]; bool ignoreScale; } cases[] = {
        {2, 2, {0, 1}, false},
        {1, 2, {1, 0}, false},
        {2, 1, {0, 1}, true},
    };
    for (const auto& c : cases)
    {
        TypeTree tree;
        GenerateTypeTree(data, tree);
        for (size_t i = 0; i < tree.Nodes().size(); ++i)
        {
            TypeTreeIterator it(&tree, i);
            const char* type = tree.GetString(tree.Nodes()[i].m_TypeStrOffset);
            if (strcmp(type, "DetailPrototype") == 0)
                tree.GetNode(it).m_Version = (uint16_t)c.detailVersion;
            if (strcmp(type, "DetailDatabase") == 0)
                tree.GetNode(it).m_Version = (uint16_t)c.databaseVersion;
        }
        dynamic_array<uint8_t> bytes = TestSupport::WriteObject(data, false);
        TerrainData& copy = Produce<TerrainData>(kClassID_TerrainData);
        TestSupport::ReadObject(TestSupport::kSafe, bytes, tree, copy);
        ASSERT_EQ(2u, copy.GetDetailDatabase().GetPrototypes().size());
        for (int p = 0; p < 2; ++p)
            EXPECT_EQ(c.meshFlags[p], copy.GetDetailDatabase().GetPrototypes()[p].usePrototypeMesh)
                << c.detailVersion << " " << p;
        EXPECT_EQ(c.ignoreScale, copy.GetTreeDatabase().GetIgnorePrototypeScale()) << c.databaseVersion;
    }
}
} // namespace

namespace
{
TEST_F(TerrainComponentTest, StoredTerrainsKeepTheirSettingsAndOlderOnesTakeTheirMaterialKindFromTheTemplate)
{
    TerrainData& data = NewTerrainData(33, Vector3f(32, 10, 32));
    Terrain& terrain = NewTerrain(&data);
    terrain.SetHeightmapPixelError(7.5f);
    terrain.SetMaterialType(Terrain::kBuiltInLegacySpecular);
    terrain.SetLightmapIndex(12, kStaticLightmap);
    terrain.SetLegacySpecular(ColorRGBA32(9, 8, 7, 6));
    Material& material = Produce<Material>(kClassID_Material);
    const struct { int version; bool withTemplate; Terrain::MaterialType expected; } cases[] = {
        {3, false, Terrain::kBuiltInLegacySpecular},
        {2, false, Terrain::kBuiltInLegacyDiffuse},
        {2, true, Terrain::kCustom},
    };
    for (const auto& c : cases)
    {
        terrain.SetMaterialTemplate(c.withTemplate ? PPtr<Material>(&material) : PPtr<Material>());
        TypeTree tree;
        GenerateTypeTree(terrain, tree);
        tree.GetNode(tree.Root()).m_Version = (uint16_t)c.version;
        dynamic_array<uint8_t> bytes = TestSupport::WriteObject(terrain, false);
        Terrain& copy = Produce<Terrain>(kClassID_Terrain);
        TestSupport::ReadObject(TestSupport::kSafe, bytes, tree, copy);
        EXPECT_EQ(c.expected, copy.GetMaterialType()) << c.version << " " << c.withTemplate;
        EXPECT_EQ(&data, copy.GetTerrainData());
        EXPECT_EQ(7.5f, copy.GetHeightmapPixelError());
        EXPECT_EQ(12, copy.GetLightmapIndex(kStaticLightmap));
        EXPECT_EQ(ColorRGBA32(9, 8, 7, 6), copy.GetLegacySpecular());
    }
}
} // namespace

#include "Runtime/Meshes/Mesh.h"

namespace
{
TEST_F(TerrainComponentTest, TheFinestPatchesExportAsNamedHiddenMeshes)
{
    TerrainData& data = NewTerrainData(65, Vector3f(64, 10, 64));
    data.SetName("Hills");
    const float h = 0.5f;
    data.GetHeightmap().SetHeights(20, 40, 1, 1, &h, false);
    dynamic_array<Mesh*> meshes;
    EXPECT_FALSE(Manager().CreateMeshPatches(&NewGameObjectWithTransform(), Vector3f(0, 0, 0), meshes));
    ASSERT_TRUE(Manager().CreateMeshPatches(&data, Vector3f(0, 0, 0), meshes));
    ASSERT_EQ(16u, meshes.size());
    for (Mesh* mesh : meshes)
        m_Objects.push_back(mesh->GetInstanceID());
    // Patch x 1, z 2 holds sample (20, 40) at vertex (4, 8).
    Mesh& patch = *meshes[2 * 4 + 1];
    EXPECT_STREQ("Hills[1][2]", patch.GetName());
    EXPECT_EQ(61, patch.GetHideFlags());
    ASSERT_EQ(289u, (size_t)patch.GetVertexCount());
    StrideIterator<Vector3f> positions = patch.GetVertexBegin();
    for (int i = 0; i < 4 * 17 + 8; ++i)
        ++positions;
    EXPECT_EQ(Vector3f(20, data.GetHeightmap().GetHeight(20, 40), 40), *positions);
    EXPECT_FLOAT_EQ(data.GetHeightmap().GetHeight(20, 40), patch.GetBounds().GetMax().y);
}
} // namespace

#include "Runtime/Meshes/MeshTypes.h"

namespace
{
TEST_F(TerrainComponentTest, SharedPatchesAreTheFinestPatchesTouchingTheBox)
{
    TerrainData& data = NewTerrainData(65, Vector3f(64, 10, 64));
    const float h = 0.5f;
    data.GetHeightmap().SetHeights(20, 40, 1, 1, &h, false);
    const Vector3f origin(100, 0, 0);
    const struct { AABB box; size_t patches; } cases[] = {
        {AABB(Vector3f(120, 0, 40), Vector3f(1, 1, 1)), 1},   // inside patch (1, 2)
        {AABB(Vector3f(116, 0, 40), Vector3f(1, 1, 1)), 2},   // on the line between columns 0 and 1
        {AABB(Vector3f(0, 0, 0), Vector3f(5, 5, 5)), 0},      // beside the terrain
        {AABB(Vector3f(132, 0, 32), Vector3f(40, 40, 40)), 16},
    };
    for (const auto& c : cases)
    {
        dynamic_array<SharedMeshData*> shared;
        ASSERT_TRUE(Manager().CreateSharedMeshDataPatches(&data, origin, shared, c.box));
        EXPECT_EQ(c.patches, shared.size()) << c.box.GetCenter().x;
        for (SharedMeshData* patch : shared)
        {
            EXPECT_EQ(289u, patch->m_VertexData.GetVertexCount());
            ASSERT_EQ(1u, patch->m_SubMeshes.size());
            EXPECT_EQ(patch->m_IndexBuffer.size() / 2, patch->m_SubMeshes[0].indexCount);
            EXPECT_EQ(1, patch->m_SubMeshes[0].topology);
            patch->Release(kMemVertexData);
        }
        if (c.patches == 1)
        {
            dynamic_array<SharedMeshData*> again;
            Manager().CreateSharedMeshDataPatches(&data, origin, again, c.box);
            ASSERT_EQ(1u, again.size());
            const Vector3f* positions = again[0]->m_VertexData.MakeStrideIterator<Vector3f>(0).ptr;
            const int stride = again[0]->m_VertexData.MakeStrideIterator<Vector3f>(0).stride;
            const Vector3f v = *reinterpret_cast<const Vector3f*>(reinterpret_cast<const uint8_t*>(positions) + (4 * 17 + 8) * stride);
            EXPECT_EQ(Vector3f(20, data.GetHeightmap().GetHeight(20, 40), 40), v) << "terrain space";
            again[0]->Release(kMemVertexData);
        }
    }
}
} // namespace

#include "Runtime/Lighting/GI/EnlightenSceneMapping.h"
#include "Runtime/Lighting/Lightmaps/LightmapSettings.h"
#include "Runtime/Lighting/Probes/LightProbes.h"
#include "Runtime/Terrain/TerrainManager.h"

namespace
{
// The proxy is one unit quad in X and Z, made once, made again after a script destroyed it, and
// gone with a reset and with the terrain's clean-up.
TEST_F(TerrainComponentTest, TheLightingProxyIsAHiddenUnitQuadMadeOnFirstUse)
{
    Terrain& terrain = NewTerrain(nullptr);
    Mesh* proxy = terrain.GetEnlightenProxyMesh();
    ASSERT_NE(nullptr, proxy);
    EXPECT_EQ(proxy, terrain.GetEnlightenProxyMesh());
    EXPECT_EQ(61, proxy->GetHideFlags());
    ASSERT_EQ(4u, (size_t)proxy->GetVertexCount());
    const Vector3f corners[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1)};
    StrideIterator<Vector3f> position = proxy->GetVertexBegin();
    StrideIterator<Vector2f> uv = proxy->GetUvBegin(0);
    for (int i = 0; i < 4; ++i, ++position, ++uv)
    {
        EXPECT_EQ(corners[i], *position) << i;
        EXPECT_EQ(Vector2f(corners[i].x, corners[i].z), *uv) << i;
    }
    std::vector<uint32_t> triangles;
    proxy->GetTriangles(triangles, 0);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 2, 1, 3}), triangles);
    EXPECT_EQ(Vector3f(1, 0, 1), proxy->GetBounds().GetMax());

    const int first = proxy->GetInstanceID();
    DestroySingleObject(proxy);
    Mesh* again = terrain.GetEnlightenProxyMesh();
    ASSERT_NE(nullptr, again);
    EXPECT_NE(first, again->GetInstanceID());
    const int second = again->GetInstanceID();
    terrain.Reset();
    EXPECT_EQ(nullptr, Object::IDToPointer(second)) << "a reset destroys the proxy";
    const int third = terrain.GetEnlightenProxyMesh()->GetInstanceID();
    terrain.MainThreadCleanup();
    EXPECT_EQ(nullptr, Object::IDToPointer(third)) << "the clean-up destroys the proxy";
}

// Trees sample the probe block baked under the terrain's hash, only when the terrain bakes probes
// for them and has its data; a block from a damaged file whose indices would overflow is none.
TEST_F(TerrainComponentTest, TreesTakeTheProbeBlockBakedUnderTheTerrainsHash)
{
    ManagerContextInitializeClasses();
    TerrainData& data = NewTerrainData(33, Vector3f(32, 10, 32));
    Terrain& terrain = NewTerrain(&data);
    Terrain& other = NewTerrain(&data);
    Terrain& bare = NewTerrain(nullptr);
    Hash128 hash;
    hash.hashData.words[0] = 0x7eadu;
    struct Case
    {
        const char* what;
        Terrain* terrain;
        bool bake, probes;
        int offset, size;
        int base, count;
    } cases[] = {
        {"baked block", &terrain, true, true, 12, 5, 12, 5},
        {"not baking for trees", &terrain, false, true, 12, 5, -1, 0},
        {"no light probes", &terrain, true, false, 12, 5, -1, 0},
        {"another terrain's hash", &other, true, true, 12, 5, -1, 0},
        {"no data", &bare, true, true, 12, 5, -1, 0},
        {"overflowing block", &terrain, true, true, 0x7ffffff0, 100, -1, 0},
    };
    for (const Case& c : cases)
    {
        LightmapSettings& settings = Produce<LightmapSettings>(LightmapSettings::GetClassIDStatic());
        settings.Reset();
        dynamic_array<EnlightenRendererInformation> renderers(kMemTempAlloc);
        EnlightenRendererInformation info = {};
        info.renderer = PPtr<Object>(&terrain);
        info.systemId = -1;
        info.instanceHash = hash;
        renderers.push_back(info);
        info.renderer = PPtr<Object>(&bare);
        renderers.push_back(info);
        settings.GetEnlightenSceneMapping().SetTables(
            renderers, dynamic_array<EnlightenSystemInformation>(kMemTempAlloc), dynamic_array<Hash128>(kMemTempAlloc),
            dynamic_array<EnlightenSystemAtlasInformation>(kMemTempAlloc),
            dynamic_array<EnlightenTerrainChunksInformation>(kMemTempAlloc));
        if (c.probes)
        {
            LightProbes& probes = Produce<LightProbes>(LightProbes::GetClassIDStatic());
            probes.Reset();
            LightProbeData stored;
            ProbeSetIndex set;
            set.m_Hash = hash;
            set.m_Offset = c.offset;
            set.m_Size = c.size;
            stored.m_ProbeSets.push_back(set);
            stored.m_NonTetrahedralizedProbeSetIndexMap.insert(hash, 0);
            probes.SetLightProbeData(stored);
            settings.SetLightProbes(&probes);
        }
        c.terrain->SetBakeLightProbesForTrees(c.bake);
        int base = 99, count = 99;
        FindTreeProbeBlock(*c.terrain, &settings, base, count);
        EXPECT_EQ(c.base, base) << c.what;
        EXPECT_EQ(c.count, count) << c.what;
        c.terrain->SetBakeLightProbesForTrees(true);
    }
    int base = 99, count = 99;
    FindTreeProbeBlock(terrain, nullptr, base, count);
    EXPECT_EQ(-1, base) << "no lightmap settings";
    EXPECT_EQ(0, count);
}
} // namespace
