#pragma once
// Engine threads over POSIX threads. Every thread started here owns a per-thread temporary
// allocator for the whole life of its entry function, carries its engine name into the OS (so it
// shows in /proc/<pid>/task/<tid>/comm) and can be pinned to one processor.
#include <pthread.h>
#include <stddef.h>
#include <atomic>

typedef pthread_t ThreadID;

// Any value other than 1, 2 and 4 is treated as the lowest priority.
typedef int ThreadPriority;
enum
{
    kLowestPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kHighestPriority = 4
};

enum
{
    kThreadAnyProcessor = -1, // no affinity
    kThreadDefaultTempAllocatorSize = 65536
};

class Thread;

class PlatformThread
{
public:
    PlatformThread();

    // Starts the POSIX thread on Thread::RunThreadWrapper. A stack size of 0 takes the system's
    // default. Returns false (and logs) when the system refuses to create the thread.
    bool Create(Thread* thread, size_t stackSize, int processor);
    void Enter(const Thread* thread);
    void Exit(const Thread* thread, void* result);
    int Join(const Thread* thread);
    void UpdatePriority(const Thread* thread) const;

    static ThreadID GetCurrentThreadID();

    // The scheduling priority a thread priority maps to inside [policyMin, policyMax].
    static int ComputeSchedulingPriority(ThreadPriority priority, int defaultPriority, int policyMin, int policyMax);

    pthread_t m_Thread; // 0 when none
    int m_DefaultPriority;
    int m_Processor;
};

class Thread
{
public:
    typedef void* (*EntryFunction)(void*);

    Thread();
    // Releases nothing and does not join: the owner calls WaitForExit first.
    ~Thread() {}

    // Returns false when the thread could not be started.
    bool Run(EntryFunction entry, void* userData, size_t stackSize = 0, int processor = kThreadAnyProcessor);
    bool IsRunning() const { return m_Running.load(); }

    void SignalQuit();
    bool IsQuitSignaled() const { return m_QuitRequested.load(); }
    void WaitForExit(bool signalQuit = true);

    ThreadPriority GetPriority() const { return m_Priority; }
    void SetPriority(ThreadPriority priority);

    // The name is not copied: it must outlive the thread. Set it before Run.
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }

    void SetTempAllocatorSize(unsigned size) { m_TempAllocatorSize = size; }
    unsigned GetTempAllocatorSize() const { return m_TempAllocatorSize; }

    ThreadID GetThreadID() const { return m_Thread.m_Thread; }

    static void* RunThreadWrapper(void* thread);

    static ThreadID GetCurrentThreadID();
    static bool EqualsCurrentThreadID(ThreadID id);
    static bool CurrentThreadIsMainThread();
    static void Sleep(double seconds);
    static void SetCurrentThreadProcessor(int processor);
    static double GetThreadRunningTime(ThreadID thread);

    // Recorded by RuntimeInitialize before anything else runs.
    static ThreadID mainThreadId;

private:
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    friend class PlatformThread;

    PlatformThread m_Thread;
    void* m_UserData;
    EntryFunction m_EntryPoint;
    std::atomic<bool> m_Running;
    std::atomic<bool> m_QuitRequested;
    ThreadPriority m_Priority;
    unsigned m_TempAllocatorSize;
    const char* m_Name;
};

namespace ThreadHelper
{
    // Microsecond resolution; one nanosleep, not resumed when a signal interrupts it. A negative
    // time returns at once.
    void Sleep(double seconds);
    // The whole seconds and nanoseconds Sleep asks the system for.
    void SplitSleepTime(double seconds, long& wholeSeconds, long& nanoseconds);

    // Gives the calling thread the engine name of the thread (no effect without a name).
    void SetThreadName(const Thread* thread);
    void SetCurrentThreadName(const char* name);
    void SetThreadNameInternal(ThreadID id, const char* name);

    // Pins the calling thread to one processor; kThreadAnyProcessor or a processor the system
    // does not have leaves the affinity alone.
    void SetThreadProcessor(const Thread* thread, int processor);
    double GetThreadRunningTime(ThreadID thread);
}

// Native test entry points of the player: this platform has no native test runner.
void RunNativeTestsIfRequiredAndExit();
int RunNativeTests();
int RunNativeTests(const char* testName);
int RunNativeTests(const char* suiteName, const char* testName);
