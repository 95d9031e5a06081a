#include "Runtime/Particles/ParticleSystemSort.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace
{
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Small systems keep their keys on the stack.
const size_t kStackBytes = 2000;

// Slot i takes the particle entries[i].index held, in place: each key becomes the slot its
// particle goes to, and every swap puts one particle where it belongs.
template<bool AxisOfRotation, bool InitialVelocity, bool TriggerBit>
void PermuteInPlace(ParticleSystemParticles& particles, ParticleSort* entries, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        entries[entries[i].index].key = (uint32_t)i;
    for (size_t i = 0; i < count; ++i)
        while (entries[i].key != i)
        {
            const uint32_t target = entries[i].key;
            particles.element_swap<AxisOfRotation, InitialVelocity, TriggerBit>(i, target);
            entries[i].key = entries[target].key;
            entries[target].key = target;
        }
}

void PermuteInPlace(ParticleSystemParticles& particles, ParticleSort* entries, size_t count)
{
    using Permute = void (*)(ParticleSystemParticles&, ParticleSort*, size_t);
    static const Permute kInstances[8] = {
        PermuteInPlace<false, false, false>, PermuteInPlace<false, false, true>, PermuteInPlace<false, true, false>,
        PermuteInPlace<false, true, true>,   PermuteInPlace<true, false, false>, PermuteInPlace<true, false, true>,
        PermuteInPlace<true, true, false>,   PermuteInPlace<true, true, true>};
    const int which = (particles.usesAxisOfRotation ? 4 : 0) | (particles.usesInitialVelocity ? 2 : 0) |
                      (particles.usesTriggerEvents ? 1 : 0);
    kInstances[which](particles, entries, count);
}

// The same permutation for large systems: the arrays are gathered four at a time into spare ones
// and copied back, reading at random places but writing in order (swapping every particle through
// all the arrays at random places cost as much as the sort itself; four a pass read each index
// once for four arrays).
void PermuteByGathering(ParticleSystemParticles& particles, const ParticleSort* entries, size_t count)
{
    const size_t kGroup = 4;
    uint32_t* scratch = static_cast<uint32_t*>(OSTRA_MALLOC_ALIGNED(kMemTempJobAlloc, kGroup * count * sizeof(uint32_t), 16));
    // Bytes, read as words by memcpy: the colours are no words.
    unsigned char* arrays[32];
    size_t arrayCount = 0;
    particles.ForEachArray([&arrays, &arrayCount](auto& array) {
        static_assert(sizeof(array[0]) == sizeof(uint32_t), "the spare arrays hold 4-byte elements");
        arrays[arrayCount++] = reinterpret_cast<unsigned char*>(array.data());
    });
    const auto word = [](const unsigned char* values, uint32_t i) {
        uint32_t w;
        std::memcpy(&w, values + (size_t)i * sizeof(uint32_t), sizeof(w));
        return w;
    };
    uint32_t* const g0 = scratch;
    uint32_t* const g1 = scratch + count;
    uint32_t* const g2 = scratch + 2 * count;
    uint32_t* const g3 = scratch + 3 * count;
    size_t a = 0;
    for (; a + kGroup <= arrayCount; a += kGroup)
    {
        const unsigned char *v0 = arrays[a], *v1 = arrays[a + 1], *v2 = arrays[a + 2], *v3 = arrays[a + 3];
        for (size_t i = 0; i < count; ++i)
        {
            const uint32_t from = entries[i].index;
            g0[i] = word(v0, from);
            g1[i] = word(v1, from);
            g2[i] = word(v2, from);
            g3[i] = word(v3, from);
        }
        for (size_t k = 0; k < kGroup; ++k)
            std::memcpy(arrays[a + k], scratch + k * count, count * sizeof(uint32_t));
    }
    for (; a < arrayCount; ++a)
    {
        const unsigned char* v = arrays[a];
        for (size_t i = 0; i < count; ++i)
            g0[i] = word(v, entries[i].index);
        std::memcpy(arrays[a], g0, count * sizeof(uint32_t));
    }
    if (particles.usesTriggerEvents)
    {
        TriggerEvents& events = particles.triggerEvents;
        uint32_t* words = static_cast<uint32_t*>(scratch);
        const size_t wordCount = (count + 31) / 32;
        std::memset(words, 0, wordCount * sizeof(uint32_t));
        for (size_t i = 0; i < count; ++i)
            words[i >> 5] |= (uint32_t)events.GetBit(entries[i].index) << (i & 31u);
        // The bits above the count are left as they were.
        for (size_t w = 0; w < wordCount; ++w)
        {
            const size_t used = std::min<size_t>(32, count - w * 32);
            const uint32_t mask = used == 32 ? ~0u : (1u << used) - 1u;
            events.bits[w] = (events.bits[w] & ~mask) | words[w];
        }
    }
    free_alloc_internal(scratch, kMemTempJobAlloc);
}
} // namespace

bool GenerateSortIndices(ParticleSort* entries, const Plane& plane, const ParticleSystemParticles& particles, int mode)
{
    const size_t count = particles.array_size();
    switch (mode)
    {
    case 1:
        for (size_t i = 0; i < count; ++i)
        {
            const float d = plane.GetDistanceToPoint(particles.position.Get(i));
            // Particles at or behind the camera plane all share the smallest magnitude.
            entries[i].key = FloatBits(std::min(d, -1.1920929e-7f));
        }
        break;
    case 2:
        for (size_t i = 0; i < count; ++i)
            entries[i].key = FloatBits(100.0f - particles.agePercent[i]);
        break;
    case 3:
        for (size_t i = 0; i < count; ++i)
            entries[i].key = FloatBits(particles.agePercent[i]);
        break;
    default:
        return false;
    }
    for (size_t i = 0; i < count; ++i)
        entries[i].index = (uint32_t)i;
    return true;
}

void Sort(const Matrix4x4f& viewModel, const Matrix4x4f& inverseViewModel, ParticleSystemParticles& particles, int mode)
{
    const size_t count = particles.array_size();
    if (count == 0 || mode < 1 || mode > 3)
        return;
    Vector3f n(viewModel[2], viewModel[6], viewModel[10]);
    n = NormalizeSafe(n, Vector3f(0.0f, 0.0f, 1.0f));
    const Vector3f eye(inverseViewModel[12], inverseViewModel[13], inverseViewModel[14]);
    const Plane plane(n, -Dot(n, eye));

    const size_t bytes = count * sizeof(ParticleSort);
    ParticleSort stackEntries[kStackBytes / sizeof(ParticleSort)];
    ParticleSort* entries = stackEntries;
    if (bytes + 15 >= kStackBytes)
        entries = static_cast<ParticleSort*>(OSTRA_MALLOC_ALIGNED(kMemTempJobAlloc, bytes, 16));
    if (GenerateSortIndices(entries, plane, particles, mode))
    {
        std::sort(entries, entries + count, ParticleSort::Greater());
        // Systems whose keys fit on the stack permute without a spare array.
        if (entries == stackEntries)
            PermuteInPlace(particles, entries, count);
        else
            PermuteByGathering(particles, entries, count);
    }
    if (entries != stackEntries)
        free_alloc_internal(entries, kMemTempJobAlloc);
}
