#pragma once
// level0's falling crate: "Demo Crate" (the demo cube scaled 0.6 on a flat "Demo/Opaque" material,
// a body and a box) starts at (2.2, 0.9, 3) inside the static trigger "Demo Crate Gate" (2 x 0.1 x 2)
// and falls onto "Demo Ground", whose box (8 x 0.2 x 4) has its top at the ground's y = 0. Their
// scripts (DemoCrate, DemoGround, DemoCrateGate) log the collision and trigger messages.
namespace DemoPhysics
{
const float kCratePosition[3] = {2.2f, 0.9f, 3.0f};
const float kCrateScale = 0.6f;
const unsigned char kCrateColour[3] = {0x96, 0x32, 0xE6};
} // namespace DemoPhysics

void AddDemoPhysicsWriters();
