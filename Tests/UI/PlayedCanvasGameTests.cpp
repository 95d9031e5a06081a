// Canvases built by a game's script (Tests/UI/Games/CanvasGame.cs), played through Game_Main on the
// demo's folder and read back from Mesa: screen overlays at their computed pixels in sorting order,
// two camera-mode canvases of one camera ordered by their sorting key rather than their distance,
// and a world-space canvas drawn by each of two cameras.
#include <gtest/gtest.h>

#include <string>

#include "Tests/Support/PlayedGame.h"
#include "Tests/Support/ScreenshotPixels.h"

namespace
{
const int kScreenHeight = 720;
} // namespace

TEST(PlayedCanvasGame, ScriptMadeCanvasesDrawWhereTheirModesPutThem)
{
    const TestSupport::PlayedGameTools tools = {OSTRA_DEMO_DATA_TOOL, OSTRA_HOST_LOADER, OSTRA_ENGINE_DLL};
    const TestSupport::PlayedGame run = TestSupport::PlayGame(
        tools, std::string(OSTRA_UI_GAMES_DIR) + "/CanvasGame/Assembly-CSharp.dll",
        std::string("--screenshot-after-frames 30 ") + TestSupport::kHangGuard);
    TestSupport::ScreenshotPixels shot;
    const bool haveShot = shot.Read(run.storage + "/screenshot.png");
    TestSupport::RemovePlayedGame(run);
    EXPECT_EQ(0, run.exitCode) << run.output;
    const char* const lines[] = {
        "Canvas: overlay render orders 1 0\n",
        "Canvas: grid size 0\n",
        "Canvas: grid size after 1: 1\n",
        "Canvas: material past the list null\n",
        "Canvas: split indices 0,1,2,3,4,5, 6 positions\n",
        "Canvas: built 6 vertices from 4\n",
        "Canvas: refused: Index 4 is outside the positions list (4 elements); still 6 vertices\n",
        "Canvas: a null renderer raised\n",
        "Canvas: destroyed a canvas as the canvases rebuild\n",
        "Canvas: quitting\n",
    };
    for (const char* line : lines)
        EXPECT_EQ(1u, TestSupport::CountOccurrences(run.output, line)) << line << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;

    ASSERT_TRUE(haveShot) << run.output;
    ASSERT_EQ(1280, shot.width);
    ASSERT_EQ(kScreenHeight, shot.height);
    // (x, y) from the bottom left, as the canvases count pixels.
    auto expectAt = [&](int x, int y, uint32_t rgb, const char* what) {
        const uint8_t* p = shot.At(x, kScreenHeight - 1 - y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR((int)((rgb >> (16 - 8 * c)) & 255), (int)p[c], 3)
                << what << ": channel " << c << " at (" << x << ", " << y << ")";
    };
    const struct
    {
        int x, y;
        uint32_t rgb;
        const char* what;
    } pixels[] = {
        {60, 65, 0xFF0000, "order 5 overlay alone"},
        {120, 65, 0xFF0000, "order 5 over order 1"},
        {180, 65, 0x00FF00, "order 1 overlay alone"},
        {740, 90, 0x00FF00, "near camera canvas alone"},
        {800, 60, 0x0000FF, "the higher sorting order on top though farther"},
        {860, 90, 0x0000FF, "far camera canvas alone"},
        {795, 90, 0xFF8000, "a farther mesh of sorting order 3 over both canvases"},
        {825, 90, 0xFF8000, "a farther mesh of sorting order 3 over the far canvas"},
        {795, 75, 0x0000FF, "below the mesh: the far canvas over the near one"},
        {700, 170, 0x000000, "the canvas camera's background"},
        {1040, 90, 0xFFFF00, "world canvas in the first camera"},
        {1200, 90, 0xFFFF00, "world canvas in the second camera"},
        {1040, 170, 0x000000, "around the world canvas"},
        {670, 165, 0x000000, "where the destroyed canvas was: the canvas camera's background"},
    };
    for (const auto& pixel : pixels)
        expectAt(pixel.x, pixel.y, pixel.rgb, pixel.what);
}
