/*
 * Keeps the playback state of one clip: its time, speed, weight, fade and progress through the
 * clip's events. UpdateAnimationState is the per-step entry: it turns global time into an advance,
 * UpdateTime moves and wraps the time and fires the events passed, then UpdateFading moves the
 * weight and may stop the state. Two times run side by side, m_Time unwrapped and m_WrappedTime
 * inside the clip's range. Event callbacks can change the state in mid-update, so the event cursor
 * also tells the update that a script took over. Init must come first, since it sets the range and
 * joins the clip's list.
 */
#include "Runtime/Animation/AnimationState.h"

#include <cmath>
#include <limits>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Mono/ScriptingTypes.h"

namespace
{
const AnimationTimeSource* s_TimeSource = nullptr;
}

// The pointer is kept, not the struct's contents, so the source must live until it is replaced.
// Passing null goes back to the defaults: time 0 and not in a fixed step.
void SetAnimationTimeSource(const AnimationTimeSource* source)
{
    s_TimeSource = source;
}

const AnimationTimeSource* GetAnimationTimeSource()
{
    return s_TimeSource;
}

double GetAnimationCurrentTime()
{
    return s_TimeSource != nullptr && s_TimeSource->getCurTime != nullptr ? s_TimeSource->getCurTime() : 0.0;
}

bool IsAnimationInFixedStep()
{
    return s_TimeSource != nullptr && s_TimeSource->isInFixedStep != nullptr && s_TimeSource->isInFixedStep();
}

// Folds t into a triangle wave with a period of two lengths. With length 2 and t = 5, u is 5 - 4 -
// 2 = -1 and the result is 1: the third pass, rising again. The length must be above zero, which
// callers check first.
float AnimationPingPong(float t, float length)
{
    const float u = t - std::floor(t / (2.0f * length)) * 2.0f * length - length;
    return length - std::fabs(u);
}

// The range is half open here: a time equal to stop takes the switch, so a loop gives start for
// it, while once, clamp and ping-pong give stop. Unlisted modes return the time unchanged.
float WrapAnimationTime(float t, std::pair<float, float> range, int wrapMode)
{
    const float start = range.first, stop = range.second;
    if (t >= start && t < stop)
        return t;
    const float length = stop - start;
    switch (wrapMode)
    {
    case kWrapLoop:
        // An empty range would divide by zero: its only time is the start.
        if (!(length > 0.0f))
            return start;
        // For a range of 1 to 3 and t = 6 this is 1 + 5 - floor(2.5) * 2 = 2. Because floor rounds
        // down, times before the start also land inside the range.
        return start + (t - start) - std::floor((t - start) / length) * length;
    case kWrapOnce:
    case kWrapClampForever:
        return t < start ? start : (t > stop ? stop : t);
    case kWrapPingPong:
        if (!(length > 0.0f))
            return start;
        return AnimationPingPong(t - start, length) + start;
    default:
        return t;
    }
}

AnimationState::AnimationState()
    : m_Curves(nullptr), m_EventIndex(-1), m_EventCursor(kCursorMustSeek), m_Weight(0.0f), m_WrappedTime(0.0f), m_Time(0.0), m_LastGlobalTime(0.0), m_Layer(0), m_Speed(1.0f),
      m_EffectiveSpeed(1.0f), m_StopTime(0.0f), m_FadeOutLength(0.0f), m_TargetWeight(0.0f), m_Flags(0), m_DirtyMask(0),
      m_WrapMode(0), m_BlendMode(0), m_FadeSpeed(0.0f), m_SavedTime(0.0f), m_SavedWeight(0.0f), m_Range(0.0f, 0.0f),
      m_Clip(nullptr), m_ClipNode(this), m_ScriptHandle(0)
{
}

// The transform is kept by instance ID, not by pointer, so an entry may outlive its transform. The
// rebind flag is needed because the set of mixed transforms decides what the state animates.
void AnimationState::AddMixingTransform(Transform& transform, bool recursive)
{
    m_MixingTransforms.insert(std::make_pair(transform.GetInstanceID(), recursive));
    m_DirtyMask |= kRebindDirty;
}

void AnimationState::RemoveMixingTransform(Transform& transform)
{
    if (m_MixingTransforms.erase(transform.GetInstanceID()) == 0)
        DebugStringToFile(Format("RemoveMixingTransform couldn't find transform '%s' in a list of mixing transforms. You can only remove "
                                 "transforms that have been added through AddMixingTransform",
                                 transform.GetName()),
                          0, __FILE__, __LINE__, kLogModeError, 0);
    m_DirtyMask |= kRebindDirty;
}

