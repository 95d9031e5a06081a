#pragma once
// Reads byte ranges of files on a thread of its own, "AsyncReadManager", so that the loading and
// main threads can ask for data and go on working. The last five files read stay open.
#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <string>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/PlatformSemaphore.h"
#include "Runtime/Foundation/Threads/Thread.h"

class File;

// One request. The owner fills it, queues it, and must neither destroy nor re-queue it while its
// status is kAsyncReadInProgress.
struct AsyncReadCommand
{
    enum Status
    {
        kAsyncReadDone = 0,
        kAsyncReadInProgress = 1,
        kAsyncReadFailed = 2,
        kAsyncReadIdle = 3
    };
    enum Request
    {
        kAsyncRead = 0,
        kAsyncCloseFile = 1,
        kAsyncCloseAllFiles = 2
    };

    std::string path;
    void* buffer;
    uint32_t size;
    uint32_t offset;
    // Written under the manager's mutex; pollers read it without the lock.
    std::atomic<int> status;
    int request;
    bool waiting;
    PlatformSemaphore done;

    AsyncReadCommand() : buffer(nullptr), size(0), offset(0), status(kAsyncReadIdle), request(kAsyncRead), waiting(false)
    {
        done.Create();
    }
    ~AsyncReadCommand() { done.Destroy(); }
    AsyncReadCommand(const AsyncReadCommand&) = delete;
    AsyncReadCommand& operator=(const AsyncReadCommand&) = delete;
};

// The read thread's open handles, least recently used replaced first. Touched only by that
// thread.
class OpenFileCache
{
public:
    enum { kSlotCount = 5 };
    OpenFileCache();
    ~OpenFileCache();
    OpenFileCache(const OpenFileCache&) = delete;
    OpenFileCache& operator=(const OpenFileCache&) = delete;

    // The open file of `path`, opened now when needed; null (and an error logged) when it cannot
    // be opened.
    File* OpenCached(const std::string& path);
    void ForceClose(const std::string& path);
    void ForceCloseAll();

    // For tests: how many times a file was opened, and whether `path` holds a slot.
    unsigned GetOpenCount() const { return m_OpenCount; }
    bool IsOpen(const std::string& path) const;

private:
    struct Slot
    {
        File* file;
        std::string path;
        uint32_t stamp;
    };
    void CloseSlot(Slot& slot);

    Slot m_Slots[kSlotCount];
    uint32_t m_UseCounter;
    unsigned m_OpenCount;
};

class AsyncReadManagerThreaded
{
public:
    AsyncReadManagerThreaded();
    // Finishes the commands queued by now, stops the thread and closes every handle.
    ~AsyncReadManagerThreaded();
    AsyncReadManagerThreaded(const AsyncReadManagerThreaded&) = delete;
    AsyncReadManagerThreaded& operator=(const AsyncReadManagerThreaded&) = delete;

    void Request(AsyncReadCommand& command);
    void WaitDone(AsyncReadCommand& command);
    void ForceCloseFile(const std::string& path);
    void ForceCloseAllFiles();

    const Thread& GetThread() const { return m_Thread; }
    // Read-thread state, for tests once the queue is idle.
    const OpenFileCache& GetOpenFiles() const { return m_OpenFiles; }

private:
    static void* ThreadEntry(void* self);
    void ThreadLoop();
    void SetStatusInternal(AsyncReadCommand& command, int status);

    dynamic_array<AsyncReadCommand*> m_Queue;
    Mutex m_Mutex;
    Thread m_Thread;
    PlatformSemaphore m_Work;
    OpenFileCache m_OpenFiles;
};

void InitializeAsyncReadManager();
void CleanupAsyncReadManager();
AsyncReadManagerThreaded* GetAsyncReadManager();
void AsyncReadRequest(AsyncReadCommand& command);
void AsyncReadWaitDone(AsyncReadCommand& command);
void AsyncReadForceCloseFile(const std::string& path);
void AsyncReadForceCloseAllFiles();
