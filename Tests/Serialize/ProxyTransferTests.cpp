/*
 * Checks the type trees that ProxyTransfer builds when it runs a type's Transfer method: node
 * order, type names, byte sizes, meta flags, indices, versions and byte offsets. Some tests hand a
 * value to GenerateTypeTreeForValue, often through Print, which also returns the tree as text to
 * compare with a golden string. Others drive ProxyTransfer directly, where BeginTransfer and
 * EndTransfer must be paired because their nesting decides which node is the parent. A parent is
 * stored before its children and siblings follow in transfer order, so tests address nodes by
 * position, and reordering a Transfer method here shifts the numbers they use.
 */
#include <gtest/gtest.h>

#include <stddef.h>
#include <map>
#include <vector>

#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Serialize/ProxyTransfer.h"

namespace
{
struct Inner
{
    int32_t a;
    float b;
    static const char* GetTypeString() { return "Inner"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
    }
};

struct Sample
{
    int32_t m_Count;
    bool m_On;
    core::string m_Name;
    std::vector<int32_t> m_List;
    Inner m_Inner;
    static const char* GetTypeString() { return "Sample"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version belongs to the node that is open at this point, here the root, where the
        // test finds the 3.
        transfer.SetVersion(3);
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_On, "m_On");
        // Marks the field transferred just before it, so m_On gets 16384 in the golden tree.
        // Moving this call would move the mark.
        transfer.Align();
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_List, "m_List");
        transfer.Transfer(m_Inner, "m_Inner");
    }
};

// Aligns inside a nested type, so the mark has to climb two levels, from flag through Mid to
// Outer.
struct Mid
{
    bool flag;
    static const char* GetTypeString() { return "Mid"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(flag, "flag");
        transfer.Align();
    }
};

struct Outer
{
    Mid mid;
    // Follows the aligned sibling to show that the mark goes up the tree and not sideways.
    int32_t after;
    static const char* GetTypeString() { return "Outer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(mid, "mid");
        transfer.Transfer(after, "after");
    }
};

struct Containers
{
    std::map<int32_t, float> m_Map;
    unsigned m_BlobSize;
    StreamingInfo m_Stream;
    static const char* GetTypeString() { return "Containers"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Map, "m_Map");
        // The blob takes two calls, the size first and then the bytes. This struct never calls
        // Align, yet m_Blob carries 16384 in the golden tree, so that mark comes from the typeless
        // transfer itself.
        transfer.TransferTypeless(&m_BlobSize, "m_Blob");
        transfer.TransferTypelessData(m_BlobSize, nullptr);
        transfer.TransferResourceImage(kResourceImageDefault, "m_Stream", m_Stream, nullptr, 0);
    }
};

// Fills the caller's tree as well as returning the text, so that a test can go on to inspect the
// nodes. The root is always named "Base".
template<class T>
core::string Print(T& value, TypeTree& tree, TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    GenerateTypeTreeForValue(value, "Base", tree, flags);
    core::string text;
    tree.Root().DebugPrint(text);
    return text;
}
} // namespace

TEST(ProxyTransfer, SampleClassTreeMatchesGolden)
{
    Sample sample;
    TypeTree tree;
    // ByteSize -1 means variable size, and one such child makes its parent -1 too: the string and
    // the list do that to the root, while m_Inner keeps 4 + 4 = 8. 16384 marks a node that aligns
    // after itself and 32768 one with an aligning node below it. The string's Array shows 16385,
    // which is 16384 plus a flag of 1 that its children share. The int list has no alignment mark
    // at all.
    const char* expected =
        "Base Type:Sample ByteSize:-1 MetaFlag:32768 (node index: 0)\n"
        "\tm_Count Type:int ByteSize:4 MetaFlag:0 (node index: 1)\n"
        "\tm_On Type:bool ByteSize:1 MetaFlag:16384 (node index: 2)\n"
        "\tm_Name Type:string ByteSize:-1 MetaFlag:32768 (node index: 3)\n"
        "\t\tArray Type:Array ByteSize:-1 MetaFlag:16385 IsArray (node index: 4)\n"
        "\t\t\tsize Type:int ByteSize:4 MetaFlag:1 (node index: 5)\n"
        "\t\t\tdata Type:char ByteSize:1 MetaFlag:1 (node index: 6)\n"
        "\tm_List Type:vector ByteSize:-1 MetaFlag:0 (node index: 7)\n"
        "\t\tArray Type:Array ByteSize:-1 MetaFlag:0 IsArray (node index: 8)\n"
        "\t\t\tsize Type:int ByteSize:4 MetaFlag:0 (node index: 9)\n"
        "\t\t\tdata Type:int ByteSize:4 MetaFlag:0 (node index: 10)\n"
        "\tm_Inner Type:Inner ByteSize:8 MetaFlag:0 (node index: 11)\n"
        "\t\ta Type:int ByteSize:4 MetaFlag:0 (node index: 12)\n"
        "\t\tb Type:float ByteSize:4 MetaFlag:0 (node index: 13)\n";
    EXPECT_STREQ(expected, Print(sample, tree).c_str());
    EXPECT_EQ(3, tree.Nodes()[0].m_Version);
    // When no fields are skipped, each node's index is simply its position.
    for (size_t i = 0; i < tree.Nodes().size(); ++i)
        EXPECT_EQ((int32_t)i, tree.Nodes()[i].m_Index);
}