// An empty list mixes everything. Otherwise a non-recursive entry matches just its own transform,
// and a recursive one also matches the descendants. Recursive entries whose ID no longer resolves
// are skipped, but they still count as entries, so a list of them alone mixes nothing.
bool AnimationState::ShouldMixTransform(Transform& transform) const
{
    if (m_MixingTransforms.empty())
        return true;
    for (const std::pair<const int, bool>& entry : m_MixingTransforms)
    {
        if (!entry.second)
        {
            if (entry.first == transform.GetInstanceID())
                return true;
            continue;
        }
        const Transform* mixed = dynamic_cast<Transform*>(Object::IDToPointer(entry.first));
        if (mixed != nullptr && IsChildOrSameTransform(transform, *mixed))
            return true;
    }
    return false;
}

AnimationState::~AnimationState()
{
    CleanupCurves();
    // Unlinks the state from its clip's list, which DidModifyAnimationClip walks; a node left
    // there would lead to a destroyed state.
    m_ClipNode.RemoveFromList();
    if (m_ScriptHandle != 0)
    {
        // The managed wrapper can outlive this object, so its native pointer is cleared before the
        // handle is freed.
        if (MonoObject* object = scripting_gchandle_get_target(m_ScriptHandle))
            Scripting::SetIntPtrFieldOnScriptingWrapper(object, nullptr);
        scripting_gchandle_free(m_ScriptHandle);
        m_ScriptHandle = 0;
    }
}

void AnimationState::Init(const std::string& name, AnimationClip* clip, double globalTime, int wrapMode, bool isClone)
{
    m_Clip = clip;
    m_Flags &= uint8_t(~kHasEvents);
    if (isClone)
        m_Flags |= kIsClone;
    if (clip != nullptr)
    {
        m_Range = clip->GetRange();
        clip->GetStateList().push_back(m_ClipNode);
        if (!clip->GetEvents().empty())
            m_Flags |= kHasEvents;
    }
    m_Name = name;
    m_EventIndex = -1;
    m_EventCursor = kCursorMustSeek;
    m_BlendMode = 0;
    m_Time = 0.0;
    m_Layer = 0;
    // Keeps the event and clone flags set above and drops the running ones, so the state starts
    // disabled and without a fade.
    m_Flags &= uint8_t(kStopWhenFaded | kHasEvents | (isClone ? kIsClone : 0));
    m_Weight = 0.0f;
    m_LastGlobalTime = globalTime;
    m_Speed = m_EffectiveSpeed = 1.0f;
    m_FadeOutLength = 0.0f;
    m_WrappedTime = 0.0f;
    // Needs the range and speed set above, since it derives the stop time from both. SetTime
    // follows because it wraps by this mode.
    SetWrapMode(wrapMode);
    SetTime(0.0f);
    m_DirtyMask = kRebindDirty | kResortDirty;
}

// Jumps without firing the events in between. The cursor is marked for a new seek, which also lets
// FireEvents notice that a callback moved the time.
void AnimationState::SetTime(float t)
{
    m_Time = t;
    m_WrappedTime = WrapAnimationTime(t, m_Range, m_WrapMode);
    m_EventCursor = kCursorMustSeek;
}

namespace
{
int Direction(float speed)
{
    return speed > 0.0f ? 1 : (speed < 0.0f ? -1 : 0);
}
} // namespace

void AnimationState::SetSpeed(float speed)
{
    // The event index points at the next event in the current direction, so a change of sign makes
    // it stale and asks for a seek. A paused state stays paused while the new speed is zero.
    if (m_EventCursor != kCursorPaused)
    {
        if (Direction(m_Speed) != Direction(speed))
            m_EventCursor = kCursorMustSeek;
    }
    else if (speed != 0.0f)
    {
        // Resuming after an event paused the state: the next event in the new direction comes next.
        int direction = Direction(speed);
        // Odd ping-pong passes run through the clip backwards, so the step in the event list
        // flips. In a range of 0 to 2, time 3 gives floor(1.5) = 1, an odd pass. The index still
        // names the event that paused the state, and moving it by one avoids firing that event
        // again.
        const float length = m_Range.second - m_Range.first;
        if (m_WrapMode == kWrapPingPong && length > 0.0f && int64_t(std::floor((m_Time - m_Range.first) / length)) % 2 != 0)
            direction = -direction;
        m_EventCursor = kCursorReady;
        m_EventIndex += direction;
    }
    m_Speed = m_EffectiveSpeed = speed;
    SetupStopTime();
}

