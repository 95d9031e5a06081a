// The index of one cache, expiry of versions, the disk budget and the lock files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <vector>

#include "Runtime/Persistence/Cache/Cache.h"
#include "Runtime/Persistence/Cache/CachingManager.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"
#include "Tests/Persistence/Cache/CacheTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
    // Gives the folder names in index order, front to back. Tests use it to see which version
    // would be evicted first. The index is held in a local so that both iterators belong to the
    // same container.
    std::vector<std::string> IndexedFolders(Cache& cache)
    {
        std::vector<std::string> folders;
        Cache::CachedFiles files = cache.GetCachedFiles();
        for (Cache::CachedFiles::const_iterator it = files.begin(); it != files.end(); ++it)
            folders.push_back(GetLastPathNameComponent(it->path));
        return folders;
    }

    // Whether some other open file description holds the file's lock.
    bool IsLockedElsewhere(const std::string& path)
    {
        int fd = open(path.c_str(), O_RDONLY);
        // A missing lock file counts as not locked.
        if (fd < 0)
            return false;
        // An flock lock belongs to the open file description, so this new one conflicts even with
        // a lock taken by this same process. That lets the tests see the locks of their own Cache
        // objects.
        bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0;
        // Closing also gives back the lock if the attempt succeeded, so the probe leaves no trace.
        close(fd);
        return locked;
    }

    const int32_t kDelay = Cache::kMaxExpirationDelay;
}

TEST_F(CacheTest, IndexThreadIndexesVersionsOldestFirstAndDropsExpiredOnes)
{
    int32_t now = GetCacheTimeNow();
    uint64_t total = 0;
    total += MakeVersion("Shared", "b-newer", now - 50, 300);
    total += MakeVersion("Shared", "a-older", now - 100, 200);
    total += MakeVersion("Shared", "c-same-as-older", now - 100, 100);
    // The info text is 8 bytes, so this version adds 58 to the total.
    total += MakeVersion("Shared", "d-invalid-info", 0, 50, "garbage\n");
    // Ten units past the longest delay, so it must be deleted. Its size is left out of the total
    // on purpose.
    MakeVersion("Shared", "e-expired", now - kDelay - 10, 1000);
    WriteText(AppendPathName(CachePath("Shared"), "stray-file"), "x");

    Cache cache("Shared", INT64_MAX);
    ASSERT_TRUE(cache.ReadCacheIndex("Shared", true));
    // The index is complete only after the thread has ended, so nothing about its content is
    // checked before this.
    WaitReady(cache);

    // Invalid info counts as time stamp 0; equal time stamps keep the listing order.
    std::vector<std::string> expected = {"d-invalid-info", "a-older", "c-same-as-older", "b-newer"};
    EXPECT_EQ(expected, IndexedFolders(cache));
    EXPECT_EQ(int64_t(total), cache.GetBytesUsed());
    EXPECT_FALSE(PathExists(VersionPath("Shared", "e-expired")));
    // Loose files in the cache folder are neither indexed, counted nor deleted.
    EXPECT_TRUE(PathExists(AppendPathName(CachePath("Shared"), "stray-file")));

    // The finished index rewrites the cache info file with the oldest time stamp.
    CacheInfoFile info;
    ASSERT_TRUE(Cache::ReadCacheInfoFile(AppendPathName(CachePath("Shared"), "__info"), info));
    EXPECT_EQ(1, info.version);
    // The oldest stamp is 0 because the version with unreadable info counts as 0.
    EXPECT_EQ(0, info.oldest);
    EXPECT_EQ(cache.GetExpires(), info.expiration);
}

TEST_F(CacheTest, ExpiredVersionLockedByAnotherProcessSurvivesIndexing)
{
    int32_t now = GetCacheTimeNow();
    uint64_t size = MakeVersion("Shared", "expired-in-use", now - kDelay - 10, 64);
    ForkedLockHolder holder(AppendPathName(VersionPath("Shared", "expired-in-use"), "__lock"));
    // Without a held lock the version would simply be expired and deleted, so the rest of the test
    // would prove nothing.
    ASSERT_TRUE(holder.Locked());

    Cache cache("Shared", INT64_MAX);
    cache.ReadCacheIndex("Shared", true);
    WaitReady(cache);
    EXPECT_TRUE(PathExists(VersionPath("Shared", "expired-in-use")));
    // The expired version is not just left on disk but also indexed, so its bytes still count
    // against the budget.
    ASSERT_EQ(1u, cache.GetCachedFiles().size());
    // The lock file is part of the folder on disk.
    EXPECT_EQ(int64_t(size), cache.GetBytesUsed());
}

