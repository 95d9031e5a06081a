// Target matching's arithmetic: the window a match covers in state time, and the root-motion
// correction of one frame, judged by where the corrected root puts the matched part.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/AnimatorTargetMatching.h"
#include "Runtime/Animation/Core/FastMath.h"
#include "Runtime/Animation/Core/HumanBody.h"
#include "Runtime/Animation/Core/Skeleton.h"

using namespace OstraEngine::Animation;

namespace
{
TEST(MatchWindow, CoversThisLoopTheRestOfItOrTheNextLoopAndNeverAPassedTargetOfAOneShotState)
{
    struct Case
    {
        const char* what;
        float stateTime, start, target;
        bool loops;
        bool matches;
        float windowStart, windowEnd;
    };
    const Case cases[] = {
        {"before the start", 0.05f, 0.1f, 0.5f, false, true, 0.1f, 0.5f},
        {"inside: from now", 0.3f, 0.1f, 0.5f, false, true, 0.3f, 0.5f},
        {"past the target: the next loop", 2.7f, 0.1f, 0.5f, true, true, 3.1f, 3.5f},
        {"past the target of a one-shot state", 2.7f, 0.1f, 0.5f, false, false, 0, 0},
        {"a target before the start wraps into the next loop", 0.2f, 0.6f, 0.4f, true, true, 0.6f, 1.4f},
        {"the same on a one-shot state", 0.2f, 0.6f, 0.4f, false, false, 0, 0},
        {"a later loop before the start", 4.05f, 0.1f, 0.5f, true, true, 4.1f, 4.5f},
    };
    for (const Case& c : cases)
    {
        MatchWindow window;
        ASSERT_EQ(c.matches, ComputeMatchWindow(c.stateTime, c.start, c.target, c.loops, window)) << c.what;
        if (!c.matches)
            continue;
        EXPECT_NEAR(c.windowStart, window.start, 1e-5f) << c.what;
        EXPECT_NEAR(c.windowEnd, window.end, 1e-5f) << c.what;
    }
}

math::trsX Apply(const math::trsX& root, math::trsX delta, float humanScale)
{
    delta.t = delta.t * humanScale;
    return math::mul(root, delta);
}

// The root turned a quarter about y, uniformly scaled and already moving this frame; the matched
// bone sits off the root. At full weight the corrected root puts the bone on the match position,
// and with a bone at the root's origin, on the match rotation too.
TEST(TargetMatchCorrection, AtFullWeightTheCorrectedRootPlacesTheMatchedBoneOnTheTarget)
{
    struct Case
    {
        const char* what;
        int targetIndex;
        float humanScale;
        Vector3f partOffset;
        float rotationWeight;
    };
    const Case cases[] = {
        {"the root, position only", 0, 1.0f, Vector3f(0, 0, 0), 0.0f},
        {"the body off the root", 1, 1.0f, Vector3f(0.2f, 1.0f, -0.3f), 0.0f},
        {"the body with a human scale", 1, 1.7f, Vector3f(0.2f, 1.0f, -0.3f), 0.0f},
        {"a hand goal, rotation too", 4, 1.0f, Vector3f(0, 0, 0), 1.0f},
        {"a foot goal with a human scale, rotation too", 3, 0.8f, Vector3f(0, 0, 0), 1.0f},
    };
    for (const Case& c : cases)
    {
        TargetMatchFrame frame;
        frame.rootX = math::trsX(Vector3f(1, 0, 2), AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707963f), Vector3f(2, 2, 2));
        frame.deltaX = math::trsX(Vector3f(0, 0, 0.1f), AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.1f), Vector3f(1, 1, 1));
        frame.humanScale = c.humanScale;
        frame.stateTime = 1.2f;
        frame.targetTime = 1.2f; // at the end: the whole way
        frame.targetX = math::trsX(c.partOffset, AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.4f), Vector3f(1, 1, 1));
        frame.targetIndex = c.targetIndex;
        TargetMatchGoal goal;
        goal.position = Vector3f(-3, 0.5f, 4);
        goal.rotation = AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.9f);
        goal.rotationWeight = c.rotationWeight;
        goal.start = 1.0f;
        math::trsX corrected;
        ASSERT_EQ(1.0f, ComputeTargetMatchCorrection(frame, goal, corrected)) << c.what;

        math::trsX part = frame.targetX;
        if (c.targetIndex >= 2)
            part.q = part.q * trelim::human::HumanGetGoalOrientationOffset((trelim::human::Goal)(c.targetIndex - 2));
        const math::trsX placed = math::mul(Apply(frame.rootX, corrected, c.humanScale), part);
        EXPECT_NEAR(goal.position.x, placed.t.x, 1e-4f) << c.what;
        EXPECT_NEAR(goal.position.y, placed.t.y, 1e-4f) << c.what;
        EXPECT_NEAR(goal.position.z, placed.t.z, 1e-4f) << c.what;
        if (c.rotationWeight > 0.0f)
        {
            EXPECT_NEAR(1.0f, std::fabs(Dot(math::normalize(placed.q), goal.rotation)), 1e-4f) << c.what;
        }
    }
}

