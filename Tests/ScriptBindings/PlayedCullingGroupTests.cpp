// The culling-group rows in a game played through Game_Main (Tests/ScriptBindings/Games/CullingGroupGame.cs):
// a script's group targeting the demo camera receives, from the camera's culling, one event per
// sphere whose state changed, with its visibility and distance band.
#include <gtest/gtest.h>

#include <string>

#include "Tests/Support/PlayedGame.h"

TEST(PlayedCullingGroupRows, AScriptsGroupReceivesTheVisibleAndBandEventsOfTheCamerasCulling)
{
    const TestSupport::PlayedGameTools tools = {OSTRA_DEMO_DATA_TOOL, OSTRA_HOST_LOADER, OSTRA_ENGINE_DLL};
    const TestSupport::PlayedGame run =
        TestSupport::PlayGame(tools, std::string(OSTRA_SCRIPT_BINDINGS_GAMES_DIR) + "/CullingGroupGame/Assembly-CSharp.dll",
                              TestSupport::kHangGuard);
    EXPECT_EQ(0, run.exitCode) << run.output;
    const char* const lines[] = {
        "Group: camera: Demo Camera\n",
        "Group: target: True\n",
        "Group: IsVisible(4): IndexOutOfRangeException Sphere index is out of range.\n",
        "Group: QueryIndices(-1): IndexOutOfRangeException firstIndex must not be negative.\n",
        // Seen and in the first band.
        "Group: event: sphere 0 visible True became visible True band 0 from 0\n",
        // Seen between 10 and 20.
        "Group: event: sphere 1 visible True became visible True band 1 from 0\n",
        // Seen by the camera but beyond the last finite distance: reported invisible in band 2.
        "Group: event: sphere 2 visible False became visible False band 2 from 0\n",
        // Sphere 3 behind the camera keeps its first state (hidden, band 0): no event.
        "Group: reported visible: True True False False\n",
        "Group: band 1 spheres: 1 first 1\n",
        "Group: distances: 0 1 2 0\n",
        "Group: events: 3\n",
    };
    for (const char* line : lines)
        EXPECT_EQ(1u, TestSupport::CountOccurrences(run.output, line)) << line << "\n" << run.output;
    EXPECT_EQ(0u, TestSupport::CountOccurrences(run.output, "event: sphere 3")) << run.output;
    EXPECT_EQ(0u, TestSupport::CountOccurrences(run.output, "Culling group was not disposed")) << run.output;
    TestSupport::RemovePlayedGame(run);
}
