#include "Runtime/Persistence/Archive/AssetBundleFileSystem.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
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
    if (m_MountedGlobally && FileSystemIsMounted())
        GetFileSystem().UnmountHandler(this);
    OSTRA_DELETE(m_ArchiveFileSystem, kMemFile);
}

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
    m_Redirects[GetRelativeFileSystemPath(path)] = target ? target : "";
}

void AssetBundleFileSystem::RemovePath(const char* path)
{
    {
        ReadWriteLock::AutoWriteLock lock(m_RedirectsLock);
        m_Redirects.erase(GetRelativeFileSystemPath(path));
    }
    TryUnmountFromGlobalFileSystem();
}

void AssetBundleFileSystem::MountToGlobalFileSystem()
{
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
    std::string target;
    bool redirected = false;
    {
        ReadWriteLock::AutoReadLock lock(m_RedirectsLock);
        auto it = m_Redirects.find(GetRelativeFileSystemPath(entry.path));
        if (it != m_Redirects.end())
        {
            target = it->second;
            redirected = true;
        }
    }
    FileSystemHandler* handler = nullptr;
    if (redirected)
    {
        entry.SetPath(target.c_str());
        handler = FileSystemIsMounted() ? GetFileSystem().GetHandlerForPath(entry.path) : nullptr;
    }
    else if (m_ArchiveFileSystem != nullptr)
    {
        handler = m_ArchiveFileSystem;
    }
    else if (FileSystemIsMounted())
    {
        handler = GetFileSystem().LocalFileSystem();
    }
    entry.handler = handler;
    entry.fileHandler = handler;
    if (handler != nullptr)
        handler->InitializeFileEntry(entry);
}

bool IsDirectoryCreated(const std::string& path)
{
    FileSystemEntry entry(GetFileSystem().ToAbsolute(path.c_str()));
    return entry.FolderExists();
}

bool IsFileCreated(const std::string& path)
{
    FileSystemEntry entry(GetFileSystem().ToAbsolute(path.c_str()));
    return !entry.IsDir() && entry.Exists();
}
