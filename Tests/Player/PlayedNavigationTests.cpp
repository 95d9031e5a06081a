// The demo's baked navigation played as the TV plays the demo: level0's NavMeshSettings hands
// sharedassets0's "Demo NavMesh" to the navigation manager as the scene loads, and the DemoNavMesh
// script's first frame samples the floor and walks from it into the strip beside it.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "Tests/Support/PlayedGame.h"

TEST(PlayedNavigation, TheDemoScriptSamplesAndWalksTheScenesBakedMesh)
{
    char folder[] = "/tmp/ostra-demo-navigation-XXXXXX";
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
    const char* const lines[] = {
        "DemoNavMesh: SamplePosition True at (-7.00, 0.00, 2.00), distance 0.50\n",
        "DemoNavMesh: path status 0, corners (-7.50, 0.00, 2.80) (-6.00, 0.00, 1.20) (-5.30, 0.00, 0.80)\n",
        "Memory leak report: no allocation left\n",
    };
    for (const char* line : lines)
        EXPECT_EQ(1u, TestSupport::CountOccurrences(run.output, line)) << line << "\n" << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Could not produce class with ID 196.")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Could not produce class with ID 126.")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Could not produce class with ID 238.")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("NavMesh failed")) << run.output;
    EXPECT_EQ(0, system(("rm -rf '" + std::string(folder) + "'").c_str()));
}

// Scripts over the same mesh: their wrong arguments get the engine's messages and exceptions, a failed
// path search keeps the path, and a link the script makes, changes and destroys answers as it should.
TEST(PlayedNavigation, ScriptArgumentsAndLinksOverTheBakedMesh)
{
    const TestSupport::PlayedGameTools tools = {OSTRA_DEMO_DATA_TOOL, OSTRA_HOST_LOADER, OSTRA_ENGINE_DLL};
    const TestSupport::PlayedGame run = TestSupport::PlayGame(
        tools, std::string(OSTRA_PLAYER_GAMES_DIR) + "/NavigationGame/Assembly-CSharp.dll", TestSupport::kHangGuard);
    TestSupport::RemovePlayedGame(run);
    EXPECT_EQ(0, run.exitCode) << run.output;
    struct Line
    {
        const char* text;
        size_t count;
    } lines[] = {
        {"Navigation: area cost 40 0.00, Jump 2 costs 2.00, walkable -1\n", 1},
        {"Index out of bounds", 2},
        {"Navigation: path True, NaN False, no areas False, status 0, corners 3, into one 0, into four 3\n", 1},
        {"Navigation: NaN sample False, ray blocked True at (-7.00, 0.00, 4.00) normal (0.00, 0.00, -1.00)\n", 1},
        {"Navigation: edge True at distance 1.00\n", 1},
        {"Navigation: a null path NullReferenceException\n", 1},
        {"Navigation: triangulation 9 vertices, 15 indices, 5 areas\n", 1},
        {"Navigation: prediction 0.00, iterations 250\n", 1},
        {"Navigation: link area 2, activated True, occupied False, bidirectional True, cost -1.00, ends True True\n", 1},
        {"Navigation: link off True, cost 4.00\n", 1},
        {"Navigation: a destroyed link NullReferenceException\n", 1},
        {"Navigation: quitting\n", 1},
        {"Memory leak report: no allocation left\n", 1},
    };
    for (const Line& line : lines)
        EXPECT_EQ(line.count, TestSupport::CountOccurrences(run.output, line.text)) << line.text << "\n" << run.output;
}

