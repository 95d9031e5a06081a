// The shared half of bundle loads: result codes, opening archives in place with the CRC check,
// and the integration's failures. Loads here come from files, which open in place.
#include "Persistence/AssetBundles/AssetBundleLoadTestSupport.h"

#include "Runtime/Foundation/Threads/BackgroundJobQueue.h"
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"

using namespace bundleloadtest;

namespace
{
// The base operation is never created on its own; this kind exposes nothing extra.
AssetBundleLoadFromStreamAsyncOperation* NewOperation(const char* name)
{
    return new AssetBundleLoadFromStreamAsyncOperation(name);
}
} // namespace

// The last row, -1, shows that a code outside the table gets the internal error text of code 10.
TEST(AssetBundleLoadResult, EachCodeHasItsMessageAndTheFirstFailureWins)
{
    struct Case
    {
        int code;
        const char* message;
    } cases[] = {
        {0, ""},
        {1, "Cancelled loading AssetBundle 'b.bundle'."},
        {2, "AssetBundle 'b.bundle' has invalid crc!"},
        {3, "Failed to initialize cache for the AssetBundle 'b.bundle'."},
        {4, "The 'b.bundle' file is not a valid AssetBundle."},
        {5, "The AssetBundle 'b.bundle' can't be loaded because it doesn't have serialized data."},
        {6, "The AssetBundle 'b.bundle' can't be loaded because it was not built with the right version or build target."},
        {7, "The AssetBundle 'b.bundle' can't be loaded because another AssetBundle with the same files is already loaded."},
        {8, "Failed to read data for the AssetBundle 'b.bundle'."},
        {9, "Failed to decompress data for the AssetBundle 'b.bundle'."},
        {10, "The AssetBundle 'b.bundle' can't be loaded because of internal error."},
        {-1, "The AssetBundle 'b.bundle' can't be loaded because of internal error."},
    };
    for (const Case& c : cases)
    {
        AssetBundleLoadFromStreamAsyncOperation* operation = NewOperation("b.bundle");
        // A new operation starts with two references, which is why each one in these tests is
        // released twice.
        EXPECT_EQ(2, operation->GetRefCount());
        EXPECT_EQ(c.message, operation->GetResultStr(c.code)) << c.code;
        operation->SetResult(c.code, nullptr);
        EXPECT_EQ(c.code, operation->GetResult());
        EXPECT_EQ(c.message, operation->GetResultStr()) << c.code;
        // Result 0 alone does not finish an operation, as a successful load is done only once its
        // bundle is integrated.
        EXPECT_EQ(c.code != 0, operation->IsDone()) << c.code;
        // Later results change nothing.
        operation->SetResult(3, "other");
        // Code 0 is left out because it is no failure yet: the SetResult(3) above may still take
        // effect on it.
        if (c.code != 0)
        {
            EXPECT_EQ(c.code, operation->GetResult());
            EXPECT_EQ(c.message, operation->GetResultStr());
        }
        operation->Release();
        operation->Release();
    }
}

TEST(AssetBundleLoadResult, PrintErrorLogsFailuresButNotCancellation)
{
    LogCapture log;
    AssetBundleLoadFromStreamAsyncOperation* cancelled = NewOperation("c");
    // Cancelling counts as a result of its own, yet the caller asked for it, so PrintError stays
    // silent.
    cancelled->Cancel();
    cancelled->PrintError();
    EXPECT_EQ(0u, log.Size());
    AssetBundleLoadFromStreamAsyncOperation* failed = NewOperation("f");
    // Without a failure there is nothing to print, so an early call logs nothing and does not use
    // up the later message.
    failed->PrintError();
    EXPECT_EQ(0u, log.Size());
    // A text given with the code replaces the standard message for code 4.
    failed->SetResult(4, "custom text");
    failed->PrintError();
    EXPECT_EQ(1u, log.Count("custom text"));
    for (AssetBundleLoadFromStreamAsyncOperation* op : {cancelled, failed})
    {
        op->Release();
        op->Release();
    }
}

