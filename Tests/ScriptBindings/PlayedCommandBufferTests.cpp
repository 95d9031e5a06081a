// A game's command buffer run through Game_Main (Tests/ScriptBindings/Games/CommandBufferGame.cs), on
// the real OpenGL ES device (llvmpipe) with the demo's tint material: Graphics.ExecuteCommandBuffer
// clears a render texture, draws a mesh into it, blits onto the screen and draws on the screen again;
// a buffer on a camera's event runs when the render manager renders that camera.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Tests/Support/PlayedGame.h"
#include "Tests/Support/ScreenshotPixels.h"

TEST(PlayedCommandBuffers, AScriptsBufferClearsDrawsIntoATargetBlitsAndPutsTheScreenBack)
{
    const TestSupport::PlayedGameTools tools = {OSTRA_DEMO_DATA_TOOL, OSTRA_HOST_LOADER, OSTRA_ENGINE_DLL};
    const TestSupport::PlayedGame run = TestSupport::PlayGame(
        tools, std::string(OSTRA_SCRIPT_BINDINGS_GAMES_DIR) + "/CommandBufferGame/Assembly-CSharp.dll",
        std::string("--screenshot-after-frames 30 --quit-after-frames 40 ") + TestSupport::kHangGuard);
    EXPECT_EQ(0, run.exitCode) << run.output;
    const struct
    {
        const char* text;
        size_t count;
    } lines[] = {
        {"Rows: ExecuteCommandBuffer of null: NullReferenceException", 1},
        {"Rows: ExecuteCommandBuffer of a released buffer: NullReferenceException 'GetRef'\n", 1},
        {"Rows: screen bound after the run True\n", 1},
        // The render texture holds the clear and the mesh the buffer drew into it.
        {"Rows: target middle FF3300, corner 00FF00\n", 1},
        // The plain blit from the current target copied it whole.
        {"Rows: copy middle FF3300, corner 00FF00\n", 1},
        // A buffer on a camera's last event ran after the camera's red clear, in its target.
        {"Rows: event camera buffers 1\n", 1},
        {"Rows: event camera target after its event 00FFFF\n", 1},
        {"Rows: Render of the event camera: ok\n", 1},
        // Logged once however many frames run the buffer.
        {"CommandBuffer: temporary render texture _NeverGotInTheGame not found while executing Missing buffer "
         "(SetRenderTarget)",
         1},
        {"RenderingCommandBuffer: invalid pass index 7 in DrawMesh", 1},
        {"host: calling Quit", 1},
    };
    for (const auto& line : lines)
        EXPECT_EQ(line.count, TestSupport::CountOccurrences(run.output, line.text)) << line.text << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;

    TestSupport::ScreenshotPixels shot;
    ASSERT_TRUE(shot.Read(run.storage + "/screenshot.png")) << run.output;
    const struct
    {
        double x, y;
        uint32_t rgb;
    } samples[] = {
        // The square drawn on the screen after the blit (beside the level's lit sphere over its middle).
        {0.42, 0.5, 0xFF3300}, {0.1, 0.35, 0xFF3300},
        {0.75, 0.5, 0xFFCC00}, {0.5, 0.15, 0xFFCC00}, {0.02, 0.9, 0xFFCC00}, // the blit's yellow over the blue clear
    };
    for (const auto& sample : samples)
        EXPECT_EQ(sample.rgb, shot.AtFraction(sample.x, sample.y)) << std::hex << "at (" << sample.x << ", " << sample.y << ")";
    TestSupport::RemovePlayedGame(run);
}
