/*
 * Both functions are plain arithmetic on their arguments and keep nothing between calls. The first
 * picks a window in normalized state time; the second measures the gap left after this frame's
 * root motion and closes a share of it, so repeated calls converge on the goal by the window's
 * end.
 */
#include "Runtime/Animation/AnimatorTargetMatching.h"

#include <math.h>

#include "Runtime/Animation/Core/FastMath.h"
#include "Runtime/Animation/Core/HumanBody.h"
#include "Runtime/Animation/Core/Skeleton.h"

namespace OstraEngine
{
namespace Animation
{
bool ComputeMatchWindow(float stateTime, float startTime, float targetTime, bool stateLoops, MatchWindow& window)
{
    const float loops = floorf(stateTime);
    const float fraction = stateTime - loops;
    if (fraction <= startTime)
    {
        window.start = startTime + loops;
        window.end = targetTime + loops;
    }
    else if (fraction < targetTime)
    {
        window.start = fraction + loops;
        window.end = targetTime + loops;
    }
    else
    {
        window.start = startTime + loops + 1.0f;
        window.end = targetTime + loops + 1.0f;
    }
    // Compares the raw target time: a non-looping state at 1.2 asked for 0.1 to 0.5 gets a start
    // of 1.2 and fails. The window has been written by then.
    if (targetTime < window.start && !stateLoops)
        return false;
    // A target before the start wraps into the next loop: 0.8 to 0.2 becomes 0.8 to 1.2.
    if (window.end < window.start)
        window.end += 1.0f;
    return true;
}

float ComputeTargetMatchCorrection(const TargetMatchFrame& frame, const TargetMatchGoal& goal, math::trsX& deltaOut)
{
    const float k = frame.humanScale;
    math::trsX scaledDelta = frame.deltaX;
    scaledDelta.t = scaledDelta.t * k;
    const math::trsX rootAfter = math::mul(frame.rootX, scaledDelta);

    if (frame.stateTime < goal.start)
        return -1.0f;

    float w = 1.0f;
    const float remaining = frame.targetTime - frame.stateTime;
    if (!frame.complete && remaining > 0.0f)
    {
        // This frame's share of the time left: 0.1 s of a 2 s state is 0.05, and with 0.2
        // remaining the weight is 0.25.
        w = (frame.deltaTime / frame.stateLength) / remaining;
        // A state of no length has no share of the window to give: finish (or wait with no step).
        if (w != w)
            w = 0.0f;
        w = w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w);
    }

    math::trsX target = frame.targetX;
    if (frame.targetIndex >= 2 && frame.targetIndex <= 5)
        target.q = math::normalize(target.q * trelim::human::HumanGetGoalOrientationOffset((trelim::human::Goal)(frame.targetIndex - 2)));

    const float safeScale = k != 0.0f ? k : 1.0f;
    const Vector3f toCover = (math::invMul(rootAfter, goal.position) - target.t) / safeScale;
    // Solves root * turn * target = goal for the turn.
    Quaternionf turn = Conjugate(rootAfter.q) * goal.rotation * Conjugate(target.q);
    // Both signs are the same rotation; a non-negative w blends along the shorter arc.
    if (turn.w < 0.0f)
        turn = -turn;

    math::trsX correction;
    correction.t = Vector3f(toCover.x * goal.positionXWeight * w, toCover.y * goal.positionYWeight * w,
                            toCover.z * goal.positionZWeight * w);
    const Quaternionf identity = Quaternionf::identity();
    correction.q = math::normalize(identity + (goal.rotationWeight * w) * (turn - identity));
    correction.s = Vector3f(1.0f, 1.0f, 1.0f);
    // The correction is in the motion's own units (divided by the human scale), so it composes
    // with the unscaled delta.
    deltaOut = math::mul(frame.deltaX, correction);
    return w;
}
} // namespace Animation
} // namespace OstraEngine
