/*
 * Runs file operations through the installed FileHelperFileSystem, or through POSIX calls while
 * that pointer is null. Small helpers in the first unnamed namespace make this choice for
 * existence tests, creation and deletion, and the public functions either build on them or load
 * the pointer themselves. IsDirectoryOnDisk and IsFileOnDisk bypass the installed system. The
 * application's two paths are separate shared state behind a mutex, and the data folder getters
 * derive their result from the application path on every call, so start-up has to set it first.
 */
#include "Runtime/Foundation/Utilities/FileUtilities.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"
#include "Runtime/Foundation/Utilities/FileHelperFileSystem.h"
#include "Runtime/Foundation/Utilities/GUID.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

// Folders are walked with readdir and entries read with stat: both must be the 64-bit interfaces
// (the build defines _FILE_OFFSET_BITS=64 on 32-bit targets).
static_assert(sizeof(off_t) == 8, "the file interfaces must be the 64-bit ones");

namespace
{
// An empty relative path means the current folder.
const char* SysPath(const std::string& path)
{
    return path.empty() ? "." : path.c_str();
}

// Uses lstat, so a symbolic link counts as existing even when its target is gone. An empty path
// names nothing here, unlike in SysPath.
bool Exists(const std::string& path)
{
    struct stat st;
    return !path.empty() && lstat(path.c_str(), &st) == 0;
}

// Uses stat, which follows links, so a link to a folder counts as a folder. A dangling link
// therefore passes Exists but not this test.
bool IsDir(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// O_EXCL makes the creation itself the existence test, so there is no gap between checking and
// creating. On a clash errno is EEXIST, which IsDirectoryWritable reads to decide whether to try
// another name.
bool CreateFileExclusive(const std::string& path)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// Deletes a folder's contents without following symbolic links.
bool DeleteRecursive(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
        return unlink(path.c_str()) == 0;
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return false;
    bool ok = true;
    while (struct dirent* e = readdir(dir))
    {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        // The recursive call stands before "&& ok" so that it still runs after an earlier failure;
        // swapped round, the first entry that could not be deleted would stop the deletion of the
        // rest.
        ok = DeleteRecursive(AppendPathName(path, e->d_name)) && ok;
    }
    closedir(dir);
    // The folder is removed even if an entry failed earlier, but the result stays false. If
    // something is left inside, rmdir fails by itself.
    return rmdir(path.c_str()) == 0 && ok;
}

std::string NewGUIDText()
{
    OstraGUID guid;
    guid.Init();
    return GUIDToString(guid);
}

// Null means the local disk. The pointer is borrowed, not owned. A function loads it once into a
// local before testing and calling it, so a concurrent change cannot turn it null between the two
// steps.
std::atomic<const FileHelperFileSystem*> gFileHelperFileSystem{nullptr};

bool EntryExists(const std::string& path)
{
    const FileHelperFileSystem* fs = gFileHelperFileSystem.load();
    return fs ? !path.empty() && fs->exists(path) : Exists(path);
}

bool EntryIsDirectory(const std::string& path)
{
    const FileHelperFileSystem* fs = gFileHelperFileSystem.load();
    return fs ? !path.empty() && fs->isDirectory(path) : IsDir(path);
}

// Whatever exists and is not a folder counts as a file, which on the local disk includes a
// dangling link.
bool EntryIsFile(const std::string& path)
{
    return EntryExists(path) && !EntryIsDirectory(path);
}

bool MakeFile(const std::string& path)
{
    const FileHelperFileSystem* fs = gFileHelperFileSystem.load();
    return fs ? fs->createFile(path) : CreateFileExclusive(path);
}

bool MakeDirectory(const std::string& path)
{
    const FileHelperFileSystem* fs = gFileHelperFileSystem.load();
    if (fs)
        return fs->createDirectory(path) || fs->isDirectory(path);
    // EEXIST alone is not enough, because a file may hold the name. Together with IsDir it turns a
    // folder made by someone else in the meantime into a success.
    return mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && IsDir(path));
}

// Without the recursive flag, a local folder is deleted only when it is empty. Since lstat does
// not follow links, a link to a folder is unlinked and the folder behind it stays.
bool DeleteEntry(const std::string& path, bool recursive)
{
    const FileHelperFileSystem* fs = gFileHelperFileSystem.load();
    if (fs)
        return fs->deleteEntry(path, recursive);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode))
        return recursive ? DeleteRecursive(path) : rmdir(path.c_str()) == 0;
    return unlink(path.c_str()) == 0;
}

