/*
 * ArchiveFileSystem keeps a sorted map from local path to archive node, filled and emptied by the
 * mount and unmount calls, and hands out an ArchiveReadFile for an entry that is opened. That file
 * works on its own copy of the node, so it needs neither the map nor the lock. IFileAdapter goes
 * the other way: it makes a file that is already open usable through a FileSystemEntry and deletes
 * itself on Close. Operations that would change an archive are answered with false right here.
 */
#pragma once
// Shows the nodes of mounted archives as read-only files under one root path: the player data
// archive over the data folder, and the archives of loaded bundles under "archive:/".
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Persistence/Archive/ArchiveStorageHeader.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/FileSystemHandler.h"

class ArchiveStorageReader;
class MemoryFileSystem;

// An open node: holds one reference and one use of its reader.
class ArchiveReadFile : public IFile
{
public:
    // Check IsOpen after construction: a null reader, or one whose storage cannot be used, leaves
    // the file closed.
    ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveStorageHeader::Node& node);
    ~ArchiveReadFile() override;

    bool IsOpen() override { return m_Reader != nullptr; }
    bool Close() override;
    bool Read(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(uint64_t size, void* buffer, uint64_t* bytesRead) override;
    // Fails without setting bytesWritten.
    bool Write(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) override { return false; }
    bool Write(uint64_t size, const void* data, uint64_t* bytesWritten) override { return false; }
    bool Seek(int64_t offset, FileOrigin origin) override;
    uint64_t Position() override { return m_Position; }
    bool SetLength(uint64_t length) override { return false; }
    // Comes from the node copy, so it still answers after Close.
    uint64_t Size() override { return m_Node.size; }
    bool Flush() override { return true; }

private:
    // Null means closed, by Close or by a constructor that failed.
    ArchiveStorageReader* m_Reader;
    ArchiveStorageHeader::Node m_Node;
    // Counted from the start of the node, not of the archive.
    uint64_t m_Position;
};

class ArchiveFileSystem : public FileSystemHandler
{
public:
    struct ArchiveItem
    {
        // Not retained by the item, so a reader's items have to leave the map before its last
        // reference goes.
        ArchiveStorageReader* reader;
        ArchiveStorageHeader::Node node;
    };

    // Null gives an empty root, and one trailing slash is dropped.
    explicit ArchiveFileSystem(const char* rootPath);
    ~ArchiveFileSystem() override;

    // Creates and owns the reader. The path string is the key, so UnmountArchive needs the same
    // spelling.
    bool MountArchive(const char* path, const char* prefix);
    // The caller keeps its reference; no reference is taken.
    bool MountArchive(ArchiveStorageReader* reader);
    // The pointer is also the key for UnmountArchiveFromMemory, so the caller has to keep it. One
    // buffer can be mounted once at a time.
    bool MountArchiveFromMemory(void* data, size_t size, bool takeOwnership);
    bool UnmountArchive(const char* path);
    // Returns true even for a reader that is not mounted, and releases nothing, matching the mount
    // by pointer.
    bool UnmountArchive(ArchiveStorageReader* reader);
    bool UnmountArchiveFromMemory(void* data);
    bool HasMountedArchives();
    // Gives the form of path that the item map uses as key; it does not check that such a node
    // exists.
    std::string GetLocalPath(const char* path) const;
    const std::string& GetRootPath() const { return m_RootPath; }
    // Null until the first MountArchiveFromMemory creates it. This object owns it.
    MemoryFileSystem* GetMemoryFileSystem() const { return m_MemoryFileSystem; }

    bool Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior) override;
    bool Read(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Write(FileEntryData& entry, uint64_t position, uint64_t size, void* data, uint64_t* bytesWritten) override;
    bool Write(FileEntryData& entry, uint64_t size, void* data, uint64_t* bytesWritten) override;
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(const FileEntryData& entry) override;
    bool SetLength(FileEntryData& entry, uint64_t length) override { return false; }
    uint64_t Size(const FileEntryData& entry) override;
    bool CanHandle(const char* path) override;
    std::string ToAbsolute(const char* path) override;
    bool IsAbsoluteFilePath(const char* path) override;
    void InitializeFileEntry(FileEntryData& entry) override;
    // Nothing to free: an entry holds resources just while it is open, and Close gives those back.
    void DestroyFileEntry(FileEntryData& entry) override {}
    const char* Name() override { return "Archive"; }
    bool Parent(const FileEntryData& entry, std::string& parentPath) override;
    const char* Filename(const FileEntryData& entry) override { return entry.path; }
    bool IsDir(const FileEntryData& entry) override;
    bool IsHidden(const FileEntryData& entry) override { return false; }
    bool IsSymLink(const FileEntryData& entry) override { return false; }
    DateTime LastModified(const FileEntryData& entry) override { return DateTime(); }
    bool IsLocked(const FileEntryData& entry) override { return false; }
    bool HasFastHash(const FileEntryData& entry, Hash128& hash) override { return false; }
    bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t flags) override { return false; }
    bool CreateAsFile(FileEntryData& entry) override { return false; }
    bool CreateAsDir(FileEntryData& entry) override { return false; }
    bool Delete(FileEntryData& entry, bool recursive) override { return false; }
    bool MoveToTrash(FileEntryData& entry) override { return false; }
    bool Target(const FileEntryData& entry, FileSystemEntry& target) override { return false; }
    bool Lock(FileEntryData& entry, FileLockMode mode) override { return false; }
    bool Copy(FileEntryData& from, FileEntryData& to) override { return false; }
    OstraGUID GetAssetGUID(const FileEntryData& entry) override { return OstraGUID(); }
    bool MakeLocal(FileEntryData& entry, bool force) override { return false; }
    // False when the path is neither the root nor in the map; true with nothing added when a
    // folder has no children. state is not used.
    bool Enumerate(const char* path, dynamic_array<FileEntryInfo>* out, bool recursive, void** state,
                   FileEnumerationFlag flags) override;
    bool Touch(FileEntryData& entry) override { return false; }
    bool Exists(const FileEntryData& entry) override;

