/*
 * Checks that the string type owns its storage and interoperates with strings using other
 * allocators, and that stl_allocator serves standard containers under a label. String cases copy
 * or convert a value, then compare contents or data pointers. The last allocator case runs in a
 * child process, since success there means the process dies.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/OstraStr.h"
#include "Runtime/Foundation/Memory/stl_allocator.h"

typedef std::basic_string<char, std::char_traits<char>, stl_allocator<char, kMemTempAlloc, 16> > TempString;

TEST(OstraStr, CopiesNeverShareStorage)
{
    // With text short enough for an in-object buffer, differing data pointers would prove nothing
    // about sharing.
    OstraStr a("a name long enough to live on the heap");
    OstraStr b(a);
    EXPECT_EQ(a, b);
    EXPECT_NE(a.data(), b.data());
    b[0] = 'A';
    EXPECT_EQ('a', a[0]);

    OstraStr c;
    c = a;
    EXPECT_NE(a.data(), c.data());
    EXPECT_EQ(kMemString, OstraStr::allocator_type::get_memory_label());
}

TEST(OstraStr, ConvertsAndComparesWithOtherAllocators)
{
    std::string standard("Assets/Level 1");
    TempString temp("Assets/Level 1");
    OstraStr fromStd(standard);
    OstraStr fromTemp(temp);
    EXPECT_TRUE(fromStd == standard);
    EXPECT_TRUE(standard == fromStd);
    EXPECT_TRUE(fromTemp == temp);
    EXPECT_TRUE(fromStd == fromTemp);
    EXPECT_FALSE(fromStd == std::string("Assets/Level 2"));
    EXPECT_FALSE(fromStd == std::string("Assets/Level"));

    std::string back = fromStd;
    EXPECT_EQ(standard, back);

    OstraStr assigned;
    assigned = std::string("tag");
    EXPECT_TRUE(assigned == "tag");

    // Embedded zero bytes count as characters.
    std::string withZero("a\0b", 3);
    EXPECT_TRUE(OstraStr(withZero) == withZero);
    // The lengths 1 and 3 must decide here; a comparison stopping at the zero byte would see "a"
    // twice.
    EXPECT_FALSE(OstraStr("a") == withZero);
}

TEST(StlAllocator, StandardContainersAllocateUnderTheLabel)
{
    typedef stl_allocator<int, kMemPhysics, 16> PhysicsAlloc;
    std::vector<int, PhysicsAlloc> v;
    for (int i = 0; i < 1000; ++i)
        v.push_back(i);
    EXPECT_EQ(999, v.back());
    EXPECT_EQ(0u, (uintptr_t)v.data() % 16);
    EXPECT_EQ(kMemPhysics, PhysicsAlloc::get_memory_label());
    // Equality follows the label, not the element type. The extra parentheses keep the template
    // commas from splitting the macro arguments.
    EXPECT_TRUE(PhysicsAlloc() == (stl_allocator<char, kMemPhysics, 16>()));
    EXPECT_FALSE(PhysicsAlloc() == (stl_allocator<int, kMemAudio, 16>()));
}

TEST(StlAllocator, AFailedAllocationStopsInsteadOfHandingOutNull)
{
    // Standard containers cannot take a null block; a wrapped or impossible size stops the process
    // with a report.
#if OSTRA_TESTS_EMULATED
    // Under the emulator the child can only be forked: it cannot start the suite's program again.
    GTEST_FLAG_SET(death_test_style, "fast");
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
#endif
    typedef stl_allocator<uint64_t, kMemPhysics, 16> Alloc;
    // With a 64-bit size_t, 2^61 elements of 8 bytes wrap to 0 bytes, while 2^61 - 1 elements give
    // 2^64 - 8: no wrap, but impossible to satisfy.
    const size_t counts[] = {((size_t)-1) / 8 + 1, ((size_t)-1) / 8};
    for (size_t count : counts)
        EXPECT_DEATH(Alloc().allocate(count), "") << count;
}
