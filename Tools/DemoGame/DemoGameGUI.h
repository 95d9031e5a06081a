#pragma once
// level0's immediate-mode GUI: DemoGUI on "Demo TextMesh Camera" draws a button "Press" over
// pixels x 600-760, y 560-608 (from the top) and a label "IMGUI label" over x 600-780, y 620-652
// of the 1280x720 screen, in the default skin's styles: the button grey (128, 128, 128), the
// label's text (230, 230, 230) on what lies behind it.
namespace DemoGUI
{
const int kButton[4] = {600, 560, 160, 48};
const int kLabel[4] = {600, 620, 180, 32};
} // namespace DemoGUI

void AddDemoGUIWriters();
