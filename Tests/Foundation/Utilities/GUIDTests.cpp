/*
 * Pins down the text forms of OstraGUID and Hash128 and the parsing back from text. The two types
 * differ in ways that matter for stored text: a GUID writes each word from its lowest hex digit
 * and rejects malformed input as a whole, while a Hash128 writes its bytes in memory order and
 * parses leniently.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Runtime/Foundation/Utilities/GUID.h"
#include "Runtime/Foundation/Utilities/Hash128.h"

TEST(UtilGUID, TextFormsRoundTripAndHyphens)
{
    OstraGUID g(0x12345678u, 0, 0, 0xABCDEF01u);
    // Within a word the lowest hex digit comes first, so 0x12345678 reads 87654321 and 0xABCDEF01
    // reads 10fedcba.
    const std::string text = "87654321" + std::string(16, '0') + "10fedcba";
    EXPECT_EQ(text, GUIDToString(g));
    EXPECT_EQ("87654321-0000-0000-0000-000010fedcba", GUIDToStringWithHyphens(g));
    char buffer[33];
    // A guard after the 32 digits: the buffer form adds no terminator, which is also why the
    // string below is built with an explicit length.
    buffer[32] = '#';
    GUIDToString(g, buffer);
    EXPECT_EQ('#', buffer[32]); // exactly 32 characters written
    EXPECT_EQ(text, std::string(buffer, 32));

    EXPECT_EQ(g, StringToGUID(text));
    std::string upper = "87654321" + std::string(16, '0') + "10FEDCBA";
    EXPECT_EQ(g, StringToGUID(upper));
}

TEST(UtilGUID, MalformedTextGivesTheZeroGUID)
{
    const std::string good = "87654321" + std::string(16, '0') + "10fedcba";
    std::string bad = good;
    bad[20] = 'g';
    // One foreign character, one character too few, one too many, no text, and the hyphenated
    // form, which the parser does not accept.
    const std::string cases[] = {bad, good.substr(0, 31), good + "0", "", "87654321-0000-0000-0000-000010fedcba"};
    for (const std::string& c : cases)
    {
        OstraGUID g = StringToGUID(c);
        EXPECT_FALSE(g.IsValid()) << c;
    }
}

TEST(UtilGUID, InitMakesDistinctVersion4GUIDs)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i)
    {
        OstraGUID g;
        g.Init();
        std::string t = GUIDToString(g);
        // Digit 13 is the version and digit 17 the variant. With the lowest digit first, they are
        // bits 20 to 23 of the second word and bits 4 to 7 of the third.
        EXPECT_EQ('4', t[13]) << t;
        EXPECT_NE(std::string::npos, std::string("89ab").find(t[17])) << t;
        EXPECT_TRUE(g.IsValid());
        seen.insert(t);
    }
    EXPECT_EQ(64u, seen.size());
}

TEST(UtilGUID, CompareGUIDStringLessOrdersByText)
{
    OstraGUID g(0x12345678u, 0, 0, 0xABCDEF01u);
    // A GUID must not sort before itself, as sorted containers require of their ordering.
    EXPECT_FALSE(CompareGUIDStringLess(g, g));
    // Word 0x10 is written "01000000" and 0x01 is "10000000": text order differs from numeric order.
    OstraGUID a(0x10, 0, 0, 0), b(0x01, 0, 0, 0);
    EXPECT_TRUE(CompareGUIDStringLess(a, b));
    EXPECT_FALSE(CompareGUIDStringLess(b, a));
    EXPECT_TRUE(b < a);
}

TEST(UtilHash128, TextFormsAndParsing)
{
    // Whole bytes are written lowest first but keep their digit order, so 0x12345678 gives
    // 78563412, not the 87654321 of a GUID.
    EXPECT_EQ("78563412" + std::string(24, '0'), Hash128ToString(0x12345678u, 0, 0, 0));
    const unsigned char bytes[16] = {0x00, 0x01, 0xab, 0xff, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xf0};
    Hash128 h(bytes, 16);
    EXPECT_EQ("0001abff0405060708090a0b0c0d0ef0", Hash128ToString(h));
    EXPECT_EQ(h, StringToHash128(Hash128ToString(h)));

    Hash128 ff = StringToHash128("ff", 2);
    EXPECT_EQ(0xFF, ff.hashData.bytes[0]);
    EXPECT_EQ("ff" + std::string(30, '0'), Hash128ToString(ff));
    // Only the first 32 of 40 characters are read; foreign characters count as 0; an odd tail is dropped.
    std::string forty = Hash128ToString(h) + "ffffffff";
    EXPECT_EQ(h, StringToHash128(forty));
    // The z counts as 0 and the A as 10, giving the byte 0x0a; in the next line the 3 has no
    // partner and is dropped.
    EXPECT_EQ("0a" + std::string(30, '0'), Hash128ToString(StringToHash128("zA", 2)));
    EXPECT_EQ("12" + std::string(30, '0'), Hash128ToString(StringToHash128("123", 3)));
}

TEST(UtilHash128, SetResetAndPack)
{
    Hash128 h;
    EXPECT_EQ(std::string(32, '0'), Hash128ToString(h));
    const unsigned char all[16] = {1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4, 4, 8, 8, 8, 8};
    h.Set(all, 16);
    // The four words set different bits (1, 2, 4 and 8 in each byte), so 0x0F0F0F0F shows that
    // every word contributes.
    EXPECT_EQ(0x0F0F0F0Fu, h.PackToUInt32());
    const unsigned char two[2] = {0xAA, 0xBB};
    h.Set(two, 2); // the rest keeps its values
    EXPECT_EQ("aabb010102020202", Hash128ToString(h).substr(0, 16));
    unsigned char many[40] = {0};
    h.Set(many, 40); // never more than 16 bytes
    EXPECT_EQ(std::string(32, '0'), Hash128ToString(h));
    h.Set(all, 16);
    h.Reset();
    EXPECT_EQ(0u, h.PackToUInt32());
}
