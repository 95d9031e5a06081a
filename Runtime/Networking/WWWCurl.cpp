#include "Runtime/Networking/WWWCurl.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Persistence/WebStream/OstraWebStream.h"

// Big enough for any bundle the TV keeps in memory; on a 32-bit device an announced size beyond
// it is more likely a lie than a body that fits.
const size_t kWWWMaxPreallocation = 64 * 1024 * 1024;

namespace
{
const char* const kWWWVersionHeader = "X-Ostra-Version";
const char* const kWWWVersion = "5.4.4p2";
// Every callback answers all ones to make libcurl fail the transfer.
const size_t kCurlCallbackAbort = static_cast<size_t>(-1);

Mutex& UserAgentMutex()
{
    static Mutex mutex;
    return mutex;
}
std::string& UserAgentSite()
{
    static std::string site = "https://ostraplayer.invalid";
    return site;
}

bool BeginsWithNoCase(const std::string& text, const char* prefix)
{
    return strncasecmp(text.c_str(), prefix, strlen(prefix)) == 0;
}

void CurlGlobalInit()
{
    static bool done = false;
    static Mutex mutex;
    Mutex::AutoLock lock(mutex);
    if (done)
        return;
    done = true;
    if (curl_global_init(CURL_GLOBAL_SSL) != CURLE_OK)
        DebugStringToFile("Unable to initialize curl", 0, __FILE__, __LINE__, kLogModeError);
}

void SetupCurlProxyServerBasedOnEnvironmentVariable(CURL* handle, const std::string& url)
{
    if (BeginsWithNoCase(url, "file://"))
        return;
    if (const char* noProxy = getenv("OSTRA_NOPROXY"))
    {
        printf_console("Setting up noproxy from OSTRA_NOPROXY environment variable. Setting to: %s\n",
                       MaskProxyUserInfo(noProxy).c_str());
        curl_easy_setopt(handle, CURLOPT_NOPROXY, noProxy);
    }
    if (const char* proxy = getenv("OSTRA_PROXYSERVER"))
    {
        printf_console("Setting up proxyserver from OSTRA_PROXYSERVER environment variable. Setting to: %s\n",
                       MaskProxyUserInfo(proxy).c_str());
        curl_easy_setopt(handle, CURLOPT_PROXY, proxy);
    }
}

// Whole-number value of a float as the progress code takes it: half up, and a negative value
// towards minus infinity.
int64_t RoundForEta(double value)
{
    float f = static_cast<float>(value);
    if (f < 0.0f)
        return static_cast<int64_t>(f - 0.99999994f);
    return static_cast<int64_t>(f + 0.5f);
}

int CurlXferInfo(void* request, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
                 curl_off_t uploaded)
{
    return WWWCurl::ProgressCallback(request, downloadTotal, downloaded, uploadTotal, uploaded);
}

CURLcode CurlSslContext(CURL* curl, void* sslContext, void* userData)
{
    return static_cast<CURLcode>(sslCtxCallback(curl, sslContext, userData));
}

// OpenSSL before 1.1 needs a lock table to be used from several threads; from 1.1 on it locks by
// itself, the calls are no-ops and no table is made (its lock count still reads 1 there).
struct OpenSSLMultithreadedSetup
{
    static std::vector<Mutex*>& Locks()
    {
        static std::vector<Mutex*> locks;
        return locks;
    }
    static void LockingCallback(int mode, int n, const char*, int)
    {
        if (n < 0 || static_cast<size_t>(n) >= Locks().size())
            return;
        if (mode & 1)
            Locks()[n]->Lock();
        else
            Locks()[n]->Unlock();
    }
    static void StaticInitialize(void*)
    {
#if OPENSSL_VERSION_NUMBER < 0x10100000L
        const int count = CRYPTO_num_locks();
#else
        const int count = 0;
#endif
        for (int i = 0; i < count; ++i)
            Locks().push_back(new Mutex());
        CRYPTO_set_locking_callback(&LockingCallback);
    }
    static void StaticDestroy(void*)
    {
        CRYPTO_set_locking_callback(nullptr);
        for (Mutex* lock : Locks())
            delete lock;
        // The table's own memory goes too: it was taken from the engine's allocators.
        std::vector<Mutex*>().swap(Locks());
    }
};
RegisterRuntimeInitializeAndCleanup gOpenSSLMultithreadedSetup(OpenSSLMultithreadedSetup::StaticInitialize,
                                                               OpenSSLMultithreadedSetup::StaticDestroy, 0);
}

void SetWWWUserAgentSite(const std::string& site)
{
    Mutex::AutoLock lock(UserAgentMutex());
    UserAgentSite() = site;
}

std::string GetWWWUserAgent()
{
    Mutex::AutoLock lock(UserAgentMutex());
    return std::string("OstraPlayer/") + kWWWVersion + " (" + UserAgentSite() + ")";
}

