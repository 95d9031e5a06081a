// JSON transfers: what the writer prints for each kind of field, and how the reader finds and
// converts members of any kind.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Math/Gradient.h"
#include "Runtime/Serialize/JSON/JSONRead.h"
#include "Runtime/Serialize/JSON/JSONWrite.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Small nested type, used as a direct member, an array element and a map value.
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
        // The flag stores the value as a string of 16 hex digits, lowest byte first, so 1 becomes
        // "0100000000000000".
        transfer.Transfer(hex, "hex", (TransferMetaFlags)kJSONHex64);
        transfer.Transfer(f, "f");
        transfer.Transfer(d, "d");
        transfer.Transfer(text, "text");
        transfer.Transfer(numbers, "numbers");
        transfer.Transfer(inners, "inners");
        transfer.Transfer(inner, "inner");
        // With this flag the field is neither written nor read; it keeps whatever value it had.
        transfer.Transfer(skipped, "skipped", (TransferMetaFlags)kJSONSkipField);
    }
};

// Calls Transfer on the value itself, so its members land directly in the root object without a
// name around them. The reference is not const because the same Transfer also serves for reading.
template<class T>
std::string JsonOf(T& value, bool pretty = false)
{
    JSONWrite writer(kNoTransferInstructionFlags);
    value.Transfer(writer);
    std::string text;
    writer.OutputToString(text, pretty);
    return text;
}

// Members the text does not name keep the values they had, so tests can read twice into one
// object. ASSERT_EQ leaves only this helper on a parse error; the calling test goes on.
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

// The defaults are nonzero so that a member left alone (7, true or "keep") can be told from one
// converted to zero, false or an empty string.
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
// Covers string, 32-bit and 64-bit keys, nested values, repeated keys, sets and a plain pair.
struct JsonContainers
{
    std::map<core::string, int32_t> byName;
    std::map<int32_t, JsonInner> inners;
    std::map<int64_t, std::vector<int32_t> > lists;
    std::multimap<int32_t, int32_t> repeated;
    std::set<int32_t> numbers;
    std::set<core::string> names;
    std::pair<int32_t, core::string> pair = std::make_pair(0, core::string());
    static const char* GetTypeString() { return "JsonContainers"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(byName, "byName");
        transfer.Transfer(inners, "inners");
        transfer.Transfer(lists, "lists");
        transfer.Transfer(repeated, "repeated");
        transfer.Transfer(numbers, "numbers");
        transfer.Transfer(names, "names");
        transfer.Transfer(pair, "pair");
    }
};

// Has no GetTypeString, as it is only transferred at the root and never as a named member.
struct JsonMapAndSet
{
    std::map<core::string, int32_t> byName;
    std::set<int32_t> numbers;
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(byName, "byName");
        transfer.Transfer(numbers, "numbers");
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
    // An object without members stays on one line even in the pretty form.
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
    // Floats are printed as doubles, with the digits needed to read that double back, so 0.1f
    // shows its widened value. Whole numbers keep ".0", negative zero loses its sign, and NaN and
    // the infinities are bare words, which JSONRead accepts.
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
    // Above the signed 32-bit maximum, so it would come out negative if written as signed.
    all.u = 4000000000u;
    all.s16 = -3;
    all.u8 = 200;
    all.big = -9000000000ll;
    all.hex = 1;
    all.f = 1.5f;
    all.d = 0.25;
    // The quote and the line break have to be escaped, while the two UTF-8 bytes of the accented
    // letter pass through unchanged.
    all.text = "q\"\n\xc3\xa9";
    all.numbers = {1, 2, 3};
    all.inners.resize(2);
    all.inners[1].y = 4;
    all.inner.x = 2;
    // Must appear neither in the text below nor in the object read back, where skipped stays 0.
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
    // The version is written as a string, not as a number.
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
        // A string gives its leading integer, so "12abc" becomes 12. The fraction 2.9 is cut to 2,
        // while -2.5 and true give 0. 3000000000 does not fit and wraps to -1294967296.
        int32_t i;
        // Negative numbers and text without digits give 0, and 2.5 is cut to 2. The oversized 1e20
        // stops at 4294967295 instead of wrapping as the signed field does.
        uint32_t u;
        // Numbers are true unless zero. The string "TRUE" counts as true, while "yes" and an array
        // give false.
        bool flag;
        // Numeric strings and integers convert; true and null give 0 instead of keeping the
        // default.
        float f;
        // Integers print plainly, fractions with six decimals, booleans as words, and null becomes
        // an empty string.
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
        {"{\"s\":-1e30}", 7, 7, true, 7, "-1000000000000000019884624838656.000000"}, // longer than a short buffer
    };
    for (const Case& c : cases)
    {
        JsonOne one;
        JsonInto(c.text, one);
        EXPECT_EQ(c.i, one.i) << c.text;
        EXPECT_EQ(c.u, one.u) << c.text;
        EXPECT_EQ(c.flag, one.flag) << c.text;
        // Allows a few units in the last place, since the value may pass through a double or
        // through text.
        EXPECT_FLOAT_EQ(c.f, one.f) << c.text;
        EXPECT_STREQ(c.s, one.s.c_str()) << c.text;
    }
}

