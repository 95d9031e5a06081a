// Game_Main's own steps in process: the frame-rate limit, the TV keys that end the game, the
// screenshot path handed to a host thread, a start-up failure that leaves nothing behind, and the
// demo game's first scene loading after the splash, then frames, host messages, pause and quit.
#include <gtest/gtest.h>

#include <time.h>

#include <SDL.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/TvService/TvServiceControl.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/FileUtilities.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"
#include "Runtime/Persistence/Loading/PreloadManager.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Player/PlayerHostServices.h"
#include "Runtime/Player/PlayerInput.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerMain.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/PlayerSubsystemHooks.h"
#include "Runtime/Player/RuntimeInitialize.h"
#include "Tests/Player/PlayerTestDoubles.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/EngineProcess.h"

using namespace PlayerTest;

namespace
{
std::string MakeTempFolder(const char* prefix)
{
    std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    return mkdtemp(buffer.data()) != nullptr ? std::string(buffer.data()) : std::string();
}

void RemoveFolder(const std::string& folder)
{
    const std::string command = "rm -rf '" + folder + "'";
    EXPECT_EQ(0, system(command.c_str()));
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double ThreadCpuSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}
} // namespace

TEST(PlayerFrameLoop, TheFrameRateLimitSleepsOnlyForAPositiveTarget)
{
    struct Case
    {
        int target;
        double atLeast;
        double below;
    };
    // The upper bounds only catch a wait that never ends (a target of 0 has no period at all);
    // they leave room for a loaded machine.
    const Case cases[] = {
        {30, 1.0 / 30.0, 1.0 / 30.0 + 0.25},
        {100, 0.01, 0.25},
        {0, 0.0, 0.25},
        {-1, 0.0, 0.25},
        {1000, 0.0, 0.25}, // a period of 1 ms or less never sleeps
    };
    for (const Case& c : cases)
    {
        const double start = GetTimeSinceStartup();
        LimitFrameRate(c.target, start);
        const double elapsed = GetTimeSinceStartup() - start;
        EXPECT_GE(elapsed, c.atLeast) << c.target;
        EXPECT_LT(elapsed, c.below) << c.target;
    }
    // A frame that already used its time does not sleep.
    const double start = GetTimeSinceStartup();
    LimitFrameRate(1, start - 1.0);
    EXPECT_LT(GetTimeSinceStartup() - start, 0.25);
}

// The TV's remote reaches the runtime through SDL's queue; the stand-in service posts its keys.
TEST(PlayerTvInput, TheHubKeyAndTheExitKeyEndTheGame)
{
    const PlayerTest::ScopedEnvironmentVariable driver("SDL_VIDEODRIVER", "dummy", true);
    ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO));
    struct Case
    {
        int key;
        bool withInputManager;
        bool hub;
        bool closing;
        bool quitRequested;
    };
    const Case cases[] = {
        {kTvKeyHub, false, true, true, false},
        {kTvKeyHub, true, true, false, true},
        {kTvKeyExit, false, false, true, false},
        {kTvKeyExit, true, false, false, true},
        {27, false, false, false, false}, // any other key leaves the game running
    };
    static bool quitRequested = false;
    static bool inputManager = false;
    PlayerManagerHooks hooks = {};
    hooks.inputManagerExists = []() { return inputManager; };
    hooks.setQuitRequested = [](bool value) { quitRequested = value; };
    SetPlayerManagerHooks(&hooks);
    for (const Case& c : cases)
    {
        ResetPlayerInputState();
        quitRequested = false;
        inputManager = c.withInputManager;
        ASSERT_EQ(1, TvService_InjectKey(c.key));
        InputProcess();
        EXPECT_EQ(c.hub, IsHubKeyPushed()) << c.key;
        EXPECT_EQ(c.closing, IsPlayerAlreadyClosing()) << c.key;
        EXPECT_EQ(c.quitRequested, quitRequested) << c.key;
    }
    SetPlayerManagerHooks(nullptr);
    ResetPlayerInputState();
    SDL_Quit();
    EXPECT_EQ(0, TvService_InjectKey(kTvKeyHub)) << "no queue after SDL's shut-down";
}

namespace
{
std::atomic<int> gCaptures(0);
std::string gCapturedPath;

class CapturingDevice : public RecordingDevice
{
public:
    bool CaptureScreenshotToFile(const std::string& path, int) override
    {
        gCapturedPath = path;
        ++gCaptures;
        return true;
    }
};
} // namespace

