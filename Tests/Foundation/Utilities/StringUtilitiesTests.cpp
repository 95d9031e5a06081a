#include <gtest/gtest.h>

#include "Runtime/Foundation/Memory/OstraStr.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
TEST(StringCompare, FoldsOnlyAsciiLetters)
{
    EXPECT_EQ(0, StrICmp("ABC", "abc"));
    EXPECT_LT(StrICmp("a", "B"), 0);
    EXPECT_NE(0, StrICmp("[", "{")) << "'[' and '{' differ by 32 but are not letters";
    EXPECT_NE(0, StrICmp("\xC4", "\xE4")) << "bytes above 127 never fold";
    EXPECT_GT(StrCmp("\xFF", "a"), 0) << "bytes compare unsigned";
    EXPECT_LT(StrICmp("ab", "abc"), 0);
    EXPECT_EQ(0, StrNICmp("HELLOx", "helloY", 5));
    EXPECT_NE(0, StrNICmp("HELLOx", "helloY", 6));
    EXPECT_EQ(0, StrNICmp("ab", "AB", 10));

    EXPECT_TRUE(BeginsWith("texture.png", ""));
    EXPECT_TRUE(BeginsWith("texture.png", "tex"));
    EXPECT_FALSE(BeginsWith("te", "tex"));
    EXPECT_TRUE(BeginsWithCaseInsensitive("TeXture", "tex"));
    EXPECT_TRUE(EndsWith(std::string("archive.ostra3d"), ".ostra3d"));
    EXPECT_FALSE(EndsWith(std::string("d"), ".ostra3d"));
    EXPECT_TRUE(EndsWithCaseInsensitive(std::string("A.PNG"), ".png"));
}

