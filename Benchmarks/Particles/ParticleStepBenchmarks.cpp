// The particle step's hot loops beside plain code doing the same work: the integration and kill of
// 50,000 particles beside a scalar loop of the same arithmetic on the same arrays and a memcpy of
// the bytes it touches; a curve's polynomial form beside a plain Horner loop; the start of 1,000
// particles beside five random draws and stores per particle.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Math/Rand.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemCurves.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Terrain/WindZone.h"
#include "Tests/Particles/ParticleClasses.h"

namespace
{
const size_t kStepParticles = 50000;
const size_t kStarted = 1000;
// Every second step runs backwards, so ages and positions stay where they started and each step
// tests every particle for death with none dying.
const float kStep = 0.02f;

uint32_t BenchmarkSeed()
{
    return 1u;
}

// The classes a particle system needs, registered once for the process.
void RegisterParticleClassesOnce()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    SetParticleSystemClockSeed(&BenchmarkSeed);
    ParticleTestSupport::RegisterParticleClasses();
}

ParticleSystem& NewSystem()
{
    RegisterParticleClassesOnce();
    return *static_cast<ParticleSystem*>(Object::Produce(kClassID_ParticleSystem, 0, kMemBaseObject, kCreateObjectDefault));
}

// Live particles of ages 0..90 % spread over the storage, moving.
void FillParticles(ParticleSystemParticles& p, size_t count)
{
    p.array_resize(count);
    Rand rand(3);
    for (size_t q = 0; q < count; ++q)
    {
        p.position.assign(q, Vector3f(rand.GetFloat(), rand.GetFloat(), rand.GetFloat()));
        p.velocity.assign(q, Vector3f(rand.GetFloat(), 1.0f, -rand.GetFloat()));
        p.animatedVelocity.assign(q, Vector3f(0.5f, 0.0f, 0.25f));
        p.agePercent[q] = rand.GetFloat() * 90.0f;
        p.invStartLifetime[q] = 0.2f;
        p.rotation.z[q] = 0.0f;
    }
}

// Bytes one step reads and writes: age, inverse lifetime, position, velocity, animated velocity.
int64_t BytesTouched(size_t count)
{
    return (int64_t)count * (int64_t)(11 * sizeof(float));
}

void BM_ParticleIntegrateAndKill_50k(benchmark::State& state)
{
    ParticleSystem& system = NewSystem();
    FillParticles(system.GetParticles(), kStepParticles);
    float dt = kStep;
    for (auto _ : state)
    {
        system.SimulateParticles(0, dt);
        dt = -dt;
        benchmark::ClobberMemory();
    }
    if (system.GetParticles().array_size() != kStepParticles)
        state.SkipWithError("particles died");
    state.SetBytesProcessed((int64_t)state.iterations() * BytesTouched(kStepParticles));
    DestroySingleObject(&system);
}
BENCHMARK(BM_ParticleIntegrateAndKill_50k)->Unit(benchmark::kMicrosecond);

// Reference: the same arithmetic and death test written as one plain loop over the same arrays.
void BM_ParticleIntegrateAndKill_PlainLoop(benchmark::State& state)
{
    ParticleSystem& system = NewSystem();
    ParticleSystemParticles& p = system.GetParticles();
    FillParticles(p, kStepParticles);
    float dt = kStep;
    for (auto _ : state)
    {
        float* age = p.agePercent.data();
        const float* inv = p.invStartLifetime.data();
        float* px = p.position.x.data();
        float* py = p.position.y.data();
        float* pz = p.position.z.data();
        const float* vx = p.velocity.x.data();
        const float* vy = p.velocity.y.data();
        const float* vz = p.velocity.z.data();
        const float* ax = p.animatedVelocity.x.data();
        const float* ay = p.animatedVelocity.y.data();
        const float* az = p.animatedVelocity.z.data();
        const float ageStep = dt * 100.0f;
        size_t dead = 0;
        for (size_t q = 0; q < kStepParticles; ++q)
        {
            age[q] += inv[q] * ageStep;
            px[q] += (vx[q] + ax[q]) * dt;
            py[q] += (vy[q] + ay[q]) * dt;
            pz[q] += (vz[q] + az[q]) * dt;
            dead += !(age[q] <= 100.0f);
        }
        benchmark::DoNotOptimize(dead);
        dt = -dt;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * BytesTouched(kStepParticles));
    DestroySingleObject(&system);
}
BENCHMARK(BM_ParticleIntegrateAndKill_PlainLoop)->Unit(benchmark::kMicrosecond);

