#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows.h"

#include "Runtime/Foundation/Utilities/Log.h"

namespace
{
EternalGUIState* gEternalGUIState = nullptr;
GUIState* gGUIStates[kGUIDisplayCount] = {};
int gDisplayStack[kGUIDisplayStackSize];
int gDisplayStackCount = 0;

// K = the first list holding the keyboard control; the walk visits every other list once, K last.
int GetNextKeyboardControlID(const std::vector<IDList*>& lists, bool forward)
{
    const int count = (int)lists.size();
    int k = -1;
    for (int i = 0; i < count; ++i)
    {
        if (lists[(size_t)i]->m_HasKeyboardControl)
        {
            k = i;
            break;
        }
    }
    if (k >= 0)
    {
        const int direct = forward ? lists[(size_t)k]->m_NextKeyControl : lists[(size_t)k]->m_PreviousKeyControl;
        if (direct != -1)
            return direct;
    }
    int start;
    if (forward)
        start = k >= 0 ? (k + 1) % count : 0;
    else
        start = k >= 0 ? (k - 1 + count) % count : count - 1;
    for (int step = 0; step < count; ++step)
    {
        const int index = forward ? (start + step) % count : (start - step + count) % count;
        const int id = forward ? lists[(size_t)index]->m_FirstKeyControl : lists[(size_t)index]->m_LastKeyControl;
        if (id != -1)
            return id;
    }
    return 0;
}
} // namespace

EternalGUIState* GetEternalGUIState()
{
    if (gEternalGUIState == nullptr)
        gEternalGUIState = new EternalGUIState();
    return gEternalGUIState;
}

void CleanupGlobalGUIState()
{
    delete gEternalGUIState;
    gEternalGUIState = nullptr;
}

void NamedKeyControlList::AddNamedControl(const std::string& name, int id, int windowID)
{
    for (auto it = m_Controls.begin(); it != m_Controls.end(); ++it)
    {
        if (it->second.id == id)
        {
            m_Controls.erase(it);
            break;
        }
    }
    m_Controls[name] = NamedControl{id, windowID};
}

const NamedControl* NamedKeyControlList::GetControlNamed(const std::string& name) const
{
    auto it = m_Controls.find(name);
    return it != m_Controls.end() ? &it->second : nullptr;
}

std::string NamedKeyControlList::GetNameOfControl(int id) const
{
    for (const auto& entry : m_Controls)
        if (entry.second.id == id)
            return entry.first;
    return std::string();
}

void MultiFrameGUIState::AddNamedControl(const std::string& name, int id, int windowID)
{
    if (m_NamedKeyControlList == nullptr)
        m_NamedKeyControlList.reset(new NamedKeyControlList());
    m_NamedKeyControlList->AddNamedControl(name, id, windowID);
}

const NamedControl* MultiFrameGUIState::GetControlNamed(const std::string& name) const
{
    return m_NamedKeyControlList != nullptr ? m_NamedKeyControlList->GetControlNamed(name) : nullptr;
}

void MultiFrameGUIState::Reset()
{
    m_KeyboardControl = 0;
    m_NamedKeyControlList.reset();
    m_Windows.reset();
}

void OnGUIState::BeginOnGUI()
{
    m_Color = m_BackgroundColor = m_ContentColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_Enabled = 1;
    m_Changed = 0;
    m_Depth = 1;
}

void OnGUIState::EndOnGUI()
{
    m_NameOfNextKeyboardControl.reset();
    m_MouseTooltip.reset();
    m_KeyTooltip.reset();
}

void OnGUIState::SetMouseTooltip(const UTF16String& text)
{
    m_MouseTooltip.reset(new UTF16String());
    m_MouseTooltip->CopyString(text);
}

void OnGUIState::SetKeyTooltip(const UTF16String& text)
{
    m_KeyTooltip.reset(new UTF16String());
    m_KeyTooltip->CopyString(text);
}

