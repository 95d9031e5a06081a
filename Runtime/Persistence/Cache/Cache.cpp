/*
 * Keeps bundle versions on disk within a byte budget, tracked by an in-memory index sorted by last
 * use. ReadCacheIndex names the cache, reads its expiration and can start a thread that sizes the
 * version folders and passes them to AddToCache; m_Ready turns true when that pass ends, and
 * setting it earlier cuts the pass short. FreeSpace walks the index from the oldest entry and
 * deletes folders that are not in use, a state kept by DidLoadAssetBundle and
 * DidUnloadAssetBundle. m_Mutex guards the index, the byte count and the in-use map, and must not
 * be held while waiting for the thread.
 */
#include "Runtime/Persistence/Cache/Cache.h"

#include <limits.h>
#include <stdio.h>
#include <time.h>

#include <vector>

#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"
#include "Runtime/Foundation/Utilities/FileUtilities.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/Utilities/SHA1.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Persistence/Cache/CacheTextParsing.h"
#include "Runtime/Persistence/Cache/CachingManager.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"

const char kCacheRootFolderName[] = "OstraCache";
const char kCacheTempFolderName[] = "Temp";
const char kCacheInfoFileName[] = "__info";
const char kCacheLockFileName[] = "__lock";
const char kCacheDataFileName[] = "__data";

namespace
{
    // A valid info file is a few dozen bytes; anything far larger is not one of ours.
    const uint64_t kMaxCacheTextFileSize = 1024 * 1024;

    // Serialises the creation of cache folders across threads of the process.
    Mutex& CacheFolderCreationMutex()
    {
        // A function-local static is constructed on first use, and C++11 makes that construction
        // thread-safe.
        static Mutex mutex;
        return mutex;
    }

    // max - used without overflowing, for budgets a script may have set to any value.
    int64_t SaturatingDifference(int64_t max, int64_t used)
    {
        // With used >= 0 the result can only fall below the range, and INT64_MIN + used cannot
        // overflow. For max = -10 and used = INT64_MAX the bound is -1, so INT64_MIN is returned.
        // A negative used is the mirror case, which can only exceed INT64_MAX.
        if (used >= 0)
            return max < INT64_MIN + used ? INT64_MIN : max - used;
        return max > INT64_MAX + used ? INT64_MAX : max - used;
    }

    int32_t NowPlus(int32_t seconds)
    {
        // The sum is made in 64 bits and then clamped: 2140000000 + 12960000 gives 2152960000,
        // which becomes INT32_MAX, the same value as kNeverExpires, instead of wrapping to a
        // negative time.
        int64_t value = int64_t(GetCacheTimeNow()) + int64_t(seconds);
        if (value > INT32_MAX)
            return INT32_MAX;
        if (value < INT32_MIN)
            return INT32_MIN;
        return int32_t(value);
    }

    bool FolderExists(const std::string& path)
    {
        FileSystemEntry entry(path);
        return entry.FolderExists();
    }
}

// ---------------------------------------------------------------------------------------------
// Paths

std::string GetPlatformCachePath()
{
    std::string persistent = GetUtilityPlayerServices().GetPersistentDataPath();
    if (persistent.empty())
        return std::string();
    return AppendPathName(persistent, kCacheRootFolderName);
}

bool IsValidCacheName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // A std::string can hold an embedded NUL, which C file functions would take as the end of the
    // name. Dots are refused only as the whole name, so "a..b" passes.
    for (size_t i = 0; i < name.size(); ++i)
        if (name[i] == '/' || name[i] == '\\' || name[i] == '\0')
            return false;
    return true;
}

std::string GetCachingManagerPath(const std::string& name, bool create)
{
    std::string root = GetPlatformCachePath();
    // Without a persistent data path there is no cache: relative folders would land wherever the
    // process happens to run.
    if (root.empty())
        return std::string();
    if (name.empty() && !create)
        return root;
    if (!name.empty() && !IsValidCacheName(name))
        return std::string();
    std::string path = AppendPathName(root, name);
    if (create && !FolderExists(path))
    {
        // The folder is tested again under the lock, so one that another thread created while this
        // one waited counts as success. The first test keeps the common case free of the lock.
        Mutex::AutoLock lock(CacheFolderCreationMutex());
        if (!FolderExists(path) && !CreateDirectoryRecursive(path))
            return std::string();
    }
    return path;
}

