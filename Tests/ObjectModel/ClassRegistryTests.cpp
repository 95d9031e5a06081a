/*
 * Checks the class registry against the table it is filled from, against a slow walk of the base
 * chain and against a hand-written list. The fixture registers the whole table before each test
 * and tears the registry down afterwards. The callback test instead sets up a small registry of
 * its own, to see the order of the initialize, post-initialize and cleanup stages. One more test
 * compares the core registration list with the table, without touching the registry.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "ObjectModel/ObjectTestSupport.h"
#include "Runtime/Foundation/Utilities/Log.h"

namespace ClassRegistryTestsSupport
{
class ClassRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterWholeClassTableForTests(); }
    void TearDown() override
    {
        // Class cleanup comes first, while the registry still exists; StaticDestroy then takes
        // down the registry itself.
        Object::CleanupAllClasses();
        Object::StaticDestroy();
    }
};

// The slow answer: follow the base chain of the table.
bool NaiveDerives(int derived, int base)
{
    // The walk starts at the class itself, so a registered class counts as derived from itself. An
    // ID with no row gives null at once and the answer is false, even for the pair 17 and 17. From
    // 23 the walk goes to 25, then 2, and on up to the root.
    for (const ClassTableEntry* e = FindClassTableEntry(derived); e != nullptr; e = FindClassTableEntry(e->baseClassID))
        if (e->classID == base)
            return true;
    return false;
}

TEST_F(ClassRegistryTest, TableIsRegisteredWholeWithNamesBasesAndFlags)
{
    size_t count = 0;
    const ClassTableEntry* table = GetClassTable(count);
    // Pins the table size, so adding or removing a row means updating this number as well.
    EXPECT_EQ(178u, count);
    for (size_t i = 0; i < count; ++i)
    {
        const ClassTableEntry& e = table[i];
        RTTI* rtti = Object::ClassIDToRTTI(e.classID);
        ASSERT_NE(nullptr, rtti) << e.name;
        // Names are checked in both directions, ID to name and name to ID, so two rows sharing a
        // name would fail for one of them.
        EXPECT_STREQ(e.name, Object::ClassIDToString(e.classID));
        EXPECT_EQ(e.classID, Object::StringToClassID(e.name));
        EXPECT_EQ(e.isAbstract, rtti->isAbstract) << e.name;
        EXPECT_EQ(e.isSealed, Object::IsClassIDSealed(e.classID)) << e.name;
        // ID 0 is the root and has no base class to compare.
        if (e.classID != 0)
        {
            EXPECT_EQ(e.baseClassID, Object::GetSuperClassID(e.classID)) << e.name;
        }
    }
    // ID 17 has no row. The lookup gives a null RTTI but an empty string for the name, not a null
    // pointer.
    EXPECT_EQ(nullptr, Object::ClassIDToRTTI(17));
    EXPECT_STREQ("", Object::ClassIDToString(17));
}

TEST_F(ClassRegistryTest, IsDerivedFromAgreesWithNaiveWalkForEveryPair)
{
    // The range begins at -1 and includes the highest ID, so a negative ID and the gaps between
    // registered ones are tried on both sides. ASSERT stops at the first mismatch instead of
    // printing one for every wrong pair.
    for (int d = -1; d <= Object::ms_MaxClassID; ++d)
        for (int b = -1; b <= Object::ms_MaxClassID; ++b)
            ASSERT_EQ(NaiveDerives(d, b), IsDerivedFromImpl::IsDerivedFrom(d, b)) << d << " from " << b;
    EXPECT_TRUE(IsDerivedFromImpl::IsDerivedFrom(23, 25)); // MeshRenderer : Renderer
    EXPECT_TRUE(IsDerivedFromImpl::IsDerivedFrom(4, 2));   // Transform : Component
    EXPECT_FALSE(IsDerivedFromImpl::IsDerivedFrom(2, 4));
    EXPECT_FALSE(IsDerivedFromImpl::IsDerivedFrom(17, 17)); // unregistered
    EXPECT_FALSE(IsDerivedFromImpl::IsDerivedFrom(17, 0));
    RTTI* renderer = Object::ClassIDToRTTI(25);
    // The RTTI carries its own copy of the table's offset and count, and the two must agree.
    EXPECT_EQ(IsDerivedFromImpl::gTable[25].offset, renderer->derivedFromOffset);
    EXPECT_EQ(IsDerivedFromImpl::gTable[25].count, renderer->derivedFromCount);
}

TEST_F(ClassRegistryTest, NameLookupCaseRules)
{
    EXPECT_EQ(4, Object::StringToClassID("Transform"));
    EXPECT_EQ(-1, Object::StringToClassID("transform"));
    EXPECT_EQ(4, Object::StringToClassIDCaseInsensitive("transform"));
    EXPECT_EQ(4, Object::StringToClassIDCaseInsensitive("TRANSFORM"));
    // The whole name has to match; one extra letter gives -1, the answer for a name that is not
    // found.
    EXPECT_EQ(-1, Object::StringToClassIDCaseInsensitive("Transforms"));
    EXPECT_EQ(-1, Object::StringToClassID(""));
}

TEST_F(ClassRegistryTest, FindAllDerivedClassesInIdOrder)
{
    // The last argument selects whether abstract classes are left out: "all" keeps them,
    // "concrete" does not.
    dynamic_array<int> all, concrete;
    Object::FindAllDerivedClasses(25, all, false);
    Object::FindAllDerivedClasses(25, concrete, true);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(23, all[0]); // MeshRenderer comes before Renderer itself
    EXPECT_EQ(25, all[1]);
    // Strictly rising IDs also rule out duplicates.
    for (size_t i = 1; i < all.size(); ++i)
        EXPECT_LT(all[i - 1], all[i]);
    // Renderer is the only abstract class in its own family, so leaving out abstract ones shortens
    // the list by exactly one.
    EXPECT_EQ(all.size() - 1, concrete.size());
    for (size_t i = 0; i < concrete.size(); ++i)
        EXPECT_NE(25, concrete[i]);
}

TEST_F(ClassRegistryTest, SecondRegistrationOfAnIdIsIgnored)
{
    // Static, so that a pointer to it would stay valid even if the registry held on to it after
    // the test body ends.
    static RTTI other;
    Object::RegisterClass(4, &other, Object::ClassIDToRTTI(0), "NotTransform", 0, nullptr, false, false);
    // The first registration must survive in both directions: ID 4 keeps its name, and the
    // rejected name leads nowhere.
    EXPECT_STREQ("Transform", Object::ClassIDToString(4));
    EXPECT_EQ(-1, Object::StringToClassID("NotTransform"));
    EXPECT_FALSE(Object::IsClassIDDeprecated(4));
    Object::MarkDeprecated(4);
    EXPECT_TRUE(Object::IsClassIDDeprecated(4));
}

// These are globals because the log handler is a plain function and the callbacks below are
// lambdas without captures, so neither can carry state of its own.
std::string gLastLog;
std::vector<int> gCalls;
bool CaptureLog(LogType, const char* format, va_list args)
{
    char buffer[512];
    // Output is cut to 511 characters plus the terminator. The text is appended, so several
    // messages in a row are all kept.
    vsnprintf(buffer, sizeof(buffer), format, args);
    gLastLog += buffer;
    return false;
}

TEST(ClassCallbackTest, StagesRunInIdOrderAndDuplicatesAreReported)
{
    gCalls.clear();
    Object::StaticInitialize();
    // Registered with 49 ahead of 18 on purpose, so that ID order differs from registration order.
    // Each callback leaves its own mark: the ID for initialize, its negative for post-initialize
    // and the ID plus 1000 for cleanup.
    RegisterInitializeClassCallback(49, &TestAsset::RegisterClass, [] { gCalls.push_back(49); },
                                    [] { gCalls.push_back(-49); }, [] { gCalls.push_back(1049); });
    RegisterInitializeClassCallback(18, &EditorExtension::RegisterClass, [] { gCalls.push_back(18); }, nullptr,
                                    [] { gCalls.push_back(1018); });
    // Runs the stored registration functions; the class can be looked up by name from here on.
    Object::InitializeAllClasses();
    EXPECT_EQ(49, Object::StringToClassID("TextAsset"));
    EXPECT_EQ(130, Object::GetSuperClassID(49));
    Object::CallInitializeClass();
    Object::CallPostInitializeClass();
    Object::CleanupAllClasses();
    // Initialize gives 18, 49; post-initialize gives only -49, as 18 has a null callback there;
    // cleanup gives 1018, 1049. Each stage finishes for both classes before the next begins.
    EXPECT_EQ((std::vector<int>{18, 49, -49, 1018, 1049}), gCalls);

    gLastLog.clear();
    // The handler is installed only around the two registrations and removed before the checks.
    SetLogEntryHandler(CaptureLog);
    RegisterInitializeClassCallback(18, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr);
    RegisterInitializeClassCallback(18, &EditorExtension::RegisterClass, [] { gCalls.push_back(7); }, nullptr, nullptr);
    SetLogEntryHandler(nullptr);
    EXPECT_NE(std::string::npos, gLastLog.find("ClassID: 18 is already registered. ClassID's have to be unique"))
        << gLastLog;
    gCalls.clear();
    // A lone 7 also shows that the earlier cleanup dropped the callbacks of 49, which would
    // otherwise add their own entry.
    Object::CallInitializeClass();
    EXPECT_EQ(std::vector<int>{7}, gCalls); // the later registration replaced the earlier one
    Object::CleanupAllClasses();
    Object::StaticDestroy();
}

TEST(CoreRegistrationOrderTest, CoreListMatchesTheTable)
{
    size_t count = 0;
    const CoreClassRegistration* order = GetCoreClassRegistrationOrder(count);
    // This has to be an ASSERT, because the entry at index 80 is read right after it.
    ASSERT_EQ(81u, count);
    EXPECT_STREQ("GameObject", order[0].name);
    EXPECT_STREQ("LightProbes", order[80].name);
    std::set<int> seen;
    int hooks = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const ClassTableEntry* e = FindClassTableEntry(order[i].classID);
        ASSERT_NE(nullptr, e) << order[i].name;
        EXPECT_STREQ(e->name, order[i].name);
        // Insertion reports false for an ID already in the set, so a class listed twice fails
        // here.
        EXPECT_TRUE(seen.insert(order[i].classID).second) << order[i].name;
        // The combined condition adds at most 1 per class: Renderer, with several hooks, counts
        // once. The total is thus the number of classes with hooks, not of hooks.
        hooks += order[i].hasInitialize || order[i].hasPostInitialize || order[i].hasCleanup;
    }
    EXPECT_EQ(36, hooks);
    EXPECT_TRUE(order[16].hasPostInitialize); // Renderer I P C
    EXPECT_STREQ("Renderer", order[16].name);
}
} // namespace
using namespace ClassRegistryTestsSupport;

namespace
{
// Written out by hand, independently of the class table the registry is built from: a wrong row
// in that table cannot hide behind itself here. Name, class ID, base name, flags.
const char kIndependentClassList[] =
    "Object 0 (none, abstract); GameObject 1 (EditorExtension); Component 2 (EditorExtension); "
    "LevelGameManager 3 (GameManager, abstract); Transform 4 (Component); TimeManager 5 (GlobalGameManager); "
    "GlobalGameManager 6 (GameManager, abstract); Behaviour 8 (Component, abstract); GameManager 9 (Object, abstract); "
    "AudioManager 11 (GlobalGameManager); ParticleAnimator 12 (Component); InputManager 13 (GlobalGameManager); "
    "EllipsoidParticleEmitter 15 (ParticleEmitter); EditorExtension 18 (Object); "
    "Physics2DSettings 19 (GlobalGameManager); Camera 20 (Behaviour, sealed); Material 21 (NamedObject); "
    "MeshRenderer 23 (Renderer, sealed); Renderer 25 (Component, abstract); ParticleRenderer 26 (Renderer); "
    "Texture 27 (NamedObject, abstract); Texture2D 28 (Texture); SceneSettings 29 (LevelGameManager); "
    "GraphicsSettings 30 (GlobalGameManager); MeshFilter 33 (Component); OcclusionPortal 41 (Component); "
    "Mesh 43 (NamedObject); Skybox 45 (Behaviour); QualitySettings 47 (GlobalGameManager); Shader 48 (TextAsset); "
    "TextAsset 49 (NamedObject); Rigidbody2D 50 (Component, sealed); Collider2D 53 (Behaviour, abstract); "
    "Rigidbody 54 (Component, sealed); PhysicsManager 55 (GlobalGameManager); Collider 56 (Component, abstract); "
    "Joint 57 (Component, abstract); CircleCollider2D 58 (Collider2D, sealed); HingeJoint 59 (Joint, sealed); "
    "PolygonCollider2D 60 (Collider2D, sealed); BoxCollider2D 61 (Collider2D, sealed); "
    "PhysicsMaterial2D 62 (NamedObject); MeshCollider 64 (Collider, sealed); BoxCollider 65 (Collider, sealed)";

struct IndependentRow
{
    std::string name, base;
    int classID;
    bool isAbstract, isSealed;
};

// Splits the text at semicolons and reads each item as a name, an ID and a bracketed part. "Camera
// 20 (Behaviour, sealed)" becomes name Camera, ID 20, base Behaviour, sealed but not abstract.
std::vector<IndependentRow> ParseIndependentList()
{
    std::vector<IndependentRow> rows;
    std::string text = kIndependentClassList;
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = text.find(';', at);
        // The last item has no semicolon after it, so it runs to the end of the text; "at" then
        // lies past the end and the loop stops.
        if (end == std::string::npos)
            end = text.size();
        std::string item = text.substr(at, end - at);
        at = end + 1;
        while (!item.empty() && item[0] == ' ')
            item.erase(0, 1);
        IndependentRow row;
        char name[64], inside[64];
        int id;
        // The widths of 63 leave room for the terminator in the 64-byte buffers. An item without
        // all three parts is skipped, which the row count in the test below brings to light.
        if (sscanf(item.c_str(), "%63s %d (%63[^)])", name, &id, inside) != 3)
            continue;
        std::string flags = inside;
        row.name = name;
        row.classID = id;
        // Without a comma, find returns npos and substr takes the whole text, so "(Component)"
        // gives the base Component.
        row.base = flags.substr(0, flags.find(','));
        row.isAbstract = flags.find("abstract") != std::string::npos;
        row.isSealed = flags.find("sealed") != std::string::npos;
        rows.push_back(row);
    }
    return rows;
}
} // namespace

TEST_F(ClassRegistryTest, RegistryAgreesWithAnIndependentList)
{
    const std::vector<IndependentRow> rows = ParseIndependentList();
    // Guards against rows lost in parsing, which would otherwise go unchecked without any failure.
    ASSERT_EQ(44u, rows.size());
    for (const IndependentRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        RTTI* rtti = Object::ClassIDToRTTI(row.classID);
        ASSERT_NE(nullptr, rtti);
        EXPECT_STREQ(row.name.c_str(), Object::ClassIDToString(row.classID));
        EXPECT_EQ(row.classID, Object::StringToClassID(row.name.c_str()));
        EXPECT_EQ(row.isAbstract, rtti->isAbstract);
        EXPECT_EQ(row.isSealed, Object::IsClassIDSealed(row.classID));
        // The root is listed with the base "none", which is not a class name, so its base pointer
        // is checked for null instead.
        if (row.classID == 0)
            EXPECT_EQ(nullptr, rtti->base);
        else
            EXPECT_EQ(row.base, Object::ClassIDToString(Object::GetSuperClassID(row.classID)));
    }
}
