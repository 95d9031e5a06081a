#include "Runtime/GfxDevice/threaded/GpuProgramQueue.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"

CreateGpuProgramQueue::~CreateGpuProgramQueue()
{
    // Requests still queued have waiters; answer them with no program rather than leave them hanging.
    Mutex::AutoLock lock(m_Mutex);
    for (Request* r = m_Head; r != nullptr;)
    {
        Request* next = r->next;
        *r->result = nullptr;
        r->done.Signal();
        r = next;
    }
    m_Head = m_Tail = nullptr;
}

CreateGpuProgramQueue::Request* CreateGpuProgramQueue::Enqueue(ShaderGpuProgramType type, const dynamic_array<uint8_t>& source,
                                                               CreateGpuProgramOutput* output, GpuProgram** result)
{
    // Requests come from any thread; their memory is the device thread's label, never a per-thread temporary one.
    Request* r = OSTRA_NEW_ALIGNED(Request, kMemGfxThread, 16);
    r->type = type;
    r->source.assign(source.begin(), source.end());
    r->output = output;
    r->result = result;
    *result = nullptr;
    r->done.Create();
    r->next = nullptr;
    Mutex::AutoLock lock(m_Mutex);
    if (m_Tail)
        m_Tail->next = r;
    else
        m_Head = r;
    m_Tail = r;
    m_Pending.fetch_add(1, std::memory_order_release);
    return r;
}

void CreateGpuProgramQueue::Free(Request* request)
{
    request->done.Destroy();
    OSTRA_DELETE(request, kMemGfxThread);
}

bool CreateGpuProgramQueue::IsEmpty()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Head == nullptr;
}

void CreateGpuProgramQueue::DequeueAll(GfxDevice& device)
{
    for (;;)
    {
        Request* r;
        {
            Mutex::AutoLock lock(m_Mutex);
            r = m_Head;
            if (r == nullptr)
                return;
            m_Head = r->next;
            if (m_Head == nullptr)
                m_Tail = nullptr;
            m_Pending.fetch_sub(1, std::memory_order_relaxed);
        }
        // The device call runs outside the lock so other threads can keep queueing.
        *r->result = device.CreateGpuProgram(r->type, r->source, *r->output);
        r->done.Signal();
    }
}
