#pragma once
// level0's immediate-mode GUI: DemoGUI on "Demo TextMesh Camera" draws a button "Press" over
// pixels x 40-200, y 24-72 (from the top) and a label "IMGUI label" over x 40-220, y 84-116
// of the 1280x720 screen, in the default skin's styles: the button grey (128, 128, 128), the
// label's text (230, 230, 230) on what lies behind it.
namespace DemoGUI
{
const int kButton[4] = {40, 24, 160, 48};
const int kLabel[4] = {40, 84, 180, 32};
const unsigned char kButtonGrey = 128;
const unsigned char kTextGrey[3] = {230, 230, 230};
} // namespace DemoGUI

// DemoGUI in level0, and the built-in resources' GUI skin "GameSkin/GameSkin.guiskin" (local
// identifier 11000; its script asset 12001, its textures 11001-11026, flat greys of our own).
void AddDemoGUIWriters();
