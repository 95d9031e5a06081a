// The device's dynamic batch: rebased and joined indices, world-space vertices with defaults for the
// channels a mesh lacks, the chunk's limits, the frame statistics, and the same draw through the
// threaded client in every mode.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace DynamicBatchingTestsSupport
{
// A single-stream vertex block of float positions, an optional float normal and an optional colour.
struct TestVertices
{
    // Owns the memory that data.buffer points into. The view is valid while this object lives and
    // the vector isn't resized; a copied object would still point at the source's bytes.
    std::vector<uint8_t> bytes;
    VertexBufferData data;

    // Packs the chosen channels without gaps: 12 bytes for positions, 24 with normals, 16 with
    // colours and 28 with both.
    TestVertices(const std::vector<Vector3f>& positions, bool normals, bool colours)
    {
        // Clears the channels that are not set below, so it must come before any channel is
        // described.
        std::memset(&data, 0, sizeof(data));
        uint8_t stride = 12;
        data.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat32, 3};
        if (normals)
        {
            // The running stride serves as the channel's offset before it grows. Normals land at
            // 12, and colours at 12 or 24, which the writes in the loop below rely on.
            data.channels[kShaderChannelNormal] = ChannelInfo{0, stride, kVertexFormatFloat32, 3};
            stride += 12;
        }
        if (colours)
        {
            data.channels[kShaderChannelColor] = ChannelInfo{0, stride, kVertexFormatUNorm8, 4};
            stride += 4;
        }
        // Bit 1 stands for positions, 2 for normals and 4 for colours, matching the masks handed
        // to BeginDynamicBatching.
        data.streams[0].channelMask = 1 | (normals ? 2 : 0) | (colours ? 4 : 0);
        data.streams[0].stride = stride;
        bytes.resize((size_t)stride * positions.size());
        for (size_t v = 0; v < positions.size(); ++v)
        {
            uint8_t* p = &bytes[v * stride];
            std::memcpy(p, &positions[v], 12);
            if (normals)
            {
                const Vector3f n(0, 0, 1);
                std::memcpy(p + 12, &n, 12);
            }
            if (colours)
            {
                // The first byte identifies the vertex: vertex 2 carries 12, which lets a test
                // follow a colour through the batch.
                const uint8_t c[4] = {(uint8_t)(10 + v), 20, 30, 40};
                std::memcpy(p + (normals ? 24 : 12), c, 4);
            }
        }
        // Taken after the resize, since growing the vector could move the bytes.
        data.buffer = bytes.data();
        data.bufferSize = (uint32_t)bytes.size();
        data.vertexCount = (uint32_t)positions.size();
    }
};

std::vector<Vector3f> Square()
{
    return {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
}

Matrix4x4f BatchTranslation(float x, float y, float z)
{
    Matrix4x4f m;
    return m.SetTranslate(Vector3f(x, y, z));
}

// Returns the first range's 16-bit indices as stored, without adding the base vertex, so a batch
// reads from 0 wherever its vertices landed in the chunk.
std::vector<uint16_t> IndicesOf(const RecordingGfxDevice::Draw& draw)
{
    const DrawBuffersRange& r = draw.ranges.at(0);
    std::vector<uint16_t> out(r.indexCount);
    // firstIndexByte is an offset in bytes, while indexCount counts two-byte indices.
    std::memcpy(out.data(), draw.indexBytes.data() + r.firstIndexByte, 2 * out.size());
    return out;
}

Vector3f PositionAt(const RecordingGfxDevice::Draw& draw, uint32_t stride, uint32_t vertex)
{
    Vector3f p;
    // The vertex number is relative to the batch, so the range's base vertex is added before
    // scaling by the stride.
    std::memcpy(&p, draw.vertexBytes.data() + (size_t)(draw.ranges.at(0).baseVertex + vertex) * stride, 12);
    return p;
}

ChannelAssigns PositionsAndColours()
{
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    return channels;
}

// Serves as the creation callback for the threaded tests, which is why it returns the base type
// and takes the renderer as its argument.
GfxDevice* MakeBatchingRecordingDevice(GfxDeviceRenderer renderer)
{
    RecordingGfxDevice* device = OSTRA_NEW(RecordingGfxDevice, kMemGfxDevice)();
    device->SetRenderer(renderer);
    return device;
}

// Two coloured squares moved apart through Begin, two meshes, End.
void RunTwoSquareBatch(GfxDevice& device, const TestVertices& square, const uint16_t* indices)
{
    // The stride of 16 is a 12-byte position plus a 4-byte colour. The limits of 8 vertices and 12
    // indices are exactly what two squares need, so the second mesh also covers the case of
    // filling the chunk to the brim.
    device.BeginDynamicBatching(PositionsAndColours(), 1 | 4, 16, nullptr, 8, 12, kPrimitiveTriangles);
    device.DynamicBatchMesh(BatchTranslation(0, 0, 0), square.data, 0, 4, indices, 6, kTransformVerticesNone);
    device.DynamicBatchMesh(BatchTranslation(5, 0, 0), square.data, 0, 4, indices, 6, kTransformVerticesNone);
    device.EndDynamicBatching(kNoScaleTransform);
}
} // namespace DynamicBatchingTestsSupport
using namespace DynamicBatchingTestsSupport;