uint64_t GetFolderSizeRecursive(const std::string& path)
{
    FileSystemEntry folder(path);
    if (!folder.FolderExists())
        return 0;
    std::set<std::string> contents;
    GetFolderContentsAtPath(path, kFileEnumerateAll, contents);
    uint64_t total = 0;
    for (std::set<std::string>::const_iterator it = contents.begin(); it != contents.end(); ++it)
    {
        FileSystemEntry entry(*it);
        // A link owns no bytes of the cache, and following one could loop forever.
        if (entry.IsSymLink())
            continue;
        if (entry.IsDir())
            total += GetFolderSizeRecursive(*it);
        else
            total += entry.Size();
    }
    return total;
}

int32_t GetCacheTimeNow()
{
    // The file format holds 32-bit signed seconds.
    return int32_t(uint32_t(uint64_t(int64_t(time(nullptr)))));
}

bool WriteCacheTextFile(const std::string& path, const std::string& text)
{
    File file;
    if (!file.Open(path, kFilePermissionWrite))
        return false;
    SetFileFlags(path, 10, 10);
    bool written = file.Write(text.data(), text.size());
    // Close runs even when the write failed, and a failure of either makes the result false.
    bool closed = file.Close();
    return written && closed;
}

bool ReadCacheTextFile(const std::string& path, std::string& text)
{
    // Cleared first, so a file that is missing, a folder or too large leaves no old text with the
    // caller.
    text.clear();
    FileSystemEntry entry(path);
    if (!entry.Exists() || entry.IsDir() || entry.Size() > kMaxCacheTextFileSize)
        return false;
    return ReadStringFromFile(&text, path);
}

// ---------------------------------------------------------------------------------------------
// Cache

Cache::Cache()
    : m_Expires(kNeverExpires), m_BytesUsed(0), m_MaximumBytes(INT64_MAX), m_ExpirationDelay(kMaxExpirationDelay),
      m_IndexThreadStarted(false), m_Ready(false)
{
    m_IndexThread.SetName("ReadCacheIndex");
}

// Until ReadCacheIndex runs, the cache is not ready and m_Expires stays at kNeverExpires.
Cache::Cache(const std::string& name, int64_t maximumBytes)
    : m_Name(name), m_Expires(kNeverExpires), m_BytesUsed(0), m_MaximumBytes(maximumBytes),
      m_ExpirationDelay(kMaxExpirationDelay), m_IndexThreadStarted(false), m_Ready(false)
{
    m_IndexThread.SetName("ReadCacheIndex");
}

Cache::~Cache()
{
    // The ready flag doubles as the index thread's stop request.
    m_Ready.store(true);
    if (m_IndexThreadStarted)
    {
        m_IndexThread.WaitForExit(true);
        m_IndexThreadStarted = false;
    }

    Mutex::AutoLock lock(m_Mutex);
    for (std::map<std::string, FileSystemEntry*>::iterator it = m_InUse.begin(); it != m_InUse.end(); ++it)
    {
        FileSystemEntry* lockFile = it->second;
        // A null entry stands for a version whose lock file could not be locked here, so there is
        // nothing to release or delete.
        if (lockFile == nullptr)
            continue;
        lockFile->Lock(kFileLockUnlock);
        lockFile->Delete(false);
        delete lockFile;
    }
    m_InUse.clear();
}

// Raising m_Ready makes the worker leave its loop before the next folder; it still finishes the
// folder at hand and writes the info file. The worker takes m_Mutex for that, so a caller holding
// the mutex would deadlock here.
void Cache::StopIndexThread()
{
    if (!m_IndexThreadStarted)
        return;
    m_Ready.store(true);
    m_IndexThread.WaitForExit(true);
    m_IndexThreadStarted = false;
}

// Unlike StopIndexThread, this leaves m_Ready alone, so the pass runs through all folders.
void Cache::WaitForIndexThread()
{
    if (!m_IndexThreadStarted)
        return;
    m_IndexThread.WaitForExit(false);
    m_IndexThreadStarted = false;
}

std::string Cache::GetFolder(const std::string& name, bool create) const
{
    // An empty or composite cache name would put the cache over the root or outside it.
    if (!IsValidCacheName(m_Name))
        return std::string();
    std::string folder = GetCachingManagerPath(m_Name, create);
    if (folder.empty())
        return std::string();
    // With create set, only the cache folder itself is made; name is merely joined on. An empty
    // name is used to get the cache folder.
    return AppendPathName(folder, name);
}

