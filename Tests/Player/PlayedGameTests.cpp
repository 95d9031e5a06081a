// Games with scripts of their own, played as the TV plays them: the host loader enters Game_Main
// on the demo's data folder whose game assembly is replaced by one compiled from Tests/Player/Games
// (its DemoMover takes the level's script slot), and the process ends with Game_Main's result.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <string>

namespace
{
struct PlayedGame
{
    int exitCode = -1000;
    std::string output;
};

// Writes the demo's folder, puts the named game's assembly in place of the demo's, and plays it
// until the host quits after `seconds`.
PlayedGame PlayGame(const char* game, int seconds)
{
    PlayedGame run;
    char folder[] = "/tmp/ostra-played-game-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return run;
    const std::string root = folder;
    const std::string app = root + "/app";
    const std::string storage = root + "/storage";
    const std::string managed = app + "/resources/Data/Managed";
    const std::string prepare = "'" + std::string(OSTRA_DEMO_DATA_TOOL) + "' '" + app + "' > /dev/null && cp '" +
                                OSTRA_ENGINE_DLL + "' '" + managed + "/' && cp '" + OSTRA_PLAYER_GAMES_DIR + "/" +
                                game + "/Assembly-CSharp.dll' '" + managed + "/User/' && mkdir -p '" + storage + "'";
    if (system(prepare.c_str()) != 0)
    {
        run.output = "could not write the game folder";
        return run;
    }
    const std::string command = "env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + std::string(OSTRA_HOST_LOADER) +
                                "' --headless --quit-after " + std::to_string(seconds) + " '" + app + "' '" + storage +
                                "' 2>&1";
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char line[4096];
        while (fgets(line, sizeof(line), pipe) != nullptr)
            run.output += line;
        const int status = pclose(pipe);
        if (WIFEXITED(status))
            run.exitCode = WEXITSTATUS(status);
    }
    EXPECT_EQ(0, system(("rm -rf '" + root + "'").c_str()));
    return run;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}
} // namespace

// Coroutines (finished, waiting, stopped), invocations, messages with the wrong parameter count,
// refused components, a throwing Awake and Destroy: every record the scripting runtime keeps for
// them, and every script asset made for a class added at run time, is gone after the shut-down.
TEST(PlayedGame, AScriptWorkoutEndsWithNothingOfTheEngineLeft)
{
    const PlayedGame run = PlayGame("ScriptWorkoutGame", 7);
    EXPECT_EQ(0, run.exitCode) << run.output;
    struct Line
    {
        const char* text;
        size_t count;
    };
    const Line lines[] = {
        {"Workout: started\n", 1},
        {"Workout: coroutine to stop running\n", 1},
        {"Workout: StopCoroutine threw", 0},
        // Once on its own and once inside the nested coroutine.
        {"Workout: a coroutine finished\n", 2},
        {"Workout: invoked later\n", 1},
        {"Workout: 30 frames, doomed object gone\n", 1},
        // SendMessage and BroadcastMessage each.
        {"Calling function TakesTwo with 1 parameter but the function requires 2.", 2},
        {"Calling function TakesOne with no parameters but the function requires 1.", 1},
        {"Can't add component 'Transform' to Demo Root because such a component is already added", 1},
        {"AddComponent asking for \"NotAComponent\" which is not a Ostra engine type.", 1},
        {"InvalidOperationException: Workout: thrown in Awake", 1},
        {"host: calling Quit", 1},
    };
    for (const Line& line : lines)
        EXPECT_EQ(line.count, Count(run.output, line.text)) << line.text << "\n" << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Recursive Serialization")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("bytes left in")) << run.output;
}
