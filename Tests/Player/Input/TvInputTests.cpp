// The TV input layer over the stand-in host service: the tests press keys and post TV events
// through its injector and read the result from the input manager and the GUI event queue.
#include <gtest/gtest.h>

#include <memory>

#include <SDL.h>
#include <stdlib.h>

#include <cstring>

#include "Platform/TvService/TvServiceControl.h"
#include "Player/Input/InputTestSupport.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Player/InputEvents/InputEvent.h"
#include "Runtime/Player/Input/InputManagerHooks.h"
#include "Runtime/Player/Input/TvInput.h"
#include "Runtime/Player/Input/TvSensors.h"
#include "Runtime/Player/PlayerInput.h"
#include "Runtime/Player/PlayerSubsystemHooks.h"
#include "Tests/Player/PlayerTestDoubles.h"

using namespace InputTest;

namespace
{
// Runs the player's whole input step against injected TV and SDL events. Key presses and raw TV
// records go in through TvService, mouse and user events through SDL's queue; Pump turns them into
// input-manager state and GUI events, and EndFrame closes the frame. The service, the SDL queue,
// the virtual cursor and the GUI queue are shared by the whole process, so the fixture resets them
// around each test. After a touch-pad mode change ten frames of input are discarded, and tests
// that use the pad pump those frames first.
enum { kSupportsTouchAndTouchPad = (1u << 3) | (1u << 6) | (1u << 7) };

// Zeroing the record leaves its payload pointers null and the fields a test does not set at 0.
// Byte 0 holds the event type.
TvRawEvent TvRecord(int type)
{
    TvRawEvent event;
    std::memset(&event, 0, sizeof(event));
    event.bytes[0] = (unsigned char)type;
    return event;
}

// Copies bytes because an offset into the record need not be aligned for the type. There is no
// bounds check, so offset plus the value's size must fit in the record.
void PutS16(TvRawEvent& event, size_t offset, int16_t value)
{
    std::memcpy(event.bytes + offset, &value, sizeof(value));
}

void PutS32(TvRawEvent& event, size_t offset, int32_t value)
{
    std::memcpy(event.bytes + offset, &value, sizeof(value));
}

// Layout of a type 22 record: kind at byte 4, x at 8, y at 10. Kind 1 starts a touch, 2 lifts it
// and 3 moves it; the coordinates used here run from 0 to 1024 with 512 in the middle.
TvRawEvent TouchPadRecord(int kind, int x, int y)
{
    TvRawEvent event = TvRecord(22);
    PutS32(event, 4, kind);
    PutS16(event, 8, (int16_t)x);
    PutS16(event, 10, (int16_t)y);
    return event;
}

// x and y count from the top left and are stored unsigned, the relative motion signed. A failed
// ASSERT here leaves only this helper, and the calling test carries on.
void PushMouseMotion(int x, int y, int xrel, int yrel)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = SDL_MOUSEMOTION;
    event.motion.x = (Uint16)x;
    event.motion.y = (Uint16)y;
    event.motion.xrel = (Sint16)xrel;
    event.motion.yrel = (Sint16)yrel;
    ASSERT_EQ(0, SDL_PushEvent(&event));
}

void PushMouseButton(bool down)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = 1;
    ASSERT_EQ(0, SDL_PushEvent(&event));
}
} // namespace

