#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows.h"

#include <algorithm>

#include "Runtime/Foundation/Startup/IMGUIInterface.h"
#include "Runtime/Foundation/Utilities/UserAuthorizationManager.h"
#include "Runtime/IMGUI/IMGUIScriptingClasses.h"
#include "Runtime/IMGUI/IMGUIServices.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"

namespace
{
GUIManager* gGUIManager = nullptr;

void SendQueuedEventsHook()
{
    GUIManager::SendQueuedEvents();
}

void RepaintHook(int display)
{
    GUIManager::Repaint(display);
}

// "Event.Internal_MakeMasterEventCurrent": the script side's current event follows the display's.
void MakeMasterEventCurrent(int display)
{
    const IMGUIScriptingClasses* classes = GetIMGUIScriptingClassesPtr();
    if (classes == nullptr || classes->makeMasterEventCurrent.IsNull())
        return;
    ScriptingInvocation invocation(classes->makeMasterEventCurrent);
    invocation.arguments.AddInt(display);
    invocation.Invoke();
}

bool WantsDisplay(const DavaVurudirov& script, int display)
{
    return (script.GetGUIDisplayTarget() & (1 << display)) != 0;
}

bool RunScriptGUI(PPtr<DavaVurudirov> reference, int layoutType, int display)
{
    DavaVurudirov* script = reference;
    return script != nullptr && script->DoGUI(layoutType, 0, display);
}
} // namespace

GUIManager::GUIManager() : m_MouseUsed(false), m_DidGUIWindowsEatLastEvent(), m_CursorFlashStart()
{
    for (InputEvent& event : m_LastEvent)
    {
        event.Init(0);
        event.type = 0;
        event.mousePosition[0] = event.mousePosition[1] = 0.0f;
        event.delta[0] = event.delta[1] = 0.0f;
        event.button = event.modifiers = 0;
        event.pressure = 0.0f;
        event.clickCount = 0;
        event.character = event.keycode = 0;
        event.displayIndex = 0;
    }
}

GUIManager* GetGUIManagerPtr()
{
    return gGUIManager;
}

GUIManager& GetGUIManager()
{
    return *gGUIManager;
}

void GUIManager::InitGUIManager()
{
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kPreUpdateSendQueuedGUIEvents] = &SendQueuedEventsHook;
    gPlayerLoopCallbacks.SetDisplay(PlayerLoopCallbacks::kRenderGUIRepaint, &RepaintHook);
    if (gGUIManager == nullptr)
        gGUIManager = new GUIManager();
    for (int display = 0; display < kGUIDisplayCount; ++display)
        InitGUIState(display);
}

void GUIManager::CleanupGUIManager()
{
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kPreUpdateSendQueuedGUIEvents] = nullptr;
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kRenderGUIRepaint] = nullptr;
    for (int display = 0; display < kGUIDisplayCount; ++display)
        CleanupGUIState(display);
    delete gGUIManager;
    gGUIManager = nullptr;
    CleanupGlobalGUIState();
    GUIStyle::CleanupGUIResources(false);
}

void GUIManager::SendQueuedEvents()
{
    GUIManager* manager = gGUIManager;
    if (manager == nullptr)
        return;
    GUIEventManager& queue = GetGUIEventManager();
    for (int display = 0; display < kGUIDisplayCount; ++display)
        if (const InputEvent* last = queue.GetLastEventForDisplay(display))
            manager->m_LastEvent[display] = *last;

    std::vector<int> used;
    for (int index = 0; index < queue.GetEventCount(); ++index)
    {
        InputEvent event = queue.GetEventAtIndex(index);
        if (event.type == InputEvent::kMouseMove)
            continue;
        manager->ProcessEventForCursorFlash(event);
        manager->DoGUIEvent(event, true);
        if (event.type == InputEvent::kUsed)
            used.push_back(index);
    }
    // Scripts may have queued or popped events meanwhile: only indices still in the queue go.
    for (auto it = used.rbegin(); it != used.rend(); ++it)
        if (*it < queue.GetEventCount())
            queue.RemoveEventAtIndex(*it);
}

void GUIManager::Repaint(int display)
{
    GUIManager* manager = gGUIManager;
    if (manager == nullptr)
        return;
    IMGUI::SetTextFieldInput(false);
    InputEvent event = manager->m_LastEvent[ClampDisplay(display)];
    event.type = InputEvent::kRepaint;
    event.displayIndex = (uint32_t)display;
    manager->DoGUIEvent(event, false);
}