// Reference: a memcpy of the bytes one step touches.
void BM_ParticleIntegrateAndKill_MemcpyReference(benchmark::State& state)
{
    const size_t bytes = (size_t)BytesTouched(kStepParticles);
    std::vector<uint8_t> source(bytes, 1), out(bytes);
    for (auto _ : state)
    {
        std::memcpy(out.data(), source.data(), bytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes);
}
BENCHMARK(BM_ParticleIntegrateAndKill_MemcpyReference)->Unit(benchmark::kMicrosecond);

// A three-key curve (two segments) as the modules evaluate it per particle on path 1.
AnimationCurveTpl<float> ThreeKeyCurve()
{
    AnimationCurveTpl<float> curve;
    AnimationCurveTpl<float>::Keyframe a(0.0f, 0.0f), b(0.4f, 1.0f), c(1.0f, 0.25f);
    a.outSlope = 2.0f;
    c.inSlope = -1.0f;
    curve.GetKeys().push_back(a);
    curve.GetKeys().push_back(b);
    curve.GetKeys().push_back(c);
    curve.InvalidateCache();
    return curve;
}

std::vector<float> AgeFractions()
{
    std::vector<float> t(kStepParticles);
    Rand rand(11);
    for (float& value : t)
        value = rand.GetFloat();
    return t;
}

void BM_ParticleCurvePath1_50k(benchmark::State& state)
{
    OptimizedPolynomialCurve poly;
    if (!poly.BuildOptimizedCurve(ThreeKeyCurve(), 1.0f))
        state.SkipWithError("the curve has no polynomial form");
    const std::vector<float> t = AgeFractions();
    std::vector<float> out(kStepParticles);
    for (auto _ : state)
    {
        for (size_t q = 0; q < kStepParticles; ++q)
            out[q] = poly.Evaluate(t[q]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)kStepParticles);
}
BENCHMARK(BM_ParticleCurvePath1_50k)->Unit(benchmark::kMicrosecond);

// Reference: the same two cubics as a plain Horner loop.
void BM_ParticleCurvePath1_PlainHorner(benchmark::State& state)
{
    OptimizedPolynomialCurve poly;
    poly.BuildOptimizedCurve(ThreeKeyCurve(), 1.0f);
    const float split = poly.timeValue;
    float s[2][4];
    std::memcpy(s, poly.segments, sizeof(s));
    const std::vector<float> t = AgeFractions();
    std::vector<float> out(kStepParticles);
    for (auto _ : state)
    {
        for (size_t q = 0; q < kStepParticles; ++q)
        {
            const bool second = t[q] > split;
            const float* c = second ? s[1] : s[0];
            const float x = second ? t[q] - split : t[q];
            out[q] = ((c[0] * x + c[1]) * x + c[2]) * x + c[3];
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)kStepParticles);
}
BENCHMARK(BM_ParticleCurvePath1_PlainHorner)->Unit(benchmark::kMicrosecond);

// A system of the default settings (constant start values, no shape).
void BM_ParticleStart_1000(benchmark::State& state)
{
    ParticleSystem& system = NewSystem();
    system.SetMaxNumParticles((int)kStarted);
    system.GetParticles().array_reserve(kStarted);
    for (auto _ : state)
    {
        system.GetParticles().array_resize(0);
        system.StartParticles(0.0f, 0.1f, 0.1f, (unsigned)kStarted, 0, 0.0f);
        benchmark::ClobberMemory();
    }
    if (system.GetParticles().array_size() != kStarted)
        state.SkipWithError("not every particle started");
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)kStarted);
    DestroySingleObject(&system);
}
BENCHMARK(BM_ParticleStart_1000)->Unit(benchmark::kMicrosecond);

// Reference: five random draws a particle, each stored into its own array.
void BM_ParticleStart_FiveDrawsReference(benchmark::State& state)
{
    ParticleSystem& system = NewSystem();
    ParticleSystemParticles& p = system.GetParticles();
    p.array_reserve(kStarted);
    Rand rand(5);
    for (auto _ : state)
    {
        p.array_resize(kStarted);
        for (size_t q = 0; q < kStarted; ++q)
        {
            p.invStartLifetime[q] = rand.GetFloat();
            p.velocity.x[q] = rand.GetFloat();
            p.sizeX[q] = rand.GetFloat();
            p.rotation.z[q] = rand.GetFloat();
            p.randomSeed[q] = rand.Get();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)kStarted);
    DestroySingleObject(&system);
}
BENCHMARK(BM_ParticleStart_FiveDrawsReference)->Unit(benchmark::kMicrosecond);

