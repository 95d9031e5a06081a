// Welding with per-channel tolerances and exactly for physics meshes, and the transform over one
// iterator per channel.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Meshes/VertexArrayTools.h"
#include "Support/LogCapture.h"

namespace VertexArrayToolsTestsSupport
{
// One interleaved vertex, whose size serves as the stride of each channel below.
struct WeldVertex
{
    Vector3f position;
    ColorRGBA32 colour;
    uint16_t half[2];
};

// The channels point into the caller's vertices, so the vector must not be empty and has to
// outlive the returned input. Positions go in first because WeldVertices insists on it, and the
// one epsilon is given to each channel.
WeldVerticesInput WeldInputOf(const std::vector<WeldVertex>& vertices, float epsilon, bool halfChannel)
{
    WeldVerticesInput input;
    input.vertexCount = (uint32_t)vertices.size();
    input.channels.push_back({kVertexFormatFloat32, 3, &vertices[0].position, (int32_t)sizeof(WeldVertex), epsilon});
    input.channels.push_back({kVertexFormatUNorm8, 4, &vertices[0].colour, (int32_t)sizeof(WeldVertex), epsilon});
    if (halfChannel)
        input.channels.push_back({kVertexFormatFloat16, 2, &vertices[0].half, (int32_t)sizeof(WeldVertex), epsilon});
    return input;
}

// Copies into a std::vector so that the results compare directly with the expected lists.
std::vector<uint32_t> ToVector(const dynamic_array<uint32_t>& a)
{
    return std::vector<uint32_t>(a.begin(), a.end());
}
} // namespace VertexArrayToolsTestsSupport
using namespace VertexArrayToolsTestsSupport;

TEST(VertexWelding, NearVerticesWithEqualChannelsMerge)
{
    const ColorRGBA32 red(255, 0, 0, 255), blue(0, 0, 255, 255);
    struct Row
    {
        const char* what;
        std::vector<WeldVertex> vertices;
        // Input indices of the vertices that survive, in output order.
        std::vector<uint32_t> kept;
        // For each input vertex, its place among the survivors. In the first row vertex 2 lies
        // 0.0005 from vertex 0, within the 0.001 tolerance, so it maps to 0 and the remap reads 0,
        // 1, 0.
        std::vector<uint32_t> remap;
    } rows[] = {
        {"0.0005 apart, same colour", {{{1, 0, 0}, red, {}}, {{5, 5, 5}, red, {}}, {{1.0005f, 0, 0}, red, {}}}, {0, 1}, {0, 1, 0}},
        {"0.0005 apart, other colour", {{{1, 0, 0}, red, {}}, {{1.0005f, 0, 0}, blue, {}}}, {0, 1}, {0, 1}},
        {"far apart", {{{1, 0, 0}, red, {}}, {{1.01f, 0, 0}, red, {}}}, {0, 1}, {0, 1}},
        {"three alike, the lowest index kept", {{{2, 2, 2}, red, {}}, {{0, 0, 0}, red, {}}, {{2, 2, 2}, red, {}}, {{0, 0, 0.0001f}, red, {}}},
         {0, 1}, {0, 1, 0, 1}},
    };
    for (const Row& row : rows)
    {
        WeldVerticesOutput out;
        WeldVertices(WeldInputOf(row.vertices, 0.001f, false), out);
        EXPECT_EQ(row.kept, ToVector(out.vertices)) << row.what;
        EXPECT_EQ(row.remap, ToVector(out.remap)) << row.what;
    }
}

