/*
 * Collects vertices one at a time into mapped memory and draws them in batches of up to
 * kMaxVertices. Begin opens a batch, the attribute setters change the current vertex, Vertex
 * copies that vertex into the batch, and End flushes what is left. The memory comes from the
 * device's dynamic vertex buffer or from a buffer owned here, a choice made once at construction.
 * A non-null m_WritePtr marks an open batch, and Vertex and Flush do nothing without one. The
 * shape function at the end builds its solids from the device's immediate calls.
 */
#include "Runtime/GfxDevice/DrawImmediate.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"

// Integer division drops an incomplete last primitive: 7 vertices make 2 triangles, 1 quad or 3
// lines. The strip cases are guarded because n is unsigned, and 1 - 2 would wrap to a huge count.
unsigned GetPrimitiveCount(unsigned n, GfxPrimitiveType type)
{
    switch (type)
    {
        case kPrimitiveTriangles: return n / 3;
        case kPrimitiveTriangleStrip: return n >= 2 ? n - 2 : 0;
        case kPrimitiveQuads: return n / 4;
        case kPrimitiveLines: return n / 2;
        case kPrimitiveLineStrip: return n >= 1 ? n - 1 : 0;
        case kPrimitivePoints: return n;
        default: return 0;
    }
}

void DrawImmediate::ResetVertex(ImmediateVert& v)
{
    memset(&v, 0, sizeof(v));
    v.color[0] = v.color[1] = v.color[2] = v.color[3] = 1.0f;
}

DrawImmediate::DrawImmediate(GfxDevice& device)
    : m_Device(device), m_Format(nullptr), m_VertexBuffer(nullptr), m_QuadIndexBuffer(nullptr), m_WritePtr(nullptr),
      m_Type(kPrimitiveTriangles), m_Count(0), m_UseDynamicVBO(gfxcaps::ImmediateUsesDynamicVBO())
{
    ResetVertex(m_Current);
    ResetVertex(m_Saved);
    // With general attribute slots the order is fixed: position in slot 0, normal in 1, colour in
    // 2 and texture coordinates in 3 to 6.
    if (gfxcaps::HasGeneralAttributeSlots())
    {
        m_DefaultChannels.Bind(kShaderChannelVertex, kVertexCompAttrib0);
        m_DefaultChannels.Bind(kShaderChannelNormal, kVertexCompAttrib0 + 1);
        m_DefaultChannels.Bind(kShaderChannelColor, kVertexCompAttrib0 + 2);
        for (int i = 0; i < 4; ++i)
            m_DefaultChannels.Bind((ShaderChannel)(kShaderChannelTexCoord0 + i), kVertexCompAttrib0 + 3 + i);
    }
    else
    {
        m_DefaultChannels.Bind(kShaderChannelVertex, kVertexCompVertex);
        m_DefaultChannels.Bind(kShaderChannelNormal, kVertexCompNormal);
        m_DefaultChannels.Bind(kShaderChannelColor, kVertexCompColor);
        for (int i = 0; i < 4; ++i)
            m_DefaultChannels.Bind((ShaderChannel)(kShaderChannelTexCoord0 + i), kVertexCompTexCoord0 + i);
    }
    VertexChannelsInfo info;
    // Byte offsets of the fields of ImmediateVert, which Vertex copies raw, so the two must change
    // together. Colour has four floats, so the texture coordinates start at 24 + 16 = 40 and
    // follow every 12 bytes.
    const struct { int channel; uint8_t offset; uint8_t dimension; } kLayout[] = {
        {kShaderChannelVertex, 0, 3},     {kShaderChannelNormal, 12, 3},    {kShaderChannelColor, 24, 4},
        {kShaderChannelTexCoord0, 40, 3}, {kShaderChannelTexCoord1, 52, 3}, {kShaderChannelTexCoord2, 64, 3},
        {kShaderChannelTexCoord3, 76, 3}};
    for (const auto& l : kLayout)
    {
        info.channels[l.channel].stream = 0;
        info.channels[l.channel].offset = l.offset;
        info.channels[l.channel].format = kVertexFormatFloat32;
        info.channels[l.channel].dimension = l.dimension;
    }
    m_Format = OSTRA_NEW(MeshVertexFormat, kMemGfxDevice)(0, info, false);
}

