#include <gtest/gtest.h>

#include <functional>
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
