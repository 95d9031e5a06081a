// The dynamic list's culling pass for 100,000 renderers (layer, LOD and removal checks, the frustum
// planes, the per-layer distances, the range jobs and their combine) beside a plain loop running the
// same plane tests over a flat array of boxes and keeping the same indices.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/Foundation/Math/Intersection.h"
#include "Runtime/Foundation/Threads/JobQueue.h"

namespace SceneCullBench
{
const int kCullNodeCount = 100000;

class CullBenchRenderer : public BaseRenderer
{
public:
    CullBenchRenderer() : BaseRenderer(kRendererTypeMesh) {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
    void UpdateTransformInfo() override {}
};

struct CullScene
{
    CullBenchRenderer renderer;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    Plane planes[6];

    CullScene() : nodes(kCullNodeCount), bounds(kCullNodeCount)
    {
        // A 100 x 1000 grid of unit boxes around a camera at the origin looking along -z: about 78%
        // of them inside the frustum (the rest behind the camera or beside the view).
        for (int i = 0; i < kCullNodeCount; ++i)
        {
            nodes[i].renderer = &renderer;
            bounds[i] = AABB(Vector3f((float)(i % 100) - 50.0f, 0.0f, -(float)(i / 100) * 0.2f + 20.0f), Vector3f(0.5f, 0.5f, 0.5f));
        }
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 200.0f);
        ExtractProjectionPlanes(projection, planes);
        for (Plane& p : planes)
            p.NormalizeRobust();
    }
};

CullScene& CullBenchScene()
{
    static CullScene scene;
    return scene;
}
} // namespace SceneCullBench

static void BM_CullScene100k(benchmark::State& state)
{
    SceneCullBench::CullScene& scene = SceneCullBench::CullBenchScene();
    int visible = 0;
    for (auto _ : state)
    {
        CullResults results;
        SceneCullingParameters& params = results.sceneCullParameters;
        SetCullingPlanes(params, scene.planes, 6);
        params.cullingMask = 0xFFFFFFFFu;
        params.layerCull = kLayerCullNone;
        params.renderers[kDynamicRenderers] = RendererCullData(scene.bounds.data(), scene.nodes.data(), SceneCullBench::kCullNodeCount);
        results.InitDynamic(params.renderers);
        JobFence none;
        CullDynamicScene(results.cullingFence, none, params, results.sceneCullingOutput);
        SyncFence(results.cullingFence);
        visible = results.sceneCullingOutput.visible[kDynamicRenderers].size;
        benchmark::DoNotOptimize(visible);
    }
    state.counters["visible"] = visible;
    state.SetItemsProcessed(state.iterations() * SceneCullBench::kCullNodeCount);
}
BENCHMARK(BM_CullScene100k)->Unit(benchmark::kMicrosecond);

// The same planes over the same boxes, the kept indices written to a flat array.
static void BM_PlainPlaneTests100k(benchmark::State& state)
{
    SceneCullBench::CullScene& scene = SceneCullBench::CullBenchScene();
    std::vector<int> kept(SceneCullBench::kCullNodeCount);
    int count = 0;
    for (auto _ : state)
    {
        count = 0;
        for (int i = 0; i < SceneCullBench::kCullNodeCount; ++i)
            if (IntersectAABBPlaneBounds(scene.bounds[i], scene.planes, 6))
                kept[count++] = i;
        benchmark::DoNotOptimize(kept.data());
        benchmark::DoNotOptimize(count);
    }
    state.counters["visible"] = count;
    state.SetItemsProcessed(state.iterations() * SceneCullBench::kCullNodeCount);
}
BENCHMARK(BM_PlainPlaneTests100k)->Unit(benchmark::kMicrosecond);
