// The application's caching manager, the temporary download folders, cleaning by name and the list
// of all caches.
#include <gtest/gtest.h>

#include <limits.h>
#include <unistd.h>

#include <vector>

#include "Runtime/Persistence/Cache/Cache.h"
#include "Runtime/Persistence/Cache/CachingManager.h"
#include "Runtime/Persistence/Cache/GlobalCachingManager.h"
#include "Tests/Persistence/Cache/CacheTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
    // Gives a version hash of 16 consecutive byte values; different seeds give different versions.
    Hash128 VersionHash(unsigned char seed)
    {
        unsigned char bytes[16];
        for (int i = 0; i < 16; ++i)
            bytes[i] = (unsigned char)(seed + i);
        return Hash128(bytes, 16);
    }

    // Keeps the order of the list, so tests compare names and order together.
    std::vector<std::string> CacheNames(const GlobalCachingManager::Caches& caches)
    {
        std::vector<std::string> names;
        for (size_t i = 0; i < caches.size(); ++i)
            names.push_back(caches[i]->GetName());
        return names;
    }
}

TEST_F(CacheTest, ManagerStartsWithTheSharedCacheAndDefaults)
{
    // Written before the manager is first requested, since creating the manager starts the
    // indexing.
    uint64_t size = MakeVersion("Shared", "v", GetCacheTimeNow(), 500);
    CachingManager& manager = GetCachingManager();
    EXPECT_EQ("Shared", manager.GetCurrentCache().GetName());
    EXPECT_TRUE(manager.GetEnabled());
    EXPECT_TRUE(manager.GetCompressionEnabled());
    EXPECT_EQ(INT64_MAX, manager.GetMaximumDiskSpaceAvailable());
    EXPECT_EQ(12960000, manager.GetExpirationDelay());

    manager.GetCurrentCache().WaitForIndexThread();
    EXPECT_TRUE(manager.GetIsReady());
    EXPECT_EQ(int64_t(size), manager.GetCachingDiskSpaceUsed());
    EXPECT_EQ(INT64_MAX - int64_t(size), manager.GetCachingDiskSpaceFree());

    manager.SetMaximumDiskSpaceAvailable(100);
    EXPECT_EQ(100, manager.GetCurrentCache().GetMaximumDiskSpaceAvailable());
    // The limit of 100 is below the 500 and more bytes stored, so free space stops at 0 instead of
    // turning negative. Setting a lower limit does not fail.
    EXPECT_EQ(0, manager.GetCachingDiskSpaceFree());

    manager.SetEnabled(false);
    manager.SetCompressionEnabled(false);
    // Reset restores the switches and also the disk limit of the current cache.
    manager.Reset();
    EXPECT_TRUE(manager.GetEnabled());
    EXPECT_TRUE(manager.GetCompressionEnabled());
    EXPECT_EQ(INT64_MAX, manager.GetMaximumDiskSpaceAvailable());
}

TEST_F(CacheTest, OpeningAnExistingCacheExtendsItsExpiration)
{
    MakeDirs(CachePath("Shared"));
    // An expiration of 100 is long past. Opening the cache as the current one renews it rather
    // than deleting it.
    WriteText(AppendPathName(CachePath("Shared"), "__info"), "100\n1\n0\n");
    int32_t before = GetCacheTimeNow();
    CachingManager& manager = GetCachingManager();
    Cache& cache = manager.GetCurrentCache();
    EXPECT_GE(cache.GetExpires(), before + Cache::kMaxExpirationDelay);
    // The renewed expiration is read from disk only after the index thread is done, because that
    // thread rewrites the info file.
    WaitReady(cache);
    CacheInfoFile info;
    ASSERT_TRUE(Cache::ReadCacheInfoFile(AppendPathName(CachePath("Shared"), "__info"), info));
    EXPECT_EQ(cache.GetExpires(), info.expiration);

    // A cache that does not exist yet is not created by opening it.
    ASSERT_TRUE(manager.SetCurrentCache("Brand new", 1000));
    EXPECT_EQ(1000, manager.GetMaximumDiskSpaceAvailable());
    EXPECT_FALSE(PathExists(CachePath("Brand new")));
}

