// Bit streams, compressed texts and the address and identity types, checked against exact bytes.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RakNetTypes.h"
#include "Platform/RakNet/StringCompressor.h"

using RakNet::BitStream;

namespace
{
// The used bytes as unsigned numbers, so that whole lists compare in one step. A last byte that is
// only partly used is included, and its unused low bits must be zero to match: 17 written bits
// give three bytes.
std::vector<unsigned> BytesOf(const BitStream& s)
{
    std::vector<unsigned> out;
    for (unsigned i = 0; i < s.GetNumberOfBytesUsed(); ++i)
        out.push_back(s.GetData()[i]);
    return out;
}
} // namespace

TEST(BitStreamTest, WritesExactBitsInNetworkOrder)
{
    // Each write is a lambda without captures, which converts to a plain function pointer, so the
    // table needs no wrapper type.
    struct Case
    {
        const char* name;
        void (*write)(BitStream&);
        BitSize_t bits;
        std::vector<unsigned> bytes;
    };
    const Case cases[] = {
        {"u32 big-endian", [](BitStream& s) { s.Write<uint32_t>(0x01020304u); }, 32, {1, 2, 3, 4}},
        {"s16 negative", [](BitStream& s) { s.Write<int16_t>(-2); }, 16, {0xFF, 0xFE}},
        {"u64", [](BitStream& s) { s.Write<uint64_t>(0x0102030405060708ull); }, 64, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"float 1.0", [](BitStream& s) { s.Write<float>(1.0f); }, 32, {0x3F, 0x80, 0, 0}},
        {"bit then u16 unaligned",
         [](BitStream& s) {
             // The true takes the top bit and 0xABCD follows one place to the right: 1 and 1010101
             // give 0xD5, then 11100110 gives 0xE6, and the last 1 stands at the top of 0x80.
             s.Write(true);
             s.Write<uint16_t>(0xABCD);
         },
         17, {0xD5, 0xE6, 0x80}},
        {"right-aligned partial bytes",
         [](BitStream& s) {
             // Right-aligned means that the low bits of the source byte are taken: 101 from 0x05
             // and 11111 from 0x1F join to 10111111, which is 0xBF.
             const unsigned char three = 0x05, five = 0x1F;
             s.WriteBits(&three, 3, true);
             s.WriteBits(&five, 5, true);
         },
         8, {0xBF}},
        {"left-aligned partial byte",
         [](BitStream& s) {
             // Left-aligned takes the bits from the top of the source byte, so 0xA0 gives 101, and
             // the byte in the stream looks the same as the source.
             const unsigned char top = 0xA0;
             s.WriteBits(&top, 3, false);
         },
         3, {0xA0}},
        {"12 bits right-aligned",
         [](BitStream& s) {
             // Right alignment concerns only the last, partial byte. 0xAB goes in whole, then the
             // low four bits of 0x0C, 1100, land at the top of the next byte as 0xC0.
             const unsigned char v[2] = {0xAB, 0x0C};
             s.WriteBits(v, 12, true);
         },
         12, {0xAB, 0xC0}},
        {"bool false then byte", [](BitStream& s) { s.Write(false); s.Write<uint8_t>(0xFF); }, 9, {0x7F, 0x80}},
    };
    for (const Case& c : cases)
    {
        BitStream s;
        c.write(s);
        EXPECT_EQ(c.bits, s.GetNumberOfBitsUsed()) << c.name;
        EXPECT_EQ(c.bytes, BytesOf(s)) << c.name;
    }
}

TEST(BitStreamTest, MixedValuesRoundTripAtEveryBitOffset)
{
    // Leads of 0 to 7 bits give each shift a value can have within a byte; a lead of 8 would be
    // aligned again, like 0.
    for (int lead = 0; lead < 8; ++lead)
    {
        BitStream s;
        for (int i = 0; i < lead; ++i)
            s.Write(i % 2 == 0);
        s.Write<uint8_t>(0xA5);
        s.Write<int16_t>(-12345);
        s.Write<uint32_t>(0xDEADBEEFu);
        s.Write<int>(-7);
        // Only the top and bottom bits are set, so a loss at either end of the eight bytes shows.
        s.Write<uint64_t>(0x8000000000000001ull);
        s.Write<float>(-0.15625f);
        // The array form writes just the three characters, without a terminator or a length, so
        // the reader must know the count and build its string from text and 3.
        s.Write("abc", 3);
        const unsigned char five = 0x13;
        s.WriteBits(&five, 5, true);

        // Reads straight from the memory of s, so s must stay alive and unchanged while in is
        // used. Its length is given in whole bytes, so up to seven padding bits may follow the
        // last value.
        BitStream in(s.GetData(), s.GetNumberOfBytesUsed(), false);
        for (int i = 0; i < lead; ++i)
        {
            bool b = false;
            ASSERT_TRUE(in.Read(b));
            EXPECT_EQ(i % 2 == 0, b);
        }
        uint8_t u8 = 0;
        int16_t s16 = 0;
        uint32_t u32 = 0;
        int i32 = 0;
        uint64_t u64 = 0;
        float f = 0;
        char text[3];
        unsigned char bits = 0;
        // The reads must follow the order of the writes, since the stream carries no type marks.
        // && stops at the first failure, so no later read starts from a wrong place.
        ASSERT_TRUE(in.Read(u8) && in.Read(s16) && in.Read(u32) && in.Read(i32) && in.Read(u64) && in.Read(f) &&
                    in.Read(text, 3) && in.ReadBits(&bits, 5, true))
            << lead;
        EXPECT_EQ(0xA5, u8);
        EXPECT_EQ(-12345, s16);
        EXPECT_EQ(0xDEADBEEFu, u32);
        EXPECT_EQ(-7, i32);
        EXPECT_EQ(0x8000000000000001ull, u64);
        EXPECT_EQ(-0.15625f, f);
        EXPECT_EQ("abc", std::string(text, 3));
        EXPECT_EQ(0x13, bits) << lead;
    }
}

