// The TV window: its screen manager over SDL and the player preferences, and its GLES context
// made from the player and quality settings on Mesa, headless (surfaceless pbuffer) and in an
// X11 window under an Xvfb the test starts.
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <SDL/SDL.h>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "Platform/SDLGLES/SDL_gles.h"
#include "Player/Settings/SettingsTestSupport.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/Player/Prefs/PlayerPrefs.h"
#include "Runtime/Player/Screen/ScreenManagerHTV.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

using namespace SettingsTest;

namespace
{
// Checks the TV screen manager by itself and then the GLES context that is built from the player
// and quality settings. The screen manager cases look at what a size change writes to the
// preferences and at what the cursor lock does to SDL's event queue. The context cases put
// settings objects in the manager context, let ContextGLES read them through a settings source,
// and compare the resulting surface, EGL state and stored size. SDL, the environment, the
// preferences and the graphics caps are shared by the whole process, so the cases reset what they
// change.
const char* const kTvWidthKey = "Screenmanager Resolution Width";
const char* const kTvHeightKey = "Screenmanager Resolution Height";
const char* const kTvFullscreenKey = "Screenmanager Is Fullscreen mode";

// A screen manager whose full-screen flag the test sets.
class TvScreenUnderTest : public ScreenManagerHTV
{
public:
    // Writes the inherited flag directly, so the flag can differ from the argument later passed to
    // SetResolutionImmediate.
    void SetFullscreenFlag(bool full) { m_IsFullscreen = full; }
};

// Takes the user events off the queue and counts those with code 0. Since SDL_GETEVENT removes
// what it returns, each call sees just the events pushed since the one before. An error gives -1,
// so the loop doesn't run and the count is 0.
int CountTvRecentringEvents()
{
    SDL_Event events[8];
    const int n = SDL_PeepEvents(events, 8, SDL_GETEVENT, SDL_EVENTMASK(SDL_USEREVENT));
    int count = 0;
    for (int i = 0; i < n; ++i)
        if (events[i].type == SDL_USEREVENT && events[i].user.code == 0)
            ++count;
    return count;
}
} // namespace

TEST(TvScreenManagerTest, ANewSizeIsStoredInThePreferencesAndTheSameSizeWritesNothing)
{
    PlayerPrefs::DeleteAll();
    TvScreenUnderTest screen;
    EXPECT_EQ(0, screen.GetWidth());
    EXPECT_EQ(0, screen.GetHeight());

    // One screen goes through all the rows, so each row is compared with the size the row before
    // left. Row one changes 0x0 to 1920x1080 and writes; row two repeats that size and writes
    // nothing; row three changes the height alone, 1080 to 720, and writes all three keys.
    const struct
    {
        int width, height;
        bool fullscreenFlag, written;
    } cases[] = {
        {1920, 1080, false, true},
        {1920, 1080, true, false}, // unchanged: nothing written, whatever else changed
        {1920, 720, true, true},   // one side is enough
        {1280, 720, false, true},
    };
    for (const auto& c : cases)
    {
        // With the keys deleted before each row, a key found afterwards can only come from this
        // row's call.
        PlayerPrefs::DeleteAll();
        // The argument passed below is the opposite of this flag, so the stored 0 or 1 tells which
        // of the two was used.
        screen.SetFullscreenFlag(c.fullscreenFlag);
        // The flag stored is the screen's own, not the argument.
        screen.SetResolutionImmediate(c.width, c.height, !c.fullscreenFlag, 50);
        EXPECT_EQ(c.width, screen.GetWidth());
        EXPECT_EQ(c.height, screen.GetHeight());
        EXPECT_EQ(c.written, PlayerPrefs::HasKey(kTvWidthKey)) << c.width << "x" << c.height;
        if (c.written)
        {
            // The fallback of -1 is no valid size or flag, so a missing key can't pass for a
            // stored value.
            EXPECT_EQ(c.width, PlayerPrefs::GetInt(kTvWidthKey, -1));
            EXPECT_EQ(c.height, PlayerPrefs::GetInt(kTvHeightKey, -1));
            EXPECT_EQ(c.fullscreenFlag ? 1 : 0, PlayerPrefs::GetInt(kTvFullscreenKey, -1));
        }
        else
        {
            EXPECT_FALSE(PlayerPrefs::HasKey(kTvHeightKey));
            EXPECT_FALSE(PlayerPrefs::HasKey(kTvFullscreenKey));
        }
        const Resolution current = screen.GetCurrentResolution();
        EXPECT_EQ(c.width, current.width);
        EXPECT_EQ(c.height, current.height);
        // The 50 passed to SetResolutionImmediate has no effect on this value.
        EXPECT_EQ(60, current.refreshRate) << "every TV reports 60 Hz";
        EXPECT_TRUE(RectT<int>(0, 0, c.width, c.height) == screen.GetRect());
    }
    PlayerPrefs::DeleteAll();
}

