#include "Runtime/Particles/ParticleSystemParticles.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

ParticleSystemParticles::ParticleSystemParticles() : m_RefCount(1) {}

void ParticleSystemParticles::array_resize(size_t n)
{
    if (n == array_size())
        return;
    position.resize(n);
    velocity.resize(n);
    animatedVelocity.resize(n);
    initialVelocity.resize(n);
    rotation.resize_uninitialized(n);
    angularVelocity.resize_uninitialized(n);
    sizeX.resize_uninitialized(n);
    color.resize_uninitialized(n);
    randomSeed.resize_uninitialized(n);
    agePercent.resize_uninitialized(n);
    invStartLifetime.resize_uninitialized(n);
    for (dynamic_array<float>& a : emitAccumulator)
        a.resize_uninitialized(n);
}

void ParticleSystemParticles::array_reserve(size_t n)
{
    if (array_capacity() >= n)
        return;
    position.reserve(n);
    velocity.reserve(n);
    animatedVelocity.reserve(n);
    initialVelocity.reserve(n);
    rotation.reserve(n);
    angularVelocity.reserve(n);
    sizeX.reserve(n);
    color.reserve(n);
    randomSeed.reserve(n);
    agePercent.reserve(n);
    invStartLifetime.reserve(n);
    for (dynamic_array<float>& a : emitAccumulator)
        a.reserve(n);
}

void ParticleSystemParticles::element_assign(size_t dst, size_t src)
{
    position.assign(dst, position.Get(src));
    velocity.assign(dst, velocity.Get(src));
    animatedVelocity.assign(dst, animatedVelocity.Get(src));
    initialVelocity.assign(dst, initialVelocity.Get(src));
    rotation[dst] = rotation[src];
    angularVelocity[dst] = angularVelocity[src];
    sizeX[dst] = sizeX[src];
    color[dst] = color[src];
    randomSeed[dst] = randomSeed[src];
    agePercent[dst] = agePercent[src];
    invStartLifetime[dst] = invStartLifetime[src];
    for (dynamic_array<float>& a : emitAccumulator)
        a[dst] = a[src];
}

void ParticleSystemParticles::element_swap(size_t a, size_t b)
{
    auto swap3 = [a, b](ParticleSystemVector3Array& v) {
        std::swap(v.x[a], v.x[b]);
        std::swap(v.y[a], v.y[b]);
        std::swap(v.z[a], v.z[b]);
    };
    swap3(position);
    swap3(velocity);
    swap3(animatedVelocity);
    swap3(initialVelocity);
    std::swap(rotation[a], rotation[b]);
    std::swap(angularVelocity[a], angularVelocity[b]);
    std::swap(sizeX[a], sizeX[b]);
    std::swap(color[a], color[b]);
    std::swap(randomSeed[a], randomSeed[b]);
    std::swap(agePercent[a], agePercent[b]);
    std::swap(invStartLifetime[a], invStartLifetime[b]);
    for (dynamic_array<float>& e : emitAccumulator)
        std::swap(e[a], e[b]);
}

void ParticleSystemParticles::AddParticles(const ParticleSystemParticle* records, size_t count, const Vector3f&)
{
    const size_t old = array_size();
    array_reserve(RoundUpMultiple(old + count, 64));
    array_resize(old + count);
    CopyFromArrayAOS(records, count, old);
    for (size_t i = 0; i < count; ++i)
        animatedVelocity.assign(old + i, Vector3f(0.0f, 0.0f, 0.0f));
}

void ParticleSystemParticles::CopyFromArrayAOS(const ParticleSystemParticle* records, size_t count, size_t first)
{
    for (size_t i = 0; i < count; ++i)
    {
        const ParticleSystemParticle& r = records[i];
        const size_t p = first + i;
        position.assign(p, r.position);
        velocity.assign(p, r.velocity);
        animatedVelocity.assign(p, r.animatedVelocity);
        initialVelocity.assign(p, r.initialVelocity);
        angularVelocity[p] = r.angularVelocity.z;
        if (r.startLifetime != 0.0f)
            agePercent[p] = (r.startLifetime - r.lifetime) / r.startLifetime * 100.0f;
        else
            agePercent[p] = 0.0f;
        invStartLifetime[p] = r.startLifetime != 0.0f ? 1.0f / r.startLifetime : INFINITY;
        sizeX[p] = r.size.x;
        rotation[p] = r.rotation.z;
        color[p] = r.color;
        randomSeed[p] = r.randomSeed;
        emitAccumulator[0][p] = r.emitAccumulator[0];
        emitAccumulator[1][p] = r.emitAccumulator[1];
    }
}