TEST(BitStreamTest, AValueWrittenOverAnEarlierStretchKeepsTheBitsAroundIt)
{
    // A count patched in after what it counts, at every bit offset; and a stream reused after Reset
    // holds only its new bits.
    for (int lead = 0; lead < 8; ++lead)
    {
        BitStream s;
        for (int i = 0; i < lead; ++i)
            s.Write1();
        // The offset is kept before the placeholder is written, because the real count is written
        // back at this same bit, which is often in the middle of a byte.
        const BitSize_t countAt = s.GetWriteOffset();
        s.Write<uint16_t>(0);
        // All ones right behind the count, so a patch that clears bits beyond its own 16 shows up
        // in after.
        s.Write<uint32_t>(0xFFFFFFFFu);
        s.Write1();
        const BitSize_t end = s.GetWriteOffset();
        s.SetWriteOffset(countAt);
        s.Write<uint16_t>(0x1234);
        // The write offset also marks the end of the stream. Without this step a lead of 3 would
        // leave only 3 + 16 = 19 used bits, and the reader below would lose the value after the
        // count.
        s.SetWriteOffset(end);

        BitStream in(s.GetData(), s.GetNumberOfBytesUsed(), false);
        in.IgnoreBits(BitSize_t(lead));
        uint16_t count = 0;
        uint32_t after = 0;
        bool last = false;
        ASSERT_TRUE(in.Read(count) && in.Read(after) && in.Read(last)) << lead;
        EXPECT_EQ(0x1234, count) << lead;
        EXPECT_EQ(0xFFFFFFFFu, after) << lead;
        EXPECT_TRUE(last) << lead;
        for (int i = 0; i < lead; ++i)
            EXPECT_TRUE(BitStream(s.GetData(), 1, false).ReadBit()) << lead;

        // The memory still holds the bits of the first round. One new bit must give exactly 0x80,
        // and the eight zeros after it, which reach one bit into byte 1, must leave nothing of the
        // old byte there.
        s.Reset();
        s.Write1();
        EXPECT_EQ(0x80, s.GetData()[0]) << lead;
        s.Write<uint8_t>(0);
        EXPECT_EQ(0, s.GetData()[1]) << lead;
    }
}

TEST(BitStreamTest, ReadsPastTheEndFailAndLeaveTheOffset)
{
    unsigned char bytes[3] = {1, 2, 3};
    BitStream s(bytes, 3, false);
    // Set to all ones beforehand, so a failed read that clears or half fills its output is
    // noticed.
    uint32_t word = 0xFFFFFFFFu;
    EXPECT_FALSE(s.Read(word));
    EXPECT_EQ(0xFFFFFFFFu, word);
    EXPECT_EQ(0u, s.GetReadOffset());
    char out[4];
    EXPECT_FALSE(s.Read(out, 4));
    // 0x40000000 bytes are 2^33 bits, which is 0 in 32-bit arithmetic; a check on that product
    // alone would let the read through.
    EXPECT_FALSE(s.Read(out, 0x40000000u)); // a count whose bit count would wrap
    EXPECT_FALSE(s.IgnoreBits(25));
    // There are 24 bits in all, so 25 is refused and 20 fits. That 20 still fits also shows that
    // the failed calls before it did not move the offset.
    EXPECT_TRUE(s.IgnoreBits(20));
    unsigned char four = 0;
    // The four bits left are the low half of the last byte, 3, so right-aligned they read as 3.
    EXPECT_TRUE(s.ReadBits(&four, 4, true));
    EXPECT_EQ(3, four);
    bool bit = true;
    EXPECT_FALSE(s.Read(bit));
    EXPECT_EQ(0u, s.GetNumberOfUnreadBits());
}

