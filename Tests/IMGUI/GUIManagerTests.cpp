#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/IMGUI/IMGUIServices.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace
{
struct Seen
{
    int tag;
    int type;
    float x, y;
};

// A script component whose "OnGUI" is a C++ function; it runs as the GUI module runs a script's
// callback, around the display's clip stack and its own control-ID list.
class FakeGUIScript : public DavaVurudirov
{
public:
    FakeGUIScript(int tag, std::vector<Seen>& log) : DavaVurudirov(kMemBaseObject, kCreateObjectDefault), m_Tag(tag), m_Log(log) {}

    bool DoGUI(int, int, int displayIndex) override
    {
        GUIState& state = GetSpecificGUIState(displayIndex);
        state.m_CanvasGUIState.BeginOnGUI(*state.m_CurrentEvent);
        state.BeginOnGUI(*GetObjectGUIState());
        const InputEvent& event = *state.m_CurrentEvent;
        m_Log.push_back(Seen{m_Tag, (int)event.type, event.mousePosition[0], event.mousePosition[1]});
        if (onGUI)
            onGUI(state);
        state.EndOnGUI();
        state.m_CanvasGUIState.EndOnGUI(*state.m_CurrentEvent);
        return state.m_CurrentEvent->type == InputEvent::kUsed;
    }

    std::function<void(GUIState&)> onGUI;

private:
    int m_Tag;
    std::vector<Seen>& m_Log;
};

int gCursorLock = 0;
int CursorLock()
{
    return gCursorLock;
}
const IMGUIServices kServices = {&CursorLock, nullptr, nullptr, nullptr, nullptr};

class GUIManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::StaticInitialize();
        RegisterClass_EditorExtension();
        RegisterClass_Component();
        RegisterClass_GameObject();
        RegisterClass_Behaviour();
        RegisterClass_Transform();
        RegisterClass_DavaVurudirov();
        Object::InitializeAllClasses();
        InstallIMGUIModule();
        GUIManager::InitGUIManager();
        gCursorLock = 0;
        SetIMGUIServices(&kServices);
    }
    void TearDown() override
    {
        for (FakeGUIScript* script : m_Scripts)
            DestroySingleObject(script);
        m_Scripts.clear();
        GUIManager::CleanupGUIManager();
        SetIMGUIServices(nullptr);
        GetGUIEventManager().ClearEvents();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
    }
    FakeGUIScript& Add(int tag, bool layout = true, int depth = 1)
    {
        FakeGUIScript* script = new FakeGUIScript(tag, m_Log);
        Object::CalculateCachedClassID(script);
        Object::AllocateAndAssignInstanceID(script);
        script->SetUseGUILayout(layout);
        if (depth != 1)
            script->onGUI = [depth](GUIState& state) { state.m_OnGUIState.m_Depth = depth; };
        m_Scripts.push_back(script);
        m_Nodes.emplace_back(new GUIScriptNode(script));
        GetGUIManager().AddGUIScript(*m_Nodes.back());
        return *script;
    }
    static InputEvent Event(int type, float x = 5.0f, float y = 5.0f, int display = 0)
    {
        InputEvent e;
        e.type = (uint32_t)type;
        e.mousePosition[0] = x;
        e.mousePosition[1] = y;
        e.displayIndex = (uint32_t)display;
        return e;
    }
    // "tag:type" for each callback run.
    std::string Order() const
    {
        std::string text;
        for (const Seen& seen : m_Log)
            text += (text.empty() ? "" : " ") + std::to_string(seen.tag) + ":" + std::to_string(seen.type);
        return text;
    }

    std::vector<Seen> m_Log;
    std::vector<FakeGUIScript*> m_Scripts;
    std::vector<std::unique_ptr<GUIScriptNode>> m_Nodes;
};

