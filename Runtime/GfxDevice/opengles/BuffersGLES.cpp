/*
 * Hands out GL buffers from a pool and takes them back only once the GPU has finished with them.
 * DrawBufferGLES turns writes into uploads or maps on a DataBufferGLES borrowed from the
 * BufferManagerGLES, and returns that buffer when it is too small, still read by the GPU or of the
 * wrong usage. Frame numbers tie this together: buffers are stamped with the manager's current
 * frame, and AdvanceFrame learns through fences which frames the GPU has completed. A returned
 * buffer waits in the pending list while its render stamp is newer than the last completed frame,
 * then joins the free map of its usage. AdvanceFrame must therefore run once per frame, or pending
 * buffers are never reused.
 */
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"

#include <algorithm>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
BufferManagerGLES* g_bufferManager = nullptr;

// The cast turns a negative usage into a huge number, so one comparison rejects both ends of the
// range. It guards the indexing of m_Free.
bool ValidUsageGLES(DataBufferGLES::BufferUsage usage) { return (unsigned)usage < (unsigned)DataBufferGLES::kBufferUsageCount; }
}

GLenum DataBufferGLES::mapBufferUsageToGLUsage(BufferUsage usage)
{
    switch (usage)
    {
    case kStaticVertex: case kStaticIndex: case kUnusedUsage: return GL_STATIC_DRAW;
    case kDynamicVertex: case kDynamicIndex: case kUniform: case kCompute: case kAtomicCounter: return GL_DYNAMIC_DRAW;
    case kStreamVertex: case kStreamIndex: return GL_STREAM_DRAW;
    case kGPUWrittenVertex: return GL_STATIC_COPY;
    default:
        printf_console("ERROR: Invalid DataBufferGLES usage: %d", (int)usage);
        return GL_DYNAMIC_DRAW;
    }
}

// Picks the binding point for uploads, maps and clears, not for drawing. The element array binding
// belongs to the bound vertex array in GL, so index data goes through the copy-write target where
// there is one, leaving that vertex array unchanged.
gl::BufferTarget translateToBufferTarget(DataBufferGLES::BufferUsage usage)
{
    const GraphicsCapsGLES& caps = GetGraphicsCaps().gles;
    const gl::BufferTarget shared = caps.hasCopyBuffer ? gl::kCopyWriteBuffer : gl::kArrayBuffer;
    switch (usage)
    {
    case DataBufferGLES::kStaticIndex: case DataBufferGLES::kDynamicIndex: case DataBufferGLES::kStreamIndex:
        if (caps.useRequestedBufferTarget)
            return gl::kElementArrayBuffer;
        return caps.hasCopyBuffer ? gl::kCopyWriteBuffer : gl::kElementArrayBuffer;
    case DataBufferGLES::kStaticVertex: case DataBufferGLES::kDynamicVertex: case DataBufferGLES::kStreamVertex:
        return caps.useRequestedBufferTarget ? gl::kArrayBuffer : shared;
    default:
        // Used only where the target is valid: the usage's own entry is checked by the caller.
        return shared;
    }
}

bool BufferUpdateCausesStallGLES(const DataBufferGLES* buffer) { return buffer && buffer->UpdateCausesStall(); }

// Without clear, no GL object is made here: size and usage are only noted, and the first upload,
// map or EnsureStorage creates the storage.
DataBufferGLES::DataBufferGLES(BufferManagerGLES& manager, int size, BufferUsage usage, bool clear)
    : m_Manager(manager), m_Size(size), m_Usage(usage), m_GLUsage(mapBufferUsageToGLUsage(usage))
{
    if (!clear)
        return;
    RecreateStorage(size);
    gles::ClearBufferSubData(m_Manager.GetApi(), m_Name, translateToBufferTarget(m_Usage), 0, size);
}

DataBufferGLES::~DataBufferGLES()
{
    if (m_Name != 0)
        gles::DeleteBuffer(m_Manager.GetApi(), m_Name);
}

void DataBufferGLES::Release() { m_Manager.ReleaseBuffer(this); }

// Replaces the whole storage and keeps the GL name if there is one. Null data allocates without
// filling, so earlier contents must be treated as lost.
void DataBufferGLES::RecreateWithData(int size, const void* data)
{
    ApiGLES& api = m_Manager.GetApi();
    const gl::BufferTarget target = translateToBufferTarget(m_Usage);
    if (m_Name != 0)
        gles::RecreateBuffer(api, m_Name, target, size, data, m_GLUsage);
    else
        m_Name = gles::CreateBuffer(api, target, size, data, m_GLUsage);
    RecordRecreate(size);
}

