#pragma once
// Cuts the areas obstacles cover (grown by the agent radius, reaching one agent height below them) out
// of one stored tile and writes a complete new tile in the same format.
#include "Runtime/Navigation/CarveHull.h"

enum CarveTileResult
{
    kCarveTileCarved = 0,  // out is the new tile, or null when nothing is left (or allocation failed)
    kCarveTileUnchanged = 1,  // nothing cut (or the result would not fit the format): keep the stored tile
    kCarveTileInvalid = 2  // the stored bytes are not a tile
};

// out comes from dtAlloc so the mesh can free it; the caller owns it until it hands it over.
// tileSize sets the weld distance (tileSize / 16384).
int CarveNavMeshTile(unsigned char** outData, int* outDataSize, const unsigned char* tile, int tileDataSize,
                     unsigned count, const NavMeshCarveData* obstacles, float walkableHeight, float walkableRadius,
                     float tileSize);
