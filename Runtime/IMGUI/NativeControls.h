#pragma once
// The controls implemented natively: the button, the toggle and the label.
#include "Runtime/Foundation/Math/Rect.h"

class GUIState;
class GUIStyle;
struct GUIContent;

namespace IMGUI
{
enum
{
    kButtonHint = 2001146706,
    kToggleHint = -1784436876 // 0x95A3A774
};

// True on a click: pressed and released inside, or space with keyboard focus.
bool GUIButton(GUIState& state, const Rectf& rect, GUIContent& content, const GUIStyle& style);
bool GUIButton(GUIState& state, const Rectf& rect, GUIContent& content, const GUIStyle& style, int controlID);
// The inverted value on a click, else the value.
bool GUIToggle(GUIState& state, const Rectf& rect, bool value, GUIContent& content, const GUIStyle& style);
bool GUIToggle(GUIState& state, const Rectf& rect, bool value, GUIContent& content, const GUIStyle& style,
               int controlID);
void GUILabel(GUIState& state, const Rectf& rect, GUIContent& content, const GUIStyle& style);
} // namespace IMGUI
