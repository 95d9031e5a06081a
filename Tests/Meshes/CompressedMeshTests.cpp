/*
 * Checks the packed form of a mesh from the bits upwards. The first test fixes how floats and
 * integers are laid out in bytes. The fixture then builds a small skinned quad that the other
 * tests share: it is packed and unpacked directly, written to a file and read back through four
 * kinds of reader, and finally packed and damaged in one way at a time. Expected values follow
 * from the quad's data, so changing its vertices, indices or weights means changing the numbers in
 * the tests as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "MeshesTestSupport.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Meshes/Mesh.h"
#include "Support/LogCapture.h"

using namespace MeshesTest;

namespace
{
TEST(PackedVectors, BitLayoutAndDecoding)
{
    PackedFloatVector floats;
    const float values[3] = {0.0f, 0.5f, 1.0f};
    floats.PackFloats(values, 1, 4, 3, 2, false);
    ASSERT_EQ(1u, floats.m_Data.size());
    // Codes fill each byte from the low bit up. With two bits, 0, 0.5 and 1 become 0, 2 (1.5
    // rounded) and 3, so the byte is 0 | 2 << 2 | 3 << 4 = 0x38. The middle value therefore
    // decodes to 2 / 3.
    EXPECT_EQ(0x38, floats.m_Data[0]);
    float back[3];
    floats.UnpackFloats(back, 1, 4);
    EXPECT_EQ(0.0f, back[0]);
    EXPECT_NEAR(0.6667f, back[1], 1e-4);
    EXPECT_EQ(1.0f, back[2]);

    // A constant packs to no bits at all.
    const float constant[4] = {2.5f, 2.5f, 2.5f, 2.5f};
    floats.PackFloats(constant, 1, 4, 4, 8, false);
    EXPECT_EQ(0, floats.m_BitSize);
    EXPECT_TRUE(floats.m_Data.empty());
    // Four items were packed but back holds three, so the last argument limits how many are
    // written. With no bits stored, each item decodes to the start of the range.
    floats.UnpackFloats(back, 1, 4, 0, 3);
    EXPECT_EQ(2.5f, back[2]);

    // Adjusted bit size: precision relative to a range of 1.
    const float quarter[2] = {0.0f, 0.25f};
    // The range of 0.25 needs only a quarter of the steps that a range of 1 would at the same
    // precision, so two of the eight bits are dropped.
    floats.PackFloats(quarter, 2, 0, 1, 8, true);
    EXPECT_EQ(6, floats.m_BitSize);

    PackedIntVector ints;
    const uint32_t small[3] = {0, 5, 3};
    ints.PackInts(small, 3);
    // The largest value, 5, sets the width for all three. The word is 0 | 5 << 3 | 3 << 6 = 0xE8,
    // and the ninth bit, the top bit of 3, spills into a second byte as 0.
    EXPECT_EQ(3, ints.m_BitSize);
    ASSERT_EQ(2u, ints.m_Data.size());
    EXPECT_EQ(0xE8, ints.m_Data[0]);
    EXPECT_EQ(0x00, ints.m_Data[1]);
    uint32_t out[3];
    ints.UnpackInts(out);
    EXPECT_EQ(5u, out[1]);
    EXPECT_EQ(3u, out[2]);
}

class CompressedMeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_TestMeshes.Begin();
    }
    void TearDown() override
    {
        m_TestMeshes.End();
    }
    Mesh& Make()
    {
        return m_TestMeshes.Add();
    }
    // Four vertices with normals, tangents, colours, one UV set and bone weights; two triangles.
    Mesh& MakeSkinnedQuad()
    {
        Mesh& mesh = Make();
        const Vector3f positions[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0.5f}, {-1, 1, 0}};
        // Two normals point towards negative z, and one tangent below has w = -1, so a lost sign
        // would show in the round trip.
        const Vector3f normals[4] = {{0, 0, 1}, {0, 0, -1}, {0.6f, 0, 0.8f}, {0, 0.6f, -0.8f}};
        const Vector4f tangents[4] = {{1, 0, 0, 1}, {1, 0, 0, -1}, {0, 1, 0, 1}, {0, 0.6f, 0.8f, 1}};
        const ColorRGBA32 colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 0}};
        const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
        mesh.SetVertices(positions, 4);
        mesh.SetNormals(normals, 4);
        mesh.SetTangents(tangents, 4);
        mesh.SetColors(colours, 4);
        mesh.SetUv(0, uv, 2, 4);
        EXPECT_TRUE(mesh.SetIndices(triangles, 6, 0, kPrimitiveTriangles));
        // Each row sums to 1, which matters because the last weight of a vertex is rebuilt as what
        // the others leave. The rows use one, two and four bones to cover the different lengths.
        BoneInfluence weights[4] = {{{1, 0, 0, 0}, {0, 0, 0, 0}},
                                    {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}},
                                    {{0.25f, 0.25f, 0.25f, 0.25f}, {0, 1, 2, 3}},
                                    {{0.75f, 0.25f, 0, 0}, {3, 2, 0, 0}}};
        mesh.SetBoneWeights(weights, 4);
        return mesh;
    }
    TestMeshes m_TestMeshes;
};

TEST_F(CompressedMeshTest, CompressedMeshRoundTripsQuantised)
{
    Mesh& source = MakeSkinnedQuad();
    CompressedMesh packed;
    packed.Compress(source, CompressedMesh::GetQuality(1));
    EXPECT_TRUE(packed.Validate());
    EXPECT_EQ(12u, packed.m_Vertices.m_NumItems);
    EXPECT_EQ(0x4u | 1u, packed.m_UVInfo);

    Mesh& back = Make();
    LogCapture log;
    ASSERT_TRUE(packed.Decompress(back));
    // A sound packed form must unpack without logging anything.
    EXPECT_EQ(0u, log.Size());
    ASSERT_EQ(4u, back.GetVertexCount());
    EXPECT_EQ(source.GetAvailableChannels(), back.GetAvailableChannels());
    for (int v = 0; v < 4; ++v)
    {
        SCOPED_TRACE(v);
        const Vector3f a = source.GetVertexBegin()[v], b = back.GetVertexBegin()[v];
        EXPECT_NEAR(a.x, b.x, 1e-4);
        EXPECT_NEAR(a.z, b.z, 1e-4);
        EXPECT_NEAR(source.GetNormalBegin()[v].z, back.GetNormalBegin()[v].z, 0.02);
        EXPECT_NEAR(source.GetTangentBegin()[v].w, back.GetTangentBegin()[v].w, 1e-6);
        EXPECT_EQ(source.GetColorBegin()[v].g, back.GetColorBegin()[v].g);
        EXPECT_NEAR(source.GetUvBegin(0)[v].y, back.GetUvBegin(0)[v].y, 1e-4);
    }
    std::vector<uint32_t> triangles;
    back.GetSharedData();
    // The index buffer is measured in bytes: six 16-bit indices make 12.
    EXPECT_EQ(12u, back.GetSharedData().m_IndexBuffer.size());
    const dynamic_array<BoneInfluence>& skin = back.GetBoneWeights();
    ASSERT_EQ(4u, skin.size());
    EXPECT_EQ(1.0f, skin[0].weight[0]);
    // Weights are stored in 31sts and rounded down, and the last one takes the remainder. Here 0.5
    // * 31 = 15.5 becomes 15, leaving 16 for the second bone.
    EXPECT_FLOAT_EQ(15.0f / 31.0f, skin[1].weight[0]);
    EXPECT_FLOAT_EQ(16.0f / 31.0f, skin[1].weight[1]);
    EXPECT_EQ(1, skin[1].boneIndex[1]);
    // 0.25 * 31 = 7.75 becomes 7 for each of the first three bones, so the fourth gets 31 - 21 =
    // 10. The weights still sum to exactly 31.
    EXPECT_FLOAT_EQ(7.0f / 31.0f, skin[2].weight[2]);
    EXPECT_FLOAT_EQ(10.0f / 31.0f, skin[2].weight[3]);
    EXPECT_EQ(3, skin[2].boneIndex[3]);
    EXPECT_EQ(2, skin[3].boneIndex[1]);
}

// The raw forms of a stored mesh, picked out of its file by name through the tolerant reader.
struct StoredRawForms
{
    dynamic_array<uint8_t> indices;
    dynamic_array<BoneInfluence> skin;
    VertexData vertices;
    // Set once Transfer has run, so that empty arrays are not mistaken for a read that never
    // happened.
    bool seen = false;

    static const char* GetTypeString() { return "Mesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Fields are matched by these strings, so they must equal the names the mesh itself
        // writes.
        transfer.Transfer(indices, "m_IndexBuffer", kInternalField);
        transfer.Transfer(skin, "m_Skin", kInternalField);
        transfer.Transfer(vertices, "m_VertexData", kInternalField);
        seen = true;
    }
};

TEST_F(CompressedMeshTest, LevelTwoFileKeepsOnlyThePackedForm)
{
    Mesh& source = MakeSkinnedQuad();
    source.SetMeshCompression(2);
    TypeTree tree;
    // Built once at level 2, yet also used below to read level 0 bytes: the level changes what the
    // arrays hold, not the fields in the file.
    GenerateTypeTree(source, tree);
    for (ReaderKind kind : {kStreamed, kStreamedSwapped, kSafe, kSafeSwapped})
    {
        dynamic_array<uint8_t> bytes = WriteObject(source, IsSwapped(kind));
        // The raw index bytes are not in the file; they are in an uncompressed one.
        if (kind == kStreamed)
        {
            // Only the unswapped write is searched, since its indices have the same byte order as
            // those in memory and can be compared directly.
            const uint8_t* indices = (const uint8_t*)source.GetSubMeshBuffer16(0);
            auto holdsIndices = [&](const dynamic_array<uint8_t>& b) {
                // Adding 12 to i, rather than taking 12 from the size, keeps the unsigned
                // comparison right for a buffer shorter than 12 bytes.
                for (size_t i = 0; i + 12 <= b.size(); ++i)
                    if (memcmp(b.data() + i, indices, 12) == 0)
                        return true;
                return false;
            };
            EXPECT_FALSE(holdsIndices(bytes));
            source.SetMeshCompression(0);
            const dynamic_array<uint8_t> raw = WriteObject(source, false);
            // The level must go back to 2, or later passes of the loop would write uncompressed
            // files.
            source.SetMeshCompression(2);
            EXPECT_TRUE(holdsIndices(raw));
            EXPECT_LT(bytes.size(), raw.size());
        }
        if (kind == kSafe || kind == kSafeSwapped)
        {
            // The file's raw arrays are there by name and empty; a level-0 file fills the same ones.
            StoredRawForms stored;
            // Starts with one element so that finding the array empty proves the reader filled it
            // from the file. A field left untouched would still hold the 1.
            stored.indices.push_back(1);
            SafeReadTest::ReadSafe(tree, bytes, kind == kSafeSwapped, stored);
            ASSERT_TRUE(stored.seen);
            EXPECT_TRUE(stored.indices.empty()) << ReaderName(kind);
            EXPECT_TRUE(stored.skin.empty()) << ReaderName(kind);
            EXPECT_EQ(0u, stored.vertices.GetVertexCount()) << ReaderName(kind);
            EXPECT_EQ(0u, stored.vertices.GetDataSize()) << ReaderName(kind);
            source.SetMeshCompression(0);
            dynamic_array<uint8_t> raw = WriteObject(source, IsSwapped(kind));
            source.SetMeshCompression(2);
            StoredRawForms full;
            SafeReadTest::ReadSafe(tree, raw, kind == kSafeSwapped, full);
            // Control for the empty arrays above: the same names do deliver data when the file has
            // it, here 12 bytes of indices.
            EXPECT_EQ(12u, full.indices.size()) << ReaderName(kind);
            EXPECT_EQ(4u, full.skin.size()) << ReaderName(kind);
            EXPECT_EQ(4u, full.vertices.GetVertexCount()) << ReaderName(kind);
        }
        Mesh& back = Make();
        LogCapture log;
        ReadObject(kind, bytes, tree, back);
        EXPECT_EQ(0u, log.Size()) << ReaderName(kind);
        ASSERT_EQ(4u, back.GetVertexCount()) << ReaderName(kind);
        EXPECT_NEAR(0.5f, back.GetVertexBegin()[2].z, 1e-3) << ReaderName(kind);
        EXPECT_EQ(12u, back.GetSharedData().m_IndexBuffer.size());
        // Reads an index as a number, the fifth of 0, 1, 2, 0, 2, 3, so bytes left in the wrong
        // order would be noticed.
        EXPECT_EQ(2, back.GetSubMeshBuffer16(0)[4]);
        EXPECT_EQ(4u, back.GetBoneWeights().size());
        EXPECT_EQ(2, back.GetMeshCompression());
    }
}

TEST_F(CompressedMeshTest, InconsistentPackedFormsAreRefused)
{
    Mesh& source = MakeSkinnedQuad();
    CompressedMesh good;
    good.Compress(source, CompressedMesh::GetQuality(2));
    ASSERT_TRUE(good.Validate());
    struct Case
    {
        const char* what;
        void (*damage)(CompressedMesh&);
    } cases[] = {
        {"vertex items not a multiple of 3", [](CompressedMesh& c) { c.m_Vertices.m_NumItems = 11; }},
        {"normals short of the vertices", [](CompressedMesh& c) { c.m_Normals.m_NumItems = 6; }},
        {"short payload", [](CompressedMesh& c) { c.m_Vertices.m_Data.resize_uninitialized(3); }},
        {"bit size over 32", [](CompressedMesh& c) { c.m_Triangles.m_BitSize = 40; }},
        {"items beyond the payload", [](CompressedMesh& c) { c.m_Triangles.m_NumItems = 100000; }},
        {"uv info names a missing set", [](CompressedMesh& c) { c.m_UVInfo |= 0x70; }},
        {"bone indices short of the weights", [](CompressedMesh& c) {
             // Eight bones are named by the quad's weights at most a few per vertex, so two
             // indices cannot serve them all.
             c.m_BoneIndices.m_NumItems = 2;
         }},
        // Zero-bit vectors need no payload for any count.
        {"zero-bit triangles past any index buffer", [](CompressedMesh& c) {
             c.m_Triangles.m_BitSize = 0;
             c.m_Triangles.m_NumItems = 0xFFFFFFF0u;
         }},
        {"zero-bit weights past three a vertex", [](CompressedMesh& c) {
             c.m_Weights.m_BitSize = 0;
             c.m_Weights.m_NumItems = 0xFFFFFFF0u;
         }},
        {"bone indices past four a vertex", [](CompressedMesh& c) {
             // The limit for four vertices is 16 bone indices, so 17 is the first count past it.
             // Zero bits keep the payload check from being what refuses it.
             c.m_BoneIndices.m_BitSize = 0;
             c.m_BoneIndices.m_NumItems = 17;
         }},
        {"triangle code past the vertices", [](CompressedMesh& c) {
             // Valid codes for four vertices are 0 to 3. Packing the list afresh keeps count,
             // width and payload consistent, so only the value 4 is wrong and the codes themselves
             // have to be examined.
             const uint32_t codes[6] = {0, 1, 2, 0, 2, 4};
             c.m_Triangles.PackInts(codes, 6);
         }},
    };
    for (const Case& c : cases)
    {
        CompressedMesh damaged = good;
        c.damage(damaged);
        EXPECT_FALSE(damaged.Validate()) << c.what;
        // The target is a complete mesh, and its four vertices must survive: a refused form is
        // rejected before the vertices are replaced.
        Mesh& target = MakeSkinnedQuad();
        // Capturing starts after Validate and the building of the target, so the single message
        // counted below comes from Decompress alone.
        LogCapture log;
        EXPECT_FALSE(damaged.Decompress(target)) << c.what;
        EXPECT_EQ(1u, log.Count("Corrupt compressed mesh")) << c.what;
        EXPECT_EQ(4u, target.GetVertexCount()) << c.what;
    }
}
} // namespace
