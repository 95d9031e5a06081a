// Downloads over libcurl against a real HTTP(S) server on loopback that the tests start, with a
// test CA made by the openssl command.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Networking/LoopbackServerSupport.h"
#include "Runtime/Networking/CertificateVerification.h"
#include "Runtime/Networking/WWWCurl.h"
#include "Runtime/Persistence/WebStream/OstraWebStream.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TestAssetBundleBuilder.h"
#include "Runtime/Persistence/AssetBundles/AssetBundle.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Tests/Support/LiveObjects.h"

namespace WWWCurlTestsSupport
{
WWWCurl* Get(const std::string& url, const WWWHeaders& headers = WWWHeaders())
{
    return static_cast<WWWCurl*>(WWW::Create(url.c_str(), nullptr, 0, headers, true, false, Hash128(), 0));
}

std::string Body(WWW& request)
{
    const uint8_t* data = request.GetData();
    return std::string(reinterpret_cast<const char*>(data), request.GetSize());
}

std::string Error(WWW& request)
{
    request.BlockUntilDone();
    const char* error = request.GetError();
    return error != nullptr ? error : "";
}

std::vector<uint8_t> Pattern(size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(i % 251);
    return bytes;
}

class WWWCurlLoopback : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(0, LoopbackHttpServer().Port()) << "the loopback server did not start"; }
};
} // namespace
using namespace WWWCurlTestsSupport;

TEST_F(WWWCurlLoopback, GetSendsVersionHeaderAndUserAgent)
{
    WWWHeaders headers;
    headers["X-Ostra-Version"] = "1.0";
    headers["X-Custom"] = "yes";
    WWWCurl* request = Get(LoopbackHttpServer().Url("/echo"), headers);
    const std::string echo = Body(*request);
    EXPECT_EQ("", Error(*request));
    EXPECT_NE(std::string::npos, echo.find("GET /echo HTTP/1.1\r\n")) << echo;
    EXPECT_NE(std::string::npos, echo.find("X-Ostra-Version: 5.4.4p2\r\n")) << echo;
    EXPECT_EQ(std::string::npos, echo.find("X-Ostra-Version: 1.0")) << echo;
    EXPECT_NE(std::string::npos, echo.find("X-Custom: yes\r\n")) << echo;
    EXPECT_NE(std::string::npos, echo.find("User-Agent: OstraPlayer/5.4.4p2 (")) << echo;
    EXPECT_EQ("1.0", headers["X-Ostra-Version"]); // the caller's map is left alone
    EXPECT_EQ(1.0f, request->GetProgress());
    EXPECT_EQ(0.0, request->GetETA());
    EXPECT_EQ(0, request->GetType());
    // The status line as received, then the added line end.
    EXPECT_EQ(0u, request->GetResponseHeaders().find("HTTP/1.1 200 OK\r\n\r\n"));
    request->Release();
}

TEST_F(WWWCurlLoopback, FileUrlGetsNoVersionHeaderAndMayBlock)
{
    const std::string path = CurlTestTempFolder() + "/local.txt";
    ASSERT_TRUE(TestSupport::WriteTestBytes(path, std::vector<uint8_t>{'l', 'o', 'c', 'a', 'l'}));
    WWWHeaders headers;
    headers["X-Ostra-Version"] = "kept";
    WWWCurl* request = Get("file://" + path, headers);
    EXPECT_TRUE(request->HasDownloadedOrMayBlock()); // before or after the end: file URLs may block
    EXPECT_EQ("local", Body(*request));
    EXPECT_EQ("kept", request->GetRequestHeaders().at("X-Ostra-Version"));
    request->Release();

    request = Get("file://" + CurlTestTempFolder() + "/no-such-file");
    EXPECT_NE("", Error(*request));
    request->Release();
}

