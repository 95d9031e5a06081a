// A mesh renderer stored in a file next to its additional-streams mesh, loaded through the persistent
// manager as a level loads it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "MeshRendererTestSupport.h"
#include "Runtime/Persistence/PersistentManager/PathNamePersistentManager.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Support/LogCapture.h"
#include "Support/SerializedFileWriter.h"

namespace MeshRendererLoadTests
{
class MeshRendererLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/meshrendererloadXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Dir = folder;
        MeshRendererTestSupport::RegisterMeshRendererClasses();
        InitPathNamePersistentManager();
    }
    void TearDown() override
    {
        TestSupport::DeleteAllLiveObjects();
        CleanupPersistentManager();
        MeshRendererTestSupport::CleanupMeshRendererClasses();
        if (system(("rm -rf '" + m_Dir + "'").c_str()) != 0)
            ADD_FAILURE() << m_Dir;
    }
    std::string m_Dir;
};

TEST_F(MeshRendererLoadTest, ALoadedRendererFindsTheAdditionalStreamsOfItsFile)
{
    int fileNumber = 0;
    for (bool typeTrees : {false, true})
    {
        SCOPED_TRACE(typeTrees ? "with type trees" : "without type trees");
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
        const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh->SetVertices(positions, 3);
        MeshRenderer* renderer =
            static_cast<MeshRenderer*>(Object::Produce(kClassID_MeshRenderer, 0, kMemBaseObject, kCreateObjectDefault));
        renderer->Reset();
        renderer->SetMaterialCount(2);
        TestSupport::SerializedFileWriter writer(17, false, typeTrees);
        writer.AddObject(1, *mesh);
        const size_t written = writer.AddObject(2, *renderer);
        DestroySingleObject(renderer);
        DestroySingleObject(mesh);
        // The stored form ends with the additional-streams reference: point it at the mesh of the file.
        std::vector<uint8_t>& bytes = writer.GetObject(written).bytes;
        ASSERT_GE(bytes.size(), 12u);
        const int32_t fileID = 0;
        const int64_t pathID = 1;
        memcpy(&bytes[bytes.size() - 12], &fileID, 4);
        memcpy(&bytes[bytes.size() - 8], &pathID, 8);
        const std::string path = m_Dir + "/level" + std::to_string(fileNumber++);
        ASSERT_TRUE(writer.WriteToFile(path));

        LogCapture log;
        const int rendererID = GetPersistentManager().GetInstanceIDFromPathAndFileID(path, 2);
        MeshRenderer* loaded = dynamic_cast<MeshRenderer*>(ReadObjectFromPersistentManager(rendererID));
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(0u, log.Size()) << (log.Size() ? log.Messages()[0] : "");
        EXPECT_EQ(2, loaded->GetMaterialCount());
        Mesh* streams = loaded->GetCachedAdditionalVertexStreams();
        ASSERT_NE(nullptr, streams);
        EXPECT_EQ(GetPersistentManager().GetInstanceIDFromPathAndFileID(path, 1), streams->GetInstanceID());
        EXPECT_EQ(3u, streams->GetVertexCount());
        EXPECT_EQ(nullptr, loaded->GetCachedMesh()) << "the main mesh comes from a filter";
    }
}
} // namespace MeshRendererLoadTests

