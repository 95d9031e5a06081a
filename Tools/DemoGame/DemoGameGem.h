#pragma once
// level0's gem: "Demo Gem" (the readable demo cube scaled 0.4 on a flat "Demo/Opaque" material, a
// body and a convex mesh collider of the cube) falls from (-2, 0.8, 3) onto "Demo Ground" and rests
// with its centre at y 0.2.
namespace DemoGem
{
const float kPosition[3] = {-2.0f, 0.8f, 3.0f};
const float kScale = 0.4f;
const unsigned char kColour[3] = {0x28, 0xC8, 0xA0};
} // namespace DemoGem

void AddDemoGemWriters();