std::string MaskProxyUserInfo(const std::string& value)
{
    // "scheme://user:password@host" or "user:password@host"; the userinfo ends at the last '@'
    // before the host's path.
    size_t start = value.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    size_t end = value.find('/', start);
    size_t at = value.rfind('@', end == std::string::npos ? std::string::npos : end);
    if (at == std::string::npos || at < start)
        return value;
    return value.substr(0, start) + "***@" + value.substr(at + 1);
}

WWW* WWW::Create(const char* url, const uint8_t* postData, int postLength, const WWWHeaders& headers, bool,
                 bool cached, const Hash128& version, uint32_t crc)
{
    WWWHeaders copy = headers;
    if (url != nullptr && strlen(url) > 3 && strncmp(url, "http", 4) == 0)
        copy[kWWWVersionHeader] = kWWWVersion;
    return new WWWCurl(url, postData, postLength, copy, cached, version, crc);
}

WWWCurl::WWWCurl(const char* url, const uint8_t* postData, int postLength, const WWWHeaders& headers, bool cached,
                 const Hash128& version, uint32_t crc)
    : WWW(cached, version, crc), m_Capacity(0), m_HeaderList(nullptr), m_Size(0), m_Buffer(nullptr), m_Abort(false),
      m_Progress(0.0f), m_UploadProgress(0.0f), m_ExpectedSize(0), m_Eta(std::numeric_limits<double>::infinity()),
      m_StartTime(GetUtilityPlayerServices().GetTimeSinceStartup()), m_PostData(nullptr), m_PostLength(-1),
      m_PostBytesSent(0), m_Url(url != nullptr ? url : ""), m_CaPath(GetWWWCertificateAuthorityPath())
{
    CurlGlobalInit();
    memset(m_ErrorBuffer, 0, sizeof(m_ErrorBuffer));

    if (postData == nullptr && postLength > 0)
    {
        SetError(kWWWErrNULLPostDataWithPositiveLength);
        m_Progress = 1.0f;
        return;
    }
    if (postData != nullptr && postLength == 0)
    {
        SetError(kWWWErrZeroPostData);
        m_Progress = 1.0f;
        return;
    }
    m_Headers = headers;
    if (postData != nullptr && postLength > 0)
    {
        m_PostData = static_cast<uint8_t*>(malloc(static_cast<size_t>(postLength)));
        if (m_PostData == nullptr)
        {
            SetError("WWW: out of memory");
            m_Progress = 1.0f;
            return;
        }
        memcpy(m_PostData, postData, static_cast<size_t>(postLength));
        m_PostLength = postLength;
    }
    StartThread();
}

WWWCurl::~WWWCurl()
{
    m_Abort = true;
    m_Thread.WaitForExit(false);
    free(m_Buffer);
    free(m_PostData);
    curl_slist_free_all(m_HeaderList);
}

void WWWCurl::StartThread()
{
    m_Thread.SetName("WWWCurl");
    m_Thread.SetPriority(GetThreadPriority());
    if (!m_Thread.Run(&WWW_ThreadEntryPoint, this, 0, kThreadAnyProcessor))
    {
        SetError("Unable to start the download thread");
        m_Progress = 1.0f;
    }
}

void* WWWCurl::WWW_ThreadEntryPoint(void* data)
{
    WWWCurl* request = static_cast<WWWCurl*>(data);
    request->GetURL();
    const bool failed = request->GetCachedErrorString() != nullptr || request->m_ErrorBuffer[0] != '\0';
    if (!request->m_Abort.load() && !failed)
        request->FeedOstraWebStream(true);
    else if (request->GetOstraWebStream() != nullptr)
    {
        // A stream left without its final piece would never finish, and a request waited on
        // through it would never be done. The transfer's own text stays the error.
        if (request->GetCachedErrorString() == nullptr)
            request->SetError(request->m_ErrorBuffer);
        request->FeedOstraWebStream(true);
    }
    return nullptr;
}

curl_slist* WWWCurl::GetHeaderSList()
{
    curl_slist_free_all(m_HeaderList);
    m_HeaderList = nullptr;
    for (const auto& entry : m_Headers)
    {
        // A line break would end the header and start another line of the request: such a
        // header, and a nameless one, is not sent.
        if (entry.first.empty() || entry.first.find_first_of("\r\n:") != std::string::npos ||
            entry.second.find_first_of("\r\n") != std::string::npos)
        {
            DebugStringToFile("WWW: a request header was not sent; names may not be empty or hold ':' or a line "
                              "break, values may not hold a line break.",
                              0, __FILE__, __LINE__, kLogModeError);
            continue;
        }
        std::string line = entry.first + ": " + entry.second;
        m_HeaderList = curl_slist_append(m_HeaderList, line.c_str());
    }
    return m_HeaderList;
}

