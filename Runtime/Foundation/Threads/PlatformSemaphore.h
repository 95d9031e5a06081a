#pragma once
// A counting semaphore over one process-private POSIX unnamed semaphore (initial count 0).
// Failing system calls are logged with the system's error text; nothing is thrown.
#include <semaphore.h>

class PlatformSemaphore
{
public:
    PlatformSemaphore() : m_Created(false) {}
    ~PlatformSemaphore() {}

    void Create();
    void Destroy();
    // Waits until the count is above zero and takes one; a wait interrupted by a signal is
    // resumed.
    void WaitForSignal();
    void Signal();

    bool IsCreated() const { return m_Created; }

protected:
    PlatformSemaphore(const PlatformSemaphore&) = delete;
    PlatformSemaphore& operator=(const PlatformSemaphore&) = delete;

    sem_t m_Semaphore;
    bool m_Created;
};

// Owns its semaphore from construction to destruction.
class Semaphore
{
public:
    Semaphore() { m_Semaphore.Create(); }
    ~Semaphore() { m_Semaphore.Destroy(); }

    void WaitForSignal() { m_Semaphore.WaitForSignal(); }
    void Signal() { m_Semaphore.Signal(); }

private:
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    PlatformSemaphore m_Semaphore;
};
