#pragma once
// The demo's default cursor: a 32 x 32 arrow filled (18, 235, 124), its tip at the top-left texel
// (hot spot (0, 0)), transparent around it.
#include <cstdint>
#include <string>
#include <vector>

class Texture2D;

// The cursor texture's name.
extern const char kDemoCursorTextureName[];

// The resource file, in the data folder, that holds the arrow's pixels.
extern const char kDemoCursorResourceFile[];

// The arrow's RGBA32 texels, rows bottom first.
std::vector<uint8_t> DemoCursorTexels();

// A new texture of the arrow, its pixels inline; the caller owns it.
Texture2D* MakeDemoCursorTexture();

// Writes the arrow's texels to kDemoCursorResourceFile in the data folder and turns the cursor into
// a non-readable texture without pixels of its own that names them there, so the player streams
// them. False (with error set) when the file cannot be written.
bool StreamDemoCursorTexture(Texture2D& cursor, const std::string& dataFolder, std::string* error);
