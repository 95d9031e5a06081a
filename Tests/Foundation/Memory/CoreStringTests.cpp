/*
 * Pins down how a string moves between three kinds of storage: characters inside the object, an
 * owned heap block, and wrapped external characters. Up to three characters fit inline; longer
 * text needs a block, which later shorter assignments keep. Wrapped characters are read in place
 * until a change copies them. Comparing c_str() before and after a call shows whether the storage
 * was reused. Some cases pass a string part of itself, where the source may move during the call.
 */
#include <gtest/gtest.h>

#include <string.h>
#include <string>

#include "Runtime/Foundation/Memory/core_string.h"

TEST(CoreString, ThreeCharactersStayInlineFourthMovesToDoubledBlock)
{
    core::string s("abc");
    EXPECT_TRUE(s.is_inline());
    EXPECT_EQ(3u, s.capacity());
    s += core::string("d");
    EXPECT_FALSE(s.is_inline());
    EXPECT_TRUE(s.owns_data());
    EXPECT_EQ(6u, s.capacity()); // 2 x 3
    EXPECT_STREQ("abcd", s.c_str());
    EXPECT_EQ(4u, s.size());
}

TEST(CoreString, AssignPicksStorageByLength)
{
    struct Case
    {
        const char* text;
        bool inlineExpected;
        size_t capacity;
    };
    // Past three characters a fresh string gets exactly the length it needs: 4 for "abcd" and 11
    // for "hello world", not a doubled figure.
    const Case cases[] = {{"", true, 3}, {"a", true, 3}, {"abc", true, 3}, {"abcd", false, 4}, {"hello world", false, 11}};
    for (const Case& c : cases)
    {
        core::string s(kMemString);
        s.assign(c.text);
        EXPECT_EQ(c.inlineExpected, s.is_inline()) << c.text;
        EXPECT_EQ(c.capacity, s.capacity()) << c.text;
        EXPECT_STREQ(c.text, s.c_str());
        EXPECT_EQ(strlen(c.text), s.size());
    }

    // An owned block that is big enough is reused; a shorter text does not go back inline.
    core::string s("hello world");
    const char* block = s.c_str();
    s.assign("hi");
    EXPECT_EQ(block, s.c_str());
    EXPECT_EQ(11u, s.capacity());
    EXPECT_STREQ("hi", s.c_str());
    s.assign("a much longer text than before");
    // 30 is the new length itself; twice the old capacity, 22, would be too small.
    EXPECT_EQ(30u, s.capacity());
    EXPECT_STREQ("a much longer text than before", s.c_str());
}

TEST(CoreString, AssignFromOwnContentMovesInPlace)
{
    core::string s("0123456789");
    const char* block = s.c_str();
    // Source and target share one block: characters 4 to 6 slide to the front and the terminator
    // lands at index 3.
    s.assign(s.c_str() + 4, 3);
    EXPECT_EQ(block, s.c_str());
    EXPECT_STREQ("456", s.c_str());
    EXPECT_EQ(3u, s.size());
}

TEST(CoreString, ExternalCharactersAreCopiedBeforeAnyChange)
{
    char external[] = "external text";
    core::string s(kMemString);
    s.assign_external(external, 8);
    EXPECT_TRUE(s.is_external());
    EXPECT_FALSE(s.owns_data());
    EXPECT_EQ(external, s.c_str());
    // The size comes from the argument, not from a terminator: the ninth character is a space, so
    // c_str() does not end after "external" yet.
    EXPECT_EQ(8u, s.size());

    s += "!";
    EXPECT_FALSE(s.is_external());
    EXPECT_EQ(std::string("external!"), std::string(s.c_str()));
    EXPECT_STREQ("external text", external);

    // Assigning a part of the wrapped characters must not write into them.
    core::string t(kMemString);
    t.assign_external(external, 13);
    t.assign(external + 9, 4);
    EXPECT_STREQ("text", t.c_str());
    EXPECT_STREQ("external text", external);

    core::string u(kMemString);
    u.assign_external(external, 2);
    u.reallocate(2);
    EXPECT_TRUE(u.is_inline());
    EXPECT_STREQ("ex", u.c_str());
}

