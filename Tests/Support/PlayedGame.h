#pragma once
// Games with scripts of their own, played as the TV plays them: the demo data tool writes the demo's
// folder, the named game assembly replaces the demo's, and the host loader enters Game_Main on it
// with the given options. The process ends with Game_Main's result.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <string>

namespace TestSupport
{
// Played games act on frames (the host's "--...-after-frames" options, or the game's own script);
// this quit in seconds only ends a game that hangs, long after any frame-timed action.
const char* const kHangGuard = "--quit-after 300";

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

// Runs the host loader headless on an application folder with its storage folder and the host's
// options (e.g. "--quit-after-frames 40"); the run's output and Game_Main's result go into `run`.
inline void RunHost(const char* hostLoader, const std::string& app, const std::string& storage, const std::string& options,
                    PlayedGame& run)
{
    const std::string command = "env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + std::string(hostLoader) +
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
    const std::string prepare = "'" + std::string(tools.demoDataTool) + "' '" + app + "' > /dev/null && cp '" +
                                tools.engineAssembly + "' '" + managed + "/' && cp '" + assembly + "' '" + managed +
                                "/User/' && mkdir -p '" + run.storage + "'";
    if (system(prepare.c_str()) != 0)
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
} // namespace TestSupport
