#include "Runtime/Player/PlayerMain.h"
#include "Runtime/VR/VRModule.h"

#include "Runtime/Player/Input/TvInput.h"
#include "Runtime/Player/Input/TvSystemInfo.h"

#include <dlfcn.h>
#include <SDL.h>

#include <mutex>
#include <string>
#include <vector>

#include "Platform/TvService/KavikService.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/FileUtilities.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"
#include "Runtime/Player/Graphics/PlayerGraphicsDevice.h"
#include "Runtime/Player/HostFrameReport.h"
#include "Runtime/Player/PlayerHostServices.h"
#include "Runtime/Player/PlayerInput.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerPlugins.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/PlayerScriptingHooks.h"
#include "Runtime/Player/PlayerSubsystemHooks.h"
#include "Runtime/Player/RuntimeInitialize.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
enum
{
    kSplashNotStarted = 0,
    kSplashShowing = 1,
    kSplashFinished = 2
};

// The refresh rate of the TVs the player runs on.
const int kSplashStepsPerSecond = 60;
const unsigned kMinimumPlatformVersion = 1000;
const unsigned kSelectedPlatformVersion = 1001;
const char* const kGamepadLibrary = "libVemClientGamepad.so";

int gShowingSplashScreen = kSplashNotStarted;
// Host threads and the input start-up load, use and drop the library at any time: its handle is
// read and changed under the lock (recursive: the library may call back into these entries).
std::recursive_mutex gGamepadLibraryLock;
void* gGamepadLibrary = nullptr;

bool QuitRequestedByInputManager()
{
    const PlayerManagerHooks& managers = GetPlayerManagerHooks();
    return managers.inputManagerExists != nullptr && managers.inputManagerExists() &&
           managers.getQuitRequested != nullptr && managers.getQuitRequested();
}

void ShowApplicationSplashImage()
{
    const std::string path = AppendPathName(SelectDataFolder(), "../../app_splash.png");
    const uint64_t length = GetFileLength(path);
    if (length == 0 || length > 0xFFFFFFFFu)
        return;
    std::vector<unsigned char> bytes((size_t)length);
    if (!ReadFromFile(path, bytes.data(), 0, (uint32_t)length))
        return;
    ShowSplashImage(bytes.data(), (unsigned)bytes.size());
}

void DrawBlackFrame(PlayerGfxDevice& device)
{
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    device.Clear(PlayerGfxDevice::kClearAll, black, 1.0f, 0);
    device.EndFrame();
    device.PresentFrame();
}

// A start-up failure after the engine started takes the engine down before the runtime goes, so
// that no engine thread outlives the memory manager.
int EndStartUpAfterEngine(int code)
{
    CleanupEngine();
    PlayerCleanupPersistentManager();
    SDL_Quit();
    return code;
}

template<class F>
F GamepadSymbol(const char* name)
{
    return reinterpret_cast<F>(dlsym(gGamepadLibrary, name));
}
} // namespace

int GetSplashState()
{
    return gShowingSplashScreen;
}

void ResetSplashState()
{
    gShowingSplashScreen = kSplashNotStarted;
}

int PlayerSplashStep()
{
    switch (gShowingSplashScreen)
    {
    case kSplashNotStarted:
        if (!GetShouldShowSplashScreen())
            ShowApplicationSplashImage();
        BeginSplashScreenFade();
        gShowingSplashScreen = kSplashShowing;
        break;
    case kSplashShowing:
    {
        bool finished;
        if (GetShouldShowSplashScreen())
        {
            DrawSplashScreen(true);
            finished = IsSplashScreenFadeComplete();
        }
        else
            finished = GetSplashscreenLifetime() >= (double)GetSplashScreenDuration();
        if (finished)
        {
            gShowingSplashScreen = kSplashFinished;
            PlayerLoadFirstScene();
            PlayerInitState();
        }
        break;
    }
    default:
        break;
    }
    return gShowingSplashScreen;
}

void LimitFrameRate(int targetFrameRate, double frameStart)
{
    if (targetFrameRate <= 0)
        return;
    const double period = 1.0 / (double)targetFrameRate;
    if (period <= 0.001)
        return;
    for (;;)
    {
        double elapsed = GetTimeSinceStartup() - frameStart;
        if (elapsed < 0.0)
            elapsed = 0.0;
        if (elapsed >= period)
            return;
        Thread::Sleep(0.001);
    }
}

