/*
 * Pins down the exact bytes of serialized files for format versions from 5 to 17, in little- and
 * big-endian form. Expected arrays are built from macros that split numbers into bytes; one set of
 * content is written in each version and compared with the layout spelled out for it. Further
 * tests cover the header and the placement of object data, type trees in their two stored forms,
 * trees edited to describe old layouts, and real objects streamed through their Transfer method.
 * Only the last group needs the object system, so it has its own fixture, while the others work on
 * raw bytes.
 */
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Support/SerializedFileWriter.h"

using namespace TestSupport;

// Expected bytes are spelled out field by field; these only split a number into its bytes.
#define L16(v) (uint8_t)((v)&0xFF), (uint8_t)(((v) >> 8) & 0xFF)
// Like the other byte macros this expands to a comma-separated list, so it is usable only inside a
// braced initializer. B16(0x0102) gives 1, 2 while L16 gives 2, 1.
#define B16(v) (uint8_t)(((v) >> 8) & 0xFF), (uint8_t)((v)&0xFF)
// The cast comes before the shift so that negative values split cleanly: L32(-1) becomes four 0xFF
// bytes.
#define L32(v) L16((uint32_t)(v)), L16((uint32_t)(v) >> 16)
#define B32(v) B16((uint32_t)(v) >> 16), B16((uint32_t)(v))
#define L64(v) L32((uint64_t)(v)), L32((uint64_t)(v) >> 32)
// Widening to 64 bits first is required, as shifting a 32-bit value by 32 is undefined. B64(5)
// gives seven zero bytes and then 5.
#define B64(v) B32((uint64_t)(v) >> 32), B32((uint64_t)(v))
#define Z4 0, 0, 0, 0
#define Z16 Z4, Z4, Z4, Z4
// Eight bytes including the terminating zero; the offset sum in the type tree test counts on that
// length.
#define ENGINE_VERSION '5', '.', '4', '.', '4', 'p', '2', 0
#define LIBRARY_X 'l', 'i', 'b', 'r', 'a', 'r', 'y', '/', 'x', 0

namespace
{
typedef std::vector<uint8_t> Bytes;

// Streams to 10 bytes: the int, the bool with three bytes of padding, and the 16-bit value. No
// alignment follows the last field.
class FileSample : public Object
{
    DECLARE_OBJECT_CLASS(FileSample, Object, 314, false, false)
public:
    FileSample(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label, mode) {}
    int32_t m_Count = 0;
    bool m_Enabled = false;
    int16_t m_Small = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(m_Small, "m_Small");
    }
};
} // namespace

IMPLEMENT_OBJECT_SERIALIZE(FileSample)

