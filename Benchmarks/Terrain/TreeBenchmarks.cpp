// LOD trees' renderers made from the tree renderer's linear allocator beside the same renderers each
// from malloc; 100 private winds advanced by the wind manager beside the same steps in a plain loop;
// a detail patch's mesh of about 65000 vertices beside a plain loop making the same placements.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "Runtime/Camera/LOD/LODGroupManager.h"
#include "Runtime/Foundation/Math/PerlinNoise.h"
#include "Runtime/Foundation/Math/Rand.h"
#include "Runtime/Terrain/TerrainDatabases.h"
#include "Runtime/Terrain/TreeInstanceRenderers.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "TerrainBenchmarkClasses.h"

namespace TreeBenchmarks
{
// Produces an engine object and hands it back as T. The cast is unchecked, so classID has to be
// the ID of T itself, and the class must be registered before the call. Nothing in these
// benchmarks destroys the object.
template<class T>
T& Make(int classID)
{
    return *static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
}

// A GameObject needs its Transform before it can be parented or placed, so both are made together.
// The object is not activated here; a caller that needs it active does so itself, as the wind
// set-up does.
GameObject& NewObject()
{
    GameObject& go = Make<GameObject>(kClassID_GameObject);
    go.Reset();
    Transform& t = Make<Transform>(kClassID_Transform);
    GameObject::AddComponentInternal(go, t);
    t.Reset();
    t.AwakeFromLoad(1);
    return go;
}

// A LOD prefab: level 0 a mesh renderer, level 1 (the last) a billboard child.
struct LODPrefab
{
    // These point at engine objects that outlive the struct. The malloc benchmark reads mesh and
    // billboard directly, so they must be the same renderers that the LOD group lists.
    GameObject* root = nullptr;
    MeshRenderer* mesh = nullptr;
    BillboardRenderer* billboard = nullptr;
};

// Builds the prefab from the bottom up: the mesh renderer with its material and mesh on the root,
// the billboard on a child, and last the LOD group, which refers to both renderers and so needs
// them to exist.
LODPrefab NewLODPrefab()
{
    LODPrefab p;
    p.root = &NewObject();
    p.mesh = &Make<MeshRenderer>(kClassID_MeshRenderer);
    GameObject::AddComponentInternal(*p.root, *p.mesh);
    p.mesh->Reset();
    Material& material = Make<Material>(kClassID_Material);
    material.Reset();
    p.mesh->SetMaterialCount(1);
    p.mesh->SetMaterial(PPtr<Material>(&material), 0);
    Mesh& mesh = Make<Mesh>(kClassID_Mesh);
    const Vector3f positions[3] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 4, 0)};
    mesh.SetVertices(positions, 3);
    const uint32_t triangle[3] = {0, 1, 2};
    mesh.SetIndices(triangle, 3, 0, kPrimitiveTriangles);
    // Bounds are given as centre and half size: x from -1 to 1 and y from 0 to 4 enclose the
    // triangle exactly, while z gets a thin 0.1 either side so that the box is not flat.
    mesh.SetBounds(AABB(Vector3f(0, 2, 0), Vector3f(1, 2, 0.1f)));
    MeshFilter& filter = Make<MeshFilter>(kClassID_MeshFilter);
    GameObject::AddComponentInternal(*p.root, filter);
    filter.SetSharedMesh(PPtr<Mesh>(&mesh));
    GameObject& child = NewObject();
    static_cast<Transform*>(child.QueryComponentTransform())->SetParent(static_cast<Transform*>(p.root->QueryComponentTransform()));
    p.billboard = &Make<BillboardRenderer>(kClassID_BillboardRenderer);
    GameObject::AddComponentInternal(child, *p.billboard);
    p.billboard->Reset();
    BillboardAsset& asset = Make<BillboardAsset>(kClassID_BillboardAsset);
    asset.SetWidth(2.0f);
    asset.SetHeight(4.0f);
    asset.SetMaterial(PPtr<Material>(&material));
    p.billboard->SetBillboard(PPtr<BillboardAsset>(&asset));
    LODGroup& group = Make<LODGroup>(kClassID_LODGroup);
    GameObject::AddComponentInternal(*p.root, group);
    group.Reset();
    // The heights must fall from level to level: the mesh serves while the tree fills at least
    // half of the screen height, the billboard from there down to 5 percent. The position in this
    // array is also the bit number in a node's lodIndexMask.
    std::vector<LODGroup::LOD> levels(2);
    levels[0].screenRelativeHeight = 0.5f;
    levels[1].screenRelativeHeight = 0.05f;
    LODGroup::LODRenderer a, b;
    a.renderer = PPtr<Renderer>(p.mesh);
    b.renderer = PPtr<Renderer>(p.billboard);
    levels[0].renderers.push_back(a);
    levels[1].renderers.push_back(b);
    group.SetLODArray(levels);
    return p;
}

