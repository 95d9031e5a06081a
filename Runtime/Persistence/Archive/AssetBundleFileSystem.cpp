/*
 * Routes file access under the archive root either to mounted archives or to wherever a redirect
 * leads. Adding an archive or a redirect mounts this handler in the global file system if that is
 * running, and the handler stays mounted while an archive or redirect remains. Opening a path goes
 * through InitializeFileEntry, which follows the redirects, picks the handler that will do the
 * work and passes the entry on to it. Redirects are keyed by root-relative path and guarded by a
 * read-write lock.
 */
#include "Runtime/Persistence/Archive/AssetBundleFileSystem.h"

#include <cstring>
#include <set>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Persistence/Archive/ArchiveFileSystem.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/LocalFileSystem.h"

const char kAssetBundleRootPath[] = "archive:/";

namespace
{
AssetBundleFileSystem* gAssetBundleFileSystem = nullptr;

void CleanupAssetBundleFileSystem(void*)
{
    OSTRA_DELETE(gAssetBundleFileSystem, kMemFile);
    // Cleared so that a later GetAssetBundleFileSystem call builds a new instance instead of
    // returning the deleted one.
    gAssetBundleFileSystem = nullptr;
}

RegisterRuntimeInitializeAndCleanup gAssetBundleFileSystemCleanup(nullptr, &CleanupAssetBundleFileSystem);
} // namespace

AssetBundleFileSystem* GetAssetBundleFileSystem()
{
    if (gAssetBundleFileSystem == nullptr)
        gAssetBundleFileSystem = OSTRA_NEW(AssetBundleFileSystem, kMemFile)(kAssetBundleRootPath);
    return gAssetBundleFileSystem;
}

AssetBundleFileSystem::AssetBundleFileSystem(const char* rootPath)
    : m_RootPath(rootPath ? rootPath : ""), m_ArchiveFileSystem(nullptr), m_MountedGlobally(false)
{
}

AssetBundleFileSystem::~AssetBundleFileSystem()
{
    // Unmounting keeps the global file system from being left with a pointer to a destroyed
    // handler. It may already have shut down by now, hence the second check.
    if (m_MountedGlobally && FileSystemIsMounted())
        GetFileSystem().UnmountHandler(this);
    OSTRA_DELETE(m_ArchiveFileSystem, kMemFile);
}

// Creation is deferred to first need. Until then the null pointer makes InitializeFileEntry send
// paths without a redirect to the local file system.
void AssetBundleFileSystem::EnsureArchiveFileSystem()
{
    if (m_ArchiveFileSystem == nullptr)
        m_ArchiveFileSystem = OSTRA_NEW(ArchiveFileSystem, kMemFile)(m_RootPath.c_str());
}

bool AssetBundleFileSystem::AddArchive(ArchiveStorageReader* reader)
{
    MountToGlobalFileSystem();
    EnsureArchiveFileSystem();
    if (!m_ArchiveFileSystem->MountArchive(reader))
    {
        // Undoes the mount made above when this archive was the only reason for it; archives or
        // redirects added earlier keep the handler mounted.
        TryUnmountFromGlobalFileSystem();
        return false;
    }
    return true;
}

bool AssetBundleFileSystem::AddArchive(const char* path)
{
    MountToGlobalFileSystem();
    EnsureArchiveFileSystem();
    if (!m_ArchiveFileSystem->MountArchive(path, nullptr))
    {
        TryUnmountFromGlobalFileSystem();
        return false;
    }
    return true;
}

void AssetBundleFileSystem::RemoveArchive(ArchiveStorageReader* reader)
{
    if (m_ArchiveFileSystem == nullptr)
        return;
    m_ArchiveFileSystem->UnmountArchive(reader);
    TryUnmountFromGlobalFileSystem();
}

void AssetBundleFileSystem::RemoveArchive(const char* path)
{
    if (m_ArchiveFileSystem == nullptr)
        return;
    m_ArchiveFileSystem->UnmountArchive(path);
    TryUnmountFromGlobalFileSystem();
}

void AssetBundleFileSystem::AddPath(const char* path, const char* target)
{
    MountToGlobalFileSystem();
    ReadWriteLock::AutoWriteLock lock(m_RedirectsLock);
    // "archive:/a/b", "/a/b" and "a/b" all share the key "a/b", so adding any of them again
    // replaces the earlier target.
    m_Redirects[GetRelativeFileSystemPath(path)] = target ? target : "";
}

void AssetBundleFileSystem::RemovePath(const char* path)
{
    {
        // The inner scope releases the write lock before TryUnmountFromGlobalFileSystem takes the
        // same lock for reading; holding it across that call could deadlock.
        ReadWriteLock::AutoWriteLock lock(m_RedirectsLock);
        m_Redirects.erase(GetRelativeFileSystemPath(path));
    }
    TryUnmountFromGlobalFileSystem();
}

