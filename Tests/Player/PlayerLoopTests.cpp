// One frame of the player loop: every hook slot at its place, the fixed steps, the time-scale and
// world-playing conditions, the recursion refusal, presenting in both present modes, pause
// handling and the target frame rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "Runtime/Foundation/Startup/IAudio.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/PlayerSubsystemHooks.h"
#include "Runtime/Player/Screen/ScreenManager.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/VR/VRDevice.h"
#include "Tests/Player/PlayerTestDoubles.h"
#include "Tests/Support/LogCapture.h"

using namespace PlayerTest;

namespace PlayerLoopTestsSupport
{
template<int N>
void RecordSlot()
{
    Events().push_back(N);
}

template<int N>
void RecordDisplaySlot(int display)
{
    EXPECT_EQ(0, display);
    Events().push_back(N);
}

template<int... N>
void FillAllSlots(std::integer_sequence<int, N...>)
{
    ((gPlayerLoopCallbacks.slots[N] = &RecordSlot<N>), ...);
    gPlayerLoopCallbacks.SetDisplay(PlayerLoopCallbacks::kRenderCanvasOverlays,
                                    &RecordDisplaySlot<PlayerLoopCallbacks::kRenderCanvasOverlays>);
    gPlayerLoopCallbacks.SetDisplay(PlayerLoopCallbacks::kRenderGUIRepaint,
                                    &RecordDisplaySlot<PlayerLoopCallbacks::kRenderGUIRepaint>);
}

class PlayerLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Events().clear();
        Managers() = ManagerState();
        m_ManagerHooks = MakeManagerHooks();
        SetPlayerManagerHooks(&m_ManagerHooks);
        m_GraphicsHooks = PlayerGraphicsHooks{&CreateDevice, &DestroyDevice, nullptr, nullptr, nullptr};
        SetPlayerGraphicsHooks(&m_GraphicsHooks);
        CurrentDevice() = &m_Device;
        ASSERT_EQ(&m_Device, PlayerInitializeGfxDevice(0));
        ResetPlayerLoopState();
        SetIsWorldPlaying(true);
    }

    void TearDown() override
    {
        PlayerDestroyGfxDevice();
        CurrentDevice() = nullptr;
        SetPlayerGraphicsHooks(nullptr);
        SetPlayerManagerHooks(nullptr);
        gPlayerLoopCallbacks = PlayerLoopCallbacks();
        SetIsWorldPlaying(false);
        ResetPlayerLoopState();
    }

    static std::vector<int> Slots()
    {
        std::vector<int> slots;
        for (int event : Events())
            if (event < kPlayerLoopCallbackCount)
                slots.push_back(event);
        return slots;
    }

    RecordingDevice m_Device;
    PlayerManagerHooks m_ManagerHooks;
    PlayerGraphicsHooks m_GraphicsHooks;
};
} // namespace
using namespace PlayerLoopTestsSupport;

TEST_F(PlayerLoopTest, EverySlotRunsAtItsPlaceAndTheUnusedSlotsNever)
{
    FillAllSlots(std::make_integer_sequence<int, kPlayerLoopCallbackCount>());
    Managers().fixedStepsPerFrame = 2;
    Managers().timeScale = 0.0f;
    PlayerLoop(false, true, nullptr);

    const std::vector<int> expected = {
        1,  0,  2,  3,  4,  5,                      // initialization group
        48, 6,  31,                                 // cached data, canvas rect transforms, VR update
        7,  8,                                      // paused-physics refresh (time scale 0), director
        9,  10, 11, 12, 13, 14, 15, 16,             // first fixed step
        9,  11, 12, 13, 14, 15, 16,                 // second fixed step: no interpolation reset
        17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
        45, 32, 30, 39, 40, 33, 34, 35, 36, 38, 41, 42,
        43, 44, 46, 47};                            // render, frame complete, post present
    EXPECT_EQ(expected, Slots());
    EXPECT_EQ(1, m_Device.presents);
    EXPECT_FALSE(IsInsidePlayerLoop());
}

