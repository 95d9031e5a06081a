#pragma once
// Smooth two-dimensional noise shared by the terrain details, the tree renderer and the scripts'
// Perlin noise: improved gradient noise evaluated at (|x|, |y|, 0), so it is mirrored at both axes
// and 0 on every lattice point. Pure and thread-safe; results lie roughly in [-1, 1].
class PerlinNoise
{
public:
    static float Noise(float x, float y);

    // The 256-entry permutation, stored twice in a row so corner lookups never wrap.
    static const int kPermutation[512];
};