namespace
{
// Inlined with a constant count for whole blocks, so the loop runs four wide.
inline __attribute__((always_inline)) void RemainingAndTotalLife(const float* age, const float* inverseLife, size_t n,
                                                                 float* remaining, float* total)
{
    for (size_t e = 0; e < n; ++e)
    {
        remaining[e] = (1.0f - age[e] * 0.01f) / inverseLife[e];
        total[e] = 1.0f / inverseLife[e];
    }
}
} // namespace

namespace
{
// Two 4-byte values as one 8-byte store, the first at the lower address (both targets are
// little-endian).
inline __attribute__((always_inline)) uint64_t Pair(const void* first, const void* second)
{
    uint32_t a, b;
    std::memcpy(&a, first, sizeof(a));
    std::memcpy(&b, second, sizeof(b));
    return (uint64_t)a | ((uint64_t)b << 32);
}

inline __attribute__((always_inline)) void Store(uint8_t* record, size_t offset, uint64_t value)
{
    std::memcpy(record + offset, &value, sizeof(value));
}
} // namespace

void ParticleSystemParticles::CopyToArrayAOS(ParticleSystemParticle* records, size_t count, size_t first) const
{
    // The record's 30 words go as 15 pairs: writing them one by one, the copy waited on the stores.
    // Blocks of records are written in two passes while they are in the cache (the vectors, then
    // the rest): one pass over all eighteen arrays has more pointers than registers. The two
    // divisions a record run four at a time over the block first.
    const size_t kBlock = 64;
    alignas(16) float remaining[kBlock], total[kBlock];
    const float *px = position.x.data() + first, *py = position.y.data() + first, *pz = position.z.data() + first;
    const float *vx = velocity.x.data() + first, *vy = velocity.y.data() + first, *vz = velocity.z.data() + first;
    const float *ax = animatedVelocity.x.data() + first, *ay = animatedVelocity.y.data() + first;
    const float* az = animatedVelocity.z.data() + first;
    const float *ix = initialVelocity.x.data() + first, *iy = initialVelocity.y.data() + first;
    const float* iz = initialVelocity.z.data() + first;
    const float *spin = angularVelocity.data() + first, *turn = rotation.data() + first, *size = sizeX.data() + first;
    const ColorRGBA32* colors = color.data() + first;
    const uint32_t* seeds = randomSeed.data() + first;
    const float *age = agePercent.data() + first, *inverseLife = invStartLifetime.data() + first;
    const float *emit0 = emitAccumulator[0].data() + first, *emit1 = emitAccumulator[1].data() + first;
    const float zero = 0.0f, one = 1.0f;
    const uint64_t axisXY = Pair(&zero, &one), zeros = Pair(&zero, &zero);
    for (size_t begin = 0; begin < count; begin += kBlock)
    {
        const size_t n = std::min(kBlock, count - begin);
        uint8_t* block = reinterpret_cast<uint8_t*>(records + begin);
        for (size_t j = 0; j < n; ++j)
        {
            const size_t i = begin + j;
            uint8_t* r = block + j * sizeof(ParticleSystemParticle);
            Store(r, 0, Pair(px + i, py + i));
            Store(r, 8, Pair(pz + i, vx + i));
            Store(r, 16, Pair(vy + i, vz + i));
            Store(r, 24, Pair(ax + i, ay + i));
            Store(r, 32, Pair(az + i, ix + i));
            Store(r, 40, Pair(iy + i, iz + i));
        }
        if (n == kBlock)
            RemainingAndTotalLife(age + begin, inverseLife + begin, kBlock, remaining, total);
        else
            RemainingAndTotalLife(age + begin, inverseLife + begin, n, remaining, total);
        for (size_t j = 0; j < n; ++j)
        {
            const size_t i = begin + j;
            uint8_t* r = block + j * sizeof(ParticleSystemParticle);
            Store(r, 48, axisXY);              // axis of rotation x, y: (0, 1)
            Store(r, 56, zeros);               // axis z, rotation x
            Store(r, 64, Pair(&zero, turn + i)); // rotation y, z
            Store(r, 72, zeros);               // angular velocity x, y
            Store(r, 80, Pair(spin + i, size + i));
            Store(r, 88, Pair(size + i, size + i));
            Store(r, 96, Pair(colors + i, seeds + i));
            Store(r, 104, Pair(remaining + j, total + j));
            Store(r, 112, Pair(emit0 + i, emit1 + i));
        }
    }
}

static_assert(offsetof(ParticleSystemParticle, axisOfRotation) == 48 && offsetof(ParticleSystemParticle, size) == 84 &&
                  offsetof(ParticleSystemParticle, color) == 96 && offsetof(ParticleSystemParticle, emitAccumulator) == 112,
              "CopyToArrayAOS writes the record by these offsets");