// Loads bundles from files on disk. Uncompressed and LZ4 archives are opened where they lie, while
// stream-compressed LZMA ones are first converted to a copy. The helpers leave the outcome in
// m_LastResult and m_LastMessage, and a null bundle with result 0 means that no archive was found.
class AssetBundleLoadFileTest : public BundleLoadTest
{
};

TEST_F(AssetBundleLoadFileTest, OpensInPlaceOrConvertsSynchronouslyAndThroughThePreloadManager)
{
    for (TestBundleCompression compression : {kTestBundleUncompressed, kTestBundleLz4, kTestBundleLzmaStream})
    {
        for (bool async : {false, true})
        {
            SCOPED_TRACE(std::string(CompressionName(compression)) + (async ? " async" : " sync"));
            // The file name depends on the compression only, so the async pass writes and loads
            // the same path again. That works because the sync pass has unloaded its bundle.
            const std::string path = WriteFile(std::string("b-") + CompressionName(compression), Build(Contents(), compression));
            LogCapture log;
            AssetBundle* bundle = LoadFromFile(path, async);
            EXPECT_EQ(0, m_LastResult) << m_LastMessage;
            ExpectTheThreeAssets(bundle);
            ASSERT_NE(nullptr, bundle);
            // In place nothing is owned; a converted copy lives under "mem:/" without a cache.
            if (compression == kTestBundleLzmaStream)
                EXPECT_EQ(0u, bundle->m_BackingPath.find("mem:/CAB-0123456789abcdef")) << bundle->m_BackingPath;
            else
                EXPECT_EQ("", bundle->m_BackingPath);
            EXPECT_EQ(0u, log.Size());
            // Copied before Unload, as the bundle must not be read afterwards.
            std::string backing = bundle->m_BackingPath;
            Unload(bundle);
            // Only a converted copy has a backing path; for a bundle opened in place there is
            // nothing to delete.
            if (!backing.empty())
            {
                EXPECT_FALSE(IsPathCreated(backing));
            }
        }
    }
}

TEST_F(AssetBundleLoadFileTest, ArchiveAtAnOffsetInsideALargerFile)
{
    for (TestBundleCompression compression : {kTestBundleLz4, kTestBundleLzmaStream})
    {
        SCOPED_TRACE(CompressionName(compression));
        // The archive starts at byte 1000 of the file, and the load has to be given the same
        // offset.
        const std::string path = WriteFile("offset.bin", Build(Contents(), compression), 1000);
        AssetBundle* bundle = LoadFromFile(path, false, 1000);
        EXPECT_EQ(0, m_LastResult) << m_LastMessage;
        ExpectTheThreeAssets(bundle);
        if (bundle)
            Unload(bundle);
        // At the wrong offset there is no archive: no bundle, and no result code.
        EXPECT_EQ(nullptr, LoadFromFile(path, false, 999));
        EXPECT_EQ(0, m_LastResult);
    }
}

TEST_F(AssetBundleLoadFileTest, CrcOfTheUncompressedDataIsCheckedAndZeroDisablesIt)
{
    const TestBundleContents contents = Contents();
    // Computed from the contents and not from the archive bytes, so the same value holds for all
    // three compressions.
    const uint32_t crc = TestSupport::GetTestAssetBundleCRC(contents);
    for (TestBundleCompression compression : {kTestBundleUncompressed, kTestBundleLz4, kTestBundleLzmaStream})
    {
        SCOPED_TRACE(CompressionName(compression));
        const std::string path = WriteFile("crc.bin", Build(contents, compression));
        AssetBundle* bundle = LoadFromFile(path, false, 0, crc);
        EXPECT_EQ(0, m_LastResult) << m_LastMessage;
        ASSERT_NE(nullptr, bundle);
        // Unloaded first, so that the next load cannot fail for files that are already loaded
        // instead of for its CRC.
        Unload(bundle);

        LogCapture log;
        // The XOR flips bits in the low 16 only, so the value given always differs from the real
        // one.
        EXPECT_EQ(nullptr, LoadFromFile(path, false, 0, crc ^ 0x5A5A));
        EXPECT_EQ(2, m_LastResult);
        char expected[200];
        // Both numbers are printed as plain hexadecimal without padding, and the text is compared
        // whole, so any change to its wording shows here.
        snprintf(expected, sizeof(expected),
                 "CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'", crc ^ 0x5A5A, crc,
                 path.c_str());
        EXPECT_EQ(expected, m_LastMessage);
        EXPECT_EQ(1u, log.Count(expected)); // printed once, at integration
        EXPECT_EQ(1u, log.Size());
    }
}

