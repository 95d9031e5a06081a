#pragma once
// Asynchronous load operations: the heavy half (Perform) runs on the loading thread
// "OstraPreload", the finishing half (IntegrateMainThread) on the main thread, which drives the
// manager once per frame within a time slice chosen by the loading priority.
//
// The queue mutex guards both queues and is never held while an operation runs. An operation
// is moved to the integrate queue before its Perform starts, so the main thread may integrate
// finished parts of it early (IntegrateTimeSliced); it is finished only once it reports status 1.
#include <stdint.h>

#include <atomic>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/PlatformSemaphore.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/AsyncOperation.h"

class PreloadManagerOperation : public AsyncOperation
{
public:
    enum Status
    {
        kQueued = 0,
        kPerformed = 1,
        kDone = 2
    };

    PreloadManagerOperation();

    bool IsDone() override { return GetStatus() == kDone; }
    float GetProgress() override { return m_Progress.load(std::memory_order_relaxed); }
    int GetPriority() override { return m_Priority.load(std::memory_order_relaxed); }
    void SetPriority(int priority) override { m_Priority.store(priority, std::memory_order_relaxed); }

    // Loading thread.
    virtual void Perform() = 0;
    // Main thread, every frame while the operation heads the integrate queue; true when it is
    // ready for IntegrateMainThread.
    virtual bool IntegrateTimeSliced(int milliseconds) { return true; }
    virtual void IntegrateMainThread() {}
    // True makes the next frame complete every queued operation at once.
    virtual bool MustCompleteNextFrame() { return false; }
    // False keeps the loading thread from starting the next operation until this one is integrated.
    virtual bool GetAllowParallelExecution() { return true; }

    // Publishes everything written before it (full barrier), so status 1 implies Perform's results.
    void SetStatus(Status status)
    {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        m_Status.store(status, std::memory_order_seq_cst);
    }
    Status GetStatus() const { return (Status)m_Status.load(std::memory_order_seq_cst); }
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_relaxed); }

protected:
    ~PreloadManagerOperation() override {}
    // Where a threaded load writes its progress while scripts read it.
    std::atomic<float>& GetProgressStorage() { return m_Progress; }

private:
    std::atomic<int32_t> m_Status;
    std::atomic<int32_t> m_Priority;
    std::atomic<float> m_Progress;
};

class PreloadManager
{
public:
    enum UpdatePreloadingFlags
    {
        kDontLaunchThread = 1,       // also forces integration without scene activation
        kForceIntegration = 2
    };

    PreloadManager();
    ~PreloadManager();

    // Takes a queue reference on the operation. Does not start the thread.
    void AddToQueue(PreloadManagerOperation* operation);

    void UpdatePreloading();
    bool UpdatePreloadingSingleStep(int flags, int milliseconds);
    void WaitForAllAsyncOperationsToComplete();
    bool IsLoadingOrQueued();

    ThreadPriority GetThreadPriority() const { return m_Thread.GetPriority(); }
    void SetThreadPriority(ThreadPriority priority) { m_Thread.SetPriority(priority); }
    bool IsThreadRunning() const { return m_Thread.IsRunning(); }

    void Stop();
    void SetCancel(bool cancel) { m_Cancel = cancel; }

    static int GetTimeSliceTimeout(ThreadPriority priority);

    // Internal steps, public for the thread entry and for tests.
    void LaunchLoadingThreadIfNeeded(bool dontLaunch);
    PreloadManagerOperation* PeekIntegrateQueue();
    void PushIntegrateQueue(PreloadManagerOperation* operation);
    void PopIntegrateQueue(PreloadManagerOperation* operation);
    PreloadManagerOperation* PrepareProcessingPreloadOperation();
    void ProcessSingleOperation();
    void Run();

private:
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    static void* ThreadEntry(void* manager);

    Thread m_Thread;
    PlatformSemaphore m_WorkSemaphore;
    PlatformSemaphore m_IntegrationDoneSemaphore;
    Mutex m_QueueMutex;
    dynamic_array<PreloadManagerOperation*> m_OperationQueue;
    dynamic_array<PreloadManagerOperation*> m_IntegrateQueue;
    void* m_ScriptingDomain;
    bool m_Cancel;
};

PreloadManager& GetPreloadManager();
PreloadManager* GetPreloadManagerPtr();
void ReleasePreloadManager();
void StopPreloadManager();
// Aborts the persistent manager's loading loops, then stops without integrating anything.
void CancelAndStopPreloadManager();