class TvInputTest : public InputManagerTest
{
protected:
    void SetUp() override
    {
        InputManagerTest::SetUp();
        TvService_Reset();
        // SDL reads the variable when video starts, so it has to be set before SDL_Init. The dummy
        // driver needs no display.
        m_Driver.reset(new PlayerTest::ScopedEnvironmentVariable("SDL_VIDEODRIVER", "dummy", true));
        ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO));
        m_Hooks = PlayerManagerHooks();
        FillPlayerInputManagerHooks(m_Hooks);
        // Installs a pointer to the member, so it must be taken out again before the fixture goes
        // away; TearDown does that.
        SetPlayerManagerHooks(&m_Hooks);
        ResetPlayerInputState();
        GetGUIEventManager().ClearEvents();
    }
    void TearDown() override
    {
        // The input layer is shut down first, while SDL and the hooks it was running with are
        // still there.
        TvInputShutdown();
        GetGUIEventManager().ClearEvents();
        SetPlayerManagerHooks(nullptr);
        ResetPlayerInputState();
        SDL_Quit();
        // Held by pointer so that the variable can be given up here, after SDL_Quit, and not when
        // the fixture is destroyed.
        m_Driver.reset();
        TvService_Reset();
        InputManagerTest::TearDown();
    }
    std::unique_ptr<PlayerTest::ScopedEnvironmentVariable> m_Driver;

    // The frame loop's input step, then the end of the frame.
    void Pump()
    {
        // Events have to reach the key and joystick state first; ProcessInput then computes the
        // axes from it. The other way round the axes would lag a frame behind.
        InputProcess();
        m_Input->ProcessInput();
    }
    // Ends the one-frame states such as key-up and empties the GUI queue, so that the next frame's
    // event count starts from zero.
    void EndFrame()
    {
        m_Input->InputEndFrame();
        GetGUIEventManager().ClearEvents();
    }

    PlayerManagerHooks m_Hooks;
};

TEST_F(TvInputTest, RemoteKeysBecomeEngineKeys)
{
    // Two symbols, 122 and 354, lead to the same key 13.
    const struct
    {
        int symbol;
        int key;
    } kCases[] = {{344, 27}, {346, 273}, {347, 274}, {348, 275}, {349, 276}, {122, 13}, {354, 13}};
    for (const auto& c : kCases)
    {
        // Pressed and released before the frame: down for that frame, up in the next.
        ASSERT_EQ(1, TvService_InjectKey(c.symbol));
        Pump();
        // Press and release arrive in one step, yet the key must still read as down, or a quick
        // tap would be lost to code that polls GetKey.
        EXPECT_TRUE(m_Input->GetKey(c.key)) << c.symbol;
        EXPECT_TRUE(m_Input->GetKeyUp(c.key)) << c.symbol;
        EndFrame();
        Pump();
        EXPECT_FALSE(m_Input->GetKey(c.key)) << c.symbol;
        EndFrame();
    }
    // "up" held across frames reaches the "Vertical" axis.
    ASSERT_EQ(1, TvService_InjectKeyEvent(346, 1));
    m_Time->SetDeltaTimeHack(0.1f);
    Pump();
    // One frame of 0.1 s gives 0.3, so the axis climbs at 3 per second from rest.
    EXPECT_NEAR(0.3f, m_Input->GetAxis("Vertical"), 1e-5);
    EndFrame();
    Pump();
    EXPECT_TRUE(m_Input->GetKey(273));
    // Releasing another arrow releases every arrow.
    ASSERT_EQ(1, TvService_InjectKeyEvent(348, 1));
    // 346 and 348 are held and 347 was not pressed, yet its release must let go of both.
    ASSERT_EQ(1, TvService_InjectKeyEvent(347, 0));
    Pump();
    // Arrows that were not down report no key-up, so either state is accepted until the frame
    // ends.
    for (int key = 273; key <= 276; ++key)
        EXPECT_TRUE(m_Input->GetKeyUp(key) || !m_Input->GetKey(key)) << key;
    EndFrame();
    for (int key = 273; key <= 276; ++key)
        EXPECT_FALSE(m_Input->GetKey(key)) << key;
}

