#include "Runtime/Networking/WWWCached.h"

#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Networking/WWWAssetBundle.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Persistence/AssetBundles/AssetBundle.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleLoadFromStreamAsyncOperation.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Persistence/Cache/Cache.h"
#include "Runtime/Persistence/Cache/CachingManager.h"
#include "Runtime/Persistence/Loading/PreloadManager.h"
#include "Runtime/Persistence/WebStream/OstraWebStream.h"

const char* kWWWCachedDataAccessError = "WWWCached data can only be accessed using the assetBundle property!";

namespace
{
const double kWWWCachedPollSeconds = 0.05;

AssetBundle* WWWCachedBundleOf(WWW& www)
{
    return static_cast<WWWCached&>(www).GetAssetBundle();
}
}

AssetBundle* (*GetWWWCachedAssetBundleFunction())(WWW& www)
{
    return &WWWCachedBundleOf;
}

void InstallWWWCachedAssetBundleFunction()
{
    SetCachedDownloadAssetBundleFunction(&WWWCachedBundleOf);
}

WWWCached::WWWCached(const char* url, const Hash128& version, uint32_t crc)
    : WWW(false, version, crc), m_Url(url != nullptr ? url : ""), m_FromCache(false), m_Done(false),
      m_Download(nullptr), m_CacheLoad(nullptr), m_BundleTaken(false)
{
    if (GetCachingManager().GetEnabled())
        StartCacheLoad();
    else
        StartDownload(false);
}

WWWCached::~WWWCached()
{
    ReleaseCacheLoad();
    ReleaseDownload();
}

void WWWCached::StartCacheLoad()
{
    m_CacheLoad = new AssetBundleLoadFromCacheAsyncOperation(m_Url);
    m_CacheLoad->SetVersion(GetVersion());
    m_CacheLoad->SetURL(m_Url);
    m_CacheLoad->SetExpectedCRC(GetRequestCRC());
    m_CacheLoad->SetPriority(GetThreadPriority());
    m_CacheLoad->Execute();
}

void WWWCached::StartDownload(bool storeInCache)
{
    ReleaseDownload();
    printf_console("starting www download: %s\n", m_Url.c_str());
    m_Download = WWW::Create(m_Url.c_str(), nullptr, 0, std::map<std::string, std::string>(), true, storeInCache,
                             GetVersion(), GetRequestCRC());
    m_Download->SetThreadPriority(GetThreadPriority());
}

void WWWCached::ReleaseDownload()
{
    if (m_Download != nullptr)
        m_Download->Release();
    m_Download = nullptr;
}

void WWWCached::ReleaseCacheLoad()
{
    if (m_CacheLoad != nullptr)
        m_CacheLoad->Release();
    m_CacheLoad = nullptr;
}

bool WWWCached::CacheLoadSucceeded() const
{
    return m_CacheLoad != nullptr && m_CacheLoad->IsDone() &&
           m_CacheLoad->GetResult() == kAssetBundleLoadResultSuccess && m_CacheLoad->GetAssetBundleInstanceID() != 0;
}

bool WWWCached::IsDownloadingDone() const
{
    return const_cast<WWWCached*>(this)->IsDoneImpl();
}

bool WWWCached::IsDoneImpl()
{
    if (m_Done)
        return true;
    if (m_Download != nullptr)
    {
        if (!m_Download->IsDone())
            return false;
        const char* error = m_Download->GetError();
        if (m_Download->IsCached())
        {
            if (error == nullptr)
            {
                m_FromCache = true;
                printf_console("loading from cache: %s\n", m_Url.c_str());
                ReleaseDownload();
                StartCacheLoad();
                return false;
            }
            OstraWebStream* stream = m_Download->GetOstraWebStream();
            if (stream != nullptr && stream->HasFailed() && !stream->GetError().empty())
            {
                StartDownload(false);
                return false;
            }
        }
        else if (error == nullptr)
            return true;
        SetError(error);
        m_Done = true;
        ReleaseDownload();
        return false;
    }
    if (m_CacheLoad != nullptr)
    {
        if (!m_CacheLoad->IsDone())
            return false;
        // A cache that does not hold the version ends its load without an error and without a
        // bundle: that is a miss, and the bundle is downloaded.
        if (CacheLoadSucceeded())
        {
            AssetBundle* bundle = dynamic_cast<AssetBundle*>(Object::IDToPointer(m_CacheLoad->GetAssetBundleInstanceID()));
            if (bundle == nullptr)
                return true;
            std::string error;
            if (!TestAssetBundleCompatibility(*bundle, m_Url, error))
            {
                SetError(error);
                m_Done = true;
                return false;
            }
            return true;
        }
        const int result = m_CacheLoad->GetResult();
        if (result == kAssetBundleLoadResultNotCompatible || result == kAssetBundleLoadResultAlreadyLoaded)
        {
            SetError(m_CacheLoad->GetResultStr());
            m_Done = true;
        }
        else if (m_FromCache)
            StartDownload(false);
        else
            StartDownload(GetCachingManager().GetCurrentCache().IsReady());
        ReleaseCacheLoad();
        return false;
    }
    return false;
}