void WWWCurl::GetURL()
{
    CURL* handle = curl_easy_init();
    if (handle != nullptr)
    {
        const std::string userAgent = GetWWWUserAgent();
        curl_easy_setopt(handle, CURLOPT_URL, m_Url.c_str());
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &WriteCallback);
        curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &CurlSslContext);
        curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, static_cast<CertificateVerificationSink*>(this));
        curl_easy_setopt(handle, CURLOPT_CAINFO, m_CaPath.c_str());
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "identity");
        if (m_PostData != nullptr)
        {
            curl_easy_setopt(handle, CURLOPT_POST, 1L);
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(m_PostLength));
            curl_easy_setopt(handle, CURLOPT_READDATA, this);
            curl_easy_setopt(handle, CURLOPT_READFUNCTION, &ReadCallback);
            m_PostBytesSent = 0;
            char length[32];
            snprintf(length, sizeof(length), "%d", m_PostLength);
            m_Headers["Content-Length"] = length;
            m_Headers["Expect"] = "";
        }
        if (curl_slist* list = GetHeaderSList())
            curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list);
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &CurlXferInfo);
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, m_ErrorBuffer);
        curl_easy_setopt(handle, CURLOPT_USERAGENT, userAgent.c_str());
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 30L);
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &HeaderCallback);
        SetupCurlProxyServerBasedOnEnvironmentVariable(handle, m_Url);

        CURLcode result = curl_easy_perform(handle);
        // The certificate check's own text says why a handshake failed better than libcurl's.
        if (result != CURLE_OK && !m_VerificationError.empty() && !m_Abort.load())
            SetError(m_VerificationError);
        curl_easy_cleanup(handle);
    }
    m_Progress = 1.0f;
    m_UploadProgress = 1.0f;
    m_Eta = 0.0;
}

void WWWCurl::OnVerificationError(const std::string& text)
{
    m_VerificationError = text;
}

const uint8_t* WWWCurl::GetData()
{
    BlockUntilDone();
    return m_Buffer;
}

size_t WWWCurl::GetSize()
{
    BlockUntilDone();
    return m_Size.load();
}

double WWWCurl::GetETA() const
{
    return IsDone() ? 0.0 : m_Eta.load();
}

void WWWCurl::Cancel()
{
    SetError(kWWWErrCancelled);
    if (m_Thread.IsRunning())
        m_Abort = true;
}

const char* WWWCurl::GetError()
{
    if (const char* error = GetCachedErrorString())
        return error;
    // Written by libcurl on the download thread; read only once the transfer has ended.
    if (IsDownloadingDone() && m_ErrorBuffer[0] != '\0')
        return m_ErrorBuffer;
    return nullptr;
}

std::string WWWCurl::GetResponseHeaders()
{
    AutoLock lock(*this);
    return WWW::GetResponseHeaders();
}