// Agents over the same mesh, played through Game_Main and judged by what the game logs: a walk ends
// at rest within the stopping distance, a head-on pair passes without overlapping, a frozen clock
// moves nobody, an agent off the mesh gets the engine's warnings and errors, broken arguments break
// nothing, an agent scaled (2, 1, 3) keeps others at its radius 0.5 times 3.
TEST(PlayedNavigation, AgentsWalkStopAndPassOverTheBakedMesh)
{
    const TestSupport::PlayedGameTools tools = {OSTRA_DEMO_DATA_TOOL, OSTRA_HOST_LOADER, OSTRA_ENGINE_DLL};
    const TestSupport::PlayedGame run = TestSupport::PlayGame(
        tools, std::string(OSTRA_PLAYER_GAMES_DIR) + "/AgentGame/Assembly-CSharp.dll", TestSupport::kHangGuard);
    TestSupport::RemovePlayedGame(run);
    EXPECT_EQ(0, run.exitCode) << run.output;
    struct Line
    {
        const char* text;
        size_t count;
    } lines[] = {
        {"Agents: walker on NavMesh True, destination set True\n", 1},
        {"Failed to create agent because it is not close enough to the NavMesh", 1},
        {"\"SetDestination\" can only be called on an active agent that has been placed on a NavMesh.", 1},
        {"\"GetRemainingDistance\" can only be called on an active agent that has been placed on a NavMesh.", 1},
        {"\"ResetPath\" can only be called on an active agent that has been placed on a NavMesh.", 1},
        {"Agents: lost on NavMesh False, destination False, remaining Infinity, destination reads Infinity\n", 1},
        {"Area index out of bounds", 1},
        {"Agents: area 31 costs 2.00\n", 1},
        {"Agents: after the storm on NavMesh True, priority 99, avoidance 4\n", 1},
        {"Agents: walker stopped within its stopping distance True\n", 1},
        {"Agents: head-on passed True, overlapped less than 0.05 True\n", 1},
        {"Agents: frozen clock moved nobody True\n", 1},
        {"Agents: the scaled agent keeps its simulated radius 1.5 True\n", 1},
        {"Agents: quitting\n", 1},
        {"Memory leak report: no allocation left\n", 1},
    };
    for (const Line& line : lines)
        EXPECT_EQ(line.count, TestSupport::CountOccurrences(run.output, line.text)) << line.text << "\n" << run.output;
}

// A link the script makes between the floor and the strip's far end: one agent on it at a time, the
// next waiting at speed 0; without auto traverse an agent stays on it until CompleteOffMeshLink.
TEST(PlayedNavigation, AgentsTakeTurnsOnALinkAndWaitToBeCompleted)
{
    const TestSupport::PlayedGameTools tools = {OSTRA_DEMO_DATA_TOOL, OSTRA_HOST_LOADER, OSTRA_ENGINE_DLL};
    const TestSupport::PlayedGame run = TestSupport::PlayGame(
        tools, std::string(OSTRA_PLAYER_GAMES_DIR) + "/AgentLinkGame/Assembly-CSharp.dll", TestSupport::kHangGuard);
    TestSupport::RemovePlayedGame(run);
    EXPECT_EQ(0, run.exitCode) << run.output;
    const char* const lines[] = {
        "AgentLinks: first crossed True, second waited True, never both on it True\n",
        "AgentLinks: held on the link True\n",
        "AgentLinks: completed at the end True True\n",
        "Memory leak report: no allocation left\n",
    };
    for (const char* line : lines)
        EXPECT_EQ(1u, TestSupport::CountOccurrences(run.output, line)) << line << "\n" << run.output;
    EXPECT_EQ(0u, TestSupport::CountOccurrences(run.output, "AgentLinks: ran out of frames")) << run.output;
}

// Carving boxes on the demo's floor: one cuts the mesh at its foot and the floor comes back when it
// leaves; one that carves only when still is avoided while it moves and cuts once at rest. An obstacle
// added beside a collider fits to it.
TEST(PlayedNavigation, CarvingBoxesCutTheFloorAndGiveItBack)
{
    const TestSupport::PlayedGameTools tools = {OSTRA_DEMO_DATA_TOOL, OSTRA_HOST_LOADER, OSTRA_ENGINE_DLL};
    const TestSupport::PlayedGame run = TestSupport::PlayGame(
        tools, std::string(OSTRA_PLAYER_GAMES_DIR) + "/CarvingGame/Assembly-CSharp.dll", TestSupport::kHangGuard);
    TestSupport::RemovePlayedGame(run);
    EXPECT_EQ(0, run.exitCode) << run.output;
    const char* const lines[] = {
        "Carving: foot on the mesh before True\n",
        "Carving: carved, foot on the mesh False\n",
        "Carving: moved away, foot on the mesh True\n",
        "Carving: moving cut False, at rest foot on the mesh False\n",
        "Carving: fitted to the collider, size (2.00, 1.00, 4.00) centre (0.00, 0.50, 0.00)\n",
        "Memory leak report: no allocation left\n",
    };
    for (const char* line : lines)
        EXPECT_EQ(1u, TestSupport::CountOccurrences(run.output, line)) << line << "\n" << run.output;
}
