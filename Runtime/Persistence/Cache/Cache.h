#pragma once
// One download-cache folder: its "__info" file, the index of its cached bundle versions (built by
// the short-lived "ReadCacheIndex" thread), the disk budget with least-recently-used eviction, and
// the "__lock" files that mark versions in use across processes.
//
// Layout under the cache root (the persistent data path + "OstraCache"):
//   Temp/<unique>/           downloads in progress
//   <cache name>/__info      expiration, format version, oldest time stamp
//   <cache name>/<key>/      one bundle version: "__info", "__data", and "__lock" while loaded
#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <map>
#include <set>
#include <string>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/Hash128.h"

class FileSystemEntry;

extern const char kCacheRootFolderName[];     // "OstraCache"
extern const char kCacheTempFolderName[];     // "Temp"
extern const char kCacheInfoFileName[];       // "__info"
extern const char kCacheLockFileName[];       // "__lock"
extern const char kCacheDataFileName[];       // "__data"

// The cache root: the persistent data path with "OstraCache" appended. Empty when the application
// has no persistent data path; every cache operation then finds no cache and deletes nothing.
std::string GetPlatformCachePath();

// A cache name as scripts may give it: one path component (no '/', '\\', NUL, "." or "..").
bool IsValidCacheName(const std::string& name);

// The root when name is empty and create is false; otherwise root/name, created with its missing
// parents when create is set (empty when that fails). Empty for a name that is not a single path
// component and when there is no root.
std::string GetCachingManagerPath(const std::string& name, bool create);

// Sum of the lengths of all files below path; 0 when path is not a folder.
uint64_t GetFolderSizeRecursive(const std::string& path);

// Current time in the cache files' form: seconds since 1970-01-01 UTC as a 32-bit signed value.
int32_t GetCacheTimeNow();

// Writes a cache text file in one piece through the file layer; false when it was not written.
bool WriteCacheTextFile(const std::string& path, const std::string& text);
// Reads a cache text file whole; false when it cannot be read.
bool ReadCacheTextFile(const std::string& path, std::string& text);

// The parsed cache "__info" file.
struct CacheInfoFile
{
    bool hasLines;      // at least one non-empty line: the expiration was read
    bool valid;         // version line at least 1 and an oldest-time-stamp line present
    int32_t expiration; // line 1
    int32_t version;    // line 2, 0 when missing
    int32_t oldest;     // line 3, 0 when missing

    CacheInfoFile() : hasLines(false), valid(false), expiration(0), version(0), oldest(0) {}
};

class Cache
{
public:
    enum
    {
        kMaxExpirationDelay = 12960000, // 150 days
        kNeverExpires = 2147483647,
        kCacheInfoVersion = 1
    };

    struct CachedFile
    {
        std::string path;  // the bundle-version folder
        int64_t size;      // bytes; the file format never stores it, so it is kept wide here
        int32_t timeStamp; // seconds since 1970 of the last use

        CachedFile() : size(0), timeStamp(0) {}
        CachedFile(const std::string& p, int64_t s, int32_t t) : path(p), size(s), timeStamp(t) {}
    };

    // Oldest first; equal time stamps keep their insertion order.
    struct CachedFileOlder
    {
        bool operator()(const CachedFile& a, const CachedFile& b) const { return a.timeStamp < b.timeStamp; }
    };
    typedef std::multiset<CachedFile, CachedFileOlder> CachedFiles;

    Cache();
    // A cache of that name with the given budget; nothing is read yet.
    Cache(const std::string& name, int64_t maximumBytes);
    // Stops the index thread, then releases and deletes every lock file this cache holds.
    ~Cache();

    // Names the cache and reads its expiration; with threaded set, starts building the index on the
    // "ReadCacheIndex" thread, otherwise marks the cache ready without an index.
    bool ReadCacheIndex(const std::string& name, bool threaded);

    // Indexes one bundle-version folder; an expired one that nobody uses is deleted instead.
    void AddToCache(const std::string& folder, int64_t size);
    void UpdateTimestamp(const std::string& folder, int32_t time);
    // Evicts least recently used versions until needed bytes fit below the maximum; true when they do.
    bool FreeSpace(uint64_t needed);

    // Marks a bundle-version folder in use by this process (a locked "__lock" file) until unloaded.
    void DidLoadAssetBundle(const std::string& folder);
    void DidUnloadAssetBundle(const std::string& folder);
    bool IsInUseByThisProcess(const std::string& folder);

    void SetExpirationDelay(int seconds);
    int GetExpirationDelay() const { return m_ExpirationDelay.load(); }
    void SetMaximumDiskSpaceAvailable(int64_t bytes);
    int64_t GetMaximumDiskSpaceAvailable() const { return m_MaximumBytes.load(); }
    int64_t GetBytesUsed();
    // Maximum minus used, 0 when the used bytes reach the maximum.
    int64_t GetBytesFree();
    int32_t GetExpires() const { return m_Expires.load(); }
    const std::string& GetName() const { return m_Name; }
    bool IsReady() const { return m_Ready.load(); }

    // Rewrites the cache "__info" file when the cache folder exists; false when it was not written.
    bool WriteCacheInfoFile(bool updateExpiration);
    // Deletes the cache's contents when none of its versions is loaded; true when cleaned.
    bool CleanCache();

    // GetCachingManagerPath of the cache name, joined with name; empty when there is no such folder
    // name (no root, or an unusable cache name).
    std::string GetFolder(const std::string& name, bool create) const;

    // The version key: SHA-1 of the URL's last path component (cut before '?') followed by the
    // hash's text unless the hash is zero, as 40 lower-case hexadecimal digits.
    static std::string URLToPath(const std::string& url, const Hash128& hash);

    // Parses cache "__info" text; returns out.valid.
    static bool ParseCacheInfo(const std::string& text, CacheInfoFile& out);
    static bool ReadCacheInfoFile(const std::string& path, CacheInfoFile& out);

    // A copy of the index, oldest first (for tests and diagnostics).
    CachedFiles GetCachedFiles();
    // Blocks until the index thread has finished (it has then set the ready flag).
    void WaitForIndexThread();

private:
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    static void* ReadCacheIndexThreaded(void* cache);
    void StopIndexThread();
    bool WriteCacheInfoFileLocked(bool updateExpiration);

    std::string m_Name;
    // Read by the index thread and by queries while the main thread changes them.
    std::atomic<int32_t> m_Expires;
    int64_t m_BytesUsed;
    std::atomic<int64_t> m_MaximumBytes;
    std::atomic<int32_t> m_ExpirationDelay;
    Thread m_IndexThread;
    bool m_IndexThreadStarted;
    Mutex m_Mutex;
    std::atomic<bool> m_Ready;
    CachedFiles m_CachedFiles;
    std::map<std::string, FileSystemEntry*> m_InUse;
};