TEST(JSONRead, SixtyFourBitValuesReadOnlyIntegersAndWellFormedHex)
{
    struct Case
    {
        const char* text;
        // Only integers are taken, and other kinds leave the default 7 instead of converting as
        // the 32-bit fields do. An unsigned value above the signed range keeps its bits, so
        // 18446744073709551615 reads as -1.
        int64_t big;
        // Exactly 16 hex digits in either case are accepted. Anything else leaves 7, and no
        // partial value is stored.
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
    // Elements convert as single fields do: "5" is parsed and 6.5 is cut to 6.
    JsonInto("{\"arr\":[4,\"5\",6.5]}", one);
    EXPECT_EQ((std::vector<int32_t>{4, 5, 6}), one.arr);
    // Null empties the array, while the number 3 below is reported and leaves the contents alone.
    // The array is refilled in between so that the two outcomes differ.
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
        // A bare array is a valid root, and NaN and -Infinity are accepted as numbers. Trailing
        // commas and comments are errors.
        if (c.message == nullptr)
            EXPECT_EQ(0, reader.GetParseError()) << c.text;
        else
            EXPECT_STREQ(c.message, reader.GetParseErrorMessage()) << c.text;
    }
    JsonOne one;
    JsonInto("{\"f\":NaN}", one);
    // NaN compares unequal to itself, so EXPECT_EQ could not check this.
    EXPECT_TRUE(std::isnan(one.f));

    // In place: the text is decoded into the caller's buffer.
    char text[] = "{\"s\":\"a\\tb\"}";
    // The last argument asks for in-place parsing, so the buffer must be a writable array that
    // lives as long as the reader uses it.
    JSONRead reader(text, kNoTransferInstructionFlags, true);
    ASSERT_EQ(0, reader.GetParseError());
    one.Transfer(reader);
    EXPECT_STREQ("a\tb", one.s.c_str());
}

