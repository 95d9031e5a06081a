// A game whose build settings enable a VR device, played as the TV plays it: a preloaded native
// plug-in registers the device "testhmd" (two tracked eyes one unit to each side, two texture stages
// of separate eye textures, the side-by-side mirror); the game's script leaves a camera at (0, 1, -6)
// and a red cube at (-1, 1, 0) over a blue clear. The device is made before graphics, starts with
// the first scene, renders both eyes into its eye textures and mirrors them into the two halves of
// the screen; its events arrive in the frame's order.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Support/PlayedGame.h"
#include "Tests/Support/ScreenshotPixels.h"

namespace
{
std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

// The frame counts of the event in order of arrival.
std::vector<int> EventValues(const std::vector<std::string>& words, int event)
{
    std::vector<int> values;
    const std::string prefix = "event:" + std::to_string(event) + ":";
    for (const std::string& word : words)
        if (word.compare(0, prefix.size(), prefix) == 0)
            values.push_back(std::atoi(word.c_str() + prefix.size()));
    return values;
}
// The last "release:EYE:STAGE:alive:R,G,B" the plug-in noted for the eye: its own texture, still alive
// after the engine let it go, and the texel in its middle.
bool LastReleasedTexel(const std::vector<std::string>& words, int eye, int rgb[3])
{
    bool found = false;
    const std::string prefix = "release:" + std::to_string(eye) + ":";
    for (const std::string& word : words)
    {
        int stage = 0;
        if (word.compare(0, prefix.size(), prefix) == 0 &&
            std::sscanf(word.c_str() + prefix.size(), "%d:alive:%d,%d,%d", &stage, &rgb[0], &rgb[1], &rgb[2]) == 4)
            found = true;
    }
    return found;
}

// threaded: "1" plays on the render thread, where the device's render-thread events and the eye
// textures' surfaces reach it on that thread. deviceTextures: the plug-in hands back a texture of
// its own for each eye texture, which the engine renders into and leaves to it.
void PlayVRGame(const char* threaded, bool deviceTextures = false)
{
    SCOPED_TRACE(std::string("threaded ") + threaded + (deviceTextures ? ", the device's textures" : ""));
    setenv("OSTRA_DEMO_MT_RENDERING", threaded, 1);
    if (deviceTextures)
        setenv("OSTRA_VR_TEST_PLUGIN_DEVICE_TEXTURES", "1", 1);
    char folder[] = "/tmp/ostra-vr-log-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string log = std::string(folder) + "/vr.txt";
    setenv("OSTRA_DEMO_VR_DEVICES", "TestHMD", 1);
    setenv("OSTRA_DEMO_VR_PLUGIN", "ostravrtestplugin", 1);
    setenv("OSTRA_VR_TEST_PLUGIN_LOG", log.c_str(), 1);
    const char* oldPath = getenv("LD_LIBRARY_PATH");
    const std::string savedPath = oldPath != nullptr ? oldPath : "";
    setenv("LD_LIBRARY_PATH", OSTRA_VR_TEST_PLUGIN_DIR, 1);
    const TestSupport::PlayedGameTools tools = {OSTRA_DEMO_DATA_TOOL, OSTRA_HOST_LOADER, OSTRA_ENGINE_DLL};
    const TestSupport::PlayedGame run =
        TestSupport::PlayGame(tools, std::string(OSTRA_PLAYER_GAMES_DIR) + "/VRGame/Assembly-CSharp.dll",
                              std::string("--screenshot-after-frames 20 --quit-after-frames 30 ") + TestSupport::kHangGuard);
    unsetenv("OSTRA_DEMO_MT_RENDERING");
    unsetenv("OSTRA_DEMO_VR_DEVICES");
    unsetenv("OSTRA_DEMO_VR_PLUGIN");
    unsetenv("OSTRA_VR_TEST_PLUGIN_LOG");
    unsetenv("OSTRA_VR_TEST_PLUGIN_DEVICE_TEXTURES");
    if (oldPath != nullptr)
        setenv("LD_LIBRARY_PATH", savedPath.c_str(), 1);
    else
        unsetenv("LD_LIBRARY_PATH");
    TestSupport::ScreenshotPixels shot;
    const bool haveShot = shot.Read(run.storage + "/screenshot.png");
    TestSupport::RemovePlayedGame(run);
    std::string recorded;
    {
        std::ifstream in(log);
        std::getline(in, recorded);
    }
    EXPECT_EQ(0, system(("rm -rf '" + std::string(folder) + "'").c_str()));

    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("VRGame: 10 updates")) << run.output;
    // The script calls: the device's settings, a render scale round trip (the eye textures follow at
    // the next update), the tracked right eye, a reload of the same device, then none.
    for (const char* line : {"VRGame: loaded 'testhmd', enabled True, supported TestHMD, model 'Test HMD 1'\n",
                             "VRGame: render scale 0.5, eyes 640x720\n", "VRGame: render scale back 1\n",
                             "VRGame: right eye at 1, centre (0, 0, 0, 1)\n",
                             "[VRDevice] Successfully created device TestHMD.\n",
                             "VRGame: after None loaded '', present False, rotation (0, 0, 0, 1)\n",
                             "VRGame: after lists naming nothing loaded '', present False\n"})
        EXPECT_NE(std::string::npos, run.output.find(line)) << line << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;