private:
    // Enumerate depends on the sorted order to find a folder's contents in one run, so an
    // unordered map would not do.
    typedef std::map<std::string, ArchiveItem> ItemMap;

    ArchiveFileSystem(const ArchiveFileSystem&) = delete;
    ArchiveFileSystem& operator=(const ArchiveFileSystem&) = delete;

    // Neither this nor RemoveStorage retains or releases the reader; ownership is settled by the
    // callers.
    void AddStorage(ArchiveStorageReader* reader);
    void RemoveStorage(ArchiveStorageReader* reader);
    // Under the mutex.
    const ArchiveItem* FindItemByPath(const std::string& localPath) const;

    // Set in the constructor and unchanged afterwards, so it is read without the lock.
    std::string m_RootPath;
    // The mounted readers, whichever way they were mounted. These pointers carry no reference.
    std::vector<ArchiveStorageReader*> m_Readers;
    // Holds the reference to each reader created from a path.
    std::unordered_map<std::string, ArchiveStorageReader*> m_ArchivesByPath;
    // From data address to file number and reader. The number gives back the memory file's name on
    // unmount.
    std::map<const void*, std::pair<uint32_t, ArchiveStorageReader*>> m_MemoryArchives;
    mutable Mutex m_Mutex;
    ItemMap m_Items;
    MemoryFileSystem* m_MemoryFileSystem;
    // Goes up with each mount attempt from memory and is not lowered on unmount, so a new mount
    // does not take the name of one just removed.
    uint32_t m_MemoryArchiveCounter;
};

// Wraps any open file in an entry whose open-file operations go to that file.
class IFileAdapter : public FileSystemHandler
{
public:
    // The file must already be open. With ownsFile, Close deletes it using label, so it must have
    // been allocated under that label.
    static FileSystemEntry CreateFileSystemEntry(MemLabelIdentifier label, IFile* file, bool ownsFile);

    bool Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior) override;
    bool Read(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Write(FileEntryData& entry, uint64_t position, uint64_t size, void* data, uint64_t* bytesWritten) override;
    bool Write(FileEntryData& entry, uint64_t size, void* data, uint64_t* bytesWritten) override;
    // Deletes the adapter, so nothing may be called on it afterwards. The handler pointer is
    // cleared in the entry passed in, not in copies of it.
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(const FileEntryData& entry) override;
    bool SetLength(FileEntryData& entry, uint64_t length) override;
    uint64_t Size(const FileEntryData& entry) override;
    // Claims no path, so the adapter is reached through an entry's fileHandler and not by a path
    // lookup.
    bool CanHandle(const char* path) override { return false; }
    std::string ToAbsolute(const char* path) override { return path ? path : ""; }
    bool IsAbsoluteFilePath(const char* path) override { return false; }
    void InitializeFileEntry(FileEntryData& entry) override {}
    void DestroyFileEntry(FileEntryData& entry) override {}
    bool IsDir(const FileEntryData& entry) override { return false; }
    bool CreateAsDir(FileEntryData& entry) override { return false; }
    bool Delete(FileEntryData& entry, bool recursive) override { return false; }
    bool Enumerate(const char* path, dynamic_array<FileEntryInfo>* out, bool recursive, void** state,
                   FileEnumerationFlag flags) override
    {
        return false;
    }
    bool Exists(const FileEntryData& entry) override { return true; }

private:
    // Private because Close frees this object with OSTRA_DELETE and m_Label: an instance on the
    // stack or from another allocator would break that.
    IFileAdapter(MemLabelIdentifier label, IFile* file, bool ownsFile)
        : m_Label(label), m_File(file), m_OwnsFile(ownsFile)
    {
    }
    friend struct IFileAdapterFactory;

    MemLabelIdentifier m_Label;
    IFile* m_File;
    bool m_OwnsFile;
};

// The handler the virtual file system installs for the player data archive: an archive file
// system rooted at mountPoint with archivePath mounted; null when it cannot be mounted.
FileSystemHandler* CreatePlayerDataArchiveFileSystem(const char* mountPoint, const char* archivePath);
// Registers CreatePlayerDataArchiveFileSystem with the virtual file system.
void InstallPlayerDataArchiveFactory();

// The factory InstallPlayerDataArchiveFactory installs.
PlayerDataArchiveFactory GetPlayerDataArchiveFileSystemFactory();
