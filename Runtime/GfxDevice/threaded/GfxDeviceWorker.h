#pragma once
// The render thread's side of the threaded device: reads the command stream the client writes and
// performs every command on the real device. In threading mode 1 it runs its own thread
// ("OstraGfxDeviceWorker"); in mode 2 it has no thread and only replays display lists on the
// caller's thread.
#include <atomic>
#include <cstdint>
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/PlatformSemaphore.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/threaded/GpuProgramQueue.h"

class GfxDevice;
class ThreadedDisplayList;

class GfxDeviceWorker
{
public:
    enum EventType
    {
        kEventPresent = 0,
        kEventUnused = 1,
        kEventCPUFence = 2,
        kEventCount = 3
    };

    GfxDeviceWorker(int levels, ThreadedStreamBuffer* mainStream);
    virtual ~GfxDeviceWorker();

    // Logs an identifier the dispatch does not handle; nothing after it is read.
    virtual void RunCommandExt(int lastCommand, int command, ThreadedStreamBuffer& stream);
    virtual int GetDeviceWorkerProcessor() const { return -1; }
    virtual ThreadPriority GetDeviceWorkerPriority() const { return 2; } // the Thread default, normal
    virtual void Run();

    // Creates the real device and, when asked, the render thread. Null when the device cannot be made.
    GfxDevice* Startup(GfxDeviceRenderer renderer, bool threaded, bool realDeviceFlag);
    bool IsThreaded() const { return m_Thread != nullptr; }
    Thread* GetThread() const { return m_Thread; }
    GfxDevice* GetRealDevice() const { return m_Device; }

    void RunCommand(ThreadedStreamBuffer& stream);
    // Replays a display list on the calling thread (a client without render thread).
    void CallImmediate(ThreadedDisplayList* list);

    void Signal() { m_SignalSemaphore.Signal(); }
    void WaitForSignal() { m_SignalSemaphore.WaitForSignal(); }
    void SignalEvent(EventType type) { m_EventSemaphores[type].Signal(); }
    void WaitForEvent(EventType type) { m_EventSemaphores[type].WaitForSignal(); }
    void WaitOnCPUFence(uint32_t fence);
    bool DidPresentFrame(uint32_t presentNumber) const { return m_LastPresentedFrame.load() == presentNumber; }
    uint32_t GetLastPresentedFrame() const { return m_LastPresentedFrame.load(); }
    void GetLastFrameStats(GfxDeviceStats& stats);
    void LockstepWait() { m_LockstepSemaphore.WaitForSignal(); }
    void DoLockstep();
    int GetNestingDepth() const { return m_Depth; }
    int GetLastCommand() const { return m_LastCommand; }
    uint32_t GetCPUFenceCounter() const { return m_CPUFence.load(); }
    CreateGpuProgramQueue& GetProgramQueue() { return m_ProgramQueue; }

    // The bulk data of a command: a pointer, streamed into the scratch array, or in place.
    void* ReadBufferData(ThreadedStreamBuffer& stream, size_t size, bool byPointer);
    void ReadBufferDataComplete();

private:
    static void* RunGfxDeviceWorker(void* worker);
    // Serves GPU programs queued by threads other than the client's while the render thread waits
    // for commands; only while it drives the device.
    static int PollProgramQueue();
    // Just before the render thread sleeps for commands it hands back what it has consumed, so a
    // writer waiting for space is never left waiting on a reader that waits for it.
    static void ReaderWillWait(int waiting);
    void ServeProgramQueue();
    void CallDisplayList(ThreadedStreamBuffer& stream);
    void EndDisplayList();
    // A command read from a display list that has already been replayed once: what it deletes or
    // releases is gone, so it must not run again.
    bool ReplayingListAgain() const;
    bool InDisplayList() const { return m_Depth > 0; }

    dynamic_array<uint8_t, 16> m_Scratch;
    PlatformSemaphore m_EventSemaphores[kEventCount];
    PlatformSemaphore m_LockstepSemaphore;
    PlatformSemaphore m_SignalSemaphore;
    Mutex m_StatsMutex;
    GfxDeviceStats m_StatsSnapshot;
    int m_LastCommand;
    GfxDevice* m_Device;
    Thread* m_Thread;
    ThreadedStreamBuffer* m_CurrentStream;
    ThreadedStreamBuffer* m_MainStream;
    ThreadedStreamBuffer* m_LevelStreams;
    ThreadedDisplayList** m_LevelLists;
    int m_Depth;
    int m_Levels;
    std::atomic<uint32_t> m_CPUFence;
    std::atomic<uint32_t> m_LastPresentedFrame;
    bool m_Quit;
    bool m_OwnsDevice; // the render thread drives the device (not lent to the main thread)
    CreateGpuProgramQueue m_ProgramQueue;
};

GfxDeviceWorker* CreateGfxDeviceWorker(int levels, ThreadedStreamBuffer* mainStream);
