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
        // Slot i takes the particle entries[i].index held: each array is gathered into a spare one
        // and copied back, reading at random places but writing in order (swapping every particle
        // through all the arrays at random places cost as much as the sort itself).
        void* scratch = OSTRA_MALLOC_ALIGNED(kMemTempJobAlloc, count * sizeof(uint32_t), 16);
        particles.ForEachArray([entries, count, scratch](auto& array) {
            using Element = typename std::remove_reference<decltype(array[0])>::type;
            static_assert(sizeof(Element) == sizeof(uint32_t), "the spare array holds 4-byte elements");
            Element* values = array.data();
            Element* gathered = static_cast<Element*>(scratch);
            for (size_t i = 0; i < count; ++i)
                gathered[i] = values[entries[i].index];
            std::memcpy(static_cast<void*>(values), gathered, count * sizeof(Element));
        });
        free_alloc_internal(scratch, kMemTempJobAlloc);
    }
    if (entries != stackEntries)
        free_alloc_internal(entries, kMemTempJobAlloc);
}
