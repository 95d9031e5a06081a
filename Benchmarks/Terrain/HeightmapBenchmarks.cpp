// The height grid's level-of-detail errors of a 1025 x 1025 grid beside a plain loop working out the
// same interpolated maxima and height ranges from the raw samples; one level's patch vertices
// (positions, Sobel normals, texture coordinates) beside a plain loop of the same position and Sobel
// work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/Terrain/Heightmap.h"

namespace
{
// Rolling hills with some noise: every patch has a different error at every level.
void FillHills(Heightmap& map, int side)
{
    std::vector<float> heights((size_t)side * side);
    uint32_t seed = 12345u;
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x)
        {
            // The upper 24 bits divided by 2^24 give noise from 0 up to but not including 1, exact
            // in a float. Heights therefore stay between 0.3 and 0.75, inside the 0 to 1 range.
            seed = seed * 1664525u + 1013904223u;
            const float noise = (float)(seed >> 8) / (float)(1u << 24);
            heights[(size_t)z * side + x] =
                0.5f + 0.2f * std::sin((float)x * 0.031f) * std::cos((float)z * 0.027f) + 0.05f * noise;
        }
    map.SetResolution(side);
    // A row of side samples has side - 1 gaps, so this size puts neighbouring samples one unit
    // apart.
    map.SetSize(Vector3f((float)(side - 1), 100.0f, (float)(side - 1)));
    // Delayed: the benchmarks below do the error work themselves.
    map.SetHeights(0, 0, side, side, heights.data(), true);
}

// A bare view of a map's raw samples for the plain loops. It borrows the sample pointer, so the
// map must outlive it and keep its resolution.
struct PlainGrid
{
    int side = 0, levels = 0;
    float scaleY = 0.0f;
    const int16_t* samples = nullptr;
    // Here z runs fastest, the other way round from the list FillHills hands to SetHeights, where
    // x does. Raw values are scaled to world height on each read.
    float Height(int x, int z) const { return (float)samples[(size_t)x * side + z] * scaleY; }
};

PlainGrid PlainGridOf(const Heightmap& map)
{
    PlainGrid grid;
    grid.side = map.GetWidth();
    grid.levels = map.GetLevels();
    grid.scaleY = map.GetScale().y / (float)Heightmap::kMaxHeight;
    grid.samples = map.GetRawHeights().data();
    return grid;
}

// Every patch of every level: its 17 x 17 coarse samples, the largest distance of the fine samples
// under it from the bilinear surface of those, and the coarse samples' range.
void PlainErrors(const PlainGrid& grid, std::vector<float>& errors, std::vector<float>& ranges)
{
    // Patches are numbered level by level from the finest, then by pz, then px. A 1025 grid has 6
    // levels above level 0, so 4096 + 1024 + ... + 1 = 5461 patches. Both vectors must already be
    // large enough, as nothing is appended.
    size_t index = 0;
    for (int level = 0; level <= grid.levels; ++level)
    {
        const int step = 1 << level, n = 1 << (grid.levels - level);
        const float invStep = 1.0f / (float)step;
        for (int pz = 0; pz < n; ++pz)
            for (int px = 0; px < n; ++px, ++index)
            {
                // A patch spans 16 cells of step samples and shares its border samples with its
                // neighbours. At level 2, px = 3 starts at 16 * 3 * 4 = 192 and ends at 256, where
                // px = 4 starts.
                const int sx = 16 * px * step, sz = 16 * pz * step;
                float patch[17 * 17];
                float lo = grid.Height(sx, sz), hi = lo;
                for (int i = 0; i < 17; ++i)
                    for (int j = 0; j < 17; ++j)
                    {
                        const float h = grid.Height(sx + i * step, sz + j * step);
                        patch[i * 17 + j] = h;
                        lo = std::min(lo, h);
                        hi = std::max(hi, h);
                    }
                float error = 0.0f;
                // At level 0 the coarse samples are the fine ones, so the error stays 0.
                if (level > 0)
                    for (int i = 0; i <= 16 * step; ++i)
                    {
                        // The far border would fall in cell 16, which has no samples beyond it, so
                        // it counts as the end of cell 15. At level 2, i = 64 gives ix = 15 and fx
                        // = (64 - 60) / 4 = 1, while i = 7 gives ix = 1 and fx = 0.75.
                        const int ix = std::min(i >> level, 15);
                        const float fx = (float)(i - ix * step) * invStep;
                        for (int j = 0; j <= 16 * step; ++j)
                        {
                            const int iz = std::min(j >> level, 15);
                            const float fz = (float)(j - iz * step) * invStep;
                            // p[0] and p[1] are neighbours along z; p[17] and p[18] are the same
                            // pair one step further along x.
                            const float* p = patch + ix * 17 + iz;
                            const float coarse =
                                ((1 - fx) * p[0] + fx * p[17]) * (1 - fz) + ((1 - fx) * p[1] + fx * p[18]) * fz;
                            // Compared with the full-resolution samples at every level, so errors
                            // do not build up from one level to the next.
                            error = std::max(error, std::fabs(grid.Height(sx + i, sz + j) - coarse));
                        }
                    }
                errors[index] = error;
                ranges[2 * index] = lo;
                ranges[2 * index + 1] = hi;
            }
    }
}

