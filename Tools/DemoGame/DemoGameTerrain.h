#pragma once
// "Demo Terrain" right of the cube in the full-screen camera's view: a 2.4 x 0.6 x 2.4 terrain of
// 33 x 33 samples at (3.8, -0.4, 0), flat over its front half (z < 1.2) and rising to 0.3 behind,
// drawn with the legacy diffuse material kind through our unlit terrain shaders of that kind's three
// names (the script mapper knows them): its front layer green, its back layer sand.
#include "Tests/Support/ShaderAssetWriter.h"

namespace DemoTerrain
{
const unsigned char kFrontColour[3] = {0x3C, 0xAA, 0x3C};
const unsigned char kBackColour[3] = {0xD2, 0xBE, 0x78};
// Where the screenshot shows each layer.
const int kFrontPixel[2] = {1150, 495};
const int kBackPixel[2] = {1060, 460};
} // namespace DemoTerrain

// The stored form of our terrain shader under one of the kind's names: layers blended by "_Control",
// unlit.
TestSupport::StoredShader MakeDemoTerrainShader(const char* name);
// The names the script mapper is to know them by.
extern const char* const kDemoTerrainShaderNames[3];
extern const char* const kDemoDetailShaderNames[3];
// The detail renderer's shader of a mode (0 billboards, 1 vertex-lit, 2 grass meshes).
TestSupport::StoredShader MakeDemoDetailShader(int mode);

void AddDemoTerrainWriters();
