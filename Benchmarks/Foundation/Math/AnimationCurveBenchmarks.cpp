/*
 * Measures the cost of one curve sample, through Evaluate and through EvaluateWithoutCache, on
 * curves of 4 and 64 keys. Curve and sample times are built before the timing loop from fixed
 * seeds, so paired benchmarks sample the same curve at the same times. Steady frame steps favour
 * reuse of the last segment, while scattered times work against it. Each iteration takes a single
 * sample and moves a wrapping index on, so the reported time is per sample. A last benchmark
 * repeats the frame steps on quaternion keys.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Runtime/Foundation/Math/AnimationCurve.h"

// A smooth float curve of `keys` keys, one second apart, looping after the last key.
static AnimationCurveTpl<float> MakeBenchmarkCurve(int keys)
{
    AnimationCurveTpl<float> curve;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (int i = 0; i < keys; ++i)
    {
        KeyframeTpl<float> key((float)i, value(rng));
        // One slope serves both sides of the key, so the curve has no kink there.
        key.inSlope = key.outSlope = value(rng);
        curve.AddKey(key);
    }
    curve.SetPostInfinity(2); // loop
    return curve;
}

// Frame-by-frame sampling (1/60 s steps): the access pattern of animated properties.
static std::vector<float> FrameTimes(int keys)
{
    std::vector<float> times;
    // Runs to twice the key count, well past the last key, so looping is measured too. With 4 keys
    // the last one is at 3 s and the times reach almost 8 s, about 480 samples.
    for (float t = 0.0f; t < 2.0f * (float)keys; t += 1.0f / 60.0f)
        times.push_back(t);
    return times;
}

// Times scattered over the whole curve: every sample lands in another segment.
static std::vector<float> RandomTimes(int keys)
{
    std::mt19937 rng(11);
    // Stops at the last key, so these samples do not need the loop.
    std::uniform_real_distribution<float> time(0.0f, (float)(keys - 1));
    // The count must stay a power of two, because the random benchmarks wrap their index with a
    // mask.
    std::vector<float> times(4096);
    for (float& t : times)
        t = time(rng);
    return times;
}

static void BM_AnimationCurveEvaluate_Frames(benchmark::State& state)
{
    const AnimationCurveTpl<float> curve = MakeBenchmarkCurve((int)state.range(0));
    const std::vector<float> times = FrameTimes((int)state.range(0));
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.Evaluate(times[i]));
        // The number of frame times is not a power of two in general, so the index wraps by
        // comparison.
        if (++i == times.size())
            i = 0;
    }
}
BENCHMARK(BM_AnimationCurveEvaluate_Frames)->Arg(4)->Arg(64);

static void BM_AnimationCurveEvaluateWithoutCache_Frames(benchmark::State& state)
{
    const AnimationCurveTpl<float> curve = MakeBenchmarkCurve((int)state.range(0));
    const std::vector<float> times = FrameTimes((int)state.range(0));
    size_t i = 0;
    for (auto _ : state)
    {
        float value;
        curve.EvaluateWithoutCache(times[i], value);
        benchmark::DoNotOptimize(value);
        if (++i == times.size())
            i = 0;
    }
}
BENCHMARK(BM_AnimationCurveEvaluateWithoutCache_Frames)->Arg(4)->Arg(64);

static void BM_AnimationCurveEvaluate_Random(benchmark::State& state)
{
    const AnimationCurveTpl<float> curve = MakeBenchmarkCurve((int)state.range(0));
    const std::vector<float> times = RandomTimes((int)state.range(0));
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.Evaluate(times[i]));
        // Wraps without a branch: (4095 + 1) & 4095 is 0.
        i = (i + 1) & (times.size() - 1);
    }
}
BENCHMARK(BM_AnimationCurveEvaluate_Random)->Arg(4)->Arg(64);

static void BM_AnimationCurveEvaluateWithoutCache_Random(benchmark::State& state)
{
    const AnimationCurveTpl<float> curve = MakeBenchmarkCurve((int)state.range(0));
    const std::vector<float> times = RandomTimes((int)state.range(0));
    size_t i = 0;
    for (auto _ : state)
    {
        float value;
        curve.EvaluateWithoutCache(times[i], value);
        benchmark::DoNotOptimize(value);
        i = (i + 1) & (times.size() - 1);
    }
}
BENCHMARK(BM_AnimationCurveEvaluateWithoutCache_Random)->Arg(4)->Arg(64);

static void BM_AnimationCurveEvaluate_QuaternionFrames(benchmark::State& state)
{
    AnimationCurveTpl<Quaternionf> curve;
    // The y component alternates between 0 and 1, so each segment blends two different rotations.
    for (int i = 0; i < 16; ++i)
        curve.AddKey(KeyframeTpl<Quaternionf>((float)i, Quaternionf(0.0f, (float)(i % 2), 0.0f, 1.0f)));
    // Times reach almost 16 s while the last key is at 15 s, so the final second is sampled beyond
    // the keys.
    const std::vector<float> times = FrameTimes(8);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.Evaluate(times[i]));
        if (++i == times.size())
            i = 0;
    }
}
BENCHMARK(BM_AnimationCurveEvaluate_QuaternionFrames);