DrawImmediate::~DrawImmediate()
{
    // The buffers go back through m_Device, so the device must outlive this object.
    OSTRA_DELETE(m_Format, kMemGfxDevice);
    if (m_VertexBuffer)
        m_Device.DeleteBuffer(m_VertexBuffer);
    if (m_QuadIndexBuffer)
        m_Device.DeleteBuffer(m_QuadIndexBuffer);
}

// Asks for room for a full batch, as the final count is not known yet; Flush passes on the real
// one. Without a vertex buffer m_WritePtr stays null and the vertices that follow are dropped.
void DrawImmediate::OpenBatch()
{
    if (m_UseDynamicVBO)
    {
        DynamicVBO& vbo = m_Device.GetDynamicVBO();
        vbo.GetChunk(sizeof(ImmediateVert), kMaxVertices, 0, m_Type, &m_Chunk);
        m_WritePtr = (uint8_t*)m_Chunk.vbPtr;
    }
    else
        m_WritePtr = m_VertexBuffer ? (uint8_t*)m_Device.BeginBufferWrite(m_VertexBuffer, 0, kMaxVertices * sizeof(ImmediateVert)) : nullptr;
    m_Count = 0;
}

void DrawImmediate::Begin(GfxPrimitiveType type, const ChannelAssigns* channels)
{
    // A Begin inside an open batch is ignored, along with its type and channels.
    if (m_WritePtr)
        return;
    // The owned buffer is made on first use and again after the device has lost it. The update
    // passes no data and only gives the size of a full batch.
    if (!m_UseDynamicVBO && (m_VertexBuffer == nullptr || m_VertexBuffer->IsLost()))
    {
        if (m_VertexBuffer)
            m_Device.DeleteBuffer(m_VertexBuffer);
        m_VertexBuffer = m_Device.CreateVertexBuffer();
        if (m_VertexBuffer)
            m_Device.UpdateBuffer(m_VertexBuffer, 1, 1, kMaxVertices * sizeof(ImmediateVert), nullptr, 0);
    }
    // Copied, so the caller's object need not live until End.
    m_Channels = channels ? *channels : m_DefaultChannels;
    m_Type = type;
    OpenBatch();
    // Attributes start from the defaults in each Begin, so a colour or normal set before it has no
    // effect.
    ResetVertex(m_Current);
}

void DrawImmediate::Vertex(float x, float y, float z)
{
    if (m_WritePtr == nullptr)
        return;
    m_Current.vertex[0] = x;
    m_Current.vertex[1] = y;
    m_Current.vertex[2] = z;
    // The whole vertex is copied, so attributes carry over to later vertices until they are set
    // again.
    memcpy(m_WritePtr + (size_t)m_Count * sizeof(ImmediateVert), &m_Current, sizeof(ImmediateVert));
    ++m_Count;
    // A strip that overflows needs its last two vertices again, and this is the first of them. If
    // a batch held 4, vertices 0 to 3 would give triangles 012 and 123; the next batch would open
    // with copies of 2 and 3, and vertex 4 would complete 234.
    if (m_Count == kMaxVertices - 1 && m_Type == kPrimitiveTriangleStrip)
        m_Saved = m_Current;
    if (m_Count == kMaxVertices)
    {
        const ImmediateVert last = m_Current;
        // Flush clears m_WritePtr and m_Count, so a new batch has to be opened before any vertex
        // is written.
        Flush();
        OpenBatch();
        if (m_Type == kPrimitiveTriangleStrip && m_WritePtr)
        {
            // The strip continues without a gap from its last two vertices.
            memcpy(m_WritePtr, &m_Saved, sizeof(ImmediateVert));
            memcpy(m_WritePtr + sizeof(ImmediateVert), &last, sizeof(ImmediateVert));
            // Counts the two copies, so the next vertex lands behind them.
            m_Count = 2;
        }
    }
}

void DrawImmediate::Normal(float x, float y, float z)
{
    m_Current.normal[0] = x;
    m_Current.normal[1] = y;
    m_Current.normal[2] = z;
}

