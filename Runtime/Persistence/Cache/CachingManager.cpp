/*
 * Keeps one owned current cache behind a lazily created singleton and forwards space, expiry and
 * readiness queries to it. Lookups turn a URL and hash into a version folder and count it as
 * cached when its info file parses. Download folders get a unique place under the temp folder and
 * are later moved to their destination, which must not exist yet. Deleting a cache checks the path
 * both as text and with links resolved, and drops the global list first.
 */
#include "Runtime/Persistence/Cache/CachingManager.h"

#include <limits.h>
#include <stdlib.h>

#include "Runtime/Foundation/Utilities/FileUtilities.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Persistence/Cache/CacheTextParsing.h"
#include "Runtime/Persistence/Cache/GlobalCachingManager.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"

namespace
{
    CachingManager* gCachingManager = nullptr;

    // With a null buffer realpath allocates the result itself, so it is copied and freed here. A
    // path that can't be resolved, such as a missing one, gives an empty string, which the caller
    // treats as a refusal.
    std::string RealPath(const std::string& path)
    {
        char* resolved = realpath(path.c_str(), nullptr);
        if (resolved == nullptr)
            return std::string();
        std::string result(resolved);
        free(resolved);
        return result;
    }

    // Whether folder is the cache root or one folder directly inside it, also after resolving links.
    bool IsCacheRootOrCacheFolder(const std::string& folder)
    {
        std::string root = GetPlatformCachePath();
        if (root.empty() || folder.empty())
            return false;
        if (folder != root)
        {
            // The separator is part of the comparison: with root "/data/c", the folder
            // "/data/cache" is refused although it starts with the same characters.
            if (folder.compare(0, root.size() + 1, root + "/") != 0)
                return false;
            if (!IsValidCacheName(folder.substr(root.size() + 1)))
                return false;
        }
        std::string realRoot = RealPath(root);
        std::string realFolder = RealPath(folder);
        if (realRoot.empty() || realFolder.empty())
            return false;
        // A folder inside the root can be a link back to the root. Only a request for the root
        // itself may resolve to it; otherwise cleaning one cache could remove them all.
        if (realFolder == realRoot)
            return folder == root;
        // The resolved folder must still be a direct child: below "/r", "/r/a" passes, while
        // "/r/a/b" fails on its second slash and a link leading elsewhere fails on the prefix.
        return realFolder.compare(0, realRoot.size() + 1, realRoot + "/") == 0 &&
               realFolder.find('/', realRoot.size() + 1) == std::string::npos;
    }
}

// The pointer must be null before Reset runs, because Reset begins by deleting it through Dispose.
CachingManager::CachingManager() : m_CurrentCache(nullptr), m_Enabled(true), m_CompressionEnabled(true)
{
    Reset();
}

CachingManager::~CachingManager()
{
    Dispose();
}

void CachingManager::Reset()
{
    Dispose();
    SetCurrentCache(GetDefaultApplicationIdentifierForCache(), INT64_MAX);
    // Leftovers of downloads that ended without being moved are removed here; folders locked by a
    // running process stay.
    ClearTempFolder();
    m_Enabled = true;
    m_CompressionEnabled = true;
}

// Can be called repeatedly, since the pointer is nulled after the delete and the global list is
// touched only if its singleton exists.
void CachingManager::Dispose()
{
    DisposeGlobalCachingManagerIfCreated();
    delete m_CurrentCache;
    m_CurrentCache = nullptr;
}

bool CachingManager::SetCurrentCache(const std::string& name, int64_t maximumBytes)
{
    if (!IsValidCacheName(name))
    {
        DebugStringToFile(Format("Invalid cache name '%s': it must be a single folder name", name.c_str()), 0,
                          __FILE__, __LINE__, kLogModeError);
        return false;
    }
    // The old cache is destroyed before the new one is opened, so reopening the same name never
    // has two current objects on one folder. References obtained earlier from GetCurrentCache are
    // invalid from here on.
    delete m_CurrentCache;
    m_CurrentCache = new Cache(name, maximumBytes);
    // Opening an existing cache keeps it alive for another expiration delay.
    m_CurrentCache->WriteCacheInfoFile(true);
    m_CurrentCache->ReadCacheIndex(name, true);
    return true;
}

// The returned reference lasts only until the next SetCurrentCache, Reset or Dispose. The
// dereference relies on the default identifier being a valid cache name, because a refused name
// would leave the pointer null.
Cache& CachingManager::GetCurrentCache()
{
    if (m_CurrentCache == nullptr)
        SetCurrentCache(GetDefaultApplicationIdentifierForCache(), INT64_MAX);
    return *m_CurrentCache;
}

