#pragma once
// The download object shared by every kind of request: reference count, error text, response
// headers, the bundle's version and CRC, the download thread's priority and the web stream that
// takes over when the received bytes are an asset-bundle archive. A backend does the transfer on
// a thread of its own; the main thread creates, polls, reads and releases the request.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/AsyncOperation.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Foundation/Utilities/RefCounted.h"

class AudioClip;
class Object;
class OstraWebStream;

extern const char* kWWWErrCancelled;
extern const char* kWWWErrZeroPostData;
extern const char* kWWWErrNULLPostDataWithPositiveLength;

// Starts with one reference, the creator's; the last Release deletes the request.
class WWW : public RefCounted
{
public:
    enum SecurityPolicy
    {
        kSecurityPolicyAllowAccess = 1
    };

    typedef AsyncCallObjectState (*RequestFinishedCallback)(Object* object, void* userData);
    typedef AsyncCallObjectState (*RequestFinishedCleanup)(void* userData);

    // Holds the backend's partial-data lock for a scope.
    class AutoLock
    {
    public:
        explicit AutoLock(WWW& request) : m_Request(request) { m_Request.LockPartialData(); }
        ~AutoLock() { m_Request.UnlockPartialData(); }

    private:
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;
        WWW& m_Request;
    };

    virtual const uint8_t* GetData() = 0;
    virtual const uint8_t* GetPartialData() const = 0;
    virtual size_t GetSize() = 0;
    virtual size_t GetPartialSize() const = 0;
    virtual double GetETA() const = 0;
    // Guards the received bytes, the response headers and the feeding of the web stream. Must be
    // recursive: the base takes it inside backend code that may already hold it.
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual void Cancel() = 0;
    virtual bool IsDone() const;
    virtual float GetProgress() const = 0;
    virtual float GetUploadProgress() const = 0;
    // Null without an error. The text stays valid for the request's lifetime.
    virtual const char* GetError();
    virtual void SetError(const std::string& error);
    virtual const char* GetUrl() const = 0;
    virtual std::string GetResponseHeaders();
    virtual bool HasDownloadedOrMayBlock() = 0;
    virtual void BlockUntilDone() = 0;
    virtual int GetSecurityPolicy() const { return kSecurityPolicyAllowAccess; }
    virtual int GetType() const = 0;
    virtual OstraWebStream* GetOstraWebStream() const { return m_OstraWebStream.load(); }
    virtual bool IsCached() const;
    virtual ThreadPriority GetThreadPriority() const { return m_ThreadPriority.load(); }
    virtual void SetThreadPriority(ThreadPriority priority);
    virtual AudioClip* GetAudioClip() const { return m_AudioClip; }
    virtual void SetAudioClip(AudioClip* clip) { m_AudioClip = clip; }
    virtual bool IsDownloadingDone() const = 0;

    // A new request with one reference, the caller's; never null, problems show as its error.
    // A null post pointer with a length of 0 or -1 makes a GET. The flag after the headers has
    // no effect. URLs beginning with "http" get the "X-Ostra-Version" header.
    static WWW* Create(const char* url, const uint8_t* postData, int postLength,
                       const std::map<std::string, std::string>& headers, bool unused, bool cached,
                       const Hash128& version, uint32_t crc);
    static void Destroy(WWW* request, bool cancel);

    // Calls `callback(object, userData)` once on the main thread after the request is done, then
    // `cleanup(userData)` when given. A null object means the call is dropped unrun.
    void CallWhenDone(RequestFinishedCallback callback, Object* object, void* userData,
                      RequestFinishedCleanup cleanup);

    const char* GetCachedErrorString();
    // Sets the error from the first HTTP status line received; true when one was set.
    bool SetErrorFromResponseHeaders();
    // Probes the first bytes for an archive and feeds the web stream what arrived since the last
    // call; `final` with the end of the transfer. Download thread only.
    void FeedOstraWebStream(bool final);
    uint64_t GetEstimatedDownloadSize() const;

    bool GetCachedFlag() const { return m_Cached; }
    const Hash128& GetVersion() const { return m_Version; }
    uint32_t GetRequestCRC() const { return m_RequestCRC; }

protected:
    WWW(bool cached, const Hash128& version, uint32_t crc);
    // A backend ends its transfer thread in its own destructor: the base then drops the web
    // stream, which nothing may feed any more.
    ~WWW() override;

    // Backends append each received header line (line end included); a CR LF is added after it.
    void AppendResponseHeaderLine(const char* line, size_t length);

private:
    // Published by the download thread once the stream is set up; read by the main thread.
    std::atomic<OstraWebStream*> m_OstraWebStream;
    bool m_DidProbeForArchive;
    size_t m_BytesFedToWebStream;
    AudioClip* m_AudioClip;
    // Every text set so far stays allocated, so a pointer handed out by GetError survives the
    // download thread setting another one; the last entry is the current text.
    std::list<std::string> m_Error;
    mutable Mutex m_ErrorMutex;
    bool m_Cached;
    Hash128 m_Version;
    uint32_t m_RequestCRC;
    std::atomic<ThreadPriority> m_ThreadPriority;
    std::string m_ResponseHeaders;
};

// Percent escapes decoded to bytes; a '%' with fewer than two characters after it is dropped.
std::string DecodeEscapedURL(const std::string& text);
