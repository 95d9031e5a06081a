// Throughput of the threaded stream buffer (one writer thread, one reader thread) beside plain
// memcpy of the same bytes and beside a mutex + condition-variable queue carrying the same records.
#include <benchmark/benchmark.h>

#include <stdint.h>
#include <string.h>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Threads/ThreadedStreamBuffer.h"

namespace
{
    const size_t kRingSize = 64 * 1024;
    const size_t kRecordsPerIteration = 1 << 20;
    // A batch of 32 records of at most 64 bytes is 2048 bytes, a small part of the 65536-byte
    // ring, so many batches fit at once.
    const size_t kSubmitEvery = 32;

    // A bounded byte ring guarded by one mutex, with a condition variable per side: the usual
    // lock-based way to hand records from one thread to another.
    class LockedRecordQueue
    {
    public:
        explicit LockedRecordQueue(size_t size) : m_Ring(size), m_Head(0), m_Tail(0) {}

        // Blocks until the whole record fits. A record larger than the ring would wait forever,
        // since even an empty ring has too little room.
        void Push(const void* data, size_t size)
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            // Tail minus head is the number of bytes in use. With tail 65600 and head 64 all 65536
            // bytes are taken, so the writer waits.
            m_NotFull.wait(lock, [&] { return m_Ring.size() - (m_Tail - m_Head) >= size; });
            Copy(m_Tail, data, size);
            m_Tail += size;
            // Waking one thread is enough, because each side has a single thread.
            m_NotEmpty.notify_one();
        }

        // The ring stores bare bytes without record boundaries, so the reader has to ask for the
        // same sizes in the same order as they were pushed.
        void Pop(void* data, size_t size)
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_NotEmpty.wait(lock, [&] { return m_Tail - m_Head >= size; });
            CopyOut(m_Head, data, size);
            m_Head += size;
            m_NotFull.notify_one();
        }

    private:
        // Splits the copy where it meets the end of the ring. At position 65532 a 16-byte record
        // puts 4 bytes at the end and 12 at the start; without a wrap the second copy has length
        // zero. The caller holds the lock and has checked the room.
        void Copy(size_t position, const void* data, size_t size)
        {
            size_t offset = position % m_Ring.size();
            size_t first = std::min(size, m_Ring.size() - offset);
            memcpy(&m_Ring[offset], data, first);
            memcpy(&m_Ring[0], (const uint8_t*)data + first, size - first);
        }
        void CopyOut(size_t position, void* data, size_t size)
        {
            size_t offset = position % m_Ring.size();
            size_t first = std::min(size, m_Ring.size() - offset);
            memcpy(data, &m_Ring[offset], first);
            memcpy((uint8_t*)data + first, &m_Ring[0], size - first);
        }

        std::vector<uint8_t> m_Ring;
        // Running totals of bytes popped and pushed, reduced to a ring offset only when copying.
        // This tells a full ring from an empty one, though the offsets are equal in both cases.
        size_t m_Head, m_Tail;
        std::mutex m_Mutex;
        std::condition_variable m_NotEmpty, m_NotFull;
    };

    void FillPattern(std::vector<uint8_t>& bytes)
    {
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = (uint8_t)(i * 131 + 7);
    }
}

// ---- small records -----------------------------------------------------------------------------