void DataBufferGLES::RecreateStorage(int size) { RecreateWithData(size, nullptr); }

// Grows but never shrinks. Growing does not carry the old contents over.
void DataBufferGLES::EnsureStorage(int size)
{
    if (!m_StorageAllocated || m_Size < size)
        RecreateStorage(size);
}

void DataBufferGLES::Upload(int offset, int size, const void* data)
{
    if (!m_StorageAllocated)
    {
        // A first upload that covers the whole buffer allocates and fills it in one call.
        // Otherwise the full size is allocated first: 100 bytes for a new buffer of 140 create 140
        // bytes, then write the first 100.
        if (offset == 0 && size == m_Size)
        {
            RecreateWithData(size, data);
            RecordUpdate();
            return;
        }
        RecreateStorage(m_Size);
    }
    // Never past the storage: a write beyond it is clipped away.
    if (offset < 0 || size <= 0 || offset >= m_Size)
        return;
    // Subtracting avoids the overflow that offset + size could have. With 100 bytes of storage, a
    // write of 50 at offset 80 is cut to 20.
    if (size > m_Size - offset)
        size = m_Size - offset;
    if (data)
        gles::UploadBufferSubData(m_Manager.GetApi(), m_Name, translateToBufferTarget(m_Usage), offset, size, data);
    RecordUpdate();
}

void* DataBufferGLES::Map(int offset, int size, GLbitfield access)
{
    if (!m_StorageAllocated)
        RecreateStorage(m_Size);
    // The mask keeps the read and write bits. Only a pure read map matches; a read-write map
    // counts as a write, so Unmap stamps the update frame.
    m_MappedForReading = (access & 3) == GL_MAP_READ_BIT;
    return gles::MapBuffer(m_Manager.GetApi(), m_Name, translateToBufferTarget(m_Usage), offset, size, access);
}

void DataBufferGLES::Unmap()
{
    gles::UnmapBuffer(m_Manager.GetApi(), m_Name, translateToBufferTarget(m_Usage));
    if (!m_MappedForReading)
        RecordUpdate();
}

void DataBufferGLES::FlushMappedRange(int offset, int size)
{
    if (GetGraphicsCaps().gles.hasMapBufferRange)
        gles::FlushBuffer(m_Manager.GetApi(), m_Name, translateToBufferTarget(m_Usage), offset, size);
}

void DataBufferGLES::CopySubData(const DataBufferGLES* source, int sourceOffset, int destinationOffset, int size)
{
    EnsureStorage(destinationOffset + size);
    gles::CopyBufferSubData(m_Manager.GetApi(), source->GetName(), m_Name, sourceOffset, destinationOffset, size);
    RecordUpdate();
}

// Draw code has to call this for each use of the buffer, since UpdateCausesStall knows of GPU use
// only through this stamp.
void DataBufferGLES::RecordRender() { m_RenderFrame = m_Manager.GetFrameNumber(); }
void DataBufferGLES::RecordUpdate() { m_UpdateFrame = m_Manager.GetFrameNumber(); }

void DataBufferGLES::RecordRecreate(int size)
{
    m_Size = size;
    m_RecreateFrame = m_Manager.GetFrameNumber();
    m_StorageAllocated = true;
}

// The ages are unsigned differences, which stay right when the frame counter wraps between stamp
// and query.
uint32_t DataBufferGLES::GetRecreateAge() const { return m_Manager.GetFrameNumber() - m_RecreateFrame; }
uint32_t DataBufferGLES::GetUpdateAge() const { return m_Manager.GetFrameNumber() - m_UpdateFrame; }
uint32_t DataBufferGLES::GetRenderAge() const { return m_Manager.GetFrameNumber() - m_RenderFrame; }

// True while the GPU may still read the buffer. Drawn in frame 7 with frame 5 the last completed,
// it would stall; once frame 7 completes it no longer does. A render stamp of 0 counts as never
// drawn.
bool DataBufferGLES::UpdateCausesStall() const
{
    return m_RenderFrame != 0 && m_RenderFrame <= m_Manager.GetFrameNumber() && m_Manager.GetLastCompletedFrame() < m_RenderFrame;
}

