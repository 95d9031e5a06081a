#pragma once
// Allocation statistics kept per thread, so that the hot path of an allocator writes only a
// cache line its own thread owns and takes no lock and no locked instruction. Each live thread
// holds one of kSlotCount slot numbers; a number freed by an exiting thread goes to the next new
// thread, which keeps adding to the same slots, so the sums stay exact. Threads beyond the slot
// count (and a thread after its slot was given back at exit) share one slot with atomic adds.
//
// The figures are wrap-around sums: a block freed on another thread than the one that made it
// lowers that thread's slot below zero, and the total over all slots is still the exact figure.
#include <stddef.h>
#include <stdint.h>

#include <atomic>

#include "Runtime/Foundation/Memory/OstraAllocatorThreadState.h"

class PerThreadAllocationCounters
{
public:
    enum
    {
        kSlotCount = 64
    };

    PerThreadAllocationCounters();

    // Counts one allocation of size bytes; returns true when the caller's thread should check
    // the peak (its share grew past what its last look at the other threads allowed).
    bool Add(size_t size)
    {
        Slot& slot = CurrentSlot();
        size_t bytes;
        if (&slot == &m_Slots[kSlotCount])
        {
            slot.count.fetch_add(1, std::memory_order_relaxed);
            bytes = slot.bytes.fetch_add(size, std::memory_order_relaxed) + size;
        }
        else
        {
            slot.count.store(slot.count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            bytes = slot.bytes.load(std::memory_order_relaxed) + size;
            slot.bytes.store(bytes, std::memory_order_relaxed);
        }
        return (ptrdiff_t)(bytes - slot.peakThreshold.load(std::memory_order_relaxed)) > 0;
    }

    void Remove(size_t size)
    {
        Slot& slot = CurrentSlot();
        if (&slot == &m_Slots[kSlotCount])
        {
            slot.count.fetch_sub(1, std::memory_order_relaxed);
            slot.bytes.fetch_sub(size, std::memory_order_relaxed);
        }
        else
        {
            slot.count.store(slot.count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
            slot.bytes.store(slot.bytes.load(std::memory_order_relaxed) - size, std::memory_order_relaxed);
        }
    }

    // Sums every slot and raises the peak to the total. Afterwards the caller's slot may grow
    // until the total, with the other slots as just read, would pass the peak. The peak is exact
    // while one thread uses the allocator; with several, a peak reached while another thread's
    // share grew since this thread's last look can be missed (a shared running total would be
    // exact, but every allocation of every thread would then write one cache line).
    void UpdatePeak();

    size_t GetBytes() const;
    int GetCount() const;
    size_t GetPeak() const { return m_Peak.load(std::memory_order_relaxed); }

    // The calling thread's slot number, kSlotCount for the shared one.
    static int CurrentSlotIndex()
    {
        int index = g_OstraAllocatorThread.counterSlot;
        return __builtin_expect(index >= 0, 1) ? index : AssignSlotIndex();
    }

private:
    // One cache line each. The allocator's storage is only 16-byte aligned, so the slots start at
    // the first line boundary inside m_SlotStorage: a slot that straddled two lines would share
    // one with its neighbour's thread, and every count would bounce that line between them.
    struct Slot
    {
        std::atomic<size_t> count;
        std::atomic<size_t> bytes;
        std::atomic<size_t> peakThreshold;
        char padding[64 - 3 * sizeof(std::atomic<size_t>)];
    };

    Slot& CurrentSlot() { return m_Slots[CurrentSlotIndex()]; }
    enum
    {
        kCacheLine = 64
    };
    static int AssignSlotIndex();

public:
    // Gives the calling thread's slot number back (at thread exit).
    static void ReleaseSlotIndex();

private:

    Slot* m_Slots; // kSlotCount + 1 slots, line-aligned, in m_SlotStorage
    std::atomic<size_t> m_Peak;
    alignas(16) char m_SlotStorage[(kSlotCount + 1) * sizeof(Slot) + kCacheLine - 16];
};
