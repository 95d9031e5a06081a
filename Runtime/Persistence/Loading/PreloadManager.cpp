/*
 * Runs queued operations in two stages: a loading thread performs them one at a time, and the main
 * thread integrates them in the order they were taken. An operation moves to m_IntegrateQueue
 * before it is performed, and its status kPerformed tells the main thread that it can be finished.
 * m_QueueMutex guards both queues, m_WorkSemaphore wakes the thread, and
 * m_IntegrationDoneSemaphore holds it back until a non-parallel operation is integrated. The
 * reference taken in AddToQueue is dropped after integration or during shutdown.
 */
#include "Runtime/Persistence/Loading/PreloadManager.h"

#include <limits.h>

#include <chrono>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/Persistence/Loading/LoadingServices.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"

namespace
{
enum
{
    kLoadingThreadTempAllocatorSize = 0x40000,
    kLoadingThreadStackSize = 0x20000,
    kLoadingThreadProcessor = 1,
    kLoadingThreadInitialPriority = 1
};

const double kWaitLoopSleepSeconds = 0.01;

PreloadManager* gPreloadManager = nullptr;

int64_t MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}
}

PreloadManagerOperation::PreloadManagerOperation() : m_Status(kQueued), m_Priority(0), m_Progress(0.0f)
{
}

PreloadManager::PreloadManager()
    : m_OperationQueue(kMemManager), m_IntegrateQueue(kMemManager), m_ScriptingDomain(nullptr), m_Cancel(false)
{
    m_Thread.SetName("OstraPreload");
    m_Thread.SetPriority(kLoadingThreadInitialPriority);
    m_WorkSemaphore.Create();
    m_IntegrationDoneSemaphore.Create();
}

PreloadManager::~PreloadManager()
{
    // The thread must have ended before the queue is emptied and the semaphores go away.
    Stop();
    // Left only after a cancelled stop; with the manager gone nothing would ever integrate them.
    for (size_t i = 0; i < m_IntegrateQueue.size(); ++i)
    {
        m_IntegrateQueue[i]->CleanupCoroutine();
        m_IntegrateQueue[i]->Release();
    }
    m_IntegrateQueue.clear();
    m_WorkSemaphore.Destroy();
    m_IntegrationDoneSemaphore.Destroy();
}

// Main-thread integration budget per frame in milliseconds. A priority without its own case, such
// as 3, gets 4.
int PreloadManager::GetTimeSliceTimeout(ThreadPriority priority)
{
    switch (priority)
    {
        case 0: return 2;
        case 1: return 4;
        case 2: return 10;
        case 4: return 50;
        default: return 4;
    }
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    Mutex::AutoLock lock(m_QueueMutex);
    operation->Retain();
    m_OperationQueue.push_back(operation);
    // One signal per operation: the thread takes one operation per wake-up, so a missing signal
    // would leave one stranded in the queue.
    m_WorkSemaphore.Signal();
}

bool PreloadManager::IsLoadingOrQueued()
{
    Mutex::AutoLock lock(m_QueueMutex);
    return !m_OperationQueue.empty() || !m_IntegrateQueue.empty();
}

void PreloadManager::LaunchLoadingThreadIfNeeded(bool dontLaunch)
{
    if (m_Thread.IsRunning() || dontLaunch)
        return;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        if (m_OperationQueue.empty())
            return;
    }
    // Set before the thread starts, because Run reads it without a lock.
    m_ScriptingDomain = LoadingServices::GetCurrentScriptingDomain();
    m_Thread.SetTempAllocatorSize(kLoadingThreadTempAllocatorSize);
    m_Thread.Run(ThreadEntry, this, kLoadingThreadStackSize, kLoadingThreadProcessor);
}

void* PreloadManager::ThreadEntry(void* manager)
{
    static_cast<PreloadManager*>(manager)->Run();
    return nullptr;
}

void PreloadManager::Run()
{
    LoadingServices::AttachScriptingThread(m_ScriptingDomain);
    m_ScriptingDomain = nullptr;
    for (;;)
    {
        m_WorkSemaphore.WaitForSignal();
        GlobalCallbacks::Get().afterPreloadOperation.Invoke();
        // Stop signals quit before it signals the semaphore, so this check sees the quit on that
        // wake-up. Operations still queued are left for Stop to release.
        if (m_Thread.IsQuitSignaled())
            break;
        ProcessSingleOperation();
        GetMemoryManager()->ThreadTempAllocFrameMaintenance();
    }
    LoadingServices::DetachScriptingThread();
}

