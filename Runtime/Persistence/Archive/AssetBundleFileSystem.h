/*
 * Declares a handler that does no file work itself: opening, reading, writing, seeking, sizing and
 * enumerating are inline stubs that answer false or zero. The out-of-line members deal with paths,
 * entry set-up, archives, redirects and mounting. Redirects are plain string pairs in a hash map
 * with a read-write lock of its own, while the inline getters read the mount flag and the archive
 * handler pointer without taking that lock.
 */
#pragma once
// The handler behind "archive:/": the archives of loaded bundles and redirects of paths under the
// root to real files elsewhere. Every entry it initialises is handed to the handler that really
// serves it. It is mounted in the virtual file system only while it has something to serve.
#include <string>
#include <unordered_map>

#include "Runtime/Foundation/Threads/ReadWriteLock.h"
#include "Runtime/Persistence/FileSystem/FileSystemHandler.h"

class ArchiveFileSystem;
class ArchiveStorageReader;

extern const char kAssetBundleRootPath[]; // "archive:/"

class AssetBundleFileSystem : public FileSystemHandler
{
public:
    explicit AssetBundleFileSystem(const char* rootPath);
    ~AssetBundleFileSystem() override;

    bool AddArchive(ArchiveStorageReader* reader);
    bool AddArchive(const char* path);
    void RemoveArchive(ArchiveStorageReader* reader);
    void RemoveArchive(const char* path);
    void AddPath(const char* path, const char* target);
    void RemovePath(const char* path);
    void MountToGlobalFileSystem();
    void TryUnmountFromGlobalFileSystem();
    std::string GetRelativeFileSystemPath(const char* path) const;
    bool IsMountedGlobally() const { return m_MountedGlobally; }
    ArchiveFileSystem* GetArchiveFileSystem() const { return m_ArchiveFileSystem; }

    bool Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior) override { return false; }
    // bytesRead is left unwritten, here and in the overload below, so a caller has to test the
    // result before using the count.
    bool Read(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override
    {
        return false;
    }
    bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override { return false; }
    bool Write(FileEntryData& entry, uint64_t position, uint64_t size, void* data, uint64_t* bytesWritten) override
    {
        return false;
    }
    bool Write(FileEntryData& entry, uint64_t size, void* data, uint64_t* bytesWritten) override { return false; }
    bool Close(FileEntryData& entry) override { return false; }
    bool Seek(FileEntryData& entry, int64_t offset, FileOrigin origin) override { return false; }
    // Zero here is a fixed answer and cannot be told from a real position at the start of a file.
    uint64_t Position(const FileEntryData& entry) override { return 0; }
    bool SetLength(FileEntryData& entry, uint64_t length) override { return false; }
    uint64_t Size(const FileEntryData& entry) override { return 0; }
    bool CanHandle(const char* path) override;
    std::string ToAbsolute(const char* path) override;
    bool IsAbsoluteFilePath(const char* path) override;
    void InitializeFileEntry(FileEntryData& entry) override;
    // Nothing is released here, so InitializeFileEntry must not leave anything in an entry that
    // this handler would have to free.
    void DestroyFileEntry(FileEntryData& entry) override {}
    const char* Name() override { return "ArchiveRedirect"; }
    bool IsDir(const FileEntryData& entry) override { return false; }
    bool CreateAsDir(FileEntryData& entry) override { return false; }
    bool Delete(FileEntryData& entry, bool recursive) override { return false; }
    bool Enumerate(const char* path, dynamic_array<FileEntryInfo>* out, bool recursive, void** state,
                   FileEnumerationFlag flags) override
    {
        return false;
    }
    bool Exists(const FileEntryData& entry) override { return false; }

private:
    // djb2 in its xor form.
    struct PathHash
    {
        // Works on raw bytes, so "A" and "a" hash differently, and a path must have the same case
        // and separators when stored and when looked up. The empty string gives 5381; "a" gives
        // (5381 * 33) ^ 97 = 177604. The unsigned char keeps bytes above 127 from being
        // sign-extended, and the 32-bit arithmetic wraps on long paths.
        size_t operator()(const std::string& s) const
        {
            uint32_t hash = 5381;
            for (unsigned char c : s)
                hash = (hash * 33) ^ c;
            return hash;
        }
    };

    AssetBundleFileSystem(const AssetBundleFileSystem&) = delete;
    AssetBundleFileSystem& operator=(const AssetBundleFileSystem&) = delete;

    void EnsureArchiveFileSystem();

    // Entries for "archive:/" paths are also built on the loading thread.
    mutable ReadWriteLock m_RedirectsLock;
    // Shared between threads, so access belongs under m_RedirectsLock, which is mutable so that
    // const members can take it too.
    std::unordered_map<std::string, std::string, PathHash> m_Redirects;
    std::string m_RootPath;
    ArchiveFileSystem* m_ArchiveFileSystem;
    bool m_MountedGlobally;
};

AssetBundleFileSystem* GetAssetBundleFileSystem();

bool IsDirectoryCreated(const std::string& path);
bool IsFileCreated(const std::string& path);