class DynamicBatching : public gfxtest::RecordingDeviceTest
{
};

TEST_F(DynamicBatching, TwoMeshesBecomeOneDrawOfMovedVerticesAndRebasedIndices)
{
    const TestVertices square(Square(), false, true);
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    m_Device->ClearLog();
    RunTwoSquareBatch(*m_Device, square, indices);
    ASSERT_EQ(1u, m_Device->GetDraws().size());
    const RecordingGfxDevice::Draw& draw = m_Device->GetDraws()[0];
    EXPECT_EQ(16u, draw.stride);
    // The second square's indices are raised by the four vertices already in the batch, so 0, 1, 2
    // become 4, 5, 6.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}), IndicesOf(draw));
    EXPECT_EQ(8u, draw.ranges[0].vertexCount);
    // Batch vertex 6 is vertex 2 of the second square: (1, 1, 0) moved by 5 along x gives (6, 1,
    // 0).
    const Vector3f moved = PositionAt(draw, 16, 6);
    EXPECT_EQ(6.0f, moved.x);
    EXPECT_EQ(1.0f, moved.y);
    // The colour travels with its vertex.
    EXPECT_EQ(12, draw.vertexBytes[(draw.ranges[0].baseVertex + 6) * 16 + 12]);
    // The batch is drawn with the identity world matrix.
    EXPECT_EQ(1u, m_Device->CallsNamed("SetWorldMatrixAndType type=0").size());
}

// Two strips are joined by repeating the previous last index and the new first one: 0 1 2 3, then
// 3 4, then 4 5 6 7. With an odd first strip, 0 1 2 gains another 2 before the join 2 4, so the
// second strip again starts at an even position and keeps its winding.
TEST_F(DynamicBatching, StripsJoinWithTwoIndicesAndAnOddStripRepeatsItsLast)
{
    struct Row
    {
        std::vector<uint16_t> first, second;
        std::vector<uint16_t> batched;
    } rows[] = {
        {{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3, 3, 4, 4, 5, 6, 7}},
        {{0, 1, 2}, {0, 1, 2, 3}, {0, 1, 2, 2, 2, 4, 4, 5, 6, 7}},
        {{}, {0, 1, 2, 3}, {0, 1, 2, 3}}, // a mesh without indices adds nothing, not even a join
    };
    const TestVertices square(Square(), false, false);
    for (const Row& row : rows)
    {
        // Clears the recorded draws too, so the count of one below holds for each row by itself.
        m_Device->ClearLog();
        m_Device->BeginDynamicBatching(ChannelAssigns(), 1, 12, nullptr, 8, 16, kPrimitiveTriangleStrip);
        // For the empty row data() may be null; it is passed together with a count of 0.
        m_Device->DynamicBatchMesh(BatchTranslation(0, 0, 0), square.data, 0, 4, row.first.data(), (unsigned)row.first.size(),
                                   kTransformVerticesNone);
        m_Device->DynamicBatchMesh(BatchTranslation(0, 2, 0), square.data, 0, 4, row.second.data(), (unsigned)row.second.size(),
                                   kTransformVerticesNone);
        m_Device->EndDynamicBatching(kNoScaleTransform);
        ASSERT_EQ(1u, m_Device->GetDraws().size());
        EXPECT_EQ(row.batched, IndicesOf(m_Device->GetDraws()[0]));
        EXPECT_EQ(kPrimitiveTriangleStrip, m_Device->GetDraws()[0].ranges[0].topology);
    }
}