TEST_F(WWWCurlLoopback, PostSendsLengthAndEmptyExpect)
{
    const uint8_t post[] = {'a', 'b', 'c', 'd', 'e'};
    WWW* request = WWW::Create(LoopbackHttpServer().Url("/echo").c_str(), post, 5, WWWHeaders(), true, false, Hash128(), 0);
    const std::string echo = Body(*request);
    EXPECT_EQ("", Error(*request));
    EXPECT_NE(std::string::npos, echo.find("POST /echo HTTP/1.1\r\n")) << echo;
    EXPECT_NE(std::string::npos, echo.find("Content-Length: 5\r\n")) << echo;
    EXPECT_EQ(std::string::npos, echo.find("100-continue")) << echo;
    EXPECT_NE(std::string::npos, echo.find("X-Ostra-Version: 5.4.4p2\r\n")) << echo;
    EXPECT_EQ("abcde", echo.substr(echo.size() - 5));
    const WWWHeaders& sent = static_cast<WWWCurl*>(request)->GetRequestHeaders();
    EXPECT_EQ("5", sent.at("Content-Length"));
    EXPECT_EQ("", sent.at("Expect"));
    EXPECT_EQ(1.0f, request->GetUploadProgress());
    request->Release();
}

TEST_F(WWWCurlLoopback, RefusedPostArgumentsAreDoneAtOnce)
{
    struct Case
    {
        const uint8_t* data;
        int length;
        const char* error;
    };
    static const uint8_t kByte = 1;
    const Case cases[] = {
        {&kByte, 0, "Error when creating request. POST request with a zero-sized post buffer is not supported."},
        {nullptr, 3, "Internal error when creating request. Post data is NULL but length is larger than 0"},
    };
    for (const Case& c : cases)
    {
        WWW* request =
            WWW::Create(LoopbackHttpServer().Url("/echo").c_str(), c.data, c.length, WWWHeaders(), true, false, Hash128(), 0);
        EXPECT_TRUE(request->IsDone());
        EXPECT_EQ(1.0f, request->GetProgress());
        EXPECT_STREQ(c.error, request->GetError());
        EXPECT_EQ(0u, request->GetSize());
        request->Release();
    }
    // A null pointer with -1 or 0 is an ordinary GET.
    for (int length : {-1, 0})
    {
        WWW* request =
            WWW::Create(LoopbackHttpServer().Url("/bytes/3").c_str(), nullptr, length, WWWHeaders(), true, false, Hash128(), 0);
        EXPECT_EQ(3u, request->GetSize());
        EXPECT_EQ(nullptr, request->GetError());
        request->Release();
    }
}

TEST_F(WWWCurlLoopback, ErrorStatusOfTheFinalResponseKeepsTheBody)
{
    for (const char* path : {"/missing", "/redirect-missing"})
    {
        WWWCurl* request = Get(LoopbackHttpServer().Url(path));
        EXPECT_EQ("not here", Body(*request)) << path;
        EXPECT_EQ("404 Not Found\r", Error(*request)) << path;
        LogCapture log;
        EXPECT_FALSE(request->HasDownloadedOrMayBlock());
        EXPECT_EQ(1u, log.Count("which had the following error when downloading.\n404 Not Found"));
        request->Release();
    }
}

TEST_F(WWWCurlLoopback, BodiesArriveWholeWithAndWithoutLength)
{
    for (const char* path : {"/bytes/70000", "/chunked/70000", "/bytes/0"})
    {
        WWWCurl* request = Get(LoopbackHttpServer().Url(path));
        const size_t expected = std::string(path) == "/bytes/0" ? 0 : 70000;
        std::vector<uint8_t> body(request->GetData(), request->GetData() + request->GetSize());
        EXPECT_EQ(Pattern(expected), body) << path;
        EXPECT_EQ(nullptr, request->GetError()) << path;
        EXPECT_TRUE(request->IsDone());
        EXPECT_EQ(1.0f, request->GetProgress());
        request->Release();
    }
}

