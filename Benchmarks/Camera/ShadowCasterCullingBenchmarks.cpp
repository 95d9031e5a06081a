// Caster culling of 100,000 renderers for one directional light (the light step's entry, its
// caster volume and the per-node caster test) beside a plain loop running the same plane tests and
// keeping the same indices.
#include <benchmark/benchmark.h>

#include <new>
#include <vector>

#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/ShadowCasterCulling.h"
#include "Runtime/Camera/Culling/ShadowCullData.h"
#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/Foundation/Math/Intersection.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Lighting/Base/SharedLightData.h"

namespace
{
const int kCasterCount = 100000;

// Stub renderer whose only relevant state is the cast flag, set on so that the cast test in the
// plain loop below accepts it.
class BenchRenderer : public BaseRenderer
{
public:
    BenchRenderer() : BaseRenderer(kRendererTypeMesh) { m_RendererData.castShadows = kShadowCastingOn; }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
    void UpdateTransformInfo() override {}
};

struct CasterScene
{
    // One renderer stands in for all nodes, so every node points at the same object and the boxes
    // alone tell the casters apart.
    BenchRenderer renderer;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    ShadowCullData data;
    SharedLightData* light;

    CasterScene() : nodes(kCasterCount), bounds(kCasterCount)
    {
        // A 100 x 1000 grid of unit boxes in front of and around a camera at the origin looking along -z.
        for (int i = 0; i < kCasterCount; ++i)
        {
            nodes[i].renderer = &renderer;
            // Layers cycle through 0 to 3, and both culling masks below have every bit set, so all
            // four layers are included.
            nodes[i].layer = i % 4;
            // The column gives x from -50 to 49 and the row gives z from 20 down to about -179.8.
            // For i = 250, column 50 and row 2 put the centre at x = 0, z = 19.6. Rows lie 0.2
            // apart, so the unit boxes overlap along z.
            bounds[i] = AABB(Vector3f((float)(i % 100) - 50.0f, 0.0f, -(float)(i / 100) * 0.2f + 20.0f), Vector3f(0.5f, 0.5f, 0.5f));
        }
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 200.0f);
        // The camera sits at the origin with no rotation, so the projection alone serves as the
        // world-to-clip matrix.
        data.worldToClip = data.shadowWorldToClip = data.cullingMatrix = projection;
        InvertMatrix4x4_Full(projection.GetPtr(), data.shadowClipToWorld.GetPtr());
        ExtractProjectionPlanes(projection, data.shadowFrustumPlanes);
        // Normalising first makes each plane's distance a length in world units, which the 80
        // written below relies on.
        for (Plane& p : data.shadowFrustumPlanes)
            p.NormalizeRobust();
        // Pulls the far plane in from the camera's 200 to the shadow distance of 80.
        data.shadowFrustumPlanes[5].distance = 80.0f;
        // Copied after the far plane was moved, so the camera planes end at 80 as well.
        for (int i = 0; i < 6; ++i)
            data.cameraFrustumPlanes[i] = data.shadowFrustumPlanes[i];
        data.cullingMask = 0xFFFFFFFFu;
        data.viewDirection = Vector3f(0, 0, -1);
        data.nearClip = data.projectionNear = 0.3f;
        data.farClip = data.projectionFar = 200.0f;
        data.shadowDistance = 80.0f;
        // Shadow distance over far clip: 80 / 200 = 0.4.
        data.shadowFarRatio = 0.4f;
        // Placement new on engine memory, so the light is given up through Release in the
        // destructor and not with delete.
        light = new (OSTRA_MALLOC(kMemTempJobAlloc, sizeof(SharedLightData))) SharedLightData(kMemTempJobAlloc);
        light->m_Type = kLightDirectional;
        light->m_CullingMask = 0xFFFFFFFFu;
        light->m_Shadows.m_Type = 1;
        Matrix4x4f m = Matrix4x4f::identity;
        const float s = 0.70710678f;
        // 0.7071 is the sine and cosine of 45 degrees, so the third axis has unit length and
        // points equally down and along -z.
        m.SetBasis(Vector3f(1, 0, 0), Vector3f(0, s, -s), Vector3f(0, -s, -s));
        light->m_LocalToWorld = m;
    }
    ~CasterScene() { light->Release(); }
};

// Built on the first call and then shared by both benchmarks. Each calls it before its timing
// loop, so building the scene is not measured.
CasterScene& Scene()
{
    static CasterScene scene;
    return scene;
}
} // namespace

static void BM_CullDirectionalShadowCasters(benchmark::State& state)
{
    CasterScene& scene = Scene();
    for (auto _ : state)
    {
        // Fresh results for each iteration keep lights and visible lists from piling up; creating
        // and destroying them is part of the measured time.
        CullResults results;
        // The results get their own copy of the cull data, so the shared scene's copy is not
        // handed over.
        results.shadowCullData = new (OSTRA_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowCullData), 16)) ShadowCullData(scene.data);
        SceneCullingParameters& params = results.sceneCullParameters;
        params.renderers[kDynamicRenderers] = RendererCullData(scene.bounds.data(), scene.nodes.data(), kCasterCount);
        params.renderPath = 1;
        params.cullingMask = 0xFFFFFFFFu;
        ActiveLight active;
        active.lightData = scene.light;
        active.isOnScreen = true;
        active.withinShadowRange = true;
        // Takes a reference for the entry stored in the results, apart from the scene's own
        // reference that ~CasterScene drops.
        scene.light->AddRef();
        results.activeLights.lights.push_back(active);
        // Must agree with the single light pushed above.
        results.activeLights.numDirLights = 1;
        // Has to run before the culling call, which takes the returned value to find the shadowed
        // light. With one light, its output is then read from entry 0.
        const int shadowed = AddShadowedLights(results, 0, 1);
        CullDirectionalShadowCasters(shadowed, params, results);
        benchmark::DoNotOptimize(results.shadowedLights[0].cullingOutput.visible[kDynamicRenderers].size);
    }
    state.SetItemsProcessed(state.iterations() * kCasterCount);
}
BENCHMARK(BM_CullDirectionalShadowCasters)->Unit(benchmark::kMicrosecond);

// The same planes and the same kept set, as a plain loop over the boxes.
static void BM_PlainCasterPlaneLoop(benchmark::State& state)
{
    CasterScene& scene = Scene();
    ShadowCasterCull cull;
    // The caster planes are computed once, outside the timing loop, so this benchmark measures
    // only the per-box tests, while the one above also pays for its light setup in every
    // iteration.
    CalculateShadowCasterCull(false, scene.data.shadowFrustumPlanes, scene.data.shadowClipToWorld, Vector3f(0, 0, 0), 1.0f,
                              scene.data.shadowFarRatio, kLightDirectional, scene.light->GetWorldDirection(), cull, nullptr);
    // Sized for the case that every caster is kept, so the unchecked write at count stays in
    // range.
    std::vector<int> kept(kCasterCount);
    for (auto _ : state)
    {
        int count = 0;
        // The flag is tested first, so a renderer that casts no shadow skips the plane test.
        for (int i = 0; i < kCasterCount; ++i)
            if (scene.nodes[i].renderer->GetRendererData().castShadows != 0 &&
                IntersectAABBPlaneBounds(scene.bounds[i], cull.planes, cull.planeCount))
                kept[count++] = i;
        benchmark::DoNotOptimize(kept.data());
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * kCasterCount);
}
BENCHMARK(BM_PlainCasterPlaneLoop)->Unit(benchmark::kMicrosecond);
