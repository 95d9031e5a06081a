#pragma once
// The stored layouts of archives: header, blocks info (block list, normally with the directory)
// and directory, in every form that is read; the current form is also written. Integers are
// big-endian, strings NUL-terminated. Readers return 0 success, 1 incomplete, -1 invalid.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ArchiveInput;
class ArchiveOutput;

namespace ArchiveStorageHeader
{
extern const char kSignatureFS[];      // "OstraFS"
extern const char kSignatureWeb[];     // "OstraWeb"
extern const char kSignatureRaw[];     // "OstraRaw"
extern const char kSignatureArchive[]; // "OstraArchive"

enum
{
    kCurrentVersion = 6
};

enum HeaderFlags
{
    kArchiveCompressionMask = 0x3F,
    kArchiveDirectoryInBlocksInfo = 0x40,
    kArchiveBlocksInfoAtEnd = 0x80,
    kArchiveWebSignature = 0x100
};

enum BlockFlags
{
    kBlockCompressionMask = 0x3F,
    kBlockStreamed = 0x40
};

enum NodeFlags
{
    kNodeDirectory = 0x1,
    kNodeSerializedFile = 0x4
};

struct Header
{
    // A fresh header: "OstraFS" version 6, "5.x.x" / "5.4.4p2", sizes and flags 0.
    Header();

    std::string signature;
    uint32_t version;
    std::string engineVersion;
    std::string engineRevision;
    uint64_t size;
    uint32_t compressedBlocksInfoSize;
    uint32_t uncompressedBlocksInfoSize;
    uint32_t flags;
};

struct StorageBlock
{
    uint32_t uncompressedSize;
    uint32_t compressedSize;
    uint16_t flags;
};

struct BlocksInfo
{
    BlocksInfo();
    uint8_t hash[16];
    std::vector<StorageBlock> storageBlocks;
};

struct Node
{
    uint64_t offset;
    uint64_t size;
    uint32_t flags;
    std::string path;
};

struct DirectoryInfo
{
    std::vector<Node> nodes;
};

int ReadHeaderSignature(ArchiveInput& input, Header& header);
int ReadHeader(ArchiveInput& input, Header& header);
int ReadHeaderAndBlocksInfo(ArchiveInput& input, Header& header, BlocksInfo& blocksInfo);
int ReadBlocksInfo(ArchiveInput& input, const Header& header, BlocksInfo& blocksInfo);
int ReadDirectoryInfo(ArchiveInput& input, const Header& header, DirectoryInfo& directoryInfo);
int ReadAll(ArchiveInput& input, Header& header, BlocksInfo& blocksInfo, DirectoryInfo& directoryInfo);

bool WriteHeader(ArchiveOutput& output, const Header& header);
bool WriteBlocksInfo(ArchiveOutput& output, const BlocksInfo& blocksInfo);
bool WriteDirectoryInfo(ArchiveOutput& output, const DirectoryInfo& directoryInfo);

uint64_t GetHeaderSize(const Header& header);
uint64_t GetBlocksInfoSize(const BlocksInfo& blocksInfo);
uint64_t GetDirectoryInfoSize(const DirectoryInfo& directoryInfo);
// All ones when the blocks info cannot be located (stored at the end of an archive of unknown size).
uint64_t GetBlocksInfoOffset(const Header& header);
uint64_t GetDataOffset(const Header& header);
// 0 when the amount cannot be told.
uint64_t GetSizeRequiredToParseHeaderAndBlocksInfo(const Header& header);
bool CanReadAll(const Header& header);
bool CanReadHeaderAndBlocksInfo(const Header& header);
bool IsArchiveFile(ArchiveInput& input);

// Node paths are outside data: one that begins with "/" or has a ".." component (with "\\" read
// as "/", as entries do) would name a file outside the folder the archive is mounted at.
bool IsSafeNodePath(const std::string& path);
} // namespace ArchiveStorageHeader
