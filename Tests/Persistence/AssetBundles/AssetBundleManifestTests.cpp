// The bundle manifest: its stored layout (written and read through serialized files) and its
// name, hash and dependency queries.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "Runtime/ObjectModel/Objects/InstanceIDMap.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleManifest.h"
#include "Runtime/Persistence/PersistentManager/PathNamePersistentManager.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Support/LogCapture.h"
#include "Tests/Support/SerializedFileWriter.h"
#include "Tests/Support/LiveObjects.h"

namespace AssetBundleManifestTestsSupport
{
typedef AssetBundleManifest::NameList NameList;

class AssetBundleManifestTest : public ::testing::Test
{
protected:
    // The class has to be registered between StaticInitialize and InitializeAllClasses, and the
    // manifest can be produced once its class is set up.
    void SetUp() override
    {
        Object::StaticInitialize();
        RegisterClass_AssetBundleManifest();
        Object::InitializeAllClasses();
        m_Manifest = static_cast<AssetBundleManifest*>(
            Object::Produce(AssetBundleManifest::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    }
    // Runs SetUp backwards: live objects go first, including the ones a test loaded from a file,
    // while their classes still exist.
    void TearDown() override
    {
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
    }

    // Fills the manifest's maps directly. A null name leaves the index unnamed, and a bundle with
    // neither dependencies nor a hash seed gets a name but no info entry. AddBundle(0, "bases")
    // therefore adds to AssetBundleNames and leaves AssetBundleInfos as it was.
    void AddBundle(int32_t index, const char* name, std::vector<int32_t> dependencies = {}, uint8_t hashSeed = 0)
    {
        if (name != nullptr)
            m_Manifest->GetAssetBundleNames().insert(std::make_pair(index, ConstantString(name, kMemString)));
        AssetBundleManifest::AssetBundleInfo info;
        // The hash is a run of 16 rising bytes, so a swapped or dropped byte shows up in a
        // comparison: seed 0x10 gives 10 11 12 up to 1f.
        for (int i = 0; i < 16; ++i)
            info.AssetBundleHash.hash.hashData.bytes[i] = (uint8_t)(hashSeed + i);
        for (int32_t d : dependencies)
            info.AssetBundleDependencies.push_back(d);
        if (hashSeed != 0 || !dependencies.empty())
            m_Manifest->GetAssetBundleInfos().insert(std::make_pair(index, info));
    }

    // Produced in SetUp and released by DeleteAllLiveObjects, so tests must not delete it
    // themselves.
    AssetBundleManifest* m_Manifest;
};

// Integers are little-endian, and a string is a 4-byte length, its characters and zeros up to the
// next multiple of 4: "bases" takes 4 + 5 + 3 bytes. The same array is the expected output of the
// write test and the input of the read test, so a layout change has to keep both directions in
// step.
const uint8_t kGolden[] = {
    0x01, 0x00, 0x00, 0x00, 'm',  0x00, 0x00, 0x00, // m_Name
    0x02, 0x00, 0x00, 0x00,                         // AssetBundleNames
    0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 'b',  'a',  's',  'e',  's',  0x00, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 'h',  'u',  'd',  0x00,
    0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, // AssetBundlesWithVariant {1}
    0x01, 0x00, 0x00, 0x00,                         // AssetBundleInfos
    0x01, 0x00, 0x00, 0x00,                         // index 1
    0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // dependencies {0}
};
} // namespace
using namespace AssetBundleManifestTestsSupport;

TEST_F(AssetBundleManifestTest, TypeTreeNamesTheHashBytesAndTheSets)
{
    TypeTree tree;
    GenerateTypeTree(*m_Manifest, tree);
    TestSupport::EditableTypeNode root = TestSupport::ToEditable(tree);
    EXPECT_EQ("AssetBundleManifest", root.type);
    // The count is asserted first because the next check indexes into the children.
    ASSERT_EQ(4u, root.children.size());
    EXPECT_EQ("m_Name", root.children[0].name);
    EXPECT_EQ("map", root.Find("AssetBundleNames")->type);
    EXPECT_EQ("string", root.Find("AssetBundleNames/Array/data/second")->type);
    EXPECT_EQ("set", root.Find("AssetBundlesWithVariant")->type);
    EXPECT_EQ("int", root.Find("AssetBundlesWithVariant/Array/data")->type);
    // The path steps through the map's Array node to its data pair and then to the info held as
    // second.
    const TestSupport::EditableTypeNode* hash = root.Find("AssetBundleInfos/Array/data/second/AssetBundleHash");
    ASSERT_NE(nullptr, hash);
    EXPECT_EQ("Hash128", hash->type);
    ASSERT_EQ(16u, hash->children.size());
    // Each hash byte is a separate named node instead of an array element, which is why the golden
    // bytes hold the 16 values with no count in front.
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ("bytes[" + std::to_string(i) + "]", hash->children[i].name);
        EXPECT_EQ("UInt8", hash->children[i].type);
    }
    EXPECT_EQ("set", root.Find("AssetBundleInfos/Array/data/second/AssetBundleDependencies")->type);
}

// Builds through the API the content that kGolden spells out. "bases" has no seed and no
// dependencies, so the stored info count is 1 although there are two names.
TEST_F(AssetBundleManifestTest, WritesTheGoldenLayout)
{
    m_Manifest->SetName("m");
    AddBundle(0, "bases");
    AddBundle(1, "hud", {0}, 0xA0);
    m_Manifest->GetAssetBundlesWithVariant().push_back(1);
    // The second argument selects big-endian output and the third the writing of type trees; both
    // are off here to match kGolden.
    TestSupport::SerializedFileWriter writer(17, false, false);
    const size_t index = writer.AddObject(1, *m_Manifest);
    EXPECT_EQ(std::vector<uint8_t>(kGolden, kGolden + sizeof(kGolden)), writer.GetObject(index).bytes);
}

TEST_F(AssetBundleManifestTest, ReadsTheGoldenLayoutFromAFile)
{
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/manifestXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string path = std::string(folder) + "/manifest";
    InitPathNamePersistentManager();
    {
        TypeTree tree;
        GenerateTypeTree(*m_Manifest, tree);
        // The same bytes are read once by the class's built-in layout and once guided by the
        // stored type tree, and both must give the same manifest.
        for (bool typeTrees : {false, true})
        {
            TestSupport::SerializedFileWriter writer(17, false, typeTrees);
            const size_t type = writer.AddType(AssetBundleManifest::GetClassIDStatic(), typeTrees ? &tree : nullptr);
            writer.AddRawObject(1, type, kGolden, sizeof(kGolden));
            // Each pass uses its own file name, so the second cannot be answered with the object
            // that the first one loaded.
            const std::string file = path + (typeTrees ? "-tree" : "");
            ASSERT_TRUE(writer.WriteToFile(file));
            Object* object =
                ResolveInstanceIDToObject(GetPersistentManager().GetInstanceIDFromPathAndFileID(file, 1));
            ASSERT_NE(nullptr, object);
            ASSERT_EQ(AssetBundleManifest::GetClassIDStatic(), object->GetClassID());
            AssetBundleManifest& read = *static_cast<AssetBundleManifest*>(object);
            EXPECT_STREQ("m", read.GetName());
            // One list serves all the queries below without being cleared, which works because
            // each query replaces its content.
            NameList names;
            read.GetAllAssetBundles(names);
            EXPECT_EQ((NameList{"bases", "hud"}), names);
            read.GetAllAssetBundlesWithVariant(names);
            EXPECT_EQ((NameList{"hud"}), names);
            EXPECT_EQ("a0a1a2a3a4a5a6a7a8a9aaabacadaeaf", Hash128ToString(read.GetAssetBundleHash("hud")));
            // The stored dependency of "hud" is index 0, and the query turns it into the name
            // "bases".
            read.CollectDirectDependencies("hud", names);
            EXPECT_EQ((NameList{"bases"}), names);
        }
    }
    CleanupPersistentManager();
    EXPECT_EQ(0, system(("rm -rf '" + std::string(folder) + "'").c_str()));
}

// The query has A to Z lowered and backslashes turned into slashes, while stored names are
// compared as they are. "UI\HUD" becomes "ui/hud" and finds index 0, but "Upper" becomes "upper"
// and can't match the stored "Upper". A name with capitals is therefore unreachable by lookup, and
// spaces are not trimmed.
TEST_F(AssetBundleManifestTest, NameLookupNormalisesOnlyTheQuery)
{
    AddBundle(0, "ui/hud");
    AddBundle(1, "Upper");
    AddBundle(2, "caf\xc3\xa9");
    struct Case
    {
        const char* query;
        int32_t index;
    };
    const Case cases[] = {
        {"ui/hud", 0},    {"UI\\HUD", 0},        {"Ui/Hud", 0}, {"ui/hud ", -1},
        {"Upper", -1},    {"upper", -1},         {"CAF\xc3\xa9", 2},
        {"caf\xc3\x89", -1}, // letters outside A to Z are compared unchanged
        {"", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.index, m_Manifest->GetAssetBundleIndex(c.query)) << c.query;
}

// Order follows unsigned byte values: B is 0x42, a is 0x61, z is 0x7a and the accented name starts
// with 0xc3. A comparison of signed chars would put that last name first.
TEST_F(AssetBundleManifestTest, ListsAreSortedByteWiseNotByIndex)
{
    AddBundle(0, "zeta");
    AddBundle(1, "Beta");
    AddBundle(2, "alpha");
    AddBundle(3, "\xc3\xa9t\xc3\xa9");
    m_Manifest->GetAssetBundlesWithVariant().push_back(2);
    m_Manifest->GetAssetBundlesWithVariant().push_back(0);
    m_Manifest->GetAssetBundlesWithVariant().push_back(9); // no name: an empty one
    // The old entry must disappear, which shows that the query replaces the list instead of
    // appending to it.
    NameList names{"stale"};
    m_Manifest->GetAllAssetBundles(names);
    EXPECT_EQ((NameList{"Beta", "alpha", "zeta", "\xc3\xa9t\xc3\xa9"}), names);
    m_Manifest->GetAllAssetBundlesWithVariant(names);
    EXPECT_EQ((NameList{"", "alpha", "zeta"}), names);
}

// Separates two reasons for a zero hash: a named bundle without info gives it silently, an unknown
// name gives it with a warning.
TEST_F(AssetBundleManifestTest, HashOfAnUnknownBundleWarnsWithTheCallersName)
{
    AddBundle(0, "known", {}, 0x10);
    AddBundle(1, "noinfo");
    LogCapture log;
    EXPECT_EQ("101112131415161718191a1b1c1d1e1f", Hash128ToString(m_Manifest->GetAssetBundleHash("KNOWN")));
    EXPECT_EQ("00000000000000000000000000000000", Hash128ToString(m_Manifest->GetAssetBundleHash("noinfo")));
    // Checked before the unknown name is asked for, so it proves that the first two queries logged
    // nothing.
    EXPECT_EQ(0u, log.Size());
    EXPECT_EQ("00000000000000000000000000000000", Hash128ToString(m_Manifest->GetAssetBundleHash("Missing\\One")));
    // The message quotes the name as the caller wrote it, capital letters and backslash included,
    // not the normalised form used for the search.
    EXPECT_EQ(1u, log.Count("AssetBundle with name \"Missing\\One\" doesn't exist in the AssetBundleManifest."));
}

TEST_F(AssetBundleManifestTest, DependencyClosureEndsCyclesAndLeavesTheBundleOut)
{
    // a -> b -> c -> a, and c -> d; e lists a missing index.
    AddBundle(0, "a", {1});
    // Starting from "a", the walk reaches b, then c, then a again and d. The repeat of a must not
    // restart the walk, and a is left out of its own result, giving b, c and d.
    AddBundle(1, "b", {2});
    AddBundle(2, "c", {0, 3});
    AddBundle(3, "d");
    AddBundle(4, "e", {7, 3});
    struct Case
    {
        const char* name;
        NameList direct;
        NameList all;
    };
    // An index without a name, such as 7 under "e", is reported as an empty string and not
    // dropped. An unknown bundle yields empty lists, with the stale entry gone.
    const Case cases[] = {
        {"a", {"b"}, {"b", "c", "d"}},
        {"b", {"c"}, {"a", "c", "d"}},
        {"c", {"a", "d"}, {"a", "b", "d"}},
        {"d", {}, {}},
        {"e", {"", "d"}, {"", "d"}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases)
    {
        NameList direct{"stale"}, all{"stale"};
        m_Manifest->CollectDirectDependencies(c.name, direct);
        m_Manifest->CollectAllDependencies(c.name, all);
        EXPECT_EQ(c.direct, direct) << c.name;
        EXPECT_EQ(c.all, all) << c.name;
    }
}

// Every bundle depends on the next one, so a walk that called itself per link would nest 200000
// calls and could exhaust the stack.
TEST_F(AssetBundleManifestTest, LongDependencyChainIsWalkedWithoutDeepRecursion)
{
    const int32_t kLength = 200000;
    // One name is enough, since the walk goes by index. The last bundle, 199999, points at index
    // 200000, which has no entry, and the chain ends there.
    for (int32_t i = 0; i < kLength; ++i)
        AddBundle(i, i == 0 ? "first" : nullptr, {i + 1});
    std::set<int32_t> visited;
    m_Manifest->CollectAllDependenciesRecursively(0, visited);
    EXPECT_EQ((size_t)kLength, visited.size());
}