AssetBundle* WWWCached::GetAssetBundle()
{
    BlockUntilDone();
    if (m_Download != nullptr)
        return ExtractAssetBundle(*m_Download);
    if (m_CacheLoad != nullptr)
    {
        m_BundleTaken = true;
        if (GetCachedErrorString() != nullptr)
            return nullptr;
        return dynamic_cast<AssetBundle*>(Object::IDToPointer(m_CacheLoad->GetAssetBundleInstanceID()));
    }
    return nullptr;
}

void WWWCached::BlockUntilDone()
{
    while (!IsDone())
    {
        if (m_Download != nullptr)
            m_Download->BlockUntilDone();
        if (m_CacheLoad != nullptr)
            GetPreloadManager().UpdatePreloading();
        if (!IsDone())
            Thread::Sleep(kWWWCachedPollSeconds);
    }
}

void WWWCached::Cancel()
{
    if (m_Download != nullptr)
        m_Download->Cancel();
    if (m_CacheLoad != nullptr && !m_BundleTaken)
    {
        while (!m_CacheLoad->IsDone())
        {
            GetPreloadManager().UpdatePreloading();
            if (!m_CacheLoad->IsDone())
                Thread::Sleep(kWWWCachedPollSeconds);
        }
        if (m_CacheLoad->GetResult() == kAssetBundleLoadResultSuccess)
        {
            if (AssetBundle* bundle =
                    dynamic_cast<AssetBundle*>(Object::IDToPointer(m_CacheLoad->GetAssetBundleInstanceID())))
                UnloadAssetBundle(*bundle, true);
        }
    }
    m_Done = true;
}

const char* WWWCached::GetError()
{
    if (const char* error = GetCachedErrorString())
        return error;
    return m_Download != nullptr ? m_Download->GetError() : nullptr;
}

bool WWWCached::HasDownloadedOrMayBlock()
{
    if (const char* error = GetError())
    {
        DebugStringToFile(std::string("You are trying to load data from a www stream which had the following error "
                                      "when downloading.\n") + error,
                          0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    return m_Download != nullptr ? m_Download->HasDownloadedOrMayBlock() : true;
}

float WWWCached::GetProgress() const
{
    if (m_FromCache || CacheLoadSucceeded())
        return 1.0f;
    return m_Download != nullptr ? m_Download->GetProgress() : 0.0f;
}

double WWWCached::GetETA() const
{
    if (m_FromCache || CacheLoadSucceeded())
        return 0.0;
    return m_Download != nullptr ? m_Download->GetETA() : 0.0;
}

void WWWCached::SetThreadPriority(ThreadPriority priority)
{
    WWW::SetThreadPriority(priority);
    if (m_CacheLoad != nullptr)
        m_CacheLoad->SetPriority(priority);
    if (m_Download != nullptr)
        m_Download->SetThreadPriority(priority);
}

const uint8_t* WWWCached::GetData()
{
    DebugStringToFile(kWWWCachedDataAccessError, 0, __FILE__, __LINE__, kLogModeError);
    return nullptr;
}

const uint8_t* WWWCached::GetPartialData() const
{
    DebugStringToFile(kWWWCachedDataAccessError, 0, __FILE__, __LINE__, kLogModeError);
    return nullptr;
}

size_t WWWCached::GetSize()
{
    DebugStringToFile(kWWWCachedDataAccessError, 0, __FILE__, __LINE__, kLogModeError);
    return 0;
}

size_t WWWCached::GetPartialSize() const
{
    DebugStringToFile(kWWWCachedDataAccessError, 0, __FILE__, __LINE__, kLogModeError);
    return 0;
}
