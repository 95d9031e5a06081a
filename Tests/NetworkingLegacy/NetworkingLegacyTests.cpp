// View IDs against their exact wire bits, and the delta packer's flags, records and short streams.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Platform/RakNet/StringCompressor.h"
#include "Runtime/Networking/Legacy/BitstreamPacker.h"
#include "Runtime/Networking/Legacy/NetworkViewID.h"

namespace
{
NetworkViewID Scene(uint32_t id, uint32_t prefix)
{
    NetworkViewID v;
    v.SetSceneID(id);
    v.ReplaceLevelPrefix(prefix);
    return v;
}

NetworkViewID Allocated(uint32_t id)
{
    NetworkViewID v;
    v.SetAllocatedID(id);
    return v;
}
} // namespace

TEST(NetworkViewIDTest, EachFormTakesItsBitsAndRoundTrips)
{
    struct Case
    {
        const char* name;
        NetworkViewID id;
        BitSize_t bits;
    };
    const Case cases[] = {
        {"scene 5 prefix 2", Scene(5, 2), 16},       {"scene 1023 prefix 15", Scene(1023, 15), 16},
        {"scene 1024 prefix 2", Scene(1024, 2), 32}, {"scene 5 prefix 16", Scene(5, 16), 32},
        {"scene 16383 prefix 32767", Scene(16383, 32767), 32},
        {"allocated 300", Allocated(300), 16},       {"allocated 16384", Allocated(16384), 32},
        {"allocated 20000", Allocated(20000), 32},   {"allocated 2^29 - 1", Allocated(536870911u), 32},
        {"allocated 2^29", Allocated(536870912u), 0}, {"scene 16384", Scene(16384, 0), 0},
        {"scene prefix 32768", Scene(1, 32768), 0},
    };
    for (const Case& c : cases)
    {
        RakNet::BitStream s;
        c.id.Write(s);
        EXPECT_EQ(c.bits, s.GetNumberOfBitsUsed()) << c.name;
        if (c.bits == 0)
            continue;
        s.Write<uint16_t>(0xA55A); // what follows stays in step
        NetworkViewID back = Allocated(77);
        ASSERT_TRUE(back.Read(s)) << c.name;
        EXPECT_EQ(c.id, back) << c.name;
        uint16_t after = 0;
        EXPECT_TRUE(s.Read(after));
        EXPECT_EQ(0xA55A, after) << c.name;
    }
    // 0, 0, the prefix's 4 low bits, the ID's 10 low bits of its little-endian bytes.
    RakNet::BitStream s;
    Scene(5, 2).Write(s);
    EXPECT_EQ(0x08, s.GetData()[0]);
    EXPECT_EQ(0x14, s.GetData()[1]);
    RakNet::BitStream t;
    Scene(0x2AB, 0).Write(t); // ID bits: 0xAB whole, then 0x2's two low bits
    EXPECT_EQ(0x02, t.GetData()[0]);
    EXPECT_EQ(0xAE, t.GetData()[1]);
    // The other forms' exact bytes: a reader of our own could round-trip a wrong field order.
    struct Bytes
    {
        const char* name;
        NetworkViewID id;
        std::vector<unsigned> bytes;
    };
    const Bytes forms[] = {
        // 1, 0, 0, the prefix's 15 bits (0x02 whole, 7 low bits of 0x00), the ID's 14 (0x00, 6 of 0x04).
        {"scene 1024 prefix 2", Scene(1024, 2), {0x80, 0x40, 0x00, 0x04}},
        {"scene 5 prefix 16", Scene(5, 16), {0x82, 0x00, 0x01, 0x40}},
        // 0, 1, the ID's 14 bits (0x2C whole, 6 low bits of 0x01).
        {"allocated 300", Allocated(300), {0x4B, 0x01}},
        // 1, 0, 1, the ID's 29 bits (0x20, 0x4E, 0x00 whole, 5 low bits of 0x00).
        {"allocated 20000", Allocated(20000), {0xA4, 0x09, 0xC0, 0x00}},
    };
    for (const Bytes& f : forms)
    {
        RakNet::BitStream u;
        f.id.Write(u);
        EXPECT_EQ(f.bytes, std::vector<unsigned>(u.GetData(), u.GetData() + u.GetNumberOfBytesUsed())) << f.name;
    }
}

