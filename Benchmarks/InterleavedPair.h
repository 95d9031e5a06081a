#pragma once
// An engine's work and its plain reference timed in one benchmark, in alternating short batches: the
// machine's other processors load both sides alike, where two benchmarks run one after the other
// meet different loads. Each pair of batches gives a ratio; the benchmark reports the median of the
// ratios beside each side's median (thread CPU time, microseconds a call). Before each timed batch one
// untimed call brings that side's data back into the caches the other side used.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <vector>

namespace benchpair
{
inline double ThreadMicroseconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) * 1e-3;
}

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + long(middle), values.end());
    return values[middle];
}

// The same work measured on its own, as the benchmarks beside the alternating ones do.
template<class Work>
void RunAlone(benchmark::State& state, int64_t itemsPerCall, Work&& work)
{
    for (auto _ : state)
        work();
    state.SetItemsProcessed(int64_t(state.iterations()) * itemsPerCall);
}

// One state iteration is a batch of `engineCalls` calls of `engine` and one of `referenceCalls` of
// `reference`, the first side of the pair alternating between iterations.
template<class Engine, class Reference>
void RunInterleaved(benchmark::State& state, int engineCalls, int referenceCalls, Engine&& engine, Reference&& reference)
{
    std::vector<double> engineTimes, referenceTimes, ratios;
    const auto batch = [](int calls, auto& work) {
        work();
        const double start = ThreadMicroseconds();
        for (int i = 0; i < calls; ++i)
            work();
        return (ThreadMicroseconds() - start) / double(calls);
    };
    bool engineFirst = true;
    for (auto _ : state)
    {
        double e, r;
        if (engineFirst)
            e = batch(engineCalls, engine), r = batch(referenceCalls, reference);
        else
            r = batch(referenceCalls, reference), e = batch(engineCalls, engine);
        engineFirst = !engineFirst;
        engineTimes.push_back(e);
        referenceTimes.push_back(r);
        if (r > 0.0)
            ratios.push_back(e / r);
    }
    state.counters["engine_us"] = Median(engineTimes);
    state.counters["reference_us"] = Median(referenceTimes);
    state.counters["ratio"] = Median(ratios);
}
} // namespace benchpair
