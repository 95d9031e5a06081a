#pragma once
// The 2D engine's tunables, fixed constants, memory routing and diagnostics. The tunables are plain
// globals read at the moment of use; the 2D settings overwrite them whenever they are applied (the
// engine never writes them itself). Every allocation of the engine goes through b2Alloc/b2Free, under
// the 2D physics memory label.
#include <cstddef>
#include <cstdint>

// Run-time tunables (radians where angles).
extern float b2_velocityThreshold;
extern float b2_maxLinearCorrection;
extern float b2_maxAngularCorrection;
extern float b2_maxTranslation;
extern float b2_maxTranslationSquared;
extern float b2_maxRotation;
extern float b2_maxRotationSquared;
extern float b2_baumgarte;
extern float b2_toiBaugarte;
extern float b2_polygonRadius;
extern float b2_timeToSleep;
extern float b2_linearSleepTolerance;
extern float b2_angularSleepTolerance;

// Writes a translation or rotation cap together with its square, as every writer must.
void b2SetMaxTranslation(float maxTranslation);
void b2SetMaxRotation(float maxRotation);

// Fixed constants.
constexpr float b2_linearSlop = 0.005f;
constexpr float b2_angularSlop = 0.03490659f;
constexpr int b2_maxManifoldPoints = 2;
constexpr int b2_maxPolygonVertices = 8;
constexpr float b2_aabbExtension = 0.1f;
constexpr float b2_aabbMultiplier = 2.0f;
constexpr int b2_maxSubSteps = 8;
constexpr int b2_maxTOIContacts = 32;
constexpr int b2_maxTOIBodies = 64;
constexpr float b2_epsilon = 1.1920929e-7f;
constexpr float b2_maxFloat = 3.4028235e38f;
constexpr float b2_pi = 3.1415927f;
constexpr int b2_stackSize = 102400;
constexpr int b2_maxStackEntries = 32;

struct b2Version
{
    int32_t major;
    int32_t minor;
    int32_t revision;
};
extern const b2Version b2_version;

// Diagnostic counters: zero at load, never reset by the engine.
extern int32_t b2_gjkCalls, b2_gjkIters, b2_gjkMaxIters;
extern int32_t b2_toiCalls, b2_toiIters, b2_toiMaxIters;
extern int32_t b2_toiRootIters, b2_toiMaxRootIters;
extern float b2_toiTime, b2_toiMaxTime;

// 16-byte aligned memory under the 2D physics label.
void* b2Alloc(size_t size);
void b2Free(void* memory);

// Prints through vprintf; only the dump functions use it.
void b2Log(const char* format, ...);

// Milliseconds since construction or the last Reset, from the time of day.
class b2Timer
{
public:
    b2Timer();
    void Reset();
    float GetMilliseconds() const;

private:
    int64_t m_StartSeconds;
    int64_t m_StartMicroseconds;
};
