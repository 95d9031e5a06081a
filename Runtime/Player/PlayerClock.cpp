/*
 * Measures seconds on a steady clock, so changing the system time doesn't move it.
 */
#include "Runtime/Player/PlayerClock.h"

#include <chrono>

double GetPlayerTimeSinceStartup()
{
    static const std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin).count();
}
