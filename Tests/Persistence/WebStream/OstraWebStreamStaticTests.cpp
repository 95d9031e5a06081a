/*
 * Round-trips 32-bit values and NUL-terminated strings through a byte vector, then feeds the
 * readers input that is too short. The readers take the cursor by reference: a successful read
 * moves it past the item, while a failed one returns false and leaves the cursor and the
 * destination as they were.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Persistence/WebStream/OstraWebStream.h"

using namespace OstraWebStream_Static;

TEST(OstraWebStreamStatic, WrittenValuesReadBackInOrder)
{
    std::vector<uint8_t> bytes;
    WriteBigEndian(bytes, 0x01020304u);
    WriteString(bytes, "name");
    WriteString(bytes, "");
    WriteBigEndian(bytes, 0xFFFFFFFEu);
    // Strings carry no length, only a closing NUL, so the empty one takes one byte: 4 + 5 + 1 + 4
    // = 14 bytes.
    ASSERT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 'n', 'a', 'm', 'e', 0, 0, 0xFF, 0xFF, 0xFF, 0xFE}), bytes);

    const uint8_t* cursor = bytes.data();
    const uint8_t* end = bytes.data() + bytes.size();
    uint32_t value = 0;
    std::string text = "old";
    ASSERT_TRUE(ReadBigEndian(cursor, end, &value));
    EXPECT_EQ(0x01020304u, value);
    ASSERT_TRUE(ReadString(cursor, end, &text));
    EXPECT_EQ("name", text);
    ASSERT_TRUE(ReadString(cursor, end, nullptr)); // skipped without a destination
    ASSERT_TRUE(ReadBigEndian(cursor, end, &value));
    EXPECT_EQ(0xFFFFFFFEu, value);
    // Landing exactly on the end shows that the skipped string was consumed too.
    EXPECT_EQ(end, cursor);
}

TEST(OstraWebStreamStatic, ShortInputFailsAndLeavesTheCursor)
{
    const uint8_t bytes[] = {'a', 'b', 'c', 0, 9, 9, 9};
    const uint8_t* end = bytes + sizeof(bytes);

    // No NUL before the end (the NUL at index 3 lies beyond the given end).
    const uint8_t* cursor = bytes;
    std::string text = "kept";
    EXPECT_FALSE(ReadString(cursor, bytes + 3, &text));
    EXPECT_EQ(bytes, cursor);
    EXPECT_EQ("kept", text);
    // Only the three 9s remain from here, with no NUL among them.
    cursor = bytes + 4;
    EXPECT_FALSE(ReadString(cursor, end, &text));
    EXPECT_EQ(bytes + 4, cursor);
    EXPECT_FALSE(ReadString(cursor, cursor, &text)); // empty range

    // Three bytes left: not enough for a 32-bit value.
    uint32_t value = 123;
    EXPECT_FALSE(ReadBigEndian(cursor, end, &value));
    EXPECT_EQ(bytes + 4, cursor);
    EXPECT_EQ(123u, value);
    cursor = end;
    EXPECT_FALSE(ReadBigEndian(cursor, end, &value));
}
