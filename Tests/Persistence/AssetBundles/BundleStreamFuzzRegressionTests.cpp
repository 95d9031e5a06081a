// Streamed bundle loads of inputs the bundle-stream fuzzer found, and the writer of its seeds.
//
// Regenerating Fuzz/corpus/BundleStream (from the repository root, with a built PersistenceTests),
// as one command:
//   OSTRA_BUNDLE_STREAM_SEEDS=$PWD/Fuzz/corpus/BundleStream build/Tests/PersistenceTests
//     --gtest_also_run_disabled_tests --gtest_filter='BundleStreamFuzzSeeds.*'
#include <stdlib.h>

#include "Persistence/AssetBundles/AssetBundleLoadTestSupport.h"
#include "Runtime/Persistence/Archive/AssetBundleFileSystem.h"

using namespace bundleloadtest;

namespace BundleStreamFuzzRegressionTestsSupport
{
class BundleStreamFuzzSeeds : public BundleLoadTest
{
protected:
    // Three small assets, the second referring to the first, and a small side file.
    static TestBundleContents SmallContents()
    {
        TestBundleContents contents;
        contents.fileName = "CAB-f00dfeedcafe0001";
        const char* paths[] = {"assets/a.thing", "assets/b.thing", "assets/c.thing"};
        for (int i = 0; i < 3; ++i)
        {
            TestSupport::TestBundleAsset asset;
            asset.containerPath = paths[i];
            asset.pathID = 2 + i;
            asset.classID = 350;
            asset.bytes = pmtest::ThingBytes(5 + i, 0, i == 1 ? 2 : 0);
            contents.assets.push_back(asset);
        }
        TestSupport::TestBundleSideFile side;
        side.path = contents.fileName + ".resS";
        for (int i = 0; i < 3000; ++i)
            side.bytes.push_back((uint8_t)((i * 13) ^ (i >> 3)));
        contents.sideFiles.push_back(side);
        return contents;
    }

    // The fuzzer's input: piece-size byte, options byte, optional CRC, archive.
    static Bytes Input(uint8_t pieces, uint8_t options, const Bytes& archive, uint32_t crc = 0)
    {
        Bytes input;
        input.push_back(pieces);
        input.push_back(options);
        if (options & 2)
            for (int shift = 0; shift < 32; shift += 8)
                input.push_back((uint8_t)(crc >> shift));
        input.insert(input.end(), archive.begin(), archive.end());
        return input;
    }
};
} // namespace
using namespace BundleStreamFuzzRegressionTestsSupport;

TEST_F(BundleStreamFuzzSeeds, DISABLED_WriteSeedCorpus)
{
    const char* folder = getenv("OSTRA_BUNDLE_STREAM_SEEDS");
    if (folder == nullptr || folder[0] == 0)
        GTEST_SKIP() << "set OSTRA_BUNDLE_STREAM_SEEDS to the corpus folder";
    const TestBundleContents contents = SmallContents();
    const uint32_t crc = TestSupport::GetTestAssetBundleCRC(contents);
    struct Seed
    {
        const char* name;
        TestBundleCompression compression;
        uint8_t pieces;
        uint8_t options;
    };
    // Pieces byte: sizes {1,3,16,97,512,4096,65536,all}[bits 0-2], [bits 3-5], {512..all}[bits 6-7].
    const Seed seeds[] = {
        {"raw-all-lz4copy", kTestBundleUncompressed, 0xFF, 1},
        {"raw-small-pieces", kTestBundleUncompressed, 0x1A, 1},
        {"lz4-97-512", kTestBundleLz4, 0x23, 1},
        {"lz4-plaincopy", kTestBundleLz4, 0x7F, 0},
        {"lz4-crc", kTestBundleLz4, 0x2C, 3},
        {"lzma-16-4096", kTestBundleLzmaStream, 0x6A, 1},
        {"lzma-crc-plaincopy", kTestBundleLzmaStream, 0xBF, 2},
    };
    for (const Seed& seed : seeds)
    {
        const Bytes archive = TestSupport::BuildTestAssetBundle(contents, seed.compression, m_Dir, 1024);
        ASSERT_FALSE(archive.empty()) << seed.name;
        ASSERT_TRUE(TestSupport::WriteTestBytes(std::string(folder) + "/" + seed.name + ".bin",
                                                Input(seed.pieces, seed.options, archive, crc)))
            << seed.name;
    }
}