TEST_F(TvInputTest, TheHubAndExitKeysRequestTheQuitFromTheInputManager)
{
    ASSERT_EQ(1, TvService_InjectKeyEvent(333, 0));
    Pump();
    EXPECT_FALSE(m_Input->GetShouldQuit()) << "a release does nothing";
    EXPECT_FALSE(IsHubKeyPushed());
    ASSERT_EQ(1, TvService_InjectKey(333));
    Pump();
    EXPECT_TRUE(m_Input->GetShouldQuit());
    EXPECT_TRUE(IsHubKeyPushed());
    EXPECT_FALSE(IsPlayerAlreadyClosing());

    // The manager's quit request and the player's hub flag are separate; both are cleared, or the
    // second key would pass on what the first one left.
    m_Input->SetShouldQuit(false);
    ResetPlayerInputState();
    ASSERT_EQ(1, TvService_InjectKey(345));
    Pump();
    EXPECT_TRUE(m_Input->GetShouldQuit());
    EXPECT_FALSE(IsHubKeyPushed());
}

TEST_F(TvInputTest, TheTouchPadDrivesJoystickOneAfterTheModeChangeDrains)
{
    TvService_SetSupportedEvents(kSupportsTouchAndTouchPad);
    EXPECT_TRUE(HTVInput::SetTouchPadMode(HTVInput::kTouchPadJoystick));
    // Joystick mode asks for bit 7 alone, although the TV offers bits 3 and 6 as well.
    EXPECT_EQ(1u << 7, TvService_GetEnabledEvents());
    EXPECT_TRUE(HTVInput::SetTouchPadMode(HTVInput::kTouchPadJoystick)) << "the same mode again";
    // The next ten frames see no events at all.
    for (int frame = 0; frame < 10; ++frame)
    {
        // The service accepts the event, so it is the player's input step that drops it.
        ASSERT_EQ(1, TvService_InjectKey(344));
        TvRawEvent touch = TouchPadRecord(3, 1024, 0);
        ASSERT_EQ(1, TvService_InjectEvent(&touch));
        Pump();
        EXPECT_FALSE(m_Input->GetKey(27)) << frame;
        EXPECT_EQ(0.0f, m_Input->GetJoystickPosition(1, 0)) << frame;
        EndFrame();
    }
    const struct
    {
        int x, y;
        // Each axis is the coordinate / 512 - 1: 1024 gives 1, 512 gives 0 and 256 gives -0.5. y
        // is not flipped, so the top of the pad is -1.
        float axis0, axis1;
    } kCases[] = {{1024, 0, 1, -1}, {512, 512, 0, 0}, {0, 1024, -1, 1}, {256, 768, -0.5f, 0.5f}};
    for (const auto& c : kCases)
    {
        TvRawEvent touch = TouchPadRecord(3, c.x, c.y);
        ASSERT_EQ(1, TvService_InjectEvent(&touch));
        Pump();
        EXPECT_FLOAT_EQ(c.axis0, m_Input->GetJoystickPosition(1, 0)) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(c.axis1, m_Input->GetJoystickPosition(1, 1)) << c.x << "," << c.y;
        EndFrame();
    }
    std::vector<std::string> names;
    GetJoystickNames(names);
    EXPECT_EQ(std::vector<std::string>{"HalvordTV Touchpad"}, names);

    // A mode the TV cannot take leaves the mode as it was.
    TvService_SetSupportedEvents(0);
    EXPECT_FALSE(HTVInput::SetTouchPadMode(HTVInput::kTouchPadCursor));
    // The refused request must not overwrite the stored mode.
    EXPECT_EQ(HTVInput::kTouchPadJoystick, HTVInput::GetTouchPadMode());
    EXPECT_FALSE(HTVInput::SetTouchPadMode(7));
}