namespace
{
struct JsonShapes
{
    Vector2f v2 = Vector2f(1, 2);
    Vector3f v3 = Vector3f(1, 2, 3);
    Vector4f v4 = Vector4f(1, 2, 3, 4);
    Quaternionf q = Quaternionf(0, 0, 0, 1);
    ColorRGBAf color = ColorRGBAf(1, 0.5f, 0.25f, 1);
    ColorRGBA32 packed = ColorRGBA32(1, 2, 3, 255);
    RectT<float> rect = RectT<float>(1, 2, 3, 4);
    AABB box = AABB(Vector3f(1, 2, 3), Vector3f(0.5f, 0.5f, 0.5f));
    // The arguments run down the columns: 0, 1, 2, 3 become e00, e10, e20, e30. The text names the
    // elements row by row, so its first row reads 0, 4, 8, 12.
    Matrix4x4f matrix = Matrix4x4f(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    std::vector<ColorRGBA32> palette = std::vector<ColorRGBA32>(1, ColorRGBA32(9, 8, 7, 6));
    static const char* GetTypeString() { return "JsonShapes"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(v2, "v2");
        transfer.Transfer(v3, "v3");
        transfer.Transfer(v4, "v4");
        transfer.Transfer(q, "q");
        transfer.Transfer(color, "color");
        transfer.Transfer(packed, "packed");
        transfer.Transfer(rect, "rect");
        transfer.Transfer(box, "box");
        transfer.Transfer(matrix, "matrix");
        transfer.Transfer(palette, "palette");
    }
};

struct JsonCurveAndGradient
{
    AnimationCurveTpl<float> curve;
    GradientNEW gradient;
    static const char* GetTypeString() { return "JsonCurveAndGradient"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(gradient, "gradient");
    }
};

// Shares the member name speed with JsonRenamedHolder, so a rename registered for one type can be
// shown not to affect the other.
struct JsonRenamed
{
    int32_t speed = 0;
    int32_t other = 0;
    static const char* GetTypeString() { return "JsonRenamed"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(speed, "speed");
        transfer.Transfer(other, "other");
    }
};
struct JsonRenamedHolder
{
    JsonRenamed inner;
    int32_t speed = 0;
    static const char* GetTypeString() { return "JsonRenamedHolder"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(inner, "inner");
        transfer.Transfer(speed, "speed");
    }
};
} // namespace

TEST(JSONWrite, StructuredEngineTypesSpellOutTheirMembers)
{
    JsonShapes shapes;
    EXPECT_EQ("{\"v2\":{\"x\":1.0,\"y\":2.0},\"v3\":{\"x\":1.0,\"y\":2.0,\"z\":3.0},"
              "\"v4\":{\"x\":1.0,\"y\":2.0,\"z\":3.0,\"w\":4.0},\"q\":{\"x\":0.0,\"y\":0.0,\"z\":0.0,\"w\":1.0},"
              "\"color\":{\"r\":1.0,\"g\":0.5,\"b\":0.25,\"a\":1.0},\"packed\":{\"r\":1,\"g\":2,\"b\":3,\"a\":255},"
              "\"rect\":{\"serializedVersion\":\"2\",\"x\":1.0,\"y\":2.0,\"width\":3.0,\"height\":4.0},"
              "\"box\":{\"m_Center\":{\"x\":1.0,\"y\":2.0,\"z\":3.0},\"m_Extent\":{\"x\":0.5,\"y\":0.5,\"z\":0.5}},"
              "\"matrix\":{\"e00\":0.0,\"e01\":4.0,\"e02\":8.0,\"e03\":12.0,\"e10\":1.0,\"e11\":5.0,\"e12\":9.0,"
              "\"e13\":13.0,\"e20\":2.0,\"e21\":6.0,\"e22\":10.0,\"e23\":14.0,\"e30\":3.0,\"e31\":7.0,\"e32\":11.0,"
              "\"e33\":15.0},\"palette\":[{\"r\":9,\"g\":8,\"b\":7,\"a\":6}]}",
              JsonOf(shapes));

    // Read into zeroed values, every member comes back; a missing member keeps its value.
    JsonShapes back;
    // These values are cleared so that equal text afterwards proves they were read, not left over
    // from the defaults.
    back.v3 = Vector3f(0, 0, 0);
    back.packed = ColorRGBA32(0, 0, 0, 0);
    back.matrix = Matrix4x4f(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    back.box = AABB();
    back.palette.clear();
    back.rect = RectT<float>();
    JsonInto(JsonOf(shapes), back);
    EXPECT_EQ(JsonOf(shapes), JsonOf(back));
    // Reads into the object just filled. Only v3.y and packed.a change, the latter converted from
    // a string; the other parts keep their earlier values.
    JsonInto("{\"v3\":{\"y\":-1},\"packed\":{\"a\":\"7\"}}", back);
    EXPECT_EQ(1.0f, back.v3.x);
    EXPECT_EQ(-1.0f, back.v3.y);
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 7), back.packed);
}

