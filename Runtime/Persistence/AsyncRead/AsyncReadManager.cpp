/*
 * Runs file reads on one worker thread. Request queues a pointer to the caller's command and wakes
 * the thread, which takes the whole queue, carries the commands out in order and publishes each
 * status; WaitDone blocks until that happens. The open-file cache has no lock: the worker uses it,
 * and the destructor touches it only after the thread has ended. That is why closing a file is
 * itself a queued command. The free functions at the end forward to a single global manager.
 */
#include "Runtime/Persistence/AsyncRead/AsyncReadManager.h"

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"

namespace
{
AsyncReadManagerThreaded* gAsyncReadManager = nullptr;
}

// ---- OpenFileCache ----

OpenFileCache::OpenFileCache() : m_UseCounter(0), m_OpenCount(0)
{
    for (Slot& slot : m_Slots)
    {
        slot.file = nullptr;
        slot.stamp = 0;
    }
}

OpenFileCache::~OpenFileCache()
{
    ForceCloseAll();
}

void OpenFileCache::CloseSlot(Slot& slot)
{
    if (slot.file)
    {
        slot.file->Close();
        delete slot.file;
        slot.file = nullptr;
    }
    // A zero stamp makes the emptied slot the first choice for the next file.
    slot.path.clear();
    slot.stamp = 0;
}

bool OpenFileCache::IsOpen(const std::string& path) const
{
    for (const Slot& slot : m_Slots)
        if (slot.file && slot.path == path)
            return true;
    return false;
}

// Least recently used replacement: with stamps 5, 2 and 7, the slot stamped 2 is reused. Stamps in
// use start at 1 and free slots hold 0, so a free slot is taken before an open file is closed. The
// cache owns the returned file, and a later call may close it.
File* OpenFileCache::OpenCached(const std::string& path)
{
    ++m_UseCounter;
    for (Slot& slot : m_Slots)
        if (slot.file && slot.path == path)
        {
            slot.stamp = m_UseCounter;
            return slot.file;
        }
    Slot* victim = &m_Slots[0];
    for (Slot& slot : m_Slots)
        if (slot.stamp < victim->stamp)
            victim = &slot;
    // The victim is closed before the new file is opened, so a failed open leaves the slot empty.
    CloseSlot(*victim);
    File* file = new File();
    if (!file->Open(path, kFilePermissionRead))
    {
        delete file;
        std::string message = "Could not open file " + path + " for read";
        DebugStringToFile(message, 0, "", __LINE__, kLogModeError);
        return nullptr;
    }
    // Counts real opens only; a hit in the cache does not raise it.
    ++m_OpenCount;
    victim->file = file;
    victim->path = path;
    victim->stamp = m_UseCounter;
    return file;
}

void OpenFileCache::ForceClose(const std::string& path)
{
    for (Slot& slot : m_Slots)
        if (slot.file && slot.path == path)
            CloseSlot(slot);
}

void OpenFileCache::ForceCloseAll()
{
    for (Slot& slot : m_Slots)
        if (slot.file)
            CloseSlot(slot);
}

// ---- AsyncReadManagerThreaded ----

AsyncReadManagerThreaded::AsyncReadManagerThreaded() : m_Queue(kMemFile)
{
    m_Queue.reserve(16);
    m_Work.Create();
    m_Thread.SetName("AsyncReadManager");
    // Started last, because the thread waits on m_Work and reads the queue at once.
    m_Thread.Run(&AsyncReadManagerThreaded::ThreadEntry, this);
}

AsyncReadManagerThreaded::~AsyncReadManagerThreaded()
{
    // The quit request must precede the signal. Otherwise the thread could wake, see no request
    // and go back to waiting, and the join below would not end.
    m_Thread.SignalQuit();
    m_Work.Signal();
    m_Thread.WaitForExit(false);
    m_OpenFiles.ForceCloseAll();
    m_Work.Destroy();
}

void* AsyncReadManagerThreaded::ThreadEntry(void* self)
{
    static_cast<AsyncReadManagerThreaded*>(self)->ThreadLoop();
    return nullptr;
}