TEST(TvScreenManagerTest, TheCursorFlagIsKeptWhileTimeoutAndOrientationAreFixed)
{
    TvScreenUnderTest screen;
    EXPECT_TRUE(screen.GetShowCursor());
    screen.SetShowCursor(false);
    EXPECT_FALSE(screen.GetShowCursor());
    screen.SetShowCursor(true);
    EXPECT_TRUE(screen.GetShowCursor());

    screen.SetScreenTimeout(30);
    EXPECT_EQ(0, screen.GetScreenTimeout());
    // Both values are read before the requests and compared with themselves afterwards, so the
    // case requires that nothing moves without fixing which orientation is reported.
    const int orientation = screen.GetScreenOrientation();
    const int requested = screen.GetRequestedOrientation();
    screen.SetScreenOrientation(ScreenManager::kLandscapeRight);
    screen.RequestOrientation(ScreenManager::kPortraitUpsideDown);
    EXPECT_EQ(orientation, screen.GetScreenOrientation());
    EXPECT_EQ(requested, screen.GetRequestedOrientation());
}

TEST(TvScreenManagerTest, LockingPushesOneRecentringEventAndUnlockingProcessesMotionAgain)
{
    // SDL's dummy driver needs no display. The variable matters only while SDL_Init picks a
    // driver, so it is unset straight afterwards and later cases choose their own.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    unsetenv("SDL_VIDEODRIVER");
    // Empties the queue, so events left from start-up aren't counted in the first step.
    CountTvRecentringEvents();
    ScreenManagerHTV screen;

    // The steps share one screen, so each outcome depends on the mode before it. Going from none
    // to locked pushes an event again, while a second lock in a row pushes none. Confined behaves
    // like unlocked here: no event, and motion enabled.
    const struct
    {
        CursorLockMode mode;
        int pushed;
        Uint8 motion;
    } steps[] = {
        {kCursorLockLocked, 1, SDL_IGNORE},
        {kCursorLockLocked, 0, SDL_IGNORE}, // unchanged: nothing more
        {kCursorLockNone, 0, SDL_ENABLE},
        {kCursorLockLocked, 1, SDL_IGNORE},
        {kCursorLockConfined, 0, SDL_ENABLE},
    };
    for (const auto& s : steps)
    {
        screen.SetLockCursor(s.mode);
        EXPECT_EQ(s.mode, screen.GetLockCursor());
        EXPECT_EQ(s.pushed, CountTvRecentringEvents()) << "after mode " << (int)s.mode;
        // SDL_QUERY returns the current state without changing it, so the check doesn't disturb
        // the next step.
        EXPECT_EQ(s.motion, SDL_EventState(SDL_MOUSEMOTION, SDL_QUERY)) << "after mode " << (int)s.mode;
    }
    SDL_Quit();
}

namespace TvWindowTestsSupport
{
// The GL entry points are looked up at run time, so their signatures are spelled out here in plain
// C types.
typedef void (*TvClearColorFunc)(float, float, float, float);
typedef void (*TvClearFunc)(unsigned);
typedef void (*TvReadPixelsFunc)(int, int, int, int, unsigned, unsigned, void*);

// The context made from the loaded settings, through the player's own source and preferences.
class TvWindowTest : public SettingsManagerTest
{
protected:
    void SetUp() override
    {
        SettingsManagerTest::SetUp();
        // Presence is kept apart from the value, so a DISPLAY that was never set isn't restored as
        // an empty one. The value goes into a string of its own because the pointer from getenv
        // may not survive later changes to the environment.
        m_HadDisplay = getenv("DISPLAY") != nullptr;
        if (m_HadDisplay)
            m_SavedDisplay = getenv("DISPLAY");
        // Without DISPLAY the context has no X server to open a window on, so cases run headless
        // unless they start a server themselves.
        unsetenv("DISPLAY");
        PlayerPrefs::DeleteAll();
        m_Player = Create<PlayerSettings>();
        // ReadTvWindowSettings finds the settings through the manager context, so edits made
        // through m_Player and m_Quality reach the next context that is created.
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, m_Player);
        m_Quality = Create<QualitySettings>();
        SetManagerPtrInContext(ManagerContext::kQualitySettings, m_Quality);
#if OSTRA_TESTS_EMULATED
        // The emulated run draws with softpipe, which offers no multisampled configuration: a
        // context asked for one is never made (the settings' own cases below read the level still).
        m_Quality->SetAntiAliasing(0);
#endif
        SetContextGLESSettingsSource(&ReadTvWindowSettings);
        SetContextGLESResolutionCallback(&StoreTvWindowResolution);
    }
    void TearDown() override
    {
        // The context goes before SDL, which holds its surface, and both go before the callbacks
        // are cleared. This also cleans up after a case that stopped at a failed assertion.
        ContextGLES::Destroy();
        SDL_Quit();
        SetContextGLESSettingsSource(nullptr);
        SetContextGLESResolutionCallback(nullptr);
        PlayerPrefs::DeleteAll();
        if (m_HadDisplay)
            setenv("DISPLAY", m_SavedDisplay.c_str(), 1);
        SettingsManagerTest::TearDown();
    }

