/*
 * Feeds timed pointer events into the touch emulation and checks what a frame sees of them. Within
 * a test, each block is one frame: events are added, Read prepares and collects the touches, and
 * leaving the block ends the frame. State carries over between blocks through the shared emulation
 * object, so their order and the event times matter. A last test covers the numbering of virtual
 * joysticks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Player/Input/TouchPhaseEmulation.h"

namespace
{
// Every touch of the frame, in slot order.
std::vector<Touch> FrameTouches(const TouchPhaseEmulation& touches)
{
    // GetTouch fills the touch and returns false past the last one, which ends the loop without
    // asking for a count.
    std::vector<Touch> frame;
    Touch touch;
    for (unsigned i = 0; touches.GetTouch(i, touch); ++i)
        frame.push_back(touch);
    return frame;
}

// One frame: the events arrive, the frame reads, then the frame ends.
struct TouchFrame
{
    explicit TouchFrame(TouchPhaseEmulation& touches) : m_Touches(touches) {}
    // Ends the frame when the block closes, so the emulation must be declared outside it and
    // everything about this frame read inside it.
    ~TouchFrame() { m_Touches.PostprocessTouches(); }
    std::vector<Touch> Read()
    {
        m_Touches.PreprocessTouches();
        return FrameTouches(m_Touches);
    }
    TouchPhaseEmulation& m_Touches;
};

// With this unit the event times count milliseconds: going from 1000 to 1016 gives a delta time of
// 0.016 seconds.
const int64_t kMs = 1000;
} // namespace

TEST(TouchPhaseEmulationTest, ATapIsReportedAsBeganThenEndedThenGone)
{
    TouchPhaseEmulation touches(100, false);
    {
        TouchFrame frame(touches);
        touches.AddTouchEvent(0, 50, 60, kTouchBegan, 1000, kMs);
        // The end arrives in the same frame as the beginning. It is held back until the next
        // frame, as otherwise a reader that looks once a frame would miss the beginning.
        touches.AddTouchEvent(0, 50, 60, kTouchEnded, 1010, kMs);
        const std::vector<Touch> read = frame.Read();
        ASSERT_EQ(1u, read.size());
        EXPECT_EQ(kTouchBegan, read[0].phase);
        EXPECT_EQ(0, read[0].fingerId);
        EXPECT_EQ(1, read[0].tapCount);
        EXPECT_EQ(50.0f, read[0].startPosition.x);
        EXPECT_EQ(1.0f, read[0].pressure);
        EXPECT_EQ(1, touches.GetActiveTouchCount());
    }
    {
        TouchFrame frame(touches);
        const std::vector<Touch> read = frame.Read();
        ASSERT_EQ(1u, read.size());
        EXPECT_EQ(kTouchEnded, read[0].phase);
        // The ended touch can still be read in this frame but no longer counts as active.
        EXPECT_EQ(0, touches.GetActiveTouchCount());
    }
    {
        TouchFrame frame(touches);
        EXPECT_TRUE(frame.Read().empty());
    }
}

TEST(TouchPhaseEmulationTest, AQuickSecondTapNearbyCountsTwoAndReusesTheSlot)
{
    TouchPhaseEmulation touches(100, false);
    {
        TouchFrame frame(touches);
        touches.AddTouchEvent(0, 50, 60, kTouchBegan, 1000, kMs);
        touches.AddTouchEvent(0, 50, 60, kTouchEnded, 1020, kMs);
        frame.Read();
    }
    {
        TouchFrame frame(touches);
        // A frame without events, in which the held-back end of the first tap is reported.
        frame.Read();
    }
    {
        TouchFrame frame(touches);
        // 100 ms later, 3 pixels away.
        touches.AddTouchEvent(0, 53, 60, kTouchBegan, 1120, kMs);
        const std::vector<Touch> read = frame.Read();
        ASSERT_EQ(1u, read.size());
        EXPECT_EQ(2, read[0].tapCount);
        EXPECT_EQ(kTouchBegan, read[0].phase);
        EXPECT_EQ(0, read[0].fingerId);
        // Takes the time in microseconds, hence 1120 * 1000 for the event at 1120 ms. Asking again
        // for the same tap still gives 2.
        EXPECT_EQ(2, touches.CalculateTapCount(1120 * 1000, Vector2f(53, 60)));
    }
    {
        TouchFrame frame(touches);
        touches.AddTouchEvent(0, 53, 60, kTouchEnded, 1200, kMs);
        frame.Read();
    }
    {
        TouchFrame frame(touches);
        frame.Read();
    }
    {
        // Too late, far away: a single tap again.
        TouchFrame frame(touches);
        // 800 ms after the last end at 1200 and more than 200 pixels away on each axis.
        touches.AddTouchEvent(0, 300, 300, kTouchBegan, 2000, kMs);
        const std::vector<Touch> read = frame.Read();
        ASSERT_EQ(1u, read.size());
        EXPECT_EQ(1, read[0].tapCount);
    }
}

// Pointer 0 ends at 1100. A new pointer 100 ms later, at 1200, gets the fresh id 2, because id 0
// is still kept and id 1 is still down; 200 ms later, at 1300, id 0 is free again.
TEST(TouchPhaseEmulationTest, FingerIdsAreReusedOnlyAfterATouchExpired)
{
    for (bool waitForExpiry : {false, true})
    {
        SCOPED_TRACE(waitForExpiry);
        TouchPhaseEmulation touches(100, false);
        {
            TouchFrame frame(touches);
            touches.AddTouchEvent(0, 10, 10, kTouchBegan, 1000, kMs);
            touches.AddTouchEvent(1, 200, 200, kTouchBegan, 1000, kMs);
            const std::vector<Touch> read = frame.Read();
            ASSERT_EQ(2u, read.size());
            EXPECT_EQ(0, read[0].fingerId);
            EXPECT_EQ(1, read[1].fingerId);
        }
        {
            TouchFrame frame(touches);
            touches.AddTouchEvent(0, 10, 10, kTouchEnded, 1100, kMs);
            frame.Read();
        }
        {
            TouchFrame frame(touches);
            frame.Read();
        }
        {
            TouchFrame frame(touches);
            touches.AddTouchEvent(2, 400, 400, kTouchBegan, waitForExpiry ? 1300 : 1200, kMs);
            const std::vector<Touch> read = frame.Read();
            // Stays -1 if the new touch is not found, which matches neither expected id. The touch
            // is picked by its start position, as its id is what is being tested.
            int id = -1;
            for (const Touch& touch : read)
                if (touch.startPosition.x == 400)
                    id = touch.fingerId;
            EXPECT_EQ(waitForExpiry ? 0 : 2, id);
        }
    }
}

TEST(TouchPhaseEmulationTest, MovesDeltasCancelAndDisabledMultiTouch)
{
    TouchPhaseEmulation touches(100, false);
    {
        TouchFrame frame(touches);
        touches.AddTouchEvent(0, 10, 10, kTouchBegan, 1000, kMs);
        touches.AddTouchEvent(1, 100, 100, kTouchBegan, 1000, kMs);
        frame.Read();
    }
    {
        TouchFrame frame(touches);
        // 0.3 pixels: stationary still, the delta follows.
        touches.AddTouchEvent(0, 10.3f, 10, kTouchMoved, 1016, kMs);
        std::vector<Touch> read = frame.Read();
        ASSERT_EQ(2u, read.size());
        EXPECT_EQ(kTouchStationary, read[0].phase);
        EXPECT_NEAR(0.3f, read[0].deltaPosition.x, 1e-5);
        EXPECT_NEAR(0.016f, read[0].deltaTime, 1e-6);
        touches.AddTouchEvent(0, 12, 10, kTouchMoved, 1020, kMs);
        // Collects the touches without Read, since PreprocessTouches belongs to the start of a
        // frame and this is still the same one. The touch is now 2 pixels from its start and
        // counts as moved.
        read = FrameTouches(touches);
        EXPECT_EQ(kTouchMoved, read[0].phase);
        // A cancel ends this touch now and every other one at the next frame.
        touches.AddTouchEvent(0, 12, 10, kTouchCanceled, 1030, kMs);
        read = FrameTouches(touches);
        EXPECT_EQ(kTouchCanceled, read[0].phase);
        EXPECT_EQ(kTouchStationary, read[1].phase);
    }
    {
        // The canceled pointer 0 is gone, and pointer 1 is reported as canceled although it had no
        // event of its own.
        TouchFrame frame(touches);
        const std::vector<Touch> read = frame.Read();
        ASSERT_EQ(1u, read.size());
        EXPECT_EQ(kTouchCanceled, read[0].phase);
        EXPECT_EQ(100.0f, read[0].position.x);
        EXPECT_EQ(0, touches.GetActiveTouchCount());
    }

    // Passing true turns multi-touch off for good: SetMultiTouchEnabled cannot bring it back. The
    // rejected events below leave the count at 0, so the final 1 comes from the last event alone.
    TouchPhaseEmulation single(100, true);
    EXPECT_FALSE(single.IsMultiTouchEnabled());
    single.SetMultiTouchEnabled(true);
    EXPECT_FALSE(single.IsMultiTouchEnabled());
    single.AddTouchEvent(1, 5, 5, kTouchBegan, 1, kMs);
    EXPECT_EQ(0, single.GetTouchCount()) << "pointer 1 is ignored without multi-touch";
    single.AddTouchEvent(0, 5, 5, kTouchMoved, 1, kMs);
    EXPECT_EQ(0, single.GetTouchCount()) << "no touch to move";
    single.AddTouchEvent(0, 5, 5, kTouchBegan, 1, 0);
    EXPECT_EQ(0, single.GetTouchCount()) << "no time unit";
    single.AddTouchEvent(0, 5, 5, kTouchBegan, 1, 1000000000);
    EXPECT_EQ(1, single.GetTouchCount());
    EXPECT_TRUE(single.IsExistingTouch(0));
}

TEST(TouchPhaseEmulationTest, ThirtyThreeFingersDropTheLast)
{
    TouchPhaseEmulation touches(100, false);
    // The touches start 40 pixels apart and none ends, so each needs a slot. Pointers 0 to 31 fill
    // the 32 slots, and pointer 32 is dropped without disturbing them.
    for (int pointer = 0; pointer < 33; ++pointer)
        touches.AddTouchEvent(pointer, (float)(pointer * 40), 0, kTouchBegan, 1000, kMs);
    EXPECT_EQ(32, touches.GetTouchCount());
    EXPECT_FALSE(touches.IsExistingTouch(32));
}

namespace
{
void TwoPhysicalJoysticks(std::vector<std::string>& names)
{
    names = {"pad 1", "pad 2"};
}
} // namespace

TEST(VirtualJoysticks, NumberedAfterThePhysicalOnes)
{
    SetPhysicalJoystickNamesSource(&TwoPhysicalJoysticks);
    EXPECT_EQ(-1, GetVirtualJoystickIndex("stick"));
    // Two physical names take the numbers 0 and 1, so the first virtual joystick gets 2.
    // Connecting the same name again returns its number instead of adding another, which leaves 3
    // for "wheel".
    EXPECT_EQ(2, ConnectVirtualJoystick("stick"));
    EXPECT_EQ(2, ConnectVirtualJoystick("stick"));
    EXPECT_EQ(3, ConnectVirtualJoystick("wheel"));
    EXPECT_EQ(3, GetVirtualJoystickIndex("wheel"));
    EXPECT_EQ(-1, ConnectVirtualJoystick(nullptr));
    // Starts with an entry to show that the call replaces the list rather than appending to it.
    std::vector<std::string> names = {"old"};
    GetVirtualJoystickNames(names);
    EXPECT_EQ((std::vector<std::string>{"stick", "wheel"}), names);
    // The source is shared by the whole process, so it is taken back here to keep the two pads out
    // of other tests.
    SetPhysicalJoystickNamesSource(nullptr);
}
