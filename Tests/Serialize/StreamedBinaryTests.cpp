#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/Objects/CommonString.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "SerializeTestSupport.h"

namespace
{
typedef std::vector<unsigned char> Bytes;

template<bool kSwap, class T>
Bytes WriteField(T& value, size_t lead = 0)
{
    dynamic_array<unsigned char> data;
    MemoryCacheWriter sink(data);
    StreamedBinaryWrite<kSwap> write;
    write.Init(kNoTransferInstructionFlags).InitWrite(sink);
    for (size_t i = 0; i < lead; ++i)
    {
        uint8_t filler = 0xEE;
        write.Transfer(filler, "lead");
    }
    write.Transfer(value, "value");
    EXPECT_TRUE(write.GetCachedWriter().CompleteWriting());
    return Bytes(data.begin() + lead, data.end());
}

template<bool kSwap, class T>
size_t ReadField(const Bytes& bytes, T& value)
{
    dynamic_array<unsigned char> data;
    data.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader source(data);
    StreamedBinaryRead<kSwap> read;
    read.Init(kNoTransferInstructionFlags).InitRead(source, 0, data.size());
    read.Transfer(value, "value");
    return read.GetCachedReader().End();
}

// Writes in both orders, compares with the golden bytes and reads each back.
template<class T>
void CheckGolden(T value, const Bytes& little, const Bytes& big)
{
    EXPECT_EQ(little, WriteField<false>(value)) << SerializeTraits<T>::GetTypeString();
    EXPECT_EQ(big, WriteField<true>(value)) << SerializeTraits<T>::GetTypeString();
    T back{};
    EXPECT_EQ(little.size(), ReadField<false>(little, back));
    EXPECT_TRUE(back == value) << SerializeTraits<T>::GetTypeString();
    T swapped{};
    EXPECT_EQ(big.size(), ReadField<true>(big, swapped));
    EXPECT_TRUE(swapped == value) << SerializeTraits<T>::GetTypeString();
}

struct Sample
{
    bool flag = true;
    int32_t number = 0x01020304;
    bool align = true;
    static const char* GetTypeString() { return "Sample"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(flag, "m_Flag");
        transfer.Transfer(number, "m_Number");
        if (align)
            transfer.Align();
    }
};

struct StringThenValue
{
    core::string text;
    int32_t value = 7;
    static const char* GetTypeString() { return "StringThenValue"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(text, "text");
        transfer.Transfer(value, "value");
    }
};
} // namespace

TEST(StreamedBinary, BasicTypesGoldenBothOrders)
{
    CheckGolden<bool>(true, {1}, {1});
    CheckGolden<char>('A', {0x41}, {0x41});
    CheckGolden<int8_t>(-2, {0xFE}, {0xFE});
    CheckGolden<uint8_t>(0xAB, {0xAB}, {0xAB});
    CheckGolden<int16_t>(-2, {0xFE, 0xFF}, {0xFF, 0xFE});
    CheckGolden<uint16_t>(0x1234, {0x34, 0x12}, {0x12, 0x34});
    CheckGolden<int32_t>(1, {1, 0, 0, 0}, {0, 0, 0, 1});
    CheckGolden<uint32_t>(0x89ABCDEFu, {0xEF, 0xCD, 0xAB, 0x89}, {0x89, 0xAB, 0xCD, 0xEF});
    CheckGolden<int64_t>(-2, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE});
    CheckGolden<uint64_t>(0x0102030405060708ull, {8, 7, 6, 5, 4, 3, 2, 1}, {1, 2, 3, 4, 5, 6, 7, 8});
    CheckGolden<float>(1.0f, {0, 0, 0x80, 0x3F}, {0x3F, 0x80, 0, 0});
    CheckGolden<double>(-2.0, {0, 0, 0, 0, 0, 0, 0, 0xC0}, {0xC0, 0, 0, 0, 0, 0, 0, 0});
}

