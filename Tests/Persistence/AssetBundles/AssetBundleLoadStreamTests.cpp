// Bundles whose bytes are fed through the converter: memory loads, and the stream operation as the
// web stream drives it. Without a download cache the converted copy goes to "mem:/".
#include "Persistence/AssetBundles/AssetBundleLoadTestSupport.h"

using namespace bundleloadtest;

// Feeds bundle bytes through the converter and loads the converted copy, which lives in a folder
// under "mem:/" and is deleted with its bundle or operation. Feeding builds the copy piece by
// piece, finalizing closes and opens it as an archive, and integration makes the bundle from it.
// The order is fixed: an operation takes no more bytes once it has been finalized.
class AssetBundleLoadStreamTest : public BundleLoadTest
{
};

TEST_F(AssetBundleLoadStreamTest, MemoryLoadsOfEveryFormSynchronouslyAndThroughThePreloadManager)
{
    // Every form is re-stored: uncompressed and stream blocks as LZ4, LZ4 blocks of another size
    // anew. (A copy without re-storing cannot go to "mem:/": the converter writes copies to local
    // files only.)
    GetCachingManager().SetCompressionEnabled(true);
    for (TestBundleCompression compression : {kTestBundleUncompressed, kTestBundleLz4, kTestBundleLzmaStream})
    {
        for (int mode = 0; mode < 3; ++mode) // synchronous, inline jobs, jobs on other threads
        {
            SCOPED_TRACE(std::string(CompressionName(compression)) + " mode " + std::to_string(mode));
            // A null scheduler runs the jobs inline; only mode 2 hands them to other threads.
            SetAssetBundleLoadJobScheduler(mode == 2 ? &ThreadedJobs::Schedule : nullptr);
            const Bytes bytes = Build(Contents(), compression);
            LogCapture log;
            // Mode 0 is the synchronous load; modes 1 and 2 both go through the preload manager
            // and differ only in where their jobs run.
            AssetBundle* bundle = LoadFromMemory(bytes, mode != 0);
            EXPECT_EQ(0, m_LastResult) << m_LastMessage;
            ExpectTheThreeAssets(bundle);
            if (bundle == nullptr)
                continue;
            // The folder is named after the first node of the archive. Only the start is compared,
            // so more text may follow the name.
            EXPECT_EQ(0u, bundle->m_BackingPath.find("mem:/CAB-0123456789abcdef")) << bundle->m_BackingPath;
            EXPECT_FALSE(bundle->m_BackingPathIsCached);
            EXPECT_EQ(0u, log.Size());
            // Kept as a copy, because the path is checked after the bundle is gone.
            const std::string backing = bundle->m_BackingPath;
            Unload(bundle);
            EXPECT_FALSE(IsPathCreated(backing));
        }
    }
    // Without compression the copy is one uncompressed stream block, readable at random.
    GetCachingManager().SetCompressionEnabled(false);
    for (TestBundleCompression compression : {kTestBundleLz4, kTestBundleLzmaStream})
    {
        SCOPED_TRACE(std::string(CompressionName(compression)) + " uncompressed copy");
        AssetBundle* bundle = LoadFromMemory(Build(Contents(), compression), false);
        EXPECT_EQ(0, m_LastResult) << m_LastMessage;
        ExpectTheThreeAssets(bundle);
        if (bundle)
            Unload(bundle);
    }
}

TEST_F(AssetBundleLoadStreamTest, FedInSmallPiecesOrInOneWithEitherConverterMode)
{
    const TestBundleContents contents = Contents();
    const uint32_t crc = TestSupport::GetTestAssetBundleCRC(contents);
    for (TestBundleCompression compression : {kTestBundleUncompressed, kTestBundleLz4, kTestBundleLzmaStream})
    {
        const Bytes bytes = Build(contents, compression);
        // Piece size 0 feeds everything in one call. Pieces of 97 bytes cut headers and blocks at
        // odd places, so the converter has to carry unfinished parts over from one call to the
        // next.
        for (size_t piece : {(size_t)0, (size_t)97, (size_t)4096})
        {
            for (bool threaded : {false, true})
            {
                SCOPED_TRACE(std::string(CompressionName(compression)) + " piece " + std::to_string(piece) +
                             (threaded ? " threaded" : " inline"));
                // The CRC is given in each run, so a byte lost or doubled at the edge of a piece
                // would fail the load even if the three assets still read well.
                AssetBundle* bundle = LoadFromStream(bytes, piece, threaded, crc);
                EXPECT_EQ(0, m_LastResult) << m_LastMessage;
                ExpectTheThreeAssets(bundle);
                if (bundle)
                    Unload(bundle);
            }
        }
    }
}

