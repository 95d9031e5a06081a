#pragma once
// Short-lived chunks of shared vertex and index buffers for geometry rebuilt every frame. A caller
// takes a chunk, writes through the handle's pointers, releases it with the counts really written and
// draws it, all in the same frame. Only one chunk may be open at a time.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

struct DynamicVBOChunkHandle
{
    enum : uint32_t
    {
        kInvalidId = 0xFFFFFFFFu,
        kRenderThreadBit = 0x80000000u,
        kFrameMask = 0x7FFFFFFFu
    };
    void* vbPtr;
    void* ibPtr;
    uint32_t id;
    uint32_t frameAndOwner; // bits 0-30 frame at allocation, bit 31 made by a render-thread buffer

    DynamicVBOChunkHandle() : vbPtr(nullptr), ibPtr(nullptr), id(kInvalidId), frameAndOwner(0) {}
};
#if defined(__arm__) || defined(__i386__)
static_assert(sizeof(DynamicVBOChunkHandle) == 16, "DynamicVBOChunkHandle is 16 bytes on 32-bit targets");
#endif

struct GenericDynamicVBOChunk
{
    bool indexed;
    uint32_t stride;
    uint32_t vertexCount;
    uint32_t indexCount;
    int32_t primitiveType; // -1 in a fresh record
    GfxBuffer* vertexBuffer;
    GfxBuffer* indexBuffer;
    uint32_t vbOffset;
    uint32_t ibOffset;
};

// Rewrites quads a b c d as the triangles a b c, a c d; a null source numbers the vertices 0 .. count-1.
// count is rounded down to a multiple of 4.
void TranslateQuadIndexBufferToTriangleList(uint16_t* destination, const uint16_t* source, unsigned count);

class DynamicVBO
{
public:
    // One draw inside a chunk, offsets in bytes from the chunk's first vertex and index.
    struct DrawParams
    {
        uint32_t stride;
        uint32_t vertexOffset;
        uint32_t vertexCount;
        uint32_t indexOffset;
        uint32_t indexCount;
    };
    static_assert(sizeof(DrawParams) == 20, "DrawParams is 20 bytes");

    explicit DynamicVBO(bool nativeQuads);
    virtual ~DynamicVBO() {}

    virtual bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, GfxPrimitiveType primitive,
                          DynamicVBOChunkHandle* handle);
    virtual void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount);
    virtual void DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, uint32_t channelMask,
                           VertexDeclaration* declaration, const DrawParams* params = nullptr, int count = 0);
    virtual void SwapBuffers(uint16_t frame) = 0;
    virtual GenericDynamicVBOChunk* HandleToChunk(const DynamicVBOChunkHandle& handle, bool create) { return nullptr; }

    // The frame that ended; resets the main-thread chunk counter.
    static uint32_t NextFrame();
    static uint32_t GetFrameIndex() { return s_FrameIndex; }
    DynamicVBOChunkHandle AllocateHandle();
    bool IsHandleValid(const DynamicVBOChunkHandle& handle) const;
    void FillQuadIndexBuffer(DynamicVBOChunkHandle& handle);
    bool LastGetChunkSucceeded() const { return m_LastChunkSucceeded; }
    bool IsOnRenderThread() const { return m_OnRenderThread; }
    // A buffer of the render thread's device takes the chunk ids its client allocated as they are.
    void SetOnRenderThread(bool onRenderThread) { m_OnRenderThread = onRenderThread; }

protected:
    virtual void* AllocateVB(uint32_t size, DynamicVBOChunkHandle& handle) = 0;
    virtual void* AllocateIB(uint32_t size, DynamicVBOChunkHandle& handle) = 0;
    virtual void DrawChunkInternal(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, uint32_t channelMask,
                                   VertexDeclaration* declaration, DrawBuffersRange* ranges, int count, uint32_t stride) = 0;
    virtual void ReleaseChunkInternal(const DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) = 0;

    dynamic_array<uint16_t> m_QuadIndexStaging;
    bool m_LastChunkSucceeded;
    bool m_OnRenderThread;
    bool m_NativeQuads;

    static uint32_t s_FrameIndex;
    static std::atomic<uint32_t> s_MainThreadChunkCounter;
    static uint32_t s_RenderThreadChunkCounter;
};

// Chunks over ordinary device buffers. Mode 2 packs chunks one after another into large buffers that
// grow in powers of two; every other mode gives each chunk a buffer of its own, sized exactly.
class GenericDynamicVBO : public DynamicVBO
{
public:
    GenericDynamicVBO(GfxDevice& device, GfxBufferMode mode, uint32_t initialVertexBytes, uint32_t initialIndexBytes);
    ~GenericDynamicVBO() override;

    void SwapBuffers(uint16_t frame) override;
    GenericDynamicVBOChunk* HandleToChunk(const DynamicVBOChunkHandle& handle, bool create) override;

    // The new storage size for a request, 0 when the buffer already fits.
    uint32_t GetAllocateSize(const GfxBuffer* buffer, uint32_t size) const;
    size_t GetVertexBufferCount() const { return m_VertexBuffers.size(); }
    size_t GetIndexBufferCount() const { return m_IndexBuffers.size(); }
    uint32_t GetUsedVertexBytes() const { return m_UsedVertexBytes; }
    uint32_t GetUsedIndexBytes() const { return m_UsedIndexBytes; }

protected:
    void* AllocateVB(uint32_t size, DynamicVBOChunkHandle& handle) override;
    void* AllocateIB(uint32_t size, DynamicVBOChunkHandle& handle) override;
    void DrawChunkInternal(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, uint32_t channelMask,
                           VertexDeclaration* declaration, DrawBuffersRange* ranges, int count, uint32_t stride) override;
    void ReleaseChunkInternal(const DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override;

private:
    void* Allocate(uint32_t size, DynamicVBOChunkHandle& handle, bool index);
    bool ReserveBuffer(GfxBuffer* buffer, uint32_t size);

    GfxDevice& m_Device;
    GfxBufferMode m_Mode;
    dynamic_array<GfxBuffer*> m_VertexBuffers;
    dynamic_array<GfxBuffer*> m_IndexBuffers;
    int32_t m_CurrentVB;
    int32_t m_CurrentIB;
    uint32_t m_UsedVertexBytes;
    uint32_t m_UsedIndexBytes;
    uint32_t m_InitialVertexBytes;
    uint32_t m_InitialIndexBytes;
};
