/*
 * Sends vertices through immediate mode on the recording device and checks the draws that come
 * out: how batches split, how quads turn into triangles, and what happens when a buffer cannot be
 * made or is lost. The helpers decode the vertex and index bytes recorded with a draw, and Emit
 * writes the vertex number into x, so a drawn position tells which input vertex it was. Capability
 * flags that choose the buffer path or the attribute slots are read when the device is built, so a
 * case sets them and then calls RecreateDevice.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DrawImmediate.h"
#include "Support/LogCapture.h"

using gfxtest::RecordingDeviceTest;

namespace ImmediateModeTestsSupport
{
typedef DrawImmediate::ImmediateVert ImmVert;

const ImmVert& VertexAt(const RecordingGfxDevice::Draw& draw, uint32_t index)
{
    return *reinterpret_cast<const ImmVert*>(draw.vertexBytes.data() + (size_t)index * sizeof(ImmVert));
}

// Takes a byte offset, not an index number: index i of a range is at firstIndexByte + 2 * i.
// memcpy keeps the read independent of alignment.
uint16_t IndexAt(const RecordingGfxDevice::Draw& draw, uint32_t byteOffset)
{
    uint16_t v;
    memcpy(&v, draw.indexBytes.data() + byteOffset, 2);
    return v;
}

// The vertex the draw's range reads at position i (indexed or not).
const ImmVert& DrawnVertex(const RecordingGfxDevice::Draw& draw, uint32_t i)
{
    // Looks at the first range alone. In an indexed draw the stored index is relative to
    // baseVertex; otherwise the vertices simply follow firstVertex.
    const DrawBuffersRange& r = draw.ranges[0];
    if (draw.indexBuffer)
        return VertexAt(draw, r.baseVertex + IndexAt(draw, r.firstIndexByte + 2 * i));
    return VertexAt(draw, r.firstVertex + i);
}

class ImmediateMode : public RecordingDeviceTest
{
protected:
    void Emit(GfxPrimitiveType type, int count)
    {
        m_Device->ImmediateBegin(type, nullptr);
        for (int i = 0; i < count; ++i)
            m_Device->ImmediateVertex((float)i, 0, 0);
        m_Device->ImmediateEnd();
    }
};
} // namespace
using namespace ImmediateModeTestsSupport;

TEST(ChannelAssignsTest, BindUnbindMergeAndEquality)
{
    ChannelAssigns a;
    EXPECT_EQ(0u, a.GetTargetMap());
    EXPECT_EQ(0u, a.GetSourceMap());
    a.Bind(kShaderChannelNormal, -1); // only the source bit
    EXPECT_EQ(0u, a.GetTargetMap());
    EXPECT_EQ(1u << kShaderChannelNormal, a.GetSourceMap());

    a.Bind(kShaderChannelVertex, kVertexCompVertex);
    a.Bind(kShaderChannelTexCoord1, 5);
    EXPECT_EQ((1u << 0) | (1u << 5), a.GetTargetMap());
    EXPECT_EQ(kShaderChannelTexCoord1, a.GetSourceForTarget(5));
    a.Unbind(5);
    EXPECT_EQ(1u << 0, a.GetTargetMap());
    EXPECT_EQ(kShaderChannelNone, a.GetSourceForTarget(5));
    EXPECT_NE(0u, a.GetSourceMap() & (1u << kShaderChannelTexCoord1)); // source mask unchanged

    ChannelAssigns b;
    b.Bind(kShaderChannelColor, kVertexCompColor);
    ChannelAssigns merged = a;
    merged.MergeWith(b);
    EXPECT_EQ(kShaderChannelColor, merged.GetSourceForTarget(kVertexCompColor));
    EXPECT_EQ(kShaderChannelVertex, merged.GetSourceForTarget(kVertexCompVertex));
    EXPECT_FALSE(merged == a);
    ChannelAssigns copy = merged;
    EXPECT_TRUE(copy == merged);
}

TEST(ChannelAssignsTest, ChannelNames)
{
    // Case does not matter. A bare TEXCOORD is unit 0, and the numbered names map to 3 plus their
    // number, so texcoord2 is 5. TEXCOORD0 and TEXCOORD4 are not accepted and give -1.
    const struct { const char* name; int channel; } cases[] = {
        {"VERTEX", 0}, {"normal", 1}, {"Color", 2}, {"TEXCOORD", 3}, {"texcoord2", 5},
        {"TEXCOORD3", 6}, {"tangent", 7}, {"TEXCOORD0", -1}, {"", -1}, {"TEXCOORD4", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(c.channel, GetShaderChannelFromName(c.name)) << c.name;
}

TEST(ImmediatePrimitives, CountsPerType)
{
    // Left-over vertices are dropped: 7 with type 0 give 7 / 3 = 2. Types 1 and 4 give n - 2 and n
    // - 1, held at 0 for too few vertices, where an unsigned subtraction would wrap. An unknown
    // type such as 9 gives 0.
    const struct { int type; unsigned n; unsigned primitives; } cases[] = {
        {0, 7, 2}, {1, 5, 3}, {1, 1, 0}, {2, 9, 2}, {3, 5, 2}, {4, 4, 3}, {4, 0, 0}, {5, 6, 6}, {9, 10, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.primitives, GetPrimitiveCount(c.n, (GfxPrimitiveType)c.type)) << c.type << " " << c.n;
}

TEST_F(ImmediateMode, StripOf800SplitsIntoTwoDrawsThatContinueWithoutAGap)
{
    // A batch holds 768 vertices. The strip needs the last two again to go on, so the second draw
    // has 800 - 768 + 2 = 34 vertices, and 766 + 32 = 798 triangles are what an unbroken strip of
    // 800 gives.
    Emit(kPrimitiveTriangleStrip, 800);
    const auto& draws = m_Device->GetDraws();
    ASSERT_EQ(2u, draws.size());
    EXPECT_EQ(kPrimitiveTriangleStrip, draws[0].ranges[0].topology);
    EXPECT_EQ(768u, draws[0].ranges[0].vertexCount); // 766 triangles
    EXPECT_EQ(34u, draws[1].ranges[0].vertexCount);  // 32 triangles
    // 22 floats: position 3, normal 3, colour 4 and four texture units of 3.
    EXPECT_EQ(88u, draws[0].stride);
    // The second batch starts with the last two vertices of the first.
    EXPECT_EQ(766.0f, DrawnVertex(draws[1], 0).vertex[0]);
    EXPECT_EQ(767.0f, DrawnVertex(draws[1], 1).vertex[0]);
    EXPECT_EQ(768.0f, DrawnVertex(draws[1], 2).vertex[0]);
    EXPECT_EQ(799.0f, DrawnVertex(draws[1], 33).vertex[0]);
}

TEST_F(ImmediateMode, TrianglesOf769DrawFullBatchesAndKeepTheRest)
{
    m_Device->ImmediateBegin(kPrimitiveTriangles, nullptr);
    for (int i = 0; i < 769; ++i)
        m_Device->ImmediateVertex((float)i, 0, 0);
    // The full batch was drawn from within ImmediateVertex, before ImmediateEnd.
    ASSERT_EQ(1u, m_Device->GetDraws().size()); // 256 triangles; the 769th vertex waits
    EXPECT_EQ(768u, m_Device->GetDraws()[0].ranges[0].vertexCount);
    EXPECT_EQ(1u, m_Device->GetDrawImmediate()->GetVertexCount());
    m_Device->ImmediateEnd(); // one vertex: no primitive, no draw
    EXPECT_EQ(1u, m_Device->GetDraws().size());
}

TEST_F(ImmediateMode, QuadsBecomeIndexedTrianglesWithoutNativeQuads)
{
    ASSERT_FALSE(GetGraphicsCaps().hasNativeQuads);
    Emit(kPrimitiveQuads, 8);
    const auto& draws = m_Device->GetDraws();
    ASSERT_EQ(1u, draws.size());
    const DrawBuffersRange& r = draws[0].ranges[0];
    EXPECT_EQ(kPrimitiveTriangles, r.topology);
    EXPECT_EQ(12u, r.indexCount);
    // Quad c, c+1, c+2, c+3 is cut along c to c+2, giving 8 / 4 * 6 = 12 indices.
    const uint16_t expected[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(expected[i], IndexAt(draws[0], r.firstIndexByte + 2 * i)) << i;
}

TEST_F(ImmediateMode, OwnBufferRoadUsesTheSharedQuadIndexBuffer)
{
    GetGraphicsCaps().immediateUsesDynamicVBO = false;
    RecreateDevice();
    // The second round has to find both buffers again: four draws, but one CreateVertexBuffer and
    // one CreateIndexBuffer.
    for (int round = 0; round < 2; ++round)
    {
        Emit(kPrimitiveQuads, 8);
        Emit(kPrimitiveLines, 4);
    }
    const auto& draws = m_Device->GetDraws();
    ASSERT_EQ(4u, draws.size());
    EXPECT_EQ(kPrimitiveTriangles, draws[0].ranges[0].topology);
    EXPECT_EQ(12u, draws[0].ranges[0].indexCount);
    // 192 quads x 6 indices x 2 bytes = 2304, enough for a full batch of 768 vertices although
    // this draw uses 12 indices.
    ASSERT_EQ(2304u, draws[0].indexBytes.size()); // 192 quads, built once
    // Both triangles start at another corner than on the dynamic path, 1, 2, 0 for 0, 1, 2, which
    // keeps the winding.
    const uint16_t firstQuad[6] = {1, 2, 0, 2, 3, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(firstQuad[i], IndexAt(draws[0], 2 * i));
    EXPECT_EQ(4 + 1, IndexAt(draws[0], 12)); // second quad: c+1 with c = 4
    EXPECT_EQ(0, draws[1].indexBuffer);
    EXPECT_EQ(kPrimitiveLines, draws[1].ranges[0].topology);
    EXPECT_EQ(draws[0].indexBuffer, draws[2].indexBuffer);
    EXPECT_EQ(1u, m_Device->CallsNamed("CreateIndexBuffer").size());
    EXPECT_EQ(1u, m_Device->CallsNamed("CreateVertexBuffer").size());
}

TEST_F(ImmediateMode, AttributesDefaultsAndIgnoredUnits)
{
    m_Device->ImmediateBegin(kPrimitivePoints, nullptr);
    m_Device->ImmediateVertex(1, 2, 3); // reset vertex: white, zero normal and coordinates
    // Attributes are current state, copied into a vertex when ImmediateVertex is called, so these
    // calls change the second vertex and not the first.
    m_Device->ImmediateNormal(0, 1, 0);
    m_Device->ImmediateColor(0.5f, 0.25f, 0, 1);
    m_Device->ImmediateTexCoordAll(7, 8, 9);
    m_Device->ImmediateTexCoord(2, 4, 5, 6);
    m_Device->ImmediateTexCoord(4, 99, 99, 99); // not a unit: no change
    m_Device->ImmediateVertex(4, 5, 6);
    m_Device->ImmediateEnd();
    ASSERT_EQ(1u, m_Device->GetDraws().size());
    const auto& draw = m_Device->GetDraws()[0];
    const ImmVert& a = DrawnVertex(draw, 0);
    EXPECT_EQ(1.0f, a.color[0]);
    EXPECT_EQ(1.0f, a.color[3]);
    EXPECT_EQ(0.0f, a.normal[1]);
    const ImmVert& b = DrawnVertex(draw, 1);
    EXPECT_EQ(4.0f, b.vertex[0]);
    EXPECT_EQ(1.0f, b.normal[1]);
    EXPECT_EQ(0.25f, b.color[1]);
    EXPECT_EQ(7.0f, b.texCoords[0][0]);
    EXPECT_EQ(4.0f, b.texCoords[2][0]);
    EXPECT_EQ(9.0f, b.texCoords[3][2]);
}

TEST_F(ImmediateMode, SecondBeginKeepsTheOpenBatchAndItsType)
{
    m_Device->ImmediateBegin(kPrimitiveLines, nullptr);
    m_Device->ImmediateVertex(0, 0, 0);
    // Ignored while a batch is open. Had it switched to triangles, the two vertices would make no
    // primitive and there would be no draw.
    m_Device->ImmediateBegin(kPrimitiveTriangles, nullptr);
    m_Device->ImmediateVertex(1, 0, 0);
    m_Device->ImmediateEnd();
    ASSERT_EQ(1u, m_Device->GetDraws().size());
    EXPECT_EQ(kPrimitiveLines, m_Device->GetDraws()[0].ranges[0].topology);
    EXPECT_EQ(2u, m_Device->GetDraws()[0].ranges[0].vertexCount);
}

TEST_F(ImmediateMode, DefaultChannelBindingsFollowTheAttributeSlotFlag)
{
    const ChannelAssigns& fixed = m_Device->GetDrawImmediate()->GetDefaultChannels();
    EXPECT_EQ(kShaderChannelVertex, fixed.GetSourceForTarget(0));
    EXPECT_EQ(kShaderChannelColor, fixed.GetSourceForTarget(1));
    EXPECT_EQ(kShaderChannelNormal, fixed.GetSourceForTarget(2));
    EXPECT_EQ(kShaderChannelTexCoord3, fixed.GetSourceForTarget(7));

    GetGraphicsCaps().hasGeneralAttributeSlots = true;
    RecreateDevice();
    // Fetched again: the earlier reference belongs to the device that RecreateDevice deleted.
    const ChannelAssigns& general = m_Device->GetDrawImmediate()->GetDefaultChannels();
    EXPECT_EQ(kShaderChannelVertex, general.GetSourceForTarget(12));
    EXPECT_EQ(kShaderChannelNormal, general.GetSourceForTarget(13));
    EXPECT_EQ(kShaderChannelColor, general.GetSourceForTarget(14));
    EXPECT_EQ(kShaderChannelTexCoord3, general.GetSourceForTarget(18));
    // With general slots nothing is bound to targets 0 to 7, the ones the fixed bindings use.
    EXPECT_EQ(0u, general.GetTargetMap() & 0xFFu);
}

TEST_F(ImmediateMode, ShapesEmitTheirFacesAndUnknownShapesAreRefused)
{
    m_Device->ImmediateShape(0, 0, 0, 2, GfxDevice::kShapeCube);
    ASSERT_EQ(1u, m_Device->GetDraws().size());
    EXPECT_EQ(36u, m_Device->GetDraws()[0].ranges[0].indexCount); // 6 quads as triangles
    const ImmVert& first = VertexAt(m_Device->GetDraws()[0], 0);
    // The size is the distance from the centre to a face, so size 2 puts this corner at 2, -2, -2
    // and the cube is 4 wide.
    EXPECT_EQ(2.0f, first.vertex[0]);
    EXPECT_EQ(-2.0f, first.vertex[1]);
    EXPECT_EQ(-2.0f, first.vertex[2]);

    m_Device->ImmediateShape(1, 0, 0, 1, GfxDevice::kShapeDodecahedron);
    ASSERT_EQ(2u, m_Device->GetDraws().size());
    EXPECT_EQ(kPrimitiveTriangles, m_Device->GetDraws()[1].ranges[0].topology);
    // 12 pentagons x 3 triangles x 3 vertices.
    EXPECT_EQ(108u, m_Device->GetDraws()[1].ranges[0].vertexCount);
    EXPECT_FLOAT_EQ(1.0f + 0.607f * 1.258408f, DrawnVertex(m_Device->GetDraws()[1], 0).vertex[0]);

    LogCapture log;
    m_Device->ImmediateShape(0, 0, 0, 1, (GfxDevice::ImmediateShapeType)7);
    EXPECT_EQ(1u, log.Count("Unknown ImmediateShape"));
    EXPECT_EQ(2u, m_Device->GetDraws().size());
}

TEST_F(ImmediateMode, FailedChunkDropsVerticesUntilTheNextBegin)
{
    m_Device->SetFailBufferCreation(true);
    Emit(kPrimitiveTriangles, 6);
    EXPECT_TRUE(m_Device->GetDraws().empty());
    // After the failure the batch is closed and the six vertices are lost, but the next
    // ImmediateBegin works again without any reset.
    EXPECT_FALSE(m_Device->GetDrawImmediate()->IsBatchOpen());
    m_Device->SetFailBufferCreation(false);
    Emit(kPrimitiveTriangles, 3);
    EXPECT_EQ(1u, m_Device->GetDraws().size());
}

TEST_F(ImmediateMode, OwnBufferRoadRecreatesALostBufferAtBegin)
{
    GetGraphicsCaps().immediateUsesDynamicVBO = false;
    RecreateDevice();
    Emit(kPrimitiveLines, 2);
    ASSERT_EQ(1u, m_Device->GetDraws().size());
    const int first = m_Device->GetDraws()[0].vertexBuffer;
    // Also empties the recorded draws, so GetDraws()[0] below is the new one.
    m_Device->ClearLog();
    Emit(kPrimitiveLines, 2);
    EXPECT_EQ(first, m_Device->GetDraws()[0].vertexBuffer); // reused while it lives
    EXPECT_TRUE(m_Device->CallsNamed("CreateVertexBuffer").empty());

    RecordingGfxBuffer* buffer = m_Device->FindBuffer(first);
    ASSERT_NE(nullptr, buffer);
    // The loss is noticed at the next ImmediateBegin, which makes a new buffer, so both vertices
    // of the line still reach the draw.
    buffer->SetLost(true);
    m_Device->ClearLog();
    Emit(kPrimitiveLines, 2);
    EXPECT_EQ(1u, m_Device->CallsNamed("CreateVertexBuffer").size());
    EXPECT_NE(first, m_Device->GetDraws()[0].vertexBuffer);
    EXPECT_EQ(2u, m_Device->GetDraws()[0].ranges[0].vertexCount);
}
