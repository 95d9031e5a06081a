// The trail and line rows in a game played through Game_Main (Tests/ScriptBindings/Games/LinesGame.cs):
// a script gives the demo's line its points and colours and moves the demo's trail, and the frame
// read back from Mesa shows both where the demo's line camera puts them; trails made by code
// destroy their objects once they die out, but only after they held two points. The demo's billboard
// asset builds its meshes and a camera's properties. The projector rows give the material back by
// reference and apply the projector's limits; the lens flare's brightness reaches the flare manager,
// whose smaller disc the frame shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Tests/Support/PlayedGame.h"
#include "Tests/Support/ScreenshotPixels.h"
#include "Tools/DemoGame/DemoGameEffects.h"
#include "Tools/DemoGame/DemoGameLines.h"

TEST(PlayedLineRows, AScriptDrawsTheLineRedToBlueAndTheTrailFollowsItsObject)
{
    const TestSupport::PlayedGameTools tools = {OSTRA_DEMO_DATA_TOOL, OSTRA_HOST_LOADER, OSTRA_ENGINE_DLL};
    const TestSupport::PlayedGame run =
        TestSupport::PlayGame(tools, std::string(OSTRA_SCRIPT_BINDINGS_GAMES_DIR) + "/LinesGame/Assembly-CSharp.dll",
                              std::string("--screenshot-after-frames 40 ") + TestSupport::kHangGuard);
    TestSupport::ScreenshotPixels shot;
    const bool haveShot = shot.Read(run.storage + "/screenshot.png");
    TestSupport::RemovePlayedGame(run);
    EXPECT_EQ(0, run.exitCode) << run.output;
    const struct
    {
        const char* text;
        size_t count;
    } lines[] = {
        {"Lines: stored line in world space True\n", 1},
        {"Lines: SetPositions(null) refused: positions is null\n", 1},
        {"LineRenderer.SetVertexCount: Vertex count can't be set to negative value!", 1},
        {"LineRenderer.SetPosition index out of bounds!", 1},
        {"Lines: stored trail time 100, widths 0.1 0.1, autodestruct False\n", 1},
        {"Lines: the trail that moved went with its object after frame 5; the one that never moved is kept\n", 1},
        {"Billboards: 'Demo Billboard' of material 'Demo Billboard', 1 image, 4 vertices, 6 indices\n", 1},
        {"Billboards: render mesh of 4 vertices at (0, 0, 0), uv1 (1, 2, 3, 0), 6 indices\n", 1},
        {"Billboards: preview mesh of 8 vertices and 12 indices, (-1, 1, 0) (1, 5, 0) (1, 5, 0), back triangle 5 6 4, "
         "normals (0, 0, 1) (0, 0, -1)\n",
         1},
        {"Billboards: properties size (2, 4, 1), info x 1\n", 1},
        {"Billboards: no camera refused\n", 1},
        {"Billboards: asset given back True\n", 1},
        {"Effects: stored projector orthographic True, material 'Demo Projector Tint'\n", 1},
        {"Effects: material cleared True, given back True\n", 1},
        {"Effects: orthographic far 3.01, field of view above 0 True, aspect below 0 True, ignore layers 256\n", 1},
        {"Effects: flare 'Demo Flare' brightness 1, fade speed 10\n", 1},
        {"Lines: quitting\n", 1},
        {"host: calling Quit", 0},
    };
    for (const auto& line : lines)
        EXPECT_EQ(line.count, TestSupport::CountOccurrences(run.output, line.text)) << line.text << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;

    ASSERT_TRUE(haveShot) << run.output;
    ASSERT_EQ(1280, shot.width);
    ASSERT_EQ(720, shot.height);
    auto near = [&](int x, int y, uint32_t rgb) {
        const uint8_t* p = shot.At(x, y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR((int)((rgb >> (16 - 8 * c)) & 255), (int)p[c], 3) << "channel " << c << " at (" << x << ", " << y << ")";
    };
    const uint32_t background = (uint32_t)(DemoLines::kBackground[0] << 16 | DemoLines::kBackground[1] << 8 | DemoLines::kBackground[2]);
    // The line's middle point halfway from red to blue; its ends near either colour.
    near(530, DemoLines::kLineY, 0x800080);
    near(432, DemoLines::kLineY, 0xFA0005);
    near(628, DemoLines::kLineY, 0x0500FA);
    // Behind the moving trail its green; ahead of it (40 frames, 40 pixels from x 430) and between
    // the two ribbons the camera's background.
    near(445, DemoLines::kTrailY, 0x00C800);
    near(600, DemoLines::kTrailY, background);
    near(530, 130, background);
    // The flare at half brightness: green at its centre, its disc half the demo's 30 pixels wide.
    const int* flare = DemoEffects::kFlareCentre;
    EXPECT_GE((int)shot.At(flare[0], flare[1])[1], 200);
    near(flare[0] + 22, flare[1], 0x3366CC);
}
