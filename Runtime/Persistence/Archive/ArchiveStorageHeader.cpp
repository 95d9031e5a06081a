/*
 * Converts archive metadata between bytes and structs. ReadHeaderSignature runs first, because the
 * signature it stores in the header decides which of ReadHeader, ReadHeaderAndBlocksInfo and
 * ReadAll accepts the archive. Block and node lists are read into a local vector and swapped in
 * when complete, and a count is checked against the bytes left before memory is taken for it. The
 * writers build their bytes in a vector and hand them over in one Write. The size and offset
 * functions only compute from the structs, so the fields they use must be filled before.
 */
#include "Runtime/Persistence/Archive/ArchiveStorageHeader.h"

#include <cstring>

#include "Runtime/Persistence/Archive/ArchiveDataSource.h"

namespace ArchiveStorageHeader
{
const char kSignatureFS[] = "OstraFS";
const char kSignatureWeb[] = "OstraWeb";
const char kSignatureRaw[] = "OstraRaw";
const char kSignatureArchive[] = "OstraArchive";

namespace
{
// Longer than every signature; a longer text without NUL is no archive.
const size_t kMaxSignatureLength = 16;
// Engine version texts and node paths; the bytes left bound them as well.
const size_t kMaxStringLength = 64 * 1024;

// Two 4-byte sizes and 2 bytes of flags. The record sizes here turn a count into the least number
// of bytes that must follow it.
const uint64_t kBlockRecordSize = 10;
const uint64_t kNodeRecordMinSize = 21;    // offset, size, flags and the path's NUL
const uint64_t kOldNodeRecordMinSize = 9;  // path NUL, offset, size
const uint64_t kLevelRecordSize = 8;

// The first byte is the high one: 0x01 0x02 gives 0x0102, or 258. On a short read v keeps its old
// value.
bool ReadU16(ArchiveInput& in, uint16_t& v)
{
    uint8_t b[2];
    if (!in.Read(b, 2))
        return false;
    v = (uint16_t)((b[0] << 8) | b[1]);
    return true;
}

bool ReadU32(ArchiveInput& in, uint32_t& v)
{
    uint8_t b[4];
    if (!in.Read(b, 4))
        return false;
    // The casts matter: an uncast byte is promoted to int, and shifting 0x80 or more by 24 would
    // run into its sign bit.
    v = ((uint32_t)b[0] << 24) | ((uint32_t)b[1] << 16) | ((uint32_t)b[2] << 8) | b[3];
    return true;
}

bool ReadU64(ArchiveInput& in, uint64_t& v)
{
    uint32_t hi, lo;
    if (!ReadU32(in, hi) || !ReadU32(in, lo))
        return false;
    v = ((uint64_t)hi << 32) | lo;
    return true;
}

// Moves forward by reading into a scratch buffer, at most 16 bytes at a time, so input that ends
// too early is reported here.
bool Skip(ArchiveInput& in, size_t n)
{
    uint8_t scratch[16];
    while (n > 0)
    {
        size_t step = n < sizeof(scratch) ? n : sizeof(scratch);
        if (!in.Read(scratch, step))
            return false;
        n -= step;
    }
    return true;
}

// 0 read, 1 short, -1 longer than allowed.
int ReadString(ArchiveInput& in, std::string& out, size_t maxLength)
{
    out.clear();
    for (;;)
    {
        char c;
        if (!in.Read(&c, 1))
            return 1;
        if (c == '\0')
            return 0;
        // Tested after the NUL check, so a text of exactly maxLength characters still passes: with
        // 16, a NUL after the 16th character gives 0 and a 17th character gives -1.
        if (out.size() >= maxLength)
            return -1;
        out.push_back(c);
    }
}

void PutU16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back((uint8_t)(v >> 8));
    b.push_back((uint8_t)v);
}

void PutU32(std::vector<uint8_t>& b, uint32_t v)
{
    // Takes the shifts 24, 16, 8 and 0, so 0x01020304 is stored as 01 02 03 04, the order ReadU32
    // expects.
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back((uint8_t)(v >> shift));
}

void PutU64(std::vector<uint8_t>& b, uint64_t v)
{
    PutU32(b, (uint32_t)(v >> 32));
    PutU32(b, (uint32_t)v);
}

void PutString(std::vector<uint8_t>& b, const std::string& s)
{
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

// Web archives of the current version do not count here, because ReadHeaderSignature has changed
// their signature to kSignatureFS.
bool IsOldForm(const Header& header)
{
    return header.signature == kSignatureWeb || header.signature == kSignatureRaw;
}

// Serialized object files of the old layouts carry no flag: level files have no extension, and
// the asset files end in exactly "assets" or "sharedAssets".
uint32_t OldNodeFlags(const std::string& path)
{
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder name. In "a.b/level0" the dot is at 1 and
    // the slash at 3, so the file has no extension and gets the flag.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return kNodeSerializedFile;
    std::string ext = path.substr(dot + 1);
    return (ext == "assets" || ext == "sharedAssets") ? kNodeSerializedFile : 0;
}

int ReadCurrentNodes(ArchiveInput& in, DirectoryInfo& directoryInfo)
{
    uint32_t count;
    if (!ReadU32(in, count))
        return 1;
    // The product is taken in 64 bits so that it cannot wrap. A count of 1000 needs at least 21000
    // bytes left; otherwise the list has not arrived in full and nothing is allocated for it.
    if ((uint64_t)count * kNodeRecordMinSize > in.Remaining())
        return 1;
    std::vector<Node> nodes(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        Node& node = nodes[i];
        if (!ReadU64(in, node.offset) || !ReadU64(in, node.size) || !ReadU32(in, node.flags))
            return 1;
        int r = ReadString(in, node.path, kMaxStringLength);
        if (r != 0)
            return r;
    }
    directoryInfo.nodes.swap(nodes);
    return 0;
}

// Differs from ReadCurrentNodes in its record: the path comes first, offset and size have 32 bits,
// and the flags are worked out from the path.
int ReadOldNodes(ArchiveInput& in, DirectoryInfo& directoryInfo)
{
    uint32_t count;
    if (!ReadU32(in, count))
        return 1;
    if ((uint64_t)count * kOldNodeRecordMinSize > in.Remaining())
        return 1;
    std::vector<Node> nodes(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        Node& node = nodes[i];
        int r = ReadString(in, node.path, kMaxStringLength);
        if (r != 0)
            return r;
        uint32_t offset, size;
        if (!ReadU32(in, offset) || !ReadU32(in, size))
            return 1;
        node.offset = offset;
        node.size = size;
        node.flags = OldNodeFlags(node.path);
    }
    directoryInfo.nodes.swap(nodes);
    return 0;
}
} // namespace

Header::Header()
    : signature(kSignatureFS), version(kCurrentVersion), engineVersion("5.x.x"), engineRevision("5.4.4p2"), size(0),
      compressedBlocksInfoSize(0), uncompressedBlocksInfoSize(0), flags(0)
{
}

BlocksInfo::BlocksInfo()
{
    // Without this the array would hold indeterminate bytes, and WriteBlocksInfo would store them.
    memset(hash, 0, sizeof(hash));
}

// Leaves the input just behind the signature's NUL, where the other readers start. Any text that
// is not one of the four signatures, and also one that is cut short, gives -1.
int ReadHeaderSignature(ArchiveInput& input, Header& header)
{
    std::string signature;
    if (ReadString(input, signature, kMaxSignatureLength) != 0)
        return -1;
    if (signature == kSignatureFS)
    {
        header.signature = signature;
        return 0;
    }
    if (signature == kSignatureArchive || signature == kSignatureRaw)
    {
        header.signature = signature;
        // Replaces the low seven bits, which hold the compression type and the directory flag, and
        // keeps the bits above them.
        header.flags = (header.flags & ~0x7Fu) | kArchiveDirectoryInBlocksInfo;
        return 0;
    }
    if (signature == kSignatureWeb)
    {
        // The web signature is shared by two layouts, so the version behind it is read ahead.
        // Version 6 selects the current layout and the signature becomes kSignatureFS; any other
        // version, or too few bytes to tell, keeps the old form.
        uint64_t position = input.Position();
        uint32_t version = 0;
        bool haveVersion = ReadU32(input, version);
        // Goes back because ReadHeader and ReadHeaderAndBlocksInfo read the version themselves.
        input.Seek(position);
        if (haveVersion && version == kCurrentVersion)
        {
            header.signature = kSignatureFS;
            header.flags |= kArchiveWebSignature;
        }
        else
        {
            header.signature = signature;
        }
        header.flags &= ~0x7Fu;
        return 0;
    }
    return -1;
}

int ReadHeader(ArchiveInput& input, Header& header)
{
    if (header.signature != kSignatureFS)
        return -1;
    if (!ReadU32(input, header.version))
        return 1;
    // A version above 6 may have another layout, so the fields behind it are not read.
    if (header.version > kCurrentVersion)
        return -1;
    int r = ReadString(input, header.engineVersion, kMaxStringLength);
    if (r != 0)
        return r;
    r = ReadString(input, header.engineRevision, kMaxStringLength);
    if (r != 0)
        return r;
    uint32_t flags;
    if (!ReadU64(input, header.size) || !ReadU32(input, header.compressedBlocksInfoSize) ||
        !ReadU32(input, header.uncompressedBlocksInfoSize))
        return 1;
    // Stored blocks info may be as large as its plain form but not larger; a pair such as 200
    // stored and 100 plain is refused.
    if (header.uncompressedBlocksInfoSize < header.compressedBlocksInfoSize)
        return -1;
    if (!ReadU32(input, flags))
        return 1;
    header.flags = flags;
    return 0;
}

// Gives the old forms the same shape as the current one: a whole archive becomes one streamed
// block, so the code that reads blocks needs no special list for them. The version and the engine
// texts go straight into the header and may have changed even when the result is not 0.
int ReadHeaderAndBlocksInfo(ArchiveInput& input, Header& header, BlocksInfo& blocksInfo)
{
    if (!CanReadHeaderAndBlocksInfo(header))
        return -1;
    uint32_t version, ignored, headerSize, levelsBeforeStreaming, levelCount;
    if (!ReadU32(input, version))
        return 1;
    header.version = version;
    int r = ReadString(input, header.engineVersion, kMaxStringLength);
    if (r != 0)
        return r;
    r = ReadString(input, header.engineRevision, kMaxStringLength);
    if (r != 0)
        return r;
    // From version 4 on, 16 bytes and one number stand before the fields used here; they have to
    // be consumed to keep the later reads in step.
    if (version >= 4 && (!Skip(input, 16) || !ReadU32(input, ignored)))
        return 1;
    if (!ReadU32(input, ignored) || !ReadU32(input, headerSize) || !ReadU32(input, levelsBeforeStreaming) ||
        !ReadU32(input, levelCount))
        return 1;
    if (levelsBeforeStreaming > levelCount)
        return 1;
    if ((uint64_t)levelCount * kLevelRecordSize > input.Remaining())
        return 1;
    // Each turn overwrites the pair, so the last level's sizes remain and describe the single
    // block. With no levels both stay 0.
    uint32_t compressed = 0, uncompressed = 0;
    for (uint32_t i = 0; i < levelCount; ++i)
    {
        if (!ReadU32(input, compressed) || !ReadU32(input, uncompressed))
            return 1;
    }
    // Stays 0 for version 1, which does not store this field, so the header's size is then 0 as
    // well.
    uint32_t completeSize = 0;
    if (version >= 2 && !ReadU32(input, completeSize))
        return 1;
    if (version >= 3 && !ReadU32(input, ignored))
        return 1;

    header.size = completeSize;
    // These layouts do not compress their header, so the stored and the plain size are the same
    // number. GetDataOffset later returns it as the place where the data starts.
    header.compressedBlocksInfoSize = headerSize;
    header.uncompressedBlocksInfoSize = headerSize;
    header.flags = 0;
    memset(blocksInfo.hash, 0, sizeof(blocksInfo.hash));
    StorageBlock block;
    block.uncompressedSize = uncompressed;
    block.compressedSize = compressed;
    // The low bits hold the compression type: 1 for the web form and 0 for the raw form.
    block.flags = (uint16_t)(kBlockStreamed | (header.signature == kSignatureWeb ? 1 : 0));
    blocksInfo.storageBlocks.assign(1, block);
    return 0;
}

// The hash is copied without being compared, and it is overwritten even if the block list turns
// out to be short. The input ends up behind the list, where the directory may follow.
int ReadBlocksInfo(ArchiveInput& input, const Header& header, BlocksInfo& blocksInfo)
{
    uint32_t count;
    if (!input.Read(blocksInfo.hash, sizeof(blocksInfo.hash)) || !ReadU32(input, count))
        return 1;
    if ((uint64_t)count * kBlockRecordSize > input.Remaining())
        return 1;
    std::vector<StorageBlock> blocks(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!ReadU32(input, blocks[i].uncompressedSize) || !ReadU32(input, blocks[i].compressedSize) ||
            !ReadU16(input, blocks[i].flags))
            return 1;
    }
    blocksInfo.storageBlocks.swap(blocks);
    return 0;
}

