// The resource managers over the real persistent manager and files written by the test writer.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "ResourceTestSupport.h"
#include "Runtime/ObjectModel/Objects/InstanceIDMap.h"
#include "Runtime/Persistence/PersistentManager/PathNamePersistentManager.h"
#include "Runtime/Persistence/Resources/BuiltinResourceManager.h"
#include "Tests/Support/SerializedFileWriter.h"
#include "Tests/Support/LiveObjects.h"

using namespace resourcetest;

namespace ResourcesOnDiskTestsSupport
{
class ResourcesOnDiskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char folder[] = "/tmp/resourcesXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Dir = folder;
        RegisterResourceTestClasses();
        InitPathNamePersistentManager();
        BuiltinResourceManager::StaticInitialize();
    }
    void TearDown() override
    {
        // Live objects are deleted while the persistent manager and the class tables still exist;
        // both are taken down afterwards.
        BuiltinResourceManager::StaticDestroy();
        TestSupport::DeleteAllLiveObjects();
        CleanupPersistentManager();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        const std::string command = "rm -rf '" + m_Dir + "'";
        if (system(command.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << m_Dir;
    }

    // Objects of the stand-in classes have no fields: an empty payload each.
    void AddEmpty(TestSupport::SerializedFileWriter& writer, int64_t localID, int classID)
    {
        writer.AddRawObjectOfClass(localID, classID, nullptr, 0);
    }
    // Turns a location in a file into the instance ID the persistent manager uses for it. Asking
    // does not load the object: the first test takes the ID of its local object 22 and later still
    // finds it absent from memory.
    int IDIn(const std::string& path, int64_t localID)
    {
        return GetPersistentManager().GetInstanceIDFromPathAndFileID(path, localID);
    }

    std::string m_Dir;
};
} // namespace
using namespace ResourcesOnDiskTestsSupport;

TEST_F(ResourcesOnDiskTest, ManagerReadFromAManagersFileResolvesPathsAndLoadsScriptsFirst)
{
    // In one file: the manager (local ID 13), a script (20), the resource (21) and what it needs (22).
    Bytes manager;
    manager.big = false;
    manager.U32(1);
    manager.Str("prefabs/hero");
    // File index 0 means the file that holds the manager itself, so all references here stay
    // within one file.
    manager.Ref(0, 21);
    manager.U32(1);
    manager.Ref(0, 21);
    manager.U32(2);
    // The plain asset 22 is listed before the script 20, so loading in list order would differ
    // from loading scripts first.
    manager.Ref(0, 22);
    manager.Ref(0, 20);
    TestSupport::SerializedFileWriter writer(17, false, false);
    writer.AddRawObjectOfClass(13, ResourceManager::GetClassIDStatic(), manager.data.data(), manager.data.size());
    AddEmpty(writer, 20, MonoScript::GetClassIDStatic());
    AddEmpty(writer, 21, TextAsset::GetClassIDStatic());
    AddEmpty(writer, 22, TextAsset::GetClassIDStatic());
    const std::string path = m_Dir + "/globalgamemanagers";
    ASSERT_TRUE(writer.WriteToFile(path));

    // Resolving the ID loads the manager from the file, which also translates its references to
    // instance IDs.
    Object* object = ResolveInstanceIDToObject(IDIn(path, 13));
    ASSERT_NE(nullptr, object);
    ASSERT_EQ(ResourceManager::GetClassIDStatic(), object->GetClassID());
    ResourceManager& resources = *static_cast<ResourceManager*>(object);

    const int hero = IDIn(path, 21), needed = IDIn(path, 22), script = IDIn(path, 20);
    ResourceManager::range found = resources.GetPathRange("Prefabs/Hero");
    ASSERT_NE(found.first, found.second);
    EXPECT_EQ(hero, found.first->second.GetInstanceID());
    dynamic_array<int> closure;
    resources.FindDependencies(hero, closure);
    // The closure keeps the list order, script last. Putting scripts first is the work of
    // PreloadDependencies, not of FindDependencies.
    EXPECT_EQ((std::vector<int>{hero, needed, script}), std::vector<int>(closure.begin(), closure.end()));

    // The scripts' pass tells the classes apart from the file alone.
    std::set<int> visited;
    resources.PreloadDependencies(hero, visited, true);
    EXPECT_NE(nullptr, Object::IDToPointer(script));
    EXPECT_EQ(nullptr, Object::IDToPointer(needed));
    // Starts with no visited set, so the earlier scripts-only pass does not keep it from loading
    // the rest.
    resources.PreloadDependencies(hero);
    ASSERT_NE(nullptr, Object::IDToPointer(needed));
    EXPECT_EQ(TextAsset::GetClassIDStatic(), Object::IDToPointer(needed)->GetClassID());
}

TEST_F(ResourcesOnDiskTest, BuiltinObjectsLoadFromTheRemappedBuiltinFile)
{
    const std::string folder = m_Dir + "/resources/Data/Resources";
    ASSERT_EQ(0, system(("mkdir -p '" + folder + "'").c_str()));
    TestSupport::SerializedFileWriter writer(17, false, false);
    AddEmpty(writer, 10102, Font::GetClassIDStatic());
    AddEmpty(writer, 10103, Texture2D::GetClassIDStatic());
    ASSERT_TRUE(writer.WriteToFile(folder + "/ostra default resources"));
    // Must come before the built-in resources are used: kResourcePath then leads to the file just
    // written below m_Dir.
    AddPathRemapsForBuiltinResources(m_Dir);

    BuiltinResourceManager::InitializeAllResources();
    std::set<int> ids;
    for (const BuiltinResourceManager::Resource& r : GetBuiltinResourceManager().GetResources())
    {
        EXPECT_EQ(0, r.instanceID % 2) << r.name;
        EXPECT_GT(r.instanceID, 0) << r.name;
        ids.insert(r.instanceID);
    }
    // The set drops repeats, so equal sizes mean that no two built-in resources share an instance
    // ID.
    EXPECT_EQ(GetBuiltinResourceManager().GetResources().size(), ids.size());

    Object* font = GetBuiltinResourceManager().GetResource(Font::GetClassIDStatic(), "Arial.ttf");
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(IDIn(kResourcePath, 10102), font->GetInstanceID());
    // The same name with another class finds a different object: the lookup key is class and name
    // together. The file's only Texture2D is local ID 10103.
    EXPECT_NE(nullptr, GetBuiltinResourceManager().GetResource(Texture2D::GetClassIDStatic(), "Arial.ttf"));
    LogCapture log;
    // The written file holds no mesh, so the lookup gives null and logs one message. The capture
    // begins just before it, which keeps earlier messages out of the count.
    EXPECT_EQ(nullptr, GetBuiltinResourceManager().GetResource(Mesh::GetClassIDStatic(), "Cube.fbx"));
    EXPECT_EQ(1u, log.Count("The resource Cube.fbx could not be loaded from the resource file!"));
}