TEST(JSONWrite, CurvesAndGradientsFollowTheirTransfers)
{
    JsonCurveAndGradient value;
    value.curve.GetKeys().push_back(AnimationCurveTpl<float>::Keyframe(0.5f, 2.0f));
    value.gradient.GetKey(0) = ColorRGBA32(10, 20, 30, 40);
    value.gradient.GetColorTime(1) = 65535;
    const std::string text = JsonOf(value);
    // A find result of 0 means the text starts with this. Only the beginning is fixed here, so the
    // remaining curve settings can hold any defaults.
    EXPECT_EQ(0u, text.find("{\"curve\":{\"serializedVersion\":\"2\",\"m_Curve\":[{\"time\":0.5,\"value\":2.0,"
                            "\"inSlope\":0.0,\"outSlope\":0.0}],\"m_PreInfinity\":"))
        << text;
    EXPECT_NE(std::string::npos, text.find("\"gradient\":{\"key0\":{\"r\":10,\"g\":20,\"b\":30,\"a\":40},")) << text;
    EXPECT_NE(std::string::npos, text.find("\"ctime1\":65535,")) << text;

    JsonCurveAndGradient back;
    JsonInto(text, back);
    // Comparing the texts covers every written member, including those not checked by name above.
    EXPECT_EQ(text, JsonOf(back));
    ASSERT_EQ(1, back.curve.GetKeyCount());
    // The time asked for is that of the only key, so the curve must return the key's own value.
    EXPECT_EQ(2.0f, back.curve.Evaluate(0.5f));
}

TEST(JSONRead, FormerNamesOfTheContainingTypeAreTried)
{
    // Arguments are the type, the former name and the current name. The entry is process-wide and
    // stored under type and current name, which is the key the last statement of this test erases.
    RegisterAllowNameConversion("JsonRenamed", "m_Speed", "speed");
    const struct
    {
        const char* text;
        // In the second row the former name comes first in the text, yet the current name is still
        // chosen, so order in the text does not decide.
        int32_t innerSpeed;
        // Stays 0 in every row: the rename belongs to JsonRenamed, so the holder's own speed is
        // not found under m_Speed.
        int32_t outerSpeed;
    } cases[] = {
        {"{\"inner\":{\"m_Speed\":3},\"m_Speed\":4}", 3, 0}, // only the type that renamed it
        {"{\"inner\":{\"m_Speed\":3,\"speed\":5}}", 5, 0},    // the current name wins
        {"{\"inner\":{\"m_speed\":3}}", 0, 0},                // names keep their case
    };
    for (const auto& c : cases)
    {
        JsonRenamedHolder holder;
        JsonInto(c.text, holder);
        EXPECT_EQ(c.innerSpeed, holder.inner.speed) << c.text;
        EXPECT_EQ(c.outerSpeed, holder.speed) << c.text;
    }

    // A reader's own table is asked before the global one.
    AllowNameConversions* own = CreateAllowNameConversions();
    own->Add("JsonRenamedHolder", "velocity", "speed");
    JsonRenamedHolder holder;
    JSONRead reader("{\"velocity\":6,\"inner\":{\"m_Speed\":1}}", kNoTransferInstructionFlags);
    reader.SetAllowNameConversions(own);
    // holder.Transfer is called directly, so the reader is not told the root's type by a named
    // transfer. The name set here is what the lookup of "velocity" for this type relies on.
    reader.SetCurrentTypeName("JsonRenamedHolder");
    holder.Transfer(reader);
    EXPECT_EQ(6, holder.speed);
    // The reader's own table has no entry for JsonRenamed, so this value is found through the
    // global one.
    EXPECT_EQ(1, holder.inner.speed);
    // The test owns this table, so it is destroyed only after the last read that uses it.
    DestroyAllowNameConversions(own);
    // The global table is the process's: other tests count its entries.
    GetGlobalAllowNameConversions()->table.erase(std::make_pair("JsonRenamed", "speed"));
}