int ReadDirectoryInfo(ArchiveInput& input, const Header& header, DirectoryInfo& directoryInfo)
{
    // The directory of this form lies between other tables that only ReadAll knows how to reach.
    if (header.signature == kSignatureArchive)
        return -1;
    if (IsOldForm(header))
        return ReadOldNodes(input, directoryInfo);
    return ReadCurrentNodes(input, directoryInfo);
}

// Serves the two forms whose directory can be reached directly. The raw form reuses
// ReadHeaderAndBlocksInfo and then jumps behind the header to the old node list. The other form
// stores a header position first, the header stores a directory position relative to itself, and
// nodes and block tables follow there.
int ReadAll(ArchiveInput& input, Header& header, BlocksInfo& blocksInfo, DirectoryInfo& directoryInfo)
{
    // Positions of these layouts count from the archive's first byte, which lies just before the
    // signature that was read.
    uint64_t signatureLength = header.signature.size() + 1;
    // The added 1 is the NUL. For a raw archive that begins at byte 100 the input stands at 109 by
    // now, and 109 - 9 gives 100 again.
    uint64_t archiveStart = input.Position() >= signatureLength ? input.Position() - signatureLength : 0;

    if (header.signature == kSignatureRaw)
    {
        int r = ReadHeaderAndBlocksInfo(input, header, blocksInfo);
        if (r != 0)
            return r;
        input.Seek(archiveStart + header.compressedBlocksInfoSize);
        return ReadOldNodes(input, directoryInfo);
    }
    if (header.signature != kSignatureArchive)
        return -1;

    uint64_t headerPosition;
    if (!ReadU64(input, headerPosition))
        return 1;
    if (headerPosition > input.Source().Size())
        return 1;
    input.Seek(archiveStart + headerPosition);
    uint32_t version, ignored, directoryPosition;
    if (!ReadU32(input, version))
        return 1;
    if (version != 5)
        return -1;
    header.version = version;
    int r = ReadString(input, header.engineVersion, kMaxStringLength);
    if (r != 0)
        return r;
    r = ReadString(input, header.engineRevision, kMaxStringLength);
    if (r != 0)
        return r;
    if (!Skip(input, 16) || !ReadU32(input, ignored) || !ReadU32(input, ignored) || !ReadU32(input, directoryPosition))
        return 1;
    // The directory position counts from the header, not from the archive's start, so both are
    // added.
    input.Seek(archiveStart + headerPosition + directoryPosition);

    uint32_t dataOffset;
    if (!ReadU32(input, dataOffset))
        return 1;
    r = ReadCurrentNodes(input, directoryInfo);
    if (r != 0)
        return r;
    uint32_t blockCount;
    if (!ReadU32(input, blockCount))
        return 1;
    // Per block: one end position and one stored-position entry, plus the start and last entry.
    if ((uint64_t)blockCount * 24 + (blockCount > 0 ? 24 : 0) > input.Remaining())
        return 1;
    std::vector<StorageBlock> blocks(blockCount);
    // The tables exist only when there are blocks; a count of 0 has no start entry to read.
    if (blockCount > 0)
    {
        // The plain sizes are stored as running end positions behind one start position: 0, 100,
        // 150 describes two blocks of 100 and 50 bytes.
        uint64_t previous;
        if (!ReadU64(input, previous))
            return 1;
        for (uint32_t i = 0; i < blockCount; ++i)
        {
            uint64_t end;
            if (!ReadU64(input, end))
                return 1;
            // An end before its start would wrap to a huge size, and a difference above 32 bits
            // would be cut by the cast below.
            if (end < previous || end - previous > 0xFFFFFFFFu)
                return -1;
            blocks[i].uncompressedSize = (uint32_t)(end - previous);
            previous = end;
        }
        uint64_t position = 0;
        // One entry more than there are blocks. Entry i closes block i - 1 and opens block i: with
        // positions 40, 90 and 120 the stored sizes are 50 and 30.
        for (uint32_t i = 0; i <= blockCount; ++i)
        {
            uint64_t next;
            uint32_t type, stream;
            if (!ReadU64(input, next) || !ReadU32(input, type) || !ReadU32(input, stream))
                return 1;
            if (i > 0)
            {
                if (next < position || next - position > 0xFFFFFFFFu)
                    return -1;
                blocks[i - 1].compressedSize = (uint32_t)(next - position);
            }
            // The last entry only closes the final block, so its type and stream values are read
            // but not used.
            if (i < blockCount)
                blocks[i].flags = (uint16_t)((type & kBlockCompressionMask) | ((stream & 1) ? kBlockStreamed : 0));
            position = next;
        }
    }
    // This layout brings no hash, so one left over from an earlier read is cleared.
    memset(blocksInfo.hash, 0, sizeof(blocksInfo.hash));
    blocksInfo.storageBlocks.swap(blocks);
    header.compressedBlocksInfoSize = dataOffset;
    header.uncompressedBlocksInfoSize = dataOffset;
    header.flags = kArchiveDirectoryInBlocksInfo;
    return 0;
}