TEST_F(GUIManagerTest, LaidOutScriptsRunInDepthOrderAfterTheLayoutPassAndPaintInReverse)
{
    Add(1);
    Add(2);
    Add(3, true, 0);
    InputEvent down = Event(InputEvent::kMouseDown);
    GetGUIManager().DoGUIEvent(down, true);
    // Layout in list order, then input from the smallest depth, equal depths in list order.
    EXPECT_EQ("1:8 2:8 3:8 3:0 1:0 2:0", Order());
    m_Log.clear();
    GUIManager::Repaint(0);
    // The largest depth paints first; the later of two equal depths first.
    EXPECT_EQ("1:8 2:8 3:8 2:7 1:7 3:7", Order());
}

TEST_F(GUIManagerTest, AScriptWithoutLayoutSeesTheEventFirstAndUsingItStopsEveryLaterOne)
{
    Add(1);
    FakeGUIScript& plain = Add(2, false);
    Add(3, false);
    plain.onGUI = [](GUIState& state) { state.m_CurrentEvent->type = InputEvent::kUsed; };
    InputEvent down = Event(InputEvent::kMouseDown);
    GetGUIManager().DoGUIEvent(down, true);
    // Script 1 still gets its layout pass, but the event arrives used: no script sees it.
    EXPECT_EQ("2:0 1:8", Order());
    EXPECT_EQ((uint32_t)InputEvent::kUsed, down.type);
}

TEST_F(GUIManagerTest, TheDisplayMaskAndTheCursorLockDecideWhatAScriptSees)
{
    FakeGUIScript& second = Add(1);
    second.SetGUIDisplayTarget(0b10);
    InputEvent onZero = Event(InputEvent::kMouseDown, 5, 5, 0);
    GetGUIManager().DoGUIEvent(onZero, true);
    EXPECT_EQ("", Order());
    InputEvent onOne = Event(InputEvent::kMouseDown, 5, 5, 1);
    GetGUIManager().DoGUIEvent(onOne, true);
    EXPECT_EQ("1:8 1:0", Order());

    // Out-of-range displays dispatch as display 0.
    m_Log.clear();
    InputEvent far = Event(InputEvent::kMouseDown, 5, 5, 9);
    GetGUIManager().DoGUIEvent(far, true);
    EXPECT_EQ("", Order());

    gCursorLock = 1;
    InputEvent locked = Event(InputEvent::kMouseDown, 5, 5, 1);
    GetGUIManager().DoGUIEvent(locked, true);
    ASSERT_EQ(2u, m_Log.size());
    EXPECT_FLOAT_EQ(-10000, m_Log[1].x);
    EXPECT_FLOAT_EQ(-10000, m_Log[1].y);
}

TEST_F(GUIManagerTest, TabCyclesFocusAndAMouseDownOnNothingClearsIt)
{
    FakeGUIScript& script = Add(1);
    int ids[2] = {0, 0};
    bool useKeys = false;
    script.onGUI = [&](GUIState& state) {
        ids[0] = state.GetControlID(10, IMGUI::kKeyboard);
        ids[1] = state.GetControlID(11, IMGUI::kKeyboard);
        if (useKeys && state.m_CurrentEvent->type == InputEvent::kKeyDown)
            state.m_CurrentEvent->type = InputEvent::kUsed;
    };
    GUIKeyboardState& keyboard = GetGUIManager().GetMasterGUIState(0);
    struct Step
    {
        uint16_t character;
        uint32_t modifiers;
        int expectedIndex; // -1 for none
    };
    const Step steps[] = {{9, 0, 0}, {9, 0, 1}, {9, 0, 0}, {25, InputEvent::kShift, 1}, {9, InputEvent::kShift, 0}};
    for (const Step& step : steps)
    {
        InputEvent tab = Event(InputEvent::kKeyDown);
        tab.character = step.character;
        tab.modifiers = step.modifiers;
        GetGUIManager().DoGUIEvent(tab, true);
        EXPECT_EQ(ids[step.expectedIndex], keyboard.m_KeyboardControl) << step.character << " " << step.modifiers;
    }
    // A script that uses the key keeps the focus where it is.
    useKeys = true;
    InputEvent tab = Event(InputEvent::kKeyDown);
    tab.character = 9;
    GetGUIManager().DoGUIEvent(tab, true);
    EXPECT_EQ(ids[0], keyboard.m_KeyboardControl);

    InputEvent down = Event(InputEvent::kMouseDown);
    GetGUIManager().DoGUIEvent(down, true);
    EXPECT_EQ(0, keyboard.m_KeyboardControl);
    EXPECT_FALSE(GetGUIManager().GetMouseUsed());
}

