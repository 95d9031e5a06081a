/*
 * Measures the binary transfers on arrays of small mixed-field objects, beside a plain memcpy of
 * as many bytes as the floor. Writers send each object through its Transfer into a byte array;
 * readers run the same Transfer over such an array, with or without byte swapping. The input is
 * prepared before each timed loop, while the writer or reader itself is set up anew in every
 * iteration. A second group repeats write, read and copy on about 64 MiB, with the source objects
 * shared through a static vector.
 */
#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

namespace
{
// Takes 28 bytes in the stream but typically 32 in memory, where alignment puts a gap before
// `weight`. That is why the objects are transferred field by field and the rates use the stream
// size.
struct BenchObject
{
    float position[3];
    int32_t id;
    bool active;
    uint8_t layer;
    uint16_t flags;
    double weight;
    static const char* GetTypeString() { return "BenchObject"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position[0], "x");
        transfer.Transfer(position[1], "y");
        transfer.Transfer(position[2], "z");
        transfer.Transfer(id, "m_ID");
        transfer.Transfer(active, "m_Active");
        transfer.Transfer(layer, "m_Layer");
        transfer.Transfer(flags, "m_Flags");
        transfer.Transfer(weight, "m_Weight");
    }
};

const size_t kObjects = 100000;
// 12 + 4 + 1 + 1 + 2 + 8 = 28 bytes an object, 2,800,000 in all. It must follow any change to
// BenchObject::Transfer: the rates and the swapped read's buffer depend on it.
const size_t kStreamBytes = kObjects * 28;

std::vector<BenchObject> MakeObjects()
{
    std::vector<BenchObject> objects(kObjects);
    // The values vary with the index, and the narrow fields wrap: object 300 gets layer 44, and
    // odd objects are active.
    for (size_t i = 0; i < kObjects; ++i)
        objects[i] = BenchObject{{(float)i, 1.0f, 2.0f}, (int32_t)i, (i & 1) != 0, (uint8_t)i, (uint16_t)i, 0.5 * i};
    return objects;
}

void BM_StreamedWrite(benchmark::State& state)
{
    std::vector<BenchObject> objects = MakeObjects();
    dynamic_array<unsigned char> data;
    for (auto _ : state)
    {
        MemoryCacheWriter sink(data);
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        for (BenchObject& o : objects)
            write.Transfer(o, "o");
        // Completes the cached write, so that the whole stream is in `data` before the iteration
        // ends.
        write.GetCachedWriter().CompleteWriting();
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kStreamBytes);
}
BENCHMARK(BM_StreamedWrite);

void BM_StreamedRead(benchmark::State& state)
{
    std::vector<BenchObject> objects = MakeObjects();
    dynamic_array<unsigned char> data;
    {
        // Writes the input once, untimed. The block ends the writer's life before any reader opens
        // the same array.
        MemoryCacheWriter sink(data);
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        for (BenchObject& o : objects)
            write.Transfer(o, "o");
        write.GetCachedWriter().CompleteWriting();
    }
    for (auto _ : state)
    {
        MemoryCacheReader source(data);
        StreamedBinaryRead<false> read;
        read.Init(kNoTransferInstructionFlags).InitRead(source, 0, data.size());
        // Reads into objects that already exist, so no allocation is timed. There are as many as
        // were written, so the reads use up the stream exactly.
        for (BenchObject& o : objects)
            read.Transfer(o, "o");
        benchmark::DoNotOptimize(read.GetCachedReader().End());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kStreamBytes);
}
BENCHMARK(BM_StreamedRead);

void BM_StreamedReadSwapped(benchmark::State& state)
{
    std::vector<BenchObject> objects = MakeObjects();
    dynamic_array<unsigned char> data;
    // Zeros stand in for a stream of the other byte order: they read as valid values whichever way
    // they are swapped, and the swapping is done all the same. The size has to cover all kObjects
    // reads.
    data.resize_initialized(kStreamBytes, 0);
    for (auto _ : state)
    {
        MemoryCacheReader source(data);
        // The true argument selects the byte-swapping reader; otherwise the loop matches
        // BM_StreamedRead, so the difference between the two is the cost of swapping.
        StreamedBinaryRead<true> read;
        read.Init(kNoTransferInstructionFlags).InitRead(source, 0, data.size());
        for (BenchObject& o : objects)
            read.Transfer(o, "o");
        benchmark::DoNotOptimize(read.GetCachedReader().End());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kStreamBytes);
}
BENCHMARK(BM_StreamedReadSwapped);

