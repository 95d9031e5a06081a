/*
 * Checks how objects are turned into bytes, read back, copied onto each other and described as
 * type trees. Small Object subclasses supply the data; in those with a templated Transfer, the
 * order of its calls is both the byte order and the order of the tree nodes. Callbacks that wake
 * an object append to one shared list, so a test can see which ran and in what order. The fixture
 * starts the object system, registers the classes, owns the objects made through it and tears
 * everything down after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Serialize/SerializeTestSupport.h"

namespace
{
// The list is a function-local static, so it outlives a single test; SetUp clears it, and without
// that the entries of one test would leak into the next.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// An int, a bool padded by Align, a string and a vector: the streamed form exercises alignment
// and both kinds of container.
class UtilSample : public Object
{
    DECLARE_OBJECT_CLASS(UtilSample, Object, 310, false, false)
public:
    UtilSample(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label, mode) {}
    int32_t m_Count = 0;
    bool m_Enabled = false;
    core::string m_Label;
    std::vector<float> m_Values;

    void CheckConsistency() override { Calls().push_back("CheckConsistency"); }
    // Records the mode as a number, so the expected text "AwakeFromLoad 0" also pins the mode that
    // was passed.
    void AwakeFromLoad(AwakeFromLoadMode mode) override { Calls().push_back("AwakeFromLoad " + std::to_string(mode)); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The base part adds no bytes and no tree nodes in these tests: kFilledBytes starts
        // directly with m_Count.
        Super::Transfer(transfer);
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Enabled, "m_Enabled");
        // The bool ends at offset 5, so three zero bytes follow and the string length starts at 8.
        // In the tree this adds no node; it shows only in the flags of m_Enabled.
        transfer.Align();
        transfer.Transfer(m_Label, "m_Label");
        transfer.Transfer(m_Values, "m_Values");
    }
};

// Same first field as UtilSample, another class.
class UtilOther : public Object
{
    DECLARE_OBJECT_CLASS(UtilOther, Object, 311, false, false)
public:
    UtilOther(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label, mode) {}
    int32_t m_Count = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Count, "m_Count");
    }
};

// Its layout depends on the instance, as with script components.
class UtilPerObject : public Object
{
    DECLARE_OBJECT_CLASS(UtilPerObject, Object, 312, false, false)
public:
    UtilPerObject(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label, mode) {}
    bool m_Extended = false;
    int32_t m_A = 0;
    int32_t m_B = 0;
    // Two instances of this class may stream different fields, so matching classes alone do not
    // prove that a copy is possible.
    bool GetNeedsPerObjectTypeTree() const override { return true; }
    void AwakeFromLoad(AwakeFromLoadMode mode) override { Calls().push_back("AwakeFromLoad"); }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_A, "m_A");
        // m_Extended decides the layout but is not streamed itself: 4 bytes without m_B, 8 with
        // it. A copy therefore never changes the flag of the destination.
        if (m_Extended)
            transfer.Transfer(m_B, "m_B");
    }
};

// A redirect that adds the "Base" root itself must not get a second one.
class UtilWrapped : public Object
{
public:
    UtilWrapped(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label, mode) {}
    int32_t m_X = 0;
    // Written by hand because this class does not use DECLARE_OBJECT_CLASS; the number has to
    // match the one given in Register.
    int GetClassIDVirtualInternal() const override { return 313; }
    // Opens and closes the root node itself instead of leaving that to the caller. BeginTransfer
    // and EndTransfer must stay paired around the fields, or m_X would not end up as a child of
    // "Base".
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override
    {
        transfer.BeginTransfer("Base", "UtilWrapped", this, kNoTransferMetaFlags);
        transfer.Transfer(m_X, "m_X");
        transfer.EndTransfer();
    }
    static void Register()
    {
        // Static storage keeps the address handed to RegisterClass valid after this method
        // returns.
        static RTTI record;
        Object::RegisterClass(313, &record, Object::ClassIDToRTTI(0), "UtilWrapped", (int)sizeof(UtilWrapped),
                              nullptr, false, false);
    }
};
} // namespace

IMPLEMENT_OBJECT_SERIALIZE(UtilSample)
IMPLEMENT_OBJECT_SERIALIZE(UtilOther)
IMPLEMENT_OBJECT_SERIALIZE(UtilPerObject)

namespace
{
class SerializeUtilityTest : public ::testing::Test
{
protected:
    // StaticInitialize comes first because the registrations below build on the object system, and
    // UtilWrapped::Register looks up the record of class 0.
    void SetUp() override
    {
        Object::StaticInitialize();
        UtilSample::RegisterClass();
        UtilOther::RegisterClass();
        UtilPerObject::RegisterClass();
        UtilWrapped::Register();
        Calls().clear();
    }
    // Objects go before the object system they belong to, so StaticDestroy has to stay last.
    void TearDown() override
    {
        for (Object* o : m_Objects)
            DestroySingleObject(o);
        Object::StaticDestroy();
    }
    // Creates an object, gives it an instance ID and hands ownership to the fixture. A test must
    // not destroy the result itself, since TearDown would destroy it a second time.
    template<class T>
    T* New()
    {
        T* o = (T*)ProduceObjectOfType<T>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(o);
        m_Objects.push_back(o);
        return o;
    }
    // The values make each byte recognizable: 0x01020304 shows the byte order, and the two
    // characters of "ab" force two bytes of string padding.
    UtilSample* NewFilled()
    {
        UtilSample* s = New<UtilSample>();
        s->m_Count = 0x01020304;
        s->m_Enabled = true;
        s->m_Label = "ab";
        s->m_Values = {1.0f};
        return s;
    }
    // Copies the result into a std::vector so that it compares directly with kFilledBytes.
    static std::vector<uint8_t> Bytes(Object& o)
    {
        dynamic_array<uint8_t> bytes;
        WriteObjectToVector(o, bytes);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    std::vector<Object*> m_Objects;
};

// 24 bytes in little-endian order: count at 0, bool at 4, string length at 8, characters at 12,
// vector count at 16 and the float at 20. A change to UtilSample::Transfer or NewFilled has to be
// mirrored here.
const std::vector<uint8_t> kFilledBytes = {
    0x04, 0x03, 0x02, 0x01,             // m_Count
    0x01, 0x00, 0x00, 0x00,             // m_Enabled, aligned
    0x02, 0x00, 0x00, 0x00, 'a', 'b',   // m_Label
    0x00, 0x00,                         // string alignment
    0x01, 0x00, 0x00, 0x00,             // m_Values count
    0x00, 0x00, 0x80, 0x3F};            // 1.0f

TEST_F(SerializeUtilityTest, WriteGivesStreamedBytesAndReadRestoresThem)
{
    UtilSample* source = NewFilled();
    EXPECT_EQ(kFilledBytes, Bytes(*source));

    // The array is replaced, not appended to.
    dynamic_array<uint8_t> bytes;
    // Filled with 100 marker bytes, so appending would give 124 bytes instead of 24.
    bytes.resize_initialized(100, 0xEE);
    WriteObjectToVector(*source, bytes);
    ASSERT_EQ(kFilledBytes.size(), bytes.size());

    UtilSample* copy = New<UtilSample>();
    // Three old elements against one in the stream: the size check below fails if reading adds to
    // the vector or leaves its tail in place.
    copy->m_Values = {5, 6, 7};
    LogCapture log;
    ReadObjectFromVector(*copy, bytes);
    EXPECT_EQ(kFilledBytes, Bytes(*copy));
    EXPECT_EQ(1u, copy->m_Values.size());
    EXPECT_TRUE(LogCapture::Messages().empty());
    EXPECT_TRUE(Calls().empty()); // reading alone wakes nothing

    // The second half of loading: consistency check first, then the wake-up with mode 0. Reading
    // and waking are separate calls, and the caller has to make both.
    CompletedReadObjectFromVector(*copy);
    EXPECT_EQ((std::vector<std::string>{"CheckConsistency", "AwakeFromLoad 0"}), Calls());
}

TEST_F(SerializeUtilityTest, ShortArrayReportsCorruptionOnceAndZeroFillsTheRest)
{
    UtilSample* source = NewFilled();
    dynamic_array<uint8_t> full;
    WriteObjectToVector(*source, full);
    // Cut after m_Count the failed reads stay at the end; cut inside the bool's padding the
    // alignment steps past the end, which the read reports as well.
    const struct
    {
        // With 4 bytes the bool read at offset 4 fails, and the position is already aligned. With
        // 6 bytes the bool is read, the position becomes 5, and aligning moves it to 8, past the
        // end.
        size_t size;
        size_t readErrors;
    } cases[] = {{4, 0}, {6, 1}};
    for (const auto& c : cases)
    {
        dynamic_array<uint8_t> bytes;
        bytes.assign(full.begin(), full.begin() + c.size);
        UtilSample* target = New<UtilSample>();
        // Starts as the opposite of the expected result, so the check below proves that the read
        // wrote the field: true must become false for size 4, false must become true for size 6.
        target->m_Enabled = c.size < 5;
        LogCapture log;
        ReadObjectFromVector(*target, bytes);
        EXPECT_EQ(0x01020304, target->m_Count) << c.size;
        EXPECT_EQ(c.size >= 5, target->m_Enabled) << c.size; // zero when past the end
        EXPECT_TRUE(target->m_Values.empty()) << c.size;
        EXPECT_EQ(1u, log.Count("corrupted")) << c.size;
        EXPECT_EQ(c.readErrors, log.Count("Error while reading serialized data.")) << c.size;
    }
}

TEST_F(SerializeUtilityTest, CopySerializedBetweenClassesLogsAndChangesNothing)
{
    UtilSample* source = NewFilled();
    UtilOther* destination = New<UtilOther>();
    // Both classes stream m_Count first, so a copy that ignored the class would replace 77 with
    // 0x01020304.
    destination->m_Count = 77;
    LogCapture log;
    CopySerialized(*source, *destination);
    EXPECT_EQ(1u, log.Count("Source and Destination Types do not match"));
    EXPECT_EQ(77, destination->m_Count);
    EXPECT_TRUE(Calls().empty());

    // The same holds for the conditional copy, whose bytes differ.
    CopySerializedIfDifferent(*source, *destination);
    // The count is two because the same LogCapture is still active and holds the message from the
    // first copy as well.
    EXPECT_EQ(2u, log.Count("Source and Destination Types do not match"));
    EXPECT_EQ(77, destination->m_Count);
}

TEST_F(SerializeUtilityTest, CopySerializedCopiesAndWakesTheDestination)
{
    UtilSample* source = NewFilled();
    UtilSample* destination = New<UtilSample>();
    CopySerialized(*source, *destination);
    EXPECT_EQ(kFilledBytes, Bytes(*destination));
    // Exactly one pair of calls: the destination is checked and woken, while the source is only
    // read.
    EXPECT_EQ((std::vector<std::string>{"CheckConsistency", "AwakeFromLoad 0"}), Calls());
}

TEST_F(SerializeUtilityTest, CopySerializedIfDifferentSkipsEqualObjects)
{
    UtilSample* source = NewFilled();
    UtilSample* destination = NewFilled();
    CopySerializedIfDifferent(*source, *destination);
    // Equal content means no write and no callbacks, so an unchanged object is not woken again.
    EXPECT_TRUE(Calls().empty());

    // The label keeps its length, so the two streams have the same size and differ in a single
    // byte.
    destination->m_Label = "ac";
    CopySerializedIfDifferent(*source, *destination);
    EXPECT_EQ("ab", std::string(destination->m_Label.c_str()));
    EXPECT_EQ(2u, Calls().size());
}

TEST_F(SerializeUtilityTest, PerObjectLayoutsMustBeCompatible)
{
    UtilPerObject* source = New<UtilPerObject>();
    UtilPerObject* destination = New<UtilPerObject>();
    source->m_Extended = true;
    source->m_A = 5;
    source->m_B = 6;
    destination->m_A = 1;
    LogCapture log;
    // Same class, but the source streams 8 bytes and the destination 4. The copy is refused before
    // any field is written, so m_A keeps its 1 and nothing is woken.
    CopySerialized(*source, *destination);
    EXPECT_EQ(1u, log.Count("Source and Destination Types do not match"));
    EXPECT_EQ(1, destination->m_A);
    EXPECT_TRUE(Calls().empty());

    // Set by hand because the flag is not part of the stream; now both sides have the layout m_A,
    // m_B.
    destination->m_Extended = true;
    CopySerialized(*source, *destination);
    EXPECT_EQ(5, destination->m_A);
    EXPECT_EQ(6, destination->m_B);
    // One entry rather than two, as this class records only AwakeFromLoad.
    EXPECT_EQ(1u, Calls().size());
}

TEST_F(SerializeUtilityTest, GenerateTypeTreeRootsTheClassUnderBaseWithOffsets)
{
    UtilSample* sample = New<UtilSample>();
    TypeTree tree;
    tree.AddChild(tree.Root()); // stale content is replaced
    GenerateTypeTree(*sample, tree, kNoTransferInstructionFlags);

    struct Expected
    {
        int level;
        const char* type;
        const char* name;
        int32_t byteSize;
        uint32_t metaFlags;
        int32_t index;
    };
    // Nodes stand in depth-first order, and the index equals the position. A size of -1 marks
    // variable length and spreads upward: the string and the vector make the root -1 too, although
    // its first two fields have fixed sizes.
    const Expected expected[] = {
        {0, "UtilSample", "Base", -1, 0x8000, 0},
        {1, "int", "m_Count", 4, 0, 1},
        {1, "bool", "m_Enabled", 1, 0x4000, 2},
        {1, "string", "m_Label", -1, 0x8000, 3},
        {2, "Array", "Array", -1, 0x4001, 4},
        {3, "int", "size", 4, 0x1, 5},
        {3, "char", "data", 1, 0x1, 6},
        {1, "vector", "m_Values", -1, 0, 7},
        {2, "Array", "Array", -1, 0, 8},
        {3, "int", "size", 4, 0, 9},
        {3, "float", "data", 4, 0, 10},
    };
    // Must stop the test on a mismatch, since the loop below runs over the tree's nodes and would
    // read past the end of the expected table.
    ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), tree.Nodes().size());
    for (size_t i = 0; i < tree.Nodes().size(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        const TypeTreeNode& n = *it.GetNode();
        EXPECT_EQ(expected[i].level, n.m_Level) << i;
        EXPECT_STREQ(expected[i].type, it.Type().c_str()) << i;
        EXPECT_STREQ(expected[i].name, it.Name().c_str()) << i;
        EXPECT_EQ(expected[i].byteSize, n.m_ByteSize) << i;
        EXPECT_EQ(expected[i].metaFlags, n.m_MetaFlag) << i;
        EXPECT_EQ(expected[i].index, n.m_Index) << i;
    }
    // "Base" is a common string; field offsets are measured from the object's start.
    EXPECT_EQ(0x80000037u, tree.Nodes()[0].m_NameStrOffset);
    // Offsets come from a live object, because offsetof is not guaranteed to work for a class with
    // virtual methods.
    const char* base = (const char*)sample;
    EXPECT_EQ(0u, TypeTreeIterator(&tree, 0).ByteOffset());
    EXPECT_EQ((uint32_t)((const char*)&sample->m_Count - base), TypeTreeIterator(&tree, 1).ByteOffset());
    EXPECT_EQ((uint32_t)((const char*)&sample->m_Values - base), TypeTreeIterator(&tree, 7).ByteOffset());
    // The element stand-in lives outside the object and records no offset.
    EXPECT_EQ(0xFFFFFFFFu, TypeTreeIterator(&tree, 10).ByteOffset());

    // Two instances of one class give trees that stream alike.
    TypeTree second;
    // This instance holds a label and one float while the first is empty; the trees still match,
    // as they describe types and not content.
    GenerateTypeTree(*NewFilled(), second, kNoTransferInstructionFlags);
    EXPECT_TRUE(IsStreamedBinaryCompatibleAndIndices(tree.Root(), second.Root()));

    TypeTree wrapped;
    GenerateTypeTree(*New<UtilWrapped>(), wrapped, kNoTransferInstructionFlags);
    // Root plus m_X; a second "Base" around the redirect would make it three nodes.
    ASSERT_EQ(2u, wrapped.Nodes().size());
    EXPECT_STREQ("Base", wrapped.Root().Name().c_str());
    EXPECT_STREQ("m_X", TypeTreeIterator(&wrapped, 1).Name().c_str());
    EXPECT_EQ(4, wrapped.Nodes()[0].m_ByteSize);
}
} // namespace