TEST_F(GUIManagerTest, QueuedEventsTheGUIUsesLeaveTheQueueAndMouseMovesNeverReachIt)
{
    FakeGUIScript& script = Add(1);
    script.onGUI = [](GUIState& state) {
        if (state.m_CurrentEvent->type == InputEvent::kKeyDown && state.m_CurrentEvent->character == 'u')
            state.m_CurrentEvent->type = InputEvent::kUsed;
    };
    GUIEventManager& queue = GetGUIEventManager();
    InputEvent used = Event(InputEvent::kKeyDown);
    used.character = 'u';
    InputEvent kept = Event(InputEvent::kKeyDown);
    kept.character = 'k';
    queue.QueueEvent(Event(InputEvent::kMouseMove));
    queue.QueueEvent(used);
    queue.QueueEvent(kept);
    queue.QueueEvent(used);
    GUIManager::SendQueuedEvents();
    EXPECT_EQ("1:8 1:4 1:8 1:4 1:8 1:4", Order());
    ASSERT_EQ(2, queue.GetEventCount());
    EXPECT_EQ((uint32_t)InputEvent::kMouseMove, queue.GetEventAtIndex(0).type);
    EXPECT_EQ('k', queue.GetEventAtIndex(1).character);
}

TEST_F(GUIManagerTest, AScriptLeavingTheListFromItsOwnCallbackDoesNotDisturbTheWalk)
{
    FakeGUIScript& first = Add(1, false);
    Add(2, false);
    first.onGUI = [this](GUIState&) { m_Nodes[0]->RemoveFromList(); };
    InputEvent down = Event(InputEvent::kMouseDown);
    GetGUIManager().DoGUIEvent(down, true);
    EXPECT_EQ("1:0 2:0", Order());
    m_Log.clear();
    InputEvent again = Event(InputEvent::kMouseDown);
    GetGUIManager().DoGUIEvent(again, true);
    EXPECT_EQ("2:0", Order());
}
} // namespace

namespace
{
// A script destroyed from its own callback: the callback goes on handing out the same IDs from its
// list, which is freed once the callback ends; the next script runs as usual.
TEST_F(GUIManagerTest, AScriptDestroyedInItsOwnCallbackKeepsItsControlIDsUntilTheCallbackEnds)
{
    FakeGUIScript& doomed = Add(1, false);
    Add(2, false);
    std::vector<int> ids;
    bool destroy = false;
    doomed.onGUI = [this, &ids, &destroy](GUIState& state) {
        // The closure goes with its script: nothing of it is read after the destruction.
        std::vector<int>& out = ids;
        out.push_back(state.GetControlID(7, IMGUI::kKeyboard));
        if (destroy)
        {
            FakeGUIScript* self = m_Scripts[0];
            m_Scripts.erase(m_Scripts.begin());
            m_Nodes[0]->RemoveFromList();
            DestroySingleObject(self);
        }
        out.push_back(state.GetControlID(9, IMGUI::kKeyboard));
    };
    InputEvent first = Event(InputEvent::kMouseDown);
    GetGUIManager().DoGUIEvent(first, true);
    destroy = true;
    InputEvent second = Event(InputEvent::kMouseDown);
    GetGUIManager().DoGUIEvent(second, true);
    ASSERT_EQ(4u, ids.size());
    EXPECT_EQ(ids[0], ids[2]);
    EXPECT_EQ(ids[1], ids[3]);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_EQ("1:0 2:0 1:0 2:0", Order());
    m_Log.clear();
    InputEvent third = Event(InputEvent::kMouseDown);
    GetGUIManager().DoGUIEvent(third, true);
    EXPECT_EQ("2:0", Order());
}
} // namespace

