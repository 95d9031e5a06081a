// The bundle object: its stored layouts (current and the two older ones, read from files written
// by the test writer), the path lookups, preload lists, reference remapping and the class
// compatibility registry.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "Runtime/ObjectModel/Objects/InstanceIDMap.h"
#include "Runtime/Persistence/AssetBundles/AssetBundle.h"
#include "Runtime/Persistence/PersistentManager/PathNamePersistentManager.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Persistence/Resources/ResourceTestSupport.h"
#include "Tests/Support/SerializedFileWriter.h"
#include "Tests/Support/LiveObjects.h"

using resourcetest::RegisterForTest;

namespace AssetBundleObjectTestsSupport
{
typedef resourcetest::TextAsset TextAsset;
typedef resourcetest::Texture Texture;
typedef resourcetest::Texture2D Texture2D;

// Classes must be registered after StaticInitialize and before InitializeAllClasses. Texture comes
// ahead of Texture2D, which derives from it.
void RegisterBundleTestClasses()
{
    Object::StaticInitialize();
    RegisterClass_AssetBundle();
    RegisterForTest<TextAsset>();
    RegisterForTest<Texture>();
    RegisterForTest<Texture2D>();
    Object::InitializeAllClasses();
}

void DestroyAllObjects()
{
    TestSupport::DeleteAllLiveObjects();
}

// The two numbers select a run of the preload table: start index and length. The asset is set by
// instance ID alone, so a test can name an ID that has no live object behind it.
AssetBundle::AssetInfo Info(int preloadIndex, int preloadSize, int instanceID)
{
    AssetBundle::AssetInfo info;
    info.preloadIndex = preloadIndex;
    info.preloadSize = preloadSize;
    info.asset.SetInstanceID(instanceID);
    return info;
}

// Keeps the order of iteration, so comparing the result checks the order of the entries as well as
// their presence. An empty range gives an empty vector.
std::vector<int> AssetIDs(AssetBundle::range range)
{
    std::vector<int> ids;
    for (AssetBundle::iterator i = range.first; i != range.second; ++i)
        ids.push_back(i->second.asset.GetInstanceID());
    return ids;
}

class AssetBundleObjectTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterBundleTestClasses(); }
    // Objects are deleted while their classes are still registered; the class data and the object
    // system follow.
    void TearDown() override
    {
        DestroyAllObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
    }

    // The cast is valid because the class ID handed to Produce comes from the same T.
    template<class T>
    T* Create()
    {
        return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    }
    AssetBundle* CreateBundle() { return Create<AssetBundle>(); }
    // Writes to the container behind the bundle's back: the path may repeat an existing key, and
    // the derived lookups are not updated. Tests that query by name or asset call
    // BuildLookupAndNameContainerFromPathContainer after the last Add.
    void Add(AssetBundle& bundle, const char* path, const AssetBundle::AssetInfo& info)
    {
        bundle.m_Container.insert(AssetBundle::AssetMap::value_type(core::string(path), info));
    }
};

// Files written by the test writer and read back through the real persistent manager.
class AssetBundleFileTest : public AssetBundleObjectTest
{
protected:
    // The persistent manager is started after the base fixture has set up the object system and
    // classes it loads into.
    void SetUp() override
    {
        char folder[] = "/tmp/assetbundleXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Dir = folder;
        AssetBundleObjectTest::SetUp();
        InitPathNamePersistentManager();
    }
    // Loaded objects go before the manager, and the manager before the classes. The base TearDown
    // deletes live objects again, which by then finds none left from the test.
    void TearDown() override
    {
        DestroyAllObjects();
        CleanupPersistentManager();
        AssetBundleObjectTest::TearDown();
        if (system(("rm -rf '" + m_Dir + "'").c_str()) != 0)
            ADD_FAILURE() << "could not remove " << m_Dir;
    }

    // Instance IDs are handed out at run time, so expected values are looked up from the file path
    // and local ID instead of being written as constants.
    int IDIn(const std::string& path, int64_t localID)
    {
        return GetPersistentManager().GetInstanceIDFromPathAndFileID(path, localID);
    }