#ifdef OSTRA_DEMO_DATA_TOOL
namespace MeshRendererLoadTests
{
TEST_F(MeshRendererLoadTest, TheDemoLevelsCubeHasAMeshRenderer)
{
    const std::string app = m_Dir + "/demo";
    ASSERT_EQ(0, system(("'" + std::string(OSTRA_DEMO_DATA_TOOL) + "' '" + app + "' > /dev/null").c_str()));
    const std::string level = app + "/resources/Data/level0";
    // Objects of classes this suite does not register stay unloaded.
    LogCapture log;
    std::vector<MeshRenderer*> renderers;
    for (int64_t pathID = 1; pathID < 4096; ++pathID)
        if (Object* object = ReadObjectFromPersistentManager(GetPersistentManager().GetInstanceIDFromPathAndFileID(level, pathID)))
            if (MeshRenderer* renderer = dynamic_cast<MeshRenderer*>(object))
                renderers.push_back(renderer);
    // The moving cube on "Demo Root", the rendered scene's cube, half-transparent quad and lit sphere
    // and the ground under them (with the crate that falls onto it): all with a material, all on the layer the full-screen camera sees.
    // The mirror sphere and the red wall it reflects stay on the default layer, out of that view.
    // The text mesh's renderer is stored without a material: its font's goes into the empty slot.
    // The projector's receiving quad and the legacy animation's swinging quad are in that view too;
    // the two procedural outputs are on that layer far off, seen only by their own camera.
    std::vector<std::string> owners;
    for (MeshRenderer* renderer : renderers)
    {
        GameObject* go = renderer->GetGameObjectPtr();
        ASSERT_NE(nullptr, go);
        owners.push_back(go->GetName());
        EXPECT_EQ(1, renderer->GetMaterialCount()) << go->GetName();
        EXPECT_EQ(go->GetName() == std::string("Demo TextMesh"), 0 == renderer->GetMaterial(0).GetInstanceID()) << go->GetName();
        const bool reflectionScene = go->GetName() == std::string("Demo Mirror") || go->GetName() == std::string("Demo Red Wall");
        EXPECT_EQ(reflectionScene ? 0 : 8, (int)go->GetLayer()) << go->GetName();
    }
    EXPECT_EQ((std::vector<std::string>{"Demo Root", "Demo Cube", "Demo Veil", "DemoSphere", "Demo Mirror", "Demo Red Wall", "Demo Agent Body",
                                        "Demo Ground", "Demo Crate", "Demo TextMesh", "Demo Projector Quad", "Demo Swing", "Demo Flag",
                                        "Demo Procedural", "Demo Placeholder", "Demo Tree", "Demo Gem", "Demo Ball", "Demo Lamp",
                                        "Demo Weight"}),
              owners);
}

TEST_F(MeshRendererLoadTest, TheDemoLevelsCylinderIsSkinnedFromTheArmAndTheHand)
{
    const std::string app = m_Dir + "/demo";
    ASSERT_EQ(0, system(("'" + std::string(OSTRA_DEMO_DATA_TOOL) + "' '" + app + "' > /dev/null").c_str()));
    const std::string level = app + "/resources/Data/level0";
    // The level names its shared assets file by name, found in the data folder.
    char previous[4096];
    ASSERT_NE(nullptr, getcwd(previous, sizeof(previous)));
    ASSERT_EQ(0, chdir((app + "/resources/Data").c_str()));
    struct Restore
    {
        const char* folder;
        ~Restore()
        {
            if (chdir(folder) != 0)
                ADD_FAILURE() << folder;
        }
    } restore{previous};
    LogCapture log;
    std::vector<SkinnedMeshRenderer*> renderers;
    for (int64_t pathID = 1; pathID < 4096; ++pathID)
        if (Object* object = ReadObjectFromPersistentManager(GetPersistentManager().GetInstanceIDFromPathAndFileID(level, pathID)))
            if (SkinnedMeshRenderer* renderer = dynamic_cast<SkinnedMeshRenderer*>(object))
                renderers.push_back(renderer);
    // The arm's, and the cloth's renderer (its grid hangs as a cloth, no bones).
    std::vector<std::string> owners;
    for (SkinnedMeshRenderer* r : renderers)
        owners.push_back(r->GetGameObjectPtr() != nullptr ? r->GetGameObjectPtr()->GetName() : "");
    ASSERT_EQ((std::vector<std::string>{"Right Arm", "Demo Cloth"}), owners);
    SkinnedMeshRenderer& renderer = *renderers[0];
    ASSERT_NE(nullptr, renderer.GetGameObjectPtr());
    EXPECT_STREQ("Right Arm", renderer.GetGameObjectPtr()->GetName());
    // Drawn by the full-screen camera with a material of its own.
    EXPECT_EQ(1, renderer.GetMaterialCount());
    EXPECT_NE(0, renderer.GetMaterial(0).GetInstanceID());
    EXPECT_EQ(8, (int)renderer.GetGameObjectPtr()->GetLayer());
    Mesh* mesh = renderer.GetMesh();
    ASSERT_NE(nullptr, mesh);
    EXPECT_STREQ("DemoCylinder", mesh->GetName());
    renderer.UpdateCachedMesh();
    ASSERT_EQ(2u, renderer.GetBones().size());
    Transform* hand = renderer.GetBones()[0];
    ASSERT_NE(nullptr, hand);
    EXPECT_STREQ("Right Hand", hand->GetGameObjectPtr()->GetName());

    Transform* arm = renderer.GetBones()[1];
    ASSERT_NE(nullptr, arm);
    EXPECT_STREQ("Right Arm", arm->GetGameObjectPtr()->GetName());
    EXPECT_EQ(2, renderer.GetBindposeCount());
    EXPECT_EQ(1, renderer.GetBlendShapeWeights().empty() ? 1 : 0) << "no stored weights: the bulge is off";
    EXPECT_EQ(0u, log.Count("Bone influences do not match bones."));
}
} // namespace MeshRendererLoadTests
#endif
