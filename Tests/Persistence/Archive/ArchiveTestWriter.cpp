/*
 * Turns a list of nodes into complete archive images in memory for the tests to read back. The
 * builders join the node contents into one data space and wrap it in a header and a directory; the
 * FS, web and indexed layouts may compress it, whole or in blocks. Numbers are big-endian, except
 * inside the LZMA headers. Directory offsets count from the start of the unpacked space, so when
 * the directory lies in that space its size must be known before it is written. Header fields
 * whose value is known only later are written as zero and patched in place.
 */
#include "Persistence/Archive/ArchiveTestWriter.h"

#include <algorithm>
#include <cstring>
#include <lz4.h>
#include <lz4hc.h>
#include <lzma.h>
#include <lzma/LzmaEnc.h>
#include <stdexcept>

namespace archivetest
{
// High byte first, whatever the host's order: 0x1234 becomes 12 34. U32 and U64 keep the same
// rule.
void ByteWriter::U16(uint16_t v)
{
    U8((uint8_t)(v >> 8));
    U8((uint8_t)v);
}

void ByteWriter::U32(uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        U8((uint8_t)(v >> s));
}

void ByteWriter::U64(uint64_t v)
{
    U32((uint32_t)(v >> 32));
    U32((uint32_t)v);
}

// The closing zero marks the end of the text, so s must hold no zero byte itself. The directory
// size functions count it as one byte per path.
void ByteWriter::Str(const std::string& s)
{
    Raw(s.data(), s.size());
    U8(0);
}

void ByteWriter::Raw(const void* data, size_t size)
{
    const uint8_t* p = (const uint8_t*)data;
    b.insert(b.end(), p, p + size);
}

// Overwrites four bytes that are already there and never grows the buffer: position + 4 must not
// exceed b.size().
void ByteWriter::PutU32At(size_t position, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[position + i] = (uint8_t)(v >> (24 - 8 * i));
}

Bytes MakeData(size_t size, uint32_t seed, bool compressible)
{
    Bytes out(size);
    // Unsigned arithmetic wraps at 32 bits, so a seed gives the same bytes on every platform.
    uint32_t x = seed * 2654435761u + 1;
    static const char kWords[] = "the quick brown fox jumps over a lazy dog and archives many small files ";
    for (size_t i = 0; i < size; ++i)
    {
        x = x * 1664525u + 1013904223u;
        // The top bits are used because the low bits of such a generator repeat after short
        // periods. For text, the top four bits shift the index by 0 to 15, which breaks up exact
        // repetition; sizeof - 1 keeps the terminating zero out.
        out[i] = compressible ? (uint8_t)kWords[(i + (x >> 28)) % (sizeof(kWords) - 1)] : (uint8_t)(x >> 24);
    }
    return out;
}

namespace
{
// The SDK passes its allocator object as first argument; malloc and free have no use for it.
void* SdkAlloc(void*, size_t size) { return malloc(size); }
void SdkFree(void*, void* p) { free(p); }
} // namespace

Bytes LzmaCompressWithSettings(const uint8_t* data, size_t size, int lc, int lp, int pb)
{
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = 5;
    props.dictSize = 1 << 20;
    props.lc = lc;
    props.lp = lp;
    props.pb = pb;
    ISzAlloc alloc = {SdkAlloc, SdkFree};
    // The encoder cannot grow its output, so the room allows for data that expands: half as much
    // again plus 4096 bytes, behind the five property bytes.
    Bytes out(LZMA_PROPS_SIZE + size + size / 2 + 4096);
    SizeT outSize = out.size() - LZMA_PROPS_SIZE;
    SizeT propsSize = LZMA_PROPS_SIZE;
    // outSize goes in as the room and comes back as the bytes written. The 1 after propsSize asks
    // for an end marker, which matches LzmaCompress.
    if (LzmaEncode(out.data() + LZMA_PROPS_SIZE, &outSize, data, size, &props, out.data(), &propsSize, 1, nullptr,
                   &alloc, &alloc) != SZ_OK)
        throw std::runtime_error("lzma sdk encode");
    out.resize(LZMA_PROPS_SIZE + outSize);
    return out;
}

// The raw encoder emits no header, so the property bytes are put together by hand once the stream
// is finished.
Bytes LzmaCompress(const uint8_t* data, size_t size)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    options.dict_size = 1 << 20;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK)
        throw std::runtime_error("lzma encoder");
    Bytes out(size + size / 2 + 4096);
    stream.next_in = data;
    stream.avail_in = size;
    stream.next_out = out.data();
    stream.avail_out = out.size();
    lzma_ret ret;
    // LZMA_FINISH is repeated until the end marker is out. Running out of room ends the loop with
    // another code, which throws below.
    do
        ret = lzma_code(&stream, LZMA_FINISH);
    while (ret == LZMA_OK);
    if (ret != LZMA_STREAM_END)
        throw std::runtime_error("lzma encode");
    out.resize(out.size() - stream.avail_out);
    lzma_end(&stream);
    Bytes result;
    // Preset 6 has lc 3, lp 0 and pb 2, so the byte is (2 * 5 + 0) * 9 + 3 = 93. The dictionary
    // size follows low byte first: 1 << 20 gives 00 00 10 00.
    result.push_back((uint8_t)((options.pb * 5 + options.lp) * 9 + options.lc));
    for (int i = 0; i < 4; ++i)
        result.push_back((uint8_t)(options.dict_size >> (8 * i)));
    result.insert(result.end(), out.begin(), out.end());
    return result;
}