// 10000 LOD trees on a 1000 x 1000 terrain.
struct Forest
{
    TerrainData* data = nullptr;
    LODPrefab prefab;
    TreeRenderer* renderer = nullptr;
};

// Builds the forest on the first call and returns the same one afterwards; a non-null data pointer
// marks it as built. Both LOD tree benchmarks work on this one forest, so neither may change its
// trees.
Forest& TheForest()
{
    static Forest forest;
    if (forest.data != nullptr)
        return forest;
    InitializeTerrainBenchmarkClasses();
    // Needs the classes registered just above, and must come before the prototype list that points
    // at its root.
    forest.prefab = NewLODPrefab();
    forest.data = &Make<TerrainData>(kClassID_TerrainData);
    forest.data->GetHeightmap().SetResolution(33);
    forest.data->GetHeightmap().SetSize(Vector3f(1000, 100, 1000));
    TreeDatabase& trees = forest.data->GetTreeDatabase();
    dynamic_array<TreePrototype> prototypes(kMemTempAlloc);
    TreePrototype p;
    p.prefab = PPtr<GameObject>(forest.prefab.root);
    prototypes.push_back(p);
    trees.SetTreePrototypes(prototypes);
    // A fixed seed gives the same forest on each run, which keeps timings comparable.
    Rand random(7);
    for (int i = 0; i < 10000; ++i)
    {
        TreeInstance tree;
        // Positions are fractions of the terrain's size: an x of 0.25 stands at 250 on this 1000
        // wide terrain.
        tree.position = Vector3f(random.GetFloat(), 0, random.GetFloat());
        // Widths run from 0.8 to 1.2, and the height takes the same factor, so trees vary in size
        // but keep their proportions. The rotation is in radians, up to about one full turn.
        tree.widthScale = 0.8f + 0.4f * random.GetFloat();
        tree.heightScale = tree.widthScale;
        tree.rotation = random.GetFloat() * 6.28f;
        trees.GetInstances().push_back(tree);
    }
    forest.renderer = new TreeRenderer(trees, Vector3f(0, 0, 0));
    return forest;
}

void BM_TreeRendererPopulate10kLODTrees(benchmark::State& state)
{
    Forest& forest = TheForest();
    for (auto _ : state)
    {
        // Clearing is inside the timed loop on purpose: the malloc benchmark also pays for
        // releasing the previous pass's renderers in its loop.
        forest.renderer->ClearRenderers();
        forest.renderer->PopulateRenderers();
        benchmark::DoNotOptimize(forest.renderer->GetLODNodes().data());
    }
    // Should agree with the malloc benchmark's count; if it does not, the two are not doing the
    // same work.
    state.counters["nodes"] = (double)forest.renderer->GetLODNodes().size();
}
BENCHMARK(BM_TreeRendererPopulate10kLODTrees)->Unit(benchmark::kMillisecond);

