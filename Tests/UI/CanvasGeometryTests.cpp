// The canvas geometry: a rebuild through the jobs into a recording device's buffers, the vertex
// values the geometry job writes, buffer sharing with pending draws, and the mesh references.
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Meshes/Renderers/SharedGfxBuffer.h"
#include "UI/UITestSupport.h"

namespace CanvasGeometryTests
{
using UITest::CanvasTest;
using UITest::InstructionList;

// Shared by the schedules of all tests here, so their results differ only by instructions, alpha
// and capacities.
const UI::CanvasJobData kOverlayJob = {1, 0.1f, 1};

// Keeps one set of batches for a whole test and reads the written vertices and indices back from
// the recording buffers. Tests look at the buffers straight after scheduling, with no wait of
// their own.
class CanvasGeometryTest : public CanvasTest
{
protected:
    void TearDown() override
    {
        // The batches go first, while what the base class set up is still there; its own TearDown
        // runs last.
        m_Batches.Destroy();
        // The query is global, not part of the fixture, so a test that installed one must not
        // leave it to the next. The colour space is asked for once more with the query cleared,
        // and the answer is dropped.
        SetValidatedColorSpaceQuery(nullptr);
        GetActiveColorSpace();
        CanvasTest::TearDown();
    }

    // Capacities count vertices and indices, not bytes. The defaults hold 16 quads: 16 * 4 = 64
    // vertices and 16 * 6 = 96 indices.
    void Schedule(InstructionList& list, float alpha, uint32_t vertexCapacity = 64, uint32_t indexCapacity = 96)
    {
        UI::ScheduleUIJobsForInstructions(m_Batches, (uint32_t)list.items.size(), list.items.data(), alpha, vertexCapacity,
                                          indexCapacity, kOverlayJob);
    }
    // i counts from the start of the whole buffer, not from a draw call's base vertex. The
    // reference points into the buffer's bytes, so read it before the next Schedule rewrites or
    // replaces them.
    const UI::UIVertex& Vertex(size_t i) const
    {
        const auto* buffer = static_cast<const RecordingGfxBuffer*>(m_Batches.vertexBuffer->GetBuffer());
        return reinterpret_cast<const UI::UIVertex*>(buffer->Bytes().data())[i];
    }
    // Returns the stored value, which is relative to the base vertex of its draw call; i itself
    // counts from the start of the buffer.
    uint16_t Index(size_t i) const
    {
        const auto* buffer = static_cast<const RecordingGfxBuffer*>(m_Batches.indexBuffer->GetBuffer());
        uint16_t value;
        // Copied out because the storage is plain bytes: two bytes per index, so index 6 starts at
        // byte 12.
        std::memcpy(&value, buffer->Bytes().data() + 2 * i, 2);
        return value;
    }

