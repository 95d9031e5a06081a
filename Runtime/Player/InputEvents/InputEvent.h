#pragma once
// One user-interface event (mouse, keys, scroll, commands, layout and repaint passes) as the
// immediate-mode GUI consumes it, and the process-wide queue the TV input layer fills during a
// frame and the player loop empties at its end.
#include <cstdint>
#include <deque>
#include <string>

struct InputEvent
{
    enum Type
    {
        kMouseDown = 0, kMouseUp = 1, kMouseMove = 2, kMouseDrag = 3, kKeyDown = 4, kKeyUp = 5,
        kScrollWheel = 6, kRepaint = 7, kLayout = 8, kDragUpdated = 9, kDragPerform = 10, kIgnore = 11,
        kUsed = 12, kValidateCommand = 13, kExecuteCommand = 14, kContextClick = 15, kTypeCount = 16
    };
    enum Modifiers
    {
        kShift = 1, kControl = 2, kAlt = 4, kCommand = 8, kNumeric = 0x10, kCapsLock = 0x20, kFunctionKey = 0x40
    };

    uint32_t type;
    float mousePosition[2];
    float delta[2];
    uint32_t button;
    uint32_t modifiers;
    float pressure;
    int32_t clickCount;
    uint16_t character;
    uint16_t keycode;
    uint32_t displayIndex;
    char* commandString; // owned; null when none

    InputEvent() : commandString(nullptr) { Init(0); }
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();

    void Init(int displayIndex);
    static InputEvent CommandStringEvent(const std::string& name, bool execute);
    // The event as text, printed to the console.
    std::string DebugText() const;
    void Debug() const;
};

// Key events as the GUI expects them: control clears the character, function keys carry the
// function-key bit and no character, return reads as a line feed.
void SanitizeKeyEvent(InputEvent& event);

class GUIEventManager
{
public:
    // kIgnore events and the unnamed type 16 are dropped.
    void QueueEvent(const InputEvent& event);
    bool PopEvent(InputEvent& out);
    int GetEventCount() const { return (int)m_Events.size(); }
    const InputEvent& GetEventAtIndex(int index) const { return m_Events[(size_t)index]; }
    void RemoveEventAtIndex(int index);
    const InputEvent* GetLastEventForDisplay(int display) const;
    void ClearEvents() { m_Events.clear(); }

private:
    std::deque<InputEvent> m_Events;
};

GUIEventManager& GetGUIEventManager();

// Drag handlers of the GUI.
class InputInterface
{
public:
    virtual ~InputInterface() {}
    virtual bool IsDragging() const = 0;
    virtual bool PerformDrag(InputEvent&) { return false; }
    virtual bool UpdateDrag(InputEvent&) { return false; }
};