TEST(StreamedBinary, StoredBoolBytesReadAsZeroOrOne)
{
    // A file may hold any byte in a bool field; the C++ bool must end up 0 or 1.
    const struct
    {
        unsigned char stored;
        bool expected;
    } cases[] = {{0, false}, {1, true}, {2, true}, {0x80, true}, {0xFF, true}};
    for (const auto& c : cases)
    {
        bool value = !c.expected;
        EXPECT_EQ(1u, ReadField<false>(Bytes{c.stored}, value));
        unsigned char raw;
        memcpy(&raw, &value, 1);
        EXPECT_EQ(c.expected ? 1 : 0, raw) << (int)c.stored;
    }
}

TEST(StreamedBinary, ContainersGoldenBothOrders)
{
    CheckGolden<core::string>(core::string("abc"), {3, 0, 0, 0, 'a', 'b', 'c', 0}, {0, 0, 0, 3, 'a', 'b', 'c', 0});
    CheckGolden<core::string>(core::string(""), {0, 0, 0, 0}, {0, 0, 0, 0});
    CheckGolden<std::vector<int32_t> >({1, 2, 3}, {3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0},
                                      {0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3});
    CheckGolden<std::vector<uint16_t> >({0x0102}, {1, 0, 0, 0, 2, 1}, {0, 0, 0, 1, 1, 2});
    CheckGolden<std::vector<uint8_t> >({7, 8, 9}, {3, 0, 0, 0, 7, 8, 9, 0}, {0, 0, 0, 3, 7, 8, 9, 0});
    CheckGolden<std::vector<core::string> >({core::string("x"), core::string("yz")},
                                            {2, 0, 0, 0, 1, 0, 0, 0, 'x', 0, 0, 0, 2, 0, 0, 0, 'y', 'z', 0, 0},
                                            {0, 0, 0, 2, 0, 0, 0, 1, 'x', 0, 0, 0, 0, 0, 0, 2, 'y', 'z', 0, 0});
    CheckGolden<std::map<int32_t, int32_t> >({{1, 2}, {3, 4}},
                                           {2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0},
                                           {0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4});
    CheckGolden<std::set<uint16_t> >({5, 1}, {2, 0, 0, 0, 1, 0, 5, 0}, {0, 0, 0, 2, 0, 1, 0, 5});
    CheckGolden<std::pair<uint8_t, int32_t> >({1, 2}, {1, 2, 0, 0, 0}, {1, 0, 0, 0, 2});

    dynamic_array<uint32_t> array;
    array.push_back(0x01020304u);
    EXPECT_EQ(Bytes({1, 0, 0, 0, 4, 3, 2, 1}), WriteField<false>(array));
    EXPECT_EQ(Bytes({0, 0, 0, 1, 1, 2, 3, 4}), WriteField<true>(array));
    dynamic_array<uint16_t> none;
    EXPECT_EQ(Bytes({0, 0, 0, 0}), WriteField<true>(none));
    dynamic_array<uint16_t> stillNone;
    EXPECT_EQ(4u, ReadField<true>(Bytes({0, 0, 0, 0}), stillNone));
    EXPECT_TRUE(stillNone.empty());

    dynamic_array<uint32_t> back(kMemSerialization);
    ReadField<true>(WriteField<true>(array), back);
    ASSERT_EQ(1u, back.size());
    EXPECT_EQ(1u, back.capacity());
    EXPECT_EQ(0x01020304u, back[0]);

    StreamingInfo info;
    info.offset = 16;
    info.size = 0x100;
    info.path = "a.resS";
    Bytes little = {16, 0, 0, 0, 0, 1, 0, 0, 6, 0, 0, 0, 'a', '.', 'r', 'e', 's', 'S', 0, 0};
    EXPECT_EQ(little, WriteField<false>(info));
    StreamingInfo read;
    EXPECT_EQ(20u, ReadField<false>(little, read));
    EXPECT_EQ(16u, read.offset);
    EXPECT_EQ(0x100u, read.size);
    EXPECT_EQ(core::string("a.resS"), read.path);
}