std::string Cache::URLToPath(const std::string& url, const Hash128& hash)
{
    // For "bundles/level1.ab?v=3" the key text is "level1.ab" plus the hash text. The directory
    // and the query do not count, so URLs ending in the same file name share a key when their
    // hashes match.
    std::string key = GetLastPathNameComponent(url);
    size_t query = key.find('?');
    if (query != std::string::npos)
        key.erase(query);
    if (hash != Hash128())
        key += Hash128ToString(hash);
    return GenerateHash(reinterpret_cast<const unsigned char*>(key.data()), key.size());
}

// The text "1712960000\n1\n1700000000\n" fills all three numbers. A single line is also valid and
// leaves version at 0. Two lines, or a version below 1, return false, yet hasLines and expiration
// stay set for callers that need only those.
bool Cache::ParseCacheInfo(const std::string& text, CacheInfoFile& out)
{
    out = CacheInfoFile();
    std::vector<std::string> lines;
    SplitCacheTextLines(text, lines);
    if (lines.empty())
        return false;
    out.hasLines = true;
    out.expiration = TruncateCacheNumber(ParseCacheNumber(lines[0]));
    if (lines.size() == 1)
    {
        out.valid = true;
        return true;
    }
    int64_t version = ParseCacheNumber(lines[1]);
    out.version = TruncateCacheNumber(version);
    // The test uses the number as parsed, before truncation to 32 bits.
    if (version < 1 || lines.size() < 3)
        return false;
    out.oldest = TruncateCacheNumber(ParseCacheNumber(lines[2]));
    out.valid = true;
    return true;
}

bool Cache::ReadCacheInfoFile(const std::string& path, CacheInfoFile& out)
{
    out = CacheInfoFile();
    std::string text;
    if (path.empty() || !ReadCacheTextFile(path, text))
        return false;
    return ParseCacheInfo(text, out);
}

bool Cache::ReadCacheIndex(const std::string& name, bool threaded)
{
    // A previous index pass of this cache must be finished before the index is rebuilt.
    StopIndexThread();

    m_Name = name;
    // This default holds when the info file is missing or has no lines.
    m_Expires = NowPlus(m_ExpirationDelay);
    std::string folder = GetFolder("", false);
    if (!folder.empty())
    {
        CacheInfoFile info;
        ReadCacheInfoFile(AppendPathName(folder, kCacheInfoFileName), info);
        // The test is on hasLines and not on the return value, so the expiration is used even when
        // the version line is bad.
        if (info.hasLines)
            m_Expires = info.expiration;
    }

    if (!threaded)
    {
        m_Ready.store(true);
        return true;
    }

    {
        Mutex::AutoLock lock(m_Mutex);
        // This must precede Run: StopIndexThread may have left the flag true, and the worker would
        // then quit before its first folder.
        m_Ready.store(false);
        m_CachedFiles.clear();
        m_BytesUsed = 0;
    }
    // The started flag is set only when Run succeeds, so later waits never join a thread that did
    // not start.
    if (m_IndexThread.Run(&Cache::ReadCacheIndexThreaded, this))
        m_IndexThreadStarted = true;
    else
        m_Ready.store(true); // nothing will build the index; report the (empty) index as final
    return true;
}

void* Cache::ReadCacheIndexThreaded(void* userData)
{
    Cache* cache = static_cast<Cache*>(userData);
    std::string folder = cache->GetFolder("", false);
    if (!folder.empty())
    {
        std::set<std::string> contents;
        GetFolderContentsAtPath(folder, kFileEnumerateAll, contents);
        for (std::set<std::string>::const_iterator it = contents.begin(); it != contents.end(); ++it)
        {
            // Checked once per folder. The loop holds no lock itself; AddToCache takes it briefly,
            // so queries can go on during a long pass.
            if (cache->m_Ready.load() || cache->m_IndexThread.IsQuitSignaled())
                break;
            FileSystemEntry entry(*it);
            // Skips plain files such as the cache's own "__info", and links.
            if (!entry.IsDir() || entry.IsSymLink())
                continue;
            cache->AddToCache(*it, int64_t(GetFolderSizeRecursive(*it)));
        }
    }

    // The lock spans both the write and the flag, so the stored oldest time matches the index as
    // it stands when the cache becomes ready. Passing false keeps the expiration that was read
    // earlier.
    Mutex::AutoLock lock(cache->m_Mutex);
    cache->WriteCacheInfoFileLocked(false);
    cache->m_Ready.store(true);
    return nullptr;
}

