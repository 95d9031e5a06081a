#pragma once
// level0's cloth: "Demo Cloth", a 4 x 4 grid of vertices 0.2 apart in its x-z plane on a skinned
// mesh renderer of a flat "Demo/Opaque" material, hangs from its fixed edge (the row at z = 0) left
// of the gem. Its script (DemoCloth) logs the edge held and the far edge hanging at fixed step 40.
namespace DemoCloth
{
const float kPosition[3] = {-2.8f, 2.4f, 3.0f};
const int kGrid = 4;
const float kSpacing = 0.2f;
const unsigned char kColour[3] = {0x50, 0xA0, 0xE0};
} // namespace DemoCloth

void AddDemoClothWriters();
