// Random bytes read as a terrain asset or a terrain component through the streamed and the tolerant
// readers, in either byte order, then repaired, awoken and used as the renderer, scripts and
// navigation would: heights read and written, patch errors recomputed, patch vertices filled, heights
// sampled, the read trees given renderers by a legacy prefab; a terrain's lightmaps and bounds.
//
// Input: byte 0 selects the mode (bit 0: byte-swapped data; bit 1: tolerant reader; bit 2: a terrain
// component instead of an asset), the rest is the object data.
//
// Seeds: run with OSTRA_TERRAIN_SEEDS=<folder> set and the fuzzer writes a flat and a hilly asset
// with layers, details and trees, and a terrain, in every mode there and exits;
// Fuzz/corpus/TerrainDataRead was made that way.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <limits>

#include "ClassWorld.h"
#include "ObjectSeedFiles.h"
#include "Support/ObjectStreams.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TreeInstanceRenderers.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
TypeTree g_Tree;
TypeTree g_TerrainTree;
int g_TreePrefab = 0; // a legacy tree prefab (a triangle mesh, one material), made once

TerrainData* NewTerrainData()
{
    return static_cast<TerrainData*>(Object::Produce(kClassID_TerrainData, 0, kMemBaseObject, kCreateObjectDefault));
}

Terrain* NewTerrain()
{
    Terrain* terrain = static_cast<Terrain*>(Object::Produce(kClassID_Terrain, 0, kMemBaseObject, kCreateObjectDefault));
    terrain->Reset();
    return terrain;
}

// kind 0: a flat 33 x 33 asset; 1: a 65 x 65 ramp with a layer, a detail layer and two trees; 2: a
// terrain with a lightmap and a legacy material kind.
Object* SampleTerrainObject(int kind)
{
    if (kind == 2)
    {
        Terrain* terrain = NewTerrain();
        terrain->SetLightmapIndex(3, kStaticLightmap);
        terrain->SetMaterialType(Terrain::kBuiltInLegacyDiffuse);
        terrain->SetHeightmapPixelError(2.5f);
        return terrain;
    }
    TerrainData* data = NewTerrainData();
    Heightmap& map = data->GetHeightmap();
    map.SetResolution(kind == 0 ? 33 : 65);
    map.SetSize(Vector3f(40, 8, 40));
    if (kind == 1)
    {
        const int side = map.GetWidth();
        dynamic_array<float> ramp((size_t)side * side, kMemTempAlloc);
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i)
                ramp[(size_t)j * side + i] = (float)(i + j) / (float)(2 * side);
        map.SetHeights(0, 0, side, side, ramp.data(), false);
        data->GetSplatDatabase().GetSplatPrototypes().push_back(SplatPrototype());
        data->GetDetailDatabase().GetPrototypes().push_back(DetailPrototype());
        // Two by two patches with a few counts, so the read detail layers place instances.
        data->GetDetailDatabase().SetDetailResolution(2, 8);
        const int counts[4] = {1, 7, 0, 255};
        data->GetDetailDatabase().SetLayer(7, 7, 2, 2, 0, counts);
        data->GetTreeDatabase().GetPrototypes().push_back(TreePrototype());
        TreeInstance tree;
        tree.position = Vector3f(0.25f, 0, 0.5f);
        data->GetTreeDatabase().GetInstances().push_back(tree);
        tree.position = Vector3f(0.75f, 0, 0.5f);
        data->GetTreeDatabase().GetInstances().push_back(tree);
    }
    return data;
}