TEST_F(AssetBundleLoadFileTest, IntegrationFailures)
{
    LogCapture log;
    // No node marked as a serialized file.
    TestBundleContents noData = Contents();
    noData.markAsSerializedFile = false;
    EXPECT_EQ(nullptr, LoadFromFile(WriteFile("nodata", Build(noData, kTestBundleLz4)), false));
    // The same contents fed as a stream end with code 4: there the converter finds the lack of a
    // serialized file, here the integration does.
    EXPECT_EQ(5, m_LastResult);

    // Not an archive at all: the reader reports it, the operation sets no code.
    EXPECT_EQ(nullptr, LoadFromFile(WriteFile("garbage", Bytes(5000, 7)), false));
    EXPECT_EQ(0, m_LastResult);
    EXPECT_EQ(nullptr, LoadFromFile(P("missing"), false));
    EXPECT_EQ(0, m_LastResult);

    // Without its AssetBundle object the created one has no run-time compatibility...
    TestBundleContents noObject = Contents("CAB-noobject");
    noObject.writeBundleObject = false;
    const std::string noObjectPath = WriteFile("noobject", Build(noObject, kTestBundleLz4));
    EXPECT_EQ(nullptr, LoadFromFile(noObjectPath, false));
    EXPECT_EQ(6, m_LastResult);
    EXPECT_NE(std::string::npos, m_LastMessage.find("not compatible with this newer version")) << m_LastMessage;
    // A load refused this late has already mounted its serialized file, so the failure must also
    // unmount it. Otherwise the next load of the same path would end in result 7.
    EXPECT_FALSE(m_Manager->IsStreamLoaded("archive:/CAB-noobject/CAB-noobject"));
    // ... which loads once that test is switched off.
    AssetBundle* created = LoadFromFile(noObjectPath, false, 0, 0, kAssetBundleCheckSerializedFiles);
    EXPECT_EQ(0, m_LastResult) << m_LastMessage;
    ASSERT_NE(nullptr, created);
    // The bundle object was created by the load and not read from the file, so it lists no assets.
    EXPECT_EQ(0u, created->m_Container.size());
    Unload(created);

    // A class of the file that the runtime needs in a newer version than the bundle lists (it
    // lists none: 0). The class-version test is not among the default checks.
    SetAssetBundleCompatibility(142, 2, 2);
    const std::string oldClasses = WriteFile("oldclasses", Build(Contents("CAB-old"), kTestBundleLz4));
    const int allChecks = kAssetBundleCheckDefault | kAssetBundleCheckClassVersions;
    EXPECT_EQ(nullptr, LoadFromFile(oldClasses, false, 0, 0, allChecks));
    EXPECT_EQ(6, m_LastResult);
    EXPECT_NE(std::string::npos, m_LastMessage.find("contains run-time classes of incompatible version")) << m_LastMessage;
    EXPECT_NE(std::string::npos, m_LastMessage.find(" Incompatible class: AssetBundle")) << m_LastMessage;
    // The refused bundle may be found neither by name nor through its mounted file, which is also
    // what lets the same file load again below.
    EXPECT_EQ(nullptr, GetAssetBundleManager().FindAssetBundleWithName("testbundle"));
    EXPECT_FALSE(m_Manager->IsStreamLoaded("archive:/CAB-old/CAB-old"));
    // The same file and the same requirement, but the default checks do not compare class
    // versions, so it loads.
    AssetBundle* byDefault = LoadFromFile(oldClasses, false);
    ASSERT_NE(nullptr, byDefault);
    Unload(byDefault);
    SetAssetBundleCompatibility(142, 0, 0);
}