bool CachingManager::IsCached(const std::string& url, const Hash128& hash)
{
    std::string folder = GetCurrentCache().GetFolder(Cache::URLToPath(url, hash), false);
    if (folder.empty())
        return false;
    int32_t timeStamp = 0;
    // Passing a vector makes ParseInfoFile check the file list as well; with null it would accept
    // the three header lines alone.
    std::vector<std::string> files;
    return ReadInfoFile(folder, &timeStamp, &files);
}

bool CachingManager::MarkAsUsed(const std::string& url, const Hash128& hash)
{
    Cache& cache = GetCurrentCache();
    std::string folder = cache.GetFolder(Cache::URLToPath(url, hash), false);
    if (folder.empty())
        return false;
    int32_t timeStamp = 0;
    std::vector<std::string> files;
    // The info file is rewritten as a whole below, so its file list has to be read first to be
    // preserved.
    if (!ReadInfoFile(folder, &timeStamp, &files))
        return false;
    int32_t now = GenerateTimeStamp();
    WriteInfoFile(folder, files, now);
    // The same stamp goes to the file and to the open cache, so that both agree on when the
    // version was last used.
    cache.UpdateTimestamp(folder, now);
    return true;
}

void CachingManager::DidLoadAssetBundle(const std::string& folder)
{
    GetCurrentCache().DidLoadAssetBundle(folder);
}

void CachingManager::DidUnloadAssetBundle(const std::string& folder)
{
    GetCurrentCache().DidUnloadAssetBundle(folder);
}

bool CachingManager::CleanCache(const std::string& name)
{
    // An empty name is let through because it stands for the whole root.
    if (!name.empty() && !IsValidCacheName(name))
    {
        DebugStringToFile(Format("Invalid cache name '%s': it must be a single folder name", name.c_str()), 0,
                          __FILE__, __LINE__, kLogModeError);
        return false;
    }
    std::string folder = GetCachingManagerPath(name, false);
    bool cleaned = false;
    FileSystemEntry entry(folder);
    // A folder that is already gone counts as cleaned.
    if (folder.empty() || !entry.Exists())
        cleaned = true;
    else if (IsCacheRootOrCacheFolder(folder) && !IsFileOrDirectoryInUse(folder))
    {
        // The listed caches' index threads write into their folders: stop them before deleting.
        RebuildGlobalCachingManagerIfCreated();
        cleaned = DeleteFileOrDirectory(folder);
    }
    // This also covers the branch where the folder was already missing and the list had not been
    // dropped yet. The next request then scans the disk again.
    if (cleaned)
        RebuildGlobalCachingManagerIfCreated();
    return cleaned;
}

int64_t CachingManager::GetCachingDiskSpaceUsed()
{
    return GetCurrentCache().GetBytesUsed();
}

int64_t CachingManager::GetCachingDiskSpaceFree()
{
    return GetCurrentCache().GetBytesFree();
}

int64_t CachingManager::GetMaximumDiskSpaceAvailable()
{
    return GetCurrentCache().GetMaximumDiskSpaceAvailable();
}

void CachingManager::SetMaximumDiskSpaceAvailable(long long bytes)
{
    GetCurrentCache().SetMaximumDiskSpaceAvailable(int64_t(bytes));
}

int CachingManager::GetExpirationDelay()
{
    return GetCurrentCache().GetExpirationDelay();
}

bool CachingManager::GetIsReady()
{
    return GetCurrentCache().IsReady();
}

std::string CachingManager::GetTempFolder()
{
    std::string temp = GetCachingManagerPath(kCacheTempFolderName, true);
    if (temp.empty())
    {
        DebugStringToFile("Failed to get Caching Temp directory!", 0, __FILE__, __LINE__, kLogModeError);
        return std::string();
    }
    return CreateUniqueTempDirectory(temp + "/", 100);
}

bool CachingManager::MoveTempFolder(const std::string& from, const std::string& to)
{
    FileSystemEntry destination(to);
    // An existing destination is refused, so a version already in the cache is not replaced by a
    // second download of it.
    if (destination.Exists())
    {
        DebugStringToFile(
            Format("Unable to move cache folder '%s' to '%s': destination exists", from.c_str(), to.c_str()), 0,
            __FILE__, __LINE__, kLogModeError);
        return false;
    }
    FileSystemEntry source(from);
    if (!source.Move(destination, kFileCopyMoveNone))
    {
        // Either entry may hold the error of a failed move; the source's code is preferred and the
        // destination's is used when that is 0.
        int error = source.LastError() != 0 ? source.LastError() : destination.LastError();
        DebugStringToFile(
            Format("Unable to move cache folder '%s' to '%s': error code - %d", from.c_str(), to.c_str(), error), 0,
            __FILE__, __LINE__, kLogModeError);
        return false;
    }
    SetFileFlags(to, 1, 0);
    return true;
}

