/*
 * Stores particles as one array a channel and converts them to and from whole records. Optional
 * channels have a flag: a SetUses method sets it and fills the channel for the particles already
 * there, and the conversions test it before touching the arrays. AddParticles is the way in for
 * new particles: it reserves, resizes, copies the records and then resets the state a new particle
 * must not inherit. Growing leaves the new slots' values undefined, so whoever resizes has to
 * write them before they are read. Trigger bits lie beside the arrays and never shrink with them.
 */
#include "Runtime/Particles/ParticleSystemParticles.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

// Only ever raises the count; a smaller n changes nothing.
void TriggerEvents::GrowBits(size_t n)
{
    if (n <= bitCount)
        return;
    // Rounded up to whole 32-bit words: 33 bits take 2.
    const size_t words = (n + 31) / 32;
    const size_t oldWords = bits.size();
    bits.resize_uninitialized(std::max(words, oldWords));
    // The bits above the old count are clear: the rest of the last old word, then the new words.
    if (bitCount % 32 != 0)
        bits[bitCount / 32] &= (1u << (bitCount % 32)) - 1u;
    // Begins after the last partly used word, which was masked just above. Growing from 40 to 70
    // bits keeps the low 8 bits of word 1, clears its other 24 and zeroes word 2.
    for (size_t w = (bitCount + 31) / 32; w < bits.size(); ++w)
        bits[w] = 0;
    bitCount = n;
}

TriggerEvents& TriggerEvents::operator=(const TriggerEvents& other)
{
    // Assigning the lists from their own storage would be unsafe, so self-assignment leaves early.
    if (this == &other)
        return *this;
    inside.assign(other.inside.begin(), other.inside.end());
    outside.assign(other.outside.begin(), other.outside.end());
    enter.assign(other.enter.begin(), other.enter.end());
    exit.assign(other.exit.begin(), other.exit.end());
    bits.assign(other.bits.begin(), other.bits.end());
    // Has to travel with the bits, because GrowBits relies on it to know which of them are valid.
    bitCount = other.bitCount;
    return *this;
}

// All optional channels start off, and the count of 1 is the creator's own reference.
ParticleSystemParticles::ParticleSystemParticles()
    : usesAxisOfRotation(false), usesRotationalSpeed(false), uses3DRotation(false), uses3DSize(false),
      usesInitialVelocity(false), usesTriggerEvents(false), numEmitAccumulators(0), m_RefCount(1)
{
}

void ParticleSystemParticles::array_resize(size_t n)
{
    const size_t old = array_size();
    if (n == old)
        return;
    // The new slots hold undefined values until the caller writes them.
    ForEachArray([n](auto& array) { array.resize_uninitialized(n); });
    if (!usesTriggerEvents)
        return;
    // Growing comes first, so that the loop below only sets bits that exist. Going from 10
    // particles to 6 and back to 8 grows nothing, yet slots 6 and 7 still need clearing.
    triggerEvents.GrowBits(n);
    // Slots given up keep their bits: a particle that takes one again was never inside.
    for (size_t q = old; q < n; ++q)
        triggerEvents.SetBit(q, false);
}

void ParticleSystemParticles::array_reserve(size_t n)
{
    if (array_capacity() >= n)
        return;
    ForEachArray([n](auto& array) { array.reserve(n); });
    // Gives the bits their room now too, so a later resize up to n finds them already there.
    if (usesTriggerEvents)
        triggerEvents.GrowBits(n);
}

// Overwrites dst and leaves src as it was; both have to be below the array size.
void ParticleSystemParticles::element_assign(size_t dst, size_t src)
{
    ForEachArray([dst, src](auto& array) { array[dst] = array[src]; });
}

namespace
{
void FillChannel(dynamic_array<float>& array, size_t n, float value)
{
    array.resize_uninitialized(n);
    for (size_t q = 0; q < n; ++q)
        array[q] = value;
}

void FillChannel(ParticleSystemVector3Array& array, size_t n, size_t capacity, const Vector3f& value)
{
    // Matches the capacity of the other arrays, so growth within it does not reallocate this
    // channel.
    array.reserve(capacity);
    FillChannel(array.x, n, value.x);
    FillChannel(array.y, n, value.y);
    FillChannel(array.z, n, value.z);
}
} // namespace

// Existing particles get (0, 1, 0), the same axis CopyToArrayAOS reports while the channel is off.
// Another call overwrites the axes stored since.
void ParticleSystemParticles::SetUsesAxisOfRotation()
{
    usesAxisOfRotation = true;
    FillChannel(axisOfRotation, array_size(), array_capacity(), Vector3f(0.0f, 1.0f, 0.0f));
}

