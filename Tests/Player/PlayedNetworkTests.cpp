// The demo's legacy network layer played as the TV plays the demo: globalgamemanagers' NetworkManager
// (log level 1) runs the server DemoNet starts on a free loopback port, and the player's shut-down
// leaves nothing of it.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <regex>
#include <string>

#include "Tests/Support/PlayedGame.h"

namespace
{
// A UDP port of 127.0.0.1 that was free a moment ago.
int FreeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    const bool bound = fd >= 0 && bind(fd, (sockaddr*)&address, sizeof(address)) == 0 &&
                       getsockname(fd, (sockaddr*)&address, &length) == 0;
    if (fd >= 0)
        close(fd);
    return bound ? ntohs(address.sin_port) : 0;
}

std::string HostCommand(const std::string& app, const std::string& storage, const std::string& role, int port,
                        unsigned master, unsigned tester = 0, unsigned facilitator = 0)
{
    return "env OSTRA_TEST_NET_ROLE=" + role + " OSTRA_TEST_NET_PORT=" + std::to_string(port) +
           " OSTRA_TEST_NET_MASTER_PORT=" + std::to_string(master) +
           " OSTRA_TEST_NET_FACILITATOR_PORT=" + std::to_string(facilitator) +
           " OSTRA_TEST_NET_TESTER_PORT=" + std::to_string(tester) + " " +
           TestSupport::PlayedGameEnvironment(OSTRA_HOST_LOADER) + "'" + OSTRA_HOST_LOADER + "' --headless " +
           TestSupport::kHangGuard + " '" + app + "' '" + storage + "' 2>&1";
}
} // namespace

