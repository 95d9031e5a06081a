// Archive bytes from the network: headers, block tables, directories and block data in every
// form the reader knows. Whatever arrives, opening and reading must fail cleanly.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Persistence/Archive/ArchiveDataSource.h"
#include "Runtime/Persistence/Archive/ArchiveStorageHeader.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"

namespace
{
const uint64_t kMaxReadPerNode = 1 << 20;

void ReadSome(ArchiveStorageReader& reader, uint64_t offset, uint64_t size)
{
    static std::vector<uint8_t> buffer(kMaxReadPerNode);
    if (size > kMaxReadPerNode)
        size = kMaxReadPerNode;
    uint64_t got = 0;
    reader.Read(offset, size, buffer.data(), &got);
}

void FuzzFormatFunctions(const uint8_t* data, size_t size)
{
    using namespace ArchiveStorageHeader;
    ArchiveMemorySource source(data, size);
    {
        ArchiveInput input(source);
        IsArchiveFile(input);
    }
    ArchiveInput input(source);
    Header header;
    if (ReadHeaderSignature(input, header) != 0)
        return;
    BlocksInfo blocks;
    DirectoryInfo directory;
    if (CanReadAll(header))
        ReadAll(input, header, blocks, directory);
    else if (CanReadHeaderAndBlocksInfo(header))
        ReadHeaderAndBlocksInfo(input, header, blocks);
    else if (ReadHeader(input, header) == 0)
    {
        GetBlocksInfoOffset(header);
        GetSizeRequiredToParseHeaderAndBlocksInfo(header);
        ReadBlocksInfo(input, header, blocks);
        ReadDirectoryInfo(input, header, directory);
    }
}
} // namespace

// Every bad input logs its error; printing them would be most of the run's time.
bool SilenceConsole(LogType, const char*, va_list)
{
    return false;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetLogEntryHandler(&SilenceConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzFormatFunctions(data, size);

    ArchiveStorageReader* reader = new ArchiveStorageReader();
    if (reader->Initialize(new ArchiveMemorySource(data, size), 0) == 0)
    {
        uint64_t total = reader->GetUncompressedSize();
        if (total > 0)
        {
            // Leading bytes carry the directory of some forms; then every node, then the last byte.
            ReadSome(*reader, 0, 65536);
            if (reader->IsDirectoryRead())
            {
                const ArchiveStorageHeader::DirectoryInfo& directory = reader->GetDirectoryInfo();
                for (size_t i = 0; i < directory.nodes.size(); ++i)
                {
                    const ArchiveStorageHeader::Node& node = directory.nodes[i];
                    reader->FindNode(node.path.c_str());
                    ArchiveStorageHeader::IsSafeNodePath(node.path);
                    ReadSome(*reader, node.offset, node.size);
                }
            }
            ReadSome(*reader, total - 1, 1);
            ReadSome(*reader, total / 2, 70000);
        }
        reader->MakeStorageUnused();
    }
    reader->Release();
    return 0;
}