namespace
{
const uint32_t kScriptID[4] = {1, 2, 3, 4};

// Two objects added out of path-ID order (a script component and a plain object), one script
// reference and one external.
SerializedFileWriter MakeSharedContent(int version, bool bigEndian)
{
    // The last argument switches type trees off, which is why the expected metadata has a zero
    // tree flag, or a type count of zero in the older layouts.
    SerializedFileWriter writer(version, bigEndian, false);
    // Stored by versions 7 to 13 in the layouts below; the newer ones and version 5 leave it out.
    // A value other than zero shows exactly where it sits.
    writer.SetLegacyWord(0x7777);
    const size_t plain = writer.AddType(310, nullptr);
    // The type ID is -1 and the script index 0. Version 17 stores class ID 114 for this entry,
    // while versions 13 to 16 store the negative type ID; in each of these the script ID comes
    // before the hash.
    const size_t script = writer.AddScriptType(-1, 0, kScriptID, nullptr);
    const uint8_t plainBytes[] = {0xAA, 0xBB, 0xCC, 0xDD};
    const uint8_t scriptBytes[] = {0x01};
    // Path ID 5 goes in before 2, but the object table is ordered by path ID. This is what makes
    // the expected entries start with 2 and its single byte.
    writer.AddRawObject(5, plain, plainBytes, sizeof(plainBytes));
    writer.AddRawObject(2, script, scriptBytes, sizeof(scriptBytes));
    // GetObject counts in the order of adding, so 0 is the object with path ID 5. The flag shows
    // up as the trailing 1 of its entry in versions 15 and 16 only.
    writer.GetObject(0).stripped = true;
    writer.AddScriptReference(1, 11500);
    SerializedFileExternal external;
    // guid[1] and guid[3] are left alone and are expected as zero, which makes a swapped or
    // missing word visible.
    external.guid[0] = 0x01020304;
    external.guid[2] = 14;
    external.type = 3;
    external.pathName = "library/x";
    writer.AddExternal(external);
    return writer;
}

// Version 17: keyed type list with class IDs, aligned 64-bit path IDs, type indices.
#define V17_METADATA(U16, U32, U64)                                                          \
    ENGINE_VERSION, U32(34), /* no type trees */ 0, U32(2),                                 \
        /* type 0 */ U32(310), 0, U16(-1), Z16,                                             \
        /* type 1, script: script ID then hash */ U32(114), 0, U16(0), U32(1), U32(2), U32(3), \
        U32(4), Z16,                                                                        \
        /* objects */ U32(2), /* pad */ 0, U64(2), U32(0), U32(1), U32(1),                  \
        U64(5), U32(8), U32(4), U32(0),                                                     \
        /* script types */ U32(1), U32(1), U64(11500),                                      \
        /* externals */ U32(1), 0, U32(0x01020304), U32(0), U32(14), U32(0), U32(3), LIBRARY_X, \
        /* user information */ 0

// Versions 15 and 16: type IDs, the script ID of a negative type ID, class ID, script index,
// stripped flag per object.
#define V16_METADATA(U16, U32, U64)                                                          \
    ENGINE_VERSION, U32(34), 0, U32(2),                                                     \
        U32(310), Z16,                                                                      \
        U32(-1), U32(1), U32(2), U32(3), U32(4), Z16,                                       \
        U32(2), 0, 0, 0, U64(2), U32(0), U32(1), U32(-1), U16(114), U16(0), 0,              \
        0, 0, 0, U64(5), U32(8), U32(4), U32(310), U16(310), U16(-1), 1,                    \
        U32(1), U32(1), 0, 0, 0, U64(11500),                                                \
        U32(1), 0, U32(0x01020304), U32(0), U32(14), U32(0), U32(3), LIBRARY_X, 0

// Version 14: as 16 without the stripped flag.
#define V14_METADATA(U16, U32, U64)                                                          \
    ENGINE_VERSION, U32(34), 0, U32(2),                                                     \
        U32(310), Z16,                                                                      \
        U32(-1), U32(1), U32(2), U32(3), U32(4), Z16,                                       \
        U32(2), 0, 0, 0, U64(2), U32(0), U32(1), U32(-1), U16(114), U16(0),                 \
        U64(5), U32(8), U32(4), U32(310), U16(310), U16(-1),                                \
        U32(1), U32(1), U64(11500),                                                         \
        U32(1), 0, U32(0x01020304), U32(0), U32(14), U32(0), U32(3), LIBRARY_X, 0

// Version 13: the legacy word, 32-bit path IDs without alignment.
#define V13_METADATA(U16, U32, U64)                                                          \
    ENGINE_VERSION, U32(34), 0, U32(2),                                                     \
        U32(310), Z16,                                                                      \
        U32(-1), U32(1), U32(2), U32(3), U32(4), Z16,                                       \
        U32(0x7777),                                                                        \
        U32(2), U32(2), U32(0), U32(1), U32(-1), U16(114), U16(0),                          \
        U32(5), U32(8), U32(4), U32(310), U16(310), U16(-1),                                \
        U32(1), U32(1), U32(11500),                                                         \
        U32(1), 0, U32(0x01020304), U32(0), U32(14), U32(0), U32(3), LIBRARY_X, 0

// Version 11: the old type list (no trees: count 0), script index per object, script types.
#define V11_METADATA(U16, U32, U64)                                                          \
    ENGINE_VERSION, U32(34), U32(0), U32(0x7777),                                           \
        U32(2), U32(2), U32(0), U32(1), U32(-1), U16(114), U16(0),                          \
        U32(5), U32(8), U32(4), U32(310), U16(310), U16(-1),                                \
        U32(1), U32(1), U32(11500),                                                         \
        U32(1), 0, U32(0x01020304), U32(0), U32(14), U32(0), U32(3), LIBRARY_X, 0

// Versions 9 and 10: two skipped bytes after the class ID, no script types.
#define V10_METADATA(U16, U32, U64)                                                          \
    ENGINE_VERSION, U32(34), U32(0), U32(0x7777),                                           \
        U32(2), U32(2), U32(0), U32(1), U32(-1), U16(114), U16(0),                          \
        U32(5), U32(8), U32(4), U32(310), U16(310), U16(0),                                 \
        U32(1), 0, U32(0x01020304), U32(0), U32(14), U32(0), U32(3), LIBRARY_X, 0

// Versions 7 and 5: no target platform; version 5 has neither the engine version, the legacy
// word nor the external's ignored string. Byte starts are absolute, after the header.
#define V7_METADATA(U16, U32, U64)                                                           \
    ENGINE_VERSION, U32(0), U32(0x7777),                                                    \
        U32(2), U32(2), U32(24), U32(1), U32(-1), U16(114), U16(0),                         \
        U32(5), U32(32), U32(4), U32(310), U16(310), U16(0),                                \
        U32(1), 0, U32(0x01020304), U32(0), U32(14), U32(0), U32(3), LIBRARY_X, 0
// Object 2 takes one byte at 24, so object 5 starts at the next multiple of 8, which is 32.
#define V5_METADATA(U16, U32, U64)                                                           \
    U32(0),                                                                                 \
        U32(2), U32(2), U32(24), U32(1), U32(-1), U16(114), U16(0),                         \
        U32(5), U32(32), U32(4), U32(310), U16(310), U16(0),                                \
        U32(1), U32(0x01020304), U32(0), U32(14), U32(0), U32(3), LIBRARY_X, 0

// One expected result. The layout macros take the splitting macros as arguments, so a single field
// list serves both byte orders.
struct MetadataCase
{
    int version;
    bool bigEndian;
    Bytes expected;
};

TEST(SerializedFileWriter, MetadataGoldenPerVersionAndByteOrder)
{
    // Versions 15 and 16 share a layout, as do 9 and 10. Each of those pairs is tested with one
    // version in little-endian and the other in big-endian order.
    const MetadataCase cases[] = {
        {17, false, {V17_METADATA(L16, L32, L64)}}, {17, true, {V17_METADATA(B16, B32, B64)}},
        {16, false, {V16_METADATA(L16, L32, L64)}}, {15, true, {V16_METADATA(B16, B32, B64)}},
        {14, false, {V14_METADATA(L16, L32, L64)}}, {13, false, {V13_METADATA(L16, L32, L64)}},
        {13, true, {V13_METADATA(B16, B32, B64)}},  {11, false, {V11_METADATA(L16, L32, L64)}},
        {10, false, {V10_METADATA(L16, L32, L64)}}, {9, true, {V10_METADATA(B16, B32, B64)}},
        {7, false, {V7_METADATA(L16, L32, L64)}},   {5, true, {V5_METADATA(B16, B32, B64)}},
    };
    for (const MetadataCase& c : cases)
    {
        // A fresh writer per case keeps the content the same for every version, so a difference in
        // the result comes from the version or the byte order alone.
        SerializedFileWriter writer = MakeSharedContent(c.version, c.bigEndian);
        EXPECT_EQ(c.expected, writer.WriteMetadata()) << "version " << c.version << (c.bigEndian ? " BE" : " LE");
    }
}

TEST(SerializedFileWriter, HeaderAndObjectPlacement)
{
    for (bool bigEndian : {false, true})
    {
        SerializedFileWriter writer = MakeSharedContent(17, bigEndian);
        SerializedFileLayout layout;
        const Bytes file = writer.Write(&layout);
        // 176 bytes of metadata after the header; data at 196 rounded up to 208; the second
        // object starts at the next multiple of 8.
        const Bytes header = {B32(176), B32(220), B32(17), B32(208), (uint8_t)(bigEndian ? 1 : 0), 0, 0, 0};
        ASSERT_EQ(220u, file.size());
        EXPECT_EQ(header, Bytes(file.begin(), file.begin() + 20));
        EXPECT_EQ(writer.WriteMetadata(), Bytes(file.begin() + 20, file.begin() + 196));
        // Seven zero bytes fill the gap between the one-byte object at 0 and the next one at 8.
        // Nothing follows the last object, so the file ends at 208 + 12 = 220.
        const Bytes data = {0x01, 0, 0, 0, 0, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD};
        EXPECT_EQ(data, Bytes(file.begin() + 208, file.end()));
        EXPECT_EQ(208u, layout.dataOffset);
        // Starts are relative to the data offset and follow the object table, so entry 0 belongs
        // to path ID 2 even though it was added second.
        EXPECT_EQ((std::vector<size_t>{0, 8}), layout.objectByteStarts);
    }
}

TEST(SerializedFileWriter, OldVersionsPutTheMetadataAtTheEnd)
{
    for (bool bigEndian : {false, true})
    {
        // Version 8 reverses the order of the file: header, object data, endianness byte,
        // metadata.
        SerializedFileWriter writer(8, bigEndian, false);
        const uint8_t object[] = {9, 8, 7, 6};
        writer.AddRawObjectOfClass(1, 310, object, sizeof(object));
        writer.AddExternal("x");
        SerializedFileLayout layout;
        const Bytes file = writer.Write(&layout);
        // The object's start is 24, an absolute file position: the 20-byte header rounded up to a
        // multiple of 8. The legacy word was not set and is written as zero.
        const Bytes metadata = bigEndian ? Bytes{ENGINE_VERSION, B32(34), B32(0), B32(0), B32(1), B32(1), B32(24),
                                                 B32(4), B32(310), B16(310), B16(0), B32(1), 0, Z16, B32(0), 'x', 0, 0}
                                         : Bytes{ENGINE_VERSION, L32(34), L32(0), L32(0), L32(1), L32(1), L32(24),
                                                 L32(4), L32(310), L16(310), L16(0), L32(1), 0, Z16, L32(0), 'x', 0, 0};
        // The metadata proper has 72 bytes, so the size in the header is 73 and the whole file is
        // 28 + 73 = 101 bytes.
        const size_t metadataSize = metadata.size() + 1; // the endianness byte counts
        const size_t fileSize = 28 + metadataSize;
        // Header: no data offset, and the endianness byte is not in the header.
        const Bytes header = {B32(metadataSize), B32(fileSize), B32(8), B32(0), 0, 0, 0, 0};
        ASSERT_EQ(fileSize, file.size());
        EXPECT_EQ(header, Bytes(file.begin(), file.begin() + 20));
        EXPECT_EQ(Bytes(object, object + 4), Bytes(file.begin() + 24, file.begin() + 28));
        // This is position 101 - 73 = 28, right after the object. A reader finds it by subtracting
        // the metadata size from the file size.
        EXPECT_EQ(bigEndian ? 1 : 0, file[fileSize - metadataSize]);
        EXPECT_EQ(metadata, Bytes(file.begin() + 29, file.end()));
        EXPECT_EQ(29u, layout.metadataOffset);
        EXPECT_EQ(0u, layout.dataOffset);
    }
}

// "Foo" with one int "m_X": names from the common table carry bit 31.
Bytes FooTreeBlob()
{
    // Starts with the node count and the size of the string buffer, then two nodes of 24 bytes and
    // the strings. Without bit 31 a name is an offset into that buffer: "Foo" is at 0 and "m_X" at
    // 4, and with their terminators they fill the 8 bytes announced.
    return {L32(2), L32(8),
            L16(1), 0, 0, L32(0), L32(0x80000037), L32(4), L32(0), L32(0),
            L16(1), 1, 0, L32(0x800000DE), L32(4), L32(4), L32(1), L32(0),
            'F', 'o', 'o', 0, 'm', '_', 'X', 0};
}

TypeTree FooTree()
{
    EditableTypeNode root;
    root.type = "Foo";
    root.name = "Base";
    root.AddChild("int", "m_X", 4);
    // Gives the root its size of 4, the sum of its one child. It has to run before the conversion,
    // because the expected bytes contain that size.
    RecomputeByteSizes(root);
    TypeTree tree;
    FromEditable(root, tree);
    return tree;
}

TEST(SerializedFileWriter, TypeTreesInBlobAndRecursiveForms)
{
    const TypeTree foo = FooTree();
    // Version 17 and 10 use the blob form, 11 and 9 the recursive one.
    const Bytes recursive = {'F', 'o', 'o', 0, 'B', 'a', 's', 'e', 0, L32(4), L32(0), L32(0), L32(1), L32(0), L32(1),
                             'i', 'n', 't', 0, 'm', '_', 'X', 0, L32(4), L32(1), L32(0), L32(1), L32(0), L32(0)};
    const Bytes blob = FooTreeBlob();
    struct Case
    {
        int version;
        Bytes prefix; // up to the tree
        // A reference to one of the two arrays above, which therefore have to outlive the cases.
        const Bytes& tree;
    };
    // The form does not follow the version number steadily: 9 and 11 are recursive, 10 and 13 use
    // the blob. Up to version 11 no tree flag precedes the type count, and there is no hash after
    // the class ID.
    const Case cases[] = {
        {17, {ENGINE_VERSION, L32(34), 1, L32(1), L32(310), 0, L16(-1), Z16}, blob},
        {13, {ENGINE_VERSION, L32(34), 1, L32(1), L32(310), Z16}, blob},
        {11, {ENGINE_VERSION, L32(34), L32(1), L32(310)}, recursive},
        {10, {ENGINE_VERSION, L32(34), L32(1), L32(310)}, blob},
        {9, {ENGINE_VERSION, L32(34), L32(1), L32(310)}, recursive},
    };
    for (const Case& c : cases)
    {
        SerializedFileWriter writer(c.version, false, true);
        writer.AddType(310, &foo);
        Bytes expected = c.prefix;
        expected.insert(expected.end(), c.tree.begin(), c.tree.end());
        const Bytes metadata = writer.WriteMetadata();
        // Guards the next line, which would otherwise form an iterator past the end of metadata
        // that is too short.
        ASSERT_GE(metadata.size(), expected.size()) << c.version;
        EXPECT_EQ(expected, Bytes(metadata.begin(), metadata.begin() + (std::ptrdiff_t)expected.size())) << c.version;
        // The engine's own tree reader takes the stored form back.
        TypeTree read;
        // ReadTypeTree advances the cursor. It has to stop exactly at the end of the tree, or
        // whatever follows would be read from the wrong place.
        const uint8_t* cursor = metadata.data() + c.prefix.size();
        ASSERT_TRUE(ReadTypeTree(read, cursor, metadata.data() + metadata.size(), c.version, false)) << c.version;
        EXPECT_EQ(metadata.data() + expected.size(), cursor) << c.version;
        EXPECT_TRUE(IsStreamedBinaryCompatibleAndIndices(foo.Root(), read.Root())) << c.version;
    }

    // A type added without a tree still stores a readable root.
    SerializedFileWriter rawOnly(17, false, true);
    rawOnly.AddRawObjectOfClass(1, 310, nullptr, 0);
    const Bytes rawMetadata = rawOnly.WriteMetadata();
    TypeTree rawTree;
    // Skips to the tree of the only type: engine version 8, platform 4, tree flag 1, type count 4,
    // then the type's class ID 4, a single byte, script index 2 and hash 16, which makes 40 bytes.
    const uint8_t* cursor = rawMetadata.data() + 8 + 4 + 1 + 4 + 4 + 1 + 2 + 16;
    ASSERT_TRUE(ReadTypeTree(rawTree, cursor, rawMetadata.data() + rawMetadata.size(), 17, false));
    EXPECT_STREQ("Base", rawTree.Root().Name().c_str());

    // Big-endian trees swap every multi-byte field; strings stay.
    std::vector<uint8_t> swapped;
    WriteRecursiveTypeTree(foo, swapped, true);
    const Bytes expectedSwapped = {'F', 'o', 'o', 0, 'B', 'a', 's', 'e', 0, B32(4), B32(0), B32(0), B32(1), B32(0),
                                   B32(1), 'i', 'n', 't', 0, 'm', '_', 'X', 0, B32(4), B32(1), B32(0), B32(1), B32(0),
                                   B32(0)};
    EXPECT_EQ(expectedSwapped, swapped);
}

TEST(SerializedFileWriter, EditedTreesDescribeOldLayouts)
{
    // The editable form is a nested structure whose nodes can be found by path, changed, added and
    // removed before it is turned back into a flat tree.
    EditableTypeNode root = ToEditable(FooTree());
    ASSERT_NE(nullptr, root.Find("m_X"));
    EXPECT_EQ(nullptr, root.Find("m_Y"));
    // An old layout: m_X stored as float under its former name, and an extra string.
    EditableTypeNode* x = root.Find("m_X");
    // Only name and type change; a float has the same 4 bytes as the int, so the size can stay.
    x->name = "m_OldX";
    x->type = "float";
    // From here x is no longer used, and nodes are added from the top down. If a child list moves
    // its elements when it grows, no reference still in use points into it.
    EditableTypeNode& text = root.AddChild("string", "m_Text", 0, 0x8000);
    EditableTypeNode& array = text.AddChild("Array", "Array", 0, 0x4001);
    array.isArray = 1;
    array.AddChild("int", "size", 4, 1);
    array.AddChild("char", "data", 1, 1);
    // Runs once the edits are done: the string was added with size 0 and becomes -1, and that
    // carries on to the root.
    RecomputeByteSizes(root);
    EXPECT_EQ(-1, root.byteSize);
    EXPECT_EQ(-1, root.Find("m_Text")->byteSize);
    // Depth-first numbering: root 0, m_OldX 1, m_Text 2, Array 3, size 4, data 5. The flat tree
    // below uses the same positions.
    EXPECT_EQ(5, root.Find("m_Text/Array/data")->index);

    TypeTree tree;
    FromEditable(root, tree);
    ASSERT_EQ(6u, tree.Nodes().size());
    EXPECT_STREQ("m_OldX", TypeTreeIterator(&tree, 1).Name().c_str());
    EXPECT_EQ(0x800000DEu, tree.Nodes()[4].m_TypeStrOffset); // "int" stays a common string
    EXPECT_EQ(3, tree.Nodes()[5].m_Level);
    EXPECT_EQ(0x4001u, tree.Nodes()[3].m_MetaFlag);

    // Round trip, and removal.
    EditableTypeNode again = ToEditable(tree);
    EXPECT_EQ("char", again.Find("m_Text/Array/data")->type);
    // Remove reports whether the path existed. The repeated call fails because the node is gone,
    // and a path with a missing parent fails without changing anything.
    EXPECT_TRUE(again.Remove("m_Text/Array/data"));
    EXPECT_FALSE(again.Remove("m_Text/Array/data"));
    EXPECT_FALSE(again.Remove("m_Missing/x"));
    EXPECT_TRUE(again.Remove("m_OldX"));
    // Only m_Text is left under the root; taking out its data node did not remove the string
    // itself.
    EXPECT_EQ(1u, again.children.size());
}

class SerializedFileWriterObjects : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::StaticInitialize();
        FileSample::RegisterClass();
    }
    // As in setup, order matters: the objects are destroyed while the object system is still up.
    void TearDown() override
    {
        for (Object* o : m_Objects)
            DestroySingleObject(o);
        Object::StaticDestroy();
    }
    // Objects differ only in the count. m_Small is 0x0102 so that its bytes reveal the order too.
    // The fixture owns the result, and the writer is only given a reference.
    FileSample* New(int32_t count)
    {
        FileSample* o = (FileSample*)ProduceObjectOfType<FileSample>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(o);
        o->m_Count = count;
        o->m_Enabled = true;
        o->m_Small = 0x0102;
        m_Objects.push_back(o);
        return o;
    }
    std::vector<Object*> m_Objects;
};