void GUIManager::DoGUIEvent(InputEvent& callerEvent, bool dispatchInput)
{
    // A display outside the eight reads display 0's state, never past the table.
    const int displayIndex = ClampDisplay((int)callerEvent.displayIndex);
    GUIState& state = GetSpecificGUIState(displayIndex);
    MakeMasterEventCurrent(displayIndex);
    state.SetEvent(callerEvent);
    GUIStatePushDisplayIndex(displayIndex);

    GUIKeyboardState& keyboard = m_KeyboardStates[displayIndex];
    keyboard.LoadIntoGUIState(state);
    state.BeginFrame(1.0f);

    Object* dialog = GetUserAuthorizationManager().GetAuthorizationDialog();
    DavaVurudirov* dialogScript = dialog != nullptr ? ObjectCastIfOfClass<DavaVurudirov>(dialog) : nullptr;
    if (dialogScript == nullptr && m_GUIScripts.empty())
    {
        keyboard.SaveFromGUIState(state);
        keyboard.EndFrame();
        state.EndFrame();
        m_MouseUsed = false;
        GUIStatePopDisplayIndex();
        return;
    }

    InputEvent& event = *state.m_CurrentEvent;
    if (IMGUI::GetCursorLockMode() == 1)
    {
        event.mousePosition[0] = -10000.0f;
        event.mousePosition[1] = -10000.0f;
    }
    int tabDirection = 0;
    if (event.type == InputEvent::kKeyDown && (event.character & ~0x10) == 9)
        tabDirection = (event.modifiers & InputEvent::kShift) != 0 ? -1 : 1;
    const uint32_t arrivedType = event.type;

    // Scripts may leave or join the list from their callbacks: the walk detaches the whole list
    // and puts each node back before handling it.
    std::vector<PPtr<DavaVurudirov>> laidOut;
    bool used = false;
    if (dialogScript != nullptr)
    {
        if (WantsDisplay(*dialogScript, displayIndex))
            laidOut.push_back(PPtr<DavaVurudirov>(dialogScript));
    }
    else
    {
        List<ListNode<DavaVurudirov>> pending;
        pending.append(m_GUIScripts);
        laidOut.reserve(pending.size_slow());
        while (!pending.empty())
        {
            ListNode<DavaVurudirov>& node = pending.front();
            m_GUIScripts.push_back(node);
            DavaVurudirov& script = *node;
            if (!WantsDisplay(script, displayIndex))
                continue;
            if (script.GetUseGUILayout())
                laidOut.push_back(PPtr<DavaVurudirov>(&script));
            else if (!used)
                used = script.DoGUI(kGUILayoutNone, 0, displayIndex);
        }
    }

    const bool hasModal = IMGUI::HasModalWindow(state);
    m_SortedScripts.clear();
    if (!laidOut.empty())
    {
        // A script without layout may have used the event already: that stays after the pass.
        const uint32_t typeBeforeLayout = state.m_CurrentEvent->type;
        state.m_CurrentEvent->type = InputEvent::kLayout;
        IMGUI::BeginWindows(state, true, !hasModal);
        for (const PPtr<DavaVurudirov>& script : laidOut)
        {
            RunScriptGUI(script, kGUILayoutAuto, displayIndex);
            m_SortedScripts.push_back(SortedScript{state.m_OnGUIState.m_Depth, script});
        }
        state.m_CanvasGUIState.BeginOnGUI(*state.m_CurrentEvent);
        IMGUI::EndWindows(state, !hasModal);
        state.m_CanvasGUIState.EndOnGUI(*state.m_CurrentEvent);
        // Stable: equal depths keep the order they were laid out in.
        std::stable_sort(m_SortedScripts.begin(), m_SortedScripts.end(),
                         [](const SortedScript& a, const SortedScript& b) { return a.depth < b.depth; });
        state.m_CurrentEvent->type = typeBeforeLayout;
    }

    if (!dispatchInput)
    {
        state.m_MouseUsed = false;
        m_MouseUsed = false;
        IMGUI::BeginWindows(state, true, !hasModal);
        // The largest depth paints first, so the smallest lies on top; the windows paint after the
        // first script whose successor in the walk has depth 0 or less, or after the last.
        const std::vector<SortedScript> order = m_SortedScripts;
        bool windowsDrawn = false;
        for (size_t i = order.size(); i-- > 0;)
        {
            bool drawWindowsHere = false;
            if (!windowsDrawn && (i == 0 || order[i - 1].depth < 1))
                windowsDrawn = drawWindowsHere = true;
            RunScriptGUI(order[i].script, kGUILayoutAuto, displayIndex);
            if (drawWindowsHere)
            {
                state.m_CanvasGUIState.BeginOnGUI(*state.m_CurrentEvent);
                IMGUI::EndWindows(state, !hasModal);
                state.m_CanvasGUIState.EndOnGUI(*state.m_CurrentEvent);
            }
        }
        if (hasModal)
        {
            state.m_CanvasGUIState.BeginOnGUI(*state.m_CurrentEvent);
            IMGUI::RepaintModalWindow(state);
            state.m_CanvasGUIState.EndOnGUI(*state.m_CurrentEvent);
        }
    }
    else
    {
        state.m_MouseUsed = m_MouseUsed;
        const std::vector<SortedScript> order = m_SortedScripts;
        bool windowsHadEvent = false;
        for (size_t i = 0; i < order.size() && !used; ++i)
        {
            bool closeWindows = false;
            if (!windowsHadEvent && (hasModal || i + 1 == order.size() || order[i].depth >= 1))
            {
                IMGUI::BeginWindows(state, true, !hasModal);
                windowsHadEvent = closeWindows = true;
                used = state.m_CurrentEvent->type == InputEvent::kUsed;
            }
            if (!used)
                used = RunScriptGUI(order[i].script, kGUILayoutAuto, displayIndex);
            if (closeWindows)
                IMGUI::EndWindows(state, !hasModal);
        }
        if (!used && arrivedType == InputEvent::kMouseDown)
            state.m_MultiFrameGUIState.m_KeyboardControl = 0;
        if (arrivedType == InputEvent::kMouseDown || arrivedType == InputEvent::kMouseUp)
            state.m_MouseUsed = state.m_MouseUsed || used;
    }

    if (!used && tabDirection != 0 && !m_SortedScripts.empty())
    {
        std::vector<IDList*> lists;
        if (IMGUI::GUIWindow* focused = IMGUI::GetFocusedWindow(state))
            lists.push_back(focused->m_ObjectGUIState);
        else
            for (const SortedScript& sorted : m_SortedScripts)
            {
                DavaVurudirov* script = sorted.script;
                if (script != nullptr)
                    if (ObjectGUIState* list = script->GetObjectGUIState())
                        lists.push_back(list);
            }
        state.CycleKeyboardFocus(lists, tabDirection == 1);
    }

    keyboard.SaveFromGUIState(state);
    keyboard.EndFrame();
    state.EndFrame();
    m_MouseUsed = state.m_MouseUsed;
    if (m_MouseUsed)
    {
        CoreScriptingClasses* core = IsMonoRunning() ? GetCoreScriptingClassesPtr() : nullptr;
        if (core != nullptr && !core->setMouseMoved.IsNull())
        {
            ScriptingInvocation invocation(core->setMouseMoved);
            invocation.Invoke();
        }
    }
    callerEvent.type = state.m_CurrentEvent->type;
    GUIStatePopDisplayIndex();
}

