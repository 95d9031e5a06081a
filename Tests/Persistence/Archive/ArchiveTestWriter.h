#pragma once
// Test-only builders of archive bytes in every stored form, so the reader can be checked against
// layouts the player never writes itself (LZMA, LZ4HC, old signatures, compressed blocks info).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Tests/Support/TestBytes.h"

namespace archivetest
{
using TestSupport::Bytes;

struct ByteWriter
{
    Bytes b;
    void U8(uint8_t v) { b.push_back(v); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void U64(uint64_t v);
    void Str(const std::string& s);
    void Raw(const void* data, size_t size);
    void Raw(const Bytes& bytes) { Raw(bytes.data(), bytes.size()); }
    void PutU32At(size_t position, uint32_t v);
};

struct TestNode
{
    std::string path;
    Bytes data;
    uint32_t flags;
};

// Deterministic content: compressible text-like bytes, or noise that does not compress.
Bytes MakeData(size_t size, uint32_t seed, bool compressible);

// 5 property bytes + raw LZMA data (with end marker).
Bytes LzmaCompress(const uint8_t* data, size_t size);
// The same form with any legal literal-context, literal-position and position bits (the LZMA SDK's
// encoder; liblzma writes only lc + lp <= 4).
Bytes LzmaCompressWithSettings(const uint8_t* data, size_t size, int lc, int lp, int pb);
Bytes Lz4Compress(const uint8_t* data, size_t size);
Bytes Lz4HCCompress(const uint8_t* data, size_t size);

enum BlockKind
{
    kBlocksRaw,
    kBlocksLz4,
    kBlocksLz4HC,
    kBlocksLzma,
    kBlocksLzmaStreamed
};

struct FsOptions
{
    BlockKind blocks = kBlocksLz4;
    uint32_t chunkSize = 131072;
    int blocksInfoCompression = 0; // 0 raw, 1 LZMA, 2 LZ4, 3 LZ4HC
    bool webSignature = false;
    bool blocksInfoAtEnd = false;
    bool directoryInBlocksInfo = true;
    uint32_t version = 6;
    bool recordSize = true; // false leaves the header's size 0 (allowed with the blocks info at the start)
};

Bytes BuildFsArchive(std::vector<TestNode> nodes, const FsOptions& options);
Bytes BuildOldWebArchive(std::vector<TestNode> nodes, uint32_t version);
Bytes BuildRawArchive(std::vector<TestNode> nodes, uint32_t version);
Bytes BuildIndexedArchive(std::vector<TestNode> nodes, BlockKind blocks, uint32_t chunkSize);

std::vector<TestNode> SampleNodes();

struct NamedArchive
{
    const char* name;
    Bytes bytes;
};
// The nodes stored in every form and variant the reader knows.
std::vector<NamedArchive> BuildEveryForm(const std::vector<TestNode>& nodes);
} // namespace archivetest