TEST_F(TvInputTest, AReleasedTouchPadFallsBackWithTheAxisGravity)
{
    TvService_SetSupportedEvents(kSupportsTouchAndTouchPad);
    ASSERT_TRUE(HTVInput::SetTouchPadMode(HTVInput::kTouchPadJoystick));
    for (int frame = 0; frame < 10; ++frame)
        Pump();
    InputAxis pad("Pad");
    pad.MakeJoystick(0);
    pad.SetJoystickNumber(1);
    pad.SetGravity(2);
    // push_back stores a copy, so the axis is fully set up before this.
    m_Input->GetAxes().push_back(pad);
    TvRawEvent touch = TouchPadRecord(3, 1024, 512);
    ASSERT_EQ(1, TvService_InjectEvent(&touch));
    m_Time->SetDeltaTimeHack(0.1f);
    Pump();
    EXPECT_FLOAT_EQ(1.0f, m_Input->GetJoystickPosition(1, 0));
    EXPECT_FLOAT_EQ(1.0f, m_Input->GetAxis("Pad"));
    // Lifted (kind 2): every frame the position follows the axis back by gravity x dt.
    touch = TouchPadRecord(2, 1024, 512);
    ASSERT_EQ(1, TvService_InjectEvent(&touch));
    Pump();
    // One frame of gravity takes 2 x 0.1 = 0.2 from the full 1.0.
    EXPECT_NEAR(0.8f, m_Input->GetJoystickPosition(1, 0), 1e-5);
    // Four more steps of 0.2 bring 0.8 down to 0; the remaining frames show that it stops there
    // and does not go negative.
    for (int frame = 0; frame < 10; ++frame)
        Pump();
    EXPECT_EQ(0.0f, m_Input->GetJoystickPosition(1, 0));
}

TEST_F(TvInputTest, TwoHandInputDrivesJoystickTwo)
{
    // Each hand takes 12 bytes: state at 2, x at 4, y at 6 and the valid flag at 12 for the first,
    // the same fields at 14, 16, 18 and 24 for the second.
    TvRawEvent hands = TvRecord(21);
    // First hand: pressed (state 2) at (1920, 0), valid. Second hand: state 1, not valid.
    PutS16(hands, 2, 2);
    PutS16(hands, 4, 1920);
    PutS16(hands, 6, 0);
    hands.bytes[12] = 1;
    PutS16(hands, 14, 1);
    PutS16(hands, 16, 960);
    PutS16(hands, 18, 540);
    ASSERT_EQ(1, TvService_InjectEvent(&hands));
    Pump();
    // Positions are scaled from 1920 by 1080: 1920 / 960 - 1 = 1 and 0 / 540 - 1 = -1. The first
    // hand uses axes 2 and 3, the second 4 and 5.
    EXPECT_FLOAT_EQ(1.0f, m_Input->GetJoystickPosition(2, 2));
    EXPECT_FLOAT_EQ(-1.0f, m_Input->GetJoystickPosition(2, 3));
    EXPECT_EQ(0.0f, m_Input->GetJoystickPosition(2, 4)) << "an invalid hand moves nothing";
    // Keys 370 and 371 are buttons 0 and 1 of joystick 2, one for each hand.
    EXPECT_TRUE(m_Input->GetKey(370));
    EXPECT_FALSE(m_Input->GetKey(371));
    EndFrame();
    // The second hand becomes valid and pressed (state 4); the first is released.
    PutS16(hands, 2, 0);
    PutS16(hands, 14, 4);
    hands.bytes[24] = 1;
    // The same record is sent again, so the positions from the first time still stand in it.
    ASSERT_EQ(1, TvService_InjectEvent(&hands));
    Pump();
    EXPECT_FALSE(m_Input->GetKey(370));
    EXPECT_TRUE(m_Input->GetKey(371));
    EXPECT_FLOAT_EQ(0.0f, m_Input->GetJoystickPosition(2, 4));
    EXPECT_FLOAT_EQ(0.0f, m_Input->GetJoystickPosition(2, 5));
}

