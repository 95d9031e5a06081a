// Reads stored files with the player's readers and prints, per file, what they made of it: every
// message they logged, the result codes, and the read contents (an archive's header, blocks,
// directory and node bytes; a serialized file's header fields, type trees, object table, external
// references and each object read into a small sample class). Two builds that read alike print the
// same text, so the ARMv7 build's report under qemu is compared with the native one line by line.
//
//   ostra-seed-report archive|serialized <file>...
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/Persistence/Archive/ArchiveDataSource.h"
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"
#include "Runtime/Persistence/SerializedFile/SerializedFile.h"
#include "Runtime/Persistence/SerializedFile/SerializedFileSource.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Support/StoredSampleObject.h"

namespace
{
// Order-dependent 64-bit hash: each byte is xored in, then the product wraps modulo 2^64. The
// fixed-width type gives 32-bit and 64-bit builds the same result. With no bytes it returns the
// starting value, so empty reads print the same hash.
uint64_t HashBytes(const uint8_t* bytes, size_t size)
{
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// Writes the message to stdout between the result lines, so the report also shows at which step it
// was logged. Text beyond 1023 characters is cut by vsnprintf.
bool PrintLogEntry(LogType type, const char* format, va_list args)
{
    char text[1024];
    vsnprintf(text, sizeof(text), format, args);
    printf("  log %d: %s\n", (int)type, text);
    return false;
}

// Appends to `bytes`, so the caller passes an empty vector. False means the file could not be
// opened; an empty file gives true and no bytes.
bool ReadFile(const char* path, std::vector<uint8_t>& bytes)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return false;
    uint8_t chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    fclose(file);
    return true;
}

// Reads one range and prints a hash in place of its content. At most 1 MiB is requested: a node of
// 3 MiB is reported as a read of 1048576 bytes from its start.
void ReportArchiveRead(ArchiveStorageReader& reader, uint64_t offset, uint64_t size)
{
    std::vector<uint8_t> buffer(size > (1u << 20) ? (1u << 20) : (size_t)size);
    uint64_t got = 0;
    const int result = reader.Read(offset, buffer.size(), buffer.data(), &got);
    // The hash covers the smaller of the reported count and the buffer, so a count larger than the
    // request cannot lead past the buffer's end.
    printf("  read %llu+%zu: result %d, %llu bytes, hash %016llx\n", (unsigned long long)offset, buffer.size(), result,
           (unsigned long long)got, (unsigned long long)HashBytes(buffer.data(), got < buffer.size() ? (size_t)got : buffer.size()));
}

// Initializes a reader over the bytes in memory and, only when that gives 0, prints what it holds.
// The result code is printed either way, so a refused file still leaves a line to compare.
void ReportArchive(const std::vector<uint8_t>& bytes)
{
    ArchiveStorageReader* reader = new ArchiveStorageReader();
    const int result = reader->Initialize(new ArchiveMemorySource(bytes.data(), bytes.size()), 0);
    printf("  initialize: %d\n", result);
    if (result == 0)
    {
        const ArchiveStorageHeader::Header& header = reader->GetHeader();
        printf("  header: \"%s\" v%u \"%s\" \"%s\" size %llu, blocks info %u/%u, flags %#x\n", header.signature.c_str(),
               header.version, header.engineVersion.c_str(), header.engineRevision.c_str(),
               (unsigned long long)header.size, header.compressedBlocksInfoSize, header.uncompressedBlocksInfoSize,
               header.flags);
        for (const ArchiveStorageHeader::StorageBlock& block : reader->GetBlocksInfo().storageBlocks)
            printf("  block: %u/%u flags %#x\n", block.uncompressedSize, block.compressedSize, block.flags);
        const uint64_t total = reader->GetUncompressedSize();
        printf("  uncompressed size %llu\n", (unsigned long long)total);
        // Guards the last read below: with a total of 0, total - 1 would wrap to the largest
        // 64-bit offset.
        if (total > 0)
        {
            // The length stays 65536 even when the storage is smaller, so for a storage of 100
            // bytes the report shows how the reader answers a range that runs past the end.
            ReportArchiveRead(*reader, 0, 65536);
            if (reader->IsDirectoryRead())
                for (const ArchiveStorageHeader::Node& node : reader->GetDirectoryInfo().nodes)
                {
                    // The path check and the lookup are only reported. Whatever they give, the
                    // node's range is read next, by its offset and size rather than by its path.
                    printf("  node \"%s\": %llu+%llu flags %#x, safe path %d, found %d\n", node.path.c_str(),
                           (unsigned long long)node.offset, (unsigned long long)node.size, node.flags,
                           (int)ArchiveStorageHeader::IsSafeNodePath(node.path), reader->FindNode(node.path.c_str()) != nullptr);
                    ReportArchiveRead(*reader, node.offset, node.size);
                }
            // The last byte of the storage, the highest offset that can still be read.
            ReportArchiveRead(*reader, total - 1, 1);
        }
        reader->MakeStorageUnused();
    }
    reader->Release();
}

// Follows the same pattern as the archive report: the result code first, then the contents only
// after a successful read. Objects come last, after the types and externals.
void ReportSerializedFile(const std::vector<uint8_t>& bytes)
{
    SerializedFile* file = new SerializedFile();
    ResourceImageGroup images;
    // The source gets one fixed name for every input, so that name cannot make two reports differ.
    const int result = file->InitializeRead(new SerializedFileMemorySource(bytes.data(), bytes.size(), core::string("seed.assets"), 256),
                                            images, kNoTransferInstructionFlags);
    printf("  initialize: %d\n", result);
    if (result == kSerializedFileReadOK)
    {
        printf("  version %d, swapped %d, type trees %d, platform %d\n", file->GetVersion(), (int)file->ShouldSwapBytes(),
               (int)file->HasTypeTrees(), file->GetTargetPlatform());
        for (const auto& type : file->GetTypes())
        {
            core::string tree;
            // A type without a stored tree still gets its line, followed by an empty tree.
            if (type.second.GetOldType())
                type.second.GetOldType()->Root().DebugPrint(tree);
            printf("  type %d:\n%s", type.first, tree.c_str());
        }
        for (const FileIdentifier& external : file->GetExternals())
            printf("  external \"%s\" type %d guid %08x%08x%08x%08x\n", external.pathName.c_str(), external.type,
                   external.guid[0], external.guid[1], external.guid[2], external.guid[3]);
        for (const SerializedFile::ObjectEntry& entry : file->GetObjects())
        {
            const SerializedFile::ObjectInfo& info = entry.second;
            printf("  object %lld: %u+%u type %d class %d script %d stripped %d\n", (long long)entry.first, info.byteStart,
                   info.byteSize, info.typeID, info.classID, info.scriptTypeIndex, info.stripped);
            // Every object is read into the same sample class, whatever type the file gives it. A
            // fresh sample per object keeps values of one object from showing up in the next one's
            // line.
            StoredSampleObject* sample = static_cast<StoredSampleObject*>(ProduceObjectOfType<StoredSampleObject>(kMemBaseObject, kCreateObjectDefault));
            const TypeTree* oldType = nullptr;
            bool tolerant = false;
            // `tolerant` is an output of the read, set to false beforehand so that the line below
            // prints a defined value in any case.
            file->ReadObject(entry.first, kCreateObjectDefault, true, &oldType, &tolerant, *sample);
            printf("    read: tolerant %d, value %d, text \"%s\", list", (int)tolerant, sample->m_Value, sample->m_Text.c_str());
            for (int32_t value : sample->m_List)
                printf(" %d", value);
            printf("\n");
            // The sample was produced by this loop, so it is destroyed here before the next object
            // is read.
            DestroySingleObject(sample);
        }
    }
    file->Release();
}
} // namespace