TEST_F(WWWCurlLoopback, CancelStopsARunningTransfer)
{
    WWWCurl* request = Get(LoopbackHttpServer().Url("/slow"));
    while (request->GetPartialSize() == 0 && !request->IsDone())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto start = std::chrono::steady_clock::now();
    request->Cancel();
    request->BlockUntilDone();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_STREQ("WWW request was cancelled", request->GetError());
    EXPECT_LT(request->GetPartialSize(), size_t(1) << 20);
    request->Release();

    // Cancelling a finished request only sets the text; the data stays.
    request = Get(LoopbackHttpServer().Url("/bytes/10"));
    EXPECT_EQ(10u, request->GetSize());
    request->Cancel();
    EXPECT_TRUE(request->IsDone());
    EXPECT_STREQ("WWW request was cancelled", request->GetError());
    EXPECT_EQ(10u, request->GetSize());
    {
        LogCapture log;
        EXPECT_FALSE(request->HasDownloadedOrMayBlock());
    }
    request->Release();

    // Released while running: aborted and joined.
    request = Get(LoopbackHttpServer().Url("/slow"));
    const auto released = std::chrono::steady_clock::now();
    request->Release();
    EXPECT_LT(std::chrono::steady_clock::now() - released, std::chrono::seconds(3));
}

TEST_F(WWWCurlLoopback, BrokenServersGiveACleanError)
{
    struct Case
    {
        const char* path;
        size_t maxSize;
    };
    const Case cases[] = {{"/truncated", 100}, {"/huge-length", 10}, {"/garbage", 64}};
    for (const Case& c : cases)
    {
        WWWCurl* request = Get(LoopbackHttpServer().Url(c.path));
        EXPECT_NE("", Error(*request)) << c.path;
        EXPECT_TRUE(request->IsDone());
        EXPECT_LE(request->GetSize(), c.maxSize) << c.path;
        EXPECT_LE(request->GetCapacity(), kWWWMaxPreallocation) << c.path;
        request->Release();
    }
}

TEST_F(WWWCurlLoopback, UnreachableHostAndProxyFromTheEnvironment)
{
    // A port nothing listens on.
    WWWCurl* request = Get("http://127.0.0.1:1/x");
    EXPECT_NE("", Error(*request));
    request->Release();

    setenv("OSTRA_PROXYSERVER", "http://user:secret@127.0.0.1:1", 1);
    request = Get(LoopbackHttpServer().Url("/bytes/4"));
    EXPECT_NE("", Error(*request)); // through the dead proxy
    request->Release();

    setenv("OSTRA_NOPROXY", "127.0.0.1", 1);
    request = Get(LoopbackHttpServer().Url("/bytes/4"));
    EXPECT_EQ("", Error(*request));
    EXPECT_EQ(4u, request->GetSize());
    request->Release();
    unsetenv("OSTRA_NOPROXY");
    unsetenv("OSTRA_PROXYSERVER");
}