TEST(StreamedBinary, ClassLayoutAndAlignFromSourceStart)
{
    Sample aligned;
    EXPECT_EQ(Bytes({1, 4, 3, 2, 1, 0, 0, 0}), WriteField<false>(aligned));
    Sample packed;
    packed.align = false;
    EXPECT_EQ(Bytes({1, 4, 3, 2, 1}), WriteField<false>(packed));

    // Alignment counts from the start of the source, so a string after one lead byte
    // ends padded to the next multiple of 4 of the whole stream.
    core::string text("ab");
    EXPECT_EQ(Bytes({2, 0, 0, 0, 'a', 'b', 0}), WriteField<false>(text, 1));
    Sample reread;
    reread.flag = false;
    reread.number = 0;
    EXPECT_EQ(8u, ReadField<false>(Bytes({1, 4, 3, 2, 1, 0, 0, 0}), reread));
    EXPECT_TRUE(reread.flag);
    EXPECT_EQ(0x01020304, reread.number);
}

TEST(StreamedBinary, TypelessData)
{
    dynamic_array<unsigned char> data;
    MemoryCacheWriter sink(data);
    StreamedBinaryWrite<false> write;
    write.Init(kNoTransferInstructionFlags).InitWrite(sink);
    unsigned char payload[5] = {1, 2, 3, 4, 5};
    unsigned size = 5;
    write.TransferTypeless(&size, "data");
    write.TransferTypelessData(size, payload);
    unsigned empty = 0;
    write.TransferTypeless(&empty, "none");
    write.TransferTypelessData(empty, nullptr);
    write.GetCachedWriter().CompleteWriting();
    EXPECT_EQ(Bytes({5, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0}), Bytes(data.begin(), data.end()));

    MemoryCacheReader source(data);
    StreamedBinaryRead<false> read;
    read.Init(kNoTransferInstructionFlags).InitRead(source, 0, data.size());
    unsigned got = 0;
    read.TransferTypeless(&got, "data");
    ASSERT_EQ(5u, got);
    read.TransferTypelessData(got, nullptr); // skipped, then aligned
    EXPECT_EQ(12u, read.GetCachedReader().GetPosition());
    read.TransferTypeless(&got, "none");
    read.TransferTypelessData(got, nullptr); // count 0: no align, nothing read
    EXPECT_EQ(16u, read.GetCachedReader().End());
}

// A map read over one that already holds entries (an object loaded again) holds exactly the stored
// entries, whatever the old ones were: fewer, more, other keys, longer strings; the first of two
// equal stored keys stays, and entries a cut stream did not reach take default values.
TEST(StreamedBinary, AMapReadOverAFilledMapHoldsOnlyTheStoredEntries)
{
    typedef std::map<uint32_t, core::string> Table;
    const Table stored = {{1, "one"}, {7, "a name well past the short-string room"}, {9, ""}};
    // Also over the same keys (an object read again), with other texts, and with a key more.
    const Table olds[] = {{}, {{1, "x"}}, {{2, "two"}, {3, "three"}, {4, "four"}, {5, "five"}, {6, "six"}},
                          {{7, "a different and even longer string than the stored one"}},
                          {{1, "uno"}, {7, "seven"}, {9, "nine"}},
                          {{1, "uno"}, {7, "seven"}, {8, "eight"}, {9, "nine"}}};
    Table source = stored;
    for (bool swap : {false, true})
        for (const Table& old : olds)
        {
            Table read = old;
            if (swap)
                ReadField<true>(WriteField<true>(source), read);
            else
                ReadField<false>(WriteField<false>(source), read);
            EXPECT_TRUE(read == stored) << old.size() << " " << swap;
        }

    // Two entries of key 1: the first string stays.
    Bytes duplicate = {2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'b', 0, 0, 0};
    for (const Table& old : {Table{{5, "five"}, {6, "six"}}, Table{{1, "x"}, {2, "y"}}})
    {
        Table read = old;
        ReadField<false>(duplicate, read);
        EXPECT_TRUE(read == Table({{1, "a"}})) << read.size();
    }

    // Cut after the second entry's key: its string and the third entry are default values, none
    // keeps an old entry's text or key.
    LogCapture log;
    Bytes cut = WriteField<false>(source);
    cut.resize(20);
    for (const Table& old : {Table{{4, "four"}, {5, "five"}, {6, "six"}}, stored})
    {
        Table read = old;
        ReadField<false>(cut, read);
        EXPECT_TRUE(read == Table({{0, ""}, {1, "one"}, {7, ""}})) << read.size();
    }
}