TEST(JSONTransfer, MetaGroupsWriteAndReadMembersNoFieldStandsFor)
{
    JSONWrite writer(kNoTransferInstructionFlags);
    int32_t a = 1, b = 2;
    writer.BeginMetaGroup("group");
    // Applies to the group currently open, so the version lands inside "group" and not at the
    // root.
    writer.SetVersion(3);
    writer.Transfer(a, "a");
    writer.BeginMetaGroup("list");
    // Turns the open group "list" into an array of two; the nameless groups that follow become its
    // elements.
    writer.StartSequence(2);
    writer.BeginMetaGroup(nullptr);
    writer.Transfer(a, "a");
    writer.EndMetaGroup();
    writer.BeginMetaGroup(nullptr);
    // Writes b under the name "a", so the two elements have the same member with different values.
    writer.Transfer(b, "a");
    writer.EndMetaGroup();
    // The first call closes "list" and the next one "group", so b is written at the root again.
    writer.EndMetaGroup();
    writer.EndMetaGroup();
    writer.Transfer(b, "b");
    std::string text;
    writer.OutputToString(text, false);
    EXPECT_EQ("{\"group\":{\"serializedVersion\":\"3\",\"a\":1,\"list\":[{\"a\":1},{\"a\":2}]},\"b\":2}", text);

    JSONRead reader(text, kNoTransferInstructionFlags);
    ASSERT_EQ(0, reader.GetParseError());
    int32_t read = 0;
    reader.BeginMetaGroup("group");
    reader.Transfer(read, "a");
    EXPECT_EQ(1, read);
    reader.BeginMetaGroup("list");
    EXPECT_EQ(2, reader.StartSequence());
    std::vector<int32_t> elements;
    // Runs one step past the two elements. The third group finds nothing, so element keeps its -1,
    // while the begin and end calls still balance.
    for (int i = 0; i < 3; ++i)
    {
        // Inside an array the group's name is ignored: each group takes the next element.
        reader.BeginMetaGroup("ignored");
        int32_t element = -1;
        reader.Transfer(element, "a");
        // The version is the enclosing group's, found through the group stack.
        EXPECT_EQ(3, reader.GetDataVersion());
        elements.push_back(element);
        reader.EndMetaGroup();
    }
    reader.EndMetaGroup();
    reader.EndMetaGroup();
    EXPECT_EQ((std::vector<int32_t>{1, 2, -1}), elements);
    // Finds b only because both groups have been closed and the root is current again.
    reader.Transfer(read, "b");
    EXPECT_EQ(2, read);
    EXPECT_EQ(1, reader.GetDataVersion()); // the root has none

    // Unwrap makes a member the root.
    JSONWrite wrapped(kNoTransferInstructionFlags);
    JsonAB ab;
    // The text at this point would be {"value":{"a":1,"b":0.5}}; Unwrap drops the outer object.
    wrapped.Transfer(ab, "value");
    wrapped.Unwrap("value");
    // Replaces the contents of text, which still held the output of the first writer.
    wrapped.OutputToString(text, false);
    EXPECT_EQ("{\"a\":1,\"b\":0.5}", text);
    // A name that is not there leaves the root as it was, so the text does not change.
    wrapped.Unwrap("absent");
    wrapped.OutputToString(text, false);
    EXPECT_EQ("{\"a\":1,\"b\":0.5}", text);
}

TEST(JSONRead, ParseMessagesForScriptsKeepTheirWording)
{
    EXPECT_STREQ("No error.", JSONParseErrorMessage(0));
    // This wording differs from the one GetParseErrorMessage gives for text after the root, as
    // ParseErrorsAndExtensions checks. The two sets of messages must be kept apart.
    EXPECT_STREQ("The document root must not follow by other values.", JSONParseErrorMessage(2));
    EXPECT_STREQ("Incorrect hex digit after \\u escape in string.", JSONParseErrorMessage(8));
    // Code 17 is the last with a text of its own; 18 and negative codes fall back to the unknown
    // error.
    EXPECT_STREQ("Unspecific syntax error.", JSONParseErrorMessage(17));
    EXPECT_STREQ("Unknown error.", JSONParseErrorMessage(18));
    EXPECT_STREQ("Unknown error.", JSONParseErrorMessage(-1));
    JSONRead reader("{\"a\":\"\\uZZZZ\"}", kNoTransferInstructionFlags);
    // Ties the numbers to the reader: a real bad escape must produce the code whose text is
    // checked above.
    EXPECT_STREQ("Incorrect hex digit after \\u escape in string.", JSONParseErrorMessage(reader.GetParseError()));
}