TEST(WWWCurlProxy, UserInfoIsMaskedForPrinting)
{
    const std::pair<const char*, const char*> cases[] = {
        {"http://user:secret@proxy.example:8080", "http://***@proxy.example:8080"},
        {"user:secret@proxy.example:8080", "***@proxy.example:8080"},
        {"http://proxy.example:8080", "http://proxy.example:8080"},
        {"socks5://a@b@proxy.example/x@y", "socks5://***@proxy.example/x@y"},
        {"localhost,127.0.0.1", "localhost,127.0.0.1"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, MaskProxyUserInfo(c.first)) << c.first;
}

TEST(WWWCurlBuffer, GrowthAndAnnouncedLength)
{
    // A refused request has no thread, so the callbacks can be driven by hand.
    static const uint8_t kByte = 0;
    WWWCurl* request = static_cast<WWWCurl*>(
        WWW::Create("http://127.0.0.1:1/", &kByte, 0, WWWHeaders(), true, false, Hash128(), 0));
    const std::vector<uint8_t> block = Pattern(16);
    // Each growth is the new block plus half the old capacity again.
    std::vector<size_t> capacities;
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(16u, request->AppendBytes(block.data(), 16));
        if (capacities.empty() || capacities.back() != request->GetCapacity())
            capacities.push_back(request->GetCapacity());
    }
    EXPECT_EQ((std::vector<size_t>{16, 40, 76, 130}), capacities);
    EXPECT_EQ(128u, request->GetPartialSize());
    EXPECT_EQ(0, memcmp(request->GetPartialData() + 112, block.data(), 16));
    EXPECT_EQ(0u, request->AppendBytes(nullptr, 0));
    request->Release();

    struct Case
    {
        const char* line;
        size_t capacity;
        uint64_t estimate;
    };
    const Case cases[] = {
        {"Content-Length: 1000\r\n", 1000, 1000},
        {"Content-Length:1000\r\n", 1000, 1000},
        {"content-length: 1000\r\n", 0, 0},              // the name is matched case-sensitively
        {"Content-Length: x1000\r\n", 0, 0},
        {"Content-Length: 999999999999\r\n", 0, 999999999999ull}, // announced, never reserved
    };
    for (const Case& c : cases)
    {
        request = static_cast<WWWCurl*>(
            WWW::Create("http://127.0.0.1:1/", &kByte, 0, WWWHeaders(), true, false, Hash128(), 0));
        std::string line = c.line;
        EXPECT_EQ(line.size(), WWWCurl::HeaderCallback(&line[0], 1, line.size(), request));
        EXPECT_EQ(c.capacity, request->GetCapacity()) << c.line;
        EXPECT_EQ(c.estimate, request->GetEstimatedDownloadSize()) << c.line;
        EXPECT_EQ(line + "\r\n", request->GetResponseHeaders());
        // Growth beyond a huge announcement still goes by blocks.
        EXPECT_EQ(16u, request->AppendBytes(block.data(), 16));
        EXPECT_LE(request->GetCapacity(), std::max<size_t>(c.capacity, 16)) << c.line;
        request->Release();
    }
}

TEST(WWWCurlBuffer, EtaAndProgressCallback)
{
    EXPECT_TRUE(std::isinf(WWWCurl::CalculateEta(0, 100, 0.0)));
    EXPECT_EQ(0.0, WWWCurl::CalculateEta(100, 100, 0.0));

    static const uint8_t kByte = 0;
    WWWCurl* request = static_cast<WWWCurl*>(
        WWW::Create("http://127.0.0.1:1/", &kByte, 0, WWWHeaders(), true, false, Hash128(), 0));
    EXPECT_EQ(0, WWWCurl::ProgressCallback(request, 200, 50, 0, 0));
    EXPECT_FLOAT_EQ(0.25f, request->GetProgress());
    EXPECT_EQ(200u, request->GetEstimatedDownloadSize());
    EXPECT_EQ(1.0f, request->GetUploadProgress());
    EXPECT_EQ(0, WWWCurl::ProgressCallback(request, 0, 0, 10, 5));
    EXPECT_FLOAT_EQ(0.25f, request->GetProgress());
    EXPECT_FLOAT_EQ(0.5f, request->GetUploadProgress());
    request->Release();
}

