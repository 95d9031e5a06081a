// Real bundles downloaded through a web stream: a test download delivers the archive in pieces
// (on a thread of its own, or piece by piece from the test) and the stream turns it into a bundle.
#include "Networking/TestDownload.h"
#include "Persistence/AssetBundles/AssetBundleLoadTestSupport.h"
#include "Runtime/Persistence/WebStream/OstraWebStream.h"

using namespace bundleloadtest;

namespace OstraWebStreamBundleTestsSupport
{
const char* kURL = "http://host.invalid/bundles/test.bundle";

// Brings the stream system up after the base fixture and takes it down before it, so streams never
// run without what the base set up. Tests that call StaticDestroy themselves must initialize again
// before TearDown does.
class OstraWebStreamBundle : public BundleLoadTest
{
protected:
    void SetUp() override
    {
        BundleLoadTest::SetUp();
        OstraWebStream::StaticInitialize(nullptr);
    }
    void TearDown() override
    {
        OstraWebStream::StaticDestroy(nullptr);
        BundleLoadTest::TearDown();
    }

    // Takes the bundle (remembered for unloading by the fixture).
    AssetBundle* TakeBundle(OstraWebStream& stream)
    {
        // A failed stream gives id 0. When the id does not lead to an AssetBundle the result is
        // null and nothing is remembered for unloading.
        const int id = stream.GetAssetBundleInstanceId();
        AssetBundle* bundle = dynamic_cast<AssetBundle*>(Object::IDToPointer(id));
        if (bundle != nullptr)
            m_Loaded.push_back(id);
        return bundle;
    }
};
}
using namespace OstraWebStreamBundleTestsSupport;

// Separates arrival from readiness: after Join every byte has been fed, yet the stream stays
// unfinished and counted as live until UpdateAllOstraWebStreams runs on the test's thread.
TEST_F(OstraWebStreamBundle, PiecesFromTheDownloadThreadBecomeReadyAfterTheNextUpdate)
{
    for (TestBundleCompression compression : {kTestBundleLz4, kTestBundleLzmaStream})
    {
        SCOPED_TRACE(CompressionName(compression));
        const Bytes bytes = Build(Contents(), compression);
        TestDownload* download = new TestDownload(kURL, bytes, 997);
        download->Start();
        // Waiting for the delivery thread here makes the checks below independent of timing.
        download->Join();
        OstraWebStream* stream = download->GetOstraWebStream();
        ASSERT_NE(nullptr, stream);
        EXPECT_FALSE(stream->HasFailed()) << stream->GetError();
        EXPECT_EQ(bytes.size(), stream->GetBytesFed());
        // Everything arrived, but only the per-frame update makes it ready.
        EXPECT_FALSE(stream->IsFinished());
        EXPECT_FALSE(download->IsDone());
        EXPECT_EQ(1u, OstraWebStream::GetLiveStreamCountForTests());
        EXPECT_EQ(nullptr, download->GetError());

        OstraWebStream::UpdateAllOstraWebStreams();
        EXPECT_TRUE(stream->IsReadyToPlay());
        EXPECT_TRUE(stream->CanSceneBeLoaded(0));
        EXPECT_TRUE(download->IsDone());
        EXPECT_FALSE(download->IsCached()); // no download cache: the copy lives in memory
        // The update drops the finished stream from the live count although the download still
        // holds it.
        EXPECT_EQ(0u, OstraWebStream::GetLiveStreamCountForTests());

        AssetBundle* bundle = TakeBundle(*stream);
        ExpectTheThreeAssets(bundle);
        // Asked again: the same bundle, and the operation is not released a second time.
        EXPECT_EQ(bundle != nullptr ? bundle->GetInstanceID() : -1, stream->GetAssetBundleInstanceId());
        EXPECT_EQ(1.0f, stream->GetProgressForScene(0)); // handed over
        download->Release(); // the last reference to the stream: it goes, the operation was released once
        // Unloading comes after the release, so the bundle has to outlive the stream that produced
        // it.
        if (bundle != nullptr)
            Unload(bundle);
    }
}