TEST(JSONTransfer, MapsSetsAndPairsRoundTrip)
{
    JsonContainers filled;
    // Inserted out of order; the map sorts by key, so "a" is written before "b".
    filled.byName = {{"b", 2}, {"a", -1}};
    filled.inners[7].x = 0.5f;
    filled.inners[7].y = 3;
    filled.inners[-2].y = 1;
    // The key exceeds 32 bits, so it would change if keys were narrowed on the way.
    filled.lists[5000000000LL] = {1, 2};
    filled.lists[0] = {};
    // Both entries with key 1 must survive, and in insertion order, which a multimap keeps for
    // equal keys.
    filled.repeated = {{1, 10}, {1, 11}, {0, 9}};
    filled.numbers = {3, -4};
    filled.names = {"y\"q", ""};
    filled.pair = std::make_pair(4, core::string("four"));

    struct Case
    {
        const char* what;
        JsonContainers value;
        // Maps are written as arrays of first and second objects, so keys need not be strings.
        // Empty containers appear as [] and are not left out.
        const char* text;
    } cases[] = {
        {"empty containers", JsonContainers(),
         "{\"byName\":[],\"inners\":[],\"lists\":[],\"repeated\":[],\"numbers\":[],\"names\":[],"
         "\"pair\":{\"first\":0,\"second\":\"\"}}"},
        {"filled containers", filled,
         "{\"byName\":[{\"first\":\"a\",\"second\":-1},{\"first\":\"b\",\"second\":2}],"
         "\"inners\":[{\"first\":-2,\"second\":{\"x\":0.0,\"y\":1}},{\"first\":7,\"second\":{\"x\":0.5,\"y\":3}}],"
         "\"lists\":[{\"first\":0,\"second\":[]},{\"first\":5000000000,\"second\":[1,2]}],"
         "\"repeated\":[{\"first\":0,\"second\":9},{\"first\":1,\"second\":10},{\"first\":1,\"second\":11}],"
         "\"numbers\":[-4,3],\"names\":[\"\",\"y\\\"q\"],\"pair\":{\"first\":4,\"second\":\"four\"}}"},
    };
    // Not const, because JsonOf takes a reference it can transfer from.
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string text = JsonOf(c.value);
        EXPECT_EQ(c.text, text);
        // Read into containers that already hold something: reading replaces, never merges.
        JsonContainers back;
        back.byName["stale"] = 1;
        back.numbers.insert(99);
        back.repeated.insert(std::make_pair(8, 8));
        JsonInto(text, back);
        EXPECT_EQ(c.text, JsonOf(back));
        // Equal sizes show that the entry with key 8 is gone and that the repeated keys were not
        // merged.
        EXPECT_EQ(c.value.repeated.size(), back.repeated.size());
    }
}