void CachingManager::ClearTempFolder()
{
    std::string root = GetPlatformCachePath();
    if (root.empty())
        return;
    std::string temp = AppendPathName(root, kCacheTempFolderName);
    FileSystemEntry tempFolder(temp);
    if (!tempFolder.FolderExists())
        return;
    std::set<std::string> contents;
    GetFolderContentsAtPath(temp, kFileEnumerateAll, contents);
    for (std::set<std::string>::const_iterator it = contents.begin(); it != contents.end(); ++it)
    {
        FileSystemEntry lockFile(AppendPathName(*it, kCacheLockFileName));
        // A download still running in some process keeps its folder.
        if (lockFile.Exists() && IsFileOrDirectoryInUse(*it))
            continue;
        DeleteFileOrDirectory(*it);
    }
}

size_t CachingManager::WriteInfoFile(const std::string& folder, const std::vector<std::string>& files,
                                     int32_t timestamp)
{
    if (folder.empty())
        return 0;
    // The negative first line is what ParseInfoFile requires of a version file. Files "a" and "b"
    // at time 100 give "-1\n100\n2\na\nb\n", 13 bytes. Names must be non-empty and free of
    // newlines, because the reader splits on newlines and drops empty lines.
    std::string text = "-1\n";
    text += Format("%d\n", int(timestamp));
    text += Format("%d\n", int(files.size()));
    for (size_t i = 0; i < files.size(); ++i)
    {
        text += files[i];
        text += "\n";
    }
    if (!WriteCacheTextFile(AppendPathName(folder, kCacheInfoFileName), text))
        return 0;
    return text.size();
}

size_t CachingManager::WriteInfoFile(const std::string& folder, const std::vector<std::string>& files)
{
    return WriteInfoFile(folder, files, GenerateTimeStamp());
}

// The out-parameters are written only on success, so a caller's values survive a refused text.
bool CachingManager::ParseInfoFile(const std::string& text, int32_t* timestamp, std::vector<std::string>* files)
{
    std::vector<std::string> lines;
    SplitCacheTextLines(text, lines);
    if (lines.size() < 3 || ParseCacheNumber(lines[0]) >= 0)
        return false;
    // The time is kept to 32 bits: both "-1" and "4294967295" read as -1.
    int32_t stamp = TruncateCacheNumber(ParseCacheNumber(lines[1]));
    if (files == nullptr)
    {
        if (timestamp != nullptr)
            *timestamp = stamp;
        return true;
    }
    int64_t count = ParseCacheNumber(lines[2]);
    if (count < 0)
        return false;
    // The count is bounded by the lines actually present before anything is taken.
    size_t available = lines.size() - 3;
    // A count of 2 followed by one name is refused, while names beyond the count are ignored.
    if (uint64_t(count) > uint64_t(available))
        return false;
    size_t taken = size_t(count);
    bool leftOver = available > taken;
    // A count of 0 is refused when nothing follows the header, but accepted with an empty list
    // when further lines do.
    if (taken == 0 && !leftOver)
        return false;
    files->assign(lines.begin() + 3, lines.begin() + 3 + taken);
    if (timestamp != nullptr)
        *timestamp = stamp;
    return true;
}

bool CachingManager::ReadInfoFile(const std::string& folder, int32_t* timestamp, std::vector<std::string>* files)
{
    if (folder.empty())
        return false;
    std::string text;
    if (!ReadCacheTextFile(AppendPathName(folder, kCacheInfoFileName), text))
        return false;
    return ParseInfoFile(text, timestamp, files);
}

int32_t CachingManager::GenerateTimeStamp()
{
    return GetCacheTimeNow();
}

CachingManager& GetCachingManager()
{
    // The pointer is set only after the constructor and its Reset have returned. Nothing Reset
    // calls may ask for this singleton, or it would find null and construct another.
    if (gCachingManager == nullptr)
        gCachingManager = new CachingManager();
    return *gCachingManager;
}

void CleanupCachingManager()
{
    delete gCachingManager;
    gCachingManager = nullptr;
}
