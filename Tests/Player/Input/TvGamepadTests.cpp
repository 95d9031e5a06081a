// The gamepad bridge over our stand-in gamepad client library. The test loads the library by its
// path first; the runtime's load by name then finds the same library (by its soname).
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "Player/Input/InputTestSupport.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Player/Input/TvGamepad.h"
#include "Runtime/Player/Input/TvInput.h"
#include "Runtime/Player/PlayerInput.h"
#include "Tests/Player/PlayerTestDoubles.h"

using namespace InputTest;

// Drives HTVGamepad with scripted devices and checks what reaches the input manager. The fixture
// opens the client library, resolves its control functions and resets its state, so a test can
// plug in pads and push events by slot. The bridge opens devices and hands events on when Update
// runs, while reader threads collect them in between, which is why tests poll through UpdateUntil.
// The key numbers follow 330 + 20 x joystick + button, with joystick 0 meaning any joystick. One
// test at the end runs without the fixture to cover a missing library.
class TvGamepadTest : public InputManagerTest
{
protected:
    typedef void (*ConnectFunction)(int, const char*, int, int);
    typedef void (*IndexFunction)(int);
    typedef void (*AxisRangeFunction)(int, int, int, int, int);
    typedef int (*PushFunction)(int, int, int, int);
    typedef void (*FailingFunction)(int, int);
    typedef int (*CountOfFunction)(int);
    typedef int (*CountFunction)();
    typedef void (*ResetFunction)();

    void SetUp() override
    {
        InputManagerTest::SetUp();
        m_Library = dlopen(OSTRA_GAMEPAD_STANDIN, RTLD_NOW);
        // On failure the test body is skipped but TearDown still runs, hence its null check.
        ASSERT_NE(nullptr, m_Library) << dlerror();
        Connect = Symbol<ConnectFunction>("GamepadStandIn_Connect");
        Disconnect = Symbol<IndexFunction>("GamepadStandIn_Disconnect");
        SetAxisRange = Symbol<AxisRangeFunction>("GamepadStandIn_SetAxisRange");
        Push = Symbol<PushFunction>("GamepadStandIn_PushEvent");
        SetReadFailing = Symbol<FailingFunction>("GamepadStandIn_SetReadFailing");
        ReadCalls = Symbol<CountOfFunction>("GamepadStandIn_GetReadCalls");
        OpenDevices = Symbol<CountFunction>("GamepadStandIn_GetOpenDevices");
        Callbacks = Symbol<CountFunction>("GamepadStandIn_GetCallbackCount");
        // The library can stay loaded from one test to the next, so pads and counters left by an
        // earlier test are cleared here.
        Symbol<ResetFunction>("GamepadStandIn_Reset")();
    }
    void TearDown() override
    {
        if (m_Library != nullptr)
        {
            // Must come before dlclose, since the function is looked up through the handle.
            Symbol<ResetFunction>("GamepadStandIn_Reset")();
            dlclose(m_Library);
        }
        InputManagerTest::TearDown();
    }

    // The cast is unchecked: F has to match the exported function's real signature, and a name
    // that is not found yields a null pointer.
    template<class F>
    F Symbol(const char* name)
    {
        return reinterpret_cast<F>(dlsym(m_Library, name));
    }

    // Frames until the condition holds (the reader threads deliver asynchronously), at most 2 s.
    template<class Condition>
    bool UpdateUntil(HTVGamepad& bridge, int base, Condition condition)
    {
        for (int i = 0; i < 400; ++i)
        {
            // Update runs before the condition is tested, so even a condition that already holds
            // has seen one update.
            bridge.Update(base);
            if (condition())
                return true;
            Thread::Sleep(0.005);
        }
        return false;
    }

    void* m_Library = nullptr;
    // The pointers from here down are valid only while m_Library is open.
    ConnectFunction Connect = nullptr;
    IndexFunction Disconnect = nullptr;
    AxisRangeFunction SetAxisRange = nullptr;
    PushFunction Push = nullptr;
    FailingFunction SetReadFailing = nullptr;
    CountOfFunction ReadCalls = nullptr;
    CountFunction OpenDevices = nullptr;
    CountFunction Callbacks = nullptr;
};

