/*
 * Fixes the rules by which an array grows, shrinks and owns its storage. Adding to a full array
 * takes the larger of the needed size and twice the old capacity, while reserve and a plain resize
 * take exactly what is asked. Erasing keeps the block, but clear gives it up. Wrapped external
 * memory is not owned, so growth copies it first. Some cases pass the array its own elements,
 * where growth could leave the source behind.
 */
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include "Runtime/Foundation/Memory/dynamic_array.h"

namespace
{
// Its alignment of 32 equals its size, which lets the test check that growth keeps the storage
// aligned.
struct alignas(32) Wide
{
    float v[8];
};

// The 42 shows whether push_back_construct really ran the constructor.
struct Counted
{
    Counted() : value(42) {}
    int value;
};
} // namespace

TEST(DynamicArray, PushBackDoublesCapacityFromOne)
{
    dynamic_array<int> a(kMemDynamicArray);
    const size_t expected[] = {1, 2, 4, 4, 8};
    for (int i = 0; i < 5; ++i)
    {
        a.push_back(i * 10);
        EXPECT_EQ(expected[i], a.capacity()) << "after push " << i + 1;
    }
    ASSERT_EQ(5u, a.size());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(i * 10, a[i]);
    EXPECT_EQ(kMemDynamicArray, a.get_memory_label());
}

TEST(DynamicArray, ResizeGrowthRulesAndShrinking)
{
    struct Case
    {
        size_t newSize;
        bool doubleOnResize;
        size_t expectedCapacity;
    };
    // Starting from capacity 8: 10 without doubling gives 10, with doubling max(10, 16) = 16, and
    // 20 exceeds 16 so it is taken as is. Sizes 3 and 8 fit and leave the capacity alone.
    const Case cases[] = {{10, false, 10}, {10, true, 16}, {20, true, 20}, {3, true, 8}, {8, false, 8}};
    for (const Case& c : cases)
    {
        dynamic_array<int> a(kMemDynamicArray);
        a.reserve(8);
        ASSERT_EQ(8u, a.capacity());
        a.resize_uninitialized(c.newSize, c.doubleOnResize);
        EXPECT_EQ(c.newSize, a.size());
        EXPECT_EQ(c.expectedCapacity, a.capacity()) << "resize to " << c.newSize << " double " << c.doubleOnResize;
    }

    dynamic_array<int> b(kMemDynamicArray);
    b.resize_initialized(3, 7);
    b[0] = 1;
    // The fill value goes to the new elements: 1 7 7 stay and two 9s follow.
    b.resize_initialized(5, 9);
    const int expected[] = {1, 7, 7, 9, 9};
    ASSERT_EQ(5u, b.size());
    EXPECT_EQ(0, memcmp(expected, b.data(), sizeof(expected)));
    b.resize_uninitialized(2);
    EXPECT_EQ(2u, b.size());
    EXPECT_EQ(5u, b.capacity());
}

TEST(DynamicArray, ReserveIsExactAndNeverShrinks)
{
    dynamic_array<int> a(kMemDynamicArray);
    a.reserve(8);
    EXPECT_EQ(8u, a.capacity());
    int* data = a.data();
    a.reserve(2);
    EXPECT_EQ(8u, a.capacity());
    EXPECT_EQ(data, a.data());
    a.reserve(9);
    EXPECT_EQ(9u, a.capacity());
}

