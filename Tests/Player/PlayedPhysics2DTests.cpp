// A game whose boxes meet through 2D physics (Tests/Player/Games/Physics2DGame.cs), played through
// Game_Main: a rigid body falls through a trigger onto a static box and sleeps there; its script
// hears the trigger, the landing and the stays, and the game quits by itself once the box sleeps.
#include <gtest/gtest.h>

#include <string>

#include "Tests/Support/EmulatedRun.h"
#include "Tests/Support/PlayedGame.h"

// Plays one compiled game assembly per test from start to quit and judges it by what comes back in
// a PlayedGame: the exit code and the collected output. The checks themselves run inside the game,
// which logs each answer as a line of text, so a test is mainly a table of the lines it expects
// and how often. The order is fixed: build the tools, play, remove the run's files, then compare.
// The tests share no state, so either can run alone. Changing a log text in a game means changing
// its row here.
TEST(PlayedPhysics2D, AFallingBoxHearsTheTriggerAndTheLandingAndSleepsWithoutStays)
{
    // Stands ahead of PlayGame because the run is the expensive part: at 10 s a frame, 300 frames
    // would take 3000 s, or 50 minutes.
    OSTRA_SKIP_WHEN_EMULATION_OUTLASTS_THE_LIMIT("a few hundred frames at 10 to 17 s a frame (about 1 s natively)");
    // The values are matched to the members by position, so their order must follow the
    // declaration of PlayedGameTools.
    const TestSupport::PlayedGameTools tools = {OSTRA_DEMO_DATA_TOOL, OSTRA_HOST_LOADER, OSTRA_ENGINE_DLL};
    // The 3000 frames are a ceiling, not the expected length: the box should sleep after a few
    // hundred and the game then quits. The space that ends the literal keeps the frame count apart
    // from the option after it.
    const TestSupport::PlayedGame run = TestSupport::PlayGame(
        tools, std::string(OSTRA_PLAYER_GAMES_DIR) + "/Physics2DGame/Assembly-CSharp.dll",
        std::string("--quit-after-frames 3000 ") + TestSupport::kHangGuard);
    // Removal comes before the expectations, so a failing check leaves no files behind. Only
    // exitCode and output are used from here on, and both are held in run. A check that needs a
    // file from the run's storage has to read it above this line.
    TestSupport::RemovePlayedGame(run);

    // EXPECT rather than ASSERT, so a bad exit code doesn't hide which lines are missing. The
    // whole output is printed with the failure.
    EXPECT_EQ(0, run.exitCode) << run.output;
    // Each row is a text and its exact count; 0 means the text must not appear. A row with a
    // closing newline pins the end of its line, while an open one such as "OnCollisionExit2D"
    // matches whatever name follows. One landing and no exit together mean the box never left the
    // ground once it had touched it. The bare "Exception" row also forbids exceptions that the
    // script catches and logs by name.
    const TestSupport::ExpectedLine lines[] = {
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
    // The array is passed without a length, so it has to stay a real array here and not decay to a
    // pointer.
    TestSupport::ExpectLineCounts(run.output, lines);
    // This line belongs to the player's shut-down, so a run that dies earlier fails here even if
    // every game line was logged.
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;
}

// The 2D script calls worked by a played game (Tests/Player/Games/Physics2DScriptsGame.cs): each
// check logs its answer, bad arguments included.
TEST(PlayedPhysics2D, ScriptsQueryAndChangeTheWorldAndBadArgumentsGetTheirAnswers)
{
    // Even a handful of frames is slow under emulation: 5 frames at 10 to 17 s take 50 to 85 s.
    OSTRA_SKIP_WHEN_EMULATION_OUTLASTS_THE_LIMIT("a few frames at 10 to 17 s a frame (about 1 s natively)");
    const TestSupport::PlayedGameTools tools = {OSTRA_DEMO_DATA_TOOL, OSTRA_HOST_LOADER, OSTRA_ENGINE_DLL};
    // The ceiling is lower than in the test above because nothing here waits for a body to settle.
    // A script that stops partway never logs "P2D: quitting", so that row fails as well as those
    // of the checks it didn't reach.
    const TestSupport::PlayedGame run = TestSupport::PlayGame(
        tools, std::string(OSTRA_PLAYER_GAMES_DIR) + "/Physics2DScriptsGame/Assembly-CSharp.dll",
        std::string("--quit-after-frames 600 ") + TestSupport::kHangGuard);
    TestSupport::RemovePlayedGame(run);
    EXPECT_EQ(0, run.exitCode) << run.output;
    // Three colliders lie under the tested point, so the NonAlloc rows show the result capped by
    // the array: 1 slot gives 1, 5 slots give 3. In the "gone" rows a bad argument is answered
    // before the destroyed object is noticed: SetPath(-1) gives ArgumentException, SetPath(0)
    // NullReferenceException. Engine messages are counted over the whole run, so another bad call
    // in the game raises their counts. The last exception row needs its colon, since expected
    // answers contain names like "NullReferenceException ''".
    const TestSupport::ExpectedLine lines[] = {
        {"P2D: OverlapAreaAll 2 'Area In A' 'Area In B'\n", 1},
        {"P2D: OverlapArea one inside True\n", 1},
        {"P2D: OverlapPointNonAlloc 1 slot 1 True\n", 1},
        {"P2D: OverlapPointNonAlloc 5 slots 3 True\n", 1},
        {"P2D: OverlapPointAll 3\n", 1},
        {"P2D: OverlapCircleNonAlloc null array 0\n", 1},
        {"P2D: Raycast down onto the stack 'Stack' at 4.50 normal (0.00, 1.00)\n", 1},
        {"P2D: Internal_Raycast miss keeps the record True 4.50\n", 1},
        {"P2D: Raycast miss True\n", 1},
        {"P2D: RaycastAll miss 0\n", 1},
        {"P2D: RaycastAll through the stack 3\n", 1},
        {"P2D: RaycastNonAlloc 2 slots 2 True\n", 1},
        {"P2D: LinecastAll 3\n", 1},
        {"P2D: CircleCast True\n", 1},
        {"P2D: BoxCastAll 3\n", 1},
        {"P2D: GetRayIntersectionAll 3\n", 1},
        {"P2D: bad Raycast NaN origin True\n", 1},
        {"P2D: bad RaycastAll infinite direction 0\n", 1},
        {"P2D: bad RaycastNonAlloc null 0\n", 1},
        {"P2D: bad RaycastNonAlloc empty 0\n", 1},
        {"P2D: bad OverlapPoint NaN True\n", 1},
        {"P2D: bad OverlapCircleAll NaN radius 0\n", 1},
        {"P2D: bad OverlapBoxAll infinite size 0\n", 1},
        {"P2D: bad BoxCastNonAlloc NaN angle 0\n", 1},
        {"P2D: bad GetRayIntersection NaN True\n", 1},
        {"P2D: bad LinecastNonAlloc null 0\n", 1},
        {"P2D: bad GetLayerCollisionMask 40 -1\n", 1},
        {"P2D: bad GetIgnoreLayerCollision -3 False\n", 1},
        {"P2D: bad IgnoreCollision null no exception\n", 1},
        {"P2D: bad IsTouchingLayers null False\n", 1},
        {"P2D: gravity after NaN (0.00, -9.81) True\n", 1},
        {"P2D: contactArrowScale 7 and velocityIterations -4 1.00 1\n", 1},
        {"P2D: colliderContactColor RGBA(1.000, 0.000, 1.000, 0.686)\n", 1},
        {"P2D: colliderAwakeColor set RGBA(0.250, 0.500, 0.750, 1.000)\n", 1},
        {"P2D: fixedAngle and freezeRotation True FreezeRotation, then False\n", 1},
        {"P2D: constraints 255 FreezeAll\n", 1},
        {"P2D: IsAwake asleep, then woken False True, True\n", 1},
        {"P2D: velocity after NaN (1.00, 2.00)\n", 1},
        {"P2D: velocity after bad forces (1.00, 2.00)\n", 1},
        {"P2D: out-of-range enums None StartAwake Discrete\n", 1},
        {"P2D: GetPoint and GetRelativePoint (1.00, 0.00) (20.00, 1.00)\n", 1},
        {"P2D: GetRelativeVector (0.00, 1.00)\n", 1},
        {"P2D: centerOfMass (0.25, 0.00) world (20.00, 0.25)\n", 1},
        {"P2D: body OverlapPoint True False\n", 1},
        {"P2D: body Cast 1 'Body Wall'\n", 1},
        {"P2D: body Cast null 0\n", 1},
        {"P2D: body IsTouching null False\n", 1},
        {"P2D: attachedRigidbody True\n", 1},
        {"P2D: collider Raycast 1 'Body'\n", 1},
        {"P2D: collider bounds (23.0, 0.0, 0.0) (0.5, 0.5, 0.0)\n", 1},
        {"P2D: collider errorState 0\n", 1},
        {"P2D: material 'Bouncy' 0.50 0.00 True\n", 1},
        {"P2D: material cleared True\n", 1},
        {"P2D: circle radius -2 0.00\n", 1},
        {"P2D: edge of 2 points 2 1\n", 1},
        {"P2D: edge after null points 2\n", 1},
        {"P2D: edge after 1 point 2 (1.00, 0.00)\n", 1},
        {"P2D: edge with NaN point 3 (0.00, 0.00)\n", 1},
        {"P2D: GetPath(5) ArgumentException 'Path 5 does not exist.'\n", 1},
        {"P2D: GetPath(-1) ArgumentException 'Path -1 does not exist; negative path index is invalid.'\n", 1},
        {"P2D: GetPath(1) 3 total 3\n", 1},
        {"P2D: SetPath(7) no exception 2\n", 1},
        {"P2D: SetPath(1, null) no exception 0\n", 1},
        {"P2D: pathCount -1 ArgumentException 'Path count -1 is invalid; it cannot be negative.' 2\n", 1},
        {"P2D: after refused primitives 2 0\n", 1},
        {"P2D: hexagon 1 6 shapes True\n", 1},
        {"P2D: polygon null points 1 0\n", 1},
        {"P2D: polygon without paths 0\n", 1},
        {"P2D: constant force (1.00, 2.00) (3.00, 4.00) 5.00\n", 1},
        {"P2D: RaycastNonAlloc across the row 1000 live True in order True\n", 1},
        {"P2D: gone SetPath(-1) ArgumentException 'Path -1 does not exist; negative path index is invalid.'\n", 1},
        {"P2D: gone SetPath(0) NullReferenceException ''\n", 1},
        {"P2D: gone pathCount -1 ArgumentException 'Path count -1 is invalid; it cannot be negative.'\n", 1},
        {"P2D: gone CreatePrimitive(2) no exception\n", 1},
        {"P2D: gone CreatePrimitive scale 0 no exception\n", 1},
        {"P2D: gone CreatePrimitive(4) NullReferenceException ''\n", 1},
        {"P2D: gone IsTouching answer False\n", 1},
        {"P2D: gone IsTouching no exception\n", 1},
        {"P2D: gone collider IsTouching False\n", 1},
        {"P2D: gone body velocity NullReferenceException ''\n", 1},
        {"P2D: gone body Cast NullReferenceException ''\n", 1},
        {"P2D: gone box size NullReferenceException ''\n", 1},
        {"P2D: gone box Raycast NullReferenceException ''\n", 1},
        {"P2D: null body IsAwake NullReferenceException\n", 1},
        {"Cannot create a 2D polygon primitive collider with less than two sides.\n", 2},
        {"Cannot create a 2D polygon primitive collider with an axis scale less than or equal to zero.\n", 3},
        {"Failed GetLayerCollisionMask : layer numbers must be between 0 and 31\n", 1},
        {"Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31\n", 1},
        {"Failed SetLayerCollisionMask : layer numbers must be between 0 and 31\n", 1},
        {"Failed setting path. Index is out of bounds.\n", 1},
        {"Invalid points assigned to 2D edge collider.\n", 2},
        {"P2D: OverlapPointNonAlloc into a box array 3 True\n", 1},
        {"P2D: pathCount int.MaxValue ArgumentException 'Path count 2147483647 is invalid; it cannot be above 100000.' 2\n", 1},
        {"Cannot create a 2D polygon primitive collider with more than 100000 sides.\n", 1},
        {"P2D: position and rotation after NaN (0.00, 0.00) 0.00 drag 0.00\n", 1},
        {"P2D: NaN radius, offset, size, friction 0.00 (0.00, 0.00) (1.00, 1.00) 0.00\n", 1},
        {"P2D: hinge True motor 30.00 50.00 limits -10.00 20.00 True referenceAngle 30.00 reaction finite True\n", 1},
        {"P2D: hinge breakForce and enableCollision 12.00 True\n", 1},
        {"P2D: joint anchors after NaN (0.50, 0.00) False (1.00, 2.00) (0.50, 0.25)\n", 1},
        {"P2D: slider 1.00 3.00 angle 45.00\n", 1},
        {"P2D: wheel suspension 0.25 4.00 60.00\n", 1},
        {"P2D: target (1.00, 2.00) 7.00\n", 1},
        {"P2D: relative linearOffset after NaN (1.00, 1.00)\n", 1},
        {"P2D: distance and friction True 2.50 3.00\n", 1},
        {"P2D: spring 3.00 connected True\n", 1},
        {"P2D: effectors designedForTrigger True False nonTrigger False True\n", 1},
        {"P2D: area effector Collider 4.00 mask True 4096 True\n", 1},
        {"P2D: platform surfaceArc 90.00\n", 1},
        {"P2D: point, buoyancy, surface InverseSquared Collider 2.00 5.00 True\n", 1},
        {"P2D: gone connectedBody True\n", 1},
        {"P2D: connectedBody set to a gone body True\n", 1},
        {"P2D: gone joint dampingRatio NullReferenceException ''\n", 1},
        {"P2D: gone joint GetReactionForce NullReferenceException ''\n", 1},
        {"P2D: out-of-range effector enums InverseSquared Rigidbody Rigidbody\n", 1},
        {"P2D: null effector drag NullReferenceException\n", 1},
        {"P2D: NaN joint and effector values 0.01 0.00 0.00 1000000\n", 1},
        {"P2D: quitting\n", 1},
        {"Exception:", 0},
        {"host: calling Quit", 0},
    };
    TestSupport::ExpectLineCounts(run.output, lines);
    // Matters more here than above, since this game destroys objects and goes on calling them:
    // whatever those calls allocate must also be released by shut-down.
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;
}
