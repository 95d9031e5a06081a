// Objects that use a mesh hear of its changes through the engine's messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MeshesTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Support/TestObjectClass.h"

using namespace MeshesTest;

namespace
{
// A mesh user that writes down each message it hears. With unlinkOnMessage set, it takes itself
// off the mesh's user list from inside the handler.
class MeshUserProbe : public Object
{
public:
    // In the mesh renderer's slot, the class that uses meshes most.
    OSTRA_TEST_OBJECT_CLASS(MeshUserProbe, Object, 23, "MeshRenderer")
    MeshUserProbe(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label, mode) {}

    static void OnMessage(Object* receiver, int messageID, MessageData& data)
    {
        MeshUserProbe* probe = static_cast<MeshUserProbe*>(receiver);
        probe->heard.push_back(GameObject::GetMessageHandler().MessageIDToName(messageID));
        probe->argument = static_cast<Mesh*>(data.GetPointer());
        // Done after the message is recorded, so a probe that unlinks still shows the message that
        // made it leave.
        if (probe->unlinkOnMessage && probe->mesh)
            probe->mesh->RemoveObjectUser(probe->node);
    }

    // The mesh links this node itself, not a copy, so the probe has to stay alive while it is
    // linked.
    MeshUserNode node;
    Mesh* mesh = nullptr;
    Mesh* argument = nullptr;
    bool unlinkOnMessage = false;
    std::vector<std::string> heard;
};

class MeshUserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::StaticInitialize();
        Mesh::RegisterClass();
        MeshUserProbe::RegisterClass();
        Object::InitializeAllClasses();
        MessageIdentifier::StaticInitialize();
        GameObject::InitializeMessageIdentifiers();
        for (const MessageIdentifier* m : {&kDidModifyMesh, &kDidModifyBounds})
            GameObject::RegisterMessageHandler(MeshUserProbe::GetClassIDStatic(), *m, &MeshUserProbe::OnMessage, 0);
        // Registered apart from the loop because it passes the mesh class ID where the other two
        // pass 0.
        GameObject::RegisterMessageHandler(MeshUserProbe::GetClassIDStatic(), kDidDeleteMesh, &MeshUserProbe::OnMessage,
                                           kClassID_Mesh);
        GameObject::InitializeMessageHandlers();
    }
    void TearDown() override
    {
        // Destroys in the order of pushing, before the classes and the object system are shut
        // down.
        for (Object* o : m_Objects)
            DestroySingleObject(o);
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        MessageIdentifier::StaticDestroy();
    }
    // Makes a probe, links it to the mesh and leaves its destruction to TearDown. The reference
    // stays good as m_Objects grows, since the vector holds pointers.
    MeshUserProbe& Probe(Mesh& mesh)
    {
        MeshUserProbe* probe = (MeshUserProbe*)ProduceObjectOfType<MeshUserProbe>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(probe);
        m_Objects.push_back(probe);
        probe->node.user = probe;
        probe->mesh = &mesh;
        mesh.AddObjectUser(probe->node);
        return *probe;
    }
    std::vector<Object*> m_Objects;
};

TEST_F(MeshUserTest, UsersHearChangesBoundsAndDeletion)
{
    Mesh* mesh = NewMesh();
    MeshUserProbe& first = Probe(*mesh);
    MeshUserProbe& second = Probe(*mesh);
    second.unlinkOnMessage = true; // leaves the list while it is being walked

    const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->SetVertices(positions, 3); // positions, then new bounds for the new count
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMesh", "OnDidModifyMeshBounds"}), first.heard);
    // SetVertices sends two messages in turn. The second probe unlinked itself on the first of
    // them, so the bounds message no longer reached it, while the first probe heard both despite
    // the removal during the walk.
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMesh"}), second.heard);
    EXPECT_EQ(mesh, first.argument);
    EXPECT_FALSE(second.node.linked);

    first.heard.clear();
    // Normals have no part in the bounds, so only the general change message is expected.
    mesh->SetNormals(nullptr, 0);
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMesh"}), first.heard);

    first.heard.clear();
    mesh->MainThreadCleanup();
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMeshDelete"}), first.heard);
    // The first probe never unlinks itself, so it is the cleanup that took it off the list.
    EXPECT_FALSE(first.node.linked);
    EXPECT_EQ(nullptr, first.node.next);
    // Added last, so that TearDown destroys the mesh after both probes.
    m_Objects.push_back(mesh);
}
} // namespace
