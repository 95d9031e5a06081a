/*
 * Checks how a mesh's vertices, indices and bone weights reach the graphics device, using a
 * recording device that logs calls and keeps the bytes of its buffers. The first test converts
 * plain index arrays and needs no device. The others build a small mesh through a shared fixture,
 * trigger an upload directly or by asking for buffers or a draw, then compare buffer bytes, logged
 * calls and recorded draws with the mesh's own memory. The log grows until it is cleared, so call
 * counts cover everything since the last clear.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "MeshesTestSupport.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"

using namespace MeshesTest;

namespace
{
// Set-up and tear-down mirror each other: the device comes up before the test meshes begin, and
// the meshes end before it goes down, so no mesh outlives the device holding its buffers.
class MeshUploadTest : public gfxtest::RecordingDeviceTest
{
protected:
    void SetUp() override
    {
        RecordingDeviceTest::SetUp();
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        // One bit per channel that may come from a default stream when a mesh lacks it. The
        // default-stream test depends on the colour bit.
        GetGraphicsCaps().defaultStreamChannels = (1u << kShaderChannelNormal) | (1u << kShaderChannelColor) | (1u << kShaderChannelTangent);
        m_TestMeshes.Begin();
    }
    void TearDown() override
    {
        m_TestMeshes.End();
        RecordingDeviceTest::TearDown();
    }
    // Four positions, six triangle indices in sub-mesh 0.
    Mesh& MakeTriangles()
    {
        // m_TestMeshes keeps the mesh. One test adds a second mesh and then goes on using this
        // reference, so a later Add must not move earlier meshes.
        Mesh& mesh = m_TestMeshes.Add();
        const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        mesh.SetVertices(positions, 4);
        const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
        // EXPECT rather than ASSERT, because a fatal gtest assertion can't be used in a function
        // that returns a value.
        EXPECT_TRUE(mesh.SetIndices(triangles, 6, 0, kPrimitiveTriangles));
        return mesh;
    }
    // The cast is unchecked. It holds because the buffers come from the recording device; callers
    // rule out null before reading bytes.
    RecordingGfxBuffer* Buffer(GfxBuffer* buffer) const { return static_cast<RecordingGfxBuffer*>(buffer); }
    std::vector<uint16_t> Indices(GfxBuffer* buffer) const
    {
        const std::vector<uint8_t>& bytes = Buffer(buffer)->Bytes();
        // Indices are 16-bit, so 52 bytes give 26 entries.
        std::vector<uint16_t> out(bytes.size() / 2);
        memcpy(out.data(), bytes.data(), out.size() * 2);
        return out;
    }
    TestMeshes m_TestMeshes;
};

TEST(MeshTriangleConversion, QuadsAndStripsBecomeTriangleListsBehindTheIndices)
{
    // Each quad a b c d becomes a b c, a c d. In the strip, the windows 1 2 2 and 2 2 3 are
    // degenerate; the window at position 3 is 2 3 4, which is odd and comes out as 3 2 4. Three
    // quad indices make no whole quad, and a triangle list needs no conversion, so both append
    // nothing.
    const struct
    {
        const char* name;
        int topology;
        std::vector<uint16_t> indices;
        std::vector<uint16_t> appended;
    } kCases[] = {
        {"quads", kPrimitiveQuads, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
        // Degenerate triangles are skipped; odd ones swap their first two indices.
        {"strip", kPrimitiveTriangleStrip, {0, 1, 2, 2, 3, 4}, {0, 1, 2, 3, 2, 4}},
        {"short quads", kPrimitiveQuads, {0, 1, 2}, {}},
        {"triangles", kPrimitiveTriangles, {0, 1, 2}, {}},
    };
    for (const auto& c : kCases)
    {
        // Two foreign indices in front put the sub-mesh at byte 4, so a conversion that read from
        // the start of the array would fail.
        std::vector<uint16_t> indices = {9, 9};
        indices.insert(indices.end(), c.indices.begin(), c.indices.end());
        std::vector<SubMesh> subMeshes(1);
        subMeshes[0].topology = c.topology;
        subMeshes[0].firstByte = 4;
        subMeshes[0].indexCount = (uint32_t)c.indices.size();
        // A marker value that shows whether the conversion wrote to the field.
        subMeshes[0].convertedFirstByte = 77;
        ConvertSubMeshesToTriangles(subMeshes, indices);
        const std::vector<uint16_t> appended(indices.begin() + 2 + (long)c.indices.size(), indices.end());
        EXPECT_EQ(c.appended, appended) << c.name;
        if (!c.appended.empty())
        {
            // The converted range starts where the original indices ended: 2 * (2 + 8) = 20 bytes
            // for the quads, 2 * (2 + 6) = 16 for the strip.
            EXPECT_EQ(2 * (2 + c.indices.size()), subMeshes[0].convertedFirstByte) << c.name;
            EXPECT_EQ(c.appended.size(), subMeshes[0].convertedIndexCount) << c.name;
        }
        else
            EXPECT_EQ(77u, subMeshes[0].convertedFirstByte) << c.name << ": left as it was";
    }
}

TEST_F(MeshUploadTest, QuadsAfterTrianglesUploadTheirConvertedRangeBehindAllIndices)
{
    Mesh& mesh = MakeTriangles();
    mesh.SetSubMeshCount(2, false);
    const uint16_t quads[8] = {0, 1, 2, 3, 3, 2, 1, 0};
    ASSERT_TRUE(mesh.SetIndices(quads, 8, 1, kPrimitiveQuads));

    mesh.CreateMeshIfNeeded();
    EXPECT_EQ(0, mesh.GetStateFlags() & (Mesh::kVertexBuffersDirty | Mesh::kIndexBufferDirty));
    const SharedMeshRenderingData& rd = mesh.GetRenderingData();
    ASSERT_NE(nullptr, rd.indexBuffer);
    // The first 14 entries are both sub-meshes as they were set. The last 12 are the two quads
    // converted: 3 2 1 0 gives 3 2 1, 3 1 0.
    const std::vector<uint16_t> expected = {0, 1, 2, 0, 2, 3, 0, 1, 2, 3, 3, 2, 1, 0,
                                            0, 1, 2, 0, 2, 3, 3, 2, 1, 3, 1, 0};
    EXPECT_EQ(expected, Indices(rd.indexBuffer)) << "6 + 8 + 12 indices";
    const std::vector<std::string> updates = m_Device->CallsNamed("UpdateBuffer");
    // One update per buffer, vertices first: 4 * 12 = 48 bytes, then 26 * 2 = 52 bytes of indices.
    ASSERT_EQ(2u, updates.size());
    EXPECT_NE(std::string::npos, updates[1].find("size=52 data=1 flags=0")) << "converted indices are copied: " << updates[1];
    EXPECT_NE(std::string::npos, updates[0].find("size=48 data=1 flags=1")) << "vertices go by pointer: " << updates[0];

    const DrawBuffersRange range = mesh.GetSubMeshDrawBuffersRange(1, false);
    EXPECT_EQ(kPrimitiveTriangles, range.topology);
    // The converted range lies behind 6 + 8 indices of two bytes each, hence 28.
    EXPECT_EQ(28u, range.firstIndexByte);
    EXPECT_EQ(12u, range.indexCount);
    // Passing true selects the original quads instead, which start behind the first sub-mesh's six
    // indices, at byte 12.
    const DrawBuffersRange patches = mesh.GetSubMeshDrawBuffersRange(1, true);
    EXPECT_EQ(kPrimitiveQuads, patches.topology);
    EXPECT_EQ(12u, patches.firstIndexByte);
    EXPECT_EQ(8u, patches.indexCount);

    // Unchanged meshes upload nothing again.
    m_Device->ClearLog();
    mesh.CreateMeshIfNeeded();
    EXPECT_TRUE(m_Device->CallsNamed("UpdateBuffer").empty());
    EXPECT_EQ(1, mesh.GetSharedData().GetRefCount()) << "the upload's reference was given back";

    // No indices left: the index buffer goes at the next upload.
    mesh.SetSubMeshCount(0, false);
    mesh.CreateMeshIfNeeded();
    EXPECT_EQ(nullptr, mesh.GetRenderingData().indexBuffer);
}

TEST_F(MeshUploadTest, AHolderKeepsOldBytesAndALostBufferIsRefilledFromMemory)
{
    Mesh& mesh = MakeTriangles();
    // Even a mesh that is not readable keeps its vertex data after the upload here; the refills
    // below are compared with it.
    mesh.SetIsReadable(false);
    mesh.CreateMeshIfNeeded();
    GfxBuffer* first = mesh.GetRenderingData().vertexStreams[0].buffer;
    ASSERT_NE(nullptr, first);
    ASSERT_EQ(1u, m_Device->CallsNamed("CreateVertexBuffer").size());
    // A copy, not a reference, since the same buffer is refilled further down.
    const std::vector<uint8_t> oldBytes = Buffer(first)->Bytes();

    // With this second reference held, SetVertices has to write to new data instead of changing
    // the shared block.
    SharedMeshData* holder = mesh.AcquireSharedMeshData();
    const Vector3f moved[4] = {{5, 5, 5}, {6, 6, 6}, {7, 7, 7}, {8, 8, 8}};
    mesh.SetVertices(moved, 4);
    EXPECT_EQ(0, memcmp(holder->m_VertexData.GetDataPtr(), oldBytes.data(), oldBytes.size())) << "copy on write";
    holder->Release(kMemVertexData);
    EXPECT_NE(0, mesh.GetStateFlags() & Mesh::kVertexBuffersDirty);
    mesh.CreateMeshIfNeeded();
    EXPECT_EQ(first, mesh.GetRenderingData().vertexStreams[0].buffer) << "refilled in place";
    EXPECT_EQ(0, memcmp(Buffer(first)->Bytes().data(), mesh.GetVertexData().GetDataPtr(), 48));

    // A device reset loses the buffer: the next draw makes and fills a new one.
    Buffer(first)->SetLost(true);
    MeshBuffers buffers;
    // No vertices changed since the last upload, so the loss alone has to cause the refill.
    ASSERT_TRUE(mesh.GetMeshBuffers(buffers, 1u << kShaderChannelVertex));
    GfxBuffer* second = mesh.GetRenderingData().vertexStreams[0].buffer;
    // The log was never cleared: one creation from the first upload, one from now, and none from
    // the refill in place.
    EXPECT_EQ(2u, m_Device->CallsNamed("CreateVertexBuffer").size()) << "a new buffer";
    EXPECT_EQ(second, buffers.vertexStreams[0].buffer);
    EXPECT_EQ(0, memcmp(Buffer(second)->Bytes().data(), mesh.GetVertexData().GetDataPtr(), 48));
    EXPECT_EQ(mesh.GetRenderingData().indexBuffer, buffers.indexBuffer);
}

TEST_F(MeshUploadTest, MeshBuffersAddDefaultStreamsAndTheMatchingDeclaration)
{
    Mesh& mesh = MakeTriangles();
    MeshBuffers buffers;
    // The mesh has positions but no colours, so the second stream must be a default one.
    const uint32_t wanted = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    ASSERT_TRUE(mesh.GetMeshBuffers(buffers, wanted));
    ASSERT_EQ(2, buffers.vertexStreamCount);
    EXPECT_EQ(12u, buffers.vertexStreams[0].stride);
    EXPECT_EQ(m_Device->GetDefaultVertexBuffer(kGfxDefaultVertexBufferBlackWhite, 4), buffers.vertexStreams[1].buffer);
    ASSERT_NE(nullptr, buffers.vertexDecl);
    // Colour is declared on stream 1, matching the slot of the default buffer, while the mesh's
    // own data stays on stream 0.
    const VertexChannelsInfo& declared = static_cast<RecordingVertexDeclaration*>(buffers.vertexDecl)->channels;
    EXPECT_EQ(1, declared.channels[kShaderChannelColor].stream);
    EXPECT_EQ(kVertexFormatUNorm8, declared.channels[kShaderChannelColor].format);
    // Looking up an equal channel layout must return the very same format object. The layout is
    // the mesh's own, without the default colour.
    VertexChannelsInfo layout;
    memcpy(layout.channels, mesh.GetVertexData().GetChannels(), sizeof(layout.channels));
    EXPECT_EQ(mesh.GetRenderingData().vertexFormat, GetMeshVertexFormatManager()->GetMeshVertexFormat(layout));

    // Nothing to draw: a cleared record.
    Mesh& empty = m_TestMeshes.Add();
    // Garbage in the record makes a failed call that leaves it untouched show up.
    memset(&buffers, 0x5A, sizeof(buffers));
    EXPECT_FALSE(empty.GetMeshBuffers(buffers, wanted));
    EXPECT_EQ(nullptr, buffers.indexBuffer);
    EXPECT_EQ(0, buffers.vertexStreamCount);
    EXPECT_EQ(nullptr, buffers.vertexDecl);

    // Unloading deletes every buffer and the next draw uploads again.
    const int live = m_Device->GetLiveBufferCount();
    mesh.UnloadFromGfxDevice();
    // The two are the mesh's vertex and index buffers; the default colour buffer stays alive.
    EXPECT_EQ(live - 2, m_Device->GetLiveBufferCount());
    EXPECT_NE(0, mesh.GetStateFlags() & Mesh::kIndexBufferDirty);
    EXPECT_TRUE(mesh.GetMeshBuffers(buffers, wanted));
}

TEST_F(MeshUploadTest, SkinSourceBuffersAreMadeOnceUntilTheWeightsChange)
{
    Mesh& mesh = MakeTriangles();
    BoneInfluence weights[4] = {{{1, 0, 0, 0}, {0, 0, 0, 0}},
                                {{0.5f, 0.5f, 0, 0}, {1, 2, 0, 0}},
                                {{1, 0, 0, 0}, {3, 0, 0, 0}},
                                {{1, 0, 0, 0}, {1, 0, 0, 0}}};
    ASSERT_TRUE(mesh.SetBoneWeights(weights, 4));
    GfxBuffer* two = mesh.QueryGpuSkinSourceBuffer(2);
    ASSERT_NE(nullptr, two);
    EXPECT_EQ(64u, Buffer(two)->Bytes().size()) << "16 bytes a vertex";
    // Taken before the repeated query, so an unchanged count proves that the buffer was reused.
    const int made = (int)m_Device->CallsNamed("CreateVertexBuffer").size();
    EXPECT_EQ(two, mesh.QueryGpuSkinSourceBuffer(2));
    EXPECT_EQ(made, (int)m_Device->CallsNamed("CreateVertexBuffer").size());
    GfxBuffer* four = mesh.QueryGpuSkinSourceBuffer(4);
    ASSERT_NE(nullptr, four);
    // For four bones the buffer holds the influences byte for byte, unlike the smaller two-bone
    // layout.
    EXPECT_EQ(0, memcmp(Buffer(four)->Bytes().data(), weights, sizeof(weights)));

    weights[0].boneIndex[0] = 3;
    ASSERT_TRUE(mesh.SetBoneWeights(weights, 4));
    GfxBuffer* again = mesh.QueryGpuSkinSourceBuffer(4);
    ASSERT_NE(nullptr, again);
    // Contents are compared rather than pointers, because a new buffer could get the address of a
    // deleted one.
    EXPECT_EQ(0, memcmp(Buffer(again)->Bytes().data(), weights, sizeof(weights))) << "made again from the new weights";
}
TEST_F(MeshUploadTest, DrawMeshDrawsEachSubMeshAndPutsTheWorldMatrixBack)
{
    Mesh& mesh = MakeTriangles();
    mesh.SetSubMeshCount(2, false);
    const uint16_t second[3] = {1, 2, 3};
    ASSERT_TRUE(mesh.SetIndices(second, 3, 1, kPrimitiveTriangles));
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    Matrix4x4f before;
    // Not the identity, so merely resetting the world matrix after a draw would fail the
    // comparison.
    before.SetTranslate(Vector3f(0, 0, -7));
    m_Device->SetWorldMatrix(before);
    Matrix4x4f placed;
    placed.SetTranslate(Vector3f(3, 0, 0));

    const struct
    {
        int subMesh;
        // -1 draws every sub-mesh. An index past the end, such as 5, draws the last one, which
        // starts behind six indices at byte 12.
        std::vector<uint32_t> firstBytes;
    } kCases[] = {{-1, {0, 12}}, {0, {0}}, {1, {12}}, {5, {12}}};
    for (const auto& c : kCases)
    {
        m_Device->ClearLog();
        DrawUtil::DrawMesh(channels, mesh, placed, c.subMesh);
        std::vector<uint32_t> drawn;
        for (const RecordingGfxDevice::Draw& d : m_Device->GetDraws())
        {
            ASSERT_EQ(1u, d.ranges.size());
            drawn.push_back(d.ranges[0].firstIndexByte);
            // The draw records an identifier, which the device turns back into a buffer for the
            // comparison.
            EXPECT_EQ(mesh.GetRenderingData().indexBuffer, m_Device->FindBuffer(d.indexBuffer)) << c.subMesh;
        }
        EXPECT_EQ(c.firstBytes, drawn) << "sub-mesh " << c.subMesh;
        EXPECT_EQ(0, memcmp(&before, &m_Device->GetWorldMatrix(), sizeof(before))) << c.subMesh;
    }

    // Position and rotation: a turn of 90 degrees about z, then the position.
    m_Device->ClearLog();
    // The angle is in radians. Rotation and position without scaling are logged as type 0.
    DrawUtil::DrawMesh(channels, mesh, Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.5707963f), 0);
    const std::vector<std::string> set = m_Device->CallsNamed("SetWorldMatrixAndType");
    ASSERT_EQ(1u, set.size());
    EXPECT_NE(std::string::npos, set[0].find("type=0")) << set[0];
    EXPECT_EQ(1u, m_Device->GetDraws().size());

    // Nothing to draw: no sub-meshes, or no indices.
    Mesh& bare = m_TestMeshes.Add();
    const Vector3f positions[3] = {};
    bare.SetVertices(positions, 3);
    m_Device->ClearLog();
    DrawUtil::DrawMesh(channels, bare, placed, 0);
    // A zeroed record has no index buffer, as after a failed GetMeshBuffers, and the raw draw must
    // cope with it too.
    MeshBuffers buffers = {};
    DrawUtil::DrawMeshBuffersRaw(buffers, bare, channels, 0, 0);
    EXPECT_TRUE(m_Device->GetDraws().empty());
}
} // namespace
