#pragma once
// The per-display state GUI code works against during one event (colours, enabled flag, depth,
// tooltips, the current event, the clip stack), the state that survives between events (keyboard
// focus, named controls) and the process-wide eternal state (permanent IDs, the hot control).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Utilities/UTF16String.h"
#include "Runtime/IMGUI/GUIClipState.h"
#include "Runtime/IMGUI/IDList.h"
#include "Runtime/Player/InputEvents/InputEvent.h"

enum
{
    kGUIDisplayCount = 8,
    kGUIDisplayStackSize = 128
};

// Shared by every display: one hot control for the whole process.
struct EternalGUIState
{
    int32_t m_NextPermanentControlID = 1;
    int32_t m_HotControl = 0;
    bool m_HoverAllowed = true;
    int GetNextUniqueID() { return m_NextPermanentControlID++; }
};
EternalGUIState* GetEternalGUIState();
void CleanupGlobalGUIState();

struct NamedControl
{
    int32_t id;
    int32_t windowID; // -1 outside windows
};

class NamedKeyControlList
{
public:
    // A control keeps one name: its first entry in name order goes before the new one is set.
    void AddNamedControl(const std::string& name, int id, int windowID);
    const NamedControl* GetControlNamed(const std::string& name) const;
    std::string GetNameOfControl(int id) const;
    size_t GetCount() const { return m_Controls.size(); }

private:
    std::map<std::string, NamedControl> m_Controls;
};

namespace IMGUI
{
struct GUIWindowState;
}
struct GUIWindowStateDeleter
{
    void operator()(IMGUI::GUIWindowState* windows) const;
};
typedef std::unique_ptr<IMGUI::GUIWindowState, GUIWindowStateDeleter> GUIWindowStatePtr;

struct MultiFrameGUIState
{
    int32_t m_KeyboardControl = 0;
    std::unique_ptr<NamedKeyControlList> m_NamedKeyControlList;
    // Made by the first window.
    GUIWindowStatePtr m_Windows;

    void AddNamedControl(const std::string& name, int id, int windowID);
    const NamedControl* GetControlNamed(const std::string& name) const;
    void ClearNamedControls() { m_NamedKeyControlList.reset(); }
    void Reset();
};

struct OnGUIState
{
    ColorRGBAf m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    ColorRGBAf m_BackgroundColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    ColorRGBAf m_ContentColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    int32_t m_Enabled = 1;
    int32_t m_Changed = 0;
    int32_t m_Depth = 0;
    int32_t m_ShowKeyboardFocus = 1;
    std::unique_ptr<std::string> m_NameOfNextKeyboardControl;
    std::unique_ptr<UTF16String> m_MouseTooltip;
    std::unique_ptr<UTF16String> m_KeyTooltip;

    void BeginOnGUI();
    void EndOnGUI();
    void ClearNameOfNextKeyboardControl() { m_NameOfNextKeyboardControl.reset(); }
    void SetMouseTooltip(const UTF16String& text);
    void SetKeyTooltip(const UTF16String& text);
};

class GUIState
{
public:
    GUIState();
    ~GUIState();
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;

    void SetEvent(const InputEvent& event);
    // A script-owned event becomes the current one; the owned one, if any, is freed.
    void Internal_SetManagedEvent(InputEvent* event);
    void BeginFrame(float pixelsPerPoint) { m_PixelsPerPoint = pixelsPerPoint; }
    void EndFrame() { m_PixelsPerPoint = 1.0f; }
    void BeginOnGUI(ObjectGUIState& objectState);
    void EndOnGUI();

