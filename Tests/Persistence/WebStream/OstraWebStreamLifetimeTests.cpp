#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/RefCounted.h"
#include "Runtime/Persistence/WebStream/OstraWebStream.h"

namespace OstraWebStreamLifetimeTestsSupport
{
class OstraWebStreamLifetime : public ::testing::Test
{
protected:
    void SetUp() override { OstraWebStream::StaticInitialize(nullptr); }
    void TearDown() override { OstraWebStream::StaticDestroy(nullptr); }
};

std::vector<uint8_t> Garbage(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (uint8_t)(i * 31 + 7);
    return bytes;
}

// Stands for the download a stream keeps alive; counts its destructions.
class CountedDownload : public RefCounted
{
public:
    static inline int s_Destroyed = 0;
    // Holds one reference to `stream` (as a download holds its own stream) until destroyed.
    explicit CountedDownload(OstraWebStream* stream = nullptr) : m_Stream(stream)
    {
        if (m_Stream != nullptr)
            m_Stream->Retain();
    }

protected:
    ~CountedDownload() override
    {
        if (m_Stream != nullptr)
            m_Stream->Release();
        ++s_Destroyed;
    }

private:
    OstraWebStream* m_Stream;
};

std::string gConsole;
bool CaptureConsole(LogType, const char* format, va_list args)
{
    char buffer[256];
    vsnprintf(buffer, sizeof(buffer), format, args);
    gConsole += buffer;
    return false;
}
}
using namespace OstraWebStreamLifetimeTestsSupport;

TEST_F(OstraWebStreamLifetime, FreshStreamStateAndList)
{
    OstraWebStream* stream = new OstraWebStream("http://host.invalid/a", Hash128(), 0, false);
    EXPECT_EQ(1u, OstraWebStream::GetLiveStreamCountForTests());
    EXPECT_FALSE(stream->IsFinished());
    EXPECT_FALSE(stream->IsReadyToPlay());
    EXPECT_FALSE(stream->CanSceneBeLoaded(0));
    EXPECT_FALSE(stream->IsCached());
    EXPECT_EQ(0.0f, stream->GetProgressUntilLoadable());
    EXPECT_EQ(0xFFFFFFFFu, stream->GetTotalBytesUntilLoadable());
    EXPECT_EQ(0u, stream->GetEstimatedDownloadSize());
    EXPECT_EQ(0, stream->GetAssetBundleInstanceId()); // nothing fed: no bundle, nothing handed over

    // The per-frame update leaves a stream that is still receiving in the list.
    OstraWebStream::UpdateAllOstraWebStreams();
    EXPECT_EQ(1u, OstraWebStream::GetLiveStreamCountForTests());

    stream->Retain();
    stream->Release();
    EXPECT_EQ(1u, OstraWebStream::GetLiveStreamCountForTests());
    stream->Release(); // the own reference: gone and unlisted
    EXPECT_EQ(0u, OstraWebStream::GetLiveStreamCountForTests());
}

TEST_F(OstraWebStreamLifetime, CorruptPieceFailsAtOnceWithTheOperationsText)
{
    OstraWebStream* stream = new OstraWebStream("http://host.invalid/bad", Hash128(), 0, false);
    stream->Retain(); // the download's reference
    const char signature[] = "OstraFS";
    std::vector<uint8_t> bytes(signature, signature + sizeof(signature));
    std::vector<uint8_t> garbage = Garbage(300);
    bytes.insert(bytes.end(), garbage.begin(), garbage.end());

    stream->FeedDownloadData(bytes.data(), 100, false);
    stream->FeedDownloadData(bytes.data() + 100, bytes.size() - 100, true);
    EXPECT_EQ(bytes.size(), stream->GetBytesFed());
    EXPECT_TRUE(stream->HasFailed());
    EXPECT_TRUE(stream->IsFinished()); // failed: finished without waiting for an update
    EXPECT_FALSE(stream->IsReadyToPlay());
    EXPECT_FALSE(stream->GetError().empty());
    OstraWebStream::UpdateAllOstraWebStreams();
    EXPECT_FALSE(stream->IsReadyToPlay()); // a failed stream never becomes ready
    EXPECT_EQ(0, stream->GetAssetBundleInstanceId());
    EXPECT_EQ(0, stream->GetAssetBundleInstanceId());
    stream->Release();
    EXPECT_EQ(0u, OstraWebStream::GetLiveStreamCountForTests());
}

TEST_F(OstraWebStreamLifetime, EmptyDownloadFailsOnFinalize)
{
    OstraWebStream* stream = new OstraWebStream("http://host.invalid/empty", Hash128(), 0, false);
    stream->Retain();
    stream->FeedDownloadData(nullptr, 0, true);
    EXPECT_TRUE(stream->HasFailed());
    EXPECT_FALSE(stream->GetError().empty());
    EXPECT_TRUE(stream->IsFinished());
    stream->Release();
}