PreloadManagerOperation* PreloadManager::PrepareProcessingPreloadOperation()
{
    Mutex::AutoLock lock(m_QueueMutex);
    if (m_OperationQueue.empty())
        return nullptr;
    size_t best = 0;
    for (size_t i = 1; i < m_OperationQueue.size(); ++i)
    {
        // The strict comparison keeps the earliest of equals: priorities 1, 5, 5 pick index 1.
        if (m_OperationQueue[i]->GetPriority() > m_OperationQueue[best]->GetPriority())
            best = i;
    }
    PreloadManagerOperation* operation = m_OperationQueue[best];
    m_OperationQueue.erase(m_OperationQueue.begin() + best);
    // Done under the same lock as the erase, so IsLoadingOrQueued never finds the operation in
    // neither queue. PushIntegrateQueue locks m_QueueMutex again, so the mutex must allow its
    // owner to re-enter.
    PushIntegrateQueue(operation);
    return operation;
}

void PreloadManager::ProcessSingleOperation()
{
    PreloadManagerOperation* operation = PrepareProcessingPreloadOperation();
    if (operation == nullptr)
        return;
    operation->Perform();
    bool parallel = operation->GetAllowParallelExecution();
    operation->SetStatus(PreloadManagerOperation::kPerformed);
    // The operation may be integrated and released from here on: it is not touched again.
    if (!parallel)
        m_IntegrationDoneSemaphore.WaitForSignal();
}

PreloadManagerOperation* PreloadManager::PeekIntegrateQueue()
{
    Mutex::AutoLock lock(m_QueueMutex);
    return m_IntegrateQueue.empty() ? nullptr : m_IntegrateQueue[0];
}

void PreloadManager::PushIntegrateQueue(PreloadManagerOperation* operation)
{
    Mutex::AutoLock lock(m_QueueMutex);
    m_IntegrateQueue.push_back(operation);
}

void PreloadManager::PopIntegrateQueue(PreloadManagerOperation* operation)
{
    Mutex::AutoLock lock(m_QueueMutex);
    if (!m_IntegrateQueue.empty() && m_IntegrateQueue[0] == operation)
        m_IntegrateQueue.erase(m_IntegrateQueue.begin());
}

// Returns true only when an operation was fully integrated, which tells UpdatePreloading that it
// may try the next one.
bool PreloadManager::UpdatePreloadingSingleStep(int flags, int milliseconds)
{
    LaunchLoadingThreadIfNeeded((flags & kDontLaunchThread) != 0);
    LoadingServices::AsyncUploadTimeSlicedUpdate();

    PreloadManagerOperation* operation = PeekIntegrateQueue();
    if (operation == nullptr)
        return false;

    // Read before the time-sliced call: status 1 seen here means Perform had finished before
    // this frame's integration work started.
    PreloadManagerOperation::Status status = operation->GetStatus();
    // Also called while Perform is still running on the loading thread. False means work remains
    // for a later step.
    if (!operation->IntegrateTimeSliced(milliseconds))
        return false;
    // Either flag overrides a withheld scene activation; otherwise the loops in Stop and
    // WaitForAllAsyncOperationsToComplete would never get past such an operation.
    bool forced = (flags & (kDontLaunchThread | kForceIntegration)) != 0;
    if (status != PreloadManagerOperation::kPerformed || !(operation->GetAllowSceneActivation() || forced))
        return false;

    // Popped first, so a nested step started from IntegrateMainThread does not pick the same
    // operation again.
    PopIntegrateQueue(operation);
    operation->IntegrateMainThread();
    // Pairs with the wait in ProcessSingleOperation, so GetAllowParallelExecution must give the
    // same answer in both places.
    if (!operation->GetAllowParallelExecution())
        m_IntegrationDoneSemaphore.Signal();
    operation->SetStatus(PreloadManagerOperation::kDone);
    operation->InvokeCoroutine();
    // Comes last, as it may destroy the operation.
    operation->Release();
    return true;
}