void ParticleSystemParticles::SetUsesRotationalSpeed()
{
    usesRotationalSpeed = true;
    const size_t n = array_size();
    for (dynamic_array<float>* array : {&angularVelocity.z, &angularVelocity.x, &angularVelocity.y})
    {
        // The x and y speeds exist only with 3D rotation. SetUses3DRotation calls this method
        // again, so the two can be turned on in either order.
        if (array != &angularVelocity.z && !uses3DRotation)
            continue;
        array->reserve(array_capacity());
        FillChannel(*array, n, 0.0f);
    }
}

void ParticleSystemParticles::SetUses3DRotation()
{
    uses3DRotation = true;
    const size_t n = array_size();
    // Zero angles about x and y leave the rotation of existing particles as it was.
    for (dynamic_array<float>* array : {&rotation.x, &rotation.y})
    {
        array->reserve(array_capacity());
        FillChannel(*array, n, 0.0f);
    }
    // The speed's x and y come with it.
    if (usesRotationalSpeed)
        SetUsesRotationalSpeed();
}

void ParticleSystemParticles::SetUsesInitialVelocity()
{
    usesInitialVelocity = true;
    FillChannel(initialVelocity, array_size(), array_capacity(), Vector3f(0.0f, 0.0f, 0.0f));
}

void ParticleSystemParticles::SetUsesEmitAccumulator(int n)
{
    // There are two accumulator arrays, so the number is held to 0..2.
    n = std::min(std::max(n, 0), 2);
    // Only channels being added are zeroed: going from 1 to 2 fills the second and keeps what the
    // first has gathered.
    for (int k = numEmitAccumulators; k < n; ++k)
    {
        emitAccumulator[k].reserve(array_capacity());
        FillChannel(emitAccumulator[k], array_size(), 0.0f);
    }
    numEmitAccumulators = n;
}

void ParticleSystemParticles::SetUsesTriggerEvents(bool on)
{
    // Asking for the present state changes nothing, so the bits survive. A real change drops them,
    // and turning the events on starts with no particle marked inside.
    if (on == usesTriggerEvents)
        return;
    usesTriggerEvents = on;
    triggerEvents.FreeBits();
    if (on)
        triggerEvents.GrowBits(array_size());
}

void ParticleSystemParticles::SetUses3DSize()
{
    uses3DSize = true;
    const size_t n = array_size();
    for (dynamic_array<float>* array : {&sizeY, &sizeZ})
    {
        array->reserve(array_capacity());
        array->resize_uninitialized(n);
        // Copying x keeps existing particles uniform until something writes y and z.
        for (size_t q = 0; q < n; ++q)
            (*array)[q] = sizeX[q];
    }
}

void ParticleSystemParticles::AddParticles(const ParticleSystemParticle* records, size_t count, const Vector3f& emitterVelocity)
{
    const size_t old = array_size();
    // Capacity goes up in steps of 64, so small emissions do not each reallocate: 100 particles
    // plus 10 reserve 128.
    array_reserve(RoundUpMultiple(old + count, 64));
    array_resize(old + count);
    // Has to follow the resize, as it writes straight into the new slots from old onward.
    CopyFromArrayAOS(records, count, old);
    for (size_t i = 0; i < count; ++i)
    {
        const size_t p = old + i;
        // Replaces values the copy has just taken from the records. A new particle starts with no
        // animated velocity, the emitter's velocity as its initial one and empty accumulators,
        // whatever the record held.
        animatedVelocity.assign(p, Vector3f(0.0f, 0.0f, 0.0f));
        if (usesInitialVelocity)
            initialVelocity.assign(p, emitterVelocity);
        for (int k = 0; k < numEmitAccumulators; ++k)
            emitAccumulator[k][p] = 0.0f;
        if (usesTriggerEvents)
            triggerEvents.SetBit(p, false);
    }
}

