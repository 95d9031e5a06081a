/*
 * Holds the state of one batch of vertices built between Begin and End, with read-only access for
 * the device. An open batch is recognised by a non-null m_WritePtr, not by a flag of its own.
 * Invalidate touches only m_Current, so the batch's type, count and write position survive it.
 */
#pragma once
// The device's immediate-mode builder: vertices in a fixed 88-byte layout, drawn in batches of at
// most 768, through the dynamic VBO or a buffer of its own.
#include <cstdint>
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexFormat.h"

class GfxDevice;

// Primitives that n vertices of a type make.
unsigned GetPrimitiveCount(unsigned vertexCount, GfxPrimitiveType type);

class DrawImmediate
{
public:
    struct ImmediateVert
    {
        float vertex[3];
        float normal[3];
        float color[4];
        float texCoords[4][3];
    };
    // Three position, three normal, four colour and twelve texture coordinate floats make 22
    // floats of 4 bytes, so the struct has no padding. A field added here changes the stride of
    // the vertex data.
    static_assert(sizeof(ImmediateVert) == 88, "immediate vertices are 88 bytes");
    enum
    {
        kMaxVertices = 768,
        // Six indices for each four vertices: 768 / 4 * 6 = 1152. 768 also divides by 3 and 2, so
        // a full batch can end on a whole quad, triangle or line.
        kQuadIndexCount = kMaxVertices / 4 * 6
    };

    explicit DrawImmediate(GfxDevice& device);
    ~DrawImmediate();

    void Begin(GfxPrimitiveType type, const ChannelAssigns* channels);
    void Vertex(float x, float y, float z);
    void Normal(float x, float y, float z);
    void Color(float r, float g, float b, float a);
    void TexCoord(int unit, float s, float t, float r);
    void TexCoordAll(float s, float t, float r);
    void End();
    void Invalidate() { ResetVertex(m_Current); }

    bool IsBatchOpen() const { return m_WritePtr != nullptr; }
    GfxPrimitiveType GetPrimitiveType() const { return m_Type; }
    unsigned GetVertexCount() const { return m_Count; }
    const ChannelAssigns& GetDefaultChannels() const { return m_DefaultChannels; }
    const MeshVertexFormat& GetVertexFormat() const { return *m_Format; }

private:
    static void ResetVertex(ImmediateVert& v);
    void OpenBatch();
    void Flush();
    GfxBuffer* GetQuadIndexBuffer();

    GfxDevice& m_Device;
    ChannelAssigns m_Channels;
    ChannelAssigns m_DefaultChannels;
    MeshVertexFormat* m_Format;
    GfxBuffer* m_VertexBuffer;
    GfxBuffer* m_QuadIndexBuffer;
    uint8_t* m_WritePtr;
    DynamicVBOChunkHandle m_Chunk;
    ImmediateVert m_Current;
    ImmediateVert m_Saved;
    GfxPrimitiveType m_Type;
    unsigned m_Count;
    bool m_UseDynamicVBO;
};