TEST(ProxyTransfer, ContainersTypelessAndResourceImageMatchGolden)
{
    Containers value;
    TypeTree tree;
    // The pair inside the map is fixed at 4 + 4 = 8 bytes although the map itself is variable.
    // m_Blob is an array node itself, with size and data directly below it, whereas the map puts a
    // separate Array node in between. In m_Stream it is the path string that brings both the -1
    // and the 32768.
    const char* expected =
        "Base Type:Containers ByteSize:-1 MetaFlag:32768 (node index: 0)\n"
        "\tm_Map Type:map ByteSize:-1 MetaFlag:0 (node index: 1)\n"
        "\t\tArray Type:Array ByteSize:-1 MetaFlag:0 IsArray (node index: 2)\n"
        "\t\t\tsize Type:int ByteSize:4 MetaFlag:0 (node index: 3)\n"
        "\t\t\tdata Type:pair ByteSize:8 MetaFlag:0 (node index: 4)\n"
        "\t\t\t\tfirst Type:int ByteSize:4 MetaFlag:0 (node index: 5)\n"
        "\t\t\t\tsecond Type:float ByteSize:4 MetaFlag:0 (node index: 6)\n"
        "\tm_Blob Type:TypelessData ByteSize:-1 MetaFlag:16384 IsArray (node index: 7)\n"
        "\t\tsize Type:int ByteSize:4 MetaFlag:0 (node index: 8)\n"
        "\t\tdata Type:UInt8 ByteSize:1 MetaFlag:0 (node index: 9)\n"
        "\tm_Stream Type:StreamingInfo ByteSize:-1 MetaFlag:32768 (node index: 10)\n"
        "\t\toffset Type:unsigned int ByteSize:4 MetaFlag:0 (node index: 11)\n"
        "\t\tsize Type:unsigned int ByteSize:4 MetaFlag:0 (node index: 12)\n"
        "\t\tpath Type:string ByteSize:-1 MetaFlag:32768 (node index: 13)\n"
        "\t\t\tArray Type:Array ByteSize:-1 MetaFlag:16385 IsArray (node index: 14)\n"
        "\t\t\t\tsize Type:int ByteSize:4 MetaFlag:1 (node index: 15)\n"
        "\t\t\t\tdata Type:char ByteSize:1 MetaFlag:1 (node index: 16)\n";
    EXPECT_STREQ(expected, Print(value, tree).c_str());
}

// Alignment bytes are not counted; the "a child aligns" mark climbs to every ancestor.
TEST(ProxyTransfer, AlignedBoolMarksEveryAncestorAndSizesStayPlainSums)
{
    Outer outer;
    TypeTree tree;
    Print(outer, tree);
    const TypeTreeNode* nodes = tree.Nodes().data();
    // Stops the test here if the tree has another shape, since the lines below index nodes without
    // a bounds check.
    ASSERT_EQ(4u, tree.Nodes().size());
    EXPECT_EQ(1, nodes[1].m_ByteSize);                 // mid
    EXPECT_EQ((uint32_t)kChildAlignsField, nodes[1].m_MetaFlag);
    EXPECT_EQ((uint32_t)kAlignAfterField, nodes[2].m_MetaFlag); // flag
    EXPECT_EQ(0u, nodes[3].m_MetaFlag);                // after: the mark is not inherited
    // 1 for mid plus 4 for after. The three bytes that would pad flag to a 4-byte boundary are
    // left out.
    EXPECT_EQ(5, nodes[0].m_ByteSize);
    EXPECT_EQ((uint32_t)kChildAlignsField, nodes[0].m_MetaFlag);

    // Only fixed-width fields: plain sum, no mark.
    ColorRGBAf color(0.f, 0.f, 0.f, 0.f);
    EXPECT_EQ(core::string("Base Type:ColorRGBA ByteSize:16 MetaFlag:0 (node index: 0)\n"
                           "\tr Type:float ByteSize:4 MetaFlag:0 (node index: 1)\n"
                           "\tg Type:float ByteSize:4 MetaFlag:0 (node index: 2)\n"
                           "\tb Type:float ByteSize:4 MetaFlag:0 (node index: 3)\n"
                           "\ta Type:float ByteSize:4 MetaFlag:0 (node index: 4)\n"),
              Print(color, tree));
}

