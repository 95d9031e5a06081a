// Stand-in for the TV's host application: opens the player library, enters it through
// Game_Main(appPath, storagePath) and exits with its result. Options let host threads call the
// other entry points while the game runs, as the TV's host does. Each action comes either after S
// seconds from the start, or (the "-frames" forms) once the game has played N frames, counted from
// the first scene's first frame: a test or demo that acts on frames sees the same game on a fast
// machine and on a loaded one, where the seconds forms only serve as guards against a hang.
//   --quit-after S / --quit-after-frames N                    Quit()
//   --screenshot-after S / --screenshot-after-frames N        GetScreenshotFilePath(); prints the path
//   --message-after[-frames] S|N OBJ METHOD TEXT              OstraSendMessage(OBJ, METHOD, TEXT)
//   --hub-key-after[-frames] S|N                              the TV service posts the hub key
//   --key-after[-frames] S|N SYMBOL                           the TV service posts a remote key press (SDL key symbol)
//   --hold-key-after[-frames] S|N SYMBOL D                    the key's press, and its release D seconds (frames) later
//   --centre-mouse-after[-frames] S|N                         the pointer moves to the middle of the screen
//   --click-after[-frames] S|N X Y                            the pointer moves to (X, Y) (pixels, y from the top),
//                                                             button 0 goes down there, and up 0.1 s (6 frames) later
//   --focus-loss-after[-frames] S|N D                         the window loses its focus, and regains it D seconds
//                                                             after the player took the loss
//   --headless                  SDL's dummy video and audio drivers (unless already chosen)
//   --player PATH               the player library (default: the one built beside this host)
#include <SDL/SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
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
        kCentreMouse,
        kClick,
        kFocusLoss
    };
    Kind kind;
    // When it comes: seconds from the start, or played frames when inFrames; the hold likewise.
    double when = 0.0;
    bool inFrames = false;
    double holdFor = 0.0;
    std::string objectName, methodName, text;
    int keySymbol = 0;
    int x = 0, y = 0;
};

// A click's release: 0.1 s after its press, or 6 frames (0.1 s at 60 a second) counted in frames;
// the two always land in different frames when counted in frames.
const double kClickSeconds = 0.1;
const uint32_t kClickFrames = 6;

// Parses a pixel coordinate: a whole number, not negative.
bool ParseCoordinate(const char* text, int& value)
{
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < 0 || parsed > 65535)
        return false;
    value = (int)parsed;
    return true;
}

void Usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s [--headless] [--player PATH] [--quit-after S] [--screenshot-after S]\n"
                 "          [--message-after S OBJECT METHOD TEXT] [--hub-key-after S] [--key-after S SYMBOL]\n"
                 "          [--hold-key-after S SYMBOL D] [--centre-mouse-after S] [--click-after S X Y] [--focus-loss-after S D]\n"
                 "          (each also as --...-after-frames N, counted in played frames)\n"
                 "          <application folder> "
                 "<storage folder>\n",
                 program);
}

// The frames the game has played, as the player reports them through a pipe whose write end it
// is told of in OSTRA_HOST_FRAME_FD; host threads wait here for theirs.
class PlayedFrames
{
public:
    bool Start()
    {
        int ends[2];
        if (pipe(ends) != 0)
            return false;
        // The player must never block on a host that reads late.
        fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
        fcntl(ends[0], F_SETFD, FD_CLOEXEC);
        fcntl(ends[1], F_SETFD, FD_CLOEXEC);
        setenv("OSTRA_HOST_FRAME_FD", std::to_string(ends[1]).c_str(), 1);
        const int readEnd = ends[0];
        std::thread([this, readEnd]() {
            uint32_t frame;
            while (read(readEnd, &frame, sizeof(frame)) == (ssize_t)sizeof(frame))
            {
                std::lock_guard<std::mutex> lock(m_Lock);
                if (frame > m_Frames)
                    m_Frames = frame;
                m_Changed.notify_all();
            }
        }).detach();
        return true;
    }

    // Returns the frame reached, at least `frames`.
    uint32_t WaitFor(uint32_t frames)
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Changed.wait(lock, [&]() { return m_Frames >= frames; });
        return m_Frames;
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    uint32_t m_Frames = 0;
};

PlayedFrames gPlayedFrames;

// Parses an option's "S" or "N": a number of seconds, or a whole number of frames.
bool ParseWhen(const char* text, bool inFrames, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    if (end == text || *end != '\0' || value < 0.0)
        return false;
    return !inFrames || value == (double)(uint32_t)value;
}

