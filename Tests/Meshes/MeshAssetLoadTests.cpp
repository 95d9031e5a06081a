// Meshes stored in asset files, loaded through the persistent manager as levels and shared assets
// load them.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "MeshesTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/ObjectModel/Objects/InstanceIDMap.h"
#include "Runtime/Persistence/PersistentManager/PathNamePersistentManager.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Support/LiveObjects.h"
#include "Support/LogCapture.h"
#include "Support/SerializedFileWriter.h"

using namespace MeshesTest;

namespace
{
// Version-1 sub-mesh: strips were a flag.
struct LegacySubMesh
{
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    AABB localAABB;
    // In the version-one layout this flag is all that tells a strip from a triangle list. The
    // strip test stores 1 and expects the loaded sub-mesh to report the strip topology.
    uint32_t isTriStrip = 0;
    // Gives the stored type's name rather than this struct's own, because the struct stands for
    // the sub-mesh as an old file describes it.
    static const char* GetTypeString() { return "SubMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version belongs to the field list below: a reader has to know it is looking at the
        // layout with a strip flag. Change the two together.
        transfer.SetVersion(1);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(localAABB, "localAABB");
        transfer.Transfer(isTriStrip, "isTriStrip");
    }
};

// Version-5 mesh: each channel in an array of its own.
struct LegacyMesh
{
    core::string name = "Old";
    std::vector<LegacySubMesh> subMeshes;
    dynamic_array<uint8_t> indexBuffer;
    dynamic_array<Vector3f> vertices;
    dynamic_array<Vector2f> uv, uv1;
    dynamic_array<Vector4f> tangents;
    dynamic_array<Vector3f> normals;
    AABB localAABB;
    static const char* GetTypeString() { return "Mesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The same function serves type tree generation and byte writing, so field order here
        // decides both. Names and order have to stay as the old layout had them, or the load stops
        // testing the conversion.
        transfer.SetVersion(5);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(subMeshes, "m_SubMeshes");
        transfer.Transfer(indexBuffer, "m_IndexBuffer");
        // A byte array can end off a four-byte boundary, and the vertices after it start on one.
        // The strip test stores 8 index bytes, so it needs no padding there.
        transfer.Align();
        transfer.Transfer(vertices, "m_Vertices");
        transfer.Transfer(uv, "m_UV");
        transfer.Transfer(uv1, "m_UV1");
        transfer.Transfer(tangents, "m_Tangents");
        transfer.Transfer(normals, "m_Normals");
        transfer.Transfer(localAABB, "m_LocalAABB");
    }
};

// Gives each test its own temporary folder and a freshly started object system and persistent
// manager, so instance IDs and loaded files do not carry over from one test to the next.
class MeshAssetLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, since mkdtemp replaces the six X characters in place; the finished
        // name is then copied to m_Dir.
        char folder[] = "/tmp/meshloadXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Dir = folder;
        Object::StaticInitialize();
        // Classes have to be registered between the static start and the two class initialisation
        // calls, which work on what has been registered. A test that loads another class needs its
        // registration added here.
        RegisterClass_Mesh();
        RegisterClass_MeshFilter();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        InitPathNamePersistentManager();
    }
    void TearDown() override
    {
        // Objects go first, while their classes and the manager that knows them still exist. The
        // manager, the classes and the object statics follow, roughly the reverse of SetUp.
        TestSupport::DeleteAllLiveObjects();
        CleanupPersistentManager();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        if (system(("rm -rf '" + m_Dir + "'").c_str()) != 0)
            ADD_FAILURE() << m_Dir;
    }
    // Turns a path and an ID within that file into an instance ID, then reads the object at once.
    // The result is null when nothing was read or the object is no Mesh, so callers check it
    // before use.
    Mesh* Load(const std::string& path, int64_t pathID)
    {
        const int id = GetPersistentManager().GetInstanceIDFromPathAndFileID(path, pathID);
        return dynamic_cast<Mesh*>(ReadObjectFromPersistentManager(id));
    }
    std::string m_Dir;
};

