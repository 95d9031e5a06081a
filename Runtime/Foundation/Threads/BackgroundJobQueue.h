#pragma once
// Background jobs run at once on the calling thread (there are no worker threads). Jobs that must
// run on the main thread are queued from any thread and run, in the order they were added, by the
// main thread's next ExecuteMainThreadJobs.
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/Foundation/Threads/Mutex.h"

class BackgroundJobQueue
{
public:
    struct Job
    {
        JobFunc* function;
        void* userData;
    };

    BackgroundJobQueue();
    ~BackgroundJobQueue();

    // False when already initialised.
    bool Initialize();
    void Shutdown();
    bool IsInitialized() const { return m_Initialized; }

    // Both do nothing unless the queue is initialised.
    void ScheduleJob(JobFunc* function, void* userData);
    void ScheduleMainThreadJob(JobFunc* function, void* userData);

    // Main thread, once per frame. Jobs added while the taken ones run wait for the next call.
    void ExecuteMainThreadJobs();

private:
    BackgroundJobQueue(const BackgroundJobQueue&) = delete;
    BackgroundJobQueue& operator=(const BackgroundJobQueue&) = delete;

    void* m_Placeholder;
    dynamic_array<Job> m_MainThreadJobs;
    Mutex m_MainThreadJobsMutex;
    bool m_Initialized;
};

BackgroundJobQueue* GetBackgroundJobQueue();
