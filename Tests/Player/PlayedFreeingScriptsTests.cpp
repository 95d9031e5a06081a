// A game whose scripts free what the engine is using (Tests/Player/Games/FreeingScriptsGame.cs),
// played through Game_Main on the direct device and on the render thread: canvases destroyed from
// their own messages, game objects from a message with more receivers after them, the engine's
// hidden materials, renderers from their own OnWillRenderObject, and a light's shadow-event
// buffers changed inside rendering. 300 frames, nothing left over, and the halo, the flare and a
// texture drawn with the shared GUI-texture material, and the software cursor, still on the screen
// after their materials were destroyed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Tests/Support/EmulatedRun.h"
#include "Tests/Support/PlayedGame.h"
#include "Tests/Support/ScreenshotPixels.h"
#include "Tools/DemoGame/DemoGameEffects.h"

namespace
{
void PlayFreeingScriptsGame(const char* threaded)
{
    setenv("OSTRA_DEMO_MT_RENDERING", threaded, 1);
    const TestSupport::PlayedGameTools tools = {OSTRA_DEMO_DATA_TOOL, OSTRA_HOST_LOADER, OSTRA_ENGINE_DLL};
    const TestSupport::PlayedGame run = TestSupport::PlayGame(
        tools, std::string(OSTRA_PLAYER_GAMES_DIR) + "/FreeingScriptsGame/Assembly-CSharp.dll",
        std::string("--centre-mouse-after-frames 30 --screenshot-after-frames 290 --quit-after-frames 300 ") + TestSupport::kHangGuard);
    unsetenv("OSTRA_DEMO_MT_RENDERING");
    TestSupport::ScreenshotPixels shot;
    const bool haveShot = shot.Read(run.storage + "/screenshot.png");
    TestSupport::RemovePlayedGame(run);

    const std::string mode = std::string("threaded=") + threaded;
    EXPECT_EQ(0, run.exitCode) << mode << "\n" << run.output;
    EXPECT_EQ(threaded[0] == '1' ? 1u : 0u,
              TestSupport::CountOccurrences(run.output, "GfxDevice: creating device client; threaded=1\n"))
        << mode;
    const struct
    {
        const char* text;
        size_t count;
    } lines[] = {
        {"Freeing: started\n", 1},
        {"Freeing: canvases True, objects True, materials True, renderers True, buffers True\n", 1},
        {"Exception", 0},
        {"host: calling Quit", 1},
    };
    for (const auto& line : lines)
        EXPECT_EQ(line.count, TestSupport::CountOccurrences(run.output, line.text)) << mode << ": " << line.text << "\n"
                                                                                    << run.output;
    // The canvases' own sends refuse destroying them at once.
    EXPECT_LE(90u, TestSupport::CountOccurrences(run.output, "Destroying GameObjects immediately is not permitted"))
        << mode;
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << mode << "\n" << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("bytes left in")) << mode << "\n" << run.output;

    ASSERT_TRUE(haveShot) << mode << "\n" << run.output;
    // The halo's warm centre, the flare's green disc and the white GUI texture over the blue band.
    const uint8_t* halo = shot.At(DemoEffects::kHaloCentre[0], DemoEffects::kHaloCentre[1]);
    EXPECT_GE((int)halo[0], 200) << mode << ": halo";
    const uint8_t* flare = shot.At(DemoEffects::kFlareCentre[0], DemoEffects::kFlareCentre[1]);
    EXPECT_GE((int)flare[1], 200) << mode << ": flare";
    EXPECT_LE((int)flare[0], 120) << mode << ": flare";
    const uint8_t* texture = shot.At(40, 40);
    for (int c = 0; c < 3; ++c)
        EXPECT_GE((int)texture[c], 240) << mode << ": GUI texture channel " << c;
    // The software cursor's arrow (18, 235, 124) right of and below the centred pointer.
    int arrow = 0;
    for (int y = 362; y < 380; ++y)
        for (int x = 641; x < 641 + (y - 362) && x < 655; ++x)
        {
            const uint8_t* p = shot.At(x, y);
            arrow += std::abs(p[0] - 18) <= 3 && std::abs(p[1] - 235) <= 3 && std::abs(p[2] - 124) <= 3 ? 1 : 0;
        }
    EXPECT_GT(arrow, 100) << mode << ": cursor";
}
} // namespace

TEST(PlayedFreeingScripts, ScriptsFreeingWhatTheEngineUsesPlayThreeHundredFramesOnTheDirectDevice)
{
    OSTRA_SKIP_WHEN_EMULATION_OUTLASTS_THE_LIMIT("300 frames at 10 to 17 s a frame (about 1 s natively)");
    PlayFreeingScriptsGame("0");
}

TEST(PlayedFreeingScripts, ScriptsFreeingWhatTheEngineUsesPlayThreeHundredFramesOnTheRenderThread)
{
    OSTRA_SKIP_WHEN_EMULATION_OUTLASTS_THE_LIMIT("300 frames at 10 to 17 s a frame (about 1 s natively)");
    PlayFreeingScriptsGame("1");
}