// The field order must match what ReadHeader reads after the signature, and the length must match
// GetHeaderSize, from which the place of the following data is computed.
bool WriteHeader(ArchiveOutput& output, const Header& header)
{
    std::vector<uint8_t> b;
    b.reserve((size_t)GetHeaderSize(header));
    PutString(b, header.signature);
    PutU32(b, header.version);
    PutString(b, header.engineVersion);
    PutString(b, header.engineRevision);
    PutU64(b, header.size);
    PutU32(b, header.compressedBlocksInfoSize);
    PutU32(b, header.uncompressedBlocksInfoSize);
    PutU32(b, header.flags);
    return output.Write(b.data(), b.size());
}

// Stores 20 bytes for the hash and the count, then 10 bytes for each block, as GetBlocksInfoSize
// computes.
bool WriteBlocksInfo(ArchiveOutput& output, const BlocksInfo& blocksInfo)
{
    std::vector<uint8_t> b(blocksInfo.hash, blocksInfo.hash + sizeof(blocksInfo.hash));
    PutU32(b, (uint32_t)blocksInfo.storageBlocks.size());
    for (const StorageBlock& block : blocksInfo.storageBlocks)
    {
        PutU32(b, block.uncompressedSize);
        PutU32(b, block.compressedSize);
        PutU16(b, block.flags);
    }
    return output.Write(b.data(), b.size());
}

