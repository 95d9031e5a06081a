// A game that talks to itself through the transport library (Tests/Player/Games/ONetGame.cs), played
// through Game_Main: two hosts on loopback connect, a message crosses, the library shuts down, and
// the player's shut-down leaves nothing behind.
#include <gtest/gtest.h>

#include <string>

#include "Tests/Support/EmulatedRun.h"
#include "Tests/Support/PlayedGame.h"

TEST(PlayedONet, TwoHostsConnectAndAMessageCrosses)
{
    const TestSupport::PlayedGameTools tools = {OSTRA_DEMO_DATA_TOOL, OSTRA_HOST_LOADER, OSTRA_ENGINE_DLL};
    const TestSupport::PlayedGame run = TestSupport::PlayGame(
        tools, std::string(OSTRA_PLAYER_GAMES_DIR) + "/ONetGame/Assembly-CSharp.dll",
        std::string("--quit-after-frames 3000 ") + TestSupport::kHangGuard);
    TestSupport::RemovePlayedGame(run);

    EXPECT_EQ(0, run.exitCode) << run.output;
    const struct
    {
        const char* text;
        size_t count;
    } lines[] = {
        {"ONet: hosts 0 and 1, connect error Ok, reliable channel 0, started True\n", 1},
        {"ONet: host 9 answers error WrongHost\n", 1},
        {"ONet: sent True with error Ok\n", 1},
        {"ONet: 'hello' arrived on channel 0\n", 1},
        {"ONet: shut down, started False\n", 1},
        {"ONet: after shutdown: Before using the library you should call Init() and do not forget to call Shutdown() "
         "afterwards\n",
         1},
        {"ONet: gave up", 0},
        {"ONet: unexpected", 0},
        {"host: calling Quit", 0},
    };
    for (const auto& line : lines)
        EXPECT_EQ(line.count, TestSupport::CountOccurrences(run.output, line.text)) << line.text << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;
}