GUIState::GUIState()
    : m_MouseUsed(false), m_EternalGUIState(GetEternalGUIState()),
      m_CurrentEvent(new InputEvent()), m_OwnsEvent(true), m_GUINestingDepth(0), m_PixelsPerPoint(1.0f),
      m_DisplayIndex(0), m_ObjectGUIState(nullptr), m_NextRecord(nullptr), m_FastRecordsEnd(nullptr)
{
}

GUIState::~GUIState()
{
    if (m_OwnsEvent)
        delete m_CurrentEvent;
}

void GUIState::SetEvent(const InputEvent& event)
{
    *m_CurrentEvent = event;
}

void GUIState::Internal_SetManagedEvent(InputEvent* event)
{
    if (event == m_CurrentEvent)
        return;
    if (m_OwnsEvent)
        delete m_CurrentEvent;
    m_OwnsEvent = false;
    m_CurrentEvent = event;
}

void GUIState::BeginOnGUI(ObjectGUIState& objectState)
{
    objectState.RetainForCallback();
    m_OnGUIState.BeginOnGUI();
    SetObjectGUIState(&objectState, true);
    ++m_GUINestingDepth;
}

void GUIState::EndOnGUI()
{
    m_OnGUIState.EndOnGUI();
    IDList* list = m_ObjectGUIState;
    SetObjectGUIState(nullptr);
    IDList::ReleaseFromCallback(list);
    --m_GUINestingDepth;
}

void GUIState::StoreSearchPosition()
{
    if (m_ObjectGUIState != nullptr)
        m_ObjectGUIState->SetNextRecord(m_NextRecord);
}

void GUIState::LoadSearchPosition()
{
    if (m_ObjectGUIState == nullptr)
    {
        m_NextRecord = m_FastRecordsEnd = nullptr;
        return;
    }
    m_NextRecord = m_ObjectGUIState->GetNextRecord();
    m_FastRecordsEnd =
        m_OnGUIState.m_NameOfNextKeyboardControl == nullptr ? m_ObjectGUIState->GetRecordsEnd() : m_NextRecord;
}

void GUIState::SetObjectGUIState(ObjectGUIState* list, bool beginCallback)
{
    StoreSearchPosition();
    m_ObjectGUIState = list;
    if (beginCallback && list != nullptr)
        list->BeginOnGUI();
    LoadSearchPosition();
}

void GUIState::SetNameOfNextKeyboardControl(const std::string& name)
{
    m_OnGUIState.m_NameOfNextKeyboardControl.reset(new std::string(name));
    m_FastRecordsEnd = m_NextRecord;
}

void GUIState::RegisterPendingName(int id, int focusType)
{
    if (focusType == IMGUI::kPassive || m_OnGUIState.m_NameOfNextKeyboardControl == nullptr)
        return;
    const IMGUI::GUIWindow* window = IMGUI::GetCurrentWindow(*this);
    m_MultiFrameGUIState.AddNamedControl(*m_OnGUIState.m_NameOfNextKeyboardControl, id,
                                         window != nullptr ? window->m_ID : -1);
    m_OnGUIState.ClearNameOfNextKeyboardControl();
}

int GUIState::GetControlIDOfList(int hint, int focusType)
{
    if (m_ObjectGUIState == nullptr)
        return m_EternalGUIState->GetNextUniqueID();
    StoreSearchPosition();
    const int id = m_ObjectGUIState->GetNext(*this, hint, focusType);
    RegisterPendingName(id, focusType);
    LoadSearchPosition();
    return id;
}

int GUIState::GetControlID(int hint, int focusType, const Rectf& rect)
{
    if (m_ObjectGUIState == nullptr)
        return m_EternalGUIState->GetNextUniqueID();
    StoreSearchPosition();
    const int id = m_ObjectGUIState->GetNext(*this, hint, focusType, rect);
    RegisterPendingName(id, focusType);
    LoadSearchPosition();
    return id;
}

int GUIState::GetIDOfNamedControl(const std::string& name) const
{
    const NamedControl* control = m_MultiFrameGUIState.GetControlNamed(name);
    return control != nullptr ? control->id : 0;
}

