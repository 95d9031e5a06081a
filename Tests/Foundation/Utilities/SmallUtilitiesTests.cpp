#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/BitSetUtility.h"
#include "Runtime/Foundation/Utilities/DateTime.h"
#include "Runtime/Foundation/Utilities/Memset32.h"
#include "Runtime/Foundation/Utilities/OstraVersion.h"
#include "Runtime/Foundation/Utilities/UniqueIDGenerator.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"

namespace
{
struct VersionFields
{
    const char* text;
    int major, minor, revision, type, number;
};

void ExpectFields(const VersionFields& f)
{
    OstraVersion v(f.text);
    EXPECT_EQ(f.major, v.GetMajor()) << f.text;
    EXPECT_EQ(f.minor, v.GetMinor()) << f.text;
    EXPECT_EQ(f.revision, v.GetRevision()) << f.text;
    EXPECT_EQ(f.type, v.GetReleaseType()) << f.text;
    EXPECT_EQ(f.number, v.GetReleaseNumber()) << f.text;
}
}

TEST(UtilOstraVersion, ParsesTheGrammar)
{
    const VersionFields cases[] = {{"5.4.4p2", 5, 4, 4, 3, 2}, {"5.4.4", 5, 4, 4, 2, 0}, {"5", 5, 0, 0, 2, 0},
                                   {"5.4.4x7", 5, 4, 4, 4, 0}, {"2017.1.0B12", 2017, 1, 0, 1, 12},
                                   {"5.4.4a", 5, 4, 4, 0, 0},  {"", 0, 0, 0, 2, 0}};
    testing::internal::CaptureStdout();
    for (const VersionFields& c : cases)
        ExpectFields(c);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_TRUE(OstraVersion::kCurrentVersion == OstraVersion("5.4.4p2"));
}

TEST(UtilOstraVersion, MalformedTextLogsAndKeepsWhatWasRead)
{
    struct Case
    {
        VersionFields fields;
        const char* message;
    };
    const Case cases[] = {
        {{"5,4", 5, 0, 0, 0, 0}, "Invalid version provided - separator (.) or end of string expected, got ,"},
        {{"x1", 0, 0, 0, 0, 0}, "Invalid version provided - number digit(0 - 9) or end of string expected, got x"},
        {{"5.4.4q1", 5, 4, 4, 0, 0}, "Invalid version provided - release type(a|b|f|p|x) or end of string expected, got q"},
        {{"5.a", 5, 0, 0, 0, 0}, "Invalid version provided - number digit(0 - 9) or end of string expected, got a"},
    };
    for (const Case& c : cases)
    {
        testing::internal::CaptureStdout();
        ExpectFields(c.fields);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, out.find(c.message)) << out;
    }
}

TEST(UtilOstraVersion, OrdersFieldByField)
{
    OstraVersion v("5.4.4p2");
    EXPECT_TRUE(v > OstraVersion("5.4.4f9"));
    EXPECT_TRUE(v < OstraVersion("5.4.5a1"));
    EXPECT_FALSE(v < v);
    EXPECT_FALSE(v > v);
    EXPECT_TRUE(OstraVersion("5.4.4") == OstraVersion("5.4.4f0"));
    EXPECT_TRUE(OstraVersion("5.10") > OstraVersion("5.9.9"));
    EXPECT_TRUE(OstraVersion("5.4.4b9") < OstraVersion("5.4.4f1"));
    EXPECT_TRUE(OstraVersion("5.4.4p1") < OstraVersion("5.4.4x"));
}

