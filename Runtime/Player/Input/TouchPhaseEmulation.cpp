/*
 * Turns raw pointer events into touches with a phase, a finger id and a tap count that hold for
 * one frame, and numbers virtual joysticks after the physical ones. AddTouchEvent converts the
 * time to microseconds and DispatchTouchEvent finds or takes a slot for the pointer.
 * PostprocessTouches then opens the next frame, in which resting fingers turn stationary and
 * postponed endings are delivered. Slots, the finger id mask and the frame counter are shared by
 * these steps: a touch is reported while its updateFrame equals m_Frame. Finished touches stay in
 * their slots for a while so that a following tap can be counted.
 */
#include "Runtime/Player/Input/TouchPhaseEmulation.h"

#include <cstring>

#include "Runtime/Foundation/Startup/RuntimeStatic.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Player/Input/TvInput.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
const int64_t kMultitapMicroseconds = 149999;
// One more than the tap limit, so a finished touch is not freed while a new tap could still
// continue it: at a difference of 149999 the tap counts, and from 150001 the slot may go.
const int64_t kExpireMicroseconds = 150000;

float MultitapRadiusSquared(float dpi)
{
    // 0.4 cm in pixels, fixed by the first touch screen asked.
    static const float radius = dpi * 0.4f * 0.393701f;
    // Squared to match DistanceSquared and save a root. At 160 dpi the radius is about 25.2
    // pixels, giving roughly 635.
    return radius * radius;
}

float DistanceSquared(const Vector2f& a, const Vector2f& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}
} // namespace

void TouchImpl::clear()
{
    // The cast limits the memset to the Touch part, so fields that TouchImpl adds must be set by
    // hand below. A new field there needs its own line, or a reused slot starts with the previous
    // touch's value.
    std::memset(static_cast<Touch*>(this), 0, sizeof(Touch));
    fingerId = -1;
    phase = kTouchCanceled;
    pressure = 1;
    maximumPressure = 1;
    timestamp = 0;
    pointerId = -1;
    updateFrame = 0;
    beginFrame = 0;
    nextFramePhase = 0;
}

bool TouchImpl::isMultitap(int64_t time, const Vector2f& at, float dpi) const
{
    if (time - timestamp > kMultitapMicroseconds)
        return false;
    return DistanceSquared(position, at) < MultitapRadiusSquared(dpi);
}

TouchPhaseEmulation::TouchPhaseEmulation(float dpi, bool singleTouchOnly)
    : TouchPhaseEmulation(dpi, singleTouchOnly, false)
{
}

TouchPhaseEmulation::TouchPhaseEmulation(float dpi, bool singleTouchOnly, bool touchPressureSupported)
    : m_FingerMask(0), m_Frame(1), m_Dpi(dpi), m_TouchPressureSupported(touchPressureSupported),
      m_StylusTouchSupported(false), m_MultiTouchEnabled(!singleTouchOnly), m_SingleTouchOnly(singleTouchOnly)
{
    InitTouches();
}

void TouchPhaseEmulation::InitTouches()
{
    for (TouchImpl& touch : m_Touches)
        touch.clear();
    m_FingerMask = 0;
    // Starts above the updateFrame of 0 that clear leaves, so an empty slot does not look updated
    // in the current frame.
    m_Frame = 1;
}

void TouchPhaseEmulation::AddTouchEvent(int pointerId, float x, float y, TouchPhase phase, int64_t timestamp,
                                        int64_t unit)
{
    // Without multi-touch only pointer ids above 0 are dropped, so the first pointer keeps
    // working.
    if (pointerId > 0 && !IsMultiTouchEnabled())
        return;
    if (unit <= 0)
        return; // no time base to convert from
    // unit is ticks per second. At 1000000000 a timestamp of 2500000 is divided by 1000 and gives
    // 2500; at 1000 it is multiplied by 1000. Two forms are needed because unit / 1000000 would be
    // 0 for the smaller units, and dividing by it would fail.
    const int64_t microseconds = unit > 1000000 ? timestamp / (unit / 1000000) : timestamp * (1000000 / unit);
    DispatchTouchEvent(pointerId, Vector2f(x, y), phase, microseconds, m_Frame);
}

void TouchPhaseEmulation::PostprocessTouches()
{
    // The counter must move first: UpdateActiveTouches stamps live touches with the new number,
    // and with the old one a resting finger would vanish from GetTouch.
    ++m_Frame;
    UpdateActiveTouches();
}

int TouchPhaseEmulation::GetTouchCount() const
{
    int count = 0;
    // Includes a touch that ended in this frame, since its end still has to be reported.
    // GetActiveTouchCount leaves such touches out and ignores the frame.
    for (const TouchImpl& touch : m_Touches)
        count += touch.isUsed() && touch.updateFrame == m_Frame ? 1 : 0;
    return count;
}

