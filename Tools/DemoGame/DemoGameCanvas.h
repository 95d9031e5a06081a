#pragma once
// Where the demo's screen-overlay canvas (made by Managed/DemoCanvas.cs) puts its panel, in screen
// pixels counted from the top left as screenshots are: x 420-852, y 560-688 (the script counts its
// rows from the bottom, as canvases do). Its grey, and the word "Canvas" in white inside it.
namespace DemoCanvas
{
const int kPanelLeft = 420;
const int kPanelTop = 560;
const int kPanelWidth = 432;
const int kPanelHeight = 128;
const int kPanelGrey = 32;
} // namespace DemoCanvas