    const std::vector<std::string> words = Words(recorded);
    ASSERT_GE(words.size(), 3u) << recorded;
    // Registered at load, initialized once, started before any frame event.
    EXPECT_EQ("load", words[0]) << recorded;
    EXPECT_EQ("initialize", words[1]) << recorded;
    const std::vector<std::string> creates = {"create:0:0:640x720", "create:1:0:640x720", "create:0:1:640x720",
                                              "create:1:1:640x720"};
    size_t at = 2;
    EXPECT_EQ("gfx:4:0", words[at++]) << recorded;
    EXPECT_EQ("event:8:0", words[at++]) << recorded;
    for (const std::string& create : creates)
    {
        ASSERT_LT(at, words.size()) << recorded;
        EXPECT_EQ(create, words[at++]) << recorded;
    }
    // Frame by frame: update, before rendering, pre-cull, the first eye's viewport scale and frame
    // count, after rendering, post-present; the frame count rises by one.
    std::vector<std::string> frame;
    for (size_t i = at; i < words.size() && frame.size() < 7; ++i)
        if (words[i].compare(0, 6, "event:") == 0 && words[i] != "event:1:0")
            frame.push_back(words[i].substr(0, words[i].rfind(':')));
    EXPECT_EQ((std::vector<std::string>{"event:0", "event:2", "event:5", "event:3", "event:4", "event:6", "event:7"}), frame)
        << recorded;
    // Until the script loads the device again (its 15th update), the frame count rises by one.
    const std::vector<int> presents = EventValues(words, 7);
    ASSERT_GE(presents.size(), 12u) << recorded;
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ((int)i, presents[i]) << recorded;
    // The headset's splash (a camera on a grey background with the engine's image ahead) comes
    // first: the device presents its frames before the scene's first update, so the first device
    // has presented more frames than the script's 15 updates when the script loads the device again.
    size_t firstDeviceFrames = 1;
    while (firstDeviceFrames < presents.size() && presents[firstDeviceFrames] == presents[firstDeviceFrames - 1] + 1)
        ++firstDeviceFrames;
    ASSERT_LT(firstDeviceFrames, presents.size()) << "the reload's new device: " << recorded;
    // Without the splash the first device presents at most 16 (the frames up to and including the
    // reload's); the splash's 4.5 s add frames of their own: two or more unless a frame takes over 2 s.
    EXPECT_GT(firstDeviceFrames, 16u) << recorded;
    EXPECT_FALSE(EventValues(words, 1).empty()) << "fixed steps: " << recorded;
    // At quit: rendering stops, the device goes.
    const size_t stop = recorded.find("event:9:0");
    ASSERT_NE(std::string::npos, stop) << recorded;
    EXPECT_LT(stop, recorded.find("event:13:0")) << recorded;
    EXPECT_NE(std::string::npos, recorded.find("release:0:0")) << recorded;
    if (deviceTextures)
    {
        // The engine rendered the last frames into the device's own textures (the left eye looks at the
        // cube, the right one at the clear beside it) and left them alive for the device to delete.
        EXPECT_EQ(std::string::npos, recorded.find(":gone")) << recorded;
        EXPECT_EQ(std::string::npos, run.output.find("is no GL texture")) << run.output;
        int left[3] = {0, 0, 0}, right[3] = {0, 0, 0};
        ASSERT_TRUE(LastReleasedTexel(words, 0, left)) << recorded;
        ASSERT_TRUE(LastReleasedTexel(words, 1, right)) << recorded;
        EXPECT_EQ((std::vector<int>{255, 0, 0}), std::vector<int>(left, left + 3)) << recorded;
        EXPECT_EQ((std::vector<int>{0, 0, 255}), std::vector<int>(right, right + 3)) << recorded;
    }