void GUIManager::ResetCursorFlash(int display)
{
    m_CursorFlashStart[ClampDisplay(display)] = (float)IMGUI::GetRealtimeSinceStartup();
}

void GUIManager::ProcessEventForCursorFlash(const InputEvent& event)
{
    if (event.type == InputEvent::kMouseDown || event.type == InputEvent::kMouseUp || event.type == InputEvent::kKeyDown)
        ResetCursorFlash((int)event.displayIndex);
}

float GUIManager::GetCursorFlashTime(int display) const
{
    return m_CursorFlashStart[ClampDisplay(display)];
}

void GUIManager::SetDidGUIWindowsEatLastEvent(bool value, int display)
{
    m_DidGUIWindowsEatLastEvent[ClampDisplay(display)] = value;
}

bool GUIManager::GetDidGUIWindowsEatLastEvent(int display) const
{
    return m_DidGUIWindowsEatLastEvent[ClampDisplay(display)];
}

GUIKeyboardState& GUIManager::GetMasterGUIState(int display)
{
    return m_KeyboardStates[ClampDisplay(display)];
}

bool DavaVurudirovDoGUI(int displayIndex, ObjectGUIState& objectState, int layoutType, int skinMode,
                        const ScriptingMethodMono& onGUIMethod, int behaviourInstanceID)
{
    DavaVurudirov* behaviour = PPtr<DavaVurudirov>(behaviourInstanceID);
    MonoObject* instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    const IMGUIScriptingClasses* classes = GetIMGUIScriptingClassesPtr();
    if (instance == nullptr || classes == nullptr)
        return false;
    GUIState& state = GetSpecificGUIState(displayIndex);
    state.m_CanvasGUIState.BeginOnGUI(*state.m_CurrentEvent);
    state.BeginOnGUI(objectState);

    if (!classes->beginGUI.IsNull())
    {
        ScriptingInvocation begin(classes->beginGUI);
        begin.arguments.AddInt(skinMode);
        begin.arguments.AddInt(behaviourInstanceID);
        begin.arguments.AddInt(layoutType);
        begin.Invoke();
    }

    ScriptingInvocation onGUI(instance, onGUIMethod);
    onGUI.logException = false;
    MonoException* exception = nullptr;
    onGUI.Invoke(&exception);
    if (exception != nullptr)
    {
        const bool handled = ScriptsEndGUIFromException(*classes, exception);
        // The next script starts with a clean clip stack.
        GetSpecificGUIState(displayIndex).m_CanvasGUIState.EndThroughException();
        GetSpecificGUIState(displayIndex).EndOnGUI();
        if (!handled)
            Scripting::LogException(exception, behaviourInstanceID, nullptr);
        return false;
    }
    if (!classes->endGUI.IsNull())
    {
        ScriptingInvocation end(classes->endGUI);
        end.arguments.AddInt(layoutType);
        end.Invoke();
    }
    GUIState& after = GetSpecificGUIState(displayIndex);
    after.EndOnGUI();
    after.m_CanvasGUIState.EndOnGUI(*after.m_CurrentEvent);
    return after.m_CurrentEvent->type == InputEvent::kUsed;
}