TEST(NetworkViewIDTest, ShortStreamsFailAndClearTheID)
{
    struct Case
    {
        const char* name;
        std::vector<bool> bits;
        bool ok;
    };
    std::vector<bool> fifteen(15, false), sixteen(16, false), wide31(31, false), wide32(32, false), widest63(63, true),
        widest64(64, true);
    wide31[0] = wide32[0] = true;
    const Case cases[] = {
        {"15 bits", fifteen, false},  {"16 bits", sixteen, true},   {"32-bit form with 31", wide31, false},
        {"32-bit form with 32", wide32, true}, {"64-bit form with 63", widest63, false},
        {"64-bit form with 64", widest64, true},
    };
    for (const Case& c : cases)
    {
        RakNet::BitStream s;
        for (bool b : c.bits)
            s.Write(b);
        NetworkViewID id = Scene(9, 9);
        EXPECT_EQ(c.ok, id.Read(s)) << c.name;
        if (!c.ok || c.bits.size() == 64)
        {
            EXPECT_TRUE(id.IsUnassigned()) << c.name;
        }
    }
}

TEST(NetworkViewIDTest, TextAndOrder)
{
    EXPECT_EQ("SceneID: 5 Level Prefix: 2", Scene(5, 2).ToString());
    EXPECT_EQ("AllocatedID: 20000", Allocated(20000).ToString());
    EXPECT_TRUE(Scene(5, 9) < Scene(6, 0));    // by ID first
    EXPECT_TRUE(Scene(5, 1) < Scene(5, 2));    // then prefix
    EXPECT_TRUE(Allocated(5) < Scene(5, 0));   // then type
    EXPECT_FALSE(Scene(5, 0) < Allocated(5));
    EXPECT_TRUE(NetworkViewID().IsUnassigned());
}

namespace
{
// One delta write of the value against the record, giving the bits sent and the next record.
struct FloatStep
{
    BitSize_t bits;
    bool changed;
};

FloatStep WriteFloat(float value, float maxDelta, std::vector<char>& record)
{
    RakNet::BitStream s;
    std::vector<char> next;
    BitstreamPacker packer(s, &next, record.data(), int(record.size()), false);
    packer.Serialize(value, maxDelta);
    record = next;
    return FloatStep{s.GetNumberOfBitsUsed(), packer.HasChanged()};
}
} // namespace

TEST(BitstreamPackerTest, FloatsTravelOnlyPastTheirDifference)
{
    std::vector<char> record;
    FloatStep a = WriteFloat(0.4f, 1.0f, record);
    FloatStep b = WriteFloat(0.8f, 1.0f, record);
    FloatStep c = WriteFloat(1.2f, 1.0f, record);
    EXPECT_EQ(1u, a.bits);
    EXPECT_FALSE(a.changed);
    EXPECT_EQ(1u, b.bits);
    EXPECT_FALSE(b.changed);
    EXPECT_EQ(33u, c.bits);
    EXPECT_TRUE(c.changed);

    struct Case { const char* name; float previous, value, d; BitSize_t bits; };
    const Case cases[] = {
        {"d 0, equal", 2.5f, 2.5f, 0.0f, 1},
        {"d 0, changed", 2.5f, 2.50001f, 0.0f, 33},
        {"negative d, equal", 2.5f, 2.5f, -1.0f, 33},
        {"NaN", 2.5f, std::nanf(""), 10.0f, 33},
    };
    for (const Case& k : cases)
    {
        std::vector<char> r;
        WriteFloat(k.previous, -1.0f, r);
        EXPECT_EQ(k.bits, WriteFloat(k.value, k.d, r).bits) << k.name;
    }
}