void PreloadManager::UpdatePreloading()
{
    bool mustComplete = false;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        // One such operation in either queue makes this frame finish everything that is pending.
        for (size_t i = 0; i < m_OperationQueue.size(); ++i)
            mustComplete |= m_OperationQueue[i]->MustCompleteNextFrame();
        for (size_t i = 0; i < m_IntegrateQueue.size(); ++i)
            mustComplete |= m_IntegrateQueue[i]->MustCompleteNextFrame();
    }
    if (mustComplete)
    {
        WaitForAllAsyncOperationsToComplete();
        return;
    }

    const int timeSlice = GetTimeSliceTimeout(GetThreadPriority());
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    int remaining = timeSlice;
    while (UpdatePreloadingSingleStep(0, remaining))
    {
        // The slice is shared by all steps of the frame: at priority 2, a first step of 3 ms
        // leaves 7 of the 10 ms for the next. The first step always runs.
        remaining = timeSlice - (int)MillisecondsSince(start);
        if (remaining <= 0)
            break;
    }
}

void PreloadManager::WaitForAllAsyncOperationsToComplete()
{
    ThreadPriority saved = GetThreadPriority();
    SetThreadPriority(kHighestPriority);
    // Operations added while the loop runs are waited for too.
    while (IsLoadingOrQueued())
    {
        UpdatePreloadingSingleStep(kForceIntegration, INT_MAX);
        Thread::Sleep(kWaitLoopSleepSeconds);
    }
    SetThreadPriority(saved);
}

// Without cancel, what the thread has already taken is still integrated; operations it never took
// are dropped in both cases.
void PreloadManager::Stop()
{
    m_Thread.SignalQuit();
    m_WorkSemaphore.Signal();

    if (!m_Cancel)
    {
        for (;;)
        {
            bool integrateQueueEmpty;
            {
                Mutex::AutoLock lock(m_QueueMutex);
                integrateQueueEmpty = m_IntegrateQueue.empty();
            }
            if (!m_Thread.IsRunning() && integrateQueueEmpty)
                break;
            // Keeps stepping while the thread runs, since the thread may be waiting for a
            // non-parallel operation to be integrated. The flag also prevents a relaunch.
            UpdatePreloadingSingleStep(kDontLaunchThread, INT_MAX);
            Thread::Sleep(kWaitLoopSleepSeconds);
        }
    }
    else
    {
        // Nothing is integrated on cancel, so an operation without parallel execution would keep
        // the thread waiting for its integration forever: release it.
        m_IntegrationDoneSemaphore.Signal();
    }

    m_Thread.WaitForExit(false);

    // Recreated only after the thread has exited. Signals left from operations it never took would
    // otherwise wake a later thread for nothing.
    m_WorkSemaphore.Destroy();
    m_WorkSemaphore.Create();
    // A release signal nobody consumed must not let a later operation skip its wait.
    m_IntegrationDoneSemaphore.Destroy();
    m_IntegrationDoneSemaphore.Create();

    Mutex::AutoLock lock(m_QueueMutex);
    // These were never performed, so their coroutines are cleaned up rather than invoked.
    for (size_t i = 0; i < m_OperationQueue.size(); ++i)
    {
        m_OperationQueue[i]->CleanupCoroutine();
        m_OperationQueue[i]->Release();
    }
    m_OperationQueue.clear();
    m_ScriptingDomain = nullptr;
}

PreloadManager& GetPreloadManager()
{
    if (gPreloadManager == nullptr)
        gPreloadManager = new PreloadManager();
    return *gPreloadManager;
}

// Unlike GetPreloadManager, returns null instead of creating the manager.
PreloadManager* GetPreloadManagerPtr()
{
    return gPreloadManager;
}

void ReleasePreloadManager()
{
    delete gPreloadManager;
    gPreloadManager = nullptr;
}

void StopPreloadManager()
{
    if (gPreloadManager != nullptr)
        gPreloadManager->Stop();
}

void CancelAndStopPreloadManager()
{
    // Set before Stop, which waits for the thread to leave the operation in progress.
    if (PersistentManager* persistent = GetPersistentManagerPtr())
        persistent->SetAbort(true);
    if (gPreloadManager != nullptr)
    {
        // Stop reads this to skip integration; what remains in the integrate queue stays there
        // until the destructor releases it.
        gPreloadManager->SetCancel(true);
        gPreloadManager->Stop();
    }
}