// The same groups, renderers, nodes and bounds, each renderer from malloc and freed one by one.
void BM_MallocLODTreeRenderers10k(benchmark::State& state)
{
    Forest& forest = TheForest();
    TreeRenderer& owner = *forest.renderer;
    TreeDatabase& trees = forest.data->GetTreeDatabase();
    // The forest has a single prototype, so index 0 fits each tree. The reference stays good
    // because the prototypes are not changed while the benchmark runs.
    const TreeDatabase::Prototype& q = trees.GetRuntimePrototypes()[0];
    LODGroup& group = *q.GetLODGroup();
    BillboardAsset* asset = forest.prefab.billboard->GetCachedBillboard();
    // A manager of its own keeps these groups apart from those the tree renderer has registered.
    LODGroupManager manager(kMemTerrain);
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    std::vector<TreeIntermediateRenderer*> made;
    for (auto _ : state)
    {
        // Releases what the previous pass made; on the first pass the list is empty. The objects
        // were built with placement new in malloc memory, so the destructor is called by hand and
        // the memory goes back through free, not delete.
        for (TreeIntermediateRenderer* r : made)
        {
            r->~TreeIntermediateRenderer();
            std::free(r);
        }
        made.clear();
        // Clearing a vector keeps its capacity, so after the first pass these lists no longer pay
        // for growing.
        nodes.clear();
        bounds.clear();
        manager.ClearInternalArrays();
        // Reserves for one group per tree and one more, ahead of the loop that adds them.
        manager.ReserveInternalArrays((unsigned)trees.GetInstances().size() + 1);
        for (size_t i = 0; i < trees.GetInstances().size(); ++i)
        {
            const TreeInstance& tree = trees.GetInstances()[i];
            const Vector3f p = owner.GetTreePosition(tree);
            const AABB b = owner.GetTreeBounds(tree);
            // The LOD size follows the tree's largest scaled dimension. With a prototype scale of
            // (1, 2, 1) and both tree scales at 1.2, the width gives 1.2 and the height 2.4, so
            // the group's size is multiplied by 2.4.
            const float size = std::max(std::max(q.scale.x, q.scale.z) * tree.widthScale, q.scale.y * tree.heightScale) * group.GetSize();
            SceneNode node;
            node.lodManagerIndex = (uint16_t)manager.GetManagerIndex();
            // The index is narrowed to 16 bits; 10000 trees with one group each stay well below
            // 65536.
            node.lodGroupIndex = (uint16_t)manager.AddLODGroup(group, p, size);
            Matrix4x4f m;
            q.GetTreeInstanceMatrix(m, p, tree, false);
            LODTreeInstanceRenderer* mesh =
                ::new (std::malloc(sizeof(LODTreeInstanceRenderer))) LODTreeInstanceRenderer(owner, (int)i, *forest.prefab.mesh, m, -1);
            BillboardTreeInstanceRenderer* board = ::new (std::malloc(sizeof(BillboardTreeInstanceRenderer)))
                BillboardTreeInstanceRenderer(owner, (int)i, -1, tree.widthScale * q.scale.x, tree.heightScale * q.scale.y, tree.rotation);
            // The billboard gets a matrix of its own, made with the last argument true, because
            // its turn and its scaled width and height are passed to its constructor separately.
            Matrix4x4f upright;
            q.GetTreeInstanceMatrix(upright, p, tree, true);
            board->Initialize(upright, asset->GetBounds(), asset->GetMaterial(), 0, kShadowCastingOff, false);
            board->SetBillboardAsset(asset);
            // Both renderers of a tree share one node variable and so one LOD group; push_back
            // copies it, which lets the second round overwrite the renderer, layer and mask.
            for (TreeIntermediateRenderer* r : {(TreeIntermediateRenderer*)mesh, (TreeIntermediateRenderer*)board})
            {
                made.push_back(r);
                node.renderer = r;
                node.layer = r->GetLayer();
                // One bit per LOD level: the mesh is level 0, bit 0, value 1; the billboard is
                // level 1, bit 1, value 2.
                node.lodIndexMask = r == mesh ? 1u : 2u;
                nodes.push_back(node);
                AABB world;
                r->GetWorldAABB(world);
                // Pushed in step with nodes, so bounds[k] is the world box of nodes[k].
                bounds.push_back(world);
            }
            (void)b;
        }
        benchmark::DoNotOptimize(nodes.data());
    }
    // The last pass's renderers are still alive here and are released outside the timing. The
    // nodes then hold dead pointers, but only their number is read afterwards.
    for (TreeIntermediateRenderer* r : made)
    {
        r->~TreeIntermediateRenderer();
        std::free(r);
    }
    state.counters["nodes"] = (double)nodes.size();
}
BENCHMARK(BM_MallocLODTreeRenderers10k)->Unit(benchmark::kMillisecond);

// ---- private winds ----------------------------------------------------------------------------

const int kWinds = 100;

// Entry i of bounds and entry i of locals belong to the same tree. The slots in locals start out
// null and are passed to the wind manager with each request, so they have to last as long as the
// benchmark uses them.
struct LocalWinds
{
    SpeedTreeWindAsset* asset = nullptr;
    WindZone* zone = nullptr;
    std::vector<AABB> bounds;
    std::vector<SpeedTreeLocalWind*> locals;
};

// Built once, with a non-null asset as the mark. Both wind benchmarks read the same zone and
// boxes, which makes their forces comparable.
LocalWinds& TheLocalWinds()
{
    static LocalWinds winds;
    if (winds.asset != nullptr)
        return winds;
    InitializeTerrainBenchmarkClasses();
    winds.asset = &Make<SpeedTreeWindAsset>(kClassID_SpeedTreeWindAsset);
    winds.asset->AwakeFromLoad(0);
    GameObject& go = NewObject();
    winds.zone = &Make<WindZone>(kClassID_WindZone);
    GameObject::AddComponentInternal(go, *winds.zone);
    winds.zone->SetMode(WindZone::kSpherical);
    winds.zone->SetWindMain(2.0f);
    winds.zone->SetRadius(100.0f);
    go.Activate();
    winds.zone->AwakeFromLoad(0);
    // Lays the trees out in a 10 x 10 grid, 5 apart, from -20 to 25 on x and z. Tree 37 lands at x
    // = 7 * 5 - 20 = 15 and z = 3 * 5 - 20 = -5. The farthest centre is about 35 from the origin,
    // well inside a radius of 100.
    for (int i = 0; i < kWinds; ++i)
        winds.bounds.push_back(AABB(Vector3f((float)(i % 10) * 5.0f - 20.0f, 0, (float)(i / 10) * 5.0f - 20.0f), Vector3f(1, 3, 1)));
    winds.locals.assign(kWinds, nullptr);
    return winds;
}

