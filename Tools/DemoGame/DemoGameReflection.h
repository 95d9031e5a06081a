#pragma once
// level0's reflection: a realtime reflection probe on a mirror sphere ("Demo Mirror", its shader
// reads "ostra_SpecCube0" along the reflected view ray) in the upper right of the inset camera's
// view, and a large red wall ("Demo Red Wall") behind that camera, out of its view and out of the
// full-screen camera's layer. The probe refreshes once on awake; the sphere, seen from the inset
// camera, shows the wall it mirrors. The demo's quality level allows realtime probes.
// Needs the scene writers (it borrows their sphere and quad meshes): register it after them.
namespace DemoReflection
{
const float kMirrorPosition[3] = {-3.08f, 2.73f, -12.0f}; // 6 units along the inset camera's view
const float kMirrorRadius = 1.0f;
const float kWallPosition[3] = {0.0f, 1.0f, -4.0f}; // 2 units behind the inset camera
const float kWallSize = 40.0f;
const unsigned char kWallColour[3] = {255, 0, 0};
} // namespace DemoReflection

void AddDemoReflectionWriters();