static void BM_StreamBufferRecords(benchmark::State& state)
{
    const size_t recordSize = (size_t)state.range(0);
    std::vector<uint8_t> record(recordSize);
    FillPattern(record);
    // Receives one record at a time, so the record sizes registered below must not exceed 64.
    uint8_t sink[64];
    for (auto _ : state)
    {
        // A new stream and writer thread for each iteration, so their setup is timed too, spread
        // over about a million records.
        ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, kRingSize);
        std::thread writer([&] {
            for (size_t i = 0; i < kRecordsPerIteration; ++i)
            {
                // The record is written in place in the stream's memory and must be complete
                // before the submit that follows.
                memcpy(stream.GetWriteDataPointer(recordSize), record.data(), recordSize);
                if (i % kSubmitEvery == kSubmitEvery - 1)
                    stream.WriteSubmitData();
            }
            // Covers a last batch of fewer than 32 records. With the present count the loop's last
            // turn, i = 1048575, has already submitted.
            stream.WriteSubmitData();
        });
        for (size_t i = 0; i < kRecordsPerIteration; ++i)
        {
            // Copied out before the release below, after which the writer may reuse the space.
            memcpy(sink, stream.GetReadDataPointer(recordSize), recordSize);
            benchmark::DoNotOptimize(sink);
            if (i % kSubmitEvery == kSubmitEvery - 1)
                stream.ReadReleaseData();
        }
        stream.ReadReleaseData();
        // The writer uses the stream by reference, so it has to finish before the stream is
        // destroyed at the end of the iteration.
        writer.join();
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * kRecordsPerIteration * recordSize));
    state.SetItemsProcessed((int64_t)(state.iterations() * kRecordsPerIteration));
}
BENCHMARK(BM_StreamBufferRecords)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_MemcpyRecords(benchmark::State& state)
{
    // The same records copied in and out of a ring of the same size on one thread: the cost of
    // the bytes alone.
    const size_t recordSize = (size_t)state.range(0);
    std::vector<uint8_t> record(recordSize), ring(kRingSize);
    FillPattern(record);
    uint8_t sink[64];
    for (auto _ : state)
    {
        size_t position = 0;
        for (size_t i = 0; i < kRecordsPerIteration; ++i)
        {
            // Starts over before a record would cross the end, so no record is split. The sizes 4,
            // 16 and 64 all divide the ring size, so no bytes are left over there.
            if (position + recordSize > kRingSize)
                position = 0;
            memcpy(&ring[position], record.data(), recordSize);
            benchmark::ClobberMemory();
            memcpy(sink, &ring[position], recordSize);
            benchmark::DoNotOptimize(sink);
            position += recordSize;
        }
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * kRecordsPerIteration * recordSize));
    state.SetItemsProcessed((int64_t)(state.iterations() * kRecordsPerIteration));
}
BENCHMARK(BM_MemcpyRecords)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_MutexQueueRecords(benchmark::State& state)
{
    const size_t recordSize = (size_t)state.range(0);
    // The rates below are computed from this smaller count, so bytes and items per second compare
    // with the other benchmarks, but time per iteration does not.
    const size_t records = kRecordsPerIteration / 4; // the locked queue is far slower
    std::vector<uint8_t> record(recordSize);
    FillPattern(record);
    uint8_t sink[64];
    for (auto _ : state)
    {
        LockedRecordQueue queue(kRingSize);
        std::thread writer([&] {
            // Each record takes the lock and notifies by itself, without the batches of 32 the
            // stream uses.
            for (size_t i = 0; i < records; ++i)
                queue.Push(record.data(), recordSize);
        });
        for (size_t i = 0; i < records; ++i)
        {
            queue.Pop(sink, recordSize);
            benchmark::DoNotOptimize(sink);
        }
        writer.join();
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * records * recordSize));
    state.SetItemsProcessed((int64_t)(state.iterations() * records));
}
BENCHMARK(BM_MutexQueueRecords)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- large blobs -------------------------------------------------------------------------------

static void BM_StreamBufferBlob(benchmark::State& state)
{
    const size_t blobSize = (size_t)state.range(0);
    std::vector<uint8_t> blob(blobSize), received(blobSize);
    FillPattern(blob);
    // One stream serves all iterations, unlike in the record benchmark. Each iteration reads as
    // many bytes as it writes, so the next starts with nothing left over.
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, kRingSize);
    const size_t chunk = stream.GetMaxNonStreamSize() / 2;
    for (auto _ : state)
    {
        // The blob is at least four times the ring, 262144 against 65536 bytes, so writer and
        // reader must run at the same time. Both sides pass the same size and the same last two
        // arguments.
        std::thread writer([&] { stream.WriteStreamingData(blob.data(), blob.size(), 16, chunk); });
        stream.ReadStreamingData(received.data(), received.size(), 16, chunk);
        writer.join();
        benchmark::DoNotOptimize(received.data());
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * blobSize));
}
BENCHMARK(BM_StreamBufferBlob)->Arg(256 << 10)->Arg(16 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_MemcpyBlob(benchmark::State& state)
{
    const size_t blobSize = (size_t)state.range(0);
    std::vector<uint8_t> blob(blobSize), received(blobSize);
    FillPattern(blob);
    for (auto _ : state)
    {
        // A single direct copy, whereas the locked queue copies each byte twice, into the ring and
        // out again.
        memcpy(received.data(), blob.data(), blobSize);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * blobSize));
}
BENCHMARK(BM_MemcpyBlob)->Arg(256 << 10)->Arg(16 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_MutexQueueBlob(benchmark::State& state)
{
    const size_t blobSize = (size_t)state.range(0);
    const size_t chunk = kRingSize / 4; // the same piece size as the stream
    std::vector<uint8_t> blob(blobSize), received(blobSize);
    FillPattern(blob);
    for (auto _ : state)
    {
        LockedRecordQueue queue(kRingSize);
        std::thread writer([&] {
            // The minimum shortens the last piece when the blob is not a multiple of the chunk.
            // Both registered sizes are: 262144 bytes make 16 pieces of 16384.
            for (size_t offset = 0; offset < blobSize; offset += chunk)
                queue.Push(blob.data() + offset, std::min(chunk, blobSize - offset));
        });
        // Pops follow the same sequence of piece sizes as the pushes, and each lands at its own
        // offset, so the blob is rebuilt in order.
        for (size_t offset = 0; offset < blobSize; offset += chunk)
            queue.Pop(received.data() + offset, std::min(chunk, blobSize - offset));
        writer.join();
        benchmark::DoNotOptimize(received.data());
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * blobSize));
}
BENCHMARK(BM_MutexQueueBlob)->Arg(256 << 10)->Arg(16 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
