#pragma once
// Files that exist only in memory, under their own path namespace below a mount point ("mem:/" for
// the virtual file system's instance). Lookups ignore ASCII case; the bytes of each file live in a
// reference-counted MemoryFileData shared with every MemoryFile open on it.
#include <map>
#include <string>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Persistence/FileSystem/FileSystemHandler.h"
#include "Runtime/Persistence/FileSystem/MemoryFileData.h"

// The open-file object of a memory file; it can also stand alone, outside any file system.
class MemoryFile : public IFile
{
public:
    // Takes a reference to data, or makes its own empty multi-block data when data is null.
    MemoryFile(MemLabelIdentifier label, MemoryFileData* data, FilePermission permission);
    ~MemoryFile() override;

    bool IsOpen() override { return m_Data != nullptr; }
    bool Close() override;
    bool Read(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Write(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Write(uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Seek(int64_t offset, FileOrigin origin) override;
    uint64_t Position() override { return m_Position; }
    bool SetLength(uint64_t length) override;
    uint64_t Size() override;
    bool Flush() override { return true; }

    MemoryFileData* GetData() const { return m_Data; }

    // An entry outside any file system over the caller's buffer (owned when takeOwnership is set,
    // then allocated with OSTRA_MALLOC under label). Opening it always succeeds; closing it frees
    // the file.
    static FileSystemEntry CreateFileSystemEntry(MemLabelIdentifier label, FilePermission permission, void* buffer,
                                                 size_t size, bool takeOwnership);

private:
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    MemoryFileData* m_Data;
    FilePermission m_Permission;
    MemLabelIdentifier m_Label;
    uint64_t m_Position;
};

class MemoryFileSystem : public FileSystemHandler
{
public:
    enum NodeState
    {
        kNodeOpenForReading = 1,
        kNodeOpenForWriting = 2,
        kNodeClosed = 8
    };

    struct Node
    {
        MemoryFileData* data; // one reference held by the node; null for a directory
        DateTime lastModified;
        int32_t state;

        Node() : data(nullptr), state(kNodeClosed) {}
        bool IsLocked() const { return data != nullptr && state == kNodeOpenForWriting; }
    };

    explicit MemoryFileSystem(const char* mountPoint);
    ~MemoryFileSystem() override;

    bool Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior) override;
    bool Read(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Write(FileEntryData& entry, uint64_t position, uint64_t size, void* data, uint64_t* bytesWritten) override;
    bool Write(FileEntryData& entry, uint64_t size, void* data, uint64_t* bytesWritten) override;
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(const FileEntryData& entry) override;
    bool SetLength(FileEntryData& entry, uint64_t length) override;
    uint64_t Size(const FileEntryData& entry) override;
    bool CanHandle(const char* path) override;
    std::string ToAbsolute(const char* path) override;
    bool IsAbsoluteFilePath(const char* path) override;
    void InitializeFileEntry(FileEntryData& entry) override;
    void DestroyFileEntry(FileEntryData& entry) override {}
    const char* Name() override { return "Memory"; }
    bool Parent(const FileEntryData& entry, std::string& parentPath) override;
    const char* Filename(const FileEntryData& entry) override;
    bool IsDir(const FileEntryData& entry) override;
    bool IsHidden(const FileEntryData& entry) override { return false; }
    bool IsSymLink(const FileEntryData& entry) override { return false; }
    DateTime LastModified(const FileEntryData& entry) override;
    bool IsLocked(const FileEntryData& entry) override;
    bool HasFastHash(const FileEntryData& entry, Hash128& hash) override { return false; }
    bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t flags) override { return false; }
    bool CreateAsFile(FileEntryData& entry) override;
    bool CreateAsDir(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool MoveToTrash(FileEntryData& entry) override { return false; }
    bool Target(const FileEntryData& entry, FileSystemEntry& target) override { return false; }
    bool Lock(FileEntryData& entry, FileLockMode mode) override;
    bool Copy(FileEntryData& from, FileEntryData& to) override { return false; }
    bool AtomicMove(FileEntryData& from, FileEntryData& to) override;
    OstraGUID GetAssetGUID(const FileEntryData& entry) override { return OstraGUID(); }
    bool MakeLocal(FileEntryData& entry, bool force) override { return false; }
    bool Enumerate(const char* path, dynamic_array<FileEntryInfo>* out, bool recursive, void** state,
                   FileEnumerationFlag flags) override;
    bool Touch(FileEntryData& entry) override;
    bool Exists(const FileEntryData& entry) override;

    // Attaches the caller's buffer as the file's bytes (owned when takeOwnership is set).
    bool CreateFileFromData(const char* path, void* buffer, size_t size, bool takeOwnership);
    Node* FindNode(const char* path);
    Node* FindNodeOrCreate(const char* path, bool asDirectory);
    bool LockFileData(const char* path, void** out, uint64_t* size);
    bool UnlockFileData(const char* path, void* p);
    int GetFileRefCount(const char* path);
    bool IsEmpty();

    const std::string& GetMountPoint() const { return m_MountPoint; }
    // The key a path is filed under: mount point and leading "/" dropped, one trailing "/" dropped,
    // A-Z lowered.
    std::string RelativePath(const char* path) const;

private:
    typedef std::map<std::string, Node*> NodeMap;
    // Data handed out by LockFileData keeps a reference until UnlockFileData, so a delete in
    // between cannot free bytes a caller still holds locked.
    typedef std::multimap<std::string, MemoryFileData*> LockedDataMap;
    Node* FindNodeLocked(const std::string& relative);
    Node* CreateNodeLocked(const std::string& relative, bool asDirectory);
    void FreeNode(Node* node);

    std::string m_MountPoint;
    NodeMap m_Nodes;
    LockedDataMap m_LockedData;
    Mutex m_Mutex;
};