namespace
{
const int kEventAudioFixedUpdate = 200;

// An audio module that only says when its fixed update runs.
class FixedStepAudio : public IAudio
{
public:
    void SetListenerPause(bool) override {}
    void SetApplicationPause(bool) override {}
    void FixedUpdate() override { Events().push_back(kEventAudioFixedUpdate); }
    void Update() override {}
    void StopVideoTextures() override {}
    void UpdateVideoTextures() override {}
    void PauseVideoTextures() override {}
    void SuspendVideoTextures() override {}
    void ResumeVideoTextures() override {}
    AudioClip* CreateAudioClipFromWWW(WWW&, bool, bool, int) override { return nullptr; }
    bool IsFormatSupportedByPlatform(const char*) override { return false; }
    FMOD::DSP* GetOrCreateDSPFromCustomFilter(AudioCustomFilter*) override { return nullptr; }
    AudioCustomFilter* CreateAudioCustomFilter(DavaVurudirov*) override { return nullptr; }
    void DeleteAudioCustomFilter(AudioCustomFilter*) override {}
    FMOD::DSP* GetDSPFromAudioCustomFilter(AudioCustomFilter*) override { return nullptr; }
    void SetBypassOnDSP(FMOD::DSP*, bool) override {}
    void AudioManagerAwakeFromLoad(int) override {}
    bool SetActiveOutputDriver(void*) override { return false; }
    void SetDefaultMicrophoneDriver(void*) override {}
    int GetNumDevices() override { return 0; }
    bool IsAudioDisabled() override { return false; }
};
} // namespace

// In each fixed step the audio module's fixed update comes after the director's fixed time (and the
// first step's interpolation reset) and before the fixed-step slots from the director's first stage
// on, the animation slot among them; a world that does not play runs none of it.
TEST_F(PlayerLoopTest, TheAudioFixedUpdateRunsBeforeTheAnimationSlotInEveryFixedStep)
{
    FixedStepAudio audio;
    IAudio* installed = GetIAudio();
    SetIAudio(&audio);
    struct Case
    {
        bool playing;
        std::vector<int> expected;
    };
    const int A = kEventAudioFixedUpdate;
    const Case cases[] = {
        {true, {9, 10, A, 11, 12, 13, 14, 15, 16, 9, A, 11, 12, 13, 14, 15, 16}},
        {false, {}},
    };
    for (const Case& c : cases)
    {
        FillAllSlots(std::make_integer_sequence<int, kPlayerLoopCallbackCount>());
        Events().clear();
        SetIsWorldPlaying(c.playing);
        Managers().fixedStepsPerFrame = 2;
        PlayerLoop(false, true, nullptr);
        std::vector<int> fixedStep;
        for (int event : Events())
            if ((event >= PlayerLoopCallbacks::kFixedUpdateDirectorFixedAdvanceTime &&
                 event <= PlayerLoopCallbacks::kFixedUpdateDirectorStage1) ||
                event == A)
                fixedStep.push_back(event);
        EXPECT_EQ(c.expected, fixedStep) << "playing " << c.playing;
    }
    SetIAudio(installed);
}

// Which slots a frame runs, by the world's state, the time scale and the fixed steps.
TEST_F(PlayerLoopTest, ConditionalSlotsFollowTheWorldTheTimeScaleAndTheFixedSteps)
{
    struct Case
    {
        bool playing;
        float timeScale;
        int fixedSteps;
        bool rendering;
        std::vector<int> present; // slots that must run
        std::vector<int> absent;  // slots that must not
    };
    const Case cases[] = {
        {true, 0.5f, 1, true, {8, 9, 10, 16, 17, 18}, {7}},
        {true, 1e-7f, 0, true, {7, 17, 18}, {9, 10, 11, 16}},
        {false, 1.0f, 2, true, {8, 19, 20, 22, 23, 28}, {9, 10, 14, 17, 18, 24, 27}},
        {true, 1.0f, 0, false, {33, 35}, {34, 43, 44, 46}},
    };
    for (const Case& c : cases)
    {
        FillAllSlots(std::make_integer_sequence<int, kPlayerLoopCallbackCount>());
        Events().clear();
        SetIsWorldPlaying(c.playing);
        Managers().timeScale = c.timeScale;
        Managers().fixedStepsPerFrame = c.fixedSteps;
        PlayerLoop(false, c.rendering, nullptr);
        const std::vector<int> slots = Slots();
        for (int slot : c.present)
            EXPECT_NE(slots.end(), std::find(slots.begin(), slots.end(), slot))
                << "slot " << slot << " playing " << c.playing << " scale " << c.timeScale;
        for (int slot : c.absent)
            EXPECT_EQ(slots.end(), std::find(slots.begin(), slots.end(), slot))
                << "slot " << slot << " playing " << c.playing << " scale " << c.timeScale;
        for (int never : {29, 37})
            EXPECT_EQ(slots.end(), std::find(slots.begin(), slots.end(), never));
    }
}

