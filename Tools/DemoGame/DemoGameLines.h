#pragma once
// level0's line and trail, far off to the side on layer 8 and seen only by "Demo Lines Camera", an
// orthographic camera (100 pixels a unit) that clears to kBackground and draws over pixels
// x 430-630, y 100-160 (from the top) of the 1280x720 screen. "Demo Line" is stored white; its
// DemoLines script gives it three points across the region at y 110 and its colours, red to blue,
// and logs "DemoLines: 3 points, red to blue". "Demo Trail" (green 00C800, lifetime 100 s) starts at
// x 430, y 150, and its DemoTrail script moves it right by one pixel a frame. Both draw through the
// "Demo/VertexColor" shader (the vertex colour alone).
namespace DemoLines
{
const int kRegionLeft = 430;
const int kRegionTop = 100;
const int kRegionWidth = 200;
const int kRegionHeight = 60;
const int kLineY = 110;
const int kTrailY = 150;
const unsigned char kBackground[3] = {26, 26, 26};
const unsigned char kTrailColour[3] = {0, 200, 0};
} // namespace DemoLines

void AddDemoLineWriters();
