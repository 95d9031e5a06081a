// The per-step and render-time module loops over 50,000 particles beside plain scalar loops of
// their formulas on the same arrays; the plane cache's key beside XXH64 of the same 12 bytes, and
// its Find and Replace beside std::unordered_map.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

// The header-only form, as the shader programs use it.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include "Runtime/Foundation/Math/Rand.h"
#include "Runtime/Particles/Modules/PlaneColliderCache.h"
#include "Runtime/Particles/Modules/StoredModules.h"
#include "Runtime/Particles/ParticleSystemCurves.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace
{
const size_t kModuleParticles = 50000;

// Moving particles of ages 0..90 % with distinct seeds.
void FillModuleParticles(ParticleSystemParticles& p)
{
    // The rotation speed is a channel kept only when switched on.
    p.SetUsesRotationalSpeed();
    p.array_resize(kModuleParticles);
    Rand rand(5);
    // Each particle takes its random numbers in a fixed order from a fixed seed, so a module and
    // its plain loop start from equal arrays.
    for (size_t q = 0; q < kModuleParticles; ++q)
    {
        p.position.assign(q, Vector3f(rand.GetFloat(), rand.GetFloat(), rand.GetFloat()));
        p.velocity.assign(q, Vector3f(rand.GetFloat() * 8.0f, 3.0f, -rand.GetFloat()));
        p.animatedVelocity.assign(q, Vector3f(0.5f, 0.0f, 0.25f));
        p.agePercent[q] = rand.GetFloat() * 90.0f;
        p.randomSeed[q] = rand.Get();
        p.angularVelocity.z[q] = 0.0f;
        p.sizeX[q] = 1.0f;
    }
}

// A curve rising from 0.5 to 2 (its polynomial form in use).
void RisingCurve(MinMaxCurve& curve)
{
    AnimationCurveTpl<float>& c = curve.GetMaxCurve();
    c.GetKeys().clear();
    AnimationCurveTpl<float>::Keyframe a(0.0f, 0.5f), b(1.0f, 2.0f);
    // The slope is that of the straight line between the keys, (2 - 0.5) / 1 = 1.5, so the cubic
    // has no bend: halfway it gives 1.25.
    a.inSlope = a.outSlope = b.inSlope = b.outSlope = 1.5f;
    c.GetKeys().push_back(a);
    c.GetKeys().push_back(b);
    // The keys were changed directly through GetKeys, so anything the curve had cached from the
    // old ones has to be discarded.
    c.InvalidateCache();
    curve.SetScalar(1.0f);
    curve.SetMinMaxState(kMMCCurve);
}

void BM_RotationModule_50k(benchmark::State& state)
{
    ParticleSystemParticles p;
    FillModuleParticles(p);
    RotationModule m;
    RisingCurve(m.curve);
    for (auto _ : state)
    {
        // The particles are not reset between iterations, so the spin keeps adding up; the plain
        // loop below accumulates in the same way.
        m.Update(p, 0.5f, 0, kModuleParticles);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RotationModule_50k)->Unit(benchmark::kMicrosecond);

// The same: the polynomial at the age, times the sign the particle's seed gives.
void BM_RotationModule_PlainLoop(benchmark::State& state)
{
    ParticleSystemParticles p;
    FillModuleParticles(p);
    MinMaxCurve curve;
    RisingCurve(curve);
    // Refers into the local curve, which therefore has to outlive the loop.
    const OptimizedPolynomialCurve& poly = curve.GetPolyCurves().maxPoly;
    for (auto _ : state)
    {
        for (size_t q = 0; q < kModuleParticles; ++q)
        {
            const uint32_t seed = p.randomSeed[q];
            // The offset sets this draw apart from other uses of the same seed. The result depends
            // on the seed alone, so a particle turns the same way in every step: above 0.5 is +1,
            // the rest -1.
            const float sign = GenerateRandom(seed + kParticleSystemRotationDirectionRandomOffset) > 0.5f ? 1.0f : -1.0f;
            // The age is stored in percent and the curve runs over 0 to 1, hence the 0.01. An age
            // of 50 adds 1.25 or takes it away.
            p.angularVelocity.z[q] += poly.Evaluate(p.agePercent[q] * 0.01f) * sign;
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RotationModule_PlainLoop)->Unit(benchmark::kMicrosecond);

void BM_SizeModule_50k(benchmark::State& state)
{
    ParticleSystemParticles p;
    FillModuleParticles(p);
    SizeModule m;
    RisingCurve(m.curve);
    std::vector<float> sizes(kModuleParticles, 1.0f);
    // One size per particle: only the first axis has an array, the other two are null.
    float* const axes[3] = {sizes.data(), nullptr, nullptr};
    for (auto _ : state)
    {
        // The sizes start from the particles' own each time, as the render-time copies do: scaled
        // again and again they would drift into denormals, which are slow by the hundred.
        std::fill(sizes.begin(), sizes.end(), 1.0f);
        m.Update(p, axes, false);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SizeModule_50k)->Unit(benchmark::kMicrosecond);

void BM_SizeModule_PlainLoop(benchmark::State& state)
{
    ParticleSystemParticles p;
    FillModuleParticles(p);
    MinMaxCurve curve;
    RisingCurve(curve);
    const OptimizedPolynomialCurve& poly = curve.GetPolyCurves().maxPoly;
    std::vector<float> sizes(kModuleParticles, 1.0f);
    for (auto _ : state)
    {
        // The same reset as in the module's benchmark, so its cost is in both figures.
        std::fill(sizes.begin(), sizes.end(), 1.0f);
        // Negative curve values are cut to 0, so a size can't change sign; at an age of 50 percent
        // the size of 1 becomes 1.25.
        for (size_t q = 0; q < kModuleParticles; ++q)
            sizes[q] *= std::max(poly.Evaluate(p.agePercent[q] * 0.01f), 0.0f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SizeModule_PlainLoop)->Unit(benchmark::kMicrosecond);

void BM_LimitVelocityModule_50k(benchmark::State& state)
{
    ParticleSystemParticles p;
    FillModuleParticles(p);
    ParticleSystemReadOnlyState readOnly;
    ParticleSystemState systemState;
    ClampVelocityModule m;
    // The starting speeds run from about 3 to 9, so a limit of 4 gives both particles that are
    // slowed and particles left alone. The velocities are written back, so over the iterations the
    // fast ones settle toward the limit.
    m.magnitude.SetScalar(4.0f);
    m.dampen = 0.5f;
    for (auto _ : state)
    {
        m.Update(readOnly, systemState, p, 0, kModuleParticles, 0.02f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LimitVelocityModule_50k)->Unit(benchmark::kMicrosecond);

// The same: the speed beyond the limit pulled toward it along the particle's direction.
void BM_LimitVelocityModule_PlainLoop(benchmark::State& state)
{
    ParticleSystemParticles p;
    FillModuleParticles(p);
    // The damping is turned into a share for this step: 1 - 0.5^(0.02 * 30) = 1 - 0.5^0.6, about
    // 0.34. A speed of 8 then drops to 8 * 0.66 + 4 * 0.34, about 6.64.
    const float limit = 4.0f, damp = 1.0f - std::pow(0.5f, 0.02f * 30.0f);
    for (auto _ : state)
    {
        for (size_t q = 0; q < kModuleParticles; ++q)
        {
            const Vector3f a = p.animatedVelocity.Get(q);
            // The limit applies to the total velocity. The animated part is added to measure the
            // speed and taken off again when storing, so it isn't counted twice in the next step.
            const Vector3f v = p.velocity.Get(q) + a;
            const float s = Magnitude(v);
            const float k = s > limit ? s * (1.0f - damp) + limit * damp : s;
            // A speed near zero has no usable direction; the zero vector avoids dividing by it.
            const Vector3f d = s > Vector3f::epsilon ? v / s : Vector3f(0.0f, 0.0f, 0.0f);
            p.velocity.assign(q, d * k - a);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LimitVelocityModule_PlainLoop)->Unit(benchmark::kMicrosecond);

void BM_VelocityModule_50k(benchmark::State& state)
{
    ParticleSystemParticles p;
    FillModuleParticles(p);
    ParticleSystemReadOnlyState readOnly;
    ParticleSystemState systemState;
    VelocityModule m;
    // The same three constants as in the plain loop's vector, so both add equal amounts.
    m.x.SetScalar(1.0f);
    m.y.SetScalar(-2.0f);
    m.z.SetScalar(0.5f);
    for (auto _ : state)
    {
        m.Update(readOnly, systemState, p, 0, kModuleParticles);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_VelocityModule_50k)->Unit(benchmark::kMicrosecond);

void BM_VelocityModule_PlainLoop(benchmark::State& state)
{
    ParticleSystemParticles p;
    FillModuleParticles(p);
    const Vector3f v(1.0f, -2.0f, 0.5f);
    for (auto _ : state)
    {
        // Adds to what is there, with no reset between iterations, so the animated velocity grows
        // by v in each pass.
        for (size_t q = 0; q < kModuleParticles; ++q)
            p.animatedVelocity.increment(q, v);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_VelocityModule_PlainLoop)->Unit(benchmark::kMicrosecond);

// 4,096 positions and directions spread over 512 cells.
struct PlaneCacheInputs
{
    // Parallel arrays: the same index gives one lookup's position and direction.
    std::vector<Vector3f> positions, directions;
    PlaneCacheInputs()
    {
        Rand rand(9);
        for (int i = 0; i < 4096; ++i)
        {
            // At a voxel size of 0.5 the cells are 0.5 wide in x and z and 2 high in y, so the 4
            // by 16 by 4 box holds 8 * 8 * 8 = 512 cells, with about 8 positions in each.
            positions.push_back(Vector3f(rand.GetFloat() * 4.0f, rand.GetFloat() * 16.0f, rand.GetFloat() * 4.0f));
            directions.push_back(Vector3f(rand.GetFloat() - 0.5f, -1.0f, rand.GetFloat() - 0.5f));
        }
    }
};

void BM_PlaneCacheHash(benchmark::State& state)
{
    PlaneCacheInputs in;
    uint64_t sum = 0;
    float size = 0.5f;
    // Hides the value from the compiler, so the hash can't be specialised for a constant size,
    // just as in the XXH64 version below.
    benchmark::DoNotOptimize(size);
    for (auto _ : state)
    {
        for (size_t i = 0; i < in.positions.size(); ++i)
            sum += ComputePlaneCacheHash(in.positions[i], in.directions[i], size);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlaneCacheHash)->Unit(benchmark::kMicrosecond);

// Reference: XXH64 of the same 12 bytes of cell coordinates.
void BM_PlaneCacheHash_XXH64(benchmark::State& state)
{
    PlaneCacheInputs in;
    uint64_t sum = 0;
    // Given at run time, as the module's voxel size is: constant divisors would fold into multiplies.
    float size = 0.5f;
    benchmark::DoNotOptimize(size);
    for (auto _ : state)
    {
        for (size_t i = 0; i < in.positions.size(); ++i)
        {
            const Vector3f& v = in.positions[i];
            // Rounds down, not toward zero, so cells on both sides of the origin have the same
            // width: -0.1 / 0.5 goes to cell -1, not 0. In y the divisor is four times as large: y
            // = 5 with size 0.5 gives 5 / 2, cell 2.
            const int32_t cell[3] = {(int32_t)std::floor(v.x / size), (int32_t)std::floor(v.y / (4.0f * size)),
                                     (int32_t)std::floor(v.z / size)};
            sum += XXH64(cell, sizeof(cell), 0xDEADBEEF186726FEull);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlaneCacheHash_XXH64)->Unit(benchmark::kMicrosecond);

void BM_PlaneCacheFindReplace(benchmark::State& state)
{
    PlaneCacheInputs in;
    // Kept for the whole run and not emptied between iterations, so entries stored in one pass can
    // be found in the next.
    PlaneColliderCache cache;
    const PlaneColliderCacheEntry entry = {Vector3f(0, 1, 0), 0.0f, 1, 2};
    PlaneColliderCacheEntry found;
    int hits = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < in.positions.size(); ++i)
        {
            // A miss stores the entry under the same position, direction and voxel size that were
            // just looked up; another size in either call would address other cells. One fixed
            // entry is enough, as only hits are counted.
            if (cache.Find(in.positions[i], in.directions[i], found, 0.5f))
                ++hits;
            else
                cache.Replace(in.positions[i], in.directions[i], entry, 0.5f);
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_PlaneCacheFindReplace)->Unit(benchmark::kMicrosecond);

// Reference: the same keys (computed alike) in a std::unordered_map.
void BM_PlaneCacheFindReplace_UnorderedMap(benchmark::State& state)
{
    PlaneCacheInputs in;
    // Grows during the first pass only: the inputs repeat, so from the second pass on every key is
    // found.
    std::unordered_map<uint64_t, PlaneColliderCacheEntry> cache;
    const PlaneColliderCacheEntry entry = {Vector3f(0, 1, 0), 0.0f, 1, 2};
    int hits = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < in.positions.size(); ++i)
        {
            // The key is computed inside the timed loop, because the cache's calls take a position
            // and direction and bear that cost as well. Positions that share a key share one
            // entry.
            const uint64_t key = ComputePlaneCacheHash(in.positions[i], in.directions[i], 0.5f);
            auto it = cache.find(key);
            if (it != cache.end())
                ++hits;
            else
                cache[key] = entry;
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_PlaneCacheFindReplace_UnorderedMap)->Unit(benchmark::kMicrosecond);
} // namespace