// The third constructor argument chooses between a view on the caller's bytes (false) and an own
// copy (true). Comparing the data pointers tells the two apart, and the caller's array must stay
// as it was in both.
TEST(BitStreamTest, AViewReadsInPlaceAndCopiesBeforeAWrite)
{
    unsigned char bytes[2] = {0x12, 0x34};
    BitStream view(bytes, 2, false);
    EXPECT_EQ(bytes, view.GetData());
    EXPECT_EQ(16u, view.GetNumberOfBitsUsed());
    // The write goes on after the 16 bits already there. As the array belongs to the caller and
    // has no room, the stream must move to its own memory first, so pointers taken earlier from
    // GetData no longer point at the stream's bytes.
    view.Write<uint8_t>(0x56);
    EXPECT_NE(bytes, view.GetData());
    EXPECT_EQ((std::vector<unsigned>{0x12, 0x34, 0x56}), BytesOf(view));
    EXPECT_EQ(0x12, bytes[0]);
    EXPECT_EQ(0x34, bytes[1]);

    BitStream copy(bytes, 2, true);
    EXPECT_NE(bytes, copy.GetData());
    // Moving the offset to 4 keeps the upper half of 0x12 and drops the rest. Four ones then
    // complete the byte to 0x1F, and 0x34 no longer counts as used.
    copy.SetWriteOffset(4);
    const unsigned char nibble = 0xF;
    copy.WriteBits(&nibble, 4, true);
    EXPECT_EQ((std::vector<unsigned>{0x1F}), BytesOf(copy));
    EXPECT_EQ(0x12, bytes[0]);
}

TEST(BitStreamTest, CopiesTheUnreadBitsOfAnotherStream)
{
    BitStream source;
    source.Write<uint8_t>(0xFF);
    source.Write<uint16_t>(0x1234);
    source.Write(true);
    uint8_t skipped = 0;
    // Reading the first byte leaves 16 + 1 = 17 bits unread. Only these are copied, and the copy
    // also uses them up in the source.
    ASSERT_TRUE(source.Read(skipped));
    BitStream target;
    target.Write(false);
    target.Write(&source);
    EXPECT_EQ(0u, source.GetNumberOfUnreadBits());
    // One bit of its own plus 17 copied ones make 18. The leading 0 shifts 0x1234 right by one,
    // giving 0x09 and 0x1A, and the last two bits, 0 and the copied true, give 0x40.
    EXPECT_EQ(18u, target.GetNumberOfBitsUsed());
    EXPECT_EQ((std::vector<unsigned>{0x09, 0x1A, 0x40}), BytesOf(target));
}

namespace
{
// The stream's bits as plain bits, written and read one at a time.
struct BitModel
{
    // One element for each bit, 0 or 1. It never shrinks, so after write has moved back it still
    // holds the bits beyond it.
    std::vector<unsigned char> bits;
    // The next bit to write. Put leaves it alone, so that earlier bits can be patched; the callers
    // advance it themselves.
    BitSize_t write = 0;
    // Stores the low count bits of value with the highest first, as the stream does: the value 5
    // with count 3 becomes 1, 0, 1. Bits already there are replaced, and a gap before the new ones
    // is filled with zeros.
    void Put(BitSize_t at, uint64_t value, unsigned count)
    {
        if (bits.size() < at + count)
            bits.resize(at + count, 0);
        for (unsigned i = 0; i < count; ++i)
            bits[at + i] = (value >> (count - 1 - i)) & 1u;
    }
    // The reverse of Put. Positions beyond the stored bits count as 0, so Byte can ask for a last
    // byte that is only partly filled.
    uint64_t Get(BitSize_t at, unsigned count) const
    {
        uint64_t v = 0;
        for (unsigned i = 0; i < count; ++i)
            v = (v << 1) | (at + i < bits.size() ? bits[at + i] : 0u);
        return v;
    }
    unsigned Byte(unsigned k) const { return unsigned(Get(k * 8u, 8)); }
};

// Makes the same write on the stream and on the model and moves the model's offset along. v must
// fit T: for bool, a v of 2 would be true for the stream but 0 for the model, which takes the low
// bit, so the callers mask v first.
template <class T> void WriteBoth(BitStream& s, BitModel& m, uint64_t v)
{
    const T value = T(v);
    s.Write(value);
    const unsigned n = std::is_same<T, bool>::value ? 1u : unsigned(sizeof(T) * 8);
    m.Put(m.write, v, n);
    m.write += n;
}

// Reads one T at a given bit. The read must succeed exactly when the whole value lies before the
// write offset; otherwise it must fail and leave the read offset at its start. An ASSERT here ends
// only this helper, not the calling test.
template <class T> void ExpectRead(BitStream& s, const BitModel& m, BitSize_t at, const char* name)
{
    const unsigned n = std::is_same<T, bool>::value ? 1u : unsigned(sizeof(T) * 8);
    s.SetReadOffset(at);
    T value{};
    const bool ok = s.Read(value);
    ASSERT_EQ(at + n <= m.write, ok) << name << " at " << at;
    if (!ok)
    {
        EXPECT_EQ(at, s.GetReadOffset()) << name;
        return;
    }
    uint64_t bits = 0;
    // The value's bytes are copied into the start of bits, which are its low bytes on a
    // little-endian machine, so they compare as a number. For a float this would give the bit
    // pattern.
    std::memcpy(&bits, &value, sizeof(T));
    const uint64_t got = std::is_same<T, bool>::value ? uint64_t(value) : bits;
    EXPECT_EQ(m.Get(at, n), got) << name << " at " << at;
}
} // namespace

