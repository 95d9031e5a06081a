#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/UTF16String.h"
#include "Runtime/Foundation/Utilities/UTF8.h"

namespace
{
template<typename T>
std::vector<T> V(const dynamic_array<T>& a)
{
    return std::vector<T>(a.begin(), a.end());
}

template<typename T>
dynamic_array<T> D(const std::vector<T>& v)
{
    dynamic_array<T> a;
    a.assign(v.data(), v.data() + v.size());
    return a;
}

std::string B(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += char(b);
    return s;
}
}

TEST(UtilUTF, UTF8ToUTF16Table)
{
    struct Case
    {
        std::string in;
        bool ok;
        std::vector<uint16_t> units;
    };
    const Case cases[] = {
        {B({'A', 0xE2, 0x82, 0xAC}), true, {0x41, 0x20AC}},
        {B({0xF0, 0x9F, 0x98, 0x80}), true, {0xFFFD}},             // never a surrogate pair
        {B({0xC0, 0x80}), false, {}},                              // overlong NUL
        {B({0xED, 0xA0, 0x80}), false, {}},                        // encoded surrogate
        {B({'a', 'b', 0xE2, 0x82}), true, {'a', 'b'}},             // incomplete tail dropped
        {B({0xC3, 0xA9, 0x7F}), true, {0xE9, 0x7F}},
        {B({0x80}), false, {}},
        {B({0xF5, 0x80, 0x80, 0x80}), false, {}},
        {"", true, {}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<uint16_t> units(7, 0x1234, kMemDefault);
        EXPECT_EQ(c.ok, ConvertUTF8toUTF16(c.in, units));
        EXPECT_EQ(c.units, V(units));
        size_t written = 99;
        std::vector<uint16_t> raw(c.in.size() + 1);
        EXPECT_EQ(c.ok, ConvertUTF8toUTF16(c.in.data(), c.in.size(), raw.data(), written));
        EXPECT_EQ(c.units.size(), written);
    }
}

TEST(UtilUTF, CoreConverterResultCodesAndCursors)
{
    std::string s = B({'x', 0xE2, 0x82});
    const uint8_t* src = reinterpret_cast<const uint8_t*>(s.data());
    uint16_t out[4];
    uint16_t* dst = out;
    EXPECT_EQ(sourceExhausted, ConvertUTF8toUTF16(&src, src + s.size(), &dst, out + 4, strictConversion));
    EXPECT_EQ(1, dst - out);
    EXPECT_EQ(1, src - reinterpret_cast<const uint8_t*>(s.data())); // on the lead byte

    std::string bad = B({'x', 0xC0, 0x80});
    src = reinterpret_cast<const uint8_t*>(bad.data());
    dst = out;
    EXPECT_EQ(sourceIllegal, ConvertUTF8toUTF16(&src, src + bad.size(), &dst, out + 4, lenientConversion));
    EXPECT_EQ(1, src - reinterpret_cast<const uint8_t*>(bad.data()));

    const uint16_t units[] = {0x20AC, 0x41};
    const uint16_t* us = units;
    uint8_t bytes[4];
    uint8_t* bd = bytes;
    EXPECT_EQ(targetExhausted, ConvertUTF16toUTF8(&us, units + 2, &bd, bytes + 2, lenientConversion));
    EXPECT_EQ(units, us);
    EXPECT_EQ(bytes, bd);

    const uint16_t lone[] = {0xDC00};
    us = lone;
    bd = bytes;
    EXPECT_EQ(sourceIllegal, ConvertUTF16toUTF8(&us, lone + 1, &bd, bytes + 4, strictConversion));
    const uint16_t highThenA[] = {0xD83D, 0x41};
    us = highThenA;
    bd = bytes;
    EXPECT_EQ(sourceIllegal, ConvertUTF16toUTF8(&us, highThenA + 2, &bd, bytes + 4, strictConversion));
    EXPECT_EQ(highThenA, us);
}

TEST(UtilUTF, UTF8ToUTF32KeepsSixteenBits)
{
    dynamic_array<uint32_t> values;
    EXPECT_TRUE(ConvertUTF8toUTF32(B({0xF0, 0x9F, 0x98, 0x80, 'z'}), values));
    EXPECT_EQ((std::vector<uint32_t>{0xF600, 'z'}), V(values));
    EXPECT_FALSE(ConvertUTF8toUTF32(B({'a', 0xC0, 0x80}), values));
    EXPECT_TRUE(values.empty());
}

TEST(UtilUTF, UTF16AndUTF32ToUTF8Table)
{
    struct Case16
    {
        std::vector<uint16_t> units;
        std::string bytes;
    };
    const Case16 cases16[] = {
        {{0xD83D, 0xDE00}, B({0xF0, 0x9F, 0x98, 0x80})},
        {{0xD83D}, B({0xED, 0xA0, 0xBD})},              // final lone high surrogate as itself
        {{0xD83D, 'a'}, B({0xED, 0xA0, 0xBD, 'a'})},    // lenient: written as itself
        {{0xDC00}, B({0xED, 0xB0, 0x80})},
        {{0x41, 0x7FF, 0x800}, B({0x41, 0xDF, 0xBF, 0xE0, 0xA0, 0x80})},
        {{}, ""},
    };
    for (const Case16& c : cases16)
    {
        std::string out = "junk";
        EXPECT_TRUE(ConvertUTF16toUTF8(D(c.units), out));
        EXPECT_EQ(c.bytes, out);
    }

    struct Case32
    {
        uint32_t value;
        std::string bytes;
    };
    const Case32 cases32[] = {{0x110000, B({0xF4, 0x90, 0x80, 0x80})}, {0x200000, B({0xEF, 0xBF, 0xBD})},
                              {0xD800, B({0xED, 0xA0, 0x80})},           {0x7F, B({0x7F})},
                              {0x1F600, B({0xF0, 0x9F, 0x98, 0x80})}};
    for (const Case32& c : cases32)
    {
        std::string out;
        EXPECT_TRUE(ConvertUTF32toUTF8(D(std::vector<uint32_t>{c.value}), out));
        EXPECT_EQ(c.bytes, out) << std::hex << c.value;
    }
}

TEST(UtilUTF, LegalSequenceAndValidation)
{
    const uint8_t e0ok[] = {0xE0, 0xA0, 0x80}, e0bad[] = {0xE0, 0x9F, 0x80}, f4bad[] = {0xF4, 0x90, 0x80, 0x80};
    EXPECT_TRUE(IsLegalUTF8Sequence(e0ok, 3));
    EXPECT_FALSE(IsLegalUTF8Sequence(e0bad, 3));
    EXPECT_FALSE(IsLegalUTF8Sequence(f4bad, 4));
    EXPECT_FALSE(IsLegalUTF8Sequence(e0ok, 5));
    EXPECT_FALSE(IsLegalUTF8Sequence(e0ok, 0));

    struct Case
    {
        std::string text;
        bool valid;
    };
    const Case cases[] = {{"", true},
                          {"plain", true},
                          {B({0xC0, 0x80}), false},
                          {B({0xED, 0xA0, 0x80}), true},              // surrogates pass this test
                          {B({0xF4, 0x90, 0x80, 0x80}), true},        // above U+10FFFF passes too
                          {B({0xE0, 0x80, 0x80}), false},             // overlong
                          {B({0xF0, 0x80, 0x80, 0x80}), false},
                          {B({0xE2, 0x82}), false},                   // cut short
                          {B({0xF8, 0x88, 0x80, 0x80, 0x80}), false},
                          {B({0xC3, 0x28}), false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.valid, IsStringValidUTF8(c.text)) << testing::PrintToString(c.text);
}

namespace UTFTestsSupport
{
// A stand-in scripting runtime whose strings are plain vectors of units.
class FakeScripting : public IUtilityScriptingServices
{
public:
    std::map<UtilScriptingObjectPtr, std::vector<uint16_t>> strings;
    std::vector<uint16_t> lastNew;
    int created = 0;

    UtilScriptingObjectPtr Make(const std::vector<uint16_t>& units)
    {
        UtilScriptingObjectPtr p = reinterpret_cast<UtilScriptingObjectPtr>(uintptr_t(0x1000 + 16 * strings.size()));
        strings[p] = units;
        return p;
    }
    uint32_t GCHandleNew(UtilScriptingObjectPtr) override { return 0; }
    UtilScriptingObjectPtr GCHandleGetTarget(uint32_t) override { return nullptr; }
    void GCHandleFree(uint32_t) override {}
    void InvokeDelegate(UtilScriptingObjectPtr, const std::string&, bool, const std::string&, UtilScriptingObjectPtr*) override {}
    void LogException(UtilScriptingObjectPtr, int, const char*) override {}
    UtilScriptingObjectPtr NewStringUTF16(const uint16_t* units) override
    {
        lastNew.clear();
        while (*units)
            lastNew.push_back(*units++);
        ++created;
        return Make(lastNew);
    }
    const uint16_t* GetStringChars(UtilScriptingObjectPtr s, int* length) override
    {
        std::vector<uint16_t>& v = strings[s];
        *length = int(v.size());
        return v.empty() ? nullptr : v.data();
    }
};

class UtilUTF16String : public testing::Test
{
protected:
    void SetUp() override { SetUtilityScriptingServices(&m_Scripting); }
    void TearDown() override { SetUtilityScriptingServices(nullptr); }
    FakeScripting m_Scripting;
};
}
using namespace UTFTestsSupport;

TEST_F(UtilUTF16String, OwnsConvertedTextAndDeepCopies)
{
    UTF16String s(B({'h', 0xC3, 0xA9}).c_str());
    ASSERT_TRUE(s.owns);
    ASSERT_EQ(2, s.length);
    EXPECT_EQ(0xE9, s.text[1]);

    UTF16String copy(s);
    EXPECT_TRUE(copy.owns);
    EXPECT_NE(s.text, copy.text);
    EXPECT_EQ(0, memcmp(s.text, copy.text, 4));
    copy.CopyString(copy); // copying onto itself keeps the text
    EXPECT_EQ(2, copy.length);
    EXPECT_EQ('h', copy.text[0]);

    UTF16String empty("");
    EXPECT_EQ(nullptr, empty.text);
    EXPECT_EQ(0, empty.length);
    EXPECT_EQ(nullptr, empty.GetScriptingString());
    copy = empty;
    EXPECT_EQ(0, copy.length);
    EXPECT_FALSE(copy.owns);
}

TEST_F(UtilUTF16String, BorrowsScriptStringsAndMakesThemBack)
{
    UtilScriptingObjectPtr script = m_Scripting.Make({'o', 'k'});
    {
        UTF16String borrowed(script);
        EXPECT_FALSE(borrowed.owns);
        EXPECT_EQ(m_Scripting.strings[script].data(), borrowed.text);
        UtilScriptingObjectPtr back = borrowed.GetScriptingString();
        ASSERT_NE(nullptr, back);
        EXPECT_EQ((std::vector<uint16_t>{'o', 'k'}), m_Scripting.lastNew);
    } // the borrowed units are not freed (ASan would report it)
    EXPECT_EQ(2u, m_Scripting.strings[script].size());

    UTF16String none(static_cast<UtilScriptingObjectPtr>(nullptr));
    EXPECT_EQ(nullptr, none.text);
    UTF16String owned("abc");
    owned.BorrowString(script); // frees the owned units first
    EXPECT_FALSE(owned.owns);
    EXPECT_EQ(2, owned.length);
}

TEST_F(UtilUTF16String, TakeOverAndUTF8ToUTF16String)
{
    uint16_t* units = static_cast<uint16_t*>(AllocateUTF16Memory(6));
    units[0] = 'x';
    units[1] = 'y';
    units[2] = 'z';
    UTF16String s("old");
    UTF16String_TakeOverPreAllocatedUTF16Bytes(&s, units, 3);
    EXPECT_TRUE(s.owns);
    EXPECT_EQ(units, s.text);

    UTF8ToUTF16String(B({0xE2, 0x82, 0xAC, '!'}).c_str(), s);
    ASSERT_EQ(2, s.length);
    EXPECT_EQ(0x20AC, s.text[0]);
    EXPECT_TRUE(s.owns);
    UTF8ToUTF16String("", s);
    EXPECT_EQ(0, s.length);
    EXPECT_EQ(nullptr, s.text);
}