    // Writes the bundle (local ID 1) with three empty text assets (2, 3, 4) and reads it back.
    AssetBundle* WriteAndRead(TestSupport::SerializedFileWriter& writer, size_t bundleType, const resourcetest::Bytes& bundle)
    {
        writer.AddRawObject(1, bundleType, bundle.data.data(), bundle.data.size());
        // The text assets carry no data; they exist so that references to local IDs 2, 3 and 4
        // have an object of the file to point to.
        for (int64_t id = 2; id <= 4; ++id)
            writer.AddRawObjectOfClass(id, TextAsset::GetClassIDStatic(), nullptr, 0);
        m_Path = m_Dir + "/bundle";
        // A failed write, an object that does not resolve and an object of another class all come
        // back as null, so callers must check the result before using it.
        if (!writer.WriteToFile(m_Path))
            return nullptr;
        // Resolving the ID is what makes the manager load the bundle from the file.
        Object* object = ResolveInstanceIDToObject(IDIn(m_Path, 1));
        if (object == nullptr || object->GetClassID() != AssetBundle::GetClassIDStatic())
            return nullptr;
        return static_cast<AssetBundle*>(object);
    }

    // The current layout with references into the same file.
    static resourcetest::Bytes CurrentLayout(bool withRuntimeCompatibility, bool big = false)
    {
        resourcetest::Bytes b;
        // The byte order has to be chosen before the first value is appended, since the numbers
        // are laid down as they are added.
        b.big = big;
        b.Str("ab");
        // Entry 0 refers to local ID 3 and entry 1 to local ID 4; the container ranges below index
        // into this table.
        b.U32(2); // m_PreloadTable
        b.Ref(0, 3);
        b.Ref(0, 4);
        b.U32(2); // m_Container
        // This entry has the range (0, 1) and asset 2, so loading asset 2 preloads local ID 3. The
        // next has the range (1, 1) and asset 3, and so preloads local ID 4.
        b.Str("assets/a.png");
        b.U32(0);
        b.U32(1);
        b.Ref(0, 2);
        b.Str("assets/b.txt");
        b.U32(1);
        b.U32(1);
        b.Ref(0, 3);
        b.U32(0); // m_MainAsset
        b.U32(0);
        b.Ref(0, 2);
        b.U32(1); // m_ClassVersionMap
        b.U32(48);
        b.U32(7);
        // The field is left out altogether for the older layout, with no filler, so the bundle
        // name follows the class versions directly.
        if (withRuntimeCompatibility)
            b.U32(1);
        b.Str("bundle-a");
        b.U32(1); // m_Dependencies
        b.Str("base");
        b.data.push_back(1); // m_IsStreamedSceneAssetBundle
        // The flag takes one byte and three zeros bring the data back to a multiple of 4. The
        // fixed 3 relies on the flag starting on such a boundary.
        b.data.resize(b.data.size() + 3, 0);
        return b;
    }

    static TypeTree GeneratedTree(Object& object)
    {
        TypeTree tree;
        GenerateTypeTree(object, tree);
        return tree;
    }

    // Checks the content of CurrentLayout after a read. The compatibility value is a parameter
    // because it is the one result that differs between the current and the version 2 layout. It
    // uses m_Path, so WriteAndRead must have run.
    void ExpectCurrentContents(AssetBundle& bundle, uint32_t runtimeCompatibility)
    {
        const int a = IDIn(m_Path, 2), b = IDIn(m_Path, 3), c = IDIn(m_Path, 4);
        EXPECT_STREQ("ab", bundle.GetName());
        ASSERT_EQ(2u, bundle.m_PreloadTable.size());
        EXPECT_EQ(b, bundle.m_PreloadTable[0].GetInstanceID());
        EXPECT_EQ(c, bundle.m_PreloadTable[1].GetInstanceID());
        // Container order is key order: "assets/a.png" comes before "assets/b.txt".
        EXPECT_EQ((std::vector<int>{a, b}), AssetIDs(bundle.GetAll()));
        EXPECT_EQ(a, bundle.m_MainAsset.asset.GetInstanceID());
        EXPECT_EQ(7, bundle.GetStoredClassVersion(48));
        EXPECT_EQ(runtimeCompatibility, bundle.m_RuntimeCompatibility);
        EXPECT_STREQ("bundle-a", bundle.m_AssetBundleName.c_str());
        ASSERT_EQ(1u, bundle.m_Dependencies.size());
        EXPECT_STREQ("base", bundle.m_Dependencies[0].c_str());
        EXPECT_TRUE(bundle.m_IsStreamedSceneAssetBundle);
        // The derived lookups were rebuilt by the read.
        dynamic_array<int> preload;
        // Asset a has the range (0, 1), which selects entry 0 of the preload table, the object
        // with local ID 3.
        EXPECT_TRUE(bundle.GetPreloadData(a, preload));
        EXPECT_EQ((std::vector<int>{b}), std::vector<int>(preload.begin(), preload.end()));
        // The bare name "b" is not a container key, so this succeeds through the name lookup
        // derived from "assets/b.txt".
        EXPECT_EQ((std::vector<int>{b}), AssetIDs(bundle.GetPathRange(core::string("b"))));
    }