TEST_F(OstraWebStreamBundle, ProgressRisesWhileFeedingAndWaitingMakesReadyAtOnce)
{
    const Bytes bytes = Build(Contents(), kTestBundleLz4);
    const size_t piece = 1500;
    // Rounds up so that a short last piece counts: 4000 bytes in pieces of 1500 give (4000 + 1499)
    // / 1500 = 3.
    const size_t pieces = (bytes.size() + piece - 1) / piece;
    TestDownload* download = new TestDownload(kURL, bytes, piece);
    EXPECT_EQ(0u, download->GetEstimatedDownloadSize()); // no stream yet
    float last = 0.0f;
    // Stops one piece early, so with 3 pieces only 2 are delivered here. Writing i + 1 < pieces
    // avoids the unsigned wrap that pieces - 1 would have at zero.
    for (size_t i = 0; i + 1 < pieces; ++i)
    {
        download->DeliverNextPiece();
        OstraWebStream* stream = download->GetOstraWebStream();
        ASSERT_NE(nullptr, stream);
        const float progress = stream->GetProgressUntilLoadable();
        EXPECT_GE(progress, last);
        EXPECT_LE(progress, 0.9f + 1e-6f);
        last = progress;
    }
    // All but the last piece: the converter thread soon knows the size the header declares.
    for (int i = 0; i < 2000 && download->GetEstimatedDownloadSize() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(bytes.size(), download->GetEstimatedDownloadSize());
    EXPECT_FALSE(download->DeliverNextPiece()); // the final one
    OstraWebStream* stream = download->GetOstraWebStream();
    EXPECT_FALSE(stream->HasFailed()) << stream->GetError();
    // Feeding and converting account for progress up to 0.9; the rest comes only with the bundle,
    // so the value must lie between 0.9 and 1 here.
    EXPECT_LT(stream->GetProgressUntilLoadable(), 1.0f); // no bundle yet
    EXPECT_GE(stream->GetProgressUntilLoadable(), 0.9f - 1e-6f); // converted
    EXPECT_FALSE(stream->IsReadyToPlay());
    download->BlockUntilDone(); // waits for the decompression and updates without a frame
    EXPECT_TRUE(stream->IsReadyToPlay());
    AssetBundle* bundle = TakeBundle(*stream);
    ExpectTheThreeAssets(bundle);
    EXPECT_EQ(1.0f, stream->GetProgressUntilLoadable());
    download->Release();
}

TEST_F(OstraWebStreamBundle, FailuresFinishAtOnceWithTheOperationsText)
{
    const TestBundleContents contents = Contents();
    // Computed from the contents, not from the built bytes, so the same value serves the LZ4 and
    // the LZMA build.
    const uint32_t crc = TestSupport::GetTestAssetBundleCRC(contents);
    Bytes corrupt = Build(contents, kTestBundleLzmaStream);
    // XOR with a nonzero value changes each of the 64 bytes, whatever it held, so the damage is
    // certain.
    for (size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 64; ++i)
        corrupt[i] ^= 0x5A;
    struct Case
    {
        const char* name;
        Bytes bytes;
        uint32_t crc;
        const char* textPart;
    };
    // Flipping the lowest bit and adding 7 (wrapping in 32 bits) both give a value different from
    // the right one, so each mismatch case is a real mismatch.
    const Case cases[] = {
        {"crc mismatch lz4", Build(contents, kTestBundleLz4), crc ^ 1, "CRC Mismatch"},
        {"crc mismatch lzma", Build(contents, kTestBundleLzmaStream), crc + 7, "CRC Mismatch"},
        {"corrupt piece", corrupt, 0, "Failed to decompress"},
        {"truncated", Bytes(corrupt.begin(), corrupt.begin() + 300), 0, "Failed to decompress"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Lives for one case only, so messages from one failure are not mixed with those of the
        // next.
        LogCapture log;
        TestDownload* download = new TestDownload(kURL, c.bytes, 4096, false, Hash128(), c.crc);
        download->Start();
        download->Join();
        OstraWebStream* stream = download->GetOstraWebStream();
        ASSERT_NE(nullptr, stream);
        EXPECT_TRUE(stream->HasFailed());
        EXPECT_TRUE(stream->IsFinished()); // no update needed
        EXPECT_TRUE(download->IsDone());
        EXPECT_NE(std::string::npos, stream->GetError().find(c.textPart)) << stream->GetError();
        ASSERT_NE(nullptr, download->GetError());
        // The std::string on the left makes this a comparison of text, not of pointers: the
        // download reports the stream's message with its own URL appended.
        EXPECT_EQ(stream->GetError() + " URL: " + kURL, download->GetError());
        // An update after the failure must not turn the stream into a ready one or give it a
        // bundle.
        OstraWebStream::UpdateAllOstraWebStreams();
        EXPECT_FALSE(stream->IsReadyToPlay());
        EXPECT_EQ(0, stream->GetAssetBundleInstanceId());
        download->Release();
    }
    // Checked after all cases: no failed load may leave a bundle registered under its name.
    EXPECT_EQ(nullptr, GetAssetBundleManager().FindAssetBundleWithName("testbundle"));
}

TEST_F(OstraWebStreamBundle, MatchingCRCAndTheDownloadCache)
{
    // Comes before the download is created, so the stream can find the cache in place when it
    // starts.
    EnableCache();
    const TestBundleContents contents = Contents();
    const Bytes bytes = Build(contents, kTestBundleLz4);
    Hash128 version;
    // Gives the cache entry a version of its own; the lookup below must use the same URL and the
    // same hash to find it.
    version.hashData.words[0] = 42;
    TestDownload* download =
        new TestDownload(kURL, bytes, 8192, true, version, TestSupport::GetTestAssetBundleCRC(contents));
    download->Start();
    download->Join();
    OstraWebStream* stream = download->GetOstraWebStream();
    ASSERT_NE(nullptr, stream);
    EXPECT_FALSE(stream->HasFailed()) << stream->GetError();
    // Already true before the update: storing in the cache belongs to receiving the data, not to
    // making the bundle ready.
    EXPECT_TRUE(stream->IsCached());
    EXPECT_TRUE(download->IsCached());
    EXPECT_TRUE(GetCachingManager().IsCached(kURL, version));
    OstraWebStream::UpdateAllOstraWebStreams();
    AssetBundle* bundle = TakeBundle(*stream);
    ExpectTheThreeAssets(bundle);
    download->Release();
}

// Shuts the system down with one stream midway and one complete but not yet updated. Pieces are
// delivered by hand, so both states are exact and no delivery thread is running.
TEST_F(OstraWebStreamBundle, ShutDownWithStreamsStillReceiving)
{
    const Bytes bytes = Build(Contents(), kTestBundleLz4);
    TestDownload* partial = new TestDownload(kURL, bytes, 2000);
    partial->DeliverNextPiece();
    partial->DeliverNextPiece();
    ASSERT_NE(nullptr, partial->GetOstraWebStream());
    // The piece size has to be at least the size of the bundle, so that a single delivery
    // completes it.
    TestDownload* complete = new TestDownload(kURL, bytes, 100000);
    complete->DeliverNextPiece(); // finished, waiting for its update
    ASSERT_NE(nullptr, complete->GetOstraWebStream());
    EXPECT_EQ(2u, OstraWebStream::GetLiveStreamCountForTests());

    OstraWebStream::StaticDestroy(nullptr);
    EXPECT_EQ(0u, OstraWebStream::GetLiveStreamCountForTests());
    // The downloads still hold their streams; releasing them afterwards is clean.
    EXPECT_FALSE(partial->GetOstraWebStream()->HasFailed());
    partial->Release();
    complete->Release();
    // Restores the initialized state that TearDown expects, since it calls StaticDestroy again.
    OstraWebStream::StaticInitialize(nullptr);
}
