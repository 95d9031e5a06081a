#pragma once
// Game time: the scaled per-frame time scripts see, the fixed-step time line, unscaled real time,
// frame counters, the time scale and the frame-rate limiter. A global manager in slot 7, loaded
// from "globalgamemanagers". The player loop calls Sync, Update, then StepFixedTime until false.
#include <cstdint>

#include "Runtime/ObjectModel/Managers/GameManager.h"

// Seconds since the first call, which returns 0.
double GetTimeSinceStartup();

class TimeManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager, 5, false, false)

public:
    struct TimeHolder
    {
        double m_CurFrameTime;
        double m_LastFrameTime;
        float m_DeltaTime;
        float m_SmoothDeltaTime;
        float m_SmoothingWeight;
        float m_InvDeltaTime;
    };

    TimeManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~TimeManager() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    // Appended after the game-manager slots: advances the frame time once per frame.
    virtual void Update();

    void Sync(float targetFrameRate, bool unused = false);
    bool StepFixedTime();
    void ResetTime(bool playing);
    void SetPause(bool pause);
    void DidFinishLoadingScene();

    void SetTimeScale(float scale);
    void SetFixedDeltaTime(float fixedStep);
    void SetMaximumDeltaTime(float maximum);
    void SetTime(double time);
    void SetDeltaTimeHack(float deltaTime);
    void SetCaptureFrameRate(int rate) { m_CaptureFrameRate = rate; }

    double GetRealtime() const;
    double GetCurTime() const { return m_ActiveTime.m_CurFrameTime; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.m_CurFrameTime + m_LevelLoadOffset; }
    float GetDeltaTime() const { return m_ActiveTime.m_DeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.m_SmoothDeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.m_InvDeltaTime; }
    double GetFixedTime() const { return m_FixedTime.m_CurFrameTime; }
    float GetFixedDeltaTime() const { return m_FixedTime.m_DeltaTime; }
    double GetDynamicTime() const { return m_DynamicTime.m_CurFrameTime; }
    double GetUnscaledTime() const { return m_RealtimeStartOfFrame; }
    double GetUnscaledDeltaTime() const { return m_UnscaledDeltaTime; }
    int GetFrameCount() const { return m_FrameCount; }
    int GetRenderFrameCount() const { return m_RenderFrameCount; }
    float GetTimeScale() const { return m_TimeScale; }
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    int GetCaptureFrameRate() const { return m_CaptureFrameRate; }
    bool IsInFixedStep() const { return m_InFixedStep; }
    double GetLastSyncTime() const { return m_LastSyncTime; }
    const TimeHolder& GetActiveTimeHolder() const { return m_ActiveTime; }

    static float CalcInvDeltaTime(float deltaTime);
    static void CalcSmoothDeltaTime(TimeHolder& time);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    TimeHolder m_FixedTime;
    TimeHolder m_DynamicTime;
    TimeHolder m_ActiveTime;
    bool m_FirstFrameAfterReset;
    bool m_FirstFrameAfterPause;
    bool m_FirstFixedFrameAfterReset;
    int32_t m_FrameCount;
    int32_t m_RenderFrameCount;
    int32_t m_CaptureFrameRate;
    double m_ZeroTime;
    double m_RealZeroTime;
    double m_LevelLoadOffset;
    double m_RealtimeStartOfFrame;
    double m_UnscaledDeltaTime;
    bool m_InFixedStep;
    float m_TimeScale;
    float m_MaximumTimestep;
    double m_LastSyncTime;
};

void RegisterClass_TimeManager();
// The manager of slot 7; GetTimeManagerPtr is null before it is loaded.
TimeManager& GetTimeManager();
TimeManager* GetTimeManagerPtr();

// The clocks the delayed-call manager schedules against, read from the time manager; the start-up
// installs it with SetDelayedCallTimeSource.
struct DelayedCallTimes;
void TimeManagerDelayedCallTimes(DelayedCallTimes& times);
// The clocks of the shaders' built-in time vectors; zeros before the manager is loaded.
namespace ZazovoDor { struct ShaderFrameTimes; }
void TimeManagerShaderFrameTimes(ZazovoDor::ShaderFrameTimes& times);
// The clocks the director advances its graphs by; the start-up installs it with SetDirectorTimeSource.
struct DirectorFrameTimes;
void TimeManagerDirectorTimes(DirectorFrameTimes& times);
// The scene-load notification the start-up hands the loading code.
void TimeManagerDidFinishLoadingScene();
