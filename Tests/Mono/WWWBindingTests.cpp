// Downloads, the cached bundle download, Hash128 and Ping as scripts reach them: the checks in
// Tests/Mono/Managed/WebScripts.cs run on the CLI runtime against the loopback HTTP(S) server of
// Tests/Networking and report what they saw.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdarg>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Mono/BindingTestSupport.h"
#include "Mono/ScriptWorld.h"
#include "Networking/LoopbackServerSupport.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Networking/CertificateVerification.h"
#include "Runtime/Networking/Ping.h"
#include "Runtime/Networking/WWW.h"
#include "Runtime/Networking/WWWAssetBundle.h"
#include "Runtime/Networking/WWWCached.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Services/DelayedCallManager.h"
#include "Runtime/ObjectModel/Services/ObjectUtilityServices.h"
#include "Runtime/Persistence/AssetBundles/AssetBundle.h"
#include "Runtime/Persistence/Cache/CachingManager.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/Loading/PreloadManager.h"
#include "Runtime/Persistence/PersistentManager/PathNamePersistentManager.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Persistence/WebStream/OstraWebStream.h"
#include "Support/LogCapture.h"
#include "Support/TestAssetBundleBuilder.h"
#include "Support/TestUtilityPlayerServices.h"

namespace wwwbindingtest
{
// Runs one method of the script class WebChecks and returns its report as text. Each entry of
// texts becomes one managed string argument, in order; with no texts the argument array is null
// and the count 0.
std::string Check(const char* method, const std::vector<std::string>& texts = {})
{
    std::vector<void*> arguments;
    for (const std::string& text : texts)
        arguments.push_back(scripting_string_new(text.c_str()));
    return BindingTest::RunCheck("Game.Web", "WebChecks", method, arguments.empty() ? nullptr : arguments.data(),
                                 (int)arguments.size());
}

// Base for the tests that need the script world and the loopback server. A failed ASSERT in SetUp
// keeps the test body from running, so tests can use both without checking again.
class WWWBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(MonoManager::kReloadOK, MonoTest::StartScriptWorld(MonoTest::kScriptingRuntimeServices));
        ASSERT_NE(0, LoopbackHttpServer().Port());
    }
    // Resets process-wide state here rather than at the end of the tests, because a failed ASSERT
    // leaves a test before its own last lines. Otherwise a log handler or a replaced ping command
    // would reach the next test.
    void TearDown() override
    {
        SetLogEntryHandler(nullptr);
        CleanupPingThread();
        SetPingExecutablePath("/bin/ping");
    }
    static std::string Base() { return LoopbackHttpServer().Url(""); }
};

TEST_F(WWWBindingTest, EachExportRegistersItsDeclaredCallsInItsPlaceOfTheCoreOrder)
{
    struct Case
    {
        BindingExportFunction exportFunction;
        size_t count;
    };
    const Case cases[] = {
        {&ExportUtilsBindings, 24},          {&ExportOstraEnginePingBindings, 5}, {&ExportUploadHandlerBindings, 1},
        {&ExportDownloadHandlerBindings, 1}, {&ExportWebRequestBindings, 1},
    };
    for (const Case& c : cases)
    {
        const std::vector<std::string> names = BindingTest::NamesRegisteredBy(c.exportFunction);
        // On a mismatch the first registered name is printed, which tells which group is wrong;
        // the function pointer alone would not.
        EXPECT_EQ(c.count, names.size()) << (names.empty() ? std::string() : names.front());
        for (const std::string& name : names)
            EXPECT_TRUE(BindingTest::IsDeclaredInternalCall(name)) << name;
    }

    int count = 0;
    const BindingExportFunction* exports = GetCoreBindingExports(&count);
    // Gives the index of an export function in the core table, or -1 when it isn't there.
    auto at = [&](BindingExportFunction function) {
        for (int i = 0; i < count; ++i)
            if (exports[i] == function)
                return i;
        return -1;
    };
    const BindingExportFunction order[] = {
        &ExportResourcesBindings,     &ExportNetworkingBindings,      &ExportOstraEnginePingBindings,
        &ExportTextAssetBindings,
        &ExportUtilsBindings,         &ExportUploadHandlerBindings,   &ExportDownloadHandlerBindings,
        &ExportWebRequestBindings,    &ExportOstraEnginePlayerConnectionBindings,
    };
    // Neighbours in this list must be direct neighbours in the table: with one at index 7, the
    // next has to be at 8. Inserting another export between two of them fails the test, even if
    // their relative order stays. The check against -1 reports an absent entry as such.
    for (size_t i = 1; i < sizeof(order) / sizeof(order[0]); ++i)
    {
        EXPECT_NE(-1, at(order[i])) << i;
        EXPECT_EQ(at(order[i - 1]) + 1, at(order[i])) << i;
    }
}