TEST(DynamicArray, ExternalStorageIsNeverFreedOrWritten)
{
    int external[4] = {1, 2, 3, 4};
    {
        dynamic_array<int> a(kMemDynamicArray);
        a.assign_external(external, external + 4);
        EXPECT_FALSE(a.owns_data());
        EXPECT_EQ(external, a.data());
        EXPECT_EQ(4u, a.size());
        EXPECT_EQ(4u, a.capacity());
        a.clear();
        EXPECT_EQ(0u, a.size());
        EXPECT_EQ(0u, a.capacity());
        EXPECT_EQ(nullptr, a.data());
        // Wrapped again so that the destructor meets external storage; after clear there would be
        // nothing to leave alone.
        a.assign_external(external, external + 4);
    } // destruction must leave the external memory alone
    const int original[4] = {1, 2, 3, 4};
    EXPECT_EQ(0, memcmp(original, external, sizeof(external)));

    dynamic_array<int> b(kMemDynamicArray);
    b.assign_external(external, external + 4);
    // Size and capacity are both 4, so the push needs a new block, into which the wrapped elements
    // are copied first.
    b.push_back(5);
    EXPECT_TRUE(b.owns_data());
    EXPECT_NE(external, b.data());
    const int grown[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(5u, b.size());
    EXPECT_EQ(0, memcmp(grown, b.data(), sizeof(grown)));
    b[0] = 99;
    EXPECT_EQ(0, memcmp(original, external, sizeof(external)));

    dynamic_array<int> c(kMemDynamicArray);
    c.assign_external(external, external + 2);
    c.reserve(3);
    EXPECT_TRUE(c.owns_data());
    EXPECT_EQ(3u, c.capacity());
    EXPECT_EQ(1, c[0]);
    EXPECT_EQ(2, c[1]);
}

TEST(DynamicArray, InsertGrowsAndMovesTail)
{
    dynamic_array<int> a(kMemDynamicArray);
    for (int i = 0; i < 4; ++i)
        a.push_back(i); // 0 1 2 3, capacity 4
    const int range[] = {10, 11, 12};
    // Growth from 4 to 8 moves the storage, so older iterators are stale; the returned one points
    // at the first inserted element.
    int* at = a.insert(a.begin() + 1, range, range + 3);
    EXPECT_EQ(a.begin() + 1, at);
    const int expected[] = {0, 10, 11, 12, 1, 2, 3};
    ASSERT_EQ(7u, a.size());
    EXPECT_EQ(0, memcmp(expected, a.data(), sizeof(expected)));
    EXPECT_EQ(8u, a.capacity()); // max(7, 2 x 4)

    a.insert(a.end(), range, range + 1);
    EXPECT_EQ(10, a.back());
    EXPECT_EQ(8u, a.capacity());
    // All 8 slots are in use, so the ninth element doubles the capacity to 16.
    a.insert(a.begin(), range + 2, range + 3);
    EXPECT_EQ(12, a.front());
    EXPECT_EQ(16u, a.capacity());
}

TEST(DynamicArray, SelfReferencingInsertPushAndAssignKeepValues)
{
    dynamic_array<int> a(kMemDynamicArray);
    for (int i = 1; i <= 4; ++i)
        a.push_back(i); // full: the next growth moves the storage
    // The argument refers to an element in the block that this growth replaces, so its value must
    // be read before that block goes.
    a.push_back(a[0]);
    EXPECT_EQ(1, a[4]);

    dynamic_array<int> b(kMemDynamicArray);
    for (int i = 1; i <= 4; ++i)
        b.push_back(i);
    b.insert(b.begin() + 1, b.begin() + 2, b.end()); // insert own elements 3 4 before 2
    const int expected[] = {1, 3, 4, 2, 3, 4};
    ASSERT_EQ(6u, b.size());
    EXPECT_EQ(0, memcmp(expected, b.data(), sizeof(expected)));

    dynamic_array<int> c(kMemDynamicArray);
    for (int i = 1; i <= 4; ++i)
        c.push_back(i);
    // Source and target overlap by two elements as 2 3 4 move down by one.
    c.assign(c.begin() + 1, c.end());
    const int tail[] = {2, 3, 4};
    ASSERT_EQ(3u, c.size());
    EXPECT_EQ(0, memcmp(tail, c.data(), sizeof(tail)));
}

TEST(DynamicArray, EraseKeepsCapacityClearFrees)
{
    dynamic_array<int> a(kMemDynamicArray);
    for (int i = 0; i < 6; ++i)
        a.push_back(i);
    // The end of the range is exclusive: elements 1 and 2 go, and the result points at the 3 that
    // took their place.
    int* it = a.erase(a.begin() + 1, a.begin() + 3);
    EXPECT_EQ(a.begin() + 1, it);
    const int expected[] = {0, 3, 4, 5};
    ASSERT_EQ(4u, a.size());
    EXPECT_EQ(0, memcmp(expected, a.data(), sizeof(expected)));
    EXPECT_EQ(8u, a.capacity());
    a.clear();
    EXPECT_EQ(0u, a.size());
    EXPECT_EQ(0u, a.capacity());
    EXPECT_EQ(nullptr, a.data());
}

TEST(DynamicArray, CopyTakesLabelAssignmentKeepsOwn)
{
    dynamic_array<int> source(kMemPhysics);
    source.push_back(1);
    source.push_back(2);
    dynamic_array<int> copy(source);
    EXPECT_EQ(kMemPhysics, copy.get_memory_label());
    EXPECT_NE(source.data(), copy.data());
    ASSERT_EQ(2u, copy.size());
    EXPECT_EQ(2, copy[1]);

    dynamic_array<int> assigned(kMemAudio);
    assigned = source;
    EXPECT_EQ(kMemAudio, assigned.get_memory_label());
    EXPECT_NE(source.data(), assigned.data());
    EXPECT_EQ(1, assigned[0]);
    EXPECT_EQ(2u, assigned.capacity()); // reserved exactly for the copied elements
}

TEST(DynamicArray, ConstructorsAndAlignment)
{
    dynamic_array<short> filled(5, (short)-3, kMemDynamicArray);
    EXPECT_EQ(5u, filled.size());
    EXPECT_EQ(5u, filled.capacity());
    for (short v : filled)
        EXPECT_EQ(-3, v);

    dynamic_array<Wide, 32> wide(kMemDynamicArray);
    // Nine pushes pass through capacities 1, 2, 4, 8 and 16, so the alignment is checked after
    // each growth.
    for (int i = 0; i < 9; ++i)
    {
        wide.push_back(Wide());
        EXPECT_EQ(0u, (uintptr_t)wide.data() % 32) << "after push " << i;
    }

    dynamic_array<Counted> counted(kMemDynamicArray);
    counted.push_back_construct();
    counted.push_back_construct();
    EXPECT_EQ(42, counted[1].value);
}

TEST(DynamicArray, WriteAndReadIntHelpers)
{
    dynamic_array<int, 4u> a(kMemDynamicArray);
    const int values[] = {5, -6, 7};
    WriteIntArray(a, values, 3);
    EXPECT_EQ(3u, a.size());
    // Three ints end at 4 rather than 3, as pushing them one at a time would: 1, 2, 4.
    EXPECT_EQ(4u, a.capacity());

    // "abcd" needs two words: four characters and a word holding the terminator.
    WriteString(a, "abcd");
    ASSERT_EQ(5u, a.size());
    EXPECT_EQ(8u, a.capacity()); // max(5, 2 x 4)
    EXPECT_EQ(0, memcmp("abcd\0\0\0\0", a.data() + 3, 8));
    // Two characters and the terminator take 3 bytes, so one word is enough and its last byte is
    // zero.
    WriteString(a, "xy");
    ASSERT_EQ(6u, a.size());
    EXPECT_EQ(0, memcmp("xy\0\0", a.data() + 5, 4));

    const int* cursor = a.data();
    int read[3] = {};
    // The cursor is advanced past the three ints, so it then stands at the first word of "abcd".
    ReadIntArray(cursor, read, 3);
    EXPECT_EQ(0, memcmp(values, read, sizeof(read)));
    EXPECT_EQ(a.data() + 3, cursor);
    EXPECT_EQ(123456789LL, TimeToNanoseconds(123456789LL));
}