TEST(PlayedNetwork, TheDemoStartsAServerAndReportsItsPort)
{
    char folder[] = "/tmp/ostra-demo-network-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string app = std::string(folder) + "/app";
    const std::string storage = std::string(folder) + "/storage";
    ASSERT_TRUE(TestSupport::WriteDemoFolder(OSTRA_DEMO_DATA_TOOL, OSTRA_ENGINE_DLL, app));
    ASSERT_EQ(0, system(("cp '" + std::string(OSTRA_ENGINE_DLL) + "' '" + app + "/resources/Data/Managed/' && mkdir -p '" +
                         storage + "'")
                            .c_str()));
    TestSupport::PlayedGame run;
    TestSupport::RunHost(OSTRA_HOST_LOADER, app, storage, std::string("--quit-after-frames 10 ") + TestSupport::kHangGuard,
                         run);
    EXPECT_EQ(0, run.exitCode) << run.output;
    for (const char* line : {"Running as server. Player ID is 0.\n", "Memory leak report: no allocation left\n"})
        EXPECT_EQ(1u, TestSupport::CountOccurrences(run.output, line)) << line << "\n" << run.output;
    std::smatch port;
    ASSERT_TRUE(std::regex_search(run.output, port, std::regex("DemoNet: server up on port ([0-9]+), 0 connections\n")))
        << run.output;
    EXPECT_GT(std::stoi(port[1].str()), 0);
    EXPECT_LT(std::stoi(port[1].str()), 65536);
    EXPECT_EQ(std::string::npos, run.output.find("Could not produce class with ID 149.")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Could not produce class with ID 155.")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("DemoNet: the server did not start")) << run.output;
    EXPECT_EQ(0, system(("rm -rf '" + std::string(folder) + "'").c_str()));
}

// One game played by two hosts beside our loopback servers: a server that publishes itself on the
// master server and joins the NAT facilitator, and a client that finds it there, connects to it by its
// GUID through the facilitator, learns its player ID, sees the state
// of the demo's two scene views arrive (a script's own and a transform the server moves) and leaves;
// the server sees the player come and go. A script's serializer destroys its own view's object, on the
// server while writing and on the client while reading: both hosts go on. Both quit by their scripts.
TEST(PlayedNetwork, AClientHostConnectsToAServerHost)
{
    char folder[] = "/tmp/ostra-played-network-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string root = folder;
    const std::string app = root + "/app";
    const std::string managed = app + "/resources/Data/Managed";
    ASSERT_TRUE(TestSupport::WriteDemoFolder(OSTRA_DEMO_DATA_TOOL, OSTRA_ENGINE_DLL, app));
    ASSERT_EQ(0, system(("cp '" + std::string(OSTRA_ENGINE_DLL) + "' '" + managed + "/' && cp '" + OSTRA_PLAYER_GAMES_DIR +
                         "/NetworkGame/Assembly-CSharp.dll' '" + managed + "/User/' && mkdir -p '" + root +
                         "/server' '" + root + "/client'")
                            .c_str()));
    const int port = FreeLoopbackPort();
    ASSERT_NE(0, port);

    // The servers' program serves until its input closes.
    int toServers[2], fromServers[2];
    ASSERT_EQ(0, pipe(toServers));
    ASSERT_EQ(0, pipe(fromServers));
    const pid_t servers = fork();
    ASSERT_GE(servers, 0);
    if (servers == 0)
    {
        dup2(toServers[0], 0);
        dup2(fromServers[1], 1);
        close(toServers[1]);
        close(fromServers[0]);
        execl(OSTRA_NET_SERVERS, OSTRA_NET_SERVERS, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(toServers[0]);
    close(fromServers[1]);
    FILE* serversOut = fdopen(fromServers[0], "r");
    unsigned master = 0, facilitator = 0, tester = 0;
    ASSERT_EQ(3, fscanf(serversOut, "master %u facilitator %u tester %u", &master, &facilitator, &tester));

    FILE* server = popen(HostCommand(app, root + "/server", "server", port, master, 0, facilitator).c_str(), "r");
    ASSERT_NE(nullptr, server);
    std::string serverOutput;
    char line[4096];
    // The client starts once the server listens (or the server's run has ended).
    while (serverOutput.find("Net: registered") == std::string::npos && fgets(line, sizeof(line), server) != nullptr)
        serverOutput += line;
    std::string clientOutput;
    if (FILE* client = popen(HostCommand(app, root + "/client", "client", port, master, tester, facilitator).c_str(), "r"))
    {
        while (fgets(line, sizeof(line), client) != nullptr)
            clientOutput += line;
        EXPECT_EQ(0, pclose(client)) << clientOutput;
    }
    while (fgets(line, sizeof(line), server) != nullptr)
        serverOutput += line;
    EXPECT_EQ(0, pclose(server)) << serverOutput;
    close(toServers[1]);
    int status = -1;
    EXPECT_EQ(servers, waitpid(servers, &status, 0));
    fclose(serversOut);

    const std::string serverLines[] = {
        "Net: InitializeServer 0, NAT True\n",
        "Running as server. Player ID is 0.\n",
        "Connected to facilitator at 127.0.0.1:" + std::to_string(facilitator) + "\n",
        "Successfully accepted NAT punchthrough connection from 127.0.0.1:",
        "Net: OnServerInitialized 0, server True, port " + std::to_string(port) + "\n",
        "Net: registered\n",
        "You may not be connected when initializing security layer.\n",
        "Net: OnPlayerConnected 1 from 127.0.0.1, connections 1\n",
        "Net: view SceneID: 1 Level Prefix: 0, observes True, ReliableDeltaCompressed, group 0\n",
        "Net: Hello hi 7 from 0, stamp True\n",
        "Net: DemoLook Hello hi 7\n",
        // DemoLook, the camera's first script with the method, checks first.
        "Sending RPC 'Hello' failed because the number of supplied parameters doesn't match the rpc declaration. "
        "Expected 2 but got 4 parameters.\n",
        "Sending RPC 'Pair' failed because the number of supplied parameters doesn't match the RPC declaration. "
        "Expected 2 but got 1 parameters.\n",
        "Sending RPC failed because 'Hello' parameter 0 didn't match the RPC declaration. Expected 'String' but got "
        "'Int32'\n",
        "Sending RPC failed because 'Names' parameter 0 (System.String[]) is not supported.\n",
        "Net: Text x 4095\n",
        "Strings sent via RPC calls may not be larger than 4096 UTF8 characters\n",
        "Net: Text y 4095\n",
        "RPC Text is ignored since the group of its network view is disabled.\n",
        "Net: made AllocatedID: 1 and AllocatedID: 2\n",
        "Net: no prefab, NullReferenceException\n",
        "Net: Thanks bye from 1\n",
        "Net: OnPlayerDisconnected 1\n",
        "Memory leak report: no allocation left\n",
        // A script's serializer destroyed its view's object while writing: the send stops there.
        "Net: gone while writing, script destroyed True\n",
        "Net: after writing, object found False, view found False\n",
    };
    for (const std::string& text : serverLines)
        EXPECT_EQ(1u, TestSupport::CountOccurrences(serverOutput, text)) << text << "\n" << serverOutput;
    const std::string clientLines[] = {
        "Net: host list 1, first 'Played game' port " + std::to_string(port) + ", players 1/5, comment 'by two hosts'\n",
        "Net: proxy 127.0.0.1:10747 'relay', used False, facilitator 127.0.0.1:True\n",
        "Net: Connect 0, NAT True\n",
        "Sent connect request to facilitator at 127.0.0.1:" + std::to_string(facilitator) + "\n",
        "Doing NAT punch through to ",
        "Successfully performed NAT punchthrough to 127.0.0.1:" + std::to_string(port) + "\n",
        "Net: OnConnectedToServer as 1, client True, server 0\n",
        "Net: external 127.0.0.1, own port True, average ping True\n",
        "Net: Hello hi 7 from 0, stamp True\n",
        "Net: DemoLook Hello hi 7\n",
        "Net: made here Demo Net Prefab (Clone) AllocatedID: 1 at 6, Demo Net Prefab Part AllocatedID: 2\n",
        "Net: Welcome 1 from 0 for SceneID: 1 Level Prefix: 0, found True\n",
        "Net: kept stream refused: CHECK_PTR\n",
        "Net: root first at 0.5 1 2\n",
        "Net: root then at 1.25 2.5 -3.75\n",
        "Net: state 7 'seven' mark 0241 from 0 for SceneID: 1 Level Prefix: 0\n",
        "Net: OnDisconnectedFromServer 19\n",
        "Memory leak report: no allocation left\n",
        "Net: tester at 127.0.0.1:" + std::to_string(tester) + ", Undetermined\n",
        // The client's peer is bound to the address the tester sees: no NAT; the result is kept.
        "Net: connection test PublicAddressReachable, again PublicAddressReachable\n",
        "Net: message view is ours True, none for none True\n",
        // And one that did so while reading the server's state.
        "Net: gone while reading 11, script destroyed True\n",
        "Net: after reading, object found False, view found False\n",
    };
    for (const std::string& text : clientLines)
        EXPECT_EQ(1u, TestSupport::CountOccurrences(clientOutput, text)) << text << "\n" << clientOutput;
    for (const char* text : {"Net: Pair ran", "Net: Names ran", "Net: Text z"})
        EXPECT_EQ(std::string::npos, serverOutput.find(text)) << text << "\n" << serverOutput;
    // The writer that went while writing sent nothing: no state reaches the client for a view it never had.
    EXPECT_EQ(std::string::npos, clientOutput.find("but the NetworkView doesn't exist")) << clientOutput;
    // The buffered call reaches the new player before the one the server sends it when it arrives.
    EXPECT_LT(clientOutput.find("Net: Hello "), clientOutput.find("Net: Welcome ")) << clientOutput;
    EXPECT_EQ(0, system(("rm -rf '" + root + "'").c_str()));
}
