#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Player/Settings/SettingsTestSupport.h"
#include "Runtime/Player/Screen/ScreenManager.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

using namespace SettingsTest;

namespace
{
// A window of a fixed size that records what the base class asks of it.
class BaseScreenRecorder : public ScreenManager
{
public:
    int width = 1920;
    int height = 1080;
    bool fullScreen = true;
    bool shown = true;
    CursorLockMode lock = kCursorLockNone;
    std::vector<std::string> calls;

    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }
    bool IsFullScreen() const override { return fullScreen; }
    Resolution GetCurrentResolution() override
    {
        Resolution r = {width, height, 60};
        return r;
    }
    void SetResolutionImmediate(int w, int h, bool full, int refresh) override
    {
        calls.push_back("resolution " + std::to_string(w) + "x" + std::to_string(h) + (full ? " full " : " window ") +
                        std::to_string(refresh));
    }
    bool GetShowCursor() const override { return m_CursorShown; }
    void SetShowCursor(bool show) override
    {
        m_CursorShown = show;
        calls.push_back(show ? "show" : "hide");
    }
    CursorLockMode GetLockCursor() const override { return lock; }
    void SetLockCursor(CursorLockMode mode) override
    {
        lock = mode;
        calls.push_back("lock " + std::to_string((int)mode));
    }
    int RequestedWidth() const { return m_RequestedWidth; }
    int RequestedFullscreen() const { return m_RequestedFullscreen; }
    int RequestedRefreshRate() const { return m_RequestedRefreshRate; }
};

int gBaseScreenRecordersMade = 0;
ScreenManager* MakeBaseScreenRecorder()
{
    ++gBaseScreenRecordersMade;
    return new BaseScreenRecorder();
}

TEST(ScreenManagerTest, PendingRequestsApplyOnceAndReapplyTurnsTheStateIntoARequest)
{
    BaseScreenRecorder screen;
    EXPECT_FALSE(screen.SetRequestedResolution());
    EXPECT_TRUE(screen.calls.empty()) << "nothing requested, nothing applied";

    screen.RequestSetFullscreen(false);
    EXPECT_FALSE(screen.HasFullscreenRequested());
    EXPECT_TRUE(screen.SetRequestedResolution());
    EXPECT_FALSE(screen.SetRequestedResolution()) << "the request was consumed";
    EXPECT_EQ((std::vector<std::string>{"resolution 1920x1080 window 60"}), screen.calls);

    screen.calls.clear();
    screen.RequestResolution(1280, 720, true, -1);
    EXPECT_TRUE(screen.SetRequestedResolution());
    EXPECT_EQ((std::vector<std::string>{"resolution 1280x720 full 60"}), screen.calls);

    // With no request in a full-screen 1920x1080 window the current mode becomes the request.
    screen.ReapplyRequestedResolution();
    EXPECT_EQ(1920, screen.RequestedWidth());
    EXPECT_EQ(1, screen.RequestedFullscreen());
    EXPECT_EQ(60, screen.RequestedRefreshRate());
    EXPECT_TRUE(screen.GetFullScreenAsRequested());
    screen.calls.clear();
    screen.SetIsFullScreenImmediate(true);
    EXPECT_TRUE(screen.calls.empty()) << "already full screen";
    screen.SetIsFullScreenImmediate(false);
    EXPECT_EQ((std::vector<std::string>{"resolution 1920x1080 window 60"}), screen.calls);
}

TEST(ScreenManagerTest, TheCursorFollowsTheLockWhileTheScriptsChoiceSurvives)
{
    BaseScreenRecorder screen;
    screen.lock = kCursorLockLocked;
    screen.SetCursorInsideWindow(true);
    EXPECT_TRUE(screen.GetCursorInsideWindow());
    EXPECT_EQ((std::vector<std::string>{"hide"}), screen.calls);
    EXPECT_TRUE(screen.GetShowCursor()) << "the script's visibility is restored";

    screen.calls.clear();
    screen.SetAllowCursorLock(false);
    EXPECT_EQ((std::vector<std::string>{"lock 0"}), screen.calls) << "unlocked at once";
    EXPECT_FALSE(screen.GetAllowCursorLock());
    screen.calls.clear();
    screen.SetAllowCursorHide(true);
    EXPECT_TRUE(screen.calls.empty());
    screen.SetAllowCursorHide(false);
    EXPECT_EQ((std::vector<std::string>{"show"}), screen.calls);
}

