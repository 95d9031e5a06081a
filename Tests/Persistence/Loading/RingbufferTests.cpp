/*
 * Drives the fixed ring buffer through its raw write and read pointers, and the growing one
 * through typed helpers that write, peek and pop a value at a time. A peek yields a pointer to the
 * oldest value and leaves it queued; the pop then frees its bytes, and here it follows a
 * successful peek. Each growing buffer gets its InitializeBuffers call before the first write. The
 * last test puts writer and reader on separate threads, while the earlier ones play both sides on
 * one.
 */
#include <gtest/gtest.h>

#include <stdint.h>

#include <thread>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Persistence/Loading/Ringbuffer.h"

namespace
{
// Twelve does not divide a power of two, so values written back to back eventually meet the
// storage end with a gap too small for the next one.
struct TwelveBytes
{
    uint32_t fence[2];
    int32_t instanceID;
};
static_assert(sizeof(TwelveBytes) == 12, "the load queue's value is 12 bytes");

using RingbufferTemplates::PeekValueFromRingBuffer;
using RingbufferTemplates::PopValueFromRingBuffer;
using RingbufferTemplates::WriteValueToRingBuffer;

TEST(RingbufferTest, SizeIsTheNextPowerOfTwo)
{
    // Requested size, then expected size: exact powers stay as they are, 1 included, while 1025
    // goes up to 2048.
    const uint32_t cases[][2] = {{1000, 1024}, {1024, 1024}, {1, 1}, {3, 4}, {1025, 2048}};
    for (const auto& c : cases)
    {
        Ringbuffer buffer(kMemDefault, c[0]);
        EXPECT_EQ(c[1], buffer.GetSize()) << c[0];
    }
}

TEST(RingbufferTest, ContiguousCountsStopAtTheStorageEndAndAtTheOtherSide)
{
    Ringbuffer buffer(kMemDefault, 16);
    // 100 is more than the buffer holds, so the 16 below shows that the call cut the count down.
    uint32_t count = 100;
    buffer.WritePtr(count);
    EXPECT_EQ(16u, count);
    buffer.AdvanceWrite(12);
    count = 100;
    buffer.ReadPtr(count);
    EXPECT_EQ(12u, count);
    // The buffer is empty again, but both positions now stand at 12, which leaves 16 - 12 = 4
    // bytes in one piece.
    buffer.AdvanceRead(12);
    count = 100;
    buffer.WritePtr(count);
    EXPECT_EQ(4u, count); // to the end of the storage, not all 16 free bytes
}

TEST(GrowingRingbufferTest, ValuesNeverStraddleTheStorageEnd)
{
    // The limit equals the storage size, so the second value has to wrap inside these 16 bytes
    // instead of going to a larger link.
    GrowingRingbuffer buffer(kMemDefault, 16, 16);
    buffer.InitializeBuffers();
    TwelveBytes first = {{1, 2}, 10};
    ASSERT_TRUE(WriteValueToRingBuffer(buffer, first));
    TwelveBytes* seen = nullptr;
    ASSERT_TRUE(PeekValueFromRingBuffer(buffer, seen));
    EXPECT_EQ(10, seen->instanceID);
    PopValueFromRingBuffer<TwelveBytes>(buffer);

    // 4 bytes are left before the end: they become padding and the value goes to offset 0.
    TwelveBytes second = {{3, 4}, 20};
    ASSERT_TRUE(WriteValueToRingBuffer(buffer, second));
    // Padding counts as used: 4 skipped bytes plus the 12 of the value.
    EXPECT_EQ(16u, buffer.GetUsed());
    ASSERT_TRUE(PeekValueFromRingBuffer(buffer, seen));
    EXPECT_EQ(20, seen->instanceID);
    EXPECT_EQ(3u, seen->fence[0]);
    PopValueFromRingBuffer<TwelveBytes>(buffer);
    EXPECT_EQ(0u, buffer.GetUsed());
    EXPECT_FALSE(PeekValueFromRingBuffer(buffer, seen));
}

TEST(GrowingRingbufferTest, LimitRefusesUntilTheReaderPopsAndUnlimitedGrowsByDoubling)
{
    GrowingRingbuffer limited(kMemDefault, 64, 8);
    limited.InitializeBuffers();
    ASSERT_TRUE(WriteValueToRingBuffer<int32_t>(limited, 1));
    ASSERT_TRUE(WriteValueToRingBuffer<int32_t>(limited, 2));
    // Two 4-byte values reach the limit of 8, so the third is refused however much of the 64 bytes
    // is free.
    EXPECT_FALSE(WriteValueToRingBuffer<int32_t>(limited, 3));
    int32_t* value = nullptr;
    ASSERT_TRUE(PeekValueFromRingBuffer(limited, value));
    EXPECT_EQ(1, *value);
    PopValueFromRingBuffer<int32_t>(limited);
    EXPECT_TRUE(WriteValueToRingBuffer<int32_t>(limited, 3));

    // A limit that leaves room for padding but not for the value must not leave padding behind
    // that the reader could take for data.
    GrowingRingbuffer tight(kMemDefault, 32, 20);
    tight.InitializeBuffers();
    TwelveBytes v = {{0, 0}, 1};
    ASSERT_TRUE(WriteValueToRingBuffer(tight, v));
    v.instanceID = 2;
    // 12 bytes are in use and 12 more would make 24, past the limit of 20.
    EXPECT_FALSE(WriteValueToRingBuffer(tight, v));
    TwelveBytes* seen = nullptr;
    ASSERT_TRUE(PeekValueFromRingBuffer(tight, seen));
    PopValueFromRingBuffer<TwelveBytes>(tight);
    ASSERT_TRUE(WriteValueToRingBuffer(tight, v));
    ASSERT_TRUE(PeekValueFromRingBuffer(tight, seen));
    EXPECT_EQ(2, seen->instanceID);

    GrowingRingbuffer unlimited(kMemDefault, 16);
    unlimited.InitializeBuffers();
    for (int32_t i = 0; i < 1000; ++i)
        ASSERT_TRUE(WriteValueToRingBuffer(unlimited, i));
    // Links of 16, 16, 32, 64, ...: capacity stays a power of two at least the backlog.
    EXPECT_EQ(4096u, unlimited.GetCapacity());
    for (int32_t i = 0; i < 1000; ++i)
    {
        ASSERT_TRUE(PeekValueFromRingBuffer(unlimited, value));
        ASSERT_EQ(i, *value);
        PopValueFromRingBuffer<int32_t>(unlimited);
    }
    // Only the last link is kept.
    EXPECT_EQ(2048u, unlimited.GetCapacity());
    EXPECT_FALSE(PeekValueFromRingBuffer(unlimited, value));
}

// One writer, one reader, values of both sizes in their own queues: everything arrives, in order.
TEST(GrowingRingbufferTest, WriterAndReaderThreadsKeepOrder)
{
    const int32_t kCount = 200000;
    GrowingRingbuffer ids(kMemDefault, 64);
    GrowingRingbuffer instances(kMemDefault, 64, 4096);
    ids.InitializeBuffers();
    instances.InitializeBuffers();
    std::thread writer([&] {
        for (int32_t i = 0; i < kCount; ++i)
        {
            WriteValueToRingBuffer(ids, i);
            TwelveBytes v = {{(uint32_t)i, 0}, i};
            // 4096 bytes hold at most 341 of these values, so a writer that gets ahead must retry
            // until a pop makes room.
            while (!WriteValueToRingBuffer(instances, v))
                std::this_thread::yield();
        }
    });
    int32_t nextID = 0, nextInstance = 0;
    // Both queues are polled in every pass. Draining ids to the end first would hang: the writer
    // would be stuck on the full instances queue and never send the remaining ids.
    while (nextID < kCount || nextInstance < kCount)
    {
        int32_t* id = nullptr;
        if (PeekValueFromRingBuffer(ids, id))
        {
            ASSERT_EQ(nextID, *id);
            PopValueFromRingBuffer<int32_t>(ids);
            ++nextID;
        }
        TwelveBytes* instance = nullptr;
        if (PeekValueFromRingBuffer(instances, instance))
        {
            ASSERT_EQ(nextInstance, instance->instanceID);
            // The same number travels in two fields, so a value seen half written would show up as
            // a mismatch.
            ASSERT_EQ((uint32_t)nextInstance, instance->fence[0]);
            PopValueFromRingBuffer<TwelveBytes>(instances);
            ++nextInstance;
        }
    }
    // The writer uses the queues by reference, so it must finish before they are destroyed.
    writer.join();
    EXPECT_EQ(0u, ids.GetUsed());
    EXPECT_EQ(0u, instances.GetUsed());
}
}
