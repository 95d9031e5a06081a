// Reading archives through the archive file system beside the compression libraries decoding the
// same blocks directly, and the creator beside LZ4 compressing the same chunks.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <lz4.h>
#include <lzma.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Persistence/Archive/ArchiveDataSource.h"
#include "Runtime/Persistence/Archive/ArchiveFileSystem.h"
#include "Runtime/Persistence/Archive/ArchiveStorageCreator.h"
#include "Runtime/Persistence/Archive/ArchiveStorageHeader.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"

using namespace ArchiveStorageHeader;

namespace
{
// 256 MiB is exactly 2048 chunks of 128 KiB, so no block comes out short. BM_Lz4LibraryCompress
// relies on this: it passes a full kChunkSize for each position without clamping the last one.
const size_t kDataSize = 256u << 20;
const uint32_t kChunkSize = 131072;
const size_t kReadPiece = 1u << 20;

// Built on the first call and kept for the process, so the benchmarks share one buffer and the
// returned reference stays valid. The generator starts from a fixed seed, which makes the bytes
// the same in every run.
const std::vector<uint8_t>& Content()
{
    static std::vector<uint8_t> data;
    if (data.empty())
    {
        // Words in random order with the odd number: LZ4 stores it in about half its size.
        static const char* const kWords[] = {"archive", "block",   "node",    "level",  "asset",   "bundle",
                                             "texture", "mesh",    "shader",  "audio",  "clip",    "scene",
                                             "object",  "prefab",  "sprite",  "font",   "material", "light",
                                             "camera",  "terrain", "physics", "script", "input",   "player",
                                             "quality", "build",   "time",    "screen", "cache",   "stream",
                                             "window",  "frame"};
        // The last pass may start one byte short of kDataSize and add at most 14 bytes: an
        // eight-letter word, five digits and a space. The spare 64 therefore rule out a
        // reallocation.
        data.reserve(kDataSize + 64);
        uint32_t x = 12345;
        while (data.size() < kDataSize)
        {
            x = x * 1664525u + 1013904223u;
            // The top five bits give 0..31, one index for each of the 32 words; the table and the
            // shift have to change together.
            const char* word = kWords[x >> 27];
            data.insert(data.end(), word, word + strlen(word));
            // About one word in eight gets a number of 0..65535 attached without a space, as in
            // "mesh512 ".
            if (((x >> 8) & 7) == 0)
            {
                char number[16];
                int n = snprintf(number, sizeof(number), "%u", (x >> 12) & 0xFFFF);
                data.insert(data.end(), number, number + n);
            }
            data.push_back(' ');
        }
        // Cuts the overshoot, possibly in the middle of a word, so the size checks against
        // kDataSize hold exactly.
        data.resize(kDataSize);
    }
    return data;
}

// One chunk compressed on its own. The unpacked size is kept beside it because a raw LZ4 block
// doesn't record it and both library decoders need it as their output limit.
struct StoredBlock
{
    uint32_t uncompressedSize;
    std::vector<uint8_t> stored;
};

// Returns a five-byte header, the properties byte and the dictionary size, followed by a raw LZMA1
// stream. The raw encoder writes no header itself, so it is put together here. An encoder that
// can't be set up gives an empty vector.
std::vector<uint8_t> LzmaBlock(const uint8_t* data, size_t size)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 1);
    // 256 KiB, twice a chunk, so matches can reach back over the whole chunk.
    // BM_LzmaLibraryDecompress repeats this preset and size instead of parsing the header, so both
    // places must agree.
    options.dict_size = 1 << 18;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK)
        return {};
    std::vector<uint8_t> out(5 + size + size / 2 + 1024);
    // With the preset's lc 3, lp 0 and pb 2 this is (2 * 5 + 0) * 9 + 3 = 93. The dictionary size
    // follows with its lowest byte first.
    out[0] = (uint8_t)((options.pb * 5 + options.lp) * 9 + options.lc);
    for (int i = 0; i < 4; ++i)
        out[1 + i] = (uint8_t)(options.dict_size >> (8 * i));
    stream.next_in = data;
    stream.avail_in = size;
    stream.next_out = out.data() + 5;
    stream.avail_out = out.size() - 5;
    // The whole input is already present, so each call asks to finish; a completed stream ends the
    // loop with LZMA_STREAM_END.
    while (lzma_code(&stream, LZMA_FINISH) == LZMA_OK)
    {
    }
    // avail_out is the unused tail, so what remains is the header plus the encoded bytes.
    out.resize(out.size() - stream.avail_out);
    lzma_end(&stream);
    return out;
}