    std::string m_Dir;
    // Set by WriteAndRead; before that call it is empty and IDIn has no file to refer to.
    std::string m_Path;
};
} // namespace
using namespace AssetBundleObjectTestsSupport;

TEST_F(AssetBundleObjectTest, NewBundleIsCompatibleHiddenAndEmpty)
{
    AssetBundle* bundle = CreateBundle();
    // A new bundle starts at 1, whereas files of the two older layouts read as 0.
    EXPECT_EQ(1u, bundle->m_RuntimeCompatibility);
    EXPECT_EQ(61, bundle->GetHideFlags());
    EXPECT_TRUE(bundle->ShouldIgnoreInGarbageDependencyTracking());
    EXPECT_EQ(nullptr, bundle->m_ArchiveStorage);
    EXPECT_FALSE(bundle->m_IsStreamedSceneAssetBundle);
    EXPECT_STREQ("archive:/", AssetBundle::kAssetBundleRootPath);
}

// Without a type tree in the file, the fields are read purely by position, so moving, adding or
// retyping one changes what existing data means. The table pins name, type and order together.
TEST_F(AssetBundleObjectTest, TypeTreeNamesEveryFieldInStoredOrder)
{
    AssetBundle* bundle = CreateBundle();
    TypeTree tree;
    GenerateTypeTree(*bundle, tree);
    TestSupport::EditableTypeNode root = TestSupport::ToEditable(tree);
    EXPECT_EQ("Base", root.name);
    EXPECT_EQ("AssetBundle", root.type);
    // The older layouts tested below carry versions 2 and 1 in their trees, which lets a read tell
    // them from this one.
    EXPECT_EQ(3, root.version);
    const char* const expected[][2] = {{"m_Name", "string"},
                                       {"m_PreloadTable", "vector"},
                                       {"m_Container", "map"},
                                       {"m_MainAsset", "AssetInfo"},
                                       {"m_ClassVersionMap", "map"},
                                       {"m_RuntimeCompatibility", "unsigned int"},
                                       {"m_AssetBundleName", "string"},
                                       {"m_Dependencies", "vector"},
                                       {"m_IsStreamedSceneAssetBundle", "bool"}};
    // Compared first, because the loop uses the child index on the expected table and would run
    // past its end if there were more children.
    ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), root.children.size());
    for (size_t i = 0; i < root.children.size(); ++i)
    {
        EXPECT_EQ(expected[i][0], root.children[i].name);
        EXPECT_EQ(expected[i][1], root.children[i].type) << expected[i][0];
    }
    const TestSupport::EditableTypeNode* element = root.Find("m_Container/Array/data");
    ASSERT_NE(nullptr, element);
    EXPECT_EQ("pair", element->type);
    const TestSupport::EditableTypeNode* asset = root.Find("m_Container/Array/data/second/asset");
    ASSERT_NE(nullptr, asset);
    EXPECT_EQ("PPtr<Object>", asset->type);
    ASSERT_NE(nullptr, root.Find("m_Container/Array/data/second/preloadSize"));
    ASSERT_NE(nullptr, root.Find("m_PreloadTable/Array/data/m_PathID"));
    // The path ID takes 8 bytes; with the 4 bytes in front of it a reference fills the 12 bytes
    // seen in the golden data.
    EXPECT_EQ("SInt64", root.Find("m_PreloadTable/Array/data/m_PathID")->type);
    // The node's size counts the flag itself and not the padding that follows it in the stream.
    EXPECT_EQ(1, root.Find("m_IsStreamedSceneAssetBundle")->byteSize);
}