void AnimationState::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    m_WrappedTime = WrapAnimationTime(float(m_Time), m_Range, mode);
    SetupStopTime();
}

// The stop time is the end the state is heading for: range end when playing forward, range start
// in reverse. It depends on speed, range and wrap mode. Modes above kWrapOnce never reach it,
// hence the infinity.
void AnimationState::SetupStopTime()
{
    if (m_WrapMode > kWrapOnce)
        m_StopTime = m_Speed >= 0.0f ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    else
        m_StopTime = m_Speed >= 0.0f ? m_Range.second : m_Range.first;
}

void AnimationState::SetEnabled(bool enabled)
{
    // Tested before the flag is set, so that only a real switch-on resets the clock. A state
    // enabled at 15 after a pause since 10 advances by 0.1 at time 15.1, not by 5.1; enabling it
    // twice loses no time.
    if (enabled && !GetEnabled())
        m_LastGlobalTime = GetAnimationCurrentTime();
    if (enabled)
        m_Flags |= kEnabled;
    else
        m_Flags &= uint8_t(~kEnabled);
}

void AnimationState::SetLayer(int layer)
{
    if (layer != m_Layer)
        m_DirtyMask |= kResortDirty;
    m_Layer = layer;
}

float AnimationState::GetLength() const
{
    return m_Clip != nullptr ? m_Clip->GetLength() : 0.0f;
}

// Starts a fade as a weight change per second: from 0.2 to 1 in 0.4 seconds the speed is 2. Very
// short lengths use a huge factor instead of dividing by almost zero.
void AnimationState::SetWeightTarget(float target, float length, bool stopWhenFaded)
{
    float speed = length > 0.001f ? (target - m_Weight) / length : (target - m_Weight) * 100000.0f;
    // A fade already running towards the same target faster keeps its speed.
    if ((m_Flags & kFading) && std::fabs(m_TargetWeight - target) < 0.0001f && std::fabs(m_FadeSpeed) > std::fabs(speed))
        speed = m_FadeSpeed;
    // With no distance to cover the speed would be about zero and the fade would never end. The
    // large positive speed carries the weight past the target on the next step with time in it,
    // and UpdateBlendingWeight then snaps it back.
    if (std::fabs(speed) <= 0.0001f)
        speed = 100000.0f;
    m_FadeSpeed = speed;
    m_TargetWeight = target;
    m_Flags |= kFading;
    if (stopWhenFaded)
        m_Flags |= kStopWhenFaded;
    else
        m_Flags &= uint8_t(~kStopWhenFaded);
    // Cleared for any new fade. UpdateFading starts its automatic fade-out through this method, so
    // it has to set the flag after the call.
    m_Flags &= uint8_t(~kFadeOutStarted);
}

void AnimationState::SetWeightTargetImmediate(float weight, bool stopWhenFaded)
{
    m_Weight = weight;
    m_Flags &= uint8_t(~(kFading | kFadeOutStarted));
    if (stopWhenFaded)
        m_Flags |= kStopWhenFaded;
    else
        m_Flags &= uint8_t(~kStopWhenFaded);
}

void AnimationState::Stop()
{
    // Must be read before kEnabled is cleared: only a clone that was still playing counts as
    // finished.
    if (IsClone() && GetEnabled())
        m_Flags |= kFinishedClone;
    m_Flags &= uint8_t(~kEnabled);
    SetTime(0.0f);
    m_Flags &= uint8_t(~(kFading | kStopWhenFaded));
}

// Returns true if the state was stopped by its fade in this step. Speed scales the advance of the
// time but not the fade, which runs on unscaled global time.
bool AnimationState::UpdateAnimationState(double globalTime, Animation* component)
{
    const float dt = float(globalTime - m_LastGlobalTime);
    m_LastGlobalTime = globalTime;
    const float advance = dt * m_EffectiveSpeed;
    if (advance != 0.0f)
        UpdateTime(advance, m_EffectiveSpeed >= 0.0f, component);
    return UpdateFading(dt);
}

