/*
 * Reacts to the current GUI event for buttons, toggles and labels. Buttons and toggles share one
 * routine: a mouse-down stores the control's id as the hot control, and the mouse-up that follows,
 * usually in a later call, counts as a click only if that id is still stored. Handled events are
 * marked used, and drawing happens only on repaint.
 */
#include "Runtime/IMGUI/NativeControls.h"

#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"

namespace
{
bool CurrentMouseIn(const GUIState& state, const Rectf& rect)
{
    return rect.Contains(state.m_CurrentEvent->mousePosition[0], state.m_CurrentEvent->mousePosition[1]);
}

// The button and the toggle react alike; only what a click returns and "on" differ.
bool DoButtonLogic(GUIState& state, const Rectf& rect, GUIContent& content, const GUIStyle& style, int id, bool on)
{
    InputEvent& event = *state.m_CurrentEvent;
    // A reference, so the id written on mouse-down stays in the lasting state until the mouse-up
    // arrives.
    int& hot = state.m_EternalGUIState->m_HotControl;
    bool clicked = false;
    switch (IMGUI::GetEventTypeForControl(state, event, id))
    {
        case InputEvent::kMouseDown:
            if (CurrentMouseIn(state, rect))
            {
                hot = id;
                event.type = InputEvent::kUsed;
            }
            break;
        case InputEvent::kMouseUp:
            if (hot == id)
            {
                // The hold ends wherever the button is released. Releasing outside the rectangle
                // still uses up the event but gives no click.
                hot = 0;
                event.type = InputEvent::kUsed;
                clicked = CurrentMouseIn(state, rect);
            }
            break;
        case InputEvent::kMouseDrag:
            if (hot == id)
                event.type = InputEvent::kUsed;
            break;
        case InputEvent::kKeyDown:
            // Character 32 is the space. Focus is only read here; a mouse press does not set it.
            if (event.character == 32 && state.m_MultiFrameGUIState.m_KeyboardControl == id)
            {
                event.type = InputEvent::kUsed;
                clicked = true;
            }
            break;
        case InputEvent::kRepaint:
            style.Draw(state, rect, content, id, on);
            break;
        default:
            break;
    }
    // The flag is only ever raised here, so a change reported by an earlier control is kept.
    if (clicked)
        state.m_OnGUIState.m_Changed = 1;
    return clicked;
}
} // namespace

namespace IMGUI
{
bool GUIButton(GUIState& state, const Rectf& rect, GUIContent& content, const GUIStyle& style)
{
    return GUIButton(state, rect, content, style, state.GetControlID(kButtonHint, kNative, rect));
}

bool GUIButton(GUIState& state, const Rectf& rect, GUIContent& content, const GUIStyle& style, int controlID)
{
    return DoButtonLogic(state, rect, content, style, controlID, false);
}

bool GUIToggle(GUIState& state, const Rectf& rect, bool value, GUIContent& content, const GUIStyle& style)
{
    return GUIToggle(state, rect, value, content, style, state.GetControlID(kToggleHint, kNative, rect));
}

bool GUIToggle(GUIState& state, const Rectf& rect, bool value, GUIContent& content, const GUIStyle& style,
               int controlID)
{
    // The toggle is drawn with the old value; a click on true returns false, and the caller has to
    // store it and pass it in next time.
    return DoButtonLogic(state, rect, content, style, controlID, value) ? !value : value;
}

void GUILabel(GUIState& state, const Rectf& rect, GUIContent& content, const GUIStyle& style)
{
    if (state.m_CurrentEvent->type != InputEvent::kRepaint)
        return;
    style.Draw(state, rect, content, false, false, false, false);
    // The mouse must be inside both the label and the visible rectangle, so a clipped-away part of
    // a label shows no tooltip.
    if (content.m_Tooltip.length > 0 && CurrentMouseIn(state, rect) &&
        state.m_CanvasGUIState.GetVisibleRect().Contains(state.m_CurrentEvent->mousePosition[0],
                                                         state.m_CurrentEvent->mousePosition[1]))
        state.m_OnGUIState.SetMouseTooltip(content.m_Tooltip);
}
} // namespace IMGUI