#include "Runtime/IMGUI/GUIWindows.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Windows opened by a laid-out script from C++: what each window function saw, in order.
class GUIWindowTest : public GUIManagerTest
{
protected:
    struct Opened
    {
        int id;
        Rectf rect;
        bool modal;
        bool drags;
    };
    // The script opens `windows` in every event it sees and, as scripts do, passes each the
    // rectangle it came back with last time.
    FakeGUIScript& Opener()
    {
        FakeGUIScript& script = Add(1);
        script.onGUI = [this](GUIState& state) {
            for (const Opened& w : windows)
            {
                const int id = w.id;
                const bool drags = w.drags;
                const Rectf got = IMGUI::DoWindow(
                    state, id, returned.count(id) != 0 ? returned[id] : w.rect,
                    [this, id, drags](GUIState& inside, int windowID) {
                        EXPECT_EQ(id, windowID);
                        seen.push_back(std::to_string(id) + ":" + std::to_string(inside.m_CurrentEvent->type));
                        if (drags)
                            IMGUI::DragWindow(inside, Rectf(0, 0, 10000, 20));
                    },
                    GUIContent(), nullptr, w.modal);
                returned[id] = got;
            }
            scriptSaw.push_back((int)state.m_CurrentEvent->type);
        };
        return script;
    }
    void Send(int type, float x, float y)
    {
        InputEvent e = Event(type, x, y);
        GetGUIManager().DoGUIEvent(e, true);
    }
    GUIState& State0() { return GetSpecificGUIState(0); }
    // Between events the windows live in the display's keyboard state.
    IMGUI::GUIWindowState* Windows() { return GetGUIManager().GetMasterGUIState(0).m_Windows.get(); }
    int Focused()
    {
        IMGUI::GUIWindowState* w = Windows();
        return w != nullptr ? w->m_FocusedWindow : -2;
    }
    std::string Seen() const
    {
        std::string text;
        for (const std::string& s : seen)
            text += (text.empty() ? "" : " ") + s;
        return text;
    }

    std::vector<Opened> windows;
    std::vector<std::string> seen;
    std::map<int, Rectf> returned;
    std::vector<int> scriptSaw;
};

// Dragged from (10, 10) to (200, 50) by its title strip, a window stays there; the drag uses its
// events and releases the hot control.
TEST_F(GUIWindowTest, ADraggedWindowStaysWhereItWasDraggedTo)
{
    windows = {{1, Rectf(10, 10, 100, 50), false, true}};
    Opener();
    Send(InputEvent::kMouseDown, 20, 15);
    EXPECT_NE(0, GetEternalGUIState()->m_HotControl) << Seen();
    EXPECT_EQ(1, Focused());
    Send(InputEvent::kMouseDrag, 210, 55);
    Send(InputEvent::kMouseUp, 210, 55);
    EXPECT_EQ(0, GetEternalGUIState()->m_HotControl);
    GUIManager::Repaint(0);
    EXPECT_EQ(Rectf(200, 50, 100, 50), returned[1]);
    // The window had the mouse events; the script saw each one already used.
    for (const char* type : {"1:0", "1:3", "1:1"})
        EXPECT_NE(seen.end(), std::find(seen.begin(), seen.end(), type)) << type;
    EXPECT_EQ(0, std::count(scriptSaw.begin(), scriptSaw.end(), (int)InputEvent::kMouseDown));
}

// A window the script stops opening closes at the next layout pass, and its focus goes with it; a
// click on nothing unfocuses, a click on a window behind another brings it to the front.
TEST_F(GUIWindowTest, WindowsCloseWhenNotReopenedAndAClickBringsOneToTheFront)
{
    windows = {{1, Rectf(0, 0, 100, 100), false, false}, {2, Rectf(50, 50, 100, 100), false, false}};
    Opener();
    Send(InputEvent::kMouseDown, 120, 120); // only window 2 is there
    EXPECT_EQ(2, Focused());
    Send(InputEvent::kMouseDown, 20, 20);
    EXPECT_EQ(1, Focused());
    // Where both overlap, the front one (the last clicked) has the click.
    seen.clear();
    Send(InputEvent::kMouseDown, 70, 70);
    EXPECT_EQ("1:8 2:8 1:0", Seen());
    ASSERT_NE(nullptr, Windows());
    EXPECT_EQ(1, Windows()->m_WindowList.front()->m_ID);
    EXPECT_EQ(0, Windows()->m_WindowList.front()->m_Depth);
    Send(InputEvent::kMouseDown, 500, 500);
    EXPECT_EQ(-1, Focused());

    Send(InputEvent::kMouseDown, 20, 20);
    windows = {{2, Rectf(50, 50, 100, 100), false, false}};
    GUIManager::Repaint(0);
    ASSERT_EQ(1u, Windows()->m_WindowList.size());
    EXPECT_EQ(2, Windows()->m_WindowList[0]->m_ID);
    EXPECT_EQ(-1, Focused());
    EXPECT_EQ(nullptr, Windows()->GetWindow(1));
}

