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
// One layer's texels along a row of pixels, wrap-around nearest sampling in 16.16 fixed point:
// pixel i takes texels[at >> 16], `at` advancing by `step` under `mask` from pixel to pixel. A
// blend leaves `at` past the row.
struct LayerRow
{
    const uint32_t* texels;
    uint32_t at, step, mask;
};
// A run of `count` pixels at once, the weights read where the alpha maps hold them: pixel i's
// weight of layer l is groups[l / 4][i * 4 + l % 4], a group's four bytes a pixel (bytes of a last
// group past the layers are read, never used). out[i] is what BlendLinear gives for the layers'
// texels and those weights.
void BlendLinearRow(LayerRow* layers, size_t layerCount, const uint8_t* const* groups, size_t count, uint32_t* out);
// The same one channel at a time, in plain integers: what the kernel must equal.
uint32_t BlendLinearReference(const uint32_t* texels, const uint8_t* weights, size_t layers);
} // namespace TerrainBlendKernels
