// The sound layer's float-to-PCM16 conversion (the one scripts' SetData on 16-bit sounds and the
// samples written back take) beside a plain saturating loop over the same samples.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Benchmarks/InterleavedPair.h"
#include "Runtime/Audio/sound/SoundManager.h"

namespace
{
const size_t kSamples = 1 << 16;

// A loud sine that overshoots full scale, so a share of the samples saturate.
std::vector<float> Samples()
{
    std::vector<float> in(kSamples);
    for (size_t i = 0; i < kSamples; ++i)
        in[i] = 1.25f * std::sin(float(i) * 0.01f);
    return in;
}

struct Conversion
{
    const std::vector<float> in = Samples();
    std::vector<int16_t> out = std::vector<int16_t>(kSamples);
    void Engine()
    {
        ArrayFromNormFloat(FMOD_SOUND_FORMAT_PCM16, in.data(), in.data() + in.size(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    void Plain()
    {
        const float* p = in.data();
        int16_t* o = out.data();
        for (size_t i = 0; i < kSamples; ++i)
            o[i] = int16_t(std::min(std::max(p[i] * 32768.0f, -32768.0f), 32767.0f));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
};

void BM_ArrayFromNormFloatPCM16(benchmark::State& state)
{
    Conversion c;
    benchpair::RunAlone(state, int64_t(kSamples), [&] { c.Engine(); });
}
BENCHMARK(BM_ArrayFromNormFloatPCM16);

void BM_PlainSaturatingLoopPCM16(benchmark::State& state)
{
    Conversion c;
    benchpair::RunAlone(state, int64_t(kSamples), [&] { c.Plain(); });
}
BENCHMARK(BM_PlainSaturatingLoopPCM16);

// Both in alternating batches of one process.
void BM_ArrayFromNormFloatBesidePlainLoopInterleaved(benchmark::State& state)
{
    Conversion c;
    benchpair::RunInterleaved(state, 20, 20, [&] { c.Engine(); }, [&] { c.Plain(); });
}
BENCHMARK(BM_ArrayFromNormFloatBesidePlainLoopInterleaved);
} // namespace