TEST(CoreString, ReplaceInsertEraseAndAppend)
{
    struct Case
    {
        const char* start;
        size_t pos;
        size_t count;
        const char* source;
        const char* expected;
    };
    // A count past the end is cut to what is left, so 100 at position 5 removes six characters. A
    // position equal to the size appends, and the "XYZW" case grows from 3 to 6 characters, beyond
    // the inline limit.
    const Case cases[] = {
        {"hello world", 6, 5, "there", "hello there"},
        {"hello world", 0, 5, "bye", "bye world"},
        {"hello world", 5, 0, ",", "hello, world"},
        {"hello world", 5, 100, "", "hello"},
        {"abc", 1, 1, "XYZW", "aXYZWc"},
        {"ab", 2, 0, "cd", "abcd"},
    };
    for (const Case& c : cases)
    {
        core::string s(c.start);
        s.replace(c.pos, c.count, c.source, strlen(c.source));
        EXPECT_STREQ(c.expected, s.c_str()) << c.start << " @" << c.pos;
        EXPECT_EQ(strlen(c.expected), s.size());
        EXPECT_LE(s.size(), s.capacity());
    }

    core::string s("abcdef");
    s.erase(1, 2);
    EXPECT_STREQ("adef", s.c_str());
    s.insert(0, "__", 2);
    EXPECT_STREQ("__adef", s.c_str());
    s.append(3, '.');
    EXPECT_STREQ("__adef...", s.c_str());
}

TEST(CoreString, AppendingItselfKeepsContent)
{
    core::string small("ab");
    small += small; // grows from inline while reading itself
    EXPECT_STREQ("abab", small.c_str());

    core::string big("0123456789");
    big += big; // reallocates the block it reads from
    EXPECT_STREQ("01234567890123456789", big.c_str());
    // The text grows from 20 to 28 characters: the source at index 10 lies in the tail that must
    // shift by 8, so its ten digits have to survive that move.
    big.replace(0, 2, big.c_str() + 10, 10);
    EXPECT_STREQ("0123456789234567890123456789", big.c_str());
}

TEST(CoreString, ReallocateBetweenStates)
{
    core::string s("ab");
    s.reserve(10);
    EXPECT_FALSE(s.is_inline());
    EXPECT_EQ(10u, s.capacity());
    EXPECT_STREQ("ab", s.c_str());
    s.shrink_to_fit(); // two characters fit inline again
    EXPECT_TRUE(s.is_inline());
    EXPECT_STREQ("ab", s.c_str());
}

TEST(CoreString, CopiesMovesAndComparisons)
{
    core::string a("some text", kMemPhysics);
    core::string copy(a);
    EXPECT_EQ(kMemPhysics, copy.get_memory_label());
    EXPECT_NE(a.c_str(), copy.c_str());
    EXPECT_TRUE(copy == a);

    core::string other(kMemAudio);
    // Assignment copies the characters but keeps the target's label, while the copy constructor
    // above took the source's.
    other = a;
    EXPECT_EQ(kMemAudio, other.get_memory_label());
    EXPECT_TRUE(other == "some text");

    core::string shortOne("xy");
    // Inline characters live inside the source object, so their address cannot be handed over; the
    // new string needs its own copy.
    core::string moved(std::move(shortOne));
    EXPECT_STREQ("xy", moved.c_str());
    EXPECT_TRUE(moved.is_inline());
    core::string movedLong(std::move(a));
    EXPECT_STREQ("some text", movedLong.c_str());
    EXPECT_TRUE(a.empty());

    EXPECT_TRUE(core::string("abc") < core::string("abd"));
    EXPECT_TRUE(core::string("ab") < core::string("abc"));
    EXPECT_EQ(2u, core::string("hello").find("ll"));
    EXPECT_EQ(core::string::npos, core::string("hello").find('z'));
    EXPECT_STREQ("ell", core::string("hello").substr(1, 3).c_str());
}
