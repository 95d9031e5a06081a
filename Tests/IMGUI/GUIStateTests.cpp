/*
 * Drives the immediate-mode GUI through small callbacks and checks control IDs, keyboard focus,
 * buttons, toggles, tooltips and event filtering. RunEvent plays one event against an
 * ObjectGUIState, and the same list is passed again to see what lasts from one event to the next.
 * IDs depend on the order of the GetControlID calls, so callbacks that expect known IDs repeat
 * their calls in the same order. Focus, hot control and names live in the state that State()
 * returns, which outlasts a single callback. Tests that loop over cases therefore set or clear
 * those fields for each case.
 */
#include <set>
#include <string>
#include <vector>

#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/NativeControls.h"
#include "Tests/IMGUI/IMGUITestSupport.h"

namespace
{
// The alias gives these tests a suite name of their own while they run on the shared fixture; the
// other typedefs below do the same.
typedef GUIStateTest GUIControlIDTest;

// Plays one whole event and returns the IDs in the order of the hints. Two calls with one list are
// two separate events, so comparing their results shows what the list remembers.
std::vector<int> AskIDs(ObjectGUIState& list, const std::vector<int>& hints, int type = InputEvent::kRepaint)
{
    std::vector<int> ids;
    GUIStateTest::RunEvent(list, GUIStateTest::Event(type), [&](GUIState& state) {
        for (int hint : hints)
            ids.push_back(state.GetControlID(hint, IMGUI::kKeyboard));
    });
    return ids;
}

// Going from {1, 2, 3} to {1, 9, 2, 3} keeps only the ID of hint 1. Hint 9 is new, and hints 2 and
// 3 get fresh IDs too, although the list had seen both before.
TEST_F(GUIControlIDTest, SameCallOrderGivesSameIDsAndAnInsertedControlRenewsTheLaterOnes)
{
    ObjectGUIState list;
    const std::vector<int> first = AskIDs(list, {1, 2, 3});
    // Layout and mouse-down must agree with the repaint that created the IDs: the event type has
    // no part in the matching.
    EXPECT_EQ(first, AskIDs(list, {1, 2, 3}, InputEvent::kLayout));
    EXPECT_EQ(first, AskIDs(list, {1, 2, 3}, InputEvent::kMouseDown));
    const std::vector<int> inserted = AskIDs(list, {1, 9, 2, 3});
    EXPECT_EQ(first[0], inserted[0]);
    // Starts at 1 because the control before the insertion keeps its ID. Each later ID is compared
    // with all the old ones, not just the one at its index, since hint 2 has moved from index 1 to
    // index 2.
    for (size_t i = 1; i < inserted.size(); ++i)
        for (int old : first)
            EXPECT_NE(old, inserted[i]) << i;
}

TEST_F(GUIControlIDTest, AUsedEventGivesMinusOneAndOutsideACallbackEveryIDIsNew)
{
    ObjectGUIState list;
    const std::vector<int> known = AskIDs(list, {5, 6});
    RunEvent(list, Event(InputEvent::kMouseDown), [&](GUIState& state) {
        const int before = state.GetControlID(5, IMGUI::kNative);
        EXPECT_EQ(known[0], before);
        EXPECT_GT(before, 0);
        // Marks the event as used halfway through the callback. The next request gives -1 even
        // though the list already holds an ID for hint 6.
        state.m_CurrentEvent->type = InputEvent::kUsed;
        EXPECT_EQ(-1, state.GetControlID(6, IMGUI::kNative));
    });
    // No callback is running here, so no position in a list can be matched: the same hint asked
    // twice gives two different positive IDs.
    const int a = State().GetControlID(5, IMGUI::kNative);
    const int b = State().GetControlID(5, IMGUI::kNative);
    EXPECT_NE(a, b);
    EXPECT_GT(a, 0);
}

TEST_F(GUIControlIDTest, AnotherListInTheMiddleOfACallbackLeavesTheCallbacksPositionAsItWas)
{
    // Equal hints: a list resuming from the wrong position hands out an earlier control's ID.
    ObjectGUIState list, window;
    // The first run creates the IDs, the second has to find them again across the same switch of
    // lists.
    std::vector<int> ids[2];
    for (std::vector<int>& run : ids)
        RunEvent(list, Event(InputEvent::kRepaint), [&](GUIState& state) {
            run.push_back(state.GetControlID(5, IMGUI::kNative));
            run.push_back(state.GetControlID(5, IMGUI::kNative));
            state.SetObjectGUIState(&window, true);
            run.push_back(state.GetControlID(5, IMGUI::kNative));
            // Back on the first list, the next request must continue at its third control, not at
            // its first.
            state.SetObjectGUIState(&list);
            run.push_back(state.GetControlID(5, IMGUI::kNative));
        });
    EXPECT_EQ(ids[0], ids[1]);
    // Equal runs alone would not prove the position right, as both could repeat the same wrong ID.
    // Three controls of one list and one of the other must make four distinct IDs; a list
    // restarted at its beginning would leave three.
    EXPECT_EQ(4u, std::set<int>(ids[1].begin(), ids[1].end()).size());
}

TEST_F(GUIControlIDTest, TheRectangleIsRecordedForFocusableControlsOutsideLayout)
{
    ObjectGUIState list;
    int keyboard = 0, native = 0;
    // Both controls pass a rectangle during layout, yet none may be recorded for the keyboard
    // control from this event.
    RunEvent(list, Event(InputEvent::kLayout), [&](GUIState& state) {
        keyboard = state.GetControlID(1, IMGUI::kKeyboard, Rectf(1, 2, 3, 4));
        native = state.GetControlID(2, IMGUI::kNative, Rectf(1, 2, 3, 4));
    });
    Rectf r;
    EXPECT_FALSE(list.GetRectOfControl(keyboard, r));
    RunEvent(list, Event(InputEvent::kRepaint), [&](GUIState& state) {
        state.GetControlID(1, IMGUI::kKeyboard, Rectf(1, 2, 3, 4));
        state.GetControlID(2, IMGUI::kNative, Rectf(1, 2, 3, 4));
    });
    // Asserted rather than expected, because the next line compares the rectangle this call fills
    // in.
    ASSERT_TRUE(list.GetRectOfControl(keyboard, r));
    EXPECT_EQ(Rectf(1, 2, 3, 4), r);
    // The native control passed the same rectangle in the same repaint; only its focus type keeps
    // it from being recorded.
    EXPECT_FALSE(list.GetRectOfControl(native, r));
    EXPECT_TRUE(list.CanHaveKeyboardFocus(keyboard));
    EXPECT_FALSE(list.CanHaveKeyboardFocus(native));
    // An ID that this list did not hand out counts as not focusable.
    EXPECT_FALSE(list.CanHaveKeyboardFocus(12345));
}

typedef GUIStateTest GUIFocusTest;

// Each list asks for its keyboard-focusable controls in a key-down event, then tab cycles.
struct FocusCase
{
    // Printed when the case fails.
    const char* name;
    int keyboardControlIndex; // into the flattened IDs, -1 for none
    bool forward;
    int expectedIndex;        // -1 for 0
};

TEST_F(GUIFocusTest, TabAndShiftTabWalkTheListsWithWrapAround)
{
    // The first list has three controls and the second two, so flattened indices 0 to 2 belong to
    // the first and 3 to 4 to the second. Tab from 2 crosses to 3, tab from 4 wraps to 0, and
    // shift-tab from 0 wraps to 4.
    const FocusCase cases[] = {
        {"tab without focus: first control of the first list", -1, true, 0},
        {"shift-tab without focus: last control of the last list", -1, false, 4},
        {"tab inside a list: the next control", 0, true, 1},
        {"shift-tab inside a list: the previous one", 1, false, 0},
        {"tab on a list's last control: first control of the next list", 2, true, 3},
        {"tab on the last control of all: wraps to the first list", 4, true, 0},
        {"shift-tab on the first control of all: wraps to the last list", 0, false, 4},
    };
    for (const FocusCase& c : cases)
    {
        // Fresh lists for each case, so no focus neighbours remain from the case before.
        ObjectGUIState lists[2];
        std::vector<int> ids;
        const int counts[2] = {3, 2};
        for (int pass = 0; pass < 2; ++pass)
        {
            // The first pass hands out the IDs, the second sees the keyboard control among them.
            for (int l = 0; l < 2; ++l)
                RunEvent(lists[l], KeyDown('\t'), [&](GUIState& state) {
                    for (int i = 0; i < counts[l]; ++i)
                    {
                        // Both lists use hints from 100 upwards; the flattened indices work only
                        // if equal hints in different lists still give different IDs.
                        const int id = state.GetControlID(100 + i, IMGUI::kKeyboard);
                        // The second pass gets the same IDs again. Collecting them twice would not
                        // move the indices but would add nothing.
                        if (pass == 0)
                            ids.push_back(id);
                    }
                });
            if (pass == 0)
                State().m_MultiFrameGUIState.m_KeyboardControl =
                    c.keyboardControlIndex >= 0 ? ids[(size_t)c.keyboardControlIndex] : 0;
        }
        // Cycling relies on what the lists noted during the last key-down pass, which is why the
        // focused control had to be set before that pass.
        State().CycleKeyboardFocus({&lists[0], &lists[1]}, c.forward);
        EXPECT_EQ(c.expectedIndex >= 0 ? ids[(size_t)c.expectedIndex] : 0, State().m_MultiFrameGUIState.m_KeyboardControl)
            << c.name;
    }
}

TEST_F(GUIFocusTest, OnlyKeyboardFocusableControlsOfKeyDownEventsCount)
{
    ObjectGUIState list;
    RunEvent(list, KeyDown('\t'), [](GUIState& state) {
        state.GetControlID(1, IMGUI::kNative);
        state.GetControlID(2, IMGUI::kPassive);
    });
    // -1 means that the list found no control that tab could reach.
    EXPECT_EQ(-1, list.m_FirstKeyControl);
    // The focus type is right this time, but the event is not a key-down, so the list still notes
    // nothing.
    RunEvent(list, Event(InputEvent::kMouseDown), [](GUIState& state) { state.GetControlID(3, IMGUI::kKeyboard); });
    EXPECT_EQ(-1, list.m_FirstKeyControl);
    // With no candidate in the only list, cycling leaves the focus at 0.
    State().CycleKeyboardFocus({&list}, true);
    EXPECT_EQ(0, State().m_MultiFrameGUIState.m_KeyboardControl);
}

TEST_F(GUIFocusTest, ANamedControlTakesThePendingNameAndKeepsOneName)
{
    ObjectGUIState list;
    int first = 0, second = 0;
    RunEvent(list, Event(InputEvent::kRepaint), [&](GUIState& state) {
        // The name waits for the next keyboard control: the passive control after it does not use
        // it up, and the second keyboard control finds it already taken.
        state.SetNameOfNextKeyboardControl("b");
        EXPECT_GT(state.GetControlID(1, IMGUI::kPassive), 0);
        first = state.GetControlID(2, IMGUI::kKeyboard);
        second = state.GetControlID(3, IMGUI::kKeyboard);
    });
    EXPECT_EQ(first, State().GetIDOfNamedControl("b"));
    // An unknown name gives 0, the same value that stands for no keyboard control.
    EXPECT_EQ(0, State().GetIDOfNamedControl("missing"));
    State().FocusKeyboardControl("b");
    EXPECT_EQ(first, State().m_MultiFrameGUIState.m_KeyboardControl);
    EXPECT_EQ("b", State().GetNameOfFocusedControl());

    // Naming the same control again moves it; the name that stays belongs to the other control.
    State().m_MultiFrameGUIState.AddNamedControl("a", second, -1);
    // The names were "b" for the first control and "a" for the second. Adding "c" for the first
    // drops "b" and leaves "a" alone.
    State().m_MultiFrameGUIState.AddNamedControl("c", first, -1);
    EXPECT_EQ(0, State().GetIDOfNamedControl("b"));
    EXPECT_EQ(first, State().GetIDOfNamedControl("c"));
    EXPECT_EQ(second, State().GetIDOfNamedControl("a"));
    // Focusing a name that no longer exists clears the focus instead of leaving it on the first
    // control.
    State().FocusKeyboardControl("b");
    EXPECT_EQ(0, State().m_MultiFrameGUIState.m_KeyboardControl);
    EXPECT_EQ("", State().GetNameOfFocusedControl());
    // The same call order again, a name set between known controls: it still reaches the next one.
    RunEvent(list, Event(InputEvent::kRepaint), [&](GUIState& state) {
        EXPECT_GT(state.GetControlID(1, IMGUI::kPassive), 0);
        state.SetNameOfNextKeyboardControl("d");
        EXPECT_EQ(first, state.GetControlID(2, IMGUI::kKeyboard));
        EXPECT_EQ(second, state.GetControlID(3, IMGUI::kKeyboard));
    });
    // The control's ID was already known to the list, so a pending name must also be applied when
    // an ID is found again, not just when it is created.
    EXPECT_EQ(first, State().GetIDOfNamedControl("d"));
}

TEST_F(GUIFocusTest, TheKeyboardStateCarriesFocusAndNamesBetweenEvents)
{
    GUIKeyboardState keyboard;
    State().m_MultiFrameGUIState.m_KeyboardControl = 42;
    State().m_MultiFrameGUIState.AddNamedControl("n", 42, -1);
    State().m_OnGUIState.m_ShowKeyboardFocus = 0;
    keyboard.SaveFromGUIState(State());
    // Saving moves the names out: the GUI state no longer points to the list afterwards.
    EXPECT_EQ(nullptr, State().m_MultiFrameGUIState.m_NamedKeyControlList);
    // Focus and flag are overwritten with other values, so the checks below can pass only if
    // loading really restores them.
    State().m_MultiFrameGUIState.m_KeyboardControl = 0;
    State().m_OnGUIState.m_ShowKeyboardFocus = 1;
    keyboard.LoadIntoGUIState(State());
    EXPECT_EQ(42, State().m_MultiFrameGUIState.m_KeyboardControl);
    EXPECT_EQ(42, State().GetIDOfNamedControl("n"));
    EXPECT_EQ(0, State().m_OnGUIState.m_ShowKeyboardFocus);
    // Saves once more so that Reset has a control and a list of names to clear.
    keyboard.SaveFromGUIState(State());
    keyboard.Reset();
    EXPECT_EQ(0, keyboard.m_KeyboardControl);
    EXPECT_EQ(nullptr, keyboard.m_NamedKeyControlList);
}

typedef GUIStateTest GUIButtonTest;

struct ButtonStep
{
    // In the cases below, 0 is a press, 1 a release, 3 a drag and 4 a key press.
    int type;
    float x, y;
    uint16_t character;
};

struct ButtonCase
{
    const char* name;
    std::vector<ButtonStep> steps;
    bool focused;
    // How many calls of the button returned true over all the steps.
    int clicks;
    // How many steps left the event marked as used, whether or not they clicked.
    int usedEvents;
};

TEST_F(GUIButtonTest, PressReleaseDragAndSpaceOverOneButton)
{
    // Covers x from 10 to 110 and y from 10 to 50, so (20, 20) and (30, 30) are inside, while
    // (200, 20) and (300, 300) are outside.
    const Rectf rect(10, 10, 100, 40);
    const ButtonCase cases[] = {
        {"press and release inside: one click", {{0, 20, 20, 0}, {1, 30, 30, 0}}, false, 1, 2},
        {"press, drag out, release: used, not clicked", {{0, 20, 20, 0}, {3, 300, 300, 0}, {1, 300, 300, 0}}, false, 0, 3},
        {"press outside, release inside: nothing", {{0, 200, 20, 0}, {1, 20, 20, 0}}, false, 0, 0},
        {"space without keyboard focus: nothing", {{4, 0, 0, 32}}, false, 0, 0},
        {"space with keyboard focus: a click", {{4, 0, 0, 32}}, true, 1, 1},
        {"another key with keyboard focus: nothing", {{4, 0, 0, 'a'}}, true, 0, 0},
    };
    for (const ButtonCase& c : cases)
    {
        ObjectGUIState list;
        GUIStyle style;
        GUIContent content;
        int clicks = 0, used = 0, id = 0;
        // A layout pass gives the button its ID first.
        RunEvent(list, Event(InputEvent::kLayout), [&](GUIState& state) {
            // Hint and focus type must be those the button itself asks with; otherwise the ID
            // would not be the button's and the focused cases would put the focus on some other
            // control.
            id = state.GetControlID(IMGUI::kButtonHint, IMGUI::kNative, rect);
        });
        State().m_MultiFrameGUIState.m_KeyboardControl = c.focused ? id : 0;
        for (const ButtonStep& step : c.steps)
        {
            InputEvent e = Event(step.type, step.x, step.y);
            e.character = step.character;
            RunEvent(list, e, [&](GUIState& state) {
                clicks += IMGUI::GUIButton(state, rect, content, style) ? 1 : 0;
                used += state.m_CurrentEvent->type == InputEvent::kUsed ? 1 : 0;
                // The changed flag is checked from the step that clicks: in the first case the
                // press leaves clicks at 0 and the release makes it 1.
                if (clicks > 0)
                {
                    EXPECT_EQ(1, state.m_OnGUIState.m_Changed) << c.name;
                }
            });
        }
        EXPECT_EQ(c.clicks, clicks) << c.name;
        EXPECT_EQ(c.usedEvents, used) << c.name;
        // Each case must end with the hot control released, also after a drag out of the button.
        // State() is shared by the cases, so a leftover would reach the next one.
        EXPECT_EQ(0, State().m_EternalGUIState->m_HotControl) << c.name;
    }
}

TEST_F(GUIButtonTest, TheToggleInvertsItsValueOnAClickAndADisabledGUIIgnoresTheMouse)
{
    ObjectGUIState list;
    GUIStyle style;
    GUIContent content;
    const Rectf rect(0, 0, 50, 50);
    bool value = false;
    // The value is fed back into each call. The press returns it as false, and the release inside
    // the rectangle turns it to true.
    for (int type : {InputEvent::kMouseDown, InputEvent::kMouseUp})
        RunEvent(list, Event(type, 5, 5), [&](GUIState& state) { value = IMGUI::GUIToggle(state, rect, value, content, style); });
    EXPECT_TRUE(value);
    RunEvent(list, Event(InputEvent::kMouseDown, 5, 5), [&](GUIState& state) {
        state.m_OnGUIState.m_Enabled = 0;
        value = IMGUI::GUIToggle(state, rect, value, content, style);
        // A disabled toggle leaves the event unused, so another control could still take it.
        EXPECT_EQ((uint32_t)InputEvent::kMouseDown, state.m_CurrentEvent->type);
    });
    EXPECT_EQ(0, State().m_EternalGUIState->m_HotControl);
    EXPECT_TRUE(value);
}

TEST_F(GUIButtonTest, ALabelStoresItsTooltipOnlyUnderTheMouseInRepaint)
{
    ObjectGUIState list;
    GUIStyle style;
    GUIContent content;
    UTF8ToUTF16String("tip", content.m_Tooltip);
    const Rectf rect(0, 0, 50, 50);
    // x is 60 and the label ends at 50, so no tooltip is stored.
    RunEvent(list, Event(InputEvent::kRepaint, 60, 5), [&](GUIState& state) {
        IMGUI::GUILabel(state, rect, content, style);
        EXPECT_EQ(nullptr, state.m_OnGUIState.m_MouseTooltip);
    });
    RunEvent(list, Event(InputEvent::kRepaint, 5, 5), [&](GUIState& state) {
        IMGUI::GUILabel(state, rect, content, style);
        // The tooltip has to be read inside the callback, and it is asserted because the next line
        // dereferences it.
        ASSERT_NE(nullptr, state.m_OnGUIState.m_MouseTooltip);
        EXPECT_EQ(3, state.m_OnGUIState.m_MouseTooltip->length);
    });
    // The callback's end frees it.
    EXPECT_EQ(nullptr, State().m_OnGUIState.m_MouseTooltip);
}

typedef GUIStateTest GUIEventFilterTest;

struct FilterCase
{
    int type;
    bool enabled;
    bool mouseInClip;
    // Turned into real IDs in the loop: 1 becomes id and 2 becomes other.
    int hot;        // 0 none, 1 this control, 2 another
    bool keyboardControl;
    // The type the control is told, with kIgnore where the event is kept from it.
    int expected;
};

TEST_F(GUIEventFilterTest, EventTypesSeenByAControl)
{
    const int kI = InputEvent::kIgnore;
    // Among the rows, a press (0) outside the clip is ignored without a hot control but reaches
    // the control that is hot itself. A release (1) is ignored when another control is hot. A drag
    // (3) gets through outside the clip when nothing is hot, and a disabled control gets no key
    // press (4) even when it is hot.
    const FilterCase cases[] = {
        // No hot control: the plain event type.
        {0, false, true, 0, false, kI}, {7, false, true, 0, false, 7},  {8, false, true, 0, false, 8},
        {12, false, true, 0, false, 12}, {4, false, true, 0, false, kI}, {0, true, true, 0, false, 0},
        {0, true, false, 0, false, kI}, {1, true, false, 0, false, kI},  {9, true, false, 0, false, kI},
        {10, true, false, 0, false, kI}, {16, true, false, 0, false, kI}, {3, true, false, 0, false, 3},
        {4, true, false, 0, false, 4},
        // A hot control.
        {7, false, false, 2, false, 7},  {11, true, false, 2, false, 11}, {4, false, true, 1, false, kI},
        {4, true, true, 2, false, 4},    {4, true, false, 1, false, 4},   {4, true, false, 2, true, 4},
        {5, true, false, 2, false, kI},  {6, true, false, 2, false, kI},  {0, true, false, 1, false, 0},
        {1, true, false, 2, false, kI},  {3, false, false, 1, false, kI}, {2, true, true, 2, false, 2},
    };
    const int id = 7, other = 8;
    for (const FilterCase& c : cases)
    {
        GUIState& state = State();
        // x is 5 or 500 against a clip that spans 0 to 100, which decides whether the mouse is
        // inside.
        InputEvent e = Event(c.type, c.mouseInClip ? 5.0f : 500.0f, 5.0f);
        state.SetEvent(e);
        // Must follow SetEvent, as the canvas begins from the current event.
        state.m_CanvasGUIState.BeginOnGUI(*state.m_CurrentEvent);
        // Push gets an event of its own with the same mouse position, so e reaches the filter as
        // the case built it.
        InputEvent probe = Event(0, c.mouseInClip ? 5.0f : 500.0f, 5.0f);
        state.m_CanvasGUIState.Push(probe, Rectf(0, 0, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
        state.m_OnGUIState.m_Enabled = c.enabled ? 1 : 0;
        state.m_EternalGUIState->m_HotControl = c.hot == 0 ? 0 : (c.hot == 1 ? id : other);
        state.m_MultiFrameGUIState.m_KeyboardControl = c.keyboardControl ? id : 0;
        EXPECT_EQ(c.expected, IMGUI::GetEventTypeForControl(state, e, id))
            << "type " << c.type << " enabled " << c.enabled << " in clip " << c.mouseInClip << " hot " << c.hot;
        // Ends the canvas while the clip is still pushed, so the next case can begin a new one.
        state.m_CanvasGUIState.EndThroughException();
        state.m_EternalGUIState->m_HotControl = 0;
    }
}

TEST_F(GUIEventFilterTest, DisplaysOutsideTheEightReadDisplayZero)
{
    // Index 8 is the first past the end and -1 lies before the start; both lead to display 0,
    // while 7 is the last with a state of its own.
    EXPECT_EQ(&GetSpecificGUIState(0), &GetSpecificGUIState(8));
    EXPECT_EQ(&GetSpecificGUIState(0), &GetSpecificGUIState(-1));
    EXPECT_EQ(7, GetSpecificGUIState(7).m_DisplayIndex);
    EXPECT_EQ(0, GetGUIStateCurrentDisplayIndex());
    GUIStatePushDisplayIndex(3);
    EXPECT_EQ(&GetSpecificGUIState(3), &GetGUIState());
    // An index out of range can be pushed too, and the current state is then that of display 0.
    GUIStatePushDisplayIndex(200);
    EXPECT_EQ(&GetSpecificGUIState(0), &GetGUIState());
    GUIStatePopDisplayIndex();
    GUIStatePopDisplayIndex();
    // Two pushes are followed by three pops: the extra one finds nothing to undo and the index
    // stays 0.
    GUIStatePopDisplayIndex();
    EXPECT_EQ(0, GetGUIStateCurrentDisplayIndex());
}

TEST_F(GUIEventFilterTest, APushedStateTakesEverythingAndGivesItBack)
{
    GUIState& state = GetSpecificGUIState(2);
    state.m_MultiFrameGUIState.m_KeyboardControl = 9;
    state.m_MultiFrameGUIState.AddNamedControl("x", 9, -1);
    state.m_OnGUIState.m_Depth = 5;
    state.SetNameOfNextKeyboardControl("next");
    state.m_CurrentEvent->type = InputEvent::kKeyDown;
    GUIState* pushed = GUIState::GetPushState(2);
    // The pending name and the named controls have left the original state; it must not keep
    // pointers to what the pushed state now holds.
    EXPECT_EQ(nullptr, state.m_OnGUIState.m_NameOfNextKeyboardControl);
    EXPECT_EQ(nullptr, state.m_MultiFrameGUIState.m_NamedKeyControlList);
    EXPECT_EQ(9, pushed->GetIDOfNamedControl("x"));
    EXPECT_EQ((uint32_t)InputEvent::kKeyDown, pushed->m_CurrentEvent->type);
    // Changes the original while the other state is pushed. Popping must overwrite both, bringing
    // back depth 5 and the key-down event.
    state.m_CurrentEvent->type = InputEvent::kRepaint;
    state.m_OnGUIState.m_Depth = 1;
    // The pushed pointer is not used after this call; the checks below read only the original.
    GUIState::PopAndDelete(pushed);
    EXPECT_EQ(5, state.m_OnGUIState.m_Depth);
    EXPECT_EQ(9, state.GetIDOfNamedControl("x"));
    ASSERT_NE(nullptr, state.m_OnGUIState.m_NameOfNextKeyboardControl);
    EXPECT_EQ("next", *state.m_OnGUIState.m_NameOfNextKeyboardControl);
    EXPECT_EQ((uint32_t)InputEvent::kKeyDown, state.m_CurrentEvent->type);
}
} // namespace