TEST(ProxyTransfer, AlignWithoutChildrenChangesNothing)
{
    TypeTree tree;
    int32_t value = 0;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &value, sizeof(value));
    proxy.BeginTransfer("Base", "Empty", &value, kNoTransferMetaFlags);
    // Align acts on the last child of the open node. There is none yet, so no node is marked, not
    // even the open one.
    proxy.Align();
    EXPECT_EQ(0u, tree.Nodes()[0].m_MetaFlag);
    proxy.EndTransfer();
    // Closing the root leaves no node active, which sets up the extra EndTransfer below.
    EXPECT_TRUE(proxy.GetActiveNode().IsNull());
    EXPECT_EQ(1u, tree.Nodes().size());
    // Ending with no node open is harmless.
    proxy.EndTransfer();
    // The size is the sum of the children, so a node without any gets 0 although value itself
    // takes 4 bytes.
    EXPECT_EQ(0, tree.Nodes()[0].m_ByteSize);
}

TEST(ProxyTransfer, UnindexedFieldsAreSkippedOnlyWhenAsked)
{
    struct Case
    {
        TransferInstructionFlags flags;
        int32_t indices[5];
    };
    // The nodes are Base, first, hidden, a and next. With the flag set, hidden and its child a get
    // -1 and use up no number, so next becomes 2 and not 4.
    const Case cases[] = {
        {kNoTransferInstructionFlags, {0, 1, 2, 3, 4}},
        {kSkipUnindexedFields, {0, 1, -1, -1, 2}},
    };
    for (const Case& c : cases)
    {
        TypeTree tree;
        Inner fields = {};
        Inner hidden = {};
        ProxyTransfer proxy(tree, c.flags, &fields, sizeof(fields));
        proxy.BeginTransfer("Base", "Root", &fields, kNoTransferMetaFlags);
        proxy.Transfer(fields.a, "first");
        // The child inherits the parent's unindexed mark.
        proxy.BeginTransfer("hidden", "Inner", &hidden, kUnindexedField);
        proxy.Transfer(hidden.a, "a");
        // Closing hidden makes Base the active node again, so next becomes its child and is free
        // of the unindexed mark.
        proxy.EndTransfer();
        proxy.Transfer(fields.b, "next");
        proxy.EndTransfer();
        ASSERT_EQ(5u, tree.Nodes().size());
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(c.indices[i], tree.Nodes()[i].m_Index) << "flags " << (int)c.flags << " node " << i;
    }
}

TEST(ProxyTransfer, ByteOffsetsInsideObjectScriptObjectOrNeither)
{
    Sample sample;
    TypeTree tree;
    Print(sample, tree);
    EXPECT_EQ(0u, TypeTreeIterator(&tree, 0).ByteOffset());
    EXPECT_EQ((uint32_t)offsetof(Sample, m_Count), TypeTreeIterator(&tree, 1).ByteOffset());
    // Node 13 is b inside m_Inner. Its offset counts from the start of the whole Sample, so the
    // two offsets are added.
    EXPECT_EQ((uint32_t)(offsetof(Sample, m_Inner) + offsetof(Inner, b)), TypeTreeIterator(&tree, 13).ByteOffset());
    // Array bookkeeping and elements are not fields of the object.
    EXPECT_EQ(0xFFFFFFFFu, TypeTreeIterator(&tree, 8).ByteOffset());
    EXPECT_EQ(0xFFFFFFFFu, TypeTreeIterator(&tree, 10).ByteOffset());

    TypeTree scripted;
    // Three separate variables, so that a field's address falls inside the native object, inside
    // the script object or in neither.
    Inner native = {};
    Inner script = {};
    int32_t outside = 0;
    ProxyTransfer proxy(scripted, kNoTransferInstructionFlags, &native, sizeof(native));
    // Set before the first transfer, so that the script object's range is known by the time its
    // field arrives.
    proxy.SetScriptingObject(&script, sizeof(script));
    proxy.BeginTransfer("Base", "Root", &native, kNoTransferMetaFlags);
    proxy.Transfer(native.b, "native");
    proxy.Transfer(script.b, "script");
    proxy.Transfer(outside, "outside");
    proxy.EndTransfer();
    EXPECT_EQ((uint32_t)offsetof(Inner, b), TypeTreeIterator(&scripted, 1).ByteOffset());
    // Both fields sit at offset 4 in their own object, so only the top bit tells them apart: the
    // script field reads 0x80000004.
    EXPECT_EQ((uint32_t)offsetof(Inner, b) | 0x80000000u, TypeTreeIterator(&scripted, 2).ByteOffset());
    EXPECT_EQ(0xFFFFFFFFu, TypeTreeIterator(&scripted, 3).ByteOffset());
}

