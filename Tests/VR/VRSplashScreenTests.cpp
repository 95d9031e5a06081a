/*
 * Drives the layout, timing and head-following code of the VR splash with plain numbers, so no
 * headset or real clock takes part. The layout tests call free functions. The sequence tests feed
 * rows of time and load state through Play into one VRSplashSequence and compare the step returned
 * for each row. The follow test keeps a single VRSplashFollow throughout, so its later checks
 * build on the state left by the earlier ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/VR/VRSplashScreen.h"

TEST(VRSplashLayout, QuadKeepsTheImagesAspectWithinTheSize)
{
    struct Case
    {
        int width, height;
        float size;
        bool built;
        float quadWidth, quadHeight;
    };
    // The longer side takes the full size and the other shrinks in proportion: 400x100 at size 2
    // gives a height of 2 * 100 / 400 = 0.5. A zero or negative side must be refused.
    const Case cases[] = {
        {256, 128, 1.0f, true, 1.0f, 0.5f}, // 2:1
        {128, 256, 1.0f, true, 0.5f, 1.0f}, // 1:2
        {64, 64, 1.0f, true, 1.0f, 1.0f},
        {400, 100, 2.0f, true, 2.0f, 0.5f},
        {100, 400, 2.0f, true, 0.5f, 2.0f},
        {0, 64, 1.0f, false, 0.0f, 0.0f},
        {64, 0, 1.0f, false, 0.0f, 0.0f},
        {-64, 64, 1.0f, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        float width = 0.0f, height = 0.0f;
        ASSERT_EQ(c.built, GetVRSplashQuadSize(c.width, c.height, c.size, width, height));
        EXPECT_FLOAT_EQ(c.quadWidth, width);
        EXPECT_FLOAT_EQ(c.quadHeight, height);
    }
}

TEST(VRSplashLayout, GameImageShowsOnOpaqueBlackEngineImageOnTheGivenColour)
{
    const ColorRGBAf grey(77.0f / 255.0f, 77.0f / 255.0f, 77.0f / 255.0f, 1.0f);
    const ColorRGBAf withImage = GetVRSplashBackground(true, grey);
    EXPECT_EQ(0.0f, withImage.r);
    EXPECT_EQ(0.0f, withImage.g);
    EXPECT_EQ(0.0f, withImage.b);
    EXPECT_EQ(1.0f, withImage.a);
    const ColorRGBAf without = GetVRSplashBackground(false, grey);
    EXPECT_EQ(grey.r, without.r);
    EXPECT_EQ(grey.g, without.g);
    EXPECT_EQ(grey.b, without.b);
    EXPECT_EQ(grey.a, without.a);
}

namespace
{
struct Tick
{
    double now;
    bool loadStarted, loaded, done;
    // Expected step.
    bool build, hideRoot, allowActivation, finish, loadSynchronously;
};

// One sequence lives through all the rows, so a row's result depends on the rows before it.
void Play(bool async, double minimum, const std::vector<Tick>& ticks)
{
    VRSplashSequence sequence(async, minimum);
    for (size_t i = 0; i < ticks.size(); ++i)
    {
        const Tick& tick = ticks[i];
        SCOPED_TRACE("tick " + std::to_string(i));
        const VRSplashStep step = sequence.Update(tick.now, tick.loadStarted, tick.loaded, tick.done);
        EXPECT_EQ(tick.build, step.build);
        EXPECT_EQ(tick.hideRoot, step.hideRoot);
        EXPECT_EQ(tick.allowActivation, step.allowActivation);
        EXPECT_EQ(tick.finish, step.finish);
        EXPECT_EQ(tick.loadSynchronously, step.loadSynchronously);
    }
}
} // namespace

TEST(VRSplashSequence, BackgroundLoadKeepsTheQuadPastTheDisplayTimeUntilTheSceneIsRead)
{
    // The first tick at 10.0 starts the clock, so the display time ends at 14.5. hideRoot and
    // finish each come up once, while allowActivation stays up from 20.1 until the finish.
    Play(true, 4.5,
         {
             {10.0, false, false, false, true, false, false, false, false},  // builds, starts the load
             {14.4, true, true, false, false, false, false, false, false},   // loaded, time not over
             {14.6, true, false, false, false, false, false, false, false},  // time over, still reading
             {20.0, true, false, false, false, false, false, false, false},
             {20.1, true, true, false, false, true, true, false, false},     // read: hidden, activated
             {20.2, true, false, false, false, false, true, false, false},   // integrating
             {20.3, true, false, true, false, false, true, true, false},     // integrated: finished
             {20.4, true, false, true, false, false, false, false, false},   // nothing after the end
         });
}

TEST(VRSplashSequence, SynchronousLoadStartsTheSceneOnceTheDisplayTimeIsOver)
{
    // 1.0 + 4.5 = 5.5, and reaching the limit exactly is enough. The row at 9.0 guards against a
    // second load.
    Play(false, 4.5,
         {
             {1.0, false, false, false, true, false, false, false, false},
             {5.4, false, false, false, false, false, false, false, false},
             {5.5, false, false, false, false, true, false, true, true},
             {9.0, false, false, false, false, false, false, false, false},
         });
}

TEST(VRSplashSequence, ALoadThatNeverStartedDoesNotHoldTheSplash)
{
    // loadStarted stays false although the mode is async, so waiting for loaded would never end.
    // The splash finishes on time alone.
    Play(true, 1.0,
         {
             {0.0, false, false, false, true, false, false, false, false},
             {0.5, false, false, false, false, false, false, false, false},
             {1.0, false, false, false, false, true, false, true, false},
         });
}

TEST(VRSplashSequence, DisplayTimeThatIsNotANumberCountsAsNone)
{
    // Ordered comparisons with NaN are false, so an unchecked limit could keep the splash up for
    // good. Both ticks share the time 3.0: the first still builds, the second finishes with
    // nothing elapsed.
    Play(false, std::numeric_limits<double>::quiet_NaN(),
         {
             {3.0, false, false, false, true, false, false, false, false},
             {3.0, false, false, false, false, true, false, true, true},
         });
}

TEST(VRSplashFollow, TurnsAfterTheHeadOnlyBeyondSevenDegreesAndAtMostATwentiethOfTheWay)
{
    VRSplashFollow follow;
    EXPECT_EQ(1.0f, follow.Step(30.0f, 0.016f)); // the first step faces the head
    EXPECT_TRUE(follow.started);
    // Far from the head: the rate grows by 0.05 a second, the blend with it.
    EXPECT_FLOAT_EQ(0.5f * 0.05f * 0.5f, follow.Step(30.0f, 0.5f));
    // The rate is 0.05 * 0.5 s = 0.025 and the blend returned above is 0.025 * 0.5 s = 0.0125, so
    // the 1 from the first step is not carried on.
    EXPECT_FLOAT_EQ(0.025f, follow.rate);
    // However long, never more than 0.05 of the way in one step.
    for (int i = 0; i < 50; ++i)
        EXPECT_LE(follow.Step(90.0f, 1.0f), 0.05f);
    EXPECT_FLOAT_EQ(0.05f, follow.t);
    EXPECT_FLOAT_EQ(0.05f, follow.rate);
    // Within seven degrees the blend slows and settles back to none.
    float previous = follow.t;
    for (int i = 0; i < 5; ++i)
    {
        const float t = follow.Step(6.0f, 0.1f);
        EXPECT_LE(t, previous);
        previous = t;
    }
    for (int i = 0; i < 100; ++i)
        follow.Step(6.0f, 0.1f);
    EXPECT_EQ(0.0f, follow.t);
    EXPECT_EQ(0.0f, follow.rate);
    // A step that is not a number changes nothing.
    follow.Step(30.0f, 1.0f);
    // The step at 30 degrees first lifts the blend off zero, so that a reset to zero would not
    // pass for unchanged.
    const float before = follow.t;
    EXPECT_EQ(before, follow.Step(std::nanf(""), 1.0f));
    EXPECT_EQ(before, follow.t);
}