TEST_F(CacheTest, IsCachedAndMarkAsUsedFollowTheVersionInfoFile)
{
    CachingManager& manager = GetCachingManager();
    Hash128 hash = VersionHash(7);
    std::string url = "http://example.invalid/bundles/level.bundle?token=1";
    std::string key = Cache::URLToPath(url, hash);
    EXPECT_FALSE(manager.IsCached(url, hash));

    int32_t now = GetCacheTimeNow();
    // This stamp is older than that of "other" below, which puts the version first in the index
    // until it is marked as used.
    MakeVersion("Shared", key, now - 200, 10);
    MakeVersion("Shared", "other", now - 100, 10);
    EXPECT_TRUE(manager.IsCached(url, hash));
    EXPECT_TRUE(manager.IsCached("http://elsewhere.invalid/level.bundle", hash)); // same file name and version
    // The seed differs by one, so the key differs and another version of the same file is not
    // taken for this one.
    EXPECT_FALSE(manager.IsCached(url, VersionHash(8)));
    EXPECT_FALSE(manager.IsCached(url, Hash128()));

    // Re-read the index now that the versions exist.
    manager.SetCurrentCache("Shared", INT64_MAX);
    Cache& cache = manager.GetCurrentCache();
    WaitReady(cache);
    ASSERT_EQ(2u, cache.GetCachedFiles().size());
    ASSERT_EQ(key, GetLastPathNameComponent(cache.GetCachedFiles().begin()->path));

    int32_t before = GetCacheTimeNow();
    // Marking has two effects, both checked below: the info file gets a new stamp with its file
    // list unchanged, and the index entry moves to the end.
    EXPECT_TRUE(manager.MarkAsUsed(url, hash));
    int32_t timeStamp = 0;
    std::vector<std::string> files;
    ASSERT_TRUE(CachingManager::ReadInfoFile(VersionPath("Shared", key), &timeStamp, &files));
    EXPECT_GE(timeStamp, before);
    EXPECT_EQ(std::vector<std::string>{"__data"}, files);
    EXPECT_EQ("other", GetLastPathNameComponent(cache.GetCachedFiles().begin()->path));
    // Index and info file must carry the same stamp, otherwise the eviction order would change at
    // the next indexing.
    EXPECT_EQ(timeStamp, cache.GetCachedFiles().rbegin()->timeStamp);

    // An info file announcing more names than it has is not a cached version.
    WriteText(AppendPathName(VersionPath("Shared", key), "__info"), "-1\n5\n2\n__data\n");
    // IsCached goes by the info file on disk: the version is still in the index, yet it no longer
    // counts as cached.
    EXPECT_FALSE(manager.IsCached(url, hash));
    EXPECT_FALSE(manager.MarkAsUsed(url, hash));
    // A refused mark leaves the file untouched instead of writing a valid one over it.
    EXPECT_EQ("-1\n5\n2\n__data\n", ReadText(AppendPathName(VersionPath("Shared", key), "__info")));
}

