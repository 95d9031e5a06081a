#pragma once
// The built-in font and level0's text. The built-in resources get "Arial.ttf": a dynamic font over
// DejaVu Sans (read from Debian's fonts-dejavu-core when the data is written), its Alpha8 texture and
// its material on our "GUI/Text Shader" ("Font.shader": vertex colour, alpha times the texture's).
// level0 gets "Demo TextMesh" on layer 8: a text mesh of the built-in font, white "Hello" at size 40,
// centred on its object, seen only by "Demo TextMesh Camera", an orthographic camera that clears to
// blue and draws over pixels x 1000-1240, y 608-704 (from the top) of the 1280x720 screen. DemoText on it
// logs "DemoText: dynamic True, H advance N" from the font's glyph record.
namespace DemoText
{
const int kRegionLeft = 1000;
const int kRegionTop = 608;
const int kRegionWidth = 240;
const int kRegionHeight = 96;
const unsigned char kBackground[3] = {0, 0, 255};
} // namespace DemoText

void AddDemoTextWriters();
