#pragma once
// GPU programs must be created by the thread that drives the real device. A thread that does not
// own it queues a request here, writes the creation command into the main stream and waits on the
// request's semaphore; the render thread serves every queued request at that command.
#include <atomic>
#include <cstdint>
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/PlatformSemaphore.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class CreateGpuProgramOutput;
class GfxDevice;
class GpuProgram;

class CreateGpuProgramQueue
{
public:
    struct Request
    {
        ShaderGpuProgramType type;
        dynamic_array<uint8_t> source;
        CreateGpuProgramOutput* output;
        GpuProgram** result;
        PlatformSemaphore done;
        Request* next;
    };

    CreateGpuProgramQueue() : m_Head(nullptr), m_Tail(nullptr) {}
    ~CreateGpuProgramQueue();

    // The request belongs to the caller, who waits on its semaphore and then frees it with Free.
    Request* Enqueue(ShaderGpuProgramType type, const dynamic_array<uint8_t>& source, CreateGpuProgramOutput* output,
                     GpuProgram** result);
    static void Free(Request* request);
    // Creates every queued program on the device, in queue order, and releases each waiter.
    void DequeueAll(GfxDevice& device);
    bool IsEmpty();
    // Lock-free look for the render thread's idle poll.
    bool HasPending() const { return m_Pending.load(std::memory_order_acquire) > 0; }

private:
    Mutex m_Mutex;
    std::atomic<int> m_Pending{0};
    Request* m_Head;
    Request* m_Tail;
};
