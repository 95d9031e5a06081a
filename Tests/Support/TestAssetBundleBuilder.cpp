/*
 * Builds asset bundles for tests from plain descriptions of their contents. The assets, and
 * optionally an AssetBundle object that lists them, become a serialized file; that file and the
 * side files become the nodes of an archive. A single-stream LZMA archive is put together by hand
 * in memory, while the other kinds go through ArchiveStorageCreator and a temporary file that is
 * read back. The CRC is computed from the same nodes without building an archive. Builders report
 * failure by returning an empty vector.
 */
#include "Tests/Support/TestAssetBundleBuilder.h"

#include <lzma.h>
#include <stdio.h>

#include <map>

#include "Runtime/Foundation/Utilities/CRC32.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Objects/PersistentManagerInterface.h"
#include "Runtime/Persistence/Archive/ArchiveDataSource.h"
#include "Runtime/Persistence/Archive/ArchiveStorageCreator.h"
#include "Runtime/Persistence/Archive/ArchiveStorageHeader.h"
#include "Runtime/Persistence/AssetBundles/AssetBundle.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Tests/Support/SameFileReferences.h"
#include "Tests/Support/SerializedFileWriter.h"

namespace TestSupport
{
namespace
{

// Stand-in instance IDs for the references: odd, so no live object can have one.
int ReferenceIDForAsset(size_t index)
{
    // Distinct for each index (0 gives 1000001, 3 gives 1000007), so the reference table can map
    // an ID back to exactly one asset.
    return 1000001 + 2 * (int)index;
}

// `bytes` is borrowed, not owned: it points at the serialized file or at a side file inside the
// contents, and both must outlive the nodes.
struct NodeData
{
    std::string path;
    const std::vector<uint8_t>* bytes;
    uint32_t flags;
};

std::vector<NodeData> CollectNodes(const TestBundleContents& contents, const std::vector<uint8_t>& serializedFile)
{
    std::vector<NodeData> nodes;
    // The serialized file comes first, then the side files in their given order. This order sets
    // the offsets in the archive and the order in which the CRC is fed.
    nodes.push_back(NodeData{contents.fileName, &serializedFile,
                             contents.markAsSerializedFile ? (uint32_t)ArchiveStorageHeader::kNodeSerializedFile : 0u});
    for (const TestBundleSideFile& side : contents.sideFiles)
        nodes.push_back(NodeData{side.path, &side.bytes, side.flags});
    return nodes;
}

// 5 property bytes, then raw LZMA data with an end marker.
bool LzmaCompressStream(const std::vector<uint8_t>& input, std::vector<uint8_t>& output)
{
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, 6))
        return false;
    // Overrides the preset's dictionary size; the same value goes into the property bytes below,
    // as a decoder must allocate at least what the encoder used.
    options.dict_size = 1u << 20;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK)
        return false;
    // The output buffer does not grow. Half the input plus 64 KiB of headroom covers data that
    // does not compress as well as empty input.
    std::vector<uint8_t> encoded(input.size() + input.size() / 2 + 65536);
    stream.next_in = input.data();
    stream.avail_in = input.size();
    stream.next_out = encoded.data();
    stream.avail_out = encoded.size();
    lzma_ret result;
    // All input is supplied at once, so LZMA_FINISH is used from the start. Only LZMA_STREAM_END
    // means success; a full output buffer ends the loop with an error code instead.
    do
        result = lzma_code(&stream, LZMA_FINISH);
    while (result == LZMA_OK);
    encoded.resize(encoded.size() - stream.avail_out);
    // Releases the encoder before the result is checked, so the failure path does not leak it.
    lzma_end(&stream);
    if (result != LZMA_STREAM_END)
        return false;
    output.clear();
    // Raw LZMA data does not carry its parameters, so they are stored in front. Preset 6 has lc 3,
    // lp 0 and pb 2, giving (2 * 5 + 0) * 9 + 3 = 93; the dictionary size follows low byte first
    // as 00 00 10 00.
    output.push_back((uint8_t)((options.pb * 5 + options.lp) * 9 + options.lc));
    for (int i = 0; i < 4; ++i)
        output.push_back((uint8_t)(options.dict_size >> (8 * i)));
    output.insert(output.end(), encoded.begin(), encoded.end());
    return true;
}

