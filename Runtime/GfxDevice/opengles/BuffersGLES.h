#pragma once
// GL buffer objects (DataBufferGLES), the pool that swaps a buffer the GPU may still read for
// another one instead of writing it in place (BufferManagerGLES), and the device's vertex and index
// buffers on top of them (DrawBufferGLES).
#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

class BufferManagerGLES;

class DataBufferGLES
{
public:
    enum BufferUsage
    {
        kStaticVertex = 0, kDynamicVertex, kStreamVertex, kGPUWrittenVertex, kStaticIndex, kDynamicIndex, kStreamIndex,
        kUnusedUsage, kUniform, kCompute, kAtomicCounter, kBufferUsageCount
    };

    DataBufferGLES(BufferManagerGLES& manager, int size, BufferUsage usage, bool clear);
    ~DataBufferGLES();
    DataBufferGLES(const DataBufferGLES&) = delete;
    DataBufferGLES& operator=(const DataBufferGLES&) = delete;

    // Hands the buffer back to its manager (pending while the GPU may use it, then free).
    void Release();
    // Forgets the GL name without deleting it (the context was lost).
    void Disown() { m_Name = 0; m_StorageAllocated = false; }

    void RecreateStorage(int size);
    void RecreateWithData(int size, const void* data);
    void EnsureStorage(int size);
    void Upload(int offset, int size, const void* data);
    void* Map(int offset, int size, GLbitfield access);
    void Unmap();
    void FlushMappedRange(int offset, int size);
    void CopySubData(const DataBufferGLES* source, int sourceOffset, int destinationOffset, int size);

    void RecordRender();
    void RecordUpdate();
    void RecordRecreate(int size);
    uint32_t GetRecreateAge() const;
    uint32_t GetUpdateAge() const;
    uint32_t GetRenderAge() const;
    // A frame that drew from the buffer may still be executing.
    bool UpdateCausesStall() const;

    uint32_t GetName() const { return m_Name; }
    int GetSize() const { return m_Size; }
    BufferUsage GetUsage() const { return m_Usage; }
    GLenum GetGLUsage() const { return m_GLUsage; }
    bool IsStorageAllocated() const { return m_StorageAllocated; }
    uint32_t GetRenderFrame() const { return m_RenderFrame; }

    static GLenum mapBufferUsageToGLUsage(BufferUsage usage);

private:
    BufferManagerGLES& m_Manager;
    uint32_t m_Name = 0;
    int m_Size;
    BufferUsage m_Usage;
    GLenum m_GLUsage;
    bool m_StorageAllocated = false;
    bool m_MappedForReading = false;
    uint32_t m_RecreateFrame = 0, m_UpdateFrame = 0, m_RenderFrame = 0;
};

bool BufferUpdateCausesStallGLES(const DataBufferGLES* buffer);
// The binding target used for creating, uploading, mapping and flushing.
gl::BufferTarget translateToBufferTarget(DataBufferGLES::BufferUsage usage);

class BufferManagerGLES
{
public:
    explicit BufferManagerGLES(ApiGLES& api);
    ~BufferManagerGLES();
    BufferManagerGLES(const BufferManagerGLES&) = delete;
    BufferManagerGLES& operator=(const BufferManagerGLES&) = delete;

    DataBufferGLES* AcquireBuffer(int size, DataBufferGLES::BufferUsage usage, bool clear);
    void ReleaseBuffer(DataBufferGLES* buffer);
    // Once per frame (the device's EndFrame): completed fences, pending buffers that no longer
    // stall become free, pruning every tenth frame.
    void AdvanceFrame();
    // The context was lost: forget every GL name without deleting.
    void InvalidateAll();
    // Deletes every pending and free buffer with its GL object.
    void Clear();
    size_t GetTotalFreeSize() const;

    uint32_t GetFrameNumber() const { return m_Frame; }
    uint32_t GetLastCompletedFrame() const { return m_LastCompletedFrame; }
    size_t GetPendingCount() const { return m_Pending.size(); }
    size_t GetFreeCount() const;
    ApiGLES& GetApi() { return m_Api; }

private:
    struct SyncFence
    {
        GLsync fence;
        uint32_t frame;
    };
    void InsertIntoLive(DataBufferGLES* buffer);
    void UpdateLiveSetFromPending();
    void PruneFreeBuffers();

    ApiGLES& m_Api;
    uint32_t m_Frame = 4;
    std::vector<DataBufferGLES*> m_Pending;
    std::multimap<int, DataBufferGLES*> m_Free[DataBufferGLES::kBufferUsageCount];
    std::list<SyncFence> m_Fences;
    uint32_t m_LastCompletedFrame = 0;
};

// The process's pool, created on first use for the api given then.
BufferManagerGLES* GetBufferManagerGLES(ApiGLES& api);
BufferManagerGLES* GetBufferManagerGLESIfExists();
void ReleaseBufferManagerGLES();
// Advances the pool's frame when the real device is an OpenGL one.
void GfxDeviceAdvanceFrameGLES();

// A device vertex or index buffer.
class DrawBufferGLES : public GfxBuffer
{
public:
    DrawBufferGLES(BufferManagerGLES& manager, GfxBufferTarget target);
    ~DrawBufferGLES() override;
    // The context was lost: the GL buffer's name is forgotten, not deleted; the next write takes another.
    void Reset() override;

    void EnsureBuffer(unsigned size);
    // Storage of the buffer's size for the GPU to write whole (transform feedback): a pooled GL
    // buffer that no frame in flight still reads. Null when the buffer has no size.
    DataBufferGLES* PrepareForGPUWrite();
    DataBufferGLES* GetGLBuffer() const { return m_Buffer; }
    DataBufferGLES::BufferUsage GetUsage() const { return m_Usage; }

    void Update(GfxBufferMode mode, GfxBufferLabel label, unsigned size, const void* data);
    void* BeginWrite(unsigned offset, unsigned size);
    void EndWrite(unsigned size);
    size_t GetStagingCapacity() const { return m_Staging.capacity(); }

    static DataBufferGLES::BufferUsage UsageForMode(GfxBufferTarget target, GfxBufferMode mode);

private:
    void ReleaseGLBuffer();

    BufferManagerGLES& m_Manager;
    DataBufferGLES* m_Buffer = nullptr;
    DataBufferGLES::BufferUsage m_Usage;
    dynamic_array<uint8_t> m_Staging{kMemGfxDevice};
    bool m_Mapped = false;
    unsigned m_WriteOffset = 0;
};
