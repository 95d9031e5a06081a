/*
 * Holds GUI events with their owned command text and queues them in arrival order. Events are
 * copied on their way in and out of the queue, and copying duplicates the text, so each event
 * frees only its own. A producer fills an event, may pass a key event through SanitizeKeyEvent,
 * then queues it; a consumer pops from the front or looks through the queue by index or display.
 * One shared queue serves all callers through GetGUIEventManager.
 */
#include "Runtime/Player/InputEvents/InputEvent.h"

#include <cstring>

#include "Runtime/Foundation/Startup/RuntimeStatic.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"

namespace
{
// Indexed by the type's number, so the order must follow the enum. DebugText checks the range
// before it reads here.
const char* const kInputEventTypeNames[InputEvent::kTypeCount] = {
    "kMouseDown", "kMouseUp",      "kMouseMove", "kMouseDrag", "kKeyDown",          "kKeyUp",
    "kScrollWheel", "kRepaint",    "kLayout",    "kDragUpdated", "kDragPerform",    "kIgnore",
    "kUsed",      "kValidateCommand", "kExecuteCommand", "kContextClick"};

char* DuplicateCommand(const char* text)
{
    // Null stays null, so "no command" and an empty command remain distinct after a copy.
    if (text == nullptr)
        return nullptr;
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

// The queue exists only between the two registered calls; GetGUIEventManager dereferences it
// directly and must be called within that span.
RuntimeStatic<GUIEventManager> gGUIEventManager(kMemManager);
RegisterRuntimeInitializeAndCleanup gGUIEventManagerRegistration(RuntimeStatic<GUIEventManager>::StaticInitialize,
                                                                 RuntimeStatic<GUIEventManager>::StaticDestroy, 0,
                                                                 &gGUIEventManager);
} // namespace

// The pointer must be null before the assignment, which deletes whatever it holds.
InputEvent::InputEvent(const InputEvent& other) : commandString(nullptr)
{
    *this = other;
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    if (this == &other)
        return *this;
    // Duplicated before the old text is freed: if the allocation throws, this event is still
    // unchanged.
    char* command = DuplicateCommand(other.commandString);
    delete[] commandString;
    type = other.type;
    mousePosition[0] = other.mousePosition[0];
    mousePosition[1] = other.mousePosition[1];
    delta[0] = other.delta[0];
    delta[1] = other.delta[1];
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keycode = other.keycode;
    displayIndex = other.displayIndex;
    commandString = command;
    return *this;
}

InputEvent::~InputEvent()
{
    delete[] commandString;
}

// Resets an event for reuse and frees its text, so commandString must already be null or owned;
// the default constructor nulls it first.
void InputEvent::Init(int display)
{
    type = kIgnore;
    mousePosition[0] = mousePosition[1] = 0;
    delta[0] = delta[1] = 0;
    button = 0;
    modifiers = 0;
    pressure = 0;
    clickCount = 0;
    character = 0;
    keycode = 0;
    displayIndex = (uint32_t)display;
    delete[] commandString;
    commandString = nullptr;
}

InputEvent InputEvent::CommandStringEvent(const std::string& name, bool execute)
{
    InputEvent event;
    event.Init(0);
    event.type = execute ? kExecuteCommand : kValidateCommand;
    event.commandString = DuplicateCommand(name.c_str());
    return event;
}

std::string InputEvent::DebugText() const
{
    std::string text = Format("Event: %s for display %d\n", type < kTypeCount ? kInputEventTypeNames[type] : "<unknown>",
                              (int)displayIndex);
    // The numeric order of the types picks the details: 0 to 3 print the pointer fields, 4 to 6
    // the character and key code, higher ones just the modifiers.
    if (type <= kMouseDrag)
    {
        text += Format("  Pos (%f, %f) \t   Delta: (%f, %f)\n", mousePosition[0], mousePosition[1], delta[0], delta[1]);
        text += Format("  Button: %d", (int)button);
        text += Format("  Click count: %d", clickCount);
    }
    else if (type <= kScrollWheel)
    {
        if (character >= 32 && character <= 127)
            text += Format("  character: '%c'\n", (char)character);
        else
            text += Format("  character: code %d\n", (int)character);
        text += Format("  keycode: '%d'\n", (int)keycode);
    }
    text += "  Mod: ";
    const char* const kWords[7] = {"shift ", "ctrl ", "alt ", "cmd ", "num ", "capslock ", "fkey "};
    if ((modifiers & 0x7f) == 0)
        text += "none ";
    // Bit n selects word n: modifiers 5 (bits 0 and 2) prints "shift alt ".
    for (int bit = 0; bit < 7; ++bit)
        if (modifiers & (1u << bit))
            text += kWords[bit];
    text += "\n";
    return text;
}

void InputEvent::Debug() const
{
    printf_console("%s", DebugText().c_str());
}

void SanitizeKeyEvent(InputEvent& event)
{
    // Runs before the return test below, so control with return ends with character 0, not 10.
    if (event.modifiers & InputEvent::kControl)
        event.character = 0;
    const int key = event.keycode;
    if (key >= 256 && key <= 272)
        event.modifiers &= ~(uint32_t)InputEvent::kFunctionKey;
    // Key 273 arriving with a character leaves with the function-key bit set and character 0; key
    // 271 with character 13 loses the bit above and ends with 10.
    if (key == 8 || key == 127 || (key >= 273 && key <= 276) || (key >= 278 && key <= 296))
    {
        event.modifiers |= InputEvent::kFunctionKey;
        event.character = 0;
    }
    if (event.character == 13)
        event.character = 10;
}

void GUIEventManager::QueueEvent(const InputEvent& event)
{
    // An event fresh from Init is kIgnore, so it must be given a type before it is queued.
    if (event.type == InputEvent::kIgnore || event.type >= InputEvent::kTypeCount)
        return;
    m_Events.push_back(event);
}

bool GUIEventManager::PopEvent(InputEvent& out)
{
    // On an empty queue the caller's event is left untouched.
    if (m_Events.empty())
        return false;
    out = m_Events.front();
    m_Events.pop_front();
    return true;
}

void GUIEventManager::RemoveEventAtIndex(int index)
{
    if (index >= 0 && (size_t)index < m_Events.size())
        m_Events.erase(m_Events.begin() + index);
}

const InputEvent* GUIEventManager::GetLastEventForDisplay(int display) const
{
    // Newest first. Counting from size down to 1 keeps the unsigned index from wrapping when the
    // queue is empty. The returned pointer refers into the queue, so use it before events are
    // popped, removed or cleared.
    for (size_t i = m_Events.size(); i > 0; --i)
        if (m_Events[i - 1].displayIndex == (uint32_t)display)
            return &m_Events[i - 1];
    return nullptr;
}

GUIEventManager& GetGUIEventManager()
{
    return *gGUIEventManager;
}