    // Outlives the single Schedule call, so a second one in the same test meets the buffers of the
    // first.
    UI::Batches m_Batches;
};

TEST_F(CanvasGeometryTest, ElementsAreWrittenInCanvasSpaceWithDefaultsForMissingChannels)
{
    const int material = NewMaterialID();
    InstructionList list;
    Matrix4x4f moved = Matrix4x4f::identity;
    moved.SetPosition(Vector3f(100, 50, 0));
    // Different textures over each other: two draw calls.
    list.items.push_back(MakeInstruction(NewQuad(0, 0, 10, 10), {material}));
    list.items.push_back(MakeInstruction(NewQuad(0, 0, 10, 10), {material}, moved));
    list.items[0].mainTexture = TextureID(1);
    list.items[1].mainTexture = TextureID(2);
    // The box is local and goes through the same matrix: -100 + 100 = 0 and -90 + 100 = 10,
    // likewise in y. It lands on the first element's box although the vertices are drawn at 100 to
    // 110, and this overlap keeps the draw calls apart.
    list.items[1].SetBounds(MinMaxAABB(Vector3f(-100, -50, 0), Vector3f(-90, -40, 0)), moved);
    Schedule(list, 0.5f);

    ASSERT_EQ(2u, m_Batches.subBatchCount);
    EXPECT_EQ(1u, m_Batches.batches.size());
    // Position 12, normal 12, colour 4, tangent 16 and two texture coordinates of 8 bytes each
    // make 60.
    EXPECT_EQ(60u, m_Batches.vertexStride);
    EXPECT_EQ(64u * 60u, m_Batches.vertexBuffer->GetBuffer()->GetBufferSize());
    EXPECT_EQ(96u * 2u, m_Batches.indexBuffer->GetBuffer()->GetBufferSize());
    const DrawBuffersRange& second = m_Batches.subBatches[1].range;
    EXPECT_EQ(4u, second.baseVertex);
    // An offset in bytes: the first quad's six indices of two bytes each come before it.
    EXPECT_EQ(12u, second.firstIndexByte);
    EXPECT_EQ(6u, second.indexCount);
    EXPECT_EQ(4u, second.vertexCount);

    EXPECT_EQ(Vector3f(0, 10, 0), Vertex(1).position);
    // Vertex 5 is corner 1 of the second quad: (0, 10) moved by (100, 50).
    EXPECT_EQ(Vector3f(100, 60, 0), Vertex(5).position);
    for (size_t v = 0; v < 8; ++v)
    {
        EXPECT_EQ(Vector3f(0, 0, -1), Vertex(v).normal);
        EXPECT_EQ(Vector4f(1, 0, 0, -1), Vertex(v).tangent);
        EXPECT_EQ(Vector2f(0, 0), Vertex(v).uv0);
        // White without vertex colours; the canvas alpha 0.5 becomes the byte 128.
        EXPECT_EQ(255, Vertex(v).color.r);
        EXPECT_EQ(128, Vertex(v).color.a);
    }
    // Each draw call's indices count from its own base vertex.
    const uint16_t quad[6] = {0, 1, 2, 2, 3, 0};
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(quad[i], Index(i));
        EXPECT_EQ(quad[i], Index(6 + i));
    }
}

TEST_F(CanvasGeometryTest, InLinearSpaceColoursAreConvertedBeforeTintingAndAlphaIsNot)
{
    SetValidatedColorSpaceQuery([] { return (int)kLinearColorSpace; });
    // Stops the test here if the query did not take effect; the values below hold only in linear
    // space.
    ASSERT_EQ(kLinearColorSpace, GetActiveColorSpace());
    Mesh& mesh = NewQuad(0, 0, 10, 10);
    const ColorRGBA32 grey[4] = {ColorRGBA32(128, 128, 128, 128), ColorRGBA32(128, 128, 128, 128),
                                 ColorRGBA32(128, 128, 128, 128), ColorRGBA32(128, 128, 128, 128)};
    mesh.SetColors(grey, 4);
    InstructionList list;
    list.items.push_back(MakeInstruction(mesh, {NewMaterialID()}));
    list.items[0].color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    Schedule(list, 1.0f);

    const float vertexGrey = GammaToLinearSpace(128.0f / 255.0f);
    const float elementGrey = GammaToLinearSpace(0.5f);
    EXPECT_NEAR(0.0466, vertexGrey * elementGrey, 0.001) << "about linear(0.5) squared";
    // The order shows in the byte: converting first gives about 0.216 * 0.214 = 0.046, byte 12,
    // while tinting first and converting 0.251 afterwards would give 13.
    EXPECT_EQ(NormalizedToByte(vertexGrey * elementGrey), Vertex(0).color.g);
    // Alpha is a plain product, 128 * 0.5 = 64; a converted one would come out near 12.
    EXPECT_EQ(NormalizedToByte(128.0f / 255.0f * 0.5f), Vertex(0).color.a);
}