TEST_F(AssetBundleLoadStreamTest, ExpectedSizeAndProgressWhileFeeding)
{
    const Bytes bytes = Build(Contents(), kTestBundleLz4);
    AssetBundleLoadFromStreamAsyncOperation* operation = new AssetBundleLoadFromStreamAsyncOperation("u");
    // Before any bytes arrive the size is unknown, which is reported as 0.
    EXPECT_EQ(0u, operation->GetExpectedStreamSize());
    EXPECT_EQ(0.0f, operation->GetProgress());
    float last = 0.0f;
    for (size_t at = 0; at < bytes.size(); at += 1000)
    {
        // The last piece is cut to what is left: 2300 bytes would go in as 1000, 1000 and 300.
        ASSERT_TRUE(operation->FeedStream(bytes.data() + at, std::min<size_t>(1000, bytes.size() - at)));
        // Known once the converter has parsed the header (it may wait for more of the archive).
        const uint64_t expected = operation->GetExpectedStreamSize();
        EXPECT_TRUE(expected == 0 || expected == bytes.size()) << expected;
        float progress = operation->GetProgress();
        EXPECT_GE(progress, last);
        // Feeding reports at most 0.9 and leaves the rest for finalizing and integration, so a
        // full download does not look like a finished load. The small margin allows for float
        // rounding.
        EXPECT_LE(progress, 0.9f + 1e-6f);
        last = progress;
    }
    // With all bytes in, the header must have been parsed, so 0 is no longer accepted.
    EXPECT_EQ(bytes.size(), operation->GetExpectedStreamSize());
    operation->SetPriority(4);
    EXPECT_EQ(4, operation->GetPriority());
    ASSERT_TRUE(operation->FinalizeStream());
    EXPECT_FALSE(operation->FeedStream(bytes.data(), 10)); // an archive is open now
    // A second call is refused as well, and the refusal does no harm: the operation still
    // integrates and yields its bundle below.
    EXPECT_FALSE(operation->FinalizeStream());
    EXPECT_LE(operation->GetProgress(), 1.0f);
    operation->IntegrateImmediately();
    // Progress reaches 1 with integration, not with the end of the stream.
    EXPECT_EQ(1.0f, operation->GetProgress());
    ExpectTheThreeAssets(Finish(operation));
}

TEST_F(AssetBundleLoadStreamTest, StreamFailures)
{
    const TestBundleContents contents = Contents();
    const Bytes good = Build(contents, kTestBundleLz4);
    // One bad input: the bytes to feed, the CRC to give, where 0 means no check, and the result
    // code the load must end with.
    struct Case
    {
        const char* name;
        Bytes bytes;
        uint32_t crc;
        int code;
    };
    TestBundleContents noData = contents;
    noData.markAsSerializedFile = false;
    // Damages 64 bytes from the middle of the archive, away from the header at its start. XOR with
    // 0xFF changes every byte it touches, for example 0x00 to 0xFF, so the damage never depends on
    // the data.
    Bytes corrupt = Build(contents, kTestBundleLzmaStream);
    for (size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 64; ++i)
        corrupt[i] ^= 0xFF;
    // Missing or broken data ends with 9, whether nothing came, the end is cut off or a block does
    // not unpack. Well-formed data without a serialized file gives 4, and a complete stream with
    // the wrong CRC gives 2.
    std::vector<Case> cases = {
        {"nothing fed", Bytes(), 0, 9},
        {"truncated", Bytes(good.begin(), good.begin() + good.size() / 2), 0, 9},
        {"header only", Bytes(good.begin(), good.begin() + 40), 0, 9},
        {"no serialized file", Build(noData, kTestBundleLz4), 0, 4},
        {"corrupt lzma", corrupt, 0, 9},
        {"crc mismatch", good, TestSupport::GetTestAssetBundleCRC(contents) + 1, 2},
    };
    for (const Case& c : cases)
    {
        for (bool threaded : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (threaded ? " threaded" : " inline"));
            LogCapture log;
            EXPECT_EQ(nullptr, LoadFromStream(c.bytes, 1000, threaded, c.crc));
            EXPECT_EQ(c.code, m_LastResult) << m_LastMessage;
            // Each failure is logged exactly once, with the same text the operation keeps as its
            // message.
            EXPECT_EQ(1u, log.Count(m_LastMessage));
            if (c.code == 2)
            {
                EXPECT_EQ(0u, m_LastMessage.find("CRC Mismatch. Provided ")) << m_LastMessage;
            }
        }
    }
}