// A host thread waits for the main thread's next frame to take the screenshot; the path it gets
// back is always terminated, however short its buffer.
TEST(PlayerScreenshot, TheHostThreadGetsATerminatedPathOnceTheFrameCapturedIt)
{
    SetScreenshotRequestsAccepted(true);
    SetApplicationStoragePath("/storage/of/the/game");
    CapturingDevice device;
    CurrentDevice() = &device;
    PlayerGraphicsHooks graphics = {&CreateDevice, &DestroyDevice, nullptr, nullptr, nullptr};
    SetPlayerGraphicsHooks(&graphics);
    ASSERT_NE(nullptr, PlayerInitializeGfxDevice(0));
    const std::string full = "/storage/of/the/game/screenshot.png";
    for (int length : {1, 8, (int)full.size(), (int)full.size() + 1, 256})
    {
        std::vector<char> buffer((size_t)length, 'x');
        std::atomic<bool> returned(false);
        const int before = gCaptures.load();
        std::thread host([&]() {
            PlayerGetScreenshotFilePath(buffer.data(), length);
            returned = true;
        });
        while (!IsScreenshotQueued() && !returned)
            std::this_thread::yield();
        EXPECT_FALSE(returned.load()) << "returned before the frame took it";
        UpdateCaptureScreenshot(); // the main thread's frame
        host.join();
        EXPECT_EQ(before + 1, gCaptures.load());
        EXPECT_EQ(full, gCapturedPath);
        EXPECT_EQ('\0', buffer[(size_t)length - 1]) << length;
        EXPECT_EQ(full.substr(0, (size_t)length - 1), std::string(buffer.data())) << length;
    }
    PlayerDestroyGfxDevice();
    CurrentDevice() = nullptr;
    SetPlayerGraphicsHooks(nullptr);
    SetApplicationStoragePath("");
    SetScreenshotRequestsAccepted(false);
}

namespace
{
// Runs the host's screenshot request on a thread of its own; true when it returned within the
// time. A request still blocked is let go by hand, so that the case ends either way.
bool ScreenshotRequestReturns(std::vector<char>& buffer, double seconds, const std::function<void()>& meanwhile)
{
    std::atomic<bool> returned(false);
    std::thread host([&]() {
        PlayerGetScreenshotFilePath(buffer.data(), (int)buffer.size());
        returned = true;
    });
    meanwhile();
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!returned && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool inTime = returned.load();
    if (!inTime)
        FinishAllCaptureScreenshot();
    host.join();
    return inTime;
}
} // namespace

// A host asking for a screenshot when no frame will come (the game ended, or is ending while it
// waits) gets its answer at once instead of waiting for ever.
TEST(PlayerScreenshot, ARequestOutsideTheRunOrAtItsEndReturnsAtOnce)
{
    SetApplicationStoragePath("/storage/of/the/game");
    std::vector<char> buffer(64, 'x');
    SetScreenshotRequestsAccepted(false);
    EXPECT_TRUE(ScreenshotRequestReturns(buffer, 2.0, []() {})) << "after the game ended";
    EXPECT_EQ('\0', buffer[0]);
    EXPECT_FALSE(IsScreenshotQueued());

    SetScreenshotRequestsAccepted(true);
    EXPECT_TRUE(ScreenshotRequestReturns(buffer, 2.0, []() {
        while (!IsScreenshotQueued())
            std::this_thread::yield();
        SetScreenshotRequestsAccepted(false); // the run ends while the host waits
    }));
    EXPECT_EQ("/storage/of/the/game/screenshot.png", std::string(buffer.data()));
    EXPECT_FALSE(IsScreenshotQueued());
    SetApplicationStoragePath("");
}

// Host messages go to the queue only while it exists; a host thread posting while the run ends
// neither races the queue's destruction nor brings a new queue to life afterwards.
TEST(PlayerHostMessages, AMessageAfterTheRunEndedIsDroppedAndMakesNoQueue)
{
    WebScripting::Create();
    PlayerSendMessage("Receiver", "OnHostMessage", "during the run");
    EXPECT_EQ(1u, WebScripting::Get().GetQueuedCount());

    std::atomic<bool> stop(false);
    std::atomic<int> posted(0);
    std::thread host([&]() {
        while (!stop)
        {
            PlayerSendMessage("Receiver", "OnHostMessage", "while the run ends");
            ++posted;
        }
    });
    while (posted.load() < 100)
        std::this_thread::yield();
    WebScripting::Destroy();
    const int atDestroy = posted.load();
    while (posted.load() < atDestroy + 100)
        std::this_thread::yield();
    stop = true;
    host.join();
    EXPECT_FALSE(WebScripting::Exists()) << "a post after the end made a new queue";
    PlayerSendMessage("Receiver", "OnHostMessage", "after the run");
    EXPECT_FALSE(WebScripting::Exists());
}

