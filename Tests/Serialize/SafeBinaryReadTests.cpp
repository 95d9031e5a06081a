/*
 * Stores values with the streamed writer, reads them back through SafeBinaryRead and a stored type
 * tree, and checks what survives when the layout asked for differs from the stored one. The tree
 * comes from the stored value and the bytes from Write, and the reader then looks up each
 * requested field in the tree by name, by registered old names and through type converters. The
 * fixture sets up the standard converters for each test. Name conversions registered globally
 * outlive a test, so later tests in the same process still see them. Further tests damage counts,
 * cut the readable range, drive the reader by hand and check the table of standard old names.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/Objects/ClassTable.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/TypeConverters.h"
#include "Serialize/SafeBinaryReadTestSupport.h"
#include "Serialize/SerializeTestSupport.h"

using namespace SafeReadTest;

namespace
{
// Has to stay in step with the text the reader logs, or the tests that count this message find
// none.
const char* const kSafeReadCorrupted = "is corrupted! Remove it and launch ostra again!\n[Position out of bounds!]";

struct SafeReadInner
{
    int32_t a = 0;
    bool flag = false;
    static const char* GetTypeString() { return "Inner"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(flag, "flag");
        // Pads after the one-byte flag. The padding is part of each stored element, so a reader
        // that ignored it would find the second element of a vector in the wrong place.
        transfer.Align();
    }
    // EXPECT_EQ needs this to compare whole vectors of the struct.
    bool operator==(const SafeReadInner& o) const { return a == o.a && flag == o.flag; }
};

// The layout as it was stored.
struct OldSample
{
    int32_t m_Count = 7;
    float m_Removed = 2.5f;
    int32_t m_Retyped = -12;
    core::string m_OldName = "renamed";
    int32_t m_OwnOld = 41;
    std::vector<int32_t> m_List = {1, -2, 3};
    std::vector<core::string> m_Names = {"a", "bb", "", "dddd"};
    std::vector<SafeReadInner> m_Inners = {SafeReadInner{5, true}, SafeReadInner{-6, false}};
    std::map<int32_t, core::string> m_Map = {{1, "one"}, {-2, "minus two"}};
    // Needs more than 32 bits: 0x123456789 is 4886718345, beyond the largest int32_t.
    int64_t m_Big = 0x123456789LL;
    double m_Precise = 0.1;
    // Stored last but asked for first by NewSample, so it can be found only through the tree and
    // not by reading on.
    uint8_t m_Tail = 200;
    static const char* GetTypeString() { return "Sample"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Removed, "m_Removed");
        transfer.Transfer(m_Retyped, "m_Retyped");
        transfer.Transfer(m_OldName, "m_OldName");
        transfer.Transfer(m_OwnOld, "m_OwnOld");
        transfer.Transfer(m_List, "m_List");
        transfer.Transfer(m_Names, "m_Names");
        transfer.Transfer(m_Inners, "m_Inners");
        transfer.Transfer(m_Map, "m_Map");
        transfer.Transfer(m_Big, "m_Big");
        transfer.Transfer(m_Precise, "m_Precise");
        transfer.Transfer(m_Tail, "m_Tail");
    }
};

// Today's layout: one field removed, one added, two renamed, three retyped, the last stored
// field asked for first.
struct NewSample
{
    // Starting values differ from the stored ones, so a field that was not read shows up: m_OwnNew
    // stays 99, m_Added 77 and m_Big 5.
    uint8_t m_Tail = 0;
    int32_t m_Count = 0;
    float m_Retyped = 0;
    core::string m_NewName = "default";
    int32_t m_OwnNew = 99;
    int32_t m_Added = 77;
    std::vector<int32_t> m_List;
    std::vector<core::string> m_Names;
    std::vector<SafeReadInner> m_Inners;
    std::map<int32_t, core::string> m_Map;
    int32_t m_Big = 5;
    float m_Precise = 0;
    // Each flag starts as the opposite of what the test expects, so a check passes only if
    // Transfer really assigned it.
    bool m_WasVersion1 = false, m_IsCurrent = true, m_LastAddedRead = true, m_LastCountRead = false;
    static const char* GetTypeString() { return "Sample"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version is set before it is queried. OldSample sets none, and its data is expected
        // to count as version 1, which makes IsOldVersion(1) true and IsCurrentVersion() false.
        transfer.SetVersion(2);
        m_WasVersion1 = transfer.IsOldVersion(1);
        m_IsCurrent = transfer.IsCurrentVersion();
        transfer.Transfer(m_Tail, "m_Tail");
        transfer.Transfer(m_Count, "m_Count");
        // Answers for the Transfer call just before it, so nothing may be put between the two
        // lines.
        m_LastCountRead = transfer.DidReadLastProperty();
        transfer.Transfer(m_Retyped, "m_Retyped");
        transfer.Transfer(m_NewName, "m_NewName");
        transfer.Transfer(m_OwnNew, "m_OwnNew");
        transfer.Transfer(m_Added, "m_Added");
        // m_Added is not in the stored tree, so this has to turn false although earlier fields
        // were read.
        m_LastAddedRead = transfer.DidReadLastProperty();
        transfer.Transfer(m_List, "m_List");
        transfer.Transfer(m_Names, "m_Names");
        transfer.Transfer(m_Inners, "m_Inners");
        transfer.Transfer(m_Map, "m_Map");
        transfer.Transfer(m_Big, "m_Big");
        transfer.Transfer(m_Precise, "m_Precise");
    }
};

class SafeBinaryReadTest : public ::testing::Test
{
protected:
    // Reading an int as a float or a double as a float depends on these converters.
    void SetUp() override { InitializeStdConverters(); }
    void TearDown() override { CleanupStdConverters(); }
};

TEST_F(SafeBinaryReadTest, OldLayoutsReadThroughStoredTreeInBothByteOrders)
{
    // Goes into the global table and is not taken back. The count of standard names at the end of
    // the file leaves out the type "Sample" for this reason.
    RegisterAllowNameConversion("Sample", "m_OldName", "m_NewName");
    OldSample old;
    TypeTree tree;
    StoredTree(old, tree);
    for (bool swap : {false, true})
        for (bool withOwn : {false, true})
        {
            SCOPED_TRACE(std::string(swap ? "swapped" : "native") + (withOwn ? ", own names" : ""));
            // Stays null in the rounds without own names. Then m_OldName is still found through
            // the global table, but m_OwnOld is not, and m_OwnNew keeps 99 instead of becoming 41.
            AllowNameConversions* own = nullptr;
            if (withOwn)
            {
                // The reader's own instance keeps copies: the caller's strings may go away.
                own = CreateAllowNameConversions();
                // These strings die at the closing brace, before ReadSafe runs, so a table that
                // kept only their pointers would be left with dangling ones.
                std::string type("Sample"), from("m_OwnOld"), to("m_OwnNew");
                own->Add(type.c_str(), from.c_str(), to.c_str());
                // The same row a second time: a duplicate must not disturb the lookup.
                own->Add(type.c_str(), from.c_str(), to.c_str());
            }
            LogCapture log;
            dynamic_array<uint8_t> bytes = Write(old, swap);
            NewSample read;
            ReadSafe(tree, bytes, swap, read, own);
            // The reader lives and dies inside ReadSafe, so the caller can free the table here. In
            // the rounds without own names this call gets null.
            DestroyAllowNameConversions(own);

            // Missing, renamed and retyped fields are ordinary cases for this reader and must not
            // log anything.
            EXPECT_TRUE(log.Messages().empty()) << (log.Messages().empty() ? "" : log.Messages()[0]);
            EXPECT_EQ(200, read.m_Tail);
            EXPECT_EQ(7, read.m_Count);
            EXPECT_TRUE(read.m_LastCountRead);
            EXPECT_FLOAT_EQ(-12.0f, read.m_Retyped) << "int stored, float asked: converted";
            EXPECT_EQ("renamed", std::string(read.m_NewName.c_str())) << "found under its registered old name";
            EXPECT_EQ(withOwn ? 41 : 99, read.m_OwnNew);
            EXPECT_EQ(77, read.m_Added) << "absent from the data: keeps its default";
            EXPECT_FALSE(read.m_LastAddedRead);
            EXPECT_EQ(old.m_List, read.m_List);
            EXPECT_EQ(old.m_Names, read.m_Names);
            EXPECT_EQ(old.m_Inners, read.m_Inners);
            EXPECT_EQ(old.m_Map, read.m_Map);
            EXPECT_EQ(5, read.m_Big) << "SInt64 to int has no converter";
            EXPECT_FLOAT_EQ(0.1f, read.m_Precise);
            EXPECT_TRUE(read.m_WasVersion1);
            EXPECT_FALSE(read.m_IsCurrent);
        }
}

TEST_F(SafeBinaryReadTest, IdenticalLayoutMatchesStreamedRead)
{
    OldSample old;
    old.m_Names = {"x", "yy"};
    TypeTree tree;
    StoredTree(old, tree);
    for (bool swap : {false, true})
    {
        dynamic_array<uint8_t> bytes = Write(old, swap);
        OldSample read;
        // The target is spoiled first, so that matching values come from the bytes and not from
        // the defaults. Three stale names against two stored ones make the reader shrink the
        // vector.
        read.m_Count = 0;
        read.m_List.clear();
        read.m_Names = {"stale", "stale", "stale"};
        read.m_Map.clear();
        ReadSafe(tree, bytes, swap, read);
        EXPECT_EQ(old.m_Count, read.m_Count);
        EXPECT_EQ(old.m_List, read.m_List);
        EXPECT_EQ(old.m_Names, read.m_Names) << "shrinks to the stored count";
        EXPECT_EQ(old.m_Map, read.m_Map);
        EXPECT_EQ(old.m_Big, read.m_Big);
        // Compared exactly, because a double read as a double goes through no conversion.
        EXPECT_EQ(old.m_Precise, read.m_Precise);
    }
}

// Shares its type string and field names with StringText, so the type of m_Text is the only
// difference between the two layouts.
struct IntText
{
    int32_t m_Text = 12;
    int32_t m_After = 3;
    static const char* GetTypeString() { return "T"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Text, "m_Text");
        transfer.Transfer(m_After, "m_After");
    }
};
struct StringText
{
    core::string m_Text = "keep";
    int32_t m_After = 0;
    static const char* GetTypeString() { return "T"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Text, "m_Text");
        transfer.Transfer(m_After, "m_After");
    }
};

TEST_F(SafeBinaryReadTest, RetypedFieldWithoutConverterKeepsItsValue)
{
    IntText asInt;
    TypeTree intTree;
    StoredTree(asInt, intTree);
    dynamic_array<uint8_t> intBytes = Write(asInt, false);
    StringText text;
    ReadSafe(intTree, intBytes, false, text);
    EXPECT_EQ("keep", std::string(text.m_Text.c_str())) << "a string stored as int is not emptied";
    // The field after the mismatch must still be found: the reader has to step over the stored int
    // although it delivered nothing.
    EXPECT_EQ(3, text.m_After);

    StringText stored;
    // "hello" takes 4 bytes of count, 5 of text and 3 of padding, so m_After lies at offset 12.
    // The reader must skip a string of this length to reach it, though an int was asked for.
    stored.m_Text = "hello";
    stored.m_After = 8;
    TypeTree textTree;
    StoredTree(stored, textTree);
    dynamic_array<uint8_t> textBytes = Write(stored, false);
    IntText number;
    ReadSafe(textTree, textBytes, false, number);
    EXPECT_EQ(12, number.m_Text);
    EXPECT_EQ(8, number.m_After);
}

struct SafeReadCounted
{
    // The sizes of these defaults fix the byte offsets in the corruption test, so changing them
    // means recomputing its table.
    std::vector<int32_t> m_List = {4, 5};
    core::string m_Text = "ab";
    std::map<int32_t, int32_t> m_Map = {{1, 2}};
    int32_t m_After = 6;
    static const char* GetTypeString() { return "Counted"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_List, "m_List");
        transfer.Transfer(m_Text, "m_Text");
        transfer.Transfer(m_Map, "m_Map");
        transfer.Transfer(m_After, "m_After");
    }
};

TEST_F(SafeBinaryReadTest, CorruptCountsLeaveTheFieldAndLogOnce)
{
    SafeReadCounted stored;
    TypeTree tree;
    StoredTree(stored, tree);
    // Streamed layout: list count at 0, text count at 12, map count at 20, 36 bytes in all.
    struct Case
    {
        const char* name;
        size_t at;
        int32_t count;
        int field; // 0 list, 1 text, 2 map
    };
    // The last list case is a tight one: elements start at offset 4, leaving 32 bytes for 8 ints,
    // and a count of 9 asks for 36. The map case works alike: pairs start at 24 and 12 bytes
    // remain, one pair of 8 fits and two do not.
    const Case cases[] = {
        {"list count past the end", 0, 1000000, 0},
        {"negative list count", 0, -1, 0},
        {"list count one element past the bytes", 0, 9, 0},
        {"text count past the end", 12, 0x7FFFFFFF, 1},
        {"negative map count", 20, -5, 2},
        {"map count one pair past the bytes", 20, 2, 2},
    };
    for (bool swap : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (swap ? " (swapped)" : ""));
            dynamic_array<uint8_t> bytes = Write(stored, swap);
            // 12 bytes for the list (4 + 2 * 4), 8 for the text (4 + 2 and 2 of padding), 12 for
            // the map (4 + 8) and 4 for m_After make 36. If this fails, the offsets in the case
            // table are stale.
            ASSERT_EQ(36u, bytes.size());
            int32_t count = c.count;
            // The patched count must be in the byte order of the surrounding data, or the reader
            // would see a different number from the one in the case.
            if (swap)
                SwapEndianBytes(count);
            memcpy(bytes.data() + c.at, &count, 4);
            LogCapture log;
            SafeReadCounted read;
            read.m_List = {9, 9, 9};
            // Brings the capacity down to 3, so that any allocation made for the bogus count shows
            // in the check below.
            read.m_List.shrink_to_fit();
            read.m_Text = "keep";
            read.m_Map = {{7, 7}};
            ReadSafe(tree, bytes, swap, read);
            // Fields before the corrupt one are read; the corrupt one is left as it was.
            EXPECT_EQ(c.field == 0 ? std::vector<int32_t>({9, 9, 9}) : stored.m_List, read.m_List);
            if (c.field == 0)
            {
                EXPECT_EQ(3u, read.m_List.capacity()) << "nothing allocated for the count";
            }
            // Only fields up to the damaged one are checked. A list case says nothing about text
            // and map, and a text case says nothing about the map.
            if (c.field >= 1)
            {
                EXPECT_EQ(c.field == 1 ? std::string("keep") : std::string("ab"), std::string(read.m_Text.c_str()));
            }
            if (c.field == 2)
            {
                EXPECT_EQ((std::map<int32_t, int32_t>({{7, 7}})), read.m_Map);
            }
            EXPECT_EQ(1u, log.Count(kSafeReadCorrupted));
            // Together with the line above this means that the one message is the only one, so the
            // reader neither repeats itself nor logs a second complaint.
            EXPECT_EQ(1u, log.Messages().size());
        }
}

TEST_F(SafeBinaryReadTest, ReadingPastTheRangeLogsOnce)
{
    SafeReadCounted stored;
    TypeTree tree;
    StoredTree(stored, tree);
    dynamic_array<uint8_t> object = Write(stored, false);
    // At 248 the object crosses into the source's second 256-byte block, and other bytes follow.
    for (size_t start : {(size_t)0, (size_t)248})
    {
        SCOPED_TRACE(start);
        dynamic_array<uint8_t> bytes;
        // The filler differs from zero, so a read that strays outside the object's range yields
        // visible garbage.
        bytes.resize_initialized(start, 0xEE);
        bytes.insert(bytes.end(), object.begin(), object.end());
        // Eight more bytes follow the object, so the source itself does not run out. The reader
        // has to stop at the range it was given.
        bytes.resize_initialized(bytes.size() + 8, 0xEE);
        LogCapture log;
        SafeReadCounted read;
        // Neither the stored 6 nor zero, which tells an untouched field from one filled with
        // zeros.
        read.m_After = 55;
        // The range is cut to 34 bytes, and m_After occupies offsets 32 to 36, so only half of it
        // is inside. The result must be zero, not a value pieced together from the first half.
        ReadSafe(tree, bytes, false, read, nullptr, start, object.size() - 2);
        EXPECT_EQ(stored.m_List, read.m_List);
        EXPECT_EQ(stored.m_Map, read.m_Map);
        EXPECT_EQ(0, read.m_After) << "the reader supplies zeros past the range";
        EXPECT_EQ(1u, log.Count(kSafeReadCorrupted));
    }
}

TEST_F(SafeBinaryReadTest, WrongRootNameIsLoggedAndReadingGoesOn)
{
    IntText stored;
    stored.m_Text = 31;
    TypeTree tree;
    StoredTree(stored, tree);
    dynamic_array<uint8_t> bytes = Write(stored, false);
    MemoryCacheReader source(bytes);
    SafeBinaryRead read;
    read.Init(tree.Root(), 0, bytes.size(), kNoTransferInstructionFlags);
    read.InitRead(source);
    // Created after Init and InitRead, so only messages from the Transfer call are counted.
    LogCapture log;
    IntText out;
    // The stored root is called "Base". The mismatch is logged once, and the fields below the root
    // are read all the same.
    read.Transfer(out, "Other");
    read.GetCachedReader().End();
    EXPECT_EQ(1u, log.Count("name != m_OldBaseType.Name ()"));
    EXPECT_EQ(31, out.m_Text);
    EXPECT_TRUE(read.IsAtRoot());
}

struct Listed
{
    std::vector<int32_t> m_List = {10, 20, 30};
    std::vector<core::string> m_Names = {"p", "qq", "rrr"};
    int32_t m_After = 40;
    static const char* GetTypeString() { return "Listed"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_List, "m_List");
        transfer.Transfer(m_Names, "m_Names");
        transfer.Transfer(m_After, "m_After");
    }
};

TEST_F(SafeBinaryReadTest, ElementsAreLocatedByWalkingAndRestartAtZero)
{
    Listed stored;
    TypeTree tree;
    StoredTree(stored, tree);
    // An align mark on 4-byte elements makes them walked one by one, not multiplied.
    TypeTreeIterator data = GetContainerElementType(tree.Root().Children());
    ASSERT_TRUE(data.Name() == "data");
    // Changes the tree only; the writer does not use it. Elements of 4 bytes need no padding, so
    // the bytes still fit the altered tree.
    tree.GetNode(data).m_MetaFlag |= kAlignAfterField;
    dynamic_array<uint8_t> bytes = Write(stored, false);

    Listed read;
    // Emptied so that the defaults, which equal the stored values, cannot pass for a successful
    // read.
    read.m_List.clear();
    read.m_Names.clear();
    read.m_After = 0;
    ReadSafe(tree, bytes, false, read);
    EXPECT_EQ(stored.m_List, read.m_List);
    EXPECT_EQ(stored.m_Names, read.m_Names);
    EXPECT_EQ(40, read.m_After);

    // By hand: elements 0, 1, 2 and then 0 again of the variable-size string array.
    MemoryCacheReader source(bytes);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, bytes.size(), kNoTransferInstructionFlags);
    reader.InitRead(source);
    ConversionFunction* converter;
    // The checks here expect 1 for a field found under its name and type, and 0 for one the tree
    // does not have.
    ASSERT_EQ(1, reader.BeginTransfer("Base", "Listed", &converter));
    ASSERT_EQ(1, reader.BeginTransfer("m_Names", "vector", &converter));
    int32_t size = 0;
    ASSERT_TRUE(reader.BeginArrayTransfer("Array", "Array", size));
    EXPECT_EQ(3, size);
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i)
    {
        core::string s;
        // Each call under the name "data" moves on to the next element, so the loop needs no index
        // of its own.
        reader.Transfer(s, "data");
        seen.push_back(s.c_str());
    }
    EXPECT_EQ(std::vector<std::string>({"p", "qq", "rrr"}), seen);
    reader.EndArrayTransfer();
    int32_t missing = 0;
    // A failed array start opens nothing, so no EndArrayTransfer follows it. The EndTransfer below
    // closes m_Names.
    EXPECT_FALSE(reader.BeginArrayTransfer("nothing", "Array", missing));
    reader.EndTransfer();
    // A result of 0 must not be paired with EndTransfer. Two BeginTransfer calls succeeded, and
    // two EndTransfer calls lead back to the root: the one above for m_Names and the one below for
    // "Base".
    EXPECT_EQ(0, reader.BeginTransfer("m_Gone", "int", &converter));
    reader.EndTransfer();
    EXPECT_TRUE(reader.IsAtRoot());
}

struct Blobby
{
    static constexpr uint8_t kBlob[] = {1, 2, 3, 4, 5};
    std::vector<uint8_t> m_Blob = std::vector<uint8_t>(std::begin(kBlob), std::end(kBlob));
    StreamingInfo m_Stream;
    SafeReadInner m_Inner = SafeReadInner{-3, true};
    int32_t m_After = 11;
    static const char* GetTypeString() { return "Blobby"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Carries the length both ways: on writing it holds the blob's size, on reading
        // TransferTypeless replaces it with the stored one.
        unsigned size = (unsigned)m_Blob.size();
        transfer.TransferTypeless(&size, "m_Blob");
        // The vector must have its final size before the next call, which copies straight into its
        // memory.
        if (transfer.IsReading())
            m_Blob.resize(size);
        // Taking the address of element 0 is not allowed on an empty vector, so null goes along
        // with size 0.
        transfer.TransferTypelessData(size, m_Blob.empty() ? nullptr : &m_Blob[0]);
        transfer.TransferResourceImage(kResourceImageStreamed, "m_Stream", m_Stream, nullptr, 0);
        transfer.Transfer(m_Inner, "m_Inner");
        transfer.Transfer(m_After, "m_After");
    }
};

TEST_F(SafeBinaryReadTest, TypelessDataResourceInfoAndSecondReader)
{
    Blobby stored;
    stored.m_Stream.offset = 64;
    stored.m_Stream.size = 128;
    stored.m_Stream.path = "archive:/x.resS";
    TypeTree tree;
    StoredTree(stored, tree);
    for (bool swap : {false, true})
    {
        dynamic_array<uint8_t> bytes = Write(stored, swap);
        Blobby read;
        // Emptied or zeroed for the same reason as elsewhere: Blobby's defaults are the stored
        // values.
        read.m_Blob.clear();
        read.m_Inner = SafeReadInner{};
        read.m_After = 0;
        ReadSafe(tree, bytes, swap, read);
        EXPECT_EQ(stored.m_Blob, read.m_Blob);
        EXPECT_EQ(64u, read.m_Stream.offset);
        EXPECT_EQ(128u, read.m_Stream.size);
        EXPECT_EQ("archive:/x.resS", std::string(read.m_Stream.path.c_str()));
        EXPECT_EQ(stored.m_Inner, read.m_Inner);
        EXPECT_EQ(11, read.m_After);

        // A second reader from the current node; its own type name steers old-name lookups.
        RegisterAllowNameConversion("ScriptInner", "a", "m_Value");
        MemoryCacheReader source(bytes);
        SafeBinaryRead first;
        first.Init(tree.Root(), 0, bytes.size(), SwapFlags(swap));
        first.InitRead(source);
        ConversionFunction* converter;
        ASSERT_EQ(1, first.BeginTransfer("Base", "Blobby", &converter));
        // first stays inside m_Inner while second is at work, because second starts from first's
        // current node.
        ASSERT_NE(0, first.BeginTransfer("m_Inner", "Inner", &converter));
        SafeBinaryRead second;
        second.Init(first);
        // second opens that node itself, under the same name and type, before it can ask for
        // fields inside.
        ASSERT_EQ(1, second.BeginTransfer("m_Inner", "Inner", &converter));
        // Must come before the Transfer below, whose lookup of old names goes by this type name.
        // It turns the request for m_Value into the stored field a, which holds -3.
        second.OverrideRootTypeName("ScriptInner");
        int32_t value = 0;
        second.Transfer(value, "m_Value");
        second.EndTransfer();
        second.GetCachedReader().End();
        EXPECT_EQ(-3, value);
        // Closes m_Inner, and the next call closes "Base".
        first.EndTransfer();
        first.EndTransfer();
        first.GetCachedReader().End();
    }
}

// An object class read through its virtual redirect: the redirect opens the "Base" root.
class SafeReadObject : public Object
{
    DECLARE_OBJECT_CLASS(SafeReadObject, Object, 341, false, false)
public:
    SafeReadObject(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label, mode) {}
    // The data holds this as an int named m_OldSpeed, so reading it takes a name conversion and a
    // type conversion together: 14 becomes 14.0f.
    float m_Speed = 0;
    // Absent from the stored layout, so it must still be 9 after the read.
    int32_t m_Kept = 9;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_Kept, "m_Kept");
    }
};

struct StoredObject
{
    int32_t m_OldSpeed = 14;
    // Names the object class, because the stored root must carry the type under which the old name
    // is registered.
    static const char* GetTypeString() { return "SafeReadObject"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_OldSpeed, "m_OldSpeed");
    }
};
} // namespace

// The unnamed namespace is closed before this line and reopened after it, so that the macro
// expands at global scope. The class is still found by its bare name within this file.
IMPLEMENT_OBJECT_SERIALIZE(SafeReadObject)

namespace
{
TEST_F(SafeBinaryReadTest, ObjectRedirectReadsThroughTheClassTransfer)
{
    Object::StaticInitialize();
    // The object system has to be up before the class is registered, and the class has to be
    // registered before an object of it is produced.
    SafeReadObject::RegisterClass();
    RegisterAllowNameConversion("SafeReadObject", "m_OldSpeed", "m_Speed");
    StoredObject stored;
    TypeTree tree;
    StoredTree(stored, tree);
    for (bool swap : {false, true})
    {
        dynamic_array<uint8_t> bytes = Write(stored, swap);
        SafeReadObject* object = (SafeReadObject*)ProduceObjectOfType<SafeReadObject>(kMemBaseObject,
                                                                                       kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(object);
        MemoryCacheReader source(bytes);
        SafeBinaryRead read;
        read.Init(tree.Root(), 0, bytes.size(), SwapFlags(swap));
        read.InitRead(source);
        LogCapture log;
        object->VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
        EXPECT_TRUE(log.Messages().empty());
        EXPECT_FLOAT_EQ(14.0f, object->m_Speed);
        EXPECT_EQ(9, object->m_Kept);
        // The redirect must close whatever it opened, or the reader would still be inside "Base".
        EXPECT_TRUE(read.IsAtRoot());
        DestroySingleObject(object);
    }
    Object::StaticDestroy();
}

// Stand-in records for the whole class table, so derived-class lookups see the real hierarchy.
void RegisterClassTableStandIns()
{
    // Static because the class registry keeps working with these records after the function
    // returns. They are indexed by class ID.
    static RTTI records[Object::ms_MaxClassID];
    Object::StaticInitialize();
    Object::InitializeAllClasses();
    size_t count = 0;
    const ClassTableEntry* table = GetClassTable(count);
    struct Local
    {
        static void Register(const ClassTableEntry& e)
        {
            if (Object::ClassIDToRTTI(e.classID) != nullptr)
                return;
            // A negative base ID marks a class without a base.
            const ClassTableEntry* base = e.baseClassID >= 0 ? FindClassTableEntry(e.baseClassID) : nullptr;
            // The base goes first, whatever the order of the table, because RegisterClass below
            // needs the base's record. The recursion climbs until it meets a registered class or a
            // root.
            if (base != nullptr && Object::ClassIDToRTTI(base->classID) == nullptr)
                Register(*base);
            RTTI& r = records[e.classID];
            r.derivedFromOffset = kRTTIUnsetOffset;
            r.derivedFromCount = 0;
            Object::RegisterClass(e.classID, &r, base ? Object::ClassIDToRTTI(base->classID) : nullptr, e.name, 0,
                                  nullptr, e.isAbstract, e.isSealed);
        }
    };
    for (size_t i = 0; i < count; ++i)
        Local::Register(table[i]);
    Object::InitializeAllClasses();
}

TEST(SafeBinaryReadNames, StandardOldNamesIncludingEveryJointDerivedClass)
{
    // The hierarchy must be complete before the names are registered, since the rows for the
    // joints derived from Joint2D depend on it.
    RegisterClassTableStandIns();
    RegisterStandardOldFieldNames();
    const AllowNameConversions* global = GetGlobalAllowNameConversions();
    struct Case
    {
        const char* type;
        const char* oldName;
        const char* newName;
        bool allowed;
    };
    // The rows marked false pin down the limits: a name allowed for MeshFilter is not allowed for
    // Camera, an abstract joint gets no row, and old and new names cannot be swapped.
    const Case cases[] = {
        {"PlayerSettings", "iPhoneBundleIdentifier", "bundleIdentifier", true},
        {"Camera", "is ortho graphic", "orthographic", true},
        {"DavaVurudirov", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier", true},
        {"RectTransform", "m_Position", "m_AnchoredPosition", true},
        {"SkinnedMeshRenderer", "m_LodMesh", "m_Mesh", true},
        {"MeshFilter", "m_LodMesh", "m_Mesh", true},
        {"Joint2D", "m_CollideConnected", "m_EnableCollision", true},
        {"HingeJoint2D", "m_CollideConnected", "m_EnableCollision", true},
        {"FrictionJoint2D", "m_CollideConnected", "m_EnableCollision", true},
        {"RelativeJoint2D", "m_CollideConnected", "m_EnableCollision", true},
        {"AnchoredJoint2D", "m_CollideConnected", "m_EnableCollision", false}, // abstract
        {"Camera", "m_LodMesh", "m_Mesh", false},
        {"MeshFilter", "m_Mesh", "m_LodMesh", false}, // one direction only
    };
    // The table is searched by type and new name, and the old name is then looked for among the
    // names found there.
    for (const Case& c : cases)
        EXPECT_EQ(c.allowed, IsNameConversionAllowed(GetAllowNameConversions(global, c.type, c.newName), c.oldName))
            << c.type << " " << c.oldName;
    size_t oldNames = 0;
    for (const auto& entry : global->table)
    {
        // Other tests of this executable register names of their own.
        const std::string type = entry.first.first;
        // Conversions registered under any other type name are counted as standard ones, so a new
        // test that adds its own type has to be listed here or the total below is off.
        if (type != "Sample" && type != "SafeReadObject" && type != "ScriptInner")
            oldNames += entry.second.size();
    }
    // 38 plain rows plus Joint2D and its 9 concrete descendants.
    EXPECT_EQ(38u + 10u, oldNames);
    Object::StaticDestroy();
}
} // namespace