TEST_F(DynamicBatching, QuadsAreDrawnAsTheirTrianglesAndCountedAsTriangles)
{
    const TestVertices square(Square(), false, false);
    const uint16_t quad[4] = {0, 1, 2, 3};
    m_Device->BeginFrameStats();
    // The limit of 8 counts the quad indices handed in, 4 per mesh, although the draw ends up with
    // 12 triangle indices.
    m_Device->BeginDynamicBatching(ChannelAssigns(), 1, 12, nullptr, 8, 8, kPrimitiveQuads);
    m_Device->DynamicBatchMesh(BatchTranslation(0, 0, 0), square.data, 0, 4, quad, 4, kTransformVerticesNone);
    m_Device->DynamicBatchMesh(BatchTranslation(3, 0, 0), square.data, 0, 4, quad, 4, kTransformVerticesNone);
    m_Device->EndDynamicBatching(kNoScaleTransform);
    ASSERT_EQ(1u, m_Device->GetDraws().size());
    EXPECT_EQ(kPrimitiveTriangles, m_Device->GetDraws()[0].ranges[0].topology);
    // Each quad 0 1 2 3 is split into 0 1 2 and 0 2 3, and the second quad is shifted by four.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}), IndicesOf(m_Device->GetDraws()[0]));
    const GfxDeviceStats::DrawStats& stats = m_Device->GetFrameStats().GetDrawStats();
    EXPECT_EQ(1u, stats.counters[GfxDeviceStats::kDynamicBatches]);
    EXPECT_EQ(2u, stats.counters[GfxDeviceStats::kDynamicBatchedMeshes]);
    EXPECT_EQ(8u, stats.counters[GfxDeviceStats::kDynamicBatchedVertices]);
    // Two quads count as four triangles, while the vertex counter keeps the eight source vertices.
    EXPECT_EQ(4u, stats.counters[GfxDeviceStats::kDynamicBatchedPrimitives]);
}

TEST_F(DynamicBatching, MissingChannelsGetTheirDefaultsInsideTheBatchStride)
{
    // Positions only, batched for a shader that reads normals and colours: the transform writes the
    // normal matrix's (0, 0, 1) and opaque white, 28 bytes a vertex.
    const TestVertices square(Square(), false, false);
    const uint16_t indices[3] = {0, 1, 2};
    Matrix4x4f m = BatchTranslation(1, 0, 0);
    // Scales z by two, so the default normal (0, 0, 1) comes out as (0, 0, 2). That shows the
    // matrix is applied to it and the result is not normalised.
    m.m_Data[10] = 2.0f;
    // The mesh supplies 12 bytes a vertex, but the stride leaves room for a 12-byte normal and a
    // 4-byte colour. The flags on the mesh call must account for those 16 bytes.
    m_Device->BeginDynamicBatching(ChannelAssigns(), 1, 28, nullptr, 4, 3, kPrimitiveTriangles);
    m_Device->DynamicBatchMesh(m, square.data, 0, 4, indices, 3,
                               (GfxTransformVerticesFlags)(kTransformVerticesDefaultNormal | kTransformVerticesDefaultColor));
    m_Device->EndDynamicBatching(kNoScaleTransform);
    ASSERT_EQ(1u, m_Device->GetDraws().size());
    const RecordingGfxDevice::Draw& draw = m_Device->GetDraws()[0];
    EXPECT_EQ(28u, draw.stride);
    for (uint32_t v = 0; v < 4; ++v)
    {
        const uint8_t* p = draw.vertexBytes.data() + (size_t)(draw.ranges[0].baseVertex + v) * 28;
        float normal[3];
        uint32_t colour;
        // The defaults follow the position: the normal at byte 12 and the colour at byte 24.
        std::memcpy(normal, p + 12, 12);
        std::memcpy(&colour, p + 24, 4);
        EXPECT_EQ(0.0f, normal[0]);
        EXPECT_EQ(2.0f, normal[2]);
        EXPECT_EQ(0xFFFFFFFFu, colour);
    }
}