// All nodes are joined and compressed as one block. The archive is the header, then the block and
// directory information, then the compressed data.
std::vector<uint8_t> BuildLzmaStreamArchive(const std::vector<NodeData>& nodes)
{
    using namespace ArchiveStorageHeader;
    std::vector<uint8_t> space;
    DirectoryInfo directory;
    for (const NodeData& node : nodes)
    {
        Node entry;
        // Offsets refer to the joined uncompressed data: nodes of 100 and 50 bytes start at 0 and
        // 100.
        entry.offset = space.size();
        entry.size = node.bytes->size();
        entry.flags = node.flags;
        entry.path = node.path;
        directory.nodes.push_back(entry);
        space.insert(space.end(), node.bytes->begin(), node.bytes->end());
    }
    std::vector<uint8_t> compressed;
    if (!LzmaCompressStream(space, compressed))
        return std::vector<uint8_t>();

    BlocksInfo blocks;
    StorageBlock block;
    // Both sizes are stored in 32 bits, so the joined nodes must stay below 4 GiB.
    block.uncompressedSize = (uint32_t)space.size();
    block.compressedSize = (uint32_t)compressed.size();
    block.flags = (uint16_t)(kBlockStreamed | kCompressionLzma);
    blocks.storageBlocks.push_back(block);

    // Blocks first, directory second, in one buffer, matching the header flag that places the
    // directory inside the blocks information.
    ArchiveMemoryOutput info;
    if (!WriteBlocksInfo(info, blocks) || !WriteDirectoryInfo(info, directory))
        return std::vector<uint8_t>();

    Header header;
    header.flags = kArchiveDirectoryInBlocksInfo;
    // This information is stored uncompressed, so the two sizes are equal.
    header.compressedBlocksInfoSize = (uint32_t)info.bytes.size();
    header.uncompressedBlocksInfoSize = (uint32_t)info.bytes.size();
    // The total covers all three parts. The flags and sizes are set first because GetHeaderSize is
    // given the header itself.
    header.size = GetHeaderSize(header) + info.bytes.size() + compressed.size();
    ArchiveMemoryOutput out;
    if (!WriteHeader(out, header))
        return std::vector<uint8_t>();
    out.bytes.insert(out.bytes.end(), info.bytes.begin(), info.bytes.end());
    out.bytes.insert(out.bytes.end(), compressed.begin(), compressed.end());
    return out.bytes;
}

bool ReadLocalFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    uint8_t buffer[65536];
    size_t n;
    bytes.clear();
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(file);
    return true;
}
} // namespace