TEST_F(SerializedFileWriterObjects, ObjectsAreStreamedInTheFileByteOrderWithTheirTree)
{
    TypeTree generated;
    // The reference tree comes from a separate object with another count, so the comparison below
    // rests on the class and not on the content. The flags have to match those behind the writer's
    // own tree.
    GenerateTypeTree(*New(0), generated, kSerializedFileReferences);
    dynamic_array<uint8_t> generatedBlob;
    WriteTypeTree(generated, generatedBlob, false);

    const struct
    {
        bool bigEndian;
        Bytes first;
    } cases[] = {
        {false, {L32(0x11223344), 1, 0, 0, 0, L16(0x0102)}},
        {true, {B32(0x11223344), 1, 0, 0, 0, B16(0x0102)}},
    };
    for (const auto& c : cases)
    {
        SerializedFileWriter writer(17, c.bigEndian, true);
        // Added as 7 and then 3, so that the order of adding differs from the table order.
        writer.AddObject(7, *New(0x11223344));
        writer.AddObject(3, *New(5));
        ASSERT_EQ(1u, writer.GetTypeCount()); // one entry per class
        EXPECT_EQ(314, writer.GetType(0).classID);
        // The bytes are available before Write runs, already in the byte order chosen for this
        // writer.
        EXPECT_EQ(c.first, writer.GetObject(0).bytes);

        dynamic_array<uint8_t> blob;
        // Both blobs are written in the same order whatever the case is, so only the tree content
        // is compared.
        WriteTypeTree(writer.GetType(0).tree, blob, false);
        EXPECT_EQ(Bytes(generatedBlob.begin(), generatedBlob.end()), Bytes(blob.begin(), blob.end()));

        // In table order the object with path ID 3 comes first.
        SerializedFileLayout layout;
        const Bytes file = writer.Write(&layout);
        // Entry 1 is the object with path ID 7. Its start is relative to the data offset, so both
        // are added to reach the position in the file.
        const size_t second = layout.dataOffset + layout.objectByteStarts[1];
        EXPECT_EQ(c.first, Bytes(file.begin() + (std::ptrdiff_t)second, file.begin() + (std::ptrdiff_t)second + 10));
    }
}

TEST_F(SerializedFileWriterObjects, WritesFilesAndReportsFailure)
{
    SerializedFileWriter writer(17, false, true);
    writer.AddObject(1, *New(1));
    // Has to be a writable array, because mkstemp replaces the X characters in place with the name
    // it picked.
    char path[] = "/tmp/serutil-writer-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Only the unique name is needed; WriteToFile is given the path, not the descriptor.
    close(fd);
    ASSERT_TRUE(writer.WriteToFile(path));
    FILE* f = fopen(path, "rb");
    ASSERT_NE(nullptr, f);
    Bytes onDisk(4096);
    // fread returns the number of bytes read, and the buffer shrinks to it. The file must stay
    // below 4096 bytes, as a longer one would be cut and the comparison would fail.
    onDisk.resize(fread(onDisk.data(), 1, onDisk.size(), f));
    fclose(f);
    unlink(path);
    // Also shows that writing is repeatable: a second run, here without asking for the layout,
    // gives the same bytes.
    EXPECT_EQ(writer.Write(), onDisk);

    // The folder does not exist, so the file cannot be created, and the failure arrives as a
    // return value.
    EXPECT_FALSE(writer.WriteToFile("/nonexistent-folder/file"));
}
} // namespace
