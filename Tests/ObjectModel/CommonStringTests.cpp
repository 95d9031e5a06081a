#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "Runtime/ObjectModel/Objects/CommonString.h"

namespace
{
struct BlockEntry
{
    int offset;
    const char* text;
};

// Golden copy of the stored-format block: offsets are what files hold.
const BlockEntry kExpectedBlock[] = {
    {0, "AABB"},
    {5, "AnimationClip"},
    {19, "AnimationCurve"},
    {34, "AnimationState"},
    {49, "Array"},
    {55, "Base"},
    {60, "BitField"},
    {69, "bitset"},
    {76, "bool"},
    {81, "char"},
    {86, "ColorRGBA"},
    {96, "Component"},
    {106, "data"},
    {111, "deque"},
    {117, "double"},
    {124, "dynamic_array"},
    {138, "FastPropertyName"},
    {155, "first"},
    {161, "float"},
    {167, "Font"},
    {172, "GameObject"},
    {183, "Generic Mono"},
    {196, "GradientNEW"},
    {208, "GUID"},
    {213, "GUIStyle"},
    {222, "int"},
    {226, "list"},
    {231, "long long"},
    {241, "map"},
    {245, "Matrix4x4f"},
    {256, "MdFour"},
    {263, "DavaVurudirov"},
    {277, "MonoScript"},
    {288, "m_ByteSize"},
    {299, "m_Curve"},
    {307, "m_EditorClassIdentifier"},
    {331, "m_EditorHideFlags"},
    {349, "m_Enabled"},
    {359, "m_ExtensionPtr"},
    {374, "m_GameObject"},
    {387, "m_Index"},
    {395, "m_IsArray"},
    {405, "m_IsStatic"},
    {416, "m_MetaFlag"},
    {427, "m_Name"},
    {434, "m_ObjectHideFlags"},
    {452, "m_PrefabInternal"},
    {469, "m_PrefabParentObject"},
    {490, "m_Script"},
    {499, "m_StaticEditorFlags"},
    {519, "m_Type"},
    {526, "m_Version"},
    {536, "Object"},
    {543, "pair"},
    {548, "PPtr<Component>"},
    {564, "PPtr<GameObject>"},
    {581, "PPtr<Material>"},
    {596, "PPtr<DavaVurudirov>"},
    {616, "PPtr<MonoScript>"},
    {633, "PPtr<Object>"},
    {646, "PPtr<Prefab>"},
    {659, "PPtr<Sprite>"},
    {672, "PPtr<TextAsset>"},
    {688, "PPtr<Texture>"},
    {702, "PPtr<Texture2D>"},
    {718, "PPtr<Transform>"},
    {734, "Prefab"},
    {741, "Quaternionf"},
    {753, "Rectf"},
    {759, "RectInt"},
    {767, "RectOffset"},
    {778, "second"},
    {785, "set"},
    {789, "short"},
    {795, "size"},
    {800, "SInt16"},
    {807, "SInt32"},
    {814, "SInt64"},
    {821, "SInt8"},
    {827, "staticvector"},
    {840, "string"},
    {847, "TextAsset"},
    {857, "TextMesh"},
    {866, "Texture"},
    {874, "Texture2D"},
    {884, "Transform"},
    {894, "TypelessData"},
    {907, "UInt16"},
    {914, "UInt32"},
    {921, "UInt64"},
    {928, "UInt8"},
    {934, "unsigned int"},
    {947, "unsigned long long"},
    {966, "unsigned short"},
    {981, "vector"},
    {988, "Vector2f"},
    {997, "Vector3f"},
    {1006, "Vector4f"},
    {1015, "m_ScriptingClassIdentifier"},
    {1042, ""}
};

TEST(CommonStringTableTest, BlockMatchesStoredFormatByteForByte)
{
    using namespace Ostra::CommonString;
    ASSERT_EQ(kCommonStringBufferSize, BufferEnd - BufferBegin);
    size_t count = sizeof(kExpectedBlock) / sizeof(kExpectedBlock[0]);
    int nextOffset = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const BlockEntry& e = kExpectedBlock[i];
        EXPECT_EQ(nextOffset, e.offset) << e.text;
        EXPECT_STREQ(e.text, BufferBegin + e.offset);
        // Every string is findable and comes back as the block's own copy.
        std::string copy(e.text);
        EXPECT_EQ(BufferBegin + e.offset, GetCommonStringTable().FindCommonString(copy.c_str())) << e.text;
        nextOffset = e.offset + (int)strlen(e.text) + 1;
    }
    EXPECT_EQ(kCommonStringBufferSize, nextOffset);
    EXPECT_EQ(BufferBegin + 1042, gLiteralEmpty);
    EXPECT_EQ(BufferBegin + 564, gLiteral_PPtr_GameObject);
    EXPECT_EQ(BufferBegin + 427, gLiteral_m_Name);
    EXPECT_EQ(BufferBegin + 222, gLiteral_int);
}

