/*
 * Sets the starting values of both records, repairs stored settings and advances the playback
 * clock. After CheckConsistency the duration is at least 0.1, delay and speed are not negative,
 * and prewarm is on only together with looping. Tick takes the duration and the looping flag from
 * the settings and changes only time and loopCount in the runtime state.
 */
#include "Runtime/Particles/ParticleSystemState.h"

#include <algorithm>
#include <cmath>

namespace
{
float ClampFinite(float value, float lo, float hi)
{
    // NaN takes the lower bound.
    if (!(value >= lo))
        return lo;
    // With hi at INFINITY only the lower bound has an effect.
    return value > hi ? hi : value;
}
} // namespace

ParticleSystemReadOnlyState::ParticleSystemReadOnlyState()
    : lengthInSec(5.0f), speed(1.0f), randomSeed(0), autoRandomSeed(true), looping(true), prewarm(false),
      playOnAwake(true), useLocalSpace(true), scalingMode(kScalingModeLocal)
{
    startDelay.SetScalar(0.0f);
}

void ParticleSystemReadOnlyState::CheckConsistency()
{
    lengthInSec = ClampFinite(lengthInSec, 0.1f, 100000.0f);
    startDelay.SetScalar(ClampFinite(startDelay.GetScalar(), 0.0f, INFINITY));
    speed = ClampFinite(speed, 0.0f, INFINITY);
    if (!looping)
        prewarm = false;
    // The curve is made a constant as well as zeroed, so a delay stored in another curve mode is
    // dropped too.
    if (looping && prewarm)
    {
        startDelay.SetMinMaxState(kMMCScalar);
        startDelay.SetScalar(0.0f);
    }
    if (scalingMode < kScalingModeHierarchy || scalingMode > kScalingModeShapeOnly)
        scalingMode = kScalingModeLocal;
}

ParticleSystemState::ParticleSystemState()
    : accumulatedTime(0.0f), startDelayRemaining(0.0f), playing(false), stopped(true), stopEmitting(false), rayBudget(0),
      nextRayWindowIndex(0), isSubEmitter(false), supportsProcedural(true), invalidateProcedural(false),
      transformChangedPending(false), culled(false), needsRestart(true), cullTime(0.0), stopTime(0.0), loopCount(0),
      previousEmitterPosition(0.0f, 0.0f, 0.0f), emitterVelocity(0.0f, 0.0f, 0.0f), emitterScale(1.0f, 1.0f, 1.0f),
      particleScale(1.0f, 1.0f, 1.0f), maxExternalSize(0.0f), time(0.0f)
{
    localToWorld.SetIdentity();
    worldToLocal.SetIdentity();
    bounds.m_Min = bounds.m_Max = Vector3f(0.0f, 0.0f, 0.0f);
}

void ParticleSystemState::Tick(const ParticleSystemReadOnlyState& readOnly, float dt)
{
    time += dt;
    if (readOnly.looping)
    {
        // The test is strict: at duration 5, time 4.9 plus dt 0.2 gives 5.1, which wraps to about
        // 0.1 and counts a loop, while exactly 5 stays for this step.
        if (time > readOnly.lengthInSec)
        {
            time -= readOnly.lengthInSec;
            ++loopCount;
        }
    }
    else
        time = std::min(time, readOnly.lengthInSec);
}
