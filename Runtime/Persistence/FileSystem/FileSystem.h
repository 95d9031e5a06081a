#pragma once
// The process-wide virtual file system. A path becomes a FileSystemEntry bound to the handler that
// serves it (the last mounted handler that claims the path, else the default handler); a
// FileAccessor opens an entry and reads or writes it.
#include <stddef.h>
#include <stdint.h>
#include <string>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Threads/ReadWriteLock.h"
#include "Runtime/Persistence/FileSystem/FileSystemHandler.h"

class LocalFileSystemPosix;
class MemoryFileSystem;
class HandlerChain;
class FileAccessor;

extern const char kMemoryFileSystemMountPoint[];  // "mem:/"
extern const char kPlayerDataBundleFilename[];    // "data.ostra3d"

// Creates the handler that shows the archive at archivePath under mountPoint; null when the archive
// cannot be mounted. The handler is destroyed with OSTRA_DELETE under kMemFile.
typedef FileSystemHandler* (*PlayerDataArchiveFactory)(const char* mountPoint, const char* archivePath);
void SetPlayerDataArchiveFactory(PlayerDataArchiveFactory factory);
PlayerDataArchiveFactory GetPlayerDataArchiveFactory();

class FileSystemEntry
{
public:
    FileSystemEntry();
    explicit FileSystemEntry(const char* path);
    explicit FileSystemEntry(const std::string& path);
    FileSystemEntry(const char* path, FileSystemHandler* handler);
    explicit FileSystemEntry(const FileEntryData& data);
    FileSystemEntry(const FileSystemEntry& other);
    FileSystemEntry& operator=(const FileSystemEntry& other);

    // Rebinds the entry to the handler that serves path (backslashes become "/").
    void Set(const char* path);
    void Set(const std::string& path) { Set(path.c_str()); }
    void Set(const char* path, FileSystemHandler* handler);

    const char* Path() const { return m_Data.path; }
    const char* Filename() const;

    bool IsDir() const;
    bool IsHidden() const;
    bool IsSymLink() const;
    DateTime LastModified() const;
    bool Touch();
    bool Target(FileSystemEntry& out) const;
    bool CreateAsFile();
    bool CreateAsDir();
    bool MoveToTrash();
    bool Exists() const;
    bool IsLocked() const;
    OstraGUID GetAssetGUID() const;
    bool SetFlags(uint32_t mask, uint32_t flags);
    bool MakeLocal(bool force);
    uint64_t Size() const;
    bool FolderExists() const { return IsDir() && Exists(); }
    bool Parent(FileSystemEntry& out) const;
    bool IsLocal() const;
    bool HasFastHash(Hash128& out) const;

    bool AtomicMove(FileSystemEntry& to);
    bool Delete(bool recursive);
    // When the lock succeeds and an accessor is given, the accessor sees the entry's open file but
    // does not own it: destroying the accessor leaves the file (and the lock) open.
    bool Lock(FileLockMode mode, FileAccessor* accessor = nullptr);

    bool CopyTo(FileSystemEntry& to, int flags);
    bool Move(FileSystemEntry& to, int flags);
    bool MoveByCopying(FileSystemEntry& to, int flags);

    FileEntryData& Data() { return m_Data; }
    const FileEntryData& Data() const { return m_Data; }
    FileSystemHandler* Handler() const { return m_Data.handler; }
    FileSystemHandler* FileHandler() const { return m_Data.fileHandler; }
    int LastError() const { return m_Data.lastError; }
    void SetLastError(int error) { m_Data.lastError = error; }

private:
    FileEntryData m_Data;
};

class FileAccessor
{
public:
    FileAccessor();
    virtual ~FileAccessor();

    bool Open(const FileSystemEntry& entry, FilePermission permission,
              FileAutoBehavior behavior = kFileAutoBehaviorNone);
    bool Open(const char* path, FilePermission permission, FileAutoBehavior behavior = kFileAutoBehaviorNone);

    bool Read(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead);
    bool Read(uint64_t size, void* buffer, uint64_t* bytesRead);
    bool Write(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten);
    bool Write(uint64_t size, const void* data, uint64_t* bytesWritten);
    bool Seek(int64_t offset, FileOrigin origin);
    uint64_t Position();
    bool SetLength(uint64_t length);
    uint64_t Size();
    // True when this accessor never opened a file.
    bool Close();

    FileEntryData& Data() { return m_Data; }
    const FileEntryData& Data() const { return m_Data; }
    int LastError() const { return m_Data.lastError; }

private:
    friend class FileSystemEntry;
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    FileEntryData m_Data;
    bool m_OpenedHere;
};

class FileSystem
{
public:
    static void Start();
    static void Shutdown();
    // Start-up table entries. StaticInitialize starts the file system when start-up has not done
    // so already; StaticDestroy shuts down only a file system that StaticInitialize started, so
    // one started by the host keeps running until the host's own Shutdown, after every clean-up.
    static void StaticInitialize(void* userData = nullptr);
    static void StaticDestroy(void* userData = nullptr);

    bool MountHandler(FileSystemHandler* handler);
    bool UnmountHandler(FileSystemHandler* handler);
    bool IsHandlerMounted(FileSystemHandler* handler);
    MemoryFileSystem* MountMemoryFileSystem();
    MemoryFileSystem* GetMemoryFileSystem() const { return m_MemoryFileSystem; }
    void MountDataFolderFileSystem(const char* mountPoint, const char* archivePath);
    FileSystemHandler* GetPlayerDataArchive() const { return m_PlayerDataArchive; }
    FileSystemHandler* GetDefaultHandler() const { return m_DefaultHandler; }

    FileSystemHandler* GetHandlerForPath(const char* path);
    std::string ToAbsolute(const char* path);
    bool IsAbsoluteFilePath(const char* path);

    bool Enumerate(const char* path, dynamic_array<FileEntryInfo>* out, bool recursive,
                   FileEnumerationFlag flags = kFileEnumerateAll);
    bool Delete(const char* path, bool recursive);
    bool MoveToTrash(const char* path);
    bool CopyTo(const char* from, const char* to);
    // Creates every missing level of path; true when path is a directory afterwards.
    bool CreatePath(const char* path);

    std::string GetApplicationPath();
    std::string GetApplicationFolder();
    std::string GetApplicationContentsPath();
    std::string GetApplicationManagedPath();
    std::string GetUserAppDataFolder();
    std::string GetUserAppCacheFolder();
    std::string GetUserConfigFolder();
    void SetApplicationPath(const char* path);
    std::string CurrentDirectory();
    // Returns the previous directory.
    std::string SetCurrentDirectory(const char* dir);
    std::string LastErrorMessage();
    int LastError();
    LocalFileSystemPosix* LocalFileSystem() const { return m_LocalFileSystem; }

private:
    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    FileSystemHandler* m_DefaultHandler;
    LocalFileSystemPosix* m_LocalFileSystem;
    FileSystemHandler* m_PlayerDataArchive;
    HandlerChain* m_DataChain;
    MemoryFileSystem* m_MemoryFileSystem;
    dynamic_array<FileSystemHandler*> m_Handlers;
    ReadWriteLock m_HandlersLock;
};

// The file system started by FileSystem::Start; only valid while FileSystemIsMounted().
FileSystem& GetFileSystem();
bool FileSystemIsMounted();