// The streamed bytes of a bundle whose references are all null, as the writer lays them out.
TEST_F(AssetBundleObjectTest, CurrentLayoutGoldenBytes)
{
    AssetBundle* bundle = CreateBundle();
    bundle->SetName("ab");
    // One null reference gives a table count of 1 and 12 zero bytes, so an empty table and a table
    // holding a null stay distinct.
    bundle->m_PreloadTable.push_back(PPtr<Object>());
    Add(*bundle, "x/y.png", Info(0, 1, 0));
    // The key 48 appears as 0x30 below; key and value take 4 bytes each.
    bundle->m_ClassVersionMap.insert(std::make_pair(48, 1));
    bundle->m_AssetBundleName = "n";
    bundle->m_Dependencies.push_back(ConstantString("dep", kMemString));
    bundle->m_IsStreamedSceneAssetBundle = true;

    TestSupport::SerializedFileWriter writer(17, false, false);
    const size_t index = writer.AddObject(1, *bundle);
    // Each section ends on a multiple of 4 bytes. The 7 characters of "x/y.png" need one zero and
    // "dep" also needs one, while the final flag needs three. The runtime compatibility of 1 is
    // the value a new bundle starts with, as the test does not set it.
    const uint8_t expected[] = {
        0x02, 0x00, 0x00, 0x00, 'a',  'b',  0x00, 0x00,                                     // m_Name
        0x01, 0x00, 0x00, 0x00,                                                             // preload count
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,             // null reference
        0x01, 0x00, 0x00, 0x00,                                                             // container count
        0x07, 0x00, 0x00, 0x00, 'x',  '/',  'y',  '.',  'p',  'n',  'g',  0x00,             // key + padding
        0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,                                     // preload range
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,             // asset
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                                     // main asset range
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,             // main asset
        0x01, 0x00, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,             // class versions
        0x01, 0x00, 0x00, 0x00,                                                             // runtime compat.
        0x01, 0x00, 0x00, 0x00, 'n',  0x00, 0x00, 0x00,                                     // bundle name
        0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 'd',  'e',  'p',  0x00,             // dependencies
        0x01, 0x00, 0x00, 0x00,                                                             // scenes + padding
    };
    EXPECT_EQ(std::vector<uint8_t>(expected, expected + sizeof(expected)), writer.GetObject(index).bytes);
}

TEST_F(AssetBundleFileTest, CurrentLayoutReadsWithAndWithoutTypeTreesInBothByteOrders)
{
    // Bit 0 of the counter turns type trees on and bit 1 selects big-endian, so 0 to 3 cover the
    // four combinations; 3 has both.
    for (int variant = 0; variant < 4; ++variant)
    {
        const bool typeTrees = (variant & 1) != 0, big = (variant & 2) != 0;
        SCOPED_TRACE(std::string(typeTrees ? "with type trees" : "without type trees") + (big ? ", big-endian" : ""));
        TestSupport::SerializedFileWriter writer(17, big, typeTrees);
        // The probe exists just to generate a tree from a real bundle and is destroyed before the
        // file is read.
        AssetBundle* probe = CreateBundle();
        TypeTree tree = GeneratedTree(*probe);
        DestroySingleObject(probe);
        const size_t type = writer.AddType(AssetBundle::GetClassIDStatic(), typeTrees ? &tree : nullptr);
        AssetBundle* bundle = WriteAndRead(writer, type, CurrentLayout(true, big));
        ASSERT_NE(nullptr, bundle);
        ExpectCurrentContents(*bundle, 1);
        // Every variant writes to the same path. Without dropping the objects and restarting the
        // manager, the next pass could get the bundle already loaded instead of reading the new
        // file.
        DestroyAllObjects();
        CleanupPersistentManager();
        InitPathNamePersistentManager();
    }
}