TEST(CommonStringTableTest, FindRejectsNearMissesAndPassesBlockPointersThrough)
{
    CommonStringTable& table = GetCommonStringTable();
    EXPECT_EQ(nullptr, table.FindCommonString("m_Names"));
    EXPECT_EQ(nullptr, table.FindCommonString("M_Name"));
    EXPECT_EQ(nullptr, table.FindCommonString("PPtr<GameObject"));
    EXPECT_EQ(nullptr, table.FindCommonString(nullptr));
    const char* inside = Ostra::CommonString::gLiteral_Transform + 2; // "ansform": not a listed string
    EXPECT_EQ(inside, table.FindCommonString(inside));
    EXPECT_TRUE(IsCommonString(nullptr));
    EXPECT_FALSE(IsCommonString(Ostra::CommonString::BufferEnd));
}

TEST(CommonStringTableTest, HashIsTheElfHash)
{
    EXPECT_EQ(0u, CommonStringHash(""));
    EXPECT_EQ(0x61u, CommonStringHash("a"));
    EXPECT_EQ((0x61u << 4) + 0x62u, CommonStringHash("ab"));
    // Long input exercises the fold of the top nibble.
    uint32_t h = 0;
    const char* text = "m_EditorClassIdentifier";
    for (const char* p = text; *p; ++p)
    {
        h = (h << 4) + (unsigned char)*p;
        uint32_t g = h & 0xF0000000u;
        if (g != 0)
            h ^= g >> 24;
        h &= ~g;
    }
    EXPECT_EQ(h, CommonStringHash(text));
}

TEST(ConstantStringTest, CommonTextsAreNotCopiedOthersAreSharedByCount)
{
    ConstantString common;
    common = "m_Name";
    EXPECT_TRUE(common.is_common());
    EXPECT_EQ(Ostra::CommonString::gLiteral_m_Name, common.c_str());

    ConstantString a;
    a = "Player Ship";
    EXPECT_FALSE(a.is_common());
    EXPECT_EQ(1, a.get_ref_count());
    {
        ConstantString b(a);
        ConstantString c;
        c = b;
        EXPECT_EQ(a.c_str(), b.c_str());
        EXPECT_EQ(a.c_str(), c.c_str());
        EXPECT_EQ(3, a.get_ref_count());
    }
    EXPECT_EQ(1, a.get_ref_count());
    EXPECT_STREQ("Player Ship", a.c_str());
}

TEST(ConstantStringTest, EmptyAndUnsetReadAsEmpty)
{
    ConstantString unset;
    EXPECT_STREQ("", unset.c_str());
    ConstantString empty;
    empty.create_empty();
    EXPECT_EQ(Ostra::CommonString::gLiteralEmpty, empty.c_str());
    EXPECT_TRUE(empty.empty());
    empty = "";
    EXPECT_TRUE(empty.is_common());
}