TEST(ScreenManagerTest, TheClosestResolutionIsTheFirstOfTheSmallestDistance)
{
    const std::vector<Resolution> list = {{800, 600, 60}, {1280, 720, 60}, {1280, 800, 60}};
    const struct
    {
        int width, height, index, outWidth, outHeight;
    } cases[] = {
        {1270, 760, 1, 1280, 720}, // 50 from both 720 and 800: the first wins
        {1280, 790, 2, 1280, 800},
        {0, 0, 0, 800, 600},
        {2147483647, 2147483647, 2, 1280, 800}, // no wrap of the distance
    };
    for (const auto& c : cases)
    {
        int w = -1, h = -1;
        EXPECT_EQ(c.index, ScreenManager::FindClosestResolution(list, c.width, c.height, &w, &h)) << c.width;
        EXPECT_EQ(c.outWidth, w);
        EXPECT_EQ(c.outHeight, h);
    }
    int w = -1, h = -1;
    EXPECT_EQ(-1, ScreenManager::FindClosestResolution(std::vector<Resolution>(), 10, 10, &w, &h));
    EXPECT_EQ(0, w);
    EXPECT_EQ(0, h);
}

TEST(ScreenManagerTest, MultisamplingTakesTheLargestCountThatFitsTheBudget)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCaps saved = caps;
    caps.hasMultiSampleRenderTargets = true;
    caps.graphicsMemoryMB = 512.0f; // budget: min(524288 - 16384, 262144, 262144) = 262144 KiB
    // A 1920x1080 window: ((a + c) * s + b) * 2073600 / 1024 KiB.
    const struct
    {
        int a, b, c, samples, expected;
    } cases[] = {
        {4, 4, 4, 1, 0},    // one sample is no multisampling
        {4, 4, 4, 8, 8},    // 8 samples need 137 MB
        {16, 4, 16, 8, 2},  // 8 and 4 do not fit, 2 does
        {64, 4, 64, 8, 0},  // not even 2 fits
        {4, 4, 4, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ChooseSuitableFSAALevel(1920, 1080, c.a, c.b, c.c, c.samples)) << c.a << "/" << c.samples;
    caps.hasMultiSampleRenderTargets = false;
    EXPECT_EQ(0, ChooseSuitableFSAALevel(1920, 1080, 4, 4, 4, 8)) << "no multisampling on the device";
    caps = saved;
}

class ScreenManagerSettingsTest : public SettingsManagerTest
{
};

TEST_F(ScreenManagerSettingsTest, OrientationsComeFromThePlayerSettings)
{
    PlayerSettings* settings = Create<PlayerSettings>();
    settings->allowedAutorotateToPortraitUpsideDown = false;
    settings->allowedAutorotateToLandscapeRight = false;
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, settings);
    BaseScreenRecorder screen;
    screen.SetIsOrientationEnabled(ScreenManager::kAutorotateToLandscapeRight, true);
    screen.EnableOrientationsFromPlayerSettings();
    EXPECT_EQ((unsigned)(ScreenManager::kAutorotateToPortrait | ScreenManager::kAutorotateToLandscapeLeft),
              screen.GetEnabledOrientations());

    const struct
    {
        int settingsOrientation, screenOrientation;
    } cases[] = {{0, 1}, {1, 2}, {2, 4}, {3, 3}, {4, 3}, {-1, 3}};
    for (const auto& c : cases)
    {
        screen.SetConcreteOrientationFromPlayerSettings(c.settingsOrientation);
        EXPECT_EQ(c.screenOrientation, screen.GetScreenOrientation()) << c.settingsOrientation;
        screen.RequestConcreteOrientationFromPlayerSettings(c.settingsOrientation);
        EXPECT_EQ(c.screenOrientation, screen.GetRequestedOrientation()) << c.settingsOrientation;
    }
}

TEST(ScreenManagerTest, TheGlobalInstanceComesFromTheInstalledFactory)
{
    ReleaseScreenManager();
    SetScreenManagerFactory(nullptr);
    InitScreenManager();
    EXPECT_EQ(nullptr, GetScreenManagerPtr()) << "no platform screen without its factory";

    gBaseScreenRecordersMade = 0;
    SetScreenManagerFactory(&MakeBaseScreenRecorder);
    InitScreenManager();
    InitScreenManager();
    ASSERT_NE(nullptr, GetScreenManagerPtr());
    EXPECT_EQ(1, gBaseScreenRecordersMade) << "one instance for the life of the engine";
    EXPECT_EQ(1920, GetScreenManager().GetWidth());
    ReleaseScreenManager();
    EXPECT_EQ(nullptr, GetScreenManagerPtr());
    ReleaseScreenManager();
    SetScreenManagerFactory(nullptr);
}
} // namespace
