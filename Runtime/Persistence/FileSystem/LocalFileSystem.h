/*
 * Turns file system requests into operations on the device's disk. Open puts its stream into the
 * caller's FileEntryData, and reads, writes, seeks, locks and Close find it there, so the handler
 * keeps no list of open files. Queries such as Exists and IsDir go by the entry's path and need no
 * open file. The current directory is shared by all instances, while the home directory is cached
 * in each one.
 */
#pragma once
// The handler of the device's own file system. LocalFileSystemHandler holds the platform-neutral
// part (name, path rules, the process-wide application path and current directory);
// LocalFileSystemPosix carries out the operations with stdio and POSIX calls.
#include <string>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Persistence/FileSystem/FileSystemHandler.h"

// errno to FileSystemError: EPERM and EACCES deny access, ENOENT is "not found", EXDEV is another
// device; everything else is a plain failure.
FileSystemError ConvertErrnoToFileSystemError(int error);

// The folder getters return an empty string by default, which callers must take as "not known".
// Operations that need the real disk are left to the derived class.
class LocalFileSystemHandler : public FileSystemHandler
{
public:
    const char* Name() override { return "Local"; }
    // Every path is accepted, null included, so a search that stops at the first match never gets
    // past this handler.
    bool CanHandle(const char* path) override { return true; }
    // Null is not absolute, which is what lets both ToAbsolute versions return the path directly
    // after this test.
    bool IsAbsoluteFilePath(const char* path) override { return path != nullptr && path[0] == '/'; }
    void InitializeFileEntry(FileEntryData& entry) override;
    void DestroyFileEntry(FileEntryData& entry) override {}
    std::string ToAbsolute(const char* path) override;
    bool MakeLocal(FileEntryData& entry, bool force) override;

    virtual std::string GetApplicationPath();
    virtual std::string GetApplicationFolder() { return std::string(); }
    virtual std::string GetApplicationManagedPath() { return std::string(); }
    virtual std::string GetApplicationContentsPath() { return std::string(); }
    virtual std::string GetUserAppCacheFolder() { return std::string(); }
    virtual std::string GetUserAppDataFolder() { return std::string(); }
    virtual std::string GetUserConfigFolder() { return std::string(); }
    virtual std::string LastErrorMessage() { return std::string(); }
    virtual int LastError() { return 0; }

    // Static like the two below, because the value belongs to the process and not to one handler.
    static void SetApplicationPath(const char* path);
    static std::string CurrentDirectory();
    // Returns the previous directory.
    static std::string SetCurrentDirectory(const char* dir);
};

// Calls on one entry are not locked against each other; the only mutex here guards the home
// directory. Failures of Open, Read, Write and Close are recorded in the entry's lastError.
class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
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
    std::string ToAbsolute(const char* path) override;
    bool Parent(const FileEntryData& entry, std::string& parentPath) override;
    const char* Filename(const FileEntryData& entry) override;
    bool IsDir(const FileEntryData& entry) override;
    bool IsHidden(const FileEntryData& entry) override { return false; }
    bool IsSymLink(const FileEntryData& entry) override;
    DateTime LastModified(const FileEntryData& entry) override;
    bool IsLocked(const FileEntryData& entry) override;
    bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t flags) override { return true; }
    bool CreateAsFile(FileEntryData& entry) override;
    bool CreateAsDir(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool Target(const FileEntryData& entry, FileSystemEntry& target) override;
    bool Lock(FileEntryData& entry, FileLockMode mode) override;
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    bool AtomicMove(FileEntryData& from, FileEntryData& to) override;
    bool Enumerate(const char* path, dynamic_array<FileEntryInfo>* out, bool recursive, void** state,
                   FileEnumerationFlag flags) override;
    bool Exists(const FileEntryData& entry) override;

    std::string GetApplicationFolder() override;
    std::string GetApplicationManagedPath() override;
    std::string GetApplicationContentsPath() override;
    std::string GetUserAppCacheFolder() override;
    std::string GetUserAppDataFolder() override;
    std::string GetUserConfigFolder() override;

private:
    // Returns a copy, so callers hold no reference into the guarded string. ToAbsolute uses it for
    // paths that begin with a tilde.
    std::string GetHomeDirectory();

    Mutex m_HomeMutex;
    // Empty means not looked up yet or not found. Once filled it is kept, so later changes to HOME
    // have no effect on this handler's ToAbsolute.
    std::string m_HomeDirectory;
};