TEST_F(CacheTest, UnthreadedOpeningReadsOnlyTheExpiration)
{
    // This version exists so that the empty index below shows the folder was not scanned.
    MakeVersion("Named", "v1", GetCacheTimeNow(), 10);
    // An invalid version line still gives the expiration.
    WriteText(AppendPathName(CachePath("Named"), "__info"), "1234567\n0\n5\n");
    Cache cache("Named", INT64_MAX);
    ASSERT_TRUE(cache.ReadCacheIndex("Named", false));
    EXPECT_TRUE(cache.IsReady());
    EXPECT_EQ(1234567, cache.GetExpires());
    EXPECT_EQ(0u, cache.GetCachedFiles().size());
    // Opening without the thread leaves the info file as it was, even with its invalid version
    // line.
    EXPECT_EQ("1234567\n0\n5\n", ReadText(AppendPathName(CachePath("Named"), "__info")));

    // Without an info file the expiration is now plus the delay.
    Cache fresh("Other", INT64_MAX);
    int32_t before = GetCacheTimeNow();
    fresh.ReadCacheIndex("Other", false);
    EXPECT_GE(fresh.GetExpires(), before + kDelay);
    EXPECT_LE(fresh.GetExpires(), GetCacheTimeNow() + kDelay);
}

TEST_F(CacheTest, ExpirationDelayIsClampedAndRewritesTheInfoFile)
{
    MakeDirs(CachePath("Shared"));
    Cache cache("Shared", INT64_MAX);
    cache.ReadCacheIndex("Shared", false);
    {
        LogCapture log;
        // A value above the limit is not refused: it is logged once and replaced by the limit.
        cache.SetExpirationDelay(20000000);
        EXPECT_EQ(1u, log.Count("Cache expiration may not be higher then 12960000"));
    }
    EXPECT_EQ(12960000, cache.GetExpirationDelay());

    int32_t before = GetCacheTimeNow();
    cache.SetExpirationDelay(100);
    EXPECT_EQ(100, cache.GetExpirationDelay());
    CacheInfoFile info;
    ASSERT_TRUE(Cache::ReadCacheInfoFile(AppendPathName(CachePath("Shared"), "__info"), info));
    // The new expiration counts from the moment of the call, not from the old expiration.
    EXPECT_GE(info.expiration, before + 100);
    EXPECT_LE(info.expiration, GetCacheTimeNow() + 100);
    EXPECT_EQ(info.expiration, cache.GetExpires());

    // Shorter delays expire versions at the next indexing.
    MakeVersion("Shared", "old", GetCacheTimeNow() - 1000, 10);
    MakeVersion("Shared", "new", GetCacheTimeNow(), 10);
    cache.ReadCacheIndex("Shared", true);
    WaitReady(cache);
    EXPECT_EQ(std::vector<std::string>{"new"}, IndexedFolders(cache));
    EXPECT_FALSE(PathExists(VersionPath("Shared", "old")));
}

TEST_F(CacheTest, TimestampUpdatesReorderTheIndexAndSameFolderIsIndexedOnce)
{
    MakeDirs(CachePath("Shared"));
    Cache cache("Shared", INT64_MAX);
    cache.ReadCacheIndex("Shared", false);
    int32_t now = GetCacheTimeNow();
    // The size is given by the caller. No folder exists for either key yet, and they are indexed
    // all the same.
    cache.AddToCache(VersionPath("Shared", "x"), 100);
    cache.AddToCache(VersionPath("Shared", "y"), 200);
    EXPECT_EQ(std::vector<std::string>({"x", "y"}), IndexedFolders(cache)); // no info files: time stamp 0

    MakeVersion("Shared", "x", now, 1);
    cache.UpdateTimestamp(VersionPath("Shared", "x"), now);
    // "x" now has a later stamp than the 0 of "y" and moves behind it, which makes "y" the next to
    // be evicted.
    EXPECT_EQ(std::vector<std::string>({"y", "x"}), IndexedFolders(cache));

    // Caching the same version again replaces the entry rather than counting it twice.
    cache.AddToCache(VersionPath("Shared", "x"), 150);
    EXPECT_EQ(2u, cache.GetCachedFiles().size());
    // This is 150 for "x" plus 200 for "y"; adding without replacing would give 450. The real size
    // of the folder on disk plays no part.
    EXPECT_EQ(350, cache.GetBytesUsed());
}