// ---- the pool

BufferManagerGLES::BufferManagerGLES(ApiGLES& api) : m_Api(api) {}

BufferManagerGLES::~BufferManagerGLES() { Clear(); }

// Takes the smallest free buffer of the same usage that fits, so the result can be larger than
// asked. For size 100, free buffers of 100 to 149 bytes qualify and 150 is refused. Unless clear
// is set, a reused buffer still holds old data.
DataBufferGLES* BufferManagerGLES::AcquireBuffer(int size, DataBufferGLES::BufferUsage usage, bool clear)
{
    if (!ValidUsageGLES(usage))
        return OSTRA_NEW(DataBufferGLES, kMemGfxDevice)(*this, size, usage, clear);
    std::multimap<int, DataBufferGLES*>& free = m_Free[usage];
    auto it = free.lower_bound(size);
    // A reused buffer wastes less than half its size.
    if (it == free.end() || (int64_t)it->first >= (int64_t)3 * size / 2)
        return OSTRA_NEW(DataBufferGLES, kMemGfxDevice)(*this, size, usage, clear);
    DataBufferGLES* buffer = it->second;
    free.erase(it);
    if (clear)
        gles::ClearBufferSubData(m_Api, buffer->GetName(), translateToBufferTarget(usage), 0, buffer->GetSize());
    return buffer;
}

// Puts the buffer in the free map under its current size. A buffer with an invalid usage has no
// map to go to and is deleted, so the caller must not touch the pointer afterwards.
void BufferManagerGLES::InsertIntoLive(DataBufferGLES* buffer)
{
    if (!ValidUsageGLES(buffer->GetUsage()))
    {
        OSTRA_DELETE(buffer, kMemGfxDevice);
        return;
    }
    m_Free[buffer->GetUsage()].insert(std::make_pair(buffer->GetSize(), buffer));
}

// Ownership passes to the manager.
void BufferManagerGLES::ReleaseBuffer(DataBufferGLES* buffer)
{
    if (!buffer)
        return;
    if (buffer->UpdateCausesStall())
        m_Pending.push_back(buffer);
    else
        InsertIntoLive(buffer);
}

void BufferManagerGLES::UpdateLiveSetFromPending()
{
    for (size_t i = 0; i < m_Pending.size();)
    {
        if (m_Pending[i]->UpdateCausesStall())
        {
            ++i;
            continue;
        }
        // The last entry fills the gap, and i stays put so that the moved entry is tested too.
        InsertIntoLive(m_Pending[i]);
        m_Pending[i] = m_Pending.back();
        m_Pending.pop_back();
    }
}

void BufferManagerGLES::AdvanceFrame()
{
    if (m_Api.glFenceSync && m_Api.glClientWaitSync && m_Api.glDeleteSync)
    {
        // A zero timeout makes this a poll, never a wait. Fences signal in the order they were
        // issued, so the loop stops at the first one not yet signalled.
        while (!m_Fences.empty() && m_Api.glClientWaitSync(m_Fences.front().fence, 0, 0) == GL_ALREADY_SIGNALED)
        {
            m_LastCompletedFrame = m_Fences.front().frame;
            m_Api.glDeleteSync(m_Fences.front().fence);
            m_Fences.pop_front();
        }
        // The fence carries the number of the frame just ended, so it must be made before m_Frame
        // moves on. If creation fails, a later fence with a higher number covers this frame as
        // well.
        if (GLsync fence = m_Api.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0))
            m_Fences.push_back(SyncFence{fence, m_Frame});
    }
    else
        ++m_LastCompletedFrame;
    ++m_Frame;
    // Runs after the completed frame is updated, so buffers released by a fence seen above are
    // reusable at once.
    UpdateLiveSetFromPending();
    if (m_Frame % 10 == 0)
        PruneFreeBuffers();
}

void BufferManagerGLES::PruneFreeBuffers()
{
    for (std::multimap<int, DataBufferGLES*>& free : m_Free)
        for (auto it = free.begin(); it != free.end();)
        {
            DataBufferGLES* b = it->second;
            // Size counts as extra age, so large buffers go sooner: at 300000 bytes and above the
            // bonus is capped at 50 and 9 frames without a draw suffice, while a tiny buffer lasts
            // about 59.
            const float sizeAge = std::min((float)b->GetSize() * 0.00016666666f, 50.0f);
            if ((float)b->GetRenderAge() + sizeAge >= 59.0f && !b->UpdateCausesStall())
            {
                OSTRA_DELETE(b, kMemGfxDevice);
                it = free.erase(it);
            }
            else
                ++it;
        }
}