TEST_F(MeshAssetLoadTest, MeshesLoadFromFilesOfEitherByteOrderWithAndWithoutTypeTrees)
{
    // Numbers the four files 0 to 3. The manager lives through all four passes, so a reused path
    // could answer with the mesh of an earlier pass.
    int fileNumber = 0;
    for (bool bigEndian : {false, true})
        for (bool typeTrees : {false, true})
        {
            SCOPED_TRACE(std::string(bigEndian ? "big-endian" : "little-endian") + (typeTrees ? ", tree" : ""));
            Mesh* source = NewMesh();
            source->SetName("Cube");
            const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
            const uint16_t triangle[3] = {0, 1, 2};
            source->SetVertices(positions, 3);
            source->SetIndices(triangle, 3, 0, kPrimitiveTriangles);
            TestSupport::SerializedFileWriter writer(17, bigEndian, typeTrees);
            writer.AddObject(1, *source);
            // The source is gone before the load, so the checks below cannot be met by the mesh
            // that was written.
            DestroySingleObject(source);
            const std::string path = m_Dir + "/sharedassets" + std::to_string(fileNumber++) + ".assets";
            ASSERT_TRUE(writer.WriteToFile(path));

            // Starts after the file is written, so that the count below covers the load alone.
            LogCapture log;
            Mesh* mesh = Load(path, 1);
            ASSERT_NE(nullptr, mesh);
            // The first message is fetched only when there is one, as indexing an empty list would
            // be invalid.
            EXPECT_EQ(0u, log.Size()) << (log.Size() ? log.Messages()[0] : "");
            EXPECT_STREQ("Cube", mesh->GetName());
            ASSERT_EQ(3u, mesh->GetVertexCount());
            EXPECT_EQ(1.0f, mesh->GetVertexBegin()[1].x);
            // A missed byte swap shows here: the 16-bit index 2 read in the wrong order would be
            // 512. The 1.0f above does the same for the 32-bit floats.
            EXPECT_EQ(2, mesh->GetSubMeshBuffer16(0)[2]);
            EXPECT_NE(0u, mesh->GetInternalMeshID()) << "awakened after loading";
        }
}

TEST_F(MeshAssetLoadTest, VersionFiveMeshWithVersionOneSubMeshLoads)
{
    LegacyMesh legacy;
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    // Only the last normal points down z, so the check on normal 3 also catches normals that are
    // all filled from one value.
    const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, -1}};
    legacy.vertices.assign(positions, positions + 4);
    legacy.normals.assign(normals, normals + 4);
    const uint16_t strip[4] = {0, 1, 2, 3};
    // The old layout keeps indices as raw bytes: four 16-bit values make 8 bytes.
    legacy.indexBuffer.assign((const uint8_t*)strip, (const uint8_t*)strip + 8);
    LegacySubMesh sub;
    // The first byte stays 0, so this single sub-mesh starts at the beginning of the index buffer.
    sub.indexCount = 4;
    sub.isTriStrip = 1;
    legacy.subMeshes.push_back(sub);

    TypeTree tree;
    // Tree and bytes are both produced from the same legacy value, so they agree field by field.
    // The tree is then filed under the real Mesh class ID, which makes the loader build a Mesh
    // from the old layout.
    GenerateTypeTreeForValue(legacy, "Base", tree, kNoTransferInstructionFlags);
    dynamic_array<uint8_t> bytes = WriteStreamed<false>(legacy);
    TestSupport::SerializedFileWriter writer(17, false, true);
    const size_t type = writer.AddType(Mesh::GetClassIDStatic(), &tree);
    writer.AddRawObject(1, type, bytes.data(), bytes.size());
    const std::string path = m_Dir + "/level0";
    ASSERT_TRUE(writer.WriteToFile(path));

    LogCapture log;
    Mesh* mesh = Load(path, 1);
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(0u, log.Size()) << (log.Size() ? log.Messages()[0] : "");
    EXPECT_EQ(4u, mesh->GetVertexCount());
    // The legacy uv, uv1 and tangent arrays were left empty, and an empty array must not turn into
    // a channel.
    EXPECT_EQ((1u << kShaderChannelVertex) | (1u << kShaderChannelNormal), mesh->GetAvailableChannels());
    EXPECT_EQ(-1.0f, mesh->GetNormalBegin()[3].z);
    EXPECT_EQ(1.0f, mesh->GetVertexBegin()[3].y);
    EXPECT_EQ(kPrimitiveTriangleStrip, mesh->GetSubMesh(0).topology);
    std::vector<uint32_t> triangles;
    mesh->GetTriangles(triangles);
    // The strip 0, 1, 2, 3 holds two triangles. The second, 1 2 3, comes out as 2 1 3, because
    // every other triangle of a strip is flipped to keep the same winding.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 2, 1, 3}), triangles);
}
} // namespace