Bytes Lz4Compress(const uint8_t* data, size_t size)
{
    // With the bound as room, the call cannot fail for lack of space. A result of 0 means failure
    // and yields an empty vector.
    Bytes out(LZ4_compressBound((int)size));
    int n = LZ4_compress_default((const char*)data, (char*)out.data(), (int)size, (int)out.size());
    out.resize(n > 0 ? n : 0);
    return out;
}

Bytes Lz4HCCompress(const uint8_t* data, size_t size)
{
    Bytes out(LZ4_compressBound((int)size));
    int n = LZ4_compress_HC((const char*)data, (char*)out.data(), (int)size, (int)out.size(), 9);
    out.resize(n > 0 ? n : 0);
    return out;
}

namespace
{
// Each node's offset is start plus the sizes of the nodes before it, so the order must be the one
// Concatenate uses.
void WriteCurrentNodes(ByteWriter& w, const std::vector<TestNode>& nodes, uint64_t start)
{
    w.U32((uint32_t)nodes.size());
    uint64_t offset = start;
    for (const TestNode& node : nodes)
    {
        w.U64(offset);
        w.U64(node.data.size());
        w.U32(node.flags);
        w.Str(node.path);
        offset += node.data.size();
    }
}

// Must match WriteCurrentNodes byte for byte: 4 for the count, then 8 + 8 + 4 + 1 and the path for
// each node. "level0" takes 27.
uint64_t CurrentDirectorySize(const std::vector<TestNode>& nodes)
{
    uint64_t size = 4;
    for (const TestNode& node : nodes)
        size += 21 + node.path.size();
    return size;
}

// The counterpart for WriteOldNodes: 4 + 4 + 1 and the path, so "level0" takes 15.
uint64_t OldDirectorySize(const std::vector<TestNode>& nodes)
{
    uint64_t size = 4;
    for (const TestNode& node : nodes)
        size += 9 + node.path.size();
    return size;
}

// The old layout puts the path first, has 32-bit offsets and sizes, and drops the node's flags.
void WriteOldNodes(ByteWriter& w, const std::vector<TestNode>& nodes, uint64_t start)
{
    w.U32((uint32_t)nodes.size());
    uint64_t offset = start;
    for (const TestNode& node : nodes)
    {
        w.Str(node.path);
        w.U32((uint32_t)offset);
        w.U32((uint32_t)node.data.size());
        offset += node.data.size();
    }
}

Bytes Concatenate(const std::vector<TestNode>& nodes)
{
    Bytes space;
    for (const TestNode& node : nodes)
        space.insert(space.end(), node.data.begin(), node.data.end());
    return space;
}

struct Block
{
    uint32_t uncompressedSize;
    Bytes stored;
    // The low six bits give the compression; 0x40 marks a streamed block.
    uint16_t flags;
};

// Except for the streamed kind, chunkSize must not be 0, or the loop would never advance. 250
// bytes with a chunk size of 100 give blocks of 100, 100 and 50; an empty space gives none.
std::vector<Block> CutBlocks(const Bytes& space, BlockKind kind, uint32_t chunkSize)
{
    std::vector<Block> blocks;
    if (kind == kBlocksLzmaStreamed)
    {
        // One block holds everything, so chunkSize is ignored, and there is no fallback to raw
        // storage.
        blocks.push_back({(uint32_t)space.size(), LzmaCompress(space.data(), space.size()), (uint16_t)(0x40 | 1)});
        return blocks;
    }
    for (size_t pos = 0; pos < space.size(); pos += chunkSize)
    {
        size_t n = std::min<size_t>(chunkSize, space.size() - pos);
        const uint8_t* p = space.data() + pos;
        Block block;
        block.uncompressedSize = (uint32_t)n;
        switch (kind)
        {
        case kBlocksRaw:
            block.stored.assign(p, p + n);
            block.flags = 0;
            break;
        case kBlocksLz4:
            block.stored = Lz4Compress(p, n);
            block.flags = 2;
            break;
        case kBlocksLz4HC:
            block.stored = Lz4HCCompress(p, n);
            block.flags = 3;
            break;
        default:
            block.stored = LzmaCompress(p, n);
            block.flags = 1;
            break;
        }
        // As real writers do: output that does not shrink is stored raw (equal sizes mean raw).
        if (block.stored.size() >= n)
        {
            block.stored.assign(p, p + n);
            // The flags must change along with the bytes, or a reader would try to decompress raw
            // data.
            block.flags = 0;
        }
        blocks.push_back(block);
    }
    return blocks;
}
} // namespace