void AnimationState::UpdateTime(float advance, bool forward, Animation* component)
{
    const float oldWrapped = m_WrappedTime;
    const double oldTime = m_Time;
    m_Time += advance;
    float v = oldWrapped + advance;
    const float start = m_Range.first, stop = m_Range.second;
    const float length = stop - start;
    const bool events = component != nullptr && (m_Flags & kHasEvents) != 0 && m_Clip != nullptr;
    // Wraps from the double m_Time instead of the float sum v, so rounding does not build up over
    // many loops. It reads m_Time when called, after the advance.
    auto wrapLoop = [&]() { return float(start + (m_Time - start) - std::floor((m_Time - start) / length) * length); };
    switch (m_WrapMode)
    {
    case kWrapLoop:
        if (!(length > 0.0f))
            v = start;
        else if (v >= stop)
        {
            v = wrapLoop();
            // The step is split at the wrap: events up to the stop, then from the first event to
            // the new time. The time argument is where the pass began in unwrapped time. In a
            // range of 0 to 2 at m_Time 4.5, v is 0.5, the old pass began at 2 and the new one at
            // 4. The second part is skipped if a callback took over the time or the clip went
            // away.
            if (events && FireEvents(stop, forward, *component, start, m_Time - (v - start) - length, false) && m_Clip != nullptr)
            {
                m_EventIndex = 0;
                m_EventCursor = kCursorReady;
                FireEvents(v, forward, *component, start, m_Time - (v - start), false);
            }
        }
        else if (v < start)
        {
            v = wrapLoop();
            if (events && FireEvents(start, forward, *component, start, m_Time + (stop - v), false) && m_Clip != nullptr)
            {
                m_EventIndex = int(m_Clip->GetEvents().size()) - 1;
                m_EventCursor = kCursorReady;
                FireEvents(v, forward, *component, start, m_Time - (v - start), false);
            }
        }
        else if (events)
            FireEvents(v, forward, *component, start, m_Time - (v - start), false);
        break;
    case kWrapOnce:
    case kWrapClampForever:
        v = float(m_Time < start ? start : (m_Time > stop ? stop : m_Time));
        // The target is the unclamped time, which here equals clip time, so both reference times
        // are the start.
        if (events)
            FireEvents(float(m_Time), forward, *component, start, start, false);
        break;
    case kWrapDefault:
        if (events)
            FireEvents(v, forward, *component, start, start, false);
        break;
    case kWrapPingPong:
    {
        if (!(length > 0.0f))
        {
            v = start;
            break;
        }
        v = AnimationPingPong(float(m_Time) - start, length) + start;
        if (!events)
            break;
        // Passes are counted in whole lengths, and even ones run the clip in the direction of
        // time. From 1.5 to 2.5 in a range of 0 to 2 the pass goes from 0 to 1, so the state
        // turned at the stop and now moves down to 1.5.
        const double oldPass = std::floor((oldTime - start) / length);
        const double newPass = std::floor((m_Time - start) / length);
        const bool even = int64_t(newPass) % 2 == 0;
        const bool clipForward = forward == even;
        const double shift = forward ? -(v - start) : (v - start);
        if (oldPass == newPass)
            FireEvents(v, clipForward, *component, start, m_Time - (v - start), false);
        else if (clipForward)
        {
            // Turned at the start: down to it, then up to the new time.
            if (FireEvents(start, false, *component, start, m_Time + shift, forward) && m_Clip != nullptr)
            {
                const std::vector<AnimationEvent>& list = m_Clip->GetEvents();
                // An event exactly at the start was already fired on the way down, so the way up
                // begins after it.
                m_EventIndex = !list.empty() && list.front().time == start ? 1 : 0;
                m_EventCursor = kCursorReady;
                FireEvents(v, true, *component, stop, m_Time + shift, !forward);
            }
        }
        else
        {
            // Turned at the stop: up to it, then down to the new time.
            const double stopShift = forward ? -(stop - v) : (stop - v);
            if (FireEvents(stop, true, *component, stop, m_Time + stopShift, !forward) && m_Clip != nullptr)
            {
                const std::vector<AnimationEvent>& list = m_Clip->GetEvents();
                const int last = int(list.size()) - 1;
                // The same at the other end: with events at 0.5 and 2 in a range of 0 to 2, the
                // way down begins at index 0.
                m_EventIndex = !list.empty() && list.back().time == stop ? last - 1 : last;
                m_EventCursor = kCursorReady;
                FireEvents(v, false, *component, start, m_Time + stopShift, forward);
            }
        }
        break;
    }
    default:
        DebugStringToFile("Unknown wrapMode", 0, __FILE__, __LINE__, kLogModeError);
        break;
    }
    // An event that set the time keeps it.
    if (m_WrappedTime == oldWrapped)
        m_WrappedTime = v;
}

