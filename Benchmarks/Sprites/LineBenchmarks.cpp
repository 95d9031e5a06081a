// The line renderers' strip builder over 100,000 points beside a memcpy of the vertices it writes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Sprites/Lines/LineBuilder.h"

namespace
{
// Times Build3DLine on one long spiral and sets its byte rate beside a plain copy of the same
// vertices. Points, parameters and output are prepared once, so an iteration holds only the build
// or the copy.
const int kPoints = 100000;

std::vector<Vector3f> SpiralPoints()
{
    // Each point turns 0.01 radians on a circle of radius 5 and moves slightly along z, so
    // neighbours lie about 0.05 apart and no segment has zero length.
    std::vector<Vector3f> points((size_t)kPoints);
    for (int i = 0; i < kPoints; ++i)
        points[(size_t)i] = Vector3f(std::cos(i * 0.01f) * 5.0f, std::sin(i * 0.01f) * 5.0f, 10.0f + i * 0.001f);
    return points;
}

void BM_Build3DLine_100kPoints(benchmark::State& state)
{
    const std::vector<Vector3f> points = SpiralPoints();
    // The strip takes two vertices a point, 200,000 in all.
    std::vector<LineVertex> out((size_t)kPoints * 2);
    LineParameters parameters;
    parameters.startColor = ColorRGBA32(255, 0, 0, 255);
    parameters.endColor = ColorRGBA32(0, 0, 255, 255);
    parameters.viewMatrix.SetTranslate(Vector3f(0, 0, -1));
    // Has to follow the view matrix's assignment, so that the two matrices describe the same view.
    InvertMatrix4x4_Full(parameters.viewMatrix.GetPtr(), parameters.inverseViewMatrix.GetPtr());
    MinMaxAABB bounds;
    // The parameters only point at the output and the bounds, which therefore have to outlive the
    // loop.
    parameters.destination = out.data();
    parameters.bounds = &bounds;
    for (auto _ : state)
    {
        Build3DLine(&parameters, points.data(), kPoints);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)(out.size() * sizeof(LineVertex)));
}
BENCHMARK(BM_Build3DLine_100kPoints)->Unit(benchmark::kMicrosecond);

// Reference: copying the same vertex bytes.
void BM_Build3DLine_MemcpyReference(benchmark::State& state)
{
    std::vector<LineVertex> source((size_t)kPoints * 2);
    std::memset(source.data(), 1, source.size() * sizeof(LineVertex));
    std::vector<LineVertex> out(source.size());
    for (auto _ : state)
    {
        std::memcpy(out.data(), source.data(), source.size() * sizeof(LineVertex));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)(out.size() * sizeof(LineVertex)));
}
BENCHMARK(BM_Build3DLine_MemcpyReference)->Unit(benchmark::kMicrosecond);
} // namespace