void SleepSeconds(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

#if defined(OSTRA_SANITIZER_BUILD)
// Instrumented start-up and frames run several times slower: actions timed in seconds (guards
// against a hang, mostly) keep their order but wait longer.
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
        // "--x-after-frames" is "--x-after" counted in played frames.
        const std::string frameSuffix = "-frames";
        const bool inFrames = arg.size() > frameSuffix.size() &&
                              arg.compare(arg.size() - frameSuffix.size(), frameSuffix.size(), frameSuffix) == 0;
        const std::string name = inFrames ? arg.substr(0, arg.size() - frameSuffix.size()) : arg;
        struct ActionOption
        {
            const char* name;
            HostAction::Kind kind;
            int extraValues;
        };
        static const ActionOption kActionOptions[] = {
            {"--quit-after", HostAction::kQuit, 0},           {"--screenshot-after", HostAction::kScreenshot, 0},
            {"--hub-key-after", HostAction::kHubKey, 0},      {"--centre-mouse-after", HostAction::kCentreMouse, 0},
            {"--key-after", HostAction::kKey, 1},             {"--hold-key-after", HostAction::kHoldKey, 2},
            {"--message-after", HostAction::kMessage, 3},     {"--click-after", HostAction::kClick, 2},
            {"--focus-loss-after", HostAction::kFocusLoss, 1},
        };
        const ActionOption* option = nullptr;
        for (const ActionOption& candidate : kActionOptions)
            if (name == candidate.name)
                option = &candidate;
        if (arg == "--headless")
            headless = true;
        else if (arg == "--player" && hasValue)
            libraryPath = argv[++i];
        else if (option != nullptr && i + 1 + option->extraValues < argc)
        {
            HostAction action;
            action.kind = option->kind;
            action.inFrames = inFrames;
            if (!ParseWhen(argv[++i], inFrames, action.when))
            {
                Usage(argv[0]);
                return 2;
            }
            if (option->kind == HostAction::kKey || option->kind == HostAction::kHoldKey)
                action.keySymbol = std::atoi(argv[++i]);
            if (option->kind == HostAction::kHoldKey && !ParseWhen(argv[++i], inFrames, action.holdFor))
            {
                Usage(argv[0]);
                return 2;
            }
            // A paused player plays no frames: the focus comes back seconds after the player took its loss.
            if (option->kind == HostAction::kFocusLoss && !ParseWhen(argv[++i], false, action.holdFor))
            {
                Usage(argv[0]);
                return 2;
            }
            if (option->kind == HostAction::kClick &&
                (!ParseCoordinate(argv[i + 1], action.x) || !ParseCoordinate(argv[i + 2], action.y)))
            {
                Usage(argv[0]);
                return 2;
            }
            if (option->kind == HostAction::kClick)
                i += 2;
            if (option->kind == HostAction::kMessage)
            {
                action.objectName = argv[++i];
                action.methodName = argv[++i];
                action.text = argv[++i];
            }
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
    typedef int (*PeepEventsFunction)(SDL_Event* events, int count, SDL_eventaction action, Uint32 mask);
    PeepEventsFunction peepEvents = reinterpret_cast<PeepEventsFunction>(dlsym(library, "SDL_PeepEvents"));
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

    bool countsFrames = false;
    for (const HostAction& action : actions)
        countsFrames = countsFrames || action.inFrames;
    if (countsFrames && !gPlayedFrames.Start())
    {
        std::fprintf(stderr, "host: cannot make the frame pipe\n");
        return 2;
    }

    // Each action runs on a host thread of its own; they are detached, since a thread still
    // waiting when the game ends (a screenshot nobody takes, a frame never played) must not hold
    // the host.
    for (const HostAction& action : actions)
    {
        std::thread([=]() {
            if (action.inFrames)
                gPlayedFrames.WaitFor((uint32_t)action.when);
            else
                SleepSeconds(action.when * kActionTimeScale);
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
                if (action.inFrames)
                    gPlayedFrames.WaitFor((uint32_t)(action.when + action.holdFor));
                else
                    SleepSeconds(action.holdFor);
                const bool up = injectKeyEvent != nullptr && injectKeyEvent(action.keySymbol, 0);
                std::fprintf(stdout, "host: key %d %s\n", action.keySymbol, up ? "released" : "not delivered");
                std::fflush(stdout);
                break;
            }
            case HostAction::kFocusLoss:
            {
                SDL_Event event;
                std::memset(&event, 0, sizeof(event));
                event.type = SDL_ACTIVEEVENT;
                event.active.state = SDL_APPINPUTFOCUS | SDL_APPACTIVE;
                event.active.gain = 0;
                const bool lost = pushEvent != nullptr && pushEvent(&event) == 0;
                std::fprintf(stdout, "host: focus %s\n", lost ? "lost" : "not delivered");
                std::fflush(stdout);
                // The pause is timed from when the player took the loss, so a slow frame never
                // finds the loss and the regain in one poll and skips the pause.
                SDL_Event queued;
                while (lost && peepEvents != nullptr && peepEvents(&queued, 1, SDL_PEEKEVENT, SDL_ACTIVEEVENTMASK) > 0)
                    SleepSeconds(0.001);
                SleepSeconds(action.holdFor);
                event.active.gain = 1;
                const bool back = pushEvent != nullptr && pushEvent(&event) == 0;
                std::fprintf(stdout, "host: focus %s\n", back ? "regained" : "not delivered");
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
            case HostAction::kClick:
            {
                // The pointer's move and the press come in one batch: the press happens where it moved.
                SDL_Event motion;
                std::memset(&motion, 0, sizeof(motion));
                motion.type = SDL_MOUSEMOTION;
                motion.motion.x = (Uint16)action.x;
                motion.motion.y = (Uint16)action.y;
                SDL_Event button;
                std::memset(&button, 0, sizeof(button));
                button.type = SDL_MOUSEBUTTONDOWN;
                button.button.button = SDL_BUTTON_LEFT;
                button.button.state = SDL_PRESSED;
                button.button.x = (Uint16)action.x;
                button.button.y = (Uint16)action.y;
                const bool down = pushEvent != nullptr && pushEvent(&motion) == 0 && pushEvent(&button) == 0;
                std::fprintf(stdout, "host: click at (%d, %d) %s\n", action.x, action.y, down ? "pressed" : "not delivered");
                std::fflush(stdout);
                if (action.inFrames)
                    gPlayedFrames.WaitFor((uint32_t)action.when + kClickFrames);
                else
                    SleepSeconds(kClickSeconds);
                button.type = SDL_MOUSEBUTTONUP;
                button.button.state = SDL_RELEASED;
                const bool up = pushEvent != nullptr && pushEvent(&button) == 0;
                std::fprintf(stdout, "host: click at (%d, %d) %s\n", action.x, action.y, up ? "released" : "not delivered");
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