// The floor: copying the same number of bytes in one go.
void BM_Memcpy(benchmark::State& state)
{
    // Both buffers are filled before the loop, so first-touch page faults stay out of the timing.
    std::vector<unsigned char> from(kStreamBytes, 1), to(kStreamBytes);
    for (auto _ : state)
    {
        memcpy(to.data(), from.data(), kStreamBytes);
        benchmark::DoNotOptimize(to.data());
        // Makes the copied bytes count as observed, so the memcpy cannot be optimized away.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kStreamBytes);
}
BENCHMARK(BM_Memcpy);
// 64 MiB of objects: streamed write and read beside copying the same number of bytes.
const size_t kLargeObjects = ((size_t)64 << 20) / 28;
// The division rounds down: 2,396,745 objects of 28 bytes make 67,108,860 bytes, 4 short of 64
// MiB. Multiplying back keeps the rates and the memcpy buffers at the true stream size.
const size_t kLargeStreamBytes = kLargeObjects * 28;

// Built on the first call and kept for the rest of the run, so the large benchmarks do not each
// pay for some 73 MiB of objects.
std::vector<BenchObject>& LargeObjects()
{
    static std::vector<BenchObject> objects;
    if (objects.empty())
    {
        objects.resize(kLargeObjects);
        for (size_t i = 0; i < kLargeObjects; ++i)
            objects[i] = BenchObject{{(float)i, 1.0f, 2.0f}, (int32_t)i, (i & 1) != 0, (uint8_t)i, (uint16_t)i, 0.5 * i};
    }
    return objects;
}

// Serves as the timed body of the large write and as the untimed preparation of the large read, so
// what is read is exactly what the write benchmark produces.
void WriteLarge(dynamic_array<unsigned char>& data)
{
    MemoryCacheWriter sink(data);
    StreamedBinaryWrite<false> write;
    write.Init(kNoTransferInstructionFlags).InitWrite(sink);
    for (BenchObject& o : LargeObjects())
        write.Transfer(o, "o");
    write.GetCachedWriter().CompleteWriting();
}

void BM_StreamedWrite64MiB(benchmark::State& state)
{
    // The result is ignored on purpose: this call builds the shared objects now, so that the first
    // timed iteration does not.
    LargeObjects();
    dynamic_array<unsigned char> data;
    for (auto _ : state)
    {
        WriteLarge(data);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kLargeStreamBytes);
}
BENCHMARK(BM_StreamedWrite64MiB)->Unit(benchmark::kMillisecond);

void BM_StreamedRead64MiB(benchmark::State& state)
{
    dynamic_array<unsigned char> data;
    WriteLarge(data);
    // A separate destination of the same count, so the reads do not write into the shared source
    // objects.
    std::vector<BenchObject> objects(kLargeObjects);
    for (auto _ : state)
    {
        MemoryCacheReader source(data);
        StreamedBinaryRead<false> read;
        read.Init(kNoTransferInstructionFlags).InitRead(source, 0, data.size());
        for (BenchObject& o : objects)
            read.Transfer(o, "o");
        benchmark::DoNotOptimize(read.GetCachedReader().End());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kLargeStreamBytes);
}
BENCHMARK(BM_StreamedRead64MiB)->Unit(benchmark::kMillisecond);

void BM_Memcpy64MiB(benchmark::State& state)
{
    // Sized by the stream, not by the objects in memory, so it moves the same number of bytes as
    // the large write and read.
    std::vector<unsigned char> from(kLargeStreamBytes, 1), to(kLargeStreamBytes);
    for (auto _ : state)
    {
        memcpy(to.data(), from.data(), kLargeStreamBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kLargeStreamBytes);
}
BENCHMARK(BM_Memcpy64MiB)->Unit(benchmark::kMillisecond);
} // namespace