namespace
{
// Console lines into a fixed buffer, so that capturing allocates nothing.
char gConsole[16384];
size_t gConsoleLength = 0;
bool CaptureConsole(LogType, const char* format, va_list args)
{
    if (gConsoleLength < sizeof(gConsole))
    {
        const int n = vsnprintf(gConsole + gConsoleLength, sizeof(gConsole) - gConsoleLength, format, args);
        if (n > 0)
            gConsoleLength = std::min(sizeof(gConsole) - 1, gConsoleLength + (size_t)n);
    }
    return true;
}

struct ScriptingRecord
{
    std::string scriptFolder;
    std::string argv0;
    int argc = 0;
    int cleanups = 0;
    std::vector<std::string> messages;
};
ScriptingRecord& Scripting()
{
    static ScriptingRecord record;
    return record;
}

// The scripting runtime is not in the tree yet; this stands in for its start-up, shut-down and
// message delivery.
const PlayerScriptingHooks kFakeScripting = {
    [](const std::string*, size_t, const std::string& folder, int argc, const char** argv, bool) {
        Scripting().scriptFolder = folder;
        Scripting().argc = argc;
        Scripting().argv0 = argv[0];
        return true;
    },
    []() { ++Scripting().cleanups; },
    nullptr,
    [](GameObject& gameObject, const char* method, const VariantValue& value) {
        if (std::string(method) != "OnHostMessage")
            return false;
        Scripting().messages.push_back(std::string(gameObject.GetName()) + "." + method + "(" +
                                       value.stringValue.GetChars() + ")");
        return true;
    },
};
} // namespace

TEST(PlayerMain, AMissingGlobalManagersFileEndsStartUpAndLeavesNothingBehind)
{
    if (!TestSupport::ClaimEngineStart())
        GTEST_SKIP() << "the engine starts once per process; run this case on its own";
    const std::string folder = MakeTempFolder("playermain");
    const std::string app = folder + "/app";
    ASSERT_EQ(0, mkdir(app.c_str(), 0755));
    ASSERT_EQ(0, system(("mkdir -p '" + app + "/resources/Data/Managed'").c_str()));
    const PlayerTest::ScopedEnvironmentVariable videoDriver("SDL_VIDEODRIVER", "dummy", false);
    const PlayerTest::ScopedEnvironmentVariable audioDriver("SDL_AUDIODRIVER", "dummy", false);
    TvService_Reset();
    SetPlayerScriptingHooks(&kFakeScripting);
    gConsoleLength = 0;
    gConsole[0] = '\0';
    // What the stand-in records during the run fits in room made before the runtime starts, so
    // that the run's leak count sees only the engine.
    Scripting().scriptFolder.reserve(512);
    Scripting().argv0.reserve(512);

    MemoryManager* memory = GetMemoryManager();
    const size_t before = memory->GetTotalAllocatedMemory();
    SetLogEntryHandler(&CaptureConsole);
    const int result = PlayerMain(app.c_str(), (folder + "/storage").c_str());
    SetLogEntryHandler(nullptr);
    const size_t after = memory->GetTotalAllocatedMemory();
    SetPlayerScriptingHooks(nullptr);

    EXPECT_EQ(1, result);
    const std::string console(gConsole, gConsoleLength);
    EXPECT_NE(std::string::npos, console.find("[Game_Main:209] Kavik PFM Ver : (1001) \n")) << console;
    EXPECT_NE(std::string::npos,
              console.find("No GlobalGameManagers file was found, quitting player!\nFailed to initialize player\n"))
        << console;
    EXPECT_EQ(1001u, TvService_GetSelectedVersion());
    EXPECT_EQ(app + "/resources/Data/Managed", Scripting().scriptFolder);
    EXPECT_EQ(1, Scripting().argc);
    EXPECT_EQ(app, Scripting().argv0);
    EXPECT_LE(after, before) << "the failed start-up left engine allocations behind";
    EXPECT_EQ(0u, GetRuntimeCleanupLeakTotal()) << "counted before the allocators went";
    EXPECT_FALSE(IsRuntimeInitialized());
    RemoveFolder(folder);
}