// Every kind of write mixed with patches over earlier bits, moves of the write offset, bytes changed
// through GetData and appends of other streams, on each way of making a stream; the bytes must match
// a plain bit-by-bit model, and reads at every offset must give the model's bits.
TEST(BitStreamTest, MixedOperationsMatchABitByBitModel)
{
    // Static, because the lambdas below capture nothing and may still use it, and because a view
    // keeps pointing at it after make has returned.
    static unsigned char viewBytes[5] = {0xF0, 0x0F, 0xAA, 0x55, 0x81};
    struct Case
    {
        const char* name;
        // Returns a new stream that the caller owns; the unique_ptr in the loop deletes it.
        BitStream* (*make)();
        // A fixed seed for each kind of stream makes a failing step come back on the next run.
        uint32_t seed;
    };
    const Case cases[] = {
        {"empty", [] { return new BitStream(); }, 1},
        {"small buffer (near-end path)", [] { return new BitStream(3u); }, 2},
        {"large buffer", [] { return new BitStream(4096u); }, 3},
        {"view over bytes", [] { return new BitStream(viewBytes, 5, false); }, 4},
        {"copy of bytes", [] { return new BitStream(viewBytes, 5, true); }, 5},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<BitStream> s(c.make());
        BitModel m;
        // A view or a copy starts with five bytes, so the model takes them over and starts at bit
        // 40. The other streams start with nothing and skip this loop.
        for (unsigned k = 0; k < s->GetNumberOfBytesUsed(); ++k)
            m.Put(k * 8u, viewBytes[k], 8);
        m.write = s->GetWriteOffset();
        uint32_t rng = c.seed;
        auto next = [&rng] {
            // A linear congruential generator that wraps at 32 bits. The lowest bits of such a
            // generator repeat quickly, the very lowest just alternates, so they are shifted out
            // and 24 bits remain.
            rng = rng * 1664525u + 1013904223u;
            return rng >> 8;
        };
        for (int step = 0; step < 3000; ++step)
        {
            // Three 24-bit numbers cover bits 40 to 63, 16 to 39 and 0 to 23. C++ leaves the order
            // of the three calls open, but stream and model work from the same v, so the order
            // does not matter to the result.
            const uint64_t v = (uint64_t(next()) << 40) ^ (uint64_t(next()) << 16) ^ next();
            switch (next() % 12)
            {
            case 0: WriteBoth<bool>(*s, m, v & 1); break;
            case 1: WriteBoth<uint8_t>(*s, m, v & 0xFF); break;
            case 2: WriteBoth<uint16_t>(*s, m, v & 0xFFFF); break;
            case 3: WriteBoth<uint32_t>(*s, m, v & 0xFFFFFFFFu); break;
            case 4: WriteBoth<uint64_t>(*s, m, v); break;
            case 5:
            {
                const unsigned n = 1 + next() % 20;
                const bool right = next() & 1;
                unsigned char in[3] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)};
                s->WriteBits(in, n, right);
                for (unsigned i = 0; i < n; ++i)
                {
                    // Works out which source bit the stream should take. Whole bytes go from the
                    // top bit down. In the last, partial byte a right-aligned source starts at bit
                    // partial - 1: with n = 12, partial is 4 and the shifts run from 3 to 0.
                    const unsigned byte = i / 8, last = n / 8, partial = n % 8;
                    unsigned bit;
                    if (byte < last || partial == 0)
                        bit = (in[byte] >> (7 - i % 8)) & 1u;
                    else if (right)
                        bit = (in[byte] >> (partial - 1 - i % 8)) & 1u;
                    else
                        bit = (in[byte] >> (7 - i % 8)) & 1u;
                    m.Put(m.write + i, bit, 1);
                }
                m.write += n;
                break;
            }
            case 6: // a count patched in over earlier bits
                if (m.write >= 16)
                {
                    // The remainder keeps at between 0 and write - 16, so the 16 bits end before
                    // the write offset at the latest. With exactly 16 bits written, only 0 is
                    // possible.
                    const BitSize_t at = next() % (m.write - 15), end = m.write;
                    s->SetWriteOffset(at);
                    s->Write<uint16_t>(uint16_t(v));
                    s->SetWriteOffset(end);
                    m.Put(at, v & 0xFFFF, 16);
                }
                break;
            case 7: // a byte changed in place, up to the write offset
                if (m.write > 0)
                {
                    // Often the byte the next write continues.
                    const unsigned k = next() % 2 ? (m.write - 1) / 8 : next() % ((m.write + 7) / 8);
                    // Only bits that have been written may change. With write & 7 equal to 3,
                    // 0xFF00 >> 3 cut to a byte is 0xE0, the top three bits. On a byte boundary k
                    // stays below write / 8, so the mask stays 0xFF.
                    unsigned mask = 0xFF;
                    if (k == m.write / 8)
                        mask = (0xFF00u >> (m.write & 7)) & 0xFFu;
                    const unsigned byte = (m.Byte(k) & ~mask) | (unsigned(v) & mask);
                    s->GetData()[k] = static_cast<unsigned char>(byte);
                    m.Put(k * 8u, byte, 8);
                }
                break;
            case 8: // the end moved back, later writes go over what was there
                if (next() % 4 == 0 && m.write > 0)
                {
                    // Moves back by 0 to 39 bits, or by less than write when fewer than 40 are
                    // there, so at least one bit remains. The model keeps the bits beyond the new
                    // end.
                    m.write -= next() % (m.write < 40 ? m.write : 40);
                    s->SetWriteOffset(m.write);
                }
                break;
            case 9:
                s->AlignWriteToByteBoundary();
                // Rounds up to a multiple of 8 and leaves an aligned offset as it is: 13 + 7 = 20
                // becomes 16, and 16 stays 16.
                m.write = (m.write + 7) & ~7u;
                break;
            case 10: // another stream's unread bits
            {
                BitStream other;
                other.Write<uint32_t>(uint32_t(v));
                other.Write<uint8_t>(uint8_t(v >> 32));
                // The other stream holds 40 bits, and skip + n is at most 7 + 32 = 39, so the copy
                // never asks for more than it has.
                const BitSize_t skip = next() % 8, n = next() % 33;
                other.IgnoreBits(skip);
                s->Write(&other, n);
                // Puts the 40 bits together in stream order, the low 32 of v first, and cuts out n
                // of them after skip. With skip 3 and n 5 the shift is 32 and the mask 0x1F, the
                // last five bits of the first byte. With n 0 nothing is stored.
                m.Put(m.write, (((v & 0xFFFFFFFFu) << 8 | ((v >> 32) & 0xFF)) >> (40 - skip - n)) & ((1ull << n) - 1), unsigned(n));
                m.write += n;
                break;
            }
            default:
                // Starting over is kept rare, a 64th of this branch, so that the streams can grow
                // long between restarts.
                if (next() % 64 == 0)
                {
                    s->ResetWritePointer();
                    m.write = 0;
                }
                break;
            }
            ASSERT_EQ(m.write, s->GetWriteOffset()) << c.name << " step " << step;
        }
        for (unsigned k = 0; k < s->GetNumberOfBytesUsed(); ++k)
            ASSERT_EQ(m.Byte(k), s->GetData()[k]) << c.name << " byte " << k;
        // The step grows with the offset: 0, 1, 3, 7, 8, 10, 14 and so on. The pattern repeats
        // every 7 bits, which shares no factor with 8, so a long stream is read at each position
        // within a byte. The last offsets lie at and just past the end, where reads must fail.
        for (BitSize_t at = 0; at < m.write + 2; at += 1 + at % 7)
        {
            ExpectRead<bool>(*s, m, at, c.name);
            ExpectRead<uint8_t>(*s, m, at, c.name);
            ExpectRead<uint16_t>(*s, m, at, c.name);
            ExpectRead<uint32_t>(*s, m, at, c.name);
            ExpectRead<uint64_t>(*s, m, at, c.name);
        }
        // The last 70 offsets one by one, where a quick way of reading may lack bytes to load.
        // Fewer than 32 bits from the end the read must fail, from 32 on it must succeed.
        for (BitSize_t back = 1; back <= 70 && back <= m.write; ++back)
            ExpectRead<uint32_t>(*s, m, m.write - back, c.name);
    }
}

