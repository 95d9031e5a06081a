// The particle geometry's hot loops against plain references: 20,000 view-aligned billboards written
// by GenerateParticleQuads beside a memcpy of the same 208 bytes a particle, and the distance sort of
// 20,000 particles (keys, introsort, the storage permuted in place) beside std::sort of the 8-byte
// entries alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Math/Rand.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemSort.h"

namespace
{
const uint32_t kParticles = 20000;

// Resizes the storage and writes the same values on each call, thanks to the fixed seed.
// BM_SortByDistance20k depends on that to get the unsorted order back. Positions lie within 10 of
// the axis and at depths from 5 to 55; the red byte wraps every 256 particles.
void Fill(ParticleSystemParticles& particles)
{
    Rand random(42);
    particles.array_resize(kParticles);
    for (uint32_t i = 0; i < kParticles; ++i)
    {
        particles.position.assign(i, Vector3f(random.GetFloat() * 20.0f - 10.0f, random.GetFloat() * 20.0f - 10.0f,
                                              -5.0f - random.GetFloat() * 50.0f));
        particles.velocity.assign(i, Vector3f(0.0f, 1.0f, 0.0f));
        particles.animatedVelocity.assign(i, Vector3f(0.0f, 0.0f, 0.0f));
        particles.rotation.z[i] = random.GetFloat();
        particles.sizeX[i] = 0.5f + random.GetFloat();
        particles.color[i] = ColorRGBA32((uint8_t)i, 128, 64, 255);
        particles.randomSeed[i] = random.Get();
        particles.agePercent[i] = random.GetFloat() * 100.0f;
        particles.invStartLifetime[i] = 1.0f;
    }
}

struct Billboards
{
    // Sets up by hand the inputs GenerateParticleQuads takes, so the benchmark times that function
    // alone, without a camera, renderer or scheduled job. The output has room for four vertices a
    // particle.
    Billboards() : job(kParticles, false, false), out((size_t)kParticles * 4)
    {
        Fill(particles);
        ParticleSystemTempData& temp = job.tempData;
        // With these matrices all identity, world, model and view space coincide.
        temp.viewMatrix.SetIdentity();
        temp.cameraToWorld.SetIdentity();
        temp.modelMatrix.SetIdentity();
        temp.viewModel.SetIdentity();
        temp.rotationMatrix.SetIdentity();
        temp.cameraVelocity = Vector3f(0.0f, 0.0f, 0.0f);
        // The plane faces down -z through the origin, so a particle at z = -5 has a depth of +5.
        temp.depthPlane = Plane(0.0f, 0.0f, -1.0f, 0.0f);
        temp.perspectiveSizeLimits = Vector2f(0.0f, -0.5f);
        temp.orthographicSizeLimits = Vector2f(0.0f, 0.0f);
        temp.particleScale = Vector3f(1.0f, 1.0f, 1.0f);
        temp.normalBias = Vector3f(0.0f, 0.0f, 0.0f);
        temp.normalCornerWeight = 0.70710677f;
        temp.uniformRotation = false;
        // Clears the whole record first, so settings not named below are zero; it must stay ahead
        // of the assignments.
        std::memset(&settings, 0, sizeof(settings));
        settings.renderMode = kParticleRenderBillboard;
        settings.maxParticleSize = 0.5f;
        settings.normalDirection = 1.0f;
        // The generator is also given the job's temporary colours and sizes, so they are copied
        // from the particles here, once and outside the timed loop.
        for (uint32_t i = 0; i < kParticles; ++i)
        {
            job.particlesTempData.color[i] = particles.color[i];
            job.particlesTempData.sizeX[i] = particles.sizeX[i];
        }
    }
    ParticleSystemParticles particles;
    ParticleSystemGeometryJob job;
    ParticleSystemRendererData settings;
    std::vector<ParticleQuadVertex> out;
};

void BM_GenerateParticleQuads20k(benchmark::State& state)
{
    Billboards b;
    for (auto _ : state)
    {
        GenerateParticleQuads(b.out.data(), b.job.tempData, b.settings, b.particles, b.job.particlesTempData, kParticles, false);
        // Makes the compiler treat the written quads as read, so the work can't be dropped; the
        // other loops use it for the same reason.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kParticles);
}
BENCHMARK(BM_GenerateParticleQuads20k)->Unit(benchmark::kMicrosecond);

void BM_MemcpyOfTheSameQuadBytes20k(benchmark::State& state)
{
    // Both blocks are written when constructed, so the timed copy doesn't include the first touch
    // of their memory.
    std::vector<uint8_t> source((size_t)kParticles * 4 * kParticleQuadVertexStride, 1);
    std::vector<uint8_t> target(source.size());
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kParticles);
}
BENCHMARK(BM_MemcpyOfTheSameQuadBytes20k)->Unit(benchmark::kMicrosecond);

void BM_SortByDistance20k(benchmark::State& state)
{
    ParticleSystemParticles pristine, particles;
    Fill(pristine);
    Fill(particles);
    const Matrix4x4f identity = Matrix4x4f::identity;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Sort permutes the storage in place, so without a refill each later iteration would be
        // given particles already in order. Timing is paused because the refill is not part of the
        // sort.
        Fill(particles);
        state.ResumeTiming();
        Sort(identity, identity, particles, kParticleSortDistance);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kParticles);
}
BENCHMARK(BM_SortByDistance20k)->Unit(benchmark::kMicrosecond);

void BM_StdSortOfTheEntriesAlone20k(benchmark::State& state)
{
    ParticleSystemParticles particles;
    Fill(particles);
    std::vector<ParticleSort> pristine(kParticles), entries(kParticles);
    // The keys are generated once, ahead of the loop, so that only std::sort is timed; the
    // engine's Sort above also pays for its keys and for moving the particles.
    GenerateSortIndices(pristine.data(), Plane(0.0f, 0.0f, 1.0f, 0.0f), particles, kParticleSortDistance);
    for (auto _ : state)
    {
        state.PauseTiming();
        // Restores the unsorted entries. Both vectors have the same size, so this copies into
        // memory already held.
        entries = pristine;
        state.ResumeTiming();
        std::sort(entries.begin(), entries.end(), ParticleSort::Greater());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kParticles);
}
BENCHMARK(BM_StdSortOfTheEntriesAlone20k)->Unit(benchmark::kMicrosecond);
} // namespace
