// Ground heights from height meshes and terrains.
#include <gtest/gtest.h>

#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/TerrainManagerInterface.h"
#include "Runtime/Navigation/HeightMeshQuery.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// A terrain of constant height over x and z in [0, 10].
class FlatTerrains : public ITerrainManager
{
public:
    // The one level this terrain reports, measured from the y of the terrain's position.
    // GetInterpolatedHeight alone reads it, so a terrain height in a test result must have come
    // through that call.
    explicit FlatTerrains(float h) : height(h) {}
    float height;

    physx::PxHeightField* Heightmap_GetPxHeightField(Heightmap&) override { return nullptr; }
    Vector3f Heightmap_GetSize(Heightmap&) override { return Vector3f(0, 0, 0); }
    bool GetInterpolatedHeight(const Object*, const Vector3f& terrainPosition, const Vector3f& p, float& h) override
    {
        // The footprint starts at the terrain's position and includes its borders, so x = 10 still
        // counts for a terrain at the origin. Outside it, h is left as the caller set it.
        if (p.x < terrainPosition.x || p.x > terrainPosition.x + 10 || p.z < terrainPosition.z ||
            p.z > terrainPosition.z + 10)
            return false;
        h = terrainPosition.y + height;
        return true;
    }
    bool CreateMeshPatches(const Object*, const Vector3f&, dynamic_array<Mesh*>&) override { return false; }
    bool CreateSharedMeshDataPatches(const Object*, const Vector3f&, dynamic_array<SharedMeshData*>&,
                                     const AABB&) override
    {
        return false;
    }
    void CullAllTerrains(Camera*, const CullingParameters&) override {}
    void ClearLightmapsOnAllTerrains() override {}
    void AddTerrain(Terrain*) override {}
    void RemoveTerrain(Terrain*) override {}
    Terrain* GetActiveTerrain() override { return nullptr; }
    const TerrainList& GetActiveTerrains() override { return terrains; }
    void UnloadTerrainsFromGfxDevice() override {}
    void ReloadTerrainsToGfxDevice() override {}
    Material* TryGetSplatBaseMaterial(Terrain*) override { return nullptr; }
    const ZazovoDor::FastPropertyName& GetSplatBaseMaterialTextureName() override
    {
        // Never asked here; the name's type lives above this library.
        return *reinterpret_cast<const ZazovoDor::FastPropertyName*>(&nameStorage);
    }
    AABB GetWorldAABB(Terrain*) override { return AABB(); }
    AABB GetWorldAABB(Ostra::Component*) override { return AABB(); }
    TerrainData* GetTerrainData(Terrain*) override { return nullptr; }
    Vector3f GetTerrainPosition(Terrain*) override { return Vector3f(0, 0, 0); }
    Mesh* GetEnlightenProxyMesh(Terrain*) override { return nullptr; }
    void CollectTreeRenderers(const Camera*, dynamic_array<SceneNode, alignof(void*)>&, dynamic_array<AABB>&) override {}
    void CollectLODGroupManagers(const Camera*, LODGroupManager**, unsigned) override {}
    void OffsetLightmapIndices(AwakeFromLoadQueue&, int, int) override {}
    void OffsetLightmapIndices(RemapLightmapIndex, RemapLightmapIndex) override {}
    GameObject* CreateTerrainGameObject(TerrainData*) override { return nullptr; }
    void ReconnectTerrainData() override {}

private:
    // Stays empty. It is a member because GetActiveTerrains returns a reference, which has to
    // outlive the call.
    TerrainList terrains;
    alignas(16) unsigned char nameStorage[64] = {};
};

// Installs a terrain manager for the length of a scope. Declare it after the manager it points to:
// destruction runs in reverse, so the global pointer is cleared before the manager goes.
struct InstalledTerrains
{
    explicit InstalledTerrains(ITerrainManager* m) { SetITerrainManager(m); }
    ~InstalledTerrains() { SetITerrainManager(nullptr); }
};

