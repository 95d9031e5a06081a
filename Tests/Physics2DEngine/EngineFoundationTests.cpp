// The 2D engine's tunables, math conventions and its two allocators.
#include "Runtime/Physics2D/Engine/Common/b2BlockAllocator.h"
#include "Runtime/Physics2D/Engine/Common/b2GrowableStack.h"
#include "Runtime/Physics2D/Engine/Common/b2Math.h"
#include "Runtime/Physics2D/Engine/Common/b2StackAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace EngineFoundationTestsSupport
{
// Tests the address p alone against a half-open range: the first byte counts as inside, the one
// past the end does not.
bool Inside(const void* p, const void* begin, size_t size)
{
    const char* c = static_cast<const char*>(p);
    const char* b = static_cast<const char*>(begin);
    return c >= b && c < b + size;
}
} // namespace EngineFoundationTestsSupport
using namespace EngineFoundationTestsSupport;

TEST(EngineTunables, TheCapsAndTheirSquaresStartAtTheirLoadValuesAndMoveTogether)
{
    EXPECT_FLOAT_EQ(100.0f, b2_maxTranslation);
    EXPECT_FLOAT_EQ(100.0f * 100.0f, b2_maxTranslationSquared);
    EXPECT_FLOAT_EQ(157.07964f, b2_maxRotation);
    EXPECT_FLOAT_EQ(157.07964f * 157.07964f, b2_maxRotationSquared);
    EXPECT_EQ(2, b2_version.major);
    EXPECT_EQ(3, b2_version.minor);
    EXPECT_EQ(0, b2_version.revision);

    // The caps are globals shared by all tests in the process, so the values found here are put
    // back at the end.
    const float savedRotation = b2_maxRotation;
    const float savedTranslation = b2_maxTranslation;
    // 90 degrees in radians. The setter must update the square too, as code comparing squared
    // lengths would otherwise keep the old cap.
    b2SetMaxRotation(90.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(1.5707963f, b2_maxRotation);
    EXPECT_FLOAT_EQ(1.5707963f * 1.5707963f, b2_maxRotationSquared);
    b2SetMaxTranslation(3.0f);
    EXPECT_FLOAT_EQ(9.0f, b2_maxTranslationSquared);
    b2SetMaxRotation(savedRotation);
    b2SetMaxTranslation(savedTranslation);
}

TEST(EngineMath, RotationsCrossProductsAndSweepsFollowTheirConventions)
{
    b2Vec2 zero(0.0f, 0.0f);
    // A zero vector has no direction: Normalize returns 0 and leaves it unchanged instead of
    // dividing by its length.
    EXPECT_EQ(0.0f, zero.Normalize());
    EXPECT_EQ(0.0f, zero.x);
    EXPECT_EQ(0.0f, zero.y);
    b2Vec2 v(3.0f, 4.0f);
    // The return value is the length before scaling, and the vector itself becomes (0.6, 0.8).
    EXPECT_FLOAT_EQ(5.0f, v.Normalize());
    EXPECT_FLOAT_EQ(0.6f, v.x);

    // A positive angle turns counter-clockwise, taking the x axis to the y axis; b2MulT applies
    // the inverse rotation.
    const b2Rot quarter(0.5f * b2_pi);
    const b2Vec2 turned = b2Mul(quarter, b2Vec2(1.0f, 0.0f));
    EXPECT_NEAR(0.0f, turned.x, 1e-6f);
    EXPECT_NEAR(1.0f, turned.y, 1e-6f);
    const b2Vec2 back = b2MulT(quarter, turned);
    EXPECT_NEAR(1.0f, back.x, 1e-6f);

    // The order of the arguments sets the sign: vector then scalar gives (10, -8), scalar then
    // vector gives (-10, 8). Two vectors give a scalar, here 4 - 6 = -2.
    EXPECT_EQ(b2Vec2(2.0f * 5.0f, -2.0f * 4.0f), b2Cross(b2Vec2(4.0f, 5.0f), 2.0f));
    EXPECT_EQ(b2Vec2(-2.0f * 5.0f, 2.0f * 4.0f), b2Cross(2.0f, b2Vec2(4.0f, 5.0f)));
    EXPECT_EQ(1.0f * 4.0f - 2.0f * 3.0f, b2Cross(b2Vec2(1.0f, 2.0f), b2Vec2(3.0f, 4.0f)));

    // A sweep's transform describes the body origin: the centre moved back by the rotated local centre.
    b2Sweep sweep;
    sweep.localCenter.Set(1.0f, 0.0f);
    sweep.c0.Set(0.0f, 0.0f);
    sweep.c.Set(2.0f, 0.0f);
    sweep.a0 = 0.0f;
    sweep.a = b2_pi;
    sweep.alpha0 = 0.0f;
    b2Transform xf;
    sweep.GetTransform(&xf, 0.5f);
    // Halfway the centre is at (1, 0) and the angle is a quarter turn, so the local centre (1, 0)
    // rotates to (0, 1) and the origin is (1, 0) - (0, 1) = (1, -1).
    EXPECT_NEAR(1.0f, xf.p.x, 1e-5f);
    EXPECT_NEAR(-1.0f, xf.p.y, 1e-5f);
    // Advance moves the start of the sweep to the given time, so c0 becomes the halfway centre;
    // the end of the sweep stays.
    sweep.Advance(0.5f);
    EXPECT_FLOAT_EQ(1.0f, sweep.c0.x);
    EXPECT_FLOAT_EQ(0.5f, sweep.alpha0);

    // Whole turns are counted from a0 and taken off both angles: 7 and 7.5 become about 0.717 and
    // 1.217. The difference of 0.5, which is the motion itself, is kept.
    sweep.a0 = 7.0f;
    sweep.a = 7.5f;
    sweep.Normalize();
    EXPECT_NEAR(7.0f - 6.2831855f, sweep.a0, 1e-5f);
    EXPECT_NEAR(7.5f - 6.2831855f, sweep.a, 1e-5f);
}

TEST(EngineMath, ASingularSystemSolvesToZero)
{
    // The second column is twice the first, so the determinant is 0 and the solver returns zeros
    // instead of dividing by it.
    const b2Mat33 singular(b2Vec3(1.0f, 2.0f, 3.0f), b2Vec3(2.0f, 4.0f, 6.0f), b2Vec3(0.0f, 0.0f, 1.0f));
    const b2Vec3 x = singular.Solve33(b2Vec3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(0.0f, x.x);
    EXPECT_EQ(0.0f, x.y);
    EXPECT_EQ(0.0f, x.z);

    const b2Mat33 m(b2Vec3(2.0f, 0.0f, 0.0f), b2Vec3(0.0f, 4.0f, 0.0f), b2Vec3(0.0f, 0.0f, 8.0f));
    const b2Vec3 y = m.Solve33(b2Vec3(2.0f, 2.0f, 2.0f));
    EXPECT_FLOAT_EQ(1.0f, y.x);
    EXPECT_FLOAT_EQ(0.5f, y.y);
    EXPECT_FLOAT_EQ(0.25f, y.z);
    b2Mat33 inverse;
    m.GetSymInverse33(&inverse);
    EXPECT_FLOAT_EQ(0.125f, inverse.ez.z);
    // The same matrix is reused on purpose: ez.z held 0.125 from the call above, and the 2x2
    // inverse must overwrite it with 0.
    m.GetInverse22(&inverse);
    EXPECT_FLOAT_EQ(0.25f, inverse.ey.y);
    EXPECT_EQ(0.0f, inverse.ez.z);
}

TEST(EngineBlockAllocator, RequestsGoToTheirSizeClassOrToTheHeap)
{
    b2BlockAllocator allocator;
    // A request for zero bytes gives null and takes no chunk.
    EXPECT_EQ(nullptr, allocator.Allocate(0));

    // Past the largest class: straight from the heap, no chunk.
    void* large = allocator.Allocate(641);
    ASSERT_NE(nullptr, large);
    std::memset(large, 0xAB, 641);
    EXPECT_EQ(0, allocator.GetChunkCount());
    // The size passed to Free decides where the block goes back, so it must be the size that was
    // requested.
    allocator.Free(large, 641);

    void* largest = allocator.Allocate(640);
    EXPECT_EQ(1, allocator.GetChunkCount());
    void* nextLargest = allocator.Allocate(640);
    // Blocks of one class are carved from the chunk side by side, so two requests in a row lie one
    // block size apart.
    EXPECT_EQ(640, static_cast<char*>(nextLargest) - static_cast<char*>(largest));

    // 17 bytes take a 32-byte block: the next block of the class lies 32 bytes on.
    void* small = allocator.Allocate(17);
    void* nextSmall = allocator.Allocate(32);
    // Each size class fills chunks of its own: one for the 640-byte blocks and one for the 32-byte
    // blocks.
    EXPECT_EQ(2, allocator.GetChunkCount());
    EXPECT_EQ(32, static_cast<char*>(nextSmall) - static_cast<char*>(small));
    allocator.Free(small, 17);
    allocator.Free(nextSmall, 32);
    allocator.Free(largest, 640);
    allocator.Free(nextLargest, 640);
}

TEST(EngineBlockAllocator, AFullChunkTakesAnotherAndTheLastFreedBlockComesBackFirst)
{
    b2BlockAllocator allocator;
    std::unique_ptr<void*[]> blocks(new void*[1025]);
    // 1024 blocks of 16 bytes fill one chunk exactly, so the next request needs a second.
    for (int i = 0; i < 1024; ++i)
        blocks[i] = allocator.Allocate(16);
    EXPECT_EQ(1, allocator.GetChunkCount());
    blocks[1024] = allocator.Allocate(16);
    EXPECT_EQ(2, allocator.GetChunkCount());

    // Freed blocks form a last-in, first-out list: block 500 was freed last and is handed out
    // first, then block 10.
    allocator.Free(blocks[10], 16);
    allocator.Free(blocks[500], 16);
    EXPECT_EQ(blocks[500], allocator.Allocate(16));
    EXPECT_EQ(blocks[10], allocator.Allocate(16));

    // The chunk array grows past its first 128 records and keeps the chunks it had: 25 blocks of 640
    // bytes fill a chunk.
    std::memset(blocks[0], 0x5A, 16);
    // 25 * 127 blocks fill exactly 127 new chunks. With the two already there that makes 129, one
    // past the first array of records.
    for (int i = 0; i < 25 * 127; ++i)
        allocator.Allocate(640);
    EXPECT_EQ(2 + 127, allocator.GetChunkCount());
    // The block is still allocated, so its last byte must have survived the growth of the chunk
    // array.
    EXPECT_EQ(0x5A, static_cast<unsigned char*>(blocks[0])[15]);
    allocator.Free(blocks[0], 16);
    EXPECT_EQ(blocks[0], allocator.Allocate(16));

    // Clear releases the chunks with blocks still outstanding, so the earlier pointers must not be
    // used after it. The allocator itself stays usable.
    allocator.Clear();
    EXPECT_EQ(0, allocator.GetChunkCount());
    EXPECT_NE(nullptr, allocator.Allocate(16));
}

TEST(EngineStackAllocator, ARequestThatFitsStaysInTheBufferAndOneByteMoreGoesToTheHeap)
{
    // The buffer is part of the object, so the object is created on the heap rather than on the
    // test's own stack.
    std::unique_ptr<b2StackAllocator> stack(new b2StackAllocator);
    void* first = stack->Allocate(1000);
    EXPECT_TRUE(Inside(first, stack.get(), sizeof(b2StackAllocator)));
    void* rest = stack->Allocate(b2_stackSize - 1000);
    EXPECT_TRUE(Inside(rest, stack.get(), sizeof(b2StackAllocator)));
    void* overflow = stack->Allocate(1);
    EXPECT_FALSE(Inside(overflow, stack.get(), sizeof(b2StackAllocator)));
    // The peak counts the bytes served by the heap as well as those in the buffer: 1000, then the
    // rest of the buffer, then 1.
    EXPECT_EQ(b2_stackSize + 1, stack->GetMaxAllocation());
    // Entries must be freed in the reverse order of their allocation.
    stack->Free(overflow);
    stack->Free(rest);
    stack->Free(first);
    EXPECT_EQ(0, stack->GetEntryCount());

    // One byte more than the buffer, alone, comes from the heap and goes back to it.
    void* big = stack->Allocate(b2_stackSize + 1);
    EXPECT_FALSE(Inside(big, stack.get(), sizeof(b2StackAllocator)));
    stack->Free(big);
    // The large request took no room in the buffer, so a small one fits there again.
    void* again = stack->Allocate(8);
    EXPECT_TRUE(Inside(again, stack.get(), sizeof(b2StackAllocator)));
    stack->Free(again);
}

// Each statement runs in a child process, which must die with a matching message on its error
// output; the parent test carries on.
TEST(EngineStackAllocatorDeathTest, TooManyEntriesOrAFreeOutOfOrderStopsInsteadOfOverwriting)
{
#if OSTRA_TESTS_EMULATED
    GTEST_FLAG_SET(death_test_style, "fast");
#else
    // This style runs the test binary again for the child instead of continuing from a plain fork,
    // which is more robust when other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
#endif
    // The loop makes one allocation more than the table has entries, so the last one must stop the
    // process.
    EXPECT_DEATH(
        {
            std::unique_ptr<b2StackAllocator> stack(new b2StackAllocator);
            for (int i = 0; i <= b2_maxStackEntries; ++i)
                stack->Allocate(4);
        },
        "too many outstanding entries");
    // The first block is freed while the second is still on top of it, which breaks the stack
    // order.
    EXPECT_DEATH(
        {
            std::unique_ptr<b2StackAllocator> stack(new b2StackAllocator);
            void* a = stack->Allocate(4);
            stack->Allocate(4);
            stack->Free(a);
        },
        "free out of order");
}

TEST(EngineGrowableStack, PushesPastItsInlineRoomKeepTheirOrder)
{
    // Room for four values is inline, so the fifth push moves the contents to larger storage.
    // Popping 99 down to 0 shows that the values were carried over in order.
    b2GrowableStack<int32_t, 4> stack;
    for (int32_t i = 0; i < 100; ++i)
        stack.Push(i);
    EXPECT_EQ(100, stack.GetCount());
    for (int32_t i = 99; i >= 0; --i)
        EXPECT_EQ(i, stack.Pop());
}
