/*
 * Serves graphics calls on the caller's side of a render thread. A call is either encoded as a
 * command in a stream that the worker replays or passed straight to the real device, and
 * m_Serialize picks the path in many methods. Buffers, surfaces, states and compute handles given
 * to callers are client wrappers: the stream carries the wrapper, while a direct call unwraps it
 * first. Calls that need an answer submit and then block on the worker's signal. Thread ownership
 * switches the client to direct calls, and recording diverts it to a growable stream that becomes
 * a display list.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

#include "Runtime/GfxDevice/ComputeShaderRecords.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/VRDeviceInterface.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/SubPrograms.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/threaded/GfxCommandRecords.h"
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

namespace R = GfxCommandRecords;

// One cache is shared by the clients of the process. The constructor creates it or raises its
// refCount, the destructor lowers the count and deletes the cache when the last client goes, both
// under s_DeclCacheMutex. GetVertexDeclaration and CommitVertexDecls dereference it without a null
// check, so they need a living client.
ThreadedVertexDeclarationCache* gThreadedVertexDeclCache = nullptr;

namespace
{
// Guards both device lists below. A device moves from one list to the other under a single lock,
// so another thread cannot find it in both or in neither.
Mutex s_ReserveReleaseMutex;
// Devices handed out by ReserveClientDevice and not yet returned. ReleaseClientDevice searches
// this list, so a pointer that is not in it is ignored.
dynamic_array<GfxDevice*, 4> s_ReservedDevices;
// Returned devices, kept alive for reuse. ReserveClientDevice takes from the back before it
// creates a new one, and ReleaseThreadedDevices destroys what is left.
dynamic_array<GfxDevice*, 4> s_ReleasedDevices;
// Covers the creation, the reference count and the deletion of gThreadedVertexDeclCache, since
// clients may be constructed and destroyed on different threads.
Mutex s_DeclCacheMutex;

// The cast is unchecked. The surface must be one of the client's own wrappers, because a surface
// of the real device has no realSurface or usageState member behind its base part.
ClientDeviceRenderSurface* AsClientSurface(RenderSurfaceBase* rs)
{
    return static_cast<ClientDeviceRenderSurface*>(rs);
}

GPUSkinPoseBuffer* AsPoseHandle(ThreadedGPUSkinPoseBuffer* b)
{
    return b;
}

// A null handle stays null through the cast, so callers test the result rather than the argument.
ThreadedGPUSkinPoseBuffer* AsClientPose(GPUSkinPoseBuffer* b)
{
    return static_cast<ThreadedGPUSkinPoseBuffer*>(b);
}
} // namespace

// The declaration is allocated under kMemGfxThread, and DestroyVertexDeclaration has to free it
// under the same label.
VertexDeclaration* ThreadedVertexDeclarationCache::CreateVertexDeclaration(const VertexChannelsInfo& info)
{
    return OSTRA_NEW(ThreadedVertexDeclaration, kMemGfxThread)(info);
}

void ThreadedVertexDeclarationCache::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    OSTRA_DELETE(static_cast<ThreadedVertexDeclaration*>(declaration), kMemGfxThread);
}

// Translates a client declaration to the real device's one and caches the answer in the wrapper.
// The first use asks the device with the stored channels, and later uses return the cached
// pointer. The caller must be on a thread that may use realDevice at that moment. A null
// declaration gives null.
VertexDeclaration* GetRealDecl(GfxDevice* realDevice, VertexDeclaration* declaration)
{
    if (declaration == nullptr)
        return nullptr;
    ThreadedVertexDeclaration* decl = static_cast<ThreadedVertexDeclaration*>(declaration);
    // The acquire load pairs with the release store below: a thread that sees the pointer also
    // sees what was written before it was published.
    VertexDeclaration* real = decl->realDecl.load(std::memory_order_acquire);
    if (real == nullptr)
    {
        real = realDevice->GetVertexDeclaration(decl->channels);
        decl->realDecl.store(real, std::memory_order_release);
    }
    return real;
}

// ---- creation ---------------------------------------------------------------------------------

GfxDevice* CreateGfxDeviceClient(GfxDeviceRenderer renderer, GfxCreateDeviceFlags flags)
{
    return CreateGfxDeviceClientWithQueueSize(renderer, flags, (size_t)GfxDeviceClient::kCommandBufferSize);
}

// Has three outcomes. With kGfxCreateDirect the caller gets the real device itself. With
// kGfxCreateSecondary or kGfxCreateNoRealDevice it gets a client that has no real device.
// Otherwise it gets a client whose worker has started the real device, or nullptr when that device
// is absent or cannot be threaded.
GfxDevice* CreateGfxDeviceClientWithQueueSize(GfxDeviceRenderer renderer, GfxCreateDeviceFlags flags, size_t queueSize)
{
    if (flags & kGfxCreateDirect)
        return CreateRealGfxDevice(renderer, (flags & kGfxCreatePassedToRealDevice) != 0);
    // This decides whether the client encodes commands. It is separate from having a thread: with
    // kGfxCreateNoWorkerThread the client still writes a stream, but Startup is told not to run a
    // thread for it.
    const bool threaded = (flags & kGfxCreateThreaded) != 0;
    GfxDeviceClient* client =
        OSTRA_NEW_ALIGNED(GfxDeviceClient, kMemGfxDevice, 32)(threaded, flags, queueSize);
    // A client reserved for another thread has no worker of its own, hence no real device either.
    if (flags & (kGfxCreateNoRealDevice | kGfxCreateSecondary))
    {
        // Still needed with a null device: it sets the renderer, the buffered frame count and the
        // GPU index to their values for a client without a device. The constructor's initializer
        // list leaves the first two out.
        client->SetRealGfxDevice(nullptr);
        return client;
    }
    GfxDevice* real = client->GetWorker()
                          ? client->GetWorker()->Startup(renderer, threaded && !(flags & kGfxCreateNoWorkerThread),
                                                         (flags & kGfxCreatePassedToRealDevice) != 0)
                          : nullptr;
    if (real != nullptr && !real->IsThreadable())
    {
        // A device the render thread cannot drive serves directly.
        DebugStringToFile("GfxDevice: the real device cannot be threaded; using it directly", 0, __FILE__, __LINE__, kLogModeWarning);
        // Clearing the pointer sends this case through the same exit as a failed startup.
        real = nullptr;
    }
    if (real == nullptr)
    {
        // The global mode is switched to direct before nullptr is returned, so the caller can tell
        // from the mode that no threaded client exists. The client's destructor skips the quit
        // command here because m_RealDevice was not set.
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        OSTRA_DELETE(client, kMemGfxDevice);
        return nullptr;
    }
    GfxThreadableDevice* threadable = static_cast<GfxThreadableDevice*>(real);
    // The device must be attached first, since taking ownership calls into m_RealDevice. Ownership
    // then lets this thread run OnDeviceCreated itself, and releasing it gives the device back to
    // the render thread before the client is handed out.
    client->SetRealGfxDevice(threadable);
    client->AcquireThreadOwnership();
    threadable->OnDeviceCreated(false);
    client->ReleaseThreadOwnership();
    return client;
}

// m_Serialize starts equal to m_Threaded, so an unthreaded client goes direct until a recording
// opens. The constructing thread is remembered as m_WriterThread; CreateGpuProgram and
// SetGpuProgramName compare against it before they touch the main stream.
GfxDeviceClient::GfxDeviceClient(bool threaded, GfxCreateDeviceFlags flags, size_t commandBufferSize)
    : m_CreateFlags(flags), m_Worker(nullptr), m_RealDevice(nullptr), m_Threaded(threaded), m_Serialize(threaded), m_RecordDepth(0),
      m_CommandQueue(nullptr), m_CurrentContext(&m_DisplayListStack[0]), m_SavedQueue(nullptr), m_Viewport(0, 0, 0, 0),
      m_ScissorRect(0, 0, 0, 0), m_ScissorEnabled(-1), m_ActiveRenderTargetCount(1), m_HasRandomWriteTarget(false),
      m_ThreadOwnershipCount(0), m_CurrentCPUFence(0), m_CurrentGPU(0), m_PresentFrameID(0), m_PresentPending(false),
      m_Wireframe(false), m_SRGBWrite(false), m_WriterThread(Thread::GetCurrentThreadID())
{
    m_ActiveCubemapFace = -1;
    m_ActiveDepthSlice = 0;
    // The stream has to exist before CreateGfxDeviceWorker below receives a pointer to it.
    AllocCommandQueue(commandBufferSize);
    m_TransformState.Invalidate();
    // The built-in matrices are set to identity together with the invalidated transform state, so
    // a draw made before a camera is set reads defined values. InvalidateState repeats the same
    // reset.
    m_BuiltinParamValues.SetMatrixParam(kShaderMatProj, Matrix4x4f::identity);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, Matrix4x4f::identity);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatViewProj, Matrix4x4f::identity);
    // Secondary clients and clients without a real device get no worker. Methods that use the
    // worker therefore test m_Worker before they call it.
    if (!(flags & (kGfxCreateSecondary | kGfxCreateNoRealDevice)))
        m_Worker = CreateGfxDeviceWorker(4, m_CommandQueue);

    // The back buffer wrappers are made here, with index 0 for color and index 1 for depth. They
    // must exist before SetRealGfxDevice, which attaches the real back buffer surfaces to them.
    for (int i = 0; i < 2; ++i)
    {
        ClientDeviceRenderSurface* rs =
            static_cast<ClientDeviceRenderSurface*>(OSTRA_MALLOC_ALIGNED(kMemGfxThread, sizeof(ClientDeviceRenderSurface), 16));
        // Zeroing leaves realSurface null and usageState at 0 until a device is attached. The
        // fields set below are the ones whose starting value differs from zero.
        memset((void*)rs, 0, sizeof(*rs));
        rs->samples = 1;
        rs->colorSurface = i == 0 ? 1 : 0;
        rs->backBuffer = 1;
        (i == 0 ? m_BackBufferColor : m_BackBufferDepth) = rs;
    }

    // The first client creates the cache and later ones add a reference. The count test in the
    // destructor relies on a new cache starting with one reference.
    Mutex::AutoLock lock(s_DeclCacheMutex);
    if (gThreadedVertexDeclCache)
        gThreadedVertexDeclCache->refCount.fetch_add(1);
    else
        gThreadedVertexDeclCache = OSTRA_NEW(ThreadedVertexDeclarationCache, kMemGfxDevice)();
}

// Teardown order matters: buffers go while commands can still be sent, then the render thread
// quits, then the worker is deleted. The shared declarations and the streams follow, because the
// worker could use both until then.
GfxDeviceClient::~GfxDeviceClient()
{
    // Dynamic and shared buffers go through this client while the worker still runs.
    DeleteDynamicVBO();
    CleanupSharedBuffers();
    // The quit handshake is sent when a render thread really runs for this client. Waiting for the
    // signal ensures that the thread has reached the command before the worker is deleted below.
    if (m_Threaded && m_RealDevice && m_Worker && m_Worker->IsThreaded())
    {
        WriteCommand(kGfxCmd_QuitRenderThread);
        SubmitCommands();
        WaitForSignal();
    }
    if (m_Worker)
    {
        OSTRA_DELETE(m_Worker, kMemGfxDevice);
        m_Worker = nullptr;
    }
    // Only now: commands the render thread was still replaying use the shared declarations.
    {
        Mutex::AutoLock lock(s_DeclCacheMutex);
        gThreadedVertexDeclCache->Commit();
        // fetch_sub returns the value before the subtraction. With two clients the first
        // destructor sees 2 and leaves the cache alone, and the second sees 1 and deletes it.
        if (gThreadedVertexDeclCache->refCount.fetch_sub(1) == 1)
        {
            OSTRA_DELETE(gThreadedVertexDeclCache, kMemGfxDevice);
            gThreadedVertexDeclCache = nullptr;
        }
    }
    // The worker was given the main stream at construction, so the streams can be destroyed only
    // after the worker is gone.
    ReleaseCommandQueue();
    OSTRA_FREE(kMemGfxThread, m_BackBufferColor);
    OSTRA_FREE(kMemGfxThread, m_BackBufferDepth);
    m_BackBufferColor = m_BackBufferDepth = nullptr;
}

// Slot 0 of the stack is the main stream that the render thread reads, and slot 1 is the growable
// buffer used while recording. An unthreaded client does not create slot 0, as its calls go
// direct, but it still gets slot 1 so that it can record display lists.
void GfxDeviceClient::AllocCommandQueue(size_t size)
{
    if (m_Threaded)
    {
        m_DisplayListStack[0].commandQueue->Create(ThreadedStreamBuffer::kModeThreaded, size);
        m_DisplayListStack[0].ClearState();
    }
    m_DisplayListStack[1].commandQueue->Create(ThreadedStreamBuffer::kModeGrowable, 0);
    m_CurrentContext = &m_DisplayListStack[0];
    m_CommandQueue = m_CurrentContext->commandQueue;
}

// After this the queue and the context are null, so no method that writes commands or touches the
// context may run on the client.
void GfxDeviceClient::ReleaseCommandQueue()
{
    for (DisplayListContext& c : m_DisplayListStack)
        c.commandQueue->Destroy();
    m_CommandQueue = nullptr;
    m_CurrentContext = nullptr;
}

// Attaches the device and caches its renderer, frame limit and GPU index, so the client can read
// them without asking the render thread. The real back buffer surfaces are tied to the wrappers
// made in the constructor, which keeps the handles held by callers unchanged.
void GfxDeviceClient::SetRealGfxDevice(GfxThreadableDevice* device)
{
    m_RealDevice = device;
    if (device)
    {
        m_Renderer = device->GetRenderer();
        m_MaxBufferedFrames = device->GetMaxBufferedFrames();
        m_CurrentGPU = device->GetCurrentGPU();
        AttachRealBackBufferSurface(AsClientSurface(m_BackBufferColor), device->GetBackBufferColorSurface().object);
        AttachRealBackBufferSurface(AsClientSurface(m_BackBufferDepth), device->GetBackBufferDepthSurface().object);
    }
    else
    {
        m_Renderer = 0;
        m_MaxBufferedFrames = 1;
        m_CurrentGPU = 0;
    }
}

// A secondary client returns at once, and so does a client without a worker. A method that reads a
// result after this call must therefore have set a usable default first.
void GfxDeviceClient::WaitForSignal()
{
    if (m_Worker && !(m_CreateFlags & kGfxCreateSecondary))
        m_Worker->WaitForSignal();
}

// Sends a block in one of three forms: as a bare pointer, as a chunked stream for large data, or
// as one contiguous block. The command header must already be written, and it must carry the size
// and flags from which the reader can tell what follows.
void GfxDeviceClient::WriteBufferData(const void* data, size_t size, bool byPointer)
{
    if (byPointer)
    {
        // Only the address goes into the stream. The caller's memory must stay valid and unchanged
        // until the command is replayed, which is why shared mesh and texture data is released
        // through the same stream.
        Write<const void*>(data);
        SubmitCommands();
        return;
    }
    // A block above the queue's limit is streamed in chunks. A recording is exempt, because a
    // display list must hold its data whole in the growable buffer to be replayed later.
    if (size > m_CommandQueue->GetMaxNonStreamSize() && m_RecordDepth == 0)
    {
        m_CommandQueue->WriteStreamingData(data, size, 4, 4096);
        return;
    }
    // The header is submitted before the block is reserved, so the render thread can already take
    // the earlier commands while this one is being filled.
    SubmitCommands();
    void* out = m_CommandQueue->GetWriteDataPointer(size);
    if (out && size)
    {
        // A caller without data still gets a defined block of the size it announced.
        if (data)
            memcpy(out, data, size);
        else
            memset(out, 0, size);
    }
    SubmitCommands();
}

// Opens a call that must wait for the render thread. On true the caller writes its command,
// submits and waits; on false it calls the real device directly. EndWaitingCommand has to follow
// in both cases, since it restores the queue that may be swapped here.
bool GfxDeviceClient::BeginWaitingCommand()
{
    if (m_RecordDepth > 0)
    {
        // A call that returns data cannot be replayed from a list, so the open recording is marked
        // as failed. EndRecording then yields no list.
        MarkRecordingFailed();
        if (!m_Threaded)
            return false;
        // The render thread does not read a recording, so waiting on a command written there would
        // block forever. The command goes to the main stream instead, and the recording's queue is
        // kept in m_SavedQueue.
        m_SavedQueue = m_CommandQueue;
        m_CommandQueue = m_DisplayListStack[0].commandQueue;
        return true;
    }
    return m_Serialize;
}

void GfxDeviceClient::EndWaitingCommand()
{
    // Does nothing unless BeginWaitingCommand swapped the queue, so it may be called on both
    // paths.
    if (m_SavedQueue)
    {
        m_CommandQueue = m_SavedQueue;
        m_SavedQueue = nullptr;
    }
}

// Writes the name with its terminating zero. "abc" takes 4 bytes, and a null name becomes one zero
// byte. The length computed here must match the one that WriteName and SetTextureName put in their
// headers, or the reader loses its place in the stream.
void GfxDeviceClient::WriteNameBytes(const char* name)
{
    const uint32_t length = (uint32_t)(name ? strlen(name) + 1 : 1);
    char* out = static_cast<char*>(m_CommandQueue->GetWriteDataPointer(length));
    if (out)
    {
        if (name)
            memcpy(out, name, length);
        else
            out[0] = 0;
    }
}

// Names an object passed by pointer. A recording that contains it is marked as failed, since
// replaying the list later would name an object that may have gone by then.
void GfxDeviceClient::WriteName(RenderCommandId id, void* object, const char* name)
{
    MarkRecordingFailed();
    WriteCommand(id);
    Write(R::NamedObject{object, (uint32_t)(name ? strlen(name) + 1 : 1)});
    WriteNameBytes(name);
}

// ---- frames, fences, ownership ----------------------------------------------------------------

void GfxDeviceClient::WaitForPendingPresent()
{
    // Blocks until the render thread has signalled an earlier present, and does nothing when none
    // is outstanding. This limits how far the caller can run ahead of the presented image.
    if (m_PresentPending)
    {
        if (m_Worker)
            m_Worker->WaitForEvent(GfxDeviceWorker::kEventPresent);
        m_PresentPending = false;
    }
}

void GfxDeviceClient::BeginFrame()
{
    m_InsideFrame = true;
    // The wait for the previous present comes before the new frame's first command, so the next
    // frame's work does not pile up behind an unfinished one.
    if (m_Serialize)
    {
        // A VR device presenting without vertical sync paces the frames itself.
        const IVRDevice* vr = GetIVRDevice();
        if (vr == nullptr || !vr->GetDisableVSync())
            WaitForPendingPresent();
        WriteCommand(kGfxCmd_BeginFrame);
    }
    else if (m_RealDevice)
        m_RealDevice->BeginFrame();
    // The GPU index is read again at the start of a frame because it can change between frames on
    // a device that alternates GPUs.
    if (m_RealDevice)
        m_CurrentGPU = m_RealDevice->GetCurrentGPU();
}

void GfxDeviceClient::EndFrame()
{
    // An EndFrame without a matching BeginFrame is dropped, so the real device does not see an
    // unbalanced end.
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    if (m_Serialize)
        WriteCommand(kGfxCmd_EndFrame);
    else if (m_RealDevice)
        m_RealDevice->EndFrame();
    // New vertex declarations are committed at the end of the frame, unless graphics jobs are
    // enabled; in that case this step is left out here.
    if (!GfxDeviceGraphicsJobsEnabled())
        CommitVertexDecls();
}

// Queues a present and returns without waiting for it. The wait happens in a later BeginFrame
// through WaitForPendingPresent. A direct call goes straight to the device and leaves
// m_PresentPending alone.
void GfxDeviceClient::PresentFrame(const ChannelAssigns* channels)
{
    ResetBackBufferUsage();
    if (!m_Serialize)
    {
        if (m_RealDevice)
            m_RealDevice->PresentFrame(channels);
        return;
    }
    // A signal is requested only if no earlier present is still awaited. Present 1 asks for one;
    // if BeginFrame skips the wait, present 2 finds the flag set and asks for none. The single
    // wait made later then matches a single signal.
    const bool wasPending = m_PresentPending;
    m_PresentPending = true;
    ++m_PresentFrameID;
    WriteCommand(kGfxCmd_PresentFrame);
    R::PresentFrame p = {};
    p.signalWhenPresented = wasPending ? 0 : 1;
    p.hasChannels = channels ? 1 : 0;
    p.presentNumber = (uint32_t)m_PresentFrameID;
    Write(p);
    // The channels follow the record only when hasChannels is 1, so the reader must test that
    // field before it reads on.
    if (channels)
        Write(*channels);
    // Submitting here makes sure that the present does not sit in the stream until the next
    // frame's commands push it out.
    SubmitCommands();
}

GfxDevice::PresentMode GfxDeviceClient::GetPresentMode()
{
    // A threaded client answers by itself, without asking the device. Without a real device the
    // answer is kPresentBeforeUpdate.
    if (m_Threaded)
        return kPresentAfterDraw;
    return m_RealDevice ? m_RealDevice->GetPresentMode() : kPresentBeforeUpdate;
}

// Places a fence in the stream and returns its number. Zero means that no fence was written, which
// happens without a worker or when the worker is not being recorded for.
uint32_t GfxDeviceClient::InsertCPUFence()
{
    if (!m_Worker || !RecordWorkerOnly())
        return 0;
    WriteCommand(kGfxCmd_InsertCPUFence);
    SubmitCommands();
    // The number advances once for each fence command written. The client and the render thread
    // can thus count in step without sending the number along.
    m_CurrentCPUFence = GetNextCPUFence();
    return m_CurrentCPUFence;
}

uint32_t GfxDeviceClient::GetNextCPUFence()
{
    if (!m_Worker || !m_Threaded)
        return 0;
    // The count skips zero when it wraps, because zero is the answer for no fence. After
    // 0xFFFFFFFF the next fence is 1.
    return m_CurrentCPUFence == 0xFFFFFFFFu ? 1u : m_CurrentCPUFence + 1;
}

void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    if (!m_Worker || !m_Threaded)
        return;
    // The signed difference keeps the comparison right across the wrap. With fence 5 current, 6
    // gives 1 and is refused as not yet inserted. With fence 2 current, 0xFFFFFFFF gives -3 and is
    // accepted as an older one.
    if ((int32_t)(fence - m_CurrentCPUFence) > 0)
    {
        DebugStringToFile("CPU fence is invalid or very old!", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    m_Worker->WaitOnCPUFence(fence);
}

// Lets the calling thread use the real device directly. Calls nest: the outermost one does the
// handover and inner ones only count. Without a running render thread there is nothing to take
// over, and the count stays untouched.
void GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_Worker || !m_Threaded || !m_Worker->IsThreaded())
        return;
    if (++m_ThreadOwnershipCount > 1)
        return;
    // The request is written while m_Serialize is still true, and the wait lets the render thread
    // give up the device first. Only then may this thread acquire it and switch to direct calls.
    // Doing it in another order would have two threads driving the device.
    WriteCommand(kGfxCmd_AcquireThreadOwnership);
    SubmitCommands();
    WaitForSignal();
    m_RealDevice->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership();
    m_Serialize = false;
}

// Undoes AcquireThreadOwnership. Inner releases only lower the count, and the outermost one
// returns the device to the render thread.
void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (!m_Worker || !m_Threaded || !m_Worker->IsThreaded())
        return;
    if (--m_ThreadOwnershipCount > 0)
        return;
    m_ThreadOwnershipCount = 0;
    // This thread lets go of the device before it asks the render thread to take it back.
    // m_Serialize is set before the command so that whatever follows goes into the stream again.
    m_RealDevice->ReleaseThreadOwnership();
    m_Serialize = true;
    WriteCommand(kGfxCmd_ReleaseThreadOwnership);
    SubmitCommands();
    // Waiting here means that the render thread holds the device again by the time the caller
    // continues.
    WaitForSignal();
}

// Runs the main thread and the render thread in step for one exchange. It does nothing off the
// main thread, during a recording or without a threaded worker. Pending commands are submitted
// first, since the worker would otherwise wait for commands that are still held back here.
void GfxDeviceClient::DoLockstep()
{
    if (!Thread::CurrentThreadIsMainThread() || m_RecordDepth > 0 || !m_Worker || !m_Threaded)
        return;
    SubmitCommands();
    m_Worker->LockstepWait();
}

void GfxDeviceClient::Flush()
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_Flush);
        SubmitCommands();
    }
    else if (m_RealDevice)
        m_RealDevice->Flush();
}

// Follows the pattern of the waiting calls: write, submit, wait, and then EndWaitingCommand
// outside the branches so that a swapped queue is restored on either path.
void GfxDeviceClient::FinishRendering()
{
    if (BeginWaitingCommand())
    {
        WriteCommand(kGfxCmd_FinishRendering);
        SubmitCommands();
        WaitForSignal();
    }
    else if (m_RealDevice)
        m_RealDevice->FinishRendering();
    EndWaitingCommand();
}

void GfxDeviceClient::SetMaxBufferedFrames(int frames)
{
    // The client's copy is updated at once, while the real device learns the new limit when the
    // command is replayed.
    m_MaxBufferedFrames = frames;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetMaxBufferedFrames);
        Write<int32_t>(frames);
    }
    else if (m_RealDevice)
        m_RealDevice->SetMaxBufferedFrames(frames);
}

// Recovers a device that has lost its state, and returns true at once if the state is valid.
// Geometry jobs and the open frame are closed first, because their resources belong to the state
// that is being replaced. The return value tells whether the real device recovered.
bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    EndGeometryJobFrame();
    if (IsUnifiedGLRenderer(m_Renderer))
        ResetAllBuffers();
    CommonReloadResources(1);
    const bool wasInsideFrame = m_InsideFrame;
    if (wasInsideFrame)
        EndFrame();
    // Recovery needs an answer from the real device on this thread, so it runs under ownership
    // rather than as a command. EndFrame comes before this, while the client still records.
    AcquireThreadOwnership();
    const bool ok = m_RealDevice->HandleInvalidState();
    ReleaseThreadOwnership();
    // The frame is reopened only if it was open before and the device recovered. After a failure
    // the client stays outside a frame.
    if (ok && wasInsideFrame)
        BeginFrame();
    return ok;
}

void GfxDeviceClient::ResetDynamicResources()
{
    if (IsRealGfxDeviceRecorded())
        GetRealGfxDevice().ResetDynamicResources();
}

// ---- statistics --------------------------------------------------------------------------------

void GfxDeviceClient::ResetFrameStats()
{
    // Client and real device keep separate statistics. The client's part is reset now, and the
    // real part when the command is replayed, so both counts line up with the same point in the
    // command order.
    m_Stats.ResetClientStats();
    if (m_Serialize)
        WriteCommand(kGfxCmd_ResetFrameStats);
    else if (m_RealDevice)
        m_RealDevice->ResetFrameStats();
}

void GfxDeviceClient::BeginFrameStats()
{
    // Both back buffer wrappers return to usage state 0, so use is tracked from the start of the
    // new frame.
    ResetBackBufferUsage();
    m_Stats.BeginFrameStats();
    if (m_Serialize)
    {
        // The writer's wait time is zeroed at the start of the frame, so that EndFrameStats
        // subtracts just the time blocked within it.
        m_CommandQueue->ResetWriterWaitTime();
        WriteCommand(kGfxCmd_BeginFrameStats);
    }
    else if (m_RealDevice)
        m_RealDevice->BeginFrameStats();
}

void GfxDeviceClient::EndFrameStats()
{
    // The frame time has to be closed first, as the wait time is then taken off the finished
    // figure. With 10 ms measured and 3 ms spent blocked on the stream, 7 ms remain.
    m_Stats.EndClientFrameStats();
    if (m_Serialize)
    {
        // Time blocked on a full command buffer is not main-thread work.
        m_Stats.SubtractClientFrameTime(m_CommandQueue->GetWriterWaitTime());
        WriteCommand(kGfxCmd_EndFrameStats);
    }
    else if (m_RealDevice)
        m_RealDevice->EndFrameStats();
}

void GfxDeviceClient::SaveDrawStats()
{
    // A single saved copy exists, so a second save overwrites the first and pairs of save and
    // restore do not nest. The command makes the real device save its own part at the same point
    // in the stream.
    m_SavedStats.CopyClientStats(m_Stats);
    if (m_Serialize)
        WriteCommand(kGfxCmd_SaveDrawStats);
    else if (m_RealDevice)
        m_RealDevice->SaveDrawStats();
}

void GfxDeviceClient::RestoreDrawStats()
{
    // Puts back the counts from SaveDrawStats, so that draws made in between do not show up in the
    // client's figures.
    m_Stats.CopyClientStats(m_SavedStats);
    if (m_Serialize)
        WriteCommand(kGfxCmd_RestoreDrawStats);
    else if (m_RealDevice)
        m_RealDevice->RestoreDrawStats();
}

void GfxDeviceClient::SynchronizeStats()
{
    // The figures are fetched from what the worker has already published, and only then is a new
    // synchronization requested. On a threaded client they therefore lag behind the commands
    // written so far. A direct call copies the real device's current statistics.
    if (m_Worker && RecordWorkerOnly())
    {
        m_Worker->GetLastFrameStats(m_Stats);
        WriteCommand(kGfxCmd_SynchronizeStats);
    }
    else if (m_RealDevice)
        m_Stats.CopyAllDrawStats(m_RealDevice->GetFrameStats());
}

// ---- state -------------------------------------------------------------------------------------

void GfxDeviceClient::InvalidateState()
{
    // The cached state is dropped on the client first, and the real device does the same when it
    // reaches the command. Leaving out either half would let one side skip a change that the other
    // still needs.
    GfxDevice::InvalidateState();
    m_TransformState.Invalidate();
    m_BuiltinParamValues.SetMatrixParam(kShaderMatProj, Matrix4x4f::identity);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, Matrix4x4f::identity);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatViewProj, Matrix4x4f::identity);
    if (m_Serialize)
        WriteCommand(kGfxCmd_InvalidateState);
    else if (m_RealDevice)
        m_RealDevice->InvalidateState();
}

void GfxDeviceClient::Clear(unsigned clearFlags, const ColorRGBAf& color, float depth, unsigned stencil)
{
    // Marks the bound surfaces as cleared before the command goes out. Flag bit 1 covers the
    // active color surfaces, and bits 2 and 4 both concern the depth surface: with clearFlags 5,
    // color and depth are both marked.
    if (IsTrackingUsage())
    {
        if (clearFlags & 1)
            for (int i = 0; i < m_ActiveRenderTargetCount && i < 8; ++i)
                SetSurfaceUsage(m_ActiveRenderColorSurfaces[i].object, 1);
        if (clearFlags & 6)
            SetSurfaceUsage(m_ActiveRenderDepthSurface.object, 1);
    }
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_Clear);
        Write(R::Clear{clearFlags, color, depth, stencil});
        SubmitCommands();
    }
    else if (m_RealDevice)
        m_RealDevice->Clear(clearFlags, color, depth, stencil);
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool enable)
{
    // A repeated value is dropped here, so it costs no command. The base class call keeps the
    // client's own value in step for the next comparison.
    if (enable == m_InvertProjectionMatrix)
        return;
    GfxDevice::SetInvertProjectionMatrix(enable);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetInvertProjectionMatrix);
        Write<uint32_t>(enable ? 1 : 0);
    }
    else if (m_RealDevice)
        m_RealDevice->SetInvertProjectionMatrix(enable);
}

void GfxDeviceClient::RenderTargetBarrier()
{
    if (m_Serialize)
        WriteCommand(kGfxCmd_RenderTargetBarrier);
    else if (m_RealDevice)
        m_RealDevice->RenderTargetBarrier();
}

// Defines the four Create...State methods. A state seen before returns the entry already in the
// map, so equal descriptions share one wrapper. A new entry starts with a null realState, which is
// filled by the replayed command or by the direct call. The entry's address is handed out and
// written to the stream, so the map must keep entries in place.
#define OSTRA_CLIENT_STATE_CREATE(Kind, Map)                                                                   \
    DeviceKind##Kind##State* GfxDeviceClient::Create##Kind##State(const Gfx##Kind##State& state)               \
    {                                                                                                          \
        auto found = Map.find(state);                                                                          \
        if (found != Map.end())                                                                                \
            return &found->second;                                                                             \
        ClientDevice##Kind##State& entry = Map[state];                                                         \
        entry.sourceState = state;                                                                             \
        entry.realState = nullptr;                                                                             \
        if (m_Serialize)                                                                                       \
        {                                                                                                      \
            WriteCommand(kGfxCmd_Create##Kind##State);                                                         \
            Write<ClientDevice##Kind##State*>(&entry);                                                         \
            SubmitCommands();                                                                                  \
        }                                                                                                      \
        else if (m_RealDevice)                                                                                 \
            entry.realState = m_RealDevice->Create##Kind##State(state);                                        \
        return &entry;                                                                                         \
    }
// These aliases turn the return type pasted together in the macro into the real type name. For
// Blend the paste gives DeviceKindBlendState, which the preprocessor scans again and replaces with
// DeviceBlendState. They are removed after the four expansions.
#define DeviceKindBlendState DeviceBlendState
#define DeviceKindDepthState DeviceDepthState
#define DeviceKindStencilState DeviceStencilState
#define DeviceKindRasterState DeviceRasterState
// Each expansion pairs a kind with its own map, so a blend state cannot be looked up among the
// depth states.
OSTRA_CLIENT_STATE_CREATE(Blend, m_BlendStateMap)
OSTRA_CLIENT_STATE_CREATE(Depth, m_DepthStateMap)
OSTRA_CLIENT_STATE_CREATE(Stencil, m_StencilStateMap)
OSTRA_CLIENT_STATE_CREATE(Raster, m_RasterStateMap)
#undef OSTRA_CLIENT_STATE_CREATE
#undef DeviceKindBlendState
#undef DeviceKindDepthState
#undef DeviceKindStencilState
#undef DeviceKindRasterState

void GfxDeviceClient::SetBlendState(const DeviceBlendState* state)
{
    // The stream carries the client wrapper, not its realState. The command that creates the real
    // state may still be waiting in the stream, so the field must be read at replay. The direct
    // path reads it here, as the state was then created directly. Null passes through and selects
    // no state.
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetBlendState);
        Write(state);
    }
    else if (m_RealDevice)
        m_RealDevice->SetBlendState(state ? static_cast<const ClientDeviceBlendState*>(state)->realState : nullptr);
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    // Works as SetBlendState does: the wrapper is resolved at replay, or here when the call is
    // direct.
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetDepthState);
        Write(state);
    }
    else if (m_RealDevice)
        m_RealDevice->SetDepthState(state ? static_cast<const ClientDeviceDepthState*>(state)->realState : nullptr);
}

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    // The reference value is a separate item after the state pointer, so the two must be read in
    // that order.
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetStencilState);
        Write(state);
        Write<int32_t>(stencilRef);
    }
    else if (m_RealDevice)
        m_RealDevice->SetStencilState(state ? static_cast<const ClientDeviceStencilState*>(state)->realState : nullptr, stencilRef);
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetRasterState);
        Write(state);
    }
    else if (m_RealDevice)
        m_RealDevice->SetRasterState(state ? static_cast<const ClientDeviceRasterState*>(state)->realState : nullptr);
}

void GfxDeviceClient::SetStencilRefWhenStencilWasSkipped(int stencilRef)
{
    // No command is written. The value is kept in the client and in the current context, so a
    // display list under construction carries its own value, which BeginRecording starts at 0.
    m_StencilRefWhenSkipped = stencilRef;
    m_CurrentContext->stencilRefWhenSkipped = stencilRef;
}

// Defines setters for a flag that the client mirrors. The mirror changes at once and the real
// device follows in stream order. The command name is pasted from the method name, so each name
// used here needs a matching kGfxCmd_ value. The bool is sent as a 32-bit 0 or 1.
#define OSTRA_CLIENT_BOOL_SETTER(Name, Mirror)                                                                 \
    void GfxDeviceClient::Name(bool value)                                                                     \
    {                                                                                                          \
        Mirror = value;                                                                                        \
        if (m_Serialize)                                                                                       \
        {                                                                                                      \
            WriteCommand(kGfxCmd_##Name);                                                                      \
            Write<uint32_t>(value ? 1 : 0);                                                                    \
        }                                                                                                      \
        else if (m_RealDevice)                                                                                 \
            m_RealDevice->Name(value);                                                                         \
    }
OSTRA_CLIENT_BOOL_SETTER(SetSRGBWrite, m_SRGBWrite)
OSTRA_CLIENT_BOOL_SETTER(SetUserBackfaceMode, m_UserBackfaceMode)
OSTRA_CLIENT_BOOL_SETTER(SetWireframe, m_Wireframe)
#undef OSTRA_CLIENT_BOOL_SETTER

void GfxDeviceClient::SetBackfaceMode(bool backface)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetBackfaceMode);
        Write<uint32_t>(backface ? 1 : 0);
    }
    else if (m_RealDevice)
        m_RealDevice->SetBackfaceMode(backface);
}

void GfxDeviceClient::SetForceCullMode(CullMode mode)
{
    // The client's copy changes immediately, also when the real device will see the command later.
    m_ForcedCullMode = mode;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetForceCullMode);
        Write<int32_t>(mode);
    }
    else if (m_RealDevice)
        m_RealDevice->SetForceCullMode(mode);
}

// Defines the matrix setters. The base class is called first so that the client's own transform
// state is current for work done on this thread, and then the matrix is copied by value into the
// stream, so the caller may change it right away.
#define OSTRA_CLIENT_MATRIX_SETTER(Name)                                                                       \
    void GfxDeviceClient::Name(const Matrix4x4f& matrix)                                                       \
    {                                                                                                          \
        GfxDevice::Name(matrix);                                                                               \
        if (m_Serialize)                                                                                       \
        {                                                                                                      \
            WriteCommand(kGfxCmd_##Name);                                                                      \
            Write(matrix);                                                                                     \
        }                                                                                                      \
        else if (m_RealDevice)                                                                                 \
            m_RealDevice->Name(matrix);                                                                        \
    }
OSTRA_CLIENT_MATRIX_SETTER(SetWorldMatrix)
OSTRA_CLIENT_MATRIX_SETTER(SetViewMatrix)
OSTRA_CLIENT_MATRIX_SETTER(SetProjectionMatrix)
#undef OSTRA_CLIENT_MATRIX_SETTER

void GfxDeviceClient::UpdateViewProjectionMatrix()
{
    // The product is computed on both sides from matrices set earlier. The command therefore
    // carries no data, but it must stay behind the matrix commands it depends on.
    GfxDevice::UpdateViewProjectionMatrix();
    if (m_Serialize)
        WriteCommand(kGfxCmd_UpdateViewProjectionMatrix);
    else if (m_RealDevice)
        m_RealDevice->UpdateViewProjectionMatrix();
}

void GfxDeviceClient::SetViewport(const RectT<int>& rect)
{
    // The rectangle is kept on the client so that it can be read back without a round trip to the
    // render thread.
    m_Viewport = rect;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetViewport);
        Write(rect);
    }
    else if (m_RealDevice)
        m_RealDevice->SetViewport(rect);
}

void GfxDeviceClient::SetScissorRect(const RectT<int>& rect)
{
    m_ScissorRect = rect;
    // The field starts at -1 in the constructor, meaning neither call has been made yet. Setting a
    // rectangle makes it 1, and DisableScissor makes it 0 but keeps the rectangle.
    m_ScissorEnabled = 1;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetScissorRect);
        Write(rect);
    }
    else if (m_RealDevice)
        m_RealDevice->SetScissorRect(rect);
}

void GfxDeviceClient::DisableScissor()
{
    m_ScissorEnabled = 0;
    if (m_Serialize)
        WriteCommand(kGfxCmd_DisableScissor);
    else if (m_RealDevice)
        m_RealDevice->DisableScissor();
}

void GfxDeviceClient::SetGlobalDepthBias(float factor, float units)
{
    m_GlobalDepthBias = factor;
    m_GlobalSlopeDepthBias = units;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetGlobalDepthBias);
        Write(factor);
        Write(units);
    }
    else if (m_RealDevice)
        m_RealDevice->SetGlobalDepthBias(factor, units);
}

void GfxDeviceClient::SetStereoTarget(StereoscopicEye eye)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetStereoTarget);
        Write<int32_t>(eye);
    }
    else if (m_RealDevice)
        m_RealDevice->SetStereoTarget(eye);
}

void GfxDeviceClient::SetSinglePassStereo(SinglePassStereo mode)
{
    // An unchanged mode writes no command. The member is set before the command, so a second call
    // with the same value stops here even if the first has not been replayed.
    if (mode == m_SinglePassStereo)
        return;
    m_SinglePassStereo = mode;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetSinglePassStereo);
        Write<int32_t>(mode);
    }
    else if (m_RealDevice)
        m_RealDevice->SetSinglePassStereo(mode);
}

void GfxDeviceClient::SendVRDeviceEvent(unsigned eventType, unsigned value)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SendVRDeviceEvent);
        Write(R::VRDeviceEvent{eventType, value});
    }
    else if (m_RealDevice)
        m_RealDevice->SendVRDeviceEvent(eventType, value);
}

void GfxDeviceClient::CopyContextDataFrom(const GfxDevice* other)
{
    // Copying a device onto itself would clear its own render targets below, so this case leaves
    // early.
    if (other == this)
        return;
    GfxDevice::CopyContextDataFrom(other);
    // Bound targets are not taken over. The surfaces belong to the other device's binding, so this
    // client starts with a count of 0 and empty handles until SetRenderTargets is called on it.
    m_ActiveRenderTargetCount = 0;
    for (RenderSurfaceHandle& h : m_ActiveRenderColorSurfaces)
        h.Reset();
    m_ActiveRenderDepthSurface.Reset();
    // The getter is not const, hence the cast. The value is copied from the other device, and no
    // command is written for it.
    m_SRGBWrite = const_cast<GfxDevice*>(other)->GetSRGBWrite();
}

// ---- textures and properties ------------------------------------------------------------------

void GfxDeviceClient::SetTextures(ShaderType shaderType, int count, const GfxTextureParam* textures)
{
    // Writes a header with the stage and the count, then the texture parameters as one block
    // copied from the caller. A zero or negative count gives an empty block and nothing is copied.
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetTextures);
        Write(R::TexturesHeader{(int32_t)shaderType, count});
        const size_t bytes = sizeof(GfxTextureParam) * (size_t)(count > 0 ? count : 0);
        void* out = m_CommandQueue->GetWriteDataPointer(bytes);
        if (out && bytes)
            memcpy(out, textures, bytes);
    }
    else if (m_RealDevice)
        m_RealDevice->SetTextures(shaderType, count, textures);
}

void GfxDeviceClient::SetTextureParams(TextureID texture, TextureDimension dim, TextureFilterMode filter, TextureWrapMode wrap,
                                       int anisoLevel, float mipBias, bool hasMipMap, TextureColorSpace colorSpace,
                                       ShadowSamplingMode shadowSamplingMode)
{
    if (RecordEither())
    {
        WriteCommand(kGfxCmd_SetTextureParams);
        // The record starts zeroed, so fields and padding do not carry leftover stack bytes into
        // the stream.
        R::TextureParams p = {};
        p.texture = texture;
        p.dim = dim;
        p.filter = filter;
        p.wrap = wrap;
        p.aniso = anisoLevel;
        p.mipBias = mipBias;
        p.hasMipMap = hasMipMap ? 1 : 0;
        p.colorSpace = colorSpace;
        p.shadowSampling = shadowSamplingMode;
        Write(p);
        SubmitCommands();
    }
    else if (m_RealDevice)
        m_RealDevice->SetTextureParams(texture, dim, filter, wrap, anisoLevel, mipBias, hasMipMap, colorSpace, shadowSamplingMode);
}

void GfxDeviceClient::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    // An empty sheet has nothing to set, so no command is written.
    if (properties.GetPropertyCount() == 0)
        return;
    if (m_Serialize)
    {
        // The size goes ahead of the values so that the reader knows how far the block reaches.
        // The sheet is serialized straight into the stream's memory, which saves a temporary copy
        // and lets the caller change the sheet afterwards.
        const unsigned size = properties.GetSerializeSize();
        WriteCommand(kGfxCmd_SetShaderPropertiesCopied);
        Write<uint32_t>(size);
        unsigned char* out = static_cast<unsigned char*>(m_CommandQueue->GetWriteDataPointer(size));
        if (out)
            properties.SerializeTo(out);
    }
    else if (m_RealDevice)
        m_RealDevice->SetShaderPropertiesCopied(properties);
}

void GfxDeviceClient::SetShaderPropertiesShared(const ShaderPropertySheet& properties)
{
    if (properties.GetPropertyCount() == 0)
        return;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetShaderPropertiesShared);
        // Only the sheet's address is sent, unlike in SetShaderPropertiesCopied. The sheet must
        // therefore not be changed until the command has been replayed.
        Write<const ShaderPropertySheet*>(&properties);
        // The reference is taken on the caller's thread before the command can be submitted. The
        // caller may drop its own reference straight after this call, and the sheet still lives
        // until it has been used.
        properties.AddRef();
        // The main stream's reference goes when the render thread has used it; a list keeps its
        // own for as long as it can be replayed.
        if (IsRecording())
            m_CurrentContext->sharedSheets.push_back(&properties);
    }
    else if (m_RealDevice)
        m_RealDevice->SetShaderPropertiesShared(properties);
}

void GfxDeviceClient::UpdateShadersActive(const bool* flags)
{
    // Copies as many flags as the context's array holds, so the caller's array must be at least
    // that long. The flags belong to the current context, which means that a recording does not
    // disturb those of the main stream.
    memcpy(m_CurrentContext->shadersActive, flags, sizeof(m_CurrentContext->shadersActive));
}

bool GfxDeviceClient::IsShaderActive(ShaderType type) const
{
    // The unsigned comparison rejects negative values along with those past the end: -1 becomes a
    // very large number and gives false.
    return (unsigned)type < (unsigned)kShaderTypeCount && m_CurrentContext->shadersActive[type];
}

void GfxDeviceClient::SetShadersMainThread(const SubPrograms& programs, const ShaderPropertySheet* localProps,
                                           const ShaderPropertySheet* globalProps)
{
    // The sub-programs are first split into one program, one parameter set and one active flag per
    // stage, the form that SetStagePrograms works with.
    GpuProgram* stagePrograms[kShaderTypeCount];
    const GpuProgramParameters* stageParams[kShaderTypeCount];
    bool active[kShaderTypeCount];
    GetSubProgramStages(programs, stagePrograms, stageParams, active);
    // This applies only to direct calls. A recorded call still goes through SetStagePrograms,
    // because the stream needs the values packed now.
    if (!m_Serialize && m_RealDevice && !m_RealDevice->IsThreadable())
    {
        // A device that packs its own values takes the sub-programs as they are.
        memcpy(m_CurrentContext->shadersActive, active, sizeof(active));
        m_CurrentContext->hasSetShaders = true;
        m_RealDevice->SetShadersMainThread(programs, localProps, globalProps);
        return;
    }
    SetStagePrograms(stagePrograms, stageParams, active, localProps, globalProps);
}

void GfxDeviceClient::SetShaderPrograms(GpuProgram* const (&programs)[kShaderTypeCount],
                                        const GpuProgramParameters* const (&params)[kShaderTypeCount],
                                        const ShaderPropertySheet* localProps, const ShaderPropertySheet* globalProps)
{
    GpuProgram* stagePrograms[kShaderTypeCount];
    const GpuProgramParameters* stageParams[kShaderTypeCount];
    bool active[kShaderTypeCount];
    for (int i = 0; i < kShaderTypeCount; ++i)
    {
        // A stage counts only when it has both a program and parameters. With a program but null
        // parameters, the program, the parameters and the active flag are all cleared, so
        // SetStagePrograms can dereference the parameters of an active stage.
        stagePrograms[i] = programs[i] && params[i] ? programs[i] : nullptr;
        stageParams[i] = stagePrograms[i] ? params[i] : nullptr;
        active[i] = stagePrograms[i] != nullptr;
    }
    SetStagePrograms(stagePrograms, stageParams, active, localProps, globalProps);
}

void GfxDeviceClient::SetStagePrograms(GpuProgram* const (&stagePrograms)[kShaderTypeCount],
                                       const GpuProgramParameters* const (&stageParams)[kShaderTypeCount],
                                       const bool (&active)[kShaderTypeCount], const ShaderPropertySheet* localProps,
                                       const ShaderPropertySheet* globalProps)
{
    // Packs the parameter values of the active stages and sends them with the programs. The
    // property sheets are read here on the calling thread, so later changes to them do not affect
    // this draw. The direct path packs the same values into a temporary buffer instead.
    DisplayListContext& context = *m_CurrentContext;
    memcpy(context.shadersActive, active, sizeof(context.shadersActive));
    context.hasSetShaders = true;

    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetShadersMainThread);
        // The record has an entry for each stage, null where a stage is unused. The reader uses
        // those nulls to know for which stages a size and a value block follow.
        R::ShaderPrograms record;
        memcpy(record.programs, stagePrograms, sizeof(record.programs));
        memcpy(record.params, stageParams, sizeof(record.params));
        Write(record);
        for (int i = 0; i < kShaderTypeCount; ++i)
        {
            if (stagePrograms[i] == nullptr)
                continue;
            // The size is written before the block, in stage order. With vertex and fragment
            // active, the stream holds the record, then size and values for the one, then size and
            // values for the other.
            const uint32_t size = stageParams[i]->GetValuesSize();
            Write<uint32_t>(size);
            const bool recording = m_RecordDepth > 0;
            // A display list is replayed with other properties later, so patchInfo must know where
            // the values lie in the recorded buffer. The position is taken before the block is
            // reserved, which makes it the block's start. The main stream is played once and
            // passes 0 and no patch info.
            const unsigned baseOffset = recording ? m_CommandQueue->GetWriterBufferPosition() : 0;
            uint8_t* out = static_cast<uint8_t*>(m_CommandQueue->GetWriteDataPointer(size));
            if (out == nullptr)
                continue;
            dynamic_array<uint8_t> values(kMemTempAlloc);
            // The array is laid over the reserved block and then emptied without giving up the
            // storage. PrepareValues thus appends straight into the stream as long as the values
            // fit.
            values.assign_external(out, out + size);
            values.resize_uninitialized(0);
            bool missingTexture = false;
            stageParams[i]->PrepareValues(localProps, globalProps, values, baseOffset, recording ? &context.patchInfo : nullptr,
                                          &missingTexture);
            // If the values outgrew the block, the array moved to memory of its own and must be
            // copied back. The copy is cut to the reserved size: 80 bytes prepared for a block of
            // 64 write 64, so the next item in the stream is not overwritten.
            if (values.data() != out)
                memcpy(out, values.data(), values.size() < size ? values.size() : size);
            // A value set prepared without one of its textures must not be kept for replay, so the
            // context is marked and EndRecording drops the list.
            if (missingTexture)
                context.recordFailed = true;
        }
    }
    else if (m_RealDevice)
    {
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        GpuProgram* outPrograms[kShaderTypeCount];
        const GpuProgramParameters* outParams[kShaderTypeCount];
        const uint8_t* outValues[kShaderTypeCount];
        // Packs the stages into one buffer and returns pointers into it. The buffer lives until
        // the end of this block, so the real device has to take the values during the call.
        GraphicsHelper::PrepareShaderParameterBuffer(buffer, outPrograms, outParams, outValues, stagePrograms, stageParams, localProps,
                                                     globalProps);
        m_RealDevice->SetShadersThreadable(outPrograms, outParams, outValues);
    }
}

GpuProgram* GfxDeviceClient::CreateGpuProgram(ShaderGpuProgramType type, const dynamic_array<uint8_t>& blob, CreateGpuProgramOutput& output)
{
    // With a render thread at work, compilation is requested through the worker's program queue,
    // and the caller blocks until it is done. The thread that currently owns the real device must
    // not take this path: the render thread could not serve the request, so it compiles directly
    // below.
    if (m_Worker && m_Worker->IsThreaded() && m_Threaded && !IsRealGfxDeviceThreadOwner())
    {
        GpuProgram* result = nullptr;
        // The request holds the addresses of the caller's output and of the local result. Both
        // stay valid because this function does not return before the request is finished.
        CreateGpuProgramQueue::Request* request = m_Worker->GetProgramQueue().Enqueue(type, blob, &output, &result);
        ThreadedStreamBuffer& mainQueue = *m_DisplayListStack[0].commandQueue;
        if (Thread::EqualsCurrentThreadID(m_WriterThread))
        {
            // The main stream, never a recording: the render thread must reach it while we wait.
            mainQueue.WriteValueType<uint32_t>(kGfxCmd_CreateQueuedGpuPrograms);
            mainQueue.WriteSubmitData();
        }
        else
        {
            // Only the client's own thread may write the stream; another thread wakes the render
            // thread, which serves the queue while it waits for commands and between them.
            mainQueue.SendWriteSignal();
        }
        // The result is written by the render thread before it signals. The request may be freed
        // only after that, as the other thread uses it until then.
        request->done.WaitForSignal();
        CreateGpuProgramQueue::Free(request);
        return result;
    }
    return m_RealDevice ? m_RealDevice->CreateGpuProgram(type, blob, output) : GfxDevice::CreateGpuProgram(type, blob, output);
}

void GfxDeviceClient::DestroyGpuProgram(const GpuProgram* program)
{
    // The program is destroyed in stream order, behind the draws that still use it. A recording
    // that contains this is marked as failed, because a second replay would destroy the same
    // program again.
    if (m_Worker && m_Threaded && RecordWorkerOnly() && !IsRealGfxDeviceThreadOwner())
    {
        MarkRecordingFailed();
        WriteCommand(kGfxCmd_DestroyGpuProgram);
        Write(program);
    }
    else if (m_RealDevice)
        m_RealDevice->DestroyGpuProgram(program);
    else
        GfxDevice::DestroyGpuProgram(program);
}

void GfxDeviceClient::DestroySubProgram(ZazovoDor::SubProgram* subprogram)
{
    if (m_Serialize)
    {
        // Destroying an object is not repeatable, so a list with this command in it must not
        // survive.
        MarkRecordingFailed();
        WriteCommand(kGfxCmd_DestroySubProgram);
        Write(subprogram);
    }
    else if (m_RealDevice)
        m_RealDevice->DestroySubProgram(subprogram);
}

void GfxDeviceClient::UpdateConstantBuffer(int id, unsigned size, const void* data)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_UpdateConstantBuffer);
        // The last field tells whether a data block follows. With null data the header stands
        // alone, although it still carries the size.
        Write(R::ConstantBufferHeader{id, size, {(uint8_t)(data ? 1 : 0)}});
        if (data)
        {
            void* out = m_CommandQueue->GetWriteDataPointer(size);
            if (out && size)
                memcpy(out, data, size);
        }
    }
    else if (m_RealDevice)
        m_RealDevice->UpdateConstantBuffer(id, size, data);
}

// ---- buffers -----------------------------------------------------------------------------------

GfxBuffer* GfxDeviceClient::CreateIndexBuffer()
{
    // The wrapper is returned before the real buffer exists. On the recorded path the wrapper's
    // address goes into the stream, so that realBuffer can be filled in at replay. Until then this
    // thread must treat the buffer only as a handle.
    ThreadedBuffer* b = OSTRA_NEW_ALIGNED(ThreadedBuffer, kMemGfxThread, 16)(kGfxBufferTargetIndex);
    OnCreateBuffer(b);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CreateIndexBuffer);
        Write(b);
        // Submitting at once lets the render thread create the buffer early, before the commands
        // that will fill it.
        SubmitCommands();
    }
    else if (m_RealDevice)
        b->realBuffer = m_RealDevice->CreateIndexBuffer();
    return b;
}

GfxBuffer* GfxDeviceClient::CreateVertexBuffer()
{
    // Same sequence as in CreateIndexBuffer, with the vertex target kept in the wrapper.
    ThreadedBuffer* b = OSTRA_NEW_ALIGNED(ThreadedBuffer, kMemGfxThread, 16)(kGfxBufferTargetVertex);
    OnCreateBuffer(b);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CreateVertexBuffer);
        Write(b);
        SubmitCommands();
    }
    else if (m_RealDevice)
        b->realBuffer = m_RealDevice->CreateVertexBuffer();
    return b;
}

void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, unsigned size, const void* data,
                                   unsigned flags)
{
    ThreadedBuffer* b = static_cast<ThreadedBuffer*>(buffer);
    // Mode, label and size are noted in the wrapper immediately. BeginBufferWrite depends on that
    // size, since it may be called before the update has been replayed.
    b->SetStorage(mode, label, size);
    b->lost = false;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_UpdateBuffer);
        // The last field says whether data follows the record. A null pointer sizes the buffer
        // without sending contents.
        Write(R::UpdateBuffer{buffer, mode, label, size, flags, data ? 1u : 0u});
        // Bit 0 of the flags chooses between sending the pointer and copying the bytes. With the
        // bit set, the caller must keep the data alive until the update has been replayed.
        if (data)
            WriteBufferData(data, size, (flags & 1) != 0);
    }
    else if (m_RealDevice)
        m_RealDevice->UpdateBuffer(b->realBuffer, mode, label, size, data, flags);
}

// Returns memory for the caller to fill. A direct call maps the real buffer, while a recorded one
// hands out a staging block that EndBufferWrite copies into the stream. The call must be followed
// by EndBufferWrite before the next command uses the buffer.
void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, unsigned offset, unsigned size)
{
    ThreadedBuffer* b = static_cast<ThreadedBuffer*>(buffer);
    if (!m_Serialize)
        return m_RealDevice ? m_RealDevice->BeginBufferWrite(b->realBuffer, offset, size) : nullptr;
    // Offset 0 with size 0 stands for the whole buffer. For a 4096-byte buffer, (0, 0) gives 4096
    // bytes and (256, 128) gives 128 bytes starting at 256.
    const uint32_t bytes = offset == 0 && size == 0 ? (uint32_t)b->GetBufferSize() : size;
    // A block left from an earlier write that was not ended is freed here and its contents are
    // dropped. Pointers from that earlier call are invalid from now on.
    if (b->staging)
        OSTRA_FREE(kMemGfxThread, b->staging);
    // At least one byte is requested, so an empty buffer also gets a real allocation to point at.
    b->staging = static_cast<uint8_t*>(OSTRA_MALLOC_ALIGNED(kMemGfxThread, bytes ? bytes : 1, 32));
    b->writeOffset = offset;
    b->writeSize = bytes;
    return b->staging;
}

void GfxDeviceClient::EndBufferWrite(GfxBuffer* buffer, unsigned bytesWritten)
{
    ThreadedBuffer* b = static_cast<ThreadedBuffer*>(buffer);
    if (!m_Serialize)
    {
        if (m_RealDevice)
            m_RealDevice->EndBufferWrite(b->realBuffer, bytesWritten);
        return;
    }
    // A write of zero bytes sends no command, so the buffer keeps its contents. The staging block
    // is still freed below.
    if (bytesWritten > 0 && b->staging)
    {
        // Never more than was handed out.
        const uint32_t bytes = bytesWritten < b->writeSize ? bytesWritten : b->writeSize;
        WriteCommand(kGfxCmd_EndBufferWrite);
        Write(R::EndBufferWrite{buffer, b->writeOffset, bytes});
        // The bytes are copied into the stream and not passed by pointer, because the staging
        // block is freed right after this.
        WriteBufferData(b->staging, bytes, false);
    }
    if (b->staging)
        OSTRA_FREE(kMemGfxThread, b->staging);
    b->staging = nullptr;
    b->writeOffset = b->writeSize = 0;
}

void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    ThreadedBuffer* b = static_cast<ThreadedBuffer*>(buffer);
    OnDeleteBuffer(b);
    // An unfinished write is abandoned together with the buffer. The staging memory belongs to
    // this side alone, so it can be freed without waiting.
    if (b->staging)
    {
        OSTRA_FREE(kMemGfxThread, b->staging);
        b->staging = nullptr;
    }
    if (m_Serialize)
    {
        // The wrapper is not deleted on this path. Commands ahead in the stream still refer to it,
        // so it goes with the command and must not be touched here afterwards.
        WriteCommand(kGfxCmd_DeleteBuffer);
        Write(b);
        SubmitCommands();
    }
    else
    {
        // On the direct path nothing is queued, so the real buffer and the wrapper can go at once,
        // the real one first because its pointer lives in the wrapper.
        if (m_RealDevice && b->realBuffer)
            m_RealDevice->DeleteBuffer(b->realBuffer);
        OSTRA_DELETE(b, kMemGfxThread);
    }
}

void GfxDeviceClient::ReleaseSharedMeshData(ThreadSharedObject* data)
{
    if (data == nullptr)
        return;
    if (m_Serialize)
    {
        // Behind the updates that read the data by pointer.
        WriteCommand(kGfxCmd_ReleaseSharedMeshData);
        Write(data);
        SubmitCommands();
    }
    else if (m_RealDevice)
        m_RealDevice->ReleaseSharedMeshData(data);
    else
        GfxDevice::ReleaseSharedMeshData(data);
}

void GfxDeviceClient::ReleaseSharedTextureData(ThreadSharedObject* data)
{
    if (data == nullptr)
        return;
    // The reference travels through the stream in the same way as in ReleaseSharedMeshData, so it
    // is dropped only once the earlier commands have been replayed.
    if (m_Serialize)
    {
        // Behind the uploads that read the pixels by pointer.
        WriteCommand(kGfxCmd_ReleaseSharedTextureData);
        Write(data);
        SubmitCommands();
    }
    else if (m_RealDevice)
        m_RealDevice->ReleaseSharedTextureData(data);
    else
        GfxDevice::ReleaseSharedTextureData(data);
}

VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    // Returns a client declaration, and no real one is created yet. That happens in GetRealDecl at
    // the first use with the real device.
    return gThreadedVertexDeclCache->GetVertexDecl(channels);
}

void GfxDeviceClient::CommitVertexDecls()
{
    gThreadedVertexDeclCache->Commit();
}

void GfxDeviceClient::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int vertexStreamCount,
                                  const DrawBuffersRange* drawRanges, int drawRangeCount, VertexDeclaration* vertexDecl,
                                  const ChannelAssigns& channels)
{
    // The recorded form is a fixed record, then the stream sources, then the draw ranges. Buffers
    // and the declaration stay client wrappers, to be resolved at replay. Both arrays are copied,
    // so the caller may reuse them on return.
    if (RecordWorkerOnly())
    {
        WriteCommand(kGfxCmd_DrawBuffers);
        Write(R::DrawBuffers{indexBuffer, vertexStreamCount, drawRangeCount, vertexDecl, channels});
        // Negative counts are treated as zero, which avoids a huge size after the conversion to
        // size_t.
        const size_t streamBytes = sizeof(VertexStreamSource) * (size_t)(vertexStreamCount > 0 ? vertexStreamCount : 0);
        void* out = m_CommandQueue->GetWriteDataPointer(streamBytes);
        if (out && streamBytes)
            memcpy(out, vertexStreams, streamBytes);
        const size_t rangeBytes = sizeof(DrawBuffersRange) * (size_t)(drawRangeCount > 0 ? drawRangeCount : 0);
        out = m_CommandQueue->GetWriteDataPointer(rangeBytes);
        if (out && rangeBytes)
            memcpy(out, drawRanges, rangeBytes);
        SubmitCommands();
        return;
    }
    if (!m_RealDevice)
        return;
    VertexStreamSource streams[4];
    // The direct path unwraps into a local array of four, so the count is held between 0 and 4: 6
    // becomes 4 and -1 becomes 0.
    const int count = vertexStreamCount < 0 ? 0 : (vertexStreamCount > 4 ? 4 : vertexStreamCount);
    for (int i = 0; i < count; ++i)
    {
        streams[i].buffer = RealBufferOf(vertexStreams[i].buffer);
        streams[i].stride = vertexStreams[i].stride;
    }
    // The declaration is translated here because the real device does not know the client's
    // wrapper. This is allowed on the direct path, where this thread drives the device itself.
    m_RealDevice->DrawBuffers(RealBufferOf(indexBuffer), streams, count, drawRanges, drawRangeCount, GetRealDecl(m_RealDevice, vertexDecl),
                              channels);
}

void GfxDeviceClient::ScheduleGeometryJobsInternal(GeometryJobFunc* job, const GeometryJobInstruction* instructions, unsigned count)
{
    if (RecordWorkerOnly())
    {
        WriteCommand(kGfxCmd_ScheduleGeometryJobs);
        Write(job);
        Write<uint32_t>(count);
        // The instructions are copied with the client's buffer wrappers in them. The job itself is
        // sent as a function pointer, so what the instructions point to must outlive the call.
        m_CommandQueue->WriteData(instructions, sizeof(GeometryJobInstruction) * count);
        SubmitCommands();
        return;
    }
    if (!m_RealDevice)
        return;
    // The caller's instructions are const and name client buffers, so the translation to real
    // buffers is done on a temporary copy.
    dynamic_array<GeometryJobInstruction> real(kMemTempAlloc);
    real.assign(instructions, instructions + count);
    for (GeometryJobInstruction& in : real)
    {
        in.vertexBuffer = RealBufferOf(in.vertexBuffer);
        in.indexBuffer = RealBufferOf(in.indexBuffer);
    }
    m_RealDevice->GetGeometryJobTasks().ScheduleGeometryJobs(*m_RealDevice, job, real.data(), count, true);
}

void GfxDeviceClient::ScheduleDynamicVBOGeometryJobsInternal(GeometryJobFunc* job, GeometryJobInstruction* instructions, unsigned count,
                                                             GfxPrimitiveType primitive, DynamicVBOChunkHandle* handle)
{
    // The chunk handle is allocated on the client, so the caller can use it for later draws at
    // once. The same handle is written to the stream, and that lets the render thread tie the
    // finished geometry to it.
    if (RecordWorkerOnly())
    {
        *handle = GetDynamicVBO().AllocateHandle();
        WriteCommand(kGfxCmd_ScheduleDynamicVBOGeometryJobs);
        Write(job);
        Write<uint32_t>(count);
        m_CommandQueue->WriteData(instructions, sizeof(GeometryJobInstruction) * count);
        Write<int32_t>(primitive);
        Write(*handle);
        SubmitCommands();
        return;
    }
    // The caller's handle and instructions go to the real device's scheduler as they are, so it
    // fills in the handle itself.
    if (m_RealDevice)
        m_RealDevice->GetGeometryJobTasks().ScheduleDynamicVBOGeometryJobs(*m_RealDevice, job, instructions, count, primitive, handle);
}

void GfxDeviceClient::PutGeometryJobFence(UniqueSmallID fence)
{
    // A fence that was already put, or cleared at the end of a frame, is ignored. Removing the ID
    // first means that a second call with the same fence sends nothing.
    if (!m_GeometryJobFences.Exists(fence))
        return;
    m_GeometryJobFences.DestroyID(fence);
    // The lower 24 bits are sent as the fence's index, without the bits above them. A fence value
    // of 0x01000005 is sent as 5.
    const uint32_t id = (uint32_t)fence & 0xFFFFFFu;
    if (RecordWorkerOnly())
    {
        WriteCommand(kGfxCmd_PutGeometryJobFence);
        Write<uint32_t>(id);
    }
    else if (m_RealDevice)
        m_RealDevice->GetGeometryJobTasks().PutGeometryJobFence(*m_RealDevice, id);
}

void GfxDeviceClient::EndGeometryJobFrame()
{
    // The client's fence IDs are invalidated in one go, so fences from the past frame fail the
    // check in PutGeometryJobFence. The command then ends the frame for the jobs on the real
    // device.
    m_GeometryJobFences.DestroyAllIndices();
    if (RecordWorkerOnly())
    {
        WriteCommand(kGfxCmd_EndGeometryJobFrame);
        SubmitCommands();
    }
    else if (m_RealDevice)
        m_RealDevice->GetGeometryJobTasks().EndGeometryJobFrame(*m_RealDevice);
}

void GfxDeviceClient::BeginDynamicBatching(const ChannelAssigns& channels, unsigned channelMask, unsigned stride,
                                           VertexDeclaration* declaration, unsigned maxVertices, unsigned maxIndices,
                                           GfxPrimitiveType topology)
{
    // Starts a batch that DynamicBatchMesh adds to and EndDynamicBatching closes. The three must
    // be called in that order. The declaration is recorded as a client wrapper, whereas the direct
    // call has to translate it first.
    if (RecordWorkerOnly())
    {
        WriteCommand(kGfxCmd_BeginDynamicBatching);
        Write(R::BeginDynamicBatching{channels, channelMask, stride, declaration, maxVertices, maxIndices, (int32_t)topology});
        return;
    }
    if (m_RealDevice)
        m_RealDevice->BeginDynamicBatching(channels, channelMask, stride, GetRealDecl(m_RealDevice, declaration), maxVertices,
                                           maxIndices, topology);
}

void GfxDeviceClient::DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices, unsigned firstVertex,
                                       unsigned vertexCount, const uint16_t* indices, unsigned indexCount,
                                       GfxTransformVerticesFlags flags)
{
    if (RecordWorkerOnly())
    {
        WriteCommand(kGfxCmd_DynamicBatchMesh);
        // The matrix is copied, but the indices are passed as a pointer. The mesh data must
        // therefore stay alive and unchanged until the command has been replayed.
        Write(R::DynamicBatchMesh{matrix, vertices, firstVertex, vertexCount, indices, indexCount, (uint32_t)flags});
        SubmitCommands();
        return;
    }
    if (m_RealDevice)
        m_RealDevice->DynamicBatchMesh(matrix, vertices, firstVertex, vertexCount, indices, indexCount, flags);
}

void GfxDeviceClient::EndDynamicBatching(TransformType transformType)
{
    if (RecordWorkerOnly())
    {
        WriteCommand(kGfxCmd_EndDynamicBatching);
        Write<int32_t>((int32_t)transformType);
        // Submitting at the end of the batch gets the finished draw under way without waiting for
        // later commands.
        SubmitCommands();
        return;
    }
    if (m_RealDevice)
        m_RealDevice->EndDynamicBatching(transformType);
}

void GfxDeviceClient::AddSetPassStat()
{
    if (RecordWorkerOnly())
        WriteCommand(kGfxCmd_AddSetPassStat);
    else if (m_RealDevice)
        m_RealDevice->AddSetPassStat();
}

void GfxDeviceClient::ReleaseAsyncCommandHeader(GfxDeviceAsyncCommand::Arg* header)
{
    if (RecordWorkerOnly())
    {
        // The header is released in stream order, behind the commands that still use it. The
        // caller must not touch it after this call.
        WriteCommand(kGfxCmd_ReleaseAsyncCommandHeader);
        Write(header);
    }
    else if (m_RealDevice)
        m_RealDevice->ReleaseAsyncCommandHeader(header);
}

void GfxDeviceClient::SwapDynamicVBOBuffers(unsigned frame)
{
    // The client's own dynamic buffers are swapped first, then the real device's are told to
    // follow with the same frame number.
    GfxDevice::SwapDynamicVBOBuffers(frame);
    if (RecordWorkerOnly())
    {
        WriteCommand(kGfxCmd_SwapDynamicVBOBuffers);
        Write<uint32_t>(frame);
        SubmitCommands();
    }
    else if (m_RealDevice)
        m_RealDevice->SwapDynamicVBOBuffers(frame);
}

GPUSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinPoseBuffer()
{
    // The wrapper serves as the handle from the start. Its realBuffer is filled directly or at
    // replay, as for index and vertex buffers.
    ThreadedGPUSkinPoseBuffer* b = OSTRA_NEW(ThreadedGPUSkinPoseBuffer, kMemGfxThread)();
    if (RecordWorkerOnly())
    {
        WriteCommand(kGfxCmd_CreateGPUSkinPoseBuffer);
        Write(b);
        SubmitCommands();
    }
    else if (m_RealDevice)
        b->realBuffer = m_RealDevice->CreateGPUSkinPoseBuffer();
    return AsPoseHandle(b);
}

void GfxDeviceClient::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer)
{
    ThreadedGPUSkinPoseBuffer* b = AsClientPose(poseBuffer);
    if (b == nullptr)
        return;
    // On the recorded path the wrapper is left to the command, since earlier skinning commands may
    // still name it. On the direct path it is deleted here after its real buffer.
    if (RecordWorkerOnly())
    {
        WriteCommand(kGfxCmd_DeleteGPUSkinPoseBuffer);
        Write(b);
        SubmitCommands();
        return;
    }
    if (m_RealDevice && b->realBuffer)
        m_RealDevice->DeleteGPUSkinPoseBuffer(b->realBuffer);
    OSTRA_DELETE(b, kMemGfxThread);
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const Matrix4x4f* bones, int boneCount)
{
    ThreadedGPUSkinPoseBuffer* b = AsClientPose(poseBuffer);
    if (b == nullptr)
        return;
    // The bone count is stored on the client at once, so it can be read before the upload has been
    // replayed.
    b->SetBoneCount(boneCount);
    if (RecordWorkerOnly())
    {
        WriteCommand(kGfxCmd_UpdateSkinPoseBuffer);
        Write(b);
        Write<int32_t>(boneCount);
        // The matrices are copied behind the count. With a count of zero or less nothing follows,
        // and the reader must skip the block in the same case. A count of 10 sends ten matrices.
        if (boneCount > 0)
            WriteBufferData(bones, sizeof(Matrix4x4f) * (size_t)boneCount, false);
        SubmitCommands();
    }
    else if (m_RealDevice)
        m_RealDevice->UpdateSkinPoseBuffer(b->realBuffer, bones, boneCount);
}

void GfxDeviceClient::SkinOnGPU(const VertexStreamSource& sourceMesh, GfxBuffer* skinBuffer, GPUSkinPoseBuffer* poseBuffer,
                                GfxBuffer* destBuffer, int vertexCount, int bonesPerVertex, unsigned channelMask, bool lastThisFrame)
{
    ThreadedGPUSkinPoseBuffer* pose = AsClientPose(poseBuffer);
    if (RecordWorkerOnly())
    {
        WriteCommand(kGfxCmd_SkinOnGPU);
        // The record names the wrappers of the source, skin, pose and destination buffers. Their
        // real buffers may not exist yet, so they are looked up at replay. A null pose stays null
        // on both paths.
        R::SkinOnGPU s = {};
        s.sourceBuffer = sourceMesh.buffer;
        s.sourceStride = sourceMesh.stride;
        s.skinBuffer = skinBuffer;
        s.poseBuffer = pose;
        s.destBuffer = destBuffer;
        s.vertexCount = vertexCount;
        s.bonesPerVertex = bonesPerVertex;
        s.channelMask = channelMask;
        s.lastThisFrame = lastThisFrame ? 1 : 0;
        Write(s);
        SubmitCommands();
    }
    else if (m_RealDevice)
    {
        VertexStreamSource source = {RealBufferOf(sourceMesh.buffer), sourceMesh.stride};
        m_RealDevice->SkinOnGPU(source, RealBufferOf(skinBuffer), pose ? pose->realBuffer : nullptr, RealBufferOf(destBuffer), vertexCount,
                                bonesPerVertex, channelMask, lastThisFrame);
    }
}

DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    // The dynamic buffer writes its commands through this client, so it must be deleted while the
    // client's stream still works. The destructor does this first.
    return OSTRA_NEW(ThreadedDynamicVBO, kMemGfxDevice)(*this);
}

// ---- render surfaces and targets ---------------------------------------------------------------

void GfxDeviceClient::SetSurfaceUsage(RenderSurfaceBase* rs, int state)
{
    // Usage state is kept in the client wrapper. In this code 0 is set by a reset or a discard, 1
    // by Clear, 2 by a draw, and 3 when a used surface is unbound. A null surface is ignored, so
    // callers need not check empty slots.
    if (rs)
        AsClientSurface(rs)->usageState = state;
}

void GfxDeviceClient::ResetBackBufferUsage()
{
    SetSurfaceUsage(m_BackBufferColor, 0);
    SetSurfaceUsage(m_BackBufferDepth, 0);
}

RenderSurfaceBase* GfxDeviceClient::AllocRenderSurface(bool colorSurface)
{
    // The wrapper is returned with an empty description, which the caller fills before it creates
    // the platform part. realSurface comes from the direct call, or from the replayed command,
    // which gets the wrapper's address.
    ClientDeviceRenderSurface* rs =
        static_cast<ClientDeviceRenderSurface*>(OSTRA_MALLOC_ALIGNED(kMemGfxThread, sizeof(ClientDeviceRenderSurface), 16));
    memset((void*)rs, 0, sizeof(*rs));
    rs->samples = 1;
    rs->colorSurface = colorSurface ? 1 : 0;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_AllocRenderSurface);
        Write<RenderSurfaceBase*>(rs);
        Write<uint32_t>(colorSurface ? 1 : 0);
    }
    else if (m_RealDevice)
        rs->realSurface = m_RealDevice->AllocRenderSurface(colorSurface);
    return rs;
}

void GfxDeviceClient::DeallocRenderSurface(RenderSurfaceBase* rs)
{
    if (rs == nullptr)
        return;
    // The memory is not freed here when the call is recorded, because commands ahead in the stream
    // may still read the wrapper. Otherwise it is freed below with the allocator used in
    // AllocRenderSurface.
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DeallocRenderSurface);
        Write(rs);
        return;
    }
    if (m_RealDevice && RealSurfaceOf(rs))
        m_RealDevice->DeallocRenderSurface(RealSurfaceOf(rs));
    OSTRA_FREE(kMemGfxThread, rs);
}

bool GfxDeviceClient::CreateColorRenderSurfacePlatform(RenderSurfaceBase* rs, RenderTextureFormat format)
{
    // The recorded path returns true before the surface has been created, so success here means
    // only that the request was queued. The direct path returns the device's real answer.
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CreateColorRenderSurfacePlatform);
        Write(rs);
        Write<int32_t>(format);
        return true;
    }
    RenderSurfaceBase* real = RealSurfaceOf(rs);
    if (!m_RealDevice || !real)
        return false;
    // The caller described the surface in the client wrapper, and the real device reads its own
    // object. The common part is copied over first so that both agree on size and format.
    memcpy((void*)real, (const void*)rs, sizeof(RenderSurfaceBase));
    return m_RealDevice->CreateColorRenderSurfacePlatform(real, format);
}

bool GfxDeviceClient::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* rs, DepthBufferFormat format)
{
    // Behaves like the color variant: queued calls report true, and direct ones copy the
    // description and return the device's answer.
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CreateDepthRenderSurfacePlatform);
        Write(rs);
        Write<int32_t>(format);
        return true;
    }
    RenderSurfaceBase* real = RealSurfaceOf(rs);
    if (!m_RealDevice || !real)
        return false;
    memcpy((void*)real, (const void*)rs, sizeof(RenderSurfaceBase));
    return m_RealDevice->CreateDepthRenderSurfacePlatform(real, format);
}

void GfxDeviceClient::AliasRenderSurfacePlatform(RenderSurfaceBase* rs, TextureID origTexID)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_AliasRenderSurfacePlatform);
        Write(rs);
        Write(origTexID);
        return;
    }
    RenderSurfaceBase* real = RealSurfaceOf(rs);
    if (!m_RealDevice || !real)
        return;
    // The description must reach the real surface before the alias is made, as in the two creation
    // methods.
    memcpy((void*)real, (const void*)rs, sizeof(RenderSurfaceBase));
    m_RealDevice->AliasRenderSurfacePlatform(real, origTexID);
}

void GfxDeviceClient::DestroyRenderSurfacePlatform(RenderSurfaceBase* rs)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DestroyRenderSurfacePlatform);
        Write(rs);
    }
    else if (m_RealDevice && RealSurfaceOf(rs))
        m_RealDevice->DestroyRenderSurfacePlatform(RealSurfaceOf(rs));
}

void GfxDeviceClient::CopyRenderSurfaceDesc(RenderSurfaceBase* dst, const RenderSurfaceBase* src)
{
    ClientDeviceRenderSurface* d = AsClientSurface(dst);
    const ClientDeviceRenderSurface* s = static_cast<const ClientDeviceRenderSurface*>(src);
    // The common description, secondWord and usageState are copied, and dst keeps its own
    // realSurface. The real surfaces then copy their descriptions separately, so both sides still
    // refer to their own objects.
    memcpy((void*)d, (const void*)s, sizeof(RenderSurfaceBase));
    d->secondWord = s->secondWord;
    d->usageState = s->usageState;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CopyRenderSurfaceDesc);
        Write(dst);
        // The source is sent by pointer and read at replay, so it must stay allocated until then.
        Write<const RenderSurfaceBase*>(src);
    }
    else if (m_RealDevice && d->realSurface && s->realSurface)
        m_RealDevice->CopyRenderSurfaceDesc(d->realSurface, s->realSurface);
}

bool GfxDeviceClient::IsRenderTargetConfigValid(unsigned width, unsigned height, RenderTextureFormat colorFormat,
                                                DepthBufferFormat depthFormat)
{
    // This question is answered on the calling thread without a command, also when the client
    // records. Without a real device the base class decides.
    return m_RealDevice ? m_RealDevice->IsRenderTargetConfigValid(width, height, colorFormat, depthFormat)
                        : GfxDevice::IsRenderTargetConfigValid(width, height, colorFormat, depthFormat);
}

void GfxDeviceClient::BeforeRenderTargetChange(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth)
{
    if (!IsTrackingUsage())
        return;
    // Looks at the targets that are about to be unbound. One that was used, meaning a nonzero
    // usageState, moves to state 3, while an unused one stays at 0. A surface that remains in the
    // same slot is left alone. Slots past count compare with null, so whatever is bound there
    // counts as leaving.
    for (int i = 0; i < 8; ++i)
    {
        RenderSurfaceBase* bound = m_ActiveRenderColorSurfaces[i].object;
        const RenderSurfaceBase* next = i < count ? colors[i].object : nullptr;
        if (bound && bound != next && AsClientSurface(bound)->usageState != 0)
            AsClientSurface(bound)->usageState = 3;
    }
    RenderSurfaceBase* boundDepth = m_ActiveRenderDepthSurface.object;
    if (boundDepth && boundDepth != depth.object && AsClientSurface(boundDepth)->usageState != 0)
        AsClientSurface(boundDepth)->usageState = 3;
}

void GfxDeviceClient::AfterRenderTargetChange()
{
    // Compares the first color target with the depth target and only logs when they differ; the
    // binding still takes effect. The back buffer is left out of this check.
    RenderSurfaceBase* color = m_ActiveRenderColorSurfaces[0].object;
    RenderSurfaceBase* depth = m_ActiveRenderDepthSurface.object;
    if (m_ActiveRenderTargetCount > 0 && color && !color->backBuffer && depth &&
        (color->width != depth->width || color->height != depth->height))
        DebugStringToFile("Dimensions of color surface does not match dimensions of depth surface", 0, __FILE__, __LINE__, kLogModeError);
}

void GfxDeviceClient::SetRenderTargets(const GfxRenderTargetSetup& setup)
{
    // The count is limited to the eight slots that the client tracks, so -1 becomes 0 and 12
    // becomes 8.
    const int count = setup.colorCount < 0 ? 0 : (setup.colorCount > 8 ? 8 : setup.colorCount);
    RenderSurfaceHandle colors[8];
    for (int i = 0; i < count; ++i)
        colors[i] = RenderSurfaceHandle(setup.color[i]);
    // This has to run before the members below change, since it compares the old targets with the
    // new ones.
    BeforeRenderTargetChange(count, colors, RenderSurfaceHandle(setup.depth));
    // Slots beyond the new count are emptied, so that no surface from an earlier, larger setup
    // stays bound on the client.
    for (int i = 0; i < 8; ++i)
        m_ActiveRenderColorSurfaces[i] = i < count ? colors[i] : RenderSurfaceHandle();
    m_ActiveRenderDepthSurface = RenderSurfaceHandle(setup.depth);
    m_ActiveRenderTargetCount = count;
    m_ActiveCubemapFace = setup.cubemapFace;
    m_ActiveDepthSlice = setup.depthSlice;
    AfterRenderTargetChange();
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetRenderTargets);
        // The setup is copied by value with client surfaces in it. The real ones are looked up at
        // replay, when their creation has gone through.
        Write(setup);
        SubmitCommands();
        return;
    }
    if (!m_RealDevice)
        return;
    GfxRenderTargetSetup real = setup;
    for (int i = 0; i < count; ++i)
    {
        RenderSurfaceBase* r = RealSurfaceOf(setup.color[i]);
        // A color surface without a real counterpart is replaced by the real back buffer, and so
        // is the depth surface below. Unwrapping the back buffer wrapper before it is attached
        // thus still gives a usable target.
        real.color[i] = r ? r : m_RealDevice->GetBackBufferColorSurface().object;
    }
    RenderSurfaceBase* d = RealSurfaceOf(setup.depth);
    real.depth = d ? d : m_RealDevice->GetBackBufferDepthSurface().object;
    m_RealDevice->SetRenderTargets(real);
}

RenderSurfaceHandle GfxDeviceClient::GetActiveRenderColorSurface(int index) const
{
    // The unsigned comparison also turns away negative indices. An index out of range yields an
    // empty handle.
    return (unsigned)index < 8u ? m_ActiveRenderColorSurfaces[index] : RenderSurfaceHandle();
}

int GfxDeviceClient::GetActiveRenderSurfaceWidth() const
{
    RenderSurfaceBase* rs = m_ActiveRenderColorSurfaces[0].object;
    if (!rs)
        return 0;
    // A wrapper can have a width of 0 while its real surface knows the size, as with a back buffer
    // whose description was not filled in on the client. The real width is used in that case.
    // Without a color target the result is 0.
    if (rs->width == 0 && RealSurfaceOf(rs))
        return RealSurfaceOf(rs)->width;
    return rs->width;
}

int GfxDeviceClient::GetActiveRenderSurfaceHeight() const
{
    RenderSurfaceBase* rs = m_ActiveRenderColorSurfaces[0].object;
    if (!rs)
        return 0;
    // Same fallback as for the width.
    if (rs->height == 0 && RealSurfaceOf(rs))
        return RealSurfaceOf(rs)->height;
    return rs->height;
}

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceHandle srcHandle, RenderSurfaceHandle dstHandle)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_ResolveColorSurface);
        // The client surfaces are sent and resolved at replay; the direct call below unwraps both
        // before it passes them on.
        Write(srcHandle.object);
        Write(dstHandle.object);
    }
    else if (m_RealDevice)
        m_RealDevice->ResolveColorSurface(RenderSurfaceHandle(RealSurfaceOf(srcHandle.object)), RenderSurfaceHandle(RealSurfaceOf(dstHandle.object)));
}

void GfxDeviceClient::ResolveDepthIntoTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_ResolveDepthIntoTexture);
        Write(R::SurfacePair{colorHandle.object, depthHandle.object});
    }
    else if (m_RealDevice)
        m_RealDevice->ResolveDepthIntoTexture(RenderSurfaceHandle(RealSurfaceOf(colorHandle.object)),
                                              RenderSurfaceHandle(RealSurfaceOf(depthHandle.object)));
}

void GfxDeviceClient::DiscardContents(RenderSurfaceHandle& rs)
{
    if (!rs.IsValid())
        return;
    // State 0 makes BeforeRenderTargetChange treat the surface as unused, so its contents are not
    // regarded as worth keeping. The mark is set at once on the client, ahead of the queued
    // command.
    SetSurfaceUsage(rs.object, 0);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DiscardContents);
        Write(rs.object);
    }
    else if (m_RealDevice)
    {
        // The real device takes the handle by reference, so a local one is passed. The caller's
        // handle keeps pointing at the client surface.
        RenderSurfaceHandle real(RealSurfaceOf(rs.object));
        m_RealDevice->DiscardContents(real);
    }
}

void GfxDeviceClient::IgnoreNextUnresolveOnCurrentRenderTarget()
{
    // Resets the usage of the bound targets on the client and writes no command. A later unbind
    // then finds state 0 and leaves it there.
    for (int i = 0; i < m_ActiveRenderTargetCount && i < 8; ++i)
        SetSurfaceUsage(m_ActiveRenderColorSurfaces[i].object, 0);
    SetSurfaceUsage(m_ActiveRenderDepthSurface.object, 0);
}

void GfxDeviceClient::IgnoreNextUnresolveOnRS(RenderSurfaceHandle rs)
{
    SetSurfaceUsage(rs.object, 0);
}

void GfxDeviceClient::SetSurfaceFlags(RenderSurfaceHandle surf, uint32_t flags, uint32_t keepFlags)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetSurfaceFlags);
        Write(R::SurfaceFlags{surf.object, flags, keepFlags});
    }
    else if (m_RealDevice)
        m_RealDevice->SetSurfaceFlags(RenderSurfaceHandle(RealSurfaceOf(surf.object)), flags, keepFlags);
}

void GfxDeviceClient::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // The command or the direct call goes out before the client's own wrappers are changed below,
    // so the given surfaces are passed on as the caller had them.
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetBackBufferColorDepthSurface);
        Write(color);
        Write(depth);
        SubmitCommands();
    }
    else if (m_RealDevice)
        m_RealDevice->SetBackBufferColorDepthSurface(RealSurfaceOf(color), RealSurfaceOf(depth));
    struct Pair
    {
        RenderSurfaceBase* given;
        RenderSurfaceBase* own;
    } pairs[2] = {{color, m_BackBufferColor}, {depth, m_BackBufferDepth}};
    for (const Pair& p : pairs)
    {
        if (!p.given || !p.own)
            continue;
        ClientDeviceRenderSurface* own = AsClientSurface(p.own);
        // The given description is copied into the client's permanent wrapper, whose address
        // callers may hold. Its link to the real surface is saved before and put back after the
        // copy, and backBuffer is set again in case the given surface did not have it.
        RenderSurfaceBase* ownReal = own->realSurface;
        memcpy((void*)own, (const void*)p.given, sizeof(RenderSurfaceBase));
        own->secondWord = AsClientSurface(p.given)->secondWord;
        own->usageState = AsClientSurface(p.given)->usageState;
        own->realSurface = ownReal;
        own->backBuffer = 1;
    }
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceHandle rs, RenderSurfaceHandle rd, int x, int y, int width, int height)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_GrabIntoRenderTexture);
        // Both surfaces go as client pointers with the rectangle, and the submit lets the copy
        // start without waiting for further commands.
        Write(R::GrabIntoRenderTexture{rs.object, rd.object, x, y, width, height});
        SubmitCommands();
    }
    else if (m_RealDevice)
        m_RealDevice->GrabIntoRenderTexture(RenderSurfaceHandle(RealSurfaceOf(rs.object)), RenderSurfaceHandle(RealSurfaceOf(rd.object)), x,
                                            y, width, height);
}

void GfxDeviceClient::SetActiveContext(void* context)
{
    // Waits for the result because a new context can bring other real back buffer surfaces, and
    // the caller must not go on with the old ones.
    if (BeginWaitingCommand())
    {
        WriteCommand(kGfxCmd_SetActiveContext);
        Write(context);
        // The client's back buffer wrappers travel along so that the render thread can attach the
        // new real surfaces to them. The direct path does the same itself right after the switch.
        Write(m_BackBufferColor);
        Write(m_BackBufferDepth);
        SubmitCommands();
        WaitForSignal();
    }
    else if (m_RealDevice)
    {
        m_RealDevice->SetActiveContext(context);
        AttachRealBackBufferSurface(AsClientSurface(m_BackBufferColor), m_RealDevice->GetBackBufferColorSurface().object);
        AttachRealBackBufferSurface(AsClientSurface(m_BackBufferDepth), m_RealDevice->GetBackBufferDepthSurface().object);
    }
    EndWaitingCommand();
}

// ---- textures ----------------------------------------------------------------------------------

void GfxDeviceClient::RegisterNativeTexture(TextureID texture, int nativeTex, TextureDimension dim)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_RegisterNativeTexture);
        Write(R::NativeTexture{texture, nativeTex, dim});
        SubmitCommands();
    }
    else if (m_RealDevice)
        m_RealDevice->RegisterNativeTexture(texture, nativeTex, dim);
}

void GfxDeviceClient::UnregisterNativeTexture(TextureID texture)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_UnregisterNativeTexture);
        Write(texture);
        SubmitCommands();
    }
    else if (m_RealDevice)
        m_RealDevice->UnregisterNativeTexture(texture);
}

void GfxDeviceClient::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* srcData, int srcSize, int width,
                                      int height, TextureFormat format, int mipCount, uint32_t uploadFlags, TextureColorSpace colorSpace)
{
    // The client counts the memory of the full mip chain at once, with depth and element count 1
    // for a plain 2D texture. The size comes from the format and dimensions, not from srcSize.
    CountClientUpload(texture, TextureChainBytes(format, width, height, 1, 1, mipCount));
    if (RecordEither())
    {
        // Uploads are not kept in display lists. The open recording is marked as failed, but the
        // command is still written.
        MarkRecordingFailed();
        WriteCommand(kGfxCmd_UploadTexture2D);
        Write(R::UploadTexture2D{texture, dimension, srcSize, width, height, format, mipCount, uploadFlags, 0, colorSpace});
        // Bit 0 of uploadFlags sends the pointer rather than the pixels, and the data must then
        // live until replay. A negative srcSize is taken as 0 for the block.
        WriteBufferData(srcData, (size_t)(srcSize > 0 ? srcSize : 0), (uploadFlags & 1) != 0);
    }
    else if (m_RealDevice)
        m_RealDevice->UploadTexture2D(texture, dimension, srcData, srcSize, width, height, format, mipCount, uploadFlags, colorSpace);
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const uint8_t* srcData, int srcSize, int mipLevel, int x, int y, int width,
                                             int height, TextureFormat format, TextureColorSpace colorSpace)
{
    // A partial update does not touch the client's memory count, because the texture's storage
    // keeps its size. The pixels are copied in this case, so the caller may free them on return.
    if (RecordEither())
    {
        MarkRecordingFailed();
        WriteCommand(kGfxCmd_UploadTextureSubData2D);
        Write(R::UploadTextureSubData2D{texture, srcSize, mipLevel, x, y, width, height, format, colorSpace});
        WriteBufferData(srcData, (size_t)(srcSize > 0 ? srcSize : 0), false);
    }
    else if (m_RealDevice)
        m_RealDevice->UploadTextureSubData2D(texture, srcData, srcSize, mipLevel, x, y, width, height, format, colorSpace);
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const uint8_t* srcData, int srcSize, int faceDataSize, int size,
                                        TextureFormat format, int mipCount, uint32_t uploadFlags, TextureColorSpace colorSpace)
{
    // A cube counts as six elements of size by size, so its total is six times that of one face
    // with its mips.
    CountClientUpload(texture, TextureChainBytes(format, size, size, 1, 6, mipCount));
    if (RecordEither())
    {
        MarkRecordingFailed();
        WriteCommand(kGfxCmd_UploadTextureCube);
        Write(R::UploadTextureCube{texture, srcSize, faceDataSize, size, format, mipCount, uploadFlags, colorSpace});
        WriteBufferData(srcData, (size_t)(srcSize > 0 ? srcSize : 0), (uploadFlags & 1) != 0);
    }
    else if (m_RealDevice)
        m_RealDevice->UploadTextureCube(texture, srcData, srcSize, faceDataSize, size, format, mipCount, uploadFlags, colorSpace);
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const uint8_t* srcData, int srcSize, int width, int height, int depth,
                                      TextureFormat format, int mipCount, uint32_t uploadFlags)
{
    // Depth is passed as the depth argument here and not as an element count. The two differ
    // because the depth of a volume shrinks from mip to mip, while the number of array slices does
    // not.
    CountClientUpload(texture, TextureChainBytes(format, width, height, depth, 1, mipCount));
    if (RecordEither())
    {
        MarkRecordingFailed();
        WriteCommand(kGfxCmd_UploadTexture3D);
        Write(R::UploadTexture3D{texture, srcSize, width, height, depth, format, mipCount, uploadFlags});
        WriteBufferData(srcData, (size_t)(srcSize > 0 ? srcSize : 0), (uploadFlags & 1) != 0);
    }
    else if (m_RealDevice)
        m_RealDevice->UploadTexture3D(texture, srcData, srcSize, width, height, depth, format, mipCount, uploadFlags);
}

void GfxDeviceClient::UploadTexture2DArray(TextureID texture, const uint8_t* srcData, size_t elementSize, int width, int height, int depth,
                                           TextureFormat format, int mipCount, uint32_t uploadFlags, TextureColorSpace colorSpace)
{
    // The slices are passed as the element count, so each contributes a full mip chain.
    CountClientUpload(texture, TextureChainBytes(format, width, height, 1, depth, mipCount));
    if (RecordEither())
    {
        MarkRecordingFailed();
        WriteCommand(kGfxCmd_UploadTexture2DArray);
        Write(R::UploadTexture2DArray{texture, (uint32_t)elementSize, width, height, depth, format, mipCount, uploadFlags, colorSpace});
        // elementSize covers one slice, so the block is elementSize times depth. Four slices of
        // 1000 bytes send 4000 bytes, and a negative depth sends none.
        WriteBufferData(srcData, elementSize * (size_t)(depth > 0 ? depth : 0), (uploadFlags & 1) != 0);
    }
    else if (m_RealDevice)
        m_RealDevice->UploadTexture2DArray(texture, srcData, elementSize, width, height, depth, format, mipCount, uploadFlags, colorSpace);
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    // Render jobs still running may sample the texture.
    GfxDeviceWaitForAllRenderJobsToComplete();
    // The count is corrected at once on the client, while the texture itself goes when the command
    // is reached.
    UncountTexture(texture);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DeleteTexture);
        Write(texture);
    }
    else if (m_RealDevice)
        m_RealDevice->DeleteTexture(texture);
}

void GfxDeviceClient::CopyTexture(TextureID src, TextureID dst)
{
    // The two textures are named by ID, so nothing needs unwrapping on the direct path. A
    // recording that contains a copy is marked as failed.
    if (RecordEither())
    {
        MarkRecordingFailed();
        WriteCommand(kGfxCmd_CopyTexture);
        Write(R::TexturePair{src, dst});
    }
    else if (m_RealDevice)
        m_RealDevice->CopyTexture(src, dst);
}

void GfxDeviceClient::CopyTexture(TextureID src, int srcElement, int srcMip, int srcMipCount, TextureID dst, int dstElement, int dstMip,
                                  int dstMipCount)
{
    if (RecordEither())
    {
        MarkRecordingFailed();
        WriteCommand(kGfxCmd_CopyTextureSlice);
        // Source and destination are packed as four values each into one array: ID, element, mip
        // and mip count. The reader depends on this order.
        const int32_t a[8] = {(int32_t)src.m_ID, srcElement, srcMip, srcMipCount, (int32_t)dst.m_ID, dstElement, dstMip, dstMipCount};
        Write(a);
    }
    else if (m_RealDevice)
        m_RealDevice->CopyTexture(src, srcElement, srcMip, srcMipCount, dst, dstElement, dstMip, dstMipCount);
}

void GfxDeviceClient::CopyTexture(TextureID src, int srcElement, int srcMip, int srcMipCount, int srcX, int srcY, int srcWidth,
                                  int srcHeight, TextureID dst, int dstElement, int dstMip, int dstMipCount, int dstX, int dstY)
{
    if (RecordEither())
    {
        MarkRecordingFailed();
        WriteCommand(kGfxCmd_CopyTextureRegion);
        // Eight source values come first, including the rectangle, and six destination values
        // follow. The destination has a position but no size of its own, because the source
        // rectangle gives it.
        const int32_t a[14] = {(int32_t)src.m_ID, srcElement, srcMip, srcMipCount, srcX, srcY, srcWidth, srcHeight,
                               (int32_t)dst.m_ID, dstElement, dstMip, dstMipCount, dstX, dstY};
        Write(a);
    }
    else if (m_RealDevice)
        m_RealDevice->CopyTexture(src, srcElement, srcMip, srcMipCount, srcX, srcY, srcWidth, srcHeight, dst, dstElement, dstMip,
                                  dstMipCount, dstX, dstY);
}

GfxDevice::SparseTextureInfo GfxDeviceClient::CreateSparseTexture(TextureID texture, int width, int height, TextureFormat format,
                                                                  int mipCount, TextureColorSpace colorSpace)
{
    // This is the answer when neither a worker nor a real device fills in a better one.
    SparseTextureInfo result = {1, 1};
    MarkRecordingFailed();
    if (BeginWaitingCommand())
    {
        WriteCommand(kGfxCmd_CreateSparseTexture);
        // The record contains the address of the local result. This function must not return
        // before the signal, or the render thread would write into a dead stack frame.
        Write(R::CreateSparseTexture{texture, width, height, format, mipCount, colorSpace, &result});
        SubmitCommands();
        WaitForSignal();
    }
    else if (m_RealDevice)
        result = m_RealDevice->CreateSparseTexture(texture, width, height, format, mipCount, colorSpace);
    EndWaitingCommand();
    return result;
}

void GfxDeviceClient::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* srcData, int srcSize,
                                              int srcPitch)
{
    if (m_Serialize)
    {
        MarkRecordingFailed();
        // Without data the size is sent as 0 whatever the caller passed, so the reader knows that
        // no block follows. The direct path leaves both values to the real device.
        const int size = srcData ? srcSize : 0;
        WriteCommand(kGfxCmd_UploadSparseTextureTile);
        Write(R::UploadSparseTile{texture, tileX, tileY, mip, size, srcPitch});
        if (size > 0)
            WriteBufferData(srcData, (size_t)size, false);
    }
    else if (m_RealDevice)
        m_RealDevice->UploadSparseTextureTile(texture, tileX, tileY, mip, srcData, srcSize, srcPitch);
}

// ---- immediate mode ----------------------------------------------------------------------------

#define OSTRA_CLIENT_IMMEDIATE3(Name, Submit)                                                                  \
    void GfxDeviceClient::Name(float x, float y, float z)                                                      \
    {                                                                                                          \
        if (m_Serialize)                                                                                       \
        {                                                                                                      \
            WriteCommand(kGfxCmd_##Name);                                                                      \
            Write(R::Vector3{x, y, z});                                                                        \
            if (Submit)                                                                                        \
                SubmitCommands();                                                                              \
        }                                                                                                      \
        else if (m_RealDevice)                                                                                 \
            m_RealDevice->Name(x, y, z);                                                                       \
    }
// Only the vertex call submits. Normals and texture coordinates describe a vertex still to come,
// so they can stay in the buffer until that vertex is written.
OSTRA_CLIENT_IMMEDIATE3(ImmediateVertex, true)
OSTRA_CLIENT_IMMEDIATE3(ImmediateNormal, false)
OSTRA_CLIENT_IMMEDIATE3(ImmediateTexCoordAll, false)
#undef OSTRA_CLIENT_IMMEDIATE3

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_ImmediateColor);
        Write(ColorRGBAf(r, g, b, a));
    }
    else if (m_RealDevice)
        m_RealDevice->ImmediateColor(r, g, b, a);
}

void GfxDeviceClient::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_ImmediateTexCoord);
        Write(R::TexCoord{unit, x, y, z});
    }
    else if (m_RealDevice)
        m_RealDevice->ImmediateTexCoord(unit, x, y, z);
}

void GfxDeviceClient::ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns* channels)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_ImmediateBegin);
        R::ImmediateBegin b = {};
        b.type = type;
        b.hasChannels = channels ? 1 : 0;
        Write(b);
        // The channels follow the record only if hasChannels is 1; otherwise the next item is
        // already the next command.
        if (channels)
            Write(*channels);
        SubmitCommands();
    }
    else if (m_RealDevice)
        m_RealDevice->ImmediateBegin(type, channels);
}

void GfxDeviceClient::ImmediateEnd()
{
    // The draw happens at the end of the immediate block, so this is where the bound targets are
    // marked as drawn to.
    BeforeDrawCall();
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_ImmediateEnd);
        SubmitCommands();
    }
    else if (m_RealDevice)
        m_RealDevice->ImmediateEnd();
}

void GfxDeviceClient::BeforeDrawCall()
{
    if (!IsTrackingUsage())
        return;
    // Marks the active color targets and the depth target with state 2. BeforeRenderTargetChange
    // later uses the nonzero state to recognize them as used.
    for (int i = 0; i < m_ActiveRenderTargetCount && i < 8; ++i)
        SetSurfaceUsage(m_ActiveRenderColorSurfaces[i].object, 2);
    SetSurfaceUsage(m_ActiveRenderDepthSurface.object, 2);
}

// ---- readback ----------------------------------------------------------------------------------

bool GfxDeviceClient::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    // The default holds if there is no device to ask. The command carries the address of this
    // variable and the caller's pixel buffer, and both have to stay valid until the signal has
    // come.
    bool result = false;
    if (BeginWaitingCommand())
    {
        WriteCommand(kGfxCmd_CaptureScreenshot);
        Write(R::CaptureScreenshot{left, bottom, width, height, rgba32, &result});
        SubmitCommands();
        WaitForSignal();
    }
    else if (m_RealDevice)
        result = m_RealDevice->CaptureScreenshot(left, bottom, width, height, rgba32);
    EndWaitingCommand();
    return result;
}

bool GfxDeviceClient::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY)
{
    bool result = false;
    // The image is passed by address and filled by the render thread, so the caller's image must
    // not be used elsewhere until this call returns.
    if (BeginWaitingCommand())
    {
        WriteCommand(kGfxCmd_ReadbackImage);
        Write(R::ReadbackImage{&image, left, bottom, width, height, destX, destY, &result});
        SubmitCommands();
        WaitForSignal();
    }
    else if (m_RealDevice)
        result = m_RealDevice->ReadbackImage(image, left, bottom, width, height, destX, destY);
    EndWaitingCommand();
    return result;
}

// ---- names, natives, markers -------------------------------------------------------------------

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    if (m_Serialize)
    {
        // Writes its own header because a texture is named by ID and WriteName takes a pointer.
        // The length in the header includes the terminating zero, as WriteNameBytes expects.
        MarkRecordingFailed();
        WriteCommand(kGfxCmd_SetTextureName);
        Write(R::NamedTexture{texture, (uint32_t)(name ? strlen(name) + 1 : 1)});
        WriteNameBytes(name);
    }
    else if (m_RealDevice)
        m_RealDevice->SetTextureName(texture, name);
}

void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceBase* rs, const char* name)
{
    // The recorded call sends the client surface, and the direct one sends the real surface behind
    // it.
    if (m_Serialize)
        WriteName(kGfxCmd_SetRenderSurfaceName, rs, name);
    else if (m_RealDevice)
        m_RealDevice->SetRenderSurfaceName(RealSurfaceOf(rs), name);
}

void GfxDeviceClient::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (m_Serialize)
        WriteName(kGfxCmd_SetBufferName, buffer, name);
    else if (m_RealDevice)
        m_RealDevice->SetBufferName(RealBufferOf(buffer), name);
}

void GfxDeviceClient::SetGpuProgramName(GpuProgram* program, const char* name)
{
    // A program compiled on another thread (through the creation queue) is named only by the
    // stream's one writer; the name is a debugging aid, so the other thread's is dropped.
    if (m_Threaded && !Thread::EqualsCurrentThreadID(m_WriterThread))
        return;
    if (m_Serialize)
        WriteName(kGfxCmd_SetGpuProgramName, program, name);
    else if (m_RealDevice)
        m_RealDevice->SetGpuProgramName(program, name);
}

void GfxDeviceClient::WakeRenderThread()
{
    // Wakes the render thread without writing a command, so that it looks for work other than the
    // stream, such as queued programs.
    if (m_Threaded)
        m_CommandQueue->SendWriteSignal();
}

void* GfxDeviceClient::GetNativeGfxDevice()
{
    // The native device is fetched under thread ownership, so the render thread is not using the
    // real device during the query. Each outermost call costs a handover in both directions.
    AcquireThreadOwnership();
    void* result = m_RealDevice ? m_RealDevice->GetNativeGfxDevice() : nullptr;
    ReleaseThreadOwnership();
    return result;
}

intptr_t GfxDeviceClient::GetNativeTexturePointer(TextureID id)
{
    // Uses the same ownership handover as GetNativeGfxDevice. It also makes sure that commands
    // written earlier, such as the texture's upload, have been replayed before the pointer is
    // read.
    AcquireThreadOwnership();
    const intptr_t result = m_RealDevice ? m_RealDevice->GetNativeTexturePointer(id) : 0;
    ReleaseThreadOwnership();
    return result;
}

void GfxDeviceClient::InsertCustomMarker(int eventId)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_InsertCustomMarker);
        Write<int32_t>(eventId);
    }
    else if (m_RealDevice)
        m_RealDevice->InsertCustomMarker(eventId);
}

void GfxDeviceClient::InsertCustomMarkerCallback(void (*callback)(int), int data)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_InsertCustomMarkerCallback);
        // The callback runs on the render thread when the stream reaches it, so it must not rely
        // on the caller's thread or on data that may be gone by then.
        Write(callback);
        Write<int32_t>(data);
    }
    else if (m_RealDevice)
        m_RealDevice->InsertCustomMarkerCallback(callback, data);
}

void GfxDeviceClient::AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, TextureID texture)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_AsyncResourceUpload);
        Write<int32_t>(timeSliceMs);
        Write<int32_t>(bufferSizeMB);
        Write(texture);
        SubmitCommands();
    }
    else if (m_RealDevice)
        m_RealDevice->AsyncResourceUpload(timeSliceMs, bufferSizeMB, texture);
}

void GfxDeviceClient::SyncAsyncResourceUpload(TextureID texture, AsyncFence fence, int bufferSizeMB)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SyncAsyncResourceUpload);
        Write(texture);
        // The fence is copied by value, and the submit lets the render thread act on it without
        // waiting for more commands.
        Write(fence);
        Write<int32_t>(bufferSizeMB);
        SubmitCommands();
    }
    else if (m_RealDevice)
        m_RealDevice->SyncAsyncResourceUpload(texture, fence, bufferSizeMB);
}

// ---- compute and null geometry -----------------------------------------------------------------

namespace
{
ClientComputeCell* NewComputeCell(void* real, uint32_t size)
{
    ClientComputeCell* cell = OSTRA_NEW(ClientComputeCell, kMemGfxThread)();
    cell->real = real;
    cell->size = size;
    return cell;
}

ComputeProgramHandle RealProgramOf(ComputeProgramHandle handle)
{
    // A null handle stays null, and a cell whose real object has not been made also gives a null
    // handle. It is meant for the direct path, since a queued creation may not have filled the
    // cell yet.
    return ComputeProgramHandle(handle.object ? static_cast<ClientComputeCell*>(handle.object)->real : nullptr);
}

ConstantBufferHandle RealConstantBufferOf(ConstantBufferHandle handle)
{
    return ConstantBufferHandle(handle.object ? static_cast<ClientComputeCell*>(handle.object)->real : nullptr);
}
} // namespace

void GfxDeviceClient::SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size)
{
    if (m_Serialize)
    {
        MarkRecordingFailed();
        WriteCommand(kGfxCmd_SetComputeBufferData);
        Write(buffer);
        Write<uint32_t>((uint32_t)size);
        // The data is copied into the stream in chunks, so the caller may reuse its memory on
        // return. The size ahead of it is written as 32 bits.
        m_CommandQueue->WriteStreamingData(data, size, 4, 4096);
    }
    else if (m_RealDevice)
        m_RealDevice->SetComputeBufferData(buffer, data, size);
}

void GfxDeviceClient::GetComputeBufferData(ComputeBufferID buffer, void* dest, size_t destSize)
{
    // The render thread writes straight into dest, so the call waits until this is done. The
    // caller's buffer must hold destSize bytes.
    if (BeginWaitingCommand())
    {
        WriteCommand(kGfxCmd_GetComputeBufferData);
        Write(buffer);
        Write<uint32_t>((uint32_t)destSize);
        Write(dest);
        SubmitCommands();
        WaitForSignal();
    }
    else if (m_RealDevice)
        m_RealDevice->GetComputeBufferData(buffer, dest, destSize);
    EndWaitingCommand();
}

ComputeProgramHandle GfxDeviceClient::CreateComputeProgram(const uint8_t* code, unsigned codeSize)
{
    // The handle is valid at once, but its real program appears only when the command has been
    // replayed. Compilation errors are therefore not visible here on the recorded path.
    ClientComputeCell* cell = NewComputeCell(nullptr, 0);
    if (m_Serialize)
    {
        MarkRecordingFailed();
        WriteCommand(kGfxCmd_CreateComputeProgram);
        Write(cell);
        Write<uint32_t>(codeSize);
        m_CommandQueue->WriteStreamingData(code, codeSize, 4, 4096);
    }
    else if (m_RealDevice)
        cell->real = m_RealDevice->CreateComputeProgram(code, codeSize).object;
    return ComputeProgramHandle(cell);
}

void GfxDeviceClient::DestroyComputeProgram(ComputeProgramHandle& program)
{
    ClientComputeCell* cell = static_cast<ClientComputeCell*>(program.object);
    // The caller's handle is cleared first, also for a null program, so it cannot be used again
    // after this call.
    program.Reset();
    if (cell == nullptr)
        return;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DestroyComputeProgram);
        // The cell goes with the command, because earlier commands in the stream still name it. On
        // the direct path it is freed below, after the real program.
        Write(cell);
        return;
    }
    if (m_RealDevice && cell->real)
    {
        ComputeProgramHandle real(cell->real);
        m_RealDevice->DestroyComputeProgram(real);
    }
    OSTRA_DELETE(cell, kMemGfxThread);
}

void GfxDeviceClient::ResolveComputeProgramResources(ComputeProgramHandle program, ComputeShaderKernel& kernel,
                                                     std::vector<ComputeShaderCB>& constantBuffers,
                                                     std::vector<ComputeShaderParam>& uniforms, bool preserveBindings)
{
    if (program.object == nullptr)
        return;
    // The kernel and both vectors are passed by address and read or filled on the render thread.
    // Waiting keeps them alive and makes the results available on return.
    if (BeginWaitingCommand())
    {
        WriteCommand(kGfxCmd_ResolveComputeProgramResources);
        Write(program.object);
        Write(&kernel);
        Write(&constantBuffers);
        Write(&uniforms);
        Write<uint32_t>(preserveBindings ? 1u : 0u); // the flag byte and three filler bytes
        SubmitCommands();
        WaitForSignal();
    }
    else if (m_RealDevice)
        m_RealDevice->ResolveComputeProgramResources(RealProgramOf(program), kernel, constantBuffers, uniforms, preserveBindings);
    EndWaitingCommand();
}

void GfxDeviceClient::SetComputeUniform(ComputeProgramHandle program, const ComputeShaderParam& param, size_t size, const void* data)
{
    // Without a program or data there is nothing to set, so no command is written.
    if (program.object == nullptr || data == nullptr)
        return;
    if (m_Serialize)
    {
        // The values are copied into the stream: the caller's memory may change before the worker runs.
        WriteCommand(kGfxCmd_SetComputeUniform);
        Write(program.object);
        Write(param);
        Write<uint32_t>((uint32_t)size);
        m_CommandQueue->WriteStreamingData(data, size, 4, 4096);
    }
    else if (m_RealDevice)
        m_RealDevice->SetComputeUniform(RealProgramOf(program), param, size, data);
}

void GfxDeviceClient::CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, ConstantBufferHandle* outBuffers)
{
    // The cells are created for both paths before anything is sent, so the caller's array holds
    // usable handles when the method returns. Each cell remembers its size, and its real buffer
    // follows later.
    for (unsigned i = 0; i < count; ++i)
        outBuffers[i] = ConstantBufferHandle(NewComputeCell(nullptr, sizes[i]));
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CreateComputeConstantBuffers);
        Write<uint32_t>(count);
        // The cells are listed one after the other behind the count, which lets the render thread
        // fill in the real buffer of each one.
        for (unsigned i = 0; i < count; ++i)
            Write(outBuffers[i].object);
        SubmitCommands();
    }
    else if (m_RealDevice)
    {
        dynamic_array<ConstantBufferHandle> real(kMemTempAlloc);
        // The temporary array is only sized, not initialized, so the real device has to write all
        // count handles before they are copied into the cells.
        real.resize_uninitialized(count);
        m_RealDevice->CreateComputeConstantBuffers(count, sizes, real.data());
        for (unsigned i = 0; i < count; ++i)
            static_cast<ClientComputeCell*>(outBuffers[i].object)->real = real[i].object;
    }
}

void GfxDeviceClient::DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DestroyComputeConstantBuffers);
        Write<uint32_t>(count);
        for (unsigned i = 0; i < count; ++i)
            Write(buffers[i].object);
        SubmitCommands();
    }
    else
    {
        dynamic_array<ConstantBufferHandle> real(kMemTempAlloc);
        for (unsigned i = 0; i < count; ++i)
        {
            // The real handle is read from the cell before the cell is deleted. The collected real
            // buffers are then destroyed together.
            real.push_back(RealConstantBufferOf(buffers[i]));
            if (buffers[i].object)
                OSTRA_DELETE(static_cast<ClientComputeCell*>(buffers[i].object), kMemGfxThread);
        }
        if (m_RealDevice)
            m_RealDevice->DestroyComputeConstantBuffers(count, real.data());
    }
    // The caller's handles are cleared on both paths. On the recorded path the cells still exist
    // at this point and belong to the command in the stream.
    for (unsigned i = 0; i < count; ++i)
        buffers[i].Reset();
}

void GfxDeviceClient::UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers, uint32_t dirtyMask, const uint8_t* data,
                                                   const uint32_t* sizes, const uint32_t* offsets, const int* bindPoints)
{
    if (count == 0)
        return;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_UpdateComputeConstantBuffers);
        Write<uint32_t>(count);
        Write<uint32_t>(dirtyMask);
        // The buffers share one data block, and its length is the furthest end of their ranges.
        // Offsets 0 and 256 with sizes 64 and 16 give 272 bytes. The sum is made in size_t, so it
        // cannot wrap at 32 bits on a 64-bit platform.
        size_t dataSize = 0;
        for (unsigned i = 0; i < count; ++i)
        {
            Write(buffers[i].object);
            Write<uint32_t>((uint32_t)bindPoints[i]);
            Write<uint32_t>(sizes[i]);
            Write<int32_t>((int32_t)offsets[i]);
            if ((size_t)offsets[i] + sizes[i] > dataSize)
                dataSize = (size_t)offsets[i] + sizes[i];
        }
        // The length can be written only after the loop, so it stands behind the per-buffer
        // entries. Then one copy of the block serves the whole set, including gaps between the
        // ranges.
        Write<uint32_t>((uint32_t)dataSize);
        m_CommandQueue->WriteStreamingData(data, dataSize, 4, 4096);
    }
    else if (m_RealDevice)
    {
        // The real handles are collected in the same order as the sizes, offsets and bind points,
        // since these arrays are matched by index.
        dynamic_array<ConstantBufferHandle> real(kMemTempAlloc);
        for (unsigned i = 0; i < count; ++i)
            real.push_back(RealConstantBufferOf(buffers[i]));
        m_RealDevice->UpdateComputeConstantBuffers(count, real.data(), dirtyMask, data, sizes, offsets, bindPoints);
    }
}

void GfxDeviceClient::SetComputeProgram(ComputeProgramHandle program)
{
    // A null program is ignored here, so this call does not unbind the current one.
    if (program.object == nullptr)
        return;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetComputeProgram);
        Write(program.object);
    }
    else if (m_RealDevice)
        m_RealDevice->SetComputeProgram(RealProgramOf(program));
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgramHandle program, unsigned threadGroupsX, unsigned threadGroupsY,
                                             unsigned threadGroupsZ)
{
    if (program.object == nullptr)
        return;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DispatchComputeProgram);
        // The three group counts follow the program in X, Y, Z order. The direct path unwraps the
        // cell to the real program instead.
        Write(program.object);
        Write<uint32_t>(threadGroupsX);
        Write<uint32_t>(threadGroupsY);
        Write<uint32_t>(threadGroupsZ);
    }
    else if (m_RealDevice)
        m_RealDevice->DispatchComputeProgram(RealProgramOf(program), threadGroupsX, threadGroupsY, threadGroupsZ);
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgramHandle program, ComputeBufferID argsBuffer, uint32_t argsOffset)
{
    if (program.object == nullptr)
        return;
    if (m_Serialize)
    {
        // The overload has its own command, because the group counts come from a buffer at
        // dispatch time and only its ID and offset are sent.
        WriteCommand(kGfxCmd_DispatchComputeProgramIndirect);
        Write(program.object);
        Write(argsBuffer);
        Write<uint32_t>(argsOffset);
    }
    else if (m_RealDevice)
        m_RealDevice->DispatchComputeProgram(RealProgramOf(program), argsBuffer, argsOffset);
}

void GfxDeviceClient::SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetComputeBufferCounterValue);
        Write(buffer);
        Write(value);
    }
    else if (m_RealDevice)
        m_RealDevice->SetComputeBufferCounterValue(buffer, value);
}

void GfxDeviceClient::CopyComputeBufferCount(ComputeBufferID src, ComputeBufferID dst, uint32_t dstOffset)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CopyComputeBufferCount);
        Write(src);
        Write(dst);
        Write(dstOffset);
    }
    else if (m_RealDevice)
        m_RealDevice->CopyComputeBufferCount(src, dst, dstOffset);
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    // The flag is kept on the client so that HasActiveRandomWriteTarget can answer without the
    // render thread. Setting a texture or a buffer raises it, and ClearRandomWriteTargets lowers
    // it.
    m_HasRandomWriteTarget = true;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetRandomWriteTargetTexture);
        Write<int32_t>(index);
        Write(texture);
    }
    else if (m_RealDevice)
        m_RealDevice->SetRandomWriteTargetTexture(index, texture);
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    m_HasRandomWriteTarget = true;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetRandomWriteTargetBuffer);
        Write<int32_t>(index);
        Write(buffer);
    }
    else if (m_RealDevice)
        m_RealDevice->SetRandomWriteTargetBuffer(index, buffer);
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    m_HasRandomWriteTarget = false;
    if (m_Serialize)
        WriteCommand(kGfxCmd_ClearRandomWriteTargets);
    else if (m_RealDevice)
        m_RealDevice->ClearRandomWriteTargets();
}

bool GfxDeviceClient::HasActiveRandomWriteTarget() const
{
    // Without compute shader support the answer is false, even if a target was set before.
    return GetGraphicsCaps().hasComputeShaders && m_HasRandomWriteTarget;
}

void GfxDeviceClient::CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CreateComputeBuffer);
        Write(id);
        // Count and stride go as 32-bit values in the stream, whereas the direct call passes them
        // in full width.
        Write((uint32_t)count);
        Write((uint32_t)stride);
        Write(flags);
    }
    else if (m_RealDevice)
        m_RealDevice->CreateComputeBuffer(id, count, stride, flags);
}

void GfxDeviceClient::DestroyComputeBuffer(ComputeBufferID id)
{
    // ID 0 stands for no buffer, so nothing is sent for it.
    if (id.m_ID == 0)
        return;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DestroyComputeBuffer);
        Write(id);
    }
    else if (m_RealDevice)
        m_RealDevice->DestroyComputeBuffer(id);
}

void GfxDeviceClient::UpdateComputeResources(unsigned textureCount, const TextureID* textureIDs,
                                             const TextureDimension* textureDimensions, const int* textureBindPoints,
                                             unsigned samplerCount, const uint32_t* builtinSamplers, unsigned inBufferCount,
                                             const ComputeBufferID* inBufferIDs, const int* inBufferBindPoints,
                                             const ComputeBufferCounter* inBufferCounters, unsigned outCount,
                                             const ComputeBufferID* outBufferIDs, const TextureID* outTextureIDs,
                                             const TextureDimension* outTextureDimensions, const uint32_t* outBindPoints,
                                             const ComputeBufferCounter* outCounters)
{
    // A direct call passes the arrays through unchanged, as they hold IDs and not client wrappers.
    if (!m_Serialize)
    {
        if (m_RealDevice)
            m_RealDevice->UpdateComputeResources(textureCount, textureIDs, textureDimensions, textureBindPoints, samplerCount,
                                                 builtinSamplers, inBufferCount, inBufferIDs, inBufferBindPoints, inBufferCounters,
                                                 outCount, outBufferIDs, outTextureIDs, outTextureDimensions, outBindPoints,
                                                 outCounters);
        return;
    }
    // Every listed value is its own item.
    WriteCommand(kGfxCmd_UpdateComputeResources);
    // Textures, samplers, input buffers and outputs follow in this order, each group led by its
    // count. An empty group is just a 0, so the reader always finds the next count.
    Write<uint32_t>(textureCount);
    for (unsigned i = 0; i < textureCount; ++i)
    {
        Write(textureIDs[i]);
        Write<int32_t>(textureDimensions[i]);
        Write<int32_t>(textureBindPoints[i]);
    }
    Write<uint32_t>(samplerCount);
    for (unsigned i = 0; i < samplerCount; ++i)
        Write<uint32_t>(builtinSamplers[i]);
    Write<uint32_t>(inBufferCount);
    for (unsigned i = 0; i < inBufferCount; ++i)
    {
        Write(inBufferIDs[i]);
        Write<int32_t>(inBufferBindPoints[i]);
        Write(inBufferCounters[i]);
    }
    Write<uint32_t>(outCount);
    // An output has both a buffer ID and a texture ID, and both are written for each entry. This
    // keeps the entries equal in layout whichever of the two is in use.
    for (unsigned i = 0; i < outCount; ++i)
    {
        Write(outBufferIDs[i]);
        Write(outTextureIDs[i]);
        Write<int32_t>(outTextureDimensions[i]);
        Write<uint32_t>(outBindPoints[i]);
        Write(outCounters[i]);
    }
}

void GfxDeviceClient::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DrawNullGeometry);
        // No vertex or index buffer is named: the record consists of the topology and the two
        // counts.
        Write<int32_t>(topology);
        Write<int32_t>(vertexCount);
        Write<int32_t>(instanceCount);
    }
    else if (m_RealDevice)
        m_RealDevice->DrawNullGeometry(topology, vertexCount, instanceCount);
}

void GfxDeviceClient::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID bufferHandle, unsigned argsOffset)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DrawNullGeometryIndirect);
        Write<int32_t>(topology);
        Write(bufferHandle);
        Write<uint32_t>(argsOffset);
    }
    else if (m_RealDevice)
        m_RealDevice->DrawNullGeometryIndirect(topology, bufferHandle, argsOffset);
}

// ---- display-list recording --------------------------------------------------------------------

bool GfxDeviceClient::BeginRecording()
{
    // One recording can be open at a time, because the stack has one slot besides the main stream.
    // A second call fails and leaves the open recording as it was.
    if (m_RecordDepth >= 1)
    {
        DebugStringToFile("Display lists do not nest: a recording is already open", 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    // The old context is kept by reference because m_CurrentContext changes before its flags are
    // copied.
    DisplayListContext& previous = *m_CurrentContext;
    ++m_RecordDepth;
    m_CurrentContext = &m_DisplayListStack[m_RecordDepth];
    // The list starts from the shader flags in force now, so IsShaderActive keeps answering
    // correctly inside the recording. hasSetShaders is false, since the list has not set shaders
    // of its own yet.
    memcpy(m_CurrentContext->shadersActive, previous.shadersActive, sizeof(previous.shadersActive));
    m_CurrentContext->hasSetShaders = false;
    m_CurrentContext->stencilRefWhenSkipped = 0;
    // Even an unthreaded client, or one that owns the real device, must now encode its calls.
    // EndRecording works out the right value again.
    m_Serialize = true;
    m_CommandQueue = m_CurrentContext->commandQueue;
    return true;
}

bool GfxDeviceClient::EndRecording(GfxDisplayList** outList, const ShaderPropertySheet& properties)
{
    // Without an open recording there is no list to return. The caller's pointer is cleared so
    // that it does not keep an old value.
    if (m_RecordDepth <= 0)
    {
        if (outList)
            *outList = nullptr;
        return false;
    }
    // The end marker goes into the recording itself, so it has to be written before the queue is
    // switched back.
    WriteCommand(kGfxCmd_EndDisplayList);
    DisplayListContext& context = *m_CurrentContext;
    // The flag and the recorded bytes are taken before context.Reset() below, which prepares the
    // slot for the next recording.
    const bool failed = context.recordFailed;
    ThreadedDisplayList* list = OSTRA_NEW_ALIGNED(ThreadedDisplayList, kMemGfxDevice, 16)(
        context.commandQueue->GetBuffer(), context.commandQueue->GetCurrentSize(), context);
    context.Reset();
    --m_RecordDepth;
    // At depth 0 the client goes back to its normal path: the stream if threaded, direct calls if
    // not. If this thread holds the real device, the threaded case also goes direct, as
    // AcquireThreadOwnership had arranged.
    m_Serialize = m_Threaded || m_RecordDepth > 0;
    if (m_Threaded && m_ThreadOwnershipCount > 0)
        m_Serialize = false;
    m_CurrentContext = &m_DisplayListStack[m_RecordDepth];
    m_CommandQueue = m_CurrentContext->commandQueue;
    // The recorded commands have not run yet, so the list is called once now. This happens after
    // the switch back, or the call would be recorded into the slot that was just reset. It also
    // happens for a failed recording, so its commands still take effect this time.
    list->Call(properties);
    // A failed recording is not given to the caller, because it holds commands that must not be
    // replayed. False tells the caller to record again next time.
    if (failed)
    {
        list->Release();
        if (outList)
            *outList = nullptr;
        return false;
    }
    // The caller takes over the list's reference. If it passes no pointer, the reference is
    // dropped here so that the list does not leak.
    if (outList)
        *outList = list;
    else
        list->Release();
    return true;
}

// ---- reserved client devices -------------------------------------------------------------------

GfxDevice* ReserveClientDevice()
{
    // Gives a worker thread a client device for its own use, reused if one is free. The device
    // must be returned with ReleaseClientDevice. Returns nullptr if a new one cannot be created.
    GfxDevice* device = nullptr;
    {
        Mutex::AutoLock lock(s_ReserveReleaseMutex);
        if (!s_ReleasedDevices.empty())
        {
            device = s_ReleasedDevices.back();
            s_ReleasedDevices.pop_back();
        }
    }
    // A new device is created without holding the lock, so other threads can reserve and release
    // in the meantime. kGfxCreateSecondary gives a client that has no worker and no real device.
    if (device == nullptr)
        device = InitializeGfxDevice(kGfxCreateSecondary);
    if (device == nullptr)
        return nullptr;
    Mutex::AutoLock lock(s_ReserveReleaseMutex);
    s_ReservedDevices.push_back(device);
    return device;
}

void ReleaseClientDevice(GfxDevice* device)
{
    // A call from the main thread changes neither list.
    if (Thread::CurrentThreadIsMainThread())
        return;
    Mutex::AutoLock lock(s_ReserveReleaseMutex);
    for (size_t i = 0; i < s_ReservedDevices.size(); ++i)
    {
        if (s_ReservedDevices[i] == device)
        {
            // The device is kept for the next ReserveClientDevice and not destroyed. It is added
            // to the one list before it leaves the other, and the search ends there because the
            // erase shifts the entries behind it.
            s_ReleasedDevices.push_back(device);
            s_ReservedDevices.erase(s_ReservedDevices.begin() + i);
            return;
        }
    }
}

// Destroys the devices in both lists, also those still reserved. The threads that use them must
// have stopped by then, as their pointers become invalid. The argument is not used.
void ReleaseThreadedDevices(GfxDevice*)
{
    Mutex::AutoLock lock(s_ReserveReleaseMutex);
    for (GfxDevice* d : s_ReleasedDevices)
        OSTRA_DELETE(d, kMemGfxDevice);
    for (GfxDevice* d : s_ReservedDevices)
        OSTRA_DELETE(d, kMemGfxDevice);
    s_ReleasedDevices.clear();
    s_ReservedDevices.clear();
}