std::vector<StoredBlock> CutBlocks(int type)
{
    const std::vector<uint8_t>& data = Content();
    std::vector<StoredBlock> blocks;
    for (size_t pos = 0; pos < data.size(); pos += kChunkSize)
    {
        size_t n = std::min<size_t>(kChunkSize, data.size() - pos);
        StoredBlock block;
        block.uncompressedSize = (uint32_t)n;
        if (type == kCompressionLz4)
        {
            // The worst-case bound leaves room even for a chunk that doesn't shrink; the vector is
            // then cut to the size LZ4 reports.
            block.stored.resize(LZ4_compressBound((int)n));
            int r = LZ4_compress_default((const char*)data.data() + pos, (char*)block.stored.data(), (int)n,
                                         (int)block.stored.size());
            block.stored.resize(r);
        }
        else
        {
            block.stored = LzmaBlock(data.data() + pos, n);
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

// Lays the archive out in memory as header, blocks info with the directory, then the stored blocks
// back to back in the order of their entries.
std::vector<uint8_t> BuildArchive(const std::vector<StoredBlock>& blocks, int type)
{
    BlocksInfo info;
    for (const StoredBlock& b : blocks)
        info.storageBlocks.push_back({b.uncompressedSize, (uint32_t)b.stored.size(), (uint16_t)type});
    DirectoryInfo directory;
    directory.nodes.push_back({0, kDataSize, 0, "data.bin"});
    // Serialized before the header, which has to carry its size. It is stored uncompressed, hence
    // the two equal sizes.
    ArchiveMemoryOutput blocksInfo;
    WriteBlocksInfo(blocksInfo, info);
    WriteDirectoryInfo(blocksInfo, directory);
    Header header;
    header.compressedBlocksInfoSize = header.uncompressedBlocksInfoSize = (uint32_t)blocksInfo.bytes.size();
    header.flags = kArchiveDirectoryInBlocksInfo;
    ArchiveMemoryOutput out;
    WriteHeader(out, header);
    out.Write(blocksInfo.bytes.data(), blocksInfo.bytes.size());
    for (const StoredBlock& b : blocks)
        out.Write(b.stored.data(), b.stored.size());
    return out.bytes;
}

struct Fixture
{
    std::vector<StoredBlock> blocks;
    std::vector<uint8_t> archive;
};

// Compressing 256 MiB is slow and the library may call a benchmark function several times, so each
// type is built once, outside the timed loops. The archive and the direct decoder thus work on
// identical blocks.
Fixture& GetFixture(int type)
{
    static Fixture fixtures[2];
    Fixture& f = fixtures[type == kCompressionLz4 ? 0 : 1];
    if (f.blocks.empty())
    {
        f.blocks = CutBlocks(type);
        f.archive = BuildArchive(f.blocks, type);
    }
    return f;
}

// The mount is outside the timing; each iteration opens the file, reads it to the end in 1 MiB
// pieces, each as long as eight chunks, and closes it.
void ReadThroughArchiveFileSystem(benchmark::State& state, int type)
{
    Fixture& f = GetFixture(type);
    ArchiveFileSystem fs("/bench");
    if (!fs.MountArchiveFromMemory(f.archive.data(), f.archive.size(), false))
    {
        state.SkipWithError("mount failed");
        return;
    }
    std::vector<uint8_t> buffer(kReadPiece);
    for (auto _ : state)
    {
        FileAccessor file;
        if (!file.Open(FileSystemEntry("/bench/data.bin", &fs), kFilePermissionRead))
        {
            state.SkipWithError("open failed");
            break;
        }
        uint64_t total = 0, got = 0;
        while (file.Read(kReadPiece, buffer.data(), &got) && got > 0)
            total += got;
        // The read loop ends the same way on a failure as at the end of the file; only the total
        // tells them apart.
        if (total != kDataSize)
            state.SkipWithError("short read");
        file.Close();
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kDataSize);
    fs.UnmountArchiveFromMemory(f.archive.data());
}

void BM_ArchiveReadLz4(benchmark::State& state)
{
    ReadThroughArchiveFileSystem(state, kCompressionLz4);
}

void BM_ArchiveReadLzma(benchmark::State& state)
{
    ReadThroughArchiveFileSystem(state, kCompressionLzma);
}

void BM_Lz4LibraryDecompress(benchmark::State& state)
{
    Fixture& f = GetFixture(kCompressionLz4);
    // Each block overwrites the same chunk-sized buffer, enough because CutBlocks never makes a
    // larger one.
    std::vector<uint8_t> out(kChunkSize);
    for (auto _ : state)
    {
        for (const StoredBlock& b : f.blocks)
            LZ4_decompress_safe((const char*)b.stored.data(), (char*)out.data(), (int)b.stored.size(),
                                (int)b.uncompressedSize);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kDataSize);
}

void BM_LzmaLibraryDecompress(benchmark::State& state)
{
    Fixture& f = GetFixture(kCompressionLzma);
    std::vector<uint8_t> out(kChunkSize);
    for (auto _ : state)
    {
        for (const StoredBlock& b : f.blocks)
        {
            // Blocks are independent streams, so each needs a fresh decoder, and its setup counts
            // in the measured time.
            lzma_options_lzma options;
            lzma_lzma_preset(&options, 1);
            options.dict_size = 1 << 18;
            lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
            lzma_stream stream = LZMA_STREAM_INIT;
            if (lzma_raw_decoder(&stream, filters) != LZMA_OK)
            {
                state.SkipWithError("lzma_raw_decoder failed");
                return;
            }
            // Skips the header LzmaBlock put in front; the raw decoder expects only the stream.
            stream.next_in = b.stored.data() + 5;
            stream.avail_in = b.stored.size() - 5;
            stream.next_out = out.data();
            stream.avail_out = b.uncompressedSize;
            // Stops once the known unpacked size has been produced, without having to reach an end
            // marker.
            while (stream.avail_out > 0 && lzma_code(&stream, LZMA_RUN) == LZMA_OK)
            {
            }
            lzma_end(&stream);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kDataSize);
}

void BM_ArchiveCreatorLz4(benchmark::State& state)
{
    const std::vector<uint8_t>& data = Content();
    // mkdtemp replaces the X's in place, so this must be a writable array; afterwards it holds the
    // folder's name.
    char pattern[] = "/tmp/archive-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string path = std::string(pattern) + "/created.ostra3d";
    for (auto _ : state)
    {
        ArchiveStorageCreator creator;
        // The steps depend on this order, and the first failure skips the rest.
        bool ok = creator.Initialize(path.c_str(), false) && creator.BeginBlock(kCompressionLz4, 5, kChunkSize) &&
                  creator.AppendData("data.bin", 0, data.data(), data.size()) && creator.Finalize(nullptr);
        if (!ok)
            state.SkipWithError("creator failed");
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kDataSize);
    // rmdir removes only an empty folder, so the file goes first.
    unlink(path.c_str());
    rmdir(pattern);
}

void BM_Lz4LibraryCompress(benchmark::State& state)
{
    const std::vector<uint8_t>& data = Content();
    // Smaller than LZ4's worst-case bound, which is enough only while the content compresses; LZ4
    // returns 0 for a chunk that doesn't fit.
    std::vector<uint8_t> out(kChunkSize);
    for (auto _ : state)
    {
        for (size_t pos = 0; pos < data.size(); pos += kChunkSize)
            LZ4_compress_default((const char*)data.data() + pos, (char*)out.data(), (int)kChunkSize, (int)kChunkSize);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kDataSize);
}
} // namespace

// Each library reference is registered right after its archive counterpart, so the pairs stand
// together in the results.
BENCHMARK(BM_ArchiveReadLz4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lz4LibraryDecompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveReadLzma)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzmaLibraryDecompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveCreatorLz4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lz4LibraryCompress)->Unit(benchmark::kMillisecond);