// Eviction runs through the index from the oldest entry, passes over versions in use and stops
// once the requested bytes fit. It returns whether they fit in the end.
TEST_F(CacheTest, FreeSpaceEvictsLeastRecentlyUsedAndSkipsFoldersInUse)
{
    int32_t now = GetCacheTimeNow();
    uint64_t a = MakeVersion("Shared", "a", now - 30, 100);
    uint64_t b = MakeVersion("Shared", "b", now - 20, 100);
    uint64_t c = MakeVersion("Shared", "c", now - 10, 100);
    Cache cache("Shared", INT64_MAX);
    cache.ReadCacheIndex("Shared", true);
    WaitReady(cache);
    ASSERT_EQ(int64_t(a + b + c), cache.GetBytesUsed());

    // No limit: nothing is evicted.
    EXPECT_TRUE(cache.FreeSpace(1000000));
    EXPECT_EQ(3u, cache.GetCachedFiles().size());

    // "a" is loaded by this process and "b" by another: "c" goes although it is the newest.
    cache.DidLoadAssetBundle(VersionPath("Shared", "a"));
    ForkedLockHolder holder(AppendPathName(VersionPath("Shared", "b"), "__lock"));
    ASSERT_TRUE(holder.Locked());
    // The limit equals what is used now, so a request for 50 bytes is 50 short and one version of
    // over 100 bytes covers it.
    cache.SetMaximumDiskSpaceAvailable(int64_t(a + b + c));
    EXPECT_TRUE(cache.FreeSpace(50));
    EXPECT_TRUE(PathExists(VersionPath("Shared", "a")));
    EXPECT_TRUE(PathExists(VersionPath("Shared", "b")));
    EXPECT_FALSE(PathExists(VersionPath("Shared", "c")));
    EXPECT_EQ(int64_t(a + b), cache.GetBytesUsed());

    // Everything left is in use: nothing is freed.
    EXPECT_FALSE(cache.FreeSpace(int64_t(a + b + c)));
    EXPECT_EQ(std::vector<std::string>({"a", "b"}), IndexedFolders(cache));
    EXPECT_EQ(int64_t(a + b), cache.GetBytesUsed());

    // Once released, the oldest goes first and only as much as needed.
    cache.DidUnloadAssetBundle(VersionPath("Shared", "a"));
    // With a and b stored, c bytes are free, so asking for c + 1 is one byte short and evicting
    // "a" is enough.
    EXPECT_TRUE(cache.FreeSpace(c + 1));
    EXPECT_FALSE(PathExists(VersionPath("Shared", "a")));
    EXPECT_TRUE(PathExists(VersionPath("Shared", "b")));
}

TEST_F(CacheTest, FreeSpaceDropsEntriesWhoseFolderIsGone)
{
    int32_t now = GetCacheTimeNow();
    uint64_t a = MakeVersion("Shared", "a", now - 20, 100);
    uint64_t b = MakeVersion("Shared", "b", now - 10, 100);
    // The limit is exactly the size of both versions, so any request needs room made first.
    Cache cache("Shared", int64_t(a + b));
    cache.ReadCacheIndex("Shared", true);
    WaitReady(cache);
    // The folder is deleted behind the cache's back, after indexing, so the index still lists it
    // and counts its bytes.
    ASSERT_EQ(0, system(("rm -rf '" + VersionPath("Shared", "a") + "'").c_str()));

    // Dropping the stale entry gives back the a bytes it was charged with, which is just enough,
    // so "b" must stay.
    EXPECT_TRUE(cache.FreeSpace(a));
    EXPECT_EQ(std::vector<std::string>{"b"}, IndexedFolders(cache));
    EXPECT_EQ(int64_t(b), cache.GetBytesUsed());
    EXPECT_TRUE(PathExists(VersionPath("Shared", "b")));
}