namespace
{
void ReenterPlayerLoop()
{
    Events().push_back(-1);
    PlayerLoop(false, true, nullptr);
}
} // namespace

TEST_F(PlayerLoopTest, ACallFromInsideTheLoopIsRefusedAndTheOuterFrameGoesOn)
{
    LogCapture log;
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kUpdateDirectorStage2] = &ReenterPlayerLoop;
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kFramePostPresentVR] =
        &RecordSlot<PlayerLoopCallbacks::kFramePostPresentVR>;
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kFreeSlot1] = &RecordSlot<PlayerLoopCallbacks::kFreeSlot1>;
    PlayerLoop(false, true, nullptr);

    EXPECT_EQ(1u, log.Count("the PlayerLoop internal function has been called recursively"));
    // The refused call ran nothing: the first slot ran once, the last slot once.
    EXPECT_EQ((std::vector<int>{PlayerLoopCallbacks::kFreeSlot1, -1, PlayerLoopCallbacks::kFramePostPresentVR}),
              Slots());
    EXPECT_FALSE(IsInsidePlayerLoop());
    // The guard is free again: the next frame runs whole (and refuses its own inner call once).
    Events().clear();
    PlayerLoop(false, true, nullptr);
    EXPECT_EQ(2u, log.Count("the PlayerLoop internal function has been called recursively"));
    EXPECT_EQ((std::vector<int>{PlayerLoopCallbacks::kFreeSlot1, -1, PlayerLoopCallbacks::kFramePostPresentVR}),
              Slots());
}

// Present mode 0: the frame drawn in frame N is presented at the start of frame N+1 (the very first
// frame presents right after drawing); mode 1 presents right after drawing every frame.
TEST_F(PlayerLoopTest, PresentModesPlaceThePresent)
{
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kFreeSlot1] = &RecordSlot<PlayerLoopCallbacks::kFreeSlot1>;
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kFramePostPresentVR] =
        &RecordSlot<PlayerLoopCallbacks::kFramePostPresentVR>;
    const int start = PlayerLoopCallbacks::kFreeSlot1, end = PlayerLoopCallbacks::kFramePostPresentVR;

    m_Device.presentMode = PlayerGfxDevice::kPresentBeforeUpdate;
    for (int frame = 0; frame < 3; ++frame)
        PlayerLoop(false, true, nullptr);
    std::vector<int> order;
    for (int event : Events())
        if (event == start || event == end || event == kEventPresent)
            order.push_back(event);
    EXPECT_EQ((std::vector<int>{start, kEventPresent, end, start, end, start, kEventPresent, end}), order);

    Events().clear();
    m_Device.presentMode = PlayerGfxDevice::kPresentAfterDraw;
    PlayerLoop(false, true, nullptr); // presents frame 3's drawing at its start, then its own
    PlayerLoop(false, true, nullptr);
    order.clear();
    for (int event : Events())
        if (event == start || event == end || event == kEventPresent)
            order.push_back(event);
    EXPECT_EQ((std::vector<int>{start, kEventPresent, end, start, kEventPresent, end}), order);
}