// A 10 x 10 square at height y as two triangles, with its tree.
void AddFloor(HeightMeshData& mesh, float y, bool tree = true)
{
    // Indices are absolute, so a second floor in the same mesh has to start from the vertices
    // already there: its triangles begin at 4, not 0.
    const int base = (int)mesh.m_Vertices.size();
    mesh.m_Vertices.push_back(Vector3f(0, y, 0));
    mesh.m_Vertices.push_back(Vector3f(0, y, 10));
    mesh.m_Vertices.push_back(Vector3f(10, y, 10));
    mesh.m_Vertices.push_back(Vector3f(10, y, 0));
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    for (int i : idx)
        mesh.m_Indices.push_back(base + i);
    // The bounds span every floor so far, not just the new one. Floors at 0 and 2 give a centre y
    // of 1 and a half height of 1.
    float lo = 1e30f, hi = -1e30f;
    for (size_t i = 0; i < mesh.m_Vertices.size(); ++i)
    {
        lo = std::min(lo, mesh.m_Vertices[i].y);
        hi = std::max(hi, mesh.m_Vertices[i].y);
    }
    mesh.m_Bounds = AABB(Vector3f(5, (lo + hi) / 2, 5), Vector3f(5, (hi - lo) / 2, 5));
    // The tree is rebuilt over all the triangles, with one per leaf. With tree false, m_Nodes
    // keeps what it held before, which after an earlier build no longer covers the new floor.
    if (tree)
        HeightMeshQuery::BuildBVTree(mesh.m_Vertices, mesh.m_Indices, mesh.m_Nodes, 1);
}
} // namespace

TEST(HeightMeshQuery, ProbesFindTheHighestSurfaceStrictlyBelow)
{
    // The same answers are expected with nodes and without any, so the tree walk and the plain
    // pass over the triangles must agree.
    for (const bool tree : {true, false})
    {
        std::vector<HeightMeshData> meshes(1);
        AddFloor(meshes[0], 0.0f, tree);
        AddFloor(meshes[0], 2.0f, tree);
        HeightMeshQuery query;
        // With 0 as first argument the probe starts at the position's own y. That is why y = 2
        // misses the floor at 2 and lands on the one at 0.
        query.Init(0.0f, 0.1f);
        query.AddHeightData(0, &meshes, nullptr);
        struct Case
        {
            float y;
            bool found;
            float height;
        } cases[] = {{0.0f, false, 0.0f}, {1.0f, true, 0.0f}, {2.0f, true, 0.0f}, {2.5f, true, 2.0f}};
        for (const Case& c : cases)
        {
            float pos[3] = {5, c.y, 5};
            EXPECT_EQ(c.found, query.SetPositionHeight(pos)) << c.y;
            EXPECT_FLOAT_EQ(c.found ? c.height : c.y, pos[1]) << c.y;
        }
        // Both floors lie below this point, but x = 20 is far past their edge at 10, even with the
        // sample radius of 0.1. A miss must leave y alone.
        float outside[3] = {20, 5, 5};
        EXPECT_FALSE(query.SetPositionHeight(outside));
        EXPECT_FLOAT_EQ(5.0f, outside[1]);
    }
}

TEST(HeightMeshQuery, TheSourceNearerTheProbeWins)
{
    std::vector<HeightMeshData> meshes(1);
    AddFloor(meshes[0], 0.9f);
    dynamic_array<HeightmapData> heightmaps;
    HeightmapData hm;
    hm.position = Vector3f(0, 0, 0);
    // Only the position is filled in, as FlatTerrains ignores the object it is asked about.
    heightmaps.push_back(hm);
    HeightMeshQuery query;
    // The probe starts 0.5 above the position, which lets y = 0.5 find the floor at 0.9. A radius
    // of 0 is raised to 0.001.
    query.Init(0.5f, 0.0f);
    EXPECT_FLOAT_EQ(0.001f, query.GetSampleRadius());
    query.AddHeightData(3, &meshes, &heightmaps);

    struct Case
    {
        float terrain;
        float y;
        // Nearness counts from the raised probe, not from the position. For y = 0.5 the probe is
        // at 1.0: terrain at 0.95 is 0.05 away and beats the mesh at 0.1, though the mesh is
        // closer to 0.5 itself. Terrain at 1.2 is 0.2 away and loses.
        float result;
    } cases[] = {{0.2f, 0.5f, 0.9f}, {0.95f, 0.5f, 0.95f}, {0.2f, 0.6f, 0.9f}, {1.2f, 0.5f, 0.9f}};
    for (const Case& c : cases)
    {
        FlatTerrains terrains(c.terrain);
        InstalledTerrains installed(&terrains);
        float pos[3] = {5, c.y, 5};
        EXPECT_TRUE(query.SetPositionHeight(pos)) << c.terrain;
        EXPECT_FLOAT_EQ(c.result, pos[1]) << c.terrain;
    }
    // No terrain interface: the terrain half answers false and keeps the height.
    float h = -1;
    // The last InstalledTerrains ended with the loop, so no manager is set. Starting h at -1 shows
    // that the call writes the position's y even when it returns false.
    EXPECT_FALSE(query.GetTerrainHeight(Vector3f(5, 3, 5), &h));
    EXPECT_EQ(3.0f, h);
    query.RemoveHeightData(3);
    // The floor at 0.9 would be found from here if layer 3 still held its mesh.
    float pos[3] = {5, 2, 5};
    EXPECT_FALSE(query.SetPositionHeight(pos));
    EXPECT_EQ(2.0f, pos[1]);
}