void AssetBundleFileSystem::MountToGlobalFileSystem()
{
    // If the global file system isn't running yet, the flag stays false and the next add tries
    // again.
    if (m_MountedGlobally || !FileSystemIsMounted())
        return;
    GetFileSystem().MountHandler(this);
    m_MountedGlobally = true;
}

void AssetBundleFileSystem::TryUnmountFromGlobalFileSystem()
{
    if (!m_MountedGlobally || m_ArchiveFileSystem == nullptr || m_ArchiveFileSystem->HasMountedArchives())
        return;
    {
        ReadWriteLock::AutoReadLock lock(m_RedirectsLock);
        if (!m_Redirects.empty())
            return;
    }
    if (FileSystemIsMounted())
        GetFileSystem().UnmountHandler(this);
    // Cleared even when the global file system is already gone, so a later add can mount the
    // handler again.
    m_MountedGlobally = false;
}

std::string AssetBundleFileSystem::GetRelativeFileSystemPath(const char* path) const
{
    const char* p = path ? path : "";
    if (strncmp(p, m_RootPath.c_str(), m_RootPath.size()) == 0)
        p += m_RootPath.size();
    while (*p == '/')
        ++p;
    return p;
}

bool AssetBundleFileSystem::CanHandle(const char* path)
{
    return IsAbsoluteFilePath(path);
}

bool AssetBundleFileSystem::IsAbsoluteFilePath(const char* path)
{
    // The comparison is case-sensitive, and the bare root itself counts as absolute.
    return path != nullptr && strncmp(path, m_RootPath.c_str(), m_RootPath.size()) == 0;
}

std::string AssetBundleFileSystem::ToAbsolute(const char* path)
{
    if (IsAbsoluteFilePath(path))
        return path;
    return AppendPathName(m_RootPath, path ? path : "");
}

void AssetBundleFileSystem::InitializeFileEntry(FileEntryData& entry)
{
    // Redirects inside this file system are followed here, in a loop: a redirect cycle (a path
    // redirected to itself through others) leaves the entry without a handler instead of recursing
    // through the global file system without end.
    std::string target;
    bool redirected = false;
    bool cycle = false;
    {
        ReadWriteLock::AutoReadLock lock(m_RedirectsLock);
        std::set<std::string> followed;
        std::string relative = GetRelativeFileSystemPath(entry.path);
        for (;;)
        {
            auto it = m_Redirects.find(relative);
            if (it == m_Redirects.end())
                break;
            // With a redirected to "archive:/b" and b to "archive:/a", the third lookup finds a
            // again, the insert fails and the loop ends.
            if (!followed.insert(relative).second)
            {
                cycle = true;
                break;
            }
            target = it->second;
            redirected = true;
            // A target outside the root ends the chain, even if its text equals a redirect key.
            if (!IsAbsoluteFilePath(target.c_str()))
                break;
            relative = GetRelativeFileSystemPath(target.c_str());
        }
    }
    FileSystemHandler* handler = nullptr;
    if (cycle)
    {
        DebugStringToFile(Format("The path '%s' is redirected in a cycle and cannot be opened.", entry.path), 0,
                          __FILE__, __LINE__, kLogModeError);
    }
    else if (redirected && IsAbsoluteFilePath(target.c_str()))
    {
        // Ends inside this file system at a path without a redirect: the archives hold it.
        entry.SetPath(target.c_str());
        // With redirects but no archive added so far, the archive file system may not exist yet.
        EnsureArchiveFileSystem();
        handler = m_ArchiveFileSystem;
    }
    else if (redirected)
    {
        entry.SetPath(target.c_str());
        handler = FileSystemIsMounted() ? GetFileSystem().GetHandlerForPath(entry.path) : nullptr;
        // Delegating to this same handler would re-enter this function, so the entry is left
        // without one.
        if (handler == this)
            handler = nullptr;
    }
    else if (m_ArchiveFileSystem != nullptr)
    {
        handler = m_ArchiveFileSystem;
    }
    else if (FileSystemIsMounted())
    {
        handler = GetFileSystem().LocalFileSystem();
    }
    // Set before delegating, so that changes the chosen handler makes to the entry are kept.
    entry.handler = handler;
    entry.fileHandler = handler;
    if (handler != nullptr)
        handler->InitializeFileEntry(entry);
}

bool IsDirectoryCreated(const std::string& path)
{
    if (!FileSystemIsMounted())
        return false;
    FileSystemEntry entry(GetFileSystem().ToAbsolute(path.c_str()));
    return entry.FolderExists();
}

bool IsFileCreated(const std::string& path)
{
    if (!FileSystemIsMounted())
        return false;
    FileSystemEntry entry(GetFileSystem().ToAbsolute(path.c_str()));
    // The directory test keeps a folder with this name from counting as a file.
    return !entry.IsDir() && entry.Exists();
}
