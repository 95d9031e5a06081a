#pragma once
// The contract between the virtual file system and every kind of file system behind it: the
// per-path record a handler works on, the enumerations, the handler's virtual operations (their
// declaration order is the slot order) and the open-file interface of in-memory and archive files.
#include <stddef.h>
#include <stdint.h>
#include <string>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Utilities/DateTime.h"
#include "Runtime/Foundation/Utilities/GUID.h"
#include "Runtime/Foundation/Utilities/Hash128.h"

class FileSystemHandler;
class FileSystemEntry;

enum
{
    kFileSystemPathBufferSize = 1040,
    kFileSystemMaxPathLength = kFileSystemPathBufferSize - 1
};

enum FileSystemError
{
    kFileSystemErrorNone = 0,
    kFileSystemErrorNotFound = 1,
    kFileSystemErrorAccessDenied = 9,
    kFileSystemErrorDifferentDevice = 10,
    kFileSystemErrorFailure = 14,
    kFileSystemErrorNotSupported = 15
};

enum FilePermission
{
    kFilePermissionRead = 0,
    kFilePermissionWrite = 1, // created or truncated
    kFilePermissionReadWrite = 2,
    kFilePermissionAppend = 3
};

// A hint handed through Open; no handler interprets it.
enum FileAutoBehavior
{
    kFileAutoBehaviorNone = 0,
    kFileAutoBehaviorLock = 1
};

enum FileOrigin
{
    kFileOriginBegin = 1,
    kFileOriginCurrent = 2,
    kFileOriginEnd = 3
};

// The values of the platform's advisory lock.
enum FileLockMode
{
    kFileLockExclusive = 2,
    kFileLockUnlock = 8
};

// Bit set; an enumerated entry is skipped when one of its bits applies.
enum FileEnumerationFlag
{
    kFileEnumerateAll = 0,
    kFileEnumerateSkipHiddenFiles = 0x02,
    kFileEnumerateSkipHiddenDirectories = 0x04,
    kFileEnumerateSkipVisibleFiles = 0x08,
    kFileEnumerateSkipVisibleDirectories = 0x10,
    kFileEnumerateSkipIgnoredNames = 0x20, // ".*", "cvs" in any case, "*~"
    kFileEnumerateSkipTmpFiles = 0x40      // files named "*.tmp" in any case
};

enum FileSystemCopyMoveFlags
{
    kFileCopyMoveNone = 0,
    kFileCopyMoveReplace = 1, // delete the destination first; a move keeps no backup
    kFileCopyMoveBackup = 2   // keep a backup of an existing destination while moving
};

// Copies at most kFileSystemMaxPathLength characters of src and terminates dst.
void CopyFileSystemPath(char (&dst)[kFileSystemPathBufferSize], const char* src);

// The record every handler operation receives for one path.
struct FileEntryData
{
    char path[kFileSystemPathBufferSize];
    FileSystemHandler* handler;     // answers queries about the path
    FileSystemHandler* fileHandler; // performs the open-file operations and Size
    void* openFile;                 // handler-specific state of an open file; null when closed
    int32_t lastError;              // a FileSystemError

    FileEntryData();
    FileEntryData(const FileEntryData& other);
    FileEntryData& operator=(const FileEntryData& other);
    ~FileEntryData();

    const char* GetPath() const { return path; }
    void SetPath(const char* p) { CopyFileSystemPath(path, p); }
};

// One enumerated entry.
struct FileEntryInfo
{
    char path[kFileSystemPathBufferSize];
    DateTime lastModified;
    bool isDirectory;
    bool isSymLink;
    bool isHidden;

    FileEntryInfo() : isDirectory(false), isSymLink(false), isHidden(false) { path[0] = 0; }
};

// Whether the enumeration flags drop the entry whose last path component is name.
bool FlaggedAsSkipped(const FileEntryInfo& info, const char* name, int flags);

class FileSystemHandler
{
public:
    virtual ~FileSystemHandler() {}

    virtual bool Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior) = 0;
    virtual bool Read(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool Write(FileEntryData& entry, uint64_t position, uint64_t size, void* data, uint64_t* bytesWritten) = 0;
    virtual bool Write(FileEntryData& entry, uint64_t size, void* data, uint64_t* bytesWritten) = 0;
    virtual bool Close(FileEntryData& entry) = 0;
    virtual bool Seek(FileEntryData& entry, int64_t offset, FileOrigin origin) = 0;
    virtual uint64_t Position(const FileEntryData& entry) = 0;
    virtual bool SetLength(FileEntryData& entry, uint64_t length) = 0;
    virtual uint64_t Size(const FileEntryData& entry) = 0;
    virtual bool CanHandle(const char* path) = 0;
    virtual std::string ToAbsolute(const char* path) = 0;
    virtual bool IsAbsoluteFilePath(const char* path) = 0;
    virtual void InitializeFileEntry(FileEntryData& entry) = 0;
    virtual void DestroyFileEntry(FileEntryData& entry) = 0;
    virtual const char* Name() { return ""; }
    virtual bool Parent(const FileEntryData& entry, std::string& parentPath) { return false; }
    virtual const char* Filename(const FileEntryData& entry) { return nullptr; }
    virtual bool IsDir(const FileEntryData& entry) = 0;
    virtual bool IsHidden(const FileEntryData& entry);
    virtual bool IsSymLink(const FileEntryData& entry);
    virtual DateTime LastModified(const FileEntryData& entry);
    virtual bool IsLocked(const FileEntryData& entry);
    virtual bool HasFastHash(const FileEntryData& entry, Hash128& hash) { return false; }
    virtual bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t flags) { return false; }
    virtual bool CreateAsFile(FileEntryData& entry) { return false; }
    virtual bool CreateAsDir(FileEntryData& entry) = 0;
    virtual bool Delete(FileEntryData& entry, bool recursive) = 0;
    virtual bool MoveToTrash(FileEntryData& entry) { return Delete(entry, true); }
    virtual bool Target(const FileEntryData& entry, FileSystemEntry& target);
    virtual bool Lock(FileEntryData& entry, FileLockMode mode);
    virtual bool Copy(FileEntryData& from, FileEntryData& to);
    virtual bool AtomicMove(FileEntryData& from, FileEntryData& to);
    virtual OstraGUID GetAssetGUID(const FileEntryData& entry) { return OstraGUID(); }
    virtual bool MakeLocal(FileEntryData& entry, bool force);
    // Appends to out and never clears it; state travels through recursive calls and may be null.
    virtual bool Enumerate(const char* path, dynamic_array<FileEntryInfo>* out, bool recursive, void** state,
                           FileEnumerationFlag flags) = 0;
    virtual bool Touch(FileEntryData& entry);
    virtual bool Exists(const FileEntryData& entry) = 0;

protected:
    // The const query defaults still record "not supported" in the entry, as callers read it back.
    static void SetNotSupported(const FileEntryData& entry);
};

// The open-file object of the memory and archive handlers.
class IFile
{
public:
    virtual ~IFile() {}
    virtual bool IsOpen() = 0;
    virtual bool Close() = 0;
    virtual bool Read(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool Read(uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool Write(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Write(uint64_t size, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Seek(int64_t offset, FileOrigin origin) = 0;
    virtual uint64_t Position() = 0;
    virtual bool SetLength(uint64_t length) = 0;
    virtual uint64_t Size() = 0;
    virtual bool Flush() = 0;
};