std::string GUIState::GetNameOfFocusedControl() const
{
    const NamedKeyControlList* list = m_MultiFrameGUIState.m_NamedKeyControlList.get();
    return list != nullptr ? list->GetNameOfControl(m_MultiFrameGUIState.m_KeyboardControl) : std::string();
}

void GUIState::FocusKeyboardControl(const std::string& name)
{
    const NamedControl* control = m_MultiFrameGUIState.GetControlNamed(name);
    m_MultiFrameGUIState.m_KeyboardControl = control != nullptr ? control->id : 0;
    IMGUI::FocusWindow(*this, control != nullptr ? control->windowID : -1);
}

void GUIState::CycleKeyboardFocus(const std::vector<IDList*>& lists, bool forward)
{
    if (lists.empty())
        return;
    m_MultiFrameGUIState.m_KeyboardControl = GetNextKeyboardControlID(lists, forward);
}

void GUIState::MoveAllDataTo(GUIState& destination, bool saving)
{
    destination.m_MultiFrameGUIState.m_KeyboardControl = m_MultiFrameGUIState.m_KeyboardControl;
    destination.m_MultiFrameGUIState.m_NamedKeyControlList = std::move(m_MultiFrameGUIState.m_NamedKeyControlList);
    destination.m_MultiFrameGUIState.m_Windows = std::move(m_MultiFrameGUIState.m_Windows);

    OnGUIState& to = destination.m_OnGUIState;
    to.m_Color = m_OnGUIState.m_Color;
    to.m_BackgroundColor = m_OnGUIState.m_BackgroundColor;
    to.m_ContentColor = m_OnGUIState.m_ContentColor;
    to.m_Enabled = m_OnGUIState.m_Enabled;
    to.m_Changed = m_OnGUIState.m_Changed;
    to.m_Depth = m_OnGUIState.m_Depth;
    to.m_ShowKeyboardFocus = m_OnGUIState.m_ShowKeyboardFocus;
    to.m_NameOfNextKeyboardControl = std::move(m_OnGUIState.m_NameOfNextKeyboardControl);
    to.m_MouseTooltip = std::move(m_OnGUIState.m_MouseTooltip);
    to.m_KeyTooltip = std::move(m_OnGUIState.m_KeyTooltip);

    destination.m_PixelsPerPoint = m_PixelsPerPoint;
    destination.m_ObjectGUIState = m_ObjectGUIState;
    destination.m_NextRecord = m_NextRecord;
    destination.m_FastRecordsEnd = m_FastRecordsEnd;
    destination.m_CanvasGUIState = m_CanvasGUIState;
    destination.m_MouseUsed = m_MouseUsed;
    destination.m_EternalGUIState = m_EternalGUIState;
    if (saving)
    {
        destination.m_BackupEvent = *m_CurrentEvent;
        *destination.m_CurrentEvent = *m_CurrentEvent;
    }
    else
    {
        *destination.m_CurrentEvent = m_BackupEvent;
    }
}

GUIState* GUIState::GetPushState(int display)
{
    GUIState& current = GetSpecificGUIState(display);
    GUIState* pushed = new GUIState();
    pushed->m_DisplayIndex = current.m_DisplayIndex;
    pushed->m_CurrentEvent->Init(current.m_DisplayIndex);
    current.MoveAllDataTo(*pushed, true);
    return pushed;
}

void GUIState::PopAndDelete(GUIState* pushed)
{
    if (pushed == nullptr)
        return;
    pushed->MoveAllDataTo(GetSpecificGUIState(pushed->m_DisplayIndex), false);
    delete pushed;
}

void GUIKeyboardState::LoadIntoGUIState(GUIState& state)
{
    state.m_MultiFrameGUIState.m_KeyboardControl = m_KeyboardControl;
    state.m_MultiFrameGUIState.m_NamedKeyControlList = std::move(m_NamedKeyControlList);
    state.m_MultiFrameGUIState.m_Windows = std::move(m_Windows);
    state.m_OnGUIState.m_ShowKeyboardFocus = m_ShowKeyboardFocus;
}

