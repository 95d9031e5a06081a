// Cached bundle downloads against the loopback server: the first load downloads and stores the
// bundle in the cache, the second of the same version comes from the cache without a request.
#include "Persistence/AssetBundles/AssetBundleLoadTestSupport.h"

#include <cstdarg>
#include <cstdio>

#include "Networking/LoopbackServerSupport.h"
#include "Runtime/Networking/WWWAssetBundle.h"
#include "Runtime/Networking/WWWCached.h"
#include "Runtime/Persistence/Cache/Cache.h"
#include "Runtime/Persistence/WebStream/OstraWebStream.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Support/LogCapture.h"

// The asset class of the bundle fixture; its definitions live with the suite that uses it.
IMPLEMENT_OBJECT_SERIALIZE(PMThing)
IMPLEMENT_OBJECT_SERIALIZE(PMAbstract)
int PMThing::s_Awakened = 0;
int PMThing::s_DereferenceWhileReading = 0;
bool PMThing::s_DereferenceTried = false;
Object* PMThing::s_DereferenceResult = nullptr;

namespace WWWCachedTestsSupport
{
Hash128 CachedVersion(uint8_t seed)
{
    Hash128 hash;
    for (int i = 0; i < 16; ++i)
        hash.hashData.bytes[i] = (uint8_t)(seed * 3 + i);
    return hash;
}

class WWWCachedTest : public bundleloadtest::BundleLoadTest
{
protected:
    void SetUp() override
    {
        bundleloadtest::BundleLoadTest::SetUp();
        OstraWebStream::StaticInitialize(nullptr);
        InstallWWWCachedAssetBundleFunction();
        ConsoleLineRecorder::Lines().clear();
        SetLogEntryHandler(&ConsoleLineRecorder::Record);
    }
    void TearDown() override
    {
        SetLogEntryHandler(nullptr);
        SetCachedDownloadAssetBundleFunction(nullptr);
        OstraWebStream::StaticDestroy(nullptr);
        bundleloadtest::BundleLoadTest::TearDown();
    }

    // Polls as a script would, stepping the web streams and the preload manager.
    static void PollUntilDone(WWW& request)
    {
        for (int i = 0; i < 4000 && !request.IsDone(); ++i)
        {
            OstraWebStream::UpdateAllOstraWebStreams();
            GetPreloadManager().UpdatePreloading();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};
} // namespace
using namespace WWWCachedTestsSupport;

TEST_F(WWWCachedTest, DownloadLandsInTheCacheAndTheSecondLoadMakesNoRequest)
{
    ASSERT_NE(0, LoopbackHttpServer().Port());
    EnableCache();
    ASSERT_TRUE(GetCachingManager().GetEnabled());
    // A download is stored only once the cache has read its index (a thread of its own, which a busy
    // machine may not have run yet).
    GetCachingManager().GetCurrentCache().WaitForIndexThread();
    ASSERT_TRUE(GetCachingManager().GetIsReady());
    const std::vector<uint8_t> bundleBytes = Build(Contents(), TestSupport::kTestBundleLz4);
    ASSERT_TRUE(TestSupport::WriteTestBytes(LoopbackServerFolder() + "/cached.bundle", bundleBytes));
    const std::string url = LoopbackHttpServer().Url("/files/cached.bundle");
    const Hash128 version = CachedVersion(1);
    EXPECT_FALSE(GetCachingManager().IsCached(url, version));

    WWWCached* first = new WWWCached(url.c_str(), version, 0);
    EXPECT_EQ(2, first->GetType());
    PollUntilDone(*first);
    ASSERT_TRUE(first->IsDone());
    EXPECT_EQ(nullptr, first->GetError()) << first->GetError();
    EXPECT_EQ(1u, ConsoleLineRecorder::Count("starting www download: " + url));
    EXPECT_EQ(1u, ConsoleLineRecorder::Count("loading from cache: " + url));
    EXPECT_TRUE(GetCachingManager().IsCached(url, version));
    EXPECT_EQ(1.0f, first->GetProgress());
    AssetBundle* bundle = ExtractAssetBundle(*first);
    ExpectTheThreeAssets(bundle);
    {
        LogCapture log;
        EXPECT_EQ(nullptr, first->GetData());
        EXPECT_EQ(0u, first->GetSize());
        EXPECT_EQ(2u, log.Count("WWWCached data can only be accessed using the assetBundle property!"));
    }
    first->Release();
    ASSERT_NE(nullptr, bundle);
    Unload(bundle);

    ConsoleLineRecorder::Lines().clear();
    WWWCached* second = new WWWCached(url.c_str(), version, 0);
    PollUntilDone(*second);
    ASSERT_TRUE(second->IsDone());
    EXPECT_EQ(nullptr, second->GetError());
    EXPECT_EQ(0u, ConsoleLineRecorder::Count("starting www download:"));
    EXPECT_EQ(1.0f, second->GetProgress());
    AssetBundle* again = second->GetAssetBundle();
    ExpectTheThreeAssets(again);
    // Taken: cancelling now leaves the bundle loaded.
    second->Cancel();
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(again, GetAssetBundleManager().FindAssetBundleWithName("testbundle"));
    second->Release();
    Unload(again);

    // Not taken: cancelling unloads the bundle the cache load made.
    WWWCached* third = new WWWCached(url.c_str(), version, 0);
    PollUntilDone(*third);
    ASSERT_TRUE(third->IsDone());
    EXPECT_NE(nullptr, GetAssetBundleManager().FindAssetBundleWithName("testbundle"));
    third->Cancel();
    EXPECT_EQ(nullptr, GetAssetBundleManager().FindAssetBundleWithName("testbundle"));
    EXPECT_TRUE(third->IsDone());
    third->Release();
}

TEST_F(WWWCachedTest, WithoutCachingItIsAPlainDownloadAndErrorsEndIt)
{
    ASSERT_NE(0, LoopbackHttpServer().Port());
    EnableCache();
    GetCachingManager().SetEnabled(false);
    const std::vector<uint8_t> bundleBytes = Build(Contents(), TestSupport::kTestBundleUncompressed);
    ASSERT_TRUE(TestSupport::WriteTestBytes(LoopbackServerFolder() + "/plain.bundle", bundleBytes));
    const std::string url = LoopbackHttpServer().Url("/files/plain.bundle");

    WWWCached* request = new WWWCached(url.c_str(), CachedVersion(2), 0);
    PollUntilDone(*request);
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(nullptr, request->GetError());
    EXPECT_EQ(1u, ConsoleLineRecorder::Count("starting www download: " + url));
    EXPECT_FALSE(GetCachingManager().IsCached(url, CachedVersion(2)));
    AssetBundle* bundle = request->GetAssetBundle();
    ExpectTheThreeAssets(bundle);
    request->Release();
    if (bundle != nullptr)
        Unload(bundle);

    const std::string missing = LoopbackHttpServer().Url("/missing");
    request = new WWWCached(missing.c_str(), CachedVersion(3), 0);
    PollUntilDone(*request);
    ASSERT_TRUE(request->IsDone());
    EXPECT_STREQ("404 Not Found\r", request->GetError());
    EXPECT_EQ(nullptr, request->GetAssetBundle());
    {
        LogCapture log;
        EXPECT_FALSE(request->HasDownloadedOrMayBlock());
    }
    request->Release();
    GetCachingManager().SetEnabled(true);
}
