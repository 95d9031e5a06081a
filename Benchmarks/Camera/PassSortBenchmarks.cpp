// The forward loop's two pass sorts on lists shaped like the frames': 1,000 transparent passes of one
// material at scattered distances (the sprite frame) and 10,000 opaque ones of one material and one
// mesh (the mesh renderer frame), each list in object order as the loop builds it. Beside each, the
// comparator's order by std::stable_sort on the same list.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"

namespace
{
struct PassSortScene
{
    std::vector<RenderObjectData> objects;
    std::vector<RenderObjectSortKeys> keys;
    std::vector<RenderPassData> passes;
};

PassSortScene MakePassSortScene(int objectCount, bool opaque)
{
    PassSortScene scene;
    scene.objects.resize((size_t)objectCount);
    scene.keys.resize((size_t)objectCount);
    std::mt19937 random(opaque ? 17 : 71);
    for (int i = 0; i < objectCount; ++i)
    {
        RenderObjectData& o = scene.objects[(size_t)i];
        std::memset(&o, 0, sizeof(o));
        o.queue = (int16_t)(opaque ? 2000 : 3000);
        // Distances along the view, a few to a few hundred units, as a field of renderers gives.
        o.sortDistance = (opaque ? -1.0f : 1.0f) * (4.0f + (float)(random() % 100000) * 0.004f);
        o.materialInstanceID = 5;
        o.geometryKey = 9;
        RenderObjectSortKeys& k = scene.keys[(size_t)i];
        std::memset(&k, 0, sizeof(k));
        k.lightmapKey = 0xFFFFFFFFu;
        k.shaderID = 11;
        const RenderPassData pass = {nullptr, i, 0u | (uint32_t)kPassInfoFirstPass};
        scene.passes.push_back(pass);
    }
    return scene;
}

// Arg 1: the loop's sort; arg 0: std::stable_sort with the comparator.
void SortPasses(benchmark::State& state, int objectCount, bool opaque)
{
    const PassSortScene scene = MakePassSortScene(objectCount, opaque);
    const bool engine = state.range(0) != 0;
    dynamic_array<RenderPassData> passes(kMemTempJobAlloc);
    for (auto _ : state)
    {
        passes.assign(scene.passes.data(), scene.passes.data() + scene.passes.size());
        if (!engine)
        {
            if (opaque)
                std::stable_sort(passes.begin(), passes.end(),
                                 RenderObjectSorter<true>{scene.objects.data(), scene.keys.data(), true});
            else
                std::stable_sort(passes.begin(), passes.end(),
                                 RenderObjectSorter<false>{scene.objects.data(), scene.keys.data(), false});
        }
        else if (opaque)
            SortOpaquePasses(passes, scene.objects.data(), scene.keys.data(), true);
        else if (!SortTransparentPassesByPackedKeys(passes, scene.objects.data(), scene.keys.data()))
            state.SkipWithError("the packed transparent sort declined");
        benchmark::DoNotOptimize(passes.data());
    }
    state.SetItemsProcessed((int64_t)state.iterations() * objectCount);
    state.SetLabel(engine ? "the loop's sort" : "std::stable_sort, comparator");
}

void BM_SortTransparentPasses1000(benchmark::State& state)
{
    SortPasses(state, 1000, false);
}
BENCHMARK(BM_SortTransparentPasses1000)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_SortOpaquePasses10k(benchmark::State& state)
{
    SortPasses(state, 10000, true);
}
BENCHMARK(BM_SortOpaquePasses10k)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
} // namespace