TEST_F(CacheTest, TempFoldersAreUniqueAndMovedIntoPlace)
{
    std::string first = CachingManager::GetTempFolder();
    std::string second = CachingManager::GetTempFolder();
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    // Temporary folders lie under the cache root, in "Temp" beside the named caches.
    EXPECT_EQ(AppendPathName(m_Root, "Temp"), DeleteLastPathNameComponent(first));
    EXPECT_TRUE(PathExists(first));
    WriteText(AppendPathName(first, "__data"), "payload");

    // The folder that will contain the target is made first; the target itself must not exist.
    MakeDirs(CachePath("Shared"));
    std::string target = VersionPath("Shared", "key");
    ASSERT_TRUE(CachingManager::MoveTempFolder(first, target));
    EXPECT_EQ("payload", ReadText(AppendPathName(target, "__data")));
    EXPECT_FALSE(PathExists(first));

    LogCapture log;
    // An existing version is never replaced. The move is refused and the download stays where it
    // was.
    EXPECT_FALSE(CachingManager::MoveTempFolder(second, target));
    EXPECT_EQ(1u, log.Count("Unable to move cache folder '" + second + "' to '" + target + "': destination exists"));
    EXPECT_TRUE(PathExists(second));
    // Here the source is missing, so the move itself fails and is logged with an error code,
    // unlike the refusal above.
    EXPECT_FALSE(CachingManager::MoveTempFolder(AppendPathName(m_Dir, "none"), VersionPath("Shared", "k2")));
    EXPECT_EQ(1u, log.Count("': error code - "));
}

// Whether a download is still running is judged by a held lock, not by the presence of a lock
// file. The "abandoned" folder has an unlocked one and is deleted with its subfolder.
TEST_F(CacheTest, ClearTempFolderKeepsDownloadsLockedByAnotherProcess)
{
    std::string temp = AppendPathName(m_Root, "Temp");
    MakeDirs(AppendPathName(temp, "abandoned/sub"));
    WriteText(AppendPathName(temp, "abandoned/__lock"), "");
    MakeDirs(AppendPathName(temp, "running"));
    // Loose files in the temporary folder are deleted too, unlike those in a cache folder.
    WriteText(AppendPathName(temp, "stray"), "x");
    ForkedLockHolder holder(AppendPathName(temp, "running/__lock"));
    ASSERT_TRUE(holder.Locked());

    // Opening the manager clears the temporary folder.
    GetCachingManager();
    EXPECT_FALSE(PathExists(AppendPathName(temp, "abandoned")));
    EXPECT_FALSE(PathExists(AppendPathName(temp, "stray")));
    EXPECT_TRUE(PathExists(AppendPathName(temp, "running/__lock")));
}

TEST_F(CacheTest, CleanCacheByNameRefusesUnsafeNames)
{
    // Lies beside the cache root, exactly where "../precious" would lead.
    std::string outside = AppendPathName(m_Services.persistentDataPath, "precious");
    MakeDirs(outside);
    WriteText(AppendPathName(outside, "file"), "keep");
    MakeVersion("Shared", "v", GetCacheTimeNow(), 10);

    // The name with the null character has an explicit length of 8. Read as a C string it would be
    // "Shared", and the real cache would be deleted.
    const std::string unsafe[] = {"../precious", "..", ".", "Shared/../../precious", "/abs", "a\\b",
                                  std::string("Shared\0x", 8), outside};
    {
        LogCapture log;
        for (const std::string& name : unsafe)
            EXPECT_FALSE(CachingManager::CleanCache(name)) << name;
        // Each name is logged once, so none is refused silently or for some other reason.
        EXPECT_EQ(sizeof(unsafe) / sizeof(unsafe[0]), log.Count("Invalid cache name"));
    }
    EXPECT_EQ("keep", ReadText(AppendPathName(outside, "file")));
    EXPECT_TRUE(PathExists(VersionPath("Shared", "v")));

    // A cache folder that is a link out of the root is not followed.
    ASSERT_EQ(0, symlink(outside.c_str(), CachePath("Linked").c_str()));
    // The name is valid here, so the check on the name does not help; the link itself has to be
    // noticed before anything is deleted.
    EXPECT_FALSE(CachingManager::CleanCache("Linked"));
    EXPECT_EQ("keep", ReadText(AppendPathName(outside, "file")));

    // Setting an unsafe current cache keeps the current one.
    CachingManager& manager = GetCachingManager();
    {
        LogCapture log;
        EXPECT_FALSE(manager.SetCurrentCache("../precious", 10));
        // An empty name is refused as a current cache, although CleanCache takes it to mean the
        // whole root.
        EXPECT_FALSE(manager.SetCurrentCache("", 10));
    }
    EXPECT_EQ("Shared", manager.GetCurrentCache().GetName());
}