// For a lost context: the destructor deletes any GL name it still holds, so each buffer is
// disowned first. Buffers in use are in neither list; their holders must drop them, as
// DrawBufferGLES::Reset does.
void BufferManagerGLES::InvalidateAll()
{
    for (DataBufferGLES* b : m_Pending)
    {
        b->Disown();
        OSTRA_DELETE(b, kMemGfxDevice);
    }
    m_Pending.clear();
    for (std::multimap<int, DataBufferGLES*>& free : m_Free)
    {
        for (auto& entry : free)
        {
            entry.second->Disown();
            OSTRA_DELETE(entry.second, kMemGfxDevice);
        }
        free.clear();
    }
    // The sync objects went with the context.
    m_Fences.clear();
}

// Deletes through GL, so the context must still be current and the ApiGLES alive.
void BufferManagerGLES::Clear()
{
    for (DataBufferGLES* b : m_Pending)
        OSTRA_DELETE(b, kMemGfxDevice);
    m_Pending.clear();
    for (std::multimap<int, DataBufferGLES*>& free : m_Free)
    {
        for (auto& entry : free)
            OSTRA_DELETE(entry.second, kMemGfxDevice);
        free.clear();
    }
    if (m_Api.glDeleteSync)
        for (SyncFence& f : m_Fences)
            m_Api.glDeleteSync(f.fence);
    m_Fences.clear();
}

// Counts pending buffers too, unlike GetFreeCount, which sees only those ready for reuse.
size_t BufferManagerGLES::GetTotalFreeSize() const
{
    size_t total = 0;
    for (const DataBufferGLES* b : m_Pending)
        total += (size_t)b->GetSize();
    for (const std::multimap<int, DataBufferGLES*>& free : m_Free)
        for (const auto& entry : free)
            total += (size_t)entry.second->GetSize();
    return total;
}

size_t BufferManagerGLES::GetFreeCount() const
{
    size_t count = 0;
    for (const std::multimap<int, DataBufferGLES*>& free : m_Free)
        count += free.size();
    return count;
}

// The api matters only on the call that creates the manager; later calls return the same instance
// whatever they pass.
BufferManagerGLES* GetBufferManagerGLES(ApiGLES& api)
{
    if (!g_bufferManager)
        g_bufferManager = OSTRA_NEW(BufferManagerGLES, kMemGfxDevice)(api);
    return g_bufferManager;
}

BufferManagerGLES* GetBufferManagerGLESIfExists() { return g_bufferManager; }

void ReleaseBufferManagerGLES()
{
    if (g_bufferManager)
        OSTRA_DELETE(g_bufferManager, kMemGfxDevice);
    g_bufferManager = nullptr;
}

void GfxDeviceAdvanceFrameGLES()
{
    if (!g_bufferManager || !IsGfxDevice())
        return;
    const int renderer = GetGfxDevice().GetRenderer();
    if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore)
        g_bufferManager->AdvanceFrame();
}

// ---- device buffers

DrawBufferGLES::DrawBufferGLES(BufferManagerGLES& manager, GfxBufferTarget target)
    : GfxBuffer(target), m_Manager(manager),
      m_Usage(target == kGfxBufferTargetIndex ? DataBufferGLES::kStaticIndex : DataBufferGLES::kStaticVertex)
{
}

DrawBufferGLES::~DrawBufferGLES() { ReleaseGLBuffer(); }

// Deletes the buffer directly instead of releasing it, so a name from a lost context never enters
// the pool.
void DrawBufferGLES::Reset()
{
    if (!m_Buffer)
        return;
    m_Buffer->Disown();
    OSTRA_DELETE(m_Buffer, kMemGfxDevice);
    m_Buffer = nullptr;
}

DataBufferGLES::BufferUsage DrawBufferGLES::UsageForMode(GfxBufferTarget target, GfxBufferMode mode)
{
    if (target == kGfxBufferTargetIndex)
    {
        switch (mode)
        {
        case 0: return DataBufferGLES::kStaticIndex;
        case 2: return DataBufferGLES::kStreamIndex;
        default: return DataBufferGLES::kDynamicIndex;
        }
    }
    switch (mode)
    {
    case 0: return DataBufferGLES::kStaticVertex;
    case 2: return DataBufferGLES::kStreamVertex;
    case 3: return DataBufferGLES::kGPUWrittenVertex;
    default: return DataBufferGLES::kDynamicVertex;
    }
}

