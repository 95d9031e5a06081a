// The 3D physics script calls played through Game_Main (Tests/Player/Games/PhysicsApiGame.cs): the
// world settings and the ones without engine state, layer ignoring and its range check, a collider's
// own material, new materials, body, collider and constant-force properties, destroyed and null
// objects, and the colliders of a contact.
#include <gtest/gtest.h>

#include <string>

#include "Tests/Support/EmulatedRun.h"
#include "Tests/Support/PlayedGame.h"

TEST(PlayedPhysicsApi, ScriptsReachTheWorldSettingsBodiesCollidersAndMaterials)
{
    OSTRA_SKIP_WHEN_EMULATION_OUTLASTS_THE_LIMIT("a few hundred frames at 10 to 17 s a frame (about 1 s natively)");
    const TestSupport::PlayedGameTools tools = {OSTRA_DEMO_DATA_TOOL, OSTRA_HOST_LOADER, OSTRA_ENGINE_DLL};
    const TestSupport::PlayedGame run = TestSupport::PlayGame(
        tools, std::string(OSTRA_PLAYER_GAMES_DIR) + "/PhysicsApiGame/Assembly-CSharp.dll", TestSupport::kHangGuard);
    TestSupport::RemovePlayedGame(run);

    EXPECT_EQ(0, run.exitCode) << run.output;
    const struct
    {
        const char* text;
        size_t count;
    } lines[] = {
        {"PhysicsApi: gravity (0.00, -9.81, 0.00)\n", 1},
        {"PhysicsApi: gravity set (0.00, -9.50, 0.00)\n", 1},
        {"PhysicsApi: stateless settings 0.00 0.00 0.00 0.00 0.00\n", 1},
        {"The default contact offset must be greater than zero", 1},
        {"PhysicsApi: contact offset kept True, positive True\n", 1},
        {"PhysicsApi: offset 0.02, bounce 1.50, sleep 0.25\n", 1},
        {"PhysicsApi: solver 12 3\n", 1},
        {"PhysicsApi: queries hit triggers toggled True\n", 1},
        {"PhysicsApi: layers 8 9 True, 9 8 True, 8 10 False\n", 1},
        {"PhysicsApi: layers 8 9 again False\n", 1},
        {"layer numbers must be between 0 and 31", 1},
        {"PhysicsApi: box size (1.00, 1.00, 1.00), center (0.00, 0.00, 0.00), trigger False, enabled True, body True, shared material True\n", 1},
        {"PhysicsApi: material 'Default (Instance)', again the same True, shared True\n", 1},
        {"PhysicsApi: new material 'Bouncy' 0.50 0.25 0.75 Maximum Minimum 0.00 0.00\n", 1},
        {"PhysicsApi: copy 'Bouncy (Instance)' 0.50 Maximum, a copy True of 'Bouncy', now shared True\n", 1},
        {"PhysicsApi: no material True\n", 1},
        {"PhysicsApi: body mass 2.00, drag 0.50, angular 0.25, freeze True, gravity True, kinematic False, detect True\n", 1},
        {"PhysicsApi: constraints None, interpolation Interpolate, detection Continuous, iterations 255, cone False\n", 1},
        {"Inertia tensor must be larger then zero in all coordinates.", 1},
        {"PhysicsApi: constant force (1.00, 2.00, 3.00) (0.00, 0.50, 0.00) (0.00, 0.00, 0.00)\n", 1},
        {"PhysicsApi: sphere 2.00 (0.00, 1.00, 0.00), bounds (10.00, 1.00, 0.00) (2.00, 2.00, 2.00), closest (12.00, 1.00, 0.00), body True\n", 1},
        {"PhysicsApi: capsule 3.00 0.25 2 (0.00, 0.00, 1.00)\n", 1},
        {"PhysicsApi: probe body (0.00, 0.00, 2.00) (0.00, 1.00, 0.00), sphere body True\n", 1},
        {"PhysicsApi: ignore with a destroyed collider: NullReferenceException ''\n", 1},
        {"PhysicsApi: destroyed collider radius: NullReferenceException ''\n", 1},
        {"PhysicsApi: null collider: NullReferenceException ''\n", 1},
        {"PhysicsApi: destroyed body mass: NullReferenceException ''\n", 1},
        {"PhysicsApi: destroyed body force: NullReferenceException ''\n", 1},
        {"PhysicsApi: destroyed material: NullReferenceException ''\n", 1},
        // The queries along a row of five boxes (near faces at 4.5 to 8.5) from a kinematic sphere
        // of radius 0.25 at the row's start.
        {"PhysicsApi: no direction False, collider True, all 0, test False, non-alloc 0\n", 1},
        {"PhysicsApi: long direction True 'Row 0' at 4.50, normal (0.00, 0.00, -1.00), point (100.00, 0.00, 4.50), short of it False\n", 1},
        {"PhysicsApi: all 5, into two 2 True, null array 0\n", 1},
        {"PhysicsApi: masked out False\n", 1},
        // NaN origins, directions, radii and extents find nothing.
        {"PhysicsApi: not a number False False 0 0 False False 0\n", 1},
        // The box's half extents of 0.25 start inside the sphere: its list has the sphere too.
        {"PhysicsApi: sphere cast True 'Row 0' at 4.00, capsule non-alloc 1, box cast True 'Row 0' at 4.00, box all 6\n", 1},
        {"PhysicsApi: overlap 2, into one 1 True, null array 0, box 1, capsule 5\n", 1},
        {"PhysicsApi: checks True False True False\n", 1},
        {"PhysicsApi: collider ray True caller True at 6.50, short False True\n", 1},
        {"PhysicsApi: sweep True 'Row 0' at 4.25, all 5, backwards False\n", 1},
        {"PhysicsApi: triggers 4 5\n", 1},
        {"PhysicsApi: destroyed sweep False, NullReferenceException '', all 0\n", 1},
        {"PhysicsApi: collider by id True, mesh True, game object True, zero True\n", 1},
        {"PhysicsApi: texture coordinate True 0.0\n", 1},
        {"PhysicsApi: contact this collider True, other 'Demo Ground', collider 'Demo Ground'\n", 1},
        {"PhysicsApi: after 60 steps crate y 0.30, asleep ", 1},
        {"PhysicsApi: quitting\n", 1},
        {"Exception:", 0},
    };
    for (const auto& line : lines)
        EXPECT_EQ(line.count, TestSupport::CountOccurrences(run.output, line.text)) << line.text << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;
}