// Fires events in list order up to and including the target. Returns true if the caller may go on
// with the rest of its step, and false if the clip is gone or a callback changed the time or
// reversed or stopped playback.
bool AnimationState::FireEvents(float target, bool forward, Animation& component, float refClipTime, double refTime, bool invert)
{
    if (m_Clip == nullptr)
        return false;
    if (m_EventCursor == kCursorMustSeek)
    {
        // Seeks from m_WrappedTime, which still holds the position before this step because
        // UpdateTime writes it last. The search relies on the events being sorted by time.
        const std::vector<AnimationEvent>& list = m_Clip->GetEvents();
        int found = -1;
        if (forward)
        {
            for (size_t i = 0; i < list.size() && found < 0; ++i)
                if (list[i].time >= m_WrappedTime)
                    found = int(i);
        }
        else
            for (size_t i = list.size(); i-- > 0 && found < 0;)
                if (list[i].time <= m_WrappedTime)
                    found = int(i);
        if (found >= 0)
        {
            m_EventIndex = found;
            m_EventCursor = kCursorReady;
        }
        else
            m_EventCursor = kCursorNoneAhead;
    }
    const float speedBefore = m_EffectiveSpeed;
    // A script may change the clip's events or destroy the clip from a call: both are read again
    // every step, and the event fired is a copy.
    while (m_Clip != nullptr && m_EventIndex >= 0 && size_t(m_EventIndex) < m_Clip->GetEvents().size())
    {
        AnimationEvent event = m_Clip->GetEvents()[size_t(m_EventIndex)];
        if (forward ? event.time > target : event.time < target)
            return true;
        const float wrappedBefore = m_WrappedTime;
        FireAnimationEvent(event, component, this);
        // SetTime and a change of direction in SetSpeed both leave this mark. If the direction is
        // unchanged or the wrapped time differs, the script set the time, and that time must
        // stand.
        if (m_EventCursor == kCursorMustSeek)
        {
            if (Direction(m_EffectiveSpeed) == Direction(speedBefore) || m_WrappedTime != wrappedBefore)
                return false;
            // The call reversed the direction without setting the time: continue from this event.
            m_WrappedTime = event.time;
            m_Time = invert ? refTime - (event.time - refClipTime) : refTime + (event.time - refClipTime);
            // At speed zero the index stays on this event, and SetSpeed steps off it on resuming.
            // Otherwise the index moves back against the old direction, to the next event the
            // reversed playback meets.
            if (m_EffectiveSpeed == 0.0f)
                m_EventCursor = kCursorPaused;
            else
            {
                m_EventCursor = kCursorReady;
                m_EventIndex -= Direction(speedBefore);
            }
            return false;
        }
        m_EventIndex += forward ? 1 : -1;
    }
    return m_Clip != nullptr;
}

bool AnimationState::UpdateFading(float dt)
{
    bool result = false;
    if ((m_Flags & kFadeOutStarted) == 0 && (m_WrapMode == kWrapDefault || m_WrapMode == kWrapOnce))
    {
        // How far the time is beyond the point where the closing fade begins. With stop 2,
        // fade-out length 0.5 and time 1.6, this is 0.1. In reverse the fade begins that length
        // above the stop time.
        const float past = m_Speed >= 0.0f ? float(m_Time - (m_StopTime - m_FadeOutLength))
                                           : float((m_StopTime + m_FadeOutLength) - m_Time);
        if (past > 0.0f)
        {
            SetWeightTarget(0.0f, m_FadeOutLength, true);
            m_Flags |= kFadeOutStarted;
            // Applies the part of the fade already overdue. A zero length forces the end at once,
            // so the state stops in this same step.
            result = UpdateBlendingWeight(past, m_FadeOutLength == 0.0f);
        }
    }
    if (m_Flags & kFading)
        return UpdateBlendingWeight(dt, false);
    return result;
}

