#pragma once
// The eight display states of a GUI test, and one callback's worth of controls over them.
#include <gtest/gtest.h>

#include "Runtime/IMGUI/GUIState.h"

class GUIStateTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        for (int display = 0; display < kGUIDisplayCount; ++display)
            InitGUIState(display);
    }
    void TearDown() override
    {
        for (int display = 0; display < kGUIDisplayCount; ++display)
            CleanupGUIState(display);
        CleanupGlobalGUIState();
    }
    static GUIState& State() { return GetSpecificGUIState(0); }

    // One event through one callback: the clip stack and the control list begin and end around f.
    template<class F>
    static void RunEvent(ObjectGUIState& list, InputEvent event, F f)
    {
        GUIState& state = State();
        state.SetEvent(event);
        state.m_CanvasGUIState.BeginOnGUI(*state.m_CurrentEvent);
        state.BeginOnGUI(list);
        f(state);
        state.EndOnGUI();
        state.m_CanvasGUIState.EndOnGUI(*state.m_CurrentEvent);
    }
    static InputEvent Event(int type, float x = 0.0f, float y = 0.0f)
    {
        InputEvent e;
        e.type = (uint32_t)type;
        e.mousePosition[0] = x;
        e.mousePosition[1] = y;
        return e;
    }
    static InputEvent KeyDown(uint16_t character, uint32_t modifiers = 0)
    {
        InputEvent e = Event(InputEvent::kKeyDown);
        e.character = character;
        e.modifiers = modifiers;
        return e;
    }
};