Bytes BuildFsArchive(std::vector<TestNode> nodes, const FsOptions& options)
{
    Bytes space;
    uint64_t start = 0;
    if (!options.directoryInBlocksInfo)
    {
        ByteWriter dir;
        // The directory precedes the contents in the same space, so the first file starts right
        // after it. With the directory in the blocks info, offsets start at 0.
        start = CurrentDirectorySize(nodes);
        WriteCurrentNodes(dir, nodes, start);
        space = dir.b;
    }
    Bytes files = Concatenate(nodes);
    space.insert(space.end(), files.begin(), files.end());
    std::vector<Block> blocks = CutBlocks(space, options.blocks, options.chunkSize);

    ByteWriter info;
    for (int i = 0; i < 16; ++i)
        info.U8(0);
    info.U32((uint32_t)blocks.size());
    for (const Block& block : blocks)
    {
        info.U32(block.uncompressedSize);
        info.U32((uint32_t)block.stored.size());
        info.U16(block.flags);
    }
    if (options.directoryInBlocksInfo)
        WriteCurrentNodes(info, nodes, 0);
    // Unlike a data block, the blocks info stays compressed even if that makes it larger, so the
    // flags below always match the option.
    Bytes storedInfo = info.b;
    if (options.blocksInfoCompression == 1)
        storedInfo = LzmaCompress(info.b.data(), info.b.size());
    else if (options.blocksInfoCompression == 2)
        storedInfo = Lz4Compress(info.b.data(), info.b.size());
    else if (options.blocksInfoCompression == 3)
        storedInfo = Lz4HCCompress(info.b.data(), info.b.size());

    Bytes data;
    for (const Block& block : blocks)
        data.insert(data.end(), block.stored.begin(), block.stored.end());

    // The low bits repeat blocksInfoCompression; the higher ones tell a reader where the directory
    // and the blocks info lie.
    uint32_t flags = (uint32_t)options.blocksInfoCompression | (options.directoryInBlocksInfo ? 0x40 : 0) |
                     (options.blocksInfoAtEnd ? 0x80 : 0) | (options.webSignature ? 0x100 : 0);
    const std::string engineVersion = "5.x.x", engineRevision = "5.4.4p2";
    ByteWriter w;
    w.Str(options.webSignature ? "OstraWeb" : "OstraFS");
    w.U32(options.version);
    w.Str(engineVersion);
    w.Str(engineRevision);
    // The total is not known yet, so its position is kept. For the FS signature that is 8 + 4 + 6
    // + 8 = 26.
    size_t sizeField = w.b.size();
    w.U64(0);
    w.U32((uint32_t)storedInfo.size());
    w.U32((uint32_t)info.b.size());
    w.U32(flags);
    if (options.webSignature)
        w.U8(0); // the web form's header counts one byte more
    if (options.blocksInfoAtEnd)
    {
        w.Raw(data);
        w.Raw(storedInfo);
    }
    else
    {
        w.Raw(storedInfo);
        w.Raw(data);
    }
    uint64_t total = options.recordSize ? w.b.size() : 0;
    for (int i = 0; i < 8; ++i)
        w.b[sizeField + i] = (uint8_t)(total >> (56 - 8 * i));
    return w.b;
}