// The first mesh fits in every row and the second breaks one rule. The totals would be 8 vertices
// against 6, or 12 indices against 9; the plain layout has a stride of 12 instead of 16; and a
// range of 4 starting at vertex 2 runs past the square's four vertices. A refused mesh must not
// spoil the batch, which is still drawn with the first one.
TEST_F(DynamicBatching, AMeshThatDoesNotFitOrDoesNotMatchTheStrideIsLeftOut)
{
    const TestVertices square(Square(), false, true);
    const TestVertices plain(Square(), false, false);
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    struct Row
    {
        const char* what;
        unsigned maxVertices, maxIndices;
        // Points at one of the two vertex blocks above, which outlive the table.
        const TestVertices* second;
        unsigned firstVertex, vertexCount;
    } rows[] = {
        {"vertices beyond the chunk", 6, 12, &square, 0, 4},
        {"indices beyond the chunk", 8, 9, &square, 0, 4},
        {"another layout", 8, 12, &plain, 0, 4},
        {"a range past the vertices", 8, 12, &square, 2, 4},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        m_Device->ClearLog();
        // Counters add up across frames' worth of rows unless reset, and the check below expects
        // one mesh per row.
        m_Device->ResetFrameStats();
        m_Device->BeginFrameStats();
        m_Device->BeginDynamicBatching(PositionsAndColours(), 1 | 4, 16, nullptr, row.maxVertices, row.maxIndices, kPrimitiveTriangles);
        m_Device->DynamicBatchMesh(BatchTranslation(0, 0, 0), square.data, 0, 4, indices, 6, kTransformVerticesNone);
        m_Device->DynamicBatchMesh(BatchTranslation(5, 0, 0), row.second->data, row.firstVertex, row.vertexCount, indices, 6,
                                   kTransformVerticesNone);
        m_Device->EndDynamicBatching(kNoScaleTransform);
        ASSERT_EQ(1u, m_Device->GetDraws().size());
        EXPECT_EQ(6u, m_Device->GetDraws()[0].ranges[0].indexCount);
        EXPECT_EQ(1u, m_Device->GetFrameStats().GetDrawStats().counters[GfxDeviceStats::kDynamicBatchedMeshes]);
    }
    // Outside an open batch nothing is written or drawn.
    m_Device->ClearLog();
    // No batch is open here, so neither the mesh nor the closing call may leave a draw behind.
    m_Device->DynamicBatchMesh(BatchTranslation(0, 0, 0), square.data, 0, 4, indices, 6, kTransformVerticesNone);
    m_Device->EndDynamicBatching(kNoScaleTransform);
    EXPECT_TRUE(m_Device->GetDraws().empty());
}

TEST(DynamicBatchingIndices, TransformIndicesAndAppendJoinStripsAlike)
{
    const uint16_t strip[5] = {3, 4, 5, 6, 7};
    // Output starts at slot 1, leaving a 9 directly in front of the first strip. If a join were
    // written for that strip, the 9 would show up in the result.
    uint16_t rebased[16] = {9};
    uint16_t appended[16] = {9};
    // First strip in the batch: no join, an odd count repeats its last index.
    EXPECT_EQ(6u, TransformIndices(rebased + 1, strip, 0, 5, 3, 0, true));
    // Subtracting the first vertex 3 turns 3..7 into 0..4, and the fifth index is repeated to make
    // the count even.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3, 4, 4}), std::vector<uint16_t>(rebased + 1, rebased + 7));
    // A later one: the previous last index and the new first, then the strip shifted by base - first.
    EXPECT_EQ(6u, TransformIndices(rebased + 7, strip, 2, 4, 4, 10, true));
    // The third argument is a byte offset: 2 skips one index, so 4 5 6 7 are read and become
    // 10..13. The leading 4 is taken from the slot just before the output pointer, so strips must
    // be written back to back.
    EXPECT_EQ((std::vector<uint16_t>{4, 10, 10, 11, 12, 13}), std::vector<uint16_t>(rebased + 7, rebased + 13));
    unsigned count = 0;
    // Appending copies indices without rebasing and advances count itself. The first call writes 3
    // 4 and the second adds the join 4 5 before 5 6, giving six.
    AppendMeshIndices(appended, count, strip, 2, true);
    AppendMeshIndices(appended, count, strip + 2, 2, true);
    EXPECT_EQ((std::vector<uint16_t>{3, 4, 4, 5, 5, 6}), std::vector<uint16_t>(appended, appended + count));
}