TEST(StreamedBinary, CorruptCountsLeaveFieldAndNeverAllocate)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"negative", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4}},
        {"huge", {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4}},
        {"just past the bytes left", {5, 0, 0, 0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        std::vector<int32_t> values = {9, 9, 9};
        ReadField<false>(c.bytes, values);
        EXPECT_EQ(std::vector<int32_t>({9, 9, 9}), values) << c.name;
        core::string text("keep");
        ReadField<false>(c.bytes, text);
        EXPECT_EQ(core::string("keep"), text) << c.name;
        std::map<int32_t, int32_t> map = {{1, 1}};
        ReadField<false>(c.bytes, map);
        EXPECT_EQ(1u, map.size()) << c.name;
        // The reader stands where the refused count ended, before good bytes: the field after it
        // reads zeros, not those bytes (a stored size taken from them asked for gigabytes).
        StringThenValue after;
        ReadField<false>(c.bytes, after);
        EXPECT_EQ(0, after.value) << c.name;
        EXPECT_EQ(4u, log.Count("is corrupted! Remove it and launch ostra again!\n[Position out of bounds!]"))
            << c.name;
    }
}

// Interned names read as the plain string they are stored as, short ones through a buffer on the
// stack and long ones through the heap: both orders, every length around the buffer's size,
// common names shared, text cut at a zero byte while the whole stored length is consumed.
TEST(StreamedBinary, ConstantStringsReadAsTheirStoredStringAtAnyLength)
{
    const size_t lengths[] = {0, 1, 5, 126, 127, 128, 129, 300};
    for (size_t length : lengths)
    {
        std::string text;
        for (size_t i = 0; i < length; ++i)
            text.push_back((char)('a' + i % 26));
        core::string stored(text.c_str());
        const Bytes little = WriteField<false>(stored);
        const Bytes big = WriteField<true>(stored);
        ASSERT_EQ(4 + ((length + 3) & ~(size_t)3), little.size()) << length;

        ConstantString name("previous", kMemString);
        EXPECT_EQ(little.size(), ReadField<false>(little, name)) << length;
        EXPECT_EQ(text, std::string(name.c_str())) << length;
        ConstantString swapped;
        EXPECT_EQ(big.size(), ReadField<true>(big, swapped)) << length;
        EXPECT_EQ(text, std::string(swapped.c_str())) << length;
        EXPECT_EQ(length == 0, name.is_common()) << length;
    }

    ConstantString common;
    const Bytes transform = {9, 0, 0, 0, 'T', 'r', 'a', 'n', 's', 'f', 'o', 'r', 'm', 0, 0, 0};
    EXPECT_EQ(transform.size(), ReadField<false>(transform, common));
    EXPECT_TRUE(common.is_common());
    EXPECT_EQ(Ostra::CommonString::gLiteral_Transform, common.c_str());

    ConstantString cut;
    const Bytes zero = {5, 0, 0, 0, 'a', 'b', 0, 'c', 'd', 0, 0, 0};
    EXPECT_EQ(zero.size(), ReadField<false>(zero, cut));
    EXPECT_EQ(std::string("ab"), cut.c_str());
}

TEST(StreamedBinary, ReadPastRangeLogsOnceAndZeroFills)
{
    LogCapture log;
    Sample sample;
    sample.number = 77;
    EXPECT_EQ(4u, ReadField<false>(Bytes({1, 2, 3}), sample)) << "the failed read does not move; Align does";
    EXPECT_EQ(0, sample.number);
    EXPECT_EQ(1u, log.Count("[Position out of bounds!]"));
}
