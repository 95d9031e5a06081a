#include "Runtime/Foundation/Memory/PerThreadAllocationCounters.h"

#include <new>

namespace
{
// Which slot numbers live threads hold: one bit each.
std::atomic<uint64_t> s_SlotsInUse(0);

int AcquireSlotIndex()
{
    uint64_t used = s_SlotsInUse.load(std::memory_order_relaxed);
    while (~used != 0)
    {
        int index = __builtin_ctzll(~used);
        // Acquire: the previous holder's last figures are seen before this thread adds to them.
        if (s_SlotsInUse.compare_exchange_weak(used, used | ((uint64_t)1 << index), std::memory_order_acquire,
                                               std::memory_order_relaxed))
            return index;
    }
    return PerThreadAllocationCounters::kSlotCount;
}

// Gives the slot number back when the thread ends. Anything the thread frees later (from other
// thread-exit code) goes to the shared slot.
struct SlotRelease
{
    ~SlotRelease() { PerThreadAllocationCounters::ReleaseSlotIndex(); }
};
thread_local SlotRelease t_SlotRelease;
} // namespace

void PerThreadAllocationCounters::ReleaseSlotIndex()
{
    int index = g_OstraAllocatorThread.counterSlot;
    g_OstraAllocatorThread.counterSlot = kSlotCount;
    if (index >= 0 && index < kSlotCount)
        s_SlotsInUse.fetch_and(~((uint64_t)1 << index), std::memory_order_release);
}

int PerThreadAllocationCounters::AssignSlotIndex()
{
    int index = AcquireSlotIndex();
    g_OstraAllocatorThread.counterSlot = index;
    // Touching the releaser registers its destructor for this thread.
    (void)&t_SlotRelease;
    return index;
}

PerThreadAllocationCounters::PerThreadAllocationCounters()
    : m_Slots(reinterpret_cast<Slot*>(((uintptr_t)m_SlotStorage + kCacheLine - 1) & ~(uintptr_t)(kCacheLine - 1)))
    , m_Peak(0)
{
    for (int i = 0; i <= kSlotCount; ++i)
    {
        Slot& slot = *new (&m_Slots[i]) Slot;
        slot.count.store(0, std::memory_order_relaxed);
        slot.bytes.store(0, std::memory_order_relaxed);
        slot.peakThreshold.store(0, std::memory_order_relaxed);
    }
}

void PerThreadAllocationCounters::UpdatePeak()
{
    Slot& own = CurrentSlot();
    size_t total = GetBytes();
    size_t others = total - own.bytes.load(std::memory_order_relaxed);
    size_t peak = m_Peak.load(std::memory_order_relaxed);
    while ((ptrdiff_t)total > (ptrdiff_t)peak &&
           !m_Peak.compare_exchange_weak(peak, total, std::memory_order_relaxed, std::memory_order_relaxed))
    {
    }
    if ((ptrdiff_t)total > (ptrdiff_t)peak)
        peak = total;
    own.peakThreshold.store(peak - others, std::memory_order_relaxed);
}

size_t PerThreadAllocationCounters::GetBytes() const
{
    size_t total = 0;
    for (int i = 0; i <= kSlotCount; ++i)
        total += m_Slots[i].bytes.load(std::memory_order_relaxed);
    return total;
}

int PerThreadAllocationCounters::GetCount() const
{
    size_t total = 0;
    for (int i = 0; i <= kSlotCount; ++i)
        total += m_Slots[i].count.load(std::memory_order_relaxed);
    return (int)total;
}
