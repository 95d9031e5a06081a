#pragma once
// The arithmetic of target matching, apart from the animator that runs it: which stretch of a
// state's normalized time a match covers, and the correction one frame adds to the root motion so
// that the matched body part ends the frame part of the way towards the match position and rotation.
#include "Runtime/Foundation/Math/TRSX.h"

namespace OstraEngine
{
namespace Animation
{
// Normalized state times, whole loops included.
struct MatchWindow
{
    float start = 0.0f;
    float end = 0.0f;
};

// The window a match asked for at `stateTime` runs over: this loop's stretch from `startTime` to
// `targetTime`, from now when the state is already inside it, or the next loop's when it is past it.
// False when the state does not loop and the target time lies before the window.
bool ComputeMatchWindow(float stateTime, float startTime, float targetTime, bool stateLoops, MatchWindow& window);

// What one frame of a running match reads.
struct TargetMatchFrame
{
    math::trsX rootX;          // the avatar's root before this frame's motion
    math::trsX deltaX;         // this frame's root motion
    float humanScale = 1.0f;   // 1 for a generic avatar
    float stateTime = 0.0f;    // layer 0's normalized time
    float stateLength = 1.0f;
    float deltaTime = 0.0f;
    float targetTime = 1.0f;   // the window's end
    math::trsX targetX;        // the matched part relative to the root
    int targetIndex = 0;       // 0 root, 1 body, 2 to 5 the goals
    bool complete = false;     // finish now, at full weight
};

struct TargetMatchGoal
{
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf rotation = Quaternionf::identity();
    float positionXWeight = 1.0f, positionYWeight = 1.0f, positionZWeight = 1.0f, rotationWeight = 0.0f;
    float start = -1.0f;
};

// The frame's weight towards the goal (1 finishes the match) with the corrected root motion in
// `deltaOut`; -1 and `deltaOut` untouched while the state has not reached the window.
float ComputeTargetMatchCorrection(const TargetMatchFrame& frame, const TargetMatchGoal& goal, math::trsX& deltaOut);
} // namespace Animation
} // namespace OstraEngine