bool WriteDirectoryInfo(ArchiveOutput& output, const DirectoryInfo& directoryInfo)
{
    std::vector<uint8_t> b;
    PutU32(b, (uint32_t)directoryInfo.nodes.size());
    for (const Node& node : directoryInfo.nodes)
    {
        PutU64(b, node.offset);
        PutU64(b, node.size);
        PutU32(b, node.flags);
        PutString(b, node.path);
    }
    return output.Write(b.data(), b.size());
}

uint64_t GetHeaderSize(const Header& header)
{
    if (header.flags & kArchiveWebSignature)
        return 36 + header.engineVersion.size() + header.engineRevision.size();
    // The 27 bytes are three NULs, the 4-byte version, the 8-byte size and three 4-byte fields. A
    // fresh header has texts of 7, 5 and 7 characters and so takes 46 bytes.
    return header.signature.size() + header.engineVersion.size() + header.engineRevision.size() + 27;
}

uint64_t GetBlocksInfoSize(const BlocksInfo& blocksInfo)
{
    return 20 + kBlockRecordSize * (uint64_t)blocksInfo.storageBlocks.size();
}

uint64_t GetDirectoryInfoSize(const DirectoryInfo& directoryInfo)
{
    // Starts with the 4-byte count. A node with the path "level0" then adds 21 + 6 = 27 bytes.
    uint64_t size = 4;
    for (const Node& node : directoryInfo.nodes)
        size += kNodeRecordMinSize + node.path.size();
    return size;
}