TEST(JSONRead, MalformedMapsAndSetsNeverInventEntries)
{
    struct Case
    {
        const char* text;
        const char* state; // the containers' text after reading into a map {"keep": 1} and set {5}
        // Counts one message for each container given the wrong kind of node. Bad elements inside
        // a proper array are passed over or converted without one, so those rows expect 0.
        size_t unexpectedNodes;
    } cases[] = {
        // Absent members leave the containers; null empties them.
        {"{}", "\"byName\":[{\"first\":\"keep\",\"second\":1}],\"numbers\":[5]", 0},
        {"{\"byName\":null,\"numbers\":null}", "\"byName\":[],\"numbers\":[]", 0},
        // Wrong node kinds for the container: reported, contents kept.
        {"{\"byName\":{\"a\":1},\"numbers\":7}", "\"byName\":[{\"first\":\"keep\",\"second\":1}],\"numbers\":[5]", 2},
        {"{\"byName\":\"x\",\"numbers\":{}}", "\"byName\":[{\"first\":\"keep\",\"second\":1}],\"numbers\":[5]", 2},
        // Elements without a key add nothing; a missing value gives the default; wrong kinds convert.
        {"{\"byName\":[{\"second\":3},5,null,[],{\"first\":\"v\"},{\"first\":2,\"second\":\"7x\"}]}",
         "\"byName\":[{\"first\":\"2\",\"second\":7},{\"first\":\"v\",\"second\":0}],\"numbers\":[5]", 0},
        // The first of equal keys wins; equal set elements collapse.
        {"{\"byName\":[{\"first\":\"k\",\"second\":1},{\"first\":\"k\",\"second\":2}],\"numbers\":[2,\"2\",2.5,true]}",
         "\"byName\":[{\"first\":\"k\",\"second\":1}],\"numbers\":[0,2]", 0},
        // Elements given as [key, value] arrays: each element is walked from its own start.
        {"{\"byName\":[[\"a\",1],[\"b\",2]]}",
         "\"byName\":[{\"first\":\"a\",\"second\":1},{\"first\":\"b\",\"second\":2}],\"numbers\":[5]", 0},
        {"{\"byName\":[[\"a\"],[]]}", "\"byName\":[{\"first\":\"a\",\"second\":0}],\"numbers\":[5]", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        JsonMapAndSet value;
        // Known starting contents, so that kept, emptied and replaced containers give different
        // texts.
        value.byName["keep"] = 1;
        value.numbers.insert(5);
        LogCapture log;
        JsonInto(c.text, value);
        EXPECT_EQ(c.unexpectedNodes, log.Count("Unexpected node type."));
        // Set elements convert like 32-bit fields: [2,"2",2.5,true] gives 2, 2, 2 and 0, which
        // leaves {0, 2}.
        EXPECT_EQ(std::string("{") + c.state + "}", JsonOf(value));
    }

    // A reader whose text did not parse has no node: reading containers straight from it keeps them.
    JSONRead broken(std::string("{\"numbers\":["), kNoTransferInstructionFlags);
    ASSERT_NE(0, broken.GetParseError());
    JsonMapAndSet kept;
    kept.byName["keep"] = 1;
    kept.numbers.insert(5);
    std::vector<int32_t> list = {1};
    // The container calls are made directly, without the lookup by name that a named transfer
    // does, so each has to cope with the absent node itself.
    broken.TransferSTLStyleMap(kept.byName);
    broken.TransferSTLStyleSet(kept.numbers);
    broken.TransferSTLStyleArray(list);
    EXPECT_EQ("{\"byName\":[{\"first\":\"keep\",\"second\":1}],\"numbers\":[5]}", JsonOf(kept));
    EXPECT_EQ((std::vector<int32_t>{1}), list);
}

TEST(JSONRead, ArrayElementsThatAreArraysWalkFromTheirOwnStart)
{
    // Members looked up inside an array element take that element's items in order; the second
    // element must not continue where the first one stopped.
    std::vector<JsonInner> inners;
    JSONRead reader(std::string("{\"v\":[[0.5,1],[1.5,2]]}"), kNoTransferInstructionFlags);
    // The items fill x and y in the order Transfer asks for them, so [0.5,1] gives x 0.5 and y 1.
    // If the position stayed at 2 after the first element, the second would have no items left and
    // keep its zeros.
    reader.Transfer(inners, "v");
    ASSERT_EQ(2u, inners.size());
    EXPECT_EQ(0.5f, inners[0].x);
    EXPECT_EQ(1, inners[0].y);
    EXPECT_EQ(1.5f, inners[1].x);
    EXPECT_EQ(2, inners[1].y);
}