    static int Attribute(int attribute)
    {
        // If the query writes nothing, -1 comes back, which matches none of the expected values.
        int value = -1;
        SDL_GLES_GetAttribute(attribute, &value);
        return value;
    }

    // Clears the window to green, reads it back, presents, and checks EGL reported nothing.
    static void ExpectClearsToGreenAndPresents(int width, int height)
    {
        TvClearColorFunc clearColor = reinterpret_cast<TvClearColorFunc>(eglGetProcAddress("glClearColor"));
        TvClearFunc clear = reinterpret_cast<TvClearFunc>(eglGetProcAddress("glClear"));
        TvReadPixelsFunc readPixels = reinterpret_cast<TvReadPixelsFunc>(eglGetProcAddress("glReadPixels"));
        // A failed assertion leaves this helper only; the caller carries on with its own checks.
        ASSERT_TRUE(clearColor && clear && readPixels);
        clearColor(0, 1, 0, 1);
        clear(0x4000);
        // The filler 0x55 is neither 0 nor 0xFF, so a pixel the read never reached counts as
        // wrong.
        std::vector<uint8_t> pixels((size_t)width * height * 4, 0x55);
        // The read must come before the present, since EGL leaves the back buffer's contents
        // undefined after a swap.
        readPixels(0, 0, width, height, 0x1908 /* RGBA */, 0x1401 /* unsigned byte */, pixels.data());
        size_t wrong = 0;
        // Steps one pixel of four bytes at a time and compares red, green and blue; the fourth
        // byte, alpha, isn't checked.
        for (size_t i = 0; i < pixels.size(); i += 4)
            if (pixels[i] != 0 || pixels[i + 1] != 0xFF || pixels[i + 2] != 0)
                ++wrong;
        EXPECT_EQ(0u, wrong) << "of " << width * height;
        ContextGLES::Present();
        // eglGetError reports the calling thread's most recent EGL call, which makes this a check
        // on the present.
        EXPECT_EQ(EGL_SUCCESS, eglGetError());
    }