void AsyncReadManagerThreaded::ThreadLoop()
{
    dynamic_array<AsyncReadCommand*> local(kMemFile);
    for (;;)
    {
        m_Work.WaitForSignal();
        // Read before taking the queue: every command queued before the quit request is then
        // in this pass.
        const bool quit = m_Thread.IsQuitSignaled();
        {
            Mutex::AutoLock lock(m_Mutex);
            // The queue is copied out so that the mutex is free during the file access and Request
            // does not wait for a read.
            local.assign(m_Queue.begin(), m_Queue.end());
            m_Queue.clear();
        }
        for (AsyncReadCommand* command : local)
        {
            // Stays in force when the file cannot be opened or the request is of an unknown kind.
            int status = AsyncReadCommand::kAsyncReadFailed;
            switch (command->request)
            {
                case AsyncReadCommand::kAsyncRead:
                    if (File* file = m_OpenFiles.OpenCached(command->path))
                        status = file->Read(command->offset, command->buffer, command->size) == command->size
                                     ? AsyncReadCommand::kAsyncReadDone
                                     : AsyncReadCommand::kAsyncReadFailed;
                    break;
                case AsyncReadCommand::kAsyncCloseFile:
                    // Queue order holds here: reads queued before the close have finished, and a
                    // later read opens the file again. Closing a path that is not open still
                    // counts as done.
                    m_OpenFiles.ForceClose(command->path);
                    status = AsyncReadCommand::kAsyncReadDone;
                    break;
                case AsyncReadCommand::kAsyncCloseAllFiles:
                    m_OpenFiles.ForceCloseAll();
                    status = AsyncReadCommand::kAsyncReadDone;
                    break;
                default:
                    break;
            }
            SetStatusInternal(*command, status);
        }
        local.clear();
        if (quit)
            break;
    }
}

// The command is not copied. It and its buffer must stay alive and unchanged until the status
// leaves kAsyncReadInProgress.
void AsyncReadManagerThreaded::Request(AsyncReadCommand& command)
{
    {
        Mutex::AutoLock lock(m_Mutex);
        // Set before the command is visible to the worker, so it cannot overwrite a finished
        // status.
        command.status = AsyncReadCommand::kAsyncReadInProgress;
        m_Queue.push_back(&command);
    }
    m_Work.Signal();
}

void AsyncReadManagerThreaded::SetStatusInternal(AsyncReadCommand& command, int status)
{
    // Under this mutex either WaitDone sees the final status and does not wait, or the worker sees
    // the waiting flag and signals. No wake-up is lost between the two.
    Mutex::AutoLock lock(m_Mutex);
    // A poller may destroy the command as soon as it sees the status: nothing of it is touched
    // after the store unless a waiter (who needs this mutex to leave WaitDone) keeps it alive.
    const bool waiting = command.waiting;
    command.status = status;
    if (waiting)
        command.done.Signal();
}

void AsyncReadManagerThreaded::WaitDone(AsyncReadCommand& command)
{
    // A quick way out without the lock; the test is repeated under the mutex before the flag is
    // set.
    if (command.status != AsyncReadCommand::kAsyncReadInProgress)
        return;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (command.status != AsyncReadCommand::kAsyncReadInProgress)
            return;
        command.waiting = true;
    }
    // Waits with the mutex released, since the worker needs it to store the status.
    command.done.WaitForSignal();
    // The signal is given under the mutex; taking it once more keeps the flag's hand-over ordered.
    Mutex::AutoLock lock(m_Mutex);
    command.waiting = false;
}

void AsyncReadManagerThreaded::ForceCloseFile(const std::string& path)
{
    AsyncReadCommand command;
    command.path = path;
    command.request = AsyncReadCommand::kAsyncCloseFile;
    Request(command);
    // The command lives on this stack frame, so returning before it is done would leave the queue
    // with a dangling pointer. Calling this on the reader thread would make that thread wait for
    // itself.
    WaitDone(command);
}

void AsyncReadManagerThreaded::ForceCloseAllFiles()
{
    AsyncReadCommand command;
    command.request = AsyncReadCommand::kAsyncCloseAllFiles;
    Request(command);
    WaitDone(command);
}

// ---- the one manager ----

void InitializeAsyncReadManager()
{
    if (!gAsyncReadManager)
        gAsyncReadManager = new AsyncReadManagerThreaded();
}

void CleanupAsyncReadManager()
{
    delete gAsyncReadManager;
    gAsyncReadManager = nullptr;
}

AsyncReadManagerThreaded* GetAsyncReadManager()
{
    return gAsyncReadManager;
}

// Before start-up (or after clean-up) there is no manager: a read fails at once, closing has
// nothing to close.
void AsyncReadRequest(AsyncReadCommand& command)
{
    if (gAsyncReadManager == nullptr)
    {
        command.status = AsyncReadCommand::kAsyncReadFailed;
        return;
    }
    gAsyncReadManager->Request(command);
}

void AsyncReadWaitDone(AsyncReadCommand& command)
{
    // Without a manager there is nothing to wait for: AsyncReadRequest has already marked the
    // command as failed.
    if (gAsyncReadManager != nullptr)
        gAsyncReadManager->WaitDone(command);
}

void AsyncReadForceCloseFile(const std::string& path)
{
    if (gAsyncReadManager != nullptr)
        gAsyncReadManager->ForceCloseFile(path);
}

void AsyncReadForceCloseAllFiles()
{
    if (gAsyncReadManager != nullptr)
        gAsyncReadManager->ForceCloseAllFiles();
}
