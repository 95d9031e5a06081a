#pragma once
// The playback state of one clip inside a legacy Animation component: time, speed, wrap mode,
// weight and its fading, layer and the curves it drives.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "Runtime/ObjectModel/GameObjects/BehaviourManager.h"

class AnimationClip;
class Transform;
class Animation;
struct MonoObject;

enum AnimationWrapMode
{
    kWrapDefault = 0,
    kWrapOnce = 1,
    kWrapLoop = 2,
    kWrapPingPong = 4,
    kWrapClampForever = 8,
};

// The clip time of an unwrapped time under a wrap mode; an empty range gives its start.
float WrapAnimationTime(float t, std::pair<float, float> range, int wrapMode);
float AnimationPingPong(float t, float length);

class AnimationState
{
public:
    enum Flags
    {
        kFading = 1,
        kEnabled = 2,
        kStopWhenFaded = 4,
        kIsClone = 8,
        kOwnsCurves = 16,
        kFadeOutStarted = 32,
        kFinishedClone = 64,
        kHasEvents = 128,
    };
    enum DirtyMask
    {
        kRebindDirty = 1,
        kResortDirty = 2,
    };

    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const std::string& name, AnimationClip* clip, double globalTime, int wrapMode, bool isClone);

    void SetTime(float t);
    float GetTime() const { return float(m_Time); }
    double GetUnwrappedTime() const { return m_Time; }
    float GetWrappedTime() const { return m_WrappedTime; }
    void SetSpeed(float speed);
    float GetSpeed() const { return m_Speed; }
    void SetEffectiveSpeed(float speed) { m_EffectiveSpeed = speed; }
    void SetWrapMode(int mode);
    int GetWrapMode() const { return m_WrapMode; }
    void SetupStopTime();
    void SetEnabled(bool enabled);
    bool GetEnabled() const { return (m_Flags & kEnabled) != 0; }
    void SetWeight(float weight) { m_Weight = weight; }
    float GetWeight() const { return m_Weight; }
    void SetWeightTarget(float target, float length, bool stopWhenFaded);
    void SetWeightTargetImmediate(float weight, bool stopWhenFaded);
    void SetupFadeout(float length) { m_FadeOutLength = length; }
    void Stop();
    int GetLayer() const { return m_Layer; }
    void SetLayer(int layer);
    int GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int mode) { m_BlendMode = mode; }
    float GetLength() const;
    std::pair<float, float> GetRange() const { return m_Range; }

    // Advances the state to the global time, firing the clip's events it passes on the component's
    // game object (none without a component); true when it stopped in this call.
    bool UpdateAnimationState(double globalTime, Animation* component = nullptr);
    bool UpdateFading(float dt);
    bool UpdateBlendingWeight(float dt, bool force);
    void SetupUnstoppedState();
    void CleanupUnstoppedState();
    bool ShouldUse() const { return m_Clip != nullptr && GetEnabled() && m_Weight > 0.0001f; }

    bool IsClone() const { return (m_Flags & kIsClone) != 0; }
    void SetAsClone() { m_Flags |= kIsClone; }
    bool IsFinishedClone() const { return (m_Flags & kFinishedClone) != 0; }
    void SetFinishedClone() { m_Flags |= kFinishedClone; }

    AnimationClip* GetClip() const { return m_Clip; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    // The transforms the state may animate (none listed: all), each alone or with its descendants.
    // An entry added again keeps its flag; removing one that is not listed logs an error. Either
    // rebinds the component.
    void AddMixingTransform(Transform& transform, bool recursive);
    void RemoveMixingTransform(Transform& transform);
    bool ShouldMixTransform(Transform& transform) const;
    const std::string& GetParentName() const { return m_ParentName; }
    void SetParentName(const std::string& name) { m_ParentName = name; }

    int GetDirtyMask() const { return m_DirtyMask; }
    void ClearDirtyMask() { m_DirtyMask = 0; }
    void SetDirty(int mask) { m_DirtyMask |= mask; }

    // One entry per bound curve of the component, null where the clip has no such curve.
    void AllocateCurves(size_t count);
    void SetClonedCurves(AnimationState& other);
    void CleanupCurves();
    const void** GetCurves() const { return m_Curves; }
    void SetCurve(size_t index, const void* curve) { m_Curves[index] = curve; }

    // The script object of the state (made on first use; it loses its pointer when the state goes).
    MonoObject* GetScriptObject();

    static void InitializeClass();
    static void CleanupClass();
    static void DidModifyAnimationClip(AnimationClip* clip, List<ListNode<AnimationState>>& states);

private:
    enum EventCursor
    {
        kCursorReady = 0,
        kCursorMustSeek = 1,
        kCursorNoneAhead = 2,
        kCursorPaused = 3,
    };
    bool FireEvents(float target, bool forward, Animation& component, float refClipTime, double refTime, bool invert);
    void UpdateTime(float advance, bool forward, Animation* component);

    const void** m_Curves;
    int m_EventIndex;
    int m_EventCursor;
    float m_Weight;
    float m_WrappedTime;
    double m_Time;
    double m_LastGlobalTime;
    int m_Layer;
    float m_Speed;
    float m_EffectiveSpeed;
    float m_StopTime;
    float m_FadeOutLength;
    float m_TargetWeight;
    uint8_t m_Flags;
    int m_DirtyMask;
    int m_WrapMode;
    int m_BlendMode;
    float m_FadeSpeed;
    float m_SavedTime;
    float m_SavedWeight;
    std::pair<float, float> m_Range;
    AnimationClip* m_Clip;
    ListNode<AnimationState> m_ClipNode;
    std::string m_Name;
    std::string m_ParentName;
    // By the transform's instance ID: whether its descendants are mixed too.
    std::map<int, bool> m_MixingTransforms;
    uint32_t m_ScriptHandle;
};

// The time manager's clock as the legacy animation reads it; the player's start-up installs the
// source. Without one the time is 0 and no fixed step is reported.
struct AnimationTimeSource
{
    double (*getCurTime)();
    bool (*isInFixedStep)();
};
void SetAnimationTimeSource(const AnimationTimeSource* source);
const AnimationTimeSource* GetAnimationTimeSource();
double GetAnimationCurrentTime();
bool IsAnimationInFixedStep();