void Cache::AddToCache(const std::string& folder, int64_t size)
{
    int32_t timeStamp = 0;
    // Without a readable info file the time stamp is 0: the version is not treated as expired
    // below, but it sorts ahead of all positive stamps and is among the first to be evicted.
    if (!CachingManager::ReadInfoFile(folder, &timeStamp, nullptr))
        timeStamp = 0;

    // With the time at 1700000000 and a delay of 12960000 the limit is 1687040000: a stamp of
    // 1687039999 has expired, one equal to the limit has not.
    int64_t oldestAllowed = int64_t(GetCacheTimeNow()) - int64_t(m_ExpirationDelay);
    if (timeStamp > 0 && int64_t(timeStamp) < oldestAllowed)
    {
        bool inUse;
        {
            Mutex::AutoLock lock(m_Mutex);
            inUse = m_InUse.count(folder) != 0;
        }
        // A version another process has loaded stays until it is released; it is indexed so that
        // its bytes count and a later eviction can take it.
        if (!inUse && !IsFileOrDirectoryInUse(folder))
        {
            DeleteFileOrDirectory(folder);
            return;
        }
    }

    Mutex::AutoLock lock(m_Mutex);
    // The same version cached again replaces its old entry instead of counting twice.
    for (CachedFiles::iterator it = m_CachedFiles.begin(); it != m_CachedFiles.end(); ++it)
    {
        if (it->path == folder)
        {
            // The old size is taken off before the new one is added; a version going from 40 to 50
            // bytes raises the total by 10.
            m_BytesUsed -= it->size;
            m_CachedFiles.erase(it);
            break;
        }
    }
    m_BytesUsed += size;
    m_CachedFiles.insert(CachedFile(folder, size, timeStamp));
}

void Cache::UpdateTimestamp(const std::string& folder, int32_t time)
{
    Mutex::AutoLock lock(m_Mutex);
    // The index is ordered by time, so finding a path takes a linear scan. A folder that is not
    // indexed changes nothing.
    for (CachedFiles::iterator it = m_CachedFiles.begin(); it != m_CachedFiles.end(); ++it)
    {
        if (it->path == folder)
        {
            // Elements of a multiset are const because their order depends on them, so the entry
            // is copied, erased and inserted again with the new time. The byte total stays the
            // same.
            CachedFile entry = *it;
            m_CachedFiles.erase(it);
            entry.timeStamp = time;
            m_CachedFiles.insert(entry);
            return;
        }
    }
}

// The budget is worked out again after each step, so no more is deleted than needed. With a
// maximum of 100, 90 used and 30 needed, removing the oldest entries of 15 and 10 bytes leaves 65
// used and 35 available, and the loop ends with true.
bool Cache::FreeSpace(uint64_t needed)
{
    Mutex::AutoLock lock(m_Mutex);
    CachedFiles::iterator it = m_CachedFiles.begin();
    for (;;)
    {
        int64_t available = SaturatingDifference(m_MaximumBytes, m_BytesUsed);
        // The sign is tested before the cast, since a negative value would turn into a huge
        // unsigned one. When the cache is over its budget, even needed = 0 evicts.
        bool enough = available >= 0 && uint64_t(available) >= needed;
        if (enough || it == m_CachedFiles.end())
            return enough;

        if (!FolderExists(it->path))
        {
            // Removed behind the cache's back: its bytes are no longer used.
            m_BytesUsed -= it->size;
            it = m_CachedFiles.erase(it);
            continue;
        }
        // A version that is in use or cannot be deleted is passed over, and its bytes stay
        // counted.
        if (m_InUse.count(it->path) != 0 || IsFileOrDirectoryInUse(it->path) || !DeleteFileOrDirectory(it->path))
        {
            ++it;
            continue;
        }
        m_BytesUsed -= it->size;
        it = m_CachedFiles.erase(it);
    }
}

void Cache::DidLoadAssetBundle(const std::string& folder)
{
    Mutex::AutoLock lock(m_Mutex);
    // Loads are not counted: repeated calls keep one entry, and the first unload removes it.
    if (m_InUse.count(folder) != 0)
        return;
    std::string lockPath = AppendPathName(folder, kCacheLockFileName);
    FileSystemEntry* lockFile = new FileSystemEntry(lockPath);
    if (!lockFile->Exists())
        lockFile->CreateAsFile();
    if (!lockFile->Lock(kFileLockExclusive))
    {
        // Another process holds this version's lock: the folder is protected already, and its lock
        // file is not ours to delete on unloading.
        delete lockFile;
        lockFile = nullptr;
    }
    // Stored even when null, so that FreeSpace and CleanCache still see the folder as in use by
    // this process.
    m_InUse[folder] = lockFile;
}