void BM_SpeedTreeLocalWinds100(benchmark::State& state)
{
    LocalWinds& winds = TheLocalWinds();
    SpeedTreeWindManager& manager = *SpeedTreeWindManager::GetInstance();
    double time = 0.0;
    // One request per tree before the timing starts, so that work done only on a first request
    // stays out of the figure.
    for (int i = 0; i < kWinds; ++i)
        manager.GetWind(winds.bounds[(size_t)i], winds.locals[(size_t)i], *winds.asset);
    for (auto _ : state)
    {
        // Time is kept in double and runs on across iterations, so each step sees a clock one
        // sixtieth of a second later; it is narrowed to float only for the call.
        time += 1.0 / 60.0;
        // Each tree drawn asks for its wind; the frame's step advances the winds asked for.
        for (int i = 0; i < kWinds; ++i)
            benchmark::DoNotOptimize(manager.GetWind(winds.bounds[(size_t)i], winds.locals[(size_t)i], *winds.asset));
        manager.Update((float)time);
    }
    state.counters["local winds"] = (double)manager.GetLocalWinds().size();
}
BENCHMARK(BM_SpeedTreeLocalWinds100)->Unit(benchmark::kMicrosecond);

// The same winds held in a plain array: each frame the zone's force at the tree, the new direction
// and strength, and the step.
void BM_PlainWindSteps100(benchmark::State& state)
{
    LocalWinds& winds = TheLocalWinds();
    std::vector<SpeedTreeWind> plain((size_t)kWinds);
    for (SpeedTreeWind& w : plain)
    {
        // Each wind takes the asset's settings and one step at time 0 before the timing, so the
        // measured steps start from winds that are already set up.
        w.CopySettingsFrom(&winds.asset->GetWind());
        w.Advance(true, 0.0);
    }
    double time = 0.0;
    for (auto _ : state)
    {
        time += 1.0 / 60.0;
        for (int i = 0; i < kWinds; ++i)
        {
            Vector4f v;
            Vector3f force(0, 0, 0);
            // Outside the zone the force stays zero. Inside, v holds a direction in xyz and a
            // strength in w, which are multiplied together and split again below: (0, 0, 1) with 2
            // becomes (0, 0, 2), of length 2.
            if (winds.zone->ComputeWindVector(winds.bounds[(size_t)i], v))
                force = Vector3f(v.x, v.y, v.z) * v.w;
            const float length = Magnitude(force);
            SpeedTreeWind& w = plain[(size_t)i];
            // Below the threshold there is no usable direction and the division would blow up, so
            // the wind keeps the direction it was heading for and only its strength goes to 0.
            w.SetDirectionAndStrength(length > 1e-6f ? Vector4f(force / length, length) : Vector4f(w.GetDirectionTarget(), 0.0f));
            w.Advance(true, (float)time);
        }
        benchmark::DoNotOptimize(plain.data());
    }
}
BENCHMARK(BM_PlainWindSteps100)->Unit(benchmark::kMicrosecond);

// ---- detail patch ------------------------------------------------------------------------------

const int kSamples = 64;
// Out of 64 * 64 = 4096 cells. The quads need 4000 * 4 * 6 = 96000 indices, and 64000 vertices
// still fit 16-bit indices.
const int kFilledCells = 4000; // 4 grass quads each: 64000 vertices

struct DetailPatchSetup
{
    TerrainData* data = nullptr;
    Mesh* mesh = nullptr;
    // Computed once from the filled patch and passed to GenerateMesh, so they must be computed
    // again if the layer, render mode or density changes.
    int vertices = 0, indices = 0;
};