TEST(BitstreamPackerTest, DeltaStatesRoundTripAndAnEmptyBaselineSkipsZeros)
{
    std::vector<char> writerRecord, readerRecord;
    RakNet::BitStream wire;
    {
        BitstreamPacker w(wire, &writerRecord, nullptr, 0, false);
        bool flag = true;
        uint8_t small = 0;
        int16_t shortValue = -4;
        uint32_t word = 0;
        Vector3f position{0.0f, 5.0f, 0.0f};
        NetworkViewID id = Allocated(42);
        std::string name = "runner";
        w.Serialize(flag);
        w.Serialize(small);
        w.Serialize(shortValue);
        w.Serialize(word);
        w.Serialize(position, 0.0f);
        w.Serialize(id);
        w.Serialize(name);
        EXPECT_TRUE(w.HasChanged());
    }
    // bool 1; u8 0 unchanged 1; s16 1+16; u32 unchanged 1; vector 1 + 33 + 1; id 1+16; the string.
    RakNet::BitStream reference;
    StringCompressor::Instance()->EncodeString("runner", 4096, &reference);
    EXPECT_EQ(1u + 1 + 17 + 1 + 35 + 17 + 1 + reference.GetNumberOfBitsUsed(), wire.GetNumberOfBitsUsed());

    BitstreamPacker r(wire, &readerRecord, nullptr, 0, true);
    bool flag = false;
    uint8_t small = 9;
    int16_t shortValue = 0;
    uint32_t word = 9;
    Vector3f position{1, 1, 1};
    NetworkViewID id;
    std::string name;
    r.Serialize(flag);
    r.Serialize(small);
    r.Serialize(shortValue);
    r.Serialize(word);
    r.Serialize(position, 0.0f);
    r.Serialize(id);
    r.Serialize(name);
    EXPECT_TRUE(r.HasReadOK());
    EXPECT_TRUE(flag);
    EXPECT_EQ(0, small);
    EXPECT_EQ(-4, shortValue);
    EXPECT_EQ(0u, word);
    EXPECT_EQ(0.0f, position.x);
    EXPECT_EQ(5.0f, position.y);
    EXPECT_EQ(Allocated(42), id);
    EXPECT_EQ("runner", name);
    EXPECT_EQ(writerRecord, readerRecord);

    // The same state again against the records: every value unchanged, one flag bit each.
    RakNet::BitStream again;
    std::vector<char> next;
    BitstreamPacker w2(again, &next, writerRecord.data(), int(writerRecord.size()), false);
    bool f2 = true;
    uint8_t s2 = 0;
    int16_t h2 = -4;
    uint32_t u2 = 0;
    Vector3f p2{0.0f, 5.0f, 0.0f};
    NetworkViewID i2 = Allocated(42);
    std::string n2 = "runner";
    w2.Serialize(f2);
    w2.Serialize(s2);
    w2.Serialize(h2);
    w2.Serialize(u2);
    w2.Serialize(p2, 0.0f);
    w2.Serialize(i2);
    w2.Serialize(n2);
    EXPECT_FALSE(w2.HasChanged());
    EXPECT_EQ(9u, again.GetNumberOfBitsUsed());
    EXPECT_EQ(writerRecord, next);
}

TEST(BitstreamPackerTest, ShortStreamsAndShortRecordsReadDefaults)
{
    // A plain reader past the end: read ok false.
    RakNet::BitStream shortStream;
    shortStream.Write<uint8_t>(7);
    BitstreamPacker plain(shortStream, true);
    uint8_t a = 0;
    uint32_t b = 5;
    plain.Serialize(a);
    EXPECT_TRUE(plain.HasReadOK());
    plain.Serialize(b);
    EXPECT_FALSE(plain.HasReadOK());
    EXPECT_EQ(7, a);

    // A delta reader: a flag with no value behind it keeps the previous value and reports it.
    const uint32_t previous = 1234;
    RakNet::BitStream flagOnly;
    flagOnly.Write1();
    std::vector<char> record;
    BitstreamPacker delta(flagOnly, &record, reinterpret_cast<const char*>(&previous), 4, true);
    uint32_t value = 0;
    delta.Serialize(value);
    EXPECT_FALSE(delta.HasReadOK());
    EXPECT_EQ(previous, value);

    // A record whose string length runs past it gives an empty previous string.
    const char badRecord[6] = {char(100), 0, 0, 0, 'a', 'b'};
    RakNet::BitStream zero;
    zero.Write0();
    std::vector<char> out;
    BitstreamPacker strings(zero, &out, badRecord, 6, true);
    std::string text = "untouched";
    strings.Serialize(text);
    EXPECT_EQ("", text);

    // A delta bool always takes exactly one bit.
    RakNet::BitStream bits;
    bits.Write1();
    bits.Write0();
    std::vector<char> boolRecord;
    BitstreamPacker bools(bits, &boolRecord, nullptr, 0, true);
    bool first = false, second = true;
    bools.Serialize(first);
    bools.Serialize(second);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(0u, bits.GetNumberOfUnreadBits());
}

TEST(BitstreamPackerTest, StringsUpTo4095BytesTravelWhole)
{
    for (size_t length : {size_t(0), size_t(4095), size_t(4096)})
    {
        RakNet::BitStream s;
        std::string text(length, 'w');
        for (size_t i = 0; i < length; i += 7)
            text[i] = char('a' + i % 26);
        BitstreamPacker writer(s, false);
        writer.Serialize(text);
        const uint16_t after = 0x5AA5;
        s.Write(after);
        BitstreamPacker reader(s, true);
        std::string back;
        reader.Serialize(back);
        EXPECT_EQ(text.substr(0, std::min<size_t>(length, 4095)), back) << length;
        // The cut part is skipped: what follows the text reads in step.
        uint16_t next = 0;
        EXPECT_TRUE(s.Read(next)) << length;
        EXPECT_EQ(after, next) << length;
    }
}