void DrawImmediate::Color(float r, float g, float b, float a)
{
    m_Current.color[0] = r;
    m_Current.color[1] = g;
    m_Current.color[2] = b;
    m_Current.color[3] = a;
}

void DrawImmediate::TexCoord(int unit, float s, float t, float r)
{
    if (unit < 0 || unit > 3)
        return;
    m_Current.texCoords[unit][0] = s;
    m_Current.texCoords[unit][1] = t;
    m_Current.texCoords[unit][2] = r;
}

void DrawImmediate::TexCoordAll(float s, float t, float r)
{
    for (int unit = 0; unit < 4; ++unit)
        TexCoord(unit, s, t, r);
}

GfxBuffer* DrawImmediate::GetQuadIndexBuffer()
{
    // Built once and kept, since the pattern depends only on the position of a quad in the batch.
    // It covers a full batch, and smaller ones use its start.
    if (m_QuadIndexBuffer == nullptr)
    {
        m_QuadIndexBuffer = m_Device.CreateIndexBuffer();
        if (m_QuadIndexBuffer == nullptr)
            return nullptr;
        uint16_t indices[kQuadIndexCount];
        for (unsigned q = 0; q < kMaxVertices / 4; ++q)
        {
            // Each quad becomes two triangles that share the diagonal from c to c + 2 and keep the
            // winding of its corners. Quad 1 has c = 4 and gives 5, 6, 4 and 6, 7, 4.
            const uint16_t c = (uint16_t)(q * 4);
            uint16_t* d = indices + q * 6;
            d[0] = (uint16_t)(c + 1);
            d[1] = (uint16_t)(c + 2);
            d[2] = c;
            d[3] = (uint16_t)(c + 2);
            d[4] = (uint16_t)(c + 3);
            d[5] = c;
        }
        m_Device.UpdateBuffer(m_QuadIndexBuffer, 0, 1, sizeof(indices), indices, 0);
    }
    return m_QuadIndexBuffer;
}

void DrawImmediate::Flush()
{
    if (m_WritePtr == nullptr)
        return;
    const unsigned primitives = GetPrimitiveCount(m_Count, m_Type);
    // The declaration is chosen by the channels marked as used, including those bound to no
    // component.
    VertexDeclaration* declaration = m_Format->GetVertexDeclaration(m_Device, m_Channels.GetSourceMap());
    if (m_UseDynamicVBO)
    {
        DynamicVBO& vbo = m_Device.GetDynamicVBO();
        // The chunk is released even when the vertices do not fill one primitive; only the draw is
        // skipped. The release comes first because it tells the buffer how many vertices were
        // really written.
        vbo.ReleaseChunk(m_Chunk, m_Count, 0);
        if (primitives > 0)
            vbo.DrawChunk(m_Chunk, m_Channels, m_Format->GetAvailableChannels(), declaration);
    }
    else
    {
        // Writing ends before the draw that reads the buffer, and also when nothing is drawn, so
        // that the write begun in OpenBatch is closed.
        m_Device.EndBufferWrite(m_VertexBuffer, m_Count * sizeof(ImmediateVert));
        if (primitives > 0)
        {
            VertexStreamSource stream = {m_VertexBuffer, (uint32_t)sizeof(ImmediateVert)};
            DrawBuffersRange range;
            memset(&range, 0, sizeof(range));
            range.topology = m_Type;
            range.vertexCount = m_Count;
            GfxBuffer* indexBuffer = nullptr;
            // Without native quads the batch is drawn as indexed triangles. 10 vertices give 10 /
            // 4 * 6 = 12 indices, and the 2 left over are not drawn.
            if (m_Type == kPrimitiveQuads && !gfxcaps::HasNativeQuads())
            {
                indexBuffer = GetQuadIndexBuffer();
                range.topology = kPrimitiveTriangles;
                range.indexCount = m_Count / 4 * 6;
            }
            m_Device.DrawBuffers(indexBuffer, &stream, 1, &range, 1, declaration, m_Channels);
        }
    }
    // This closes the batch: Begin is accepted again, and another End without a Begin does
    // nothing.
    m_WritePtr = nullptr;
    m_Count = 0;
}

