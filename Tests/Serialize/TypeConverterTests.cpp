#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>

#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/TypeConverters.h"
#include "Serialize/SafeBinaryReadTestSupport.h"

using namespace SafeReadTest;

namespace
{
const char* const kTypes[] = {"UInt64", "SInt64", "int", "unsigned int", "UInt16", "SInt16",
                              "UInt8", "SInt8", "bool", "float", "double", "char"};

size_t WidthOf(const char* type)
{
    const struct
    {
        const char* name;
        size_t width;
    } widths[] = {{"UInt64", 8}, {"SInt64", 8}, {"double", 8}, {"int", 4},   {"unsigned int", 4}, {"float", 4},
                  {"UInt16", 2}, {"SInt16", 2}, {"UInt8", 1},  {"SInt8", 1}, {"bool", 1},         {"char", 1}};
    for (const auto& w : widths)
        if (strcmp(w.name, type) == 0)
            return w.width;
    return 0;
}

// A stored tree "Base" with one field "v" of the stored type, its bytes in the chosen order, and
// the converter the reader picks for the requested type applied to an 8-byte destination filled
// with 0xAA. Returns the low bytes of the destination the requested width covers.
uint64_t ConvertStored(const char* from, const char* to, uint64_t storedBits, bool swap, bool* hadConverter)
{
    TypeTree tree;
    tree.AssignTypeString(tree.Root(), "One");
    tree.AssignNameString(tree.Root(), "Base");
    TypeTreeIterator field = tree.AddChild(tree.Root());
    tree.AssignTypeString(field, from);
    tree.AssignNameString(field, "v");
    const size_t width = WidthOf(from);
    tree.GetNode(field).m_ByteSize = (int32_t)width;
    tree.GetNode(tree.Root()).m_ByteSize = (int32_t)width;

    dynamic_array<uint8_t> bytes;
    bytes.resize_initialized(width);
    for (size_t i = 0; i < width; ++i)
        bytes[swap ? width - 1 - i : i] = (uint8_t)(storedBits >> (8 * i));

    MemoryCacheReader source(bytes);
    SafeBinaryRead read;
    read.Init(tree.Root(), 0, bytes.size(), SwapFlags(swap));
    read.InitRead(source);
    ConversionFunction* converter = nullptr;
    EXPECT_EQ(1, read.BeginTransfer("Base", "One", &converter));
    EXPECT_EQ(SafeBinaryRead::kNeedConversion, read.BeginTransfer("v", to, &converter));
    uint8_t destination[8];
    memset(destination, 0xAA, sizeof(destination));
    *hadConverter = converter != nullptr;
    if (converter)
    {
        EXPECT_TRUE(converter(destination, read));
    }
    read.EndTransfer();
    read.EndTransfer();
    read.GetCachedReader().End();
    uint64_t result = 0;
    for (size_t i = 0; i < WidthOf(to); ++i)
        result |= (uint64_t)destination[i] << (8 * i);
    return result;
}

uint64_t FloatBits(float f)
{
    uint32_t bits;
    memcpy(&bits, &f, 4);
    return bits;
}
uint64_t DoubleBits(double d)
{
    uint64_t bits;
    memcpy(&bits, &d, 8);
    return bits;
}

class TypeConverterTest : public ::testing::Test
{
protected:
    void SetUp() override { InitializeStdConverters(); }
    void TearDown() override { CleanupStdConverters(); }
};

TEST_F(TypeConverterTest, RegistersExactlyTheStandardPairs)
{
    const char* const integers[] = {"UInt64", "SInt64", "int", "unsigned int", "UInt16",
                                    "SInt16", "UInt8",  "SInt8", "bool"};
    size_t found = 0;
    for (const char* from : kTypes)
        for (const char* to : kTypes)
        {
            const bool present = SafeBinaryRead::FindConverter(from, to) != nullptr;
            found += present;
            bool expected = false;
            for (const char* i : integers)
                for (const char* j : integers)
                    expected |= strcmp(from, i) == 0 && strcmp(from, "SInt64") != 0 && strcmp(to, j) == 0;
            expected |= (strcmp(from, "float") == 0 && strcmp(to, "double") == 0) ||
                        (strcmp(from, "double") == 0 && strcmp(to, "float") == 0) ||
                        (strcmp(from, "int") == 0 && strcmp(to, "float") == 0);
            EXPECT_EQ(expected, present) << from << " -> " << to;
        }
    EXPECT_EQ(75u, found);

    // Keys compare as strings, not pointers.
    std::string stored("UInt8"), requested("SInt8");
    EXPECT_NE(nullptr, SafeBinaryRead::FindConverter(stored.c_str(), requested.c_str()));

    CleanupStdConverters();
    EXPECT_EQ(nullptr, SafeBinaryRead::FindConverter("int", "float"));
}

TEST_F(TypeConverterTest, ConvertsByNativeRulesInBothByteOrders)
{
    struct Case
    {
        const char* from;
        const char* to;
        uint64_t stored;
        uint64_t expected;
    };
    const Case cases[] = {
        {"UInt8", "SInt8", 200, 0xC8},                                // -56
        {"int", "unsigned int", 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"int", "UInt64", 0xFFFFFFFFu, 0xFFFFFFFFFFFFFFFFull},        // sign-extended
        {"SInt16", "UInt64", 0xFFFF, 0xFFFFFFFFFFFFFFFFull},
        {"UInt16", "int", 65535, 65535},                               // zero-extended
        {"unsigned int", "SInt64", 0xFFFFFFFFu, 0xFFFFFFFFull},
        {"UInt64", "bool", 0x100000000ull, 1},                         // all 64 bits count
        {"UInt64", "int", 0x100000000ull, 0},                          // low bits kept
        {"int", "UInt8", 0x1234, 0x34},
        {"bool", "int", 2, 2},                                         // the stored byte as it is
        {"SInt8", "bool", 0, 0},
        {"int", "float", 16777217, FloatBits(16777216.0f)},            // nearest float
        {"double", "float", DoubleBits(0.1), FloatBits(0.1f)},
        {"double", "float", DoubleBits(1e300), FloatBits(HUGE_VALF)},
        {"float", "double", FloatBits(1.5f), DoubleBits(1.5)},
    };
    for (bool swap : {false, true})
        for (const Case& c : cases)
        {
            bool hadConverter = false;
            EXPECT_EQ(c.expected, ConvertStored(c.from, c.to, c.stored, swap, &hadConverter))
                << c.from << " -> " << c.to << (swap ? " swapped" : "");
            EXPECT_TRUE(hadConverter);
        }
    bool hadConverter = true;
    ConvertStored("SInt64", "int", 5, false, &hadConverter);
    EXPECT_FALSE(hadConverter);
}

template<class T>
struct One
{
    T v;
    static const char* GetTypeString() { return "One"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(v, "v");
    }
};

TEST_F(TypeConverterTest, WithoutConvertersAMismatchKeepsTheField)
{
    One<int32_t> stored = {-7};
    TypeTree tree;
    StoredTree(stored, tree);
    dynamic_array<uint8_t> bytes = Write(stored, false);
    One<float> read = {0.5f};
    ReadSafe(tree, bytes, false, read);
    EXPECT_FLOAT_EQ(-7.0f, read.v);
    CleanupStdConverters();
    read.v = 0.5f;
    ReadSafe(tree, bytes, false, read);
    EXPECT_FLOAT_EQ(0.5f, read.v);
}
} // namespace
