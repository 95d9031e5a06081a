#pragma once
// A bundle download through the download cache: the bundle is loaded from the cache when it is
// there; otherwise it is downloaded (stored in the cache on the way) and then loaded from the
// cache. Without caching it is a plain download whose web stream gives the bundle. The bytes
// themselves are never exposed.
#include <string>

#include "Runtime/Networking/WWW.h"

class AssetBundle;
class AssetBundleLoadFromCacheAsyncOperation;

extern const char* kWWWCachedDataAccessError;

class WWWCached : public WWW
{
public:
    WWWCached(const char* url, const Hash128& version, uint32_t crc);

    const uint8_t* GetData() override;
    const uint8_t* GetPartialData() const override;
    size_t GetSize() override;
    size_t GetPartialSize() const override;
    double GetETA() const override;
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override;
    float GetProgress() const override;
    float GetUploadProgress() const override { return 0.0f; }
    const char* GetError() override;
    const char* GetUrl() const override { return m_Url.c_str(); }
    bool HasDownloadedOrMayBlock() override;
    void BlockUntilDone() override;
    int GetType() const override { return 2; }
    void SetThreadPriority(ThreadPriority priority) override;
    bool IsDownloadingDone() const override;

    // Waits for the end, then the bundle: the download's, or the cache load's; null after an error.
    AssetBundle* GetAssetBundle();

protected:
    ~WWWCached() override;

private:
    bool IsDoneImpl();
    void StartDownload(bool storeInCache);
    void StartCacheLoad();
    void ReleaseDownload();
    void ReleaseCacheLoad();
    bool CacheLoadSucceeded() const;

    std::string m_Url;
    bool m_FromCache;
    bool m_Done;
    WWW* m_Download;
    AssetBundleLoadFromCacheAsyncOperation* m_CacheLoad;
    bool m_BundleTaken;
};

// Installs the cached download's way to give its bundle to ExtractAssetBundle (player start-up).
void InstallWWWCachedAssetBundleFunction();
// That production function, for start-up checks.
AssetBundle* (*GetWWWCachedAssetBundleFunction())(WWW& www);