TEST(BitStreamTest, ReverseBytesAndTheMachinesSwap)
{
    const unsigned char in[5] = {1, 2, 3, 4, 5};
    unsigned char out[5];
    BitStream::ReverseBytes(in, out, 5);
    EXPECT_EQ((std::vector<unsigned char>{5, 4, 3, 2, 1}), std::vector<unsigned char>(out, out + 5));
    // htonl changes the number 1 exactly on machines that are not big-endian, so it gives an
    // independent answer to compare with.
    EXPECT_EQ(htonl(1) != 1, BitStream::DoEndianSwap());
}

TEST(StringCompressorTest, TextsRoundTripAndKeepTheStreamInStep)
{
    // Starts at 1, since a 0 would end the text for EncodeString, which takes a C string.
    std::string allBytes;
    for (int c = 1; c < 256; ++c)
        allBytes += char(c);
    // The longest text that fits 4096 characters with its terminator; the same text with one more
    // character must come back cut to this length.
    const std::string longest(4095, 'q');
    // Short and long codes side by side, so that a fast run of short ones meets long ones anywhere.
    std::string mixed;
    for (int i = 0; mixed.size() < 3000; ++i)
        mixed += std::string(size_t(i % 13), 'e') + char(1 + i % 31) + "the ";
    struct Case
    {
        std::string text;
        int maxChars;
        std::string expected;
    };
    const Case cases[] = {
        {"", 32, ""},
        {"hello world", 32, "hello world"},
        {"Deathmatch 12: all welcome!", 32, "Deathmatch 12: all welcome!"},
        {allBytes, 4096, allBytes},
        {longest, 4096, longest},
        {longest + "x", 4096, longest},
        {mixed, 4096, mixed},
        {mixed, 2001, mixed.substr(0, 2000)},
        {"abcdef", 4, "abc"},
        {"abc", 1, ""},
    };
    for (const Case& c : cases)
    {
        BitStream s;
        StringCompressor::Instance()->EncodeString(c.text.c_str(), c.maxChars, &s);
        // A marker behind the text: it reads back as 0xBEEF only if decoding used exactly the bits
        // that encoding wrote.
        s.Write<uint16_t>(0xBEEF);
        // Filled with 'z' instead of zeros, so that a terminator the decoder did not write is not
        // there by chance.
        std::vector<char> out(size_t(c.maxChars), 'z');
        ASSERT_TRUE(StringCompressor::Instance()->DecodeString(out.data(), c.maxChars, &s)) << c.expected.size();
        EXPECT_EQ(c.expected, std::string(out.data())) << c.maxChars;
        uint16_t after = 0;
        EXPECT_TRUE(s.Read(after));
        EXPECT_EQ(0xBEEF, after);
    }
}