namespace
{
int gWhilePausedCalls = 0;
void CountWhilePaused()
{
    ++gWhilePausedCalls;
}

int gFrames = 0;
void CountFrame()
{
    ++gFrames;
}

Transform* FindTransform(const char* name)
{
    return FindActiveTransformWithPath(name);
}
} // namespace

TEST(PlayerMain, TheDemoGamesFirstSceneLoadsAfterTheSplashAndFramesRunUntilQuit)
{
    if (!TestSupport::ClaimEngineStart())
        GTEST_SKIP() << "the engine starts once per process; run this case on its own";
    const std::string folder = MakeTempFolder("playerdemo");
    const std::string app = folder + "/app";
    RuntimeInitialize();
    PlayerSetApplicationPaths(app.c_str(), (folder + "/storage").c_str());
    PlayerInitPersistentManager(app.c_str());
    ASSERT_TRUE(InitializeEngineNoGraphics());
    std::string error;
    ASSERT_TRUE(TestSupport::WriteDemoGame(app, &error)) << error;
    // Engine memory of this test is released before the runtime's clean-up.
    {
        const std::string data = SelectDataFolder();
        ASSERT_EQ(TestSupport::DemoGameDataFolder(app), data);
        File::SetCurrentDirectory(data);
    }

    Managers() = ManagerState();
    PlayerManagerHooks managers = MakeManagerHooks();
    SetPlayerManagerHooks(&managers);
    SetPlayerScriptingHooks(&kFakeScripting);
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kFreeSlot1] = &CountFrame;
    SetIsWorldPlaying(true);

    // The splash lasts 4.5 s (without the engine splash) before the first scene and the first frame,
    // and waits out its time instead of spinning the main thread: this thread's processor time stays
    // a small part of it (a spinning splash takes all of it on any machine not too loaded to run it).
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    const double cpuAtStart = ThreadCpuSeconds();
    EXPECT_TRUE(PlayerFrameLoopStep());
    const double splashSeconds = Seconds(start);
    EXPECT_GE(splashSeconds, 4.5);
    EXPECT_LT(ThreadCpuSeconds() - cpuAtStart, 0.5 * splashSeconds) << "the splash spun the main thread";
    EXPECT_EQ(2, GetSplashState());
    EXPECT_EQ(1, gFrames);
    for (const TestSupport::DemoGameObject& object : TestSupport::GetDemoGameObjects())
        EXPECT_NE(nullptr, FindTransform(object.name.c_str())) << object.name;
    Transform* hand = FindTransform("Demo Root/Right Arm/Right Hand");
    ASSERT_NE(nullptr, hand) << "the hierarchy came back from level0";
    EXPECT_EQ(std::string("Right Hand"), hand->GetGameObject()->GetName());

    // Host messages, queued from a host thread, are delivered in the next frame.
    std::thread host([]() {
        PlayerSendMessage("Demo Root", "OnHostMessage", "hello");
        PlayerSendMessage("Nobody", "OnHostMessage", "lost");
        PlayerSendMessage("Demo Floor", "NoSuchMethod", "ignored");
    });
    host.join();
    {
        ConsoleCapture console;
        EXPECT_TRUE(PlayerFrameLoopStep());
        EXPECT_TRUE(console.Has("SendMessage: object Nobody not found!\n"));
        EXPECT_TRUE(console.Has("SendMessage: object Demo Floor does not have receiver for function NoSuchMethod!\n"));
    }
    EXPECT_EQ(std::vector<std::string>{"Demo Root.OnHostMessage(hello)"}, Scripting().messages);
    EXPECT_EQ(0u, WebScripting::Get().GetQueuedCount());

    // At 30 frames per second every pass lasts at least 1/30 s.
    SetTargetFrameRate(30);
    for (int i = 0; i < 3; ++i)
    {
        const std::chrono::steady_clock::time_point frame = std::chrono::steady_clock::now();
        EXPECT_TRUE(PlayerFrameLoopStep());
        EXPECT_GE(Seconds(frame), 1.0 / 30.0 - 1e-4);
    }
    SetTargetFrameRate(-1);

    // Paused: the paused callbacks run instead of frames.
    GlobalCallbacks::Get().whilePaused.Register(&CountWhilePaused);
    SetPlayerPause(kPlayerPaused, true);
    const int framesBeforePause = gFrames;
    EXPECT_TRUE(PlayerFrameLoopStep());
    EXPECT_TRUE(PlayerFrameLoopStep());
    EXPECT_EQ(framesBeforePause, gFrames);
    EXPECT_EQ(2, gWhilePausedCalls);
    SetPlayerPause(kPlayerRunning, true);
    GlobalCallbacks::Get().whilePaused.Unregister(&CountWhilePaused);

    // Quit from a host thread without an input manager: the next pass ends the loop unrun.
    std::thread quitter([]() { PlayerQuit(); });
    quitter.join();
    const int framesBeforeQuit = gFrames;
    EXPECT_FALSE(PlayerFrameLoopStep());
    EXPECT_EQ(framesBeforeQuit, gFrames);

    // The player's clean-up takes every object with it.
    gPlayerLoopCallbacks = PlayerLoopCallbacks();
    EXPECT_TRUE(PlayerCleanup(true));
    EXPECT_EQ(1, Scripting().cleanups);
    // The next start-up in this process shows its splash and loads its first scene again.
    EXPECT_EQ(0, GetSplashState());
    dynamic_array<int> left(kMemTempAlloc);
    Object::FindInstanceIDsOfType(0, left);
    EXPECT_EQ(0u, left.size()) << "objects survived the clean-up";
    SetIsWorldPlaying(false);
    SetPlayerScriptingHooks(nullptr);
    SetPlayerManagerHooks(nullptr);
    WebScripting::Destroy();
    ClearSelectedDataFolder();
    Managers() = ManagerState();
    Scripting() = ScriptingRecord();
    RuntimeCleanup();
    ResetPlayerInputState();
    ResetPlayerLoopState();
    RemoveFolder(folder);
}

