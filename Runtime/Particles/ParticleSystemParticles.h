#pragma once
// The live particles of one system as a structure of arrays, one array per scalar channel, so
// that the step works on four particles at a time; shared by reference count with whoever reads
// it while the system may be destroyed.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Memory/MemoryLabels.h"

struct ParticleSystemVector3Array
{
    dynamic_array<float> x{kMemParticles}, y{kMemParticles}, z{kMemParticles};

    Vector3f Get(size_t i) const { return Vector3f(x[i], y[i], z[i]); }
    void assign(size_t i, const Vector3f& v) { x[i] = v.x; y[i] = v.y; z[i] = v.z; }
    void increment(size_t i, const Vector3f& v) { x[i] += v.x; y[i] += v.y; z[i] += v.z; }
    void resize(size_t n) { x.resize_uninitialized(n); y.resize_uninitialized(n); z.resize_uninitialized(n); }
    void reserve(size_t n) { x.reserve(n); y.reserve(n); z.reserve(n); }
};

// The single-record form scripts read, write and emit particles in.
struct ParticleSystemParticle
{
    Vector3f position;
    Vector3f velocity;
    Vector3f animatedVelocity;
    Vector3f initialVelocity;
    Vector3f axisOfRotation;
    Vector3f rotation;
    Vector3f angularVelocity;
    Vector3f size;
    ColorRGBA32 color;
    uint32_t randomSeed;
    float lifetime;      // remaining seconds
    float startLifetime; // total seconds
    float emitAccumulator[2];
};
static_assert(sizeof(ParticleSystemParticle) == 120, "the record scripts exchange is 120 bytes");

class ParticleSystemParticles
{
public:
    ParticleSystemParticles();

    ParticleSystemVector3Array position;
    ParticleSystemVector3Array velocity;
    ParticleSystemVector3Array animatedVelocity;
    ParticleSystemVector3Array initialVelocity; // the emitter's velocity at birth (inherit velocity)
    // The axis a mesh particle turns about without 3D rotation; kept only with usesAxisOfRotation.
    ParticleSystemVector3Array axisOfRotation;
    // Radians: z always, x and y only with uses3DRotation.
    ParticleSystemVector3Array rotation;
    // Radians per second: z always, x and y only with uses3DRotation.
    ParticleSystemVector3Array angularVelocity;
    // Full sizes: x always, y and z only with uses3DSize.
    dynamic_array<float> sizeX{kMemParticles};
    dynamic_array<float> sizeY{kMemParticles};
    dynamic_array<float> sizeZ{kMemParticles};
    dynamic_array<ColorRGBA32> color{kMemParticles};
    dynamic_array<uint32_t> randomSeed{kMemParticles};
    dynamic_array<float> agePercent{kMemParticles};
    dynamic_array<float> invStartLifetime{kMemParticles};
    // Per birth sub-emitter slot: what the particle's continuous emission has not emitted yet.
    dynamic_array<float> emitAccumulator[2] = {dynamic_array<float>(kMemParticles), dynamic_array<float>(kMemParticles)};
    // Per particle, 1 when it was inside a trigger collider at the last test; kept only with
    // usesTriggerEvents. It moves with its particle (a killed particle's slot takes the last one's).
    dynamic_array<uint32_t> triggerInside{kMemParticles};

    // The optional channels: arrays outside their channel are ignored by every operation.
    bool usesAxisOfRotation;
    bool uses3DRotation;
    bool uses3DSize;
    bool usesTriggerEvents;

    size_t array_size() const { return position.x.size(); }
    size_t array_capacity() const { return position.x.capacity(); }
    // Every array to exactly n (new elements are not initialised, but for clear trigger bits).
    void array_resize(size_t n);
    void array_reserve(size_t n);
    void element_assign(size_t dst, size_t src);
    void element_swap(size_t a, size_t b);
    // Channel switches: each (re)sizes and fills its arrays every time it is called. The axis
    // starts at (0, 1, 0), 3D rotations and speeds at 0, 3D sizes at the particle's size x.
    void SetUsesAxisOfRotation();
    void SetUses3DRotation();
    void SetUses3DSize();
    // The flag only: the arrays stay and are refilled when the channel comes on again.
    void DisableUses3DRotation() { uses3DRotation = false; }
    void DisableUses3DSize() { uses3DSize = false; }
    // On: every particle's trigger bit starts clear; off: the bits are released.
    void SetUsesTriggerEvents(bool on);
    // Calls f with every array of the storage's channels (each of 4-byte elements).
    template<class F>
    void ForEachArray(F f)
    {
        for (ParticleSystemVector3Array* v : {&position, &velocity, &animatedVelocity, &initialVelocity})
        {
            f(v->x);
            f(v->y);
            f(v->z);
        }
        if (usesAxisOfRotation)
        {
            f(axisOfRotation.x);
            f(axisOfRotation.y);
            f(axisOfRotation.z);
        }
        f(rotation.z);
        f(angularVelocity.z);
        if (uses3DRotation)
        {
            f(rotation.x);
            f(rotation.y);
            f(angularVelocity.x);
            f(angularVelocity.y);
        }
        f(sizeX);
        if (uses3DSize)
        {
            f(sizeY);
            f(sizeZ);
        }
        f(color);
        f(randomSeed);
        f(agePercent);
        f(invStartLifetime);
        f(emitAccumulator[0]);
        f(emitAccumulator[1]);
        if (usesTriggerEvents)
            f(triggerInside);
    }
    // Appends records; a start lifetime of 0 gives age 0 and an infinite inverse lifetime, so
    // that the particle dies at its next step.
    void AddParticles(const ParticleSystemParticle* records, size_t count, const Vector3f& emitterVelocity);
    void CopyToArrayAOS(ParticleSystemParticle* records, size_t count, size_t first) const;
    // Writes records over the particles from first on (the storage already holds them).
    void CopyFromArrayAOS(const ParticleSystemParticle* records, size_t count, size_t first);

    // Holders: the system and whoever reads the particles beside it. Release is true for the last.
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    bool Release() { return m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1; }

private:
    std::atomic<int> m_RefCount;
};

// n rounded up to a multiple of m (a power of two).
inline size_t RoundUpMultiple(size_t n, size_t m)
{
    return (n + m - 1) & ~(m - 1);
}
