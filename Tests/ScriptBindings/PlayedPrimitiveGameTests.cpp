// GameObject.CreatePrimitive from a game's script, played through Game_Main on the real OpenGL ES
// device (llvmpipe) (Tests/ScriptBindings/Games/PrimitiveGame.cs): the player's own start-up gives
// the cube the built-in "Cube.fbx" mesh and the default material of the "Standard" shader, and the
// frame shows it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "Tests/Support/PlayedGame.h"
#include "Tests/Support/ScreenshotPixels.h"

TEST(PlayedPrimitives, AScriptsCubeGetsTheBuiltinMeshAndTheDefaultMaterialAndIsDrawn)
{
    const TestSupport::PlayedGameTools tools = {OSTRA_DEMO_DATA_TOOL, OSTRA_HOST_LOADER, OSTRA_ENGINE_DLL};
    const TestSupport::PlayedGame run = TestSupport::PlayGame(
        tools, std::string(OSTRA_SCRIPT_BINDINGS_GAMES_DIR) + "/PrimitiveGame/Assembly-CSharp.dll",
        std::string("--screenshot-after-frames 30 --quit-after-frames 40 ") + TestSupport::kHangGuard);
    EXPECT_EQ(0, run.exitCode) << run.output;
    const char* const lines[] = {"Rows: primitive Cube mesh Cube shader Standard\n", "Rows: cube at -1.2 0.1 -3.0\n"};
    for (const char* line : lines)
        EXPECT_EQ(1u, TestSupport::CountOccurrences(run.output, line)) << line << "\n" << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("could not be loaded from the resource file")) << run.output;

    TestSupport::ScreenshotPixels shot;
    ASSERT_TRUE(shot.Read(run.storage + "/screenshot.png")) << run.output;
    // The camera looks along +z with a 60 degree vertical field of view; the cube's centre is
    // (-1.2, -0.9, 3) from it and its near face, 2.5 ahead, spans 0.5 each way.
    const double aspect = (double)shot.width / shot.height;
    const double t = std::tan(30.0 * 3.14159265358979 / 180.0);
    const double x = 0.5 - 1.2 / (3.0 * t * aspect) * 0.5, y = 0.5 + 0.9 / (3.0 * t) * 0.5;
    const double halfWidth = 0.5 / (2.5 * t * aspect) * 0.5, halfHeight = 0.5 / (2.5 * t) * 0.5;
    const uint32_t standard = 0xC08040;
    const struct
    {
        double x, y;
    } inside[] = {{x, y}, {x - 0.5 * halfWidth, y - 0.5 * halfHeight}, {x + 0.5 * halfWidth, y + 0.5 * halfHeight}};
    for (const auto& at : inside)
        EXPECT_EQ(standard, shot.AtFraction(at.x, at.y)) << std::hex << "at (" << at.x << ", " << at.y << ")";
    // Beyond the cube's outline the level shows through.
    EXPECT_NE(standard, shot.AtFraction(x - 2.0 * halfWidth, y)) << std::hex;
    EXPECT_NE(standard, shot.AtFraction(x, y - 2.0 * halfHeight)) << std::hex;
    TestSupport::RemovePlayedGame(run);
}
