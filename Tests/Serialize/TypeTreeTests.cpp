#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Serialize/TypeTree.h"
#include "SerializeTestSupport.h"

namespace
{
// The tree of a class "Foo" with one int field "m_X".
void BuildFoo(TypeTree& tree)
{
    TypeTreeIterator root = tree.Root();
    tree.AssignTypeString(root, "Foo");
    tree.AssignNameString(root, "Base");
    tree.GetNode(root).m_ByteSize = 4;
    TypeTreeIterator x = tree.AddChild(root);
    tree.AssignTypeString(x, "int");
    tree.AssignNameString(x, "m_X");
    tree.GetNode(x).m_ByteSize = 4;
    tree.GetNode(x).m_Index = 0;
}

// Appends one node of the recursive stored form (file versions other than 2 and 3).
void PutInt(std::vector<uint8_t>& out, int32_t v, bool swap = false)
{
    if (swap)
        SwapEndianBytes(v);
    out.insert(out.end(), (uint8_t*)&v, (uint8_t*)&v + 4);
}
void PutNode(std::vector<uint8_t>& out, const char* type, const char* name, int32_t children, int version = 15,
             bool swap = false)
{
    out.insert(out.end(), type, type + strlen(type) + 1);
    out.insert(out.end(), name, name + strlen(name) + 1);
    PutInt(out, 4, swap);
    if (version == 2)
        PutInt(out, 99, swap);
    if (version != 3)
        PutInt(out, 7, swap);
    PutInt(out, 0, swap);
    PutInt(out, 2, swap);
    if (version != 3)
        PutInt(out, 0x4000, swap);
    PutInt(out, children, swap);
}

bool ReadRecursive(const std::vector<uint8_t>& bytes, TypeTree& tree, int version, bool swap = false)
{
    const uint8_t* cursor = bytes.data();
    return ReadTypeTree(tree, cursor, bytes.data() + bytes.size(), version, swap);
}
} // namespace

TEST(TypeTree, SampleClassOffsetsBlobAndDebugPrint)
{
    TypeTree tree;
    BuildFoo(tree);
    const dynamic_array<TypeTreeNode>& nodes = tree.Nodes();
    ASSERT_EQ(2u, nodes.size());
    EXPECT_EQ(0x80000037u, nodes[0].m_NameStrOffset) << "Base";
    EXPECT_EQ(0x800000DEu, nodes[1].m_TypeStrOffset) << "int";
    EXPECT_EQ(0u, nodes[0].m_TypeStrOffset);
    EXPECT_EQ(4u, nodes[1].m_NameStrOffset);
    EXPECT_EQ(std::string("Foo\0m_X\0", 8), std::string(tree.StringBuffer().data(), tree.StringBuffer().size()));
    EXPECT_EQ(1, nodes[1].m_Level);

    dynamic_array<uint8_t> blob;
    WriteTypeTree(tree, blob, false);
    EXPECT_EQ(8u + 48u + 8u, blob.size());

    core::string text;
    tree.Root().DebugPrint(text, 0);
    EXPECT_EQ(core::string("Base Type:Foo ByteSize:4 MetaFlag:0 (node index: 0)\n"
                           "\tm_X Type:int ByteSize:4 MetaFlag:0 (node index: 1)\n"),
              text);

    // Names given twice are stored once.
    TypeTreeIterator y = tree.AddChild(tree.Root());
    tree.AssignNameString(y, "m_X");
    tree.AssignTypeString(y, "Foo");
    EXPECT_EQ(8u, tree.StringBuffer().size());
}

TEST(TypeTree, BlobRoundTripBothOrders)
{
    TypeTree tree;
    BuildFoo(tree);
    tree.GetNode(tree.Root()).m_Version = 3;
    tree.GetNode(tree.Root()).m_MetaFlag = 0x8000;
    for (bool swap : {false, true})
    {
        dynamic_array<uint8_t> blob;
        blob.push_back(0xAA); // appended after what is there
        WriteTypeTree(tree, blob, swap);
        EXPECT_EQ(swap ? 0u : 2u, blob[1]) << "node count";
        EXPECT_EQ(swap ? 2u : 0u, blob[4]);
        TypeTree read;
        const uint8_t* cursor = blob.data() + 1;
        ASSERT_TRUE(ReadTypeTree(read, cursor, blob.data() + blob.size(), 17, swap));
        EXPECT_EQ(blob.data() + blob.size(), cursor);
        EXPECT_TRUE(IsStreamedBinaryCompatibleAndIndices(tree.Root(), read.Root()));
        EXPECT_EQ(3, read.Nodes()[0].m_Version);
        EXPECT_EQ(0x8000u, read.Nodes()[0].m_MetaFlag);
        EXPECT_TRUE(read.Root().Children().Name() == "m_X");
    }
}