TEST_F(CacheTest, FreeSpaceWithNegativeOrHugeBudgetsDoesNotOverflow)
{
    MakeVersion("Shared", "a", GetCacheTimeNow(), 10);
    Cache cache("Shared", INT64_MIN);
    cache.ReadCacheIndex("Shared", true);
    WaitReady(cache);
    // Subtracting the used bytes from INT64_MIN would overflow, so the free space has to stop at
    // 0.
    EXPECT_EQ(0, cache.GetBytesFree());
    // Even a request for 0 bytes cannot fit a negative budget. The version is still evicted in the
    // attempt, as the next line shows.
    EXPECT_FALSE(cache.FreeSpace(0));
    EXPECT_FALSE(PathExists(VersionPath("Shared", "a")));
    cache.SetMaximumDiskSpaceAvailable(INT64_MAX);
    // The request is unsigned and the budget signed. Converted carelessly, UINT64_MAX would become
    // -1 and seem to fit.
    EXPECT_FALSE(cache.FreeSpace(UINT64_MAX));
    // The cache is empty by now, so a request of exactly the whole budget fits.
    EXPECT_TRUE(cache.FreeSpace(uint64_t(INT64_MAX)));
}

TEST_F(CacheTest, LoadedVersionHoldsALockFileUntilUnloaded)
{
    MakeVersion("Shared", "v", GetCacheTimeNow(), 10);
    std::string folder = VersionPath("Shared", "v");
    std::string lockPath = AppendPathName(folder, "__lock");
    {
        Cache cache("Shared", INT64_MAX);
        // Only the expiration is read, so the folder is not in the index; loading and locking work
        // without an entry.
        cache.ReadCacheIndex("Shared", false);
        cache.DidLoadAssetBundle(folder);
        cache.DidLoadAssetBundle(folder); // a second load of the same folder changes nothing
        EXPECT_TRUE(cache.IsInUseByThisProcess(folder));
        EXPECT_TRUE(IsLockedElsewhere(lockPath));
        EXPECT_TRUE(IsFileOrDirectoryInUse(folder));

        // One unload ends the use although there were two loads, so loads of the same folder are
        // not counted.
        cache.DidUnloadAssetBundle(folder);
        EXPECT_FALSE(cache.IsInUseByThisProcess(folder));
        EXPECT_FALSE(PathExists(lockPath));
        EXPECT_FALSE(IsFileOrDirectoryInUse(folder));
        cache.DidUnloadAssetBundle(folder); // unloading twice is harmless

        // Destroying the cache releases what is still loaded.
        cache.DidLoadAssetBundle(folder);
        EXPECT_TRUE(IsLockedElsewhere(lockPath));
    }
    // The cache was destroyed at the end of the block while the version was loaded, and the lock
    // file went with it.
    EXPECT_FALSE(PathExists(lockPath));
}

TEST_F(CacheTest, LockFileHeldByAnotherProcessIsNotDeletedOnUnload)
{
    MakeVersion("Shared", "v", GetCacheTimeNow(), 10);
    std::string folder = VersionPath("Shared", "v");
    std::string lockPath = AppendPathName(folder, "__lock");
    ForkedLockHolder holder(lockPath);
    ASSERT_TRUE(holder.Locked());

    Cache cache("Shared", INT64_MAX);
    cache.ReadCacheIndex("Shared", false);
    // The lock cannot be taken because the child has it, yet the version still counts as in use by
    // this process.
    cache.DidLoadAssetBundle(folder);
    EXPECT_TRUE(cache.IsInUseByThisProcess(folder));
    cache.DidUnloadAssetBundle(folder);
    // If the file were deleted, another process could create and lock a new one at the same path
    // while the child still held the old one, and both would believe they had the lock.
    EXPECT_TRUE(PathExists(lockPath));
    EXPECT_TRUE(IsLockedElsewhere(lockPath));
}

TEST_F(CacheTest, CleanCacheRefusesWhileAVersionIsLoaded)
{
    uint64_t size = MakeVersion("Shared", "v", GetCacheTimeNow(), 10);
    std::string folder = VersionPath("Shared", "v");
    Cache cache("Shared", INT64_MAX);
    cache.ReadCacheIndex("Shared", true);
    WaitReady(cache);
    cache.DidLoadAssetBundle(folder);

    // A refused cleaning must not delete part of the cache or reset the byte count.
    EXPECT_FALSE(cache.CleanCache());
    EXPECT_TRUE(PathExists(folder));
    EXPECT_EQ(int64_t(size), cache.GetBytesUsed());

    cache.DidUnloadAssetBundle(folder);
    EXPECT_TRUE(cache.CleanCache());
    // Cleaning removes the cache folder itself, not only its versions.
    EXPECT_FALSE(PathExists(CachePath("Shared")));
    EXPECT_EQ(0, cache.GetBytesUsed());
    EXPECT_EQ(0u, cache.GetCachedFiles().size());
}