namespace
{
// A stored mesh filter as an old file lays it out: the component's game object, then the mesh
// under its former name.
struct OldMeshFilter
{
    PPtr<Object> gameObject;
    PPtr<Mesh> lodMesh;
    static const char* GetTypeString() { return "MeshFilter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(lodMesh, "m_LodMesh");
    }
};

// Lays out one object reference by hand: a 4-byte file ID, then an 8-byte path ID with no padding
// between them, 12 bytes in all. memcpy keeps the host's byte order.
std::vector<uint8_t> ReferenceBytes(int32_t fileID, int64_t pathID)
{
    std::vector<uint8_t> bytes(12);
    memcpy(&bytes[0], &fileID, 4);
    memcpy(&bytes[4], &pathID, 8);
    return bytes;
}

TEST_F(MeshAssetLoadTest, MeshFilterReferencesTheMeshOfItsFile)
{
    for (bool oldName : {false, true})
    {
        SCOPED_TRACE(oldName ? "m_LodMesh" : "m_Mesh");
        Mesh* source = NewMesh();
        const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        source->SetVertices(positions, 3);
        // The type tree is written only for the old name. The bytes are alike in both passes, so
        // the tree is what tells the loader that the second reference is called m_LodMesh.
        TestSupport::SerializedFileWriter writer(17, false, oldName);
        writer.AddObject(1, *source);
        DestroySingleObject(source);
        // A null game object reference comes first, followed by file 0 and path 1, which is the
        // mesh written above into the same file. Together they fill 24 bytes.
        std::vector<uint8_t> filter = ReferenceBytes(0, 0);
        const std::vector<uint8_t> mesh = ReferenceBytes(0, 1);
        filter.insert(filter.end(), mesh.begin(), mesh.end());
        if (oldName)
        {
            OldMeshFilter layout;
            TypeTree tree;
            GenerateTypeTreeForValue(layout, "Base", tree, kNoTransferInstructionFlags);
            const size_t type = writer.AddType(MeshFilter::GetClassIDStatic(), &tree);
            writer.AddRawObject(2, type, filter.data(), filter.size());
        }
        else
            writer.AddRawObjectOfClass(2, MeshFilter::GetClassIDStatic(), filter.data(), filter.size());
        const std::string path = m_Dir + (oldName ? "/level1" : "/level0");
        ASSERT_TRUE(writer.WriteToFile(path));

        const int filterID = GetPersistentManager().GetInstanceIDFromPathAndFileID(path, 2);
        MeshFilter* loaded = dynamic_cast<MeshFilter*>(ReadObjectFromPersistentManager(filterID));
        ASSERT_NE(nullptr, loaded);
        // Compares instance IDs before the reference is turned into a pointer, so a wrong target
        // is told apart from a mesh that fails to load.
        EXPECT_EQ(GetPersistentManager().GetInstanceIDFromPathAndFileID(path, 1), loaded->GetSharedMesh().GetInstanceID());
        // The test has not loaded the mesh itself; converting the reference to a pointer has to
        // bring it in.
        Mesh* shown = loaded->GetSharedMesh();
        ASSERT_NE(nullptr, shown);
        EXPECT_EQ(3u, shown->GetVertexCount());
    }
}
} // namespace

