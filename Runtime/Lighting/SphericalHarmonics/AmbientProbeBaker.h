#pragma once
// The ambient probe of a skybox: the sky material is rendered into the six faces of a small cube,
// read back and projected onto the spherical-harmonics basis.
#include "Runtime/Foundation/Math/SphericalHarmonics.h"

class Material;

namespace AmbientProbeBaker
{
enum
{
    kBakeFaceSize = 128
};

// Sets sh to zero, then bakes it from the material with the given intensity. False (and sh zero)
// without a material, without render-texture support, with a device in an invalid state, or when no
// temporary render texture is available.
bool BakeAmbientProbe(Material* material, SphericalHarmonicsL2& sh, float intensity);
} // namespace AmbientProbeBaker