// The seed contents load through the stream as the fuzzer drives it, so the seeds reach the asset
// loads rather than stopping at a parse error.
TEST_F(BundleStreamFuzzSeeds, SeedContentsLoadInEveryFormAndPieceSize)
{
    const TestBundleContents contents = SmallContents();
    for (TestBundleCompression compression : {kTestBundleUncompressed, kTestBundleLz4, kTestBundleLzmaStream})
    {
        const Bytes archive = TestSupport::BuildTestAssetBundle(contents, compression, m_Dir, 1024);
        for (size_t piece : {(size_t)1, (size_t)97, (size_t)0})
        {
            SCOPED_TRACE(std::string(CompressionName(compression)) + " piece " + std::to_string(piece));
            AssetBundle* bundle = LoadFromStream(archive, piece, false, TestSupport::GetTestAssetBundleCRC(contents));
            EXPECT_EQ(0, m_LastResult) << m_LastMessage;
            ASSERT_NE(nullptr, bundle);
            EXPECT_EQ(3u, bundle->m_Container.size());
            Unload(bundle);
        }
    }
}

namespace
{
// What a streamed load may leave behind once it and its bundle are gone.
struct LeftBehind
{
    size_t objects = 0;
    size_t openStreams = 0;
    size_t memoryEntries = 0;
    bool archivesMounted = false;
    size_t bundles = 0;

    static LeftBehind Now()
    {
        LeftBehind state;
        state.objects = Object::ms_IDToPointer->size();
        PersistentManager& manager = GetPersistentManager();
        for (size_t i = 0; i < manager.GetStreamCount(); ++i)
            if (manager.GetStreamNameSpaceInternal((int)i).stream != nullptr)
                ++state.openStreams;
        dynamic_array<FileEntryInfo> entries;
        if (GetFileSystem().Enumerate(kMemoryFileSystemMountPoint, &entries, true))
            state.memoryEntries = entries.size();
        AssetBundleFileSystem* archives = GetAssetBundleFileSystem();
        state.archivesMounted = archives != nullptr && archives->IsMountedGlobally();
        state.bundles = GetAssetBundleManager().GetBundleCount();
        return state;
    }
};
} // namespace

// Damage at every stage a stream passes through (header, directory, blocks, the serialized file,
// the bundle object) fails or loads cleanly, and either way nothing outlives the load.
TEST_F(BundleStreamFuzzSeeds, DamagedStreamsLeaveNothingBehind)
{
    const TestBundleContents contents = SmallContents();
    GetFileSystem().MountMemoryFileSystem();
    const LeftBehind before = LeftBehind::Now();
    for (TestBundleCompression compression : {kTestBundleUncompressed, kTestBundleLz4, kTestBundleLzmaStream})
    {
        const Bytes good = TestSupport::BuildTestAssetBundle(contents, compression, m_Dir, 1024);
        ASSERT_FALSE(good.empty());
        struct Damage
        {
            const char* name;
            size_t at;    // offset of the damage, as a fraction of the size in 1/16ths
            size_t count; // bytes flipped
            bool truncate;
        };
        const Damage damages[] = {
            {"header", 0, 8, false},          {"directory", 1, 32, false}, {"early blocks", 4, 64, false},
            {"late blocks", 12, 64, false},   {"last bytes", 15, 16, false}, {"cut after header", 1, 0, true},
            {"cut mid-way", 8, 0, true},      {"cut before the end", 15, 0, true},
        };
        for (const Damage& damage : damages)
        {
            SCOPED_TRACE(std::string(CompressionName(compression)) + " " + damage.name);
            Bytes bytes = good;
            const size_t at = bytes.size() * damage.at / 16;
            if (damage.truncate)
                bytes.resize(at);
            for (size_t i = at; i < at + damage.count && i < bytes.size(); ++i)
                bytes[i] ^= 0x5A;
            LogCapture log;
            for (size_t piece : {(size_t)1, (size_t)500})
            {
                AssetBundle* bundle = LoadFromStream(bytes, piece, false);
                if (bundle != nullptr)
                {
                    EXPECT_EQ(0, m_LastResult);
                    for (const auto& entry : bundle->m_Container)
                        (void)(Object*)entry.second.asset;
                    Unload(bundle);
                }
                else
                    EXPECT_NE(0, m_LastResult);
                const LeftBehind after = LeftBehind::Now();
                EXPECT_EQ(before.objects, after.objects);
                EXPECT_EQ(before.openStreams, after.openStreams);
                EXPECT_EQ(before.memoryEntries, after.memoryEntries);
                EXPECT_FALSE(after.archivesMounted);
                EXPECT_EQ(0u, after.bundles);
            }
        }
    }
}
