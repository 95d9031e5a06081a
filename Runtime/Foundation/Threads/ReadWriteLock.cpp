/*
 * Packs a reader-writer lock into one atomic word and parks blocked threads on two semaphores.
 * Each operation works out new counts from the old word and retries its compare-and-swap until it
 * succeeds; the counts of that attempt then decide whether it waits or wakes others. By the time a
 * thread is signalled the word already counts it as a holder, so it goes on without touching the
 * word again.
 */
#include "Runtime/Foundation/Threads/ReadWriteLock.h"

namespace
{
    enum
    {
        kReaderBits = 11,
        kWaitingShift = 11,
        kWaitingBits = 11,
        kWriterShift = 22,
        kWriterBits = 10
    };

    inline int SignedField(uint32_t word, int shift, int bits)
    {
        uint32_t value = (word >> shift) & ((1u << bits) - 1u);
        // Sign-extend the field.
        uint32_t signBit = 1u << (bits - 1);
        // With 11 bits, 2047 ^ 1024 is 1023, and taking off 1024 gives -1; a field of 5 comes back
        // as 5.
        return (int)(value ^ signBit) - (int)signBit;
    }

    inline uint32_t FieldBits(int value, int shift, int bits)
    {
        return ((uint32_t)value & ((1u << bits) - 1u)) << shift;
    }
}

ReadWriteLock::State ReadWriteLock::Unpack(uint32_t word)
{
    State state;
    state.activeReaders = SignedField(word, 0, kReaderBits);
    state.waitingReaders = SignedField(word, kWaitingShift, kWaitingBits);
    state.writers = SignedField(word, kWriterShift, kWriterBits);
    return state;
}

uint32_t ReadWriteLock::Pack(const State& state)
{
    return FieldBits(state.activeReaders, 0, kReaderBits) | FieldBits(state.waitingReaders, kWaitingShift, kWaitingBits) |
           FieldBits(state.writers, kWriterShift, kWriterBits);
}

ReadWriteLock::ReadWriteLock()
    : m_State(0)
{
    m_ReadersSemaphore.Create();
    m_WriterSemaphore.Create();
}

ReadWriteLock::~ReadWriteLock()
{
    m_ReadersSemaphore.Destroy();
    m_WriterSemaphore.Destroy();
}

void ReadWriteLock::ReadLock()
{
    uint32_t oldWord = m_State.load();
    State state;
    for (;;)
    {
        state = Unpack(oldWord);
        if (state.writers == 0)
            state.activeReaders++;
        else
            state.waitingReaders++;
        if (m_State.compare_exchange_weak(oldWord, Pack(state)))
            break;
    }
    // WriteUnlock turns this waiting reader into an active one before it signals.
    if (state.writers > 0)
        m_ReadersSemaphore.WaitForSignal();
}

void ReadWriteLock::ReadUnlock()
{
    uint32_t oldWord = m_State.load();
    State before, after;
    for (;;)
    {
        before = Unpack(oldWord);
        after = before;
        after.activeReaders--;
        if (m_State.compare_exchange_weak(oldWord, Pack(after)))
            break;
    }
    if (before.activeReaders == 1 && before.writers > 0)
        m_WriterSemaphore.Signal();
}

void ReadWriteLock::WriteLock()
{
    uint32_t oldWord = m_State.load();
    State before, after;
    for (;;)
    {
        before = Unpack(oldWord);
        after = before;
        // Counted even while readers hold the lock, so that readers arriving later queue behind
        // this writer.
        after.writers++;
        if (m_State.compare_exchange_weak(oldWord, Pack(after)))
            break;
    }
    if (before.activeReaders > 0 || before.writers > 0)
        m_WriterSemaphore.WaitForSignal();
}

void ReadWriteLock::WriteUnlock()
{
    uint32_t oldWord = m_State.load();
    State before, after;
    for (;;)
    {
        before = Unpack(oldWord);
        after = before;
        after.writers--;
        if (before.waitingReaders > 0)
        {
            // Waiting readers go before the next writer: 0 active, 3 waiting and 2 writers become
            // 3, 0 and 1, and the last reader to unlock wakes that writer.
            after.activeReaders = before.waitingReaders;
            after.waitingReaders = 0;
        }
        if (m_State.compare_exchange_weak(oldWord, Pack(after)))
            break;
    }
    if (before.waitingReaders > 0)
    {
        // One signal for each reader admitted; the semaphore keeps a signal that arrives before
        // its reader waits.
        for (int i = 0; i < before.waitingReaders; ++i)
            m_ReadersSemaphore.Signal();
    }
    else if (after.writers > 0)
    {
        m_WriterSemaphore.Signal();
    }
}