void Cache::DidUnloadAssetBundle(const std::string& folder)
{
    Mutex::AutoLock lock(m_Mutex);
    std::map<std::string, FileSystemEntry*>::iterator it = m_InUse.find(folder);
    if (it == m_InUse.end())
        return;
    FileSystemEntry* lockFile = it->second;
    m_InUse.erase(it);
    if (lockFile == nullptr)
        return;
    lockFile->Lock(kFileLockUnlock);
    lockFile->Delete(false);
    delete lockFile;
}

bool Cache::IsInUseByThisProcess(const std::string& folder)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_InUse.count(folder) != 0;
}

void Cache::SetExpirationDelay(int seconds)
{
    if (seconds > kMaxExpirationDelay)
    {
        DebugStringToFile(Format("Cache expiration may not be higher then %d", int(kMaxExpirationDelay)), 0, __FILE__,
                          __LINE__, kLogModeError);
        seconds = kMaxExpirationDelay;
    }
    // Stored before the write, which computes the new expiration from it.
    m_ExpirationDelay = seconds;
    WriteCacheInfoFile(true);
}

void Cache::SetMaximumDiskSpaceAvailable(int64_t bytes)
{
    Mutex::AutoLock lock(m_Mutex);
    // Lowering the maximum deletes nothing by itself; eviction waits for the next FreeSpace.
    m_MaximumBytes = bytes;
}

int64_t Cache::GetBytesUsed()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_BytesUsed;
}

int64_t Cache::GetBytesFree()
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_BytesUsed >= m_MaximumBytes)
        return 0;
    return SaturatingDifference(m_MaximumBytes, m_BytesUsed);
}

bool Cache::WriteCacheInfoFile(bool updateExpiration)
{
    Mutex::AutoLock lock(m_Mutex);
    return WriteCacheInfoFileLocked(updateExpiration);
}

// The caller must hold m_Mutex, because the index is read here.
bool Cache::WriteCacheInfoFileLocked(bool updateExpiration)
{
    std::string folder = GetFolder("", false);
    // A missing folder is not created, and m_Expires then keeps its old value even with
    // updateExpiration set.
    if (folder.empty() || !FolderExists(folder))
        return false;
    if (updateExpiration)
        m_Expires = NowPlus(m_ExpirationDelay);
    // The index is sorted by time, so its first entry is the oldest.
    int32_t oldest = m_CachedFiles.empty() ? 0 : m_CachedFiles.begin()->timeStamp;
    // Times are stored as the unsigned form of their 64-bit sign extension.
    char text[96];
    // A time of -1 is written as 18446744073709551615, the longest such number at 20 digits, so
    // the three lines fit well within the buffer.
    snprintf(text, sizeof(text), "%llu\n%d\n%llu\n", (unsigned long long)(int64_t)m_Expires.load(), int(kCacheInfoVersion),
             (unsigned long long)(int64_t)oldest);
    return WriteCacheTextFile(AppendPathName(folder, kCacheInfoFileName), text);
}

bool Cache::CleanCache()
{
    if (m_IndexThreadStarted)
    {
        // A pass that is still running is asked to quit. The wait comes before m_Mutex is taken,
        // because the worker needs that mutex to finish.
        if (!m_Ready.load())
            m_IndexThread.SignalQuit();
        m_IndexThread.WaitForExit(false);
        m_IndexThreadStarted = false;
    }

    // An unnamed cache would stand for the whole root.
    if (!IsValidCacheName(m_Name))
        return false;
    Mutex::AutoLock lock(m_Mutex);
    // One loaded version blocks the whole clean. The lock stays held through the deletion, so no
    // load can be registered in this object meanwhile.
    if (!m_InUse.empty())
        return false;
    if (!CachingManager::CleanCache(m_Name))
        return false;
    m_CachedFiles.clear();
    m_BytesUsed = 0;
    return true;
}

Cache::CachedFiles Cache::GetCachedFiles()
{
    Mutex::AutoLock lock(m_Mutex);
    // The copy is made under the lock, so the caller can iterate it while the index changes.
    return m_CachedFiles;
}