TEST_F(TvGamepadTest, ButtonsAndAxesArriveThroughTheMapsAsJoystickInput)
{
    Connect(0, "Pad A", -32768, 32767);
    HTVGamepad bridge;
    ASSERT_TRUE(bridge.HasManager());
    // The constructor registers the callback; the device itself is opened by the first Update.
    EXPECT_EQ(1, Callbacks());
    bridge.Update(1);
    EXPECT_EQ(1, OpenDevices());
    std::vector<std::string> names;
    bridge.GetJoystickNames(names);
    EXPECT_EQ(std::vector<std::string>{"Pad A"}, names);

    // Device button 6 is engine button 10: "joystick 1 button 10" and "joystick button 10".
    ASSERT_EQ(1, Push(0, 1, 6, 1));
    // Joystick 1 button 10 is 330 + 20 + 10 = 360, and the same button on any joystick is 330 + 10
    // = 340.
    ASSERT_TRUE(UpdateUntil(bridge, 1, [&] { return m_Input->GetKey(360); }));
    EXPECT_TRUE(m_Input->GetKey(340));
    // Device axis 3 is engine axis 5, on joystick 1 and on the combined row.
    ASSERT_EQ(1, Push(0, 2, 3, 32767));
    ASSERT_TRUE(UpdateUntil(bridge, 1, [&] { return m_Input->GetJoystickPosition(1, 5) != 0; }));
    EXPECT_NEAR(1.0f, m_Input->GetJoystickPosition(1, 5), 1e-4);
    EXPECT_NEAR(1.0f, m_Input->GetJoystickPosition(0, 5), 1e-4);
    // Engine axis 3 stays at rest, which shows that device axis 3 went through the map and not
    // straight to its own number.
    EXPECT_EQ(0.0f, m_Input->GetJoystickPosition(1, 3));
    ASSERT_EQ(1, Push(0, 2, 0, -32768));
    ASSERT_TRUE(UpdateUntil(bridge, 1, [&] { return m_Input->GetJoystickPosition(1, 0) != 0; }));
    EXPECT_NEAR(-1.0f, m_Input->GetJoystickPosition(1, 0), 1e-4);

    // Numbers beyond the maps change nothing; a later release still arrives after them.
    m_Input->InputEndFrame();
    ASSERT_EQ(1, Push(0, 1, 20, 1));
    ASSERT_EQ(1, Push(0, 2, 28, 100));
    ASSERT_EQ(1, Push(0, 1, 6, 0));
    // Once the release is visible, the two unmapped events pushed before it have been dealt with,
    // so their lack of effect can be checked without an extra wait.
    ASSERT_TRUE(UpdateUntil(bridge, 1, [&] { return !m_Input->GetKey(360); }));
    EXPECT_TRUE(m_Input->GetKeyUp(360));
    EXPECT_FALSE(m_Input->GetAnyKey());
    m_Input->InputEndFrame();

    // With the touch pad as joystick 1 the first gamepad is joystick 2.
    ASSERT_EQ(1, Push(0, 1, 0, 1));
    // Base 2 plus slot 0 gives joystick 2, so button 0 is 330 + 40 = 370. Key 350, the same button
    // on joystick 1, must stay up.
    ASSERT_TRUE(UpdateUntil(bridge, 2, [&] { return m_Input->GetKey(370); }));
    EXPECT_TRUE(m_Input->GetKey(330));
    EXPECT_FALSE(m_Input->GetKey(350));
}

TEST_F(TvGamepadTest, AConnectionCallbackRescansAllSlotsAtTheNextUpdate)
{
    Connect(0, "Pad A", -32768, 32767);
    HTVGamepad bridge;
    bridge.Update(1);
    ASSERT_EQ(1, OpenDevices());
    Connect(2, "Pad C", -32768, 32767); // the library reports it from its own thread
    EXPECT_EQ(1, OpenDevices()) << "nothing happens before the next update";
    bridge.Update(1);
    EXPECT_EQ(2, OpenDevices());
    std::vector<std::string> names;
    bridge.GetJoystickNames(names);
    // The empty slot 1 leaves no gap in the list, so a position in it is not a slot number.
    EXPECT_EQ((std::vector<std::string>{"Pad A", "Pad C"}), names);
    // The third slot is joystick base + 2.
    ASSERT_EQ(1, Push(2, 1, 0, 1));
    // Base 1 plus slot 2 is joystick 3, and 330 + 60 + 0 = 390.
    ASSERT_TRUE(UpdateUntil(bridge, 1, [&] { return m_Input->GetKey(390); }));
    bridge.Update(1);
    EXPECT_EQ(2, OpenDevices()) << "one rescan per report";

    Disconnect(0);
    bridge.Update(1);
    // Emptied first, so the comparison holds even if the call appends.
    names.clear();
    bridge.GetJoystickNames(names);
    EXPECT_EQ(std::vector<std::string>{"Pad C"}, names);
}