TEST_F(CacheTest, CleanCacheByNameDeletesOneCacheOrTheWholeRoot)
{
    MakeVersion("Shared", "v", GetCacheTimeNow(), 10);
    MakeVersion("Other", "w", GetCacheTimeNow(), 10);
    // Called before a manager has been requested, so cleaning by name does not depend on one.
    EXPECT_TRUE(CachingManager::CleanCache("Missing")); // nothing there is success
    EXPECT_TRUE(CachingManager::CleanCache("Other"));
    EXPECT_FALSE(PathExists(CachePath("Other")));
    EXPECT_TRUE(PathExists(CachePath("Shared")));

    // A loaded version keeps the whole root.
    CachingManager& manager = GetCachingManager();
    WaitReady(manager.GetCurrentCache());
    manager.DidLoadAssetBundle(VersionPath("Shared", "v"));
    // One loaded version in one cache is enough to refuse cleaning everything.
    EXPECT_FALSE(CachingManager::CleanCache(""));
    EXPECT_FALSE(manager.GetCurrentCache().CleanCache());
    EXPECT_TRUE(PathExists(VersionPath("Shared", "v")));
    manager.DidUnloadAssetBundle(VersionPath("Shared", "v"));

    EXPECT_TRUE(CachingManager::CleanCache(""));
    // The root folder goes as well, but the persistent data folder that contains it stays.
    EXPECT_FALSE(PathExists(m_Root));
    EXPECT_TRUE(PathExists(m_Services.persistentDataPath));
}

// With an empty root, a joined path such as "Shared" would be relative and mean the working
// directory. The test therefore works from a folder that contains decoys named like a cache and
// the temporary folder, and checks that they survive.
TEST_F(CacheTest, WithoutPersistentDataPathNothingOutsideIsTouched)
{
    // Cleared before the manager is created, so that opening it, which clears the temporary
    // folder, is covered too.
    m_Services.persistentDataPath.clear();
    char previous[4096];
    ASSERT_NE(nullptr, getcwd(previous, sizeof(previous)));
    std::string work = AppendPathName(m_Dir, "cwd");
    MakeDirs(AppendPathName(work, "Temp/download"));
    MakeDirs(AppendPathName(work, "Shared/v"));
    ASSERT_EQ(0, chdir(work.c_str()));

    EXPECT_EQ("", GetPlatformCachePath());
    EXPECT_EQ("", GetCachingManagerPath("Shared", true));
    CachingManager& manager = GetCachingManager();
    WaitReady(manager.GetCurrentCache());
    EXPECT_FALSE(manager.IsCached("http://h.invalid/x", Hash128()));
    EXPECT_EQ("", CachingManager::GetTempFolder());
    // With no root there is nothing to delete, which counts as success.
    EXPECT_TRUE(CachingManager::CleanCache("Shared"));
    EXPECT_TRUE(manager.GetCurrentCache().CleanCache());
    GlobalCachingManager::Caches caches;
    GlobalCachingManager::ReadCacheIndices(caches, false);
    EXPECT_TRUE(caches.empty());

    EXPECT_TRUE(PathExists(AppendPathName(work, "Temp/download")));
    EXPECT_TRUE(PathExists(AppendPathName(work, "Shared/v")));
    // Goes back before TearDown deletes the folder the process is working in.
    ASSERT_EQ(0, chdir(previous));
}