// A frame told not to render gives the renderers and cameras their batch-mode update instead.
TEST_F(PlayerLoopTest, AFrameThatDoesNotRenderRunsTheBatchModeUpdateInstead)
{
    enum { kEventRenderCameras = 200, kEventBatchModeUpdate = 201 };
    m_GraphicsHooks.renderCameras = []() { Events().push_back(kEventRenderCameras); };
    m_GraphicsHooks.batchModeUpdate = []() { Events().push_back(kEventBatchModeUpdate); };
    auto frameEvents = [](bool render) {
        Events().clear();
        PlayerLoop(false, render, nullptr);
        std::vector<int> seen;
        for (int event : Events())
            if (event == kEventRenderCameras || event == kEventBatchModeUpdate)
                seen.push_back(event);
        return seen;
    };
    EXPECT_EQ((std::vector<int>{kEventBatchModeUpdate}), frameEvents(false));
    EXPECT_EQ((std::vector<int>{kEventRenderCameras}), frameEvents(true));
    EXPECT_EQ((std::vector<int>{kEventBatchModeUpdate}), frameEvents(false));
}

TEST_F(PlayerLoopTest, ALostDeviceSkipsRenderingButTheFrameCompletes)
{
    LogCapture log;
    gPlayerLoopCallbacks.SetDisplay(PlayerLoopCallbacks::kRenderCanvasOverlays,
                                    &RecordDisplaySlot<PlayerLoopCallbacks::kRenderCanvasOverlays>);
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kFramePostPresentVR] =
        &RecordSlot<PlayerLoopCallbacks::kFramePostPresentVR>;
    m_Device.valid = false;
    m_Device.recoverable = false;
    PlayerLoop(false, true, nullptr);
    EXPECT_EQ(1u, log.Count("Skipped rendering frame because GfxDevice is in invalid state (device lost)"));
    EXPECT_EQ(std::vector<int>{PlayerLoopCallbacks::kFramePostPresentVR}, Slots());
}

TEST(PlayerFrameRate, ActualTargetFrameRate)
{
    PlayerManagerHooks hooks = MakeManagerHooks();
    SetPlayerManagerHooks(&hooks);
    struct Case
    {
        int target;
        int vSyncCount;
        int refreshRate;
        float expected;
    };
    const Case cases[] = {
        {-1, 0, 60, -1.0f}, {0, 0, 60, -1.0f},  {30, 0, 60, 30.0f},   {5000, 0, 60, 1000.0f},
        {-1, 2, 60, 30.0f}, {-1, 2, 0, 30.0f},  {-1, 1, 120, 120.0f}, {-1, 4, 50, 12.5f},
    };
    for (const Case& c : cases)
    {
        SetTargetFrameRate(c.target);
        Managers().refreshRate = c.refreshRate;
        EXPECT_FLOAT_EQ(c.expected, GetActualTargetFrameRate(c.vSyncCount))
            << c.target << " " << c.vSyncCount << " " << c.refreshRate;
    }
    SetPlayerManagerHooks(nullptr);
    ResetPlayerLoopState();
}

namespace
{
std::vector<bool>& PauseEvents()
{
    static std::vector<bool> events;
    return events;
}
void OnPauseChanged(bool paused)
{
    PauseEvents().push_back(paused);
}
} // namespace

// Pausing goes 0 -> 1 (no event) -> 2 (one event) -> 0; a request for 1 while paused is ignored,
// and nothing happens before the build settings exist.
TEST_F(PlayerLoopTest, PauseStatesAndTheirEvents)
{
    PauseEvents().clear();
    GlobalCallbacks::Get().playerPauseChanged.Register(&OnPauseChanged);

    Managers().buildSettings = false;
    SetPlayerPause(kPlayerPaused, true);
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    Managers().buildSettings = true;

    SetPlayerPause(kPlayerPausing, true);
    EXPECT_EQ(kPlayerPausing, GetPlayerPause());
    EXPECT_TRUE(PauseEvents().empty());
    SetPlayerPause(kPlayerPaused, true);
    SetPlayerPause(kPlayerPausing, true);
    EXPECT_EQ(kPlayerPaused, GetPlayerPause());
    SetPlayerPause(kPlayerRunning, true);
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    EXPECT_EQ((std::vector<bool>{true, false}), PauseEvents());
    EXPECT_EQ((std::vector<bool>{false, true, false}), Managers().timePauses);

    GlobalCallbacks::Get().playerPauseChanged.Unregister(&OnPauseChanged);
}

