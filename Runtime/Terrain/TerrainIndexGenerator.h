#pragma once
// The 16 triangulations of a terrain patch, one per edge mask, as triangle strips shared by every
// terrain. Bit i set: edge i at full resolution (0: x = 0, 1: x = 16, 2: z = 16, 3: z = 0); clear:
// stitched to a patch one level coarser, every odd border vertex left out.
#include <stdint.h>

#include <vector>

namespace TerrainIndexGenerator
{
// The strip for the mask's low 4 bits, built on first use; count receives its length.
const uint16_t* GetOptimizedIndexStrip(int edgeMask, unsigned& count);
// The mask's triangle list before stripping, vertex x * 17 + z.
void BuildTriangleList(int edgeMask, std::vector<uint32_t>& out);
} // namespace TerrainIndexGenerator