TEST_F(CacheTest, ReadingAllCachesDeletesExpiredOnesNotInUse)
{
    int32_t now = GetCacheTimeNow();
    MakeDirs(CachePath("Expired"));
    WriteText(AppendPathName(CachePath("Expired"), "__info"), std::to_string(now - 10) + "\n1\n0\n");
    // The version is new, but the cache around it has expired. What keeps the cache is the lock
    // held on this version.
    MakeVersion("ExpiredInUse", "v", now, 10);
    WriteText(AppendPathName(CachePath("ExpiredInUse"), "__info"), std::to_string(now - 10) + "\n1\n0\n");
    MakeDirs(CachePath("Fresh"));
    WriteText(AppendPathName(CachePath("Fresh"), "__info"), std::to_string(now + 1000) + "\n1\n0\n");
    MakeDirs(CachePath("NoInfo"));
    // "Temp" is a folder in the root but not a cache, so it must be neither listed nor deleted,
    // and the same goes for the loose file.
    MakeDirs(AppendPathName(m_Root, "Temp/x"));
    WriteText(AppendPathName(m_Root, "loose-file"), "x");
    ForkedLockHolder holder(AppendPathName(VersionPath("ExpiredInUse", "v"), "__lock"));
    ASSERT_TRUE(holder.Locked());

    GlobalCachingManager& global = GetGlobalCachingManager();
    const GlobalCachingManager::Caches& caches = global.GetCacheIndices();
    EXPECT_EQ(std::vector<std::string>({"ExpiredInUse", "Fresh", "NoInfo"}), CacheNames(caches));
    EXPECT_FALSE(PathExists(CachePath("Expired")));
    EXPECT_TRUE(PathExists(VersionPath("ExpiredInUse", "v")));
    EXPECT_TRUE(PathExists(AppendPathName(m_Root, "Temp/x")));
    // Listing keeps the expiration from the file; only opening a cache as the current one extends
    // it.
    EXPECT_EQ(now + 1000, caches[1]->GetExpires());
    // The address comparison shows that the second call returns the stored list.
    EXPECT_EQ(&caches, &global.GetCacheIndices()); // read once
    EXPECT_EQ(3u, global.GetCacheIndices().size());

    // Cleaning by name drops the list; the next request reads the disk again.
    EXPECT_TRUE(CachingManager::CleanCache("NoInfo"));
    // The list is requested again here instead of using the reference from above, because cleaning
    // has dropped its content.
    EXPECT_EQ(std::vector<std::string>({"ExpiredInUse", "Fresh"}), CacheNames(global.GetCacheIndices()));
}

TEST_F(CacheTest, ClearAllExpiredCachesLeavesTheListAlone)
{
    int32_t now = GetCacheTimeNow();
    MakeDirs(CachePath("Expired"));
    WriteText(AppendPathName(CachePath("Expired"), "__info"), std::to_string(now - 10) + "\n1\n0\n");
    MakeVersion("Fresh", "v", now, 10);
    GlobalCachingManager& global = GetGlobalCachingManager();
    // Runs before the list was ever requested, so the expired cache is found on disk and not
    // through the list.
    global.ClearAllExpiredCaches();
    EXPECT_FALSE(PathExists(CachePath("Expired")));
    EXPECT_TRUE(PathExists(VersionPath("Fresh", "v")));
    EXPECT_EQ(std::vector<std::string>{"Fresh"}, CacheNames(global.GetCacheIndices()));
    // A listed cache indexes its versions on a thread of its own, so the count is right only after
    // waiting.
    global.GetCacheIndices()[0]->WaitForIndexThread();
    EXPECT_EQ(1u, global.GetCacheIndices()[0]->GetCachedFiles().size());
}

TEST_F(CacheTest, DestroyingTheManagerReleasesLoadedVersions)
{
    MakeVersion("Shared", "v", GetCacheTimeNow(), 10);
    std::string lockPath = AppendPathName(VersionPath("Shared", "v"), "__lock");
    GetCachingManager().DidLoadAssetBundle(VersionPath("Shared", "v"));
    EXPECT_TRUE(PathExists(lockPath));
    // Nothing was unloaded, so the manager itself must release the lock. TearDown calls this
    // again, which means a second call has to be harmless.
    CleanupCachingManager();
    EXPECT_FALSE(PathExists(lockPath));
    // Only the lock file goes; the cached version remains for the next run.
    EXPECT_TRUE(PathExists(VersionPath("Shared", "v")));
}