TEST_F(TvInputTest, ThePointerMovesTheVirtualCursorWithinTheScreenAndQueuesGUIEvents)
{
    // Only the last motion of a frame counts.
    PushMouseMotion(10, 10, 5, 5);
    PushMouseMotion(100, 20, 3, -4);
    Pump();
    float x, y;
    GetVirtualCursor(x, y);
    EXPECT_EQ(100.0f, x);
    // 720 - 20 = 700.
    EXPECT_EQ(700.0f, y) << "origin bottom left on a 720-line screen";
    EXPECT_EQ(100.0f, m_Input->GetMousePosition(0));
    // The relative motion also comes from the last event alone: 3, not 5 + 3. Vertically -4 turns
    // into 4, because the engine counts upwards.
    EXPECT_EQ(3.0f, m_Input->GetMouseDelta(0));
    EXPECT_EQ(4.0f, m_Input->GetMouseDelta(1));
    ASSERT_EQ(1, GetGUIEventManager().GetEventCount());
    const InputEvent& move = GetGUIEventManager().GetEventAtIndex(0);
    EXPECT_EQ((uint32_t)InputEvent::kMouseMove, move.type);
    EXPECT_EQ(100.0f, move.mousePosition[0]);
    EXPECT_EQ(20.0f, move.mousePosition[1]) << "GUI positions count from the top";
    EXPECT_EQ(1.0f, move.pressure);
    EXPECT_EQ(1, move.clickCount);
    EndFrame();

    // Beyond the screen: clamped.
    PushMouseMotion(5000, 5000, 1, 1);
    Pump();
    GetVirtualCursor(x, y);
    EXPECT_EQ(1280.0f, x);
    // 720 - 5000 is far below zero, so a pointer past the bottom edge ends at 0.
    EXPECT_EQ(0.0f, y);
    EndFrame();

    // The button: down, a drag while held, up.
    PushMouseButton(true);
    Pump();
    EXPECT_TRUE(m_Input->GetKey(323));
    ASSERT_EQ(1, GetGUIEventManager().GetEventCount());
    EXPECT_EQ((uint32_t)InputEvent::kMouseDown, GetGUIEventManager().GetEventAtIndex(0).type);
    EndFrame();
    // The same motion that queued a move earlier becomes a drag, since the button is still down
    // from the previous frames.
    PushMouseMotion(50, 50, 2, 2);
    Pump();
    ASSERT_EQ(1, GetGUIEventManager().GetEventCount());
    EXPECT_EQ((uint32_t)InputEvent::kMouseDrag, GetGUIEventManager().GetEventAtIndex(0).type);
    EndFrame();
    PushMouseButton(false);
    Pump();
    ASSERT_EQ(1, GetGUIEventManager().GetEventCount());
    EXPECT_EQ((uint32_t)InputEvent::kMouseUp, GetGUIEventManager().GetEventAtIndex(0).type);
    EndFrame();
    Pump();
    EXPECT_EQ(0, GetGUIEventManager().GetEventCount()) << "a still frame queues nothing";
}

TEST_F(TvInputTest, AUserEventRecentresTheCursor)
{
    SetVirtualCursor(100, 100);
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = SDL_USEREVENT;
    event.user.code = 0;
    ASSERT_EQ(0, SDL_PushEvent(&event));
    Pump();
    float x, y;
    GetVirtualCursor(x, y);
    EXPECT_EQ(640.0f, x);
    EXPECT_EQ(360.0f, y);
    // The cursor goes from (100, 100) to the centre: 100 - 640 = -540 across and 360 - 100 = 260
    // upwards.
    EXPECT_EQ(-540.0f, m_Input->GetMouseDelta(0));
    EXPECT_EQ(260.0f, m_Input->GetMouseDelta(1));
    EndFrame();
    event.user.code = 1;
    ASSERT_EQ(0, SDL_PushEvent(&event));
    Pump();
    EXPECT_EQ(0.0f, m_Input->GetMouseDelta(0)) << "other codes are ignored";
}

