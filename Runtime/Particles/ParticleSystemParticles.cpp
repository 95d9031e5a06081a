#include "Runtime/Particles/ParticleSystemParticles.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

ParticleSystemParticles::ParticleSystemParticles()
    : usesAxisOfRotation(false), uses3DRotation(false), uses3DSize(false), usesTriggerEvents(false), m_RefCount(1)
{
}

void ParticleSystemParticles::array_resize(size_t n)
{
    const size_t old = array_size();
    if (n == old)
        return;
    ForEachArray([n](auto& array) { array.resize_uninitialized(n); });
    for (size_t q = old; q < n && usesTriggerEvents; ++q)
        triggerInside[q] = 0;
}

void ParticleSystemParticles::SetUsesTriggerEvents(bool on)
{
    if (on == usesTriggerEvents)
        return;
    usesTriggerEvents = on;
    if (!on)
    {
        triggerInside.clear();
        return;
    }
    triggerInside.reserve(array_capacity());
    triggerInside.resize_uninitialized(array_size());
    for (size_t q = 0; q < array_size(); ++q)
        triggerInside[q] = 0;
}

void ParticleSystemParticles::array_reserve(size_t n)
{
    if (array_capacity() >= n)
        return;
    ForEachArray([n](auto& array) { array.reserve(n); });
}

void ParticleSystemParticles::element_assign(size_t dst, size_t src)
{
    ForEachArray([dst, src](auto& array) { array[dst] = array[src]; });
}

void ParticleSystemParticles::element_swap(size_t a, size_t b)
{
    ForEachArray([a, b](auto& array) { std::swap(array[a], array[b]); });
}

namespace
{
void FillChannel(dynamic_array<float>& array, size_t n, float value)
{
    array.resize_uninitialized(n);
    for (size_t q = 0; q < n; ++q)
        array[q] = value;
}
} // namespace

void ParticleSystemParticles::SetUsesAxisOfRotation()
{
    usesAxisOfRotation = true;
    const size_t n = array_size();
    axisOfRotation.reserve(array_capacity());
    FillChannel(axisOfRotation.x, n, 0.0f);
    FillChannel(axisOfRotation.y, n, 1.0f);
    FillChannel(axisOfRotation.z, n, 0.0f);
}

void ParticleSystemParticles::SetUses3DRotation()
{
    uses3DRotation = true;
    const size_t n = array_size();
    for (dynamic_array<float>* array : {&rotation.x, &rotation.y, &angularVelocity.x, &angularVelocity.y})
    {
        array->reserve(array_capacity());
        FillChannel(*array, n, 0.0f);
    }
}

void ParticleSystemParticles::SetUses3DSize()
{
    uses3DSize = true;
    const size_t n = array_size();
    for (dynamic_array<float>* array : {&sizeY, &sizeZ})
    {
        array->reserve(array_capacity());
        array->resize_uninitialized(n);
        for (size_t q = 0; q < n; ++q)
            (*array)[q] = sizeX[q];
    }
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
        angularVelocity.z[p] = r.angularVelocity.z;
        if (r.startLifetime != 0.0f)
            agePercent[p] = (r.startLifetime - r.lifetime) / r.startLifetime * 100.0f;
        else
            agePercent[p] = 0.0f;
        invStartLifetime[p] = r.startLifetime != 0.0f ? 1.0f / r.startLifetime : INFINITY;
        sizeX[p] = r.size.x;
        rotation.z[p] = r.rotation.z;
        if (usesAxisOfRotation)
            axisOfRotation.assign(p, r.axisOfRotation);
        if (uses3DRotation)
        {
            rotation.x[p] = r.rotation.x;
            rotation.y[p] = r.rotation.y;
            angularVelocity.x[p] = r.angularVelocity.x;
            angularVelocity.y[p] = r.angularVelocity.y;
        }
        if (uses3DSize)
        {
            sizeY[p] = r.size.y;
            sizeZ[p] = r.size.z;
        }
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
    const float *spin = angularVelocity.z.data() + first, *turn = rotation.z.data() + first, *size = sizeX.data() + first;
    const ColorRGBA32* colors = color.data() + first;
    const uint32_t* seeds = randomSeed.data() + first;
    const float *age = agePercent.data() + first, *inverseLife = invStartLifetime.data() + first;
    const float *emit0 = emitAccumulator[0].data() + first, *emit1 = emitAccumulator[1].data() + first;
    // Scripts' reads switch the axis channel on: it is read where kept.
    const float* axisX = usesAxisOfRotation ? axisOfRotation.x.data() + first : nullptr;
    const float* axisY = usesAxisOfRotation ? axisOfRotation.y.data() + first : nullptr;
    const float* axisZ = usesAxisOfRotation ? axisOfRotation.z.data() + first : nullptr;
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
        if (uses3DRotation || uses3DSize)
        {
            for (size_t j = 0; j < n; ++j)
            {
                const size_t i = first + begin + j;
                ParticleSystemParticle& r = records[begin + j];
                r.axisOfRotation = usesAxisOfRotation ? axisOfRotation.Get(i) : Vector3f(0.0f, 1.0f, 0.0f);
                r.rotation = uses3DRotation ? rotation.Get(i) : Vector3f(0.0f, 0.0f, rotation.z[i]);
                r.angularVelocity = uses3DRotation ? angularVelocity.Get(i) : Vector3f(0.0f, 0.0f, angularVelocity.z[i]);
                r.size = uses3DSize ? Vector3f(sizeX[i], sizeY[i], sizeZ[i]) : Vector3f(sizeX[i], sizeX[i], sizeX[i]);
                r.color = color[i];
                r.randomSeed = randomSeed[i];
                r.lifetime = remaining[j];
                r.startLifetime = total[j];
                r.emitAccumulator[0] = emitAccumulator[0][i];
                r.emitAccumulator[1] = emitAccumulator[1][i];
            }
            continue;
        }
        for (size_t j = 0; j < n; ++j)
        {
            const size_t i = begin + j;
            uint8_t* r = block + j * sizeof(ParticleSystemParticle);
            if (axisX != nullptr)
            {
                Store(r, 48, Pair(axisX + i, axisY + i));
                Store(r, 56, Pair(axisZ + i, &zero)); // axis z, rotation x
            }
            else
            {
                Store(r, 48, axisXY); // axis of rotation x, y: (0, 1)
                Store(r, 56, zeros);  // axis z, rotation x
            }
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
