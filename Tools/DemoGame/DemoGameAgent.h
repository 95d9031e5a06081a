#pragma once
// level0's "Demo Agent": a navigation agent (radius 0.25, height 0.6, base offset 0.3, speed 10,
// acceleration 100) standing on the demo's baked floor at (-7.5, 0.3, 2.8), its child "Demo Agent
// Body" a yellow DemoCube scaled to (0.5, 0.6, 0.5) on the scene's layer, and the DemoAgent script
// that walks it to (-5.3, 0, 0.8) in the strip beside the floor.
namespace DemoAgent
{
const unsigned char kBodyColour[3] = {0xFF, 0xFF, 0x00};
// Where the full-screen camera shows the body once the agent arrived.
const int kPixelX = 154;
const int kPixelY = 424;
} // namespace DemoAgent

void AddDemoAgentWriters();
