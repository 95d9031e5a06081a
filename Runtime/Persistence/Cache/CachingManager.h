#pragma once
// The download cache of the running application (a process-wide singleton around the current
// Cache, "Shared" by default), the per-version "__info" files, and the temporary download folders.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Persistence/Cache/Cache.h"

class CachingManager
{
public:
    // Runs Reset: the process starts with the cache "Shared".
    CachingManager();
    ~CachingManager();

    // Disposes of everything, opens "Shared" without a size limit, clears the temporary folder and
    // enables caching and compression.
    void Reset();
    // Drops the list of all caches and destroys the current cache.
    void Dispose();

    // Replaces the current cache; false (the current cache stays) for a name that is not a single
    // path component.
    bool SetCurrentCache(const std::string& name, int64_t maximumBytes);
    // The current cache; between Dispose and the next Reset the default cache is opened again.
    Cache& GetCurrentCache();

    bool IsCached(const std::string& url, const Hash128& hash);
    bool MarkAsUsed(const std::string& url, const Hash128& hash);
    void DidLoadAssetBundle(const std::string& folder);
    void DidUnloadAssetBundle(const std::string& folder);

    // Deletes the named cache folder (the whole root for an empty name) unless it is in use; true
    // when it is gone afterwards. Names that are not a single path component are refused.
    static bool CleanCache(const std::string& name);

    int64_t GetCachingDiskSpaceUsed();
    int64_t GetCachingDiskSpaceFree();
    int64_t GetMaximumDiskSpaceAvailable();
    void SetMaximumDiskSpaceAvailable(long long bytes);
    int GetExpirationDelay();
    bool GetIsReady();

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool GetCompressionEnabled() const { return m_CompressionEnabled; }
    void SetCompressionEnabled(bool enabled) { m_CompressionEnabled = enabled; }

    // A fresh, uniquely named folder under root/"Temp" (with a trailing path of its own); empty on
    // failure.
    static std::string GetTempFolder();
    // Moves a finished download folder into its cache place; false when to exists or the move fails.
    static bool MoveTempFolder(const std::string& from, const std::string& to);
    // Deletes every folder in root/"Temp" that no process has locked.
    static void ClearTempFolder();

    // Writes folder/"__info" in the version format; the number of bytes written, 0 on failure.
    static size_t WriteInfoFile(const std::string& folder, const std::vector<std::string>& files, int32_t timestamp);
    static size_t WriteInfoFile(const std::string& folder, const std::vector<std::string>& files);
    // Reads and validates folder/"__info"; fills the out-parameters that are given.
    static bool ReadInfoFile(const std::string& folder, int32_t* timestamp, std::vector<std::string>* files);
    // Parses version "__info" text as ReadInfoFile does.
    static bool ParseInfoFile(const std::string& text, int32_t* timestamp, std::vector<std::string>* files);
    static int32_t GenerateTimeStamp();

private:
    CachingManager(const CachingManager&) = delete;
    CachingManager& operator=(const CachingManager&) = delete;

    Cache* m_CurrentCache;
    bool m_Enabled;
    bool m_CompressionEnabled;
};

// Created on first use.
CachingManager& GetCachingManager();
// Destroys the singleton (its lock files are released); the next GetCachingManager starts afresh.
void CleanupCachingManager();
