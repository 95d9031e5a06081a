/*
 * Exercises the mutex-locked queue and stack, the tagged atomic list and the multi-writer ring
 * buffer, first on one thread to pin exact results, then under several threads to look for lost,
 * repeated or reordered items. In the stress cases each item carries a number that identifies it,
 * so the receiving side can be checked item by item. The queue and stack results are tallied after
 * the threads are joined, the ring buffer's while its writers still run. Queue nodes come from the
 * heap and are freed by the test once dequeued, while stack and list nodes stay in storage the
 * test owns throughout.
 */
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>
#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/AtomicCircularBuffer.h"
#include "Runtime/Foundation/Threads/AtomicContainers.h"

namespace
{
    // The three values are stored as pointer-sized payload words, which Word turns back into
    // integers for comparison. A node given to Enqueue belongs to the queue from then on, and
    // whatever Dequeue returns belongs to the caller, who frees it under the same label.
    AtomicNode* NewNode(uintptr_t a, uintptr_t b = 0, uintptr_t c = 0)
    {
        // Nodes handed to a queue change owners, so they come from the queue's own label.
        AtomicNode* node = static_cast<AtomicNode*>(OSTRA_MALLOC(kMemThread, sizeof(AtomicNode)));
        node->_next = nullptr;
        node->data[0] = (void*)a;
        node->data[1] = (void*)b;
        node->data[2] = (void*)c;
        return node;
    }

    uintptr_t Word(const AtomicNode* node, int i)
    {
        return (uintptr_t)node->data[i];
    }

#if defined(OSTRA_SANITIZER_BUILD)
    // Each stress test divides this by its thread count with integer division, so totals are
    // rebuilt from the quotient: 20000 items give 5000 per queue producer, but 3333 per stack
    // thread and so 19998 nodes.
    const int kStressItems = 20000;
#else
    const int kStressItems = 100000;
#endif
}

// The checks compare payload words and not node addresses, because the queue keeps a dummy head
// node and only the payload and its order are promised to the caller.
TEST(MutexLockedQueue, DequeueHandsOutPayloadsInOrderThenNull)
{
    MutexLockedQueue* queue = CreateMutexLockedQueue();
    ASSERT_NE(nullptr, queue);
    EXPECT_EQ(nullptr, queue->Dequeue());
    EXPECT_TRUE(queue->IsEmpty());

    queue->Enqueue(NewNode(0xA1, 0xA2, 0xA3));
    queue->Enqueue(NewNode(0xB1, 0xB2, 0xB3));
    AtomicNode* first = queue->Dequeue();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(0xA1u, Word(first, 0));
    EXPECT_EQ(0xA2u, Word(first, 1));
    EXPECT_EQ(0xA3u, Word(first, 2));
    AtomicNode* second = queue->Dequeue();
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(0xB1u, Word(second, 0));
    EXPECT_EQ(0xB3u, Word(second, 2));
    EXPECT_EQ(nullptr, queue->Dequeue());

    OSTRA_FREE(kMemThread, first);
    OSTRA_FREE(kMemThread, second);
    DestroyMutexLockedQueue(queue); // frees the node that is the dummy head now
}

// The nodes live on the test's own stack, so they must all be popped before the container is
// destroyed and are not freed here.
TEST(MutexLockedStack, PopIsLastInFirstOutAndNullWhenEmpty)
{
    MutexLockedStack* stack = CreateMutexLockedStack();
    ASSERT_NE(nullptr, stack);
    EXPECT_EQ(nullptr, stack->Pop());
    AtomicNode a = {}, b = {};
    stack->Push(&a);
    stack->Push(&b);
    EXPECT_EQ(&b, stack->Pop());
    EXPECT_EQ(&a, stack->Pop());
    EXPECT_EQ(nullptr, stack->Pop());
    DestroyMutexLockedStack(stack);
}

