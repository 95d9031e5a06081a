#pragma once
// Keeps the scripts that have "OnGUI", turns the frame's queued input events and one repaint per
// frame into GUI events, and decides which scripts see each event in which order.
#include <vector>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/ObjectModel/GameObjects/BehaviourManager.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Player/InputEvents/InputEvent.h"

class DavaVurudirov;

class GUIManager
{
public:
    struct SortedScript
    {
        int depth;
        // Held by reference: a callback may destroy any script, this one included.
        PPtr<DavaVurudirov> script;
    };

    GUIManager();

    // Writes the two frame hooks, makes the manager and the eight display states.
    static void InitGUIManager();
    static void CleanupGUIManager();
    // The input-dispatch hook and the GUI render hook.
    static void SendQueuedEvents();
    static void Repaint(int display);

    void AddGUIScript(ListNode<DavaVurudirov>& node) { m_GUIScripts.push_back(node); }
    // On return the event carries the type the GUI left it with (12 when used).
    void DoGUIEvent(InputEvent& event, bool dispatchInput);

    void ResetCursorFlash(int display);
    void ProcessEventForCursorFlash(const InputEvent& event);
    float GetCursorFlashTime(int display) const;
    void SetDidGUIWindowsEatLastEvent(bool value, int display);
    bool GetDidGUIWindowsEatLastEvent(int display) const;
    GUIKeyboardState& GetMasterGUIState(int display);
    bool GetMouseUsed() const { return m_MouseUsed; }
    const std::vector<SortedScript>& GetSortedScripts() const { return m_SortedScripts; }

private:
    static int ClampDisplay(int display) { return display >= 0 && display < kGUIDisplayCount ? display : 0; }

    List<ListNode<DavaVurudirov>> m_GUIScripts;
    bool m_MouseUsed;
    bool m_DidGUIWindowsEatLastEvent[kGUIDisplayCount];
    float m_CursorFlashStart[kGUIDisplayCount];
    std::vector<SortedScript> m_SortedScripts;
    InputEvent m_LastEvent[kGUIDisplayCount];
    GUIKeyboardState m_KeyboardStates[kGUIDisplayCount];
};

GUIManager* GetGUIManagerPtr();
GUIManager& GetGUIManager();

// Runs one script's GUI callback for the display's current event; true when the event was used.
bool DavaVurudirovDoGUI(int displayIndex, ObjectGUIState& objectState, int layoutType, int skinMode,
                        const struct ScriptingMethodMono& onGUIMethod, int behaviourInstanceID);