// With a modal window, a mouse down anywhere goes to it and, unused, reaches nothing else (type 11);
// a second modal window is refused, and an open window made modal while another is stays ordinary.
TEST_F(GUIWindowTest, AModalWindowTakesTheMouseAndOnlyOneIsModal)
{
    LogCapture log;
    windows = {{1, Rectf(0, 0, 100, 100), false, false}, {5, Rectf(300, 300, 50, 50), true, false}};
    Opener();
    GUIManager::Repaint(0);
    ASSERT_NE(nullptr, Windows());
    ASSERT_NE(nullptr, Windows()->m_ModalWindow);
    seen.clear();
    scriptSaw.clear();
    Send(InputEvent::kMouseDown, 20, 20);
    EXPECT_EQ("5:8 1:8 5:0", Seen());
    EXPECT_EQ(std::vector<int>({InputEvent::kLayout, InputEvent::kIgnore}), scriptSaw);
    EXPECT_EQ(5, Focused());

    windows.push_back({6, Rectf(0, 300, 50, 50), true, false});
    windows.push_back({1, Rectf(0, 0, 100, 100), true, false});
    GUIManager::Repaint(0);
    EXPECT_GE(log.Count("You cannot show two modal windows at once"), 1u);
    EXPECT_GE(log.Count("Attempting to show modal windows at once; the newer windows will not be modal"), 1u);
    EXPECT_EQ(nullptr, Windows()->GetWindow(6));
    EXPECT_EQ(5, Windows()->m_ModalWindow->m_ID);
    ASSERT_EQ(1u, Windows()->m_WindowList.size());
    EXPECT_EQ(1, Windows()->m_WindowList[0]->m_ID);
}

// Repaint order: windows paint after every script of depth 1, and after the first script visited
// when both have depth 0; a window opened inside a window function is refused.
TEST_F(GUIWindowTest, WindowsPaintAfterTheScriptsTheirDepthsPutThemAbove)
{
    LogCapture log;
    struct Case
    {
        int depthA, depthB;
        const char* order;
    };
    for (const Case& c : {Case{1, 1, "B A W"}, Case{0, 0, "B W A"}})
    {
        std::vector<std::string> painted;
        GUIManager::CleanupGUIManager();
        GUIManager::InitGUIManager();
        for (FakeGUIScript* script : m_Scripts)
            DestroySingleObject(script);
        m_Scripts.clear();
        m_Nodes.clear();
        FakeGUIScript& a = Add(1);
        FakeGUIScript& b = Add(2);
        a.onGUI = [&painted, c](GUIState& state) {
            state.m_OnGUIState.m_Depth = c.depthA;
            if (state.m_CurrentEvent->type == InputEvent::kRepaint)
                painted.push_back("A");
            IMGUI::DoWindow(state, 9, Rectf(0, 0, 10, 10),
                            [&painted](GUIState& inside, int) {
                                if (inside.m_CurrentEvent->type == InputEvent::kRepaint)
                                    painted.push_back("W");
                                const Rectf nested = IMGUI::DoWindow(inside, 10, Rectf(1, 1, 1, 1),
                                                                     IMGUI::NativeWindowFunction(), GUIContent(), nullptr);
                                EXPECT_EQ(Rectf(0, 0, 0, 0), nested);
                            },
                            GUIContent(), nullptr);
        };
        b.onGUI = [&painted, c](GUIState& state) {
            state.m_OnGUIState.m_Depth = c.depthB;
            if (state.m_CurrentEvent->type == InputEvent::kRepaint)
                painted.push_back("B");
        };
        GUIManager::Repaint(0);
        std::string order;
        for (const std::string& p : painted)
            order += (order.empty() ? "" : " ") + p;
        EXPECT_EQ(c.order, order) << c.depthA << ", " << c.depthB;
    }
    EXPECT_GE(log.Count("GUI Error: You called GUI.Window inside a another window's function. Ensure to call it in "
                        "a OnGUI code path."),
              1u);
}