// The function takes the write pointers by reference and leaves them behind the last vertex and
// index, so successive sprites can be packed into one chunk.
TEST(DynamicBatchingSprites, SpriteVerticesAndIndicesAdvanceTheWritePointers)
{
    const SpriteVertex sprite[4] = {{{0, 0, 0}, {0, 0}}, {{1, 0, 0}, {1, 0}}, {{1, 1, 0}, {1, 1}}, {{0, 1, 0}, {0, 1}}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    struct Row
    {
        unsigned channels;
        size_t stride;
    } rows[] = {{1, 24}, {1 | 2, 36}, {1 | 2 | 0x80, 52}};
    for (const Row& row : rows)
    {
        // Sized for the largest stride plus four spare bytes, so the guard byte after the last
        // vertex can be read for each row. A changed 0xCD would mean a write past the end.
        std::vector<uint8_t> vertices(4 * 52 + 4, 0xCD);
        uint16_t out[8] = {};
        uint8_t* v = vertices.data();
        uint16_t* i = out;
        const Matrix4x4f m = BatchTranslation(0, 0, 3);
        TransformSprite(v, i, row.channels, &m, sprite, 4, indices, 6, ColorRGBA32(1, 2, 3, 4), 10);
        EXPECT_EQ(vertices.data() + 4 * row.stride, v) << row.channels;
        EXPECT_EQ(out + 6, i);
        EXPECT_EQ(0xCD, vertices[4 * row.stride]);
        // The sprite's last index 3 plus the base vertex 10.
        EXPECT_EQ(13, out[5]);
        float z;
        // Reads z of vertex 1, one stride in and 8 bytes further; the translation lifts it from 0
        // to 3.
        std::memcpy(&z, vertices.data() + row.stride + 8, 4);
        EXPECT_EQ(3.0f, z);
        EXPECT_EQ(1, vertices[row.stride + (row.stride == 24 ? 12 : 24)]) << "the colour's first byte";
    }
}

// Installs the recording device as the one that startup creates, so each test can bring up a
// device in the threading mode it wants and still inspect what reached it.
class DynamicBatchingThreaded : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        gfxtest::InstallThreadedDeviceStartup(MakeBatchingRecordingDevice);
    }
    void TearDown() override { gfxtest::ResetThreadedDeviceStartup(); }
};

TEST_F(DynamicBatchingThreaded, TheBatchDrawsTheSameBytesInEveryMode)
{
    const TestVertices square(Square(), false, true);
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    std::vector<RecordingGfxDevice::Draw> draws[3];
    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE(mode);
        // Set before the device is created, so that InitializeGfxDevice starts in this mode.
        g_ForcedGfxThreadingMode = mode;
        GfxDevice* device = InitializeGfxDevice(0);
        ASSERT_NE(nullptr, device);
        // The returned device may be a client that forwards commands, so the recording is read
        // from the real device behind it. The cast holds because the installed callback creates
        // that type.
        RecordingGfxDevice& real = static_cast<RecordingGfxDevice&>(GetRealGfxDevice());
        RunTwoSquareBatch(*device, square, indices);
        // Recorded commands may still be waiting for another thread; the real device's log must
        // not be read until they have been carried out.
        device->FinishRendering();
        // Copied, because the real device and its recording go away with DestroyGfxDevice.
        draws[mode] = real.GetDraws();
        EXPECT_EQ(1u, real.CallsNamed("BeginDynamicBatching mask=0x5 stride=16 maxVertices=8 maxIndices=12 topology=0").size());
        EXPECT_EQ(2u, real.CallsNamed("DynamicBatchMesh firstVertex=0 vertexCount=4 indexCount=6").size());
        DestroyGfxDevice();
    }
    ASSERT_EQ(1u, draws[0].size());
    for (int mode = 1; mode < 3; ++mode)
    {
        ASSERT_EQ(1u, draws[mode].size()) << mode;
        EXPECT_EQ(IndicesOf(draws[0][0]), IndicesOf(draws[mode][0])) << mode;
        // The batch may sit at a different place in the chunk in each mode, so the comparison
        // starts from each draw's own base vertex instead of byte 0.
        const size_t first = draws[0][0].ranges[0].baseVertex * 16u, other = draws[mode][0].ranges[0].baseVertex * 16u;
        // Eight vertices of 16 bytes are compared; this stops the test before memcmp could read
        // beyond a shorter recording.
        ASSERT_GE(draws[mode][0].vertexBytes.size(), other + 8 * 16u);
        EXPECT_EQ(0, std::memcmp(draws[0][0].vertexBytes.data() + first, draws[mode][0].vertexBytes.data() + other, 8 * 16)) << mode;
    }
}
