#pragma once
// Turns raw pointer events (pointer id, position, phase, time stamp) into per-frame touches with
// stable finger ids, phases, deltas and tap counts, as the script touch record expects them. The
// TV answers touch queries itself; this serves input layers that receive raw pointer events.
// Also the virtual joysticks a platform layer connects by name.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Vector2.h"

enum TouchPhase
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCanceled = 4
};

// The public touch record, 68 bytes.
struct Touch
{
    int32_t fingerId;
    Vector2f position;
    Vector2f startPosition;
    Vector2f deltaPosition;
    float deltaTime;
    int32_t tapCount;
    int32_t phase;
    int32_t touchType;      // always 0 here
    float pressure;         // always 1 here
    float maximumPressure;  // always 1 here
    float radius;           // this and the three below always 0 here
    float radiusVariance;
    float altitudeAngle;
    float azimuthAngle;
};
static_assert(sizeof(Touch) == 68, "the script record is copied as it is");

struct TouchImpl : Touch
{
    int64_t timestamp;     // microseconds of the last update
    int32_t pointerId;     // -1 when free
    int32_t updateFrame;
    int32_t beginFrame;
    int32_t nextFramePhase; // 0 = none

    void clear();
    bool isUsed() const { return fingerId != -1; }
    bool isFinished() const { return isUsed() && (phase == kTouchEnded || phase == kTouchCanceled); }
    bool willBeFinishedNextFrame() const
    {
        return isUsed() && (nextFramePhase == kTouchEnded || nextFramePhase == kTouchCanceled);
    }
    bool isMultitap(int64_t time, const Vector2f& at, float dpi) const;
};

class TouchPhaseEmulation
{
public:
    enum { kMaxTouches = 32 };

    TouchPhaseEmulation(float dpi, bool singleTouchOnly);
    TouchPhaseEmulation(float dpi, bool singleTouchOnly, bool touchPressureSupported);
    virtual ~TouchPhaseEmulation() {}

    // unit: ticks per second of the time stamp (1000 for milliseconds, 1000000 for microseconds).
    void AddTouchEvent(int pointerId, float x, float y, TouchPhase phase, int64_t timestamp, int64_t unit);
    void PreprocessTouches() { DiscardRedundantTouches(); }
    void PostprocessTouches();

    int GetTouchCount() const;
    int GetActiveTouchCount() const;
    bool GetTouch(unsigned index, Touch& out) const;
    int CalculateTapCount(int64_t timestamp, const Vector2f& position) const;
    bool IsExistingTouch(int pointerId) const;
    size_t FindByPointerId(TouchImpl** out, unsigned pointerId);

    bool IsTouchPressureSupported() const { return m_TouchPressureSupported; }
    bool IsStylusTouchSupported() const { return m_StylusTouchSupported; }
    bool IsMultiTouchEnabled() const { return !m_SingleTouchOnly && m_MultiTouchEnabled; }
    void SetMultiTouchEnabled(bool enabled)
    {
        if (!m_SingleTouchOnly)
            m_MultiTouchEnabled = enabled;
    }
    bool GetMousePresent() const { return true; }
    int GetFrame() const { return m_Frame; }

private:
    void InitTouches();
    TouchImpl* AllocateNew();
    int CompactFingerID(int id);
    void ExpireOld(TouchImpl& touch);
    void FreeExpiredTouches(int frame, int64_t timestamp);
    void DispatchTouchEvent(int pointerId, const Vector2f& position, TouchPhase phase, int64_t timestamp, int frame);
    void DiscardRedundantTouches();
    void UpdateActiveTouches();
    int LowestFreeFingerId() const;

    TouchImpl m_Touches[kMaxTouches];
    uint32_t m_FingerMask;
    int m_Frame;
    float m_Dpi;
    bool m_TouchPressureSupported;
    bool m_StylusTouchSupported;
    bool m_MultiTouchEnabled;
    bool m_SingleTouchOnly;
};

// Virtual joysticks are numbered after the physical ones; -1 for a null or unknown name.
int ConnectVirtualJoystick(const char* name);
int GetVirtualJoystickIndex(const char* name);
void GetVirtualJoystickNames(std::vector<std::string>& names);
// The physical joysticks' names (the TV layer's); replaced by tests.
void SetPhysicalJoystickNamesSource(void (*source)(std::vector<std::string>&));
