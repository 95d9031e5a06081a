/*
 * Replays graphics commands on the real device. Startup creates the device and, if asked, a render
 * thread that takes it over and stays in Run until the quit command; CallImmediate replays a
 * display list on the calling thread instead. RunCommand reads an id and then its operands in the
 * order the client wrote them, turns client objects into their real counterparts and calls the
 * device. A display list call points m_CurrentStream at the list's bytes, and its end command
 * points it back. Results return through memory of the waiting caller followed by a signal, or
 * through counters and a locked statistics copy.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

#include "Runtime/GfxDevice/ComputeShaderRecords.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/GfxCommandRecords.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/RenderCommandIds.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/threaded/ThreadedObjects.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

namespace
{
// 256 KiB; every device call made by the render thread runs on this stack.
const size_t kWorkerStackSize = 262144;
// Number of commands Run handles between two returns of ring space to the writer. A smaller value
// frees space sooner but releases more often.
const int kWorkerReleaseInterval = 128;
// The worker whose render thread polls the program queue; the stream's poll hook has no argument.
std::atomic<GfxDeviceWorker*> s_PollingWorker{nullptr};
// ReaderWillWait is a plain function that gets no worker, so it finds its own here. On other
// threads the pointer is null and the hook does nothing.
thread_local GfxDeviceWorker* t_RenderThreadWorker = nullptr;

// Returns a copy, so the value stays good after ReadReleaseData has let the writer reuse the
// bytes. T must be the type the client wrote, since its size decides where the next operand is
// looked for.
template<class T>
T ReadCommandValue(ThreadedStreamBuffer& stream)
{
    return stream.ReadValueType<T>();
}

// Reads the address only. The object behind it must still exist when the command runs, which is
// why many client objects are freed by commands and not by the client.
template<class T>
T* ReadCommandPointer(ThreadedStreamBuffer& stream)
{
    return stream.ReadValueType<T*>();
}

// A bool stored as a 32-bit word, true when any bit is set. ReadBoolFirstByte differs: for the
// bytes 00 01 00 00 this one gives true and the other false.
bool ReadBoolWord(ThreadedStreamBuffer& stream)
{
    return stream.ReadValueType<uint32_t>() != 0;
}

// For a bool written as one byte in a four-byte slot. The other three bytes are stepped over but
// not looked at, so they may hold anything.
bool ReadBoolFirstByte(ThreadedStreamBuffer& stream)
{
    const uint8_t* word = static_cast<const uint8_t*>(stream.GetReadDataPointer(4));
    return word && word[0] != 0;
}

// Commands carry client surfaces, which the real device must not see; this wraps the real one in
// the handle type its methods take.
RenderSurfaceHandle RealSurfaceHandle(RenderSurfaceBase* clientSurface)
{
    return RenderSurfaceHandle(RealSurfaceOf(clientSurface));
}

// The description half of a client surface (without the real-surface slot) onto the real surface.
void CopyClientSurfaceDesc(RenderSurfaceBase* real, const RenderSurfaceBase* client)
{
    // Copies exactly the base part. The client's slot for the real surface lies outside it, and so
    // does whatever the real device keeps in its own surface type, so neither is overwritten.
    if (real && client)
        memcpy((void*)real, (const void*)client, sizeof(RenderSurfaceBase));
}

// The four lists of UpdateComputeResources, read item by item into parallel arrays.
void RunUpdateComputeResources(GfxDevice& dev, ThreadedStreamBuffer& stream)
{
    // Each list is a count followed by its items, and the fields of an item lie side by side. Two
    // textures arrive as id, dimension, bind point, id, dimension, bind point. The device wants
    // one array per field, so the items are split up here and cannot be used in place.
    const uint32_t textureCount = ReadCommandValue<uint32_t>(stream);
    dynamic_array<TextureID> textures(kMemTempAlloc);
    dynamic_array<TextureDimension> textureDims(kMemTempAlloc);
    dynamic_array<int> textureBinds(kMemTempAlloc);
    for (uint32_t i = 0; i < textureCount; ++i)
    {
        textures.push_back(ReadCommandValue<TextureID>(stream));
        textureDims.push_back(ReadCommandValue<int32_t>(stream));
        textureBinds.push_back(ReadCommandValue<int32_t>(stream));
    }
    const uint32_t samplerCount = ReadCommandValue<uint32_t>(stream);
    dynamic_array<uint32_t> samplers(kMemTempAlloc);
    for (uint32_t i = 0; i < samplerCount; ++i)
        samplers.push_back(ReadCommandValue<uint32_t>(stream));
    // An input buffer item ends with its counter, so the three reads in the loop must keep this
    // order.
    const uint32_t inCount = ReadCommandValue<uint32_t>(stream);
    dynamic_array<ComputeBufferID> inBuffers(kMemTempAlloc);
    dynamic_array<int> inBinds(kMemTempAlloc);
    dynamic_array<ComputeBufferCounter> inCounters(kMemTempAlloc);
    for (uint32_t i = 0; i < inCount; ++i)
    {
        inBuffers.push_back(ReadCommandValue<ComputeBufferID>(stream));
        inBinds.push_back(ReadCommandValue<int32_t>(stream));
        inCounters.push_back(ReadCommandValue<ComputeBufferCounter>(stream));
    }
    const uint32_t outCount = ReadCommandValue<uint32_t>(stream);
    dynamic_array<ComputeBufferID> outBuffers(kMemTempAlloc);
    dynamic_array<TextureID> outTextures(kMemTempAlloc);
    dynamic_array<TextureDimension> outDims(kMemTempAlloc);
    dynamic_array<uint32_t> outBinds(kMemTempAlloc);
    dynamic_array<ComputeBufferCounter> outCounters(kMemTempAlloc);
    // An output item carries both a buffer id and a texture id, and both arrays grow by one each
    // time. That keeps entry i of all five arrays about the same output.
    for (uint32_t i = 0; i < outCount; ++i)
    {
        outBuffers.push_back(ReadCommandValue<ComputeBufferID>(stream));
        outTextures.push_back(ReadCommandValue<TextureID>(stream));
        outDims.push_back(ReadCommandValue<int32_t>(stream));
        outBinds.push_back(ReadCommandValue<uint32_t>(stream));
        outCounters.push_back(ReadCommandValue<ComputeBufferCounter>(stream));
    }
    dev.UpdateComputeResources(textureCount, textures.data(), textureDims.data(), textureBinds.data(), samplerCount, samplers.data(),
                               inCount, inBuffers.data(), inBinds.data(), inCounters.data(), outCount, outBuffers.data(),
                               outTextures.data(), outDims.data(), outBinds.data(), outCounters.data());
    stream.ReadReleaseData();
}
} // namespace

GfxDeviceWorker* CreateGfxDeviceWorker(int levels, ThreadedStreamBuffer* mainStream)
{
    return OSTRA_NEW(GfxDeviceWorker, kMemGfxDevice)(levels, mainStream);
}

// Prepares semaphores and list levels only. The device and the thread come with Startup, so until
// then m_Device is null and no command can be run.
GfxDeviceWorker::GfxDeviceWorker(int levels, ThreadedStreamBuffer* mainStream)
    : m_Scratch(kMemDynamicArray), m_LastCommand(0), m_Device(nullptr), m_Thread(nullptr), m_CurrentStream(mainStream),
      m_MainStream(mainStream), m_Depth(0), m_Levels(levels), m_CPUFence(0), m_LastPresentedFrame(0), m_Quit(false), m_OwnsDevice(false)
{
    for (PlatformSemaphore& s : m_EventSemaphores)
        s.Create();
    m_LockstepSemaphore.Create();
    m_SignalSemaphore.Create();
    m_StatsSnapshot.ResetFrame();
    // One read-only stream per nesting level, made once at full count. The array never grows, so
    // m_CurrentStream can point into it. The memory is raw, hence the placement new below and the
    // explicit destructor calls at the end.
    m_LevelStreams = static_cast<ThreadedStreamBuffer*>(
        OSTRA_MALLOC_ALIGNED(kMemGfxThread, sizeof(ThreadedStreamBuffer) * (size_t)levels, 64));
    m_LevelLists = static_cast<ThreadedDisplayList**>(OSTRA_MALLOC_ALIGNED(kMemGfxThread, sizeof(ThreadedDisplayList*) * (size_t)levels, 16));
    for (int i = 0; i < levels; ++i)
    {
        new (&m_LevelStreams[i]) ThreadedStreamBuffer();
        m_LevelLists[i] = nullptr;
    }
}

// The order matters: the thread ends first, then the device goes, and last the streams and
// semaphores that thread was using. Run leaves its loop on the quit command, so that command has
// to be in the stream before the worker is destroyed.
GfxDeviceWorker::~GfxDeviceWorker()
{
    if (m_Thread)
    {
        m_Thread->WaitForExit(true);
        OSTRA_DELETE(m_Thread, kMemGfxDevice);
        m_Thread = nullptr;
        // The render thread gave the device up when it left its loop; the destroying thread takes it.
        if (m_Device)
            m_Device->AcquireThreadOwnership();
    }
    // Deletion needs the device to belong to this thread, both in the device itself and in the
    // process-wide record.
    if (m_Device)
    {
        SetRealGfxDeviceThreadOwnership();
        // The process's real device is this worker's; destroy it through the one owner.
        if (&GetUncheckedRealGfxDevice() == m_Device && IsRealGfxDeviceRecorded())
            DestroyRealGfxDevice();
        else
            OSTRA_DELETE(m_Device, kMemGfxDevice);
        m_Device = nullptr;
    }
    // Matches the placement new of the constructor; freeing the block alone would not run the
    // destructors.
    for (int i = 0; i < m_Levels; ++i)
        m_LevelStreams[i].~ThreadedStreamBuffer();
    OSTRA_FREE(kMemGfxThread, m_LevelStreams);
    OSTRA_FREE(kMemGfxThread, m_LevelLists);
    for (PlatformSemaphore& s : m_EventSemaphores)
        s.Destroy();
    m_LockstepSemaphore.Destroy();
    m_SignalSemaphore.Destroy();
}

// Returns the real device, or null when it cannot be created or the thread does not start. After a
// failure m_Device is null, so the destructor has no device to destroy.
GfxDevice* GfxDeviceWorker::Startup(GfxDeviceRenderer renderer, bool threaded, bool realDeviceFlag)
{
    GfxDevice* device = CreateRealGfxDevice(renderer, realDeviceFlag);
    if (device == nullptr)
        return nullptr;
    // Set before the thread starts, because the thread's entry uses m_Device in its first
    // statement.
    m_Device = device;
    ::SetRealGfxDevice(device);
    if (threaded)
    {
        m_Thread = OSTRA_NEW(Thread, kMemGfxDevice)();
        m_Thread->SetName("OstraGfxDeviceWorker");
        m_Thread->SetPriority(GetDeviceWorkerPriority());
        // The render thread takes the device in its entry.
        device->ReleaseThreadOwnership();
        if (!m_Thread->Run(&GfxDeviceWorker::RunGfxDeviceWorker, this, kWorkerStackSize, GetDeviceWorkerProcessor()))
        {
            // Undoes the start: the device comes back to this thread, the process-wide pointer is
            // cleared before the object behind it goes, and m_Thread is null so that the
            // destructor does not wait for a thread that never ran.
            OSTRA_DELETE(m_Thread, kMemGfxDevice);
            m_Thread = nullptr;
            device->AcquireThreadOwnership();
            SetRealGfxDeviceThreadOwnership();
            ::SetRealGfxDevice(nullptr);
            OSTRA_DELETE(device, kMemGfxDevice);
            m_Device = nullptr;
            return nullptr;
        }
    }
    return device;
}

// Entry of the render thread. It takes the device, sets up the stream's hooks, runs commands until
// quit, and then undoes these steps so that the destroying thread can take the device over.
void* GfxDeviceWorker::RunGfxDeviceWorker(void* data)
{
    GfxDeviceWorker* worker = static_cast<GfxDeviceWorker*>(data);
    worker->m_Device->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership();
    // Set only after the device is really held, because the program queue is served on the
    // strength of this flag.
    worker->m_OwnsDevice = true;
    worker->m_Device->SetDrivenByRenderThread(true);
    t_RenderThreadWorker = worker;
    // The hook lives in the main stream, which is the one this thread sleeps on. It is removed
    // again below, before the thread ends.
    worker->m_MainStream->m_ReaderWaitNotification = &GfxDeviceWorker::ReaderWillWait;
    if (worker->m_Device->IsThreadable())
        static_cast<GfxThreadableDevice*>(worker->m_Device)->OnDeviceCreated(true);
    // One slot serves the whole process. The first worker to find it empty polls; a second one
    // gets false here and leaves the slot alone, but its program queue is still served from Run
    // after every 128 commands.
    GfxDeviceWorker* expected = nullptr;
    const bool polls = s_PollingWorker.compare_exchange_strong(expected, worker);
    if (polls)
        worker->m_MainStream->m_ReaderPoll = &GfxDeviceWorker::PollProgramQueue;
    worker->Run();
    // Only the worker that took the slot clears it, and the hook goes first so that it is not
    // called with an empty slot.
    if (polls)
    {
        worker->m_MainStream->m_ReaderPoll = nullptr;
        s_PollingWorker.store(nullptr);
    }
    worker->m_MainStream->m_ReaderWaitNotification = nullptr;
    t_RenderThreadWorker = nullptr;
    // Takes care of programs queued since the last check while the device is still held; after the
    // release below this thread could not create them.
    worker->ServeProgramQueue();
    worker->m_OwnsDevice = false;
    worker->m_Device->ReleaseThreadOwnership();
    return nullptr;
}

// Hook for the stream's reader. It creates waiting GPU programs between commands and returns 1
// when it did some work, 0 when there was nothing it could do.
int GfxDeviceWorker::PollProgramQueue()
{
    GfxDeviceWorker* worker = s_PollingWorker.load(std::memory_order_acquire);
    // While the main thread has borrowed the device m_OwnsDevice is false, and the requests stay
    // in the queue until it is returned.
    if (worker == nullptr || !worker->m_OwnsDevice || !worker->m_ProgramQueue.HasPending())
        return 0;
    worker->m_ProgramQueue.DequeueAll(*worker->m_Device);
    return 1;
}

// Hands the consumed ring space back before the reader sleeps. Otherwise the writer could be
// waiting for room that the reader has already finished with but not released. A list being
// replayed is left alone, since it has no writer waiting on it.
void GfxDeviceWorker::ReaderWillWait(int waiting)
{
    GfxDeviceWorker* worker = t_RenderThreadWorker;
    if (waiting && worker && worker->m_CurrentStream == worker->m_MainStream)
        worker->m_MainStream->ReadReleaseData();
}

// The same service as PollProgramQueue, but for this worker itself, so it does not depend on
// holding the polling slot.
void GfxDeviceWorker::ServeProgramQueue()
{
    if (m_OwnsDevice && m_ProgramQueue.HasPending())
        m_ProgramQueue.DequeueAll(*m_Device);
}

// Main loop of the render thread. The current stream is looked up anew for each command, so a list
// call, a list end or a queue switch takes effect with the very next one.
void GfxDeviceWorker::Run()
{
    // Looked up once before the loop, while the main stream is current; a stream in another mode
    // is never released from here.
    const bool ring = m_CurrentStream->GetMode() == ThreadedStreamBuffer::kModeThreaded;
    int count = 0;
    while (!m_Quit)
    {
        RunCommand(*m_CurrentStream);
        // The count goes on through list commands too. At the 128th command the space is released,
        // the program queue is served and counting starts again at zero, so a long run of commands
        // that release nothing themselves cannot hold the ring for good.
        if (ring && ++count >= kWorkerReleaseInterval)
        {
            m_CurrentStream->ReadReleaseData();
            ServeProgramQueue();
            count = 0;
        }
    }
}

// Logs the id together with the one before it, which helps to find a command whose operands were
// read with the wrong size. It takes nothing from the stream.
void GfxDeviceWorker::RunCommandExt(int lastCommand, int command, ThreadedStreamBuffer&)
{
    // Two numbers of up to eleven characters make the text at most 64 characters, so with the end
    // mark it fits well within 96 bytes.
    char message[96];
    snprintf(message, sizeof(message), "Gfx command not handled: %d (Last command: %d)", command, lastCommand);
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError);
}

// The signed difference makes the comparison hold across the wrap: for fence 5 and counter 3 it is
// 2, so it waits, and for fence 1 and counter 0xFFFFFFFF it is also 2. The test is in a loop
// because a wake-up may belong to an earlier fence.
void GfxDeviceWorker::WaitOnCPUFence(uint32_t fence)
{
    while ((int32_t)(fence - m_CPUFence.load()) > 0)
        WaitForEvent(kEventCPUFence);
}

// Copies the snapshot that the statistics command last took, so the caller does not touch figures
// the render thread is still changing. The lock keeps the copy from mixing two frames.
void GfxDeviceWorker::GetLastFrameStats(GfxDeviceStats& stats)
{
    Mutex::AutoLock lock(m_StatsMutex);
    stats.CopyAllDrawStats(m_StatsSnapshot);
}

// Signals only outside display lists, so the waiting side is not let go in the middle of a replay.
void GfxDeviceWorker::DoLockstep()
{
    if (m_Depth == 0)
        m_LockstepSemaphore.Signal();
}

// Gives the bytes that follow a record, by one of three ways: the caller's own memory, m_Scratch,
// or a pointer into the stream. The earlier operands must already be copied, since each way may
// release them. The result has to be used before the next release or the next use of m_Scratch.
void* GfxDeviceWorker::ReadBufferData(ThreadedStreamBuffer& stream, size_t size, bool byPointer)
{
    if (byPointer)
    {
        void* data = stream.ReadValueType<void*>();
        stream.ReadReleaseData();
        return data;
    }
    // A block this large cannot be handed out in one piece by the ring, so it is collected in
    // m_Scratch. The bytes of a display list lie in one piece, so at depth above zero a pointer is
    // enough whatever the size.
    if (size > stream.GetMaxNonStreamSize() && m_Depth == 0)
    {
        m_Scratch.resize_uninitialized(size);
        stream.ReadStreamingData(m_Scratch.data(), size, 4, 4096);
        return m_Scratch.data();
    }
    // Releasing first gives the writer room for the coming block; the pointer taken afterwards
    // stays good until the next release.
    stream.ReadReleaseData();
    return const_cast<void*>(stream.GetReadDataPointer(size));
}

// Call it after the device has taken the data, since a pointer from ReadBufferData may lead into
// this storage. When the block did not go through m_Scratch there is simply nothing to drop.
void GfxDeviceWorker::ReadBufferDataComplete()
{
    m_Scratch.clear(); // frees the storage
}

// Replays a list on the calling thread and returns when the depth is back at zero, so lists called
// from within it are finished too. The reference taken here is dropped by EndDisplayList, so the
// caller keeps its own.
void GfxDeviceWorker::CallImmediate(ThreadedDisplayList* list)
{
    list->AddRef();
    if (m_Depth >= m_Levels)
    {
        DebugStringToFile("Display list nested deeper than the render thread's levels; the call is refused", 0, __FILE__, __LINE__,
                          kLogModeError);
        list->Release();
        return;
    }
    m_LevelLists[m_Depth] = list;
    m_LevelStreams[m_Depth].CreateReadOnly(list->GetBytes(), list->GetSize());
    m_CurrentStream = &m_LevelStreams[m_Depth];
    ++m_Depth;
    // The list must end with its end command: only EndDisplayList lowers the depth, and without it
    // the loop would read on past the commands.
    while (m_Depth > 0)
        RunCommand(*m_CurrentStream);
}

// Enters a list; its commands run afterwards in the caller's loop, not in here. A call from the
// main stream brings a reference with it, which EndDisplayList drops. A call inside a list may be
// replayed many times, so it takes a fresh reference each time.
void GfxDeviceWorker::CallDisplayList(ThreadedStreamBuffer& stream)
{
    ThreadedDisplayList* list = stream.ReadValueType<ThreadedDisplayList*>();
    if (list == nullptr)
        return;
    if (m_Depth >= m_Levels)
    {
        // The patch values still follow the pointer: read them so the stream stays in step.
        list->SkipPatchValues(stream);
        DebugStringToFile("Display list nested deeper than the render thread's levels; the call is refused", 0, __FILE__, __LINE__,
                          kLogModeError);
        if (m_Depth == 0)
            list->Release();
        return;
    }
    if (m_Depth > 0)
        list->AddRef(); // a call replayed from a list: EndDisplayList drops this one
    // The patch values lie behind the pointer in the calling stream. They must be taken before
    // reading moves to the list, and put into the list before its first command is read.
    list->Patch(stream);
    m_LevelLists[m_Depth] = list;
    m_LevelStreams[m_Depth].CreateReadOnly(list->GetBytes(), list->GetSize());
    m_CurrentStream = &m_LevelStreams[m_Depth];
    ++m_Depth;
}

// Leaves the innermost list and goes on with the stream that called it, right behind the call.
// From depth 2 it drops to 1 and continues in level stream 0; from depth 1 it returns to the main
// stream. At depth zero it does nothing.
void GfxDeviceWorker::EndDisplayList()
{
    if (m_Depth <= 0)
        return;
    --m_Depth;
    ThreadedDisplayList* list = m_LevelLists[m_Depth];
    m_LevelLists[m_Depth] = nullptr;
    m_CurrentStream = m_Depth == 0 ? m_MainStream : &m_LevelStreams[m_Depth - 1];
    if (list)
    {
        // Marked before the release, which may drop the last reference and with it the list.
        list->MarkReplayed();
        list->Release();
    }
}

// Guards commands that destroy something. A list that deletes a texture may be replayed many
// times, but the texture exists only for the first run: then WasReplayed is still false and the
// deletion goes through, and later runs skip it. Only the innermost list is asked.
bool GfxDeviceWorker::ReplayingListAgain() const
{
    return m_Depth > 0 && m_LevelLists[m_Depth - 1] != nullptr && m_LevelLists[m_Depth - 1]->WasReplayed();
}

// Reads one command and carries it out. Each case must take exactly the operands the client wrote,
// even when it then does nothing, or the next id is read from the wrong place. Records are copied
// out, and data used in place is released only after the device call. A signal comes last, because
// the waiting client goes on at once and may reuse the memory it lent.
void GfxDeviceWorker::RunCommand(ThreadedStreamBuffer& stream)
{
    namespace R = GfxCommandRecords;
    const uint32_t id = stream.ReadValueType<uint32_t>();
    GfxDevice& dev = *m_Device;
    // Reserved ids have no case in the switch. They are reported and remembered as the last
    // command like the others.
    if (IsReservedRenderCommand(id))
    {
        RunCommandExt(m_LastCommand, (int)id, stream);
        m_LastCommand = (int)id;
        return;
    }
    switch ((RenderCommandId)id)
    {
        case kGfxCmd_InvalidateState: dev.InvalidateState(); break;
        case kGfxCmd_SetMaxBufferedFrames: dev.SetMaxBufferedFrames(ReadCommandValue<int32_t>(stream)); break;
        case kGfxCmd_Clear:
        {
            const R::Clear c = ReadCommandValue<R::Clear>(stream);
            dev.Clear(c.flags, c.color, c.depth, c.stencil);
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_SetUserBackfaceMode: dev.SetUserBackfaceMode(ReadBoolWord(stream)); break;
        case kGfxCmd_SetForceCullMode: dev.SetForceCullMode(ReadCommandValue<int32_t>(stream)); break;
        case kGfxCmd_SetInvertProjectionMatrix: dev.SetInvertProjectionMatrix(ReadBoolWord(stream)); break;
        case kGfxCmd_RenderTargetBarrier: dev.RenderTargetBarrier(); break;
        case kGfxCmd_CreateBlendState:
        {
            // The client's state object comes with sourceState filled in; the worker adds
            // realState. Set commands written later find it ready because they are read later.
            ClientDeviceBlendState* s = ReadCommandPointer<ClientDeviceBlendState>(stream);
            s->realState = dev.CreateBlendState(s->sourceState);
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_CreateDepthState:
        {
            ClientDeviceDepthState* s = ReadCommandPointer<ClientDeviceDepthState>(stream);
            s->realState = dev.CreateDepthState(s->sourceState);
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_CreateStencilState:
        {
            ClientDeviceStencilState* s = ReadCommandPointer<ClientDeviceStencilState>(stream);
            s->realState = dev.CreateStencilState(s->sourceState);
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_CreateRasterState:
        {
            ClientDeviceRasterState* s = ReadCommandPointer<ClientDeviceRasterState>(stream);
            s->realState = dev.CreateRasterState(s->sourceState);
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_SetBlendState:
        {
            // The real state is looked up now, not when the client made the call, since it may not
            // have existed then. A null client state becomes a null real one.
            const ClientDeviceBlendState* s = ReadCommandPointer<ClientDeviceBlendState>(stream);
            dev.SetBlendState(s ? s->realState : nullptr);
            break;
        }
        case kGfxCmd_SetDepthState:
        {
            const ClientDeviceDepthState* s = ReadCommandPointer<ClientDeviceDepthState>(stream);
            dev.SetDepthState(s ? s->realState : nullptr);
            break;
        }
        case kGfxCmd_SetStencilState:
        {
            const ClientDeviceStencilState* s = ReadCommandPointer<ClientDeviceStencilState>(stream);
            // Read even when the state is null, as the reference value is in the stream either
            // way.
            const int ref = ReadCommandValue<int32_t>(stream);
            dev.SetStencilState(s ? s->realState : nullptr, ref);
            break;
        }
        case kGfxCmd_SetRasterState:
        {
            const ClientDeviceRasterState* s = ReadCommandPointer<ClientDeviceRasterState>(stream);
            dev.SetRasterState(s ? s->realState : nullptr);
            break;
        }
        case kGfxCmd_SetSRGBWrite: dev.SetSRGBWrite(ReadBoolWord(stream)); break;
        case kGfxCmd_SetWorldMatrix:
            // The device reads the matrix where it lies in the stream, without a copy. The space
            // is not released in this case, so the pointer stays good during the call.
            dev.SetWorldMatrix(*static_cast<const Matrix4x4f*>(stream.GetReadDataPointer(sizeof(Matrix4x4f))));
            break;
        case kGfxCmd_SetViewMatrix:
            dev.SetViewMatrix(*static_cast<const Matrix4x4f*>(stream.GetReadDataPointer(sizeof(Matrix4x4f))));
            break;
        case kGfxCmd_SetProjectionMatrix:
            dev.SetProjectionMatrix(*static_cast<const Matrix4x4f*>(stream.GetReadDataPointer(sizeof(Matrix4x4f))));
            break;
        case kGfxCmd_UpdateViewProjectionMatrix: dev.UpdateViewProjectionMatrix(); break;
        case kGfxCmd_SetBackfaceMode: dev.SetBackfaceMode(ReadBoolFirstByte(stream)); break;
        case kGfxCmd_SetViewport: dev.SetViewport(ReadCommandValue<RectT<int>>(stream)); break;
        case kGfxCmd_SetScissorRect: dev.SetScissorRect(ReadCommandValue<RectT<int>>(stream)); break;
        case kGfxCmd_DisableScissor: dev.DisableScissor(); break;
        case kGfxCmd_SetTextures:
        {
            const R::TexturesHeader h = ReadCommandValue<R::TexturesHeader>(stream);
            // A negative count takes no bytes from the stream, while the device still gets the
            // count as it was written.
            const size_t count = (size_t)(h.count > 0 ? h.count : 0);
            const GfxTextureParam* params = static_cast<const GfxTextureParam*>(stream.GetReadDataPointer(sizeof(GfxTextureParam) * count));
            dev.SetTextures((ShaderType)h.shaderType, h.count, params);
            break;
        }
        case kGfxCmd_SetTextureParams:
        {
            const R::TextureParams p = ReadCommandValue<R::TextureParams>(stream);
            dev.SetTextureParams(p.texture, (TextureDimension)p.dim, p.filter, p.wrap, p.aniso, p.mipBias, p.hasMipMap != 0, p.colorSpace,
                                 p.shadowSampling);
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_SetShaderPropertiesCopied:
        {
            const uint32_t size = ReadCommandValue<uint32_t>(stream);
            unsigned char* bytes = static_cast<unsigned char*>(const_cast<void*>(stream.GetReadDataPointer(size)));
            // A temporary sheet rebuilt from the bytes. If they cannot be read the device is not
            // called, but the stream has already moved past them.
            ShaderPropertySheet sheet(kMemGfxThread);
            if (bytes && sheet.SerializeFromExternal(bytes, size))
                dev.SetShaderPropertiesCopied(sheet);
            break;
        }
        case kGfxCmd_SetShaderPropertiesShared:
        {
            const ShaderPropertySheet* sheet = ReadCommandPointer<const ShaderPropertySheet>(stream);
            // The command brought a reference to the sheet. It is dropped after the device has
            // used the sheet, except in a list, where later replays need it again.
            if (sheet)
            {
                dev.SetShaderPropertiesShared(*sheet);
                if (!InDisplayList()) // a list holds its sheets until it is destroyed
                    sheet->Release(sheet->GetMemoryLabel());
            }
            break;
        }
        case kGfxCmd_SetShadersMainThread:
        {
            // The twelve pointers are one item, as written.
            const R::ShaderPrograms record = ReadCommandValue<R::ShaderPrograms>(stream);
            GpuProgram* programs[kShaderTypeCount];
            const GpuProgramParameters* params[kShaderTypeCount];
            const uint8_t* values[kShaderTypeCount];
            memcpy(programs, record.programs, sizeof(programs));
            memcpy(params, record.params, sizeof(params));
            // Only stages with a program are followed by a size and a block of values. With
            // programs for stages 0 and 1 alone, two such pairs are in the stream and the other
            // four entries of values stay null.
            for (int i = 0; i < kShaderTypeCount; ++i)
            {
                values[i] = nullptr;
                if (programs[i] == nullptr)
                    continue;
                const uint32_t size = ReadCommandValue<uint32_t>(stream);
                values[i] = static_cast<const uint8_t*>(stream.GetReadDataPointer(size));
            }
            // The values have been read by now, so a device that cannot take them this way still
            // leaves the stream in step.
            if (dev.IsThreadable())
                static_cast<GfxThreadableDevice&>(dev).SetShadersThreadable(programs, params, values);
            break;
        }
        case kGfxCmd_DestroySubProgram:
        {
            // The pointer is read before the test, so a second replay skips the destruction but
            // not the operand.
            ZazovoDor::SubProgram* program = ReadCommandPointer<ZazovoDor::SubProgram>(stream);
            if (!ReplayingListAgain())
                dev.DestroySubProgram(program);
            break;
        }
        case kGfxCmd_UpdateConstantBuffer:
        {
            const R::ConstantBufferHeader h = ReadCommandValue<R::ConstantBufferHeader>(stream);
            // Without data nothing follows the record, and the device is given null. With data it
            // reads the block in place, which is why the release comes after the call.
            const void* data = h.hasData ? stream.GetReadDataPointer(h.size) : nullptr;
            dev.UpdateConstantBuffer(h.id, h.size, data);
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_EndGeometryJobFrame:
            dev.GetGeometryJobTasks().EndGeometryJobFrame(dev);
            stream.ReadReleaseData();
            break;
        case kGfxCmd_PutGeometryJobFence: dev.GetGeometryJobTasks().PutGeometryJobFence(dev, ReadCommandValue<uint32_t>(stream)); break;
        case kGfxCmd_ScheduleGeometryJobs:
        case kGfxCmd_ScheduleDynamicVBOGeometryJobs:
        {
            // Both scheduling commands begin with the same job, count and instructions; the
            // dynamic one adds two operands at the end.
            GeometryJobFunc* job = ReadCommandValue<GeometryJobFunc*>(stream);
            const uint32_t count = ReadCommandValue<uint32_t>(stream);
            // The instructions are copied because the loop below changes them. Putting the real
            // buffers into the stream itself would spoil a display list for its next replay.
            dynamic_array<GeometryJobInstruction> instructions(kMemGfxThread);
            instructions.resize_uninitialized(count);
            stream.ReadData(instructions.data(), sizeof(GeometryJobInstruction) * count);
            for (GeometryJobInstruction& in : instructions)
            {
                in.vertexBuffer = RealBufferOf(in.vertexBuffer);
                in.indexBuffer = RealBufferOf(in.indexBuffer);
            }
            if (id == kGfxCmd_ScheduleGeometryJobs)
                dev.GetGeometryJobTasks().ScheduleGeometryJobs(dev, job, instructions.data(), count, true);
            else
            {
                // These come behind the instructions in the stream, so they can only be read here.
                // The handle is a local copy, so what the device writes to it does not reach the
                // client.
                const GfxPrimitiveType primitive = (GfxPrimitiveType)ReadCommandValue<int32_t>(stream);
                DynamicVBOChunkHandle handle = ReadCommandValue<DynamicVBOChunkHandle>(stream);
                dev.GetGeometryJobTasks().ScheduleDynamicVBOGeometryJobs(dev, job, instructions.data(), count, primitive, &handle);
            }
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_BeginDynamicBatching:
        {
            // The declaration in the record is the client's; GetRealDecl supplies the one that
            // belongs to this device.
            const R::BeginDynamicBatching b = ReadCommandValue<R::BeginDynamicBatching>(stream);
            dev.BeginDynamicBatching(b.channels, b.channelMask, b.stride, GetRealDecl(&dev, b.declaration), b.maxVertices,
                                     b.maxIndices, (GfxPrimitiveType)b.topology);
            break;
        }
        case kGfxCmd_DynamicBatchMesh:
        {
            const R::DynamicBatchMesh m = ReadCommandValue<R::DynamicBatchMesh>(stream);
            dev.DynamicBatchMesh(m.matrix, m.vertices, m.firstVertex, m.vertexCount, m.indices, m.indexCount,
                                 (GfxTransformVerticesFlags)m.flags);
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_EndDynamicBatching:
            dev.EndDynamicBatching((TransformType)ReadCommandValue<int32_t>(stream));
            stream.ReadReleaseData();
            break;
        case kGfxCmd_AddSetPassStat: dev.AddSetPassStat(); break;
        case kGfxCmd_ReleaseAsyncCommandHeader:
        {
            GfxDeviceAsyncCommand::Arg* header = ReadCommandPointer<GfxDeviceAsyncCommand::Arg>(stream);
            if (!ReplayingListAgain())
                dev.ReleaseAsyncCommandHeader(header);
            break;
        }
        case kGfxCmd_CreateGPUSkinPoseBuffer:
        {
            // Only the slot in the wrapper is set. The client already holds the wrapper and may
            // have written commands that use it.
            ThreadedGPUSkinPoseBuffer* b = ReadCommandPointer<ThreadedGPUSkinPoseBuffer>(stream);
            b->realBuffer = dev.CreateGPUSkinPoseBuffer();
            break;
        }
        case kGfxCmd_DeleteGPUSkinPoseBuffer:
        {
            ThreadedGPUSkinPoseBuffer* b = ReadCommandPointer<ThreadedGPUSkinPoseBuffer>(stream);
            // On a second replay the wrapper has been deleted, so this leaves before b is looked
            // into.
            if (ReplayingListAgain())
                break;
            if (b->realBuffer)
                dev.DeleteGPUSkinPoseBuffer(b->realBuffer);
            // Deleted here and not by the client, because commands ahead of this one in the stream
            // still needed it.
            OSTRA_DELETE(b, kMemGfxThread);
            break;
        }
        case kGfxCmd_UpdateSkinPoseBuffer:
        {
            ThreadedGPUSkinPoseBuffer* b = ReadCommandPointer<ThreadedGPUSkinPoseBuffer>(stream);
            const int boneCount = ReadCommandValue<int32_t>(stream);
            // With no bones, or a negative count, no block follows and the device gets a null
            // pointer with the count as written.
            const size_t bytes = sizeof(Matrix4x4f) * (size_t)(boneCount > 0 ? boneCount : 0);
            const void* bones = bytes ? ReadBufferData(stream, bytes, false) : nullptr;
            dev.UpdateSkinPoseBuffer(b->realBuffer, static_cast<const Matrix4x4f*>(bones), boneCount);
            break;
        }
        case kGfxCmd_SkinOnGPU:
        {
            const R::SkinOnGPU s = ReadCommandValue<R::SkinOnGPU>(stream);
            // The source buffer, the skin buffer, the target and the pose buffer are each
            // wrappers, so all four are translated before the device sees them. A null pose buffer
            // stays null.
            VertexStreamSource source = {RealBufferOf(s.sourceBuffer), s.sourceStride};
            ThreadedGPUSkinPoseBuffer* pose = static_cast<ThreadedGPUSkinPoseBuffer*>(s.poseBuffer);
            dev.SkinOnGPU(source, RealBufferOf(s.skinBuffer), pose ? pose->realBuffer : nullptr, RealBufferOf(s.destBuffer), s.vertexCount,
                          s.bonesPerVertex, s.channelMask, s.lastThisFrame != 0);
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_CreateColorRenderSurfacePlatform:
        case kGfxCmd_CreateDepthRenderSurfacePlatform:
        {
            ClientDeviceRenderSurface* rs = ReadCommandPointer<ClientDeviceRenderSurface>(stream);
            const int format = ReadCommandValue<int32_t>(stream);
            // Made earlier by the allocation command. The description is copied now, because the
            // client went on filling in its own surface after that command was written.
            RenderSurfaceBase* real = rs->realSurface;
            CopyClientSurfaceDesc(real, rs);
            const bool ok = id == kGfxCmd_CreateColorRenderSurfacePlatform ? dev.CreateColorRenderSurfacePlatform(real, format)
                                                                            : dev.CreateDepthRenderSurfacePlatform(real, format);
            if (!ok)
            {
                // The failure is marked on both surfaces: the device sees it on the real one and
                // the client on its own. The client can notice it only after this command has run.
                real->flags |= kSurfaceCreatePlatformFailed;
                rs->flags |= kSurfaceCreatePlatformFailed;
            }
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_AliasRenderSurfacePlatform:
        {
            ClientDeviceRenderSurface* rs = ReadCommandPointer<ClientDeviceRenderSurface>(stream);
            const TextureID original = ReadCommandValue<TextureID>(stream);
            // The alias needs the current description on the real surface too, just as the create
            // commands do.
            CopyClientSurfaceDesc(rs->realSurface, rs);
            dev.AliasRenderSurfacePlatform(rs->realSurface, original);
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_DestroyRenderSurfacePlatform:
        {
            // Destroys the platform part only; the surface objects themselves go with the
            // deallocation command.
            RenderSurfaceBase* surface = ReadCommandPointer<RenderSurfaceBase>(stream);
            if (!ReplayingListAgain())
                dev.DestroyRenderSurfacePlatform(RealSurfaceOf(surface));
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_DiscardContents:
        {
            // Needs a named handle, since DiscardContents takes it by reference and may change it.
            // The change stays in this local copy.
            RenderSurfaceHandle h = RealSurfaceHandle(ReadCommandPointer<RenderSurfaceBase>(stream));
            dev.DiscardContents(h);
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_SetRenderTargets:
        {
            GfxRenderTargetSetup setup = ReadCommandValue<GfxRenderTargetSetup>(stream);
            // Stops at eight, the size of the colour array, even if the record names a larger
            // count.
            for (int i = 0; i < setup.colorCount && i < 8; ++i)
            {
                RenderSurfaceBase* real = RealSurfaceOf(setup.color[i]);
                // A surface without a real counterpart stands for the back buffer, so the device's
                // own back buffer takes its place. The depth target below follows the same rule.
                setup.color[i] = real ? real : dev.GetBackBufferColorSurface().object;
            }
            RenderSurfaceBase* realDepth = RealSurfaceOf(setup.depth);
            setup.depth = realDepth ? realDepth : dev.GetBackBufferDepthSurface().object;
            dev.SetRenderTargets(setup);
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_ResolveColorSurface:
        {
            RenderSurfaceBase* src = ReadCommandPointer<RenderSurfaceBase>(stream);
            RenderSurfaceBase* dst = ReadCommandPointer<RenderSurfaceBase>(stream);
            dev.ResolveColorSurface(RealSurfaceHandle(src), RealSurfaceHandle(dst));
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_ResolveDepthIntoTexture:
        {
            const R::SurfacePair p = ReadCommandValue<R::SurfacePair>(stream);
            dev.ResolveDepthIntoTexture(RealSurfaceHandle(p.first), RealSurfaceHandle(p.second));
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_SetBackBufferColorDepthSurface:
        {
            RenderSurfaceBase* color = ReadCommandPointer<RenderSurfaceBase>(stream);
            RenderSurfaceBase* depth = ReadCommandPointer<RenderSurfaceBase>(stream);
            dev.SetBackBufferColorDepthSurface(RealSurfaceOf(color), RealSurfaceOf(depth));
            break;
        }
        case kGfxCmd_SetSurfaceFlags:
        {
            const R::SurfaceFlags f = ReadCommandValue<R::SurfaceFlags>(stream);
            dev.SetSurfaceFlags(RealSurfaceHandle(f.surface), f.flags, f.mask);
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_RegisterNativeTexture:
        {
            const R::NativeTexture t = ReadCommandValue<R::NativeTexture>(stream);
            dev.RegisterNativeTexture(t.texture, t.nativeTex, (TextureDimension)t.dim);
            break;
        }
        case kGfxCmd_UnregisterNativeTexture: dev.UnregisterNativeTexture(ReadCommandValue<TextureID>(stream)); break;
        case kGfxCmd_UploadTexture2D:
        {
            const R::UploadTexture2D u = ReadCommandValue<R::UploadTexture2D>(stream);
            // The lowest bit of the upload flags says that the record is followed by an address
            // and not by the pixels themselves. A negative size counts as zero bytes.
            const void* data = ReadBufferData(stream, (size_t)(u.dataSize > 0 ? u.dataSize : 0), (u.uploadFlags & 1) != 0);
            dev.UploadTexture2D(u.texture, (TextureDimension)u.dim, static_cast<const uint8_t*>(data), u.dataSize, u.width, u.height,
                                u.format, u.mipCount, u.uploadFlags, u.colorSpace);
            stream.ReadReleaseData();
            // Comes after the upload, since data may point into the scratch storage this call
            // frees.
            ReadBufferDataComplete();
            break;
        }
        case kGfxCmd_UploadTextureSubData2D:
        {
            const R::UploadTextureSubData2D u = ReadCommandValue<R::UploadTextureSubData2D>(stream);
            // A partial upload always carries its bytes with it, so the caller may reuse its
            // memory as soon as the call returns.
            const void* data = ReadBufferData(stream, (size_t)(u.dataSize > 0 ? u.dataSize : 0), false);
            dev.UploadTextureSubData2D(u.texture, static_cast<const uint8_t*>(data), u.dataSize, u.mipLevel, u.x, u.y, u.width, u.height,
                                       u.format, u.colorSpace);
            stream.ReadReleaseData();
            ReadBufferDataComplete();
            break;
        }
        case kGfxCmd_UploadTextureCube:
        {
            const R::UploadTextureCube u = ReadCommandValue<R::UploadTextureCube>(stream);
            const void* data = ReadBufferData(stream, (size_t)(u.dataSize > 0 ? u.dataSize : 0), (u.uploadFlags & 1) != 0);
            dev.UploadTextureCube(u.texture, static_cast<const uint8_t*>(data), u.dataSize, u.faceDataSize, u.size, u.format, u.mipCount,
                                  u.uploadFlags, u.colorSpace);
            stream.ReadReleaseData();
            ReadBufferDataComplete();
            break;
        }
        case kGfxCmd_UploadTexture3D:
        {
            const R::UploadTexture3D u = ReadCommandValue<R::UploadTexture3D>(stream);
            const void* data = ReadBufferData(stream, (size_t)(u.dataSize > 0 ? u.dataSize : 0), (u.uploadFlags & 1) != 0);
            dev.UploadTexture3D(u.texture, static_cast<const uint8_t*>(data), u.dataSize, u.width, u.height, u.depth, u.format,
                                u.mipCount, u.uploadFlags);
            stream.ReadReleaseData();
            ReadBufferDataComplete();
            break;
        }
        case kGfxCmd_UploadTexture2DArray:
        {
            const R::UploadTexture2DArray u = ReadCommandValue<R::UploadTexture2DArray>(stream);
            // The slice size is widened before the multiplication. 1024 slices of 4194304 bytes
            // make 4294967296, one more than 32 bits can hold, which a 64-bit size_t still
            // represents.
            const size_t bytes = (size_t)u.sliceSize * (size_t)(u.sliceCount > 0 ? u.sliceCount : 0);
            const void* data = ReadBufferData(stream, bytes, (u.uploadFlags & 1) != 0);
            dev.UploadTexture2DArray(u.texture, static_cast<const uint8_t*>(data), u.sliceSize, u.width, u.height, u.sliceCount,
                                     u.format, u.mipCount, u.uploadFlags, u.colorSpace);
            stream.ReadReleaseData();
            ReadBufferDataComplete();
            break;
        }
        case kGfxCmd_DeleteTexture:
        {
            const TextureID texture = ReadCommandValue<TextureID>(stream);
            if (!ReplayingListAgain())
                dev.DeleteTexture(texture);
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_CreateSparseTexture:
        {
            // The result pointer leads into memory of the waiting client, so the result is written
            // first and Signal follows.
            const R::CreateSparseTexture c = ReadCommandValue<R::CreateSparseTexture>(stream);
            *static_cast<GfxDevice::SparseTextureInfo*>(c.result) =
                dev.CreateSparseTexture(c.texture, c.width, c.height, c.format, c.mipCount, c.colorSpace);
            stream.ReadReleaseData();
            Signal();
            break;
        }
        case kGfxCmd_UploadSparseTextureTile:
        {
            const R::UploadSparseTile t = ReadCommandValue<R::UploadSparseTile>(stream);
            // An empty tile takes no block from the stream, and the device then gets null together
            // with size 0.
            const void* data = t.dataSize > 0 ? ReadBufferData(stream, (size_t)t.dataSize, false) : nullptr;
            dev.UploadSparseTextureTile(t.texture, t.tileX, t.tileY, t.mip, static_cast<const uint8_t*>(data), data ? t.dataSize : 0,
                                        t.rowPitch);
            stream.ReadReleaseData();
            ReadBufferDataComplete();
            break;
        }
        case kGfxCmd_CopyTexture:
        {
            const R::TexturePair t = ReadCommandValue<R::TexturePair>(stream);
            dev.CopyTexture(t.src, t.dst);
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_CopyTextureSlice:
        {
            // The eight words are texture, element, mip and mip count, first for the source and
            // then for the target.
            int32_t a[8];
            stream.ReadData(a, sizeof(a));
            dev.CopyTexture(TextureID(a[0]), a[1], a[2], a[3], TextureID(a[4]), a[5], a[6], a[7]);
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_CopyTextureRegion:
        {
            // Fourteen words: eight for the source, whose region has x, y, width and height, and
            // six for the target, which has only x and y because the size is that of the source.
            int32_t a[14];
            stream.ReadData(a, sizeof(a));
            dev.CopyTexture(TextureID(a[0]), a[1], a[2], a[3], a[4], a[5], a[6], a[7], TextureID(a[8]), a[9], a[10], a[11], a[12], a[13]);
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_BeginFrame: dev.BeginFrame(); break;
        case kGfxCmd_EndFrame: dev.EndFrame(); break;
        case kGfxCmd_PresentFrame:
        {
            // The channel set follows the record only when hasChannels is set; reading it
            // otherwise would take the next command's bytes.
            const R::PresentFrame p = ReadCommandValue<R::PresentFrame>(stream);
            if (p.hasChannels)
            {
                const ChannelAssigns channels = ReadCommandValue<ChannelAssigns>(stream);
                dev.PresentFrame(&channels);
            }
            else
                dev.PresentFrame();
            // The event is given only when the client asked for it in this record, so signals do
            // not pile up from presents nobody waits for.
            if (p.signalWhenPresented)
                SignalEvent(kEventPresent);
            std::atomic_thread_fence(std::memory_order_seq_cst);
            // Stored after the device has presented, so whoever reads the number can take that
            // frame as handed over.
            m_LastPresentedFrame.store(p.presentNumber);
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_HandleInvalidState:
        {
            // Points to a bool of the waiting client. It is filled before the signal, after which
            // the client may leave the scope it lives in.
            bool* result = ReadCommandPointer<bool>(stream);
            *result = dev.HandleInvalidState();
            Signal();
            break;
        }
        case kGfxCmd_Flush:
            dev.Flush();
            stream.ReadReleaseData();
            break;
        case kGfxCmd_FinishRendering:
            dev.FinishRendering();
            // Given only when the device has finished, so the client's wait covers everything
            // written before this command.
            Signal();
            break;
        case kGfxCmd_InsertCPUFence:
        {
            // Released before the counter moves, so a thread that wakes on the fence already finds
            // the ring space free.
            stream.ReadReleaseData();
            uint32_t next = m_CPUFence.load() + 1;
            // Zero is left out when the counter wraps: 0xFFFFFFFF is followed by 1. The client has
            // to count in the same way.
            if (next == 0)
                next = 1;
            m_CPUFence.store(next);
            SignalEvent(kEventCPUFence);
            break;
        }
        case kGfxCmd_ImmediateVertex:
        case kGfxCmd_ImmediateNormal:
        case kGfxCmd_ImmediateTexCoordAll:
        {
            // The three commands share one record of three floats, and the id picks the call.
            const R::Vector3 v = ReadCommandValue<R::Vector3>(stream);
            if (id == kGfxCmd_ImmediateVertex)
                dev.ImmediateVertex(v.x, v.y, v.z);
            else if (id == kGfxCmd_ImmediateNormal)
                dev.ImmediateNormal(v.x, v.y, v.z);
            else
                dev.ImmediateTexCoordAll(v.x, v.y, v.z);
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_ImmediateColor:
        {
            const ColorRGBAf c = ReadCommandValue<ColorRGBAf>(stream);
            dev.ImmediateColor(c.r, c.g, c.b, c.a);
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_ImmediateTexCoord:
        {
            const R::TexCoord t = ReadCommandValue<R::TexCoord>(stream);
            dev.ImmediateTexCoord(t.unit, t.x, t.y, t.z);
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_ImmediateBegin:
        {
            const R::ImmediateBegin b = ReadCommandValue<R::ImmediateBegin>(stream);
            // As with the present command, the channels are in the stream only when the record
            // says so, and null tells the device that there are none.
            if (b.hasChannels)
            {
                const ChannelAssigns channels = ReadCommandValue<ChannelAssigns>(stream);
                dev.ImmediateBegin((GfxPrimitiveType)b.type, &channels);
            }
            else
                dev.ImmediateBegin((GfxPrimitiveType)b.type, nullptr);
            break;
        }
        case kGfxCmd_ImmediateEnd:
            dev.ImmediateEnd();
            stream.ReadReleaseData();
            break;
        case kGfxCmd_CaptureScreenshot:
        {
            // The pixels go straight into the client's buffer and the success flag into c.result;
            // both are complete before the signal.
            const R::CaptureScreenshot c = ReadCommandValue<R::CaptureScreenshot>(stream);
            *c.result = dev.CaptureScreenshot(c.x, c.y, c.width, c.height, c.rgba);
            stream.ReadReleaseData();
            Signal();
            break;
        }
        case kGfxCmd_ReadbackImage:
        {
            // The image is the client's own object and is written from this thread, which is sound
            // only because the client waits for the signal.
            const R::ReadbackImage r = ReadCommandValue<R::ReadbackImage>(stream);
            *r.result = dev.ReadbackImage(*r.image, r.x, r.y, r.width, r.height, r.destX, r.destY);
            Signal();
            break;
        }
        case kGfxCmd_GrabIntoRenderTexture:
        {
            const R::GrabIntoRenderTexture g = ReadCommandValue<R::GrabIntoRenderTexture>(stream);
            dev.GrabIntoRenderTexture(RealSurfaceHandle(g.color), RealSurfaceHandle(g.depth), g.x, g.y, g.width, g.height);
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_SetActiveContext:
        {
            void* context = ReadCommandPointer<void>(stream);
            // These are client surfaces, and both are read before the device call so that all
            // three operands are taken in order.
            ClientDeviceRenderSurface* color = ReadCommandPointer<ClientDeviceRenderSurface>(stream);
            ClientDeviceRenderSurface* depth = ReadCommandPointer<ClientDeviceRenderSurface>(stream);
            dev.SetActiveContext(context);
            // The client waits for the signal below, so its surfaces are the worker's to write.
            AttachRealBackBufferSurface(color, dev.GetBackBufferColorSurface().object);
            AttachRealBackBufferSurface(depth, dev.GetBackBufferDepthSurface().object);
            Signal();
            break;
        }
        case kGfxCmd_ResetFrameStats: dev.ResetFrameStats(); break;
        case kGfxCmd_BeginFrameStats:
            dev.BeginFrameStats();
            // Starts the sleep count at zero for this frame, so the subtraction at the end of the
            // frame covers this frame only.
            m_MainStream->ResetReaderWaitTime();
            break;
        case kGfxCmd_EndFrameStats:
            // The render frame leaves out the time this thread slept waiting for commands.
            dev.GetFrameStats().EndRenderFrameStats();
            dev.GetFrameStats().SubtractRenderFrameTime(m_MainStream->GetReaderWaitTime());
            break;
        case kGfxCmd_SaveDrawStats: dev.SaveDrawStats(); break;
        case kGfxCmd_RestoreDrawStats: dev.RestoreDrawStats(); break;
        case kGfxCmd_SynchronizeStats:
        {
            // GetLastFrameStats takes the same lock, so a reader sees the figures before or after
            // this copy but not halfway. The texture usage is added up first, or the snapshot
            // would miss it.
            Mutex::AutoLock lock(m_StatsMutex);
            dev.GetFrameStats().AccumulateUsedTextureUsage();
            m_StatsSnapshot.CopyAllDrawStats(dev.GetFrameStats());
            break;
        }
        case kGfxCmd_SetGlobalDepthBias:
        {
            // Two operands are read in separate statements on purpose. C++ does not fix the order
            // in which the arguments of a call are evaluated, so two reads inside one call could
            // come out swapped. Cases below that read one operand inside the call have taken all
            // others before it.
            const float bias = ReadCommandValue<float>(stream);
            const float slope = ReadCommandValue<float>(stream);
            dev.SetGlobalDepthBias(bias, slope);
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_SetWireframe: dev.SetWireframe(ReadBoolWord(stream)); break;
        case kGfxCmd_QuitRenderThread:
            // The loop ends after this command. The signal comes before the thread has really
            // left, so the destructor still waits for its exit.
            m_Quit = true;
            Signal();
            break;
        case kGfxCmd_CreateIndexBuffer:
        case kGfxCmd_CreateVertexBuffer:
        {
            // The wrapper was given to the caller when the command was written; from here on
            // RealBufferOf can find the real buffer in it.
            ThreadedBuffer* b = ReadCommandPointer<ThreadedBuffer>(stream);
            b->realBuffer = id == kGfxCmd_CreateIndexBuffer ? dev.CreateIndexBuffer() : dev.CreateVertexBuffer();
            break;
        }
        case kGfxCmd_ReleaseSharedMeshData:
        {
            // The address is taken from the stream in every replay, but the object is released
            // only in the first.
            ThreadSharedObject* data = ReadCommandPointer<ThreadSharedObject>(stream);
            if (!ReplayingListAgain())
                dev.ReleaseSharedMeshData(data);
            break;
        }
        case kGfxCmd_ReleaseSharedTextureData:
        {
            ThreadSharedObject* data = ReadCommandPointer<ThreadSharedObject>(stream);
            if (!ReplayingListAgain())
                dev.ReleaseSharedTextureData(data);
            break;
        }
        case kGfxCmd_DeleteBuffer:
        {
            ThreadedBuffer* b = ReadCommandPointer<ThreadedBuffer>(stream);
            // Leaves before b is touched, since the first replay has deleted the wrapper.
            if (ReplayingListAgain())
                break;
            if (b->realBuffer)
                dev.DeleteBuffer(b->realBuffer);
            // Last use of the wrapper: the commands written before this one have run and no longer
            // need it.
            OSTRA_DELETE(b, kMemGfxThread);
            break;
        }
        case kGfxCmd_UpdateBuffer:
        {
            const R::UpdateBuffer u = ReadCommandValue<R::UpdateBuffer>(stream);
            // The lowest flag bit again means that an address follows instead of the bytes.
            // Without data the device gets null, with the size still given.
            const void* data = u.hasData ? ReadBufferData(stream, u.size, (u.flags & 1) != 0) : nullptr;
            dev.UpdateBuffer(RealBufferOf(u.buffer), u.mode, u.label, u.size, data, u.flags);
            break;
        }
        case kGfxCmd_EndBufferWrite:
        {
            const R::EndBufferWrite e = ReadCommandValue<R::EndBufferWrite>(stream);
            // Taken before the checks below, so a refused write still leaves the stream at the
            // next command.
            const void* data = ReadBufferData(stream, e.size, false);
            GfxBuffer* real = RealBufferOf(e.buffer);
            const size_t bufferSize = real ? real->GetBufferSize() : 0;
            // The sum is tested as well as each part. In a buffer of 256 bytes, offset 192 with
            // size 64 ends at 256 and passes; offset 224 with size 64 ends at 288 and is refused.
            // The sum is made in size_t, so it does not wrap at 32 bits where size_t is 64 bits
            // wide.
            if (real == nullptr || e.size > bufferSize || e.offset > bufferSize || (size_t)e.offset + e.size > bufferSize)
            {
                DebugStringToFile("Illegal offset/size in BeginBufferWrite()", 0, __FILE__, __LINE__, kLogModeError);
                break;
            }
            void* target = dev.BeginBufferWrite(real, e.offset, e.size);
            // If the device gives no memory the bytes are dropped, and the write is not ended
            // because it never began.
            if (target)
            {
                if (data && e.size)
                    memcpy(target, data, e.size);
                dev.EndBufferWrite(real, e.size);
            }
            break;
        }
        case kGfxCmd_DrawBuffers:
        {
            const R::DrawBuffers d = ReadCommandValue<R::DrawBuffers>(stream);
            VertexStreamSource streams[8];
            // The device gets at most eight streams, but the read below passes over as many as
            // were written. With ten in the record, ten are consumed and eight are used.
            const int streamCount = d.streamCount < 0 ? 0 : (d.streamCount > 8 ? 8 : d.streamCount);
            const VertexStreamSource* written =
                static_cast<const VertexStreamSource*>(stream.GetReadDataPointer(sizeof(VertexStreamSource) * (size_t)(d.streamCount > 0 ? d.streamCount : 0)));
            // A copy, because the next loop swaps in the real buffers; doing that in the stream
            // would change a list that may be replayed.
            if (written)
                memcpy(streams, written, sizeof(VertexStreamSource) * (size_t)streamCount);
            for (int i = 0; i < streamCount; ++i)
                streams[i].buffer = RealBufferOf(streams[i].buffer);
            // The ranges lie directly behind the streams and need no translation, so the device
            // reads them in place. The release waits until after the draw.
            const DrawBuffersRange* ranges =
                static_cast<const DrawBuffersRange*>(stream.GetReadDataPointer(sizeof(DrawBuffersRange) * (size_t)(d.rangeCount > 0 ? d.rangeCount : 0)));
            dev.DrawBuffers(RealBufferOf(d.indexBuffer), streams, streamCount, ranges, d.rangeCount, GetRealDecl(&dev, d.declaration),
                            d.channels);
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_DynamicVBOReleaseChunk:
        {
            const DynamicVBOReleaseRecord r = ReadCommandValue<DynamicVBOReleaseRecord>(stream);
            // A local copy that GetChunk fills with the memory to write to. The client's own ids
            // in the record stay as they were.
            DynamicVBOChunkHandle handle = r.handle;
            // The real buffer is first used here, so it lives on this thread and keeps the client's ids.
            const bool open = dev.IsValidState() &&
                              dev.GetDynamicVBO().GetChunk(r.stride, r.vertexCount, r.indexCount, (GfxPrimitiveType)r.primitive, &handle);
            // Widened before multiplying: 100 vertices with a stride of 32 give 3200 bytes. The
            // indices below are two bytes each, so 300 of them take 600.
            const size_t vertexBytes = (size_t)r.vertexCount * r.stride;
            // The bytes are read from the stream even when no chunk could be opened, with a null
            // target, because the next command lies behind them.
            stream.ReadStreamingData(open ? handle.vbPtr : nullptr, vertexBytes, 4, 4096);
            if (r.indexCount != 0)
                stream.ReadStreamingData(open ? handle.ibPtr : nullptr, (size_t)r.indexCount * 2, 4, 4096);
            // Only a chunk that was opened is given back, with the counts the client really used.
            if (open)
                dev.GetDynamicVBO().ReleaseChunk(handle, r.vertexCount, r.indexCount);
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_DynamicVBODrawChunk:
        {
            const DynamicVBODrawRecord r = ReadCommandValue<DynamicVBODrawRecord>(stream);
            const DynamicVBO::DrawParams* params = nullptr;
            // Taken before the test of the device's state, so the stream moves past the parameters
            // even when nothing is drawn.
            if (r.count > 0)
                params = static_cast<const DynamicVBO::DrawParams*>(stream.GetReadDataPointer(sizeof(DynamicVBO::DrawParams) * (size_t)r.count));
            if (dev.IsValidState())
                dev.GetDynamicVBO().DrawChunk(r.handle, r.channels, r.channelMask, GetRealDecl(&dev, r.declaration), params,
                                              params ? r.count : 0);
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_SwapDynamicVBOBuffers:
            dev.SwapDynamicVBOBuffers(ReadCommandValue<uint32_t>(stream));
            stream.ReadReleaseData();
            break;
        case kGfxCmd_CallDisplayList: CallDisplayList(stream); break;
        case kGfxCmd_EndDisplayList: EndDisplayList(); break;
        case kGfxCmd_AllocRenderSurface:
        {
            // The first command of a surface's life: it fills the slot that creating, drawing and
            // destroying look into later.
            ClientDeviceRenderSurface* rs = ReadCommandPointer<ClientDeviceRenderSurface>(stream);
            const bool color = ReadBoolFirstByte(stream);
            rs->realSurface = dev.AllocRenderSurface(color);
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_CopyRenderSurfaceDesc:
        {
            RenderSurfaceBase* dst = ReadCommandPointer<RenderSurfaceBase>(stream);
            RenderSurfaceBase* src = ReadCommandPointer<RenderSurfaceBase>(stream);
            // Copied only when both sides have a real surface; the two addresses are consumed in
            // either case.
            if (RealSurfaceOf(dst) && RealSurfaceOf(src))
                dev.CopyRenderSurfaceDesc(RealSurfaceOf(dst), RealSurfaceOf(src));
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_DeallocRenderSurface:
        {
            // The real surface goes first, because its address is kept inside the client's
            // surface, whose memory is freed right after.
            RenderSurfaceBase* rs = ReadCommandPointer<RenderSurfaceBase>(stream);
            if (RealSurfaceOf(rs))
                dev.DeallocRenderSurface(RealSurfaceOf(rs));
            OSTRA_FREE(kMemGfxThread, rs);
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_ReleaseThreadOwnership:
            // Command and action look reversed because the command is named from the client's
            // side: the client releases the device, so the render thread acquires it. The signal
            // tells the client that the handover is done.
            dev.AcquireThreadOwnership();
            SetRealGfxDeviceThreadOwnership();
            m_OwnsDevice = true;
            Signal();
            break;
        case kGfxCmd_AcquireThreadOwnership:
            // The flag falls before the device is given up, so from then on the program queue is
            // not served from this thread. The client touches the device only after the signal.
            m_OwnsDevice = false;
            dev.ReleaseThreadOwnership();
            Signal();
            break;
        case kGfxCmd_InsertCustomMarker: dev.InsertCustomMarker(ReadCommandValue<int32_t>(stream)); break;
        case kGfxCmd_InsertCustomMarkerCallback:
        {
            typedef void (*MarkerCallback)(int);
            MarkerCallback callback = ReadCommandValue<MarkerCallback>(stream);
            const int data = ReadCommandValue<int32_t>(stream);
            dev.InsertCustomMarkerCallback(callback, data);
            break;
        }
        case kGfxCmd_SetComputeBufferData:
        {
            const ComputeBufferID b = ReadCommandValue<ComputeBufferID>(stream);
            const uint32_t size = ReadCommandValue<uint32_t>(stream);
            // The data always goes through m_Scratch, whatever its size, so the device gets it in
            // one piece. The storage is kept for the next command that needs it.
            m_Scratch.resize_uninitialized(size);
            stream.ReadStreamingData(m_Scratch.data(), size, 4, 4096);
            dev.SetComputeBufferData(b, m_Scratch.data(), size);
            break;
        }
        case kGfxCmd_GetComputeBufferData:
        {
            const ComputeBufferID b = ReadCommandValue<ComputeBufferID>(stream);
            const uint32_t size = ReadCommandValue<uint32_t>(stream);
            // Memory of the waiting client, which the device fills directly; no copy passes
            // through the stream.
            void* dest = ReadCommandPointer<void>(stream);
            dev.GetComputeBufferData(b, dest, size);
            stream.ReadReleaseData();
            Signal();
            break;
        }
        case kGfxCmd_CreateComputeProgram:
        {
            ClientComputeCell* cell = ReadCommandPointer<ClientComputeCell>(stream);
            const uint32_t size = ReadCommandValue<uint32_t>(stream);
            m_Scratch.resize_uninitialized(size);
            stream.ReadStreamingData(m_Scratch.data(), size, 4, 4096);
            // The cell is what the client's handle points to. Until this line has run it has no
            // real program, and only later commands in the stream can count on one.
            cell->real = dev.CreateComputeProgram(m_Scratch.data(), size).object;
            break;
        }
        case kGfxCmd_DestroyComputeProgram:
        {
            ClientComputeCell* cell = ReadCommandPointer<ClientComputeCell>(stream);
            // On a second replay the cell has been deleted, so it must not be looked into.
            if (cell && !ReplayingListAgain())
            {
                ComputeProgramHandle real(cell->real);
                // Creation may have failed and left no real program; then only the cell is
                // deleted.
                if (real.IsValid())
                    dev.DestroyComputeProgram(real);
                OSTRA_DELETE(cell, kMemGfxThread);
            }
            break;
        }
        case kGfxCmd_ResolveComputeProgramResources:
        {
            ClientComputeCell* cell = ReadCommandPointer<ClientComputeCell>(stream);
            ComputeShaderKernel* kernel = ReadCommandPointer<ComputeShaderKernel>(stream);
            std::vector<ComputeShaderCB>* constantBuffers = ReadCommandPointer<std::vector<ComputeShaderCB> >(stream);
            std::vector<ComputeShaderParam>* uniforms = ReadCommandPointer<std::vector<ComputeShaderParam> >(stream);
            // Only the low byte counts, so a word of 0x00000100 means false here, unlike in
            // ReadBoolWord.
            const bool preserve = (ReadCommandValue<uint32_t>(stream) & 0xFF) != 0;
            // With one of the addresses missing the device is not called, but the signal below
            // still comes, or the client would wait for good. The vectors belong to the client and
            // are filled from this thread.
            if (kernel && constantBuffers && uniforms)
                dev.ResolveComputeProgramResources(ComputeProgramHandle(cell ? cell->real : nullptr), *kernel, *constantBuffers, *uniforms,
                                                   preserve);
            Signal();
            break;
        }
        case kGfxCmd_SetComputeUniform:
        {
            ClientComputeCell* cell = ReadCommandPointer<ClientComputeCell>(stream);
            const ComputeShaderParam param = ReadCommandValue<ComputeShaderParam>(stream);
            const uint32_t size = ReadCommandValue<uint32_t>(stream);
            m_Scratch.resize_uninitialized(size);
            stream.ReadStreamingData(m_Scratch.data(), size, 4, 4096);
            // A missing cell turns into an empty handle here, as in the other compute commands.
            dev.SetComputeUniform(ComputeProgramHandle(cell ? cell->real : nullptr), param, size, m_Scratch.data());
            break;
        }
        case kGfxCmd_CreateComputeConstantBuffers:
        case kGfxCmd_DestroyComputeConstantBuffers:
        {
            // Creating and destroying have the same operands, a count and that many cells, so both
            // read them here before they part.
            const uint32_t count = ReadCommandValue<uint32_t>(stream);
            dynamic_array<ClientComputeCell*> cells(kMemGfxThread);
            for (uint32_t i = 0; i < count; ++i)
                cells.push_back(ReadCommandPointer<ClientComputeCell>(stream));
            dynamic_array<ConstantBufferHandle> handles(kMemGfxThread);
            // Starts with empty handles, so an entry whose cell is null keeps an empty one when
            // the handles go to the device.
            handles.resize_initialized(count, ConstantBufferHandle());
            if (id == kGfxCmd_CreateComputeConstantBuffers)
            {
                dynamic_array<uint32_t> sizes(kMemGfxThread);
                // The size of each buffer travels in its cell and not in the stream. A null cell
                // asks for size 0, which keeps the arrays the same length.
                for (ClientComputeCell* c : cells)
                    sizes.push_back(c ? c->size : 0);
                dev.CreateComputeConstantBuffers(count, sizes.data(), handles.data());
                for (uint32_t i = 0; i < count; ++i)
                    if (cells[i])
                        cells[i]->real = handles[i].object;
            }
            else if (!ReplayingListAgain())
            {
                // The real buffer is taken out of each cell before the cell is deleted; the device
                // destroys all of them together afterwards.
                for (uint32_t i = 0; i < count; ++i)
                {
                    if (cells[i] == nullptr)
                        continue;
                    handles[i] = ConstantBufferHandle(cells[i]->real);
                    OSTRA_DELETE(cells[i], kMemGfxThread);
                }
                dev.DestroyComputeConstantBuffers(count, handles.data());
            }
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_UpdateComputeConstantBuffers:
        {
            const uint32_t count = ReadCommandValue<uint32_t>(stream);
            const uint32_t dirtyMask = ReadCommandValue<uint32_t>(stream);
            dynamic_array<ConstantBufferHandle> handles(kMemGfxThread);
            dynamic_array<uint32_t> sizes(kMemGfxThread), offsets(kMemGfxThread);
            dynamic_array<int> bindPoints(kMemGfxThread);
            // Each entry holds cell, bind point, size and offset in this order. They are split
            // into four arrays in which the same index means the same buffer.
            for (uint32_t i = 0; i < count; ++i)
            {
                ClientComputeCell* cell = ReadCommandPointer<ClientComputeCell>(stream);
                handles.push_back(ConstantBufferHandle(cell ? cell->real : nullptr));
                bindPoints.push_back((int)ReadCommandValue<uint32_t>(stream));
                sizes.push_back(ReadCommandValue<uint32_t>(stream));
                offsets.push_back((uint32_t)ReadCommandValue<int32_t>(stream));
            }
            const uint32_t dataSize = ReadCommandValue<uint32_t>(stream);
            // One block holds the contents of all the buffers, and the offsets say where each
            // begins. It comes last in the command, after its own size.
            m_Scratch.resize_uninitialized(dataSize);
            stream.ReadStreamingData(m_Scratch.data(), dataSize, 4, 4096);
            dev.UpdateComputeConstantBuffers(count, handles.data(), dirtyMask, m_Scratch.data(), sizes.data(), offsets.data(),
                                             bindPoints.data());
            stream.ReadReleaseData();
            break;
        }
        case kGfxCmd_SetComputeProgram:
        {
            ClientComputeCell* cell = ReadCommandPointer<ClientComputeCell>(stream);
            dev.SetComputeProgram(ComputeProgramHandle(cell ? cell->real : nullptr));
            break;
        }
        case kGfxCmd_DispatchComputeProgram:
        {
            ClientComputeCell* cell = ReadCommandPointer<ClientComputeCell>(stream);
            // Read one statement at a time, as three reads inside the call could swap the axes.
            const uint32_t x = ReadCommandValue<uint32_t>(stream);
            const uint32_t y = ReadCommandValue<uint32_t>(stream);
            const uint32_t z = ReadCommandValue<uint32_t>(stream);
            dev.DispatchComputeProgram(ComputeProgramHandle(cell ? cell->real : nullptr), x, y, z);
            break;
        }
        case kGfxCmd_DispatchComputeProgramIndirect:
        {
            ClientComputeCell* cell = ReadCommandPointer<ClientComputeCell>(stream);
            // The group counts lie in a buffer on the device, so the stream carries only its id
            // and the offset into it.
            const ComputeBufferID args = ReadCommandValue<ComputeBufferID>(stream);
            const uint32_t offset = ReadCommandValue<uint32_t>(stream);
            dev.DispatchComputeProgram(ComputeProgramHandle(cell ? cell->real : nullptr), args, offset);
            break;
        }
        case kGfxCmd_SetComputeBufferCounterValue:
        {
            const ComputeBufferID b = ReadCommandValue<ComputeBufferID>(stream);
            dev.SetComputeBufferCounterValue(b, ReadCommandValue<uint32_t>(stream));
            break;
        }
        case kGfxCmd_CopyComputeBufferCount:
        {
            // Source before target, as the client wrote them; the offset is the only read left for
            // the call itself.
            const ComputeBufferID src = ReadCommandValue<ComputeBufferID>(stream);
            const ComputeBufferID dst = ReadCommandValue<ComputeBufferID>(stream);
            dev.CopyComputeBufferCount(src, dst, ReadCommandValue<uint32_t>(stream));
            break;
        }
        case kGfxCmd_SetRandomWriteTargetTexture:
        {
            const int index = ReadCommandValue<int32_t>(stream);
            dev.SetRandomWriteTargetTexture(index, ReadCommandValue<TextureID>(stream));
            break;
        }
        case kGfxCmd_SetRandomWriteTargetBuffer:
        {
            const int index = ReadCommandValue<int32_t>(stream);
            dev.SetRandomWriteTargetBuffer(index, ReadCommandValue<ComputeBufferID>(stream));
            break;
        }
        case kGfxCmd_ClearRandomWriteTargets: dev.ClearRandomWriteTargets(); break;
        case kGfxCmd_CreateComputeBuffer:
        {
            const ComputeBufferID b = ReadCommandValue<ComputeBufferID>(stream);
            const uint32_t count = ReadCommandValue<uint32_t>(stream);
            const uint32_t stride = ReadCommandValue<uint32_t>(stream);
            dev.CreateComputeBuffer(b, count, stride, ReadCommandValue<uint32_t>(stream));
            break;
        }
        case kGfxCmd_DestroyComputeBuffer:
        {
            // The id is always consumed, while the buffer is destroyed in the first replay only.
            const ComputeBufferID buffer = ReadCommandValue<ComputeBufferID>(stream);
            if (!ReplayingListAgain())
                dev.DestroyComputeBuffer(buffer);
            break;
        }
        case kGfxCmd_DrawNullGeometry:
        {
            // Topology and vertex count are taken first, so the instance count is the one read
            // whose place in the call does not matter.
            const int32_t topology = ReadCommandValue<int32_t>(stream);
            const int32_t vertices = ReadCommandValue<int32_t>(stream);
            dev.DrawNullGeometry((GfxPrimitiveType)topology, vertices, ReadCommandValue<int32_t>(stream));
            break;
        }
        case kGfxCmd_DrawNullGeometryIndirect:
        {
            const int32_t topology = ReadCommandValue<int32_t>(stream);
            const ComputeBufferID b = ReadCommandValue<ComputeBufferID>(stream);
            dev.DrawNullGeometryIndirect((GfxPrimitiveType)topology, b, ReadCommandValue<uint32_t>(stream));
            break;
        }
        case kGfxCmd_DestroyGpuProgram:
        {
            // Programs have no wrapper, so the address goes to the device as it is, and only once
            // for a list that is replayed.
            const GpuProgram* program = ReadCommandPointer<const GpuProgram>(stream);
            if (!ReplayingListAgain())
                dev.DestroyGpuProgram(program);
            break;
        }
        case kGfxCmd_SetStereoTarget: dev.SetStereoTarget(ReadCommandValue<int32_t>(stream)); break;
        case kGfxCmd_SetSinglePassStereo: dev.SetSinglePassStereo(ReadCommandValue<int32_t>(stream)); break;
        case kGfxCmd_SendVRDeviceEvent:
        {
            const R::VRDeviceEvent e = ReadCommandValue<R::VRDeviceEvent>(stream);
            dev.SendVRDeviceEvent(e.event, e.data);
            break;
        }
        case kGfxCmd_SwitchCommandQueue:
        {
            // Reading goes on in the other stream with the next command. Nothing leads back by
            // itself; the other stream has to end with a command that does, such as the one that
            // releases a client device. A null address leaves the current stream in place.
            ThreadedStreamBuffer* other = ReadCommandPointer<ThreadedStreamBuffer>(stream);
            if (other)
                m_CurrentStream = other;
            break;
        }
        case kGfxCmd_ReleaseClientDevice:
            ::ReleaseClientDevice(ReadCommandPointer<GfxDevice>(stream));
            // The released client may own the stream this command came from, so reading returns to
            // the main stream and the old one is not read again.
            m_CurrentStream = m_MainStream;
            break;
        // Serves the queue at a fixed point in the stream, so commands behind this one can count
        // on the programs requested before it.
        case kGfxCmd_CreateQueuedGpuPrograms: m_ProgramQueue.DequeueAll(dev); break;
        case kGfxCmd_SetTextureName:
        {
            const R::NamedTexture n = ReadCommandValue<R::NamedTexture>(stream);
            // The name is used where it lies in the stream. Its length stands in the record, and
            // the pointer is good only for the duration of this call.
            dev.SetTextureName(n.texture, static_cast<const char*>(stream.GetReadDataPointer(n.length)));
            break;
        }
        case kGfxCmd_SetRenderSurfaceName:
        case kGfxCmd_SetBufferName:
        case kGfxCmd_SetGpuProgramName:
        {
            // Three commands share this record, and the id says what the untyped object is.
            // Surfaces and buffers are translated to their real counterparts, while a program is
            // passed as it is.
            const R::NamedObject n = ReadCommandValue<R::NamedObject>(stream);
            const char* name = static_cast<const char*>(stream.GetReadDataPointer(n.length));
            if (id == kGfxCmd_SetRenderSurfaceName)
                dev.SetRenderSurfaceName(RealSurfaceOf(static_cast<RenderSurfaceBase*>(n.object)), name);
            else if (id == kGfxCmd_SetBufferName)
                dev.SetBufferName(RealBufferOf(static_cast<GfxBuffer*>(n.object)), name);
            else
                dev.SetGpuProgramName(static_cast<GpuProgram*>(n.object), name);
            break;
        }
        case kGfxCmd_AsyncResourceUpload:
        {
            // The two numbers are read first and in this order, ahead of the texture id in the
            // call.
            const int32_t slice = ReadCommandValue<int32_t>(stream);
            const int32_t size = ReadCommandValue<int32_t>(stream);
            dev.AsyncResourceUpload(slice, size, ReadCommandValue<TextureID>(stream));
            break;
        }
        case kGfxCmd_SyncAsyncResourceUpload:
        {
            const TextureID texture = ReadCommandValue<TextureID>(stream);
            // Lies between the texture and the buffer size in the stream, although the client's
            // method has the same order only by its parameters; keep the reads as they are when
            // changing either side.
            const AsyncFence fence = ReadCommandValue<AsyncFence>(stream);
            dev.SyncAsyncResourceUpload(texture, fence, ReadCommandValue<int32_t>(stream));
            break;
        }
        case kGfxCmd_UpdateComputeResources: RunUpdateComputeResources(dev, stream); break;
        default:
            // Identifiers of operations this device layer does not carry (yet) reach the fallback.
            RunCommandExt(m_LastCommand, (int)id, stream);
            break;
    }
    // Kept for the message of RunCommandExt, which names the command that ran before the unknown
    // one. It is set after the switch, so the fallback above still sees the previous id.
    m_LastCommand = (int)id;
}
