/*
 * Keeps three holders of clock state: a dynamic one that follows scaled frame time, a fixed one
 * that advances in equal steps, and an active one that the getters for current time and delta time
 * read. Update advances the dynamic holder and copies it to the active one. StepFixedTime then
 * puts the fixed holder in its place for each step and restores the dynamic one when it returns
 * false, so callers must loop until then. Sync works apart from the holders and waits out the
 * frame period. Free functions at the end hand the readings to other subsystems, with defaults
 * when no manager is loaded.
 */
#include "Runtime/Player/Time/TimeManager.h"

#include "Runtime/Director/DirectorManager.h"

#include <sys/time.h>

#include <cmath>

#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/Argv.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/Managers/GameManagerTransfer.h"
#include "Runtime/ObjectModel/Services/DelayedCallManager.h"
#include "Runtime/Shaders/Passes/GlobalShaderProperties.h"

IMPLEMENT_MANAGER_SERIALIZE(TimeManager)

namespace
{
const float kMinimumDeltaTime = 0.00001f;
const float kMinimumFixedStep = 0.0001f;
const float kMaximumFixedStep = 10.0f;
const float kStartupDeltaTime = 0.02f;
// Meta flag of the three stored fields.
const int kTimeFieldFlags = 2048;

double WallClockSeconds()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return double(tv.tv_sec) + double(tv.tv_usec) * 0.000001;
}

float ClampFixedStep(float step)
{
    // NaN ends at the lower bound rather than passing through.
    if (!(step >= kMinimumFixedStep))
        return kMinimumFixedStep;
    return step > kMaximumFixedStep ? kMaximumFixedStep : step;
}
} // namespace

// The negative origin marks that no call has been made yet. Later readings are differences from
// the first one, which keeps the numbers small.
double GetTimeSinceStartup()
{
    static double origin = -1.0;
    const double now = WallClockSeconds();
    if (origin < 0.0)
    {
        origin = now;
        return 0.0;
    }
    return now - origin;
}

TimeManager::TimeManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_FixedTime(), m_DynamicTime(), m_ActiveTime(), m_FirstFrameAfterReset(true),
      m_FirstFrameAfterPause(true), m_FirstFixedFrameAfterReset(true), m_FrameCount(0), m_RenderFrameCount(0),
      m_CaptureFrameRate(0), m_ZeroTime(0), m_RealZeroTime(0), m_LevelLoadOffset(0), m_RealtimeStartOfFrame(0),
      m_UnscaledDeltaTime(0), m_InFixedStep(false), m_TimeScale(1.0f), m_MaximumTimestep(1.0f / 3.0f),
      m_LastSyncTime(0)
{
    // Must be set before ResetTime, which divides by the fixed step; the initialiser list has left
    // it at zero.
    m_FixedTime.m_DeltaTime = kStartupDeltaTime;
    ResetTime(IsWorldPlaying());
}

TimeManager::~TimeManager()
{
    ThreadedCleanup();
}

void TimeManager::Reset()
{
    Super::Reset();
    m_FixedTime.m_DeltaTime = kStartupDeltaTime;
    m_MaximumTimestep = 1.0f / 3.0f;
    m_TimeScale = 1.0f;
}

template<class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FixedTime.m_DeltaTime, "Fixed Timestep", (TransferMetaFlags)kTimeFieldFlags);
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep", (TransferMetaFlags)kTimeFieldFlags);
    transfer.Transfer(m_TimeScale, "m_TimeScale", (TransferMetaFlags)kTimeFieldFlags);
}

// Only the step itself is stored, so the values derived from it are rebuilt here. The division
// needs a non-zero step, which CheckConsistency establishes.
void TimeManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_FixedTime.m_SmoothDeltaTime = m_FixedTime.m_DeltaTime;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    m_FixedTime.m_DeltaTime = ClampFixedStep(m_FixedTime.m_DeltaTime);
    // Compared after the fixed step is clamped, so a frame may always cover at least one step. The
    // negated test also catches NaN, which becomes the fixed step.
    if (!(m_MaximumTimestep >= m_FixedTime.m_DeltaTime))
        m_MaximumTimestep = m_FixedTime.m_DeltaTime;
}

