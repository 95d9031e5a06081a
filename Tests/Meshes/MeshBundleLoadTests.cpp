// A mesh stored in an asset bundle, taken out through the real bundle loader.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Persistence/AssetBundles/AssetBundle.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleLoadAsset.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleLoadFromStreamAsyncOperation.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleManager.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Persistence/Cache/CachingManager.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/Loading/PreloadManager.h"
#include "Runtime/Persistence/PersistentManager/PathNamePersistentManager.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Support/LiveObjects.h"
#include "Support/LogCapture.h"
#include "Support/TestAssetBundleBuilder.h"

using namespace TestSupport;

namespace
{
// Fixture that brings the object system, persistent manager and file system up and down around
// each test, so no state carries over from one to the next. The bundle files live in a temporary
// folder of the test's own.
class MeshBundleLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters in place and m_Dir then
        // takes the finished name.
        char folder[] = "/tmp/meshbundleXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Dir = folder;
        Object::StaticInitialize();
        InitPathNamePersistentManager();
        FileSystem::Start();
        // The classes are registered between StaticInitialize and InitializeAllClasses, so the
        // class set is complete when it is initialised. A test that needs another asset type has
        // to register it here too.
        RegisterClass_AssetBundle();
        RegisterClass_Mesh();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
    }
    void TearDown() override
    {
        // Live objects are deleted before the persistent manager goes and before
        // Object::StaticDestroy ends the object system they belong to. The folder is removed last,
        // after the file system has shut down.
        ReleasePreloadManager();
        CleanupCachingManager();
        Object::CleanupAllClasses();
        TestSupport::DeleteAllLiveObjects();
        CleanupPersistentManager();
        Object::StaticDestroy();
        FileSystem::Shutdown();
        if (system(("rm -rf '" + m_Dir + "'").c_str()) != 0)
            ADD_FAILURE() << m_Dir;
    }
    // Runs the asynchronous file operation to its end on the calling thread and returns its
    // bundle, null on failure. The result text goes into m_LastMessage so that a failed assertion
    // can print it.
    AssetBundle* LoadFromFile(const std::string& path)
    {
        AssetBundleLoadFromFileAsyncOperation* operation = new AssetBundleLoadFromFileAsyncOperation(path);
        operation->SetFilePath(path);
        operation->ExecuteSynchronously();
        // The message and the bundle pointer are both fetched before Release, because the
        // operation may not be touched after that.
        m_LastMessage = operation->GetResultStr();
        AssetBundle* bundle = operation->GetAssetBundle();
        operation->Release();
        return bundle;
    }
    std::string m_Dir, m_LastMessage;
};

// The streamed bytes of a quad of four coloured vertices, two triangles.
std::vector<uint8_t> QuadMeshBytes()
{
    // Builds the quad through the ordinary setters and streams it with the mesh's own transfer
    // code, so the bytes follow the current layout instead of a stored copy.
    Mesh* mesh = (Mesh*)ProduceObjectOfType<Mesh>(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(mesh);
    mesh->SetName("Quad");
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const ColorRGBA32 colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 9, 9, 255}};
    const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetVertices(positions, 4);
    mesh->SetColors(colours, 4);
    mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles);
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<false> write;
    write.Init(kSerializedFileReferences).InitWrite(sink);
    mesh->VirtualRedirectTransfer(write);
    // The writer has to be completed before bytes is read, or data still held in its cache could
    // be missing from the copy.
    write.GetCachedWriter().CompleteWriting();
    // The source mesh is destroyed here, so the mesh found later can only have come out of the
    // bundle.
    DestroySingleObject(mesh);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

TEST_F(MeshBundleLoadTest, AMeshInABundleLoads)
{
    TestBundleContents contents;
    TestSupport::TestBundleAsset asset;
    asset.containerPath = "assets/quad.mesh";
    asset.pathID = 2;
    asset.classID = Mesh::GetClassIDStatic();
    asset.bytes = QuadMeshBytes();
    contents.assets.push_back(asset);
    // The same contents go through both storage forms. The enum value becomes part of the file
    // name, which keeps the two files apart.
    for (TestBundleCompression compression : {kTestBundleUncompressed, kTestBundleLz4})
    {
        SCOPED_TRACE(compression);
        const std::string path = m_Dir + "/quad" + std::to_string((int)compression);
        ASSERT_TRUE(WriteTestBytes(path, BuildTestAssetBundle(contents, compression, m_Dir)));
        AssetBundle* bundle = LoadFromFile(path);
        ASSERT_NE(nullptr, bundle) << m_LastMessage;
        // Capture starts once the bundle is open, so the zero expected below covers taking the
        // mesh out, not opening the file.
        LogCapture log;
        // The cast gives null both for an asset that was not found and for one of another type,
        // and the assertion below catches either.
        Mesh* mesh = dynamic_cast<Mesh*>(
            LoadNamedObjectFromAssetBundle(*bundle, core::string("assets/quad.mesh"), {nullptr, nullptr, nullptr}));
        ASSERT_NE(nullptr, mesh);
        EXPECT_EQ(0u, log.Size()) << (log.Size() ? log.Messages()[0] : "");
        EXPECT_STREQ("Quad", mesh->GetName());
        ASSERT_EQ(4u, mesh->GetVertexCount());
        EXPECT_EQ(Vector3f(1, 1, 0), mesh->GetVertexBegin()[2]);
        EXPECT_EQ(ColorRGBA32(0, 0, 255, 255), mesh->GetColorBegin()[2]);
        std::vector<uint32_t> triangles;
        mesh->GetTriangles(triangles);
        EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3}), triangles);
        // Unloading inside the loop keeps the first pass's bundle from still being loaded when the
        // second, with the same asset path and path ID, is opened.
        UnloadAssetBundle(*bundle, true);
    }
}
} // namespace
