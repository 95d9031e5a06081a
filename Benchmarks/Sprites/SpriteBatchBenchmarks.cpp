// The batched sprite draws' geometry work: 300 four-vertex sprites written through TransformSprite into
// one 1200-vertex chunk (position, colour, uv; indices rebased), as the 64-sprite jobs do, beside a
// naive loop that multiplies every vertex by the full 4x4 matrix and writes the same layout.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/GfxDevice/DynamicBatching.h"

namespace
{
const int kSprites = 300;

struct Batch
{
    Batch() : matrices(kSprites), colours(kSprites), out((size_t)kSprites * 4 * 24), indexOut((size_t)kSprites * 6)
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
        }
    }
    SpriteVertex vertices[4];
    uint16_t indices[6];
    std::vector<Matrix4x4f> matrices;
    std::vector<ColorRGBA32> colours;
    std::vector<uint8_t> out;
    std::vector<uint16_t> indexOut;
};

void BM_SpriteBatch_300Sprites(benchmark::State& state)
{
    Batch b;
    for (auto _ : state)
    {
        uint8_t* v = b.out.data();
        uint16_t* i = b.indexOut.data();
        for (int s = 0; s < kSprites; ++s)
            TransformSprite(v, i, 0, &b.matrices[(size_t)s], b.vertices, 4, b.indices, 6, b.colours[(size_t)s], (unsigned)s * 4);
        benchmark::DoNotOptimize(b.out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SpriteBatch_300Sprites)->Unit(benchmark::kMicrosecond);

// Reference: a full 4x4 product (w divided out) a vertex, then colour and uv, and the rebased indices.
void BM_SpriteBatch_NaiveReference(benchmark::State& state)
{
    Batch b;
    for (auto _ : state)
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
}
BENCHMARK(BM_SpriteBatch_NaiveReference)->Unit(benchmark::kMicrosecond);
} // namespace
