#pragma once
// One-line file access through the virtual file system: whole-file reads and writes, directories,
// moves with replacement, folder listings, and File, an open file with a running position.
#include <stddef.h>
#include <stdint.h>
#include <set>
#include <string>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Persistence/FileSystem/FileSystemHandler.h"

class FileSystemEntry;
class FileAccessor;

bool IsAbsoluteFilePath(const char* path);
std::string PathToAbsolutePath(const std::string& path);
bool DeleteFile(const std::string& path);
bool DeleteFileOrDirectory(const std::string& path);
bool CreateDirectory(const std::string& path);
bool CreateFile(const std::string& path, int unused1 = 0, int unused2 = 0);
uint64_t GetFileLength(const std::string& path);
bool SetFileFlags(const std::string& path, uint32_t mask, uint32_t flags);
bool IsPathCreated(const std::string& path);
bool isHiddenFile(const std::string& path);
bool IsFileOrDirectoryInUse(const std::string& path);
bool MoveReplaceFile(const std::string& from, const std::string& to);
bool GetFolderContentsAtPath(const std::string& path, int flags, std::set<std::string>& out);
bool GetDeepFolderContentsAtPath(const std::string& path, std::set<std::string>& out);

bool ReadBufferFromFile(dynamic_array<uint8_t>* out, const std::string& path);
bool ReadStringFromFile(std::string* out, const std::string& path);
// Replaces the file as a whole: readers see either the old or the new contents, never a part.
bool WriteBytesToFile(const void* data, size_t size, const std::string& path);
bool ReadFromFile(const std::string& path, void* buffer, uint64_t position, uint32_t size);

struct MoveReplaceFileOperation
{
    std::string from;
    std::string to;
    bool Execute();
};

class File
{
public:
    typedef FilePermission Permission;
    typedef FileLockMode LockMode;
    enum AutoBehavior
    {
        kNormalBehavior = 0,
        kRetryOnOpenFail = 2
    };

    File();
    ~File();

    bool Open(const std::string& path, Permission permission, int behavior = kNormalBehavior);
    bool OpenFileSystemEntry(const FileSystemEntry& entry, Permission permission, int behavior = kNormalBehavior);
    uint64_t Read(uint64_t position, void* buffer, uint64_t size);
    uint64_t Read(void* buffer, uint64_t size);
    bool Write(const void* buffer, uint64_t size);
    bool Write(uint64_t position, const void* buffer, uint64_t size);
    bool Lock(LockMode mode, bool block);
    uint64_t GetFileLength();
    bool SetFileLength(uint64_t length);
    bool IsValid() const { return m_Entry != nullptr && m_Accessor != nullptr; }
    uint64_t GetPosition() const { return m_Position; }
    bool Close();

    static void SetCurrentDirectory(const std::string& dir);
    static std::string GetCurrentDirectory();
    static void CleanupClass();

private:
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    FileSystemEntry* m_Entry;
    FileAccessor* m_Accessor;
    uint64_t m_Position;
};