bool PlayerFrameLoopStep()
{
    // The splash steps at most at a display's rate: an unsynchronised display (headless, or a swap
    // that does not wait) would otherwise spin a core for the splash's whole lifetime, taking it
    // from the host's and the engine's other threads. A display that waits for its refresh paces
    // the loop itself, and the limit never sleeps there.
    for (;;)
    {
        const double splashStepStart = GetTimeSinceStartup();
        if (PlayerSplashStep() != kSplashShowing)
            break;
        LimitFrameRate(kSplashStepsPerSecond, splashStepStart);
    }
    const int targetFrameRate = GetTargetFrameRate();
    const double frameStart = targetFrameRate > 0 ? GetTimeSinceStartup() : 0.0;

    if (IsPlayerAlreadyClosing())
    {
    }
    else if (QuitRequestedByInputManager())
        SetPlayerAlreadyClosing();
    else if (GetPlayerPause() == kPlayerPaused)
    {
        GlobalCallbacks::Get().whilePaused.Invoke();
        TvInputProcessWhilePaused();
    }
    else
    {
        if (GetPlayerPause() == kPlayerPausing)
            SetPlayerPause(kPlayerPaused, true);
        InputProcess();
        PlayerLoop(false, true, nullptr);
        // Like the screen's splash, the headset's splash is no played frame: frames counted by the
        // host start with the first scene's, however long the splash took on this machine.
        if (!GetVRSplashScreenActive())
            ReportPlayedFrameToHost();
    }
    const bool quitRequested = QuitRequestedByInputManager();
    LimitFrameRate(targetFrameRate, frameStart);
    return !(IsPlayerAlreadyClosing() || quitRequested);
}

namespace
{
// Start-up, frame loop and shut-down up to the runtime's own clean-up. Sets normalEnd when the
// game ended through the frame loop.
int RunGame(const char* appPath, const char* appStoragePath, bool& normalEnd)
{

    const unsigned version = Get_Kavik_Platform_Version();
    if (version <= kMinimumPlatformVersion)
    {
        printf_console("[%s:%d] CAN'T USE MOUSE - VER : (%d) \n", "Game_Main", 214, (int)version);
        return 1;
    }
    printf_console("[%s:%d] Kavik PFM Ver : (%d) \n", "Game_Main", 209, (int)version);
    Set_USE_KV_Pfm_VER(kSelectedPlatformVersion);
    if (KavikEventManager::IKVEventManager::KV_GetInstance() == nullptr)
    {
        printf_console("[%s:%d](ERROR) EVENT MANAGER NULL !! \n", "Game_Main", 223);
        return 1;
    }

    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO) != 0)
        return -1;

    const std::string applicationPath(appPath != nullptr ? appPath : "");
    PlayerSetApplicationPaths(applicationPath.c_str(), appStoragePath);
    const std::string dataFolder = SelectDataFolder();
    if (dataFolder.empty())
    {
        printf_console("There is no data folder\n");
        SDL_Quit();
        return 1;
    }

    const std::string scriptFolder = AppendPathName(dataFolder, "Managed");
    const PlayerScriptingHooks* scripting = GetPlayerScriptingHooks();
    const char* argv[] = {applicationPath.c_str()};
    if (scripting == nullptr || scripting->initializeMonoFromMain == nullptr ||
        !scripting->initializeMonoFromMain(&scriptFolder, 1, scriptFolder, 1, argv, false))
    {
        printf_console("Failed to load mono\n");
        SDL_Quit();
        return 1;
    }

    // The player only ever plays its scenes; the settings' managers load next and the time
    // manager reads the flag when it is made.
    SetIsWorldPlaying(true);
    if (!PlayerInitEngineNoGraphics(dataFolder, applicationPath))
    {
        printf_console("Failed to initialize player\n");
        return EndStartUpAfterEngine(1);
    }
    return PlayerRunFromGraphicsStartUp(normalEnd);
}
} // namespace