// The engine splash fades from 3.8 s of its lifetime and is complete 0.5 s later. Without a built-in
// logo no step draws or presents, yet the fade still completes, so the first scene still loads.
TEST(PlayerSplash, TheEngineSplashFadesOnTimeAndWithoutALogoPresentsNothing)
{
    RecordingDevice device;
    CurrentDevice() = &device;
    PlayerGraphicsHooks graphics = {&CreateDevice, &DestroyDevice, nullptr, nullptr, nullptr};
    SetPlayerGraphicsHooks(&graphics);
    ASSERT_NE(nullptr, PlayerInitializeGfxDevice(0));
    Managers() = ManagerState();
    Managers().showSplash = true;
    PlayerManagerHooks managers = MakeManagerHooks();
    SetPlayerManagerHooks(&managers);
    EXPECT_TRUE(GetShouldShowSplashScreen());
    EXPECT_FLOAT_EQ(4.5f, GetSplashScreenDuration());
    EXPECT_NEAR(3.8, GetSplashscreenFadeStartTime(), 1e-6);

    BeginSplashScreenFade();
    // The fade starts at the first draw at or past 3.8 s and completes 0.5 s later. Judged against the
    // splash's own clock read around each draw and each test, so a step of any length (a loaded
    // machine) gives the same verdict: never complete before 4.3 s, and complete at every test from
    // 0.5 s after a draw that certainly started the fade.
    int steps = 0;
    double completeAt = -1.0;
    double fadeStartedBy = -1.0; // the clock after the first draw that began at or past 3.8 s
    while (GetSplashscreenLifetime() < 60.0) // only a guard against a fade that never completes
    {
        const double drawBegins = GetSplashscreenLifetime();
        DrawSplashScreen(true);
        ++steps;
        if (fadeStartedBy < 0.0 && drawBegins >= 3.8)
            fadeStartedBy = GetSplashscreenLifetime();
        const double before = GetSplashscreenLifetime();
        const bool complete = IsSplashScreenFadeComplete();
        const double after = GetSplashscreenLifetime();
        if (complete)
        {
            completeAt = after;
            break;
        }
        if (fadeStartedBy >= 0.0)
        {
            ASSERT_LT(before, fadeStartedBy + 0.5 + 1e-3) << "the fade had ended but was not complete";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(completeAt, 4.3 - 1e-3);
    EXPECT_GT(steps, 0);
    EXPECT_EQ(0, device.presents);
    EXPECT_FALSE(device.insideFrame);

    SetPlayerManagerHooks(nullptr);
    PlayerDestroyGfxDevice();
    CurrentDevice() = nullptr;
    SetPlayerGraphicsHooks(nullptr);
}