float TimeManager::CalcInvDeltaTime(float deltaTime)
{
    return deltaTime > kMinimumDeltaTime ? 1.0f / deltaTime : 1.0f;
}

void TimeManager::CalcSmoothDeltaTime(TimeHolder& time)
{
    const float alpha = 0.2f;
    time.m_SmoothingWeight = alpha + (1.0f - alpha) * time.m_SmoothingWeight;
    const float share = alpha / time.m_SmoothingWeight;
    time.m_SmoothDeltaTime = (1.0f - share) * time.m_SmoothDeltaTime + share * time.m_DeltaTime;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderFrameCount;

    const double now = GetTimeSinceStartup();
    const double realtime = now - m_RealZeroTime;
    // Real time is updated ahead of the branches below, so it is neither scaled nor clamped and
    // still advances on the frame that returns early.
    m_UnscaledDeltaTime = realtime - m_RealtimeStartOfFrame;
    m_RealtimeStartOfFrame = realtime;

    const double current = m_DynamicTime.m_CurFrameTime;
    const float scale = m_TimeScale;
    double next;
    // Capture ignores the clock: at rate 25 and scale 1 each frame advances by 0.04 however long
    // it took.
    if (m_CaptureFrameRate > 0)
        next = current + (double)((1.0f / (float)m_CaptureFrameRate) * scale);
    else if (m_FirstFrameAfterReset)
    {
        // The first frame after a reset keeps the current time and delta. The pause flag stays
        // set, so the next frame advances by the start-up delta and the time spent loading is not
        // counted.
        m_FirstFrameAfterReset = false;
        return;
    }
    else if (m_FirstFrameAfterPause)
        next = current + (double)(kStartupDeltaTime * scale);
    else
    {
        // Since m_ZeroTime is moved at the end of each advancing frame, this is the unscaled time
        // since then. It is limited before scaling: with a maximum of 0.25, a 2 second stall at
        // scale 0.5 advances 0.125. A clock that stood still or went back takes the minimum
        // branch. At scale 1 the clock is used directly, avoiding a rounding through float.
        const double elapsed = (now - m_ZeroTime) - current;
        if (elapsed > m_MaximumTimestep)
            next = current + (double)(m_MaximumTimestep * scale);
        else if (elapsed < kMinimumDeltaTime)
            next = current + (double)(kMinimumDeltaTime * scale);
        else if (std::fabs(scale - 1.0f) <= 0.000001f)
            next = now - m_ZeroTime;
        else
            next = current + (double)((float)elapsed * scale);
    }

    m_DynamicTime.m_LastFrameTime = current;
    m_DynamicTime.m_CurFrameTime = next;
    m_DynamicTime.m_DeltaTime = (float)(next - current);
    m_DynamicTime.m_InvDeltaTime = CalcInvDeltaTime(m_DynamicTime.m_DeltaTime);
    CalcSmoothDeltaTime(m_DynamicTime);
    m_ActiveTime = m_DynamicTime;
    // Moves the zero point so that the clock reads exactly next at this moment. Without it, time
    // held back by the scale or the maximum would turn up again in the next frame's elapsed.
    m_ZeroTime = now - next;

    if (m_FirstFrameAfterPause)
    {
        m_FirstFrameAfterPause = false;
        // Cleared after the smoothing above, so the next frame's delta replaces the average
        // instead of mixing with the made-up one from this frame.
        m_DynamicTime.m_SmoothingWeight = 0.0f;
    }
}

// The first call after a reset takes a step at the current fixed time without advancing it. With a
// step of 0.02 and frame time 0.05, steps run at 0, 0.02 and 0.04; 0.06 lies past the frame, so
// the call returns false and the remainder waits for a later frame.
bool TimeManager::StepFixedTime()
{
    const double next = m_FixedTime.m_CurFrameTime + (double)m_FixedTime.m_DeltaTime;
    if (next > m_DynamicTime.m_CurFrameTime && !m_FirstFixedFrameAfterReset)
    {
        m_ActiveTime = m_DynamicTime;
        m_InFixedStep = false;
        return false;
    }
    m_FixedTime.m_LastFrameTime = m_FixedTime.m_CurFrameTime;
    if (!m_FirstFixedFrameAfterReset)
        m_FixedTime.m_CurFrameTime = next;
    m_ActiveTime = m_FixedTime;
    m_InFixedStep = true;
    m_FirstFixedFrameAfterReset = false;
    return true;
}