TEST(VertexWelding, OnlyVerticesWithinTheKeyWindowAreCompared)
{
    // An unsupported channel is reported when two vertices are compared: near ones are, far ones not.
    const ColorRGBA32 grey(9, 9, 9, 9);
    for (float apart : {0.0002f, 0.5f})
    {
        // The half values differ on purpose: if the near pair still merges, the unsupported
        // channel cannot have been compared by value.
        const std::vector<WeldVertex> vertices = {{{0, 0, 0}, grey, {1, 2}}, {{apart, apart, apart}, grey, {3, 4}}};
        // A capture for each round keeps the message of the near pair out of the count for the far
        // one.
        LogCapture log;
        WeldVerticesOutput out;
        WeldVertices(WeldInputOf(vertices, 0.001f, true), out);
        EXPECT_EQ(apart < 0.001f ? 1u : 0u, log.Count("Unsupported channel type in WeldVertices")) << apart;
        EXPECT_EQ(apart < 0.001f ? 1u : 2u, out.vertices.size()) << "the unsupported channel counts as matching";
    }
}

TEST(VertexWelding, PositionsMustComeFirstAsThreeFloats)
{
    const std::vector<WeldVertex> vertices = {{{0, 0, 0}, ColorRGBA32(1, 1, 1, 1), {}}};
    WeldVerticesInput input = WeldInputOf(vertices, 0.001f, false);
    // Only the format of the first channel is spoiled; its dimension stays 3.
    input.channels[0].format = kVertexFormatFloat16;
    WeldVerticesOutput out;
    // A marker that shows whether the refused call touched the output.
    out.vertices.push_back(42);
    LogCapture log;
    WeldVertices(input, out);
    EXPECT_EQ(1u, log.Count("WeldVertices expects float3 positions as first channel"));
    ASSERT_EQ(1u, out.vertices.size());
    EXPECT_EQ(42u, out.vertices[0]) << "the output is left as it was";
}

TEST(VertexWelding, VertexDataWithKeysKeepsDifferentKeysApart)
{
    VertexData data;
    data.Resize(3, 1u << kShaderChannelVertex, 0, VertexLayouts::kVertexStreamsDefault, VertexLayouts::kVertexChannelsDefault);
    StrideIterator<Vector3f> p = data.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
    p[0] = Vector3f(1, 1, 1);
    p[1] = Vector3f(1, 1, 1);
    p[2] = Vector3f(1, 1, 1);
    // Empty keys mean that position alone decides, so all three vertices fall onto vertex 0.
    dynamic_array<uint32_t> keys(kMemTempAlloc);
    WeldVerticesOutput merged;
    WeldVertices(data, keys, 0.001f, merged);
    EXPECT_EQ((std::vector<uint32_t>{0, 0, 0}), ToVector(merged.remap));
    // One key per vertex. Vertex 1 has the same position but key 8, so it stays apart, while 0 and
    // 2 share key 7 and merge.
    keys.push_back(7);
    keys.push_back(8);
    keys.push_back(7);
    WeldVerticesOutput apart;
    WeldVertices(data, keys, 0.001f, apart);
    EXPECT_EQ((std::vector<uint32_t>{0, 1}), ToVector(apart.vertices));
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 0}), ToVector(apart.remap));
}

