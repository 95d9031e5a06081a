#pragma once
// level0's screen overlays on the scene's layer, drawn by the GUILayer on "Demo Camera" after its image.
// "Demo GUI Texture": an 8x8 point-filtered texture, a 2-pixel frame of kFrame round kCentre, with
// borders of 2 and the default colour 0.5 (texels drawn as they are), over pixels x 740-804,
// y 100-164 (from the top) of the 1280x720 screen: the frame keeps 2 screen pixels, the centre fills
// the rest. Vertex colours are bytes: 0.5 is 128/255, so a texel may come out one step brighter.
// "Demo GUIText": yellow "Demo GUIText" of the built-in font at size 32, pixel correct, anchored at
// its upper left on viewport (0.02, 0.23), inside x 16-400, y 548-596.
// "Demo Billboard": a square billboard asset on the scene's layer, drawn by the camera in cyan
// (kBillboardColour, "Demo/Billboard": the shape spread along the camera's billboard tangent and
// the world's up) kBillboardDepth units ahead of it, over pixels x 660-710, y 105-155.
namespace DemoOverlays
{
const int kTextureLeft = 740;
const int kTextureTop = 100;
const int kTextureSize = 64;
const unsigned char kFrame[3] = {0xF0, 0xF0, 0xF0};
const unsigned char kCentre[3] = {0xC8, 0x28, 0xA0};
const int kTextSize = 32;
const unsigned char kTextColour[3] = {0xFF, 0xFF, 0x00};
const int kTextLeft = 16;
const int kTextTop = 548;
const int kTextRight = 400;
const int kTextBottom = 596;
const int kBillboardLeft = 660;
const int kBillboardTop = 105;
const int kBillboardSize = 50;
const float kBillboardDepth = 10.0f;
const unsigned char kBillboardColour[3] = {0x00, 0xDC, 0xDC};
} // namespace DemoOverlays

void AddDemoOverlayWriters();
