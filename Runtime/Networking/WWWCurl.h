#pragma once
// The libcurl backend of WWW: one easy transfer per request on a thread of its own named
// "WWWCurl". Received bytes go into a buffer that grows as they arrive; the main thread polls
// the request and reads the data under the partial-data lock.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Networking/CertificateVerification.h"
#include "Runtime/Networking/WWW.h"

struct curl_slist;

typedef std::map<std::string, std::string> WWWHeaders;

// The largest buffer an announced size may reserve before the bytes arrive; a bigger body still
// grows as it is received.
extern const size_t kWWWMaxPreallocation;

// The address in parentheses after the product and version in the user agent.
void SetWWWUserAgentSite(const std::string& site);
std::string GetWWWUserAgent();

// The proxy value as printed to the console: any "user:password@" is masked.
std::string MaskProxyUserInfo(const std::string& value);

class WWWCurl : public WWW, private CertificateVerificationSink
{
public:
    WWWCurl(const char* url, const uint8_t* postData, int postLength, const WWWHeaders& headers, bool cached,
            const Hash128& version, uint32_t crc);

    const uint8_t* GetData() override;
    const uint8_t* GetPartialData() const override { return m_Buffer; }
    size_t GetSize() override;
    size_t GetPartialSize() const override { return m_Size.load(); }
    double GetETA() const override;
    void LockPartialData() override { m_PartialLock.Lock(); }
    void UnlockPartialData() override { m_PartialLock.Unlock(); }
    void Cancel() override;
    float GetProgress() const override { return m_Progress.load(); }
    float GetUploadProgress() const override { return m_UploadProgress.load(); }
    const char* GetError() override;
    const char* GetUrl() const override { return m_Url.c_str(); }
    std::string GetResponseHeaders() override;
    bool HasDownloadedOrMayBlock() override;
    void BlockUntilDone() override;
    int GetType() const override { return 0; }
    void SetThreadPriority(ThreadPriority priority) override;
    bool IsDownloadingDone() const override { return !m_Thread.IsRunning(); }

    uint64_t GetEstimatedDownloadSize() const;
    size_t GetCapacity() const { return m_Capacity; }
    // The headers the request sends; stable once the transfer has ended.
    const WWWHeaders& GetRequestHeaders() const { return m_Headers; }

    // Appends received bytes; the number appended, or 0 when the buffer could not grow.
    size_t AppendBytes(const void* data, size_t length);
    size_t PostBytes(void* destination, size_t length);
    // Estimated seconds left; positive infinity before anything arrived.
    static double CalculateEta(int64_t downloaded, int64_t total, double startTime);

    // libcurl's callbacks; public so they can be driven without a transfer.
    static size_t WriteCallback(char* data, size_t size, size_t count, void* request);
    static size_t ReadCallback(char* destination, size_t size, size_t count, void* request);
    static size_t HeaderCallback(char* data, size_t size, size_t count, void* request);
    static int ProgressCallback(void* request, int64_t downloadTotal, int64_t downloaded, int64_t uploadTotal,
                                int64_t uploaded);

protected:
    ~WWWCurl() override;

private:
    void StartThread();
    static void* WWW_ThreadEntryPoint(void* request);
    void GetURL();
    curl_slist* GetHeaderSList();
    void OnVerificationError(const std::string& text) override;

    size_t m_Capacity;
    curl_slist* m_HeaderList;
    mutable Mutex m_PartialLock;
    std::atomic<size_t> m_Size;
    uint8_t* m_Buffer;
    std::atomic<bool> m_Abort;
    std::atomic<float> m_Progress;
    std::atomic<float> m_UploadProgress;
    std::atomic<uint64_t> m_ExpectedSize;
    std::atomic<double> m_Eta;
    double m_StartTime;
    uint8_t* m_PostData;
    int m_PostLength;
    size_t m_PostBytesSent;
    WWWHeaders m_Headers;
    Thread m_Thread;
    std::string m_Url;
    char m_ErrorBuffer[256];
    std::string m_CaPath;
    std::string m_VerificationError; // download thread only
};