// The arrays must already hold first + count particles. Record fields whose channel is off are
// dropped.
void ParticleSystemParticles::CopyFromArrayAOS(const ParticleSystemParticle* records, size_t count, size_t first)
{
    for (size_t i = 0; i < count; ++i)
    {
        const ParticleSystemParticle& r = records[i];
        const size_t p = first + i;
        position.assign(p, r.position);
        velocity.assign(p, r.velocity);
        animatedVelocity.assign(p, r.animatedVelocity);
        if (usesInitialVelocity)
            initialVelocity.assign(p, r.initialVelocity);
        if (usesRotationalSpeed)
            angularVelocity.z[p] = r.angularVelocity.z;
        // The record holds the remaining life, the storage the share used up: 4 of 5 seconds left
        // gives 20 percent. A zero start lifetime is set apart because it would divide by zero.
        if (r.startLifetime != 0.0f)
            agePercent[p] = (r.startLifetime - r.lifetime) / r.startLifetime * 100.0f;
        else
            agePercent[p] = 0.0f;
        // Infinity makes a zero lifetime come back as zero, since CopyToArrayAOS divides by this
        // value.
        invStartLifetime[p] = r.startLifetime != 0.0f ? 1.0f / r.startLifetime : INFINITY;
        sizeX[p] = r.size.x;
        rotation.z[p] = r.rotation.z;
        if (usesAxisOfRotation)
            axisOfRotation.assign(p, r.axisOfRotation);
        if (uses3DRotation)
        {
            rotation.x[p] = r.rotation.x;
            rotation.y[p] = r.rotation.y;
            if (usesRotationalSpeed)
            {
                angularVelocity.x[p] = r.angularVelocity.x;
                angularVelocity.y[p] = r.angularVelocity.y;
            }
        }
        if (uses3DSize)
        {
            sizeY[p] = r.size.y;
            sizeZ[p] = r.size.z;
        }
        color[p] = r.color;
        randomSeed[p] = r.randomSeed;
        for (int k = 0; k < numEmitAccumulators; ++k)
            emitAccumulator[k][p] = r.emitAccumulator[k];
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
        // Undoes the conversion in CopyFromArrayAOS: age 20 and inverse 0.2 give 0.8 / 0.2 = 4
        // remaining and 1 / 0.2 = 5 in total.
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
    // Copies bits without converting them, so floats, colours and seeds can share a store.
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

// Reads particles first to first + count - 1, which must exist, and writes them to records
// starting at index 0.
void ParticleSystemParticles::CopyToArrayAOS(ParticleSystemParticle* records, size_t count, size_t first) const
{
    // The record's 30 words go as 15 pairs: writing them one by one, the copy waited on the stores.
    // Blocks of records are written in two passes while they are in the cache (the vectors, then
    // the rest): one pass over all eighteen arrays has more pointers than registers. The two
    // divisions a record run four at a time over the block first. Channels the storage does not
    // keep read from a block of zeros.
    const size_t kBlock = 64;
    alignas(16) float remaining[kBlock], total[kBlock];
    // Must be as long as a block, because a missing channel is indexed up to kBlock - 1 like a
    // real one.
    alignas(16) static const float kZeros[kBlock] = {};
    const float zero = 0.0f, one = 1.0f;
    const uint64_t axisXY = Pair(&zero, &one), zeros = Pair(&zero, &zero);
    for (size_t begin = 0; begin < count; begin += kBlock)
    {
        // The last block takes what is left: 150 records go as 64, 64 and 22.
        const size_t n = std::min(kBlock, count - begin);
        const size_t o = first + begin;
        const float *px = position.x.data() + o, *py = position.y.data() + o, *pz = position.z.data() + o;
        const float *vx = velocity.x.data() + o, *vy = velocity.y.data() + o, *vz = velocity.z.data() + o;
        const float *ax = animatedVelocity.x.data() + o, *ay = animatedVelocity.y.data() + o, *az = animatedVelocity.z.data() + o;
        // The zero block is not shifted by o as the arrays are: it serves each block from its own
        // start.
        const float* ix = usesInitialVelocity ? initialVelocity.x.data() + o : kZeros;
        const float* iy = usesInitialVelocity ? initialVelocity.y.data() + o : kZeros;
        const float* iz = usesInitialVelocity ? initialVelocity.z.data() + o : kZeros;
        const float* spin = usesRotationalSpeed ? angularVelocity.z.data() + o : kZeros;
        const float *turn = rotation.z.data() + o, *size = sizeX.data() + o;
        const ColorRGBA32* colors = color.data() + o;
        const uint32_t* seeds = randomSeed.data() + o;
        const float *age = agePercent.data() + o, *inverseLife = invStartLifetime.data() + o;
        const float* emit0 = numEmitAccumulators > 0 ? emitAccumulator[0].data() + o : kZeros;
        const float* emit1 = numEmitAccumulators > 1 ? emitAccumulator[1].data() + o : kZeros;
        uint8_t* block = reinterpret_cast<uint8_t*>(records + begin);
        for (size_t j = 0; j < n; ++j)
        {
            uint8_t* r = block + j * sizeof(ParticleSystemParticle);
            // First pass: bytes 0 to 47 hold the four velocity and position vectors. Pairs run
            // across field borders, so position z shares a store with velocity x.
            Store(r, 0, Pair(px + j, py + j));
            Store(r, 8, Pair(pz + j, vx + j));
            Store(r, 16, Pair(vy + j, vz + j));
            Store(r, 24, Pair(ax + j, ay + j));
            Store(r, 32, Pair(az + j, ix + j));
            Store(r, 40, Pair(iy + j, iz + j));
        }
        if (n == kBlock)
            RemainingAndTotalLife(age, inverseLife, kBlock, remaining, total);
        else
            RemainingAndTotalLife(age, inverseLife, n, remaining, total);
        // With 3D rotation or size the rest is assigned field by field. The packed pass further
        // down relies on zero x and y angles and on one size for all three axes.
        if (uses3DRotation || uses3DSize)
        {
            for (size_t j = 0; j < n; ++j)
            {
                const size_t i = o + j;
                ParticleSystemParticle& r = records[begin + j];
                r.axisOfRotation = usesAxisOfRotation ? axisOfRotation.Get(i) : Vector3f(0.0f, 1.0f, 0.0f);
                r.rotation = uses3DRotation ? rotation.Get(i) : Vector3f(0.0f, 0.0f, rotation.z[i]);
                // Without rotation speed the caller's field stays as it was.
                if (usesRotationalSpeed)
                    r.angularVelocity = uses3DRotation ? angularVelocity.Get(i) : Vector3f(0.0f, 0.0f, angularVelocity.z[i]);
                // Without 3D sizes y and z repeat x, matching what SetUses3DSize would fill in.
                r.size = uses3DSize ? Vector3f(sizeX[i], sizeY[i], sizeZ[i]) : Vector3f(sizeX[i], sizeX[i], sizeX[i]);
                r.color = color[i];
                r.randomSeed = randomSeed[i];
                r.lifetime = remaining[j];
                r.startLifetime = total[j];
                r.emitAccumulator[0] = emit0[j];
                r.emitAccumulator[1] = emit1[j];
            }
            continue;
        }
        // Null stands for a channel that is not kept, and the loop then stores the default axis.
        const float* axisX = usesAxisOfRotation ? axisOfRotation.x.data() + o : nullptr;
        const float* axisY = usesAxisOfRotation ? axisOfRotation.y.data() + o : nullptr;
        const float* axisZ = usesAxisOfRotation ? axisOfRotation.z.data() + o : nullptr;
        const bool spins = usesRotationalSpeed;
        for (size_t j = 0; j < n; ++j)
        {
            uint8_t* r = block + j * sizeof(ParticleSystemParticle);
            if (axisX != nullptr)
            {
                Store(r, 48, Pair(axisX + j, axisY + j));
                Store(r, 56, Pair(axisZ + j, &zero)); // axis z, rotation x
            }
            else
            {
                Store(r, 48, axisXY); // axis of rotation x, y: (0, 1)
                Store(r, 56, zeros);  // axis z, rotation x
            }
            Store(r, 64, Pair(&zero, turn + j)); // rotation y, z
            if (spins)
            {
                Store(r, 72, zeros); // angular velocity x, y
                // Angular velocity z and size x are neighbours at bytes 80 and 84. That is why the
                // other branch writes only four bytes at 84: a full pair would overwrite the
                // caller's field.
                Store(r, 80, Pair(spin + j, size + j));
            }
            else
                std::memcpy(r + 84, size + j, sizeof(float)); // the caller's angular velocity stays
            // Size y and z, both taken from the single size.
            Store(r, 88, Pair(size + j, size + j));
            Store(r, 96, Pair(colors + j, seeds + j));
            Store(r, 104, Pair(remaining + j, total + j));
            Store(r, 112, Pair(emit0 + j, emit1 + j));
        }
    }
}

// A field moved in the record stops the build here instead of letting the byte stores land in the
// wrong place. Whoever changes the layout has to change the offsets in both passes.
static_assert(offsetof(ParticleSystemParticle, axisOfRotation) == 48 && offsetof(ParticleSystemParticle, size) == 84 &&
                  offsetof(ParticleSystemParticle, color) == 96 && offsetof(ParticleSystemParticle, emitAccumulator) == 112,
              "CopyToArrayAOS writes the record by these offsets");
