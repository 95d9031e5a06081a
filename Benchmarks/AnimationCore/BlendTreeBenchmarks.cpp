// Blend trees: a freeform directional tree evaluated with its neighbour lists beside the same
// weights against every other child, and the freeform precomputation beside the 101 x 101
// neighbour-mode weight calls it makes.
#include <benchmark/benchmark.h>

#include <math.h>

#include <algorithm>
#include <vector>

#include "Runtime/Animation/Core/BlendTree.h"
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Animation/Core/ValueArray.h"

using namespace trelim;
using namespace trelim::animation;

namespace
{
// Children on two rings and the centre, as a locomotion tree places them.
std::vector<Vector2f> Positions(int count)
{
    std::vector<Vector2f> positions = {{0, 0}};
    for (int i = 1; i < count; ++i)
    {
        const float angle = 6.2831853f * (float)i / (float)(count - 1);
        const float radius = (i & 1) ? 1.0f : 2.5f;
        positions.push_back(Vector2f(radius * cosf(angle), radius * sinf(angle)));
    }
    return positions;
}

struct Tree
{
    memory::ChainedAllocator allocator{1 << 16};
    BlendTreeConstant* tree = nullptr;
    Blend2dDataConstant* data = nullptr;
    ValueArrayConstant* layout = nullptr;
    ValueArray* values = nullptr;
    BlendTreeInput input;
    BlendTreeOutput* output = nullptr;
    BlendTreeWorkspace* workspace = nullptr;

    explicit Tree(int count)
    {
        allocator.Reserve(1 << 20);
        const std::vector<Vector2f> positions = Positions(count);
        std::vector<uint32_t> children(count);
        std::vector<BlendTreeNodeConstant*> nodes(count + 1);
        for (int i = 0; i < count; ++i)
        {
            children[i] = (uint32_t)i + 1;
            nodes[i + 1] = CreateBlendTreeNodeConstant((uint32_t)i, 1.0f, false, 0.0f, allocator);
        }
        nodes[0] = CreateBlendTreeNodeConstant(1, 2, kBlendFreeformDirectional2d, (uint32_t)count, children.data(), positions.data(), allocator);
        data = nodes[0]->m_Blend2dData.Get();
        tree = CreateBlendTreeConstant(nodes.data(), (uint32_t)nodes.size(), allocator);
        const uint32_t types[] = {kValueFloat, kValueFloat};
        layout = CreateValueArrayConstant(types, 2, allocator);
        layout->m_ValueArray[0].m_ID = 1;
        layout->m_ValueArray[1].m_ID = 2;
        values = CreateValueArray(layout, allocator);
        input.valuesConstant = layout;
        input.values = values;
        output = CreateBlendTreeOutput(tree->m_NodeCount, allocator);
        workspace = CreateBlendTreeWorkspace(tree->m_NodeCount, allocator);
    }
};

const Vector2f kBlendPositions[] = {{0.3f, 0.2f}, {-1.2f, 0.7f}, {1.9f, -1.4f}, {0.0f, 2.2f}};

void BM_EvaluateFreeformTree(benchmark::State& state)
{
    Tree t((int)state.range(0));
    size_t k = 0;
    for (auto _ : state)
    {
        const Vector2f& b = kBlendPositions[k++ & 3];
        t.values->m_FloatValues[0] = b.x;
        t.values->m_FloatValues[1] = b.y;
        EvaluateBlendTree(*t.tree, t.input, *t.output, *t.workspace, nullptr);
        benchmark::DoNotOptimize(t.output->outputs[0].blendValue);
    }
}

// The same weights against every other child, as without neighbour lists.
void BM_FreeformWeightsOverAllPairs(benchmark::State& state)
{
    Tree t((int)state.range(0));
    const uint32_t n = t.data->m_ChildCount;
    std::vector<float> weights(n);
    std::vector<Vector2f> vectors(n);
    std::vector<int> neighbors(n);
    size_t k = 0;
    for (auto _ : state)
    {
        const Vector2f& b = kBlendPositions[k++ & 3];
        const float length = sqrtf(b.x * b.x + b.y * b.y);
        for (uint32_t i = 0; i < n; ++i)
        {
            const Vector2f& p = t.data->m_ChildPositionArray[i];
            float angle = p.x == 0.0f && p.y == 0.0f ? 0.0f : Angle(p, b);
            if (p.x * b.y - p.y * b.x < 0.0f)
                angle = -angle;
            vectors[i] = Vector2f(angle, length - sqrtf(p.x * p.x + p.y * p.y));
        }
        float sum = 0.0f;
        for (uint32_t i = 0; i < n; ++i)
        {
            float h = 1.0f - fabsf(vectors[i].x) * 0.31830987f;
            for (uint32_t j = 0; j < n; ++j)
                if (j != i)
                    h = fminf(h, GetWeightFreeformDirectional(*t.data, vectors.data(), (int)i, (int)j, b));
            weights[i] = fmaxf(h, 0.0f);
            sum += weights[i];
        }
        for (uint32_t i = 0; i < n; ++i)
            weights[i] /= sum;
        benchmark::DoNotOptimize(weights.data());
    }
}

void BM_PrecomputeFreeform20(benchmark::State& state)
{
    const std::vector<Vector2f> positions = Positions(20);
    for (auto _ : state)
    {
        memory::ChainedAllocator allocator(1 << 16);
        Blend2dDataConstant* data = memory::Construct<Blend2dDataConstant>(allocator);
        data->m_ChildCount = 20;
        Vector2f* copy = memory::ConstructArray<Vector2f>(allocator, 20, Vector2f(0, 0));
        std::copy(positions.begin(), positions.end(), copy);
        data->m_ChildPositionArray = copy;
        PrecomputeFreeform(kBlendFreeformDirectional2d, *data, allocator);
        benchmark::DoNotOptimize(data->m_ChildNeighborListArray.Get());
    }
}

void BM_NeighbourModeCalls20(benchmark::State& state)
{
    Tree t(20);
    std::vector<float> weights(20);
    std::vector<Vector2f> vectors(20);
    std::vector<int> neighbors(20);
    // The samples the precomputation takes: the positions' box widened by half its extent.
    Vector2f low(10000.0f, 10000.0f), high(-10000.0f, -10000.0f);
    for (const Vector2f& p : Positions(20))
    {
        low = Vector2f(fminf(low.x, p.x), fminf(low.y, p.y));
        high = Vector2f(fmaxf(high.x, p.x), fmaxf(high.y, p.y));
    }
    const Vector2f half = (high - low) * 0.5f;
    low -= half;
    high += half;
    for (auto _ : state)
    {
        for (int ix = 0; ix <= 100; ++ix)
            for (int iy = 0; iy <= 100; ++iy)
            {
                const float fx = (float)ix * 0.01f, fy = (float)iy * 0.01f;
                GetWeightsFreeformDirectional(*t.data, weights.data(), neighbors.data(), vectors.data(), high.x * fx + low.x * (1.0f - fx),
                                              high.y * fy + low.y * (1.0f - fy), true);
            }
        benchmark::DoNotOptimize(neighbors.data());
    }
}
BENCHMARK(BM_EvaluateFreeformTree)->Arg(8)->Arg(20);
BENCHMARK(BM_FreeformWeightsOverAllPairs)->Arg(8)->Arg(20);
BENCHMARK(BM_PrecomputeFreeform20);
BENCHMARK(BM_NeighbourModeCalls20);
} // namespace
