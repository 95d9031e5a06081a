// The hand-over between the user's thread and the transport thread: the single-producer single-consumer
// queue and the bus, alone and with one thread on each side.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Runtime/Networking/ONET/ONETQueue.h"

namespace
{
// The producer fills both fields before the push and the consumer compares them after the pop, so
// a stale or half-written element shows up as a mismatch.
struct Item : ONET::BusElement
{
    uint32_t sequence = 0;
    uint32_t check = 0;
};

const uint32_t kStressItems = 200000;
} // namespace

TEST(ONETMessageQueue, KeepsOrderReusesNodesAndHonoursItsLimit)
{
    // A limit of 0 sets no bound. {3, 5} preallocates fewer nodes than its limit, so the queue has
    // to come up with more while it fills.
    struct Case
    {
        uint32_t preallocated;
        uint32_t limit;
    } cases[] = {{0, 0}, {1, 0}, {16, 16}, {3, 5}};
    for (const Case& c : cases)
    {
        ONET::MessageQueue<int> queue(c.preallocated, c.limit);
        // The queue hands back the pushed pointers, so the checks compare addresses; the ints
        // themselves are all zero.
        std::vector<int> values(40);
        int* out = nullptr;
        EXPECT_FALSE(queue.Pop(out));
        // Rounds of filling and emptying walk the nodes round many times.
        for (int round = 0; round < 5; ++round)
        {
            const uint32_t fill = c.limit != 0 ? c.limit : 40;
            for (uint32_t i = 0; i < fill; ++i)
                ASSERT_TRUE(queue.Push(&values[i])) << c.preallocated << " " << c.limit;
            if (c.limit != 0)
            {
                // With limit 5 the queue holds values 0 to 4, the sixth push is refused, and
                // popping value 0 makes room to push it again at the back. The order is then 1, 2,
                // 3, 4, 0, which is why the drain below starts at 1 and takes value 0 last.
                EXPECT_FALSE(queue.Push(&values[0])) << "full at its limit";
                ASSERT_TRUE(queue.Pop(out));
                EXPECT_EQ(out, &values[0]);
                EXPECT_TRUE(queue.Push(&values[0])) << "room again after a pop";
            }
            EXPECT_EQ(queue.Count(), fill);
            for (uint32_t i = c.limit != 0 ? 1 : 0; i < fill; ++i)
            {
                ASSERT_TRUE(queue.Pop(out));
                EXPECT_EQ(out, &values[i]);
            }
            if (c.limit != 0)
            {
                ASSERT_TRUE(queue.Pop(out));
                EXPECT_EQ(out, &values[0]);
            }
            EXPECT_FALSE(queue.Pop(out));
            EXPECT_TRUE(queue.Empty());
        }
    }
}

TEST(ONETMessageQueue, TwoThreadsPassEveryItemOnceAndInOrder)
{
    struct Case
    {
        uint32_t preallocated;
        uint32_t limit;
    } cases[] = {{0, 0}, {16, 16}};
    for (const Case& c : cases)
    {
        ONET::MessageQueue<uint32_t> queue(c.preallocated, c.limit);
        std::vector<uint32_t> values(kStressItems);
        for (uint32_t i = 0; i < kStressItems; ++i)
            values[i] = i;
        std::thread producer([&] {
            for (uint32_t i = 0; i < kStressItems; ++i)
                while (!queue.Push(&values[i]))
                    std::this_thread::yield();
        });
        uint32_t next = 0;
        // Mismatches are gathered in a flag instead of asserted in the loop: an early return would
        // destroy a joinable std::thread, which calls std::terminate, and the producer needs the
        // consumer to keep popping.
        bool ordered = true;
        while (next < kStressItems)
        {
            uint32_t* v = nullptr;
            if (!queue.Pop(v))
            {
                std::this_thread::yield();
                continue;
            }
            ordered = ordered && v == &values[next] && *v == next;
            ++next;
        }
        // Joining first means no push can still be on its way when the queue is checked for
        // emptiness.
        producer.join();
        EXPECT_TRUE(ordered) << c.limit;
        uint32_t* v = nullptr;
        EXPECT_FALSE(queue.Pop(v)) << "nothing beyond what was pushed";
    }
}

