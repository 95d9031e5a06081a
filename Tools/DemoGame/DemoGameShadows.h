#pragma once
// level0's ground for shadows: a lit ground quad ("Demo Ground", kGroundSize across at y = 0, behind
// the sphere and the cube) that receives the shadows of the lit objects over it. The quality level
// allows shadows unless the demo-data tool runs with OSTRA_DEMO_SHADOWS=0, which writes the level with
// shadows off.
#include <cstdlib>
#include <cstring>

namespace DemoShadows
{
const float kGroundPosition[3] = {-1.0f, 0.0f, 2.0f};
const float kGroundSize[2] = {8.0f, 4.0f}; // along x and along z
const unsigned char kGroundColour[3] = {200, 200, 200};
} // namespace DemoShadows

inline bool DemoShadowsOn()
{
    const char* value = std::getenv("OSTRA_DEMO_SHADOWS");
    return value == nullptr || std::strcmp(value, "0") != 0;
}

// Registers the ground's mesh and the level writer that lays the ground.
void AddDemoShadowWriters();
