#pragma once
// level0's "Demo Ball": the scene's sphere mesh at radius 0.25 on a flat "Demo/Opaque" material, a
// kinematic body and a sphere collider, hovering at (-1.2, 0.85, 3) left of the crate. Its script
// (DemoPhysicsApi) lets it fall onto "Demo Ground" and asks the physics through its script calls.
namespace DemoPhysicsApi
{
const float kBallRadius = 0.25f;
const unsigned char kBallColour[3] = {0x8C, 0x5A, 0x28};
} // namespace DemoPhysicsApi

void AddDemoPhysicsApiWriters();