void BM_HeightmapPrecomputeError1025(benchmark::State& state)
{
    Heightmap map(nullptr);
    FillHills(map, 1025);
    for (auto _ : state)
    {
        // Covers the whole grid, the same patches PlainErrors walks.
        map.PrecomputeError(0, 0, 1025, 1025, false);
        benchmark::DoNotOptimize(map.GetPrecomputedErrors().data());
    }
}
BENCHMARK(BM_HeightmapPrecomputeError1025)->Unit(benchmark::kMillisecond);

void BM_PlainInterpolatedMaxima1025(benchmark::State& state)
{
    Heightmap map(nullptr);
    FillHills(map, 1025);
    const PlainGrid grid = PlainGridOf(map);
    // Sized from the map's own error list, with a low and a high value per patch in ranges.
    // Allocated before the loop, so only the arithmetic is timed.
    std::vector<float> errors(map.GetPrecomputedErrors().size()), ranges(2 * errors.size());
    for (auto _ : state)
    {
        PlainErrors(grid, errors, ranges);
        benchmark::DoNotOptimize(errors.data());
        benchmark::DoNotOptimize(ranges.data());
    }
}
BENCHMARK(BM_PlainInterpolatedMaxima1025)->Unit(benchmark::kMillisecond);

// The interleaved layout the renderer fills: position, normal, texture coordinate.
struct PatchVertex
{
    Vector3f position, normal;
    float uv[2];
};

// Every level-0 patch of a 513 x 513 grid (1,024 patches of 289 vertices).
void BM_HeightmapFillPatchVertices513(benchmark::State& state)
{
    Heightmap map(nullptr);
    FillHills(map, 513);
    // Room for one patch of 17 x 17 vertices. Each patch overwrites the one before, so memory for
    // the whole grid plays no part in the timing.
    std::vector<PatchVertex> vertices(289);
    const int n = 1 << map.GetLevels();
    for (auto _ : state)
    {
        for (int pz = 0; pz < n; ++pz)
            for (int px = 0; px < n; ++px)
                map.FillPatchVertices(&vertices[0].position, sizeof(PatchVertex), &vertices[0].normal, sizeof(PatchVertex),
                                      vertices[0].uv, sizeof(PatchVertex), px, pz, 0, nullptr);
        benchmark::DoNotOptimize(vertices.data());
    }
}
BENCHMARK(BM_HeightmapFillPatchVertices513)->Unit(benchmark::kMillisecond);

void BM_PlainPositionAndSobel513(benchmark::State& state)
{
    Heightmap map(nullptr);
    FillHills(map, 513);
    const PlainGrid grid = PlainGridOf(map);
    const Vector3f scale = map.GetScale();
    // Texture coordinates run from 0 at the first sample to 1 at the last, 512 / 512.
    const float inv = 1.0f / (float)(grid.side - 1);
    std::vector<PatchVertex> vertices(289);
    const int n = 1 << grid.levels, last = grid.side - 1;
    for (auto _ : state)
    {
        for (int pz = 0; pz < n; ++pz)
            for (int px = 0; px < n; ++px)
            {
                PatchVertex* out = vertices.data();
                for (int i = 0; i < 17; ++i)
                    for (int j = 0; j < 17; ++j, ++out)
                    {
                        // i moves along x and j along z, so vertices follow the order of the raw
                        // samples. The last patch ends at 16 * 31 + 16 = 512, the last valid
                        // index.
                        const int x = 16 * px + i, z = 16 * pz + j;
                        // Beyond the border the edge sample stands in for the missing neighbour: x
                        // = 0 gives x0 = 0 and x1 = 1. This keeps the reads inside the grid.
                        const int x0 = std::max(x - 1, 0), x1 = std::min(x + 1, last);
                        const int z0 = std::max(z - 1, 0), z1 = std::min(z + 1, last);
                        // a, b, c lie on the x0 side and d, e, f on the x1 side, each in rising z;
                        // g and h are the neighbours along z. The centre has no weight in either
                        // sum.
                        const float a = grid.Height(x0, z0), b = grid.Height(x0, z), c = grid.Height(x0, z1);
                        const float d = grid.Height(x1, z0), e = grid.Height(x1, z), f = grid.Height(x1, z1);
                        const float g = grid.Height(x, z0), h = grid.Height(x, z1);
                        const float sx = (d + 2 * e + f) - (a + 2 * b + c);
                        const float sz = (c + 2 * h + f) - (a + 2 * g + d);
                        // Each Sobel sum has a total weight of 4 across two cells, 8 times the
                        // rise per sample, hence the 8 in y. A slope rising 1 per sample along x
                        // gives sx = 8 and, at a scale of 1, the normal (-8, 8, 0), which is 45
                        // degrees.
                        const Vector3f normal(-sx / scale.x, 8.0f, -sz / scale.z);
                        // Height has already applied the vertical scale, so only x and z are
                        // scaled here.
                        out->position = Vector3f((float)x * scale.x, grid.Height(x, z), (float)z * scale.z);
                        // 64 is the square of the fixed y of 8, which also keeps the length from
                        // ever being zero on flat ground.
                        out->normal = normal * (1.0f / std::sqrt(normal.x * normal.x + 64.0f + normal.z * normal.z));
                        out->uv[0] = (float)x * inv;
                        out->uv[1] = (float)z * inv;
                    }
            }
        benchmark::DoNotOptimize(vertices.data());
    }
}
BENCHMARK(BM_PlainPositionAndSobel513)->Unit(benchmark::kMillisecond);
} // namespace