TEST(MutexLockedQueue, ManyProducersAndConsumersLoseNothingAndKeepOrder)
{
    MutexLockedQueue* queue = CreateMutexLockedQueue();
    const int kProducers = 4, kConsumers = 4;
    const int perProducer = kStressItems / kProducers;
    // Shared by all consumers as their stop condition. A null Dequeue only means the queue is
    // empty at that moment, so a consumer retries until the total, 4 * perProducer, has been
    // taken.
    std::atomic<int> consumed{0};
    // One list per consumer, written by that thread alone, so no lock is needed; the main thread
    // reads them only after the joins.
    std::vector<std::vector<AtomicNode*>> taken(kConsumers);
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p)
        threads.emplace_back([&, p] {
            for (int i = 0; i < perProducer; ++i)
                queue->Enqueue(NewNode(p, i, 0x5EED));
        });
    for (int c = 0; c < kConsumers; ++c)
        threads.emplace_back([&, c] {
            while (consumed.load() < kProducers * perProducer)
            {
                if (AtomicNode* node = queue->Dequeue())
                {
                    taken[c].push_back(node);
                    consumed++;
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    // Each consumer sees every producer's items in increasing order; together they see each once.
    std::vector<std::vector<bool>> seen(kProducers, std::vector<bool>(perProducer, false));
    int duplicates = 0, outOfOrder = 0;
    for (const std::vector<AtomicNode*>& nodes : taken)
    {
        // Starts at -1 so that index 0 counts as an increase. The order is tracked per consumer,
        // because two consumers' lists say nothing about which of them dequeued first.
        std::vector<long> last(kProducers, -1);
        for (AtomicNode* node : nodes)
        {
            int producer = (int)Word(node, 0);
            long index = (long)Word(node, 1);
            EXPECT_EQ(0x5EEDu, Word(node, 2));
            if (seen[producer][index])
                duplicates++;
            seen[producer][index] = true;
            if (index <= last[producer])
                outOfOrder++;
            last[producer] = index;
            OSTRA_FREE(kMemThread, node);
        }
    }
    EXPECT_EQ(0, duplicates);
    EXPECT_EQ(0, outOfOrder);
    // With no duplicates, a slot that is still false here is an item that was enqueued but never
    // came out.
    for (const std::vector<bool>& producer : seen)
        for (bool item : producer)
            ASSERT_TRUE(item);
    EXPECT_EQ(nullptr, queue->Dequeue());
    DestroyMutexLockedQueue(queue);
}

TEST(MutexLockedStack, ConcurrentPushAndPopKeepEveryNodeExactlyOnce)
{
    MutexLockedStack* stack = CreateMutexLockedStack();
    const int kThreads = 6;
    const int perThread = kStressItems / kThreads;
    // Sized once and not resized afterwards, since the stack links these elements by address.
    std::vector<AtomicNode> nodes(kThreads * perThread);
    for (size_t i = 0; i < nodes.size(); ++i)
        nodes[i].data[0] = (void*)(uintptr_t)i;

    // Each thread pushes its own nodes and pops as many as it pushed, interleaved. The creating
    // thread is one of them: it starts on the stack's biased path, and the others end the bias
    // while it is pushing and popping.
    std::vector<std::vector<AtomicNode*>> popped(kThreads);
    const auto work = [&](int t) {
        int pushed = 0, got = 0;
        while (got < perThread)
        {
            // Keeps at most 8 more pushes than pops per thread, so the stack stays short and
            // pushes and pops mix. A thread pushes 8 nodes, pops one to reach a difference of 7,
            // pushes again, and so on; after its last push it only pops. Pops never outnumber
            // pushes within a thread, so while one still has to pop, the stack holds a node or
            // soon will.
            if (pushed < perThread && (pushed - got) < 8)
                stack->Push(&nodes[t * perThread + pushed++]);
            else if (AtomicNode* node = stack->Pop())
            {
                // The node may come from any thread, so ownership is not checked here; only the
                // final count per node matters.
                popped[t].push_back(node);
                got++;
            }
        }
    };
    // Holds the other threads back until the creator has used the stack alone, otherwise the bias
    // check below would race with them.
    std::atomic<bool> creatorStarted{false};
    std::vector<std::thread> threads;
    for (int t = 1; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!creatorStarted.load())
                std::this_thread::yield();
            work(t);
        });
    // This push and pop are not recorded in popped, and work(0) pushes the same node again, so
    // node 0 still counts once.
    stack->Push(&nodes[0]);
    EXPECT_EQ(&nodes[0], stack->Pop());
    EXPECT_EQ(HeapLock::BiasAvailable(), stack->IsLockBiased());
    creatorStarted = true;
    work(0);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(stack->IsLockBiased());

    // data[0] holds the node's own index, which makes it the slot to count in: 0 would mean a lost
    // node, 2 one popped twice.
    std::vector<int> count(nodes.size(), 0);
    for (const std::vector<AtomicNode*>& list : popped)
        for (AtomicNode* node : list)
            count[(uintptr_t)node->data[0]]++;
    for (size_t i = 0; i < count.size(); ++i)
        ASSERT_EQ(1, count[i]) << "node " << i;
    EXPECT_EQ(nullptr, stack->Pop());
    DestroyMutexLockedStack(stack);
}

TEST(AtomicList, TaggedClearOnlyMatchesTheCurrentTopAndTag)
{
    AtomicNode a = {}, b = {}, c = {};
    AtomicList list;
    list.Init();
    EXPECT_EQ(nullptr, list.Peek());
    a.Link(&b); // a -> b
    // The first two arguments are the ends of an already linked chain; the list hangs its old top
    // behind the last node, here null because it was empty.
    EXPECT_TRUE(list.Add(&a, &b, 12345)); // the tag is not checked
    EXPECT_EQ(&a, list.Peek());
    EXPECT_EQ(nullptr, b.Next());
    EXPECT_TRUE(list.Add(&c, &c, 0)); // c -> a -> b
    EXPECT_EQ(&a, c.Next());

    // Set to a value the list does not hold, so the 0 read below proves that Load wrote it and
    // that neither Add changed the tag.
    int tag = -1;
    EXPECT_EQ(&c, list.Load(tag));
    EXPECT_EQ(0, tag);
    EXPECT_EQ(nullptr, list.Clear(&c, 1)); // wrong tag
    EXPECT_EQ(nullptr, list.Clear(&a, 0)); // not the top
    // Top and tag both match, so the whole chain is detached, its top returned, and the tag raised
    // from 0 to 1.
    EXPECT_EQ(&c, list.Clear(&c, 0));
    EXPECT_EQ(nullptr, list.Peek());
    EXPECT_EQ(1, list.Tag());

    list.Reset(&b, 7);
    // Unlike Clear, Touch takes the chain without comparing anything and stores the given tag.
    EXPECT_EQ(&b, list.Touch(9));
    EXPECT_EQ(nullptr, list.Peek());
    EXPECT_EQ(9, list.Tag());
    AtomicList::Relax();
}

// A record costs its payload plus a 4-byte length word, and the write position may not catch up
// with the reader: 56 + 4 = 60 of 64 bytes is accepted, 60 + 4 = 64 is not.
TEST(MultiWriterSingleReaderAtomicCircularBuffer, NeverFillsCompletely)
{
    MultiWriterSingleReaderAtomicCircularBuffer buffer(64);
    EXPECT_EQ(nullptr, buffer.ReserveSpaceForData(60)); // 64 with its length word
    EXPECT_EQ(0u, buffer.GetNextPayloadSize());

    AtomicCircularBufferHandle handle = buffer.ReserveSpaceForData(56); // 60 bytes: fits
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(nullptr, buffer.ReserveSpaceForData(0)); // would end exactly at the reader
    uint8_t payload[56];
    for (int i = 0; i < 56; ++i)
        payload[i] = (uint8_t)(i * 3);
    EXPECT_EQ(0u, buffer.GetNextPayloadSize()); // reserved, not committed
    buffer.CopyDataAndMakeAvailableForRead(handle, payload, 0, sizeof(payload));
    EXPECT_EQ(56u, buffer.GetNextPayloadSize());

    uint8_t small[8];
    EXPECT_FALSE(buffer.ReadNextPayload(small, sizeof(small))); // too small: the record stays
    EXPECT_EQ(56u, buffer.GetNextPayloadSize());
    uint8_t out[56];
    EXPECT_TRUE(buffer.ReadNextPayload(out, sizeof(out)));
    EXPECT_EQ(0, memcmp(payload, out, sizeof(out)));
    EXPECT_FALSE(buffer.ReadNextPayload(out, sizeof(out)));
}

TEST(MultiWriterSingleReaderAtomicCircularBuffer, RecordsWrapAroundTheEnd)
{
    MultiWriterSingleReaderAtomicCircularBuffer buffer(64);
    // Odd lengths: each record is padded to 4 bytes, and later records straddle the end.
    for (int round = 0; round < 40; ++round)
    {
        // Lengths run from 5 to 27 bytes, within the 32-byte arrays. With padding and the length
        // word, the first four records take 12, 16, 24 and 32 bytes, 84 in total, so the fourth
        // already crosses the end of the 64-byte buffer.
        size_t length = 5 + (round * 7) % 23;
        uint8_t payload[32];
        for (size_t i = 0; i < length; ++i)
            payload[i] = (uint8_t)(round * 31 + i);
        AtomicCircularBufferHandle handle = buffer.ReserveSpaceForData(length);
        ASSERT_NE(nullptr, handle) << "round " << round;
        // Filled in two parts at different offsets.
        buffer.CopyDataToBuffer(handle, payload + 2, 2, length - 2);
        // This call must come last, because it also publishes the record; the bytes from offset 2
        // on have to be in place by then.
        buffer.CopyDataAndMakeAvailableForRead(handle, payload, 0, 2);

        uint8_t out[32] = {};
        ASSERT_EQ(length, buffer.GetNextPayloadSize());
        ASSERT_TRUE(buffer.ReadNextPayload(out, sizeof(out)));
        ASSERT_EQ(0, memcmp(payload, out, length)) << "round " << round;
    }
}

TEST(MultiWriterSingleReaderAtomicCircularBuffer, ManyWritersOneReaderUnderStress)
{
    MultiWriterSingleReaderAtomicCircularBuffer buffer(4096);
    const int kWriters = 4;
    const int perWriter = kStressItems / kWriters;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            uint32_t record[16];
            for (int i = 0; i < perWriter; ++i)
            {
                // Gives 2 to 15 words, so a record is 8 to 60 bytes and fits the 16-word arrays on
                // both sides.
                size_t words = 2 + (size_t)(i % 14);
                record[0] = (uint32_t)w;
                record[1] = (uint32_t)i;
                for (size_t k = 2; k < words; ++k)
                    record[k] = (uint32_t)(w * 1000003u + i * 7u + k);
                AtomicCircularBufferHandle handle;
                // A null handle means there is no room yet; the writer yields until the reader has
                // freed some.
                while ((handle = buffer.ReserveSpaceForData(words * 4)) == nullptr)
                    std::this_thread::yield();
                buffer.CopyDataAndMakeAvailableForRead(handle, record, 0, words * 4);
            }
        });

    // The next index expected from each writer. A writer reserves its records one after another,
    // so they must arrive in that order, whatever the other writers put between them.
    std::vector<int> next(kWriters, 0);
    int received = 0, errors = 0;
    uint32_t record[16];
    while (received < kWriters * perWriter)
    {
        size_t size = buffer.GetNextPayloadSize();
        if (size == 0)
        {
            std::this_thread::yield();
            continue;
        }
        ASSERT_TRUE(buffer.ReadNextPayload(record, sizeof(record)));
        uint32_t w = record[0], i = record[1];
        // Counted before the checks, so a bad record still brings the loop closer to its end.
        received++;
        // Keep draining after a fault so the writers never block on a full buffer.
        if (w >= (uint32_t)kWriters || (int)i != next[w] || size != (2 + i % 14) * 4)
        {
            errors++;
            continue;
        }
        // Rebuilds each word from the writer, index and position, so bytes mixed in from another
        // record show up.
        for (size_t k = 2; k < size / 4; ++k)
            if (record[k] != (uint32_t)(w * 1000003u + i * 7u + k))
                errors++;
        next[w]++;
    }
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(0, errors);
    EXPECT_EQ(0u, buffer.GetNextPayloadSize());
}