void GUIKeyboardState::SaveFromGUIState(GUIState& state)
{
    m_KeyboardControl = state.m_MultiFrameGUIState.m_KeyboardControl;
    m_NamedKeyControlList = std::move(state.m_MultiFrameGUIState.m_NamedKeyControlList);
    m_Windows = std::move(state.m_MultiFrameGUIState.m_Windows);
    m_ShowKeyboardFocus = state.m_OnGUIState.m_ShowKeyboardFocus;
}

void GUIKeyboardState::EndFrame()
{
    if (m_Windows != nullptr)
        m_Windows->ReleaseScriptingObjects();
}

void GUIKeyboardState::Reset()
{
    m_KeyboardControl = 0;
    m_NamedKeyControlList.reset();
    m_Windows.reset();
}

void GUIWindowStateDeleter::operator()(IMGUI::GUIWindowState* windows) const
{
    delete windows;
}

void InitGUIState(int display)
{
    if (display < 0 || display >= kGUIDisplayCount || gGUIStates[display] != nullptr)
        return;
    GUIState* state = new GUIState();
    state->m_DisplayIndex = display;
    state->m_CurrentEvent->Init(display);
    gGUIStates[display] = state;
}

void CleanupGUIState(int display)
{
    if (display < 0 || display >= kGUIDisplayCount)
        return;
    delete gGUIStates[display];
    gGUIStates[display] = nullptr;
}

GUIState* GetSpecificGUIStatePtr(int display)
{
    if (display < 0 || display >= kGUIDisplayCount)
        display = 0;
    return gGUIStates[display];
}

GUIState& GetSpecificGUIState(int display)
{
    return *GetSpecificGUIStatePtr(display);
}

GUIState& GetGUIState()
{
    return GetSpecificGUIState(GetGUIStateCurrentDisplayIndex());
}

void GUIStatePushDisplayIndex(int display)
{
    if (gDisplayStackCount >= kGUIDisplayStackSize)
    {
        DebugStringToFile("GUI display stack overflow", 0, __FILE__, __LINE__, kLogModeError, 0);
        return;
    }
    gDisplayStack[gDisplayStackCount++] = display;
}

void GUIStatePopDisplayIndex()
{
    if (gDisplayStackCount > 0)
        --gDisplayStackCount;
}

int GetGUIStateCurrentDisplayIndex()
{
    return gDisplayStackCount > 0 ? gDisplayStack[gDisplayStackCount - 1] : 0;
}

namespace IMGUI
{
int GetEventType(const GUIState& state, const InputEvent& event)
{
    const int type = (int)event.type;
    if (!state.IsEnabled())
        return type == InputEvent::kUsed || type == InputEvent::kRepaint || type == InputEvent::kLayout
                   ? type
                   : (int)InputEvent::kIgnore;
    if (state.m_CanvasGUIState.GetEnabled())
        return type;
    // The mouse outside the clip: pointer events are not for the controls inside it.
    switch (type)
    {
        case InputEvent::kMouseDown:
        case InputEvent::kMouseUp:
        case InputEvent::kDragUpdated:
        case InputEvent::kDragPerform:
        case 16:
            return InputEvent::kIgnore;
        default:
            return type;
    }
}

int GetEventTypeForControl(const GUIState& state, const InputEvent& event, int id)
{
    const int hot = state.m_EternalGUIState->m_HotControl;
    if (hot == 0)
        return GetEventType(state, event);
    const int type = (int)event.type;
    if (type >= InputEvent::kRepaint)
        return type;
    const bool reaches = state.m_CanvasGUIState.GetEnabled() || id == hot;
    if (type == InputEvent::kKeyDown || type == InputEvent::kKeyUp || type == InputEvent::kScrollWheel)
    {
        if (!state.IsEnabled())
            return InputEvent::kIgnore;
        if (reaches || id == state.m_MultiFrameGUIState.m_KeyboardControl)
            return type;
        return InputEvent::kIgnore;
    }
    return state.IsEnabled() && reaches ? type : (int)InputEvent::kIgnore;
}

bool IsUserActive(int type)
{
    return type == 0 || type == 3 || type == 4 || type == 6 || type == 14 || type == 16;
}
} // namespace IMGUI
