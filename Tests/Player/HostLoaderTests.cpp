// The player library entered the way the TV's host does: the host loader opens it, the stand-in
// TV service answers its version check, and the process ends with Game_Main's result.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <unistd.h>

#include <png.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "Tests/Support/EmulatedRun.h"
#include "Tests/Support/PlayedGame.h"
#include "Tests/Support/ScreenshotPixels.h"
#include "Tools/DemoGame/DemoGameAgent.h"
#include "Tools/DemoGame/DemoGameAnimation.h"
#include "Tools/DemoGame/DemoGameCanvas.h"
#include "Tools/DemoGame/DemoGameProcedural.h"
#include "Tools/DemoGame/DemoGameEffects.h"
#include "Tools/DemoGame/DemoGameGUI.h"
#include "Tools/DemoGame/DemoGameLines.h"
#include "Tools/DemoGame/DemoGameOverlays.h"
#include "Tools/DemoGame/DemoGamePhysics.h"
#include "Tools/DemoGame/DemoGameGem.h"
#include "Tools/DemoGame/DemoGamePhysicsApi.h"
#include "Tools/DemoGame/DemoGameJoints.h"
#include "Tools/DemoGame/DemoGameScene.h"
#include "Tools/DemoGame/DemoGameShadows.h"
#include "Tools/DemoGame/DemoGameTerrain.h"
#include "Tools/DemoGame/DemoGameTrees.h"
#include "Tools/DemoGame/DemoGameText.h"

