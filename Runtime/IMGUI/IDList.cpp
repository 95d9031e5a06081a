/*
 * Gives controls the same IDs from event to event by replaying the recorded order of calls: each
 * request searches forward from m_Next for its hint and appends a record when none matches.
 * BeginOnGUI rewinds that search and clears the keyboard neighbours gathered on key-down events,
 * so it must run before each pass. An owner and running callbacks can hold the list together; it
 * is deleted when the last of them lets go.
 */
#include "Runtime/IMGUI/IDList.h"

#include "Runtime/IMGUI/GUIState.h"

IDList::IDList()
    : m_KeySearchState(kBeforeKeyboardControl), m_FirstKeyControl(-1), m_LastKeyControl(-1), m_PreviousKeyControl(-1),
      m_NextKeyControl(-1), m_HasKeyboardControl(false)
{
}

void IDList::BeginOnGUI()
{
    m_KeySearchState = kBeforeKeyboardControl;
    m_FirstKeyControl = -1;
    m_LastKeyControl = -1;
    m_PreviousKeyControl = -1;
    m_NextKeyControl = -1;
    m_HasKeyboardControl = false;
    m_Next = m_Records.data();
}

int IDList::CalculateNextFromHintList(GUIState& state, int hint, bool focusable)
{
    for (size_t i = (size_t)GetSearchIndex(); i < m_Records.size(); ++i)
    {
        if (m_Records[i].hint == hint)
        {
            // Continuing after the match lets equal hints get different IDs: records with hint 5
            // and IDs 11 and 12 return 11, then 12.
            m_Next = m_Records.data() + i + 1;
            return m_Records[i].id;
        }
    }
    // A changed call sequence: this and every later control of the callback get new IDs.
    const int id = state.m_EternalGUIState->GetNextUniqueID();
    // Records and rectangles grow together and match by index. Growth can move the records, so
    // m_Next is set again below.
    if (m_Records.size() == m_Records.capacity())
    {
        m_Records.reserve(m_Records.empty() ? 1 : m_Records.capacity() * 2);
        m_Rects.reserve(m_Records.capacity());
    }
    m_Records.push_back(Record{hint, id, focusable});
    // A width of -1 means no rectangle yet; GetRectOfControl skips such entries.
    m_Rects.push_back(Rectf(-1.0f, -1.0f, -1.0f, -1.0f));
    m_Next = m_Records.data() + m_Records.size();
    return id;
}

int IDList::GetNextAndRecord(GUIState& state, int hint, int focusType, const Rectf* rect)
{
    const InputEvent& event = *state.m_CurrentEvent;
    if (event.type == InputEvent::kUsed)
        return -1;
    const bool focusable = ShouldBeKeyboardControl(focusType);
    const int id = CalculateNextFromHintList(state, hint, focusable);

    // Finds the focused control's neighbours. With IDs 11, 12 and 13 and 12 focused, previous and
    // first are 11, next and last are 13.
    if (event.type == InputEvent::kKeyDown && state.IsEnabled() && focusable)
    {
        if (m_KeySearchState == kBeforeKeyboardControl)
        {
            if (m_FirstKeyControl == -1)
                m_FirstKeyControl = id;
            if (id == state.m_MultiFrameGUIState.m_KeyboardControl)
            {
                m_KeySearchState = kRightAfterKeyboardControl;
                m_HasKeyboardControl = true;
            }
            else
            {
                m_PreviousKeyControl = id;
            }
        }
        else if (m_KeySearchState == kRightAfterKeyboardControl)
        {
            m_NextKeyControl = id;
            m_KeySearchState = kPastKeyboardControl;
        }
        m_LastKeyControl = id;
    }

    // The index is already one past the record just used, hence the minus one below.
    const int found = GetSearchIndex();
    if (rect != nullptr && focusable && event.type != InputEvent::kLayout && found > 0)
        m_Rects[(size_t)found - 1] = *rect;
    return id;
}

int IDList::GetNext(GUIState& state, int hint, int focusType)
{
    return GetNextAndRecord(state, hint, focusType, nullptr);
}

int IDList::GetNext(GUIState& state, int hint, int focusType, const Rectf& rect)
{
    return GetNextAndRecord(state, hint, focusType, &rect);
}

bool IDList::GetRectOfControl(int id, Rectf& out) const
{
    for (size_t i = 0; i < m_Records.size(); ++i)
    {
        if (m_Records[i].id == id && m_Rects[i].width != -1.0f)
        {
            out = m_Rects[i];
            return true;
        }
    }
    return false;
}

bool IDList::CanHaveKeyboardFocus(int id) const
{
    for (const Record& record : m_Records)
        if (record.id == id)
            return record.canHaveKeyboardFocus;
    return false;
}

void IDList::SetSearchIndex(int index)
{
    if (index >= 0 && index < (int)m_Records.size())
        m_Next = m_Records.data() + index;
}

void IDList::ReleaseFromCallback(IDList* list)
{
    if (list == nullptr || list->m_CallbacksUsing == 0)
        return;
    if (--list->m_CallbacksUsing == 0 && list->m_OwnerReleased)
        delete list;
}

void IDList::ReleaseByOwner(IDList* list)
{
    if (list == nullptr)
        return;
    if (list->m_CallbacksUsing > 0)
        list->m_OwnerReleased = true;
    else
        delete list;
}
