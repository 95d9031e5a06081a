// Stand-in for the TV's host application: opens the player library, enters it through
// Game_Main(appPath, storagePath) and exits with its result. Options let host threads call the
// other entry points while the game runs, as the TV's host does:
//   --quit-after S              Quit() after S seconds
//   --screenshot-after S        GetScreenshotFilePath() after S seconds; prints the path
//   --message-after S OBJ METHOD TEXT   OstraSendMessage(OBJ, METHOD, TEXT) after S seconds
//   --hub-key-after S           the TV service posts the hub key after S seconds
//   --key-after S SYMBOL        the TV service posts a remote key press (SDL key symbol) after S seconds
//   --hold-key-after S SYMBOL D the TV service posts the key's press after S seconds, its release D seconds later
//   --centre-mouse-after S      the pointer moves to the middle of the screen after S seconds
//   --headless                  SDL's dummy video and audio drivers (unless already chosen)
//   --player PATH               the player library (default: the one built beside this host)
#include <SDL/SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
typedef int (*GameMainFunction)(const char* appPath, const char* appStoragePath);
typedef void (*QuitFunction)();
typedef void (*ScreenshotFunction)(char* buffer, int length);
typedef void (*SendMessageFunction)(const char* objectName, const char* methodName, const char* message);
typedef int (*InjectKeyFunction)(int keySymbol);
typedef int (*InjectKeyEventFunction)(int keySymbol, int down);

const int kHubKey = 333;
const char* const kTvServiceLibrary = "libOstraTvService.so";

struct HostAction
{
    enum Kind
    {
        kQuit,
        kScreenshot,
        kMessage,
        kHubKey,
        kKey,
        kHoldKey,
        kCentreMouse
    };
    Kind kind;
    double seconds;
    double holdSeconds = 0.0;
    std::string objectName, methodName, text;
    int keySymbol = 0;
};

void Usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s [--headless] [--player PATH] [--quit-after S] [--screenshot-after S]\n"
                 "          [--message-after S OBJECT METHOD TEXT] [--hub-key-after S] [--key-after S SYMBOL]\n"
                 "          [--hold-key-after S SYMBOL D] [--centre-mouse-after S]\n"
                 "          <application folder> "
                 "<storage folder>\n",
                 program);
}

void SleepSeconds(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

#if defined(OSTRA_SANITIZER_BUILD)
// Instrumented start-up and frames run several times slower: the actions keep their order but wait
// longer, so that the game has played as far when they come.
const double kActionTimeScale = 3.0;
#else
const double kActionTimeScale = 1.0;
#endif
} // namespace