// Every patch's mesh in every mode, from whatever prototypes were read, while the meshes made stay
// within a budget of vertices (the counts of a large grid could otherwise ask for millions).
void BuildEveryDetailMesh(DetailDatabase& details, const Vector3f& size)
{
    details.RefreshPrototypes();
    // Prototypes whose objects the stream cannot hold get a triangle, so the read counts place it.
    for (DetailPrototype& p : details.GetPrototypes())
        if (p.vertices.empty())
        {
            p.vertices = {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0)};
            p.normals = {Vector3f(0, 1, 0), Vector3f(0, 1, 0), Vector3f(0, 1, 0)};
            p.uvs = {Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 0)};
            p.colors = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(9, 9, 9, 9), ColorRGBA32(0, 0, 0, 0)};
            p.triangles = {0, 1, 2};
        }
    size_t budget = 400000;
    const int side = details.GetPatchCount();
    for (int patch = 0; patch < side * side && budget > 0; ++patch)
        for (int mode = kDetailBillboard; mode <= kDetailMeshGrass; ++mode)
            if (Mesh* mesh = details.BuildMesh(patch % side, patch / side, size, (DetailRenderMode)mode, 1.0f))
            {
                const size_t vertices = mesh->GetVertexCount();
                if (vertices > DetailDatabase::kMaxDetailVertices)
                    __builtin_trap();
                budget -= std::min(budget, vertices);
                DestroySingleObject(mesh);
            }
}

// Damage the reader cannot make, from the input's last bytes: grid sizes out of range, a layer
// entry without its counts, prototypes of NaN sizes and unknown modes, trees of bad prototypes and
// NaN positions. The asset's repair must bring all of it back to drawable data.
void DamageDetailsAndTrees(TerrainData& data, const uint8_t* tail, size_t size)
{
    if (size < 6)
        return;
    DetailDatabase& details = data.GetDetailDatabase();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    if (tail[0] & 1)
        details.SetPatchSamplesRaw((int8_t)tail[1]);
    if (tail[0] & 2)
        details.SetPatchCountRaw((int8_t)tail[2]);
    if (!details.GetPatches().empty())
        details.GetPatches()[tail[3] % details.GetPatches().size()].layerIndices.push_back(tail[4]);
    if (!details.GetPrototypes().empty())
    {
        DetailPrototype& p = details.GetPrototypes()[tail[3] % details.GetPrototypes().size()];
        p.renderMode = (int8_t)tail[5];
        if (tail[0] & 4)
            p.minWidth = p.maxHeight = p.noiseSpread = nan;
        if (tail[0] & 8)
            p.healthyColor.r = nan;
    }
    TreeDatabase& trees = data.GetTreeDatabase();
    if (!trees.GetInstances().empty())
    {
        TreeInstance& tree = trees.GetInstances()[tail[4] % trees.GetInstances().size()];
        tree.index = (int8_t)tail[5];
        if (tail[0] & 16)
            tree.position.x = tree.widthScale = nan;
    }
}

void ExerciseTerrain(Terrain& terrain)
{
    terrain.CheckConsistency();
    if (terrain.GetMaterialType() < Terrain::kBuiltInStandard || terrain.GetMaterialType() > Terrain::kCustom)
        __builtin_trap();
    if (terrain.GetDetailObjectDensity() < 0.0f || terrain.GetDetailObjectDensity() > 1.0f)
        __builtin_trap();
    terrain.SetLightmapIndex(terrain.GetLightmapIndex(kStaticLightmap) + 1, kStaticLightmap);
    volatile float sink = terrain.GetWorldAABB().GetExtent().x + terrain.GetLightmapSTConsideringDynamicUVRect(kDynamicLightmap).z;
    (void)sink;
}

