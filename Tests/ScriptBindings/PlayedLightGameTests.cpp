// The light rows in a game played through Game_Main (Tests/ScriptBindings/Games/LightGame.cs): the
// rows registered by the player's own start-up, on the light read from the demo's level file and on
// the player's quality settings.
#include <gtest/gtest.h>

#include <string>

#include "Tests/Support/PlayedGame.h"

TEST(PlayedLightRows, TheDemoLightAndThePlayersQualityLevelAnswerTheLightRows)
{
    const TestSupport::PlayedGameTools tools = {OSTRA_DEMO_DATA_TOOL, OSTRA_HOST_LOADER, OSTRA_ENGINE_DLL};
    const TestSupport::PlayedGame run =
        TestSupport::PlayGame(tools, std::string(OSTRA_SCRIPT_BINDINGS_GAMES_DIR) + "/LightGame/Assembly-CSharp.dll",
                              TestSupport::kHangGuard);
    EXPECT_EQ(0, run.exitCode) << run.output;
    const char* const lines[] = {
        "Rows: directional lights: 1\n",
        "Rows: demo light: Demo Light Directional\n",
        "Rows: intensity: 1.50\n",
        "Shadow strength 1.500000 was clamped to 0..1 range.",
        "Rows: shadowStrength: 1\n",
        "Rows: Light.pixelLightCount: 5\n",
        "Rows: QualitySettings.pixelLightCount: 2\n",
        "Rows: attached: 1 Demo shadow tint ",
        "Rows: event 4: ArgumentException Invalid light event 4: a light has events 0 to 3\n",
    };
    for (const char* line : lines)
        EXPECT_EQ(1u, TestSupport::CountOccurrences(run.output, line)) << line << "\n" << run.output;
    TestSupport::RemovePlayedGame(run);
}