    // Every case of the window's format and size; window says whether an X11 window is expected.
    void CheckWindowFromSettings(bool window)
    {
        // In the second row the width 0 becomes 1280 while the valid height 240 is kept, giving
        // 1280x240. In the third the 320x200 is ignored and the result is 1280x720.
        const struct
        {
            bool use32, noDepth, native;
            int antiAliasing;
            int width, height;
            int expectedWidth, expectedHeight;
        } cases[] = {
            {true, false, false, 0, 320, 200, 320, 200},
            {false, true, false, 2, 0, 240, 1280, 240},  // a size below 1 falls back per side
            {true, false, true, 0, 320, 200, 1280, 720}, // native resolution wins over the default size
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.native ? " native" : ""));
#if OSTRA_TESTS_EMULATED
            if (c.antiAliasing != 0)
                continue; // no multisampled configuration in the emulated run's softpipe (above)
#endif
            // The settings have to be in place before Create, which builds the surface from them.
            m_Player->use32BitDisplayBuffer = c.use32;
            m_Player->disableDepthAndStencilBuffers = c.noDepth;
            m_Player->defaultIsNativeResolution = c.native;
            m_Player->defaultScreenWidth = c.width;
            m_Player->defaultScreenHeight = c.height;
            m_Quality->SetAntiAliasing(c.antiAliasing);
            // Clearing the preferences makes the size read back below the one this row's context
            // stored.
            PlayerPrefs::DeleteAll();
            // The capture is made anew for each row and before Create, so the format messages it
            // holds belong to this context alone.
            gfxtest::ConsoleCapture console;
            ASSERT_TRUE(ContextGLES::Create(2));
            ASSERT_TRUE(ContextGLES::IsValid());
            bool reload = true;
            EXPECT_TRUE(ContextGLES::HandleInvalidState(&reload));
            EXPECT_EQ(window ? 1 : 0, SDL_GLES_IsWindowSurface());
            EXPECT_NE(EGL_NO_CONTEXT, eglGetCurrentContext());
            EXPECT_EQ(c.expectedWidth, ContextGLES::GetWidth());
            EXPECT_EQ(c.expectedHeight, ContextGLES::GetHeight());
            EXPECT_EQ(c.expectedWidth, PlayerPrefs::GetInt(kTvWidthKey, -1));
            EXPECT_EQ(c.expectedHeight, PlayerPrefs::GetInt(kTvHeightKey, -1));
            EXPECT_EQ(c.use32, console.Contains("using 32 bit"));
            EXPECT_EQ(!c.noDepth, console.Contains("using 24 bit depth"));
            // Each pair is an attribute number and its expected value. Without use32, attributes 1
            // to 4 are 5, 6, 5 and 0, which add up to the 16 of attribute 0; with it, four eights
            // make 32. Attributes 6 and 7 are 24 and 8, or both 0 when noDepth is set. An
            // antiAliasing of 2 gives 1 for attribute 12 and 2 for attribute 13.
            const int expected[][2] = {{0, c.use32 ? 32 : 16}, {1, c.use32 ? 8 : 5},   {2, c.use32 ? 8 : 6},
                                       {3, c.use32 ? 8 : 5},   {4, c.use32 ? 8 : 0},   {6, c.noDepth ? 0 : 24},
                                       {7, c.noDepth ? 0 : 8}, {5, 0}, {14, 2}, {12, c.antiAliasing != 0 ? 1 : 0},
                                       {13, c.antiAliasing}};
            for (const auto& e : expected)
                EXPECT_EQ(e[1], Attribute(e[0])) << "attribute " << e[0];
            ExpectClearsToGreenAndPresents(c.expectedWidth, c.expectedHeight);

            // Another thread may take the context: released, it is no longer current here.
            ContextGLES::Release();
            EXPECT_EQ(EGL_NO_CONTEXT, eglGetCurrentContext());
            // Drawing from this thread is possible again only after the context has been made
            // current once more.
            EXPECT_TRUE(ContextGLES::Acquire());
            EXPECT_NE(EGL_NO_CONTEXT, eglGetCurrentContext());

            // Context and SDL are shut down after each row, so the next one opens its surface from
            // nothing with its own format.
            ContextGLES::Destroy();
            EXPECT_FALSE(ContextGLES::IsValid());
            SDL_Quit();
        }
    }

    PlayerSettings* m_Player = nullptr;
    QualitySettings* m_Quality = nullptr;
    bool m_HadDisplay = false;
    std::string m_SavedDisplay;
};
} // namespace
using namespace TvWindowTestsSupport;

TEST_F(TvWindowTest, HeadlessContextTakesItsFormatAndSizeFromThePlayerSettings)
{
    // SetUp has removed DISPLAY, so the surface must not be a window.
    CheckWindowFromSettings(false);
}

TEST_F(TvWindowTest, WindowUnderXvfbTakesItsFormatAndSizeFromThePlayerSettings)
{
    // Declared before the guard below: locals are destroyed in reverse order, so the window closes
    // while the server is still running.
    realgles::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.IsRunning()) << "Xvfb could not be started";
    // A failed check returns with the window still open: it is closed before the server stops, or
    // losing the X connection would end the process and every case after this one with it.
    struct WindowClosedFirst
    {
        ~WindowClosedFirst()
        {
            // On a passing run the last row has already closed everything, so both calls are
            // repeated here and once more in TearDown.
            ContextGLES::Destroy();
            SDL_Quit();
        }
    } windowClosedFirst;
    CheckWindowFromSettings(true);
}

TEST_F(TvWindowTest, TheQualityLevelChoosesMultisamplingAndMissingSettingsKeepTheDefaults)
{
    m_Quality->SetAntiAliasing(4);
    m_Player->ignoreAlphaClear = true;
    ContextGLESSettings settings;
    ASSERT_TRUE(ReadTvWindowSettings(settings));
    EXPECT_EQ(4, settings.antiAliasing);
    EXPECT_TRUE(settings.ignoreAlphaClear);

    // The same settings object is passed again and still holds 4, so reading 0 proves that the
    // missing quality manager resets the level instead of leaving it.
    SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
    ASSERT_TRUE(ReadTvWindowSettings(settings));
    EXPECT_EQ(0, settings.antiAliasing);

    SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
    ContextGLESSettings untouched;
    // 77 is a marker: finding it again shows that a failed read left this field as it was.
    untouched.defaultScreenWidth = 77;
    EXPECT_FALSE(ReadTvWindowSettings(untouched));
    EXPECT_EQ(77, untouched.defaultScreenWidth);
}