// Moves the weight and returns true only if the finished fade also stopped the state. Until the
// weight passes the target the fade goes on; then it is set to the exact target, so an overshoot
// is not kept.
bool AnimationState::UpdateBlendingWeight(float dt, bool force)
{
    m_Weight += dt * m_FadeSpeed;
    if (!force)
    {
        if ((m_FadeSpeed > 0.0f && m_Weight <= m_TargetWeight) || (m_FadeSpeed <= 0.0f && m_Weight >= m_TargetWeight))
            return false;
    }
    m_Weight = m_TargetWeight;
    m_Flags &= uint8_t(~(kFading | kFadeOutStarted));
    if (m_Flags & kStopWhenFaded)
    {
        // Saved before Stop, which rewinds the wrapped time to the beginning. SetupUnstoppedState
        // uses it to bring back the position where the state ended.
        m_SavedTime = m_WrappedTime;
        Stop();
        return true;
    }
    return false;
}

// Temporarily revives a stopped state at its last position. CleanupUnstoppedState must follow
// once, before another setup: the second swap restores both times, and a repeated setup would
// overwrite the saved weight.
void AnimationState::SetupUnstoppedState()
{
    std::swap(m_SavedTime, m_WrappedTime);
    m_SavedWeight = m_Weight;
    m_Weight = 0.0001001f;
    m_Flags |= kEnabled;
}

void AnimationState::CleanupUnstoppedState()
{
    std::swap(m_SavedTime, m_WrappedTime);
    m_Weight = m_SavedWeight;
    m_Flags &= uint8_t(~kEnabled);
}

// Gives the state its own array of count entries, all null until they are bound. A count of zero
// leaves no array.
void AnimationState::AllocateCurves(size_t count)
{
    CleanupCurves();
    m_Curves = count != 0 ? new const void*[count] : nullptr;
    for (size_t i = 0; i < count; ++i)
        m_Curves[i] = nullptr;
    m_Flags |= kOwnsCurves;
}

void AnimationState::SetClonedCurves(AnimationState& other)
{
    // Runs while the ownership flag still describes the old array, so an owned one is freed. The
    // new array stays with the other state: clearing the flag prevents a double delete, and this
    // state must not use the array after its owner frees it.
    CleanupCurves();
    m_Curves = other.m_Curves;
    m_Flags &= uint8_t(~kOwnsCurves);
}

void AnimationState::CleanupCurves()
{
    if ((m_Flags & kOwnsCurves) && m_Curves != nullptr)
        delete[] m_Curves;
    m_Curves = nullptr;
}

// Returns the same wrapper as long as its handle still has a target, and otherwise makes a new
// one. Null if Mono is not running or the managed type is not found.
MonoObject* AnimationState::GetScriptObject()
{
    if (m_ScriptHandle != 0)
        if (MonoObject* object = scripting_gchandle_get_target(m_ScriptHandle))
            return object;
    if (!IsMonoRunning())
        return nullptr;
    MonoClass* klass = OptionalType("OstraEngine.dll", "OstraEngine", "AnimationState");
    if (klass == nullptr)
        return nullptr;
    MonoObject* object = scripting_object_new(klass);
    Scripting::SetIntPtrFieldOnScriptingWrapper(object, this);
    m_ScriptHandle = scripting_gchandle_new(object);
    return object;
}

// Called with the clip after a change, and with null when the states must let go of it. In the
// second case each state drops its pointer, which is why the event code tests m_Clip again after
// every callback.
void AnimationState::DidModifyAnimationClip(AnimationClip* clip, List<ListNode<AnimationState>>& states)
{
    if (clip != nullptr)
    {
        for (ListNode<AnimationState>& node : states)
        {
            AnimationState& state = *node;
            state.m_Range = clip->GetRange();
            if (clip->GetEvents().empty())
                state.m_Flags &= uint8_t(~kHasEvents);
            else
                state.m_Flags |= kHasEvents;
            state.m_DirtyMask |= kRebindDirty;
        }
        return;
    }
    for (ListNode<AnimationState>& node : states)
    {
        AnimationState& state = *node;
        state.m_Clip = nullptr;
        state.m_Flags &= uint8_t(~kHasEvents);
        state.m_DirtyMask |= kRebindDirty;
    }
    // Emptied after the walk, since unlinking nodes during it would break the iteration.
    states.clear();
}

// Without this registration states would keep old ranges after a clip changes, and pointers to
// clips that are gone.
void AnimationState::InitializeClass()
{
    AnimationClip::SetDidModifyClipCallback(&AnimationState::DidModifyAnimationClip);
}

void AnimationState::CleanupClass()
{
    AnimationClip::SetDidModifyClipCallback(nullptr);
}