void DrawBufferGLES::ReleaseGLBuffer()
{
    if (m_Buffer)
        m_Buffer->Release();
    m_Buffer = nullptr;
}

// Swaps the buffer instead of waiting for the GPU. The replacement does not receive the old
// contents, so callers must write whatever they need again.
void DrawBufferGLES::EnsureBuffer(unsigned size)
{
    if (m_Buffer && ((unsigned)m_Buffer->GetSize() < size || m_Buffer->UpdateCausesStall()))
        ReleaseGLBuffer();
    if (!m_Buffer)
        m_Buffer = m_Manager.AcquireBuffer((int)size, m_Usage, false);
    // GPU writes do not pass through Upload, which would otherwise allocate on first use.
    if (m_Usage == DataBufferGLES::kGPUWrittenVertex)
        m_Buffer->EnsureStorage((int)size);
}

DataBufferGLES* DrawBufferGLES::PrepareForGPUWrite()
{
    const unsigned size = (unsigned)GetBufferSize();
    if (size == 0)
        return nullptr;
    EnsureBuffer(size);
    m_Buffer->EnsureStorage((int)size);
    return m_Buffer;
}

void DrawBufferGLES::Update(GfxBufferMode mode, GfxBufferLabel label, unsigned size, const void* data)
{
    if (mode != GetMode())
    {
        // The pool is split by usage, so a mode change needs a buffer from another map. The old
        // one is filed under its own usage, not this new one.
        m_Usage = UsageForMode(GetTarget(), mode);
        ReleaseGLBuffer();
    }
    SetStorage(mode, label, size);
    EnsureBuffer(size);
    m_Buffer->Upload(0, (int)size, data);
}

void* DrawBufferGLES::BeginWrite(unsigned offset, unsigned size)
{
    const unsigned bufferSize = (unsigned)GetBufferSize();
    // Size 0 means the rest of the buffer: offset 600 of 1000 gives 400.
    if (size == 0)
        size = offset < bufferSize ? bufferSize - offset : 0;
    // Writes stay inside the buffer.
    if (offset > bufferSize || size > bufferSize - offset)
        return nullptr;
    m_Mapped = GetGraphicsCaps().gles.hasMapBufferRange;
    m_WriteOffset = offset;
    if (!m_Mapped)
    {
        // Without range mapping the caller writes to this CPU copy, and EndWrite uploads the part
        // written.
        m_Staging.resize_uninitialized(bufferSize);
        return m_Staging.data() + offset;
    }
    GLbitfield bits;
    if (GetMode() == 1)
    {
        // EnsureBuffer has replaced any buffer the GPU still reads, which is what permits the
        // unsynchronized, invalidating map.
        EnsureBuffer(offset + size);
        bits = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
    }
    else if (GetMode() == 2)
    {
        // Only a write at offset 0 may switch buffers; later offsets append to the same one. As
        // the map is unsynchronized, the caller must not overwrite ranges that pending draws read.
        if (offset == 0)
            EnsureBuffer(bufferSize);
        bits = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
    }
    else
    {
        m_Mapped = false;
        return nullptr;
    }
    if (!m_Buffer)
        EnsureBuffer(offset + size);
    return m_Buffer->Map((int)offset, (int)size, bits);
}

void DrawBufferGLES::EndWrite(unsigned size)
{
    if (!m_Mapped)
    {
        if (m_WriteOffset > m_Staging.size())
            return;
        if (size > m_Staging.size() - m_WriteOffset)
            size = (unsigned)(m_Staging.size() - m_WriteOffset);
        EnsureBuffer(m_WriteOffset + size);
        m_Buffer->Upload((int)m_WriteOffset, (int)size, m_Staging.data() + m_WriteOffset);
        if (GetMode() == 0)
            m_Staging.clear();
        return;
    }
    if (m_Buffer)
    {
        // The flush offset counts from the start of the mapped range, not of the buffer, hence 0.
        // The explicit-flush map requires this before Unmap, or the written bytes are undefined.
        m_Buffer->FlushMappedRange(0, (int)size);
        m_Buffer->Unmap();
    }
    m_Mapped = false;
}
