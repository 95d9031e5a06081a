#pragma once
// The base map's linear-space blend of one pixel, four channels a register: NEON on ARM builds with
// OSTRA_NEON, the portable four-lane vectors (SSE here) elsewhere. Needs nothing of the engine, so
// the kernel tests build it for both.
#include <cstddef>
#include <cstdint>

namespace TerrainBlendKernels
{
// The layers' texels (RGBA words in memory order, one a layer) weighed by their weights (0..255):
// per channel the root of the weighed squares, floor(sqrt(sum of weight x channel^2 / 255)), held
// at 255. Exact, so every build gives the same bytes; a single full weight gives the texel back.
uint32_t BlendLinear(const uint32_t* texels, const uint8_t* weights, size_t layers);
// A run of `count` pixels at once, the layers laid out by row: texels[l][i] and weights[l][i] are
// layer l's texel and weight under pixel i, and out[i] is what BlendLinear gives for them.
void BlendLinearRow(const uint32_t* const* texels, const uint8_t* const* weights, size_t layers, size_t count,
                    uint32_t* out);
// The same one channel at a time, in plain integers: what the kernel must equal.
uint32_t BlendLinearReference(const uint32_t* texels, const uint8_t* weights, size_t layers);
} // namespace TerrainBlendKernels