// Turns the current tree into the older one by lowering the version and removing a field, then
// pairs it with bytes that lack the same field. Tree and bytes must agree, or every later field
// would be read from the wrong offset.
TEST_F(AssetBundleFileTest, Version2LacksRuntimeCompatibilityAndReadsAsIncompatible)
{
    AssetBundle* probe = CreateBundle();
    TestSupport::EditableTypeNode root = TestSupport::ToEditable(GeneratedTree(*probe));
    DestroySingleObject(probe);
    root.version = 2;
    ASSERT_TRUE(root.Remove("m_RuntimeCompatibility"));
    // Removing a child changes the sizes of the nodes above it, so they are recomputed before the
    // tree is used.
    TestSupport::RecomputeByteSizes(root);
    TypeTree tree;
    TestSupport::FromEditable(root, tree);

    TestSupport::SerializedFileWriter writer(17, false, true);
    const size_t type = writer.AddType(AssetBundle::GetClassIDStatic(), &tree);
    AssetBundle* bundle = WriteAndRead(writer, type, CurrentLayout(false));
    ASSERT_NE(nullptr, bundle);
    // A new bundle starts at 1, so the expected 0 shows that the read sets the value itself when
    // the field is absent.
    ExpectCurrentContents(*bundle, 0);
}

TEST_F(AssetBundleFileTest, Version1BareReferencesBecomeAssetsWithEmptyPreloadRanges)
{
    AssetBundle* probe = CreateBundle();
    TestSupport::EditableTypeNode current = TestSupport::ToEditable(GeneratedTree(*probe));
    DestroySingleObject(probe);
    // Taken as a copy because it is used twice below, each time under a different name.
    const TestSupport::EditableTypeNode reference = *current.Find("m_PreloadTable/Array/data");

    // {m_Name, m_Container: map string -> PPtr<Object>, m_MainAsset: PPtr<Object>}
    TestSupport::EditableTypeNode root = current;
    root.version = 1;
    // The root is emptied and refilled from the untouched current tree, so the reused nodes keep
    // their real shape.
    root.children.clear();
    root.children.push_back(*current.Find("m_Name"));
    TestSupport::EditableTypeNode container = *current.Find("m_Container");
    TestSupport::EditableTypeNode* second = container.Find("Array/data/second");
    ASSERT_NE(nullptr, second);
    *second = reference;
    // Assigning the reference node also brought along its own name, so the name expected in a map
    // pair has to be put back.
    second->name = "second";
    root.children.push_back(container);
    TestSupport::EditableTypeNode mainAsset = reference;
    mainAsset.name = "m_MainAsset";
    root.children.push_back(mainAsset);
    // Swapping AssetInfo for a bare reference makes the pair and the main asset smaller, so their
    // sizes must be worked out again.
    TestSupport::RecomputeByteSizes(root);
    TypeTree tree;
    TestSupport::FromEditable(root, tree);

    resourcetest::Bytes b;
    b.big = false;
    // Follows the tree built above: the name, a count of 2, two pairs of path and reference, and
    // last the main asset, local ID 3. There is no preload table and no range in this layout.
    b.Str("old");
    b.U32(2);
    b.Str("assets/a.png");
    b.Ref(0, 2);
    b.Str("assets/c.png");
    b.Ref(0, 4);
    b.Ref(0, 3);

    TestSupport::SerializedFileWriter writer(17, false, true);
    const size_t type = writer.AddType(AssetBundle::GetClassIDStatic(), &tree);
    AssetBundle* bundle = WriteAndRead(writer, type, b);
    ASSERT_NE(nullptr, bundle);
    const int a = IDIn(m_Path, 2), main = IDIn(m_Path, 3), c = IDIn(m_Path, 4);
    EXPECT_STREQ("old", bundle->GetName());
    EXPECT_EQ(0u, bundle->m_RuntimeCompatibility);
    EXPECT_EQ((std::vector<int>{a, c}), AssetIDs(bundle->GetAll()));
    // The stored references have no ranges, so the conversion has to supply them: index 0 and size
    // 0, meaning nothing to preload.
    for (AssetBundle::iterator i = bundle->GetAll().first; i != bundle->GetAll().second; ++i)
    {
        EXPECT_EQ(0, i->second.preloadIndex);
        EXPECT_EQ(0, i->second.preloadSize);
    }
    EXPECT_EQ(main, bundle->m_MainAsset.asset.GetInstanceID());
    EXPECT_EQ(0, bundle->m_MainAsset.preloadSize);
    EXPECT_TRUE(bundle->m_PreloadTable.empty());
    dynamic_array<int> preload;
    // True means that the asset is known to the bundle, even though its empty range adds nothing
    // to the list.
    EXPECT_TRUE(bundle->GetPreloadData(c, preload));
    EXPECT_TRUE(preload.empty());
}