void ExerciseTerrainData(TerrainData& data)
{
    // A load's order: the loading thread's step (the base map from what is loaded), the repairs,
    // then the main thread's awake.
    data.AwakeFromLoadThreaded();
    data.CheckConsistency();
    data.AwakeFromLoad(0);
    Heightmap& map = data.GetHeightmap();
    const int side = map.GetWidth();
    // What the renderer and the scripts rely on after the repair: a whole square grid.
    if (side < 33 || map.GetRawHeights().size() != (size_t)side * (size_t)map.GetHeight() ||
        map.GetPrecomputedErrors().size() != (size_t)map.GetTotalPatchCount())
        __builtin_trap();
    float block[4] = {0.1f, 0.9f, -1.0f, 2.0f};
    map.SetHeights(side - 2, side - 2, 2, 2, block, true);
    map.GetHeights(0, 0, 2, 2, block);
    dynamic_array<int> recomputed(kMemTempAlloc);
    map.RecomputeInvalidPatches(recomputed);
    Vector3f positions[289], normals[289];
    float uvs[289 * 2];
    const int levels = map.GetLevels();
    map.FillPatchVertices(positions, sizeof(Vector3f), normals, sizeof(Vector3f), uvs, 2 * sizeof(float), 0, 0, levels, nullptr);
    map.FillPatchVertices(positions, sizeof(Vector3f), (1 << levels) - 1, 0, 0);
    volatile float sink = positions[288].y + normals[144].y + uvs[3];
    sink = sink + map.GetInterpolatedHeight(0.5f, 0.5f) + map.GetSteepness(0.3f, 0.7f) + map.GetInterpolatedHeight(-4, 9);
    sink = sink + map.CalculateBounds().GetExtent().y;
    // The quad tree over the grid (small grids: the tree has a node per patch of every level) and a
    // small base map of whatever layers and alpha maps were read.
    if (levels <= 6)
    {
        TerrainRenderer renderer(0, PPtr<TerrainData>(&data), Vector3f(0, 0, 0));
        renderer.RenderStep1(Vector3f(1, 2, 1), 0.3f, 60.0f, 720.0f, 0, 5.0f, 10.0f);
        renderer.RenderStep2();
        sink = sink + (float)renderer.CalculateEdgeMask(renderer.GetNodes()[0]);
    }
    // The detail counts as read, validated: a corner block read, written back doubled and listed.
    DetailDatabase& details = data.GetDetailDatabase();
    int counts[9] = {};
    details.GetLayer(details.GetResolution() - 2, 0, 3, 3, 0, counts);
    for (int& c : counts)
        c *= 2;
    details.SetLayer(details.GetResolution() - 2, 0, 3, 3, 0, counts);
    sink = sink + (float)details.GetSupportedLayers(0, 0, details.GetResolution(), details.GetResolution(), nullptr);
    BuildEveryDetailMesh(details, map.GetSize());
    // The trees as read, validated: a tree renderer over them, and the binary tree split over every
    // tree (read prototypes resolve to no prefab, so no tree would be in the renderer's own), then
    // the last tree filed again.
    TreeDatabase& trees = data.GetTreeDatabase();
    trees.ValidateTrees();
    TreeRenderer treeRenderer(trees, Vector3f(0, 0, 0));
    if (!trees.GetInstances().empty())
    {
        TreeBinaryTree root(&trees);
        for (size_t i = 0; i < trees.GetInstances().size(); ++i)
            root.instances.push_back((uint32_t)i);
        TreeBinaryTreeBuilder::Split(root, Vector3f(0, 0, 0), map.GetSize(), 1);
        TreeBinaryTreeBuilder::AddLastTree(root, Vector3f(0, 0, 0), map.GetSize(), 1);
        sink = sink + root.bounds.GetExtent().x;
        // A tree added and one replaced after the build, as scripts do, and an index past the list.
        const TreeInstance again = trees.GetInstances().back();
        if (trees.AddTree(again))
            treeRenderer.InjectTree();
        const TreeInstance first = trees.GetInstances()[0];
        trees.SetTree(0, first);
        treeRenderer.TreeUpdated(0);
        treeRenderer.TreeUpdated((int)trees.GetInstances().size());
    }
    // The read trees (any positions, scales and colours) drawn by a legacy prefab for each read
    // prototype: one renderer a tree, handed over and made again.
    if (!trees.GetPrototypes().empty() && trees.GetPrototypes().size() <= 64)
    {
        dynamic_array<TreePrototype> prototypes(trees.GetPrototypes());
        for (TreePrototype& p : prototypes)
            p.prefab = PPtr<GameObject>(g_TreePrefab);
        trees.SetTreePrototypes(prototypes);
        TreeRenderer legacy(trees, Vector3f(0, 0, 0));
        legacy.PopulateRenderers();
        legacy.UpdateProbeIndex(0, 3);
        legacy.UpdateLegacyMeshPointers();
        for (const SceneNode& node : legacy.GetLegacyNodes())
            sink = sink + (float)static_cast<TreeIntermediateRenderer*>(node.renderer)->GetMaterialCount();
        for (const AABB& b : legacy.GetLegacyBounds())
            sink = sink + b.m_Extent.y;
        legacy.ReloadTrees();
        legacy.PopulateRenderers();
    }
    SplatDatabase& splats = data.GetSplatDatabase();
    splats.SetBaseMapResolutionRaw(16);
    if (Texture2D* baseMap = splats.GetBasemap())
        sink = sink + (float)baseMap->GetDataWidth();
    splats.DestroyBasemap();
    (void)sink;
}

