#pragma once
// level0's halo, lens flare and projector, in the full-screen camera's top band (its clear colour
// 3366CC), all on the scene's layer kEffectsDepth units ahead of the camera:
// "Demo Halo Light": a point light that lights nothing (culling mask 0), range 0.8, colour FFE680,
// drawing its halo (size = the render settings' halo strength x range) centred on pixel (700, 45).
// "Demo Flare": a lens flare of one element at its own place (position 0), a green disc (3CE65A)
// 60 pixels wide, fade speed 10, centred on pixel (800, 45); "Demo Camera" carries a flare layer.
// "Demo Projector": an orthographic projector of "Demo/ProjectorTint" (FF00A0 inside its frustum,
// nothing outside) 40 pixels square round pixel (930, 45), over the unlit 808080 quad "Demo Projector
// Quad" covering pixels x 860-1000, y 15-75. Its script DemoEffects adds a perspective projector
// without a material to a new object, sets its near plane to 0 and logs the corrected value.
namespace DemoEffects
{
const float kEffectsDepth = 10.0f;
const int kHaloCentre[2] = {700, 45};
const int kFlareCentre[2] = {800, 45};
const int kFlareRadius = 30;
const unsigned char kFlareColour[3] = {0x3C, 0xE6, 0x5A};
const int kQuadLeft = 860, kQuadTop = 15, kQuadRight = 1000, kQuadBottom = 75;
const unsigned char kQuadColour[3] = {0x80, 0x80, 0x80};
const int kProjectorCentre[2] = {930, 45};
const int kProjectorHalfSize = 20;
const unsigned char kProjectorColour[3] = {0xFF, 0x00, 0xA0};
} // namespace DemoEffects

void AddDemoEffectsWriters();