TEST_F(AssetBundleLoadStreamTest, UnsafeFirstNodePathNeverNamesAFolderOutsideTheMemoryRoot)
{
    // The first three names try to leave the root by parent steps or an absolute path; the last is
    // an ordinary nested name, which must go on working.
    for (const char* name : {"../../escape", "/absolute", "CAB-a/../../b", "CAB-x/inner"})
    {
        SCOPED_TRACE(name);
        GetCachingManager().SetCompressionEnabled(false); // re-stored, see above
        TestBundleContents contents = Contents(name);
        // Without side files, the bundle depends on the node with the odd name alone.
        contents.sideFiles.clear();
        const Bytes bytes = Build(contents, kTestBundleLz4);
        AssetBundleLoadFromStreamAsyncOperation* operation = new AssetBundleLoadFromStreamAsyncOperation("u");
        ASSERT_TRUE(operation->FeedStream(bytes.data(), bytes.size()));
        ASSERT_TRUE(operation->FinalizeStream());
        // Read between finalizing and integration, because the folder of a refused bundle is gone
        // once the operation ends.
        const std::string folder = operation->GetArchivePath();
        ASSERT_EQ(0u, folder.find("mem:/")) << folder;
        // "mem:/" is five characters long, so the search begins right behind it. Any further slash
        // would mean a nested folder, and the name must be a single level.
        EXPECT_EQ(std::string::npos, folder.find('/', 5)) << folder;
        EXPECT_EQ(std::string::npos, folder.find("..")) << folder;
        // The cleaned name has to be the one really used for writing, not just the one reported.
        EXPECT_TRUE(IsPathCreated(folder));
        LogCapture log;
        operation->IntegrateImmediately();
        AssetBundle* bundle = Finish(operation);
        if (std::string(name) == "CAB-x/inner")
        {
            // A nested name is a valid node path: the folder name is flattened and the bundle loads.
            EXPECT_EQ(0u, folder.find("mem:/CAB-x_inner")) << folder;
            ASSERT_NE(nullptr, bundle);
            Unload(bundle);
        }
        else
        {
            // Its only serialized file cannot be mounted under "archive:/", so there is none to load.
            EXPECT_EQ(0u, folder.find("mem:/OstraAssetBundle")) << folder;
            EXPECT_EQ(nullptr, bundle);
            EXPECT_EQ(1u, log.Count("doesn't have serialized data"));
        }
        EXPECT_FALSE(IsPathCreated(folder)); // deleted with the operation or the bundle
    }
}

TEST_F(AssetBundleLoadStreamTest, CancelledMemoryLoadSkipsItsFinalizeJob)
{
    // Holds the jobs back, so that the cancellation falls between feeding and finalizing.
    SetAssetBundleLoadJobScheduler(&DeferredJobs::Schedule);
    const Bytes bytes = Build(Contents(), kTestBundleLzmaStream);
    LogCapture log;
    AssetBundleLoadFromMemoryAsyncOperation* operation = new AssetBundleLoadFromMemoryAsyncOperation();
    operation->Execute(bytes.data(), bytes.size());
    operation->Cancel();
    // The finalize job gets its turn only now, after the cancellation, and must do nothing.
    DeferredJobs::RunAll();
    EXPECT_EQ(nullptr, operation->GetArchiveStorage()); // not finalised, so never opened
    PumpUntilDone(*operation);
    // Code 1 is the cancellation, set before the job ran, and it stays the result. It is not
    // printed, so the log remains empty.
    EXPECT_EQ(1, operation->GetResult());
    EXPECT_EQ(nullptr, Finish(operation));
    EXPECT_EQ(0u, log.Size());
}