bool QuietTerrainConsole(LogType, const char*, va_list)
{
    return false;
}

void RegisterClasses()
{
    Object::StaticInitialize();
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_Transform();
    RegisterClass_Behaviour();
    RegisterClass_Texture();
    RegisterClass_Texture2D();
    RegisterClass_Mesh();
    RegisterClass_MeshFilter();
    RegisterClass_Renderer();
    RegisterClass_MeshRenderer();
    RegisterClass_TextAsset();
    RegisterClass_Shader();
    RegisterClass_Material();
    RegisterClass_CGProgram();
    RegisterClass_TerrainData();
    RegisterClass_Terrain();
    FuzzSupport::InitializeRegisteredClasses();
    Object::CallPostInitializeClass();
}

template<class T>
T& MakeObject(int classID)
{
    return *static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
}

void MakeTreePrefab()
{
    GameObject& go = MakeObject<GameObject>(kClassID_GameObject);
    go.Reset();
    Transform& t = MakeObject<Transform>(kClassID_Transform);
    GameObject::AddComponentInternal(go, t);
    t.Reset();
    t.AwakeFromLoad(1);
    MeshRenderer& r = MakeObject<MeshRenderer>(kClassID_MeshRenderer);
    GameObject::AddComponentInternal(go, r);
    r.Reset();
    Material& material = MakeObject<Material>(kClassID_Material);
    material.Reset();
    r.SetMaterialCount(1);
    r.SetMaterial(PPtr<Material>(&material), 0);
    Mesh& mesh = MakeObject<Mesh>(kClassID_Mesh);
    const Vector3f positions[3] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 3, 0)};
    mesh.SetVertices(positions, 3);
    const uint32_t triangle[3] = {0, 1, 2};
    mesh.SetIndices(triangle, 3, 0, kPrimitiveTriangles);
    MeshFilter& filter = MakeObject<MeshFilter>(kClassID_MeshFilter);
    GameObject::AddComponentInternal(go, filter);
    filter.SetSharedMesh(PPtr<Mesh>(&mesh));
    g_TreePrefab = go.GetInstanceID();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterClasses();
    if (const char* folder = getenv("OSTRA_TERRAIN_SEEDS"))
    {
        static const char* const kNames[3] = {"flat", "ramp", "terrain"};
        FuzzSupport::WriteObjectSeeds(folder, kNames, 3, &SampleTerrainObject, [](int kind) { return kind == 2 ? 4 : 0; });
        exit(0);
    }
    Object* sample = SampleTerrainObject(1);
    GenerateTypeTree(*sample, g_Tree, kNoTransferInstructionFlags);
    DestroySingleObject(sample);
    sample = SampleTerrainObject(2);
    GenerateTypeTree(*sample, g_TerrainTree, kNoTransferInstructionFlags);
    DestroySingleObject(sample);
    SetLogEntryHandler(&QuietTerrainConsole);
    MakeTreePrefab();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    if (data[0] & 4)
    {
        Terrain* terrain = NewTerrain();
        TestSupport::ReadObject((TestSupport::ReaderKind)(data[0] & 3), bytes, g_TerrainTree, *terrain);
        ExerciseTerrain(*terrain);
        DestroySingleObject(terrain);
        return 0;
    }
    TerrainData* asset = NewTerrainData();
    TestSupport::ReadObject((TestSupport::ReaderKind)(data[0] & 3), bytes, g_Tree, *asset);
    ExerciseTerrainData(*asset);
    // Damaged in memory after the load, then repaired as a load would and drawn again.
    const size_t tail = size < 7 ? size : 7;
    DamageDetailsAndTrees(*asset, data + size - tail, tail);
    asset->CheckConsistency();
    BuildEveryDetailMesh(asset->GetDetailDatabase(), asset->GetHeightmap().GetSize());
    {
        TreeRenderer treeRenderer(asset->GetTreeDatabase(), Vector3f(0, 0, 0));
    }
    DestroySingleObject(asset);
    return 0;
}