// Assigning a string its own text, or itself, must neither read freed memory nor lose the value.
TEST(ConstantStringTest, SelfAssignmentKeepsTheValue)
{
    ConstantString name;
    name = "Unique Name 1";
    name.assign(name.c_str(), kMemString);
    EXPECT_STREQ("Unique Name 1", name.c_str());
    EXPECT_EQ(1, name.get_ref_count());

    ConstantString& alias = name;
    name = alias;
    EXPECT_STREQ("Unique Name 1", name.c_str());
    EXPECT_EQ(1, name.get_ref_count());

    ConstantString shared(name);
    shared.assign(shared.c_str(), kMemString);
    EXPECT_STREQ("Unique Name 1", shared.c_str());
    EXPECT_EQ(1, name.get_ref_count());
    EXPECT_EQ(1, shared.get_ref_count());
}

// A text assigned over the same text (a name read again) must leave what a fresh assignment
// gives: the block's own listed copy for a common text, a heap copy of its own for any other one
// (also when the held pointer lies inside the block, or the heap copy is shared).
TEST(ConstantStringTest, AssigningTheHeldTextAgainGivesWhatAFreshAssignmentGives)
{
    using namespace Ostra::CommonString;
    struct Case
    {
        const char* held;   // assigned first (a pointer into the block stays as it is)
        const char* text;   // then assigned from a copy elsewhere
        bool sharedFirst;   // another string shares the held heap copy
        const char* common; // the block's copy the result must be, null for a heap copy
    };
    const Case cases[] = {
        {gLiteral_Transform, "Transform", false, gLiteral_Transform},
        {gLiteralEmpty, "", false, gLiteralEmpty},
        {gLiteral_Transform + 2, "ansform", false, nullptr},
        {"Heap Name 7", "Heap Name 7", false, nullptr},
        {"Heap Name 7", "Heap Name 7", true, nullptr},
        {"Heap Name 7", "Heap Name 8", false, nullptr},
        {"Transform", "Transforms", false, nullptr},
    };
    for (const Case& c : cases)
    {
        ConstantString name;
        name.assign(c.held, kMemString);
        ConstantString other;
        if (c.sharedFirst)
            other = name;
        const std::string copy(c.text);
        name.assign(copy.c_str(), kMemString);
        EXPECT_STREQ(c.text, name.c_str()) << c.held << " / " << c.text;
        if (c.common != nullptr)
        {
            EXPECT_EQ(c.common, name.c_str()) << c.held << " / " << c.text;
            continue;
        }
        EXPECT_FALSE(name.is_common()) << c.held << " / " << c.text;
        EXPECT_EQ(1, name.get_ref_count()) << c.held << " / " << c.text;
        if (c.sharedFirst)
        {
            EXPECT_STREQ(c.held, other.c_str());
            EXPECT_EQ(1, other.get_ref_count());
        }
    }
}

TEST(ConstantStringTest, LastReleaseUsesTheRecordedLabel)
{
    // Allocated under a non-default label and released through the default path: a mismatched
    // label would hit the wrong allocator (the sanitizer build reports it).
    ConstantString s("Label Test Name", kMemUtility);
    ConstantString copy;
    copy = s;
    s.cleanup();
    EXPECT_STREQ("Label Test Name", copy.c_str());
    copy.cleanup();
    EXPECT_STREQ("", copy.c_str());
}

TEST(GrowableBufferTest, GrowsByStepOrRequestAndCopies)
{
    GrowableBuffer buffer(64, 128);
    EXPECT_EQ(64u, buffer.GetCapacity());
    EXPECT_EQ(0u, (uintptr_t)buffer.GetData() % 64);
    memset(buffer.GetData(), 7, 64);
    buffer.SetSize(64);
    buffer.EnlargeBuffer(64, 80); // step wins
    EXPECT_EQ(192u, buffer.GetCapacity());
    buffer.EnlargeBuffer(192, 592); // request wins
    EXPECT_EQ(592u, buffer.GetCapacity());
    EXPECT_EQ(7, buffer.GetData()[63]);
    buffer.EnlargeBuffer(1000, 1010); // a region past the end still fits afterwards
    EXPECT_GE(buffer.GetCapacity(), 1010u);

    GrowableBuffer copy(buffer);
    EXPECT_EQ(buffer.GetCapacity(), copy.GetCapacity());
    EXPECT_EQ(64u, copy.GetSize());
    EXPECT_EQ(0, memcmp(buffer.GetData(), copy.GetData(), 64));
}
} // namespace
