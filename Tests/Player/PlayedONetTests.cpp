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
        {"ONet: relay registration error Ok, relay event Nothing\n", 1},
        {"ONet: second relay registration error NoResources\n", 1},
        {"Network host has been already existed state={4}", 1},
        {"ONet: relay leave before the relay answered: WrongOperation\n", 1},
        {"ONet: refused: PacketSize is too small\n", 1},
        {"Packet size {27} is too small, min MTU {28}", 1},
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

// The demo's DemoONet does the same on 127.0.0.1 beside the rest of the demo; its message crosses within
// a few frames, far inside the 200 the run lasts.
TEST(PlayedONet, TheDemoPassesHelloBetweenItsTwoHosts)
{
    char folder[] = "/tmp/ostra-demo-onet-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string app = std::string(folder) + "/app";
    const std::string storage = std::string(folder) + "/storage";
    ASSERT_TRUE(TestSupport::WriteDemoFolder(OSTRA_DEMO_DATA_TOOL, OSTRA_ENGINE_DLL, app));
    ASSERT_EQ(0, system(("cp '" + std::string(OSTRA_ENGINE_DLL) + "' '" + app + "/resources/Data/Managed/' && mkdir -p '" +
                         storage + "'")
                            .c_str()));
    TestSupport::PlayedGame run;
    TestSupport::RunHost(OSTRA_HOST_LOADER, app, storage, std::string("--quit-after-frames 200 ") + TestSupport::kHangGuard,
                         run);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(1u, TestSupport::CountOccurrences(run.output, "DemoONet: 'hello' arrived on channel 0\n")) << run.output;
    EXPECT_EQ(0u, TestSupport::CountOccurrences(run.output, "DemoONet: no connection")) << run.output;
    EXPECT_EQ(1u, TestSupport::CountOccurrences(run.output, "Memory leak report: no allocation left\n")) << run.output;
    EXPECT_EQ(0, system(("rm -rf '" + std::string(folder) + "'").c_str()));
}