namespace
{
// Directory and contents form one space, stored as it is or, for the web form, as a single LZMA
// stream.
Bytes BuildOldForm(std::vector<TestNode> nodes, uint32_t version, bool web)
{
    ByteWriter dir;
    uint64_t start = OldDirectorySize(nodes);
    WriteOldNodes(dir, nodes, start);
    Bytes space = dir.b;
    Bytes files = Concatenate(nodes);
    space.insert(space.end(), files.begin(), files.end());

    Bytes stored;
    if (web)
    {
        Bytes lzma = LzmaCompress(space.data(), space.size());
        // The unpacked length goes between the five property bytes and the coded data as eight
        // bytes, low byte first: the header of a classic .lzma file.
        stored.assign(lzma.begin(), lzma.begin() + 5);
        uint64_t length = space.size();
        for (int i = 0; i < 8; ++i)
            stored.push_back((uint8_t)(length >> (8 * i)));
        stored.insert(stored.end(), lzma.begin() + 5, lzma.end());
    }
    else
    {
        stored = space;
    }

    ByteWriter w;
    w.Str(web ? "OstraWeb" : "OstraRaw");
    w.U32(version);
    w.Str("3.x.x");
    w.Str("3.5.7f6");
    if (version >= 4)
    {
        for (int i = 0; i < 16; ++i)
            w.U8(0xAB);
        w.U32(7);
    }
    w.U32(1);
    size_t headerSizeField = w.b.size();
    w.U32(0);
    w.U32(1); // levels before streaming
    w.U32(2); // level count; only the last pair counts
    w.U32(1);
    w.U32(1);
    w.U32((uint32_t)stored.size());
    w.U32((uint32_t)space.size());
    // Taken before the optional fields, so for version 1 this is already the end of the header.
    size_t completeField = w.b.size();
    if (version >= 2)
        w.U32(0);
    if (version >= 3)
        w.U32(0);
    // Measured, not fixed, since the fields depend on the version: 59 bytes for version 1, 67 for
    // version 3 and 87 for version 4.
    uint32_t headerSize = (uint32_t)w.b.size();
    w.PutU32At(headerSizeField, headerSize);
    w.Raw(stored);
    // The whole file's size, so it is patched after the data. For version 1 the same write would
    // destroy the first four stored bytes.
    if (version >= 2)
        w.PutU32At(completeField, (uint32_t)w.b.size());
    return w.b;
}
} // namespace

Bytes BuildOldWebArchive(std::vector<TestNode> nodes, uint32_t version)
{
    return BuildOldForm(std::move(nodes), version, true);
}

Bytes BuildRawArchive(std::vector<TestNode> nodes, uint32_t version)
{
    return BuildOldForm(std::move(nodes), version, false);
}