TEST_F(CacheTest, IndexThreadStopsEarlyForCleaningAndDestruction)
{
    // Enough folders that the thread is usually still running when it is stopped.
    int32_t now = GetCacheTimeNow();
    for (int i = 0; i < 200; ++i)
        MakeVersion("Shared", "v" + std::to_string(1000 + i), now, 16);

    {
        Cache cache("Shared", INT64_MAX);
        cache.ReadCacheIndex("Shared", true);
        // The indexing pass has to be stopped before the folder goes, otherwise it could add
        // entries for versions that are being deleted.
        EXPECT_TRUE(cache.CleanCache());
        EXPECT_TRUE(cache.IsReady());
        EXPECT_EQ(0, cache.GetBytesUsed());
        EXPECT_FALSE(PathExists(CachePath("Shared")));
    }

    for (int i = 0; i < 200; ++i)
        MakeVersion("Shared", "v" + std::to_string(1000 + i), now, 16);
    // In each round the cache is destroyed right after a restart, most likely with the thread in
    // the middle of its pass. The destructor must end the thread before the members it uses are
    // gone.
    for (int round = 0; round < 3; ++round)
    {
        Cache cache("Shared", INT64_MAX);
        cache.ReadCacheIndex("Shared", true);
        cache.ReadCacheIndex("Shared", true); // restarting replaces the running pass
    }
    Cache cache("Shared", INT64_MAX);
    cache.ReadCacheIndex("Shared", true);
    WaitReady(cache);
    // The interrupted passes lost no version, and the last pass counts each of the 200 once.
    EXPECT_EQ(200u, cache.GetCachedFiles().size());
}

namespace
{
    // Linux lists each thread of the process as a folder under /proc/self/task, with its name in
    // the file "comm".
    bool ProcessHasThreadNamed(const std::string& name)
    {
        std::set<std::string> tasks;
        GetFolderContentsAtPath("/proc/self/task", kFileEnumerateAll, tasks);
        for (const std::string& task : tasks)
        {
            FILE* file = fopen((task + "/comm").c_str(), "r");
            // A thread can end between the listing and this open, so a missing file is skipped.
            if (file == nullptr)
                continue;
            char buffer[64] = {0};
            // The kernel ends the name with a newline, which has to be part of the comparison.
            bool match = fgets(buffer, sizeof(buffer), file) != nullptr && std::string(buffer) == name + "\n";
            fclose(file);
            if (match)
                return true;
        }
        return false;
    }
}

TEST_F(CacheTest, CacheIsNotReadyWhileItsIndexThreadRuns)
{
    int32_t now = GetCacheTimeNow();
    uint64_t first = MakeVersion("Shared", "a-first", now, 10);
    // The index thread blocks on this version's info file until the test writes it.
    MakeDirs(VersionPath("Shared", "b-blocking"));
    std::string fifo = AppendPathName(VersionPath("Shared", "b-blocking"), "__info");
    // Opening a pipe for reading blocks until someone opens it for writing, which holds the index
    // thread at a known point.
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));

    CachingManager& manager = GetCachingManager();
    EXPECT_FALSE(manager.GetIsReady());
    // The thread names itself as it starts.
    bool named = false;
    // Waits up to 500 times 10 ms, about five seconds, so that a slow start does not fail the
    // test.
    for (int i = 0; i < 500 && !named; ++i)
    {
        named = ProcessHasThreadNamed("ReadCacheIndex");
        if (!named)
            usleep(10000);
    }
    EXPECT_TRUE(named);
    EXPECT_FALSE(manager.GetIsReady());
    // The main thread may use the cache meanwhile.
    manager.SetMaximumDiskSpaceAvailable(1 << 20);
    EXPECT_EQ(1 << 20, manager.GetMaximumDiskSpaceAvailable());

    // Opening the writing end lets the thread's open return; the info reads as empty (invalid).
    FILE* writer = fopen(fifo.c_str(), "w");
    ASSERT_NE(nullptr, writer);
    // Closing without writing gives the reader an end of file at once.
    fclose(writer);
    // Has to come after the pipe is released, because the thread could not finish before.
    manager.GetCurrentCache().WaitForIndexThread();
    EXPECT_TRUE(manager.GetIsReady());
    EXPECT_EQ(2u, manager.GetCurrentCache().GetCachedFiles().size());
    EXPECT_EQ(int64_t(first), manager.GetCachingDiskSpaceUsed()); // a pipe holds no bytes on disk
}