// Builds terrain, grass prototype, layer and target mesh once, in that order: the layer needs its
// prototype, and the vertex count needs the filled layer.
DetailPatchSetup& ThePatch()
{
    static DetailPatchSetup setup;
    if (setup.data != nullptr)
        return setup;
    InitializeTerrainBenchmarkClasses();
    setup.data = &Make<TerrainData>(kClassID_TerrainData);
    Heightmap& map = setup.data->GetHeightmap();
    map.SetResolution(129);
    map.SetSize(Vector3f(200, 30, 200));
    std::vector<float> heights(129 * 129);
    // Row by row along z. The heights stay between 0.2 and 0.8, which on a 30 high terrain is 6 to
    // 24 units, so the height and normal lookups work on real slopes.
    for (int z = 0; z < 129; ++z)
        for (int x = 0; x < 129; ++x)
            heights[(size_t)z * 129 + x] = 0.5f + 0.3f * std::sin((float)x * 0.1f) * std::cos((float)z * 0.07f);
    map.SetHeights(0, 0, 129, 129, heights.data(), false);
    DetailDatabase& details = setup.data->GetDetailDatabase();
    // Filled in place: the list moves its elements as raw bytes.
    details.GetPrototypes().resize(1);
    // Points into the list's storage, so no prototype may be added while it is in use.
    DetailPrototype& grass = details.GetPrototypes()[0];
    grass.renderMode = kDetailMeshGrass;
    // An upright quad, one unit wide and high, with its foot at y = 0, so scaling makes it grow up
    // from the ground. The vertex, normal, uv and colour lists run in parallel, four entries each.
    grass.vertices = {Vector3f(-0.5f, 0, 0), Vector3f(-0.5f, 1, 0), Vector3f(0.5f, 1, 0), Vector3f(0.5f, 0, 0)};
    grass.normals = {Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1)};
    grass.uvs = {Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0)};
    grass.colors = {ColorRGBA32(40, 40, 40, 0), ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255), ColorRGBA32(40, 40, 40, 0)};
    grass.triangles = {0, 1, 2, 0, 2, 3};
    details.SetDetailResolution(1, kSamples);
    std::vector<int> counts((size_t)kSamples * kSamples, 0);
    // Fills from the first row on: 62 whole rows of 64 make 3968 cells, and the remaining 32 lie
    // in the next row. The other cells stay at 0.
    for (int i = 0; i < kFilledCells; ++i)
        counts[(size_t)i] = 4;
    details.SetLayer(0, 0, kSamples, kSamples, 0, counts.data());
    // Uses the same render mode and density as the benchmark's GenerateMesh call, since the counts
    // hold only for that pair.
    details.ComputeVertexAndTriangleCount(details.GetPatches()[0], kDetailMeshGrass, 1.0f, &setup.vertices, &setup.indices);
    setup.mesh = &Make<Mesh>(kClassID_Mesh);
    setup.mesh->Reset();
    setup.mesh->AwakeFromLoad(4);
    return setup;
}

// Generates into the same mesh on each pass, so the figure covers refilling an existing mesh
// rather than creating one.
void BM_DetailGenerateMesh64000(benchmark::State& state)
{
    DetailPatchSetup& setup = ThePatch();
    DetailDatabase& details = setup.data->GetDetailDatabase();
    const Vector3f size = setup.data->GetHeightmap().GetSize();
    for (auto _ : state)
    {
        details.GenerateMesh(*setup.mesh, 0, 0, size, kDetailMeshGrass, 1.0f, setup.vertices, setup.indices);
        benchmark::DoNotOptimize(setup.mesh->GetVertexCount());
    }
    state.counters["vertices"] = (double)setup.mesh->GetVertexCount();
}
BENCHMARK(BM_DetailGenerateMesh64000)->Unit(benchmark::kMillisecond);

