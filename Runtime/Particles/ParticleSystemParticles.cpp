#include "Runtime/Particles/ParticleSystemParticles.h"

#include <cmath>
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

void ParticleSystemParticles::CopyToArrayAOS(ParticleSystemParticle* records, size_t count, size_t first) const
{
    for (size_t i = 0; i < count; ++i)
    {
        const size_t p = first + i;
        ParticleSystemParticle& r = records[i];
        r.position = position.Get(p);
        r.velocity = velocity.Get(p);
        r.animatedVelocity = animatedVelocity.Get(p);
        r.initialVelocity = initialVelocity.Get(p);
        r.angularVelocity = Vector3f(0.0f, 0.0f, angularVelocity[p]);
        r.axisOfRotation = Vector3f(0.0f, 1.0f, 0.0f);
        r.rotation = Vector3f(0.0f, 0.0f, rotation[p]);
        r.size = Vector3f(sizeX[p], sizeX[p], sizeX[p]);
        r.color = color[p];
        r.randomSeed = randomSeed[p];
        r.startLifetime = 1.0f / invStartLifetime[p];
        r.lifetime = (1.0f - agePercent[p] * 0.01f) / invStartLifetime[p];
        r.emitAccumulator[0] = emitAccumulator[0][p];
        r.emitAccumulator[1] = emitAccumulator[1][p];
    }
}
