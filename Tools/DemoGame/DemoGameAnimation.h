#pragma once
// level0's "Demo Swing": an empty game object whose Animation plays the stored legacy clip
// "DemoSwing" (clamp forever, 0.4 s): x from -5.2 to -3.9 at y 3.6, z 0, and Euler z 0 to 45, with
// the events OnSwing("halfway") at 0.2 s and OnSwingAngle(45) at 0.4 s for its DemoSwing script.
namespace DemoSwing
{
const float kLength = 0.4f;
const float kStartX = -5.2f;
const float kEndX = -3.9f;
const float kY = 3.6f;
const float kEndAngle = 45.0f;
} // namespace DemoSwing

void AddDemoAnimationWriters();