// The same placements (cell seeds, dither, height, normal, noise tint and turn) written into plain
// arrays.
void BM_PlainDetailPlacements64000(benchmark::State& state)
{
    DetailPatchSetup& setup = ThePatch();
    DetailDatabase& details = setup.data->GetDetailDatabase();
    const Heightmap& map = setup.data->GetHeightmap();
    const Vector3f size = map.GetSize();
    const DetailPrototype& proto = details.GetPrototypes()[0];
    const DetailPatch& patch = details.GetPatches()[0];
    // Room for 65000 vertices, a multiple of 4, makes 16250 quads and 97500 indices. The arrays
    // are allocated before the timing and overwritten on each pass.
    std::vector<Vector3f> positions(65000), normals(65000);
    std::vector<Vector2f> uv0(65000), uv1(65000);
    std::vector<ColorRGBA32> colors(65000);
    std::vector<uint16_t> indices(65000 / 4 * 6);
    Rand random;
    const float cell = 1.0f / (float)kSamples;
    for (auto _ : state)
    {
        size_t v = 0, i = 0;
        for (int y = 0; y < kSamples; ++y)
            for (int x = 0; x < kSamples; ++x)
            {
                const int c = patch.numberOfObjects[(size_t)y * kSamples + x];
                if (c == 0)
                    continue;
                // Seeding by cell number, for example 2 * 64 + 3 = 131 for x = 3, y = 2, makes a
                // cell's plants independent of the cells before it and the same on each pass.
                random.SetSeed((uint32_t)(y * kSamples + x));
                // The dither is added before the cut to a whole number, so it can only raise a
                // fractional count. Here c is whole, and a threshold below 1 leaves 4 at 4.
                const int n = (int)(DetailDatabase::DitherThreshold(x, y) + (float)c);
                // Stops before a quad that would not fit completely, so no quad is written in
                // part.
                for (int j = 0; j < n && v + 4 <= positions.size(); ++j)
                {
                    // Each plant draws three random numbers in a fixed order: x, y, then the turn.
                    // Another order would move the plants. For x = 10 the first falls between
                    // 10/64 and 11/64, or 31.25 to 34.375 on a 200 wide terrain.
                    const float nx = (float)x * cell + random.GetFloat() * cell, ny = (float)y * cell + random.GetFloat() * cell;
                    const Vector3f at(nx * size.x, map.GetInterpolatedHeight(nx, ny), ny * size.z);
                    // Shifts and scales the noise to roughly 0 to 1: -0.69 gives 0, 0 gives about
                    // 0.47 and 0.793 gives 1. The same t later picks both tint and size, so
                    // healthier plants are also nearer to the maximum size.
                    const float t = (PerlinNoise::Noise(at.x * proto.noiseSpread, at.z * proto.noiseSpread) + 0.69f) / 1.483f;
                    const float dry = 1.0f - t;
                    const ColorRGBA32 tint(NormalizedToByte(proto.healthyColor.r * t + proto.dryColor.r * dry),
                                           NormalizedToByte(proto.healthyColor.g * t + proto.dryColor.g * dry),
                                           NormalizedToByte(proto.healthyColor.b * t + proto.dryColor.b * dry),
                                           NormalizedToByte(proto.healthyColor.a * t + proto.dryColor.a * dry));
                    const Vector3f up = map.GetInterpolatedNormal(nx, ny);
                    const float a = random.GetFloat() * 3.14159265f;
                    // The angle a covers half a turn and is doubled here, so the plants face all
                    // round.
                    const float cs = std::cos(2.0f * a), sn = std::sin(2.0f * a);
                    const float sw = dry * proto.minWidth + t * proto.maxWidth, sh = dry * proto.minHeight + t * proto.maxHeight;
                    for (size_t q = 0; q < 4; ++q)
                    {
                        const Vector3f& p = proto.vertices[q];
                        const float px = p.x * sw, pz = p.z * sw;
                        // Scales the corner, turns it about the vertical axis and moves it to the
                        // plant's spot; the height is not affected by the turn. At a quarter turn
                        // cs is 0 and sn is 1, so a corner at px = 0.5, pz = 0 ends up at z - 0.5.
                        positions[v + q] = Vector3f(at.x + px * cs + pz * sn, at.y + p.y * sh, at.z - px * sn + pz * cs);
                        // The ground's normal is used for the four corners, so the grass is lit
                        // like the terrain under it; the prototype's own normals are not read.
                        normals[v + q] = up;
                        uv0[v + q] = proto.uvs[q];
                        uv1[v + q] = Vector2f(nx, ny);
                        const ColorRGBA32& pc = proto.colors[q];
                        // Multiplies two bytes without a division. Adding 1 to the tint lets full
                        // tint keep the colour: 255 * 256 >> 8 is 255. With 40 and a tint of 127
                        // the result is 40 * 128 >> 8 = 20.
                        colors[v + q] = ColorRGBA32((uint8_t)((pc.r * (tint.r + 1)) >> 8), (uint8_t)((pc.g * (tint.g + 1)) >> 8),
                                                    (uint8_t)((pc.b * (tint.b + 1)) >> 8), (uint8_t)((pc.a * (tint.a + 1)) >> 8));
                    }
                    for (size_t q = 0; q < 6; ++q)
                        indices[i + q] = (uint16_t)(proto.triangles[q] + v);
                    // Both cursors move together, four vertices to six indices, so the vertex
                    // check in the loop condition also keeps the indices within their array. The
                    // second quad, at v = 4, gets indices 4, 5, 6, 4, 6, 7.
                    v += 4;
                    i += 6;
                }
            }
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(colors.data());
        // Set inside the loop because v lives only for one pass; the last pass's value is the one
        // reported.
        state.counters["vertices"] = (double)v;
    }
}
BENCHMARK(BM_PlainDetailPlacements64000)->Unit(benchmark::kMillisecond);
} // namespace TreeBenchmarks