// Restarts both time lines and the counters but keeps the fixed step, maximum timestep and time
// scale. The active holder is copied only after the dynamic one is filled in.
void TimeManager::ResetTime(bool playing)
{
    m_DynamicTime.m_DeltaTime = playing ? kStartupDeltaTime : 0.0f;
    m_DynamicTime.m_InvDeltaTime = playing ? 1.0f / kStartupDeltaTime : 0.0f;
    m_DynamicTime.m_SmoothDeltaTime = 0.0f;
    m_DynamicTime.m_SmoothingWeight = 0.0f;
    m_DynamicTime.m_CurFrameTime = 0.0;
    m_DynamicTime.m_LastFrameTime = 0.0;

    m_FixedTime.m_CurFrameTime = 0.0;
    m_FixedTime.m_LastFrameTime = 0.0;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;

    m_ActiveTime = m_DynamicTime;
    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
    m_FirstFixedFrameAfterReset = true;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;

    // One reading serves both zero points, so game time and real time start from the same instant.
    const double now = GetTimeSinceStartup();
    m_ZeroTime = now;
    m_RealZeroTime = now;
    m_LevelLoadOffset = 0.0;
    m_CaptureFrameRate = 0;
    m_RealtimeStartOfFrame = 0.0;
    m_UnscaledDeltaTime = 0.0;
}

// Pausing and resuming do the same thing: the next advancing frame uses the start-up delta, so the
// time spent paused does not enter game time.
void TimeManager::SetPause(bool)
{
    m_FirstFrameAfterPause = true;
}

void TimeManager::DidFinishLoadingScene()
{
    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
    // Added to the current time by GetTimeSinceLevelLoad: a load finishing at 12.5 stores -12.5,
    // so that clock restarts at 0 while game time runs on.
    m_LevelLoadOffset = -m_DynamicTime.m_CurFrameTime;
}

// A rejected value, NaN included, leaves the previous scale in force.
void TimeManager::SetTimeScale(float scale)
{
    if (scale >= 0.0f && scale <= 100.0f)
        m_TimeScale = scale;
    else
        DebugStringToFile("Time.timeScale is out of range. Needs to be between 0 and 100.", 0, __FILE__, __LINE__,
                          kLogModeError);
}

void TimeManager::SetFixedDeltaTime(float fixedStep)
{
    fixedStep = ClampFixedStep(fixedStep);
    m_FixedTime.m_DeltaTime = fixedStep;
    m_FixedTime.m_SmoothDeltaTime = fixedStep;
    m_FixedTime.m_InvDeltaTime = 1.0f / fixedStep;
    // Reapplied because a longer step may now exceed the maximum: with a maximum of 0.33, a step
    // of 0.5 raises it to 0.5. A shorter step later does not lower it again.
    SetMaximumDeltaTime(m_MaximumTimestep);
}

void TimeManager::SetMaximumDeltaTime(float maximum)
{
    m_MaximumTimestep = maximum > m_FixedTime.m_DeltaTime ? maximum : m_FixedTime.m_DeltaTime;
}

// The jump itself becomes this frame's delta, negative when going back. Moving m_ZeroTime lets the
// next Update measure from the new time instead of undoing it.
void TimeManager::SetTime(double time)
{
    m_DynamicTime.m_LastFrameTime = m_DynamicTime.m_CurFrameTime;
    m_DynamicTime.m_CurFrameTime = time;
    m_DynamicTime.m_DeltaTime = (float)(m_DynamicTime.m_CurFrameTime - m_DynamicTime.m_LastFrameTime);
    m_DynamicTime.m_InvDeltaTime = CalcInvDeltaTime(m_DynamicTime.m_DeltaTime);
    CalcSmoothDeltaTime(m_DynamicTime);
    m_ActiveTime = m_DynamicTime;
    m_ZeroTime = GetTimeSinceStartup() - time;
}

