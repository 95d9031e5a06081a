/*
 * Defines the engine's tunables with their load values, its counters, and thin wrappers for
 * memory, logging and timing. The two squared caps are derived from the plain ones, so a cap and
 * its square must change together through the setters.
 */
#include "Runtime/Physics2D/Engine/Common/b2Settings.h"

#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

#include <cstdarg>
#include <cstdio>
#include <sys/time.h>

float b2_velocityThreshold = 1.0f;
float b2_maxLinearCorrection = 0.2f;
float b2_maxAngularCorrection = 0.13962635f;
float b2_maxTranslation = 100.0f;
float b2_maxTranslationSquared = 0.0f;
float b2_maxRotation = 157.07964f;
float b2_maxRotationSquared = 0.0f;
float b2_baumgarte = 0.2f;
float b2_toiBaugarte = 0.75f;
float b2_polygonRadius = 0.01f;
float b2_timeToSleep = 0.5f;
float b2_linearSleepTolerance = 0.01f;
float b2_angularSleepTolerance = 0.03490659f;

namespace
{
// The squares start at zero and take the squares of the load values once, before any world exists.
struct SquaredTunablesAtLoad
{
    // The caps have constant initializers, so they hold their values before this constructor runs:
    // 100 gives a squared cap of 10000.
    SquaredTunablesAtLoad()
    {
        b2_maxTranslationSquared = b2_maxTranslation * b2_maxTranslation;
        b2_maxRotationSquared = b2_maxRotation * b2_maxRotation;
    }
} s_SquaredTunablesAtLoad;
} // namespace

void b2SetMaxTranslation(float maxTranslation)
{
    b2_maxTranslation = maxTranslation;
    b2_maxTranslationSquared = maxTranslation * maxTranslation;
}

void b2SetMaxRotation(float maxRotation)
{
    b2_maxRotation = maxRotation;
    b2_maxRotationSquared = maxRotation * maxRotation;
}

const b2Version b2_version = {2, 3, 0};

int32_t b2_gjkCalls = 0, b2_gjkIters = 0, b2_gjkMaxIters = 0;
int32_t b2_toiCalls = 0, b2_toiIters = 0, b2_toiMaxIters = 0;
int32_t b2_toiRootIters = 0, b2_toiMaxRootIters = 0;
float b2_toiTime = 0.0f, b2_toiMaxTime = 0.0f;

void* b2Alloc(size_t size)
{
    // The label given here must match the one b2Free passes.
    return malloc_internal(size, 16, kMemPhysics2D, 0, "", 32);
}

void b2Free(void* memory)
{
    free_alloc_internal(memory, kMemPhysics2D);
}

void b2Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
}

b2Timer::b2Timer()
{
    Reset();
}

void b2Timer::Reset()
{
    timeval now;
    gettimeofday(&now, nullptr);
    m_StartSeconds = now.tv_sec;
    m_StartMicroseconds = now.tv_usec;
}

float b2Timer::GetMilliseconds() const
{
    timeval now;
    gettimeofday(&now, nullptr);
    // The microsecond difference may be negative and the seconds make up for it: from 10 s 900000
    // us to 11 s 100000 us is -800 + 1000 = 200 ms.
    return static_cast<float>(now.tv_usec - m_StartMicroseconds) * 0.001f +
           static_cast<float>(now.tv_sec - m_StartSeconds) * 1000.0f;
}