TEST_F(TvGamepadTest, CalibrationFollowsTheAxisRangeAndAZeroRangeKeepsTheIdentity)
{
    Connect(0, "Pad A", -32768, 32767);
    SetAxisRange(0, 0, 0, 0, 0);      // no width: identity
    SetAxisRange(0, 1, -100, 100, 0); // symmetric
    SetAxisRange(0, 2, -5, 5, 1);     // unreadable: identity
    // Device axes 20 to 27 share engine axis 0; unreadable, they leave its calibration alone.
    for (int axis = 20; axis < 28; ++axis)
        SetAxisRange(0, axis, 0, 0, 1);
    // Created after the ranges are set, so they are in place when the first Update opens the pad.
    HTVGamepad bridge;
    bridge.Update(1);
    const struct
    {
        // Raw 50 in -100 to 100 becomes 0.5. Axis 2 passes 3 through as 3, where its range of -5
        // to 5 would have given 0.6. A value here must not be 0, because the wait below looks for
        // a non-zero position.
        int axis, raw;
        float value;
    } kCases[] = {{0, 7, 7.0f}, {1, 50, 0.5f}, {1, -100, -1.0f}, {2, 3, 3.0f}};
    for (const auto& c : kCases)
    {
        // Axis 1 is tried twice; without the reset the second wait would end at once on the 0.5
        // left from the first.
        m_Input->ResetInputAxes();
        ASSERT_EQ(1, Push(0, 2, c.axis, c.raw));
        const int engineAxis = kGamepadAxisMap[c.axis];
        ASSERT_TRUE(UpdateUntil(bridge, 1, [&] { return m_Input->GetJoystickPosition(1, engineAxis) != 0; }))
            << c.axis;
        EXPECT_NEAR(c.value, m_Input->GetJoystickPosition(1, engineAxis), 1e-5) << c.axis << " " << c.raw;
    }
}

TEST_F(TvGamepadTest, AReaderWhoseReadsFailAtOnceBacksOff)
{
    Connect(0, "Pad A", -32768, 32767);
    SetReadFailing(0, 1);
    HTVGamepad bridge;
    bridge.Update(1);
    // A baseline, so that reads made while the pad was being opened do not count.
    const int before = ReadCalls(0);
    Thread::Sleep(0.2);
    const int calls = ReadCalls(0) - before;
    // Above zero shows that the reader keeps retrying; below 200 in 0.2 s means more than a
    // millisecond per call on average.
    EXPECT_GT(calls, 0);
    EXPECT_LT(calls, 200) << "a spinning reader calls many thousands of times";
    // It still reads once the device recovers.
    SetReadFailing(0, 0);
    ASSERT_EQ(1, Push(0, 1, 1, 1));
    EXPECT_TRUE(UpdateUntil(bridge, 1, [&] { return m_Input->GetKey(351); }));
}

TEST_F(TvGamepadTest, TheBridgeClosesEverythingWhenDestroyed)
{
    Connect(0, "Pad A", -32768, 32767);
    Connect(1, "Pad B", -32768, 32767);
    {
        // The inner scope destroys the bridge before the counters are read again, while the
        // fixture still holds the library open.
        HTVGamepad bridge;
        bridge.Update(1);
        EXPECT_EQ(2, OpenDevices());
        EXPECT_EQ(1, Callbacks());
    }
    EXPECT_EQ(0, OpenDevices());
    EXPECT_EQ(0, Callbacks());
}

TEST_F(TvGamepadTest, ThePlayersInputStepDrivesTheGamepads)
{
    Connect(0, "Pad A", -32768, 32767);
    InputInit();
    InputProcess();
    EXPECT_EQ(1, OpenDevices());
    ASSERT_EQ(1, Push(0, 1, 2, 1));
    bool pressed = false;
    // The player owns its bridge here, so UpdateUntil cannot be used and whole input steps are
    // polled in its place.
    for (int i = 0; i < 400 && !pressed; ++i)
    {
        Thread::Sleep(0.005);
        InputProcess();
        pressed = m_Input->GetKey(352);
    }
    EXPECT_TRUE(pressed) << "joystick 1 button 2 through InputProcess";
    std::vector<std::string> names;
    GetJoystickNames(names);
    EXPECT_EQ(std::vector<std::string>{"Pad A"}, names);
    // Has to run before TearDown closes the library, as it is what closes the player's device.
    InputShutdown();
    EXPECT_EQ(0, OpenDevices());
}

// A plain TEST, because the fixture would load the very library that has to be absent.
TEST(TvGamepadWithoutLibrary, TheBridgeStaysWithoutManagerAndReportsNothing)
{
    // RTLD_NOLOAD loads nothing and returns a handle only if the library is already in the
    // process, in which case the bridge would find it too.
    if (dlopen("libVemClientGamepad.so", RTLD_NOW | RTLD_NOLOAD) != nullptr)
        GTEST_SKIP() << "the stand-in is loaded in this process already";
    // Starts before the bridge is built, since the message comes from its constructor.
    PlayerTest::ConsoleCapture console;
    HTVGamepad bridge;
    EXPECT_FALSE(bridge.HasManager());
    EXPECT_TRUE(console.Has("Error initializing gamepad.\n"));
    bridge.Update(1);
    std::vector<std::string> names;
    bridge.GetJoystickNames(names);
    EXPECT_TRUE(names.empty());
}