// The result counts from the archive's first byte, so a caller with an archive inside another file
// adds the base offset. In the old forms the info begins right behind the signature, at 8 + 1 = 9.
uint64_t GetBlocksInfoOffset(const Header& header)
{
    if (IsOldForm(header))
        return 9;
    if (!(header.flags & kArchiveBlocksInfoAtEnd))
        return GetHeaderSize(header);
    // Without this test the subtraction below would wrap and name a place far past the end.
    if (header.size == 0 || header.size < header.compressedBlocksInfoSize)
        return ~(uint64_t)0;
    return header.size - header.compressedBlocksInfoSize;
}

// For kSignatureFS the data follows the header and, unless it is stored at the end, the blocks
// info: a header of 46 bytes and 100 bytes of info give 146. In the old forms the stored size
// already covers the whole header, so nothing is added.
uint64_t GetDataOffset(const Header& header)
{
    if (header.signature == kSignatureArchive)
        return header.compressedBlocksInfoSize;
    uint64_t h = header.signature == kSignatureFS ? GetHeaderSize(header) : 0;
    return h + ((header.flags & kArchiveBlocksInfoAtEnd) ? 0 : header.compressedBlocksInfoSize);
}

// Gives the end of the blocks info as a distance from the archive's start, turning the all-ones
// offset into 0 before it can enter the sum.
uint64_t GetSizeRequiredToParseHeaderAndBlocksInfo(const Header& header)
{
    if (IsOldForm(header))
        return header.compressedBlocksInfoSize;
    uint64_t offset = GetBlocksInfoOffset(header);
    if (offset == ~(uint64_t)0)
        return 0;
    return offset + header.compressedBlocksInfoSize;
}

