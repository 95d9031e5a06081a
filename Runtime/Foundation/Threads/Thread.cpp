#include "Runtime/Foundation/Threads/Thread.h"

#include <errno.h>
#include <math.h>
#include <sched.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"

// The loading thread is the main thread; RuntimeInitialize records it again.
ThreadID Thread::mainThreadId = Thread::GetCurrentThreadID();

// ---------------------------------------------------------------------------------------------
// PlatformThread

PlatformThread::PlatformThread()
    : m_Thread(0)
    , m_DefaultPriority(0)
    , m_Processor(kThreadAnyProcessor)
{
}

bool PlatformThread::Create(Thread* thread, size_t stackSize, int processor)
{
    m_DefaultPriority = 0;
    m_Processor = processor;

    pthread_attr_t attributes;
    pthread_attr_t* usedAttributes = nullptr;
    if (stackSize != 0)
    {
        pthread_attr_init(&attributes);
        // A size the system refuses (below its minimum) leaves the default stack in place.
        pthread_attr_setstacksize(&attributes, stackSize);
        usedAttributes = &attributes;
    }

    // The handle is stored by the system before the new thread starts, so the thread itself can
    // already see it (a thread that tries to join itself is recognised).
    int result = pthread_create(&m_Thread, usedAttributes, Thread::RunThreadWrapper, thread);
    if (usedAttributes)
        pthread_attr_destroy(usedAttributes);

    if (result != 0)
    {
        m_Thread = 0;
        char message[128];
        snprintf(message, sizeof(message), "Failed to create thread '%s': %d", thread->m_Name ? thread->m_Name : "",
                 result);
        DebugStringToFile(message, 0, "", 80, kLogModeError);
        return false;
    }

    if (thread->m_Priority != kNormalPriority)
        UpdatePriority(thread);
    return true;
}

int PlatformThread::ComputeSchedulingPriority(ThreadPriority priority, int defaultPriority, int policyMin,
                                              int policyMax)
{
    int target;
    switch (priority)
    {
        case kNormalPriority: target = defaultPriority; break;
        case kHighestPriority: target = policyMax; break;
        case kBelowNormalPriority: target = policyMin + (defaultPriority - policyMin) / 2; break;
        default: target = policyMin; break;
    }
    // The default value 0 lies outside the range of the real-time policies; a value the policy
    // does not accept would make the change fail, so stay inside the permitted range.
    if (target < policyMin)
        target = policyMin;
    if (target > policyMax)
        target = policyMax;
    return target;
}

void PlatformThread::UpdatePriority(const Thread* thread) const
{
    if (m_Thread == 0)
        return;
    int policy;
    sched_param param;
    if (pthread_getschedparam(m_Thread, &policy, &param) != 0)
        return;
    int minPriority = sched_get_priority_min(policy);
    int maxPriority = sched_get_priority_max(policy);
    if (minPriority == -1 || maxPriority == -1)
        return;
    int target = ComputeSchedulingPriority(thread->m_Priority, m_DefaultPriority, minPriority, maxPriority);
    if (target != param.sched_priority)
    {
        param.sched_priority = target;
        pthread_setschedparam(m_Thread, policy, &param);
    }
}

int PlatformThread::Join(const Thread* thread)
{
    bool self = m_Thread != 0 && pthread_equal(m_Thread, pthread_self());
    if (self)
    {
        char message[256];
        snprintf(message, sizeof(message), "***Thread '%s' tried to join itself!***",
                 thread->m_Name ? thread->m_Name : "");
        DebugStringToFile(message, 0, "", 108, kLogModeError);
    }

    int result = 0;
    if (m_Thread != 0)
    {
        // Joining oneself can only fail with a deadlock error; asking the system anyway is left
        // out because some thread-checking runtimes then treat the thread as already joined.
        result = self ? EDEADLK : pthread_join(m_Thread, nullptr);
        if (result != 0)
        {
            char message[64];
            snprintf(message, sizeof(message), "Error joining threads: %d", result);
            DebugStringToFile(message, 0, "", 115, kLogModeError);
        }
        // A thread that tried to join itself is still alive: keep the handle so that its owner's
        // join still waits for it and reclaims it.
        if (!self)
            m_Thread = 0;
    }
    return result;
}

void PlatformThread::Enter(const Thread* thread)
{
    ThreadHelper::SetThreadProcessor(thread, m_Processor);
}

void PlatformThread::Exit(const Thread*, void*)
{
}

ThreadID PlatformThread::GetCurrentThreadID()
{
    return pthread_self();
}

// ---------------------------------------------------------------------------------------------
// Thread

Thread::Thread()
    : m_UserData(nullptr)
    , m_EntryPoint(nullptr)
    , m_Running(false)
    , m_QuitRequested(false)
    , m_Priority(kNormalPriority)
    , m_TempAllocatorSize(kThreadDefaultTempAllocatorSize)
    , m_Name(nullptr)
{
}