int TouchPhaseEmulation::GetActiveTouchCount() const
{
    int count = 0;
    for (const TouchImpl& touch : m_Touches)
        count += touch.isUsed() && !touch.isFinished() ? 1 : 0;
    return count;
}

bool TouchPhaseEmulation::GetTouch(unsigned index, Touch& out) const
{
    unsigned seen = 0;
    for (const TouchImpl& touch : m_Touches)
    {
        if (!touch.isUsed() || touch.updateFrame != m_Frame)
            continue;
        // The index counts reported touches in slot order and is not a finger id. With slots 0 and
        // 2 reported, index 1 yields slot 2; past the last one, out stays unchanged.
        if (seen++ == index)
        {
            out = static_cast<const Touch&>(touch);
            return true;
        }
    }
    return false;
}

int TouchPhaseEmulation::CalculateTapCount(int64_t timestamp, const Vector2f& position) const
{
    int tapCount = 0;
    for (const TouchImpl& touch : m_Touches)
        if (touch.isUsed() && touch.isMultitap(timestamp, position, m_Dpi) && touch.tapCount > tapCount)
            tapCount = touch.tapCount;
    return tapCount;
}

bool TouchPhaseEmulation::IsExistingTouch(int pointerId) const
{
    for (const TouchImpl& touch : m_Touches)
        if (touch.pointerId == pointerId)
            return true;
    return false;
}

size_t TouchPhaseEmulation::FindByPointerId(TouchImpl** out, unsigned pointerId)
{
    size_t count = 0;
    // Several slots can match, because a finished tap keeps its pointer id for a while. The
    // caller's array needs room for as many entries as there are slots. Cleared slots carry -1 and
    // are skipped before the unsigned comparison.
    for (TouchImpl& touch : m_Touches)
        if (touch.pointerId != -1 && (unsigned)touch.pointerId == pointerId)
            out[count++] = &touch;
    return count;
}

int TouchPhaseEmulation::LowestFreeFingerId() const
{
    for (int id = 0; id < kMaxTouches; ++id)
        if ((m_FingerMask & (1u << id)) == 0)
            return id;
    return -1;
}

// Takes both a free slot and the lowest free finger id, and returns null if either has run out.
// The caller still has to fill in pointer, position, phase, time and frames.
TouchImpl* TouchPhaseEmulation::AllocateNew()
{
    const int id = LowestFreeFingerId();
    if (id < 0)
        return nullptr;
    for (TouchImpl& touch : m_Touches)
    {
        if (touch.isUsed())
            continue;
        m_FingerMask |= 1u << id;
        touch.fingerId = id;
        touch.deltaPosition = Vector2f(0, 0);
        touch.deltaTime = 0;
        touch.nextFramePhase = 0;
        return &touch;
    }
    return nullptr;
}

int TouchPhaseEmulation::CompactFingerID(int id)
{
    // Moves a touch to a lower finger id once one is free. With mask binary 10 and id 1, bit 0 is
    // taken, bit 1 released and 0 returned. The bit of id must already be set on entry; when no
    // lower id is free, id comes back unchanged.
    const int lowest = LowestFreeFingerId();
    if (lowest < 0 || id < lowest)
        return id;
    m_FingerMask |= 1u << lowest;
    m_FingerMask &= ~(1u << id);
    return lowest;
}