TEST(UtilBitSet, SetTestCopyAndMove)
{
    using namespace BitSetUtility;
    EXPECT_EQ(2u, GetNumberOfBlocks(33));
    EXPECT_EQ(1u, GetNumberOfBlocks(32));
    EXPECT_EQ(0u, GetNumberOfBlocks(0));

    uint32_t* source = CreateBitSet(200, kMemDefault);
    ASSERT_NE(nullptr, source);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(source) % 16);
    for (size_t i = 0; i < 200; ++i)
        EXPECT_FALSE(TestBit(source, i));
    for (size_t i = 0; i < 200; i += 3)
        SetBits(source, i, 1, true);
    SetBits(source, 50, 20, true);
    SetBits(source, 60, 2, false);
    EXPECT_TRUE(TestBit(source, 59));
    EXPECT_FALSE(TestBit(source, 60));
    EXPECT_FALSE(TestBit(source, 61));

    // Block-wise (starts 3 and 35 share the position in a block) and bit-wise (3 and 4) copies.
    for (size_t targetStart : {size_t(35), size_t(4)})
    {
        uint32_t* target = CreateBitSet(200, kMemDefault);
        SetBits(target, 0, 200, true);
        CopyBits(source, 3, 100, target, targetStart);
        for (size_t i = 0; i < 100; ++i)
            ASSERT_EQ(TestBit(source, 3 + i), TestBit(target, targetStart + i)) << targetStart << " " << i;
        EXPECT_TRUE(TestBit(target, targetStart - 1));   // bits around the range are untouched
        EXPECT_TRUE(TestBit(target, targetStart + 100));
        DestroyBitSet(target, kMemDefault);
        EXPECT_EQ(nullptr, target);
    }

    std::vector<bool> before;
    for (size_t i = 0; i < 10; ++i)
        before.push_back(TestBit(source, i));
    MoveBits(source, 0, 10, 5); // overlapping, upwards
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(before[i], TestBit(source, 5 + i)) << i;
    MoveBits(source, 5, 10, 0); // and back down
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(before[i], TestBit(source, i)) << i;

    InitBitSet(source, 200);
    for (size_t i = 0; i < 200; ++i)
        ASSERT_FALSE(TestBit(source, i));
    DestroyBitSet(source, kMemDefault);
}

