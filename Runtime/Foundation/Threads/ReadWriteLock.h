#pragma once
// Reader/writer lock over one atomic state word and two semaphores. Readers that arrive while a
// writer holds or waits for the lock queue behind it; a finishing writer releases all queued
// readers at once before the next writer gets its turn.
#include <stdint.h>
#include <atomic>

#include "Runtime/Foundation/Threads/PlatformSemaphore.h"

class ReadWriteLock
{
public:
    template<class LockType>
    class AutoReadLockHelper
    {
    public:
        explicit AutoReadLockHelper(LockType& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
        ~AutoReadLockHelper() { m_Lock.ReadUnlock(); }

    private:
        AutoReadLockHelper(const AutoReadLockHelper&) = delete;
        AutoReadLockHelper& operator=(const AutoReadLockHelper&) = delete;
        LockType& m_Lock;
    };

    template<class LockType>
    class AutoWriteLockHelper
    {
    public:
        explicit AutoWriteLockHelper(LockType& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
        ~AutoWriteLockHelper() { m_Lock.WriteUnlock(); }

    private:
        AutoWriteLockHelper(const AutoWriteLockHelper&) = delete;
        AutoWriteLockHelper& operator=(const AutoWriteLockHelper&) = delete;
        LockType& m_Lock;
    };

    typedef AutoReadLockHelper<ReadWriteLock> AutoReadLock;
    typedef AutoWriteLockHelper<ReadWriteLock> AutoWriteLock;

    // The three counters of the state word: active readers (bits 0-10), readers waiting for the
    // writer (bits 11-21), writers active and waiting (bits 22-31).
    struct State
    {
        int activeReaders;
        int waitingReaders;
        int writers;
    };
    static State Unpack(uint32_t word);
    static uint32_t Pack(const State& state);

    ReadWriteLock();
    ~ReadWriteLock();

    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();

    State GetState() const { return Unpack(m_State.load()); }

private:
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    std::atomic<uint32_t> m_State;
    PlatformSemaphore m_ReadersSemaphore;
    PlatformSemaphore m_WriterSemaphore;
};