TEST_F(AssetBundleLoadFileTest, SecondLoadOfTheSameFilesFailsAndTheFirstStays)
{
    const std::string path = WriteFile("twice", Build(Contents(), kTestBundleLz4));
    AssetBundle* first = LoadFromFile(path, false);
    ASSERT_NE(nullptr, first);
    LogCapture log;
    // The first load was synchronous and the second goes through the preload manager, so the clash
    // is found across both ways of loading.
    EXPECT_EQ(nullptr, LoadFromFile(path, true));
    EXPECT_EQ(7, m_LastResult);
    EXPECT_EQ(1u, log.Count("another AssetBundle with the same files is already loaded"));
    // Reading the assets after the failure shows that cleaning up the second load did not unmount
    // the first one's files.
    ExpectTheThreeAssets(first);
}

TEST_F(AssetBundleLoadFileTest, JobsRunLaterOrOnAnotherThreadAndCancellationSkipsThem)
{
    const std::string lz4 = WriteFile("lz4", Build(Contents(), kTestBundleLz4));
    // Its own CAB name keeps this bundle's files apart from those of the LZ4 one.
    const std::string lzma = WriteFile("lzma", Build(Contents("CAB-other"), kTestBundleLzmaStream));

    SetAssetBundleLoadJobScheduler(&ThreadedJobs::Schedule);
    // The LZMA file is chosen because it needs converting, which gives the jobs real work to do on
    // the other thread.
    AssetBundle* threaded = LoadFromFile(lzma, true);
    EXPECT_EQ(0, m_LastResult) << m_LastMessage;
    ExpectTheThreeAssets(threaded, "CAB-other");
    Unload(threaded);

    // Deferred jobs wait until RunAll, which opens a gap between Execute and the job in which the
    // operation can be cancelled.
    SetAssetBundleLoadJobScheduler(&DeferredJobs::Schedule);
    for (const std::string& path : {lz4, lzma})
    {
        LogCapture log;
        AssetBundleLoadFromFileAsyncOperation* operation = new AssetBundleLoadFromFileAsyncOperation(path);
        operation->Execute();
        EXPECT_FALSE(operation->IsDone());
        operation->Cancel();
        // Cancelling ends the operation at once, without waiting for the job that is still held
        // back.
        EXPECT_TRUE(operation->IsDone());
        // The job runs after the cancellation and has to notice it by itself; the null storage
        // below shows that it opened nothing.
        DeferredJobs::RunAll();
        EXPECT_EQ(nullptr, operation->GetArchiveStorage()); // the load job did not open it
        PumpUntilDone(*operation);
        EXPECT_EQ(nullptr, Finish(operation));
        EXPECT_EQ(0u, log.Size());
    }
}

TEST_F(AssetBundleLoadFileTest, AQueueThatWasShutDownIsStartedAgainRatherThanDroppingTheLoad)
{
    const std::string path = WriteFile("b", Build(Contents(), kTestBundleLz4));
    // Stops the queue before the load, which then has to start it again itself; the test makes no
    // call to do so.
    GetBackgroundJobQueue()->Shutdown();
    ASSERT_FALSE(GetBackgroundJobQueue()->IsInitialized());
    AssetBundle* bundle = LoadFromFile(path, true);
    EXPECT_TRUE(GetBackgroundJobQueue()->IsInitialized());
    ExpectTheThreeAssets(bundle);
}