// The bounds of all windows: the union's right and bottom edges start at 0.
TEST_F(GUIWindowTest, TheWindowsBoundsStartTheirRightAndBottomEdgesAtZero)
{
    EXPECT_EQ(Rectf(0, 0, 0, 0), IMGUI::GetWindowsBounds(State0()));
    windows = {{1, Rectf(-50, -40, 20, 10), false, false}};
    FakeGUIScript& script = Opener();
    Rectf bounds;
    auto open = script.onGUI;
    script.onGUI = [open, &bounds](GUIState& state) {
        open(state);
        bounds = IMGUI::GetWindowsBounds(state);
    };
    GUIManager::Repaint(0);
    EXPECT_EQ(Rectf(-50, -40, 50, 40), bounds);
}
} // namespace

namespace
{
// A window function that starts and ends the windows itself (as the script side may) changes
// nothing: the windows it runs among keep running, none is closed under it.
TEST_F(GUIWindowTest, AWindowFunctionCannotRunOrEndTheWindowsItRunsAmong)
{
    FakeGUIScript& script = Add(1);
    int runs = 0;
    script.onGUI = [&runs](GUIState& state) {
        IMGUI::DoWindow(state, 4, Rectf(0, 0, 50, 50),
                        [&runs](GUIState& inside, int) {
                            ++runs;
                            InputEvent& event = *inside.m_CurrentEvent;
                            const uint32_t type = event.type;
                            event.type = InputEvent::kLayout;
                            IMGUI::BeginWindows(inside, false, true);
                            IMGUI::EndWindows(inside, true);
                            event.type = type;
                        },
                        GUIContent(), nullptr);
    };
    GUIManager::Repaint(0);
    Send(InputEvent::kMouseDown, 10, 10);
    GUIManager::Repaint(0);
    EXPECT_EQ(6, runs); // each event: its layout pass, then the repaint or the click
    ASSERT_NE(nullptr, Windows());
    EXPECT_NE(nullptr, Windows()->GetWindow(4));
}
} // namespace

namespace
{
// While a window is modal, focusing another window or bringing the modal one to the front changes
// nothing; dragging outside a window function is refused with the engine's error.
TEST_F(GUIWindowTest, TheModalWindowKeepsFocusAndADragNeedsAWindowCallback)
{
    LogCapture log;
    windows = {{1, Rectf(0, 0, 100, 100), false, false}, {5, Rectf(300, 300, 50, 50), true, false}};
    FakeGUIScript& script = Opener();
    auto open = script.onGUI;
    int focusedAfter = -3, modalDepthBefore = -3, modalDepthAfter = -3;
    bool poke = false;
    script.onGUI = [&](GUIState& state) {
        open(state);
        if (!poke)
            return;
        IMGUI::GUIWindowState& w = *state.m_MultiFrameGUIState.m_Windows;
        IMGUI::FocusWindow(state, 1);
        focusedAfter = w.m_FocusedWindow;
        modalDepthBefore = w.m_ModalWindow->m_Depth;
        IMGUI::BringWindowToFront(state, 5);
        modalDepthAfter = w.m_ModalWindow->m_Depth;
        IMGUI::DragWindow(state, Rectf(0, 0, 10, 10));
    };
    Send(InputEvent::kMouseDown, 310, 310);
    ASSERT_EQ(5, Focused());
    poke = true;
    GUIManager::Repaint(0);
    EXPECT_EQ(5, focusedAfter);
    EXPECT_EQ(modalDepthBefore, modalDepthAfter);
    EXPECT_GE(log.Count("Dragwindow can only be called within a window callback"), 1u);
}
} // namespace