// The count claims over two thousand million entries while the data ends after one key. It has to
// be checked against the bytes left before memory is reserved for it.
TEST_F(AssetBundleFileTest, ImpossibleContainerCountIsRefusedWithoutAllocating)
{
    resourcetest::Bytes b;
    b.big = false;
    b.Str("ab");
    b.U32(0);
    b.U32(0x7FFFFFFF); // m_Container count far beyond the bytes left
    b.Str("assets/a.png");
    // With no type tree the bytes are read by the built-in layout, so the bad count reaches the
    // container read directly.
    TestSupport::SerializedFileWriter writer(17, false, false);
    const size_t type = writer.AddType(AssetBundle::GetClassIDStatic(), nullptr);
    LogCapture log;
    AssetBundle* bundle = WriteAndRead(writer, type, b);
    EXPECT_EQ(1u, log.Count("is corrupted"));
    // Both outcomes are accepted: no object at all, or a bundle whose container stayed empty.
    if (bundle != nullptr)
    {
        EXPECT_TRUE(bundle->m_Container.empty());
    }
}

TEST_F(AssetBundleObjectTest, PathLookupsFoldCaseAndFallBackToFileNames)
{
    AssetBundle* bundle = CreateBundle();
    // Keys are stored in lower case, and queries are folded to match. In key order
    // "assets/other/hero.png" comes before "assets/textures/hero.png", so asset 12 precedes asset
    // 10 in the results although it was added later.
    Add(*bundle, "assets/textures/hero.png", Info(0, 0, 10));
    Add(*bundle, "assets/other/hero.png", Info(0, 0, 12));
    Add(*bundle, "assets/textures/villain.png", Info(0, 0, 14));
    bundle->BuildLookupAndNameContainerFromPathContainer();

    struct Case
    {
        const char* path;
        std::vector<int> ids;
    };
    // A full path is tried as a key, then a file name with extension, then a bare name. "hero.png"
    // yields one entry but "hero" yields both. A partial path such as "textures/hero.png" gets no
    // fallback.
    const Case cases[] = {
        {"Assets/Textures/Hero.PNG", {10}},
        {"Assets\\Textures\\Hero.png", {10}},
        // File name with extension: the first key in container order with that file name.
        {"hero.png", {12}},
        // Bare name: every entry of that name.
        {"hero", {12, 10}},
        {"VILLAIN", {14}},
        // A folder that does not match exactly finds nothing.
        {"textures/hero.png", {}},
        {"assets/hero.png", {}},
        {"nothing.png", {}},
        {"nothing", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.ids, AssetIDs(bundle->GetPathRange(core::string(c.path)))) << c.path;
}

TEST_F(AssetBundleObjectTest, GetImplLoadsTheFirstAssetOfTheClassOrADerivedOne)
{
    AssetBundle* bundle = CreateBundle();
    TextAsset* text = Create<TextAsset>();
    Texture2D* texture = Create<Texture2D>();
    // Two assets of different classes share one path, so the path alone is ambiguous and the
    // requested class has to decide.
    Add(*bundle, "assets/icon.png", Info(0, 0, text->GetInstanceID()));
    Add(*bundle, "assets/icon.png", Info(0, 0, texture->GetInstanceID()));
    // No live object has this ID, so the path is found but the asset behind it is not, and the
    // lookup must return null.
    Add(*bundle, "assets/gone.png", Info(0, 0, 999998));
    bundle->BuildLookupAndNameContainerFromPathContainer();

    EXPECT_EQ(text, bundle->GetImpl(TextAsset::GetClassIDStatic(), core::string("icon")));
    // Asking for the base class skips the text asset under the same path and accepts the
    // Texture2D.
    EXPECT_EQ(texture, bundle->GetImpl(Texture::GetClassIDStatic(), core::string("assets/icon.png")));
    EXPECT_EQ(texture, bundle->GetImpl(Texture2D::GetClassIDStatic(), core::string("icon.png")));
    // The name matches two entries, but neither is of the requested class, so the result is null
    // and not the first match.
    EXPECT_EQ(nullptr, bundle->GetImpl(AssetBundle::GetClassIDStatic(), core::string("icon")));
    EXPECT_EQ(nullptr, bundle->GetImpl(Texture::GetClassIDStatic(), core::string("gone")));
}

TEST_F(AssetBundleObjectTest, PreloadDataAppendsTheAssetsRangeAndStaysInsideTheTable)
{
    AssetBundle* bundle = CreateBundle();
    // Fills the table with 100, 102, 104, 106 and 108 at indices 0 to 4.
    for (int id = 100; id <= 108; id += 2)
        bundle->m_PreloadTable.push_back(PPtr<Object>(id));
    Add(*bundle, "a", Info(1, 2, 10));
    Add(*bundle, "b", Info(3, 0, 12));
    // Ranges are cut to the table. Index 3 with size 100 leaves entries 3 and 4, giving 106 and
    // 108; index -2 with size 3 covers -2 to 0, of which entry 0 exists, giving 100.
    Add(*bundle, "c", Info(3, 100, 14));       // runs past the end of the table
    Add(*bundle, "d", Info(-2, 3, 16));        // starts before it
    // Index plus size does not fit in a 32-bit int, so a plain sum could wrap to a negative end.
    // The start lies past the table, so nothing is added.
    Add(*bundle, "e", Info(0x7FFFFFFF, 0x7FFFFFFF, 18));
    // Key "a" precedes "f", so asset 10 keeps the range (1, 2) and yields 102 and 104; the range
    // of "f" would have given 100.
    Add(*bundle, "f", Info(0, 1, 10));         // a second entry of asset 10 does not win
    bundle->BuildLookupAndNameContainerFromPathContainer();

    struct Case
    {
        int instanceID;
        bool found;
        std::vector<int> appended;
    };
    const Case cases[] = {
        {10, true, {102, 104}}, {12, true, {}}, {14, true, {106, 108}}, {16, true, {100}},
        {18, true, {}},         {20, false, {}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<int> out;
        // The marker must still be in front afterwards, which shows that the call appends and
        // leaves earlier content alone.
        out.push_back(-1);
        EXPECT_EQ(c.found, bundle->GetPreloadData(c.instanceID, out)) << c.instanceID;
        std::vector<int> expected{-1};
        expected.insert(expected.end(), c.appended.begin(), c.appended.end());
        EXPECT_EQ(expected, std::vector<int>(out.begin(), out.end())) << c.instanceID;
    }
}

// The entries are added in the reverse of key order, so a listing by insertion would give 10
// before 12 and fail.
TEST_F(AssetBundleObjectTest, ListsAndConsolePrintFollowContainerOrder)
{
    AssetBundle* bundle = CreateBundle();
    Add(*bundle, "b/x.png", Info(0, 0, 10));
    Add(*bundle, "a/y.txt", Info(0, 0, 12));
    bundle->BuildLookupAndNameContainerFromPathContainer();
    EXPECT_EQ((std::vector<int>{12, 10}), AssetIDs(bundle->GetAll()));
    testing::internal::CaptureStdout();
    bundle->DebugPrintContents();
    const std::string printed = testing::internal::GetCapturedStdout();
    // Searches for the two lines as one piece, so their order and adjacency are checked while
    // other printed text around them is allowed.
    EXPECT_NE(std::string::npos, printed.find("- a/y.txt\n- b/x.png\n")) << printed;
}

namespace
{
// Records each ID it is asked about and answers with that ID plus 1000. Zero stays zero so that a
// null reference remains null after remapping.
class OffsetIDs : public GenerateIDFunctor
{
public:
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags) override
    {
        visited.push_back(oldInstanceID);
        return oldInstanceID == 0 ? 0 : oldInstanceID + 1000;
    }
    // Holds the old IDs in call order, which is how the test sees the order in which the bundle's
    // fields are visited.
    std::vector<int> visited;
};
} // namespace

TEST_F(AssetBundleObjectTest, RemappingVisitsPreloadTableContainerThenMainAssetAndRebuildsLookups)
{
    AssetBundle* bundle = CreateBundle();
    // The preload table, the container and the main asset get the distinct IDs 2, 4 and 6, so the
    // recorded sequence identifies the field behind each visit.
    bundle->m_PreloadTable.push_back(PPtr<Object>(2));
    Add(*bundle, "assets/a.png", Info(0, 1, 4));
    bundle->m_MainAsset = Info(0, 0, 6);
    // Built with the old IDs on purpose: the checks after the remap would fail if these lookups
    // were left in place.
    bundle->BuildLookupAndNameContainerFromPathContainer();

    OffsetIDs functor;
    RemapPPtrTransfer transfer(kNoTransferInstructionFlags, true);
    transfer.SetGenerateIDFunctor(&functor);
    // Replaces each reference with the ID the functor returns, then the lookups keyed by asset ID
    // have to follow.
    bundle->VirtualRedirectTransfer(transfer);
    EXPECT_EQ((std::vector<int>{2, 4, 6}), functor.visited);
    EXPECT_EQ(1006, bundle->m_MainAsset.asset.GetInstanceID());
    EXPECT_EQ(1002, bundle->m_PreloadTable[0].GetInstanceID());
    dynamic_array<int> out;
    // The old ID must be forgotten and the new one known. The range (0, 1) is unchanged, but entry
    // 0 of the table now holds 1002.
    EXPECT_FALSE(bundle->GetPreloadData(4, out));
    ASSERT_TRUE(bundle->GetPreloadData(1004, out));
    EXPECT_EQ((std::vector<int>{1002}), std::vector<int>(out.begin(), out.end()));
    // Paths are not remapped, so the same name leads to the asset under its new ID.
    EXPECT_EQ((std::vector<int>{1004}), AssetIDs(bundle->GetPathRange(core::string("a"))));
}

// A class that is not stored gives 0, whether its ID falls between two entries, as 47 does, or
// after the last one, as 200 does.
TEST_F(AssetBundleObjectTest, StoredClassVersionsAreSearchedInStoredOrder)
{
    AssetBundle* bundle = CreateBundle();
    bundle->m_ClassVersionMap.insert(std::make_pair(1, 5));
    bundle->m_ClassVersionMap.insert(std::make_pair(48, 2));
    bundle->m_ClassVersionMap.insert(std::make_pair(115, 3));
    EXPECT_EQ(5, bundle->GetStoredClassVersion(1));
    EXPECT_EQ(2, bundle->GetStoredClassVersion(48));
    EXPECT_EQ(3, bundle->GetStoredClassVersion(115));
    EXPECT_EQ(0, bundle->GetStoredClassVersion(47));
    EXPECT_EQ(0, bundle->GetStoredClassVersion(200));
}

TEST(AssetBundleCompatibilityRegistry, StoresSixteenBitEntriesAndAnswersZeroForUnknownClasses)
{
    // The registry is global and outlives a single test, so it is emptied here for the size check
    // and again at the end to leave nothing behind.
    GetGlobalAssetBundleCompatibilityRegistry().clear();
    SetAssetBundleCompatibility(48, 1, 1);
    // Setting a class a second time replaces its entry, so the registry holds two entries after
    // three calls.
    SetAssetBundleCompatibility(48, 2, 1);
    SetAssetBundleCompatibility(7, 0x12345, -1);
    EXPECT_EQ(2u, GetGlobalAssetBundleCompatibilityRegistry().size());
    EXPECT_EQ(2, GetAssetBundleCompatibility(48).version);
    EXPECT_EQ(1, GetAssetBundleCompatibility(48).minimumVersion);
    // The version is kept in 16 bits: 0x12345 loses its top digit and reads back as 0x2345. The
    // value -1 fits and comes back unchanged.
    EXPECT_EQ((int16_t)0x2345, GetAssetBundleCompatibility(7).version);
    EXPECT_EQ(-1, GetAssetBundleCompatibility(7).minimumVersion);
    EXPECT_EQ(0, GetAssetBundleCompatibility(49).version);
    EXPECT_EQ(0, GetAssetBundleCompatibility(49).minimumVersion);
    GetGlobalAssetBundleCompatibilityRegistry().clear();
}
