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

// Which particles were inside a trigger at the last test (one bit each, kept only while trigger
// events are on) and the particles of the current update by trigger event.
struct TriggerEvents
{
    enum EventType
    {
        kInside = 0,
        kOutside = 1,
        kEnter = 2,
        kExit = 3
    };
    dynamic_array<int32_t> inside{kMemParticles}, outside{kMemParticles}, enter{kMemParticles}, exit{kMemParticles};
    dynamic_array<uint32_t> bits{kMemParticles}; // 32 particles a word
    size_t bitCount = 0;

    bool GetBit(size_t i) const { return (bits[i >> 5] >> (i & 31u)) & 1u; }
    void SetBit(size_t i, bool on)
    {
        const uint32_t mask = 1u << (i & 31u);
        bits[i >> 5] = on ? (bits[i >> 5] | mask) : (bits[i >> 5] & ~mask);
    }
    // Grows to n bits, the new ones clear; never shrinks.
    void GrowBits(size_t n);
    void FreeBits()
    {
        bits.clear();
        bitCount = 0;
    }
    TriggerEvents& operator=(const TriggerEvents& other);
    // The particle indices of one event type (0 to 3).
    dynamic_array<int32_t>& List(int type) { return type == kInside ? inside : type == kOutside ? outside : type == kEnter ? enter : exit; }
    const dynamic_array<int32_t>& List(int type) const { return const_cast<TriggerEvents*>(this)->List(type); }
    // Empties the four lists; their storage stays.
    void Clear()
    {
        for (dynamic_array<int32_t>* list : {&inside, &outside, &enter, &exit})
            list->resize_uninitialized(0);
    }
};

class ParticleSystemParticles
{
public:
    ParticleSystemParticles();

    ParticleSystemVector3Array position;
    ParticleSystemVector3Array velocity;
    ParticleSystemVector3Array animatedVelocity;
    // The emitter's velocity at birth (inherit velocity); kept only with usesInitialVelocity.
    ParticleSystemVector3Array initialVelocity;
    // The axis a mesh particle turns about without 3D rotation; kept only with usesAxisOfRotation.
    ParticleSystemVector3Array axisOfRotation;
    // Radians: z always, x and y only with uses3DRotation.
    ParticleSystemVector3Array rotation;
    // Radians per second, only with usesRotationalSpeed: z, and x and y with uses3DRotation too.
    ParticleSystemVector3Array angularVelocity;
    // Full sizes: x always, y and z only with uses3DSize.
    dynamic_array<float> sizeX{kMemParticles};
    dynamic_array<float> sizeY{kMemParticles};
    dynamic_array<float> sizeZ{kMemParticles};
    dynamic_array<ColorRGBA32> color{kMemParticles};
    dynamic_array<uint32_t> randomSeed{kMemParticles};
    dynamic_array<float> agePercent{kMemParticles};
    dynamic_array<float> invStartLifetime{kMemParticles};
    // Per birth sub-emitter slot: what the particle's continuous emission has not emitted yet;
    // the first numEmitAccumulators are kept.
    dynamic_array<float> emitAccumulator[2] = {dynamic_array<float>(kMemParticles), dynamic_array<float>(kMemParticles)};
    TriggerEvents triggerEvents;

    // The optional channels: arrays outside their channel are ignored by every operation.
    bool usesAxisOfRotation;
    bool usesRotationalSpeed;
    bool uses3DRotation;
    bool uses3DSize;
    bool usesInitialVelocity;
    bool usesTriggerEvents;
    int numEmitAccumulators;

    size_t array_size() const { return position.x.size(); }
    size_t array_capacity() const { return position.x.capacity(); }
    // Every array to exactly n (new elements are not initialised, but for clear trigger bits).
    void array_resize(size_t n);
    void array_reserve(size_t n);
    void element_assign(size_t dst, size_t src);
    // Exchanges two particles. The three rarest channels take part by the flags given here (the
    // axis of rotation, the initial velocity, the trigger bit), so that a loop of swaps tests none
    // of them; the caller picks the instance from the storage's flags.
    template<bool AxisOfRotation, bool InitialVelocity, bool TriggerBit>
    void element_swap(size_t a, size_t b)
    {
        ForEachArrayOf<AxisOfRotation, InitialVelocity>([a, b](auto& array) {
            const auto t = array[a];
            array[a] = array[b];
            array[b] = t;
        });
        if (TriggerBit)
        {
            const bool t = triggerEvents.GetBit(a);
            triggerEvents.SetBit(a, triggerEvents.GetBit(b));
            triggerEvents.SetBit(b, t);
        }
    }
    // Channel switches: each (re)sizes and fills its arrays every time it is called. The axis
    // starts at (0, 1, 0), 3D rotations, speeds, initial velocities and accumulators at 0, 3D
    // sizes at the particle's size x.
    void SetUsesAxisOfRotation();
    void SetUsesRotationalSpeed();
    void SetUses3DRotation();
    void SetUses3DSize();
    void SetUsesInitialVelocity();
    // Keeps the first n (at most 2) accumulators; those from the current count up are refilled.
    void SetUsesEmitAccumulator(int n);
    // On: a clear bit for every particle; off: the bits are freed.
    void SetUsesTriggerEvents(bool on);
    // The flag only: the arrays stay and are refilled when the channel comes on again.
    void DisableUses3DRotation() { uses3DRotation = false; }
    void DisableUses3DSize() { uses3DSize = false; }
    // Calls f with every array of the storage's channels (each of 4-byte elements), the axis and
    // initial velocity as the template flags say, the other optional channels by their flags.
    template<bool AxisOfRotation, bool InitialVelocity, class F>
    void ForEachArrayOf(F f)
    {
        for (ParticleSystemVector3Array* v : {&position, &velocity, &animatedVelocity})
        {
            f(v->x);
            f(v->y);
            f(v->z);
        }
        if (InitialVelocity)
        {
            f(initialVelocity.x);
            f(initialVelocity.y);
            f(initialVelocity.z);
        }
        if (AxisOfRotation)
        {
            f(axisOfRotation.x);
            f(axisOfRotation.y);
            f(axisOfRotation.z);
        }
        f(rotation.z);
        if (uses3DRotation)
        {
            f(rotation.x);
            f(rotation.y);
        }
        if (usesRotationalSpeed)
        {
            f(angularVelocity.z);
            if (uses3DRotation)
            {
                f(angularVelocity.x);
                f(angularVelocity.y);
            }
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
        for (int k = 0; k < numEmitAccumulators; ++k)
            f(emitAccumulator[k]);
    }
    template<class F>
    void ForEachArray(F f)
    {
        if (usesAxisOfRotation)
            usesInitialVelocity ? ForEachArrayOf<true, true>(f) : ForEachArrayOf<true, false>(f);
        else
            usesInitialVelocity ? ForEachArrayOf<false, true>(f) : ForEachArrayOf<false, false>(f);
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