// The weight is this frame's share of the window left: a quarter-length step with half the window
// to go moves half way; unmasked axes and a zero rotation weight stay as the clip moves them.
TEST(TargetMatchCorrection, TheWeightIsTheFramesShareOfTheWindowLeftAndTheMaskLimitsTheAxes)
{
    TargetMatchFrame frame;
    frame.stateTime = 0.5f;
    frame.targetTime = 1.0f;
    frame.stateLength = 2.0f;
    frame.deltaTime = 0.5f;
    TargetMatchGoal goal;
    goal.position = Vector3f(4, 2, -2);
    goal.positionYWeight = 0.0f;
    goal.rotation = AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.0f);
    goal.start = 0.25f;
    math::trsX corrected;
    EXPECT_FLOAT_EQ(0.5f, ComputeTargetMatchCorrection(frame, goal, corrected));
    EXPECT_NEAR(2.0f, corrected.t.x, 1e-5f);
    EXPECT_NEAR(0.0f, corrected.t.y, 1e-5f);
    EXPECT_NEAR(-1.0f, corrected.t.z, 1e-5f);
    EXPECT_NEAR(1.0f, corrected.q.w, 1e-6f);

    goal.rotationWeight = 1.0f;
    ComputeTargetMatchCorrection(frame, goal, corrected);
    const Quaternionf half = math::normalize(Quaternionf::identity() + 0.5f * (goal.rotation - Quaternionf::identity()));
    EXPECT_NEAR(half.y, corrected.q.y, 1e-5f);

    // Finishing early takes the whole way at once.
    frame.complete = true;
    EXPECT_EQ(1.0f, ComputeTargetMatchCorrection(frame, goal, corrected));
    EXPECT_NEAR(4.0f, corrected.t.x, 1e-5f);
}

TEST(TargetMatchCorrection, BeforeTheWindowNothingChangesAndAStateOfNoLengthNeverGivesNaN)
{
    TargetMatchFrame frame;
    frame.stateTime = 0.2f;
    TargetMatchGoal goal;
    goal.position = Vector3f(1, 1, 1);
    goal.start = 0.3f;
    math::trsX corrected(Vector3f(9, 9, 9), Quaternionf::identity(), Vector3f(1, 1, 1));
    EXPECT_EQ(-1.0f, ComputeTargetMatchCorrection(frame, goal, corrected));
    EXPECT_EQ(9.0f, corrected.t.x);

    frame.stateTime = 0.5f;
    frame.stateLength = 0.0f;
    frame.deltaTime = 0.0f;
    const float w = ComputeTargetMatchCorrection(frame, goal, corrected);
    EXPECT_EQ(0.0f, w);
    EXPECT_FALSE(std::isnan(corrected.t.x));
    EXPECT_FALSE(std::isnan(corrected.q.w));
}
} // namespace
