// The batched sprite draws' geometry work: 300 four-vertex sprites written into one 1200-vertex chunk
// (position, colour, uv; indices rebased) by the geometry jobs' own code, in the five jobs of 64, 64,
// 64, 64 and 44 sprites a batch of 300 gets, tints made device colours on the way; beside a naive loop
// that multiplies every vertex by the full 4x4 matrix and writes the same layout from colours already
// in bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/Sprites/SpriteRenderer.h"
#include "Benchmarks/InterleavedPair.h"

namespace
{
const int kSprites = 300;

struct Batch
{
    Batch()
        : matrices(kSprites), colours(kSprites), tints(kSprites), meshes(kSprites), out((size_t)kSprites * 4 * 24),
          indexOut((size_t)kSprites * 6)
    {
        const SpriteVertex quad[4] = {{{-0.5f, 0.25f, 0}, {0, 1}}, {{0.5f, 0.25f, 0}, {1, 1}}, {{-0.5f, -0.25f, 0}, {0, 0}},
                                      {{0.5f, -0.25f, 0}, {1, 0}}};
        std::memcpy(vertices, quad, sizeof(quad));
        const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
        std::memcpy(indices, idx, sizeof(idx));
        for (int s = 0; s < kSprites; ++s)
        {
            matrices[(size_t)s].SetTranslate(Vector3f(s * 0.01f, s * 0.02f, 1.0f));
            colours[(size_t)s] = ColorRGBA32((uint8_t)s, 255, 128, 255);
            tints[(size_t)s] = ColorRGBAf((float)(uint8_t)s / 255.0f, 1.0f, 128.0f / 255.0f, 1.0f);
        }
        // Every sprite of the batch draws the one mesh block, as renderers of one sprite do.
        mesh = SharedSpriteRenderData::Create();
        mesh->vertices.assign(vertices, vertices + 4);
        mesh->indices.assign(indices, indices + 6);
        for (int s = 0; s < kSprites; ++s)
            meshes[(size_t)s] = mesh;
    }
    ~Batch() { mesh->Release(kMemGeometry); }
    SpriteVertex vertices[4];
    uint16_t indices[6];
    std::vector<Matrix4x4f> matrices;
    std::vector<ColorRGBA32> colours;
    std::vector<ColorRGBAf> tints;
    SharedSpriteRenderData* mesh;
    std::vector<const SharedSpriteRenderData*> meshes;
    std::vector<uint8_t> out;
    std::vector<uint16_t> indexOut;
};

// Position, colour and first texture coordinate: the 24-byte layout.
const uint32_t kChannelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);

// The batch through the jobs' geometry writer, a job's sprites a call.
void WriteEngine(Batch& b)
{
    for (int first = 0; first < kSprites; first += SpriteRenderer::kSpritesPerJob)
    {
        const int count = std::min(kSprites - first, (int)SpriteRenderer::kSpritesPerJob);
        WriteSpriteBatchGeometry(b.out.data() + (size_t)first * 4 * 24, b.indexOut.data() + (size_t)first * 6,
                                 (uint32_t)first * 4, kChannelMask, &b.meshes[(size_t)first], &b.tints[(size_t)first],
                                 &b.matrices[(size_t)first], (uint32_t)count);
    }
    benchmark::DoNotOptimize(b.out.data());
    benchmark::ClobberMemory();
}

// Reference: a full 4x4 product (w divided out) a vertex, then colour and uv, and the rebased indices.
void WriteNaive(Batch& b)
{
    uint8_t* v = b.out.data();
    uint16_t* i = b.indexOut.data();
    for (int s = 0; s < kSprites; ++s)
    {
        const float* m = b.matrices[(size_t)s].GetPtr();
        for (int k = 0; k < 4; ++k)
        {
            const float* p = b.vertices[k].position;
            float r[4];
            for (int row = 0; row < 4; ++row)
                r[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
            const float pos[3] = {r[0] / r[3], r[1] / r[3], r[2] / r[3]};
            std::memcpy(v, pos, 12);
            std::memcpy(v + 12, &b.colours[(size_t)s], 4);
            std::memcpy(v + 16, b.vertices[k].uv, 8);
            v += 24;
        }
        for (int k = 0; k < 6; ++k)
            *i++ = (uint16_t)(b.indices[k] + s * 4);
    }
    benchmark::DoNotOptimize(b.out.data());
    benchmark::ClobberMemory();
}

void BM_SpriteBatch_300Sprites(benchmark::State& state)
{
    Batch b;
    for (auto _ : state)
        WriteEngine(b);
}
BENCHMARK(BM_SpriteBatch_300Sprites)->Unit(benchmark::kMicrosecond);

void BM_SpriteBatch_NaiveReference(benchmark::State& state)
{
    Batch b;
    for (auto _ : state)
        WriteNaive(b);
}
BENCHMARK(BM_SpriteBatch_NaiveReference)->Unit(benchmark::kMicrosecond);

// The two above in alternating batches of one process (see InterleavedPair.h), each side with its own
// buffers so neither writes over what the other's next untimed call warms.
void BM_SpriteBatch300SpritesBesideNaiveInterleaved(benchmark::State& state)
{
    Batch engine, naive;
    benchpair::RunInterleaved(state, 20, 20, [&] { WriteEngine(engine); }, [&] { WriteNaive(naive); });
    state.SetLabel("jobs' geometry writer / naive 4x4 loop, alternating batches");
}
BENCHMARK(BM_SpriteBatch300SpritesBesideNaiveInterleaved)->Unit(benchmark::kMicrosecond);
} // namespace
