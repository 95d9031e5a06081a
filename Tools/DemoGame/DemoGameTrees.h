#pragma once
// One tree on "Demo Terrain": the prototype "Demo Tree" (an inactive game object out of view, a
// 0.3 x 0.9 x 0.3 box standing on y 0 drawn flat by "Demo/Tree", which scales by
// "_TreeInstanceScale" and names "Demo/TreeBillboard" as its billboard shader) and one instance at
// (0.25, on the surface, 0.8) of the terrain, near enough to be drawn whole.
#include "Tests/Support/ShaderAssetWriter.h"

namespace DemoTrees
{
const unsigned char kTreeColour[3] = {0x1E, 0x64, 0x28};
// Where the screenshot shows the tree.
const int kTreePixel[2] = {986, 421};
} // namespace DemoTrees

// The tree's billboard shader, which the script mapper knows by its name.
TestSupport::StoredShader MakeDemoTreeBillboardShader();
// The tree renderer's shader of far trees' billboards ("Hidden/TerrainEngine/BillboardTree").
TestSupport::StoredShader MakeDemoFarTreeBillboardShader();
extern const char* const kDemoTreeBillboardShaderName;

void AddDemoTreeWriters();