void DrawImmediate::End()
{
    Flush();
}

// ---- shapes -------------------------------------------------------------------------------------

void GfxDevice::ImmediateShape(float x, float y, float z, float size, ImmediateShapeType shape)
{
    if (shape == kShapeCube)
    {
        // Four corners for each of the six faces. The size is half the edge length: at x = 0 with
        // size 1 the cube spans -1 to 1.
        static const int8_t kCube[24][3] = {
            {+1, -1, -1}, {-1, -1, -1}, {-1, +1, -1}, {+1, +1, -1}, {-1, -1, +1}, {+1, -1, +1}, {+1, +1, +1}, {-1, +1, +1},
            {-1, +1, -1}, {-1, -1, -1}, {-1, -1, +1}, {-1, +1, +1}, {+1, -1, -1}, {+1, +1, -1}, {+1, +1, +1}, {+1, -1, +1},
            {-1, -1, -1}, {+1, -1, -1}, {+1, -1, +1}, {-1, -1, +1}, {+1, +1, -1}, {-1, +1, -1}, {-1, +1, +1}, {+1, +1, +1}};
        ImmediateBegin(kPrimitiveQuads, nullptr);
        ImmediateNormal(0, 0, 0);
        for (const auto& c : kCube)
            ImmediateVertex(x + c[0] * size, y + c[1] * size, z + c[2] * size);
        ImmediateEnd();
        return;
    }
    if (shape == kShapeDodecahedron)
    {
        static const float kCorners[20][3] = {
            {0.607f, 0.0f, 0.795f},    {0.188f, 0.577f, 0.795f},   {-0.491f, 0.357f, 0.795f},  {-0.491f, -0.357f, 0.795f},
            {0.188f, -0.577f, 0.795f}, {0.982f, 0.0f, 0.188f},     {0.795f, 0.577f, -0.188f},  {0.304f, 0.934f, 0.188f},
            {-0.304f, 0.934f, -0.188f}, {-0.795f, 0.577f, 0.188f}, {-0.982f, 0.0f, -0.188f},   {-0.795f, -0.577f, 0.188f},
            {-0.304f, -0.934f, -0.188f}, {0.304f, -0.934f, 0.188f}, {0.795f, -0.577f, -0.188f}, {0.491f, 0.357f, -0.795f},
            {-0.188f, 0.577f, -0.795f}, {-0.607f, 0.0f, -0.795f},  {-0.188f, -0.577f, -0.795f}, {0.491f, -0.357f, -0.795f}};
        static const uint8_t kFaces[12][5] = {{0, 1, 2, 3, 4},     {0, 5, 6, 7, 1},     {1, 7, 8, 9, 2},    {2, 9, 10, 11, 3},
                                              {3, 11, 12, 13, 4},  {4, 13, 14, 5, 0},   {15, 16, 8, 7, 6},  {16, 17, 10, 9, 8},
                                              {17, 18, 12, 11, 10}, {18, 19, 14, 13, 12}, {19, 15, 6, 5, 14}, {15, 19, 18, 17, 16}};
        // The corners lie about 1 from the centre, with two opposite faces at z = 0.795 and
        // -0.795. The scale moves those faces to about size and -size, level with the cube's.
        const float scale = size * 1.258408f;
        ImmediateBegin(kPrimitiveTriangles, nullptr);
        ImmediateNormal(0, 0, 0);
        for (const auto& face : kFaces)
        {
            for (int t = 0; t < 3; ++t)
            {
                // Splits the five-sided face into a fan around its first corner: face 0, 1, 2, 3,
                // 4 gives triangles 012, 023 and 034.
                const uint8_t corners[3] = {face[0], face[t + 1], face[t + 2]};
                for (uint8_t c : corners)
                    ImmediateVertex(x + kCorners[c][0] * scale, y + kCorners[c][1] * scale, z + kCorners[c][2] * scale);
            }
        }
        ImmediateEnd();
        return;
    }
    // An unknown shape is only logged; no batch has been opened at this point.
    DebugStringToFile("Unknown ImmediateShape", 0, __FILE__, __LINE__, kLogModeError);
}