namespace
{
bool gVRFocusLost = true;
uint8_t VRFocusLost()
{
    return gVRFocusLost ? 1 : 0;
}
uint8_t VRInitializeWithFocus(OstraVRDeviceSpecificConfiguration* configuration)
{
    configuration->lostFocusEntry = &VRFocusLost;
    return 1;
}
uint8_t VRConnected()
{
    return 1;
}
} // namespace

// A VR device that paused the player for its lost focus keeps it paused: the game's resume is refused
// until the focus is back. While it overrides the pause the player counts as running in the background.
TEST_F(PlayerLoopTest, AVRDeviceThatPausedForItsFocusRefusesTheGamesResume)
{
    OstraVRDeviceDefinition definition;
    std::memset(&definition, 0, sizeof(definition));
    std::strcpy(definition.deviceName, "focus");
    definition.initialize = &VRInitializeWithFocus;
    definition.connected = &VRConnected;
    VRDevice device(definition);
    ASSERT_TRUE(device.Initialize());
    device.StartRenderingToDevice();
    SetIVRDevice(&device);
    gVRFocusLost = true;
    Managers().buildSettings = true;
    EXPECT_TRUE(GetPlayerShouldRunInBackground());

    SetPlayerPause(kPlayerPaused, true);
    device.SetDidPauseApplication(true);
    SetPlayerPause(kPlayerRunning, true);
    EXPECT_EQ(kPlayerPaused, GetPlayerPause());
    gVRFocusLost = false;
    SetPlayerPause(kPlayerRunning, true);
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());

    SetIVRDevice(nullptr);
    device.SetDidPauseApplication(false);
    ResetPlayerLoopState();
}

// A game may refuse a quit it is asked about; a forced quit (as Game_Main's) it cannot.
TEST_F(PlayerLoopTest, AQuitTheGameRefusesLeavesThePlayerRunning)
{
    static bool quitFlag = false;
    static bool scriptClearsTheFlag = false;
    m_ManagerHooks.setQuitRequested = [](bool value) { quitFlag = value && !scriptClearsTheFlag; };
    m_ManagerHooks.getQuitRequested = []() { return quitFlag; };

    scriptClearsTheFlag = true;
    EXPECT_FALSE(PlayerCleanup(false));
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    EXPECT_TRUE(NotifyPlayerQuit(true)) << "forced";
    scriptClearsTheFlag = false;
    EXPECT_TRUE(NotifyPlayerQuit(false));
    EXPECT_TRUE(quitFlag);
    // Without player settings there is nobody to ask.
    Managers().playerSettings = false;
    scriptClearsTheFlag = true;
    EXPECT_TRUE(NotifyPlayerQuit(false));
}

namespace
{
// The platform window as the frame loop sees it: records the modes applied and the cursor calls.
class PlayerLoopScreenRecorder : public ScreenManager
{
public:
    std::vector<std::string> calls;
    int GetWidth() const override { return 1280; }
    int GetHeight() const override { return 720; }
    void SetResolutionImmediate(int w, int h, bool full, int) override
    {
        calls.push_back("mode " + std::to_string(w) + "x" + std::to_string(h) + (full ? " full" : " window"));
    }
    void SetShowCursor(bool show) override { calls.push_back(show ? "show" : "hide"); }
    void SetLockCursor(CursorLockMode mode) override { calls.push_back("lock " + std::to_string((int)mode)); }
};

ScreenManager* MakePlayerLoopScreenRecorder()
{
    return new PlayerLoopScreenRecorder();
}
} // namespace