bool WWWCurl::HasDownloadedOrMayBlock()
{
    if (const char* error = GetError())
    {
        DebugStringToFile(std::string("You are trying to load data from a www stream which had the following error "
                                      "when downloading.\n") + error,
                          0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    if (IsDone())
        return true;
    if (BeginsWithNoCase(m_Url, "file://"))
        return true;
    DebugStringToFile("You are trying to load data from a www stream which has not completed the download yet.\n"
                      "You need to yield the download or wait until isDone returns true.",
                      0, __FILE__, __LINE__, kLogModeError);
    return false;
}

void WWWCurl::BlockUntilDone()
{
    m_Thread.WaitForExit(false);
    if (OstraWebStream* stream = GetOstraWebStream())
        stream->WaitForThreadDecompression();
}

void WWWCurl::SetThreadPriority(ThreadPriority priority)
{
    WWW::SetThreadPriority(priority);
    m_Thread.SetPriority(priority);
}

uint64_t WWWCurl::GetEstimatedDownloadSize() const
{
    uint64_t expected = m_ExpectedSize.load();
    return expected != 0 ? expected : WWW::GetEstimatedDownloadSize();
}

size_t WWWCurl::AppendBytes(const void* data, size_t length)
{
    const size_t size = m_Size.load();
    if (length > std::numeric_limits<size_t>::max() - size)
        return 0;
    if (size + length > m_Capacity)
    {
        AutoLock lock(*this);
        const uint64_t estimate = GetEstimatedDownloadSize();
        uint64_t capacity;
        if (static_cast<uint64_t>(m_Capacity) + length <= estimate &&
            (estimate <= kWWWMaxPreallocation || estimate <= static_cast<uint64_t>(size) + length))
            capacity = estimate;
        else
            capacity = static_cast<uint64_t>(length + 1.5 * static_cast<double>(m_Capacity));
        if (capacity > std::numeric_limits<size_t>::max())
            capacity = static_cast<uint64_t>(size) + length;
        uint8_t* grown = static_cast<uint8_t*>(realloc(m_Buffer, static_cast<size_t>(capacity)));
        if (grown == nullptr)
        {
            DebugStringToFile("WWW: out of memory", 0, __FILE__, __LINE__, kLogModeError);
            return 0;
        }
        m_Buffer = grown;
        m_Capacity = static_cast<size_t>(capacity);
    }
    if (data == nullptr)
        return 0;
    memcpy(m_Buffer + size, data, length);
    m_Size.store(size + length);
    return length;
}

size_t WWWCurl::PostBytes(void* destination, size_t length)
{
    size_t remaining = m_PostLength > 0 ? static_cast<size_t>(m_PostLength) - m_PostBytesSent : 0;
    size_t count = length < remaining ? length : remaining;
    if (count > 0)
        memcpy(destination, m_PostData + m_PostBytesSent, count);
    m_PostBytesSent += count;
    return count;
}

double WWWCurl::CalculateEta(int64_t downloaded, int64_t total, double startTime)
{
    double elapsed = GetUtilityPlayerServices().GetTimeSinceStartup() - startTime;
    if (elapsed < 0.1)
        elapsed = 0.1;
    const double rate = static_cast<double>(downloaded) / elapsed;
    const double left = total > downloaded ? static_cast<double>(total - downloaded) : 0.0;
    if (rate <= 0.0)
        return left > 0.0 ? std::numeric_limits<double>::infinity() : 0.0;
    return left / rate;
}

size_t WWWCurl::WriteCallback(char* data, size_t size, size_t count, void* userData)
{
    WWWCurl* request = static_cast<WWWCurl*>(userData);
    if (request->m_Abort.load())
        return kCurlCallbackAbort;
    size_t appended = request->AppendBytes(data, size * count);
    request->FeedOstraWebStream(false);
    return appended;
}

size_t WWWCurl::ReadCallback(char* destination, size_t size, size_t count, void* userData)
{
    WWWCurl* request = static_cast<WWWCurl*>(userData);
    if (request->m_Abort.load())
        return kCurlCallbackAbort;
    return request->PostBytes(destination, size * count);
}

size_t WWWCurl::HeaderCallback(char* data, size_t size, size_t count, void* userData)
{
    WWWCurl* request = static_cast<WWWCurl*>(userData);
    if (request->m_Abort.load())
        return kCurlCallbackAbort;
    const size_t length = size * count;
    std::string line(data, length);

    static const char kContentLength[] = "Content-Length:";
    if (line.compare(0, sizeof(kContentLength) - 1, kContentLength) == 0)
    {
        const char* cursor = line.c_str() + sizeof(kContentLength) - 1;
        while (*cursor == ' ' || *cursor == '\t')
            ++cursor;
        char* end = nullptr;
        errno = 0;
        unsigned long long announced = *cursor >= '0' && *cursor <= '9' ? strtoull(cursor, &end, 10) : 0;
        if (end != nullptr && errno == 0 && announced > request->m_Capacity)
        {
            AutoLock lock(*request);
            request->m_ExpectedSize = announced;
            // Reserve the announced size only up to the cap; the rest grows as it arrives.
            if (announced <= kWWWMaxPreallocation)
            {
                uint8_t* grown = static_cast<uint8_t*>(realloc(request->m_Buffer, static_cast<size_t>(announced)));
                if (grown != nullptr)
                {
                    request->m_Buffer = grown;
                    request->m_Capacity = static_cast<size_t>(announced);
                }
            }
        }
    }
    request->AppendResponseHeaderLine(data, length);
    request->SetErrorFromResponseHeaders();
    return length;
}

int WWWCurl::ProgressCallback(void* userData, int64_t downloadTotal, int64_t downloaded, int64_t uploadTotal,
                              int64_t uploaded)
{
    WWWCurl* request = static_cast<WWWCurl*>(userData);
    if (request->m_Abort.load())
        return 1;
    if (downloadTotal > 0)
    {
        request->m_Progress = static_cast<float>(static_cast<double>(downloaded) / static_cast<double>(downloadTotal));
        request->m_ExpectedSize = static_cast<uint64_t>(downloadTotal);
        request->m_Eta = CalculateEta(RoundForEta(static_cast<double>(downloaded)),
                                      RoundForEta(static_cast<double>(downloadTotal)), request->m_StartTime);
        request->m_UploadProgress = 1.0f;
        return 0;
    }
    if (uploadTotal > 0)
        request->m_UploadProgress = static_cast<float>(static_cast<double>(uploaded) / static_cast<double>(uploadTotal));
    return 0;
}
