#pragma once
// level0's joints: "Demo Lamp" (the demo cube scaled 0.3 on a flat "Demo/Opaque" material, a body and
// a box) hangs at (2.2, 1.9, 3) from a hinge to the world at its top; "Demo Weight" (the same cube,
// another colour) is welded to the world at (2.7, 1, 1.5) by a fixed joint of break force 5, which its
// own weight breaks in the first step, so it falls onto "Demo Ground". Its script (DemoWeight) logs
// the break and where it rests.
namespace DemoJoints
{
const float kLampPosition[3] = {2.2f, 1.9f, 3.0f};
const float kWeightPosition[3] = {2.7f, 1.0f, 1.5f};
const float kScale = 0.3f;
const unsigned char kLampColour[3] = {0xC8, 0xA0, 0x64};
const unsigned char kWeightColour[3] = {0xFF, 0x80, 0xC0};
const float kWeightBreakForce = 5.0f;
} // namespace DemoJoints

void AddDemoJointWriters();