TEST_F(PlayerLoopTest, TheScreenManagerAppliesRequestsBetweenFramesAndReleasesTheCursorOnPauseAndQuit)
{
    SetScreenManagerFactory(&MakePlayerLoopScreenRecorder);
    InitScreenManager();
    PlayerLoopScreenRecorder& screen = static_cast<PlayerLoopScreenRecorder&>(GetScreenManager());

    PlayerLoop(false, true, nullptr);
    EXPECT_TRUE(screen.calls.empty()) << "nothing requested";
    screen.RequestResolution(800, 600, false, -1);
    PlayerLoop(false, true, nullptr);
    EXPECT_EQ((std::vector<std::string>{"mode 800x600 window"}), screen.calls);
    screen.calls.clear();
    PlayerLoop(false, true, nullptr);
    EXPECT_TRUE(screen.calls.empty()) << "applied once";

    SetPlayerPause(kPlayerPaused, true);
    EXPECT_FALSE(screen.GetAllowCursorLock());
    EXPECT_FALSE(screen.GetCursorInsideWindow());
    EXPECT_EQ((std::vector<std::string>{"show", "lock 0"}), screen.calls);
    SetPlayerPause(kPlayerRunning, true);

    screen.calls.clear();
    EXPECT_TRUE(NotifyPlayerQuit(true));
    EXPECT_EQ((std::vector<std::string>{"show", "show", "lock 0", "lock 0"}), screen.calls);
    ReleaseScreenManager();
    SetScreenManagerFactory(nullptr);
}

// The device paces frames by its swap interval only up to the vertical-sync count it supports;
// beyond that (and without vertical sync) the time manager paces them at the actual target rate.
TEST_F(PlayerLoopTest, TheTimeManagerPacesFramesTheDeviceCannot)
{
    const int supported = GetGraphicsCaps().maxVSyncCount;
    GetGraphicsCaps().maxVSyncCount = 1;
    SetTargetFrameRate(-1);
    const struct
    {
        int vSyncCount;
        bool synced;
        float rate;
    } cases[] = {{0, true, 1000.0f}, {1, false, 0.0f}, {2, true, 30.0f}, {3, true, 20.0f}};
    for (const auto& c : cases)
    {
        Managers().vSyncCount = c.vSyncCount;
        Managers().refreshRate = 60;
        Managers().timeSyncs = 0;
        PlayerLoop(false, true, nullptr);
        EXPECT_EQ(c.synced ? 1 : 0, Managers().timeSyncs) << c.vSyncCount;
        if (c.synced && Managers().timeSyncs == 1)
        {
            EXPECT_FLOAT_EQ(c.rate, Managers().syncRate) << c.vSyncCount;
            EXPECT_EQ(c.vSyncCount > 0, Managers().syncVSync) << c.vSyncCount;
        }
    }
    GetGraphicsCaps().maxVSyncCount = supported;
}

// Each frame tells the screen whether the input's mouse position is inside it, edges included.
TEST_F(PlayerLoopTest, TheScreenLearnsEachFrameWhetherTheCursorIsInsideIt)
{
    SetScreenManagerFactory(&MakePlayerLoopScreenRecorder);
    InitScreenManager();
    ScreenManager& screen = GetScreenManager();
    Managers().inputManager = true;
    const struct
    {
        float x, y;
        bool inside;
    } cases[] = {{640, 360, true}, {0, 0, true}, {1280, 720, true}, {-1, 360, false},
                 {1281, 360, false}, {640, -0.5f, false}, {640, 721, false}};
    for (const auto& c : cases)
    {
        screen.SetCursorInsideWindow(!c.inside);
        Managers().mouse[0] = c.x;
        Managers().mouse[1] = c.y;
        PlayerLoop(false, true, nullptr);
        EXPECT_EQ(c.inside, screen.GetCursorInsideWindow()) << c.x << ", " << c.y;
    }
    // Without an input manager the frame leaves the screen's state alone.
    Managers().inputManager = false;
    screen.SetCursorInsideWindow(true);
    Managers().mouse[0] = -100;
    PlayerLoop(false, true, nullptr);
    EXPECT_TRUE(screen.GetCursorInsideWindow());
    ReleaseScreenManager();
    SetScreenManagerFactory(nullptr);
}
