/*
 * Checks how the dynamic vertex buffer hands out, packs and draws chunks by reading back what a
 * recording device logged. A chunk goes through GetChunk, a fill of the mapped pointers,
 * ReleaseChunk with the counts really used, and then DrawChunk. Buffer sizes and offsets are
 * compared as text from the call log, while ranges, streams and index bytes come from the recorded
 * draws. Clearing the log drops the earlier draws as well, so it is done right before the draws
 * that a test inspects.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/DynamicVBO.h"

using gfxtest::RecordingDeviceTest;

namespace DynamicVBOTestsSupport
{
class DynamicVBOTest : public RecordingDeviceTest
{
protected:
    // The cast is unchecked, so it relies on the device under test handing out a
    // GenericDynamicVBO.
    GenericDynamicVBO& VBO() { return static_cast<GenericDynamicVBO&>(m_Device->GetDynamicVBO()); }

    // One chunk: fills the vertices with their index and releases it.
    DynamicVBOChunkHandle Chunk(uint32_t stride, uint32_t vertices, uint32_t indices, GfxPrimitiveType type,
                                uint32_t releaseVertices, uint32_t releaseIndices, const uint16_t* indexData = nullptr)
    {
        DynamicVBOChunkHandle h;
        // gtest's ASSERT macros need a void function, so a failed GetChunk is only recorded here
        // and the helper goes on; the pointer checks below keep the copies away from null.
        EXPECT_TRUE(VBO().GetChunk(stride, vertices, indices, type, &h));
        if (h.vbPtr)
            memset(h.vbPtr, 0xAB, (size_t)stride * vertices);
        // Copies the released count, not the requested one: indexData must hold releaseIndices
        // 16-bit values, and the chunk must have asked for at least that many.
        if (indexData && h.ibPtr)
            memcpy(h.ibPtr, indexData, releaseIndices * 2);
        VBO().ReleaseChunk(h, releaseVertices, releaseIndices);
        return h;
    }
    // Reads back the indices of the draw's first range only. The range start is a byte offset
    // while its length counts 16-bit indices, hence the doubling in the copy.
    std::vector<uint16_t> DrawnIndices(const RecordingGfxDevice::Draw& draw) const
    {
        const DrawBuffersRange& r = draw.ranges[0];
        std::vector<uint16_t> out(r.indexCount);
        memcpy(out.data(), draw.indexBytes.data() + r.firstIndexByte, r.indexCount * 2);
        return out;
    }
};
} // namespace
using namespace DynamicVBOTestsSupport;

// A quad a, b, c, d turns into a, b, c and a, c, d, so four indices give six: 10, 11, 12, 13
// becomes 10, 11, 12, 10, 12, 13.
TEST(QuadTranslation, QuadsBecomeTwoTrianglesEach)
{
    const uint16_t source[9] = {10, 11, 12, 13, 20, 21, 22, 23, 99};
    uint16_t out[12];
    // The fill pattern differs from every expected index, so a slot that the translation leaves
    // unwritten fails the comparison.
    memset(out, 0xEE, sizeof(out));
    TranslateQuadIndexBufferToTriangleList(out, source, 9); // the ninth index is dropped
    const uint16_t expected[12] = {10, 11, 12, 10, 12, 13, 20, 21, 22, 20, 22, 23};
    EXPECT_EQ(0, memcmp(expected, out, sizeof(out)));

    uint16_t generated[12];
    // With a null source the quad corners are numbered from 0 upwards, which is what a quad chunk
    // without indices relies on.
    TranslateQuadIndexBufferToTriangleList(generated, nullptr, 8);
    const uint16_t sequential[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(0, memcmp(sequential, generated, sizeof(generated)));
}

TEST_F(DynamicVBOTest, QuadChunksAreTranslatedAtRelease)
{
    // 8 vertices and no indices: 12 sequential triangle indices.
    DynamicVBOChunkHandle plain = Chunk(16, 8, 0, kPrimitiveQuads, 8, 0);
    // 6 indices: only the first quad translates.
    const uint16_t quadIndices[6] = {3, 2, 1, 0, 7, 6};
    // Space for eight indices is requested but six are released, and the translation goes by the
    // released count: 6 / 4 is one quad, so 3, 2, 1, 0 gives 3, 2, 1, 3, 1, 0 and the trailing 7,
    // 6 vanish.
    DynamicVBOChunkHandle indexed = Chunk(16, 8, 8, kPrimitiveQuads, 8, 6, quadIndices);
    m_Device->ClearLog();
    ChannelAssigns channels;
    VBO().DrawChunk(plain, channels, 1, nullptr);
    VBO().DrawChunk(indexed, channels, 1, nullptr);
    const auto& draws = m_Device->GetDraws();
    ASSERT_EQ(2u, draws.size());
    EXPECT_EQ(kPrimitiveTriangles, draws[0].ranges[0].topology);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}), DrawnIndices(draws[0]));
    EXPECT_EQ((std::vector<uint16_t>{3, 2, 1, 3, 1, 0}), DrawnIndices(draws[1]));
    // Both chunks share the first vertex buffer; the second starts after the first's 8 vertices.
    EXPECT_EQ(0u, draws[0].ranges[0].baseVertex);
    EXPECT_EQ(8u, draws[1].ranges[0].baseVertex);
}

// A draw addresses its vertices by number, so a chunk has to start at a multiple of its own
// stride. After 100 used bytes a stride of 24 moves the start up to 120, and three vertices take
// 72 bytes.
TEST_F(DynamicVBOTest, PackedChunksAlignToTheirStride)
{
    Chunk(10, 10, 0, kPrimitiveTriangles, 10, 0); // 100 bytes used
    EXPECT_EQ(100u, VBO().GetUsedVertexBytes());
    DynamicVBOChunkHandle h;
    ASSERT_TRUE(VBO().GetChunk(24, 3, 0, kPrimitiveTriangles, &h));
    const std::vector<std::string> writes = m_Device->CallsNamed("BeginBufferWrite");
    EXPECT_EQ("BeginBufferWrite id=1 offset=120 size=72", writes.back());
    VBO().ReleaseChunk(h, 3, 0);
    m_Device->ClearLog();
    VBO().DrawChunk(h, ChannelAssigns(), 1, nullptr);
    ASSERT_EQ(1u, m_Device->GetDraws().size());
    EXPECT_EQ(5u, m_Device->GetDraws()[0].ranges[0].firstVertex); // byte 120 / stride 24
}

TEST_F(DynamicVBOTest, AChunkEndingExactlyAtTheBufferEndMovesToTheNextBuffer)
{
    RecreateDevice(2, 1024, 256);
    // Each chunk takes 4 * 128 = 512 bytes, so two would fill the buffer to its last byte. The fit
    // test is strict: a chunk must end before the capacity, not at it.
    Chunk(4, 128, 0, kPrimitivePoints, 128, 0); // 512 of 1024 bytes
    Chunk(4, 128, 0, kPrimitivePoints, 128, 0); // would end at exactly 1024
    EXPECT_EQ(2u, VBO().GetVertexBufferCount());
    EXPECT_EQ("BeginBufferWrite id=2 offset=0 size=512", m_Device->CallsNamed("BeginBufferWrite").back());
}

TEST_F(DynamicVBOTest, OtherModesGiveEachChunkItsOwnExactBuffer)
{
    // In mode 1 chunks are not packed together: 12 * 250 = 3000 and 12 * 10 = 120 bytes each get a
    // buffer of precisely that size.
    RecreateDevice(1, 0, 0);
    Chunk(12, 250, 0, kPrimitiveTriangles, 250, 0);
    Chunk(12, 10, 0, kPrimitiveTriangles, 10, 0);
    EXPECT_EQ(2u, VBO().GetVertexBufferCount());
    const std::vector<std::string> updates = m_Device->CallsNamed("UpdateBuffer");
    ASSERT_EQ(2u, updates.size());
    EXPECT_EQ("UpdateBuffer id=1 mode=1 label=1 size=3000 data=0 flags=0", updates[0]);
    EXPECT_EQ("UpdateBuffer id=2 mode=1 label=1 size=120 data=0 flags=0", updates[1]);
    // Next frame the buffers are reused from the first.
    VBO().SwapBuffers((uint16_t)DynamicVBO::NextFrame());
    // The same 3000-byte request meets the first buffer again, so the count staying at two shows
    // that no third buffer was made.
    Chunk(12, 250, 0, kPrimitiveTriangles, 250, 0);
    EXPECT_EQ(2u, VBO().GetVertexBufferCount());
}

// GetAllocateSize answers 0 when the storage a buffer has can be kept, otherwise the size to
// allocate. Mode 2 rounds up (3000 to 4096, 4097 to 8192) and keeps storage that is large enough.
// Mode 1 wants an exact match, so 3000 bytes against 4096 held means a new allocation of 3000.
TEST_F(DynamicVBOTest, AllocationSizes)
{
    RecordingGfxBuffer empty(kGfxBufferTargetVertex, 99);
    RecordingGfxBuffer holds4096(kGfxBufferTargetVertex, 98);
    holds4096.SetStorage(2, 1, 4096);
    const struct { GfxBufferMode mode; GfxBuffer* buffer; uint32_t request; uint32_t expected; } cases[] = {
        {2, &empty, 3000, 4096}, {1, &empty, 3000, 3000}, {4, &empty, 3000, 3000}, {2, &holds4096, 3000, 0},
        {2, &holds4096, 4096, 0}, {2, &holds4096, 4097, 8192}, {1, &holds4096, 4096, 0}, {1, &holds4096, 3000, 3000}};
    for (const auto& c : cases)
    {
        GenericDynamicVBO vbo(*m_Device, c.mode, 0, 0);
        EXPECT_EQ(c.expected, vbo.GetAllocateSize(c.buffer, c.request)) << "mode " << c.mode << " request " << c.request;
    }
}

TEST_F(DynamicVBOTest, HandlesLiveForOneFrame)
{
    DynamicVBOChunkHandle h = Chunk(8, 4, 0, kPrimitiveTriangles, 3, 0);
    EXPECT_TRUE(VBO().IsHandleValid(h));
    const uint32_t oldId = h.id;
    // Both calls are needed to end a frame: NextFrame returns a frame number, and SwapBuffers
    // takes it cut to 16 bits.
    const uint32_t ended = DynamicVBO::NextFrame();
    VBO().SwapBuffers((uint16_t)ended);
    EXPECT_FALSE(VBO().IsHandleValid(h));
    m_Device->ClearLog();
    VBO().DrawChunk(h, ChannelAssigns(), 1, nullptr); // its record was emptied: nothing drawn
    EXPECT_TRUE(m_Device->GetDraws().empty());

    DynamicVBOChunkHandle renderThread;
    // This handle is put together by hand, without GetChunk; the render-thread bit is enough for
    // it to count as valid, whereas a default-constructed handle does not.
    renderThread.id = 0;
    renderThread.frameAndOwner = DynamicVBOChunkHandle::kRenderThreadBit;
    EXPECT_TRUE(VBO().IsHandleValid(renderThread));
    DynamicVBOChunkHandle invalid;
    EXPECT_FALSE(VBO().IsHandleValid(invalid));

    ASSERT_TRUE(VBO().GetChunk(8, 4, 0, kPrimitiveTriangles, &h)); // a stale handle gets a new id
    // Ids start again at 0 after the swap, so the id alone can't tell a stale handle from a new
    // one; the frame number stored beside it does.
    EXPECT_EQ(0u, h.id);
    EXPECT_EQ(DynamicVBO::GetFrameIndex() & DynamicVBOChunkHandle::kFrameMask, h.frameAndOwner);
    (void)oldId;
    VBO().ReleaseChunk(h, 0, 0);
}

TEST_F(DynamicVBOTest, EmptyChunksDrawNothingAndPartialDrawsOffsetTheirRanges)
{
    DynamicVBOChunkHandle none = Chunk(8, 4, 0, kPrimitiveTriangles, 0, 0);
    // Six indices were asked for and none released. The chunk must then draw nothing, rather than
    // fall back to an unindexed draw of its four vertices.
    DynamicVBOChunkHandle noIndices = Chunk(8, 4, 6, kPrimitiveTriangles, 4, 0);
    m_Device->ClearLog();
    VBO().DrawChunk(none, ChannelAssigns(), 1, nullptr);
    VBO().DrawChunk(noIndices, ChannelAssigns(), 1, nullptr);
    EXPECT_TRUE(m_Device->GetDraws().empty());

    const uint16_t indices[6] = {0, 1, 2, 1, 2, 3};
    DynamicVBOChunkHandle h = Chunk(8, 6, 6, kPrimitiveTriangles, 6, 6, indices);
    m_Device->ClearLog();
    // Both parts go out as two ranges of a single draw. The 16 and the 6 in the second part are
    // byte offsets: 6 bytes skip three 16-bit indices.
    DynamicVBO::DrawParams parts[2] = {{8, 0, 3, 0, 3}, {8, 16, 3, 6, 3}};
    VBO().DrawChunk(h, ChannelAssigns(), 1, nullptr, parts, 2);
    ASSERT_EQ(1u, m_Device->GetDraws().size());
    const auto& ranges = m_Device->GetDraws()[0].ranges;
    ASSERT_EQ(2u, ranges.size());
    EXPECT_EQ(ranges[0].baseVertex + 2, ranges[1].baseVertex); // 16 bytes = 2 vertices of 8
    EXPECT_EQ(ranges[0].firstIndexByte + 6, ranges[1].firstIndexByte);
}

TEST_F(DynamicVBOTest, FailedAllocationClosesTheChunkWithNullPointers)
{
    m_Device->SetFailBufferCreation(true);
    DynamicVBOChunkHandle h;
    EXPECT_FALSE(VBO().GetChunk(16, 10, 6, kPrimitiveTriangles, &h));
    EXPECT_EQ(nullptr, h.vbPtr);
    EXPECT_EQ(nullptr, h.ibPtr);
    EXPECT_FALSE(VBO().LastGetChunkSucceeded());
    // Buffer creation works again from here, so the next refusal can only come from the requested
    // size.
    m_Device->SetFailBufferCreation(false);
    // A size that wraps in 32 bits is refused instead of handing out a small buffer.
    EXPECT_FALSE(VBO().GetChunk(0x10000, 0x10001, 0, kPrimitiveTriangles, &h));
    // 0x10000 * 0x10001 is 0x100010000; cut to 32 bits that would be just 65536 bytes, far less
    // than the caller would go on to write.
    EXPECT_EQ(nullptr, h.vbPtr);
    EXPECT_TRUE(m_Device->CallsNamed("BeginBufferWrite").empty());
}

TEST_F(DynamicVBOTest, ReleasingMoreThanTheChunkHeldIsClamped)
{
    DynamicVBOChunkHandle h = Chunk(8, 4, 0, kPrimitiveTriangles, 400, 0);
    // The release claims 400 vertices, but the chunk held 4 * 8 = 32 bytes, and only those may
    // count as used.
    EXPECT_EQ(32u, VBO().GetUsedVertexBytes());
    EXPECT_EQ("EndBufferWrite id=1 bytes=32", m_Device->CallsNamed("EndBufferWrite").back());
    (void)h;
}

TEST_F(DynamicVBOTest, ChannelsTheChunkLacksReadDefaultStreams)
{
    // The mask has one bit per shader channel: 134 = 2 + 4 + 128.
    GetGraphicsCaps().defaultStreamChannels = 134; // normal, colour, tangent
    DynamicVBOChunkHandle h = Chunk(12, 5, 0, kPrimitiveTriangles, 5, 0);
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    channels.Bind(kShaderChannelTangent, 3);
    channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0); // not a default-stream channel
    m_Device->ClearLog();
    // The third argument tells which channels the chunk itself supplies, here the position alone.
    // Normal, colour and tangent are bound but absent, so default streams join the chunk's own
    // stream; the texture coordinate is absent too but adds none.
    VBO().DrawChunk(h, channels, 1u << kShaderChannelVertex, nullptr);
    ASSERT_EQ(1u, m_Device->GetDraws().size());
    const auto& streams = m_Device->GetDraws()[0].streams;
    ASSERT_EQ(3u, streams.size()); // normal and tangent share slot 1; colour takes slot 0
    const uint8_t normalTangent[8] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00};
    const uint8_t white[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
    const auto& slot1 = static_cast<RecordingGfxBuffer*>(streams[1].buffer)->Bytes();
    const auto& slot0 = static_cast<RecordingGfxBuffer*>(streams[2].buffer)->Bytes();
    EXPECT_EQ(8u, streams[1].stride);
    EXPECT_EQ(64u, slot1.size()); // 5 vertices round up to 8 elements
    EXPECT_EQ(0, memcmp(slot1.data(), normalTangent, 8));
    EXPECT_EQ(0, memcmp(slot0.data(), white, 8));

    m_Device->ClearLog();
    VBO().DrawChunk(h, channels, 0xFFu, nullptr); // the chunk has every channel
    EXPECT_EQ(1u, m_Device->GetDraws()[0].streams.size());
}

TEST_F(DynamicVBOTest, AReusedHandleForgetsThePreviousChunksIndexBuffer)
{
    const uint16_t indices[3] = {0, 1, 2};
    DynamicVBOChunkHandle h;
    ASSERT_TRUE(VBO().GetChunk(8, 3, 3, kPrimitiveTriangles, &h));
    memcpy(h.ibPtr, indices, sizeof(indices));
    VBO().ReleaseChunk(h, 3, 3);
    // The handle is passed in again without a reset, so GetChunk has to overwrite what the first
    // chunk left in it. A leftover index buffer would turn the draw below into an indexed one.
    ASSERT_TRUE(VBO().GetChunk(8, 3, 0, kPrimitiveTriangles, &h)); // same handle, now without indices
    VBO().ReleaseChunk(h, 3, 0);
    m_Device->ClearLog();
    VBO().DrawChunk(h, ChannelAssigns(), 1, nullptr);
    ASSERT_EQ(1u, m_Device->GetDraws().size());
    EXPECT_EQ(0, m_Device->GetDraws()[0].indexBuffer);
    EXPECT_EQ(3u, m_Device->GetDraws()[0].ranges[0].vertexCount);
}