// ---- what scripts pay for particles: GetParticles' copy into the 120-byte records beside a memcpy
// of the same records, and the legacy animator's pass over 16,250 particles beside a plain loop of
// the same arithmetic (no colour animation, no random force).
const size_t kCopied = 10000;

void FillStorage(ParticleSystemParticles& p)
{
    // The channels script access switches on: the axis of rotation and both accumulators.
    p.array_resize(kCopied);
    p.SetUsesAxisOfRotation();
    p.SetUsesEmitAccumulator(2);
    Rand rand(7);
    for (size_t q = 0; q < kCopied; ++q)
    {
        p.position.assign(q, Vector3f(rand.GetFloat(), rand.GetFloat(), rand.GetFloat()));
        p.velocity.assign(q, Vector3f(0.0f, 1.0f, 0.0f));
        p.animatedVelocity.assign(q, Vector3f(0.0f, 0.0f, 0.0f));
        p.rotation.z[q] = rand.GetFloat();
        p.sizeX[q] = 1.0f;
        p.color[q] = ColorRGBA32(1, 2, 3, 4);
        p.randomSeed[q] = rand.Get();
        p.agePercent[q] = rand.GetFloat() * 100.0f;
        p.invStartLifetime[q] = 0.5f;
    }
}

void BM_GetParticlesCopy_10k(benchmark::State& state)
{
    ParticleSystemParticles p;
    FillStorage(p);
    // As GetParticles does before it copies.
    p.SetUsesAxisOfRotation();
    std::vector<ParticleSystemParticle> out(kCopied);
    for (auto _ : state)
    {
        p.CopyToArrayAOS(out.data(), kCopied, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)kCopied);
}
BENCHMARK(BM_GetParticlesCopy_10k)->Unit(benchmark::kMicrosecond);

void BM_GetParticlesCopy_MemcpyReference(benchmark::State& state)
{
    std::vector<ParticleSystemParticle> in(kCopied), out(kCopied);
    for (auto _ : state)
    {
        std::memcpy(out.data(), in.data(), kCopied * sizeof(ParticleSystemParticle));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)kCopied);
}
BENCHMARK(BM_GetParticlesCopy_MemcpyReference)->Unit(benchmark::kMicrosecond);

LegacyParticleArray LegacyParticles()
{
    LegacyParticleArray particles(kMemParticles);
    particles.resize_initialized(kLegacyParticleLimit, LegacyParticle());
    Rand rand(9);
    for (LegacyParticle& p : particles)
    {
        p.position = Vector3f(rand.GetFloat(), rand.GetFloat(), rand.GetFloat());
        p.velocity = Vector3f(0.0f, 1.0f, 0.0f);
        p.size = 1.0f;
        // Enough life for every iteration: none dies.
        p.energy = p.startEnergy = 1e9f;
    }
    return particles;
}

void BM_LegacyAnimatorUpdate_16250(benchmark::State& state)
{
    RegisterParticleClassesOnce();
    ParticleAnimator& animator =
        *static_cast<ParticleAnimator*>(Object::Produce(kClassID_ParticleAnimator, 0, kMemBaseObject, kCreateObjectDefault));
    animator.m_DoesAnimateColor = false;
    animator.m_Force = Vector3f(0.0f, -1.0f, 0.0f);
    animator.m_Damping = 0.9f;
    animator.m_SizeGrow = 0.1f;
    LegacyParticleArray particles = LegacyParticles();
    PrivateParticleInfo info;
    for (auto _ : state)
    {
        animator.UpdateParticles(particles, info, 0.016f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)kLegacyParticleLimit);
    DestroySingleObject(&animator);
}
BENCHMARK(BM_LegacyAnimatorUpdate_16250)->Unit(benchmark::kMicrosecond);