// The tree renderer's frame over 10,000 and 50,000 legacy trees spread over a 2 km terrain (whole
// trees near the camera, their renderers handed to the culling, cached billboard cells farther out up
// to the tree distance), beside a plain
// loop taking every tree's x-z distance and testing the near ones' boxes against the frustum.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Camera/Renderers/IntermediateRenderer.h"
#include "Runtime/Foundation/Math/Intersection.h"
#include "Runtime/Foundation/Math/Plane.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "TerrainBenchmarkClasses.h"

namespace TreeFramePassBenchmarks
{
const float kSide = 2000.0f;
const float kTreeDistance = 2000.0f, kBillboardDistance = 50.0f, kCrossFade = 5.0f;

// A linear congruential generator whose unsigned product wraps at 32 bits. The low 8 bits are
// dropped because they repeat after short periods in such a generator, which leaves a 24-bit
// result. The caller's seed is advanced in place.
uint32_t Next(uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

template<class T>
T* Make(int classID)
{
    return static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
}

// One prototype (a box tree with one material), trees at random spots, a camera at the middle of
// the near edge looking in; the billboard shader is known, so billboards are queued too.
struct Forest
{
    // Only the tree renderer is owned by the struct; data and camera are engine objects that are
    // left alive.
    TerrainData* data = nullptr;
    Camera* camera = nullptr;
    std::unique_ptr<TreeRenderer> renderer;
};

// Keeps one forest per tree count, so both benchmarks measure the same trees and each size is
// built once. The vector holds pointers to the forests, so a returned reference stays valid when
// another size is added and the vector grows.
Forest& MakeForest(int count)
{
    static std::vector<std::unique_ptr<Forest> > forests;
    static std::vector<int> counts;
    for (size_t i = 0; i < counts.size(); ++i)
        if (counts[i] == count)
            return *forests[i];
    InitializeTerrainBenchmarkClasses();
    ShaderPassContextInitialize();
    if (!IsBatchDeleteRunning())
        InitializeBatchDelete();
    // The imposter texture is made as a device with render textures makes it.
    GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatARGB32] = true;
    // Only the first forest finds no mapper; later ones reuse it along with the billboard shader
    // registered under this name.
    if (GetScriptMapperPtr() == nullptr)
    {
        ScriptMapper* mapper = Make<ScriptMapper>(kClassID_ScriptMapper);
        SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
        Shader* shader = Make<Shader>(kClassID_Shader);
        mapper->AddBuiltinShader(core::string("Hidden/TerrainEngine/BillboardTree"), PPtr<Shader>(shader));
    }
    std::unique_ptr<Forest> forest(new Forest);
    Mesh* mesh = Make<Mesh>(kClassID_Mesh);
    const Vector3f positions[4] = {Vector3f(-0.5f, 0, 0), Vector3f(0.5f, 0, 0), Vector3f(0.5f, 4, 0), Vector3f(-0.5f, 4, 0)};
    mesh->SetVertices(positions, 4);
    const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles);
    GameObject* prefab = Make<GameObject>(kClassID_GameObject);
    prefab->Reset();
    Transform* t = Make<Transform>(kClassID_Transform);
    GameObject::AddComponentInternal(*prefab, *t);
    t->Reset();
    t->AwakeFromLoad(1);
    MeshRenderer* r = Make<MeshRenderer>(kClassID_MeshRenderer);
    GameObject::AddComponentInternal(*prefab, *r);
    r->Reset();
    Material* material = Make<Material>(kClassID_Material);
    material->Reset();
    r->SetMaterialCount(1);
    r->SetMaterial(PPtr<Material>(material), 0);
    MeshFilter* f = Make<MeshFilter>(kClassID_MeshFilter);
    GameObject::AddComponentInternal(*prefab, *f);
    f->SetSharedMesh(PPtr<Mesh>(mesh));

    forest->data = Make<TerrainData>(kClassID_TerrainData);
    forest->data->GetHeightmap().SetResolution(33);
    forest->data->GetHeightmap().SetSize(Vector3f(kSide, 10.0f, kSide));
    TreeDatabase& trees = forest->data->GetTreeDatabase();
    dynamic_array<TreePrototype> prototypes(kMemTempAlloc);
    TreePrototype p;
    p.prefab = PPtr<GameObject>(prefab);
    prototypes.push_back(p);
    trees.SetTreePrototypes(prototypes);
    // The seed starts over for each forest, so the first 10000 trees of the larger one stand where
    // those of the smaller one do.
    uint32_t seed = 7u;
    for (int i = 0; i < count; ++i)
    {
        TreeInstance tree;
        // Fractions from 0 to 0.9999 in steps of 0.0001, which is 0.2 units on a 2000 wide
        // terrain.
        tree.position = Vector3f((float)(Next(seed) % 10000u) / 10000.0f, 0.0f, (float)(Next(seed) % 10000u) / 10000.0f);
        trees.GetInstances().push_back(tree);
    }
    forest->renderer.reset(new TreeRenderer(trees, Vector3f(0, 0, 0)));

