#pragma once
// The list of every download cache on the device (one Cache per folder under the cache root).
#include <vector>

class Cache;

class GlobalCachingManager
{
public:
    typedef std::vector<Cache*> Caches; // owned

    GlobalCachingManager();
    ~GlobalCachingManager();

    // Fills out with one cache per folder of the root except "Temp"; caches whose expiration has
    // passed are deleted from disk instead (unless some process has a version of them loaded).
    // The caller owns the caches put into out.
    static void ReadCacheIndices(Caches& out, bool threaded);
    // The list, read (threaded) on first request.
    const Caches& GetCacheIndices();
    void ClearAllExpiredCaches();
    // Drops the list so that the next request reads it again.
    void RebuildAllCaches();
    void Dispose();

    static void DestroyCaches(Caches& caches);

private:
    GlobalCachingManager(const GlobalCachingManager&) = delete;
    GlobalCachingManager& operator=(const GlobalCachingManager&) = delete;

    Caches m_Caches;
    bool m_HasCaches;
};

// Created on first use.
GlobalCachingManager& GetGlobalCachingManager();
void CleanupGlobalCachingManager();
// Dispose / RebuildAllCaches of the singleton when it exists; no singleton is created for them.
void DisposeGlobalCachingManagerIfCreated();
void RebuildGlobalCachingManagerIfCreated();