int PlayerRunFromGraphicsStartUp(bool& normalEnd)
{
    const PlayerManagerHooks& managers = GetPlayerManagerHooks();
    if (managers.prefsSync != nullptr)
        managers.prefsSync();

    if (PlayerInitializeGfxDevice(0) == nullptr)
    {
        printf_console("Failed to initialize gfx device\n");
        return EndStartUpAfterEngine(-1);
    }
    if (!PlayerInitEngineGraphics(false))
    {
        printf_console("Failed to initialize player\n");
        PlayerDestroyGfxDevice();
        return EndStartUpAfterEngine(1);
    }

    const int width = managers.prefsGetInt != nullptr ? managers.prefsGetInt("Screenmanager Resolution Width", 1280) : 1280;
    const int height = managers.prefsGetInt != nullptr ? managers.prefsGetInt("Screenmanager Resolution Height", 720) : 720;
    if (managers.setResolutionImmediate != nullptr)
        managers.setResolutionImmediate(width, height, true, 0);

    // Every run shows its splash and loads its first scene, also a second run in the same process.
    ResetSplashState();
    PlayerSplashStep();
    InputInit();
    BeginHostFrameReport();
    while (PlayerFrameLoopStep())
    {
    }

    if (!PlayerCleanup(true))
        return 1;
    UnloadAllPlugins();
    if (PlayerGfxDevice* device = GetPlayerGfxDevicePtr())
    {
        for (int frame = 0; frame < 2; ++frame)
        {
            device->BeginFrame();
            if (!device->IsValidState() && !device->HandleInvalidState())
                return 0;
            DrawBlackFrame(*device);
        }
    }
    PlayerDestroyGfxDevice();
    SDL_Quit();
    normalEnd = true;
    return IsHubKeyPushed() ? 100 : 0;
}

void PlayerBeginRun()
{
    // A run starts as the process's first did: the clean-up of an earlier run leaves the player
    // paused, and its end by Quit or the hub key stays recorded, so a second run would play no
    // frame or end at once.
    ResetPlayerLoopState();
    ResetPlayerInputState();
    RuntimeInitialize();
    InstallMonoPlayerScriptingHooksUnlessSet();
    // Host threads may queue messages and screenshots from now on.
    WebScripting::Create();
    SetScreenshotRequestsAccepted(true);
}

int PlayerEndRun(int code, bool normalEnd)
{
    // Every way out runs the runtime's clean-up, after the engine memory of the run is released.
    SetScreenshotRequestsAccepted(false);
    WebScripting::Destroy();
    SetIsWorldPlaying(false);
    ClearSelectedDataFolder();
    ReleaseApplicationPaths();
    HTVSystemInfo::ReleasePersistentDataPath();
    UninstallEnginePlayerGraphicsHooks();
    RuntimeCleanup(normalEnd);
    return code;
}

int PlayerMain(const char* appPath, const char* appStoragePath)
{
    PlayerBeginRun();
    bool normalEnd = false;
    const int code = RunGame(appPath, appStoragePath, normalEnd);
    return PlayerEndRun(code, normalEnd);
}

void PlayerQuit()
{
    RequestPlayerQuit();
}

void PlayerSendMessage(const char* objectName, const char* methodName, const char* message)
{
    WebScripting::PostHostMessage(objectName, methodName, message);
}

void* PlayerGamepadCreate()
{
    std::lock_guard<std::recursive_mutex> guard(gGamepadLibraryLock);
    gGamepadLibrary = dlopen(kGamepadLibrary, RTLD_LAZY);
    if (gGamepadLibrary == nullptr)
    {
        const char* error = dlerror();
        printf_console("\n\nERROR: Open %s Failed due to the reason : %s \n\n", kGamepadLibrary,
                       error != nullptr ? error : "");
        return nullptr;
    }
    typedef void* (*CreateFunction)();
    CreateFunction create = GamepadSymbol<CreateFunction>("Gamepad_Create");
    void* result = nullptr;
    if (create == nullptr)
        printf_console("\n\nERROR: dlsym('%s') Failed.\n\n", "Gamepad_Create");
    else if ((result = create()) == nullptr)
        printf_console("\n\nERROR: %s().\n\n", "Gamepad_Create");
    if (result == nullptr)
    {
        dlclose(gGamepadLibrary);
        gGamepadLibrary = nullptr;
    }
    return result;
}

int PlayerGamepadDestroy()
{
    std::lock_guard<std::recursive_mutex> guard(gGamepadLibraryLock);
    if (gGamepadLibrary == nullptr)
        return 0;
    typedef int (*DestroyFunction)();
    DestroyFunction destroy = GamepadSymbol<DestroyFunction>("Gamepad_Destroy");
    if (destroy == nullptr)
    {
        printf_console("\n\nERROR: dlsym('%s') Failed.\n\n", "Gamepad_Destroy");
        return 0;
    }
    return destroy();
}

void* PlayerGamepadGetManager()
{
    std::lock_guard<std::recursive_mutex> guard(gGamepadLibraryLock);
    if (gGamepadLibrary == nullptr)
        return nullptr;
    typedef void* (*GetManagerFunction)();
    GetManagerFunction getManager = GamepadSymbol<GetManagerFunction>("Gamepad_GetManager");
    if (getManager == nullptr)
    {
        printf_console("\n\nERROR: dlsym('%s') Failed.\n\n", "Gamepad_GetManager");
        return nullptr;
    }
    return getManager();
}