// The raw form passes this test and CanReadHeaderAndBlocksInfo as well, so a caller that wants the
// directory too asks this one first.
bool CanReadAll(const Header& header)
{
    return header.signature == kSignatureArchive || header.signature == kSignatureRaw;
}

bool CanReadHeaderAndBlocksInfo(const Header& header)
{
    return IsOldForm(header);
}

// Looks at the signature only; the rest of the file may still be broken. The input is left behind
// the bytes that were read.
bool IsArchiveFile(ArchiveInput& input)
{
    std::string text;
    for (;;)
    {
        char c;
        if (!input.Read(&c, 1))
            return false; // no NUL: not an archive
        if (c == '\0')
            break;
        if (text.size() >= kMaxSignatureLength)
            return false;
        text.push_back(c);
    }
    return text == kSignatureFS || text == kSignatureWeb || text == kSignatureRaw || text == kSignatureArchive;
}

bool IsSafeNodePath(const std::string& path)
{
    if (path.empty())
        return true;
    if (path[0] == '/' || path[0] == '\\')
        return false;
    size_t start = 0;
    // Goes through the components between separators. The length test makes ".." match as a whole
    // component, so "a/../b" is refused while "a..b" and "..." pass. At the last component start
    // becomes path.size() + 1, which ends the loop.
    while (start <= path.size())
    {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        if (end - start == 2 && path[start] == '.' && path[start + 1] == '.')
            return false;
        start = end + 1;
    }
    return true;
}
} // namespace ArchiveStorageHeader