// The block space holds only file contents; the directory goes uncompressed into the index, so
// node offsets start at 0.
Bytes BuildIndexedArchive(std::vector<TestNode> nodes, BlockKind kind, uint32_t chunkSize)
{
    Bytes space = Concatenate(nodes);
    std::vector<Block> blocks = CutBlocks(space, kind, chunkSize);

    ByteWriter w;
    w.Str("OstraArchive");
    w.U64(21); // header position: right after the signature and this field
    w.U32(5);
    w.Str("5.x.x");
    w.Str("5.0.1");
    for (int i = 0; i < 16; ++i)
        w.U8(0);
    w.U32(0);
    w.U32(0);
    size_t directoryField = w.b.size();
    w.U32(0);
    // Relative to the header position: the field lies at 61 and ends at 65, so the value is 65 -
    // 21 = 44.
    w.PutU32At(directoryField, (uint32_t)(w.b.size() - 21));

    ByteWriter index;
    WriteCurrentNodes(index, nodes, 0);
    index.U32((uint32_t)blocks.size());
    // Worked out while index holds only the nodes and the block count; the tables still to come
    // are added by formula. Two blocks add 8 + 16 bytes of bounds and 3 * 16 bytes of entries.
    uint64_t dataOffset = w.b.size() + 4 + index.b.size() + (blocks.empty() ? 0 : 8 + 8 * blocks.size()) +
                          16 * (blocks.size() + 1);
    if (!blocks.empty())
    {
        uint64_t end = 0;
        // Bounds in the unpacked space, one more than there are blocks: sizes 100, 100 and 50 give
        // 0, 100, 200, 250.
        index.U64(0);
        for (const Block& block : blocks)
            index.U64(end += block.uncompressedSize);
    }
    uint64_t position = dataOffset;
    // The extra last entry holds the end of the data, so a block's stored size is the difference
    // between two neighbouring positions.
    for (size_t i = 0; i <= blocks.size(); ++i)
    {
        index.U64(position);
        // The combined flags are split into two fields: 0x41 becomes 1 and 1.
        index.U32(i < blocks.size() ? (blocks[i].flags & 0x3F) : 0);
        index.U32(i < blocks.size() && (blocks[i].flags & 0x40) ? 1 : 0);
        if (i < blocks.size())
            position += blocks[i].stored.size();
    }
    w.U32((uint32_t)dataOffset);
    w.Raw(index.b);
    for (const Block& block : blocks)
        w.Raw(block.stored);
    return w.b;
}

std::vector<NamedArchive> BuildEveryForm(const std::vector<TestNode>& nodes)
{
    std::vector<NamedArchive> forms;
    // Options are passed by value, so o keeps its settings from one call to the next until it is
    // reset to the defaults.
    auto fs = [&](const char* name, FsOptions o) { forms.push_back({name, BuildFsArchive(nodes, o)}); };
    FsOptions o;
    o.blocks = kBlocksRaw;
    fs("FS raw blocks", o);
    o.blocks = kBlocksLz4;
    fs("FS LZ4", o);
    o.blocks = kBlocksLz4HC;
    fs("FS LZ4HC", o);
    o.blocks = kBlocksLzma;
    o.chunkSize = 65536;
    fs("FS LZMA chunks", o);
    o.blocks = kBlocksLzmaStreamed;
    fs("FS LZMA streamed", o);
    o = FsOptions();
    o.blocksInfoCompression = 2;
    fs("FS LZ4 blocks info", o);
    o.blocksInfoCompression = 3;
    fs("FS LZ4HC blocks info", o);
    o.blocksInfoCompression = 1;
    fs("FS LZMA blocks info", o);
    o = FsOptions();
    o.blocksInfoAtEnd = true;
    fs("FS blocks info at end", o);
    o = FsOptions();
    o.webSignature = true;
    fs("Web v6", o);
    o = FsOptions();
    o.directoryInBlocksInfo = false;
    // Small enough to cut through the directory: for SampleNodes it takes 147 bytes and so spans
    // two blocks.
    o.chunkSize = 100;
    fs("FS directory in data, tiny chunks", o);
    o.blocks = kBlocksLzmaStreamed;
    fs("FS directory in streamed data", o);
    forms.push_back({"old Web v3", BuildOldWebArchive(nodes, 3)});
    forms.push_back({"old Web v4", BuildOldWebArchive(nodes, 4)});
    forms.push_back({"Raw v1", BuildRawArchive(nodes, 1)});
    forms.push_back({"Raw v3", BuildRawArchive(nodes, 3)});
    forms.push_back({"Archive v5 LZ4", BuildIndexedArchive(nodes, kBlocksLz4, 65536)});
    forms.push_back({"Archive v5 LZMA streamed", BuildIndexedArchive(nodes, kBlocksLzmaStreamed, 0)});
    return forms;
}

// The first node is larger than the default chunk of 131072, so it crosses a block border. The
// second is noise that does not shrink, and the last is a single byte.
std::vector<TestNode> SampleNodes()
{
    std::vector<TestNode> nodes;
    nodes.push_back({"level0", MakeData(200000, 1, true), 4});
    nodes.push_back({"sharedassets0.assets", MakeData(70000, 2, false), 4});
    nodes.push_back({"sharedassets0.resS", MakeData(5000, 3, true), 0});
    nodes.push_back({"Resources/extra", MakeData(1, 4, true), 4});
    return nodes;
}
} // namespace archivetest
