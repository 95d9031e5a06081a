// The player library entered the way the TV's host does: the host loader opens it, the stand-in
// TV service answers its version check, and the process ends with Game_Main's result.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <unistd.h>

#include <png.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <cmath>
#include <cstdint>
#include <string>

#include "Tests/Support/ScreenshotPixels.h"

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
    const std::string command = "env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + environment + " '" +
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
    // About 50 fixed steps a second at the default fixed time step; at least 60 frames have run.
    EXPECT_GT(LastNumberAfter(output, "FixedUpdate calls "), 10.0) << output;
    const double peak = LastNumberAfter(output, "Horizontal axis reached ");
    if (heldKey)
        EXPECT_GT(std::fabs(peak), 0.99) << output;
    else
        EXPECT_EQ(-1.0, peak) << output;
}

// The demo's end-of-frame drawing: a blue clear, and across the middle half of the height the quad
// of the broken shader's material (the error shader's magenta) on the left and the tint material's
// stored colour on the right; after it, level0's camera draws its inset at the top right (the top
// fifth of the rows, the right fifth of the columns): looking along -z it sees its sky's -z face.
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
    const Sample samples[] = {
        {0.25, 0.5, 0xFF00FF}, {0.75, 0.5, 0xFF3300}, {0.05, 0.3, 0xFF00FF}, {0.95, 0.7, 0xFF3300},
        {0.25, 0.1, 0x0000FF}, {0.75, 0.1, 0x0000FF}, {0.25, 0.9, 0x0000FF}, {0.75, 0.9, 0x0000FF},
        {0.9, 0.1, 0x5AA0E6},  {0.81, 0.01, 0x5AA0E6}, {0.99, 0.19, 0x5AA0E6}, {0.79, 0.1, 0x0000FF},
        {0.9, 0.21, 0x0000FF},
    };
    for (const Sample& sample : samples)
    {
        EXPECT_EQ(sample.rgb, shot.AtFraction(sample.x, sample.y))
            << std::hex << "at (" << sample.x << ", " << sample.y << ") of " << std::dec << shot.width << " x " << shot.height;
    }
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

TEST(HostLoader, RejectsUnknownOptions)
{
    const HostRun run = RunHost("", "--no-such-option");
    EXPECT_EQ(2, run.exitCode);
    EXPECT_NE(std::string::npos, run.output.find("usage:"));
}

// The demo game played as the TV plays it: every start-up step, frames, and an end from a host
// thread, with nothing of the engine left behind, in a shut-down of a few seconds: the headless
// surface keeps one frame in flight, so the clean-up's wait for the GPU has no backlog of frames
// to render (it used to take 9-14 s on a threaded software rasterizer). Of what remains, 2 s are
// the CLI runtime's own wait for its finalizer thread at clean-up.
TEST(HostLoader, TheDemoGamePlaysAndEndsByQuitOrByTheHubKey)
{
    char folder[] = "/tmp/ostra-host-demo-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string app = std::string(folder) + "/app";
    const std::string storage = std::string(folder) + "/storage";
    ASSERT_EQ(0, system(("'" + std::string(OSTRA_DEMO_DATA_TOOL) + "' '" + app + "' > /dev/null && cp '" +
                         OSTRA_ENGINE_DLL + "' '" + app + "/resources/Data/Managed/' && mkdir -p '" + storage + "'")
                            .c_str()));
    struct Case
    {
        const char* options;
        int exitCode;
        const char* endLine;
        bool pressesOK;
        bool holdsKey;
    };
    // Frames for a few seconds after the 4.5 s splash, with room for a slow start-up on a loaded machine.
    // The remote's OK key (symbol 354, Return to scripts) reaches the script through Input, which
    // stores the count in the preferences and names the scene.
    // The remote's right key (symbol 349) held for a second moves the "Horizontal" axis all the way.
    // The first run also takes a screenshot after the splash.
    const Case cases[] = {{"--screenshot-after 5.5 --hold-key-after 6 349 1 --quit-after 8", 0, "host: calling Quit", false, true},
                          {"--key-after 7 354 --hub-key-after 8", 100, "host: hub key", true, false}};
#if defined(OSTRA_SANITIZER_BUILD)
    // Instrumented code and its leak check at exit take seconds of their own on a loaded machine.
    const double kShutDownLimitSeconds = 20.0;
#else
    const double kShutDownLimitSeconds = 6.0;
#endif
    for (const Case& c : cases)
    {
        const HostRun run = RunHost("", c.options, app, storage, c.endLine);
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
        // The demo's own script: its fields come from level0 (the class defaults are 0 and "unset"),
        // and its Update moves the transform.
        // The demo is built for OpenGL ES 3 ([11]): the start-up's probe picks the newest ES 3 level
        // EGL offers on the headless surface, and the device runs at it.
        for (const char* line : {"GLES: build graphics APIs [11]; OpenGL ES version 5 selected; device level <OpenGL ES 3.1 AEP>\n",
                                 "Creating OpenGL ES 3.2 graphics device ; Context level  <OpenGL ES 3.1 AEP>",
                                 "Initialize engine version: ",
                                 "/Managed/User/Assembly-CSharp.dll into Ostra Child Domain\n",
                                 "DemoMover 'level0 mover' starts: speed 0.75, direction (1.00, 0.50, 0.00)",
                                 "DemoMover 'level0 mover' Update 1: transform at (0.01, 0.00, 0.00)",
                                 "Memory leak report: no allocation left\n"})
            EXPECT_NE(std::string::npos, run.output.find(line)) << c.options << ": " << line << "\n" << run.output;
        EXPECT_NE(std::string::npos, run.output.find("DemoMover in scene 'level0', frame ")) << run.output;
        const bool pressed = run.output.find("in scene 'level0' (press 1)") != std::string::npos &&
                             run.output.find("DemoMover 'level0 mover': OK pressed at ") != std::string::npos;
        EXPECT_EQ(c.pressesOK, pressed) << c.options << "\n" << run.output;
        ExpectTheWorldPlayed(run.output, c.holdsKey);
        // The broken shader's GLSL does not compile: no sub-shader can run, so the shader is set to
        // the default one.
        EXPECT_NE(std::string::npos,
                  run.output.find("WARNING: Shader Unsupported: 'Demo/Broken' - Setting to default shader.\n"))
            << c.options << "\n" << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("Unsupported: 'Demo/Tint'")) << c.options << "\n" << run.output;
    }
    ExpectDemoQuadsInScreenshot(storage + "/screenshot.png");
    // The press was saved where the game's persistent data lives: "_persist" and the product's
    // name under the storage folder, beside the cache the scripts are told about.
    const std::string persist = storage + "/_persist/Ostra Demo";
    std::ifstream prefs(persist + "/PlayerPrefs");
    const std::string text((std::istreambuf_iterator<char>(prefs)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("demo.presses")) << text;
    EXPECT_NE(0, access((storage + "/PlayerPrefs").c_str(), F_OK));
    EXPECT_EQ(0, system(("rm -rf '" + std::string(folder) + "'").c_str()));
}