TEST_F(CanvasGeometryTest, NormalsAreScaledByTheFirstColumnOnly)
{
    struct Case
    {
        Vector3f scale;
        Vector3f normal;
        Vector3f expected;
    };
    // The transformed normal is divided by the length of the matrix's first column and not
    // normalised again. Scale (2, 1, 1) leaves a y normal at 1 / 2 = 0.5. With a first column of
    // length zero the division is left out, so the normal stays finite.
    const Case cases[] = {
        {Vector3f(2, 2, 2), Vector3f(0, 0, -1), Vector3f(0, 0, -1)},
        {Vector3f(2, 1, 1), Vector3f(0, 1, 0), Vector3f(0, 0.5f, 0)},
        {Vector3f(0, 1, 1), Vector3f(0, 1, 0), Vector3f(0, 1, 0)},
    };
    const int material = NewMaterialID();
    for (const Case& c : cases)
    {
        Mesh& mesh = NewQuad(0, 0, 10, 10);
        const Vector3f normals[4] = {c.normal, c.normal, c.normal, c.normal};
        mesh.SetNormals(normals, 4);
        Matrix4x4f scaled;
        scaled.SetScale(c.scale);
        InstructionList list;
        list.items.push_back(MakeInstruction(mesh, {material}, scaled));
        // A zero-width box would be culled: the box is given in canvas space directly.
        list.items[0].sortBox = UI::VectorizedBox::FromMinMax(0, 0, 10, 10);
        Schedule(list, 1.0f);
        const Vector3f n = Vertex(0).normal;
        EXPECT_NEAR(c.expected.x, n.x, 1e-6f);
        EXPECT_NEAR(c.expected.y, n.y, 1e-6f);
        EXPECT_NEAR(c.expected.z, n.z, 1e-6f);
    }
}