    int GetControlID(int hint, int focusType)
    {
        // Most requests of a callback repeat the last one's call order: the next record answers.
        // Key events (tab bookkeeping), used events, a pending control name and a changed order
        // take the list's whole path. The search position lives here, not in the list, so that
        // the next call reads it from the state it already has at hand.
        static_assert((InputEvent::kKeyDown | 8) == InputEvent::kUsed, "one test finds both types");
        const IDList::Record* next = m_NextRecord;
        if (next != m_FastRecordsEnd && next->hint == hint && (m_CurrentEvent->type | 8) != InputEvent::kUsed)
        {
            m_NextRecord = next + 1;
            return next->id;
        }
        return GetControlIDOfList(hint, focusType);
    }
    int GetControlID(int hint, int focusType, const Rectf& rect);
    int GetIDOfNamedControl(const std::string& name) const;
    std::string GetNameOfFocusedControl() const;
    void FocusKeyboardControl(const std::string& name);
    void CycleKeyboardFocus(const std::vector<IDList*>& lists, bool forward);
    // The next focusable control gets the name; it always takes the list's whole path.
    void SetNameOfNextKeyboardControl(const std::string& name);
    // Makes a list the one IDs come from (null: none); the previous one keeps its search position.
    // Begun for a callback, the list searches from its first record with its focus notes cleared.
    void SetObjectGUIState(ObjectGUIState* list, bool beginCallback = false);
    ObjectGUIState* GetObjectGUIState() const { return m_ObjectGUIState; }

    // A new state holding everything of the display's state; PopAndDelete puts it back.
    static GUIState* GetPushState(int display);
    static void PopAndDelete(GUIState* pushed);
    void MoveAllDataTo(GUIState& destination, bool saving);

    bool IsEnabled() const { return m_OnGUIState.m_Enabled != 0; }

    MultiFrameGUIState m_MultiFrameGUIState;
    OnGUIState m_OnGUIState;
    GUIClipState m_CanvasGUIState;
    bool m_MouseUsed;
    EternalGUIState* m_EternalGUIState;
    InputEvent* m_CurrentEvent;
    bool m_OwnsEvent;
    InputEvent m_BackupEvent;
    int32_t m_GUINestingDepth;
    float m_PixelsPerPoint;
    int32_t m_DisplayIndex;

private:
    void RegisterPendingName(int id, int focusType);
    // The list's search position goes back to it before the list's own path runs, and is taken
    // from it afterwards (that path may grow the records and move them).
    void StoreSearchPosition();
    void LoadSearchPosition();
    // GetControlID through the list's whole search and focus bookkeeping.
    int GetControlIDOfList(int hint, int focusType);

    ObjectGUIState* m_ObjectGUIState;
    // The current list's next record, and where the fast path stops: the list's end, or the next
    // record itself while no list is current or a control name waits.
    const IDList::Record* m_NextRecord;
    const IDList::Record* m_FastRecordsEnd;
};

// Keyboard focus, named controls and show-keyboard-focus of one display between events.
struct GUIKeyboardState
{
    int32_t m_KeyboardControl = 0;
    int32_t m_ShowKeyboardFocus = 1;
    std::unique_ptr<NamedKeyControlList> m_NamedKeyControlList;
    GUIWindowStatePtr m_Windows;

    void LoadIntoGUIState(GUIState& state);
    void SaveFromGUIState(GUIState& state);
    // The windows hold no script objects between events.
    void EndFrame();
    void Reset();
};

void InitGUIState(int display);
void CleanupGUIState(int display);
// Out-of-range displays read display 0's state, never past the eight.
GUIState& GetSpecificGUIState(int display);
GUIState* GetSpecificGUIStatePtr(int display);
GUIState& GetGUIState();
void GUIStatePushDisplayIndex(int display);
void GUIStatePopDisplayIndex();
int GetGUIStateCurrentDisplayIndex();

namespace IMGUI
{
enum FocusType
{
    kNative = 0,
    kKeyboard = 1,
    kPassive = 2
};
int GetEventType(const GUIState& state, const InputEvent& event);
int GetEventTypeForControl(const GUIState& state, const InputEvent& event, int id);
bool IsUserActive(int type);
} // namespace IMGUI
