// The tree renderer's frame over 10,000 and 50,000 legacy trees spread over a 2 km terrain (whole
// trees near the camera, cached billboard cells farther out up to the tree distance), beside a plain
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
    TerrainData* data = nullptr;
    Camera* camera = nullptr;
    std::unique_ptr<TreeRenderer> renderer;
};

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
    uint32_t seed = 7u;
    for (int i = 0; i < count; ++i)
    {
        TreeInstance tree;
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
    forest->camera->SetFar(kTreeDistance);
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
    forest.camera->ClearIntermediateRenderers();
    size_t whole = 0, cells = 0;
    for (auto _ : state)
    {
        forest.renderer->Render(forest.camera, kTreeDistance, kBillboardDistance, kCrossFade, 0);
        whole = forest.renderer->GetFullTrees().size();
        cells = forest.renderer->GetBillboardNodes().size();
        forest.camera->ClearIntermediateRenderers();
    }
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
    const AABB box = forest.data->GetTreeDatabase().GetRuntimePrototypes()[0].bounds;
    const Vector3f size = forest.data->GetHeightmap().GetSize();
    const Vector3f camera = forest.camera->GetPosition();
    Plane planes[6];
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
            if (d < treeSqr && IntersectAABBFrustumFull(AABB(box.m_Center + w, box.m_Extent), planes))
                ++visible;
        }
        benchmark::DoNotOptimize(visible);
    }
    state.counters["visible"] = (double)visible;
}
BENCHMARK(BM_PlainTreeDistanceAndFrustum)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
} // namespace TreeFramePassBenchmarks
