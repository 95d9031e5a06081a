// The engine splash as the player shows it: the graphics start-up loads the built-in resources the
// demo's folder carries, the splash steps of the frame loop draw their logo on the real OpenGL ES
// device (headless), and a screenshot of the frame shows it at the centre in the style's colours.
#include <gtest/gtest.h>

#include <png.h>
#include <stdlib.h>

#include <SDL.h>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Camera/Splash/SplashScreen.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceFactory.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"
#include "Runtime/Player/Graphics/PlayerGraphicsDevice.h"
#include "Runtime/Player/PlayerHostServices.h"
#include "Runtime/Player/PlayerMain.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/PlayerSubsystemHooks.h"
#include "Runtime/Player/RuntimeInitialize.h"
#include "Runtime/Player/Screen/ScreenManager.h"
#include "Tests/Player/PlayerTestDoubles.h"
#include "Tests/Support/ScreenshotPixels.h"
#include "Tests/Support/BuiltinSplashLogo.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/EngineProcess.h"

using namespace PlayerTest;

namespace SplashLogoPlayerTestsSupport
{
const int kScreenWidth = 1280, kScreenHeight = 720;

uint8_t SplashByte(float v)
{
    return (uint8_t)std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f);
}

// Takes a screenshot of the frame and checks the logo's texels and the background in it. Its
// buffers live inside this call: they come from the engine's heap and must go before it does.
void ExpectTheLogoInAScreenshot(const std::string& shot)
{
    QueueScreenshot(shot, 0);
    UpdateCaptureScreenshot();
    FinishAllCaptureScreenshot();

    TestSupport::ScreenshotPixels pixels;
    if (!pixels.Read(shot) || pixels.width != kScreenWidth || pixels.height != kScreenHeight)
    {
        ADD_FAILURE() << "no " << kScreenWidth << " x " << kScreenHeight << " screenshot at " << shot;
        return;
    }
    // 460 x 230 at the centre: texel (tx, ty) of the 256 x 128 logo lands at x = 410 + (tx + 0.5) x
    // 460 / 256 and, counted from the bottom, y = 245 + (ty + 0.5) x 230 / 128.
    const SplashLogoStyle style = GetSplashLogoStyle(GetSplashScreenStyle());
    const float tint[3] = {style.logoTint.r, style.logoTint.g, style.logoTint.b};
    const float ground[3] = {style.background.r, style.background.g, style.background.b};
    const struct
    {
        const char* what;
        int tx, ty;
    } kTexels[] = {{"top face", 128, 92}, {"left face", 103, 50}, {"right face", 152, 50}, {"ground", 12, 12},
                   {"ground beside the cube", 240, 100}};
    for (const auto& t : kTexels)
    {
        uint8_t texel[4];
        TestSupport::SplashLogoTexel(t.tx, t.ty, texel);
        const int x = 410 + (int)((t.tx + 0.5f) * 460.0f / 256.0f);
        const int y = 245 + (int)((t.ty + 0.5f) * 230.0f / 128.0f);
        const uint8_t* got = pixels.At(x, kScreenHeight - 1 - y);
        for (int c = 0; c < 3; ++c)
        {
            // The GUI-texture shader: twice the tint times the texel, blended by its alpha.
            const float a = texel[3] / 255.0f;
            const float want = std::fmin(2.0f * tint[c] * texel[c] / 255.0f, 1.0f) * a + ground[c] * (1.0f - a);
            EXPECT_NEAR(SplashByte(want), got[c], 2) << t.what << " channel " << c;
        }
    }
    // Away from the logo: the style's background.
    const uint8_t* corner = pixels.At(0, 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(SplashByte(ground[c]), corner[c]) << "corner channel " << c;

}

// One start-up of the engine with the splash, its logo checked in a screenshot, and its clean-up.
void ShowTheSplashOnce()
{
    char folder[] = "/tmp/ostra-splash-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string root = folder;
    const std::string app = root + "/app";
    unsetenv("DISPLAY");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ContextGLESSettings screen;
    screen.defaultScreenWidth = kScreenWidth;
    screen.defaultScreenHeight = kScreenHeight;
    SetContextGLESSettings(screen);

    RuntimeInitialize();
    PlayerSetApplicationPaths(app.c_str(), (root + "/storage").c_str());
    PlayerInitPersistentManager(app.c_str());
    ASSERT_TRUE(InitializeEngineNoGraphics());
    std::string error;
    ASSERT_TRUE(TestSupport::WriteDemoGame(app, &error)) << error;
    File::SetCurrentDirectory(SelectDataFolder());
    Managers() = ManagerState();
    Managers().showSplash = true;
    PlayerManagerHooks managers = MakeManagerHooks();
    // The case makes the screen manager itself; the clean-up releases it as the player's own
    // hooks do, or the next start-up in the process would find this run's (freed) one.
    managers.releaseScreenManager = &ReleaseScreenManager;
    SetPlayerManagerHooks(&managers);

    SetGfxRealDeviceFactory(CreateGLESGfxDevice);
    InstallEnginePlayerGraphicsHooksUnlessSet();
    ASSERT_NE(nullptr, PlayerInitializeGfxDevice(0));
    ASSERT_TRUE(PlayerInitEngineGraphics(false));
    InitScreenManager();
    ASSERT_NE(nullptr, GetScreenManagerPtr());
    GetScreenManager().SetResolutionImmediate(kScreenWidth, kScreenHeight, true, 0);

    // The frame loop's splash steps: the first begins the splash, the next draws it, long before
    // the fade.
    PlayerSplashStep();
    PlayerSplashStep();
    ASSERT_LT(GetSplashscreenLifetime(), GetSplashscreenFadeStartTime());
    ExpectTheLogoInAScreenshot(root + "/splash.png");

    EXPECT_TRUE(PlayerCleanup(true));
    EXPECT_EQ(nullptr, GetScreenManagerPtr());
    PlayerDestroyGfxDevice();
    UninstallEnginePlayerGraphicsHooks();
    SetGfxRealDeviceFactory(nullptr);
    SetPlayerManagerHooks(nullptr);
    ClearSelectedDataFolder();
    Managers() = ManagerState();
    RuntimeCleanup();
    SetContextGLESSettings(ContextGLESSettings());
    SDL_Quit();
    EXPECT_EQ(0, system(("rm -rf '" + root + "'").c_str()));
}
} // namespace SplashLogoPlayerTestsSupport
using namespace SplashLogoPlayerTestsSupport;

TEST(SplashLogoPlayer, TheBuiltInLogoShowsAtTheCentreOfTheEngineSplash)
{
    if (!TestSupport::ClaimEngineStart())
        GTEST_SKIP() << "the engine starts once per process; run this case on its own";
    ShowTheSplashOnce();
}

// The built-in resources are loaded afresh by each start-up: the second splash in the process
// draws the second run's logo, not an object kept from the first.
TEST(SplashLogoPlayer, ASecondStartUpInTheProcessShowsTheLogoAgain)
{
    if (!TestSupport::ClaimEngineStart())
        GTEST_SKIP() << "the engine starts once per process; run this case on its own";
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run == 0 ? "first start-up" : "second start-up");
        ShowTheSplashOnce();
        if (HasFatalFailure())
            return;
    }
}