    GameObject* go = Make<GameObject>(kClassID_GameObject);
    go->Reset();
    Transform* ct = Make<Transform>(kClassID_Transform);
    GameObject::AddComponentInternal(*go, *ct);
    ct->Reset();
    ct->AwakeFromLoad(1);
    ct->SetPosition(Vector3f(kSide * 0.5f, 2.0f, 0.0f));
    forest->camera = Make<Camera>(kClassID_Camera);
    GameObject::AddComponentInternal(*go, *forest->camera);
    forest->camera->Reset();
    // The far plane sits at the tree distance, so the frustum reaches as far as the trees are
    // drawn.
    forest->camera->SetFar(kTreeDistance);
    // The transform was moved before the camera was attached to it, so the camera is told of the
    // change by hand.
    forest->camera->TransformChanged();
    forests.push_back(std::move(forest));
    counts.push_back(count);
    return *forests.back();
}

void BM_TreeFramePass(benchmark::State& state)
{
    Forest& forest = MakeForest((int)state.range(0));
    // The first frame builds the cells' meshes; the measured ones find them cached.
    forest.renderer->Render(forest.camera, kTreeDistance, kBillboardDistance, kCrossFade, 0);
    // Drops what the warm-up frame left on the camera, so that the timed frames do not start with
    // it.
    forest.camera->ClearIntermediateRenderers();
    size_t whole = 0, cells = 0;
    // The whole trees' renderers are handed to the culling as a frame does.
    dynamic_array<SceneNode, alignof(void*)> nodes(kMemTempAlloc);
    dynamic_array<AABB> bounds(kMemTempAlloc);
    for (auto _ : state)
    {
        forest.renderer->Render(forest.camera, kTreeDistance, kBillboardDistance, kCrossFade, 0);
        // Emptied before collecting, so the number of nodes read below belongs to this frame
        // alone.
        nodes.clear();
        bounds.clear();
        forest.renderer->CollectTreeRenderers(nodes, bounds);
        whole = nodes.size();
        cells = forest.renderer->GetBillboardNodes().size();
        forest.camera->ClearIntermediateRenderers();
    }
    // A run in which no billboard cell was drawn would look fast for the wrong reason, so it is
    // reported as an error.
    if (cells == 0)
        state.SkipWithError("no billboard cell drawn");
    state.counters["whole"] = (double)whole;
    state.counters["cells"] = (double)cells;
}
BENCHMARK(BM_TreeFramePass)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// Every tree's world position and squared x-z distance; those within the tree distance have their
// box tested against the camera's frustum.
void BM_PlainTreeDistanceAndFrustum(benchmark::State& state)
{
    Forest& forest = MakeForest((int)state.range(0));
    const dynamic_array<TreeInstance>& trees = forest.data->GetTreeDatabase().GetInstances();
    // The prototype's box is only moved to each tree's position; the tree's own scale and rotation
    // are left out of this test.
    const AABB box = forest.data->GetTreeDatabase().GetRuntimePrototypes()[0].bounds;
    const Vector3f size = forest.data->GetHeightmap().GetSize();
    const Vector3f camera = forest.camera->GetPosition();
    Plane planes[6];
    // The camera does not move, so the six planes are taken once, outside the timing.
    ExtractProjectionPlanes(forest.camera->GetWorldToClipMatrix(), planes);
    const float treeSqr = kTreeDistance * kTreeDistance;
    size_t visible = 0;
    for (auto _ : state)
    {
        visible = 0;
        for (const TreeInstance& tree : trees)
        {
            const Vector3f w = Scale(tree.position, size);
            const float d = (w.x - camera.x) * (w.x - camera.x) + (w.z - camera.z) * (w.z - camera.z);
            // Squared distances avoid a root, and the cheap test comes first to spare the box
            // test. A tree at x = 200, z = 1900 seen from x = 1000, z = 0 gives 640000 + 3610000 =
            // 4250000, over the limit of 4000000, and is dropped without one.
            if (d < treeSqr && IntersectAABBFrustumFull(AABB(box.m_Center + w, box.m_Extent), planes))
                ++visible;
        }
        benchmark::DoNotOptimize(visible);
    }
    state.counters["visible"] = (double)visible;
}
BENCHMARK(BM_PlainTreeDistanceAndFrustum)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
} // namespace TreeFramePassBenchmarks