TEST(ONETInterThreadCommunicationBus, LimitsWhatIsInFlightAndReusesReleasedElements)
{
    ONET::InterThreadCommunicationBus<Item> bus("TestBus", 2);
    EXPECT_EQ(bus.Name(), "TestBus");
    Item* a = bus.ProducerAcquire();
    ASSERT_NE(a, nullptr);
    a->sequence = 7;
    bus.ProducerPushBack(a);
    Item* b = bus.ProducerAcquire();
    ASSERT_NE(b, nullptr);
    bus.ProducerPushBack(b);
    EXPECT_EQ(bus.InFlight(), 2u);
    EXPECT_EQ(bus.ProducerAcquire(), nullptr) << "at its limit";
    Item* forced = bus.ProducerForceAcquire();
    ASSERT_NE(forced, nullptr);
    EXPECT_NE(forced, a);
    EXPECT_NE(forced, b);
    // The forced element was never pushed, so it does not count as in flight.
    bus.ProducerRelease(forced);

    Item* got = nullptr;
    ASSERT_TRUE(bus.ConsumerPop(got));
    EXPECT_EQ(got, a);
    // The count drops at the pop, before the element is released.
    EXPECT_EQ(bus.InFlight(), 1u);
    // A second reference (a buffer shared by two readers) keeps it from being reused.
    got->references.fetch_add(1);
    bus.ConsumerRelease(got);
    Item* fresh = bus.ProducerAcquire();
    EXPECT_EQ(fresh, forced) << "the producer's own released element comes next";
    EXPECT_NE(fresh, a);
    bus.ProducerRelease(fresh);
    bus.ConsumerRelease(got);
    // Two elements are free here, and the one the consumer gave back is expected ahead of the
    // producer's own.
    Item* reused = bus.ProducerAcquire();
    EXPECT_EQ(reused, a) << "the consumer's last release sends it back";
    EXPECT_EQ(reused->sequence, 0u) << "cleared for its next use";
    EXPECT_EQ(reused->references.load(), 1u);
    bus.ProducerRelease(reused);
}

TEST(ONETInterThreadCommunicationBus, TwoThreadsPassEveryElementOnceAndInOrder)
{
    ONET::InterThreadCommunicationBus<Item> bus("StressBus", 64);
    std::thread producer([&] {
        for (uint32_t i = 0; i < kStressItems; ++i)
        {
            Item* e = nullptr;
            while ((e = bus.ProducerAcquire()) == nullptr)
                std::this_thread::yield();
            e->sequence = i;
            // Unsigned multiplication wraps modulo 2^32, so both threads compute the same value;
            // for i = 2 it is 1013904226.
            e->check = i * 2654435761u;
            bus.ProducerPushBack(e);
        }
    });
    uint32_t next = 0;
    bool ordered = true;
    uint32_t mostInFlight = 0;
    while (next < kStressItems)
    {
        // Sampled before the pop, because the pop itself lowers the count and could hide the peak.
        const uint32_t inFlight = bus.InFlight();
        mostInFlight = inFlight > mostInFlight ? inFlight : mostInFlight;
        Item* e = nullptr;
        if (!bus.ConsumerPop(e))
        {
            std::this_thread::yield();
            continue;
        }
        // The fields are read before ConsumerRelease; after it the producer may acquire the
        // element again, cleared and rewritten.
        ordered = ordered && e->sequence == next && e->check == next * 2654435761u;
        ++next;
        bus.ConsumerRelease(e);
    }
    producer.join();
    EXPECT_TRUE(ordered);
    EXPECT_LE(mostInFlight, 64u);
    EXPECT_EQ(bus.InFlight(), 0u);
    Item* e = nullptr;
    EXPECT_FALSE(bus.ConsumerPop(e));
}
