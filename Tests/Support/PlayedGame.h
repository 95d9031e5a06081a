#pragma once
// Games with scripts of their own, played as the TV plays them: the demo data tool writes the demo's
// folder, the named game assembly replaces the demo's, and the host loader enters Game_Main on it
// with the given options. The process ends with Game_Main's result.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace TestSupport
{
// Played games act on frames (the host's "--...-after-frames" options, or the game's own script);
// this quit in seconds only ends a game that hangs, long after any frame-timed action. Under an
// emulator a frame can take seconds and a whole game more than five minutes: the guard waits longer
// there (still within the case's limit).
#if OSTRA_TESTS_EMULATED
const char* const kHangGuard = "--quit-after 1800";
#else
const char* const kHangGuard = "--quit-after 300";
#endif

struct PlayedGame
{
    int exitCode = -1000;
    std::string output;
    // The application and storage folders of the run; removed by RemovePlayedGame.
    std::string root;
    std::string storage;
};

struct PlayedGameTools
{
    const char* demoDataTool;
    const char* hostLoader;
    const char* engineAssembly;
};

// The environment of a played game's host: no window, no sound card, and Mesa's shader cache in a
// folder beside the host loader. The cache holds the driver's compiled code for the shaders the
// games share: under the sanitizers compiling them again took half of every game's run. Only the
// host processes get it: they end by terminating the display, which lets the cache's writer finish,
// whereas a suite's own process may exit with that writer still running.
inline std::string PlayedGameEnvironment(const char* hostLoader)
{
    const std::string host(hostLoader);
    const std::string cache = host.substr(0, host.rfind('/') + 1) + "played-game-shader-cache";
    // Network peers the games start listen on loopback only.
    return "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=false MESA_SHADER_CACHE_DIR='" + cache +
           "' OSTRA_NET_BIND_ADDRESS=127.0.0.1 ";
}

// Runs the host loader headless on an application folder with its storage folder and the host's
// options (e.g. "--quit-after-frames 40"); the run's output and Game_Main's result go into `run`.
inline void RunHost(const char* hostLoader, const std::string& app, const std::string& storage, const std::string& options,
                    PlayedGame& run)
{
    const std::string command = "env " + PlayedGameEnvironment(hostLoader) + "'" + std::string(hostLoader) +
                                "' --headless " + options + " '" + app + "' '" + storage + "' 2>&1";
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char line[4096];
        while (fgets(line, sizeof(line), pipe) != nullptr)
            run.output += line;
        const int status = pclose(pipe);
        if (WIFEXITED(status))
            run.exitCode = WEXITSTATUS(status);
    }
}

// The files a written demo folder depends on: the tool, the demo's game assembly it copies (built
// beside it) and the engine assembly; "" when one is missing.
inline std::string DemoFolderStamp(const std::string& demoDataTool, const std::string& engineAssembly)
{
    const size_t slash = demoDataTool.rfind('/');
    const std::string toolFolder = slash == std::string::npos ? std::string(".") : demoDataTool.substr(0, slash);
    const std::string inputs[] = {demoDataTool, toolFolder + "/Managed/User/Assembly-CSharp.dll", engineAssembly};
    std::string stamp;
    for (const std::string& input : inputs)
    {
        struct stat status;
        if (stat(input.c_str(), &status) != 0)
            return "";
        char part[64];
        snprintf(part, sizeof(part), "%llx.%lx.%llx-", (unsigned long long)status.st_mtim.tv_sec,
                 (unsigned long)status.st_mtim.tv_nsec, (unsigned long long)status.st_size);
        stamp += part;
    }
    return stamp;
}