TEST_F(WWWBindingTest, DownloadsGiveTheirBytesTextAndResponseHeaders)
{
    EXPECT_EQ("300 True 300 300 1 <none> True\n"
              "HTTP/1.1 200 OK|300\n"
              "GET /echo HTTP/1.1\n"
              "1000",
              Check("TextAndBytes", {Base()}));
}

TEST_F(WWWBindingTest, PostDataAndHeadersReachTheServer)
{
    // Has to exist before the script runs, so that the entry counted below is captured.
    LogCapture log;
    EXPECT_EQ("POST /echo HTTP/1.1|Content-Length: 5|X-Ostra-Version: 5.4.4p2|X-Probe: one|True\n"
              "GET /echo HTTP/1.1|X-A: 1|X-Ostra-Version: 5.4.4p2|\n"
              "GET /echo HTTP/1.1|X-A: 2|X-Ostra-Version: 5.4.4p2|\n"
              "GET /echo HTTP/1.1|X-Fine: ok|X-Ostra-Version: 5.4.4p2|",
              Check("PostAndHeaders", {Base() + "/echo"}));
    // Exactly one header was held back across all the requests of this check.
    EXPECT_EQ(1u, log.Count("WWW: a request header was not sent"));
}

TEST_F(WWWBindingTest, FailedRefusedAndDisposedDownloadsSayWhy)
{
    const std::string file = LoopbackServerFolder() + "/local.txt";
    {
        // The inner scope closes the stream, so the text is written out before the script reads
        // the file.
        std::ofstream out(file);
        out << "local text";
    }
    LogCapture log;
    // The status line's error keeps the carriage return it arrived with.
    EXPECT_EQ("404 Not Found\r|not here|not here\n"
              "True 1 " + std::string(kWWWErrZeroPostData) + "\n"
              "True True\n"
              "WWW class has already been disposed.\n"
              "local text||",
              Check("Errors", {Base(), file}));
    // Reading too early is answered with a log entry rather than an exception that would end the
    // check, and it happens once in the whole run.
    EXPECT_EQ(1u, log.Count("You are trying to load data from a www stream which has not completed the download yet."));
}

TEST_F(WWWBindingTest, HttpsTrustsOnlyTheConfiguredAuthorities)
{
    TestCertificates& certificates = TestCertificates::Get();
    ASSERT_TRUE(certificates.ok);
    // A server of this test's own, started with the test certificate and key, so the shared server
    // stays as it is.
    LoopbackServer server({"--tls", certificates.serverCert, certificates.serverKey});
    ASSERT_NE(0, server.Port());
    // The authority path is shared by the whole process, so it is kept here and put back at the
    // end.
    const std::string previous = GetWWWCertificateAuthorityPath();
    SetWWWCertificateAuthorityPath(certificates.ca);
    EXPECT_EQ("5000 <none>", Check("Fetch", {server.Url("/bytes/5000", "https")}));
    // Server and URL stay the same and just the authority changes, so the failure below comes from
    // the trust decision and not from the connection.
    SetWWWCertificateAuthorityPath(certificates.otherCa);
    EXPECT_EQ("0 failed", Check("Fetch", {server.Url("/bytes/5000", "https")}));
    SetWWWCertificateAuthorityPath(previous);
}

