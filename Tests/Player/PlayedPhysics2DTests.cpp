// A game whose boxes meet through 2D physics (Tests/Player/Games/Physics2DGame.cs), played through
// Game_Main: a rigid body falls through a trigger onto a static box and sleeps there; its script
// hears the trigger, the landing and the stays, and the game quits by itself once the box sleeps.
#include <gtest/gtest.h>

#include <string>

#include "Tests/Support/EmulatedRun.h"
#include "Tests/Support/PlayedGame.h"

TEST(PlayedPhysics2D, AFallingBoxHearsTheTriggerAndTheLandingAndSleepsWithoutStays)
{
    OSTRA_SKIP_WHEN_EMULATION_OUTLASTS_THE_LIMIT("a few hundred frames at 10 to 17 s a frame (about 1 s natively)");
    const TestSupport::PlayedGameTools tools = {OSTRA_DEMO_DATA_TOOL, OSTRA_HOST_LOADER, OSTRA_ENGINE_DLL};
    const TestSupport::PlayedGame run = TestSupport::PlayGame(
        tools, std::string(OSTRA_PLAYER_GAMES_DIR) + "/Physics2DGame/Assembly-CSharp.dll",
        std::string("--quit-after-frames 3000 ") + TestSupport::kHangGuard);
    TestSupport::RemovePlayedGame(run);

    EXPECT_EQ(0, run.exitCode) << run.output;
    const struct
    {
        const char* text;
        size_t count;
    } lines[] = {
        {"Physics2D: started, shapes 1, layers 30 and 31 apart True, 29 and 31 apart False\n", 1},
        {"Physics2D: OnTriggerEnter2D with 'Physics Zone'\n", 1},
        {"Physics2D: OnTriggerExit2D with 'Physics Zone'\n", 1},
        {"Physics2D: OnCollisionEnter2D with 'Physics Ground', normal (0.00, 1.00), 2 contacts, rigidbody True, falling True\n", 1},
        {"Physics2D: OnCollisionExit2D", 0},
        {"Physics2D: asleep at y 0.3, transform y 0.3, stays while asleep 0, still asleep True\n", 1},
        {"Physics2D: quitting\n", 1},
        {"Exception", 0},
        {"Could not produce class with ID", 0},
        {"host: calling Quit", 0},
    };
    for (const auto& line : lines)
        EXPECT_EQ(line.count, TestSupport::CountOccurrences(run.output, line.text)) << line.text << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;
}