// Changes only the active holder, so the value lasts until Update, StepFixedTime or another setter
// copies a holder over it.
void TimeManager::SetDeltaTimeHack(float deltaTime)
{
    m_ActiveTime.m_DeltaTime = deltaTime > kMinimumDeltaTime ? deltaTime : kMinimumDeltaTime;
    m_ActiveTime.m_InvDeltaTime = CalcInvDeltaTime(m_ActiveTime.m_DeltaTime);
}

double TimeManager::GetRealtime() const
{
    return GetTimeSinceStartup() - m_RealZeroTime;
}

void TimeManager::Sync(float targetFrameRate, bool)
{
    const double now = GetTimeSinceStartup();
    if (targetFrameRate <= 0.0f)
    {
        m_LastSyncTime = GetTimeSinceStartup();
        return;
    }
    // Slightly shorter than the exact period: 50 frames per second gives 0.0199 seconds instead of
    // 0.02.
    const double period = 1.0 / (double)targetFrameRate - 0.0001;
    if (std::fabs((float)now - (float)m_LastSyncTime) <= 0.000001f && IsHumanControllingUs())
    {
        m_LastSyncTime = GetTimeSinceStartup();
        return;
    }
    const double elapsed = now - m_LastSyncTime;
    if (elapsed >= period)
    {
        m_LastSyncTime = GetTimeSinceStartup();
        return;
    }
    Thread::Sleep(period - elapsed);

    double clock = GetTimeSinceStartup();
    double clockBefore = clock;
    int polls = 0;
    // Sleep may wake early, so the rest of the period is spent polling the clock.
    while (clock - m_LastSyncTime < period)
    {
        if (++polls == 1000)
        {
            // A clock that stands still would keep us here for ever.
            if (clock == clockBefore)
            {
                m_LastSyncTime = clock;
                return;
            }
            clockBefore = clock;
            polls = 0;
        }
        clock = GetTimeSinceStartup();
    }
    // Advances by the period and not to the present, so a late wake-up shortens the next wait.
    // From 1.0 with a period of 0.0199, waking at 1.0203 stores 1.0199, and the next deadline is
    // 1.0398.
    m_LastSyncTime += period;
}

void RegisterClass_TimeManager()
{
    RegisterInitializeClassCallback(TimeManager::GetClassIDStatic(), &TimeManager::RegisterClass, nullptr, nullptr,
                                    nullptr);
}

TimeManager* GetTimeManagerPtr()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kTimeManager);
    return manager != nullptr && manager->IsDerivedFrom(TimeManager::GetClassIDStatic())
               ? static_cast<TimeManager*>(manager)
               : nullptr;
}

// Requires the manager to be loaded; callers that may run earlier should use the pointer form.
TimeManager& GetTimeManager()
{
    return *GetTimeManagerPtr();
}

void TimeManagerDelayedCallTimes(DelayedCallTimes& times)
{
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
    {
        times = DelayedCallTimes();
        return;
    }
    times.fixedTime = time->GetFixedTime();
    times.frameTime = time->GetDynamicTime();
    // Within a fixed step this equals fixedTime, otherwise frameTime.
    times.activeTime = time->GetCurTime();
    times.frameCount = time->GetFrameCount();
}

void TimeManagerDirectorTimes(DirectorFrameTimes& times)
{
    // These values stand when no manager is loaded: no time passes, at a scale of 1.
    times = DirectorFrameTimes{0.0f, 0.0, 0.0f, 1.0f};
    if (const TimeManager* time = GetTimeManagerPtr())
    {
        times.deltaTime = time->GetDeltaTime();
        times.unscaledDeltaTime = time->GetUnscaledDeltaTime();
        times.fixedDeltaTime = time->GetFixedDeltaTime();
        times.timeScale = time->GetTimeScale();
    }
}

void TimeManagerShaderFrameTimes(ZazovoDor::ShaderFrameTimes& times)
{
    times = ZazovoDor::ShaderFrameTimes();
    if (const TimeManager* time = GetTimeManagerPtr())
    {
        times.timeSinceLevelLoad = time->GetTimeSinceLevelLoad();
        times.deltaTime = time->GetDeltaTime();
        times.smoothDeltaTime = time->GetSmoothDeltaTime();
    }
}

void TimeManagerDidFinishLoadingScene()
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->DidFinishLoadingScene();
}