TEST_F(OstraWebStreamLifetime, RetainedDownloadLivesAsLongAsTheStream)
{
    CountedDownload::s_Destroyed = 0;
    CountedDownload* download = new CountedDownload();
    OstraWebStream* stream = new OstraWebStream("http://host.invalid/a", Hash128(), 0, false);
    stream->RetainDownload(download);
    download->Release();
    EXPECT_EQ(0, CountedDownload::s_Destroyed);
    stream->Release();
    EXPECT_EQ(1, CountedDownload::s_Destroyed);
}

TEST_F(OstraWebStreamLifetime, ShutDownReleasesTheStreamsStillListed)
{
    // One untouched, one part-fed, one also held by someone else, one held by a download that
    // holds another stream.
    OstraWebStream* idle = new OstraWebStream("http://host.invalid/1", Hash128(), 0, false);
    OstraWebStream* partFed = new OstraWebStream("http://host.invalid/2", Hash128(), 0, false);
    const char signature[] = "OstraFS";
    partFed->FeedDownloadData(reinterpret_cast<const uint8_t*>(signature), sizeof(signature), false);
    OstraWebStream* shared = new OstraWebStream("http://host.invalid/3", Hash128(), 0, false);
    shared->Retain();

    OstraWebStream* fedToTheEnd = new OstraWebStream("http://host.invalid/4", Hash128(), 0, false);
    CountedDownload::s_Destroyed = 0;
    CountedDownload* download = new CountedDownload(fedToTheEnd); // the download holds its own stream
    fedToTheEnd->FeedDownloadData(reinterpret_cast<const uint8_t*>(signature), sizeof(signature), true);
    OstraWebStream* holder = new OstraWebStream("http://host.invalid/5", Hash128(), 0, false);
    holder->RetainDownload(download);
    download->Release();
    (void)idle;
    // The fed-to-the-end one failed; it stays listed, held by its download only.
    ASSERT_TRUE(fedToTheEnd->HasFailed());
    EXPECT_EQ(1, fedToTheEnd->GetRefCount());
    EXPECT_EQ(5u, OstraWebStream::GetLiveStreamCountForTests());

    OstraWebStream::StaticDestroy(nullptr);
    EXPECT_EQ(0u, OstraWebStream::GetLiveStreamCountForTests());
    EXPECT_EQ(1, CountedDownload::s_Destroyed); // the holder's release took the download and its stream
    // The shared one survived, unlisted; its last release deletes it cleanly.
    EXPECT_FALSE(shared->IsFinished());
    shared->Release();

    // Streams made after shut-down are not listed and still clean up.
    OstraWebStream* late = new OstraWebStream("http://host.invalid/6", Hash128(), 0, false);
    OstraWebStream::UpdateAllOstraWebStreams();
    late->Release();
    OstraWebStream::StaticInitialize(nullptr); // for TearDown
}

TEST(OstraWebStreamCurrent, NullCurrentStreamIsReported)
{
    SetLogEntryHandler(&CaptureConsole);
    gConsole.clear();
    SetOstraWebStream(nullptr);
    EXPECT_EQ(nullptr, GetOstraWebStream());
    EXPECT_EQ("Web Stream is Null\n", gConsole);
    OstraWebStream::StaticInitialize(nullptr);
    OstraWebStream* stream = new OstraWebStream("http://host.invalid/c", Hash128(), 0, false);
    SetOstraWebStream(stream);
    gConsole.clear();
    EXPECT_EQ(stream, GetOstraWebStream());
    EXPECT_EQ("", gConsole);
    SetOstraWebStream(nullptr);
    SetLogEntryHandler(nullptr);
    stream->Release();
    OstraWebStream::StaticDestroy(nullptr);
}

TEST(OstraWebStreamRegistry, StartUpCreatesTheListAndCleanUpTearsItDown)
{
    int found = 0;
    for (int i = 0; i < RegisterRuntimeInitializeAndCleanup::GetCallbackCount(); ++i)
    {
        const RegisterRuntimeInitializeAndCleanup::OrderedCallback& entry = RegisterRuntimeInitializeAndCleanup::GetCallback(i);
        if (entry.init == &OstraWebStream::StaticInitialize && entry.cleanup == &OstraWebStream::StaticDestroy)
            ++found;
    }
    EXPECT_EQ(1, found);

    // Before start-up (and after clean-up) there is no list: streams work, unlisted.
    OstraWebStream* early = new OstraWebStream("http://host.invalid/e", Hash128(), 0, false);
    EXPECT_EQ(0u, OstraWebStream::GetLiveStreamCountForTests());
    OstraWebStream::StaticInitialize(nullptr);
    OstraWebStream::StaticInitialize(nullptr); // a second start-up keeps the list
    OstraWebStream* listed = new OstraWebStream("http://host.invalid/f", Hash128(), 0, false);
    EXPECT_EQ(1u, OstraWebStream::GetLiveStreamCountForTests());
    OstraWebStream::StaticDestroy(nullptr); // releases the listed one's own reference: gone
    OstraWebStream::StaticDestroy(nullptr);
    (void)listed;
    early->Release();
}
