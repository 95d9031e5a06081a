/*
 * Scans the folders under the cache root into a list of owned Cache objects and deletes expired
 * ones from disk on the way. The singleton keeps its list until a rebuild or dispose drops it, so
 * pointers taken from it last only until then. The helpers at the end let other code drop the list
 * without creating the singleton.
 */
#include "Runtime/Persistence/Cache/GlobalCachingManager.h"

#include <set>
#include <string>

#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Persistence/Cache/Cache.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"

namespace
{
    GlobalCachingManager* gGlobalCachingManager = nullptr;
}

GlobalCachingManager::GlobalCachingManager() : m_HasCaches(false) {}

GlobalCachingManager::~GlobalCachingManager()
{
    Dispose();
}

void GlobalCachingManager::DestroyCaches(Caches& caches)
{
    for (size_t i = 0; i < caches.size(); ++i)
        delete caches[i];
    caches.clear();
}

void GlobalCachingManager::ReadCacheIndices(Caches& out, bool threaded)
{
    // Whatever out held is deleted first, so a missing root leaves an empty list.
    DestroyCaches(out);
    std::string root = GetPlatformCachePath();
    if (root.empty())
        return;
    FileSystemEntry rootFolder(root);
    if (!rootFolder.FolderExists())
        return;

    std::set<std::string> contents;
    GetFolderContentsAtPath(root, kFileEnumerateAll, contents);
    // One time is taken for the whole scan, so all folders are judged alike.
    int32_t now = GetCacheTimeNow();
    for (std::set<std::string>::const_iterator it = contents.begin(); it != contents.end(); ++it)
    {
        FileSystemEntry entry(*it);
        // Links are skipped, so a folder elsewhere is neither listed nor deleted through one.
        if (!entry.IsDir() || entry.IsSymLink())
            continue;
        std::string name = GetLastPathNameComponent(*it);
        if (name == kCacheTempFolderName || !IsValidCacheName(name))
            continue;

        Cache* cache = new Cache(name, INT64_MAX);
        cache->ReadCacheIndex(name, threaded);
        // With an expiry of 1000 the cache is kept at time 1000 and expires at 1001.
        if (cache->GetExpires() >= now)
        {
            out.push_back(cache);
            continue;
        }
        // Its index thread must stop before the folder goes.
        delete cache;
        // A cache with a version loaded by some process stays until that version is released.
        if (IsFileOrDirectoryInUse(*it))
        {
            // The first object is already destroyed, so the kept folder is opened again.
            cache = new Cache(name, INT64_MAX);
            cache->ReadCacheIndex(name, threaded);
            out.push_back(cache);
            continue;
        }
        DeleteFileOrDirectory(*it);
    }
}

const GlobalCachingManager::Caches& GlobalCachingManager::GetCacheIndices()
{
    // A flag rather than an empty list marks the scan as done, so a device without caches is not
    // rescanned on each request.
    if (!m_HasCaches)
    {
        ReadCacheIndices(m_Caches, true);
        m_HasCaches = true;
    }
    return m_Caches;
}

void GlobalCachingManager::ClearAllExpiredCaches()
{
    // The scan is run for its deletions alone; the local list is discarded and m_Caches stays as
    // it was.
    Caches caches;
    ReadCacheIndices(caches, false);
    DestroyCaches(caches);
}

void GlobalCachingManager::RebuildAllCaches()
{
    DestroyCaches(m_Caches);
    m_HasCaches = false;
}

void GlobalCachingManager::Dispose()
{
    DestroyCaches(m_Caches);
    m_HasCaches = false;
}

GlobalCachingManager& GetGlobalCachingManager()
{
    if (gGlobalCachingManager == nullptr)
        gGlobalCachingManager = new GlobalCachingManager();
    return *gGlobalCachingManager;
}

void CleanupGlobalCachingManager()
{
    delete gGlobalCachingManager;
    gGlobalCachingManager = nullptr;
}

void DisposeGlobalCachingManagerIfCreated()
{
    if (gGlobalCachingManager != nullptr)
        gGlobalCachingManager->Dispose();
}

void RebuildGlobalCachingManagerIfCreated()
{
    if (gGlobalCachingManager != nullptr)
        gGlobalCachingManager->RebuildAllCaches();
}
