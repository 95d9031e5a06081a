/*
 * Checks input events and their queue on their own, with no player started: which events the queue
 * accepts and in what order it returns them, who owns a command name after a copy, how key events
 * are normalised, and the debug text. The cases share only a small helper that builds an event of
 * a given type and display; each makes its own events and queues, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Player/InputEvents/InputEvent.h"
#include "Tests/Player/PlayerTestDoubles.h"

namespace
{
// The type goes in after Init, so nothing Init writes can replace it. It is a plain int so that
// cases can pass numbers such as 16 and 40.
InputEvent EventOfType(int type, int display = 0)
{
    InputEvent event;
    event.Init(display);
    event.type = (uint32_t)type;
    return event;
}
} // namespace

TEST(GUIEventManagerTest, TheQueueDropsIgnoredEventsAndKeepsTheOrder)
{
    GUIEventManager queue;
    queue.QueueEvent(EventOfType(InputEvent::kIgnore));
    queue.QueueEvent(EventOfType(16));
    queue.QueueEvent(EventOfType(40));
    EXPECT_EQ(0, queue.GetEventCount());

    // Preset to kRepaint so that a failed pop that still wrote to its argument would show.
    InputEvent out = EventOfType(InputEvent::kRepaint);
    EXPECT_FALSE(queue.PopEvent(out));
    EXPECT_EQ((uint32_t)InputEvent::kRepaint, out.type) << "unchanged on an empty queue";

    // The display 1 event sits between display 0 events, so the lookup has to filter by display:
    // for display 1 it must pass over the two newer key events and return kMouseUp.
    queue.QueueEvent(EventOfType(InputEvent::kMouseDown, 0));
    queue.QueueEvent(EventOfType(InputEvent::kMouseUp, 1));
    queue.QueueEvent(EventOfType(InputEvent::kKeyDown, 0));
    queue.QueueEvent(EventOfType(InputEvent::kKeyUp, 0));
    ASSERT_EQ(4, queue.GetEventCount());
    const InputEvent* last = queue.GetLastEventForDisplay(1);
    ASSERT_NE(nullptr, last);
    EXPECT_EQ((uint32_t)InputEvent::kMouseUp, last->type);
    EXPECT_EQ(nullptr, queue.GetLastEventForDisplay(2));
    EXPECT_EQ((uint32_t)InputEvent::kKeyUp, queue.GetLastEventForDisplay(0)->type);

    // Taking out kMouseUp moves kKeyDown from index 2 to 1. The pop then takes kMouseDown from the
    // front, leaving two events for ClearEvents to drop.
    queue.RemoveEventAtIndex(1);
    queue.RemoveEventAtIndex(7); // out of range: nothing
    ASSERT_EQ(3, queue.GetEventCount());
    EXPECT_EQ((uint32_t)InputEvent::kKeyDown, queue.GetEventAtIndex(1).type);
    ASSERT_TRUE(queue.PopEvent(out));
    EXPECT_EQ((uint32_t)InputEvent::kMouseDown, out.type);
    queue.ClearEvents();
    EXPECT_EQ(0, queue.GetEventCount());
}

TEST(InputEventTest, CopiesOwnTheirCommandName)
{
    // On the heap so it can be deleted while its copies live on; a copy sharing its pointer would
    // then read freed memory.
    InputEvent* source = new InputEvent(InputEvent::CommandStringEvent("Copy", true));
    EXPECT_EQ((uint32_t)InputEvent::kExecuteCommand, source->type);
    EXPECT_EQ((uint32_t)InputEvent::kValidateCommand, InputEvent::CommandStringEvent("Paste", false).type);
    InputEvent copy(*source);
    InputEvent assigned;
    assigned = *source;
    // The pointers must be compared before the delete, while both are still valid.
    ASSERT_NE(source->commandString, copy.commandString);
    delete source;
    EXPECT_STREQ("Copy", copy.commandString);
    EXPECT_STREQ("Copy", assigned.commandString);
    assigned = assigned; // self-assignment keeps the name
    EXPECT_STREQ("Copy", assigned.commandString);
    GUIEventManager queue;
    queue.QueueEvent(copy);
    // Init clears this event's name, yet the queued event must still read "Copy", so the queue
    // holds its own string.
    copy.Init(0);
    EXPECT_EQ(nullptr, copy.commandString);
    EXPECT_STREQ("Copy", queue.GetEventAtIndex(0).commandString);
}

TEST(InputEventTest, SanitizeKeyEvent)
{
    // Rows are positional: three inputs, then the expected character and modifiers. kFunctionKey
    // follows the keycode, not the incoming flag: 273 gains it, 261 loses it.
    const struct
    {
        uint16_t character, keycode;
        uint32_t modifiers;
        uint16_t expectedCharacter;
        uint32_t expectedModifiers;
    } kCases[] = {
        {99, 99, InputEvent::kControl, 0, InputEvent::kControl},        // control+"c"
        {0, 273, 0, 0, InputEvent::kFunctionKey},                       // up arrow
        {0, 277, 0, 0, 0},                                              // insert is no function key
        {53, 261, InputEvent::kFunctionKey, 53, 0},                     // keypad "[5]"
        {13, 13, 0, 10, 0},                                             // return
        {8, 8, 0, 0, InputEvent::kFunctionKey},                         // backspace
        {0, 296, InputEvent::kShift, 0, InputEvent::kShift | InputEvent::kFunctionKey}, // f15
        {97, 97, InputEvent::kShift, 97, InputEvent::kShift},
    };
    for (const auto& c : kCases)
    {
        InputEvent event;
        event.type = InputEvent::kKeyDown;
        event.character = c.character;
        event.keycode = c.keycode;
        event.modifiers = c.modifiers;
        SanitizeKeyEvent(event);
        // The keycode differs in every row, so printing it identifies the failing one.
        EXPECT_EQ(c.expectedCharacter, event.character) << c.keycode;
        EXPECT_EQ(c.expectedModifiers, event.modifiers) << c.keycode;
    }
}

TEST(InputEventTest, DebugTextNamesTheEvent)
{
    InputEvent mouse = EventOfType(InputEvent::kMouseDown, 1);
    mouse.mousePosition[0] = 1.5f;
    mouse.button = 1;
    mouse.clickCount = 2;
    mouse.modifiers = InputEvent::kShift | InputEvent::kAlt;
    EXPECT_EQ("Event: kMouseDown for display 1\n"
              "  Pos (1.500000, 0.000000) \t   Delta: (0.000000, 0.000000)\n"
              "  Button: 1  Click count: 2  Mod: shift alt \n",
              mouse.DebugText());
    InputEvent key = EventOfType(InputEvent::kKeyDown);
    key.character = 'a';
    key.keycode = 97;
    EXPECT_EQ("Event: kKeyDown for display 0\n  character: 'a'\n  keycode: '97'\n  Mod: none \n", key.DebugText());
    // Character 10 is printed as a number instead of in quotes, and 0x7f sets seven bits, one for
    // each name expected.
    key.character = 10;
    key.modifiers = 0x7f;
    EXPECT_EQ("Event: kKeyDown for display 0\n  character: code 10\n  keycode: '97'\n"
              "  Mod: shift ctrl alt cmd num capslock fkey \n",
              key.DebugText());
    InputEvent unnamed = EventOfType(16);
    EXPECT_EQ("Event: <unknown> for display 0\n  Mod: none \n", unnamed.DebugText());
    // Must exist before Debug() runs in order to catch its output.
    PlayerTest::ConsoleCapture console;
    unnamed.Debug();
    EXPECT_TRUE(console.Has("Event: <unknown> for display 0\n  Mod: none \n"));
}
