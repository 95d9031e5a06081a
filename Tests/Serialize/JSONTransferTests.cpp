// JSON transfers: what the writer prints for each kind of field, and how the reader finds and
// converts members of any kind.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Serialize/JSON/JSONRead.h"
#include "Runtime/Serialize/JSON/JSONWrite.h"
#include "Tests/Support/LogCapture.h"

namespace
{
struct JsonInner
{
    float x = 0;
    int32_t y = 0;
    static const char* GetTypeString() { return "JsonInner"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

struct JsonAll
{
    bool flag = false;
    int32_t i = 0;
    uint32_t u = 0;
    int16_t s16 = 0;
    uint8_t u8 = 0;
    int64_t big = 0;
    uint64_t hex = 0;
    float f = 0;
    double d = 0;
    core::string text;
    std::vector<int32_t> numbers;
    std::vector<JsonInner> inners;
    JsonInner inner;
    int32_t skipped = 0;
    static const char* GetTypeString() { return "JsonAll"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(flag, "flag");
        transfer.Transfer(i, "i");
        transfer.Transfer(u, "u");
        transfer.Transfer(s16, "s16");
        transfer.Transfer(u8, "u8");
        transfer.Transfer(big, "big");
        transfer.Transfer(hex, "hex", (TransferMetaFlags)kJSONHex64);
        transfer.Transfer(f, "f");
        transfer.Transfer(d, "d");
        transfer.Transfer(text, "text");
        transfer.Transfer(numbers, "numbers");
        transfer.Transfer(inners, "inners");
        transfer.Transfer(inner, "inner");
        transfer.Transfer(skipped, "skipped", (TransferMetaFlags)kJSONSkipField);
    }
};

template<class T>
std::string JsonOf(T& value, bool pretty = false)
{
    JSONWrite writer(kNoTransferInstructionFlags);
    value.Transfer(writer);
    std::string text;
    writer.OutputToString(text, pretty);
    return text;
}

template<class T>
void JsonInto(const std::string& text, T& value)
{
    JSONRead reader(text, kNoTransferInstructionFlags);
    ASSERT_EQ(0, reader.GetParseError()) << text << ": " << reader.GetParseErrorMessage();
    value.Transfer(reader);
}

struct JsonAB
{
    int32_t a = 1;
    float b = 0.5f;
    static const char* GetTypeString() { return "JsonAB"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
    }
};

struct JsonOne
{
    int32_t i = 7;
    uint32_t u = 7;
    bool flag = true;
    float f = 7;
    core::string s = "keep";
    int64_t big = 7;
    uint64_t hex = 7;
    std::vector<int32_t> arr = {7};
    static const char* GetTypeString() { return "JsonOne"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(i, "i");
        transfer.Transfer(u, "u");
        transfer.Transfer(flag, "flag");
        transfer.Transfer(f, "f");
        transfer.Transfer(s, "s");
        transfer.Transfer(big, "big");
        transfer.Transfer(hex, "hex", (TransferMetaFlags)kJSONHex64);
        transfer.Transfer(arr, "arr");
    }
};
struct JsonEmpty
{
    template<class T>
    void Transfer(T&)
    {
    }
};
} // namespace

TEST(JSONWrite, CompactAndPrettyForms)
{
    JsonAB ab;
    EXPECT_EQ("{\"a\":1,\"b\":0.5}", JsonOf(ab));
    EXPECT_EQ("{\n    \"a\": 1,\n    \"b\": 0.5\n}", JsonOf(ab, true));

    JsonEmpty empty;
    EXPECT_EQ("{}", JsonOf(empty));
    EXPECT_EQ("{}", JsonOf(empty, true));
}

TEST(JSONWrite, NumbersStringsArraysAndFlags)
{
    struct Case
    {
        float value;
        const char* printed;
    };
    const Case floats[] = {
        {0.1f, "0.10000000149011612"}, {3.0f, "3.0"}, {-0.0f, "0.0"}, {0.0f, "0.0"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"}, {std::numeric_limits<float>::infinity(), "Infinity"},
        {-std::numeric_limits<float>::infinity(), "-Infinity"}, {1e30f, "1.0000000150474662e30"},
    };
    for (const Case& c : floats)
    {
        JsonAB ab;
        ab.b = c.value;
        EXPECT_EQ(std::string("{\"a\":1,\"b\":") + c.printed + "}", JsonOf(ab)) << c.printed;
    }

    JsonAll all;
    all.flag = true;
    all.i = -5;
    all.u = 4000000000u;
    all.s16 = -3;
    all.u8 = 200;
    all.big = -9000000000ll;
    all.hex = 1;
    all.f = 1.5f;
    all.d = 0.25;
    all.text = "q\"\n\xc3\xa9";
    all.numbers = {1, 2, 3};
    all.inners.resize(2);
    all.inners[1].y = 4;
    all.inner.x = 2;
    all.skipped = 9;
    EXPECT_EQ("{\"flag\":true,\"i\":-5,\"u\":4000000000,\"s16\":-3,\"u8\":200,\"big\":-9000000000,"
              "\"hex\":\"0100000000000000\",\"f\":1.5,\"d\":0.25,\"text\":\"q\\\"\\n\xc3\xa9\","
              "\"numbers\":[1,2,3],\"inners\":[{\"x\":0.0,\"y\":0},{\"x\":0.0,\"y\":4}],\"inner\":{\"x\":2.0,\"y\":0}}",
              JsonOf(all));

    JsonAll back;
    JsonInto(JsonOf(all), back);
    EXPECT_EQ(JsonOf(all), JsonOf(back)); // reads back what it writes
    EXPECT_EQ(0, back.skipped);

    JSONWrite writer(kNoTransferInstructionFlags);
    writer.SetVersion(2);
    std::string text;
    writer.OutputToString(text, false);
    EXPECT_EQ("{\"serializedVersion\":\"2\"}", text);
}

TEST(JSONRead, ConversionsOfEveryNodeKind)
{
    struct Case
    {
        const char* text;
        int32_t i;
        uint32_t u;
        bool flag;
        float f;
        const char* s;
    };
    // Each member absent from a row keeps the defaults of JsonOne (7, true, "keep").
    const Case cases[] = {
        {"{}", 7, 7, true, 7, "keep"},
        {"{\"i\":\"12abc\",\"u\":\"abc\",\"flag\":\"TRUE\",\"f\":\"-1.25\",\"s\":5}", 12, 0, true, -1.25f, "5"},
        {"{\"i\":true,\"u\":-1,\"flag\":0.0,\"f\":true,\"s\":1.5}", 0, 0, false, 0, "1.500000"},
        {"{\"i\":-2.5,\"u\":4294967295,\"flag\":\"yes\",\"f\":2,\"s\":null}", 0, 4294967295u, false, 2, ""},
        {"{\"i\":2.9,\"u\":1e20,\"flag\":[],\"f\":null,\"s\":true}", 2, 4294967295u, false, 0, "true"},
        {"{\"i\":3000000000,\"u\":2.5,\"flag\":3,\"s\":-4}", (int32_t)3000000000u, 2, true, 7, "-4"},
        {"{\"i\":1,\"i\":2,\"I\":3}", 1, 7, true, 7, "keep"}, // the first of duplicates; names keep their case
        {"{\"s\":\"\\u00e9\"}", 7, 7, true, 7, "\xc3\xa9"},
    };
    for (const Case& c : cases)
    {
        JsonOne one;
        JsonInto(c.text, one);
        EXPECT_EQ(c.i, one.i) << c.text;
        EXPECT_EQ(c.u, one.u) << c.text;
        EXPECT_EQ(c.flag, one.flag) << c.text;
        EXPECT_FLOAT_EQ(c.f, one.f) << c.text;
        EXPECT_STREQ(c.s, one.s.c_str()) << c.text;
    }
}

TEST(JSONRead, SixtyFourBitValuesReadOnlyIntegersAndWellFormedHex)
{
    struct Case
    {
        const char* text;
        int64_t big;
        uint64_t hex;
    };
    const Case cases[] = {
        {"{\"big\":-9000000000,\"hex\":\"0100000000000000\"}", -9000000000ll, 1},
        {"{\"big\":18446744073709551615,\"hex\":\"FFffFFffFFffFFff\"}", -1, ~0ull},
        {"{\"big\":1.5,\"hex\":\"01\"}", 7, 7},                      // a fraction; too few digits
        {"{\"big\":true,\"hex\":\"01000000000000zz\"}", 7, 7},       // a bool; a non-digit
        {"{\"big\":\"12\",\"hex\":\"010000000000000000\"}", 7, 7},   // text; too many digits
        {"{\"big\":null,\"hex\":5}", 7, 7},                          // null; a number under the hex form
    };
    for (const Case& c : cases)
    {
        JsonOne one;
        JsonInto(c.text, one);
        EXPECT_EQ(c.big, one.big) << c.text;
        EXPECT_EQ(c.hex, one.hex) << c.text;
    }
}

TEST(JSONRead, ArraysFromNullAndOtherKinds)
{
    JsonOne one;
    JsonInto("{\"arr\":[4,\"5\",6.5]}", one);
    EXPECT_EQ((std::vector<int32_t>{4, 5, 6}), one.arr);
    JsonInto("{\"arr\":null}", one);
    EXPECT_TRUE(one.arr.empty());
    one.arr = {1};
    LogCapture log;
    JsonInto("{\"arr\":3}", one);
    EXPECT_EQ(1u, log.Count("Unexpected node type."));
    EXPECT_EQ((std::vector<int32_t>{1}), one.arr);
}

TEST(JSONRead, ParseErrorsAndExtensions)
{
    struct Case
    {
        const char* text;
        const char* message; // null when the text parses
    };
    const Case cases[] = {
        {"{", "Missing a name for object member."},
        {"", "The document is empty."},
        {"{\"a\":1,}", "Missing a name for object member."},
        {"{} x", "The document root must not be followed by other values."},
        {"{\"a\":1 // c\n}", "Missing a comma or '}' after an object member."},
        {"[1,2]", nullptr},
        {"{\"f\":NaN,\"i\":-Infinity}", nullptr},
    };
    for (const Case& c : cases)
    {
        JSONRead reader(c.text, kNoTransferInstructionFlags);
        if (c.message == nullptr)
            EXPECT_EQ(0, reader.GetParseError()) << c.text;
        else
            EXPECT_STREQ(c.message, reader.GetParseErrorMessage()) << c.text;
    }
    JsonOne one;
    JsonInto("{\"f\":NaN}", one);
    EXPECT_TRUE(std::isnan(one.f));

    // In place: the text is decoded into the caller's buffer.
    char text[] = "{\"s\":\"a\\tb\"}";
    JSONRead reader(text, kNoTransferInstructionFlags, true);
    ASSERT_EQ(0, reader.GetParseError());
    one.Transfer(reader);
    EXPECT_STREQ("a\tb", one.s.c_str());
}