void TouchPhaseEmulation::ExpireOld(TouchImpl& touch)
{
    if (!touch.isUsed())
    {
        DebugStringToFile("Trying to expire empty touch slot!", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    // The bit must be released before clear, which resets fingerId to -1 and would leave no valid
    // shift count.
    m_FingerMask &= ~(1u << touch.fingerId);
    touch.clear();
}

void TouchPhaseEmulation::FreeExpiredTouches(int frame, int64_t timestamp)
{
    for (TouchImpl& touch : m_Touches)
        if (touch.isUsed() && touch.updateFrame < frame && touch.isFinished() &&
            timestamp - touch.timestamp > kExpireMicroseconds)
            ExpireOld(touch);
}

void TouchPhaseEmulation::DispatchTouchEvent(int pointerId, const Vector2f& position, TouchPhase phase,
                                             int64_t timestamp, int frame)
{
    // Runs before the search so that stale taps neither match the pointer nor occupy slots a new
    // touch may need.
    FreeExpiredTouches(m_Frame, timestamp);
    TouchImpl* candidates[kMaxTouches];
    const size_t count = pointerId >= 0 ? FindByPointerId(candidates, (unsigned)pointerId) : 0;
    int tapCount = 0;
    TouchImpl* chosen = nullptr;
    for (size_t i = 0; i < count; ++i)
    {
        TouchImpl& touch = *candidates[i];
        // A finished candidate matters only to a new touch. It passes on its tap count if near
        // enough in time and place, and its slot is reused only if it was not updated in this
        // frame. A second tap within one frame therefore gets a slot of its own, and the first tap
        // stays visible.
        if (touch.isFinished() || touch.willBeFinishedNextFrame())
        {
            if (phase == kTouchBegan)
            {
                if (touch.isMultitap(timestamp, position, m_Dpi))
                    tapCount = touch.tapCount;
                if (touch.updateFrame < m_Frame)
                    chosen = &touch;
            }
        }
        else if (phase != kTouchBegan)
        {
            // A pointer that began again without an end can own two live slots. The next move or
            // end keeps the later one and frees the other, so one finger is not reported twice.
            if (chosen != nullptr && chosen != &touch)
                ExpireOld(*chosen);
            chosen = &touch;
        }
    }

    if (chosen == nullptr)
    {
        // A move or an end without a live touch has nothing to act on and is dropped; only a begin
        // may open a slot.
        if (phase != kTouchBegan)
            return;
        chosen = AllocateNew();
        if (chosen == nullptr)
            return;
    }
    else if (phase != kTouchBegan)
    {
        TouchImpl& touch = *chosen;
        if (phase == kTouchEnded || phase == kTouchCanceled)
        {
            // A touch that begins and ends in frame 7 keeps its began phase for that frame, and
            // UpdateActiveTouches delivers the end in frame 8. Setting the phase at once would
            // hide the beginning from readers.
            if (frame == touch.beginFrame)
                touch.nextFramePhase = phase;
            else
                touch.phase = phase;
            // One cancelled pointer cancels the other live touches too, but from the next frame.
            // Those with an ending already pending keep it.
            if (phase == kTouchCanceled)
                for (TouchImpl& other : m_Touches)
                    if (&other != &touch && other.isUsed() && !other.isFinished() && !other.willBeFinishedNextFrame())
                        other.nextFramePhase = kTouchCanceled;
        }
        else if (phase == kTouchMoved && touch.phase == kTouchStationary)
        {
            // The limit is half a pixel, squared: a step of (0.3, 0.3) gives 0.18 and stays
            // stationary, while (0.5, 0.5) gives 0.5 and counts as moved. Only a stationary touch
            // is changed, so a move in the first frame does not overwrite the began phase.
            if (DistanceSquared(position, touch.position) >= 0.25f)
                touch.phase = kTouchMoved;
        }
        // Both differences need the old values, so they are taken before position and timestamp
        // are overwritten. A position of (0, 0) or a time of 0 counts as not yet set and leaves
        // the delta as it was. An interval of 16000 microseconds gives 0.016 seconds.
        if (touch.position.x != 0 || touch.position.y != 0)
            touch.deltaPosition = Vector2f(position.x - touch.position.x, position.y - touch.position.y);
        touch.position = position;
        if (touch.timestamp != 0)
            touch.deltaTime = (float)(timestamp - touch.timestamp) / 1000000.0f;
        touch.timestamp = timestamp;
        touch.updateFrame = frame;
        return;
    }

    TouchImpl& touch = *chosen;
    touch.position = position;
    touch.startPosition = position;
    touch.phase = kTouchBegan;
    touch.pointerId = pointerId;
    touch.beginFrame = frame;
    touch.updateFrame = frame;
    touch.timestamp = timestamp;
    touch.pressure = 1;
    touch.maximumPressure = 1;
    touch.radius = touch.radiusVariance = touch.altitudeAngle = touch.azimuthAngle = 0;
    // With 1 carried over from an earlier tap this gives 2; with nothing carried over, tapCount is
    // still 0 and the result is 1.
    touch.tapCount = touch.isMultitap(timestamp, position, m_Dpi) ? tapCount + 1 : 1;
    touch.fingerId = CompactFingerID(touch.fingerId);
}

// Folds two quick taps of one pointer that began in the same frame into the later one. If they
// hold fingers 0 and 1, the first slot is freed and the second moves down to finger 0. The tests
// compare with m_Frame, so this has to run before PostprocessTouches advances it.
void TouchPhaseEmulation::DiscardRedundantTouches()
{
    for (TouchImpl& first : m_Touches)
    {
        if (!first.isUsed() || first.beginFrame != m_Frame || first.updateFrame != m_Frame ||
            !first.willBeFinishedNextFrame() || first.isFinished())
            continue;
        TouchImpl* remaining = &first;
        for (TouchImpl& second : m_Touches)
        {
            if (&second == &first || !second.isUsed() || second.pointerId != first.pointerId ||
                second.beginFrame != m_Frame || second.updateFrame != m_Frame || second.tapCount <= first.tapCount ||
                !first.isMultitap(second.timestamp, second.position, m_Dpi) || second.isFinished())
                continue;
            first.nextFramePhase = 0;
            ExpireOld(first);
            remaining = &second;
            break;
        }
        remaining->fingerId = CompactFingerID(remaining->fingerId);
    }
}

void TouchPhaseEmulation::UpdateActiveTouches()
{
    for (TouchImpl& touch : m_Touches)
    {
        // Finished touches keep their old updateFrame, which takes them out of the reports while
        // their slot still serves tap counting.
        if (!touch.isUsed() || touch.isFinished())
            continue;
        touch.updateFrame = m_Frame;
        touch.deltaPosition = Vector2f(0, 0);
        if (touch.willBeFinishedNextFrame())
        {
            // The postponed phase is shown for one frame, since the touch then counts as finished
            // and is skipped next time. Resetting nextFramePhase keeps it from being applied
            // again.
            touch.phase = touch.nextFramePhase;
            touch.nextFramePhase = 0;
        }
        else
            touch.phase = kTouchStationary;
    }
}

// ---------------------------------------------------------------------------------------------
// Virtual joysticks

namespace
{
class VirtualJoystickManager
{
public:
    int ConnectOrLookupVirtualJoystick(const char* name, bool connect)
    {
        if (name == nullptr)
            return -1;
        size_t index = 0;
        // Compares the text, so connecting a known name again returns its existing entry instead
        // of adding a second.
        while (index < m_VirtualNames.size() && m_VirtualNames[index] != name)
            ++index;
        if (index == m_VirtualNames.size())
        {
            if (!connect)
                return -1;
            m_VirtualNames.push_back(name);
        }
        UpdatePhysicalJoystickList();
        // Virtual joysticks follow the physical ones: with two physical names, the second virtual
        // one gets 1 + 2 = 3. The number shifts when the physical list changes length, so callers
        // should ask again rather than store it.
        return (int)(index + m_PhysicalNames.size());
    }
    void UpdatePhysicalJoystickList()
    {
        const double now = GetTimeSinceStartup();
        // Repeated lookups reuse the list for up to a second, so a newly plugged joystick can take
        // that long to shift the indices.
        if (m_Refreshed && now - m_LastRefresh <= 1.0)
            return;
        // Emptied first so that a source which appends does not pile up names from earlier
        // refreshes.
        m_PhysicalNames.clear();
        if (gPhysicalNamesSource != nullptr)
            gPhysicalNamesSource(m_PhysicalNames);
        else
            GetJoystickNames(m_PhysicalNames);
        m_LastRefresh = now;
        m_Refreshed = true;
    }
    const std::vector<std::string>& GetVirtualNames() const { return m_VirtualNames; }

    static void (*gPhysicalNamesSource)(std::vector<std::string>&);

private:
    std::vector<std::string> m_VirtualNames;
    std::vector<std::string> m_PhysicalNames;
    double m_LastRefresh = 0;
    bool m_Refreshed = false; // the first question always reads the list
};

void (*VirtualJoystickManager::gPhysicalNamesSource)(std::vector<std::string>&) = nullptr;

RuntimeStatic<VirtualJoystickManager> gVirtualJoysticks(kMemManager);
// Ties the manager's creation and destruction to runtime start and cleanup, so the functions below
// are meant for the time between the two.
RegisterRuntimeInitializeAndCleanup gVirtualJoysticksRegistration(RuntimeStatic<VirtualJoystickManager>::StaticInitialize,
                                                                  RuntimeStatic<VirtualJoystickManager>::StaticDestroy,
                                                                  0, &gVirtualJoysticks);
} // namespace

int ConnectVirtualJoystick(const char* name)
{
    return gVirtualJoysticks->ConnectOrLookupVirtualJoystick(name, true);
}

int GetVirtualJoystickIndex(const char* name)
{
    return gVirtualJoysticks->ConnectOrLookupVirtualJoystick(name, false);
}

void GetVirtualJoystickNames(std::vector<std::string>& names)
{
    names = gVirtualJoysticks->GetVirtualNames();
}

void SetPhysicalJoystickNamesSource(void (*source)(std::vector<std::string>&))
{
    // Takes effect at the next refresh, as the cached list is kept until it is over a second old.
    // Passing null returns to GetJoystickNames.
    VirtualJoystickManager::gPhysicalNamesSource = source;
}