// Disposing cancels a transfer still running before the script's reference goes.
TEST_F(WWWBindingTest, DisposingARunningDownloadCancelsIt)
{
    // mono_runtime_invoke takes an array of arguments, in which a reference type is passed as the
    // object pointer itself. The address of this one variable therefore serves as an array of one.
    void* argument = scripting_string_new((Base() + "/slow").c_str());
    MonoObject* exception = nullptr;
    MonoClass* klass = MonoTest::GameClass("Game.Web", "WebChecks");
    MonoObject* download = mono_runtime_invoke(mono_class_get_method_from_name(klass, "StartSlow", 1), nullptr, &argument,
                                               &exception);
    ASSERT_EQ(nullptr, exception);
    ASSERT_NE(nullptr, download);
    WWW* request = static_cast<WWW*>(Scripting::GetCachedPtrFromScriptingWrapper(download));
    ASSERT_NE(nullptr, request);
    // The test's own reference keeps the native request alive past the disposal, so its error and
    // count can still be read.
    request->Retain();
    // The download must still be running here, otherwise disposing it would cancel nothing.
    EXPECT_FALSE(request->IsDone());
    EXPECT_EQ("disposed", Check("DisposeKept"));
    // The script object outlives the disposal but no longer points to the native request.
    EXPECT_EQ(nullptr, Scripting::GetCachedPtrFromScriptingWrapper(download));
    ASSERT_NE(nullptr, request->GetError());
    EXPECT_STREQ(kWWWErrCancelled, request->GetError());
    // One reference is left, the one taken above, which shows that the script side gave up its
    // own. The Release below then drops the last.
    EXPECT_EQ(1, request->GetRefCount());
    request->Release();
}

// Adds what a cached bundle download needs: a persistent manager, the file system, web streams,
// the cached download function and a data folder made for the single test.
class WWWCachedBindingTest : public WWWBindingTest
{
protected:
    void SetUp() override
    {
        WWWBindingTest::SetUp();
        // Remembers whether the manager was missing, so that TearDown cleans up one made here and
        // leaves one that already existed.
        m_OwnManager = GetPersistentManagerPtr() == nullptr;
        if (m_OwnManager)
            InitPathNamePersistentManager();
        FileSystem::Start();
        OstraWebStream::StaticInitialize(nullptr);
        InstallWWWCachedAssetBundleFunction();
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // picked.
        char folder[] = "/tmp/ostra-wwwcache-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Folder = folder;
        // Lies inside the temporary folder, so the rm in TearDown removes it together with
        // everything else. It is created before the services that report it are installed.
        m_Services.persistentDataPath = m_Folder + "/persist";
        ASSERT_EQ(0, mkdir(m_Services.persistentDataPath.c_str(), 0755));
        SetUtilityPlayerServices(&m_Services);
        // The recorded lines are shared between tests; without clearing them, the counts would
        // include downloads of an earlier test.
        ConsoleLineRecorder::Lines().clear();
        SetLogEntryHandler(&ConsoleLineRecorder::Record);
    }
    // Releases the loading and caching managers while the player services, web streams and file
    // system are still there, then takes those down. The folder goes after all of them, and the
    // base fixture comes last, mirroring SetUp.
    void TearDown() override
    {
        SetLogEntryHandler(nullptr);
        ReleasePreloadManager();
        CleanupCachingManager();
        SetUtilityPlayerServices(nullptr);
        SetCachedDownloadAssetBundleFunction(nullptr);
        OstraWebStream::StaticDestroy(nullptr);
        if (m_OwnManager)
            CleanupPersistentManager();
        FileSystem::Shutdown();
        EXPECT_EQ(0, system(("rm -rf '" + m_Folder + "'").c_str()));
        WWWBindingTest::TearDown();
    }

    // A bundle holding one text asset, served by the loopback server.
    std::string ServeBundle(const std::string& name, const std::string& text)
    {
        TestSupport::TestBundleContents contents;
        TestSupport::TestBundleAsset asset;
        asset.containerPath = "assets/notes.txt";
        asset.pathID = 2;
        asset.classID = TextAsset::GetClassIDStatic();
        asset.bytes = BindingTest::StoredTextAsset("notes", text);
        contents.assets.push_back(asset);
        const std::vector<uint8_t> archive =
            TestSupport::BuildTestAssetBundle(contents, TestSupport::kTestBundleUncompressed, m_Folder);
        EXPECT_FALSE(archive.empty());
        // Written into the folder the server serves under /files/. Calling this again with the
        // same name replaces the file behind an unchanged URL, which the cache test relies on.
        EXPECT_TRUE(TestSupport::WriteTestBytes(LoopbackServerFolder() + "/" + name, archive));
        return LoopbackHttpServer().Url("/files/" + name);
    }