TEST(TypeTree, BadBlobsAreRejected)
{
    TypeTree tree;
    BuildFoo(tree);
    dynamic_array<uint8_t> good;
    WriteTypeTree(tree, good, false);
    struct Case
    {
        const char* name;
        size_t at;
        uint32_t value;
        bool logs;
    };
    const Case cases[] = {
        {"own name offset past the buffer", 8 + 24 + 8, 8, true},
        {"name without terminator", 8 + 24 + 8, 7, true},
        {"common offset past the block", 8 + 4, 0x80000000u | 5000, true},
        {"level rising by two", 8 + 24 + 0, 0x00020001u, true}, // version 1, level 2
        {"more nodes than bytes", 0, 3, false},
        {"string size past the data", 4, 100, false},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        dynamic_array<uint8_t> bad(good);
        memcpy(bad.data() + c.at, &c.value, 4);
        if (strcmp(c.name, "name without terminator") == 0)
            bad[bad.size() - 1] = 'x';
        TypeTree read;
        const uint8_t* cursor = bad.data();
        EXPECT_FALSE(read.BlobRead(cursor, bad.data() + bad.size(), 17, false)) << c.name;
        EXPECT_EQ(1u, read.Nodes().size()) << c.name << ": the tree keeps its old nodes";
        if (strncmp(c.name, "more", 4) == 0)
        {
            EXPECT_EQ(bad.data() + 8, cursor);
        }
        EXPECT_EQ(c.logs ? 1u : 0u, log.Count("Fatal error while reading file. Header is invalid!")) << c.name;
    }
    TypeTree read;
    const uint8_t* cursor = good.data();
    EXPECT_FALSE(read.BlobRead(cursor, good.data() + 7, 17, false)) << "short header";
}

TEST(TypeTree, RecursiveFormVersionsAndRenames)
{
    for (int version : {2, 3, 5, 11})
    {
        for (bool swap : {false, true})
        {
            std::vector<uint8_t> bytes;
            PutNode(bytes, "Foo", "Base", 1, version, swap);
            PutNode(bytes, "SInt32", "m_X", 0, version, swap);
            TypeTree tree;
            ASSERT_TRUE(ReadRecursive(bytes, tree, version, swap)) << version;
            ASSERT_EQ(2u, tree.Nodes().size());
            const TypeTreeNode& x = tree.Nodes()[1];
            EXPECT_EQ(0x800000DEu, x.m_TypeStrOffset) << "SInt32 is read as int";
            EXPECT_EQ(2, x.m_Version);
            EXPECT_EQ(version == 3 ? -1 : 7, x.m_Index);
            EXPECT_EQ(version == 3 ? 0u : 0x4000u, x.m_MetaFlag);
            bytes.pop_back();
            TypeTree truncated;
            EXPECT_FALSE(ReadRecursive(bytes, truncated, version, swap));
        }
    }
}

TEST(TypeTree, RecursiveLimits)
{
    LogCapture log;
    for (int children : {5000, 5001, -1})
    {
        std::vector<uint8_t> bytes;
        PutNode(bytes, "Foo", "Base", children);
        for (int i = 0; i < children && i < 5000; ++i)
            PutNode(bytes, "int", "m_X", 0);
        TypeTree tree;
        EXPECT_EQ(children == 5000, ReadRecursive(bytes, tree, 11)) << children;
    }
    for (int depth : {50, 51})
    {
        std::vector<uint8_t> bytes;
        for (int i = 0; i < depth; ++i)
            PutNode(bytes, "Foo", "m_X", i + 1 < depth ? 1 : 0);
        TypeTree tree;
        EXPECT_EQ(depth == 50, ReadRecursive(bytes, tree, 11)) << depth;
    }
    EXPECT_EQ(3u, log.Count("Fatal error while reading file. Header is invalid!"));

    std::vector<uint8_t> versioned;
    PutInt(versioned, 3);
    PutNode(versioned, "Foo", "Base", 0, 3);
    TypeTree tree;
    const uint8_t* cursor = versioned.data();
    EXPECT_TRUE(ReadVersionedTypeTreeFromVector(tree, cursor, versioned.data() + versioned.size(), false));
    EXPECT_TRUE(tree.Root().Type() == "Foo");
    EXPECT_FALSE(ReadVersionedTypeTreeFromVector(tree, cursor, versioned.data() + versioned.size(), false));
    EXPECT_TRUE(tree.Root().Type() == "");
}

