#pragma once
// The client's dynamic vertex buffer: chunks live in client memory while they are written; closing
// one ships its vertices and indices through the command stream into a chunk of the real device's
// dynamic buffer, and drawing it is a command too. When the client is not writing commands every
// call goes straight to the real device's dynamic buffer.
#include <cstdint>
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxDeviceClient;

class ThreadedDynamicVBO : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client);

    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, GfxPrimitiveType primitive,
                  DynamicVBOChunkHandle* handle) override;
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override;
    void DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, uint32_t channelMask,
                   VertexDeclaration* declaration, const DrawParams* params = nullptr, int count = 0) override;
    void SwapBuffers(uint16_t frame) override;
    void DoLockstep();

protected:
    void* AllocateVB(uint32_t, DynamicVBOChunkHandle&) override { return nullptr; }
    void* AllocateIB(uint32_t, DynamicVBOChunkHandle&) override { return nullptr; }
    void DrawChunkInternal(const DynamicVBOChunkHandle&, const ChannelAssigns&, uint32_t, VertexDeclaration*, DrawBuffersRange*, int,
                           uint32_t) override {}
    void ReleaseChunkInternal(const DynamicVBOChunkHandle&, uint32_t, uint32_t) override {}

private:
    bool IsWritingCommands() const;

    GfxDeviceClient& m_Client;
    dynamic_array<uint8_t, 32> m_Vertices;
    dynamic_array<uint16_t, 32> m_Indices;
    uint32_t m_LastVertexCount;
    uint32_t m_LastIndexCount;
    uint32_t m_Stride;
    GfxPrimitiveType m_Primitive;
    uint32_t m_ReservedIndices;
};

// The records of the two chunk commands, shared with the render thread.
struct DynamicVBOReleaseRecord
{
    uint32_t stride, vertexCount, indexCount;
    int32_t primitive;
    DynamicVBOChunkHandle handle;
};

struct DynamicVBODrawRecord
{
    ChannelAssigns channels;
    uint32_t channelMask;
    VertexDeclaration* declaration;
    DynamicVBOChunkHandle handle;
    int32_t count;
};
