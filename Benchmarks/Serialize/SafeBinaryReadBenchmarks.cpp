/*
 * Times reading a stored set of 100,000 records in three ways: a plain streamed read that trusts
 * the layout, a safe read guided by the stored type tree into the same layout, and a safe read
 * into a changed record. The bytes and their type tree are produced once, on first use, and shared
 * by the three. Each iteration reads into an empty set, so allocating the vectors counts equally
 * in all of them. Rates are based on the stored size, so they compare directly.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeConverters.h"

namespace
{
// One record as stored; the evolved form below reads m_ID as float and has lost m_Flags.
struct Record
{
    float position[3];
    int32_t id;
    uint8_t layer;
    // Fills the gap before `flags` in memory and is never transferred, so a stored record is
    // smaller than the struct.
    uint8_t pad[3];
    uint16_t flags;
    double weight;
    static const char* GetTypeString() { return "Record"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position[0], "x");
        transfer.Transfer(position[1], "y");
        transfer.Transfer(position[2], "z");
        transfer.Transfer(id, "m_ID");
        transfer.Transfer(layer, "m_Layer");
        transfer.Transfer(flags, "m_Flags");
        transfer.Transfer(weight, "m_Weight");
    }
};

struct EvolvedRecord
{
    float position[3];
    // Stored as int32_t, so the safe read has to convert it for each record.
    float id;
    uint8_t layer;
    double weight;
    // The same type name as Record, so the stored tree is matched field by field instead of being
    // seen as another type.
    static const char* GetTypeString() { return "Record"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position[0], "x");
        transfer.Transfer(position[1], "y");
        transfer.Transfer(position[2], "z");
        transfer.Transfer(id, "m_ID");
        transfer.Transfer(layer, "m_Layer");
        transfer.Transfer(weight, "m_Weight");
    }
};

// The type and field names do not depend on R, so data written from DataSet<Record> can be read
// into DataSet<EvolvedRecord>.
template<class R>
struct DataSet
{
    std::vector<R> records;
    std::vector<int32_t> indices;
    static const char* GetTypeString() { return "DataSet"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(records, "m_Records");
        transfer.Transfer(indices, "m_Indices");
    }
};

const size_t kRecords = 100000;
// The transferred fields only: position, id, layer, flags and weight, 27 bytes without padding.
const size_t kRecordBytes = 12 + 4 + 1 + 2 + 8;
// Each array has a 4-byte count in front: 4 + 2,700,000 + 4 + 400,000 = 3,100,008 bytes.
const size_t kDataBytes = 4 + kRecords * kRecordBytes + 4 + kRecords * 4;

struct Stored
{
    dynamic_array<unsigned char> bytes;
    TypeTree tree;
    Stored()
    {
        DataSet<Record> set;
        set.records.resize(kRecords);
        set.indices.resize(kRecords);
        for (size_t i = 0; i < kRecords; ++i)
        {
            // The narrow fields wrap: record 70,000 gets layer 112 and flags 4464.
            set.records[i] = Record{{(float)i, 1.0f, 2.0f}, (int32_t)i, (uint8_t)i, {0, 0, 0}, (uint16_t)i, 0.5 * i};
            set.indices[i] = (int32_t)(kRecords - i);
        }
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        write.Transfer(set, "Base");
        // Ends the cached write; `bytes` is complete only after this.
        write.GetCachedWriter().CompleteWriting();
        // Generated from the same set with the same flags as the write, so the tree describes
        // exactly the layout in `bytes`.
        GenerateTypeTreeForValue(set, "Base", tree, kNoTransferInstructionFlags);
    }
};

const Stored& GetStored()
{
    static Stored stored;
    return stored;
}

void BM_DataSetStreamedRead(benchmark::State& state)
{
    // A working copy, because GetStored gives const access to the shared data; made before the
    // timing starts.
    dynamic_array<unsigned char> bytes = GetStored().bytes;
    for (auto _ : state)
    {
        DataSet<Record> set;
        MemoryCacheReader source(bytes);
        StreamedBinaryRead<false> read;
        read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
        read.Transfer(set, "Base");
        benchmark::DoNotOptimize(read.GetCachedReader().End());
        benchmark::DoNotOptimize(set.records.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kDataBytes);
}
BENCHMARK(BM_DataSetStreamedRead);

template<class R>
void SafeRead(benchmark::State& state)
{
    // The converters must be in place before the reads, since the evolved record needs one for its
    // retyped id. The cleanup at the end pairs with this call, so each run leaves them as it found
    // them.
    InitializeStdConverters();
    const Stored& stored = GetStored();
    dynamic_array<unsigned char> bytes = stored.bytes;
    for (auto _ : state)
    {
        DataSet<R> set;
        MemoryCacheReader source(bytes);
        SafeBinaryRead read;
        // The tree passed here describes what was stored, while R's Transfer says what is wanted;
        // the read reconciles the two by field name and type.
        read.Init(stored.tree.Root(), 0, bytes.size(), kNoTransferInstructionFlags);
        read.InitRead(source);
        read.Transfer(set, "Base");
        benchmark::DoNotOptimize(read.GetCachedReader().End());
        benchmark::DoNotOptimize(set.records.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kDataBytes);
    CleanupStdConverters();
}

// Same layout as stored: every record located by arithmetic.
void BM_DataSetSafeRead(benchmark::State& state)
{
    SafeRead<Record>(state);
}
BENCHMARK(BM_DataSetSafeRead);

// A retyped and a dropped field: a converter per record and one walked node.
void BM_DataSetSafeReadEvolved(benchmark::State& state)
{
    SafeRead<EvolvedRecord>(state);
}
BENCHMARK(BM_DataSetSafeReadEvolved);
} // namespace