TEST_F(TvWindowTest, AFailedVideoModeLeavesTheContextInvalidAndStoresNoSize)
{
    m_Quality->SetAntiAliasing(2);
    // A driver name SDL doesn't know makes the video start-up fail. It is unset after Create so
    // that later cases aren't affected.
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    gfxtest::ConsoleCapture console;
    EXPECT_TRUE(ContextGLES::Create(2)) << "the failure is reported through the invalid state";
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_TRUE(console.Contains("SetVideoMode failed"));
    EXPECT_FALSE(ContextGLES::IsValid());
    bool reload = false;
    // Asked twice in a row, so that a first call can't quietly turn the state valid for the
    // second.
    EXPECT_FALSE(ContextGLES::HandleInvalidState(&reload));
    EXPECT_FALSE(ContextGLES::HandleInvalidState(&reload)) << "there is no recovery";
    // SetUp deleted the preferences, so a key here could only come from the failed attempt.
    EXPECT_FALSE(PlayerPrefs::HasKey(kTvWidthKey));
    EXPECT_FALSE(PlayerPrefs::HasKey(kTvHeightKey));
    // The multisampling the quality level asked for was still requested.
    EXPECT_EQ(1, Attribute(12));
    EXPECT_EQ(2, Attribute(13));
    // Present and Destroy have to cope with a context that was never made.
    ContextGLES::Present();
    ContextGLES::Destroy();
    EXPECT_FALSE(ContextGLES::IsValid());
}

namespace
{
// The callback is a plain function with no argument to carry state, so the count lives at file
// scope.
int gTvAlphaClears = 0;
void CountTvAlphaClear()
{
    ++gTvAlphaClears;
}
} // namespace

TEST_F(TvWindowTest, PresentClearsAlphaUnlessThePlayerSettingsSayToIgnoreIt)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCaps saved = caps;
    SetContextGLESAlphaClear(&CountTvAlphaClear);
    // A clear takes place only when the caps ask for it and the settings don't ignore it: asked
    // and not ignored gives 1, while ignoring it or not asking gives 0.
    const struct
    {
        bool ignore, capsAsk;
        int clears;
    } cases[] = {{false, true, 1}, {true, true, 0}, {false, false, 0}};
    for (const auto& c : cases)
    {
        m_Player->ignoreAlphaClear = c.ignore;
        caps.gles.hasAlphaClearBeforePresent = c.capsAsk;
        ASSERT_TRUE(ContextGLES::Create(2));
        ASSERT_TRUE(ContextGLES::IsValid());
        // Reset after Create, so only clears made by the Present below are counted.
        gTvAlphaClears = 0;
        ContextGLES::Present();
        EXPECT_EQ(c.clears, gTvAlphaClears) << "ignore " << c.ignore << ", asked " << c.capsAsk;
        ContextGLES::Destroy();
        SDL_Quit();
    }
    SetContextGLESAlphaClear(nullptr);
    caps = saved;
}

TEST_F(TvWindowTest, TheContextMovesToAnotherThreadAndBack)
{
    ASSERT_TRUE(ContextGLES::Create(2));
    const EGLContext context = eglGetCurrentContext();
    ASSERT_NE(EGL_NO_CONTEXT, context);
    // EGL lets a context be current on one thread at a time, so it must be released here before
    // the other thread can take it.
    ContextGLES::Release();
    EXPECT_EQ(EGL_NO_CONTEXT, eglGetCurrentContext());

    // Both variables start with the opposite of the expected result, so a thread that changed
    // nothing would fail the checks.
    EGLContext onThread = EGL_NO_CONTEXT;
    EGLContext afterRelease = context;
    // The thread only records what it sees; the checks run after the join, when both values can be
    // read without a race.
    std::thread render([&] {
        ContextGLES::Acquire();
        onThread = eglGetCurrentContext();
        ContextGLES::Release();
        afterRelease = eglGetCurrentContext();
        // Frees the state EGL keeps for this thread before the thread ends.
        eglReleaseThread();
    });
    render.join();
    EXPECT_EQ(context, onThread);
    EXPECT_EQ(EGL_NO_CONTEXT, afterRelease);

    EXPECT_TRUE(ContextGLES::Acquire());
    EXPECT_EQ(context, eglGetCurrentContext());
    // A matching handle alone doesn't prove the context still draws, so a frame is cleared, read
    // back and presented.
    ExpectClearsToGreenAndPresents(ContextGLES::GetWidth(), ContextGLES::GetHeight());
}