bool Thread::Run(EntryFunction entry, void* userData, size_t stackSize, int processor)
{
    m_QuitRequested.store(false);
    m_EntryPoint = entry;
    m_UserData = userData;
    m_Running.store(true);
    if (!m_Thread.Create(this, stackSize, processor))
    {
        m_Running.store(false);
        return false;
    }
    return true;
}

void* Thread::RunThreadWrapper(void* argument)
{
    Thread* thread = static_cast<Thread*>(argument);
    GetMemoryManager()->ThreadInitialize(thread->m_TempAllocatorSize);
    thread->m_Thread.Enter(thread);
    ThreadHelper::SetThreadName(thread);

    void* result = thread->m_EntryPoint(thread->m_UserData);

    // From here on the owner may see the thread as finished and release the Thread object.
    thread->m_Running.store(false);
    GetMemoryManager()->ThreadCleanup();
    return result;
}

void Thread::SignalQuit()
{
    // A sequentially consistent store: no further fence is needed for the thread to see it.
    m_QuitRequested.store(true);
}

void Thread::WaitForExit(bool signalQuit)
{
    if (signalQuit && IsRunning())
        SignalQuit();
    m_Thread.Join(this);
    // A thread that waits for itself is still running.
    if (m_Thread.m_Thread == 0)
        m_Running.store(false);
}

void Thread::SetPriority(ThreadPriority priority)
{
    if (m_Priority == priority)
        return;
    m_Priority = priority;
    if (IsRunning())
        m_Thread.UpdatePriority(this);
}

ThreadID Thread::GetCurrentThreadID()
{
    return PlatformThread::GetCurrentThreadID();
}

bool Thread::EqualsCurrentThreadID(ThreadID id)
{
    return pthread_equal(id, pthread_self()) != 0;
}

bool Thread::CurrentThreadIsMainThread()
{
    return EqualsCurrentThreadID(mainThreadId);
}

void Thread::Sleep(double seconds)
{
    ThreadHelper::Sleep(seconds);
}

void Thread::SetCurrentThreadProcessor(int processor)
{
    ThreadHelper::SetThreadProcessor(nullptr, processor);
}

double Thread::GetThreadRunningTime(ThreadID thread)
{
    return ThreadHelper::GetThreadRunningTime(thread);
}

// ---------------------------------------------------------------------------------------------
// ThreadHelper

void ThreadHelper::SplitSleepTime(double seconds, long& wholeSeconds, long& nanoseconds)
{
    float whole = floorf((float)seconds);
    wholeSeconds = (long)whole;
    nanoseconds = (long)(int)((seconds - whole) * 1000000.0) * 1000;
    // Rounding to single precision can land just above a large value; borrow a second instead of
    // handing the system a negative fraction it would reject (no sleep at all).
    if (nanoseconds < 0 && wholeSeconds > 0)
    {
        wholeSeconds -= 1;
        nanoseconds += 1000000000L;
    }
}

void ThreadHelper::Sleep(double seconds)
{
    long wholeSeconds, nanoseconds;
    SplitSleepTime(seconds, wholeSeconds, nanoseconds);
    timespec request;
    request.tv_sec = (time_t)wholeSeconds;
    request.tv_nsec = nanoseconds;
    nanosleep(&request, nullptr);
}

void ThreadHelper::SetThreadName(const Thread* thread)
{
    if (thread && thread->GetName())
        SetCurrentThreadName(thread->GetName());
}

void ThreadHelper::SetCurrentThreadName(const char* name)
{
    SetThreadNameInternal(pthread_self(), name);
}

void ThreadHelper::SetThreadNameInternal(ThreadID id, const char* name)
{
    if (name == nullptr)
        return;
    // The system keeps 15 characters and a terminator; longer names are cut, not refused.
    char shortName[16];
    strncpy(shortName, name, sizeof(shortName) - 1);
    shortName[sizeof(shortName) - 1] = '\0';
    pthread_setname_np(id, shortName);
}

void ThreadHelper::SetThreadProcessor(const Thread*, int processor)
{
    if (processor < 0 || processor >= CPU_SETSIZE)
        return;
    long processorCount = sysconf(_SC_NPROCESSORS_CONF);
    if (processorCount > 0 && processor >= processorCount)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(processor, &set);
    pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
}

double ThreadHelper::GetThreadRunningTime(ThreadID)
{
    return 0.0;
}

// ---------------------------------------------------------------------------------------------

void RunNativeTestsIfRequiredAndExit()
{
}

int RunNativeTests()
{
    return 0;
}

int RunNativeTests(const char*)
{
    return 0;
}

int RunNativeTests(const char*, const char*)
{
    return 0;
}