IMPLEMENT_OBJECT_SERIALIZE(StoredSampleObject)

int main(int argc, char** argv)
{
    const bool archive = argc > 1 && strcmp(argv[1], "archive") == 0;
    // argc is tested first, so argv[1] is not examined when arguments are missing. A mode without
    // a file also ends in the usage text.
    if (argc < 3 || (!archive && strcmp(argv[1], "serialized") != 0))
    {
        fprintf(stderr, "usage: ostra-seed-report archive|serialized <file>...\n");
        return 2;
    }
    Object::StaticInitialize();
    // The sample class is registered before InitializeAllClasses, so that it is among the classes
    // handled there; ReportSerializedFile produces objects of it.
    StoredSampleObject::RegisterClass();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    // Installed after the class setup, so the handler prints messages from the file reads and not
    // those of the setup above.
    SetLogEntryHandler(&PrintLogEntry);
    int status = 0;
    for (int i = 2; i < argc; ++i)
    {
        // Only the part after the last slash is printed: "/a/b/x.bin" becomes "x.bin". Reports
        // made from different directories can then still match line by line.
        const char* name = strrchr(argv[i], '/') ? strrchr(argv[i], '/') + 1 : argv[i];
        std::vector<uint8_t> bytes;
        if (!ReadFile(argv[i], bytes))
        {
            // Goes to stderr and leaves the report on stdout untouched. The remaining files are
            // still read, and the exit code becomes 1.
            fprintf(stderr, "ostra-seed-report: cannot read %s\n", argv[i]);
            status = 1;
            continue;
        }
        printf("%s (%zu bytes)\n", name, bytes.size());
        if (archive)
            ReportArchive(bytes);
        else
            ReportSerializedFile(bytes);
        // Flushed per file, so the finished reports survive if a later file ends the process
        // abnormally.
        fflush(stdout);
    }
    // The status tells only whether the files could be opened. A file that a reader refused still
    // gives 0, and its result code is in the report.
    return status;
}