TEST(StringCompressorTest, TextsRoundTripAtEveryBitOffset)
{
    std::string text;
    // 37 and 255 share no factor, so each run of 255 steps meets all values from 1 to 255 once,
    // and 0 never occurs.
    for (int i = 0; i < 600; ++i)
        text += char(1 + (i * 37) % 255);
    text += "and some plain words at the end";
    for (int lead = 0; lead < 8; ++lead)
    {
        BitStream s;
        for (int i = 0; i < lead; ++i)
            s.Write(true);
        StringCompressor::Instance()->EncodeString(text.c_str(), 4096, &s);
        // The bit behind the text is false while the ones in front are true, so a decoder that
        // stops a bit early or late is likely to be caught.
        s.Write(false);
        for (int i = 0; i < lead; ++i)
        {
            bool b = false;
            ASSERT_TRUE(s.Read(b));
        }
        std::vector<char> out(4096);
        ASSERT_TRUE(StringCompressor::Instance()->DecodeString(out.data(), 4096, &s)) << lead;
        EXPECT_EQ(text, std::string(out.data())) << lead;
        bool last = true;
        EXPECT_TRUE(s.Read(last));
        EXPECT_FALSE(last);
        EXPECT_EQ(0u, s.GetNumberOfUnreadBits() / 8);
    }
}

TEST(StringCompressorTest, ALongerTextIsCutToTheReadersBufferAndSkipped)
{
    BitStream s;
    StringCompressor::Instance()->EncodeString("a text of some length", 64, &s);
    s.Write<uint8_t>(0x5A);
    // Room for six characters and the terminator, so the text ends after "a text". The decoder
    // must still pass over the remaining codes, or the marker byte would not read as 0x5A.
    char out[7];
    ASSERT_TRUE(StringCompressor::Instance()->DecodeString(out, 7, &s));
    EXPECT_STREQ("a text", out);
    uint8_t after = 0;
    EXPECT_TRUE(s.Read(after));
    EXPECT_EQ(0x5A, after);
}