    // Starts the script's cached download and runs frames (web streams, preloading) until done.
    std::string LoadThroughScript(const std::string& url, const std::string& version)
    {
        EXPECT_EQ("running", Check("StartCached", {url, version}));
        // Polls for up to 4000 rounds of 2 ms, so at least 8 seconds pass before it gives up.
        // There is no failure at that point: the caller sees it when the returned report differs
        // from what it expects.
        for (int i = 0; i < 4000 && Check("KeptIsDone") != "True"; ++i)
        {
            // No main loop runs in this test, so the web streams and the preload manager are
            // updated by hand in each round.
            OstraWebStream::UpdateAllOstraWebStreams();
            GetPreloadManager().UpdatePreloading();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return Check("CachedResult");
    }

    bool m_OwnManager = false;
    std::string m_Folder;
    TestSupport::PersistentPathPlayerServices m_Services;
};

TEST_F(WWWCachedBindingTest, TheBundleIsDownloadedIntoTheCacheOnceAndThenLoadedFromIt)
{
    ASSERT_TRUE(GetCachingManager().GetEnabled());
    // A download is stored only once the cache has read its index (a thread of its own, which a busy
    // machine may not have run yet).
    GetCachingManager().GetCurrentCache().WaitForIndexThread();
    ASSERT_TRUE(GetCachingManager().GetIsReady());
    const std::string url = ServeBundle("cached.bundle", "from the server");
    // Thirty-two hex digits, one full 128-bit version. The same text is turned into a hash below
    // to ask the cache for this entry.
    const std::string version = "0102030405060708090a0b0c0d0e0f10";
    {
        LogCapture log;
        EXPECT_EQ("<none> 1 True\nfrom the server", LoadThroughScript(url, version));
        // The bytes of a cached download are never handed out.
        EXPECT_EQ(1u, log.Count("WWWCached data can only be accessed using the assetBundle property!"));
    }
    // Both lines appear once for a single load: the bundle is first downloaded into the cache and
    // then opened from there.
    EXPECT_EQ(1u, ConsoleLineRecorder::Count("starting www download: " + url));
    EXPECT_EQ(1u, ConsoleLineRecorder::Count("loading from cache: " + url));
    EXPECT_TRUE(GetCachingManager().IsCached(url, StringToHash128(version)));

    // The server's file changes; the cached version is what loads, with no request at all.
    ServeBundle("cached.bundle", "changed on the server");
    // Drops the lines of the first load, so that the zero below speaks for the second one alone.
    ConsoleLineRecorder::Lines().clear();
    EXPECT_EQ("<none> 1 True\nfrom the server", LoadThroughScript(url, version));
    // Searches without the URL, so a download of any address would count.
    EXPECT_EQ(0u, ConsoleLineRecorder::Count("starting www download"));
}

TEST_F(WWWCachedBindingTest, WithoutCachingTheBundleComesFromTheDownloadAndErrorsEndIt)
{
    // Switched off before the load starts; the caching manager is cleaned up in TearDown, so the
    // setting doesn't outlast the test.
    GetCachingManager().SetEnabled(false);
    const std::string url = ServeBundle("plain.bundle", "downloaded");
    EXPECT_EQ("<none> 1 True\ndownloaded", LoadThroughScript(url, "01"));
    EXPECT_EQ(1u, ConsoleLineRecorder::Count("starting www download: " + url));
    EXPECT_EQ(0u, ConsoleLineRecorder::Count("loading from cache"));

    LogCapture log;
    // A failed download still counts as done, which ends the polling, and the report then carries
    // the error and no bundle.
    EXPECT_EQ("404 Not Found\r 0 True\n<no bundle>",
              LoadThroughScript(LoopbackHttpServer().Url("/files/absent.bundle"), "01"));
}

TEST_F(WWWBindingTest, Hash128TextParsingAndOrder)
{
    EXPECT_EQ("0001abff0405060708090a0b0c0d0ef0 True\n"
              "78563412000000000000000000000000\n"
              "ff000000000000000000000000000000 12000000000000000000000000000000 0a000000000000000000000000000000\n"
              "False True\n"
              "True False -1 1 0\n"
              "True False True\n"
              "True True",
              Check("Hashes"));
}

TEST_F(WWWBindingTest, PingsMeasureThroughTheCommandAndEndWithTheirRecord)
{
    char folder[] = "/tmp/ostra-wwwping-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string command = std::string(folder) + "/ping";
    {
        std::ofstream out(command);
        out << "#!/bin/sh\necho \"PING $3\"\necho 'rtt min/avg/max/mdev = 23.456/24/25/1 ms'\n";
    }
    // The stream above is closed by now; a file still open for writing can't be executed on Linux.
    chmod(command.c_str(), 0755);
    SetPingExecutablePath(command);
    EXPECT_EQ("True 23 127.0.0.1|False GetRef", Check("PingRun", {"127.0.0.1"}));
    LogCapture log;
    // Text holding an option is refused as an address: the time stays -1 and one log entry says
    // why, while the object still keeps the text it was given.
    EXPECT_EQ("True -1 -c 9 127.0.0.1|False GetRef", Check("PingRun", {"-c 9 127.0.0.1"}));
    EXPECT_EQ(1u, log.Count("is not an IP address or host name"));
    EXPECT_EQ(0, system(("rm -rf '" + std::string(folder) + "'").c_str()));
}

TEST_F(WWWBindingTest, LogWriterEventQueueAndWebRequestClasses)
{
    ConsoleLineRecorder::Lines().clear();
    SetLogEntryHandler(&ConsoleLineRecorder::Record);
    EXPECT_EQ("True UploadHandler DownloadHandler OstraWebRequest ", Check("Utilities"));
    // Taken off before the checks, so nothing printed later is added to the lines they count.
    SetLogEntryHandler(nullptr);
    // Printed as it is, a format sign included; a null text prints nothing.
    ASSERT_EQ(1u, ConsoleLineRecorder::Lines().size());
    EXPECT_EQ("written 100% %s\n", ConsoleLineRecorder::Lines()[0]);
}
// The clock of the coroutine test. It is a global because the time source is a plain function
// without a context argument, and it moves only when the test advances it.
DelayedCallTimes gCoroutineTimes = {0.0, 0.0, 0.0, 0};
void CoroutineTimes(DelayedCallTimes& times)
{
    times = gCoroutineTimes;
}

// A script's coroutine yields a download it made; it resumes in a frame after the download is done.
TEST(WWWScriptCoroutine, YieldingAScriptsDownloadResumesOnceItIsDone)
{
    ASSERT_EQ(MonoManager::kReloadOK, MonoTest::StartScriptWorld());
    ASSERT_NE(0, LoopbackHttpServer().Port());
    SetUtilityObjectServices(&GetObjectModelUtilityObjectServices());
    // The coroutine resumes through this manager, so it has to be registered in the context before
    // StartCoroutine is called.
    DelayedCallManager* delayed = OSTRA_NEW(DelayedCallManager, kMemManager)(kMemManager, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(delayed);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, delayed);
    SetDelayedCallTimeSource(&CoroutineTimes);
    // Process-wide, and therefore set back to false at the end of the test.
    SetIsWorldPlaying(true);

    GameObject& holder = CreateGameObject("Fetcher", "Transform", nullptr);
    // Receives the reason when the component can't be added and is printed by the ASSERT below.
    std::string error;
    DavaVurudirov* script = static_cast<DavaVurudirov*>(
        AddComponent(holder, kClassID_DavaVurudirov,
                     reinterpret_cast<ScriptingClass*>(MonoTest::GameClass("Game.Web", "Fetcher")), &error));
    ASSERT_NE(nullptr, script) << error;
    LogCapture log;
    ASSERT_NE(nullptr, script->StartCoroutine("Fetch", (MonoObject*)scripting_string_new(
                                                           LoopbackHttpServer().Url("/files/coroutine.txt").c_str())));
    // Over loopback the download may already be done here on a slow or loaded machine: either way the
    // coroutine has only started, and resumes from the delayed calls below.
    EXPECT_EQ(1u, log.Count("Fetcher.waiting "));
    EXPECT_EQ(0u, log.Count("Fetcher.fetched"));
    // Up to 500 frames, each 0.02 s on the test's clock, which makes 10 s there, but 5 ms of real
    // sleep, at least 2.5 s in all. The sleep gives the download time to finish; the loop ends as
    // soon as the script has logged its result.
    for (int i = 0; i < 500 && log.Count("Fetcher.fetched") == 0; ++i)
    {
        // The frame count and time move before the update, so each pass is a new frame to the
        // delayed calls.
        gCoroutineTimes.frameCount += 1;
        gCoroutineTimes.frameTime += 0.02;
        GetDelayedCallManager().Update(DelayedCallManager::kRunDynamicFrameRate);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The served folder has no such file: the body is the server's error page.
    EXPECT_EQ(1u, log.Count("Fetcher.fetched True no such file 404 Not Found"));
    // The coroutine has run to its end and was removed, rather than waiting at another yield.
    EXPECT_TRUE(script->GetActiveCoroutines().empty());
    SetIsWorldPlaying(false);
}
} // namespace wwwbindingtest
