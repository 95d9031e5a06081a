// A game that talks to itself through the transport library (Tests/Player/Games/ONetGame.cs), played
// through Game_Main: two hosts on loopback connect, a message crosses, the library shuts down, and
// the player's shut-down leaves nothing behind.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <string>
#include <thread>

#include "Tests/Support/EmulatedRun.h"
#include "Tests/Support/ONetTestRelay.h"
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
        {"ONet: before Init, started False: Before using the library you should call Init() and do not forget to call "
         "Shutdown() afterwards\n",
         1},
        {"ONet: before Init a packet size", 0},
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

// The same library through a relay server the test runs (Tests/Player/Games/ONetRelayGame.cs): the
// server host registers, the client reaches it through the relay, a message crosses and the server
// leaves the relay again. The game also reaches the internal native configuration record: a channel
// past its count and a call after Dispose raise their exceptions.
TEST(PlayedONet, TwoHostsTalkThroughARelayServer)
{
    TestSupport::ONetTestRelay relay;
    std::atomic<bool> stop(false);
    std::thread serving([&] { relay.Serve(stop); });
    setenv("OSTRA_TEST_ONET_RELAY_PORT", std::to_string(relay.socket.port).c_str(), 1);
    const TestSupport::PlayedGameTools tools = {OSTRA_DEMO_DATA_TOOL, OSTRA_HOST_LOADER, OSTRA_ENGINE_DLL};
    const TestSupport::PlayedGame run = TestSupport::PlayGame(
        tools, std::string(OSTRA_PLAYER_GAMES_DIR) + "/ONetRelayGame/Assembly-CSharp.dll",
        std::string("--quit-after-frames 4000 ") + TestSupport::kHangGuard);
    unsetenv("OSTRA_TEST_ONET_RELAY_PORT");
    stop = true;
    serving.join();
    TestSupport::RemovePlayedGame(run);

    EXPECT_EQ(0, run.exitCode) << run.output;
    const char* const lines[] = {
        "ONetRelay: channel 0 is Reliable\n",
        "ONetRelay: disposed False: IndexOutOfRangeException requested channel greater than channel size\n",
        "ONetRelay: disposed True: NullReferenceException GetRef\n",
        "ONetRelay: registering, error Ok\n",
        "ONetRelay: registered; peer connection 1, error Ok\n",
        "ONetRelay: sent True with error Ok\n",
        "ONetRelay: 'through the relay' arrived on channel 0\n",
        "ONetRelay: from 127.0.0.1, network 20817, node 256, relay port True\n",
        "ONetRelay: leaving the relay, error Ok\n",
        "ONetRelay: the server left the relay\n",
        "ONetRelay: shut down\n",
    };
    for (const char* line : lines)
        EXPECT_EQ(1u, TestSupport::CountOccurrences(run.output, line)) << line << "\n" << run.output;
    EXPECT_EQ(0u, TestSupport::CountOccurrences(run.output, "ONetRelay: gave up")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;
    // Both hosts' traffic went through the relay behind their nodes: the client's connection is node 256.
    EXPECT_FALSE(relay.routed.empty());
    for (const std::vector<uint8_t>& d : relay.routed)
    {
        const int source = d[0] * 256 + d[1], target = d[2] * 256 + d[3];
        EXPECT_TRUE((source == 256 && target == 9) || (source == 9 && target == 256)) << source << " " << target;
    }
    // (Once the server has left, what its connection still sends has no node to go from.)
    EXPECT_EQ(1, relay.leaves);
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