TEST(StringNumbers, IsStringNumberCases)
{
    const struct
    {
        const char* text;
        bool number;
    } cases[] = {{"-1.5", true}, {"1,5", true},  {"1.2.3", false}, {"1.2,3", false}, {"+", false},
                 {"1-2", false}, {"", false},    {"12", true},     {".5", true},     {"+7", true},
                 {"1e5", false}, {" 1", false},  {"-", false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.number, IsStringNumber(c.text)) << "'" << c.text << "'";
}

TEST(StringNumbers, ConversionsBothWays)
{
    EXPECT_EQ(-42, StringToInt("  -42abc"));
    EXPECT_EQ(0, StringToInt("x"));
    EXPECT_EQ(2147483647, StringToInt("99999999999")) << "saturates like a 32-bit long";
    EXPECT_EQ(18446744073709551615ull, StringToUInt64("18446744073709551615"));
    EXPECT_EQ("-5", IntToString(-5));
    EXPECT_EQ("4294967295", UnsignedIntToString(4294967295u));
    EXPECT_EQ("-9223372036854775808", Int64ToString(std::numeric_limits<int64_t>::min()));
    EXPECT_EQ("18446744073709551615", UnsignedInt64ToString(18446744073709551615ull));
    EXPECT_EQ("1.500000", DoubleToString(1.5));
    EXPECT_EQ("NaN", FloatToString(std::numeric_limits<float>::quiet_NaN(), "%f"));
    EXPECT_EQ("Infinity", FloatToString(std::numeric_limits<float>::infinity(), "%f"));
    EXPECT_EQ("-Infinity", FloatToString(-std::numeric_limits<float>::infinity(), "%f"));
    EXPECT_EQ("2.50", FloatToString(2.5f, "%.2f"));

    int consumed = 0;
    EXPECT_FLOAT_EQ(-12.5f, SimpleStringToFloat("-12.5e3", &consumed));
    EXPECT_EQ(5, consumed);
    EXPECT_FLOAT_EQ(0.25f, SimpleStringToFloat("+.25", &consumed));
    EXPECT_EQ(4, consumed);
    EXPECT_FLOAT_EQ(0.0f, SimpleStringToFloat("abc", &consumed));
    EXPECT_EQ(0, consumed);
}

TEST(StringHex, BytesAndTextRoundTrip)
{
    const unsigned char bytes[20] = {0x00, 0x01, 0xAB, 0xFF, 0x7F, 0x10};
    EXPECT_EQ("0001abff7f10", BytesToHexString(bytes, 6));
    EXPECT_EQ(40u, SHA1ToString(bytes).size());
    EXPECT_EQ("0001abff7f1000000000000000000000", MD5ToString(bytes));

    unsigned char out[3] = {9, 9, 9};
    HexStringToBytes("aBF0c3", 3, out);
    EXPECT_EQ(0xAB, out[0]);
    EXPECT_EQ(0xF0, out[1]);
    EXPECT_EQ(0xC3, out[2]);

    // A text shorter than asked stops at its end instead of reading past it.
    unsigned char shortOut[4] = {9, 9, 9, 9};
    HexStringToBytes("ff1", 4, shortOut);
    EXPECT_EQ(0xFF, shortOut[0]);
    EXPECT_EQ(0x10, shortOut[1]);
    EXPECT_EQ(0, shortOut[2]);
    EXPECT_EQ(0, shortOut[3]);
}

TEST(StringFormat, FormatBytesThresholds)
{
    const struct
    {
        int64_t count;
        const char* text;
    } cases[] = {{511, "511 B"},       {0, "0 B"},          {512, "0.5 KB"},      {524287, "512.0 KB"},
                 {524288, "0.5 MB"},   {1048575, "1.0 MB"}, {536870912, "0.50 GB"}, {-1, "Unknown"},
                 {5368709120ll, "5.00 GB"}};
    for (const auto& c : cases)
        EXPECT_EQ(c.text, FormatBytes(c.count)) << c.count;
}

TEST(StringFormat, FormatAndItsLimit)
{
    EXPECT_EQ("a-7-b", Format("%s-%d-%c", "a", 7, 'b'));
    const std::string longText(20000, 'q');
    EXPECT_EQ(10239u, Format("%s", longText.c_str()).size()) << "longer output is cut off";
}

TEST(StringFormat, FormatOrderedPlaceholders)
{
    EXPECT_EQ("y and x", FormatOrdered("{1} and {0}", "x", "y", nullptr));
    EXPECT_EQ("{0}", FormatOrdered("{{0}}", "a", nullptr));
    EXPECT_EQ("", FormatOrdered("{5}", "a", "b", nullptr));
    EXPECT_EQ("b", FormatOrdered("{1", "a", "b", nullptr));
    EXPECT_EQ("<b>", FormatOrdered("<{12}>", "a", "b", nullptr)) << "only the first digit counts";
    EXPECT_EQ("a}b", FormatOrdered("a}b", "x", nullptr));
    EXPECT_EQ("{1} {{", FormatOrdered("{1} {{", nullptr)) << "no arguments: the format as it stands";
    EXPECT_EQ("9", FormatOrdered("{9}", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", nullptr));
}

TEST(StringEdit, AppendConcatTrim)
{
    EXPECT_EQ("ab", Append("a", "b"));
    EXPECT_EQ("ab", Append("a", std::string("b")));
    EXPECT_EQ("ab", Append(std::string("a"), "b"));
    EXPECT_EQ("a/b", ConcatWithSeparator("a", "/", "b"));
    EXPECT_EQ("b", ConcatWithSeparator("", "/", "b"));
    EXPECT_EQ("a", ConcatWithSeparator("a", "/", ""));
    EXPECT_EQ("x y", Trim("  x y \t", " \t"));
    EXPECT_EQ("", Trim("   ", " "));
    EXPECT_EQ("mid", TrimChars("--mid--", "-"));
}

TEST(StringEdit, SplitSkipsEmptyPiecesAndHonoursMaximum)
{
    const struct
    {
        const char* text;
        int maximum;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a,,b,", 0, {"a", "b"}},
        {"a,b,c", 2, {"a", "b,c"}},
        {",a,b", -1, {"a", "b"}},
        {"a,b,c", 1, {"a,b,c"}},
        {"", 0, {}},
        {",,a,,b,,c", 2, {"a", ",b,,c"}},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> out;
        Split(c.text, ',', out, c.maximum);
        EXPECT_EQ(c.pieces, out) << c.text << " max " << c.maximum;
    }
    std::vector<std::string> out = {"kept"};
    Split("a b;c", " ;", out);
    EXPECT_EQ((std::vector<std::string>{"kept", "a", "b", "c"}), out);
}

TEST(StringEdit, ReplaceString)
{
    std::string s = "aXbX";
    replace_string(s, "X", "Y", 2);
    EXPECT_EQ("aXbY", s);
    s = "aXbX";
    replace_string(s, "X", "YY", 2);
    EXPECT_EQ("aXbYY", s);
    s = "aaaa";
    replace_string(s, "aa", "a");
    EXPECT_EQ("aa", s) << "occurrences never overlap and replaced text is not searched again";
    s = "abc";
    replace_string(s, "", "z");
    EXPECT_EQ("abc", s);
    replace_string(s, "c", "zz", 100);
    EXPECT_EQ("abc", s);
    replace_string(s, "b", "", 0);
    EXPECT_EQ("ac", s);

    OstraStr engine("aXbX");
    replace_string(engine, OstraStr("X"), OstraStr("Y"), 2);
    EXPECT_STREQ("aXbY", engine.c_str());
    engine = OstraStr("a--b--");
    replace_string(engine, OstraStr("--"), OstraStr("+"));
    EXPECT_STREQ("a+b+", engine.c_str());
}

TEST(StringEdit, NewlineEscapingRoundTrips)
{
    std::string s = "a\nb\\";
    EncodeStringWithNewlines(s);
    EXPECT_EQ("a\\nb\\\\", s);
    DecodeStringWithNewlines(s);
    EXPECT_EQ("a\nb\\", s);

    s = "x\r\ny";
    EncodeStringWithNewlines(s);
    EXPECT_EQ("x\\r\\ny", s);
    s = "\\q end\\";
    DecodeStringWithNewlines(s);
    EXPECT_EQ("q end\\", s) << "unknown escapes drop the backslash; a trailing one stays";
}

TEST(StringMixer, XorIsReversibleAndKeyed)
{
    const uint8_t key[] = {1, 2, 3};
    const uint8_t input[] = {0, 0, 0, 0, 0xFF};
    uint8_t mixed[5], back[5];
    XORCrypt(key, 3, input, 5, mixed);
    const uint8_t expected[] = {1, 3, 5, 4, (uint8_t)(6 ^ 0xFF)};
    EXPECT_EQ(0, memcmp(expected, mixed, 5));
    XORCrypt(key, 3, mixed, 5, back);
    EXPECT_EQ(0, memcmp(input, back, 5));

    std::string hex, text;
    XOREncryptToHexString("secret", "hello world", hex);
    EXPECT_EQ(22u, hex.size());
    XORDecryptFromHexString("secret", hex, text);
    EXPECT_EQ("hello world", text);

    // An empty key must not divide by zero; it mixes with the position only.
    XOREncryptToHexString("", "ab", hex);
    EXPECT_EQ("6163", hex);
}

TEST(StringCopyBuffer, SetAndGet)
{
    EXPECT_EQ("", GetCopyBuffer());
    SetCopyBuffer("clip");
    EXPECT_EQ("clip", GetCopyBuffer());
}
} // namespace