TEST(HeightMeshQuery, MeshesThatLeaveTheirArraysAreSkippedWithAnError)
{
    std::vector<HeightMeshData> meshes(4);
    for (HeightMeshData& m : meshes)
        AddFloor(m, 1.0f);
    meshes[0].m_Indices[4] = 99;      // past the vertices
    // Two triangles at one per leaf make three nodes: the root and leaves 1 and 2. A count of 5
    // runs past the two triangles.
    meshes[1].m_Nodes[1].n = 5;       // a leaf past the triangles
    meshes[2].m_Nodes[0].i = -100;    // an escape past the nodes
    AddFloor(meshes[3], 0.5f, false); // sound: only its own floors
    // The nodes left from the first floor don't cover the one at 0.5, so they are dropped and the
    // mesh is searched without a tree.
    meshes[3].m_Nodes.clear();
    LogCapture log;
    HeightMeshQuery query;
    query.Init(0, 0.1f);
    query.AddHeightData(0, &meshes, nullptr, "Level navigation");
    // Counted before any probe, so the errors come from AddHeightData: one for each broken mesh
    // and none for the fourth.
    EXPECT_EQ(3u, LogCapture::Count("Level navigation"));
    float pos[3] = {5, 3, 5};
    EXPECT_TRUE(query.SetPositionHeight(pos));
    EXPECT_FLOAT_EQ(1.0f, pos[1]);

    // Neither meshes nor heightmaps: no entry, positions stay.
    std::vector<HeightMeshData> none;
    HeightMeshQuery empty;
    empty.AddHeightData(0, &none, nullptr);
    EXPECT_FALSE(empty.HasLayer(0));
    float stay[3] = {5, 3, 5};
    EXPECT_FALSE(empty.SetPositionHeight(stay));
    EXPECT_EQ(3.0f, stay[1]);
}

TEST(HeightMeshQuery, TreesAreDepthFirstWithEscapes)
{
    HeightMeshData mesh;
    for (int k = 0; k < 4; ++k)
        AddFloor(mesh, k * 20.0f, false);
    // BuildBVTree reorders the indices it is given, so it works on a copy and the mesh keeps its
    // own until both results are stored below.
    dynamic_array<int> indices = mesh.m_Indices;
    dynamic_array<HeightMeshBVNode> nodes;
    // Eight triangles fit the leaf limit of 8, so the root is itself a leaf: i is its first
    // triangle and n its count.
    EXPECT_TRUE(HeightMeshQuery::BuildBVTree(mesh.m_Vertices, indices, nodes, 8));
    ASSERT_EQ(1u, nodes.size());
    EXPECT_EQ(0, nodes[0].i);
    EXPECT_EQ(8, nodes[0].n);

    EXPECT_TRUE(HeightMeshQuery::BuildBVTree(mesh.m_Vertices, indices, nodes, 2));
    ASSERT_EQ(7u, nodes.size()); // a root, two inner nodes, four leaves
    // An inner node's i is 1 - its subtree's size: a missed box skips to the subtree's last node.
    EXPECT_EQ(-6, nodes[0].i);
    // The subtree of node 1 has three nodes, itself and leaves 2 and 3, so i is 1 - 3 = -2 and a
    // miss skips to node 3. The next step then reaches node 4, the upper half.
    EXPECT_EQ(-2, nodes[1].i);
    EXPECT_EQ(0, nodes[2].i);
    EXPECT_EQ(2, nodes[2].n);
    // Split along y, the longest side: the lower floors first, their indices reordered to match.
    EXPECT_FLOAT_EQ(0.0f, nodes[2].max.y);
    EXPECT_FLOAT_EQ(60.0f, nodes[6].min.y);
    // Three leaves of two triangles come before this one, so it starts at triangle 6 and ends with
    // the eighth, the last of the 24 indices.
    EXPECT_EQ(6, nodes[6].i);
    EXPECT_EQ(24u, indices.size());
    // Indices and nodes have to be replaced together, since the leaves refer to triangles by their
    // place in the reordered array.
    mesh.m_Indices = indices;
    mesh.m_Nodes = nodes;
    EXPECT_TRUE(HeightMeshQuery::IsHeightMeshSound(mesh));
}
