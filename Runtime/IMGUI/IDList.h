#pragma once
// The control-ID list of one script's (or window's) GUI callback: IDs are handed out in call order
// and recognised by hint, so the same call order yields the same IDs in every event; the list also
// notes the keyboard-focusable controls around the keyboard control for tab cycling.
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Rect.h"

class GUIState;

class IDList
{
public:
    // What the search reads is kept small: the rectangles live beside the records.
    struct Record
    {
        int32_t hint;
        int32_t id;
        bool canHaveKeyboardFocus;
    };
    enum KeySearch
    {
        kBeforeKeyboardControl = 1,
        kRightAfterKeyboardControl = 2,
        kPastKeyboardControl = 3
    };

    IDList();
    // The search position points into the records.
    IDList(const IDList&) = delete;
    IDList& operator=(const IDList&) = delete;

    // The records stay; the per-callback focus bookkeeping starts over.
    void BeginOnGUI();
    int GetNext(GUIState& state, int hint, int focusType);
    int GetNext(GUIState& state, int hint, int focusType, const Rectf& rect);
    int CalculateNextFromHintList(GUIState& state, int hint, bool focusable);
    // The search position as the GUI state keeps it while a callback runs: a record in
    // [GetRecordsBegin(), GetRecordsEnd()].
    const Record* GetNextRecord() const { return m_Next; }
    void SetNextRecord(const Record* next) { m_Next = next; }
    const Record* GetRecordsBegin() const { return m_Records.data(); }
    const Record* GetRecordsEnd() const { return m_Records.data() + m_Records.size(); }
    bool GetRectOfControl(int id, Rectf& out) const;
    bool CanHaveKeyboardFocus(int id) const;
    void SetSearchIndex(int index);
    int GetSearchIndex() const { return (int)(m_Next - m_Records.data()); }
    int GetRecordCount() const { return (int)m_Records.size(); }
    // Focus types 0 and 2 (passive) never take keyboard focus.
    static bool ShouldBeKeyboardControl(int focusType) { return focusType != 0 && focusType != 2; }

    // A callback may destroy its own script, and with it this list, while the callback still hands
    // out IDs from it: the owner's release then waits until the last callback using it has ended.
    void RetainForCallback() { ++m_CallbacksUsing; }
    static void ReleaseFromCallback(IDList* list);
    static void ReleaseByOwner(IDList* list);
    bool IsInUseByCallback() const { return m_CallbacksUsing > 0; }

    int32_t m_KeySearchState;
    int32_t m_FirstKeyControl;
    int32_t m_LastKeyControl;
    int32_t m_PreviousKeyControl;
    int32_t m_NextKeyControl;
    bool m_HasKeyboardControl;

private:
    int GetNextAndRecord(GUIState& state, int hint, int focusType, const Rectf* rect);

    std::vector<Record> m_Records; // never shrunk
    std::vector<Rectf> m_Rects;    // one a record, all -1 until recorded
    // The search's next record: a pointer, so that a repeated call order costs no index arithmetic.
    const Record* m_Next = nullptr;
    int32_t m_CallbacksUsing = 0;
    bool m_OwnerReleased = false;
};

// Each script component and each window owns one.
typedef IDList ObjectGUIState;