TEST(StringCompressorTest, EveryReadersBufferSizeGetsTheTextsStartAndNothingPastIt)
{
    // Short codes decode several at a look-up, stored a few bytes at a time: a buffer of each size
    // gets exactly its share, terminated, and the stream skips the rest.
    const std::string text = "see the tea set at the east site, it is a neat seat; see? " + std::string(40, 'e');
    // A size of 1 has room for the terminator alone and gives an empty text. The last sizes are
    // larger than needed, and there substr gives the whole text.
    for (int size = 1; size <= int(text.size()) + 2; ++size)
    {
        BitStream s;
        StringCompressor::Instance()->EncodeString(text.c_str(), 4096, &s);
        s.Write<uint8_t>(0x5A);
        std::vector<char> out(static_cast<size_t>(size));
        ASSERT_TRUE(StringCompressor::Instance()->DecodeString(out.data(), size, &s)) << size;
        EXPECT_EQ(text.substr(0, size_t(size - 1)), std::string(out.data())) << size;
        uint8_t after = 0;
        EXPECT_TRUE(s.Read(after) && after == 0x5A) << size;
    }
}

TEST(StringCompressorTest, DamagedOrShortStreamsFailWithAnEmptyText)
{
    struct Case
    {
        const char* name;
        void (*make)(BitStream&);
        int language;
    };
    // A text starts with a 32-bit count of code bits, not of characters. The cases give too few
    // bits for the count, counts of 1000 and 0xFFFFFFFF bits that are not there, a single bit that
    // completes no code, and a good text read with a language that has no table.
    const Case cases[] = {
        {"no count", [](BitStream& s) { s.Write<uint16_t>(3); }, 0},
        {"count past the data", [](BitStream& s) { s.Write<uint32_t>(1000); s.Write<uint32_t>(0); }, 0},
        {"huge count", [](BitStream& s) { s.Write<uint32_t>(0xFFFFFFFFu); }, 0},
        {"ends inside a code", [](BitStream& s) { s.Write<uint32_t>(1); s.Write(true); }, 0},
        {"unknown language", [](BitStream& s) { StringCompressor::Instance()->EncodeString("ok", 8, &s); }, 3},
    };
    for (const Case& c : cases)
    {
        BitStream s;
        c.make(s);
        // Starts with text in it, so a failure has to empty the buffer and not merely leave it
        // alone.
        char out[16] = "untouched";
        EXPECT_FALSE(StringCompressor::Instance()->DecodeString(out, 16, &s, c.language)) << c.name;
        EXPECT_STREQ("", out) << c.name;
    }
}

// The code is part of the format peers exchange: these texts keep their exact bits (the count, then
// the codes; short codes of letters, long ones of control and high bytes).
TEST(StringCompressorTest, TextsKeepTheirExactBits)
{
    struct Case
    {
        std::string text;
        // The total including the 32-bit count, which the first four bytes show: 176 bits are 32 +
        // 0x90, that is 144 bits of codes. In the second text the codes take 141 - 32 = 109 bits,
        // or 0x6D.
        BitSize_t bits;
        std::vector<unsigned> bytes;
    };
    const Case cases[] = {
        {"Deathmatch 12: all welcome!", 176,
         {0x00, 0x00, 0x00, 0x90, 0xFB, 0xE5, 0x7D, 0xC8, 0xAF, 0x46, 0xF2,
          0xD5, 0xB9, 0x4C, 0x54, 0xA7, 0x23, 0xE4, 0xD0, 0x52, 0x75, 0x27}},
        {std::string("\x01\x7f\xc3\xa9 caf\xe9 Q", 12), 141,
         {0x00, 0x00, 0x00, 0x6D, 0x95, 0xA3, 0x2B, 0xBE, 0x91, 0x9D, 0x21, 0x9C, 0xA1, 0x60, 0xA4, 0xB3, 0x86, 0x48}},
        {"the arena server players welcome, 12 capture flag. ", 281,
         {0x00, 0x00, 0x00, 0xF9, 0x7D, 0xF6, 0x2D, 0x78, 0x17, 0x3D, 0xD5, 0x3D, 0xD5, 0xC3, 0x52, 0xA7, 0x75, 0x7D,
          0x91, 0xF2, 0x68, 0x29, 0x38, 0xFE, 0x5A, 0xB7, 0x94, 0x29, 0xAF, 0x3D, 0x7B, 0x20, 0x4A, 0xA2, 0x86, 0x00}},
    };
    for (const Case& c : cases)
    {
        BitStream s;
        StringCompressor::Instance()->EncodeString(c.text.c_str(), 256, &s);
        EXPECT_EQ(c.bits, s.GetNumberOfBitsUsed()) << c.text;
        EXPECT_EQ(c.bytes, BytesOf(s)) << c.text;
    }
}