TEST(UtilDateTime, CalendarTable)
{
    struct Case
    {
        int y, mo, d, h, mi, s;
        int64_t seconds;
    };
    const Case cases[] = {{1970, 1, 1, 0, 0, 0, 0},
                          {2000, 3, 1, 0, 0, 0, 951868800},
                          {2016, 2, 29, 12, 0, 0, 1456747200},
                          {2038, 1, 19, 3, 14, 7, 2147483647},
                          {2038, 1, 19, 3, 14, 8, 2147483648LL},   // past 32 bits
                          {2100, 3, 1, 0, 0, 0, 4107542400LL},     // 2100 is not a leap year
                          {2400, 3, 1, 0, 0, 0, 13574649600LL},    // 2400 is
                          {1969, 12, 31, 23, 59, 59, -1}};
    for (const Case& c : cases)
    {
        DateTime d(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(c.seconds, d.GetSecondsSinceEpoch()) << c.y << "-" << c.mo << "-" << c.d;
        EXPECT_EQ(0, d.fraction);
    }
    DateTime late(2038, 1, 19, 3, 14, 8);
    EXPECT_EQ(0, late.highSeconds);
    EXPECT_EQ(0x80000000u, late.lowSeconds);
    DateTime far(2400, 3, 1, 0, 0, 0);
    EXPECT_EQ(3, far.highSeconds);
}

TEST(UtilDateTime, ISO8601AndUnixTime)
{
    EXPECT_EQ(1276590600, DateTime::FromISO8601DateTimeString("2010-06-15T08:30:00").GetSecondsSinceEpoch());
    EXPECT_EQ(1262304000, DateTime::FromISO8601DateTimeString("2010").GetSecondsSinceEpoch());
    EXPECT_EQ(1262304000, DateTime::FromISO8601DateTimeString("2010-00-00").GetSecondsSinceEpoch());

    DateTime d;
    UnixTimeToOstraTime(-1, d); // sign-extended into the 48 bits
    EXPECT_EQ(0xFFFF, d.highSeconds);
    EXPECT_EQ(0xFFFFFFFFu, d.lowSeconds);
    UnixTimeToOstraTime(4102444800LL, d); // 2100-01-01
    EXPECT_EQ(4102444800LL, d.GetSecondsSinceEpoch());

    DateTime now = GetCurrentTimeAsDateTime();
    EXPECT_LT(1700000000, now.GetSecondsSinceEpoch());
    EXPECT_FALSE(now < GetBuildTimestamp());
    EXPECT_LT(1700000000, GetBuildTimestamp().GetSecondsSinceEpoch());
}

TEST(UtilDateTime, HelpersComparisonAndByteSwap)
{
    EXPECT_TRUE(DateTime::IsLeapYear(2000));
    EXPECT_FALSE(DateTime::IsLeapYear(1900));
    EXPECT_TRUE(DateTime::IsLeapYear(2016));
    EXPECT_EQ(366, DateTime::GetDaysInYear(2016));
    EXPECT_EQ(365, DateTime::GetDaysInYear(2017));
    EXPECT_EQ(28, DateTime::GetDaysInMonth(2));
    EXPECT_EQ(31, DateTime::GetDaysInMonth(12));
    EXPECT_EQ(30, DateTime::GetDaysInMonth(9));
    EXPECT_EQ(-1, DateTime::GetDaysInMonth(13));
    EXPECT_EQ(-1, DateTime::GetDaysInMonth(0));

    DateTime a = DateTime::FromSecondsSinceEpoch(100), b = DateTime::FromSecondsSinceEpoch(0x100000000LL);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_EQ(0x100000000LL - 100, SecondsBetween(a, b));
    EXPECT_EQ(100 - 0x100000000LL, SecondsBetween(b, a));
    EXPECT_EQ(0xFFFFFFFFFFFFLL & 0x123456789ABCDEFLL,
              int64_t(uint64_t(DateTime::FromSecondsSinceEpoch(0x123456789ABCDEFLL).highSeconds) << 32 |
                      DateTime::FromSecondsSinceEpoch(0x123456789ABCDEFLL).lowSeconds));

    DateTime m = DateTime::FromMicrosecondsSinceEpoch(5000002);
    EXPECT_EQ(5, m.GetSecondsSinceEpoch());
    EXPECT_EQ(20, m.fraction);
    EXPECT_TRUE(DateTime::FromSecondsSinceEpoch(5) < m); // the fraction breaks ties

    DateTime s;
    s.highSeconds = 0x0102;
    s.fraction = 0x0304;
    s.lowSeconds = 0x05060708;
    ByteSwapDateTime(s);
    EXPECT_EQ(0x0201, s.highSeconds);
    EXPECT_EQ(0x0403, s.fraction);
    EXPECT_EQ(0x08070605u, s.lowSeconds);
}

TEST(UtilUniqueIDGenerator, VersionsAndReuse)
{
    UniqueIDGenerator gen;
    UniqueSmallID first = gen.CreateID();
    EXPECT_EQ(0x01000001u, first);
    EXPECT_TRUE(gen.Exists(first));
    gen.DestroyID(first);
    EXPECT_FALSE(gen.Exists(first));
    UniqueSmallID again = gen.CreateID();
    EXPECT_EQ(0x02000001u, again);
    EXPECT_FALSE(gen.Exists(0x01000001u));

    UniqueSmallID b = gen.CreateID(), c = gen.CreateID();
    EXPECT_EQ(0x01000002u, b);
    EXPECT_EQ(0x01000003u, c);
    gen.DestroyID(b);
    gen.DestroyID(c);
    EXPECT_EQ(0x02000003u, gen.CreateID()); // last freed, first reused
    EXPECT_EQ(0x02000002u, gen.CreateID());
    EXPECT_FALSE(gen.Exists(0));
    EXPECT_FALSE(gen.Exists(0x01000099u));
}

TEST(UtilUniqueIDGenerator, StaleIDCannotFreeALiveIndex)
{
    UniqueIDGenerator gen;
    UniqueSmallID stale = gen.CreateID();
    gen.DestroyID(stale);
    UniqueSmallID live = gen.CreateID(); // same index, new version
    ASSERT_EQ(stale & 0xFFFFFF, live & 0xFFFFFF);

    gen.DestroyID(stale);     // ignored
    gen.DestroyID(live + 0x01000000u); // a version that was never made: ignored
    gen.DestroyID(0x00000077u);        // index out of range: ignored
    EXPECT_TRUE(gen.Exists(live));
    UniqueSmallID other = gen.CreateID();
    EXPECT_NE(live & 0xFFFFFF, other & 0xFFFFFF); // two live IDs never share an index
    EXPECT_TRUE(gen.Exists(live));
    EXPECT_TRUE(gen.Exists(other));

    // Freeing the same ID twice frees its index once.
    gen.DestroyID(other);
    gen.DestroyID(other);
    UniqueSmallID x = gen.CreateID(), y = gen.CreateID();
    EXPECT_NE(x & 0xFFFFFF, y & 0xFFFFFF);
    gen.DestroyPureIndex(0);
    gen.DestroyPureIndex(1000);
    EXPECT_TRUE(gen.Exists(live));
}

TEST(UtilUniqueIDGenerator, VersionWrapsAndBulkOperations)
{
    UniqueIDGenerator gen;
    UniqueSmallID id = 0;
    for (int i = 0; i < 256; ++i)
    {
        id = gen.CreateID();
        gen.DestroyID(id);
    }
    EXPECT_EQ(0x00000001u, id); // version 256 wraps to 0
    EXPECT_EQ(0x01000001u, gen.CreateID());

    std::vector<UniqueSmallID> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(gen.CreateID());
    EXPECT_EQ(7u, gen.CreatePureIndex());
    gen.DestroyAllIndices();
    for (UniqueSmallID i : ids)
        EXPECT_FALSE(gen.Exists(i));
    size_t entries = gen.GetEntryCount();
    for (int i = 0; i < 7; ++i)
        gen.CreateID();
    EXPECT_EQ(entries, gen.GetEntryCount()); // all reused, nothing appended

    gen.Cleanup();
    EXPECT_EQ(0u, gen.GetEntryCount());
    EXPECT_EQ(1u, gen.CreateID() & 0xFFFFFF);
}

TEST(UtilMemset32, FillsWordsThenTailBytes)
{
    unsigned char buf[12];
    memset(buf, 0xEE, sizeof(buf));
    uint32_t pattern;
    const unsigned char bytes[4] = {0x11, 0x22, 0x33, 0x44};
    memcpy(&pattern, bytes, 4);
    memset32(buf, pattern, 6);
    const unsigned char expected[8] = {0x11, 0x22, 0x33, 0x44, 0x11, 0x22, 0xEE, 0xEE};
    EXPECT_EQ(0, memcmp(expected, buf, 8));
    memset32(buf + 1, pattern, 0);
    EXPECT_EQ(0x22, buf[1]);
    memset32(buf + 1, pattern, 11); // unaligned target
    EXPECT_EQ(0x11, buf[1]);
    EXPECT_EQ(0x33, buf[11]);
}

namespace
{
class CountingShared : public WeakPtrSharedData
{
public:
    explicit CountingShared(int* alive) : WeakPtrSharedData(42), m_Alive(alive) { ++*m_Alive; }
    ~CountingShared() override { --*m_Alive; }
    void OnTargetDestroyed() override {}

private:
    int* m_Alive;
};
}

TEST(UtilWeakPtr, SharedDataCountsAndDeletesOnLastRelease)
{
    int alive = 0;
    WeakPtrSharedData* d = new CountingShared(&alive);
    EXPECT_EQ(1, d->GetRefCount());
    EXPECT_EQ(42, d->GetLabel());
    d->Retain();
    EXPECT_FALSE(d->Release());
    EXPECT_EQ(1, alive);
    EXPECT_TRUE(d->Release());
    EXPECT_EQ(0, alive);
}
