// A primitive's mesh filter gets its built-in mesh through the table the player installs.
#include <gtest/gtest.h>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshPrimitives.h"
#include "Runtime/Persistence/PersistentManager/PathNamePersistentManager.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Persistence/Resources/BuiltinResourceManager.h"
#include "Support/LiveObjects.h"

namespace MeshPrimitivesTestsSupport
{
class MeshPrimitivesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::StaticInitialize();
        RegisterClass_Mesh();
        RegisterClass_MeshFilter();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        InitPathNamePersistentManager();
        BuiltinResourceManager::StaticInitialize();
    }
    void TearDown() override
    {
        TestSupport::DeleteAllLiveObjects();
        BuiltinResourceManager::StaticDestroy();
        CleanupPersistentManager();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
    }
    MeshFilter& NewFilter()
    {
        return *static_cast<MeshFilter*>(
            Object::Produce(MeshFilter::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    }
};
} // namespace MeshPrimitivesTestsSupport
using namespace MeshPrimitivesTestsSupport;

TEST_F(MeshPrimitivesTest, APrimitivesFilterGetsTheBuiltinMeshOnceTheTableIsFilled)
{
    const PrimitiveFunctions& primitives = *GetMeshPrimitiveFunctions();
    ASSERT_NE(nullptr, primitives.setBuiltinMesh);
    MeshFilter& early = NewFilter();
    primitives.setBuiltinMesh(early, "Cube.fbx");
    EXPECT_EQ(0, early.GetSharedMesh().GetInstanceID()) << "no built-in table before graphics start-up";

    BuiltinResourceManager::InitializeAllResources();
    const int cubeID = GetBuiltinResourceManager().GetResourceInstanceID(Mesh::GetClassIDStatic(), "Cube.fbx");
    ASSERT_NE(0, cubeID);
    // The resource file's cube, as it is once loaded.
    ASSERT_NE(nullptr, Object::Produce(Mesh::GetClassIDStatic(), cubeID, kMemBaseObject, kCreateObjectDefault));
    MeshFilter& filter = NewFilter();
    primitives.setBuiltinMesh(filter, "Cube.fbx");
    EXPECT_EQ(cubeID, filter.GetSharedMesh().GetInstanceID());
}