std::vector<uint8_t> BuildTestBundleSerializedFile(const TestBundleContents& contents)
{
    SerializedFileWriter writer(17, false, true);
    // Each asset class's entry carries the class's own tree, so the objects read the fast way.
    std::map<int, size_t> typeOfClass;
    for (const TestBundleAsset& asset : contents.assets)
    {
        // One type entry per class, however many assets share it.
        if (typeOfClass.count(asset.classID) != 0)
            continue;
        // The prototype exists only to generate the tree. A class that cannot be produced gets no
        // map entry, and its assets take the fallback in the next loop.
        Object* prototype = Object::Produce(asset.classID, 0, kMemBaseObject, kCreateObjectDefault);
        if (prototype == nullptr)
            continue;
        TypeTree tree;
        GenerateTypeTree(*prototype, tree, kSerializedFileReferences);
        delete_object_internal(prototype);
        typeOfClass[asset.classID] = writer.AddType(asset.classID, &tree);
    }
    for (const TestBundleAsset& asset : contents.assets)
    {
        std::map<int, size_t>::const_iterator type = typeOfClass.find(asset.classID);
        // The fallback creates an entry without a field tree, so assets of classes unknown to this
        // program can still be stored.
        if (type != typeOfClass.end())
            writer.AddRawObject(asset.pathID, type->second, asset.bytes.data(), asset.bytes.size());
        else
            writer.AddRawObjectOfClass(asset.pathID, asset.classID, asset.bytes.data(), asset.bytes.size());
    }

    if (contents.writeBundleObject)
    {
        Object* object = Object::Produce(AssetBundle::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
        if (object == nullptr)
            return std::vector<uint8_t>();
        AssetBundle* bundle = static_cast<AssetBundle*>(object);
        SameFileReferences references;
        bundle->SetName(contents.bundleName.c_str());
        bundle->m_RuntimeCompatibility = contents.runtimeCompatibility;
        bundle->m_AssetBundleName.assign(contents.bundleName.c_str(), kMemBaseObject);
        for (size_t i = 0; i < contents.assets.size(); ++i)
        {
            const TestBundleAsset& asset = contents.assets[i];
            const int reference = ReferenceIDForAsset(i);
            references.pathIDs[reference] = asset.pathID;
            AssetBundle::AssetInfo info;
            info.preloadIndex = (int32_t)bundle->m_PreloadTable.size();
            info.preloadSize = 1;
            info.asset = PPtr<Object>(reference);
            bundle->m_PreloadTable.push_back(PPtr<Object>(reference));
            bundle->m_Container.insert(std::make_pair(
                core::string(asset.containerPath.c_str(), asset.containerPath.size()), info));
            // The first asset doubles as the main asset; without assets the field keeps its
            // default.
            if (i == 0)
                bundle->m_MainAsset = info;
        }
        for (const std::pair<int32_t, int32_t>& version : contents.classVersions)
            bundle->m_ClassVersionMap.insert(version);

        IPersistentManager* previous = GetIPersistentManager();
        SetIPersistentManager(&references);
        writer.AddObject(contents.bundlePathID, *bundle);
        SetIPersistentManager(previous);
        // The writer already holds the streamed bytes, so the object is no longer needed.
        delete_object_internal(bundle);
    }
    return writer.Write();
}

std::vector<uint8_t> BuildTestAssetBundle(const TestBundleContents& contents, TestBundleCompression compression,
                                        const std::string& scratchFolder, uint32_t blockSize)
{
    const std::vector<uint8_t> serializedFile = BuildTestBundleSerializedFile(contents);
    if (serializedFile.empty())
        return std::vector<uint8_t>();
    const std::vector<NodeData> nodes = CollectNodes(contents, serializedFile);
    // This path needs no temporary file and ignores scratchFolder and blockSize.
    if (compression == kTestBundleLzmaStream)
        return BuildLzmaStreamArchive(nodes);

    // Numbers the temporary files within this process: builder-1.archive, then builder-2.archive.
    // Programs running at the same time need separate scratch folders.
    static int counter = 0;
    const std::string path = AppendPathName(scratchFolder, "builder-" + std::to_string(++counter) + ".archive");
    ArchiveStorageCreator creator;
    const CompressionType type = compression == kTestBundleLz4 ? kCompressionLz4 : kCompressionNone;
    bool ok = creator.Initialize(path.c_str(), true) && creator.BeginBlock(type, 5, blockSize);
    // Once a step fails, `ok` short-circuits all the later ones, so the creator is not used
    // further.
    for (const NodeData& node : nodes)
        ok = ok && creator.AppendData(node.path.c_str(), node.flags, node.bytes->data(), node.bytes->size());
    uint32_t checksum = 0;
    // The archive has to be finalized before it is read back.
    ok = ok && creator.Finalize(&checksum);
    std::vector<uint8_t> bytes;
    ok = ok && ReadLocalFile(path, bytes);
    // Runs after failures too, so no temporary file is left in the scratch folder.
    remove(path.c_str());
    return ok ? bytes : std::vector<uint8_t>();
}

// Covers the uncompressed bytes of the nodes, not their paths or flags, so the result is the same
// for every compression and block size.
uint32_t GetTestAssetBundleCRC(const TestBundleContents& contents)
{
    // Kept in a named variable because the nodes point into it during the loop.
    const std::vector<uint8_t> serializedFile = BuildTestBundleSerializedFile(contents);
    uint32_t crc = CRCBegin();
    for (const NodeData& node : CollectNodes(contents, serializedFile))
        crc = CRCFeed(crc, node.bytes->data(), node.bytes->size());
    return CRCDone(crc);
}

bool WriteTestBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed even after a short write. Its result counts
    // because buffered bytes may only reach the disk, and fail, at that point.
    return fclose(file) == 0 && ok;
}
} // namespace TestSupport
