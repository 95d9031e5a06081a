/*
 * Checks the CRC-32 code of the animation core against fixed check values and zlib, and checks
 * that the string hash agrees with it. The Crc32 fixture initialises the core before each of its
 * tests, so the lookup table is read only after that. The Reflector test calls a pure bit function
 * and goes without the fixture.
 */
#include <gtest/gtest.h>

#include <string.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/Core/Crc32.h"

namespace
{
uint32_t Crc(const void* data, size_t size)
{
    trelim::crc32 crc;
    crc.process_bytes(data, size);
    return crc.checksum();
}

class Crc32 : public ::testing::Test
{
protected:
    void SetUp() override { InitializeAnimationCore(); }
};

TEST_F(Crc32, CheckValueEmptyInputAndTableEntries)
{
    EXPECT_EQ(Crc("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc("", 0), 0u);
    EXPECT_EQ(trelim::crc32_table_t::table[1], 0x77073096u);
    // Entry 128 is the polynomial 0x04C11DB7 with its 32 bits reversed, the same pair the
    // Reflector test uses.
    EXPECT_EQ(trelim::crc32_table_t::table[128], 0xEDB88320u);
    EXPECT_TRUE(trelim::crc32_table_t::initialized);
}

TEST_F(Crc32, EqualsZlibOverRandomInputs)
{
    std::mt19937 random(7);
    for (size_t size : {1u, 3u, 16u, 255u, 4097u})
    {
        std::vector<uint8_t> bytes(size);
        for (uint8_t& b : bytes)
            b = (uint8_t)random();
        EXPECT_EQ(Crc(bytes.data(), size), (uint32_t)::crc32(0, bytes.data(), (uInt)size)) << size;
    }
}

TEST_F(Crc32, PathInTwoBlocksEqualsOneBlock)
{
    const char path[] = "Root/Hips/Spine";
    trelim::crc32 whole, parts;
    whole.process_block(path, path + strlen(path));
    parts.process_block(path, path + 5);
    parts.process_block(path + 5, path + strlen(path));
    // The running value is compared as well, since it is the state from which a further block
    // would continue.
    EXPECT_EQ(parts.running_value(), whole.running_value());
    EXPECT_EQ(parts.checksum(), whole.checksum());
}

TEST_F(Crc32, HashKeyStringAgreesWithTheRunningHash)
{
    for (const char* text : {"", "123456789", "Speed", "Base Layer.Run"})
        EXPECT_EQ(trelim::HashKeyString(text), Crc(text, strlen(text))) << text;
    // A fixed value too, so that both hashes drifting together would still fail.
    EXPECT_EQ(trelim::HashKeyString("123456789"), 0xCBF43926u);
}

TEST(Reflector, ReversesTheLowBits)
{
    EXPECT_EQ(trelim::reflector::reflect(0x00000001u, 32), 0x80000000u);
    EXPECT_EQ(trelim::reflector::reflect(0x04C11DB7u, 32), 0xEDB88320u);
    EXPECT_EQ(trelim::reflector::reflect(0x01u, 8), 0x80u);
}
} // namespace