TEST_F(TvInputTest, TouchDragsMoveTheCursorWithoutAnAirMouse)
{
    TvService_SetSupportedEvents(kSupportsTouchAndTouchPad);
    ASSERT_TRUE(HTVInput::SetTouchPadMode(HTVInput::kTouchPadCursor));
    // Unlike joystick mode, this one asks for bit 3 too.
    EXPECT_EQ((1u << 3) | (1u << 7), TvService_GetEnabledEvents()) << "a touch-pad remote also sends its pad";
    EXPECT_EQ(1, TvService_GetTouchTrackingStarts());
    for (int frame = 0; frame < 10; ++frame)
        Pump();
    SetVirtualCursor(640, 360);
    // The touch has to begin before it can be dragged; this first point is where the drag starts
    // from.
    TvRawEvent touch = TouchPadRecord(1, 512, 512);
    ASSERT_EQ(1, TvService_InjectEvent(&touch));
    Pump();
    Thread::Sleep(0.05);
    touch = TouchPadRecord(3, 1024, 512);
    ASSERT_EQ(1, TvService_InjectEvent(&touch));
    Pump();
    float x, y;
    GetVirtualCursor(x, y);
    EXPECT_GT(x, 640.0f) << "a drag to the right moves the cursor right";
    // Both touches have y 512, so nothing may move vertically.
    EXPECT_EQ(360.0f, y);
    // In cursor mode the remote's enter key is the mouse button.
    ASSERT_EQ(1, TvService_InjectKey(354));
    Pump();
    EXPECT_TRUE(m_Input->GetKey(323));
    EXPECT_FALSE(m_Input->GetKey(13));
}

TEST_F(TvInputTest, SensorEventsFeedTheMotionStateAndReleaseTheirPayloads)
{
    EXPECT_TRUE(IsGyroAvailable()) << "the stand-in supports accelerometer and gyroscope";
    PlayerTest::ConsoleCapture console;
    SetGyroEnabled(0, true);
    EXPECT_TRUE(IsGyroEnabled(0));
    // One switch turns on both sensors, bits 8 and 9, and the last line of the test expects it to
    // turn both off.
    EXPECT_EQ((1u << 8) | (1u << 9), TvService_GetEnabledEvents());

    TvRawEvent accel = TvRecord(23);
    accel.bytes[1] = 2;
    // The expected (1, 2, 0.5) comes from dividing by 9.8 and swapping axes: x is 9.8 / 9.8 = 1, y
    // is the third value 19.6 / 9.8 = 2, and z is the second value with its sign changed, 4.9 /
    // 9.8 = 0.5.
    accel.payloads[0] = TvService_NewSensorPayload(-9.8f, -4.9f, 19.6f);
    accel.payloads[1] = TvService_NewSensorPayload(0, 0, 0);
    ASSERT_EQ(1, TvService_InjectEvent(&accel));
    TvRawEvent gyro = TvRecord(23);
    gyro.bytes[1] = 3;
    gyro.payloads[0] = TvService_NewSensorPayload(-1.0f, 0.0f, 0.0f);
    ASSERT_EQ(1, TvService_InjectEvent(&gyro));
    TvRawEvent other = TvRecord(23);
    // Byte 1 selects the sensor: 2 and 3 are handled above, 9 is unknown. Its payloads stay null
    // from the zeroing, yet both still count as freed.
    other.bytes[1] = 9;
    ASSERT_EQ(1, TvService_InjectEvent(&other));
    InputProcess();
    EXPECT_EQ(6, TvService_GetFreedPayloadCount()) << "two per event, null ones included";

    // a = (1, 2, 0.5); gravity = 0.2 a; user acceleration = a - gravity.
    const Vector3f gravity = GetGravity(0);
    EXPECT_NEAR(0.2f, gravity.x, 1e-5);
    EXPECT_NEAR(0.4f, gravity.y, 1e-5);
    EXPECT_NEAR(0.1f, gravity.z, 1e-5);
    EXPECT_NEAR(1.6f, GetUserAcceleration(0).y, 1e-5);
    EXPECT_EQ(1.0f, GetGyroRotationRate(0).x);
    const std::vector<std::string>& lines = console.Lines();
    bool sawAccel = false, sawUnhandled = false;
    for (const std::string& line : lines)
    {
        // The comparison is evaluated before the |=, so a match on one line survives the lines
        // after it.
        sawAccel |= line == "KV_EVENT_SENSOR_ACCELEROMETER: 1.00 2.00 0.50\n";
        sawUnhandled |= line == "HTVSensors: Unhandled Event 9\n";
    }
    EXPECT_TRUE(sawAccel);
    EXPECT_TRUE(sawUnhandled);

    // Quiet for more than 0.1 s: back to rest.
    Thread::Sleep(0.15);
    // The return to rest happens within an input step, not by time passing alone.
    InputProcess();
    const TvQuaternion attitude = GetAttitude(0);
    EXPECT_EQ(0.0f, attitude.x);
    // x 0 and w 1 belong to the identity rotation.
    EXPECT_EQ(1.0f, attitude.w);
    EXPECT_EQ(0.0f, GetGravity(0).x);

    SetGyroEnabled(0, false);
    EXPECT_FALSE(IsGyroEnabled(0));
    EXPECT_EQ(0u, TvService_GetEnabledEvents());
}