TEST(VertexWelding, ExactWeldingCompactsPositionsInfluencesAndIndices)
{
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    for (const Vector3f& v : {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(-0.0f, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 0, 0)})
        positions.push_back(v);
    dynamic_array<BoneInfluence> influences(kMemTempAlloc);
    // The same position with other bone weights must remain a separate vertex, or skinning would
    // move it wrongly.
    const BoneInfluence a = {{1, 0, 0, 0}, {0, 0, 0, 0}}, b = {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}};
    for (const BoneInfluence& i : {a, a, a, a, b})
        influences.push_back(i);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    for (uint16_t i : {0, 1, 2, 2, 3, 4})
        indices.push_back(i);
    dynamic_array<uint16_t> remap(kMemTempAlloc);
    // This form takes no tolerance and works in place: positions and influences shrink to the
    // survivors, indices are rewritten through the remap, and true says that something merged.
    EXPECT_TRUE(WeldVertexArray(positions, influences, indices, remap));
    // 0.0 and -0.0 are equal and share their bucket here; vertex 4 differs in its influences.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 0, 1, 2}), std::vector<uint16_t>(remap.begin(), remap.end()));
    ASSERT_EQ(3u, positions.size());
    // The survivor in slot 2 is the old vertex 4, and its influences have moved along with it.
    EXPECT_EQ(Vector3f(1, 0, 0), positions[2]);
    EXPECT_EQ(0.5f, influences[2].weight[0]);
    // Triangle (0, 1, 2) turns into (0, 1, 0): triangles that collapse through welding stay in the
    // list.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 0, 0, 1, 2}), std::vector<uint16_t>(indices.begin(), indices.end()));

    // Without influences the last two are duplicates as well.
    EXPECT_TRUE(WeldVertexArray(positions, indices, remap));
    // The positions left are (0, 0, 0), (1, 0, 0), (1, 0, 0), so one more goes.
    EXPECT_EQ(2u, positions.size());
    // Without duplicates nothing changes.
    dynamic_array<uint16_t> same(kMemTempAlloc);
    for (uint16_t i : {1, 0, 1})
        same.push_back(i);
    // False tells the caller that nothing merged.
    EXPECT_FALSE(WeldVertexArray(positions, same, remap));
    EXPECT_EQ((std::vector<uint16_t>{1, 0, 1}), std::vector<uint16_t>(same.begin(), same.end()));
    EXPECT_EQ(2u, positions.size());
}

TEST(VertexTransformSeparate, EachPresentChannelInTurnWithNormalsUnscaled)
{
    const Vector3f positions[2] = {{1, 0, 0}, {0, 1, 0}};
    const Vector3f normals[2] = {{0, 0, 1}, {1, 0, 0}};
    const ColorRGBA32 colours[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    const Vector2f uvs[2] = {{0.25f, 0.5f}, {0.75f, 1}};
    const Vector4f tangents[2] = {{1, 0, 0, -1}, {0, 1, 0, 1}};
    Matrix4x4f m = Matrix4x4f::identity;
    // A scale of 2 on the diagonal and, in element 12, a move of 3 along x.
    m.m_Data[0] = m.m_Data[5] = m.m_Data[10] = 2.0f;
    m.m_Data[12] = 3.0f;
    // More room than the two vertices need, filled with 0xCD so that a write past the end can be
    // seen.
    std::vector<uint8_t> bytes(2 * 60 + 4, 0xCD);
    uint8_t* out = bytes.data();
    // The pointer is taken by reference and moved past the written data. The default iterator
    // marks the second uv set as absent, and that set takes no space in the output.
    TransformVerticesStridedSeparatePointersREF(out, m, 2, StrideIterator<Vector3f>((void*)positions, 12),
                                                StrideIterator<Vector3f>((void*)normals, 12),
                                                StrideIterator<ColorRGBA32>((void*)colours, 4), StrideIterator<Vector2f>((void*)uvs, 8),
                                                StrideIterator<Vector2f>(), StrideIterator<Vector4f>((void*)tangents, 16));
    // 12 position, 12 normal, 4 colour, 8 uv and 16 tangent bytes make 52 per vertex.
    ASSERT_EQ(bytes.data() + 2 * 52, out);
    float f[13];
    // The second vertex is checked: (0, 1, 0) scaled by 2 and moved by 3 in x gives (3, 2, 0).
    std::memcpy(f, bytes.data() + 52, 52);
    EXPECT_EQ(3.0f, f[0]);
    EXPECT_EQ(2.0f, f[1]);
    EXPECT_EQ(1.0f, f[3]) << "the normal is divided by the scale";
    // The colour fills the four bytes at 24, the place of f[6], so it is read as a byte and the
    // uvs begin at f[7].
    EXPECT_EQ(5, bytes[52 + 24]);
    EXPECT_EQ(0.75f, f[7]);
    // The tangent starts at f[9]. Its y stays 1, so the scale is taken out of the tangent
    // direction too.
    EXPECT_EQ(1.0f, f[10]);
    EXPECT_EQ(1.0f, f[12]) << "w copied";
    EXPECT_EQ(0xCD, bytes[2 * 52]);
}