// The settings of the environment the tool reads, as part of a folder name; false when a value is
// more than letters and digits (that folder is then written for its run alone).
inline bool AppendDemoSetting(const char* name, std::string& key)
{
    const char* value = getenv(name);
    key += value != nullptr ? "s" : "u";
    for (const char* c = value; c != nullptr && *c != '\0'; ++c)
    {
        if (!((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z')))
            return false;
        key += *c;
    }
    key += "-";
    return true;
}

// Writing the demo's folder takes seconds (several times that under the sanitizers) and gives the
// same folder for the same tool and settings: it is written once into a folder beside the tool,
// which every later game of that build copies. A folder appears under its final name whole (it is
// renamed into place), so games running at the same time never copy one half written. Folders of
// an earlier build of the tool are removed when the new one is written.
inline bool WriteDemoFolder(const char* demoDataTool, const char* engineAssembly, const std::string& app)
{
    const std::string direct = "'" + std::string(demoDataTool) + "' '" + app + "' > /dev/null";
    const std::string stamp = DemoFolderStamp(demoDataTool, engineAssembly);
    std::string key = stamp;
    if (stamp.empty() || !AppendDemoSetting("OSTRA_DEMO_MT_RENDERING", key) || !AppendDemoSetting("OSTRA_DEMO_SHADOWS", key) ||
        !AppendDemoSetting("OSTRA_DEMO_PARTICLE_GRAVITY", key) || !AppendDemoSetting("OSTRA_DEMO_VR_DEVICES", key) ||
        !AppendDemoSetting("OSTRA_DEMO_VR_PLUGIN", key) || !AppendDemoSetting("OSTRA_DEMO_VR_SPLASH_IMAGE", key))
        return system(direct.c_str()) == 0;
    const std::string tool(demoDataTool);
    const std::string store = tool.substr(0, tool.rfind('/') + 1) + "written-demo-folders";
    const std::string written = store + "/" + key;
    struct stat status;
    if (stat(written.c_str(), &status) != 0)
    {
        mkdir(store.c_str(), 0755);
        std::string fresh = store + "/writing-XXXXXX";
        if (mkdtemp(&fresh[0]) == nullptr)
            return system(direct.c_str()) == 0;
        const bool made = system(("'" + tool + "' '" + fresh + "/app' > /dev/null").c_str()) == 0;
        // Another game may have put the same folder in place first; either is whole.
        if (!made || rename(fresh.c_str(), written.c_str()) != 0)
        {
            if (system(("rm -rf '" + fresh + "'").c_str()) != 0 || !made)
                return false;
        }
        if (DIR* folder = opendir(store.c_str()))
        {
            while (const dirent* entry = readdir(folder))
            {
                const std::string name = entry->d_name;
                if (name != "." && name != ".." && name.compare(0, 8, "writing-") != 0 &&
                    name.compare(0, stamp.size(), stamp) != 0 &&
                    system(("rm -rf '" + store + "/" + name + "'").c_str()) != 0)
                    break; // left for the next build's games to remove
            }
            closedir(folder);
        }
    }
    return system(("cp -R '" + written + "/app' '" + app + "'").c_str()) == 0;
}

// `assembly` is the game's Assembly-CSharp.dll.
inline PlayedGame PlayGame(const PlayedGameTools& tools, const std::string& assembly, const std::string& options)
{
    PlayedGame run;
    char folder[] = "/tmp/ostra-played-game-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return run;
    run.root = folder;
    const std::string app = run.root + "/app";
    run.storage = run.root + "/storage";
    const std::string managed = app + "/resources/Data/Managed";
    const std::string prepare = "cp '" + std::string(tools.engineAssembly) + "' '" + managed + "/' && cp '" + assembly +
                                "' '" + managed + "/User/' && mkdir -p '" + run.storage + "'";
    if (!WriteDemoFolder(tools.demoDataTool, tools.engineAssembly, app) || system(prepare.c_str()) != 0)
    {
        run.output = "could not write the game folder";
        return run;
    }
    RunHost(tools.hostLoader, app, run.storage, options, run);
    return run;
}

inline void RemovePlayedGame(const PlayedGame& run)
{
    if (!run.root.empty())
    {
        EXPECT_EQ(0, system(("rm -rf '" + run.root + "'").c_str()));
    }
}

inline size_t CountOccurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// A log line and how many times a played game prints it (0: never).
struct ExpectedLine
{
    const char* text;
    size_t count;
};

// Each line's count in a played game's output; a miss names the line and shows the whole output.
template<size_t N>
void ExpectLineCounts(const std::string& output, const ExpectedLine (&lines)[N])
{
    for (const ExpectedLine& line : lines)
        EXPECT_EQ(line.count, CountOccurrences(output, line.text)) << line.text << "\n" << output;
}
} // namespace TestSupport
