/*
 * Runs the built-in resource manager against a substitute persistence layer that records which IDs
 * are asked for and which objects are read. Tests that need loadable objects first declare them
 * with StoreInFile, then fill the table with InitializeAllResources, and then look resources up by
 * class and name. Filling the table only obtains instance IDs; an object is read when it is first
 * requested. Failed look-ups are observed through a null result together with the captured log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ResourceTestSupport.h"
#include "Runtime/Persistence/Resources/BuiltinResourceManager.h"

using namespace resourcetest;

namespace BuiltinResourceManagerTestsSupport
{
// Creates the manager anew around each test but leaves its table empty, so a test decides when to
// fill it and can also examine the state before that.
class BuiltinResourceManagerTest : public ResourceTest
{
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        BuiltinResourceManager::StaticInitialize();
    }
    void TearDown() override
    {
        // Reverses the order of SetUp: the manager goes while the base fixture it was built on is
        // still in place.
        BuiltinResourceManager::StaticDestroy();
        ResourceTest::TearDown();
    }
    // The classes stored in the built-in file at these local IDs; set before the table is filled.
    void StoreInFile(std::initializer_list<std::pair<int64_t, int> > objects)
    {
        // An ID left out counts as missing from the file, so its row can be registered but not
        // loaded. A repeated ID takes the last class given.
        for (const auto& object : objects)
            m_Persistence.m_FileClasses[object.first] = object.second;
    }
    BuiltinResourceManager& Builtins() { return GetBuiltinResourceManager(); }
    Object* Get(int classID, const char* name) { return Builtins().GetResource(classID, name); }
    // Works only for local IDs that have already been registered; for others at() throws
    // std::out_of_range.
    int IDOf(int64_t localID) const
    {
        return m_Persistence.m_IDs.at(std::make_pair(std::string(kResourcePath), localID));
    }
};

// The name must not be null, because appending a null char pointer to a std::string is undefined.
// The test for a null name therefore passes an empty string.
std::string NotLoaded(const char* name)
{
    return std::string("The resource ") + name + " could not be loaded from the resource file!";
}
} // namespace
using namespace BuiltinResourceManagerTestsSupport;

// Compares two orders: requests to the persistence layer follow registration, while the finished
// table is sorted. A new built-in resource has to be added to the expected list at its place in
// registration order.
TEST_F(BuiltinResourceManagerTest, RegistersTheFixedTableInOrderAndSortsItByNameThenClass)
{
    EXPECT_FALSE(BuiltinResourceManager::AreResourcesInitialized());
    BuiltinResourceManager::InitializeAllResources();
    EXPECT_TRUE(BuiltinResourceManager::AreResourcesInitialized());
    EXPECT_EQ(std::string("Library/ostra default resources"), Builtins().GetResourcePath());
    EXPECT_TRUE(Builtins().IsTableFilled());

    // The local identifiers of the built-in file, in registration order; nothing is loaded.
    std::vector<int64_t> expected = {17,    68,    69,    10001, 10100, 10101, 10102, 10103, 10202, 10206,
                                     10207, 10208, 10209, 10210, 10211, 10212, 10213, 10200, 10203, 10204,
                                     10205, 10401, 10402, 10411, 10403, 10405, 10406, 11000};
    // Adds 26 consecutive IDs to the 28 above; with the three that follow, the table has 57 rows.
    for (int64_t id = 11001; id <= 11026; ++id)
        expected.push_back(id);
    expected.insert(expected.end(), {11998, 11999, 12001});
    std::vector<int64_t> asked;
    for (const auto& request : m_Persistence.m_Asked)
    {
        EXPECT_EQ(std::string(kResourcePath), request.first);
        asked.push_back(request.second);
    }
    EXPECT_EQ(expected, asked);
    // Registration must not read any object, or start-up would load the whole file.
    EXPECT_TRUE(m_Persistence.m_Reads.empty());

    const std::vector<BuiltinResourceManager::Resource>& table = Builtins().GetResources();
    ASSERT_EQ(expected.size(), table.size());
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end()));
    for (const BuiltinResourceManager::Resource& r : table)
    {
        EXPECT_EQ(IDOf(r.fileID), r.instanceID) << r.name;
        // Looking up each row by its own class and name must lead back to its own ID, so two rows
        // with different IDs cannot share a key.
        EXPECT_EQ(r.instanceID, Builtins().GetResourceInstanceID(r.classID, r.name)) << r.name;
    }

    // Pairs a key with the local ID it should resolve to. Names are matched as stored, so the odd
    // spelling "slidert humb" is found and the regular one is not.
    struct Case
    {
        const char* name;
        int classID;
        int64_t fileID; // 0: not in the table
    };
    const Case cases[] = {
        {"Internal-ErrorShader.shader", 48, 17},
        {"Arial.ttf", 21, 10100},
        {"Arial.ttf", 128, 10102},
        {"Arial.ttf", 28, 10103},
        {"Arial.ttf", 48, 0},
        {"GameSkin/GameSkin.guiskin", 114, 11000},
        {"GameSkin/slidert humb hover.png", 28, 11012},
        {"GameSkin/slider thumb hover.png", 28, 0},
        {"GameSkin/textfield hover.png", 28, 11026},
        {"GUISkin", 115, 12001},
        {"Soft.psd", 27, 0}, // the key needs the exact class
        {"soft.psd", 28, 0}, // and the exact name
        {"", 28, 0},
        {nullptr, 28, 0},
    };
    // For a fileID of 0 the expected instance ID is 0 as well; the condition also keeps IDOf from
    // being called with 0, which would throw.
    for (const Case& c : cases)
        EXPECT_EQ(c.fileID != 0 ? IDOf(c.fileID) : 0, Builtins().GetResourceInstanceID(c.classID, c.name))
            << (c.name ? c.name : "(null)") << " " << c.classID;

    // TearDown calls this again afterwards, so StaticDestroy has to accept a second call.
    BuiltinResourceManager::StaticDestroy();
    EXPECT_FALSE(BuiltinResourceManager::AreResourcesInitialized());
}

TEST_F(BuiltinResourceManagerTest, OneNameServesSeveralClassesAndLoadsLazilyOnce)
{
    // These three rows share the name "Arial.ttf" and differ only in class: 21, 128 and 28.
    StoreInFile({{10100, Material::GetClassIDStatic()},
                 {10102, Font::GetClassIDStatic()},
                 {10103, Texture2D::GetClassIDStatic()}});
    BuiltinResourceManager::InitializeAllResources();
    LogCapture log;
    Font* font = Builtins().GetResource<Font>("Arial.ttf");
    Object* texture = Get(28, "Arial.ttf");
    Object* material = Get(21, "Arial.ttf");
    ASSERT_NE(nullptr, font);
    ASSERT_NE(nullptr, texture);
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(128, font->GetClassID());
    EXPECT_EQ(28, texture->GetClassID());
    EXPECT_EQ(21, material->GetClassID());
    EXPECT_EQ(font, Builtins().GetResource<Font>("Arial.ttf"));
    // Reads appear in the order of the look-ups, font, texture, material, and the second request
    // for the font adds none.
    EXPECT_EQ((std::vector<int>{IDOf(10102), IDOf(10103), IDOf(10100)}), m_Persistence.m_Reads);
    EXPECT_EQ(0u, log.Size());
}

// Covers the ways a look-up can fail once the table is filled: no such key, a stored object of the
// wrong class, a row with nothing stored, and a null name. Each returns null and logs one message.
TEST_F(BuiltinResourceManagerTest, MissingWrongOrUnknownResourcesReportTheError)
{
    StoreInFile({{10001, Texture2D::GetClassIDStatic()},
                 {10202, Shader::GetClassIDStatic()}, // stored under a class other than the table's
                 {11012, Texture2D::GetClassIDStatic()}});
    BuiltinResourceManager::InitializeAllResources();
    struct Case
    {
        int classID;
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {28, "Soft.psd", true},
        {27, "Soft.psd", false},  // base class: not a key of the table
        {43, "Cube.fbx", false},  // the stored object is of another class
        {43, "Quad.fbx", false},  // in the table, not in the file
        {28, "GameSkin/slidert humb hover.png", true},
        {28, "GameSkin/slider thumb hover.png", false},
        {28, "NoSuchThing.png", false},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case keeps one case's message out of the next one's count.
        LogCapture log;
        Object* object = Get(c.classID, c.name);
        EXPECT_EQ(c.found, object != nullptr) << c.name;
        EXPECT_EQ(c.found ? 0u : 1u, log.Count(NotLoaded(c.name))) << c.name;
    }
    LogCapture log;
    EXPECT_EQ(nullptr, Get(28, nullptr));
    // A null name is reported as an empty one.
    EXPECT_EQ(1u, log.Count(NotLoaded("")));
}

// Before filling, a failed look-up is silent, except for "Soft.psd" with class 28, which logs the
// usual error.
TEST_F(BuiltinResourceManagerTest, BeforeTheTableIsFilledOnlyTheHaloTextureComplains)
{
    LogCapture log;
    EXPECT_EQ(nullptr, Get(128, "Arial.ttf"));
    EXPECT_EQ(nullptr, Get(28, nullptr));
    // Must be checked before the next look-up, which writes to the same capture.
    EXPECT_EQ(0u, log.Size());
    EXPECT_EQ(nullptr, Get(28, "Soft.psd"));
    EXPECT_EQ(1u, log.Count(NotLoaded("Soft.psd")));
    // None of these look-ups may register anything as a side effect.
    EXPECT_TRUE(m_Persistence.m_Asked.empty());
}

TEST_F(BuiltinResourceManagerTest, GetAllResourcesFollowsTheTableWithNullForFailures)
{
    StoreInFile({{17, Shader::GetClassIDStatic()}, {12001, MonoScript::GetClassIDStatic()}});
    BuiltinResourceManager::InitializeAllResources();
    LogCapture log;
    // The result has one slot per table row in table order, so index i means the same resource in
    // both vectors.
    std::vector<Object*> all = Builtins().GetAllResources();
    const std::vector<BuiltinResourceManager::Resource>& table = Builtins().GetResources();
    ASSERT_EQ(table.size(), all.size());
    size_t loaded = 0;
    for (size_t i = 0; i < all.size(); ++i)
    {
        // Rows are recognised by file ID, since sorting moves them away from their registration
        // positions.
        const bool stored = table[i].fileID == 17 || table[i].fileID == 12001;
        EXPECT_EQ(stored, all[i] != nullptr) << table[i].name;
        if (all[i] != nullptr)
        {
            EXPECT_EQ(table[i].instanceID, all[i]->GetInstanceID());
            ++loaded;
        }
    }
    EXPECT_EQ(2u, loaded);
    // One message per failed row: with 57 rows and two stored objects, 55 are expected.
    EXPECT_EQ(table.size() - 2, log.Size());
}

TEST_F(BuiltinResourceManagerTest, DestroyAllResourcesDestroysOnlyLoadedObjectsAndEmptiesTheTable)
{
    StoreInFile({{10102, Font::GetClassIDStatic()}, {10001, Texture2D::GetClassIDStatic()},
                 {10202, Mesh::GetClassIDStatic()}});
    BuiltinResourceManager::InitializeAllResources();
    ASSERT_NE(nullptr, Get(128, "Arial.ttf"));
    ASSERT_NE(nullptr, Get(28, "Soft.psd"));
    const int fontID = IDOf(10102);
    const int haloID = IDOf(10001);

    Builtins().DestroyAllResources();
    // Destruction is checked through the IDs, because pointers to destroyed objects could no
    // longer be used.
    EXPECT_EQ(nullptr, Object::IDToPointer(fontID));
    EXPECT_EQ(nullptr, Object::IDToPointer(haloID));
    // The read list must not grow: destroying may not load an object just to delete it.
    EXPECT_EQ((std::vector<int>{fontID, haloID}), m_Persistence.m_Reads); // the mesh was never loaded
    EXPECT_TRUE(Builtins().GetResources().empty());
    // The table stays marked as filled although it is now empty. That is why the look-up below
    // logs an error instead of returning null silently, as it would before filling.
    EXPECT_TRUE(Builtins().IsTableFilled());
    EXPECT_EQ(std::string(kResourcePath), Builtins().GetResourcePath());

    LogCapture log;
    EXPECT_EQ(nullptr, Get(43, "Cube.fbx"));
    EXPECT_EQ(1u, log.Count(NotLoaded("Cube.fbx")));
}

TEST_F(BuiltinResourceManagerTest, LaterRegistrationsAppendToTheFilledTable)
{
    BuiltinResourceManager::InitializeAllResources();
    const size_t before = Builtins().GetResources().size();
    // The "~" has ASCII code 126, above all letters and digits, so a row appended at the end still
    // sorts after names that begin with those. The look-up by name below must find it there.
    const int id = Builtins().RegisterShader(20001, "~Late.shader");
    EXPECT_EQ(IDOf(20001), id);
    ASSERT_EQ(before + 1, Builtins().GetResources().size());
    const BuiltinResourceManager::Resource& last = Builtins().GetResources().back();
    EXPECT_EQ(48, last.classID);
    EXPECT_EQ(20001, last.fileID);
    EXPECT_STREQ("~Late.shader", last.name);
    EXPECT_EQ(id, Builtins().GetResourceInstanceID(48, "~Late.shader"));
}

// The error pointer is an output on both paths: it receives a message on failure and null on
// success.
TEST_F(BuiltinResourceManagerTest, ScriptingLookupRejectsAnEmptyPath)
{
    StoreInFile({{12001, MonoScript::GetClassIDStatic()}});
    BuiltinResourceManager::InitializeAllResources();
    const char* error = "unset";
    EXPECT_EQ(nullptr, GetScriptingBuiltinResourceFromManager(115, "", &error));
    EXPECT_STREQ("Invalid path", error);
    // Set back so that the second check cannot pass on the message left by the first call.
    error = "unset";
    EXPECT_EQ(nullptr, GetScriptingBuiltinResourceFromManager(115, nullptr, &error));
    EXPECT_STREQ("Invalid path", error);
    Object* skin = GetScriptingBuiltinResourceFromManager(115, "GUISkin", &error);
    ASSERT_NE(nullptr, skin);
    EXPECT_EQ(nullptr, error);
    EXPECT_EQ(IDOf(12001), skin->GetInstanceID());
}
