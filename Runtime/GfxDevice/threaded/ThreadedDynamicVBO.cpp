#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

ThreadedDynamicVBO::ThreadedDynamicVBO(GfxDeviceClient& client)
    : DynamicVBO(false), m_Client(client), m_Vertices(kMemTempAlloc), m_Indices(kMemTempAlloc), m_LastVertexCount(0),
      m_LastIndexCount(0), m_Stride(0), m_Primitive(kPrimitiveTriangles), m_ReservedIndices(0)
{
}

bool ThreadedDynamicVBO::IsWritingCommands() const
{
    // A client without a real device has nobody to ship to.
    return m_Client.IsSerializing() && (m_Client.IsThreaded() || m_Client.IsRecording());
}

bool ThreadedDynamicVBO::GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, GfxPrimitiveType primitive,
                                  DynamicVBOChunkHandle* handle)
{
    if (!IsWritingCommands())
        return m_Client.GetRealDevice() ? m_Client.GetRealDevice()->GetDynamicVBO().GetChunk(stride, maxVertices, maxIndices, primitive, handle)
                                        : false;
    m_Stride = stride;
    m_Primitive = primitive;
    m_ReservedIndices = maxIndices;
    *handle = AllocateHandle();
    bool ok = (uint64_t)stride * maxVertices <= 0x7FFFFFFFull && maxIndices <= 0x3FFFFFFFu;
    if (ok && maxVertices != 0)
    {
        m_Vertices.resize_uninitialized((size_t)stride * maxVertices);
        handle->vbPtr = m_Vertices.data();
        ok = handle->vbPtr != nullptr;
    }
    if (ok && maxIndices != 0)
    {
        m_Indices.resize_uninitialized(maxIndices);
        handle->ibPtr = m_Indices.data();
        ok = handle->ibPtr != nullptr;
    }
    m_LastChunkSucceeded = ok;
    return ok;
}

void ThreadedDynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount)
{
    if (!IsWritingCommands())
    {
        if (m_Client.GetRealDevice())
            m_Client.GetRealDevice()->GetDynamicVBO().ReleaseChunk(handle, vertexCount, indexCount);
        return;
    }
    // Never more than was handed out.
    if (m_Stride != 0 && vertexCount > m_Vertices.size() / m_Stride)
        vertexCount = (uint32_t)(m_Vertices.size() / m_Stride);
    if (indexCount > m_Indices.size())
        indexCount = (uint32_t)m_Indices.size();
    m_LastVertexCount = vertexCount;
    m_LastIndexCount = indexCount;
    const bool wasOpen = m_LastChunkSucceeded;
    m_LastChunkSucceeded = false;
    if (wasOpen && vertexCount != 0 && (indexCount != 0 || m_ReservedIndices == 0))
    {
        ThreadedStreamBuffer& stream = *m_Client.GetCommandQueue();
        stream.WriteValueType<uint32_t>(kGfxCmd_DynamicVBOReleaseChunk);
        DynamicVBOReleaseRecord record = {m_Stride, vertexCount, indexCount, (int32_t)m_Primitive, handle};
        stream.WriteValueType(record);
        // Chunk data always streams, so a chunk larger than the ring still passes.
        stream.WriteStreamingData(m_Vertices.data(), (size_t)vertexCount * m_Stride, 4, 4096);
        if (indexCount != 0)
            stream.WriteStreamingData(m_Indices.data(), (size_t)indexCount * 2, 4, 4096);
        stream.WriteSubmitData();
    }
    m_Vertices.clear();
    m_Indices.clear();
}

void ThreadedDynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, uint32_t channelMask,
                                   VertexDeclaration* declaration, const DrawParams* params, int count)
{
    if (!IsWritingCommands())
    {
        GfxDevice* real = m_Client.GetRealDevice();
        if (real)
            real->GetDynamicVBO().DrawChunk(handle, channels, channelMask, GetRealDecl(real, declaration), params, count);
        return;
    }
    m_Client.BeforeDrawCall();
    DrawParams whole = {m_Stride, 0, m_LastVertexCount, 0, m_LastIndexCount};
    const DrawParams* first = params && count > 0 ? params : &whole;
    if (first->vertexCount == 0)
        return;
    const int written = params && count > 0 ? count : 0;
    ThreadedStreamBuffer& stream = *m_Client.GetCommandQueue();
    stream.WriteValueType<uint32_t>(kGfxCmd_DynamicVBODrawChunk);
    DynamicVBODrawRecord record = {channels, channelMask, declaration, handle, written};
    stream.WriteValueType(record);
    if (written > 0)
        stream.WriteData(params, sizeof(DrawParams) * (size_t)written);
    stream.WriteSubmitData();
}

void ThreadedDynamicVBO::SwapBuffers(uint16_t)
{
    // Client chunks never outlive their frame; the real buffer swaps on the render thread.
}

void ThreadedDynamicVBO::DoLockstep()
{
    m_Client.DoLockstep();
}