// Every mix of the optional channels (normals, tangents, both texture coordinates, byte or float
// colours or none) under a rotated, scaled and moved element: each vertex takes its own source
// values, and the defaults only where the mesh lacks the channel.
TEST_F(CanvasGeometryTest, EveryMixOfChannelsWritesEachVertexFromItsOwnSources)
{
    enum Colours
    {
        kNoColours,
        kByteColours,
        kFloatColours
    };
    const int material = NewMaterialID();
    Matrix4x4f toCanvas;
    // The quaternion has unit length (0.36 + 0.64 = 1) and turns about z with cosine 0.28 and sine
    // 0.96. The scale is uniform, so dividing by the first column's length leaves a pure rotation.
    toCanvas.SetTRS(Vector3f(30, 40, 5), Quaternionf(0, 0, 0.6f, 0.8f), Vector3f(2, 2, 2));
    const float* m = toCanvas.m_Data;
    // The rotation of the matrix: its 3x3 part over the first column's length (2).
    const auto rotate = [m](const Vector3f& v) {
        return Vector3f((m[0] * v.x + m[4] * v.y + m[8] * v.z) / 2, (m[1] * v.x + m[5] * v.y + m[9] * v.z) / 2,
                        (m[2] * v.x + m[6] * v.y + m[10] * v.z) / 2);
    };
    const ColorRGBAf tint(1.0f, 0.5f, 0.25f, 1.0f);
    // Bits 0 to 2 switch normals, tangents and texture coordinates, and mix / 8 picks the colours:
    // 2 * 2 * 2 * 3 = 24. Mix 13 = 8 + 4 + 1 has normals, texture coordinates and byte colours but
    // no tangents.
    for (int mix = 0; mix < 24; ++mix)
    {
        const bool normals = (mix & 1) != 0, tangents = (mix & 2) != 0, uvs = (mix & 4) != 0;
        const Colours colours = (Colours)(mix / 8);
        SCOPED_TRACE(testing::Message() << "normals " << normals << ", tangents " << tangents << ", uvs " << uvs
                                        << ", colours " << (int)colours);
        Mesh& mesh = NewQuad(0, 0, 10, 10);
        Vector3f normal[4];
        Vector4f tangent[4];
        Vector2f uv0[4], uv1[4];
        ColorRGBA32 bytes[4];
        ColorRGBAf floats[4];
        for (int v = 0; v < 4; ++v)
        {
            // The channels vary with v, so a value taken from the wrong vertex or with a wrong
            // stride shows up.
            normal[v] = Normalize(Vector3f(0.1f * (float)v, 1, -1));
            tangent[v] = Vector4f(1, 0.2f * (float)v, 0, v % 2 == 0 ? 1.0f : -1.0f);
            uv0[v] = Vector2f(0.25f * (float)v, 0.5f);
            uv1[v] = Vector2f(0.5f, 0.125f * (float)v);
            bytes[v] = ColorRGBA32((uint8_t)(60 * v), 200, (uint8_t)(255 - 50 * v), 255);
            floats[v] = ColorRGBAf(0.2f * (float)v, 0.8f, 1.0f, 0.5f);
        }
        if (normals)
            mesh.SetNormals(normal, 4);
        if (tangents)
            mesh.SetTangents(tangent, 4);
        if (uvs)
        {
            mesh.SetUv(0, uv0, 4);
            mesh.SetUv(1, uv1, 4);
        }
        if (colours == kByteColours)
            mesh.SetColors(bytes, 4);
        else if (colours == kFloatColours)
            mesh.SetColors(floats, 4);
        InstructionList list;
        list.items.push_back(MakeInstruction(mesh, {material}, toCanvas));
        // Wide enough for the turned quad, whose corners reach from x 10.8 to 35.6 and from y 40
        // to 64.8.
        list.items[0].sortBox = UI::VectorizedBox::FromMinMax(0, 0, 100, 100);
        list.items[0].color = tint;
        Schedule(list, 1.0f);

        const Vector3f corners[4] = {Vector3f(0, 0, 0), Vector3f(0, 10, 0), Vector3f(10, 10, 0), Vector3f(10, 0, 0)};
        for (int v = 0; v < 4; ++v)
        {
            const UI::UIVertex& out = Vertex((size_t)v);
            const Vector3f position = toCanvas.MultiplyPoint3(corners[v]);
            EXPECT_NEAR(position.x, out.position.x, 1e-4f);
            EXPECT_NEAR(position.y, out.position.y, 1e-4f);
            EXPECT_NEAR(position.z, out.position.z, 1e-4f);
            const Vector3f n = rotate(normals ? normal[v] : Vector3f(0, 0, -1));
            EXPECT_NEAR(n.x, out.normal.x, 1e-5f);
            EXPECT_NEAR(n.y, out.normal.y, 1e-5f);
            EXPECT_NEAR(n.z, out.normal.z, 1e-5f);
            const Vector3f t = rotate(tangents ? Vector3f(tangent[v].x, tangent[v].y, tangent[v].z) : Vector3f(1, 0, 0));
            EXPECT_NEAR(t.x, out.tangent.x, 1e-5f);
            EXPECT_NEAR(t.y, out.tangent.y, 1e-5f);
            EXPECT_NEAR(t.z, out.tangent.z, 1e-5f);
            // Only x, y and z are rotated; w is compared exactly because it must pass through
            // unchanged.
            EXPECT_EQ(tangents ? tangent[v].w : -1.0f, out.tangent.w);
            EXPECT_EQ(uvs ? uv0[v] : Vector2f(0, 0), out.uv0);
            EXPECT_EQ(uvs ? uv1[v] : Vector2f(0, 0), out.uv1);
            ColorRGBAf source(1, 1, 1, 1);
            if (colours == kByteColours)
                source = ColorRGBAf(bytes[v]);
            else if (colours == kFloatColours)
                source = floats[v];
            // Multiplied without any gamma conversion, as this test installs no linear query.
            const ColorRGBA32 expected(ColorRGBAf(source.r * tint.r, source.g * tint.g, source.b * tint.b, source.a * tint.a));
            // One step of tolerance allows for rounding in the colour products; alpha is tinted by
            // 1 and must match exactly.
            EXPECT_NEAR(expected.r, out.color.r, 1);
            EXPECT_NEAR(expected.g, out.color.g, 1);
            EXPECT_NEAR(expected.b, out.color.b, 1);
            EXPECT_EQ(expected.a, out.color.a);
        }
    }
}

TEST_F(CanvasGeometryTest, ARebuildWhileADrawHoldsTheBufferWritesANewOne)
{
    InstructionList list;
    list.items.push_back(MakeInstruction(NewQuad(0, 0, 10, 10), {NewMaterialID()}));
    Schedule(list, 1.0f);
    SharedGfxBuffer* held = m_Batches.vertexBuffer;
    // The extra reference is what tells the rebuild that the buffer is still in use.
    held->AddRef(); // a pending draw
    // A copy of the bytes, so that writing into the held buffer would be noticed. The black tint
    // below makes the new contents differ.
    const std::vector<uint8_t> before = static_cast<RecordingGfxBuffer*>(held->GetBuffer())->Bytes();
    list.items[0].color = ColorRGBAf(0, 0, 0, 1);
    Schedule(list, 1.0f);
    EXPECT_NE(held, m_Batches.vertexBuffer);
    EXPECT_EQ(before, static_cast<RecordingGfxBuffer*>(held->GetBuffer())->Bytes());
    EXPECT_EQ(0, Vertex(0).color.r);
    held->Release();
    // The canvas alone holds the buffer now: the next rebuild keeps it.
    SharedGfxBuffer* own = m_Batches.vertexBuffer;
    // Same capacities as before, so size gives no reason for another buffer.
    Schedule(list, 1.0f);
    EXPECT_EQ(own, m_Batches.vertexBuffer);
}

