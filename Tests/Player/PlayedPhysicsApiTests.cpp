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
    const TestSupport::ExpectedLine lines[] = {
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
    TestSupport::ExpectLineCounts(run.output, lines);
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;
}

// The joints', mesh and wheel colliders' and the character controller's members played through
// Game_Main (Tests/Player/Games/PhysicsComponentsGame.cs), with the controller's hits as scripts hear them.
TEST(PlayedPhysicsApi, ScriptsReachTheJointsWheelsMeshCollidersAndControllers)
{
    OSTRA_SKIP_WHEN_EMULATION_OUTLASTS_THE_LIMIT("a few dozen frames at 10 to 17 s a frame (about 1 s natively)");
    const TestSupport::PlayedGameTools tools = {OSTRA_DEMO_DATA_TOOL, OSTRA_HOST_LOADER, OSTRA_ENGINE_DLL};
    const TestSupport::PlayedGame run = TestSupport::PlayGame(
        tools, std::string(OSTRA_PLAYER_GAMES_DIR) + "/PhysicsComponentsGame/Assembly-CSharp.dll", TestSupport::kHangGuard);
    TestSupport::RemovePlayedGame(run);

    EXPECT_EQ(0, run.exitCode) << run.output;
    const TestSupport::ExpectedLine lines[] = {
        {"Components: joint anchor (0.00, 0.50, 0.00), axis (0.00, 0.00, 1.00), connected (0.00, -0.50, 0.00), break 500.00 True, collision True, "
         "preprocessing False, auto False, body True\n",
         1},
        // Limits come back in order, a negative bounciness as 0, a spring target within +-180.
        {"Components: hinge limits 10.00 30.00 bounce 0.00, use True, motor 90.00 5.00 True False, spring 4.00 180.00 True, angle 0.00, velocity 0.00\n", 1},
        {"Components: connected body after its destruction null True, still True\n", 1},
        {"It is illegal for a joint to connect a rigid body to itself.", 1},
        {"Components: connected to its own body null True\n", 1},
        {"Components: fixed joint True, torque NaN True, body null True\n", 1},
        {"Components: spring 5.00 0.00 2.00 1.00 0.25\n", 1},
        {"Components: character swing axis (0.00, 0.00, 1.00), axis (0.00, 1.00, 0.00), twist -30.00 45.00, swing 40.00 20.00, springs 3.00 1.00 "
         "2.00, projection True 0.50 30.00\n",
         1},
        {"Components: configurable motions Locked Limited Free Limited Free Locked, limits 0.50 -20.00 50.00 15.00 25.00, springs 10.00 2.00 0.00\n", 1},
        // A rotation with NaN is the identity; the projection distance and angle are clamped.
        {"Components: configurable drives 7.00 8.00 9.00 11.00 12.00 13.00 100.00 Slerp, targets (0.00, 0.25, 0.00) (1.00, 0.00, 0.00) (0.00, 2.00, "
         "0.00) (0.00, 1.00), secondary (1.00, 0.00, 0.00), projection PositionAndRotation 0.00 180.00, world True, swapped True\n",
         1},
        {"Components: destroyed joint: NullReferenceException '', NullReferenceException ''\n", 1},
        {"Components: mesh collider mesh True, convex True, ray True 'Api Rock' at 2.50\n", 1},
        {"Components: mesh collider without a mesh True, ray False\n", 1},
        {"Components: wheel 0.40 0.20 (0.00, -0.50, 0.00), suspension 3000.00 400.00 0.50, force point 0.10, mass 15.00, damping 0.50, forward "
         "0.40 2.00, sideways 0.20 0.75, torques 10.00 3.00, steer 360.00, sprung 100.00\n",
         1},
        {"Invalid configuration of vehicle substeps.", 1},
        {"Step offset can't be greater than the height of the character controller", 1},
        {"A Character Controller cannot be a trigger.", 1},
        {"Components: controller 2.00 0.50 (0.00, 0.25, 0.00), slope 50.00, skin 0.05, step 2.00, detect True, recovery False, trigger False, "
         "grounded False, flags None\n",
         1},
        {"Components: controller hit 'Api Floor' by 'Api Walker' object 'Api Floor', length 3.00, normal up True, direction 0 -1\n", 1},
        {"Components: move down CollidedBelow, grounded True, flags CollidedBelow, on the floor True\n", 1},
        {"Components: controller hit 'Api Wall' by 'Api Walker' object 'Api Wall', length 5.00, normal up False, direction 1 0\n", 1},
        {"Components: move into the wall CollidedSides, stopped short True, moving True\n", 1},
        {"Components: simple move grounded True\n", 1},
        {"Components: wheel in the air False, ground hit False keeps 7.00 True, rpm 0.00\n", 1},
        // The car lies on its side: the wheel hangs out along +x and turns with the body.
        {"Components: wheel pose (240.60, 50.00, 0.00) (0.00, 0.00, 0.71, 0.71)\n", 1},
        {"Components: destroyed controller: NullReferenceException '', NullReferenceException ''\n", 1},
        {"Components: destroyed wheel: NullReferenceException '', NullReferenceException ''\n", 1},
        // NaN and infinite anchors and axes never reach the body: the hinge still holds it to the world.
        {"Components: a joint of broken frames leaves its body finite True, hanging True\n", 1},
        // A handler moves its controller again (that move's hit arrives nested) and may destroy it only later.
        {"Components: runner hit depth 1\n", 1},
        {"Components: runner hit depth 2\n", 1},
        {"Components: runner hit depth 3\n", 0},
        {"Destroying components immediately is not permitted during physics trigger/contact", 1},
        {"Components: runner after its handler's moves and destruction grounded True, above the floor True\n", 1},
        {"Components: runner destroyed by its handler True\n", 1},
        {"Components: quitting\n", 1},
        {"Exception:", 0},
    };
    TestSupport::ExpectLineCounts(run.output, lines);
    EXPECT_NE(std::string::npos, run.output.find("WheelCollider requires an attached Rigidbody to function.")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;
}
