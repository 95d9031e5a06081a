// Streams stored into the download cache, and loads of what the cache holds.
#include "Persistence/AssetBundles/AssetBundleLoadTestSupport.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>

#include "Runtime/Foundation/Utilities/FileUtilities.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Persistence/Cache/Cache.h"

using namespace bundleloadtest;

namespace
{
// Every test here uses this one URL, so the version hash alone tells their cache entries apart.
const char kURL[] = "http://host/path/bundle.bundle?token=1";

// Fills the 16 bytes with seed, seed + 1 and so on: Version(1) holds 1 to 16, Version(2) holds 2
// to 17. Two different seeds therefore differ in every byte.
Hash128 Version(uint8_t seed)
{
    Hash128 hash;
    for (int i = 0; i < 16; ++i)
        hash.hashData.bytes[i] = (uint8_t)(seed + i);
    return hash;
}

// Whether another process finds the folder's "__lock" taken (a missing one is free).
bool LockedElsewhere(const std::string& lockPath)
{
    // An flock belongs to the open file description, so the child opens the path itself. A
    // descriptor inherited through fork would share the parent's lock and could not show a
    // conflict.
    pid_t child = fork();
    if (child == 0)
    {
        int fd = open(lockPath.c_str(), O_RDWR);
        // Exit code 0 means free, which covers a file that cannot be opened; 1 means another
        // holder has the lock. LOCK_NB makes a taken lock fail at once, since a waiting child
        // would block the parent in waitpid. _exit skips the exit handlers and stdio buffers
        // copied from the test process, and the end of the child drops a lock it did get.
        _exit(fd < 0 || flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child that ended by a signal does not count as having found a lock.
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}
} // namespace

// Runs bundle loads with the download cache switched on. A fed stream is first written to a
// temporary folder of the cache, moved to its version folder when finalized, and then read from
// there; a later cache load opens the same folder in place. The tests follow the folder's "__lock"
// through these steps, because the lock is what keeps other processes from removing files in use.
class AssetBundleLoadCacheTest : public BundleLoadTest
{
protected:
    void SetUp() override
    {
        BundleLoadTest::SetUp();
        EnableCache();
    }
    // Builds the folder from the same URLToPath key that the stream loads receive, so the result
    // can be compared directly with a bundle's backing path.
    std::string VersionFolder(const Hash128& version)
    {
        return GetCachingManager().GetCurrentCache().GetFolder(Cache::URLToPath(kURL, version), false);
    }
};

TEST_F(AssetBundleLoadCacheTest, StreamIsStoredInTheCacheAndLoadsFromItLater)
{
    const TestBundleContents contents = Contents();
    const uint32_t crc = TestSupport::GetTestAssetBundleCRC(contents);
    for (TestBundleCompression compression : {kTestBundleLz4, kTestBundleLzmaStream})
    {
        for (bool threaded : {false, true})
        {
            SCOPED_TRACE(std::string(CompressionName(compression)) + (threaded ? " threaded" : " inline"));
            // The threaded and the inline run use separate versions, but the LZMA round takes the
            // same two again. It thus meets the entries the LZ4 round left, which are unloaded and
            // unlocked by then.
            const Hash128 version = Version(threaded ? 1 : 2);
            const std::string folder = VersionFolder(version);
            ASSERT_FALSE(folder.empty());
            LogCapture log;
            bool cached = false;
            // The bytes go in pieces of 1500, and the CRC is that of the uncompressed contents, so
            // one value fits both compressions.
            AssetBundle* bundle = LoadFromStream(Build(contents, compression), 1500, threaded, crc,
                                                 Cache::URLToPath(kURL, version), &cached);
            EXPECT_EQ(0, m_LastResult) << m_LastMessage;
            EXPECT_TRUE(cached);
            ExpectTheThreeAssets(bundle);
            ASSERT_NE(nullptr, bundle);
            EXPECT_EQ(folder, bundle->m_BackingPath);
            EXPECT_TRUE(bundle->m_BackingPathIsCached);
            EXPECT_TRUE(CachingManager::ReadInfoFile(folder, nullptr, nullptr));
            EXPECT_TRUE(IsPathCreated(AppendPathName(folder, "__data")));
            EXPECT_TRUE(GetCachingManager().IsCached(kURL, version));
            // A loaded bundle reads its data from the cache folder, so the lock has to last as
            // long as the bundle does and end with Unload.
            EXPECT_TRUE(LockedElsewhere(AppendPathName(folder, "__lock")));
            EXPECT_EQ(0u, log.Size());
            Unload(bundle);
            EXPECT_FALSE(LockedElsewhere(AppendPathName(folder, "__lock")));

            // From the cache, in place, in both forms and with the CRC checked again.
            for (bool async : {false, true})
            {
                // Each pass unloads its bundle before the next one starts; two loaded at once from
                // one folder would end in result 7.
                AssetBundle* again = LoadFromCache(kURL, version, async, crc);
                EXPECT_EQ(0, m_LastResult) << m_LastMessage;
                ExpectTheThreeAssets(again);
                ASSERT_NE(nullptr, again);
                EXPECT_EQ(folder, again->m_BackingPath);
                EXPECT_TRUE(LockedElsewhere(AppendPathName(folder, "__lock")));
                Unload(again);
            }
        }
    }
}

TEST_F(AssetBundleLoadCacheTest, MissingOrDamagedCachedCopyEndsWithoutBundleOrMessageAndLeavesNoFolder)
{
    LogCapture log;
    // A cache miss is no failure: the result stays 0 and the message empty, so the null bundle is
    // the only sign of it.
    EXPECT_EQ(nullptr, LoadFromCache(kURL, Version(9), false));
    EXPECT_EQ(0, m_LastResult);
    EXPECT_EQ("", m_LastMessage);

    // A folder whose data is no archive is deleted.
    const std::string folder = VersionFolder(Version(10));
    ASSERT_TRUE(CreateDirectoryRecursive(folder));
    // The info file names "__data", which gives the entry the outward form of a stored one. Only
    // the content, 300 equal bytes, is wrong, so the load gets as far as opening the archive.
    ASSERT_NE(0u, CachingManager::WriteInfoFile(folder, std::vector<std::string>(1, "__data")));
    ASSERT_TRUE(TestSupport::WriteTestBytes(AppendPathName(folder, "__data"), Bytes(300, 1)));
    EXPECT_EQ(nullptr, LoadFromCache(kURL, Version(10), true));
    EXPECT_EQ(0, m_LastResult);
    EXPECT_FALSE(IsPathCreated(folder));
    // Only messages that mention an AssetBundle are ruled out here; the total number of log
    // entries is left open.
    EXPECT_EQ(0u, log.Count("AssetBundle"));
}

TEST_F(AssetBundleLoadCacheTest, NoSpaceInTheCacheFallsBackToMemoryAndReportsNotCached)
{
    // A limit of 100 bytes is smaller than the bundle, so storing it must fail.
    GetCachingManager().SetMaximumDiskSpaceAvailable(100);
    LogCapture log;
    // Starts as true so that the false expected below has to come from the load.
    bool cached = true;
    AssetBundle* bundle = LoadFromStream(Build(Contents(), kTestBundleLzmaStream), 0, true, 0,
                                         Cache::URLToPath(kURL, Version(3)), &cached);
    EXPECT_FALSE(cached);
    EXPECT_EQ(1u, log.Count("Not enough space in cache to write file."));
    ExpectTheThreeAssets(bundle);
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(0u, bundle->m_BackingPath.find("mem:/")) << bundle->m_BackingPath;
    EXPECT_FALSE(GetCachingManager().IsCached(kURL, Version(3)));
}

TEST_F(AssetBundleLoadCacheTest, CrcMismatchOfACachedCopyFailsWithCodeTwo)
{
    const TestBundleContents contents = Contents();
    const uint32_t crc = TestSupport::GetTestAssetBundleCRC(contents);
    // Stored with CRC 0, which means no check, so the copy reaches the cache and the mismatch can
    // only come from the later cache load.
    AssetBundle* bundle =
        LoadFromStream(Build(contents, kTestBundleLz4), 0, false, 0, Cache::URLToPath(kURL, Version(4)));
    ASSERT_NE(nullptr, bundle);
    Unload(bundle);
    LogCapture log;
    EXPECT_EQ(nullptr, LoadFromCache(kURL, Version(4), false, crc + 1));
    EXPECT_EQ(2, m_LastResult);
    EXPECT_EQ(1u, log.Count("CRC Mismatch. Provided"));
}

TEST_F(AssetBundleLoadCacheTest, DownloadInProgressStaysLockedUntilItIsInItsCachePlace)
{
    const Bytes bytes = Build(Contents(), kTestBundleLz4);
    // Driven step by step, because the temporary folder exists only between feeding and
    // finalizing.
    AssetBundleLoadFromStreamAsyncOperation* operation = new AssetBundleLoadFromStreamAsyncOperation(kURL);
    // The key is set before the first bytes go in, since feeding already creates the folder that
    // the converted data is written to.
    operation->SetCachePath(Cache::URLToPath(kURL, Version(5)));
    ASSERT_TRUE(operation->FeedStream(bytes.data(), bytes.size()));
    const std::string temp = operation->GetArchivePath();
    ASSERT_TRUE(operation->IsArchivePathInCache());
    ASSERT_NE(std::string::npos, temp.find("/Temp/")) << temp;
    EXPECT_TRUE(LockedElsewhere(AppendPathName(temp, "__lock")));
    // Clearing the temporary folder (as another player process would) spares it.
    CachingManager::ClearTempFolder();
    EXPECT_TRUE(IsPathCreated(temp));

    // Finalizing moves the folder: the temporary path is gone, the archive path names the version
    // folder, and that folder is locked and marked as in use before integration begins.
    ASSERT_TRUE(operation->FinalizeStream());
    const std::string folder = VersionFolder(Version(5));
    EXPECT_EQ(folder, operation->GetArchivePath());
    EXPECT_FALSE(IsPathCreated(temp));
    EXPECT_TRUE(LockedElsewhere(AppendPathName(folder, "__lock")));
    EXPECT_TRUE(GetCachingManager().GetCurrentCache().IsInUseByThisProcess(folder));
    operation->IntegrateImmediately();
    ExpectTheThreeAssets(Finish(operation));
}

TEST_F(AssetBundleLoadCacheTest, LoadedCachedVersionIsNeitherReleasedNorReplacedByAnotherLoadOfIt)
{
    const Bytes bytes = Build(Contents(), kTestBundleLz4);
    const std::string key = Cache::URLToPath(kURL, Version(6));
    AssetBundle* stored = LoadFromStream(bytes, 0, false, 0, key);
    ASSERT_NE(nullptr, stored);
    // Leaves the files in the cache but unloaded, so that the next load can open them.
    Unload(stored);
    AssetBundle* first = LoadFromCache(kURL, Version(6), false);
    ASSERT_NE(nullptr, first);
    const std::string folder = VersionFolder(Version(6));
    Cache& cache = GetCachingManager().GetCurrentCache();

    // The second cache load fails on the loaded files and leaves the first bundle's mark alone.
    LogCapture log;
    EXPECT_EQ(nullptr, LoadFromCache(kURL, Version(6), true));
    // Code 7 means the same files are already loaded. The failed operation must not clear the
    // in-use mark or the lock on its way out, as both belong to the first bundle.
    EXPECT_EQ(7, m_LastResult);
    EXPECT_TRUE(cache.IsInUseByThisProcess(folder));
    EXPECT_TRUE(LockedElsewhere(AppendPathName(folder, "__lock")));

    // Downloading the same version again does not delete the loaded copy: it goes to memory.
    bool cached = true;
    // Two things go wrong in turn: the old copy cannot be removed, so the data goes to memory, and
    // the bundle from memory is then refused with 7 because its files have the names of the loaded
    // ones.
    EXPECT_EQ(nullptr, LoadFromStream(bytes, 0, true, 0, key, &cached));
    EXPECT_FALSE(cached);
    EXPECT_EQ(7, m_LastResult);
    EXPECT_EQ(1u, log.Count("Couldn't remove existing cached file '" + folder + "'."));
    EXPECT_TRUE(IsPathCreated(AppendPathName(folder, "__data")));
    EXPECT_TRUE(cache.IsInUseByThisProcess(folder));
    ExpectTheThreeAssets(first);
}