// A curve stores its keys as one "Keyframe" element whatever it holds; the version lands on the root.
TEST(ProxyTransfer, AnimationCurveTreeMatchesGolden)
{
    AnimationCurveTpl<float> curve;
    // Adds one key to show that the tree still has a single data node, which describes the element
    // type and not the contents.
    curve.GetKeys().push_back(KeyframeTpl<float>(1.0f, 2.0f));
    TypeTree tree;
    // A Keyframe is four floats, 4 * 4 = 16 bytes. Every node below the root carries flag 1 while
    // the root itself stays at 0, and no node has an alignment mark.
    const char* expected =
        "Base Type:AnimationCurve ByteSize:-1 MetaFlag:0 (node index: 0)\n"
        "\tm_Curve Type:vector ByteSize:-1 MetaFlag:1 (node index: 1)\n"
        "\t\tArray Type:Array ByteSize:-1 MetaFlag:1 IsArray (node index: 2)\n"
        "\t\t\tsize Type:int ByteSize:4 MetaFlag:1 (node index: 3)\n"
        "\t\t\tdata Type:Keyframe ByteSize:16 MetaFlag:1 (node index: 4)\n"
        "\t\t\t\ttime Type:float ByteSize:4 MetaFlag:1 (node index: 5)\n"
        "\t\t\t\tvalue Type:float ByteSize:4 MetaFlag:1 (node index: 6)\n"
        "\t\t\t\tinSlope Type:float ByteSize:4 MetaFlag:1 (node index: 7)\n"
        "\t\t\t\toutSlope Type:float ByteSize:4 MetaFlag:1 (node index: 8)\n"
        "\tm_PreInfinity Type:int ByteSize:4 MetaFlag:1 (node index: 9)\n"
        "\tm_PostInfinity Type:int ByteSize:4 MetaFlag:1 (node index: 10)\n"
        "\tm_RotationOrder Type:int ByteSize:4 MetaFlag:1 (node index: 11)\n";
    EXPECT_STREQ(expected, Print(curve, tree).c_str());
    // The test never sets a version, so the 2 comes from the curve's own transfer.
    EXPECT_EQ(2, tree.Nodes()[0].m_Version);
}

TEST(ProxyTransfer, ObjectReferenceIsFileIDAndPathID)
{
    PPtr<Object> reference;
    TypeTree tree;
    // Called directly and not through Print because the root needs a field name of its own and the
    // nodes are checked one by one.
    GenerateTypeTreeForValue(reference, "m_Target", tree, kNoTransferInstructionFlags);
    ASSERT_EQ(3u, tree.Nodes().size());
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("PPtr<Object>", root.Type().c_str());
    // 4 for the file ID plus 8 for the path ID, the plain sum with no padding before the 64-bit
    // field.
    EXPECT_EQ(12, root.GetNode()->m_ByteSize);
    TypeTreeIterator fileID = root.Children();
    EXPECT_STREQ("m_FileID", fileID.Name().c_str());
    EXPECT_STREQ("int", fileID.Type().c_str());
    EXPECT_EQ(4, fileID.GetNode()->m_ByteSize);
    // Masked so that only this flag is tested; other bits may be set without failing the check.
    EXPECT_EQ((uint32_t)kInternalField, fileID.GetNode()->m_MetaFlag & (uint32_t)kInternalField);
    // Next moves on to the sibling, so this relies on the file ID being transferred before the
    // path ID.
    TypeTreeIterator pathID = fileID.Next();
    EXPECT_STREQ("m_PathID", pathID.Name().c_str());
    EXPECT_STREQ("SInt64", pathID.Type().c_str());
    EXPECT_EQ(8, pathID.GetNode()->m_ByteSize);
    EXPECT_EQ((uint32_t)kInternalField, pathID.GetNode()->m_MetaFlag & (uint32_t)kInternalField);
}