TEST(StringCompressorTest, CommonTextsTakeFewerBitsThanTheirBytes)
{
    BitStream s;
    const char* text = "the quick brown fox jumps over the lazy dog";
    StringCompressor::Instance()->EncodeString(text, 64, &s);
    // The 32 bits of the count are left out, so only the codes are compared with the 43 * 8 = 344
    // bits of the plain text.
    EXPECT_LT(s.GetNumberOfBitsUsed() - 32, std::strlen(text) * 8);
}

TEST(SystemAddressTest, TextInAndOut)
{
    struct Case
    {
        const char* text;
        uint16_t port;
        const char* withPort;
        bool assigned;
    };
    const Case cases[] = {
        {"127.0.0.1", 5, "127.0.0.1:5", true},
        {"10.1.2.3:8080", 0, "10.1.2.3:8080", true},
        {"localhost", 7, "127.0.0.1:7", true},
        {"300.1.2.3", 9, "0.0.0.0:9", false},
        {"", 1, "0.0.0.0:1", false},
        {"1.2.3.4:99999", 2, "0.0.0.0:2", false},
    };
    for (const Case& c : cases)
    {
        SystemAddress a;
        a.port = c.port;
        a.SetBinaryAddress(c.text);
        EXPECT_EQ(c.assigned, a.binaryAddress != 0) << c.text;
        // For a port above 65535 only the cleared address is required; the text with the port is
        // not compared.
        if (std::string(c.text) == "1.2.3.4:99999")
            continue;
        EXPECT_EQ(c.withPort, a.ToString(true)) << c.text;
    }
    SystemAddress loop("127.0.0.1", 80);
    // binaryAddress is held in network byte order, hence the htonl. Equality takes in the port as
    // well, as the two comparisons with 80 and 81 show.
    EXPECT_EQ(htonl(0x7F000001u), loop.binaryAddress);
    EXPECT_EQ("127.0.0.1", loop.ToString(false));
    EXPECT_EQ(loop, SystemAddress(htonl(0x7F000001u), 80));
    EXPECT_NE(loop, SystemAddress(htonl(0x7F000001u), 81));
    EXPECT_EQ(0u, UNASSIGNED_SYSTEM_ADDRESS.binaryAddress);
}

TEST(RakNetGUIDTest, DecimalTextRoundTripsAndBadTextFails)
{
    // The largest 64-bit value, 2^64 - 1. The list below has the number one above it, which must
    // fail instead of wrapping to 0, and a sign and a leading blank, both of which strtoull would
    // accept.
    RakNetGUID g(18446744073709551615ull);
    EXPECT_EQ("18446744073709551615", g.ToString());
    RakNetGUID back;
    ASSERT_TRUE(back.FromString(g.ToString().c_str()));
    EXPECT_EQ(g, back);
    for (const char* bad : {"", "12x", "-1", "18446744073709551616", " 5"})
    {
        // Starts at 9, so the 0 expected after a failure must have been set by FromString.
        RakNetGUID r(9);
        EXPECT_FALSE(r.FromString(bad)) << bad;
        EXPECT_EQ(0u, r.g) << bad;
    }
}

TEST(RakNetTimeTest, ClockNeverRunsBackwardsAndDomainNamesResolve)
{
    RakNetTime a = RakNet::GetTime();
    RakSleep(0);
    RakNetTime b = RakNet::GetTime();
    // Equal times are allowed, as both calls may fall within the same tick of the clock.
    EXPECT_LE(a, b);
    EXPECT_STREQ("127.0.0.1", SocketLayer::DomainNameToIP("127.0.0.1"));
    EXPECT_EQ(nullptr, SocketLayer::DomainNameToIP(""));
    EXPECT_EQ(nullptr, SocketLayer::DomainNameToIP(nullptr));
}

TEST(RakNetStatisticsTest, TheTextNamesTheCountersByVerbosity)
{
    RakNetStatistics s;
    s.messagesSent = 12;
    s.bytesReceived = 3400;
    s.packetsDropped = 5;
    s.roundTripMs = 41;
    char text[512];
    StatisticsToString(&s, text, 0);
    EXPECT_NE(nullptr, std::strstr(text, "Messages sent: 12\n"));
    EXPECT_NE(nullptr, std::strstr(text, "Bytes received: 3400\n"));
    // Level 0 gives the basic counters only; dropped packets and the round trip come with level 1.
    EXPECT_EQ(nullptr, std::strstr(text, "Packets dropped"));
    StatisticsToString(&s, text, 1);
    EXPECT_NE(nullptr, std::strstr(text, "Packets dropped: 5\n"));
    EXPECT_NE(nullptr, std::strstr(text, "Round trip: 41 ms\n"));
    // The buffer still holds the text from the call before, so an empty result shows that a null
    // statistics pointer clears it.
    StatisticsToString(nullptr, text, 1);
    EXPECT_STREQ("", text);
}