    // The mirror: the left eye in the left half, the right eye (two units to the right) in the other.
    ASSERT_TRUE(haveShot) << run.output;
    ASSERT_EQ(1280, shot.width);
    size_t differing = 0;
    for (int y = 0; y < shot.height; y += 8)
        for (int x = 0; x < 640; x += 8)
        {
            const uint8_t* left = shot.At(x, y);
            const uint8_t* right = shot.At(x + 640, y);
            differing += (left[0] != right[0] || left[1] != right[1] || left[2] != right[2]) ? 1 : 0;
        }
    EXPECT_GT(differing, 0u);
    // The cube one unit to the left of the camera is straight ahead of the left eye, and left of the
    // middle of the right eye's view (two units off at six units' distance); the rest is the clear.
    const uint32_t kRed = 0xFF0000u;
    const uint32_t kBlue = 0x0000FFu;
    auto colourAt = [&shot](int x, int y) {
        const uint8_t* p = shot.At(x, y);
        return ((uint32_t)p[0] << 16) | ((uint32_t)p[1] << 8) | (uint32_t)p[2];
    };
    EXPECT_EQ(kRed, colourAt(320, 360));
    EXPECT_EQ(kRed, colourAt(752, 360));
    EXPECT_EQ(kRed, colourAt(740, 350));
    EXPECT_EQ(kBlue, colourAt(960, 360));
    EXPECT_EQ(kBlue, colourAt(320, 200));
    EXPECT_EQ(kBlue, colourAt(880, 360));
    // Each half is a whole eye's view: the demo's yellow GUI text near the bottom left of a view is in both.
    auto yellowIn = [&shot](int left, int right) {
        for (int y = 540; y < 600; ++y)
            for (int x = left; x < right; ++x)
            {
                const uint8_t* p = shot.At(x, y);
                if (p[0] > 200 && p[1] > 200 && p[2] < 80)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(yellowIn(0, 320));
    EXPECT_TRUE(yellowIn(640, 960));
}

// The texels "pixels:EYE:R,G,B:R,G,B" the plug-in read back from an eye's half of the mirror: its
// middle and near its top edge.
bool EyeTexels(const std::vector<std::string>& words, int eye, int middle[3], int top[3])
{
    const std::string prefix = "pixels:" + std::to_string(eye) + ":";
    for (const std::string& word : words)
        if (word.compare(0, prefix.size(), prefix) == 0)
            return std::sscanf(word.c_str() + prefix.size(), "%d,%d,%d:%d,%d,%d", &middle[0], &middle[1], &middle[2],
                               &top[0], &top[1], &top[2]) == 6;
    return false;
}
} // namespace

// A game naming a headset splash image of its own (pure green) shows it in both eyes' textures
// ahead of the eyes, on black rather than the engine splash's grey; the mirror copies the eye
// textures, and the plug-in reads it back while the splash shows.
TEST(PlayedVRGame, TheGamesOwnSplashImageFillsTheEyeTexturesOnBlack)
{
    char folder[] = "/tmp/ostra-vr-splash-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string log = std::string(folder) + "/vr.txt";
    setenv("OSTRA_DEMO_VR_DEVICES", "TestHMD", 1);
    setenv("OSTRA_DEMO_VR_PLUGIN", "ostravrtestplugin", 1);
    setenv("OSTRA_DEMO_VR_SPLASH_IMAGE", "1", 1);
    setenv("OSTRA_VR_TEST_PLUGIN_LOG", log.c_str(), 1);
    // Eyes as close as a person's, so that the image straight ahead is in the middle of both.
    setenv("OSTRA_VR_TEST_PLUGIN_EYE_X", "0.032", 1);
    const char* oldPath = getenv("LD_LIBRARY_PATH");
    const std::string savedPath = oldPath != nullptr ? oldPath : "";
    setenv("LD_LIBRARY_PATH", OSTRA_VR_TEST_PLUGIN_DIR, 1);
    const TestSupport::PlayedGameTools tools = {OSTRA_DEMO_DATA_TOOL, OSTRA_HOST_LOADER, OSTRA_ENGINE_DLL};
    const TestSupport::PlayedGame run =
        TestSupport::PlayGame(tools, std::string(OSTRA_PLAYER_GAMES_DIR) + "/VRGame/Assembly-CSharp.dll",
                              std::string("--quit-after-frames 2 ") + TestSupport::kHangGuard);
    for (const char* name : {"OSTRA_DEMO_VR_DEVICES", "OSTRA_DEMO_VR_PLUGIN", "OSTRA_DEMO_VR_SPLASH_IMAGE",
                             "OSTRA_VR_TEST_PLUGIN_LOG", "OSTRA_VR_TEST_PLUGIN_EYE_X"})
        unsetenv(name);
    if (oldPath != nullptr)
        setenv("LD_LIBRARY_PATH", savedPath.c_str(), 1);
    else
        unsetenv("LD_LIBRARY_PATH");
    TestSupport::RemovePlayedGame(run);
    std::string recorded;
    {
        std::ifstream in(log);
        std::getline(in, recorded);
    }
    EXPECT_EQ(0, system(("rm -rf '" + std::string(folder) + "'").c_str()));

    EXPECT_EQ(0, run.exitCode) << run.output;
    const std::vector<std::string> words = Words(recorded);
    // The start of the log (the splash's first frames) is enough to see what went wrong.
    const std::string start = recorded.substr(0, 1500);
    for (int eye : {0, 1})
    {
        SCOPED_TRACE(eye);
        int middle[3] = {0, 0, 0}, top[3] = {0, 0, 0};
        ASSERT_TRUE(EyeTexels(words, eye, middle, top)) << start;
        EXPECT_GT(middle[1], 160) << start;
        EXPECT_LT(middle[0], 40) << start;
        EXPECT_LT(middle[2], 40) << start;
        for (int channel : {0, 1, 2})
            EXPECT_LT(top[channel], 8) << start;
    }
}

TEST(PlayedVRGame, TheDevicesEyesRenderIntoItsTexturesAndTheMirrorShowsBoth)
{
    PlayVRGame("0");
}

TEST(PlayedVRGame, OnTheRenderThreadTheDevicesEventsAndEyeTexturesArriveThere)
{
    PlayVRGame("1");
}

TEST(PlayedVRGame, TheDevicesOwnTexturesHandedBackAreRenderedIntoAndLeftToIt)
{
    PlayVRGame("1", true);
}