#ifdef OSTRA_DEMO_DATA_TOOL
namespace
{
TEST_F(MeshAssetLoadTest, TheDemoToolsSharedMeshesLoad)
{
    const std::string app = m_Dir + "/demo";
    // The tool writes the demo into the test's own folder, which TearDown removes. A non-zero exit
    // status ends the test here.
    ASSERT_EQ(0, system(("'" + std::string(OSTRA_DEMO_DATA_TOOL) + "' '" + app + "' > /dev/null").c_str()));
    const std::string shared = app + "/resources/Data/sharedassets0.assets";
    LogCapture log;
    Mesh* cube = Load(shared, 2);
    Mesh* packed = Load(shared, 3);
    Mesh* cylinder = Load(shared, 4);
    ASSERT_TRUE(cube && packed && cylinder);
    EXPECT_EQ(0u, log.Size()) << (log.Size() ? log.Messages()[0] : "");
    EXPECT_STREQ("DemoCube", cube->GetName());
    EXPECT_STREQ("DemoCubeCompressed", packed->GetName());
    EXPECT_STREQ("DemoCylinder", cylinder->GetName());

    // The packed cube comes back as the raw one, within its quantisation.
    EXPECT_EQ(2, packed->GetMeshCompression());
    // These are fatal checks because the loops below index 24 vertices and colours in both meshes.
    // A cube with separate corners per face has 6 x 4 = 24 vertices and 6 x 6 = 36 indices.
    for (Mesh* mesh : {cube, packed})
    {
        ASSERT_EQ(24u, mesh->GetVertexCount()) << mesh->GetName();
        ASSERT_EQ(36u, mesh->GetTotalIndexCount()) << mesh->GetName();
        ASSERT_NE(nullptr, mesh->GetColorBegin().ptr) << mesh->GetName();
        ASSERT_NE(nullptr, mesh->GetUvBegin(0).ptr) << mesh->GetName();
        ASSERT_NE(nullptr, mesh->GetNormalBegin().ptr) << mesh->GetName();
    }
    for (uint32_t v = 0; v < 24; ++v)
    {
        // Positions may differ by the packing error, but colours and triangle indices have to
        // match exactly.
        EXPECT_NEAR(0.0f, Magnitude(cube->GetVertexBegin()[v] - packed->GetVertexBegin()[v]), 1e-2f) << v;
        EXPECT_EQ(cube->GetColorBegin()[v], packed->GetColorBegin()[v]) << v;
    }
    std::vector<uint32_t> raw, unpacked;
    cube->GetTriangles(raw);
    packed->GetTriangles(unpacked);
    EXPECT_EQ(raw, unpacked);

    // The cylinder: every vertex on one of two bones, and a blend shape moving the upper ring.
    ASSERT_EQ(32u, cylinder->GetVertexCount());
    EXPECT_EQ(2u, cylinder->GetBindposes().size());
    ASSERT_EQ(32u, cylinder->GetBoneWeights().size());
    // Every bone index has to be below 2, the number of bind poses checked above.
    EXPECT_TRUE(cylinder->VerifyBoneIndices(2));
    const BlendShapeData& shapes = cylinder->GetBlendShapeData();
    ASSERT_EQ(1u, shapes.channels.size());
    EXPECT_STREQ("Bulge", shapes.channels[0].name.c_str());
    ASSERT_EQ(1u, shapes.shapes.size());
    EXPECT_EQ(16u, shapes.shapes[0].vertexCount);
    // The bounds hold the fully applied blend shape: the upper ring reaches radius 0.75.
    EXPECT_NEAR(0.75f, cylinder->GetBounds().GetExtent().x, 1e-3f);
}
} // namespace
#endif
