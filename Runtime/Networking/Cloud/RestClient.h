#pragma once
// The REST client of the cloud service: the interface the dispatcher posts through, the base with
// its request and response header maps, the client over WWW, and the receivers of response bodies.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Foundation/Memory/OstraStr.h"
#include "Runtime/Foundation/Utilities/FileUtilities.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"

class WWW;

namespace OstraEngine
{
namespace CloudWebService
{
class RestDownloader;

class IRestDownloaderListener
{
public:
    virtual void OnRestDownloaderDone(RestDownloader& downloader) = 0;
    virtual ~IRestDownloaderListener() {}
};

class RestDownloader
{
public:
    explicit RestDownloader(IRestDownloaderListener* listener = nullptr)
        : m_Done(false), m_Aborted(false), m_Listener(listener)
    {
    }
    virtual ~RestDownloader() {}
    virtual size_t OnReceiveData(const void* bytes, size_t length) { return 0; }
    virtual void OnReceiveContentLength(size_t length) {}
    virtual void OnCompleteContent();
    virtual void OnAbort();
    virtual bool IsDone() const { return m_Done; }
    virtual bool IsAborted() const { return m_Aborted; }
    virtual void ClearDone()
    {
        m_Done = false;
        m_Aborted = false;
    }
    void SetListener(IRestDownloaderListener* listener) { m_Listener = listener; }

private:
    bool m_Done;
    bool m_Aborted;
    IRestDownloaderListener* m_Listener;
};

// Writes the response body into a file.
class RestFileDownloader : public RestDownloader
{
public:
    explicit RestFileDownloader(IRestDownloaderListener* listener)
        : RestDownloader(listener), m_Open(false), m_OpenFailed(false), m_Received(0), m_ContentLength(0)
    {
    }
    ~RestFileDownloader() override { CloseFile(); }
    // Creates the parent folders and the file; true when the file exists.
    bool Initialize(const std::string& path);
    size_t OnReceiveData(const void* bytes, size_t length) override;
    void OnReceiveContentLength(size_t length) override { m_ContentLength = length; }
    void OnCompleteContent() override;
    void OnAbort() override;
    uint64_t GetReceivedBytes() const { return m_Received; }
    size_t GetContentLength() const { return m_ContentLength; }

private:
    void CloseFile();
    std::string m_Path;
    FileAccessor m_File;
    bool m_Open;
    bool m_OpenFailed;
    uint64_t m_Received;
    size_t m_ContentLength;
};

// Header names to values, ordered byte-wise.
class WWWRestHeaderMap
{
public:
    typedef std::map<std::string, std::string> Map;
    void set(const std::string& name, const std::string& value) { m_Headers[name] = value; }
    // The value, or null.
    const std::string* get(const std::string& name) const;
    void clear() { m_Headers.clear(); }
    const Map& map() const { return m_Headers; }
    Map& map() { return m_Headers; }

private:
    Map m_Headers;
};

// Splits a response header text: the status of the status line before the first header, every
// "Name: value" line under its upper-cased name (later lines win; a line's trailing CR is not part
// of its value), and, when there is an error text, its leading number as the status. A status of 0
// without an error is 200.
void ParseHTTPHeaderString(const std::string& text, const char* error, int& status, WWWRestHeaderMap& headers);

class IRestClient
{
public:
    virtual void SetUrl(const OstraStr& url) = 0;
    virtual void SetData(const void* data, size_t length) = 0;
    virtual void Cleanup() = 0;
    virtual bool PerformGet() = 0;
    virtual bool PerformPost() = 0;
    virtual bool IsDone() const = 0;
    virtual void Abort() = 0;
    virtual bool NeedsPolling() const = 0;
    virtual void PlayerLoopHandler() = 0;
    virtual int GetResponseStatus() = 0;
    virtual void SetDownloader(RestDownloader* downloader) = 0;
    virtual void SetRequestHeader(const std::string& name, const std::string& value) = 0;
    virtual const std::string* GetRequestHeader(const std::string& name) const = 0;
    virtual const std::string* GetResponseHeader(const std::string& name) = 0;
    virtual ~IRestClient() {}
    virtual WWWRestHeaderMap& GetEditableHeaders() = 0;
    virtual const WWWRestHeaderMap& GetResponseHeaders() = 0;
};

class RestClient : public IRestClient
{
public:
    enum StatusClass
    {
        kStatusUnknown = 0,
        kStatusSuccess = 1,
        kStatusFailure = 2
    };

    RestClient() : m_Data(nullptr), m_Length(0), m_Downloader(nullptr), m_Status(0), m_StatusClass(kStatusUnknown) {}
    void SetUrl(const OstraStr& url) override { m_Url = url; }
    const OstraStr& GetUrl() const { return m_Url; }
    // The bytes are not copied: they must stay valid until the request is done.
    void SetData(const void* data, size_t length) override
    {
        m_Data = data;
        m_Length = length;
    }
    void Cleanup() override;
    bool PerformGet() override { return false; }
    bool PerformPost() override { return false; }
    bool IsDone() const override { return false; }
    void Abort() override {}
    bool NeedsPolling() const override { return false; }
    void PlayerLoopHandler() override {}
    int GetResponseStatus() override;
    void SetDownloader(RestDownloader* downloader) override { m_Downloader = downloader; }
    void SetRequestHeader(const std::string& name, const std::string& value) override { m_RequestHeaders.set(name, value); }
    const std::string* GetRequestHeader(const std::string& name) const override { return m_RequestHeaders.get(name); }
    // The name as given, then upper-cased.
    const std::string* GetResponseHeader(const std::string& name) override;
    WWWRestHeaderMap& GetEditableHeaders() override { return m_RequestHeaders; }
    const WWWRestHeaderMap& GetResponseHeaders() override;
    StatusClass GetStatusClass()
    {
        UpdateResponseInfo();
        return m_StatusClass;
    }

protected:
    virtual void UpdateResponseInfo() {}

    OstraStr m_Url;
    const void* m_Data;
    size_t m_Length;
    RestDownloader* m_Downloader;
    WWWRestHeaderMap m_RequestHeaders;
    WWWRestHeaderMap m_ResponseHeaders;
    int m_Status;
    StatusClass m_StatusClass;
};

// Posts through the engine's WWW download object; the dispatcher polls it once per frame.
class WWWRestClient : public RestClient
{
public:
    WWWRestClient() : m_Request(nullptr), m_ResponseInfoDone(false) {}
    ~WWWRestClient() override { Cleanup(); }
    void Cleanup() override;
    bool PerformGet() override;
    bool PerformPost() override;
    bool IsDone() const override;
    bool NeedsPolling() const override { return true; }
    void PlayerLoopHandler() override;
    // A request was made and its end not yet handed to the downloader.
    bool IsRequestInFlight() const { return m_Request != nullptr; }

protected:
    void UpdateResponseInfo() override;

private:
    void ReleaseRequest();
    WWW* m_Request;
    bool m_ResponseInfoDone;
};
} // namespace CloudWebService
} // namespace OstraEngine