// The same per-particle arithmetic as one plain loop: age, damp, force, the zero random force and
// axis, move, grow, bounds, spin.
void BM_LegacyAnimatorUpdate_PlainLoop(benchmark::State& state)
{
    LegacyParticleArray particles = LegacyParticles();
    MinMaxAABB aabb;
    const float dt = 0.016f, damp = std::pow(0.9f, dt), grow = std::pow(1.1f, dt);
    const Vector3f f(0.0f, -dt, 0.0f);
    Rand rand(2);
    for (auto _ : state)
    {
        aabb.Init();
        for (LegacyParticle& p : particles)
        {
            p.energy -= dt;
            if (!(p.energy > 0.0f))
                continue;
            p.velocity *= damp;
            p.velocity += f;
            p.velocity += Vector3f(RangedRandom(rand, -0.0f, 0.0f), RangedRandom(rand, -0.0f, 0.0f), RangedRandom(rand, -0.0f, 0.0f));
            p.velocity += Cross(Vector3f(0.0f, 0.0f, 0.0f), p.velocity);
            p.position += p.velocity * dt;
            p.size *= grow;
            aabb.Encapsulate(p.position);
            p.rotation += p.angularVelocity * dt;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)kLegacyParticleLimit);
}
BENCHMARK(BM_LegacyAnimatorUpdate_PlainLoop)->Unit(benchmark::kMicrosecond);
} // namespace

namespace
{
// The legacy renderer's quads for the same 16,250 particles: camera-facing, unturned, the size
// limit of a perspective camera 10 units behind them.
ParticleRendererNodeData LegacyNode(LegacyParticleArray& particles)
{
    ParticleRendererNodeData d;
    std::memset(&d, 0, sizeof(d));
    d.localToWorld.SetIdentity();
    d.worldToCamera.SetIdentity();
    d.worldToCamera.Get(2, 3) = -10.0f;
    d.cameraRotation = Quaternionf::identity();
    d.maxSizeConstant = 0.0f;
    d.maxSizeDepthFactor = -0.25f;
    d.renderMode = kLegacyRenderBillboard;
    d.useWorldSpace = true;
    d.particleCount = (int)particles.size();
    d.particles = particles.data();
    return d;
}

void BM_LegacyParticleQuads_16250(benchmark::State& state)
{
    LegacyParticleArray particles = LegacyParticles();
    const ParticleRendererNodeData d = LegacyNode(particles);
    std::vector<uint8_t> out(particles.size() * 4 * kLegacyParticleVertexStride);
    for (auto _ : state)
    {
        GenerateLegacyParticleQuads(d, out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)kLegacyParticleLimit);
}
BENCHMARK(BM_LegacyParticleQuads_16250)->Unit(benchmark::kMicrosecond);

// The same corners as one plain loop: world position, depth, the limited half size, four corners
// along the camera's axes, each written with the camera's z axis, the colour and the full sheet.
void BM_LegacyParticleQuads_PlainLoop(benchmark::State& state)
{
    struct Vertex
    {
        Vector3f position, normal;
        ColorRGBA32 color;
        float u, v;
    };
    LegacyParticleArray particles = LegacyParticles();
    const ParticleRendererNodeData d = LegacyNode(particles);
    std::vector<Vertex> out(particles.size() * 4);
    const Matrix4x4f m = Matrix4x4f::identity;
    const Vector3f right(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f), normal(0.0f, 0.0f, 1.0f);
    for (auto _ : state)
    {
        Vertex* v = out.data();
        for (const LegacyParticle& p : particles)
        {
            const Vector3f position = m.MultiplyPoint3(p.position);
            const float depth = d.worldToCamera.Get(2, 0) * position.x + d.worldToCamera.Get(2, 1) * position.y +
                                d.worldToCamera.Get(2, 2) * position.z + d.worldToCamera.Get(2, 3);
            const float h = std::min(d.maxSizeConstant + depth * d.maxSizeDepthFactor, p.size) * 0.5f;
            const Vector3f r = right * h, u = up * h;
            const Vector3f corners[4] = {position - r + u, position + r + u, position + r - u, position - r - u};
            const float us[4] = {0.0f, 1.0f, 1.0f, 0.0f}, vs[4] = {1.0f, 1.0f, 0.0f, 0.0f};
            for (int c = 0; c < 4; ++c, ++v)
            {
                v->position = corners[c];
                v->normal = normal;
                v->color = p.color;
                v->u = us[c];
                v->v = vs[c];
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)kLegacyParticleLimit);
}
BENCHMARK(BM_LegacyParticleQuads_PlainLoop)->Unit(benchmark::kMicrosecond);
} // namespace