TEST(TypeTree, IterationQueriesAndAppend)
{
    // Base { a { b }, c { Array { size, data } } }, d at level 1 after a deeper run.
    TypeTree tree;
    TypeTreeIterator root = tree.Root();
    tree.AssignNameString(root, "Base");
    tree.AssignTypeString(root, "Thing");
    TypeTreeIterator a = tree.AddChild(root);
    tree.AssignNameString(a, "a");
    tree.AssignTypeString(a, "PPtr<Texture>");
    TypeTreeIterator b = tree.AddChild(a);
    tree.AssignNameString(b, "b");
    tree.AssignTypeString(b, "int");
    tree.GetNode(b).m_ByteSize = 4;
    TypeTreeIterator c = tree.AddChild(root);
    tree.AssignNameString(c, "c");
    tree.AssignTypeString(c, "vector");
    TypeTreeIterator array = tree.AddChild(c);
    tree.AssignNameString(array, "Array");
    tree.GetNode(array).m_IsArray = 1;
    TypeTreeIterator size = tree.AddChild(array);
    tree.AssignNameString(size, "size");
    tree.GetNode(size).m_ByteSize = 4;
    TypeTreeIterator data = tree.AddChild(array);
    tree.AssignNameString(data, "data");
    tree.AssignTypeString(data, "PPtr<$MyScript>");
    tree.GetNode(data).m_ByteSize = 12;

    EXPECT_EQ(a, root.Children());
    EXPECT_EQ(c, a.Next());
    EXPECT_TRUE(b.Next().IsNull()) << "the next node has a lower level";
    EXPECT_EQ(a, b.Father());
    EXPECT_EQ(c, a.Last());
    EXPECT_TRUE(root.Father().IsNull());
    EXPECT_TRUE(b.IsBasicDataType());
    EXPECT_FALSE(a.IsBasicDataType());
    EXPECT_EQ(2, GetTypeChildrenCount(root));
    EXPECT_EQ(data, GetContainerElementType(c));
    EXPECT_EQ(b, FindAttributeInTypeTreeNoArrays(root, "a.b"));
    EXPECT_TRUE(FindAttributeInTypeTreeNoArrays(root, "a.x").IsNull());
    EXPECT_EQ(1u, FindTypeTreeSeperator("a.b"));
    EXPECT_EQ(core::string("Texture"), ExtractPPtrClassName(a));
    EXPECT_EQ(core::string(""), ExtractPPtrClassName(data));
    EXPECT_EQ(core::string("MyScript"), ExtractMonoPPtrClassName(data));
    int32_t stored = 3;
    EXPECT_EQ(3, GetContainerArraySize(c, &stored));

    tree.AssignByteOffset(b, 16);
    EXPECT_EQ(16u, b.ByteOffset());
    EXPECT_EQ(0xFFFFFFFFu, a.ByteOffset());

    TypeTree copy;
    copy.AppendChildrenRange(root, 1, 2, true);
    ASSERT_EQ(5u, copy.Nodes().size()) << "only c and its subtree";
    EXPECT_TRUE(copy.Root().Type() == "Thing");
    EXPECT_EQ(1, copy.Nodes()[1].m_Level);
    EXPECT_EQ(4, copy.Nodes()[4].m_Index);
    EXPECT_EQ(-1, copy.Nodes()[2].m_ByteSize) << "arrays are variable";
    EXPECT_EQ(-1, copy.Nodes()[1].m_ByteSize);

    TypeTree ints;
    TypeTree foo;
    BuildFoo(foo);
    ints.AppendChildren(foo.Root());
    ints.AppendChildren(foo.Root());
    EXPECT_EQ(8, ints.Nodes()[0].m_ByteSize) << "sum of the children";
    EXPECT_FALSE(IsStreamedBinaryCompatible(ints.Root(), foo.Root()));
    TypeTree same(foo);
    EXPECT_TRUE(IsStreamedBinaryCompatible(same.Root(), foo.Root()));
    same.GetNode(same.Root().Children()).m_MetaFlag = kAlignAfterField;
    EXPECT_FALSE(IsStreamedBinaryCompatible(same.Root(), foo.Root()));
}