TEST(WWWCurlCertificates, ClockFloorWhileTheClockIsUnset)
{
    const std::pair<int64_t, int64_t> cases[] = {
        {0, kCertificateClockFloor},
        {86400 * 200, kCertificateClockFloor},
        {1800000000, 1800000000},
        {kCertificateClockFloor + 5, kCertificateClockFloor + 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, CertificateVerificationTime(c.first)) << c.first;
    EXPECT_EQ(79, sslCtxCallback(nullptr, nullptr, nullptr));
    EXPECT_EQ(0, verifyCertCallback(nullptr, nullptr));
}

// The floor is the day the runtime was built: a device whose clock is unset still refuses
// certificates that expired before this build existed.
TEST(WWWCurlCertificates, TheClockFloorIsTheBuildsDate)
{
    const std::pair<const char*, int64_t> dates[] = {
        {"Dec 16 2026", 1797379200}, {"Mar  1 2028", 1835481600}, {"Feb 29 2028", 1835395200},
        {"Jan  1 2026", 1767225600}, {"Jul  4 2021", 1767225600} /* before the earliest build */,
        {"??? ?? ????", 1767225600}, {"Dec 16 26", 1767225600},   {"Foo 16 2026", 1767225600},
    };
    for (const auto& d : dates)
        EXPECT_EQ(d.second, UnixTimeOfBuildDate(d.first)) << d.first;
    // Built together with this test (a stale library object may be a few days older).
    const int64_t testBuilt = UnixTimeOfBuildDate(__DATE__);
    EXPECT_LE(kCertificateClockFloor, testBuilt);
    EXPECT_GE(kCertificateClockFloor, testBuilt - 7 * 86400);
}

TEST(WWWCurlHttps, TestCaVerifiesAndAnotherCaFails)
{
    TestCertificates& certificates = TestCertificates::Get();
    ASSERT_TRUE(certificates.ok) << "openssl could not make the test certificates";
    LoopbackServer server({"--tls", certificates.serverCert, certificates.serverKey});
    ASSERT_NE(0, server.Port());
    const std::string saved = GetWWWCertificateAuthorityPath();

    SetWWWCertificateAuthorityPath(certificates.ca);
    WWWCurl* request = Get(server.Url("/bytes/5000", "https"));
    EXPECT_EQ("", Error(*request));
    EXPECT_EQ(5000u, request->GetSize());
    request->Release();

    SetWWWCertificateAuthorityPath(certificates.otherCa);
    request = Get(server.Url("/bytes/5000", "https"));
    const std::string error = Error(*request);
    EXPECT_EQ(0u, error.find("Verification error: ")) << error;
    EXPECT_EQ(0u, request->GetSize());
    request->Release();

    // The name in the certificate must match the host: "localhost" is in it.
    SetWWWCertificateAuthorityPath(certificates.ca);
    request = Get("https://localhost:" + std::to_string(server.Port()) + "/bytes/5");
    EXPECT_EQ("", Error(*request));
    EXPECT_EQ(5u, request->GetSize());
    request->Release();

    SetWWWCertificateAuthorityPath(saved);
}

TEST_F(WWWCurlLoopback, BundleCutShortEndsItsWebStream)
{
    OstraWebStream::StaticInitialize(nullptr);
    Object::StaticInitialize();
    RegisterClass_AssetBundle();
    Object::InitializeAllClasses();
    {
        TestSupport::TestBundleContents contents;
        TestSupport::TestBundleAsset asset;
        asset.containerPath = "assets/blob.bytes";
        asset.pathID = 2;
        asset.classID = 49;
        asset.bytes = Pattern(40000);
        contents.assets.push_back(asset);
        const std::vector<uint8_t> bundle =
            TestSupport::BuildTestAssetBundle(contents, TestSupport::kTestBundleUncompressed, CurlTestTempFolder());
        ASSERT_FALSE(bundle.empty());
        ASSERT_TRUE(TestSupport::WriteTestBytes(CurlTestTempFolder() + "/cut.bundle", bundle));

        WWWCurl* request = Get(LoopbackHttpServer().Url("/half/cut.bundle"));
        request->BlockUntilDone();
        ASSERT_NE(nullptr, request->GetOstraWebStream());
        EXPECT_TRUE(request->IsDone());
        EXPECT_TRUE(request->GetOstraWebStream()->IsFinished());
        const std::string error = Error(*request);
        EXPECT_NE(std::string::npos, error.find("transfer closed")) << error;
        EXPECT_EQ(bundle.size() / 2, request->GetSize());
        request->Release();
    }
    TestSupport::DeleteAllLiveObjects();
    Object::CleanupAllClasses();
    Object::StaticDestroy();
    OstraWebStream::StaticDestroy(nullptr);
}
