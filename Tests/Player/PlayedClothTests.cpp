// The cloth's script calls played through Game_Main (Tests/Player/Games/ClothApiGame.cs): a cloth made
// by script over a grid mesh, its clamps, coefficients and collider arrays, destroyed cloths, and
// the cloth hanging from its fixed edge after 90 frames.
#include <gtest/gtest.h>

#include <string>

#include "Tests/Support/EmulatedRun.h"
#include "Tests/Support/PlayedGame.h"

// Plays the whole game in a separate process and judges it afterwards from its exit code and
// printed output alone.
TEST(PlayedCloth, ScriptsBuildAClothThatHangsFromItsFixedEdge)
{
    // Stands before the run because playing the game is the slow part.
    OSTRA_SKIP_WHEN_EMULATION_OUTLASTS_THE_LIMIT("about a hundred frames at 10 to 17 s a frame (about 1 s natively)");
    const TestSupport::PlayedGameTools tools = {OSTRA_DEMO_DATA_TOOL, OSTRA_HOST_LOADER, OSTRA_ENGINE_DLL};
    const TestSupport::PlayedGame run = TestSupport::PlayGame(
        tools, std::string(OSTRA_PLAYER_GAMES_DIR) + "/ClothApiGame/Assembly-CSharp.dll", TestSupport::kHangGuard);
    // Removed before the first expectation, so a failure further down cannot leave the played
    // folder behind. The exit code and output are still read from run afterwards.
    TestSupport::RemovePlayedGame(run);

    EXPECT_EQ(0, run.exitCode) << run.output;
    // Counts are exact, so a refusal logged twice fails too. Exceptions the script reports itself
    // appear as "NullReferenceException '...'", with no colon straight after the word, so the zero
    // count for "Exception:" does not trip on them.
    const TestSupport::ExpectedLine lines[] = {
        {"ClothApi: coefficients 16, unbounded True\n", 1},
        {"Number of coefficients must match number of vertices!", 1},
        {"ClothApi: kept True True\n", 1},
        {"ClothApi: virtual particles 1.00\n", 1},
        {"value must be greater than 0", 1},
        {"ClothApi: stretching 0.00\n", 1},
        {"value must be greater than or equal to 1", 1},
        {"ClothApi: frequency 1.00\n", 1},
        {"ClothApi: self collision False, damping 0.20, external 0.50\n", 1},
        {"ClothApi: pairs 1, first True, second True\n", 1},
        {"ClothApi: capsules 1, null True\n", 1},
        {"ClothApi: null pairs: NullReferenceException 'sphereColliders array is null'\n", 1},
        {"ClothApi: destroyed cloth pairs: NullReferenceException 'sphereColliders array is null', damping: NullReferenceException '', self collision False\n", 1},
        {"ClothApi: after 90 frames 16 vertices, edge held True, far edge hangs True, normals 16\n", 1},
        {"ClothApi: quitting\n", 1},
        {"Exception:", 0},
    };
    TestSupport::ExpectLineCounts(run.output, lines);
    // Exit code 0 does not show that everything was freed, so the heap report must say so as well.
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;
}
