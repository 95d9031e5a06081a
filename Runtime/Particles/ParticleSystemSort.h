#pragma once
// Draw order of a system's particles: the storage itself is reordered, farthest or oldest first,
// so that the vertices come out in the order they must be blended in.
#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Plane.h"

class ParticleSystemParticles;

struct ParticleSort
{
    uint32_t index; // the particle's slot when the keys were made
    uint32_t key;   // a float's bits while sorting, then the slot the entry's particle goes to

    // Bits compared unsigned, largest first: negative distances put the farthest first (an object,
    // so that std::sort inlines it).
    struct Greater
    {
        bool operator()(const ParticleSort& a, const ParticleSort& b) const { return a.key > b.key; }
    };
    static void Swap(ParticleSort& a, ParticleSort& b)
    {
        const ParticleSort t = a;
        a = b;
        b = t;
    }
};

// Fills one entry a particle for modes 1 to 3; false (entries untouched) for any other mode.
bool GenerateSortIndices(ParticleSort* entries, const Plane& plane, const ParticleSystemParticles& particles, int mode);
// viewModel takes simulation space to camera space. Modes outside 1..3 leave the storage as it is.
void Sort(const Matrix4x4f& viewModel, const Matrix4x4f& inverseViewModel, ParticleSystemParticles& particles, int mode);