namespace
{
struct HostRun
{
    int exitCode = -1000;
    std::string output;
    // From the first line that starts with the marker (the host flushes its own lines) to the
    // end of the process; negative when the marker never came.
    double secondsAfterMarker = -1.0;
};

HostRun RunHost(const std::string& environment, const std::string& options,
                const std::string& app = "/tmp/ostra-host-test-app", const std::string& storage = "/tmp/ostra-host-test-storage",
                const std::string& marker = std::string())
{
    const std::string command = "env " + TestSupport::PlayedGameEnvironment(OSTRA_HOST_LOADER) + environment + " '" +
                                OSTRA_HOST_LOADER + "' --headless " + options + " '" + app + "' '" + storage + "' 2>&1";
    HostRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char line[4096];
    bool marked = false;
    std::chrono::steady_clock::time_point markedAt;
    while (fgets(line, sizeof(line), pipe) != nullptr)
    {
        run.output += line;
        if (!marked && !marker.empty() && std::string(line).compare(0, marker.size(), marker) == 0)
        {
            marked = true;
            markedAt = std::chrono::steady_clock::now();
        }
    }
    const int status = pclose(pipe);
    if (marked)
        run.secondsAfterMarker = std::chrono::duration<double>(std::chrono::steady_clock::now() - markedAt).count();
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}
// The number after `label` in the last line that has it; -1 without one.
double LastNumberAfter(const std::string& output, const std::string& label)
{
    const size_t at = output.rfind(label);
    return at == std::string::npos ? -1.0 : std::atof(output.c_str() + at + label.size());
}

// What a played world shows its scripts: they run fixed steps, see it playing, Destroy takes an
// object, the axis follows a held key, a component whose class is gone is named, and a camera
// renders the depth texture it asks for.
void ExpectTheWorldPlayed(const std::string& output, bool heldKey)
{
    for (const char* line : {"DemoMover 'level0 mover': Application.isPlaying True\n",
                             "DemoMover 'level0 mover': 'Demo Doomed' was destroyed by Destroy\n",
                             "The referenced script on this Behaviour (Game Object 'Demo Floor') is missing!",
                             // The inset camera asks for depth, depth-normals and motion vectors; its
                             // frames render the camera-sized textures (a fifth of 1280 x 720).
                             "DemoMover 'level0 mover': 'Demo Side Camera' depthTextureMode 7, supportsMotionVectors True\n",
                             "DemoMover 'level0 mover': the inset camera's depth texture is 256 x 144, its depth-normals "
                             "texture 256 x 144\n"})
        EXPECT_NE(std::string::npos, output.find(line)) << line << "\n" << output;
    EXPECT_EQ(std::string::npos, output.find("Destroy may not be called from edit mode")) << output;
    // Each script component of the level is read with its own script's fields.
    EXPECT_EQ(std::string::npos, output.find("is corrupted!")) << output;
    // Fixed steps follow the game's time: more of them have run by the last report (every 60th
    // frame) than by the first frame's one.
    const size_t firstReport = output.find("FixedUpdate calls ");
    ASSERT_NE(std::string::npos, firstReport) << output;
    EXPECT_GT(LastNumberAfter(output, "FixedUpdate calls "), std::atof(output.c_str() + firstReport + 18)) << output;
    EXPECT_NE(std::string::npos, output.find("DemoMover 'level0 mover' Update 60: ")) << output;
    const double peak = LastNumberAfter(output, "Horizontal axis reached ");
    if (heldKey)
        EXPECT_GT(std::fabs(peak), 0.99) << output;
    else
        EXPECT_EQ(-1.0, peak) << output;
}

// The full-screen camera's projection (at the origin of its own frame, looking along +z) of a point
// relative to the camera, as fractions of the screenshot (y from the top); the demo's cameras keep
// the default 60 degree vertical field of view.
struct ScreenFraction
{
    double x, y;
};
ScreenFraction ProjectFromDemoCamera(double dx, double dy, double dz, double aspect)
{
    const double t = std::tan(30.0 * 3.14159265358979 / 180.0);
    return {0.5 + dx / (dz * t * aspect) * 0.5, 0.5 - dy / (dz * t) * 0.5};
}

// "Demo Swing" at the end of its clip, seen by the full-screen camera: the 0.6 quad moved to
// (-3.9, 3.6, 0), turned by the clip's 45 degrees and the additive tilt's 10 and gold, its start place
// (x -5.2) and the corner an unturned quad would cover showing the background; a point just past the
// edge of a quad turned 45 degrees, inside the corner of one turned 55, is gold. The clip plays in real time and holds its end: the shot
// shows that end once the clip's last event was heard before it, which at 60 frames a slow machine
// always is; a faster one than the clip's 0.4 s for those frames is not judged.
void ExpectDemoSwingInScreenshot(const std::string& path, const std::string& output)
{
    const size_t ended = output.find("DemoSwing: event OnSwingAngle(45.00)\n");
    const size_t tilted = output.find("DemoSwing: additive tilt 10.0 on top of swing\n");
    const size_t shot = output.find("host: screenshot ");
    ASSERT_NE(std::string::npos, shot) << output;
    if (ended == std::string::npos || ended > shot || tilted == std::string::npos || tilted > shot)
        return;
    TestSupport::ScreenshotPixels pixels;
    ASSERT_TRUE(pixels.Read(path)) << path;
    const uint32_t gold = (uint32_t)(DemoSwing::kEndColour[0] << 16 | DemoSwing::kEndColour[1] << 8 | DemoSwing::kEndColour[2]);
    const struct
    {
        int x, y;
        uint32_t rgb;
    } samples[] = {{235, 90, gold}, {265, 90, gold}, {274, 82, gold}, {261, 64, 0x3366CC}, {100, 90, 0x3366CC}};
    for (const auto& sample : samples)
    {
        const uint8_t* p = pixels.At(sample.x, sample.y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR((int)((sample.rgb >> (16 - 8 * c)) & 0xFF), (int)p[c], 1)
                << std::hex << sample.rgb << " at (" << std::dec << sample.x << ", " << sample.y << ") channel " << c;
    }
}

// "Demo Crate" fallen out of its gate onto "Demo Ground": each script's line once, the crate resting
// on the ground's top (y 0.30) by fixed step 40, and never a lost touch.
void ExpectDemoCrateLines(const std::string& output)
{
    auto count = [&output](const std::string& part) {
        size_t n = 0;
        for (size_t at = output.find(part); at != std::string::npos; at = output.find(part, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(1u, count("DemoCrateGate: OnTriggerEnter from 'Demo Crate'\n")) << output;
    EXPECT_EQ(1u, count("DemoCrateGate: OnTriggerExit from 'Demo Crate'\n")) << output;
    EXPECT_LT(output.find("DemoCrateGate: OnTriggerEnter"), output.find("DemoCrateGate: OnTriggerExit"));
    EXPECT_EQ(0u, count("OnCollisionExit")) << output;
    const std::string enter = "DemoCrate: OnCollisionEnter with 'Demo Ground', ";
    ASSERT_EQ(1u, count(enter)) << output;
    ASSERT_EQ(1u, count("DemoGround: OnCollisionEnter from 'Demo Crate', normal y ")) << output;
    int contacts = 0;
    float crateNormal = 0, groundNormal = 0;
    ASSERT_EQ(2, sscanf(output.c_str() + output.find(enter) + enter.size(), "%d contacts, normal y %f", &contacts, &crateNormal));
    const std::string ground = "DemoGround: OnCollisionEnter from 'Demo Crate', normal y ";
    ASSERT_EQ(1, sscanf(output.c_str() + output.find(ground) + ground.size(), "%f", &groundNormal));
    EXPECT_GE(contacts, 1);
    EXPECT_LE(contacts, 16);
    EXPECT_GT(std::fabs(crateNormal), 0.99f);
    EXPECT_FLOAT_EQ(crateNormal, -groundNormal);
    const std::string rest = "DemoCrate: fixed step 40, y ";
    ASSERT_EQ(1u, count(rest)) << output;
    float y = 0;
    int stays = 0;
    ASSERT_EQ(2, sscanf(output.c_str() + output.find(rest) + rest.size(), "%f, OnCollisionStay %d times", &y, &stays));
    EXPECT_NEAR(0.30f, y, 0.03f);
    EXPECT_GT(stays, 0);
}

// The crate's colour where it rests, judged once its script saw it there before the shot; above it
// the crate's colour is gone.
void ExpectDemoCrateInScreenshot(const std::string& path, const std::string& output)
{
    const size_t rested = output.find("DemoCrate: fixed step 40, y ");
    const size_t shot = output.find("host: screenshot ");
    ASSERT_NE(std::string::npos, shot) << output;
    if (rested == std::string::npos || rested > shot)
        return;
    TestSupport::ScreenshotPixels pixels;
    ASSERT_TRUE(pixels.Read(path)) << path;
    const uint8_t* on = pixels.At(797, 410);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR((int)DemoPhysics::kCrateColour[c], (int)on[c], 1) << "at (797, 410) channel " << c;
    const uint8_t* above = pixels.At(797, 367);
    EXPECT_FALSE(std::abs(above[0] - DemoPhysics::kCrateColour[0]) <= 1 && std::abs(above[1] - DemoPhysics::kCrateColour[1]) <= 1 &&
                 std::abs(above[2] - DemoPhysics::kCrateColour[2]) <= 1)
        << "the crate's colour at (797, 367)";
}

// "Demo Gem" (a convex mesh collider of the demo cube) at rest on the ground by the time the crate
// rests, before the shot: its colour where it lies, not above it.
void ExpectDemoGemInScreenshot(const std::string& path, const std::string& output)
{
    const size_t rested = output.find("DemoCrate: fixed step 40, y ");
    const size_t shot = output.find("host: screenshot ");
    ASSERT_NE(std::string::npos, shot) << output;
    if (rested == std::string::npos || rested > shot)
        return;
    TestSupport::ScreenshotPixels pixels;
    ASSERT_TRUE(pixels.Read(path)) << path;
    const uint8_t* on = pixels.At(498, 417);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR((int)DemoGem::kColour[c], (int)on[c], 1) << "at (498, 417) channel " << c;
    const uint8_t* above = pixels.At(498, 374);
    EXPECT_FALSE(std::abs(above[0] - DemoGem::kColour[0]) <= 1 && std::abs(above[1] - DemoGem::kColour[1]) <= 1 &&
                 std::abs(above[2] - DemoGem::kColour[2]) <= 1)
        << "the gem's colour at (498, 374)";
}

// "Demo Weight"'s weak weld broken by its weight (about 9.81 N) in the first step, once, and the
// weight resting on the ground's top (y 0.15) with the joint gone by fixed step 40.
void ExpectDemoJointLines(const std::string& output)
{
    auto count = [&output](const std::string& part) {
        size_t n = 0;
        for (size_t at = output.find(part); at != std::string::npos; at = output.find(part, at + 1))
            ++n;
        return n;
    };
    const std::string broke = "DemoWeight: OnJointBreak at ";
    ASSERT_EQ(1u, count(broke)) << output;
    float force = 0;
    ASSERT_EQ(1, sscanf(output.c_str() + output.find(broke) + broke.size(), "%f N", &force));
    EXPECT_GT(force, DemoJoints::kWeightBreakForce);
    EXPECT_LT(force, 50.0f);
    const std::string rest = "DemoWeight: fixed step 40, joint gone True, y ";
    ASSERT_EQ(1u, count(rest)) << output;
    float y = 0;
    ASSERT_EQ(1, sscanf(output.c_str() + output.find(rest) + rest.size(), "%f", &y));
    EXPECT_NEAR(0.15f, y, 0.03f);
    EXPECT_LT(output.find(broke), output.find(rest));
}

// The lamp hanging still from its hinge, always; the weight on the ground once its script saw it
// there before the shot, and its colour gone from where it was welded.
void ExpectDemoJointsInScreenshot(const std::string& path, const std::string& output)
{
    const size_t rested = output.find("DemoWeight: fixed step 40, ");
    const size_t shot = output.find("host: screenshot ");
    ASSERT_NE(std::string::npos, shot) << output;
    TestSupport::ScreenshotPixels pixels;
    ASSERT_TRUE(pixels.Read(path)) << path;
    auto is = [&pixels](int x, int y, const unsigned char* rgb) {
        const uint8_t* p = pixels.At(x, y);
        return std::abs(p[0] - rgb[0]) <= 1 && std::abs(p[1] - rgb[1]) <= 1 && std::abs(p[2] - rgb[2]) <= 1;
    };
    EXPECT_TRUE(is(795, 297, DemoJoints::kLampColour)) << "the lamp's colour at (795, 297)";
    if (rested == std::string::npos || rested > shot)
        return;
    EXPECT_TRUE(is(869, 432, DemoJoints::kWeightColour)) << "the weight's colour at (869, 432)";
    EXPECT_FALSE(is(869, 360, DemoJoints::kWeightColour)) << "the weight's colour at (869, 360)";
}

// The 2D body at rest on the 2D ground at the top left of the full-screen camera's view: its 16x16
// sprite (0.4 units) round its centre at y 3.215 as the camera projects it, the ground's sprite
// (1.2 x 0.2) below it and the top band's clear colour above both. The body is judged where it
// landed before the shot; the ground and the clear colour always.
// "Demo Agent" walked by its script from the floor into the strip: on the mesh from its start, its
// arrival at the destination's ground point raised by the base offset, and its yellow body where the
// full-screen camera shows that point, once it arrived before the shot.
void ExpectDemoAgentInScreenshot(const std::string& path, const std::string& output)
{
    EXPECT_EQ(1u, TestSupport::CountOccurrences(output, "DemoAgent: on NavMesh True\n")) << output;
    // The script logs the arrival on the first frame its remaining distance is under 0.05, and where
    // that frame leaves the agent depends on the frames' lengths: so anywhere within that radius of the
    // destination on the ground plane (plus the log's rounding to centimetres).
    EXPECT_EQ(1u, TestSupport::CountOccurrences(output, "DemoAgent: arrived at (")) << output;
    const size_t arrived = output.find("DemoAgent: arrived at ");
    if (arrived != std::string::npos)
    {
        float x = 0, y = 0, z = 0;
        ASSERT_EQ(3, sscanf(output.c_str() + arrived, "DemoAgent: arrived at (%f, %f, %f)", &x, &y, &z)) << output;
        EXPECT_LE(std::hypot(x + 5.30f, z - 0.80f), 0.05f + 0.01f) << output;
        EXPECT_NEAR(0.30f, y, 0.005f) << output;
    }
    const size_t shot = output.find("host: screenshot ");
    ASSERT_NE(std::string::npos, shot) << output;
    if (arrived == std::string::npos || arrived > shot)
        return;
    TestSupport::ScreenshotPixels pixels;
    ASSERT_TRUE(pixels.Read(path)) << path;
    const uint8_t* p = pixels.At(DemoAgent::kPixelX, DemoAgent::kPixelY);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR((int)DemoAgent::kBodyColour[c], (int)p[c], 1) << "channel " << c;
}

void ExpectDemoPhysics2DInScreenshot(const std::string& path, const std::string& output)
{
    const size_t landed = output.find("Demo2DBody: OnCollisionEnter2D with ");
    const size_t shot = output.find("host: screenshot ");
    ASSERT_NE(std::string::npos, shot) << output;
    ASSERT_NE(std::string::npos, landed) << output;
    TestSupport::ScreenshotPixels pixels;
    ASSERT_TRUE(pixels.Read(path)) << path;
    const struct
    {
        int x, y;
        uint32_t rgb;
        bool needsLanding;
    } samples[] = {{99, 130, 0x8C3CDC, true},  {99, 163, 0xA0643C, false}, {99, 15, 0x3366CC, false},
                   // The floating box half under the water's top, the water below it, the magenta quad above.
                   {99, 266, 0x3CC878, false}, {99, 288, 0x3CC878, false}, {40, 330, 0x1E6EBE, false},
                   {40, 250, 0xFF00FF, false}};
    for (const auto& sample : samples)
    {
        if (sample.needsLanding && landed > shot)
            continue;
        const uint8_t* p = pixels.At(sample.x, sample.y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR((int)((sample.rgb >> (16 - 8 * c)) & 0xFF), (int)p[c], 1)
                << std::hex << sample.rgb << " at (" << std::dec << sample.x << ", " << sample.y << ") channel " << c;
    }
}

// "Demo Terrain" drawn by its patches through the kind's terrain shaders: its flat front in the front
// layer's colour, its rising back in the back layer's.
void ExpectDemoTerrainInScreenshot(const std::string& path)
{
    TestSupport::ScreenshotPixels pixels;
    ASSERT_TRUE(pixels.Read(path)) << path;
    const struct
    {
        const int* pixel;
        const unsigned char* rgb;
    } samples[] = {{DemoTerrain::kFrontPixel, DemoTerrain::kFrontColour}, {DemoTerrain::kBackPixel, DemoTerrain::kBackColour},
                   // Its tree, drawn whole.
                   {DemoTrees::kTreePixel, DemoTrees::kTreeColour}};
    for (const auto& sample : samples)
    {
        const uint8_t* p = pixels.At(sample.pixel[0], sample.pixel[1]);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR((int)sample.rgb[c], (int)p[c], 1)
                << "at (" << sample.pixel[0] << ", " << sample.pixel[1] << ") channel " << c;
    }
}

// "Demo Ball" let go by its script: the world's gravity and the collider's own material at the start,
// the out-of-range layer refused, and at fixed step 40, resting on the ground (its top at y 0.5), a
// ray from y 3 down finds it 2.5 away and a one-slot overlap fills its slot.
void ExpectDemoBallLines(const std::string& output)
{
    auto count = [&output](const std::string& part) {
        size_t n = 0;
        for (size_t at = output.find(part); at != std::string::npos; at = output.find(part, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(1u, count( "DemoPhysicsApi: gravity (0.00, -9.81, 0.00), material 'Default (Instance)'\n")) << output;
    // After its own start's line: the 2D body's start is refused the same way, earlier.
    const size_t refused = output.find("layer numbers must be between 0 and 31", output.find("DemoPhysicsApi: gravity "));
    EXPECT_NE(std::string::npos, refused) << output;
    EXPECT_LT(output.find("DemoPhysicsApi: gravity "), refused) << output;
    const std::string ray = "DemoPhysicsApi: ray down hits 'Demo Ball' at ";
    ASSERT_EQ(1u, count(ray)) << output;
    float distance = 0;
    ASSERT_EQ(1, sscanf(output.c_str() + output.find(ray) + ray.size(), "%f", &distance)) << output;
    EXPECT_NEAR(2.5f, distance, 0.03f) << output;
    EXPECT_EQ(1u, count("DemoPhysicsApi: NonAlloc 1 of capacity 1\n")) << output;
}

// The ball at rest as the full-screen camera projects it: its colour at its centre's row, not above
// its top. Judged when it rested before the shot.
void ExpectDemoBallInScreenshot(const std::string& path, const std::string& output)
{
    const size_t rested = output.find("DemoPhysicsApi: ray down hits ");
    const size_t shot = output.find("host: screenshot ");
    ASSERT_NE(std::string::npos, shot) << output;
    if (rested == std::string::npos || rested > shot)
        return;
    TestSupport::ScreenshotPixels pixels;
    ASSERT_TRUE(pixels.Read(path)) << path;
    const unsigned char* rgb = DemoPhysicsApi::kBallColour;
    const uint8_t* on = pixels.At(557, 412);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR((int)rgb[c], (int)on[c], 1) << "at (557, 412) channel " << c;
    const uint8_t* above = pixels.At(557, 370);
    EXPECT_FALSE(std::abs(above[0] - rgb[0]) <= 1 && std::abs(above[1] - rgb[1]) <= 1 && std::abs(above[2] - rgb[2]) <= 1)
        << "the ball's colour at (557, 370)";
}

// "Demo Flag" raised by the flagpole's animator: the white 0.4 cube 2.5 above the pole at (-1.5, 1, 0)
// as the full-screen camera projects it (its lower half under the lines camera's region, which starts
// at the centre's row), nothing white where the lowered clip would hold it. The flag is judged once
// its script saw it up before the shot.
void ExpectDemoFlagInScreenshot(const std::string& path, const std::string& output)
{
    const size_t raised = output.find("DemoFlag: state Raised, flag at y 3.50\n");
    const size_t shot = output.find("host: screenshot ");
    ASSERT_NE(std::string::npos, shot) << output;
    ASSERT_NE(std::string::npos, raised) << output;
    if (raised > shot)
        return;
    // The pole stands at the camera's height, 6 ahead of it.
    const ScreenFraction up = ProjectFromDemoCamera(-1.5, DemoFlag::kRaisedY, 6.0, 1280.0 / 720.0);
    const ScreenFraction down = ProjectFromDemoCamera(-1.5, DemoFlag::kLoweredY, 6.0, 1280.0 / 720.0);
    EXPECT_EQ(DemoFlag::kPixelX, (int)(up.x * 1280.0));
    EXPECT_EQ(DemoFlag::kRaisedPixelY, (int)(up.y * 720.0));
    EXPECT_EQ(DemoFlag::kLoweredPixelY, (int)(down.y * 720.0));
    TestSupport::ScreenshotPixels pixels;
    ASSERT_TRUE(pixels.Read(path)) << path;
    const uint8_t* white = pixels.At(DemoFlag::kPixelX, DemoFlag::kRaisedShownY);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(255, (int)white[c], 1) << "raised flag, channel " << c;
    const uint8_t* lowered = pixels.At(DemoFlag::kPixelX, DemoFlag::kLoweredPixelY);
    EXPECT_FALSE(lowered[0] > 250 && lowered[1] > 250 && lowered[2] > 250) << "the lowered place shows white";
}

// The procedural material's two outputs, drawn by their own camera over the scene's background: the
// baked 2x2 checker point-sampled over x 100-180, y 610-690, and the unbaked output's blue placeholder
// over x 200-260, y 620-680; the region's other pixels keep the background.
void ExpectDemoProceduralInScreenshot(const std::string& path)
{
    using namespace DemoProcedural;
    TestSupport::ScreenshotPixels shot;
    ASSERT_TRUE(shot.Read(path)) << path;
    ASSERT_EQ(1280, shot.width);
    ASSERT_EQ(720, shot.height);
    const uint32_t light = (uint32_t)(kLight[0] << 16 | kLight[1] << 8 | kLight[2]);
    const uint32_t dark = (uint32_t)(kDark[0] << 16 | kDark[1] << 8 | kDark[2]);
    const struct
    {
        int x, y;
        uint32_t rgb;
    } samples[] = {{120, 630, light}, {160, 630, dark},     {120, 670, dark},     {160, 670, light},
                   {102, 612, light}, {177, 687, light},    {230, 650, 0x0000FF}, {202, 622, 0x0000FF},
                   {190, 650, 0x3366CC}, {230, 615, 0x3366CC}, {265, 650, 0x3366CC}, {95, 650, 0x3366CC}};
    for (const auto& sample : samples)
    {
        const uint8_t* p = shot.At(sample.x, sample.y);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ((int)((sample.rgb >> (16 - 8 * c)) & 0xFF), (int)p[c])
                << std::hex << sample.rgb << " at (" << std::dec << sample.x << ", " << sample.y << ") channel " << c;
    }
}

// The stored sprite, drawn flipped by its own camera over pixels x 430-530, y 20-70 of the 1280 x 720
// screen: its texture's right half (yellow) on the left, its left half (red) on the right, the main
// camera's background beside it.
void ExpectDemoSpriteInScreenshot(const std::string& path)
{
    TestSupport::ScreenshotPixels shot;
    ASSERT_TRUE(shot.Read(path)) << path;
    ASSERT_EQ(1280, shot.width);
    ASSERT_EQ(720, shot.height);
    const struct
    {
        int x, y;
        uint32_t rgb;
    } samples[] = {{455, 45, 0xF0C800}, {505, 45, 0xDC2828}, {432, 22, 0xF0C800}, {527, 67, 0xDC2828},
                   {425, 45, 0x3366CC}, {535, 45, 0x3366CC}, {440, 75, 0x3366CC},
                   // DemoSprites: the yellow half tinted (1, 0.5, 1) over x 545-585, and the traced disc
                   // 60 pixels wide around x 630, its traced mesh not reaching past the disc's box.
                   {565, 45, 0xF06400}, {548, 30, 0xF06400}, {592, 45, 0x3366CC}, {630, 45, 0x28C8F0},
                   {608, 45, 0x28C8F0}, {652, 45, 0x28C8F0}, {596, 45, 0x3366CC}, {664, 45, 0x3366CC},
                   {603, 24, 0x3366CC}};
    for (const auto& sample : samples)
    {
        const uint8_t* p = shot.At(sample.x, sample.y);
        // The tint's half is a byte of the vertex colour: the tinted yellow within 2 of the exact product.
        const int tolerance = sample.rgb == 0xF06400 ? 2 : 0;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR((int)((sample.rgb >> (16 - 8 * c)) & 0xFF), (int)p[c], tolerance)
                << std::hex << sample.rgb << " at (" << std::dec << sample.x << ", " << sample.y << ") channel " << c;
    }
}

// The demo's line and trail through their own camera over x 430-630, y 100-160: the line's middle
// halfway between the red and blue its script gave it, the trail green behind its object, which its
// script has moved 60 pixels right of x 430 by the screenshot, and the background beyond.
void ExpectDemoLinesInScreenshot(const std::string& path)
{
    TestSupport::ScreenshotPixels shot;
    ASSERT_TRUE(shot.Read(path)) << path;
    ASSERT_EQ(1280, shot.width);
    ASSERT_EQ(720, shot.height);
    const uint32_t background = (uint32_t)(DemoLines::kBackground[0] << 16 | DemoLines::kBackground[1] << 8 | DemoLines::kBackground[2]);
    const struct
    {
        int x, y;
        uint32_t rgb;
    } samples[] = {{530, DemoLines::kLineY, 0x800080}, {445, DemoLines::kTrailY, 0x00C800}, {620, DemoLines::kTrailY, background},
                   {530, 130, background}, {425, DemoLines::kLineY, 0x3366CC}};
    for (const auto& sample : samples)
    {
        const uint8_t* p = shot.At(sample.x, sample.y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR((int)((sample.rgb >> (16 - 8 * c)) & 255), (int)p[c], 3)
                << std::hex << sample.rgb << std::dec << " channel " << c << " at (" << sample.x << ", " << sample.y << ")";
    }
}

// The demo's particle system stands still up and left of the cube: its billboards, 0.6 across and growing,
// turning, face the full-screen camera over its emitter in the start colour DemoParticles gave them; above
// and left of them the background shows. The legacy emitter's white squares, 0.2 across, mirror them up and right, below the top
// band's grey box.
void ExpectDemoParticlesInScreenshot(const std::string& path)
{
    TestSupport::ScreenshotPixels shot;
    ASSERT_TRUE(shot.Read(path)) << path;
    ASSERT_EQ(1280, shot.width);
    ASSERT_EQ(720, shot.height);
    const struct
    {
        int x, y;
        uint32_t rgb;
    } samples[] = {{328, 131, 0x33FF99}, {328, 70, 0x3366CC}, {260, 131, 0x3366CC}, {952, 131, 0xFFFFFF}, {952, 90, 0x3366CC}};
    for (const auto& sample : samples)
    {
        const uint8_t* p = shot.At(sample.x, sample.y);
        EXPECT_EQ(sample.rgb, (uint32_t)(p[0] << 16 | p[1] << 8 | p[2])) << std::hex << "at (" << std::dec << sample.x
                                                                         << ", " << sample.y << ")";
    }
}

// The stored text mesh, white "Hello" of the built-in font on its camera's blue over pixels x 1000-1240,
// y 608-704: letters in the middle of the region, blue between them and at its corners, every pixel a
// blend of the two; the main camera's background just outside.
// DemoGUI's button and label in the default skin, before the click: the button's rectangle is its
// grey up to its edges but for its light text, the level's blue just outside; the label's light
// text lies on the level's blue, with no box of its own.
void ExpectDemoGUIInScreenshot(const std::string& path)
{
    TestSupport::ScreenshotPixels shot;
    ASSERT_TRUE(shot.Read(path)) << path;
    struct Region
    {
        const int* rect;
        int grey, text, blue;
    };
    Region regions[] = {{DemoGUI::kButton, 0, 0, 0}, {DemoGUI::kLabel, 0, 0, 0}};
    for (Region& region : regions)
        for (int y = region.rect[1]; y < region.rect[1] + region.rect[3]; ++y)
            for (int x = region.rect[0]; x < region.rect[0] + region.rect[2]; ++x)
            {
                const uint8_t* p = shot.At(x, y);
                region.grey += p[0] == 128 && p[1] == 128 && p[2] == 128;
                region.text += p[0] == 230 && p[1] == 230 && p[2] == 230;
                region.blue += p[2] > p[0] + 100 && p[2] > p[1] + 50;
            }
    const int buttonArea = DemoGUI::kButton[2] * DemoGUI::kButton[3];
    const int labelArea = DemoGUI::kLabel[2] * DemoGUI::kLabel[3];
    EXPECT_GT(regions[0].grey, buttonArea * 9 / 10) << "the button's box";
    EXPECT_GT(regions[0].text, 10) << "the button's text";
    EXPECT_EQ(0, regions[0].blue) << "the button's box covers its rectangle";
    EXPECT_GT(regions[1].text, 40) << "the label's text";
    EXPECT_GT(regions[1].blue, labelArea * 3 / 4) << "the label has no box";
    EXPECT_EQ(0, regions[1].grey) << "the label has no box";
    // The button's corners are its own; a pixel beyond each edge is not.
    const int* b = DemoGUI::kButton;
    struct Sample
    {
        int x, y;
        bool grey;
    };
    const Sample samples[] = {{b[0], b[1], true},           {b[0] + b[2] - 1, b[1] + b[3] - 1, true},
                              {b[0] - 1, b[1] + 20, false}, {b[0] + b[2], b[1] + 20, false},
                              {b[0] + 20, b[1] - 1, false}, {b[0] + 20, b[1] + b[3], false}};
    for (const Sample& sample : samples)
    {
        const uint8_t* p = shot.At(sample.x, sample.y);
        EXPECT_EQ(sample.grey, p[0] == 128 && p[1] == 128 && p[2] == 128) << sample.x << ", " << sample.y;
    }
}

void ExpectDemoTextInScreenshot(const std::string& path)
{
    TestSupport::ScreenshotPixels shot;
    ASSERT_TRUE(shot.Read(path)) << path;
    ASSERT_EQ(1280, shot.width);
    ASSERT_EQ(720, shot.height);
    int white = 0, blue = 0, other = 0;
    int left = shot.width, right = -1;
    for (int y = DemoText::kRegionTop; y < DemoText::kRegionTop + DemoText::kRegionHeight; ++y)
        for (int x = DemoText::kRegionLeft; x < DemoText::kRegionLeft + DemoText::kRegionWidth; ++x)
        {
            const uint8_t* p = shot.At(x, y);
            if (p[0] == 0 && p[1] == 0 && p[2] == 255)
                ++blue;
            else if (p[0] >= 250 && p[1] >= 250 && p[2] >= 250)
            {
                ++white;
                left = std::min(left, x);
                right = std::max(right, x);
            }
            else if (p[2] != 255 || std::abs((int)p[0] - (int)p[1]) > 2)
                ++other;
        }
    EXPECT_GT(white, 300) << "the letters";
    EXPECT_GT(blue, DemoText::kRegionWidth * DemoText::kRegionHeight / 2) << "the camera's background";
    EXPECT_EQ(0, other) << "only white, blue and their blends";
    // Centred: as far from the region's left edge as from its right.
    const int centre = DemoText::kRegionLeft + DemoText::kRegionWidth / 2;
    EXPECT_NEAR(centre, (left + right) / 2.0, 6.0);
    EXPECT_GT(right - left, 100) << "five letters wide";
    const int corners[4][2] = {{DemoText::kRegionLeft + 1, DemoText::kRegionTop + 1},
                               {DemoText::kRegionLeft + DemoText::kRegionWidth - 2, DemoText::kRegionTop + 1},
                               {DemoText::kRegionLeft + 1, DemoText::kRegionTop + DemoText::kRegionHeight - 2},
                               {DemoText::kRegionLeft + DemoText::kRegionWidth - 2,
                                DemoText::kRegionTop + DemoText::kRegionHeight - 2}};
    for (const auto& corner : corners)
    {
        const uint8_t* p = shot.At(corner[0], corner[1]);
        EXPECT_EQ(0x0000FFu, (uint32_t)(p[0] << 16 | p[1] << 8 | p[2])) << "at (" << corner[0] << ", " << corner[1] << ")";
    }
    const uint8_t* outside = shot.At(DemoText::kRegionLeft - 4, DemoText::kRegionTop + 40);
    EXPECT_EQ(0x3366CCu, (uint32_t)(outside[0] << 16 | outside[1] << 8 | outside[2]));
}

// The demo's overlay canvas, drawn after every camera: its panel is grey to the corners, holds the
// white text, and the background just beside it is left alone.
void ExpectDemoCanvasInScreenshot(const std::string& path)
{
    TestSupport::ScreenshotPixels shot;
    ASSERT_TRUE(shot.Read(path)) << path;
    using namespace DemoCanvas;
    size_t grey = 0, white = 0, other = 0;
    for (int y = kPanelTop; y < kPanelTop + kPanelHeight; ++y)
        for (int x = kPanelLeft; x < kPanelLeft + kPanelWidth; ++x)
        {
            const uint8_t* p = shot.At(x, y);
            if (p[0] == kPanelGrey && p[1] == kPanelGrey && p[2] == kPanelGrey)
                ++grey;
            else if (p[0] > 240 && p[1] > 240 && p[2] > 240)
                ++white;
            else if (p[0] != p[1] || p[1] != p[2])
                ++other; // text edges blend grey with white: grey levels, never a colour
        }
    const size_t area = (size_t)kPanelWidth * kPanelHeight;
    EXPECT_GT(grey, area * 8 / 10) << "mostly the panel's grey";
    EXPECT_GT(white, 300u) << "the text's strokes";
    EXPECT_EQ(0u, other);
    const int corners[4][2] = {{kPanelLeft + 1, kPanelTop + 1},
                               {kPanelLeft + kPanelWidth - 2, kPanelTop + 1},
                               {kPanelLeft + 1, kPanelTop + kPanelHeight - 2},
                               {kPanelLeft + kPanelWidth - 2, kPanelTop + kPanelHeight - 2}};
    for (const auto& corner : corners)
        EXPECT_EQ((int)kPanelGrey, (int)shot.At(corner[0], corner[1])[0]) << corner[0] << ", " << corner[1];
    const uint32_t background = 0x3366CC;
    const int outside[3][2] = {{kPanelLeft - 3, kPanelTop + 60}, {kPanelLeft + kPanelWidth + 2, kPanelTop + 60},
                               {kPanelLeft + 200, kPanelTop - 3}};
    for (const auto& at : outside)
    {
        const uint8_t* p = shot.At(at[0], at[1]);
        EXPECT_EQ(background, (uint32_t)(p[0] << 16 | p[1] << 8 | p[2])) << at[0] << ", " << at[1];
    }
}

// The full-screen camera's GUI layer after its image: the framed GUI texture's texels (point
// sampling; colour 0.5 draws them as they are, up to the one step of its byte 128), its 2-pixel
// frame kept at the box's edges; and the yellow screen text inside its region, starting at the
// rounded viewport position, nothing yellow just round it; and the cyan billboard the camera draws
// in the top band.
void ExpectDemoOverlaysInScreenshot(const std::string& path)
{
    TestSupport::ScreenshotPixels shot;
    ASSERT_TRUE(shot.Read(path)) << path;
    const auto matches = [&](int x, int y, uint32_t expected) {
        const uint8_t* p = shot.At(x, y);
        for (int c = 0; c < 3; ++c)
            if (std::abs((int)p[c] - (int)((expected >> (16 - 8 * c)) & 0xFF)) > 1)
                return false;
        return true;
    };
    const uint32_t frame = 0xF0F0F0u, centre = 0xC828A0u;
    const int left = DemoOverlays::kTextureLeft, top = DemoOverlays::kTextureTop, size = DemoOverlays::kTextureSize;
    const struct
    {
        int x, y;
        uint32_t expected;
    } samples[] = {
        {left + size / 2, top + size / 2, centre}, {left, top + size / 2, frame},
        {left + 1, top + size / 2, frame},         {left + 2, top + size / 2, centre},
        {left + size - 1, top + size / 2, frame},  {left + size / 2, top, frame},
        {left + size / 2, top + size - 2, frame},  {left + size / 2, top + size - 3, centre},
    };
    for (const auto& s : samples)
        EXPECT_TRUE(matches(s.x, s.y, s.expected)) << std::hex << s.expected << " at (" << std::dec << s.x << ", " << s.y << ")";
    EXPECT_FALSE(matches(left - 1, top + size / 2, frame));
    EXPECT_FALSE(matches(left + size, top + size / 2, frame));

    const auto yellow = [&](int x, int y) {
        const uint8_t* p = shot.At(x, y);
        return p[0] >= 250 && p[1] >= 250 && p[2] <= 10;
    };
    int inside = 0, outside = 0;
    int minX = shot.width, maxX = -1, minY = shot.height;
    for (int y = DemoOverlays::kTextTop - 8; y < DemoOverlays::kTextBottom + 8; ++y)
        for (int x = 0; x < DemoOverlays::kTextRight + 20; ++x)
        {
            if (!yellow(x, y))
                continue;
            const bool within = x >= DemoOverlays::kTextLeft && x < DemoOverlays::kTextRight &&
                                y >= DemoOverlays::kTextTop && y < DemoOverlays::kTextBottom;
            (within ? inside : outside)++;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
        }
    EXPECT_GT(inside, 300) << "the letters";
    EXPECT_EQ(0, outside);
    // x 0.02 of 1280 rounds to 26; y 0.23 of 720 to 166 from the bottom, row 554 from the top.
    EXPECT_NEAR(26, minX, 4);
    EXPECT_NEAR(554, minY, 10);
    EXPECT_GT(maxX - minX, 150) << "twelve letters wide";

    // The billboard in the full-screen camera's view: cyan to a pixel inside its box, the top band's
    // clear colour a few pixels outside it.
    const uint32_t cyan = (uint32_t)(DemoOverlays::kBillboardColour[0] << 16 | DemoOverlays::kBillboardColour[1] << 8 |
                                     DemoOverlays::kBillboardColour[2]);
    const int bl = DemoOverlays::kBillboardLeft, bt = DemoOverlays::kBillboardTop, bs = DemoOverlays::kBillboardSize;
    const struct
    {
        int x, y;
        uint32_t expected;
    } billboard[] = {{bl + bs / 2, bt + bs / 2, cyan}, {bl + 1, bt + 1, cyan},          {bl + bs - 2, bt + bs - 2, cyan},
                     {bl - 3, bt + bs / 2, 0x3366CC},  {bl + bs + 2, bt + bs / 2, 0x3366CC}, {bl + bs / 2, bt - 3, 0x3366CC},
                     {bl + bs / 2, bt + bs + 2, 0x3366CC}};
    for (const auto& s : billboard)
        EXPECT_TRUE(matches(s.x, s.y, s.expected)) << std::hex << s.expected << " at (" << std::dec << s.x << ", " << s.y << ")";
}

// The demo's halo, lens flare and projector in the full-screen camera's top band: the halo a bright
// disc on its light (red and green well above the band's clear colour at its centre, clear a few
// pixels past its size), the flare's green disc, and the projector's tint only inside its frustum on
// the grey quad.
void ExpectDemoEffectsInScreenshot(const std::string& path)
{
    TestSupport::ScreenshotPixels shot;
    ASSERT_TRUE(shot.Read(path)) << path;
    ASSERT_EQ(1280, shot.width);
    ASSERT_EQ(720, shot.height);
    const uint32_t clear = 0x3366CC;
    const auto rgb = [&](int x, int y) {
        const uint8_t* p = shot.At(x, y);
        return (uint32_t)(p[0] << 16 | p[1] << 8 | p[2]);
    };
    const int* halo = DemoEffects::kHaloCentre;
    const uint8_t* centre = shot.At(halo[0], halo[1]);
    EXPECT_GE((int)centre[0], 0x33 + 80) << "halo centre red";
    EXPECT_GE((int)centre[1], 0x66 + 80) << "halo centre green";
    EXPECT_EQ(clear, rgb(halo[0] + 45, halo[1])) << "beyond the halo";
    // A disc, not its square: the square's corner past the halo's size adds nothing.
    EXPECT_EQ(clear, rgb(halo[0] + 21, halo[1] - 21)) << "the halo's corner";
    const int* flare = DemoEffects::kFlareCentre;
    EXPECT_GE((int)shot.At(flare[0], flare[1])[1], 200) << "flare centre green";
    EXPECT_EQ(clear, rgb(flare[0] + 40, flare[1])) << "beyond the flare";
    // Its quad's corner, past the disc, keeps the clear colour but for the texture's filtering at the rim.
    EXPECT_LE((int)shot.At(flare[0] + 25, flare[1] - 25)[1], 0x66 + 8) << "the flare's corner";
    const uint32_t tint = (uint32_t)(DemoEffects::kProjectorColour[0] << 16 | DemoEffects::kProjectorColour[1] << 8 |
                                     DemoEffects::kProjectorColour[2]);
    const uint32_t grey = (uint32_t)(DemoEffects::kQuadColour[0] << 16 | DemoEffects::kQuadColour[1] << 8 | DemoEffects::kQuadColour[2]);
    EXPECT_EQ(tint, rgb(DemoEffects::kProjectorCentre[0], DemoEffects::kProjectorCentre[1])) << std::hex << "projected";
    EXPECT_EQ(grey, rgb(DemoEffects::kQuadLeft + 6, DemoEffects::kQuadTop + 5)) << std::hex << "outside the projector";
}

// The demo's end-of-frame drawing: a clear to the main camera's background (DemoLook sets it to
// (0.2, 0.4, 0.8)), and across the middle half of the height the quad of the broken shader's
// material (the error shader's magenta) on the left and the tint material's stored colour on the
// right; after it, level0's camera draws its inset at the top right (the top fifth of the rows, the
// right fifth of the columns): looking along -z it sees its sky's -z face. The full-screen camera
// draws over the quads: the green cube at the centre, the lit sphere in the left part of the middle
// row, the skinned cylinder in the right third; the terrain covers the tint quad's lower right corner.
void ExpectDemoQuadsInScreenshot(const std::string& path)
{
    TestSupport::ScreenshotPixels shot;
    ASSERT_TRUE(shot.Read(path)) << path;
    ASSERT_GT(shot.width, 8);
    ASSERT_GT(shot.height, 8);
    struct Sample
    {
        double x, y;
        uint32_t rgb;
    };
    const uint32_t background = 0x3366CC; // (51, 102, 204)
    const Sample samples[] = {
        {0.45, 0.5, 0xFF00FF}, {0.6, 0.65, 0xFF3300}, {0.05, 0.3, 0xFF00FF}, {0.95, 0.6, 0xFF3300},
        {0.25, 0.1, background}, {0.75, 0.16, background}, {0.25, 0.9, background}, {0.75, 0.9, background},
        {0.9, 0.1, 0x5AA0E6},  {0.81, 0.01, 0x5AA0E6}, {0.99, 0.19, 0x5AA0E6}, {0.79, 0.1, background},
        {0.9, 0.21, background}, {0.47, 0.5, 0x00C800},
    };
    for (const Sample& sample : samples)
    {
        EXPECT_EQ(sample.rgb, shot.AtFraction(sample.x, sample.y))
            << std::hex << "at (" << sample.x << ", " << sample.y << ") of " << std::dec << shot.width << " x " << shot.height;
    }
    // The camera's own background at the corner.
    const uint8_t* corner = shot.At(2, 2);
    EXPECT_EQ(background, (uint32_t)(corner[0] << 16 | corner[1] << 8 | corner[2]));

    const double aspect = (double)shot.width / shot.height;
    // The half-transparent veil before the cube's right part, blended by its alpha over the cube's
    // front face and, beside the cube, over the tint quad's orange.
    {
        const double alpha = DemoScene::kVeilAlpha;
        const float* eye = DemoScene::kCameraPosition;
        const float* cube = DemoScene::kCubePosition;
        const float* veil = DemoScene::kVeilPosition;
        const unsigned char orange[3] = {0xFF, 0x33, 0x00};
        const struct
        {
            const char* what;
            double x, y, z;
            const unsigned char* under;
        } veiled[] = {
            {"the veil over the cube", cube[0] + 0.25, cube[1], cube[2] - 0.5, DemoScene::kCubeColour},
            {"the veil beside the cube", veil[0] + 0.4, veil[1], veil[2], orange},
        };
        for (const auto& v : veiled)
        {
            const ScreenFraction at = ProjectFromDemoCamera(v.x - eye[0], v.y - eye[1], v.z - eye[2], aspect);
            const uint8_t* p = shot.At((int)(at.x * shot.width), (int)(at.y * shot.height));
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(alpha * DemoScene::kVeilColour[c] + (1.0 - alpha) * v.under[c], p[c], 2.5)
                    << v.what << " at (" << at.x << ", " << at.y << "), channel " << c;
        }
    }
    // The lit sphere: a radius-1 sphere 3 units left of the camera's axis, 6 ahead. The ray through
    // its centre meets it where the normal points back along the ray; the pixel there is the
    // albedo DemoLook sets, (1, 0.8, 0), times the flat ambient 0.2 plus the light's colour
    // (1, 0.96, 0.9) at intensity 1.5 times the cosine to the light, pitched 50 degrees down and
    // turned 30 degrees right.
    const double toSphere[3] = {-3.0, 0.0, 6.0};
    const ScreenFraction centre = ProjectFromDemoCamera(toSphere[0], toSphere[1], toSphere[2], aspect);
    const double length = std::sqrt(toSphere[0] * toSphere[0] + toSphere[2] * toSphere[2]);
    const double pitch = 50.0 * 3.14159265358979 / 180.0, yaw = 30.0 * 3.14159265358979 / 180.0;
    const double towardsLight[3] = {-std::cos(pitch) * std::sin(yaw), std::sin(pitch), -std::cos(pitch) * std::cos(yaw)};
    const double cosine = -(toSphere[0] * towardsLight[0] + toSphere[2] * towardsLight[2]) / length;
    const double albedo[3] = {1.0, 0.8, 0.0}, light[3] = {1.0, 0.96, 0.9};
    const uint8_t* lit = shot.At((int)(centre.x * shot.width), (int)(centre.y * shot.height));
    for (int c = 0; c < 3; ++c)
    {
        const double expected = std::min(1.0, albedo[c] * (0.2 + 1.5 * light[c] * std::max(0.0, cosine))) * 255.0;
        EXPECT_NEAR(expected, lit[c], 4.0) << "the sphere's centre, channel " << c;
    }
    EXPECT_GT(lit[0], 150); // yellow: red and green, no blue
    EXPECT_GT(lit[1], 110);
    EXPECT_LT(lit[2], 10);
    // Shaded across its face: the middle row over the sphere's part holds many colours.
    std::set<uint32_t> colours;
    for (int x = shot.width / 8; x <= 3 * shot.width / 8; ++x)
    {
        const uint8_t* p = shot.At(x, shot.height / 2);
        colours.insert((uint32_t)(p[0] << 16 | p[1] << 8 | p[2]));
    }
    EXPECT_GE(colours.size(), 16u);
    // The cylinder ("Right Arm" held 3 units right of the axis, hanging from 0.5 above the camera's
    // height): on the middle row in the right third, its lit blue over the tint's orange.
    const ScreenFraction arm = ProjectFromDemoCamera(3.0, 0.0, 6.0, aspect);
    int cylinder = 0;
    for (int x = 2 * shot.width / 3; x < shot.width; ++x)
    {
        const uint8_t* p = shot.At(x, shot.height / 2);
        if (p[2] > p[0] && p[2] > 100)
            ++cylinder;
    }
    EXPECT_GT(cylinder, shot.width / 40) << "the cylinder near " << arm.x;
    const uint8_t* onArm = shot.At((int)(arm.x * shot.width), shot.height / 2);
    EXPECT_GT(onArm[2], onArm[0]) << "the cylinder at " << arm.x;
}

// The mirror sphere in the inset camera's view (the camera at (0, 1, -6) turned to look along -z,
// drawn into the top right fifth): a realtime reflection probe at its centre rendered the red wall
// 2 units behind that camera, which neither camera shows. At the sphere's centre the reflected ray
// runs back towards the camera, into the wall: red though no wall is in view. (The pixel
// (3W/4, H/2) is the full-screen camera's, where the skinned cylinder is; the sphere's centre is
// tested instead.)
void ExpectTheMirrorShowsTheWallBehindTheInsetCamera(const std::string& path)
{
    TestSupport::ScreenshotPixels shot;
    ASSERT_TRUE(shot.Read(path)) << path;
    const double mirror[3] = {-3.08, 2.73, -12.0}, camera[3] = {0.0, 1.0, -6.0};
    // In the inset camera's frame: its right is world -x, its depth world -z.
    const double aspect = (0.2 * shot.width) / (0.2 * shot.height);
    const ScreenFraction inInset =
        ProjectFromDemoCamera(-(mirror[0] - camera[0]), mirror[1] - camera[1], -(mirror[2] - camera[2]), aspect);
    const double fx = 0.8 + 0.2 * inInset.x, fy = 0.2 * inInset.y;
    const uint8_t* p = shot.At((int)(fx * shot.width), (int)(fy * shot.height));
    EXPECT_TRUE(p[0] > 2 * p[1] && p[0] > 2 * p[2])
        << "the mirror's centre at (" << fx << ", " << fy << "): " << (int)p[0] << " " << (int)p[1] << " " << (int)p[2];
}

// How often `text` appears in `output`.
size_t Occurrences(const std::string& output, const std::string& text)
{
    size_t count = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
        ++count;
    return count;
}

// The root's cube (a unit cube) flies out of the full-screen camera's view through its right side,
// 0.16 to the right each frame: the first frame whose position puts the box past the right plane
// of the frustum (the camera 6 units before it); the frame after hears of it before its scripts.
int DemoRootInvisibleFrame(double aspect)
{
    const double edge = 6.5 * std::tan(30.0 * 3.14159265358979 / 180.0) * aspect + 0.5;
    float x = 0.0f;
    for (int frame = 1; frame < 1000; ++frame)
    {
        x += 16.0f * 0.01f;
        if (x > edge)
            return frame + 1;
    }
    return -1;
}
} // namespace

TEST(HostLoader, StartUpChecksOfTheTvServiceAndSdl)
{
    struct Case
    {
        const char* environment;
        int exitCode; // as the process reports it: -1 is 255
        const char* mustPrint;
        const char* mustNotPrint;
    };
    const Case cases[] = {
        {"OSTRA_TV_PLATFORM_VERSION=1000", 1, "[Game_Main:214] CAN'T USE MOUSE - VER : (1000) \n", "Kavik PFM Ver"},
        {"OSTRA_TV_PLATFORM_VERSION=999", 1, "[Game_Main:214] CAN'T USE MOUSE - VER : (999) \n", "Kavik PFM Ver"},
        // 1001 goes on to the scripting runtime, which refuses a data folder without the engine assembly.
        {"OSTRA_TV_PLATFORM_VERSION=1001", 1, "could not be read\nFailed to load mono\n", "CAN'T USE MOUSE"},
        {"OSTRA_TV_NO_EVENT_MANAGER=1", 1,
         "[Game_Main:209] Kavik PFM Ver : (1001) \n[Game_Main:223](ERROR) EVENT MANAGER NULL !! \n", "mono"},
        // A failing SDL start ends the game silently.
        {"SDL_VIDEODRIVER=no-such-driver", 255, "[Game_Main:209] Kavik PFM Ver : (1001) \nhost: Game_Main returned -1",
         "mono"},
    };
    for (const Case& c : cases)
    {
        const HostRun run = RunHost(c.environment, "");
        EXPECT_EQ(c.exitCode, run.exitCode) << c.environment << "\n" << run.output;
        EXPECT_NE(std::string::npos, run.output.find(c.mustPrint)) << c.environment << "\n" << run.output;
        EXPECT_EQ(std::string::npos, run.output.find(c.mustNotPrint)) << c.environment << "\n" << run.output;
    }
}

TEST(HostLoader, RejectsUnknownOptionsAndBadTimes)
{
    // Frames are whole and not negative; a time or frame count must be a number.
    for (const char* options : {"--no-such-option", "--quit-after-frames 1.5", "--quit-after-frames -1",
                                "--quit-after soon", "--hold-key-after-frames 10 349 2.5", "--key-after-frames 10",
                                "--frames-after 3", "--click-after-frames 10 680", "--click-after 1 -5 20",
                                "--click-after-frames 10 680 y"})
    {
        const HostRun run = RunHost("", options);
        EXPECT_EQ(2, run.exitCode) << options << "\n" << run.output;
        EXPECT_NE(std::string::npos, run.output.find("usage:")) << options;
    }
}

// The demo game played as the TV plays it: every start-up step, frames, and an end from a host
// thread, with nothing of the engine left behind, and a shut-down that ends (its length is the
// machine's: the headless surface keeps one frame in flight, so the clean-up's wait for the GPU has
// no backlog of frames to render, and the CLI runtime waits 2 s for its finalizer thread).
TEST(HostLoader, TheDemoGamePlaysAndEndsByQuitOrByTheHubKey)
{
    OSTRA_SKIP_WHEN_EMULATION_OUTLASTS_THE_LIMIT("240 frames of the demo at 13 to 17 s a frame; Tools/armv7/play_demo.sh plays "
                                                 "it under qemu");
    char folder[] = "/tmp/ostra-host-demo-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string app = std::string(folder) + "/app";
    const std::string storage = std::string(folder) + "/storage";
    ASSERT_TRUE(TestSupport::WriteDemoFolder(OSTRA_DEMO_DATA_TOOL, OSTRA_ENGINE_DLL, app));
    ASSERT_EQ(0, system(("cp '" + std::string(OSTRA_ENGINE_DLL) + "' '" + app + "/resources/Data/Managed/' && mkdir -p '" +
                         storage + "'")
                            .c_str()));
    struct Case
    {
        const char* options;
        int exitCode;
        const char* endLine;
        bool pressesOK;
        bool holdsKey;
        bool clicks;
    };
    // Everything the host does comes at frames the game played, so a loaded machine plays the same
    // game. The remote's OK key (symbol 354, Return to scripts) reaches the script through Input,
    // which stores the count in the preferences and names the scene.
    // The remote's left key (symbol 349) held for 60 frames moves the "Horizontal" axis all the way.
    // The first run also takes a screenshot at frame 60: the root's cube has left the view (frame 46),
    // so it hides none of the samples.
    // The first run also clicks DemoGUI's button at frame 90, after the screenshot.
    const Case cases[] = {{"--screenshot-after-frames 60 --hold-key-after-frames 70 349 60 --click-after-frames 90 120 48 "
                           "--quit-after-frames 140 --quit-after 300",
                           0, "host: calling Quit", false, true, true},
                          {"--key-after-frames 70 354 --hub-key-after-frames 100 --quit-after 300", 100, "host: hub key", true, false,
                           false}};
    // Only a hang: the end's own time depends on the machine.
    const double kShutDownLimitSeconds = 120.0;
    std::string shotOutput; // of the run that took the screenshot
    for (const Case& c : cases)
    {
        const HostRun run = RunHost("", c.options, app, storage, c.endLine);
        if (std::string(c.options).find("--screenshot-after-frames") != std::string::npos)
            shotOutput = run.output;
        EXPECT_EQ(c.exitCode, run.exitCode) << c.options << "\n" << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("Recursive Serialization")) << c.options << "\n" << run.output;
        // Every object of the demo's levels (its render texture too) is of a class the player registers.
        EXPECT_EQ(std::string::npos, run.output.find("Could not produce class")) << c.options << "\n" << run.output;
        EXPECT_GE(run.secondsAfterMarker, 0.0) << c.options << "\n" << run.output;
        EXPECT_LT(run.secondsAfterMarker, kShutDownLimitSeconds) << c.options << ": the shut-down is slow\n"
                                                                 << run.output;
        // The demo's own assembly loads with the engine's, and the methods its runtime-initialize-on-load
        // manager names run around the first scene's wake-up, in that order.
        const size_t before = run.output.find("Demo: before the first scene's objects wake\n");
        const size_t after = run.output.find("Demo: after the first scene's objects woke\n");
        EXPECT_TRUE(before != std::string::npos && after != std::string::npos && before < after) << run.output;
        EXPECT_NE(std::string::npos, run.output.find("DemoCanvas: 'Canvas' laid out, 28 vertices\n")) << run.output;
        // No VR device is enabled: the game runs without one.
        EXPECT_NE(std::string::npos, run.output.find("DemoVR: supported None, loaded '', enabled False\n")) << run.output;
        // The demo's own script: its fields come from level0 (the class defaults are 0 and "unset"),
        // and its Update moves the transform.
        // The demo is built for OpenGL ES 3 ([11]): the start-up's probe picks the newest ES 3 level
        // EGL offers on the headless surface, and the device runs at it.
        for (const char* line : {"GLES: build graphics APIs [11]; OpenGL ES version 5 selected; device level <OpenGL ES 3.1 AEP>\n",
                                 "Creating OpenGL ES 3.2 graphics device ; Context level  <OpenGL ES 3.1 AEP>",
                                 "Initialize engine version: ",
                                 "/Managed/User/Assembly-CSharp.dll into Ostra Child Domain\n",
                                 "DemoMover 'level0 mover' starts: speed 16.00, direction (1.00, 0.50, 0.00)",
                                 "DemoMover 'level0 mover' Update 1: transform at (0.16, 0.08, 0.00)",
                                 "DemoLook: light intensity 1.50\n",
                                 "DemoPlayables: mixer inputs 2, weight 0.25\n",
                                 "DemoPlayables: destroyed input valid False: This playable is invalid. It may have "
                                 "been deleted.\n",
                                 "Cannot set duration on AnimationClipPlayable, the duration is inherited from its "
                                 "AnimationClip",
                                 "DemoPlayables: clip playable AnimationClipPlayable under AnimationMixerPlayable, duration "
                                 "1.00, speed -0.50, clip kept\n",
                                 "DemoPlayables: controller DemoFlagController (AnimatorController)\n",
                                 "Cannot nest AnimatorOverrideController 'DemoFlagOverride' with 'DemoNested'.",
                                 "DemoPlayables: override of DemoFlagController, clips 0, nested base none\n",
                                 "Parameter 'Missing' does not exist.",
                                 "DemoPlayables: controller playable AnimatorControllerPlayable, layers 1, in Lowered True, "
                                 "Raised True, parameters 1 (Raised Bool)\n",
                                 "DemoFlag: event OnFlagRaised\n",
                                 "DemoFlagState: entered Raised True on layer 0 of Demo Flagpole, node "
                                 "AnimatorControllerPlayable with 1 layer, Raised True\n",
                                 "DemoFlag: state Raised, flag at y 3.50\n",
                                 "DemoLines: 3 points, red to blue\n",
                                 "DemoEffects: projector near 0.01\n",
                                 "DemoParticles: Emit(5) gave 5 particles\n",
                                 "DemoSparks: OnParticleCollision from 'Demo Spark Plane'\n",
                                 "DemoSparkPlane: OnParticleCollision from 'Demo Sparks'\n",
                                 "DemoSparks: OnParticleTrigger, 0 inside\n",
                                 "DemoWorldSparks: OnParticleCollision from 'Demo Spark Floor'\n",
                                 "DemoSprites: traced disc sprite of ",
                                 "DemoText: dynamic True, H advance ",
                                 "DemoGraphicsApi: procedural False, lightmaps 0, squares 0 1 4 9, texture 'Demo "
                                 "Checker (Clone)'\n",
                                 "Memory leak report: no allocation left\n"})
            EXPECT_NE(std::string::npos, run.output.find(line)) << c.options << ": " << line << "\n" << run.output;
        EXPECT_NE(std::string::npos, run.output.find("DemoMover in scene 'level0', frame ")) << run.output;
        ExpectDemoCrateLines(run.output);
        ExpectDemoBallLines(run.output);
        ExpectDemoJointLines(run.output);
        // The carving box's foot is on the mesh at its start and off it once the cut is applied, once.
        EXPECT_EQ(1u, Occurrences(run.output, "DemoObstacle: SamplePosition at its foot True\n")) << run.output;
        EXPECT_EQ(1u, Occurrences(run.output, "DemoObstacle: carved, SamplePosition at its foot False\n")) << run.output;
        EXPECT_LT(run.output.find("DemoObstacle: SamplePosition at its foot True\n"),
                  run.output.find("DemoObstacle: carved, SamplePosition at its foot False\n")) << run.output;
        // The cloth held along one edge hangs from it by the fortieth fixed step.
        EXPECT_EQ(1u, Occurrences(run.output, "DemoCloth: fixed step 40, edge held True, far edge hangs True\n")) << c.options << "\n" << run.output;
        // The 2D body lands on the 2D ground once: both boxes flat, so two contacts along an upright
        // normal (whose x prints as 0.00, never -0.00).
        EXPECT_EQ(1u, Occurrences(run.output, "Demo2DBody: OnCollisionEnter2D with 'Demo 2D Ground', normal (0.00, 1.00), 2 "
                                              "contacts\n"))
            << c.options << "\n" << run.output;
        EXPECT_EQ(1u, Occurrences(run.output, "Demo2DBody: OnCollisionEnter2D")) << c.options << "\n" << run.output;
        // Its start's layer out of range is refused and logged; once it sleeps, it rests on the ground,
        // the ground holds the ground's centre and a ray down from above meets the body's top.
        EXPECT_EQ(1u, Occurrences(run.output, "Failed IgnoreLayerCollision : layer numbers must be between 0 and 31\n"))
            << c.options << "\n" << run.output;
        const size_t asleep = run.output.find("Demo2DBody: asleep at (-5.20, ");
        if (asleep != std::string::npos)
        {
            const double y = atof(run.output.c_str() + asleep + strlen("Demo2DBody: asleep at (-5.20, "));
            EXPECT_TRUE(y >= 3.19 && y <= 3.24) << y << "\n" << run.output;
            EXPECT_EQ(1u, Occurrences(run.output, "Demo2DBody: OverlapPoint (-5.20, 2.90) is 'Demo 2D Ground'\n")) << run.output;
            const std::string ray = "Demo2DBody: ray down from 4.40 hits 'Demo 2D Body' at ";
            const size_t rayAt = run.output.find(ray);
            ASSERT_NE(std::string::npos, rayAt) << run.output;
            const double d = atof(run.output.c_str() + rayAt + ray.size());
            EXPECT_TRUE(d >= 0.95 && d <= 1.02) << d << "\n" << run.output;
        }
        EXPECT_LE(Occurrences(run.output, "Demo2DBody: asleep at "), 1u) << run.output;
        // The hinge too weak for its body breaks in the first step; its component is gone after.
        const size_t broke = run.output.find("Demo2DHinge: OnJointBreak2D (HingeJoint2D)\n");
        const size_t gone = run.output.find("Demo2DHinge: joint destroyed\n");
        EXPECT_NE(std::string::npos, broke) << c.options << "\n" << run.output;
        EXPECT_NE(std::string::npos, gone) << c.options << "\n" << run.output;
        EXPECT_LT(broke, gone) << c.options;
        EXPECT_EQ(2u, Occurrences(run.output, "Demo2DHinge: ")) << c.options << "\n" << run.output;
        // One collision message pair an update, however many sparks hit the plane.
        EXPECT_EQ(std::string::npos, run.output.find("DemoSparks: two collision messages in one frame")) << run.output;
        // The disc's traced mesh is more than its quad.
        const std::string traced = "DemoSprites: traced disc sprite of ";
        const size_t tracedAt = run.output.find(traced);
        if (tracedAt != std::string::npos)
        {
            EXPECT_GT(atoi(run.output.c_str() + tracedAt + traced.size()), 4) << run.output;
        }
        const std::string advance = "DemoText: dynamic True, H advance ";
        const size_t advanceAt = run.output.find(advance);
        if (advanceAt != std::string::npos)
        {
            EXPECT_GT(atof(run.output.c_str() + advanceAt + advance.size()), 0.0) << run.output;
        }
        const bool pressed = run.output.find("in scene 'level0' (press 1)") != std::string::npos &&
                             run.output.find("DemoMover 'level0 mover': OK pressed at ") != std::string::npos;
        EXPECT_EQ(c.pressesOK, pressed) << c.options << "\n" << run.output;
        ExpectTheWorldPlayed(run.output, c.holdsKey);
        // DemoGUI's "OnGUI" runs for the layout and the repaint; the click at the button's centre,
        // pressed and released over it, clicks it once and releases the hot control.
        EXPECT_EQ(1u, Occurrences(run.output, "DemoGUI: OnGUI saw Layout and Repaint\n")) << c.options << "\n" << run.output;
        // It draws with the built-in skin read from the built-in resources: stored styles whose
        // backgrounds are the resources' textures (a skin made in code has a texture of another name).
        EXPECT_EQ(1u, Occurrences(run.output, "DemoGUI: skin 'GameSkin', button style 'button' on 'button', padding 6\n"))
            << c.options << "\n" << run.output;
        // DemoSwing reads the tilt back from the pose the additive state wrote over the swing: once.
        EXPECT_EQ(1u, Occurrences(run.output, "DemoSwing: additive tilt 10.0 on top of swing\n")) << c.options << "\n"
                                                                                                 << run.output;
        EXPECT_EQ(1u, Occurrences(run.output, "DemoSwing: additive tilt ")) << c.options << "\n" << run.output;
        EXPECT_EQ(c.clicks ? 1u : 0u, Occurrences(run.output, "DemoGUI: 'Press' clicked, hot control 0\n"))
            << c.options << "\n" << run.output;
        EXPECT_EQ(c.clicks ? 1u : 0u, Occurrences(run.output, "DemoGUI: 'Press' clicked")) << c.options << "\n"
                                                                                        << run.output;
        // The root's cube starts in the full-screen camera's view and leaves it (a second of frames
        // at 46 a second or more): each change heard once.
        const std::string visible = "DemoMover 'level0 mover' became visible at frame 1\n";
        const std::string invisible = "DemoMover 'level0 mover' became invisible at frame " +
                                      std::to_string(DemoRootInvisibleFrame(1280.0 / 720.0)) + "\n";
        EXPECT_EQ(1u, Occurrences(run.output, visible)) << c.options << "\n" << run.output;
        EXPECT_EQ(1u, Occurrences(run.output, invisible)) << c.options << "\n" << run.output;
        EXPECT_EQ(1u, Occurrences(run.output, "' became visible at frame ")) << run.output;
        EXPECT_EQ(1u, Occurrences(run.output, "' became invisible at frame ")) << run.output;
        // The broken shader's GLSL does not compile: no sub-shader can run, so the shader is set to
        // the default one.
        EXPECT_NE(std::string::npos,
                  run.output.find("WARNING: Shader Unsupported: 'Demo/Broken' - Setting to default shader.\n"))
            << c.options << "\n" << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("Unsupported: 'Demo/Tint'")) << c.options << "\n" << run.output;
    }
    ExpectDemoQuadsInScreenshot(storage + "/screenshot.png");
    ExpectTheMirrorShowsTheWallBehindTheInsetCamera(storage + "/screenshot.png");
    ExpectDemoSpriteInScreenshot(storage + "/screenshot.png");
    ExpectDemoLinesInScreenshot(storage + "/screenshot.png");
    ExpectDemoParticlesInScreenshot(storage + "/screenshot.png");
    ExpectDemoTextInScreenshot(storage + "/screenshot.png");
    ExpectDemoCanvasInScreenshot(storage + "/screenshot.png");
    ExpectDemoOverlaysInScreenshot(storage + "/screenshot.png");
    ExpectDemoEffectsInScreenshot(storage + "/screenshot.png");
    ExpectDemoGUIInScreenshot(storage + "/screenshot.png");
    ExpectDemoSwingInScreenshot(storage + "/screenshot.png", shotOutput);
    ExpectDemoFlagInScreenshot(storage + "/screenshot.png", shotOutput);
    ExpectDemoCrateInScreenshot(storage + "/screenshot.png", shotOutput);
    ExpectDemoGemInScreenshot(storage + "/screenshot.png", shotOutput);
    ExpectDemoProceduralInScreenshot(storage + "/screenshot.png");
    ExpectDemoPhysics2DInScreenshot(storage + "/screenshot.png", shotOutput);
    ExpectDemoAgentInScreenshot(storage + "/screenshot.png", shotOutput);
    ExpectDemoTerrainInScreenshot(storage + "/screenshot.png");
    EXPECT_NE(std::string::npos, shotOutput.find("DemoTerrain: 1 active, SampleHeight 0.00 front, 0.30 back\n")) << shotOutput;
    EXPECT_NE(std::string::npos, shotOutput.find("DemoTerrain: ray hit at y -0.40, texcoord (0.50, 0.25)\n")) << shotOutput;
    EXPECT_NE(std::string::npos, shotOutput.find("DemoTerrain: fixed step 40, ball y -0.30\n")) << shotOutput;
    EXPECT_NE(std::string::npos, shotOutput.find("DemoTerrain: 1 tree of 1 prototype\n")) << shotOutput;
    ExpectDemoBallInScreenshot(storage + "/screenshot.png", shotOutput);
    ExpectDemoJointsInScreenshot(storage + "/screenshot.png", shotOutput);
    // The press was saved where the game's persistent data lives: "_persist" and the product's
    // name under the storage folder, beside the cache the scripts are told about.
    const std::string persist = storage + "/_persist/Ostra Demo";
    std::ifstream prefs(persist + "/PlayerPrefs");
    const std::string text((std::istreambuf_iterator<char>(prefs)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("demo.presses")) << text;
    EXPECT_NE(0, access((storage + "/PlayerPrefs").c_str(), F_OK));
    EXPECT_EQ(0, system(("rm -rf '" + std::string(folder) + "'").c_str()));
}

// The directional light's hard shadows on the demo's ground: the demo written twice, as is and with
// OSTRA_DEMO_SHADOWS=0 (its quality level's shadows off), and played to a screenshot each. Where the
// sphere and the cubes shadow the ground (its rectangle on the screen, in the lower half) at least
// 1,000 pixels are a third darker than the same pixels without shadows; everything else the other
// demo checks look at stays as it was.
TEST(HostLoader, TheDemoGameShadowsItsGroundUnlessItsQualityLevelTurnsShadowsOff)
{
    OSTRA_SKIP_WHEN_EMULATION_OUTLASTS_THE_LIMIT("two 70-frame plays of the demo at 13 to 17 s a frame; Tools/armv7/play_demo.sh "
                                                 "compares its shadowed screenshot with the native one");
    char folder[] = "/tmp/ostra-host-shadows-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    TestSupport::ScreenshotPixels shots[2];
    for (int on = 1; on >= 0; --on)
    {
        const std::string app = std::string(folder) + (on ? "/on-app" : "/off-app");
        const std::string storage = std::string(folder) + (on ? "/on-storage" : "/off-storage");
        if (!on)
            setenv("OSTRA_DEMO_SHADOWS", "0", 1);
        const bool written = TestSupport::WriteDemoFolder(OSTRA_DEMO_DATA_TOOL, OSTRA_ENGINE_DLL, app);
        unsetenv("OSTRA_DEMO_SHADOWS");
        ASSERT_TRUE(written);
        ASSERT_EQ(0, system(("cp '" + std::string(OSTRA_ENGINE_DLL) + "' '" + app + "/resources/Data/Managed/' && mkdir -p '" +
                             storage + "'")
                                .c_str()));
        const HostRun run = RunHost("", "--screenshot-after-frames 60 --quit-after-frames 70 --quit-after 300", app, storage,
                                    "host: calling Quit");
        EXPECT_EQ(0, run.exitCode) << run.output;
        ASSERT_TRUE(shots[on].Read(storage + "/screenshot.png")) << run.output;
        ExpectDemoQuadsInScreenshot(storage + "/screenshot.png");
    }
    ASSERT_EQ(shots[0].width, shots[1].width);
    ASSERT_EQ(shots[0].height, shots[1].height);
    const TestSupport::ScreenshotPixels& lit = shots[0];
    const TestSupport::ScreenshotPixels& shadowed = shots[1];
    // The ground's rectangle through the full-screen camera: its near edge lowest on the screen, its
    // far edge highest, its sides widest at the near edge.
    const double aspect = (double)lit.width / lit.height;
    const float* eye = DemoScene::kCameraPosition;
    const float* g = DemoShadows::kGroundPosition;
    const double halfX = DemoShadows::kGroundSize[0] * 0.5, halfZ = DemoShadows::kGroundSize[1] * 0.5;
    const ScreenFraction nearLeft = ProjectFromDemoCamera(g[0] - halfX - eye[0], g[1] - eye[1], g[2] - halfZ - eye[2], aspect);
    const ScreenFraction nearRight = ProjectFromDemoCamera(g[0] + halfX - eye[0], g[1] - eye[1], g[2] - halfZ - eye[2], aspect);
    const ScreenFraction farLeft = ProjectFromDemoCamera(g[0] - halfX - eye[0], g[1] - eye[1], g[2] + halfZ - eye[2], aspect);
    const int top = std::max(lit.height / 2, (int)(farLeft.y * lit.height));
    const int bottom = std::min(lit.height, (int)(nearLeft.y * lit.height) + 1);
    const int left = std::max(0, (int)(nearLeft.x * lit.width));
    const int right = std::min(lit.width, (int)(nearRight.x * lit.width) + 1);
    ASSERT_LT(top, bottom);
    ASSERT_LT(left, right);
    int darker = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
        {
            const uint8_t* a = lit.At(x, y);
            const uint8_t* b = shadowed.At(x, y);
            const int before = a[0] + a[1] + a[2], after = b[0] + b[1] + b[2];
            if (before > 0 && 3 * after <= 2 * before)
                ++darker;
        }
    EXPECT_GE(darker, 1000) << "rows " << top << " to " << bottom << ", columns " << left << " to " << right;
    // Outside the ground nothing darkens that much: the ground's background below it is the same.
    int darkerBelow = 0;
    for (int y = std::min(lit.height, bottom + 4); y < lit.height; ++y)
        for (int x = 0; x < lit.width; ++x)
        {
            const uint8_t* a = lit.At(x, y);
            const uint8_t* b = shadowed.At(x, y);
            if (3 * (b[0] + b[1] + b[2]) <= 2 * (a[0] + a[1] + a[2]) && a[0] + a[1] + a[2] > 0)
                ++darkerBelow;
        }
    EXPECT_LT(darkerBelow, 200);
    EXPECT_EQ(0, system(("rm -rf '" + std::string(folder) + "'").c_str()));
}