int main(int argc, char** argv)
{
    const char* libraryPath = OSTRA_PLAYER_LIBRARY;
    std::vector<HostAction> actions;
    std::vector<const char*> positional;
    bool headless = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--headless")
            headless = true;
        else if (arg == "--player" && hasValue)
            libraryPath = argv[++i];
        else if (arg == "--centre-mouse-after" && hasValue)
        {
            HostAction action;
            action.kind = HostAction::kCentreMouse;
            action.seconds = std::atof(argv[++i]);
            actions.push_back(action);
        }
        else if ((arg == "--quit-after" || arg == "--screenshot-after" || arg == "--hub-key-after") && hasValue)
        {
            HostAction action;
            action.kind = arg == "--quit-after"         ? HostAction::kQuit
                          : arg == "--screenshot-after" ? HostAction::kScreenshot
                                                        : HostAction::kHubKey;
            action.seconds = std::atof(argv[++i]);
            actions.push_back(action);
        }
        else if (arg == "--key-after" && i + 2 < argc)
        {
            HostAction action;
            action.kind = HostAction::kKey;
            action.seconds = std::atof(argv[++i]);
            action.keySymbol = std::atoi(argv[++i]);
            actions.push_back(action);
        }
        else if (arg == "--hold-key-after" && i + 3 < argc)
        {
            HostAction action;
            action.kind = HostAction::kHoldKey;
            action.seconds = std::atof(argv[++i]);
            action.keySymbol = std::atoi(argv[++i]);
            action.holdSeconds = std::atof(argv[++i]);
            actions.push_back(action);
        }
        else if (arg == "--message-after" && i + 4 < argc)
        {
            HostAction action;
            action.kind = HostAction::kMessage;
            action.seconds = std::atof(argv[++i]);
            action.objectName = argv[++i];
            action.methodName = argv[++i];
            action.text = argv[++i];
            actions.push_back(action);
        }
        else if (!arg.empty() && arg[0] == '-')
        {
            Usage(argv[0]);
            return 2;
        }
        else
            positional.push_back(argv[i]);
    }
    if (positional.size() != 2)
    {
        Usage(argv[0]);
        return 2;
    }
    if (headless)
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }

    void* library = dlopen(libraryPath, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        std::fprintf(stderr, "host: cannot load %s: %s\n", libraryPath, dlerror());
        return 2;
    }
    GameMainFunction gameMain = reinterpret_cast<GameMainFunction>(dlsym(library, "Game_Main"));
    QuitFunction quit = reinterpret_cast<QuitFunction>(dlsym(library, "Quit"));
    ScreenshotFunction screenshot = reinterpret_cast<ScreenshotFunction>(dlsym(library, "GetScreenshotFilePath"));
    SendMessageFunction sendMessage = reinterpret_cast<SendMessageFunction>(dlsym(library, "OstraSendMessage"));
    // SDL comes with the player library; its queue is the one the player reads.
    typedef int (*PushEventFunction)(SDL_Event* event);
    PushEventFunction pushEvent = reinterpret_cast<PushEventFunction>(dlsym(library, "SDL_PushEvent"));
    // The TV service is part of the host process: its stand-in, loaded as the player's dependency,
    // is steered through its own control API, never through the player.
    void* service = dlopen(kTvServiceLibrary, RTLD_NOW | RTLD_NOLOAD);
    InjectKeyFunction injectKey =
        service != nullptr ? reinterpret_cast<InjectKeyFunction>(dlsym(service, "TvService_InjectKey")) : nullptr;
    InjectKeyEventFunction injectKeyEvent =
        service != nullptr ? reinterpret_cast<InjectKeyEventFunction>(dlsym(service, "TvService_InjectKeyEvent"))
                           : nullptr;
    if (gameMain == nullptr || quit == nullptr || screenshot == nullptr || sendMessage == nullptr)
    {
        std::fprintf(stderr, "host: %s lacks an entry point\n", libraryPath);
        return 2;
    }

    // Each action runs on a host thread of its own; they are detached, since a thread still
    // waiting when the game ends (a screenshot nobody takes) must not hold the host.
    for (const HostAction& action : actions)
    {
        std::thread([=]() {
            SleepSeconds(action.seconds * kActionTimeScale);
            switch (action.kind)
            {
            case HostAction::kQuit:
                std::fprintf(stdout, "host: calling Quit\n");
                std::fflush(stdout);
                quit();
                break;
            case HostAction::kScreenshot:
            {
                char path[1024];
                screenshot(path, (int)sizeof(path));
                std::fprintf(stdout, "host: screenshot %s\n", path);
                std::fflush(stdout);
                break;
            }
            case HostAction::kMessage:
                sendMessage(action.objectName.c_str(), action.methodName.c_str(), action.text.c_str());
                break;
            case HostAction::kHubKey:
                std::fprintf(stdout, "host: hub key %s\n",
                             injectKey != nullptr && injectKey(kHubKey) ? "pressed" : "not delivered");
                std::fflush(stdout);
                break;
            case HostAction::kKey:
                std::fprintf(stdout, "host: key %d %s\n", action.keySymbol,
                             injectKey != nullptr && injectKey(action.keySymbol) ? "pressed" : "not delivered");
                std::fflush(stdout);
                break;
            case HostAction::kHoldKey:
            {
                const bool down = injectKeyEvent != nullptr && injectKeyEvent(action.keySymbol, 1);
                std::fprintf(stdout, "host: key %d %s\n", action.keySymbol, down ? "held" : "not delivered");
                std::fflush(stdout);
                SleepSeconds(action.holdSeconds);
                const bool up = injectKeyEvent != nullptr && injectKeyEvent(action.keySymbol, 0);
                std::fprintf(stdout, "host: key %d %s\n", action.keySymbol, up ? "released" : "not delivered");
                std::fflush(stdout);
                break;
            }
            case HostAction::kCentreMouse:
            {
                // The recentring event the player's TV input takes from SDL's queue.
                SDL_Event event;
                std::memset(&event, 0, sizeof(event));
                event.type = SDL_USEREVENT;
                event.user.code = 0;
                const bool pushed = pushEvent != nullptr && pushEvent(&event) == 0;
                std::fprintf(stdout, "host: mouse %s\n", pushed ? "centred" : "not delivered");
                std::fflush(stdout);
                break;
            }
            }
        }).detach();
    }

    const int result = gameMain(positional[0], positional[1]);
    std::fprintf(stdout, "host: Game_Main returned %d\n", result);
    std::fflush(stdout);
    // The library stays loaded until the process ends, as on the TV: the C++ runtime linked into it
    // keeps process-lifetime buffers that unloading would orphan. _exit leaves detached host
    // threads alone.
    _exit(result & 0xFF);
}