// A file system may leave a getter null; the answer is then an empty string.
std::string FromFileSystem(std::string (*getter)())
{
    return getter != nullptr ? getter() : std::string();
}

// The one home of the application's paths: start-up sets them, the file system and the
// folder getters read them, from any thread.
Mutex gApplicationPathsMutex;
// Both strings are guarded by gApplicationPathsMutex. The getters return copies, so no reference
// outlives the lock.
std::string gApplicationPath;
std::string gApplicationStoragePath;
}

bool IsDirectoryOnDisk(const std::string& path)
{
    return IsDir(path);
}

// Follows links, so a dangling link is not a file here, while a device or a pipe is, because
// anything but a folder passes.
bool IsFileOnDisk(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// True when a file is there afterwards, whether new or old; an existing folder under the name
// gives false. An existing file keeps its contents.
bool CreateAsFileIfNotExists(const std::string& path)
{
    if (EntryExists(path))
        return !EntryIsDirectory(path);
    return MakeFile(path);
}

// Without withParents a missing parent makes the creation fail. An existing file under the name
// gives false in both modes.
bool CreateAsDirectoryIfNotExists(const std::string& path, bool withParents)
{
    if (EntryExists(path))
        return EntryIsDirectory(path);
    if (withParents)
        return CreateDirectoryRecursive(path);
    return MakeDirectory(path);
}

// Also false when there was nothing to delete, so the result alone does not tell a missing entry
// from a failed deletion.
bool DeleteFileOrDirectoryIfExists(const std::string& path, bool recursive)
{
    if (!EntryExists(path))
        return false;
    return DeleteEntry(path, recursive);
}

// Climbs to the nearest existing folder and creates the missing ones on the way back. For "a/b/c"
// with only "a" present, the call for "a/b" creates it under "a"; the second call for "a/b/c" then
// finds its parent and creates the last folder. A file in the place of a parent ends the climb
// with false.
bool CreateDirectoryRecursive(const std::string& path)
{
    if (path.empty() || EntryIsDirectory(path))
        return true;
    std::string parent = DeleteLastPathNameComponent(path);
    // A path without a parent lies in the current folder: create it there instead of only
    // claiming success.
    if (parent.empty() || EntryIsDirectory(parent))
    {
        if (EntryIsFile(path))
            return false;
        return MakeDirectory(path);
    }
    if (!CreateDirectoryRecursive(parent))
        return false;
    return CreateDirectoryRecursive(path);
}

// An empty parent stands for the current folder, which is taken to exist.
bool IsParentDirectoryCreated(const std::string& path)
{
    std::string parent = DeleteLastPathNameComponentWithAnySlash(path);
    return parent.empty() || EntryIsDirectory(parent);
}

bool MoveFileOrDirectory(const std::string& from, const std::string& to)
{
    if (!IsParentDirectoryCreated(to))
        return false;
    // On a file system that ignores case, renaming the folder "Data" to "data" finds the
    // destination already there, as it is the same folder. Such a rename has to skip the test that
    // refuses an existing destination folder.
    bool caseOnlyRename = strcasecmp(from.c_str(), to.c_str()) == 0;
    if (!caseOnlyRename && EntryIsDirectory(to))
        return false;
    if (const FileHelperFileSystem* fs = gFileHelperFileSystem.load())
        return fs->moveKeepingBackup(from, to);
    // rename() replaces an existing file atomically: on failure the destination is untouched,
    // which is what a backup-and-restore would achieve.
    return rename(from.c_str(), to.c_str()) == 0;
}

// Draws new names until one is free. There is no attempt limit, but with random GUIDs a second
// round is very unlikely.
std::string GetUniqueTempPath(const std::string& prefix)
{
    for (;;)
    {
        std::string candidate = prefix + NewGUIDText();
        if (!EntryExists(candidate))
            return candidate;
    }
}

// The path is relative to the current folder, and the Temp folder is not created here.
std::string GetUniqueTempPathInProject()
{
    return GetUniqueTempPath("Temp/OstraTempFile-");
}

// Tests by creating and removing a probe file, so the answer reflects what the file system permits
// at that moment and not just the permission bits.
bool IsDirectoryWritable(const std::string& folder)
{
    if (const FileHelperFileSystem* fs = gFileHelperFileSystem.load())
    {
        std::string probe = GetUniqueTempPath(AppendPathName(folder, "OstraTempFile-"));
        if (!fs->createFile(probe))
            return false;
        fs->deleteEntry(probe, false);
        return true;
    }
    // Created exclusively, so an existing file (or a link planted under the name) is never
    // opened; a clash draws a new name.
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        std::string probe = GetUniqueTempPath(AppendPathName(folder, "OstraTempFile-"));
        if (CreateFileExclusive(probe))
        {
            unlink(probe.c_str());
            return true;
        }
        // Any error but a name clash, such as a missing folder or denied access, would come back
        // with every new name, so the loop ends at once.
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// With attempts at zero or below, the loop does not run and the result is empty without a warning.
// Otherwise every failed attempt logs one.
std::string CreateUniqueTempDirectory(const std::string& base, int attempts)
{
    char message[PATH_MAX + 64];
    for (int i = 0; i < attempts; ++i)
    {
        std::string candidate = base + NewGUIDText();
        const FileHelperFileSystem* fs = gFileHelperFileSystem.load();
        // Creating the folder is the existence test: it fails on an existing one instead of racing
        // a separate check.
        const bool created = fs ? fs->createDirectory(candidate) : mkdir(candidate.c_str(), 0777) == 0;
        if (created)
            return candidate;
        // errno still belongs to the mkdir above. A call placed between the two could overwrite it
        // and pick the wrong message.
        if (fs ? fs->exists(candidate) : errno == EEXIST)
            snprintf(message, sizeof(message), "Temporary cache directory '%s' exists", candidate.c_str());
        else
            snprintf(message, sizeof(message), "Failed to create temporary cache directory '%s'", candidate.c_str());
        DebugStringToFile(message, 0, "", 301, kLogModeWarning);
    }
    return std::string();
}

// Strips the current folder from the front of a path, ignoring case. With "/work/game" as the
// current folder, "/work/game/Assets/a.txt" gives "Assets/a.txt". A path outside it, and one that
// is already relative, gives an empty string.
std::string GetProjectRelativePath(const std::string& path)
{
    std::string current;
    if (const FileHelperFileSystem* fs = gFileHelperFileSystem.load())
    {
        current = fs->currentDirectory();
    }
    else
    {
        char buffer[PATH_MAX];
        if (!getcwd(buffer, sizeof(buffer)))
            return std::string();
        current = buffer;
    }
    if (current.empty())
        return std::string();
    // The added slash makes the match end at a folder boundary; without it "/work/game2/a.txt"
    // would pass as lying inside "/work/game".
    std::string prefix = current + "/";
    if (path.size() < prefix.size() || strncasecmp(path.c_str(), prefix.c_str(), prefix.size()) != 0)
        return std::string();
    return StandardizePathName(path.substr(prefix.size()));
}

// On the local disk the time has whole seconds, an empty path means the current folder, and a
// failed stat leaves the default DateTime.
DateTime GetContentModificationDate(const std::string& path)
{
    if (const FileHelperFileSystem* fs = gFileHelperFileSystem.load())
        return fs->lastModified(path);
    DateTime result;
    struct stat st;
    if (stat(SysPath(path), &st) == 0)
        UnixTimeToOstraTime(int64_t(st.st_mtime), result);
    return result;
}

bool SetContentModificationDateToCurrentTime(const std::string& path)
{
    if (const FileHelperFileSystem* fs = gFileHelperFileSystem.load())
        return !path.empty() && fs->touch(path);
    // A null time array sets both the access and the modification time to now. A missing file is
    // not created, and the call fails.
    return !path.empty() && utimes(path.c_str(), nullptr) == 0;
}

// Follows a single link and returns its target as the link stores it, so a relative target stays
// relative to the link's folder. A path that is no link, or whose link cannot be read, comes back
// unchanged.
std::string ResolveSymlinks(const std::string& path)
{
    if (path.empty() || !IsSymlink(path))
        return path;
    if (const FileHelperFileSystem* fs = gFileHelperFileSystem.load())
    {
        std::string target;
        return fs->linkTarget(path, &target) && !target.empty() ? target : path;
    }
    char buffer[PATH_MAX];
    ssize_t n = readlink(path.c_str(), buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return path;
    // readlink writes no terminator, so the string is built from the returned length.
    return std::string(buffer, size_t(n));
}

bool IsSymlink(const std::string& path)
{
    if (const FileHelperFileSystem* fs = gFileHelperFileSystem.load())
        return !path.empty() && fs->isSymlink(path);
    struct stat st;
    return !path.empty() && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

void SetApplicationPath(const std::string& path)
{
    Mutex::AutoLock lock(gApplicationPathsMutex);
    gApplicationPath = path;
}

std::string GetApplicationPath()
{
    Mutex::AutoLock lock(gApplicationPathsMutex);
    return gApplicationPath;
}

void ReleaseApplicationPaths()
{
    Mutex::AutoLock lock(gApplicationPathsMutex);
    // Swapping with a temporary hands the buffer to the temporary, which frees it at the end of
    // the statement. clear() would empty the string but could keep its memory.
    std::string().swap(gApplicationPath);
    std::string().swap(gApplicationStoragePath);
}

void SetApplicationStoragePath(const std::string& path)
{
    Mutex::AutoLock lock(gApplicationPathsMutex);
    gApplicationStoragePath = path;
}

std::string GetApplicationStoragePath()
{
    Mutex::AutoLock lock(gApplicationPathsMutex);
    return gApplicationStoragePath;
}

std::string GetAppDataPath()
{
    return AppendPathName(GetApplicationPath(), "resources/Data");
}

std::string GetStreamingAssetsPath()
{
    return AppendPathName(GetAppDataPath(), "Raw");
}

namespace
{
// On this platform every per-application candidate name is empty, so the one candidate is the
// system path itself.
std::string ApplicationSpecificFolder(const std::string& systemPath)
{
    if (systemPath.empty())
        return std::string();
    if (EntryIsDirectory(systemPath))
        return systemPath;
    // An empty result tells the caller that the folder neither existed nor could be created.
    return CreateDirectoryRecursive(systemPath) ? systemPath : std::string();
}
}

std::string GetPersistentDataPathApplicationSpecific()
{
    return ApplicationSpecificFolder(GetUtilityPlayerServices().GetPersistentDataPath());
}

std::string GetTemporaryCachePathApplicationSpecific()
{
    return ApplicationSpecificFolder(GetUtilityPlayerServices().GetTemporaryCachePath());
}

std::string GetApplicationFolder()
{
    const FileHelperFileSystem* fs = gFileHelperFileSystem.load();
    return fs ? FromFileSystem(fs->applicationFolder) : std::string();
}

std::string GetApplicationContentsPath()
{
    const FileHelperFileSystem* fs = gFileHelperFileSystem.load();
    return fs ? FromFileSystem(fs->applicationContentsPath) : std::string();
}

std::string GetApplicationManagedPath()
{
    const FileHelperFileSystem* fs = gFileHelperFileSystem.load();
    return fs ? FromFileSystem(fs->applicationManagedPath) : std::string();
}

std::string GetUserAppDataFolder()
{
    const FileHelperFileSystem* fs = gFileHelperFileSystem.load();
    return fs ? FromFileSystem(fs->userAppDataFolder) : std::string();
}

std::string GetUserAppCacheFolder()
{
    const FileHelperFileSystem* fs = gFileHelperFileSystem.load();
    return fs ? FromFileSystem(fs->userAppCacheFolder) : std::string();
}

std::string GetUserConfigFolder()
{
    const FileHelperFileSystem* fs = gFileHelperFileSystem.load();
    return fs ? FromFileSystem(fs->userConfigFolder) : std::string();
}

// Null sends the operations back to the local disk. The caller keeps ownership, and the object has
// to outlive any file operation still running on another thread, since those hold the plain
// pointer.
void SetFileHelperFileSystem(const FileHelperFileSystem* fileSystem)
{
    gFileHelperFileSystem.store(fileSystem);
}

const FileHelperFileSystem* GetFileHelperFileSystem()
{
    return gFileHelperFileSystem.load();
}

std::string GetDefaultApplicationIdentifierForCache()
{
    return "Shared";
}
