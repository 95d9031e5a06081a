// The image library against its references: the mode-0 copy against memcpy and the bilinear
// rescale against stb_image_resize. The picture decoders run as texture loads in
// Benchmarks/Textures/ImageLoadBenchmarks.cpp.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <stb/stb_image_resize.h>

#include "Benchmarks/Image/NoiseImage.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/ImageBlitter.h"

namespace
{
void BM_CopyRGBA32Mode0(benchmark::State& state)
{
    // Source and destination agree in size and format, and the byte count equals that of the
    // memcpy benchmark, so the two rates compare directly.
    const Image src = BenchmarkNoiseImage(2048, 2048, kTexFormatRGBA32Bit);
    Image dst(2048, 2048, kTexFormatRGBA32Bit);
    for (auto _ : state)
    {
        dst.BlitImage(src, ImageReference::kBlitCopy);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * 2048 * 2048 * 4);
}
BENCHMARK(BM_CopyRGBA32Mode0)->Unit(benchmark::kMillisecond);

void BM_CopyRGBA32Memcpy(benchmark::State& state)
{
    // Both vectors are filled on construction, so their pages are already touched when timing
    // starts.
    std::vector<uint8_t> src(2048 * 2048 * 4, 1), dst(2048 * 2048 * 4);
    for (auto _ : state)
    {
        memcpy(dst.data(), src.data(), src.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * 2048 * 2048 * 4);
}
BENCHMARK(BM_CopyRGBA32Memcpy)->Unit(benchmark::kMillisecond);

void BM_BilinearARGB32To720p(benchmark::State& state)
{
    const Image src = BenchmarkNoiseImage(1024, 1024, kTexFormatARGB32Bit);
    // Width grows by 1280 / 1024 = 1.25 while height shrinks to 720 / 1024, about 0.7, so one run
    // covers both directions.
    Image dst(1280, 720, kTexFormatARGB32Bit);
    for (auto _ : state)
    {
        dst.BlitImage(src, ImageReference::kBlitBilinearScale);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BilinearARGB32To720p)->Unit(benchmark::kMillisecond);

void BM_StbResizeARGB32To720p(benchmark::State& state)
{
    const Image src = BenchmarkNoiseImage(1024, 1024, kTexFormatARGB32Bit);
    Image dst(1280, 720, kTexFormatARGB32Bit);
    // The lambdas capture nothing and so convert to plain function pointers; they ignore the user
    // pointer, which can be null. Allocations that stb makes through them fall inside the timed
    // loop.
    StbAllocContext context = {[](size_t size, void*) { return malloc(size); }, [](void* p, void*) { free(p); }, nullptr};
    for (auto _ : state)
    {
        // The strides, 4096 and 5120 bytes, assume rows without padding. Alpha is channel 0 of
        // four, as in ARGB. The filters are a cubic B-spline across and Mitchell down, so the
        // pixels are not expected to equal the bilinear result.
        stbir_resize(src.GetImageData(), 1024, 1024, 4096, dst.GetImageData(), 1280, 720, 1280 * 4, STBIR_TYPE_UINT8, 4, 0,
                     STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, STBIR_FILTER_CUBICBSPLINE, STBIR_FILTER_MITCHELL,
                     STBIR_COLORSPACE_LINEAR, &context);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StbResizeARGB32To720p)->Unit(benchmark::kMillisecond);

} // namespace
