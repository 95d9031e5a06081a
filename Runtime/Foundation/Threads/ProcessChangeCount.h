#pragma once

#include <cstdint>

// A process-wide count moved each time anything it stands for changes: a reader that kept what it
// found together with the count knows that it still holds while the count stays. Relaxed: it only
// tells a later read of the same thread's work apart; 64 bits, read whole on 32-bit targets too.
class ProcessChangeCount
{
public:
    constexpr explicit ProcessChangeCount(uint64_t start = 0) : m_Count(start) {}
    void Note() { __atomic_add_fetch(&m_Count, 1, __ATOMIC_RELAXED); }
    uint64_t Get() const { return __atomic_load_n(&m_Count, __ATOMIC_RELAXED); }

private:
    uint64_t m_Count;
};