TEST_F(CanvasGeometryTest, MeshReferencesComeBackAfterTheGeometryJob)
{
    Mesh& mesh = NewQuad(0, 0, 10, 10);
    SharedMeshData* data = mesh.AcquireSharedMeshData();
    // The baseline already counts the reference just acquired, which is released at the end of the
    // test.
    const int held = data->GetRefCount();
    {
        InstructionList list;
        list.items.push_back(MakeInstruction(mesh, {NewMaterialID()}));
        list.items.push_back(MakeInstruction(mesh, {NewMaterialID()}));
        // More vertices than a 16-bit index can address. The skipped instruction must still keep
        // exactly its one reference.
        list.items[1].subMeshes[0].vertexCount = 70000; // passed over by the batching
        Schedule(list, 1.0f);
        EXPECT_EQ(held + 2, data->GetRefCount()) << "only the instructions' own references remain";
        // Nothing to draw: no geometry job, no batches.
        UI::ScheduleUIJobsForInstructions(m_Batches, 0, list.items.data(), 1.0f, 64, 96, kOverlayJob);
        EXPECT_TRUE(m_Batches.batches.empty());
        EXPECT_EQ(0u, m_Batches.subBatchCount);
    }
    // The list has gone out of scope and given back its two references.
    EXPECT_EQ(held, data->GetRefCount());
    data->Release(kMemVertexData);
}

TEST_F(CanvasGeometryTest, IndicesOutsideTheirMeshOrElementCollapseAndSmallBuffersAreNotOverrun)
{
    Mesh& mesh = NewQuad(0, 0, 10, 10);
    SharedMeshData* data = mesh.AcquireSharedMeshData();
    UI::TransformGeometryInstruction g = UI::TransformGeometryInstruction();
    // A bare pointer: the reference acquired above keeps the data alive until the last write
    // below.
    g.meshData = data;
    g.vertexCount = 4;
    g.indexCount = 9; // three past the mesh's six indices
    g.transform = Matrix4x4f::identity;
    g.color = ColorRGBAf(1, 1, 1, 1);
    g.render = 1;
    UI::TransformGeometryInstruction geometry[2] = {g, g};
    // Covers mesh vertices 1 and 2, written to slots 4 and 5 behind the first element's four. The
    // quad's indices 0, 1, 2, 2, 3, 0 become 4, 4, 5, 5, 4, 4: those outside the range fall back
    // to the element's first vertex.
    geometry[1].firstVertex = 1;
    geometry[1].vertexCount = 2; // its indices 0 and 3 lie outside its vertices
    geometry[1].indexCount = 6;
    geometry[1].baseVertex = 0;
    std::vector<UI::UIVertex> vertices(6);
    // Room for 9 + 6 indices, prefilled so that an entry left unwritten would fail the comparison.
    std::vector<uint16_t> indices(15, 0xBEEF);
    EXPECT_EQ(6u, UI::WriteUIGeometry(geometry, 2, false, vertices.data(), 6, indices.data(), 15));
    const std::vector<uint16_t> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 5, 5, 4, 4};
    // The first element's indices are all outside the mesh's index data: none is read.
    EXPECT_EQ(expected, indices);
    // A buffer too small for the next element stops the writing before it.
    std::vector<UI::UIVertex> small(5);
    // The first element takes four of the five slots and the second needs two, so it is left out
    // whole and the count returned is 4.
    EXPECT_EQ(4u, UI::WriteUIGeometry(geometry, 2, false, small.data(), 5, indices.data(), 15));
    data->Release(kMemVertexData);
}
} // namespace CanvasGeometryTests
