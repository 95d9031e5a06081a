/*
 * Runs background work directly in the scheduling call and defers main-thread work to a
 * mutex-guarded list. The constructor initialises the queue itself, and GetBackgroundJobQueue
 * hands out one shared instance. After Shutdown, scheduling and executing do nothing until
 * Initialize is called again.
 */
#include "Runtime/Foundation/Threads/BackgroundJobQueue.h"

#include <unistd.h>

#include "Runtime/Foundation/Startup/RuntimeStatic.h"

namespace
{
    RuntimeStatic<BackgroundJobQueue> gBackgroundJobQueue(kMemJobScheduler);
    RegisterRuntimeInitializeAndCleanup gBackgroundJobQueueRegistration(nullptr,
                                                                        RuntimeStatic<BackgroundJobQueue>::StaticDestroy,
                                                                        0, &gBackgroundJobQueue);
}

BackgroundJobQueue* GetBackgroundJobQueue()
{
    return gBackgroundJobQueue.EnsureInitialized();
}

BackgroundJobQueue::BackgroundJobQueue()
    : m_Placeholder(nullptr)
    , m_MainThreadJobs(kMemDynamicArray)
    , m_Initialized(false)
{
    Initialize();
}

BackgroundJobQueue::~BackgroundJobQueue()
{
    Shutdown();
}

bool BackgroundJobQueue::Initialize()
{
    if (m_Initialized)
        return false;
    // Asked as a threaded queue would size its workers; nothing here uses the answer.
    (void)sysconf(_SC_NPROCESSORS_CONF);
    m_Placeholder = malloc_internal(1, 16, kMemJobScheduler, kAllocDefault, "", 52);
    m_Initialized = true;
    return true;
}

void BackgroundJobQueue::Shutdown()
{
    // Lets the destructor follow an explicit Shutdown without freeing the placeholder twice.
    if (!m_Initialized)
        return;
    free_alloc_internal(m_Placeholder, kMemJobScheduler);
    m_Placeholder = nullptr;
    m_Initialized = false;
}

void BackgroundJobQueue::ScheduleJob(JobFunc* function, void* userData)
{
    if (!m_Initialized)
        return;
    // The job has finished when this returns, so a slow one holds up the caller.
    function(userData);
}

void BackgroundJobQueue::ScheduleMainThreadJob(JobFunc* function, void* userData)
{
    if (!m_Initialized)
        return;
    // Only the pointer is stored, so what userData points to must stay valid until the job has
    // run.
    Job job = {function, userData};
    Mutex::AutoLock lock(m_MainThreadJobsMutex);
    m_MainThreadJobs.push_back(job);
}

void BackgroundJobQueue::ExecuteMainThreadJobs()
{
    if (!m_Initialized)
        return;
    dynamic_array<Job> jobs(kMemJobScheduler);
    {
        Mutex::AutoLock lock(m_MainThreadJobsMutex);
        // Taking the whole list lets the jobs run without the lock. One that schedules another
        // appends to the member list, not to the array being walked.
        jobs.swap(m_MainThreadJobs);
    }
    for (size_t i = 0; i < jobs.size(); ++i)
        jobs[i].function(jobs[i].userData);
}