TEST_F(TvInputTest, InGamePadModeTheAxesMoveTheCursorAndButtonZeroClicks)
{
    HTVInput::SetGamePadMode(HTVInput::kGamePadCursor);
    EXPECT_EQ(HTVInput::kGamePadCursor, HTVInput::GetGamePadMode());
    Pump(); // sets the time of the last input
    SetVirtualCursor(640, 360);
    m_Input->SetKeyState(275, true); // "right" held
    // A whole second at 3 per second would overshoot, so the axis ends at its limit of 1.
    m_Time->SetDeltaTimeHack(1.0f);
    m_Input->ProcessInput(); // the key axis reaches 1 before the cursor step reads it
    Thread::Sleep(0.05);
    InputProcess();
    float x, y;
    GetVirtualCursor(x, y);
    // At one width per second the 0.05 s sleep is worth 64 pixels; the test asks for more than
    // 51.2 to leave some room for timing.
    EXPECT_GT(x, 640.0f + 1280.0f * 0.04f) << "about one screen width per second";
    EXPECT_EQ(360.0f, y);
    EndFrame();
    // Button 0 of joystick 1 presses and releases the mouse button.
    m_Input->SetKeyState(350, true);
    // 350 is 330 + 20 + 0, button 0 of joystick 1.
    InputProcess();
    EXPECT_TRUE(m_Input->GetKey(323));
    EndFrame();
    m_Input->SetKeyState(350, false);
    InputProcess();
    // In the frame of the release the key may still read as down, provided that it also reports
    // key-up.
    EXPECT_FALSE(m_Input->GetKey(323) && !m_Input->GetKeyUp(323));
    EXPECT_TRUE(m_Input->GetKeyUp(323));
}

TEST_F(TvInputTest, TheCursorFollowsTheInstalledScreenSize)
{
    // Static, so the table stays valid while its address is installed. The lambdas capture nothing
    // and therefore convert to plain function pointers.
    static const TvInputScreenSize kFullHD = {[] { return 1920; }, [] { return 1080; }};
    SetTvInputScreenSize(&kFullHD);
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = SDL_USEREVENT;
    ASSERT_EQ(0, SDL_PushEvent(&event));
    Pump();
    float x, y;
    GetVirtualCursor(x, y);
    EXPECT_EQ(960.0f, x);
    EXPECT_EQ(540.0f, y);
    // This call counts from the bottom, so a y that is too large stops at the top edge, 1080.
    SetVirtualCursor(5000, 5000);
    GetVirtualCursor(x, y);
    EXPECT_EQ(1920.0f, x);
    EXPECT_EQ(1080.0f, y);
    // Taken out again because the other tests here count on a 1280 by 720 screen.
    SetTvInputScreenSize(nullptr);
}
